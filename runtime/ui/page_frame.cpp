#include "runtime/ui/page_frame.h"

#include "runtime/ui/accessibility.h"
#include "runtime/ui/literal_text.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QTabBar>
#include <map>

namespace runtime_ui {
namespace {

class PageTabBar : public QTabBar {
    Q_OBJECT
public:
    using QTabBar::QTabBar;
};

// One tab of the bar; it has no object of its own, so the bar keeps it.
class PageTab : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    PageTab(QTabBar* bar, int index) : bar_(bar), index_(index) {}

    bool isValid() const override { return bar_ != nullptr && index_ < bar_->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override {
        QAccessibleInterface* p = parent();
        return p != nullptr ? p->window() : nullptr;
    }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(bar_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid()) {
            return {};
        }
        switch (t) {
        case QAccessible::Name:
            return shown_text(bar_->tabText(index_));
        case QAccessible::Description:
            return bar_->tabToolTip(index_);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        const QRect r = bar_->tabRect(index_);
        return QRect(bar_->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const bool open = usable();
        s.disabled = !open;
        s.invisible = !bar_->isVisible() || !bar_->isTabVisible(index_);
        s.selectable = open;
        s.focusable = open;
        s.selected = bar_->currentIndex() == index_;
        s.focused = s.selected && bar_->hasFocus();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                 : nullptr;
    }

    // A shut tab offers nothing to press.
    QStringList actionNames() const override {
        return usable() ? QStringList{pressAction()} : QStringList{};
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }
    void doAction(const QString& name) override {
        if (name == pressAction() && usable()) {
            bar_->setCurrentIndex(index_);
        }
    }

private:
    bool usable() const {
        return isValid() && bar_->isEnabled() && bar_->isTabEnabled(index_) &&
               bar_->isTabVisible(index_);
    }
    QPointer<QTabBar> bar_;
    int index_;
};

class PageTabList : public QAccessibleWidget {
public:
    explicit PageTabList(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~PageTabList() override {
        for (const auto& [index, id] : tabs_) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }
    int childCount() const override { return bar()->count(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= bar()->count()) {
            return nullptr;
        }
        const auto known = tabs_.find(index);
        if (known != tabs_.end()) {
            return QAccessible::accessibleInterface(known->second);
        }
        auto* tab = new PageTab(bar(), index);
        tabs_[index] = QAccessible::registerAccessibleInterface(tab);
        return tab;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (const auto& [index, id] : tabs_) {
            if (QAccessible::accessibleInterface(id) == child) {
                return index;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const QPoint at = bar()->mapFromGlobal(QPoint(x, y));
        const int index = bar()->tabAt(at);
        return index >= 0 ? child(index) : nullptr;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name ? QStringLiteral("Pages") : QAccessibleWidget::text(t);
    }

private:
    QTabBar* bar() const { return static_cast<QTabBar*>(object()); }
    mutable std::map<int, QAccessible::Id> tabs_;
};

QAccessibleInterface* page_tabs_factory(const QString& class_name, QObject* object) {
    if (class_name == QLatin1String(PageTabBar::staticMetaObject.className()) &&
        object != nullptr && object->isWidgetType()) {
        return new PageTabList(static_cast<QTabBar*>(object));
    }
    return nullptr;
}

} // namespace

PageFrame::PageFrame(QWidget* parent) : QTabWidget(parent) {
    static const bool installed = [] {
        QAccessible::installFactory(page_tabs_factory);
        return true;
    }();
    (void)installed;
    // The pages' answers are read before any of them is shown.
    install_accessibility();
    setTabBar(new PageTabBar(this));
}

} // namespace runtime_ui

#include "page_frame.moc"
