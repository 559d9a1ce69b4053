// The type items of enumerations and sets registered by a host (TfsScript::AddEnum, AddEnumType,
// AddEnumSet, AddEnumSetEx). Each is named after its type, has the type fvtEnum and keeps the names
// of its values as registered, for whoever lists the script's items (the completion list).
//
// The values themselves are read-only constants of the type: enumeration values and the elements of
// a set are numbered 0, 1, 2 ... in the order of their names. A set value is an array of element
// numbers or a number whose bits are the elements; the set operations (+ - * = <>) and `in` take
// either form, so a set read from a published property (its bits) mixes with a set constructor.
#pragma once

#include "script/ScriptItems.h"

namespace script {

/// The type item of an enumeration: Names is the comma-separated list of its values.
class TfsEnumVariable : public TfsCustomVariable {
 public:
  TfsEnumVariable(const vcl::String& ATyp, const vcl::String& ANames)
      : TfsCustomVariable(ATyp, fvtEnum, ATyp), FNames(ANames) {}
  const vcl::String& Names() const { return FNames; }

 private:
  vcl::String FNames;
};

/// The type item of a set whose elements are registered with it: Names lists the elements.
class TfsEnumSetVariable : public TfsEnumVariable {
 public:
  using TfsEnumVariable::TfsEnumVariable;
};

/// The type item of a set of an enumeration registered before it: Names is that enumeration's type
/// name, whose values are the elements.
class TfsEnumSetExVariable : public TfsEnumVariable {
 public:
  using TfsEnumVariable::TfsEnumVariable;
};

}  // namespace script
