#include "controls/VclPageControl.h"

#include <algorithm>
#include <cstdint>

#include "base/ComponentWatch.h"
#include "base/Format.h"
#include "base/Math.h"
#include "base/ScopeGuard.h"
#include "ui/EllipsisFit.h"
#include "ui/Forms.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"

namespace qvcl {

using namespace vcl;

namespace {
constexpr TPoint kSystemTabPadding{6, 3};  // beside a tab's caption, above and below it
constexpr Integer kStyledTabVertPadding = 7;  // above and below a caption under a custom style
constexpr Integer kStripMargin = 2;     // before the first tab
constexpr Integer kImageGap = 3;        // between a tab's image and its caption

[[noreturn]] void TabError(const String& AMessage) { throw EListError(AMessage); }
}  // namespace

// ---- TTabStrings ---------------------------------------------------------------------------------

String TTabStrings::Get(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) TabError(Format(u"Failed to retrieve tab at index %d", {Index}));
  return FTabControl->FTabItems[static_cast<size_t>(Index)].Text;
}

Integer TTabStrings::GetCount() const { return static_cast<Integer>(FTabControl->FTabItems.size()); }

TObject* TTabStrings::GetObject(Integer Index) const {
  if (Index < 0 || Index >= GetCount()) TabError(Format(u"Failed to get object at index %d", {Index}));
  return FTabControl->FTabItems[static_cast<size_t>(Index)].Object;
}

void TTabStrings::Put(Integer Index, StringView S) {
  const auto refuse = [&] { TabError(Format(u"Failed to set tab \"%s\" at index %d", {String(S), Index})); };
  if (Index < 0 || Index >= GetCount()) refuse();
  // OnGetImageIndex may change the tabs: the tab is looked for again afterwards.
  const Integer image = FTabControl->GetImageIndex(Index);
  if (Index >= GetCount()) refuse();
  auto& t = FTabControl->FTabItems[static_cast<size_t>(Index)];
  t.Text = String(S);
  t.Image = image;
  FTabControl->TabsChanged();
}

void TTabStrings::PutObject(Integer Index, TObject* AObject) {
  if (Index < 0 || Index >= GetCount()) TabError(Format(u"Failed to set object at index %d", {Index}));
  FTabControl->FTabItems[static_cast<size_t>(Index)].Object = AObject;
}

void TTabStrings::Insert(Integer Index, StringView S) { InsertObject(Index, S, nullptr); }

void TTabStrings::InsertObject(Integer Index, StringView S, vcl::TObject* AObject) {
  if (Index < 0 || Index > GetCount()) TabError(Format(u"Failed to set tab \"%s\" at index %d", {String(S), Index}));
  const Integer image = FTabControl->GetImageIndex(Index);
  // OnGetImageIndex may have taken tabs away: the new one goes where the list now ends at the latest.
  Index = std::min(Index, GetCount());
  auto& items = FTabControl->FTabItems;
  items.insert(items.begin() + Index, {String(S), AObject, image});
  // The selection stays on its tab.
  if (FTabControl->FTabIndex >= Index && FTabControl->FTabIndex >= 0 && GetCount() > 1) ++FTabControl->FTabIndex;
  if (FTabControl->FTabIndex < 0 && GetCount() == 1) FTabControl->FTabIndex = 0;
  FTabControl->TabsChanged();
}

void TTabStrings::Delete(Integer Index) {
  if (Index < 0 || Index >= GetCount()) TabError(Format(u"Failed to delete tab at index %d", {Index}));
  auto& items = FTabControl->FTabItems;
  items.erase(items.begin() + Index);
  Integer& sel = FTabControl->FTabIndex;
  if (sel == Index) sel = -1;
  else if (sel > Index) --sel;
  FTabControl->TabsChanged();
}

void TTabStrings::Clear() {
  FTabControl->FTabItems.clear();
  FTabControl->FTabIndex = -1;
  FTabControl->TabsChanged();
}

void TTabStrings::SetUpdateState(bool Updating) {
  FTabControl->FUpdating = Updating;
  if (!Updating) {
    FTabControl->Invalidate();
    FTabControl->TabsChanged();
  }
}

// ---- TQVclCustomTabControl -----------------------------------------------------------------------

TQVclCustomTabControl::TQVclCustomTabControl(TComponent* AOwner)
    : TCustomControl(AOwner), FTabs(std::make_unique<TTabStrings>(this)) {
  SetBounds(0, 0, 289, 193);
  SetTabStop(true);
  SetControlStyle(csAcceptsControls | csDoubleClicks);
  FImageChangeLink.OnChange = TNotifyEvent(this, &TQVclCustomTabControl::ImageListChange);
}

void TQVclCustomTabControl::CreateWnd() {
  TCustomControl::CreateWnd();
  FTabPadding = TStyleManager::IsCustomStyleActive() ? TPoint{DetermineTabPadding(), kStyledTabVertPadding}
                                                     : kSystemTabPadding;
  TabsChanged();
}

TQVclCustomTabControl::~TQVclCustomTabControl() {
  // The change link leaves its list itself (FImages may be gone when the owner frees its components).
  FImageChangeLink.OnChange = nullptr;
}

void TQVclCustomTabControl::Notification(TComponent* AComponent, TOperation Operation) {
  TCustomControl::Notification(AComponent, Operation);
  if (Operation == opRemove && FImages && AComponent == FImages) {
    FImages = nullptr;  // the list leaves its links itself
    if (!Destroying()) TabsChanged();
  }
}

void TQVclCustomTabControl::ImageListChange(TObject*) {
  SyncImageNames();
  TabsChanged();
}

bool TQVclCustomTabControl::TabShowsImage(Integer AIndex) const {
  if (!FImages || AIndex < 0 || AIndex >= static_cast<Integer>(FTabItems.size())) return false;
  const Integer image = FTabItems[static_cast<size_t>(AIndex)].Image;
  return image >= 0 && image < FImages->Count();
}

void TQVclCustomTabControl::ShowSelectedTab() {
  if (FMultiLine || FTabIndex < 0 || FTabIndex >= static_cast<Integer>(FTabItems.size())) return;
  if (FTabIndex < FFirstVisibleTab) {
    FFirstVisibleTab = FTabIndex;
    return;
  }
  // Scroll forward one tab at a time until the selected one ends before the arrows (or is the first
  // shown, when it is wider than the room).
  const TRect arrows = ScrollArrowsRect();
  const Integer room = arrows.IsEmpty() ? ClientWidth() : arrows.Left;
  while (FFirstVisibleTab < FTabIndex && TabRect(FTabIndex).Right > room) ++FFirstVisibleTab;
}

void TQVclCustomTabControl::TabsChanged() {
  if (FUpdating) return;
  // Tabs that went (removed or hidden) may leave a scrolled row with room before its arrows: the
  // row then shows the tabs before, as far as its end allows, with the selection in sight.
  if (FFirstVisibleTab > 0 && HandleAllocated()) {
    FFirstVisibleTab = std::min(FFirstVisibleTab, LastFirstVisibleTab());
    ShowSelectedTab();
  }
  // The pages' controls are realigned: their OnResize may close the form for good, with this control.
  if (vcl::Survives(this, [this] { Realign(); })) Invalidate();
}

void TQVclCustomTabControl::UpdateTabSize() { TabsChanged(); }

void TQVclCustomTabControl::SetHotTrack(bool AValue) {
  if (FHotTrack == AValue) return;
  FHotTrack = AValue;
  if (HandleAllocated()) RecreateWnd();
}

void TQVclCustomTabControl::SetOwnerDraw(bool AValue) {
  if (FOwnerDraw == AValue) return;
  FOwnerDraw = AValue;
  if (HandleAllocated()) RecreateWnd();
}

void TQVclCustomTabControl::SetRaggedRight(bool AValue) {
  FRaggedRight = AValue;
  Invalidate();
}

void TQVclCustomTabControl::SetScrollOpposite(bool AValue) {
  FScrollOpposite = AValue;
  if (AValue) FMultiLine = true;
  TabsChanged();
}

void TQVclCustomTabControl::SetMultiLine(bool AValue) {
  if (!AValue && (FTabPosition == tpLeft || FTabPosition == tpRight))
    throw EListError(u"MultiLine must be True when TabPosition is tpLeft or tpRight");
  if (!AValue) FScrollOpposite = false;
  if (FMultiLine == AValue) return;
  FMultiLine = AValue;
  TabsChanged();
}

void TQVclCustomTabControl::SetStyle(TTabStyle AValue) {
  if (AValue != tsTabs && FTabPosition != tpTop)
    throw EInvalidOperation(u"Tab style incompatible with current tab position");
  FStyle = AValue;
  TabsChanged();
}

void TQVclCustomTabControl::SetTabPosition(TTabPosition AValue) {
  if (AValue != tpTop && FStyle != tsTabs) throw EInvalidOperation(u"Tab position incompatible with current tab style");
  FTabPosition = AValue;
  if (AValue == tpLeft || AValue == tpRight) FMultiLine = true;
  TabsChanged();
}

namespace {
// Tab widths and heights are 16-bit values: beyond that the tab strip's arithmetic overflows.
constexpr Integer kMaxTabExtent = 32767;
}  // namespace

void TQVclCustomTabControl::SetTabHeight(Integer AValue) {
  if (AValue < 0 || AValue > kMaxTabExtent) throw EInvalidOperation(Format(u"%s property out of range", {ClassName()}));
  if (FTabSize.Y == AValue) return;
  FTabSize.Y = AValue;
  UpdateTabSize();
}

void TQVclCustomTabControl::SetTabWidth(Integer AValue) {
  if (AValue < 0 || AValue > kMaxTabExtent) throw EInvalidOperation(Format(u"%s property out of range", {ClassName()}));
  if (FTabSize.X == AValue) return;
  FTabSize.X = AValue;
  UpdateTabSize();
}

void TQVclCustomTabControl::SetImages(TCustomImageList* AValue) {
  if (AValue == FImages) return;
  if (FImages) {
    FImages->UnRegisterChanges(&FImageChangeLink);
    FImages->RemoveFreeNotification(this);
  }
  FImages = AValue;
  if (AValue) {
    SyncImageNames();
    AValue->RegisterChanges(&FImageChangeLink);
    AValue->FreeNotification(this);
  }
  TabsChanged();
}

Integer TQVclCustomTabControl::GetImageIndex(Integer TabIndex) {
  Integer index = TabIndex;
  if (OnGetImageIndex) OnGetImageIndex(this, TabIndex, index);
  return index;
}

void TQVclCustomTabControl::WriteTabIndex(Integer Value) {
  if (Destroying()) return;
  if (Value < -1 || Value >= static_cast<Integer>(FTabItems.size())) Value = -1;
  if (Value == FTabIndex) return;
  FTabIndex = Value;
  ShowSelectedTab();
  Invalidate();
}

bool TQVclCustomTabControl::CanChange() {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  return allow;
}

void TQVclCustomTabControl::Change() {
  if (OnChange) OnChange(this);
}

void TQVclCustomTabControl::PerformTabChange() {
  const TComponentWatch<TQVclCustomTabControl> self(this);  // OnChange may close the form for good
  Change();
  if (self) AfterChange();
}

void TQVclCustomTabControl::SelectTabByUser(Integer AIndex) {
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FTabItems.size()) || AIndex == FTabIndex) return;
  const TComponentWatch<TQVclCustomTabControl> self(this);  // OnChanging may close the form for good
  if (Perform(CN_NOTIFY, static_cast<WPARAM>(static_cast<NativeInt>(TCN_SELCHANGING)), 0) != 0 || !self)
    return;
  if (AIndex >= static_cast<Integer>(FTabItems.size())) return;  // OnChanging took the tab away
  FTabIndex = AIndex;
  ShowSelectedTab();
  Invalidate();
  Perform(CN_NOTIFY, static_cast<WPARAM>(static_cast<NativeInt>(TCN_SELCHANGE)), 0);
}

void TQVclCustomTabControl::CNNotify(TMessage& M) {
  switch (static_cast<Integer>(static_cast<NativeInt>(M.WParam))) {
    case TCN_SELCHANGING: M.Result = CanChange() ? 0 : 1; break;
    case TCN_SELCHANGE: PerformTabChange(); break;
    default: break;
  }
}

void TQVclCustomTabControl::CMDialogChar(TMessage& M) {
  const Char key = static_cast<Char>(M.WParam);
  for (Integer i = 0; i < static_cast<Integer>(FTabItems.size()); ++i) {
    if (!vcl::IsAccel(key, FTabItems[static_cast<size_t>(i)].Text)) continue;
    if (!IsTabSelectable(i) || !CanFocus()) continue;
    M.Result = 1;
    const TComponentWatch<TQVclCustomTabControl> self(this);
    // OnChanging may close the form, or take the tab away.
    if (CanChange() && self && i < static_cast<Integer>(FTabItems.size())) {
      // The tab is selected as a click selects it: a page control takes the page that goes with it
      // in the change that follows, in one step.
      TQVclCustomTabControl::WriteTabIndex(i);
      PerformTabChange();
    }
    return;
  }
  Inherited<TCustomControl>(M);
}

void TQVclCustomTabControl::WMGetDlgCode(TMessage& M) { M.Result = DLGC_WANTARROWS; }

void TQVclCustomTabControl::WMSize(TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!vcl::Survives(this, [&] { Inherited<TCustomControl>(M); })) return;
  // A wider control may show the row from its start, a narrower one must keep the selection in sight.
  FFirstVisibleTab = std::min(FFirstVisibleTab, LastFirstVisibleTab());
  ShowSelectedTab();
  Invalidate();
}

void TQVclCustomTabControl::CMFontChanged(TMessage& M) {
  Inherited<TCustomControl>(M);
  if (HandleAllocated()) TabsChanged();
}

void TQVclCustomTabControl::ChangeScale(Integer AM, Integer AD) {
  // OnResize may close the form for good as the control takes its new bounds, with this control.
  if (!vcl::Survives(this, [&] { TCustomControl::ChangeScale(AM, AD); })) return;
  // A scaled size keeps within what a tab can be.
  SetTabWidth(std::clamp(MulDiv(TabWidth(), AM, AD), 0, kMaxTabExtent));
  SetTabHeight(std::clamp(MulDiv(DetermineTabHeight(), AM, AD), 0, kMaxTabExtent));
}

void TQVclCustomTabControl::LayoutTabs(std::vector<TRect>& ARects, Integer& ARows) {
  LayoutRow(ARects, ARows);
  // Without MultiLine the row scrolls to show the first visible tab.
  if (!FMultiLine && FFirstVisibleTab > 0 && FFirstVisibleTab < static_cast<Integer>(ARects.size())) {
    const Integer shift = ARects[static_cast<size_t>(FFirstVisibleTab)].Left - kStripMargin;
    for (TRect& r : ARects) r.Offset(-shift, 0);
  }
}

void TQVclCustomTabControl::LayoutRow(std::vector<TRect>& ARects, Integer& ARows) {
  ARects.clear();
  ARows = FTabItems.empty() ? 0 : 1;
  Canvas()->Font()->Assign(*Font());
  const Integer h =
      DetermineTabHeight() > 0 ? DetermineTabHeight() : Canvas()->TextHeight(u"Wg") + 2 * FTabPadding.Y;
  const TRect client = ClientRect();
  const bool side = FTabPosition == tpLeft || FTabPosition == tpRight;
  const Integer room = (side ? client.Height() : client.Width()) - kStripMargin;
  struct TPlace {
    Integer Row, Pos, Width;
  };
  std::vector<TPlace> places;
  Integer pos = kStripMargin, row = 0;
  for (Integer i = 0; i < static_cast<Integer>(FTabItems.size()); ++i) {
    const TTab& t = FTabItems[static_cast<size_t>(i)];
    const Integer image = TabShowsImage(i) ? FImages->Width() + kImageGap : 0;
    const Integer w = FTabSize.X > 0 ? FTabSize.X : Canvas()->TextWidth(t.Text) + 2 * FTabPadding.X + image;
    if (FMultiLine && pos > kStripMargin && pos + w > room) {
      ++row;
      pos = kStripMargin;
    }
    places.push_back({row, pos, w});
    pos += w;
  }
  ARows = FTabItems.empty() ? 0 : row + 1;
  // Rows of tabs turn round so that the selected tab's row lies against the page, the rows after it
  // beyond (buttons stay where they are).
  Integer turn = 0;
  if (ARows > 1 && FStyle == tsTabs && FTabIndex >= 0 && FTabIndex < static_cast<Integer>(places.size())) {
    const Integer selected = places[static_cast<size_t>(FTabIndex)].Row;
    const bool pageAfterStrip = FTabPosition == tpTop || FTabPosition == tpLeft;
    turn = pageAfterStrip ? ARows - 1 - selected : ARows - selected;
  }
  for (const TPlace& p : places) {
    const Integer shown = (p.Row + turn) % ARows;
    ARects.push_back(side ? Rect(shown * h, p.Pos, (shown + 1) * h, p.Pos + p.Width)
                          : Rect(p.Pos, kStripMargin + shown * h, p.Pos + p.Width, kStripMargin + (shown + 1) * h));
  }
  if (FTabPosition == tpBottom)
    for (TRect& r : ARects) r.Offset(0, client.Height() - (kStripMargin + ARows * h) - kStripMargin + kStripMargin);
  if (FTabPosition == tpRight)
    for (TRect& r : ARects) r.Offset(client.Width() - ARows * h, 0);
}

TRect TQVclCustomTabControl::ScrollArrowsRect() {
  if (FMultiLine || FTabPosition == tpLeft || FTabPosition == tpRight) return {};
  std::vector<TRect> rects;
  Integer rows = 0;
  LayoutRow(rects, rows);
  const Integer width = ClientWidth();
  if (rects.empty() || rects.back().Right <= width) return {};
  const TRect& row = rects.front();
  return {std::max<Integer>(0, width - 2 * row.Height()), row.Top, width, row.Bottom};
}

Integer TQVclCustomTabControl::LastFirstVisibleTab() {
  const TRect arrows = ScrollArrowsRect();
  if (arrows.IsEmpty()) return 0;
  std::vector<TRect> rects;
  Integer rows = 0;
  LayoutRow(rects, rows);
  Integer first = static_cast<Integer>(rects.size()) - 1;
  const Integer end = rects.back().Right;
  while (first > 0 && end - (rects[static_cast<size_t>(first - 1)].Left - kStripMargin) <= arrows.Left) --first;
  return first;
}

void TQVclCustomTabControl::PaintScrollArrows(TCanvas& C, const TRect& AArrows) {
  const Integer half = AArrows.Width() / 2;
  for (const bool forward : {false, true}) {
    const TRect b = forward ? TRect{AArrows.Left + half, AArrows.Top, AArrows.Right, AArrows.Bottom}
                            : TRect{AArrows.Left, AArrows.Top, AArrows.Left + half, AArrows.Bottom};
    const bool enabled = forward ? FFirstVisibleTab < LastFirstVisibleTab() : FFirstVisibleTab > 0;
    C.Brush()->SetStyle(bsSolid);
    C.Brush()->SetColor(clBtnFace);
    C.Pen()->SetColor(clBtnShadow);
    C.Rectangle(b);
    const TColor ink = enabled ? clBtnText : clBtnShadow;
    C.Pen()->SetColor(ink);
    C.Brush()->SetColor(ink);
    const Integer cx = (b.Left + b.Right) / 2, cy = (b.Top + b.Bottom) / 2;
    if (forward) C.Polygon({{cx - 2, cy - 4}, {cx + 2, cy}, {cx - 2, cy + 4}});
    else C.Polygon({{cx + 2, cy - 4}, {cx - 2, cy}, {cx + 2, cy + 4}});
  }
}

TRect TQVclCustomTabControl::VisibleTabPart(const TRect& ARect) {
  TRect r = ARect;
  if (FTabPosition == tpLeft || FTabPosition == tpRight) {
    r.Top = std::max<Integer>(r.Top, 0);
    r.Bottom = std::min<Integer>(r.Bottom, ClientHeight());
  } else {
    const TRect arrows = ScrollArrowsRect();
    r.Left = std::max<Integer>(r.Left, 0);
    r.Right = std::min<Integer>(r.Right, arrows.IsEmpty() ? ClientWidth() : arrows.Left);
  }
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

String TQVclCustomTabControl::CaptionThatFits(TCanvas& ACanvas, StringView ACaption, Integer AExtent) {
  if (ACanvas.TextWidth(ACaption) <= AExtent) return String(ACaption);
  return EllipsisThatFits(ACaption, AExtent, [&ACanvas](const String& AText) { return ACanvas.TextWidth(AText); });
}

TRect TQVclCustomTabControl::TabRect(Integer Index) {
  std::vector<TRect> rects;
  Integer rows = 0;
  LayoutTabs(rects, rows);
  if (Index < 0 || Index >= static_cast<Integer>(rects.size())) return {};
  return rects[static_cast<size_t>(Index)];
}

Integer TQVclCustomTabControl::RowCount() {
  std::vector<TRect> rects;
  Integer rows = 0;
  LayoutTabs(rects, rows);
  return rows;
}

Integer TQVclCustomTabControl::IndexOfTabAt(Integer X, Integer Y) {
  if (!ClientRect().Contains({X, Y}) || ScrollArrowsRect().Contains({X, Y})) return -1;
  std::vector<TRect> rects;
  Integer rows = 0;
  LayoutTabs(rects, rows);
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].Contains({X, Y})) return static_cast<Integer>(i);
  return -1;
}

THitTests TQVclCustomTabControl::GetHitTestInfoAt(Integer X, Integer Y) {
  if (!ClientRect().Contains({X, Y})) return 0;
  return IndexOfTabAt(X, Y) < 0 ? htAbove : htOnItem;
}

void TQVclCustomTabControl::ScrollTabs(Integer Delta) {
  if (FMultiLine || FTabItems.empty()) return;
  // Summed in 64 bits: any count of tabs, up to either end of the Integer, stops at the row's ends.
  FFirstVisibleTab = static_cast<Integer>(
      std::clamp<std::int64_t>(std::int64_t{FFirstVisibleTab} + Delta, 0, LastFirstVisibleTab()));
  Invalidate();
}

TRect TQVclCustomTabControl::DisplayRect() {
  // The page lies against the inner edge of the strip, across every row of tabs (the first tab's
  // row need not be the one next to the page); without tabs it has the whole client area.
  TRect r = ClientRect();
  std::vector<TRect> rects;
  Integer rows = 0;
  LayoutTabs(rects, rows);
  for (const TRect& t : rects) {
    switch (FTabPosition) {
      case tpTop: r.Top = std::max(r.Top, t.Bottom); break;
      case tpBottom: r.Bottom = std::min(r.Bottom, t.Top); break;
      case tpLeft: r.Left = std::max(r.Left, t.Right); break;
      case tpRight: r.Right = std::min(r.Right, t.Left); break;
    }
  }
  if (FTabPosition == tpTop) r.Top += 2;
  r.Inflate(-2, -2);
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  return r;
}

void TQVclCustomTabControl::AlignControls(TControl* AControl, TRect& ARect) {
  ARect = DisplayRect();
  TCustomControl::AlignControls(AControl, ARect);
}

bool TQVclCustomTabControl::TabHighlighted(Integer AIndex) const {
  return AIndex >= 0 && AIndex < static_cast<Integer>(FTabItems.size()) &&
         FTabItems[static_cast<size_t>(AIndex)].Highlighted;
}

void TQVclCustomTabControl::HighlightTab(Integer AIndex, bool AValue) {
  if (AIndex < 0 || AIndex >= static_cast<Integer>(FTabItems.size())) return;
  bool& highlighted = FTabItems[static_cast<size_t>(AIndex)].Highlighted;
  if (highlighted == AValue) return;
  highlighted = AValue;
  Invalidate();
}

void TQVclCustomTabControl::DrawTab(Integer TabIndex, const TRect& Rect, bool Active) {
  if (OnDrawTab) {
    OnDrawTab(this, TabIndex, Rect, Active);
    return;
  }
  Canvas()->FillRect(Rect);
}

void TQVclCustomTabControl::Paint() {
  TCanvas& c = *Canvas();
  const TRect client = ClientRect();
  c.Brush()->SetColor(Color());
  c.FillRect(client);
  // The page frame around the display area.
  TRect frame = DisplayRect();
  frame.Inflate(2, 2);
  c.Pen()->SetColor(clBtnShadow);
  c.Brush()->SetStyle(bsClear);
  c.Rectangle(frame);
  std::vector<TRect> rects;
  Integer rows = 0;
  LayoutTabs(rects, rows);
  for (Integer i = 0; i < static_cast<Integer>(rects.size()); ++i) {
    TRect r = rects[static_cast<size_t>(i)];
    const bool active = i == FTabIndex;
    const bool highlighted = FTabItems[static_cast<size_t>(i)].Highlighted;
    if (active) r.Inflate(2, 2);
    c.Brush()->SetStyle(bsSolid);
    c.Brush()->SetColor(highlighted ? clHighlight : active ? clWindow : clBtnFace);
    c.Pen()->SetColor(clBtnShadow);
    if (FOwnerDraw) {
      // OnDrawTab may close the form for good, with this control, or take tabs away: the paint
      // ends there (a control that is left paints its tabs again).
      if (!Survives(this, [&] { DrawTab(i, r, active); })) return;
      if (FTabItems.size() != rects.size()) {
        Invalidate();
        return;
      }
      continue;
    }
    c.Rectangle(r);
    c.Font()->Assign(*Font());
    if (highlighted) c.Font()->SetColor(clHighlightText);
    const String& caption = FTabItems[static_cast<size_t>(i)].Text;
    const String text = StripAccelChars(caption);
    c.Brush()->SetStyle(bsClear);
    // A tab longer than the room the row gives it (under the scroll arrows, past the control's
    // end, or a fixed TabWidth) shows its caption centred on the part the user sees, its end
    // given up for an ellipsis: the caption's start is never lost.
    const TRect seen = VisibleTabPart(r);
    TRect tr = seen;
    if (seen.Left > r.Left) tr.Left += FTabPadding.X;
    if (seen.Right < r.Right) tr.Right -= FTabPadding.X;
    if (seen.Top > r.Top) tr.Top += FTabPadding.X;
    if (seen.Bottom < r.Bottom) tr.Bottom -= FTabPadding.X;
    if (TabShowsImage(i)) {
      // The image at the left of the caption, both centred in the tab as one.
      const Integer textW = c.TextWidth(text);
      const Integer left = r.Left + std::max<Integer>((r.Width() - FImages->Width() - kImageGap - textW) / 2, 2);
      FImages->Draw(&c, left, r.Top + (r.Height() - FImages->Height()) / 2, FTabItems[static_cast<size_t>(i)].Image,
                    Enabled());
      tr.Left = left + FImages->Width() + kImageGap;
      TextRectHotKey(c, tr, caption, tfVerticalCenter | tfSingleLine | tfEndEllipsis);
    } else if (FTabPosition == tpLeft || FTabPosition == tpRight) {
      // Side tabs turn their captions along the tab: upwards on the left, downwards on the right,
      // centred as across.
      const String shown = CaptionThatFits(c, text, tr.Height());
      const TSize e = c.TextExtent(shown);
      const bool left = FTabPosition == tpLeft;
      const Integer x = left ? r.Left + (r.Width() - e.cy) / 2 : r.Right - (r.Width() - e.cy) / 2;
      const Integer y = left ? tr.Bottom - (tr.Height() - e.cx) / 2 : tr.Top + (tr.Height() - e.cx) / 2;
      c.Font()->SetOrientation(left ? 900 : 2700);
      c.TextOut(x, y, shown);
      c.Font()->SetOrientation(0);
    } else {
      TextRectHotKey(c, tr, caption, tfCenter | tfVerticalCenter | tfSingleLine | tfEndEllipsis);
    }
    if (active && Focused()) {
      TRect f = r;
      f.Inflate(-3, -3);
      c.Brush()->SetColor(clBlack);
      c.FrameRect(f);
    }
  }
  const TRect arrows = ScrollArrowsRect();
  if (!arrows.IsEmpty()) PaintScrollArrows(c, arrows);
}

void TQVclCustomTabControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  const TRect arrows = ScrollArrowsRect();
  if (Button == mbLeft && arrows.Contains({X, Y})) {
    ScrollTabs(X < arrows.Left + arrows.Width() / 2 ? -1 : 1);
  } else if (Button == mbLeft) {
    const Integer i = IndexOfTabAt(X, Y);
    if (i >= 0 && IsTabSelectable(i)) {
      if (TabStop() && !TakeFocus()) return;
      const TComponentWatch<TQVclCustomTabControl> self(this);  // the page's change may free the form
      SelectTabByUser(i);
      if (!self) return;
    }
  }
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TQVclCustomTabControl::KeyDown(Word& Key, TShiftState Shift) {
  if (!Survives(this, [&] { TCustomControl::KeyDown(Key, Shift); })) return;  // OnKeyDown may close the form
  const Integer n = static_cast<Integer>(FTabItems.size());
  if (n == 0) return;
  // The first tab that can be chosen from AFrom on in the direction AStep: a tab that cannot (a
  // disabled page's) is passed over, not a wall; the current one when there is none.
  const auto selectable = [&](Integer AFrom, Integer AStep) {
    for (Integer i = AFrom; i >= 0 && i < n; i += AStep)
      if (IsTabSelectable(i)) return i;
    return FTabIndex;
  };
  Integer next;
  if (Key == VK_LEFT || Key == VK_UP) next = FTabIndex < 0 ? selectable(0, 1) : selectable(FTabIndex - 1, -1);
  else if (Key == VK_RIGHT || Key == VK_DOWN) next = selectable(FTabIndex + 1, 1);
  else if (Key == VK_HOME) next = selectable(0, 1);
  else if (Key == VK_END) next = selectable(n - 1, -1);
  else return;
  if (next != FTabIndex) SelectTabByUser(next);
  Key = 0;
}

// ---- TQvclTabSheet -------------------------------------------------------------------------------

TQvclTabSheet::TQvclTabSheet(TComponent* AOwner) : TWinControl(AOwner) {
  SetAlign(alClient);
  SetControlStyle(ControlStyle() | csAcceptsControls | csParentBackground);
  SetVisible(false);
}

TQvclTabSheet::~TQvclTabSheet() {
  if (FPageControl) FPageControl->DetachPage(this);
}

Integer TQvclTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& p = FPageControl->FPages;
  return static_cast<Integer>(std::find(p.begin(), p.end(), this) - p.begin());
}

void TQvclTabSheet::SetPageIndex(Integer AValue) {
  if (!FPageControl) return;
  const Integer last = FPageControl->PageCount() - 1;
  if (AValue < 0 || AValue > last)
    throw EListError(Format(u"%d is an invalid PageIndex value.  PageIndex must be between 0 and %d", {AValue, last}));
  const Integer oldTab = TabIndex();
  auto& p = FPageControl->FPages;
  p.erase(p.begin() + PageIndex());
  p.insert(p.begin() + AValue, this);
  if (FTabShowing) FPageControl->RelocateTab(oldTab, TabIndex());
}

Integer TQvclTabSheet::TabIndex() const {
  if (!FTabShowing) return -1;
  Integer n = 0;
  for (TQvclTabSheet* s : FPageControl->FPages) {
    if (s == this) break;
    if (s->FTabShowing) ++n;
  }
  return n;
}

void TQvclTabSheet::SetPageControl(TQVclPageControl* AValue) {
  if (FPageControl == AValue) return;
  if (FPageControl) FPageControl->DetachPage(this);
  SetParent(AValue);
  if (AValue) AValue->AttachPage(this);
}

void TQvclTabSheet::SetTabVisible(bool AValue) {
  if (FTabVisible == AValue) return;
  FTabVisible = AValue;
  RecheckTabShowing();
}

void TQvclTabSheet::RecheckTabShowing() { ShowOrHideTab(FPageControl && FTabVisible); }

void TQvclTabSheet::ShowOrHideTab(bool AShow) {
  if (AShow == FTabShowing) return;
  if (AShow) {
    FTabShowing = true;
    FPageControl->AddSheetTab(this);
  } else {
    const Integer index = TabIndex();
    FTabShowing = false;
    FPageControl->DeleteTab(this, index);
  }
}

void TQvclTabSheet::SetHighlighted(bool AValue) {
  FHighlighted = AValue;
  if (!FPageControl) throw EInvalidOperation(u"PageControl must first be assigned");
  if (FTabShowing) FPageControl->HighlightTab(TabIndex(), AValue);
}

void TQvclTabSheet::SetImageIndex(Integer AValue) {
  FImageIndex = AValue;
  if (FTabShowing) FPageControl->UpdateTab(this);
}

void TQvclTabSheet::DoShow() {
  if (OnShow) OnShow(this);
}

void TQvclTabSheet::FireHide() {
  if (OnHide) OnHide(this);
}

void TQvclTabSheet::CMTextChanged(TMessage&) {
  if (FTabShowing) FPageControl->UpdateTab(this);
}

void TQvclTabSheet::CMShowingChanged(TMessage& M) {
  Inherited<TWinControl>(M);
  try {
    if (Showing()) DoShow();
    else FireHide();
  } catch (...) {
    Application()->HandleException(this);
  }
}

// ---- TQVclPageControl ----------------------------------------------------------------------------

TQVclPageControl::TQVclPageControl(TComponent* AOwner) : TQVclCustomTabControl(AOwner) {
  SetControlStyle(csOpaque | csDoubleClicks | csAcceptsControls);
}

TQVclPageControl::~TQVclPageControl() {
  for (TQvclTabSheet* s : FPages) {
    s->FPageControl = nullptr;
    s->FTabShowing = false;
  }
  FPages.clear();
}

void TQVclPageControl::AttachPage(TQvclTabSheet* Page) {
  FPages.push_back(Page);
  Page->FPageControl = this;
  Page->RecheckTabShowing();
}

void TQVclPageControl::DetachPage(TQvclTabSheet* Page) {
  TQvclTabSheet* next = nullptr;
  const bool wasActive = Page == FActivePage;
  if (wasActive) {
    next = FindNextPage(Page, true, true, false);
    if (next == Page) next = nullptr;
  }
  Page->ShowOrHideTab(false);
  Page->FPageControl = nullptr;
  FPages.erase(std::remove(FPages.begin(), FPages.end(), Page), FPages.end());
  if (wasActive) {
    // The tab's neighbour may have become active meanwhile (the tab's removal activates the page
    // taking its place): that page is left for the next one as any active page is, so it does not
    // stay shown beside it. Only the page going away is no longer left.
    if (FActivePage == Page) FActivePage = nullptr;
    SetActivePage(next);
  }
}

void TQVclPageControl::AddSheetTab(TQvclTabSheet* Page) {
  // A tab more realigns the pages, whose controls' OnResize may close the form for good.
  if (!vcl::Survives(this, [&] { Tabs()->InsertObject(Page->TabIndex(), Page->Text(), Page); })) return;
  HighlightTab(Page->TabIndex(), Page->Highlighted());
  FLastInsertedPage = Page;
  UpdateActivePage();
}

void TQVclPageControl::DeleteTab(TQvclTabSheet* Page, Integer Index) {
  const bool active = Page == FActivePage;
  // A tab less realigns the pages, whose controls' OnResize may close the form for good.
  if (!vcl::Survives(this, [&] { Tabs()->Delete(Index); })) return;
  if (active) {
    const Integer count = Tabs()->Count();
    FTabIndex = count == 0 ? -1 : std::min(Index, count - 1);
  } else if (FActivePage && FActivePage->TabIndex() >= 0) {
    // The page shown keeps its tab, also when the page going is the one just left (its OnHide freed
    // it while the selected tab was still its own).
    FTabIndex = FActivePage->TabIndex();
  }
  UpdateActivePage();
}

void TQVclPageControl::RelocateTab(Integer From, Integer To) {
  if (From == To) return;
  auto t = FTabItems[static_cast<size_t>(From)];
  FTabItems.erase(FTabItems.begin() + From);
  FTabItems.insert(FTabItems.begin() + To, t);
  // The selection stays on its tab.
  if (FTabIndex == From) FTabIndex = To;
  else if (From < FTabIndex && FTabIndex <= To) --FTabIndex;
  else if (To <= FTabIndex && FTabIndex < From) ++FTabIndex;
  TabsChanged();
}

void TQVclPageControl::UpdateTab(TQvclTabSheet* Page) { Tabs()->SetStrings(Page->TabIndex(), Page->Text()); }

void TQVclPageControl::UpdateActivePage() {
  if (FTabIndex >= 0 && FTabIndex < Tabs()->Count()) SetActivePage(static_cast<TQvclTabSheet*>(Tabs()->Objects(FTabIndex)));
  else SetActivePage(nullptr);
}

void TQVclPageControl::SetActivePage(TQvclTabSheet* AValue) {
  if (AValue && AValue->FPageControl != this) return;
  const TComponentWatch<TQVclPageControl> self(this);  // a sheet's OnShow or OnHide may free the form
  FInSetActivePage = true;
  auto done = TScopeExit([&] {
    if (self) FInSetActivePage = false;
  });
  ChangeActivePage(AValue);
  if (!self) return;
  if (!AValue) FTabIndex = -1;
  else if (AValue == FActivePage) FTabIndex = AValue->TabIndex();
  // The new page's tab comes into sight, as a tab selected by a click or a key does.
  ShowSelectedTab();
  Invalidate();
}

void TQVclPageControl::SetActivePageIndex(Integer AValue) {
  SetActivePage(AValue >= 0 && AValue < PageCount() ? FPages[static_cast<size_t>(AValue)] : nullptr);
}

void TQVclPageControl::ChangeActivePage(TQvclTabSheet* Page) {
  if (Page == FActivePage) return;
  // The form's focus handlers, the sheets' frame events and their OnShow and OnHide may free the
  // form with this control, the page to show or the page left: each is watched, and what is gone
  // is touched no more. A page freed meanwhile has already handed its place on (DetachPage).
  const TComponentWatch<TQVclPageControl> self(this);
  const TComponentWatch<TQvclTabSheet> page(Page);
  TCustomForm* form = GetParentForm(this);
  if (form && FActivePage && form->ActiveControl() && FActivePage->ContainsControl(form->ActiveControl())) {
    try {
      form->SetActiveControl(FActivePage);
    } catch (...) {
      // A control that raises as it loses the focus refuses the change as one that keeps the focus
      // does: the tab of the page still shown is selected again (the user's step selected the new one).
      if (self && FActivePage) {
        FTabIndex = FActivePage->TabIndex();
        Invalidate();
      }
      throw;
    }
    if (!self || (Page && !page)) return;
    if (FActivePage && form->ActiveControl() != FActivePage) {
      FTabIndex = FActivePage->TabIndex();
      return;
    }
  }
  if (auto* fc = dynamic_cast<IQvFrameControllerTabSheet*>(FActivePage)) {
    fc->DeactivatePage();
    if (!self || (Page && !page) || Page == FActivePage) return;
  }
  if (Page) {
    Page->BringToFront();
    Page->SetVisible(true);
    if (!self || !page || Page == FActivePage) return;
    if (form && FActivePage && form->ActiveControl() == FActivePage)
      form->SetActiveControl(Page->CanFocus() ? static_cast<TWinControl*>(Page) : this);
    if (!self || !page || Page == FActivePage) return;
  }
  // The new page is the active one before the old one hides, so that an old page freed by its
  // OnHide leaves as an inactive page and hands nothing on.
  TQvclTabSheet* old = FActivePage;
  FActivePage = Page;
  if (old) old->SetVisible(false);
  if (!self || (Page && !page) || Page != FActivePage) return;
  if (form && Page && form->ActiveControl() == Page) Page->SelectNext(Page, true, true);
}

Integer TQVclPageControl::TabIndexToPageIndex(Integer TabIndex) {
  if (TabIndex < 0 || TabIndex >= PageCount()) return -1;
  Integer seen = -1;
  for (Integer i = 0; i < PageCount(); ++i)
    if (FPages[static_cast<size_t>(i)]->TabVisible() && ++seen == TabIndex) return i;
  return -1;
}

bool TQVclPageControl::IsTabSelectable(Integer TabIndex) {
  const Integer p = TabIndexToPageIndex(TabIndex);
  return p >= 0 && FPages[static_cast<size_t>(p)]->Enabled();
}

Integer TQVclPageControl::GetImageIndex(Integer TabIndex) {
  if (OnGetImageIndex) return TQVclCustomTabControl::GetImageIndex(TabIndex);
  const Integer p = TabIndexToPageIndex(TabIndex);
  return p >= 0 ? FPages[static_cast<size_t>(p)]->ImageIndex() : TabIndex;
}

void TQVclPageControl::WriteTabIndex(Integer Value) {
  TQVclCustomTabControl::WriteTabIndex(Value);
  if (!FInSetActivePage && Value >= 0 && Value < PageCount()) {
    const Integer p = TabIndexToPageIndex(Value);
    if (p >= 0) SetActivePage(FPages[static_cast<size_t>(p)]);
  }
}

void TQVclPageControl::AfterChange() {
  TQVclCustomTabControl::AfterChange();
  if (auto* fc = dynamic_cast<IQvFrameControllerTabSheet*>(FActivePage)) fc->ActivatePage();
}

bool TQVclPageControl::CanChangePage() {
  auto* fc = dynamic_cast<IQvFrameControllerTabSheet*>(FActivePage);
  return fc ? fc->CanChange() : true;
}

void TQVclPageControl::Change() {
  const TComponentWatch<TQVclPageControl> self(this);  // a sheet's OnShow or OnHide may free the form
  if (FTabIndex >= 0) UpdateActivePage();
  if (self) TQVclCustomTabControl::Change();
}

TQvclTabSheet* TQVclPageControl::FindNextPage(TQvclTabSheet* Cur, bool AGoForward, bool ACheckTabVisible,
                                              bool ACheckTabEnabled) {
  if (FPages.empty()) return nullptr;
  const Integer n = PageCount();
  Integer start = -1;
  for (Integer i = 0; i < n; ++i)
    if (FPages[static_cast<size_t>(i)] == Cur) start = i;
  if (start < 0) start = AGoForward ? n - 1 : 0;
  Integer i = start;
  do {
    i = AGoForward ? (i + 1) % n : (i - 1 + n) % n;
    TQvclTabSheet* p = FPages[static_cast<size_t>(i)];
    if ((!ACheckTabVisible || p->TabVisible()) && (!ACheckTabEnabled || p->Enabled())) return p;
  } while (i != start);
  return nullptr;
}

void TQVclPageControl::SelectNextPage(bool AGoForward, bool ACheckTabVisible) {
  TQvclTabSheet* p = FindNextPage(FActivePage, AGoForward, ACheckTabVisible, false);
  // OnChanging may close the form for good, or free the page it would go to.
  const TComponentWatch<TQVclPageControl> self(this);
  const TComponentWatch<TQvclTabSheet> page(p);
  if (p && p != FActivePage && CanChange() && self && page) {
    SetActivePage(p);
    if (self) PerformTabChange();
  }
}

void TQVclPageControl::CMDialogKey(TMessage& M) {
  const bool inside = HandleAllocated() && (Focused() || (GetFocus() && ContainsControl(FindControlOf(GetFocus()))));
  if (inside && M.WParam == VK_TAB && (KeyboardShiftState() & ssCtrl)) {
    SelectNextPage(!(KeyboardShiftState() & ssShift), true);
    M.Result = 1;
    return;
  }
  Inherited<TQVclCustomTabControl>(M);
}

}  // namespace qvcl
