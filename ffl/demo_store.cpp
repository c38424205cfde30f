#include "ffl/demo_store.h"

#include "coordination/seals.h"
#include "ffl/form_pdf.h"
#include "ffl/options.h"
#include "ffl/progress.h"
#include "ffl/validation.h"
#include "runtime/dates.h"
#include "scrutor/form_files.h"
#include "store/safe_file.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>
#include <array>
#include <random>

namespace ffl {
namespace {

// mt19937's sequence is fixed by the standard (its distributions are not), so the demo is the
// same on every machine.
class Rng {
public:
    // The same seed gives the same sequence, so reproducible data depends on the order of the
    // calls as much as on the seed.
    explicit Rng(unsigned seed) : g_(seed) {}
    // Gives 0 to n - 1. For n of 0 or less it returns 0 without taking a number from the
    // generator, so such a call does not move the stream on.
    int below(int n) { return n <= 0 ? 0 : static_cast<int>(g_() % static_cast<unsigned>(n)); }
    // chance(3) is true for the draws 0, 1 and 2 out of 0 to 99. It uses up one draw whatever the
    // percentage.
    bool chance(int percent) { return below(100) < percent; }
    // Returns a reference into the container, which must not be empty: below(0) would give index
    // 0, and there is no element there.
    template <class C> const auto& pick(const C& c) {
        return c[static_cast<size_t>(below(static_cast<int>(std::size(c))))];
    }

private:
    std::mt19937 g_;
};

// YYYY-MM-DD without QDate's general formatter (a large seed writes millions of dates).
QString iso_date(const QDate& d) {
    // The text starts as ten dashes and the digits are written over it from right to left, leaving
    // the dashes at positions 4 and 7. For June 2026, put(5, 6, 2) writes 6 at position 6 and 0 at
    // position 5. The date must be valid with a year of at most four digits; bound() tests
    // validity before it calls.
    QString out(10, u'-');
    auto put = [&out](int at, int value, int digits) {
        for (int i = digits - 1; i >= 0; --i) {
            out[at + i] = QChar(u'0' + value % 10);
            value /= 10;
        }
    };
    put(0, d.year(), 4);
    put(5, d.month(), 2);
    put(8, d.day(), 2);
    return out;
}

// One prepared INSERT of the named fields; names come from the table description.
class Inserter {
public:
    // The order of the field names fixes the order of the values that row() expects. For the
    // fields ss and first the statement has the form INSERT INTO cust(ss,first) VALUES (:v0,:v1).
    // Preparing it once spares the database from parsing it again for each row.
    Inserter(store::Database& db, QStringView table, std::initializer_list<const char*> fields)
        : db_(db), table_(store::table(table)), query_(db.connection()) {
        QStringList cols;
        QStringList marks;
        for (const char* name : fields) {
            const store::Field* f = table_.field(QString::fromLatin1(name));
            // The names are written in this program, not read from input, so an unknown one is a
            // programming error and ends the process at once.
            if (f == nullptr) {
                qFatal("%s has no field %s", qPrintable(table_.name), name);
            }
            fields_.push_back(f);
            cols << store::quoted(f->name);
            // Named marks: Qt binds a name without formatting the position of every value.
            marks << QStringLiteral(":v%1").arg(marks.size());
        }
        marks_.assign(marks.begin(), marks.end());
        // A failed prepare is not reported here; it makes the first row() return false, and
        // error() then gives the reason.
        ok_ = query_.prepare(QStringLiteral("INSERT INTO ") + store::quoted(table_.name) + u'(' +
                             cols.join(u',') + QStringLiteral(") VALUES (") + marks.join(u',') +
                             u')');
    }

    // The first failure sticks: once a prepare or an insert has failed, later calls return false
    // without running the statement, so error() still tells the original reason. The values must
    // match the constructor's fields in number and order, because the loop stops at the shorter of
    // the two and reports no difference.
    bool row(const QVariantList& values) {
        if (!ok_) {
            return false;
        }
        for (qsizetype i = 0; i < values.size() && i < static_cast<qsizetype>(fields_.size());
             ++i) {
            query_.bindValue(marks_[static_cast<size_t>(i)],
                             bound(*fields_[static_cast<size_t>(i)], values[i]));
        }
        ok_ = query_.exec();
        return ok_;
    }
    QString error() const { return table_.name + QStringLiteral(": ") + query_.lastError().text(); }

private:
    // The generator's values are already trimmed and typed, so only the storage form of dates,
    // logicals and empty texts is left to do (the full conversion would double a large seed).
    QVariant bound(const store::Field& f, const QVariant& v) const {
        // An invalid date becomes a NULL of string type, and a null text becomes an empty string,
        // so unset QString members are stored as '' and not as NULL. Logicals are 1 or 0 for
        // SQLite and a real boolean for the other engine.
        switch (f.type) {
        case store::FieldType::date: {
            const QDate d = v.toDate();
            return d.isValid() ? QVariant(iso_date(d)) : QVariant(QMetaType(QMetaType::QString));
        }
        case store::FieldType::logical:
            return db_.engine() == store::Engine::sqlite ? QVariant(v.toBool() ? 1 : 0)
                                                         : QVariant(v.toBool());
        case store::FieldType::text:
        case store::FieldType::memo:
            return v.toString().isNull() ? QVariant(QStringLiteral("")) : v;
        case store::FieldType::number:
            return v;
        }
        return v;
    }

    // The database and the table description are held by reference and the fields by pointer, so
    // an Inserter must not outlive them.
    store::Database& db_;
    const store::Table& table_;
    // fields_ and marks_ run in parallel: index i of both belongs to value i of a row.
    std::vector<const store::Field*> fields_;
    std::vector<QString> marks_;
    QSqlQuery query_;
    bool ok_ = false;
};

struct Person {
    const char* first;
    const char* middle;
    const char* last;
};
// The picks go by index, so the order and length of these lists are part of the reproducible
// result; adding a name changes the generated people.
constexpr std::array<const char*, 24> first_names = {
    "JOHN",    "MARY",  "ROBERT",  "LINDA",  "JAMES",   "PATRICIA", "MICHAEL", "BARBARA",
    "WILLIAM", "SUSAN", "DAVID",   "KAREN",  "RICHARD", "NANCY",    "JOSEPH",  "LISA",
    "THOMAS",  "BETTY", "CHARLES", "SANDRA", "DANIEL",  "ASHLEY",   "MARK",    "DONNA"};
// Four of the twelve entries are empty, so about a third of the people have no middle name.
constexpr std::array<const char*, 12> middle_names = {"ALLEN", "", "MARIE", "LEE",  "", "ANN",
                                                      "RAY",   "", "LYNN",  "DEAN", "", "JO"};
constexpr std::array<const char*, 30> last_names = {
    "SMITH",     "JOHNSON",  "WILLIAMS",  "BROWN",  "JONES",  "GARCIA",   "MILLER", "DAVIS",
    "RODRIGUEZ", "MARTINEZ", "HERNANDEZ", "LOPEZ",  "WILSON", "ANDERSON", "THOMAS", "TAYLOR",
    "MOORE",     "JACKSON",  "MARTIN",    "LEE",    "PEREZ",  "THOMPSON", "WHITE",  "HARRIS",
    "CLARK",     "LEWIS",    "ROBINSON",  "WALKER", "YOUNG",  "ALLEN"};
// A city must be a single word. The parts are later joined as "LUBBOCK TX 79401" and split again
// at the spaces for the customer table, where a second word in the city would push the state and
// the postal code one column on.
struct Place {
    const char* street;
    const char* city;
    const char* state;
    const char* zip;
};
constexpr std::array<Place, 12> places = {{
    {"Mill Creek Rd", "LUBBOCK", "TX", "79401"},
    {"Oak Hollow Dr", "KNOXVILLE", "TN", "37902"},
    {"Birch Ln", "BOZEMAN", "MT", "59715"},
    {"Harbor View Ave", "MOBILE", "AL", "36602"},
    {"Pine St", "TULSA", "OK", "74103"},
    {"Cedar Ave", "BOISE", "ID", "83702"},
    {"Main St", "AMARILLO", "TX", "79101"},
    {"River Rd", "MEMPHIS", "TN", "38103"},
    {"Elm St", "BILLINGS", "MT", "59101"},
    {"Lake Dr", "HUNTSVILLE", "AL", "35801"},
    {"Ridge Rd", "NORMAN", "OK", "73069"},
    {"Canyon Way", "NAMPA", "ID", "83651"},
}};
// The licence number in ffl ends up in a Party's dln, the place where a private person's
// identification number stands.
struct Vendor {
    const char* first;
    const char* last;
    const char* ffl;
    const char* street;
    const char* csz;
};
constexpr std::array<Vendor, 6> vendors = {{
    {"GULF COAST", "ARMS SUPPLY", "5-87-123-01-3K-04567", "400 Industrial Pkwy", "MOBILE AL 36602"},
    {"HIGH PLAINS", "DISTRIBUTING", "5-75-201-01-4A-11873", "12 Depot St", "AMARILLO TX 79101"},
    {"MOUNTAIN", "SPORTING GOODS", "9-81-044-01-2F-20931", "88 Summit Blvd", "BOISE ID 83702"},
    {"", "TRI-STATE WHOLESALE", "4-62-117-01-5C-30412", "7 Commerce Ct", "MEMPHIS TN 38103"},
    {"RIVER CITY", "PAWN & GUN", "5-73-310-02-6B-41205", "3100 River Rd", "TULSA OK 74103"},
    {"BIG SKY", "OUTFITTERS", "9-81-502-01-7D-52678", "500 Elm St", "BILLINGS MT 59101"},
}};
// The type code decides how type_text() classes the firearm, and thereby whether it can be half of
// a handgun pair. An empty country marks a firearm that is not imported, and no importer is
// written for it.
struct Model {
    const char* maker;
    const char* ncic;
    const char* model;
    const char* caliber;
    const char* type;
    const char* action;
    const char* country;
};
constexpr std::array<Model, 16> models = {{
    {"GLOCK", "GLK", "19 GEN5", "9MM", "PIST", "Semi-Auto", "AUSTRIA"},
    {"SMITH & WESSON", "SWS", "M&P SHIELD", "9MM", "PIST", "Semi-Auto", ""},
    {"SMITH & WESSON", "SWS", "686", ".357 MAG", "REVL", "Revolver", ""},
    {"RUGER", "RUG", "10/22", ".22 LR", "RIFL", "Semi-Auto", ""},
    {"RUGER", "RUG", "LCR", ".38 SPL", "REVL", "Revolver", ""},
    {"REMINGTON", "REM", "870 EXPRESS", "12 GA", "SHOT", "Pump", ""},
    {"MOSSBERG", "MOS", "500", "20 GA", "SHOT", "Pump", ""},
    {"SIG SAUER", "SGS", "P365", "9MM", "PIST", "Semi-Auto", ""},
    {"SAVAGE", "SAV", "AXIS II", ".308 WIN", "RIFL", "Bolt Action", ""},
    {"HENRY", "HRY", "H001", ".22 LR", "RIFL", "Lever", ""},
    {"BERETTA", "BER", "92FS", "9MM", "PIST", "Semi-Auto", "ITALY"},
    {"BOND ARMS", "BDA", "ROUGHNECK", ".357 MAG", "DERR", "Break Open", ""},
    {"AERO PRECISION", "AER", "M4E1", "MULTI", "RCVR", "Other", ""},
    {"CZ", "CZU", "SCORPION EVO", "9MM", "PGF", "Semi-Auto", "CZECH REPUBLIC"},
    {"SILENCERCO", "SIL", "OMEGA 36M", "MULTI", "SUPR", "Other", ""},
    {"KEL-TEC", "KTC", "KSG", "12 GA", "SHOT", "Pump", ""},
}};
constexpr std::array<const char*, 4> barrels = {"Single", "Double", "Over Under", "Other"};
constexpr std::array<const char*, 6> finishes = {"Blue Steel", "Matte Black",   "Stainless Steel",
                                                 "FDE",        "Chrome Nickel", "Camouflage"};
constexpr std::array<const char*, 4> users = {"MIKE", "SARAH", "TOM", "ADMIN"};
constexpr std::array<const char*, 7> id_states = {"TX", "TN", "MT", "AL", "OK", "ID", "TX"};

// Serves for sellers, buyers and licensees alike. An empty ss means that the party has no customer
// number, and an invalid dlnexp is stored as NULL.
struct Party {
    QString first, middle, last, street, csz, dln, dlnsta, ss;
    int idtype = 0;
    QDate dlnexp;
    bool vendor = false;
};

// Everything but the customer number is drawn at random; the number comes from serial alone.
// Serial 100001 gives 10 + 100001 % 90 = 21 and 100001 % 10000 = 1, so DMO-21-0001. Serials less
// than 90000 apart get different numbers, and the same serial gives the same number for a newly
// drawn name.
Party private_party(Rng& rng, int serial) {
    Party p;
    p.first = QString::fromLatin1(rng.pick(first_names));
    p.middle = QString::fromLatin1(rng.pick(middle_names));
    p.last = QString::fromLatin1(rng.pick(last_names));
    const Place& pl = rng.pick(places);
    p.street =
        QStringLiteral("%1 %2").arg(100 + rng.below(9800)).arg(QString::fromLatin1(pl.street));
    p.csz = QStringLiteral("%1 %2 %3")
                .arg(QString::fromLatin1(pl.city), QString::fromLatin1(pl.state),
                     QString::fromLatin1(pl.zip));
    p.idtype = 1 + rng.below(7);
    // The type from 1 to 7 is drawn first and then overruled in 70 of 100 cases, so type 1 comes
    // to roughly 74 percent.
    if (rng.chance(70)) {
        p.idtype = 1; // most buyers show a driver's license
    }
    p.dlnsta = QString::fromLatin1(pl.state);
    p.dln = QStringLiteral("%1").arg(10000000 + rng.below(89999999));
    // Days stop at 28 so that each month drawn gives a valid date.
    p.dlnexp = QDate(2027 + rng.below(4), 1 + rng.below(12), 1 + rng.below(28));
    p.ss =
        QStringLiteral("DMO-%1-%2").arg(10 + serial % 90).arg(serial % 10000, 4, 10, QChar(u'0'));
    return p;
}

// Type 8 sets a licensee apart from the private types 1 to 7. ss stays empty, which keeps
// licensees out of the customer table; new_firearm() makes up a number for the firearm's own
// record instead.
Party licensee_party(Rng& rng) {
    const Vendor& v = rng.pick(vendors);
    Party p;
    p.first = QString::fromLatin1(v.first);
    p.last = QString::fromLatin1(v.last);
    p.street = QString::fromLatin1(v.street);
    p.csz = QString::fromLatin1(v.csz);
    p.idtype = 8;
    p.dln = QString::fromLatin1(v.ffl);
    p.vendor = true;
    return p;
}

// The store's books: what the generator has handed out so far.
struct Counters {
    // Each counter holds the last number given out and is raised before use: with item at 100000
    // the first firearm is 100001.
    qint64 item = 0;
    int gunnum = 0;
    int ticket = 0;
    int form = 0;
    int event = 0;
    int paper = 0;
};

// One of these becomes a row in invt or invt_history, as the history flag says, and a row in
// invt_guns. acq is where the firearm came from and disp where it went; disp stays blank while it
// has not been transferred. model points into the static table, so copies of the struct remain
// valid.
struct Firearm {
    qint64 item = 0;
    int gunnum = 0;
    const Model* model = nullptr;
    QString serial, barrel, finish, note;
    QDate itemdate, adate, ddate, disposed;
    QString origtype, ss, status;
    int pawn = 0, sellpawn = 0, lay = 0, substat = 0, bundle = 0, tavix = 0, g4473 = 0;
    bool open = false, consign = false, noninvt = false, isnew = false, g3310 = false,
         review = false, history = false;
    Party acq, disp;
};

// num is above zero for a real form, below zero for training and 0 for an event without a number.
// sub is the number of the last version, so a form has sub + 1 versions. estatus belongs to the
// last one and first_status to those before it.
struct Form {
    int num = 0;
    int sub = 0;
    int event = 0;
    QString type = QStringLiteral("S");
    QDate date, e27a;
    QString time, user;
    Party buyer;
    int estatus = 5;
    int first_status = 5;
    bool biz = false, printed = false, paperless = true, fee_void = false;
    double fee = 0;
    // The firearms are not owned. The container they live in must neither grow nor go away while
    // the form is in use.
    std::vector<const Firearm*> guns;
};

QString desc_of(const Model& m) {
    return QStringLiteral("%1 %2 %3")
        .arg(QString::fromLatin1(m.maker), QString::fromLatin1(m.model),
             QString::fromLatin1(m.caliber));
}

// Makes a firearm in stock, which the callers then dispose of as they draw. About 30 percent come
// from a licensee; the others come from seller if one is given, or else from a new person numbered
// after the item.
Firearm new_firearm(Rng& rng, Counters& c, const QDate& today, const Party* seller = nullptr) {
    Firearm g;
    g.item = ++c.item;
    g.gunnum = ++c.gunnum;
    g.model = &rng.pick(models);
    g.serial = QChar(u'A' + rng.below(26)) + QString::number(100000 + rng.below(899999));
    g.barrel = QString::fromLatin1(rng.chance(90) ? barrels[0] : rng.pick(barrels));
    g.finish = QString::fromLatin1(rng.pick(finishes));
    // The acquisition lies 30 to 1029 days back. The callers add at most 29 days for the
    // disposition, so that date still falls before today.
    g.adate = today.addDays(-30 - rng.below(1000));
    g.itemdate = g.adate;
    g.isnew = rng.chance(35);
    const int who = rng.below(100);
    if (who < 30) {
        g.acq = licensee_party(rng);
        g.origtype = QStringLiteral("V");
    } else {
        g.acq = seller != nullptr ? *seller : private_party(rng, static_cast<int>(g.item));
        g.origtype = rng.chance(60) ? QStringLiteral("P") : QStringLiteral("B");
        // The flag was drawn above for all firearms, but one from a private person is not new, so
        // only licensee stock can keep it.
        g.isnew = false;
    }
    g.pawn = ++c.ticket;
    // Licensees have no customer number, so one is derived from the item: 100001 % 9000 is 1001,
    // which gives VEN-00-2001.
    g.ss =
        g.acq.vendor ? QStringLiteral("VEN-00-") + QString::number(1000 + g.item % 9000) : g.acq.ss;
    g.status = QStringLiteral("I");
    return g;
}

// One letter and nine digits; the lower bound of 100000000 keeps the length fixed without padding.
QString nics_number(Rng& rng) {
    return QStringLiteral("%1%2")
        .arg(QChar(u'A' + rng.below(26)))
        .arg(100000000 + rng.below(899999999));
}

// Takes a form number and an event number on each call. A caller that replaces num with 0 or a
// negative number must lower c.form again, or the real form numbers would have a gap; the event
// number stays used.
Form new_form(Rng& rng, Counters& c, const QDate& date, const Party& buyer) {
    Form f;
    f.num = ++c.form;
    f.event = ++c.event;
    f.date = date;
    f.e27a = date;
    f.time = QTime(9 + rng.below(9), rng.below(60), rng.below(60)).toString(Qt::ISODate);
    f.user = QString::fromLatin1(rng.pick(users));
    f.buyer = buyer;
    f.biz = rng.chance(3);
    f.printed = rng.chance(25);
    // Here a form is saved in exactly one of the two ways; seed_forms() later clears both flags
    // for some of its forms.
    f.paperless = !f.printed;
    f.fee = rng.chance(30) ? 2.0 : 0.0;
    f.fee_void = f.fee > 0 && rng.chance(10);
    return f;
}

// A transferred firearm's disposition party, from its form's buyer or its own.
void transfer(Firearm& g, const Party& to, const QDate& date) {
    // Besides the party and the dates this sets history, which sends the item's row to
    // invt_history. A firearm that has to stay in the live table must not pass through here.
    g.disp = to;
    g.ddate = date;
    g.disposed = date;
    g.history = true;
}

// The order must match the field list in item_inserter(); a value added to one needs a field at
// the same place in the other.
QVariantList item_values(const Firearm& g) {
    return {g.item,   2,         desc_of(*g.model), g.itemdate, g.origtype, g.pawn,    g.sellpawn,
            g.lay,    g.ss,      g.status,          g.substat,  g.open,     g.consign, g.noninvt,
            g.bundle, g.disposed};
}
// Both tables take the same fields, so one list of values serves whichever of them the firearm
// goes to.
Inserter item_inserter(store::Database& db, bool history) {
    return Inserter(db, history ? u"invt_history" : u"invt",
                    {"item", "catid", "desc", "itemdate", "origtype", "pawn", "sellpawn", "lay",
                     "ss", "status", "substat", "open", "consign", "noninvt", "bundle",
                     "disposed"});
}

// Must follow the field list of gun_inserter() place by place, 41 values for 41 fields. A firearm
// without a disposition gives empty texts and NULL dates for the second party.
QVariantList gun_values(const Firearm& g) {
    const Model& m = *g.model;
    const bool imported = m.country[0] != '\0';
    return {g.item,
            g.gunnum,
            g.tavix,
            g.g4473,
            g.serial,
            QString::fromLatin1(m.maker),
            QString::fromLatin1(m.model),
            QString::fromLatin1(m.caliber),
            imported ? QStringLiteral("CENTURY ARMS") : QString(),
            QString::fromLatin1(m.country),
            QString::fromLatin1(m.type),
            g.isnew,
            g.g3310,
            g.barrel,
            QString::fromLatin1(m.action),
            g.finish,
            QString::fromLatin1(m.ncic),
            g.note,
            g.adate,
            g.acq.first,
            g.acq.middle,
            g.acq.last,
            g.acq.street,
            g.acq.csz,
            g.acq.idtype,
            g.acq.dln,
            g.acq.dlnsta,
            g.acq.dlnexp,
            g.acq.vendor,
            g.ddate,
            g.disp.first,
            g.disp.middle,
            g.disp.last,
            g.disp.street,
            g.disp.csz,
            g.disp.idtype,
            g.disp.dln,
            g.disp.dlnsta,
            g.disp.dlnexp,
            g.disp.ss,
            g.review};
}
// Names starting with guna belong to the party the firearm came from; the matching names without
// that a, such as gunfirst beside gunafirst, belong to the one it went to.
Inserter gun_inserter(store::Database& db) {
    return Inserter(
        db, u"invt_guns",
        {"item",       "gunnum",    "tavix_num",  "gun4473",    "serial",     "gunman",
         "gunmod",     "guncal",    "gunimport",  "gunimportc", "guntype",    "gunnew",
         "gun3310",    "gunbarrel", "gunaction",  "gunfinish",  "gunmanncic", "gunnote",
         "gunadate",   "gunafirst", "gunamid",    "gunalast",   "gunaadd",    "gunacsz",
         "gunaidtype", "gunadln",   "gunadlnsta", "gunadlnexp", "vendoritem", "gundate",
         "gunfirst",   "gunmid",    "gunlast",    "gunadd",     "guncsz",     "gunidtype",
         "gundln",     "gundlnsta", "gundlnexp",  "gunss",      "atf_review"});
}

QVariantList form_values(const Form& f) {
    const Party& b = f.buyer;
    const QStringList csz = b.csz.split(u' ');
    const bool certified = f.num != 0;
    const bool transferred =
        f.estatus == 4 || f.estatus == 5 || f.estatus == 9 || f.estatus == 12 || f.estatus == 14;
    return {f.event, f.num, f.sub, f.type, f.biz,
            f.biz ? QStringLiteral("DEMO HOLDINGS LLC") : QString(), b.last, b.first, b.middle,
            f.date, f.time, f.user, b.ss,
            b.idtype > 0 && b.idtype < 8 ? QStringLiteral("DRIVER'S LICENSE") : QString(), b.dln,
            b.dlnsta, f.e27a, QStringLiteral("DEMO"), transferred ? f.date : QDate(), f.fee,
            f.fee_void, f.printed, f.paperless, f.estatus, f.estatus, b.street, csz.value(0),
            csz.value(1), csz.value(2),
            // The buyer's answers of a certified form: a citizen who answered every question No
            // but 21.a, with no one's help.
            certified, certified, certified ? f.date : QDate(), certified, certified, certified,
            certified, certified, certified, certified, certified, certified, certified, certified,
            certified, certified, certified, certified};
}
Inserter form_inserter(store::Database& db) {
    return Inserter(db, u"tavix_forms",
                    {"event",    "tavix_num", "tavix_sub", "type",     "e8_4biz",    "e8_name",
                     "e9_last",  "e9_frst",   "e9_mid",    "date",     "time",       "user",
                     "ss",       "e26a_type", "e26a_num",  "e26a_ia",  "e27a_date",  "e27b_num",
                     "e36_dot",  "nics_fee",  "void",      "eprinted", "epaperless", "estatus",
                     "exstatus", "e10_add1",  "e10_cit1",  "e10_sta1", "e10_zip1",   "e19_usa",
                     "eb_cert",  "eb_date",   "eb_rw_n",   "e21a_y",   "e21m1_n",    "e21b_n",
                     "e21c_n",   "e21d_n",    "e21e_n",    "e21f_n",   "e21g_n",     "e21h_n",
                     "e21i_n",   "e21j_n",    "e21k_n",    "e21l_n",   "e21n_n"});
}

// The codes not named here, such as RCVR, PGF and SUPR, fall through to "Other Firearm". The
// results are literals, so the pointers stay valid.
const char* type_text(const char* code) {
    const QString c = QString::fromLatin1(code);
    if (c == u"PIST" || c == u"REVL" || c == u"DERR") {
        return "Handgun";
    }
    if (c == u"RIFL" || c == u"SHOT") {
        return "Long Gun";
    }
    return "Other Firearm";
}

bool handgun(const Firearm& g) {
    return QLatin1String(type_text(g.model->type)) == u"Handgun";
}

// In the demo's sales a form with this status leaves its firearm untransferred, so the item stays
// in the live table.
constexpr int status_delayed = 8;

} // namespace

// Ties the dates to the current day; the overload below takes the day as a parameter, so a caller
// can get the same dates again.
bool seed_demo_store(store::Database& db, const QString& data_dir, QTextStream& log) {
    return seed_demo_store(db, data_dir, log, QDate::currentDate());
}

bool seed_demo_store(store::Database& db, const QString& data_dir, QTextStream& log,
                     const QDate& today) {
    Rng rng(4473);
    Counters c;
    c.item = 100000;
    c.gunnum = 0;
    c.ticket = 20000;
    c.form = 1000;
    c.event = 50000;
    c.paper = 7000;
    if (!db.begin_exclusive()) {
        return false;
    }
    auto fail = [&](const QString& why) {
        log << "  demo: " << why << "\n";
        db.rollback();
        return false;
    };

    std::vector<Firearm> guns;
    std::vector<Form> forms;
    constexpr int n_guns = 3000;
    guns.reserve(n_guns + 10);
    forms.reserve(2000);
    for (int i = 0; i < n_guns; ++i) {
        guns.push_back(new_firearm(rng, c, today));
    }
    // Dispositions: every item status and police sub-status, transfers on Tavix forms (in every
    // status that transfers), on paper forms and to licensees.
    for (size_t i = 0; i < guns.size(); ++i) {
        Firearm& g = guns[i];
        const int roll = rng.below(100);
        const QDate out = g.adate.addDays(5 + rng.below(25));
        if (roll < 18) {
            g.status = QStringLiteral("I");
            g.consign = rng.chance(15);
            g.noninvt = rng.chance(5);
            g.bundle = rng.chance(5) ? 1 + rng.below(40) : 0;
        } else if (roll < 21) {
            g.status = QStringLiteral("G");
            g.ss = QStringLiteral("GUN-MA-NUAL");
            g.noninvt = true;
            transfer(g, private_party(rng, static_cast<int>(g.item) + 7), out);
            g.g4473 = ++c.paper;
        } else if (roll < 68) {
            const bool layaway = roll >= 63;
            g.status = layaway ? QStringLiteral("L") : QStringLiteral("S");
            g.sellpawn = ++c.ticket;
            if (layaway) {
                g.lay = ++c.ticket;
            }
            const int how = rng.below(100);
            if (how < 12) {
                transfer(g, licensee_party(rng), out); // to another licensee, no form
            } else if (how < 27) {
                transfer(g, private_party(rng, static_cast<int>(g.item) + 3), out);
                g.g4473 = ++c.paper;
            } else {
                const bool recent = rng.chance(8);
                const QDate day = recent ? today.addDays(-rng.below(7)) : out;
                Form f = new_form(rng, c, day, private_party(rng, static_cast<int>(g.item) + 5));
                f.type = layaway ? QStringLiteral("L") : QStringLiteral("S");
                const int s = rng.below(100);
                if (recent) {
                    f.estatus = status_delayed;
                } else if (s < 70) {
                    f.estatus = 5;
                } else if (s < 78) {
                    f.estatus = 4;
                } else if (s < 88) {
                    f.estatus = 9;
                    f.first_status = status_delayed;
                    f.sub = 1;
                } else if (s < 94) {
                    f.estatus = 14;
                    f.first_status = status_delayed;
                    f.sub = 1;
                } else {
                    f.estatus = 12;
                    f.first_status = status_delayed;
                    f.sub = 2;
                }
                if (f.sub == 0 && rng.chance(10)) {
                    f.sub = 1 + rng.below(2); // corrections by the store
                }
                if (f.estatus == status_delayed) {
                    g.ddate = QDate();
                } else {
                    transfer(g, f.buyer, day);
                }
                g.tavix = f.num;
                f.guns.push_back(&g);
                // Two handguns on one form: a Form 3310 for the pair.
                if (i + 1 < guns.size() && handgun(g) && handgun(guns[i + 1]) && rng.chance(20)) {
                    Firearm& second = guns[++i];
                    second.status = g.status;
                    second.sellpawn = g.sellpawn;
                    second.lay = g.lay;
                    second.tavix = f.num;
                    if (f.estatus != status_delayed) {
                        transfer(second, f.buyer, day);
                    }
                    g.g3310 = second.g3310 = true;
                    f.guns.push_back(&second);
                }
                forms.push_back(f);
            }
        } else if (roll < 73) {
            g.status = QStringLiteral("1");
            g.substat = rng.below(4); // 0/1 stolen, 2 hold, 3 pickup
            g.disposed = g.substat == 2 ? QDate() : out;
            g.history = g.substat != 2;
        } else if (roll < 75) {
            g.status = QStringLiteral("2");
        } else if (roll < 77) {
            g.status = QStringLiteral("3");
        } else if (roll < 88) {
            g.status = QString();
            g.open = true; // in pawn
            g.origtype = QStringLiteral("P");
        } else {
            g.status = QString();
            g.origtype = QStringLiteral("P");
            // Redeemed: the pawner takes it back, on a Tavix redemption form or a paper one.
            if (rng.chance(60)) {
                Form f = new_form(rng, c, out, g.acq.vendor ? private_party(rng, 9) : g.acq);
                f.type = QStringLiteral("D");
                f.estatus = 5;
                g.tavix = f.num;
                transfer(g, f.buyer, out);
                f.guns.push_back(&g);
                forms.push_back(f);
            } else {
                transfer(g, g.acq, out);
                g.g4473 = ++c.paper;
            }
        }
        g.review = rng.chance(1);
        if (rng.chance(3)) {
            g.note = QStringLiteral("Scope and sling included");
        }
    }

    // Events that never transferred a firearm: stops, denials, cancellations, voided and
    // incomplete forms, and recent delayed checks still waiting.
    constexpr std::array<int, 10> lost = {1, 2, 3, 6, 7, 10, 11, 13, 15, 8};
    for (int k = 0; k < 150; ++k) {
        const Firearm& wanted = guns[static_cast<size_t>(rng.below(n_guns))];
        const int status = lost[static_cast<size_t>(k) % lost.size()];
        const QDate day = status == status_delayed || status == 15 ? today.addDays(-rng.below(12))
                                                                   : today.addDays(-rng.below(700));
        Form f = new_form(rng, c, day, private_party(rng, 7000 + k));
        f.estatus = status;
        if (status >= 10 && status <= 13) {
            f.first_status = status_delayed;
            f.sub = 1;
        }
        f.guns.push_back(&wanted);
        forms.push_back(f);
    }
    // Training forms count down from -1; one event never got a number or a status.
    for (int k = 1; k <= 4; ++k) {
        Form f = new_form(rng, c, today.addDays(-k * 11), private_party(rng, 8000 + k));
        f.num = -k;
        --c.form;
        f.type = QStringLiteral("T");
        forms.push_back(f);
    }
    {
        Form f = new_form(rng, c, today.addDays(-40), private_party(rng, 8100));
        f.num = 0;
        --c.form;
        f.estatus = 0;
        forms.push_back(f);
    }

    Inserter items_live = item_inserter(db, false);
    Inserter items_hist = item_inserter(db, true);
    Inserter gun_rows = gun_inserter(db);
    Inserter police =
        Inserter(db, u"polcinvt",
                 {"item", "status", "complaint", "department", "pofficer", "shoplift", "pickup"});
    int police_count = 0;
    for (const Firearm& g : guns) {
        Inserter& items = g.history ? items_hist : items_live;
        if (!items.row(item_values(g))) {
            return fail(items.error());
        }
        if (!gun_rows.row(gun_values(g))) {
            return fail(gun_rows.error());
        }
        if (g.status == u"1" && g.substat != 2) {
            const bool stolen = g.substat < 2;
            const bool missing = rng.chance(15); // an unfinished police record
            QVariantList v = {
                g.item,
                stolen ? 1 : 3,
                missing ? QString()
                        : QStringLiteral("%1-%2").arg(stolen ? "ATF" : "PD").arg(g.item),
                missing && !stolen ? QString() : QStringLiteral("LUBBOCK PD"),
                QStringLiteral("OFC. %1").arg(QString::fromLatin1(rng.pick(last_names))),
                stolen ? g.disposed : QDate(),
                stolen ? QDate() : g.disposed};
            if (!police.row(v)) {
                return fail(police.error());
            }
            ++police_count;
        }
    }
    log << "  invt, invt_history, invt_guns: " << guns.size() << " demo firearms\n";
    log << "  polcinvt: " << police_count << " police records\n";

    // Customers: every party of the demo that the store knows by customer number.
    Inserter cust(db, u"cust",
                  {"ss", "first", "middle", "last", "vendor", "address", "city", "state", "zip"});
    QSet<QString> seen;
    auto add_customer = [&](const Party& p) {
        if (p.ss.isEmpty() || seen.contains(p.ss)) {
            return true;
        }
        seen.insert(p.ss);
        const QStringList csz = p.csz.split(u' ');
        return cust.row({p.ss, p.first, p.middle, p.last, p.vendor, p.street, csz.value(0),
                         csz.value(1), csz.value(2)});
    };
    for (const Form& f : forms) {
        if (!add_customer(f.buyer)) {
            return fail(cust.error());
        }
    }
    for (const Firearm& g : guns) {
        if (!add_customer(g.acq)) {
            return fail(cust.error());
        }
    }
    log << "  cust: " << seen.size() << " customers\n";

    Inserter form_rows = form_inserter(db);
    Inserter lines(db, u"tavix_guns",
                   {"event", "tavix_num", "gunline", "gunman", "gunmod", "serial", "guntype",
                    "guncal", "item", "guntype2"});
    Inserter edits(db, u"tavix_edits",
                   {"tavix_num", "tavix_sub", "date", "time", "user", "estatus", "edits"});
    Inserter pawn(db, u"pawn", {"tavix_num", "pawn", "origtype", "ss", "date", "amount"});
    int edit_count = 0;
    for (const Form& f : forms) {
        if (!form_rows.row(form_values(f))) {
            return fail(form_rows.error());
        }
        int line = 0;
        for (const Firearm* g : f.guns) {
            const Model& m = *g->model;
            if (!lines.row({f.event, f.num, ++line, QString::fromLatin1(m.maker),
                            QString::fromLatin1(m.model), g->serial,
                            QString::fromLatin1(type_text(m.type)), QString::fromLatin1(m.caliber),
                            g->item, QString::fromLatin1(m.type)})) {
                return fail(lines.error());
            }
        }
        if (f.num != 0 && !pawn.row({f.num, f.guns.empty() ? 0 : f.guns.front()->sellpawn, f.type,
                                     f.buyer.ss, f.date, 150 + rng.below(900)})) {
            return fail(pawn.error());
        }
        if (f.num <= 0) {
            continue;
        }
        for (int v = 0; v <= f.sub; ++v) {
            const bool last = v == f.sub;
            const int status = last ? f.estatus : f.first_status;
            QString text =
                v == 0 ? QStringLiteral("Form certified by the buyer; NICS check initiated.")
                       : QStringLiteral("NICS status updated to %1.").arg(status);
            if (v > 0 && status == f.first_status) {
                text = QStringLiteral("Store corrected item 26a (identification number).");
            }
            if (!edits.row({f.num, v, f.date.addDays(v * 2), f.time, f.user, status, text})) {
                return fail(edits.error());
            }
            ++edit_count;
        }
    }
    log << "  tavix_forms: " << forms.size() << " forms, tavix_edits: " << edit_count
        << " versions\n";

    Inserter gun_edits(db, u"gun_edits", {"event", "item", "date", "time", "user", "changes"});
    Inserter checks(db, u"incklog",
                    {"item", "date", "time", "user", "fee", "approval", "decline", "origtype"});
    int n_edits = 0;
    int n_checks = 0;
    for (const Firearm& g : guns) {
        if (rng.chance(6)) {
            if (!gun_edits.row(
                    {++c.event, g.item, g.adate.addDays(1 + rng.below(20)),
                     QStringLiteral("10:15:00"), QString::fromLatin1(rng.pick(users)),
                     QStringLiteral("Serial # corrected from %1X to %1").arg(g.serial)})) {
                return fail(gun_edits.error());
            }
            ++n_edits;
        }
        if (g.g4473 != 0 || (g.open && rng.chance(20))) {
            if (!checks.row({g.item, g.ddate.isValid() ? g.ddate : g.adate,
                             QStringLiteral("11:30:00"), QString::fromLatin1(rng.pick(users)), 2.0,
                             nics_number(rng), rng.chance(3), g.origtype})) {
                return fail(checks.error());
            }
            ++n_checks;
        }
    }
    log << "  gun_edits: " << n_edits << " firearm edits, incklog: " << n_checks
        << " outside checks\n";

    // The form counter continues after the demo's numbers.
    const store::Table& counter = store::table(u"next4473");
    db.remove(counter, {}, {});
    Inserter next(db, u"next4473", {"next4473"});
    if (!next.row({c.form + 1})) {
        return fail(next.error());
    }
    if (!db.commit()) {
        return false;
    }

    // Each certified form sealed as the station seals it at the hand-over (and its
    // recertification), oldest first: the demo's history is one a store running this version
    // would have, so `ffl verify` holds on it from the start.
    const store::Table& form_table = store::table(u"tavix_forms");
    for (const store::Record& f :
         db.select(form_table, QStringLiteral("tavix_num > 0 AND eb_cert = ?"),
                   {db.to_sql(*form_table.field(u"eb_cert"), true)}, QStringLiteral("tavix_num"))) {
        const qint64 number = f.integer(u"tavix_num");
        // The demo's forms carry no signature images; each seal is dated when it was made.
        auto sealed_on = [&f](const char* field) {
            const QDate day = f.date(QString::fromLatin1(field));
            return QDateTime(day.isValid() ? day : f.date(u"date"), QTime(12, 0));
        };
        const QString machine = QStringLiteral("DEMO-COUNTER");
        if (!coordination::write_seal(db, data_dir, number, coordination::seal_certify, machine, {},
                                      {}, sealed_on("eb_date")) ||
            (f.logical(u"ed_cert") &&
             !coordination::write_seal(db, data_dir, number, coordination::seal_recertify, machine,
                                       {}, {}, sealed_on("ed_date")))) {
            log << "  demo: form " << number << " could not be sealed\n";
            return false;
        }
    }

    // The completed forms of the most recent events (each version, and the Form 3310.4 of a
    // multiple sale of handguns), rendered from their records as event end files them; a few are
    // left in tavix/ itself as the store's program leaves new ones, for the examiner station to
    // file.
    const runtime::FormTexts* texts = shipped_form_texts(nullptr);
    if (texts == nullptr) {
        log << "  demo: the form's wording is not installed; no PDFs\n";
        return true;
    }
    int pdfs = 0;
    const QDir root(data_dir);
    int left_loose = 0;
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        const Form& f = *it;
        // Every multiple sale of handguns is filed, so the demo has Forms 3310.4 to open.
        const bool multiple = f.guns.size() > 1 && f.guns.front()->g3310;
        if (f.num <= 0 || f.estatus == 0 || (pdfs >= 120 && !multiple)) {
            continue;
        }
        QString why;
        auto content = read_form_content(db, data_dir, f.num, &why);
        if (!content) {
            log << "  demo: " << why << "\n";
            return false;
        }
        const bool loose = left_loose < 6 && f.estatus == status_delayed;
        left_loose += loose ? 1 : 0;
        auto put = [&](int version, Document which) {
            QString path = scrutor::tavix_form_filename(data_dir, f.num, version, f.date,
                                                        which == Document::form_3310);
            if (loose) {
                path = QStringLiteral("tavix/") + QFileInfo(path).fileName();
            }
            content->version = version;
            if (!write_form_pdf(*content, *texts, which, root.filePath(path), &why)) {
                log << "  demo: " << why << "\n";
                return false;
            }
            ++pdfs;
            return true;
        };
        for (int v = 0; v <= f.sub; ++v) {
            if (!put(v, Document::form_4473)) {
                return false;
            }
        }
        if (needs_3310(*content) && !put(0, Document::form_3310)) {
            return false;
        }
    }
    log << "  tavix/: " << pdfs << " rendered forms (" << left_loose << " not yet filed)\n";
    return true;
}

bool seed_firearms(store::Database& db, qint64 count, QTextStream& log,
                   const SeedProgress& progress) {
    QElapsedTimer timer;
    timer.start();
    Rng rng(1000003);
    Counters c;
    auto max_of = [&db](const char* table, const char* field) {
        auto q = db.exec(QStringLiteral("SELECT MAX(") + store::quoted(QString::fromLatin1(field)) +
                         QStringLiteral(") FROM ") + store::quoted(QString::fromLatin1(table)));
        return q && q->next() ? q->value(0).toLongLong() : 0;
    };
    c.item = std::max(
        {max_of("invt", "item"), max_of("invt_history", "item"), max_of("invt_guns", "item")});
    c.gunnum = static_cast<int>(max_of("invt_guns", "gunnum"));
    c.form = static_cast<int>(std::max(max_of("tavix_forms", "tavix_num"), qint64{0}));
    c.event = static_cast<int>(max_of("tavix_forms", "event"));
    c.ticket = 1000000;
    const QDate today = QDate(2026, 6, 30); // a fixed book: the same rows on every run
    if (!db.begin_exclusive()) {
        return false;
    }
    Inserter live = item_inserter(db, false);
    Inserter hist = item_inserter(db, true);
    Inserter guns = gun_inserter(db);
    Inserter forms = form_inserter(db);
    Inserter police(db, u"polcinvt",
                    {"item", "status", "complaint", "department", "pofficer", "shoplift"});
    // A pool of buyers keeps the text formatting out of the loop.
    std::vector<Party> buyers;
    for (int k = 0; k < 8192; ++k) {
        buyers.push_back(private_party(rng, k));
    }
    auto buyer = [&]() -> const Party& { return buyers[static_cast<size_t>(rng.below(8192))]; };
    for (qint64 i = 0; i < count; ++i) {
        if (progress && (i % 4096 == 0)) {
            progress(i, count);
        }
        Firearm g = new_firearm(rng, c, today, &buyer());
        const int roll = rng.below(100);
        const QDate out = g.adate.addDays(3 + rng.below(20));
        std::optional<Form> form;
        if (roll < 25) {
            g.status = QStringLiteral("I");
        } else if (roll < 70) {
            g.status = QStringLiteral("S");
            g.sellpawn = ++c.ticket;
            Form f = new_form(rng, c, out, buyer());
            f.estatus = rng.chance(5) ? status_delayed : 5;
            g.tavix = f.num;
            transfer(g, f.buyer, out);
            form = f;
        } else if (roll < 80) {
            g.status = QStringLiteral("S");
            g.sellpawn = ++c.ticket;
            transfer(g, buyer(), out);
            g.g4473 = ++c.paper;
        } else if (roll < 82) {
            g.status = QStringLiteral("1");
            g.substat = 1;
            g.history = true;
        } else if (roll < 90) {
            g.status = QString();
            g.open = true;
        } else {
            g.status = QString();
            transfer(g, g.acq, out);
        }
        if (!(g.history ? hist : live).row(item_values(g)) || !guns.row(gun_values(g))) {
            log << "seed: " << (g.history ? hist : live).error() << " " << guns.error() << "\n";
            db.rollback();
            return false;
        }
        if (form && !forms.row(form_values(*form))) {
            log << "seed: " << forms.error() << "\n";
            db.rollback();
            return false;
        }
        if (g.status == u"1" && !police.row({g.item, 1, QStringLiteral("ATF-%1").arg(g.item),
                                             QStringLiteral("LUBBOCK PD"),
                                             QStringLiteral("OFC. DEMO"), g.adate.addDays(40)})) {
            log << "seed: " << police.error() << "\n";
            db.rollback();
            return false;
        }
    }
    if (!db.commit()) {
        return false;
    }
    if (progress) {
        progress(count, count);
    }
    log << "seeded " << count << " firearms in " << timer.elapsed() << " ms\n";
    return true;
}

bool seed_forms(store::Database& db, qint64 count, QTextStream& log, const QDate& today,
                const SeedProgress& progress) {
    QElapsedTimer timer;
    timer.start();
    Rng rng(4473007);
    Counters c;
    auto max_of = [&db](const char* field) {
        auto q = db.exec(QStringLiteral("SELECT MAX(") + store::quoted(QString::fromLatin1(field)) +
                         QStringLiteral(") FROM tavix_forms"));
        return q && q->next() ? q->value(0).toInt() : 0;
    };
    c.form = std::max(max_of("tavix_num"), 0);
    c.event = max_of("event");
    // Mostly checks that proceeded, a few of every other status (and a code without a text).
    constexpr std::array<std::pair<int, int>, 17> statuses = {{{5, 560},
                                                               {4, 80},
                                                               {9, 80},
                                                               {8, 40},
                                                               {15, 30},
                                                               {0, 10},
                                                               {1, 20},
                                                               {2, 20},
                                                               {3, 20},
                                                               {6, 20},
                                                               {7, 20},
                                                               {10, 20},
                                                               {11, 15},
                                                               {12, 15},
                                                               {13, 15},
                                                               {14, 24},
                                                               {17, 1}}};
    constexpr std::array<const char*, 5> types = {"S", "S", "D", "L", "M"};
    constexpr int years = 6;
    std::vector<Party> buyers;
    for (int k = 0; k < 8192; ++k) {
        buyers.push_back(private_party(rng, 20000 + k));
    }
    if (!db.begin_exclusive()) {
        return false;
    }
    Inserter forms = form_inserter(db);
    int training = 0;
    for (qint64 i = 0; i < count; ++i) {
        // The store makes its events in time order, so the numbers grow with the dates.
        const QDate day = today.addDays(-365 * years + (365 * years * i) / count);
        Form f = new_form(rng, c, day, buyers[static_cast<size_t>(rng.below(8192))]);
        int roll = rng.below(1000);
        for (const auto& [code, weight] : statuses) {
            if (roll < weight) {
                f.estatus = code;
                break;
            }
            roll -= weight;
        }
        f.type = QString::fromLatin1(rng.pick(types));
        if (rng.chance(1)) {
            f.type = QStringLiteral("T"); // training forms count down from -1
            f.num = -(++training);
            --c.form;
        } else if (f.estatus == 0) {
            f.num = 0; // an event that never got a number
            --c.form;
        }
        if (rng.chance(4)) {
            f.printed = f.paperless = false; // saved neither way
        }
        if (f.estatus >= 9 && f.estatus <= 14) {
            f.sub = 1 + rng.below(2);
        }
        if (!forms.row(form_values(f))) {
            log << "seed: " << forms.error() << "\n";
            db.rollback();
            return false;
        }
        if (progress && ((i + 1) % 4096 == 0 || i + 1 == count)) {
            progress(i + 1, count);
        }
    }
    if (!db.commit()) {
        return false;
    }
    log << "seeded " << count << " form events in " << timer.elapsed() << " ms\n";
    return true;
}

bool file_seeded_forms(store::Database& db, const QString& data_dir, qint64 newest,
                       QTextStream& log, const SeedProgress& progress) {
    QElapsedTimer timer;
    timer.start();
    std::vector<std::pair<qint64, int>> forms; // number, current version
    {
        QSqlQuery q(db.connection());
        q.prepare(QStringLiteral("SELECT tavix_num, tavix_sub FROM tavix_forms WHERE tavix_num > 0 "
                                 "AND estatus > 0 ORDER BY tavix_num DESC LIMIT ?"));
        q.addBindValue(newest);
        if (!q.exec()) {
            log << "seed: " << q.lastError().text() << "\n";
            return false;
        }
        while (q.next()) {
            forms.emplace_back(q.value(0).toLongLong(), q.value(1).toInt());
        }
    }
    qint64 done = 0;
    for (const auto& [number, version] : forms) {
        QString why;
        if (!file_form_pdfs(db, data_dir, number, version, nullptr, &why)) {
            log << "seed: form " << number << ": " << why << "\n";
            return false;
        }
        if (progress) {
            progress(++done, static_cast<qint64>(forms.size()));
        }
    }
    log << "filed " << forms.size() << " rendered forms in " << timer.elapsed() << " ms\n";
    return true;
}

int cmd_seed(const QStringList& args, QTextStream& out, QTextStream& err) {
    QString error;
    const auto o = parse_command_options(args,
                                         {QStringLiteral("--data"), QStringLiteral("--firearms"),
                                          QStringLiteral("--forms"), QStringLiteral("--pdfs")},
                                         {QStringLiteral("--quiet")}, "seed", err);
    if (!o) {
        return 1;
    }
    const bool firearms = o->values.contains(QStringLiteral("--firearms"));
    const bool forms = o->values.contains(QStringLiteral("--forms"));
    if (firearms == forms) {
        return fail(err, "seed", QStringLiteral("say --firearms N or --forms N"));
    }
    // Ten times the largest store a benchmark loads; beyond it a seed only fills the disk.
    constexpr qint64 most_records = 10'000'000;
    const QString option = firearms ? QStringLiteral("--firearms") : QStringLiteral("--forms");
    const auto n = whole_number(option, o->value(option), 1, most_records, &error);
    if (!n) {
        return fail(err, "seed", error);
    }
    auto db = open_folder(*o, "seed", err);
    if (!db) {
        return 1;
    }
    // Rendering takes about 15 ms a form: the newest are filed one by one from their records,
    // so a large seed does not spend hours on files nobody opens.
    qint64 pdfs = default_seeded_pdfs;
    if (o->values.contains(QStringLiteral("--pdfs"))) {
        if (!forms) {
            return fail(err, "seed", QStringLiteral("--pdfs belongs to --forms"));
        }
        const QString v = o->value(QStringLiteral("--pdfs"));
        const auto p = v == u"all"
                           ? std::optional<qint64>(most_records)
                           : whole_number(QStringLiteral("--pdfs"), v, 0, most_records, &error);
        if (!p) {
            return fail(err, "seed", error);
        }
        pdfs = *p;
    }
    Progress progress(
        QStringLiteral("seed"),
        forms ? QStringList{QStringLiteral("form events"), QStringLiteral("forms filed")}
              : QStringList{QStringLiteral("firearms")},
        o->has(QStringLiteral("--quiet")));
    const SeedProgress shown = [&progress](qint64 done, qint64 total) { progress(done, total); };
    if (forms) {
        return seed_forms(*db, *n, out, QDate::currentDate(), shown) &&
                       (pdfs == 0 || file_seeded_forms(*db, o->data_folder(), pdfs, out, shown))
                   ? 0
                   : 1;
    }
    return seed_firearms(*db, *n, out, shown) ? 0 : 1;
}

} // namespace ffl
