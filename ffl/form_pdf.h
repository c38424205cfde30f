#pragma once
// The completed Form 4473 as the store files it for an inspector: drawn from the form record,
// its firearm lines, its signature images and the store's settings through the report package,
// so a PDF, a preview and a printer show the same pages. Beside a form that lists two or more
// handguns the store files the Form 3310.4 of that multiple sale.
//
// Pages are laid out once, in quarter points and with fonts sized in those units, so the page
// breaks never depend on the device the pages are drawn on.

#include "reports/report.h"
#include "runtime/form_texts.h"
#include "runtime/settings.h"
#include "store/database.h"
#include "store/record.h"

#include <QImage>
#include <QStringList>
#include <QTextStream>
#include <optional>
#include <vector>

namespace ffl {

// Everything one form shows, read once.
struct FormContent {
    store::Record form = store::Record(store::table(u"tavix_forms"));
    std::vector<store::Record> guns; // its firearm lines, by line number
    int version = 0;                 // printed in every page's footer
    // The signature images the form shows, by kind (ec, er, e1, e2); a null image when the file
    // is missing.
    QImage ec, er, e1, e2;
    runtime::CompanySettings company;
    QString ffl_number; // the store's licence number (d_ffl)
};

// Reads form `tavix_num` with everything it shows; nullopt with a reason when there is none.
std::optional<FormContent> read_form_content(store::Database& db, const QString& data_dir,
                                             qint64 tavix_num, QString* error);

// A pistol, revolver or derringer by the line's type or its second type column.
bool is_handgun(const store::Record& gun);
// The form lists two or more handguns: the multiple sale is reported on Form 3310.4.
bool needs_3310(const FormContent& content);

enum class Document { form_4473, form_3310 };

// The shipped wording (data/form4473.toml), read once; nullptr with a reason when unusable.
const runtime::FormTexts* shipped_form_texts(QString* error);

// The pages of one document, for reports::Report (write_pdf, print, preview).
class FormPages : public reports::PageDrawer {
public:
    FormPages(const FormContent& content, const runtime::FormTexts& texts, Document which);
    ~FormPages() override;

    bool paginate_step(qint64 rows) override;
    qint64 paginated_rows() const override { return done_ ? 1 : 0; }
    qint64 total_rows() const override { return 1; }
    int page_count() const override;
    void render_page(QPainter& painter, int index) override;

    // The layout the report package writes these pages with (title, Letter, portrait).
    reports::Layout layout() const;

    struct Op;

private:
    void lay_out();

    const FormContent& content_;
    const runtime::FormTexts& texts_;
    Document which_;
    bool done_ = false;
    std::vector<std::vector<Op>> pages_;
};

// Writes one document of the form to `path`, whole or not at all (the one way the console
// writes a form's file); `page_count` gets its pages.
bool write_form_pdf(const FormContent& content, const runtime::FormTexts& texts, Document which,
                    const QString& path, QString* error, int* page_count = nullptr);

// Files form `tavix_num` where the examiner station looks for version `version` (and its Form
// 3310.4 when due, which has no versions); `filed` gets the paths relative to the data folder.
bool file_form_pdfs(store::Database& db, const QString& data_dir, qint64 tavix_num, int version,
                    QStringList* filed, QString* error);

// `ffl form pdf NUMBER [--version V] [--out FILE] [--3310] [--data DIR]`.
int cmd_form(const QStringList& args, QTextStream& out, QTextStream& err);

} // namespace ffl
