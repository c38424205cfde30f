#pragma once
// "ATF A & D Book Browser" (`atf_gun_log_browser`): the search controls, the list and the buttons
// over the browser logic. Every rule (which rows, in which order, which buttons, what the status
// line says) is the logic's; this screen forwards the examiner's changes and shows the result.

#include "scrutor/ad_browser.h"
#include "scrutor/open_file.h"
#include "store/database.h"

#include <QDate>
#include <QDialog>
#include <array>
#include <functional>
#include <memory>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace scrutor::ui {

class AdBookModel;

// The A & D outputs the browser starts (the CSV data file and the printed A & D report).
enum class AdOutput { export_data, view_ad, print_ad };

// What the browser needs from the program; tests pass their own clock and opener.
struct AdBrowserServices {
    store::Database* db = nullptr;
    QString data_dir;
    AdSettings settings;
    std::function<QDate()> today = [] { return QDate::currentDate(); };
    UrlOpener opener = desktop_opener();
    // The firearm record view of a record of the book; the browser is hidden meanwhile. Empty
    // until the view exists: the button then refreshes the row and says so.
    std::function<void(AdBrowser&, size_t rec, QWidget* browser)> record_view;
    // The A & D outputs; empty until they exist.
    std::function<void(AdOutput, AdBrowser&, QWidget* browser)> output;
};

inline const QString record_view_missing_text =
    QStringLiteral("The firearm record view is not built yet.");
inline const QString output_missing_text = QStringLiteral("The A & D output is not built yet.");

class AtfGunLogBrowser : public QDialog {
    Q_OBJECT
public:
    // Takes the loaded logic; its list starts in order `gun` at the end of the book.
    AtfGunLogBrowser(std::unique_ptr<AdBrowser> logic, AdBrowserServices services,
                     QWidget* parent = nullptr);
    ~AtfGunLogBrowser() override;

    AdBrowser& logic() { return *logic_; }
    QTableView* grid() const { return grid_; }
    AdBookModel* model() const { return model_; }

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override; // no close box: "Exit" closes the window

private:
    class Host;
    QWidget* build_number_box();
    QWidget* build_text_box();
    QWidget* build_choice_box();
    QWidget* build_type_box();
    QWidget* build_buttons();
    QLineEdit* add_text(QWidget* parent, const QString& name, QString AdCriteria::*field);

    // Shows what the logic decided: the list, the highlight, the criteria, the buttons.
    void show_list();
    void show_highlight();
    void show_criteria();
    void apply_controls();
    void date_typed(AdDateField field, QLineEdit* edit);
    void exit_browser();

    std::unique_ptr<AdBrowser> logic_;
    AdBrowserServices services_;
    std::unique_ptr<Host> host_;
    AdBookModel* model_ = nullptr;
    QTableView* grid_ = nullptr;
    QButtonGroup* num_type_ = nullptr;
    QButtonGroup* inhouse_ = nullptr;
    QLineEdit* num_ = nullptr;
    QLineEdit* num_range_ = nullptr;
    std::vector<std::pair<QLineEdit*, QString AdCriteria::*>> texts_;
    std::array<QLineEdit*, 4> dates_{};
    QCheckBox* atf_review_ = nullptr;
    std::array<QCheckBox*, gun_type_count> types_{};
    QPushButton* open_tavix_ = nullptr;
    QPushButton* open_3310_ = nullptr;
    QPushButton* review_ = nullptr;
    QLabel* stats_ = nullptr;
    bool activated_ = false;
    bool showing_ = false; // the screen is writing into its own controls
    bool typing_date_ = false;
};

// Opens the browser over `parent`: loads the book behind "Loading Firearm Records..." (rows
// read of rows expected), builds the orders, and returns when the examiner presses "Exit".
void atf_gun_log_browser(const AdBrowserServices& services, QWidget* parent);

// The name of a screen's controls.
inline const QString browser_name = QStringLiteral("atf_gun_log_browser");
inline const QString loading_name = QStringLiteral("frm_loading_firearms");

} // namespace scrutor::ui
