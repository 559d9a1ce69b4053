// The driver's constants unit: the encoding table and its load-time set-up.
#include "driver/Consts.h"

#include <atomic>

#include "base/AnsiString.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "driver/DriverTexts.h"

namespace hbd {

namespace {

// The code page of each encoding; the first entry is filled when the unit is initialized. Atomic
// entries: the table is written at load time and read by any thread after.
std::array<std::atomic<vcl::Integer>, HBDEncodingCount> gCodePages = {0, 65001, 28592, 852, 895, 1200};

size_t CheckedIndex(TQvHBDEncoding AEncoding) {
  if (!IsHBDEncodingOrdinal(AEncoding))
    throw vcl::EArgumentOutOfRangeException(
        vcl::Format(SUnknownFileEncoding, {static_cast<vcl::Integer>(AEncoding)}));
  return static_cast<size_t>(AEncoding);
}

}  // namespace

vcl::String HBDEncodingName(TQvHBDEncoding AEncoding) { return HBDEncodingNames[CheckedIndex(AEncoding)]; }

vcl::Integer HBDEncodingCodePage(TQvHBDEncoding AEncoding) {
  return gCodePages[CheckedIndex(AEncoding)].load(std::memory_order_acquire);
}

void InitializeConstsUnit() {
  gCodePages[hbdWINDOWS_1250].store(vcl::DefaultSystemCodePage(), std::memory_order_release);
}

void FinalizeConstsUnit() { gCodePages[hbdWINDOWS_1250].store(0, std::memory_order_release); }

}  // namespace hbd
