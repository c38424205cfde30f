#pragma once
// "ATF A & D Book Browser - View Record": one firearm with its acquisition and disposition,
// read-only, with the way to its edit history, its NICS checks and the form's files. Every
// text, caption, shown row and enabled button comes from the view's logic, applied by name.

#include "scrutor/ad_browser.h"
#include "scrutor/gun_record_view.h"
#include "scrutor/ui/record_window.h"

#include <functional>
#include <map>

namespace scrutor::ui {

class AtfGunLogBrowserView : public RecordWindow {
    Q_OBJECT
public:
    // `db` serves the two history windows; `services` the boxes and the desktop opener.
    AtfGunLogBrowserView(GunRecordView& logic, store::Database& db, RecordViewServices services,
                         QWidget* parent = nullptr);

    const GunRecordView& logic() const { return logic_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build_panel(ViewPanel panel, const QString& name, const QString& title);
    void apply_controls();
    void open_edit_history();
    void open_nics_checks();

    GunRecordView& logic_;
    store::Database& db_;
    RecordViewServices services_;
    std::map<QString, QWidget*> widgets_;
};

// Opens the record view of `row` over `caller` and returns when "Exit" is pressed. The view
// reads the store and the form files; it writes nothing but its window preferences.
void open_record_view(store::Database& db, const QString& data_dir, const AdSettings& settings,
                      AdRow row, QWidget* caller);

// "View Highlighted Firearm Record" of the A & D book browser: the view of a record of its book,
// which the browser has just refreshed from the store.
std::function<void(AdBrowser&, size_t rec, QWidget* browser)>
record_view_opener(store::Database& db, QString data_dir, AdSettings settings);

} // namespace scrutor::ui
