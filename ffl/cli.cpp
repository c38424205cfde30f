#include "ffl/cli.h"

#include "ffl/ad.h"
#include "ffl/demo_store.h"
#include "ffl/events.h"
#include "ffl/info.h"
#include "ffl/init.h"
#include "ffl/lookup_data.h"
#include "ffl/settings_files.h"
#include "store/failure.h"
#include "store/open.h"

namespace ffl {
namespace {

using CommandFn = int (*)(const QStringList& args, QTextStream& out, QTextStream& err);

struct Command {
    const char* name;
    CommandFn run;
    const char* help;      // the first line is the usage line shown by `ffl --help`
    bool own_help = false; // a command of sub-commands answers --help itself
};

// One line per command; `ffl COMMAND --help` prints its help.
const Command commands[] = {
    {"init", &cmd_init,
     "ffl init [--data DIR] [--demo] [--force] [--postgres HOST:PORT/DBNAME[?user=U&schema=S]]\n"
     "Creates a complete data folder: every table, the settings files, the picture and PDF\n"
     "folders and the lookup data (postal codes, countries, help texts).\n"
     "  --data DIR    the folder to create (default: the working folder)\n"
     "  --demo        add the demo store's records\n"
     "  --force       replace an existing data folder (and, with --postgres, its tables)\n"
     "  --postgres    keep the tables on a PostgreSQL server; the password comes from\n"
     "                ~/.pgpass, PGPASSFILE, PGSERVICE or PGPASSWORD, never from here\n"},
    {"info", &cmd_info,
     "ffl info [--data DIR] [--json]\n"
     "Shows what a data folder holds: the rows of every table, the settings files and the\n"
     "folders of signatures and PDFs.\n"},
    {"settings", &cmd_settings,
     "ffl settings set FILE NAME VALUE | get FILE NAME [--json]  [--data DIR]\n"
     "Sets or shows one value of a settings file. FILE is default, company, gun or theme.\n"
     "VALUE is true or false, a number or a date YYYY-MM-DD as the setting's type asks, or\n"
     "text. A file is rewritten whole, so a reader never sees half of it.\n"},
    {"import-postal-codes", &cmd_import_postal_codes,
     "ffl import-postal-codes FILE [--canada] [--data DIR]\n"
     "Replaces the US ZIP code table (or with --canada the Canadian postal code table) with\n"
     "the rows of FILE, in one transaction. FILE is tab-separated: zipcode, city, state and\n"
     "(US only) county; a first line naming the columns is skipped.\n"},
    {"stations", &cmd_stations,
     "ffl stations [--data DIR] [--json]\nLists every station row: machine, status and event.\n"},
    {"event", &cmd_event,
     "ffl event start|status|show|end ... [--data DIR]\n"
     "  start --station NAME --type D|S|L|P|M|T [--status FFL1|CUST] [--ffl-station NAME]\n"
     "        [--gun \"MAKER|MODEL|SERIAL|TYPE|CALIBER|ITEM\"]... [--qty TEXT] [--redeemed LINES]\n"
     "        [--private-party] [--wait]   creates the event (status FFL1 unless told) and "
     "prints its number,\n"
     "        once the station has been READY for more than one poll (--wait: waits for it)\n"
     "  status EVENT FFL1|CUST   moves a sale event on to FFL1 or CUST\n"
     "  show EVENT [--json]      the control record, the form record and the firearm lines\n"
     "  end --station NAME       returns the station to READY with no event; prints and clears "
     "the\n"
     "                           signature flags the event set\n"},
    {"recertify", &cmd_recertify,
     "ffl recertify --station NAME --form N [--wait] [--data DIR]\nStarts a recertification event "
     "(NICSCUST) for form N; prints the event number.\n"},
    {"edit", &cmd_edit,
     "ffl edit --station NAME --form N --allow ITEM[,ITEM...] [--wait] [--data DIR]\n"
     "Starts an edit event (EDITCUST) for form N allowing the items (9, 10, 10a, ..., 21b, brw,\n"
     "bct, bsg, dct, dsg); prints the event number.\n"},
    {"authorize", &cmd_authorize,
     "ffl authorize NAME [--data DIR]\nAuthorizes an examiner station (ATF-...).\n"},
    {"seed", &cmd_seed,
     "ffl seed --firearms N [--data DIR]\nAdds N generated firearms (a large A & D book for "
     "benchmarks) in one transaction.\n"},
    {"ad", &cmd_ad,
     "ffl ad search|tag ... [--data DIR]\n"
     "The A & D book as the examiner station searches it; ffl ad --help lists the "
     "sub-commands.\n",
     true},
    {"shutdown", &cmd_shutdown, "ffl shutdown NAME [--data DIR]\nTells a station to close.\n"},
};

void usage(QTextStream& out) {
    out << "usage: ffl COMMAND [options]   (ffl COMMAND --help for one command)\n";
    for (const Command& c : commands) {
        const QString help = QString::fromUtf8(c.help);
        out << "  " << help.left(help.indexOf(u'\n')) << "\n";
    }
}

} // namespace

int run(const QStringList& args_in, QTextStream& out, QTextStream& err) {
    QStringList args = args_in;
    if (args.isEmpty() || args.first() == u"--help" || args.first() == u"help") {
        usage(args.isEmpty() ? err : out);
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const Command& c : commands) {
        if (name != QLatin1String(c.name)) {
            continue;
        }
        if (args.contains(QStringLiteral("--help")) && !c.own_help) {
            out << "usage: " << c.help;
            return 0;
        }
        // A failed statement ends the command with its reason instead of asking anyone.
        store::set_error_hook([&err, &c](const store::Failure& f) {
            err << "ffl " << c.name << ": database error: " << store::one_line(f.message) << "\n";
            return store::Reply::abort;
        });
        const int rc = c.run(args, out, err);
        store::set_error_hook({});
        return rc;
    }
    err << "ffl: unknown command " << name << " (see ffl --help)\n";
    return 2;
}

} // namespace ffl
