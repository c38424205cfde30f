/*
 * Converts between plain text and Qt's access-key notation by doubling or collapsing ampersands.
 */
#include "runtime/ui/literal_text.h"

namespace runtime_ui {

QString literal(const QString& text) {
    return QString(text).replace(u'&', QStringLiteral("&&"));
}

QString shown_text(const QString& text) {
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            // "A && B" gives "A & B"; the lone marker in "&File" or at the end disappears.
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                shown += u'&';
                ++i;
            }
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

} // namespace runtime_ui
