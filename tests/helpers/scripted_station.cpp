// A customer station whose buyer follows a script: the station's own logic (poll, transitions,
// saving, certification, numbering) without its screens. Each time the poll shows Section B it
// gives the next unanswered answer, then certifies and signs. After each answer is saved it
// prints "saved EVENT FIELD"; when it says Yes to the certification question "confirmed EVENT
// HEX" (HEX: the answers it confirmed, as hex of a JSON object); when the signature screen
// opens "signing EVENT NUMBER" (it signs a moment later, so a soak can kill it there); after a
// certification "certified EVENT NUMBER". Killed at any moment and started again, it carries on
// with the event as a buyer would: a certification it confirmed is finished by the station,
// never confirmed again.
// With STATION_ANSWER_MS set it runs as the real station does (a poll each second, the store's
// wake-up) and prints "state EVENT STATE" at each change of state; STATION_OUTAGE_LIMIT_MS sets
// how long the store's database may be away before the error box.
// Usage: scripted_station DATA_DIR MACHINE
#include "coordination/seals.h"
#include "coordination/wake_up.h"
#include "runtime/dialogs.h"
#include "runtime/error_handler.h"
#include "runtime/functions.h"
#include "runtime/text.h"
#include "store/open.h"
#include "tavix/form_logic.h"
#include "tavix/station_logic.h"
#include "tests/support/signature_file.h"

#include <QCoreApplication>
#include <QDate>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QTimer>
#include <cstdio>

namespace {

// The buyer: says Yes to every question and signs on the pad.
class Buyer : public tavix::FormRequests {
public:
    explicit Buyer(const tavix::StationState& state) : state_(state) {}
    void message(const QString&) override {}
    bool question(const QString& text) override {
        if (text == tavix::question_certify) {
            QJsonObject answers;
            for (const QString& f : coordination::sealed_fields()) {
                if (f != u"eb_cert" && f != u"eb_date") {
                    answers.insert(f, state_.form.value(f).toString());
                }
            }
            std::printf("confirmed %lld %s\n", static_cast<long long>(state_.event),
                        QJsonDocument(answers).toJson(QJsonDocument::Compact).toHex().constData());
            std::fflush(stdout);
        }
        return true;
    }
    void help(const QString&) override {}
    int pick(const std::vector<store::Record>&, bool) override { return 0; }
    bool capture_signature(const QString& request, const QString& data_dir) override {
        std::printf("signing %lld %lld\n", static_cast<long long>(state_.event),
                    static_cast<long long>(state_.form.integer(u"tavix_num")));
        std::fflush(stdout);
        QThread::msleep(150); // a buyer takes a moment to sign
        return testing_support::write_signature_file(request, data_dir, "signature");
    }
    bool topaz_installed() override { return true; }
    void discard_keystrokes() override {}

private:
    const tavix::StationState& state_;
};

struct Answer {
    QString control;
    QVariant value;
};

// Every answer the completeness rules ask for, in page order.
std::vector<Answer> script() {
    auto c = [](const char* name) { return QString::fromLatin1(name); };
    std::vector<Answer> a = {
        {c("txt_9_last"), QStringLiteral("Smith")},
        {c("txt_9_frst"), QStringLiteral("Anna")},
        {c("txt_9_mid"), QStringLiteral("Lee")},
        {c("txt_10_add1"), QStringLiteral("12 Main St")},
        {c("txt_10_zip1"), QStringLiteral("77001")},
        {c("txt_10_cit1"), QStringLiteral("Houston")},
        {c("txt_10_sta1"), QStringLiteral("TX")},
        {c("txt_10_cou1"), QStringLiteral("Harris")},
        {c("chk_10_resy"), true},
        {c("chk_11_usa"), true},
        {c("cmb_11_stat"), QStringLiteral("Texas")},
        {c("txt_11_city"), QStringLiteral("Houston")},
        {c("txt_12_feet"), 5},
        {c("txt_12_inch"), 7},
        {c("txt_13_wght"), 150},
        {c("chk_14_fema"), true},
        {c("txt_15_dob"), QDate(1980, 5, 17)},
        {c("chk_18a_nhl"), true},
        {c("chk_18b_whit"), true},
        {c("chk_19_usa"), true},
        {c("chk_21a_y"), true},
    };
    for (const char* q :
         {"21b", "21c", "21d", "21e", "21f", "21g", "21h", "21i", "21j", "21k", "21l", "21n"}) {
        a.push_back({QStringLiteral("chk_") + QLatin1String(q) + QStringLiteral("_n"), true});
    }
    a.push_back({"chk_b_rw_n", true});
    return a;
}

bool answered(const store::Record& form, const QString& field) {
    const store::Field* f = form.table().field(field);
    switch (f->type) {
    case store::FieldType::logical:
        return form.logical(field);
    case store::FieldType::number:
        return form.integer(field) != 0;
    case store::FieldType::date:
        return form.date(field).isValid();
    default:
        return !form.text(field).trimmed().isEmpty();
    }
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: scripted_station DATA_DIR MACHINE\n");
        return 2;
    }
    const QString data_dir = QString::fromLocal8Bit(argv[1]);
    QString error;
    auto db = store::open_data_folder(data_dir, &error);
    if (!db) {
        std::fprintf(stderr, "scripted_station: %s\n", qPrintable(error));
        return 1;
    }
    // The station's own error handler (log, outage lines); the buyer answers the error box
    // with Retry, and the box's text is printed as the line "error: MESSAGE".
    class RetryBox : public runtime::ErrorBox {
    public:
        runtime::ErrorChoice show_error(int, const QString& mtext) override {
            const QString marker = QStringLiteral("Error message: ");
            const qsizetype from = mtext.indexOf(marker);
            const QString message =
                from < 0 ? mtext
                         : mtext.mid(from + marker.size(),
                                     mtext.indexOf(runtime::m_crlf, from) - from - marker.size());
            std::fprintf(stderr, "error: %s\n", qPrintable(message));
            std::fflush(stderr);
            return runtime::ErrorChoice::retry;
        }
    } box;
    runtime::ErrorHandlerSettings errors;
    errors.data_dir = data_dir;
    errors.box = &box;
    errors.open_log = [data_dir]() {
        QString why;
        return store::Database::open(data_dir, &why);
    };
    runtime::install_error_hook(std::make_shared<runtime::ErrorHandler>(std::move(errors)));
    if (qEnvironmentVariableIsSet("STATION_OUTAGE_LIMIT_MS")) {
        db->set_outage_limit(qEnvironmentVariableIntValue("STATION_OUTAGE_LIMIT_MS"));
    }
    tavix::StationState state;
    Buyer buyer(state);
    tavix::StationLogic station(*db, buyer, state, data_dir, QString::fromLocal8Bit(argv[2]));
    tavix::FormLogic form(*db, buyer, state, data_dir);
    station.hooks().init_memvars = [&form] { form.init_memvars(); };
    station.hooks().set_controls = [&form] { form.set_controls(); };
    station.hooks().resume_certification = [&form] { return form.resume_cut_short(); };
    if (!station.start()) {
        return 1;
    }
    const std::vector<Answer> answers = script();
    auto report_certified = [&state] {
        std::printf("certified %lld %lld\n", static_cast<long long>(state.event),
                    static_cast<long long>(state.form.integer(u"tavix_num")));
        std::fflush(stdout);
    };
    // One tick of the buyer: the poll, then the next answer or the certification.
    QString last_state;
    auto act = [&] {
        const QString before = state.form_state;
        station.poll_tick();
        if (state.form_state != last_state) {
            last_state = state.form_state;
            std::printf("state %lld %s\n", static_cast<long long>(state.event),
                        qPrintable(last_state));
            std::fflush(stdout);
        }
        if (state.form_state == u"FFL2" && before == u"READY") {
            // Started again inside a certification it had confirmed: the station finished it.
            report_certified();
        }
        if (state.form_state != u"CUST") {
            return false;
        }
        const qint64 event = state.event;
        if (state.form.logical(u"eb_cert")) {
            // A confirmed certification is the station's to finish; the buyer never sees it
            // open again.
            std::fprintf(stderr, "error: event %lld is certified but still open in CUST\n",
                         static_cast<long long>(event));
            std::fflush(stderr);
            QThread::msleep(500);
            return false;
        }
        for (const Answer& a : answers) {
            const QString& control = a.control;
            const QString field = tavix::field_of_control(control);
            if (!answered(state.form, field)) {
                state.form.set(field, a.value);
                form.save_field(control);
                std::printf("saved %lld %s\n", static_cast<long long>(event), qPrintable(field));
                std::fflush(stdout);
                return true;
            }
        }
        form.change_cert_box(true);
        if (state.form_state == u"FFL2") {
            report_certified();
        }
        return true;
    };
    if (!qEnvironmentVariableIsSet("STATION_ANSWER_MS")) {
        for (;;) {
            act();
            QThread::msleep(15);
        }
    }
    // As the real station runs: a poll every second and the store's wake-up, the buyer taking
    // STATION_ANSWER_MS for each answer.
    const int pace = qEnvironmentVariableIntValue("STATION_ANSWER_MS");
    QTimer poll;
    poll.setInterval(1000);
    QTimer buyer_pace;
    buyer_pace.setSingleShot(true);
    buyer_pace.setInterval(pace);
    auto tick = [&] {
        if (act()) {
            buyer_pace.start();
        }
    };
    QObject::connect(&poll, &QTimer::timeout, tick);
    QObject::connect(&buyer_pace, &QTimer::timeout, tick);
    coordination::WakeUp wake_up(*db);
    wake_up.drive(&poll, tick);
    poll.start();
    tick();
    return QCoreApplication::exec();
}
