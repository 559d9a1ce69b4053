// TQvListString: the platform's generic list of strings under an interface of its own, the result
// of QRLString::Split with two arguments.
#pragma once

#include "base/Types.h"
#include "runtime/QvList.h"

namespace qrl {

struct IQvListString : virtual IQvList<vcl::String> {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0020383E-D762-4E14-8812-1D8B29EC3922}");
};

class TQvListString : public TQvList<vcl::String>, public IQvListString {
  VCL_CLASS(TQvListString, TQvList<vcl::String>)
  VCL_INTERFACES(TQvList<vcl::String>, IQvListString)
};

}  // namespace qrl
