// Every text a buyer reads on the customer station's pages keeps a contrast of at least 4.5:1
// with what is behind it (WCAG 1.4.3), in each of the ten themes: the questions, the red
// asterisks and error lines, the answers in their boxes.
#include "runtime/theme.h"
#include "runtime/ui/theme_ui.h"
#include "tests/pages/station_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <cmath>

using namespace station_support;

namespace {

double luminance(const QColor& c) {
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// What is painted behind a label or check box: the nearest widget that fills its background.
QColor behind(const QWidget* w) {
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (p->autoFillBackground() || p->isWindow()) {
            return p->palette().color(QPalette::Window);
        }
    }
    return w->palette().color(QPalette::Window);
}

class Contrast : public StationFixture {};

TEST_P(Contrast, EveryEnabledTextIsReadableInEveryTheme) {
    event = start_event(s("CUST"));
    main->tick();
    double least = 100;
    for (const QString& theme : runtime::mtheme_list()) {
        runtime::set_theme_colors(theme);
        runtime_ui::apply_theme(main.get());
        for (int i = 0; i < main->pageframe()->count(); ++i) {
            QWidget* page = main->pageframe()->widget(i);
            for (QWidget* w : page->findChildren<QWidget*>()) {
                if (!w->isEnabled()) {
                    continue;
                }
                QColor text, back;
                auto* label = qobject_cast<QLabel*>(w);
                auto* box = qobject_cast<QCheckBox*>(w);
                auto* edit = qobject_cast<QLineEdit*>(w);
                if ((label != nullptr && !label->text().isEmpty()) ||
                    (box != nullptr && !box->text().isEmpty())) {
                    text = w->palette().color(QPalette::WindowText);
                    back = behind(w);
                } else if (edit != nullptr) {
                    text = w->palette().color(QPalette::Text);
                    back = w->palette().color(QPalette::Base);
                } else {
                    continue;
                }
                const double c = contrast(text, back);
                least = std::min(least, c);
                EXPECT_GE(c, 4.5) << theme.toStdString() << ": " << w->objectName().toStdString()
                                  << " " << text.name().toStdString() << " on "
                                  << back.name().toStdString();
            }
        }
    }
    std::printf("measured: least contrast of an enabled text in any theme %.2f:1\n", least);
    runtime::set_theme_colors(runtime::classic_theme);
}

INSTANTIATE_TEST_SUITE_P(Engines, Contrast, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace
