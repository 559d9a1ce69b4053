// The highlighters split lines into tokens of the right kinds, carrying open comments over lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"
#include "texteditor/SynEditHighlighter.h"

namespace {

using namespace synedit;

// The tokens of the lines, each as "kind:text", with blanks left out; lines separated by "|".
std::string Tokens(TSynCustomHighlighter& AHighlighter, std::initializer_list<const char16_t*> ALines) {
  static const char* kinds[] = {"null", "space", "id", "key", "str", "com", "num", "sym", "unk"};
  std::string out;
  AHighlighter.ResetRange();
  int n = 0;
  for (const char16_t* line : ALines) {
    if (n++) out += "|";
    for (AHighlighter.SetLine(line, n); !AHighlighter.GetEol(); AHighlighter.Next()) {
      if (AHighlighter.GetTokenKind() == tkSpace) continue;
      out += std::string(" ") + kinds[AHighlighter.GetTokenKind()] + ":" + vcl::StringToUtf8(AHighlighter.GetToken());
    }
  }
  return out;
}

TEST(Highlighters, Sql) {
  TSynSQLSyn sql;
  EXPECT_EQ(Tokens(sql, {u"SELECT a.x, 'it''s' FROM t -- all", u"where n >= 1.5e3"}),
            " key:SELECT id:a sym:. id:x sym:, str:'it''s' key:FROM id:t com:-- all| key:where id:n sym:> sym:= num:1.5e3");
  EXPECT_EQ(Tokens(sql, {u"x /* open", u"still */ y", u"'unclosed"}),
            " id:x com:/* open| com:still */ id:y| str:'unclosed");
}

TEST(Highlighters, ScriptLanguage) {
  TSynPasSyn pas;
  EXPECT_EQ(Tokens(pas, {u"if Počet > $FF then s := 'a'#13#10 // end", u"{ a", u"b } (* c", u"*) End;"}),
            " key:if id:Počet sym:> num:$FF key:then id:s sym:: sym:= str:'a' str:#13 str:#10 com:// end"
            "| com:{ a| com:b } com:(* c| com:*) key:End sym:;");
}

}  // namespace
