#include "runtime/QRLRegEx.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/Utf.h"
#include "runtime/QALpcre.h"

namespace qrl {
namespace {

using vcl::String;
using Opt = TQvRegEx::TQvPerlRegExOption;

std::string U8(const String& AS) { return vcl::StringToUtf8(AS); }

// ---------------------------------------------------------------------------------------------
// Replacement templates
// ---------------------------------------------------------------------------------------------

struct ReplaceRow {
  const char16_t* subject;
  const char16_t* pattern;
  const char16_t* templ;
  const char16_t* expected;
};

class RegExReplaceTest : public ::testing::TestWithParam<ReplaceRow> {};

TEST_P(RegExReplaceTest, RewritesEveryMatch) {
  const ReplaceRow& row = GetParam();
  String subject = row.subject;
  EXPECT_TRUE(QRLRegEx::Replace(subject, row.pattern, row.templ));
  EXPECT_EQ(U8(subject), U8(row.expected)) << U8(row.pattern) << " -> " << U8(row.templ);
}

INSTANTIATE_TEST_SUITE_P(
    Templates, RegExReplaceTest,
    ::testing::Values(
        ReplaceRow{u"2024-03-01", u"(\\d+)-(\\d+)-(\\d+)", u"$3.$2.$1", u"01.03.2024"},
        ReplaceRow{u"2024-03-01", u"(\\d+)-(\\d+)-(\\d+)", u"\\3/\\2/\\1", u"01/03/2024"},
        ReplaceRow{u"xabcx", u"(abc)", u"\\U1", u"xABCx"},
        ReplaceRow{u"xabcx", u"(abc)", u"\\u1", u"xABCx"},
        ReplaceRow{u"xabcx", u"(abc)", u"$$1", u"x$1x"},
        ReplaceRow{u"aaa", u"a", u"aa", u"aaaaaa"},
        // each match after the first is looked for in the text as rewritten, five characters back
        ReplaceRow{u"aaaaabb", u"(?<=(?<=(?<=(?<=(?<=a)a)a)a)a)b", u"a", u"aaaaaaa"},
        ReplaceRow{u"a-b", u"-", u"\\\\", u"a\\b"},
        ReplaceRow{u"a-b", u"-", u"\\$", u"a$b"},
        ReplaceRow{u"a-b", u"-", u"x$", u"ax$b"},          // a special last character stays
        ReplaceRow{u"a-b", u"-", u"x\\", u"ax\\b"},
        ReplaceRow{u"ab", u"(a)(b)", u"${2}${1}", u"ba"},
        ReplaceRow{u"ab", u"(a)(b)", u"${0}", u"ab"},
        ReplaceRow{u"ab", u"(a)(b)", u"[${99999999999999999999}]", u"[]"},
        ReplaceRow{u"d=42", u"(?<val>\\d+)", u"<${val}>", u"d=<42>"},
        ReplaceRow{u"d=42", u"(?<val>\\d+)", u"<\\g<val>>", u"d=<42>"},
        ReplaceRow{u"d=42", u"(?<val>\\d+)", u"<${nope}>", u"d=<>"},
        ReplaceRow{u"d=42", u"(?<val>\\d+)", u"<\\g<nope>>", u"d=<>"},
        ReplaceRow{u"d=42", u"(?<val>\\d+)", u"<\\g<val", u"d=<\\g<val"},
        ReplaceRow{u"d=42", u"(?<val>\\d+)", u"<${}>", u"d=<${}>"},
        ReplaceRow{u"d=42", u"(?<val>\\d+)", u"<${1", u"d=<${1"},
        ReplaceRow{u"d=42", u"(?<val>\\d+)", u"<${a-b}>", u"d=<${a-b}>"},
        ReplaceRow{u"abc", u"b", u"[$&|\\&]", u"a[b|b]c"},
        ReplaceRow{u"abc", u"(a)|(b)", u"[$+]", u"[a][b]c"},  // the last group the match set
        ReplaceRow{u"abc", u"b", u"[$_]", u"a[abc]c"},
        ReplaceRow{u"abc", u"b", u"[$`|\\`]", u"a[a|a]c"},
        ReplaceRow{u"abc", u"b", u"[$'|\\']", u"a[c|c]c"},
        ReplaceRow{u"ab", u"(a)(b)", u"$9|\\0|$0", u"|\\0|$0"},  // no group 9; 0 is not a number here
        ReplaceRow{u"ab", u"(a)(b)", u"\\12", u"a2"},           // no group 12: one digit only
        ReplaceRow{u"abcdefghijkl", u"(a)(b)(c)(d)(e)(f)(g)(h)(i)(j)(k)(l)", u"\\12$11", u"lk"},
        ReplaceRow{u"x ŽLUŤOUČKÝ x", u"(\\w+)", u"\\L1", u"x žluťoučký x"},
        ReplaceRow{u"x žluťoučký x", u"(\\w+)", u"\\U1", u"X ŽLUŤOUČKÝ X"},
        ReplaceRow{u"jAN nOVÁK", u"^(.*)$", u"\\F1", u"Jan novák"},
        ReplaceRow{u"jAN nOVÁK-o'neil (čech)", u"^(.*)$", u"\\I1", u"Jan Novák-O'neil (Čech)"},
        ReplaceRow{u"'abc", u"^(.*)$", u"\\i1", u"'Abc"},       // an apostrophe keeps waiting
        ReplaceRow{u"abc", u"(b)", u"\\U", u"a\\Uc"},           // no number: left as it is
        ReplaceRow{u"abc", u"(b)", u"\\Ux", u"a\\Uxc"},
        ReplaceRow{u"abc", u"(b)", u"\\q$q", u"a\\q$qc"}));

TEST(RegExReplace, NoMatchLeavesTheSubject) {
  String subject = u"abc";
  EXPECT_FALSE(QRLRegEx::Replace(subject, u"x", u"y"));
  EXPECT_EQ(subject, u"abc");
}

TEST(RegExReplace, OptionsApply) {
  String subject = u"ABC\nabc";
  EXPECT_TRUE(QRLRegEx::Replace(subject, u"^b|c$", u"-", Opt{TQvRegEx::preCaseLess}));
  EXPECT_EQ(subject, u"ABC\nab-");  // not multi-line: ^ and $ only at the ends
  subject = u"ABC\nabc";
  EXPECT_TRUE(QRLRegEx::Replace(subject, u"c$", u"-", Opt{TQvRegEx::preCaseLess, TQvRegEx::preMultiLine}));
  EXPECT_EQ(subject, u"AB-\nab-");
  subject = u"a\nb";
  EXPECT_TRUE(QRLRegEx::Replace(subject, u"a.b", u"-", Opt{TQvRegEx::preSingleLine}));
  EXPECT_EQ(subject, u"-");
  subject = u"aaa";
  EXPECT_TRUE(QRLRegEx::Replace(subject, u"a+", u"-", Opt{TQvRegEx::preUnGreedy}));
  EXPECT_EQ(subject, u"---");
  subject = u"ab";
  EXPECT_TRUE(QRLRegEx::Replace(subject, u"a b # comment", u"-", Opt{TQvRegEx::preExtended}));
  EXPECT_EQ(subject, u"-");
  subject = u"ab";
  EXPECT_TRUE(QRLRegEx::Replace(subject, u"(a)(?<n>b)", u"[$1]", Opt{TQvRegEx::preNoAutoCapture}));
  EXPECT_EQ(subject, u"[b]");
}

TEST(RegExReplace, ReplaceReturnsTheInsertedTextAndMovesStart) {
  TQvRegEx r;
  r.SetRegEx(u"(\\d+)");
  r.SetSubject(u"a12b345c");
  r.SetReplacement(u"<$1>");
  ASSERT_TRUE(r.Match());
  EXPECT_EQ(r.MatchedOffset(), 2);
  EXPECT_EQ(r.MatchedLength(), 2);
  EXPECT_EQ(r.Start(), 4);
  EXPECT_EQ(r.Replace(), u"<12>");
  EXPECT_EQ(r.Subject(), u"a<12>b345c");
  EXPECT_EQ(r.Start(), 6);  // behind the inserted text
  EXPECT_FALSE(r.FoundMatch());
  ASSERT_TRUE(r.MatchAgain());
  EXPECT_EQ(r.MatchedExpression(), u"345");
  EXPECT_EQ(r.MatchedOffset(), 7);
}

// ---------------------------------------------------------------------------------------------
// Finding
// ---------------------------------------------------------------------------------------------

TEST(RegExFind, FindAllAndFindFirst) {
  EXPECT_EQ(QRLRegEx::FindAll(u"a1b22", u"(\\d)(\\d)?"), TQvRegExFuncFindResult{u"1"});
  EXPECT_EQ(QRLRegEx::FindAll(u"x", u"(a)|(x)"), (TQvRegExFuncFindResult{u"", u"x"}));
  EXPECT_EQ(QRLRegEx::FindAll(u"k=v", u"(\\w)=(\\w)"), (TQvRegExFuncFindResult{u"k", u"v"}));
  EXPECT_TRUE(QRLRegEx::FindAll(u"abc", u"(\\d)").empty());
  EXPECT_TRUE(QRLRegEx::FindAll(u"abc", u"b").empty());
  EXPECT_EQ(QRLRegEx::FindFirst(u"abc", u"b"), u"");
  EXPECT_EQ(QRLRegEx::FindFirst(u"abc", u"(b)(c)"), u"b");
  EXPECT_EQ(QRLRegEx::FindFirst(u"abc", u"(x)"), u"");
}

struct MatchRow {
  const char16_t* subject;
  const char16_t* pattern;
  bool matches;
};

class RegExMatchTest : public ::testing::TestWithParam<MatchRow> {};

TEST_P(RegExMatchTest, Matches) {
  const MatchRow& row = GetParam();
  EXPECT_EQ(QRLRegEx::Match(row.subject, row.pattern), row.matches) << U8(row.pattern);
}

INSTANTIATE_TEST_SUITE_P(
    Engine, RegExMatchTest,
    ::testing::Values(MatchRow{u"žluťoučký", u"^\\w+$", true},           // Unicode word characters
                      MatchRow{u"١٢", u"^\\d+$", true},                 // Unicode digits
                      MatchRow{u"a\u2028b", u"(?m)^b", true},            // any line break ends a line
                      MatchRow{u"a\u0085b", u"(?m)a$", true},
                      MatchRow{u"abc", u"x*", false},                    // never an empty match
                      MatchRow{u"", u"a?", false},
                      MatchRow{u"ab😀c", u"b.c", true},                 // a surrogate pair is one character
                      MatchRow{u"a\xD800" u"b", u"b", true},            // a lone surrogate does not stop matching
                      MatchRow{u"ABC", u"abc", false},
                      MatchRow{u"ABC", u"(?i)abc", true}));

TEST(RegExCursor, WalksThroughTheMatches) {
  TQvRegEx r;
  r.SetRegEx(u"\\d+");
  r.SetSubject(u"1 22 333");
  std::vector<std::pair<int, int>> found;
  bool ok = r.Match();
  while (ok) {
    found.emplace_back(r.MatchedOffset(), r.MatchedLength());
    ok = r.MatchAgain();
  }
  EXPECT_EQ(found, (std::vector<std::pair<int, int>>{{1, 1}, {3, 2}, {6, 3}}));
  EXPECT_EQ(r.Start(), 9);  // the last match ended at the last character: MatchAgain found nothing
  r.SetStart(100);
  EXPECT_FALSE(r.MatchAgain());  // past the end: nothing, no error
}

// A look-behind inside a look-behind looks back from where the outer one stands: together they reach
// further than either alone, and MatchAgain sees as far back before Start as Match does. The
// offsets are those Python's re finds (in code units here).
TEST(RegExCursor, NestedLookBehindsReachBeforeStart) {
  struct TRow {
    const char16_t* Pattern;
    const char16_t* Subject;
    std::vector<int> Offsets;
  };
  const TRow rows[] = {
      {u"(?<=(?<=a)a)a", u"aaaa", {3, 4}},
      {u"(?<=(?<=(?<=(?<=(?<=a)a)a)a)a)a", u"aaaaaaa", {6, 7}},
      {u"(*plb:(*plb:a)a)a", u"aaaa", {3, 4}},
      {u"(?<=(?<=x)y)z", u"xyzyz", {3}},
      {u"(?<!(?<!a)a)b", u"abab bab", {6}},
      {u"(?<=(?<=\\bq)\\w)\\w", u"qrs qr", {3}},
      {u"(?<=\\Ba)\\w", u"aaaa", {3, 4}},  // a word boundary inside one looks one further
      {u"(?<=\\ba)\\w", u"aaaa", {2}},
      {u"(?<=\\Ba)\\w", u"a\U0001F600aaaa", {6, 7}},
  };
  for (const TRow& row : rows) {
    TQvRegEx r;
    r.SetRegEx(row.Pattern);
    r.SetSubject(row.Subject);
    std::vector<int> offsets;
    for (bool found = r.Match(); found; found = r.MatchAgain()) offsets.push_back(r.MatchedOffset());
    EXPECT_EQ(offsets, row.Offsets) << U8(row.Pattern) << " over " << U8(row.Subject);
  }
}

TEST(RegExCursor, StartAndSubject) {
  TQvRegEx r;
  EXPECT_EQ(r.Start(), 0);
  r.SetSubject(u"abc");
  EXPECT_EQ(r.Start(), 1);
  r.SetStart(0);
  EXPECT_EQ(r.Start(), 1);
  r.SetStart(-5);
  EXPECT_EQ(r.Start(), 1);
  r.SetStart(3);
  r.SetSubject(u"xyz");
  EXPECT_EQ(r.Start(), 1);
}

TEST(RegExCursor, GroupsOfTheLastMatch) {
  TQvRegEx r;
  r.SetRegEx(u"(a)(x)?(b)");
  r.SetSubject(u"--ab--");
  ASSERT_TRUE(r.Match());
  EXPECT_EQ(r.SubExpressionCount(), 3);
  EXPECT_EQ(r.GetSubExpressions(0), u"ab");
  EXPECT_EQ(r.GetSubExpressionOffsets(0), 3);
  EXPECT_EQ(r.GetSubExpressions(2), u"");
  EXPECT_EQ(r.GetSubExpressionOffsets(2), 0);
  EXPECT_EQ(r.GetSubExpressions(3), u"b");
  EXPECT_EQ(r.GetSubExpressionOffsets(3), 4);
  EXPECT_EQ(r.GetSubExpressions(4), u"");
  EXPECT_EQ(r.GetSubExpressions(-1), u"");
  EXPECT_FALSE(r.MatchAgain());
  EXPECT_FALSE(r.FoundMatch());
  EXPECT_EQ(r.MatchedLength(), 0);
}

TEST(RegExCursor, OptionsTakeEffectAtTheNextCompilation) {
  TQvRegEx r;
  r.SetRegEx(u"b");
  r.SetSubject(u"abc");
  ASSERT_TRUE(r.Match());
  r.SetOptions(Opt{TQvRegEx::preCaseLess});
  EXPECT_EQ(r.Options(), Opt{TQvRegEx::preCaseLess});
  r.SetSubject(u"ABC");
  EXPECT_FALSE(r.Match());  // still compiled without the option
  r.SetRegEx(u"B");
  r.SetSubject(u"abc");
  EXPECT_TRUE(r.Match());   // the new pattern is compiled with it
  // A replacement recompiles too.
  r.SetRegEx(u"x");
  r.SetOptions({});
  r.SetSubject(u"xX");
  r.SetReplacement(u"-");
  ASSERT_TRUE(r.Match());
  r.SetOptions(Opt{TQvRegEx::preCaseLess});
  r.Replace();
  EXPECT_TRUE(r.MatchAgain());
  EXPECT_EQ(r.MatchedExpression(), u"X");
}

TEST(RegExCursor, AnchoredMatchesOnlyAtTheStart) {
  TQvRegEx r;
  r.SetOptions(Opt{TQvRegEx::preAnchored});
  r.SetRegEx(u"b");
  r.SetSubject(u"abb");
  EXPECT_FALSE(r.Match());
  r.SetStart(2);
  EXPECT_TRUE(r.MatchAgain());
  EXPECT_TRUE(r.MatchAgain());
  EXPECT_FALSE(r.MatchAgain());
}

// Without the not-empty rule an empty match is possible; the cursor must still advance over it.
class TEmptyAllowedRegEx : public TQvRegEx {
 protected:
  void PrepareOptions(TRegExEngineOptions& AOptions) override {
    TQvRegEx::PrepareOptions(AOptions);
    AOptions &= ~roNotEmpty;
  }
};

TEST(RegExCursor, AnEmptyMatchStillAdvances) {
  TEmptyAllowedRegEx r;
  r.SetRegEx(u"x*");
  r.SetSubject(u"ab");
  std::vector<int> starts;
  for (bool ok = r.Match(); ok; ok = r.MatchAgain()) {
    EXPECT_EQ(r.MatchedLength(), 0);
    starts.push_back(r.Start());
    ASSERT_LT(starts.size(), 10u);
  }
  EXPECT_EQ(starts, (std::vector<int>{2, 3, 4}));
}

// ReplaceAll is Match, then Replace and MatchAgain until MatchAgain finds nothing; it builds its
// result in one pass. Each pattern, template and subject here gives what those steps give, one by
// one: the subject, the cursor, the state of the match. The patterns look behind into the text
// already rewritten (lookbehind, word boundaries, line starts), the templates take the text around
// the match, the matches may be empty.
TEST(RegExReplace, ReplaceAllEndsAsTheStepsDo) {
  struct TPattern {
    const char16_t* Text;
    Opt Options;
  };
  const TPattern patterns[] = {
      {u"a", {}},
      {u"(a)(b)?", {}},
      {u"(?<first>a)(?<second>x)?", {}},
      {u"(?<=x)a", {}},                       // looks at the text inserted before
      {u"(?<=xa|b)a", {}},
      {u"\\ba", {}},
      {u"a\\b", {}},
      {u"^a", {}},
      {u"^a", Opt{TQvRegEx::preMultiLine}},
      {u"a$", Opt{TQvRegEx::preMultiLine}},
      {u"\\Ga", {}},
      {u"x*", {}},                            // empty where there is no x (see the empty-match case)
      {u"(?<=\U0001F600)a", {}},              // looks behind a character of two code units
      {u"A", Opt{TQvRegEx::preCaseLess}},
      {u"^.", Opt{TQvRegEx::preMultiLine, TQvRegEx::preSingleLine}},  // line starts by lone surrogates
  };
  const char16_t* templates[] = {u"", u"x", u"xa", u"$0", u"\\n", u"[$&]", u"$1$2", u"\\2\\1",
                                 u"${first}|\\g<second>", u"<$`>", u"<$'>", u"<$_>", u"\n", u"b",
                                 u"\\U1", u"$+", u"\xD800"};
  const String subjects[] = {u"",
                             u"a",
                             u"aaa",
                             u"abab",
                             u"xaaxa",
                             u"a a\na\naa",
                             u"ba ab\n\naxa",
                             u"\U0001F600aa\U0001F600a",
                             // broken text: surrogates without their other half
                             String(u"\n") + char16_t(0xDE00) + u"ba\n" + char16_t(0xD800) + u"a"};
  const auto check = [](TQvRegEx& AAll, TQvRegEx& ASteps, const String& AWhat) {
    SCOPED_TRACE(U8(AWhat));
    bool steps = ASteps.Match();
    const bool found = steps;
    while (steps) {
      ASteps.Replace();
      steps = ASteps.MatchAgain();
    }
    EXPECT_EQ(AAll.ReplaceAll(), found);
    EXPECT_EQ(U8(AAll.Subject()), U8(ASteps.Subject()));
    EXPECT_EQ(AAll.Start(), ASteps.Start());
    EXPECT_EQ(AAll.FoundMatch(), ASteps.FoundMatch());
    EXPECT_EQ(AAll.MatchedLength(), ASteps.MatchedLength());
  };
  struct TCase {
    TPattern Pattern;
    const char16_t* Template;
    String Subject;
  };
  std::vector<TCase> cases;
  for (const TPattern& p : patterns)
    for (const char16_t* t : templates)
      for (const String& subject : subjects) cases.push_back({p, t, subject});
  // A pattern that looks further behind than the rewritten text the engine is shown.
  for (const char16_t* t : {u"", u"x", u"[$0]"})
    cases.push_back({{u"(?<=a{1100})b", {}}, t, String(1100, u'a') + u"bbab"});
  // Look-behinds inside look-behinds: each looks one character back from where the outer one
  // stands, so together they look five back, though none is longer than one.
  for (const char16_t* t : {u"", u"a", u"[$0]"})
    for (const char16_t* p : {u"(?<=(?<=(?<=(?<=(?<=a)a)a)a)a)b", u"(*plb:(*plb:(*plb:(*plb:(*plb:a)a)a)a)a)b",
                              u"(?<!(?<!(?<!(?<!(?<!b)b)b)b)b)a"})
      cases.push_back({{p, {}}, t, u"aaaaabbaaaaabab"});
  for (const bool emptyAllowed : {false, true})
    for (const TCase& c : cases) {
      const TPattern& p = c.Pattern;
      const char16_t* t = c.Template;
      const String& subject = c.Subject;
      std::unique_ptr<TQvRegEx> all, steps;
      if (emptyAllowed) {
        all = std::make_unique<TEmptyAllowedRegEx>();
        steps = std::make_unique<TEmptyAllowedRegEx>();
      } else {
        all = std::make_unique<TQvRegEx>();
        steps = std::make_unique<TQvRegEx>();
      }
      for (TQvRegEx* r : {all.get(), steps.get()}) {
        r->SetOptions(p.Options);
        r->SetRegEx(p.Text);
        r->SetReplacement(t);
        r->SetSubject(subject);
      }
      check(*all, *steps,
            String(emptyAllowed ? u"empty allowed, " : u"") + p.Text + u" -> " + t + u" over " +
                subject.substr(0, 40));
    }

  // Options changed after a match take effect from the recompilation after the first replacement;
  // a subject set after a match is the one rewritten.
  TQvRegEx all, steps;
  for (TQvRegEx* r : {&all, &steps}) {
    r->SetRegEx(u"x");
    r->SetReplacement(u"-");
    r->SetSubject(u"other");
    ASSERT_FALSE(r->Match());
    r->SetSubject(u"xXxX");
    ASSERT_TRUE(r->Match());
    r->SetOptions(Opt{TQvRegEx::preCaseLess});
    r->SetSubject(u"XxXx");
  }
  check(all, steps, u"options and subject changed after a match");
  EXPECT_EQ(all.Subject(), u"X---");
}

// A replacement that fails half-way (the engine's match limit at a later match) raises and leaves the
// subject and the cursor as they were, not rewritten in part.
TEST(RegExReplace, AReplaceAllThatFailsHalfWayLeavesTheSubjectAsItWas) {
  TQvRegEx r;
  r.SetRegEx(u"b|(a+)+$");
  r.SetReplacement(u"-");
  const String subject = u"b" + String(40, u'a') + u"!";
  r.SetSubject(subject);
  r.SetStart(3);
  EXPECT_THROW(r.ReplaceAll(), EQvRegex);
  EXPECT_EQ(r.Subject(), subject);
  EXPECT_EQ(r.Start(), 3);
  String oneCall = subject;
  EXPECT_THROW(QRLRegEx::Replace(oneCall, u"b|(a+)+$", u"-"), EQvRegex);
  EXPECT_EQ(oneCall, subject);
}

// ---------------------------------------------------------------------------------------------
// Failures
// ---------------------------------------------------------------------------------------------

template <class E, class F>
String MessageOf(F AF) {
  try {
    AF();
  } catch (const E& e) {
    return e.Message();
  }
  return u"<nothing raised>";
}

TEST(RegExErrors, MessagesOfTheObject) {
  TQvRegEx r;
  r.SetSubject(u"abc");
  EXPECT_EQ(MessageOf<EQvRegex>([&] { r.Match(); }), u"Není zadaný regulární výraz");
  r.SetRegEx(u" \t\r\n");
  EXPECT_EQ(MessageOf<EQvRegex>([&] { r.Study(); }), u"Není zadaný regulární výraz");
  r.SetRegEx(u"x");
  EXPECT_EQ(MessageOf<EQvRegex>([&] { r.SubExpressionCount(); }),
            u"Zjištění počtu nalezených skupin je možné po předchozím nalezení shody");
  EXPECT_EQ(MessageOf<EQvRegex>([&] { r.Replace(); }), u"Pro nahrazení je vyžadováno předchozí nalezení shody");
  EXPECT_FALSE(r.Match());
  EXPECT_EQ(MessageOf<EQvRegex>([&] { r.Replace(); }), u"Pro nahrazení je vyžadováno předchozí nalezení shody");
  EXPECT_FALSE(r.ReplaceAll());
}

TEST(RegExErrors, ABadPatternIsTheEnginesError) {
  const String msg = MessageOf<EPCREError>([] { QRLRegEx::Match(u"abc", u"a(b"); });
  EXPECT_NE(msg.find(u"offset 3"), String::npos) << U8(msg);
  EXPECT_NE(MessageOf<EPCREError>([] { QRLRegEx::Match(u"abc", u"${name}(?<"); }), u"<nothing raised>");
}

// A match that would backtrack for ages (2^40 ways to split the subject) is stopped by the engine's
// limit, which the error names; without the limit the test would not end.
TEST(RegExErrors, CatastrophicBacktrackingStopsQuickly) {
  const String subject = String(40, u'a') + u"!";
  const String msg = MessageOf<EQvRegex>([&] { QRLRegEx::Match(subject, u"^(a+)+$"); });
  EXPECT_EQ(U8(msg), "Chyba při provádění regulárního výrazu (match limit exceeded)");
  // Nested repetition that only looks dangerous still runs to its end.
  EXPECT_TRUE(QRLRegEx::Match(String(100000, u'a'), u"^(a|b)*$"));
}

TEST(RegExErrors, MissingLibrary) {
  UnloadPCRELibrary();
  SetPCRELibraryName(u"libmissing-regex-engine.so.0");
  EXPECT_FALSE(LoadPCRELibrary());
  EXPECT_EQ(MessageOf<EPCREError>([] { QRLRegEx::Match(u"abc", u"b"); }), u"PCRE library not loaded");
  EXPECT_EQ(MessageOf<EPCREError>([] { SetPCRECallout(nullptr); }), u"PCRE library not loaded");
  SetPCRELibraryName(u"");
  EXPECT_TRUE(LoadPCRELibrary());
  EXPECT_TRUE(QRLRegEx::Match(u"abc", u"b"));
}

// ---------------------------------------------------------------------------------------------
// Escaping
// ---------------------------------------------------------------------------------------------

TEST(RegExEscape, EscapedTextMatchesItselfLiterally) {
  static const struct {
    String text;
    String escaped;
  } kRows[] = {
      {u"a.b*c", u"a\\.b\\*c"},
      {u"$()*+.?[\\]^{|}", u"\\$\\(\\)\\*\\+\\.\\?\\[\\\\\\]\\^\\{\\|\\}"},
      {u"-#/ ", u"-#/ "},
      {String(u"a\0b", 3), u"a\\0b"},
      {String(u"a\0" u"1", 3), u"a\\x{0}1"},  // "\01" would be a different character
      {String(u"\0" u"8", 2), u"\\08"},
      {u"", u""},
  };
  for (const auto& row : kRows) {
    EXPECT_EQ(U8(TQvRegEx::EscapeRegExChars(row.text)), U8(row.escaped));
    if (row.text.empty()) continue;
    TQvRegEx r;
    r.SetRegEx(u"^" + TQvRegEx::EscapeRegExChars(row.text) + u"$");
    r.SetSubject(row.text);
    EXPECT_TRUE(r.Match()) << U8(row.escaped);
    EXPECT_EQ(r.MatchedLength(), static_cast<int>(row.text.size()));
  }
}

}  // namespace
}  // namespace qrl
