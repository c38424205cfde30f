#include "reports/output.h"

#include "runtime/error_handler.h"
#include "store/safe_file.h"

#include <QDir>
#include <QFile>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <cups/cups.h>
#include <unistd.h>

namespace reports {
namespace {

// Rows counted per step while a written report counts its pages.
constexpr qint64 paginate_rows = 5000;

// Progress is asked only between steps, so a count that ends in its first step, as with
// single-line rows, never calls it. A report already counted passes straight through, so a second
// output does not count again.
bool paginate(Report& report, const Progress& progress, QString* error) {
    while (!report.paginate_step(paginate_rows)) {
        if (progress && !progress(report.paginated_rows(), report.total_rows())) {
            if (error) {
                *error = QStringLiteral("cancelled");
            }
            return false;
        }
    }
    return true;
}

void set_error(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
}

} // namespace

// `progress` is given rows during the count and then pages while drawing, so its numbers start
// over between the two.
bool render_pages(Report& report, QPainter& painter, const std::function<bool()>& next_page,
                  QString* error, const Progress& progress) {
    if (!paginate(report, progress, error)) {
        return false;
    }
    const int pages = report.page_count();
    for (int i = 0; i < pages; ++i) {
        // The painter already stands on the first page, so a new one is asked for only before the
        // second and later pages; asking sooner would leave a blank sheet in front.
        if (i > 0 && !next_page()) {
            set_error(error, QStringLiteral("the output refused page %1").arg(i + 1));
            return false;
        }
        report.render_page(painter, i);
        if (progress && !progress(i + 1, pages)) {
            set_error(error, QStringLiteral("cancelled"));
            return false;
        }
    }
    return true;
}

namespace {

bool render_pdf(Report& report, QIODevice& device, QString* error, const Progress& progress) {
    QPdfWriter pdf(&device);
    pdf.setTitle(report.layout().title);
    pdf.setCreator(QStringLiteral("Scrutor"));
    pdf.setResolution(288);
    pdf.setPageLayout(
        QPageLayout(report.layout().page_size, report.layout().orientation, QMarginsF(0, 0, 0, 0)));
    QPainter painter;
    if (!painter.begin(&pdf)) {
        set_error(error, QStringLiteral("the PDF could not be started"));
        return false;
    }
    const bool ok = render_pages(
        report, painter, [&pdf] { return pdf.newPage(); }, error, progress);
    return painter.end() && ok;
}

} // namespace

bool write_pdf(Report& report, const QString& path, QString* error, const Progress& progress) {
    if (path == QLatin1String(standard_output)) {
        QFile out;
        if (!out.open(STDOUT_FILENO, QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            set_error(error, QStringLiteral("standard output cannot be written"));
            return false;
        }
        if (!render_pdf(report, out, error, progress)) {
            return false;
        }
        if (out.error() != QFileDevice::NoError) {
            set_error(error,
                      QStringLiteral("cannot write to standard output: ") + out.errorString());
            return false;
        }
        return true;
    }
    store::SafeFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        set_error(error, file.errorString());
        return false;
    }
    if (!render_pdf(report, file, error, progress)) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        set_error(error, file.errorString());
        return false;
    }
    return true;
}

bool printer_available(const QString& printer) {
    const QByteArray name = printer.trimmed().toUtf8();
    // A null name asks CUPS for the default destination. The result belongs to the caller, hence
    // the free below.
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(), nullptr);
    if (dest == nullptr) {
        return false;
    }
    cupsFreeDests(1, dest);
    return true;
}

int print_to_queue(Report& report, const QString& printer, QString* error,
                   const Progress& progress) {
    QByteArray name = printer.trimmed().toUtf8();
    cups_dest_t* dest =
        cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.isEmpty() ? nullptr : name.constData(), nullptr);
    if (dest == nullptr) {
        set_error(error, name.isEmpty()
                             ? QStringLiteral("no default printer is installed")
                             : QStringLiteral("the printer %1 is not installed").arg(printer));
        return 0;
    }
    // The name is copied out before the destination is freed. For an empty `printer` this is also
    // where the default queue's real name comes from, which cupsPrintFile needs.
    name = dest->name;
    cupsFreeDests(1, dest);

    QTemporaryDir dir;
    if (!dir.isValid()) {
        set_error(error, QStringLiteral("no temporary folder for the print job"));
        return 0;
    }
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    if (!write_pdf(report, pdf, error, progress)) {
        return 0;
    }
    const QByteArray file = QFile::encodeName(pdf);
    const QByteArray title = report.layout().title.toUtf8();
    // CUPS takes the file's contents during this call, so the folder and the PDF may go when `dir`
    // leaves scope.
    const int job =
        cupsPrintFile(name.constData(), file.constData(), title.constData(), 0, nullptr);
    if (job == 0) {
        set_error(error, QStringLiteral("%1: %2").arg(QString::fromUtf8(name),
                                                      QString::fromUtf8(cupsLastErrorString())));
    }
    return job;
}

bool print_report(Report& report, const QString& printer, const Progress& progress) {
    const auto job = runtime::guarded<int>([&](runtime::RuntimeError& e) -> std::optional<int> {
        QString why;
        const int n = print_to_queue(report, printer, &why, progress);
        if (n > 0) {
            return n;
        }
        if (why == u"cancelled") {
            return 0; // the user's choice, not a failure
        }
        e.kind = runtime::ErrorKind::printer_not_ready;
        e.message = why;
        e.command = QStringLiteral("print ") + report.layout().title;
        return std::nullopt;
    });
    // A cancel gives 0 and an empty optional becomes 0, so only a real job number counts as
    // success.
    return job.value_or(0) > 0;
}

} // namespace reports
