#pragma once
// NEXT, BACK and the error-navigation button: a rounded shape with its label on top, a push
// button to every input route (mouse, keyboard, a screen reader's press). The fill turns to the
// highlight colour under the mouse.

#include <QAbstractButton>
#include <QColor>

namespace tavix::ui {

// The button colours of the customer station.
inline const QColor mbutton_blue{2, 45, 98};
inline const QColor mbutton_blue_highlight{0, 123, 255};
inline const QColor mbutton_red{151, 28, 30};
inline const QColor mbutton_red_highlight{255, 48, 51};

class NavButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { forward, backward };
    NavButton(const QString& label, Kind kind, QWidget* parent = nullptr);

    QString label() const { return text(); }
    QColor fill() const { return fill_; }
    // Back to the normal colour (on every activation of the main screen).
    void reset_fill();
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QColor normal_;
    QColor highlight_;
    QColor fill_;
};

} // namespace tavix::ui
