#include "businessui/SiteContainerForm.h"

#include <utility>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "business/ObjectSpaces.h"
#include "businessui/BusinessUITexts.h"
#include "businessui/CtlFunc.h"
#include "components/QCLControls.h"
#include "components/QvMainMenu.h"
#include "core/Params.h"
#include "core/QvError.h"
#include "runtime/QRLGuid.h"
#include "ui/Menus.h"
#include "ui/WindowHandles.h"

namespace businessui {

namespace {

/// The site's context, when it offers one.
vcl::IPtr<core::IQvContext> ContextOf(const vcl::IPtr<core::IQvSite>& ASite) {
  vcl::IPtr<core::IQvContextualObject> contextual;
  if (ASite && vcl::Supports(ASite.get(), contextual)) return contextual->GetContext();
  return nullptr;
}

}  // namespace

// ---- the container ----

TQvFormSiteContainer::TQvFormSiteContainer(TSiteContainerForm* AForm)
    : FForm(AForm),
      FMenu(new TQvMenuContainerPin(AForm->mnuMenu)),
      FPanel(new TQvControlContainerPin(AForm->pnPanel)),
      FStatusbar(new TQvControlContainerPin(AForm->pnStatusbar)) {
  SetPins({FMenu, FPanel, FStatusbar});
}

TQvFormSiteContainer::~TQvFormSiteContainer() {
  try {
    SetSite(nullptr);  // while this class's unlink still runs
  } catch (...) {      // destroying never raises out of the unlink
  }
  // A container whose site had let go already was not unlinked above: its form must not keep it.
  if (FForm && FForm->FContainer == this) FForm->FContainer = nullptr;
  if (FForm && FForm->FUnlinking == this) FForm->FUnlinking = nullptr;
}

void TQvFormSiteContainer::PlaceSiteComponent(vcl::Integer AKind, vcl::TComponent* AComponent) {
  switch (AKind) {
    case 0: FMenu->SetMenu(dynamic_cast<vcl::TMenu*>(AComponent)); break;
    case 1: FPanel->SetControl(dynamic_cast<vcl::TControl*>(AComponent)); break;
    case 2: FStatusbar->SetControl(dynamic_cast<vcl::TControl*>(AComponent)); break;
    default: break;
  }
}

void TQvFormSiteContainer::AfterLink() {
  TQvCustomSiteContainer::AfterLink();
  if (FForm) FForm->ContainerLinked(this);
}

void TQvFormSiteContainer::LeaveForm() noexcept {
  // Hidden while the form's hosts still live: the menu leaves the form's main menu and the panels
  // go back to the site's form instead of going with the hosts.
  try {
    SetVisible(false);
  } catch (...) {  // the form is being freed: it goes on
  }
  // Nothing is shown in the freed form again, however the container is shown later.
  if (TQvContainerPinList* pins = Pins()) {
    try {
      pins->Reset();
    } catch (...) {  // as above
    }
  }
  FForm.Set(nullptr);
}

void TQvFormSiteContainer::BeforeUnlink() {
  vcl::TScopeExit unlinked([this] {
    if (FForm && FForm->FUnlinking == this) FForm->FUnlinking = nullptr;
  });
  if (FForm) FForm->ContainerUnlinked(this);
  TQvCustomSiteContainer::BeforeUnlink();
}

void TQvFormSiteContainer::BeforePinsSwitch() {
  if (!FForm) return;
  vcl::TControl* bar = FStatusbar->Control();
  // The pins switch to the state just set: a status bar shows only while the container is visible.
  FForm->pnStatusbar->SetHeight(Visible() && bar ? bar->Height() : 0);
}

vcl::TWinControl* TQvFormSiteContainer::GetFocusedControl() { return FForm ? FForm->ActiveControl() : nullptr; }

vcl::TControl* TQvFormSiteContainer::FindControl(const vcl::String& AName, vcl::TClass AClass) {
  return FForm ? FindControlByName(FForm.Get(), AName, AClass) : nullptr;
}

vcl::TMenuItem* TQvFormSiteContainer::MenuItemByName(const vcl::String& AName) {
  if (!Visible() && FMenu->Menu())
    if (auto* item = FindMenuItemByName(AName, FMenu->Menu()->Items())) return item;
  return FForm ? FindMenuItemByName(AName, FForm->mnuMenu->Items()) : nullptr;
}

void TQvFormSiteContainer::PostNotify(vcl::Integer ACode) {
  if (FForm) vcl::PostMessage(FForm->Handle(), WM_QVSITENOTIFY, static_cast<vcl::WPARAM>(ACode), 0);
}

void TQvFormSiteContainer::UpdateContainer() {
  if (FForm && FSite) FForm->FHelpContext = FSite->GetHelpContext();
}

void TQvFormSiteContainer::Freeze(const vcl::String& AUserCaption, const std::function<void()>& AUserEvent) {
  (void)AUserCaption;
  (void)AUserEvent;
  if (FFrozen) throw core::QvError(4700, u"SiteContainerAlreadyFrozen", core::esSerious);
  FFrozen = true;
  if (!FForm) return;
  FFormHostDockSiteEnabled = FForm->Enabled();
  FForm->SetEnabled(false);
  FPanelHostControlEnabled = FForm->pnPanel->Enabled();
  FForm->pnPanel->SetEnabled(false);
  FStatusbarHostControlEnabled = FForm->pnStatusbar->Enabled();
  FForm->pnStatusbar->SetEnabled(false);
}

void TQvFormSiteContainer::UnFreeze() {
  if (FForm) {
    FForm->SetEnabled(FFormHostDockSiteEnabled);
    FForm->pnPanel->SetEnabled(FPanelHostControlEnabled);
    FForm->pnStatusbar->SetEnabled(FStatusbarHostControlEnabled);
  }
  FFrozen = false;
}

// ---- the form ----

TSiteContainerForm::TSiteContainerForm(vcl::TComponent* AOwner) : vcl::TForm(AOwner) {
  SetCaption(u"SiteContainerForm");
  SetClientSize(366, 309);
  SetKeyPreview(true);
  mnuMenu = new qcl::TQvMainMenu(this);
  mnuMenu->SetName(u"mnuMenu");
  pnStatusbar = new qcl::TQvPanel(this);
  pnStatusbar->SetName(u"pnStatusbar");
  pnStatusbar->SetCaption(u"");
  pnStatusbar->SetHeight(19);
  pnStatusbar->SetAlign(vcl::alBottom);
  pnStatusbar->SetParent(this);
  pnPanel = new qcl::TQvPanel(this);
  pnPanel->SetName(u"pnPanel");
  pnPanel->SetCaption(u"");
  pnPanel->SetAlign(vcl::alClient);
  pnPanel->SetParent(this);
  OnCloseQuery = vcl::TCloseQueryEvent(this, &TSiteContainerForm::FormCloseQuery);
  OnKeyDown = vcl::TKeyEvent(this, &TSiteContainerForm::FormKeyDown);
  OnKeyUp = vcl::TKeyEvent(this, &TSiteContainerForm::FormKeyUp);
  OnKeyPress = vcl::TKeyPressEvent(this, &TSiteContainerForm::FormKeyPress);
  OnShortCut = vcl::TShortCutEvent(this, &TSiteContainerForm::FormShortCut);
  OnHide = vcl::TNotifyEvent(this, &TSiteContainerForm::FormHide);
}

TSiteContainerForm::~TSiteContainerForm() { ReleaseContainer(); }

void TSiteContainerForm::DestroyingStarted() noexcept {
  ReleaseContainer();  // while the hosts still live
  vcl::TForm::DestroyingStarted();
}

void TSiteContainerForm::ReleaseContainer() noexcept {
  // Freed while the container unlinks its site: the container goes on without this form.
  if (FUnlinking) std::exchange(FUnlinking, nullptr)->LeaveForm();
  if (!FContainer) return;
  vcl::IPtr<core::IQvSiteContainer> keep(static_cast<core::IQvSiteContainer*>(FContainer));
  try {
    FContainer->CloseSite();
  } catch (...) {  // a form being freed raises nothing
  }
  if (FContainer) {
    // the site did not let go: the container stays alive with it, without this form
    FContainer->LeaveForm();
    FContainer = nullptr;
  }
}

void TSiteContainerForm::InitSite(const vcl::IPtr<core::IQvSite>& ASite, const vcl::String& ASiteCommand) {
  // Without a site there is nothing to show: the site shown now stays.
  if (!ASite) throw vcl::EArgumentNilException(SSiteMissing);
  if (FContainer) FContainer->SetSite(nullptr);
  vcl::IPtr<core::IQvSiteContainer> container = CreateContainer();
  FSiteCommand = ASiteCommand;
  ASite->SetContainer(container);
}

vcl::IPtr<core::IQvSiteContainer> TSiteContainerForm::CreateContainer() {
  return vcl::New<TQvFormSiteContainer>(this);
}

void TSiteContainerForm::ContainerLinked(TQvFormSiteContainer* AContainer) {
  FContainer = AContainer;
  LoadProperties();
}

void TSiteContainerForm::ContainerUnlinked(TQvFormSiteContainer* AContainer) {
  FUnlinking = AContainer;
  {
    // The container goes whatever the save does: a failed save reaches the caller, and the form
    // keeps no pointer to a container that may be freed next.
    vcl::TScopeExit forget([this] { FContainer = nullptr; });
    SaveProperties();
  }
  if (!FClosing) Close();
}

vcl::String TSiteContainerForm::GetPropertiesKey() {
  vcl::TGUID clsid{};
  vcl::IPtr<qrl::IQvCOMObject> com;
  if (FContainer && FContainer->GetSite() && vcl::Supports(FContainer->GetSite().get(), com)) clsid = com->GetCOMCLSID();
  return GetPropertiesName() + u"\\" + qrl::QRLGuid::Pack(clsid);
}

vcl::IPtr<core::IQvCompanyCache> TSiteContainerForm::CompanyCache() {
  if (!FContainer) return nullptr;
  vcl::IPtr<core::IQvContext> context = ContextOf(FContainer->GetSite());
  return context ? context->GetCompanyCache() : nullptr;
}

void TSiteContainerForm::LoadProperties() {
  core::TQvParameters params;
  if (auto cache = CompanyCache()) cache->LoadProperties(GetPropertiesKey(), &params);
  PropertiesLoaded(&params);
}

void TSiteContainerForm::SaveProperties() {
  core::TQvParameters params;
  PropertiesSaving(&params);
  if (!FContainer) return;
  if (auto cache = CompanyCache()) cache->SaveProperties(GetPropertiesKey(), &params);
}

void TSiteContainerForm::DoShow() {
  vcl::TForm::DoShow();
  if (!FContainer) return;
  vcl::IPtr<core::IQvSiteContainer> keep(static_cast<core::IQvSiteContainer*>(FContainer));
  // The site's handlers may free the form: nothing of it is touched afterwards.
  if (!vcl::Survives(this, [&] { FContainer->SetVisible(true); })) return;
  if (vcl::IPtr<core::IQvSite> site = FContainer ? FContainer->GetSite() : nullptr) {
    if (!vcl::Survives(this, [&] { site->ApplySiteCommand(FSiteCommand); })) return;
    if (!vcl::Survives(this, [&] { site->OpenDone(); })) return;
  }
  // The site's handlers may have hidden the form again: a hidden form's container takes no focus.
  if (FContainer && Visible()) FContainer->SetFocused(true);
}

void TSiteContainerForm::FormHide(vcl::TObject* Sender) {
  (void)Sender;
  if (!FContainer || FContainer->GetFrozen()) return;
  vcl::IPtr<core::IQvSiteContainer> keep(static_cast<core::IQvSiteContainer*>(FContainer));
  // The site's handlers, and the OnResize of its pieces going home, may free the form: nothing of
  // it is touched afterwards.
  if (!vcl::Survives(this, [&] { FContainer->SetFocused(false); })) return;
  // The site's Deactivate may have shown the form again: its container stays shown with it.
  if (FContainer && !Visible()) FContainer->SetVisible(false);
}

void TSiteContainerForm::FormCloseQuery(vcl::TObject* Sender, bool& CanClose) {
  (void)Sender;
  if (FClosing) return;
  FClosing = true;
  // The site's handlers may free the form: nothing of it is touched afterwards.
  const vcl::TComponentWatch<TSiteContainerForm> alive(this);
  vcl::TScopeExit done([this, &alive] {
    if (alive) FClosing = false;
  });
  if (!FContainer) return;
  vcl::IPtr<core::IQvSiteContainer> keep(static_cast<core::IQvSiteContainer*>(FContainer));
  CanClose = FContainer->CanCloseSiteNow();
  if (CanClose && alive) FContainer->CloseSite();
  // A handler of the closing (one that hears the site's request cancelled, say) may have shown a
  // site in this form again: the form stays open with it instead of hiding it.
  if (CanClose && alive && FContainer && FContainer->GetSite()) CanClose = false;
}

vcl::IPtr<business::IQvWindowEvents> TSiteContainerForm::SiteInput() {
  vcl::IPtr<business::IQvWindowEvents> events;
  if (FContainer && !FContainer->GetFrozen())
    if (auto site = FContainer->GetSite()) vcl::Supports(site.get(), events);
  return events;
}

void TSiteContainerForm::FormKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift) {
  (void)Sender;
  if (auto events = SiteInput()) events->KeyDown(Key, static_cast<business::TQvShiftState>(Shift));
}

void TSiteContainerForm::FormKeyUp(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift) {
  (void)Sender;
  auto events = SiteInput();
  if (!events) return;
  vcl::TCustomForm* mainForm = vcl::Application()->MainForm();
  if (mainForm && mainForm != this && mainForm->OnKeyUp) mainForm->OnKeyUp(mainForm, Key, Shift);
  events->KeyUp(Key, static_cast<business::TQvShiftState>(Shift));
}

void TSiteContainerForm::FormKeyPress(vcl::TObject* Sender, vcl::Char& Key) {
  (void)Sender;
  if (auto events = SiteInput()) events->KeyPress(Key);
}

void TSiteContainerForm::FormShortCut(vcl::TMsg& Msg, bool& Handled) {
  auto events = SiteInput();
  if (!events) return;
  business::TQvWMKey key;
  key.Msg = Msg.message;
  key.CharCode = static_cast<uint16_t>(Msg.wParam);
  key.KeyData = static_cast<int32_t>(Msg.lParam);
  Handled = events->IsShortCut(key);
}

void TSiteContainerForm::WMSiteNotify(vcl::TMessage& M) {
  if (M.WParam == 1) Close();
}

void TSiteContainerForm::WMRedrawAll(vcl::TMessage& M) {
  (void)M;
  if (HandleAllocated()) vcl::RedrawWithChildren(Handle(), false);
}

void TSiteContainerForm::WMHelp(vcl::TMessage& M) {
  if (FContainer && FContainer->GetFrozen()) return;
  Inherited<vcl::TForm>(M);
}

}  // namespace businessui
