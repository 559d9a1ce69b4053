// The structure toolkit: clearing field and key description records and checking that a name may
// stand in SQL.
//
//   CFxStructure::ValidateNameForSQL(u"_a1$");   // true
//   CFxStructure::ValidateNameForSQL(u"1abc");   // false
#pragma once

#include "business/BusinessFields.h"
#include "business/BusinessKeys.h"

namespace business {

class CFxStructure {
 public:
  CFxStructure() = delete;

  /// AField's Clear.
  static void ClearFieldStructure(TQvBusinessFieldDescRecord& AField) { AField.Clear(); }
  /// AKey's Clear.
  static void ClearKeyStructure(TQvBusinessKeyDescRecord& AKey) { AKey.Clear(); }
  /// True when "(?m)^[a-zA-Z_][0-9a-zA-Z_$]*$" finds a match in AName: for a one-line name, a letter
  /// or underscore followed by letters, digits, underscores or dollar signs. In a text of several
  /// lines one such line is enough.
  static bool ValidateNameForSQL(const vcl::String& AName);
};

}  // namespace business
