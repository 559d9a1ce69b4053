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
#include <utility>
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
  // Entries are plain text built by the caller, with arguments spelled into them where they
  // matter, as in "Site.SetDetailed(1)". One log handed to both a site and a roll shows how their
  // calls interleave.
  std::vector<std::string> FCalls;
  void Add(const std::string& ACall) { FCalls.push_back(ACall); }
  // Compares whole entries, so asking for "Site.SetContainer" does not find
  // "Site.SetContainer(nil)", and an entry with an argument must be given with that argument.
  bool Has(const std::string& ACall) const {
    for (const auto& c : FCalls)
      if (c == ACall) return true;
    return false;
  }
  // Adds each comparison as 0 or 1: for the calls "Site.Show", "Site.Hide", "Site.Show" the count
  // of "Site.Show" is 2, and 0 for a call not logged.
  int CountOf(const std::string& ACall) const {
    int n = 0;
    for (const auto& c : FCalls) n += (c == ACall);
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
  // The form has no owner and belongs to FForm. The menu, its item and the panels are created with
  // that form as owner, so the raw pointers to them are valid only as long as the form lives. The
  // log is held by reference and must outlive the site.
  TScriptedSite(TCallLog& ALog, bool AWithStatusbar = true) : FLog(ALog) {
    FForm = std::make_unique<vcl::TForm>(nullptr);
    FMenu = new vcl::TMainMenu(FForm.get());
    FMenu->SetName(u"mnuSite");
    auto* item = new vcl::TMenuItem(FForm.get());
    item->SetName(u"miSiteAction");
    item->SetCaption(u"Akce roletky");
    FMenu->Items()->Add(item);
    FPanel = new vcl::TPanel(FForm.get());
    FPanel->SetName(u"pnSite");
    FPanel->SetParent(FForm.get());
    // Parented to pnSite rather than to the form, unlike the other panels, so it goes along when
    // pnSite is given another parent.
    FEdit = new vcl::TPanel(FForm.get());
    FEdit->SetName(u"edSite");
    FEdit->SetParent(FPanel);
    // Without a status bar FStatusbar stays null, which EnumComponents tests before it reports the
    // component.
    if (AWithStatusbar) {
      FStatusbar = new vcl::TPanel(FForm.get());
      FStatusbar->SetName(u"sbSite");
      FStatusbar->SetHeight(23);
      FStatusbar->SetParent(FForm.get());
    }
    FCompact = new vcl::TPanel(FForm.get());
    FCompact->SetName(u"pnCompact");
    FCompact->SetParent(FForm.get());
  }

  // IQvSite
  vcl::TGUID GetBitmap(vcl::Integer) override { return {}; }
  String GetCaption() override { return FCaption; }
  String GetDescription() override { return {}; }
  String GetHint() override { return {}; }
  void GetConstraints(vcl::Integer& AMinWidth, vcl::Integer& AMinHeight, vcl::Integer& AMaxWidth,
                      vcl::Integer& AMaxHeight) override {
    // Writes the minimum width only when one is set, and leaves the other three values as the
    // caller passed them. With FMinWidth 600, an incoming 100, 50, 0, 0 becomes 600, 50, 0, 0.
    if (FMinWidth) AMinWidth = FMinWidth;
    (void)AMinHeight; (void)AMaxWidth; (void)AMaxHeight;
  }
  vcl::IPtr<core::IQvSiteContainer> GetContainer() override { return FContainer; }
  vcl::TGUID GetSiteID() override { return {}; }
  vcl::TGUID GetSiteCLSID() override { return FClassID; }
  core::TQvSiteInfoRec GetSiteFormInfo() override { return {}; }
  vcl::Integer GetHelpContext() override { return 77; }
  String GetPropertiesKey() override { return {}; }
  void SetCaption(const String& AValue) override { FCaption = AValue; }
  void SetHint(const String&) override {}
  void SetDescription(const String&) override {}
  // Ignores AType and reports the same components on every call, with the numbers 0, 1, 2 and 4.
  // Without a status bar the 2 is left out and the compact panel keeps its 4.
  void EnumComponents(vcl::Integer AType, const core::TQvEnumComponentsProc& AProc) override {
    FLog.Add("Site.EnumComponents");
    // Fails after the call is logged but before the first component is reported, so the caller has
    // received nothing from the site by then.
    if (FFailEnum) throw vcl::Exception(u"enum failed");
    AProc(0, FMenu);
    AProc(1, FPanel);
    if (FStatusbar) AProc(2, FStatusbar);
    AProc(4, FCompact);
  }
  // Links site and container in both directions, and each side may call the other back. The log
  // entry comes before the check for an unchanged value, so such a repeated call is logged too.
  void SetContainer(const vcl::IPtr<core::IQvSiteContainer>& AValue) override {
    FLog.Add(AValue ? "Site.SetContainer" : "Site.SetContainer(nil)");
    // Ends the mutual calls: when AValue->SetSite below calls back with the same container,
    // FContainer already holds it and the nested call returns here.
    if (FContainer == AValue) return;
    if (FContainer) {
      // The old container is kept in a local reference and the field is cleared before it is told.
      // A SetContainer(nil) it calls back with then finds nothing to change, and the container
      // stays alive until its SetSite returns. Going from X to Y thus calls X.SetSite(nil) first
      // and Y.SetSite(this) second.
      auto old = FContainer;
      FContainer = nullptr;
      old->SetSite(nullptr);
    }
    FContainer = AValue;
    // The cast picks the IQvSite base explicitly, as the class derives from several interfaces.
    if (AValue) AValue->SetSite(vcl::IPtr<core::IQvSite>(static_cast<core::IQvSite*>(this)));
  }
  void AfterContainerLink() override { FLog.Add("Site.AfterContainerLink"); }
  void BeforeContainerUnlink() override { FLog.Add("Site.BeforeContainerUnlink"); }
  void Close() override { FLog.Add("Site.Close"); }
  void InitRequest(const vcl::IPtr<core::IQvSiteRequest>& ARequest) override {
    FLog.Add("Site.InitRequest");
    // Asks the request for its IQvValidateRequest interface, the type of FRequest, which
    // AnswerWith needs later.
    vcl::Supports(ARequest.get(), FRequest);
    // Runs after FRequest is set, so the callback can call AnswerWith at once and have the request
    // answered before InitRequest returns.
    if (FOnInitRequest) FOnInitRequest(*this);
  }
  void GetDefaultSize(vcl::Integer& AWidth, vcl::Integer& AHeight) override { AWidth = 500; AHeight = 350; }
  void SetHelpContext(vcl::Integer) override {}
  vcl::TGUID GetReportProgramPoint() override { return {}; }
  void DestroyForm(bool) override { FLog.Add("Site.DestroyForm"); }
  void RunAction(core::TQvAspAction, const vcl::IPtr<vcl::IInterface>&) override {}
  void ApplySiteCommand(const String& ASiteCommand) override {
    // Logged with the command text in UTF-8 and before the possible failure, so a test sees the
    // call even when it throws.
    FLog.Add("Site.ApplySiteCommand(" + vcl::StringToUtf8(ASiteCommand) + ")");
    if (FFailApply) throw vcl::Exception(u"apply failed");
  }
  void VerifyFormExists() override { FLog.Add("Site.VerifyFormExists"); }
  void OpenDone() override { FLog.Add("Site.OpenDone"); }

  // IQvRollSite
  bool GetDetailed() override { return FDetailed; }
  void SetDetailed(bool AValue) override {
    FLog.Add(AValue ? "Site.SetDetailed(1)" : "Site.SetDetailed(0)");
    FDetailed = AValue;
  }
  bool GetRolled() override { return FRolled; }
  void SetRolled(bool AValue) override {
    FLog.Add(AValue ? "Site.SetRolled(1)" : "Site.SetRolled(0)");
    FRolled = AValue;
  }
  void StartAsyncMode() override {
    FLog.Add("Site.StartAsyncMode");
    // Nothing in this class sets the flag back, so GetAsyncMode answers True from here on.
    FAsync = true;
  }
  void DisableCommand(const String&) override { FLog.Add("Site.DisableCommand"); }
  bool GetAsyncMode() override { return FAsync; }
  void StopDetailed() override {
    FLog.Add("Site.StopDetailed");
    // Clears the field directly instead of calling SetDetailed, so the log shows
    // "Site.StopDetailed" without a "Site.SetDetailed(0)".
    FDetailed = false;
  }
  void GetDefaultSmallSize(vcl::Integer& AWidth, vcl::Integer& AHeight) override { AWidth = 420; AHeight = 310; }
  void DetailedChanged() override { FLog.Add("Site.DetailedChanged"); }
  vcl::TGUID RollCLSID() override { return {}; }

  // IQvWindowEvents
  void CloseQuery(bool& CanClose) override {
    FLog.Add("Site.CloseQuery");
    // Overwrites whatever the caller passed in; a test refuses the closing by setting FCanClose to
    // False.
    CanClose = FCanClose;
  }
  void Show() override { FLog.Add("Site.Show"); }
  void Hide() override { FLog.Add("Site.Hide"); }
  void Activate() override { FLog.Add("Site.Activate"); }
  void Deactivate() override { FLog.Add("Site.Deactivate"); }
  void Resize() override {}
  void KeyPress(vcl::Char&) override { FLog.Add("Site.KeyPress"); }
  void KeyDown(vcl::Word&, business::TQvShiftState) override { FLog.Add("Site.KeyDown"); }
  void KeyUp(vcl::Word&, business::TQvShiftState) override { FLog.Add("Site.KeyUp"); }
  bool WantKeyEvents() override { return true; }
  void GotFocus() override {}
  void LostFocus() override {}
  void DoNotConfirmWhenClose() override {}
  /// Logs "Site.IsShortCut <key>"; takes FShortCutKey.
  bool IsShortCut(business::TQvWMKey& AMessage) override {
    FLog.Add("Site.IsShortCut " + std::to_string(AMessage.CharCode));
    // Zero means that no key is taken, so a message with CharCode 0 is not claimed by default.
    // With FShortCutKey 112, the code 112 gives True and 113 gives False.
    return FShortCutKey != 0 && AMessage.CharCode == FShortCutKey;
  }
  vcl::Word FShortCutKey = 0;
  bool HandleExtendedShortCuts(business::TQvWMKey&) override { return false; }

  // IQvContextualObject, IQvCOMObject, docking
  vcl::IPtr<core::IQvContext> GetContext() override { return FContext; }
  vcl::TGUID GetCOMCLSID() override { return FClassID; }
  void BeginDocking() override { FLog.Add("Site.BeginDocking"); }
  void EndDocking() override { FLog.Add("Site.EndDocking"); }

  /// Answers the request with AID and AText and the verdict AResult.
  void AnswerWith(const String& AID, const String& AText, bool AResult = true) {
    // InitRequest must have stored a request first, as FRequest is used without a check. The
    // values and the verdict are written before Answer, so that whatever reacts to the answer
    // finds them in place.
    FRequest->GetParams()->GetOrCreateParam(core::dtString, u"_ID")->SetAsString(AID);
    FRequest->GetParams()->GetOrCreateParam(core::dtString, u"_Text")->SetAsString(AText);
    FRequest->SetResult(AResult);
    FRequest->Answer();
  }

  TCallLog& FLog;
  std::unique_ptr<vcl::TForm> FForm;
  vcl::TMainMenu* FMenu = nullptr;
  vcl::TPanel* FPanel = nullptr;
  vcl::TPanel* FEdit = nullptr;
  vcl::TPanel* FStatusbar = nullptr;
  vcl::TPanel* FCompact = nullptr;
  // A counted reference that SetContainer(nil) gives up; if the container holds the site as well,
  // that call is what separates the two.
  vcl::IPtr<core::IQvSiteContainer> FContainer;
  vcl::IPtr<core::IQvValidateRequest> FRequest;
  vcl::IPtr<core::IQvContext> FContext;
  std::function<void(TScriptedSite&)> FOnInitRequest;
  String FCaption = u"Banky";
  // Given as both the site class and the COM class.
  vcl::TGUID FClassID = vcl::GuidOf("{6D1C44B0-2D7A-4E0B-9A5F-3E9B7C1D2A10}");
  vcl::Integer FMinWidth = 0;
  bool FDetailed = false;
  bool FRolled = true;
  bool FAsync = false;
  bool FCanClose = true;
  bool FFailEnum = false;
  bool FFailApply = false;
};

/// A site whose window event or site call named When frees its form once.
class TFormFreeingSite : public TScriptedSite {
 public:
  using TScriptedSite::TScriptedSite;
  // Must match the name one of the overrides below passes to Run, letter for letter, such as
  // "KeyDown". Events without an override here, such as Activate, never trigger it.
  std::string When;
  std::function<void()> FreeForm;
  void ApplySiteCommand(const String& ASiteCommand) override {
    TScriptedSite::ApplySiteCommand(ASiteCommand);
    // Not reached when FFailApply makes the inherited call throw, so the form is not freed then.
    Run("ApplySiteCommand");
  }
  void OpenDone() override { TScriptedSite::OpenDone(); Run("OpenDone"); }
  void Show() override { TScriptedSite::Show(); Run("Show"); }
  void Hide() override { TScriptedSite::Hide(); Run("Hide"); }
  void Deactivate() override { TScriptedSite::Deactivate(); Run("Deactivate"); }
  void CloseQuery(bool& CanClose) override {
    // CanClose is filled in before the form may go, and the reference is not touched after that.
    TScriptedSite::CloseQuery(CanClose);
    Run("CloseQuery");
  }
  void KeyDown(vcl::Word& Key, business::TQvShiftState Shift) override {
    TScriptedSite::KeyDown(Key, Shift);
    Run("KeyDown");
  }
  void KeyPress(vcl::Char& Key) override { TScriptedSite::KeyPress(Key); Run("KeyPress"); }
  void KeyUp(vcl::Word& Key, business::TQvShiftState Shift) override {
    TScriptedSite::KeyUp(Key, Shift);
    Run("KeyUp");
  }
  bool IsShortCut(business::TQvWMKey& AMessage) override {
    // The answer is kept in a local before the form is freed, so that neither the message nor the
    // site's fields are needed afterwards.
    const bool taken = TScriptedSite::IsShortCut(AMessage);
    Run("IsShortCut");
    return taken;
  }

 private:
  void Run(const char* AWhen) {
    // Takes the function out of the member before calling it. An event raised while the form is
    // being freed finds FreeForm empty and does not free it again, and the function lives on in a
    // temporary even if the call destroys this site.
    if (When == AWhen && FreeForm) std::exchange(FreeForm, nullptr)();
  }
};

/// A roll that keeps its site, answers its site class and mask, and nothing else.
class TScriptedRoll : public vcl::TInterfacedObject, public dynsql::IQvRoll {
  VCL_INTERFACES(vcl::TInterfacedObject, dynsql::IQvRoll)
 public:
  using TParams = core::TQvParameters;
  explicit TScriptedRoll(TCallLog& ALog) : FLog(ALog) {}
  vcl::IPtr<core::IQvSite> GetRollSite() override { return FSite; }
  void SetRollSite(const vcl::IPtr<core::IQvSite>& ASite) override {
    FLog.Add(ASite ? "Roll.SetRollSite" : "Roll.SetRollSite(nil)");
    // Stores the site without calling it back, unlike the linking of site and container.
    FSite = ASite;
  }
  vcl::TGUID SiteClassID() override { return FSiteClassID; }
  bool HasSiteCaching() override { return FCaching; }
  vcl::Integer GetMask() override { return FMask; }
#define ROLL_STUB_BODY
#include "RollStub.inc"
#undef ROLL_STUB_BODY

  TCallLog& FLog;
  vcl::IPtr<core::IQvSite> FSite;
  vcl::TGUID FSiteClassID = vcl::GuidOf("{0A1B2C3D-4E5F-4061-8273-94A5B6C7D8E9}");
  bool FCaching = true;
  vcl::Integer FMask = 6;
};

/// A context with services under keys, a roll factory, a company cache kept in memory and sites
/// made by fMakeSite.
class TSiteContext : public qorvatest::TContextDouble,
                     public core::IQvContextServices,
                     public dynsql::IQvRollFactory {
  VCL_INTERFACES(qorvatest::TContextDouble, core::IQvContextServices, dynsql::IQvRollFactory)
 public:
  vcl::IPtr<vcl::IInterface> GetService(const vcl::TGUID& AKey) override {
    auto found = FServices.find(vcl::GUIDToString(AKey));
    // An unknown key gives nil rather than an exception, the same answer as a key registered with
    // a nil service.
    return found == FServices.end() ? nullptr : found->second;
  }
  vcl::IPtr<dynsql::IQvRoll> GetRoll(const vcl::TGUID& AClassID, vcl::Integer AMask) override {
    // The class and mask are recorded for the test but do not affect the choice: FRoll is returned
    // for any of them, nil if the test has set none. A later call overwrites the recorded values.
    FRollAsked = AClassID;
    FMaskAsked = AMask;
    return FRoll;
  }
  vcl::IPtr<core::IQvContextualObject> CreateContextualObject(const vcl::TGUID& AClassId) override {
    // Counts requests, including those that yield nil because FMakeSite is not set. The class
    // asked for is ignored.
    ++FSitesMade;
    return FMakeSite ? FMakeSite() : nullptr;
  }
  void SetService(const vcl::TGUID& AKey, const vcl::IPtr<vcl::IInterface>& AService) {
    // Uses the same text form of the GUID as GetService, on which the lookup depends. A second
    // service under a key replaces the first.
    FServices[vcl::GUIDToString(AKey)] = AService;
  }

  std::map<String, vcl::IPtr<vcl::IInterface>> FServices;
  std::function<vcl::IPtr<core::IQvContextualObject>()> FMakeSite;
  vcl::IPtr<dynsql::IQvRoll> FRoll;
  vcl::TGUID FRollAsked{};
  vcl::Integer FMaskAsked = 0;
  int FSitesMade = 0;
};

/// A company cache that keeps saved layouts in memory, by key.
class TMemoryCompanyCache : public qorvatest::TCompanyCacheDouble {
 public:
  void SaveProperties(const String& ASubKey, core::TQvParameters* AParams) override {
    // The map owns a separate object, and AParams stays with the caller. It is filled before the
    // map is touched, so a failing Assign leaves the layout saved earlier under this key in place.
    auto copy = std::make_unique<core::TQvParameters>();
    copy->Assign(AParams);
    FStored[ASubKey] = std::move(copy);
  }
  void LoadProperties(const String& ASubKey, core::TQvParameters* AParams) override {
    // Recorded before the lookup, so keys with nothing saved appear in FLoads as well.
    FLoads.push_back(ASubKey);
    auto found = FStored.find(ASubKey);
    // With nothing saved under the key, AParams keeps the contents it came with and is not
    // cleared.
    if (found != FStored.end()) AParams->Assign(found->second.get());
  }
  std::map<String, std::unique_ptr<core::TQvParameters>> FStored;
  std::vector<String> FLoads;
};

}  // namespace sitetest
