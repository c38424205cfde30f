#pragma once
// The A & D book browser's logic, without widgets: the search criteria and `set_filter`, the ten
// orders and `set_headers`, the counts, the highlighted row, the buttons and the status line, and
// the review tag. The screen (atf_gun_log_browser), `ffl ad` and the A & D outputs all read the
// selection from here.
//
// Selection: the rows of the book that meet every criterion, as record indices in the current
// order. Positions (`pos`) count rows of the selection in that order; records (`rec`) index
// `book().records`. The highlight is one record or none.

#include "scrutor/ad_format.h"
#include "scrutor/ad_orders.h"
#include "scrutor/ad_record.h"
#include "scrutor/form_files.h"
#include "store/database.h"

#include <QDate>
#include <QString>
#include <array>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace scrutor {

inline const QString loading_firearms_text = QStringLiteral("Loading Firearm Records...");
inline const QString refreshing_firearms_text = QStringLiteral("Refreshing Firearm List");
inline const QString no_firearm_selected_text = QStringLiteral("No firearm is selected.");
inline const QString stats_placeholder_text = QStringLiteral("Info / Stats Display");
inline const QString tag_caption = QStringLiteral("Tag For Further Review");
inline const QString untag_caption = QStringLiteral("Remove Review Tag");

// The number kinds of `msearch_num_type` (values 1 to 5) with their captions.
enum class NumKind : int { gun = 1, form = 2, source = 3, sale = 4, item = 5 };
struct NumKindInfo {
    NumKind kind;
    const char* name;    // `ffl ad search --num-type`
    const char* caption; // "A & D Gun"
};
std::span<const NumKindInfo> num_kinds();

// `msearch_inhouse` (values 1 to 3).
enum class InHouseChoice : int { all = 1, in_house = 2, disposed = 3 };
struct InHouseInfo {
    InHouseChoice choice;
    const char* name;    // `ffl ad search --in-house`
    const char* caption; // "All", "In House", "Disposed"
};
std::span<const InHouseInfo> in_house_choices();

// The fourteen type check boxes in their order.
struct GunTypeBox {
    const char* global;  // "msearch_pist"
    const char* caption; // "Pistol"
    const char* code;    // "PIST"
};
std::span<const GunTypeBox> gun_type_boxes();
inline constexpr size_t gun_type_count = 14;
// The box a stored type code falls under: the first code of the table it begins with (trimmed,
// upper-cased, as `atf_gun_type` reads it); -1 for none.
int gun_type_box_of(QStringView stored_code);

// The search criteria, globals of the browser while it is open. Texts are held as the fields
// store them (upper-cased for the text criteria, trimmed for the two numbers).
struct AdCriteria {
    int msearch_num_type = 1;
    QString msearch_num;
    QString msearch_num_range;
    QString msearch_desc;
    QString msearch_serial;
    QString msearch_acq_from;
    QString msearch_dis_to;
    QString msearch_man;
    QString msearch_mod;
    QString msearch_cal;
    QString msearch_import;
    int msearch_inhouse = 1;
    bool msearch_atf_review = false;
    QDate msearch_acq1, msearch_acq2;
    QDate msearch_dis1, msearch_dis2;
    std::array<bool, gun_type_count> types{}; // msearch_pist ... msearch_othr

    // The values of the two number fields (0 when empty or not a number).
    qint64 num_value() const;
    qint64 num_range_value() const;
    bool operator==(const AdCriteria&) const = default;
};

// Every criterion back to its default, except the number kind (and, with `keep_number`, the
// number and its range end).
void reset_criteria(AdCriteria& c, bool keep_number = false);

struct AdCounts {
    qint64 mstat_acq = 0;
    qint64 mstat_in_house = 0;
    qint64 mstat_dis = 0;
    bool operator==(const AdCounts&) const = default;
};

// What the buttons and the status line show for the highlighted row (`refresh_cmd_buttons`).
struct AdControls {
    bool txt_num_range_enabled = false;
    bool cmd_open_tavix_visible = false;
    bool cmd_open_3310_visible = false;
    QString cmd_review_caption = tag_caption;
    QString lbl_stats = stats_placeholder_text;
};

// What the logic asks of the screen (or of a test).
class AdBrowserHost {
public:
    virtual ~AdBrowserHost() = default;
    virtual void message(const QString& text) = 0;
    // The date picker: given a date (or none), always returns one.
    virtual QDate pick_date(const QDate& passed) = 0;
    // `open_with_default_app` of a path relative to the data folder.
    virtual void open_file(const QString& path) = 0;
    // Opens the firearm record view of the highlighted record and returns when it closes.
    virtual void open_record_view(size_t rec) = 0;
    // Wait messages while a search is applied; freeze and thaw screen updates.
    virtual void begin_wait(const QString& /*text*/) {}
    virtual void end_wait() {}
};

// The four date fields with a calendar button.
enum class AdDateField { acq1, acq2, dis1, dis2 };

// Writes the review tag of an item into `invt_guns`, appending a record holding only the item
// number when it has none. One exclusive transaction, so two stations never append twice; a
// lock is waited for. False when the store refused.
bool write_review_tag(store::Database& db, qint64 item, bool tagged);

class AdBrowser {
public:
    // Builds the search keys once, and the order the list starts in; the other orders are built
    // on their first use, from the keys computed here. The list starts in the order `gun` with its
    // last row (the end of the book) highlighted; the counts stay 0 until the first set_filter().
    // `data_dir` is where the form PDFs are looked for.
    // `orders_in_background`: build_orders_in_background() at once, while the rest is made.
    AdBrowser(AdBook book, AdSettings settings, QString data_dir,
              bool orders_in_background = false);
    ~AdBrowser();
    AdBrowser(AdBrowser&&) noexcept = default; // never once its orders are built elsewhere
    AdBrowser& operator=(AdBrowser&&) = delete;

    // Builds every order not built yet on other threads and returns at once (the screen, once
    // it is open), so that the first sort by each is a switch; a sort asked for meanwhile waits
    // for its own order only, or builds it at once when the background has not begun it. A change
    // of the book (a refreshed record, a review tag) first waits for them all.
    void build_orders_in_background();

    const AdBook& book() const { return book_; }
    const AdSettings& settings() const { return settings_; }
    const AdCriteria& criteria() const { return criteria_; }
    // Changing criteria: set them, then run set_filter() (the rules for the number and
    // "Tagged For Review" are the callers' of these three).
    AdCriteria& criteria() { return criteria_; }

    // Applies the criteria (steps in the order the examiner station defines).
    void set_filter(AdBrowserHost* host = nullptr);
    // A change of one criterion as the screen's controls make it, each ending in set_filter.
    void set_text_criterion(QString AdCriteria::*field, const QString& typed,
                            AdBrowserHost* host = nullptr);
    void set_number(const QString& typed, AdBrowserHost* host = nullptr);
    void set_number_range(const QString& typed, AdBrowserHost* host = nullptr);
    void set_tagged_for_review(bool checked, AdBrowserHost* host = nullptr);
    void reset_search(AdBrowserHost* host = nullptr);
    // A calendar button: the picker opens with the field's date; its answer goes into the field.
    void pick_date(AdDateField field, AdBrowserHost& host);
    // A date field as typed, read by the one date rule (two-digit years as everywhere else). A
    // text that is no date is reported and the field keeps its date, so a slip never widens the
    // search; otherwise the field takes the date and set_filter runs. False when refused.
    bool type_date(AdDateField field, const QString& text, const QDate& today, AdBrowserHost& host);
    QDate& date_field(AdDateField field);

    // Sorts by one of the ten orders, keeping the highlighted firearm when it is still listed.
    void set_headers(AdOrder order);
    AdOrder order() const { return order_; }

    // The selection in the current order.
    const std::vector<uint32_t>& selection() const { return selection_; }
    size_t size() const { return selection_.size(); }
    uint32_t record_at(size_t pos) const { return selection_[pos]; }
    AdRow row_at(size_t pos) const { return book_.row(selection_[pos]); }
    const AdCounts& counts() const { return counts_; }

    // The highlighted row: its position in the selection, or none.
    std::optional<size_t> highlighted() const;
    std::optional<size_t> highlighted_record() const {
        return highlight_ < 0 ? std::nullopt : std::optional<size_t>(highlight_);
    }
    // The examiner moves the highlight (a position in the selection, or none); refreshes buttons.
    void set_highlighted(std::optional<size_t> pos);

    // The texts of one row as the list shows them, by column in display order (0..9).
    QString cell_text(size_t pos, size_t column) const;
    QString record_text(size_t rec, AdOrder column) const;
    bool tagged(size_t pos) const { return row_at(pos).flag(L::atf_review); }

    // Buttons and status line for the highlighted row.
    const AdControls& controls() const { return controls_; }
    void refresh_cmd_buttons();
    QString refresh_stats() const;

    // The review button: toggles the highlighted firearm's tag in the store and the list.
    void toggle_review_tag(store::Database& db, AdBrowserHost& host);
    // "View Highlighted Firearm Record": refreshes the row from the store and opens the view.
    void view_highlighted(store::Database& db, AdBrowserHost& host);
    // "Open Tavix" and "Open 3310".
    void open_tavix(AdBrowserHost& host);
    void open_3310(AdBrowserHost& host);

    // Paths (relative to the data folder) of the highlighted form's two files.
    QString tavix_file(size_t rec) const;
    QString form_3310_file(size_t rec) const;

    // Bytes held by the book, the orders, the selection and the search keys.
    size_t memory_bytes() const;

    // Gives a book loaded for the list alone (AdColumns::list) every field, read from the store,
    // for the outputs; the list's own fields stay as listed, and the browser keeps the others
    // from then on. A firearm the store no longer holds keeps the list's fields only. False
    // when the store could not be read.
    bool complete_book(store::Database& db);

    // Refreshes one record from the store (invt, else invt_history, merged with its details and
    // linked again); false when the store no longer has it (the row stays as it was).
    bool refresh_record(store::Database& db, size_t rec);

private:
    void rebuild_selection();
    void highlight_record(int32_t rec);
    void index_record(size_t rec);

    AdBook book_;
    AdSettings settings_;
    QString data_dir_;
    AdCriteria criteria_;
    AdCounts counts_;
    AdControls controls_;
    AdOrder order_ = AdOrder::gun;

    // The current order is built with the list, every other one on its first use.
    const std::vector<uint32_t>& order_of(AdOrder order);
    void wait_for_background_orders();
    std::array<std::vector<uint32_t>, ad_order_count> orders_;
    std::array<bool, ad_order_count> order_built_{}; // under its mutex while built elsewhere
    struct Background {
        const AdBrowser* owner;
        std::mutex mutex;
        std::condition_variable ready;
        bool failed = false; // under the mutex: the orders not built yet are built on demand
        std::array<bool, ad_order_count> building{}; // the orders it builds
        // Under the mutex: begun, by the background or by a sort that asked before its turn.
        std::array<bool, ad_order_count> started{};
        std::jthread thread; // last, so that it is joined before what it uses goes
    };
    std::unique_ptr<Background> background_;
    std::vector<int8_t> type_box_; // the type box of each record, -1 for none
    std::vector<uint8_t> in_selection_;
    std::vector<uint32_t> selection_;
    int32_t highlight_ = -1;     // a record, or -1
    int64_t highlight_pos_ = -1; // its position in the selection
};

} // namespace scrutor
