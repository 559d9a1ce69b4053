// The base of the profiler's text decoders.
#include "profiler/ProfilerDataDecoder.h"

namespace profiler {

TQvCustomDataDecoder::~TQvCustomDataDecoder() = default;

bool TQvCustomDataDecoder::Decode(const vcl::String& AValue) {
  if (!FRegex) {
    // Kept local until InitRegEx returns: if that throws, FRegex stays null and the next Decode
    // starts over.
    auto regex = std::make_unique<qrl::TQvRegEx>();
    InitRegEx(*regex);
    FRegex = std::move(regex);
  }
  FRegex->SetSubject(AValue);
  return FRegex->Match();
}

void TQvCustomDataDecoder::InitRegEx(qrl::TQvRegEx&) {}

vcl::String TQvCustomDataDecoder::Group(vcl::Integer AIndex) const {
  // After a Decode without a match this also gives an empty string.
  if (!FRegex || !FRegex->FoundMatch()) return {};
  return FRegex->GetSubExpressions(AIndex);
}

}  // namespace profiler
