#pragma once
// Progress of a long console job on standard error: "ad report: 4,200 of 16,016 pages written
// (26 %)",
// rewritten in place about five times a second, when standard error is a terminal and the
// command was not given --quiet. A script's log gets nothing but the command's own lines.

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <cstdint>

namespace ffl {

class Progress {
public:
    // `what` names the job ("ad report"), `units` what is counted, one for each phase of the
    // job ("firearms laid out", "pages written"); a new total begins the next phase.
    Progress(QString what, QStringList units, bool quiet);
    ~Progress(); // ends the line it drew, if any
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    // Always true (a console job is not cancelled from here); fits every progress callback.
    bool operator()(qint64 done, qint64 total);
    bool shown() const { return shown_; }

    // Whether progress goes to this standard error at all.
    static bool terminal();

private:
    QString what_;
    QStringList units_;
    qsizetype phase_ = 0;
    qint64 total_ = -1;
    bool on_ = false;
    bool shown_ = false;
    QElapsedTimer since_;
};

} // namespace ffl
