#pragma once
// Seals of certified forms (`tavix_seals`). When the buyer certifies, recertifies or renews a
// certification, the customer station records what the form then said: the SHA-256 of the
// canonical text of its Section B and D answers (and one per answer, so a check can name the
// item that changed), the SHA-256 of each signature image the form shows, and the hash of the
// previous seal, so that a seal removed or altered breaks the chain. Fields the store writes
// later (Sections C-E, statuses, fees, the version number) are not sealed.
//
// The console's `ffl verify` and the examiner's form browser check seals with this same code.

#include "store/database.h"
#include "store/record.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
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

// The sealed fields of the form record, in table order: Section B from the business entity to
// the certification date, then Section D.
const QStringList& sealed_fields();
// "field=value" lines of those fields, values as stored (text trimmed, logicals 0/1, dates
// YYYY-MM-DD, empty for none).
QString canonical_answers(const store::Record& form);

// Writes a seal of form `tavix_num` as its record and images are now. Seals are chained in one
// exclusive transaction, so two stations sealing at once still make one chain. False when the
// form was not found or the write failed (the failure went to the error hook).
bool write_seal(store::Database& db, const QString& data_dir, qint64 tavix_num, const QString& kind,
                const QString& machine, const std::vector<SealImage>& images,
                const QDateTime& now = QDateTime::currentDateTime());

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
    std::vector<qint64> unsealed;  // certified forms that have no seal (written before seals)
    std::vector<SealFault> faults; // empty when every seal holds
    bool holds() const { return faults.empty(); }
};

// Recomputes every seal and the chain, and compares each form's latest seal with its record
// and images now.
SealReport verify_seals(store::Database& db, const QString& data_dir);

enum class SealState {
    holds,    // the latest seal of the form matches its record and images
    changed,  // answers or images differ from the seal, or the seal itself was altered
    unsealed, // the form has no seal
};

// The mark of one form of the examiner's form browser: `form` is its row of `tavix_forms`.
SealState seal_state(store::Database& db, const QString& data_dir, const store::Record& form,
                     SealFault* fault = nullptr);
// The same for form `tavix_num` as long as its record still carries version `version`
// (`tavix_sub`); nullopt when there is no such form or it has another version now.
std::optional<SealState> seal_holds(store::Database& db, const QString& data_dir, qint64 tavix_num,
                                    int version);

} // namespace coordination
