// The window-control operations over the control interfaces.
#include "qcl/QvControlsIntf.h"

#include "vcl/Forms.h"

namespace qcl {

// Relates a control to the page controls and sheets around it and brings it into view.
// IsOnVisiblePage and TabbedParentPath only read the parent chain, while ShowControlPages climbs
// it and changes what is shown. ShowAndFocus joins that climb to TrySetFocus, which acts only
// where CanSetFocus agrees.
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
  // The parent's path comes first: under "TSiteForm.Pages", a sheet named "Orders" gives
  // "TSiteForm.Pages.Orders".
  if (auto* parent = QueryControl<IQvWinControl>(AControl->Parent())) result = parent->TabbedParentPath();
  if (result.empty() && QueryControl<IQvSiteFormMarker>(AControl->Owner())) result = u"TSiteForm";
  // Other controls pass the path on unchanged, and an empty path stays empty.
  if (!result.empty() && (QueryControl<IQCLPageControl>(AControl) || QueryControl<IQCLTabSheet>(AControl)))
    result += u"." + AControl->Name();
  return result;
}

bool TWinControlHelper::ShowControlPages(vcl::TWinControl* AControl) {
  if (!AControl) return false;
  if (auto* sheet = QueryControl<IQCLTabSheet>(AControl)) {
    IQCLPageControl* pages = sheet->GetPageControl();
    // The page control itself is shown first, so nested pages open from the outermost inwards.
    if (!pages || !ShowControlPages(pages->GetControl())) return false;
    return pages->QvSetActivePage(sheet);
  }
  if (auto* reveal = QueryControl<IQvHiddenControlReveal>(AControl); reveal && !AControl->Visible())
    reveal->RevealHiddenControl();
  if (vcl::TWinControl* parent = AControl->Parent()) return ShowControlPages(parent);
  // The climb ends at a control without a parent, which counts only when it is an enabled form.
  if (auto* form = dynamic_cast<vcl::TCustomForm*>(AControl)) return form->Enabled();
  return false;
}

bool TWinControlHelper::ShowAndFocus(vcl::TWinControl* AControl) {
  return ShowControlPages(AControl) && TrySetFocus(AControl);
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

// Searches depth first; a control does not contain itself.
bool TWinControlHelper::ContainsControl(vcl::TWinControl* AControl, vcl::TControl* AChild) {
  if (!AControl || !AChild) return false;
  for (vcl::Integer i = 0; i < AControl->ControlCount(); ++i) {
    vcl::TControl* c = AControl->Controls(i);
    if (c == AChild) return true;
    if (auto* w = dynamic_cast<vcl::TWinControl*>(c); w && ContainsControl(w, AChild)) return true;
  }
  return false;
}

}  // namespace qcl
