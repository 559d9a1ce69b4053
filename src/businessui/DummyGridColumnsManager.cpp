// The column-layout manager that stores nothing.
#include "businessui/DummyGridColumnsManager.h"

namespace businessui {

namespace {

vcl::IPtr<IQvGridLayouts> NewLayouts() {
  return vcl::New<TQvDummyGridColumnsManager::TQvDummyGridLayouts>().As<IQvGridLayouts>();
}

}  // namespace

// Each call makes a separate layout and leaves the list empty.
vcl::IPtr<IQvGridLayout> TQvDummyGridColumnsManager::TQvDummyGridLayouts::New() {
  return vcl::New<TQvDummyGridLayout>().As<IQvGridLayout>();
}

vcl::IPtr<IQvGridLayouts> TQvDummyGridColumnsManager::GetLayouts() {
  if (!FLayouts) FLayouts = NewLayouts();
  return FLayouts;
}

vcl::IPtr<IQvGridLayouts> TQvDummyGridColumnsManager::GetVolatileLayouts() {
  if (!FVolatileLayouts) FVolatileLayouts = NewLayouts();
  return FVolatileLayouts;
}

vcl::IPtr<IQvGridLayout> TQvDummyGridColumnsManager::Kept(vcl::IPtr<IQvGridLayout>& ALayout) {
  // ALayout refers to one of the manager's own fields, so the assignment is what keeps the layout
  // for later calls. The first call also creates FLayouts through GetLayouts.
  if (!ALayout) ALayout = GetLayouts()->New();
  return ALayout;
}

}  // namespace businessui
