// Test doubles of the frame machinery: a frame form that logs every call it gets, a class-id factory
// registered in an application context of its own, docks with a settable page visibility and path,
// a data conversion and a data set's event list.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/Utf.h"
#include "components/Frame.h"
#include "components/FrameController.h"

namespace frametest {

using Log = std::vector<std::string>;

inline std::string U8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

/// A frame form that appends "<tag>.<operation>[ argument]" to a shared log for every call.
class TFakeFrameForm : public vcl::TInterfacedObject,
                       public qcl::IQvFrameForm,
                       public qcl::IQvFrame,
                       public qrl::IQvDisposable,
                       public qcl::IQvFrameControllerInjection,
                       public qrl::IQvAppContext2,
                       public core::IQvContextualObject2 {
  VCL_CLASS(TFakeFrameForm, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qcl::IQvFrameForm, qcl::IQvFrame, qrl::IQvDisposable,
                 qcl::IQvFrameControllerInjection, qrl::IQvAppContext2, core::IQvContextualObject2)
 public:
  TFakeFrameForm(Log* ALog, std::string ATag) : FLog(ALog), FTag(std::move(ATag)) {}

  bool canLeave = true;
  bool readOnly = false;
  bool placesFocus = false;       // FocusControl sets AFocused
  bool raiseOnFocus = false;      // FocusControl raises
  int raiseOnReadOnly = 0;        // the next SetReadOnly calls that raise
  std::string raiseIn;            // a step of the docking ("Dock", "AfterDocked") that raises
  vcl::TWinControl* focusTarget = nullptr;  // FocusControl focuses it (the screen's active control moves)
  std::function<void()> afterDocked;        // runs inside AfterDocked (a form that closes its dialog)
  std::function<void()> onSetName;          // runs inside SetName
  std::function<void()> onCall;             // runs inside Refresh, CanLeave and Deactivate, before they log
  vcl::String name;
  vcl::IPtr<qcl::IQvFrameContextContainer> frameContext;
  vcl::IPtr<qcl::IQvFrameController> controller;
  vcl::IPtr<qcl::IQvWinControl> dock;
  bool disposed = false;

  void ParentVisible(bool) override { Put("ParentVisible"); }
  void Dock(const vcl::IPtr<qcl::IQvWinControl>& AParent) override {
    RaiseIn("Dock");
    dock = AParent;
    Put("Dock");
  }
  void AfterDocked() override {
    RaiseIn("AfterDocked");
    Put("AfterDocked");
    if (afterDocked) std::exchange(afterDocked, {})();
  }
  vcl::TDataSource* GetDataSource() override { return nullptr; }
  void SetDataSource(vcl::TDataSource*) override { Put("SetDataSource"); }
  void ActivateDataSource() override { Put("ActivateDataSource"); }
  void SetFrameContext(const vcl::IPtr<qcl::IQvFrameContextContainer>& AValue) override {
    frameContext = AValue;
    Put("SetFrameContext");
  }

  void Activate() override { Put("Activate"); }
  void Deactivate() override {
    RunOnCall();
    Put("Deactivate");
  }
  bool GetActivated() override { return false; }
  void Refresh() override {
    RunOnCall();
    Put("Refresh");
  }
  vcl::String GetName() override { return name; }
  void SetName(const vcl::String& AValue) override {
    name = AValue;
    Put("SetName " + U8(AValue));
    if (onSetName) std::exchange(onSetName, {})();
  }
  void LoadProperties(core::TQvParameters* ACrate) override {
    Put(std::string("LoadProperties ") +
        (ACrate ? (ACrate->ParamByName(u"Width") ? U8(ACrate->ParamByName(u"Width")->AsString()) : "-") : "nil"));
  }
  void SaveProperties(core::TQvParameters* ACrate) override {
    ACrate->GetOrCreateParam(core::dtString, u"Width")->SetAsString(u"saved-" + vcl::Utf8ToString(FTag));
    Put("SaveProperties");
  }
  void ResetToDefault() override { Put("ResetToDefault"); }
  bool GetReadOnly() override { return readOnly; }
  void SetReadOnly(bool AReadOnly) override {
    if (raiseOnReadOnly > 0) {
      --raiseOnReadOnly;
      Put("SetReadOnly raised");
      throw vcl::Exception(u"read-only refused");
    }
    readOnly = AReadOnly;
    Put(std::string("SetReadOnly ") + (AReadOnly ? "1" : "0"));
  }
  void FocusControl(vcl::TDataSource*, const vcl::String& AFieldName, bool& AFocused) override {
    Put("FocusControl " + U8(AFieldName));
    if (raiseOnFocus) throw vcl::Exception(u"focus failed");
    if (focusTarget) focusTarget->SetFocus();
    if (placesFocus) AFocused = true;
  }
  bool CanLeave() override {
    RunOnCall();
    Put("CanLeave");
    return canLeave;
  }
  void Resync() override { Put("Resync"); }
  void SetFirstFocus() override { Put("SetFirstFocus"); }
  void Dispose() override {
    disposed = true;
    controller = nullptr;
    Put("Dispose");
  }
  void SetFrameController(const vcl::IPtr<qcl::IQvFrameController>& AValue) override {
    controller = AValue;
    Put("SetFrameController");
  }
  void ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>&) override { Put("ConnectToAppContext"); }
  void InitContext(const vcl::IPtr<core::IQvContext>&) override { Put("InitContext"); }

 private:
  void Put(const std::string& AWhat) { FLog->push_back(FTag + "." + AWhat); }
  void RunOnCall() {
    if (onCall) std::exchange(onCall, {})();
  }
  void RaiseIn(const std::string& AStep) {
    if (raiseIn != AStep) return;
    Put(AStep + " raised");
    throw vcl::Exception(u"docking refused");
  }
  Log* FLog;
  std::string FTag;
};

/// A conversion of stored properties that writes "Converted" into the new entry and logs the call.
class TFakeConversion : public vcl::TInterfacedObject, public qcl::IQvFrameDataConversion {
  VCL_CLASS(TFakeConversion, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qcl::IQvFrameDataConversion)
 public:
  explicit TFakeConversion(Log* ALog) : FLog(ALog) {}
  void Convert(core::TQvParameters* ACrate, core::TQvParameters* AFrameCrate) override {
    FLog->push_back("Convert " + U8(ACrate->ParamByName(u"Old") ? ACrate->ParamByName(u"Old")->AsString() : u"-"));
    AFrameCrate->GetOrCreateParam(core::dtString, u"Width")->SetAsString(u"converted");
  }

 private:
  Log* FLog;
};

/// A class-id factory: makes a TFakeFrameForm tagged by the class id's registered tag, or a
/// conversion for kConversion. Keeps every form it made.
class TFakeFactory : public vcl::TInterfacedObject, public qcl::IQvClassIdFactory {
  VCL_CLASS(TFakeFactory, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qcl::IQvClassIdFactory)
 public:
  static constexpr vcl::TGUID kConversion = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");

  explicit TFakeFactory(Log* ALog) : FLog(ALog) {}
  std::unordered_map<vcl::TGUID, std::string> tags;
  std::vector<vcl::IPtr<TFakeFrameForm>> made;
  TFakeFrameForm* last = nullptr;  // the form made last (gone when not kept and let go)
  int raiseOnReadOnly = 0;  // given to the forms it makes
  std::string raiseIn;      // given to the next form it makes only
  std::function<void()> afterDocked;  // given to the next form it makes only
  std::function<void()> onSetName;    // given to the next form it makes only
  bool keep = true;                   // whether it keeps the forms it makes (in made)

  vcl::IPtr<vcl::IInterface> CreateInstance(const vcl::TGUID& ACLSID) override {
    if (ACLSID == kConversion) return vcl::IPtr<vcl::IInterface>(vcl::New<TFakeConversion>(FLog));
    auto tag = tags.find(ACLSID);
    if (tag == tags.end()) throw vcl::Exception(u"unknown class id");
    vcl::IPtr<TFakeFrameForm> form = vcl::New<TFakeFrameForm>(FLog, tag->second);
    form->raiseOnReadOnly = raiseOnReadOnly;
    form->raiseIn = std::exchange(raiseIn, {});
    form->afterDocked = std::exchange(afterDocked, {});
    form->onSetName = std::exchange(onSetName, {});
    if (keep) made.push_back(form);
    last = form.get();
    return vcl::IPtr<vcl::IInterface>(form);
  }

 private:
  Log* FLog;
};

/// A dock whose page visibility and path the test sets.
class TFakeDock : public vcl::TInterfacedObject, public qcl::IQvWinControl {
  VCL_CLASS(TFakeDock, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qcl::IQvWinControl)
 public:
  explicit TFakeDock(vcl::String APath = {}, bool AVisible = true) : path(std::move(APath)), visible(AVisible) {}
  vcl::String path;
  bool visible;
  vcl::TWinControl* GetParent() override { return nullptr; }
  void SetParent(vcl::TWinControl*) override {}
  vcl::TWinControl* GetControl() override { return nullptr; }
  vcl::String TabbedParentPath() override { return path; }
  bool IsOnVisiblePage() override { return visible; }
};

/// A data set's event list: counts the subscriptions of each handler.
class TFakeDatasetEvents : public vcl::TInterfacedObject, public qcl::IQvDatasetEvents {
  VCL_CLASS(TFakeDatasetEvents, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qcl::IQvDatasetEvents)
 public:
  std::vector<vcl::IPtr<business::IQvDataSetNotifyEventHandler>> handlers;
  void AddEvent(const vcl::IPtr<business::IQvDataSetNotifyEventHandler>& AEvent) override {
    for (auto& h : handlers)
      if (h == AEvent) return;
    handlers.push_back(AEvent);
  }
  void RemoveEvent(const vcl::IPtr<business::IQvDataSetNotifyEventHandler>& AEvent) override {
    std::erase(handlers, AEvent);
  }
  /// Fires an after-scroll to every active handler.
  void Scroll() {
    for (auto& h : std::vector(handlers))
      if (h->GetActive()) h->Invoke(nullptr);
  }
};

/// An application context whose class-id factory is a TFakeFactory, and a log.
class FrameFixture : public ::testing::Test {
 protected:
  static constexpr vcl::TGUID kFormA = vcl::GuidOf("{AAAAAAAA-0000-0000-0000-000000000001}");
  static constexpr vcl::TGUID kFormB = vcl::GuidOf("{BBBBBBBB-0000-0000-0000-000000000002}");

  Log FLog;
  vcl::IPtr<TFakeFactory> FFactory = vcl::New<TFakeFactory>(&FLog);
  vcl::IPtr<qrl::TQvApplicationContext> FAppContext = vcl::New<qrl::TQvApplicationContext>();

  void SetUp() override {
    FFactory->tags[kFormA] = "A";
    FFactory->tags[kFormB] = "B";
    FAppContext->RegisterExtension(qcl::IQvClassIdFactory::IID, vcl::IPtr<vcl::IInterface>(FFactory));
  }
  void TearDown() override {
    FAppContext->Dispose();
    for (auto& f : FFactory->made) f->controller = nullptr;
  }

  /// A new frame connected to the context, docked into ADock, with class id ACLSID.
  vcl::IPtr<qcl::IQvFrame> NewFrame(const vcl::IPtr<qcl::IQvWinControl>& ADock, const vcl::TGUID& ACLSID = kFormA) {
    vcl::IPtr<qcl::IQvFrame> frame = vcl::New<qcl::TQvFrame>();
    frame.As<qrl::IQvAppContext2>()->ConnectToAppContext(vcl::IPtr<qrl::IQvApplicationContext>(FAppContext));
    frame.As<qcl::IQvFrameSetup>()->SetDock(ADock);
    frame.As<qcl::IQvFrameSetup>()->SetCLSID(ACLSID);
    FFrames.push_back(frame);
    return frame;
  }
  /// The log since the last call, then cleared.
  Log Take() { return std::exchange(FLog, {}); }

  std::vector<vcl::IPtr<qcl::IQvFrame>> FFrames;  // disposed after the test
  ~FrameFixture() override {
    for (auto& f : FFrames) f.As<qrl::IQvDisposable>()->Dispose();
  }
};

}  // namespace frametest
