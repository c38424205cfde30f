#include "runtime/ui/text_box_accessible.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>

namespace runtime_ui {

QString spoken_text(const QLineEdit* box) {
    if (box->echoMode() != QLineEdit::Normal) {
        return box->echoMode() == QLineEdit::NoEcho ? QString() : QString(box->text().size(), u'*');
    }
    const QString mask = box->inputMask();
    if (mask.isEmpty()) {
        return box->text();
    }
    const qsizetype semicolon = mask.lastIndexOf(u';');
    const QChar blank =
        semicolon >= 0 && semicolon + 1 < mask.size() ? mask.at(semicolon + 1) : QChar(u' ');
    QString shown = box->displayText();
    shown.replace(blank, u' ');
    const bool nothing_typed =
        std::none_of(shown.cbegin(), shown.cend(), [](QChar c) { return c.isLetterOrNumber(); });
    return nothing_typed ? QString() : shown;
}

namespace {

class TextBoxAccessible : public QAccessibleWidget,
                          public QAccessibleTextInterface,
                          public QAccessibleEditableTextInterface {
public:
    explicit TextBoxAccessible(QLineEdit* box) : QAccessibleWidget(box, QAccessible::EditableText) {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return spoken_text(box());
        }
        QString s = QAccessibleWidget::text(t);
        if (s.isEmpty() && t == QAccessible::Description) {
            s = box()->placeholderText();
        }
        return s;
    }
    void setText(QAccessible::Text t, const QString& value) override {
        if (t != QAccessible::Value) {
            QAccessibleWidget::setText(t, value);
        } else if (open()) {
            as_typed([&] { box()->setText(value); });
        }
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = box()->isReadOnly();
        s.editable = open();
        s.passwordEdit = box()->echoMode() != QLineEdit::Normal;
        s.selectableText = true;
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        if (t == QAccessible::EditableTextInterface) {
            return open() ? static_cast<QAccessibleEditableTextInterface*>(this) : nullptr;
        }
        return QAccessibleWidget::interface_cast(t);
    }

    // --- text ---------------------------------------------------------------------------------
    QString text(int start, int end) const override {
        const QString all = spoken_text(box());
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = end < 0 ? static_cast<int>(all.size())
                      : std::clamp(end, start, static_cast<int>(all.size()));
        return all.mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(spoken_text(box()).size()); }
    int cursorPosition() const override {
        return std::min(box()->cursorPosition(), characterCount());
    }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && box()->hasSelectedText()) {
            *start = box()->selectionStart();
            *end = *start + static_cast<int>(box()->selectedText().size());
        }
    }
    int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override {
        if (index == 0) {
            box()->deselect();
        }
    }
    void setSelection(int index, int start, int end) override {
        if (index == 0) {
            box()->setSelection(start, end - start);
        }
    }

    QRect characterRect(int offset) const override {
        const QRect area = contents();
        const QString shown = box()->displayText();
        const QFontMetrics fm(box()->font());
        const int x = area.left() + fm.horizontalAdvance(shown.left(offset));
        const int w = offset < shown.size() ? fm.horizontalAdvance(shown.at(offset)) : 1;
        const QRect r(x, area.top(), w, area.height());
        return QRect(box()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }
    void scrollToSubstring(int start, int) override { box()->setCursorPosition(start); }
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return {};
    }

    // --- edits, only while the box takes them -------------------------------------------------
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override {
        if (open()) {
            as_typed([&] {
                box()->setCursorPosition(offset);
                box()->insert(text);
            });
        }
    }
    void replaceText(int start, int end, const QString& text) override {
        if (!open()) {
            return;
        }
        QString all = spoken_text(box());
        start = std::clamp(start, 0, static_cast<int>(all.size()));
        end = std::clamp(end, start, static_cast<int>(all.size()));
        as_typed([&] { box()->setText(all.replace(start, end - start, text)); });
    }

private:
    // An edit through the reader (dictation types this way) is the buyer's typing: the box has
    // the focus and is told it was edited, so it is kept when the box is left as typing is.
    template <class Edit> void as_typed(Edit edit) {
        if (!box()->hasFocus()) {
            box()->setFocus(Qt::OtherFocusReason);
        }
        edit();
        box()->setModified(true);
        Q_EMIT box()->textEdited(box()->text());
    }
    QLineEdit* box() const { return static_cast<QLineEdit*>(widget()); }
    bool open() const { return box()->isEnabled() && !box()->isReadOnly(); }
    // Where the text starts: the box's contents less its margins.
    QRect contents() const {
        QStyleOptionFrame option;
        option.initFrom(box());
        option.lineWidth = box()->hasFrame() ? 1 : 0;
        const QRect r = box()->style()->subElementRect(QStyle::SE_LineEditContents, &option, box());
        const QMargins m = box()->textMargins();
        return r.marginsRemoved(m).adjusted(2, 0, 0, 0); // the box's own 2 px lead
    }
};

QAccessibleInterface* text_box_factory(const QString& class_name, QObject* object) {
    auto* box = qobject_cast<QLineEdit*>(object);
    if (class_name != u"QLineEdit" || box == nullptr) {
        return nullptr;
    }
    QObject* owner = box->parent();
    if (qobject_cast<QAbstractSpinBox*>(owner) != nullptr ||
        qobject_cast<QComboBox*>(owner) != nullptr) {
        return nullptr;
    }
    return new TextBoxAccessible(box);
}

} // namespace

void install_text_box_accessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(text_box_factory);
        return true;
    }();
    (void)installed;
}

} // namespace runtime_ui
