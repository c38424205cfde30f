#include "tavix/ui/identity_page_9_10.h"

#include "tavix/page_rules.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/help_icon.h"
#include "tavix/ui/page_host.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace tavix::ui {

namespace {
// Twelve equal columns after an indent as wide as a check box's square: the boxes of a question
// line up from question to question, and a box's dependent fields start under its caption.
constexpr int indent_px = 42;
constexpr std::initializer_list<int> columns = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Street and ZIP code over city, state and county, in the same columns for both residences
// (`which` is 1 for the current one, 2 for the second).
void address_rows(FormGrid& g, char which, const QString& question) {
    auto field = [&](int row, int column, int span, const char* stem, const char* caption,
                     int max_length) {
        g.text_field(row, column, span, QString::fromLatin1(stem) + QLatin1Char(which),
                     QString::fromLatin1(caption), max_length, question);
    };
    const int top = g.next_row();
    field(top, 0, 7, "txt_10_add", "Number and Street Address", 40);
    field(top, 7, 2, "txt_10_zip", "Zip Code", 10);
    const int low = g.next_row();
    field(low, 0, 5, "txt_10_cit", "City", 30);
    field(low, 5, 2, "txt_10_sta", "State", 2);
    field(low, 7, 6, "txt_10_cou", "County / Parish / Borough", 25);
}
} // namespace

IdentityPage910::IdentityPage910(PageHost& host, const TextOf& text_of, QWidget* parent)
    : QWidget(parent), host_(host) {
    setObjectName(QStringLiteral("page_b_2"));
    last_key_ = new LastKey(this);
    touch_page(this);
    QWidget* inner = scrolled_body(this);
    FormGrid g(inner, columns);
    g.fixed_column(0, indent_px);

    g.question(heading_label(QStringLiteral("Section B - Must Be Completed Personally By "
                                            "Transferee / Buyer"),
                             inner),
               false, help_icon(QStringLiteral("help_b"), host, inner));
    auto* req = new QLabel(QStringLiteral("Fields marked with an asterisk are required"), inner);
    alert_text(req);
    g.put(req, g.next_row(), 0, 0);

    // Business entity: its fields under the attestation that opens them.
    g.question(question_label(QStringLiteral("Firearm is being acquired for the use of and will "
                                             "be the property of a business"),
                              inner),
               false, nullptr);
    g.put(make_box(QStringLiteral("chk_8_4biz"),
                   QStringLiteral("I attest under penalty of perjury that the firearm(s) will be "
                                  "the property of the following:"),
                   QStringLiteral("Business entity"), inner),
          g.next_row(), 0, 0);
    const QString bq = QStringLiteral("Business entity");
    g.text_field(g.next_row(), 1, 12, QStringLiteral("txt_8_name"),
                 QStringLiteral("Business Entity Name"), 60, bq);
    const int biz = g.next_row();
    g.text_field(biz, 1, 6, QStringLiteral("txt_8_add"),
                 QStringLiteral("Number and Street Address"), 40, bq);
    g.text_field(biz, 7, 2, QStringLiteral("txt_8_zip"), QStringLiteral("Zip Code"), 10, bq);
    g.text_field(biz, 9, 3, QStringLiteral("txt_8_city"), QStringLiteral("City"), 30, bq);
    g.text_field(biz, 12, 1, QStringLiteral("txt_8_stat"), QStringLiteral("State"), 2, bq);
    g.rule();

    // Question 9: every part of the name is required.
    g.question(question_label(text_of(QStringLiteral("q9")), inner), true,
               help_icon(QStringLiteral("help_9"), host, inner));
    const QString nq = QStringLiteral("Question 9, full name");
    const int name = g.next_row();
    g.text_field(name, 0, 5, QStringLiteral("txt_9_last"),
                 QStringLiteral("Last Name (including suffix, e.g., Jr, Sr, II, III)"), 18, nq);
    g.text_field(name, 5, 4, QStringLiteral("txt_9_frst"), QStringLiteral("First Name"), 16, nq);
    g.text_field(name, 9, 4, QStringLiteral("txt_9_mid"), QStringLiteral("Middle Name"), 16, nq);
    g.rule();

    // Question 10: the whole residence is required, and so is the city-limits answer.
    g.question(question_label(text_of(QStringLiteral("q10")), inner), true,
               help_icon(QStringLiteral("help_10"), host, inner));
    address_rows(g, '1', QStringLiteral("Question 10, current residence"));
    g.question(new QLabel(QStringLiteral("Reside in City Limits"), inner), true, nullptr);
    g.boxes(g.next_row(),
            {{"chk_10_resy", "Yes", 3}, {"chk_10_resn", "No", 3}, {"chk_10_resu", "Unknown", 3}},
            QStringLiteral("Reside in city limits"));
    g.question(question_label(QStringLiteral("Second Residence (Armed Forces on active duty "
                                             "permanent station location)"),
                              inner),
               false, nullptr);
    address_rows(g, '2', QStringLiteral("Second residence"));
    g.finish();

    // City limits: a tapped answer jumps on; one confirmed with Enter moves to the next box.
    for (QCheckBox* box : findChildren<QCheckBox*>()) {
        if (!box->objectName().startsWith(u"chk_10_res")) {
            continue;
        }
        connect(box, &QCheckBox::clicked, this, [this, box](bool checked) {
            const QString target =
                focus_after_box(box->objectName(), checked, last_key_->was_enter());
            if (!target.isEmpty()) {
                host_.request_focus(objectName() + u'.' + target);
            }
        });
    }
}

} // namespace tavix::ui
