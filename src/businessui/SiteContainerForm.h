// The site-container form: a top-level form that shows one site. Its main menu receives the site's
// menu, its client panel the site's panel and its bottom panel the site's status bar, through the
// pins of the container it makes for itself (TQvFormSiteContainer). The form routes its keys to the
// site, keeps its layout per site class in the company cache of the site's context (key
// "SiteContainers\<packed class identifier>") and closes when the site asks for it (message 1579
// with wParam 1, posted so that a site may ask from inside its own handlers).
//
//   auto* form = new TSiteContainerForm(vcl::Application());
//   form->InitSite(site, u"");      // links the site, loads the layout
//   form->Show();                   // pins in, site command applied, focus
//
// The roll forms (RollForms.h) derive from it. Main thread only.
#pragma once

#include "base/ComponentWatch.h"
#include "businessui/SiteContainer.h"
#include "components/QvControlsIntf.h"
#include "ui/Forms.h"

namespace core {
class TQvParameters;
}
namespace business {
struct IQvWindowEvents;
}
namespace qcl {
class TQvMainMenu;
class TQvPanel;
}  // namespace qcl

namespace businessui {

/// Posted to a site-container form with a notification code in wParam (WM_USER + 555); 1 closes it.
inline constexpr vcl::Cardinal WM_QVSITENOTIFY = 0x0400 + 555;
/// Makes a site-container form invalidate its whole window and every window inside it, frames
/// included (the modal dialogs' redraw message; they paint at once, the form at its next paint).
inline constexpr vcl::Cardinal WM_QVREDRAWALL = qcl::WM_QVREDRAW;

class TSiteContainerForm;

/// The container of a site-container form: menu, panel and status-bar pins into the form's hosts.
class TQvFormSiteContainer : public TQvCustomSiteContainer {
  VCL_CLASS(TQvFormSiteContainer, TQvCustomSiteContainer)
 public:
  /// The three pins, in the order menu, panel, status bar.
  explicit TQvFormSiteContainer(TSiteContainerForm* AForm);
  ~TQvFormSiteContainer() override;

  /// While hidden with a pinned menu, the site's own menu first; then the form's main menu.
  vcl::TMenuItem* MenuItemByName(const vcl::String& AName) override;
  /// Posts WM_QVSITENOTIFY(ACode) to the form's window.
  void PostNotify(vcl::Integer ACode) override;
  void PostCloseSiteMessage() override { PostNotify(1); }
  /// The form's help context := the site's.
  void UpdateContainer() override;
  bool GetFrozen() override { return FFrozen; }
  /// Disables the form and its panel and status-bar hosts, remembering their Enabled states; raises
  /// QvError 4700 "SiteContainerAlreadyFrozen" (esSerious) when already frozen. Both arguments are
  /// not used.
  void Freeze(const vcl::String& AUserCaption, const std::function<void()>& AUserEvent) override;
  /// Gives the hosts the Enabled states remembered by Freeze (True before any) and thaws.
  void UnFreeze() override;

  /// The form; nil once the form is gone (a site's code may hold the container longer).
  TSiteContainerForm* Form() const noexcept { return FForm.Get(); }
  /// The form goes while the site still holds this container: what the pins show in the form goes
  /// home to the site, the pins forget it all, and the container forgets the form.
  void LeaveForm() noexcept;
  using TQvCustomSiteContainer::GetDefaultSize;
  TQvMenuContainerPin* MenuPin() const noexcept { return FMenu; }
  TQvControlContainerPin* PanelPin() const noexcept { return FPanel; }
  TQvControlContainerPin* StatusbarPin() const noexcept { return FStatusbar; }

 protected:
  /// Kind 0 the menu, 1 the panel, 2 the status bar; others are ignored.
  void PlaceSiteComponent(vcl::Integer AKind, vcl::TComponent* AComponent) override;
  void AfterLink() override;
  void BeforeUnlink() override;
  /// The status-bar host takes the pinned status bar's height while visible, else 0.
  void BeforePinsSwitch() override;
  vcl::TWinControl* GetFocusedControl() override;
  vcl::TControl* FindControl(const vcl::String& AName, vcl::TClass AClass) override;

  // The container may outlive its form: whatever holds it then reaches no freed form.
  vcl::TComponentWatch<TSiteContainerForm> FForm;
  TQvMenuContainerPin* FMenu;           // owned by the pin list
  TQvControlContainerPin* FPanel;       // owned by the pin list
  TQvControlContainerPin* FStatusbar;   // owned by the pin list

 private:
  friend class TSiteContainerForm;
  bool FFrozen = false;
  bool FFormHostDockSiteEnabled = true;
  bool FPanelHostControlEnabled = true;
  bool FStatusbarHostControlEnabled = true;
};

/// A form that shows one site.
class TSiteContainerForm : public vcl::TForm {
  VCL_CLASS(TSiteContainerForm, vcl::TForm)
  VCL_MESSAGE_HANDLERS(TSiteContainerForm, vcl::TForm, {WM_QVSITENOTIFY, &TSiteContainerForm::WMSiteNotify},
                       {WM_QVREDRAWALL, &TSiteContainerForm::WMRedrawAll}, {vcl::WM_HELP, &TSiteContainerForm::WMHelp})
 public:
  /// The form with its main menu, client panel and bottom status-bar panel (height 19), caption
  /// "SiteContainerForm", client 366 x 309, key preview on.
  explicit TSiteContainerForm(vcl::TComponent* AOwner);
  /// Closes the linked site first.
  ~TSiteContainerForm() override;

  /// Unlinks the site of the current container, makes a new container and hands it to ASite (which
  /// links itself through it); ASiteCommand is applied when the form shows.
  virtual void InitSite(const vcl::IPtr<core::IQvSite>& ASite, const vcl::String& ASiteCommand);
  /// The container linked now (nil without a site).
  TQvFormSiteContainer* Container() const noexcept { return FContainer; }
  /// The key of the layout: GetPropertiesName + "\" + the site's class identifier, packed.
  virtual vcl::String GetPropertiesKey();
  virtual vcl::String GetPropertiesName() { return u"SiteContainers"; }
  /// The help context the site gave through UpdateContainer.
  vcl::Integer HelpContext() const noexcept { return FHelpContext; }

  qcl::TQvMainMenu* mnuMenu = nullptr;
  qcl::TQvPanel* pnPanel = nullptr;
  qcl::TQvPanel* pnStatusbar = nullptr;

 protected:
  friend class TQvFormSiteContainer;
  virtual void ContainerLinked(TQvFormSiteContainer* AContainer);
  virtual void ContainerUnlinked(TQvFormSiteContainer* AContainer);
  /// Loads the layout from the company cache of the site's context into PropertiesLoaded.
  virtual void LoadProperties();
  /// Lets PropertiesSaving fill a tree and saves it in the company cache while a container is linked.
  virtual void SaveProperties();
  virtual void PropertiesLoaded(core::TQvParameters* AParams) { (void)AParams; }
  virtual void PropertiesSaving(core::TQvParameters* AParams) { (void)AParams; }
  /// A new TQvFormSiteContainer of this form.
  virtual vcl::IPtr<core::IQvSiteContainer> CreateContainer();

  void DoShow() override;
  /// Closes the linked site while the form's hosts still live.
  void DestroyingStarted() noexcept override;
  void FormCloseQuery(vcl::TObject* Sender, bool& CanClose);
  void FormKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void FormKeyUp(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void FormKeyPress(vcl::TObject* Sender, vcl::Char& Key);
  /// The site's IsShortCut decides whether a key press of the form is its short cut.
  void FormShortCut(vcl::TMsg& Msg, bool& Handled);
  void FormHide(vcl::TObject* Sender);

  void WMSiteNotify(vcl::TMessage& M);
  void WMRedrawAll(vcl::TMessage& M);
  void WMHelp(vcl::TMessage& M);

  TQvFormSiteContainer* FContainer = nullptr;
  /// The container while it unlinks its site, after the form forgot it: the site's handlers that
  /// run meanwhile may free the form, and the container's pins must leave the hosts first.
  TQvFormSiteContainer* FUnlinking = nullptr;
  bool FClosing = false;
  vcl::String FSiteCommand;
  vcl::Integer FHelpContext = 0;

 private:
  /// Closes the linked site; a site that does not let go keeps the container, without this form.
  void ReleaseContainer() noexcept;
  /// The company cache of the linked site's context; nil when there is none.
  vcl::IPtr<core::IQvCompanyCache> CompanyCache();
  /// The window events of the linked site while it may take input (not frozen); nil otherwise.
  vcl::IPtr<business::IQvWindowEvents> SiteInput();
};

}  // namespace businessui
