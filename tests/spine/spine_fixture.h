#pragma once
// A customer station driven without a window, and the store's side of the shared tables.

#include "coordination/registry.h"
#include "runtime/dialogs.h"
#include "tavix/enabling.h"
#include "tavix/station_logic.h"
#include "tests/support/data_folder.h"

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
        store::Record c(store::table(u"tavix_control"));
        c.set(u"event", event);
        c.set(u"status", status);
        c.set(u"type", type);
        c.set(u"tavix_num", tavix_num);
        c.set(u"fflmach", QStringLiteral("Front Desk"));
        ASSERT_TRUE(db_.insert(c));
        if (tavix_num == 0) {
            add_form(event, 0, last);
            add_guns(event, 0, lines);
        }
        ASSERT_TRUE(registry.set_event(station, event));
    }
    void add_form(qint64 event, qint64 tavix_num, const QString& last) {
        store::Record f(store::table(u"tavix_forms"));
        f.set(u"event", event);
        f.set(u"tavix_num", tavix_num);
        f.set(u"e9_last", last);
        ASSERT_TRUE(db_.insert(f));
    }
    void add_guns(qint64 event, qint64 tavix_num, int lines) {
        for (int i = 1; i <= lines; ++i) {
            store::Record g(store::table(u"tavix_guns"));
            g.set(u"event", event);
            g.set(u"tavix_num", tavix_num);
            g.set(u"gunline", i);
            g.set(u"serial", QStringLiteral("SN%1").arg(i));
            ASSERT_TRUE(db_.insert(g));
        }
    }
    // A certified form from an earlier event, for recertification and edits.
    void old_form(qint64 tavix_num, int lines) {
        add_form(1, tavix_num, QStringLiteral("CERTIFIED"));
        add_guns(1, tavix_num, lines);
    }

    store::Database& db_;
    coordination::Registry registry;
    coordination::Control control;
};

class StationFixture : public ::testing::TestWithParam<store::Engine> {
protected:
    StationFixture()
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
