// The component library's splitter.
#include "components/QCLSplitter.h"

#include "base/ComponentWatch.h"
#include "components/QCLListBox.h"
#include "components/QCLNamedColors.h"

namespace qcl {

TQCLCustSplitter::TQCLCustSplitter(vcl::TComponent* AOwner) : vcl::TSplitter(AOwner) {
  SetAutoSnap(false);
  SetMinSize(30);
  SetParentColor(false);
  SetColor(vcl::clBtnFace);
  SetHeight(3);
}

void TQCLCustSplitter::SetSplitterColor(TQCLSplitterColor AValue) {
  if (FSplitterColor == AValue) return;
  FSplitterColor = AValue;
  Invalidate();
}

vcl::TColor TQCLCustSplitter::BackgroundColor() {
  // LineColor and LineColorOver fall back to Color under the same condition, so the line then
  // merges with the background.
  if (!StyleManagerReachable() || FSplitterColor == scColor) return Color();
  // scPaper and scInvisible share the paper background; they differ only in LineColor.
  return QCLNamedColors::Get(FSplitterColor == scDivider ? u"acl_SplitterBackColor" : u"acl_SplitterPaperBackColor");
}

vcl::TColor TQCLCustSplitter::LineColor() {
  if (!StyleManagerReachable() || FSplitterColor == scColor) return Color();
  // scPaper already uses the colour LineColorOver returns, so under the mouse its line grows but
  // keeps its colour. The default case is scInvisible, as scColor has returned above.
  switch (FSplitterColor) {
    case scDivider: return QCLNamedColors::Get(u"acl_SplitterLineColor");
    case scPaper: return QCLNamedColors::Get(u"acl_SplitterPaperLineColorOver");
    default: return QCLNamedColors::Get(u"acl_SplitterPaperLineColor");
  }
}

vcl::TColor TQCLCustSplitter::LineColorOver() {
  if (!StyleManagerReachable() || FSplitterColor == scColor) return Color();
  return QCLNamedColors::Get(FSplitterColor == scDivider ? u"acl_SplitterLineColorOver" : u"acl_SplitterPaperLineColorOver");
}

void TQCLCustSplitter::Paint() {
  vcl::TCanvas& c = *Canvas();
  const vcl::TRect r = ClientRect();
  c.Brush()->SetStyle(vcl::bsSolid);
  c.Brush()->SetColor(BackgroundColor());
  c.FillRect(r);
  const bool over = FMouseOn && ResizeStyle() != vcl::rsNone;
  const vcl::Integer d = over ? 3 : 1;
  c.Brush()->SetColor(over ? LineColorOver() : LineColor());
  if (Align() == vcl::alTop || Align() == vcl::alBottom) {
    // At a height of 5 the 1-pixel line starts at 2 and the 3-pixel line at 1. An odd remainder is
    // rounded down: height 4 puts the thin line at 1.
    const vcl::Integer top = (r.Height() - d) / 2;
    c.FillRect(vcl::Rect(r.Left, top, r.Right, top + d));
  } else {
    const vcl::Integer left = (r.Width() - d) / 2;
    c.FillRect(vcl::Rect(left, r.Top, left + d, r.Bottom));
  }
  if (OnPaint) OnPaint(this);
}

void TQCLCustSplitter::CMMouseEnter(vcl::TMessage& M) {
  if (!vcl::Survives(this, [&] { Inherited<vcl::TSplitter>(M); })) return;  // OnMouseEnter may close the form
  // Set only after the inherited handling, so an OnMouseEnter handler still sees MouseOn as false.
  FMouseOn = true;
  Repaint();
}

void TQCLCustSplitter::CMMouseLeave(vcl::TMessage& M) {
  if (!vcl::Survives(this, [&] { Inherited<vcl::TSplitter>(M); })) return;  // OnMouseLeave may close the form
  FMouseOn = false;
  Repaint();
}

TQCLSplitter::TQCLSplitter(vcl::TComponent* AOwner) : TQCLCustSplitter(AOwner) {
  // Both sides are set because Align decides later which one is the thickness. At 5 pixels the
  // 3-pixel line keeps a pixel of background on either side.
  SetHeight(5);
  SetWidth(5);
}

}  // namespace qcl
