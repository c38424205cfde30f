#pragma once
// A customer station driven without a window, and the store's side of the shared tables.

#include "coordination/registry.h"
#include "runtime/dialogs.h"
#include "tavix/enabling.h"
#include "tavix/station_logic.h"
#include "tests/support/data_folder.h"
#include "tests/support/store_event.h"

#include <gtest/gtest.h>

namespace spine_support {

inline const QString station = QStringLiteral("COUNTER2");

// What the store's FFL application writes.
class StoreSide {
public:
    explicit StoreSide(store::Database& db) : db_(db), registry(db), control(db) {}

    // The control record, the form record and `lines` firearm lines, then the station's event.
    void start_event(qint64 event, const QString& status, const QString& type = QStringLiteral("S"),
                     qint64 tavix_num = 0, int lines = 1,
                     const QString& last = QStringLiteral("BUYER")) {
        testing_support::write_store_event(db_, {.event = event,
                                                 .status = status,
                                                 .type = type,
                                                 .tavix_num = tavix_num,
                                                 .fflmach = QStringLiteral("Front Desk"),
                                                 .form = tavix_num == 0,
                                                 .lines = lines,
                                                 .last = last});
        if (::testing::Test::HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(registry.set_event(station, event));
    }
    // More firearm lines of a sale, numbered from 1 again.
    void add_guns(qint64 event, qint64 tavix_num, int lines) {
        testing_support::write_store_guns(db_, event, tavix_num, lines);
    }
    // A certified form from an earlier event, for recertification and edits.
    void old_form(qint64 tavix_num, int lines) {
        testing_support::write_store_form(db_, 1, tavix_num, QStringLiteral("CERTIFIED"), lines);
    }

    store::Database& db_;
    coordination::Registry registry;
    coordination::Control control;
};

class StationLogicFixture : public ::testing::TestWithParam<store::Engine> {
protected:
    StationLogicFixture()
        : folder(GetParam()), store_db(folder.open()), ffl(*store_db),
          logic(folder.db(), dialogs, state, folder.path(), station) {
        auto& h = logic.hooks();
        h.show_page = [this](const QString& page) {
            shown.push_back(page);
            logic.page_activated(page); // what the screen's page activation does
        };
        h.refresh_pages = [this](const QStringList& pages) { refreshed.push_back(pages); };
        h.release = [this] { ++releases; };
        h.set_controls = [this] { ++set_controls; };
        h.focus_control = [this](const QString& path) { focused.push_back(path); };
        logic.set_clock([] { return QTime(15, 7, 42); });
    }

    void start() { ASSERT_TRUE(logic.start()); }
    // One tick; returns the pages shown during it.
    std::vector<QString> tick() {
        shown.clear();
        refreshed.clear();
        logic.poll_tick();
        return shown;
    }
    coordination::StationRow row() { return ffl.registry.poll(station); }
    // Whether the enabling rules show the cancel button now.
    bool exit_shown() {
        return tavix::set_controls(state, {}).at(QStringLiteral("cmd_exit")).visible;
    }

    testing_support::DataFolder folder;
    std::unique_ptr<store::Database> store_db;
    StoreSide ffl;
    runtime::ScriptedDialogs dialogs;
    tavix::StationState state;
    tavix::StationLogic logic;
    std::vector<QString> shown;
    std::vector<QStringList> refreshed;
    std::vector<QString> focused;
    int releases = 0;
    int set_controls = 0;
};

} // namespace spine_support
