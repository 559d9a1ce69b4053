/*
 * Shows a roll site in a modal window, detailed or compact, and looks after two things around it:
 * the window's placement and the thread's wait board. The placement lives in FLeft, FTop, FWidth,
 * FHeight and FState: loading the layout fills them, NormalizePosition moves them next to the
 * caller, DoShow applies them, Resize follows the window and saving writes them back. FLoading
 * keeps Resize out until the form is shown. The board is swapped by a posted message and given
 * back on closing or, failing that, on destruction.
 */
#include "businessui/RollForms.h"

#include "base/ComponentWatch.h"
#include "businessui/CtlFunc.h"
#include "components/DialogWaitWinBoard.h"
#include "components/QCLFunc.h"
#include "components/ShowWindows.h"
#include "core/Params.h"
#include "core/Placeholders.h"
#include "core/QCLServices.h"
#include "ui/WindowHandles.h"

namespace businessui {

TRollForm::TRollForm(vcl::TComponent* AOwner) : TSiteContainerForm(AOwner) {
  SetCaption(u"RollForm");
  SetClientSize(339, 291);
  SetPosition(vcl::poDesigned);
  core::SetMinSizeConstraints(Constraints(), 2);
  // A virtual call in a constructor reaches TRollForm's own version, so an override in a derived
  // form does not choose this board.
  FWaitWinBoard = CreateWaitWinBoard();
}

TRollForm::~TRollForm() {
  // The old board goes back only while this form's board is still the current one. After DoClose
  // has restored it, or another form has put its own in place, the manager is left alone.
  if (FWaitWinBoardExchanged && core::WaitWinManager().Board() == FWaitWinBoard)
    core::WaitWinManager().SetBoard(FOldWaitWinBoard, true);
  FWaitWinBoard = nullptr;
}

vcl::IPtr<core::IQvWaitWinBoard> TRollForm::CreateWaitWinBoard() {
  return vcl::New<qcl::TQvDialogWaitWinBoard>(this);
}

void TRollForm::CreateParams(vcl::TCreateParams& Params) {
  TSiteContainerForm::CreateParams(Params);
  qcl::CFxShowWindows::CreateModalFormParams(this, Params);
}

void TRollForm::LoadProperties() {
  // Set before the inherited load, so that a resize during loading does not overwrite the stored
  // placement. DoShow clears it.
  FLoading = true;
  TSiteContainerForm::LoadProperties();
}

void TRollForm::PropertiesLoaded(core::TQvParameters* AParams) {
  // The size is read before the position because the default left and top are worked out from it.
  FWidth = AParams->ParamAsInteger(u"LargeWidth", 600);
  FHeight = AParams->ParamAsInteger(u"LargeHeight", 400);
  FLeft = AParams->ParamAsInteger(u"LargeLeft", qcl::QCLRect::CentredStart(0, vcl::Screen()->Width(), FWidth));
  FTop = AParams->ParamAsInteger(u"LargeTop", qcl::QCLRect::CentredStart(0, vcl::Screen()->Height(), FHeight));
  FState = AParams->ParamAsInteger(u"LargeState", 1);
}

void TRollForm::PropertiesSaving(core::TQvParameters* AParams) {
  AParams->GetOrCreateParam(core::dtInteger, u"LargeWidth")->SetAsInteger(FWidth);
  AParams->GetOrCreateParam(core::dtInteger, u"LargeHeight")->SetAsInteger(FHeight);
  AParams->GetOrCreateParam(core::dtInteger, u"LargeLeft")->SetAsInteger(FLeft);
  AParams->GetOrCreateParam(core::dtInteger, u"LargeTop")->SetAsInteger(FTop);
  AParams->GetOrCreateParam(core::dtInteger, u"LargeState")->SetAsInteger(FState);
}

void TRollForm::ContainerLinked(TQvFormSiteContainer* AContainer) {
  TSiteContainerForm::ContainerLinked(AContainer);
  // FRoll has to be assigned before the site is linked. When it is null the container's CloseSite
  // skips caching and closes the site.
  AContainer->SetRoll(FRoll);
}

vcl::IPtr<core::IQvSiteContainer> TRollForm::CreateContainer() {
  vcl::IPtr<core::IQvSiteContainer> container = TSiteContainerForm::CreateContainer();
  vcl::IPtr<dynsql::IQvRollInjection> injection;
  if (vcl::Supports(container.get(), injection)) injection->SetRoll(FRoll);
  return container;
}

void TRollForm::NormalizePosition(const vcl::TRect& ARect) {
  // Needs the size from the loaded layout, so it runs after InitSite. Only the fields change here;
  // the window moves when DoShow applies them.
  vcl::TPoint at = qcl::QCLRect::GetHappyPosition(ARect, FWidth, FHeight, true);
  FLeft = at.X;
  FTop = at.Y;
}

void TRollForm::DoShow() {
  // The site's code run by the showing may free the form.
  if (!vcl::Survives(this, [this] { TSiteContainerForm::DoShow(); })) return;
  // Cleared before the placement is applied, so that resizes from here on are recorded.
  FLoading = false;
  ApplyFormPlacement(*this, FTop, FLeft, FWidth, FHeight, FState);
  SetWaitWinBoard();
}

void TRollForm::Resize() {
  TSiteContainerForm::Resize();
  if (FLoading) return;
  TQvFormPlacement placement = GetFormPlacement(*this);
  FLeft = placement.Left;
  FTop = placement.Top;
  FWidth = placement.Width;
  FHeight = placement.Height;
  FState = placement.State;
}

void TRollForm::SetWaitWinBoard() { vcl::PostMessage(Handle(), WM_QVEXCHANGEWAITBOARD, 0, 0); }

void TRollForm::WMExchangeWaitBoard(vcl::TMessage& M) {
  (void)M;
  // The message can arrive twice, since ShowRoll and DoShow both post it. Saving the old board a
  // second time would store this form's own board as the one to restore.
  if (!FWaitWinBoardExchanged) {
    FOldWaitWinBoard = core::WaitWinManager().Board();
    FWaitWinBoardExchanged = true;
  }
  core::WaitWinManager().SetBoard(FWaitWinBoard, true);
  if (HandleAllocated() && Visible() && CanFocus()) SetFocus();
}

void TRollForm::Activate() {
  TSiteContainerForm::Activate();
  // Before the first exchange the old board is not yet saved, so an early activation leaves the
  // manager alone.
  if (FWaitWinBoardExchanged) core::WaitWinManager().SetBoard(FWaitWinBoard, true);
}

void TRollForm::DoClose(vcl::TCloseAction& Action) {
  TSiteContainerForm::DoClose(Action);
  if (FWaitWinBoardExchanged) core::WaitWinManager().SetBoard(FOldWaitWinBoard, true);
}

void TQvRollPopupContainer::PlaceSiteComponent(vcl::Integer AKind, vcl::TComponent* AComponent) {
  // Components of other kinds are dropped. One of kind 4 that is not a control arrives as null and
  // empties the panel.
  if (AKind == 4) FPanel->SetControl(dynamic_cast<vcl::TControl*>(AComponent));
}

TRollPopupForm::TRollPopupForm(vcl::TComponent* AOwner) : TRollForm(AOwner) {
  SetCaption(u"RollPopupForm");
  SetBorderStyle(vcl::bsSizeToolWin);
  // The popup's own minimum first: under the detailed form's it would take that size as its own.
  core::SetMinSizeConstraints(Constraints(), 1);
  SetClientSize(339, 294);
  // The popup neither loads nor saves a state, so DoShow applies this value unless a resize has
  // recorded another.
  FState = 1;
}

vcl::IPtr<core::IQvSiteContainer> TRollPopupForm::CreateContainer() {
  vcl::IPtr<core::IQvSiteContainer> container = vcl::New<TQvRollPopupContainer>(this);
  vcl::IPtr<dynsql::IQvRollInjection> injection;
  if (vcl::Supports(container.get(), injection)) injection->SetRoll(FRoll);
  return container;
}

void TRollPopupForm::PropertiesLoaded(core::TQvParameters* AParams) {
  vcl::Integer width = 0, height = 0;
  vcl::IPtr<core::IQvRollSite> rollSite;
  if (FContainer && FContainer->GetSite() && vcl::Supports(FContainer->GetSite().get(), rollSite))
    rollSite->GetDefaultSmallSize(width, height);
  // A stored size wins over the site's default; without a roll site the defaults are 0. Left and
  // top are not loaded, they come from NormalizePosition.
  FWidth = AParams->ParamAsInteger(u"SmallWidth", width);
  FHeight = AParams->ParamAsInteger(u"SmallHeight", height);
}

void TRollPopupForm::PropertiesSaving(core::TQvParameters* AParams) {
  AParams->GetOrCreateParam(core::dtInteger, u"SmallWidth")->SetAsInteger(FWidth);
  AParams->GetOrCreateParam(core::dtInteger, u"SmallHeight")->SetAsInteger(FHeight);
}

}  // namespace businessui
