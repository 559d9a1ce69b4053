/*
 * Passes a menu's merge and unmerge calls to a merger that its first Merge obtains from one shared
 * factory. The menu keeps that merger, so a factory installed later serves only menus that have
 * not merged yet.
 */
#include "components/QvMainMenu.h"

#include "base/Exceptions.h"

namespace qcl {

namespace {
TQvMenuMergerFactory gMenuMergerFactory = nullptr;
}  // namespace

TQvMenuMergerFactory SetMenuMergerFactory(TQvMenuMergerFactory AFactory) noexcept {
  TQvMenuMergerFactory previous = gMenuMergerFactory;
  gMenuMergerFactory = AFactory;
  return previous;
}

TQvMenuMergerFactory MenuMergerFactory() noexcept { return gMenuMergerFactory; }

TQvMainMenu::TQvMainMenu(vcl::TComponent* AOwner) : TQCLMainMenu(AOwner) {}

TQvMainMenu::~TQvMainMenu() {
  // Runs before the base destructor, while the root item is still there to be restored.
  if (FMenuMerger) FMenuMerger->UnMergeQuietly(Items());
}

void TQvMainMenu::Merge(vcl::TMenu* ASourceMenu) {
  if (!FMenuMerger) {
    if (!gMenuMergerFactory) throw vcl::EInvalidOperation(u"No menu merger is installed");
    FMenuMerger = gMenuMergerFactory();
  }
  FMenuMerger->Merge(Owner() ? Owner() : this, this, ASourceMenu);
}

void TQvMainMenu::UnMerge() {
  if (FMenuMerger) FMenuMerger->UnMerge(Items());
}

void TQvMainMenu::UnMergeAll() {
  if (FMenuMerger) FMenuMerger->UnMergeAll(Items());
}

}  // namespace qcl
