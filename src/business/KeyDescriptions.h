// The list of key descriptions: owned copies of key description records, looked up by position,
// name or expression (names and expressions compared ignoring case).
//
//   TQvKeyDescriptions keys;
//   keys.Add(idKey);                  // 0
//   keys.IndexOfName(u"id");          // 0
//   keys.GetItem(0).fName;            // "ID" (a copy)
#pragma once

#include <vector>

#include "base/Object.h"
#include "business/BusinessKeys.h"
#include "business/BusinessStructure.h"

namespace business {

class TQvKeyDescriptions : public vcl::TObject {
  VCL_CLASS(TQvKeyDescriptions, vcl::TObject)
 public:
  TQvKeyDescriptions() = default;

  /// Appends a copy of AItem; returns its index.
  vcl::Integer Add(const TQvBusinessKeyDescRecord& AItem);
  /// Replaces the content by copies of ASource's records in order; a null source leaves it empty.
  void Assign(const TQvKeyDescriptions* ASource);
  /// Replaces the content by copies of the keys of ASource in order; a null source leaves it empty.
  void Assign(const vcl::IPtr<IQvKeysStructure>& ASource);
  /// Removes every record.
  void Clear() { FItems.clear(); }
  /// A copy of the record at AIndex; raises EListError "List index out of bounds (i)" outside
  /// 0..Count()-1.
  TQvBusinessKeyDescRecord GetItem(vcl::Integer AIndex) const;
  /// The first index whose name equals AKeyName ignoring case (the locale's case); -1 when none.
  vcl::Integer IndexOfName(vcl::StringView AKeyName) const;
  /// The first index whose expression equals AKeyExpression ignoring case; -1 when none.
  vcl::Integer IndexOfExpression(vcl::StringView AKeyExpression) const;
  vcl::Integer Count() const { return static_cast<vcl::Integer>(FItems.size()); }

 private:
  std::vector<TQvBusinessKeyDescRecord> FItems;
};

}  // namespace business
