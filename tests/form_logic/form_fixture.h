#pragma once
// A customer station's form logic over a fresh data folder: one event with its station row,
// control record, form record and two firearm lines; scripted boxes, picker and pad.

#include "coordination/registry.h"
#include "tavix/file_names.h"
#include "tavix/form_logic.h"
#include "tavix/signature_capture.h"
#include "tests/support/data_folder.h"
#include "tests/support/signature_file.h"
#include "tests/support/store_event.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <deque>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace form_testing {

// Plays the user: replies come from fields the test sets beforehand, and what the logic asked or
// showed is kept in order for the test to compare.
class ScriptedRequests : public tavix::FormRequests {
public:
    void message(const QString& text) override { messages.push_back(text); }
    // Answers are used up from the front, one for each question. A question with no answer left
    // fails the test and counts as no, so the run can go on without reading an empty queue; a test
    // thus also proves that nothing further was asked.
    bool question(const QString& text) override {
        questions.push_back(text);
        if (answers.empty()) {
            ADD_FAILURE() << "unexpected question: " << text.toStdString();
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    void help(const QString& text) override { helps.push_back(text); }
    // An empty list gives 0 whatever pick_row holds. Otherwise pick_row is returned as it is, so a
    // test must set it to suit the rows it expects.
    int pick(const std::vector<store::Record>& rows, bool) override {
        ++picks;
        return rows.empty() ? 0 : pick_row;
    }
    // Signs by writing the image where the signature screen would.
    bool capture_signature(const QString& request, const QString& data_dir) override {
        // Recorded before the script decides, so a cancelled screen still shows up as a request.
        signature_requests.push_back(request);
        if (!signs) {
            return false;
        }
        return testing_support::write_signature_file(request, data_dir, "jpeg");
    }
    bool topaz_installed() override { return pad; }
    void discard_keystrokes() override { ++discards; }

    bool pad = false;
    // False plays a user who cancels the signature screen.
    bool signs = true;
    int pick_row = 0;
    int picks = 0;
    int discards = 0;
    std::deque<bool> answers;
    std::vector<QString> messages;
    std::vector<QString> questions;
    std::vector<QString> helps;
    std::vector<QString> signature_requests;
};

inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A business entity with every one of its fields filled in.
inline void fill_business(store::Record& f) {
    f.set(u"e8_4biz", true);
    f.set(u"e8_name", s("Acme Arms"));
    f.set(u"e8_add", s("1 Elm"));
    f.set(u"e8_zip", s("77001"));
    f.set(u"e8_city", s("Houston"));
    f.set(u"e8_stat", s("TX"));
}

// Every answer the completeness rules ask for, for a U.S.-born citizen.
inline void fill_complete(store::Record& f) {
    f.set(u"e9_last", QStringLiteral("Smith"));
    f.set(u"e9_frst", QStringLiteral("Anna"));
    f.set(u"e9_mid", QStringLiteral("NMN"));
    f.set(u"e10_add1", QStringLiteral("12 Main St"));
    f.set(u"e10_zip1", QStringLiteral("77001"));
    f.set(u"e10_cit1", QStringLiteral("Houston"));
    f.set(u"e10_sta1", QStringLiteral("TX"));
    f.set(u"e10_cou1", QStringLiteral("Harris"));
    f.set(u"e10_resy", true);
    f.set(u"e11_usa", true);
    f.set(u"e11_stat", QStringLiteral("Texas"));
    f.set(u"e11_city", QStringLiteral("Houston"));
    f.set(u"e12_feet", 5);
    f.set(u"e12_inch", 7);
    f.set(u"e13_wght", 150);
    f.set(u"e14_fema", true);
    f.set(u"e15_dob", QDate(1980, 5, 17));
    f.set(u"e18a_nhl", true);
    f.set(u"e18b_whit", true);
    f.set(u"e19_usa", true);
    f.set(u"e21a_y", true);
    // Builds the field name from the question: "21b" sets e21b_n. Question 21a is left out because
    // its yes is set above.
    for (const char* q : {"21b", "21c", "21d", "21e", "21f", "21g", "21h", "21i", "21j", "21k",
                          "21l", "21m1", "21n"}) {
        f.set(QStringLiteral("e") + QLatin1String(q) + QStringLiteral("_n"), true);
    }
}

// A fixed day lets tests compare stored dates exactly, on whatever day they run.
inline const QDate fixed_today(2026, 12, 22);

class FormLogicTest : public ::testing::TestWithParam<store::Engine> {
protected:
    // The logic is handed the database, requests and state, so these members must stay declared
    // before it, and the folder before the database reference.
    FormLogicTest()
        : folder(GetParam()), db(folder.db()), logic(db, requests, state, folder.path()) {
        logic.set_clock([] { return fixed_today; });
    }

    // Starts event `event` on station COUNTER1 in `status`, with an FFL station named "FFL 1".
    void start_event(const QString& status, const QString& type = QStringLiteral("S"),
                     qint64 tavix_num = 0, qint64 event = 41) {
        coordination::Registry(db).register_station(QStringLiteral("COUNTER1"),
                                                    QStringLiteral("READY"));
        coordination::Registry(db).set_event(QStringLiteral("COUNTER1"), event);
        testing_support::StoreEventRows rows;
        testing_support::write_store_event(db,
                                           {.event = event,
                                            .status = status,
                                            .type = type,
                                            .tavix_num = tavix_num,
                                            .fflmach = QStringLiteral("FFL 1"),
                                            .lines = 2,
                                            .last = {}},
                                           &rows);
        if (HasFatalFailure()) {
            return;
        }
        state.guns = rows.guns;
        state.machine = QStringLiteral("COUNTER1");
        state.event = event;
        state.station_status = QStringLiteral("READY");
        state.control = rows.control;
        state.form = rows.form;
        state.form_state = status;
        state.form_previous = status;
        state.mdemo_pc = QStringLiteral("ffl1");
        state.form_number = tavix_num;
    }

    // Writes the whole working copy into the form record (what earlier answers left there).
    void store_working_copy() {
        // Writes straight to the table, past the logic, so no form rule runs. The event is left
        // out because it is the key that selects the row.
        QVariantMap all;
        for (const store::Field& f : state.form.table().fields) {
            if (f.name != u"event") {
                all.insert(f.name, state.form.value(f.name));
            }
        }
        ASSERT_TRUE(db.update(store::table(u"tavix_forms"), all, QStringLiteral("event = ?"),
                              {state.event}));
    }

    // Needs a started event: the result of the search is dereferenced without a check. It looks up
    // the current state.event, so after a second start_event it reads the newer record.
    store::Record stored_form() {
        return *db.find(store::table(u"tavix_forms"), u"event", state.event);
    }
    store::Record stored_control() {
        return *db.find(store::table(u"tavix_control"), u"event", state.event);
    }
    QString station_status() {
        return coordination::Registry(db).poll(QStringLiteral("COUNTER1")).status;
    }

    // The buyer's commit of one control: the value goes into the working copy, then it is saved.
    void answer(const char* control, const QVariant& value) {
        // save_field gets only the control's name and no value, so the working copy must be set
        // first.
        const QString name = QString::fromLatin1(control);
        state.form.set(tavix::field_of_control(name), value);
        logic.save_field(name);
    }

    void make_image(const QString& name, const QString& kind) {
        const auto path = tavix::signature_image_path(folder.path(), name, kind);
        ASSERT_TRUE(path);
        // A fresh data folder need not have the signature folder yet, and opening a file does not
        // create one.
        QDir().mkpath(QFileInfo(*path).absolutePath());
        QFile f(*path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("jpeg");
    }
    bool has_image(const QString& name, const QString& kind) {
        return tavix::signature_image_exists(folder.path(), name, kind);
    }

    // Members are built in the order declared here, and each later one relies on those above it.
    testing_support::DataFolder folder;
    store::Database& db;
    ScriptedRequests requests;
    tavix::StationState state;
    tavix::FormLogic logic;
};

} // namespace form_testing
