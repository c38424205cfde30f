// Every text a buyer reads on the customer station's pages keeps a contrast of at least 4.5:1
// with what is behind it (WCAG 1.4.3), in each of the ten themes: the questions, the red
// asterisks and error lines, the answers in their boxes.
#include "runtime/theme.h"
#include "runtime/ui/theme_ui.h"
#include "tests/pages/station_fixture.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMap>

using namespace station_support;

namespace {

// What is painted behind a label or check box: the nearest widget that fills its background.
QColor behind(const QWidget* w) {
    for (const QWidget* p = w; p != nullptr; p = p->parentWidget()) {
        if (p->autoFillBackground() || p->isWindow()) {
            return p->palette().color(QPalette::Window);
        }
    }
    return w->palette().color(QPalette::Window);
}

// The share of the commonest colour inside a line edit's picture, its frame aside: 1.0 for a
// plain fill.
double commonest_colour(QLineEdit* edit) {
    const QImage picture = edit->grab().toImage();
    const QRect inside = picture.rect().adjusted(4, 4, -4, -4);
    QMap<QRgb, int> counts;
    int most = 0;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            most = std::max(most, ++counts[picture.pixel(x, y)]);
        }
    }
    return inside.isEmpty() ? 1.0 : static_cast<double>(most) / (inside.width() * inside.height());
}

class Contrast : public StationFixture {};

TEST_P(Contrast, EveryEnabledTextIsReadableInEveryTheme) {
    event = start_event(s("CUST"));
    main->tick();
    double least = 100;
    int disabled_boxes = 0;
    for (const QString& theme : runtime::mtheme_list()) {
        runtime::set_theme_colors(theme);
        runtime_ui::apply_theme(main.get());
        for (int i = 0; i < main->pageframe()->count(); ++i) {
            QWidget* page = main->pageframe()->widget(i);
            for (QWidget* w : page->findChildren<QWidget*>()) {
                if (!w->isEnabled()) {
                    // A box that cannot take input shows it: hatched, not a plain fill.
                    if (auto* edit = qobject_cast<QLineEdit*>(w);
                        edit != nullptr && edit->text().isEmpty()) {
                        ++disabled_boxes;
                        EXPECT_LT(commonest_colour(edit), 0.95)
                            << theme.toStdString() << ": " << w->objectName().toStdString()
                            << " is disabled but painted plain";
                    }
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
                const double c = runtime_ui::contrast_ratio(text, back);
                least = std::min(least, c);
                EXPECT_GE(c, 4.5) << theme.toStdString() << ": " << w->objectName().toStdString()
                                  << " " << text.name().toStdString() << " on "
                                  << back.name().toStdString();
            }
        }
    }
    EXPECT_GT(disabled_boxes, 0);
    std::printf("measured: least contrast of an enabled text in any theme %.2f:1\n", least);
    runtime::set_theme_colors(runtime::classic_theme);
}

INSTANTIATE_TEST_SUITE_P(Engines, Contrast, ::testing::Values(store::Engine::sqlite),
                         testing_support::EngineName());

} // namespace
