// The profiler's shared vocabulary and the area profiler.
#include "profiler/Profiler.h"

#include <array>

#include "base/SysUtils.h"
#include "profiler/ProfilerDataStore.h"

namespace profiler {

namespace {

// The most-significant-bit-first table of the polynomial 04C11DB7.
constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t r = i << 24;
    // Each entry is the remainder of its byte after eight shifts. For i = 1 the bit reaches the
    // top after seven shifts, and the eighth drops it and leaves 04C11DB7.
    for (int b = 0; b < 8; ++b) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : (r << 1);
    t[i] = r;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

inline uint32_t CrcStep(uint32_t ARegister, uint8_t AByte) noexcept {
  // The new byte enters at the low end, while the byte pushed out at the top selects the entry
  // that is folded in.
  return kCrcTable[ARegister >> 24] ^ (ARegister << 8) ^ AByte;
}

}  // namespace

void CFxProfilerFunc::CheckDataVersion(TQvProfilerDataVersion AReadDataVersion,
                                       TQvProfilerDataVersion ACurrentDataVersion) {
  if (AReadDataVersion == 0 || AReadDataVersion > ACurrentDataVersion) throw EProfilerDataVersion(SDataNotConsistent);
}

uint32_t CFxProfilerFunc::MethodHash(vcl::StringView AKey) noexcept {
  // The augmented form: start at FFFFFFFF, feed the bytes, then four zero bytes.
  uint32_t r = 0xFFFFFFFFu;
  for (vcl::Char c : AKey) {
    // Low byte first, whatever the machine's byte order: "a" feeds 61, then 00.
    r = CrcStep(r, static_cast<uint8_t>(c & 0xFF));
    r = CrcStep(r, static_cast<uint8_t>(c >> 8));
  }
  // A byte affects the table lookup only once it reaches the top of the register, so the zeros
  // push the last four key bytes through. Leaving them out would change every identifier.
  for (int i = 0; i < 4; ++i) r = CrcStep(r, 0);
  return r;
}

vcl::String CFxProfilerFunc::MethodKey(uint32_t AThreadID, vcl::StringView AArea, vcl::StringView AClass,
                                       vcl::StringView AMethod) {
  // The thread is written as unsigned, so identifiers above 2 147 483 647 get no minus sign.
  vcl::String key = vcl::UIntToStr(static_cast<vcl::Cardinal>(AThreadID));
  key.append(AArea).append(AClass).append(AMethod);
  return key;
}

// The counter is fetched from FOwner because AOwner has already been moved from. This relies on
// FOwner being declared before FEnabledCounter. Holding FOwner also keeps the counter's address
// valid.
TQvProfiler::TQvProfiler(vcl::String AArea, vcl::IPtr<IQvProfilerACeController> AOwner)
    : FArea(std::move(AArea)),
      FOwner(std::move(AOwner)),
      FEnabledCounter(FOwner ? FOwner->GetEnabledCounter() : nullptr) {}

namespace {
inline bool IsOff(const std::atomic<int32_t>* ACounter) noexcept {
  // A null counter means "not known to be off", so the event goes on to the controller. The
  // relaxed load orders no other memory; it is only an early way out, and the controller decides
  // for itself whether to record.
  return ACounter && ACounter->load(std::memory_order_relaxed) <= 0;
}
}  // namespace

// Unlike Controller(), this hands out a counted pointer, which the caller may keep beyond this
// profiler's life.
vcl::IPtr<IQvProfilerACeController> TQvProfiler::GetController() { return vcl::IPtr<IQvProfilerACeController>(&Controller()); }

IQvProfilerACeController& TQvProfiler::Controller() {
  if (!FOwner) throw EProfiler(SOwnerNotAssigned);
  return *FOwner;
}

void TQvProfiler::EnterProc(const vcl::String& AClass, const vcl::String& AMethod,
                            const vcl::IPtr<IQvMethodData>& AMD) {
  // Without a controller the counter is null, so this test does not return and Controller()
  // raises.
  if (IsOff(FEnabledCounter)) return;
  Controller().EnterProc(FArea, AClass, AMethod, AMD, -1);
}

void TQvProfiler::EnterProc(const vcl::String& AClass, int32_t AMethod, const vcl::IPtr<IQvMethodData>& AMD) {
  // The number's text is made only for an event that can be recorded.
  if (IsOff(FEnabledCounter) || !Controller().GetEnabled()) return;
  Controller().EnterProc(FArea, AClass, vcl::IntToStr(AMethod), AMD, -1);
}

void TQvProfiler::ExitProc(const vcl::String& AClass, const vcl::String& AMethod,
                           const vcl::IPtr<IQvMethodData>& AMD) {
  if (IsOff(FEnabledCounter)) return;
  Controller().ExitProc(FArea, AClass, AMethod, AMD, -1);
}

void TQvProfiler::ExitProc(const vcl::String& AClass, int32_t AMethod, const vcl::IPtr<IQvMethodData>& AMD) {
  // GetEnabled covers a controller that offers no counter, so the number is not turned into text
  // for nothing there either.
  if (IsOff(FEnabledCounter) || !Controller().GetEnabled()) return;
  Controller().ExitProc(FArea, AClass, vcl::IntToStr(AMethod), AMD, -1);
}

bool TQvProfiler::GetEnabled() { return Controller().GetEnabled(); }

vcl::String TQvProfiler::GetArea() { return FArea; }

vcl::IPtr<IQvMethodData> TQvProfiler::NewMethodData(std::span<const vcl::String> ANames,
                                                    std::span<const vcl::TVarRec> AParams) {
  // No names give null whatever AParams holds, so callers must expect a null result.
  if (ANames.empty()) return nullptr;
  return TQvMethodData::New(ANames, AParams);
}

vcl::IPtr<IQvProfilerOwner> TQvProfiler::GetOwner() { return FOwner.As<IQvProfilerOwner>(); }

}  // namespace profiler
