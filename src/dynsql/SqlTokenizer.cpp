// The SQL rule table and the SQL tokenizer.
#include "dynsql/SqlTokenizer.h"

#include <bitset>
#include <iterator>

namespace dynsql {

namespace {

// Null tells FirstChars to take the letter from the pattern itself, so it suits only patterns that
// open with \b and one capital ASCII letter.
constexpr const char16_t* kKw = nullptr;  // first characters: the pattern's first letter in both cases

// Characters that start identifiers and quoted names.
constexpr const char16_t kIdentFirst[] = u"\"_@#abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Inside quotes each step takes a whole run of other characters or one doubled quote, so a quote
// that is never closed fails at once; a pattern that could split a run in many ways tries every
// split of a long unclosed text and runs into the engine's match limit.
const TQvSqlRule kRules[] = {
    {nstComment, uR"(/\*(?:.|\n|\r)*?\*/)", u"/"},
    {nstSelect, uR"(\bSELECT\b)", kKw},
    {nstInsert, uR"(\bINSERT\b)", kKw},
    {nstUpdate, uR"(\bUPDATE\b)", kKw},
    {nstDelete, uR"(\bDELETE\b)", kKw},
    {nstFrom, uR"(\bFROM\b)", kKw},
    {nstWhere, uR"(\bWHERE\b)", kKw},
    {nstOrderBy, uR"(\bORDER\s+BY\b)", kKw},
    {nstGroupBy, uR"(\bGROUP\s+BY\b)", kKw},
    {nstHaving, uR"(\bHAVING\b)", kKw},
    {nstUnionAll, uR"(\bUNION\s+ALL\b)", kKw},
    {nstUnion, uR"(\bUNION\b)", kKw},
    {nstAs, uR"(\bAS\b)", kKw},
    {nstJoin, uR"(\bJOIN\b)", kKw},
    {nstLeft, uR"(\bLEFT\b)", kKw},
    {nstFull, uR"(\bFULL\b)", kKw},
    {nstInner, uR"(\bINNER\b)", kKw},
    {nstOuter, uR"(\bOUTER\b)", kKw},
    {nstOn, uR"(\bON\b)", kKw},
    {nstCase, uR"(\bCASE\b)", kKw},
    {nstWhen, uR"(\bWHEN\b)", kKw},
    {nstThen, uR"(\bTHEN\b)", kKw},
    {nstElse, uR"(\bELSE\b)", kKw},
    {nstEnd, uR"(\bEND(?!\$)\b)", kKw},
    {nstNull, uR"(\bNULL\b)", kKw},
    {nstNot, uR"(\bNOT\b)", kKw},
    {nstAnd, uR"(\bAND\b)", kKw},
    {nstOr, uR"(\bOR\b)", kKw},
    {nstSetNoCountOn, uR"(\bSET\s+NOCOUNT\s+ON\b)", kKw},
    {nstSet, uR"(\bSET\b)", kKw},
    {nstLeftParen, uR"(\()", u"("},
    {nstRightParen, uR"(\))", u")"},
    {nstDot, uR"(\.)", u"."},
    {nstComma, uR"(,)", u","},
    {nstSemicolon, uR"(;)", u";"},
    {nstAsterisk, uR"(\*)", u"*"},
    {nstSlash, uR"(/)", u"/"},
    {nstPlus, uR"(\+)", u"+"},
    {nstLineComment, uR"(\-\-[^\n]*(?:\n|$))", u"-"},
    {nstMinus, uR"(-)", u"-"},
    {nstConcat, uR"(\|\|)", u"|"},
    {nstEqual, uR"(=)", u"="},
    {nstNotEqual, uR"(<>|!=)", u"<!"},
    {nstLessThan, uR"(<)", u"<"},
    {nstGreaterThan, uR"(>)", u">"},
    {nstLeftSquareBracket, uR"(\[)", u"["},
    {nstRightSquareBracket, uR"(\])", u"]"},
    {nstParameter, uR"(\:(?:"(?:[^"]++|"")*"|[_a-z][_a-z0-9$]*))", u":"},
    {nstColon, uR"(\:)", u":"},
    {nstReplacement1, uR"(\{\$.+?\})", u"{"},
    {nstReplacement2, uR"((?<!@)\{.+?\})", u"{"},
    {nstReplacement3, uR"(%.+?%)", u"%"},
    {nstSectionALL, uR"(#ALL)", u"#"},
    {nstSectionIB, uR"(#IB)", u"#"},
    {nstSectionORA, uR"(#ORA)", u"#"},
    {nstSectionMS, uR"(#MS)", u"#"},
    {nstLeftBrace, uR"(\{)", u"{"},
    {nstRightBrace, uR"(\})", u"}"},
    {nstWhiteSpace, uR"(\s*)", u"\t\n\v\f\r "},
    {nstNumber, uR"(\d+(?:\.\d+)?)", u"0123456789"},
    {nstString, uR"('(?:[^']++|'')*')", u"'"},
    {nstIdent, uR"((?:"(?:[^"]++|"")*"|[_a-z@#][_a-z0-9$@#]*))", kIdentFirst},
};

// Indexed by the number of the kind, so the names follow the order of TQvSqlToken and not that of
// kRules: nstSetNoCountOn stands near the end here but before nstSet in the rules.
constexpr const char16_t* kNames[] = {
    u"nstComment", u"nstSelect", u"nstInsert", u"nstUpdate", u"nstDelete", u"nstFrom", u"nstWhere",
    u"nstOrderBy", u"nstGroupBy", u"nstHaving", u"nstUnionAll", u"nstUnion", u"nstAs", u"nstJoin",
    u"nstLeft", u"nstFull", u"nstInner", u"nstOuter", u"nstOn", u"nstCase", u"nstWhen", u"nstThen",
    u"nstElse", u"nstEnd", u"nstNull", u"nstNot", u"nstAnd", u"nstOr", u"nstSet", u"nstLeftParen",
    u"nstRightParen", u"nstDot", u"nstComma", u"nstAsterisk", u"nstSlash", u"nstPlus", u"nstMinus",
    u"nstConcat", u"nstEqual", u"nstNotEqual", u"nstLessThan", u"nstGreaterThan", u"nstParameter",
    u"nstColon", u"nstReplacement1", u"nstReplacement2", u"nstReplacement3", u"nstSectionALL",
    u"nstSectionIB", u"nstSectionORA", u"nstSectionMS", u"nstLeftBrace", u"nstRightBrace",
    u"nstWhiteSpace", u"nstNumber", u"nstString", u"nstIdent", u"nstBegin", u"nstSetNoCountOn",
    u"nstLeftSquareBracket", u"nstRightSquareBracket", u"nstLineComment", u"nstSemicolon",
};
// Ties the list to the last enumerator, so a kind added without its name does not compile. Two
// swapped names would still pass.
static_assert(std::size(kNames) == nstSemicolon + 1);
// One less than the 63 names, because nstBegin has no rule.
static_assert(std::size(kRules) == 62);

// A keyword pattern "\bWORD..." may start with its first letter in either case.
std::bitset<128> FirstChars(const TQvSqlRule& ARule) {
  // Builds the filter ReadToken checks before it runs a rule's expression. The set covers ASCII
  // only; at other characters ReadToken tries the rule whatever the set holds. A character missing
  // here makes the rule silently fail to match there, so a changed pattern needs its first
  // characters checked too.
  std::bitset<128> set;
  if (!ARule.FirstChars) {
    // Index 2 skips the backslash and the "b" of \b. For "\bSELECT\b" it is 'S' (83), and 83 - 65
    // + 97 = 115 adds 's'; both are needed because matching ignores case.
    const char16_t c = ARule.RegEx[2];
    set.set(c);
    set.set(c - u'A' + u'a');
    return set;
  }
  // Each listed character must be below 128, or bitset::set throws. "<!" sets two bits, one for
  // each spelling of nstNotEqual.
  for (const char16_t* p = ARule.FirstChars; *p; ++p) set.set(*p);
  return set;
}

}  // namespace

// The bound check covers numbers cast to the enum from outside its range. The result points to
// static text, so the caller never frees it.
const char16_t* SqlTokenName(TQvSqlToken AToken) {
  return AToken < std::size(kNames) ? kNames[AToken] : u"";
}

// A view of the static table, not a copy; it stays valid as long as the program runs.
std::span<const TQvSqlRule> SqlRules() { return kRules; }

// Create constructs the object first and only then calls Init, which reaches AddRules through a
// virtual call; from the base constructor that call would not arrive at the override below. The
// private constructor is open to Create through the friend declaration.
std::unique_ptr<TQvSqlTokenizer> TQvSqlTokenizer::New(const vcl::String& ASql) {
  return Create<TQvSqlTokenizer>(ASql);
}

// AData goes unused because the table is the same for any text; AddRegExRule binds each rule to
// the tokenizer's own copy of it.
void TQvSqlTokenizer::AddRules(const vcl::String& AData) {
  // The order of adding is the order of matching. At "--x" both nstLineComment and nstMinus pass
  // the filter for '-', and the comment wins only because it is added first; likewise "<>" reaches
  // nstNotEqual before nstLessThan.
  for (const TQvSqlRule& rule : kRules) AddRegExRule(rule.Token, rule.RegEx, FirstChars(rule));
}

}  // namespace dynsql
