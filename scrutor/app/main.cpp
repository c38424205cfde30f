// scrutor_loader: the examiner station. The optional launch argument "authorized" registers the
// station as already authorized. `--data DIR` names the data folder.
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
#include "runtime/ui/waiting_notice.h"
#include "scrutor/ad_load.h"
#include "scrutor/examiner_logic.h"
#include "scrutor/ui/ad_output_screens.h"
#include "scrutor/ui/atf_gun_log_browser_view.h"
#include "scrutor/ui/atf_tavix_browser.h"
#include "scrutor/ui/examiner_browsers.h"
#include "scrutor/ui/frm_scrutor_main.h"
#include "scrutor/ui/frm_select_printer_system.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv) {
    if (runtime::answer_version_or_help(
            argc, argv, "scrutor",
            "usage: scrutor [authorized] [--data DIR]\n"
            "The examiner station. \"authorized\" starts it authorized. --data DIR names the data\n"
            "folder (default: the one stations.conf names, else the working folder).\n"
            "See scrutor(1).\n")) {
        return 0;
    }
    scrutor::hand_back_large_buffers();
    QApplication app(argc, argv);
    runtime::close_on_termination_signals();
    runtime_ui::install_accessibility();
    const QStringList args = QCoreApplication::arguments();
    runtime::StartUp start = runtime::common_start_up(args, runtime::Program::scrutor);
    if (start.already_running) {
        return 0;
    }
    if (!start.no_store.isEmpty()) {
        return runtime_ui::refuse_start("scrutor", start.no_store);
    }
    auto db =
        coordination::open_examiner_station_folder(start, "scrutor", runtime::computer_name());
    if (!db) {
        return 1;
    }
    runtime::ErrorHandlerSettings errors;
    errors.data_dir = start.data_dir;
    errors.open_log = [dir = start.data_dir] { return coordination::open_examiner_log(dir); };
    const auto error_handler = runtime_ui::install_error_hook(errors);
    runtime::report_settings_errors(start, runtime::Program::scrutor);
    scrutor::ExaminerLogic logic(*db, coordination::scrutor_station_name(runtime::computer_name()),
                                 scrutor::mauthorized_from(coordination::launch_argument(args)));
    if (!logic.start()) {
        std::fprintf(stderr, "scrutor: the station could not register\n");
        return 1;
    }
    runtime_ui::set_form_preferences_store(
        std::make_shared<runtime::FormPreferences>(*db, runtime::computer_name()));
    // preview_printer starts as the computer's default printer.
    const scrutor::SystemPrinters printers;
    scrutor::PrinterState printer_state = scrutor::initial_printer_state(printers);
    auto forms = std::make_shared<scrutor::ui::TavixBrowserEnvironment>();
    forms->db = db.get();
    forms->data_dir = start.data_dir;
    forms->settings = start.settings;
    forms->printers = &printers;
    forms->printer_state = &printer_state;
    scrutor::ui::AdBrowserServices ad_book;
    ad_book.db = db.get();
    ad_book.data_dir = start.data_dir;
    ad_book.settings = scrutor::ad_settings_of(start.settings);
    ad_book.record_view = scrutor::ui::record_view_opener(*db, ad_book.data_dir, ad_book.settings);
    scrutor::ui::AdOutputServices outputs;
    outputs.db = db.get();
    outputs.settings = start.settings;
    outputs.printers = &printers;
    outputs.printer_state = &printer_state;
    ad_book.output = scrutor::ui::ad_outputs(outputs);
    scrutor::ui::FrmScrutorMain main_window(logic, scrutor::ui::examiner_browsers(ad_book, forms));
    QObject::connect(&main_window, &scrutor::ui::FrmScrutorMain::menu_unlocked, [&logic] {
        std::fprintf(stderr, "scrutor: %s authorized\n", qPrintable(logic.machine()));
    });
    runtime_ui::load_form_preferences(&main_window);
    runtime_ui::install_waiting_display(*error_handler, &main_window,
                                        runtime_ui::waiting_text_examiner, main_window.timer());
    // The store's authorization or shut-down is seen at once, not at the next poll.
    coordination::WakeUp wake_up(*db);
    if (qEnvironmentVariable("TAVIX_WAKE_UP") != u"off") {
        wake_up.drive(main_window.timer(), [&main_window] { main_window.tick(); });
    }
    main_window.exec();
    main_window.timer()->stop();
    runtime_ui::save_form_preferences(&main_window);
    logic.exit();
    runtime_ui::set_form_preferences_store({});
    return 0;
}
