/*
 * Runs three small Pascal programs and compares the text each one prints.
 */
#include "ScriptFixture.h"
using scripttest::ScriptFixture;
TEST_F(ScriptFixture, Smoke) {
  EXPECT_EQ(RunText("var i: Integer; s: string;\nbegin\n  s := '';\n  for i := 1 to 5 do s := s + IntToStr(i);\n  WriteLn(s, ' ', Length(s));\nend."), "12345 5\n");
  EXPECT_EQ(RunText("function Fib(n: Integer): Integer;\nbegin\n if n < 2 then Result := n else Result := Fib(n-1) + Fib(n-2);\nend;\nbegin WriteLn(Fib(15)) end."), "610\n");
  // Subtraction must group to the left: 8 - 3 - 2 is 3, while 8 - (3 - 2) would print 7.
  EXPECT_EQ(RunText("begin WriteLn(2 + 3 * 4, ' ', (2 + 3) * 4, ' ', 8 - 3 - 2) end."), "14 20 3\n");
}
