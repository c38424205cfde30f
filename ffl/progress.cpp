#include "ffl/progress.h"

#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <unistd.h>

namespace ffl {

Progress::Progress(QString what, QStringList units, bool quiet)
    : what_(std::move(what)), units_(std::move(units)), on_(!quiet && terminal()) {
    since_.start();
}

Progress::~Progress() {
    if (shown_) {
        std::fputs("\n", stderr);
    }
}

bool Progress::terminal() {
    return ::isatty(STDERR_FILENO) == 1;
}

bool Progress::operator()(qint64 done, qint64 total) {
    if (total != total_) {
        phase_ += total_ >= 0 ? 1 : 0;
        total_ = total;
    }
    const QString unit = units_.value(std::min(phase_, units_.size() - 1));
    // The first line after half a second, so a quick job writes nothing; then five a second and
    // the last one.
    const bool last = total > 0 && done >= total;
    if (!on_ || since_.elapsed() < (shown_ ? (last ? 0 : 200) : 500)) {
        return true;
    }
    since_.restart();
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    QString line = QStringLiteral("%1: %2").arg(what_, c.toString(done));
    if (total > 0) {
        line +=
            QStringLiteral(" of %1 %2 (%3 %)").arg(c.toString(total), unit).arg(done * 100 / total);
    } else {
        line += u' ' + unit;
    }
    std::fprintf(stderr, "\r%s\033[K", qPrintable(line));
    std::fflush(stderr);
    shown_ = true;
    return true;
}

} // namespace ffl
