// The component library's group box.
#include "components/QCLGroupBox.h"

#include "base/SysUtils.h"
#include "components/QCLListBox.h"
#include "components/QCLNamedColors.h"
#include "ui/StdButtons.h"
#include "ui/Themes.h"

namespace qcl {

void TQCLCustGroupBox::SetRightToLeft(bool AValue) {
  FRightToLeft = AValue;
  Invalidate();
}

vcl::TRect TQCLCustGroupBox::CaptionRect() {
  if (!CustomStyleActive()) return vcl::TCustomGroupBox::CaptionRect();
  vcl::TCanvas& c = *Canvas();
  c.Font()->Assign(*Font());
  const vcl::String caption = vcl::StripAccelChars(Caption());
  const vcl::Integer w = caption.empty() ? 0 : c.TextWidth(caption);
  const vcl::Integer h = c.TextHeight(caption.empty() ? vcl::StringView(u"Wy") : vcl::StringView(caption));
  if (FRightToLeft) return vcl::Rect(Width() - w - 10, 0, Width() - 10, h);
  return vcl::Rect(10, 0, w + 10, h);
}

void TQCLCustGroupBox::Paint() {
  if (!CustomStyleActive()) {
    vcl::TCustomGroupBox::Paint();
    return;
  }
  vcl::TCanvas& c = *Canvas();
  c.Brush()->SetColor(Color());
  c.Brush()->SetStyle(vcl::bsSolid);
  c.FillRect(ClientRect());
  const vcl::TRect caption = CaptionRect();
  vcl::TRect frame = vcl::Rect(0, caption.Height() / 2 + 1, Width(), Height());
  const vcl::String text = vcl::StripAccelChars(Caption());
  const bool blank = vcl::Trim(text).empty();
  if (text.empty()) frame.Top += caption.Height() / 2;
  // The frame in the style's border colour, with the gap for the caption.
  const vcl::Integer gapFrom = blank ? frame.Left : std::max(caption.Left - 5, 0);
  const vcl::Integer gapTo = blank ? frame.Left : std::min(caption.Right + 5, frame.Right - 5);
  c.Pen()->SetColor(vcl::StyleServices()->GetStyleColor(Enabled() ? vcl::scBorder : vcl::scButtonDisabled));
  c.Polyline({{gapFrom, frame.Top}, {frame.Left, frame.Top}, {frame.Left, frame.Bottom - 1},
              {frame.Right - 1, frame.Bottom - 1}, {frame.Right - 1, frame.Top}, {gapTo - 1, frame.Top}});
  c.Font()->Assign(*Font());
  c.Font()->SetColor(QCLNamedColors::Get(Enabled() ? u"acl_StyleFontColor" : u"acl_GlyphFaceEnabled"));
  c.Brush()->SetStyle(vcl::bsClear);
  vcl::TRect r = caption;
  c.TextRect(r, text, vcl::tfCenter | vcl::tfSingleLine);
  c.Brush()->SetStyle(vcl::bsSolid);
}

}  // namespace qcl
