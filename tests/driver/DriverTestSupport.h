// Test support of the Velloncourt Bank driver: a driver object with a private folder, a fixed
// "today" (7 March 2024), settings written into its properties blob, and a scripted dialog provider
// for visual runs.
#pragma once

#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "base/CodePages.h"
#include "base/DateUtils.h"
#include "base/Utf.h"
#include "core/HeadlessUI.h"
#include "core/Params.h"
#include "core/QCLServices.h"
#include "driver/DriverDialogs.h"
#include "driver/VelloncourtBank.h"
#include "os/TempFolder.h"

namespace hbdtest {

/// The bytes of AText in code page 1250.
inline std::string Cp1250(std::u16string_view AText) {
  std::string out;
  vcl::TEncoding::Shared(1250).GetBytes(AText, out);
  return out;
}

/// Answers the driver's dialogs from queues and records what they asked.
struct ScriptedDialogs : hbd::IQvDriverDialogProvider {
  std::deque<std::pair<bool, vcl::String>> inputs;  ///< answers of the input queries: OK?, text
  std::deque<vcl::Integer> files;                   ///< answers of the file selections: index or -1
  std::vector<vcl::String> prompts;                 ///< "caption|description|proposed value"
  std::vector<std::vector<hbd::TQvFileSelectionItem>> listed;
  std::function<void()> whileAsking;  ///< run once, when the next dialog opens (the host's doing then)

  bool InputQuery(const vcl::String& ACaption, const vcl::String& ADescription, vcl::String& AValue) override {
    if (whileAsking) std::exchange(whileAsking, nullptr)();
    prompts.push_back(ACaption + u"|" + ADescription + u"|" + AValue);
    if (inputs.empty()) ADD_FAILURE() << "unexpected input query";
    if (inputs.empty()) return false;
    auto [ok, text] = inputs.front();
    inputs.pop_front();
    if (ok) AValue = text;
    return ok;
  }
  vcl::Integer SelectFile(const vcl::String& ACaption, const vcl::String& AFolder,
                          const std::vector<hbd::TQvFileSelectionItem>& AItems, bool,
                          const vcl::String&) override {
    if (whileAsking) std::exchange(whileAsking, nullptr)();
    prompts.push_back(ACaption + u"|" + AFolder);
    listed.push_back(AItems);
    if (files.empty()) ADD_FAILURE() << "unexpected file selection";
    if (files.empty()) return -1;
    const vcl::Integer answer = files.front();
    files.pop_front();
    return answer;
  }
};

/// What a host does to set one property of the driver: it reads the blob, sets the string AName to
/// AValue in it and hands the blob back.
inline void HostSets(hbd::TQvCustomHBDriver& ADriver, const char16_t* AName, const char16_t* AValue) {
  std::string bytes(static_cast<size_t>(ADriver.GetPropertiesSize()), '\0');
  ADriver.GetPropertiesData(bytes.data(), static_cast<vcl::Integer>(bytes.size()));
  core::TQvParameters params;
  if (!bytes.empty()) {
    hbd::TQvHostBytesStream blob(bytes.data(), static_cast<vcl::Int64>(bytes.size()));
    params.LoadFromStream(blob);
  }
  params.GetOrCreateParam(core::dtString, AName)->SetAsString(AValue);
  vcl::TMemoryStream written;
  params.SaveToStream(written);
  ADriver.InitDriverProperties(written.Memory(), static_cast<vcl::Integer>(written.Size()));
}

/// A visual run's stage: the scripted dialogs and a headless user interface, both installed for the
/// scope's lifetime.
struct VisualRunScope {
  ScriptedDialogs dialogs;
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installedUi{&ui};
  hbd::TQvScopedDriverDialogProvider installed{&dialogs};
};

/// A driver object of its own, a private folder and 7 March 2024 as today.
class DriverFixture : public ::testing::Test {
 protected:
  ostest::TempFolder FTmp;
  std::unique_ptr<hbd::TQvVelloncourtBankHBDriver> FDriver;

  void SetUp() override {
    core::InitializeParamsUnit();  // the properties blob is a parameter stream
    vcl::SetNowProvider([] { return vcl::EncodeDate(2024, 3, 7) + 0.5; });
    Reset();
  }
  void TearDown() override {
    FDriver.reset();
    vcl::SetNowProvider({});
  }
  /// A fresh driver object (empty blob, no extra properties).
  void Reset() { FDriver = std::make_unique<hbd::TQvVelloncourtBankHBDriver>(); }

  /// A name in the private folder.
  vcl::String Path(const std::string& ARelative) const { return FTmp / ARelative; }
  /// Replaces the blob with these string settings.
  void Settings(std::initializer_list<std::pair<const char16_t*, vcl::String>> ASettings) {
    core::TQvParameters params;
    for (const auto& [name, value] : ASettings) params.NewFromDataType(core::dtString, name)->SetAsString(value);
    FDriver->SaveProperties(params);
  }
  void Extra(const char16_t* AName, const char16_t* AValue) { FDriver->SetExtraProperty(AName, AValue); }
  /// SendPaymentOrder with the bytes of AXml.
  vcl::Integer Send(const std::string& AXml) {
    return FDriver->SendPaymentOrder(AXml.data(), static_cast<vcl::Integer>(AXml.size()));
  }
  /// The blob as it stands now.
  core::TQvParameters& Blob() {
    FBlob.Clear();
    FDriver->LoadProperties(FBlob);
    return FBlob;
  }
  static std::string U8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

 private:
  core::TQvParameters FBlob;
};

}  // namespace hbdtest
