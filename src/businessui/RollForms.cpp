#include "businessui/RollForms.h"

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
  fWaitWinBoard = CreateWaitWinBoard();
}

TRollForm::~TRollForm() {
  if (fWaitWinBoardExchanged && core::WaitWinManager().Board() == fWaitWinBoard)
    core::WaitWinManager().SetBoard(fOldWaitWinBoard, true);
  fWaitWinBoard = nullptr;
}

vcl::IPtr<core::IQvWaitWinBoard> TRollForm::CreateWaitWinBoard() {
  return vcl::New<qcl::TQvDialogWaitWinBoard>(this);
}

void TRollForm::CreateParams(vcl::TCreateParams& Params) {
  TSiteContainerForm::CreateParams(Params);
  qcl::CFxShowWindows::CreateModalFormParams(this, Params);
}

void TRollForm::LoadProperties() {
  fLoading = true;
  TSiteContainerForm::LoadProperties();
}

void TRollForm::PropertiesLoaded(core::TQvParameters* AParams) {
  fWidth = AParams->ParamAsInteger(u"LargeWidth", 600);
  fHeight = AParams->ParamAsInteger(u"LargeHeight", 400);
  fLeft = AParams->ParamAsInteger(u"LargeLeft", (vcl::Screen()->Width() - fWidth) / 2);
  fTop = AParams->ParamAsInteger(u"LargeTop", (vcl::Screen()->Height() - fHeight) / 2);
  fState = AParams->ParamAsInteger(u"LargeState", 1);
}

void TRollForm::PropertiesSaving(core::TQvParameters* AParams) {
  AParams->GetOrCreateParam(core::dtInteger, u"LargeWidth")->SetAsInteger(fWidth);
  AParams->GetOrCreateParam(core::dtInteger, u"LargeHeight")->SetAsInteger(fHeight);
  AParams->GetOrCreateParam(core::dtInteger, u"LargeLeft")->SetAsInteger(fLeft);
  AParams->GetOrCreateParam(core::dtInteger, u"LargeTop")->SetAsInteger(fTop);
  AParams->GetOrCreateParam(core::dtInteger, u"LargeState")->SetAsInteger(fState);
}

void TRollForm::ContainerLinked(TQvFormSiteContainer* AContainer) {
  TSiteContainerForm::ContainerLinked(AContainer);
  AContainer->SetRoll(fRoll);
}

vcl::IPtr<core::IQvSiteContainer> TRollForm::CreateContainer() {
  vcl::IPtr<core::IQvSiteContainer> container = TSiteContainerForm::CreateContainer();
  vcl::IPtr<dynsql::IQvRollInjection> injection;
  if (vcl::Supports(container.get(), injection)) injection->SetRoll(fRoll);
  return container;
}

void TRollForm::NormalizePosition(const vcl::TRect& ARect) {
  vcl::TPoint at = qcl::QCLRect::GetHappyPosition(ARect, fWidth, fHeight, true);
  fLeft = at.X;
  fTop = at.Y;
}

void TRollForm::DoShow() {
  TSiteContainerForm::DoShow();
  fLoading = false;
  ApplyFormPlacement(*this, fTop, fLeft, fWidth, fHeight, fState);
  SetWaitWinBoard();
}

void TRollForm::Resize() {
  TSiteContainerForm::Resize();
  if (fLoading) return;
  TQvFormPlacement placement = GetFormPlacement(*this);
  fLeft = placement.Left;
  fTop = placement.Top;
  fWidth = placement.Width;
  fHeight = placement.Height;
  fState = placement.State;
}

void TRollForm::SetWaitWinBoard() { vcl::PostMessage(Handle(), WM_QVEXCHANGEWAITBOARD, 0, 0); }

void TRollForm::WMExchangeWaitBoard(vcl::TMessage& M) {
  (void)M;
  if (!fWaitWinBoardExchanged) {
    fOldWaitWinBoard = core::WaitWinManager().Board();
    fWaitWinBoardExchanged = true;
  }
  core::WaitWinManager().SetBoard(fWaitWinBoard, true);
  if (HandleAllocated() && Visible() && CanFocus()) SetFocus();
}

void TRollForm::Activate() {
  TSiteContainerForm::Activate();
  if (fWaitWinBoardExchanged) core::WaitWinManager().SetBoard(fWaitWinBoard, true);
}

void TRollForm::DoClose(vcl::TCloseAction& Action) {
  TSiteContainerForm::DoClose(Action);
  if (fWaitWinBoardExchanged) core::WaitWinManager().SetBoard(fOldWaitWinBoard, true);
}

void TQvRollPopupContainer::PlaceSiteComponent(vcl::Integer AKind, vcl::TComponent* AComponent) {
  if (AKind == 4) fPanel->SetControl(dynamic_cast<vcl::TControl*>(AComponent));
}

TRollPopupForm::TRollPopupForm(vcl::TComponent* AOwner) : TRollForm(AOwner) {
  SetCaption(u"RollPopupForm");
  SetBorderStyle(vcl::bsSizeToolWin);
  SetClientSize(339, 294);
  core::SetMinSizeConstraints(Constraints(), 1);
  fState = 1;
}

vcl::IPtr<core::IQvSiteContainer> TRollPopupForm::CreateContainer() {
  vcl::IPtr<core::IQvSiteContainer> container = vcl::New<TQvRollPopupContainer>(this);
  vcl::IPtr<dynsql::IQvRollInjection> injection;
  if (vcl::Supports(container.get(), injection)) injection->SetRoll(fRoll);
  return container;
}

void TRollPopupForm::PropertiesLoaded(core::TQvParameters* AParams) {
  vcl::Integer width = 0, height = 0;
  vcl::IPtr<core::IQvRollSite> rollSite;
  if (fContainer && fContainer->GetSite() && vcl::Supports(fContainer->GetSite().get(), rollSite))
    rollSite->GetDefaultSmallSize(width, height);
  fWidth = AParams->ParamAsInteger(u"SmallWidth", width);
  fHeight = AParams->ParamAsInteger(u"SmallHeight", height);
}

void TRollPopupForm::PropertiesSaving(core::TQvParameters* AParams) {
  AParams->GetOrCreateParam(core::dtInteger, u"SmallWidth")->SetAsInteger(fWidth);
  AParams->GetOrCreateParam(core::dtInteger, u"SmallHeight")->SetAsInteger(fHeight);
}

}  // namespace businessui
