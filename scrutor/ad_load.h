#pragma once
// Loading the whole A & D book: every category-2 item of `invt_history`, then of `invt`, merged
// with its `invt_guns` details and linked to its form and police record. Each table's range of
// item numbers is cut into parts that several connections read at once, all in one snapshot
// (SQLite: one read transaction per connection; PostgreSQL: an exported snapshot), and their
// rows are streamed straight into the packed records in the book's load order. One joined query
// on one connection is what the QtSql reader uses, and what a failed engine read falls back to.

#include "scrutor/ad_format.h"
#include "scrutor/ad_record.h"
#include "store/database.h"

#include <QString>
#include <QVariantList>
#include <functional>

struct pg_conn; // libpq's PGconn
struct sqlite3;

namespace scrutor {

// The engine's own connection under the QtSql one (at most one of them is set). Take it again
// after any statement on that connection: a statement that found the server gone opens the
// connection anew, and the handle taken before is then freed.
struct EngineHandle {
    sqlite3* sqlite = nullptr;
    pg_conn* pg = nullptr;
};
EngineHandle engine_handle(store::Database& db);
// The schema search of a PostgreSQL QtSql connection, for readers on connections of their own.
QByteArray pg_search_path(store::Database& db);

// The joined query, in the book's load order (the benchmark reads the same rows bare).
QString ad_book_query(store::Engine engine = store::Engine::sqlite);
// The same of one table's firearms (`invt_history`, else `invt`) with item numbers in a range
// (two bound values), for the benchmark's floor. With `ties` false the rows come by item alone:
// a part as the SQLite loader reads it (it reads an item whose rows repeat again, in order).
QString ad_book_range_query(bool history, store::Engine engine = store::Engine::sqlite,
                            AdColumns columns = AdColumns::all, bool ties = true);

// A new libpq connection made as `like` was (server, database, role, the password libpq found),
// for the readers of the book and the benchmark's floor; check its status before use.
pg_conn* pg_connect_like(pg_conn* like);

// Fills the browser's working fields of one record: `dis`, `dis_to`, "Acquisition From", the
// status text, `in_house`, `tagmove`.
void compute_working_fields(AdBook& book, size_t index, const AdSettings& settings);
// The same with `dis_to` kept in another arena (one thread's, for the book to take over).
void compute_working_fields(AdBook& book, size_t index, const AdSettings& settings,
                            StringArena& strings);

// Rows read so far and rows expected, called now and then while the book loads.
using AdLoadProgress = std::function<void(qint64 read, qint64 expected)>;

// How the rows are read: through the engine's own interface (the `sqlite3*` or `PGconn*` of the
// QtSql connection: a statement on SQLite, COPY on PostgreSQL), or through QtSql alone, which
// is also what a failed engine read falls back to. Both give the same book.
enum class AdReader { engine, qtsql };

// Whether the connection's engine can be read through its own interface (else QtSql reads).
bool engine_reader_available(store::Database& db);

// The book is read in pieces of about `piece_rows` firearms, several at once, with the fields
// `columns` asks for.
AdBook load_ad_book(store::Database& db, const AdSettings& settings,
                    const AdLoadProgress& progress = {}, AdReader reader = AdReader::engine,
                    qint64 piece_rows = 16384, AdColumns columns = AdColumns::all);

// Has the process give buffers of a megabyte or more back to the system as soon as they are
// freed. By default the C library raises that limit to the largest buffer freed so far, and
// keeps the space of smaller ones in its heap for good: a book of a million firearms, which
// builds its orders' keys (several megabytes each) on several threads at once after it loads,
// would hold some 45 bytes a firearm more from then on. Called once at start-up by the programs
// that open the book.
void hand_back_large_buffers();

// What the A & D texts need of the settings that start-up read.
AdSettings ad_settings_of(const runtime::Settings& settings);

// Refreshes one record from the store, as "View Highlighted Firearm Record" does before the
// record view opens: its `invt` record, else its `invt_history` record, merged with its details
// and linked anew to its form and police record, working fields recomputed. False (the record
// unchanged) when neither table holds the item.
bool refresh_ad_record(store::Database& db, AdBook& book, size_t rec, const AdSettings& settings);

// A book of the one firearm `item` as the record view's working copy would be: the record
// refreshed from the store. Empty when the store has no firearm of that item number.
AdBook load_ad_item(store::Database& db, qint64 item, const AdSettings& settings);

} // namespace scrutor
