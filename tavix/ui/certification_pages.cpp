#include "tavix/ui/certification_pages.h"

#include "runtime/ui/form_resizer.h"
#include "runtime/ui/literal_text.h"
#include "tavix/ui/form_builder.h"
#include "tavix/ui/help_icon.h"
#include "tavix/ui/nav_button.h"
#include "tavix/ui/page_host.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tavix::ui {

namespace {
QLabel* text_block(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setWordWrap(true);
    // Without this, QLabel guesses the format, and wording that looks like markup would be
    // rendered as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The buttons beside the answers (signatures, the date's helpers): acts of their own, never
// reached by tabbing through the answers, and big enough for a finger.
QPushButton* side_button(const QString& name, const QString& caption, QWidget* parent) {
    auto* b = new QPushButton(runtime_ui::literal(caption), parent);
    b->setObjectName(name);
    // A press also leaves the focus where it was, so a field being edited does not lose it.
    b->setFocusPolicy(Qt::NoFocus);
    b->setMinimumHeight(touch_target_px + 4);
    // The size hint depends on the caption, so it is read after the button has its text; 24 pixels
    // are added to it.
    b->setMinimumWidth(b->sizeHint().width() + 24);
    return b;
}

// A signature shown is heard as whose it is, apart from the button that takes it.
constexpr QLatin1StringView signed_picture(", as signed");

QLabel* signature_picture(const QString& name, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // Half of the 500 by 150 pixels a signature image is written in, so scaling the contents to
    // the label keeps the proportions, apart from the thin frame.
    l->setFixedSize(250, 75);
    l->setScaledContents(true);
    l->setFrameShape(QFrame::Box);
    // Stays hidden until show_signature finds a readable image, so no empty box is shown.
    l->hide();
    return l;
}

} // namespace

void show_signature(QLabel* label, const QString& path) {
    // An empty path means there is no image to show. The old picture is cleared as well, so a
    // previous buyer's signature does not stay in the label.
    if (path.isEmpty() || !QFile::exists(path)) {
        label->clear();
        label->hide();
        return;
    }
    // Read the file afresh: the signature screen may just have rewritten it.
    QImageReader reader(path);
    // QPixmap's own loading by path may answer from Qt's pixmap cache; QImageReader goes to the
    // file.
    const QImage image = reader.read();
    // The file exists but cannot be decoded, for instance because it is incomplete. The label is
    // hidden, and a later successful read replaces its picture before showing it.
    if (image.isNull()) {
        label->hide();
        return;
    }
    label->setPixmap(QPixmap::fromImage(image));
    label->show();
}

CertifyPage::CertifyPage(PageHost& host, const TextOf& text_of, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("page_cert"));
    touch_page(this);
    QWidget* inner = scrolled_body(this);
    // The text, then the helped question's Yes and No in columns of their own, as on the pages
    // of question 21.
    FormGrid g(inner, {1, 0, 0});
    g.question(
        heading_label(QStringLiteral("Section B: Transferee / Buyer Certification"), inner, 1.3),
        false, help_icon(QStringLiteral("help_b"), host, inner));
    g.put(heading_label(
              QStringLiteral("Section B - Must Be Completed Personally By Transferee / Buyer"),
              inner, 1.05),
          g.next_row(), 0, 0);

    // After certification: the buyer is done and hands over to the clerk.
    complete_ = heading_label(QStringLiteral("Your form is complete. Please wait for the "
                                             "clerk to finish the transaction."),
                              inner, 1.6);
    complete_->setObjectName(QStringLiteral("lbl_cert_complete"));
    complete_->hide();
    g.put(complete_, g.next_row(), 0, 0);

    // The first missing answer, and the way back to it.
    error_ = new QLabel(inner);
    error_->setObjectName(QStringLiteral("lbl_cert_error"));
    error_->setWordWrap(true);
    alert_text(error_);
    QFont ef = error_->font();
    ef.setBold(true);
    error_->setFont(ef);
    g.put(error_, g.next_row(), 0, 0);
    go_to_ = new NavButton(QStringLiteral("GO TO ITEM WITH THIS ERROR"), NavButton::Kind::backward,
                           inner);
    go_to_->setObjectName(QStringLiteral("cmd_goto_error"));
    connect(go_to_, &NavButton::clicked, this, &CertifyPage::go_to_error);
    g.put(go_to_, g.next_row(), 0, 0, Qt::AlignLeft);

    auto* st = text_block(text_of(QStringLiteral("certification")), inner);
    st->setObjectName(QStringLiteral("lbl_certification"));
    g.question(st, false, help_icon(QStringLiteral("help_22"), host, inner));

    auto* cert = make_box(QStringLiteral("chk_b_cert"),
                          QStringLiteral("I agree with and certify the above statement"),
                          QStringLiteral("Section B certification"), inner);
    QFont cf = runtime_ui::scaled_font(cert->font(), 1.1);
    cf.setBold(true);
    cert->setFont(cf);
    // The box and, beside it, what it waits for: one answer of the page's, in one cell.
    auto* cert_row = new QHBoxLayout();
    cert_row->setSpacing(24);
    cert_row->addWidget(cert);
    // While the box waits for the helped question (the completeness check passed).
    auto* note = text_block(QStringLiteral("Answer the question below, whether someone helped you "
                                           "fill out this form, before you certify."),
                            inner);
    note->setObjectName(QStringLiteral("lbl_cert_note"));
    alert_text(note);
    note->hide();
    cert_row->addWidget(note, 1);
    g.put(cert_row, g.next_row(), 0, 0);

    const int helped =
        g.question(question_label(text_of(QStringLiteral("helped")), inner), true, nullptr, 1);
    const QString hq = QStringLiteral("Someone helped fill out this form");
    g.put(make_box(QStringLiteral("chk_b_rw_y"), QStringLiteral("Yes"), hq, inner), helped, 1, 1,
          Qt::AlignTop);
    g.put(make_box(QStringLiteral("chk_b_rw_n"), QStringLiteral("No"), hq, inner), helped, 2, 1,
          Qt::AlignTop);
    g.put(text_block(text_of(QStringLiteral("helped_note_1")), inner), g.next_row(), 0, 0);
    g.put(text_block(text_of(QStringLiteral("helped_note_2")), inner), g.next_row(), 0, 0);

    // Each signature button beside the picture it takes.
    auto* sigs = new QGridLayout();
    sigs->setSpacing(10); // a layout in a cell of the page's grid inherits no spacing
    const struct {
        const char* button;
        const char* caption;
        const char* image;
        const char* kind;
    } signatures[] = {
        {"cmd_cust_signature", "Customer Signature", "img_cust_signature", "ec"},
        {"cmd_witness1_signature", "Witness 1 Signature", "img_witness1_signature", "e1"},
        {"cmd_witness2_signature", "Witness 2 Signature", "img_witness2_signature", "e2"}};
    int row = 0;
    for (const auto& s : signatures) {
        auto* b = side_button(QString::fromLatin1(s.button), QString::fromLatin1(s.caption), inner);
        const QString kind = QString::fromLatin1(s.kind);
        connect(b, &QPushButton::clicked, this, [this, kind] { Q_EMIT signature_requested(kind); });
        images_[row] = signature_picture(QString::fromLatin1(s.image), inner);
        images_[row]->setAccessibleName(QString::fromLatin1(s.caption) + signed_picture);
        // Each picture under its own caption, shown with it: in FFL2 the buttons are hidden and
        // three pictures would otherwise sit unlabelled. Each keeps its place while hidden, so a
        // picture never moves into another's place (a withdrawn certification).
        captions_[row] = new QLabel(QString::fromLatin1(s.caption), inner);
        captions_[row]->setObjectName(
            QString::fromLatin1(s.image).replace(QStringLiteral("img_"), QStringLiteral("lbl_")));
        captions_[row]->hide();
        for (QWidget* kept : {static_cast<QWidget*>(images_[row]),
                              static_cast<QWidget*>(captions_[row]), static_cast<QWidget*>(b)}) {
            QSizePolicy p = kept->sizePolicy();
            p.setRetainSizeWhenHidden(true);
            kept->setSizePolicy(p);
        }
        auto* picture = new QVBoxLayout();
        picture->setSpacing(2);
        picture->addWidget(captions_[row]);
        picture->addWidget(images_[row]);
        sigs->addWidget(b, row, 0, Qt::AlignTop);
        sigs->addLayout(picture, row, 1);
        ++row;
    }
    sigs->setColumnStretch(2, 1);
    g.put(sigs, g.next_row(), 0, 0);
    g.finish();
    // The error line and its button keep their room when the last missing answer is given: the
    // page below them must not move up under the buyer's finger.
    for (QWidget* kept : {static_cast<QWidget*>(error_), static_cast<QWidget*>(go_to_)}) {
        QSizePolicy p = kept->sizePolicy();
        p.setRetainSizeWhenHidden(true);
        kept->setSizePolicy(p);
    }
    error_->hide();
    go_to_->hide();
}

void CertifyPage::set_error_text(const QString& cert_error) {
    // A hidden line keeps its last text, and so its height, while the buyer answers; once the
    // form is complete nothing is answered any more and the room goes.
    const bool answering = complete_->isHidden();
    for (QWidget* kept : {static_cast<QWidget*>(error_), static_cast<QWidget*>(go_to_)}) {
        QSizePolicy p = kept->sizePolicy();
        if (p.retainSizeWhenHidden() != answering) {
            p.setRetainSizeWhenHidden(answering);
            kept->setSizePolicy(p);
        }
    }
    if (!cert_error.isEmpty() || error_->isVisible()) {
        error_->setText(cert_error);
    }
    // The buyer ticked the box at the foot of the page: the message that the form is complete
    // is read from the page's head, not cut off above it.
    if (!answering && !showed_complete_) {
        for (QWidget* p = complete_->parentWidget(); p != nullptr; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                area->verticalScrollBar()->setValue(0);
                break;
            }
        }
    }
    showed_complete_ = !answering;
}

void CertifyPage::set_images(const QString& customer, const QString& witness1,
                             const QString& witness2) {
    const QString* paths[] = {&customer, &witness1, &witness2};
    for (int i = 0; i < 3; ++i) {
        show_signature(images_[i], *paths[i]);
        captions_[i]->setVisible(!images_[i]->isHidden());
    }
}

RecertifyPage::RecertifyPage(PageHost& host, const TextOf& text_of, QWidget* parent)
    : QWidget(parent) {
    Q_UNUSED(host);
    setObjectName(QStringLiteral("page_recertify"));
    touch_page(this);
    QWidget* inner = scrolled_body(this);
    // The other pages sit in a frame with their navigation; this one has none, so it keeps the
    // same margin itself.
    layout()->setContentsMargins(8, 8, 8, 8);
    FormGrid g(inner, {1});
    auto wide = [&g](QWidget* w) { g.put(w, g.next_row(), 0, 0); };
    wide(heading_label(QStringLiteral("Section D: Recertification"), inner, 1.3));
    wide(heading_label(
        QStringLiteral("Section D - Must Be Completed Personally By Transferee / Buyer"), inner,
        1.05));
    auto* req = new QLabel(QStringLiteral("Fields marked with an asterisk are required"), inner);
    alert_text(req);
    wide(req);
    wide(text_block(QStringLiteral("Read the Notices, Instructions, and Definitions on this form."),
                    inner));
    wide(text_block(text_of(QStringLiteral("recertification_instruction")), inner));

    // The statement wraps beside its box: a check box's own caption cannot wrap, and the form's
    // wording may grow in a later edition.
    const QString statement = text_of(QStringLiteral("recertification"));
    auto* cert = make_box(QStringLiteral("chk_d_cert"), QString(),
                          QStringLiteral("Section D recertification: ") + statement, inner);
    // Layouts in a cell of the page's grid inherit no spacing.
    auto* cert_row = new QHBoxLayout();
    cert_row->setSpacing(10);
    auto* cert_text = question_label(statement, inner);
    cert_row->addWidget(cert, 0, Qt::AlignTop);
    cert_row->addWidget(cert_text, 1);
    const int certified = g.next_row();
    g.mark(certified);
    g.put(cert_row, certified, 0, 0);

    auto* date_row = new QHBoxLayout();
    date_row->setSpacing(10);
    auto* date_caption = new QLabel(QStringLiteral("31. Recertification Date"), inner);
    date_row->addWidget(date_caption);
    auto* date = new QLineEdit(inner);
    date->setObjectName(QStringLiteral("txt_d_date"));
    masked_date(date);
    touch_height(date);
    date_caption->setBuddy(date);
    date->setAccessibleName(QStringLiteral("31. Recertification Date"));
    date_row->addWidget(date);
    auto* today =
        side_button(QStringLiteral("cmd_d_today"), QStringLiteral("Fill In Today's Date"), inner);
    connect(today, &QPushButton::clicked, this, &RecertifyPage::fill_in_today);
    auto* clear = side_button(QStringLiteral("cmd_d_clear"), QStringLiteral("Clear"), inner);
    connect(clear, &QPushButton::clicked, this, &RecertifyPage::clear_date);
    // Heard apart from the caption beside them, the buttons say which answer they act on.
    today->setAccessibleName(QStringLiteral("31. Recertification Date: Fill In Today's Date"));
    clear->setAccessibleName(QStringLiteral("31. Recertification Date: Clear"));
    date_row->addWidget(today);
    date_row->addWidget(clear);
    date_row->addStretch(1);
    const int dated = g.next_row();
    g.mark(dated);
    g.put(date_row, dated, 0, 0);

    auto* sig_row = new QHBoxLayout();
    sig_row->setSpacing(10);
    auto* sig = side_button(QStringLiteral("cmd_recertify_signature"),
                            QStringLiteral("Customer Signature"), inner);
    connect(sig, &QPushButton::clicked, this,
            [this] { Q_EMIT signature_requested(QStringLiteral("er")); });
    image_ = signature_picture(QStringLiteral("img_recertify_signature"), inner);
    image_->setAccessibleName(QStringLiteral("Customer Signature") + signed_picture);
    sig_row->addWidget(sig);
    sig_row->addWidget(image_);
    sig_row->addStretch(1);
    g.put(sig_row, g.next_row(), 0, 0);
    g.finish();
}

// Call it again after a new capture: the file is read on each call, and an empty or absent path
// hides the picture.
void RecertifyPage::set_image(const QString& recertification) {
    show_signature(image_, recertification);
}

} // namespace tavix::ui
