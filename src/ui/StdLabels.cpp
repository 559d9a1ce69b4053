// Labels of the visual layer.
#include "ui/StdLabels.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

namespace vcl {

std::vector<String> WrapTextLines(TCanvas& ACanvas, StringView AText, Integer AWidth, std::vector<size_t>* AStarts) {
  std::vector<String> lines;
  if (AStarts) AStarts->clear();
  const auto add = [&](size_t AAt, size_t ALength) {
    lines.emplace_back(AText.substr(AAt, ALength));
    if (AStarts) AStarts->push_back(AAt);
  };
  size_t start = 0;
  while (true) {
    size_t end = start;
    while (end < AText.size() && AText[end] != u'\r' && AText[end] != u'\n') ++end;
    const StringView paragraph = AText.substr(start, end - start);
    if (AWidth <= 0 || ACanvas.TextWidth(paragraph) <= AWidth) {
      add(start, paragraph.size());
    } else {
      // Greedy: as many words as fit; a word wider than the line stands alone. A line is a piece
      // of the text as it stands (its inner blanks kept); the blanks at a break are dropped.
      size_t lineStart = 0, lineEnd = 0;  // within the paragraph; empty: no word yet
      size_t i = 0;
      while (i < paragraph.size()) {
        size_t wordEnd = i;
        while (wordEnd < paragraph.size() && paragraph[wordEnd] != u' ') ++wordEnd;
        if (lineEnd == lineStart) {
          lineStart = i;
        } else if (ACanvas.TextWidth(paragraph.substr(lineStart, wordEnd - lineStart)) > AWidth) {
          add(start + lineStart, lineEnd - lineStart);
          lineStart = i;
        }
        lineEnd = wordEnd;
        i = wordEnd;
        while (i < paragraph.size() && paragraph[i] == u' ') ++i;
      }
      add(start + lineStart, lineEnd - lineStart);
    }
    if (end >= AText.size()) break;
    start = end + ((AText[end] == u'\r' && end + 1 < AText.size() && AText[end + 1] == u'\n') ? 2 : 1);
  }
  return lines;
}

namespace {

// Lays AText out as TextRectWrapped does; draws the lines when AText is set and the hot key's line.
void LayOutWrapped(TCanvas& ACanvas, const TRect& R, StringView AText, TTextFormat AAlign, bool AFromTop,
                   Integer AHotKey, bool ADrawText) {
  std::vector<size_t> starts;
  const std::vector<String> lines = WrapTextLines(ACanvas, AText, std::max<Integer>(R.Width(), 1), &starts);
  const Integer lineHeight = ACanvas.TextHeight(u"Žy");
  Integer y = AFromTop ? R.Top : R.Top + (R.Height() - lineHeight * static_cast<Integer>(lines.size())) / 2;
  for (size_t n = 0; n < lines.size(); ++n) {
    const String& line = lines[n];
    const size_t start = starts[n];
    const TRect cut{R.Left, std::max(y, R.Top), R.Right, std::min(y + lineHeight, R.Bottom)};
    if (!cut.IsEmpty()) {
      const Integer w = ACanvas.TextWidth(line);
      const Integer x = (AAlign & tfRight) ? R.Right - w : (AAlign & tfCenter) ? R.Left + (R.Width() - w) / 2 : R.Left;
      if (ADrawText) ACanvas.TextRect(cut, x, y, line);
      if (AHotKey >= 0 && static_cast<size_t>(AHotKey) >= start &&
          static_cast<size_t>(AHotKey) < start + line.size() && y + lineHeight - 3 < R.Bottom)
        DrawHotKeyUnderline(ACanvas, line, AHotKey - static_cast<Integer>(start), x, y + lineHeight - 3, R.Right);
    }
    y += lineHeight;
  }
}

}  // namespace

void TextRectWrapped(TCanvas& ACanvas, const TRect& R, StringView AText, TTextFormat AAlign, bool AFromTop,
                     Integer AHotKey) {
  LayOutWrapped(ACanvas, R, AText, AAlign, AFromTop, AHotKey, true);
}

void DrawWrappedHotKeyUnderline(TCanvas& ACanvas, const TRect& R, StringView AText, TTextFormat AAlign, bool AFromTop,
                                Integer AHotKey) {
  LayOutWrapped(ACanvas, R, AText, AAlign, AFromTop, AHotKey, false);
}

void DrawHotKeyUnderline(TCanvas& ACanvas, StringView ACaption, Integer AAccel, Integer AX, Integer AY, Integer ARight) {
  if (AAccel < 0 || AAccel >= static_cast<Integer>(ACaption.size())) return;
  const Integer x = AX + ACanvas.TextWidth(ACaption.substr(0, static_cast<size_t>(AAccel)));
  const Integer w = ACanvas.TextWidth(ACaption.substr(static_cast<size_t>(AAccel), 1));
  if (x + w > ARight) return;
  ACanvas.Pen()->SetStyle(psSolid);
  ACanvas.Pen()->SetColor(ACanvas.Font()->Color());
  ACanvas.MoveTo(x, AY);
  ACanvas.LineTo(x + w, AY);
}

void TextRectHotKey(TCanvas& ACanvas, TRect& R, StringView ACaption, TTextFormat AFormat) {
  Integer accel = -1;
  const String text = StripAmpersands(ACaption, accel);
  const TPoint at = ACanvas.TextRect(R, text, AFormat);
  const TSize extent = ACanvas.TextExtent(text);
  if (accel >= 0 && !((AFormat & tfEndEllipsis) && extent.cx > R.Width()))
    DrawHotKeyUnderline(ACanvas, text, accel, at.X, at.Y + extent.cy - 3, (AFormat & tfNoClip) ? at.X + extent.cx : R.Right);
}

TCustomLabel::TCustomLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  SetControlStyle(ControlStyle() | csOpaque);
  SetBounds(0, 0, 65, 17);
}

void TCustomLabel::SetAutoSize(bool AValue) {
  FAutoSize = AValue;
  AdjustBounds();
}

void TCustomLabel::SetWordWrap(bool AValue) {
  if (FWordWrap == AValue) return;
  FWordWrap = AValue;
  AdjustBounds();
  Invalidate();
}

void TCustomLabel::SetAlignment(TAlignment AValue) {
  FAlignment = AValue;
  Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool AValue) {
  FShowAccelChar = AValue;
  if (!Survives(this, [this] { AdjustBounds(); })) return;  // OnResize may close the form for good
  Invalidate();
}

void TCustomLabel::SetTransparent(bool AValue) {
  FTransparent = AValue;
  SetControlStyle(AValue ? ControlStyle() & ~csOpaque : ControlStyle() | csOpaque);
  Invalidate();
}

namespace {

/// AText with each tab widened to the next tab stop of its line, as a label shows it: the stops
/// stand every eight average character widths (of ACanvas's font) from the line's start. A tab is
/// widened by blanks, at least one. AIndex (an index into AText, -1: none), when given, follows its
/// character into the result.
String ExpandTabs(TCanvas& ACanvas, StringView AText, Integer* AIndex = nullptr) {
  if (AText.find(u'\t') == StringView::npos) return String(AText);
  const Integer stop = std::max<Integer>(1, 8 * ACanvas.TextWidth(u"x"));
  const Integer blank = std::max<Integer>(1, ACanvas.TextWidth(u" "));
  String out;
  size_t lineStart = 0;
  Integer moved = -1;
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AIndex && static_cast<Integer>(i) == *AIndex) moved = static_cast<Integer>(out.size());
    const Char c = AText[i];
    if (c != u'\t') {
      out += c;
      if (c == u'\r' || c == u'\n') lineStart = out.size();
      continue;
    }
    const Integer at = ACanvas.TextWidth(StringView(out).substr(lineStart));
    const Integer next = (at / stop + 1) * stop;
    out.append(static_cast<size_t>(std::max<Integer>(1, (next - at + blank - 1) / blank)), u' ');
  }
  if (AIndex && *AIndex >= 0) *AIndex = moved;
  return out;
}

}  // namespace

String TCustomLabel::DisplayText() {
  const String text = GetLabelText();
  const String shown = FShowAccelChar ? StripAccelChars(text) : text;
  if (shown.find(u'\t') == String::npos) return shown;
  TCanvas canvas;
  PrepareCanvas(canvas);
  return ExpandTabs(canvas, shown);
}

void TCustomLabel::PrepareCanvas(TCanvas& ACanvas) { ACanvas.Font()->Assign(*Font()); }

std::vector<String> TCustomLabel::DisplayLines() {
  TCanvas canvas;
  PrepareCanvas(canvas);
  return WrapTextLines(canvas, DisplayText(), FWordWrap ? Width() : 0);
}

TCustomStyle* TCustomLabel::TextStyle(TThemedElementDetails& ADetails, TStyleTextOptions& AOptions) {
  if (!TStyleManager::IsCustomStyleActive() || !(StyleElements() & seFont)) return nullptr;
  constexpr Integer kNormal = 1, kDisabled = 2;
  ADetails = {teTextLabel, 0, Enabled() ? kNormal : kDisabled};
  AOptions.TextColor = Enabled() ? Font()->Color() : clGrayText;
  return TStyleManager::ActiveStyle();
}

void TCustomLabel::AdjustBounds() {
  if (!FAutoSize) return;
  TCanvas canvas;
  PrepareCanvas(canvas);
  const std::vector<String> lines = WrapTextLines(canvas, DisplayText(), FWordWrap ? Width() : 0);
  TThemedElementDetails details;
  TStyleTextOptions options;
  TCustomStyle* style = TextStyle(details, options);
  Integer width = 0;
  for (const String& line : lines) {
    // Under a custom style the style measures the text it will draw.
    TRect measured{};
    if (style) style->DrawText(&canvas, details, line, measured, tfCalcRect | tfSingleLine, options);
    width = std::max(width, style ? measured.Width() : canvas.TextWidth(line));
  }
  const Integer lineHeight = canvas.TextHeight(u"Žy");
  const Integer height = lineHeight * static_cast<Integer>(lines.size());
  if (FWordWrap)
    SetBounds(Left(), Top(), Width(), height);
  else
    SetBounds(Left(), Top(), width, height);
}

void TCustomLabel::SetParent(TWinControl* AParent) {
  TGraphicControl::SetParent(AParent);
  AdjustBounds();
}

void TCustomLabel::Paint() {
  const TRect client = ClientRect();
  if (!FTransparent) {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(client);
  }
  PrepareCanvas(*Canvas());
  if (!Enabled()) Canvas()->Font()->SetColor(clGrayText);
  Canvas()->Brush()->SetStyle(bsClear);
  TThemedElementDetails details;
  TStyleTextOptions options;
  TCustomStyle* style = TextStyle(details, options);
  const Integer lineHeight = Canvas()->TextHeight(u"Žy");
  // The hot key (the character after the first single "&") is underlined in the line that holds it.
  Integer hotKey = -1;
  if (FShowAccelChar) {
    // Counted in the text as shown, its tabs widened.
    const String stripped = StripAmpersands(GetLabelText(), hotKey);
    if (hotKey >= 0) ExpandTabs(*Canvas(), stripped, &hotKey);
  }
  std::vector<size_t> starts;
  const std::vector<String> lines = WrapTextLines(*Canvas(), DisplayText(), FWordWrap ? client.Width() : 0, &starts);
  Integer y = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    TRect r{0, y, client.Right, y + lineHeight};
    const TTextFormat align = FAlignment == taCenter ? tfCenter : FAlignment == taRightJustify ? tfRight : tfLeft;
    const String& line = lines[n];
    // The text starts where TextRect puts it; the style draws it at the same place.
    const Integer width = Canvas()->TextWidth(line);
    const Integer x = (align & tfCenter) ? r.Left + (r.Width() - width) / 2 : (align & tfRight) ? r.Right - width : r.Left;
    if (style)
      style->DrawText(Canvas(), details, line, r, align | tfSingleLine, options);
    else
      Canvas()->TextRect(r, line, align | tfSingleLine);
    const Integer inLine = hotKey - static_cast<Integer>(starts[n]);
    if (hotKey >= 0 && inLine >= 0 && inLine < static_cast<Integer>(line.size()))
      DrawHotKeyUnderline(*Canvas(), line, inLine, x, y + lineHeight - 3, client.Right);
    y += lineHeight;
  }
  Canvas()->Brush()->SetStyle(bsSolid);
}

void TCustomLabel::CMTextChanged(TMessage& M) {
  Inherited<TGraphicControl>(M);
  // The label sizing itself to the new text runs OnResize, which may close the form for good.
  if (!Survives(this, [this] { AdjustBounds(); })) return;
  Invalidate();
}

}  // namespace vcl
