// The list view of the visual layer in its report style and virtual mode: a header of columns
// over rows that the control never stores. The owner says how many rows there are (SetItemCount)
// and fills a row when the control needs it (OnData), so a list of a million rows costs what the
// rows on screen cost. Rows can be coloured one by one before they are drawn (OnCustomDrawItem,
// OnCustomDrawSubItem); a click on a column's header section reports the column (OnColumnClick).
//
//   auto* view = new vcl::TListView(form);
//   view->SetParent(form);
//   view->AddColumn(u"method", 300);
//   view->AddColumn(u"calls", 60, vcl::taRightJustify);
//   view->OnData = vcl::TLVOwnerDataEvent(this, &TMyForm::ViewData);   // fills the row asked for:
//   // AItem->SetCaption(Names[AItem->Index()]); AItem->SubItems()->Add(IntToStr(Calls[...]));
//   view->SetItemCount(static_cast<vcl::Integer>(Names.size()));
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Classes.h"
#include "ui/CustomDraw.h"
#include "ui/Controls.h"
#include "ui/StdLabels.h"

namespace vcl {

/// Paints one header section: a raised button face (sunken while APressed) with ACaption laid out
/// by AAlignment and cut with an ellipsis. The header of the list view and of the tree views.
void DrawHeaderSection(TCanvas& ACanvas, const TRect& ARect, StringView ACaption, TAlignment AAlignment,
                       bool APressed = false);

/// One column of a list view.
class TListColumn : public TObject {
  VCL_CLASS(TListColumn, TObject)
 public:
  TListColumn(Integer AIndex, String ACaption, Integer AWidth, TAlignment AAlignment)
      : FIndex(AIndex), FCaption(std::move(ACaption)), FWidth(AWidth), FAlignment(AAlignment) {}
  Integer Index() const noexcept { return FIndex; }
  const String& Caption() const noexcept { return FCaption; }
  void SetCaption(StringView AValue) { FCaption = String(AValue); }
  Integer Width() const noexcept { return FWidth; }
  /// Widths below 0 count as 0; the owner repaints.
  void SetWidth(Integer AValue) noexcept { FWidth = AValue < 0 ? 0 : AValue; }
  TAlignment Alignment() const noexcept { return FAlignment; }
  NativeInt Tag() const noexcept { return FTag; }
  void SetTag(NativeInt AValue) noexcept { FTag = AValue; }

 private:
  Integer FIndex;
  String FCaption;
  Integer FWidth;
  TAlignment FAlignment;
  NativeInt FTag = 0;
};

/// A row as OnData fills it: the caption (the first column) and one sub-item per further column.
class TListItem : public TObject {
  VCL_CLASS(TListItem, TObject)
 public:
  TListItem() : FSubItems(std::make_unique<TStringList>()) {}
  Integer Index() const noexcept { return FIndex; }
  const String& Caption() const noexcept { return FCaption; }
  void SetCaption(StringView AValue) { FCaption = String(AValue); }
  TStrings* SubItems() const noexcept { return FSubItems.get(); }
  /// The text of column AColumn: the caption for 0, a sub-item after it (empty where none is).
  String ColumnText(Integer AColumn) const;

 private:
  friend class TCustomListView;
  Integer FIndex = -1;
  String FCaption;
  std::unique_ptr<TStringList> FSubItems;
};

using TLVOwnerDataEvent = TMethod<void(TObject* Sender, TListItem* Item)>;
using TLVCustomDrawItemEvent =
    TMethod<void(TObject* Sender, TListItem* Item, TCustomDrawState State, bool& DefaultDraw)>;
using TLVCustomDrawSubItemEvent =
    TMethod<void(TObject* Sender, TListItem* Item, Integer SubItem, TCustomDrawState State, bool& DefaultDraw)>;
using TLVColumnClickEvent = TMethod<void(TObject* Sender, TListColumn* Column)>;
using TLVSelectItemEvent = TMethod<void(TObject* Sender, TListItem* Item, bool Selected)>;

/// The report-style list view in virtual mode (rows asked of OnData), with one selected row that
/// is also the focused one, whole-row selection and the selection shown while unfocused.
class TCustomListView : public TCustomControl {
  VCL_CLASS(TCustomListView, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomListView, TCustomControl, {WM_VSCROLL, &TCustomListView::WMVScroll},
                       {WM_HSCROLL, &TCustomListView::WMHScroll}, {WM_SIZE, &TCustomListView::WMSize},
                       {WM_GETDLGCODE, &TCustomListView::WMGetDlgCode}, {WM_SETFOCUS, &TCustomListView::WMFocus},
                       {WM_KILLFOCUS, &TCustomListView::WMFocus})
 public:
  /// 250 x 150 pixels, a single border, the window colour, a tab stop, rows of 17 pixels under a
  /// header of 20.
  explicit TCustomListView(TComponent* AOwner = nullptr);
  ~TCustomListView() override;

  /// Appends a column; the view repaints. Null when the scroll bar it brings ran an OnResize that
  /// closed the form for good, with the view.
  TListColumn* AddColumn(StringView ACaption, Integer AWidth, TAlignment AAlignment = taLeftJustify);
  Integer ColumnCount() const noexcept { return static_cast<Integer>(FColumns.size()); }
  /// Raises EListError outside the columns.
  TListColumn* Column(Integer AIndex) const;
  /// Sets the width of column AIndex and repaints.
  void SetColumnWidth(Integer AIndex, Integer AWidth);

  /// The number of rows. Setting it keeps the selected row when it still exists (none otherwise)
  /// and keeps the top row inside the list.
  Integer ItemCount() const noexcept { return FItemCount; }
  void SetItemCount(Integer AValue);
  /// Row AIndex filled by OnData, valid until the next row is asked for; null outside the rows.
  TListItem* Item(Integer AIndex);
  /// Bracket changes of the rows: no repaint until the last EndUpdate.
  void BeginUpdate() noexcept { ++FUpdateCount; }
  void EndUpdate();

  /// The selected (and focused) row; -1: none.
  Integer ItemIndex() const noexcept { return FItemIndex; }
  /// Selects AValue (outside the rows: none), fires OnSelectItem for the row left and the row
  /// selected, and repaints; the view does not scroll.
  void SetItemIndex(Integer AValue);
  /// Whether the user may change the rows' captions; the view edits no captions, so it only keeps
  /// the state (False at first) for the forms that switch their controls to read-only.
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool AValue) noexcept { FReadOnly = AValue; }
  /// The selected row filled by OnData; null when none is selected.
  TListItem* Selected() { return FItemIndex >= 0 ? Item(FItemIndex) : nullptr; }
  /// Scrolls so that row AIndex is shown (wholly unless APartialOK allows a cut row).
  void MakeVisible(Integer AIndex, bool APartialOK = false);
  /// The first row shown.
  Integer TopIndex() const noexcept { return FTopIndex; }
  void SetTopIndex(Integer AValue);
  /// How many whole rows fit under the header (at least 1).
  Integer VisibleRowCount();
  /// The row at the client point; -1 on the header or below the last row.
  Integer RowAtPos(TPoint APos);
  /// The column whose header section or cells hold client X; -1 right of the last column.
  Integer ColumnAtX(Integer X) const;
  /// The rectangle of row AIndex in client coordinates (may lie outside the client area).
  TRect RowRect(Integer AIndex);
  Integer RowHeight() const noexcept { return FRowHeight; }
  Integer HeaderHeight() const noexcept { return FHeaderHeight; }

  TLVOwnerDataEvent OnData;
  TLVCustomDrawItemEvent OnCustomDrawItem;
  TLVCustomDrawSubItemEvent OnCustomDrawSubItem;
  TLVColumnClickEvent OnColumnClick;
  TLVSelectItemEvent OnSelectItem;

 protected:
  void CreateParams(TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  void KeyDown(Word& Key, TShiftState Shift) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;
  void MouseMove(TShiftState Shift, Integer X, Integer Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) override;

  void WMVScroll(TMessage& M);
  void WMHScroll(TMessage& M);
  void WMSize(TMessage& M);
  void WMGetDlgCode(TMessage& M);
  void WMFocus(TMessage& M);

 private:
  void DrawRow(Integer AIndex, const TRect& ARect);
  /// Whether the view is still there afterwards: a scroll bar that comes or goes changes the
  /// client area, and the OnResize it runs may close the form for good.
  [[nodiscard]] bool UpdateScrollBars();
  Integer ColumnsWidth() const;
  void SetLeftOffset(Integer AValue);
  /// The user chose row AIndex (clamped): it is selected and scrolled into view.
  void SelectByUser(Integer AIndex);
  /// The header's column border under client X (the column it ends), -1 when none.
  Integer ColumnBorderAt(Integer X) const;

  std::vector<std::unique_ptr<TListColumn>> FColumns;
  TListItem FItem;
  Integer FItemCount = 0;
  Integer FItemIndex = -1;
  bool FReadOnly = false;
  Integer FTopIndex = 0;
  Integer FLeftOffset = 0;
  Integer FRowHeight = 17;
  Integer FHeaderHeight = 20;
  Integer FUpdateCount = 0;
  Integer FSizingColumn = -1;  ///< the column whose border the mouse drags
  Integer FSizingStartX = 0;
  Integer FSizingStartWidth = 0;
};

/// The list view as a component.
class TListView : public TCustomListView {
  VCL_CLASS(TListView, TCustomListView)
 public:
  using TCustomListView::TCustomListView;
};

}  // namespace vcl
