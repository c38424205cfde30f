/*
 * Each page is put together once, in its constructor, and changes nothing by itself afterwards.
 * Part of the wording is fetched by key through text_of and the rest stands in the code. Widgets
 * are children of their page or of a widget inside it, so Qt deletes them with it, and many carry
 * object names by which they can be found. Only the firearms page keeps a pointer of its own, to
 * its grid.
 */
#include "tavix/ui/intro_pages.h"

#include "runtime/ui/bitmaps.h"
#include "runtime/ui/form_resizer.h"
#include "tavix/ui/firearms_model.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/help_icon.h"
#include "tavix/ui/page_host.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTableView>
#include <QVBoxLayout>

namespace tavix::ui {

namespace {
// Plain text keeps a stray tag in the wording from being read as markup, which a QLabel would
// otherwise detect by itself.
QLabel* body_text(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}
} // namespace

StartPage::StartPage(const TextOf& text_of, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page_start"));
    touch_page(this);
    auto* v = new QVBoxLayout(this);
    v->setSpacing(10);
    // This stretch and the equal one at the end share the spare height, which centres the logo and
    // the warnings vertically.
    v->addStretch(1);
    auto* logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("img_logo"));
    const QPixmap pix(runtime_ui::bitmap_path(QStringLiteral("tavix/ovt_tavix.jpg")));
    // The picture is only ever shrunk: one 1000 pixels wide comes down to 520, one of 300 keeps
    // its width. A picture that fails to load gives a null pixmap, and the label then stays empty.
    if (!pix.isNull()) {
        logo->setPixmap(pix.scaledToWidth(std::min(pix.width(), 520), Qt::SmoothTransformation));
    }
    logo->setAlignment(Qt::AlignCenter);
    v->addWidget(logo);
    v->addSpacing(24);
    // The number picks both the text key and the object name, so the text start_warning_2 ends up
    // in lbl_warning_2.
    for (int i = 1; i <= 3; ++i) {
        auto* line = body_text(text_of(QStringLiteral("start_warning_%1").arg(i)), this);
        line->setObjectName(QStringLiteral("lbl_warning_%1").arg(i));
        line->setAlignment(Qt::AlignCenter);
        line->setFont(runtime_ui::scaled_font(line->font(), 1.1));
        v->addWidget(line);
    }
    v->addStretch(1);
}

SectionAPage::SectionAPage(PageHost& host, FirearmsModel* firearms, const TextOf& text_of,
                           QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("page_a"));
    touch_page(this);
    // The leading columns of the data pages, so that the help icons stand where they do there.
    FormGrid g(this, {1});
    g.question(heading_label(text_of(QStringLiteral("section_a_heading")), this), false,
               help_icon(QStringLiteral("help_1"), host, this));
    grid_ = make_firearms_grid(firearms, QStringLiteral("grid_firearms"), this);
    grid_->setMinimumHeight(180);
    // Read before the grid is placed, because the row it goes into is the one that must take the
    // page's spare height.
    const int list = g.next_row();
    g.put_across(grid_);
    g.grid()->setRowStretch(list, 1);

    g.question(question_label(text_of(QStringLiteral("q6")), this), false,
               help_icon(QStringLiteral("help_6"), host, this));
    auto* qty = new QLineEdit(this);
    qty->setObjectName(QStringLiteral("txt_6_qty"));
    qty->setReadOnly(true);
    touch_height(qty);
    qty->setAccessibleName(QStringLiteral("Question 6, total number of firearms"));
    g.put(qty, g.next_row(), 0, 0);

    // The question wraps beside its box: a check box's own caption cannot wrap.
    auto* q7 = new QHBoxLayout();
    q7->setSpacing(10); // a layout in a cell of the page's grid inherits no spacing
    // With no caption of its own, the box relies on its accessible name to tell a screen reader
    // which question it answers.
    auto* redm = make_box(QStringLiteral("chk_7_redm"), QString(),
                          QStringLiteral("Question 7, pawn redemption"), this);
    q7->addWidget(redm);
    q7->addWidget(question_label(text_of(QStringLiteral("q7")), this), 1);
    auto* list_lines = new QLineEdit(this);
    list_lines->setObjectName(QStringLiteral("txt_7_list"));
    list_lines->setReadOnly(true);
    touch_height(list_lines);
    list_lines->setAccessibleName(QStringLiteral("Question 7, redeemed line numbers"));
    q7->addWidget(list_lines);
    g.put(q7, g.next_row(), 0, 0);

    g.item(make_box(QStringLiteral("chk_8_ppt"), text_of(QStringLiteral("q8")),
                    QStringLiteral("Question 8, private party transfer"), this),
           false, help_icon(QStringLiteral("help_8"), host, this));
    // Section A is the store's: the buyer only reads it.
    for (QWidget* w :
         {static_cast<QWidget*>(qty), static_cast<QWidget*>(redm),
          static_cast<QWidget*>(list_lines), findChild<QWidget*>(QStringLiteral("chk_8_ppt"))}) {
        // Disabling goes further than read-only: it also takes the fields out of the Tab order and
        // locks the check boxes, which have no read-only state. The name looked up for question 8
        // must match the one given to make_box, as the result is used at once.
        w->setEnabled(false);
    }
}

WarningPage::WarningPage(const TextOf& text_of, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page_b_1"));
    touch_page(this);
    // All that follows goes into the scrolled widget and not the page, so long instructions can be
    // scrolled on a small screen.
    QWidget* inner = scrolled_body(this);
    auto* v = new QVBoxLayout(inner);
    v->setSpacing(12);
    v->addWidget(
        heading_label(QStringLiteral("Section B: Transferee / Buyer Information"), inner, 1.3));
    auto* warning = body_text(text_of(QStringLiteral("warning")), inner);
    warning->setObjectName(QStringLiteral("lbl_warning"));
    QFont wf = warning->font();
    wf.setBold(true);
    warning->setFont(wf);
    v->addWidget(warning);
    v->addWidget(body_text(
        QStringLiteral("Read the Notices, Instructions, and Definitions on this form."), inner));
    v->addWidget(body_text(text_of(QStringLiteral("instructions")), inner));
    v->addWidget(question_label(QStringLiteral("PLEASE PRINT."), inner));

    auto* info = new QFrame(inner);
    info->setObjectName(QStringLiteral("shp_information"));
    info->setFrameShape(QFrame::StyledPanel);
    info->setProperty("comment", QStringLiteral("accent"));
    auto* iv = new QVBoxLayout(info);
    iv->setSpacing(8);
    for (const char* line :
         {"Tap the (?) icon beside a question for help with it.",
          "Answer every question that applies to you as you move through the pages with NEXT and "
          "BACK.",
          "Questions marked with a red asterisk (*) are required.",
          "Your answers are checked before you certify, and you can go back and correct them "
          "until then.",
          "Once you certify, your responses cannot be changed."}) {
        iv->addWidget(body_text(QString::fromLatin1(line), info));
    }
    v->addWidget(info);
    // Takes the spare height, so that the text stays at the top when it is shorter than the page.
    v->addStretch(1);
}

} // namespace tavix::ui
