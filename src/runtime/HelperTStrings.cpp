// TStringsHelper: one Integer per line of any string list.
#include "runtime/HelperTStrings.h"

#include <cstdint>

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"

namespace qrl {

using vcl::Integer;

namespace {

// The value is widened through intptr_t first, so the sign is extended: -1 becomes a pointer with
// every bit set, and 0 becomes null. The result is only a number in pointer form and must never be
// dereferenced or freed.
vcl::TObject* AsObject(Integer AV) noexcept {
  return reinterpret_cast<vcl::TObject*>(static_cast<intptr_t>(AV));
}

// Undoes AsObject by keeping the low bits, so negative values come back unchanged.
Integer AsInteger(const vcl::TObject* AO) noexcept {
  return static_cast<Integer>(reinterpret_cast<intptr_t>(AO));
}

}  // namespace

Integer TStringsHelper::AddInteger(vcl::TStrings& AList, vcl::StringView S, Integer AInteger) {
  return AList.AddObject(S, AsObject(AInteger));
}

void TStringsHelper::InsertInteger(vcl::TStrings& AList, Integer Index, vcl::StringView S, Integer AInteger) {
  AList.InsertObject(Index, S, AsObject(AInteger));
}

// Compares the slot as a pointer, so searching for 0 looks for a null object and also meets lines
// that were added without a value.
Integer TStringsHelper::IndexOfInteger(const vcl::TStrings& AList, Integer AInteger) {
  return AList.IndexOfObject(AsObject(AInteger));
}

Integer TStringsHelper::Integers(const vcl::TStrings& AList, Integer AIndex) {
  return AsInteger(AList.Objects(AIndex));
}

void TStringsHelper::SetIntegers(vcl::TStrings& AList, Integer AIndex, Integer AValue) {
  AList.SetObjects(AIndex, AsObject(AValue));
}

std::vector<Integer> TStringsHelper::ToIntegerArray(const vcl::TStrings& AList) {
  std::vector<Integer> r;
  r.reserve(static_cast<size_t>(AList.Count()));
  for (Integer i = 0; i < AList.Count(); ++i) r.push_back(AsInteger(AList.Objects(i)));
  return r;
}

void TStringsHelper::AddStrings(vcl::TStrings& AList, const std::vector<vcl::String>& Strings,
                                const std::vector<Integer>& Integers) {
  if (Strings.size() != Integers.size())
    throw vcl::EArgumentOutOfRangeException(u"Length of Strings and Integers arrays must be equal");
  AList.BeginUpdate();
  // Runs EndUpdate even when AddObject throws, so the update count stays balanced; lines added
  // before the exception remain.
  vcl::TScopeExit endUpdate([&] { AList.EndUpdate(); });
  for (size_t i = 0; i < Strings.size(); ++i) AList.AddObject(Strings[i], AsObject(Integers[i]));
}

vcl::String TStringsHelper::GetNameFromValue(const vcl::TStrings& AList, vcl::StringView AValue) {
  const vcl::Char sep = AList.NameValueSeparator();
  for (Integer i = 0; i < AList.Count(); ++i) {
    const vcl::String line = AList.Strings(i);
    const size_t p = line.find(sep);
    // The npos test must come first, because npos + 1 wraps to 0 and would compare the whole line.
    // Only the first separator splits, so "a=b=c" has the value "b=c" and gives "a".
    if (p != vcl::String::npos && vcl::StringView(line).substr(p + 1) == AValue) return line.substr(0, p);
  }
  return vcl::String();
}

vcl::String TStringsHelper::GetNameFromValue(const vcl::TStrings& AList, Integer AValue) {
  // Compares decimal text, not numbers: 10 finds "a=10" but not "a=010".
  return GetNameFromValue(AList, vcl::IntToStr(AValue));
}

}  // namespace qrl
