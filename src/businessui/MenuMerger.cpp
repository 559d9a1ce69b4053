#include "businessui/MenuMerger.h"

#include "businessui/BusinessUITexts.h"
#include "businessui/CtlFunc.h"
#include "runtime/QRLGuid.h"
#include "base/Exceptions.h"
#include "base/Guid.h"
#include "base/ScopeGuard.h"

namespace businessui {

using vcl::Integer;
using vcl::String;
using vcl::TMenuItem;

// ---- TQvPreviouslyMenuInfo -------------------------------------------------------------------------

namespace {
void FreeItem(TMenuItem* AItem) { vcl::TComponent::Free(AItem); }
}  // namespace

TQvPreviouslyMenuInfo::TQvPreviouslyMenuInfo(vcl::TMenu* ASourceMenu)
    : vcl::TComponent(nullptr),
      FSourceMenu(ASourceMenu),
      FOldMenu(new TMenuItem(nullptr), &FreeItem),
      FOldMenuCode(u"M" + qrl::QRLGuid::Pack(vcl::CreateGUID())) {
  if (FSourceMenu) FSourceMenu->FreeNotification(this);
}

TQvPreviouslyMenuInfo::~TQvPreviouslyMenuInfo() {
  if (FSourceMenu) FSourceMenu->RemoveFreeNotification(this);
  for (TMenuItem* item : FCreatedMenuItems) item->RemoveFreeNotification(this);
  for (const TSourceEntry& entry : FSources) {
    if (entry.Source) entry.Source->RemoveFreeNotification(this);
    if (!entry.Created) entry.Item->RemoveFreeNotification(this);
  }
}

void TQvPreviouslyMenuInfo::AddSource(TMenuItem* AItem, TMenuItem* ASource, bool ACreated) {
  FSources.push_back({AItem, ASource, ACreated});
  ASource->FreeNotification(this);
  if (!ACreated) AItem->FreeNotification(this);  // a copy is watched as created already
}

TMenuItem* TQvPreviouslyMenuInfo::UnnamedSource(const TMenuItem* ACopy) const {
  for (const TSourceEntry& entry : FSources)
    if (entry.Created && entry.Item == ACopy && entry.Item->Name().empty()) return entry.Source;
  return nullptr;
}

void TQvPreviouslyMenuInfo::AddRightmostMenuItem(TMenuItem* AItem) { FRightmostMenuItems.push_back(AItem); }

Integer TQvPreviouslyMenuInfo::IndexOfAddRightmostMenuItem(const TMenuItem* AItem) const {
  for (size_t i = 0; i < FRightmostMenuItems.size(); ++i)
    if (FRightmostMenuItems[i] == AItem) return static_cast<Integer>(i);
  return -1;
}

TMenuItem* TQvPreviouslyMenuInfo::GetRightmostMenuItem(Integer AIndex) const {
  return FRightmostMenuItems.at(static_cast<size_t>(AIndex));
}

void TQvPreviouslyMenuInfo::AddCreatedMenuItem(TMenuItem* AItem) {
  FCreatedMenuItems.push_back(AItem);
  AItem->FreeNotification(this);
}

void TQvPreviouslyMenuInfo::DeleteCreatedMenuItem(Integer AIndex) {
  TMenuItem* item = FCreatedMenuItems.at(static_cast<size_t>(AIndex));
  FCreatedMenuItems.erase(FCreatedMenuItems.begin() + AIndex);
  item->RemoveFreeNotification(this);
}

TMenuItem* TQvPreviouslyMenuInfo::GetCreatedMenuItem(Integer AIndex) const {
  return FCreatedMenuItems.at(static_cast<size_t>(AIndex));
}

void TQvPreviouslyMenuInfo::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  vcl::TComponent::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (AComponent == FSourceMenu) FSourceMenu = nullptr;
  std::erase(FCreatedMenuItems, AComponent);
  std::erase(FRightmostMenuItems, AComponent);
  std::erase_if(FSources, [AComponent](const TSourceEntry& AEntry) { return AEntry.Item == AComponent; });
  SourceItemFreed(AComponent);
}

// ---- copying and merging ---------------------------------------------------------------------------

namespace {

constexpr vcl::Char kRightmostMark = u'>';

bool IsRightmostCaption(const String& ACaption) { return !ACaption.empty() && ACaption[0] == kRightmostMark; }

/// Copies everything of ASource's state but the caption and the column break onto ADest: the
/// check mark, enabled state, ..., the action and the click handler.
void CopyMenuItemFlags(TMenuItem* ADest, const TMenuItem* ASource) {
  ADest->SetAutoCheck(ASource->AutoCheck());
  ADest->SetChecked(ASource->Checked());
  ADest->SetDefault(ASource->Default());
  ADest->SetEnabled(ASource->Enabled());
  ADest->SetGroupIndex(ASource->GroupIndex());
  ADest->SetHelpContext(ASource->HelpContext());
  ADest->SetHint(ASource->Hint());
  ADest->SetRadioItem(ASource->RadioItem());
  ADest->SetShortCut(ASource->ShortCut());
  ADest->SetVisible(ASource->Visible());
  // Linking the same action again would let it overwrite the caption just copied.
  if (ADest->Action() != ASource->Action()) ADest->SetAction(ASource->Action());
  ADest->OnClick = ASource->OnClick;
}

/// Copies ASource's state onto ADest. Merging (AUnmerge false): a caption beginning with ">" loses
/// that mark. Unmerging: the caption goes back only onto an item copied as rightmost, with its mark
/// again. ACaptionOnly: only the column break and the caption.
void CopyMenuItemState(TMenuItem* ADest, const TMenuItem* ASource, bool AUnmerge, bool ACaptionOnly,
                       const TQvPreviouslyMenuInfo* AInfo) {
  ADest->SetBreak(ASource->Break());
  if (AUnmerge) {
    if (AInfo && AInfo->IndexOfAddRightmostMenuItem(ASource) >= 0) ADest->SetCaption(kRightmostMark + ASource->Caption());
  } else if (IsRightmostCaption(ASource->Caption())) {
    ADest->SetCaption(vcl::StringView(ASource->Caption()).substr(1));
  } else {
    ADest->SetCaption(ASource->Caption());
  }
  if (!ACaptionOnly) CopyMenuItemFlags(ADest, ASource);
}

/// The backup of ASource's children under ADest: the full state, named with the record's prefix.
/// The caption goes last, so that a linked action cannot change it.
void BackupLevel(TMenuItem* ADest, const TMenuItem* ASource, const String& ACode) {
  for (Integer i = 0; i < ASource->Count(); ++i) {
    const TMenuItem* source = ASource->Items(i);
    auto* copy = new TMenuItem(nullptr);
    ADest->Add(copy);
    copy->SetName(ACode + source->Name());
    CopyMenuItemFlags(copy, source);
    copy->SetBreak(source->Break());
    copy->SetCaption(source->Caption());
    BackupLevel(copy, source, ACode);
  }
}

/// The child of AParent named exactly AName; unnamed items never match.
TMenuItem* ChildNamed(const TMenuItem* AParent, const String& AName) {
  if (AName.empty()) return nullptr;
  for (Integer i = 0; i < AParent->Count(); ++i)
    if (AParent->Items(i)->Name() == AName) return AParent->Items(i);
  return nullptr;
}

/// Copies ASource (and its tree) into ATarget as items owned by AOwner, recording them.
void CopyInto(vcl::TComponent* AOwner, TMenuItem* ATarget, TMenuItem* ASource, TQvPreviouslyMenuInfo& AInfo) {
  auto* copy = new TMenuItem(AOwner);
  AInfo.AddCreatedMenuItem(copy);
  copy->SetName(ASource->Name());
  AInfo.AddSource(copy, ASource, true);
  if (IsRightmostCaption(ASource->Caption())) AInfo.AddRightmostMenuItem(copy);
  CopyMenuItemState(copy, ASource, false, false, &AInfo);
  ATarget->Add(copy);
  for (Integer i = 0; i < ASource->Count(); ++i) CopyInto(AOwner, copy, ASource->Items(i), AInfo);
}

void MergeLevel(vcl::TComponent* AOwner, TMenuItem* ATarget, const TMenuItem* ASource, TQvPreviouslyMenuInfo& AInfo) {
  for (Integer i = 0; i < ASource->Count(); ++i) {
    TMenuItem* source = ASource->Items(i);
    if (TMenuItem* same = ChildNamed(ATarget, source->Name())) {
      MergeLevel(AOwner, same, source, AInfo);
      CopyMenuItemState(same, source, false, false, &AInfo);
      AInfo.AddSource(same, source, false);
    } else {
      CopyInto(AOwner, ATarget, source, AInfo);
    }
  }
  for (Integer i = 0; i < AInfo.RightmostCount(); ++i) AInfo.GetRightmostMenuItem(i)->SetMenuIndex(999);
}

/// Gives ATarget's tree back the whole state of the backup ABackup: a same-named item merged over
/// goes back to its own click handler, enabled state, ... and not only to its own caption (the
/// source's handler would otherwise outlive the source).
void RestoreLevel(TMenuItem* ATarget, const TMenuItem* ABackup, const String& ACode) {
  for (Integer i = 0; i < ABackup->Count(); ++i) {
    const TMenuItem* backup = ABackup->Items(i);
    const String name = backup->Name().substr(ACode.size());
    TMenuItem* target = nullptr;
    if (!name.empty())
      target = FindMenuItemByName(name, ATarget);
    else if (i < ATarget->Count() && ATarget->Items(i)->Name().empty())
      target = ATarget->Items(i);  // an unnamed item is found at its place
    if (!target) continue;
    CopyMenuItemFlags(target, backup);
    target->SetBreak(backup->Break());
    target->SetCaption(backup->Caption());
    target->SetName(name);
    RestoreLevel(target, backup, ACode);
  }
}

}  // namespace

void TQvPreviouslyMenuInfo::SourceItemFreed(const vcl::TComponent* ASource) {
  std::vector<TSourceEntry> taken;
  for (TSourceEntry& entry : FSources)
    if (entry.Source == ASource) {
      taken.push_back(entry);
      entry.Source = nullptr;
    }
  for (const TSourceEntry& entry : taken) {
    if (entry.Created) {
      // The copy may be the very item being clicked (its handler freed the page): it stays until
      // the merge is undone, hidden and without the freed handler.
      entry.Item->OnClick = nullptr;
      entry.Item->SetAction(nullptr);
      entry.Item->SetVisible(false);
    } else if (const TMenuItem* own = FindMenuItemByName(FOldMenuCode + entry.Item->Name(), FOldMenu.get())) {
      CopyMenuItemFlags(entry.Item, own);
    } else {
      entry.Item->OnClick = nullptr;
    }
  }
}

// ---- TQvMenuMerger ---------------------------------------------------------------------------------

TQvMenuMerger::~TQvMenuMerger() = default;

void TQvMenuMerger::Merge(vcl::TComponent* AOwner, vcl::TMenu* ATargetMenu, vcl::TMenu* ASourceMenu) {
  VCL_ASSERT(AOwner != nullptr);
  VCL_ASSERT(ATargetMenu != nullptr && ASourceMenu != nullptr);
  auto info = std::make_unique<TQvPreviouslyMenuInfo>(ASourceMenu);
  TQvPreviouslyMenuInfo& record = *info;
  FPreviouslyMenusList.push_back(std::move(info));
  vcl::TScopeExit undo([&] { UnMerge(ATargetMenu->Items()); });
  BackupLevel(record.OldMenu(), ATargetMenu->Items(), record.OldMenuCode());
  // A menu merged into itself already shows all it would take; copying its unnamed items into the
  // level being walked would never end. The merge is recorded all the same, for the UnMerge to come.
  if (ASourceMenu != ATargetMenu) MergeLevel(AOwner, ATargetMenu->Items(), ASourceMenu->Items(), record);
  undo.Dismiss();
}

void TQvMenuMerger::UnMerge(TMenuItem* AItems) {
  if (FPreviouslyMenusList.empty()) return;
  // The record leaves the stack whatever happens below, so a failing undo is not repeated.
  std::unique_ptr<TQvPreviouslyMenuInfo> info = std::move(FPreviouslyMenusList.back());
  FPreviouslyMenusList.pop_back();
  vcl::TMenu* source = info->SourceMenu();
  while (info->CreatedCount() > 0) {
    TMenuItem* created = info->GetCreatedMenuItem(info->CreatedCount() - 1);
    if (source)
      // A named copy goes back to the source item of its name; an unnamed one, which any unnamed
      // item would match, to the item it was made of.
      if (TMenuItem* original = created->Name().empty() ? info->UnnamedSource(created)
                                                        : FindMenuItemByName(created->Name(), source->Items()))
        CopyMenuItemState(original, created, true, false, info.get());
    info->DeleteCreatedMenuItem(info->CreatedCount() - 1);
    created->Free();
  }
  if (AItems) RestoreLevel(AItems, info->OldMenu(), info->OldMenuCode());
}

void TQvMenuMerger::UnMergeAll(TMenuItem*) {
  if (!FPreviouslyMenusList.empty()) throw vcl::Exception(SMenuMergeInconsistent);
}

void TQvMenuMerger::UnMergeQuietly(TMenuItem* AItems) noexcept {
  while (!FPreviouslyMenusList.empty()) {
    try {
      UnMerge(AItems);
    } catch (...) {
      // A destructor goes on: the record has left the stack, the next one is undone.
    }
  }
}

// ---- TQvPopupMenu ----------------------------------------------------------------------------------

TQvPopupMenu::TQvPopupMenu(vcl::TComponent* AOwner) : qcl::TQCLPopupMenu(AOwner) {}

TQvPopupMenu::~TQvPopupMenu() {
  if (FMenuMerger) FMenuMerger->UnMergeQuietly(Items());
}

TQvMenuMerger& TQvPopupMenu::Merger() {
  if (!FMenuMerger) FMenuMerger = std::make_unique<TQvMenuMerger>();
  return *FMenuMerger;
}

void TQvPopupMenu::Merge(vcl::TMenu* ASourceMenu) {
  Merger().Merge(Owner() ? Owner() : this, this, ASourceMenu);
}

void TQvPopupMenu::UnMerge() {
  if (FMenuMerger) FMenuMerger->UnMerge(Items());
}

void TQvPopupMenu::UnMergeAll() {
  if (FMenuMerger) FMenuMerger->UnMergeAll(Items());
}

TMenuItem* TQvPopupMenu::MenuItemByName(vcl::StringView AName, TMenuItem* AIn) { return FindMenuItemByName(AName, AIn); }

// ---- unit ------------------------------------------------------------------------------------------

namespace {
std::unique_ptr<qcl::TQvMenuMergerBase> NewMenuMerger() { return std::make_unique<TQvMenuMerger>(); }
}  // namespace

void InitializeMenuMergerUnit() { qcl::SetMenuMergerFactory(&NewMenuMerger); }

void FinalizeMenuMergerUnit() {
  if (qcl::MenuMergerFactory() == &NewMenuMerger) qcl::SetMenuMergerFactory(nullptr);
}

}  // namespace businessui
