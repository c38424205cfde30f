#pragma once
// The federal form's wording, read from data/form4473.toml at start: a new edition of the form
// is a change of that file, not of the program. Each block is [texts.<key>] with its `text` and
// whether it was `verified` word for word against the printed form.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace tavix {

// The contract between the file and the pages: every key a page shows. A file that lacks one, or
// leaves one empty, does not load.
inline constexpr const char* form_text_keys[] = {
    // page header and the Warning page
    "header_omb", "header_department", "header_bureau", "header_title",
    "header_seller_transaction_number", "warning", "instructions",
    // start page
    "start_warning_1", "start_warning_2", "start_warning_3",
    // Section A: the firearms list's column headers, questions 6 to 8
    "section_a_heading", "q1", "q2", "q3", "q4", "q5", "q6", "q7", "q8",
    // Section B, 9 to 20
    "section_b_heading", "q9", "q10", "q11", "q12", "q13", "q14", "q15", "q16", "q17", "q18a",
    "q18b", "q19", "q20",
    // question 21
    "q21a", "warning_21a", "exception_21a", "q21b", "q21c", "q21d", "q21e", "q21f",
    "warning_marijuana", "q21g", "q21h", "q21i", "q21i_note", "q21j", "q21j_note", "q21k", "q21l",
    "q21m1", "q21m1_note", "q21m2", "q21m2_note", "q21n",
    // certification
    "certification", "helped", "helped_note_1", "helped_note_2",
    // Section D
    "recertification_instruction", "recertification"};

class FormTexts {
public:
    // Reads and checks the file; nullopt with `error` (naming the file, and the line of a syntax
    // error or the missing keys) when it cannot be used.
    static std::optional<FormTexts> load(const QString& path, QString* error = nullptr);
    // form4473.toml beside the program (../data, data) or else in the source tree's data folder;
    // empty when none exists.
    static QString find_file();

    // The block's text; empty for a key the file does not have.
    QString text(const QString& key) const;
    bool verified(const QString& key) const;
    QStringList keys() const;
    const QString& edition() const { return edition_; }

private:
    struct Block {
        QString text;
        bool verified = false;
    };
    QHash<QString, Block> blocks_;
    QString edition_;
};

} // namespace tavix
