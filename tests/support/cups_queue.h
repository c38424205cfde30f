#pragma once
// A print system of the test's own: a cupsd with its own configuration and socket under /tmp,
// and a CUPS-PDF queue whose jobs come out as PDF files that the test reads back. The process's
// print clients are pointed at it for the life of the object.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace testing_support {

class CupsQueue {
public:
    CupsQueue();
    ~CupsQueue();
    CupsQueue(const CupsQueue&) = delete;
    CupsQueue& operator=(const CupsQueue&) = delete;

    // Empty when the server runs; else why it could not be started (the test skips).
    const QString& unavailable() const { return why_; }

    // Adds a queue that writes PDFs; false with the reason in unavailable().
    bool add_pdf_queue(const QString& name);
    // Adds a queue that prints to nothing.
    bool add_null_queue(const QString& name);
    bool remove_queue(const QString& name);

    // Waits until job `job` has finished, then returns the PDF whose name contains `token`
    // (cups-pdf names its files by the document's title); empty when none came in time.
    QString wait_for_pdf(int job, const QString& token, int timeout_ms = 30000) const;
    // The jobs the server has seen (any state).
    int job_count() const;

    const QString& socket() const { return socket_; }

private:
    bool run_admin(const QStringList& args);

    std::unique_ptr<QTemporaryDir> dir_;
    QProcess cupsd_;
    QString socket_;
    QString why_;
    QString out_dir_;
    QByteArray old_server_;
    bool had_server_ = false;
};

// The text of a PDF as pdftotext reads it (pages separated by form feeds); empty when the tool
// is missing or the file unreadable. `raw` keeps the order in which the text was drawn instead
// of the page's layout.
QString pdf_text(const QString& path, bool raw = false);

} // namespace testing_support
