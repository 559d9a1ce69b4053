// The roll forms: the two site-container forms in which the ShowRoll command shows a roll site
// modally. TRollForm is the detailed form (remembers its size, place and state under
// "RollFormContainers\<site class>": LargeWidth, LargeHeight, LargeLeft, LargeTop, LargeState);
// TRollPopupForm is the compact popup (only the roll site's compact panel; remembers SmallWidth and
// SmallHeight under "RollPopupContainers\<site class>"). While a roll form is active its own wait
// board is the thread's, so progress shows in its caption; closing gives the board that was active
// before back. A roll form hands the roll that caches its site to its container, so that closing
// the site gives it back to the roll for reuse.
//
//   auto* form = new TRollPopupForm(vcl::Application());
//   form->fRoll = roll;                     // when the roll caches its site
//   form->InitSite(site, u"");              // layout loaded
//   form->NormalizePosition(callerRect);    // placed next to the caller
//   form->ShowModal();
//
// Main thread only; modal forms run nested message loops.
#pragma once

#include "businessui/SiteContainerForm.h"
#include "dynsql/RollInterfaces.h"

namespace core {
struct IQvWaitWinBoard;
}

namespace businessui {

/// Posted by a roll form to itself to take the thread's wait board.
inline constexpr vcl::Cardinal WM_QVEXCHANGEWAITBOARD = 17454;

/// The detailed roll form (at least 900 x 550; 600 x 400 centred on the screen without a layout).
class TRollForm : public TSiteContainerForm {
  VCL_CLASS(TRollForm, TSiteContainerForm)
  VCL_MESSAGE_HANDLERS(TRollForm, TSiteContainerForm, {WM_QVEXCHANGEWAITBOARD, &TRollForm::WMExchangeWaitBoard})
 public:
  explicit TRollForm(vcl::TComponent* AOwner);
  /// Disposes of the form's own board at once (the thread's board given back when it was taken).
  ~TRollForm() override;

  vcl::String GetPropertiesName() override { return u"RollFormContainers"; }
  /// Places the form next to ARect on a monitor's work area (centred for the null rectangle).
  virtual void NormalizePosition(const vcl::TRect& ARect);
  /// Posts WM_QVEXCHANGEWAITBOARD to the form.
  virtual void SetWaitWinBoard();

  /// The roll whose site this form shows, set when the roll caches its site.
  vcl::IPtr<dynsql::IQvRoll> FRoll;

  // the placement kept for the layout
  vcl::Integer PlacementLeft() const noexcept { return FLeft; }
  vcl::Integer PlacementTop() const noexcept { return FTop; }
  vcl::Integer PlacementWidth() const noexcept { return FWidth; }
  vcl::Integer PlacementHeight() const noexcept { return FHeight; }
  vcl::Integer PlacementState() const noexcept { return FState; }
  bool Loading() const noexcept { return FLoading; }
  /// The form's own wait board.
  const vcl::IPtr<core::IQvWaitWinBoard>& WaitWinBoard() const noexcept { return FWaitWinBoard; }

 protected:
  /// A dialog board writing to the form's caption.
  virtual vcl::IPtr<core::IQvWaitWinBoard> CreateWaitWinBoard();
  void CreateParams(vcl::TCreateParams& Params) override;
  void LoadProperties() override;
  void PropertiesLoaded(core::TQvParameters* AParams) override;
  void PropertiesSaving(core::TQvParameters* AParams) override;
  void ContainerLinked(TQvFormSiteContainer* AContainer) override;
  vcl::IPtr<core::IQvSiteContainer> CreateContainer() override;
  void DoShow() override;
  void Resize() override;
  void Activate() override;
  void DoClose(vcl::TCloseAction& Action) override;
  void WMExchangeWaitBoard(vcl::TMessage& M);

  bool FLoading = false;
  vcl::Integer FLeft = 0;
  vcl::Integer FTop = 0;
  vcl::Integer FWidth = 0;
  vcl::Integer FHeight = 0;
  vcl::Integer FState = 0;
  vcl::IPtr<core::IQvWaitWinBoard> FWaitWinBoard;
  bool FWaitWinBoardExchanged = false;
  vcl::IPtr<core::IQvWaitWinBoard> FOldWaitWinBoard;
};

/// The container of the popup form: only a roll site's compact panel (kind 4) goes into the panel;
/// menu, panel and status bar are ignored.
class TQvRollPopupContainer : public TQvFormSiteContainer {
  VCL_CLASS(TQvRollPopupContainer, TQvFormSiteContainer)
 public:
  using TQvFormSiteContainer::TQvFormSiteContainer;

 protected:
  void PlaceSiteComponent(vcl::Integer AKind, vcl::TComponent* AComponent) override;
};

/// The compact roll form (at least 400 x 300; the roll site's default compact size without a
/// layout). Stores only its size.
class TRollPopupForm : public TRollForm {
  VCL_CLASS(TRollPopupForm, TRollForm)
 public:
  explicit TRollPopupForm(vcl::TComponent* AOwner);

  vcl::String GetPropertiesName() override { return u"RollPopupContainers"; }

 protected:
  vcl::IPtr<core::IQvSiteContainer> CreateContainer() override;
  void PropertiesLoaded(core::TQvParameters* AParams) override;
  void PropertiesSaving(core::TQvParameters* AParams) override;
};

}  // namespace businessui
