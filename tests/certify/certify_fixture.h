#pragma once
// The customer station on its real screens for certification: the buyer answers what the error
// line of the Certify page asks for, and signs with simulated pen strokes on the real signature
// screen, opened by the station as in a sale.

#include "runtime/ui/test_seam.h"
#include "tavix/file_names.h"
#include "tavix/form_logic.h"
#include "tavix/signature_capture.h"
#include "tavix/ui/frm_signature_scan_topaz.h"
#include "tavix/ui/nav_button.h"
#include "tavix/ui/signature_pad.h"
#include "tests/pages/station_fixture.h"

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QImageReader>
#include <QLabel>
#include <QPushButton>
#include <QTabletEvent>
#include <functional>
#include <map>

namespace certify_support {

using station_support::s;
using station_support::station;

// One opening of the signature screen as the station did it.
struct Signing {
    QString request;          // "ec-57"
    QString caption;          // the screen's window title
    bool main_visible = true; // whether the main screen showed while the signature screen was open
};

// How a signer uses the open screen; it must close it.
using Signer = std::function<void(tavix::ui::FrmSignatureScanTopaz&)>;

// A signature in pad coordinates: loops along a line, then an underline; `loops` tells one
// signer's hand from another's.
inline std::vector<std::vector<QPoint>> handwriting(const QWidget* pad, double loops = 30) {
    const double w = pad->width(), h = pad->height();
    std::vector<QPoint> name, underline;
    for (int i = 0; i <= 80; ++i) {
        const double t = i / 80.0;
        name.emplace_back(qRound(w * (0.12 + 0.7 * t) + w * 0.03 * std::cos(t * loops)),
                          qRound(h * (0.45 - 0.18 * std::sin(t * loops))));
    }
    for (int i = 0; i <= 10; ++i) {
        underline.emplace_back(qRound(w * (0.2 + 0.06 * i)), qRound(h * 0.75));
    }
    return {name, underline};
}

inline void pen_stroke(QWidget* pad, const std::vector<QPoint>& points) {
    QPointingDevice pen(
        s("test pen"), 4711, QInputDevice::DeviceType::Stylus, QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 2);
    const auto send = [&](QEvent::Type type, QPoint at, qreal pressure, Qt::MouseButtons held) {
        QTabletEvent e(type, &pen, QPointF(at), QPointF(pad->mapToGlobal(at)), pressure, 0, 0, 0, 0,
                       0, Qt::NoModifier, Qt::LeftButton, held);
        QApplication::sendEvent(pad, &e);
    };
    send(QEvent::TabletPress, points.front(), 0.6, Qt::LeftButton);
    for (size_t i = 1; i < points.size(); ++i) {
        send(QEvent::TabletMove, points[i], 0.6, Qt::LeftButton);
    }
    send(QEvent::TabletRelease, points.back(), 0.0, Qt::NoButton);
}

inline void mouse_stroke(QWidget* pad, const std::vector<QPoint>& points) {
    QTest::mousePress(pad, Qt::LeftButton, {}, points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        QTest::mouseMove(pad, points[i]);
    }
    QTest::mouseRelease(pad, Qt::LeftButton, {}, points.back());
}

inline void press(tavix::ui::FrmSignatureScanTopaz& screen, const char* button) {
    auto* b = screen.findChild<QPushButton*>(QString::fromLatin1(button));
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isVisible()) << button;
    QTest::mouseClick(b, Qt::LeftButton);
}

// Signs with the pen (or the mouse) and presses "Save".
inline Signer signs(bool with_pen = true) {
    return [with_pen](tavix::ui::FrmSignatureScanTopaz& screen) {
        for (const auto& stroke : handwriting(screen.pad(), with_pen ? 30 : 21)) {
            (with_pen ? pen_stroke : mouse_stroke)(screen.pad(), stroke);
        }
        press(screen, "cmd_save");
    };
}
// Signs, then thinks better of it.
inline Signer cancels() {
    return [](tavix::ui::FrmSignatureScanTopaz& screen) {
        mouse_stroke(screen.pad(), handwriting(screen.pad()).front());
        press(screen, "cmd_cancel");
    };
}

class CertifyFixture : public station_support::StationFixture {
protected:
    void SetUp() override {
        runtime_ui::test_seam::reset(); // a box nobody answers closes and is reported
        StationFixture::SetUp();
    }

    void station_opened() override {
        screen->form_logic().set_clock([this] { return today; });
        // The station's own signature screen; the signer acts once it is open.
        auto& sc = screen->screens();
        const auto real = sc.sign;
        sc.sign = [this, real](const QString& request, const QString& dir, QWidget* over) {
            QTimer::singleShot(0, main.get(), [this] { on_signature_screen(); });
            return real(request, dir, over);
        };
    }

    void TearDown() override {
        EXPECT_TRUE(signers.empty()) << signers.size() << " signer(s) never met a signature screen";
        EXPECT_TRUE(answers.empty()) << answers.size() << " answer(s) left unasked";
        for (const auto& u : runtime_ui::test_seam::unanswered()) {
            ADD_FAILURE() << "unanswered screen " << u.screen.toStdString() << ": "
                          << u.text.toStdString();
        }
        StationFixture::TearDown();
        runtime_ui::test_seam::reset();
    }

    void on_signature_screen() {
        tavix::ui::FrmSignatureScanTopaz* open = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* f = qobject_cast<tavix::ui::FrmSignatureScanTopaz*>(w); f && f->isVisible()) {
                open = f;
            }
        }
        if (open == nullptr) {
            ADD_FAILURE() << "no signature screen open";
            return;
        }
        signings.push_back({open->filename(), open->windowTitle(), main->isVisible()});
        if (signers.empty()) {
            ADD_FAILURE() << "nobody to sign " << open->filename().toStdString();
            open->reject();
            return;
        }
        const Signer signer = std::move(signers.front());
        signers.pop_front();
        signer(*open);
        if (open->isVisible()) {
            ADD_FAILURE() << "the signer left the signature screen open";
            open->reject();
        }
    }

    // --- the buyer's answers ------------------------------------------------------------------

    void choose(const QString& combo, const QString& text) {
        auto* c = control<QComboBox>(combo);
        ASSERT_TRUE(c->isEnabled() && c->isVisible()) << combo.toStdString();
        const int i = c->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        c->hidePopup();
        c->setCurrentIndex(i);
        Q_EMIT c->activated(i);
        QApplication::processEvents();
    }

    // What the buyer does for each item the error line leads to (the focused control).
    std::map<QString, std::function<void()>> answer_for() {
        auto typed = [this](const char* name, const char* text) {
            return std::make_pair(s(name), [this, name, text] { type(s(name), s(text)); });
        };
        auto clicked = [this](const char* name, const char* box) {
            return std::make_pair(s(name), [this, box] { click(s(box)); });
        };
        std::map<QString, std::function<void()>> a = {
            typed("txt_9_last", "o'brien"),
            typed("txt_9_frst", "patrick"),
            typed("txt_9_mid", "james"),
            typed("txt_10_add1", "12 main st"),
            typed("txt_10_zip1", "10001"), // fills city, state and county
            clicked("chk_10_resy", "chk_10_resy"),
            clicked("chk_11_usa", "chk_11_usa"),
            {s("cmb_11_stat"), [this] { choose(s("cmb_11_stat"), s("Texas")); }},
            typed("txt_11_city", "Austin"),
            typed("txt_12_feet", "5"),
            typed("txt_12_inch", "11"),
            typed("txt_13_wght", "180"),
            clicked("chk_14_male", "chk_14_male"),
            typed("txt_15_dob", "02141980"),
            clicked("chk_18a_hl", "chk_18a_nhl"),
            clicked("chk_18b_aian", "chk_18b_whit"),
            clicked("chk_19_usa", "chk_19_usa"), // a citizen answers 21.m.1 No by that
            clicked("chk_21a_y", "chk_21a_y"),
        };
        for (const char* q :
             {"21b", "21c", "21d", "21e", "21f", "21g", "21h", "21i", "21j", "21k", "21l", "21n"}) {
            const QString yes = s("chk_") + s(q) + s("_y"), no = s("chk_") + s(q) + s("_n");
            a[yes] = [this, no] { click(no); };
        }
        return a;
    }

    void to_certify_page() {
        for (int i = 0; i < 10 && current_page() != u"page_cert"; ++i) {
            press_nav(current_page(), s("cmd_next"));
            if (HasFatalFailure()) {
                return;
            }
        }
        ASSERT_EQ(current_page(), s("page_cert"));
        main->tick();
    }

    QString error_line() {
        auto* l = control<QLabel>(s("lbl_cert_error"));
        return l->isVisible() ? l->text() : QString();
    }
    tavix::ui::NavButton* go_to_button() {
        return control<tavix::ui::NavButton>(s("cmd_goto_error"));
    }
    void press_go_to() {
        auto* b = go_to_button();
        ASSERT_TRUE(b->isVisible());
        QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(10, 10));
        QApplication::processEvents();
    }

    // Whether the keyboard is at `path` ("page_b_3.cmb_11_stat"): the control itself or a part
    // of it (a drop-down list opens its list when entered).
    bool has_focus(const QString& path) {
        QWidget* target = page_control(path.section(u'.', 0, 0), path.section(u'.', 1));
        for (QObject* o = QApplication::focusWidget(); o != nullptr; o = o->parent()) {
            if (o == target) {
                return true;
            }
        }
        return false;
    }

    // From the Certify page, follows the error line until nothing is missing: each time the
    // button leads to the item, the buyer answers the control that has the focus and comes back
    // with NEXT. Returns the messages the error line showed, in order.
    std::vector<QString> answer_what_the_error_line_asks() {
        std::vector<QString> shown;
        const auto answers_by_control = answer_for();
        for (int round = 0; round < 60 && !error_line().isEmpty(); ++round) {
            shown.push_back(error_line());
            const QString target = state.cert_object;
            press_go_to();
            const QString page = target.section(u'.', 0, 0), name = target.section(u'.', 1);
            EXPECT_EQ(current_page(), page) << shown.back().toStdString();
            EXPECT_TRUE(has_focus(target)) << shown.back().toStdString();
            const auto it = answers_by_control.find(name);
            if (it == answers_by_control.end()) {
                ADD_FAILURE() << "no answer for " << target.toStdString();
                return shown;
            }
            it->second();
            to_certify_page();
            if (HasFatalFailure()) {
                return shown;
            }
        }
        EXPECT_TRUE(error_line().isEmpty()) << error_line().toStdString();
        return shown;
    }

    // A sale's event, answered in full on the Certify page, helped answer still open.
    void answered_sale() {
        event = ffl({s("event"), s("start"), s("--station"), station, s("--type"), s("S"),
                     s("--status"), s("CUST"), s("--qty"), s("two"), s("--gun"),
                     s("Acme Arms|M1|SN100|Pistol|9mm|4411"), s("--gun"),
                     s("Brook & Sons|R7|SN200|Rifle|.308|4412")})
                    .toLongLong();
        ASSERT_GT(event, 0);
        main->tick();
        to_certify_page();
        answer_what_the_error_line_asks();
    }

    // Checks the certify box and confirms; the signers queued sign on the way.
    void certify() {
        answers.push_back(true);
        click(s("chk_b_cert"));
    }
    // answered_sale, the helped answer No, and certified: the form's number.
    qint64 certified_sale() {
        answered_sale();
        if (HasFatalFailure()) {
            return 0;
        }
        click(s("chk_b_rw_n"));
        if (pad) {
            signers.push_back(signs());
        }
        certify();
        return form_record().integer(u"tavix_num");
    }
    // A sale certified with the pad, its buyer's signature taken: the form's number as text.
    QString signed_sale() {
        pad = true;
        const qint64 number = certified_sale();
        EXPECT_GT(number, 0);
        const QString n = QString::number(number);
        EXPECT_TRUE(QFile::exists(image(n + s("-ec"))));
        return n;
    }
    // answered_sale, the helped answer Yes and the first witness signed (under the temporary
    // name).
    void first_witness_signed() {
        pad = true;
        answered_sale();
        ASSERT_FALSE(HasFatalFailure());
        click(s("chk_b_rw_y"));
        signers.push_back(signs(false));
        click(s("cmd_witness1_signature"));
        ASSERT_TRUE(QFile::exists(image(s("temp-ffl-e1"))));
    }
    // The store takes the station back to READY after its review.
    void store_ends_the_event() {
        ffl({s("event"), s("end"), s("--station"), station});
        main->tick();
        ASSERT_EQ(state.form_state, s("READY"));
    }
    // Starts a recertification or edit event of form `number` and returns its event.
    qint64 store_reopens(const QStringList& command) {
        const qint64 e = ffl(QStringList(command) << s("--station") << station).toLongLong();
        EXPECT_GT(e, 0);
        event = e;
        main->tick();
        return e;
    }

    // --- what the station wrote --------------------------------------------------------------

    QString image(const QString& base) const {
        return folder->path() + u'/' + tavix::signature::form_folder + u'/' + base + s(".jpg");
    }
    QStringList signature_files() const {
        QStringList found;
        QDirIterator it(folder->path() + s("/photos"), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            found << QFileInfo(it.next()).fileName();
        }
        found.sort();
        return found;
    }
    // A signature image as the store reads it: a 500 x 150 JPEG with ink on it.
    void expect_signature_image(const QString& base) {
        QImageReader reader(image(base));
        EXPECT_EQ(reader.format(), QByteArray("jpeg")) << base.toStdString();
        const QImage img = reader.read();
        ASSERT_FALSE(img.isNull())
            << base.toStdString() << ": " << reader.errorString().toStdString();
        EXPECT_EQ(img.size(), QSize(tavix::signature::image_width, tavix::signature::image_height));
        int ink = 0;
        for (int y = 0; y < img.height(); ++y) {
            for (int x = 0; x < img.width(); ++x) {
                ink += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 500) << base.toStdString();
    }
    store::Record form_numbered(qint64 number) {
        auto r = db->find(store::table(u"tavix_forms"), u"tavix_num", number);
        EXPECT_TRUE(r.has_value()) << number;
        return r ? *r : store::Record(store::table(u"tavix_forms"));
    }
    QString station_status() {
        auto r = db->find(store::table(u"tavix_machines"), u"machine", station);
        EXPECT_TRUE(r.has_value());
        return r ? r->text(u"status").trimmed() : QString();
    }
    // Shown by the enabling rules (also on a page that is not in front).
    bool shows(const QString& name) { return !control<QWidget>(name)->isHidden(); }
    bool enabled(const QString& name) { return control<QWidget>(name)->isEnabled(); }

    // With SCREENSHOT_DIR set, the current page is also written there as `name`.png.
    QImage screenshot(const QString& name) {
        QApplication::processEvents();
        const QImage picture = main->grab().toImage();
        const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
        if (!dir.isEmpty() && GetParam() == store::Engine::sqlite) {
            QDir().mkpath(dir);
            picture.save(dir + u'/' + name + s(".png"));
        }
        return picture;
    }

    QDate today{2026, 12, 22};
    std::deque<Signer> signers;
    std::vector<Signing> signings;
};

} // namespace certify_support
