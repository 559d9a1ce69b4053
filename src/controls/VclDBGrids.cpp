#include "controls/VclDBGrids.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "base/ComponentStreams.h"
#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "ui/EllipsisFit.h"
#include "ui/Forms.h"
#include "ui/WindowSystem.h"

namespace qvcl {

using namespace vcl;

TAlignment FieldAlignment(const TField* AField) {
  if (!AField) return taLeftJustify;
  switch (AField->Alignment()) {
    case vcl::taRightJustify: return taRightJustify;
    case vcl::taCenter: return taCenter;
    default: return taLeftJustify;
  }
}

namespace {

/// Whether AField of ADataSet gets a column of its own: without the object view a structured
/// field is no column, its members are plain columns.
bool IsColumnField(const TDataSet& ADataSet, const TField& AField) {
  return ADataSet.ObjectView() || !dynamic_cast<const TObjectField*>(&AField);
}

}  // namespace

// ---- TColumnTitle --------------------------------------------------------------------------------

TColumnTitle::TColumnTitle(TColumn* AColumn) : FColumn(AColumn) {}

TColumnTitle::~TColumnTitle() {
  if (FFont) FFont->OnChange = {};
}

TFont& TColumnTitle::OwnFont() {
  if (!FFont) {
    FFont = std::make_unique<TFont>();
    FFont->OnChange = TNotifyEvent(this, &TColumnTitle::FontChanged);
  }
  return *FFont;
}

void TColumnTitle::FontChanged(TObject*) {
  if (FFilling) return;
  FColumn->FAssignedValues |= cvTitleFont;
  FColumn->Changed();
}

String TColumnTitle::DefaultCaption() const { return FColumn->DefaultTitleCaption(); }

String TColumnTitle::Caption() const { return FColumn->TitleCaption(); }

void TColumnTitle::SetCaption(StringView AValue) {
  TQVclCustomDBGrid* grid = FColumn->Grid();
  if (!FColumn->Stored() && grid && grid->DataLink()->Active()) {
    if (TField* f = FColumn->Field()) f->SetDisplayLabel(String(AValue));
    return;
  }
  if ((FColumn->FAssignedValues & cvTitleCaption) && FCaption == AValue) return;
  FCaption = String(AValue);
  FColumn->FAssignedValues |= cvTitleCaption;
  FColumn->Changed();
}

TAlignment TColumnTitle::Alignment() const {
  return (FColumn->FAssignedValues & cvTitleAlignment) ? FAlignment : taLeftJustify;
}

void TColumnTitle::SetAlignment(TAlignment AValue) {
  if ((FColumn->FAssignedValues & cvTitleAlignment) && FAlignment == AValue) return;
  FAlignment = AValue;
  FColumn->FAssignedValues |= cvTitleAlignment;
  FColumn->Changed();
}

TColor TColumnTitle::Color() const {
  if (FColumn->FAssignedValues & cvTitleColor) return FColor;
  TQVclCustomDBGrid* grid = FColumn->Grid();
  return grid ? grid->FixedColor() : clBtnFace;
}

void TColumnTitle::SetColor(TColor AValue) {
  if ((FColumn->FAssignedValues & cvTitleColor) && FColor == AValue) return;
  FColor = AValue;
  FColumn->FAssignedValues |= cvTitleColor;
  FColumn->Changed();
}

TFont* TColumnTitle::Font() {
  TFont& own = OwnFont();
  if (!(FColumn->FAssignedValues & cvTitleFont)) {
    FFilling = true;
    own.Assign(FColumn->TitleFontInUse());
    FFilling = false;
  }
  return &own;
}

void TColumnTitle::SetFont(const TFont& AValue) { OwnFont().Assign(AValue); }

void TColumnTitle::Assign(const TColumnTitle& S) {
  const TColumnValues v = S.FColumn->FAssignedValues;
  if (v & cvTitleAlignment) SetAlignment(S.FAlignment);
  if (v & cvTitleColor) SetColor(S.FColor);
  if (v & cvTitleCaption) SetCaption(S.FCaption);
  if (v & cvTitleFont) SetFont(*S.FFont);
}

void TColumnTitle::RestoreDefaults() {
  FColumn->FAssignedValues &= ~(cvTitleAlignment | cvTitleColor | cvTitleCaption | cvTitleFont);
  FCaption.clear();
  FColumn->Changed();
}

// ---- TColumn -------------------------------------------------------------------------------------

TColumn::TColumn(TDBGridColumns* ACollection) {
  if (ACollection) ACollection->Added(this);
}

TColumn::~TColumn() {
  if (FFont) FFont->OnChange = {};
  if (FCollection) FCollection->Removed(this);
}

TColumnTitle* TColumn::Title() const {
  if (!FTitle) FTitle = std::make_unique<TColumnTitle>(const_cast<TColumn*>(this));
  return FTitle.get();
}

TFont& TColumn::OwnFont() {
  if (!FFont) {
    FFont = std::make_unique<TFont>();
    FFont->OnChange = TNotifyEvent(this, &TColumn::FontChanged);
  }
  return *FFont;
}

namespace {

/// The font of a column without a grid that never had one of its own: shared by all of them.
const TFont& UnsetColumnFont() {
  static const TFont font;
  return font;
}

}  // namespace

const TFont& TColumn::FontInUse() const {
  if (FAssignedValues & cvFont) return *FFont;
  if (const TQVclCustomDBGrid* grid = Grid()) return *grid->Font();
  return FFont ? *FFont : UnsetColumnFont();
}

const TFont& TColumn::TitleFontInUse() const {
  if (FAssignedValues & cvTitleFont) return *FTitle->FFont;
  if (const TQVclCustomDBGrid* grid = Grid()) return *grid->TitleFont();
  return FontInUse();
}

String TColumn::DefaultTitleCaption() const {
  if (TField* f = const_cast<TColumn*>(this)->Field()) return f->DisplayName();
  return FFieldName;
}

String TColumn::TitleCaption() const {
  return (FAssignedValues & cvTitleCaption) ? FTitle->FCaption : DefaultTitleCaption();
}

Integer TColumn::Index() const {
  if (!FCollection) return -1;
  const auto& v = FCollection->FItems;
  return static_cast<Integer>(std::find(v.begin(), v.end(), this) - v.begin());
}

void TColumn::SetIndex(Integer AValue) {
  if (!FCollection) return;
  auto& v = FCollection->FItems;
  const Integer old = Index();
  AValue = std::clamp<Integer>(AValue, 0, static_cast<Integer>(v.size()) - 1);
  if (old == AValue) return;
  // A default column follows its field's place in the dataset: the field moves to the place of
  // the target column's field (of this column's depth), or the next layout would move it back.
  TQVclCustomDBGrid* grid = Grid();
  if (!FStored && grid && grid->DataLink()->Active() && grid->TryLockLayout()) {
    auto end = TScopeExit([grid] { grid->EndLayout(); });
    TColumn* target = v[static_cast<size_t>(AValue)];
    for (Integer d = target->Depth(), mine = Depth(); d > mine && target; --d) target = target->ParentColumn();
    if (target && target->Field() && Field()) Field()->SetIndex(target->Field()->Index());
    MoveTo(AValue);
    return;
  }
  if (!FStored) {
    MoveTo(AValue);
    return;
  }
  // A stored column takes its member columns along, in their order: towards the front the column
  // lands at AValue, towards the back its last member does (a place within its own members is
  // no move). Without the members they would lose their parent column.
  if (grid) grid->BeginLayout();
  auto end = TScopeExit([grid] {
    if (grid) grid->EndLayout();
  });
  Integer members = 0;
  while (old + members + 1 < static_cast<Integer>(v.size()) && v[static_cast<size_t>(old + members + 1)]->IsMemberOf(this))
    ++members;
  if (AValue > old && AValue <= old + members) return;
  MoveTo(AValue > old ? AValue - members : AValue, members + 1);
}

bool TColumn::IsMemberOf(const TColumn* AColumn) const noexcept {
  for (TColumn* c = ParentColumn(); c; c = c->ParentColumn())
    if (c == AColumn) return true;
  return false;
}

void TColumn::MoveTo(Integer AValue, Integer ACount) {
  auto& v = FCollection->FItems;
  const Integer old = Index();
  if (old == AValue) return;
  const auto first = v.begin() + old;
  if (AValue < old) std::rotate(v.begin() + AValue, first, first + ACount);
  else std::rotate(first, first + ACount, v.begin() + AValue + ACount);
  Changed(true);
}

TQVclCustomDBGrid* TColumn::Grid() const { return FCollection ? FCollection->Grid() : nullptr; }

void TColumn::Changed(bool AAllItems) {
  if (FCollection) FCollection->Update(AAllItems ? nullptr : this);
}

void TColumn::FontChanged(TObject*) {
  if (FFillingFont) return;
  FAssignedValues |= cvFont;
  Changed();
}

TField* TColumn::Field() {
  if (!FField && !FFieldName.empty()) {
    TQVclCustomDBGrid* grid = Grid();
    TDataSet* ds = grid ? grid->DataLink()->DataSet() : nullptr;
    if (ds && (ds->Active() || !ds->DefaultFields())) LinkField(ds->FindField(FFieldName));
  }
  return FField;
}

void TColumn::LinkField(TField* AValue) {
  if (AValue && AValue->Destroying()) AValue = nullptr;
  FField = AValue;
  if (TQVclCustomDBGrid* grid = AValue ? Grid() : nullptr) grid->FreeNotification(AValue);
}

void TColumn::SetField(TField* AValue) {
  if (AValue == FField) return;
  LinkField(AValue);
  AValue = FField;
  if (AValue) FFieldName = AValue->FieldName();
  else if (!FStored) {
    FFieldName.clear();
    RestoreDefaults();
  }
  Changed();
}

void TColumn::SetFieldName(StringView AValue) {
  TField* f = nullptr;
  TQVclCustomDBGrid* grid = Grid();
  if (grid && grid->DataLink()->DataSet() && !AValue.empty()) f = grid->DataLink()->DataSet()->FindField(AValue);
  FFieldName = String(AValue);
  LinkField(f);
  Changed();
}

TAlignment TColumn::DefaultAlignment() { return FieldAlignment(Field()); }

TAlignment TColumn::Alignment() { return (FAssignedValues & cvAlignment) ? FAlignment : DefaultAlignment(); }

void TColumn::SetAlignment(TAlignment AValue) {
  if ((FAssignedValues & cvAlignment) && FAlignment == AValue) return;
  FAlignment = AValue;
  FAssignedValues |= cvAlignment;
  Changed();
}

TColor TColumn::DefaultColor() {
  TQVclCustomDBGrid* grid = Grid();
  return grid ? grid->Color() : clWindow;
}

TColor TColumn::Color() { return (FAssignedValues & cvColor) ? FColor : DefaultColor(); }

void TColumn::SetColor(TColor AValue) {
  if ((FAssignedValues & cvColor) && FColor == AValue) return;
  FColor = AValue;
  FAssignedValues |= cvColor;
  Changed();
}

Integer TColumn::DefaultWidth() {
  TQVclCustomDBGrid* grid = Grid();
  if (!grid) return 64;
  if (TField* f = Field()) return grid->TextWidthToColWidth(f->DisplayWidth(), TitleCaption(), this);
  return grid->DefaultColWidth();
}

Integer TColumn::Width() {
  if (!Showing()) return -1;
  return (FAssignedValues & cvWidth) ? FWidth : DefaultWidth();
}

void TColumn::SetWidth(Integer AValue) {
  if (AValue == -1) {
    Changed();
    return;
  }
  TQVclCustomDBGrid* grid = Grid();
  // A default column's width goes back into its field as a number of characters, so the columns
  // built again from the fields keep it.
  if (!FStored && grid && grid->HandleAllocated() && grid->FUpdateFields)
    if (TField* f = Field()) {
      TCanvas* canvas = grid->Canvas();
      canvas->Font()->Assign(FontInUse());
      const Integer digit = std::max<Integer>(canvas->TextWidth(u"0"), 1);
      f->SetDisplayWidth(std::max<Integer>((AValue - 4) / digit, 1));
    }
  if (!FStored && grid && grid->FLayoutFromDataset && !(FAssignedValues & cvWidth)) return;
  if ((FAssignedValues & cvWidth) || AValue != DefaultWidth()) {
    FWidth = AValue;
    FAssignedValues |= cvWidth;
  }
  Changed();
}

bool TColumn::DefaultReadOnly() {
  TQVclCustomDBGrid* grid = Grid();
  if (grid && grid->ReadOnly()) return true;
  TField* f = Field();
  return f ? f->ReadOnly() : false;
}

bool TColumn::ReadOnly() { return (FAssignedValues & cvReadOnly) ? FReadOnly : DefaultReadOnly(); }

void TColumn::SetReadOnly(bool AValue) {
  TQVclCustomDBGrid* grid = Grid();
  if (!FStored && grid && grid->DataLink()->Active() && Field()) {
    Field()->SetReadOnly(AValue);
    return;
  }
  if ((FAssignedValues & cvReadOnly) && FReadOnly == AValue) return;
  FReadOnly = AValue;
  FAssignedValues |= cvReadOnly;
  Changed();
}

TFont* TColumn::Font() {
  TFont& own = OwnFont();
  if (!(FAssignedValues & cvFont)) {
    if (TQVclCustomDBGrid* grid = Grid()) {
      FFillingFont = true;
      own.Assign(*grid->Font());
      FFillingFont = false;
    }
  }
  return &own;
}

void TColumn::SetFont(const TFont& AValue) { OwnFont().Assign(AValue); }

void TColumn::SetVisible(bool AValue) {
  if (AValue == FVisible) return;
  FVisible = AValue;
  Changed(true);
  // The current column hidden: the grid goes to the nearest column shown, the text typed into the
  // hidden one going into its own field first, or the user would go on typing into a column unseen.
  TQVclCustomDBGrid* grid = Grid();
  const Integer current = grid && grid->DataLink()->Active() ? grid->SelectedIndex() : -1;
  if (current < 0 || current >= FCollection->Count() || FCollection->Items(current)->Showing()) return;
  if (const Integer to = grid->ShownColumnNear(current); to >= 0) grid->GoToColumn(to, 0);
}

TColumn* TColumn::ParentColumn() const noexcept {
  if (!FCollection) return nullptr;
  TField* f = const_cast<TColumn*>(this)->Field();
  TField* parent = f ? f->ParentField() : nullptr;
  if (!parent) return nullptr;
  for (Integer i = Index() - 1; i >= 0; --i) {
    TColumn* c = FCollection->FItems[static_cast<size_t>(i)];
    if (c->Field() == parent) return c;
  }
  return nullptr;
}

Integer TColumn::Depth() const noexcept {
  Integer d = 0;
  for (TColumn* c = ParentColumn(); c; c = c->ParentColumn()) ++d;
  return d;
}

bool TColumn::Expandable() const noexcept {
  TField* f = const_cast<TColumn*>(this)->Field();
  return f && (f->DataType() == ftADT || f->DataType() == ftArray);
}

bool TColumn::Expanded() const noexcept { return FExpanded && Expandable(); }

bool TColumn::Visible() const noexcept {
  if (!FVisible) return false;
  TColumn* parent = ParentColumn();
  return !parent || parent->Visible();
}

bool TColumn::Showing() const noexcept {
  if (Expanded() || !Visible()) return false;
  for (TColumn* c = ParentColumn(); c; c = c->ParentColumn())
    if (!c->Expanded()) return false;
  return true;
}

void TColumn::SetExpanded(bool AValue) {
  if (AValue == FExpanded) return;
  TQVclCustomDBGrid* grid = Grid();
  if (!grid) {
    FExpanded = AValue;
    return;
  }
  const Integer current = grid->SelectedIndex();
  if (current < 0) return;
  TColumn* cur = current < FCollection->Count() ? FCollection->Items(current) : nullptr;
  const bool wasShowing = cur && cur->Showing();
  FExpanded = AValue;
  Changed(true);
  if (wasShowing && !cur->Showing()) grid->GoToColumn(current, AValue ? 1 : -1);
}

void TColumn::SetButtonStyle(TColumnButtonStyle AValue) {
  if (AValue == FButtonStyle) return;
  FButtonStyle = AValue;
  Changed();
}

void TColumn::SetPopupMenu(TPopupMenu* AValue) {
  FPopupMenu = AValue;
  if (TQVclCustomDBGrid* grid = AValue ? Grid() : nullptr) grid->FreeNotification(AValue);
}

TStrings* TColumn::PickList() {
  if (!FPickList) FPickList = std::make_unique<TStringList>();
  return FPickList.get();
}

void TColumn::Assign(TColumn& S) {
  if (FCollection) FCollection->BeginUpdate();
  auto end = TScopeExit([this] {
    if (FCollection) FCollection->EndUpdate();
  });
  RestoreDefaults();
  SetFieldName(S.FFieldName);
  if (S.FAssignedValues & cvColor) SetColor(S.FColor);
  if (S.FAssignedValues & cvWidth) {
    FWidth = S.FWidth;
    FAssignedValues |= cvWidth;
  }
  if (S.FAssignedValues & cvFont) SetFont(*S.FFont);
  if (S.FAssignedValues & cvAlignment) SetAlignment(S.FAlignment);
  if (S.FAssignedValues & cvReadOnly) {
    FReadOnly = S.FReadOnly;
    FAssignedValues |= cvReadOnly;
  }
  if (S.FTitle) Title()->Assign(*S.FTitle);
  FDropDownRows = S.FDropDownRows;
  FButtonStyle = S.FButtonStyle;
  if (S.FPickList) PickList()->Assign(*S.FPickList);
  else FPickList.reset();
  SetPopupMenu(S.FPopupMenu);
  FVisible = S.FVisible;
  FExpanded = S.FExpanded;
  Changed();
}

void TColumn::RestoreDefaults() {
  const bool hadFont = FAssignedValues & cvFont;
  if (FTitle) FTitle->RestoreDefaults();
  FAssignedValues = 0;
  FPickList.reset();
  FButtonStyle = cbsAuto;
  Changed(hadFont);
}

// ---- TDBGridColumns ------------------------------------------------------------------------------

TDBGridColumns::TDBGridColumns(TQVclCustomDBGrid* AGrid) : FGrid(AGrid) { RegisterStoredForm(); }

TDBGridColumns::~TDBGridColumns() {
  FGrid = nullptr;
  Clear();
}

TColumn* TDBGridColumns::Items(Integer I) const {
  if (I < 0 || I >= Count()) throw EListError(Format(u"List index out of bounds (%d)", {I}));
  return FItems[static_cast<size_t>(I)];
}

bool TDBGridColumns::Holds(const TColumn* AColumn) const {
  return AColumn && std::find(FItems.begin(), FItems.end(), AColumn) != FItems.end();
}

void TDBGridColumns::Added(TColumn* AItem) {
  AItem->FCollection = this;
  FItems.push_back(AItem);
  Update(nullptr);
}

void TDBGridColumns::Removed(TColumn* AItem) {
  // From the back: the last column is the one most often freed alone.
  if (auto it = std::find(FItems.rbegin(), FItems.rend(), AItem); it != FItems.rend()) FItems.erase(std::next(it).base());
  AItem->FCollection = nullptr;
  Update(nullptr);
}

TColumn* TDBGridColumns::Add() {
  if (FGrid) FGrid->BeginLayout();
  auto end = TScopeExit([this] {
    if (FGrid) FGrid->EndLayout();
  });
  return NewColumn();
}

TColumn* TDBGridColumns::AddDefaultColumn() {
  auto* c = NewColumn();
  c->FStored = false;
  return c;
}

void TDBGridColumns::Clear() {
  if (FItems.empty()) return;
  BeginUpdate();
  auto end = TScopeExit([this] { EndUpdate(); });
  // The columns leave all at once: none looks itself up in the list on its way out.
  std::vector<TColumn*> items;
  items.swap(FItems);
  for (TColumn* c : items) c->FCollection = nullptr;
  for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
  Update(nullptr);
}

void TDBGridColumns::Delete(Integer AIndex) { delete Items(AIndex); }

TDBGridColumnsState TDBGridColumns::State() const {
  return !FItems.empty() && FItems.front()->Stored() ? csCustomized : csDefault;
}

void TDBGridColumns::SetState(TDBGridColumnsState AValue) {
  if (AValue == State()) return;
  if (AValue == csCustomized) RebuildColumns();
  else Clear();
}

void TDBGridColumns::RestoreDefaults() {
  BeginUpdate();
  auto end = TScopeExit([this] { EndUpdate(); });
  for (TColumn* c : FItems) c->RestoreDefaults();
}

void TDBGridColumns::RebuildColumns() {
  TDataSet* ds = FGrid ? FGrid->DataLink()->DataSet() : nullptr;
  if (!ds) {
    Clear();
    return;
  }
  FGrid->BeginLayout();
  auto end = TScopeExit([this] { FGrid->EndLayout(); });
  Clear();
  // Every field in order, so the members of a structured field follow it; without the object
  // view only the members.
  for (Integer i = 0; i < ds->FieldCount(); ++i) {
    if (!IsColumnField(*ds, ds->Fields(i))) continue;
    auto* c = NewColumn();
    c->SetFieldName(ds->Fields(i).FullName());
  }
}

void TDBGridColumns::Assign(TDBGridColumns& A) {
  if (FGrid) FGrid->BeginLayout();
  auto end = TScopeExit([this] {
    if (FGrid) FGrid->EndLayout();
  });
  Clear();
  for (TColumn* src : A.FItems) {
    auto* c = NewColumn();
    c->Assign(*src);
    c->FStored = src->FStored;
  }
}

void TDBGridColumns::EndUpdate() {
  if (FUpdateCount > 0 && --FUpdateCount == 0 && FChangedWhileUpdating) {
    FChangedWhileUpdating = false;
    Update(nullptr);
  }
}

void TDBGridColumns::Update(TColumn* AItem) {
  if (FUpdateCount > 0) {
    FChangedWhileUpdating = true;
    return;
  }
  if (!FGrid || FGrid->Destroying()) return;
  if (AItem) {
    const Integer raw = AItem->Index() + FGrid->FIndicatorOffset;
    if (raw < FGrid->ColCount()) {
      FGrid->InvalidateCol(raw);
      FGrid->SetColWidths(raw, AItem->Width());
      // The column may show another field now.
      if (raw == FGrid->Col() && FGrid->FLayoutLock == 0) FGrid->EditorFollowsItsCell();
    }
  } else {
    FGrid->LayoutChanged();
  }
}

// The stream form of the columns: the binary component stream of a wrapper object.
namespace {

const TTypeInfo& ButtonStyleInfo() {
  static const TTypeInfo info{tkEnumeration, u"TColumnButtonStyle", {u"cbsAuto", u"cbsEllipsis", u"cbsNone"}, nullptr,
                              nullptr};
  return info;
}
const TTypeInfo& DBGridOptionInfo() {
  static const TTypeInfo info{tkEnumeration,
                              u"TDBGridOption",
                              {u"dgEditing", u"dgAlwaysShowEditor", u"dgTitles", u"dgIndicator", u"dgColumnResize",
                               u"dgColLines", u"dgRowLines", u"dgTabs", u"dgRowSelect", u"dgAlwaysShowSelection",
                               u"dgConfirmDelete", u"dgCancelOnExit", u"dgMultiSelect", u"dgTitleClick",
                               u"dgTitleHotTrack", u"dgDisableColumnEditing", u"dgDisableSorting"},
                              nullptr,
                              nullptr};
  return info;
}
const TTypeInfo& DBGridOptionsInfo() {
  static const TTypeInfo info{tkSet, u"TDBGridOptions", {}, &DBGridOptionInfo(), nullptr};
  return info;
}

/// The carrier of a column collection in a stream of its own: one published property "Columns".
class TColumnsWrapper : public TComponent {
  VCL_CLASS(TColumnsWrapper, TComponent)
 public:
  TColumnsWrapper() : TComponent(nullptr) {}
  TDBGridColumns* Columns = nullptr;
  TDBGridColumns* GetColumns() const { return Columns; }
};

}  // namespace

void TDBGridColumns::RegisterStoredForm() {
  static const bool done = [] {
    // A column's properties are written only when set and not the default; they are read into
    // the column as set, whatever its collection's defaults.
    TPublished<TColumn>()
        .Property(
            u"Alignment", [](const TColumn& AC) { return AC.FAlignment; }, &TColumn::SetAlignment,
            &AlignmentTypeInfo())
        .Stored([](const TColumn& AC) {
          return (AC.FAssignedValues & cvAlignment) && AC.FAlignment != const_cast<TColumn&>(AC).DefaultAlignment();
        })
        .Field(u"ButtonStyle", &TColumn::FButtonStyle, &ButtonStyleInfo())
        .Default(cbsAuto)
        .Property(
            u"Color", [](const TColumn& AC) { return AC.FColor; }, &TColumn::SetColor)
        .Stored([](const TColumn& AC) {
          return (AC.FAssignedValues & cvColor) && AC.FColor != const_cast<TColumn&>(AC).DefaultColor();
        })
        .Field(u"DropDownRows", &TColumn::FDropDownRows)
        .Default(7)
        .Field(u"Expanded", &TColumn::FExpanded)
        .Default(1)
        .Field(u"FieldName", &TColumn::FFieldName)
        .ReadOnly(u"Font", [](const TColumn& AC) { return const_cast<TColumn&>(AC).Font(); })
        .Stored([](const TColumn& AC) { return (AC.FAssignedValues & cvFont) != 0; })
        .ReadOnly(u"PickList", [](const TColumn& AC) { return const_cast<TColumn&>(AC).PickList(); })
        .Stored(&TColumn::HasPickList)
        .Property(
            u"ReadOnly", [](const TColumn& AC) { return AC.FReadOnly; },
            [](TColumn& AC, bool AV) {
              AC.FReadOnly = AV;
              AC.FAssignedValues |= cvReadOnly;
            })
        .Stored([](const TColumn& AC) {
          return (AC.FAssignedValues & cvReadOnly) && AC.FReadOnly != const_cast<TColumn&>(AC).DefaultReadOnly();
        })
        // A column that never made its title has nothing in it to write.
        .ReadOnly(u"Title", [](const TColumn& AC) { return AC.Title(); })
        .Stored([](const TColumn& AC) { return AC.FTitle != nullptr; })
        .Property(
            u"Width", [](const TColumn& AC) { return AC.FWidth; },
            [](TColumn& AC, Integer AV) {
              AC.FWidth = AV;
              AC.FAssignedValues |= cvWidth;
            })
        .Stored([](const TColumn& AC) {
          return (AC.FAssignedValues & cvWidth) && AC.FWidth != const_cast<TColumn&>(AC).DefaultWidth();
        })
        .Field(u"Visible", &TColumn::FVisible)
        .Register();
    TPublished<TColumnTitle>()
        .Property(
            u"Alignment", [](const TColumnTitle& AT) { return AT.FAlignment; }, &TColumnTitle::SetAlignment,
            &AlignmentTypeInfo())
        .Stored([](const TColumnTitle& AT) {
          return (AT.FColumn->FAssignedValues & cvTitleAlignment) && AT.FAlignment != taLeftJustify;
        })
        .Property(
            u"Caption", [](const TColumnTitle& AT) { return AT.FCaption; },
            [](TColumnTitle& AT, const String& AV) {
              AT.FCaption = AV;
              AT.FColumn->FAssignedValues |= cvTitleCaption;
            })
        .Stored([](const TColumnTitle& AT) {
          return (AT.FColumn->FAssignedValues & cvTitleCaption) && AT.FCaption != AT.DefaultCaption();
        })
        .Property(
            u"Color", [](const TColumnTitle& AT) { return AT.FColor; }, &TColumnTitle::SetColor)
        .Stored([](const TColumnTitle& AT) { return (AT.FColumn->FAssignedValues & cvTitleColor) != 0; })
        .ReadOnly(u"Font", [](const TColumnTitle& AT) { return const_cast<TColumnTitle&>(AT).Font(); })
        .Stored([](const TColumnTitle& AT) { return (AT.FColumn->FAssignedValues & cvTitleFont) != 0; })
        .Register();
    TStreamingRules columns;
    columns.ItemCount = [](const TObject& AC) { return static_cast<const TDBGridColumns&>(AC).Count(); };
    columns.Item = [](const TObject& AC, Integer AI) -> TObject* { return static_cast<const TDBGridColumns&>(AC).Items(AI); };
    columns.ClearItems = [](TObject& AC) { static_cast<TDBGridColumns&>(AC).Clear(); };
    columns.AddItem = [](TObject& AC) -> TObject* {
      auto& items = static_cast<TDBGridColumns&>(AC);
      if (items.Count() >= MaxStreamedColumns)
        throw EReadError(Format(u"A columns stream may hold at most %d columns", {MaxStreamedColumns}));
      return items.Add();
    };
    RegisterStreaming(TDBGridColumns::StaticClass(), std::move(columns));
    TPublished<TColumnsWrapper>().ReadOnly(u"Columns", &TColumnsWrapper::GetColumns).Register();
    // The data grid: its options and colours, then its columns, written only when customised.
    TPublished<TQVclDBGrid>()
        .Property(u"Color", &TQVclCustomDBGrid::Color, &TQVclCustomDBGrid::SetColor)
        .Default(clWindow)
        .Property(u"DefaultDrawing", &TQVclCustomDBGrid::DefaultDrawing, &TQVclCustomDBGrid::SetDefaultDrawing)
        .Default(1)
        .Property(u"FixedColor", &TQVclCustomDBGrid::FixedColor, &TQVclCustomDBGrid::SetFixedColor)
        .Default(clBtnFace)
        .Property(u"Options", &TQVclCustomDBGrid::Options, &TQVclCustomDBGrid::SetOptions, &DBGridOptionsInfo())
        .Default(DefaultDBGridOptions)
        .Property(u"ReadOnly", &TQVclCustomDBGrid::ReadOnly, &TQVclCustomDBGrid::SetReadOnly)
        .Default(0)
        .ReadOnly(u"TitleFont", &TQVclCustomDBGrid::TitleFont)
        .Register();
    TStreamingRules grid;
    grid.DefineProperties = [](TObject& AInstance, TFiler& AFiler) {
      auto& g = static_cast<TQVclCustomDBGrid&>(AInstance);
      AFiler.DefineProperty(
          u"Columns",
          [&g](TReader& R) {
            g.BeginLayout();
            TScopeExit end([&g] { g.EndLayout(); });
            ReadCollection(R, *g.Columns());
          },
          [&g](TWriter& W) { WriteCollection(W, *g.Columns()); }, g.Columns()->State() == csCustomized);
    };
    grid.Loaded = [](TObject& AInstance) { static_cast<TQVclCustomDBGrid&>(AInstance).LayoutChanged(); };
    RegisterStreaming(TQVclCustomDBGrid::StaticClass(), std::move(grid));
    return true;
  }();
  (void)done;
}

void TDBGridColumns::SaveToStream(TStream& S) {
  TColumnsWrapper wrapper;
  wrapper.Columns = this;
  WriteComponent(S, wrapper);
}

void TDBGridColumns::LoadFromStream(TStream& S) {
  TDBGridColumns read(nullptr);
  TColumnsWrapper wrapper;
  wrapper.Columns = &read;
  ReadComponent(S, wrapper);
  // Copied column by column into columns of this collection's own kind (a grid's columns may be
  // of a kind of its own that its layout relies on); each takes just what the stream set.
  Assign(read);
}

void TDBGridColumns::SaveToFile(StringView AFileName) {
  TFileStream f(String(AFileName), fmCreate);
  SaveToStream(f);
}

void TDBGridColumns::LoadFromFile(StringView AFileName) {
  TFileStream f(String(AFileName), fmOpenRead | fmShareDenyWrite);
  LoadFromStream(f);
}

// ---- TGridDataLink -------------------------------------------------------------------------------

bool TGridDataLink::AddMapping(StringView AFieldName) {
  if (FieldCount() >= 0x0FFFFFFF) throw EInvalidGridOperation(u"Grid requested to display more than 256 columns");
  TDataSet* ds = DataSet();
  TField* f = FSparseMap ? ds->FindField(AFieldName) : &ds->FieldByName(AFieldName);
  FFieldMap.push_back(f ? f->Index() : -1);
  return true;
}

void TGridDataLink::ClearMapping() { FFieldMap.clear(); }

TField* TGridDataLink::Fields(Integer I) const {
  if (I < 0 || I >= FieldCount() || FFieldMap[static_cast<size_t>(I)] < 0 || !DataSet()) return nullptr;
  const Integer fi = FFieldMap[static_cast<size_t>(I)];
  return fi < DataSet()->FieldCount() ? &DataSet()->Fields(fi) : nullptr;
}

bool TGridDataLink::DefaultFields() const {
  TDataSet* ds = DataSet();
  if (!ds || ds->DefaultFields()) {
    if (FSparseMap)
      for (Integer i : FFieldMap)
        if (i < 0) return false;
    return true;
  }
  return false;
}

void TGridDataLink::Reset() {
  if (FModified) RecordChanged(nullptr);
  else if (DataSet()) DataSet()->Cancel();
}

namespace {

// A grid scrolls back through its records, which a forward-only dataset cannot do.
void CheckBiDirectional(const TDataSet* ADataSet) {
  if (ADataSet && ADataSet->IsUniDirectional()) vcl::DatabaseError(u"Operation not allowed on a unidirectional dataset");
}

}  // namespace

void TGridDataLink::ActiveChanged() {
  if (Active() && DataSource()) CheckBiDirectional(DataSource()->DataSet());
  const TLifeWatch self(this);  // the grid's selection handler may close the form, with this link
  FGrid->LinkActive(Active());
  if (self) FModified = false;
}

void TGridDataLink::DataSetChanged() {
  const TLifeWatch self(this);  // the scroll bar's OnResize may close the form, with this link
  FGrid->DataChanged();
  if (self) FModified = false;
}

void TGridDataLink::DataSetScrolled(Integer ADistance) { FGrid->Scroll(ADistance); }

void TGridDataLink::EditingChanged() { FGrid->EditingChanged(); }

void TGridDataLink::FocusControl(TField** AField) {
  if (!AField || !*AField) return;
  FGrid->SetSelectedField(*AField);
  if (FGrid->SelectedField() == *AField && FGrid->AcquireFocus()) {
    *AField = nullptr;
    FGrid->ShowEditor();
  }
}

void TGridDataLink::LayoutChanged() {
  {
    const bool was = FGrid->FLayoutFromDataset;
    FGrid->FLayoutFromDataset = true;
    auto restore = TScopeExit([&] { FGrid->FLayoutFromDataset = was; });
    FGrid->LayoutChanged();
  }
  TDataLink::LayoutChanged();
}

void TGridDataLink::RecordChanged(TField* AField) {
  // Code changed another field of the record being typed into: the typed text goes into its
  // field first, so the record carries both at Post. Not when the edited field is a lookup field
  // whose key changed: the new key decides what it shows.
  TField* edited = FGrid->FEditField.Get();
  if (FModified && AField && AField->FieldKind() == fkData && AField != edited && !FInUpdateData) {
    std::vector<TField*> keys;
    if (edited && edited->Lookup() && edited->DataSet())
      edited->DataSet()->GetFieldList(keys, edited->KeyFields());
    if (std::find(keys.begin(), keys.end(), AField) == keys.end()) UpdateData();
  }
  FGrid->RecordChanged(AField);
  FModified = false;
}

void TGridDataLink::UpdateData() {
  // The field's OnChange may close the form, with the grid and this link: nothing of it is touched then.
  const TLifeWatch self(this);
  FInUpdateData = true;
  auto done = TScopeExit([&] {
    if (self) FInUpdateData = false;
  });
  if (FModified) FGrid->UpdateData();
  if (self) FModified = false;
}

// ---- TQVclCustomDBGrid: life cycle and layout ----------------------------------------------------

TQVclCustomDBGrid::TQVclCustomDBGrid(TComponent* AOwner)
    : TQVclCustomGrid(AOwner), FTitleFont(std::make_unique<TFont>()) {
  FDefaultDrawing = false;  // the base grid's: this grid paints its cells itself
  FDesignOptionsBoost = goColSizing;
  FVirtualView = true;
  SetScrollBars(ssHorizontal);
  TQVclCustomGrid::SetOptions(goFixedVertLine | goFixedHorzLine | goVertLine | goHorzLine | goColSizing |
                              goColMoving | goEditing | goTabs | goFixedColClick | goFixedHotTrack);
  FColumns = std::make_unique<TDBGridColumns>(this);
  SetRowCount(2);
  SetColCount(2);
  FDataLink = std::make_unique<TGridDataLink>(this);
  SetColor(clWindow);
  SetParentColor(false);
  FSaveCellExtents = false;
  FBookmarks = std::make_unique<TBookmarkList>(this);
  FTitleFont->OnChange = TNotifyEvent(this, &TQVclCustomDBGrid::TitleFontChanged);
}

void TQVclCustomDBGrid::ChangeScale(Integer M, Integer D) {
  if (M == D) return;
  auto scaleFont = [M, D](TFont& AFont) { AFont.SetHeight(MulDiv(AFont.Height(), M, D)); };
  FIndicatorWidth = MulDiv(FIndicatorWidth, M, D);
  // Under the layout lock the base grid's new widths do not flow into the columns: a default
  // column would write them back into its field with the font not yet scaled.
  BeginLayout();
  try {
    // OnResize may close the form for good as the grid takes its new bounds, with this grid.
    if (!Survives(this, [&] { TQVclCustomGrid::ChangeScale(M, D); })) return;
    for (Integer i = 0; i < FColumns->Count(); ++i) {
      TColumn* c = FColumns->Items(i);
      const TColumnValues assigned = c->AssignedValues();
      if (assigned & cvWidth) c->SetWidth(MulDiv(c->RealWidth(), M, D));
      if (assigned & cvFont) scaleFont(*c->Font());
      if (assigned & cvTitleFont) scaleFont(*c->Title()->Font());
    }
    // The title font is scaled on its own, not as a change by the user (which would part it from
    // the grid's font).
    const TNotifyEvent onChange = FTitleFont->OnChange;
    FTitleFont->OnChange = {};
    auto restore = TScopeExit([&] { FTitleFont->OnChange = onChange; });
    scaleFont(*FTitleFont);
  } catch (...) {
    AbandonLayout();
    throw;
  }
  EndLayout();
}

void TQVclCustomDBGrid::TitleFontChanged(TObject*) {
  if (!FSelfChangingTitleFont && !Destroying()) SetParentFont(false);
  if (FDBOptions & dgTitles) LayoutChanged();
}

bool TQVclCustomDBGrid::ExecuteAction(TBasicAction* AAction) {
  return FDataLink->ExecuteAction(AAction) || TQVclCustomGrid::ExecuteAction(AAction);
}

bool TQVclCustomDBGrid::UpdateAction(TBasicAction* AAction) {
  return FDataLink->UpdateAction(AAction) || TQVclCustomGrid::UpdateAction(AAction);
}

void TQVclCustomDBGrid::ReplaceColumnsAndLink(std::unique_ptr<TDBGridColumns> AColumns,
                                              std::unique_ptr<TGridDataLink> ALink) {
  FColumns = std::move(AColumns);
  FDataLink = std::move(ALink);
}

TQVclCustomDBGrid::~TQVclCustomDBGrid() {
  FTitleFont->OnChange = {};
  FDataLink->SetDataSource(nullptr);
  FColumns.reset();
  FBookmarks.reset();
}

void TQVclCustomDBGrid::SetDataSource(TDataSource* AValue) {
  if (AValue == FDataLink->DataSource()) return;
  if (AValue) CheckBiDirectional(AValue->DataSet());
  if (!ClearSelectionSurvives()) return;
  // The scroll bar the records bring runs OnResize, which may close the form.
  if (!Survives(this, [&] { FDataLink->SetDataSource(AValue); })) return;
  LayoutChanged();
}

void TQVclCustomDBGrid::SetOptions(TDBGridOptions AValue) {
  if (AValue == FDBOptions) return;
  if (AValue & dgRowSelect) AValue &= ~(dgEditing | dgAlwaysShowEditor);
  TGridOptions base = TQVclCustomGrid::Options();
  auto setIf = [&](bool AOn, TGridOptions ABits) { base = AOn ? (base | ABits) : (base & ~ABits); };
  setIf(AValue & dgEditing, goEditing);
  setIf(AValue & dgAlwaysShowEditor, goAlwaysShowEditor);
  setIf(AValue & dgColumnResize, goColSizing | goColMoving);
  setIf(AValue & dgColLines, goFixedVertLine | goVertLine);
  setIf(AValue & dgRowLines, goFixedHorzLine | goHorzLine);
  setIf(AValue & dgTabs, goTabs);
  setIf(AValue & dgRowSelect, goRowSelect);
  setIf(AValue & dgTitleClick, goFixedColClick);
  setIf(AValue & dgTitleHotTrack, goFixedHotTrack);
  if ((FDBOptions & dgMultiSelect) && !(AValue & dgMultiSelect) && !ClearSelectionSurvives()) return;
  constexpr TDBGridOptions layoutOpts = dgEditing | dgAlwaysShowEditor | dgTitles | dgIndicator | dgColLines |
                                        dgRowLines | dgRowSelect | dgAlwaysShowSelection;
  const bool relayout = ((FDBOptions ^ AValue) & layoutOpts) != 0;
  FDBOptions = AValue;
  TQVclCustomGrid::SetOptions(base);
  if (relayout) LayoutChanged();
}

void TQVclCustomDBGrid::SetReadOnly(bool AValue) {
  FReadOnly = AValue;
  Invalidate();
}

void TQVclCustomDBGrid::SetDefaultDrawing(bool AValue) {
  FDBDefaultDrawing = AValue;
  Invalidate();
}

void TQVclCustomDBGrid::ClearSelection() {
  if (FBookmarks) FBookmarks->Clear();
  FSelecting = false;
}

bool TQVclCustomDBGrid::ClearSelectionSurvives() {
  const TComponentWatch<TQVclCustomDBGrid> self(this);
  FSelecting = false;
  if (FBookmarks) FBookmarks->Clear();  // its OnChange may close the form
  return static_cast<bool>(self);
}

void TQVclCustomDBGrid::BeginLayout() {
  BeginDBUpdate();
  if (FLayoutLock == 0) FColumns->BeginUpdate();
  ++FLayoutLock;
}

void TQVclCustomDBGrid::EndLayout() {
  if (FLayoutLock <= 0) return;
  const bool outermost = FLayoutLock == 1;
  {
    auto end = TScopeExit([this] {
      if (FLayoutLock == 1) FColumns->EndUpdate();
      --FLayoutLock;
      EndDBUpdate();
    });
    if (outermost) PerformLayout();
  }
  if (outermost && FLayoutLock == 0 && !Destroying()) EditorFollowsItsCell();
}

void TQVclCustomDBGrid::EditorFollowsItsCell() {
  // The columns under the editor's cell may have changed: when the cell shows another field now,
  // the text typed goes into its own field at once (a move closed the editor, or the next cell
  // typed into would take the text for its own), and an open editor shows the cell's text.
  if (!FInplaceEdit || !FDataLink->Active()) return;
  const bool sameField = FEditField.Get() == SelectedField();
  if (sameField && ((FInplaceCol == Col() && FInplaceRow == Row()) || !EditorMode())) return;
  if (sameField && FDataLink->IsModified()) {
    // Still the field typed into: the typed text stays in the editor, which goes on handing it back.
    FInplaceCol = Col();
    FInplaceRow = Row();
    PrepareEditor();
    return;
  }
  const TComponentWatch<TQVclCustomDBGrid> self(this);  // the field's OnChange may close the form
  if (FInplaceCol != -1) UpdateText();
  if (!self) return;
  if (!sameField) FDataLink->UpdateData();
  if (self && EditorMode()) InvalidateEditor();
}

void TQVclCustomDBGrid::AbandonLayout() {
  if (FLayoutLock <= 0) return;
  if (FLayoutLock == 1) FColumns->EndUpdate();
  --FLayoutLock;
  EndDBUpdate();
}

bool TQVclCustomDBGrid::TryLockLayout() {
  if (FLayoutLock != 0 || FUpdateLock != 0) return false;
  BeginLayout();
  return true;
}

void TQVclCustomDBGrid::LayoutChanged() {
  if (TryLockLayout()) EndLayout();
}

void TQVclCustomDBGrid::PostDeferredLayout() {
  if (HandleAllocated() && !FLayoutPosted) FLayoutPosted = PostMessage(Handle(), CM_DEFERLAYOUT, 0, 0);
  AbandonLayout();
}

void TQVclCustomDBGrid::CMDeferLayout(TMessage&) {
  if (!FLayoutPosted) return;
  FLayoutPosted = false;
  if (TryLockLayout()) EndLayout();
  else if (FLayoutLock == 0 && HandleAllocated()) FLayoutPosted = PostMessage(Handle(), CM_DEFERLAYOUT, 0, 0);
}

void TQVclCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
  TQVclCustomGrid::Notification(AComponent, Operation);
  if (Operation != opRemove || !FColumns || !FDataLink) return;
  if (AComponent == FDataLink->DataSource()) {
    SetDataSource(nullptr);
    return;
  }
  // Only the pointer is compared: a field may already be past its own destructor here.
  bool dropped = false;
  TField* gone = nullptr;
  BeginLayout();
  try {
    for (Integer i = 0; i < FColumns->Count(); ++i) {
      TColumn* c = FColumns->Items(i);
      if (c->FPopupMenu == AComponent) c->FPopupMenu = nullptr;
      if (c->FField && static_cast<TComponent*>(c->FField) == AComponent) {
        gone = c->FField;
        c->FField = nullptr;
        if (!c->FStored) {
          c->FFieldName.clear();
          c->RestoreDefaults();
        }
        dropped = true;
      }
    }
  } catch (...) {
    AbandonLayout();
    throw;
  }
  // A field freed by Free is still in its dataset's list (it leaves it in its destructor, after
  // this): the layout waits for the message, when the list no longer has it. Any other field going
  // away may still move the field map's indices: that lays out later too.
  TDataSet* ds = FDataLink->DataSet();
  const bool stillListed = ds && gone && ds->FieldList().IndexOf(gone) >= 0;
  if (dropped && ds && !stillListed && !ds->Destroying() && !ds->ControlsDisabled() && !Destroying()) EndLayout();
  else if (dropped || dynamic_cast<TField*>(AComponent)) PostDeferredLayout();
  else AbandonLayout();
}

void TQVclCustomDBGrid::BuildFieldMap() {
  TDataSet* ds = FDataLink->DataSet();
  if (FColumns->State() == csCustomized) {
    FDataLink->SetSparseMap(true);
    for (Integer i = 0; i < FColumns->Count(); ++i) FDataLink->AddMapping(FColumns->Items(i)->FieldName());
  } else {
    FDataLink->SetSparseMap(false);
    for (Integer i = 0; i < ds->FieldCount(); ++i) {
      TField& f = ds->Fields(i);
      if (f.Visible() && IsColumnField(*ds, f)) FDataLink->AddMapping(f.FieldName());
    }
  }
}

void TQVclCustomDBGrid::PerformLayout() {
  if (Destroying()) return;
  FLayoutPosted = false;
  // A stored column after a default one: the collection becomes purely customised.
  bool sawDefault = false, mixed = false;
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    if (!FColumns->Items(i)->Stored()) sawDefault = true;
    else if (sawDefault) mixed = true;
  }
  if (mixed)
    for (Integer i = FColumns->Count() - 1; i >= 0; --i)
      if (!FColumns->Items(i)->Stored()) FColumns->Delete(i);
  FIndicatorOffset = (FDBOptions & dgIndicator) ? 1 : 0;
  FDataLink->ClearMapping();
  if (FDataLink->Active()) BuildFieldMap();
  if (FColumns->State() == csCustomized) {
    for (Integer i = 0; i < FColumns->Count(); ++i) FColumns->Items(i)->FField = nullptr;
  } else {
    if (!FDataLink->Active() && FDataLink->DefaultFields()) FColumns->Clear();
    for (Integer i = FColumns->Count() - 1; i >= 0; --i) {
      TColumn* c = FColumns->Items(i);
      bool inMap = false;
      for (Integer j = 0; j < FDataLink->FieldCount(); ++j) inMap = inMap || FDataLink->Fields(j) == c->FField;
      if ((!c->FField && FDataLink->FieldCount() > 0) || (c->FField && !inMap)) FColumns->Delete(i);
    }
    // At least one column: a grid without fields shows one empty column.
    const Integer passes = std::max<Integer>(FDataLink->FieldCount(), FColumns->Count() == 0 ? 1 : 0);
    for (Integer i = 0; i < passes; ++i) {
      TField* f = FDataLink->Fields(i);
      TColumn* use = nullptr;
      for (Integer j = i; j < FColumns->Count() && !use; ++j)
        if (FColumns->Items(j)->FField == f) use = FColumns->Items(j);
      if (!use) {
        use = FColumns->AddDefaultColumn();
        use->LinkField(f);
        if (f) use->FFieldName = f->FieldName();
      }
      use->SetIndex(i);
    }
  }
  FVisibleColumns.clear();
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Showing()) FVisibleColumns.push_back(FColumns->Items(i));
  TQVclCustomGrid::BeginUpdate();
  auto end = TScopeExit([this] { TQVclCustomGrid::EndUpdate(); });
  SetColCount(FColumns->Count() + FIndicatorOffset);
  SetFixedCols(FIndicatorOffset);
  FTitleOffset = (FDBOptions & dgTitles) ? 1 : 0;
  if ((FDBOptions & dgTitles) && ShowsObjects()) {
    Integer depth = 0;
    for (TColumn* c : FVisibleColumns) depth = std::max(depth, c->Depth());
    FTitleOffset += depth;
  }
  RecalcRowCount();
  SetRowHeightsFromFont();
  ApplyColumnLayout();
  UpdateActive();
  Invalidate();
}

void TQVclCustomDBGrid::SetRowHeightsFromFont() {
  Canvas()->Font()->Assign(*Font());
  Integer h = Canvas()->TextHeight(u"Wg") + FVerticalRowPadding;
  if (FDBOptions & dgRowLines) h += LineWidthInUse();
  // DefaultRowHeight discards the individual heights; the titles get theirs again below. The
  // minimum is asked after the new height is in place (here it answers that height).
  if (h != DefaultRowHeight()) SetDefaultRowHeight(h);
  if (const Integer minH = GetMinRowHeight(); h < minH) SetDefaultRowHeight(minH);
  if (FDBOptions & dgTitles) {
    // Per title row: the tallest title of the columns at that depth; an expandable column's row
    // is at least as tall as its expand button.
    std::vector<Integer> heights(static_cast<size_t>(std::max<Integer>(FTitleOffset, 1)), 0);
    const bool nested = FTitleOffset > 1;
    for (Integer i = 0; i < FColumns->Count(); ++i) {
      TColumn* c = FColumns->Items(i);
      if (!nested && !c->Showing()) continue;
      const Integer depth = nested ? c->Depth() : 0;
      if (depth >= static_cast<Integer>(heights.size())) continue;
      Canvas()->Font()->Assign(c->TitleFontInUse());
      Integer th = Canvas()->TextHeight(u"Wg") + FVerticalRowPadding + 1;
      if (c->Expandable()) th = std::max(th, kExpandButtonSize);
      heights[static_cast<size_t>(depth)] = std::max(heights[static_cast<size_t>(depth)], th);
    }
    Canvas()->Font()->Assign(*FTitleFont);
    if (heights[0] == 0) heights[0] = Canvas()->TextHeight(u"Wg") + FVerticalRowPadding + 1;
    heights[0] = std::max(heights[0], GetMinTitleHeight());
    for (size_t r = 0; r < heights.size(); ++r)
      if (heights[r] > 0) SetRowHeights(static_cast<Integer>(r), heights[r]);
  }
}

bool TQVclCustomDBGrid::ShowsObjects() const {
  TDataSet* ds = FDataLink->DataSet();
  return ds && ds->ObjectView();
}

namespace {

/// The ancestor of AColumn at depth ADepth (the column itself at its own depth); null above it.
TColumn* AncestorAt(TColumn* AColumn, Integer ADepth) {
  Integer d = AColumn->Depth();
  if (ADepth > d) return nullptr;
  TColumn* c = AColumn;
  for (; d > ADepth && c; --d) c = c->ParentColumn();
  return c;
}

}  // namespace

TRect TQVclCustomDBGrid::TitleCellRect(TColumn* AColumn, Integer ARow, TColumn*& AMasterCol) {
  const Integer gridCol = AColumn->Index() + FIndicatorOffset;
  TRect r = CellRect(gridCol, ARow);
  AMasterCol = AncestorAt(AColumn, ARow);
  if (!AMasterCol) return r;
  // The master's columns: the master and every following column under it at this row.
  const Integer first = AMasterCol->Index();
  Integer last = first;
  while (last + 1 < FColumns->Count() && AncestorAt(FColumns->Items(last + 1), ARow) == AMasterCol) ++last;
  const Integer depth = AColumn->Depth();
  const Integer bottomRow = (ARow >= depth && depth < FTitleOffset - 1) ? FTitleOffset - 1 : ARow;
  bool any = false;
  for (Integer i = first; i <= last; ++i) {
    if (!FColumns->Items(i)->Showing()) continue;
    const TRect cell = CellRangeRect(i + FIndicatorOffset, ARow, i + FIndicatorOffset, bottomRow);
    if (cell.IsEmpty()) continue;
    if (!any) {
      r = cell;
      any = true;
    } else {
      r.Left = std::min(r.Left, cell.Left);
      r.Right = std::max(r.Right, cell.Right);
    }
  }
  r.Right = std::min<Integer>(r.Right, ClientWidth());
  return r;
}

bool TQVclCustomDBGrid::IsOnExpandButton(Integer X, Integer Y, TColumn*& AMasterCol) {
  AMasterCol = nullptr;
  if (!FDataLink->Active()) return false;
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.Y < 0 || cell.Y >= FTitleOffset) return false;
  TColumn* col = ColumnOf(cell.X);
  if (!col) return false;
  TColumn* master = nullptr;
  const TRect r = TitleCellRect(col, cell.Y, master);
  if (!master || !master->Expandable() || r.Width() <= kExpandButtonSize) return false;
  if (X < r.Right - kExpandButtonSize || X >= r.Right || Y < r.Top || Y >= r.Bottom) return false;
  AMasterCol = master;
  return true;
}

void TQVclCustomDBGrid::ApplyColumnLayout() {
  for (Integer i = 0; i < FColumns->Count(); ++i) {
    TColumn* c = FColumns->Items(i);
    const Integer raw = i + FIndicatorOffset;
    TField* f = c->Field();
    bool readOnly = f && f->ReadOnly();
    // A lookup field is only as writable as its key field.
    if (f && f->Lookup()) {
      TField* key = f->DataSet() ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
      readOnly = readOnly || !key || key->ReadOnly();
    }
    SetTabStops(raw, c->Showing() && !c->ReadOnly() && FDataLink->Active() && f && !f->Calculated() && !readOnly);
    SetColWidths(raw, c->Width());
  }
  if (FDBOptions & dgIndicator) SetColWidths(0, FIndicatorWidth);
}

void TQVclCustomDBGrid::RecalcRowCount() {
  if (RowCount() < FTitleOffset + 1) SetRowCount(FTitleOffset + 1);
  SetFixedRows(FTitleOffset);
  const Integer old = RowCount();
  if (FDataLink->Active() && FDataLink->RecordCount() > 0 && HandleAllocated()) {
    SetRowCount(1000);
    FDataLink->SetBufferCount(RowsPerPage());
    SetRowCount(FDataLink->RecordCount() + FTitleOffset);
    if (FDBOptions & dgRowSelect) SetTopRow(FixedRows());
    UpdateActive();
  } else {
    SetRowCount(FTitleOffset + 1);
  }
  if (RowCount() != old) Invalidate();
}

void TQVclCustomDBGrid::UpdateActive() {
  if (!FDataLink->Active() || !HandleAllocated()) return;
  const Integer newRow = FDataLink->ActiveRecord() + FTitleOffset;
  if (newRow != Row() && newRow < RowCount()) {
    if (!(FDBOptions & dgAlwaysShowEditor)) StoreAndHideEditor();
    SetCurrentCell(Col(), newRow, false, false);
    if (!RequestEditorRefill()) return;  // the field's OnGetText closed the form
  }
  if (!KeepsEditorText() && SelectedField() && SelectedField()->Text() != FEditText) InvalidateEditor();
}

void TQVclCustomDBGrid::InvalidateEditor() {
  FInplaceCol = FInplaceRow = -1;
  PrepareEditor();
}

void TQVclCustomDBGrid::LinkActive(bool AValue) {
  if (!AValue) StoreAndHideEditor();
  if (!Survives(this, [&] { FBookmarks->SetLinkActive(AValue); })) return;  // its OnChange may close the form
  LayoutChanged();
  // A grid opening on a hidden column starts on the nearest column shown (nothing is typed yet).
  if (const Integer current = SelectedIndex(); AValue && current >= 0 && current < FColumns->Count() &&
                                               !FColumns->Items(current)->Showing()) {
    const Integer to = ShownColumnNear(current);
    if (to >= 0 && !SetCurrentCell(to + FIndicatorOffset, Row(), true, true)) return;
  }
  FreePopupGrids();
  if (!UpdateScrollBar()) return;
  if (AValue && (FDBOptions & dgAlwaysShowEditor)) ShowEditor();
}

void TQVclCustomDBGrid::DataChanged() {
  if (!HandleAllocated()) return;
  RecalcRowCount();
  if (!UpdateScrollBar()) return;
  UpdateActive();
  InvalidateEditor();
  ValidateRect(Handle(), nullptr);
  Invalidate();
}

void TQVclCustomDBGrid::RecordChanged(TField* AField) {
  if (!HandleAllocated()) return;
  if (!AField) {
    Invalidate();
  } else {
    for (Integer i = 0; i < FColumns->Count(); ++i)
      if (FColumns->Items(i)->Field() == AField) InvalidateCol(i + FIndicatorOffset);
  }
  TField* sel = SelectedField();
  if (!KeepsEditorText() && (!AField || AField == sel) && sel && sel->Text() != FEditText) {
    InvalidateEditor();
    if (FInplaceEdit) FInplaceEdit->Deselect();
  }
}

void TQVclCustomDBGrid::UpdateData() {
  // Into the field the text was typed for: code may have moved, taken away or re-pointed its
  // column since, and the current cell then shows another field.
  TField* f = FEditField.Get();
  if (f && f->Text() != FEditText) f->SetTextValue(FEditText);
}

void TQVclCustomDBGrid::EditingChanged() {
  if (FDBOptions & dgIndicator) InvalidateOneCell(0, FSelRow);
}

void TQVclCustomDBGrid::CreateWnd() {
  BeginDBUpdate();
  {
    auto end = TScopeExit([this] { EndDBUpdate(); });
    TQVclCustomGrid::CreateWnd();
  }
  LayoutChanged();
  RecalcRowCount();
  UpdateActive();
  (void)UpdateScrollBar();
}

TColumn* TQVclCustomDBGrid::ColumnOf(Integer AGridCol) const {
  const Integer i = AGridCol - FIndicatorOffset;
  return i >= 0 && i < FColumns->Count() ? FColumns->Items(i) : nullptr;
}

TField* TQVclCustomDBGrid::SelectedField() {
  TColumn* c = ColumnOf(Col());
  return c ? c->Field() : nullptr;
}

void TQVclCustomDBGrid::SetSelectedField(TField* AValue) {
  for (Integer i = 0; i < FColumns->Count(); ++i)
    if (FColumns->Items(i)->Field() == AValue) GoToColumn(i, 0);
}

void TQVclCustomDBGrid::SetSelectedIndex(Integer AValue) { GoToColumn(AValue, 0); }

void TQVclCustomDBGrid::GoToColumn(Integer ADataCol, Integer ADirection) {
  // The text typed into the cell being left goes into that cell's field first: once the column
  // has changed, the pending edit would be taken for the new cell's.
  // The field's OnChange or OnValidate may close the form, with this grid.
  if (FDataLink->Active() && !Survives(this, [&] {
        UpdateText();
        FDataLink->UpdateData();
      }))
    return;
  // Any Integer may come in (SelectedIndex): one that names no column leaves the current one.
  const std::int64_t wide = std::int64_t{ADataCol} + FIndicatorOffset;
  if (wide < FixedCols() || wide >= ColCount()) return;
  Integer raw = static_cast<Integer>(wide);
  // An arrow passes a column the user cannot see, not one that merely takes no typing.
  if (ADirection != 0)
    while (raw >= FixedCols() && raw < ColCount() && ColWidths(raw) <= 0) raw += ADirection;
  if (raw < FixedCols() || raw >= ColCount() || raw == Col()) return;
  if (!Survives(this, [&] { ColExit(); })) return;  // the handler may close the form
  // It may also have closed the dataset or taken the columns away: the column left for is gone.
  if (raw >= ColCount()) return;
  if (!Survives(this, [&] { SetCol(raw); })) return;  // so may OnClick as the current cell moves
  ColEnter();
}

bool TQVclCustomDBGrid::TabLandsOn(Integer AGridCol) {
  // A column narrowed to nothing keeps its tab stop, but the cell Tab went to would be unseen.
  return TabStops(AGridCol) && ColWidths(AGridCol) > 0;
}

Integer TQVclCustomDBGrid::ShownColumnNear(Integer ADataCol) const {
  for (const Integer step : {1, -1})
    for (Integer i = ADataCol + step; i >= 0 && i < FColumns->Count(); i += step)
      if (FColumns->Items(i)->Showing()) return i;
  return -1;
}

void TQVclCustomDBGrid::ColEnter() {
  if (OnColEnter) OnColEnter(this);
}

void TQVclCustomDBGrid::ColExit() {
  if (OnColExit) OnColExit(this);
}

bool TQVclCustomDBGrid::AcquireFocus() { return !HandleAllocated() || TakeFocus(); }

String TQVclCustomDBGrid::GetFieldText(TField* AField) {
  if (!AField) return {};
  try {
    return GetFieldDisplayText(AField);
  } catch (const Exception& e) {
    return e.Message();
  }
}

String TQVclCustomDBGrid::GetCellText(Integer ARow, Integer ACol) {
  TColumn* c = ColumnOf(ACol);
  if (!c) return {};
  if (ARow >= FTitleOffset) return c->Field() ? GetFieldText(c->Field()) : String();
  return c->TitleCaption();
}

TRect TQVclCustomDBGrid::GetTitleTextRect(Integer AIndex, const TRect& ARect, TGridDrawState AState) {
  if (AIndex < 0 || AIndex >= FColumns->Count()) return ARect;
  return TitleTextRect(FColumns->Items(AIndex), ARect, AState);
}

TRect TQVclCustomDBGrid::TitleTextRect(TColumn* AMaster, const TRect& ARect, TGridDrawState AState) {
  TCanvas& c = *Canvas();
  TRect r = ARect;
  // A title with a sort marker keeps the marker's room free of its text.
  if (AState & gdSortMarker) r.Right = std::max(r.Left, r.Right - kSortMarkerRoom);
  const Integer w = c.TextWidth(AMaster->TitleCaption());
  Integer left = r.Left + c.TextWidth(u" ") + ((AState & gdPressed) ? 1 : 0);
  // A right-aligned or centred caption wider than the cell starts at the left margin and is cut at
  // the right, so that its beginning shows.
  if (AMaster->Title()->Alignment() == taRightJustify) {
    left = std::max(r.Right - w - 3, r.Left + 3);
  } else if (AMaster->Title()->Alignment() == taCenter) {
    const Integer shown = std::min(w, std::max(0, r.Width() - 6));
    left = r.Left + (r.Width() - shown) / 2;
  }
  return {left, r.Top, std::min(left + w, r.Right), r.Bottom};
}

TAlignment TQVclCustomDBGrid::ColumnAlignment(Integer ACol) {
  TColumn* c = ColumnOf(ACol + FIndicatorOffset);
  return c ? c->Alignment() : taLeftJustify;
}

Integer TQVclCustomDBGrid::CalcTextColWidth(Integer ATextLength, StringView ACaption, TObject* AColumnObj) {
  Integer w = TQVclCustomGrid::CalcTextColWidth(ATextLength, {}, AColumnObj);
  if ((FDBOptions & dgTitles) && !ACaption.empty()) {
    Canvas()->Font()->Assign(*FTitleFont);
    w = std::max(w, Canvas()->TextWidth(ACaption) + 4);
  }
  return w;
}

// ---- painting ------------------------------------------------------------------------------------

void TQVclCustomDBGrid::WriteCellText(TCanvas& C, TRect R, Integer DX, Integer DY, StringView AText,
                                      TAlignment AAlignment, Integer ARightLimit) {
  C.Brush()->SetStyle(bsSolid);
  C.FillRect(R);
  TRect clip = R;
  clip.Right = std::min(clip.Right, ARightLimit);
  // Only what the cell shows is measured and painted: a text of megabytes costs what a line does. A
  // centred text is measured as one placed by its width: wider than the cell, it shows its start.
  const vcl::TShownPart shown = vcl::ShownInCell(
      C, AText, R, ToTextAlignment(AAlignment == taCenter ? taRightJustify : AAlignment));
  const Integer w = shown.Width;
  Integer left;
  switch (AAlignment) {
    case taRightJustify: left = R.Right - w - 3; break;
    case taCenter: left = R.Left + (R.Right - R.Left) / 2 - w / 2; break;
    default: left = R.Left + DX; break;
  }
  // A right-aligned or centred text wider than the cell starts where a left-aligned one does and is
  // cut at the right: a number keeps its sign and leading digits, a text its beginning.
  if (left < R.Left) left = R.Left + DX;
  C.Brush()->SetStyle(bsClear);
  C.TextRect(clip, left, R.Top + DY, shown.Text);
  C.Brush()->SetStyle(bsSolid);
}

void TQVclCustomDBGrid::DefaultDrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState) {
  TCanvas& c = *Canvas();
  const TComponentWatch<TQVclCustomDBGrid> self(this);
  const String text = Column && Column->Field() ? GetFieldText(Column->Field()) : String();
  if (!self) return;  // the field's OnGetText closed the form
  // ... or took the column away: the grid lays out and paints again without it.
  if (Column && !FColumns->Holds(Column)) return;
  // A line is as high as its font, whatever its text: a long text is not measured for it.
  const Integer dy = (Rect.Height() - c.TextHeight(u"Wg")) / 2;
  WriteCellText(c, Rect, c.TextWidth(u" ") + 2, dy, text, Column ? Column->Alignment() : taLeftJustify,
                ClientWidth() - GetHorizontalInset());
}

void TQVclCustomDBGrid::DefaultDrawDataCell(const TRect& Rect, TField* Field, TGridDrawState) {
  const TComponentWatch<TQVclCustomDBGrid> self(this);
  const String text = GetFieldText(Field);
  if (!self) return;  // the field's OnGetText closed the form
  TCanvas& c = *Canvas();
  WriteCellText(c, Rect, c.TextWidth(u" ") + 2, 2, text, FieldAlignment(Field), ClientWidth() - GetHorizontalInset());
}

void TQVclCustomDBGrid::DrawDataCell(const TRect& Rect, TField* Field, TGridDrawState State) {
  if (OnDrawDataCell) OnDrawDataCell(this, Rect, Field, State);
}

void TQVclCustomDBGrid::DrawColumnCell(const TRect& Rect, Integer DataCol, TColumn* Column, TGridDrawState State) {
  if (!Survives(this, [&] { DoDrawColumnCell(Rect, DataCol, Column, State); })) return;  // it may close the form
  // Its colouring handler may also have taken the column away (the grid lays out and paints again).
  if (ColumnOf(DataCol + FIndicatorOffset) != Column) return;
  if (OnDrawColumnCell) OnDrawColumnCell(this, Rect, DataCol, Column, State);
}

TColor TQVclCustomDBGrid::GetInternalColor() {
  if (GreyIfReadOnly() && FReadOnly) return static_cast<TColor>(ColorToRGB(cl3DLight));
  return TQVclCustomGrid::GetInternalColor();
}

bool TQVclCustomDBGrid::IsCellHighlighted(Integer ACol, Integer ARow, const String&, TGridDrawState AState) {
  if ((FDBOptions & dgMultiSelect) && FDataLink->Active() && FDataLink->DataSet())
    return FBookmarks->Find(FDataLink->DataSet()->GetBookmark());
  const bool focused = HandleAllocated() && GetFocus() == Handle();
  return (AState & gdSelected) && ((FDBOptions & dgAlwaysShowSelection) || focused) &&
         (FUpdateLock == 0 || (FDBOptions & dgRowSelect));
}

bool TQVclCustomDBGrid::RowSelected(Integer ARow) {
  // A row past the records (the grid is painted while its rows are counted again) holds none.
  const Integer record = ARow - FTitleOffset;
  if (!FDataLink->Active() || record < 0 || record >= FDataLink->RecordCount()) return false;
  const Integer old = FDataLink->ActiveRecord();
  auto restore = TScopeExit([&] { FDataLink->SetActiveRecord(old); });
  FDataLink->SetActiveRecord(record);
  return ActiveRowSelected();
}

void TQVclCustomDBGrid::DrawIndicatorImage(const TRect& R, Integer AImage, Integer ALeft) {
  // The indicator glyphs, 13 x 13 pixels: an arrow (current), a pencil bar (edit), an asterisk
  // (insert), a dot (selected), an arrow with a dot (selected current).
  TCanvas& c = *Canvas();
  const Integer top = (R.Top + R.Bottom - 13) / 2;
  const Integer x = ALeft, y = top;
  c.Pen()->SetColor(clBlack);
  c.Brush()->SetColor(clBlack);
  c.Brush()->SetStyle(bsSolid);
  switch (AImage) {
    case 1:
      c.FillRect({x + 5, y + 2, x + 7, y + 11});
      c.FillRect({x + 3, y + 2, x + 9, y + 3});
      c.FillRect({x + 3, y + 10, x + 9, y + 11});
      break;
    case 2:
      c.FillRect({x + 5, y + 3, x + 7, y + 10});
      c.FillRect({x + 2, y + 5, x + 10, y + 7});
      break;
    case 3: c.Ellipse(x + 4, y + 4, x + 9, y + 9); break;
    case 4:
      c.Polygon({{x + 2, y + 2}, {x + 7, y + 6}, {x + 2, y + 10}});
      c.Ellipse(x + 8, y + 4, x + 12, y + 8);
      break;
    default: c.Polygon({{x + 4, y + 2}, {x + 9, y + 6}, {x + 4, y + 10}}); break;
  }
}

void TQVclCustomDBGrid::DoDrawCell(Integer ACol, Integer ARow, TRect ARect, TGridDrawState AState, TQvSortState) {
  TCanvas& c = *Canvas();
  const Integer dataCol = ACol - FIndicatorOffset;
  const Integer dataRow = ARow - FTitleOffset;
  const bool fixed = AState & gdFixed;
  if (fixed && dataCol < 0) {
    PaintCellBackground(ARect, FixedColor(), AState, ACol, ARow, sstQvNone);
    if (dataRow >= 0 && FDataLink->Active()) {
      Integer state = -1;
      GetIndicatorState(dataRow, ARect, state);
      const bool current = dataRow == FDataLink->ActiveRecord();
      if (current || state >= 3) {
        Integer image = 0;
        if (current && state < 1) {
          const TDataSetState ds = FDataLink->DataSet()->State();
          if (ds == dsEdit) image = 1;
          else if (ds == dsInsert) image = 2;
        } else if (state >= 1 && state <= 4) {
          image = state;
        }
        DrawIndicatorImage(ARect, image, ARect.Right - 13);
      }
      AfterDrawIndicator(ARect);
      if (current) FSelRow = ARow;
    }
    return;
  }
  TColumn* col = ColumnOf(ACol);
  if (!col || !col->Showing()) return;
  if (dataRow < 0) {
    // A title cell: the title of the column's ancestor at this row (the column itself in a flat
    // grid), spread over every column under that ancestor.
    TColumn* master = nullptr;
    TRect r = TitleCellRect(col, ARow, master);
    if (ARow > 0 || !master) {
      c.Brush()->SetColor(FixedColor());
      c.FillRect(ARect);
    }
    if (!master) return;
    c.Font()->Assign(master->TitleFontInUse());
    if (master->Expandable() && r.Width() > kExpandButtonSize) {
      // The expand button: an arrow to the right on a collapsed column, to the left on an
      // expanded one.
      TRect button = r;
      button.Left = r.Right - kExpandButtonSize;
      r.Right = button.Left;
      c.Brush()->SetColor(FixedColor());
      c.FillRect(button);
      const Integer cx = (button.Left + button.Right) / 2, cy = (button.Top + button.Bottom) / 2;
      c.Brush()->SetColor(clBtnText);
      c.Pen()->SetColor(clBtnText);
      if (master->Expanded())
        c.Polygon({{cx + 2, cy - 4}, {cx - 2, cy}, {cx + 2, cy + 4}});
      else
        c.Polygon({{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}});
    }
    PaintCellBackground(r, master->Title()->Color(), AState, ACol, ARow, sstQvNone);
    const Integer off = (AState & gdPressed) ? 1 : 0;
    c.Brush()->SetColor(master->Title()->Color());
    c.Brush()->SetStyle(bsClear);
    const Integer dy = (ARect.Height() - c.TextHeight(u"Wg")) / 2;
    const TRect text = TitleTextRect(master, r, AState);
    if (AState & gdSortMarker) r.Right = std::max(r.Left, r.Right - kSortMarkerRoom);
    DrawTitleText(c, r, text.Left, r.Top + dy + off, master->TitleCaption());
    return;
  }
  c.Font()->Assign(col->FontInUse());
  c.Brush()->SetColor(col->Color() == Color() ? GetInternalColor() : col->Color());
  if (!FDataLink->Active()) {
    c.FillRect(ARect);
    return;
  }
  // The cell's drawing handlers may close the form for good: the cell ends there, and the link's
  // record is left alone.
  const TComponentWatch<TQVclCustomDBGrid> self(this);
  const Integer old = FDataLink->ActiveRecord();
  auto restore = TScopeExit([&] {
    if (self) FDataLink->SetActiveRecord(old);
  });
  if (dataRow >= FDataLink->RecordCount()) {
    c.FillRect(ARect);
    return;
  }
  FDataLink->SetActiveRecord(dataRow);
  const String text = col->Field() ? GetCellText(ARow, ACol) : String();
  // The field's OnGetText may have closed the form, or taken this cell's column away (the grid
  // lays out and paints again): the cell ends there.
  if (!self || ColumnOf(ACol) != col) return;
  if (IsCellHighlighted(ACol, ARow, text, AState) && FDBDefaultDrawing) {
    c.Brush()->SetColor(clHighlight);
    c.Font()->SetColor(clHighlightText);
  }
  if (!Enabled()) c.Font()->SetColor(clGrayText);
  if (FDBDefaultDrawing && !ColumnCellPaintsWholeCell()) {
    const Integer dy = (ARect.Height() - c.TextHeight(u"Wg")) / 2;
    WriteCellText(c, ARect, c.TextWidth(u" ") + 2, dy, text, ColumnAlignment(dataCol), ClientWidth() - GetHorizontalInset());
  }
  if (FColumns->State() == csDefault) DrawDataCell(ARect, col->Field(), AState);
  if (!self || ColumnOf(ACol) != col) return;
  DrawColumnCell(ARect, dataCol, col, AState);
  if (!self) return;
  c.Brush()->SetStyle(bsSolid);
  const bool focused = HandleAllocated() && GetFocus() == Handle();
  if (FDBDefaultDrawing && (AState & gdSelected) && ((FDBOptions & dgAlwaysShowSelection) || focused) &&
      !(FDBOptions & dgRowSelect) && FUpdateLock == 0 && (AState & gdFocused))
    c.DrawFocusRect(ARect);
}

void TQVclCustomDBGrid::SelectionFocusChanged(bool AFocused) {
  TGridRect s = Selection();
  s.Left = 0;
  InvalidateGridRect(s);
}

// ---- editing -------------------------------------------------------------------------------------

TQVclInplaceEdit* TQVclCustomDBGrid::CreateEditor() {
  auto* e = new TDBGridInplaceEdit(this);
  e->OnGetPickListitems = TOnGetPickListItems(this, &TQVclCustomDBGrid::FillPickList);
  e->OnEditButtonClick = TNotifyEvent(this, &TQVclCustomDBGrid::EditButtonClicked);
  return e;
}

void TQVclCustomDBGrid::FillPickList(Integer ACol, Integer, TStrings* AItems) {
  AItems->Clear();
  if (TColumn* c = ColumnOf(ACol); c && c->HasPickList()) AItems->Assign(*c->PickList());
}

void TQVclCustomDBGrid::EditButtonClicked(TObject*) { EditButtonClick(); }

void TQVclCustomDBGrid::EditButtonClick() {
  if (OnEditButtonClick) OnEditButtonClick(this);
  else if (TColumn* c = ColumnOf(Col())) ShowPopupEditor(c);
}

TEditStyle TQVclCustomDBGrid::CellEditorStyle(Integer ACol, Integer) {
  auto* editor = dynamic_cast<TDBGridInplaceEdit*>(InplaceEditor());
  if (editor) editor->SetUseDataList(false);
  TColumn* c = ColumnOf(ACol);
  if (!c || c->ButtonStyle() == cbsNone) return esSimple;
  if (c->ButtonStyle() == cbsEllipsis) return esEllipsis;
  TField* f = c->Field();
  if (!f) return esSimple;
  if (f->Lookup()) {
    TField* key = f->DataSet() ? f->DataSet()->FindField(f->KeyFields()) : nullptr;
    if (!key || !key->CanModify() || c->ReadOnly() || f->ReadOnly() || !FDataLink->Active() || FDataLink->ReadOnly())
      return esSimple;
    if (editor) editor->SetUseDataList(true);
    return esPickList;
  }
  if (c->HasPickList() && !c->ReadOnly()) return esPickList;
  if (f->DataType() == ftDataSet || f->DataType() == ftReference) return esEllipsis;
  return esSimple;
}

bool TQVclCustomDBGrid::CanEditModifyField(TField* AField) {
  TColumn* c = ColumnOf(Col());
  if (FReadOnly || !FDataLink->Active() || FDataLink->ReadOnly() || (c && c->ReadOnly()) || !AField ||
      !AField->CanModify())
    return false;
  switch (AField->DataType()) {
    case ftBytes: case ftVarBytes: case ftBlob: case ftMemo: case ftGraphic: case ftFmtMemo: case ftParadoxOle:
    case ftDBaseOle: case ftTypedBinary: case ftCursor: case ftADT: case ftArray: case ftReference: case ftDataSet:
      if (!AField->OnSetText) return false;
      break;
    default: break;
  }
  if (!FDataLink->Editing() && !FDataLink->Edit()) return false;
  if (FDataLink->Editing()) FDataLink->Modified();
  return FDataLink->Editing();
}

void TQVclCustomDBGrid::FreePopupGrids() {
  // A popup grid goes with its window, whose child it is.
  for (Integer i = ComponentCount() - 1; i >= 0; --i) {
    if (i >= ComponentCount()) continue;
    auto* g = dynamic_cast<TQVclCustomDBGrid*>(Components(i));
    if (!g || !g->FIsPopupGrid) continue;
    if (TWinControl* host = g->Parent()) host->Free();
    else g->Free();
  }
}

TQVclCustomDBGrid* TQVclCustomDBGrid::ShowPopupEditor(TColumn* AColumn, Integer X, Integer Y) {
  auto* field = AColumn ? dynamic_cast<TDataSetField*>(AColumn->Field()) : nullptr;
  if (!field || !field->NestedDataSet()) return nullptr;
  TDataSet* nested = field->NestedDataSet();
  for (Integer i = 0; i < ComponentCount(); ++i) {
    auto* g = dynamic_cast<TQVclCustomDBGrid*>(Components(i));
    if (g && g->FIsPopupGrid && g->DataSource() && g->DataSource()->DataSet() == nested) {
      if (!g->Parent() || !g->Parent()->CanFocus()) continue;
      static_cast<TForm*>(g->Parent())->Show();
      g->SetFocus();
      return g;
    }
  }
  // The grid and its window both belong to this grid; freeing the window frees the grid in it.
  TQVclCustomDBGrid* grid = CreatePopupGrid(this);
  TForm* host = nullptr;
  TScopeExit freeOnError([&] {
    const bool inHost = host && grid->Parent() == host;
    if (host) host->Free();
    if (!inHost) grid->Free();
  });
  grid->FIsPopupGrid = true;
  auto* source = new TDataSource(grid);
  source->SetDataSet(nested);
  nested->CheckBrowseMode();
  // The window floats at the current cell's corner (or at X, Y), a quarter of the screen high.
  host = new TForm(this);
  host->SetBorderStyle(bsSizeToolWin);
  host->SetCaption(field->DisplayName());
  TPoint at = ClientToScreen(CellRect(Col(), Row()).TopLeft());
  if (X != kNoPosition) at.X = X;
  if (Y != kNoPosition) at.Y = Y;
  grid->SetVisible(false);
  grid->SetColor(Color());
  grid->SetEnabled(Enabled());
  grid->SetFixedColor(FixedColor());
  grid->Font()->Assign(*Font());
  grid->SetOptions(FDBOptions);
  grid->TitleFont()->Assign(*FTitleFont);
  grid->SetAlign(alClient);
  grid->SetParent(host);
  grid->SetDataSource(source);
  Integer right = 0;
  for (Integer i = 0; i < grid->ColCount(); ++i) right += grid->ColWidths(i) + grid->LineWidthInUse();
  const Integer screenW = Screen()->Width(), screenH = Screen()->Height();
  host->SetBounds(at.X, at.Y, Width(), Height());
  host->SetWidth((right > 0 && right < screenW / 2 ? right : screenW / 4) + host->Width() - host->ClientWidth());
  host->SetHeight(screenH / 4);
  grid->SetVisible(true);
  host->Show();
  freeOnError.Dismiss();
  return grid;
}

bool TQVclCustomDBGrid::MayShowEditor() {
  return FLayoutLock == 0 && CurrentColumnShown() && TQVclCustomGrid::MayShowEditor();
}

bool TQVclCustomDBGrid::CurrentColumnShown() const {
  // The current column is a hidden one only when no column is shown at all.
  const TColumn* c = ColumnOf(Col());
  return c && c->Showing();
}

bool TQVclCustomDBGrid::EditorAcceptsKey(Char Key) {
  TField* f = SelectedField();
  return FDataLink->Active() && f && f->IsValidChar(Key);
}

bool TQVclCustomDBGrid::CanEditModify() {
  TColumn* c = ColumnOf(Col());
  return CurrentColumnShown() && CanEditModifyField(c ? c->Field() : nullptr);
}

String TQVclCustomDBGrid::GetEditText(Integer ACol, Integer ARow) {
  FEditText.clear();
  TColumn* c = ColumnOf(ACol);
  FEditField.Set(c && FDataLink->Active() ? c->Field() : nullptr);
  if (FEditField) FEditText = FEditField->Text();
  return FEditText;
}

void TQVclCustomDBGrid::SetEditText(Integer ACol, Integer ARow, const String& Value) {
  if (Value == FEditText) return;
  FEditText = Value;
  if (FDataLink->Editing()) FDataLink->Modified();
}

Integer TQVclCustomDBGrid::GetEditLimit() {
  TField* f = SelectedField();
  return f && (f->DataType() == ftString || f->DataType() == ftWideString) ? f->Size() : 0;
}

void TQVclCustomDBGrid::ColumnMoved(Integer FromIndex, Integer ToIndex) {
  const Integer from = FromIndex - FIndicatorOffset, to = ToIndex - FIndicatorOffset;
  if (from >= 0 && from < FColumns->Count() && to >= 0 && to < FColumns->Count()) {
    // Not inside a layout lock: a default column moves its field only while it can take the lock.
    FColumns->Items(from)->SetIndex(to);
  }
  if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TQVclCustomDBGrid::ColWidthsChanged() {
  // The scroll bar that comes or goes runs OnResize, which may close the form.
  if (!Survives(this, [this] { TQVclCustomGrid::ColWidthsChanged(); })) return;
  if (!FColumns || (!FDataLink->Active() && FColumns->State() != csCustomized) || !TryLockLayout()) return;
  auto end = TScopeExit([this] { AbandonLayout(); });
  for (Integer i = 0; i < FColumns->Count() && i + FIndicatorOffset < ColCount(); ++i) {
    TColumn* c = FColumns->Items(i);
    const Integer w = ColWidths(i + FIndicatorOffset);
    if (c->Showing() && w != c->Width()) c->SetWidth(w);
  }
}

void TQVclCustomDBGrid::TopLeftChanged() {
  if ((FDBOptions & dgTitles) && HandleAllocated()) InvalidateGridRect({0, 0, ColCount() - 1, 0});
  TQVclCustomGrid::TopLeftChanged();
}

void TQVclCustomDBGrid::CellClick(TColumn* Column) {
  if (OnCellClick) OnCellClick(Column);
}

void TQVclCustomDBGrid::TitleClick(TColumn* Column) {
  if (OnTitleClick) OnTitleClick(Column);
}

// ---- keyboard and mouse --------------------------------------------------------------------------

void TQVclCustomDBGrid::DoSelection(bool ASelect, Integer ADirection) {
  TDataSet* ds = FDataLink->DataSet();
  if (!(FDBOptions & dgMultiSelect) || !ds) {
    FDataLink->MoveBy(ADirection);
    return;
  }
  // The selection's OnChange may close the form, with this grid: each change of it is watched.
  if (!ASelect) {
    if (!ClearSelectionSurvives()) return;
    FDataLink->MoveBy(ADirection);
    return;
  }
  if (!FSelecting) {
    FSelectionAnchor = ds->GetBookmark();
    if (!Survives(this, [&] { FBookmarks->SetCurrentRowSelected(true); })) return;
    FSelecting = true;
  }
  const TBookmark before = ds->GetBookmark();
  const bool beforeSelected = FBookmarks->Find(before);
  if (!Survives(this, [&] { FDataLink->MoveBy(ADirection); })) return;  // AfterScroll may close the form
  const TBookmark after = ds->GetBookmark();
  if (after == before) return;
  if (!Survives(this, [&] {
        if (FBookmarks->Find(after) && beforeSelected && before != FSelectionAnchor)
          FBookmarks->SetSelected(before, false);  // moving back over the range shrinks it
        else
          FBookmarks->SetCurrentRowSelected(true);
      }))
    return;
  Invalidate();
}

void TQVclCustomDBGrid::NextRow(bool ASelect) {
  TDataSet* ds = FDataLink->DataSet();
  if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->IsModified() && ds->Eof()) return;
  // The dataset's handlers run by the move may close the form, with this grid.
  if (!Survives(this, [&] {
        if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->IsModified())
          ds->Cancel();
        else
          DoSelection(ASelect, 1);
      }))
    return;
  // AfterScroll may have closed the dataset: nothing is left to append to.
  if (!FDataLink->Active()) return;
  if (ds->Eof() && (FDBOptions & dgEditing) && ds->CanModify() && !FReadOnly && !ASelect) ds->Append();
}

void TQVclCustomDBGrid::StepToPriorRow(bool ASelect) {
  TDataSet* ds = FDataLink->DataSet();
  if (ds->State() == dsInsert && !ds->Modified() && !FDataLink->IsModified() && ds->Eof())
    ds->Cancel();
  else
    DoSelection(ASelect, -1);
}

void TQVclCustomDBGrid::KeyDown(Word& Key, TShiftState Shift) {
  const TComponentWatch<TQVclCustomDBGrid> self(this);  // OnKeyDown may close the form
  if (OnKeyDown) OnKeyDown(this, Key, Shift);
  if (!self) return;
  // The base grid fires OnKeyDown too: it ran already, so the base runs with the event detached.
  const auto baseKeyDown = [&] {
    const TKeyEvent handler = OnKeyDown;
    OnKeyDown = {};
    auto restore = TScopeExit([&] {
      if (self) OnKeyDown = handler;
    });
    TQVclCustomGrid::KeyDown(Key, Shift);
  };
  if (Key == 0 || !FDataLink->Active() || !CanGridAcceptKey(Key, Shift)) {
    baseKeyDown();
    return;
  }
  TDataSet* ds = FDataLink->DataSet();
  const bool ctrl = Shift & ssCtrl;
  const bool shift = Shift & ssShift;
  // Writing the typed text runs the field's OnChange and OnValidate, and moving the record runs the
  // dataset's handlers: any of them may close the form, and this grid goes with it (UpdateRecord
  // answers whether the grid's link, and so the grid, is still there).
  auto leaveEditor = [&] {
    if (!(FDBOptions & dgAlwaysShowEditor)) LeaveEditorMode();
  };
  if (ctrl) {
    // With Ctrl the keys go to the edges of what the grid shows: Up and PgUp to its first row, Down
    // and PgDn to its last, Left and Right to its first and last column.
    switch (Key) {
      case VK_UP:
      case VK_PRIOR:
      case VK_DOWN:
      case VK_NEXT: {
        if (!FDataLink->UpdateRecord() || !ClearSelectionSurvives()) return;
        leaveEditor();
        const Integer active = FDataLink->ActiveRecord();
        FDataLink->MoveBy(Key == VK_UP || Key == VK_PRIOR ? -active : FDataLink->RecordCount() - active - 1);
        Key = 0;
        return;
      }
      case VK_LEFT:
        GoToColumn(0, 1);
        Key = 0;
        return;
      case VK_RIGHT:
        GoToColumn(ColCount() - 1 - FIndicatorOffset, -1);
        Key = 0;
        return;
      default: break;
    }
  }
  switch (Key) {
    case VK_UP:
      if (!FDataLink->UpdateRecord()) return;
      leaveEditor();
      StepToPriorRow(shift);
      Key = 0;
      return;
    case VK_DOWN:
      if (!FDataLink->UpdateRecord()) return;
      leaveEditor();
      NextRow(shift);
      Key = 0;
      return;
    case VK_PRIOR:
      if (!FDataLink->UpdateRecord() || !ClearSelectionSurvives()) return;
      leaveEditor();
      FDataLink->MoveBy(-RowsPerPage());
      Key = 0;
      return;
    case VK_NEXT:
      if (!FDataLink->UpdateRecord() || !ClearSelectionSurvives()) return;
      leaveEditor();
      FDataLink->MoveBy(RowsPerPage());
      Key = 0;
      return;
    case VK_HOME:
    case VK_END:
      // With Ctrl, and in a grid that selects whole rows (or has one data column), the keys go to
      // the first and last record; otherwise they go to the first and last column.
      if (ctrl || (FDBOptions & dgRowSelect) || ColCount() == FIndicatorOffset + 1) {
        if (!FDataLink->UpdateRecord() || !ClearSelectionSurvives()) return;
        leaveEditor();
        if (Key == VK_HOME) ds->First();
        else ds->Last();
        Key = 0;
        return;
      }
      // To the first or last column shown: a hidden column is passed over, as by Ctrl+Left/Right.
      if (Key == VK_HOME) GoToColumn(0, 1);
      else GoToColumn(ColCount() - 1 - FIndicatorOffset, -1);
      Key = 0;
      return;
    case VK_INSERT:
      if (!ctrl && !shift && ds->CanModify() && !FReadOnly && (FDBOptions & dgEditing)) {
        if (!ClearSelectionSurvives()) return;
        ds->Insert();
        Key = 0;
        return;
      }
      break;
    case VK_DELETE:
      if (ctrl && ds->CanModify() && !FReadOnly && !(ds->Bof() && ds->Eof())) {
        if (FBookmarks->Count() > 1) {
          if (!(FDBOptions & dgConfirmDelete) || ConfirmDelete(u"Delete all selected records?")) FBookmarks->Delete();
        } else if (!(FDBOptions & dgConfirmDelete) || ConfirmDelete(u"Delete record?")) {
          if (FBookmarks->Count() == 1) ds->GotoBookmark(FBookmarks->SomeOne());
          ds->Delete();
          if (!self) return;
          FBookmarks->Clear();
        }
        Key = 0;
        return;
      }
      break;
    case VK_ESCAPE:
      // Dropping the edit runs the dataset's cancel handlers, which may close the form.
      if (!Survives(this, [&] { FDataLink->Reset(); }) || !ClearSelectionSurvives()) return;
      if (!(FDBOptions & dgAlwaysShowEditor)) LeaveEditorMode();
      Key = 0;
      return;
    case VK_TAB:
      if (!(Shift & ssAlt) && (FDBOptions & dgTabs)) {
        const Integer dir = shift ? -1 : 1;
        Integer next = Col() + dir;
        while (next >= FixedCols() && next < ColCount() && !TabLandsOn(next)) next += dir;
        if (next < FixedCols() || next >= ColCount()) {
          // Past the last (first) column: the next (previous) record, at its first (last) column.
          if (!FDataLink->UpdateRecord()) return;
          if (dir > 0)
            NextRow(false);
          else
            StepToPriorRow(false);
          if (!self) return;
          next = dir > 0 ? FixedCols() : ColCount() - 1;
          while (next >= FixedCols() && next < ColCount() && !TabLandsOn(next)) next += dir;
          if (next >= FixedCols() && next < ColCount()) GoToColumn(next - FIndicatorOffset, 0);
        } else {
          GoToColumn(next - FIndicatorOffset, 0);
        }
        Key = 0;
        return;
      }
      break;
    case VK_LEFT:
    case VK_RIGHT:
      if (!(FDBOptions & dgRowSelect) && !ctrl) {
        const Integer dir = Key == VK_LEFT ? -1 : 1;
        GoToColumn(Col() - FIndicatorOffset + dir, dir);
        Key = 0;
        return;
      }
      break;
    default: break;
  }
  // The rest (F2, Home, End within the row): the base grid; its row moves are the link's own.
  const Integer oldRow = Row();
  baseKeyDown();
  if (self && Row() != oldRow && FDataLink->Active()) FDataLink->MoveBy(Row() - oldRow);
}

void TQVclCustomDBGrid::KeyPress(Char& Key) {
  if (Key == VK_RETURN && !(FDBOptions & dgAlwaysShowEditor) && FEditorMode) {
    // Enter writes the edited text to the field; its OnChange or OnValidate may close the form.
    if (!Survives(this, [&] {
          UpdateText();
          FDataLink->UpdateRecord();
        }))
      return;
  }
  TQVclCustomGrid::KeyPress(Key);
}

Integer TQVclCustomDBGrid::MoveToRow(Integer ARows) {
  TDataSet* ds = FDataLink->DataSet();
  if (ARows == 0 || !ds || ds->State() != dsInsert || ds->Modified() || FDataLink->IsModified()) return ARows;
  if (ARows > 0) return ARows - 1;
  return ds->Eof() ? ARows + 1 : ARows;
}

void TQVclCustomDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (!AcquireFocus()) return;
  if (Button == mbLeft && (Shift & ssDouble)) {
    DblClick();
    return;
  }
  if (Sizing(X, Y) || !FDataLink->Active()) {
    if (FDataLink->UpdateRecord()) TQVclCustomGrid::MouseDown(Button, Shift, X, Y);
    return;
  }
  const TGridCoord cell = MouseCoord(X, Y);
  if (cell.X < 0 && cell.Y < 0) {
    if (FDataLink->UpdateRecord()) TQVclCustomGrid::MouseDown(Button, Shift, X, Y);
    return;
  }
  if (TColumn* master = nullptr; Button == mbLeft && IsOnExpandButton(X, Y, master)) {
    master->SetExpanded(!master->Expanded());
    ReleaseCapture();
    return;
  }
  if (cell.Y < FTitleOffset) {
    if (FDataLink->UpdateRecord()) TQVclCustomGrid::MouseDown(Button, Shift, X, Y);
    return;
  }
  // OnColExit and OnColEnter, the field's OnChange and OnValidate as the typed text is written, and
  // the dataset's handlers as the record moves may close the form, with this grid: then the press
  // ends there.
  const TComponentWatch<TQVclCustomDBGrid> self(this);
  BeginDBUpdate();
  auto end = TScopeExit([&] {
    if (self) EndDBUpdate();
  });
  FDataLink->UpdateRecord();
  if (!self) return;
  StoreAndHideEditor();
  const Integer target = cell.Y - FTitleOffset;
  const Integer distance = target - FDataLink->ActiveRecord();
  if (distance != 0) FDataLink->MoveBy(MoveToRow(distance));
  if (!self) return;
  if (cell.X >= FIndicatorOffset && !(FDBOptions & dgRowSelect)) GoToColumn(cell.X - FIndicatorOffset, 0);
  if (!self) return;
  if (Button == mbLeft && (FDBOptions & dgMultiSelect)) {
    FSelecting = false;
    // The selection's OnChange may close the form, with this grid.
    if (!Survives(this, [&] {
          if (Shift & ssCtrl) {
            FBookmarks->SetCurrentRowSelected(!FBookmarks->CurrentRowSelected());
          } else {
            FBookmarks->Clear();
            if (self) FBookmarks->SetCurrentRowSelected(true);
          }
        }))
      return;
  }
  if (Button == mbLeft && distance == 0 && cell.X == Col() && (FDBOptions & dgEditing) && !FEditorMode) {
    // A press on the current cell opens the editor.
    ShowEditor();
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TQVclCustomDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TGridState state = GridState();
  const TComponentWatch<TQVclCustomDBGrid> self(this);  // OnMouseUp may close the form
  TQVclCustomGrid::MouseUp(Button, Shift, X, Y);
  if (!self || state == gsColSizing || state == gsRowSizing) return;
  if (FInplaceEdit && FInplaceEdit->EditorVisible() && FInplaceEdit->BoundsRect().Contains({X, Y})) return;
  const TGridCoord cell = MouseCoord(X, Y);
  if (Button == mbRight && cell.X >= FIndicatorOffset && cell.Y >= 0) {
    // The column's own menu, for the grid, at the point of the click.
    TColumn* c = ColumnOf(cell.X);
    TPopupMenu* menu = c ? c->PopupMenu() : nullptr;
    if (!menu) return;
    Perform(CM_CANCELMODE, 0, 0);
    menu->SetPopupComponent(this);
    const TPoint p = ClientToScreen({X, Y});
    menu->Popup(p.X, p.Y);
    return;
  }
  if (Button != mbLeft || cell.X < FIndicatorOffset || cell.Y < 0) return;
  TColumn* c = ColumnOf(cell.X);
  if (!c) return;
  if (cell.Y < FTitleOffset) {
    TitleClick(c);
  } else {
    CellClick(c);
  }
}

bool TQVclCustomDBGrid::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelDown(Shift, MousePos)) return true;
  if (!FDataLink->Active()) return false;
  FDataLink->MoveBy(1);
  return true;
}

bool TQVclCustomDBGrid::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  if (TCustomControl::DoMouseWheelUp(Shift, MousePos)) return true;
  if (!FDataLink->Active()) return false;
  FDataLink->MoveBy(-1);
  return true;
}

void TQVclCustomDBGrid::AutoScrollStep(Byte Direction) {
  if (FDataLink->Active()) {
    if (Direction & sdUp) FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1);
    else if (Direction & sdDown) FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord());
    Direction &= ~(sdUp | sdDown);
  }
  TQVclCustomGrid::AutoScrollStep(Direction);
}

void TQVclCustomDBGrid::CMExit(TMessage& M) {
  if (!FReadOnly && FDataLink->Active()) {
    // The field's or the dataset's handlers may close the form, with this grid, also when they
    // refuse the text.
    const TComponentWatch<TQVclCustomDBGrid> self(this);
    // A text its field refuses keeps the user in the grid to mend it: the focus comes back.
    TScopeExit refocus([&] {
      if (self && CanFocus()) SetFocus();
    });
    TDataSet* ds = FDataLink->DataSet();
    if ((FDBOptions & dgCancelOnExit) && ds->State() == dsInsert && !ds->Modified() && !FDataLink->IsModified())
      ds->Cancel();
    else
      FDataLink->UpdateRecord();
    refocus.Dismiss();
    if (!self) return;
  }
  Inherited<TQVclCustomGrid>(M);
}

void TQVclCustomDBGrid::CMParentFontChanged(TMessage& M) {
  Inherited<TQVclCustomGrid>(M);
  if (ParentFont()) {
    FSelfChangingTitleFont = true;
    auto done = TScopeExit([this] { FSelfChangingTitleFont = false; });
    FTitleFont->Assign(*Font());
  }
  LayoutChanged();
}

void TQVclCustomDBGrid::CMFontChanged(TMessage& M) {
  Inherited<TQVclCustomGrid>(M);
  LayoutChanged();
}

// ---- scrolling -----------------------------------------------------------------------------------

void TQVclCustomDBGrid::Scroll(Integer Distance) {
  if (!HandleAllocated()) return;
  const Integer oldRow = Row();
  if (FDataLink->ActiveRecord() >= RowCount() - FTitleOffset) RecalcRowCount();
  if (!UpdateScrollBar()) return;
  UpdateActive();
  InvalidateRow(oldRow);
  InvalidateRow(Row());
  if (Distance != 0) {
    StoreAndHideEditor();
    if (std::abs(Distance) > VisibleRowCount()) {
      Invalidate();
    } else {
      if (FDBOptions & dgIndicator) InvalidateRow(FSelRow);
      TGridDrawInfo d;
      ComputeDrawInfo(d);
      const Integer rowH = DefaultRowHeight() + ((FDBOptions & dgRowLines) ? LineWidthInUse() : 0);
      const TRect area{0, d.Vert.FixedBoundary, ClientWidth(), d.Vert.GridBoundary};
      ScrollWindowEx(Handle(), 0, -Distance * rowH, &area, &area, nullptr, SW_INVALIDATE);
      if (FDBOptions & dgIndicator) InvalidateRow(Row());
    }
    if (FDBOptions & dgAlwaysShowEditor) ShowEditor();
  }
  if (FUpdateLock == 0) Update();
}

Integer TQVclCustomDBGrid::RowsPerPage() { return std::max(1, VisibleRowCount()); }

bool TQVclCustomDBGrid::UpdateScrollBar() {
  if (!HandleAllocated()) return true;
  TScrollInfo si;
  si.FMask = SIF_ALL;
  if (!FDataLink->Active()) {
    si.nMin = 0;
    si.nMax = 0;
    si.nPage = 0;
    return Survives(this, [&] { SetScrollInfo(Handle(), SB_VERT, si, true); });
  }
  TDataSet* ds = FDataLink->DataSet();
  if (ds->IsSequenced()) {
    const Integer page = RowsPerPage();
    si.nMin = 1;
    si.nPage = static_cast<Cardinal>(page);
    si.nMax = std::max(ds->RecordCount() + page - 1, 1);
    const TDataSetState st = ds->State();
    si.nPos = (st == dsInactive || st == dsBrowse || st == dsEdit) ? ds->RecNo() : GetScrollPos(Handle(), SB_VERT);
    if (ds->RecordCount() <= page) {
      si.nMax = 0;
      si.nPage = 0;
      si.nMin = 0;
    }
  } else {
    si.nMin = 0;
    si.nMax = 4;
    si.nPage = 0;
    si.nPos = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
  }
  return Survives(this, [&] { SetScrollInfo(Handle(), SB_VERT, si, true); });
}

void TQVclCustomDBGrid::WMVScroll(TMessage& M) {
  if (!AcquireFocus() || !FDataLink->Active()) return;
  TDataSet* ds = FDataLink->DataSet();
  switch (LoWord(M.WParam)) {
    case SB_LINEUP: FDataLink->MoveBy(-FDataLink->ActiveRecord() - 1); break;
    case SB_LINEDOWN: FDataLink->MoveBy(FDataLink->RecordCount() - FDataLink->ActiveRecord()); break;
    case SB_PAGEUP: FDataLink->MoveBy(-RowsPerPage()); break;
    case SB_PAGEDOWN: FDataLink->MoveBy(RowsPerPage()); break;
    case SB_TOP: ds->First(); break;
    case SB_BOTTOM: ds->Last(); break;
    case SB_THUMBPOSITION: {
      // A dataset without record numbers moves a page per thumb drop, at most one drop per two
      // double-click times (a drop repeated at once is taken as one).
      IWindowSystem* ws = WindowSystem();
      const Cardinal now = ws ? ws->TickCount() : 0;
      if (FScrollTimeStamped && now - FLastScrollTime < 2 * DoubleClickTime) break;
      // A record number may pass the 16 bits the message holds.
      const Integer pos = ThumbPosition(Handle(), SB_VERT, SignedHi(M.WParam));
      if (ds->IsSequenced()) {
        if (pos <= 1) ds->First();
        else if (pos < ds->RecordCount()) ds->SetRecNo(pos);
        else ds->Last();
        break;
      }
      // The move's AfterScroll may close the form, with this grid.
      const TComponentWatch<TQVclCustomDBGrid> self(this);
      auto stamp = TScopeExit([this, ws, &self] {
        if (!self) return;
        FLastScrollTime = ws ? ws->TickCount() : 0;
        FScrollTimeStamped = true;
      });
      // The bar's three positions: 0 at the first record, 4 at the last, 2 between; the thumb's
      // move from there gives the direction.
      const Integer from = ds->Bof() ? 0 : ds->Eof() ? 4 : 2;
      const Integer page = RowsPerPage();
      if (pos <= 0) ds->First();
      else if (pos >= 4) ds->Last();
      else if (pos > from) FDataLink->MoveBy(page);
      else if (pos < from) FDataLink->MoveBy(-page);
      break;
    }
    default: break;
  }
}

void TQVclCustomDBGrid::WMSize(TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!vcl::Survives(this, [&] { Inherited<TQVclCustomGrid>(M); })) return;
  if (FUpdateLock == 0) RecalcRowCount();
  (void)UpdateScrollBar();
}

// ---- the lookup list and the data grid's editor -------------------------------------------------

namespace {

// The fields named in ANames (";"-separated); FieldByName raises for an unknown one.
std::vector<TField*> NamedFields(const TDataSet& ADataSet, const String& ANames) {
  std::vector<TField*> fields;
  size_t start = 0;
  while (start <= ANames.size()) {
    const size_t end = std::min(ANames.find(u';', start), ANames.size());
    const String name = Trim(StringView(ANames).substr(start, end - start));
    if (!name.empty()) fields.push_back(&ADataSet.FieldByName(name));
    start = end + 1;
  }
  return fields;
}

Variant FieldsValue(const std::vector<TField*>& AFields) {
  if (AFields.size() == 1) return AFields.front()->AsVariant();
  std::vector<Variant> values;
  for (TField* f : AFields) values.push_back(f->AsVariant());
  return VarArrayOf(values);
}

}  // namespace

void TLookupListKeys::Fill(TStrings* AItems, TDataSet* ADataSet, const String& AKeyFields, const String& AListField) {
  Clear(AItems);
  if (!ADataSet || !ADataSet->Active()) return;
  const std::vector<TField*> keys = NamedFields(*ADataSet, AKeyFields);
  TField& text = ADataSet->FieldByName(AListField);
  ADataSet->DisableControls();
  TScopeExit enable([&] { ADataSet->EnableControls(); });
  const TBookmark here = ADataSet->GetBookmark();
  TScopeExit back([&] {
    if (!here.empty() && ADataSet->BookmarkValid(here)) ADataSet->GotoBookmark(here);
  });
  AItems->BeginUpdate();
  TScopeExit endUpdate([&] { AItems->EndUpdate(); });
  for (ADataSet->First(); !ADataSet->Eof(); ADataSet->Next()) {
    AItems->Add(text.DisplayText());
    FKeys.push_back(FieldsValue(keys));
  }
}

void TLookupListKeys::Clear(TStrings* AItems) {
  AItems->Clear();
  FKeys.clear();
}

Variant TLookupListKeys::KeyOf(Integer AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<Integer>(FKeys.size()) ? FKeys[static_cast<size_t>(AIndex)] : Null();
}

namespace {

// Whether two keys are the same record's: a key of several fields is an array, compared element by
// element (comparing arrays as Variants raises); a Null part matches nothing.
bool SameKey(const Variant& A, const Variant& B) {
  if (!VarIsArray(A) || !VarIsArray(B)) return !VarIsArray(A) && !VarIsArray(B) && A == B;
  const Integer low = VarArrayLowBound(A, 1), high = VarArrayHighBound(A, 1);
  if (low != VarArrayLowBound(B, 1) || high != VarArrayHighBound(B, 1)) return false;
  for (Integer i = low; i <= high; ++i) {
    const Variant a = VarArrayGet(A, {i}), b = VarArrayGet(B, {i});
    if (VarIsNull(a) || VarIsNull(b) || !(a == b)) return false;
  }
  return true;
}

}  // namespace

Integer TLookupListKeys::IndexOf(const Variant& AValue) const {
  if (VarIsNull(AValue)) return -1;
  for (size_t i = 0; i < FKeys.size(); ++i)
    if (SameKey(FKeys[i], AValue)) return static_cast<Integer>(i);
  return -1;
}

Variant TLookupListKeys::CurrentKey(const TDataSet& ADataSet, const String& AKeyFields) {
  return FieldsValue(NamedFields(ADataSet, AKeyFields));
}

TDBGridInplaceEdit::TDBGridInplaceEdit(TComponent* AOwner)
    : TQVclInplaceEditList(AOwner), FLookupSource(std::make_unique<TDataSource>()) {}

TDBGridInplaceEdit::~TDBGridInplaceEdit() = default;

TQVclCustomDBGrid* TDBGridInplaceEdit::DBGrid() const { return dynamic_cast<TQVclCustomDBGrid*>(Grid()); }

void TDBGridInplaceEdit::RefillEditorContents() {
  const TComponentWatch<TDBGridInplaceEdit> self(this);  // the field's OnGetText may close the form
  TQVclInplaceEditList::RefillEditorContents();
  if (!self) return;
  if (FUseDataList) {
    if (!FDataList) FDataList = new TDBGridLookupList(this);
    SetActiveList(FDataList);
  }
  TQVclCustomDBGrid* grid = DBGrid();
  if (TColumn* c = grid ? grid->ColumnOf(grid->Col()) : nullptr) {
    SetReadOnly(c->ReadOnly());
    Font()->Assign(*c->Font());
  }
}

void TDBGridInplaceEdit::DropDown() {
  TQVclCustomDBGrid* grid = DBGrid();
  TColumn* c = grid ? grid->ColumnOf(grid->Col()) : nullptr;
  if (!ListVisible() && c) {
    if (ActiveList() && ActiveList() == FDataList) {
      TField* f = c->Field();
      FDataList->SetColor(Color());
      FDataList->Font()->Assign(*Font());
      FDataList->FitRowsToFont();
      FLookupSource->SetDataSet(f->LookupDataSet());
      TScopeExit detachOnError([&] { FLookupSource->SetDataSet(nullptr); });
      FDataList->Fill(f->LookupDataSet(), f->LookupKeyFields(), f->LookupResultField());
      const Integer n = FDataList->Count(), wanted = static_cast<Integer>(c->DropDownRows());
      FDataList->SetHeight((wanted > 0 && n >= wanted ? wanted : n) * FDataList->ItemHeight() + 4);
      FDataList->SetKeyValue(TLookupListKeys::CurrentKey(*f->DataSet(), f->KeyFields()));
      detachOnError.Dismiss();
    } else {
      PickList()->Items()->Assign(*c->PickList());
      SetDropDownRows(static_cast<Integer>(c->DropDownRows()));
    }
  }
  TQVclInplaceEditList::DropDown();
}

void TDBGridInplaceEdit::CloseUp(bool AAccept) {
  if (!ListVisible() || !FDataList || ActiveList() != FDataList) {
    TQVclInplaceEditList::CloseUp(AAccept);
    return;
  }
  if (const HWND cap = GetCapture()) SendMessage(cap, WM_CANCELMODE, 0, 0);
  const Variant chosen = FDataList->KeyValue();
  HideList();
  FDataList->ClearKeys();
  FLookupSource->SetDataSet(nullptr);
  TQVclCustomDBGrid* grid = DBGrid();
  TColumn* c = grid ? grid->ColumnOf(grid->Col()) : nullptr;
  TField* f = c ? c->Field() : nullptr;
  if (!AAccept || !f || !f->DataSet()) return;
  TField* key = f->DataSet()->FindField(f->KeyFields());
  if (!grid->CanEditModifyField(key)) return;
  const TComponentWatch<TDBGridInplaceEdit> self(this);  // the key's OnChange may close the form
  key->SetAsVariant(chosen);
  if (!self) return;
  // The lookup field now answers the new key's text; the editor shows it.
  SetText(grid->GetEditText(grid->Col(), grid->Row()));
  Invalidate();
}

}  // namespace qvcl
