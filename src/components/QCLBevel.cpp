// The component library's bevel.
#include "components/QCLBevel.h"

#include "components/QCLListBox.h"
#include "components/QCLNamedColors.h"
#include "ui/Themes.h"

namespace qcl {

vcl::TColor TQCLBevel::LineColor() {
  const bool raised = Style() == vcl::bsRaised;
  // Tested before CustomStyleActive, so that choice has no say for a bevel set this way.
  if (FVisualStyle == bvsVisibleInAllStyles)
    return QCLNamedColors::Get(raised ? u"acl_BevelPosColorRaised" : u"acl_BevelPosColorLowered");
  if (!CustomStyleActive()) return raised ? vcl::clBtnShadow : vcl::clBtnHighlight;
  return raised ? vcl::StyleServices()->GetSystemColor(vcl::clBtnShadow)
                : vcl::StyleServices()->GetStyleColor(vcl::scButtonNormal);
}

void TQCLBevel::Paint() {
  vcl::TCanvas& c = *Canvas();
  const vcl::Integer w = Width(), h = Height();
  if (FDesigning) {
    if (Shape() == vcl::bsSpacer) {
      c.Pen()->SetStyle(vcl::psDot);
      c.Pen()->SetMode(vcl::pmXor);
      c.Pen()->SetColor(0xFFD8CE);
      c.Brush()->SetStyle(vcl::bsClear);
      c.Rectangle(0, 0, ClientWidth(), ClientHeight());
      // The pen and brush go back to solid copy drawing before the early return, because the
      // run-time path below sets only the pen's width and colour and would otherwise inherit XOR
      // dots.
      c.Pen()->SetStyle(vcl::psSolid);
      c.Pen()->SetMode(vcl::pmCopy);
      c.Brush()->SetStyle(vcl::bsSolid);
      return;
    }
    c.Pen()->SetStyle(vcl::psSolid);
    c.Pen()->SetMode(vcl::pmCopy);
    c.Pen()->SetColor(vcl::clBlack);
    c.Brush()->SetStyle(vcl::bsSolid);
  }
  c.Pen()->SetWidth(1);
  c.Pen()->SetColor(LineColor());
  // R and B are exclusive: for 10 by 6, outline(0, 0, w, h) has its corners at x 0 and 9, y 0 and
  // 5. The path ends where it began, which closes the left bottom corner.
  const auto outline = [&](vcl::Integer L, vcl::Integer T, vcl::Integer R, vcl::Integer B) {
    c.Polyline({{L, B - 1}, {L, T}, {R - 1, T}, {R - 1, B - 1}, {L, B - 1}});
  };
  // LineTo leaves out its end point, so passing w or h as the end still paints the last pixel
  // inside.
  const auto line = [&](vcl::Integer X1, vcl::Integer Y1, vcl::Integer X2, vcl::Integer Y2) {
    c.MoveTo(X1, Y1);
    c.LineTo(X2, Y2);
  };
  switch (Shape()) {
    case vcl::bsBox: outline(0, 0, w, h); break;
    case vcl::bsFrame:
      // At 10 by 6 the outlines span x 1 to 8, y 1 to 4, and x 0 to 7, y 0 to 3; column 9 and row
      // 5 stay unpainted.
      outline(1, 1, w - 1, h - 1);
      outline(0, 0, w - 2, h - 2);
      break;
    case vcl::bsTopLine: line(0, 0, w, 0); line(0, 1, w, 1); break;
    // Two adjacent rows make a line two pixels thick: rows 4 and 5 when h is 6.
    case vcl::bsBottomLine: line(0, h - 2, w, h - 2); line(0, h - 1, w, h - 1); break;
    case vcl::bsLeftLine: line(0, 0, 0, h); line(1, 0, 1, h); break;
    case vcl::bsRightLine: line(w - 2, 0, w - 2, h); line(w - 1, 0, w - 1, h); break;
    case vcl::bsSpacer: break;
  }
}

}  // namespace qcl
