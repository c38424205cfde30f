#pragma once
// Form files as the store files them: the completed form rendered from its record, so that what
// the examiner's buttons open is the document an inspector reads.

#include "ffl/form_pdf.h"
#include "scrutor/form_files.h"
#include "tests/support/cups_queue.h"

#include <QDir>
#include <gtest/gtest.h>

namespace scrutor_tests {

// Renders form `number` (its `version`, or its Form 3310.4) into `relative` under the data
// folder, or where the examiner station looks for it when `relative` is empty; returns the path
// relative to the data folder.
inline QString file_rendered_form(store::Database& db, const QString& data_dir, qint64 number,
                                  int version, bool is_3310, QString relative = {}) {
    QString error;
    const runtime::FormTexts* texts = ffl::shipped_form_texts(&error);
    EXPECT_NE(texts, nullptr) << error.toStdString();
    auto content = ffl::read_form_content(db, data_dir, number, &error);
    EXPECT_TRUE(content.has_value()) << error.toStdString();
    if (texts == nullptr || !content) {
        return {};
    }
    content->version = version;
    if (relative.isEmpty()) {
        relative = scrutor::tavix_form_filename(data_dir, number, version,
                                                content->form.date(u"date"), is_3310);
    }
    EXPECT_TRUE(ffl::write_form_pdf(*content, *texts,
                                    is_3310 ? ffl::Document::form_3310 : ffl::Document::form_4473,
                                    QDir(data_dir).filePath(relative), &error))
        << error.toStdString();
    return relative;
}

// The words of a form file, blanks collapsed ("Tavix # 512 Version 2" in its footer).
inline QString form_file_text(const QString& data_dir, const QString& relative) {
    return testing_support::pdf_text(QDir(data_dir).filePath(relative)).simplified();
}

} // namespace scrutor_tests
