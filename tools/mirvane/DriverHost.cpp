#include "DriverHost.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "os/FileSys.h"

namespace mirvane {

DriverHost::DriverHost(const std::string& APath) : FPath(APath) {
  // A path names a file the loader would open and wait on were it a FIFO: anything but a regular
  // file (a link to one is followed) is refused first. A bare name is the loader's to search.
  if (APath.find('/') != std::string::npos) {
    try {
      os::FileSys::CheckRegularFile(vcl::Utf8ToString(APath));
    } catch (const vcl::EOSError& e) {
      if (e.ErrorCode == EINVAL)
        throw ModuleError("cannot load the driver module " + APath + ": it is no regular file");
    }
  }
  FModule = dlopen(APath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (FModule == nullptr) {
    // The loader's reason starts with the file's name, which the message gives once.
    const char* error = dlerror();
    std::string why = error != nullptr ? error : "";
    if (why.starts_with(APath + ": ")) why.erase(0, APath.size() + 2);
    throw ModuleError("cannot load the driver module " + APath + ": " + (why.empty() ? "unknown error" : why));
  }
  FGetDriverName = reinterpret_cast<MvGetDriverNameFn>(Resolve("GetDriverName"));
  FGetDriverID = reinterpret_cast<MvGetDriverIDFn>(Resolve("GetDriverID"));
  FGetBankInfo = reinterpret_cast<MvGetBankInfoFn>(Resolve("GetBankInfo"));
  FGetSupportedStructureID = reinterpret_cast<MvGetSupportedStructureIDFn>(Resolve("GetSupportedStructureID"));
  FInitDriverProperties = reinterpret_cast<MvInitDriverPropertiesFn>(Resolve("InitDriverProperties"));
  FEditProperties = reinterpret_cast<MvEditPropertiesFn>(Resolve("EditProperties"));
  FGetPropertiesSize = reinterpret_cast<MvGetPropertiesSizeFn>(Resolve("GetPropertiesSize"));
  FGetPropertiesData = reinterpret_cast<MvGetPropertiesDataFn>(Resolve("GetPropertiesData"));
  FSendPaymentOrder = reinterpret_cast<MvSendPaymentOrderFn>(Resolve("SendPaymentOrder"));
  FReceiveBankStatement = reinterpret_cast<MvReceiveBankStatementFn>(Resolve("ReceiveBankStatement"));
  FGetReceivedData = reinterpret_cast<MvGetReceivedDataFn>(Resolve("GetReceivedData"));
  FGetWhoIsWho = reinterpret_cast<MvGetWhoIsWhoFn>(Resolve("GetWhoIsWho"));
  FSetExtraProperty = reinterpret_cast<MvSetExtraPropertyFn>(Resolve("SetExtraProperty"));
}

// The module stays loaded until the program ends (its unload then runs at exit): the platform
// keeps a few objects for the life of the process, which an early unload would leave behind.
DriverHost::~DriverHost() = default;

void* DriverHost::Resolve(const char* AName) {
  dlerror();
  void* symbol = dlsym(FModule, AName);
  if (symbol == nullptr) throw ModuleError("the driver module " + FPath + " lacks the export " + AName);
  return symbol;
}

std::u16string DriverHost::DriverName() const {
  // The name is copied without a terminator; the buffer grows until the name fits.
  for (int32_t chars = 64; chars <= 65536; chars *= 4) {
    std::u16string buffer(static_cast<size_t>(chars), u'\0');
    const int32_t copied = FGetDriverName(buffer.data(), chars * 2);
    if (copied > 0) return buffer.substr(0, static_cast<size_t>(copied));
  }
  return {};
}

std::string DriverHost::DriverID() const {
  MvDriverGuid id{};
  FGetDriverID(&id);
  char text[40];
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", id.D1, id.D2, id.D3,
                id.D4[0], id.D4[1], id.D4[2], id.D4[3], id.D4[4], id.D4[5], id.D4[6], id.D4[7]);
  return text;
}

bool DriverHost::InitDriverProperties(const std::vector<uint8_t>& ABlob) const {
  if (ABlob.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  return FInitDriverProperties(ABlob.data(), static_cast<int32_t>(ABlob.size())) != 0;
}

std::vector<uint8_t> DriverHost::Properties() const {
  const int32_t size = FGetPropertiesSize();
  std::vector<uint8_t> blob(static_cast<size_t>(size > 0 ? size : 0));
  if (!blob.empty()) blob.resize(static_cast<size_t>(FGetPropertiesData(blob.data(), size)));
  return blob;
}

bool DriverHost::SetExtraProperty(const std::u16string& AName, const std::u16string& AValue) const {
  return FSetExtraProperty(AName.c_str(), AValue.c_str()) != 0;
}

int32_t DriverHost::SendPaymentOrder(const uint8_t* AData, size_t ASize) const {
  if (ASize > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return 0;
  return FSendPaymentOrder(AData, static_cast<int32_t>(ASize));
}

size_t DriverHost::ReceiveBankStatement() const {
  const int32_t size = FReceiveBankStatement();
  return size > 0 ? static_cast<size_t>(size) : 0;
}

bool DriverHost::GetReceivedData(void* ABuffer, size_t ASize) const {
  if (ASize > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return false;
  const auto size = static_cast<int32_t>(ASize);
  return FGetReceivedData(ABuffer, size) == size;
}

}  // namespace mirvane
