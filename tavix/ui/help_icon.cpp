#include "tavix/ui/help_icon.h"

#include <QDir>
#include <QFile>
#include <QIcon>

namespace tavix::ui {

namespace {
QIcon question_icon() {
    // Installed next to the program, or in the source tree during development and tests.
    for (const QString& dir : {QStringLiteral(SOURCE_ROOT)}) {
        const QString p = QDir(dir).filePath(QStringLiteral("bitmaps/icons/question_icon.png"));
        if (QFile::exists(p)) {
            return QIcon(p);
        }
    }
    return {};
}
} // namespace

HelpIcon::HelpIcon(const QString& topic, QWidget* parent) : QToolButton(parent) {
    setObjectName(topic);
    setIcon(question_icon());
    if (icon().isNull()) {
        setText(QStringLiteral("?"));
    }
    setIconSize({32, 32});
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(tr("Help"));
    // Help is an extra: keep it out of the answer-by-answer tab order.
    setFocusPolicy(Qt::ClickFocus);
    connect(this, &QToolButton::clicked, this, [this] { Q_EMIT help_requested(objectName()); });
}

} // namespace tavix::ui
