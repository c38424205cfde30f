#pragma once
// The record view of one firearm: what its firearm, acquisition and disposition panels show,
// their captions, which rows are shown and which buttons are enabled. No widgets: the screen
// and `ffl ad show` both apply what this decides, by control name. The view reads the store
// and changes nothing in it; the working copy it is given is never written back.

#include "runtime/dialogs.h"
#include "scrutor/ad_format.h"
#include "scrutor/form_files.h"
#include "scrutor/open_file.h"
#include "store/database.h"
#include "store/record.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace scrutor {

inline const QString record_view_name = QStringLiteral("atf_gun_log_browser_view");
inline const QString record_view_caption = QStringLiteral("ATF A & D Book Browser - View Record");

// The text of the never-expires boxes.
inline const QString never_expires_text = QStringLiteral("Never Expires");

enum class ViewPanel { firearm, acquisition, disposition, buttons };

enum class ViewKind {
    heading, // a panel's heading
    caption, // the caption of a row
    text,    // a read-only text box
    list,    // a read-only drop-down list, showing its text
    flag,    // a label shown only when its condition holds
    block,   // a multi-line read-only text
    status,  // the status line
    button,
};

// One control of the view. `row` and `column` place it in its panel (captions in column 0);
// controls that take turns in one place share a column.
struct ViewControl {
    QString name;
    ViewPanel panel = ViewPanel::firearm;
    int row = 0;
    int column = 0;
    ViewKind kind = ViewKind::text;
    QString text; // caption, value, the list's text or the button's caption
    // The most characters a value box may have to show (its field's width in the store, or the
    // linked form's where the form fills it); 0 for other controls.
    int width = 0;
    bool visible = true;
    bool enabled = true;
};

// What the view's buttons need beyond the store: the boxes and the desktop opener.
struct RecordViewServices {
    runtime::Dialogs* dialogs = nullptr;
    UrlOpener opener;
};

class GunRecordView {
public:
    // `row` is the working copy (the browser's refreshed row); its book must outlive the view.
    GunRecordView(store::Database& db, QString data_dir, AdSettings settings, AdRow row);

    // First activation runs every opening step once; every activation refreshes the expiry
    // boxes and the status line.
    void activate();
    bool activated() const { return activated_; }

    // Every control, in display order, as it stands.
    const std::vector<ViewControl>& set_controls() const { return controls_; }
    const ViewControl* control(const QString& name) const;
    // The items of a drop-down list (the type, barrel, action, finish and ID type lists).
    static QStringList list_items(const QString& name);

    // Buttons. Both open the form's file with the desktop; a missing file opens nothing.
    bool open_tavix(const RecordViewServices& services);
    bool open_3310(const RecordViewServices& services);

    // The paths (relative to the data folder) of the form's file and its 3310.
    QString tavix_file() const;
    QString file_3310() const;

    const QString& mtavix_id_type() const { return mtavix_id_type_; }
    const QString& mdispose_details() const { return mdispose_details_; }
    qint64 item() const { return row_.n(N::item); }
    bool is_tavix_transfer() const { return row_.n(N::tavix_num) != 0; }

    void status_text();
    void refresh_expires();
    void set_tavix_controls();

private:
    ViewControl& at(const QString& name);
    void show(const QString& name, bool visible);
    void set_text(const QString& name, const QString& text);
    bool file_exists(const QString& relative) const;
    void build_controls();
    void first_activation();
    void take_tavix_buyer();

    store::Database& db_;
    QString data_dir_;
    AdSettings settings_;
    AdRow row_;
    // The linked form as the store holds it (the buyer's address and ID expiry live only here).
    std::optional<store::Record> form_;
    std::vector<ViewControl> controls_;
    QString mtavix_id_type_;
    QString mdispose_details_;
    bool activated_ = false;
};

} // namespace scrutor
