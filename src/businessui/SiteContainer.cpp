#include "businessui/SiteContainer.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "business/BaseObjects.h"
#include "business/ObjectSpaces.h"
#include "components/QvControlsIntf.h"
#include "components/QvMainMenu.h"
#include "runtime/QvLogs.h"
#include "ui/Controls.h"
#include "ui/Menus.h"

namespace businessui {

namespace {

/// The window events of a site (nil when it has none).
vcl::IPtr<business::IQvWindowEvents> WindowEventsOf(const vcl::IPtr<core::IQvSite>& ASite) {
  vcl::IPtr<business::IQvWindowEvents> events;
  if (ASite) vcl::Supports(ASite.get(), events);
  return events;
}

/// Every control below AParent, children before their parent, AParent last.
void CollectChildrenFirst(vcl::TControl* AControl, std::vector<vcl::TControl*>& AList) {
  if (auto* win = dynamic_cast<vcl::TWinControl*>(AControl))
    for (vcl::Integer i = 0; i < win->ControlCount(); ++i) CollectChildrenFirst(win->Controls(i), AList);
  AList.push_back(AControl);
}

bool ContainsInTree(const vcl::TControl* ARoot, const vcl::TObject* AObject) {
  if (ARoot == AObject) return true;
  if (auto* win = dynamic_cast<const vcl::TWinControl*>(ARoot))
    for (vcl::Integer i = 0; i < win->ControlCount(); ++i)
      if (ContainsInTree(win->Controls(i), AObject)) return true;
  return false;
}

bool ContainsMenuItem(const vcl::TMenuItem* ARoot, const vcl::TObject* AObject) {
  if (ARoot == AObject) return true;
  for (vcl::Integer i = 0; i < ARoot->Count(); ++i)
    if (ContainsMenuItem(ARoot->Items(i), AObject)) return true;
  return false;
}

void SiteLog(const vcl::String& AText, qrl::TQvFineLogLevel ALevel) {
  qrl::CFxLog::Log(qrl::SiteOperation, ALevel, AText);
}

}  // namespace

bool TrySetFocusIfAssigned(vcl::TWinControl* AControl) {
  if (!AControl || !AControl->CanFocus()) return false;
  AControl->SetFocus();
  return true;
}

// ---- pins ----

void TQvCustomContainerPin::SetActive(bool AValue) {
  if (fActive == AValue) return;
  fActive = AValue;
  ActiveChanged(AValue);
}

TQvContainerPinList::~TQvContainerPinList() {
  Reset();
  fDestroying = true;
  DeleteAll();
}

void TQvContainerPinList::ActiveChanged(bool AActive) {
  for (auto* pin : fPins) pin->SetActive(AActive);
}

void TQvContainerPinList::Reset() {
  TQvCustomContainerPin::Reset();
  if (fDestroying) return;
  if (fAutoDelete)
    DeleteAll();
  else
    for (auto* pin : fPins) pin->Reset();
}

bool TQvContainerPinList::ContainsObject(vcl::TObject* AObject) {
  return std::any_of(fPins.begin(), fPins.end(), [&](auto* pin) { return pin->ContainsObject(AObject); });
}

bool TQvContainerPinList::ContainsControl(vcl::TControl* AControl) {
  return std::any_of(fPins.begin(), fPins.end(), [&](auto* pin) { return pin->ContainsControl(AControl); });
}

vcl::Integer TQvContainerPinList::Add(TQvCustomContainerPin* APin) {
  fPins.push_back(APin);
  return Count() - 1;
}

void TQvContainerPinList::Release(TQvCustomContainerPin* APin) {
  fPins.erase(std::remove(fPins.begin(), fPins.end(), APin), fPins.end());
}

void TQvContainerPinList::Delete(vcl::Integer AIndex) {
  TQvCustomContainerPin* pin = fPins.at(static_cast<std::size_t>(AIndex));
  fPins.erase(fPins.begin() + AIndex);
  delete pin;
}

void TQvContainerPinList::DeleteAll() {
  while (!fPins.empty()) Delete(Count() - 1);
}

TQvControlContainerPin::~TQvControlContainerPin() {
  try {
    Reset();
  } catch (...) {  // a destructor raises nothing; the control stays where it is
  }
}

void TQvControlContainerPin::SetControl(vcl::TControl* AValue) {
  if (fControl == AValue) return;
  SetActive(false);
  fControl = AValue;
  fParent = AValue ? AValue->Parent() : nullptr;
}

void TQvControlContainerPin::Reset() {
  TQvCustomContainerPin::Reset();
  SetControl(nullptr);
}

bool TQvControlContainerPin::ContainsObject(vcl::TObject* AObject) {
  return fControl && ContainsInTree(fControl, AObject);
}

bool TQvControlContainerPin::ContainsControl(vcl::TControl* AControl) { return ContainsObject(AControl); }

void TQvControlContainerPin::ActiveChanged(bool AActive) {
  if (!fControl) return;
  if (AActive) {
    fControl->SetParent(fHostControl);
    return;
  }
  fControl->SetParent(fParent);
  if (!fParent) return;
  std::vector<vcl::TControl*> controls;
  CollectChildrenFirst(fParent, controls);
  for (auto* control : controls) {
    control->Perform(WM_QVCONTROLUNPINNED, 0, 0);
    if (auto* win = dynamic_cast<vcl::TWinControl*>(control)) qcl::TWinControlHelper::RecreateWindow(win);
  }
}

void TQvCustomMenuContainerPin::SetMenu(vcl::TMenu* AValue) {
  if (fMenu == AValue) return;
  SetActive(false);
  fMenu = AValue;
}

void TQvCustomMenuContainerPin::Reset() {
  TQvCustomContainerPin::Reset();
  SetMenu(nullptr);
}

bool TQvCustomMenuContainerPin::ContainsObject(vcl::TObject* AObject) {
  return fMenu && fMenu->Items() && ContainsMenuItem(fMenu->Items(), AObject);
}

TQvMenuContainerPin::TQvMenuContainerPin(qcl::TQvMainMenu* AHostMenu) : TQvCustomMenuContainerPin(AHostMenu) {}

TQvMenuContainerPin::~TQvMenuContainerPin() {
  try {
    Reset();
  } catch (...) {  // a destructor raises nothing
  }
}

void TQvMenuContainerPin::ActiveChanged(bool AActive) {
  if (!Menu()) return;
  auto* host = static_cast<qcl::TQvMainMenu*>(HostMenu());
  if (AActive)
    host->Merge(Menu());
  else
    host->UnMerge();
}

// ---- the container ----

TQvCustomSiteContainer::TQvCustomSiteContainer() : fActiveControl(std::make_unique<business::TQvComponentHolder>()) {}

TQvCustomSiteContainer::~TQvCustomSiteContainer() {
  try {
    SetSite(nullptr);
  } catch (...) {  // destroying never raises out of the unlink
  }
  if (fPins) {
    fPins->Reset();
    fPins->DeleteAll();
  }
}

TQvContainerPinList& TQvCustomSiteContainer::PinList() {
  if (!fPins) fPins = std::make_unique<TQvContainerPinList>(false);
  return *fPins;
}

void TQvCustomSiteContainer::SetPins(std::initializer_list<TQvCustomContainerPin*> APins) {
  TQvContainerPinList& pins = PinList();
  pins.Reset();
  pins.DeleteAll();
  for (auto* pin : APins) pins.Add(pin);
}

void TQvCustomSiteContainer::SetSite(const vcl::IPtr<core::IQvSite>& AValue) {
  const vcl::String name = ClassName() + u".SetSite";
  SiteLog(name, qrl::llEnter);
  vcl::TScopeExit leave([&name] { SiteLog(name, qrl::llLeave); });
  if (fConnecting || AValue == fSite) return;
  fConnecting = true;
  vcl::TScopeExit done([this] { fConnecting = false; });
  if (fSite) {
    BeforeUnlink();
    vcl::IPtr<core::IQvSite> old = fSite;
    old->SetContainer(nullptr);
  }
  fSite = AValue;
  if (!AValue) return;
  try {
    AValue->SetContainer(vcl::IPtr<core::IQvSiteContainer>(static_cast<core::IQvSiteContainer*>(this)));
    if (qrl::SiteOperation && qrl::SiteOperation->Active()) {
      SiteLog(name + u".Link", qrl::llEnter);
      auto* object = dynamic_cast<vcl::TObject*>(AValue.get());
      qrl::CFxLog::Log(qrl::SiteOperation, qrl::llText, u"FormClass: %s",
                       {object ? object->ClassName() : vcl::String()});
    }
    AfterLink();
    SiteLog(name + u".Link", qrl::llLeave);
  } catch (...) {
    // The site could not be shown here: it lets the container go and destroys its form, and the
    // container forgets it, so that nothing later talks to the dead site.
    fSite = nullptr;
    try {
      AValue->SetContainer(nullptr);
    } catch (...) {  // its failure is not the one the caller needs to see
    }
    AValue->DestroyForm(true);
    throw;
  }
}

void TQvCustomSiteContainer::AfterLink() {
  fSite->EnumComponents(-1, [this](vcl::Integer AKind, vcl::TComponent* AComponent) {
    PlaceSiteComponent(AKind, AComponent);
  });
  fSite->AfterContainerLink();
}

void TQvCustomSiteContainer::BeforeUnlink() {
  if (fVisible) SetVisible(false);
  fSite->BeforeContainerUnlink();
  if (fPins) fPins->Reset();
  fClosePrepared = false;
  fActiveControl->SetComponent(nullptr);
}

void TQvCustomSiteContainer::GetDefaultSize(vcl::Integer& AWidth, vcl::Integer& AHeight) {
  if (fSite) {
    fSite->GetDefaultSize(AWidth, AHeight);
  } else {
    AWidth = 0;
    AHeight = 0;
  }
}

core::TQvSiteContainerStatus TQvCustomSiteContainer::GetStatus() {
  core::TQvSiteContainerStatus status = 0;
  if (fSite) status |= core::scActive;
  if (fVisible) status |= core::scVisible;
  if (fFocused) status |= core::scFocused;
  return status;
}

vcl::String TQvCustomSiteContainer::GetCaption() { return fSite ? fSite->GetCaption() : vcl::String(u"Prázdný"); }

vcl::TWinControl* TQvCustomSiteContainer::GetActiveControl() {
  if (fFocused) return GetFocusedControl();
  return dynamic_cast<vcl::TWinControl*>(fActiveControl->Component());
}

void TQvCustomSiteContainer::SetActiveControl(vcl::TWinControl* AValue) {
  if (!AValue) return;
  if (fFocused)
    qcl::TWinControlHelper::ShowAndFocus(AValue);
  else if (fPins && fPins->ContainsObject(AValue))
    fActiveControl->SetComponent(AValue);
}

void TQvCustomSiteContainer::SetVisible(bool AValue) {
  if (fVisible == AValue) return;
  if (!AValue && fFocused) SetFocused(false);
  fVisible = AValue;
  if (!AValue && fSite)
    if (auto events = WindowEventsOf(fSite)) events->Hide();
  BeforePinsSwitch();
  {
    vcl::TScopeExit after([this] { AfterPinsSwitch(); });
    if (fPins) fPins->SetActive(AValue);
  }
  if (AValue && fSite)
    if (auto events = WindowEventsOf(fSite)) events->Show();
}

void TQvCustomSiteContainer::SetFocused(bool AValue) {
  if (fFocused == AValue) return;
  if (AValue && !fVisible) SetVisible(true);
  fFocused = AValue;
  if (!fSite) return;
  auto events = WindowEventsOf(fSite);
  if (AValue) {
    if (events) events->Activate();
    auto* remembered = dynamic_cast<vcl::TWinControl*>(fActiveControl->Component());
    if (remembered) {
      TrySetFocusIfAssigned(remembered);
    } else if (!fActiveControl->Component() && !fActiveControl->ComponentName().empty()) {
      auto* found = dynamic_cast<vcl::TWinControl*>(
          FindControl(fActiveControl->ComponentName(), fActiveControl->ComponentClass()));
      TrySetFocusIfAssigned(found);
    }
  } else {
    fActiveControl->SetComponent(GetFocusedControl());
    if (events) events->Deactivate();
  }
}

bool TQvCustomSiteContainer::CanCloseSiteNow() {
  bool canClose = true;
  if (fSite)
    if (auto events = WindowEventsOf(fSite)) {
      events->CloseQuery(canClose);
      if (canClose) canClose = !GetFrozen();
    }
  fClosePrepared = canClose;
  return canClose;
}

void TQvCustomSiteContainer::CloseSite() {
  vcl::IPtr<core::IQvSiteContainer> keepAlive(static_cast<core::IQvSiteContainer*>(this));
  if (!fSite) return;
  if (fRoll && !fRoll->GetRollSite()) {
    if (fClosePrepared || CanCloseSiteNow()) {
      vcl::IPtr<core::IQvSite> site = fSite;
      vcl::IPtr<dynsql::IQvRoll> roll = fRoll;
      roll->SetRollSite(site);
      SetSite(nullptr);
      vcl::IPtr<core::IQvRollSite> rollSite;
      if (auto kept = roll->GetRollSite(); kept && vcl::Supports(kept.get(), rollSite)) rollSite->StopDetailed();
    }
  }
  if (fSite && (fClosePrepared || CanCloseSiteNow())) {
    vcl::IPtr<core::IQvSite> site = fSite;
    site->SetContainer(nullptr);
    site->Close();
  }
}

}  // namespace businessui
