// tavix_loader: the customer station. One optional launch argument; any text given keeps the
// screen out of the kiosk presentation. `--data DIR` names the data folder.
#include "coordination/launch.h"
#include "coordination/registry.h"
#include "coordination/wake_up.h"
#include "runtime/close_signals.h"
#include "runtime/functions.h"
#include "runtime/shipped_files.h"
#include "runtime/startup.h"
#include "runtime/ui/accessibility.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/touch_presentation.h"
#include "runtime/ui/waiting_notice.h"
#include "tavix/form_texts.h"
#include "tavix/station_logic.h"
#include "tavix/ui/frm_tavix_main.h"
#include "tavix/ui/station_screen.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (runtime::answer_version_or_help(
            argc, argv, "tavix",
            "usage: tavix [MODE] [--data DIR]\n"
            "The customer station. Any MODE keeps the screen a normal window even when\n"
            "d_tavix_maximized asks for the kiosk presentation. --data DIR names the data\n"
            "folder (default: the one stations.conf names, else the working folder).\n"
            "See tavix(1).\n")) {
        return 0;
    }
    QApplication app(argc, argv);
    runtime::close_on_termination_signals();
    runtime_ui::install_accessibility();
    // A buyer at arm's length taps every box the station opens: all are built touch-sized.
    runtime_ui::set_touch_presentation(true);
    const QStringList args = QCoreApplication::arguments();
    runtime::StartUp start = runtime::common_start_up(args, runtime::Program::tavix);
    if (start.already_running) {
        return 0;
    }
    if (!start.no_store.isEmpty()) {
        return runtime_ui::refuse_start("tavix", start.no_store);
    }
    auto db = coordination::open_station_folder(start, "tavix");
    if (!db) {
        return 1;
    }

    const QString machine = coordination::tavix_station_name(runtime::computer_name());
    runtime::ErrorHandlerSettings errors;
    errors.data_dir = start.data_dir;
    const auto error_handler = runtime_ui::install_error_hook(errors);
    runtime::report_settings_errors(start, runtime::Program::tavix);
    runtime_ui::BoxDialogs no_screen_yet;
    tavix::StationState state;
    tavix::StationLogic logic(*db, no_screen_yet, state, start.data_dir, machine);
    if (!logic.start()) {
        std::fprintf(stderr, "tavix: the station could not register\n");
        return 1;
    }

    runtime_ui::set_form_preferences_store(
        std::make_shared<runtime::FormPreferences>(*db, runtime::computer_name()));
    // The federal form's wording is data: a new edition is a new file, not a new program.
    QString texts_error;
    const auto texts = tavix::FormTexts::load(tavix::FormTexts::find_file(), &texts_error);
    if (!texts) {
        runtime_ui::message_box(QStringLiteral("The form texts could not be read: ") + texts_error);
        logic.shutdown();
        return 1;
    }
    tavix::ui::StationScreen screen(*db, state, logic, start.data_dir, *texts);
    tavix::ui::FrmTavixMain::Options options;
    options.mignore_fullscreen = coordination::launch_argument(args).has_value();
    options.d_tavix_maximized = start.settings.defaults.d_tavix_maximized;
    options.pages = screen.page_factory();
    tavix::ui::FrmTavixMain main_screen(logic, options);
    screen.attach(main_screen);
    logic.set_dialogs(screen);
    logic.hooks().save_preferences = [&main_screen] {
        runtime_ui::save_form_preferences(&main_screen);
    };
    runtime_ui::load_form_preferences(&main_screen);
    // While the store's database is away the kiosk says so, without a box.
    runtime_ui::install_waiting_display(*error_handler, &main_screen,
                                        runtime_ui::waiting_text_station, main_screen.timer());
    // The store's writes wake the poll at once; TAVIX_WAKE_UP=off leaves the poll alone (to
    // measure the difference).
    coordination::WakeUp wake_up(*db);
    if (qEnvironmentVariable("TAVIX_WAKE_UP") != u"off") {
        wake_up.drive(main_screen.timer(), [&main_screen] { main_screen.tick(); });
    }
    main_screen.exec();
    if (!logic.released()) {
        logic.shutdown();
    }
    runtime_ui::set_form_preferences_store({});
    return 0;
}
