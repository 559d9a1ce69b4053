// The component library's main menu and the platform's main menu, into which frames, sites and
// grids merge their menus for as long as a form hosts them. The merging itself belongs to the
// business controls' library above this one: it registers the merger's factory at its
// initialization (SetMenuMergerFactory), and TQvMainMenu makes its merger from it on first use.
//
//   auto* menu = new qcl::TQvMainMenu(form);
//   menu->Merge(grid->TitleMenu());
//   ...
//   menu->UnMerge();
//
// Main thread only.
#pragma once

#include <memory>

#include "ui/Menus.h"

namespace qcl {

/// What a main or popup menu asks of a menu merger (the business controls' TQvMenuMerger).
class TQvMenuMergerBase {
 public:
  virtual ~TQvMenuMergerBase() = default;
  /// Records ATargetMenu's tree and merges ASourceMenu's items into it, the copies owned by AOwner.
  virtual void Merge(vcl::TComponent* AOwner, vcl::TMenu* ATargetMenu, vcl::TMenu* ASourceMenu) = 0;
  /// Undoes the latest merge into the menu whose root item is AItems; nothing without one.
  virtual void UnMerge(vcl::TMenuItem* AItems) = 0;
  /// Raises while merges are recorded; undoes nothing.
  virtual void UnMergeAll(vcl::TMenuItem* AItems) = 0;
  /// Undoes every recorded merge without raising.
  virtual void UnMergeQuietly(vcl::TMenuItem* AItems) noexcept = 0;
  virtual vcl::Integer MergeCount() const noexcept = 0;
};

using TQvMenuMergerFactory = std::unique_ptr<TQvMenuMergerBase> (*)();

/// Installs the factory of menu mergers (null: none) and returns the one installed before.
TQvMenuMergerFactory SetMenuMergerFactory(TQvMenuMergerFactory AFactory) noexcept;
/// The installed factory; null when none is.
TQvMenuMergerFactory MenuMergerFactory() noexcept;

class TQCLCustMainMenu : public vcl::TMainMenu {
  VCL_CLASS(TQCLCustMainMenu, vcl::TMainMenu)
 public:
  explicit TQCLCustMainMenu(vcl::TComponent* AOwner = nullptr) : vcl::TMainMenu(AOwner) {}
};

class TQCLMainMenu : public TQCLCustMainMenu {
  VCL_CLASS(TQCLMainMenu, TQCLCustMainMenu)
 public:
  explicit TQCLMainMenu(vcl::TComponent* AOwner = nullptr) : TQCLCustMainMenu(AOwner) {}
};

/// The platform's main menu with a merger of its own, made on first use.
class TQvMainMenu : public TQCLMainMenu {
  VCL_CLASS(TQvMainMenu, TQCLMainMenu)
 public:
  explicit TQvMainMenu(vcl::TComponent* AOwner = nullptr);
  /// Undoes the merges that are left (quietly), then frees the merger.
  ~TQvMainMenu() override;

  /// Merges ASourceMenu's items, the copies owned by the menu's owner (the menu itself without
  /// one). Raises EInvalidOperation when no merger factory is installed.
  void Merge(vcl::TMenu* ASourceMenu);
  /// Undoes the latest merge; nothing without one.
  void UnMerge();
  /// Raises while merges are recorded; nothing without a merger.
  void UnMergeAll();
  /// The item named AName below AIn (case ignored, depth-first); null when none.
  static vcl::TMenuItem* MenuItemByName(vcl::StringView AName, const vcl::TMenuItem* AIn) {
    return AIn ? AIn->FindByName(AName) : nullptr;
  }

 private:
  std::unique_ptr<TQvMenuMergerBase> FMenuMerger;
};

}  // namespace qcl
