// The signature screen's rules: request names, image names and folders, safe paths, and whether
// this station takes signatures at all.
#include "runtime/dialogs.h"
#include "tavix/signature_capture.h"
#include "tavix/ui/signature_pad.h"

#include <QDir>
#include <QPointingDevice>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

namespace sig = tavix::signature;

namespace {

struct NameCase {
    // No value and an empty string are different requests: the first gets the name "Test
    // Signature", the second leaves nothing to save under.
    std::optional<QString> request;
    bool form_signature;
    QString filename; // after the first activation
    QString caption;
    QString image; // relative to the data folder
};

class RequestNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(RequestNames, BecomeTheImageNameInItsFolder) {
    const NameCase& c = GetParam();
    sig::SignatureScreenLogic logic(c.request);
    // The kind of signature is already known before activation. The file name and caption are
    // checked after it, because activation is what settles them.
    EXPECT_EQ(logic.tavix_signature(), c.form_signature);
    EXPECT_FALSE(logic.activated());
    EXPECT_TRUE(logic.activate());
    EXPECT_FALSE(logic.activate()); // later activations change nothing
    EXPECT_EQ(logic.filename(), c.filename);
    EXPECT_EQ(logic.window_caption(), c.caption);
    EXPECT_TRUE(logic.save_visible());
    EXPECT_EQ(logic.cancel_caption(), sig::caption_cancel);

    const QString data = QStringLiteral("/srv/store");
    // The form flag chooses the folder, photos/tavix/signatures or photos/signatures, and the file
    // name is completed with ".jpg".
    EXPECT_EQ(sig::image_path(data, logic.tavix_signature(), logic.filename()),
              std::optional<QString>(data + u'/' + c.image));
}

// For form signatures the part before the first dash moves to the end, and later dashes stay put:
// "e1-temp-ffl1" becomes "temp-ffl1-e1". Other requests keep their name unchanged, as "Ec-57"
// shows.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestNames,
    ::testing::Values(
        NameCase{QStringLiteral("ec-123"), true, QStringLiteral("123-ec"), sig::caption_certify,
                 QStringLiteral("photos/tavix/signatures/123-ec.jpg")},
        NameCase{QStringLiteral("er-123"), true, QStringLiteral("123-er"), sig::caption_recertify,
                 QStringLiteral("photos/tavix/signatures/123-er.jpg")},
        NameCase{QStringLiteral("e1-temp-ffl1"), true, QStringLiteral("temp-ffl1-e1"),
                 sig::caption_default, QStringLiteral("photos/tavix/signatures/temp-ffl1-e1.jpg")},
        NameCase{QStringLiteral("e2-counter2"), true, QStringLiteral("counter2-e2"),
                 sig::caption_default, QStringLiteral("photos/tavix/signatures/counter2-e2.jpg")},
        NameCase{QStringLiteral("ef-57"), true, QStringLiteral("57-ef"), sig::caption_ffl,
                 QStringLiteral("photos/tavix/signatures/57-ef.jpg")},
        NameCase{std::nullopt, false, QStringLiteral("Test Signature"), sig::caption_default,
                 QStringLiteral("photos/signatures/Test Signature.jpg")},
        // Only a lower-case e marks a form signature.
        NameCase{QStringLiteral("Ec-57"), false, QStringLiteral("Ec-57"), sig::caption_default,
                 QStringLiteral("photos/signatures/Ec-57.jpg")},
        NameCase{QStringLiteral("jdoe"), false, QStringLiteral("jdoe"), sig::caption_default,
                 QStringLiteral("photos/signatures/jdoe.jpg")}));

TEST(RequestName, EmptyOffersOnlyExit) {
    // This is a request that is present but empty, not an absent one, so no default name steps in.
    sig::SignatureScreenLogic logic(QString{});
    logic.activate();
    EXPECT_FALSE(logic.save_visible());
    EXPECT_EQ(logic.cancel_caption(), sig::caption_exit);
    EXPECT_EQ(logic.window_caption(), sig::caption_default);
}

TEST(RequestName, RunOnceIsTakenOnce) {
    sig::SignatureScreenLogic logic(QStringLiteral("ec-1"));
    EXPECT_FALSE(logic.run_once());
    // Taking returns true the first time and marks the flag, while run_once just reads it. That is
    // why the last check is true although the second take gave false.
    EXPECT_TRUE(logic.take_run_once());
    EXPECT_FALSE(logic.take_run_once());
    EXPECT_TRUE(logic.run_once());
}

// Station names and stored text end up in the name: none may leave the folder.
class UnsafeNames : public ::testing::TestWithParam<QString> {};

TEST_P(UnsafeNames, GiveNoPath) {
    sig::SignatureScreenLogic logic(GetParam());
    // The check has to work on the name after activation has rearranged it: "ec-../../etc/x"
    // reaches image_path as "../../etc/x-ec", and "e2-..-x" as "..-x-e2".
    logic.activate();
    EXPECT_EQ(
        sig::image_path(QStringLiteral("/srv/store"), logic.tavix_signature(), logic.filename()),
        std::nullopt)
        << logic.filename().toStdString();
}

// The values cover both kinds of slash, leading dots, a colon and a line break. The last one is
// 200 plain letters, so its length is the sole ground for refusing it.
INSTANTIATE_TEST_SUITE_P(Table, UnsafeNames,
                         ::testing::Values(QStringLiteral("ec-../../etc/x"),
                                           QStringLiteral("e1-a/b"), QStringLiteral("..\\..\\x"),
                                           QStringLiteral(".."), QStringLiteral(".profile"),
                                           QStringLiteral("c:x"), QStringLiteral("e2-..-x"),
                                           QStringLiteral("ec-a\nb"), QString(200, u'a')));

class SaveRule : public ::testing::Test {
protected:
    QTemporaryDir dir;
    runtime::ScriptedDialogs dialogs;
    std::vector<QString> written;
    // Stands in for the image writer: it records the path and reports success without creating a
    // file. Anything that appears on disk was therefore made by save itself.
    std::function<bool(const QString&)> write_ok = [this](const QString& path) {
        written.push_back(path);
        return true;
    };
};

TEST_F(SaveRule, NothingSignedWritesNothing) {
    sig::SignatureScreenLogic logic(QStringLiteral("ec-5"));
    logic.activate();
    // A count of 0 ends the save before the writer is called, so the outcome is a message and an
    // empty list of paths.
    EXPECT_EQ(logic.save(0, dir.path(), write_ok, dialogs), sig::SaveOutcome::nothing_signed);
    EXPECT_TRUE(written.empty());
    EXPECT_EQ(dialogs.messages, std::vector<QString>{sig::message_nothing_signed});
}

TEST_F(SaveRule, WritesIntoTheFolderItMakes) {
    sig::SignatureScreenLogic logic(QStringLiteral("ec-5"));
    logic.activate();
    EXPECT_EQ(logic.save(3, dir.path(), write_ok, dialogs), sig::SaveOutcome::written);
    ASSERT_EQ(written.size(), 1u);
    // The request "ec-5" turns into "5-ec" on activation, and save adds the folder and the
    // extension before it hands the path to the writer.
    EXPECT_EQ(written[0], dir.filePath(QStringLiteral("photos/tavix/signatures/5-ec.jpg")));
    EXPECT_TRUE(QDir(dir.filePath(QStringLiteral("photos/tavix/signatures"))).exists());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(SaveRule, AWriterThatFailsIsReported) {
    // With no request the name is "Test Signature", which is a usable one, so the save gets as far
    // as the writer and the failure comes from there.
    sig::SignatureScreenLogic logic(std::nullopt);
    logic.activate();
    const auto fail = [](const QString&) { return false; };
    EXPECT_EQ(logic.save(3, dir.path(), fail, dialogs), sig::SaveOutcome::failed);
    EXPECT_EQ(dialogs.messages, std::vector<QString>{sig::message_save_failed});
}

struct PadCase {
    QString setting;
    // Whether a signing device is present. It matters when the setting itself doesn't decide.
    bool device;
    bool available;
};
class PadSetting : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadSetting, DecidesOrDefersToTheDevices) {
    const PadCase& c = GetParam();
    EXPECT_EQ(sig::pad_available(sig::pad_setting(c.setting), c.device), c.available);
}

// "on" and "off" win over the device, whatever their letter case or surrounding spaces. An empty
// setting follows the device just as "auto" does, and "yes" is not taken as "on".
INSTANTIATE_TEST_SUITE_P(Table, PadSetting,
                         ::testing::Values(PadCase{QStringLiteral("on"), false, true},
                                           PadCase{QStringLiteral(" ON "), false, true},
                                           PadCase{QStringLiteral("off"), true, false},
                                           PadCase{QStringLiteral("Off"), true, false},
                                           PadCase{QStringLiteral("auto"), true, true},
                                           PadCase{QStringLiteral("auto"), false, false},
                                           PadCase{QString(), true, true},
                                           PadCase{QString(), false, false},
                                           PadCase{QStringLiteral("yes"), false, false}));

TEST(SignatureDevices, PenOrTouchScreenCountsMouseAndTouchPadDoNot) {
    // The devices differ in their type alone; pointer type, capabilities and id are the same. The
    // answer must therefore come from the device type. The pointers passed on below stay owned by
    // these locals.
    const auto device = [](QInputDevice::DeviceType type) {
        return std::make_unique<QPointingDevice>(QStringLiteral("d"), 1, type,
                                                 QPointingDevice::PointerType::Generic,
                                                 QInputDevice::Capability::Position, 1, 1);
    };
    const auto mouse = device(QInputDevice::DeviceType::Mouse);
    const auto touchpad = device(QInputDevice::DeviceType::TouchPad);
    const auto pen = device(QInputDevice::DeviceType::Stylus);
    const auto screen = device(QInputDevice::DeviceType::TouchScreen);
    EXPECT_FALSE(tavix::ui::has_signature_device({}));
    // Neither a mouse nor a touch pad counts, even together, whereas one pen beside a mouse is
    // enough.
    EXPECT_FALSE(tavix::ui::has_signature_device({mouse.get(), touchpad.get()}));
    EXPECT_TRUE(tavix::ui::has_signature_device({mouse.get(), pen.get()}));
    EXPECT_TRUE(tavix::ui::has_signature_device({screen.get()}));
}

// The setting is read at every call: a change shows at the next refresh.
TEST(TopazInstalled, FollowsTheStationSettingAtEveryCall) {
    // A null array means the variable was not set, which differs from set but empty. The end of
    // the test uses this to put back the exact earlier state.
    const QByteArray saved = qgetenv("TAVIX_SIGNATURE_PAD");
    qputenv("TAVIX_SIGNATURE_PAD", "on");
    EXPECT_TRUE(tavix::ui::topaz_installed());
    qputenv("TAVIX_SIGNATURE_PAD", "off");
    EXPECT_FALSE(tavix::ui::topaz_installed());
    qputenv("TAVIX_SIGNATURE_PAD", "off");
    QTest::createTouchDevice(); // the system now reports a touch screen
    EXPECT_FALSE(tavix::ui::topaz_installed());
    // "auto" is checked after the touch device has been created, because before that the answer
    // would depend on the hardware of the machine running the test.
    qputenv("TAVIX_SIGNATURE_PAD", "auto");
    EXPECT_TRUE(tavix::ui::topaz_installed());
    // The environment belongs to the whole process, so a value left behind would reach tests that
    // run later.
    if (saved.isNull()) {
        qunsetenv("TAVIX_SIGNATURE_PAD");
    } else {
        qputenv("TAVIX_SIGNATURE_PAD", saved);
    }
}

} // namespace
