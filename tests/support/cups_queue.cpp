#include "cups_queue.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>
#include <cups/cups.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testing_support {
namespace {

// True only when the whole text was accepted. The file is closed on return, so cupsd later reads
// it complete.
bool write(const QString& path, const QByteArray& text) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

// cups-pdf writes into the Out folder of its configuration, ${HOME} being the job owner's home.
QString cups_pdf_out_dir() {
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    QString out = QStringLiteral("/var/spool/cups-pdf/${USER}");
    if (conf.open(QIODevice::ReadOnly)) {
        // The last matching line wins, and a commented-out one does not match because it starts
        // with "#". "Out ${HOME}/PDF" leaves "${HOME}/PDF", which becomes "/root/PDF" for an
        // account whose home is /root.
        for (const QByteArray& raw : conf.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QStringLiteral("Out "))) {
                out = line.mid(4).trimmed();
            }
        }
    }
    const passwd* pw = ::getpwuid(::getuid());
    const QString home = pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath();
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
    out.replace(QStringLiteral("${HOME}"), home);
    out.replace(QStringLiteral("${USER}"), user);
    return out;
}

} // namespace

// The steps build on each other, so the first one that fails returns at once. out_dir_ is filled
// in only at the very end, when the socket is there.
CupsQueue::CupsQueue() {
    const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
    if (!QFileInfo(cupsd).isExecutable()) {
        why_ = QStringLiteral("cupsd is not installed (packages cups, printer-driver-cups-pdf)");
        return;
    }
    // The configuration below has the daemon run its helpers as the user lp, and switching to
    // another user takes root.
    if (::geteuid() != 0) {
        why_ = QStringLiteral("a private cupsd needs root (CI runs as root)");
        return;
    }
    // A short path: the socket's name must fit a socket address.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/cups-XXXXXX"));
    if (!dir_->isValid()) {
        why_ = QStringLiteral("no temporary folder for cupsd");
        return;
    }
    const QString root = dir_->path();
    socket_ = root + QStringLiteral("/cups.sock");
    for (const char* sub : {"spool", "cache", "state", "tmp", "ppd"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
    }
    // The filters run as lp and write their temporary files here.
    ::chmod(QFile::encodeName(root + QStringLiteral("/tmp")).constData(), 01777);
    // QTemporaryDir creates its folder for the owner alone. The filters running as lp must be able
    // to pass through it to reach tmp, so it is opened to 0755.
    QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                    QFile::ExeGroup);
    const QByteArray r = root.toUtf8();
    // The daemon listens on the socket alone, so it takes no network port from a system cupsd. The
    // policy asks for no login, which lets lpadmin work unattended.
    const bool written =
        write(root + QStringLiteral("/cupsd.conf"),
              "Listen " + socket_.toUtf8() +
                  "\nLogLevel warn\nWebInterface No\nBrowsing Off\n"
                  "<Location />\nOrder allow,deny\nAllow all\n</Location>\n"
                  "<Policy default>\n<Limit All>\nOrder deny,allow\n</Limit>\n</Policy>\n") &&
        write(root + QStringLiteral("/cups-files.conf"),
              "ServerRoot " + r + "\nRequestRoot " + r + "/spool\nCacheDir " + r +
                  "/cache\nStateDir " + r + "/state\nTempDir " + r + "/tmp\nErrorLog " + r +
                  "/error_log\nAccessLog " + r + "/access_log\nPageLog " + r +
                  "/page_log\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n"
                  "User lp\nGroup lp\nSystemGroup root\n");
    if (!written) {
        why_ = QStringLiteral("cannot write the cupsd configuration");
        return;
    }
    cupsd_.setProgram(cupsd);
    // With -f cupsd stays in the foreground, so the process held here is the daemon itself and
    // terminate() in the destructor reaches it.
    cupsd_.setArguments({QStringLiteral("-f"), QStringLiteral("-c"), root + "/cupsd.conf",
                         QStringLiteral("-s"), root + "/cups-files.conf"});
    cupsd_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    cupsd_.start();
    if (!cupsd_.waitForStarted(5000)) {
        why_ = QStringLiteral("cupsd did not start: ") + cupsd_.errorString();
        return;
    }
    // qgetenv() returns an empty array both for an unset and for an empty variable, so whether it
    // was set is kept separately.
    had_server_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    old_server_ = qgetenv("CUPS_SERVER");
    // The environment variable reaches programs started later, while cupsSetServer() changes the
    // setting libcups already holds for this thread.
    qputenv("CUPS_SERVER", socket_.toUtf8());
    cupsSetServer(socket_.toUtf8().constData());
    QElapsedTimer t;
    t.start();
    // A started process is not yet a listening one. The socket's appearance is the sign, and the
    // wait ends early if the daemon exits, for example over its configuration.
    while (!QFileInfo::exists(socket_) && t.elapsed() < 5000 &&
           cupsd_.state() == QProcess::Running) {
        QThread::msleep(10);
    }
    if (!QFileInfo::exists(socket_)) {
        why_ = QStringLiteral("cupsd did not open its socket (see %1/error_log)").arg(root);
        return;
    }
    out_dir_ = cups_pdf_out_dir();
}

CupsQueue::~CupsQueue() {
    // The daemon has to be gone before dir_ deletes the folder, which happens after this body,
    // because its spool and logs are in there.
    if (cupsd_.state() != QProcess::NotRunning) {
        cupsd_.terminate();
        if (!cupsd_.waitForFinished(5000)) {
            cupsd_.kill();
            cupsd_.waitForFinished(2000);
        }
    }
    if (had_server_) {
        qputenv("CUPS_SERVER", old_server_);
        cupsSetServer(old_server_.constData());
    } else if (!socket_.isEmpty()) {
        qunsetenv("CUPS_SERVER");
        // A null name returns libcups to its default server.
        cupsSetServer(nullptr);
    }
}

// The socket is passed with -h ahead of the caller's arguments, so the change goes to the private
// daemon. Both output channels are merged so that lpadmin's own complaint ends up in why_.
bool CupsQueue::run_admin(const QStringList& args) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("lpadmin"), QStringList{QStringLiteral("-h"), socket_} + args);
    if (!p.waitForFinished(20000) || p.exitCode() != 0) {
        why_ = QStringLiteral("lpadmin failed: ") + QString::fromUtf8(p.readAll()).trimmed();
        return false;
    }
    return true;
}

bool CupsQueue::add_pdf_queue(const QString& name) {
    if (!QFileInfo(QStringLiteral("/usr/lib/cups/backend/cups-pdf")).exists()) {
        why_ = QStringLiteral("the CUPS-PDF backend is not installed (printer-driver-cups-pdf)");
        return false;
    }
    // After -p, the option -E enables the queue and lets it accept jobs; placed before it, the
    // same letter would ask for encryption.
    return run_admin({QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                      QStringLiteral("cups-pdf:/"), QStringLiteral("-m"),
                      QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"),
                      // The default PDF-to-PostScript step loses the text of embedded fonts on
                      // the way to cups-pdf's Ghostscript; this one keeps it readable.
                      QStringLiteral("-o"), QStringLiteral("pdftops-renderer-default=pdftocairo")});
}

// Jobs sent here are processed and their data discarded, so this queue needs neither the cups-pdf
// backend nor a PPD.
bool CupsQueue::add_null_queue(const QString& name) {
    return run_admin({QStringLiteral("-p"), name, QStringLiteral("-E"), QStringLiteral("-v"),
                      QStringLiteral("file:/dev/null")});
}

bool CupsQueue::remove_queue(const QString& name) {
    return run_admin({QStringLiteral("-x"), name});
}

namespace {

// The state of a job on the server; 0 when the server does not know it.
int job_state(int job) {
    cups_job_t* jobs = nullptr;
    // Jobs of all users and printers are asked for, finished ones included; otherwise a completed
    // job would drop off the list and read as 0. On an error n is -1, the loop is skipped and the
    // state stays 0.
    const int n = cupsGetJobs(&jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    int state = 0;
    for (int i = 0; i < n; ++i) {
        if (jobs[i].id == job) {
            state = jobs[i].state;
        }
    }
    cupsFreeJobs(n, jobs);
    return state;
}

} // namespace

// Finished jobs count too. cupsGetJobs() reports an error as -1, which becomes 0 here, so an
// unreachable server looks the same as one without jobs.
int CupsQueue::job_count() const {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs(&jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    cupsFreeJobs(n, jobs);
    return std::max(n, 0);
}

QString CupsQueue::wait_for_pdf(int job, const QString& token, int timeout_ms) const {
    QElapsedTimer t;
    t.start();
    // IPP numbers its job states in order: pending, held, processing and stopped are 3 to 6,
    // canceled, aborted and completed 7 to 9. Anything below canceled is therefore still open, and
    // so is 0 for a job not yet known.
    while (t.elapsed() < timeout_ms && job_state(job) < IPP_JSTATE_CANCELED) {
        QThread::msleep(50);
    }
    // A timeout, a canceled job and an aborted one all end here with an empty path; only a
    // completed job has a file worth looking for.
    if (job_state(job) != IPP_JSTATE_COMPLETED) {
        return {};
    }
    QDirIterator it(out_dir_, {QStringLiteral("*.pdf")}, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        // The first match in directory order is returned, and nothing here empties the folder, so
        // the token must be one that no earlier PDF has in its name.
        if (QFileInfo(path).fileName().contains(token, Qt::CaseInsensitive)) {
            return path;
        }
    }
    return {};
}

QString pdf_text(const QString& path, bool raw) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            {raw ? QStringLiteral("-raw") : QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace testing_support
