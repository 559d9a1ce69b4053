// The front ends of the three syntaxes besides PascalScript: C++Script, BasicScript and JScript.
//
// What they compile is the one-function program a script evaluates an expression through
// (TfsScript::Evaluate): a function without parameters whose body returns one expression, and in
// C++Script the empty main block after it:
//
//   C++Script    Variant F() { return <expression>; } {}
//   BasicScript  function F <line break> return <expression> <line break> end function
//   JScript      function F() { return (<expression>); }
//
// The program is translated into the PascalScript program "function F: Variant; begin Result :=
// <expression> end; begin end." with the expression fully bracketed, so that each syntax keeps its
// own operator priorities, and the PascalScript front end builds it. The expression is put on the
// line it had, so errors found there name the right line. Any other program of these syntaxes is
// refused with a message that names the syntax.
//
// Expressions: numbers (C-like: also 0x hexadecimal), texts (C-like: "..." or '...' with the escapes
// \n \r \t \0 \\ \' \"; Basic: "..." with "" for a quote), true and false, names with members
// (a.b), calls and indexes (f(x), a[i]; Basic: a(i)), brackets, and the operators
//   C++Script, JScript: unary ! ~ - +; * / %; + -; << >>; < <= > >=; == != (JScript also === !==);
//                       &; ^; |; &&; ||
//   BasicScript:        unary - +; * /; \ (integer division); Mod; + -; & (joins texts);
//                       = <> < <= > >=; Not; And; Or; Xor
// with the usual meaning (/ divides as real numbers, % and Mod give the remainder, the bitwise and
// logical operators of Booleans and integers are and, or, xor and not). Basic's ^ (power) and the
// conditional ?: have no counterpart here and are refused.
#pragma once

#include "base/Types.h"

namespace script {

class TfsOtherSyntaxes {
 public:
  /// Whether ASyntax (ASCII case ignored) is C++Script, BasicScript or JScript.
  static bool IsKnown(const vcl::String& ASyntax);
  /// The PascalScript program of AText written in ASyntax (one of the three); on failure false
  /// with the message and the position ("line:column") of the fault.
  static bool Translate(const vcl::String& ASyntax, const vcl::String& AText, vcl::String& APascal,
                        vcl::String& AError, vcl::String& APos);
};

}  // namespace script
