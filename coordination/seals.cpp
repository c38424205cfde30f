#include "coordination/seals.h"

#include "runtime/dates.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <map>
#include <set>

namespace coordination {
namespace {

// Takes the place of the previous hash in the first seal. Writing and checking must use the same
// value, and it is as long as a SHA-256 in hex.
const QString no_previous = QString(64, u'0');

const store::Table& seals() {
    return store::table(u"tavix_seals");
}
const store::Table& forms() {
    return store::table(u"tavix_forms");
}
const store::Table& guns() {
    return store::table(u"tavix_guns");
}
const store::Table& sealing() {
    return store::table(u"tavix_sealing");
}
const store::Table& controls() {
    return store::table(u"tavix_control");
}
const QString gun_order = QStringLiteral("gunline, serial");

QString sha256(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// One value per line, whatever it holds.
QString escaped(QString text) {
    // Backslashes must be doubled first, or those added for line breaks would be doubled too. A
    // real line break becomes \n and a typed backslash with n becomes \\n, so the two never hash
    // alike.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    return text;
}

// Gives a value the one text form that hashes are taken of. Text is trimmed, so a change in outer
// padding alone is no change, and an invalid date gives an empty text.
QString value_text(const store::Record& r, const store::Field& f) {
    switch (f.type) {
    case store::FieldType::logical:
        return r.logical(f.name) ? QStringLiteral("1") : QStringLiteral("0");
    case store::FieldType::number:
        // A field with two decimals writes 5 as "5.00", however the database returned it.
        return f.decimals > 0 ? QString::number(r.number(f.name), 'f', f.decimals)
                              : QString::number(r.integer(f.name));
    case store::FieldType::date: {
        const QDate d = r.date(f.name);
        return d.isValid() ? d.toString(Qt::ISODate) : QString();
    }
    default:
        return escaped(r.text(f.name).trimmed());
    }
}

std::map<QString, QString> parse_pairs(const QString& memo) {
    std::map<QString, QString> out;
    for (const QString& line : memo.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype cut = line.indexOf(u' ');
        // Skips a line with no space or no name before it. If a name occurs twice, the later line
        // wins.
        if (cut > 0) {
            out[line.left(cut)] = line.mid(cut + 1);
        }
    }
    return out;
}

struct SealedImage {
    QString kind;
    QString path;
    QString sha;
};

std::vector<SealedImage> parse_images(const QString& memo) {
    std::vector<SealedImage> out;
    for (const QString& line : memo.split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(u' ');
        // A line counts only with exactly three words, so neither kind nor path may hold a space.
        // For paths safe_image_path() sees to that.
        if (parts.size() == 3) {
            out.push_back({parts[0], parts[1], parts[2]});
        }
    }
    return out;
}

// Only pictures of the data folder are ever read back for a seal.
bool safe_image_path(const QString& path) {
    // "photos/a.jpg" passes. "photos/../a.jpg" and "photos//a.jpg" are refused by the loop below,
    // which looks at each part between slashes.
    if (!path.startsWith(QStringLiteral("photos/")) || path.contains(u'\\') ||
        path.contains(u' ')) {
        return false;
    }
    for (const QString& part : path.split(u'/')) {
        if (part.isEmpty() || part == u"." || part == u"..") {
            return false;
        }
    }
    return true;
}

// Gives nullopt alike for a refused path, a file that cannot be opened and a read that fails, so
// callers cannot tell these apart.
std::optional<QString> file_sha256(const QString& data_dir, const QString& relative) {
    if (!safe_image_path(relative)) {
        return std::nullopt;
    }
    QFile f(QDir(data_dir).filePath(relative));
    if (!f.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reads from the open file piece by piece, so a large picture need not fit in memory at once.
    if (!hash.addData(&f)) {
        return std::nullopt;
    }
    return QString::fromLatin1(hash.result().toHex());
}

// The text a seal's own hash is taken of: every field but that hash, in table order.
QString seal_text(const store::Record& seal) {
    QString text;
    for (const store::Field& f : seals().fields) {
        // A hash cannot cover itself. The previous seal's hash is covered, so changing an old link
        // also breaks this seal's own hash.
        if (f.name != u"seal_sha256") {
            text += f.name + u'=' + value_text(seal, f) + u'\n';
        }
    }
    return text;
}

QString seal_hash(const store::Record& seal) {
    return sha256(seal_text(seal).toUtf8());
}

QString seal_label(const store::Record& seal) {
    return QStringLiteral("seal %1 (%2, %3 %4)")
        .arg(seal.integer(u"seal_id"))
        .arg(seal.text(u"kind"), runtime::format_date(seal.date(u"date")),
             seal.text(u"time"));
}

// The first field of each layout: seals written before sealing was anchored (schema version 2)
// cover Section B and D only, and no firearm lines.
QStringList fields_from(QStringView first) {
    QStringList out;
    bool in = false;
    for (const store::Field& f : forms().fields) {
        in = in || f.name == first;
        if (in) {
            out << f.name;
        }
        if (f.name == u"ed_date") {
            break;
        }
    }
    return out;
}

const QStringList& version2_fields() {
    static const QStringList names = fields_from(u"e8_4biz");
    return names;
}

// What a seal of one layout covers, as (item, value) in a fixed order: the form's fields, then
// each firearm line's fields as "gunK_field" (K its place in line order, from 1).
std::vector<std::pair<QString, QString>>
sealed_values(const store::Record& form, const std::vector<store::Record>& lines, bool version2) {
    std::vector<std::pair<QString, QString>> out;
    for (const QString& name : version2 ? version2_fields() : sealed_fields()) {
        out.emplace_back(name, value_text(form, *forms().field(name)));
    }
    if (version2) {
        return out;
    }
    int place = 0;
    for (const store::Record& line : lines) {
        const QString prefix = QStringLiteral("gun%1_").arg(++place);
        for (const QString& name : sealed_gun_fields()) {
            out.emplace_back(prefix + name, value_text(line, *guns().field(name)));
        }
    }
    return out;
}

QString canonical_text(const std::vector<std::pair<QString, QString>>& values) {
    QString text;
    for (const auto& [name, value] : values) {
        text += name + u'=' + value + u'\n';
    }
    return text;
}

// "item hash" lines: each item hashed with the form number, so equal answers of two forms do
// not give equal lines.
QString item_hashes(qint64 tavix_num, const std::vector<std::pair<QString, QString>>& values) {
    QString lines;
    for (const auto& [name, value] : values) {
        const QString line = QString::number(tavix_num) + u'|' + name + u'=' + value;
        lines += name + u' ' + sha256(line.toUtf8()) + u'\n';
    }
    return lines;
}

std::optional<store::Record> form_of(store::Database& db, qint64 tavix_num) {
    return db.select_first(forms(), QStringLiteral("tavix_num = ?"), {tavix_num},
                           QStringLiteral("event"));
}

std::vector<store::Record> lines_of(store::Database& db, qint64 tavix_num) {
    return db.select(guns(), QStringLiteral("tavix_num = ?"), {tavix_num}, gun_order);
}

bool open_in_cust(const QString& status) {
    return status.trimmed().compare(u"CUST", Qt::CaseInsensitive) == 0;
}

// "forms 3, 5, 8" of the seals up to a point, at most a dozen named.
QString forms_named(const std::set<qint64>& numbers) {
    QStringList named;
    for (const qint64 n : numbers) {
        if (named.size() == 12) {
            named << QStringLiteral("and %1 more").arg(numbers.size() - 12);
            break;
        }
        named << QString::number(n);
    }
    return (numbers.size() == 1 ? QStringLiteral("form ") : QStringLiteral("forms ")) +
           named.join(QStringLiteral(", "));
}

} // namespace

struct SealCheck::Anchor {
    store::Record row;
    qint64 after_num() const { return row.integer(u"after_num"); }
    qint64 after_seal() const { return row.integer(u"after_seal"); }
    QDate began() const { return row.date(u"began"); }
    // The link the first seal after it carries: the row itself chained to the seal before it.
    QString link(const QString& previous) const {
        QString text = sealing().name + u'\n';
        for (const store::Field& f : sealing().fields) {
            text += f.name + u'=' + value_text(row, f) + u'\n';
        }
        return sha256((text + QStringLiteral("prev=") + previous + u'\n').toUtf8());
    }
};

struct SealCheck::Link {
    qint64 id = 0;
    qint64 tavix_num = 0;
    QString prev;
    QString sha;
};

namespace {

// The hash seal `id` must carry as its previous: the seal before's (`previous`), or, for the
// first seal after sealing began, the anchor's link.
template <typename Anchor>
QString expected_previous(qint64 id, const QString& previous, const std::optional<Anchor>& anchor) {
    return anchor && anchor->after_seal() == id - 1 ? anchor->link(previous) : previous;
}

} // namespace

const QStringList& sealed_fields() {
    static const QStringList names = fields_from(u"e6_qty");
    return names;
}

const QStringList& sealed_gun_fields() {
    static const QStringList names = {QStringLiteral("gunline"), QStringLiteral("gunman"),
                                      QStringLiteral("gunmod"),  QStringLiteral("serial"),
                                      QStringLiteral("guntype"), QStringLiteral("guncal")};
    return names;
}

std::optional<SealHead> SealHead::parse(const QString& text) {
    const qsizetype cut = text.indexOf(u':');
    if (cut <= 0) {
        return std::nullopt;
    }
    bool ok = false;
    const qint64 count = text.left(cut).toLongLong(&ok);
    const QString hash = text.mid(cut + 1).trimmed().toLower();
    if (!ok || count < 0 || hash.size() < min_hash_digits || hash.size() > 64) {
        return std::nullopt;
    }
    for (const QChar c : hash) {
        if (!c.isDigit() && (c < u'a' || c > u'f')) {
            return std::nullopt;
        }
    }
    return SealHead{count, hash};
}

bool write_seal(store::Database& db, const QString& data_dir, qint64 tavix_num, const QString& kind,
                const QString& machine, const std::vector<SealImage>& images,
                const std::function<bool()>& together, const QDateTime& now) {
    QString image_lines;
    for (const SealImage& image : images) {
        if (const auto sha = file_sha256(data_dir, image.path)) {
            image_lines += image.kind + u' ' + image.path + u' ' + *sha + u'\n';
        }
    }
    return db.exclusive_retried([&] {
        // The chain's lock first, then the hand-over's rows: every sealing takes them in this
        // order, so two stations never wait on each other in a circle.
        if (db.engine() == store::Engine::postgresql &&
            !db.exec(QStringLiteral("LOCK TABLE ") + store::quoted(seals().name) +
                     QStringLiteral(" IN EXCLUSIVE MODE"))) {
            return false;
        }
        if (together && !together()) {
            return false;
        }
        const auto form = form_of(db, tavix_num);
        if (!form) {
            return false;
        }
        const auto values = sealed_values(*form, lines_of(db, tavix_num), false);
        const auto last = db.select_first(seals(), {}, {}, QStringLiteral("seal_id desc"));
        const auto anchor_row = db.select_first(sealing(), {}, {});
        const std::optional<SealCheck::Anchor> anchor =
            anchor_row ? std::optional<SealCheck::Anchor>(SealCheck::Anchor{*anchor_row})
                       : std::nullopt;
        const qint64 id = last ? last->integer(u"seal_id") + 1 : 1;
        store::Record seal(seals());
        seal.set(u"seal_id", id);
        seal.set(u"tavix_num", tavix_num);
        seal.set(u"tavix_sub", form->integer(u"tavix_sub"));
        seal.set(u"kind", kind);
        seal.set(u"date", now.date());
        seal.set(u"time", now.time().toString(QStringLiteral("HH:mm:ss")));
        seal.set(u"machine", machine);
        seal.set(u"answers_sha256", sha256(canonical_text(values).toUtf8()));
        seal.set(u"items", item_hashes(tavix_num, values));
        seal.set(u"images", image_lines);
        seal.set(u"prev_sha256",
                 expected_previous(id, last ? last->text(u"seal_sha256") : no_previous, anchor));
        seal.set(u"seal_sha256", seal_hash(seal));
        return db.insert(seal);
    });
}

SealCheck::SealCheck(store::Database& db, QString data_dir)
    : db_(db), data_dir_(std::move(data_dir)) {}

std::optional<SealCheck::Anchor> SealCheck::read_anchor(std::vector<SealFault>* faults) {
    const std::vector<store::Record> rows = db_.select(sealing(), {}, {});
    if (faults != nullptr && rows.empty()) {
        faults->push_back(
            {0,
             0,
             QStringLiteral("the record of when sealing began is missing: every certified form "
                            "must now have a seal"),
             {}});
    } else if (faults != nullptr && rows.size() > 1) {
        faults->push_back({0,
                           0,
                           QStringLiteral("sealing began %1 times: the record of when it "
                                          "began was added to")
                               .arg(rows.size()),
                           {}});
    }
    if (rows.empty()) {
        return std::nullopt;
    }
    return Anchor{rows.front()};
}

std::vector<SealCheck::Link> SealCheck::read_links() {
    std::vector<Link> links;
    auto q = db_.exec(QStringLiteral("SELECT seal_id, tavix_num, prev_sha256, seal_sha256 FROM ") +
                      store::quoted(seals().name) + QStringLiteral(" ORDER BY seal_id"));
    while (q && q->next()) {
        links.push_back({q->value(0).toLongLong(), q->value(1).toLongLong(),
                         q->value(2).toString().trimmed(), q->value(3).toString().trimmed()});
    }
    return links;
}

SealHead SealCheck::head_after(const std::vector<Link>& links, size_t count,
                               const std::optional<Anchor>& anchor) const {
    const qint64 last = count > 0 ? links[count - 1].id : 0;
    const QString sha = count > 0 ? links[count - 1].sha : no_previous;
    return {last, expected_previous(last + 1, sha, anchor)};
}

void SealCheck::check_chain(const std::vector<Link>& links, const std::optional<Anchor>& anchor,
                            std::vector<SealFault>& faults) const {
    QString previous = no_previous;
    qint64 expected = 1;
    for (const Link& link : links) {
        if (link.id != expected) {
            faults.push_back(
                {link.id,
                 0,
                 link.id > expected
                     ? QStringLiteral("the chain is broken: seals %1 to %2 are missing")
                           .arg(expected)
                           .arg(link.id - 1)
                     : QStringLiteral("the chain is broken: seal %1 appears twice").arg(link.id),
                 {}});
        } else if (link.prev != expected_previous(link.id, previous, anchor)) {
            faults.push_back(
                {link.id,
                 0,
                 anchor && anchor->after_seal() == link.id - 1
                     ? QStringLiteral("the chain is broken at seal %1: it does not follow the "
                                      "record of when sealing began")
                           .arg(link.id)
                     : QStringLiteral("the chain is broken at seal %1: it does not follow seal %2")
                           .arg(link.id)
                           .arg(link.id - 1),
                 {}});
        }
        previous = link.sha;
        expected = link.id + 1;
    }
    if (anchor && expected - 1 < anchor->after_seal()) {
        faults.push_back({0,
                          0,
                          QStringLiteral("the chain is broken: seals %1 to %2, written before "
                                         "sealing began to be checked, are missing")
                              .arg(expected)
                              .arg(anchor->after_seal()),
                          {}});
    }
}

void SealCheck::check_since(const std::vector<Link>& links, const std::optional<Anchor>& anchor,
                            const SealHead& since, std::vector<SealFault>& faults) const {
    const qint64 last = links.empty() ? 0 : links.back().id;
    const QString taken = QStringLiteral("head %1").arg(since.text());
    if (since.seals > last) {
        faults.push_back({0,
                          0,
                          QStringLiteral("the chain was cut short: it ends at seal %1, but %2 "
                                         "was taken when it held %3 seals")
                              .arg(last)
                              .arg(taken)
                              .arg(since.seals),
                          {}});
        return;
    }
    size_t count = 0;
    std::set<qint64> covered;
    while (count < links.size() && links[count].id <= since.seals) {
        covered.insert(links[count].tavix_num);
        ++count;
    }
    const SealHead then = head_after(links, count, anchor);
    if (then.seals != since.seals || !then.sha256.startsWith(since.sha256)) {
        faults.push_back(
            {0,
             0,
             QStringLiteral("the chain was rewritten after %1 was taken: seals 1 to "
                            "%2 no longer end in it; they seal %3")
                 .arg(taken)
                 .arg(since.seals)
                 .arg(covered.empty() ? QStringLiteral("no form") : forms_named(covered)),
             {}});
    }
}

namespace {

// Compares a form's latest seal with the form now; the fault names what changed.
std::optional<SealFault> compare(const store::Record& seal,
                                 const std::optional<store::Record>& form,
                                 const std::vector<store::Record>& lines, bool version2,
                                 const QString& data_dir) {
    SealFault fault;
    fault.seal_id = seal.integer(u"seal_id");
    fault.tavix_num = seal.integer(u"tavix_num");
    const QString form_name = QStringLiteral("form %1").arg(fault.tavix_num);
    if (seal_hash(seal) != seal.text(u"seal_sha256")) {
        fault.what = QStringLiteral("%1: %2 was altered").arg(form_name, seal_label(seal));
        return fault;
    }
    if (!form) {
        fault.what = QStringLiteral("%1 no longer exists (%2)").arg(form_name, seal_label(seal));
        return fault;
    }
    const auto values = sealed_values(*form, lines, version2);
    const auto sealed = parse_pairs(seal.text(u"items"));
    const auto now = parse_pairs(item_hashes(fault.tavix_num, values));
    for (const auto& [name, value] : values) {
        const auto s = sealed.find(name);
        if (s == sealed.end() || now.at(name) != s->second) {
            fault.items << name;
        }
    }
    for (const auto& [name, hash] : sealed) {
        if (now.count(name) == 0) {
            fault.items << name; // a sealed line no longer there
        }
    }
    if (fault.items.isEmpty() &&
        sha256(canonical_text(values).toUtf8()) != seal.text(u"answers_sha256")) {
        fault.items << QStringLiteral("answers");
    }
    for (const SealedImage& image : parse_images(seal.text(u"images"))) {
        const auto sha = file_sha256(data_dir, image.path);
        if (!sha || *sha != image.sha) {
            fault.items << QStringLiteral("image ") + image.kind;
        }
    }
    if (fault.items.isEmpty()) {
        return std::nullopt;
    }
    fault.what = QStringLiteral("%1 changed after %2: %3")
                     .arg(form_name, seal_label(seal), fault.items.join(QStringLiteral(", ")));
    return fault;
}

} // namespace

std::vector<SealFault> SealCheck::form_faults(qint64 number,
                                              const std::optional<store::Record>& form,
                                              const std::vector<store::Record>& seals,
                                              const std::vector<store::Record>& lines,
                                              const std::optional<Anchor>& anchor, Expect* expect,
                                              bool control_open_in_cust) const {
    std::vector<SealFault> faults;
    *expect = Expect::sealed;
    if (seals.empty()) {
        if (!form || number <= 0 || !form->logical(u"eb_cert")) {
            *expect = Expect::before_sealing;
            return faults;
        }
        const QDate certified = form->date(u"eb_date");
        const bool after = !anchor || number > anchor->after_num() ||
                           (certified.isValid() && certified > anchor->began());
        if (!after) {
            *expect = Expect::before_sealing;
        } else if (control_open_in_cust) {
            // The buyer's station still has it (signing, or stopped before the hand-over): the
            // hand-over and its seal are written together, later.
            *expect = Expect::not_handed_over;
        } else {
            faults.push_back(
                {0,
                 number,
                 certified.isValid()
                     ? QStringLiteral("form %1 was certified on %2 but has no seal")
                           .arg(number)
                           .arg(runtime::format_date(certified))
                     : QStringLiteral("form %1 was certified but has no seal").arg(number),
                 {}});
        }
        return faults;
    }
    // Older seals of a form are checked for their own hash; their answers may rightly differ.
    for (size_t i = 0; i + 1 < seals.size(); ++i) {
        if (seal_hash(seals[i]) != seals[i].text(u"seal_sha256")) {
            faults.push_back(
                {seals[i].integer(u"seal_id"),
                 number,
                 QStringLiteral("form %1: %2 was altered").arg(number).arg(seal_label(seals[i])),
                 {}});
        }
    }
    const store::Record& latest = seals.back();
    const bool version2 = anchor && latest.integer(u"seal_id") <= anchor->after_seal();
    if (auto fault = compare(latest, form, lines, version2, data_dir_)) {
        faults.insert(faults.begin(), *fault);
    }
    return faults;
}

SealReport SealCheck::verify_all(const std::optional<SealHead>& since) {
    SealReport report;
    const std::optional<Anchor> anchor = read_anchor(&report.faults);
    report.began = anchor ? anchor->began() : QDate();
    const std::vector<Link> links = read_links();
    report.seals = static_cast<int>(links.size());
    check_chain(links, anchor, report.faults);
    if (since) {
        check_since(links, anchor, *since, report.faults);
    }
    report.head = head_after(links, links.size(), anchor);

    std::map<qint64, std::vector<store::Record>> sealed;
    for (store::Record& seal : db_.select(seals(), {}, {}, QStringLiteral("tavix_num, seal_id"))) {
        sealed[seal.integer(u"tavix_num")].push_back(std::move(seal));
    }
    report.forms = static_cast<int>(sealed.size());
    std::map<qint64, store::Record> by_number;
    for (store::Record& form : db_.select(forms(), QStringLiteral("tavix_num > 0"), {},
                                          QStringLiteral("tavix_num, event"))) {
        by_number.try_emplace(form.integer(u"tavix_num"), std::move(form));
    }
    std::map<qint64, std::vector<store::Record>> lines;
    for (store::Record& line : db_.select(guns(), QStringLiteral("tavix_num > 0"), {},
                                          QStringLiteral("tavix_num, ") + gun_order)) {
        lines[line.integer(u"tavix_num")].push_back(std::move(line));
    }
    std::set<qint64> in_cust;
    for (const store::Record& control : db_.select(controls(), {}, {})) {
        if (open_in_cust(control.text(u"status"))) {
            in_cust.insert(control.integer(u"event"));
        }
    }
    std::set<qint64> numbers;
    for (const auto& [n, list] : sealed) {
        numbers.insert(n);
    }
    for (const auto& [n, form] : by_number) {
        numbers.insert(n);
    }
    const std::vector<store::Record> none;
    for (const qint64 n : numbers) {
        const auto f = by_number.find(n);
        const std::optional<store::Record> form =
            f == by_number.end() ? std::nullopt : std::optional<store::Record>(f->second);
        const auto s = sealed.find(n);
        const auto l = lines.find(n);
        Expect expect = Expect::sealed;
        for (SealFault& fault : form_faults(n, form, s == sealed.end() ? none : s->second,
                                            l == lines.end() ? none : l->second, anchor, &expect,
                                            form && in_cust.count(form->integer(u"event")) > 0)) {
            report.faults.push_back(std::move(fault));
        }
        if (form && form->logical(u"eb_cert") && s == sealed.end()) {
            if (expect == Expect::before_sealing) {
                report.unsealed.push_back(n);
            } else if (expect == Expect::not_handed_over) {
                report.pending.push_back(n);
            }
        }
    }
    return report;
}

SealState SealCheck::state(const store::Record& form, SealFault* fault) {
    const qint64 number = form.integer(u"tavix_num");
    if (number <= 0) {
        return SealState::unsealed;
    }
    const std::optional<Anchor> anchor = read_anchor(nullptr);
    const std::vector<store::Record> list =
        db_.select(seals(), QStringLiteral("tavix_num = ?"), {number}, QStringLiteral("seal_id"));
    const auto control = db_.find(controls(), u"event", form.integer(u"event"));
    Expect expect = Expect::sealed;
    const std::vector<SealFault> faults =
        form_faults(number, form, list, lines_of(db_, number), anchor, &expect,
                    control && open_in_cust(control->text(u"status")));
    if (faults.empty()) {
        return expect == Expect::sealed ? SealState::holds : SealState::unsealed;
    }
    if (fault != nullptr) {
        *fault = faults.front();
    }
    return list.empty() ? SealState::missing : SealState::changed;
}

SealHead SealCheck::head() {
    const std::optional<Anchor> anchor = read_anchor(nullptr);
    const std::vector<Link> links = read_links();
    return head_after(links, links.size(), anchor);
}

SealReport verify_seals(store::Database& db, const QString& data_dir) {
    return SealCheck(db, data_dir).verify_all();
}

SealState seal_state(store::Database& db, const QString& data_dir, const store::Record& form,
                     SealFault* fault) {
    return SealCheck(db, data_dir).state(form, fault);
}

std::optional<SealState> seal_holds(store::Database& db, const QString& data_dir, qint64 tavix_num,
                                    int version) {
    const auto form = form_of(db, tavix_num);
    // No value means the question does not apply, because the form is gone or now has another
    // version. That differs from unsealed, which is an answer about this version.
    if (!form || form->integer(u"tavix_sub") != version) {
        return std::nullopt;
    }
    return seal_state(db, data_dir, *form);
}

} // namespace coordination
