#include "ffl/cli.h"

#include "ffl/ad.h"
#include "ffl/backup.h"
#include "ffl/completion.h"
#include "ffl/demo_store.h"
#include "ffl/errors.h"
#include "ffl/events.h"
#include "ffl/examiner_role.h"
#include "ffl/form_pdf.h"
#include "ffl/forms.h"
#include "ffl/help_text.h"
#include "ffl/info.h"
#include "ffl/init.h"
#include "ffl/lookup_data.h"
#include "ffl/register.h"
#include "ffl/settings_files.h"
#include "ffl/suggest.h"
#include "ffl/validation.h"
#include "ffl/verify.h"
#include "runtime/shipped_files.h"
#include "store/failure.h"
#include "store/open.h"

#include <QRegularExpression>

namespace ffl {
namespace {

using CommandFn = int (*)(const QStringList& args, QTextStream& out, QTextStream& err);

// An entry's function gets the arguments after the command name, with a sub-command still in first
// place. Its return value becomes the exit code unless a database failure overrides a 0. The
// strings are held by pointer, so they must live as long as the table.
struct Command {
    const char* name;
    CommandFn run;
    // The usage line; then a line beginning with the one sentence `ffl --help` shows; then the
    // options and values, each line indented. A usage line "ffl NAME a|b|c ..." names the
    // command's sub-commands.
    const char* help;
    // When set, run() passes even a missing or misspelt sub-command through to the command. `ffl
    // help NAME` still prints the table's text.
    bool own_help = false; // a command of sub-commands answers --help and its sub-commands itself
};

// One line per command; `ffl COMMAND --help` prints its help.
const Command commands[] = {
    {"init", &cmd_init,
     "ffl init [--data DIR] [--demo] [--force] [--postgres HOST:PORT/DBNAME[?user=U&schema=S]]\n"
     "Creates a data folder. It holds every table, the settings files, the picture and PDF\n"
     "folders and the lookup data (postal codes, countries, help texts).\n"
     "  --data DIR    the folder to create (default: the working folder)\n"
     "  --demo        add the demo store's records\n"
     "  --force       replace an existing data folder (and, with --postgres, its tables, all\n"
     "                at once: a lock another session holds on them is waited for 10 s,\n"
     "                then that session is named and nothing is replaced)\n"
     "  --postgres    keep the tables on a PostgreSQL server; the password comes from\n"
     "                ~/.pgpass, PGPASSFILE, PGSERVICE or PGPASSWORD, never from here\n"},
    {"info", &cmd_info,
     "ffl info [--data DIR] [--json]\n"
     "Shows what a data folder holds. That is the rows of every table, the settings files and\n"
     "the folders of signatures and PDFs.\n"
     "  --json        the same as one JSON document\n"},
    {"settings", &cmd_settings,
     "ffl settings set|get|list FILE [NAME [VALUE]] [--json] [--data DIR]\n"
     "Sets or shows one value of a settings file. A file is rewritten whole, so a reader never\n"
     "sees half of it.\n"
     "  set FILE NAME VALUE   VALUE is true or false, a number or a date YYYY-MM-DD as the\n"
     "                        setting's type asks, or text\n"
     "  get FILE NAME         prints the value (--json: as JSON)\n"
     "  list FILE             every setting of the file: name, type, whether the file or\n"
     "                        the default gives it, and its value (--json: as JSON)\n"
     "  FILE                  default, company, gun or theme (default.mem, ...)\n"},
    {"import-postal-codes", &cmd_import_postal_codes,
     "ffl import-postal-codes FILE [--canada] [--data DIR]\n"
     "Replaces the postal code table with the rows of FILE. It runs in one transaction.\n"
     "  FILE          tab-separated: zipcode, city, state and (US only) county; a first line\n"
     "                naming the columns is skipped\n"
     "  --canada      the Canadian postal code table instead of the US ZIP code table\n"},
    {"stations", &cmd_stations,
     "ffl stations [--data DIR] [--json]\nLists every station row: machine, status and event.\n"
     "  --json        as one JSON document\n"},
    {"event", &cmd_event,
     "ffl event start|status|show|end ... [--data DIR]\n"
     "Drives a transaction event at a customer station. The station follows at once.\n"
     "  start --station NAME --type D|S|L|P|M|T [--status FFL1|CUST] [--ffl-station NAME]\n"
     "        [--gun \"MAKER|MODEL|SERIAL|TYPE|CALIBER|ITEM\"]... [--qty TEXT] [--redeemed LINES]\n"
     "        [--private-party] [--wait]   creates the event and prints its number\n"
     "  status EVENT FFL1|CUST   moves a sale event on to FFL1 or CUST\n"
     "  show EVENT [--json]      the control record, the form record and the firearm lines\n"
     "  end --station NAME       returns the station to READY with no event; prints and clears\n"
     "                           the signature flags the event set\n"
     "Values:\n"
     "  --station NAME      the customer station (its computer name; see ffl stations)\n"
     "  --type              D firearm redemption, S sale, L layaway, P layaway payoff,\n"
     "                      M manual entry, T training (negative form numbers)\n"
     "  --status            FFL1: the buyer sees the firearms and Section A read-only (the\n"
     "                      default); CUST: the buyer fills in Section B\n"
     "  --ffl-station NAME  the store's counter running the sale (default FFL)\n"
     "  --gun               one firearm line; repeat for several\n"
     "  --qty TEXT          question 6, the number of firearms in words (default: counted)\n"
     "  --redeemed LINES    question 7: the pawn redemption's line numbers\n"
     "  --private-party     question 8: a private-party transfer\n"
     "  --wait              wait (up to a minute) for a busy station; without it the event is\n"
     "                      refused unless the station's poll has seen it READY, or it stays\n"
     "                      READY for more than one poll\n"},
    {"recertify", &cmd_recertify,
     "ffl recertify --station NAME --form N [--wait] [--data DIR]\nStarts a recertification event "
     "(NICSCUST) for form N. It prints the event number.\n"
     "  --station NAME  the customer station\n"
     "  --form N        the certified form's number\n"
     "  --wait          wait for a busy station, as for ffl event start\n"},
    {"edit", &cmd_edit,
     "ffl edit --station NAME --form N --allow ITEM[,ITEM...] [--wait] [--data DIR]\n"
     "Starts an edit event (EDITCUST) for form N. It prints the event number.\n"
     "  --station NAME  the customer station\n"
     "  --form N        the certified form's number\n"
     "  --allow ITEMS   the items the buyer may change, separated by commas: 9, 10, 10a, 10b,\n"
     "                  11 to 17, 18a, 18b, 19, 20, 21a, 21b (21.b to 21.n), brw (helped by\n"
     "                  someone), bct and bsg (Section B certification and signature), dct and\n"
     "                  dsg (Section D)\n"
     "  --wait          wait for a busy station, as for ffl event start\n"},
    {"authorize", &cmd_authorize,
     "ffl authorize NAME [--data DIR]\nAuthorizes an examiner station. Its name begins ATF-.\n"},
    {"seed", &cmd_seed,
     "ffl seed --firearms N | --forms N [--pdfs N|all] [--quiet] [--data DIR]\nAdds N generated "
     "firearms "
     "to the A & D book, or N form events over six years in every status. They go in one\n"
     "transaction (a large store for benchmarks).\n"
     "  --pdfs N|all  with --forms: file the rendered forms of the N newest numbered forms\n"
     "                (default 200; about 15 ms each), or of all\n"
     "  --quiet       no progress on standard error (shown only when it is a terminal)\n"},
    {"forms", &cmd_forms,
     "ffl forms list|report [--data DIR] [--number N] [--age 90|all|FROM[..TO]] [--name TEXT]\n"
     "          [--status 8,15|all] [--saved both|printed|paperless] [--json] [--seals]\n"
     "          [--pdf FILE | --printer NAME]\n"
     "Lists the form events the examiner's form browser lists (its opening state unless told:\n"
     "NICS Delayed and NICS Incomplete of the last 90 days, oldest first), or writes their\n"
     "audit report to a PDF file or a printer queue. Dates are YYYY-MM-DD.\n"
     "  --number N     one form number (the date option and the name are then not applied)\n"
     "  --age          90 (last 90 days), all (all history) or FROM[..TO] (one day or a range)\n"
     "  --name TEXT    within the customer's last, first and middle names\n"
     "  --status       status codes 0 to 15, comma separated, or all\n"
     "  --saved        both, printed or paperless\n"
     "  --seals        (list) checks each listed form's seal and marks the customer line of a\n"
     "                 form changed after certification, as the browser does for its form\n"},
    {"form", &cmd_form,
     "ffl form pdf NUMBER [--version V] [--out FILE] [--3310] [--data DIR]\n"
     "Renders form NUMBER as the completed Form 4473 an inspector opens. Without --out it is\n"
     "filed where the examiner station looks for it (tavix/YEAR/tavix-NUMBER(V).pdf).\n"
     "  --version V    the version printed on every page and in the file name (default: the\n"
     "                 form's current version)\n"
     "  --out FILE     write the PDF to FILE instead\n"
     "  --3310         the Form 3310.4 of a form that lists two or more handguns\n"},
    {"ad", &cmd_ad,
     "ffl ad search|export|report|tag|show ... [--data DIR]\n"
     "The A & D book as the examiner station searches it. ffl ad --help lists the "
     "sub-commands.\n",
     true},
    {"shutdown", &cmd_shutdown,
     "ffl shutdown NAME [--data DIR]\nTells a station to close. NAME is a customer or examiner "
     "station.\n"},
    {"backup", &cmd_backup, backup_help},
    {"restore", &cmd_restore, restore_help},
    {"verify", &cmd_verify, verify_help},
    {"migrate", &cmd_migrate, migrate_help},
    {"examiner-role", &cmd_examiner_role, examiner_role_help},
    {"register", &cmd_register, register_help},
    {"errors", &cmd_errors, errors_help},
};

// What `ffl --help` shows of a command: the first sentence of the text under its usage line.
QString summary(const Command& c) {
    const QStringList lines = QString::fromUtf8(c.help).split(u'\n');
    qsizetype i = 1;
    while (i < lines.size() && lines[i].startsWith(u' ')) {
        ++i; // the usage line goes on
    }
    QString text;
    // Lines are joined with a space before the search, so a sentence that wraps, or that ends at a
    // line's end with more text below it, is still found. The cut at end + 1 keeps the full stop
    // and drops the space. A description of one sentence, as for `stations`, has no ". " and is
    // returned whole after the loop.
    for (; i < lines.size() && !lines[i].startsWith(u' ') && !lines[i].isEmpty(); ++i) {
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + lines[i];
        const qsizetype end = text.indexOf(QStringLiteral(". "));
        if (end >= 0) {
            return text.left(end + 1);
        }
    }
    return text;
}

// A command's sub-commands: the alternatives its usage line gives after its name
// ("ffl event start|status|show|end ...").
QStringList subcommands(const Command& c) {
    // The third word of the usage line counts as sub-commands when it holds a bar: "ffl settings
    // set|get FILE ..." gives set and get. For `seed` the third word is "--firearms", whose bar
    // stands apart as a later word, so the list is empty. Spaces around the bars of real
    // sub-commands would therefore hide them.
    const QString usage_line = QString::fromUtf8(c.help).section(u'\n', 0, 0);
    const QStringList words = usage_line.split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 3 || !words[2].contains(u'|') || words[2].startsWith(u'-')) {
        return {};
    }
    return words[2].split(u'|');
}

// Exact, case-sensitive search. The pointer leads into the static table, so it stays valid and
// must not be freed; null means there is no such command.
const Command* find_command(const QString& name) {
    for (const Command& c : commands) {
        if (name == QLatin1String(c.name)) {
            return &c;
        }
    }
    return nullptr;
}

void usage(QTextStream& out) {
    out << "usage: ffl COMMAND [options] [--data DIR]\n\nCommands:\n";
    for (const Command& c : commands) {
        out << help_list_line(QString::fromLatin1(c.name), summary(c)) << "\n";
    }
    out << "\nEvery command takes --data DIR (the data folder; default: the working folder).\n"
           "ffl COMMAND --help explains a command and its option values; ffl --version shows\n"
           "the version.\n";
}

// The nearest command line to an unknown command: `event start` for "evnt start", "start" or
// "strat".
QString suggest_command(const QString& name, const QStringList& rest) {
    // Two parallel lists: words holds what the user may have meant, and lines holds, at the same
    // index, the command line to propose for it. Both must grow together.
    QStringList words;
    QStringList lines;
    for (const Command& c : commands) {
        const QString command = QString::fromLatin1(c.name);
        const QStringList subs = subcommands(c);
        QString line = command;
        // For a mistyped command followed by something, the sub-command is repaired too, so "evnt
        // strat" can come back as `event start`. If nothing is near the second word, the line
        // stays at the bare command.
        if (!subs.isEmpty() && !rest.isEmpty()) {
            const QString sub =
                subs.contains(rest.first()) ? rest.first() : nearest(rest.first(), subs);
            if (!sub.isEmpty()) {
                line += u' ' + sub;
            }
        }
        words << command;
        lines << line;
        // Sub-commands are entered as words of their own, which lets a forgotten command name be
        // supplied.
        for (const QString& sub : subs) {
            words << sub;
            lines << command + u' ' + sub;
        }
    }
    // A word that several commands share resolves to its first place in the table: "report"
    // belongs to both forms and ad, and the lookup by index proposes `forms report`. An empty
    // result from nearest() means no suggestion.
    const QString word = nearest(name, words);
    return word.isEmpty()
               ? QString()
               : QStringLiteral(" (did you mean `%1`?)").arg(lines.at(words.indexOf(word)));
}

} // namespace

std::vector<HelpEntry> help_entries() {
    std::vector<HelpEntry> entries;
    for (const Command& c : commands) {
        const QString name = QString::fromLatin1(c.name);
        entries.push_back({name, {}, QString::fromUtf8(c.help)});
        if (name == u"ad") {
            for (const auto& [sub, help] : ad_subcommand_helps()) {
                entries.push_back({name, sub, help});
            }
        }
    }
    return entries;
}

QStringList subcommands_of(const QString& command) {
    const Command* c = find_command(command);
    if (c == nullptr) {
        return {};
    }
    // Sub-commands with a help of their own are the truth; else the usage line's alternatives
    // ("ffl event start|status|show|end ...", "ffl backup --out FILE | verify FILE").
    QStringList subs;
    for (const HelpEntry& e : help_entries()) {
        if (e.command == command && !e.sub.isEmpty()) {
            subs << e.sub;
        }
    }
    if (!subs.isEmpty()) {
        return subs;
    }
    subs = subcommands(*c);
    static const QRegularExpression alternative(QStringLiteral(R"(\|\s+([a-z][a-z-]*)\b)"));
    auto it = alternative.globalMatch(QString::fromUtf8(c->help).section(u'\n', 0, 0));
    while (it.hasNext()) {
        subs << it.next().captured(1);
    }
    return subs;
}

int run(const QStringList& args_in, QTextStream& out, QTextStream& err) {
    QStringList args = args_in;
    if (args.isEmpty()) {
        usage(err);
        return 2;
    }
    if (args.first() == u"__complete") {
        return complete(args.mid(1), out);
    }
    if (args.first() == u"__manual") {
        write_manual_commands(out);
        return 0;
    }
    if (args.first() == u"--version" || args.first() == u"-V" || args.first() == u"version") {
        out << runtime::version_line("ffl") << "\n";
        return 0;
    }
    if (args.first() == u"--help" || args.first() == u"-h" || args.first() == u"help") {
        if (args.size() > 1) {
            if (find_command(args.at(1)) != nullptr) {
                // `ffl help ad search` is `ffl ad search --help`, word for word.
                return run(args.mid(1) << QStringLiteral("--help"), out, err);
            }
            err << "ffl help: unknown command " << printable(args.at(1))
                << suggest_command(args.at(1), args.mid(2)) << "\n";
            return 2;
        }
        usage(out);
        return 0;
    }
    const QString name = args.takeFirst();
    const Command* found = find_command(name);
    if (found == nullptr) {
        const QString suggestion = suggest_command(name, args);
        err << "ffl: unknown command " << printable(name)
            << (suggestion.isEmpty() ? QStringLiteral(" (see ffl --help)") : suggestion) << "\n";
        return 2;
    }
    const Command& c = *found;
    if (args.contains(QStringLiteral("-h"))) {
        args.replace(args.indexOf(QStringLiteral("-h")), QStringLiteral("--help"));
    }
    if (args.contains(QStringLiteral("--help")) && !c.own_help) {
        out << fit_help(QStringLiteral("usage: ") + QString::fromUtf8(c.help));
        return 0;
    }
    if (const QStringList subs = subcommands(c); !subs.isEmpty() && !c.own_help) {
        if (args.isEmpty() || !subs.contains(args.first())) {
            err << "ffl " << c.name << ": ";
            if (args.isEmpty()) {
                err << "a sub-command is needed: " << subs.join(QStringLiteral(", "));
            } else {
                const QString sub = nearest(args.first(), subs);
                err << "unknown sub-command " << printable(args.first());
                if (!sub.isEmpty()) {
                    err << " (did you mean `" << c.name << ' ' << sub << "`?)";
                }
            }
            err << " (see ffl " << c.name << " --help)\n";
            return 2;
        }
    }
    // A failed statement ends the command instead of asking anyone; its reason joins the
    // command's own one line, and a command that went on regardless still fails.
    take_database_failure();
    store::set_error_hook([](const store::Failure& f) {
        note_database_failure(f.message);
        return store::Reply::abort;
    });
    take_usage_error();
    int rc = c.run(args, out, err);
    store::set_error_hook({});
    if (take_usage_error()) {
        rc = 2; // the command line was wrong, not the store: exit 2, as for an unknown command
    }
    if (const QString missed = take_database_failure(); !missed.isEmpty()) {
        fail_line(err, QString::fromLatin1(c.name), QStringLiteral("database error: ") + missed);
        rc = rc != 0 ? rc : 1;
    }
    return rc;
}

std::function<QDate()>& today_source() {
    static std::function<QDate()> source = [] { return QDate::currentDate(); };
    return source;
}

} // namespace ffl
