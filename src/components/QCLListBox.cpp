// The component library's list box.
#include "components/QCLListBox.h"

#include "base/ComponentWatch.h"
#include "components/QCLNamedColors.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Themes.h"

namespace qcl {

// Chooses each row's colours at paint time and keeps track of the row under the mouse. Mouse moves
// and the leave message store that row in FHighLightIndex and invalidate the list. The repaint
// then sends each row through DrawItem to SetItemColors, which compares the row with the field and
// sets the canvas before the inherited drawing. Whether a style manager is reachable and whether a
// custom style is active are separate questions, asked again for every row.
bool StyleManagerReachable() {
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  return context && context->TryGetExtension<project::IQvZefaStyleManagerACe>();
}

bool CustomStyleActive() noexcept {
  return vcl::StyleServices()->Enabled() && vcl::TStyleManager::IsCustomStyleActive();
}

TQCLCustListBox::TQCLCustListBox(vcl::TComponent* AOwner) : vcl::TCustomListBox(AOwner) { SetItemHeight(16); }

void TQCLCustListBox::SetHighLightRow(bool AValue) {
  if (FHighLightRow == AValue) return;
  FHighLightRow = AValue;
  // Switching off must drop the hot row at once, because MouseMove stops tracking. Switching on
  // paints nothing until the mouse next moves.
  if (!AValue && FHighLightIndex >= 0) {
    FHighLightIndex = -1;
    Invalidate();
  }
}

void TQCLCustListBox::SetItemColors(vcl::Integer AIndex, bool ASelected, bool AFocused) {
  vcl::TCanvas& c = *Canvas();
  const bool custom = CustomStyleActive();
  const bool manager = StyleManagerReachable();
  // The hot row is tested first, so it overrides selection and works under the system style too.
  if (FHighLightIndex >= 0 && FHighLightIndex == AIndex) {
    if (manager) {
      c.Brush()->SetColor(QCLNamedColors::Get(u"acl_InactiveSelectedRecordHavingFocusBack"));
      c.Font()->SetColor(QCLNamedColors::Get(u"acl_InactiveSelectedRecordHavingFocusFont"));
    } else if (custom) {
      c.Brush()->SetColor(vcl::StyleServices()->GetSystemColor(vcl::clHighlight));
      c.Font()->SetColor(vcl::StyleServices()->GetStyleFontColor(vcl::sfGridItemSelected));
    } else {
      c.Brush()->SetColor(vcl::clHighlight);
      c.Font()->SetColor(vcl::clHighlightText);
    }
    return;
  }
  if (!custom) return;
  // A selected row without a style manager matches neither branch and keeps the canvas colours it
  // came with.
  if (AIndex >= 0 && ASelected && manager) {
    // HandleAllocated comes first so that asking for the focus does not create the window.
    const bool focused = AFocused || (HandleAllocated() && vcl::GetFocus() == Handle());
    c.Brush()->SetColor(QCLNamedColors::Get(focused ? u"acl_ActiveRecordHavingFocusBack" : u"acl_ActiveSelectedRecordWithoutFocusBack"));
    c.Font()->SetColor(QCLNamedColors::Get(focused ? u"acl_ActiveRecordHavingFocusFont" : u"acl_InactiveSelectedRecordHavingFocusFont"));
  } else if (!ASelected) {
    c.Brush()->SetColor(vcl::StyleServices()->GetStyleColor(vcl::scListBox));
    c.Font()->SetColor(vcl::StyleServices()->GetStyleFontColor(vcl::sfWindowTextNormal));
  }
}

void TQCLCustListBox::DrawItem(vcl::Integer AIndex, const vcl::TRect& ARect, bool ASelected) {
  SetItemColors(AIndex, ASelected, false);
  vcl::TCustomListBox::DrawItem(AIndex, ARect, ASelected);
}

void TQCLCustListBox::MouseMove(vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) {
  // OnMouseMove, and OnClick of a selection dragged with the button down, may close the form for
  // good, with this list.
  if (!vcl::Survives(this, [&] { vcl::TCustomListBox::MouseMove(Shift, X, Y); })) return;
  if (!FHighLightRow) return;
  // Below the last item this gives -1, so moving from row 3 to the blank area clears the
  // highlight.
  const vcl::Integer index = ItemAtPos({X, Y}, true);
  if (index == FHighLightIndex) return;
  FHighLightIndex = index;
  Invalidate();
}

void TQCLCustListBox::CMMouseLeave(vcl::TMessage& M) {
  if (!vcl::Survives(this, [&] { Inherited<vcl::TCustomListBox>(M); })) return;  // OnMouseLeave may close the form
  if (FHighLightIndex < 0) return;
  FHighLightIndex = -1;
  Invalidate();
}

}  // namespace qcl
