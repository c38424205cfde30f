#include "runtime/ui/form_preferences_ui.h"

#include "runtime/ui/form_resizer.h"
#include "runtime/ui/theme_ui.h"

#include <QSize>
#include <QWidget>

namespace runtime_ui {
namespace {

std::shared_ptr<runtime::FormPreferences>& store_slot() {
    static std::shared_ptr<runtime::FormPreferences> preferences;
    return preferences;
}

QSize designed_size(const QWidget* screen) {
    const QVariant size = screen->property(designed_size_property);
    if (size.isValid()) {
        return size.toSize();
    }
    // A window never shown nor sized has Qt's placeholder size (640 x 480), not a design: its
    // layout's own size stands in for one.
    if (!screen->isVisible() && !screen->testAttribute(Qt::WA_Resized)) {
        const QSize hint = screen->sizeHint();
        if (hint.isValid()) {
            return hint.expandedTo(screen->minimumSize());
        }
    }
    return screen->size();
}

} // namespace

void set_form_preferences_store(std::shared_ptr<runtime::FormPreferences> preferences) {
    store_slot() = std::move(preferences);
}

std::shared_ptr<runtime::FormPreferences> form_preferences_store() {
    return store_slot();
}

void load_form_preferences(QWidget* screen) {
    if (screen == nullptr || !screen->isWindow()) {
        return;
    }
    const QString comment = comment_of(screen);
    if (!runtime::comment_bypasses_theme(comment)) {
        apply_theme(screen);
    }
    // Every screen's controls follow its size from here on.
    FormResizer::install(screen);
    const std::shared_ptr<runtime::FormPreferences> preferences = store_slot();
    if (!preferences) {
        return;
    }
    const QSize designed = designed_size(screen);
    screen->setProperty(designed_size_property, designed);
    const std::optional<runtime::OpeningPlacement> placement =
        preferences->load(screen->objectName(), designed.width(), designed.height());
    if (!placement) {
        return;
    }
    screen->setMinimumSize(placement->minimum_width, placement->minimum_height);
    if (placement->maximised) {
        screen->setWindowState(screen->windowState() | Qt::WindowMaximized);
        return;
    }
    // A stored size below the designed size is applied; the minimum then stops the user from
    // shrinking it further, so the window comes up at the larger of the two.
    screen->resize(placement->width, placement->height);
    screen->move(placement->left, placement->top);
}

void save_form_preferences(QWidget* screen) {
    if (screen == nullptr || !screen->isWindow()) {
        return;
    }
    const std::shared_ptr<runtime::FormPreferences> preferences = store_slot();
    if (!preferences) {
        return;
    }
    runtime::WindowPlacement current;
    const Qt::WindowStates state = screen->windowState();
    current.windowstat = state.testFlag(Qt::WindowMaximized)   ? runtime::window_maximised
                         : state.testFlag(Qt::WindowMinimized) ? runtime::window_minimised
                                                               : runtime::window_normal;
    const QRect normal = current.windowstat == runtime::window_normal
                             ? QRect(screen->pos(), screen->size())
                             : screen->normalGeometry();
    current.width = normal.width();
    current.height = normal.height();
    current.left = normal.left();
    current.top = normal.top();
    const QSize designed = designed_size(screen);
    current.designed_width = designed.width();
    current.designed_height = designed.height();
    preferences->save(screen->objectName(), current);
}

} // namespace runtime_ui
