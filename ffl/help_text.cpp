#include "ffl/help_text.h"

#include <QRegularExpression>
#include <QStringList>

namespace ffl {
namespace {

// Appends `words` to `out` as lines of at most `width` columns, the first line going on from
// `first` (already in `out`'s last line), the others indented by `indent` blanks.
QString wrap(const QString& first, const QString& rest, int indent, int width) {
    QString out = first;
    qsizetype line_length = first.size();
    bool words_on_line = !first.trimmed().isEmpty() && !first.endsWith(u' ');
    for (const QString& word : rest.split(u' ', Qt::SkipEmptyParts)) {
        if (words_on_line && line_length + 1 + word.size() > width) {
            out += u'\n' + QString(indent, u' ');
            line_length = indent;
            words_on_line = false;
        } else if (words_on_line) {
            out += u' ';
            ++line_length;
        }
        out += word;
        line_length += word.size();
        words_on_line = true;
    }
    return out;
}

} // namespace

QString fit_help(const QString& text, int width) {
    QStringList lines = text.split(u'\n');
    QStringList out;
    QString paragraph;
    auto flush = [&] {
        if (!paragraph.isEmpty()) {
            out << wrap(QString(), paragraph, 0, width);
            paragraph.clear();
        }
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (i == 0) {
            // The usage line, with the lines that go on under it.
            QString usage = line;
            while (i + 1 < lines.size() && lines[i + 1].startsWith(QStringLiteral("     ")) &&
                   !lines[i + 1].trimmed().startsWith(u'-')) {
                usage += u' ' + lines[++i].trimmed();
            }
            out << (usage.size() <= width ? usage : wrap(QString(), usage, 6, width));
            continue;
        }
        const bool heading = line.endsWith(u':') && line.size() < 24;
        if (!line.isEmpty() && !line.startsWith(u' ') && !heading) {
            paragraph += (paragraph.isEmpty() ? QString() : QStringLiteral(" ")) + line;
            continue;
        }
        flush();
        // "  --name VALUE    description": the description's column; else a hanging indent. The
        // lines under it at that column go on with it.
        static const QRegularExpression columns(QStringLiteral(R"(^(\s+\S.*?\s{2,})(\S.*)$)"));
        const auto m = columns.match(line);
        const int own = int(line.size() - line.trimmed().size());
        const bool described = m.hasMatch() && m.capturedLength(1) < width / 2;
        const int column = described ? int(m.capturedLength(1)) : own + 6;
        QString head = described ? m.captured(1) : QString(own, u' ');
        QString rest = described ? m.captured(2) : line.trimmed();
        bool joined = false;
        while (own > 0 && i + 1 < lines.size() && !lines[i + 1].trimmed().isEmpty() &&
               lines[i + 1].size() - lines[i + 1].trimmed().size() == column) {
            rest += u' ' + lines[++i].trimmed();
            joined = true;
        }
        if (!joined && line.size() <= width) {
            out << line;
            continue;
        }
        out << wrap(head, rest, column, width);
    }
    flush();
    return out.join(u'\n');
}

QString help_list_line(const QString& name, const QString& summary, int width) {
    const QString head = QStringLiteral("  ") + name.leftJustified(20) + u' ';
    return wrap(head, summary, int(head.size()), width);
}

} // namespace ffl
