// The component library's popup menu: the visual layer's popup menu with the platform's rules on
// top. Before it shows, the top-level entries' actions update themselves; a caption that ends in
// " .." shows without those three characters and as a radio entry; a sub-menu's item is clicked
// just before its sub-menu first opens in a popup, so code can fill it on demand; OnExitMenu runs
// once the menu's windows are gone, before the chosen entry is clicked.
//
//   auto* menu = new qcl::TQCLPopupMenu(form);
//   menu->Items()->Add(item);
//   menu->Popup(p.X, p.Y);
//
// Main thread only.
#pragma once

#include <vector>

#include "base/Events.h"
#include "ui/Menus.h"

namespace qcl {

class TQCLCustPopupMenu : public vcl::TPopupMenu {
  VCL_CLASS(TQCLCustPopupMenu, vcl::TPopupMenu)
 public:
  explicit TQCLCustPopupMenu(vcl::TComponent* AOwner = nullptr) : vcl::TPopupMenu(AOwner) {}

  /// The menu's window while it is shown, null otherwise.
  vcl::TWinControl* PopupMenu() const noexcept { return LevelWindow(0); }

  /// Runs after the menu loop has ended and its windows are gone (sender: the menu).
  vcl::TNotifyEvent OnExitMenu;

  /// The caption an entry shows: AItem's caption without a trailing " ..".
  static vcl::String ShownCaption(const vcl::TMenuItem* AItem);

 protected:
  /// OnPopup, then every top-level entry's action updates itself.
  void DoPopup(vcl::TObject* Sender) override;
  /// Clicks AItem (its OnClick only), which may fill its children before they show: once per
  /// popup, the first time its sub-menu opens (hovering away and back shows what it filled).
  void SubMenuOpening(vcl::TMenuItem* AItem) override;
  vcl::String EntryCaption(vcl::TMenuItem* AItem) override;
  /// A radio item, an item in a group above 0, an item whose caption ends in " .." or whose
  /// action is in a group above 0, and an item or action whose Tag is 255.
  bool EntryIsRadio(vcl::TMenuItem* AItem) override;
  /// A sub-menu opens over the last 6 pixels of its entry (inside the parent window's frame), or,
  /// on the left, 3 pixels over its parent level's left edge.
  vcl::Integer SubMenuOverlap(bool AFlipped) override { return AFlipped ? 3 : kFrameWidth + 6; }
  /// Runs OnExitMenu.
  void MenuLoopEnded() override;
  /// 25 pixels more for every entry while the platform's popup images are in use.
  vcl::Integer EntryExtraWidth() override;
  /// With the platform's popup images an entry's own image stands at x = 10 (its height sets the
  /// entry's as in the visual layer): the captions of its level start 4 pixels after the widest
  /// such image.
  vcl::Integer GlyphColumnWidth(vcl::TMenuItem* AParent) override;
  /// With the platform's popup images: the image an action's hint names ("~List" or
  /// "~List~SelectedList", drawn at the action's ImageIndex), else the check mark of a checked
  /// entry from the popup images (8 / 10 selected for a radio entry, 4 / 6 for a check entry), then
  /// the entry's own image at x = 10 (framed in place of the check mark it would cover), and the sub-menu arrow (0 / 2 selected) at the right edge;
  /// each centred vertically. Without them the visual layer's marks.
  void PaintEntryMarks(vcl::TCanvas& C, vcl::TMenuItem* AItem, const vcl::TRect& R, bool ASelected) override;

 private:
  /// The image list "PopupMenuImages" of the process's image-list service, in use only under a
  /// custom style and when it holds the images the marks take (0 to 10); null otherwise.
  vcl::TCustomImageList* SystemImages() const;
  /// The items whose sub-menus were filled in the current popup (compared, never followed).
  std::vector<const vcl::TMenuItem*> FFilledSubMenus;
};

/// The published form of the component library's popup menu.
class TQCLPopupMenu : public TQCLCustPopupMenu {
  VCL_CLASS(TQCLPopupMenu, TQCLCustPopupMenu)
 public:
  using TQCLCustPopupMenu::TQCLCustPopupMenu;
};

}  // namespace qcl
