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
  if (fMenuMerger) fMenuMerger->UnMergeQuietly(Items());
}

void TQvMainMenu::Merge(vcl::TMenu* ASourceMenu) {
  if (!fMenuMerger) {
    if (!gMenuMergerFactory) throw vcl::EInvalidOperation(u"No menu merger is installed");
    fMenuMerger = gMenuMergerFactory();
  }
  fMenuMerger->Merge(Owner() ? Owner() : this, this, ASourceMenu);
}

void TQvMainMenu::UnMerge() {
  if (fMenuMerger) fMenuMerger->UnMerge(Items());
}

void TQvMainMenu::UnMergeAll() {
  if (fMenuMerger) fMenuMerger->UnMergeAll(Items());
}

}  // namespace qcl
