#pragma once
// The federal form's wording, read from data/form4473.toml at start: a new edition of the form
// is a change of that file, not of the program. Each block is [texts.<key>] with its `text` and
// whether it was `verified` word for word against the printed form.

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace runtime {

// The contract between the file and its readers: every key a page or the printed form shows. A
// file that lacks one, or leaves one empty, does not load.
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
    "recertification_instruction", "recertification",
    // the printed form: box labels, the store's sections, the page footer, and Form 3310.4
    "instructions_first", "instructions_last", "business_entity", "business_name",
    "business_address", "q9_last", "q9_first", "q9_middle", "q10_street", "q10_city", "q10_county",
    "q10_state", "q10_zip", "q10_city_limits", "q10_second", "q11_usa", "q11_foreign", "q12_feet",
    "q12_inches", "q14_male", "q14_female", "q14_nonbinary", "q18a_hl", "q18a_nhl", "q18b_aian",
    "q18b_asia", "q18b_boaa", "q18b_nhpi", "q18b_whit", "q19_usa", "q19_other", "q20_ar", "q20_usc",
    "q20_i94", "answer_yes", "answer_no", "answer_unknown", "answer_nrr", "q22_signature",
    "q22_date", "witness_1", "witness_2", "section_c_heading", "q26a", "q26a_type", "q26a_number",
    "q26a_expiration", "q26a_issuer", "q27a", "q27b", "q27c", "q27c_proceed", "q27c_denied",
    "q27c_cancelled", "q27c_delayed", "q28", "q29", "q29_permit", "section_d_heading", "q30", "q31",
    "section_e_heading", "q32", "q34", "q36", "footer_form_number", "footer_version", "footer_form",
    "f3310_title", "f3310_form", "f3310_section_a", "f3310_section_b", "f3310_section_c",
    "f3310_licensee", "f3310_transaction", "f3310_date", "f3310_birth", "f3310_identification"};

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

} // namespace runtime
