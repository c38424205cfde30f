// The signature screen and its pad, driven by simulated pen, touch and mouse input.
#include "runtime/dialogs.h"
#include "tavix/signature_capture.h"
#include "tavix/ui/frm_signature_scan_topaz.h"
#include "tavix/ui/signature_pad.h"
#include "tests/support/small_disk.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QPointingDevice>
#include <QPushButton>
#include <QTabletEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using tavix::ui::FrmSignatureScanTopaz;
using tavix::ui::SignaturePad;
namespace sig = tavix::signature;

namespace {

// A zigzag across the middle of the pad, in pad coordinates.
std::vector<QPoint> zigzag(const QWidget* pad) {
    std::vector<QPoint> points;
    const int w = pad->width(), h = pad->height();
    for (int i = 0; i <= 12; ++i) {
        // Thirteen points, with x running from one eighth to seven eighths of the width and y
        // switching between one third and two thirds of the height. On a 500 by 150 pad they go
        // from (62, 50) to (93, 100) and end at (437, 50). Multiplying before dividing keeps the
        // rounding from adding up.
        points.emplace_back(w / 8 + i * (w * 3 / 4) / 12, h / 3 + (i % 2) * (h / 3));
    }
    return points;
}

// Something like a hand-written name: loops along a line, then an underline stroke.
std::vector<std::vector<QPoint>> handwriting(const QWidget* pad) {
    const double w = pad->width(), h = pad->height();
    std::vector<QPoint> name, underline;
    for (int i = 0; i <= 160; ++i) {
        // t runs from 0 to 1, and t * 40 radians makes a little over six loops. Their height
        // shrinks from 0.18 to 0.09 of the pad while the middle line sinks from 0.5 to 0.58.
        const double t = i / 160.0;
        const double x = w * (0.12 + 0.7 * t) + w * 0.035 * std::cos(t * 40);
        const double y = h * (0.5 - 0.18 * std::sin(t * 40) * (1 - t * 0.5) + 0.08 * t);
        name.emplace_back(qRound(x), qRound(y));
    }
    for (int i = 0; i <= 20; ++i) {
        // The underline runs from 0.2 to 0.8 of the width and rises slightly, from 0.72 to 0.70 of
        // the height.
        underline.emplace_back(qRound(w * (0.2 + 0.6 * i / 20.0)),
                               qRound(h * (0.72 - 0.02 * i / 20.0)));
    }
    // The two strokes stay separate so that the caller lifts between them and no line joins the
    // name to its underline.
    return {name, underline};
}

void sign_with_mouse(QWidget* pad, const std::vector<QPoint>& points) {
    // The press supplies the first point, so the loop starts at index 1. The list must not be
    // empty, since front and back are read unchecked.
    QTest::mousePress(pad, Qt::LeftButton, {}, points.front());
    for (size_t i = 1; i < points.size(); ++i) {
        QTest::mouseMove(pad, points[i]);
    }
    QTest::mouseRelease(pad, Qt::LeftButton, {}, points.back());
}

void sign_with_pen(QWidget* pad, const std::vector<QPoint>& points) {
    QPointingDevice pen(QStringLiteral("test pen"), 4711, QInputDevice::DeviceType::Stylus,
                        QPointingDevice::PointerType::Pen,
                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1,
                        2);
    const auto send = [&](QEvent::Type type, QPoint at, qreal pressure, Qt::MouseButtons held) {
        // A tablet event carries both the position in the pad and the one on the screen, so the
        // global point is worked out from the local one. What tells writing from hovering is the
        // pressure and the held buttons.
        QTabletEvent e(type, &pen, QPointF(at), QPointF(pad->mapToGlobal(at)), pressure, 0, 0, 0, 0,
                       0, Qt::NoModifier, Qt::LeftButton, held);
        // Delivery is synchronous, so the pen and the event can live on the stack: the pad has
        // handled the event before either goes away.
        QApplication::sendEvent(pad, &e);
    };
    send(QEvent::TabletPress, points.front(), 0.6, Qt::LeftButton);
    // A hovering pen moves without writing.
    send(QEvent::TabletMove, points.front() + QPoint(0, 40), 0.0, Qt::NoButton);
    for (size_t i = 1; i < points.size(); ++i) {
        send(QEvent::TabletMove, points[i], 0.6, Qt::LeftButton);
    }
    send(QEvent::TabletRelease, points.back(), 0.0, Qt::NoButton);
}

void sign_with_finger(QWidget* pad, const std::vector<QPoint>& points) {
    // Registered with Qt on the first call and reused by later ones, so repeated signing doesn't
    // pile up touch screens.
    static QPointingDevice* screen = QTest::createTouchDevice();
    // Each touchEvent sequence is sent when the temporary is destroyed at the end of its
    // statement, so every statement here is one event. The touch id 0 stays the same throughout,
    // which makes them one continuous stroke.
    QTest::touchEvent(pad, screen).press(0, points.front(), pad);
    for (size_t i = 1; i < points.size(); ++i) {
        QTest::touchEvent(pad, screen).move(0, points[i], pad);
    }
    QTest::touchEvent(pad, screen).release(0, points.back(), pad);
}

// Dark pixels and their bounding box.
struct Ink {
    int pixels = 0;
    // Stays a null rectangle when no dark pixel is found, so check the pixel count before relying
    // on it.
    QRect box;
};
Ink ink_of(const QImage& image) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Grey runs from 0 for black to 255 for white. The limit of 100 leaves out the pale
            // edge pixels that smoothing and JPEG compression produce.
            if (qGray(image.pixel(x, y)) < 100) {
                ++ink.pixels;
                // Uniting with a null rectangle yields the other one, so the first dark pixel
                // starts the box at 1 by 1 and later ones stretch it.
                ink.box |= QRect(x, y, 1, 1);
            }
        }
    }
    return ink;
}

class SignatureScreen : public ::testing::Test {
protected:
    // The screen gets a pointer to the fixture's dialogs. Tests hold the result in a local, which
    // is destroyed before the dialogs and the folder are.
    std::unique_ptr<FrmSignatureScanTopaz> open(std::optional<QString> request) {
        auto screen =
            std::make_unique<FrmSignatureScanTopaz>(std::move(request), dir.path(), &dialogs);
        screen->show();
        // Waits until the window is really on display, because the helpers send input to its child
        // widgets and click insists on a visible button.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        return screen;
    }
    static void click(FrmSignatureScanTopaz& screen, const char* name) {
        auto* b = screen.findChild<QPushButton*>(QString::fromLatin1(name));
        // A failed assertion leaves this helper but not the test that called it, so the lines
        // after a click still run.
        ASSERT_NE(b, nullptr) << name;
        ASSERT_TRUE(b->isVisible()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
    }
    QString image(const QString& relative) const { return dir.filePath(relative); }
    // Every file written anywhere under the data folder.
    QStringList files() const {
        QStringList found;
        QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            // Paths are relative to the data folder, which lets tests compare them with fixed
            // strings. Folders are not listed, so an empty folder doesn't show up here.
            found << QDir(dir.path()).relativeFilePath(it.next());
        }
        return found;
    }

    QTemporaryDir dir;
    runtime::ScriptedDialogs dialogs;
};

using Signer = void (*)(QWidget*, const std::vector<QPoint>&);
// The name becomes the ending of the test's name, so it may hold only letters, digits and
// underscores.
struct InputCase {
    const char* name;
    Signer sign;
};

// The fixture already derives from the gtest base class, so the parameter comes in through the
// interface alone. TestWithParam would bring in that base a second time.
class SignatureInput : public SignatureScreen, public ::testing::WithParamInterface<InputCase> {};

TEST_P(SignatureInput, StrokesSaveAReadableImageWithInk) {
    auto screen = open(QStringLiteral("ec-57"));
    GetParam().sign(screen->pad(), zigzag(screen->pad()));
    // The zigzag has 13 points. The looser limit of 10 leaves the pad free to drop a few, while
    // losing most of the moves still fails.
    EXPECT_GT(screen->pad()->NumberOfTabletPoints(), 10);

    click(*screen, "cmd_save");

    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(screen->result(), QDialog::Accepted);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(files(), QStringList{QStringLiteral("photos/tavix/signatures/57-ec.jpg")});
    QImageReader reader(image(QStringLiteral("photos/tavix/signatures/57-ec.jpg")));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage img = reader.read();
    ASSERT_FALSE(img.isNull()) << reader.errorString().toStdString();
    EXPECT_EQ(img.size(), QSize(500, 150));
    const Ink ink = ink_of(img);
    EXPECT_GT(ink.pixels, 2000); // a zigzag 8 pixels wide, not a few stray specks
    // Zoomed to the centre: the signature fills the image one way and is centred both ways.
    EXPECT_TRUE(ink.box.width() > 450 || ink.box.height() > 125) << ink.box.width();
    // 250 and 75 are the middle of the 500 by 150 image, and the 6 pixels allow for rounding and
    // blurred edges.
    EXPECT_NEAR(ink.box.center().x(), 250, 6);
    EXPECT_NEAR(ink.box.center().y(), 75, 6);
}

INSTANTIATE_TEST_SUITE_P(Inputs, SignatureInput,
                         ::testing::Values(InputCase{"Mouse", sign_with_mouse},
                                           InputCase{"Pen", sign_with_pen},
                                           InputCase{"Touch", sign_with_finger}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SignatureScreen, SaveBeforeSigningAsksForASignatureAndStaysOpen) {
    auto screen = open(QStringLiteral("ec-57"));
    click(*screen, "cmd_save");
    EXPECT_EQ(dialogs.messages, std::vector<QString>{sig::message_nothing_signed});
    EXPECT_TRUE(screen->isVisible());
    EXPECT_TRUE(files().isEmpty());

    sign_with_mouse(screen->pad(), zigzag(screen->pad()));
    click(*screen, "cmd_save");
    // The dialogs collect messages over the whole test, so a count still at 1 means the second
    // save added none.
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(QFile::exists(image(QStringLiteral("photos/tavix/signatures/57-ec.jpg"))));
}

TEST_F(SignatureScreen, ClearErasesTheSignatureAndCaptureGoesOn) {
    auto screen = open(QStringLiteral("e1-temp-ffl1"));
    sign_with_mouse(screen->pad(), zigzag(screen->pad()));
    click(*screen, "cmd_clear");
    EXPECT_EQ(screen->pad()->NumberOfTabletPoints(), 0);
    // This looks at the image the pad would save, so the strokes must be gone from the output and
    // not just from the point count.
    EXPECT_EQ(ink_of(screen->pad()->image()).pixels, 0);
    click(*screen, "cmd_save");
    EXPECT_EQ(dialogs.messages, std::vector<QString>{sig::message_nothing_signed});

    // Clearing must not switch capture off: the same pad takes a new signature without being
    // reopened.
    sign_with_mouse(screen->pad(), zigzag(screen->pad()));
    EXPECT_GT(screen->pad()->NumberOfTabletPoints(), 0);
    click(*screen, "cmd_save");
    EXPECT_EQ(files(), QStringList{QStringLiteral("photos/tavix/signatures/temp-ffl1-e1.jpg")});
}

TEST_F(SignatureScreen, CancelAfterSigningWritesNothing) {
    auto screen = open(QStringLiteral("er-57"));
    sign_with_mouse(screen->pad(), zigzag(screen->pad()));
    click(*screen, "cmd_cancel");
    EXPECT_EQ(screen->result(), QDialog::Rejected);
    EXPECT_FALSE(screen->isVisible());
    EXPECT_TRUE(files().isEmpty());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SignatureScreen, AFailedWriteSaysSoClosesAndLeavesNoImage) {
    // The signature folder cannot be made: a file stands where it belongs.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("photos/tavix")));
    // A plain file with the folder's name makes creating the folder fail, whatever rights the test
    // runs with.
    QFile blocker(image(QStringLiteral("photos/tavix/signatures")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto screen = open(QStringLiteral("ec-57"));
    sign_with_mouse(screen->pad(), zigzag(screen->pad()));
    click(*screen, "cmd_save");
    EXPECT_EQ(dialogs.messages, std::vector<QString>{sig::message_save_failed});
    // A failed write closes the screen, unlike a save with nothing signed, which leaves it open
    // for another try.
    EXPECT_FALSE(screen->isVisible());
    EXPECT_EQ(files(), QStringList{QStringLiteral("photos/tavix/signatures")});
}

TEST_F(SignatureScreen, ANameReachingOutsideItsFolderIsNeverWritten) {
    auto screen = open(QStringLiteral("ec-../../../escape"));
    sign_with_mouse(screen->pad(), zigzag(screen->pad()));
    click(*screen, "cmd_save");
    EXPECT_EQ(dialogs.messages, std::vector<QString>{sig::message_save_failed});
    // Activation gives "../../../escape-ec". Three steps up from photos/tavix/signatures is the
    // data folder itself, so an escaped image would turn up in this listing. The next check covers
    // the folder above it.
    EXPECT_TRUE(files().isEmpty());
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("../escape-ec.jpg"))));
}

TEST_F(SignatureScreen, FirstActivationSetsCaptionsAndProperties) {
    auto screen = open(QStringLiteral("ec-57"));
    EXPECT_EQ(screen->objectName(), QStringLiteral("frm_signature_scan_topaz"));
    EXPECT_EQ(screen->windowTitle(), sig::caption_certify);
    EXPECT_EQ(screen->property("filename").toString(), QStringLiteral("57-ec"));
    EXPECT_TRUE(screen->property("tavix_signature").toBool());
    EXPECT_TRUE(screen->property("activated").toBool());
    EXPECT_TRUE(screen->property("run_once").toBool());
    // The window stays above others and has neither a close nor a minimise button, which leaves
    // its own buttons as the visible way out.
    EXPECT_TRUE(screen->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(screen->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(screen->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    // 1 means the pad is capturing. Opening the screen must switch this on, since a pad in state 0
    // records no points.
    EXPECT_EQ(screen->pad()->TabletState(), 1);
    EXPECT_EQ(screen->pad()->SigCompressionMode(), 0);

    // Showing it again (after a message box hid it) rewrites nothing a second time.
    screen->hide();
    screen->show();
    EXPECT_EQ(screen->property("filename").toString(), QStringLiteral("57-ec"));
}

// Heard apart from the pad, each button says what it does and to what.
TEST_F(SignatureScreen, AReaderHearsWhatEachButtonDoes) {
    auto screen = open(QStringLiteral("ec-57"));
    QStringList names;
    for (const char* b : {"cmd_save", "cmd_clear", "cmd_cancel"}) {
        auto* button = screen->findChild<QPushButton*>(QString::fromLatin1(b));
        ASSERT_NE(button, nullptr) << b;
        names << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
    }
    EXPECT_EQ(names.at(1), QStringLiteral("Clear Signature"));
    EXPECT_EQ(names.removeDuplicates(), 0);
}

TEST_F(SignatureScreen, WithoutANameThereIsNothingToSaveUnder) {
    auto screen = open(QString());
    // Looked up directly because the click helper would fail on a hidden button.
    EXPECT_FALSE(screen->findChild<QPushButton*>(QStringLiteral("cmd_save"))->isVisible());
    EXPECT_EQ(screen->findChild<QPushButton*>(QStringLiteral("cmd_cancel"))->text(),
              sig::caption_exit);
    click(*screen, "cmd_cancel");
    EXPECT_FALSE(screen->isVisible());
}

TEST_F(SignatureScreen, ScreenshotShowsTheInkOnThePad) {
    auto screen = open(QStringLiteral("ec-57"));
    for (const auto& stroke : handwriting(screen->pad())) {
        sign_with_mouse(screen->pad(), stroke);
    }
    // Grabs the window as it is painted, so this checks the ink the signer sees and not the
    // separately drawn image that gets saved.
    const QImage shot = screen->grab().toImage();
    const QRect pad_area(screen->pad()->mapTo(screen.get(), QPoint(0, 0)), screen->pad()->size());
    // The area is pulled in by 2 pixels on each side so that the pad's border doesn't count as
    // ink.
    EXPECT_GT(ink_of(shot.copy(pad_area.adjusted(2, 2, -2, -2))).pixels, 200);
    // Set this variable to a file path to keep the picture. Unset or empty, nothing is written.
    const QString out = qEnvironmentVariable("SIGNATURE_SCREENSHOT");
    if (!out.isEmpty()) {
        EXPECT_TRUE(shot.save(out));
    }
}

// The station's main screen is itself modal: stepping aside for the signer must not end it.
TEST_F(SignatureScreen, ModalCallerStepsAsideWhileSigningAndKeepsRunning) {
    struct Case {
        const char* name;
        bool sign;
        bool saved;
    };
    for (const Case& c : {Case{"signed and saved", true, true}, Case{"cancelled", false, false}}) {
        QDialog caller;
        // Starts as the opposite of the expected result, so a call that never assigns it fails the
        // test. The two flags below also start at their failing values.
        bool saved = !c.saved;
        bool caller_visible_while_open = true;
        bool visible_after = false;
        // Runs once the caller's own loop has started. Opening the screen blocks in a loop of its
        // own, so the steps that operate it must be queued first and then fire inside that loop.
        QTimer::singleShot(0, &caller, [&] {
            QTimer::singleShot(0, &caller, [&] {
                FrmSignatureScanTopaz* open = nullptr;
                // The screen is created inside the call under test, so it has to be found among
                // the application's top-level windows.
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (auto* f = qobject_cast<FrmSignatureScanTopaz*>(w); f && f->isVisible()) {
                        open = f;
                    }
                }
                ASSERT_NE(open, nullptr) << c.name;
                // Must be read before the click, because closing the screen brings the caller
                // back.
                caller_visible_while_open = caller.isVisible();
                if (c.sign) {
                    sign_with_mouse(open->pad(), zigzag(open->pad()));
                    click(*open, "cmd_save");
                } else {
                    click(*open, "cmd_cancel");
                }
            });
            saved = tavix::ui::open_signature_screen(QStringLiteral("ec-57"), dir.path(), &caller);
            // Only a caller whose own loop is still running sees this.
            QTimer::singleShot(0, &caller, [&] {
                visible_after = caller.isVisible();
                // 42 is neither Accepted nor Rejected, so this value can come only from here.
                caller.done(42);
            });
        });
        // Hiding a modal dialog normally ends its exec. Had stepping aside done that, exec would
        // have returned early with a different code.
        EXPECT_EQ(caller.exec(), 42) << c.name;
        EXPECT_EQ(saved, c.saved) << c.name;
        EXPECT_FALSE(caller_visible_while_open) << c.name;
        EXPECT_TRUE(visible_after) << c.name;
    }
}

TEST(SignaturePadImage, ImageSettingsAreHonoured) {
    SignaturePad pad;
    pad.resize(500, 150);
    pad.setTabletState(1);
    // A dot in the corner of the pad.
    QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(20, 20));
    // Press and release at one spot count as a single point, not two.
    EXPECT_EQ(pad.NumberOfTabletPoints(), 1);

    pad.setImageXSize(300);
    pad.setImageYSize(100);
    pad.setImagePenWidth(8);
    pad.setJustifyMode(0);
    Ink ink = ink_of(pad.image());
    EXPECT_EQ(pad.image().size(), QSize(300, 100));
    // The dot was drawn at x 20 on a 500 wide pad, which is 12 when scaled to 300. A centred dot
    // would be near 150, so 40 separates the two cases clearly.
    EXPECT_LT(ink.box.center().x(), 40); // where it was drawn
    EXPECT_GE(ink.box.width(), 6);
    EXPECT_LE(ink.box.width(), 10); // the ink width, not the on-screen one

    // A lone dot has no width or height to zoom by, so this also covers the case with no extent.
    // It must land in the middle of the 300 by 100 image.
    pad.setJustifyMode(sig::justify_zoom_centre);
    ink = ink_of(pad.image());
    EXPECT_NEAR(ink.box.center().x(), 150, 2);
    EXPECT_NEAR(ink.box.center().y(), 50, 2);

    // Capture off: the pen writes nothing.
    pad.setTabletState(0);
    QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(60, 60));
    QTest::mouseRelease(&pad, Qt::LeftButton, {}, QPoint(60, 60));
    // Still 1: switching capture off ignores the new dot and keeps the earlier one.
    EXPECT_EQ(pad.NumberOfTabletPoints(), 1);
}

TEST(SignaturePadImage, OnlyTheJpegFormatIsWritten) {
    QTemporaryDir dir;
    SignaturePad pad;
    pad.setimageFileFormat(1);
    EXPECT_FALSE(pad.writeImageFile(dir.filePath(QStringLiteral("a.jpg"))));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.jpg"))));
}

TEST(SignaturePadImage, AnImageThatDoesNotFitKeepsTheEarlierOneWhole) {
    SignaturePad pad;
    pad.resize(500, 150);
    pad.setTabletState(1);
    pad.setimageFileFormat(sig::file_format_jpeg);
    sign_with_mouse(&pad, zigzag(&pad));
    QTemporaryDir dir;
    QString why;
    // Runs the steps with the folder on a 256 KiB disk, and returns false with a reason when such
    // a disk can't be set up.
    const bool mounted = testing_support::on_small_disk(
        dir.path(), 256 * 1024,
        [&] {
            const QString path = dir.filePath(QStringLiteral("57-ec.jpg"));
            ASSERT_TRUE(pad.writeImageFile(path));
            QFile image(path);
            ASSERT_TRUE(image.open(QIODevice::ReadOnly));
            const QByteArray first = image.readAll();
            image.close();
            // The disk is filled after the first image is complete, so the second write is the one
            // that finds no room.
            testing_support::fill_disk(dir.path());
            pad.setImagePenWidth(9); // a different image, so that a half-written one would show
            EXPECT_FALSE(pad.writeImageFile(path));
            // Opened again by path, so it reads whatever file now bears the name, even if the
            // write had swapped in another.
            ASSERT_TRUE(image.open(QIODevice::ReadOnly));
            EXPECT_EQ(image.readAll(), first);
        },
        &why);
    if (!mounted) {
        GTEST_SKIP() << why.toStdString();
    }
}

} // namespace
