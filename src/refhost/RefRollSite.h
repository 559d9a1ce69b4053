// The reference roll site and the site-container provider. A roll site shows the rows of a roll -
// the banks of the driver's bank table, or any other rows - in a list (the full panel of the
// detailed view and the compact panel of the popup), preselects the row the caller typed, and
// answers the validate request with the chosen row ("_ID", "_Text" the code, "Name"). Docked
// (asynchronous mode) it also delivers the answer: the messenger's queue of the site that asked is
// proceeded, which sends message 1690 to the object that asked. The provider docks sites into
// site-container forms of its own, one per slot.
//
//   auto site = vcl::New<refhost::TRefRollSite>(context, refhost::BankRows());
//   site->Choose(3);      // answers the request with the fourth bank, closes the site's form
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Interface.h"
#include "business/ObjectSpaces.h"
#include "core/Qorva.h"
#include "refhost/RefRoll.h"
#include "runtime/QRLObjects.h"

namespace vcl {
class TForm;
class TMainMenu;
class TPanel;
class TListView;
class TListItem;
class TObject;
}  // namespace vcl
namespace businessui {
class TSiteContainerForm;
}

namespace refhost {

/// The rows a roll site shows, asked one at a time (a roll of many rows need not hold them).
class TRefRollRows {
 public:
  virtual ~TRefRollRows() = default;
  virtual vcl::Integer Count() const = 0;
  /// The row AIndex (0 <= AIndex < Count).
  virtual TRefRollRow Row(vcl::Integer AIndex) const = 0;
  /// The first row whose code begins with ACode (letter case ignored); -1 when none or ACode empty.
  virtual vcl::Integer FindCode(const vcl::String& ACode) const;
};

/// Rows held in a list.
class TRefRollRowList : public TRefRollRows {
 public:
  explicit TRefRollRowList(std::vector<TRefRollRow> ARows) : FRows(std::move(ARows)) {}
  vcl::Integer Count() const override { return static_cast<vcl::Integer>(FRows.size()); }
  TRefRollRow Row(vcl::Integer AIndex) const override { return FRows.at(static_cast<std::size_t>(AIndex)); }

 private:
  std::vector<TRefRollRow> FRows;
};

/// The rows of BankRollRows: the records of the banks roll.
std::shared_ptr<TRefRollRows> BankRows();
/// ACount rows of GeneratedRollRow (the records of NewGeneratedRoll); nothing is held, each row is
/// made when asked for.
std::shared_ptr<TRefRollRows> GeneratedRows(vcl::Integer ACount);

/// The class identifier of the reference roll site.
inline constexpr vcl::TGUID CRefRollSiteCLSID = vcl::GuidOf("{7E2A9C41-5B3D-4F60-8A17-2C9E4D6B1F30}");

/// A roll site over rows.
class TRefRollSite : public vcl::TInterfacedObject,
                     public core::IQvSite,
                     public core::IQvRollSite,
                     public core::IQvContextualObject,
                     public qrl::IQvCOMObject,
                     public business::IQvWindowEvents {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvSite, core::IQvRollSite, core::IQvContextualObject,
                 qrl::IQvCOMObject, business::IQvWindowEvents)
 public:
  TRefRollSite(const vcl::IPtr<core::IQvContext>& AContext, std::shared_ptr<TRefRollRows> ARows,
               const vcl::String& ACaption = u"Banky");
  ~TRefRollSite() override;

  /// Answers the request with row AIndex (a result of True) and closes the site's form; docked,
  /// the answer is delivered to the object that asked. Nothing without a waiting request.
  void Choose(vcl::Integer AIndex);
  /// Cancels the request and closes the site's form; docked, the object that asked hears that
  /// nothing was chosen (and may ask again).
  void CancelRequest();
  /// The list of the view shown (the compact one in the popup, else the full one).
  vcl::TListView* List() const;
  const vcl::IPtr<core::IQvValidateRequest>& Request() const noexcept { return FRequest; }

  // IQvSite
  vcl::TGUID GetBitmap(vcl::Integer AKind) override { return {}; }
  vcl::String GetCaption() override { return FCaption; }
  vcl::String GetDescription() override { return {}; }
  vcl::String GetHint() override { return {}; }
  void GetConstraints(vcl::Integer& AMinWidth, vcl::Integer& AMinHeight, vcl::Integer& AMaxWidth,
                      vcl::Integer& AMaxHeight) override {}
  vcl::IPtr<core::IQvSiteContainer> GetContainer() override { return FContainer; }
  vcl::TGUID GetSiteID() override { return FSiteID; }
  vcl::TGUID GetSiteCLSID() override { return CRefRollSiteCLSID; }
  core::TQvSiteInfoRec GetSiteFormInfo() override { return {}; }
  vcl::Integer GetHelpContext() override { return 0; }
  vcl::String GetPropertiesKey() override { return {}; }
  void SetCaption(const vcl::String& AValue) override { FCaption = AValue; }
  void SetHint(const vcl::String& AValue) override {}
  void SetDescription(const vcl::String& AValue) override {}
  /// The menu (0), the full panel (1), the status bar (2) and the compact panel (4).
  void EnumComponents(vcl::Integer AType, const core::TQvEnumComponentsProc& AProc) override;
  /// Leaves the container it has and links itself into AValue.
  void SetContainer(const vcl::IPtr<core::IQvSiteContainer>& AValue) override;
  void AfterContainerLink() override {}
  void BeforeContainerUnlink() override {}
  /// Leaves its container; a waiting request is cancelled.
  void Close() override;
  /// Keeps the request, learns the asking site and selects the row whose code begins with "_Text".
  void InitRequest(const vcl::IPtr<core::IQvSiteRequest>& ARequest) override;
  void GetDefaultSize(vcl::Integer& AWidth, vcl::Integer& AHeight) override;
  void SetHelpContext(vcl::Integer AValue) override {}
  vcl::TGUID GetReportProgramPoint() override { return {}; }
  /// Frees the form of the site's components (made again by VerifyFormExists).
  void DestroyForm(bool AOnlyDestroy) override;
  void RunAction(core::TQvAspAction AAction, const vcl::IPtr<vcl::IInterface>& AObject) override {}
  void ApplySiteCommand(const vcl::String& ASiteCommand) override {}
  void VerifyFormExists() override;
  void OpenDone() override;

  // IQvRollSite
  bool GetDetailed() override { return FDetailed; }
  void SetDetailed(bool AValue) override { FDetailed = AValue; }
  bool GetRolled() override { return FRolled; }
  void SetRolled(bool AValue) override { FRolled = AValue; }
  void StartAsyncMode() override { FAsyncMode = true; }
  void DisableCommand(const vcl::String& ACommand) override {}
  bool GetAsyncMode() override { return FAsyncMode; }
  void StopDetailed() override;
  void GetDefaultSmallSize(vcl::Integer& AWidth, vcl::Integer& AHeight) override;
  void DetailedChanged() override {}
  vcl::TGUID RollCLSID() override { return {}; }

  // IQvContextualObject, IQvCOMObject
  vcl::IPtr<core::IQvContext> GetContext() override { return FContext; }
  vcl::TGUID GetCOMCLSID() override { return CRefRollSiteCLSID; }

  // IQvWindowEvents
  void CloseQuery(bool& CanClose) override { CanClose = true; }
  void Show() override {}
  void Hide() override {}
  void Activate() override {}
  void Deactivate() override {}
  void Resize() override {}
  void KeyPress(vcl::Char& Key) override {}
  /// Enter chooses the selected row, Escape cancels.
  void KeyDown(vcl::Word& Key, business::TQvShiftState Shift) override;
  void KeyUp(vcl::Word& Key, business::TQvShiftState Shift) override {}
  bool WantKeyEvents() override { return true; }
  void GotFocus() override {}
  void LostFocus() override {}
  void DoNotConfirmWhenClose() override {}
  bool IsShortCut(business::TQvWMKey& AMessage) override { return false; }
  bool HandleExtendedShortCuts(business::TQvWMKey& AMessage) override { return false; }

 private:
  /// Docked: delivers the asking site's queued requests (the answer, or the cancelled request).
  void DeliverToAsker();
  void MakeForm();
  vcl::TListView* MakeList(vcl::TPanel* AParent);
  void ListData(vcl::TObject* Sender, vcl::TListItem* Item);
  void ListDblClick(vcl::TObject* Sender);

  vcl::IPtr<core::IQvContext> FContext;
  std::shared_ptr<TRefRollRows> FRows;
  vcl::String FCaption;
  vcl::TGUID FSiteID;
  vcl::IPtr<core::IQvSiteContainer> FContainer;
  vcl::IPtr<core::IQvValidateRequest> FRequest;
  vcl::TGUID FAskingSite{};
  std::unique_ptr<vcl::TForm> FForm;
  vcl::TMainMenu* FMenu = nullptr;
  vcl::TPanel* FPanel = nullptr;
  vcl::TPanel* FStatusbar = nullptr;
  vcl::TPanel* FCompact = nullptr;
  vcl::TListView* FList = nullptr;
  vcl::TListView* FCompactList = nullptr;
  bool FDetailed = false;
  bool FRolled = true;
  bool FAsyncMode = false;
};

/// Docks sites into site-container forms of its own: PushSite into the main slot's form, PinSite
/// into the other slot's; a site pushed while another is docked there takes its place.
class TRefSiteContainerProvider : public vcl::TInterfacedObject, public core::IQvSiteContainerProvider {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvSiteContainerProvider)
 public:
  TRefSiteContainerProvider() = default;
  ~TRefSiteContainerProvider() override;

  void PushSite(const vcl::IPtr<core::IQvSite>& ASite) override { Dock(0, ASite); }
  void PinSite(const vcl::IPtr<core::IQvSite>& ASite) override { Dock(1, ASite); }
  /// The form of slot ASlot (0 main, 1 other); nil before the first docking there.
  businessui::TSiteContainerForm* SlotForm(vcl::Integer ASlot) const { return FForms[ASlot]; }

 private:
  void Dock(vcl::Integer ASlot, const vcl::IPtr<core::IQvSite>& ASite);
  businessui::TSiteContainerForm* FForms[2] = {nullptr, nullptr};
};

}  // namespace refhost
