#pragma once
// The whole customer station on its real screens, over a fresh data folder, with the store's
// side played by the console and every box answered by a script.

#include "ffl/cli.h"
#include "runtime/ui/touch_presentation.h"
#include "tavix/control_names.h"
#include "tavix/form_texts.h"
#include "tavix/station_logic.h"
#include "tavix/ui/frm_tavix_main.h"
#include "tavix/ui/station_screen.h"
#include "tests/support/data_folder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace station_support {

inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

inline const QString station = QStringLiteral("COUNTER1");

// Counts the presses of a key nobody types (F13) that reach any object of the program.
class StrayKeys : public QObject {
public:
    int seen = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_F13) {
            ++seen;
        }
        return QObject::eventFilter(watched, event);
    }
};

class StationFixture : public ::testing::TestWithParam<store::Engine> {
protected:
    void SetUp() override {
        folder = std::make_unique<testing_support::DataFolder>(GetParam());
        db = folder->open();
        seed_lookups();
        QString error;
        auto loaded = tavix::FormTexts::load(tavix::FormTexts::find_file(), &error);
        ASSERT_TRUE(loaded) << error.toStdString();
        texts = std::make_unique<tavix::FormTexts>(*loaded);
        open_station();
    }

    // Starts the customer station's screens over the data folder, as the program does.
    void open_station() {
        runtime_ui::set_touch_presentation(true); // as the program starts
        logic =
            std::make_unique<tavix::StationLogic>(*db, dialogs_, state, folder->path(), station);
        ASSERT_TRUE(logic->start());
        screen =
            std::make_unique<tavix::ui::StationScreen>(*db, state, *logic, folder->path(), *texts);
        auto& sc = screen->screens();
        if (!real_screens) {
            script_screens(sc);
        }
        station_opened();
        tavix::ui::FrmTavixMain::Options options;
        options.mignore_fullscreen = !kiosk;
        options.d_tavix_maximized = kiosk;
        options.pages = screen->page_factory();
        main = std::make_unique<tavix::ui::FrmTavixMain>(*logic, options);
        screen->attach(*main);
        logic->set_dialogs(*screen);
        main->resize(window_size);
        main->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(main.get()));
        main->timer()->stop(); // ticks run when the test says so
        main->tick();
    }

    // The boxes record what they were asked and answer from the test's script.
    void script_screens(tavix::ui::StationScreen::Screens& sc) {
        sc.message = [this](const QString& t, QWidget*) { messages.push_back(t); };
        sc.question = [this](const QString& t, QWidget*) {
            if (modal_questions) {
                QApplication::processEvents(); // what a question box's own loop delivers
            }
            questions.push_back(t);
            if (answers.empty()) {
                ADD_FAILURE() << "unexpected question: " << t.toStdString();
                return false;
            }
            const bool a = answers.front();
            answers.pop_front();
            return a;
        };
        sc.help = [this](const QString& t, QWidget*) { helps.push_back(t); };
        sc.pick = [](const std::vector<store::Record>&, bool, QWidget*) { return 0; };
        sc.pad = [this] { return pad; };
    }

    void TearDown() override {
        main.reset();
        screen.reset();
        logic.reset();
        db.reset();
        folder.reset();
        runtime_ui::set_touch_presentation(false);
    }

    // A key pressed before the program reads it: waiting in the queue of the main screen.
    void press_early() {
        QCoreApplication::postEvent(main.get(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_F13, Qt::NoModifier));
    }

    // Fixtures replace more of the station's services here (each start of the station).
    virtual void station_opened() {}

    // The station ends without its shut-down (a crash or a power cut) and starts again.
    void restart_station() {
        main.reset();
        screen.reset();
        logic.reset();
        state = tavix::StationState();
        open_station();
    }

    void seed_lookups() {
        const struct {
            const char *zip, *city, *state, *county;
        } zips[] = {{"10001", "New York", "NY", "New York"},
                    {"73301", "Austin", "TX", "Travis"},
                    {"75001", "Addison", "TX", "Dallas"}};
        for (const auto& z : zips) {
            store::Record r(store::table(u"zipcode"));
            r.set(u"zipcode", s(z.zip));
            r.set(u"city", s(z.city));
            r.set(u"state", s(z.state));
            r.set(u"county", s(z.county));
            ASSERT_TRUE(db->insert(r));
        }
        for (const char* c : {"Canada", "Mexico"}) {
            store::Record r(store::table(u"countries"));
            r.set(u"country", s(c));
            ASSERT_TRUE(db->insert(r));
        }
        store::Record h(store::table(u"tavix_help"));
        h.set(u"topic", s(" HELP_9 "));
        h.set(u"help_text", s("  Your full legal name.  "));
        ASSERT_TRUE(db->insert(h));
    }

    // The store's console, as the store's program would drive the station.
    QString ffl(QStringList args) {
        args << s("--data") << folder->path();
        QString out_s, err_s;
        QTextStream out(&out_s), err(&err_s);
        const int rc = ffl::run(args, out, err);
        EXPECT_EQ(rc, 0) << err_s.toStdString();
        return out_s.trimmed();
    }
    qint64 start_event(const QString& status) {
        return ffl({s("event"), s("start"), s("--station"), station, s("--type"), s("S"),
                    s("--status"), status, s("--qty"), s("one"), s("--gun"),
                    s("Acme Arms|M1|SN100|Pistol|9mm|4411")})
            .toLongLong();
    }

    template <class T = QWidget> T* control(const QString& name) {
        auto* w = main->pageframe()->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    QWidget* page_control(const QString& page, const QString& name) {
        QWidget* p = main->page(page);
        return p == nullptr ? nullptr : p->findChild<QWidget*>(name);
    }
    void click(const QString& name) {
        auto* b = control<QAbstractButton>(name);
        ASSERT_TRUE(b->isEnabled() && b->isVisible()) << name.toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        QApplication::processEvents();
    }
    QAbstractButton* exit_button() {
        auto* b = main->findChild<QAbstractButton*>(QStringLiteral("cmd_exit"));
        EXPECT_NE(b, nullptr);
        return b;
    }
    bool shows_exit() { return !exit_button()->isHidden(); }
    void click_exit() {
        auto* b = exit_button();
        ASSERT_TRUE(b->isEnabled() && b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    void type(const QString& name, const QString& text) {
        auto* e = control<QLineEdit>(name);
        ASSERT_TRUE(e->isEnabled() && e->isVisible()) << name.toStdString();
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
        QApplication::processEvents();
    }
    void press_nav(const QString& page, const QString& button) {
        QWidget* b = page_control(page, button);
        ASSERT_NE(b, nullptr) << (page + u'.' + button).toStdString();
        ASSERT_TRUE(b->isVisible()) << (page + u'.' + button).toStdString();
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
        QApplication::processEvents();
    }
    // A sale's buyer on page "11-20", come there with NEXT.
    void cust_on_page_11_20() {
        event = start_event(s("CUST"));
        main->tick();
        press_nav(s("page_b_1"), s("cmd_next"));
        press_nav(s("page_b_2"), s("cmd_next"));
        ASSERT_EQ(current_page(), s("page_b_3"));
    }
    store::Record form_record() {
        auto r = db->find(store::table(u"tavix_forms"), u"event", event);
        EXPECT_TRUE(r.has_value());
        return r ? *r : store::Record(store::table(u"tavix_forms"));
    }
    store::Record control_record() {
        auto r = db->find(store::table(u"tavix_control"), u"event", event);
        EXPECT_TRUE(r.has_value());
        return r ? *r : store::Record(store::table(u"tavix_control"));
    }
    QString current_page() const { return main->pageframe()->currentWidget()->objectName(); }

    // The name the enabling rules know a control by: page and name for the navigation buttons
    // every page repeats, the name alone otherwise.
    static QString rule_name(const QWidget* w) {
        const QString name = w->objectName();
        if (name != u"cmd_next" && name != u"cmd_back") {
            return name;
        }
        for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
            if (p->objectName().startsWith(u"page_")) {
                return p->objectName() + u'.' + name;
            }
        }
        return name;
    }
    // Every page, answer and button of the screen is usable and shown exactly as the enabling
    // rules decide now: nothing is opened, shut, shown or hidden by anyone else.
    void expect_screen_follows_rules(const std::string& when) {
        const tavix::Enabling rules = screen->form_logic().decide_controls();
        QTabWidget* tabs = main->pageframe();
        for (int i = 0; i < tabs->count(); ++i) {
            const QString page = tabs->widget(i)->objectName();
            EXPECT_EQ(tabs->isTabEnabled(i), rules.at(page).enabled)
                << when << ": page " << page.toStdString();
        }
        int checked = 0;
        for (QWidget* w : main->findChildren<QWidget*>()) {
            const QString name = w->objectName();
            if (!tavix::is_ruled_control(name)) {
                continue;
            }
            ++checked;
            const QString key = rule_name(w);
            const tavix::ControlFlags f = rules.at(key);
            EXPECT_EQ(w->isHidden(), !f.visible) << when << ": shown " << key.toStdString();
            if (!w->isHidden()) {
                const QWidget* page = w;
                while (page != nullptr && !page->objectName().startsWith(u"page_")) {
                    page = page->parentWidget();
                }
                const bool page_open = page == nullptr || rules.at(page->objectName()).enabled;
                EXPECT_EQ(w->isEnabled(), f.enabled && page_open)
                    << when << ": enabled " << key.toStdString();
            }
        }
        EXPECT_GT(checked, 100) << when;
    }

    std::unique_ptr<testing_support::DataFolder> folder;
    std::unique_ptr<store::Database> db;
    std::unique_ptr<tavix::FormTexts> texts;
    runtime::ScriptedDialogs dialogs_;
    tavix::StationState state;
    std::unique_ptr<tavix::StationLogic> logic;
    std::unique_ptr<tavix::ui::StationScreen> screen;
    std::unique_ptr<tavix::ui::FrmTavixMain> main;
    std::vector<QString> messages, questions, helps;
    std::deque<bool> answers;
    bool pad = false;
    bool modal_questions = false;
    // How the next opening of the station presents its main screen. The screenshots script runs
    // the pages on a bare X server in the kiosk presentation.
    bool kiosk = qEnvironmentVariableIsSet("SCREENSHOT_KIOSK");
    QSize window_size{1280, 800};
    bool real_screens = false; // the real boxes, pickers and signature screen
    qint64 event = 0;
};

} // namespace station_support
