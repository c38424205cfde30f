#include "tavix/ui/help_icon.h"

#include "runtime/shipped_files.h"
#include "tavix/ui/page_host.h"

#include <QDir>
#include <QFile>
#include <QIcon>

namespace tavix::ui {

namespace {
QIcon question_icon() {
    const QString p = runtime::shipped_file(QStringLiteral("bitmaps/icons/question_icon.png"));
    return QFile::exists(p) ? QIcon(p) : QIcon();
}

// What a screen reader says: the help belongs to the question beside it.
QString spoken_name(const QString& topic) {
    const QString item = topic.mid(topic.indexOf(u'_') + 1);
    if (item.compare(u"b", Qt::CaseInsensitive) == 0) {
        return QStringLiteral("Help with Section B");
    }
    return QStringLiteral("Help with question ") + item;
}
} // namespace

HelpIcon::HelpIcon(const QString& topic, QWidget* parent) : QToolButton(parent) {
    setObjectName(topic);
    setIcon(question_icon());
    if (icon().isNull()) {
        setText(QStringLiteral("?"));
    }
    setIconSize({32, 32});
    setMinimumSize(44, 44); // a finger-sized target on the tablet
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(spoken_name(topic));
    // A picture the buyer taps, never a stop of Tab: a blank typed after Tab from the answer
    // before it would press it and open the help over what is being typed. A tap leaves the
    // focus with the answer too.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QToolButton::clicked, this, [this] { Q_EMIT help_requested(objectName()); });
}

HelpIcon* help_icon(const QString& topic, PageHost& host, QWidget* parent) {
    auto* h = new HelpIcon(topic, parent);
    QObject::connect(h, &HelpIcon::help_requested, parent,
                     [&host](const QString& t) { host.show_help(t); });
    return h;
}

} // namespace tavix::ui
