#include "components/QvPageControl.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/AntiFlicker.h"
#include "components/QCLFunc.h"
#include "components/QvControlsIntf.h"
#include "components/QvDBNavigator.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"
#include "ui/Forms.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"

namespace qcl {

vcl::TRect TQvPageControl::TabRect(const qvcl::TQvclTabSheet* APage) {
  if (!APage || APage->PageControl() != this || APage->TabIndex() < 0) return {};
  return TQCLPageControl::TabRect(APage->TabIndex());
}

TQvTabSheet* TQvPageControl::CurrentPage() const {
  if (auto* active = dynamic_cast<TQvTabSheet*>(ActivePage())) return active;
  TQvTabSheet* found = nullptr;
  for (vcl::Integer i = 0; i < PageCount(); ++i) {
    auto* page = dynamic_cast<TQvTabSheet*>(Pages(i));
    if (!page || !page->Visible() || page->TabVisible()) continue;
    if (found) return nullptr;  // more than one: none counts
    found = page;
  }
  return found;
}

bool TQvPageControl::ShowPage(TQvTabSheet* APage) {
  VCL_ASSERT(APage != nullptr);
  if (APage == CurrentPage()) return true;
  if (APage->PageControl() != this) return false;
  // OnChanging, the sheets' OnShow and OnHide and OnChange may free the form with this control: the
  // change ends there and is not reported as made.
  const vcl::TComponentWatch<TQvPageControl> self(this);
  if (!CanChange() || !self) return false;
  CFxAntiFlicker::Run(
      Parent(),
      [&] {
        TQCLCustPageControl::SetActivePage(static_cast<qvcl::TQvclTabSheet*>(APage));
        if (self) PerformTabChange();
      },
      true, false);
  return self.Get() != nullptr;
}

bool TQvPageControl::QvSetActivePage(TQCLTabSheet* APage) {
  auto* sheet = dynamic_cast<TQvTabSheet*>(APage);
  if (!sheet || sheet->PageControl() != this) return false;
  return ShowPage(sheet);
}

TQvTabSheet* TQvPageControl::FindNextPage(TQvTabSheet* ACurPage, bool AGoForward, bool ACheckTabVisible) {
  return dynamic_cast<TQvTabSheet*>(TQCLPageControl::FindNextPage(ACurPage, AGoForward, ACheckTabVisible, false));
}

bool TQvPageControl::SetPageVisible(TQvTabSheet* APage, bool AVisible) {
  VCL_ASSERT(APage != nullptr);
  if (APage->TabVisible() == AVisible) return false;
  bool canVisible = true;
  const vcl::TComponentWatch<TQvPageControl> self(this);  // the handlers may free the form
  const vcl::TComponentWatch<TQvTabSheet> page(APage);
  if (OnSetPageVisible) OnSetPageVisible(this, APage, canVisible);
  // A vetoed change changed nothing, and says so.
  if (!canVisible || !self || !page) return false;
  if (!AVisible && APage == ActivePage()) SelectNextPage(false, true);
  if (!self || !page) return false;
  HandleNeeded();
  APage->SetTabVisible(AVisible);
  return true;
}

namespace {
/// The characters that separate the page names of an action's category.
constexpr char16_t kCategorySeparators[] = u".,:;!?-+*/=%$\u00A7~|\\'\"<>(){}[] \t\r\n";
}  // namespace

bool TQvPageControl::CategoryNamesPage(vcl::StringView ACategory, vcl::StringView APageName) {
  if (ACategory == u"*") return true;
  const vcl::StringView separators(kCategorySeparators);
  size_t start = 0;
  while (start < ACategory.size()) {
    const size_t end = ACategory.find_first_of(separators, start);
    const vcl::StringView token = ACategory.substr(start, end == vcl::StringView::npos ? vcl::StringView::npos : end - start);
    if (!token.empty() && vcl::SameText(token, APageName)) return true;
    if (end == vcl::StringView::npos) break;
    start = end + 1;
  }
  return false;
}

bool TQvPageControl::ShowsCategory(vcl::StringView ACategory) const {
  const TQvTabSheet* page = CurrentPage();
  return page && CategoryNamesPage(ACategory, page->Name());
}

// ---- frames, actions, navigators and focus

namespace {

/// Takes the controller out of AField and disposes it.
void DisposeController(vcl::IPtr<IQvFrameController>& AField) noexcept {
  vcl::IPtr<IQvFrameController> controller = std::move(AField);
  vcl::IPtr<qrl::IQvDisposable> disposable;
  if (controller && vcl::Supports<qrl::IQvDisposable>(controller.get(), disposable)) {
    try {
      disposable->Dispose();
    } catch (...) {
      // A destructor lets nothing out; the controller is gone from the sheet either way.
    }
  }
}

/// The frame controller as a frame; null without one or when it is no frame.
vcl::IPtr<IQvFrame> AsFrame(const vcl::IPtr<IQvFrameController>& AController) {
  vcl::IPtr<IQvFrame> frame;
  if (AController) vcl::Supports<IQvFrame>(AController.get(), frame);
  return frame;
}

}  // namespace

TQvTabSheet::~TQvTabSheet() { DisposeController(FFrameController); }

TQvPageControl* TQvTabSheet::QvPageControl() const { return dynamic_cast<TQvPageControl*>(PageControl()); }

vcl::HRESULT TQvTabSheet::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (AIid == IQvFrameControllerInjection::IID) *AObj = static_cast<IQvFrameControllerInjection*>(this);
  else if (AIid == IQvFrameControllerKeeper::IID) *AObj = static_cast<IQvFrameControllerKeeper*>(this);
  else return TQCLTabSheet::QueryInterface(AIid, AObj);
  return vcl::S_OK;
}

void TQvTabSheet::DoActivatePage() {
  if (vcl::IPtr<IQvFrame> frame = AsFrame(FFrameController)) frame->Activate();
}

void TQvTabSheet::DoDeactivatePage() {
  if (vcl::IPtr<IQvFrame> frame = AsFrame(FFrameController)) frame->Deactivate();
}

bool TQvTabSheet::DoCanChange() {
  vcl::IPtr<IQvFrame> frame = AsFrame(FFrameController);
  return !frame || frame->CanLeave();
}

TQvPageControl::~TQvPageControl() {
  if (FActionListController) FActionListController->OnPrepare = {};
  DisposeController(FFrameController);
}

vcl::HRESULT TQvPageControl::QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept {
  if (AIid == IQvFrameControllerInjection::IID) *AObj = static_cast<IQvFrameControllerInjection*>(this);
  else if (AIid == IQvFrameControllerKeeper::IID) *AObj = static_cast<IQvFrameControllerKeeper*>(this);
  else return TQCLPageControl::QueryInterface(AIid, AObj);
  return vcl::S_OK;
}

void TQvPageControl::SetActionListController(TQvActionListController* AValue) {
  if (AValue == FActionListController.Get()) return;
  if (TQvActionListController* old = FActionListController.Get()) {
    FActionListController.Set(nullptr);
    old->OnPrepare = {};
    old->RefreshActions();
  }
  FActionListController.Set(AValue);
  if (AValue) {
    AValue->OnPrepare = TQCLPrepareActionEvent(this, &TQvPageControl::FilterAction);
    AValue->RefreshActions();
  }
}

void TQvPageControl::FilterAction(vcl::TObject*, vcl::TContainedAction* AAction, bool& AActive) {
  AActive = AAction && ShowsCategory(AAction->Category());
}

void TQvPageControl::Change() {
  // OnChange and the sheets' OnShow and OnHide may free the form with this control.
  const vcl::TComponentWatch<TQvPageControl> self(this);
  CFxAntiFlicker::Run(
      Parent(),
      [&] {
        TQCLPageControl::Change();
        if (self && FActionListController) FActionListController->RefreshActions();
      },
      true, false);
  if (!self || !UpdateNavigators()) return;
  if (UpdateFirstFocus()) UpdateTabsCaption();
}

void TQvPageControl::UpdateActivePage() {
  const vcl::TComponentWatch<TQvPageControl> self(this);  // a sheet's OnShow or OnHide may free the form
  TQCLPageControl::UpdateActivePage();
  if (self) UpdateTabsCaption();
}

void TQvPageControl::UpdateTabsCaption() {
  // A caption changed here may make the tabs lay out again, which comes back here.
  if (FUpdatingTabsCaption) return;
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  vcl::IPtr<project::IQvZefaStyleManagerACe> styles =
      context ? context->TryGetExtension<project::IQvZefaStyleManagerACe>() : nullptr;
  if (!styles) return;
  FUpdatingTabsCaption = true;
  vcl::TScopeExit done([this] { FUpdatingTabsCaption = false; });
  CFxTheme::UpdateTabsCaption(styles.get(), this);
}

void TQvPageControl::ChangeActivePage(qvcl::TQvclTabSheet* Page) {
  if (Page && Page != ActivePage() && Page->TabVisible())
    CFxAntiFlicker::Run(Parent(), [&] { TQCLPageControl::ChangeActivePage(Page); }, true, false);
  else
    TQCLPageControl::ChangeActivePage(Page);
}

void TQvPageControl::AfterChange() {
  if (IQvPageEditState* state = TControlHelper::FindInterface<IQvPageEditState>(this))
    if (auto* page = dynamic_cast<TQvTabSheet*>(ActivePage()))
      if (vcl::IPtr<IQvFrame> frame = AsFrame(page->FrameController())) frame->SetReadOnly(!state->GetEditable());
  TQCLPageControl::AfterChange();
}

namespace {

/// Adds every data navigator among AControl's children (any depth, not inside a navigator) to
/// ANavigators.
void FindNavigators(vcl::TWinControl* AControl, std::vector<std::unique_ptr<vcl::TComponentWatch<TQvCustomDBNavigator>>>& ANavigators) {
  for (vcl::Integer i = 0; i < AControl->ControlCount(); ++i) {
    vcl::TControl* child = AControl->Controls(i);
    if (auto* navigator = dynamic_cast<TQvCustomDBNavigator*>(child))
      ANavigators.push_back(std::make_unique<vcl::TComponentWatch<TQvCustomDBNavigator>>(navigator));
    else if (auto* windowed = dynamic_cast<vcl::TWinControl*>(child))
      FindNavigators(windowed, ANavigators);
  }
}

}  // namespace

bool TQvPageControl::UpdateNavigators() {
  // Showing or hiding a navigator realigns its neighbours, whose OnResize may close the form for
  // good, with this page control, or free other controls: the navigators are found first, and each
  // still there is shown or hidden while this control is.
  std::vector<std::unique_ptr<vcl::TComponentWatch<TQvCustomDBNavigator>>> shown, hidden;
  for (vcl::Integer i = 0; i < PageCount(); ++i) FindNavigators(Pages(i), Pages(i) == ActivePage() ? shown : hidden);
  const vcl::TComponentWatch<TQvPageControl> self(this);
  for (const auto* list : {&hidden, &shown})
    for (const auto& navigator : *list) {
      if (!self) return false;
      if (*navigator) navigator->Get()->SetVisible(list == &shown);
    }
  return self.Get() != nullptr;
}

bool TQvPageControl::UpdateFirstFocus() {
  if (Focused() || !OnGetFirstFocus) return true;
  auto* page = dynamic_cast<TQvTabSheet*>(ActivePage());
  vcl::TWinControl* control = nullptr;
  // The handler, and the controls entered and left on the focus's way, may free the form with this
  // page control.
  if (!vcl::Survives(this, [&] { OnGetFirstFocus(this, page, control); })) return false;
  if (!page || !control || !TWinControlHelper::CanSetFocus(this) || !TWinControlHelper::ContainsControl(page, control))
    return true;
  vcl::TCustomForm* form = vcl::GetParentForm(this);
  if (!form) return true;
  vcl::TWinControl* active = form->ActiveControl();
  if (active && active != page && !TWinControlHelper::ContainsControl(page, active)) return true;
  // Back from the control and forward again: the focus lands on it when it is a tab stop.
  return vcl::Survives(this, [&] { TWinControlHelper::SelectNext(page, control, false, true); }) &&
         vcl::Survives(this, [&] { TWinControlHelper::SelectNext(page, form->ActiveControl(), true, true); });
}

void TQvPageControl::DestroyWnd() {
  FRestorePageIndex = (ControlState() & vcl::csRecreating) ? ActivePageIndex() : -1;
  TQCLPageControl::DestroyWnd();
}

void TQvPageControl::CreateWnd() {
  TQCLPageControl::CreateWnd();
  // The page's change may free the form with this control: nothing of it is touched afterwards.
  const vcl::Integer restore = std::exchange(FRestorePageIndex, -1);
  if (restore >= 0) SetActivePageIndex(restore);
}

void TQvPageControl::CMDialogChar(vcl::TMessage& M) {
  if (vcl::TCustomForm* form = vcl::GetParentForm(this))
    if (dynamic_cast<IQvOwnAccelerators*>(form->ActiveControl())) return;
  Inherited<TQCLPageControl>(M);
}

// ---- owner-drawn tabs

void TQvPageControl::SetOwnerDrawTabs() {
  VCL_ASSERT(TabPosition() != qvcl::tpTop);
  SetOwnerDraw(true);
  OnDrawTab = qvcl::TDrawTabEvent(this, &TQvPageControl::DrawOwnTab);
}

void TQvPageControl::DrawOwnTab(qvcl::TQVclCustomTabControl* AControl, vcl::Integer ATabIndex, const vcl::TRect& ARect,
                                bool AActive) {
  vcl::TCanvas& c = *AControl->TabCanvas();
  c.Brush()->SetColor(vcl::clBtnFace);
  c.FillRect(ARect);
  // The caption of the tab's own page: with hidden tabs before it, the tab's index is not the
  // page's. The accelerator's marks are not painted; across, its hot key is underlined.
  const vcl::Integer pageIndex = TabIndexToPageIndex(ATabIndex);
  if (pageIndex < 0 || pageIndex >= PageCount()) return;
  vcl::Integer hotKey = -1;
  const vcl::String whole = vcl::StripAmpersands(Pages(pageIndex)->Caption(), hotKey);
  c.Font()->Assign(*Font());
  // Centred on the part of the tab the user sees; a caption longer than that keeps its start and
  // ends in an ellipsis (without the hot key's mark, which may be gone with the end).
  const vcl::TRect seen = VisibleTabPart(ARect);
  const bool side = TabPosition() == qvcl::tpLeft || TabPosition() == qvcl::tpRight;
  const vcl::Integer pad = ARect != seen ? 6 : 0;
  const vcl::String text = CaptionThatFits(c, whole, (side ? seen.Height() : seen.Width()) - 2 * pad);
  if (text != whole) hotKey = -1;
  const vcl::TSize e = c.TextExtent(text);
  const vcl::Integer w = ARect.Width(), h = seen.Height();
  switch (TabPosition()) {
    case qvcl::tpLeft:
    case qvcl::tpRight: {
      vcl::Integer u = (w - e.cy) / 2;
      if (AActive) u /= 2;
      if (TabPosition() == qvcl::tpLeft)
        TCanvasHelper::RotatedTextOut(&c, ARect.Left + u, seen.Bottom - (h - e.cx) / 2, 900, text);
      else
        TCanvasHelper::RotatedTextOut(&c, ARect.Right - u, seen.Top + (h - e.cx) / 2, 2700, text);
      break;
    }
    default: {
      vcl::Integer v = (ARect.Height() - e.cy) / 2;
      if (AActive) v += v / 2;
      const vcl::Integer x = seen.Left + (seen.Width() - e.cx) / 2;
      c.TextOut(x, ARect.Top + v, text);
      vcl::DrawHotKeyUnderline(c, text, hotKey, x, ARect.Top + v + e.cy - 3, ARect.Right);
    }
  }
}

// ---- the unit

namespace {
int gPageControlUnitStarts = 0;
}  // namespace

void InitializeQvPageControlUnit() {
  if (gPageControlUnitStarts++ > 0) return;
  vcl::RegisterClass(TQvPageControl::StaticClass());
  vcl::RegisterClass(TQvTabSheet::StaticClass());
}

void FinalizeQvPageControlUnit() {
  if (gPageControlUnitStarts == 0 || --gPageControlUnitStarts > 0) return;
  vcl::UnRegisterClass(TQvTabSheet::StaticClass());
  vcl::UnRegisterClass(TQvPageControl::StaticClass());
}

}  // namespace qcl
