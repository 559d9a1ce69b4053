// A program's code stored and loaded again (it runs the same, used units included; damaged or
// foreign code is refused), the Evaluate wrappers of the other syntaxes, and the reference-counted
// values a run or a call leaves, cleared with their lines in the "ARCScripting" log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "runtime/LogFixture.h"
#include "runtime/VariantARC.h"
#include "script/ScriptClasses.h"

namespace {

using namespace script;
using scripttest::ScriptFixture;

std::string U8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

// Copies the whole content whatever the current position is. The length is given explicitly, so
// zero bytes inside the code are kept.
std::string Bytes(vcl::TMemoryStream& AStream) {
  return std::string(static_cast<const char*>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

// Replaces the content and rewinds, because loading reads from the current position. Empty input
// leaves an empty stream and skips the write.
void Fill(vcl::TMemoryStream& AStream, const std::string& ABytes) {
  AStream.Clear();
  if (!ABytes.empty()) AStream.WriteBuffer(ABytes.data(), static_cast<vcl::Int64>(ABytes.size()));
  AStream.SetPosition(0);
}

// The common reflected CRC-32, worked out bit by bit. Subtracting the low bit from 0 gives a mask
// of all ones or all zeros, so the polynomial is applied exactly when that bit is set. Reading
// bytes as unsigned keeps values from 0x80 up from being sign-extended into the upper bits.
uint32_t Crc32(const std::string& AData) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : AData) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Writes the lowest byte first whatever the machine's own order: 1 becomes 01 00 00 00.
void PutU32(std::string& AOut, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut.push_back(static_cast<char>((AValue >> (8 * i)) & 0xFF));
}

/// Code around APayload with a correct header (AVersion) and checksum.
std::string Framed(const std::string& APayload, uint32_t AVersion = 1) {
  // The header is 20 bytes: the signature at 0, the version at 8, the payload size at 12 and the
  // checksum at 16. The checksum covers the payload alone, so a test can alter the version without
  // disturbing it.
  std::string out = "MVSCRIPT";
  PutU32(out, AVersion);
  PutU32(out, static_cast<uint32_t>(APayload.size()));
  PutU32(out, Crc32(APayload));
  return out + APayload;
}

// Pairs two hosts: programs are compiled under FHost, which can supply units, and their code is
// loaded into FLoaded under FBare, which cannot. Both hosts write to the same FOut, so the outputs
// can be compared directly.
class ScriptCode : public ScriptFixture {
 protected:
  ScriptCode() {
    FHost.OnGetUnit = [](TfsScript*, const vcl::String& AName, vcl::String& AText) {
      // Lib itself uses Deep, so stored code has to carry a unit that the program never names.
      // Twice(i) is (i + 1) * 2. For another name AText is left as it came.
      if (vcl::SameText(AName, u"Lib")) AText = u"uses Deep;\nfunction Twice(i: Integer): Integer; begin Result := Deep(i) * 2 end; end.";
      if (vcl::SameText(AName, u"Deep")) AText = u"function Deep(i: Integer): Integer; begin Result := i + 1 end; end.";
    };
    FLoaded.SetParent(&FBare);
    FLoaded.SetScriptID(u"Loaded");
    script::TfsStdLib::Register(&FBare, [this](const vcl::String& AS) { FOut += vcl::StringToUtf8(AS); });
    FBare.SetScriptingContext(&FContext);
  }
  /// Runs Loaded; its output.
  std::string RunLoaded() {
    // Clearing first lets a test run the loaded program several times and compare each output by
    // itself.
    FOut.clear();
    FLoaded.Execute();
    return FOut;
  }

  // Twice gives 4, 6 and 8 for 1 to 3, which makes 18. The message is cut to its first four
  // characters, so the output does not depend on what may follow "boom" in it.
  static constexpr const char* kProgram =
      "uses Lib;\nvar i, total: Integer;\nbegin\n  total := 0; for i := 1 to 3 do total := total + Twice(i);\n"
      "  WriteLn('total ', total);\n  try RaiseException('boom') except WriteLn(Copy(ExceptionMessage, 1, 4)) end\nend.";

  /// A host without a unit handler: what a loaded program uses must come from its code.
  TfsScript FBare;
  // Declared after its parent FBare and therefore destroyed before it.
  TfsScript FLoaded;
  vcl::TMemoryStream FCode;
};

// Units form a graph: a unit that the program and other units use is there once, its declarations
// and its starting statements too; only a unit that comes back to itself is refused.
TEST_F(ScriptCode, AUnitThatSeveralUseIsLoadedOnce) {
  // Replaces the fixture's handler for this test. The table holds a shared unit, Base, used by
  // Left and Right, and a pair that use each other.
  FHost.OnGetUnit = [](TfsScript*, const vcl::String& AName, vcl::String& AText) {
    const struct {
      const char16_t* Name;
      const char16_t* Text;
    } units[] = {
        {u"Left", u"uses Base; function L: Integer; begin Result := Bump + 10 end; end."},
        {u"Right", u"uses Base; function R: Integer; begin Result := Bump + 20 end; end."},
        {u"Base", u"var Count: Integer;\nfunction Bump: Integer; begin Count := Count + 1; Result := Count end;\n"
                  u"begin WriteLn('base starts') end."},
        {u"Loop", u"uses Back; end."},
        {u"Back", u"uses Loop; end."},
    };
    for (const auto& u : units)
      if (vcl::SameText(AName, u.Name)) AText = u.Text;
  };
  // Base counts its calls, which reveals a second copy: L gives 1 + 10, R gives 2 + 20 and Bump
  // then 3. With a Base of its own, Right would give 21. The starting statement prints once for
  // the same reason.
  const struct {
    const char* Source;
    const char* Output;
  } rows[] = {
      {"uses Left, Right, Base;\nbegin WriteLn(L, ' ', R, ' ', Bump) end.", "base starts\n11 22 3\n"},
      {"uses Base, Left;\nbegin WriteLn(L, ' ', Count) end.", "base starts\n11 1\n"},
      {"uses Loop;\nbegin end.", "ERROR 1:10: Unit 'Loop' uses itself"},
  };
  for (const auto& r : rows) EXPECT_EQ(RunText(r.Source), r.Output) << r.Source;
}

// Units that use one another in a long chain are loaded one inside the other: a chain the thread's
// stack holds compiles, and one longer than that is a compile error instead of overflowing the stack.
TEST_F(ScriptCode, AChainOfUnitsLongerThanTheStackHoldsIsACompileError) {
  int length = 0;
  FHost.OnGetUnit = [&](TfsScript*, const vcl::String& AName, vcl::String& AText) {
    // The number follows the five letters of "Chain". Unit k asks for unit k + 1 until length is
    // reached, and each declares a variable holding its number, so VChain1 + VChain300 is 301. The
    // handler sees length by reference, so one handler serves the three chains.
    const int k = vcl::StrToInt(AName.substr(5));
    AText = (k < length ? u"uses Chain" + vcl::IntToStr(k + 1) + u";\n" : vcl::String()) + u"var V" + AName +
            u": Integer = " + vcl::IntToStr(k) + u";\nend.";
  };
  length = 300;
  EXPECT_EQ(RunText("uses Chain1;\nbegin WriteLn(VChain1 + VChain300) end."), "301\n");
  // Far deeper than a thread's stack can hold. The position in the error depends on how deep the
  // compiler got, so the test looks for the prefix and the text and shows 200 characters at most
  // on failure.
  length = 1000000;
  const std::string deep = RunText("uses Chain1;\nbegin WriteLn(VChain1) end.");
  EXPECT_EQ(deep.rfind("ERROR ", 0), 0u) << deep.substr(0, 200);
  EXPECT_NE(deep.find("Nesting too deep"), std::string::npos) << deep.substr(0, 200);
  length = 3;
  // Shows that the failed compile left nothing behind, neither units nor a depth count, that would
  // spoil the next one.
  EXPECT_EQ(RunText("uses Chain1;\nbegin WriteLn(VChain3) end."), "3\n") << "the script compiles again";
}

// A unit handler may hand over to another one (or to none) while it answers: the answer it gives
// still counts, the code written holds the unit, and the handler it left is the one in place after.
TEST_F(ScriptCode, AUnitHandlerThatReplacesItselfWhileItAnswersIsHeardAndStaysReplaced) {
  const std::string unitText = "function Twice(i: Integer): Integer; begin Result := i * 2 end; end.";
  const char* program = "uses Lib;\nbegin WriteLn(Twice(21)) end.";
  // The unit is fetched in both ways of compiling, and the second also has to write it into the
  // code, so each gets its own pass with a fresh program.
  for (bool withCode : {false, true}) {
    SCOPED_TRACE(withCode ? "compiled with its code" : "compiled");
    int laterAsked = 0;
    FProg.Clear();
    FProg.Lines()->SetText(vcl::Utf8ToString(program));
    FProg.OnGetUnit = [unitText, &laterAsked](TfsScript* ASender, const vcl::String&, vcl::String& AText) {
      // The assignment replaces the handler that is running, and the next line still reads its
      // captured unitText. That works as long as the caller keeps the old handler alive until it
      // has returned.
      ASender->OnGetUnit = [&laterAsked](TfsScript*, const vcl::String&, vcl::String&) { ++laterAsked; };
      AText = vcl::Utf8ToString(unitText);
    };
    FCode.Clear();
    ASSERT_TRUE(withCode ? FProg.Compile(FCode) : FProg.Compile()) << U8(FProg.ErrorMsg());
    FOut.clear();
    FProg.Execute();
    EXPECT_EQ(FOut, "42\n");
    ASSERT_TRUE(static_cast<bool>(FProg.OnGetUnit));
    vcl::String text;
    // Called by hand, the handler in place counts up to 1. That proves two things: it is the
    // second one, and the compile did not ask it.
    FProg.OnGetUnit(&FProg, u"Lib", text);
    EXPECT_EQ(laterAsked, 1) << "the handler the first one put in place stays";
    if (withCode) {
      FCode.SetPosition(0);
      ASSERT_TRUE(FLoaded.SetILCode(FCode)) << U8(FLoaded.ErrorMsg());
      EXPECT_EQ(RunLoaded(), "42\n");
    }
    // The second handler refers to laterAsked, which ends with this pass of the loop, so it must
    // not stay behind.
    FProg.OnGetUnit = nullptr;
  }
}

// A unit handler, or a routine of the host that a constant calls, may free the program while it is
// compiled (from its text, into code, checked for its code or loaded from code): the compile ends
// there, false, touching nothing of the freed program. One that clears the program is refused, and
// the compile goes on whole.
TEST_F(ScriptCode, AHandlerThatFreesOrClearsTheProgramWhileItCompilesEndsOrIsRefused) {
  // The four ways into the compiler. Each must notice by itself that the program went away
  // underneath it.
  enum class TEntry { Compile, CompileIntoCode, GetCode, LoadCode };
  const std::pair<const char*, TEntry> entries[] = {{"Compile", TEntry::Compile},
                                                    {"CompileIntoCode", TEntry::CompileIntoCode},
                                                    {"GetCode", TEntry::GetCode},
                                                    {"LoadCode", TEntry::LoadCode}};
  TfsScript* prog = nullptr;
  bool freeIt = false;
  std::vector<std::string> refusals;
  // Called from inside a running compile. It either deletes the program or tries to clear it and
  // notes the outcome; "cleared" in refusals would mean that the attempt was not refused.
  auto act = [&] {
    // The pointer is null while FProg prepares the stored code, and again after a deletion, so a
    // second call during the same compile does nothing.
    if (!prog) return;
    if (freeIt) {
      delete prog;
      prog = nullptr;
      return;
    }
    try {
      prog->Clear();
      refusals.push_back("cleared");
    } catch (const vcl::EInvalidOperation& e) {
      refusals.push_back(U8(e.Message()));
    }
  };
  // The constant C calls this during the compile, so act runs there as well. The value 20 gives
  // Twice(20) = 42.
  FHost.AddMethod(u"function Setting: Integer", [&](auto, auto, auto&, auto*) -> vcl::Variant {
    act();
    return 20;
  });
  // Loaded code asks no unit handler: there the constant's routine acts.
  const vcl::String text = u"uses Lib;\nconst C = Setting;\nbegin WriteLn(Twice(C)) end.";
  vcl::TMemoryStream stored;
  FProg.Lines()->SetText(text);
  // Made once under FProg and rewound before each load. The program under test does not exist yet,
  // so act stays idle.
  ASSERT_TRUE(FProg.GetILCode(stored)) << U8(FProg.ErrorMsg());
  for (const auto& [name, entry] : entries)
    for (bool free : {true, false}) {
      SCOPED_TRACE(std::string(name) + (free ? ", freed" : ", cleared"));
      freeIt = free;
      refusals.clear();
      prog = new TfsScript(nullptr);
      prog->SetParent(&FHost);
      prog->SetScriptingContext(&FContext);
      prog->Lines()->SetText(text);
      prog->OnGetUnit = [&](TfsScript* ASender, const vcl::String& AName, vcl::String& AText) {
        // The host's handler answers first, so AText is filled in before the program may be
        // deleted. Nothing captured is used after act returns.
        FHost.OnGetUnit(ASender, AName, AText);
        act();
      };
      vcl::TMemoryStream code;
      bool ok = false;
      switch (entry) {
        case TEntry::Compile: ok = prog->Compile(); break;
        case TEntry::CompileIntoCode: ok = prog->Compile(code); break;
        case TEntry::GetCode: ok = prog->GetILCode(code); break;
        case TEntry::LoadCode:
          stored.SetPosition(0);
          ok = prog->SetILCode(stored);
          break;
      }
      // After a deletion there is no object left to ask for a message, so this branch checks the
      // result and goes on to the next case.
      if (free) {
        EXPECT_FALSE(ok);
        EXPECT_EQ(prog, nullptr);
        continue;
      }
      EXPECT_TRUE(ok) << U8(prog->ErrorMsg());
      EXPECT_FALSE(refusals.empty());
      for (const std::string& r : refusals) EXPECT_EQ(r, "Skript nelze vyprázdnit, dokud běží.");
      // GetILCode checks the program and writes its code but builds nothing to run, so there is
      // nothing to execute in that case.
      if (entry != TEntry::GetCode) {
        FOut.clear();
        prog->Execute();
        EXPECT_EQ(FOut, "42\n");
      }
      delete prog;
    }
}

TEST_F(ScriptCode, StoredCodeLoadsAndRunsTheSameWithItsUnits) {
  EXPECT_EQ(RunText(kProgram), "total 18\nboom\n");
  // The number of items a directly compiled program has, taken before Clear, serves as the measure
  // for the loaded one.
  vcl::Integer itemsAfterRun = FProg.Count();
  FProg.Clear();
  FProg.Lines()->SetText(vcl::Utf8ToString(kProgram));
  ASSERT_TRUE(FProg.GetILCode(FCode)) << U8(FProg.ErrorMsg());
  EXPECT_EQ(FProg.Count(), 0) << "checking builds nothing here";
  EXPECT_TRUE(FProg.ErrorMsg().empty());
  FCode.SetPosition(0);
  ASSERT_TRUE(FLoaded.SetILCode(FCode)) << U8(FLoaded.ErrorMsg());
  EXPECT_EQ(FLoaded.Count(), itemsAfterRun);
  // The stored code brings the program's text along, so the loaded script can show the same
  // source.
  EXPECT_EQ(U8(FLoaded.Lines()->Text()), U8(FProg.Lines()->Text()));
  EXPECT_EQ(RunLoaded(), "total 18\nboom\n");
  EXPECT_EQ(RunLoaded(), "total 18\nboom\n") << "and again";
}

TEST_F(ScriptCode, CompilingWithCodeWritesItAlsoForAProgramWithErrors) {
  FProg.Lines()->SetText(u"begin\n  WriteLn(1);\n  x := 2\nend.");
  // Unlike GetILCode, this writes code even when the compile fails. Loading that code fails as
  // well, with the same position and message, so the error is reported wherever the code is
  // opened.
  EXPECT_FALSE(FProg.Compile(FCode));
  const std::string failedPos = U8(FProg.ErrorPos()), failedMsg = U8(FProg.ErrorMsg());
  ASSERT_GT(FCode.Size(), 0);
  FCode.SetPosition(0);
  EXPECT_FALSE(FLoaded.SetILCode(FCode));
  EXPECT_EQ(U8(FLoaded.ErrorPos()), failedPos);
  EXPECT_EQ(U8(FLoaded.ErrorMsg()), failedMsg);
  EXPECT_EQ(FLoaded.Count(), 0);

  FProg.Clear();
  FProg.Lines()->SetText(vcl::Utf8ToString(kProgram));
  // Drops the code of the faulty program, so that the stream holds just the new one when it is
  // rewound and loaded.
  FCode.Clear();
  ASSERT_TRUE(FProg.Compile(FCode));
  EXPECT_GT(FProg.Count(), 0) << "this compile builds the program";
  FCode.SetPosition(0);
  ASSERT_TRUE(FLoaded.SetILCode(FCode));
  EXPECT_EQ(RunLoaded(), "total 18\nboom\n");
}

TEST_F(ScriptCode, AProgramThatDoesNotCompileGivesNoCode) {
  FProg.Lines()->SetText(u"var a: Integer;\nbegin a := 'text' end.");
  // A failed check leaves the stream empty, so no half-written code can be stored, and the error
  // is set as after a compile. An unknown syntax is refused in the same way.
  EXPECT_FALSE(FProg.GetILCode(FCode));
  EXPECT_EQ(FCode.Size(), 0);
  EXPECT_FALSE(FProg.ErrorMsg().empty());
  EXPECT_FALSE(FProg.ErrorPos().empty());
  EXPECT_EQ(FProg.Count(), 0);
  FProg.SetSyntaxType(u"Cobol");
  EXPECT_FALSE(FProg.GetILCode(FCode));
  EXPECT_EQ(U8(FProg.ErrorMsg()), "Unsupported syntax: Cobol");
}

TEST_F(ScriptCode, DamagedOrForeignCodeIsRefusedWithItsReason) {
  FProg.Lines()->SetText(vcl::Utf8ToString(kProgram));
  ASSERT_TRUE(FProg.GetILCode(FCode));
  const std::string good = Bytes(FCode);
  // XOR with a value other than zero always changes the byte, so the damage is certain whatever
  // the code contains there.
  auto flipped = [&](size_t AAt) {
    std::string b = good;
    b[AAt] = static_cast<char>(b[AAt] ^ 0x5A);
    return b;
  };
  // Overwrites the four bytes after the signature, lowest first. The payload and its checksum
  // remain valid, so the version alone is the reason for the refusal.
  auto version = [&](uint32_t AV) {
    std::string b = good;
    for (int i = 0; i < 4; ++i) b[8 + static_cast<size_t>(i)] = static_cast<char>((AV >> (8 * i)) & 0xFF);
    return b;
  };
  std::string hugeText;  // a text length far beyond the payload, behind a correct checksum
  PutU32(hugeText, 0);
  PutU32(hugeText, 0x7FFFFFFF);
  // Two empty texts, for the syntax and the source, and then a unit count with no units behind it.
  std::string manyUnits;
  PutU32(manyUnits, 0);
  PutU32(manyUnits, 0);
  PutU32(manyUnits, 1000000);
  // The same two empty texts and a count of no units make a complete payload; the extra "x" is
  // what must be refused.
  std::string trailing = manyUnits.substr(0, 8);
  PutU32(trailing, 0);
  trailing += "x";
  struct Row {
    const char* Name;
    std::string Bytes;
    const char* Reason;
  };
  // The early rows fail on the header, the size or the checksum. Offset 17 lies inside the
  // checksum itself. The last three are built with Framed, so they pass those tests and reach the
  // checks of the payload.
  const Row rows[] = {
      {"empty", "", "not script code"},
      {"a program's text", "begin WriteLn(1) end.", "not script code"},
      {"the signature alone", "MVSCRIPT", "truncated header"},
      {"a later format", version(2), "format version 2 is not supported"},
      {"cut short", good.substr(0, good.size() - 1), "length does not match (truncated or extended)"},
      {"extended", good + "!", "length does not match (truncated or extended)"},
      {"a changed byte in the program", flipped(good.size() - 3), "checksum does not match"},
      {"a changed checksum", flipped(17), "checksum does not match"},
      {"a text longer than the code", Framed(hugeText), "damaged program"},
      {"too many units", Framed(manyUnits), "damaged unit list"},
      {"data after the program", Framed(trailing), "unexpected data after the program"},
  };
  for (const Row& row : rows) {
    Fill(FCode, row.Bytes);
    EXPECT_FALSE(FLoaded.SetILCode(FCode)) << row.Name;
    EXPECT_EQ(U8(FLoaded.ErrorMsg()), std::string("Invalid script code: ") + row.Reason) << row.Name;
    EXPECT_EQ(U8(FLoaded.ErrorUnit()), "Loaded") << row.Name;
    EXPECT_EQ(FLoaded.Count(), 0) << row.Name;
  }
  // The same script object took each of the bad codes, so this shows that a refusal leaves it
  // usable and that its old error is cleared.
  Fill(FCode, good);
  EXPECT_TRUE(FLoaded.SetILCode(FCode)) << "the good code still loads";
  EXPECT_TRUE(FLoaded.ErrorMsg().empty());
}

TEST_F(ScriptCode, AUnitTheCodeLacksIsACompileErrorNotAQuestionToTheHost) {
  std::string payload;
  // Writes a text as the code stores it: the count of UTF-16 units, then each unit with its low
  // byte first.
  auto text = [&](const std::u16string& AS) {
    PutU32(payload, static_cast<uint32_t>(AS.size()));
    for (char16_t c : AS) {
      payload.push_back(static_cast<char>(c & 0xFF));
      payload.push_back(static_cast<char>(c >> 8));
    }
  };
  text(u"PascalScript");
  text(u"uses Lib;\nbegin WriteLn(Twice(1)) end.");
  // States that no units follow although the program uses Lib. The frame is correct, so the gap
  // comes to light in the compile.
  PutU32(payload, 0);
  Fill(FCode, Framed(payload));
  FBare.OnGetUnit = [](TfsScript*, const vcl::String&, vcl::String&) { ADD_FAILURE() << "the host was asked"; };
  EXPECT_FALSE(FLoaded.SetILCode(FCode));
  EXPECT_EQ(U8(FLoaded.ErrorMsg()), "Unit 'Lib' not found");
  EXPECT_TRUE(static_cast<bool>(FBare.OnGetUnit)) << "the host's handler is left in place";
}

// ---- the Evaluate wrappers of the other syntaxes ----

TEST_F(ScriptFixture, EvaluateInEachSyntaxKeepsItsOwnOperators) {
  // Expressions are evaluated against a program that has been compiled and run, so Total is 5,
  // Name is "x" and Twice can be called.
  ASSERT_TRUE(CompileOk("var Total: Integer; Name: string;\nfunction Twice(i: Integer): Integer; begin Result := i * 2 end;\n"
                        "begin Total := 5; Name := 'x' end."));
  FProg.Execute();
  struct Row {
    const char* Syntax;
    const char* Expression;
    const char* Value;  // the value as text
  };
  // The rows pin down precedence and operators. The long one adds 2 + 16 + 2 + 5 + 4 + 16 = 45,
  // and 10 / 4 * 4 gives 10 because / does not round. Total / 0 is not reached, since the left
  // side of || is already true.
  const Row rows[] = {
      {"C++Script", "1 + 2 * 3", "7"},
      {"C++Script", "(1 + 2) * 3", "9"},
      {"C++Script", "1 == 1 && 2 != 3", "True"},
      {"C++Script", "!(Total > 9) || Total / 0 > 1", "True"},
      {"C++Script", "17 % 5 + (1 << 4) + (6 & 3) + (4 | 1) + (5 ^ 1) + 0x10", "45"},
      {"C++Script", "10 / 4 * 4", "10"},
      {"C++Script", "Name + \"y\" + 'z'", "xyz"},
      {"C++Script", "\"a\\tb\\\\c \\\"q\\\" it's\"", "a\tb\\c \"q\" it's"},
      {"C++Script", "Twice(Total) - -1", "11"},
      {"C++Script", "/* total */ Total * 2", "10"},
      {"JScript", "Total === 5 && Name !== 'y'", "True"},
      {"JScript", "Twice(1 + 2 * 3)", "14"},
      {"BasicScript", "1 + 2 * 3", "7"},
      {"BasicScript", "17 Mod 5 + 7 \\ 2", "5"},
      {"BasicScript", "Total = 5 And Not 2 > 3", "True"},
      {"BasicScript", "Not 1 = 2 Or 1 = 1 Xor True", "False"},  // Xor binds loosest
      {"BasicScript", "Name & \"y\" & Name", "xyx"},
      {"BasicScript", "\"say \"\"hi\"\"\"", "say \"hi\""},
      {"BasicScript", "twice(-Total)", "-10"},
  };
  for (const Row& row : rows) {
    // The syntax is switched without compiling again: it affects how the expression is read, while
    // the compiled program stays as it is.
    FProg.SetSyntaxType(vcl::Utf8ToString(row.Syntax));
    vcl::Variant v = FProg.Evaluate(vcl::Utf8ToString(row.Expression));
    EXPECT_FALSE(FProg.EvaluteRiseError()) << row.Syntax << ": " << row.Expression << " -> " << U8(vcl::VarToStr(v));
    EXPECT_EQ(U8(vcl::VarToStr(v)), row.Value) << row.Syntax << ": " << row.Expression;
  }
}

TEST_F(ScriptFixture, EvaluateInAnotherSyntaxReportsWhatItCannotTake) {
  struct Row {
    const char* Syntax;
    const char* Expression;
    const char* Error;
  };
  const Row rows[] = {
      {"C++Script", "1 +", "C++Script: Expression expected"},
      {"JScript", "(1", "JScript: ')' expected"},
      {"C++Script", "1 ? 2 : 3", "C++Script: The operator ?: is not supported"},
      {"C++Script", "1 === 1", "C++Script: ';' expected. Only a function returning one expression can be compiled in this syntax"},
      {"BasicScript", "2 ^ 3", "BasicScript: The operator ^ is not supported"},
      {"BasicScript", "\"open", "BasicScript: Unterminated string"},
      {"C++Script", "'\\q'", "C++Script: Unknown escape sequence"},
      {"JScript", "1 @ 2", "JScript: Unexpected character"},
      {"C++Script", "Missing + 1", "Undeclared identifier: 'Missing'"},
  };
  for (const Row& row : rows) {
    FProg.SetSyntaxType(vcl::Utf8ToString(row.Syntax));
    // A failing expression does not raise. Evaluate returns the message as its value, and
    // EvaluteRiseError tells that text apart from a proper result.
    vcl::Variant v = FProg.Evaluate(vcl::Utf8ToString(row.Expression));
    EXPECT_TRUE(FProg.EvaluteRiseError()) << row.Syntax << ": " << row.Expression;
    EXPECT_EQ(U8(vcl::VarToStr(v)), row.Error) << row.Syntax << ": " << row.Expression;
  }
  FProg.SetSyntaxType(u"Cobol");
  // For an unknown syntax there is no message either: the value is Null and the flag stays off, so
  // a caller cannot tell this from an expression that gives Null.
  EXPECT_TRUE(vcl::VarIsNull(FProg.Evaluate(u"1 + 2"))) << "no wrapper for an unknown syntax";
  EXPECT_FALSE(FProg.EvaluteRiseError());
}

TEST_F(ScriptFixture, OtherSyntaxesCompileOnlyTheOneFunctionProgram) {
  struct Row {
    const char* Syntax;
    const char* Source;
    const char* Error;  // empty: compiles
  };
  // The accepted programs consist of one function that returns one expression, with empty braces
  // allowed after it. The refused ones have another statement, code after the function or the
  // wrong closing word.
  const Row rows[] = {
      {"C++Script", "int Answer() {\n  return 6 * 7;\n}\n{}", ""},
      {"JScript", "function Answer() { return 42 }", ""},
      {"BasicScript", "\r\nfunction Answer()\r\n  return 42 ' the answer\r\nEND FUNCTION\r\n", ""},
      {"C++Script", "int main() { f(1); }", "1:14 C++Script: 'return' expected. Only a function returning one expression can be compiled in this syntax"},
      {"JScript", "function f() { return 1; }\nf();", "2:1 JScript: Only a function returning one expression can be compiled in this syntax"},
      {"BasicScript", "function F\nreturn 1\nend sub", "3:5 BasicScript: 'function' expected. Only a function returning one expression can be compiled in this syntax"},
  };
  for (const Row& row : rows) {
    FProg.Clear();
    FProg.SetSyntaxType(vcl::Utf8ToString(row.Syntax));
    FProg.Lines()->SetText(vcl::Utf8ToString(row.Source));
    bool ok = FProg.Compile();
    // Position and message are joined so that one comparison covers both. Success gives an empty
    // text, which matches the rows without an error.
    std::string got = ok ? "" : U8(FProg.ErrorPos()) + " " + U8(FProg.ErrorMsg());
    EXPECT_EQ(got, row.Error) << row.Syntax << ": " << row.Source;
    if (ok) {
      EXPECT_EQ(FProg.CallFunction(u"Answer", vcl::Null()).AsInteger(), 42) << row.Syntax;
    }
  }
  // An error inside the expression names the expression's line.
  FProg.Clear();
  FProg.SetSyntaxType(u"C++Script");
  // The expression stands on the third line of the source. The test compares just the line part of
  // the position, "3:", and leaves the column open.
  FProg.Lines()->SetText(u"int F() {\n\n  return Nope;\n} {}");
  EXPECT_FALSE(FProg.Compile());
  EXPECT_EQ(U8(FProg.ErrorMsg()), "Undeclared identifier: 'Nope'");
  EXPECT_EQ(U8(FProg.ErrorPos()).substr(0, 2), "3:");
}

// ---- reference-counted values ----

int gFreed = 0;

// Counts destructions in gFreed, so a test can tell exactly when the last holder of an object let
// it go.
class TThing : public vcl::TObject {
  VCL_CLASS(TThing, vcl::TObject)
 public:
  ~TThing() override { ++gFreed; }
};

// Built on the log fixture, because the lines written while values are cleared are part of what is
// tested. It therefore sets up its own host and program instead of using those of ScriptFixture.
class ScriptARC : public logtest::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    // The line format reduces each entry to its message, which lets Has compare whole lines.
    Config("[Log.ARCScripting]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n");
    qrl::InitializeLogsUnit();
    qrl::InitializeVariantARCUnit();
    // The counter is global and would otherwise carry over from the test before.
    gFreed = 0;
    FHost.SetScriptingContext(&FContext);
    TfsStdLib::Register(&FHost, [this](const vcl::String& AS) { FOut += vcl::StringToUtf8(AS); });
    FHost.AddMethod(u"function NewThing: Variant", [](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper*) {
      // The returned value owns the object through a reference count; no pointer is kept here, so
      // the object lives exactly as long as scripts or the host hold the value.
      return qrl::TARCData::New(new TThing);
    });
    FHost.AddMethod(u"function Freed: Integer", [](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper*) {
      return vcl::Variant(gFreed);
    });
    FHost.AddMethod(u"procedure Keep(V: Variant)", [this](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper* AC) {
      // Stores the count and not the value, so despite its name the routine holds nothing after
      // the call. Params(0) hands out a copy, which counts as one more reference while it is read.
      FKept = qrl::VarARCRefCount(AC->Params(0));
      return vcl::Null();
    });
    FProg.SetParent(&FHost);
    FProg.SetScriptID(u"Main");
  }
  void TearDown() override {
    // The program and the host let go of their values first, while the reference counting is still
    // in place; it is shut down before the log it writes to.
    FProg.Clear();
    FHost.ClearRTTI();
    FHost.Clear();
    qrl::FinalizeVariantARCUnit();
    LogFixture::TearDown();
  }
  bool Load(const char* ASource) {
    FProg.Lines()->SetText(vcl::Utf8ToString(ASource));
    bool ok = FProg.Compile();
    // Reports the compiler's message here and returns the outcome, so that the calling test can
    // stop before it runs a program that was not built.
    EXPECT_TRUE(ok) << U8(FProg.ErrorMsg());
    return ok;
  }
  static bool Has(const std::vector<std::string>& ALines, const std::string& AText) {
    for (const std::string& l : ALines)
      if (l == AText) return true;
    return false;
  }

  // Declared before the scripts that use it, so it is destroyed after them.
  qrl::TScriptingContext FContext{200};
  TfsScript FHost;
  TfsScript FProg;
  std::string FOut;
  vcl::Integer FKept = 0;
};

TEST_F(ScriptARC, ARunClearsItsVariablesAndAProcedureItsLocals) {
  // Local's object is gone before the first WriteLn, which prints 1. The object in g is still held
  // during the second, so that prints 1 as well, and the end of the run brings the count to 2.
  ASSERT_TRUE(Load("var g: Variant;\nprocedure Local;\nvar x: Variant;\nbegin x := NewThing end;\n"
                   "begin Local; WriteLn(Freed); g := NewThing; Keep(g); WriteLn(Freed) end."));
  FProg.Execute();
  EXPECT_EQ(FOut, "1\n1\n") << "the local's object goes when the procedure ends, the global's stays during the run";
  EXPECT_EQ(gFreed, 2) << "and the global's when the run ends";
  EXPECT_EQ(FKept, 3) << "the variable, the parameter and the copy the host read held it";
  std::vector<std::string> lines = Texts("ARCScripting");
  EXPECT_TRUE(Has(lines, "clear procedure Main.Local (2:11, called from 5:7)")) << testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "  var x: Variant, rc 1")) << testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "clear method helper .Keep (called from 5:45)")) << testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "  par V: Variant, rc 1")) << testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "clear script execute")) << testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "  var g: Variant, rc 1")) << testing::PrintToString(lines);
  // Clearing after the run leaves the variable empty, so the host cannot pick up a value from it
  // afterwards.
  EXPECT_TRUE(vcl::VarIsEmpty(FProg.GetVariables(u"g")));
}

// The standard routines work on their evaluated arguments; an object among them still passes
// through the routine's parameter, which lets it go after the call (and says so), also when the
// routine fails.
TEST_F(ScriptARC, AnObjectGivenToAStandardRoutineIsLetGoFromItsParameter) {
  // Low fails on an object, and the handler prints "no bounds". Assigning 0 then drops the last
  // reference: had the parameter kept one, Freed would print 0 instead of 1.
  ASSERT_TRUE(Load("var g: Variant;\nbegin g := NewThing;\ntry Low(g) except WriteLn('no bounds') end;\n"
                   "g := 0; WriteLn(Freed) end."));
  FProg.Execute();
  EXPECT_EQ(FOut, "no bounds\n1\n");
  std::vector<std::string> lines = Texts("ARCScripting");
  EXPECT_TRUE(Has(lines, "clear method helper Integer.Low (called from 3:5)")) << testing::PrintToString(lines);
  EXPECT_TRUE(Has(lines, "  par A: Variant, rc 1")) << testing::PrintToString(lines);
}

TEST_F(ScriptARC, ACallFromTheHostClearsTheRoutinesValuesAlsoWhenItFails) {
  ASSERT_TRUE(Load("function Make(Fail: Boolean): Integer;\nvar x: Variant;\n"
                   "begin x := NewThing; if Fail then RaiseException('no'); Result := 7 end;\nbegin end."));
  EXPECT_EQ(FProg.CallFunction(u"Make", vcl::VarArrayOf({vcl::Variant(false)})).AsInteger(), 7);
  EXPECT_EQ(gFreed, 1);
  // The error reaches the host as an exception, yet the local x has been cleared on the way out,
  // which takes the count from 1 to 2.
  EXPECT_THROW(FProg.CallFunction(u"Make", vcl::VarArrayOf({vcl::Variant(true)})), vcl::Exception);
  EXPECT_EQ(gFreed, 2);
}

// An object given to an Integer or Int64 variable, element or field stays the object's value (not
// its address): the object lives while the program holds it and goes with the value.
TEST_F(ScriptARC, AnObjectGivenToAnIntegerPlaceIsKeptAsTheObject) {
  struct Row {
    const char* Name;
    const char* Source;
    int FreedAfterRun;  // a variable's value is cleared when the run ends, an array's is kept
  };
  const Row rows[] = {
      {"Integer", "var v: Integer;\nbegin v := NewThing; Keep(v); WriteLn(Freed) end.", 1},
      {"Int64", "var v: Int64;\nbegin v := NewThing; Keep(v); WriteLn(Freed) end.", 1},
      {"IntegerResult",
       "var v: Integer;\nfunction F: Integer; begin Result := NewThing end;\nbegin v := F; Keep(v); "
       "WriteLn(Freed) end.",
       1},
      {"IntegerElement",
       "var a: array of Integer;\nbegin SetLength(a, 2); a[1] := NewThing; Keep(a[1]); WriteLn(Freed) end.",
       0},
      {"Int64Field",
       "type TR = record x: Int64 end;\nvar r: TR;\nbegin r.x := NewThing; Keep(r.x); WriteLn(Freed) end.",
       0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    // Each row starts with no program and with counters at zero, so its numbers do not depend on
    // the row before.
    FProg.Clear();
    gFreed = 0;
    FKept = 0;
    FOut.clear();
    ASSERT_TRUE(Load(r.Source));
    FProg.Execute();
    // Freed is called while the place still holds the object, so it has to print 0. A place that
    // kept a bare number would already have let the object go.
    EXPECT_EQ(FOut, "0\n");
    EXPECT_GE(FKept, 2) << "the place and the parameter held the object";
    EXPECT_EQ(gFreed, r.FreedAfterRun);
    FProg.Clear();
    // Clearing the program releases what an array or a record still held. The total is 1 for each
    // row, so no object is lost or freed twice.
    EXPECT_EQ(gFreed, 1);
  }
  // The host writes an Integer variable the same way.
  FProg.Clear();
  gFreed = 0;
  ASSERT_TRUE(Load("var v: Integer; w: Int64;\nbegin end."));
  vcl::Variant thing = qrl::TARCData::New(new TThing);
  FProg.SetVariables(u"v", thing);
  FProg.SetVariables(u"w", thing);
  // Gives up the host's own reference. The object now depends on v and w alone, and it is freed
  // once when the program is cleared.
  thing.Clear();
  EXPECT_EQ(gFreed, 0);
  EXPECT_TRUE(qrl::VarIsARC(FProg.GetVariables(u"v")));
  EXPECT_TRUE(qrl::VarIsARC(FProg.GetVariables(u"w")));
  FProg.Clear();
  EXPECT_EQ(gFreed, 1);
}

TEST_F(ScriptARC, MembersReachTheInstanceOfAnARCValueAndRefuseAReleasedOne) {
  TfsClassVariable* cls = FHost.AddClass(TThing::StaticClass(), u"TObject");
  std::string lastNewType;
  cls->AddMethod(u"function Who: string", [&](vcl::TObject* AObj, vcl::TClass, const vcl::String&, TfsMethodHelper*) {
    // Read during the call, because the context records the type for the call being made.
    lastNewType = U8(FContext.FLastNewType);
    return vcl::Variant(AObj ? AObj->ClassName() : vcl::String(u"nil"));
  });
  TThing gone;
  // The object lives on the stack, so the value gets a release routine that does nothing instead
  // of one that would delete it.
  vcl::Variant released = qrl::TARCData::New(&gone, [](vcl::TObject*) {});
  // The value still points at the instance but is marked as no longer valid, which is the state
  // the method call has to detect.
  qrl::VarARCInfo(released)->MarkAsReleased();
  FHost.AddMethod(u"function Released: Variant",
                 [&](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper*) { return released; });
  ASSERT_TRUE(Load("var t: TThing;\nbegin\n  t := NewThing;\n  WriteLn(t.Who);\n  t := Released;\n  WriteLn(t.Who)\nend."));
  try {
    FProg.Execute();
    FAIL() << "a released instance reached the method";
  } catch (const qrl::EVariantARCInvalidUse& e) {
    std::string m = U8(e.Message());
    // The message names the unit, the position, the expression and its type. The test searches for
    // this part and leaves the wording before it open.
    EXPECT_NE(m.find("\r\nunit: Main, pos: 1:5, expression: t.Who (TThing)"), std::string::npos) << m;
  }
  // One line proves that the first call worked and that the second was stopped before WriteLn
  // could print anything.
  EXPECT_EQ(FOut, "TThing\n");
  EXPECT_EQ(lastNewType, "TThing") << "a new-style call records the type its parent has in the script";
}

}  // namespace
