// The module's exported functions. Each forwards to the one driver object and turns every failure,
// whatever was raised, into its zero result: nothing raised inside the module reaches the host.
#include "module/Exports.h"

#include <cstring>
#include <mutex>
#include <new>

#include "base/Exceptions.h"
#include "driver/HBDriver.h"
#include "module/ModuleTexts.h"

#define MV_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

hbd::TQvCustomHBDriver& Driver() {
  if (hbd::HBDriver == nullptr) throw vcl::Exception(hbd::SDriverNotAvailable);
  return *hbd::HBDriver;
}

// The module has one driver object, and it serves one call at a time: a host that calls from
// several threads has its calls taken in turn. A call made from within another on the same thread
// (from a dialog's message loop, say) goes on. Made in place on first use and never torn down, so
// it serves a call made while the process ends as well.
std::recursive_mutex& CallLock() {
  alignas(std::recursive_mutex) static unsigned char place[sizeof(std::recursive_mutex)];
  static std::recursive_mutex* const lock = new (place) std::recursive_mutex;
  return *lock;
}

/// Holds the module's calls for the one call it lives in.
class TCallTurn {
 public:
  TCallTurn() { CallLock().lock(); }
  ~TCallTurn() { CallLock().unlock(); }
  TCallTurn(const TCallTurn&) = delete;
  TCallTurn& operator=(const TCallTurn&) = delete;
};

/// Runs AOperation in the module's turn and gives its result, or 0 when it raised anything.
template <class F>
int32_t Guarded(F AOperation) noexcept {
  const TCallTurn turn;
  try {
    return AOperation();
  } catch (...) {
    return 0;
  }
}

}  // namespace

MV_EXPORT int32_t GetDriverName(char16_t* ABuffer, int32_t ABufferSize) {
  return Guarded([&] { return Driver().GetDriverName(ABuffer, ABufferSize); });
}

MV_EXPORT void GetDriverID(MvDriverGuid* AGuid) {
  if (AGuid == nullptr) return;
  static_assert(sizeof(MvDriverGuid) == sizeof(vcl::TGUID) && sizeof(MvDriverGuid) == 16);
  vcl::TGUID id{};
  const TCallTurn turn;
  try {
    id = Driver().GetDriverID();
  } catch (...) {
    id = vcl::TGUID{};
  }
  std::memcpy(AGuid, &id, sizeof id);
}

MV_EXPORT int32_t GetBankInfo() {
  return Guarded([] { return Driver().GetBankInfo(); });
}

MV_EXPORT int32_t GetSupportedStructureID() {
  return Guarded([] { return Driver().GetSupportedStructureID(); });
}

MV_EXPORT int32_t InitDriverProperties(const void* AData, int32_t ASize) {
  return Guarded([&] { return Driver().InitDriverProperties(AData, ASize); });
}

MV_EXPORT int32_t EditProperties(int32_t AParam) {
  return Guarded([&] { return Driver().EditProperties(AParam); });
}

MV_EXPORT int32_t GetPropertiesSize() {
  return Guarded([] { return Driver().GetPropertiesSize(); });
}

MV_EXPORT int32_t GetPropertiesData(void* ABuffer, int32_t ABufferSize) {
  return Guarded([&] { return Driver().GetPropertiesData(ABuffer, ABufferSize); });
}

MV_EXPORT int32_t SendPaymentOrder(const void* AData, int32_t ASize) {
  return Guarded([&] { return Driver().SendPaymentOrder(AData, ASize); });
}

MV_EXPORT int32_t ReceiveBankStatement() {
  return Guarded([] { return Driver().ReceiveBankStatement(); });
}

MV_EXPORT int32_t GetReceivedData(void* ABuffer, int32_t ABufferSize) {
  return Guarded([&] { return Driver().GetReceivedData(ABuffer, ABufferSize); });
}

MV_EXPORT int32_t GetWhoIsWho() {
  return Guarded([] { return Driver().GetWhoIsWho(); });
}

MV_EXPORT int32_t SetExtraProperty(const char16_t* AName, const char16_t* AValue) {
  return Guarded([&] { return Driver().SetExtraProperty(AName, AValue); });
}
