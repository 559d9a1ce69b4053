// Whole PascalScript programs with their expected output. The typed programs are also compiled by
// Free Pascal (when it is installed) and must print the same, so the interpreter's semantics are
// checked against a real compiler, not only against what we expected.
#include <gtest/gtest.h>

#include <string>

#include "FpcSupport.h"
#include "ScriptFixture.h"

namespace {

// One row of the table: a program, the text it must print, and whether a real compiler may judge
// it too. It is a plain aggregate, so each row is filled by position and a new field in the middle
// would shift the values of the rows. The texts are bare pointers, which is enough because the
// rows are written with string literals that live as long as the process. GoogleTest copies rows
// when it makes its parameters, and such a copy holds the same pointers, so a text built at run
// time would have to outlive the tests.
struct ProgramCase {
  // Becomes the last part of the test's name, so the row called Sets runs as
  // Table/PascalPrograms.PrintTheExpectedOutput/Sets. GoogleTest accepts only ASCII letters,
  // digits and underscores there and wants each name once within the suite. An empty name, a space
  // or a dash, or a second row with the same name stops the test program while it registers its
  // tests, before a single row has run. That is why the names are sentences with their words run
  // together.
  const char* Name;
  // The program from its first declaration, or its begin, to the final "end.", with no program
  // heading and no uses clause, because the Free Pascal test puts its own in front and a second
  // heading would not compile. The C++ compiler joins the adjacent literals of a row into one
  // text, so each piece carries its own line break. Without one, the end of a line would run into
  // the start of the next. A notation such as #0 inside the text is Pascal's own and puts no null
  // character into the C++ string, which would end the program early.
  const char* Source;
  // The whole output, compared character by character, so blanks before a line break and the last
  // line break count. A loop that does Write(i, ' ') from 5 down to 3 followed by WriteLn needs "5
  // 4 3 " with its closing blank. Where an error leaves the program unhandled, the text ends in
  // "RAISED: " and the message, with no line break after it. For instance, a program that writes
  // before and then divides by zero expects "before\nRAISED: Division by zero", and the word after
  // must not appear. The rows that end like this are not Typed.
  const char* Expected;
  /// Free Pascal compiles it too (delphi mode, SysUtils) and must print Expected.
  bool Typed;
};

// Adding a row is all a new program needs, as both tests below take their cases from here.
// Expected values can be worked out by hand. In CasesOfLabelsCloseTogetherAndFarApart, i runs over
// the 31 values from -5 to 25: three of them add 1, three add 10, four add 100 and the other 21
// add 1000, which gives 21433. Mark a row Typed only if Free Pascal must agree. A counter going
// from 2147483640 to 2147483650 in an Integer cannot be Typed, since the script widens where the
// compiler wraps around.
const ProgramCase kPrograms[] = {
    {"Priorities",
     "begin\n"
     "  WriteLn(2 + 3 * 4, ' ', (2 + 3) * 4, ' ', 8 - 3 - 2, ' ', 2 * 3 + 4, ' ', -2 * 3, ' ', 100 div 7 mod 4);\n"
     "  WriteLn(-7 div 2, ' ', -7 mod 2, ' ', 7 mod -2, ' ', 1 shl 10, ' ', 1024 shr 3, ' ', 6 and 3, ' ', 6 or 3, ' ', 6 xor 3);\n"
     "  if not (1 > 2) and (3 >= 3) then WriteLn('and-not');\n"
     "  if (1 = 2) or (2 <> 3) then WriteLn('or');\n"
     "  if not True = False then WriteLn('not binds tighter than =');\n"
     "  if (True xor False) and not (True xor True) then WriteLn('xor');\n"
     "end.",
     "14 20 3 10 -6 2\n-3 -1 1 1024 128 2 7 5\nand-not\nor\nnot binds tighter than =\nxor\n", true},
    {"ShiftsOfLiteralsSpanSixtyFourBitsOfVariablesTheirOwnWidth",
     "var i, n: Integer; k: Int64;\n"
     "begin\n"
     "  WriteLn(1 shl 31, ' ', 1 shl 32, ' ', 1 shl 63, ' ', -1 shl 31, ' ', -8 shr 1, ' ', 1 shr 32, ' ', (not 0) shr 1);\n"
     "  k := 1 shl 40; WriteLn(k, ' ', (1 shl 31) div 2, ' ', 3 shl 30 + 1);\n"
     "  i := 1; n := 31; WriteLn(i shl n, ' ', i shl 31, ' ', i shl 32);\n"
     "  i := -8; WriteLn(i shr 1, ' ', i shl 1, ' ', i shr 31);\n"
     "  k := 1; n := 63; WriteLn(k shl n, ' ', k shl 62, ' ', k shl 64);\n"
     "  k := -8; WriteLn(k shr 1, ' ', k shr 63);\n"
     "end.",
     "2147483648 4294967296 -9223372036854775808 -2147483648 9223372036854775804 0 9223372036854775807\n"
     "1099511627776 1073741824 3221225473\n"
     "-2147483648 -2147483648 1\n"
     "2147483644 -16 1\n"
     "-9223372036854775808 4611686018427387904 1\n"
     "9223372036854775804 1\n", true},
    {"ShiftsOfConstantsAreWorkedOutLikeThoseOfLiterals",
     "const Bit = 31; Mask = 1 shl Bit; Three = 3; Neg = -8 shr 1;\n"
     "var i: Integer; k: Int64;\n"
     "begin\n"
     "  WriteLn(Mask, ' ', Mask shl 1, ' ', Three shl Bit, ' ', Neg, ' ', (Mask - 1) shl 1);\n"
     "  i := Three; k := Mask;\n"
     "  WriteLn(i shl Bit, ' ', i shl Three, ' ', k shl 1);\n"
     "end.",
     "2147483648 4294967296 6442450944 9223372036854775804 4294967294\n-2147483648 24 4294967296\n", true},
    {"AnIntegerMeetsAFloatAsAFloat",
     "var k: Int64; i: Integer; d: Double;\n"
     "begin\n"
     "  k := 9007199254740993; d := 9007199254740992.0;\n"
     "  if k = d then WriteLn('equal');\n"
     "  if not (k > d) and not (d < k) and (k >= d) and (d >= k) and (k <= d) then WriteLn('not ordered apart');\n"
     "  if k - d = 0 then WriteLn('no difference');\n"
     "  i := 3; d := 3.0000000001;\n"
     "  if (i < d) and (i <> d) and (d > i) and not (i >= d) then WriteLn('small ones still differ');\n"
     "  if (i = 3.0) and (2 < 2.5) and (-1 > -1.5) then WriteLn('literals');\n"
     "end.",
     "equal\nnot ordered apart\nno difference\nsmall ones still differ\nliterals\n", true},
    {"OrdAndChrOverTheirWholeRange",
     "var k: Int64; i: Integer; b: Boolean; c: Char;\n"
     "begin\n"
     "  k := 3000000000; WriteLn(Ord(k), ' ', Ord(-k), ' ', Ord(k) + 1);\n"
     "  i := -5; b := True; c := #0;\n"
     "  WriteLn(Ord(i), ' ', Ord(b), ' ', Ord(not b), ' ', Ord(c), ' ', Ord('A'), ' ', Ord(#255), ' ', Ord(Chr(97)));\n"
     "  WriteLn(Chr(Ord('a') - 32), Chr(48 + 7), ' ', Ord(k > 0));\n"
     "end.",
     "3000000000 -3000000000 3000000001\n-5 1 0 0 65 255 97\nA7 1\n", true},
    {"BooleansAreWrittenAsTrueAndFalse",
     "var b: Boolean; i: Integer;\n"
     "begin\n"
     "  b := True; i := 2;\n"
     "  WriteLn(b, ' ', not b, ' ', i > 1, ' ', i = 2.5, ' ', b and (i < 0), ' ', b xor False);\n"
     "  Write(Odd(i)); Write(' ', 'abc' < 'abd'); WriteLn;\n"
     "end.",
     "TRUE FALSE TRUE FALSE FALSE TRUE\nFALSE TRUE\n", true},
    {"SetsOfAnEnumerationCombine",
     "type TKind = (kA, kB, kC, kD);\n"
     "var k: TKind;\n"
     "begin\n"
     "  if [kA, kB] + [kC] = [kA, kB, kC] then WriteLn('union');\n"
     "  if [kA] + [kB] + [kC] - [kB] = [kA, kC] then WriteLn('chain');\n"
     "  if ([kA, kB] * [kB, kC]) <> [kB] then WriteLn('x') else WriteLn('intersection');\n"
     "  k := kC;\n"
     "  if k in [kA] + [kC] then WriteLn('in a union');\n"
     "  if not (kD in [kA..kC]) and (k in [kA..kC]) then WriteLn('ranges');\n"
     "end.",
     "union\nchain\nintersection\nin a union\nranges\n", true},
    {"StringsAreOneBased",
     "var s: string; c: Char; i: Integer;\n"
     "begin\n"
     "  s := 'Hello';\n"
     "  c := s[1];\n"
     "  WriteLn(c, s[5], ' ', Length(s), ' ', Ord(s[2]));\n"
     "  s[1] := 'J';\n"
     "  WriteLn(s, ' ', Copy(s, 2, 3), ' ', Pos('ll', s), ' ', Pos('x', s));\n"
     "  s := '';\n"
     "  for i := 1 to 3 do s := s + Chr(64 + i);\n"
     "  WriteLn(s, ' ', UpperCase('abc'), LowerCase('DEF'), ' ', 'it''s');\n"
     "  if 'abc' < 'abd' then WriteLn('less');\n"
     "end.",
     "Ho 5 101\nJello ell 3 0\nABC ABCdef it's\nless\n", true},
    {"TextsBuiltByAppending",
     "function Twice(const x: string): string; begin Result := x + x end;\n"
     "function Csv(n: Integer): string;\n"
     "var i: Integer;\n"
     "begin\n"
     "  Result := '';\n"
     "  for i := 1 to n do Result := Result + IntToStr(i) + ',';\n"
     "end;\n"
     "var s, t: string; i: Integer; c: Char;\n"
     "begin\n"
     "  s := 'ab'; t := s; s := s + 'c'; WriteLn(s, ' ', t);\n"
     "  s := s + s; WriteLn(s);\n"
     "  s := 'x' + s; WriteLn(s);\n"
     "  t := s; s := s + Copy(s, 2, 2) + Twice('q'); WriteLn(s, ' ', t);\n"
     "  c := 'z'; s := ''; for i := 1 to 3 do s := s + c + IntToStr(i); WriteLn(s);\n"
     "  WriteLn(Csv(4));\n"
     "  s := ''; for i := 1 to 1000 do s := s + Chr(48 + i mod 10); WriteLn(Length(s), ' ', Copy(s, 995, 6));\n"
     "end.",
     "abc ab\nabcabc\nxabcabc\nxabcabcabqq xabcabc\nz1z2z3\n1,2,3,4,\n1000 567890\n", true},
    {"AppendingANumberOrNullToATextFollowsTheOperators",
     "var s, t: string; v: Variant;\n"
     "begin\n"
     "  s := 'b'; s += 'c'; s += s; WriteLn(s);\n"
     "  s := '12'; v := 5; s := s + v; WriteLn(s);\n"
     "  v := 1; t := '2'; s := '3'; s := s + t + v; WriteLn(s);\n"
     "  t := 'a'; s := s + t + v; WriteLn(s);\n"
     "end.",
     "bcbc\n17\n33\nRAISED: Could not convert variant of type (UnicodeString) into type (Double)", false},
    // Indexes that are paths themselves (read in place), Integer elements and fields written in
    // place, an Int64 field as an index, a static array's own bounds and a character step.
    {"PathsIndexedByPathsAndIntegerElementsWrittenInPlace",
     "type TItem = record Key, Value: Integer; Big: Int64; end;\n"
     "var a: array of TItem; b: array of Integer; c: array[3..7] of Integer; s: string; n: array of string;\n"
     "  i, j: Integer;\n"
     "begin\n"
     "  SetLength(a, 5); SetLength(b, 5); SetLength(n, 5);\n"
     "  for i := 0 to 4 do begin a[i].Key := (i * 3) mod 5; a[i].Value := i * 10; a[i].Big := 4 - i; end;\n"
     "  for j := 1 to 2 do\n"
     "    for i := 0 to 4 do b[a[i].Key] := b[a[i].Key] + a[i].Value + j;\n"
     "  for i := 0 to 4 do c[a[i].Key + 3] := b[a[a[i].Key].Key] * 2;\n"
     "  s := 'abcde';\n"
     "  for i := 0 to 4 do n[a[i].Big] := s[a[i].Key + 1] + IntToStr(b[a[i].Big]);\n"
     "  for i := 0 to 4 do a[a[i].Key].Value := a[i].Key;\n"
     "  for i := 0 to 4 do Write(b[i], ' ', c[i + 3], ' ', n[i], ' ', a[i].Value, ';');\n"
     "  WriteLn;\n"
     "end.",
     "3 6 c3 0;43 46 e43 1;83 86 b83 2;23 126 d23 3;63 166 a63 4;\n", true},
    {"ConstantSetsCasesAndResizingInPlace",
     "type TBag = record Items: array of Integer; Count: Integer; end;\n"
     "var i, n, hits: Integer; c: Char; s: string; b: TBag; m: array of array of Integer;\n"
     "begin\n"
     "  hits := 0;\n"
     "  for i := -3 to 40 do if i in [1, 3, 5..9, 20, 31] then hits := hits + i;\n"
     "  WriteLn(hits);\n"
     "  s := '';\n"
     "  for c := 'a' to 'k' do\n"
     "    case c of\n"
     "      'a', 'e', 'i': s := s + UpperCase(c);\n"
     "      'b'..'d': s := s + '-';\n"
     "    else\n"
     "      s := s + c;\n"
     "    end;\n"
     "  WriteLn(s);\n"
     "  n := 0;\n"
     "  for i := 0 to 20 do\n"
     "    case i mod 7 of\n"
     "      0: n := n + 100;\n"
     "      1, 2: n := n + 10;\n"
     "      3..5: n := n + 1;\n"
     "    end;\n"
     "  WriteLn(n);\n"
     "  SetLength(b.Items, 3); b.Items[2] := 7; SetLength(b.Items, 5);\n"
     "  WriteLn(Length(b.Items), ' ', b.Items[2], ' ', b.Items[4]);\n"
     "  SetLength(m, 2, 3); m[1][2] := 4; SetLength(m, 3);\n"
     "  WriteLn(Length(m), ' ', Length(m[1]), ' ', m[1][2], ' ', Length(m[2]));\n"
     "end.",
     "90\nA---EfghIjk\n369\n5 7 0\n3 3 4 0\n", true},
    {"ARefusedLengthLeavesTheArrayAsItWas",
     "var a: array of Integer; m: array of array of Integer;\n"
     "begin\n"
     "  SetLength(a, 2); a[1] := 5;\n"
     "  try SetLength(a, -1) except WriteLn('refused') end;\n"
     "  WriteLn(Length(a), ' ', a[1]);\n"
     "  SetLength(m, 2, 2); m[1][1] := 6;\n"
     "  try SetLength(m, 3, -2) except WriteLn('refused') end;\n"
     "  WriteLn(Length(m), ' ', Length(m[1]), ' ', m[1][1]);\n"
     "end.",
     "refused\n2 5\nrefused\n2 2 6\n", false},
    {"VarAndDefaultParameters",
     "procedure Swap(var a, b: Integer);\n"
     "var t: Integer;\n"
     "begin t := a; a := b; b := t end;\n"
     "function Add(a: Integer; b: Integer = 10; c: Integer = 100): Integer;\n"
     "begin Result := a + b + c end;\n"
     "procedure Append(var s: string; const tail: string);\n"
     "begin s := s + tail end;\n"
     "var x, y: Integer; s: string;\n"
     "begin\n"
     "  x := 1; y := 2; Swap(x, y); WriteLn(x, ' ', y);\n"
     "  WriteLn(Add(1), ' ', Add(1, 2), ' ', Add(1, 2, 3));\n"
     "  s := 'ab'; Append(s, 'cd'); Append(s, 'ef'); WriteLn(s);\n"
     "  Inc(x); Inc(x, 5); Dec(y); WriteLn(x, ' ', y);\n"
     "end.",
     "2 1\n111 103 6\nabcdef\n8 0\n", true},
    // Calls take their arguments into a buffer first (an argument may read a parameter of the very
    // routine it is given to), the standard routines work on the evaluated values, and a text's
    // character compared with a one-character constant compares the code units.
    {"ArgumentsStandardRoutinesAndCharacters",
     "function Mix(a, b, c: Integer): Integer;\n"
     "begin if a > 0 then Result := Mix(a - 1, c, b + a) + a * 100 else Result := b * 10 + c end;\n"
     "function At(i: Integer): Integer; begin Result := i * 2 - 1 end;\n"
     "var s, t: string; i, lt, eq, gt, ne: Integer;\n"
     "begin\n"
     "  WriteLn(Mix(3, 2, 1), ' ', Mix(0, 7, 5));\n"
     "  s := '';\n"
     "  for i := 1 to 52 do s := s + Chr(64 + i mod 27);\n"
     "  lt := 0; eq := 0; gt := 0; ne := 0;\n"
     "  for i := 1 to Length(s) do begin\n"
     "    if s[i] < 'M' then lt := lt + 1;\n"
     "    if s[i] = 'M' then eq := eq + 1;\n"
     "    if s[i] >= 'M' then gt := gt + 1;\n"
     "    if s[At((i + 1) div 2)] <> 'A' then ne := ne + 1;\n"
     "  end;\n"
     "  WriteLn(lt, ' ', eq, ' ', gt, ' ', ne, ' ', Ord(s[27]), ' ', Ord(s[28]));\n"
     "  t := Copy(s, 10, 5) + IntToStr(Length(Copy(s, 50, 9))) + UpperCase('x') + Chr(Ord('a') + 2);\n"
     "  WriteLn(t, ' ', Pos('KLM', s), ' ', Abs(-7), ' ', Odd(7), ' ', Odd(8), ' ', StrToIntDef('x', -1));\n"
     "end.",
     "636 75\n25 2 27 50 64 65\nJKLMN3Xc 11 7 TRUE FALSE -1\n", true},
    {"RecursionKeepsLocals",
     "function Fact(n: Integer): Int64;\n"
     "begin if n <= 1 then Result := 1 else Result := n * Fact(n - 1) end;\n"
     "function Fib(n: Integer): Integer;\n"
     "var a, b: Integer;\n"
     "begin\n"
     "  if n < 2 then begin Result := n; Exit end;\n"
     "  a := Fib(n - 1); b := Fib(n - 2); Result := a + b;\n"
     "end;\n"
     "function Digits(n: Integer): string;\n"
     "begin if n < 10 then Result := IntToStr(n) else Result := Digits(n div 10) + ',' + IntToStr(n mod 10) end;\n"
     "begin WriteLn(Fact(20), ' ', Fib(20), ' ', Digits(90210)) end.",
     "2432902008176640000 6765 9,0,2,1,0\n", true},
    {"LoopsBreakContinueExit",
     "var i, j, n: Integer;\n"
     "function FirstOver(limit: Integer): Integer;\n"
     "var k: Integer;\n"
     "begin\n"
     "  Result := -1;\n"
     "  for k := 1 to 100 do\n"
     "    if k * k > limit then begin Result := k; Exit end;\n"
     "  Result := 0;\n"
     "end;\n"
     "begin\n"
     "  n := 0;\n"
     "  for i := 1 to 10 do begin if i mod 2 = 0 then Continue; if i > 7 then Break; n := n + i end;\n"
     "  WriteLn(n, ' ', i);\n"
     "  for i := 5 downto 3 do Write(i, ' ');\n"
     "  WriteLn;\n"
     "  i := 0; j := 0;\n"
     "  while True do begin Inc(i); if i > 100 then Break; if i mod 10 <> 0 then Continue; Inc(j) end;\n"
     "  WriteLn(i, ' ', j);\n"
     "  i := 0;\n"
     "  repeat i := i + 3 until i > 10;\n"
     "  WriteLn(i, ' ', FirstOver(50));\n"
     "  n := 0;\n"
     "  for i := 1 to 3 do for j := 1 to 3 do begin if j = 2 then Break; n := n + 10 * i + j end;\n"
     "  WriteLn(n);\n"
     "  n := 0;\n"
     "  for i := 3 to 1 do n := n + 1;\n"
     "  WriteLn(n);\n"
     "end.",
     "16 9\n5 4 3 \n101 10\n12 8\n63\n0\n", true},
    {"JumpsInsideBlocksOfIntegerStatementsStopAtTheirStatement",
     "var i, j, a, b, n: Integer;\n"
     "function Walk(limit: Integer): Integer;\n"
     "var k, t: Integer;\n"
     "begin\n"
     "  Result := 0; k := 0;\n"
     "  while True do begin\n"
     "    k := k + 1; t := k mod 7;\n"
     "    if t = 0 then begin t := 100; Continue; t := 200 end;\n"
     "    Result := Result + t;\n"
     "    if k >= limit then begin Result := Result * 2; Exit; Result := -1 end;\n"
     "    Result := Result - 1;\n"
     "  end;\n"
     "  Result := -2;\n"
     "end;\n"
     "begin\n"
     "  n := 0;\n"
     "  for i := 1 to 5 do begin\n"
     "    a := i; b := 0;\n"
     "    while a > 0 do begin\n"
     "      b := b + a; a := a - 1;\n"
     "      if b > 6 then begin a := 100; Break; a := 200 end;\n"
     "      j := a mod 3;\n"
     "      if j = 0 then begin b := b + 1000; Continue; b := b + 5 end;\n"
     "      b := b * 2;\n"
     "    end;\n"
     "    n := n + a + b;\n"
     "    if i = 4 then Break;\n"
     "    n := n * 2;\n"
     "  end;\n"
     "  WriteLn(n, ' ', i, ' ', a, ' ', b, ' ', j, ' ', Walk(20));\n"
     "  n := 0; i := 0;\n"
     "  repeat\n"
     "    i := i + 1; j := 0;\n"
     "    repeat j := j + 1; if j mod 4 = 0 then Break; n := n + j; until j > 10;\n"
     "    if i mod 2 = 0 then Continue;\n"
     "    n := n + 100 * i;\n"
     "  until i >= 5;\n"
     "  WriteLn(n, ' ', i, ' ', j);\n"
     "end.",
     "13351 4 100 1007 0 92\n930 5 4\n", true},
    {"DeepRecursionKeepsEachCallsIntegerLocals",
     "function Depth(n: Integer): Integer;\n"
     "var t, u: Integer;\n"
     "begin\n"
     "  t := n mod 7; u := n;\n"
     "  if n = 0 then Result := 0 else Result := Depth(n - 1) + t * 3;\n"
     "  Result := Result + u - n;\n"
     "  if u <> n then Result := -1000000;\n"
     "end;\n"
     "function Gcd(a, b: Integer): Integer;\n"
     "begin if b = 0 then Result := a else Result := Gcd(b, a mod b) end;\n"
     "var i, s: Integer;\n"
     "begin\n"
     "  s := 0;\n"
     "  for i := 1 to 200 do s := s + Gcd(i * 3, 360);\n"
     "  WriteLn(Depth(150), ' ', s);\n"
     "end.",
     "1341 4374\n", true},
    {"ModuloByZeroInsideARoutinesLoopIsHandledByTheCaller",
     "var passes: Integer;\n"
     "function Down(a, b: Integer): Integer;\n"
     "var t: Integer;\n"
     "begin\n"
     "  Result := 0;\n"
     "  while b >= 0 do begin t := a mod b; passes := passes + 1; b := b - 1; Result := Result + t; end;\n"
     "end;\n"
     "begin\n"
     "  passes := 0;\n"
     "  try WriteLn(Down(17, 5)) except on E: EDivByZero do WriteLn(E.ClassName, ' ', passes) end;\n"
     "  try WriteLn(Down(17, 3) div passes) except on E: EIntError do WriteLn(E.ClassName, ' ', passes) end;\n"
     "  WriteLn('after');\n"
     "end.",
     "EDivByZero 5\nEDivByZero 8\nafter\n", true},
    {"CaseWithRanges",
     "type TColor = (Red, Green, Blue);\n"
     "function Kind(i: Integer): string;\n"
     "begin\n"
     "  case i of\n"
     "    0: Result := 'zero';\n"
     "    1..3, 5: Result := 'small';\n"
     "    4, 6..9: Result := 'medium';\n"
     "  else\n"
     "    Result := 'big';\n"
     "  end;\n"
     "end;\n"
     "var i: Integer; c: TColor; ch: Char;\n"
     "begin\n"
     "  for i := 0 to 10 do Write(Kind(i), ' ');\n"
     "  WriteLn;\n"
     "  c := Green;\n"
     "  case c of Red: WriteLn('red'); Green: WriteLn('green'); Blue: WriteLn('blue') end;\n"
     "  WriteLn(Ord(c), ' ', Ord(Blue));\n"
     "  ch := 'q';\n"
     "  case ch of 'a'..'m': WriteLn('first half'); 'n'..'z': WriteLn('second half') end;\n"
     "end.",
     "zero small small small medium small medium medium medium medium big \ngreen\n1 2\nsecond half\n", true},
    {"Sets",
     "var s: set of Byte; i: Integer;\n"
     "begin\n"
     "  s := [1, 2] + [2, 3];\n"
     "  for i := 0 to 5 do if i in s then Write(i, ' ');\n"
     "  WriteLn;\n"
     "  s := s - [2];\n"
     "  for i := 0 to 5 do if i in s then Write(i, ' ');\n"
     "  WriteLn;\n"
     "  s := [1, 2, 3] * [2, 3, 4];\n"
     "  if s = [3, 2] then WriteLn('same');\n"
     "  if 5 in [1, 3..7] then WriteLn('5 in range');\n"
     "  if not (2 in [1, 3..7]) then WriteLn('2 not in');\n"
     "  if s <> [] then WriteLn('not empty');\n"
     "end.",
     "1 2 3 \n1 3 \nsame\n5 in range\n2 not in\nnot empty\n", true},
    {"TryExceptFinally",
     "var z, r: Integer;\n"
     "procedure Guarded;\n"
     "begin\n"
     "  try\n"
     "    WriteLn('body');\n"
     "    Exit;\n"
     "  finally\n"
     "    WriteLn('finally');\n"
     "  end;\n"
     "  WriteLn('not reached');\n"
     "end;\n"
     "begin\n"
     "  z := 0;\n"
     "  try\n"
     "    r := 10 div z;\n"
     "    WriteLn('not reached');\n"
     "  except\n"
     "    WriteLn('caught');\n"
     "  end;\n"
     "  try\n"
     "    try\n"
     "      r := 10 div z;\n"
     "    finally\n"
     "      WriteLn('inner finally');\n"
     "    end;\n"
     "  except\n"
     "    WriteLn('outer except');\n"
     "  end;\n"
     "  Guarded;\n"
     "  r := 1;\n"
     "  if (z <> 0) and (10 div z > 1) then r := 2;\n"
     "  WriteLn('short-circuit ', r);\n"
     "end.",
     "caught\ninner finally\nouter except\nbody\nfinally\nshort-circuit 1\n", true},
    {"BreakRunsTheWholeFinallyPart",
     "var i, n: Integer;\n"
     "begin\n"
     "  n := 0;\n"
     "  for i := 1 to 5 do\n"
     "    try\n"
     "      Break;\n"
     "    finally\n"
     "      n := n + 1;\n"
     "      n := n + 1;\n"
     "    end;\n"
     "  WriteLn(n, ' ', i);\n"
     "end.",
     "2 1\n", true},
    {"ALoopInAFinallyPartKeepsTheOuterBreak",
     "var i, j, n, m: Integer;\n"
     "begin\n"
     "  n := 0; m := 0;\n"
     "  for i := 1 to 5 do\n"
     "    try\n"
     "      n := n + 1;\n"
     "      if i = 2 then Break;\n"
     "    finally\n"
     "      for j := 1 to 3 do m := m + 1;\n"
     "    end;\n"
     "  WriteLn(n, ' ', m);\n"
     "end.",
     "2 6\n", true},
    {"ContinueRunsTheWholeFinallyPart",
     "var i, n: Integer;\n"
     "begin\n"
     "  n := 0;\n"
     "  for i := 1 to 10 do\n"
     "    try\n"
     "      Continue;\n"
     "      n := n + 100;\n"
     "    finally\n"
     "      n := n + 2;\n"
     "      n := n + 1;\n"
     "    end;\n"
     "  WriteLn(n);\n"
     "  n := 0; i := 0;\n"
     "  while i < 5 do begin\n"
     "    i := i + 1;\n"
     "    try\n"
     "      if i mod 2 = 0 then Continue;\n"
     "      n := n + 10;\n"
     "    finally\n"
     "      n := n + 1;\n"
     "      n := n + 1;\n"
     "    end;\n"
     "  end;\n"
     "  WriteLn(n);\n"
     "end.",
     "30\n40\n", true},
    {"AnErrorInAFinallyPartReplacesTheBreak",
     "var i, n: Integer;\n"
     "begin\n"
     "  n := 0;\n"
     "  for i := 1 to 3 do begin\n"
     "    try\n"
     "      try\n"
     "        Break;\n"
     "      finally\n"
     "        raise Exception.Create('x');\n"
     "      end;\n"
     "    except\n"
     "      n := n + 10;\n"
     "    end;\n"
     "    n := n + 1;\n"
     "  end;\n"
     "  WriteLn(n, ' ', i);\n"
     "end.",
     "33 3\n", true},
    {"ConstantsAndNestedRoutines",
     "const N = 5; Greeting = 'hi';\n"
     "function SumTo(n: Integer): Integer;\n"
     "var total: Integer;\n"
     "  procedure AddOne(k: Integer);\n"
     "  begin total := total + k end;\n"
     "var i: Integer;\n"
     "begin\n"
     "  total := 0;\n"
     "  for i := 1 to n do AddOne(i);\n"
     "  Result := total;\n"
     "end;\n"
     "begin WriteLn(Greeting, ' ', SumTo(N), ' ', SumTo(100)) end.",
     "hi 15 5050\n", true},
    {"StringBuilding",
     "var s, t: string; i, n: Integer;\n"
     "begin\n"
     "  s := 'abcdef';\n"
     "  t := '';\n"
     "  for i := Length(s) downto 1 do t := t + s[i];\n"
     "  WriteLn(t);\n"
     "  Delete(s, 2, 2); WriteLn(s);\n"
     "  Insert('XY', s, 2); WriteLn(s);\n"
     "  n := 0;\n"
     "  for i := 1 to Length(s) do if s[i] in ['a'..'z'] then Inc(n);\n"
     "  WriteLn(n, ' ', StrToInt('42') + 1, ' ', Trim('  x  '), '|', StringOfChar('-', 3));\n"
     "end.",
     "fedcba\nadef\naXYdef\n4 43 x|---\n", true},
    {"Arrays",
     "var a: array[1..8] of Integer; names: array[0..2] of string; i, j, t: Integer;\n"
     "begin\n"
     "  for i := 1 to 8 do a[i] := (i * 5) mod 8;\n"
     "  for i := 1 to 7 do\n"
     "    for j := 1 to 8 - i do\n"
     "      if a[j] > a[j + 1] then begin t := a[j]; a[j] := a[j + 1]; a[j + 1] := t end;\n"
     "  for i := Low(a) to High(a) do Write(a[i], ' ');\n"
     "  WriteLn(Length(a));\n"
     "  names[0] := 'x'; names[2] := names[0] + 'z';\n"
     "  WriteLn(names[0], names[1], names[2], ' ', Length(names[2]));\n"
     "end.",
     "0 1 2 3 4 5 6 7 8\nxxz 2\n", true},

    {"IntegerWorkInRoutinesAndLoops",
     "function Collatz(n: Integer): Integer;\n"
     "var steps: Integer;\n"
     "begin\n"
     "  steps := 0;\n"
     "  while n <> 1 do begin\n"
     "    if n mod 2 = 0 then n := n div 2 else n := 3 * n + 1;\n"
     "    steps := steps + 1;\n"
     "  end;\n"
     "  Result := steps;\n"
     "end;\n"
     "var i, n, total: Integer; b: Boolean;\n"
     "begin\n"
     "  total := 0;\n"
     "  for i := 1 to 30 do begin n := i * i - 7 * i; total := total + n mod 7 end;\n"
     "  n := -17 div 5 + -17 mod 5 * 100;\n"
     "  b := total > n;\n"
     "  WriteLn(total, ' ', n, ' ', Collatz(27));\n"
     "  if b then WriteLn('more');\n"
     "  i := 46340; i := i * i - 2147395600; WriteLn(i);\n"
     "end.",
     "19 -203 111\nmore\n0\n", true},

    {"RaiseAgainFromAnExceptPart",
     "var i, z: Integer;\n"
     "begin\n"
     "  z := 0; i := 0;\n"
     "  try\n"
     "    try i := 1 div z except WriteLn('inner'); raise end;\n"
     "    WriteLn('not here');\n"
     "  except WriteLn('outer') end;\n"
     "  try i := 2 except raise end;\n"
     "  WriteLn(i);\n"
     "end.",
     "inner\nouter\n2\n", true},

    {"RecordsAreValues",
     "type\n"
     "  TPoint = record X, Y: Integer; end;\n"
     "  TLine = record A, B: TPoint; Name: string; end;\n"
     "var p, q: TPoint; l: TLine; pts: array[1..3] of TPoint; i: Integer;\n"
     "function Mid(const l: TLine): TPoint;\n"
     "begin Result.X := (l.A.X + l.B.X) div 2; Result.Y := (l.A.Y + l.B.Y) div 2 end;\n"
     "procedure Shift(var p: TPoint; d: Integer);\n"
     "begin p.X := p.X + d; p.Y := p.Y + d end;\n"
     "begin\n"
     "  p.X := 1; p.Y := 2;\n"
     "  q := p; q.X := 10;\n"
     "  WriteLn(p.X, ' ', p.Y, ' ', q.X, ' ', q.Y);\n"
     "  l.A := p; l.B := q; l.Name := 'ab'; l.Name[2] := 'z';\n"
     "  WriteLn(l.A.X, ' ', l.B.X, ' ', l.Name, ' ', Mid(l).X, ' ', Mid(l).Y);\n"
     "  for i := 1 to 3 do begin pts[i].X := i; pts[i].Y := i * i end;\n"
     "  Shift(pts[2], 100);\n"
     "  for i := Low(pts) to High(pts) do Write(pts[i].X, ',', pts[i].Y, ' ');\n"
     "  WriteLn;\n"
     "  with l.B do begin X := 7; Y := X + 1 end;\n"
     "  with pts[3] do X := -1;\n"
     "  WriteLn(l.B.X, ' ', l.B.Y, ' ', pts[3].X, ' ', pts[3].Y);\n"
     "end.",
     "1 2 10 2\n1 10 az 5 2\n1,1 102,104 3,9 \n7 8 -1 9\n", true},
    {"ArraysOfSeveralDimensions",
     "type TGrid = array[1..3, 1..4] of Integer;\n"
     "  TMatrix = array of array of Integer;\n"
     "var g: TGrid; m: TMatrix; i, j, t: Integer; b: array of string;\n"
     "function Sum(const a: array of Integer): Integer;\n"
     "var k: Integer;\n"
     "begin Result := 0; for k := Low(a) to High(a) do Result := Result + a[k] end;\n"
     "function MakeRow(n: Integer): TMatrix;\n"
     "var k: Integer;\n"
     "begin SetLength(Result, 1, n); for k := 0 to n - 1 do Result[0][k] := k * k end;\n"
     "procedure Fill(var a: array of Integer; v: Integer);\n"
     "var k: Integer;\n"
     "begin for k := 0 to High(a) do a[k] := v + k end;\n"
     "begin\n"
     "  for i := 1 to 3 do for j := 1 to 4 do g[i, j] := i * 10 + j;\n"
     "  WriteLn(g[2, 3], ' ', g[3][4], ' ', Length(g), ' ', Length(g[1]), ' ', High(g[1]));\n"
     "  SetLength(m, 2, 3);\n"
     "  for i := 0 to 1 do for j := 0 to 2 do m[i][j] := i + j;\n"
     "  SetLength(m, 3);\n"
     "  WriteLn(Length(m), ' ', Length(m[0]), ' ', Length(m[2]), ' ', m[1, 2]);\n"
     "  SetLength(m[2], 5); m[2][4] := 9;\n"
     "  t := 0; for i := 0 to High(m) do for j := 0 to High(m[i]) do t := t + m[i][j];\n"
     "  WriteLn(t);\n"
     "  WriteLn(Sum(g[2]), ' ', Sum([1, 2, 3]), ' ', Sum(m[2]));\n"
     "  Fill(g[1], 100);\n"
     "  WriteLn(g[1, 1], ' ', g[1, 4], ' ', Low(g[1]));\n"
     "  m := MakeRow(4);\n"
     "  WriteLn(Length(m), ' ', m[0][3], ' ', MakeRow(3)[0][2]);\n"
     "  SetLength(b, 2); b[1] := 'x'; SetLength(b, 3);\n"
     "  WriteLn(Length(b), ' [', b[0], b[1], b[2], ']');\n"
     "end.",
     "23 34 3 4 4\n3 3 0 3\n18\n90 6 9\n100 103 1\n1 9 4\n3 [x]\n", true},
    {"ExceptionObjectsByClass",
     "var i: Integer; s: string;\n"
     "procedure Check(n: Integer);\n"
     "begin\n"
     "  if n < 0 then raise EArgumentException.Create('negative: ' + IntToStr(n));\n"
     "  if n = 0 then raise Exception.Create('zero');\n"
     "end;\n"
     "begin\n"
     "  for i := -1 to 1 do\n"
     "    try\n"
     "      Check(i);\n"
     "      WriteLn('ok ', i);\n"
     "    except\n"
     "      on E: EArgumentException do WriteLn('arg ', E.Message);\n"
     "      on E: Exception do WriteLn(E.ClassName, ' ', E.Message);\n"
     "    end;\n"
     "  try\n"
     "    i := 0;\n"
     "    i := 10 div i;\n"
     "  except\n"
     "    on E: EConvertError do WriteLn('not this');\n"
     "    on EDivByZero do WriteLn('div');\n"
     "  end;\n"
     "  try\n"
     "    try StrToInt('x') except on E: EDivByZero do WriteLn('no') end;\n"
     "  except on E: EConvertError do WriteLn('convert passed on') end;\n"
     "  try\n"
     "    try raise EConvertError.Create('inner') except on E: Exception do begin s := E.Message; raise end end;\n"
     "  except on E: EConvertError do WriteLn('again ', E.Message, ' ', s) end;\n"
     "  try\n"
     "    raise ERangeError.Create('r');\n"
     "  except\n"
     "    on E: EDivByZero do WriteLn('no');\n"
     "  else\n"
     "    WriteLn('else part');\n"
     "  end;\n"
     "end.",
     "arg negative: -1\nException zero\nok 1\ndiv\nconvert passed on\nagain inner inner\nelse part\n", true},

    {"ArraysAsParametersAndResults",
     "type\n"
     "  TVec = array[0..2] of Integer;\n"
     "  TBag = record Count: Integer; Items: array[1..4] of string; Tags: array of Integer; end;\n"
     "  TBags = array of TBag;\n"
     "var v, w: TVec; bag, copy: TBag; bags: TBags; i: Integer;\n"
     "procedure ByValue(a: TVec); begin a[0] := 99; WriteLn('inside ', a[0]) end;\n"
     "procedure ByVar(var a: TVec); begin a[0] := 77 end;\n"
     "function Total(const a: TVec): Integer; var k: Integer; begin Result := 0; for k := 0 to 2 do Result := Result + a[k] end;\n"
     "function Scaled(const a: TVec; f: Integer): TVec; var k: Integer; begin for k := 0 to 2 do Result[k] := a[k] * f end;\n"
     "procedure AddTag(var b: TBag; t: Integer);\n"
     "begin SetLength(b.Tags, Length(b.Tags) + 1); b.Tags[High(b.Tags)] := t; Inc(b.Count) end;\n"
     "function Joined(const parts: array of string): string; var k: Integer;\n"
     "begin Result := ''; for k := 0 to High(parts) do Result := Result + parts[k] + '/' end;\n"
     "function Counter(n: Integer): TBag; var k: Integer;\n"
     "begin Result.Count := 0; SetLength(Result.Tags, 0); for k := 1 to n do AddTag(Result, k * 10) end;\n"
     "begin\n"
     "  v[0] := 1; v[1] := 2; v[2] := 3;\n"
     "  ByValue(v); WriteLn(v[0]);\n"
     "  ByVar(v); WriteLn(v[0], ' ', Total(v));\n"
     "  w := Scaled(v, 2); w[1] := 0; WriteLn(w[0], ' ', w[1], ' ', w[2], ' ', v[1]);\n"
     "  bag.Items[1] := 'x'; AddTag(bag, 5); AddTag(bag, 6);\n"
     "  copy := bag; copy.Items[1] := 'y'; copy.Items[2] := 'z';\n"
     "  WriteLn(bag.Count, ' ', Length(bag.Tags), ' ', bag.Tags[1], ' ', bag.Items[1], copy.Items[1], copy.Items[2]);\n"
     "  WriteLn(Joined(bag.Items), ' ', Joined(['a', 'b']));\n"
     "  SetLength(bags, 3);\n"
     "  for i := 0 to High(bags) do bags[i] := Counter(i);\n"
     "  WriteLn(bags[2].Count, ' ', bags[2].Tags[1], ' ', Length(bags[0].Tags), ' ', Counter(3).Tags[2]);\n"
     "end.",
     "inside 99\n1\n77 82\n154 0 6 2\n2 2 6 xyz\nx//// a/b/\n2 20 0 30\n", true},
    {"HandlersNestAndSeeTheirOwnError",
     "procedure Fail(const m: string); begin raise EConvertError.Create(m) end;\n"
     "var depth: Integer;\n"
     "begin\n"
     "  try\n"
     "    Fail('deep');\n"
     "  except\n"
     "    on E: EConvertError do begin\n"
     "      try Fail('inner') except on E: Exception do WriteLn('inner ', E.Message, ' ', E.ClassName) end;\n"
     "      WriteLn('outer ', E.Message, ' ', E.ClassName);\n"
     "    end;\n"
     "  end;\n"
     "  depth := 0;\n"
     "  try\n"
     "    try\n"
     "      raise EDivByZero.Create('custom');\n"
     "    finally\n"
     "      depth := 1;\n"
     "    end;\n"
     "  except\n"
     "    on E: EIntError do WriteLn('int error ', E.Message, ' ', depth);\n"
     "  end;\n"
     "end.",
     "inner inner EConvertError\nouter deep EConvertError\nint error custom 1\n", true},

    {"WithReachesRecordsInPlace",
     "type\n"
     "  TCell = record V: Integer; Note: string; end;\n"
     "  TRow = record Cells: array[1..3] of TCell; end;\n"
     "var rows: array[1..2] of TRow; i, j: Integer;\n"
     "function Next: Integer; begin i := i + 1; Result := i end;\n"
     "begin\n"
     "  i := 0;\n"
     "  with rows[Next], Cells[Next] do begin\n"
     "    V := 5; i := 2; Note := 'n'; V := V + i;\n"
     "  end;\n"
     "  for j := 1 to 2 do Write(rows[j].Cells[1].V, rows[j].Cells[1].Note, ' ', rows[j].Cells[2].V, rows[j].Cells[2].Note, ' ');\n"
     "  WriteLn(i);\n"
     "end.",
     "0 7n 0 0 2\n", true},

    {"WithOverAFunctionsRecordReadsOneCopy",
     "type\n"
     "  TR = record x: Integer; s: string; end;\n"
     "  TP = record y: Integer; s: string; end;\n"
     "var calls, i: Integer; p: TP;\n"
     "function F(n: Integer): TR;\n"
     "begin Inc(calls); Result.x := n; Result.s := 'r' + IntToStr(n) end;\n"
     "function Depth(n: Integer): Integer;\n"
     "begin\n"
     "  with F(n) do\n"
     "    if x > 0 then Result := Depth(x - 1) + x else Result := 0;\n"
     "end;\n"
     "begin\n"
     "  calls := 0;\n"
     "  with F(2) do WriteLn(x, ' ', s, ' ', x * 10, ' ', calls);\n"
     "  p.s := 'p';\n"
     "  with F(3), p do begin y := x * 2; WriteLn(s, ' ', y) end;\n"
     "  WriteLn(p.y, ' ', calls, ' ', Depth(4), ' ', calls);\n"
     "  for i := 1 to 3 do if i <> 2 then with F(i * 10) do Write(s, ' ');\n"
     "  WriteLn(calls);\n"
     "end.",
     "2 r2 20 1\np 6\n6 2 10 7\nr10 r30 9\n", true},

    {"HandlersOfARecursiveRoutine",
     "procedure Level(n: Integer);\n"
     "begin\n"
     "  try\n"
     "    raise Exception.Create('level ' + IntToStr(n));\n"
     "  except\n"
     "    on E: Exception do begin\n"
     "      if n > 0 then Level(n - 1);\n"
     "      WriteLn(E.Message);\n"
     "    end;\n"
     "  end;\n"
     "end;\n"
     "begin Level(2) end.",
     "level 0\nlevel 1\nlevel 2\n", true},

    {"VarParameterPassedOnThroughRecursion",
     "type TRow = array[1..8] of Integer;\n"
     "procedure CountDown(depth: Integer; var n: Integer);\n"
     "begin if depth = 0 then Exit; CountDown(depth - 1, n); n := n + 1 end;\n"
     "procedure CountUp(depth: Integer; var n: Integer);\n"
     "begin if depth = 0 then Exit; n := n + 1; CountUp(depth - 1, n) end;\n"
     "procedure Sort(var a: TRow; lo, hi: Integer);\n"
     "var i, j, p, t: Integer;\n"
     "begin\n"
     "  i := lo; j := hi; p := a[(lo + hi) div 2];\n"
     "  repeat\n"
     "    while a[i] < p do i := i + 1;\n"
     "    while a[j] > p do j := j - 1;\n"
     "    if i <= j then begin t := a[i]; a[i] := a[j]; a[j] := t; i := i + 1; j := j - 1 end;\n"
     "  until i > j;\n"
     "  if lo < j then Sort(a, lo, j);\n"
     "  if i < hi then Sort(a, i, hi);\n"
     "end;\n"
     "procedure Append(depth: Integer; var s: string);\n"
     "var mark: string;\n"
     "begin mark := IntToStr(depth); if depth > 0 then Append(depth - 1, s); s := s + mark end;\n"
     "var n, m, i: Integer; a: TRow; s: string;\n"
     "begin\n"
     "  n := 0; CountDown(8, n); m := 0; CountUp(8, m); WriteLn(n, ' ', m);\n"
     "  a[1] := 5; a[2] := 3; a[3] := 8; a[4] := 1; a[5] := 9; a[6] := 2; a[7] := 7; a[8] := 4;\n"
     "  Sort(a, 1, 8);\n"
     "  for i := 1 to 8 do Write(a[i], ' ');\n"
     "  WriteLn;\n"
     "  s := ''; Append(3, s); WriteLn(s);\n"
     "end.",
     "8 8\n1 2 3 4 5 7 8 9 \n0123\n", true},
    {"SetsWithRangesAndRepeatedElements",
     "type TSmall = set of 0..31;\n"
     "procedure Show(s: TSmall);\n"
     "var i: Integer;\n"
     "begin for i := 0 to 31 do if i in s then Write(i, ' '); WriteLn('.') end;\n"
     "var d, e, a, b, c: Byte; s: TSmall;\n"
     "begin\n"
     "  Show([2..4] + [10]);\n"
     "  if [1..3] = [1, 2, 3] then WriteLn('equal');\n"
     "  if [1..3] <> [1, 3] then WriteLn('different');\n"
     "  d := 13; e := 13;\n"
     "  Show([d, e] + [13]);\n"
     "  a := 1; b := 3; c := 2;\n"
     "  Show([a..b, c, c..d] * [0..4]);\n"
     "  Show([0..6] - [c..b, b]);\n"
     "  d := 0; e := 0; a := 30; b := 31; s := [d, e, a..b]; Show(s);\n"
     "  if 4 in [2..4] then WriteLn('in');\n"
     "  d := 5; e := 4; Show([d..e]); Show([d..e, a]);\n"
     "end.",
     "2 3 4 10 .\nequal\ndifferent\n13 .\n1 2 3 4 .\n0 1 4 5 6 .\n0 30 31 .\nin\n.\n30 .\n", true},
    {"OrdinalLoopsOverEnumerationsAndChars",
     "type TColour = (Red, Green, Blue);\n"
     "var c: TColour; ch, blank: Char; s: string;\n"
     "begin\n"
     "  for c := Red to Blue do Write(Ord(c), ' ');\n"
     "  for c := Blue downto Green do Write(Ord(c), ' ');\n"
     "  WriteLn;\n"
     "  s := '';\n"
     "  for ch := 'a' to 'e' do s := s + ch;\n"
     "  for ch := 'c' downto 'a' do s := s + ch;\n"
     "  WriteLn(s, ' ', ch);\n"
     "  ch := 'a'; Inc(ch); WriteLn(ch); Inc(ch, 3); WriteLn(ch); Dec(ch, 2); WriteLn(ch); Dec(ch); WriteLn(ch);\n"
     "  WriteLn(Ord(blank), ' ', Length(s + blank));\n"
     "  if blank = #0 then WriteLn('nul');\n"
     "end.",
     "0 1 2 2 1 \nabcdecba a\nb\ne\nc\nb\n0 9\nnul\n", true},

    // The forms below belong to the script language only (Free Pascal leaves an unassigned Result
    // undefined; a script routine's Result starts empty on every call).
    {"ResultStartsEmptyOnEveryCall",
     "function Grow: string; begin Result := Result + 'a' end;\n"
     "function Count: Integer; begin Result := Result + 1 end;\n"
     "begin WriteLn(Grow, ' ', Grow, ' ', Count, ' ', Count) end.",
     "a a 1 1\n", false},
    {"CompoundAssignments",
     "var i: Integer; s: string;\n"
     "begin i := 5; i += 3; i -= 1; i *= 2; s := 'a'; s += 'b'; WriteLn(i, ' ', s) end.",
     "14 ab\n", false},
    {"ExceptionVariables",
     "begin\n"
     "  try RaiseException('boom') except WriteLn(ExceptionClassName, ': ', Copy(ExceptionMessage, 1, Pos(#13, ExceptionMessage) - 1)) end;\n"
     "end.",
     "Exception: boom\n", false},
    {"IntegerVariablesTakeWiderAndTextOperands",
     "var n: Integer; v: Variant;\n"
     "begin\n"
     "  v := '12'; n := v + 1; WriteLn(n);\n"
     "  n := 2147483647; n := n + 1; WriteLn(n);\n"
     "  n := 5; n := v * n - 3; WriteLn(n);\n"
     "end.",
     "13\n2147483648\n57\n", false},
    // Integer work that leaves 32 bits on the way, divisions by -1 and by zero, and Length of text
    // variables inside comparisons and sums: the quick integer reading must give what Variants give.
    {"IntegerArithmeticBeyond32BitsAndTextLengths",
     "var n, m: Integer; s: string;\n"
     "function Twice(t: string): Integer; begin Result := Length(t) * 2; end;\n"
     "begin\n"
     "  n := 2147483647; n := n + 1;\n"
     "  m := n div 2 + 1; WriteLn(m);\n"
     "  if n > 2147483647 then WriteLn('wider');\n"
     "  n := -2147483647 - 1;\n"
     "  WriteLn(n div (0 - 1), ' ', n mod (0 - 1), ' ', n div 2, ' ', -7 mod 3);\n"
     "  m := (n * 2) div 4; WriteLn(m);\n"
     "  m := 3; WriteLn((m * 1000000) * 1000 div 1000);\n"
     "  s := 'abc'; WriteLn(Length(s) + 1, ' ', Twice(s));\n"
     "  if Length(s) = 3 then WriteLn('three');\n"
     "  s := s + s; if Length(s) > 5 then WriteLn(Length(s));\n"
     "  s := ''; if Length(s) < 1 then WriteLn('empty');\n"
     "  try m := 7 mod (n - n); WriteLn('no') except WriteLn('mod by zero') end;\n"
     "  try m := n div (m - m); WriteLn('no') except WriteLn('div by zero') end;\n"
     "end.",
     "1073741825\nwider\n2147483648 0 -1073741824 -1\n-1073741824\n3000000\n4 6\nthree\n6\nempty\nmod by zero\n"
     "div by zero\n", false},
    // Division and modulo by constants of both signs and of every size (worked out by a
    // multiplication): the quotient truncates toward zero, the remainder takes the dividend's sign.
    {"DivisionAndModuloByConstantsOfEverySign",
     "function Dividend(i: Integer): Integer;\n"
     "begin\n"
     "  case i of\n"
     "    0: Result := 0; 1: Result := 1; 2: Result := -1; 3: Result := 7; 4: Result := -7;\n"
     "    5: Result := 99; 6: Result := -100; 7: Result := 12345; 8: Result := -12345;\n"
     "    9: Result := 1000000007; 10: Result := 2147483647;\n"
     "  else\n"
     "    begin Result := -2147483647; Result := Result - 1; end;\n"
     "  end;\n"
     "end;\n"
     "var i, x, ok: Integer;\n"
     "begin\n"
     "  ok := 0;\n"
     "  for i := 0 to 11 do\n"
     "  begin\n"
     "    x := Dividend(i);\n"
     "    WriteLn(x div 2, ' ', x mod 2, ' ', x div 3, ' ', x mod 3, ' ', x div 7, ' ', x mod 7, ' ',\n"
     "            x div 10, ' ', x mod 10, ' ', x div 1000, ' ', x mod 1000, ' ', x div 65536, ' ', x mod 65536, ' ',\n"
     "            x div 2147483647, ' ', x mod 2147483647, ' ', x div -3, ' ', x mod -3, ' ',\n"
     "            x div -1000, ' ', x mod -1000, ' ', x div -2147483647, ' ', x mod -2147483647);\n"
     "    if (x mod 7 = x - x div 7 * 7) and (x div -3 * -3 + x mod -3 = x) and not (x mod 10 > 9) then ok := ok + 1;\n"
     "  end;\n"
     "  WriteLn(ok);\n"
     "end.",
     "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
     "0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1 0 1\n"
     "0 -1 0 -1 0 -1 0 -1 0 -1 0 -1 0 -1 0 -1 0 -1 0 -1\n"
     "3 1 2 1 1 0 0 7 0 7 0 7 0 7 -2 1 0 7 0 7\n"
     "-3 -1 -2 -1 -1 0 0 -7 0 -7 0 -7 0 -7 2 -1 0 -7 0 -7\n"
     "49 1 33 0 14 1 9 9 0 99 0 99 0 99 -33 0 0 99 0 99\n"
     "-50 0 -33 -1 -14 -2 -10 0 0 -100 0 -100 0 -100 33 -1 0 -100 0 -100\n"
     "6172 1 4115 0 1763 4 1234 5 12 345 0 12345 0 12345 -4115 0 -12 345 0 12345\n"
     "-6172 -1 -4115 0 -1763 -4 -1234 -5 -12 -345 0 -12345 0 -12345 4115 0 12 -345 0 -12345\n"
     "500000003 1 333333335 2 142857143 6 100000000 7 1000000 7 15258 51719 0 1000000007 -333333335 2 -1000000 7 0 "
     "1000000007\n"
     "1073741823 1 715827882 1 306783378 1 214748364 7 2147483 647 32767 65535 1 0 -715827882 1 -2147483 647 -1 0\n"
     "-1073741824 0 -715827882 -2 -306783378 -2 -214748364 -8 -2147483 -648 -32768 0 -1 -1 715827882 -2 2147483 -648 1 "
     "-1\n"
     "12\n", true},
    // Tests, cases and counters on the integer road beside the values it leaves to the operators:
    // `in` and case labels that are no literals, and, or, not of tests, a counter that leaves 32 bits.
    {"IntegerTestsCasesAndCountersBesideOtherValues",
     "const Seven = 7;\n"
     "var i, n, hits, big: Integer; v: Variant;\n"
     "begin\n"
     "  hits := 0; n := 3;\n"
     "  for i := -2 to 12 do\n"
     "  begin\n"
     "    if (i in [1..5]) and not (i in [3]) or (i = 9) then hits := hits + 1;\n"
     "    if i in [n, Seven, n + 5] then hits := hits + 100;\n"
     "    case i of\n"
     "      Seven: hits := hits + 1000;\n"
     "      -2, -1: hits := hits + 10000;\n"
     "      10..11: hits := hits - 1;\n"
     "    end;\n"
     "  end;\n"
     "  WriteLn(hits);\n"
     "  v := 'x';\n"
     "  case n of 3: v := v + 'y'; end;\n"
     "  big := 2147483647;\n"
     "  big := big - 30;\n"
     "  big := big * 1;\n"
     "  for i := 1 to 20 do big := big + 1;\n"
     "  WriteLn(big, ' ', v);\n"
     "  n := 0;\n"
     "  for i := -130 to 130 do if i in [1, 63] then n := n + 1;\n"
     "  WriteLn(n);\n"
     "end.",
     "21303\n2147483637 xy\n2\n", true},
    // Integer cases whose labels lie close together (a table of branches) or far apart (ranges),
    // with values below, between and above the labels.
    {"CasesOfLabelsCloseTogetherAndFarApart",
     "var i, near, far: Integer;\n"
     "begin\n"
     "  near := 0; far := 0;\n"
     "  for i := -5 to 25 do\n"
     "  begin\n"
     "    case i of\n"
     "      -3..-1: near := near + 1;\n"
     "      0, 2, 4: near := near + 10;\n"
     "      7..9, 20: near := near + 100;\n"
     "    else\n"
     "      near := near + 1000;\n"
     "    end;\n"
     "    case i * 100000 of\n"
     "      -500000, -300000: far := far + 1;\n"
     "      0..100000: far := far + 10;\n"
     "      2000000..2300000: far := far + 100;\n"
     "    end;\n"
     "  end;\n"
     "  WriteLn(near, ' ', far);\n"
     "end.",
     "21433 422\n", true},
    // An expression of more operators than the compiled integer road holds is read by the walk.
    {"IntegerExpressionsOfManyOperators",
     "var i, n, m: Integer;\n"
     "begin\n"
     "  m := 0;\n"
     "  for i := 1 to 10 do\n"
     "  begin\n"
     "    n := i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7;\n"
     "    if n = i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 + i * 3 mod 7 then m := m + n;\n"
     "  end;\n"
     "  WriteLn(m);\n"
     "end.",
     "1280\n", true},
    // Labels given to two branches: the first branch that holds the value takes it.
    {"ALabelOfTwoBranchesGoesToTheFirst",
     "var i, n: Integer;\n"
     "begin\n"
     "  n := 0;\n"
     "  for i := 0 to 9 do\n"
     "    case i of\n"
     "      1..5: n := n + 1;\n"
     "      3, 4, 6: n := n + 100;\n"
     "      5, 6: n := n + 1000;\n"
     "    end;\n"
     "  WriteLn(n);\n"
     "end.",
     "105\n", false},
    // A counter that leaves 32 bits by x := x + y, x += y, x -= y or x *= y becomes an Int64, as
    // the operators make it (Free Pascal would wrap around).
    {"CountersLeave32BitsAsTheOperatorsDo",
     "var i, a, b, c, d: Integer;\n"
     "begin\n"
     "  a := 2147483640; b := -2147483640; c := 65536; d := 2147483647;\n"
     "  for i := 1 to 10 do a := a + 1;\n"
     "  for i := 1 to 10 do b -= 1;\n"
     "  c *= 65536; d += 1;\n"
     "  WriteLn(a, ' ', b, ' ', c, ' ', d);\n"
     "  a := a - 20; c *= 0; WriteLn(a, ' ', c);\n"
     "end.",
     "2147483650 -2147483650 4294967296 2147483648\n2147483630 0\n", false},
    {"RaiseKeepsTheHandledErrorThroughNestedHandlers",
     "function Msg: string; begin Result := Copy(ExceptionMessage, 1, Pos(#13, ExceptionMessage) - 1) end;\n"
     "begin\n"
     "  try\n"
     "    try RaiseException('first')\n"
     "    except\n"
     "      try RaiseException('second') except WriteLn('handled ', Msg) end;\n"
     "      raise;\n"
     "    end;\n"
     "  except WriteLn(ExceptionClassName, ' ', Msg) end;\n"
     "  try RaiseException('last') except raise end;\n"
     "  WriteLn('after');\n"
     "end.",
     "handled second\nException first\nRAISED: last", false},
    {"ArrayIndexOutsideTheBounds",
     "var a: array[1..3] of Integer; i: Integer;\nbegin i := 4; a[i] := 1 end.",
     "RAISED: Variant or safe array index out of bounds", false},
    {"IndexesReadFromPathsOutsideTheBounds",
     "type TItem = record Key: Integer; Big: Int64; end;\n"
     "var a: array of TItem; b: array of Integer; i: Integer;\n"
     "begin\n"
     "  SetLength(a, 2); SetLength(b, 2); a[0].Key := 5; a[1].Big := 5000000000; i := 3;\n"
     "  try b[a[0].Key] := 1 except WriteLn(ExceptionClassName) end;\n"
     "  try WriteLn(b[a[1].Big]) except WriteLn(ExceptionClassName) end;\n"
     "  try b[a[i].Key] := b[a[i].Key] + 1 except WriteLn(ExceptionClassName) end;\n"
     "  b[a[1].Key] := 7; WriteLn(b[a[a[1].Key].Key - 5]);\n"
     "  b[a[a[0].Key].Key] := 1;\n"
     "end.",
     "EVariantBadIndexError\nEVariantBadIndexError\nEVariantBadIndexError\n7\n"
     "RAISED: Variant or safe array index out of bounds", false},
    {"IntegerElementsOfArraysAndRecordsReadAndWrittenInPlace",
     "type TItem = record Key, Value: Integer; Name: string; end;\n"
     "var a: array of TItem; b: array of Integer; g: array[1..3, 0..2] of Integer;\n"
     "  m: array[0..1] of array[0..1] of TItem; s: array of string; i, j, t: Integer;\n"
     "begin\n"
     "  SetLength(a, 5); SetLength(b, 5); SetLength(s, 3);\n"
     "  for i := 0 to 4 do\n"
     "  begin a[i].Key := (i * 3) mod 5; a[i].Value := i * 10 - 7; a[i].Name := 'n' + IntToStr(i); end;\n"
     "  for j := 1 to 3 do for i := 0 to 4 do b[a[i].Key] := b[a[i].Key] + a[i].Value + j;\n"
     "  for i := 1 to 3 do for j := 0 to 2 do g[i, j] := i * 10 + j;\n"
     "  g[a[1].Key - 1, b[0] mod 3] := g[3, 2] - a[4].Value;\n"
     "  m[1][0].Key := g[2, 1]; m[1, 0].Value := m[1][0].Key * 2 + b[a[2].Key];\n"
     "  t := 0;\n"
     "  for i := 0 to 4 do t := t * 7 + b[i] - a[(b[i] + 100) mod 5].Value;\n"
     "  s[a[1].Key mod 3] := a[3].Name + IntToStr(b[a[3].Key]);\n"
     "  WriteLn(t, ' ', g[2, 1], ' ', g[2, 0], ' ', a[a[2].Key].Name, ' ', b[a[4].Key] div 3, ' ', m[1, 0].Value);\n"
     "  WriteLn(b[0], ' ', b[1], ' ', b[2], ' ', b[3], ' ', b[4], ' ', s[0], s[1], s[2]);\n"
     "  if b[a[1].Key] > b[a[2].Key] then WriteLn('more') else WriteLn('less');\n"
     "  case b[a[0].Key] mod 4 of 0: WriteLn('zero'); 1, 2: WriteLn('low'); else WriteLn('high') end;\n"
     "end.",
     "4352 21 -1 n1 35 87\n-15 45 105 15 75 n375\nless\nhigh\n", true},
    {"IntegerElementsOutsideTheBoundsOverflowingAndOtherElementTypes",
     "type TItem = record Key, Value: Integer; end;\n"
     "var a: array of TItem; b: array of Integer; c: array of Int64; d: array of Double; s: array of string;\n"
     "  v: array of Variant; i, t, z: Integer;\n"
     "begin\n"
     "  SetLength(a, 2); SetLength(b, 3); SetLength(c, 2); SetLength(d, 2); SetLength(s, 2); SetLength(v, 2);\n"
     "  a[0].Key := 2; a[1].Key := 7; i := 3; z := 0;\n"
     "  try t := b[i] + 1 except WriteLn('read ', ExceptionClassName) end;\n"
     "  try b[i] := 1 except WriteLn('write ', ExceptionClassName) end;\n"
     "  try b[a[1].Key] := b[0] + 1 except WriteLn('write path ', ExceptionClassName) end;\n"
     "  try b[0] := b[a[1].Key] + 1 except WriteLn('read path ', ExceptionClassName) end;\n"
     "  try b[i] := 1 div z except WriteLn('value first ', ExceptionClassName) end;\n"
     "  try t := b[0] + b[1 div z] except WriteLn('index ', ExceptionClassName) end;\n"
     "  try t := a[i].Key except WriteLn('record ', ExceptionClassName) end;\n"
     "  try a[i].Value := 4 except WriteLn('record write ', ExceptionClassName) end;\n"
     "  b[0] := 2147483647; b[0] := b[0] + 1; WriteLn(b[0]); t := b[0] - 1; WriteLn(t);\n"
     "  b[1] := b[0] * 2; WriteLn(b[1], ' ', b[1] + b[a[0].Key]);\n"
     "  a[1].Value := 2147483647; a[1].Value := a[1].Value + a[1].Value; WriteLn(a[1].Value);\n"
     "  b[a[0].Key] := a[1].Value - 1; WriteLn(b[2]);\n"
     "  c[0] := 5000000000; c[1] := c[0] + 1; WriteLn(c[1] + c[0]);\n"
     "  d[0] := 1.5; d[1] := d[0] + 2; WriteLn(d[1] * 2);\n"
     "  s[0] := 'ab'; s[1] := s[0] + 'c'; WriteLn(s[1]);\n"
     "  v[0] := 5; v[1] := 'x'; WriteLn(v[0] + 1, v[1]);\n"
     "  b[2] := 10; b[b[2] - 9] := 3; WriteLn(b[1] + b[2]);\n"
     "  try t := b[0] + 1 except WriteLn('again ', ExceptionClassName) end; WriteLn(t);\n"
     "  try b[i] := b[i] + 1 except WriteLn('same place ', ExceptionClassName) end;\n"
     "  try b[i - 1] := b[i - 1] + 1 div z except WriteLn('same place value ', ExceptionClassName) end;\n"
     "  b[a[0].Key] := b[a[0].Key] * 3 + b[a[0].Key] - b[i - 1];\n"
     "  b[i - 2] := b[i - 2] + b[i - 2] - b[0]; WriteLn(b[2], ' ', b[1]);\n"
     "  b[a[1].Key] := 1;\n"
     "end.",
     "read EVariantBadIndexError\nwrite EVariantBadIndexError\nwrite path EVariantBadIndexError\n"
     "read path EVariantBadIndexError\nvalue first EDivByZero\nindex EDivByZero\nrecord EVariantBadIndexError\n"
     "record write EVariantBadIndexError\n2147483648\n2147483647\n4294967296 4294967296\n4294967294\n4294967293\n"
     "10000000001\n7\nabc\n6x\n13\n2147483649\nsame place EVariantBadIndexError\nsame place value EDivByZero\n"
     "30 -2147483642\nRAISED: Variant or safe array index out of bounds", false},
    {"TwoDimensionalIndexOutsideTheBounds",
     "var g: array[1..2, 1..3] of Integer;\nbegin g[2, 3] := 1; WriteLn(g[2][3]); g[2, 4] := 1 end.",
     "1\nRAISED: Variant or safe array index out of bounds", false},
    {"SetLengthRefusesNegativeAndHugeLengths",
     "var a: array of array of Integer; n: Integer;\n"
     "begin\n"
     "  n := -1;\n"
     "  try SetLength(a, n) except WriteLn(ExceptionClassName) end;\n"
     "  SetLength(a, 2000, 2000);\n"
     "end.",
     "ERangeError\nRAISED: Array too large", false},
    {"ObjectsNeverRaisedAreFreedWithTheHost",
     "var e: Exception;\nbegin e := EConvertError.Create('kept'); e.Message := e.Message + '!'; WriteLn(e.Message, ' ', e.ClassName) end.",
     "kept! EConvertError\n", false},
    {"AnObjectRaisedTwiceIsRefusedTheSecondTime",
     "var e: Exception;\n"
     "begin\n"
     "  e := Exception.Create('once');\n"
     "  try raise e except on x: Exception do WriteLn(x.Message) end;\n"
     "  raise e;\n"
     "end.",
     "once\nRAISED: Exception object expected", false},
    {"HandlersKnowTheClassLibrarysErrorFamily",
     "var a: array[1..2] of Integer; i: Integer;\n"
     "begin\n"
     "  i := 3;\n"
     "  try a[i] := 1 except on E: EVariantError do WriteLn('variant ', E.ClassName) end;\n"
     "  try i := StrToInt('z') except on E: EConvertError do WriteLn('convert ', E.ClassName) end;\n"
     "  try i := i div (i - i) except on E: EIntError do WriteLn('int ', E.ClassName) end;\n"
     "end.",
     "variant EVariantBadIndexError\nconvert EConvertError\nint EDivByZero\n", false},
    {"UnhandledErrorStopsTheRun",
     "var z: Integer;\nbegin WriteLn('before'); z := 1 div (z - z); WriteLn('after') end.",
     "before\nRAISED: Division by zero", false},
};

// Joins two bases: ScriptFixture has to bring the GoogleTest test class, since WithParamInterface
// is not a test itself and only adds GetParam for the current row. The body is empty because a
// test needs nothing beyond its row. GoogleTest builds a new fixture object for each test and each
// row, so nothing kept in members of this object passes from one program to the next, and rows can
// be run alone, filtered or shuffled. Both TEST_P bodies below are members of classes derived from
// this one.
class PascalPrograms : public scripttest::ScriptFixture, public ::testing::WithParamInterface<ProgramCase> {};

// Runs for every row, Typed or not, and needs no compiler on the machine. For a row that is not
// Typed this is the sole check, so its Expected text deserves to be worked out by hand and not
// copied from a run. A small example is the first loop of LoopsBreakContinueExit: i goes from 1 to
// 10, even values are skipped by Continue, and Break fires at the first odd value above 7. So n is
// 1 + 3 + 5 + 7 = 16, i stays at 9, and the line is "16 9".
TEST_P(PascalPrograms, PrintTheExpectedOutput) {
  // A single comparison covers normal output and errors alike, because the RAISED line is part of
  // the returned text. A program that stops too early, goes on after an error or raises a
  // different message therefore fails here as well. EXPECT_EQ compares with ==, so one side has to
  // remain a string object: two plain char pointers would be compared by address, not by content.
  // Expected is such a pointer and is read up to its first null character, so output that contains
  // a null character cannot be described by a row.
  EXPECT_EQ(RunText(GetParam().Source), GetParam().Expected);
}

// Puts the Expected text itself to the test, without running the interpreter at all. The two tests
// meet only in that text: if both pass for a row, the interpreter and Free Pascal print the same.
// If only this one fails, the row and the interpreter agree on something the compiler does
// differently, so either the semantics are wrong or the row should not be Typed. If only the other
// fails, the interpreter is the one that deviates. Changing Expected to satisfy one side alone
// merely moves the failure to the other test.
TEST_P(PascalPrograms, FreePascalPrintsTheSame) {
  // Asked before the compiler is looked for, so that such a row gives its own reason for being
  // skipped on every machine, with or without fpc. GTEST_SKIP returns from the function it stands
  // in, which is why both conditions are in the test body: inside a helper it would leave the
  // helper only, and the test would go on. Skipped rows are listed as skipped and not as passed.
  // ALabelOfTwoBranchesGoesToTheFirst is one of them, as Pascal compilers refuse a case label that
  // is given twice.
  if (!GetParam().Typed) GTEST_SKIP() << "not a Free Pascal program";
  // Has to come before the compile step. Without it, a machine that has no Free Pascal would
  // report each Typed row as a failure to compile instead of as skipped. The consequence is that a
  // run without failures on such a machine says nothing about agreement with the compiler: the
  // count of skipped tests shows whether that comparison took place.
  if (!fpctest::FpcInstalled()) GTEST_SKIP() << "fpc is not installed";
  const fpctest::TFpcRun run =
      fpctest::CompileAndRun("{$mode delphi}\nprogram t;\nuses SysUtils;\n" + std::string(GetParam().Source) + "\n");
  // An ASSERT and not an EXPECT, because it leaves the test at once: a program that did not
  // compile has no output worth comparing, and a second failure would only hide the first. The
  // compiler's log is added to the message since the reason for the failure is found there. A
  // usual cause is a row marked Typed that uses a form of the script language alone, such as the
  // RaiseException call.
  ASSERT_TRUE(run.Compiled) << run.CompilerLog;
  // Holds the compiled program to the same text, blanks and line breaks included, so a row has to
  // be written in a way that both sides print alike. This is where details that are easy to assume
  // wrongly are settled. The literal expression 1 shl 32 must print 4294967296, while an Integer
  // variable holding 1 and shifted left by 32 must print 1, as the count wraps at the variable's
  // own width. Likewise -7 div 2 must be -3 and -7 mod 2 must be -1, since division truncates
  // toward zero.
  EXPECT_EQ(run.Output, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Table, PascalPrograms, ::testing::ValuesIn(kPrograms),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

}  // namespace
