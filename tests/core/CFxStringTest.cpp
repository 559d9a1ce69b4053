/*
 * Pins the text helpers of core by inputs with exact results: OIDs built from a counter and a
 * site, joining and splitting of texts, searches, booleans and folder paths. Many tests walk a
 * local row table, and a SCOPED_TRACE names the failing row. The OID tests check IntToOID and
 * OIDToInt against each other as well as against fixed texts.
 */
#include "core/CFxString.h"

#include <gtest/gtest.h>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Utf.h"
#include "base/Variant.h"
#include "os/FileSys.h"
#include "os/TempFolder.h"

namespace {

using core::CFxString;
using vcl::String;

std::string U8(vcl::StringView AS) { return vcl::StringToUtf8(AS); }

TEST(CFxStringOID, CountersAndSitesBothWays) {
  // An ordinary OID is eight base-36 digits with the least significant first, then the site: 37 =
  // 1*36 + 1 gives 11000000, and 36 gives 01000000. With site ~~ or ## the mark stands once in
  // front and nine digits follow, most significant first.
  static const struct {
    int64_t value;
    const char16_t *site, *oid;
  } rows[] = {
      {0, u"AB", u"00000000AB"},
      {36, u"AB", u"01000000AB"},
      {35, u"AB", u"Z0000000AB"},
      {37, u"AB", u"11000000AB"},
      {2821109907455, u"AB", u"ZZZZZZZZAB"},  // 36^8 - 1, the largest ordinary counter
      {37, u"~~", u"~000000011"},
      {37, u"##", u"#000000011"},
      {0, u"~~", u"~000000000"},
      {101559956668415, u"##", u"#ZZZZZZZZZ"},  // 36^9 - 1
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(U8(row.oid));
    EXPECT_EQ(core::IntToOID(row.value, row.site), row.oid);
    EXPECT_EQ(core::OIDToInt(row.oid), row.value);
  }
  // A negative counter counts as 0 in both forms.
  EXPECT_EQ(core::IntToOID(-5, u"AB"), u"00000000AB");
  EXPECT_EQ(core::IntToOID(-5, u"~~"), u"~000000000");
  // Growing about sevenfold a step visits counters of each length in few rounds; the limit is 36^8
  // - 1, so each value fits both forms.
  for (int64_t v = 1; v < 2821109907455; v = v * 7 + 3) {
    ASSERT_EQ(core::OIDToInt(core::IntToOID(v, u"K1")), v);
    ASSERT_EQ(core::OIDToInt(core::IntToOID(v, u"~~")), v);
  }
}

TEST(CFxStringOID, ACounterTooLargeRaisesInsteadOfBeingCut) {
  // Cut to its least significant digits, 36^8 would read "00000000AB" - the empty OID.
  static const struct {
    int64_t value;
    const char16_t* site;
  } rows[] = {{2821109907456, u"AB"}, {INT64_MAX, u"AB"}, {101559956668416, u"~~"}, {INT64_MAX, u"##"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.value);
    EXPECT_THROW(core::IntToOID(row.value, row.site), vcl::EConvertError);
  }
}

TEST(CFxStringOID, SiteConstraints) {
  static const struct {
    // The marks ~ and # are accepted only as a pair. The site #~ breaks the rule for both, and the
    // message names ~, so that rule is reported first.
    const char16_t *site, *message;
  } rows[] = {{u"A~", u"Site constraints ~ ("}, {u"#~", u"Site constraints ~ ("}, {u"#A", u"Site constraints # ("}};
  for (const auto& row : rows) {
    SCOPED_TRACE(U8(row.site));
    try {
      core::IntToOID(1, row.site);
      ADD_FAILURE() << "no assertion";
    } catch (const vcl::EAssertionFailed& e) {
      EXPECT_EQ(e.Message().rfind(row.message, 0), 0u) << U8(e.Message());
    }
  }
}

TEST(CFxStringOID, EmptyAndSystemOIDs) {
  // Emptiness and being a system OID are independent: the all-zero OID is both. In these rows a
  // system OID has 0 as its eighth character and no leading ~ or #, so 10000001AB is not one.
  static const struct {
    const char16_t* oid;
    bool empty, system;
  } rows[] = {
      {u"", true, false},
      {u"0000000000", true, true},
      {u"          ", true, false},
      {u"1000000000", false, true},
      {u"1000000001", false, true},
      {u"10000001AB", false, false},
      {u"~000000001", false, false},
      {u"#000000001", false, false},
      {u"10000000", true, true},  // eight characters: not an OID, but its eighth is "0"
      {u"1000000", true, false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(U8(row.oid));
    EXPECT_EQ(core::IsEmptyOID(row.oid), row.empty);
    EXPECT_EQ(core::IsSystemOID(row.oid), row.system);
  }
  EXPECT_EQ(core::OIDToInt(u""), 0);
  EXPECT_EQ(core::OIDToInt(u"1"), 1);      // short texts are not read past their end
  // After ~ the first digit weighs 36^8, so a lone 1 reads as 36^9 / 36 = 2821109907456, as if
  // zeros followed.
  EXPECT_EQ(core::OIDToInt(u"~1"), 1 * 101559956668416LL / 36);
}

TEST(CFxStringTexts, AppendAndPrepend) {
  static const struct {
    const char16_t *s1, *s2, *sep;
    bool space;
    const char16_t* expected;
  } rows[] = {
      {u"", u"b", u";", true, u"b"},
      {u"a", u"b", u";", true, u"a; b"},
      {u"a", u"", u";", true, u"a"},
      {u"a", u"b", u"--", false, u"a--b"},
      {u"", u"", u";", true, u""},
  };
  for (const auto& row : rows) EXPECT_EQ(core::AppendStr(row.s1, row.s2, row.sep, row.space), row.expected);
  EXPECT_EQ(core::AppendStrComma(u"a", u""), u"a");
  EXPECT_EQ(core::AppendStrComma(u"a", u"b"), u"a, b");

  String text = u"b";
  EXPECT_EQ(CFxString::Append(text, u"c", u";"), u"b;c");
  EXPECT_EQ(CFxString::Prepend(text, u"a", u";"), u"a;b;c");
  EXPECT_EQ(text, u"a;b;c");
  String lines;
  CFxString::AppendLines(lines, u"2");
  CFxString::PrependLines(lines, u"1");
  EXPECT_EQ(lines, u"1\r\n2");
}

TEST(CFxStringTexts, LinesFieldsAndCharacters) {
  // Each line of the result ends in CR LF, whatever break the input used, and a final break opens
  // no further line.
  EXPECT_EQ(CFxString::IndentLines(u"a\r\nb", u"  "), u"  a\r\n  b\r\n");
  EXPECT_EQ(CFxString::IndentLines(u"a\nb\rc\r\n", u"> "), u"> a\r\n> b\r\n> c\r\n");
  EXPECT_EQ(CFxString::IndentLines(u"", u"  "), u"");

  // Positions count from 1, and pos moves to just behind the separator. The field b starts at 3
  // with a blank that is trimmed. After the last field pos is 8, two past the six characters, as
  // if a separator stood at 7.
  vcl::Integer pos = 1;
  const String fields = u"a; b;c";
  EXPECT_EQ(core::NextField(fields, u";", pos), u"a");
  EXPECT_EQ(pos, 3);
  EXPECT_EQ(core::NextField(fields, u";", pos), u"b");
  EXPECT_EQ(pos, 6);
  EXPECT_EQ(core::NextField(fields, u";", pos), u"c");
  EXPECT_EQ(pos, 8);
  EXPECT_EQ(core::NextField(fields, u";", pos), u"");  // past the end
  pos = 1;
  EXPECT_EQ(core::NextField(u"x::y", u"::", pos), u"x");
  EXPECT_EQ(pos, 4);

  EXPECT_EQ(CFxString::GetBefore(u"name=value;x", u"=;"), u"name");
  EXPECT_EQ(CFxString::GetBefore(u"a;b=c", u"=;"), u"a");
  EXPECT_EQ(CFxString::GetBefore(u"nameXvalue", u"x"), u"name");  // ignoring case
  EXPECT_EQ(CFxString::GetBefore(u"plain", u"=;"), u"plain");

  const String banned = String(u"a\tb\r\nc") + vcl::Char(0x0001) + vcl::Char(0x0090) + vcl::Char(0x0000) +
                        vcl::Char(0x000B) + u"d" + vcl::Char(0x0091);
  EXPECT_EQ(CFxString::RemoveXmlBannedChars(banned), String(u"a\tb\r\ncd") + vcl::Char(0x0091));

  EXPECT_EQ(CFxString::PosRight(u"ab", u"abxab"), 4);
  // Matches may overlap: the last aa in aaa starts at 2.
  EXPECT_EQ(CFxString::PosRight(u"aa", u"aaa"), 2);
  EXPECT_EQ(CFxString::PosRight(u"z", u"abc"), 0);
  EXPECT_EQ(CFxString::PosRight(u"", u"abc"), 0);
  EXPECT_EQ(CFxString::ExcludeChars(u"a-b_c", u"-_", u""), u"abc");
  EXPECT_EQ(CFxString::ExcludeChars(u"a-b", u"-", u"<->"), u"a<->b");
  EXPECT_EQ(core::TranslateChars(u"čáp", u"čáx", u"ca"), u"cap");
  // A replaced character is not looked at again: the dot becomes a comma that stays, while the
  // original comma is dropped.
  EXPECT_EQ(core::TranslateChars(u"a.b,c", u".,", u","), u"a,bc");  // no partner: removed
}

TEST(CFxStringTexts, CaseAndTokenSearch) {
  EXPECT_TRUE(CFxString::AnsiSame(u"Žluťoučký", u"žLUŤOUČKÝ"));
  EXPECT_FALSE(CFxString::AnsiSame(u"ab", u"abc"));
  EXPECT_EQ(CFxString::Upper(u"kůň"), u"KŮŇ");
  EXPECT_EQ(CFxString::Lower(u"KŮŇ"), u"kůň");

  // The first text is split at blanks and each token must occur somewhere in the second, ignoring
  // case and accents. The token praz is found in Praze but PRAHA is not; with no tokens nothing
  // can be missing, so the answer is true.
  static const struct {
    const char16_t *searching, *searched;
    bool found;
  } rows[] = {
      {u"dum  PRAHA", u"Dům v Praze", false},
      {u"dum praz", u"Dům v Praze", true},
      {u"  ", u"anything", true},
      {u"", u"", true},
      {u"ŽLUŤ", u"zlutoucky", true},
      {u"kun x", u"Kůň", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(U8(row.searching));
    EXPECT_EQ(CFxString::AnsiSearchTokensInText(row.searching, row.searched), row.found);
  }
}

TEST(CFxStringTexts, TokensIntoLists) {
  vcl::TStringList list;
  list.Add(u"old");
  CFxString::TokensToList(u";a;;b c;", u"; ", &list, false);
  // Both the semicolon and the blank separate, and empty tokens are dropped, so a, b and c join
  // old. Passing true empties the list first.
  EXPECT_EQ(list.Count(), 4);
  EXPECT_EQ(list.Strings(3), u"c");
  CFxString::TokensToList(u"x", u";", &list, true);
  EXPECT_EQ(list.Count(), 1);
  EXPECT_THROW(CFxString::TokensToList(u"x", u";", nullptr, true), vcl::EAssertionFailed);
}

TEST(CFxStringValues, BooleansAndConditionals) {
  EXPECT_EQ(core::BoolToStrAN(true), u"A");
  EXPECT_EQ(core::BoolToStrAN(false), u"N");
  EXPECT_TRUE(core::StrToBoolAN(u"a"));
  EXPECT_FALSE(core::StrToBoolAN(u"ano"));
  EXPECT_EQ(core::BoolToStrTrueFalse(true), u"True");
  EXPECT_TRUE(core::StrToBoolTrueFalse(u"tRUE"));
  EXPECT_FALSE(core::StrToBoolTrueFalse(u"True "));
  EXPECT_FALSE(core::StrToBoolTrueFalse(u"1"));
  int a = 1, b = 2;
  core::SwapInt(a, b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(core::IntMin(a, b), 1);
  EXPECT_EQ(core::IfThenStr(false, u"x", u"y"), u"y");
  EXPECT_EQ(core::IfThenVar(true, vcl::Variant(1), vcl::Variant(u"x")), vcl::Variant(1));
}

TEST(CFxStringFolders, BackslashRoutinesUseThePathDelimiter) {
  // The delimiter here is /, so a trailing backslash is an ordinary character. NormalizeFolder
  // trims first and leaves a blank path empty, where AddBackslash turns an empty one into the
  // root.
  static const struct {
    const char16_t *path, *added, *excluded, *normalized;
  } rows[] = {
      {u"/data", u"/data/", u"/data", u"/data/"},
      {u"/data/", u"/data/", u"/data", u"/data/"},
      {u"", u"/", u"", u""},
      {u"  /data  ", u"  /data  /", u"  /data  ", u"/data/"},
      {u" \t ", u" \t /", u" \t ", u""},
      {u"/", u"/", u"", u"/"},
      {u"C:\\dir\\", u"C:\\dir\\/", u"C:\\dir\\", u"C:\\dir\\/"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(row.path));
    EXPECT_EQ(core::AddBackslash(row.path), row.added);
    EXPECT_EQ(core::IncludeBackslash(row.path), row.added);
    EXPECT_EQ(core::ExcludeBackslash(row.path), row.excluded);
    EXPECT_EQ(core::NormalizeFolder(row.path), row.normalized);
  }
}

TEST(CFxStringFolders, JoinPathSkipsBlankParts) {
  EXPECT_EQ(core::JoinPath({u"/base", u"", u"dir/", u"file"}), u"/base/dir/file");
  // Leading blank parts add no delimiter, otherwise a relative path would become absolute.
  EXPECT_EQ(core::JoinPath({u"", u"  ", u"dir", u"file"}), u"dir/file");
  EXPECT_EQ(core::JoinPath({u"/", u"file"}), u"/file");
  EXPECT_EQ(core::JoinPath({u"a", u"/b"}), u"a//b");  // parts are joined, not resolved
  EXPECT_EQ(core::JoinPath({}), u"");
  const String parts[] = {u"x", u"y"};
  EXPECT_EQ(core::JoinPath(parts), u"x/y");
}

TEST(CFxStringFolders, CreateTempFileMakesAnEmptyFile) {
  ostest::TempFolder t;
  ostest::ScopedEnv env(u"TMPDIR", t / "");
  String name;
  ASSERT_TRUE(core::CreateTempFile(name));
  // One more character than the folder path takes in the delimiter, so a sibling folder with the
  // same beginning would not pass.
  EXPECT_EQ(name.substr(0, t.Path().size() + 1), t / "");
  EXPECT_EQ(os::FileSys::FileSize(name), 0);
}

}  // namespace
