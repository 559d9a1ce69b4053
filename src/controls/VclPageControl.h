// The platform's tab control and page control. The tab control keeps a row (or rows) of tabs, paints
// them itself, and asks OnChanging before the user moves to another tab (OnChange after); the
// platform adds hooks after a change, for whether the page may change, and for the tab height and
// padding. The page control shows one tab sheet per visible tab and switches the sheets with the
// frame-controller protocol: the sheet left is told DeactivatePage before the new one shows, and
// the new one ActivatePage after the user's change.
//
//   auto* pages = new qvcl::TQVclPageControl(form);
//   pages->SetParent(form);
//   auto* sheet = new qvcl::TQvclTabSheet(form);
//   sheet->SetPageControl(pages);
//   sheet->SetCaption(u"Obecné");
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "base/Classes.h"
#include "base/Interface.h"
#include "ui/Controls.h"
#include "ui/ImgList.h"
#include "ui/Themes.h"

namespace qvcl {

using vcl::Integer;
using vcl::String;
using vcl::StringView;
using vcl::TPoint;
using vcl::TRect;

enum TTabPosition { tpTop, tpBottom, tpLeft, tpRight };
enum TTabStyle { tsTabs, tsButtons, tsFlatButtons };
/// Hit-test bits.
using THitTests = vcl::Word;
constexpr THitTests htAbove = 1, htBelow = 2, htNowhere = 4, htOnItem = 8, htOnButton = 16, htOnIcon = 32,
                    htOnIndent = 64, htOnLabel = 128, htOnRight = 256, htOnStateIcon = 512, htToLeft = 1024,
                    htToRight = 2048;
/// Notifications of the tab window (CN_NOTIFY, WParam).
constexpr Integer TCN_SELCHANGE = -551, TCN_SELCHANGING = -552;

class TQVclCustomTabControl;
using TTabChangingEvent = vcl::TMethod<void(vcl::TObject* Sender, bool& AllowChange)>;
using TDrawTabEvent = vcl::TMethod<void(TQVclCustomTabControl* Control, Integer TabIndex, const TRect& Rect, bool Active)>;
using TTabGetImageEvent = vcl::TMethod<void(vcl::TObject* Sender, Integer TabIndex, Integer& ImageIndex)>;

/// The tabs of a tab control as a string list: text and object per tab.
class TTabStrings : public vcl::TStrings {
  VCL_CLASS(TTabStrings, vcl::TStrings)
 public:
  explicit TTabStrings(TQVclCustomTabControl* AControl) : FTabControl(AControl) {}
  String Get(Integer Index) const override;
  Integer GetCount() const override;
  vcl::TObject* GetObject(Integer Index) const override;
  void Put(Integer Index, StringView S) override;
  void PutObject(Integer Index, vcl::TObject* AObject) override;
  void Clear() override;
  void Delete(Integer Index) override;
  void Insert(Integer Index, StringView S) override;
  /// The tab comes with its object at once: the change it makes may close the form for good, with
  /// the control and these strings.
  void InsertObject(Integer Index, StringView S, vcl::TObject* AObject) override;

 protected:
  void SetUpdateState(bool Updating) override;

 private:
  TQVclCustomTabControl* FTabControl;
};

class TQVclCustomTabControl : public vcl::TCustomControl {
  VCL_CLASS(TQVclCustomTabControl, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQVclCustomTabControl, vcl::TCustomControl,
                       {vcl::CN_NOTIFY, &TQVclCustomTabControl::CNNotify},
                       {vcl::CM_DIALOGCHAR, &TQVclCustomTabControl::CMDialogChar},
                       {vcl::WM_GETDLGCODE, &TQVclCustomTabControl::WMGetDlgCode},
                       {vcl::WM_SIZE, &TQVclCustomTabControl::WMSize},
                       {vcl::CM_FONTCHANGED, &TQVclCustomTabControl::CMFontChanged})
 public:
  /// 289 x 193 pixels, a tab stop, accepting child controls.
  explicit TQVclCustomTabControl(vcl::TComponent* AOwner = nullptr);
  ~TQVclCustomTabControl() override;

  vcl::TStrings* Tabs() const noexcept { return FTabs.get(); }
  Integer TabIndex() const noexcept { return FTabIndex; }
  void SetTabIndex(Integer AValue) { WriteTabIndex(AValue); }
  /// The tab at the client point; -1 outside the client area or over no tab.
  Integer IndexOfTabAt(Integer X, Integer Y);
  /// Whether tab AIndex is highlighted: painted in the highlight colours; False outside the tabs.
  bool TabHighlighted(Integer AIndex) const;
  /// Highlights tab AIndex (AValue True) or ends that; nothing outside the tabs. The tab repaints.
  void HighlightTab(Integer AIndex, bool AValue);
  /// Empty outside the client area, {htAbove} over no tab, {htOnItem} over a tab.
  THitTests GetHitTestInfoAt(Integer X, Integer Y);
  /// The tab's rectangle (client coordinates); empty for an index outside.
  TRect TabRect(Integer Index);
  Integer RowCount();
  /// The client area less the tabs: where the children lie.
  TRect DisplayRect();
  void ScrollTabs(Integer Delta);

  bool HotTrack() const noexcept { return FHotTrack; }
  void SetHotTrack(bool AValue);
  bool MultiLine() const noexcept { return FMultiLine; }
  /// False raises EListError "MultiLine must be True when TabPosition is tpLeft or tpRight" for
  /// side tabs; False also clears ScrollOpposite.
  void SetMultiLine(bool AValue);
  bool OwnerDraw() const noexcept { return FOwnerDraw; }
  void SetOwnerDraw(bool AValue);
  bool RaggedRight() const noexcept { return FRaggedRight; }
  void SetRaggedRight(bool AValue);
  bool ScrollOpposite() const noexcept { return FScrollOpposite; }
  void SetScrollOpposite(bool AValue);
  TTabStyle Style() const noexcept { return FStyle; }
  /// Raises EInvalidOperation "Tab style incompatible with current tab position" unless the tabs are on top.
  void SetStyle(TTabStyle AValue);
  TTabPosition TabPosition() const noexcept { return FTabPosition; }
  /// Raises EInvalidOperation "Tab position incompatible with current tab style" for buttons; side
  /// positions switch MultiLine on.
  void SetTabPosition(TTabPosition AValue);
  Integer TabHeight() { return DetermineTabHeight(); }
  /// Raises EInvalidOperation "<class> property out of range" below 0.
  void SetTabHeight(Integer AValue);
  Integer TabWidth() const noexcept { return FTabSize.X; }
  void SetTabWidth(Integer AValue);
  /// Whether TabHeight goes into a stored form: not 0 and no custom style.
  bool IsTabHeightStored() { return !vcl::TStyleManager::IsCustomStyleActive() && TabHeight() != 0; }
  /// The images tabs show left of their captions (GetImageIndex chooses). The control hears the
  /// list's changes and its freeing (Images becomes null).
  vcl::TCustomImageList* Images() const noexcept { return FImages; }
  void SetImages(vcl::TCustomImageList* AValue);
  vcl::TCanvas* TabCanvas() const noexcept { return Canvas(); }
  /// The first tab of a single tab row that is shown (ScrollTabs, the scroll arrows and the
  /// selection move it).
  Integer FirstVisibleTab() const noexcept { return FFirstVisibleTab; }
  /// The scroll arrows of a single row of tabs (top or bottom) that does not fit: two buttons side
  /// by side at the row's right end, each as wide as the row is high; a click on the left one
  /// scrolls the row back by a tab, on the right one on by a tab (ScrollTabs). Tabs do not reach
  /// under them. Empty while every tab fits, with MultiLine and with side tabs.
  TRect ScrollArrowsRect();
  /// Paints the two scroll arrows into AArrows (ScrollArrowsRect) on C, the one that cannot scroll
  /// greyed; the control's own painting and a style hook that paints the control call it.
  void PaintScrollArrows(vcl::TCanvas& C, const TRect& AArrows);
  /// The part of the tab rectangle ARect the user sees, along the row: inside the client area and,
  /// on a scrolling row, before its scroll arrows. A tab longer than that part centres its caption
  /// on it, ending in an ellipsis (CaptionThatFits); painters of the tabs take it from here.
  TRect VisibleTabPart(const TRect& ARect);
  /// ACaption when it is at most AExtent pixels wide on ACanvas, else its longest start that is,
  /// followed by "..." (the dots alone when nothing more fits). A character outside the basic
  /// plane stays whole.
  static String CaptionThatFits(vcl::TCanvas& ACanvas, vcl::StringView ACaption, Integer AExtent);
  /// Scales position, size and font (the visual layer's rule), then TabWidth and TabHeight by the
  /// same ratio.
  void ChangeScale(Integer AM, Integer AD) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

  vcl::TNotifyEvent OnChange;
  TTabChangingEvent OnChanging;
  TDrawTabEvent OnDrawTab;
  TTabGetImageEvent OnGetImageIndex;

 protected:
  friend class TTabStrings;
  struct TTab {
    String Text;
    vcl::TObject* Object = nullptr;
    Integer Image = -1;
    bool Highlighted = false;
  };

  /// Creates the window; under a custom style the tabs then take DetermineTabPadding beside their
  /// captions and 7 above and below, otherwise 6 and 3.
  void CreateWnd() override;
  void Paint() override;
  void AlignControls(vcl::TControl* AControl, TRect& ARect) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;

  virtual bool IsTabSelectable(Integer TabIndex) { return true; }
  virtual void DrawTab(Integer TabIndex, const TRect& Rect, bool Active);
  virtual Integer GetImageIndex(Integer TabIndex);
  virtual void SyncImageNames() {}
  virtual void WriteTabIndex(Integer Value);
  virtual void AfterChange() {}
  virtual bool CanChangePage() { return true; }
  virtual Integer DetermineTabHeight() { return FTabSize.Y; }
  /// The room left and right of a tab's caption a custom style asks for; with it go 7 above and
  /// below. Taken when the window is created under a custom style (CreateWnd); a window created
  /// without one keeps 6 beside and 3 above and below.
  virtual Integer DetermineTabPadding() { return 30; }
  /// Fires OnChanging (AllowChange preset to True) and answers it.
  virtual bool CanChange();
  /// Fires OnChange.
  virtual void Change();
  /// Change, then AfterChange.
  void PerformTabChange();
  /// Whether a user's selection of tab AIndex goes ahead (CanChange); then the change and its events.
  void SelectTabByUser(Integer AIndex);
  void UpdateTabSize();
  /// Re-lays the children and repaints (unless the tabs are being updated).
  void TabsChanged();
  /// A single tab row scrolls so the selected tab lies within the client area.
  void ShowSelectedTab();

  void CNNotify(vcl::TMessage& M);
  void CMDialogChar(vcl::TMessage& M);
  void WMGetDlgCode(vcl::TMessage& M);
  void WMSize(vcl::TMessage& M);
  /// A new font sizes the tabs anew: the children are laid out again in the new display area.
  void CMFontChanged(vcl::TMessage& M);

  std::vector<TTab> FTabItems;
  Integer FTabIndex = -1;

 private:
  void LayoutTabs(std::vector<TRect>& ARects, Integer& ARows);
  /// LayoutTabs before the row is scrolled to FirstVisibleTab.
  void LayoutRow(std::vector<TRect>& ARects, Integer& ARows);
  /// The last tab that may come first in a scrolled row: the row's end then stands before the
  /// arrows (0 while every tab fits).
  Integer LastFirstVisibleTab();
  void ImageListChange(vcl::TObject* Sender);
  /// Whether tab AIndex has an image of the list to show.
  bool TabShowsImage(Integer AIndex) const;

  bool FHotTrack = false;
  vcl::TCustomImageList* FImages = nullptr;
  vcl::TChangeLink FImageChangeLink;
  bool FMultiLine = false;
  bool FOwnerDraw = false;
  bool FRaggedRight = false;
  bool FScrollOpposite = false;
  TTabStyle FStyle = tsTabs;
  TTabPosition FTabPosition = tpTop;
  std::unique_ptr<TTabStrings> FTabs;
  TPoint FTabSize{};
  /// Room beside (X) and above and below (Y) a tab's caption, set at window creation.
  TPoint FTabPadding{6, 3};
  bool FUpdating = false;
  Integer FFirstVisibleTab = 0;
};

class TQVclTabControl : public TQVclCustomTabControl {
  VCL_CLASS(TQVclTabControl, TQVclCustomTabControl)
 public:
  using TQVclCustomTabControl::TQVclCustomTabControl;
};

/// A sheet that hosts a frame: told when it is left or entered, asked whether it may be left.
struct IQvFrameControllerTabSheet : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{55B7F58A-7236-4704-ABF2-BFCF64892019}");
  virtual void DeactivatePage() = 0;
  virtual void ActivatePage() = 0;
  virtual bool CanChange() = 0;
};

class TQVclPageControl;

/// One page of a page control.
class TQvclTabSheet : public vcl::TWinControl {
  VCL_CLASS(TQvclTabSheet, vcl::TWinControl)
  VCL_MESSAGE_HANDLERS(TQvclTabSheet, vcl::TWinControl, {vcl::CM_TEXTCHANGED, &TQvclTabSheet::CMTextChanged},
                       {vcl::CM_SHOWINGCHANGED, &TQvclTabSheet::CMShowingChanged})
 public:
  /// Aligned to the client, hidden until active, its tab visible.
  explicit TQvclTabSheet(vcl::TComponent* AOwner = nullptr);
  /// Leaves its page control.
  ~TQvclTabSheet() override;

  TQVclPageControl* PageControl() const noexcept { return FPageControl; }
  void SetPageControl(TQVclPageControl* AValue);
  /// The position among the pages; -1 without a page control.
  Integer PageIndex() const;
  /// Raises EListError "%d is an invalid PageIndex value.  PageIndex must be between 0 and %d".
  void SetPageIndex(Integer AValue);
  /// -1 while the tab does not show; else the number of earlier pages whose tab shows.
  Integer TabIndex() const;
  bool TabVisible() const noexcept { return FTabVisible; }
  void SetTabVisible(bool AValue);
  bool TabShowing() const noexcept { return FTabShowing; }
  bool Highlighted() const noexcept { return FHighlighted; }
  /// Keeps AValue, then raises EInvalidOperation "PageControl must first be assigned" without a
  /// page control; else the sheet's tab is highlighted or not (HighlightTab), now and whenever the
  /// tab shows again.
  void SetHighlighted(bool AValue);
  Integer ImageIndex() const noexcept { return FImageIndex; }
  void SetImageIndex(Integer AValue);
  bool DoNotAutoResize() const noexcept { return FDoNotAutoResize; }
  void SetDoNotAutoResize(bool AValue) noexcept { FDoNotAutoResize = AValue; }

  vcl::TNotifyEvent OnShow;
  vcl::TNotifyEvent OnHide;

 protected:
  friend class TQVclPageControl;
  virtual void DoShow();
  virtual void FireHide();
  void CMTextChanged(vcl::TMessage& M);
  void CMShowingChanged(vcl::TMessage& M);

 private:
  void RecheckTabShowing();
  void ShowOrHideTab(bool AShow);

  Integer FImageIndex = 0;
  TQVclPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
  bool FTabShowing = false;
  bool FHighlighted = false;
  bool FDoNotAutoResize = false;
};

class TQVclPageControl : public TQVclCustomTabControl {
  VCL_CLASS(TQVclPageControl, TQVclCustomTabControl)
  VCL_MESSAGE_HANDLERS(TQVclPageControl, TQVclCustomTabControl,
                       {vcl::CM_DIALOGKEY, &TQVclPageControl::CMDialogKey})
 public:
  explicit TQVclPageControl(vcl::TComponent* AOwner = nullptr);
  /// The sheets stay (they are not owned); they only forget the page control.
  ~TQVclPageControl() override;

  TQvclTabSheet* ActivePage() const noexcept { return FActivePage; }
  /// Ignored for a sheet of another page control.
  void SetActivePage(TQvclTabSheet* AValue);
  Integer ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
  /// An index outside the pages sets no page.
  void SetActivePageIndex(Integer AValue);
  Integer PageCount() const noexcept { return static_cast<Integer>(FPages.size()); }
  TQvclTabSheet* Pages(Integer AIndex) const { return FPages.at(static_cast<size_t>(AIndex)); }
  /// The page after (before) ACurPage, wrapping, that passes the checks; null for none.
  TQvclTabSheet* FindNextPage(TQvclTabSheet* ACurPage, bool AGoForward, bool ACheckTabVisible, bool ACheckTabEnabled);
  void SelectNextPage(bool AGoForward, bool ACheckTabVisible = true);

 protected:
  friend class TQvclTabSheet;
  bool IsTabSelectable(Integer TabIndex) override;
  Integer GetImageIndex(Integer TabIndex) override;
  void WriteTabIndex(Integer Value) override;
  void AfterChange() override;
  bool CanChangePage() override;
  void Change() override;
  virtual void ChangeActivePage(TQvclTabSheet* Page);
  virtual Integer TabIndexToPageIndex(Integer TabIndex);
  virtual void UpdateActivePage();

  void CMDialogKey(vcl::TMessage& M);

 private:
  void AttachPage(TQvclTabSheet* Page);
  void DetachPage(TQvclTabSheet* Page);
  void AddSheetTab(TQvclTabSheet* Page);
  void DeleteTab(TQvclTabSheet* Page, Integer Index);
  void RelocateTab(Integer From, Integer To);
  void UpdateTab(TQvclTabSheet* Page);

  std::vector<TQvclTabSheet*> FPages;
  TQvclTabSheet* FActivePage = nullptr;
  bool FInSetActivePage = false;
  TQvclTabSheet* FLastInsertedPage = nullptr;
};

}  // namespace qvcl
