// Every page of the customer station, with a buyer's answers filled in, at the kiosk tablet's
// 1280x800, at the desktop window's designed size and on a 1920x1080 kiosk: nothing cut off
// sideways or overlapping, every control named for a screen reader, the Tab key following the
// questions, every target big enough for a finger and every text legible at arm's length. With
// SCREENSHOT_DIR set the pages are also written there as pictures (docs/screens/pages/ holds the
// committed ones). The data pages read as the paper form: questions in their numbered order, the
// asterisks and help icons in one place on every page, each dependent box beside its opener.
#include "runtime/ui/theme_ui.h"
#include "tavix/ui/help_icon.h"
#include "tavix/ui/nav_button.h"
#include "tests/pages/station_fixture.h"
#include "tests/support/legibility.h"
#include "tests/support/shown_texts.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QLabel>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>

using namespace station_support;
using testing_support::joined;

namespace {

struct Size {
    const char* tag;
    QSize size;
    bool picture; // kept as the README's screenshot
};

const Size sizes[] = {{"1280x800", QSize(1280, 800), true},
                      {"desktop", tavix::ui::FrmTavixMain::designed_size, true},
                      {"1920x1080", QSize(1920, 1080), false}};

using testing_support::least_target;
using testing_support::least_text_px;
using testing_support::text_clipped;
using testing_support::text_px;

// The widgets a buyer sees and touches; the insides of lists and drop-downs are theirs.
bool inside_compound(QWidget* w, QWidget* page) {
    for (QWidget* p = w->parentWidget(); p != nullptr && p != page; p = p->parentWidget()) {
        if (qobject_cast<QAbstractItemView*>(p) || qobject_cast<QComboBox*>(p)) {
            return true;
        }
    }
    return false;
}

bool is_control(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractButton*>(w) ||
           qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractItemView*>(w) ||
           qobject_cast<tavix::ui::NavButton*>(w);
}

QScrollArea* scroll_of(QWidget* w, QWidget* page) {
    for (QWidget* p = w->parentWidget(); p != nullptr && p != page; p = p->parentWidget()) {
        if (auto* sa = qobject_cast<QScrollArea*>(p)) {
            return sa;
        }
    }
    return nullptr;
}

// Where a widget lies on the page as if its scroll area were unrolled to its full height, so
// that the order of questions below the fold can be compared with the buttons under them.
QRect unrolled(QWidget* w, QWidget* page) {
    if (QScrollArea* sa = scroll_of(w, page)) {
        return {w->mapTo(sa->widget(), QPoint()) + sa->mapTo(page, QPoint()), w->size()};
    }
    QPoint at = w->mapTo(page, QPoint());
    for (QScrollArea* sa : page->findChildren<QScrollArea*>()) {
        if (sa->isVisibleTo(page) && at.y() >= sa->mapTo(page, QPoint()).y() + sa->height()) {
            at.ry() += std::max(0, sa->widget()->height() - sa->viewport()->height());
        }
    }
    return {at, w->size()};
}

std::string where(QWidget* w) {
    return (w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) + u' ' +
                                            w->accessibleName().left(30)
                                      : w->objectName())
        .toStdString();
}

// What a buyer would stumble on, one line per fault.
std::vector<std::string> layout_faults(QWidget* page) {
    std::vector<std::string> faults;
    std::vector<QWidget*> seen;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || inside_compound(w, page)) {
            continue;
        }
        auto* label = qobject_cast<QLabel*>(w);
        if (!is_control(w) && label == nullptr) {
            continue;
        }
        seen.push_back(w);
        // Sideways the page never scrolls: what lies past the edge is cut off.
        int right_edge = page->width();
        int x = w->mapTo(page, QPoint()).x();
        if (QScrollArea* sa = scroll_of(w, page)) {
            right_edge = sa->viewport()->width();
            x = w->mapTo(sa->widget(), QPoint()).x();
        } else if (w->mapTo(page, QPoint()).y() + w->height() > page->height()) {
            faults.push_back(where(w) + " is cut off at the bottom");
        }
        if (x < 0 || x + w->width() > right_edge) {
            faults.push_back(where(w) + " is cut off at the side");
        }
        if (text_clipped(w)) {
            faults.push_back(where(w) + (label != nullptr ? " shows its text clipped"
                                                          : " shows its caption clipped"));
        }
        if (auto* grid = qobject_cast<QTableView*>(w)) {
            for (const std::string& fault : testing_support::grid_text_faults(grid)) {
                faults.push_back(where(w) + ": " + fault);
            }
        }
        if (is_control(w) && !qobject_cast<QAbstractItemView*>(w) &&
            (w->height() < least_target || w->width() < least_target)) {
            faults.push_back(where(w) + " is " + std::to_string(w->width()) + "x" +
                             std::to_string(w->height()) + " px, too small to touch");
        }
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        for (size_t j = i + 1; j < seen.size(); ++j) {
            if (seen[i]->isAncestorOf(seen[j]) || seen[j]->isAncestorOf(seen[i])) {
                continue;
            }
            if (unrolled(seen[i], page).intersects(unrolled(seen[j], page))) {
                faults.push_back(where(seen[i]) + " overlaps " + where(seen[j]));
            }
        }
    }
    return faults;
}

// The smallest text and touch target a buyer meets on a page, and what is below the least.
struct Legibility {
    int text_px = 1000;
    QSize target{1000, 1000};
    std::vector<std::string> faults;
};

Legibility legibility(QWidget* page) {
    Legibility l;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || inside_compound(w, page)) {
            continue;
        }
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        auto* nav = qobject_cast<tavix::ui::NavButton*>(w);
        const bool has_text = (label != nullptr && !label->text().isEmpty()) ||
                              (button != nullptr && !button->text().isEmpty()) || nav != nullptr;
        if (has_text) {
            l.text_px = std::min(l.text_px, text_px(w));
            if (text_px(w) < least_text_px) {
                l.faults.push_back(where(w) + " shows its text " + std::to_string(text_px(w)) +
                                   " px high");
            }
        }
        if (qobject_cast<QCheckBox*>(w) || qobject_cast<QLineEdit*>(w) ||
            qobject_cast<QComboBox*>(w) || nav != nullptr ||
            qobject_cast<tavix::ui::HelpIcon*>(w)) {
            l.target = l.target.boundedTo(w->size());
        }
    }
    return l;
}

// The controls the Tab key visits on the page, in its order.
std::vector<QWidget*> tab_chain(QWidget* page) {
    std::vector<QWidget*> chain;
    for (QWidget* w = page->nextInFocusChain(); w != page && chain.size() < 1000;
         w = w->nextInFocusChain()) {
        if (page->isAncestorOf(w) && w->isVisibleTo(page) && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) != 0) {
            chain.push_back(w);
        }
    }
    return chain;
}

// The form's number of the question a control answers, read from its spoken name ("Question
// 18.a, ethnicity: ..." -> 18, a, 0). The pattern is the one the accessibility walk reads the
// real Tab order with, so the two check one order.
using Number = std::tuple<int, QString, int>;
std::optional<Number> spoken_question_number(const QString& name) {
    static const QRegularExpression pattern = [] {
        QFile file(QStringLiteral(SOURCE_ROOT "/tests/support/question_number.pattern"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        return QRegularExpression(QString::fromUtf8(file.readAll()).trimmed());
    }();
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return Number{m.captured(1).toInt(), m.captured(2), m.captured(3).toInt()};
}

std::vector<std::string> keyboard_faults(QWidget* page) {
    std::vector<std::string> faults;
    const std::vector<QWidget*> chain = tab_chain(page);
    for (QWidget* w : chain) {
        if (w->accessibleName().trimmed().isEmpty()) {
            faults.push_back(where(w) + " has no accessible name");
        }
    }
    // Reading order: the next stop is on a later line, or further right on the same one.
    for (size_t i = 1; i < chain.size(); ++i) {
        const QRect a = unrolled(chain[i - 1], page);
        const QRect b = unrolled(chain[i], page);
        const int mid = b.center().y();
        const bool above = mid < a.top();
        const bool same_line_left = mid >= a.top() && mid <= a.bottom() && b.left() < a.left();
        if (above || same_line_left) {
            faults.push_back("Tab goes from " + where(chain[i - 1]) + " back to " +
                             where(chain[i]));
        }
    }
    // Question order: the numbers the stops' names carry never go back.
    std::optional<std::pair<Number, QWidget*>> last;
    for (QWidget* w : chain) {
        const std::optional<Number> n = spoken_question_number(w->accessibleName());
        if (!n) {
            continue;
        }
        if (last && *n < last->first) {
            faults.push_back("Tab goes from question " + where(last->second) + " back to " +
                             where(w));
        }
        last = std::pair(*n, w);
    }
    // Every answer a buyer may give now is reachable by keyboard.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (w->isVisibleTo(page) && w->isEnabled() && !inside_compound(w, page) &&
            (qobject_cast<QLineEdit*>(w) || qobject_cast<QCheckBox*>(w) ||
             qobject_cast<QComboBox*>(w) || qobject_cast<tavix::ui::NavButton*>(w)) &&
            std::find(chain.begin(), chain.end(), w) == chain.end()) {
            faults.push_back(where(w) + " cannot be reached with Tab");
        }
    }
    // Help icons are tapped: as a Tab stop one would take the blank typed into the next answer.
    for (QWidget* w : chain) {
        if (qobject_cast<tavix::ui::HelpIcon*>(w) != nullptr) {
            faults.push_back(where(w) + " is a stop of Tab");
        }
    }
    return faults;
}

// The pages a buyer answers on, and page 1-8 built the same way.
bool data_page(const QString& name) {
    return name == u"page_a" || name.startsWith(u"page_b_") || name == u"page_cert";
}

// The number of a question's text ("12.", "18.a.", "21.m.1."), ordered as the form numbers them.
std::optional<Number> question_number(const QString& text) {
    static const QRegularExpression number(
        QStringLiteral("^(\\d+)\\.(?:([a-z])\\.)?(?:(\\d+)\\.)?\\s"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch()) {
        return std::nullopt;
    }
    return Number{m.captured(1).toInt(), m.captured(2), m.captured(3).toInt()};
}

// Where the question numbers, the asterisks and the help icons of a page stand, and what is
// out of order or out of line.
struct FormOrder {
    std::vector<std::string> faults;
    std::optional<int> mark_x, help_x;
};

FormOrder form_order(QWidget* page) {
    FormOrder o;
    std::vector<std::pair<QRect, QString>> questions;
    std::map<int, std::string> marks, helps; // left edge: one of the widgets there
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page) || inside_compound(w, page)) {
            continue;
        }
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            text = l->text();
        } else if (auto* b = qobject_cast<QCheckBox*>(w)) {
            text = b->text();
        }
        if (text == u"*") {
            marks[unrolled(w, page).left()] = where(w);
        } else if (qobject_cast<tavix::ui::HelpIcon*>(w) != nullptr) {
            helps[unrolled(w, page).left()] = where(w);
        } else if (question_number(text)) {
            questions.emplace_back(unrolled(w, page), text);
        }
    }
    // Top to bottom, then left to right within a row.
    std::sort(questions.begin(), questions.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.top(), a.first.left()) < std::pair(b.first.top(), b.first.left());
    });
    for (size_t i = 1; i < questions.size(); ++i) {
        if (!(*question_number(questions[i - 1].second) < *question_number(questions[i].second))) {
            o.faults.push_back("question \"" + questions[i].second.left(12).toStdString() +
                               "\" reads after \"" +
                               questions[i - 1].second.left(12).toStdString() + "\"");
        }
    }
    for (const auto& [what, xs] :
         {std::pair{"asterisks", &marks}, std::pair{"help icons", &helps}}) {
        if (xs->size() > 1) {
            std::string all;
            for (const auto& [x, w] : *xs) {
                all += " " + w + " at x " + std::to_string(x);
            }
            o.faults.push_back(std::string(what) + " stand in more than one column:" + all);
        }
    }
    if (!marks.empty()) {
        o.mark_x = marks.begin()->first;
    }
    if (!helps.empty()) {
        o.help_x = helps.begin()->first;
    }
    return o;
}

// A box that opens another answer has it beside it on its row, or directly under it and within
// its column.
std::optional<std::string> apart(QWidget* opener, QWidget* dependent, QWidget* page) {
    const QRect o = unrolled(opener, page);
    const QRect d = unrolled(dependent, page);
    const bool beside =
        d.center().y() >= o.top() && d.center().y() <= o.bottom() && d.left() >= o.right();
    const bool under = d.top() >= o.bottom() && d.top() - o.bottom() <= 2 * o.height() &&
                       d.left() >= o.left() && d.left() < o.right();
    if (beside || under) {
        return std::nullopt;
    }
    auto rect = [](const QRect& r) {
        return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
               std::to_string(r.width()) + "x" + std::to_string(r.height());
    };
    return where(dependent) + " (" + rect(d) + ") is neither beside nor under " + where(opener) +
           " (" + rect(o) + ")";
}

class PageScreenshots : public StationFixture {
protected:
    // Coloured as the program colours its main screen when it opens it.
    void station_shown() { runtime_ui::apply_theme(main.get()); }
    // Shows the page at each size, checks it and, when asked for, keeps its picture.
    void look_at(const QString& name, bool keep_picture = true) {
        look_at_as(name, name, keep_picture);
    }
    void look_at_as(const QString& name, const QString& picture, bool keep_picture = true) {
        QWidget* page = main->page(name);
        ASSERT_NE(page, nullptr) << name.toStdString();
        if (main->pageframe()->currentWidget() != page) {
            main->pageframe()->setCurrentWidget(page);
        }
        ASSERT_EQ(current_page(), name);
        for (const Size& size : sizes) {
            main->resize(size.size);
            QApplication::processEvents();
            ASSERT_EQ(main->size(), size.size);
            const std::string at = name.toStdString() + " at " + size.tag;
            const auto faults = layout_faults(page);
            EXPECT_TRUE(faults.empty()) << at << joined(faults);
            const auto keys = keyboard_faults(page);
            EXPECT_TRUE(keys.empty()) << at << joined(keys);
            const Legibility l = legibility(page);
            EXPECT_TRUE(l.faults.empty()) << at << joined(l.faults);
            if (data_page(name)) {
                same_columns(form_order(page), at, size.tag);
            }
            QTabBar* tabs = main->pageframe()->tabBar();
            int tab_height = 1000;
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->isTabVisible(i)) {
                    tab_height = std::min(tab_height, tabs->tabRect(i).height());
                    EXPECT_GE(text_px(tabs), least_text_px) << at;
                }
            }
            EXPECT_GE(tab_height, least_target) << at;
            std::printf("measured %s: smallest text %d px, smallest target %dx%d px, tabs %d "
                        "px high\n",
                        at.c_str(), l.text_px, l.target.width(), l.target.height(), tab_height);
            const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
            if (keep_picture && size.picture && !dir.isEmpty()) {
                keep_pictures(page, dir + u'/' + picture + u'_' + QString::fromLatin1(size.tag));
            }
        }
    }

    // The page's numbers in order, its asterisks in one column and its help icons in another,
    // and those columns where they stand on the other pages at the same size.
    void same_columns(const FormOrder& o, const std::string& at, const char* size) {
        EXPECT_TRUE(o.faults.empty()) << at << joined(o.faults);
        for (const auto& [what, x, seen] : {std::tuple{"asterisks", o.mark_x, &mark_x},
                                            std::tuple{"help icons", o.help_x, &help_x}}) {
            if (!x) {
                continue;
            }
            const auto [first, fresh] = seen->emplace(size, *x);
            EXPECT_EQ(*x, first->second) << at << ": " << what << " stand elsewhere than on "
                                         << "the pages before";
        }
    }
    std::map<std::string, int> mark_x, help_x; // per size

    // The page as the buyer arrives on it and, when it scrolls, as it ends.
    void keep_pictures(QWidget* page, const QString& stem) {
        QDir().mkpath(QFileInfo(stem).path());
        auto scroll_to = [page](bool end) {
            bool scrolls = false;
            for (QScrollArea* sa : page->findChildren<QScrollArea*>()) {
                QScrollBar* bar = sa->verticalScrollBar();
                bar->setValue(end ? bar->maximum() : 0);
                scrolls = scrolls || bar->maximum() > 0;
            }
            QApplication::processEvents();
            return scrolls;
        };
        const bool scrolls = scroll_to(false);
        EXPECT_TRUE(main->grab().save(stem + s(".png"))) << stem.toStdString();
        if (scrolls) {
            scroll_to(true);
            EXPECT_TRUE(main->grab().save(stem + s("_end.png"))) << stem.toStdString();
        }
    }

    // Each answer typed into its box, or a tap on the box when it has no text.
    struct Answer {
        const char* control;
        const char* text;
    };
    void give(std::initializer_list<Answer> answers) {
        for (const Answer& a : answers) {
            if (a.text == nullptr) {
                click(s(a.control));
            } else {
                type(s(a.control), s(a.text));
            }
        }
        main->tick();
    }

    void answer_section_b() {
        give({{"txt_9_last", "o'brien"},
              {"txt_9_frst", "patrick"},
              {"txt_9_mid", "james"},
              {"txt_10_add1", "12 main st"},
              {"txt_10_zip1", "10001"},
              {"chk_10_resy", nullptr}});
        look_at(s("page_b_2"));

        press_nav(s("page_b_2"), s("cmd_next"));
        click(s("chk_11_usa"));
        auto* st = control<QComboBox>(s("cmb_11_stat"));
        st->hidePopup();
        const int texas = st->findText(s("Texas"));
        ASSERT_GE(texas, 0);
        st->setCurrentIndex(texas);
        Q_EMIT st->activated(texas);
        QApplication::processEvents();
        give({{"txt_11_city", "Austin"},
              {"txt_12_feet", "5"},
              {"txt_12_inch", "11"},
              {"txt_13_wght", "180"},
              {"chk_14_male", nullptr},
              {"txt_15_dob", "02141980"},
              {"txt_16_ssn", "123456789"},
              {"chk_18a_nhl", nullptr},
              {"chk_18b_whit", nullptr},
              {"chk_19_usa", nullptr},
              {"chk_19_othr", nullptr},
              {"txt_19_ocl", "Canada"}});
        EXPECT_EQ(form_record().text(u"e10_cit1"), s("New York")); // the ZIP lookup filled it
        look_at(s("page_b_3"));

        press_nav(s("page_b_3"), s("cmd_next"));
        click(s("chk_21a_y"));
        look_at(s("page_b_4"));
        press_nav(s("page_b_4"), s("cmd_next"));
        for (const char* q : {"21b", "21c", "21d", "21e"}) {
            click(s("chk_") + s(q) + s("_n"));
        }
        look_at(s("page_b_5"));
        press_nav(s("page_b_5"), s("cmd_next"));
        for (const char* q : {"21f", "21g", "21h", "21i", "21j"}) {
            click(s("chk_") + s(q) + s("_n"));
        }
        look_at(s("page_b_6"));
        press_nav(s("page_b_6"), s("cmd_next"));
        for (const char* q : {"21k", "21l", "21n"}) {
            click(s("chk_") + s(q) + s("_n"));
        }
        look_at(s("page_b_7"));
        press_nav(s("page_b_7"), s("cmd_next"));
        main->tick();
        // Complete but for the helped question: the certify box says what it waits for.
        EXPECT_TRUE(control<QLabel>(s("lbl_cert_note"))->isVisible());
        EXPECT_FALSE(control<QCheckBox>(s("chk_b_cert"))->isEnabled());
        look_at(s("page_cert"));

        click(s("chk_b_rw_n"));
        main->tick();
        EXPECT_FALSE(control<QLabel>(s("lbl_cert_note"))->isVisible());
        answers.push_back(true); // "Are you sure you want to certify this 4473 ...?"
        click(s("chk_b_cert"));
        main->tick();
        ASSERT_EQ(state.form_state, s("FFL2"));
        // Certified: the buyer is told, in large type, that the clerk takes over.
        auto* done = control<QLabel>(s("lbl_cert_complete"));
        EXPECT_TRUE(done->isVisible());
        EXPECT_GT(QFontInfo(done->font()).pixelSize(),
                  QFontInfo(main->page(s("page_cert"))->font()).pixelSize());
        look_at_as(s("page_cert"), s("page_cert_complete"));
    }
};

TEST_P(PageScreenshots, EveryPageFitsBothScreensAndReadsInQuestionOrder) {
    station_shown();
    look_at(s("page_start"));
    event = start_event(s("CUST"));
    main->tick();
    ASSERT_EQ(current_page(), s("page_b_1"));
    look_at(s("page_b_1"));
    look_at(s("page_a"));
    press_nav(s("page_a"), s("cmd_next"));
    press_nav(s("page_b_1"), s("cmd_next"));
    answer_section_b();
}

TEST_P(PageScreenshots, TheStoreSectionShowsBeforeTheBuyerStarts) {
    station_shown();
    event = start_event(s("FFL1"));
    main->tick();
    ASSERT_EQ(current_page(), s("page_a"));
    look_at(s("page_a"), false);
}

TEST_P(PageScreenshots, EachDependentAnswerStandsBesideTheBoxThatOpensIt) {
    station_shown();
    event = start_event(s("CUST"));
    main->tick();
    const struct {
        const char *page, *opener, *dependent, *shown_by;
    } cases[] = {
        {"page_b_2", "chk_8_4biz", "txt_8_name", "chk_8_4biz"},
        {"page_b_3", "chk_11_usa", "cmb_11_stat", "chk_11_usa"},
        {"page_b_3", "chk_11_usa", "txt_11_city", "chk_11_usa"},
        {"page_b_3", "txt_11_city", "grd_11_lcity", "chk_11_usa"},
        {"page_b_3", "chk_11_fore", "cmb_11_ctry", "chk_11_fore"},
        {"page_b_3", "chk_19_othr", "txt_19_ocl", "chk_19_othr"},
        {"page_b_3", "chk_20_i94", "txt_20_num", "chk_20_i94"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dependent);
        QWidget* page = main->page(s(c.page));
        ASSERT_NE(page, nullptr);
        main->pageframe()->setCurrentWidget(page);
        main->resize(sizes[0].size);
        QApplication::processEvents();
        if (!control<QAbstractButton>(s(c.shown_by))->isChecked()) {
            click(s(c.shown_by));
            main->tick();
        }
        // A list that dropped open on the focus the answer moved is no part of the page.
        while (QWidget* popup = QApplication::activePopupWidget()) {
            popup->close();
            QApplication::processEvents();
        }
        QWidget* opener = control<QWidget>(s(c.opener));
        QWidget* dependent = control<QWidget>(s(c.dependent));
        ASSERT_TRUE(dependent->isVisibleTo(page));
        for (const Size& size : sizes) {
            main->resize(size.size);
            QApplication::processEvents();
            const auto fault = apart(opener, dependent, page);
            EXPECT_FALSE(fault) << size.tag << ": " << fault.value_or("");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, PageScreenshots, ::testing::ValuesIn(testing_support::engines()),
                         testing_support::EngineName());

} // namespace
