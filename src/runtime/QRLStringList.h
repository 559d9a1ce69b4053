// The platform's string list: the class library's TStringList with a binary search that takes the
// caller's comparer. The platform's own string lists (the hashed list, the generic string lists with
// data values, the key-string list) derive from it.
//
//   qrl::TQRLStringList list;
//   list.SetSorted(true);                        // or sorted in the comparer's order by the caller
//   vcl::Integer i;
//   if (list.FindComparer(u"key", i, comparer.get())) ...
#pragma once

#include "base/Classes.h"
#include "base/Interface.h"

namespace qrl {

/// Orders two strings: negative when S1 comes before S2, 0 when equal, positive after.
struct IComparerString : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{85182EDE-23E5-4F7F-BF32-FBF964248A15}");
  virtual vcl::Integer Compare(vcl::StringView S1, vcl::StringView S2) = 0;
};

/// The base of the platform's string list classes; adds nothing to TStringList.
class TQRLStringListBase : public vcl::TStringList {
  VCL_CLASS(TQRLStringListBase, vcl::TStringList)
 public:
  using vcl::TStringList::TStringList;
};

class TQRLStringList : public TQRLStringListBase {
  VCL_CLASS(TQRLStringList, TQRLStringListBase)
 public:
  using TQRLStringListBase::TQRLStringListBase;

  /// Binary search for S in lines sorted in AComparer's order (the order is the caller's promise).
  /// True when found: Index is the first equal line met, or with dupAccept the first of the equal
  /// lines. False: Index is where S would be inserted (0 for an empty list). Raises
  /// EAssertionFailed when AComparer is null; exceptions of the comparer pass to the caller.
  bool FindComparer(vcl::StringView S, vcl::Integer& Index, IComparerString* AComparer) const;
};

}  // namespace qrl
