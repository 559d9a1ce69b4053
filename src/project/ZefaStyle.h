// The platform's visual style: the style object the platform's look is loaded into. It is the
// visual layer's style (ui/Styles.h) with a few rules of its own: the details of the defaulted push
// button, the explorer bar and the start panel; the sort glyph of header sections (part 16), which
// it draws itself; window frames whose drawing fails are left undrawn; an element without a content
// rectangle has its bounds as content; and the colour of label, button, menu, caption and tool-bar
// texts.
//
//   project::TQvZefaStyle style;
//   style.GetElementDetails(vcl::tbPushButtonDefaulted);   // teButton, part 1, state 2 (hot)
//
// The texts of buttons, menus, captions and the other elements the style engine paints with its own
// text objects are painted only by a style that has a style source (HasStyleSource); without one
// they answer false and draw nothing, and LoadFromFile reads nothing.
//
// The style source is a text file (".vsf", UTF-8) with the style's name and colours; "//" starts a
// comment, every other line is a section or a "key = value" line of the current section:
//
//   [Style]          Name = ZEFA_Lux
//   [SystemColors]   clBtnFace = #F3F4F6        the system colours while the style is active
//   [StyleColors]    Edit = #FFFFFF             element colours (TStyleColor without "sc")
//   [StyleFonts]     EditBoxTextNormal = #1E1E1E  text colours (TStyleFont without "sf")
//   [Metrics]        ScrollBarWidth = 14        element sizes in pixels (TStyleMetric without "sm")
//
// Colours are "#RRGGBB" or "R,G,B", sizes whole numbers from 1 to 64; a system colour, element or
// text colour or size the file leaves out keeps the system look's.
#pragma once

#include <array>

#include "ui/Styles.h"

namespace project {

class TQvZefaStyle : public vcl::TCustomStyle {
  VCL_CLASS(TQvZefaStyle, vcl::TCustomStyle)
 public:
  using vcl::TCustomStyle::GetElementDetails;
  /// The defaulted push button is shown as the hot one (teButton, 1, 2); others as inherited.
  vcl::TThemedElementDetails GetElementDetails(vcl::TThemedButton ADetail) const override;
  /// Every explorer-bar part is a normal push button: teButton, 1, 0.
  vcl::TThemedElementDetails GetElementDetails(vcl::TThemedExplorerBar ADetail) const override;
  /// Every start-panel part is a panel: tePanel, 0, 0.
  vcl::TThemedElementDetails GetElementDetails(vcl::TThemedStartPanel ADetail) const override;

  /// With a style source: the file opened for reading (others may read and write it meanwhile) is
  /// loaded by LoadStyleSource. Without one nothing happens, also for a missing file.
  void LoadFromFile(const vcl::String& AFileName);

  /// The platform's style always has its style source (the colours of its style file).
  bool HasStyleSource() const override { return true; }
  /// The name the style file gives ("ZEFA_Lux" before one is loaded).
  vcl::String Name() const override { return FName; }
  /// The file's colour of the element; the system look's when the file gives none.
  vcl::TColor GetStyleColor(vcl::TStyleColor AColor) const override;
  vcl::TColor GetStyleFontColor(vcl::TStyleFont AFont) const override;
  /// The file's size of the element; the system look's when the file gives none.
  vcl::Integer GetStyleMetric(vcl::TStyleMetric AMetric) const override;
  /// The system colours: the file's, the system's defaults for those it leaves out.
  const vcl::TColorRef* SystemColorTable() const noexcept override { return FSystemColors.data(); }

  /// The caption's text rectangle: ACaptionRect (as the engine lays the caption out) takes the text
  /// rectangle's left and right edges, except that for the small caption (part 78) the left edge
  /// moves only when it lies left of ATextRect's; a negative ATextRect.Top moves the caption down by
  /// that amount; when AScreenPixelsPerInch is below ADpi the bottom is scaled by ADpi /
  /// AScreenPixelsPerInch.
  static vcl::TRect CaptionTextRect(vcl::TRect ACaptionRect, const vcl::TRect& ATextRect, vcl::Integer APart,
                                    vcl::Integer AScreenPixelsPerInch, vcl::Integer ADpi);

 protected:
  /// Reads the style source from AStream (the text form above): the colours it gives replace all
  /// earlier ones. Raises vcl::Exception naming the line for a line that is not a section, a
  /// known key with a colour value (a size for the metrics), or a comment; then the style keeps
  /// everything it had.
  virtual void LoadStyleSource(vcl::TStream* AStream);
  /// Header part 16: the sort glyph (state 0 up, state 1 down, other states nothing), true. Window
  /// frames: the inherited drawing, false when it raises. Others: inherited, exceptions included.
  bool DoDrawElement(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails, const vcl::TRect& R,
                     const vcl::TRect* AClipRect, vcl::Integer ADpi) override;
  /// The text rules, in this order: a label (part 0) in a colour other than clWindowText is drawn in
  /// that colour directly (true); a centred word-broken push-button text, a menu text of state 28 or
  /// 29 (not measured) and any window caption go to the coloured text painter; a tool-bar text with
  /// "&" (part 0, state 2) takes the tool-item colour that reads on the pixel under the rectangle's
  /// top-left corner (normal below a mean of 140, selected otherwise) and is drawn as inherited.
  /// Everything else as inherited.
  bool DoDrawText(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails, vcl::StringView AText,
                  vcl::TRect& R, vcl::TTextFormat AFlags, const vcl::TStyleTextOptions& AOptions,
                  vcl::Integer ADpi) override;
  /// The inherited rectangle; an empty one (left = right and top = bottom) becomes ABounds (true).
  bool DoGetElementContentRect(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails,
                               const vcl::TRect& ABounds, vcl::TRect& AContentRect, vcl::Integer ADpi) override;
  /// The text in AColor as the style's text objects of the element paint it; false (nothing drawn)
  /// without a style source. Answers true for button parts 1-4, header parts 13-15, status part 22,
  /// tab parts 39-46, window captions and every other element; false for the other parts of those
  /// elements and for menus (whose text is not drawn when R's left and top are both at most 0).
  bool PaintColoredText(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails, vcl::StringView AText,
                        vcl::TRect& R, vcl::TTextFormat AFlags, vcl::TColor AColor, vcl::Integer ADpi);

 private:
  vcl::String FName = u"ZEFA_Lux";
  std::array<vcl::TColor, vcl::kStyleColorCount> FStyleColors = Unset<vcl::kStyleColorCount>();
  std::array<vcl::TColor, vcl::kStyleFontCount> FFontColors = Unset<vcl::kStyleFontCount>();
  std::array<vcl::TColorRef, vcl::kSysColorCount> FSystemColors = SystemDefaults();
  std::array<vcl::Integer, vcl::kStyleMetricCount> FMetrics{};  // 0: the system look's

  template <size_t N>
  static std::array<vcl::TColor, N> Unset() {
    std::array<vcl::TColor, N> a;
    a.fill(vcl::clNone);
    return a;
  }
  static std::array<vcl::TColorRef, vcl::kSysColorCount> SystemDefaults();
};

}  // namespace project
