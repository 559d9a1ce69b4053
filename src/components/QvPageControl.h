// The page control of the component library's forms and its sheets: the styled page control with
// the sheet of the tab it is asked about. A click on a tab, or Left and Right while the control has
// the focus, activates a page; a page whose tab is hidden (TabVisible false) takes no room in the
// row of tabs. With SetOwnerDrawTabs, tabs at the bottom, left or right are painted by the page
// control itself, side captions turned along their tabs.
//
//   auto* pages = new qcl::TQvPageControl(form);
//   pages->SetParent(form);
//   pages->SetAlign(vcl::alClient);
//   auto* sheet = new qcl::TQvTabSheet(form);
//   sheet->SetPageControl(pages);
//   sheet->SetCaption(u"&Platební příkazy");
#pragma once

#include "base/ComponentWatch.h"
#include "components/FrameIntf.h"
#include "components/QCLActionListController.h"
#include "components/QCLPageControl.h"

namespace qcl {

class TQvPageControl;

/// A sheet that keeps the frame controller of the frames placed on it: leaving the page deactivates
/// them, entering it activates them, and the page may be left only when they allow it.
class TQvTabSheet : public TQCLTabSheet, public IQvFrameControllerInjection, public IQvFrameControllerKeeper {
  VCL_CLASS(TQvTabSheet, TQCLTabSheet)
 public:
  using TQCLTabSheet::TQCLTabSheet;
  /// Disposes the frame controller it keeps (taken out of the sheet first).
  ~TQvTabSheet() override;

  /// The frame controller of the sheet's frames; null when none was given.
  const vcl::IPtr<IQvFrameController>& FrameController() const noexcept { return FFrameController; }
  /// Only keeps AValue.
  void SetFrameController(const vcl::IPtr<IQvFrameController>& AValue) override { FFrameController = AValue; }
  vcl::IPtr<IQvFrameController> GetFrameController() override { return FFrameController; }
  /// The page control, typed.
  TQvPageControl* QvPageControl() const;

  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

 protected:
  /// Activate of the frame controller (as a frame), when there is one.
  void DoActivatePage() override;
  /// Deactivate of the frame controller, when there is one.
  void DoDeactivatePage() override;
  /// False only when the frame controller's CanLeave answers False.
  bool DoCanChange() override;

 private:
  vcl::IPtr<IQvFrameController> FFrameController;
};

/// A page's tab is about to be shown or hidden: clearing CanVisible keeps it as it is.
using TQvSetPageVisibleEvent = vcl::TMethod<void(vcl::TObject* Sender, TQvTabSheet* ATabSheet, bool& CanVisible)>;
/// The page ATabSheet became active: AControl (null when called) is the control to take the focus.
using TQvGetFirstFocusEvent =
    vcl::TMethod<void(vcl::TObject* Sender, TQvTabSheet* ATabSheet, vcl::TWinControl*& AControl)>;

/// Found on a page control, its owners or its parents: whether the frames of a page that becomes
/// active may be edited (they are made read-only when not).
struct IQvPageEditState : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3A764B2C-2BA6-4191-9759-F4570AFC77AA}");
  virtual bool GetEditable() = 0;

 protected:
  ~IQvPageEditState() = default;
};

/// A control that takes accelerator characters itself: while it is the form's active control,
/// the page control's tab captions do not answer them.
struct IQvOwnAccelerators : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{ED0FB0E0-604C-4BF0-BB9A-31036357DFA0}");

 protected:
  ~IQvOwnAccelerators() = default;
};

class TQvPageControl : public TQCLPageControl, public IQvFrameControllerInjection, public IQvFrameControllerKeeper {
  VCL_CLASS(TQvPageControl, TQCLPageControl)
  VCL_MESSAGE_HANDLERS(TQvPageControl, TQCLPageControl, {vcl::CM_DIALOGCHAR, &TQvPageControl::CMDialogChar})
 public:
  using TQCLPageControl::TQCLPageControl;
  /// Disposes the frame controller it keeps; leaves the action-list controller's filter.
  ~TQvPageControl() override;
  using TQCLPageControl::TabRect;
  /// The rectangle of APage's tab (client coordinates), empty for a page without a tab here.
  vcl::TRect TabRect(const qvcl::TQvclTabSheet* APage);

  /// The page the page control stands for: the active page; without one, the one page that is
  /// visible while its tab is hidden (when there is exactly one); else null.
  TQvTabSheet* CurrentPage() const;
  /// Makes APage active. True at once when it is the current page already; otherwise OnChanging
  /// decides, and when it allows, the page changes with the parent's redraw suspended, then the
  /// change runs (Change: OnChange, the actions, navigators and focus) and the new page's frames
  /// are activated. The answer is whether OnChanging allowed; False for a page of another page
  /// control. Raises EAssertionFailed for null.
  virtual bool ShowPage(TQvTabSheet* APage);
  /// ShowPage for a sheet of this page control; False for any other.
  bool QvSetActivePage(TQCLTabSheet* APage) override;
  using TQCLPageControl::QvSetActivePage;
  /// The page after (before) ACurPage, wrapping, with a visible tab when ACheckTabVisible; disabled
  /// pages count. Null for none.
  TQvTabSheet* FindNextPage(TQvTabSheet* ACurPage, bool AGoForward, bool ACheckTabVisible);
  /// Shows or hides APage's tab; hiding the active page first selects the previous page with a
  /// visible tab. OnSetPageVisible may veto. True only when the tab changed: False when it already
  /// was so and when the handler vetoed.
  bool SetPageVisible(TQvTabSheet* APage, bool AVisible);
  /// Whether an action of category ACategory belongs on the page named APageName: "*" names every
  /// page; otherwise the category is cut at punctuation, blanks and line ends, and a part equal to
  /// the name (case ignored) names the page. An empty category names no page.
  static bool CategoryNamesPage(vcl::StringView ACategory, vcl::StringView APageName);
  /// CategoryNamesPage for the current page; False without one.
  bool ShowsCategory(vcl::StringView ACategory) const;
  /// Paints the tabs itself (OwnerDraw, OnDrawTab bound to DrawOwnTab): for tabs at the bottom,
  /// left or right, whose captions the class library's themed tabs do not turn. Raises
  /// EAssertionFailed for tabs at the top.
  void SetOwnerDrawTabs();
  /// The page control's tab painter: the tab filled in clBtnFace and its page's caption centred on
  /// it, across at the bottom, reading upwards on the left and downwards on the right; the active
  /// tab's caption lies half way nearer to the page.
  void DrawOwnTab(qvcl::TQVclCustomTabControl* AControl, vcl::Integer ATabIndex, const vcl::TRect& ARect, bool AActive);

  /// The controller whose actions follow the page: it shows only the actions whose category names
  /// the current page (CategoryNamesPage). Not owned; forgotten when it is freed. A change takes the
  /// filter from the old controller and gives it to the new one, and both refresh.
  TQvActionListController* ActionListController() const noexcept { return FActionListController.Get(); }
  void SetActionListController(TQvActionListController* AValue);
  /// The frame controller of frames placed on the page control itself; null when none was given.
  const vcl::IPtr<IQvFrameController>& FrameController() const noexcept { return FFrameController; }
  /// Only keeps AValue.
  void SetFrameController(const vcl::IPtr<IQvFrameController>& AValue) override { FFrameController = AValue; }
  vcl::IPtr<IQvFrameController> GetFrameController() override { return FFrameController; }

  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  TQvSetPageVisibleEvent OnSetPageVisible;
  TQvGetFirstFocusEvent OnGetFirstFocus;

 protected:
  /// With the parent's redraw suspended: OnChange and the actions' refresh. Then every data
  /// navigator on a page is shown only on the active page, the focus moves to the control
  /// OnGetFirstFocus names, and the tab captions follow the style (UpdateTabsCaption).
  void Change() override;
  /// A switch to another page with a visible tab runs with the parent's redraw suspended.
  void ChangeActivePage(qvcl::TQvclTabSheet* Page) override;
  /// Then the tab captions follow the style (UpdateTabsCaption).
  void UpdateActivePage() override;
  /// The new page's frames are made read-only when an edit state (IQvPageEditState on the page
  /// control, its owners or its parents) says they may not be edited, then activated.
  void AfterChange() override;
  /// The active page is kept across a recreation of the window.
  void DestroyWnd() override;
  void CreateWnd() override;
  /// Ignored while the form's active control takes accelerators itself (IQvOwnAccelerators);
  /// otherwise the first tab whose caption has the key selects its page.
  void CMDialogChar(vcl::TMessage& M);

 private:
  /// The actions' filter (the controller's OnPrepare): Active tells whether the action's category
  /// names the current page.
  void FilterAction(vcl::TObject* Sender, vcl::TContainedAction* AAction, bool& AActive);
  /// Shows the data navigators of the active page and hides the others'; false when the form went
  /// meanwhile.
  bool UpdateNavigators();
  /// Moves the focus to the control OnGetFirstFocus names; false when the form went meanwhile.
  bool UpdateFirstFocus();
  /// With the process's style manager: the tabs' captions padded for the system style or not
  /// (CFxTheme::UpdateTabsCaption). Nothing without one.
  void UpdateTabsCaption();

  // Watched: a controller of the same owner made after the page control goes first when their form
  // is freed.
  vcl::TComponentWatch<TQvActionListController> FActionListController;
  vcl::IPtr<IQvFrameController> FFrameController;
  vcl::Integer FRestorePageIndex = -1;
  bool FUpdatingTabsCaption = false;
};

/// The unit's initialization: TQvPageControl and TQvTabSheet enter the class registry (found by
/// name, vcl::GetClass); the finalization takes them out. Starts and ends pair up.
void InitializeQvPageControlUnit();
void FinalizeQvPageControlUnit();

}  // namespace qcl
