#pragma once
// "ATF Tavix Browser": the examiner's form browser. The screen builds the controls, names each
// one, forwards its events to TavixBrowserLogic and applies what the logic decides.

#include "runtime/settings.h"
#include "scrutor/open_file.h"
#include "scrutor/printers.h"
#include "scrutor/tavix_browser.h"
#include "store/database.h"

#include <QDialog>
#include <array>
#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QTableView;

namespace scrutor::ui {

class BrowserListModel;

// What the browser needs from the program: the store, its settings, the clock, the printers
// and the desktop's file opener.
struct TavixBrowserEnvironment {
    store::Database* db = nullptr;
    QString data_dir;
    runtime::Settings settings;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    const PrinterSystem* printers = nullptr;
    PrinterPicker* picker = nullptr; // nullptr: the selection screen
    PrinterState* printer_state = nullptr;
    UrlOpener opener = desktop_opener();
};

class AtfTavixBrowser : public QDialog, private TavixBrowserRequests {
    Q_OBJECT
public:
    explicit AtfTavixBrowser(TavixBrowserEnvironment& env, QWidget* parent = nullptr);
    ~AtfTavixBrowser() override;

    // Opens the screen modally (hiding `caller` meanwhile is the caller's affair).
    int run();
    TavixBrowserLogic& logic() { return logic_; }
    QTableView* event_list() const { return grd_nics_list_; }

    void reject() override {} // no close box: the screen is left through "Exit"

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* build_search_panel();
    QWidget* build_lists();
    // Runs a logic step that may fill the list again, with painting frozen and the lists
    // detached meanwhile.
    void refill(const std::function<void()>& step);
    void show_details();
    // After a step that ran its own event loop and moved the highlight back.
    void details_changed();
    void apply_controls();
    void read_date_fields();
    void pick_date(QLineEdit* field);

    // TavixBrowserRequests
    void message(const QString& text) override;
    void open_file(const QString& path) override;
    void preview_report(reports::Report& report, const QString& caption,
                        const QString& printer) override;

    TavixBrowserEnvironment& env_;
    std::unique_ptr<PrinterPicker> own_picker_;
    TavixBrowserLogic logic_;
    BrowserListModel* events_ = nullptr;
    BrowserListModel* versions_ = nullptr;
    BrowserListModel* firearms_ = nullptr;
    QTableView* grd_nics_list_ = nullptr;
    QTableView* grd_tavix_edits_ = nullptr;
    QTableView* grd_nics_guns_ = nullptr;
    QPlainTextEdit* txt_edits_ = nullptr;
    QLabel* lbl_customer_ = nullptr;
    QLineEdit* txt_date_from_ = nullptr;
    QLineEdit* txt_date_to_ = nullptr;
    bool reading_dates_ = false;
    QLineEdit* txt_search_name_ = nullptr;
    QLineEdit* txt_search_number_ = nullptr;
    std::array<QCheckBox*, form_status_count> chk_status_{};
    QButtonGroup* age_ = nullptr;
    QButtonGroup* saved_ = nullptr;
    bool activated_ = false;
};

// Opens the browser over `caller`, which is hidden while it is open.
void open_atf_tavix_browser(TavixBrowserEnvironment& env, QWidget* caller);

} // namespace scrutor::ui
