// Labels of the visual layer: a caption painted on the parent's window, one line or word-wrapped,
// left, centred or right, with its accelerator marks hidden (ShowAccelChar), optionally sizing itself
// to its text (AutoSize). The word wrap breaks at blanks where a line would run past the width, keeps
// a word longer than the width whole, and honours CR LF (or a lone CR or LF) as a line end. Under a
// custom style the style measures and draws the text (as its text-label element, in the font's colour).
//
//   auto* prompt = new vcl::TLabel(form);
//   prompt->SetParent(form);
//   prompt->SetCaption(u"Označení souboru:");   // AutoSize: the label is as large as its text
#pragma once

#include <vector>

#include "base/Alignment.h"
#include "ui/Controls.h"
#include "ui/Styles.h"

namespace vcl {

/// The lines AText takes in AWidth pixels of ACanvas's font (AWidth <= 0: no wrapping, only the
/// line ends of the text count). An empty text is one empty line. Each line is a piece of AText as
/// it stands (the blanks at a break dropped); AStarts, when given, receives where each begins in AText.
std::vector<String> WrapTextLines(TCanvas& ACanvas, StringView AText, Integer AWidth,
                                  std::vector<size_t>* AStarts = nullptr);
/// Draws AText on ACanvas (its font, brush and colours as they are) in the lines WrapTextLines
/// gives for R's width, the block of lines centred vertically in R and each line placed by AAlign
/// (tfLeft, tfCenter or tfRight); what runs past R is cut off. With AFromTop the block starts at
/// R's top instead of being centred. AHotKey (an index into AText, -1: none) marks that character
/// with a line of its own 3 pixels above the bottom of its line (DrawHotKeyUnderline).
void TextRectWrapped(TCanvas& ACanvas, const TRect& R, StringView AText, TTextFormat AAlign, bool AFromTop = false,
                     Integer AHotKey = -1);
/// Only the hot key's line of TextRectWrapped with the same arguments, for a text drawn in those
/// lines otherwise.
void DrawWrappedHotKeyUnderline(TCanvas& ACanvas, const TRect& R, StringView AText, TTextFormat AAlign, bool AFromTop,
                                Integer AHotKey);
/// Underlines, in row AY and the font's colour, the hot-key character AAccel of ACaption (as
/// StripAmpersands gives them) drawn on ACanvas from AX; nothing for no hot key or one that would
/// reach past ARight.
void DrawHotKeyUnderline(TCanvas& ACanvas, StringView ACaption, Integer AAccel, Integer AX, Integer AY, Integer ARight);
/// A caption with its "&" marks as TCanvas::TextRect draws a line (R and AFormat as there): the
/// marks are not drawn ("&&" draws "&") and the hot key, the character after the first single "&",
/// is underlined 3 pixels above the bottom of the text (DrawHotKeyUnderline); a caption cut to an
/// ellipsis keeps no mark.
void TextRectHotKey(TCanvas& ACanvas, TRect& R, StringView ACaption, TTextFormat AFormat);

class TCustomLabel : public TGraphicControl {
  VCL_CLASS(TCustomLabel, TGraphicControl)
  VCL_MESSAGE_HANDLERS(TCustomLabel, TGraphicControl, {CM_TEXTCHANGED, &TCustomLabel::CMTextChanged},
                       {CM_FONTCHANGED, &TCustomLabel::CMTextChanged})
 public:
  /// 65 x 17 pixels, AutoSize, parent's colour, not transparent.
  explicit TCustomLabel(TComponent* AOwner = nullptr);

  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool AValue);
  /// Wrapped lines; AutoSize then keeps the width and sets the height.
  bool WordWrap() const noexcept { return FWordWrap; }
  void SetWordWrap(bool AValue);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  bool ShowAccelChar() const noexcept { return FShowAccelChar; }
  void SetShowAccelChar(bool AValue);
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool AValue);
  /// The control focused when the label's accelerator is pressed; not owned.
  TWinControl* FocusControl() const noexcept { return FFocusControl; }
  void SetFocusControl(TWinControl* AValue) noexcept { FFocusControl = AValue; }

  /// The label's text (GetLabelText) as shown: accelerator marks removed when ShowAccelChar, and
  /// each tab widened by blanks to the next tab stop of its line (every eight average character
  /// widths).
  String DisplayText();
  /// The lines shown in the present width.
  std::vector<String> DisplayLines();
  /// Sizes the label to its text when AutoSize (the width too unless WordWrap).
  void AdjustBounds();
  /// Takes the parent's font, then sizes to the text.
  void SetParent(TWinControl* AParent) override;

 protected:
  void Paint() override;
  /// The text the label shows and sizes to: its Caption. A data-aware label shows its field's.
  virtual String GetLabelText() { return Caption(); }

 private:
  void CMTextChanged(TMessage& M);
  void PrepareCanvas(TCanvas& ACanvas);
  /// Under a custom style (with seFont among the label's style elements): the active style, which
  /// measures and draws the text as the text-label element ADetails in AOptions' colour (the
  /// font's, clGrayText while disabled). Null in the system look: the canvas does it.
  TCustomStyle* TextStyle(TThemedElementDetails& ADetails, TStyleTextOptions& AOptions);
  bool FAutoSize = true;
  bool FWordWrap = false;
  TAlignment FAlignment = taLeftJustify;
  bool FShowAccelChar = true;
  bool FTransparent = false;
  TWinControl* FFocusControl = nullptr;
};

class TLabel : public TCustomLabel {
  VCL_CLASS(TLabel, TCustomLabel)
 public:
  explicit TLabel(TComponent* AOwner = nullptr) : TCustomLabel(AOwner) {}
};

}  // namespace vcl
