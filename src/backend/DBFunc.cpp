// SQL dialect macros; see DBFunc.h.
#include "backend/DBFunc.h"

#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "core/DatabaseLocalization.h"
#include "runtime/QRLEncoding.h"
#include "runtime/QRLString.h"

namespace backend {

namespace {

using qrl::QRLString;

// The engine numbers serve twice: as the bit position in a directive's engine set and as the index
// into the type name tables of ExpandSQLMacros. They must therefore stay 0, 1 and 2.
constexpr vcl::Integer kFirebird = 0;
constexpr vcl::Integer kOracle = 1;
constexpr vcl::Integer kMSSQL = 2;

// Keeps a number outside the three engines away from the shift and the table lookups below.
void CheckEngine(vcl::Integer AEngine) { VCL_ASSERT(AEngine >= kFirebird && AEngine <= kMSSQL); }

// Every occurrence, ignoring case.
vcl::String ReplaceAll(vcl::StringView AText, vcl::StringView ASearch, vcl::StringView AReplace) {
  return QRLString::SearchReplace(AText, ASearch, AReplace, {qrl::srAll});
}

bool Contains(vcl::StringView AText, vcl::StringView ASearch) {
  return QRLString::Search(AText, ASearch, {}, 1) > 0;
}

// AText without the space characters (only U+0020) at either end.
vcl::StringView TrimSpaces(vcl::StringView AText) {
  // A text of spaces alone ends here with an empty view, so the last line can count on finding a
  // character.
  const size_t first = AText.find_first_not_of(u' ');
  if (first == vcl::StringView::npos) return {};
  return AText.substr(first, AText.find_last_not_of(u' ') - first + 1);
}

// The directive a line stands for, as the set of engines it switches on (bit per engine); -1 for a
// line that is no directive.
int DirectiveEngines(vcl::StringView ALine) {
  // Bit n belongs to engine n, so "#ORAMS" is 0b110: bit 1 for Oracle and bit 2 for MS SQL.
  static const struct {
    const char16_t* text;
    int engines;
  } kDirectives[] = {
      {u"#ALL", 0b111}, {u"#IB", 0b001}, {u"#ORA", 0b010}, {u"#MS", 0b100}, {u"#ORAMS", 0b110},
  };
  const vcl::StringView trimmed = TrimSpaces(ALine);
  for (const auto& d : kDirectives)
    if (trimmed == d.text) return d.engines;
  return -1;
}

vcl::String RewriteForOracle(vcl::String ALine, bool AWithSetTerm) {
  // The test holds for the whole line: one ":old." in it leaves the other "old." as they are. The
  // "gold." test is needed because that name ends in "old." and would come out as "g:old.".
  if (!Contains(ALine, u":old.") && !Contains(ALine, u"gold.")) ALine = ReplaceAll(ALine, u"old.", u":old.");
  if (!Contains(ALine, u":new.") && !Contains(ALine, u"gnew.")) ALine = ReplaceAll(ALine, u"new.", u":new.");
  ALine = ReplaceAll(ALine, u"exception ", u"");
  ALine = ReplaceAll(ALine, u"/*end if*/", u"end if;");
  ALine = ReplaceAll(ALine, u"/*:*/", u":");
  if (Contains(ALine, u"execute procedure ")) {
    // "execute procedure P(1)" becomes "begin", "  P(1);" and "end;" on three lines. Trailing
    // blanks are cut so that the test for ";" sees the last real character.
    ALine = vcl::TrimRight(u"begin\r\n  " + ReplaceAll(ALine, u"execute procedure ", u""));
    if (ALine.empty() || ALine.back() != u';') ALine += u';';
    ALine += u"\r\nend;";
    // Another terminator is set around the block, since the semicolons inside it would otherwise
    // end the statement early.
    if (AWithSetTerm) ALine = u"#SET TERM \\\\\r\n\r\n" + ALine + u"\r\n\\\\\r\n\r\n#SET TERM ;";
  }
  return ALine;
}

vcl::String RewriteLine(vcl::String ALine, bool AWithSetTerm, vcl::Integer AEngine) {
  if (AEngine == kOracle) return RewriteForOracle(std::move(ALine), AWithSetTerm);
  ALine = ReplaceAll(ALine, u"/*end if*/", u"");
  return ReplaceAll(ALine, u"/*:*/", u"");
}

}  // namespace

vcl::String ExpandSQLMacros(vcl::StringView AText, bool AWithSetTerm) {
  return ExpandSQLMacros(AText, AWithSetTerm, core::CFxDatabaseLocalization::DatabaseEngine());
}

vcl::String ExpandSQLMacros(vcl::StringView AText, bool AWithSetTerm, vcl::Integer AEngine) {
  CheckEngine(AEngine);
  const int engineBit = 1 << AEngine;
  vcl::String result;
  bool on = true;
  size_t pos = 0;
  while (pos < AText.size()) {
    size_t end = AText.find_first_of(u"\r\n", pos);
    if (end == vcl::StringView::npos) end = AText.size();
    const vcl::StringView line = AText.substr(pos, end - pos);
    pos = end;
    if (pos < AText.size() && AText[pos] == u'\r') ++pos;
    if (pos < AText.size() && AText[pos] == u'\n') ++pos;

    // Directives are looked for in lines that are off too; otherwise nothing could switch the
    // output on again.
    const int directive = DirectiveEngines(line);
    if (directive >= 0) {
      on = (directive & engineBit) != 0;
      continue;
    }
    // A line made of spaces is not empty and is kept.
    if (line.empty() || !on) continue;
    if (!result.empty()) result += u"\r\n";
    result += RewriteLine(vcl::String(line), AWithSetTerm, AEngine);
  }

  result = ExpandCollationMacros(result, AEngine);

  static const char16_t* const kNVarChar[] = {u"VARCHAR", u"NVARCHAR2", u"NVARCHAR"};
  static const char16_t* const kNChar[] = {u"CHAR", u"NCHAR", u"NCHAR"};
  result = ReplaceAll(result, u"#NVARCHAR", kNVarChar[AEngine]);
  return ReplaceAll(result, u"#NCHAR", kNChar[AEngine]);
}

vcl::String ExpandCollationMacros(vcl::StringView AText) {
  return ExpandCollationMacros(AText, core::CFxDatabaseLocalization::DatabaseEngine());
}

vcl::String ExpandCollationMacros(vcl::StringView AText, vcl::Integer AEngine) {
  CheckEngine(AEngine);
  const auto clause = [AEngine](vcl::Integer AKind) {
    return core::CFxDatabaseLocalization::CollateClause(AKind, AEngine, qrl::CFxLocalization::Localization);
  };
  const vcl::String ci = clause(0);
  const vcl::String cs = clause(1);
  const vcl::String none;

  vcl::String result(AText);
  // The bare "#COLLATION" begins the other four names, so it must come last: replaced first, it
  // would turn "#COLLATION_CS" into the CI clause followed by "_CS".
  result = ReplaceAll(result, u"#COLLATION_ANSI_MS_ORA",
                      AEngine == kFirebird ? none
                      : AEngine == kOracle ? vcl::String(u"COLLATE USING_NLS_COMP")
                                           : clause(2));
  result = ReplaceAll(result, u"#COLLATION_CS", cs);
  result = ReplaceAll(result, u"#COLLATION_MS_ORA", AEngine == kFirebird ? none : ci);
  result = ReplaceAll(result, u"#COLLATION_IB_MS", AEngine == kOracle ? none : ci);
  return ReplaceAll(result, u"#COLLATION", ci);
}

}  // namespace backend
