#pragma once
// Seals of certified forms (`tavix_seals`). When the buyer certifies, recertifies or renews a
// certification, the customer station records, in the same transaction as the hand-over, what
// the form then said: the SHA-256 of the canonical text of its Section A answers (questions
// 6-8), its Section B and D answers and its firearm lines (line, maker, model, serial, type,
// caliber), one hash per item so a check can name the item that changed, the SHA-256 of each
// signature image the form shows, and the hash of the previous seal, so that a seal removed or
// altered breaks the chain. Fields the store writes later (Sections C-E, statuses, fees, the
// version number, the lines' inventory items) are not sealed.
//
// The chain begins at the row of `tavix_sealing` (when sealing began): every form certified
// after it must have a seal. The hashes carry no secret, so whoever can write the database can
// recompute the chain from some seal on; its head (count and hash), written down outside the
// database, is what proves later that the history up to it was not rewritten.
//
// The console's `ffl verify` and the examiner's form browser check seals with SealCheck.

#include "store/database.h"
#include "store/record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace coordination {

// Why a seal was written.
inline const QString seal_certify = QStringLiteral("certify");
inline const QString seal_recertify = QStringLiteral("recertify");
inline const QString seal_renew = QStringLiteral("renew"); // certification renewed in an edit
inline const QString seal_edit = QStringLiteral("edit");   // the buyer finished editing
inline const QString seal_signature = QStringLiteral("signature"); // signed again after sealing

// A signature image the form shows: its kind (ec, er, e1, e2) and its path relative to the data
// folder (the station's file-name helper gives it).
struct SealImage {
    QString kind;
    QString path;
};

// The sealed fields of the form record, in table order: Section A (questions 6-8), Section B
// from the business entity to the certification date, then Section D.
const QStringList& sealed_fields();
// The sealed fields of each of the form's lines of `tavix_guns`.
const QStringList& sealed_gun_fields();

// Writes a seal of form `tavix_num` as its record, firearm lines and images are now. Seals are
// chained in one exclusive transaction, so two stations sealing at once still make one chain.
// `together` (the hand-over) runs first in that same transaction: both are stored or neither.
// False when the form was not found, `together` failed or the write failed (the failure went
// to the error hook).
bool write_seal(store::Database& db, const QString& data_dir, qint64 tavix_num, const QString& kind,
                const QString& machine, const std::vector<SealImage>& images,
                const std::function<bool()>& together = {},
                const QDateTime& now = QDateTime::currentDateTime());

// The end of the chain as an inspector writes it down: how many seals it holds and the hash
// the next seal will chain to. Written "COUNT:HASH".
struct SealHead {
    qint64 seals = 0;
    QString sha256;
    QString text() const { return QString::number(seals) + u':' + sha256; }
    // "COUNT:HASH" with at least `min_hash_digits` hex digits of the hash; nullopt otherwise.
    static std::optional<SealHead> parse(const QString& text);
    static constexpr int min_hash_digits = 16;
};

// What a check found wrong with one form, or with the chain at one seal.
struct SealFault {
    qint64 seal_id = 0;
    qint64 tavix_num = 0; // 0 for a fault of the chain itself
    QString what;         // one line
    QStringList items;    // the answers or images that changed (field names, "image ec")
};

struct SealReport {
    int seals = 0;
    int forms = 0;                 // forms with a seal
    std::vector<qint64> unsealed;  // certified before sealing began: no seal expected
    std::vector<qint64> pending;   // certified at a station that has not handed them over yet
    std::vector<SealFault> faults; // empty when every seal holds
    SealHead head;
    QDate began; // when sealing began; invalid when that record is gone
    bool holds() const { return faults.empty(); }
};

enum class SealState {
    holds,    // every seal of the form holds and its latest matches its record and images
    changed,  // answers, lines or images differ from the seal, or a seal of it was altered
    missing,  // certified after sealing began and handed over, but it has no seal
    unsealed, // no seal is expected: not certified, certified before sealing began, or not
              // handed over yet
};

// The one rule behind `ffl verify` and the form browser's seal mark: a form's faults are found
// by the same code for both, so both name the same form.
class SealCheck {
public:
    SealCheck(store::Database& db, QString data_dir);

    // Every seal, the chain from where sealing began and every certified form. With `since`,
    // also that this earlier head is still the chain's beginning (nothing up to it removed or
    // rewritten).
    SealReport verify_all(const std::optional<SealHead>& since = std::nullopt);
    // One form (its row of `tavix_forms`): the faults verify_all reports of it.
    SealState state(const store::Record& form, SealFault* fault = nullptr);
    // The chain's head now.
    SealHead head();

    // The row of when sealing began, and one seal as the chain sees it (seals.cpp).
    struct Anchor;
    struct Link;

private:
    std::optional<Anchor> read_anchor(std::vector<SealFault>* faults);
    std::vector<Link> read_links();
    SealHead head_after(const std::vector<Link>& links, size_t count,
                        const std::optional<Anchor>& anchor) const;
    void check_chain(const std::vector<Link>& links, const std::optional<Anchor>& anchor,
                     std::vector<SealFault>& faults) const;
    void check_since(const std::vector<Link>& links, const std::optional<Anchor>& anchor,
                     const SealHead& since, std::vector<SealFault>& faults) const;
    // The faults of form `number`: `form` its record (nullopt when gone), `seals` its seals in
    // order, `lines` its firearm lines, `handed_over` whether its station has handed it over.
    enum class Expect { sealed, before_sealing, not_handed_over };
    std::vector<SealFault> form_faults(qint64 number, const std::optional<store::Record>& form,
                                       const std::vector<store::Record>& seals,
                                       const std::vector<store::Record>& lines,
                                       const std::optional<Anchor>& anchor, Expect* expect,
                                       bool control_open_in_cust) const;

    store::Database& db_;
    QString data_dir_;
};

// Shorthands of SealCheck.
SealReport verify_seals(store::Database& db, const QString& data_dir);
SealState seal_state(store::Database& db, const QString& data_dir, const store::Record& form,
                     SealFault* fault = nullptr);
// The same for form `tavix_num` as long as its record still carries version `version`
// (`tavix_sub`); nullopt when there is no such form or it has another version now.
std::optional<SealState> seal_holds(store::Database& db, const QString& data_dir, qint64 tavix_num,
                                    int version);

} // namespace coordination
