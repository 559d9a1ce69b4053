// The site container and its pins. A site (core::IQvSite, supplied by the hosting application) is one
// piece of business user interface: a menu, a client panel and a status bar. A container links the
// site, moves ("pins") its menu and controls into host controls of its own while it is visible and
// puts them back when it hides, keeps the active control across hiding, answers the site's status
// requests, and hands a site it closes back to the roll that keeps it for reuse.
//
//   auto pins = new TQvContainerPinList(false);
//   auto* panelPin = new TQvControlContainerPin(hostPanel);
//   panelPin->SetControl(sitePanel);
//   panelPin->SetActive(true);            // sitePanel->Parent() == hostPanel
//   panelPin->SetActive(false);           // back in its own parent, windows recreated
//
// TQvCustomSiteContainer is abstract: the site-container form's container (SiteContainerForm.h)
// places the components. Linking and unlinking are written to the named log "SiteOperation". Main
// thread only.
#pragma once

#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "core/Qorva.h"
#include "dynsql/RollInterfaces.h"
#include "runtime/QRLObjects.h"

namespace vcl {
class TComponent;
class TControl;
class TMenu;
class TMenuItem;
class TWinControl;
}  // namespace vcl
namespace business {
class TQvComponentHolder;
}
namespace qcl {
class TQvMainMenu;
}

namespace businessui {

/// Sent through every control of a home parent after a pinned control went back into it
/// (WM_USER + 9999); a control drops what it drew for its old host.
inline constexpr vcl::Cardinal WM_QVCONTROLUNPINNED = 0x0400 + 9999;

class TQvPinWatch;

/// A small undoable move: Active moves the pinned thing into its host, inactive puts it back.
class TQvCustomContainerPin : public vcl::TObject {
  VCL_CLASS(TQvCustomContainerPin, vcl::TObject)
 public:
  TQvCustomContainerPin() = default;
  /// Descendants call Reset in their own destructor, while their state still exists.
  ~TQvCustomContainerPin() override = default;

  bool Active() const noexcept { return FActive; }
  /// Stores a different value and calls ActiveChanged; the same value does nothing.
  void SetActive(bool AValue);
  /// Puts the pinned thing back (Active False).
  virtual void Reset() { SetActive(false); }
  /// Whether AObject is pinned here (False in the base).
  virtual bool ContainsObject(vcl::TObject* AObject) { (void)AObject; return false; }
  /// Whether AControl is pinned here (False in the base).
  virtual bool ContainsControl(vcl::TControl* AControl) { (void)AControl; return false; }

 protected:
  /// Does the move (True) or the undo (False).
  virtual void ActiveChanged(bool AActive) { (void)AActive; }

 private:
  bool FActive = false;
};

/// Switches many pins at once, in insertion order.
class TQvContainerPinList : public TQvCustomContainerPin {
  VCL_CLASS(TQvContainerPinList, TQvCustomContainerPin)
 public:
  /// AAutoDelete: Reset frees the pins instead of only resetting them.
  explicit TQvContainerPinList(bool AAutoDelete) : FAutoDelete(AAutoDelete) {}
  /// Resets the pins and frees those the list still holds.
  ~TQvContainerPinList() override;

  /// Deactivates every pin; then frees them all (auto-delete) or resets each.
  void Reset() override;
  bool ContainsObject(vcl::TObject* AObject) override;
  bool ContainsControl(vcl::TControl* AControl) override;

  /// Appends APin (the list owns it from now on); its index.
  vcl::Integer Add(TQvCustomContainerPin* APin);
  /// Takes APin out of the list without freeing it (the caller owns it again).
  void Release(TQvCustomContainerPin* APin);
  /// Frees the pin at AIndex and removes its entry.
  void Delete(vcl::Integer AIndex);
  /// Frees every pin, from the last to the first.
  void DeleteAll();
  TQvCustomContainerPin* GetPin(vcl::Integer AIndex) const { return FPins.at(static_cast<std::size_t>(AIndex)); }
  vcl::Integer Count() const noexcept { return static_cast<vcl::Integer>(FPins.size()); }

 protected:
  void ActiveChanged(bool AActive) override;

 private:
  std::vector<TQvCustomContainerPin*> FPins;  // owned
  bool FAutoDelete = false;
  bool FDestroying = false;
};

/// Moves one control into a host control and back to the parent it had when it was pinned.
class TQvControlContainerPin : public TQvCustomContainerPin {
  VCL_CLASS(TQvControlContainerPin, TQvCustomContainerPin)
 public:
  explicit TQvControlContainerPin(vcl::TWinControl* AHostControl);
  ~TQvControlContainerPin() override;

  vcl::TControl* Control() const noexcept { return FControl.Get(); }
  /// A different control first deactivates the pin; the control's current parent becomes its home.
  void SetControl(vcl::TControl* AValue);
  vcl::TWinControl* HostControl() const noexcept { return FHostControl; }

  void Reset() override;
  /// AObject is the pinned control or any control inside it.
  bool ContainsObject(vcl::TObject* AObject) override;
  bool ContainsControl(vcl::TControl* AControl) override;

 protected:
  /// True: the control's parent becomes the host. False: it goes home, then every control of the
  /// home parent (children first, the home parent last) gets WM_QVCONTROLUNPINNED and every windowed
  /// one recreates its window.
  void ActiveChanged(bool AActive) override;

 private:
  vcl::TWinControl* FHostControl = nullptr;
  // A control freed while pinned has nothing to go home to; a freed home takes nothing back.
  vcl::TComponentWatch<vcl::TControl> FControl;
  vcl::TComponentWatch<vcl::TWinControl> FParent;
};

/// Pins a menu into a host menu; what the move is, descendants say. A menu freed while pinned is
/// first taken out of the host and then forgotten.
class TQvCustomMenuContainerPin : public TQvCustomContainerPin {
  VCL_CLASS(TQvCustomMenuContainerPin, TQvCustomContainerPin)
 public:
  explicit TQvCustomMenuContainerPin(vcl::TMenu* AHostMenu);
  ~TQvCustomMenuContainerPin() override;

  vcl::TMenu* Menu() const noexcept { return FMenu; }
  /// A different menu first deactivates the pin.
  void SetMenu(vcl::TMenu* AValue);
  vcl::TMenu* HostMenu() const noexcept { return FHostMenu; }

  void Reset() override;
  /// AObject is the menu's root item or an item below it.
  bool ContainsObject(vcl::TObject* AObject) override;

 private:
  vcl::TMenu* FHostMenu = nullptr;
  vcl::TMenu* FMenu = nullptr;
  std::unique_ptr<TQvPinWatch> FWatch;  ///< takes the menu out when it is freed
};

/// Merges the pinned menu into a platform main menu and unmerges it.
class TQvMenuContainerPin : public TQvCustomMenuContainerPin {
  VCL_CLASS(TQvMenuContainerPin, TQvCustomMenuContainerPin)
 public:
  explicit TQvMenuContainerPin(qcl::TQvMainMenu* AHostMenu);
  ~TQvMenuContainerPin() override;

 protected:
  void ActiveChanged(bool AActive) override;
};

/// The place where a site is shown. Abstract: descendants place the site's components, find menu
/// items, post notifications and freeze.
class TQvCustomSiteContainer : public qrl::TQvInterfacedObject,
                               public dynsql::IQvRollInjection,
                               public dynsql::IQvRollKeeper,
                               public core::IQvSiteContainer {
  VCL_CLASS(TQvCustomSiteContainer, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, dynsql::IQvRollInjection, dynsql::IQvRollKeeper, core::IQvSiteContainer)
 public:
  TQvCustomSiteContainer();
  /// Unlinks the site (its failures swallowed), then frees the pins.
  ~TQvCustomSiteContainer() override;

  /// Resets and frees the current pins, then owns APins in their order.
  void SetPins(std::initializer_list<TQvCustomContainerPin*> APins);
  TQvContainerPinList* Pins() const noexcept { return FPins.get(); }

  // IQvSiteContainer
  vcl::TMenuItem* MenuItemByName(const vcl::String& AName) override = 0;
  /// While focused, the focused control; otherwise the remembered one.
  vcl::TWinControl* GetActiveControl() override;
  /// Nil is ignored. Focused: shows and focuses AValue (its tab sheets first); otherwise remembers
  /// it when one of the pins holds it.
  void SetActiveControl(vcl::TWinControl* AValue) override;
  /// scActive with a site, scVisible, scFocused.
  core::TQvSiteContainerStatus GetStatus() override;
  vcl::IPtr<core::IQvSiteContainerProvider> CreateProvider() override { return nullptr; }
  vcl::IPtr<core::IQvSite> GetSite() override { return FSite; }
  void PostCloseSiteMessage() override = 0;
  void PostNotify(vcl::Integer ACode) override = 0;
  void MakeVisible() override {}
  /// Links AValue (nil unlinks). The linked site again, a nil on an empty container, or a call from
  /// inside a link only log. A link that fails (the site's SetContainer, enumerating its components,
  /// its AfterContainerLink) tells the site to drop the container and destroy its form, leaves the
  /// container empty and passes the failure on.
  void SetSite(const vcl::IPtr<core::IQvSite>& AValue) override;
  void UpdateContainer() override {}
  bool GetFrozen() override = 0;
  void Freeze(const vcl::String& AUserCaption, const std::function<void()>& AUserEvent) override = 0;
  void UnFreeze() override = 0;

  // IQvRollInjection, IQvRollKeeper
  void SetRoll(const vcl::IPtr<dynsql::IQvRoll>& ARoll) override { FRoll = ARoll; }
  vcl::IPtr<dynsql::IQvRoll> GetRoll() override { return FRoll; }

  /// The site's caption; "Prázdný" without a site.
  vcl::String GetCaption();
  bool Visible() const noexcept { return FVisible; }
  /// Showing moves the pins in (and tells the site Show after); hiding unfocuses first, tells the
  /// site Hide and moves the pins out.
  void SetVisible(bool AValue);
  bool Focused() const noexcept { return FFocused; }
  /// Focusing shows first, tells the site Activate and focuses the remembered control (found again
  /// by name when it was freed); unfocusing remembers the focused control and tells Deactivate.
  void SetFocused(bool AValue);
  /// Whether the site may close now: its CloseQuery, and the container not frozen. Remembered for
  /// CloseSite.
  bool CanCloseSiteNow();
  /// Closes the linked site: a site whose roll keeps no site of its own goes back to the roll for
  /// reuse (unlinked, its detailed mode stopped); otherwise the site drops the container and closes.
  void CloseSite();

 protected:
  /// Receives each site component while the site is linked: kind 0 the menu, 1 the client panel,
  /// 2 the status bar, 4 a roll site's compact panel.
  virtual void PlaceSiteComponent(vcl::Integer AKind, vcl::TComponent* AComponent) = 0;
  /// Asks the site for its components, then its AfterContainerLink.
  virtual void AfterLink();
  /// Hides, tells the site BeforeContainerUnlink, resets the pins and forgets the active control.
  virtual void BeforeUnlink();
  virtual void BeforePinsSwitch() {}
  virtual void AfterPinsSwitch() {}
  /// The site's default size; 0 and 0 without a site.
  virtual void GetDefaultSize(vcl::Integer& AWidth, vcl::Integer& AHeight);
  virtual vcl::TWinControl* GetFocusedControl() { return nullptr; }
  virtual vcl::TControl* FindControl(const vcl::String& AName, vcl::TClass AClass) {
    (void)AName; (void)AClass;
    return nullptr;
  }

  vcl::IPtr<core::IQvSite> FSite;
  vcl::IPtr<dynsql::IQvRoll> FRoll;

 private:
  TQvContainerPinList& PinList();

  std::unique_ptr<TQvContainerPinList> FPins;
  bool FConnecting = false;
  bool FVisible = false;
  bool FFocused = false;
  bool FClosePrepared = false;
  std::unique_ptr<business::TQvComponentHolder> FActiveControl;
};

/// Focuses AControl when it is given and can take the focus; whether it did.
bool TrySetFocusIfAssigned(vcl::TWinControl* AControl);

}  // namespace businessui
