#include "scrutor/ad_browser.h"

#include "runtime/dates.h"
#include "scrutor/ad_load.h"
#include "scrutor/form_files.h"
#include "scrutor/parallel.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <string_view>
#include <unordered_map>

namespace scrutor {
namespace {

constexpr NumKindInfo kinds[] = {
    {NumKind::gun, "gun", "A & D Gun"},
    {NumKind::form, "form", "4473 Form"},
    {NumKind::source, "source", "Source Ticket"},
    {NumKind::sale, "sale", "Sale Ticket"},
    {NumKind::item, "item", "Item"},
};

constexpr InHouseInfo choices[] = {
    {InHouseChoice::all, "all", "All"},
    {InHouseChoice::in_house, "in", "In House"},
    {InHouseChoice::disposed, "disposed", "Disposed"},
};

// A row's index here is also its index in `AdCriteria::types`, its bit in the mask set_filter
// builds, and the value gun_type_box_of returns, so rows cannot be moved on their own. No code
// begins another one; if a shorter code were added that does, it would have to stand after the
// longer one, since the first match wins.
constexpr GunTypeBox type_boxes[gun_type_count] = {
    {"msearch_pist", "Pistol", "PIST"},
    {"msearch_revl", "Revolver", "REVL"},
    {"msearch_derr", "Derringer", "DERR"},
    {"msearch_rifl", "Rifle", "RIFL"},
    {"msearch_shot", "Shotgun", "SHOT"},
    {"msearch_sbr", "Short Barrel Rifle", "SBR"},
    {"msearch_sbs", "Short Barrel Shotgun", "SBS"},
    {"msearch_pgf", "Pistol Grip Firearm", "PGF"},
    {"msearch_fram", "Frame", "FRAM"},
    {"msearch_rcvr", "Receiver", "RCVR"},
    {"msearch_supr", "Suppressor", "SUPR"},
    {"msearch_mgun", "Machine Gun", "MGUN"},
    {"msearch_cmbo", "Combo Firearm", "CMBO"},
    {"msearch_othr", "Other / Variant", "OTHR"},
};

std::string_view view_of(const StringArena& strings, uint32_t ref) {
    return strings.utf8(ref);
}

// The cast matters where char is signed: a byte such as 0xC3 would be negative there and pass as
// below 0x80.
bool is_ascii(std::string_view s) {
    for (const char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            return false;
        }
    }
    return true;
}

// Changes only a to z, whatever the locale; every other byte passes through unchanged.
char upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// A text criterion: found anywhere in the upper-cased target. Plain ASCII targets (nearly all)
// are searched byte by byte without building a text; others are upper-cased in full.
class Needle {
public:
    // The three members are initialised in the order they are declared, each from the one before,
    // so their declarations must keep that order. The ASCII test is made on the upper-cased text,
    // which can differ from what was typed: "ß" becomes "SS" and counts as ASCII.
    explicit Needle(const QString& criterion)
        : upper_(criterion.trimmed().toUpper()), utf8_(upper_.toUtf8()),
          ascii_(is_ascii({utf8_.constData(), static_cast<size_t>(utf8_.size())})) {}

    // To be asked before found_in, whose byte loop needs at least one byte to look for; set_filter
    // drops empty needles for this reason.
    bool empty() const { return upper_.isEmpty(); }

    // The needle is already upper-cased, so only the target is folded, byte by byte as it is
    // compared. With "GLO" against "Glock 19", i = 0 matches G, j runs to 3, which equals m, and
    // the answer is true.
    bool found_in(std::string_view hay) const {
        if (!is_ascii(hay)) {
            return QString::fromUtf8(hay.data(), static_cast<qsizetype>(hay.size()))
                .toUpper()
                .contains(upper_);
        }
        if (!ascii_) {
            return false; // an upper-cased ASCII text holds no other letters
        }
        const auto m = static_cast<size_t>(utf8_.size());
        if (m > hay.size()) {
            return false;
        }
        const char* n = utf8_.constData();
        // The bound is written as i + m so that no unsigned subtraction can wrap; it also keeps
        // hay[i + j] inside the text for every j below m.
        for (size_t i = 0; i + m <= hay.size(); ++i) {
            if (upper_ascii(hay[i]) != n[0]) {
                continue;
            }
            size_t j = 1;
            while (j < m && upper_ascii(hay[i + j]) == n[j]) {
                ++j;
            }
            if (j == m) {
                return true;
            }
        }
        return false;
    }

private:
    QString upper_;
    QByteArray utf8_;
    bool ascii_;
};

// A zero r means no range end was given. With n = 100, r = 0 accepts only 100, r = 150 accepts 100
// to 150 inclusive, and r = 50 accepts nothing. Comparing in 64 bits lets a typed number too large
// for the 32-bit field simply match no record.
bool in_range(int32_t value, qint64 n, qint64 r) {
    return r == 0 ? value == n : value >= n && value <= r;
}

// A date pair: both filled, between them; only the first, equal to it; only the second, no
// clause at all.
struct DateClause {
    // Zero stands for an unfilled date on both sides. holds() relies on the caller having checked
    // active() first: with only `to` filled it would otherwise accept every day up to that date.
    int32_t from = 0;
    int32_t to = 0;
    bool active() const { return from != 0; }
    bool holds(int32_t day) const { return to != 0 ? day >= from && day <= to : day == from; }
};

// Empty text, text such as "12a" and numbers too large for 64 bits all give 0, so a typed 0 means
// the same as no number. A minus sign is accepted.
qint64 value_of(const QString& typed) {
    bool ok = false;
    const qint64 v = typed.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

std::span<const NumKindInfo> num_kinds() {
    return kinds;
}
std::span<const InHouseInfo> in_house_choices() {
    return choices;
}
std::span<const GunTypeBox> gun_type_boxes() {
    return type_boxes;
}

// Matches by prefix, so longer stored codes still find their box: " pistol " becomes "PISTOL",
// begins with "PIST" and gives 0. Blank codes return early with -1.
int gun_type_box_of(QStringView stored_code) {
    const QString code = stored_code.trimmed().toString().toUpper();
    if (code.isEmpty()) {
        return -1;
    }
    for (size_t i = 0; i < gun_type_count; ++i) {
        if (code.startsWith(QLatin1String(type_boxes[i].code))) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

qint64 AdCriteria::num_value() const {
    return value_of(msearch_num);
}
qint64 AdCriteria::num_range_value() const {
    return value_of(msearch_num_range);
}

// Starts from a default-constructed object and copies back only what is kept, so a criterion added
// to the struct later is reset without a change here. The kept values must be taken from c before
// it is overwritten.
void reset_criteria(AdCriteria& c, bool keep_number) {
    AdCriteria fresh;
    fresh.msearch_num_type = c.msearch_num_type;
    if (keep_number) {
        fresh.msearch_num = c.msearch_num;
        fresh.msearch_num_range = c.msearch_num_range;
    }
    c = fresh;
}

bool write_review_tag(store::Database& db, qint64 item, bool tagged) {
    const store::Table& guns = store::table(u"invt_guns");
    if (!db.begin_exclusive()) {
        return false;
    }
    // The details record is locked (PostgreSQL) or the write lock held (SQLite) from here on.
    auto q = db.exec(QStringLiteral("SELECT \"item\" FROM \"invt_guns\" WHERE \"item\" = ? ") +
                         db.for_update(),
                     {item});
    // From here on each failure before the commit rolls back, so the exclusive transaction is not
    // left open.
    if (!q) {
        db.rollback();
        return false;
    }
    // The new record gets only its key; the update below then sets the tag the same way for new
    // and existing records.
    if (!q->next()) {
        store::Record r(guns);
        r.set(u"item", item);
        if (!db.insert(r)) {
            db.rollback();
            return false;
        }
    }
    if (!db.update(guns, {{QStringLiteral("atf_review"), tagged}}, QStringLiteral("\"item\" = ?"),
                   {item})) {
        db.rollback();
        return false;
    }
    return db.commit();
}

AdBrowser::AdBrowser(AdBook book, AdSettings settings, QString data_dir, bool orders_in_background)
    : book_(std::move(book)), settings_(std::move(settings)), data_dir_(std::move(data_dir)) {
    if (orders_in_background) {
        order_built_[static_cast<size_t>(AdOrder::gun)] = true; // built below, on this thread
        build_orders_in_background();
        order_built_[static_cast<size_t>(AdOrder::gun)] = false;
    }
    const size_t n = book_.size();
    type_box_.resize(n);
    // The type box of every record ("Acquisition From" and the status text were composed with
    // the other working fields while the book loaded), a range of records per thread.
    for_ranges(n, work_threads(n, 50000), [&](size_t from, size_t to, unsigned) {
        std::unordered_map<uint32_t, int8_t> type_of_ref; // type codes are kept once per value
        for (size_t i = from; i < to; ++i) {
            const uint32_t type_ref = book_.records[i].t[static_cast<size_t>(T::guntype)];
            auto it = type_of_ref.find(type_ref);
            if (it == type_of_ref.end()) {
                const QString code = book_.strings.text(type_ref);
                it =
                    type_of_ref.emplace(type_ref, static_cast<int8_t>(gun_type_box_of(code))).first;
            }
            type_box_[i] = it->second;
        }
    });
    in_selection_.assign(n, 1);
    selection_ = order_of(AdOrder::gun);
    if (!selection_.empty()) {
        highlight_ = static_cast<int32_t>(selection_.back());
        highlight_pos_ = static_cast<int64_t>(selection_.size()) - 1;
    }
}

AdBrowser::~AdBrowser() {
    wait_for_background_orders();
}

const std::vector<uint32_t>& AdBrowser::order_of(AdOrder order) {
    const auto k = static_cast<size_t>(order);
    if (background_) {
        if (background_->owner != this) {
            qFatal("an A & D list was moved while its orders were being built");
        }
        std::unique_lock lock(background_->mutex);
        if (background_->building[k] && !order_built_[k] && !background_->started[k]) {
            // Not begun yet: built here at once rather than after the orders queued before it.
            background_->started[k] = true;
            lock.unlock();
            std::vector<uint32_t> built;
            try {
                built = build_ad_order(book_, {}, order);
            } catch (...) {
                lock.lock();
                background_->started[k] = false; // whoever asks next builds it
                throw;
            }
            lock.lock();
            orders_[k] = std::move(built);
            order_built_[k] = true;
            return orders_[k];
        }
        if (background_->building[k]) {
            background_->ready.wait(lock, [&] { return order_built_[k] || background_->failed; });
            if (order_built_[k]) {
                return orders_[k];
            }
            lock.unlock();
            wait_for_background_orders(); // it failed: this order is built here, as without it
        }
    }
    if (!order_built_[k]) {
        orders_[k] = build_ad_order(book_, {}, order);
        order_built_[k] = true;
    }
    return orders_[k];
}

void AdBrowser::build_orders_in_background() {
    if (background_) {
        return;
    }
    // The costliest first (many distinct texts, then texts by rank, then numbers), so that the
    // last to be ready is a quick one.
    static constexpr AdOrder by_cost[] = {
        AdOrder::serial, AdOrder::status, AdOrder::acq_from, AdOrder::dis_to, AdOrder::tavix,
        AdOrder::acq,    AdOrder::dis,    AdOrder::item,     AdOrder::gun,    AdOrder::desc};
    static_assert(std::size(by_cost) == ad_order_count);
    std::vector<AdOrder> todo;
    for (const AdOrder o : by_cost) {
        if (!order_built_[static_cast<size_t>(o)]) {
            todo.push_back(o);
        }
    }
    if (todo.empty()) {
        return;
    }
    background_ = std::make_unique<Background>();
    background_->owner = this;
    for (const AdOrder o : todo) {
        background_->building[static_cast<size_t>(o)] = true;
    }
    // The orders read the book and the keys only; nothing changes them until they are joined.
    background_->thread = std::jthread([this, todo, bg = background_.get()] {
        try {
            // As many as the book's other work uses: the costliest four start at once, and the
            // last is ready soon after the window is first drawn.
            for_each_task(todo.size(), worker_threads(), [&](size_t i) {
                const auto k = static_cast<size_t>(todo[i]);
                {
                    std::lock_guard lock(bg->mutex);
                    if (bg->started[k]) {
                        return; // a sort asked for it first and builds it
                    }
                    bg->started[k] = true;
                }
                std::vector<uint32_t> built = build_ad_order(book_, {}, todo[i]);
                std::lock_guard lock(bg->mutex);
                orders_[k] = std::move(built);
                order_built_[k] = true;
                bg->ready.notify_all();
            });
        } catch (...) {
            // Out of memory, most likely: whoever wants an order builds it and hears of it.
            std::lock_guard lock(bg->mutex);
            bg->failed = true;
            bg->ready.notify_all();
        }
    });
}

void AdBrowser::wait_for_background_orders() {
    if (background_) {
        background_->thread.join();
        background_.reset();
    }
}

void AdBrowser::index_record(size_t rec) {
    wait_for_background_orders();
    type_box_[rec] = static_cast<int8_t>(gun_type_box_of(book_.row(rec).text(T::guntype)));
}

void AdBrowser::set_filter(AdBrowserHost* host) {
    if (host) {
        host->begin_wait(refreshing_firearms_text);
    }
    AdCriteria& c = criteria_;
    const qint64 num = c.num_value();
    controls_.txt_num_range_enabled = num != 0;
    const int32_t remembered_rec = highlight_;
    const int32_t remembered =
        highlight_ < 0
            ? 0
            : book_.records[static_cast<size_t>(highlight_)].n[static_cast<size_t>(N::gunnum)];

    if (num != 0) {
        reset_criteria(c, true);
    }
    const qint64 range = num != 0 ? c.num_range_value() : 0;
    const auto kind = static_cast<NumKind>(c.msearch_num_type);

    struct TextClause {
        Needle needle;
        T field;
    };
    std::vector<TextClause> texts;
    auto text_clause = [&texts](const QString& criterion, T field) {
        Needle needle(criterion);
        if (!needle.empty()) {
            texts.push_back({std::move(needle), field});
        }
    };
    text_clause(c.msearch_desc, T::desc);
    text_clause(c.msearch_serial, T::serial);
    text_clause(c.msearch_man, T::gunman);
    text_clause(c.msearch_mod, T::gunmod);
    text_clause(c.msearch_cal, T::guncal);
    text_clause(c.msearch_import, T::gunimport);
    text_clause(c.msearch_acq_from, T::acq_from);
    text_clause(c.msearch_dis_to, T::dis_to);

    const auto in_house_choice = static_cast<InHouseChoice>(c.msearch_inhouse);
    const DateClause acq{day_number(c.msearch_acq1), day_number(c.msearch_acq2)};
    const DateClause dis{day_number(c.msearch_dis1), day_number(c.msearch_dis2)};
    uint32_t types = 0;
    for (size_t i = 0; i < gun_type_count; ++i) {
        types |= c.types[i] ? 1u << i : 0u;
    }

    // Each clause as the steps name it; a row is in the selection when it meets them all, so
    // the cheap ones are tried first and the text searches only on the rows still in.
    auto matches = [&](size_t i) {
        const AdRecord& r = book_.records[i];
        auto number = [&r](N f) { return r.n[static_cast<size_t>(f)]; };
        if (num != 0) {
            bool ok = false;
            switch (kind) {
            case NumKind::form:
                ok = in_range(number(N::gun4473), num, range) ||
                     in_range(number(N::tavix_num), num, range);
                break;
            case NumKind::source:
                ok = in_range(number(N::pawn), num, range);
                break;
            case NumKind::sale:
                ok = in_range(number(N::sellpawn), num, range);
                break;
            case NumKind::item:
                ok = in_range(number(N::item), num, range);
                break;
            case NumKind::gun:
            default:
                ok = in_range(number(N::gunnum), num, range);
                break;
            }
            if (!ok) {
                return false;
            }
        }
        if ((in_house_choice == InHouseChoice::in_house && !r.flag(L::in_house)) ||
            (in_house_choice == InHouseChoice::disposed && r.flag(L::in_house))) {
            return false;
        }
        if (c.msearch_atf_review && !r.flag(L::atf_review)) {
            return false;
        }
        if (acq.active() && !acq.holds(r.d[static_cast<size_t>(D::gunadate)])) {
            return false;
        }
        if (dis.active() && !dis.holds(r.d[static_cast<size_t>(D::dis)])) {
            return false;
        }
        if (types != 0 && (type_box_[i] < 0 || ((types >> type_box_[i]) & 1u) == 0)) {
            return false;
        }
        for (const TextClause& t : texts) {
            if (!t.needle.found_in(view_of(book_.strings, r.t[static_cast<size_t>(t.field)]))) {
                return false;
            }
        }
        return true;
    };
    const size_t n = book_.size();
    for_ranges(n, work_threads(n), [&](size_t from, size_t to, unsigned) {
        for (size_t i = from; i < to; ++i) {
            in_selection_[i] = matches(i) ? 1 : 0;
        }
    });
    rebuild_selection();

    counts_ = {};
    counts_.mstat_acq = static_cast<qint64>(selection_.size());
    for (const uint32_t rec : selection_) {
        counts_.mstat_in_house += book_.records[rec].flag(L::in_house) ? 1 : 0;
    }
    counts_.mstat_dis = counts_.mstat_acq - counts_.mstat_in_house;

    // The highlighted firearm stays highlighted while it is listed. It is remembered as the row
    // itself, not only by its gun number: a firearm without details has gun number 0, and
    // tagging it must not lose its highlight.
    int32_t found = -1;
    if (remembered_rec >= 0) {
        if (in_selection_[static_cast<size_t>(remembered_rec)]) {
            found = remembered_rec;
        }
        for (size_t k = 0; found < 0 && remembered != 0 && k < selection_.size(); ++k) {
            if (book_.records[selection_[k]].n[static_cast<size_t>(N::gunnum)] == remembered) {
                found = static_cast<int32_t>(selection_[k]);
            }
        }
        if (found < 0 && !selection_.empty()) {
            found = static_cast<int32_t>(selection_.front());
        }
    }
    highlight_record(found);
    refresh_cmd_buttons();
    if (host) {
        host->end_wait();
    }
}

void AdBrowser::rebuild_selection() {
    const std::vector<uint32_t>& order = order_of(order_);
    selection_.clear();
    for (const uint32_t rec : order) {
        if (in_selection_[rec]) {
            selection_.push_back(rec);
        }
    }
}

// Sets the record and its position together, so that they agree. A record that is not in the
// selection ends as no highlight. The buttons are left to the caller.
void AdBrowser::highlight_record(int32_t rec) {
    highlight_ = rec;
    highlight_pos_ = -1;
    if (rec < 0) {
        return;
    }
    const auto it = std::find(selection_.begin(), selection_.end(), static_cast<uint32_t>(rec));
    if (it == selection_.end()) {
        highlight_ = -1;
    } else {
        highlight_pos_ = it - selection_.begin();
    }
}

// The member pointer lets one method serve every text field.
void AdBrowser::set_text_criterion(QString AdCriteria::*field, const QString& typed,
                                   AdBrowserHost* host) {
    criteria_.*field = typed.toUpper();
    set_filter(host);
}

void AdBrowser::set_number(const QString& typed, AdBrowserHost* host) {
    criteria_.msearch_num = typed.trimmed();
    set_filter(host);
}

void AdBrowser::set_number_range(const QString& typed, AdBrowserHost* host) {
    criteria_.msearch_num_range = typed.trimmed();
    set_filter(host);
}

// The reset also removes a typed number; left in place, it would make set_filter clear the review
// flag again. The flag is set after the reset for the same reason. Unchecking leaves the other
// criteria as they are.
void AdBrowser::set_tagged_for_review(bool checked, AdBrowserHost* host) {
    if (checked) {
        reset_criteria(criteria_, false);
    }
    criteria_.msearch_atf_review = checked;
    set_filter(host);
}

void AdBrowser::reset_search(AdBrowserHost* host) {
    reset_criteria(criteria_, false);
    set_filter(host);
}

// Hands out a reference into the criteria, so a write through it takes effect in the list only at
// the next set_filter.
QDate& AdBrowser::date_field(AdDateField field) {
    switch (field) {
    case AdDateField::acq1:
        return criteria_.msearch_acq1;
    case AdDateField::acq2:
        return criteria_.msearch_acq2;
    case AdDateField::dis1:
        return criteria_.msearch_dis1;
    case AdDateField::dis2:
    default:
        return criteria_.msearch_dis2;
    }
}

void AdBrowser::pick_date(AdDateField field, AdBrowserHost& host) {
    QDate& date = date_field(field);
    date = host.pick_date(date);
    set_filter(&host);
}

bool AdBrowser::type_date(AdDateField field, const QString& text, const QDate& today,
                          AdBrowserHost& host) {
    const runtime::TypedDate typed = runtime::parse_typed_date(text, today);
    if (!typed.ok()) {
        host.message(runtime::invalid_date_message(text));
        return false;
    }
    QDate& date = date_field(field);
    if (typed.date != date) {
        date = typed.date;
        set_filter(&host);
    }
    return true;
}

// The matching flags and the counts stay valid, as only the order changes; the highlighted
// record's position does not, so it is looked up again.
void AdBrowser::set_headers(AdOrder order) {
    const int32_t before = highlight_;
    order_ = order;
    rebuild_selection();
    // A sort lists the same rows: the highlighted firearm keeps its highlight.
    const int32_t found = before;
    highlight_record(found);
    refresh_cmd_buttons();
}

std::optional<size_t> AdBrowser::highlighted() const {
    return highlight_pos_ < 0 ? std::nullopt
                              : std::optional<size_t>(static_cast<size_t>(highlight_pos_));
}

// A position past the end clears the highlight just as an empty one does.
void AdBrowser::set_highlighted(std::optional<size_t> pos) {
    if (pos && *pos < selection_.size()) {
        highlight_ = static_cast<int32_t>(selection_[*pos]);
        highlight_pos_ = static_cast<int64_t>(*pos);
    } else {
        highlight_ = -1;
        highlight_pos_ = -1;
    }
    refresh_cmd_buttons();
}

QString AdBrowser::record_text(size_t rec, AdOrder column) const {
    const AdRow row = book_.row(rec);
    switch (column) {
    case AdOrder::gun:
        return QString::number(row.n(N::gunnum));
    case AdOrder::item:
        return QString::number(row.n(N::item));
    case AdOrder::desc:
        return row.text(T::desc);
    case AdOrder::serial:
        return row.text(T::serial);
    case AdOrder::acq:
        return runtime::format_date(row.date(D::gunadate));
    case AdOrder::acq_from:
        return row.text(T::acq_from);
    case AdOrder::dis:
        return runtime::format_date(row.date(D::dis));
    case AdOrder::dis_to:
        return row.text(T::dis_to);
    case AdOrder::tavix:
        return say_log_4473_number(row);
    case AdOrder::status:
        return row.text(T::status_key);
    }
    return {};
}

// The column is a place in the display order and is translated through ad_columns(), so it must
// not be cast to AdOrder directly. Out-of-range positions or columns give an empty text.
QString AdBrowser::cell_text(size_t pos, size_t column) const {
    if (pos >= selection_.size() || column >= ad_columns().size()) {
        return {};
    }
    return record_text(selection_[pos], ad_columns()[column].order);
}

QString AdBrowser::tavix_file(size_t rec) const {
    const AdRow row = book_.row(rec);
    return tavix_form_filename(data_dir_, row.n(N::tavix_num), row.form_n(FN::tavix_sub),
                               row.form_date(FD::date), false);
}

// Uses the same form number and date as tavix_file, but with sub-number 0 and the last argument
// true, which selects the 3310 name.
QString AdBrowser::form_3310_file(size_t rec) const {
    const AdRow row = book_.row(rec);
    return tavix_form_filename(data_dir_, row.n(N::tavix_num), 0, row.form_date(FD::date), true);
}

// Everything is first set to its state for no highlight, then switched on as the row allows, so
// nothing lingers from the row before. The two open buttons show only if the file exists on disk
// at this moment.
void AdBrowser::refresh_cmd_buttons() {
    controls_.txt_num_range_enabled = criteria_.num_value() != 0;
    controls_.cmd_open_tavix_visible = false;
    controls_.cmd_open_3310_visible = false;
    controls_.cmd_review_caption = tag_caption;
    if (highlight_ >= 0) {
        const auto rec = static_cast<size_t>(highlight_);
        const AdRow row = book_.row(rec);
        if (row.n(N::tavix_num) != 0) {
            // The form names are relative to the data folder and have to be joined to it before
            // the disk is asked.
            const QDir root(data_dir_);
            controls_.cmd_open_tavix_visible = QFileInfo(root.filePath(tavix_file(rec))).isFile();
            controls_.cmd_open_3310_visible =
                QFileInfo(root.filePath(form_3310_file(rec))).isFile();
        }
        if (row.flag(L::atf_review)) {
            controls_.cmd_review_caption = untag_caption;
        }
    }
    controls_.lbl_stats = refresh_stats();
}

QString AdBrowser::refresh_stats() const {
    // Without a highlighted row there is no source ticket to show.
    const QString ticket =
        highlight_ < 0 ? QString() : say_log_ticket(book_.row(static_cast<size_t>(highlight_)));
    return QStringLiteral("Source Ticket: ") + ticket + QStringLiteral("    Acquisitions: ") +
           QString::number(counts_.mstat_acq) + QStringLiteral("    In House: ") +
           QString::number(counts_.mstat_in_house) + QStringLiteral("    Dispositions: ") +
           QString::number(counts_.mstat_dis);
}

void AdBrowser::toggle_review_tag(store::Database& db, AdBrowserHost& host) {
    if (highlight_ < 0) {
        host.message(no_firearm_selected_text);
        return;
    }
    wait_for_background_orders();
    AdRecord& r = book_.records[static_cast<size_t>(highlight_)];
    const bool tagged = !r.flag(L::atf_review);
    if (!write_review_tag(db, r.n[static_cast<size_t>(N::item)], tagged)) {
        return; // the error hook has told the examiner; the list keeps the store's value
    }
    r.set_flag(L::atf_review, tagged);
    set_filter(&host);
}

bool AdBrowser::complete_book(store::Database& db) {
    if (book_.columns == AdColumns::all) {
        return true;
    }
    wait_for_background_orders();
    AdBook full = load_ad_book(db, settings_);
    if (full.size() == 0 && book_.size() != 0) {
        // A store never drops a firearm (a sold one moves to the history): the read failed, and
        // the error hook has told the examiner.
        return false;
    }
    // An item is in one table at a time; should a move leave it in both, the live one (loaded
    // last) wins.
    std::unordered_map<int32_t, uint32_t> at;
    at.reserve(full.size());
    for (size_t i = 0; i < full.size(); ++i) {
        at[full.records[i].n[static_cast<size_t>(N::item)]] = static_cast<uint32_t>(i);
    }
    const uint32_t shift = book_.strings.absorb(std::move(full.strings));
    auto moved = [shift](auto packed) {
        for (uint32_t& t : packed.t) {
            t = StringArena::moved(t, shift);
        }
        return packed;
    };
    const auto form0 = static_cast<int32_t>(book_.forms.size());
    for (const AdForm& f : full.forms) {
        book_.forms.push_back(moved(f));
    }
    const auto police0 = static_cast<int32_t>(book_.police.size());
    for (const AdPolice& p : full.police) {
        book_.police.push_back(moved(p));
    }
    for (AdRecord& r : book_.records) {
        const auto it = at.find(r.n[static_cast<size_t>(N::item)]);
        if (it == at.end()) {
            continue;
        }
        const AdRecord& fresh = full.records[it->second];
        r.l = (r.l & ~cold_flags()) | (fresh.l & cold_flags());
        if (fresh.cold >= 0) {
            book_.cold_of(r) = moved(full.cold[static_cast<size_t>(fresh.cold)]);
        }
        r.form = fresh.form < 0 ? -1 : fresh.form + form0;
        r.police = fresh.police < 0 ? -1 : fresh.police + police0;
    }
    book_.columns = AdColumns::all;
    return true;
}

bool AdBrowser::refresh_record(store::Database& db, size_t rec) {
    wait_for_background_orders();
    if (!refresh_ad_record(db, book_, rec, settings_)) {
        return false;
    }
    index_record(rec);
    return true;
}

void AdBrowser::view_highlighted(store::Database& db, AdBrowserHost& host) {
    if (highlight_ < 0) {
        host.message(no_firearm_selected_text);
        return;
    }
    const auto rec = static_cast<size_t>(highlight_);
    // The view opens whatever the refresh returns. The buttons are renewed in between, since the
    // form number or the tag may have changed in the store.
    refresh_record(db, rec);
    refresh_cmd_buttons();
    host.open_record_view(rec);
}

void AdBrowser::open_tavix(AdBrowserHost& host) {
    if (highlight_ < 0) {
        return;
    }
    const auto rec = static_cast<size_t>(highlight_);
    const AdRow row = book_.row(rec);
    if (row.n(N::tavix_num) == 0) {
        return;
    }
    // The host's open_file returns nothing, so the second callback reports success once the
    // request has been passed on.
    open_form_file(
        data_dir_, tavix_file(rec), row.form_flag(FL::eprinted), true,
        [&host](const QString& text) { host.message(text); },
        [&host](const QString& path) {
            host.open_file(path);
            return true;
        });
}

void AdBrowser::open_3310(AdBrowserHost& host) {
    if (highlight_ < 0 || book_.row(static_cast<size_t>(highlight_)).n(N::tavix_num) == 0) {
        return;
    }
    host.open_file(form_3310_file(static_cast<size_t>(highlight_)));
}

size_t AdBrowser::memory_bytes() const {
    std::unique_lock<std::mutex> lock;
    if (background_) {
        lock = std::unique_lock(background_->mutex);
    }
    size_t bytes = book_.memory_bytes();
    for (const std::vector<uint32_t>& o : orders_) {
        bytes += o.capacity() * sizeof(uint32_t);
    }
    bytes +=
        type_box_.capacity() + in_selection_.capacity() + selection_.capacity() * sizeof(uint32_t);
    return bytes;
}

} // namespace scrutor
