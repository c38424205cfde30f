#include "ffl/ad_export.h"

#include "ffl/ad.h"
#include "ffl/progress.h"
#include "reports/output.h"
#include "runtime/settings.h"
#include "scrutor/ad_export.h"
#include "scrutor/ad_report_layout.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <functional>

namespace ffl {
namespace {

// The options of both commands: the search's, --item, and the command's own values.
std::optional<Options> parse_output_options(const QStringList& args, const char* command,
                                            const QStringList& own, QTextStream& err) {
    AdSearchOptions options = ad_search_options();
    options.values << QStringLiteral("--item") << own;
    options.flags << QStringLiteral("--quiet");
    return parse_command_options(args, options.values, options.flags, command, err);
}

// The scope as the browser makes it: with --item, that firearm as the highlighted row (it must
// be in the selection), else the whole selection in its order.
std::optional<std::vector<uint32_t>> output_rows(const Options& o, const AdSelection& s,
                                                 const char* command, QTextStream& err) {
    const std::vector<uint32_t>& selection = s.browser->selection();
    if (!o.values.contains(QStringLiteral("--item"))) {
        return scrutor::output_scope(false, std::nullopt, selection);
    }
    // toLongLong clears `ok` for text that is not a whole number or does not fit 64 bits; the
    // second test refuses zero and negative numbers. So "12" passes, while "12a", an empty text
    // and "-3" do not.
    bool ok = false;
    const qint64 item = o.value(QStringLiteral("--item")).toLongLong(&ok);
    if (!ok || item <= 0) {
        fail(err, command, QStringLiteral("--item takes an item number"));
        return std::nullopt;
    }
    // Looks through the selection and not the whole book, so a firearm that exists but misses the
    // criteria is refused too. What goes to output_scope is the row index `rec`, not the item
    // number.
    for (const uint32_t rec : selection) {
        if (s.browser->book().row(rec).n(scrutor::N::item) == item) {
            return scrutor::output_scope(true, rec, selection);
        }
    }
    fail(err, command, QStringLiteral("no firearm of the selection has item number %1").arg(item));
    return std::nullopt;
}

// An output's book, selection and rows; `check` refuses the command's own options first.
struct OutputRun {
    Options options;
    AdSelection selection;
    std::vector<uint32_t> rows;
};
std::optional<OutputRun> open_output(const QStringList& args, const char* command,
                                     const QStringList& own, QTextStream& err,
                                     const std::function<QString(const Options&)>& check) {
    auto o = parse_output_options(args, command, own, err);
    if (!o) {
        return std::nullopt;
    }
    // An empty text from `check` means the options are acceptable. It runs before the book is
    // opened, so a wrong option is answered without touching the database.
    if (const QString why = check(*o); !why.isEmpty()) {
        fail(err, command, why);
        return std::nullopt;
    }
    auto s = open_ad_selection(*o, command, err);
    if (!s) {
        return std::nullopt;
    }
    auto rows = output_rows(*o, *s, command, err);
    if (!rows) {
        return std::nullopt;
    }
    // AdSelection holds unique_ptrs and can only be moved. The browser itself stays where it is on
    // the heap, so the row indexes still fit its book afterwards.
    return OutputRun{std::move(*o), std::move(*s), std::move(*rows)};
}

} // namespace

const char* const ad_export_help =
    "ffl ad export --out FOLDER [--data DIR] [SEARCH OPTIONS] [--order ORDER] [--item ITEM]\n"
    "              [--quiet]\n"
    "Writes the A & D data file of the selection (or of the one firearm ITEM) into FOLDER under\n"
    "its own name, as the examiner's \"Export Data\" does, and prints its path.\n"
    "  --quiet     no progress on standard error (shown only when it is a terminal)\n";

const char* const ad_report_help =
    "ffl ad report (--pdf FILE | --printer NAME) [--data DIR] [SEARCH OPTIONS] [--order ORDER]\n"
    "              [--item ITEM] [--quiet]\n"
    "The printed A & D report of the selection (or of the one firearm ITEM) in the layout the\n"
    "settings choose, as a PDF file or on a printer.\n"
    "  --quiet     no progress on standard error (shown only when it is a terminal)\n";

int cmd_ad_export(const QStringList& args, QTextStream& out, QTextStream& err) {
    const char* command = "ad export";
    const auto run =
        open_output(args, command, {QStringLiteral("--out")}, err, [](const Options& o) {
            return o.value(QStringLiteral("--out")).isEmpty()
                       ? QStringLiteral("give the folder with --out FOLDER")
                       : QString();
        });
    if (!run) {
        return 1;
    }
    const QString folder = run->options.value(QStringLiteral("--out"));
    const scrutor::AdBrowser& browser = *run->selection.browser;
    const scrutor::AdSettings& settings = browser.settings();
    Progress progress(QString::fromLatin1(command), {QStringLiteral("firearms written")},
                      run->options.has(QStringLiteral("--quiet")));
    const scrutor::WriteResult w = scrutor::write_ad_data_file(
        QDir(folder).absolutePath(),
        scrutor::ad_data_file_name(settings.defaults.d_ffl, QDateTime::currentDateTime()),
        browser.book(), run->rows, settings,
        [&progress](qint64 done, qint64 total) { progress(done, total); });
    if (!w.ok) {
        return fail(err, command, QStringLiteral("%1: %2").arg(folder, w.error));
    }
    out << w.path << "\n";
    return 0;
}

int cmd_ad_report(const QStringList& args, QTextStream& out, QTextStream& err) {
    const char* command = "ad report";
    const auto run =
        open_output(args, command, {QStringLiteral("--pdf"), QStringLiteral("--printer")}, err,
                    [](const Options& o) {
                        return o.values.contains(QStringLiteral("--pdf")) ==
                                       o.values.contains(QStringLiteral("--printer"))
                                   ? QStringLiteral("give one of --pdf FILE and --printer NAME")
                                   : QString();
                    });
    if (!run) {
        return 1;
    }
    const Options* o = &run->options;
    const AdSelection* s = &run->selection;
    const bool to_pdf = o->values.contains(QStringLiteral("--pdf"));
    const runtime::Settings settings =
        runtime::read_settings(o->data_folder(), runtime::Program::scrutor, nullptr);
    scrutor::AdReportRows report_rows(s->browser->book(), run->rows, s->browser->settings(),
                                      s->db.get());
    scrutor::AdReportLayout layout(scrutor::ad_report_layout(settings.gun),
                                   scrutor::ad_report_globals(settings, QDate::currentDate()),
                                   report_rows);
    reports::Report report(layout.report_layout(), layout);
    Progress progress(QString::fromLatin1(command),
                      {QStringLiteral("firearms laid out"), QStringLiteral("pages written")},
                      o->has(QStringLiteral("--quiet")));
    const reports::Progress pages = [&progress](qint64 done, qint64 total) {
        return progress(done, total);
    };
    QString error;
    if (to_pdf) {
        QString path = o->value(QStringLiteral("--pdf"));
        const bool piped = path == QLatin1String(reports::standard_output);
        if (!piped) {
            path = QFileInfo(path).absoluteFilePath();
        }
        out.flush();
        if (!reports::write_pdf(report, path, &error, pages)) {
            return fail(err, command, error);
        }
        // Written to standard output, the PDF is all that goes there.
        if (!piped) {
            out << path << "\n";
        }
        return 0;
    }
    const QString printer = o->value(QStringLiteral("--printer"));
    const int job = reports::print_to_queue(report, printer, &error, pages);
    if (job == 0) {
        return fail(err, command, error);
    }
    out << "job " << job << " on " << printer << "\n";
    return 0;
}

} // namespace ffl
