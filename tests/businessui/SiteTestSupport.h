// Doubles for the site tests: a scripted site (a site of its own form with a menu, client panel,
// status bar and compact panel, answering as a roll site, with its window events), a roll that only
// keeps its site, and a context with services under keys and a company cache kept in memory. Calls
// are written to a shared log ("Site.SetContainer", "Roll.SetRollSite" ...), so that a test compares
// the sequence.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "business/ObjectSpaces.h"
#include "businessui/QvShowRoll.h"
#include "core/Params.h"
#include "core/QorvaDoubles.h"
#include "dynsql/RollInterfaces.h"
#include "runtime/QRLObjects.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Menus.h"

namespace sitetest {

using vcl::String;

/// The calls seen, in order.
struct TCallLog {
  std::vector<std::string> fCalls;
  void Add(const std::string& ACall) { fCalls.push_back(ACall); }
  bool Has(const std::string& ACall) const {
    for (const auto& c : fCalls)
      if (c == ACall) return true;
    return false;
  }
  int CountOf(const std::string& ACall) const {
    int n = 0;
    for (const auto& c : fCalls) n += (c == ACall);
    return n;
  }
};

/// A site with a form of its own: menu "mnuSite" with an item "miSiteAction", panel "pnSite", status
/// bar "sbSite" (height 23, absent when fWithStatusbar is False) and compact panel "pnCompact".
class TScriptedSite : public vcl::TInterfacedObject,
                      public core::IQvSite,
                      public core::IQvRollSite,
                      public business::IQvWindowEvents,
                      public core::IQvContextualObject,
                      public qrl::IQvCOMObject,
                      public businessui::IQvRollSiteDocking {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvSite, core::IQvRollSite, business::IQvWindowEvents,
                 core::IQvContextualObject, qrl::IQvCOMObject, businessui::IQvRollSiteDocking)
 public:
  TScriptedSite(TCallLog& ALog, bool AWithStatusbar = true) : fLog(ALog) {
    fForm = std::make_unique<vcl::TForm>(nullptr);
    fMenu = new vcl::TMainMenu(fForm.get());
    fMenu->SetName(u"mnuSite");
    auto* item = new vcl::TMenuItem(fForm.get());
    item->SetName(u"miSiteAction");
    item->SetCaption(u"Akce roletky");
    fMenu->Items()->Add(item);
    fPanel = new vcl::TPanel(fForm.get());
    fPanel->SetName(u"pnSite");
    fPanel->SetParent(fForm.get());
    fEdit = new vcl::TPanel(fForm.get());
    fEdit->SetName(u"edSite");
    fEdit->SetParent(fPanel);
    if (AWithStatusbar) {
      fStatusbar = new vcl::TPanel(fForm.get());
      fStatusbar->SetName(u"sbSite");
      fStatusbar->SetHeight(23);
      fStatusbar->SetParent(fForm.get());
    }
    fCompact = new vcl::TPanel(fForm.get());
    fCompact->SetName(u"pnCompact");
    fCompact->SetParent(fForm.get());
  }

  // IQvSite
  vcl::TGUID GetBitmap(vcl::Integer) override { return {}; }
  String GetCaption() override { return fCaption; }
  String GetDescription() override { return {}; }
  String GetHint() override { return {}; }
  void GetConstraints(vcl::Integer& AMinWidth, vcl::Integer& AMinHeight, vcl::Integer& AMaxWidth,
                      vcl::Integer& AMaxHeight) override {
    if (fMinWidth) AMinWidth = fMinWidth;
    (void)AMinHeight; (void)AMaxWidth; (void)AMaxHeight;
  }
  vcl::IPtr<core::IQvSiteContainer> GetContainer() override { return fContainer; }
  vcl::TGUID GetSiteID() override { return {}; }
  vcl::TGUID GetSiteCLSID() override { return fClassID; }
  core::TQvSiteInfoRec GetSiteFormInfo() override { return {}; }
  vcl::Integer GetHelpContext() override { return 77; }
  String GetPropertiesKey() override { return {}; }
  void SetCaption(const String& AValue) override { fCaption = AValue; }
  void SetHint(const String&) override {}
  void SetDescription(const String&) override {}
  void EnumComponents(vcl::Integer AType, const core::TQvEnumComponentsProc& AProc) override {
    fLog.Add("Site.EnumComponents");
    if (fFailEnum) throw vcl::Exception(u"enum failed");
    AProc(0, fMenu);
    AProc(1, fPanel);
    if (fStatusbar) AProc(2, fStatusbar);
    AProc(4, fCompact);
  }
  void SetContainer(const vcl::IPtr<core::IQvSiteContainer>& AValue) override {
    fLog.Add(AValue ? "Site.SetContainer" : "Site.SetContainer(nil)");
    if (fContainer == AValue) return;
    if (fContainer) {
      auto old = fContainer;
      fContainer = nullptr;
      old->SetSite(nullptr);
    }
    fContainer = AValue;
    if (AValue) AValue->SetSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(this)));
  }
  void AfterContainerLink() override { fLog.Add("Site.AfterContainerLink"); }
  void BeforeContainerUnlink() override { fLog.Add("Site.BeforeContainerUnlink"); }
  void Close() override { fLog.Add("Site.Close"); }
  void InitRequest(const vcl::IPtr<core::IQvSiteRequest>& ARequest) override {
    fLog.Add("Site.InitRequest");
    vcl::Supports(ARequest.get(), fRequest);
    if (fOnInitRequest) fOnInitRequest(*this);
  }
  void GetDefaultSize(vcl::Integer& AWidth, vcl::Integer& AHeight) override { AWidth = 500; AHeight = 350; }
  void SetHelpContext(vcl::Integer) override {}
  vcl::TGUID GetReportProgramPoint() override { return {}; }
  void DestroyForm(bool) override { fLog.Add("Site.DestroyForm"); }
  void RunAction(core::TQvAspAction, const vcl::IPtr<vcl::IInterface>&) override {}
  void ApplySiteCommand(const String& ASiteCommand) override {
    fLog.Add("Site.ApplySiteCommand(" + vcl::StringToUtf8(ASiteCommand) + ")");
    if (fFailApply) throw vcl::Exception(u"apply failed");
  }
  void VerifyFormExists() override { fLog.Add("Site.VerifyFormExists"); }
  void OpenDone() override { fLog.Add("Site.OpenDone"); }

  // IQvRollSite
  bool GetDetailed() override { return fDetailed; }
  void SetDetailed(bool AValue) override {
    fLog.Add(AValue ? "Site.SetDetailed(1)" : "Site.SetDetailed(0)");
    fDetailed = AValue;
  }
  bool GetRolled() override { return fRolled; }
  void SetRolled(bool AValue) override {
    fLog.Add(AValue ? "Site.SetRolled(1)" : "Site.SetRolled(0)");
    fRolled = AValue;
  }
  void StartAsyncMode() override {
    fLog.Add("Site.StartAsyncMode");
    fAsync = true;
  }
  void DisableCommand(const String&) override { fLog.Add("Site.DisableCommand"); }
  bool GetAsyncMode() override { return fAsync; }
  void StopDetailed() override {
    fLog.Add("Site.StopDetailed");
    fDetailed = false;
  }
  void GetDefaultSmallSize(vcl::Integer& AWidth, vcl::Integer& AHeight) override { AWidth = 420; AHeight = 310; }
  void DetailedChanged() override { fLog.Add("Site.DetailedChanged"); }
  vcl::TGUID RollCLSID() override { return {}; }

  // IQvWindowEvents
  void CloseQuery(bool& CanClose) override {
    fLog.Add("Site.CloseQuery");
    CanClose = fCanClose;
  }
  void Show() override { fLog.Add("Site.Show"); }
  void Hide() override { fLog.Add("Site.Hide"); }
  void Activate() override { fLog.Add("Site.Activate"); }
  void Deactivate() override { fLog.Add("Site.Deactivate"); }
  void Resize() override {}
  void KeyPress(vcl::Char&) override { fLog.Add("Site.KeyPress"); }
  void KeyDown(vcl::Word&, business::TQvShiftState) override { fLog.Add("Site.KeyDown"); }
  void KeyUp(vcl::Word&, business::TQvShiftState) override { fLog.Add("Site.KeyUp"); }
  bool WantKeyEvents() override { return true; }
  void GotFocus() override {}
  void LostFocus() override {}
  void DoNotConfirmWhenClose() override {}
  bool IsShortCut(business::TQvWMKey&) override { return false; }
  bool HandleExtendedShortCuts(business::TQvWMKey&) override { return false; }

  // IQvContextualObject, IQvCOMObject, docking
  vcl::IPtr<core::IQvContext> GetContext() override { return fContext; }
  vcl::TGUID GetCOMCLSID() override { return fClassID; }
  void BeginDocking() override { fLog.Add("Site.BeginDocking"); }
  void EndDocking() override { fLog.Add("Site.EndDocking"); }

  /// Answers the request with AID and AText and the verdict AResult.
  void AnswerWith(const String& AID, const String& AText, bool AResult = true) {
    fRequest->GetParams()->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(AID);
    fRequest->GetParams()->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(AText);
    fRequest->SetResult(AResult);
    fRequest->Answer();
  }

  TCallLog& fLog;
  std::unique_ptr<vcl::TForm> fForm;
  vcl::TMainMenu* fMenu = nullptr;
  vcl::TPanel* fPanel = nullptr;
  vcl::TPanel* fEdit = nullptr;
  vcl::TPanel* fStatusbar = nullptr;
  vcl::TPanel* fCompact = nullptr;
  vcl::IPtr<core::IQvSiteContainer> fContainer;
  vcl::IPtr<core::IQvValidateRequest> fRequest;
  vcl::IPtr<core::IQvContext> fContext;
  std::function<void(TScriptedSite&)> fOnInitRequest;
  String fCaption = u"Banky";
  vcl::TGUID fClassID = vcl::GuidOf("{6D1C44B0-2D7A-4E0B-9A5F-3E9B7C1D2A10}");
  vcl::Integer fMinWidth = 0;
  bool fDetailed = false;
  bool fRolled = true;
  bool fAsync = false;
  bool fCanClose = true;
  bool fFailEnum = false;
  bool fFailApply = false;
};

/// A roll that keeps its site, answers its site class and mask, and nothing else.
class TScriptedRoll : public vcl::TInterfacedObject, public dynsql::IQvRoll {
  VCL_INTERFACES(vcl::TInterfacedObject, dynsql::IQvRoll)
 public:
  using TParams = core::TQvParameters;
  explicit TScriptedRoll(TCallLog& ALog) : fLog(ALog) {}
  vcl::IPtr<core::IQvSite> GetRollSite() override { return fSite; }
  void SetRollSite(const vcl::IPtr<core::IQvSite>& ASite) override {
    fLog.Add(ASite ? "Roll.SetRollSite" : "Roll.SetRollSite(nil)");
    fSite = ASite;
  }
  vcl::TGUID SiteClassID() override { return fSiteClassID; }
  bool HasSiteCaching() override { return fCaching; }
  vcl::Integer GetMask() override { return fMask; }
#define ROLL_STUB_BODY
#include "RollStub.inc"
#undef ROLL_STUB_BODY

  TCallLog& fLog;
  vcl::IPtr<core::IQvSite> fSite;
  vcl::TGUID fSiteClassID = vcl::GuidOf("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");
  bool fCaching = true;
  vcl::Integer fMask = 6;
};

/// A context with services under keys, a roll factory, a company cache kept in memory and sites
/// made by fMakeSite.
class TSiteContext : public qorvatest::TContextDouble,
                     public core::IQvContextServices,
                     public dynsql::IQvRollFactory {
  VCL_INTERFACES(qorvatest::TContextDouble, core::IQvContextServices, dynsql::IQvRollFactory)
 public:
  vcl::IPtr<vcl::IInterface> GetService(const vcl::TGUID& AKey) override {
    auto found = fServices.find(vcl::GUIDToString(AKey));
    return found == fServices.end() ? nullptr : found->second;
  }
  vcl::IPtr<dynsql::IQvRoll> GetRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) override {
    fRollAsked = AClassID;
    fMaskAsked = AMask;
    return fRoll;
  }
  vcl::IPtr<core::IQvContextualObject> CreateContextualObject(const vcl::TGUID& AClassId) override {
    ++fSitesMade;
    return fMakeSite ? fMakeSite() : nullptr;
  }
  void SetService(const vcl::TGUID& AKey, const vcl::IPtr<vcl::IInterface>& AService) {
    fServices[vcl::GUIDToString(AKey)] = AService;
  }

  std::map<String, vcl::IPtr<vcl::IInterface>> fServices;
  std::function<vcl::IPtr<core::IQvContextualObject>()> fMakeSite;
  vcl::IPtr<dynsql::IQvRoll> fRoll;
  vcl::TGUID fRollAsked{};
  vcl::Integer fMaskAsked = 0;
  int fSitesMade = 0;
};

/// A company cache that keeps saved layouts in memory, by key.
class TMemoryCompanyCache : public qorvatest::TCompanyCacheDouble {
 public:
  void SaveProperties(const String& ASubKey, core::TQvParameters* AParams) override {
    auto copy = std::make_unique<core::TQvParameters>();
    copy->Assign(AParams);
    fStored[ASubKey] = std::move(copy);
  }
  void LoadProperties(const String& ASubKey, core::TQvParameters* AParams) override {
    fLoads.push_back(ASubKey);
    auto found = fStored.find(ASubKey);
    if (found != fStored.end()) AParams->Assign(found->second.get());
  }
  std::map<String, std::unique_ptr<core::TQvParameters>> fStored;
  std::vector<String> fLoads;
};

}  // namespace sitetest
