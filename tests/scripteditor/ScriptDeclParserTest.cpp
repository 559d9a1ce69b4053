// The declaration tree of scripts and the completion, type and parameter queries over it.
#include "scripteditor/ScriptDeclParser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "base/SysUtils.h"
#include "base/Utf.h"
#include "os/TempFolder.h"
#include "runtime/QRLStream.h"
#include "runtime/QRLZLib.h"

namespace scriptedit {
namespace {

// Runs small Pascal sources through the parser and checks the declaration tree it builds, then the
// queries answered from that tree. Tests on this fixture have one parser each: Parse fills its
// tree, Child finds an entity by name and Complete turns a completion query into plain rows, so
// Parse comes first. Source lines count from 1, and Parse and Complete share the module -loc-,
// which ties a queried line to the parsed text. Further down, a collecting parser checks reading
// from files and streams, bare entities check declaration texts and ownership, and a full walk
// serves as reference for indexed completion.
class DeclParserTest : public ::testing::Test {
 protected:
  // The line list dies when this returns, so later queries have to be answered from what the
  // parser kept, not from the source.
  void Parse(const String& AText, StringView AModule = u"-loc-") {
    vcl::TStringList lines;
    lines.SetText(AText);
    FPar.Parse(&lines, AModule, true);
  }
  // Looks at direct children only and compares names with their exact case. Of two entities with
  // one name it gives the first, so it cannot reveal a duplicate; a missing name gives null, which
  // callers check before they dereference or use as the expected result.
  TSDParEntity* Child(TSDParEntity* AParent, StringView AName) {
    for (auto* c : AParent->KindPars())
      if (c->NameEnt() == AName) return c;
    return nullptr;
  }
  // Copies the row texts out of the list, which leaves the rows' prefixes and their order open to
  // comparison. The row objects are dropped here; a test that needs the entities calls the parser
  // itself.
  std::vector<String> Complete(StringView AFilter, StringView AIdent, Integer ALine, bool AFromBegin = true) {
    vcl::TStringList out;
    FPar.CorrrectCompletion(AFilter, AIdent, u"", u"-loc-", ALine, AFromBegin, &out);
    std::vector<String> rows;
    for (Integer i = 0; i < out.Count(); ++i) rows.push_back(out.Strings(i));
    return rows;
  }
  TSDPasPar FPar;
};

TEST_F(DeclParserTest, NamesDeclaredTogetherShareTheirType) {
  Parse(u"var a, b: Integer;\n    s: String;\nconst Max = 10; Title: String = 'x';\nbegin end.");
  auto* root = FPar.RootEntity();
  ASSERT_EQ(root->KindPars().size(), 5u);
  for (auto [name, kind, type] : {std::tuple{u"a", stVar, u"Integer"}, {u"b", stVar, u"Integer"},
                                  {u"s", stVar, u"String"}, {u"Max", stConst, u""}, {u"Title", stConst, u"String"}}) {
    auto* e = Child(root, name);
    ASSERT_NE(e, nullptr) << vcl::UTF8Encode(name);
    EXPECT_EQ(e->StatementKind(), kind);
    // An untyped constant such as Max has an empty type; its text goes into ValueEnt instead, as
    // checked below.
    EXPECT_EQ(e->TypeEnt, type);
    EXPECT_EQ(e->ModuleName, u"-loc-");
  }
  EXPECT_EQ(Child(root, u"Max")->ValueEnt, u"10");
  EXPECT_EQ(Child(root, u"s")->StartLineNumber, 2);
}

TEST_F(DeclParserTest, NestedRoutinesTheirParametersLocalsAndEndLines) {
  Parse(u"procedure Outer(x: Integer);\n"   // 1
        u"var total: Integer;\n"            // 2
        u"  procedure Inner(a, b: String);\n"  // 3
        u"  begin\n"                        // 4
        u"    if a = b then begin end;\n"   // 5
        u"  end;\n"                         // 6
        u"var after: Boolean;\n"            // 7
        u"begin\n"                          // 8
        u"  try Inner('', ''); finally end;\n"  // 9
        u"end;\n"                           // 10
        u"function Top: Boolean; begin end;\n");  // 11
  auto* outer = Child(FPar.RootEntity(), u"Outer");
  ASSERT_NE(outer, nullptr);
  EXPECT_EQ(outer->StatementKind(), stProcedure);
  EXPECT_EQ(outer->EndLineNumber, 10);
  auto* inner = Child(outer, u"Inner");
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->EndLineNumber, 6);
  // Parameters that share a type are written out one by one: "a, b: String" comes back as "a:
  // String; b: String".
  EXPECT_EQ(inner->Arguments(), u"(a: String; b: String)");
  EXPECT_EQ(Child(outer, u"total")->StatementKind(), stLocalVar);
  // After the inner body the outer routine receives declarations again.
  ASSERT_NE(Child(outer, u"after"), nullptr);
  EXPECT_EQ(Child(outer, u"after")->StatementKind(), stLocalVar);
  auto* top = Child(FPar.RootEntity(), u"Top");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->TypeEnt, u"Boolean");
  EXPECT_TRUE(Child(outer, u"x")->IsLocalParamAtLine(9, u"-loc-"));
  EXPECT_FALSE(Child(outer, u"x")->IsLocalParamAtLine(10, u"-loc-"));
  EXPECT_FALSE(Child(outer, u"x")->IsLocalParamAtLine(9, u"Other"));
}

TEST_F(DeclParserTest, ClassesEnumerationsAndUses) {
  Parse(u"uses Tools, 'Other.pas';\n"
        u"type\n"
        u"  TColor = (Red, Green, Blue);\n"
        u"  TFoo = class(TBase, IFoo)\n"
        u"  private\n"
        u"    fValue: Integer;\n"
        u"  public\n"
        u"    constructor Create;\n"
        u"    class function Make(A: Integer): TFoo;\n"
        u"    procedure Run;\n"
        u"    property Value: Integer read fValue write fValue;\n"
        u"  end;\n"
        u"var x: Integer; x: String;\n"
        u"begin end.");
  auto* root = FPar.RootEntity();
  EXPECT_EQ(Child(root, u"Tools")->StatementKind(), stUses);
  EXPECT_EQ(Child(root, u"Other.pas")->StatementKind(), stUses);
  // The kept text begins with the opening bracket and stops before the closing one.
  EXPECT_EQ(Child(root, u"TColor")->TypeEnt, u"(Red, Green, Blue");
  auto* foo = Child(root, u"TFoo");
  ASSERT_NE(foo, nullptr);
  EXPECT_EQ(foo->StatementKind(), stClass);
  // The ancestor and the interfaces are joined by a bare comma, without the blank of the source.
  EXPECT_EQ(foo->TypeEnt, u"TBase,IFoo");
  // Five members are declared but four are expected: Create, Make, Run and Value, each looked up
  // below. The private field fValue gets no entity.
  ASSERT_EQ(foo->KindPars().size(), 4u);
  EXPECT_EQ(Child(foo, u"Create")->StatementKind(), stConstructor);
  EXPECT_EQ(Child(foo, u"Make")->StatementKind(), stClassFunction);
  EXPECT_EQ(Child(foo, u"Make")->TypeEnt, u"TFoo");
  EXPECT_EQ(Child(foo, u"Run")->StatementKind(), stProcedure);
  EXPECT_EQ(Child(foo, u"Value")->StatementKind(), stProperty);
  EXPECT_EQ(Child(foo, u"Value")->TypeEnt, u"Integer");
  EXPECT_EQ(Child(foo, u"Run")->NameWithParent(), u"TFoo.Run");
  EXPECT_EQ(Child(foo, u"Run")->FullPath(), u"TFoo.Run");
  // The second declaration of x reuses the first entity.
  EXPECT_EQ(Child(root, u"x")->TypeEnt, u"String");
  // Counting is needed because Child stops at the first match and would not notice a second x.
  EXPECT_EQ(std::count_if(root->KindPars().begin(), root->KindPars().end(),
                          [](auto* AE) { return AE->NameEnt() == u"x"; }),
            1);
}

TEST_F(DeclParserTest, ASyntaxErrorKeepsWhatCameBefore) {
  Parse(u"var a: Integer;\nprocedure P(x: ;\nvar b: Integer;");
  EXPECT_NE(Child(FPar.RootEntity(), u"a"), nullptr);
  EXPECT_EQ(Child(FPar.RootEntity(), u"b"), nullptr);
  EXPECT_NE(FPar.LastError().find(u"expected"), String::npos);
}

// Routines nested deeper than any script may be (a text the compiler refuses too) end the parse as
// a syntax error does, instead of being followed down until the stack runs out.
TEST_F(DeclParserTest, RoutinesNestedBeyondAnyScriptEndTheParse) {
  String text = u"var a: Integer;\n";
  // No heading is followed by a body, so each procedure is a local declaration of the one before
  // it and the depth grows with k.
  for (int k = 0; k < 100000; ++k) text += u"procedure P" + vcl::IntToStr(k) + u";\n";
  Parse(text);
  EXPECT_EQ(FPar.LastError(), u"Nesting too deep");
  EXPECT_NE(Child(FPar.RootEntity(), u"a"), nullptr);
  EXPECT_EQ(Complete(u"P0", u"", 3), std::vector<String>{u"P0"});
  // Nesting that a script may have is read whole.
  String nested;
  for (int k = 0; k < 150; ++k) nested += u"procedure Q" + vcl::IntToStr(k) + u";\n";
  // Bodies close the routines from the inside out: the first one belongs to Q149, the last one to
  // Q0.
  for (int k = 0; k < 150; ++k) nested += u"begin end;\n";
  Parse(nested + u"begin end.");
  // The same parser reported an error just above, so the empty text also shows that a new parse
  // clears the old message.
  EXPECT_EQ(FPar.LastError(), u"");
}

TEST_F(DeclParserTest, MemberCompletionListsTheClassBeforeItsAncestors) {
  Parse(u"type\n"
        u"  TBar = class\n    procedure BarRun;\n    property Count: Integer read f;\n  end;\n"
        u"  TFoo = class(TBar)\n    procedure FooRun;\n  end;\n"
        u"var obj: TFoo;\nbegin end.");
  EXPECT_EQ(Complete(u"", u"obj", 10), (std::vector<String>{u"00FooRun", u"01BarRun", u"01Count"}));
  // The filter is held against the bare name and ignores case: "c" finds Count although the row
  // reads "01Count".
  EXPECT_EQ(Complete(u"c", u"obj", 10), (std::vector<String>{u"01Count"}));
  EXPECT_EQ(Complete(u"", u"", 10), (std::vector<String>{u"TBar", u"TFoo", u"obj"}));
  String chain, type;
  FPar.ResolveIdentifierType(u"obj", 10, u"", chain, type);
  EXPECT_EQ(type, u"TFoo");
  // The chain lists classes with the same two-digit distance, parted by semicolons. The 13
  // characters compared are "00TFoo" (6), the semicolon (1) and "01TBar" (6); what may follow is
  // left open.
  EXPECT_EQ(chain.substr(0, 13), u"00TFoo;01TBar");
}

// A qualifier is resolved name by name however many names a line chains before the caret.
TEST_F(DeclParserTest, AQualifierOfManyNamesIsResolvedNameByName) {
  Parse(u"type\n"
        u"  TNode = class\n    property Next: TNode read f;\n    property Value: Integer read g;\n  end;\n"
        u"var node: TNode;\nbegin end.");
  // Next has the type of its own class, so the answer is the same at any length. With 50000 names
  // the qualifier is 250004 characters long, and resolving it by one nested call per name would
  // need as many stack frames.
  for (const int names : {1, 3, 50000}) {
    String qualifier = u"node";
    for (int k = 0; k < names; ++k) qualifier += u".Next";
    EXPECT_EQ(Complete(u"", qualifier, 10), (std::vector<String>{u"00Next", u"00Value"})) << names;
  }
  EXPECT_EQ(Complete(u"", u"node.Value.Next", 10), std::vector<String>{}) << "an Integer has no members";
  // An empty name between two dots ends the resolution; it is not skipped.
  EXPECT_EQ(Complete(u"", u"node..Next", 10), std::vector<String>{});
}

TEST_F(DeclParserTest, CompletionFiltersAndLocalsByLine) {
  Parse(u"var TabControl: Integer; Stab: Integer;\n"  // 1
        u"procedure P;\n"                              // 2
        u"var tabLocal: Integer;\n"                    // 3
        u"begin\n"                                     // 4
        u"end;\n"                                      // 5
        u"begin end.");
  struct Row { const char16_t* Filter; bool FromBegin; Integer Line; std::vector<String> Expected; };
  const Row rows[] = {
      {u"tab", true, 4, {u"TabControl", u" tabLocal"}},
      {u"tab", true, 6, {u"TabControl"}},
      {u"tab", false, 6, {u"TabControl", u"Stab"}},
      {u"zz", false, 4, {}},
  };
  for (const auto& r : rows)
    EXPECT_EQ(Complete(r.Filter, u"", r.Line, r.FromBegin), r.Expected) << vcl::UTF8Encode(r.Filter) << r.Line;
}

TEST_F(DeclParserTest, ARepeatedQueryAnswersFromTheKeptResult) {
  Parse(u"var Alpha: Integer;\nbegin end.");
  vcl::TStringList out;
  EXPECT_TRUE(FPar.CorrrectCompletion(u"alpha", u"", u"", u"-loc-", 2, true, &out));
  // A kind that is never listed, set behind the parser's back, shows whether the tree is walked again.
  auto* alpha = FPar.RootEntity()->KindPars()[0];
  alpha->SetStatementKind(stUses);
  // The same filter, module and line as before: Alpha is still listed although its kind would now
  // keep it out, so the tree was not walked again.
  EXPECT_TRUE(FPar.CorrrectCompletion(u"alpha", u"", u"", u"-loc-", 2, true, &out));
  ASSERT_EQ(out.Count(), 1);
  EXPECT_EQ(out.Strings(0), u"Alpha");
  // Another line makes it another query. The walk now meets the changed kind and finds nothing,
  // which gives False and an emptied list.
  EXPECT_FALSE(FPar.CorrrectCompletion(u"alpha", u"", u"", u"-loc-", 3, true, &out));
  EXPECT_EQ(out.Count(), 0);
  // A change of the tree drops the kept answer.
  alpha->SetStatementKind(stVar);
  EXPECT_TRUE(FPar.CorrrectCompletion(u"alpha", u"", u"", u"-loc-", 4, true, &out));
  // Constructing the entity with a parent hangs it into the tree, and the root owns it from then
  // on. The query after it equals the one before, so the second row proves that the addition
  // discarded the kept answer.
  auto* late = new TSDParEntity(FPar.RootEntity());
  late->SetStatementKind(stVar);
  late->SetNameEnt(u"AlphaLate");
  EXPECT_TRUE(FPar.CorrrectCompletion(u"alpha", u"", u"", u"-loc-", 4, true, &out));
  EXPECT_EQ(out.Count(), 2);
  EXPECT_THROW(FPar.CorrrectCompletion(u"", u"", u"", u"", 1, true, nullptr), std::invalid_argument);
}

TEST_F(DeclParserTest, UsedModulesAreLoadedWhenTheyHaveMoreThanOneLine) {
  struct Modules {
    std::vector<String> asked;
    void Get(const String& AName, vcl::TStrings* AStream) {
      asked.push_back(AName);
      // Two lines against one is the whole difference between the units: both are asked for, but
      // the declarations of Short are passed over.
      if (AName == u"Long") AStream->SetText(u"var FromLong: Integer;\nbegin end.");
      if (AName == u"Short") AStream->SetText(u"var FromShort: Integer;");
    }
  } modules;
  // Has to be set before Parse, which fetches the units while it runs. The handler points at a
  // local object, so the parser must not parse again once this test has ended.
  FPar.OnGetUsesStreamEvent = TSDGetUsesStreamEvent(&modules, &Modules::Get);
  auto& asked = modules.asked;
  Parse(u"uses Long, Short;\nbegin end.");
  EXPECT_EQ(asked, (std::vector<String>{u"Long", u"Short"}));
  ASSERT_NE(Child(FPar.RootEntity(), u"FromLong"), nullptr);
  EXPECT_EQ(Child(FPar.RootEntity(), u"FromLong")->ModuleName, u"Long");
  EXPECT_EQ(Child(FPar.RootEntity(), u"FromShort"), nullptr);
  FPar.ClearEntitiesByUnitName(u"-loc-");
  // FromLong carries the module name Long, yet it goes too: clearing a module takes along what was
  // loaded through its uses clause.
  EXPECT_TRUE(FPar.RootEntity()->KindPars().empty());
}

TEST_F(DeclParserTest, ParametersOfRoutinesAndMembers) {
  Parse(u"type TFoo = class\n  function Sum(a: Integer; b: String): Boolean;\nend;\n"
        u"function Check(a: Integer; b: String): Boolean;\nbegin end;\n"
        u"var f: TFoo;\nbegin end.");
  EXPECT_EQ(Child(FPar.RootEntity(), u"Check")->Arguments(), u"(a: Integer; b: String): Boolean");
  // The name is found regardless of case, and the result type follows the parameters.
  EXPECT_EQ(FPar.GetParameters(u"check", 7), u"(a: Integer; b: String): Boolean");
  EXPECT_EQ(FPar.GetParameters(u"f.Sum", 7), u"(a: Integer; b: String): Boolean");
  EXPECT_EQ(FPar.GetParameters(u"", 7), u"");
  // The variable in front of the dot is replaced by its type, so the text names the member's
  // declaring class.
  EXPECT_EQ(FPar.CorrectTextForNameFull(u"f.Sum"), u"TFoo.Sum");
}

TEST_F(DeclParserTest, EntitiesFromFunctionHeads) {
  struct Row { const char16_t* Head; const char16_t* Name; const char16_t* Param; const char16_t* Type; };
  const Row rows[] = {
      {u"Round(X: Numeric): Numeric", u"Round", u"(X: Numeric)", u"Numeric"},
      {u"  Upper(S: String) : String", u"Upper", u"(S: String)", u"String"},
      {u"Now: TDateTime", u"Now", u"", u"TRUE"},
      {u"Beep", u"Beep", u"", u""},
  };
  for (const auto& r : rows) {
    auto* e = FPar.CreateNewEntityByHeadFunc(u"-func-", r.Head);
    ASSERT_NE(e, nullptr) << vcl::UTF8Encode(r.Head);
    EXPECT_EQ(e->NameEnt(), r.Name);
    EXPECT_EQ(e->Param, r.Param);
    EXPECT_EQ(e->TypeEnt, r.Type);
    EXPECT_EQ(e->ModuleName, u"-func-");
  }
  // A head has to start with the routine's name. One with the keyword in front, or with no name at
  // all, gives null.
  EXPECT_EQ(FPar.CreateNewEntityByHeadFunc(u"-func-", u"function Foo(a: Numeric)"), nullptr);
  EXPECT_EQ(FPar.CreateNewEntityByHeadFunc(u"-func-", u"(x)"), nullptr);
}

// Collects the used modules' names.
class UsesCollector : public TSimplePasParser {
 public:
  // Nothing empties this between runs, so a collector used twice would hold the names of both
  // sources; the tests take a new one for each source.
  std::vector<String> Uses;

 protected:
  void UsesItem() override { Uses.emplace_back(Lexer().Token()); }
};

TEST(SimplePasParserSources, AFileInTheDefaultAnsiPageOrAUtf16Stream) {
  const ostest::TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  // In the Windows pages 1250 and 1252 alike, 0x8A is Š and 0xE1 is á. The bytes are not valid
  // UTF-8, so the right name shows that the file was read through an ANSI page. Binary mode writes
  // them unchanged.
  std::ofstream(folder.Native("unit.pas"), std::ios::binary) << "uses \x8A\xE1rka, Jiri;\nbegin end.";
  UsesCollector fromFile;
  EXPECT_TRUE(fromFile.Run(folder / "unit.pas", nullptr));
  EXPECT_EQ(fromFile.Uses, (std::vector<String>{u"Šárka", u"Jiri"}));
  EXPECT_THROW(fromFile.Run(folder / "missing.pas", nullptr), vcl::EFOpenError);

  // A stream is read from its position as UTF-16.
  const String text = u"uses Čeněk; begin end.";
  qrl::TQRLMemoryStream stream;
  // Two bytes make one UTF-16 unit in front of the text. A reader that started at 0 instead of the
  // stream's position would see it glued to "uses".
  stream.WriteBuffer("xx", 2);
  stream.WriteBuffer(text.data(), static_cast<vcl::Int64>(text.size() * 2));
  stream.SetPosition(2);
  UsesCollector fromStream;
  // No such file exists; a given stream is read in its place.
  EXPECT_TRUE(fromStream.Run(u"ignored.pas", &stream));
  EXPECT_EQ(fromStream.Uses, std::vector<String>{u"Čeněk"});
}

// The source is the rest of any stream: nothing from a position past the end or before the
// beginning, everything from a stream that learns its end only by reading (a decompression stream).
TEST(SimplePasParserSources, TheRestOfAnyStream) {
  const String text = u"uses Čeněk; begin end.";
  qrl::TQRLMemoryStream plain, packed;
  plain.WriteBuffer(text.data(), static_cast<vcl::Int64>(text.size() * 2));
  plain.SetPosition(0);
  qrl::QRLZLibFunc::Compress(&plain, &packed, 0, 2);
  // Writing leaves the position behind the data, so it goes back to the start before the stream is
  // read.
  packed.SetPosition(0);
  qrl::TQRLZDecompressionStream unpacked(packed);
  UsesCollector fromUnpacked;
  EXPECT_TRUE(fromUnpacked.Run(u"ignored.pas", &unpacked));
  EXPECT_EQ(fromUnpacked.Uses, std::vector<String>{u"Čeněk"});
  // The text takes 44 bytes, so 1000 lies past its end. The other position is chosen for the
  // arithmetic: 44 minus it exceeds the largest Int64, so a plain "size minus position" would
  // overflow.
  for (const vcl::Int64 at : {vcl::Int64{1000}, std::numeric_limits<vcl::Int64>::min() + 1}) {
    plain.SetPosition(at);
    UsesCollector outside;
    outside.Run(u"ignored.pas", &plain);
    EXPECT_EQ(outside.Uses, std::vector<String>{}) << at;
  }
}

TEST(DeclEntityTest, DeclarationTextsOfRegisteredMethods) {
  struct Row { const char16_t* Param; const char16_t* Kind; const char16_t* Formal; const char16_t* Result; };
  // The three queries cut one declaration text apart: the leading word, what stands between the
  // brackets, and the type after the last colon. Text without a leading keyword gives three empty
  // parts.
  const Row rows[] = {
      {u"function Add(a: Integer; b: Integer): Integer", u"function", u"a: Integer; b: Integer", u"Integer"},
      {u"procedure Run(x: String)", u"procedure", u"x: String", u""},
      {u"function Count: Integer", u"function", u"", u"Integer"},
      {u"Broken", u"", u"", u""},
  };
  for (const auto& r : rows) {
    TSDParEntity e;
    e.SetStatementKind(stMethod);
    e.Param = r.Param;
    EXPECT_EQ(e.ParamTypeMethod(), r.Kind);
    EXPECT_EQ(e.ParamFormalParMethod(), r.Formal);
    EXPECT_EQ(e.ParamResultMethod(), r.Result);
  }
}

TEST(DeclEntityTest, ParentsOwnTheirChildren) {
  TSDParEntity root;
  auto* a = new TSDParEntity(&root);
  auto* b = new TSDParEntity(&root);
  auto* c = new TSDParEntity(a);
  EXPECT_EQ(c->Level(), 2);
  // Moving takes the child out of the old parent's list as well as adding it to the new one;
  // otherwise both would own it.
  c->SetParent(b);
  EXPECT_TRUE(a->KindPars().empty());
  EXPECT_EQ(b->KindPars().size(), 1u);
  // The deleted child also leaves its parent's list. The root on the stack frees what it still
  // holds at the end of the test, so an entry left behind would be freed twice.
  delete b;  // frees c with it
  EXPECT_EQ(root.KindPars().size(), 1u);
}

}  // namespace
}  // namespace scriptedit

namespace scriptedit {
namespace {

// Completion from the start of names answers from an index; the full walk (used for names that
// contain the filter) is the reference it must agree with, row for row.
TEST(DeclIndexTest, CompletionFromTheStartAgreesWithAFullWalk) {
  TSDPasPar par;
  vcl::TStringList lines;
  lines.SetText(
      u"type TFoo = class\n"                          // 1
      u"  procedure Act(aOpen: Integer);\n"           // 2
      u"end;\n"                                       // 3
      u"var alpha, beta: Integer;\n"                  // 4
      u"procedure Outer(aOut: Integer);\n"            // 5
      u"var aLocal: Integer;\n"                       // 6
      u"  procedure Inner(aIn: String);\n"            // 7
      u"  var aDeep: Integer;\n"                      // 8
      u"  begin\n"                                    // 9
      u"  end;\n"                                     // 10
      u"begin\n"                                      // 11
      u"end;\n"                                       // 12
      u"function After(aLast: Integer): Integer;\n"   // 13
      u"begin\n"                                      // 14
      u"end;\n"                                       // 15
      u"begin end.");
  par.Parse(&lines, u"-loc-", true);
  for (const char16_t* filter : {u"", u"a", u"AL", u"in", u"zz"}) {
    // The source has 16 lines, so 0 and 17 also ask just outside it.
    for (Integer line = 0; line <= 17; ++line) {
      vcl::TStringList fromStart, containing;
      par.CorrrectCompletion(filter, u"", u"", u"-loc-", line, true, &fromStart);
      par.CorrrectCompletion(filter, u"", u"", u"-loc-", line, false, &containing);
      std::vector<String> expected, got;
      const String upper = vcl::UpperCase(filter);
      for (Integer i = 0; i < containing.Count(); ++i) {
        auto* e = static_cast<TSDParEntity*>(containing.Objects(i));
        // Matches the entity's name, not the row text, because rows of locals begin with a blank.
        // Searching backwards from position 0 can only hit at the very start, which makes this a
        // prefix test.
        if (vcl::UpperCase(e->NameEnt()).rfind(upper, 0) == 0) expected.push_back(containing.Strings(i));
      }
      for (Integer i = 0; i < fromStart.Count(); ++i) got.push_back(fromStart.Strings(i));
      EXPECT_EQ(got, expected) << vcl::UTF8Encode(filter) << " at line " << line;
    }
  }
  // Spot checks of what the walk gives: inside Inner its own and Outer's locals, the open method's
  // parameter everywhere after its declaration.
  vcl::TStringList rows;
  par.CorrrectCompletion(u"a", u"", u"", u"-loc-", 9, true, &rows);
  std::vector<String> texts;
  for (Integer i = 0; i < rows.Count(); ++i) texts.push_back(rows.Strings(i));
  EXPECT_EQ(texts, (std::vector<String>{u" aOpen", u"alpha", u" aOut", u" aLocal", u" aIn", u" aDeep", u"After"}));
}

}  // namespace
}  // namespace scriptedit
