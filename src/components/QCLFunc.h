// Geometry and colour helpers shared by the component library's controls: rectangle arithmetic,
// the placement rule for pop-up windows next to a control (QCLRect::GetHappyPosition), colour
// arithmetic (CFxColor), theme measurements and tab captions (CFxTheme), interfaces found on a
// control's owners and parents (TControlHelper), turned text (TCanvasHelper) and condensed text
// (CFxCanvas). Static operations; only CFxTheme keeps the measured tab-sheet colour.
//
//   vcl::TPoint at = qcl::QCLRect::GetHappyPosition(qcl::QCLRect::AbsoluteBoundsRect(edit), 200, 150, false);
//   vcl::TColor text = qcl::CFxColor::GetVisibleContrastColor(panel->Color());
//
#pragma once

#include <algorithm>
#include <span>

#include "ui/Controls.h"
#include "ui/Geometry.h"
#include "ui/Graphics.h"
#include "ui/Styles.h"

namespace project {
struct IQvZefaStyleManagerACe;
}
namespace qvcl {
class TQVclPageControl;
}

namespace qcl {

class QCLRect {
 public:
  QCLRect() = delete;

  /// The largest width or place a stored layout may give a control: the window system's coordinate
  /// range. A larger one is damaged; taken, it would leave the integer's range once scaled or added.
  static constexpr vcl::Integer MaxLayoutExtent = 32767;
  /// Where something ASize long starts when centred on the stretch AExtent long from AStart:
  /// AStart + (AExtent - ASize) / 2, taken wide and kept within the Integer's range, so that a
  /// damaged size (near the integer's limits) gives a far-off start instead of an overflow.
  static vcl::Integer CentredStart(vcl::Integer AStart, vcl::Integer AExtent, vcl::Integer ASize) noexcept;
  /// Bottom - Top; Right - Left.
  static vcl::Integer Height(const vcl::TRect& R) noexcept { return R.Bottom - R.Top; }
  static vcl::Integer Width(const vcl::TRect& R) noexcept { return R.Right - R.Left; }
  /// Constructors: a point; a rectangle from its corners, its edges, or its top-left and size.
  static vcl::TPoint SetPoint(vcl::Integer X, vcl::Integer Y) noexcept { return {X, Y}; }
  static vcl::TRect SetPoint(vcl::TPoint ATopLeft, vcl::TPoint ABottomRight) noexcept {
    return {ATopLeft.X, ATopLeft.Y, ABottomRight.X, ABottomRight.Y};
  }
  static vcl::TRect SetRect(vcl::Integer ALeft, vcl::Integer ATop, vcl::Integer ARight, vcl::Integer ABottom) noexcept {
    return {ALeft, ATop, ARight, ABottom};
  }
  static vcl::TRect Bounds(vcl::Integer ALeft, vcl::Integer ATop, vcl::Integer AWidth, vcl::Integer AHeight) noexcept {
    return {ALeft, ATop, ALeft + AWidth, ATop + AHeight};
  }
  /// The null point (0, 0); the second form also sets P to it.
  static vcl::TPoint NullPoint() noexcept { return {0, 0}; }
  static vcl::TPoint NullPoint(vcl::TPoint& P) noexcept { return P = vcl::TPoint{0, 0}; }
  /// The null rectangle (0, 0, 0, 0).
  static vcl::TRect Null() noexcept { return {}; }
  /// P2 - P1.
  static vcl::TPoint Shift(vcl::TPoint P1, vcl::TPoint P2) noexcept { return {P2.X - P1.X, P2.Y - P1.Y}; }
  /// Left and Top decrease, Right and Bottom increase by Delta.
  static void Grow(vcl::TRect& R, vcl::Integer Delta) noexcept;
  /// All four coordinates offset (RelativeMove is the same).
  static void MoveBy(vcl::TRect& R, vcl::Integer DeltaX, vcl::Integer DeltaY) noexcept;
  static void RelativeMove(vcl::TRect& R, vcl::Integer DX, vcl::Integer DY) noexcept { MoveBy(R, DX, DY); }
  /// The rectangle offset by ADelta; the point offset by DeltaX, DeltaY.
  static void MoveBy(vcl::TRect& R, vcl::TPoint ADelta) noexcept { MoveBy(R, ADelta.X, ADelta.Y); }
  static void MoveBy(vcl::TPoint& P, vcl::Integer DeltaX, vcl::Integer DeltaY) noexcept {
    P.X += DeltaX;
    P.Y += DeltaY;
  }
  /// Offset along one axis.
  static void MoveByHorz(vcl::TRect& R, vcl::Integer DeltaX) noexcept { MoveBy(R, DeltaX, 0); }
  static void MoveByVert(vcl::TRect& R, vcl::Integer DeltaY) noexcept { MoveBy(R, 0, DeltaY); }
  static void MoveByHorz(vcl::TPoint& P, vcl::Integer DeltaX) noexcept { P.X += DeltaX; }
  static void MoveByVert(vcl::TPoint& P, vcl::Integer DeltaY) noexcept { P.Y += DeltaY; }
  /// The left (top) edge moved to X (Y); the width (height) kept.
  static void MoveHorz(vcl::TRect& R, vcl::Integer X) noexcept { MoveBy(R, X - R.Left, 0); }
  static void MoveVert(vcl::TRect& R, vcl::Integer Y) noexcept { MoveBy(R, 0, Y - R.Top); }
  /// The top-left corner moved to X, Y; the size kept.
  static void MoveTo(vcl::TRect& R, vcl::Integer X, vcl::Integer Y) noexcept;
  /// P lies strictly inside R (a point on an edge does not).
  static bool Point(const vcl::TRect& R, vcl::TPoint P) noexcept;
  /// All four coordinates 0.
  static bool IsNull(const vcl::TRect& R) noexcept { return R == vcl::TRect{}; }
  /// Width and height 0.
  static bool IsNullSize(const vcl::TRect& R) noexcept { return Width(R) == 0 && Height(R) == 0; }
  /// Right >= Left and Bottom >= Top.
  static bool IsValid(const vcl::TRect& R) noexcept { return R.Right >= R.Left && R.Bottom >= R.Top; }
  /// Every rectangle valid (none: true).
  static bool AreValid(std::span<const vcl::TRect> ARects) noexcept {
    return std::all_of(ARects.begin(), ARects.end(), [](const vcl::TRect& R) { return IsValid(R); });
  }
  /// Width equals height.
  static bool IsSquare(const vcl::TRect& R) noexcept { return Width(R) == Height(R); }
  /// Equal in all four coordinates.
  static bool Compare(const vcl::TRect& R1, const vcl::TRect& R2) noexcept { return R1 == R2; }
  /// R1 lies within R2; edges may coincide.
  static bool Include(const vcl::TRect& R1, const vcl::TRect& R2) noexcept;
  /// The common part (max Left, max Top, min Right, min Bottom); the null rectangle when that is
  /// not valid.
  static vcl::TRect Intersection(const vcl::TRect& R1, const vcl::TRect& R2) noexcept;
  /// The intersection is not the null rectangle: rectangles sharing only an edge intersect.
  static bool IsIntersection(const vcl::TRect& R1, const vcl::TRect& R2) noexcept;
  /// (Left + Width div 2, Top + Height div 2).
  static vcl::TPoint CentralPoint(const vcl::TRect& R) noexcept;
  /// AControl's bounds in screen coordinates (through its parent). Raises EAssertionFailed for a
  /// control without parent.
  static vcl::TRect AbsoluteBoundsRect(vcl::TControl* AControl);
  /// R lies within the work area of one of the monitors.
  static bool IsRectInAnyMonitor(const vcl::TRect& R);
  /// The work area of the monitor the screen's active form is on (most of it); without an active
  /// form the primary monitor's.
  static vcl::TRect GetScreenBounds();
  /// The work area of monitor AMonitorIndex; raises EListError outside the monitors.
  static vcl::TRect GetScreenBounds(vcl::Integer AMonitorIndex);
  /// Left and top of the active form's monitor; (0, 0) without an active form.
  static vcl::TPoint GetMonitorLeftTopPoint();
  /// The top-left corner of the primary monitor's work area.
  static vcl::TPoint GetPrimaryMonitorZeroPoint();
  /// The top-left corner for a pop-up of AWidth x AHeight next to AControlRect: the first of
  /// twelve places that lies on a monitor's work area (below, right, below right-aligned, left,
  /// above, right bottom-aligned, above right-aligned, left bottom-aligned, then below, above,
  /// right and left centred on the work area of the active form's monitor), moved by the work
  /// area's offset within its monitor when AShifted; the work area's centre for the null
  /// rectangle or when nothing fits (a place beyond the integer's range fits nowhere).
  static vcl::TPoint GetHappyPosition(const vcl::TRect& AControlRect, vcl::Integer AWidth, vcl::Integer AHeight,
                                      bool AShifted);
};

class CFxColor {
 public:
  CFxColor() = delete;

  /// Red, green and blue from bits 0-7, 8-15, 16-23 (system colours are not resolved).
  static void DecodeColor(vcl::TColor AColor, vcl::Byte& ARed, vcl::Byte& ABlue, vcl::Byte& AGreen) noexcept;
  /// The colour of the components; a component of 255 or more counts as 255.
  static vcl::Integer EncodeColor(vcl::Integer ARed, vcl::Integer ABlue, vcl::Integer AGreen) noexcept;
  /// White for a dark AColor ((red + blue + green * 1.5) / 3 below 86), else black.
  static vcl::Integer FontColorForBackColor(vcl::TColor AColor) noexcept;
  /// APercent of AColor1 over AColor2, per component c2 + floor((c1 - c2) / 100 * APercent) in
  /// 0..255; exactly 50 gives (c1 + c2) div 2. System colours are resolved.
  static vcl::TColor BlendColors(vcl::TColor AColor1, vcl::TColor AColor2, vcl::Integer APercent) noexcept;
  /// Hue, saturation and luminance as fractions 0..1 (hue = angle / 360).
  static void ConvertRGB2HSL(vcl::Byte ARed, vcl::Byte AGreen, vcl::Byte ABlue, double& AHue, double& ASaturation,
                             double& ALuminance) noexcept;
  /// The inverse of ConvertRGB2HSL, components rounded.
  static void ConvertHSL2RGB(double AHue, double ASaturation, double ALuminance, vcl::Byte& ARed, vcl::Byte& AGreen,
                             vcl::Byte& ABlue) noexcept;
  /// Black on light colours (luminance 0.3 R + 0.59 G + 0.11 B above 127.5) and on clDefault,
  /// white on dark ones.
  static vcl::TColor GetVisibleContrastColor(vcl::TColor ABackGroundColor) noexcept;
  /// The style colour whose name without the "sc" prefix is AColorStr, case ignored ("panel" or
  /// "Panel" give scPanel); scEdit for any other text (vcl::StyleColorFromName).
  static vcl::TStyleColor StringToStyleColor(vcl::StringView AColorStr) noexcept {
    return vcl::StyleColorFromName(AColorStr);
  }
};

/// Measurements under the style in use. The visual layer draws the system look (vcl::TCustomStyle):
/// texts are measured in the canvas font and the tab body is the face colour.
class CFxTheme {
 public:
  CFxTheme() = delete;

  /// TextHeightEx of "Wg" on a single line. Raises EAssertionFailed when styles are off.
  static vcl::Integer TextHeight(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails);
  /// The height of AText with ATextFlags as the style measures it for ADetails on ACanvas.
  /// Raises EAssertionFailed when the measurement fails.
  static vcl::Integer TextHeightEx(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails,
                                   vcl::StringView AText, vcl::TTextFormat ATextFlags);
  /// The extent of AText with ATextFlags as the system look measures it for ADetails on ACanvas
  /// (its font), in AExtent; whether it could be measured (not without a canvas).
  static bool GetThemeTextExtent(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails,
                                 vcl::StringView AText, vcl::TTextFormat ATextFlags, vcl::TRect& AExtent);
  /// The colour of the style's tab body, measured once on a bitmap and kept until ResetTabSheetColor.
  static vcl::TColor GetTabSheetColor();
  /// Drops the kept tab-sheet colour (after a change of style).
  static void ResetTabSheetColor() noexcept;
  /// Whether a parent of AControl, walking up from its parent, is a tab sheet whose tab is visible.
  /// Raises EAssertionFailed for null.
  static bool CheckTabSheetParent(vcl::TWinControl* AControl);
  /// Under the system look on a system that gives tab captions too little room (Windows Vista and
  /// later: QRLSystem::GetWindowsVersion), with styles on, every caption of APageControl ends in two
  /// no-break spaces (added once); otherwise captions ending in a no-break space lose their last
  /// two characters. Raises EAssertionFailed for a null page control.
  static void UpdateTabsCaption(project::IQvZefaStyleManagerACe* AStylesManager, qvcl::TQVclPageControl* APageControl);
};

/// Questions about a control that walk its owners and parents.
class TControlHelper {
 public:
  TControlHelper() = delete;
  /// The interface I of AControl (a control implements what it derives from); when AControl has
  /// none, searched the same way on its owner (when that is a control), then on its parent. Null
  /// when none has it, and for null.
  template <class I>
  static I* FindInterface(vcl::TControl* AControl) {
    for (vcl::TControl* c = AControl; c; c = c->Parent()) {
      if (auto* found = dynamic_cast<I*>(c)) return found;
      if (auto* owner = dynamic_cast<vcl::TControl*>(c->Owner()); owner && owner != c->Parent())
        if (I* byOwner = FindInterface<I>(owner)) return byOwner;
    }
    return nullptr;
  }
  /// Whether AControl's caption is its own (it belongs in a stored form): True unless an action
  /// link supplies it.
  static bool IsCaptionStored(vcl::TControl* AControl);
  /// When AAction is a custom action, AControl's Enabled becomes the action's; with
  /// AOnlyWhenEnabled a control that is already disabled is left alone. Nothing for other actions.
  static void SetEnabledFromAction(vcl::TControl* AControl, vcl::TBasicAction* AAction, bool AOnlyWhenEnabled);
};

/// Drawing on a canvas what the class library's canvas draws with a turned font.
class TCanvasHelper {
 public:
  TCanvasHelper() = delete;
  /// AText in ACanvas's font, transparently, turned AOrientation tenths of a degree
  /// anticlockwise about X, Y, the top-left of its first cell: 900 reads upwards with the text's
  /// top to the left of X, 2700 downwards with its top to the right, 1800 upside down. The
  /// canvas's brush style and font orientation are as before afterwards. Nothing for an empty text.
  static void AngleTextOut(vcl::TCanvas* ACanvas, vcl::Integer AOrientation, vcl::Integer X, vcl::Integer Y,
                           vcl::StringView AText);
  /// AText in ACanvas's font turned AAngle tenths of a degree about X, Y, over the canvas's brush
  /// as TextOut paints it (nothing under a clear brush); the canvas's font is as before afterwards.
  static void RotatedTextOut(vcl::TCanvas* ACanvas, vcl::Integer X, vcl::Integer Y, vcl::Integer AAngle,
                             vcl::StringView AText);
};

/// Condensed text: a lighter copy drawn one pixel to the right of the text (35 % of the font colour
/// over the pixel at the text's origin) makes small text look fuller. Bold text gets no copy. The
/// text itself is drawn transparently; the canvas's brush and font are as before afterwards.
class CFxCanvas {
 public:
  CFxCanvas() = delete;

  static void TextOutCondens(vcl::TCanvas* ACanvas, vcl::Integer AX, vcl::Integer AY, vcl::StringView AText);
  /// The same in ARect by ATextFormat (the copy in ARect moved one pixel right); the pixel at
  /// ARect's top-left gives the copy's colour. With tfWordBreak (and no tfSingleLine) the text
  /// breaks into the lines ARect's width leaves room for, from its top (centred with
  /// tfVerticalCenter).
  static void TextRectCondens(vcl::TCanvas* ACanvas, const vcl::TRect& ARect, vcl::StringView AText,
                              vcl::TTextFormat ATextFormat);
  /// Turned text (TCanvasHelper::AngleTextOut), never bold; the copy one pixel beside it in the
  /// text's reading direction (AAngle 676..1125: below; 226..675: right and below; -224..225:
  /// right; -674..-225: right and above; -1124..-675: above; other angles: none).
  static void AngleTextOutCondens(vcl::TCanvas* ACanvas, vcl::Integer AAngle, vcl::Integer AX, vcl::Integer AY,
                                  vcl::StringView AText);
};

}  // namespace qcl
