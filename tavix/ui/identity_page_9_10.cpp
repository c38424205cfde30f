#include "tavix/ui/identity_page_9_10.h"

#include "tavix/page_rules.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/help_icon.h"
#include "tavix/ui/page_host.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tavix::ui {

namespace {
QHBoxLayout* titled(QLabel* label, HelpIcon* icon) {
    auto* row = new QHBoxLayout();
    row->addWidget(label, 1);
    if (icon != nullptr) {
        row->addWidget(icon, 0, Qt::AlignTop);
    }
    return row;
}
// Street and ZIP code over city, state and county: the two-letter state gets the narrow column.
void address_columns(QGridLayout* grid) {
    for (const auto& [column, stretch] : {std::pair{0, 4}, {1, 1}, {2, 3}, {3, 2}}) {
        grid->setColumnStretch(column, stretch);
    }
}
} // namespace

IdentityPage910::IdentityPage910(PageHost& host, const TextOf& text_of, QWidget* parent)
    : QWidget(parent), host_(host) {
    setObjectName(QStringLiteral("page_b_2"));
    last_key_ = new LastKey(this);
    touch_page(this);
    QVBoxLayout* v = scrolled_body(this);
    QWidget* inner = v->parentWidget();
    v->setSpacing(8);

    v->addLayout(titled(heading_label(QStringLiteral("Section B - Must Be Completed Personally By "
                                                     "Transferee / Buyer"),
                                      inner),
                        help_icon(QStringLiteral("help_b"), host, inner)));
    auto* req = new QLabel(QStringLiteral("Fields marked with an asterisk are required"), inner);
    alert_text(req);
    v->addWidget(req);

    // Business entity
    v->addWidget(question_label(QStringLiteral("Firearm is being acquired for the use of and will "
                                               "be the property of a business"),
                                inner));
    v->addWidget(make_box(QStringLiteral("chk_8_4biz"),
                          QStringLiteral("I attest under penalty of perjury that the firearm(s) "
                                         "will be the property of the following:"),
                          QStringLiteral("Business entity"), inner));
    auto* biz = new QGridLayout();
    const QString bq = QStringLiteral("Business entity");
    add_text_field(biz, 0, 0, 6, QStringLiteral("txt_8_name"),
                   QStringLiteral("Business Entity Name"), 60, false, bq, inner);
    add_text_field(biz, 2, 0, 3, QStringLiteral("txt_8_add"),
                   QStringLiteral("Number and Street Address"), 40, false, bq, inner);
    add_text_field(biz, 2, 3, 1, QStringLiteral("txt_8_zip"), QStringLiteral("Zip Code"), 10, false,
                   bq, inner);
    add_text_field(biz, 2, 4, 1, QStringLiteral("txt_8_city"), QStringLiteral("City"), 30, false,
                   bq, inner);
    add_text_field(biz, 2, 5, 1, QStringLiteral("txt_8_stat"), QStringLiteral("State"), 2, false,
                   bq, inner);
    // Each box about as wide as the answer it takes.
    for (const auto& [column, stretch] :
         {std::pair{0, 3}, {1, 3}, {2, 3}, {3, 2}, {4, 4}, {5, 1}}) {
        biz->setColumnStretch(column, stretch);
    }
    v->addLayout(biz);

    // Question 9
    const QString q9 = text_of(QStringLiteral("q9"));
    v->addLayout(
        titled(question_label(q9, inner), help_icon(QStringLiteral("help_9"), host, inner)));
    auto* name = new QGridLayout();
    const QString nq = QStringLiteral("Question 9, full name");
    add_text_field(name, 0, 0, 1, QStringLiteral("txt_9_last"),
                   QStringLiteral("Last Name (including suffix, e.g., Jr, Sr, II, III)"), 18, true,
                   nq, inner);
    add_text_field(name, 0, 1, 1, QStringLiteral("txt_9_frst"), QStringLiteral("First Name"), 16,
                   true, nq, inner);
    add_text_field(name, 0, 2, 1, QStringLiteral("txt_9_mid"), QStringLiteral("Middle Name"), 16,
                   true, nq, inner);
    v->addLayout(name);

    // Question 10
    v->addLayout(titled(question_label(text_of(QStringLiteral("q10")), inner),
                        help_icon(QStringLiteral("help_10"), host, inner)));
    auto* res = new QGridLayout();
    const QString rq = QStringLiteral("Question 10, current residence");
    add_text_field(res, 0, 0, 3, QStringLiteral("txt_10_add1"),
                   QStringLiteral("Number and Street Address"), 40, true, rq, inner);
    add_text_field(res, 0, 3, 1, QStringLiteral("txt_10_zip1"), QStringLiteral("Zip Code"), 10,
                   true, rq, inner);
    add_text_field(res, 2, 0, 1, QStringLiteral("txt_10_cit1"), QStringLiteral("City"), 30, true,
                   rq, inner);
    add_text_field(res, 2, 1, 1, QStringLiteral("txt_10_sta1"), QStringLiteral("State"), 2, true,
                   rq, inner);
    add_text_field(res, 2, 2, 2, QStringLiteral("txt_10_cou1"),
                   QStringLiteral("County / Parish / Borough"), 25, true, rq, inner);
    address_columns(res);
    v->addLayout(res);

    auto* limits = new QHBoxLayout();
    limits->setSpacing(28);
    limits->addWidget(required_mark(true, inner));
    limits->addWidget(new QLabel(QStringLiteral("Reside in City Limits"), inner));
    const QString lq = QStringLiteral("Reside in city limits");
    for (const auto& [n, c] : {std::pair{"chk_10_resy", "Yes"}, std::pair{"chk_10_resn", "No"},
                               std::pair{"chk_10_resu", "Unknown"}}) {
        limits->addWidget(make_box(QString::fromLatin1(n), QString::fromLatin1(c), lq, inner));
    }
    limits->addStretch(1);
    v->addLayout(limits);

    v->addWidget(question_label(QStringLiteral("Second Residence (Armed Forces on active duty "
                                               "permanent station location)"),
                                inner));
    auto* second = new QGridLayout();
    const QString sq = QStringLiteral("Second residence");
    add_text_field(second, 0, 0, 3, QStringLiteral("txt_10_add2"),
                   QStringLiteral("Number and Street Address"), 40, false, sq, inner);
    add_text_field(second, 0, 3, 1, QStringLiteral("txt_10_zip2"), QStringLiteral("Zip Code"), 10,
                   false, sq, inner);
    add_text_field(second, 2, 0, 1, QStringLiteral("txt_10_cit2"), QStringLiteral("City"), 30,
                   false, sq, inner);
    add_text_field(second, 2, 1, 1, QStringLiteral("txt_10_sta2"), QStringLiteral("State"), 2,
                   false, sq, inner);
    add_text_field(second, 2, 2, 2, QStringLiteral("txt_10_cou2"),
                   QStringLiteral("County / Parish / Borough"), 25, false, sq, inner);
    address_columns(second);
    v->addLayout(second);
    v->addStretch(1);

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
