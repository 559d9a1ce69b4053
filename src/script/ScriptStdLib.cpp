/*
 * Gives a script its built-in routines by handing it pairs of a Pascal declaration and a native
 * lambda. Functions receive a plain array of argument values and return their result, while
 * procedures read and write their arguments through the call's helper. Both kinds are registered
 * through one local function, with the script's added-by tag switched for the duration and put
 * back at the end. Positions in scripts count from 1, so the text routines shift them before
 * touching the native strings.
 */
#include "script/ScriptStdLib.h"

#include <cstdlib>

#include "script/Script.h"
#include "script/ScriptDesignators.h"  // SetToMask, MaskToSet
#include "base/Exceptions.h"
#include "base/FloatFormat.h"
#include "base/SysUtils.h"
#include "script/ScriptClasses.h"
#include "script/ScriptExceptions.h"
#include "script/ScriptExpressions.h"
#include "script/VariantOps.h"

namespace script {

namespace {

using vcl::Variant;

vcl::String Text(TfsMethodHelper* AC, int AI) { return vcl::VarToStr(AC->Params(AI)); }

// What Write prints for one value: a Boolean as TRUE or FALSE, as Pascal's Write prints it, anything
// else as its text.
vcl::String Written(const Variant& AV) {
  // The Boolean test has to come first, because the general conversion below takes whatever is
  // left.
  if (AV.VarType() == vcl::varBoolean) return AV.AsBoolean() ? u"TRUE" : u"FALSE";
  return vcl::VarToStr(AV);
}

// The elements are joined in order with nothing between them, so Write('a', 1, True) prints
// a1TRUE. The loop uses the array's own bounds; an empty array, or a value that is no array, gives
// an empty text.
vcl::String Joined(const Variant& AArgs) {
  vcl::String out;
  if (!vcl::VarIsArray(AArgs)) return out;
  vcl::Integer hi = vcl::VarArrayHighBound(AArgs, 1);
  for (vcl::Integer i = vcl::VarArrayLowBound(AArgs, 1); i <= hi; ++i) out += Written(vcl::VarArrayGet(AArgs, {i}));
  return out;
}

// A count or position given to a text routine, clamped into 0..size.
size_t Clamp(vcl::Int64 AV, size_t ASize) { return AV < 0 ? 0 : static_cast<size_t>(std::min<vcl::Int64>(AV, static_cast<vcl::Int64>(ASize))); }

}  // namespace

void TfsStdLib::Register(TfsScript* AScript, TfsWriteEvent AWrite) {
  // Kept so that the last line can restore it; whatever is added in between carries RTTIAddedBy.
  const void* savedTag = AScript->AddedBy();
  AScript->SetAddedBy(RTTIAddedBy);
  // Shared because the lambdas of Write and WriteLn outlive this call and both need the one
  // handler.
  auto write = std::make_shared<TfsWriteEvent>(std::move(AWrite));
  auto add = [&](const char16_t* ASyntax, TfsCallMethodNewEvent AFn) {
    return AScript->AddMethod(ASyntax, std::move(AFn), u"std");
  };

  add(u"procedure Write(Args: array of const)", [write](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper* AC) {
    if (*write) (*write)(Joined(AC->Params(0)));
    return vcl::Null();
  });
  add(u"procedure WriteLn(Args: array of const)", [write](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper* AC) {
    // The line break is joined on first, so the handler gets one call per WriteLn, not two.
    if (*write) (*write)(Joined(AC->Params(0)) + u"\n");
    return vcl::Null();
  });
  // The routines without var parameters work on the argument values (TfsDirectCall): a call
  // evaluates its arguments and hands them over, without the parameter items.
  auto direct = [&](const char16_t* ASyntax, TfsDirectCall AFn) {
    // The event stays empty on purpose: the routine's work is in DirectCall, set on the helper
    // that AddMethod returned. A[0] is the first declared argument.
    TfsMethodHelper* m = add(ASyntax, TfsCallMethodNewEvent());
    m->DirectCall = AFn;
    return m;
  };
  direct(u"function IntToStr(I: Int64): String", [](const Variant* A) { return Variant(vcl::IntToStr(A[0].AsInt64())); });
  direct(u"function StrToInt(S: String): Integer", [](const Variant* A) { return Variant(vcl::StrToInt(vcl::VarToStr(A[0]))); });
  direct(u"function StrToIntDef(S: String; Default: Integer): Integer", [](const Variant* A) {
    return Variant(vcl::StrToIntDef(vcl::VarToStr(A[0]), A[1].AsInteger()));
  });
  direct(u"function FloatToStr(E: Extended): String", [](const Variant* A) { return Variant(vcl::FloatToStr(A[0].AsDouble())); });
  direct(u"function Chr(I: Integer): Char", [](const Variant* A) {
    vcl::Integer i = A[0].AsInteger();
    // A Char is one UTF-16 unit. Without this check the cast would wrap, and Chr(65601) would give
    // the same 'A' as Chr(65).
    if (i < 0 || i > 0xFFFF) throw vcl::ERangeError(u"Range check error");
    return Variant(vcl::String(1, static_cast<char16_t>(i)));
  });
  direct(u"function Ord(V: Variant): Integer", [](const Variant* A) {
    const Variant& v = A[0];
    // Texts are handled before the numeric conversions, so Ord('7') is the character code 55 and
    // not 7. Exactly one unit is required, which also keeps s[0] off an empty text.
    if (vcl::VarIsStr(v)) {
      vcl::String s = v.AsString();
      if (s.size() != 1) throw vcl::EConvertError(u"Ord expects one character");
      return Variant(static_cast<vcl::Integer>(s[0]));
    }
    if (v.VarType() == vcl::varBoolean) return Variant(v.AsBoolean() ? 1 : 0);
    if (v.VarType() == vcl::varInt64) return v;  // an Int64 is its own ordinal, also beyond 32 bits
    return Variant(v.AsInteger());
  });
  TfsMethodHelper* length = direct(u"function Length(S: Variant): Integer", [](const Variant* A) {
    const Variant& v = A[0];
    // Both bounds are inclusive, hence the + 1: bounds 0 and 2 give 3. A value that is no array is
    // measured by its text, so the number 123 has length 3.
    if (vcl::VarIsArray(v)) return Variant(vcl::VarArrayHighBound(v, 1) - vcl::VarArrayLowBound(v, 1) + 1);
    return Variant(static_cast<vcl::Integer>(vcl::VarToStr(v).size()));
  });
  length->TextLength = true;
  direct(u"function Low(A: Variant): Integer", [](const Variant* A) {
    const Variant& v = A[0];
    if (vcl::VarIsArray(v)) return Variant(vcl::VarArrayLowBound(v, 1));
    // Together with High, which gives the size, this makes a loop from Low to High cover a text;
    // for an empty one it runs from 1 to 0, that is not at all. Numbers are refused here, unlike
    // in Length.
    if (vcl::VarIsStr(v)) return Variant(1);
    throw vcl::EVariantNotAnArrayError(u"Variant is not an array");
  });
  direct(u"function High(A: Variant): Integer", [](const Variant* A) {
    const Variant& v = A[0];
    if (vcl::VarIsArray(v)) return Variant(vcl::VarArrayHighBound(v, 1));
    if (vcl::VarIsStr(v)) return Variant(static_cast<vcl::Integer>(v.AsString().size()));
    throw vcl::EVariantNotAnArrayError(u"Variant is not an array");
  });
  direct(u"function Copy(S: String; Index, Count: Integer): String", [](const Variant* A) {
    vcl::String s = vcl::VarToStr(A[0]);
    vcl::Int64 index = A[1].AsInt64(), count = A[2].AsInt64();
    // An index below 1 is moved to 1 without shortening the count, so Copy('abc', -5, 2) is 'ab'.
    // The count is then cut to what remains: Copy('hello', 4, 10) starts at offset 3 and gives
    // 'lo'. An index past the end gives an empty text.
    if (index < 1) index = 1;
    size_t from = Clamp(index - 1, s.size());
    return Variant(s.substr(from, Clamp(count, s.size() - from)));
  });
  direct(u"function Pos(Substr, S: String): Integer", [](const Variant* A) {
    vcl::String sub = vcl::VarToStr(A[0]), s = vcl::VarToStr(A[1]);
    // Needed because find reports an empty text at offset 0, which would come out as position 1.
    if (sub.empty()) return Variant(0);
    auto p = s.find(sub);
    return Variant(p == vcl::String::npos ? 0 : static_cast<vcl::Integer>(p + 1));
  });
  add(u"procedure Delete(var S: String; Index, Count: Integer)", [](auto, auto, auto&, TfsMethodHelper* AC) {
    vcl::String s = Text(AC, 0);
    vcl::Int64 index = AC->Params(1).AsInt64(), count = AC->Params(2).AsInt64();
    // Unlike Copy, an index outside the text removes nothing instead of being moved inside. Delete
    // with 'hello', 2, 3 erases three units from offset 1 and leaves 'ho'.
    if (index >= 1 && index <= static_cast<vcl::Int64>(s.size()) && count > 0) {
      size_t from = static_cast<size_t>(index - 1);
      s.erase(from, Clamp(count, s.size() - from));
    }
    // The var argument is written back even when nothing was removed.
    AC->SetParams(0, Variant(s));
    return vcl::Null();
  });
  add(u"procedure Insert(Source: String; var S: String; Index: Integer)", [](auto, auto, auto&, TfsMethodHelper* AC) {
    vcl::String src = Text(AC, 0), s = Text(AC, 1);
    vcl::Int64 index = AC->Params(2).AsInt64();
    // An index of 1 or less inserts at the start and one past the end appends. Inserting 'X' into
    // 'abc' at 2 uses offset 1 and gives 'aXbc'.
    s.insert(Clamp(index < 1 ? 0 : index - 1, s.size()), src);
    AC->SetParams(1, Variant(s));
    return vcl::Null();
  });
  direct(u"function StringOfChar(Ch: Char; Count: Integer): String", [](const Variant* A) {
    vcl::String ch = vcl::VarToStr(A[0]);
    vcl::Integer n = A[1].AsInteger();
    if (ch.empty() || n <= 0) return Variant(vcl::String());
    // Bounds what one call may allocate: 16777216 characters still pass, one more is refused.
    if (n > (1 << 24)) throw vcl::EOutOfMemory(u"Out of memory");
    return Variant(vcl::String(static_cast<size_t>(n), ch[0]));
  });
  direct(u"function UpperCase(S: String): String", [](const Variant* A) { return Variant(vcl::UpperCase(vcl::VarToStr(A[0]))); });
  direct(u"function LowerCase(S: String): String", [](const Variant* A) { return Variant(vcl::LowerCase(vcl::VarToStr(A[0]))); });
  direct(u"function Trim(S: String): String", [](const Variant* A) { return Variant(vcl::Trim(vcl::VarToStr(A[0]))); });
  direct(u"function Abs(V: Variant): Variant", [](const Variant* A) {
    const Variant& v = A[0];
    // Comparison and negation are done on variants, so no fixed number type is forced on the
    // value.
    return v < Variant(0) ? VarOps::Neg(v) : v;
  });
  // The lowest bit decides, so -3 is odd just as 3 is.
  direct(u"function Odd(I: Int64): Boolean", [](const Variant* A) { return Variant((A[0].AsInt64() & 1) != 0); });
  // Inc and Dec step a number, and a character (a one-character text, as Char variables hold it)
  // through its character codes.
  auto step = [](TfsMethodHelper* AC, vcl::Int64 ASign) {
    // ASign is 1 for Inc and -1 for Dec. The character code is computed in 64 bits so that the
    // range check sees the true result before the cast: 'a' is 97, and a step of 2 gives 99, 'c'.
    // Empty and longer texts fall through to the variant operators.
    Variant v = AC->Params(0);
    if (vcl::VarIsStr(v)) {
      vcl::String s = v.AsString();
      if (s.size() == 1) {
        vcl::Int64 code = static_cast<vcl::Int64>(s[0]) + ASign * AC->Params(1).AsInt64();
        if (code < 0 || code > 0xFFFF) throw vcl::ERangeError(u"Range check error");
        AC->SetParams(0, Variant(vcl::String(1, static_cast<char16_t>(code))));
        return vcl::Null();
      }
    }
    AC->SetParams(0, ASign > 0 ? VarOps::Add(v, AC->Params(1)) : VarOps::Sub(v, AC->Params(1)));
    return vcl::Null();
  };
  // The lambda captures step by value, since the local is gone once Register returns.
  add(u"procedure Inc(var V: Variant; N: Int64 = 1)", [step](auto, auto, auto&, TfsMethodHelper* AC) {
    return step(AC, 1);
  });
  add(u"procedure Dec(var V: Variant; N: Int64 = 1)", [step](auto, auto, auto&, TfsMethodHelper* AC) {
    return step(AC, -1);
  });
  // Include and Exclude keep the form the set has: its elements stay an element array (0..255, as
  // the set operators take them), its bits stay a number (0..31).
  auto changeSet = [](TfsMethodHelper* AC, bool AInclude) {
    vcl::Int64 e = AC->Params(1).AsInt64();
    // The lone element is wrapped in an array of its own because the set operators work on two
    // sets.
    if (vcl::VarIsArray(AC->Params(0))) {
      const vcl::Variant element = vcl::VarArrayOf({vcl::Variant(e)});
      AC->SetParams(0, AInclude ? CFxSetOperations::Union(AC->Params(0), element)
                                : CFxSetOperations::Difference(AC->Params(0), element));
      return vcl::Null();
    }
    // Only the number form needs this limit: a 32-bit value has no bit beyond 31, and a wider
    // shift would be undefined.
    if (e < 0 || e > 31) throw vcl::ERangeError(u"Set element out of range 0..31: " + vcl::IntToStr(e));
    vcl::Cardinal mask = static_cast<vcl::Cardinal>(SetToMask(AC->Params(0)));
    // With the set 5 (elements 0 and 2), including 1 gives 7 and excluding 2 gives 1. The mask is
    // unsigned so that element 31 can use the top bit.
    mask = AInclude ? (mask | (vcl::Cardinal(1) << e)) : (mask & ~(vcl::Cardinal(1) << e));
    if (vcl::VarIsArray(AC->Params(0)))
      AC->SetParams(0, MaskToSet(static_cast<vcl::Integer>(mask)));
    else
      AC->SetParams(0, Variant(static_cast<vcl::Integer>(mask)));
    return vcl::Null();
  };
  add(u"procedure Include(var S: Variant; E: Integer)", [changeSet](auto, auto, auto&, TfsMethodHelper* AC) {
    return changeSet(AC, true);
  });
  add(u"procedure Exclude(var S: Variant; E: Integer)", [changeSet](auto, auto, auto&, TfsMethodHelper* AC) {
    return changeSet(AC, false);
  });
  // The return type is spelled out because a body that only throws would otherwise be deduced as
  // void.
  add(u"procedure RaiseException(Msg: String)", [](auto, auto, auto&, TfsMethodHelper* AC) -> Variant {
    throw vcl::Exception(Text(AC, 0));
  });
  // The root class, so that objects of any class can be passed and declared.
  if (!AScript->FindClass(u"TObject")) AScript->AddClass(vcl::TObject::StaticClass(), vcl::String());
  // Exception and its family, so that programs raise and handle exceptions by class.
  RegisterExceptionClasses(AScript);
  // What the last exception a try-except caught was (written by the try statement).
  AScript->AddVariable(u"ExceptionClassName", u"String", Variant(vcl::String()));
  AScript->AddVariable(u"ExceptionMessage", u"String", Variant(vcl::String()));
  // Comes after the last addition, so that what the host adds later gets the host's own tag again.
  AScript->SetAddedBy(savedTag);
}

}  // namespace script
