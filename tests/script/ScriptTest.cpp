// The script object: compile errors with their positions, run-time error reporting, the frame
// limit, terminating, evaluating, calling routines from native code, variables by name, the item
// list through parent scripts and the call stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ScriptFixture.h"
#include "base/SysUtils.h"
#include "script/ScriptClasses.h"
#include "script/ScriptTexts.h"
#include "script/ScriptStatements.h"

namespace {

using scripttest::ScriptFixture;
using script::TfsScript;

std::string ScriptU8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

// ---- compile errors ----

struct CompileErrorCase {
  const char* Name;
  const char* Source;
  const char* Pos;
  const char* Message;
};

const CompileErrorCase kCompileErrors[] = {
    {"Undeclared", "var i: Integer;\nbegin\n  i := j + 1;\nend.", "3:8", "Undeclared identifier: 'j'"},
    {"MissingSemicolon", "var i: Integer;\nbegin\n  i := 1\n  i := 2\nend.", "4:3", "';' expected"},
    {"TextIntoInteger", "var i: Integer;\nbegin\n  i := 'a';\nend.", "3:5", "Incompatible types"},
    {"MixedOperands", "var b: Boolean;\nbegin\n  b := 'a' = True;\nend.", "3:12", "Incompatible types"},
    {"UnterminatedText", "begin\n  WriteLn('abc);\nend.", "2:11", "Unterminated string"},
    {"UnknownType", "var x: TNothing;\nbegin end.", "1:8", "Unknown type: 'TNothing'"},
    {"VariableIsNoType", "var a: Integer;\nvar b: a;\nbegin end.", "2:8", "Unknown type: 'a'"},
    {"EnumerationValueIsNoType", "type TC = (Red, Green);\nvar b: Red;\nbegin end.", "2:8", "Unknown type: 'Red'"},
    {"TooManyArguments", "begin\n  WriteLn(Length('a', 'b'));\nend.", "2:11", "Too many actual parameters"},
    {"MissingArgument", "begin\n  WriteLn(Copy('abc', 1));\nend.", "2:11", "Not enough actual parameters"},
    {"VarParameterNeedsVariable", "begin\n  Inc(3);\nend.", "2:7", "Variable required"},
    {"BreakOutsideLoop", "begin\n  Break;\nend.", "2:3", "BREAK outside a loop"},
    {"RaiseOutsideAnExceptPart", "begin\n  try\n  finally raise end;\nend.", "3:11", "RAISE outside an except part"},
    {"ConditionNotBoolean", "begin\n  if 1 then WriteLn('x');\nend.", "2:6", "Boolean expression expected"},
    {"AssignToConstant", "const C = 1;\nbegin\n  C := 2;\nend.", "3:3", "Cannot assign to a read-only item"},
    {"Redeclared", "var a: Integer;\nvar a: string;\nbegin end.", "2:5", "Identifier redeclared: 'a'"},
    {"MissingEnd", "begin\n  WriteLn('x');\n", "3:1", "'END' expected"},
    {"UnitNotFound", "uses Missing;\nbegin end.", "1:13", "Unit 'Missing' not found"},
    {"BadCharacter", "begin\n  ?\nend.", "2:3", "Invalid character"},
    {"ConstantThatFails", "const A = 1;\nconst C = 10 div (A - 1);\nbegin end.", "2:11", "Division by zero"},
    {"InitialValueThatFails", "var v: Variant = 'x';\nvar i: Integer = v + 1;\nbegin end.", "2:18", "Could not convert variant of type (UnicodeString) into type (Double)"},
    {"DefaultThatFails", "procedure P(a: Integer = 1 div 0);\nbegin end;\nbegin end.", "1:26", "Division by zero"},
    {"TooManyIndexes", "var m: array[1..2, 1..2] of Integer;\nbegin m[1, 2, 3] := 0 end.", "2:13", "Too many indexes"},
    {"ArrayTooLarge", "var m: array[1..2000, 1..2000] of Integer;\nbegin end.", "1:8", "Array bounds out of range"},
    {"VariablesTooLarge", "var a, b, c, d: array[0..1000000] of Integer;\n    e: array[0..1000000] of Integer;\nbegin end.", "2:5", "Variables too large"},
    {"UnknownField", "type TR = record a: Integer end;\nvar r: TR;\nbegin r.b := 1 end.", "3:9", "Undeclared identifier: 'b'"},
    {"RecordHoldingItself", "type TR = record a: Integer; b: array[1..2] of TR end;\nbegin end.", "1:33", "A record cannot hold itself"},
    {"DuplicateField", "type R = record a, b: Integer; a: string end;\nbegin end.", "1:32", "Duplicate field: 'a'"},
    {"RecordsOfDifferentTypes", "type TA = record x: Integer end; TB = record x: Integer end;\nvar a: TA; b: TB;\nbegin a := b end.", "3:9", "Incompatible types"},
    {"StaticArraysOfOtherLength", "var a: array[1..3] of Integer; b: array[0..3] of Integer;\nbegin a := b end.", "2:9", "Incompatible types"},
    {"ArrayForARecordParameter", "type TR = record x: Integer end;\nprocedure P(r: TR); begin end;\nvar a: array of Integer;\nbegin P(a) end.", "4:9", "Incompatible types"},
    {"SetLengthOfAStaticArray", "var a: array[1..3] of Integer;\nbegin SetLength(a, 5) end.", "2:17", "Dynamic array or text expected"},
    {"SetLengthTooManyLengths", "var a: array of Integer;\nbegin SetLength(a, 5, 5) end.", "2:23", "Too many lengths"},
    {"RaiseANumber", "begin\n  raise 5;\nend.", "2:9", "Exception object expected"},
    {"HandlerOfANonExceptionClass", "begin\n  try except on E: TObject do end;\nend.", "2:20", "Exception class expected: 'TObject'"},
    {"HandlerVariableOutsideItsHandler", "begin\n  try except on E: Exception do ; end;\n  WriteLn(E.Message);\nend.", "3:11", "Undeclared identifier: 'E'"},
    {"WritingIntoAFunctionsRecordInWith", "type TR = record x: Integer end;\nfunction F: TR; begin end;\nbegin with F do x := 1 end.", "3:17", "Cannot assign to a read-only item"},
    {"VarParameterFromAFunctionsRecordInWith", "type TR = record x: Integer end;\nfunction F: TR; begin end;\nbegin with F do Inc(x) end.", "3:21", "Variable required"},
    {"RecordsCompared", "type TR = record x: Integer end;\nvar a, b: TR;\nbegin if a = b then end.", "3:12", "Records and arrays cannot be compared"},
    {"StaticArraysCompared", "var a, b: array[1..3] of Integer;\nbegin if (a[1] = b[1]) and (a <> b) then end.", "2:31", "Records and arrays cannot be compared"},
    {"DynamicArraysCompared", "var a, b: array of Integer;\nbegin WriteLn(a = b) end.", "2:17", "Records and arrays cannot be compared"},
    {"RecordElementsCompared", "type TR = record x: Integer end;\nvar m: array[1..2] of TR;\nbegin if m[1] <> m[2] then end.", "3:15", "Records and arrays cannot be compared"},
    {"FunctionsRecordCompared", "type TR = record x: Integer end;\nfunction F: TR; begin end;\nvar r: TR;\nbegin if F = r then end.", "4:12", "Records and arrays cannot be compared"},
    {"RecordWithInitialValue", "type TR = record x: Integer end;\nvar r: TR = 1;\nbegin end.", "2:11", "Records and arrays take no initial value"},
    {"IntegerBeyondInt64", "var k: Int64;\nbegin k := 9223372036854775808 end.", "2:12", "Integer constant too large"},
    {"IntegerBelowInt64", "var k: Int64;\nbegin k := -9223372036854775809 end.", "2:13", "Integer constant too large"},
    {"ArrayBoundsReversed", "var m: array[5..1] of Integer;\nbegin end.", "1:8", "Array bounds out of range"},
};

class CompileErrors : public ScriptFixture, public ::testing::WithParamInterface<CompileErrorCase> {};

TEST_P(CompileErrors, NameUnitLineAndColumnAndLeaveNothingBehind) {
  FProg.Lines()->SetText(vcl::Utf8ToString(GetParam().Source));
  ASSERT_FALSE(FProg.Compile());
  EXPECT_EQ(ScriptU8(FProg.ErrorPos()), GetParam().Pos);
  EXPECT_EQ(ScriptU8(FProg.ErrorMsg()), GetParam().Message);
  EXPECT_EQ(ScriptU8(FProg.ErrorUnit()), "Main");
  EXPECT_EQ(FProg.Count(), 0) << "the items of a failed program are gone";
  EXPECT_EQ(FProg.Statement()->Count(), 0);
  for (vcl::Integer line = 1; line <= 5; ++line)
    EXPECT_FALSE(FProg.IsExecutableLine(line, u"Main")) << "line " << line << " of a failed program";
}

INSTANTIATE_TEST_SUITE_P(Table, CompileErrors, ::testing::ValuesIn(kCompileErrors),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ScriptFixture, DeepNestingIsACompileErrorNotACrash) {
  std::string deep = "var i: Integer;\nbegin i := " + std::string(5000, '(') + "1" + std::string(5000, ')') + " end.";
  FProg.Lines()->SetText(vcl::Utf8ToString(deep));
  EXPECT_FALSE(FProg.Compile());
  EXPECT_EQ(ScriptU8(FProg.ErrorMsg()), "Nesting too deep");
  std::string longSum = "var i: Integer;\nbegin i := 1";
  for (int k = 0; k < 5000; ++k) longSum += " + 1";
  FProg.Lines()->SetText(vcl::Utf8ToString(longSum + " end."));
  EXPECT_FALSE(FProg.Compile());
  EXPECT_EQ(ScriptU8(FProg.ErrorMsg()), "Expression too long");
  std::string nestedRoutines;
  for (int k = 0; k < 3000; ++k) nestedRoutines += "procedure P" + std::to_string(k) + ";\n";
  FProg.Lines()->SetText(vcl::Utf8ToString(nestedRoutines));
  EXPECT_FALSE(FProg.Compile());
  EXPECT_EQ(ScriptU8(FProg.ErrorMsg()), "Nesting too deep");
}

TEST_F(ScriptFixture, SuccessfulCompileClearsTheErrorAndUnitsComeFromOnGetUnit) {
  FProg.Lines()->SetText(u"begin x end.");
  ASSERT_FALSE(FProg.Compile());
  FHost.OnGetUnit = [](TfsScript*, const vcl::String& AName, vcl::String& AText) {
    if (vcl::SameText(AName, u"Lib")) AText = u"function Twice(i: Integer): Integer; begin Result := i * 2 end; end.";
  };
  EXPECT_EQ(RunText("uses Lib;\nbegin WriteLn(Twice(21)) end."), "42\n");
  EXPECT_TRUE(FProg.ErrorMsg().empty());
  EXPECT_TRUE(FProg.ErrorPos().empty());
}

// A program's own declaration hides the host's item of its name, a type as a variable does; the
// host's items stay as they were.
TEST_F(ScriptFixture, DeclarationsOfAProgramHideTheHostsItemsOfTheirNames) {
  FHost.AddType(u"TCode", script::fvtFloat);
  FHost.AddVariable(u"Amount", u"String", vcl::Variant(u"host"));
  struct Row {
    const char* Source;
    const char* Output;
  };
  const Row rows[] = {
      {"type TCode = String;\nvar c: TCode;\nbegin c := 'abc'; WriteLn(c) end.", "abc\n"},
      {"type Amount = Integer;\nvar a: Amount;\nbegin a := 7; WriteLn(a + 1) end.", "8\n"},
      {"type Amount = (aOne, aTwo);\nvar a: Amount;\nbegin a := aTwo; WriteLn(Ord(a)) end.", "1\n"},
      {"type TPart = (TCode, Amount);\nvar p: TPart;\nbegin p := Amount; WriteLn(Ord(p), Ord(TCode)) end.",
       "10\n"},
      {"type TCode = record X: Integer end;\nvar a: TCode;\nbegin a.X := 7; WriteLn(a.X) end.", "7\n"},
  };
  for (const Row& r : rows) EXPECT_EQ(RunText(r.Source), r.Output) << r.Source;
  FProg.Clear();
  EXPECT_EQ(FHost.FindType(u"TCode"), script::fvtFloat);
  EXPECT_EQ(ScriptU8(FHost.GetVariables(u"Amount").AsString()), "host");
}

// ---- run-time errors ----

struct ErrorReport {
  std::string Unit, Pos, Message;
};

// Once, also when the handler runs script code of its own (a debugger showing the program's
// values, calling one of its routines): that code's blocks start afresh, yet the error on its way
// out was reported already.
TEST_F(ScriptFixture, OnErrorFiresOnceWithTheInnermostPosition) {
  const std::pair<const char*, std::function<void(TfsScript&)>> inHandler[] = {
      {"Nothing", [](TfsScript&) {}},
      {"Evaluate", [](TfsScript& AProg) { AProg.Evaluate(u"Seen + 1"); }},
      {"Modify", [](TfsScript& AProg) { AProg.Modify(u"Seen", u"Seen + 1"); }},
      {"CallFunction", [](TfsScript& AProg) { AProg.CallFunction(u"Look", vcl::VarArrayOf({})); }},
  };
  for (const auto& row : inHandler) {
    const auto& work = row.second;  // a lambda may not take a structured binding (clang 14)
    SCOPED_TRACE(row.first);
    std::vector<ErrorReport> reports;
    FHost.OnError = [&](TfsScript*, const vcl::String& AUnit, const vcl::String& APos,
                        const vcl::String& AMsg) {
      reports.push_back({ScriptU8(AUnit), ScriptU8(APos), ScriptU8(AMsg)});
      work(FProg);
    };
    std::string out = RunText(
        "function Inner(d: Integer): Integer;\n"
        "begin\n"
        "  Result := 10 div d;\n"
        "end;\n"
        "procedure Outer;\n"
        "begin\n"
        "  if True then\n"
        "    WriteLn(Inner(0));\n"
        "end;\n"
        "var Seen: Integer;\n"
        "procedure Look; begin Seen := Seen + 1 end;\n"
        "begin\n"
        "  Outer;\n"
        "end.");
    EXPECT_EQ(out.substr(0, 24), "RAISED: Division by zero");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].Unit, "Main");
    EXPECT_EQ(reports[0].Pos, "3:3");
    EXPECT_EQ(reports[0].Message.substr(0, 16), "Division by zero");
  }
}

TEST_F(ScriptFixture, AnElementOutsideTheBoundsInABlockOfElementStatementsIsReportedAtItsStatement) {
  std::vector<ErrorReport> reports;
  FHost.OnError = [&](TfsScript*, const vcl::String& AUnit, const vcl::String& APos, const vcl::String& AMsg) {
    reports.push_back({ScriptU8(AUnit), ScriptU8(APos), ScriptU8(AMsg)});
  };
  std::string out = RunText(
      "type TItem = record Key, Value: Integer; end;\n"
      "var a: array of TItem; b: array of Integer; i: Integer;\n"
      "begin\n"
      "  SetLength(a, 4); SetLength(b, 3);\n"
      "  for i := 0 to 5 do begin\n"
      "    a[i].Key := i;\n"
      "    b[a[i].Key] := b[a[i].Key] + i;\n"
      "  end;\n"
      "end.");
  EXPECT_EQ(out, "RAISED: Variant or safe array index out of bounds");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Pos, "7:5") << "b[3] is the first element outside its bounds";
  EXPECT_EQ(FProg.Evaluate(u"a[3].Key").AsInteger(), 3);
}

TEST_F(ScriptFixture, AnErrorRaisedAgainIsReportedAtTheRaise) {
  std::vector<ErrorReport> reports;
  FHost.OnError = [&](TfsScript*, const vcl::String& AUnit, const vcl::String& APos, const vcl::String& AMsg) {
    reports.push_back({ScriptU8(AUnit), ScriptU8(APos), ScriptU8(AMsg)});
  };
  std::string out = RunText(
      "var z: Integer;\n"
      "begin\n"
      "  try\n"
      "    z := 1 div z;\n"
      "  except\n"
      "    WriteLn('handled');\n"
      "    raise;\n"
      "  end;\n"
      "end.");
  EXPECT_EQ(out.substr(0, 33), "handled\nRAISED: Division by zero");
  ASSERT_EQ(reports.size(), 2u);  // where it first failed, then where it was raised again
  EXPECT_EQ(reports[0].Pos, "4:5");
  EXPECT_EQ(reports[1].Pos, "7:5");
  EXPECT_EQ(reports[1].Message.substr(0, 16), "Division by zero");
}

TEST_F(ScriptFixture, ExceptionCarriesOneScriptingCallStackInnermostFirst) {
  std::string out = RunText(
      "procedure C; begin RaiseException('deep') end;\n"
      "procedure B; begin C end;\n"
      "procedure A; begin B end;\n"
      "begin A end.");
  ASSERT_EQ(out.rfind("RAISED: deep", 0), 0u) << out;
  try {
    FProg.Execute();
    FAIL() << "no exception";
  } catch (const vcl::Exception& e) {
    std::string m = ScriptU8(e.Message());
    auto block = m.find("scripting callstack:");
    ASSERT_NE(block, std::string::npos) << m;
    EXPECT_EQ(block, m.rfind("scripting callstack:")) << "exactly one block";
    // One line per step, the innermost first: the call of RaiseException in C, then C in B, ...
    std::vector<std::string> lines;
    for (size_t p = m.find("\r\n", block); p != std::string::npos;) {
      size_t q = m.find("\r\n", p + 2);
      std::string line = m.substr(p + 2, q == std::string::npos ? std::string::npos : q - p - 2);
      if (!line.empty()) lines.push_back(line);
      p = q;
    }
    ASSERT_EQ(lines.size(), 4u) << m;
    EXPECT_EQ(lines[0], "C (Main):  .RaiseException (1:20)");
    EXPECT_EQ(lines[1], "B (Main):  C (2:20)");
    EXPECT_EQ(lines[3], "TfsScript.Execute (Main):  A (4:7)");
  }
  EXPECT_EQ(FContext.FrameStackTop(), -1);
  EXPECT_EQ(FContext.CallstackTop(), -1);
}

// The lines of the scripting call stack that a message carries, innermost first; empty without one.
std::vector<std::string> CallstackLines(const std::string& AMessage) {
  std::vector<std::string> lines;
  auto block = AMessage.find("scripting callstack:");
  if (block == std::string::npos) return lines;
  for (size_t p = AMessage.find("\r\n", block); p != std::string::npos;) {
    size_t q = AMessage.find("\r\n", p + 2);
    std::string line = AMessage.substr(p + 2, q == std::string::npos ? std::string::npos : q - p - 2);
    if (!line.empty()) lines.push_back(line);
    p = q;
  }
  return lines;
}

// The standard routines work on their evaluated arguments without the routine step's parameters;
// their errors still name every call that was on its way, the innermost first, once.
TEST_F(ScriptFixture, ErrorsOfStandardRoutinesNameEveryCallOnItsWay) {
  struct TCase {
    const char* Program;
    const char* Message;
    std::vector<std::string> Lines;
  };
  const TCase cases[] = {
      {"begin WriteLn(Chr(70000)) end.", "Range check error",
       {"TfsScript.Execute (Main):  Char.Chr (1:15)", "TfsScript.Execute (Main):  .WriteLn (1:7)"}},
      {"var s: string; begin s := 'ab'; WriteLn(Chr(Ord(s[5]))) end.", "Range check error",
       {"TfsScript.Execute (Main):  Integer.Ord (1:45)", "TfsScript.Execute (Main):  Char.Chr (1:41)",
        "TfsScript.Execute (Main):  .WriteLn (1:33)"}},
      {"begin WriteLn(Chr(Ord('ab'))) end.", "Ord expects one character",
       {"TfsScript.Execute (Main):  Integer.Ord (1:19)", "TfsScript.Execute (Main):  Char.Chr (1:15)",
        "TfsScript.Execute (Main):  .WriteLn (1:7)"}},
      {"function F(i: Integer): Integer; begin Result := Length(Copy('abc', 1 div i, 1)) end;\n"
       "begin WriteLn(Chr(F(0))) end.",
       "Division by zero",
       {"F (Main):  String.Copy (1:57)", "F (Main):  Integer.Length (1:50)", "TfsScript.Execute (Main):  F (2:19)",
        "TfsScript.Execute (Main):  Char.Chr (2:15)", "TfsScript.Execute (Main):  .WriteLn (2:7)"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Program);
    ASSERT_TRUE(CompileOk(c.Program));
    try {
      FProg.Execute();
      ADD_FAILURE() << "no exception";
    } catch (const vcl::Exception& e) {
      std::string m = ScriptU8(e.Message());
      EXPECT_EQ(m.rfind(c.Message, 0), 0u) << m;
      EXPECT_EQ(m.find("scripting callstack:"), m.rfind("scripting callstack:")) << "exactly one block";
      EXPECT_EQ(CallstackLines(m), c.Lines) << m;
    }
    EXPECT_EQ(FContext.CallstackTop(), -1);
    EXPECT_EQ(FContext.FrameStackTop(), -1);
  }
}

// A set is no number: comparing a Variant holding 0 with one is the Variants' comparison, which
// has no answer for an array (the set's operand once read as the integer 0, so 0 = [] held).
TEST_F(ScriptFixture, ASetComparedWithANumberIsNoNumber) {
  EXPECT_EQ(RunText("var v: Variant;\nbegin v := 0; if v = [] then WriteLn('equal') else WriteLn('other') end."),
            "RAISED: Invalid variant operation");
}

class FrameLimit : public ScriptFixture {
 protected:
  FrameLimit() : ScriptFixture(50) {}
};

TEST_F(FrameLimit, EndlessRecursionStopsWithTheLimitInTheMessage) {
  int errors = 0;
  FHost.OnError = [&](TfsScript*, const vcl::String&, const vcl::String&, const vcl::String&) { ++errors; };
  ASSERT_TRUE(CompileOk("function F(n: Integer): Integer; begin Result := F(n + 1) end;\nbegin F(0) end."));
  try {
    FProg.Execute();
    FAIL() << "no overflow";
  } catch (const qrl::EScriptingStackOverflow& e) {
    EXPECT_EQ(ScriptU8(e.Message()).rfind("Scripting callstack overflow(max 50)", 0), 0u) << ScriptU8(e.Message());
  }
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(FContext.FrameStackTop(), -1) << "every frame was popped";
  // The script runs again afterwards.
  EXPECT_EQ(RunText("function F(n: Integer): Integer; begin if n > 0 then Result := F(n - 1) + 1 else Result := 0 end;\n"
                    "begin WriteLn(F(40)) end."),
            "40\n");
}

// Runs ABody on a new thread whose stack has AStackSize bytes and waits for it.
void RunOnStackOf(size_t AStackSize, const std::function<void()>& ABody) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, AStackSize), 0);
  pthread_t thread;
  auto body = [](void* ARun) -> void* {
    (*static_cast<const std::function<void()>*>(ARun))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, const_cast<std::function<void()>*>(&ABody)), 0);
  pthread_attr_destroy(&attr);
  ASSERT_EQ(pthread_join(thread, nullptr), 0);
}

// A thread with a small stack (256 KiB) holds far fewer nested calls than the frame limit allows:
// the call that would leave too little of it is refused as over the limit, and the script runs
// again on that thread afterwards.
TEST_F(ScriptFixture, ARecursionOnASmallStackStopsAsOverTheLimitInsteadOfEndingTheProcess) {
  qrl::TScriptingContext deep(1000);
  FHost.SetScriptingContext(&deep);
  std::string endless, bounded;
  RunOnStackOf(256 * 1024, [&] {
    endless = RunText("function F(n: Integer): Integer; begin Result := F(n + 1) end;\nbegin F(0) end.");
    bounded = RunText("function F(n: Integer): Integer; begin if n > 0 then Result := F(n - 1) + 1 else Result := 0 end;\n"
                      "begin WriteLn(F(5)) end.");
  });
  EXPECT_EQ(endless, "RAISED: Scripting callstack overflow(max 1000)");
  EXPECT_EQ(bounded, "5\n");
  EXPECT_EQ(deep.FrameStackTop(), -1);
}

// Work that nests without a routine's frame (the operators of a long expression, calls inside each
// other's arguments, blocks inside blocks, a text compiled by Evaluate) stops with a script error
// where the thread's stack ends, also when the frame limit is far beyond what the stack holds, and
// the program is cleared and runs again on that thread afterwards.
struct NestingCase {
  const char* Name;
  std::string Source;
  size_t StackSize = 1024 * 1024;
};

std::string NestedCalls(const std::string& AName, int ADepth, int AOperators) {
  // Abs(Abs(... (x + 1 + 1 ...) ...) + 1 + 1): each call is the deepest operand of the next sum.
  std::string e = AName;
  for (int k = 0; k < ADepth; ++k) {
    e = "Abs(" + e;
    for (int j = 0; j < AOperators; ++j) e += " + 1";
    e += ")";
  }
  return e;
}

std::string Bracketed(int ADepth) {
  std::string e = "n";
  for (int k = 0; k < ADepth; ++k) e = "(n + " + e + ")";
  return e;
}

std::string NestedIfs(int ADepth) {
  std::string body = "Result := n;";
  for (int k = 0; k < ADepth; ++k) body = "if n > 0 then begin " + body + " end;";
  return body;
}

// Each handler runs at the very end of the stack, the routine having recursed until no frame fitted,
// and at every level on the way back.
std::string AtTheEndOfTheStack(const std::string& AHandler) {
  return "function F(n: Integer): Integer; begin try Result := F(n + 1) except " + AHandler +
         "; raise end end;\nbegin WriteLn(F(0)) end.";
}

class NestingBeyondTheStack : public ScriptFixture, public ::testing::WithParamInterface<NestingCase> {
 protected:
  NestingBeyondTheStack() : ScriptFixture(1000000) {}
};

TEST_P(NestingBeyondTheStack, StopsWithAScriptError) {
  FHost.AddMethod(u"function Ev(const Text: string): Variant",
                  [&](vcl::TObject*, vcl::TClass, const vcl::String&, script::TfsMethodHelper* AMethod) {
                    return FProg.Evaluate(AMethod->GetParam(0)->GetValue().AsString());
                  });
  std::string deep, again;
  RunOnStackOf(GetParam().StackSize, [&] {
    deep = RunText(GetParam().Source);
    again = RunText("var i, s: Integer;\nbegin for i := 1 to 3 do s := s + Abs(i - 5); WriteLn(s) end.");
  });
  EXPECT_EQ(deep.rfind("RAISED: Scripting callstack overflow(", 0), 0u) << deep;
  EXPECT_EQ(again, "9\n");
  EXPECT_EQ(FContext.FrameStackTop(), -1);
}

INSTANTIATE_TEST_SUITE_P(
    Script, NestingBeyondTheStack,
    ::testing::Values(
        // A thread stack of 4 MiB holds the compiler's walk of each sum, but no build's evaluation of
        // 54 000 operators inside each other.
        NestingCase{"LongSumsInsideCalls",
                    "var x, y: Integer;\nbegin x := 1; y := " + NestedCalls("x", 60, 900) + "; WriteLn(y) end.",
                    4 * 1024 * 1024},
        NestingCase{"BracketsInAHandler", AtTheEndOfTheStack("Result := " + Bracketed(180))},
        NestingCase{"BlocksInAHandler", AtTheEndOfTheStack(NestedIfs(60))},
        NestingCase{"EvaluateInAHandler", AtTheEndOfTheStack("Ev('" + Bracketed(60) + "')"), 256 * 1024},
        NestingCase{"LongSumEvaluatedInAHandler",
                    AtTheEndOfTheStack("Ev('" + NestedCalls("n", 1, 500) + "')"), 256 * 1024}),
    [](const ::testing::TestParamInfo<NestingCase>& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ScriptFixture, DefaultFrameLimitOfAThousandIsReachedWithoutExhaustingTheStack) {
  qrl::TScriptingContext deep(1000);
  FHost.SetScriptingContext(&deep);
  EXPECT_EQ(RunText("function F(n: Integer): Integer; begin Result := F(n + 1) end;\nbegin F(0) end."),
            "RAISED: Scripting callstack overflow(max 1000)");
  EXPECT_EQ(deep.FrameStackTop(), -1);
}

TEST_F(ScriptFixture, TerminateStopsAnEndlessLoopAtTheNextStatement) {
  ASSERT_TRUE(CompileOk("var i: Integer;\nbegin while True do i := i + 1 end."));
  int lines = 0;
  FProg.OnRunLine = [&](TfsScript* ASender, const vcl::String&, const vcl::String&) {
    if (++lines == 1000) FProg.Terminate();
  };
  FProg.Execute();
  // One line for the loop, then one per pass: the run stopped right after the 1000th line.
  EXPECT_EQ(FProg.GetVariables(u"i").AsInteger(), 998);
  EXPECT_FALSE(FProg.IsRunning);
  EXPECT_FALSE(FProg.Terminated) << "reset for the next run";
}

// Terminate reaches the routine that runs and every call below it on the way out, also the outer
// calls of a recursive routine (which share one local program with the inner call), the outer
// run of a program whose host started it again from a routine (Again), and the running routine
// that the host calls again after the request (a watch evaluated, a routine called from native code).
enum class TAfterTerminate { Nothing, EvaluateP, CallP, RunAgain };

struct TerminateCase {
  const char* Name;
  const char* Source;
  int TerminateAtLine;  // the count of reported lines at which the host terminates
  const char* Output = "";  // written before
  TAfterTerminate Then = TAfterTerminate::Nothing;
};

const TerminateCase kTerminations[] = {
    {"EndlessRoutine",
     "procedure Spin; var k: Integer; begin repeat k := k + 1 until False end;\n"
     "begin Spin; WriteLn('after') end.",
     100},
    // Lines: the call, three ifs, then the innermost call's Write.
    {"RecursiveRoutine",
     "procedure R(n: Integer);\nbegin\n  if n > 0 then R(n - 1);\n  Write('after', n, ';')\nend;\n"
     "begin R(2); WriteLn('after') end.",
     5},
    {"RecursiveRoutineInALoop",
     "var i: Integer;\nprocedure R(n: Integer);\nbegin\n  if n > 0 then R(n - 1);\n"
     "  while n > 0 do begin Write(n, ';'); i := i + 1; if i > 3 then n := 0 end\nend;\n"
     "begin R(2); WriteLn('after') end.",
     5},
    // Lines: the loop, Write and Again of the run, then the same three of the run started again.
    {"RunStartedAgainFromARoutine",
     "var i: Integer;\nbegin\n  for i := 1 to 3 do begin Write(i); Again end;\n  Write(';end')\nend.", 6,
     "11"},
    // Lines: the call, Result, the if, the loop, its Write.
    {"RunningRoutineEvaluatedAfterTheRequest",
     "function P(n: Integer): Integer;\nbegin\n  Result := n;\n  if n = 0 then while True do "
     "Write('.')\nend;\n"
     "begin P(0); WriteLn('after') end.",
     5, "", TAfterTerminate::EvaluateP},
    {"RunningRoutineCalledByTheHostAfterTheRequest",
     "function P(n: Integer): Integer;\nbegin\n  Result := n;\n  if n = 0 then while True do "
     "Write('.')\nend;\n"
     "begin P(0); WriteLn('after') end.",
     5, "", TAfterTerminate::CallP},
    // Lines: the loop, the first Write; the run started again writes everything.
    {"RunStartedAgainAfterTheRequest",
     "var i: Integer;\nbegin\n  for i := 1 to 3 do Write(i);\n  Write(';end')\nend.", 2, "123;end",
     TAfterTerminate::RunAgain},
};

class Terminating : public ScriptFixture, public ::testing::WithParamInterface<TerminateCase> {};

TEST_P(Terminating, StopsTheRunAtTheNextStatement) {
  bool again = false;
  FHost.AddMethod(u"procedure Again", [&](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper*) {
    if (!std::exchange(again, true)) FProg.Execute();
    return vcl::Variant();
  });
  ASSERT_TRUE(CompileOk(GetParam().Source));
  int lines = 0;
  const TAfterTerminate then = GetParam().Then;
  vcl::Variant answer;
  bool calling = false;  // the lines of the host's own call are not the run's
  FProg.OnRunLine = [&](TfsScript*, const vcl::String&, const vcl::String&) {
    if (calling) return;
    if (++lines == GetParam().TerminateAtLine) {
      FProg.Terminate();
      if (then == TAfterTerminate::EvaluateP) answer = FProg.Evaluate(u"P(5)");
      calling = true;
      if (then == TAfterTerminate::CallP) answer = FProg.CallFunction(u"P", vcl::VarArrayOf({5}));
      if (then == TAfterTerminate::RunAgain) FProg.Execute(), answer = 5;
      calling = false;
    }
    if (lines == GetParam().TerminateAtLine + 100) FProg.Terminate();  // a run that went on ends
  };
  FOut.clear();
  FProg.Execute();
  if (then != TAfterTerminate::Nothing) {
    EXPECT_EQ(answer.AsInteger(), 5) << "the call asked for runs";
  }
  EXPECT_EQ(FOut, GetParam().Output);
  EXPECT_EQ(lines, GetParam().TerminateAtLine) << "no statement ran after the request";
  EXPECT_FALSE(FProg.Terminated) << "reset for the next run";
}

INSTANTIATE_TEST_SUITE_P(Table, Terminating, ::testing::ValuesIn(kTerminations),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ScriptFixture, RequestedExceptionSurfacesAtTheNextStatementAndCanBeCaught) {
  ASSERT_TRUE(CompileOk("var i: Integer;\nbegin\n  try\n    for i := 1 to 10 do WriteLn(i);\n  except\n    WriteLn('stopped: ', Copy(ExceptionMessage, 1, 4));\n  end;\nend."));
  bool requested = false;
  FProg.OnRunLine = [&](TfsScript*, const vcl::String&, const vcl::String&) {
    if (FOut == "1\n2\n" && !requested) {
      requested = true;
      FProg.SetCreateExceptionBeforeNextStatementExecute(u"halt");
    }
  };
  FOut.clear();
  FProg.Execute();
  EXPECT_EQ(FOut, "1\n2\nstopped: halt\n");
}

// Statements ask whether anybody observes them only when an observer or a parent changed, so a
// host routine that sets or clears the observers while the script runs is heard from the very next
// statement on, in the main block and in a routine's body alike.
TEST_F(ScriptFixture, ObserversSetOrClearedDuringARunAreHeardFromTheNextStatement) {
  std::vector<std::string> lines, stacks;
  FHost.AddMethod(u"procedure Watch(On: Boolean)", [&](vcl::TObject*, vcl::TClass, const vcl::String&,
                                                      script::TfsMethodHelper* AC) {
    if (AC->Params(0).AsBoolean()) {
      FHost.OnRunLine = [&](TfsScript*, const vcl::String&, const vcl::String& APos) { lines.push_back(ScriptU8(APos)); };
      FHost.OnCallStackChange = [&](TfsScript*, const vcl::String& AText) { stacks.push_back(ScriptU8(AText)); };
    } else {
      FHost.OnRunLine = nullptr;
      FHost.OnCallStackChange = nullptr;
    }
    return vcl::Null();
  });
  ASSERT_TRUE(CompileOk("var i: Integer;\nprocedure P;\nbegin\n  i := i + 1\nend;\n"
                        "begin\n  P;\n  Watch(True);\n  P;\n  i := 5;\n  Watch(False);\n  P;\n  i := 6\nend."));
  FProg.Execute();
  EXPECT_EQ(lines, (std::vector<std::string>{"9:3", "4:3", "10:3", "11:3"}));
  EXPECT_EQ(stacks, (std::vector<std::string>{"P Main\t2:11\r\n", "P Main\t4:3\r\n", ""}));
  EXPECT_EQ(FProg.GetVariables(u"i").AsInteger(), 6);
}

// A call-stack observer cleared inside a routine, or set inside one, leaves the stack holding the
// routines that run: a routine takes its line off the stack it put it on, and one that put none
// takes none, so no line outlives its call and none is lost.
TEST_F(ScriptFixture, ACallStackObserverSetOrClearedInsideARoutineKeepsTheStackWhole) {
  std::vector<std::string> stacks;
  FHost.AddMethod(u"procedure Watch(On: Boolean)",
                  [&](vcl::TObject*, vcl::TClass, const vcl::String&, script::TfsMethodHelper* AC) {
                    if (AC->Params(0).AsBoolean())
                      FHost.OnCallStackChange = [&](TfsScript*, const vcl::String& AText) {
                        stacks.push_back(ScriptU8(AText));
                      };
                    else
                      FHost.OnCallStackChange = nullptr;
                    return vcl::Null();
                  });
  ASSERT_TRUE(
      CompileOk("procedure Q;\nbegin\n  Watch(False)\nend;\nprocedure P;\nbegin\n  Q\nend;\n"
                "procedure R;\nbegin\n  Watch(True)\nend;\n"
                "begin\n  Watch(True);\n  P;\n  R;\n  R\nend."));
  FProg.Execute();
  EXPECT_EQ(stacks, (std::vector<std::string>{
                        "P Main\t5:11\r\n", "P Main\t7:3\r\n", "P Main\t7:3\r\nQ Main\t1:11\r\n",
                        "P Main\t7:3\r\nQ Main\t3:3\r\n", "R Main\t9:11\r\n", "R Main\t11:3\r\n", ""}));
  EXPECT_EQ(FHost.CallStack()->Count(), 0);
}

// A call-stack observer that raises as a routine starts or ends stops the run with its exception
// and leaves everything as before the run: no line on the stack, the thread's frames whole while
// the run unwinds, and the script not running, so it can be cleared and run again.
TEST_F(ScriptFixture, ACallStackObserverThatRaisesLeavesTheScriptAsBeforeTheRun) {
  ASSERT_TRUE(CompileOk(
      "procedure Q;\nbegin\n  WriteLn('q')\nend;\nprocedure P;\nbegin\n  Q\nend;\nbegin\n  P\nend."));
  // The changes: P starts, P's line, Q starts, Q's line, Q ends, P ends.
  for (int raiseAt : {5, 3}) {
    SCOPED_TRACE(raiseAt);
    int calls = 0;
    vcl::Integer lastTop = -2;
    FHost.OnCallStackChange = [&](TfsScript*, const vcl::String&) {
      lastTop = FContext.FrameStackTop();
      if (++calls == raiseAt) throw vcl::Exception(u"stop");
    };
    EXPECT_THROW(FProg.Execute(), vcl::Exception);
    EXPECT_EQ(lastTop, 0) << "P ends with the run's own frame left";
    EXPECT_EQ(FContext.FrameStackTop(), -1);
    EXPECT_EQ(FHost.CallStack()->Count(), 0);
    EXPECT_FALSE(FProg.Running());
    EXPECT_EQ(FProg.ProgRunning, nullptr);
    FHost.OnCallStackChange = nullptr;
  }
  EXPECT_EQ(RunText("begin WriteLn('again') end."), "again\n");
}

// A host's observer may clear itself (follow one line, one error, one call-stack change) and go on
// with what it holds; the run goes on unobserved.
TEST_F(ScriptFixture, AnObserverThatClearsItselfFinishesItsCall) {
  const std::string tag(80, 'x');  // held by the handler beyond a function's small buffer
  std::vector<std::string> heard;
  const char* program =
      "var i: Integer;\nprocedure P;\nbegin\n  i := i + 1\nend;\nbegin\n  P;\n  P;\n  i := 10 div (i - "
      "2)\nend.";
  struct Row {
    const char* Name;
    std::function<void()> Observe;
    std::vector<std::string> Heard;
  };
  const Row rows[] = {
      {"OnRunLine",
       [&] {
         FProg.OnRunLine = [&, tag](TfsScript*, const vcl::String&, const vcl::String& APos) {
           FProg.OnRunLine = nullptr;
           heard.push_back(ScriptU8(APos) + " " + std::to_string(tag.size()));
         };
       },
       {"7:3 80"}},
      {"OnCallStackChange",
       [&] {
         FProg.OnCallStackChange = [&, tag](TfsScript*, const vcl::String& AText) {
           FProg.OnCallStackChange = nullptr;
           heard.push_back(ScriptU8(AText.substr(0, AText.find(u'\t'))) + " " + std::to_string(tag.size()));
         };
       },
       {"P Main 80"}},
      {"OnError",
       [&] {
         FProg.OnError = [&, tag](TfsScript*, const vcl::String&, const vcl::String& APos,
                                  const vcl::String&) {
           FProg.OnError = nullptr;
           heard.push_back(ScriptU8(APos) + " " + std::to_string(tag.size()));
         };
       },
       {"9:3 80"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    heard.clear();
    ASSERT_TRUE(CompileOk(program));
    r.Observe();
    EXPECT_THROW(FProg.Execute(), vcl::EDivByZero);
    EXPECT_EQ(heard, r.Heard);
  }
}

// A block's statements read and write Integers only, of variables or of elements; the hook of h,
// read by the first statement, starts following the lines on its second read and terminates the
// run on its third: the statements after it are heard from, and those after the third read never
// run.
TEST_F(ScriptFixture, AHookReadInABlockOfIntegerStatementsIsHeardFromTheNextStatement) {
  struct Row {
    const char* Name;
    const char* Source;
    std::vector<std::pair<const char16_t*, vcl::Integer>> After;  // expressions and their values
  };
  const Row rows[] = {
      {"Variables",
       "var h, a, b, c: Integer;\nbegin\n  a := 1;\n  while True do begin\n    b := h + 1;\n"
       "    c := b * 2;\n    a := a + c;\n  end;\n  a := 100;\nend.",
       {{u"a", 5}, {u"b", 1}}},
      {"ElementsWithTheHookAsAnIndex",
       "var h, k: Integer; b: array of Integer;\nbegin\n  SetLength(b, 4);\n"
       "  while True do begin\n    b[h] := k + 1;\n    b[k + 1] := b[k] * 2;\n"
       "    b[3] := b[3] + b[1];\n  end;\nend.",
       {{u"b[3]", 4}, {u"b[0]", 1}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    FHost.OnRunLine = nullptr;
    ASSERT_TRUE(CompileOk(r.Source));
    std::vector<std::string> lines;
    int reads = 0;
    FProg.Find(u"h")->SetOnGetVarValue([&](const vcl::String&, script::TfsVarType, vcl::Variant&) {
      if (++reads == 2)
        FHost.OnRunLine = [&](TfsScript*, const vcl::String&, const vcl::String& APos) { lines.push_back(ScriptU8(APos)); };
      if (reads == 3) FProg.Terminate();
      return vcl::Null();
    });
    FProg.Execute();
    EXPECT_EQ(lines, (std::vector<std::string>{"6:5", "7:5", "5:5"}));
    EXPECT_EQ(reads, 3);
    for (const auto& [expression, value] : r.After) EXPECT_EQ(FProg.Evaluate(expression).AsInteger(), value);
  }
}

TEST_F(ScriptFixture, RequestedExceptionSurfacesAtTheNextStatementWhileNobodyFollowsTheLines) {
  FHost.AddMethod(u"procedure Stop", [&](vcl::TObject*, vcl::TClass, const vcl::String&, script::TfsMethodHelper*) {
    FProg.SetCreateExceptionBeforeNextStatementExecute(u"halt");
    return vcl::Null();
  });
  EXPECT_EQ(RunText("var i: Integer;\nbegin\n  try\n    for i := 1 to 3 do begin WriteLn(i); if i = 2 then Stop end;\n"
                    "  except\n    WriteLn('stopped: ', Copy(ExceptionMessage, 1, 4));\n  end;\nend."),
            "1\n2\nstopped: halt\n");
}

// The host asks the program for the exception while the program's code runs in one of its routines
// (nested two deep, in an endless loop): it surfaces at the routine's next statement, followed or
// not, and the program's try catches it.
TEST_F(ScriptFixture, RequestedExceptionSurfacesInsideTheRunningRoutine) {
  int ticks = 0;
  FHost.AddMethod(u"procedure Tick",
                  [&](vcl::TObject*, vcl::TClass, const vcl::String&, script::TfsMethodHelper*) {
                    if (++ticks == 5) FProg.SetCreateExceptionBeforeNextStatementExecute(u"halt");
                    if (ticks == 1000) FProg.Terminate();  // without the exception the loop would not end
                    return vcl::Null();
                  });
  const char* program =
      "var n: Integer;\nprocedure Spin;\nbegin\n  while True do begin Tick; n := n + 1 end\nend;\n"
      "procedure Outer;\nbegin\n  Spin\nend;\n"
      "begin\n  try\n    Outer\n  except\n    WriteLn(Copy(ExceptionMessage, 1, 4), ' ', n)\n  end\nend.";
  for (bool followed : {false, true}) {
    SCOPED_TRACE(followed);
    ticks = 0;
    if (followed) FHost.OnRunLine = [](TfsScript*, const vcl::String&, const vcl::String&) {};
    EXPECT_EQ(RunText(program), "halt 4\n");
  }
  FHost.OnRunLine = nullptr;
  // An evaluation, also one calling the program's routines, leaves the request to the program.
  ASSERT_TRUE(
      CompileOk("var v: Integer;\nfunction Twice(i: Integer): Integer;\nbegin\n  Result := i * 2\nend;\n"
                "begin\n  WriteLn('ran')\nend."));
  FProg.SetCreateExceptionBeforeNextStatementExecute(u"halt");
  EXPECT_EQ(FProg.Evaluate(u"Twice(21)").AsInteger(), 42);
  EXPECT_EQ(FProg.Modify(u"v", u"Twice(2)").AsInteger(), 4);
  FOut.clear();
  EXPECT_THROW(FProg.Execute(), vcl::Exception);
  EXPECT_EQ(FOut, "");
}

// ---- evaluating and calling from native code ----

TEST_F(ScriptFixture, EvaluateAndModify) {
  ASSERT_TRUE(CompileOk("var Total: Integer; Name: string;\nbegin Total := 5; Name := 'x' end."));
  FProg.Execute();
  EXPECT_EQ(FProg.Evaluate(u"Total * 2 + 1").AsInteger(), 11);
  EXPECT_FALSE(FProg.EvaluteRiseError());
  EXPECT_EQ(ScriptU8(FProg.Evaluate(u"Name + 'y'").AsString()), "xy");
  vcl::Variant bad = FProg.Evaluate(u"Total +");
  EXPECT_TRUE(FProg.EvaluteRiseError());
  EXPECT_EQ(ScriptU8(bad.AsString()), "Expression expected");
  EXPECT_EQ(FProg.Modify(u"Total", u"Total + 10").AsInteger(), 15);
  EXPECT_EQ(FProg.GetVariables(u"total").AsInteger(), 15);
}

// The texts Evaluate and Modify are given are one expression (and one value): statements after them
// do not run, neither a routine declared in them, and nothing of the program changes.
TEST_F(ScriptFixture, EvaluateAndModifyRunNoStatementsSmuggledInTheirTexts) {
  ASSERT_TRUE(CompileOk("var Total, Kept: Integer;\nbegin Total := 5; Kept := 1 end."));
  FProg.Execute();
  const char16_t* evaluated[] = {
      u"Total; Kept := 77",
      u"Total; WriteLn('ran')",
      u"Total; Result := 99",
      u"Total; begin Kept := 77; Result := 1 end",
      u"Total end; procedure Side; begin Kept := 77 end; function Other: Variant; begin Result := 1",
  };
  for (const char16_t* text : evaluated) {
    SCOPED_TRACE(ScriptU8(text));
    FOut.clear();
    vcl::Variant answer = FProg.Evaluate(text);
    EXPECT_TRUE(FProg.EvaluteRiseError());
    EXPECT_EQ(ScriptU8(vcl::VarToStr(answer)), ScriptU8(script::SNotOneExpression));
    EXPECT_EQ(FOut, "");
    EXPECT_EQ(FProg.GetVariables(u"Kept").AsInteger(), 1);
  }
  const std::pair<const char16_t*, const char16_t*> modified[] = {
      {u"Total", u"6; Kept := 77"},
      {u"Total", u"6; WriteLn('ran')"},
      {u"Total", u"6; Result := 99"},
  };
  for (const auto& [target, value] : modified) {
    SCOPED_TRACE(ScriptU8(target) + " := " + ScriptU8(value));
    FOut.clear();
    EXPECT_EQ(ScriptU8(vcl::VarToStr(FProg.Modify(target, value))), ScriptU8(script::SNotOneExpression));
    EXPECT_EQ(FOut, "");
    EXPECT_EQ(FProg.GetVariables(u"Kept").AsInteger(), 1);
    EXPECT_EQ(FProg.GetVariables(u"Total").AsInteger(), 5);
  }
  EXPECT_EQ(FProg.Evaluate(u"Total + Kept").AsInteger(), 6) << "one expression is still evaluated";
  EXPECT_FALSE(FProg.EvaluteRiseError());
  EXPECT_EQ(FProg.Modify(u"Total", u"Total + Kept").AsInteger(), 6);
}

// The evaluation's own lines and errors reach no observer: neither the first up the chain that
// has one nor those above it (here the host's, above the program's).
TEST_F(ScriptFixture, EvaluateAndModifyAreReportedToNoObserverUpTheChain) {
  ASSERT_TRUE(
      CompileOk("var Total: Integer;\nfunction Twice(x: Integer): Integer;\nbegin\n  Result := x * 2\nend;\n"
                "begin Total := 5 end."));
  FProg.Execute();
  std::vector<std::string> heard;
  auto lines = [&](const char* AWho) {
    return [&heard, AWho](TfsScript*, const vcl::String&, const vcl::String& APos) {
      heard.push_back(std::string(AWho) + " line " + ScriptU8(APos));
    };
  };
  auto errors = [&](const char* AWho) {
    return [&heard, AWho](TfsScript*, const vcl::String&, const vcl::String&, const vcl::String&) {
      heard.push_back(std::string(AWho) + " error");
    };
  };
  for (TfsScript* observed : {&FHost, &FProg}) {
    observed->OnRunLine = lines(observed == &FHost ? "host" : "program");
    observed->OnError = errors(observed == &FHost ? "host" : "program");
  }
  EXPECT_EQ(FProg.Evaluate(u"Twice(Total) + 1").AsInteger(), 11);
  EXPECT_EQ(FProg.Modify(u"Total", u"Twice(Total)").AsInteger(), 10);
  EXPECT_THROW(FProg.Modify(u"Total", u"Total div 0"), vcl::Exception);
  EXPECT_EQ(heard, std::vector<std::string>{});
  EXPECT_TRUE(FHost.OnRunLine && FHost.OnError && FProg.OnRunLine && FProg.OnError) << "all are back";
  heard.clear();
  FProg.CallFunction(u"Twice", vcl::VarArrayOf({vcl::Variant(1)}));
  EXPECT_EQ(heard, std::vector<std::string>{"program line 4:3"}) << "the program's own lines are heard again";
}

TEST_F(ScriptFixture, EvaluateDuringARunSeesTheRunningRoutinesLocals) {
  ASSERT_TRUE(CompileOk("var g: Integer;\nprocedure P(a: Integer);\nvar loc: Integer;\nbegin\n  loc := a * 2;\n  g := loc\nend;\n"
                        "begin g := 1; P(21) end."));
  std::vector<std::string> seen;
  FProg.OnRunLine = [&](TfsScript*, const vcl::String&, const vcl::String& APos) {
    if (APos == u"6:3") seen.push_back(ScriptU8(vcl::VarToStr(FProg.Evaluate(u"loc + a + g"))));
  };
  FProg.Execute();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "64") << "loc 42, a 21, g 1";
  EXPECT_TRUE(FProg.OnRunLine) << "the handler is back after evaluating";
}

// A debugger shows the call stack and refreshes its watches whenever the stack changes: the
// evaluations (also of the program's own routines) are no calls of the program, so the stack
// hears none of them, instead of each evaluation's call asking for the next until the frames ran out.
TEST_F(ScriptFixture, ACallStackWatcherThatEvaluatesHearsOnlyTheProgramsCalls) {
  ASSERT_TRUE(
      CompileOk("var x: Integer;\nfunction Twice(a: Integer): Integer;\nbegin\n  Result := a * 2\nend;\n"
                "procedure P;\nbegin\n  x := 2;\n  WriteLn(x)\nend;\nbegin\n  P\nend."));
  std::vector<std::string> stacks;
  FHost.OnCallStackChange = [&](TfsScript*, const vcl::String& AText) {
    stacks.push_back(ScriptU8(AText) + "watch " + ScriptU8(vcl::VarToStr(FProg.Evaluate(u"Twice(x) + 1"))));
  };
  FOut.clear();
  FProg.Execute();
  EXPECT_EQ(FOut, "2\n");
  EXPECT_EQ(stacks, (std::vector<std::string>{"P Main\t6:11\r\nwatch 1", "P Main\t8:3\r\nwatch 1",
                                              "P Main\t9:3\r\nwatch 5", "watch 5"}));
  EXPECT_TRUE(FHost.OnCallStackChange) << "the watcher is back after evaluating";
  EXPECT_EQ(FHost.CallStack()->Count(), 0);
}

// Building a text by appending keeps the text where it is, growing it now and then, instead of
// making a new text on every append (which made building a text of n characters take n^2 steps).
// The host's Mark, called after each append, counts the appends after which the text's characters
// had moved.
struct AppendCase {
  const char* Name;
  const char* Append;
};

const AppendCase kAppends[] = {
    {"Plain", "s := s + 'x'"},
    {"Compound", "s += 'x'"},
    {"Chain", "s := s + Chr(65 + i mod 26) + ','"},
    {"FromARoutine", "Add(i)"},
};

class AppendingToAText : public ScriptFixture, public ::testing::WithParamInterface<AppendCase> {};

TEST_P(AppendingToAText, GrowsItInPlace) {
  const void* last = nullptr;
  int moves = 0;
  FHost.AddMethod(u"procedure Mark", [&](vcl::TObject*, vcl::TClass, const vcl::String&, script::TfsMethodHelper*) {
    const void* now = reinterpret_cast<const void*>(FProg.Find(u"s")->GetValuePointer().AsInt64());
    if (now != last) ++moves;
    last = now;
    return vcl::Variant();
  });
  const std::string source = std::string("var s: string; i: Integer;\n") +
                             "procedure Add(k: Integer); begin s := s + Chr(65 + k mod 26) + ',' end;\n"
                             "begin\n"
                             "  s := 'start';\n"
                             "  for i := 1 to 20000 do begin " + GetParam().Append + "; Mark end;\n"
                             "  WriteLn(Length(s), ' ', Copy(s, 1, 9));\n"
                             "end.";
  const std::string out = RunText(source);
  EXPECT_TRUE(out == "20005 startxxxx\n" || out == "40005 startB,C,\n") << out;
  EXPECT_LT(moves, 64) << "the text moved on " << moves << " of 20000 appends";
}

INSTANTIATE_TEST_SUITE_P(Forms, AppendingToAText, ::testing::ValuesIn(kAppends),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(ScriptFixture, CallFunctionPassesArgumentsAndGivesVarParametersBack) {
  ASSERT_TRUE(CompileOk(
      "function Join(a, b: string): string; begin Result := a + '-' + b end;\n"
      "procedure Bump(var n: Integer; by: Integer); begin n := n + by end;\n"
      "begin end."));
  EXPECT_EQ(ScriptU8(FProg.CallFunction(u"Join", vcl::VarArrayOf({u"a", u"b"})).AsString()), "a-b");
  vcl::Variant args = vcl::VarArrayOf({1, 41});
  FProg.CallFunction1(u"Bump", args);
  EXPECT_EQ(vcl::VarArrayGet(args, {0}).AsInteger(), 42);
  EXPECT_TRUE(vcl::VarIsNull(FProg.CallFunction(u"Nothing", vcl::VarArrayOf({}))));
  EXPECT_TRUE(vcl::VarIsNull(FProg.CallFunction(u"WriteLn", vcl::VarArrayOf({})))) << "not a script routine";
}

// A routine that raises has given its var parameters their values all the same: the host that
// calls it gets them back as a script calling it does (and as Free Pascal has it).
TEST_F(ScriptFixture, CallFunctionGivesVarParametersBackAlsoWhenTheRoutineRaises) {
  ASSERT_TRUE(
      CompileOk("var n: Integer; s: string;\n"
                "procedure P(var a: Integer; var t: string; k: Integer);\n"
                "begin a := a + k; t := t + '!'; raise Exception.Create('boom') end;\n"
                "begin n := 1; s := 'x'; try P(n, s, 4) except end; WriteLn(n, s) end."));
  FProg.Execute();
  EXPECT_EQ(FOut, "5x!\n") << "a script caller";
  vcl::Variant args = vcl::VarArrayOf({1, vcl::Variant(u"x"), 4});
  EXPECT_THROW(FProg.CallFunction1(u"P", args), vcl::Exception);
  EXPECT_EQ(vcl::VarArrayGet(args, {0}).AsInteger(), 5);
  EXPECT_EQ(ScriptU8(vcl::VarToStr(vcl::VarArrayGet(args, {1}))), "x!");
}

TEST_F(ScriptFixture, CallFunctionIntoTheRunningRoutineGivesTheInnerCallsVarParametersBack) {
  std::string inner;
  FHost.AddMethod(u"procedure Again(Depth: Integer)", [&](vcl::TObject*, vcl::TClass, const vcl::String&,
                                                         script::TfsMethodHelper* AC) {
    vcl::Variant params = vcl::VarArrayOf({vcl::Variant(u"in"), AC->Params(0)});
    FProg.CallFunction1(u"Grow", params);
    inner = U8(vcl::VarToStr(vcl::VarArrayGet(params, {0})));
    return vcl::Null();
  });
  ASSERT_TRUE(CompileOk("var t: string;\nprocedure Grow(var s: string; depth: Integer);\nbegin\n"
                        "  if depth > 0 then Again(depth - 1);\n  s := s + IntToStr(depth)\nend;\n"
                        "begin t := 'out'; Grow(t, 1); WriteLn(t) end."));
  FProg.Execute();
  EXPECT_EQ(inner, "in0");
  EXPECT_EQ(FOut, "out1\n") << "the running call keeps its own parameters";
}

// A host routine that calls back into the script, which calls the routine again, reads its own
// arguments after the inner call ends, in either callback style (old style: in its own array).
TEST_F(ScriptFixture, AHostRoutineCalledAgainFromItsCallbackKeepsItsArguments) {
  auto twice = [this](const vcl::Variant& AName, const vcl::Variant& AN, auto AArgument) {
    vcl::Variant a = FProg.CallFunction(AName.AsString(), vcl::VarArrayOf({AN}));
    vcl::Variant b = FProg.CallFunction(AArgument(0).AsString(), vcl::VarArrayOf({AArgument(1)}));
    return vcl::Variant(a.AsInteger() + b.AsInteger());
  };
  FHost.AddMethod(u"function Twice(Name: string; N: Integer): Integer",
                  [twice](auto, auto, auto&, script::TfsMethodHelper* AC) -> vcl::Variant {
                    return twice(AC->Params(0), AC->Params(1),
                                 [AC](vcl::Integer AK) { return AC->Params(AK); });
                  });
  FHost.AddMethod(u"function TwiceOld(Name: string; N: Integer): Integer",
                  [twice](auto, auto, auto&, vcl::Variant& AParams) -> vcl::Variant {
                    return twice(vcl::VarArrayGet(AParams, {0}), vcl::VarArrayGet(AParams, {1}),
                                 [&AParams](vcl::Integer AK) { return vcl::VarArrayGet(AParams, {AK}); });
                  });
  EXPECT_EQ(RunText("function One(N: Integer): Integer;\n"
                    "begin if N > 0 then Result := Twice('One', N - 1) else Result := 1 end;\n"
                    "function Old(N: Integer): Integer;\n"
                    "begin if N > 0 then Result := TwiceOld('Old', N - 1) else Result := 1 end;\n"
                    "begin WriteLn(Twice('One', 3), ' ', TwiceOld('Old', 3)) end."),
            "16 16\n");
}

TEST_F(ScriptFixture, VariablesByNameRegisterAFreeName) {
  EXPECT_TRUE(vcl::VarIsNull(FProg.GetVariables(u"Fresh")));
  FProg.SetVariables(u"Fresh", 7);
  EXPECT_EQ(FProg.GetVariables(u"FRESH").AsInteger(), 7);
  EXPECT_NE(FProg.FindLocal(u"Fresh"), nullptr);
}

// ---- clearing while a run goes on ----

// Clearing frees items and statements that a run walks: while the script runs, one of its routines
// runs, or a program under it runs, every clearing operation is refused with an error and frees
// nothing, so the run goes on over what it had; once the run has ended, the same operation works.
TEST(ScriptClearing, IsRefusedWhileARunWalksWhatItWouldFree) {
  struct Row {
    const char* Name;
    void (*Clear)(TfsScript& AHost, TfsScript& AProg);
  };
  const Row rows[] = {
      {"ProgramClear", [](TfsScript&, TfsScript& AProg) { AProg.Clear(); }},
      {"ProgramClearItems", [](TfsScript&, TfsScript& AProg) { AProg.ClearItems(nullptr); }},
      {"ProgramRemoveItems", [](TfsScript&, TfsScript& AProg) { AProg.RemoveItems(nullptr); }},
      {"HostClear", [](TfsScript& AHost, TfsScript&) { AHost.Clear(); }},
      {"HostRemoveItems", [](TfsScript& AHost, TfsScript&) { AHost.RemoveItems(nullptr); }},
      {"HostClearRTTI", [](TfsScript& AHost, TfsScript&) { AHost.ClearRTTI(); }},
  };
  for (const Row& r : rows)
    for (bool call : {false, true}) {
      SCOPED_TRACE(std::string(r.Name) + (call ? " during CallFunction" : " during Execute"));
      qrl::TScriptingContext context(200);
      std::string out;
      TfsScript host;
      host.SetScriptingContext(&context);
      script::TfsStdLib::Register(&host, [&](const vcl::String& AS) { out += ScriptU8(AS); });
      host.AddVariable(u"Total", u"Integer", 0);
      TfsScript prog;
      prog.SetParent(&host);
      prog.Lines()->SetText(
          u"procedure Count;\nvar i: Integer;\nbegin\n  for i := 1 to 3 do begin Total := Total + i; "
          u"WriteLn(Total) end\nend;\nbegin Count end.");
      ASSERT_TRUE(prog.Compile()) << ScriptU8(prog.ErrorMsg());
      std::vector<std::string> refusals;
      // The host follows the lines of its programs, as a debugger does, and clears on the first.
      host.OnRunLine = [&](TfsScript*, const vcl::String&, const vcl::String&) {
        if (!refusals.empty()) return;
        try {
          r.Clear(host, prog);
          refusals.push_back("cleared");
        } catch (const vcl::EInvalidOperation& e) {
          refusals.push_back(ScriptU8(e.Message()));
        }
      };
      if (call)
        prog.CallFunction(u"Count", vcl::VarArrayOf({}));
      else
        prog.Execute();
      EXPECT_EQ(refusals, std::vector<std::string>{"Skript nelze vyprázdnit, dokud běží."});
      EXPECT_EQ(out, "1\n3\n6\n") << "the run went on over what it had";
      host.OnRunLine = nullptr;
      EXPECT_NO_THROW(r.Clear(host, prog)) << "the run has ended";
    }
}

// A routine of the host that takes the running program (or the script it runs under) from under
// its parent, to hang it under another host, and then clears the old one: the move is refused while
// the run goes on, so the old host still knows the program runs and refuses the clearing too, and the
// run goes on over the items it names. Taken away, the old host would have freed them under the run.
TEST(ScriptClearing, AScriptIsNotTakenFromUnderItsParentWhileItRuns) {
  struct Row {
    const char* Name;
    bool Middle;  // the program runs under a middle script that is moved, not moved itself
    bool ToNone;  // taken from under any parent instead of hung under another
  };
  const Row rows[] = {{"ProgramMoved", false, false},
                      {"ProgramTakenAway", false, true},
                      {"MiddleScriptMoved", true, false},
                      {"MiddleScriptTakenAway", true, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    qrl::TScriptingContext context(200);
    std::string out;
    TfsScript host, other, middle, prog;
    for (TfsScript* s : {&host, &other}) {
      s->SetScriptingContext(&context);
      script::TfsStdLib::Register(s, [&](const vcl::String& AS) { out += ScriptU8(AS); });
    }
    if (r.Middle) middle.SetParent(&host);
    prog.SetParent(r.Middle ? &middle : &host);
    TfsScript& moved = r.Middle ? middle : prog;
    std::vector<std::string> refusals;
    host.AddMethod(u"procedure Move", [&](auto, auto, auto&, auto*) -> vcl::Variant {
      for (const auto& step : {std::function<void()>([&] { moved.SetParent(r.ToNone ? nullptr : &other); }),
                               std::function<void()>([&] { host.ClearRTTI(); })}) {
        try {
          step();
          refusals.push_back("done");
        } catch (const vcl::EInvalidOperation& e) {
          refusals.push_back(ScriptU8(e.Message()));
        }
      }
      return vcl::Null();
    });
    prog.Lines()->SetText(u"procedure P;\nbegin\n  Move;\n  WriteLn('b')\nend;\nbegin\n  WriteLn('a');\n  P;\n  WriteLn('c')\nend.");
    ASSERT_TRUE(prog.Compile()) << ScriptU8(prog.ErrorMsg());
    EXPECT_NO_THROW(prog.Execute());
    EXPECT_EQ(out, "a\nb\nc\n") << "the run went on over what it had";
    EXPECT_EQ(refusals, (std::vector<std::string>{"Skript nelze přesunout, dokud běží.",
                                                  "Skript nelze vyprázdnit, dokud běží."}));
    EXPECT_EQ(moved.Parent(), &host);
    // Once the run has ended, the script moves.
    moved.SetParent(r.ToNone ? nullptr : &other);
    EXPECT_EQ(moved.Parent(), r.ToNone ? nullptr : &other);
  }
}

// A host that frees its registrations (cleared, removed by owner, the built-in ones cleared, or
// destroyed, also after the program was taken from under it) under a program compiled against them: the
// program's code names freed items, so it refuses to run, from its main block and from its routines, until it
// is cleared and compiled again; a host that frees nothing leaves it runnable.
TEST(ScriptClearing, AProgramWhoseHostFreedItsItemsRefusesToRunUntilCompiledAgain) {
  struct Row {
    const char* Name;
    void (*Free)(std::unique_ptr<TfsScript>& AHost, TfsScript& AProg);
    bool Refused;
  };
  static int owner = 0;
  const Row rows[] = {
      {"HostClear", [](auto& AHost, auto&) { AHost->Clear(); }, true},
      {"HostRemoveItems", [](auto& AHost, auto&) { AHost->RemoveItems(&owner); }, true},
      {"HostClearRTTI", [](auto& AHost, auto&) { AHost->ClearRTTI(); }, true},
      {"HostDestroyed", [](auto& AHost, auto&) { AHost.reset(); }, true},
      {"ProgramTakenFromTheHostWhichIsDestroyed",
       [](auto& AHost, TfsScript& AProg) {
         AProg.SetParent(nullptr);
         AHost.reset();
       },
       true},
      {"HostRemovesNothing", [](auto& AHost, auto&) { AHost->RemoveItems(&AHost); }, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    qrl::TScriptingContext context(200);
    std::string out;
    auto host = std::make_unique<TfsScript>();
    host->SetScriptingContext(&context);
    script::TfsStdLib::Register(host.get(), [&](const vcl::String& AS) { out += ScriptU8(AS); });
    host->SetAddedBy(&owner);
    host->AddVariable(u"Total", u"Integer", 1);
    host->SetAddedBy(nullptr);
    TfsScript prog;
    prog.SetScriptingContext(&context);
    prog.SetParent(host.get());
    prog.Lines()->SetText(
        u"procedure Add(N: Integer);\nbegin Total := Total + N; WriteLn(Total) end;\nbegin Add(1) end.");
    ASSERT_TRUE(prog.Compile()) << ScriptU8(prog.ErrorMsg());
    r.Free(host, prog);
    if (!r.Refused) {
      prog.Execute();
      prog.CallFunction(u"Add", vcl::VarArrayOf({2}));
      EXPECT_EQ(out, "2\n4\n");
      continue;
    }
    for (const auto& run : {std::function<void()>([&] { prog.Execute(); }), std::function<void()>([&] {
                              prog.CallFunction(u"Add", vcl::VarArrayOf({2}));
                            })}) {
      try {
        run();
        ADD_FAILURE() << "ran over freed items";
      } catch (const vcl::EInvalidOperation& e) {
        EXPECT_EQ(ScriptU8(e.Message()),
                  "Skript je nutné znovu přeložit: položky, které používá, byly uvolněny.");
      }
    }
    EXPECT_EQ(out, "");
    // Cleared and compiled again against what there is now, it runs.
    if (!host) continue;
    if (!host->Find(u"WriteLn"))
      script::TfsStdLib::Register(host.get(), [&](const vcl::String& AS) { out += ScriptU8(AS); });
    host->SetVariables(u"Total", 10);
    prog.Clear();
    ASSERT_TRUE(prog.Compile()) << ScriptU8(prog.ErrorMsg());
    prog.Execute();
    EXPECT_EQ(out, "11\n");
  }
}

// ---- items ----

TEST(ScriptItems, LookupThroughParentsNewestOfEqualNamesFirst) {
  TfsScript parent, child;
  child.SetParent(&parent);
  parent.AddVariable(u"Shared", u"Integer", 1);
  EXPECT_NE(child.Find(u"shared"), nullptr);
  EXPECT_EQ(child.FindLocal(u"shared"), nullptr);
  auto* first = new script::TfsVariable(u"X", script::fvtInt, u"Integer");
  auto* second = new script::TfsVariable(u"x", script::fvtInt, u"Integer");
  child.Add(u"X", first);
  child.Add(u"x", second);
  EXPECT_EQ(child.FindLocal(u"X"), second);
  child.Remove(second);
  EXPECT_EQ(child.FindLocal(u"X"), first);
  delete second;
}

// A parent that would close the chain of parents into a loop is refused and changes nothing, so
// lookups through the chain end.
TEST(ScriptItems, AParentThatMakesALoopIsRefused) {
  TfsScript a, b, c;
  b.SetParent(&a);
  c.SetParent(&b);
  ASSERT_THROW(a.SetParent(&a), vcl::EInvalidOperation);
  ASSERT_THROW(a.SetParent(&c), vcl::EInvalidOperation);
  EXPECT_EQ(a.Parent(), nullptr);
  EXPECT_EQ(c.Find(u"Missing"), nullptr);
  c.SetParent(&a);
  EXPECT_EQ(c.Parent(), &a);
}

class TAliasedNative : public vcl::TObject {
  VCL_CLASS(TAliasedNative, vcl::TObject)
};
class TAliasTarget : public vcl::TObject {
  VCL_CLASS(TAliasTarget, vcl::TObject)
};

// A native class connected in a program to a class its host registered is forgotten there when the
// host frees that class: objects of it are typed by their own class name again, not by a freed
// class.
TEST(ScriptItems, AClassAHostFreesLeavesNoConnectionInTheScriptsUnderIt) {
  static const int owner = 0;
  const std::pair<const char*, std::function<void(TfsScript&)>> freeings[] = {
      {"RemoveItems", [](TfsScript& AHost) { AHost.RemoveItems(&owner); }},
      {"Clear", [](TfsScript& AHost) { AHost.Clear(); }},
  };
  for (const auto& [name, free] : freeings) {
    SCOPED_TRACE(name);
    TfsScript host, prog;
    prog.SetParent(&host);
    host.SetAddedBy(&owner);
    TfsClassVariable* registered = host.AddClass(TAliasTarget::StaticClass(), u"");
    prog.ConnectNativeToScriptingClass(TAliasedNative::StaticClass(), registered);
    TAliasedNative thing;
    EXPECT_EQ(ScriptU8(prog.AddObject(u"Before", &thing)->TypeName()), "TAliasTarget");
    free(host);
    EXPECT_EQ(prog.FindAliasClass(u"TAliasedNative"), nullptr);
    EXPECT_EQ(ScriptU8(prog.AddObject(u"After", &thing)->TypeName()), "TAliasedNative");
  }
}

// An item added under a second name (an alias) is one item: found by both names, and freed once
// by whatever frees it.
TEST(ScriptItems, AnItemAddedUnderTwoNamesIsFreedOnce) {
  const std::function<void(std::unique_ptr<TfsScript>&)> frees[] = {
      [](std::unique_ptr<TfsScript>& AS) { AS->Clear(); },
      [](std::unique_ptr<TfsScript>& AS) { AS->RemoveItems(nullptr); },
      [](std::unique_ptr<TfsScript>& AS) { AS.reset(); },
  };
  for (const auto& free : frees) {
    auto s = std::make_unique<TfsScript>();
    auto* item = new script::TfsVariable(u"Count", script::fvtInt, u"Integer");
    s->Add(u"Count", item);
    s->Add(u"Total", item);
    EXPECT_EQ(s->FindLocal(u"total"), item);
    EXPECT_EQ(s->FindLocal(u"count"), item);
    free(s);
    if (s) {
      EXPECT_EQ(s->FindLocal(u"total"), nullptr);
    }
  }
}

TEST(ScriptItems, ClearKeepsBuiltInItemsAndRemoveItemsGoesByOwner) {
  TfsScript s;
  script::TfsStdLib::Register(&s);
  int owner = 0;
  s.SetAddedBy(&owner);
  s.AddVariable(u"Mine", u"Integer", 1);
  s.SetAddedBy(nullptr);
  s.AddVariable(u"Plain", u"Integer", 2);
  s.RemoveItems(&s);  // tagged nothing
  EXPECT_NE(s.Find(u"Mine"), nullptr);
  s.RemoveItems(&owner);
  EXPECT_EQ(s.Find(u"Mine"), nullptr);
  EXPECT_NE(s.Find(u"Plain"), nullptr);
  s.Clear();
  EXPECT_EQ(s.Find(u"Plain"), nullptr);
  EXPECT_NE(s.Find(u"WriteLn"), nullptr);
  s.ClearRTTI();
  EXPECT_EQ(s.Find(u"WriteLn"), nullptr);
}

TEST(ScriptItems, EnumeratorWalksTheItemsInOrder) {
  TfsScript s;
  TfsScript::TfsScriptEnumerator none = s.GetEnumerator();
  EXPECT_FALSE(none.MoveNext());
  script::TfsCustomVariable* a = s.AddVariable(u"A", u"Integer", 1);
  script::TfsCustomVariable* b = s.AddConst(u"B", u"Integer", 2);
  std::vector<script::TfsCustomVariable*> seen;
  for (TfsScript::TfsScriptEnumerator e = s.GetEnumerator(); e.MoveNext();) seen.push_back(e.GetCurrent());
  EXPECT_EQ(seen, (std::vector<script::TfsCustomVariable*>{a, b}));
}

TEST(ScriptItems, TheUnitRegistersTheScriptClassForStreaming) {
  script::InitializeScriptUnit();
  EXPECT_EQ(vcl::GetClass(u"TfsScript"), TfsScript::StaticClass());
  script::FinalizeScriptUnit();
  EXPECT_EQ(vcl::GetClass(u"TfsScript"), nullptr);
}

TEST(ScriptItems, ExecutableLines) {
  TfsScript s;
  s.AddCodeLine(u"U", u"12:5");
  s.AddCodeLine(u"U", u"12:9");
  EXPECT_TRUE(s.IsExecutableLine(12, u"U"));
  EXPECT_FALSE(s.IsExecutableLine(13, u"U"));
  EXPECT_FALSE(s.IsExecutableLine(12, u"Other"));
  EXPECT_TRUE(s.IsExecutableLine(12, u"u"));
  s.AddCodeLine(u"u", u"14:1");
  EXPECT_TRUE(s.IsExecutableLine(14, u"U"));
}

TEST_F(ScriptFixture, ClearItemsTakesTheCompiledProgramWithTheItems) {
  int owner = 0;
  FProg.SetAddedBy(&owner);
  ASSERT_TRUE(CompileOk("var i: Integer;\nbegin\n  i := 41;\n  i := i + 1;\n  WriteLn(i)\nend."));
  FProg.SetAddedBy(nullptr);
  FProg.AddVariable(u"Kept", u"Integer", 7);
  FProg.Execute();
  EXPECT_EQ(FOut, "42\n");
  FProg.ClearItems(&owner);
  EXPECT_EQ(FProg.Find(u"i"), nullptr);
  EXPECT_NE(FProg.Find(u"Kept"), nullptr);
  EXPECT_EQ(FProg.Statement()->Count(), 0);
  EXPECT_FALSE(FProg.IsExecutableLine(3, u"Main"));
  FOut.clear();
  FProg.Execute();  // nothing left to run, and nothing freed is touched
  EXPECT_EQ(FOut, "");
}

// A main block that ran as a block of Integer assignments and is then given other statements
// (cleared and compiled again, or compiled again on top) runs them as what they are.
TEST_F(ScriptFixture, AMainBlockCompiledAgainRunsItsNewStatements) {
  struct Row {
    const char* Name;
    bool Clear;
    const char* Expected;
  };
  const Row rows[] = {{"ClearedFirst", true, "hi 5\n"}, {"CompiledOnTop", false, "hi 5\n"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    ASSERT_TRUE(CompileOk("var x, y: Integer;\nbegin\n  x := 1;\n  y := x + 2\nend."));
    FProg.Execute();
    if (r.Clear) FProg.Clear();
    FProg.Lines()->SetText(u"var z: Integer;\nbegin\n  z := 5;\n  WriteLn('hi ', z)\nend.");
    ASSERT_TRUE(FProg.Compile()) << vcl::StringToUtf8(FProg.ErrorMsg());
    FOut.clear();
    FProg.Execute();
    EXPECT_EQ(FOut, r.Expected);
  }
}

TEST_F(ScriptFixture, CompiledStatementsRecordTheirLines) {
  ASSERT_TRUE(CompileOk("var i: Integer;\nbegin\n  i := 1;\n\n  WriteLn(i)\nend."));
  EXPECT_TRUE(FProg.IsExecutableLine(3, u"Main"));
  EXPECT_FALSE(FProg.IsExecutableLine(4, u"Main"));
  EXPECT_TRUE(FProg.IsExecutableLine(5, u"Main"));
}

TEST_F(ScriptFixture, CallStackFollowsRoutinesAndTheirCurrentLine) {
  std::vector<std::string> seen;
  FHost.OnCallStackChange = [&](TfsScript*, const vcl::String& AText) { seen.push_back(ScriptU8(AText)); };
  ASSERT_TRUE(CompileOk("procedure P;\nbegin\n  WriteLn('x')\nend;\nbegin\n  P\nend."));
  FProg.Execute();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0], "P Main\t1:11\r\n");
  EXPECT_EQ(seen[1], "P Main\t3:3\r\n");
  EXPECT_EQ(seen.back(), "");
}

TEST_F(ScriptFixture, RaisedObjectsReachTheHostAsTheirClassFromTheRaise) {
  std::vector<ErrorReport> reports;
  FHost.OnError = [&](TfsScript*, const vcl::String& AUnit, const vcl::String& APos, const vcl::String& AMsg) {
    reports.push_back({ScriptU8(AUnit), ScriptU8(APos), ScriptU8(AMsg)});
  };
  ASSERT_TRUE(CompileOk("procedure P(const s: string);\nbegin\n  if s <> '' then\n    raise EConvertError.Create('bad ' + s)\nend;\n"
                        "begin\n  P('');\n  P('value')\nend."));
  try {
    FProg.Execute();
    FAIL() << "the raise did not reach the host";
  } catch (const vcl::EConvertError& e) {
    EXPECT_EQ(ScriptU8(e.Message()).substr(0, 9), "bad value");
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].Pos, "4:5");
  EXPECT_EQ(reports[0].Message.substr(0, 9), "bad value");
}

}  // namespace

// A handler of the program's own lines frees the program (or its owner, or the host it hangs
// under) while it runs: the run stops at once without touching what went, and nothing leaks. A
// freed host leaves its items to the program until that run ends, which stops at its next call
// of a routine compiled under the host.
TEST_F(ScriptFixture, AScriptFreedByItsOwnLineHandlerStopsItsRun) {
  const char* source =
      "var i: Integer;\nprocedure P;\nbegin\n  i := i + 1;\n  WriteLn('P ', i)\nend;\nbegin\n  try\n    P;\n"
      "    P\n  finally\n    WriteLn('finally')\n  end;\n  WriteLn('after')\nend.";
  enum class TFree { Delete, Free, Owner, Host };
  struct Row {
    const char* Name;
    TFree How;
    const char* At;  // the line heard (the second time, for a routine's line) when it is freed
    bool HostCalls;  // the host calls P instead of running the program
    const char* Out;
  };
  const Row rows[] = {
      {"DeletedInTheMainBlock", TFree::Delete, "10:5", false, "P 1\n"},
      {"FreedInARoutine", TFree::Free, "5:3", false, "P 1\n"},
      {"OwnerFreed", TFree::Owner, "10:5", false, "P 1\n"},
      {"FreedInARoutineTheHostCalls", TFree::Delete, "5:3", true, "P 1\n"},
      {"HostFreed", TFree::Host, "10:5", false, "P 1\nfinally\n"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    FOut.clear();
    auto* owner = new vcl::TComponent(nullptr);
    auto* host = new TfsScript(nullptr);
    host->SetScriptingContext(&FContext);
    script::TfsStdLib::Register(host, [this](const vcl::String& AS) { FOut += vcl::StringToUtf8(AS); });
    auto* prog = new TfsScript(r.How == TFree::Owner ? owner : nullptr);
    prog->SetParent(host);
    prog->SetScriptingContext(&FContext);  // its own: the host may go
    prog->SetScriptID(u"Main");
    prog->Lines()->SetText(vcl::Utf8ToString(source));
    ASSERT_TRUE(prog->Compile()) << ScriptU8(prog->ErrorMsg());
    bool progGone = false, hostGone = false;
    int heard = 0;
    prog->OnRunLine = [&, r](TfsScript*, const vcl::String&, const vcl::String& APos) {
      if (ScriptU8(APos) != r.At || (++heard < 2 && std::string(r.At) == "5:3")) return;
      switch (r.How) {
        case TFree::Delete: delete prog; break;
        case TFree::Free: prog->Free(); break;
        case TFree::Owner: owner->Free(); break;
        case TFree::Host: delete host; break;
      }
      (r.How == TFree::Host ? hostGone : progGone) = true;
    };
    if (r.HostCalls) {
      EXPECT_NO_THROW(prog->CallFunction(u"P", vcl::Variant()));
      if (!progGone) EXPECT_NO_THROW(prog->CallFunction(u"P", vcl::Variant()));
    } else if (r.How == TFree::Host) {
      EXPECT_THROW(prog->Execute(), vcl::EInvalidOperation) << "its code named the host's items";
    } else {
      EXPECT_NO_THROW(prog->Execute());
    }
    EXPECT_EQ(FOut, r.Out);
    if (r.How == TFree::Host) {
      EXPECT_TRUE(hostGone);
      EXPECT_EQ(prog->Parent(), nullptr);
      EXPECT_THROW(prog->Execute(), vcl::EInvalidOperation);
      delete prog;
    } else {
      EXPECT_TRUE(progGone);
      delete host;
    }
    if (r.How != TFree::Owner) owner->Free();
  }
}

namespace {

// The same for a program freed by its own error or call-stack observer: the error's way out runs
// none of the program's finally parts, and nothing reports to the freed program.
TEST_F(ScriptFixture, AScriptFreedByItsOwnErrorOrCallStackHandlerStopsItsRun) {
  const char* source =
      "var i: Integer;\nprocedure P;\nbegin\n  try\n    i := 1 div i\n  finally\n    WriteLn('fin')\n  end\n"
      "end;\nbegin\n  try\n    P\n  finally\n    WriteLn('outer fin')\n  end;\n  WriteLn('end')\nend.";
  enum class TBy { Error, CallStack };
  for (TBy by : {TBy::Error, TBy::CallStack}) {
    SCOPED_TRACE(by == TBy::Error ? "OnError" : "OnCallStackChange");
    FOut.clear();
    auto* prog = new TfsScript(nullptr);
    prog->SetParent(&FHost);
    prog->SetScriptingContext(&FContext);
    prog->SetScriptID(u"Main");
    prog->Lines()->SetText(vcl::Utf8ToString(source));
    ASSERT_TRUE(prog->Compile()) << ScriptU8(prog->ErrorMsg());
    bool gone = false;
    auto freeIt = [&] {
      if (gone) return;
      gone = true;
      delete prog;
    };
    if (by == TBy::Error)
      prog->OnError = [&](TfsScript*, const vcl::String&, const vcl::String&, const vcl::String&) { freeIt(); };
    else
      prog->OnCallStackChange = [&](TfsScript*, const vcl::String&) { freeIt(); };
    EXPECT_NO_THROW(prog->Execute());
    EXPECT_TRUE(gone);
    EXPECT_EQ(FOut, "");
  }
}

}  // namespace

namespace {

// A routine of the host that frees the running program (the form that owns it closed,
// say): the program's run stops there, in its main block or in a routine, at whatever depth.
TEST_F(ScriptFixture, AScriptFreedByARoutineOfTheHostStopsItsRun) {
  TfsScript* prog = nullptr;
  auto freeIt = [&] {
    delete prog;
    prog = nullptr;
  };
  FHost.AddMethod(u"procedure CloseAll", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    freeIt();
    return vcl::Null();
  });
  FHost.AddMethod(u"function CloseAndCount: Integer", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    freeIt();
    return 1;
  });
  const struct {
    const char* Name;
    const char* Call;
  } rows[] = {{"a procedure", "CloseAll"}, {"a function", "i := i + CloseAndCount"}};
  for (const auto& r : rows) {
    for (bool inRoutine : {false, true}) {
      SCOPED_TRACE(std::string(r.Name) + (inRoutine ? " in a routine" : " in the main block"));
      FOut.clear();
      prog = new TfsScript(nullptr);
      prog->SetParent(&FHost);
      prog->SetScriptingContext(&FContext);
      prog->SetScriptID(u"Main");
      const std::string call = r.Call;
      prog->Lines()->SetText(vcl::Utf8ToString(
          inRoutine ? "var i: Integer;\nprocedure P;\nbegin\n  try\n    " + call +
                          ";\n    i := 2\n  finally\n    WriteLn('fin')\n  end\nend;\nbegin\n  P;\n  WriteLn('end')\nend."
                    : "var i: Integer;\nbegin\n  " + call + ";\n  i := 3;\n  WriteLn('end')\nend."));
      ASSERT_TRUE(prog->Compile()) << ScriptU8(prog->ErrorMsg());
      EXPECT_NO_THROW(prog->Execute());
      EXPECT_EQ(prog, nullptr);
      EXPECT_EQ(FOut, "");
    }
  }
}

}  // namespace

namespace {

// A variable's hook (OnGetVarValue) that frees the program while the program reads the variable:
// the run stops there.
TEST_F(ScriptFixture, AScriptFreedByAVariablesHookStopsItsRun) {
  for (const char* type : {"Integer", "String"}) {
    SCOPED_TRACE(type);
    FOut.clear();
    auto* prog = new TfsScript(nullptr);
    prog->SetParent(&FHost);
    prog->SetScriptingContext(&FContext);
    prog->SetScriptID(u"Main");
    prog->Lines()->SetText(vcl::Utf8ToString(std::string("var v: ") + type +
                                             ";\nbegin\n  WriteLn('start');\n  WriteLn(v);\n  WriteLn('end')\nend."));
    ASSERT_TRUE(prog->Compile()) << ScriptU8(prog->ErrorMsg());
    prog->Find(u"v")->SetOnGetVarValue([&](const vcl::String&, script::TfsVarType, vcl::Variant&) {
      delete prog;
      prog = nullptr;
      return vcl::Variant(7);
    });
    EXPECT_NO_THROW(prog->Execute());
    EXPECT_EQ(prog, nullptr);
    EXPECT_EQ(FOut, "start\n");
  }
}

// An expression evaluated in a program (a watch of the host) calls a routine of the host that frees
// the program: the evaluation answers Null, the program's observers are not put back into it, and a
// run of the program in progress stops.
TEST_F(ScriptFixture, AScriptFreedByAnExpressionEvaluatedInItEndsTheEvaluation) {
  TfsScript* prog = nullptr;
  FHost.AddMethod(u"function CloseAndCount: Integer", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    delete prog;
    prog = nullptr;
    return 1;
  });
  for (bool running : {false, true}) {
    SCOPED_TRACE(running ? "while it runs" : "between runs");
    FOut.clear();
    prog = new TfsScript(nullptr);
    prog->SetParent(&FHost);
    prog->SetScriptingContext(&FContext);
    prog->SetScriptID(u"Main");
    prog->Lines()->SetText(u"var i: Integer;\nbegin\n  i := 1;\n  i := 2;\n  WriteLn('end')\nend.");
    ASSERT_TRUE(prog->Compile());
    vcl::Variant value = 0;
    prog->OnRunLine = [&](TfsScript*, const vcl::String&, const vcl::String& APos) {
      if (running && APos == u"4:3") value = prog->Evaluate(u"CloseAndCount + i");
    };
    if (running) {
      EXPECT_NO_THROW(prog->Execute());
      EXPECT_EQ(FOut, "");
    } else {
      prog->Execute();
      EXPECT_EQ(FOut, "end\n");
      value = prog->Evaluate(u"CloseAndCount + i");
      EXPECT_TRUE(vcl::VarIsNull(value));
    }
    EXPECT_EQ(prog, nullptr);
  }
}

}  // namespace

namespace {

// Reading a routine through Variables calls it, as a host's call does: a call that runs already (a
// watch read while the routine is on the stack) leaves the running call its locals and result, and
// a routine that frees its program ends the read with Null instead of going on in the freed code.
TEST_F(ScriptFixture, ARoutineReadThroughVariablesIsCalledAsTheHostCallsIt) {
  const char* source =
      "var Calls: Integer;\nfunction F: Integer;\nvar k: Integer;\nbegin\n  Inc(Calls);\n"
      "  k := Calls * 10;\n  Result := k + 1;\n  Probe;\n  WriteLn('k=', k, ' r=', Result)\nend;\n"
      "begin\n  WriteLn(F)\nend.";
  enum class TProbe { ReadF, FreeProgram };
  struct Row {
    const char* Name;
    TProbe Probe;  // what the first Probe does
    bool Run;      // the program runs (else the host reads F between runs)
    const char* Out;
    const char* Read;  // what reading F gave
  };
  const Row rows[] = {
      {"WhileTheRoutineRuns", TProbe::ReadF, true, "k=20 r=21\nk=10 r=11\n11\n", "21"},
      {"BetweenRunsByARoutineThatFreesItsProgram", TProbe::FreeProgram, false, "", "Null"},
  };
  const Row* row = nullptr;
  TfsScript* prog = nullptr;
  int probes = 0;
  std::string read;
  auto show = [](const vcl::Variant& AV) { return vcl::VarIsNull(AV) ? std::string("Null") : ScriptU8(AV.AsString()); };
  FHost.AddMethod(u"procedure Probe", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    if (++probes > 1) return vcl::Null();
    if (row->Probe == TProbe::ReadF) {
      read = show(prog->GetVariables(u"F"));
    } else {
      delete prog;
      prog = nullptr;
    }
    return vcl::Null();
  });
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    FOut.clear();
    row = &r;
    probes = 0;
    read.clear();
    prog = new TfsScript(nullptr);
    prog->SetParent(&FHost);
    prog->SetScriptingContext(&FContext);
    prog->SetScriptID(u"Main");
    prog->Lines()->SetText(vcl::Utf8ToString(source));
    ASSERT_TRUE(prog->Compile()) << ScriptU8(prog->ErrorMsg());
    if (r.Run)
      EXPECT_NO_THROW(prog->Execute());
    else
      read = show(prog->GetVariables(u"F"));
    EXPECT_EQ(FOut, r.Out);
    EXPECT_EQ(read, r.Read);
    EXPECT_EQ(prog == nullptr, r.Probe == TProbe::FreeProgram);
    delete prog;
  }
}

}  // namespace

namespace {

// A constant's value is worked out while the program compiles, and it may call a routine of the
// host. That routine clearing or moving the program (or clearing the host) would free what the
// compiler is filling in: it is refused as during a run, and the program compiles and runs whole.
// A routine that frees the program ends the compile (false, the program untouched); one that frees
// the host leaves the program without a parent, and the compile fails at the next name of the host.
TEST_F(ScriptFixture, ARoutineCalledByAConstantWhileCompilingLeavesTheCompilerWhatItFills) {
  enum class TDo { ClearProgram, ClearItems, RemoveItems, MoveProgram, ClearHostBuiltIns, FreeProgram, FreeHost };
  struct Row {
    const char* Name;
    TDo Do;
  };
  const Row rows[] = {{"ClearProgram", TDo::ClearProgram},       {"ClearItems", TDo::ClearItems},
                      {"RemoveItems", TDo::RemoveItems},         {"MoveProgram", TDo::MoveProgram},
                      {"ClearHostBuiltIns", TDo::ClearHostBuiltIns}, {"FreeProgram", TDo::FreeProgram},
                      {"FreeHost", TDo::FreeHost}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    FOut.clear();
    auto* host = new TfsScript(nullptr);
    host->SetScriptingContext(&FContext);
    script::TfsStdLib::Register(host, [this](const vcl::String& AS) { FOut += vcl::StringToUtf8(AS); });
    TfsScript other;
    auto* prog = new TfsScript(nullptr);
    prog->SetParent(host);
    prog->SetScriptingContext(&FContext);  // its own: the host may go
    std::vector<std::string> refusals;
    host->AddMethod(u"function Setting: Integer", [&](auto, auto, auto&, auto*) -> vcl::Variant {
      try {
        switch (r.Do) {
          case TDo::ClearProgram: prog->Clear(); break;
          case TDo::ClearItems: prog->ClearItems(nullptr); break;
          case TDo::RemoveItems: prog->RemoveItems(nullptr); break;
          case TDo::MoveProgram: prog->SetParent(&other); break;
          case TDo::ClearHostBuiltIns: host->ClearRTTI(); break;
          case TDo::FreeProgram: delete prog, prog = nullptr; break;
          case TDo::FreeHost: delete host, host = nullptr; break;
        }
        refusals.push_back("done");
      } catch (const vcl::EInvalidOperation& e) {
        refusals.push_back(ScriptU8(e.Message()));
      }
      return 5;
    });
    prog->Lines()->SetText(
        u"var a: Integer;\nprocedure P;\nconst C = Setting;\nvar b: Integer;\nbegin\n  b := C;\n  WriteLn(a + b)\nend;\n"
        u"begin\n  a := 1;\n  P\nend.");
    const bool compiled = prog->Compile();
    if (r.Do == TDo::FreeProgram) {
      EXPECT_FALSE(compiled);
      EXPECT_EQ(prog, nullptr);
      delete host;
      continue;
    }
    if (r.Do == TDo::FreeHost) {
      // Left without a parent, the rest of the program names what is not there any more.
      EXPECT_FALSE(compiled);
      EXPECT_EQ(ScriptU8(prog->ErrorMsg()), "Undeclared identifier: 'WriteLn'");
      EXPECT_EQ(host, nullptr);
      EXPECT_EQ(prog->Parent(), nullptr);
    } else {
      ASSERT_TRUE(compiled) << ScriptU8(prog->ErrorMsg());
      EXPECT_EQ(refusals.size(), 1u);
      if (!refusals.empty())
        EXPECT_TRUE(refusals[0] == "Skript nelze vyprázdnit, dokud běží." || refusals[0] == "Skript nelze přesunout, dokud běží.")
            << refusals[0];
      EXPECT_EQ(prog->Parent(), host);
      prog->Execute();
      EXPECT_EQ(FOut, "6\n");
    }
    delete prog;
    delete host;
  }
}

}  // namespace
