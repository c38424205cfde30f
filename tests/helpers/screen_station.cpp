// The customer station on its real screens (main screen, pages, postal-code picker, signature
// screen) with a buyer who works them with the mouse and keyboard, for tests that kill the
// station at a chosen moment. The buyer says Yes to every question. MODE picks what the buyer
// does once the event shows:
//   certify    ticks the certify box; prints "signing NUMBER" once the signature screen opens
//   recertify  fills in today's date and ticks the recertify box; the same print
//   zip ZIP    types ZIP into the residence's postal code and leaves it; prints "picking" once
//              the postal-code picker opens
// and then waits there to be killed.
// Usage: screen_station --data DATA_DIR MACHINE MODE [ZIP]
#include "runtime/ui/boxes.h"
#include "store/open.h"
#include "tavix/form_texts.h"
#include "tavix/station_logic.h"
#include "tavix/ui/frm_tavix_main.h"
#include "tavix/ui/station_screen.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <string_view>

namespace {

QWidget* visible_top_level(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name) && w->isVisible()) {
            return w;
        }
    }
    return nullptr;
}

void say(const QByteArray& line) {
    std::printf("%s\n", line.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 5 || argv[1] != std::string_view("--data")) {
        std::fprintf(stderr, "usage: screen_station --data DATA_DIR MACHINE MODE [ZIP]\n");
        return 2;
    }
    const QString data_dir = QString::fromLocal8Bit(argv[2]);
    const QString machine = QString::fromLocal8Bit(argv[3]);
    const QString mode = QString::fromLocal8Bit(argv[4]);
    const QString zip = argc > 5 ? QString::fromLocal8Bit(argv[5]) : QString();
    QString error;
    auto db = store::open_data_folder(data_dir, &error);
    if (!db) {
        std::fprintf(stderr, "screen_station: %s\n", qPrintable(error));
        return 1;
    }
    store::set_error_hook([](const store::Failure& f) {
        std::fprintf(stderr, "error: %s\n", qPrintable(f.message));
        return store::Reply::retry;
    });
    const auto texts = tavix::FormTexts::load(tavix::FormTexts::find_file(), &error);
    if (!texts) {
        std::fprintf(stderr, "screen_station: %s\n", qPrintable(error));
        return 1;
    }
    runtime_ui::BoxDialogs boxes;
    tavix::StationState state;
    tavix::StationLogic logic(*db, boxes, state, data_dir, machine);
    if (!logic.start()) {
        return 1;
    }
    tavix::ui::StationScreen screen(*db, state, logic, data_dir, *texts);
    screen.screens().question = [](const QString&, QWidget*) { return true; };
    screen.screens().pad = [] { return true; };
    tavix::ui::FrmTavixMain::Options options;
    options.mignore_fullscreen = true;
    options.pages = screen.page_factory();
    tavix::ui::FrmTavixMain main_screen(logic, options);
    screen.attach(main_screen);
    logic.set_dialogs(screen);

    auto control = [&main_screen](const char* name) {
        return main_screen.pageframe()->findChild<QWidget*>(QLatin1String(name));
    };
    auto click = [](QWidget* w) {
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->isEnabled()) {
            QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(6, b->height() / 2));
        }
    };
    bool acted = false;
    bool told = false;
    QTimer robot;
    robot.setInterval(50);
    QObject::connect(&robot, &QTimer::timeout, [&] {
        if (!told && visible_top_level("frm_signature_scan_topaz") != nullptr) {
            told = true;
            say("signing " + QByteArray::number(state.form.integer(u"tavix_num")));
        }
        if (!told && visible_top_level("frm_select_zipcode") != nullptr) {
            told = true;
            say("picking");
        }
        if (acted) {
            return;
        }
        const bool recertify = mode == u"recertify";
        if (state.form_state != (recertify ? u"NICSCUST" : u"CUST")) {
            return;
        }
        acted = true;
        // Acted on outside the watcher's own call: a timer is not called again while its call
        // runs, and the boxes the buyer opens run their loops inside this action.
        QTimer::singleShot(0, &main_screen, [&, recertify] {
            if (mode == u"certify") {
                logic.hooks().show_page(QStringLiteral("page_cert"));
                click(control("chk_b_cert"));
            } else if (recertify) {
                logic.hooks().show_page(QStringLiteral("page_recertify"));
                click(control("cmd_d_today"));
                click(control("chk_d_cert"));
            } else if (mode == u"zip") {
                logic.hooks().show_page(QStringLiteral("page_b_2"));
                auto* edit = qobject_cast<QLineEdit*>(control("txt_10_zip1"));
                edit->setFocus();
                edit->selectAll();
                QTest::keyClicks(edit, zip);
                QTest::keyClick(edit, Qt::Key_Tab);
            }
        });
    });
    robot.start();
    main_screen.exec();
    return 0;
}
