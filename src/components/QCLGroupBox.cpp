// The component library's group box.
#include "components/QCLGroupBox.h"

#include "base/SysUtils.h"
#include "components/QCLFunc.h"
#include "components/QCLListBox.h"
#include "components/QCLNamedColors.h"
#include "components/QCLOverlapControl.h"
#include "components/QCLRadioGroup.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"
#include "ui/Themes.h"

namespace qcl {

// Works in turn with ShownBackgroundColor, each round climbing one parent, so nested groups that
// keep ParentColor set are passed through until a container reports its background or a colour of
// its own is found.
vcl::TColor ParentPaintColor(const vcl::TControl& AControl, vcl::TColor ANoParent) {
  vcl::TWinControl* parent = AControl.Parent();
  if (!parent) return ANoParent;
  // Asked before the group test, so a parent that implements this interface answers for itself,
  // whatever control class it has.
  if (auto* info = dynamic_cast<IQCLOverlappedControlInfo*>(parent)) return info->GetBackgroundColor();
  // A group shows its own parent's background in either look.
  if (dynamic_cast<vcl::TCustomGroupBox*>(parent) || dynamic_cast<vcl::TCustomRadioGroup*>(parent))
    return ShownBackgroundColor(*parent);
  return parent->Color();
}

vcl::TColor ShownBackgroundColor(const vcl::TControl& AControl) {
  // The control's own Color goes in as the fallback, so a control without a parent still gets a
  // colour even with ParentColor set.
  return AControl.ParentColor() ? ParentPaintColor(AControl, AControl.Color()) : AControl.Color();
}

void PaintStyledGroupFrame(vcl::TCanvas& ACanvas, vcl::TControl& AControl, const vcl::TRect& AFrame,
                           const vcl::TRect& ACaption, bool AGap) {
  ACanvas.Brush()->SetColor(ShownBackgroundColor(AControl));
  ACanvas.Brush()->SetStyle(vcl::bsSolid);
  // The fill covers the strip above the frame too, where the upper half of the caption lies.
  ACanvas.FillRect(AControl.ClientRect());
  const vcl::TRect& f = AFrame;
  // For a caption from 10 to 70 in a frame from 0 to 200 the gap runs from 5 to 75. Without AGap
  // both ends are the left edge, so the top line runs right across.
  const vcl::Integer gapFrom = AGap ? std::max(ACaption.Left - 5, 0) : f.Left;
  const vcl::Integer gapTo = AGap ? std::min(ACaption.Right + 5, f.Right - 5) : f.Left;
  ACanvas.Pen()->SetStyle(vcl::psSolid);
  ACanvas.Pen()->SetColor(vcl::StyleServices()->GetStyleColor(AControl.Enabled() ? vcl::scBorder : vcl::scButtonDisabled));
  // One open line: it starts left of the caption, goes round by the left, bottom and right edges
  // and ends just after the caption.
  ACanvas.Polyline({{gapFrom, f.Top}, {f.Left, f.Top}, {f.Left, f.Bottom - 1}, {f.Right - 1, f.Bottom - 1},
                    {f.Right - 1, f.Top}, {gapTo - 1, f.Top}});
}

void TQCLCustGroupBox::SetRightToLeft(bool AValue) {
  FRightToLeft = AValue;
  Invalidate();
}

vcl::TRect TQCLCustGroupBox::CaptionRect() {
  if (!CustomStyleActive()) return vcl::TCustomGroupBox::CaptionRect();
  vcl::TCanvas& c = *Canvas();
  // The canvas must have the control's font before measuring, or the widths would belong to
  // whatever font was used last.
  c.Font()->Assign(*Font());
  const vcl::String caption = vcl::StripAccelChars(Caption());
  const vcl::Integer w = caption.empty() ? 0 : c.TextWidth(caption);
  const vcl::Integer h = c.TextHeight(caption.empty() ? vcl::StringView(u"Wy") : vcl::StringView(caption));
  // With a width of 200 and a text 60 wide this gives 130 to 190, where left-to-right reading
  // gives 10 to 70.
  if (FRightToLeft) return vcl::Rect(Width() - w - 10, 0, Width() - 10, h);
  return vcl::Rect(10, 0, w + 10, h);
}

void TQCLCustGroupBox::Paint() {
  if (!CustomStyleActive()) {
    vcl::TCustomGroupBox::Paint();
    return;
  }
  vcl::TCanvas& c = *Canvas();
  const vcl::TRect caption = CaptionRect();
  // A caption 13 high puts the frame's top at 13 / 2 + 1 = 7; an empty one lowers it by another 6,
  // to 13.
  vcl::TRect frame = vcl::Rect(0, caption.Height() / 2 + 1, Width(), Height());
  const vcl::String text = vcl::StripAccelChars(Caption());
  if (text.empty()) frame.Top += caption.Height() / 2;
  // A caption of blanks only is not empty, so it does not lower the frame, but once trimmed it
  // opens no gap either.
  PaintStyledGroupFrame(c, *this, frame, caption, !vcl::Trim(text).empty());
  c.Font()->Assign(*Font());
  // Set after the Assign, which would overwrite the colour.
  c.Font()->SetColor(QCLNamedColors::Get(Enabled() ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled"));
  // Condensed, as the style's small captions are, with the accelerator underlined.
  vcl::Integer accel = -1;
  const vcl::String shown = vcl::StripAmpersands(Caption(), accel);
  CFxCanvas::TextRectCondens(&c, caption, shown, vcl::tfCenter | vcl::tfSingleLine);
  vcl::DrawWrappedHotKeyUnderline(c, caption, shown, vcl::tfCenter, true, accel);
}

}  // namespace qcl
