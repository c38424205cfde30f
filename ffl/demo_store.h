#pragma once
// The demo store: a store a new user can explore in both stations (firearms in every status,
// vendors and private sellers, licensee transfers, Tavix forms in every status with their
// version histories and PDFs), and a large book of firearms for benchmarks. Deterministic: the
// same call gives the same records.

#include "store/database.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace ffl {

// Adds the demo records to a data folder whose tables and lookup data exist; progress goes to
// `log`. Returns false when a record could not be written.
bool seed_demo_store(store::Database& db, const QString& data_dir, QTextStream& log);
// The same with the demo's dates counted back from `today`.
bool seed_demo_store(store::Database& db, const QString& data_dir, QTextStream& log,
                     const QDate& today);

// How far a long seed has come: (done, total), now and then and at the end.
using SeedProgress = std::function<void(qint64 done, qint64 total)>;

// Adds `count` firearms (items, firearm details, forms, police records) in one transaction.
bool seed_firearms(store::Database& db, qint64 count, QTextStream& log,
                   const SeedProgress& progress = {});

// Adds `count` form events in one transaction, over six years back from `today`: every status
// (mostly NICS Proceed), every transaction type, printed, paperless and neither, a few training
// forms and events without a number. For the form browser's benchmark.
bool seed_forms(store::Database& db, qint64 count, QTextStream& log, const QDate& today,
                const SeedProgress& progress = {});

// Files the rendered form (its current version, and its Form 3310.4 when due) of the `newest`
// numbered forms that have a status, newest first.
bool file_seeded_forms(store::Database& db, const QString& data_dir, qint64 newest,
                       QTextStream& log, const SeedProgress& progress = {});
// How many forms `ffl seed --forms` files unless --pdfs says otherwise.
inline constexpr qint64 default_seeded_pdfs = 200;

// `ffl seed --firearms N | --forms N [--pdfs N|all] [--data DIR]`.
int cmd_seed(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl
