// The report package: page counting, the PDF read back, printing to a real CUPS-PDF queue, and
// the preview drawing only the pages in view.
#include "reports/output.h"
#include "reports/report.h"
#include "reports/ui/report_preview.h"
#include "runtime/error_handler.h"
#include "tests/support/cups_queue.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Rows ROW-000001..., each with `related` lines under it; optionally a summary.
class Rows : public reports::ReportSource {
public:
    // With declare_single false the source stops vouching for one-line rows even when related is
    // 0, so a report over the same data has to be counted by reading the rows.
    Rows(qint64 n, int related = 0, int summary = 0, bool declare_single = true)
        : n_(n), related_(related), summary_(summary), declare_single_(declare_single) {}
    qint64 row_count() override { return n_; }
    bool single_line_rows() const override { return declare_single_ && related_ == 0; }
    // Appends to out without clearing it. Indexes start at 0 but the printed numbers at 1: first 0
    // and count 2 give ROW-000001 with 0.00, then ROW-000002 with 1.00.
    void fetch(qint64 first, qint64 count, std::vector<reports::Band>& out) override {
        ++fetches;
        // Adds up the rows asked for, so a row read twice counts twice. The tests use this total
        // to limit how much of a report was really read.
        fetched += count;
        for (qint64 i = first; i < first + count; ++i) {
            reports::Band b;
            b.cells << QStringLiteral("ROW-%1").arg(i + 1, 6, 10, QChar(u'0'))
                    << QStringLiteral("Name %1").arg(i + 1) << QStringLiteral("%1.00").arg(i);
            for (int r = 0; r < related_; ++r) {
                b.related << QStringLiteral("related %1 of row %2").arg(r + 1).arg(i + 1);
            }
            out.push_back(b);
        }
    }
    std::vector<reports::Band> summary() override {
        std::vector<reports::Band> s;
        for (int i = 0; i < summary_; ++i) {
            reports::Band b;
            b.cells << QStringLiteral("Total line %1").arg(i + 1);
            s.push_back(b);
        }
        return s;
    }
    qint64 fetches = 0;
    qint64 fetched = 0;

private:
    qint64 n_;
    int related_;
    int summary_;
    bool declare_single_;
};

// The fixed date is what the PDF test looks for as 12/22/26. Tests share this layout so that
// body_lines, measured on a one-row probe, also holds for the report under test.
reports::Layout layout(const QString& title = QStringLiteral("Test Report")) {
    reports::Layout l;
    l.title = title;
    l.company = QStringLiteral("DEMO PAWN & GUN");
    l.date = QDate(2026, 12, 22);
    l.summary_heading = QStringLiteral("SUMMARY");
    l.columns = {{QStringLiteral("Row Number"), 2, Qt::AlignLeft},
                 {QStringLiteral("Customer Name"), 3, Qt::AlignLeft},
                 {QStringLiteral("Amount"), 1, Qt::AlignRight}};
    return l;
}

// Steps the count until paginate_step returns true; before that, page_count may still be short of
// the final figure. The small step makes the count stop and resume many times.
int pages_of(reports::Report& r) {
    while (!r.paginate_step(7)) {
    }
    return r.page_count();
}

TEST(ReportPages, CountedFromTheLayoutAlone) {
    Rows probe(1);
    reports::Report probe_report(layout(), probe);
    const int per_page = probe_report.body_lines();
    // The cases below subtract from this number and divide it by three, so they need a page with a
    // fair number of lines to mean anything.
    ASSERT_GT(per_page, 20);
    struct Case {
        const char* name;
        qint64 rows;
        int related;
        int summary;
        int pages;
    };
    const Case cases[] = {
        {"no rows, no summary: one page of headings", 0, 0, 0, 1},
        {"one full page", per_page, 0, 0, 1},
        {"one row over", per_page + 1, 0, 0, 2},
        {"summary heading and lines move to the next page", per_page, 0, 3, 2},
        {"summary fits under the rows", per_page - 4, 0, 3, 1},
        {"rows of three lines", per_page / 3 * 2, 2, 0, 2},
        {"a band never splits across pages", per_page / 3 + 1, 2, 0, 2},
        {"a band taller than a page is cut, one per page", 3, per_page + 5, 0, 3},
    };
    for (const Case& c : cases) {
        Rows rows(c.rows, c.related, c.summary);
        reports::Report r(layout(), rows);
        EXPECT_EQ(pages_of(r), c.pages) << c.name;
        if (c.related == 0) {
            // Counted without reading a row, and the same as counting row by row.
            EXPECT_EQ(rows.fetched, 0) << c.name;
            // The same rows, but no longer declared as single lines, force the slow count; both
            // ways must agree on the number of pages.
            Rows read(c.rows, 0, c.summary, false);
            reports::Report slow(layout(), read);
            EXPECT_EQ(pages_of(slow), c.pages) << c.name;
        }
    }
}

// An inspector searches the PDF: words with "fi", "ffi" and "fl" read back as typed, not as
// ligature characters, and the page number stands at the top as on the A & D report.
TEST(ReportPdf, WordsReadBackAsTypedAndThePageNumberIsAtTheTop) {
    struct Words : reports::ReportSource {
        qint64 row_count() override { return 1; }
        bool single_line_rows() const override { return true; }
        void fetch(qint64, qint64, std::vector<reports::Band>& out) override {
            reports::Band b;
            b.cells << QStringLiteral("Rifle") << QStringLiteral("Officer Affleck")
                    << QStringLiteral("fluff");
            out.push_back(b);
        }
        std::vector<reports::Band> summary() override { return {}; }
    } words;
    QTemporaryDir dir;
    reports::Report r(layout(QStringLiteral("Certified firearms")), words);
    const QString path = dir.filePath(QStringLiteral("words.pdf"));
    QString error;
    ASSERT_TRUE(reports::write_pdf(r, path, &error)) << error.toStdString();
    const QString text = testing_support::pdf_text(path);
    for (const char* word : {"Rifle", "Officer Affleck", "fluff", "Certified firearms"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(word)))
            << word << " in " << text.toStdString();
    }
    EXPECT_TRUE(text.section(u'\n', 0, 2).contains(QStringLiteral("Page 1 of 1")))
        << text.toStdString();
}

TEST(ReportPdf, ReadBackHeadingsRowsAndPageNumbers) {
    QTemporaryDir dir;
    Rows probe(1);
    const int per_page = reports::Report(layout(), probe).body_lines();
    // Two full pages and five rows over, which leaves room on the third page for the summary. At
    // 50 lines a page that is 105 rows, with ROW-000051 opening page two and ROW-000105 on page
    // three.
    const qint64 n = per_page * 2 + 5;
    Rows rows(n, 0, 2);
    reports::Report r(layout(), rows);
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    QString error;
    ASSERT_TRUE(reports::write_pdf(r, path, &error)) << error.toStdString();
    const QString text = testing_support::pdf_text(path);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) gave nothing";
    // pdftotext ends each page with a form feed, so the split normally leaves an empty piece after
    // the last page. It is dropped below, or the page count would be one too high.
    QStringList pages = text.split(u'\f');
    if (pages.last().trimmed().isEmpty()) {
        pages.removeLast();
    }
    // An assertion that stops the test, because the checks after it index pages 0 to 2.
    ASSERT_EQ(pages.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString& p = pages[i];
        EXPECT_TRUE(p.contains(QStringLiteral("Row Number"))) << i;
        EXPECT_TRUE(p.contains(QStringLiteral("Customer Name"))) << i;
        EXPECT_TRUE(p.contains(QStringLiteral("DEMO PAWN & GUN"))) << i;
        EXPECT_TRUE(p.contains(QStringLiteral("12/22/26"))) << i;
        EXPECT_TRUE(p.contains(QStringLiteral("Page %1 of 3").arg(i + 1))) << i;
    }
    EXPECT_TRUE(pages[0].contains(QStringLiteral("ROW-000001")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("ROW-%1").arg(per_page, 6, 10, QChar(u'0'))));
    // The first row of page two must be missing here as well as present there, which catches a row
    // printed on both sides of a page break.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("ROW-%1").arg(per_page + 1, 6, 10, QChar(u'0'))));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("ROW-%1").arg(per_page + 1, 6, 10, QChar(u'0'))));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("ROW-%1").arg(n, 6, 10, QChar(u'0'))));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("SUMMARY")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Total line 2")));
    // Rows in report order on the page.
    EXPECT_LT(pages[1].indexOf(QStringLiteral("ROW-%1").arg(per_page + 1, 6, 10, QChar(u'0'))),
              pages[1].indexOf(QStringLiteral("ROW-%1").arg(per_page + 2, 6, 10, QChar(u'0'))));
}

// A failed write must leave the target as it was: first a cancelled write over an existing file,
// then a write into a folder that does not exist.
TEST(ReportPdf, NothingHalfWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kept.pdf"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the earlier report");
    // Closing flushes the text to disk, so the later comparison reads the complete earlier
    // content.
    old.close();
    Rows rows(5000);
    reports::Report r(layout(), rows);
    QString error;
    int calls = 0;
    // The callback returns true to go on and false to stop. Calls one and two return true, and the
    // third makes write_pdf fail with the error "cancelled".
    EXPECT_FALSE(reports::write_pdf(r, path, &error, [&calls](qint64, qint64) {
        return ++calls < 3; // cancelled on the third page
    }));
    EXPECT_EQ(error, QStringLiteral("cancelled"));
    QFile back(path);
    ASSERT_TRUE(back.open(QIODevice::ReadOnly));
    EXPECT_EQ(back.readAll(), QByteArray("the earlier report"));
    // The folder lists a single file, the kept one, so the cancelled write left no second file
    // listed beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    Rows few(3);
    reports::Report r2(layout(), few);
    EXPECT_FALSE(
        reports::write_pdf(r2, dir.filePath(QStringLiteral("no/such/folder/x.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Answers the error box, recording the codes it was shown.
class RecordingBox : public runtime::ErrorBox {
public:
    // Answering ignore at once keeps the test from waiting for a person, and the stored codes show
    // afterwards which errors were raised.
    runtime::ErrorChoice show_error(int code, const QString& text) override {
        codes.push_back(code);
        texts << text;
        return runtime::ErrorChoice::ignore;
    }
    std::vector<int> codes;
    QStringList texts;
};

// A machine without a usable print server skips this test instead of failing it. Once the queue
// exists, the job number, the PDF and its text are real checks.
TEST(ReportPrint, ToARealCupsPdfQueue) {
    testing_support::CupsQueue cups;
    if (!cups.unavailable().isEmpty()) {
        GTEST_SKIP() << "no print server for this test: " << cups.unavailable().toStdString();
    }
    if (!cups.add_pdf_queue(QStringLiteral("REPORTS_PDF"))) {
        GTEST_SKIP() << cups.unavailable().toStdString();
    }
    EXPECT_TRUE(reports::printer_available(QStringLiteral("REPORTS_PDF")));
    // cups-pdf names its file by the document title: a title of this run's own.
    const QString token =
        QStringLiteral("Report%1").arg(QRandomGenerator::global()->generate() % 1000000000u);
    Rows probe(1);
    const int per_page = reports::Report(layout(), probe).body_lines();
    // Three rows go over to page two and the summary line follows them, hence "Page 2 of 2" below.
    Rows rows(per_page + 3, 0, 1);
    reports::Report r(layout(token), rows);
    QString error;
    // A job number above zero means the queue took the report; otherwise error holds the text
    // shown on failure.
    const int job = reports::print_to_queue(r, QStringLiteral("REPORTS_PDF"), &error);
    ASSERT_GT(job, 0) << error.toStdString();
    const QString out = cups.wait_for_pdf(job, token);
    ASSERT_FALSE(out.isEmpty()) << "the queue wrote no PDF for job " << job;
    const QString text = testing_support::pdf_text(out);
    // Removed as soon as its text is read, so that a failing check further down does not leave the
    // PDF behind.
    QFile::remove(out);
    // Adds the file path and the first 400 characters of text to any failure reported after this
    // line.
    SCOPED_TRACE(out.toStdString() + ":\n" + text.left(400).toStdString());
    EXPECT_TRUE(text.contains(QStringLiteral("Row Number")));
    EXPECT_TRUE(text.contains(QStringLiteral("ROW-000001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Page 2 of 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Total line 1")));
}

TEST(ReportPrint, APrinterThatHasGoneGetsNothingAndReports125) {
    testing_support::CupsQueue cups;
    if (!cups.unavailable().isEmpty()) {
        GTEST_SKIP() << "no print server for this test: " << cups.unavailable().toStdString();
    }
    ASSERT_TRUE(cups.add_null_queue(QStringLiteral("GONE_SOON")));
    ASSERT_TRUE(reports::printer_available(QStringLiteral("GONE_SOON")));
    // The queue is first seen to exist and then removed, so the failure below comes from a printer
    // that has gone, not from a name that was never known.
    ASSERT_TRUE(cups.remove_queue(QStringLiteral("GONE_SOON")));
    const int jobs_before = cups.job_count();

    RecordingBox box;
    runtime::ErrorHandlerSettings s;
    s.box = &box;
    // Replaced by a function that does nothing, so the handler cannot end the test program through
    // it.
    s.end_program = [] {};
    runtime::install_error_hook(std::make_shared<runtime::ErrorHandler>(s));
    Rows rows(10);
    reports::Report r(layout(), rows);
    EXPECT_FALSE(reports::print_report(r, QStringLiteral("GONE_SOON")));
    // The hook is shared by the whole program while box lives only in this test. It is taken out
    // before the assertions, since one that fails returns early and would leave a handler pointing
    // at a dead box.
    runtime::install_error_hook(nullptr);
    ASSERT_EQ(box.codes.size(), 1u);
    EXPECT_EQ(box.codes.front(), runtime::code_printer_not_ready);
    EXPECT_EQ(cups.job_count(), jobs_before);
    EXPECT_EQ(rows.fetched, 0) << "no page is drawn for a printer that is not there";
}

// Records the preview's dialogs.
class Services : public reports_ui::PreviewServices {
public:
    // Plays a user who accepts the dialog. The printer's name is noted before the output is turned
    // to a PDF file, so print_file has to be set before the preview prints.
    bool print_dialog(QPrinter& printer, QWidget*) override {
        printer_name = printer.printerName();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(print_file);
        return true;
    }
    QString save_file_name(QWidget*, const QString&) override { return save_file; }
    QString printer_name;
    QString print_file;
    QString save_file;
};

TEST(ReportPreview, DrawsOnlyThePagesInView) {
    // A hundred thousand pages open at once.
    Rows probe(1);
    const int per_page = reports::Report(layout(), probe).body_lines();
    Rows rows(static_cast<qint64>(per_page) * 100000);
    reports::Report r(layout(), rows);
    Services services;
    reports_ui::ReportPreview preview(r, QStringLiteral("Report"), QString(), &services);
    preview.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("Report"));
    // It opens at the page's width: a landscape page's last column is on the screen.
    auto* zoom = preview.findChild<QComboBox*>(QStringLiteral("cmb_zoom"));
    ASSERT_NE(zoom, nullptr);
    EXPECT_EQ(zoom->currentText(), QStringLiteral("Page Width"));
    EXPECT_FALSE(preview.counting());
    EXPECT_EQ(r.page_count(), 100000);
    EXPECT_LE(preview.pages_drawn(), 3);
    EXPECT_LE(rows.fetched, static_cast<qint64>(per_page) * 3);
    preview.go_to_page(99999);
    preview.repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.current_page(), 99999);
    EXPECT_LE(preview.pages_drawn(), 5);
    preview.set_zoom(200);
    preview.go_to_page(50000);
    QCoreApplication::processEvents();
    EXPECT_EQ(preview.current_page(), 50000);
    EXPECT_LE(rows.fetched, static_cast<qint64>(per_page) * 10);
}

TEST(ReportPreview, CountsAheadThenSavesAndPrintsTheSamePages) {
    QTemporaryDir dir;
    Rows rows(60000, 1); // two lines a row: counted row by row
    reports::Report r(layout(), rows);
    Services services;
    services.save_file = dir.filePath(QStringLiteral("saved.pdf"));
    services.print_file = dir.filePath(QStringLiteral("printed.pdf"));
    reports_ui::ReportPreview preview(r, QStringLiteral("Report"), QStringLiteral("Office Laser"),
                                      &services);
    preview.show();
    // Checked before the event loop is run by the test, while the count of 60000 two-line rows is
    // still under way; at least one page must already be known.
    EXPECT_TRUE(preview.counting());
    EXPECT_GE(r.page_count(), 1);
    // Attached before any events are processed by this test, so the finishing signal cannot slip
    // past before the wait.
    QSignalSpy done(&preview, &reports_ui::ReportPreview::pagination_finished);
    ASSERT_TRUE(done.wait(20000));
    const int pages = r.page_count();
    EXPECT_GT(pages, 1000);

    // A short report keeps the save and the print quick. Its 120 rows take 240 lines before the
    // summary.
    Rows small(120, 1, 1);
    reports::Report sr(layout(), small);
    reports_ui::ReportPreview second(sr, QStringLiteral("Report"), QStringLiteral("Office Laser"),
                                     &services);
    // This preview is never shown. Page one of the saved file must still carry the final total, so
    // the counting has to be complete before that page is written.
    second.save_as_pdf();
    second.print();
    const QString saved = testing_support::pdf_text(services.save_file);
    const QString printed = testing_support::pdf_text(services.print_file);
    EXPECT_TRUE(saved.contains(QStringLiteral("Page 1 of %1").arg(sr.page_count())));
    EXPECT_TRUE(saved.contains(QStringLiteral("related 1 of row 120")));
    // Form feeds stand for pages in the extracted text, so equal counts mean the saved and printed
    // files have the same number of pages.
    EXPECT_EQ(saved.count(u'\f'), printed.count(u'\f'));
    EXPECT_TRUE(printed.contains(QStringLiteral("Total line 1")));
}

TEST(ReportPreview, CancelStopsASaveAndLeavesNoFile) {
    QTemporaryDir dir;
    Rows rows(50000);
    reports::Report r(layout(), rows);
    Services services;
    services.save_file = dir.filePath(QStringLiteral("stopped.pdf"));
    reports_ui::ReportPreview preview(r, QStringLiteral("Report"), QString(), &services);
    preview.show();
    auto* cancel = preview.findChild<QPushButton*>(QStringLiteral("cmd_cancel"));
    ASSERT_NE(cancel, nullptr);
    // Pressed while the pages are written.
    QTimer::singleShot(0, cancel, [cancel] { cancel->click(); });
    preview.save_as_pdf();
    EXPECT_FALSE(QFileInfo::exists(services.save_file));
    EXPECT_TRUE(preview.isVisible()) << "Cancel stopped the save, not the preview";
    // Fewer rows read than the report has shows that the save broke off early, rather than
    // finishing and then deleting its file.
    EXPECT_LT(rows.fetched, 50000);
}

} // namespace
