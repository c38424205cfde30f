#include "scrutor/gun_record_view.h"

#include "scrutor/constants.h"
#include "scrutor/form_files.h"
#include "store/table.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <iterator>

namespace scrutor {
namespace {

const QStringList& type_list() {
    static const QStringList l = {
        QStringLiteral("PIST"), QStringLiteral("REVL"), QStringLiteral("DERR"),
        QStringLiteral("RIFL"), QStringLiteral("SHOT"), QStringLiteral("SBR"),
        QStringLiteral("SBS"),  QStringLiteral("PGF"),  QStringLiteral("FRAM"),
        QStringLiteral("RCVR"), QStringLiteral("SUPR"), QStringLiteral("MGUN"),
        QStringLiteral("CMBO"), QStringLiteral("OTHR")};
    return l;
}

const QStringList& barrel_list() {
    static const QStringList l = {QStringLiteral("Single"), QStringLiteral("Double"),
                                  QStringLiteral("Over Under"), QStringLiteral("Other")};
    return l;
}

const QStringList& action_list() {
    static const QStringList l = {QStringLiteral("Revolver"),    QStringLiteral("Semi-Auto"),
                                  QStringLiteral("Bolt Action"), QStringLiteral("Lever"),
                                  QStringLiteral("Pump"),        QStringLiteral("Single Shot"),
                                  QStringLiteral("Break Open"),  QStringLiteral("Other")};
    return l;
}

// The table's size is part of its type, so a table that gains or loses an entry needs no change
// here.
template <size_t n> QStringList list_of(const std::array<QString, n>& table) {
    return QStringList(table.begin(), table.end());
}

QString number_text(int value) {
    return QString::number(value);
}

// The never-expires box of a party stands beside its expiry date and takes its place.
struct Expiry {
    const char* date_box;
    const char* never_box;
};
constexpr Expiry acquisition_expiry{"txt_gunadlnexp", "txt_gunadlnnev"};
constexpr Expiry disposition_expiry{"txt_gundlnexp", "txt_gundlnnev"};

// Every control of the disposition panel that the details block of a stolen or police-pickup
// firearm replaces.
const char* const disposition_rows[] = {
    "lbl_gun4473",   "txt_gun4473",   "lbl_gun_name",      "txt_gunfirst",  "txt_gunmid",
    "txt_gunlast",   "lbl_gunadd",    "txt_gunadd",        "lbl_guncsz",    "txt_guncsz",
    "lbl_gunidtype", "cmb_gunidtype", "txt_tavix_id_type", "lbl_gundlnsta", "txt_gundlnsta",
    "lbl_issuer",    "txt_issuer",    "lbl_gundln",        "txt_gundln",    "lbl_gundlnexp",
    "txt_gundlnexp", "txt_gundlnnev", "lbl_gunss",         "txt_gunss"};

// Boxes shown in place of the box before them.
const QLatin1StringView alternates[] = {
    QLatin1StringView("txt_gunadlnnev"), QLatin1StringView("txt_tavix_id_type"),
    QLatin1StringView("txt_issuer"), QLatin1StringView("txt_gundlnnev")};

// Boxes the linked form fills for a firearm sold on it, with the form's fields that go in and
// the characters put between them (the city line's ", " and " ").
struct FromForm {
    const char* box;
    std::initializer_list<const char16_t*> fields;
    int between = 0;
};
const FromForm from_form[] = {
    {"txt_gunss", {u"ss"}},        {"txt_gunfirst", {u"e9_frst"}},
    {"txt_gunmid", {u"e9_mid"}},   {"txt_gunlast", {u"e9_last"}},
    {"txt_gunadd", {u"e10_add1"}}, {"txt_guncsz", {u"e10_cit1", u"e10_sta1", u"e10_zip1"}, 3},
    {"txt_gundln", {u"e26a_num"}}, {"txt_gundlnsta", {u"e26a_ia"}},
    {"txt_issuer", {u"e26a_ia"}},  {"txt_tavix_id_type", {u"e26a_type"}},
};

// The most characters a value box may have to show: the width of the field it is named after
// (the firearm's own, else the item's), dates as the view writes them, and for a box the linked
// form may fill, the form's fields too.
int value_width(const QString& box, const QString& text) {
    const QString field = box.mid(4); // past "txt_"
    int width = 0;
    for (const char16_t* name : {u"invt_guns", u"invt"}) {
        if (const store::Field* f = store::table(name).field(field)) {
            width = f->type == store::FieldType::date
                        ? static_cast<int>(runtime::format_date(QDate(2000, 12, 31)).size())
                        : f->width;
            break;
        }
    }
    for (const FromForm& f : from_form) {
        if (box == QLatin1StringView(f.box)) {
            int joined = f.between;
            for (const char16_t* name : f.fields) {
                joined += store::table(u"tavix_forms").field(name)->width;
            }
            width = std::max(width, joined);
        }
    }
    return std::max(width, static_cast<int>(text.size()));
}

} // namespace

GunRecordView::GunRecordView(store::Database& db, QString data_dir, AdSettings settings, AdRow row)
    : db_(db), data_dir_(std::move(data_dir)), settings_(std::move(settings)), row_(row) {
    const int num = row_.n(N::tavix_num);
    // Number 0 is shared by forms that are not yet certified, so a lookup with it could bring up
    // another buyer's form. form_ then stays empty, as it does when no form has the number, and
    // its users must test it first.
    if (num != 0) {
        form_ = db_.select_first(store::table(u"tavix_forms"), QStringLiteral("\"tavix_num\" = ?"),
                                 {num}, QStringLiteral("tavix_num"));
    }
    build_controls();
}

// The choices of a drop-down, by control name; a name without a list gives an empty one. Both ID
// type boxes use the table that build_controls() also passes to id_type_text(), so the text shown
// and the choices come from one source.
QStringList GunRecordView::list_items(const QString& name) {
    if (name == u"cmb_guntype") {
        return type_list();
    }
    if (name == u"cmb_gunbarrel") {
        return barrel_list();
    }
    if (name == u"cmb_gunaction") {
        return action_list();
    }
    if (name == u"cmb_gunfinish") {
        return list_of(mgun_finishes);
    }
    if (name == u"cmb_gunaidtype" || name == u"cmb_gunidtype") {
        return list_of(midtype);
    }
    return {};
}

void GunRecordView::build_controls() {
    // Boxes that take turns in one place share their column; see `alternates`.
    auto add = [this](const char* name, ViewPanel panel, int row, ViewKind kind,
                      const QString& text = {}) {
        ViewControl c;
        c.name = QString::fromLatin1(name);
        c.panel = panel;
        c.row = row;
        c.kind = kind;
        c.text = text;
        if (kind != ViewKind::caption) {
            int last = 0;
            for (const ViewControl& o : controls_) {
                if (o.panel == panel && o.row == row && o.kind != ViewKind::caption) {
                    last = o.column;
                }
            }
            const bool alternate = std::find(std::begin(alternates), std::end(alternates),
                                             c.name) != std::end(alternates);
            c.column = alternate && last > 0 ? last : last + 1;
        }
        if (kind == ViewKind::text) {
            c.width = value_width(c.name, text);
        }
        // The lists are read-only: a drop-down cannot be opened in this view.
        c.enabled = kind != ViewKind::list;
        controls_.push_back(c);
    };
    const AdRow& r = row_;
    using K = ViewKind;
    int n = 0;
    auto field = [&](const char* caption_name, const char* caption, const char* box, T f) {
        add(caption_name, ViewPanel::firearm, n, K::caption, QString::fromLatin1(caption));
        add(box, ViewPanel::firearm, n++, K::text, r.text(f));
    };
    auto list = [&](const char* caption_name, const char* caption, const char* box, T f) {
        add(caption_name, ViewPanel::firearm, n, K::caption, QString::fromLatin1(caption));
        add(box, ViewPanel::firearm, n++, K::list, r.text(f));
    };
    const ViewPanel fp = ViewPanel::firearm;
    add("lbl_gunnum", fp, n, K::caption, QStringLiteral("Gun Book #"));
    add("txt_gunnum", fp, n++, K::text, number_text(r.n(N::gunnum)));
    add("lbl_item", fp, n, K::caption, QStringLiteral("Item #"));
    add("txt_item", fp, n++, K::text, number_text(r.n(N::item)));
    add("lbl_pawn", fp, n, K::caption, QStringLiteral("Pawn / Buy #"));
    add("txt_origtype", fp, n, K::text, r.text(T::origtype));
    add("txt_pawn", fp, n++, K::text, number_text(r.n(N::pawn)));
    list("lbl_guntype", "Type", "cmb_guntype", T::guntype);
    field("lbl_desc", "Description", "txt_desc", T::desc);
    field("lbl_gunman", "Manufacturer", "txt_gunman", T::gunman);
    field("lbl_gunmod", "Model", "txt_gunmod", T::gunmod);
    field("lbl_guncal", "Caliber", "txt_guncal", T::guncal);
    field("lbl_gunimport", "Importer", "txt_gunimport", T::gunimport);
    field("lbl_gunimportc", "Import Country", "txt_gunimportc", T::gunimportc);
    field("lbl_serial", "Serial #", "txt_serial", T::serial);
    list("lbl_gunbarrel", "Barrel", "cmb_gunbarrel", T::gunbarrel);
    list("lbl_gunaction", "Action", "cmb_gunaction", T::gunaction);
    list("lbl_gunfinish", "Finish", "cmb_gunfinish", T::gunfinish);
    field("lbl_gunmanncic", "NCIC", "txt_gunmanncic", T::gunmanncic);
    field("lbl_gunlength", "Length", "txt_gunlength", T::gunlength);
    field("lbl_initials", "Owner", "txt_initials", T::initials);
    field("lbl_other", "Other", "txt_other", T::other);
    field("lbl_gunnote", "Notes", "txt_gunnote", T::gunnote);
    add("lbl_gunnew", fp, n++, K::flag, QStringLiteral("Firearm Acquired Brand New"));
    add("lbl_gun3310", fp, n++, K::flag, QStringLiteral("3310 Printed"));
    add("lbl_status", fp, n++, K::status);

    const ViewPanel ap = ViewPanel::acquisition;
    add("lbl_acquisition", ap, 0, K::heading, QStringLiteral("Acquisition on "));
    add("lbl_guna_name", ap, 1, K::caption, QStringLiteral("Name"));
    add("txt_gunafirst", ap, 1, K::text, r.text(T::gunafirst));
    add("txt_gunamid", ap, 1, K::text, r.text(T::gunamid));
    add("txt_gunalast", ap, 1, K::text, r.text(T::gunalast));
    add("lbl_gunaadd", ap, 2, K::caption, QStringLiteral("Address"));
    add("txt_gunaadd", ap, 2, K::text, r.text(T::gunaadd));
    add("lbl_gunacsz", ap, 3, K::caption, QStringLiteral("C/S/Zip"));
    add("txt_gunacsz", ap, 3, K::text, r.text(T::gunacsz));
    add("lbl_gunaidtype", ap, 4, K::caption, QStringLiteral("ID Type"));
    add("cmb_gunaidtype", ap, 4, K::list, id_type_text(midtype, r.n(N::gunaidtype)));
    add("lbl_gunadlnsta", ap, 5, K::caption, QStringLiteral("State"));
    add("txt_gunadlnsta", ap, 5, K::text, r.text(T::gunadlnsta));
    add("lbl_gunadln", ap, 6, K::caption, QStringLiteral("ID#"));
    add("txt_gunadln", ap, 6, K::text, r.text(T::gunadln));
    add("lbl_gunadlnexp", ap, 7, K::caption, QStringLiteral("Expires"));
    add("txt_gunadlnexp", ap, 7, K::text, runtime::format_date(r.date(D::gunadlnexp)));
    add("txt_gunadlnnev", ap, 7, K::text, never_expires_text);
    add("lbl_gunass", ap, 8, K::caption, QStringLiteral("Cust #"));
    add("txt_gunass", ap, 8, K::text, r.text(T::gunass));

    const ViewPanel dp = ViewPanel::disposition;
    add("lbl_disposition", dp, 0, K::heading, QStringLiteral("In House"));
    add("lbl_gun4473", dp, 1, K::caption, QStringLiteral("4473 #"));
    add("txt_gun4473", dp, 1, K::text, number_text(r.n(N::gun4473)));
    add("lbl_gun_name", dp, 2, K::caption, QStringLiteral("Name"));
    add("txt_gunfirst", dp, 2, K::text, r.text(T::gunfirst));
    add("txt_gunmid", dp, 2, K::text, r.text(T::gunmid));
    add("txt_gunlast", dp, 2, K::text, r.text(T::gunlast));
    add("lbl_gunadd", dp, 3, K::caption, QStringLiteral("Address"));
    add("txt_gunadd", dp, 3, K::text, r.text(T::gunadd));
    add("lbl_guncsz", dp, 4, K::caption, QStringLiteral("C/S/Zip"));
    add("txt_guncsz", dp, 4, K::text, r.text(T::guncsz));
    add("lbl_gunidtype", dp, 5, K::caption, QStringLiteral("ID Type"));
    add("cmb_gunidtype", dp, 5, K::list, id_type_text(midtype, r.n(N::gunidtype)));
    add("txt_tavix_id_type", dp, 5, K::text);
    add("lbl_gundlnsta", dp, 6, K::caption, QStringLiteral("State"));
    add("txt_gundlnsta", dp, 6, K::text, r.text(T::gundlnsta));
    add("lbl_issuer", dp, 6, K::caption, QStringLiteral("Issuer"));
    add("txt_issuer", dp, 6, K::text);
    add("lbl_gundln", dp, 7, K::caption, QStringLiteral("ID#"));
    add("txt_gundln", dp, 7, K::text, r.text(T::gundln));
    add("lbl_gundlnexp", dp, 8, K::caption, QStringLiteral("Expires"));
    add("txt_gundlnexp", dp, 8, K::text, runtime::format_date(r.date(D::gundlnexp)));
    add("txt_gundlnnev", dp, 8, K::text, never_expires_text);
    add("lbl_gunss", dp, 9, K::caption, QStringLiteral("Cust #"));
    add("txt_gunss", dp, 9, K::text, r.text(T::gunss));
    add("txt_dispose_details", dp, 10, K::block);

    const ViewPanel bp = ViewPanel::buttons;
    add("cmd_exit", bp, 0, K::button, QStringLiteral("Exit"));
    add("cmd_edit_history", bp, 0, K::button, QStringLiteral("View Edit History"));
    add("cmd_nics_checks", bp, 0, K::button, QStringLiteral("View NICS Checks"));
    add("cmd_open_3310", bp, 0, K::button, QStringLiteral("Open 3310"));
    add("cmd_open_tavix", bp, 0, K::button, QStringLiteral("Open Tavix"));

    // Shown only once the opening steps call for them.
    for (const char* name :
         {"lbl_gunnew", "lbl_gun3310", "txt_gunadlnnev", "txt_gundlnnev", "txt_tavix_id_type",
          "lbl_issuer", "txt_issuer", "txt_dispose_details"}) {
        show(QString::fromLatin1(name), false);
    }
    for (const char* name :
         {"cmd_edit_history", "cmd_nics_checks", "cmd_open_3310", "cmd_open_tavix"}) {
        at(QString::fromLatin1(name)).enabled = false;
    }
}

// The lookup for callers outside, which get a null pointer for an unknown name; inside the class
// at() is used instead.
const ViewControl* GunRecordView::control(const QString& name) const {
    for (const ViewControl& c : controls_) {
        if (c.name == name) {
            return &c;
        }
    }
    return nullptr;
}

// For names written in this class. A miss is a programming error, so it ends the program with the
// name in the message instead of returning.
ViewControl& GunRecordView::at(const QString& name) {
    for (ViewControl& c : controls_) {
        if (c.name == name) {
            return c;
        }
    }
    qFatal("the record view has no control %s", qPrintable(name));
}

void GunRecordView::show(const QString& name, bool visible) {
    at(name).visible = visible;
}

void GunRecordView::set_text(const QString& name, const QString& text) {
    ViewControl& c = at(name);
    c.text = text;
    if (c.kind == ViewKind::text) {
        c.width = std::max(c.width, static_cast<int>(text.size()));
    }
}

// The path is taken relative to the data folder, and a folder of that name does not count as a
// file.
bool GunRecordView::file_exists(const QString& relative) const {
    return QFileInfo(QDir(data_dir_).filePath(relative)).isFile();
}

// More than a getter: tavix_form_filename() may make the year folder and move a loose PDF there.
// Without a form the version is 0 and the date empty, so number 1234 gives
// tavix/000000/tavix-1234.pdf.
QString GunRecordView::tavix_file() const {
    const int sub = form_ ? static_cast<int>(form_->integer(u"tavix_sub")) : 0;
    const QDate date = form_ ? form_->date(u"date") : QDate();
    return tavix_form_filename(data_dir_, row_.n(N::tavix_num), sub, date, false);
}

// The version is passed as 0 because the name of a 3310 never carries one; the folder still
// follows the year of the form's date.
QString GunRecordView::file_3310() const {
    const QDate date = form_ ? form_->date(u"date") : QDate();
    return tavix_form_filename(data_dir_, row_.n(N::tavix_num), 0, date, true);
}

// Meant to be called again whenever the screen becomes active. The first call must finish
// first_activation() before refresh_expires(), which looks at the details text to leave a replaced
// panel alone.
void GunRecordView::activate() {
    if (!activated_) {
        activated_ = true;
        first_activation();
    }
    refresh_expires();
    status_text();
}

void GunRecordView::first_activation() {
    const qint64 item = row_.n(N::item);
    const QString by_item = QStringLiteral("\"item\" = ?");
    at(QStringLiteral("cmd_edit_history")).enabled =
        db_.count(store::table(u"gun_edits"), by_item, {item}) > 0;
    at(QStringLiteral("cmd_nics_checks")).enabled =
        db_.count(store::table(u"incklog"), by_item, {item}) > 0 ||
        db_.count(store::table(u"tavix_guns"), by_item, {item}) > 0;
    const bool tavix = is_tavix_transfer();
    at(QStringLiteral("cmd_open_tavix")).enabled = tavix && file_exists(tavix_file());
    at(QStringLiteral("cmd_open_3310")).enabled = tavix && file_exists(file_3310());

    show(QStringLiteral("lbl_gunnew"), row_.flag(L::gunnew));
    show(QStringLiteral("lbl_gun3310"), row_.flag(L::gun3310));
    set_text(QStringLiteral("lbl_acquisition"),
             QStringLiteral("Acquisition on ") + runtime::format_date(row_.date(D::gunadate)));

    // The form's buyer is the party the firearm went to only once it has gone: a firearm back
    // in the store after a denied or cancelled sale is headed "In House", and a buyer beneath
    // that heading would read as its disposition.
    if (tavix && form_ && form_->integer(u"estatus") > 0 && !in_house_firearm(row_)) {
        take_tavix_buyer();
    }
    if (tavix) {
        set_tavix_controls();
    }

    const QString disposition = QStringLiteral("lbl_disposition");
    const Disposition which = disposition_case(row_);
    if (which == Disposition::stolen || which == Disposition::police_pickup) {
        QString details = m_crlf + dispose_name(row_, settings_) + m_crlf +
                          dispose_date(row_, settings_) + m_crlf + m_crlf +
                          dispose_address(row_, settings_, QStringLiteral("B"));
        // Police Pickup and the department's name each stand on a line of their own.
        details.replace(QStringLiteral(" by "), m_crlf);
        mdispose_details_ = details;
        for (const char* name : disposition_rows) {
            show(QString::fromLatin1(name), false);
        }
        set_text(QStringLiteral("txt_dispose_details"), mdispose_details_);
        show(QStringLiteral("txt_dispose_details"), true);
        const QString date = dispose_date(row_, settings_);
        if (!date.isEmpty()) {
            set_text(disposition, QStringLiteral("Disposition on ") + date);
        }
    } else {
        const QDate gundate = row_.date(D::gundate);
        if (gundate.isValid()) {
            set_text(disposition,
                     QStringLiteral("Disposition on ") + runtime::format_date(gundate));
        } else {
            show(QStringLiteral("cmb_gunidtype"), false);
            set_text(QStringLiteral("txt_tavix_id_type"), mtavix_id_type_);
            show(QStringLiteral("txt_tavix_id_type"), true);
        }
    }
    if (!in_house_firearm(row_) && at(disposition).text == u"In House") {
        set_text(disposition, QStringLiteral("Disposition Date Not Recorded"));
    }
}

void GunRecordView::take_tavix_buyer() {
    const store::Record& f = *form_;
    auto t = [&f](const char16_t* field) { return f.text(field).trimmed(); };
    set_text(QStringLiteral("txt_gunss"), t(u"ss"));
    set_text(QStringLiteral("txt_gunfirst"), t(u"e9_frst"));
    set_text(QStringLiteral("txt_gunmid"), t(u"e9_mid"));
    set_text(QStringLiteral("txt_gunlast"), t(u"e9_last"));
    set_text(QStringLiteral("txt_gunadd"), t(u"e10_add1"));
    set_text(QStringLiteral("txt_guncsz"),
             t(u"e10_cit1") + QStringLiteral(", ") + t(u"e10_sta1") + u' ' + t(u"e10_zip1"));
    set_text(QStringLiteral("txt_gundln"), t(u"e26a_num"));
    set_text(QStringLiteral("txt_gundlnexp"), runtime::format_date(f.date(u"e26a_exp")));
    set_text(QStringLiteral("txt_gundlnsta"), t(u"e26a_ia"));
    mtavix_id_type_ = t(u"e26a_type");
}

// Turns the 4473 rows into Tavix rows: the number and its caption change, the ID type becomes
// plain text, and the state box gives way to the issuer box. It also runs when no buyer was taken,
// and then works with the row's own texts.
void GunRecordView::set_tavix_controls() {
    set_text(QStringLiteral("lbl_gun4473"), QStringLiteral("Tavix #"));
    set_text(QStringLiteral("txt_gun4473"), number_text(row_.n(N::tavix_num)));
    show(QStringLiteral("cmb_gunidtype"), false);
    set_text(QStringLiteral("txt_tavix_id_type"), mtavix_id_type_);
    show(QStringLiteral("txt_tavix_id_type"), true);
    show(QStringLiteral("lbl_gundlnsta"), false);
    show(QStringLiteral("txt_gundlnsta"), false);
    // The source box is hidden by now but keeps its text. It holds the form's value if
    // take_tavix_buyer() ran, otherwise the row's.
    set_text(QStringLiteral("txt_issuer"), at(QStringLiteral("txt_gundlnsta")).text);
    show(QStringLiteral("lbl_issuer"), true);
    show(QStringLiteral("txt_issuer"), true);
}

// Shows either the date or the never-expires box of a party, so that the two never appear together
// in their shared column.
void GunRecordView::refresh_expires() {
    auto apply = [this](const Expiry& e, bool never) {
        show(QString::fromLatin1(e.never_box), never);
        show(QString::fromLatin1(e.date_box), !never);
    };
    apply(acquisition_expiry, row_.flag(L::gunadlnnev));
    // A Tavix transfer keeps its date box, which may hold the form's own expiry date, whatever the
    // row's flag says. With a details block both boxes must stay hidden, and apply() would bring
    // one of them back.
    if (!is_tavix_transfer() && mdispose_details_.isEmpty()) {
        apply(disposition_expiry, row_.flag(L::gundlnnev));
    }
}

void GunRecordView::status_text() {
    set_text(QStringLiteral("lbl_status"), status_to_text(row_));
}

bool GunRecordView::open_tavix(const RecordViewServices& services) {
    if (!is_tavix_transfer()) {
        return false;
    }
    // The presence test is asked for because the PDF may have gone since the button was enabled.
    // Without a form the printed flag counts as false and no warning appears.
    return open_form_file(
        data_dir_, tavix_file(), form_ && form_->logical(u"eprinted"), true,
        [&services](const QString& text) {
            // Without a dialog service the warning is skipped and the file still opens.
            if (services.dialogs != nullptr) {
                services.dialogs->message(text);
            }
        },
        [&](const QString& path) {
            // An opener given by the caller takes precedence; without one the call falls back on
            // the default of open_with_default_app().
            return services.opener ? open_with_default_app(path, data_dir_, services.opener)
                                   : open_with_default_app(path, data_dir_);
        });
}

// Goes straight to the opener, with no printed-form warning: that text speaks of the Tavix form
// itself, not of its 3310.
bool GunRecordView::open_3310(const RecordViewServices& services) {
    if (!is_tavix_transfer()) {
        return false;
    }
    const QString path = file_3310();
    return services.opener ? open_with_default_app(path, data_dir_, services.opener)
                           : open_with_default_app(path, data_dir_);
}

} // namespace scrutor
