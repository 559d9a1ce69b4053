// The host's side of the driver module: loads libVelloncourtBank.so with dlopen, resolves its
// thirteen exports and calls nothing else of it.
//
//   mirvane::DriverHost driver("/usr/lib/libVelloncourtBank.so");
//   std::u16string name = driver.DriverName();
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "module/Exports.h"

namespace mirvane {

/// Raised when the module cannot be loaded or lacks an export.
class ModuleError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// One loaded driver module. Not copyable; the module stays loaded until the program ends.
class DriverHost {
 public:
  /// Loads the module at APath and resolves every export. Raises ModuleError naming APath.
  explicit DriverHost(const std::string& APath);
  ~DriverHost();
  DriverHost(const DriverHost&) = delete;
  DriverHost& operator=(const DriverHost&) = delete;

  /// The driver's name; empty when the driver gives none.
  std::u16string DriverName() const;
  /// The driver's identifier as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
  std::string DriverID() const;
  int32_t BankInfo() const { return FGetBankInfo(); }
  int32_t SupportedStructureID() const { return FGetSupportedStructureID(); }
  int32_t WhoIsWho() const { return FGetWhoIsWho(); }

  /// Hands the properties blob to the driver; true when the driver took it.
  bool InitDriverProperties(const std::vector<uint8_t>& ABlob) const;
  /// Shows the driver's properties dialog; true when it could be shown.
  bool EditProperties() const { return FEditProperties(0) != 0; }
  /// The driver's current properties blob.
  std::vector<uint8_t> Properties() const;
  /// Sets an extra property; true when the driver took it.
  bool SetExtraProperty(const std::u16string& AName, const std::u16string& AValue) const;
  /// Sends a payment-order document; the driver's result (1 when a payment file was written).
  int32_t SendPaymentOrder(const std::vector<uint8_t>& ADocument) const {
    return SendPaymentOrder(ADocument.data(), ADocument.size());
  }
  /// As above with the ASize bytes at AData; 0 without calling the driver when they are more than
  /// its exports take.
  int32_t SendPaymentOrder(const uint8_t* AData, size_t ASize) const;
  /// Receives a statement: the size of the statement document the driver made, 0 when it made none.
  size_t ReceiveBankStatement() const;
  /// Copies the document of the last statement received, ASize bytes as ReceiveBankStatement
  /// answered, into ABuffer; false when the driver hands over fewer.
  bool GetReceivedData(void* ABuffer, size_t ASize) const;

 private:
  void* Resolve(const char* AName);

  std::string FPath;  // the module's file, as given
  void* FModule = nullptr;
  MvGetDriverNameFn FGetDriverName = nullptr;
  MvGetDriverIDFn FGetDriverID = nullptr;
  MvGetBankInfoFn FGetBankInfo = nullptr;
  MvGetSupportedStructureIDFn FGetSupportedStructureID = nullptr;
  MvInitDriverPropertiesFn FInitDriverProperties = nullptr;
  MvEditPropertiesFn FEditProperties = nullptr;
  MvGetPropertiesSizeFn FGetPropertiesSize = nullptr;
  MvGetPropertiesDataFn FGetPropertiesData = nullptr;
  MvSendPaymentOrderFn FSendPaymentOrder = nullptr;
  MvReceiveBankStatementFn FReceiveBankStatement = nullptr;
  MvGetReceivedDataFn FGetReceivedData = nullptr;
  MvGetWhoIsWhoFn FGetWhoIsWho = nullptr;
  MvSetExtraPropertyFn FSetExtraProperty = nullptr;
};

}  // namespace mirvane
