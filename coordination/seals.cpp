/*
 * Records hashes of a form's answers and pictures as a seal, so that later changes show. Each seal
 * also stores the hash of the seal before it, which links all seals, of whatever form, into one
 * chain. write_seal() adds a link, verify_seals() walks the whole chain and compares each form
 * with its latest seal, and seal_state() does this for one form and one link. Every hash rests on
 * the field order and on value_text(), so a change to either makes existing seals report changes.
 */
#include "coordination/seals.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <map>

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

// "field hash" lines: each answer hashed with the form number, so equal answers of two forms
// do not give equal lines.
QString item_hashes(qint64 tavix_num, const store::Record& form) {
    QString lines;
    for (const QString& name : sealed_fields()) {
        // For form 4012 the hashed text starts with "4012|e8_4biz=". The field lookup cannot fail,
        // as the names come from this same table.
        const QString line = QString::number(tavix_num) + u'|' + name + u'=' +
                             value_text(form, *forms().field(name));
        lines += name + u' ' + sha256(line.toUtf8()) + u'\n';
    }
    return lines;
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
        .arg(seal.text(u"kind"), seal.date(u"date").toString(QStringLiteral("MM/dd/yy")),
             seal.text(u"time"));
}

// Compares a form's latest seal with the form now; the fault names what changed.
std::optional<SealFault> compare(const store::Record& seal,
                                 const std::optional<store::Record>& form,
                                 const QString& data_dir) {
    SealFault fault;
    fault.seal_id = seal.integer(u"seal_id");
    fault.tavix_num = seal.integer(u"tavix_num");
    const QString form_name = QStringLiteral("form %1").arg(fault.tavix_num);
    // Comes first because an altered seal is no measure for the form; its stored hashes are not
    // looked at any further.
    if (seal_hash(seal) != seal.text(u"seal_sha256")) {
        fault.what = QStringLiteral("%1: %2 was altered").arg(form_name, seal_label(seal));
        return fault;
    }
    if (!form) {
        fault.what = QStringLiteral("%1 no longer exists (%2)").arg(form_name, seal_label(seal));
        return fault;
    }
    const auto sealed = parse_pairs(seal.text(u"items"));
    const auto now = parse_pairs(item_hashes(fault.tavix_num, *form));
    for (const QString& name : sealed_fields()) {
        const auto s = sealed.find(name);
        // A field the seal has no line for counts as changed. The lookup in the current hashes
        // cannot throw, since item_hashes() writes a line for each sealed field.
        if (s == sealed.end() || now.at(name) != s->second) {
            fault.items << name;
        }
    }
    // Asked only when no single field differs, as it would otherwise repeat the fields already
    // named. It catches a seal whose field hashes agree while its hash of all answers does not.
    if (fault.items.isEmpty() &&
        sha256(canonical_answers(*form).toUtf8()) != seal.text(u"answers_sha256")) {
        fault.items << QStringLiteral("answers");
    }
    for (const SealedImage& image : parse_images(seal.text(u"images"))) {
        const auto sha = file_sha256(data_dir, image.path);
        // A picture that is gone or unreadable counts as changed, just like one with other
        // contents.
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

std::optional<store::Record> form_of(store::Database& db, qint64 tavix_num) {
    return db.select_first(forms(), QStringLiteral("tavix_num = ?"), {tavix_num});
}

} // namespace

// Takes the run of table columns from e8_4biz to ed_date, both included, so a column added between
// them is sealed without further work. The order of the table definition is therefore part of
// every hash.
const QStringList& sealed_fields() {
    static const QStringList names = [] {
        QStringList out;
        bool in = false;
        for (const store::Field& f : forms().fields) {
            in = in || f.name == u"e8_4biz";
            if (in) {
                out << f.name;
            }
            // Tested after the append so that ed_date itself is in the list. It stops the loop
            // even if the first field has not been met, so ed_date must come later in the table.
            if (f.name == u"ed_date") {
                break;
            }
        }
        return out;
    }();
    return names;
}

QString canonical_answers(const store::Record& form) {
    QString text;
    for (const QString& name : sealed_fields()) {
        text += name + u'=' + value_text(form, *forms().field(name)) + u'\n';
    }
    return text;
}

bool write_seal(store::Database& db, const QString& data_dir, qint64 tavix_num, const QString& kind,
                const QString& machine, const std::vector<SealImage>& images,
                const QDateTime& now) {
    // Pictures are hashed before the exclusive section, so slow file reading neither holds up
    // other writers nor is repeated on a retry.
    QString image_lines;
    for (const SealImage& image : images) {
        // A picture that cannot be hashed gets no line and does not stop the seal, so later checks
        // do not look at it.
        if (const auto sha = file_sha256(data_dir, image.path)) {
            image_lines += image.kind + u' ' + image.path + u' ' + *sha + u'\n';
        }
    }
    // The block may run more than once, so it reads the form and the last seal afresh on each
    // attempt. Returning false means the lock, the form or the insert was not to be had.
    return db.exclusive_retried([&] {
        // Two writers that read the same last seal would both take the next number and link to the
        // same hash. This lock makes PostgreSQL writers take turns while plain reads go on.
        if (db.engine() == store::Engine::postgresql &&
            !db.exec(QStringLiteral("LOCK TABLE ") + store::quoted(seals().name) +
                     QStringLiteral(" IN EXCLUSIVE MODE"))) {
            return false;
        }
        const auto form = form_of(db, tavix_num);
        if (!form) {
            return false;
        }
        const auto last = db.select_first(seals(), {}, {}, QStringLiteral("seal_id desc"));
        store::Record seal(seals());
        // After seal 41 comes 42, and an empty table starts at 1. verify_seals() expects this same
        // start and no gaps.
        seal.set(u"seal_id", last ? last->integer(u"seal_id") + 1 : 1);
        seal.set(u"tavix_num", tavix_num);
        seal.set(u"tavix_sub", form->integer(u"tavix_sub"));
        seal.set(u"kind", kind);
        seal.set(u"date", now.date());
        seal.set(u"time", now.time().toString(QStringLiteral("HH:mm:ss")));
        seal.set(u"machine", machine);
        seal.set(u"answers_sha256", sha256(canonical_answers(*form).toUtf8()));
        seal.set(u"items", item_hashes(tavix_num, *form));
        seal.set(u"images", image_lines);
        seal.set(u"prev_sha256", last ? last->text(u"seal_sha256") : no_previous);
        // Must stay the last value set, because it covers all the others.
        seal.set(u"seal_sha256", seal_hash(seal));
        return db.insert(seal);
    });
}

SealReport verify_seals(store::Database& db, const QString& data_dir) {
    SealReport report;
    const std::vector<store::Record> all = db.select(seals(), {}, {}, QStringLiteral("seal_id"));
    report.seals = static_cast<int>(all.size());
    QString previous = no_previous;
    qint64 expected = 1;
    std::map<qint64, const store::Record*> latest;
    for (const store::Record& seal : all) {
        const qint64 id = seal.integer(u"seal_id");
        // If 5 is expected, reading 7 reports seals 5 to 6 as missing and reading 4 again reports
        // it as appearing twice. The link is checked only when the number fits, so one gap is not
        // reported twice.
        if (id != expected) {
            report.faults.push_back(
                {id,
                 0,
                 id > expected
                     ? QStringLiteral("the chain is broken: seals %1 to %2 are missing")
                           .arg(expected)
                           .arg(id - 1)
                     : QStringLiteral("the chain is broken: seal %1 appears twice").arg(id),
                 {}});
        } else if (seal.text(u"prev_sha256") != previous) {
            report.faults.push_back(
                {id,
                 0,
                 QStringLiteral("the chain is broken at seal %1: it does not follow seal %2")
                     .arg(id)
                     .arg(id - 1),
                 {}});
        }
        // Goes on from the seal just read, even a faulty one, so a single break does not make
        // every later seal a fault.
        previous = seal.text(u"seal_sha256");
        expected = id + 1;
        // Seals come in rising order, so the last one stored here for a form is its latest. The
        // pointers lead into the list of all seals, which must not change while they are used.
        latest[seal.integer(u"tavix_num")] = &seal;
    }
    report.forms = static_cast<int>(latest.size());
    for (const auto& [number, seal] : latest) {
        if (auto fault = compare(*seal, form_of(db, number), data_dir)) {
            report.faults.push_back(*fault);
        }
    }
    // Older seals of a form are checked for their own hash; their answers may rightly differ.
    for (const store::Record& seal : all) {
        // Compares addresses to skip each form's latest seal, whose own hash compare() has already
        // checked.
        if (latest[seal.integer(u"tavix_num")] != &seal &&
            seal_hash(seal) != seal.text(u"seal_sha256")) {
            report.faults.push_back({seal.integer(u"seal_id"),
                                     seal.integer(u"tavix_num"),
                                     QStringLiteral("form %1: %2 was altered")
                                         .arg(seal.integer(u"tavix_num"))
                                         .arg(seal_label(seal)),
                                     {}});
        }
    }
    for (const store::Record& form :
         db.select(forms(), QStringLiteral("tavix_num > 0"), {}, QStringLiteral("tavix_num"))) {
        // A certified form without a seal is listed apart and is not a fault.
        if (form.logical(u"eb_cert") && latest.count(form.integer(u"tavix_num")) == 0) {
            report.unsealed.push_back(form.integer(u"tavix_num"));
        }
    }
    return report;
}

// Compares the record as the caller holds it, without reading the form again, so unsaved values in
// it would show as changes.
SealState seal_state(store::Database& db, const QString& data_dir, const store::Record& form,
                     SealFault* fault) {
    const qint64 number = form.integer(u"tavix_num");
    const auto seal = db.select_first(seals(), QStringLiteral("tavix_num = ?"), {number},
                                      QStringLiteral("seal_id desc"));
    if (number == 0 || !seal) {
        return SealState::unsealed;
    }
    std::optional<SealFault> found = compare(*seal, form, data_dir);
    const qint64 id = seal->integer(u"seal_id");
    if (!found) {
        // Checks one link back only. Seal 8 needs seal 7 to exist and to carry the hash that 8
        // names; seal 1 must carry the fixed first value.
        const auto before = db.select_first(seals(), QStringLiteral("seal_id = ?"), {id - 1});
        const QString link = before ? before->text(u"seal_sha256") : no_previous;
        if ((id > 1 && !before) || seal->text(u"prev_sha256") != link) {
            found = SealFault{
                id,
                number,
                QStringLiteral("form %1: the chain is broken at seal %2").arg(number).arg(id),
                {}};
        }
    }
    if (!found) {
        return SealState::holds;
    }
    // Filled in only when the result is changed; for the other two states the caller's fault keeps
    // what it held.
    if (fault != nullptr) {
        *fault = *found;
    }
    return SealState::changed;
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
