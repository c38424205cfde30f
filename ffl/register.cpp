#include "ffl/register.h"

#include "ffl/options.h"
#include "runtime/station_folder.h"

#include <QDir>

namespace ffl {

const char register_help[] =
    "ffl register [--data DIR] [--system]\n"
    "Names DIR as the store of the stations started without --data (from the desktop's\n"
    "menu, for example). It writes stations.conf, the line data = \"DIR\".\n"
    "  --data DIR    the store's data folder (default: the working folder)\n"
    "  --system      for every account of this computer: the first folder of\n"
    "                $XDG_CONFIG_DIRS when set, else /etc (root only); without it for\n"
    "                this account: $XDG_CONFIG_HOME, else ~/.config\n";

int cmd_register(const QStringList& args, QTextStream& out, QTextStream& err) {
    const auto o = parse_command_options(args, {QStringLiteral("--data")},
                                         {QStringLiteral("--system")}, "register", err);
    if (!o) {
        return 1;
    }
    const QString dir = o->data_folder();
    if (!runtime::holds_store(dir)) {
        return fail(err, "register",
                    dir + QStringLiteral(" is not a data folder (ffl init makes one)"));
    }
    const QString conf = o->has(QStringLiteral("--system"))
                             ? runtime::system_stations_confs().front()
                             : runtime::user_stations_conf();
    QString error;
    if (!runtime::write_stations_conf(conf, dir, &error)) {
        return fail(err, "register", conf + QStringLiteral(": ") + error);
    }
    out << "The stations started without --data open " << dir << " (" << conf << ")\n";
    return 0;
}

} // namespace ffl
