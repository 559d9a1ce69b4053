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
#include "ui/Controls.h"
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
/// The caption without its "&" marks ("&&" gives one "&"); AAccel gets the position (0-based) of
/// the accelerator character in the result, -1 when there is none.
String StripAmpersands(StringView ACaption, Integer& AAccel);

class TMenuItem;
class TMenu;
class TCustomImageList;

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
  /// The images of the item's own entries (its children) instead of the menu's Images; null (at
  /// first): the menu's. Not owned; cleared when it is freed.
  TCustomImageList* SubMenuImages() const noexcept { return FSubMenuImages; }
  void SetSubMenuImages(TCustomImageList* AValue);
  /// The image list the item's entry draws its ImageIndex from: the nearest parent's
  /// SubMenuImages, else its menu's Images; null when neither is set.
  TCustomImageList* GetImageList() const noexcept;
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
  TCustomImageList* FSubMenuImages = nullptr;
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
  /// Clicks the first entry (depth-first, in menu order) whose shortcut is AShortCut and that is
  /// visible and enabled together with every item above it; True when one was clicked. Nothing and
  /// False for 0.
  bool IsShortCut(TShortCut AShortCut);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  /// Runs OnChange.
  virtual void MenuChanged(TMenuItem* ASource, bool ARebuild);

 private:
  friend class TMenuItem;
  TMenuItem* FItems;
  TCustomImageList* FImages = nullptr;
};

class TMenuBar;

/// A form's menu: its top-level items are the entries of the form's menu bar (TCustomForm::SetMenu),
/// their children the drop-downs.
class TMainMenu : public TMenu {
  VCL_CLASS(TMainMenu, TMenu)
 public:
  explicit TMainMenu(TComponent* AOwner = nullptr) : TMenu(AOwner) {}
  /// Tells the menu bar showing the menu (if any) that it goes away.
  ~TMainMenu() override;

 protected:
  /// Runs OnChange, then lays out and repaints the menu bar that shows the menu.
  void MenuChanged(TMenuItem* ASource, bool ARebuild) override;

 private:
  friend class TMenuBar;
  TMenuBar* FBar = nullptr;
};

class TCanvas;
class TPopupMenuWindow;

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
  /// The frame of a menu window with its padding, between the window's edge and its entries.
  static constexpr Integer kFrameWidth = 2;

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
  /// Whether a control shows the menu by itself (a right click, a drop-down button's press); True
  /// at first. Popup works either way.
  bool AutoPopup() const noexcept { return FAutoPopup; }
  void SetAutoPopup(bool AValue) noexcept { FAutoPopup = AValue; }
  /// Where a control that drops the menu down puts it against its own edge: its left edge, its
  /// right edge or its middle (paLeft at first).
  enum TPopupAlignment { paLeft, paRight, paCenter };
  TPopupAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TPopupAlignment AValue) noexcept { FAlignment = AValue; }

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
  /// Also ends the running loop, as cancelled, when an entry it shows left the menu.
  void MenuChanged(TMenuItem* ASource, bool ARebuild) override;
  /// Runs OnPopup.
  virtual void DoPopup(TObject* Sender);
  /// The sub-menu of AItem is about to open: it may still fill AItem's children. Here: nothing.
  virtual void SubMenuOpening(TMenuItem* AItem);
  /// The text an entry shows ("&" marks the accelerator); here the item's caption.
  virtual String EntryCaption(TMenuItem* AItem);
  /// Whether a checked entry shows the radio dot; here the item's RadioItem.
  virtual bool EntryIsRadio(TMenuItem* AItem);
  /// Pixels every entry of the menu gets beyond its check column, caption, shortcut and arrow
  /// column; here 0.
  virtual Integer EntryExtraWidth() { return 0; }
  /// The height of AItem's entry (not a line): kItemHeight, or its own image's height with 2 pixels
  /// above and below when that is higher.
  virtual Integer EntryHeight(TMenuItem* AItem);
  /// The width of the column left of the captions of AParent's entries (their marks and images):
  /// here kCheckColumn, or the widest own image of its visible entries with 3 pixels each side when
  /// that is wider. Every entry of the level starts its caption there.
  virtual Integer GlyphColumnWidth(TMenuItem* AParent);
  /// How far a sub-menu reaches over its parent level's window: over its right edge when it opens
  /// on the right (AFlipped False), over its left edge when it opens on the left. Here 3 both.
  virtual Integer SubMenuOverlap(bool AFlipped);
  /// Paints what stands beside AItem's caption in its entry R: the item's image (ImageIndex of its
  /// image list) centred in the glyph column, framed when the item is checked; else the check mark
  /// or radio dot of a checked item; and the arrow of an item with visible children, in the canvas's
  /// pen and brush colour (the entry's ink); ASelected: the entry is highlighted.
  virtual void PaintEntryMarks(TCanvas& C, TMenuItem* AItem, const TRect& R, bool ASelected);
  /// The loop has ended and its windows are gone; runs before the chosen item's click.
  virtual void MenuLoopEnded();
  /// Popup found no visible entry after OnPopup, so no loop runs; nothing here.
  virtual void NothingToShow();
  /// The item whose children the first level shows; here Items().
  virtual TMenuItem* ShownItems();
  /// Left or Right on the first level that neither closes a sub-menu nor moves to another column:
  /// True ends the loop (nothing chosen, LoopEnd leLeft or leRight). Here False.
  virtual bool EndsSideways() { return false; }
  /// A mouse message outside every menu window (AScreen: the pointer in screen coordinates; APress:
  /// a button went down); True ends the loop with nothing chosen (LoopEnd leOutside). Here: a press.
  virtual bool MouseOutside(TPoint AScreen, bool APress);
  /// Whether the first level opens with its first selectable entry selected (as after Down); here
  /// False.
  virtual bool OpensAtFirstEntry() { return false; }
  /// In MenuLoopEnded: takes the chosen item (null: none) away from the click that follows, for a
  /// caller that clicks it itself later. Its free notification goes with it.
  TMenuItem* TakePendingClick() noexcept;
  /// The image list AItem's own image comes from (its ImageIndex is set); null when it shows none.
  static TCustomImageList* EntryImages(const TMenuItem* AItem) noexcept;
  /// The width of the widest own image among AParent's visible entries; 0 when none shows one.
  static Integer WidestEntryImage(const TMenuItem* AParent) noexcept;
  /// Draws AItem's own image from AImages at ALeft, centred in the height of its entry R; a checked
  /// entry frames it (the frame stands for the check mark), in the canvas's pen colour.
  static void PaintEntryImage(TCanvas& C, const TMenuItem* AItem, const TCustomImageList& AImages, Integer ALeft,
                              const TRect& R);

 public:
  /// How the last menu loop ended: an entry chosen, Escape on the first level, the mouse outside
  /// the menu, Left or Right on the first level (EndsSideways), or otherwise (CloseMenu, nothing
  /// left that can arrive). leNone before the first loop.
  enum TLoopEnd { leNone, leChosen, leEscape, leOutside, leLeft, leRight, leOther };
  TLoopEnd LoopEnd() const noexcept { return FLoopEnd; }

 private:
  friend class TPopupMenuWindow;
  friend class TPopupMenuLoop;
  friend class TMainMenu;
  struct TLoop;
  /// An item was taken out of the items shown (it may be about to be freed, with the items below
  /// it): when it is an entry of an open level, or a level's parent, the loop ends as cancelled and
  /// forgets every entry, so that no paint, key or mouse touches them again.
  void CheckShownEntries() noexcept;
  void PaintLevel(Integer ALevel, TCanvas& ACanvas);

  TPoint FPopupPoint;
  TComponent* FPopupComponent = nullptr;
  std::shared_ptr<TLoop> FLoop;
  TMenuItem* FPendingClick = nullptr;  ///< chosen, clicked after the loop's end
  TLoopEnd FLoopEnd = leNone;
  bool FAutoPopup = true;
  TPopupAlignment FAlignment = paLeft;
};

class TMenuBarDropDown;

/// The band at the top of a form that shows its main menu's visible top-level items side by side
/// (in further rows when they do not fit the width, or where an item's Break starts one). The form
/// makes, places and frees it (TCustomForm::SetMenu); it never takes the focus.
///
/// A press on an entry with children drops its drop-down under it, a click on one without children
/// clicks it. The form's Alt (pressed and released alone) or F10 enters the bar with its first entry
/// selected, and Alt with an entry's "&" letter (when no control of the form takes the letter) drops
/// that entry. Inside the bar Left and Right move (round the ends), Down, Up and Enter drop the
/// selected entry (Enter clicks one without children), a letter drops its entry, Escape, Alt, F10 or
/// a press elsewhere leave. While a drop-down is open, Left and Right on its first level move to the
/// neighbouring drop-down, hovering another entry of the bar switches to it, Escape goes back to the
/// bar. Drop-downs are popup menus (TPopupMenu's loop); the chosen item is clicked after the bar left
/// its menu mode. Like the popup loop, the bar's own loop takes the keys and the mouse and dispatches
/// everything else; it ends as a cancel when nothing can arrive any more.
class TMenuBar : public TCustomControl {
  VCL_CLASS(TMenuBar, TCustomControl)
  VCL_MESSAGE_HANDLERS(TMenuBar, TCustomControl, {CM_MOUSELEAVE, &TMenuBar::CMMouseLeave})
 public:
  /// Height of one row of entries and the space left and right of an entry's caption, in pixels.
  static constexpr Integer kRowHeight = 20;
  static constexpr Integer kItemPadding = 7;

  explicit TMenuBar(TComponent* AOwner = nullptr);
  ~TMenuBar() override;

  /// The menu shown (not owned; forgotten when it is freed).
  TMainMenu* Menu() const noexcept { return FMenu; }
  void SetMenu(TMainMenu* AValue);
  /// The height the entries need at the bar's width: kRowHeight per row, 0 without visible entries.
  Integer NeededHeight();

  /// The visible top-level items, in bar order, and entry AIndex's rectangle in the bar (empty
  /// outside).
  Integer EntryCount();
  TMenuItem* EntryItem(Integer AIndex);
  TRect EntryRect(Integer AIndex);
  /// The entry under the client point, -1 when none.
  Integer EntryAt(TPoint AClient);
  /// The selected entry while the bar is in its menu mode, else -1.
  Integer Selected() const noexcept { return FSelected; }
  /// The entry the mouse is over outside the menu mode, else -1.
  Integer HotIndex() const noexcept { return FHot; }
  /// True while the bar's menu mode runs (keyboard selection or a drop-down open).
  bool InMenuMode() const noexcept { return FInLoop; }
  /// The drop-down menu (a popup menu showing the selected entry's children; open while
  /// DropDown()->MenuActive()).
  TPopupMenu* DropDown() const noexcept;

  /// Enters the menu mode with entry AIndex selected (the first selectable one for -1) and, with
  /// ADrop, its drop-down open; returns when the mode ends. Nothing while it runs or without entries.
  void TrackMenu(Integer AIndex, bool ADrop);
  /// The entry whose caption has AChar as its "&" letter (case ignored), dropped or clicked as a
  /// press would; False when no visible enabled entry has it.
  bool Accelerator(Char AChar);

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void WndProc(TMessage& Message) override;
  void Paint() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void Resize() override;
  void CMMouseLeave(TMessage& M);

 private:
  friend class TMainMenu;
  friend class TMenuBarDropDown;
  struct TEntry {
    TMenuItem* Item;
    TRect R;
  };
  /// A menu set, changed or emptied: the entries are laid out again. When the menu was set, or
  /// got its first entry or lost its last one, the window the bar is in recalculates its frame
  /// (WM_NCCALCSIZE), as a window's menu change does.
  void MenuChanged(bool AMenuSet = false);
  void Layout();
  const std::vector<TEntry>& Entries();
  void SetSelected(Integer AIndex);
  void SetHot(Integer AIndex);
  /// The next entry from AFrom in ADir (1, -1), round the ends; AFrom itself when none other.
  Integer Neighbour(Integer AFrom, Integer ADir);
  /// Opens the drop-down of the selected entry and runs its loop; what the bar does next.
  enum TNext { nxBar, nxDrop, nxLeave };
  TNext Drop();
  /// The bar's handling of a message while in the menu mode without a drop-down; False: dispatch.
  bool Filter(const TMsg& AMsg, TNext& ANext);

  TMainMenu* FMenu = nullptr;
  bool FMenuEmpty = true;  ///< no menu or a menu without entries, as the frame last knew it
  std::vector<TEntry> FEntries;
  bool FLayoutValid = false;
  Integer FSelected = -1;
  Integer FHot = -1;
  Integer FPressed = -1;  ///< an entry without children pressed with the mouse, clicked on release
  bool FInLoop = false;
  bool FMouseMode = false;  ///< entered with the mouse: hovering another entry drops it
  bool FDropMode = false;   ///< a drop-down was open: Left and Right drop the next entry
  TMenuItem* FClickAfter = nullptr;  ///< chosen in the menu mode, clicked after it
  std::unique_ptr<TMenuBarDropDown> FDropDown;
  std::shared_ptr<bool> FAlive;  ///< False once the bar is freed (inside its own loop)
};

}  // namespace vcl
