// Merging one menu's items into another for as long as a form hosts what they belong to: a site, a
// grid or a frame shows its menu inside the form's main or popup menu. Items of the source whose
// names the target already has are merged into those, level by level; the others are copied in (a
// caption beginning with ">" keeps its copy at the end of its parent). Each merge is recorded;
// UnMerge undoes the latest: the copies give their state (check marks, enabled state, ...) back to
// the source items and are freed, and the target's captions and column breaks come back. Merges
// stack: two merges are undone by two UnMerge calls, the last first.
//
//   businessui::TQvPopupMenu menu(form);
//   menu.Merge(grid->TitleMenu());   // the grid's entries show in the form's menu
//   ...
//   menu.UnMerge();                  // the form's menu is as it was
//
// Main thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "components/QCLPopupMenu.h"
#include "components/QvMainMenu.h"
#include "ui/Menus.h"

namespace businessui {

/// The record of one merge: the source menu, the items copied into the target, those of them kept
/// at the end of their parent, and a backup of the target's tree taken before the merge. The
/// backup and the records are the merger's own and go with the record; the copied items belong to
/// the merge's owner and are freed by UnMerge. A source menu or copied item freed meanwhile is
/// forgotten.
class TQvPreviouslyMenuInfo : public vcl::TComponent {
  VCL_CLASS(TQvPreviouslyMenuInfo, vcl::TComponent)
 public:
  explicit TQvPreviouslyMenuInfo(vcl::TMenu* ASourceMenu = nullptr);
  ~TQvPreviouslyMenuInfo() override;

  vcl::TMenu* SourceMenu() const noexcept { return FSourceMenu; }
  /// The root of the backup tree (owned).
  vcl::TMenuItem* OldMenu() const noexcept { return FOldMenu.get(); }
  /// "M" followed by a new packed GUID: the prefix of the backup items' names.
  const vcl::String& OldMenuCode() const noexcept { return FOldMenuCode; }

  void AddRightmostMenuItem(vcl::TMenuItem* AItem);
  /// The index of AItem among the rightmost items; -1 when it is not one.
  vcl::Integer IndexOfAddRightmostMenuItem(const vcl::TMenuItem* AItem) const;
  vcl::TMenuItem* GetRightmostMenuItem(vcl::Integer AIndex) const;
  vcl::Integer RightmostCount() const noexcept { return static_cast<vcl::Integer>(FRightmostMenuItems.size()); }

  void AddCreatedMenuItem(vcl::TMenuItem* AItem);
  void DeleteCreatedMenuItem(vcl::Integer AIndex);
  vcl::TMenuItem* GetCreatedMenuItem(vcl::Integer AIndex) const;
  vcl::Integer CreatedCount() const noexcept { return static_cast<vcl::Integer>(FCreatedMenuItems.size()); }
  /// Records that the target item AItem took ASource's state: a copy made of it (ACreated), or a
  /// same-named item merged over. Once ASource is freed (its page or form gone) its click handler
  /// and action are gone with it: a copy is hidden and detached from them until the merge is
  /// undone, an item merged over gets its own state of before the merge back.
  void AddSource(vcl::TMenuItem* AItem, vcl::TMenuItem* ASource, bool ACreated);
  /// The source item the unnamed copy ACopy was made of (a name cannot find it again when the
  /// merge is undone); null when there is none or it was freed.
  vcl::TMenuItem* UnnamedSource(const vcl::TMenuItem* ACopy) const;

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  vcl::TMenu* FSourceMenu;
  std::vector<vcl::TMenuItem*> FRightmostMenuItems;
  std::unique_ptr<vcl::TMenuItem, void (*)(vcl::TMenuItem*)> FOldMenu;
  std::vector<vcl::TMenuItem*> FCreatedMenuItems;
  void SourceItemFreed(const vcl::TComponent* ASource);

  /// A target item and the source item whose state it took.
  struct TSourceEntry {
    vcl::TMenuItem* Item;
    vcl::TMenuItem* Source;
    bool Created;
  };
  std::vector<TSourceEntry> FSources;
  vcl::String FOldMenuCode;
};

/// The merges of one target menu, as a stack (the last entry is the current merge).
class TQvMenuMerger : public qcl::TQvMenuMergerBase {
 public:
  TQvMenuMerger() = default;
  /// Frees the records that are left (their copied items stay where they are).
  ~TQvMenuMerger() override;
  TQvMenuMerger(const TQvMenuMerger&) = delete;
  TQvMenuMerger& operator=(const TQvMenuMerger&) = delete;

  /// Records ATargetMenu's tree and merges ASourceMenu's items into it; the copies are owned by
  /// AOwner. Raises EAssertionFailed without AOwner; any failure on the way undoes the merge and
  /// goes on to the caller. A menu merged into itself stays as it is (the merge is recorded).
  void Merge(vcl::TComponent* AOwner, vcl::TMenu* ATargetMenu, vcl::TMenu* ASourceMenu) override;
  /// Undoes the current merge of the menu whose root item is AItems; nothing without one.
  void UnMerge(vcl::TMenuItem* AItems) override;
  /// The consistency check of a menu that is done with merging: raises vcl::Exception with a
  /// message asking the user to report the steps when any merge is still recorded; undoes nothing.
  void UnMergeAll(vcl::TMenuItem* AItems) override;
  /// Undoes every recorded merge, the latest first, without raising (for destructors).
  void UnMergeQuietly(vcl::TMenuItem* AItems) noexcept override;
  /// The number of merges recorded.
  vcl::Integer MergeCount() const noexcept override { return static_cast<vcl::Integer>(FPreviouslyMenusList.size()); }

 private:
  std::vector<std::unique_ptr<TQvPreviouslyMenuInfo>> FPreviouslyMenusList;
};

/// The component library's popup menu with a merger of its own (made on first use).
class TQvPopupMenu : public qcl::TQCLPopupMenu {
  VCL_CLASS(TQvPopupMenu, qcl::TQCLPopupMenu)
 public:
  explicit TQvPopupMenu(vcl::TComponent* AOwner = nullptr);
  /// Undoes the merges that are left (quietly), then frees the merger.
  ~TQvPopupMenu() override;

  /// Merges ASourceMenu's items into this menu, the copies owned by this menu's owner (by the menu
  /// itself when it has none).
  void Merge(vcl::TMenu* ASourceMenu);
  /// Undoes the latest merge; nothing without one.
  void UnMerge();
  /// Raises when merges are still recorded (see TQvMenuMerger::UnMergeAll); nothing without a merger.
  void UnMergeAll();
  /// The item named AName (case ignored) below AIn, depth-first; null when none.
  static vcl::TMenuItem* MenuItemByName(vcl::StringView AName, vcl::TMenuItem* AIn);

 private:
  TQvMenuMerger& Merger();
  std::unique_ptr<TQvMenuMerger> FMenuMerger;
};

/// The unit's initialization: main menus of the component library make their mergers here
/// (qcl::SetMenuMergerFactory).
void InitializeMenuMergerUnit();
/// The unit's finalization: takes the factory back.
void FinalizeMenuMergerUnit();

}  // namespace businessui
