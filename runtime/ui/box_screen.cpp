#include "runtime/ui/box_screen.h"

#include "runtime/theme.h"
#include "runtime/ui/form_preferences_ui.h"
#include "runtime/ui/form_resizer.h"
#include "runtime/ui/test_seam.h"
#include "runtime/ui/theme_ui.h"
#include "runtime/ui/touch_presentation.h"

#include <QBoxLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace runtime_ui {

void hide_caller(QWidget* caller) {
    // QDialog::setVisible(false) would leave the caller's own exec() and so close it for good;
    // the plain widget hide keeps a modal caller waiting for the box.
    caller->QWidget::setVisible(false);
}

// Centres a window that has not been moved: a box 460 wide on a 1024 wide area starts at x = 282.
// Moving sets WA_Moved, so a later call takes the other branch and only corrects a position that
// runs off the screen.
void place_in_middle(QWidget* window) {
    const QScreen* display = window->screen();
    if (display == nullptr) {
        return;
    }
    const QRect area = display->availableGeometry();
    if (!window->testAttribute(Qt::WA_Moved)) {
        window->move(area.x() + (area.width() - window->width()) / 2,
                     area.y() + (area.height() - window->height()) / 2);
        return;
    }
    // A place saved for a smaller box, or on a larger display, must not leave part of this one
    // off the screen: a kiosk has no title bar to drag it back by.
    const QPoint saved = window->pos();
    // QRect::right() is the last pixel inside, hence the + 1: with an area from 0 to 1023 and a
    // window 600 wide, a saved x of 700 becomes 424. The max keeps the upper limit from dropping
    // below the lower one, which std::clamp does not allow, so a window too large for the area is
    // pinned to its left or top edge.
    const QPoint kept(std::clamp(saved.x(), area.left(),
                                 std::max(area.left(), area.right() + 1 - window->width())),
                      std::clamp(saved.y(), area.top(),
                                 std::max(area.top(), area.bottom() + 1 - window->height())));
    if (kept != saved) {
        window->move(kept);
    }
}

QLabel* caption_heading(const QString& caption, QWidget* window) {
    if (caption.trimmed().isEmpty()) {
        return nullptr;
    }
    auto* heading = new QLabel(caption, window);
    // showEvent finds the heading by this name to choose its text colour.
    heading->setObjectName(QStringLiteral("lbl_caption"));
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    QFont font = scaled_font(heading->font(), 1.3);
    font.setBold(true);
    heading->setFont(font);
    return heading;
}

BoxScreen::BoxScreen(BoxLayout layout, const QString& text, QWidget* parent)
    : QDialog(parent), layout_(std::move(layout)) {
    setObjectName(layout_.name);
    setProperty(comment_property, QStringLiteral("ovt"));
    setProperty("shown_text", text);
    setWindowTitle(layout_.caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowStaysOnTopHint);
    setModal(true);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("img_icon"));
    icon->setPixmap(box_icon(layout_.icon));
    icon->setScaledContents(true);
    icon->setFixedSize(64, 64);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("edt_text"));
    // A reader announces the box by its title, then this by its name and the message as value.
    text_->setAccessibleName(QStringLiteral("Message"));
    text_->setReadOnly(true);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    text_->setPlainText(text);
    text_->setFrameShape(QFrame::NoFrame);
    QFont font = text_->font();
    font.setPointSize(font.pointSize() + 1);
    text_->setFont(font);

    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addWidget(text_, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (const BoxButton& b : layout_.buttons) {
        auto* button = new QPushButton(b.text, this);
        button->setObjectName(QStringLiteral("cmd_") + QString(b.text).remove(u'&').toLower());
        button->setMinimumWidth(90);
        button->setAutoDefault(false);
        const bool only = layout_.buttons.size() == 1 && layout_.default_answer.isEmpty();
        button->setDefault(only || b.answer == layout_.default_answer);
        const QString answer = b.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            answer_ = answer;
            closing_by_button_ = true;
            accept();
        });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);

    auto* main = new QVBoxLayout(this);
    if (QLabel* heading = caption_heading(layout_.caption, this)) {
        main->addWidget(heading);
    }
    main->addLayout(top, 1);
    main->addLayout(buttons);

    setProperty(designed_size_property, QSize(layout_.width, layout_.height));
    resize(layout_.width, layout_.height);
    present_for_touch(this);
}

// Tries the button texts first, then the answers: on a box with a "Continue" button that answers
// "OK", "continue" clicks the button and "ok" is found in the second pass. With no match the box
// stays open and false is returned.
bool BoxScreen::press(const QString& button_or_answer) {
    for (QPushButton* button : findChildren<QPushButton*>()) {
        const QString text = QString(button->text()).remove(u'&');
        if (text.compare(button_or_answer, Qt::CaseInsensitive) == 0) {
            button->click();
            return true;
        }
    }
    for (const BoxButton& b : layout_.buttons) {
        if (b.answer.compare(button_or_answer, Qt::CaseInsensitive) == 0) {
            answer_ = b.answer;
            closing_by_button_ = true;
            accept();
            return true;
        }
    }
    return false;
}

QString BoxScreen::run(QWidget* caller) {
    // Noted before hiding, so a caller that was already hidden is not brought up afterwards.
    const bool caller_was_visible = caller != nullptr && caller->isVisible();
    if (caller_was_visible) {
        hide_caller(caller);
    }
    if (layout_.keeps_preferences && !activated_) {
        // Before showing, so a saved place replaces the centring.
        load_form_preferences(this);
    }
    // Preferences are loaded once per object; a second run keeps the size and place the box
    // already has.
    activated_ = true;
    place_in_middle(this);
    // Has to come before exec(), which does not return until the box has closed.
    test_seam::arm(this, caller, [this](const QString& answer) { press(answer); });
    exec();
    if (caller_was_visible) {
        caller->show();
    }
    return answer_;
}

// Does for a box without preferences what load_form_preferences does for the others, since run
// skips that call and the theme with it. The text area is set for all three colour groups, so it
// looks the same when the window loses focus.
void BoxScreen::colour_as_question_box() {
    const runtime::Rgb ovt = runtime::theme_globals().colors.mtheme_ovt;
    const QColor title(ovt.r, ovt.g, ovt.b);
    QPalette own = palette();
    own.setColor(QPalette::Window, title);
    setPalette(own);
    setAutoFillBackground(true);
    QPalette area = text_->palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        area.setColor(group, QPalette::Base, title);
        area.setColor(group, QPalette::Text, Qt::white);
    }
    text_->setPalette(area);
}

void BoxScreen::showEvent(QShowEvent* event) {
    // Comes before the heading is coloured, because that step reads the window colour set here.
    if (!layout_.keeps_preferences) {
        colour_as_question_box();
    }
    // The heading stands on the box's own colour, dark in most themes: its text takes black or
    // white, whichever reads better there.
    if (auto* heading = findChild<QLabel*>(QStringLiteral("lbl_caption"))) {
        const QColor back = palette().color(QPalette::Window);
        // Black wins a tie.
        const bool white = contrast_ratio(Qt::white, back) > contrast_ratio(Qt::black, back);
        QPalette own = heading->palette();
        own.setColor(QPalette::WindowText, white ? Qt::white : Qt::black);
        heading->setPalette(own);
    }
    QDialog::showEvent(event);
}

void BoxScreen::closeEvent(QCloseEvent* event) {
    if (!closing_by_button_) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void BoxScreen::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers chords = Qt::ControlModifier | Qt::MetaModifier;
    const QString typed = event->text().toUpper();
    if (!(event->modifiers() & chords) && typed.size() == 1 && typed.at(0).isLetterOrNumber()) {
        for (QPushButton* button : findChildren<QPushButton*>()) {
            const QString text = button->text();
            const qsizetype amp = text.indexOf(u'&');
            if (amp >= 0 && amp + 1 < text.size() && text.at(amp + 1).toUpper() == typed.at(0) &&
                button->isVisible() && button->isEnabled()) {
                button->click();
                return;
            }
        }
    }
    QDialog::keyPressEvent(event);
}

void BoxScreen::reject() {
    // Escape does not close a box: only its buttons do.
}

void BoxScreen::done(int result) {
    // Saved before QDialog::done hides the box, while its size and place are still those on
    // screen.
    if (layout_.keeps_preferences && isVisible()) {
        save_form_preferences(this);
    }
    QDialog::done(result);
}

} // namespace runtime_ui
