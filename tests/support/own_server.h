#pragma once
// A PostgreSQL server of the test's own (scripts/pg.sh), for tests that stop, restart or cut
// off the server: the run's shared server is never disturbed. Stopped and removed at the end.

#include "store/database.h"

#include <QString>
#include <QStringList>
#include <memory>

namespace testing_support {

class OwnServer {
public:
    OwnServer();
    ~OwnServer();
    OwnServer(const OwnServer&) = delete;
    OwnServer& operator=(const OwnServer&) = delete;

    bool ok() const { return ok_; }
    bool halt() const;   // stopped, its data kept
    bool resume() const; // started again on the same port
    bool restart() const;
    // The `ffl init --postgres` argument for its database "postgres".
    QString argument() const;
    std::unique_ptr<store::Database> admin() const;
    // From now on every commit waits, after it was made, for a standby that does not exist:
    // ending a session then loses the answer to a COMMIT that was made. The server's
    // checkpointer puts the setting in force in its own time (seconds on a loaded machine),
    // so a probe commit is watched until it waits. False if none ever did.
    bool hold_commits() const;
    bool release_commits() const;
    // Ends the session of the first commit found waiting for the standby, looking every 10 ms
    // up to `tries` times; true once one was ended. Run on a thread of its own.
    bool end_waiting_commit(int tries) const;

private:
    static bool pg(const QStringList& args);

    QString dir_;
    int port_ = 0;
    bool ok_ = false;
};

} // namespace testing_support
