// The bases of the platform's modal dialogs.
#include "components/ModalDialog.h"

#include <utility>

#include "backend/TCPComm.h"
#include "base/ComponentWatch.h"
#include "components/ComponentsTexts.h"
#include "components/FormHooks.h"
#include "components/FrameController.h"
#include "components/QCLMessageBox.h"
#include "core/QvError.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

// ---- TQvCustomModalDialog --------------------------------------------------------------------------

TQvCustomModalDialog::TQvCustomModalDialog(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetCaption(SFilterCaption);
  SetBounds(0, 0, 480, 320);  // a frame to take off first: the client size is exact then
  SetClientSize(331, 162);
  SetColor(vcl::clBtnFace);
  SetPosition(vcl::poScreenCenter);
  FFrameController = TQvFrameController::NewController();
  AfterCreate();
}

// The member is emptied before Dispose runs, so whatever Dispose calls back into finds a null
// controller instead of one half taken down.
TQvCustomModalDialog::~TQvCustomModalDialog() {
  // The frames go before the dialog's controls they are docked in.
  if (auto controller = std::exchange(FFrameController, nullptr))
    if (auto disposable = controller.As<qrl::IQvDisposable>()) disposable->Dispose();
}

// The dialog works on its own clone while the frame controller gets the caller's context.
// ContextInitialized comes last, so an override finds the context, the parameter list and the
// application context in place. With a null AContext, FContext is cleared but FAppContext keeps
// its value.
void TQvCustomModalDialog::InitContext(const vcl::IPtr<core::IQvContext>& AContext) {
  FContext = AContext ? core::CloneContextWithClass(AContext) : nullptr;
  if (!FLoadPars) FLoadPars = std::make_unique<core::TQvParameters>();
  if (auto contextual = FFrameController.As<core::IQvContextualObject2>()) contextual->InitContext(AContext);
  if (AContext) ConnectToAppContext(AContext->GetAppContext());
  ContextInitialized();
}

void TQvCustomModalDialog::ConnectToAppContext(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) {
  FAppContext = AAppContext;
  if (auto connectable = FFrameController.As<qrl::IQvAppContext2>()) connectable->ConnectToAppContext(AAppContext);
}

vcl::IPtr<qrl::IQvApplicationContext> TQvCustomModalDialog::GetAppContext() {
  // An application context connected earlier wins; the one of FContext is looked up only while
  // none is held, and is then kept for later calls.
  if (!FAppContext && FContext) FAppContext = FContext->GetAppContext();
  if (!FAppContext) throw core::QvError(qeAppContextMissing, SAppContextMissing, core::esFatal);
  return FAppContext;
}

vcl::IPtr<core::IQvObjectSpace> TQvCustomModalDialog::GetObjectSpace() {
  VCL_ASSERT_MSG(FContext, u"The dialog has no context");
  return FContext->GetObjectSpace();
}

void TQvCustomModalDialog::DialogLoadProperties() {
  if (!UsesProperties() || FPropertyLoaded) return;
  // Set before the loading, so a nested call or a later showing does not load again, even when
  // LoadProperties throws.
  FPropertyLoaded = true;
  LoadProperties();
}

void TQvCustomModalDialog::DoShow() {
  if (!vcl::Survives(this, [this] { DialogLoadProperties(); })) return;
  // A frame's form may close the dialog for good as it is made: the showing ends there.
  if (const vcl::IPtr<IQvFrameController> frames = FFrameController) {
    frames->SetIsInteractive(true);
    // The lambda uses the local reference, not the member: the controller stays alive through
    // FormShow even if the dialog is destroyed meanwhile.
    if (!vcl::Survives(this, [&frames] { frames->FormShow(); })) return;
  }
  vcl::TForm::DoShow();
}

void TQvCustomModalDialog::WMQvRedraw(vcl::TMessage& M) {
  (void)M;
  // Reading Handle would create the window, so a dialog without one is left alone.
  if (HandleAllocated()) vcl::RedrawWithChildren(Handle(), true);
}

bool TQvCustomModalDialog::CloseQuery() {
  // Saving comes before the base is asked, so the settings are stored even when the close is then
  // refused. A backend::ETCPError leaves from here and the base is not asked.
  if (UsesProperties()) SaveProperties();
  return vcl::TForm::CloseQuery();
}

vcl::TCustomForm* TQvCustomModalDialog::MessageParentForm() {
  if (Visible()) return this;
  if (FParentForm) return FParentForm;
  if (auto* hosted = dynamic_cast<IQvHostedForm*>(Owner())) return hosted->GetHostForm(true);
  return nullptr;
}

Integer TQvCustomModalDialog::MessageDialog(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                                            core::TMsgDlgButtons AButtons, Integer ADefault,
                                            core::TMsgDlgParams AParams, bool AWithBeep) {
  return QCLMessageBox::Show(ACaption, AText, AType, AButtons, ADefault, AParams, AWithBeep, MessageParentForm(), 0);
}

void TQvCustomModalDialog::ShowMessage(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                                       bool AWithBeep) {
  QCLMessageBox::Show(ACaption, AText, AType, core::mdbOk, 0, 0, AWithBeep, MessageParentForm(), 0);
}

// A dialog named "ModalDialog" gets the key "CustModalDlg\ModalDialog\". Renaming a dialog
// therefore loses its stored settings unless GetPropertiesName is overridden.
String TQvCustomModalDialog::GetPropertiesKey() { return u"CustModalDlg\\" + GetPropertiesName() + u"\\"; }

String TQvCustomModalDialog::GetPropertiesName() { return Name(); }

bool TQvCustomModalDialog::StoresFormSize() {
  return BorderStyle() == vcl::bsSizeable || BorderStyle() == vcl::bsSizeToolWin;
}

bool TQvCustomModalDialog::UsesProperties() { return true; }

void TQvCustomModalDialog::LoadProperties() {
  if (!FContext) return;
  core::TQvParameters params;
  try {
    vcl::IPtr<core::IQvCompanyCache> cache = FContext->GetCompanyCache();
    if (cache) cache->LoadProperties(GetPropertiesKey(), &params);
  } catch (const std::exception&) {
    // What cannot be read counts as nothing stored.
    params.Clear();
  }
  try {
    // False means that the dialog was destroyed while its settings were applied. Only the local
    // list may be used then, so the method leaves before it touches a member.
    if (!vcl::Survives(this, [&] { LoadingProperties(params); })) return;
    PropertiesLoaded();
    if (!FLoadPars) FLoadPars = std::make_unique<core::TQvParameters>();
    // The stored list becomes the baseline that SaveProperties compares with. It is taken only
    // after the loading succeeded; after a failure the earlier baseline stays.
    FLoadPars->Assign(&params);
  } catch (const backend::ETCPError&) {
    // Handlers are tried in order, so this one has to stand before the general vcl::Exception
    // handler.
    throw;  // a lost backend connection is never hidden behind the settings message
  } catch (const vcl::Exception&) {
    ShowMessage(SErrorCaption, SSettingsLoadFailed, core::mdError, false);
  }
}

void TQvCustomModalDialog::SaveProperties() {
  if (!FContext) return;
  try {
    core::TQvParameters params;
    SavingProperties(params);
    // An unchanged list ends the method here, without a write to the company cache.
    if (FLoadPars && core::SameParameters(&params, FLoadPars.get())) return;
    if (vcl::IPtr<core::IQvCompanyCache> cache = FContext->GetCompanyCache())
      cache->SaveProperties(GetPropertiesKey(), &params);
    // The baseline moves only after the write. If the write throws, the old one stays, and the
    // next close sees the difference and tries again.
    if (!FLoadPars) FLoadPars = std::make_unique<core::TQvParameters>();
    FLoadPars->Assign(&params);
  } catch (const backend::ETCPError&) {
    throw;
  } catch (const vcl::Exception&) {
    ShowMessage(SErrorCaption, SSettingsSaveFailed, core::mdError, false);
  }
}

void TQvCustomModalDialog::LoadingProperties(core::TQvParameters& AParams) {
  if (core::TQvParameter* edits = AParams.ParamByName(u"RollComboEdits"); edits && edits->AsList())
    if (const auto load = FormHooks().LoadRollComboEdits)
      // An edit's OnChange may close the dialog for good as its layout comes back.
      if (!vcl::Survives(this, [&] { load(*edits->AsList(), *this, u""); })) return;
  if (StoresFormSize()) {
    // A size as large as the screen, or of no pixels (a damaged entry: the dialog would open as
    // nothing), leaves the designed one.
    const auto fits = [](const core::TQvParameter* AStored, Integer AScreen) {
      // Both ends are excluded: on a screen 1080 pixels high a stored height of 1079 is taken,
      // while 1080 and 0 are not. A missing parameter is refused before its value is read.
      return AStored && AStored->AsInteger() > 0 && AStored->AsInteger() < AScreen;
    };
    // Height and width are judged separately, so one damaged value does not discard the other.
    if (core::TQvParameter* height = AParams.ParamByName(u"FH"); fits(height, vcl::Screen()->Height()))
      SetHeight(height->AsInteger());
    if (core::TQvParameter* width = AParams.ParamByName(u"FW"); fits(width, vcl::Screen()->Width()))
      SetWidth(width->AsInteger());
  }
  if (auto frames = FFrameController.As<IQvFrame>()) frames->LoadProperties(&AParams);
}

void TQvCustomModalDialog::SavingProperties(core::TQvParameters& AParams) {
  if (StoresFormSize()) {
    // The normal size: a maximised dialog comes back at the size it had before.
    const vcl::TRect normal = NormalBounds();
    // For a maximised dialog whose normal bounds are 480 wide and 320 high, FH becomes 320 and FW
    // 480. LoadingProperties reads the same two names.
    AParams.GetOrCreateParam(core::dtInteger, u"FH")->SetAsInteger(normal.Height());
    AParams.GetOrCreateParam(core::dtInteger, u"FW")->SetAsInteger(normal.Width());
  }
  // The code-list combo edits keep their settings here (the business controls' library serves them).
  core::TQvParameters* edits = AParams.GetOrCreateParam(core::dtList, u"RollComboEdits")->AsList();
  // The list entry is created whether or not a save hook is set; without a hook it is simply not
  // filled here.
  if (const auto save = FormHooks().SaveRollComboEdits; save && edits) save(*edits, *this, u"");
  if (auto frames = FFrameController.As<IQvFrame>()) frames->SaveProperties(&AParams);
}

// ---- TModalDialog ----------------------------------------------------------------------------------

TModalDialog::TModalDialog(vcl::TComponent* AOwner) : TQvCustomModalDialog(AOwner) {
  SetName(u"ModalDialog");
  SetCaption(u"ModalDialog");
  SetBorderStyle(vcl::bsDialog);
  SetClientSize(320, 308);
  // The form sees keys before the focused control does, which lets KeyUp answer F1 wherever the
  // focus is.
  SetKeyPreview(true);

  pnBottom = new TQvPanel(this);
  pnBottom->SetName(u"pnBottom");
  pnBottom->SetParent(this);
  pnBottom->SetCaption(u"");
  pnBottom->SetBounds(0, 275, 320, 33);
  pnBottom->SetAlign(vcl::alBottom);
  pnBottom->SetTabOrder(1);
  pnBottom->SetBottomInModalDialog(true);

  pnButtons = new TQvPanel(this);
  pnButtons->SetName(u"pnButtons");
  pnButtons->SetParent(pnBottom);
  pnButtons->SetCaption(u"");
  // Three buttons of 75 pixels start at 0, 81 and 162, leaving gaps of 6. The last ends at 237, 6
  // pixels before the panel's edge at 243.
  pnButtons->SetBounds(77, 0, 243, 33);
  pnButtons->SetAlign(vcl::alRight);
  btnOK = new TQvButton(this);
  btnOK->SetName(u"btnOK");
  btnOK->SetParent(pnButtons);
  btnOK->SetBounds(0, 5, 75, 23);
  btnOK->SetCaption(u"&OK");
  btnOK->SetDefault(true);
  // OK gets a handler and no modal result of its own, because btnOKClick must first move the
  // focus. Storno below carries mrCancel directly and needs no handler.
  btnOK->OnClick = vcl::TNotifyEvent(this, &TModalDialog::btnOKClick);
  btnCancel = new TQvButton(this);
  btnCancel->SetName(u"btnCancel");
  btnCancel->SetParent(pnButtons);
  btnCancel->SetBounds(81, 5, 75, 23);
  btnCancel->SetCaption(SCancelButton);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(vcl::mrCancel);
  btnHelp = new TQvButton(this);
  btnHelp->SetName(u"btnHelp");
  btnHelp->SetParent(pnButtons);
  btnHelp->SetBounds(162, 5, 75, 23);
  btnHelp->SetCaption(SHelpButton);
  btnHelp->OnClick = vcl::TNotifyEvent(this, &TModalDialog::btnHelpClick);

  pnClient = new TQvPanel(this);
  pnClient->SetName(u"pnClient");
  pnClient->SetParent(this);
  pnClient->SetCaption(u"");
  pnClient->SetBevelOuter(vcl::bvNone);
  pnClient->SetBorderWidth(5);
  pnClient->SetAlign(vcl::alClient);
  // Created last but first in the tab order, so the focus enters the content before the button
  // bar.
  pnClient->SetTabOrder(0);

  // FHelpContext starts at 0, so -1 counts as a change and hides the Help button. The call needs
  // btnHelp and pnBottom and must stay after their creation.
  SetHelpContext(-1);
}

void TModalDialog::SetHelpContext(Integer AValue) {
  // An equal value skips the new layout. Going from 3 to 5 keeps the button visible, and from 3 to
  // -1 hides it and closes the gap.
  if (AValue == FHelpContext) return;
  FHelpContext = AValue;
  btnHelp->SetVisible(AValue >= 0);
  ActualizeButtonsPanel();
}

void TModalDialog::ActualizeButtonsPanel() { pnBottom->BottomInModalDialogAdjust(); }

void TModalDialog::HideCancel() {
  btnCancel->Hide();
  ActualizeButtonsPanel();
}

void TModalDialog::ShowHelp() {
  // The help topics belong to the host's help system, which this module does not have.
}

void TModalDialog::btnHelpClick(vcl::TObject*) { ShowHelp(); }

// Pressing Enter triggers the default button without moving the focus, so the edited control would
// not be left before the close. Taking the focus here makes its exit handling run first.
void TModalDialog::btnOKClick(vcl::TObject*) {
  // A control that refuses to give up the focus keeps the dialog open; one whose OnExit closes the
  // dialog for good ends it, and nothing of it is touched then.
  if (!btnOK->TakeFocus()) return;
  // An exit handler may have sent the focus elsewhere; the dialog closes with OK only when the
  // focus really ended on the button.
  if (ActiveControl() == btnOK) SetModalResult(vcl::mrOk);
}

// For callers that want a plain answer. CloseQuery calls Validate directly instead, so there an
// exception reaches the caller.
bool TModalDialog::DoValidate() {
  try {
    return Validate();
  } catch (const std::exception&) {
    return false;
  }
}

bool TModalDialog::CloseQuery() {
  // The dialog's own OnCloseQuery may refuse the close, or free the dialog: neither is validated.
  bool canClose = false;
  // The base also saves the properties, so they are stored before Validate is asked, even if it
  // then refuses. The result is read only when the dialog still exists.
  if (!vcl::Survives(this, [&] { canClose = TQvCustomModalDialog::CloseQuery(); }) || !canClose) return false;
  // Validate runs only for mrOk; a cancelled dialog closes with invalid input.
  return !(ModalResult() == vcl::mrOk && !Validate());
}

void TModalDialog::FillComboBox(TQCLCustComboBox* ACombo, std::span<const vcl::String> AItems, Integer AItemIndex) {
  if (!ACombo) return;
  FillComboBoxItems(*ACombo, AItems, false);
  // The index refers to the new items, so it is set after the filling.
  ACombo->SetItemIndex(AItemIndex);
}

void TModalDialog::DoClose(vcl::TCloseAction& Action) {
  bool keepOpen = false;
  if (ModalResult() == vcl::mrOk)
    OKClosing(keepOpen);
  else
    CancelClosing(keepOpen);
  // Action is overridden only on a refusal; otherwise the value passed in goes on to the base,
  // which runs in either case.
  if (keepOpen) Action = vcl::caNone;
  TQvCustomModalDialog::DoClose(Action);
}

void TModalDialog::KeyUp(vcl::Word& Key, vcl::TShiftState Shift) {
  TQvCustomModalDialog::KeyUp(Key, Shift);
  // The base has run first, so a handler that set Key to 0 there suppresses the help. F1 together
  // with Shift, Ctrl or Alt is left alone.
  if (Key == vcl::VK_F1 && (Shift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt)) == 0) {
    ShowHelp();
    // Marks the key as used up for whoever reads it after this method.
    Key = 0;
  }
}

}  // namespace qcl
