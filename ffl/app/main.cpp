#include "ffl/cli.h"
#include "scrutor/ad_load.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv) {
    // The demo PDFs are drawn with Qt Gui; the console needs no display for that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Qt falls back to this folder anyway, but warns on stderr, which would spoil the one-line
    // reasons the console reports there.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = QFile::encodeName(QDir::tempPath()) + "/runtime-" +
                               QByteArray::number(static_cast<qulonglong>(::getuid()));
        ::mkdir(dir.constData(), 0700);
        qputenv("XDG_RUNTIME_DIR", dir);
    }
    scrutor::hand_back_large_buffers(); // as the examiner station: `ffl ad` loads the book too
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int rc = ffl::run(args, out, err);
    out.flush();
    err.flush();
    return rc;
}
