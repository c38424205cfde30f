// The house style for typed text, rule by rule: each rule at the first word, inside the text, at
// the last word and inside a longer word, plus the examples the store's staff rely on.
#include "runtime/smart_proper.h"
#include "tests/normalise/print_qstring.h"

#include <QString>
#include <gtest/gtest.h>

namespace {

// Checks runtime::smart_proper against tables of typed text and the exact text expected back. Each
// pair is a call of its own, so pairs can be added or reordered freely. The same word often
// appears at several positions, because the result depends on its neighbours: IN becomes "in"
// between words, "In" at the start and "IN" as a state code after a comma. A change to one rule
// can therefore show up in the table of another.
struct Case {
    const char* in;
    const char* out;
};

void expect_all(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        // Both sides are decoded as UTF-8, which the accented and non-BMP cases need. A failed
        // pair does not stop the others, and the brackets in the message make outer blanks
        // visible.
        EXPECT_EQ(runtime::smart_proper(QString::fromUtf8(c.in)), QString::fromUtf8(c.out))
            << "input: [" << c.in << "]";
    }
}

// Several rules meet in these lines. "PO BOX 12" keeps PO but "po" alone gives "Po", and OR is a
// state in "PORTLAND, OR" but a joining word in "COINS OR CASH".
TEST(SmartProper, KnownExamples) {
    expect_all({
        {"JOHN MCDONALD", "John McDonald"},
        {"mary-kate o'neil", "Mary-Kate O'Neil"},
        {"henry (hank) jones", "Henry (Hank) Jones"},
        {"123 MAIN ST, KNOXVILLE, TN", "123 Main St, Knoxville, TN"},
        {"PORTLAND, OR", "Portland, OR"},
        {"INDIANAPOLIS, IN", "Indianapolis, IN"},
        {"BAG OF COINS OR CASH", "Bag of Coins or Cash"},
        {"OF MICE AND MEN", "Of Mice and Men"},
        {"ACME TRADING LLC DBA ACME", "Acme Trading LLC dba Acme"},
        {"PO BOX 12", "PO Box 12"},
        {"po", "Po"},
        {"14KT YG RING 2.5 DWT", "14kt YG Ring 2.5 dwt"},
        {"WIZARD OF OZ DVD", "Wizard of Oz DVD"},
        {"CD'S", "CDs"},
        {"TV W/REMOTE", "TV w/Remote"},
        {"RING W/0 STONES", "Ring W/0 Stones"},
        {"SMITH & WESSON M&P/PISTOL", "Smith & Wesson M&P/PISTol"},
        {"st.louis", "St.Louis"},
        {"apt #b12", "Apt #B12"},
        {"c:\\data\\file", "C:\\Data\\File"},
    });
}

// Outer blanks are dropped but inner runs stay: "  JOHN   SMITH  " keeps its three blanks in the
// middle. Only the first character of a word is raised, so a word that opens with a quote or a
// digit stays lower case. The closing Greek sigma becomes the ordinary small sigma, not the
// word-final form.
TEST(SmartProper, ProperCaseAndTrimming) {
    expect_all({
        {"", ""},
        {"     ", ""},
        {"  JOHN   SMITH  ", "John   Smith"},
        {"jOHN sMITH", "John Smith"},
        {"3RD STREET", "3rd Street"},
        {"AB/CD EF'GH", "Ab/cd Ef'gh"},
        {"\"QUOTED\" NAME", "\"quoted\" Name"},
        // Only a blank separates words: a tab is inside the word.
        {"JOHN\tSMITH", "John\tsmith"},
        {"JOSÉ ÑUÑEZ", "José Ñuñez"},
        {"émile zola", "Émile Zola"},
        {"ΣΩΚΡΑΤΗΣ", "Σωκρατησ"},
        // Letters outside the BMP are cased as whole code points.
        {"\xf0\x90\x90\xa8\xf0\x90\x90\x80", "\xf0\x90\x90\x80\xf0\x90\x90\xa8"},
    });
}

// The exception applies when the trimmed text is nothing but these two letters, in any case. With
// another word before or after, PO is capitals; POBOX is a different word and gets plain proper
// case.
TEST(SmartProper, PoAloneStaysPo) {
    expect_all({
        {"PO", "Po"},
        {"  pO  ", "Po"},
        {"PO BOX", "PO Box"},
        {"BOX PO", "Box PO"},
        {"POBOX 7", "Pobox 7"},
        {"P.O. BOX 7", "P.O. Box 7"},
    });
}

// A listed word takes its own fixed spelling, which may be mixed (iPod) or lower case (dwt). The
// pair OF OZ goes together: "of" stays small even as the first word, and OZ becomes "Oz" and not
// the unit "oz" of "4 oz". The quotes count in "IO", as the bare word gives "Io".
TEST(SmartProper, WholeWordTable) {
    expect_all({
        {"\"IO\" LINK", "\"IO\" Link"},
        {"IO", "Io"},
        {"SMITH NMN", "Smith NMN"},
        {"TV DVD LG IPOD IPAD VCR RCA CD", "TV DVD LG iPod iPad VCR RCA CD"},
        {"TV/VCR TV-VCR VHS PS2 PS3 USA PSP SNES NES",
         "TV/VCR TV-VCR VHS PS2 PS3 USA PSP SNES NES"},
        {"GE JVC MTX GPX LXI SLR DSLR TI CB", "GE JVC MTX GPX LXI SLR DSLR TI CB"},
        {"DVD/VCR AA AAA PC VJ DJ AM/FM MVP", "DVD/VCR AA AAA PC VJ DJ AM/FM MVP"},
        {"CDS CD'S XX XXX XS WYL FDE", "CDs CDs XX XXX XS WYL FDE"},
        {"2 PW 3 DWT 4 OZ 14 KT", "2 pw 3 dwt 4 oz 14 kt"},
        // First word, last word, repeated word.
        {"TV STAND", "TV Stand"},
        {"SONY TV", "Sony TV"},
        {"TV TV TV", "TV TV TV"},
        {"OF OZ", "of Oz"},
        // A key inside a longer word is not a whole word.
        {"ATV GETV CDROM OZARK KTM TV2 LGE", "Atv Getv Cdrom Ozark Ktm Tv2 Lge"},
    });
}

// The first word is exempt but the last is not: "AND OR OF IN" gives "And or of in". "ROCK AND AND
// ROLL" guards against a replacement that uses up the blank shared by two neighbours and so misses
// the second one.
TEST(SmartProper, JoiningWordsInsideTheText) {
    expect_all({
        {"CATS IN HATS", "Cats in Hats"},
        {"SALT AND", "Salt and"},
        {"IN THE BAG", "In The Bag"},
        {"AND OR OF IN", "And or of in"},
        {"INN OR INNS ORCA", "Inn or Inns Orca"},
        {"ROCK AND AND ROLL", "Rock and and Roll"},
        {"SMITH, AND JONES", "Smith, and Jones"},
        {"SMITH, OF JONES", "Smith, of Jones"},
    });
}

// Some of these words are recognised at the start of the text (ATF, NTC, SSN), others only after
// another word: "LLC ACME LLCS" gives "Llc Acme LLCs". Some also match the beginning of a longer
// word and leave the rest small, as in NTCx and PDx, while others need the whole word, as in
// "Ffls" and "Sea".
TEST(SmartProper, AgencyBusinessAndDirectionWords) {
    expect_all({
        {"ATF FORM FFL HOLDER TBI CHECK", "ATF Form FFL Holder TBI Check"},
        {"BATF FFLS", "Batf Ffls"},
        {"NTC NTCX X-NTC", "NTC NTCx X-Ntc"},
        {"METRO PD", "Metro PD"},
        {"TRIP PDX", "Trip PDx"},
        {"PDQ PD", "Pdq PD"},
        {"ACME LLC", "Acme LLC"},
        {"LLC ACME LLCS", "Llc Acme LLCs"},
        {"SSN 12 SSN#12 SSNX", "SSN 12 SSN#12 Ssnx"},
        {"JOE DBA JOES D/B/A JOEY", "Joe dba Joes d/b/a Joey"},
        {"DBA FIRST", "Dba First"},
        {"100 NW 5TH SW NE SE", "100 NW 5th SW NE SE"},
        {"NW CORNER", "Nw Corner"},
        {"NWS SEA", "Nws Sea"},
        {"14K YG WG", "14k YG WG"},
        {"YG RING", "Yg Ring"},
        {"HENRY II HENRY III", "Henry II Henry III"},
        {"II III", "Ii III"},
    });
}

// The slash is what triggers the rule: "/PIST" is raised with nothing before it, while "PIST"
// alone is an ordinary word. Only the letters of the code are raised, so "X/RIFLE" ends in a small
// e.
TEST(SmartProper, FirearmTypeCodesAfterASlash) {
    expect_all({
        {"A/PIST B/REVL C/RIFL D/SHOT E/SBR F/FRAM G/RCVR",
         "A/PIST B/REVL C/RIFL D/SHOT E/SBR F/FRAM G/RCVR"},
        {"H/SUPR I/MGUN J/DERR K/OTHR L/PGF M/SBS N/CMBO",
         "H/SUPR I/MGUN J/DERR K/OTHR L/PGF M/SBS N/CMBO"},
        {"/PIST", "/PIST"},
        {"X/RIFLE", "X/RIFLe"},
        {"PIST", "Pist"},
    });
}

// The raised letter must follow the mark directly: in "A.1B" the digit stands between, so b stays
// small. A mark at the very end, as in "X-", has nothing to raise and must not be read past. A
// backslash raises nothing in "A\B", unlike in the drive path among the known examples.
TEST(SmartProper, LettersAfterMarks) {
    expect_all({
        {"J.R.R. TOLKIEN", "J.R.R. Tolkien"},
        {"AT&T", "At&T"},
        {"A\\B", "A\\b"},
        {"D:\\", "D:\\"},
        {"UNIT #A", "Unit #A"},
        {"#1 #X", "#1 #X"},
        {"SMITH-JONES-BROWN", "Smith-Jones-Brown"},
        {"X-", "X-"},
        {"(A)(B) (", "(A)(B) ("},
        // Only the letters a to z are raised after a mark.
        {"JEAN-ÉTIENNE (ÉTÉ)", "Jean-étienne (été)"},
        {"A.1B", "A.1b"},
    });
}

// The small w needs a blank before it and a suitable character right after the slash. "W/REMOTE"
// at the start, "CASE W/" at the end and "BOW/ARROW" therefore fall outside the rule, and so does
// an accented letter after the slash. Where a letter from a to z follows, it is raised as well:
// "w/Cord".
TEST(SmartProper, WithAbbreviation) {
    expect_all({
        {"CASE W/2 MAGS", "Case w/2 Mags"},
        {"CASE W/ MAGS", "Case W/ Mags"},
        {"CASE W/", "Case W/"},
        {"W/REMOTE", "W/remote"},
        {"TV W/REMOTE W/CORD", "TV w/Remote w/Cord"},
        {"BOW/ARROW", "Bow/arrow"},
        {"CASE W/É", "Case W/é"},
    });
}

// Mc counts at the start of a word or after a hyphen, so "AMCO" is left alone, and it needs a
// letter to raise, which "MC" and "MC1" lack. In the same way the o of "BO'S" is inside a word, so
// the s stays small.
TEST(SmartProper, McAndOApostrophe) {
    expect_all({
        {"MC", "Mc"},
        {"MCDONALD MCCOY", "McDonald McCoy"},
        {"SMITH-MCRAE", "Smith-McRae"},
        {"AMCO", "Amco"},
        {"MC1", "Mc1"},
        {"O'", "O'"},
        {"JOHN O'BRIEN", "John O'Brien"},
        {"BO'S", "Bo's"},
    });
}

TEST(SmartProper, StateCodesAfterAComma) {
    for (const char* code :
         {"AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL",
          "IN", "IA", "KS", "KY", "LA", "ME", "MD", "MA", "MI", "MN", "MS", "MO", "MT",
          "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA", "RI",
          "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY"}) {
        const QString c = QString::fromLatin1(code);
        // The code goes in as small letters, so capitals in the result must come from the rule. IN
        // and OR are in the list too, which shows that the state code wins over the joining word
        // here.
        EXPECT_EQ(runtime::smart_proper(QStringLiteral("SOME TOWN, ") + c.toLower()),
                  QStringLiteral("Some Town, ") + c);
    }
    // A code needs a comma and a blank before it, and the end of the text or a blank after it: "TX
    // 75001" is raised, but "TX, USA" and ",TX" are not. Two letters outside the list above, such
    // as DC or ON, get plain proper case.
    expect_all({
        {"DALLAS, TX 75001", "Dallas, TX 75001"},
        {"SPRING, TX, USA", "Spring, Tx, USA"},
        {"DALLAS,TX", "Dallas,tx"},
        {"WASHINGTON, DC", "Washington, Dc"},
        {"SAN JUAN, PR", "San Juan, Pr"},
        {"TORONTO, ON", "Toronto, On"},
        {"TN, TX", "Tn, TX"},
        {"RENO, NVX", "Reno, Nvx"},
    });
}

} // namespace
