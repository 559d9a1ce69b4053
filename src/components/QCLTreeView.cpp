// The component library's tree view.
#include "components/QCLTreeView.h"

#include <cmath>
#include <utility>

#include "components/QCLListBox.h"
#include "components/QCLNamedColors.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

void DrawTreeExpandGlyph(vcl::TBitmap& ABitmap, bool AExpanded, bool ASelected, bool AHot) {
  (void)AHot;
  vcl::TCanvas& c = *ABitmap.Canvas();
  const vcl::TColor pen = QCLNamedColors::Get(ASelected ? u"acl_ActiveRecordHavingFocusFont" : u"acl_GlyphFaceEnabled");
  const vcl::TColor brush = QCLNamedColors::Get(ASelected ? u"acl_ActiveRecordHavingFocusBack" : u"acl_BlankColor");
  c.Pen()->SetColor(pen);
  c.Brush()->SetColor(brush);
  // The fill and the transparent colour are the same, so only the triangle's pixels differ from
  // what counts as transparent.
  ABitmap.SetTransparentColor(brush);
  c.FillRect(vcl::Rect(0, 0, ABitmap.Width(), ABitmap.Height()));
  constexpr vcl::Integer size = 9;
  // As designed, the horizontal offset comes from the height and the vertical one from the width.
  vcl::Integer x0 = (ABitmap.Height() - size) / 2;
  vcl::Integer y0 = (ABitmap.Width() - size) / 2;
  if (AExpanded) {
    y0 += 1;
    // The root of 40.5 is about 6.36, so n is 6. Row k holds k pixels ending at column x0 + 8, and
    // row 0 is empty: a right-angled triangle with its square corner at the bottom right.
    const auto n = static_cast<vcl::Integer>(std::lround(std::sqrt(40.5)));
    for (vcl::Integer k = 0; k <= n; ++k) {
      c.MoveTo(x0 + 9 - k, y0 + k);
      c.LineTo(x0 + 9, y0 + k);
    }
  } else {
    x0 -= 1;
    // Column by column from the tip leftwards, each 2 * i + 1 pixels high: 1 at x0 + 8, 9 at x0 +
    // 4. The triangle points right.
    for (vcl::Integer i = 0; i <= 4; ++i) {
      c.MoveTo(x0 + 8 - i, y0 + 4 - i);
      c.LineTo(x0 + 8 - i, y0 + 5 + i);
    }
  }
}

void DrawTreeExpandButton(vcl::TCanvas& ACanvas, const vcl::TRect& ARect, bool AExpanded) {
  vcl::TBitmap bitmap;
  bitmap.SetSize(ARect.Width(), ARect.Height());
  DrawTreeExpandGlyph(bitmap, AExpanded, false, false);
  ACanvas.Draw(ARect.Left, ARect.Top, &bitmap);
}

void TQCLCustTreeView::CreateParams(vcl::TCreateParams& Params) {
  vcl::TCustomTreeView::CreateParams(Params);
  // The base class must fill Params first. The flag counts at window creation, so a later style
  // change reaches the lines only when the handle is made anew.
  if (CustomStyleActive()) Params.Style &= ~vcl::TVS_HASLINES;
}

bool TQCLCustTreeView::IsCustomDrawn(vcl::TCustomDrawTarget ATarget, vcl::TCustomDrawStage AStage) {
  // Under a custom style this claims every target and stage, because CustomDrawItem needs the
  // post-paint stage for the button and the earlier one for the selection colours.
  return vcl::TCustomTreeView::IsCustomDrawn(ATarget, AStage) || CustomStyleActive();
}

bool TQCLCustTreeView::CustomDrawItem(vcl::TTreeNode* ANode, vcl::TCustomDrawState AState,
                                      vcl::TCustomDrawStage AStage, bool& APaintImages) {
  if (CustomStyleActive()) {
    // After the item is painted, so that the item cannot cover the button.
    if (AStage == vcl::cdPostPaint) DrawExpandButton(ANode);
    if (AState & vcl::cdsSelected) {
      // HandleAllocated comes first because asking for Handle would create a missing window.
      const bool focused = HandleAllocated() && vcl::GetFocus() == Handle();
      Canvas()->Brush()->SetColor(
          QCLNamedColors::Get(focused ? u"acl_ActiveRecordHavingFocusBack" : u"acl_ActiveSelectedRecordWithoutFocusBack"));
      Canvas()->Font()->SetColor(
          QCLNamedColors::Get(focused ? u"acl_ActiveRecordHavingFocusFont" : u"acl_InactiveSelectedRecordHavingFocusFont"));
    }
  }
  return vcl::TCustomTreeView::CustomDrawItem(ANode, AState, AStage, APaintImages);
}

void TQCLCustTreeView::WMNCHitTest(vcl::TMessage& M) {
  Inherited<vcl::TCustomTreeView>(M);
  if (M.Result != vcl::HTCLIENT || !HandleAllocated()) return;
  const vcl::NativeUInt at = static_cast<vcl::NativeUInt>(M.LParam);
  const vcl::TPoint client = ScreenToClient({vcl::SignedLo(at), vcl::SignedHi(at)});
  const vcl::TRect inWindow = vcl::GetClientInWindow(Handle());
  // The scroll bar parts are in window coordinates, so the client origin is added: client point
  // (100, 50) with an origin of (2, 2) becomes (102, 52).
  const vcl::TPoint p{client.X + inWindow.Left, client.Y + inWindow.Top};
  static constexpr std::pair<vcl::Integer, vcl::LRESULT> kBars[] = {{vcl::SB_VERT, vcl::HTVSCROLL},
                                                                    {vcl::SB_HORZ, vcl::HTHSCROLL}};
  for (const auto& [bar, hit] : kBars) {
    vcl::TRect r, first, thumb, last;
    if (vcl::GetScrollBarParts(Handle(), bar, r, first, thumb, last) && r.Contains(p)) {
      M.Result = hit;
      return;
    }
  }
}

void TQCLCustTreeView::DrawButton(vcl::TTreeNode* ANode, const vcl::TRect& ARect) {
  // Under a custom style DrawExpandButton draws the button from CustomDrawItem instead, so drawing
  // here as well would double it.
  if (!CustomStyleActive()) vcl::TCustomTreeView::DrawButton(ANode, ARect);
}

void TQCLCustTreeView::DrawExpandButton(vcl::TTreeNode* ANode) {
  if (!ANode || (ANode->Level() == 0 && !ShowRoot()) || !ANode->IsVisible()) return;
  vcl::TRect r = ANode->DisplayRect(false);
  if (r.IsEmpty()) return;
  // Without root buttons, level 1 takes the first column. With an indent of 19, a level 2 node
  // moves 38 pixels with ShowRoot and 19 without.
  r.Left += (ANode->Level() - (ShowRoot() ? 0 : 1)) * Indent();
  r.Right = r.Left + Indent();
  if (!ANode->HasChildren()) return;
  // The column was counted from the unscrolled left edge, so the horizontal scroll position is
  // taken off last.
  r.Offset(-ScrollX(), 0);
  DrawTreeExpandButton(*Canvas(), r, ANode->Expanded());
}

}  // namespace qcl
