#pragma once
// Puts the customer station together: the eleven pages (each with its NEXT and BACK), the binder
// of every answer control to the working copy, the form logic behind them, and the requests the
// logic makes of the buyer (boxes, postal-code pickers, the signature screen, help).

#include "tavix/enabling.h"
#include "tavix/form_logic.h"
#include "tavix/form_logic_requests.h"
#include "tavix/form_texts.h"
#include "tavix/station_logic.h"
#include "tavix/ui/frm_tavix_main.h"
#include "tavix/ui/page_host.h"

#include <functional>
#include <map>
#include <memory>

namespace tavix::ui {

class CertifyPage;
class FieldBinder;
class FirearmsModel;
class IdentityPage1120;
class NavButton;
class RecertifyPage;

class StationScreen : public PageHost, public FormRequests {
public:
    // The boxes and the signature screen: real screens by default; tests replace them.
    struct Screens {
        std::function<void(const QString& text, QWidget* over)> message;
        std::function<bool(const QString& text, QWidget* over)> question;
        std::function<void(const QString& text, QWidget* over)> help;
        std::function<int(const std::vector<store::Record>& rows, bool canada, QWidget* over)> pick;
        std::function<bool(const QString& request, const QString& data_dir, QWidget* over)> sign;
        std::function<bool()> pad;
    };

    StationScreen(store::Database& db, StationState& state, StationLogic& logic, QString data_dir,
                  const FormTexts& texts);
    ~StationScreen() override;

    Screens& screens() { return screens_; }
    FormLogic& form_logic() { return *form_logic_; }
    // The page builder for the main screen's options.
    FrmTavixMain::PageFactory page_factory();
    // Wires the main screen built with page_factory() to the logic (call once, before showing).
    void attach(FrmTavixMain& main);
    FrmTavixMain* main_screen() const { return main_; }

    // PageHost
    void save_control(QWidget* control) override;
    bool ask(const QString& question) override;
    void request_focus(const QString& control) override;
    void show_help(const QString& topic) override;
    void hold_city_list() override;

    // FormRequests
    void message(const QString& text) override;
    bool question(const QString& text) override;
    void help(const QString& text) override;
    int pick(const std::vector<store::Record>& rows, bool canada) override;
    bool capture_signature(const QString& request, const QString& data_dir) override;
    bool topaz_installed() override;
    void discard_keystrokes() override;

    // The help text of a topic (case and surrounding blanks ignored); empty when none.
    QString help_text(const QString& topic);

private:
    QWidget* build_page(const QString& name);
    void apply(const Enabling& enabling);
    void commit(const QString& control_name);
    void refresh_screen();
    void refresh_pages(const QStringList& pages);
    void refresh_city_list();
    void navigate(const QString& page);

    store::Database& db_;
    StationState& state_;
    StationLogic& logic_;
    QString data_dir_;
    const FormTexts& texts_;
    Screens screens_;
    std::unique_ptr<FormLogic> form_logic_;
    std::unique_ptr<FieldBinder> binder_;
    std::unique_ptr<FirearmsModel> firearms_;
    std::unique_ptr<QObject> key_flush_; // drops pending keys when a date box is entered
    FrmTavixMain* main_ = nullptr;
    std::map<QString, LastKey*> last_keys_;
    struct Drawn {
        QStringList pages;
        QString state;
        std::vector<QVariant> values;
    } drawn_; // what the poll's last redraw showed
    std::vector<NavButton*> nav_buttons_;
    IdentityPage1120* page_1120_ = nullptr;
    CertifyPage* certify_ = nullptr;
    RecertifyPage* recertify_ = nullptr;
};

} // namespace tavix::ui
