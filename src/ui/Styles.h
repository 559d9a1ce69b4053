// The seam of a style engine in the visual layer: a style answers the details (element, part,
// state) of themed parts, draws elements and element texts and tells an element's content
// rectangle. TCustomStyle draws the system look the controls paint anyway; a descendant changes
// single rules by overriding the Do... operations and the details. There is no engine for style
// files here: a style has no style source unless a descendant brings one (HasStyleSource).
//
//   vcl::TCustomStyle style;
//   auto d = style.GetElementDetails(vcl::tbPushButtonHot);   // teButton, part 1, state 2
//   style.DrawText(canvas, d, u"OK", r, vcl::tfCenter | vcl::tfSingleLine, {});
#pragma once

#include "base/Streams.h"
#include "ui/Graphics.h"
#include "ui/Themes.h"

namespace vcl {

/// Text format flags beyond those of Graphics.h, with the system's values: break lines at words,
/// only measure (the rectangle receives the text's size), right-to-left reading.
constexpr TTextFormat tfWordBreak = 0x10, tfCalcRect = 0x400, tfRtlReading = 0x20000;

/// The themed elements (classes of parts) a style draws.
enum TThemedElement {
  teButton, teComboBox, teEdit, teExplorerBar, teHeader, teListView, teMenu, tePanel, teScrollBar, teStartPanel,
  teStatus, teTab, teTextLabel, teToolBar, teWindow
};

/// One themed part in one state; Part and State are the system's numbers within the element.
struct TThemedElementDetails {
  TThemedElement Element = teButton;
  Integer Part = 0;
  Integer State = 0;
  friend bool operator==(const TThemedElementDetails&, const TThemedElementDetails&) = default;
};

/// Tool bars: the bar (part 0), button text (part 1) and the separator between buttons (part 2,
/// state 1 normal, 4 disabled).
constexpr TThemedElementDetails kToolBarSeparator{teToolBar, 2, 1};

/// Buttons: push buttons (part 1, states 1-5), radio buttons (part 2, states 1-8), check boxes
/// (part 3, states 1-12: unchecked, checked, mixed; normal, hot, pressed, disabled each), group
/// boxes (part 4, states 1-2) and the arrow glyph of command links (part 7, states 1-4).
enum TThemedButton {
  tbPushButtonNormal, tbPushButtonHot, tbPushButtonPressed, tbPushButtonDisabled, tbPushButtonDefaulted,
  tbRadioButtonUncheckedNormal, tbRadioButtonUncheckedHot, tbRadioButtonUncheckedPressed,
  tbRadioButtonUncheckedDisabled, tbRadioButtonCheckedNormal, tbRadioButtonCheckedHot, tbRadioButtonCheckedPressed,
  tbRadioButtonCheckedDisabled, tbCheckBoxUncheckedNormal, tbCheckBoxUncheckedHot, tbCheckBoxUncheckedPressed,
  tbCheckBoxUncheckedDisabled, tbCheckBoxCheckedNormal, tbCheckBoxCheckedHot, tbCheckBoxCheckedPressed,
  tbCheckBoxCheckedDisabled, tbCheckBoxMixedNormal, tbCheckBoxMixedHot, tbCheckBoxMixedPressed,
  tbCheckBoxMixedDisabled, tbGroupBoxNormal, tbGroupBoxDisabled, tbCommandLinkGlyphNormal, tbCommandLinkGlyphHot,
  tbCommandLinkGlyphPressed, tbCommandLinkGlyphDisabled
};
/// Parts of the explorer bar (the system's parts 1-12, first state each).
enum TThemedExplorerBar {
  tebHeaderBackgroundNormal, tebHeaderCloseNormal, tebHeaderPinNormal, tebIEBarMenuNormal, tebNormalGroupBackground,
  tebNormalGroupCollapseNormal, tebNormalGroupExpandNormal, tebNormalGroupHead, tebSpecialGroupBackground,
  tebSpecialGroupCollapseNormal, tebSpecialGroupExpandNormal, tebSpecialGroupHead
};
/// Parts of the start panel (the system's parts 1-14, first state each).
enum TThemedStartPanel {
  tspUserPane, tspMorePrograms, tspMoreProgramsArrowNormal, tspProgList, tspProgListSeparator, tspPlacesList,
  tspPlacesListSeparator, tspLogOff, tspLogOffButtonsNormal, tspUserPicture, tspPreview
};

/// The parts of a vertical scroll bar: the arrow buttons (the system's part 1, states 1-4 up and
/// 5-8 down), the thumb (part 3) and the track below and above the thumb (parts 6 and 7); each in
/// the states normal, hot, pressed and disabled, in that order.
enum TThemedScrollBar {
  tsArrowBtnUpNormal, tsArrowBtnUpHot, tsArrowBtnUpPressed, tsArrowBtnUpDisabled, tsArrowBtnDownNormal,
  tsArrowBtnDownHot, tsArrowBtnDownPressed, tsArrowBtnDownDisabled, tsThumbBtnVertNormal, tsThumbBtnVertHot,
  tsThumbBtnVertPressed, tsThumbBtnVertDisabled, tsLowerTrackVertNormal, tsLowerTrackVertHot,
  tsLowerTrackVertPressed, tsLowerTrackVertDisabled, tsUpperTrackVertNormal, tsUpperTrackVertHot,
  tsUpperTrackVertPressed, tsUpperTrackVertDisabled
};

/// How a text is drawn: the colour when TextColor is not clNone (else the canvas font's).
struct TStyleTextOptions {
  TColor TextColor = clNone;
};

class TCustomStyle : public TObject {
  VCL_CLASS(TCustomStyle, TObject)
 public:
  /// The system's element, part and state of the detail.
  virtual TThemedElementDetails GetElementDetails(TThemedButton ADetail) const;
  virtual TThemedElementDetails GetElementDetails(TThemedExplorerBar ADetail) const;
  virtual TThemedElementDetails GetElementDetails(TThemedStartPanel ADetail) const;
  virtual TThemedElementDetails GetElementDetails(TThemedScrollBar ADetail) const;
  /// Whether ADetails leaves parts of its rectangle undrawn, so that what lies beneath (the
  /// parent's background) must be drawn first; the system look draws every element whole.
  virtual bool HasTransparentParts(const TThemedElementDetails&) const { return false; }
  /// The style's name ("Windows" for the system look).
  virtual String Name() const { return u"Windows"; }
  /// The style's colour of an element: the system look's (system colours as the active style shows
  /// them); clNone for an element it does not colour.
  virtual TColor GetStyleColor(TStyleColor AColor) const;
  /// The style's font colour of an element text (the system look's text colours here).
  virtual TColor GetStyleFontColor(TStyleFont AFont) const;
  /// The style's size of AMetric; the system look's here: scroll bars 17 pixels, button frames 3,
  /// edit frames 2.
  virtual Integer GetStyleMetric(TStyleMetric AMetric) const;
  /// The style's system colours (kSysColorCount entries, alive as long as the style) or null for
  /// the system's own. The style manager installs them while the style is active.
  virtual const TColorRef* SystemColorTable() const noexcept { return nullptr; }
  /// Whether the style has its own source (the objects of a style file); the system look has none.
  virtual bool HasStyleSource() const { return false; }

  /// Draws ADetails in R; whether it was drawn. Raises what the drawing raises (EAssertionFailed for
  /// a null canvas).
  bool DrawElement(TCanvas* ACanvas, const TThemedElementDetails& ADetails, const TRect& R,
                   const TRect* AClipRect = nullptr, Integer ADpi = 0);
  /// Draws AText of ADetails in R by AFlags (with tfCalcRect: R receives the text's extent and
  /// nothing is drawn); whether it was drawn.
  bool DrawText(TCanvas* ACanvas, const TThemedElementDetails& ADetails, StringView AText, TRect& R,
                TTextFormat AFlags, const TStyleTextOptions& AOptions, Integer ADpi = 0);
  /// The content rectangle of ADetails within ABounds; false (and an empty rectangle) when the style
  /// knows none.
  bool GetElementContentRect(TCanvas* ACanvas, const TThemedElementDetails& ADetails, const TRect& ABounds,
                             TRect& AContentRect, Integer ADpi = 0);
  /// The element's own size (as the style draws it when given room enough); false (and an empty
  /// size) when the element has none.
  bool GetElementSize(TCanvas* ACanvas, const TThemedElementDetails& ADetails, TSize& ASize, Integer ADpi = 0);

 protected:
  /// The system look: push buttons (face and frame), radio-button and check-box glyphs
  /// (DrawRadioGlyph, DrawCheckGlyph), the command links' arrow (DrawCommandLinkGlyph), headers,
  /// tabs, panels, tool bars, menus and status bars as face colour (a tool-bar separator as an
  /// etched upright line in its middle); edits, combo boxes and lists as
  /// window colour; scroll-bar parts (DrawScrollBarPart); window frames and other elements are
  /// drawn by the window layer (false).
  virtual bool DoDrawElement(TCanvas* ACanvas, const TThemedElementDetails& ADetails, const TRect& R,
                             const TRect* AClipRect, Integer ADpi);
  /// The text in the canvas font (in AOptions' colour when given), laid out by the single-line flags
  /// of TCanvas::TextRect; tfCalcRect measures only. With tfWordBreak (and no tfSingleLine) the
  /// text breaks into the lines R's width leaves room for (TextRectWrapped), from R's top or, with
  /// tfVerticalCenter, centred; tfCalcRect then gives the widest line and the height of all.
  virtual bool DoDrawText(TCanvas* ACanvas, const TThemedElementDetails& ADetails, StringView AText, TRect& R,
                          TTextFormat AFlags, const TStyleTextOptions& AOptions, Integer ADpi);
  /// Buttons (parts 1-4), edits and combo boxes: the bounds less their frame (the style's
  /// smButtonFrame for buttons, smEditFrame for the others); every other element has none.
  virtual bool DoGetElementContentRect(TCanvas* ACanvas, const TThemedElementDetails& ADetails, const TRect& ABounds,
                                       TRect& AContentRect, Integer ADpi);
  /// A radio button's glyph of state AState (1-4 unchecked, 5-8 checked; normal, hot, pressed,
  /// disabled each) in R: a ring in the style's colours (highlighted while hot or pressed) as large
  /// as R's shorter side, with a dot in the button text's colour when checked. False for another
  /// state.
  bool DrawRadioGlyph(TCanvas& ACanvas, Integer AState, const TRect& R) const;
  /// A command link's glyph of state AState (normal, hot, pressed, disabled) in R: an arrow pointing
  /// right, centred, in the hot-light colour (the highlight while hot or pressed, the grey text
  /// colour while disabled). False for another state.
  bool DrawCommandLinkGlyph(TCanvas& ACanvas, Integer AState, const TRect& R) const;
  /// A vertical scroll bar's part APart (1 arrows, 3 thumb, 6 and 7 track) in state AState (see
  /// TThemedScrollBar) in R. Arrows and thumb: a face framed in the button shadow's colour, the
  /// face the button face's colour, the style's hot or pressed button colour while hot or pressed,
  /// its disabled one while disabled; an arrow's glyph (a small triangle) in the button text's
  /// colour, grey while disabled. Track: the scroll bar's colour, the button shadow's while pressed,
  /// the face colour while disabled. False for another part or state.
  bool DrawScrollBarPart(TCanvas& ACanvas, Integer APart, Integer AState, const TRect& R) const;
  /// Radio buttons and check boxes are 13 x 13 pixels; other elements have no size of their own.
  virtual bool DoGetElementSize(TCanvas* ACanvas, const TThemedElementDetails& ADetails, TSize& ASize, Integer ADpi);
  /// A check box's glyph of state AState (1-4 unchecked, 5-8 checked, 9-12 mixed; normal, hot,
  /// pressed, disabled each) filling R: a framed square in the style's colours (framed in the
  /// highlight while hot or pressed), with a tick when checked or a small square when mixed, both in
  /// the button text's colour. False for another state.
  bool DrawCheckGlyph(TCanvas& ACanvas, Integer AState, const TRect& R) const;
};

}  // namespace vcl
