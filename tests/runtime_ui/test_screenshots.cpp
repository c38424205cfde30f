// Grabs each box and the date picker as they open. With SCREENSHOT_DIR set the pictures are also
// written there (docs/screens/ holds the committed ones).
#include "datepicker/date_picker.h"
#include "runtime/error_handler.h"
#include "runtime/text.h"
#include "runtime/theme.h"
#include "runtime/ui/boxes.h"
#include "runtime/ui/test_seam.h"

#include <QDir>
#include <QPushButton>
#include <gtest/gtest.h>

namespace seam = runtime_ui::test_seam;

namespace {

class Screenshots : public ::testing::Test {
protected:
    // The theme colours are shared by the whole process. They are set before a box opens, and
    // TearDown puts the classic theme back for later tests.
    void SetUp() override {
        seam::reset();
        runtime::set_theme_colors(QStringLiteral("Office Aqua"));
    }
    void TearDown() override {
        seam::reset();
        runtime::set_theme_colors(runtime::classic_theme);
    }

    // Grabs the open screen, then presses `button`.
    void grab_then_press(const QString& screen, const QString& button) {
        // Only queues the work, so it must be called before the box opens. The button text is
        // copied because the action runs after this function has returned.
        seam::queue_action(screen, [this, button](QDialog* dialog) {
            // Taken before the button is pressed, since pressing closes the screen.
            picture = dialog->grab().toImage();
            const QString dir = qEnvironmentVariable("SCREENSHOT_DIR");
            if (!dir.isEmpty()) {
                QDir().mkpath(dir);
                // Drops the first four characters of the object name, so a name like frm_sample
                // gives sample.png.
                picture.save(dir + u'/' + dialog->objectName().mid(4) + QStringLiteral(".png"));
            }
            for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
                // Button texts may carry an "&" for the access key, so it is removed before
                // comparing: "&No" matches "No".
                if (QString(b->text()).remove(u'&') == button) {
                    b->click();
                }
            }
        });
    }

    // Holds the latest grab only, so each box's pixels are checked before the next box opens.
    QImage picture;
};

const QColor aqua_ovt(49, 132, 155);

TEST_F(Screenshots, the_boxes_open_in_the_title_colour_of_the_theme) {
    grab_then_press(runtime_ui::message_box_name, QStringLiteral("Continue"));
    runtime_ui::message_box(QStringLiteral("The form has been saved.") + runtime::m_crlf +
                            QStringLiteral("You may hand the station back to the clerk."));
    ASSERT_FALSE(picture.isNull());
    // A point 3 pixels in from the left and bottom edges, where the box's background shows.
    EXPECT_EQ(picture.pixelColor(3, picture.height() - 3), aqua_ovt);

    grab_then_press(runtime_ui::question_box_name, QStringLiteral("No"));
    runtime_ui::response_box(QStringLiteral("Are you sure you want to cancel this form?"));
    EXPECT_EQ(picture.pixelColor(3, picture.height() - 3), aqua_ovt);
    EXPECT_EQ(picture.pixelColor(picture.width() - 30, picture.height() / 2),
              aqua_ovt); // text area

    grab_then_press(runtime_ui::help_box_name, QStringLiteral("Continue"));
    runtime_ui::help_box(QStringLiteral("Answer \"Yes\" or \"No\" to each question. If you do not "
                                        "understand a question, ask the clerk before you answer."));
    EXPECT_EQ(picture.pixelColor(3, picture.height() - 3), aqua_ovt);

    // Used only to compose the text. The box is shown directly and not through report_error, so
    // this test needs no log.
    runtime::ErrorHandler handler({});
    grab_then_press(runtime_ui::error_box_name, QStringLiteral("Ignore"));
    runtime_ui::ErrorBoxScreen box;
    const QString log = runtime::error_log_text(QStringLiteral("no such table: invt_guns"),
                                                QStringLiteral("SELECT * FROM invt_guns"), 1,
                                                QStringLiteral("ad_book.cpp"));
    // show_error returns once the queued action has pressed Ignore, so the choice also proves that
    // the right button was found.
    EXPECT_EQ(box.show_error(1, handler.box_text(1, log)), runtime::ErrorChoice::ignore);
    EXPECT_EQ(picture.pixelColor(3, picture.height() - 3), aqua_ovt);
}

TEST_F(Screenshots, the_date_picker_opens_in_the_form_colour) {
    grab_then_press(datepicker::date_picker_name, QStringLiteral("Select"));
    // The passed date differs from today, and Select without any click in the calendar must return
    // it unchanged.
    EXPECT_EQ(datepicker::pick_date(QDate(2023, 2, 15), QDate(2024, 7, 10)), QDate(2023, 2, 15));
    ASSERT_FALSE(picture.isNull());
    // The picker is expected in the form colour, which differs from the title colour checked on
    // the boxes under the same theme.
    EXPECT_EQ(picture.pixelColor(2, picture.height() - 2), QColor(218, 238, 243));
}

} // namespace
