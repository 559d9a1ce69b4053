// The base of the decoders that take apart the texts some areas pack into their events: a
// reference-counted object around one regular expression, compiled once on first use.
#pragma once

#include <memory>

#include "base/Interface.h"
#include "base/Types.h"
#include "runtime/QRLRegEx.h"

namespace profiler {

/// Matches a recorded text against the decoder's pattern; the parts of the last match are read
/// through the decoder's own interface.
struct IQvProfilerDataDecoder : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BDF0E30D-EEEA-4DEA-BA38-6D88BED01E3B}");
  /// True when the pattern matches AValue (searched from its first character); the groups of this
  /// match are what the decoder answers afterwards. Raises qrl::EQvRegex for an engine failure.
  virtual bool Decode(const vcl::String& AValue) = 0;
};

class TQvCustomDataDecoder : public vcl::TInterfacedObject, public virtual IQvProfilerDataDecoder {
  VCL_CLASS(TQvCustomDataDecoder, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProfilerDataDecoder)
 public:
  TQvCustomDataDecoder() = default;
  ~TQvCustomDataDecoder() override;

  /// Creates the regular expression on the first call (then InitRegEx), sets AValue as its subject
  /// and returns whether it matches.
  bool Decode(const vcl::String& AValue) override;

 protected:
  /// Sets the decoder's pattern in ARegEx; called once, right after it has been created. Nothing here.
  virtual void InitRegEx(qrl::TQvRegEx& ARegEx);
  /// Text of group AIndex of the last match; "" for a group that did not take part, or before any
  /// Decode.
  vcl::String Group(vcl::Integer AIndex) const;

 private:
  std::unique_ptr<qrl::TQvRegEx> FRegex;
};

}  // namespace profiler
