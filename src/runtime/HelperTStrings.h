// TStringsHelper: one Integer per line of any string list, kept in the line's object slot.
//
// The value is stored as the object pointer whose address equals it; a line added without a value
// reads as 0. A list used this way must not own its objects.
//
//   vcl::TStringList list;
//   TStringsHelper::AddInteger(list, u"ten", 10);
//   TStringsHelper::Integers(list, 0);          // 10
#pragma once

#include <vector>

#include "base/Types.h"

namespace vcl {
class TStrings;
}

namespace qrl {

class TStringsHelper {
 public:
  TStringsHelper() = delete;

  /// AddObject(S, AInteger as object); returns the new line's index.
  static vcl::Integer AddInteger(vcl::TStrings& AList, vcl::StringView S, vcl::Integer AInteger);
  /// InsertObject(Index, S, AInteger as object).
  static void InsertInteger(vcl::TStrings& AList, vcl::Integer Index, vcl::StringView S, vcl::Integer AInteger);
  /// The first line holding AInteger; -1 when none.
  static vcl::Integer IndexOfInteger(const vcl::TStrings& AList, vcl::Integer AInteger);
  /// The value of line AIndex (the list's index error for a bad index).
  static vcl::Integer Integers(const vcl::TStrings& AList, vcl::Integer AIndex);
  static void SetIntegers(vcl::TStrings& AList, vcl::Integer AIndex, vcl::Integer AValue);
  /// The values of all lines in order.
  static std::vector<vcl::Integer> ToIntegerArray(const vcl::TStrings& AList);
  /// Adds Strings[i] with Integers[i] for every i, inside BeginUpdate/EndUpdate. Arrays of
  /// different lengths raise EArgumentOutOfRangeException "Length of Strings and Integers arrays
  /// must be equal" before anything is added.
  static void AddStrings(vcl::TStrings& AList, const std::vector<vcl::String>& Strings,
                         const std::vector<vcl::Integer>& Integers);
  /// The name of the first name=value line whose value equals AValue (ordinal); empty when none.
  static vcl::String GetNameFromValue(const vcl::TStrings& AList, vcl::StringView AValue);
  static vcl::String GetNameFromValue(const vcl::TStrings& AList, vcl::Integer AValue);
};

}  // namespace qrl
