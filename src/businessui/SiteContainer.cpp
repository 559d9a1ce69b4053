/*
 * Hosts one site at a time and lends its controls and menus to the host window through pins.
 * SetSite links a site: its components are placed, and the pins carry them into the host when the
 * container becomes visible and back when it is hidden. Focus implies visibility, so
 * SetFocused(true) shows first and SetVisible(false) drops the focus first. CloseSite either hands
 * the site back to its roll for reuse or closes it, after CanCloseSiteNow has agreed. Handlers of
 * the site can call back at many of these steps, which is why the methods guard against re-entry
 * and hold a reference to the container.
 */
#include "businessui/SiteContainer.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "business/BaseObjects.h"
#include "business/ObjectSpaces.h"
#include "businessui/BusinessUITexts.h"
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
  // The root itself counts as contained, and the comparison is by pointer, at any depth.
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

/// Tells a menu pin that its menu is being freed, while the menu is still whole (a component watch
/// only forgets it afterwards).
class TQvPinWatch : public vcl::TComponent {
  VCL_CLASS(TQvPinWatch, vcl::TComponent)
 public:
  explicit TQvPinWatch(std::function<void(vcl::TComponent*)> AOnFreed)
      : vcl::TComponent(nullptr), FOnFreed(std::move(AOnFreed)) {}
  void Watch(vcl::TComponent* AComponent) {
    if (AComponent) AComponent->FreeNotification(this);
  }
  void Forget(vcl::TComponent* AComponent) {
    if (AComponent) AComponent->RemoveFreeNotification(this);
  }
  void Notification(vcl::TComponent* AComponent, vcl::TOperation AOperation) override {
    vcl::TComponent::Notification(AComponent, AOperation);
    // A component can be removed for reasons that do not concern the pin, so the callback compares
    // the pointer with its own menu.
    if (AOperation == vcl::opRemove) FOnFreed(AComponent);
  }

 private:
  std::function<void(vcl::TComponent*)> FOnFreed;
};

bool TrySetFocusIfAssigned(vcl::TWinControl* AControl) {
  // False means that nothing was tried: no control, or one that cannot take the focus now.
  if (!AControl || !AControl->CanFocus()) return false;
  AControl->SetFocus();
  return true;
}

// ---- pins ----

void TQvCustomContainerPin::SetActive(bool AValue) {
  if (FActive == AValue) return;
  // The flag changes before the work, so a nested call with the same value returns at once.
  FActive = AValue;
  ActiveChanged(AValue);
}

TQvContainerPinList::~TQvContainerPinList() {
  Reset();
  FDestroying = true;
  DeleteAll();
}

void TQvContainerPinList::ActiveChanged(bool AActive) {
  for (auto* pin : FPins) pin->SetActive(AActive);
}

void TQvContainerPinList::Reset() {
  TQvCustomContainerPin::Reset();
  if (FDestroying) return;
  // With automatic deletion a reset empties the list. Otherwise the pins stay and only let go of
  // what they hold, ready for the next site.
  if (FAutoDelete)
    DeleteAll();
  else
    for (auto* pin : FPins) pin->Reset();
}

bool TQvContainerPinList::ContainsObject(vcl::TObject* AObject) {
  return std::any_of(FPins.begin(), FPins.end(), [&](auto* APin) { return APin->ContainsObject(AObject); });
}

bool TQvContainerPinList::ContainsControl(vcl::TControl* AControl) {
  return std::any_of(FPins.begin(), FPins.end(), [&](auto* APin) { return APin->ContainsControl(AControl); });
}

vcl::Integer TQvContainerPinList::Add(TQvCustomContainerPin* APin) {
  // The list now owns the pin and will delete it. The pin is not switched to the list's current
  // state; that happens at the next change of it.
  FPins.push_back(APin);
  return Count() - 1;
}

void TQvContainerPinList::Release(TQvCustomContainerPin* APin) {
  // Takes the pin out without deleting it, so ownership passes to the caller. A pin that is not in
  // the list changes nothing.
  FPins.erase(std::remove(FPins.begin(), FPins.end(), APin), FPins.end());
}

void TQvContainerPinList::Delete(vcl::Integer AIndex) {
  // A bad index, negative ones included, throws here before anything is changed. The pin then
  // leaves the list before it is deleted, so the list holds no dangling pointer while the
  // destructor runs.
  TQvCustomContainerPin* pin = FPins.at(static_cast<std::size_t>(AIndex));
  FPins.erase(FPins.begin() + AIndex);
  delete pin;
}

void TQvContainerPinList::DeleteAll() {
  while (!FPins.empty()) Delete(Count() - 1);
}

TQvControlContainerPin::~TQvControlContainerPin() {
  try {
    // Done in this destructor because the virtual ActiveChanged still reaches this class; in the
    // base destructor the control would no longer be moved back.
    Reset();
  } catch (...) {  // a destructor raises nothing; the control stays where it is
  }
}

TQvControlContainerPin::TQvControlContainerPin(vcl::TWinControl* AHostControl) : FHostControl(AHostControl) {}

void TQvControlContainerPin::SetControl(vcl::TControl* AValue) {
  if (FControl.Get() == AValue) return;
  // Deactivating comes first, while FControl and FParent still describe the old control, so that
  // it returns to its own parent.
  SetActive(false);
  FControl.Set(AValue);
  // The parent at this moment is the one the control goes back to, so a control must be passed in
  // while it still sits in its home form.
  FParent.Set(AValue ? AValue->Parent() : nullptr);
}

void TQvControlContainerPin::Reset() {
  TQvCustomContainerPin::Reset();
  SetControl(nullptr);
}

bool TQvControlContainerPin::ContainsObject(vcl::TObject* AObject) {
  return FControl && ContainsInTree(FControl.Get(), AObject);
}

bool TQvControlContainerPin::ContainsControl(vcl::TControl* AControl) { return ContainsObject(AControl); }

void TQvControlContainerPin::ActiveChanged(bool AActive) {
  if (!FControl) return;
  if (AActive) {
    FControl->SetParent(FHostControl);
    return;
  }
  FControl->SetParent(FParent.Get());
  // A control that had no parent is simply left without one, and there is no tree to tell.
  if (!FParent) return;
  std::vector<vcl::TControl*> controls;
  // The whole tree of the home parent is listed before anything is called, because recreating
  // windows can disturb the child lists being walked. For a form F with a panel P that holds an
  // edit E the order is E, P, F.
  CollectChildrenFirst(FParent.Get(), controls);
  for (auto* control : controls) {
    control->Perform(WM_QVCONTROLUNPINNED, 0, 0);
    if (auto* win = dynamic_cast<vcl::TWinControl*>(control)) qcl::TWinControlHelper::RecreateWindow(win);
  }
}

TQvCustomMenuContainerPin::TQvCustomMenuContainerPin(vcl::TMenu* AHostMenu)
    : FHostMenu(AHostMenu), FWatch(std::make_unique<TQvPinWatch>([this](vcl::TComponent* AFreed) {
        if (AFreed != FMenu) return;
        // Its items must not stay in the host with the handlers of a freed form.
        try {
          SetActive(false);
        } catch (...) {  // a freeing goes on; the menu is forgotten all the same
        }
        FMenu = nullptr;
      })) {}

TQvCustomMenuContainerPin::~TQvCustomMenuContainerPin() { FWatch->Forget(FMenu); }

void TQvCustomMenuContainerPin::SetMenu(vcl::TMenu* AValue) {
  if (FMenu == AValue) return;
  // The old menu must be unmerged while FMenu still points to it; only then does the watch move to
  // the new one.
  SetActive(false);
  FWatch->Forget(FMenu);
  FMenu = AValue;
  FWatch->Watch(FMenu);
}

void TQvCustomMenuContainerPin::Reset() {
  TQvCustomContainerPin::Reset();
  SetMenu(nullptr);
}

bool TQvCustomMenuContainerPin::ContainsObject(vcl::TObject* AObject) {
  return FMenu && FMenu->Items() && ContainsMenuItem(FMenu->Items(), AObject);
}

TQvMenuContainerPin::TQvMenuContainerPin(qcl::TQvMainMenu* AHostMenu) : TQvCustomMenuContainerPin(AHostMenu) {}

TQvMenuContainerPin::~TQvMenuContainerPin() {
  try {
    // Reset here for the same reason as in the control pin: ActiveChanged has to reach this class
    // to unmerge the menu.
    Reset();
  } catch (...) {  // a destructor raises nothing
  }
}

void TQvMenuContainerPin::ActiveChanged(bool AActive) {
  if (!Menu()) return;
  // The cast holds because the constructor accepts only a TQvMainMenu as host.
  auto* host = static_cast<qcl::TQvMainMenu*>(HostMenu());
  if (AActive)
    host->Merge(Menu());
  else
    host->UnMerge();
}

// ---- the container ----

TQvCustomSiteContainer::TQvCustomSiteContainer() : FActiveControl(std::make_unique<business::TQvComponentHolder>()) {}

TQvCustomSiteContainer::~TQvCustomSiteContainer() {
  try {
    SetSite(nullptr);
  } catch (...) {  // destroying never raises out of the unlink
  }
  // With no site SetSite returns early and BeforeUnlink does not run, so the pins are reset here
  // too before they are deleted.
  if (FPins) {
    FPins->Reset();
    FPins->DeleteAll();
  }
}

TQvContainerPinList& TQvCustomSiteContainer::PinList() {
  // False turns automatic deletion off: the same pins serve one site after another.
  if (!FPins) FPins = std::make_unique<TQvContainerPinList>(false);
  return *FPins;
}

void TQvCustomSiteContainer::SetPins(std::initializer_list<TQvCustomContainerPin*> APins) {
  TQvContainerPinList& pins = PinList();
  pins.Reset();
  // The former pins are deleted, so none of them may be passed in again. The container owns the
  // new ones.
  pins.DeleteAll();
  for (auto* pin : APins) pins.Add(pin);
}

void TQvCustomSiteContainer::SetSite(const vcl::IPtr<core::IQvSite>& AValue) {
  const vcl::String name = ClassName() + u".SetSite";
  SiteLog(name, qrl::llEnter);
  vcl::TScopeExit leave([&name] { SiteLog(name, qrl::llLeave); });
  // A site that answers SetContainer by calling SetSite again is ignored while a link or unlink is
  // running.
  if (FConnecting || AValue == FSite) return;
  // The old site lets go of this container, perhaps its last holder: it stays until the call ends.
  vcl::IPtr<core::IQvSiteContainer> keepAlive(static_cast<core::IQvSiteContainer*>(this));
  FConnecting = true;
  vcl::TScopeExit done([this] { FConnecting = false; });
  if (FSite) {
    // Runs while FSite is still set, because the hiding and the unlink notice both go to the old
    // site.
    BeforeUnlink();
    vcl::IPtr<core::IQvSite> old = FSite;
    old->SetContainer(nullptr);
  }
  // Set before SetContainer, so that a site calling back during the link already finds itself
  // here.
  FSite = AValue;
  if (!AValue) return;
  try {
    AValue->SetContainer(vcl::IPtr<core::IQvSiteContainer>(static_cast<core::IQvSiteContainer*>(this)));
    if (qrl::SiteOperation && qrl::SiteOperation->Active()) {
      SiteLog(name + u".Link", qrl::llEnter);
      // A site need not be a vcl object; the log then shows an empty class name.
      auto* object = dynamic_cast<vcl::TObject*>(AValue.get());
      qrl::CFxLog::Log(qrl::SiteOperation, qrl::llText, u"FormClass: %s",
                       {object ? object->ClassName() : vcl::String()});
    }
    AfterLink();
    SiteLog(name + u".Link", qrl::llLeave);
  } catch (...) {
    // The site could not be shown here: it lets the container go and destroys its form, and the
    // container forgets it, so that nothing later talks to the dead site.
    FSite = nullptr;
    try {
      AValue->SetContainer(nullptr);
    } catch (...) {  // its failure is not the one the caller needs to see
    }
    AValue->DestroyForm(true);
    throw;
  }
}

void TQvCustomSiteContainer::AfterLink() {
  FSite->EnumComponents(-1, [this](vcl::Integer AKind, vcl::TComponent* AComponent) {
    PlaceSiteComponent(AKind, AComponent);
  });
  // The site is told only after its components have been handed to the container.
  FSite->AfterContainerLink();
}

void TQvCustomSiteContainer::BeforeUnlink() {
  // Hiding comes first, while the site and its controls are still in place. It also drops the
  // focus, which stores the focused control in FActiveControl, so that memory is cleared last or
  // it would pass to the next site.
  if (FVisible) SetVisible(false);
  FSite->BeforeContainerUnlink();
  if (FPins) FPins->Reset();
  // A permission to close belongs to the site that gave it.
  FClosePrepared = false;
  FActiveControl->SetComponent(nullptr);
}

void TQvCustomSiteContainer::GetDefaultSize(vcl::Integer& AWidth, vcl::Integer& AHeight) {
  if (FSite) {
    FSite->GetDefaultSize(AWidth, AHeight);
  } else {
    AWidth = 0;
    AHeight = 0;
  }
}

core::TQvSiteContainerStatus TQvCustomSiteContainer::GetStatus() {
  // The flags add up: a linked site that is hidden gives scActive alone, a shown and focused one
  // all three.
  core::TQvSiteContainerStatus status = 0;
  if (FSite) status |= core::scActive;
  if (FVisible) status |= core::scVisible;
  if (FFocused) status |= core::scFocused;
  return status;
}

vcl::String TQvCustomSiteContainer::GetCaption() {
  return FSite ? FSite->GetCaption() : vcl::String(SEmptySiteCaption);
}

vcl::TWinControl* TQvCustomSiteContainer::GetActiveControl() {
  // While focused the live control is asked for; otherwise the answer is the one remembered for
  // the next SetFocused(true).
  if (FFocused) return GetFocusedControl();
  return dynamic_cast<vcl::TWinControl*>(FActiveControl->Component());
}

void TQvCustomSiteContainer::SetActiveControl(vcl::TWinControl* AValue) {
  if (!AValue) return;
  if (FFocused)
    qcl::TWinControlHelper::ShowAndFocus(AValue);
  else if (FPins && FPins->ContainsObject(AValue))
    FActiveControl->SetComponent(AValue);
}

void TQvCustomSiteContainer::SetVisible(bool AValue) {
  if (FVisible == AValue) return;
  // A moved piece's OnResize may close the form for good, which lets go of this container, perhaps
  // its last holder: it stays until the call ends.
  vcl::IPtr<core::IQvSiteContainer> keepAlive(static_cast<core::IQvSiteContainer*>(this));
  // The focus goes before the pins move, so that the focused control is remembered while it is
  // still in the host.
  if (!AValue && FFocused) SetFocused(false);
  FVisible = AValue;
  if (!AValue && FSite)
    if (auto events = WindowEventsOf(FSite)) events->Hide();
  // The site's handler may have shown the container again (its form shown once more): that call
  // switched the pins in already, and undoing them here would leave the shown form empty.
  if (FVisible != AValue) return;
  BeforePinsSwitch();
  {
    // AfterPinsSwitch runs even when a pin throws, so every BeforePinsSwitch has its counterpart.
    vcl::TScopeExit after([this] { AfterPinsSwitch(); });
    if (FPins) FPins->SetActive(AValue);
  }
  // Show follows the switch and Hide precedes it: in both events the site's pieces are in the
  // host.
  if (AValue && FSite)
    if (auto events = WindowEventsOf(FSite)) events->Show();
}

void TQvCustomSiteContainer::SetFocused(bool AValue) {
  if (FFocused == AValue) return;
  if (AValue && !FVisible) SetVisible(true);
  FFocused = AValue;
  if (!FSite) return;
  auto events = WindowEventsOf(FSite);
  if (AValue) {
    if (events) events->Activate();
    auto* remembered = dynamic_cast<vcl::TWinControl*>(FActiveControl->Component());
    if (remembered) {
      TrySetFocusIfAssigned(remembered);
    } else if (!FActiveControl->Component() && !FActiveControl->ComponentName().empty()) {
      // The remembered control is gone but its name and class are kept, so a control recreated in
      // the meantime can be found again.
      auto* found = dynamic_cast<vcl::TWinControl*>(
          FindControl(FActiveControl->ComponentName(), FActiveControl->ComponentClass()));
      TrySetFocusIfAssigned(found);
    }
  } else {
    // Read before Deactivate, whose handler may move the focus.
    FActiveControl->SetComponent(GetFocusedControl());
    if (events) events->Deactivate();
  }
}

bool TQvCustomSiteContainer::CanCloseSiteNow() {
  bool canClose = true;
  if (FSite)
    if (auto events = WindowEventsOf(FSite)) {
      events->CloseQuery(canClose);
      // Frozen is asked only after the site has agreed. A site without window events can close
      // without either question.
      if (canClose) canClose = !GetFrozen();
    }
  // Remembered so that a following CloseSite does not ask the user again.
  FClosePrepared = canClose;
  return canClose;
}

void TQvCustomSiteContainer::CloseSite() {
  vcl::IPtr<core::IQvSiteContainer> keepAlive(static_cast<core::IQvSiteContainer*>(this));
  if (!FSite) return;
  // Reuse needs a roll whose place for a site is empty. ShowRoll empties it when it takes the
  // cached site, so that site can return here.
  if (FRoll && !FRoll->GetRollSite()) {
    if (FClosePrepared || CanCloseSiteNow()) {
      vcl::IPtr<core::IQvSite> site = FSite;
      vcl::IPtr<dynsql::IQvRoll> roll = FRoll;
      // The roll takes the site before it is unlinked; SetSite(nullptr) then clears FSite, which
      // makes the closing branch below skip it.
      roll->SetRollSite(site);
      SetSite(nullptr);
      vcl::IPtr<core::IQvRollSite> rollSite;
      if (auto kept = roll->GetRollSite(); kept && vcl::Supports(kept.get(), rollSite)) rollSite->StopDetailed();
    }
  }
  if (FSite && (FClosePrepared || CanCloseSiteNow())) {
    // Reached, for example, without a roll or when the roll already keeps another site. The local
    // reference holds the site until Close is done, even if unlinking clears FSite.
    vcl::IPtr<core::IQvSite> site = FSite;
    site->SetContainer(nullptr);
    site->Close();
  }
}

}  // namespace businessui
