// The base of the profiler's text decoders.
#include "profiler/ProfilerDataDecoder.h"

namespace profiler {

TQvCustomDataDecoder::~TQvCustomDataDecoder() = default;

bool TQvCustomDataDecoder::Decode(const vcl::String& AValue) {
  if (!fRegex) {
    auto regex = std::make_unique<qrl::TQvRegEx>();
    InitRegEx(*regex);
    fRegex = std::move(regex);
  }
  fRegex->SetSubject(AValue);
  return fRegex->Match();
}

void TQvCustomDataDecoder::InitRegEx(qrl::TQvRegEx&) {}

vcl::String TQvCustomDataDecoder::Group(vcl::Integer AIndex) const {
  if (!fRegex || !fRegex->FoundMatch()) return {};
  return fRegex->GetSubExpressions(AIndex);
}

}  // namespace profiler
