// Shortcut texts and menu items of the class library. A shortcut is a key with its modifiers
// (Actions.h); ShortCutToText and TextToShortCut convert it to and from the text menus and hints
// show ("Ctrl+S", "Shift+Del", "Enter"). A menu item is a component with a caption, a shortcut, a
// check mark and child items; it can show an action like a control does. A popup menu shows its
// item tree as top-level popup windows of the visual layer and runs its own menu loop until an
// entry is chosen or the menu is cancelled; the chosen item is clicked after the windows closed.
//
//   vcl::TShortCut s = vcl::TextToShortCut(u"Ctrl+S");   // scCtrl | 'S'
//   vcl::ShortCutToText(s);                               // "Ctrl+S"
//   menu->Items()->Add(item);
//   menu->Popup(p.X, p.Y);                                // returns when the menu closed
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Component.h"
#include "base/Events.h"
#include "base/Types.h"
#include "ui/Actions.h"
#include "ui/Geometry.h"

namespace vcl {

/// The shortcut of AKey with the modifiers of AShift (ssShift, ssCtrl, ssAlt); 0 when AKey has
/// bits above the low byte.
TShortCut ShortCut(Word AKey, Word AShift);
/// "Shift+", "Ctrl+" and "Alt+" in this order, then the key's name: letters and digits as
/// themselves, "F1" .. "F24", "BkSp", "Tab", "Esc", "Enter", "Space", "PgUp", "PgDn", "End",
/// "Home", "Left", "Up", "Right", "Down", "Ins", "Del"; empty for 0 and keys without a name.
String ShortCutToText(TShortCut AShortCut);
/// The shortcut whose text is AText, modifiers and names compared without case; 0 when the text
/// names no key.
TShortCut TextToShortCut(StringView AText);

class TMenuItem;
class TMenu;

/// How an item starts a new column of its menu: not at all, as a plain new column, or as a new
/// column with a dividing bar.
enum TMenuBreak { mbNone, mbBreak, mbBarBreak };

/// The link of a menu item to its action: caption, check mark, enabled state, hint, shortcut and
/// visibility follow the action while they equal its values.
class TMenuActionLink : public TActionLink {
  VCL_CLASS(TMenuActionLink, TActionLink)
 public:
  explicit TMenuActionLink(TMenuItem* AClient) : TActionLink(nullptr), FClient(AClient) {}

  bool IsCaptionLinked() override;
  bool IsCheckedLinked() override;
  bool IsEnabledLinked() override;
  bool IsHintLinked() override;
  bool IsShortCutLinked() override;
  bool IsVisibleLinked() override;
  bool IsOnExecuteLinked() override;
  void SetCaption(const String& AValue) override;
  void SetChecked(bool AValue) override;
  void SetEnabled(bool AValue) override;
  void SetHint(const String& AValue) override;
  void SetShortCut(TShortCut AValue) override;
  void SetVisible(bool AValue) override;
  void SetOnExecute(const TNotifyEvent& AValue) override;

 private:
  TMenuItem* FClient;
};

/// A menu item; "-" as its caption makes it a separator. Child items are owned by their parent
/// item in the menu tree (an item freed leaves its parent) besides their owner component. Every
/// change of an item's look or of the tree is reported to the menu the item belongs to (TMenu's
/// OnChange).
class TMenuItem : public TComponent {
  VCL_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  /// Leaves the parent item and frees the child items (they leave their owners).
  ~TMenuItem() override;

  const String& Caption() const noexcept { return FCaption; }
  void SetCaption(StringView AValue);
  bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool AValue);
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue);
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue);
  const String& Hint() const noexcept { return FHint; }
  void SetHint(StringView AValue);
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut AValue);
  Integer GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(Integer AValue);
  /// A number for the item's owner.
  NativeInt Tag() const noexcept { return FTag; }
  void SetTag(NativeInt AValue) noexcept { FTag = AValue; }
  /// A checked radio item shows a dot instead of a check mark.
  bool RadioItem() const noexcept { return FRadioItem; }
  void SetRadioItem(bool AValue);
  /// The item starts a new column of its menu (mbBarBreak: with a dividing bar).
  TMenuBreak Break() const noexcept { return FBreak; }
  void SetBreak(TMenuBreak AValue);
  /// The default entry of its menu: shown in bold, run by a double click on the menu's owner.
  bool Default() const noexcept { return FDefault; }
  void SetDefault(bool AValue);
  /// A click toggles Checked before OnClick runs.
  bool AutoCheck() const noexcept { return FAutoCheck; }
  void SetAutoCheck(bool AValue) noexcept { FAutoCheck = AValue; }
  /// The image of the entry in its menu's image list; -1 for none.
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  Integer HelpContext() const noexcept { return FHelpContext; }
  void SetHelpContext(Integer AValue) noexcept { FHelpContext = AValue; }
  /// True for a separator line (caption "-").
  bool IsLine() const { return FCaption == u"-"; }

  /// The parent item; null at the top.
  TMenuItem* Parent() const noexcept { return FParent; }
  /// The menu whose tree holds the item; null for an item outside any menu.
  TMenu* GetParentMenu() const noexcept;
  Integer Count() const noexcept { return static_cast<Integer>(FItems.size()); }
  /// The child at AIndex; raises EListError "List index out of bounds (<i>)" outside.
  TMenuItem* Items(Integer AIndex) const;
  /// Appends AItem (taking it from its previous parent). Adding an item to itself or below itself
  /// raises EInvalidOperation.
  void Add(TMenuItem* AItem);
  /// Inserts AItem at AIndex (clamped into 0 .. Count).
  void Insert(Integer AIndex, TMenuItem* AItem);
  /// Takes AItem out of the children (not freed); nothing when it is not a child.
  void Remove(TMenuItem* AItem);
  /// Frees every child item.
  void Clear();
  Integer IndexOf(const TMenuItem* AItem) const;
  /// The item's position among its parent's children; -1 without a parent.
  Integer MenuIndex() const;
  /// Moves the item to AValue among its siblings, clamped into 0 .. Count - 1 (a large value moves
  /// it to the end). Nothing without a parent.
  void SetMenuIndex(Integer AValue);
  /// The first child whose caption equals ACaption, "&" marks and case ignored; null when none.
  TMenuItem* Find(StringView ACaption) const;
  /// The first item below this one (depth-first: a child's own items before its next sibling)
  /// whose Name equals AName, case ignored; this item itself is not compared. Null when none.
  TMenuItem* FindByName(StringView AName) const;

  /// The action the item shows and executes (null: none); linked as controls link theirs.
  TBasicAction* Action() const { return FActionLink ? FActionLink->Action() : nullptr; }
  void SetAction(TBasicAction* AValue);
  TMenuActionLink* ActionLink() const noexcept { return FActionLink.get(); }

  /// Toggles Checked for an AutoCheck item (when no action does it), then OnClick, or the action's
  /// execution when the item has an action and OnClick is the action's own handler (or none). A
  /// disabled item does nothing.
  virtual void Click();

  TNotifyEvent OnClick;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  /// The action changed: a TCustomAction gives caption, check mark, enabled state, hint,
  /// shortcut, visibility and execute handler.
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);
  /// Reports a change of this item to its menu (ARebuild: the tree changed, not only a look).
  void Changed(bool ARebuild);

 private:
  friend class TMenu;
  void DoActionChange(TObject* Sender);

  String FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  String FHint;
  TShortCut FShortCut = 0;
  Integer FGroupIndex = 0;
  bool FRadioItem = false;
  TMenuBreak FBreak = mbNone;
  bool FDefault = false;
  bool FAutoCheck = false;
  Integer FImageIndex = -1;
  Integer FHelpContext = 0;
  NativeInt FTag = 0;
  TMenuItem* FParent = nullptr;
  TMenu* FMenu = nullptr;  ///< set on a menu's root item only
  std::vector<TMenuItem*> FItems;
  std::unique_ptr<TMenuActionLink> FActionLink;
};

class TCustomImageList;

/// A menu changed: ASource is the item that changed (null: the menu itself), ARebuild tells that
/// the tree of items changed and not only an item's look.
using TMenuChangeEvent = TMethod<void(TObject* Sender, TMenuItem* ASource, bool ARebuild)>;

/// The base of popup and main menus: a root item whose children are the menu's entries, an image
/// list for the entries' images and the change notification.
class TMenu : public TComponent {
  VCL_CLASS(TMenu, TComponent)
 public:
  explicit TMenu(TComponent* AOwner = nullptr);
  /// Frees the items.
  ~TMenu() override;

  /// The root item; its children are the menu's entries. Owned by the menu.
  TMenuItem* Items() const noexcept { return FItems; }
  /// The images of the entries (not owned; cleared when it is freed).
  TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(TCustomImageList* AValue);
  /// Runs after any item of the menu changed (see TMenuChangeEvent).
  TMenuChangeEvent OnChange;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  /// Runs OnChange.
  virtual void MenuChanged(TMenuItem* ASource, bool ARebuild);

 private:
  friend class TMenuItem;
  TMenuItem* FItems;
  TCustomImageList* FImages = nullptr;
};

/// A form's menu bar: its entries are the top-level items.
class TMainMenu : public TMenu {
  VCL_CLASS(TMainMenu, TMenu)
 public:
  explicit TMainMenu(TComponent* AOwner = nullptr) : TMenu(AOwner) {}
};

class TCanvas;
class TPopupMenuWindow;
class TWinControl;

/// A popup menu: its items shown as a bordered top-level window at a screen point, sub-menus as
/// further windows beside their entries. Popup runs a menu loop of its own: the keys (Up and Down
/// skipping separators and disabled entries, Right and Left into and out of sub-menus, Enter,
/// Escape, the "&" accelerator letters) and the mouse (hover selects, a release on an entry chooses
/// it, a press outside every menu window cancels) are the menu's while it is open, other messages
/// (timers, paints, posted messages) are dispatched as usual.
class TPopupMenu : public TMenu {
  VCL_CLASS(TPopupMenu, TMenu)
 public:
  /// Height of an entry and of a separator line, and the width of the check-mark column, in pixels.
  static constexpr Integer kItemHeight = 22;
  static constexpr Integer kSeparatorHeight = 9;
  static constexpr Integer kCheckColumn = 22;

  explicit TPopupMenu(TComponent* AOwner = nullptr);
  /// Ends a menu loop that is running (nothing chosen); the menu then frees the items.
  ~TPopupMenu() override;

  /// Runs OnPopup, shows the visible entries with their top-left corner at (X, Y) (screen
  /// coordinates; flipped up or left when the menu does not fit the screen's work area below or
  /// right of the point, and kept inside it) and returns when the menu loop ends; the chosen
  /// item is clicked (TMenuItem::Click) after every menu window is gone. Nothing happens while
  /// this menu's loop runs already, or when no entry is visible. Exceptions of the chosen item's
  /// click propagate; those of other handlers run in the loop go to the application.
  virtual void Popup(Integer X, Integer Y);
  /// Ends the running menu loop without choosing anything; nothing when none runs.
  void CloseMenu() noexcept;
  /// True while the menu loop runs.
  bool MenuActive() const noexcept { return FLoop != nullptr; }
  /// The point given to the last Popup.
  TPoint PopupPoint() const noexcept { return FPopupPoint; }
  /// The component the menu was shown for (may be null); cleared when it is freed.
  TComponent* PopupComponent() const noexcept { return FPopupComponent; }
  void SetPopupComponent(TComponent* AValue);

  /// While the loop runs: the number of open menu windows (1: the menu itself, more: sub-menus),
  /// the window of level ALevel (0 = the menu), its selected entry (-1: none) among the visible
  /// children, and the visible item shown as entry AIndex of level ALevel with its rectangle in
  /// the window's client area. Outside the loop 0, 0, -1, null and an empty rectangle.
  Integer OpenLevels() const noexcept;
  TWinControl* LevelWindow(Integer ALevel) const noexcept;
  Integer SelectedIndex(Integer ALevel) const noexcept;
  TMenuItem* EntryItem(Integer ALevel, Integer AIndex) const noexcept;
  TRect EntryRect(Integer ALevel, Integer AIndex) const noexcept;

  TNotifyEvent OnPopup;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  /// Runs OnPopup.
  virtual void DoPopup(TObject* Sender);
  /// The sub-menu of AItem is about to open: it may still fill AItem's children. Here: nothing.
  virtual void SubMenuOpening(TMenuItem* AItem);
  /// The text an entry shows ("&" marks the accelerator); here the item's caption.
  virtual String EntryCaption(TMenuItem* AItem);
  /// Whether a checked entry shows the radio dot; here the item's RadioItem.
  virtual bool EntryIsRadio(TMenuItem* AItem);
  /// The loop has ended and its windows are gone; runs before the chosen item's click.
  virtual void MenuLoopEnded();

 private:
  friend class TPopupMenuWindow;
  friend class TPopupMenuLoop;
  struct TLoop;
  void PaintLevel(Integer ALevel, TCanvas& ACanvas);

  TPoint FPopupPoint;
  TComponent* FPopupComponent = nullptr;
  std::shared_ptr<TLoop> FLoop;
  TMenuItem* FPendingClick = nullptr;  ///< chosen, clicked after the loop's end
};

}  // namespace vcl
