/*
 * Turns typed text into house style by one casing pass followed by a fixed chain of in-place
 * replacements on the same string. The casing pass gives words a known shape, a capital followed
 * by lower case, which is what the case-sensitive rule keys are written against. Word rules run
 * first, then joining words, further rules and firearm types, and last the passes that look at
 * marks, prefixes and state codes. Changing that order changes results, because later passes read
 * what earlier ones wrote.
 */
#include "runtime/smart_proper.h"

#include <QChar>
#include <QStringView>
#include <algorithm>
#include <array>
#include <utility>

namespace runtime {
namespace {

using Rule = std::pair<QStringView, QStringView>;

// Whole words as the first pass leaves them, each followed by its blank.
constexpr std::array<Rule, 50> word_rules = {{
    {u"\"io\" ", u"\"IO\" "}, {u"Nmn ", u"NMN "},         {u"Tv ", u"TV "},
    {u"Dvd ", u"DVD "},       {u"Lg ", u"LG "},           {u"Ipod ", u"iPod "},
    {u"Ipad ", u"iPad "},     {u"Vcr ", u"VCR "},         {u"Rca ", u"RCA "},
    {u"Cd ", u"CD "},         {u"Tv/vcr ", u"TV/VCR "},   {u"Tv-vcr ", u"TV-VCR "},
    {u"Vhs ", u"VHS "},       {u"Ps2 ", u"PS2 "},         {u"Ps3 ", u"PS3 "},
    {u"Usa ", u"USA "},       {u"Psp ", u"PSP "},         {u"Snes ", u"SNES "},
    {u"Nes ", u"NES "},       {u"Ge ", u"GE "},           {u"Jvc ", u"JVC "},
    {u"Mtx ", u"MTX "},       {u"Gpx ", u"GPX "},         {u"Lxi ", u"LXI "},
    {u"Slr ", u"SLR "},       {u"Dslr ", u"DSLR "},       {u"Ti ", u"TI "},
    {u"Cb ", u"CB "},         {u"Dvd/vcr ", u"DVD/VCR "}, {u"Aa ", u"AA "},
    {u"Aaa ", u"AAA "},       {u"Pc ", u"PC "},           {u"Vj ", u"VJ "},
    {u"Dj ", u"DJ "},         {u"Am/fm ", u"AM/FM "},     {u"Mvp ", u"MVP "},
    {u"Cds ", u"CDs "},       {u"Cd's ", u"CDs "},        {u"Xx ", u"XX "},
    {u"Xxx ", u"XXX "},       {u"Xs ", u"XS "},           {u"Wyl ", u"WYL "},
    {u"Pw ", u"pw "},         {u"Dwt ", u"dwt "},         {u"Oz ", u"oz "},
    {u"Kt ", u"kt "},         {u"Fde ", u"FDE "},         {u"Of oz ", u"of Oz "},
    {u"Po ", u"PO "},         {u"P.o. ", u"P.O. "},
}};

// Small joining words inside the text; after ", " In and Or are state codes instead.
constexpr std::array<Rule, 4> joining_rules = {{
    {u" In ", u" in "},
    {u" And ", u" and "},
    {u" Of ", u" of "},
    {u" Or ", u" or "},
}};

// Keys without a closing blank also match before punctuation: "Smith Llc," becomes "Smith LLC,".
// Keys with an opening blank leave the first word of the text alone.
constexpr std::array<Rule, 18> further_rules = {{
    {u"Atf ", u"ATF "},
    {u"Ffl ", u"FFL "},
    {u"Tbi ", u"TBI "},
    {u"Ntc", u"NTC"},
    {u" Pd", u" PD"},
    {u" Llc", u" LLC"},
    {u"Ssn ", u"SSN "},
    {u"Ssn#", u"SSN#"},
    {u" Dba", u" dba"},
    {u" D/b/a", u" d/b/a"},
    {u" Nw ", u" NW "},
    {u" Sw ", u" SW "},
    {u" Ne ", u" NE "},
    {u" Se ", u" SE "},
    {u" Yg ", u" YG "},
    {u" Wg ", u" WG "},
    {u" Ii ", u" II "},
    {u" Iii ", u" III "},
}};

// A slash does not start a word in the casing pass, so "Glock/PIST" arrives here as "Glock/pist"
// and these rules restore the capitals.
constexpr std::array<Rule, 14> firearm_type_rules = {{
    {u"/pist", u"/PIST"},
    {u"/revl", u"/REVL"},
    {u"/rifl", u"/RIFL"},
    {u"/shot", u"/SHOT"},
    {u"/sbr", u"/SBR"},
    {u"/fram", u"/FRAM"},
    {u"/rcvr", u"/RCVR"},
    {u"/supr", u"/SUPR"},
    {u"/mgun", u"/MGUN"},
    {u"/derr", u"/DERR"},
    {u"/othr", u"/OTHR"},
    {u"/pgf", u"/PGF"},
    {u"/sbs", u"/SBS"},
    {u"/cmbo", u"/CMBO"},
}};

// The mark is acted on only if the condition occurs somewhere in the text. For the backslash one
// ":\" is enough to enable every backslash, so "C:\data\new" becomes "C:\Data\New".
struct Mark {
    QChar mark;
    QStringView condition;
};

// A backslash only starts a word inside a drive path.
constexpr std::array<Mark, 6> marks = {{
    {u'.', u"."},
    {u'&', u"&"},
    {u'\\', u":\\"},
    {u'#', u"#"},
    {u'-', u"-"},
    {u'(', u"("},
}};

constexpr std::array<QStringView, 50> state_codes = {
    u"AL", u"AK", u"AZ", u"AR", u"CA", u"CO", u"CT", u"DE", u"FL", u"GA", u"HI", u"ID", u"IL",
    u"IN", u"IA", u"KS", u"KY", u"LA", u"ME", u"MD", u"MA", u"MI", u"MN", u"MS", u"MO", u"MT",
    u"NE", u"NV", u"NH", u"NJ", u"NM", u"NY", u"NC", u"ND", u"OH", u"OK", u"OR", u"PA", u"RI",
    u"SC", u"SD", u"TN", u"TX", u"UT", u"VT", u"VA", u"WA", u"WV", u"WI", u"WY"};

bool is_lower_ascii(QChar c) {
    return c >= u'a' && c <= u'z';
}
// Shifts the code without checking it, so callers must test is_lower_ascii first.
QChar upper_ascii(QChar c) {
    return QChar(c.unicode() - u'a' + u'A');
}

// Replaces every occurrence, left to right. A key with a blank at each end may share its blank
// with the next occurrence, so a repeated word ("Of Of") is replaced each time.
void replace_every(QString& text, QStringView key, QStringView result,
                   bool keep_after_comma = false) {
    const bool shares_blank = key.size() > 1 && key.front() == u' ' && key.back() == u' ';
    qsizetype from = 0;
    while ((from = text.indexOf(key, from)) >= 0) {
        // The match begins at the blank, so the character before it is the possible comma. "Gary,
        // In " is kept here so that capitalise_states can still find it and write "Gary, IN ".
        if (keep_after_comma && from > 0 && text[from - 1] == u',') {
            ++from;
            continue;
        }
        text.replace(from, key.size(), result.data(), result.size());
        // Continues behind the inserted text, or on its last blank when that may open the next
        // match. The minimum of 1 keeps the loop moving even for an empty result.
        from += std::max<qsizetype>(1, result.size() - (shares_blank ? 1 : 0));
    }
}

// Each rule sweeps the whole text before the next one starts, so table order counts: "Of Oz "
// first becomes "Of oz ", and only then does the later "Of oz " rule match and give "of Oz ".
void apply(QString& text, const auto& rules) {
    for (const auto& [key, result] : rules) {
        replace_every(text, key, result);
    }
}

// Upper case for the first character of every word, lower case for the rest; only a blank
// separates words. Works by code point so that letters outside the BMP are cased too.
QString proper_case(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool word_start = true;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        char32_t cp = text[i].unicode();
        qsizetype len = 1;
        // An unpaired surrogate fails this test and is handled as a single unit.
        if (text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text[i], text[i + 1]);
            len = 2;
        }
        cp = word_start ? QChar::toUpper(cp) : QChar::toLower(cp);
        if (QChar::requiresSurrogates(cp)) {
            out.append(QChar(QChar::highSurrogate(cp)));
            out.append(QChar(QChar::lowSurrogate(cp)));
        } else {
            out.append(QChar(static_cast<char16_t>(cp)));
        }
        // Any character other than a blank uses up the word start, digits and marks included:
        // "12GA" becomes "12ga".
        word_start = cp == U' ';
        i += len;
    }
    return out;
}

// Strips only the blank character, not tabs or line ends. The result is a view into the caller's
// text and must not outlive it; text of blanks alone gives an empty view.
QStringView trimmed_blanks(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ') {
        ++begin;
    }
    while (end > begin && text[end - 1] == u' ') {
        --end;
    }
    return text.sliced(begin, end - begin);
}

// Must follow word_rules: "Tv-vcr " would otherwise already be "Tv-Vcr " and miss its rule.
// Letters outside a to z stay as they are.
void capitalise_after_marks(QString& text) {
    for (const Mark& m : marks) {
        if (!text.contains(m.condition)) {
            continue;
        }
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text[i] == m.mark && is_lower_ascii(text[i + 1])) {
                text[i + 1] = upper_ascii(text[i + 1]);
            }
        }
    }
}

// " W/" before a letter or a non-zero digit is the abbreviation of "with"; W/0 is a size.
void lower_with(QString& text) {
    if (!text.contains(u" W/")) {
        return;
    }
    for (qsizetype i = 0; i + 3 < text.size(); ++i) {
        if (text[i] != u' ' || text[i + 1] != u'W' || text[i + 2] != u'/') {
            continue;
        }
        const QChar next = text[i + 3];
        // "Radio W/remote" becomes "Radio w/Remote". The blank required in front leaves a "W/"
        // that opens the text unchanged.
        if (is_lower_ascii(next)) {
            text[i + 1] = u'w';
            text[i + 3] = upper_ascii(next);
        } else if (next >= u'1' && next <= u'9') {
            text[i + 1] = u'w';
        }
    }
}

// Mc and O' prefixes capitalise the letter after them.
void capitalise_after_prefix(QString& text, QStringView prefix) {
    // Runs after the marks pass so that a name behind a hyphen is caught too: "Smith-mcdonald"
    // becomes "Smith-Mcdonald" there and "Smith-McDonald" here.
    qsizetype from = 0;
    while ((from = text.indexOf(prefix, from)) >= 0) {
        const qsizetype next = from + prefix.size();
        if (next < text.size() && is_lower_ascii(text[next])) {
            text[next] = upper_ascii(text[next]);
        }
        ++from;
    }
}

void capitalise_states(QString& text) {
    if (!text.contains(u", ")) {
        return;
    }
    for (QStringView code : state_codes) {
        // Builds the form the casing pass leaves, such as ", Tx " for TX. The closing blank stops
        // a match inside a longer word, as in ", Texas". Neither array ends in a null, hence the
        // explicit length of 5.
        const QChar key[] = {u',', u' ', code[0], code[1].toLower(), u' '};
        const QChar result[] = {u',', u' ', code[0], code[1], u' '};
        replace_every(text, QStringView(key, 5), QStringView(result, 5));
    }
}

} // namespace

QString smart_proper(const QString& text) {
    QString t = proper_case(text);
    // Lets the last word match keys that end in a blank; the final trim removes it again.
    t.append(u' ');
    // "Po" as the whole text is returned before the word rules could turn it into "PO".
    if (trimmed_blanks(t) == u"Po") {
        return QStringLiteral("Po");
    }
    apply(t, word_rules);
    for (const auto& [key, result] : joining_rules) {
        replace_every(t, key, result, key == u" In " || key == u" Or ");
    }
    apply(t, further_rules);
    apply(t, firearm_type_rules);
    capitalise_after_marks(t);
    lower_with(t);
    capitalise_after_prefix(t, u"Mc");
    capitalise_after_prefix(t, u"O'");
    capitalise_states(t);
    // Copies the trimmed view into a new string, since t ends with this call.
    return trimmed_blanks(t).toString();
}

} // namespace runtime
