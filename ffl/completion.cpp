#include "ffl/completion.h"

#include "ffl/cli.h"
#include "ffl/settings_files.h"
#include "runtime/settings.h"

#include <QRegularExpression>
#include <QSet>

namespace ffl {
namespace {

// The help text of a command line: the sub-command's own help when it has one, else the
// command's.
QString help_for(const QString& command, const QString& sub) {
    QString fallback;
    for (const HelpEntry& e : help_entries()) {
        if (e.command != command) {
            continue;
        }
        if (e.sub.isEmpty()) {
            fallback = e.help;
        } else if (e.sub == sub) {
            return e.help;
        }
    }
    return fallback;
}

// "--name" followed by one blank and its value ("--type D|S|L|P|M|T", "--data DIR",
// "[--status FFL1|CUST]"), or alone (a switch, or the option named in a sentence).
const QRegularExpression& option_pattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((?<![\w-])(--[a-z][a-z0-9-]*)(?:[ =]([^\s\]\[]+))?)"));
    return re;
}

// The value words of "a|b|c": lower-case words, numbers and upper-case codes; a placeholder
// (FROM[..TO], N, 8,15) is none.
QStringList value_words(const QString& token) {
    if (!token.contains(u'|')) {
        return {};
    }
    static const QRegularExpression word(QStringLiteral(R"(^[A-Za-z0-9_.-]+$)"));
    QStringList out;
    for (const QString& v : token.split(u'|', Qt::SkipEmptyParts)) {
        if (word.match(v).hasMatch()) {
            out << v;
        }
    }
    return out;
}

// A placeholder word that names a folder or a file.
QString path_marker(const QString& token) {
    if (token == u"DIR") {
        return QStringLiteral("@dir");
    }
    if (token == u"FILE" || token == u"BACKUP" || token == u"ARCHIVE") {
        return QStringLiteral("@file");
    }
    return {};
}

bool takes_value(const QString& help, const QString& option) {
    auto it = option_pattern().globalMatch(help);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1) != option || m.captured(2).isEmpty()) {
            continue;
        }
        const QString v = m.captured(2);
        if (v.contains(u'|') || v == v.toUpper()) {
            return true; // "--age 90|all|FROM[..TO]", "--data DIR", "--num N"
        }
    }
    return false;
}

} // namespace

QStringList options_of(const QString& command, const QString& sub) {
    QStringList out;
    auto it = option_pattern().globalMatch(help_for(command, sub));
    while (it.hasNext()) {
        out << it.next().captured(1);
    }
    out << QStringLiteral("--data") << QStringLiteral("--help");
    out.removeDuplicates();
    return out;
}

QStringList values_of(const QString& command, const QString& sub, const QString& option) {
    const QString help = help_for(command, sub);
    QStringList out;
    auto it = option_pattern().globalMatch(help);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(1) != option) {
            continue;
        }
        out << value_words(m.captured(2));
        if (const QString marker = path_marker(m.captured(2)); !marker.isEmpty()) {
            out << marker;
        }
    }
    if (option == u"--data") {
        out << QStringLiteral("@dir");
    }
    out.removeDuplicates();
    return out;
}

int complete(const QStringList& all, QTextStream& out) {
    if (all.isEmpty()) {
        return 0;
    }
    const QStringList words = all.first(all.size() - 1);
    const QString current = all.last();
    auto print = [&out, &current](const QStringList& candidates) {
        for (const QString& c : candidates) {
            if (c.startsWith(u'@') || c.startsWith(current)) {
                out << c << "\n";
            }
        }
        return 0;
    };

    // The command, its sub-command and the other words, values of options left out.
    QString command, sub;
    QStringList positional;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        if (w.startsWith(u"--")) {
            if (takes_value(help_for(command, sub), w) || w == u"--data") {
                ++i;
            }
            continue;
        }
        if (command.isEmpty()) {
            command = w;
        } else if (sub.isEmpty() && subcommands_of(command).contains(w)) {
            sub = w;
        } else {
            positional << w;
        }
    }
    const QString help = help_for(command, sub);
    if (!words.isEmpty() && words.last().startsWith(u"--") &&
        (words.last() == u"--data" || takes_value(help, words.last()))) {
        return print(values_of(command, sub, words.last()));
    }
    if (command.isEmpty()) {
        QStringList names;
        for (const HelpEntry& e : help_entries()) {
            if (e.sub.isEmpty()) {
                names << e.command;
            }
        }
        return print(names << QStringLiteral("--help") << QStringLiteral("--version"));
    }
    if (current.startsWith(u'-')) {
        return print(options_of(command, sub));
    }
    const QStringList subs = subcommands_of(command);
    if (!subs.isEmpty() && sub.isEmpty()) {
        return print(subs);
    }
    if (command == u"settings") {
        if (positional.isEmpty()) {
            return print(runtime::settings_file_names());
        }
        if (positional.size() == 1 && sub != u"list") {
            QStringList names;
            for (const MemSetting& s : declared_settings(positional.first())) {
                names << s.name;
            }
            return print(names);
        }
        return 0;
    }
    // A command whose usage line takes a FILE or a BACKUP where the words are.
    const QString usage_line = help.section(u'\n', 0, 0);
    if (usage_line.contains(QStringLiteral(" FILE")) ||
        usage_line.contains(QStringLiteral(" BACKUP"))) {
        return print({QStringLiteral("@file")});
    }
    return 0;
}

void write_manual_commands(QTextStream& out) {
    // roff: a backslash is \e, a minus \-, and a line must not begin with a dot or a quote.
    auto roff = [](QString text) {
        text.replace(u'\\', QStringLiteral("\\e"));
        text.replace(u'-', QStringLiteral("\\-"));
        if (text.startsWith(u'.') || text.startsWith(u'\'')) {
            text.prepend(QStringLiteral("\\&"));
        }
        return text;
    };
    for (const HelpEntry& e : help_entries()) {
        QStringList lines = e.help.split(u'\n');
        while (!lines.isEmpty() && lines.last().isEmpty()) {
            lines.removeLast();
        }
        if (lines.isEmpty()) {
            continue;
        }
        // The usage line goes on while the next lines are indented under "ffl".
        QStringList usage{lines.takeFirst()};
        while (!lines.isEmpty() && lines.first().startsWith(QStringLiteral("     ")) &&
               !lines.first().trimmed().startsWith(u'-')) {
            usage << lines.takeFirst().trimmed();
        }
        out << ".TP\n.B " << roff(usage.join(u' ').mid(QStringLiteral("ffl ").size())) << "\n";
        bool literal = false;
        for (const QString& line : lines) {
            // Option tables keep their columns; a short heading ("Values:") goes with them.
            const bool indented =
                line.startsWith(u' ') || (line.endsWith(u':') && !line.trimmed().contains(u' '));
            if (indented && !literal) {
                out << ".nf\n";
                literal = true;
            } else if (!indented && literal) {
                out << ".fi\n";
                literal = false;
            }
            out << roff(line) << "\n";
        }
        if (literal) {
            out << ".fi\n";
        }
    }
}

} // namespace ffl
