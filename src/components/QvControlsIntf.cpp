// The window-control operations over the control interfaces.
#include "components/QvControlsIntf.h"

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "components/ShowWindows.h"
#include "ui/Forms.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

bool TWinControlHelper::IsOnVisiblePage(vcl::TWinControl* AControl) {
  for (vcl::TWinControl* c = AControl; c; c = c->Parent()) {
    if (!c->Visible()) return false;
    if (auto* sheet = QueryControl<IQCLTabSheet>(c); sheet && c->Parent()) {
      IQCLPageControl* pages = sheet->GetPageControl();
      IQCLTabSheet* active = pages ? pages->GetActivePage() : nullptr;
      if (!active || active->GetControl() != c) return false;
    }
  }
  return AControl != nullptr;
}

vcl::String TWinControlHelper::TabbedParentPath(vcl::TWinControl* AControl) {
  if (!AControl) return {};
  vcl::String result;
  if (auto* parent = QueryControl<IQvWinControl>(AControl->Parent())) result = parent->TabbedParentPath();
  if (result.empty() && QueryControl<IQvSiteFormMarker>(AControl->Owner())) result = u"TSiteForm";
  if (!result.empty() && (QueryControl<IQCLPageControl>(AControl) || QueryControl<IQCLTabSheet>(AControl)))
    result += u"." + AControl->Name();
  return result;
}

bool TWinControlHelper::ShowControlPages(vcl::TWinControl* AControl) {
  if (!AControl) return false;
  if (auto* sheet = QueryControl<IQCLTabSheet>(AControl)) {
    IQCLPageControl* pages = sheet->GetPageControl();
    if (!pages) return false;
    // Bringing the outer pages forward runs their events, which may rebuild what they show: this
    // sheet or its page control may be gone (or the sheet moved elsewhere) when that returns.
    const vcl::TComponentWatch<vcl::TWinControl> pagesThere(pages->GetControl()), sheetThere(AControl);
    if (!ShowControlPages(pages->GetControl())) return false;
    if (!pagesThere || !sheetThere || sheet->GetPageControl() != pages) return false;
    return pages->QvSetActivePage(sheet);
  }
  if (auto* reveal = QueryControl<IQvHiddenControlReveal>(AControl); reveal && !AControl->Visible())
    reveal->RevealHiddenControl();
  if (vcl::TWinControl* parent = AControl->Parent()) return ShowControlPages(parent);
  if (auto* form = dynamic_cast<vcl::TCustomForm*>(AControl)) return form->Enabled();
  return false;
}

bool TWinControlHelper::ShowAndFocus(vcl::TWinControl* AControl) {
  // A sheet brought forward may build its content anew as it shows (or its page control's events
  // close the form): the control asked for may be gone then, and nothing of it is touched.
  const vcl::TComponentWatch<vcl::TWinControl> there(AControl);
  return ShowControlPages(AControl) && there && TrySetFocus(AControl);
}

bool TWinControlHelper::CanSetFocus(vcl::TWinControl* AControl) {
  if (!AControl || !AControl->CanFocus()) return false;
  vcl::TCustomForm* form = vcl::GetParentForm(AControl);
  return form && form->Visible() && form->Enabled();
}

bool TWinControlHelper::TrySetFocus(vcl::TWinControl* AControl) {
  if (!CanSetFocus(AControl)) return false;
  AControl->SetFocus();
  return true;
}

bool TWinControlHelper::ContainsControl(vcl::TWinControl* AControl, vcl::TControl* AChild) {
  if (!AControl || !AChild) return false;
  for (vcl::Integer i = 0; i < AControl->ControlCount(); ++i) {
    vcl::TControl* c = AControl->Controls(i);
    if (c == AChild) return true;
    if (auto* w = dynamic_cast<vcl::TWinControl*>(c); w && ContainsControl(w, AChild)) return true;
  }
  return false;
}

bool TWinControlHelper::IsInActiveWindow(vcl::TWinControl* AControl) {
  if (!AControl) return false;
  // A control placed on nothing that can have a window (no form, no window of another program at
  // the top) gets none made: it is in no window, let alone the active one.
  vcl::TWinControl* top = AControl;
  while (top->Parent()) top = top->Parent();
  if (!top->HandleAllocated() && top->ParentWindow() == 0 && !dynamic_cast<vcl::TCustomForm*>(top)) return false;
  const vcl::HWND active = CFxShowWindows::ActiveWindowHandle();
  for (vcl::TWinControl* c = AControl; c; c = c->Parent())
    if (c->Handle() == active) return true;
  return false;
}

vcl::Integer TWinControlHelper::SetScrollInfo(vcl::HWND AHandle, vcl::Integer ABar, const vcl::TScrollInfo& AInfo,
                                              bool ARedraw) {
  vcl::ShowScrollBar(AHandle, ABar, ARedraw);
  const vcl::Integer result = vcl::SetScrollInfo(AHandle, ABar, AInfo, ARedraw);
  if (vcl::StyleServices()->Enabled() && !vcl::StyleServices()->IsSystemStyle())
    vcl::SendMessage(AHandle, vcl::WM_NCPAINT, 0, 0);
  return result;
}

void TWinControlHelper::RecreateWindow(vcl::TWinControl* AControl) {
  if (!AControl || !AControl->HandleAllocated()) return;
  if (AControl->ControlState() & vcl::csRecreating) {
    AControl->DestroyHandle();
    return;
  }
  AControl->SetControlState(AControl->ControlState() | vcl::csRecreating);
  vcl::TScopeExit done([AControl] { AControl->SetControlState(AControl->ControlState() & ~vcl::csRecreating); });
  AControl->DestroyHandle();
}

void TWinControlHelper::SelectNext(vcl::TWinControl* AControl, vcl::TWinControl* ACurControl, bool AGoForward,
                                   bool ACheckTabStop) {
  AControl->SelectNext(ACurControl, AGoForward, ACheckTabStop);
}

namespace {

// Names the visual layer's protected key-press handling: a member pointer taken through a derived
// class is a pointer to the base class's member, callable on any windowed control.
struct TKeyPressDoor : vcl::TWinControl {
  using vcl::TWinControl::DoKeyPress;
};

}  // namespace

bool TWinControlHelper::DoKeyPress(vcl::TWinControl* AControl, vcl::TMessage& AMessage) {
  using TDoor = bool (vcl::TWinControl::*)(vcl::TMessage&);
  const TDoor door = &TKeyPressDoor::DoKeyPress;
  return (AControl->*door)(AMessage);
}

}  // namespace qcl
