// Shortcut texts and menu items of the class library. A shortcut is a key with its modifiers
// (Actions.h); ShortCutToText and TextToShortCut convert it to and from the text menus and hints
// show ("Ctrl+S", "Shift+Del", "Enter"). A menu item is a component with a caption, a shortcut, a
// check mark and child items; it can show an action like a control does. Menus are not drawn by
// the visual layer yet: the items are the model that callers build and search.
//
//   vcl::TShortCut s = vcl::TextToShortCut(u"Ctrl+S");   // scCtrl | 'S'
//   vcl::ShortCutToText(s);                               // "Ctrl+S"
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "vcl/Actions.h"
#include "vcl/Component.h"
#include "vcl/Events.h"
#include "vcl/Types.h"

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
/// item in the menu tree (an item freed leaves its parent) besides their owner component.
class TMenuItem : public TComponent {
  VCL_CLASS(TMenuItem, TComponent)
 public:
  explicit TMenuItem(TComponent* AOwner = nullptr) : TComponent(AOwner) {}
  /// Leaves the parent item and frees the child items (they leave their owners).
  ~TMenuItem() override;

  const String& Caption() const noexcept { return FCaption; }
  void SetCaption(StringView AValue) { FCaption = String(AValue); }
  bool Checked() const noexcept { return FChecked; }
  void SetChecked(bool AValue) noexcept { FChecked = AValue; }
  bool Enabled() const noexcept { return FEnabled; }
  void SetEnabled(bool AValue) noexcept { FEnabled = AValue; }
  bool Visible() const noexcept { return FVisible; }
  void SetVisible(bool AValue) noexcept { FVisible = AValue; }
  const String& Hint() const noexcept { return FHint; }
  void SetHint(StringView AValue) { FHint = String(AValue); }
  TShortCut ShortCut() const noexcept { return FShortCut; }
  void SetShortCut(TShortCut AValue) noexcept { FShortCut = AValue; }
  Integer GroupIndex() const noexcept { return FGroupIndex; }
  void SetGroupIndex(Integer AValue) noexcept { FGroupIndex = AValue; }
  /// True for a separator line (caption "-").
  bool IsLine() const { return FCaption == u"-"; }

  /// The parent item; null at the top.
  TMenuItem* Parent() const noexcept { return FParent; }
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
  Integer IndexOf(const TMenuItem* AItem) const;

  /// The action the item shows and executes (null: none); linked as controls link theirs.
  TBasicAction* Action() const { return FActionLink ? FActionLink->Action() : nullptr; }
  void SetAction(TBasicAction* AValue);
  TMenuActionLink* ActionLink() const noexcept { return FActionLink.get(); }

  /// OnClick, or the action's execution when the item has an action and OnClick is the action's
  /// own handler (or none). A disabled item does nothing.
  virtual void Click();

  TNotifyEvent OnClick;

  void Notification(TComponent* AComponent, TOperation Operation) override;

 protected:
  /// The action changed: a TCustomAction gives caption, check mark, enabled state, hint,
  /// shortcut, visibility and execute handler.
  virtual void ActionChange(TObject* Sender, bool CheckDefaults);

 private:
  void DoActionChange(TObject* Sender);

  String FCaption;
  bool FChecked = false;
  bool FEnabled = true;
  bool FVisible = true;
  String FHint;
  TShortCut FShortCut = 0;
  Integer FGroupIndex = 0;
  TMenuItem* FParent = nullptr;
  std::vector<TMenuItem*> FItems;
  std::unique_ptr<TMenuActionLink> FActionLink;
};

}  // namespace vcl
