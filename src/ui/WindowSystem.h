// The window-system seam of the visual layer: what the controls need of the system that shows
// their windows, and what that system reports back. The controls (Controls.h, Forms.h) own all
// state and behaviour; a window system only shows windows, paints through a paint device, measures
// text and hands over input, time, the clipboard and the screen.
//
// Two implementations: the headless one (HeadlessWindows.h), for tests and runs without a display,
// and the Qt one, a plugin library of its own that LoadNativeWindowSystem loads with dlopen only
// when a display exists. The plugin knows nothing of the controls: everything crosses this seam as
// the plain records and abstract interfaces below, so the plugin needs no symbol of the platform.
//
//   vcl::THeadlessWindowSystem headless;
//   vcl::TScopedWindowSystem installed(&headless);   // controls now create their windows there
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "ui/Geometry.h"
#include "ui/Messages.h"

namespace vcl {

/// A colour as the system takes it: 0x00BBGGRR.
using TColorRef = uint32_t;

enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
/// How a pen combines with what is on the device (the binary raster operations, in their order).
enum TPenMode {
  pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
  pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor
};
enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };
/// Font style bits.
constexpr Byte fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8;

struct TPenSpec {
  TColorRef Color = 0;
  Integer Width = 1;
  TPenStyle Style = psSolid;
  TPenMode Mode = pmCopy;
};

struct TBrushSpec {
  TColorRef Color = 0xFFFFFF;
  TBrushStyle Style = bsSolid;
};

struct TFontSpec {
  String Name = u"Tahoma";
  Integer PixelHeight = 11;  ///< the character height (em) in pixels, always positive
  Byte Style = 0;            ///< fsBold | fsItalic | ...
  TColorRef Color = 0;
  /// The angle of the text's base line in tenths of a degree, anticlockwise; the text turns about
  /// its origin (the top-left of its first cell). Extents and metrics never depend on it.
  Integer Orientation = 0;
  bool operator==(const TFontSpec&) const = default;
};

struct TFontMetrics {
  Integer Height = 0;  ///< ascent + descent: the height of a line of text
  Integer Ascent = 0;
  Integer Descent = 0;
  Integer AveCharWidth = 0;
  Integer MaxCharWidth = 0;  ///< the advance of the font's widest character
  Integer InternalLeading = 0;
  Integer ExternalLeading = 0;
};

/// An image in memory: Width x Height pixels, rows from the top, 4 bytes a pixel in the order red,
/// green, blue, alpha (255 opaque, 0 fully transparent).
struct TPixelBuffer {
  Integer Width = 0;
  Integer Height = 0;
  std::vector<uint8_t> Pixels;

  /// Resizes to AWidth x AHeight (negative counts as 0), every pixel AFill (0xAABBGGRR: red in
  /// the low byte, as in memory).
  void Resize(Integer AWidth, Integer AHeight, uint32_t AFill = 0xFFFFFFFF) {
    Width = AWidth > 0 ? AWidth : 0;
    Height = AHeight > 0 ? AHeight : 0;
    Pixels.resize(static_cast<size_t>(Width) * static_cast<size_t>(Height) * 4);
    for (size_t i = 0; i < Pixels.size(); i += 4)
      for (int b = 0; b < 4; ++b) Pixels[i + b] = static_cast<uint8_t>(AFill >> (8 * b));
  }
  /// The pixel at X, Y as 0x00BBGGRR (alpha dropped); 0 outside.
  TColorRef Pixel(Integer X, Integer Y) const noexcept {
    if (X < 0 || Y < 0 || X >= Width || Y >= Height) return 0;
    const uint8_t* p = &Pixels[(static_cast<size_t>(Y) * Width + X) * 4];
    return p[0] | (p[1] << 8) | (static_cast<TColorRef>(p[2]) << 16);
  }
  /// The alpha of the pixel at X, Y; 0 outside.
  uint8_t Alpha(Integer X, Integer Y) const noexcept {
    if (X < 0 || Y < 0 || X >= Width || Y >= Height) return 0;
    return Pixels[(static_cast<size_t>(Y) * Width + X) * 4 + 3];
  }
};

/// Where painting goes: a window being painted, a bitmap, or a recording. Coordinates are logical:
/// the device adds its origin. Pixels outside the clip rectangle, or inside an excluded one, are
/// never touched. Lines leave out their end point; rectangles cover Left..Right-1, Top..Bottom-1.
class IPaintDevice {
 public:
  virtual ~IPaintDevice() = default;

  /// Moves the logical origin: logical (0, 0) lands on device point AOrigin.
  virtual void SetOrigin(TPoint AOrigin) = 0;
  virtual TPoint Origin() const = 0;
  /// Restricts painting to R (logical, at the present origin); replaces the exclusions too.
  virtual void SetClipRect(const TRect& R) = 0;
  /// Leaves R out of the painted area until the next SetClipRect.
  virtual void ExcludeClipRect(const TRect& R) = 0;
  /// Narrows the clip to its common part with R (logical).
  virtual void IntersectClipRect(const TRect& R) = 0;
  /// The clip rectangle in logical coordinates.
  virtual TRect ClipBox() const = 0;
  /// Saves the origin and the clip; RestoreState brings back the last saved ones.
  virtual void SaveState() = 0;
  virtual void RestoreState() = 0;

  /// Fills R with the brush; nothing for bsClear.
  virtual void FillRect(const TRect& R, const TBrushSpec& Brush) = 0;
  /// A line from AFrom to ATo without the end point.
  virtual void Line(TPoint AFrom, TPoint ATo, const TPenSpec& Pen) = 0;
  /// Outline with the pen, inside with the brush (Right and Bottom outside).
  virtual void Rectangle(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) = 0;
  virtual void RoundRect(const TRect& R, Integer RX, Integer RY, const TPenSpec& Pen, const TBrushSpec& Brush) = 0;
  virtual void Ellipse(const TRect& R, const TPenSpec& Pen, const TBrushSpec& Brush) = 0;
  /// A closed polygon: filled (alternate rule) with the brush, outlined with the pen.
  virtual void Polygon(const std::vector<TPoint>& Points, const TPenSpec& Pen, const TBrushSpec& Brush) = 0;
  /// Text with its cell's top-left at At; with AOpaque the cells are first filled with it; with
  /// AClip nothing is painted outside that rectangle.
  virtual void Text(TPoint At, StringView AText, const TFontSpec& Font, const TBrushSpec* AOpaque,
                    const TRect* AClip) = 0;
  /// ASource of AImage stretched onto ADest; alpha blends.
  virtual void DrawImage(const TRect& ADest, const TPixelBuffer& AImage, const TRect& ASource) = 0;
  /// Copies ASource of this device into AImage (resized to fit); False when the device cannot be
  /// read (a window of a real window system).
  virtual bool ReadPixels(const TRect& ASource, TPixelBuffer& AImage) = 0;

  /// The size of AText in AFont: width of the advance, height of a line.
  virtual TSize TextExtent(const TFontSpec& Font, StringView AText) = 0;
  virtual TFontMetrics Metrics(const TFontSpec& Font) = 0;
};

/// A window as the controls ask for it.
struct TWindowSpec {
  HWND Parent = 0;        ///< 0: a top-level window
  HWND Owner = 0;         ///< a top-level window's owner (stays above it, goes with it); 0: none
  TRect Bounds;           ///< in the parent's client coordinates (screen coordinates at top level)
  TRect ClientRect;       ///< the client area inside Bounds, in window coordinates
  Cardinal Style = 0;     ///< WS_ bits
  Cardinal ExStyle = 0;   ///< WS_EX_ bits
  String Caption;
  String Name;            ///< the control's name, for logs
};

/// Input of a mouse: where (client coordinates of the window it is reported for) and what. A pan
/// (a finger or a touch pad dragging the content) begins, moves and ends at Pos.
enum class TMouseAction { Move, Down, Up, Wheel, Leave, PanBegin, Pan, PanEnd };
enum TMouseButton { mbLeft, mbRight, mbMiddle };
/// Shift state bits of input.
constexpr Word ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64;
using TShiftState = Word;

struct TMouseInput {
  TMouseAction Action = TMouseAction::Move;
  TMouseButton Button = mbLeft;
  TPoint Pos;                  ///< client coordinates of the window the input is reported for
  TShiftState Shift = 0;
  Integer WheelDelta = 0;      ///< multiples of WHEEL_DELTA for one notch, positive away from the user
};

/// What a window system reports to the controls. Implemented by the visual layer; the calls never
/// raise (a failing handler is reported by the application and the input is dropped).
class IWindowHost {
 public:
  virtual ~IWindowHost() = default;
  /// Paint AWindow's AUpdate (window coordinates) now on ADevice, whose origin is the window's
  /// top-left corner and whose clip is already the visible part of the window.
  virtual void PaintWindow(HWND AWindow, IPaintDevice& ADevice, const TRect& AUpdate) = 0;
  virtual void MouseInput(HWND AWindow, const TMouseInput& AInput) = 0;
  /// A key pressed (ADown) or released; AKey a VK_ code.
  virtual void KeyInput(HWND AWindow, Word AKey, bool ADown, TShiftState AShift) = 0;
  /// A character typed.
  virtual void CharInput(HWND AWindow, Char AChar) = 0;
  /// The user resized a top-level window to the client size ASize.
  virtual void WindowResized(HWND AWindow, TSize ASize) = 0;
  /// The user asked to close a top-level window.
  virtual void CloseRequested(HWND AWindow) = 0;
  /// The application's windows got (AActive) or lost the activation to another program's.
  virtual void ApplicationActivated(bool AActive) = 0;
  /// The moment asked for with WakeAfter has come.
  virtual void Wake() = 0;
};

/// The sides of a window a resize by the border moves (bits; a corner is two of them).
enum TWindowEdge : Integer { weLeft = 1, weTop = 2, weRight = 4, weBottom = 8 };

/// The window system under the controls.
class IWindowSystem {
 public:
  virtual ~IWindowSystem() = default;
  /// "headless", "qt".
  virtual String Name() const = 0;
  /// The controls' side; null detaches it.
  virtual void SetHost(IWindowHost* AHost) = 0;

  /// A window for the handle AWindow (chosen by the controls), hidden at first.
  virtual void CreateWindow(HWND AWindow, const TWindowSpec& ASpec) = 0;
  virtual void DestroyWindow(HWND AWindow) = 0;
  /// New bounds and client rectangle (see TWindowSpec).
  virtual void SetWindowBounds(HWND AWindow, const TRect& ABounds, const TRect& AClient) = 0;
  virtual void ShowWindow(HWND AWindow, bool AVisible) = 0;
  virtual void SetWindowText(HWND AWindow, StringView AText) = 0;
  /// Keyboard focus of the system goes to AWindow (0: none).
  virtual void SetFocus(HWND AWindow) = 0;
  /// The part R (window coordinates) of AWindow needs painting; the system calls PaintWindow for it
  /// later, or when the controls call UpdateWindow.
  virtual void InvalidateRect(HWND AWindow, const TRect& R) = 0;
  /// Paints AWindow's part R through PaintWindow before returning.
  virtual void UpdateWindow(HWND AWindow, const TRect& R) = 0;
  /// Moves the pixels of AScroll (window coordinates, clipped to AClip) by ADX, ADY. The controls
  /// invalidate what is uncovered.
  virtual void ScrollWindow(HWND AWindow, Integer ADX, Integer ADY, const TRect& AScroll, const TRect& AClip) = 0;
  /// The caret of AWindow: R in client coordinates; AVisible false or an empty R hides it.
  virtual void SetCaret(HWND AWindow, const TRect& R, bool AVisible) = 0;
  /// Shows a hint text at APos (screen coordinates); an empty text hides it.
  virtual void ShowHint(TPoint APos, StringView AText) = 0;
  /// The mouse pointer over every window of the application: a TCursor value of the controls
  /// (0 the system's own, -11 the hourglass). A system without pointers ignores it.
  virtual void SetScreenCursor(Integer ACursor) {}
  /// The mouse pointer over AWindow from now on: a TCursor value of the controls (0 the system's
  /// own, -14 the horizontal split). A system without pointers ignores it.
  virtual void SetWindowCursor(HWND AWindow, Integer ACursor) {}
  /// A top-level window is shown normal (0), minimised (1) or maximised (2); True when the window
  /// system did it (it keeps the normal bounds and sizes the window), False when it has no window
  /// states and the form sizes itself.
  virtual bool SetWindowState(HWND AWindow, Integer AState) { return false; }
  /// The style bits of a top-level window changed (WS_EX_STYLEDFRAME: the window is shown whole,
  /// frame included, without the window system's frame); bounds and client rectangle follow with
  /// SetWindowBounds. A system without frames ignores it.
  virtual void SetWindowStyle(HWND AWindow, Cardinal AStyle, Cardinal AExStyle) {}
  /// True when a window manager frames every top-level window with a caption (title, buttons and
  /// borders outside its client area): no window then gets a frame painted by the controls
  /// (SetStyledFrame does nothing), so every dialog has the frame of the user's desktop.
  virtual bool FramesCaptionedWindows() { return false; }
  /// The user pressed the caption of a window whose frame the controls paint: the window system
  /// moves the window with the mouse until the button is released. A system without a mouse
  /// ignores it.
  virtual void BeginMoveWindow(HWND AWindow) {}
  /// The user pressed the border of such a window at AEdges (TWindowEdge bits: the side or the two
  /// sides of a corner): True when the window system resizes the window with the mouse until the
  /// button is released (the new size comes back through IWindowHost::WindowResized); False when
  /// it cannot, and the form follows the drag itself.
  virtual bool BeginResizeWindow(HWND AWindow, Integer AEdges) { return false; }

  /// Milliseconds of a steady clock.
  virtual Cardinal TickCount() = 0;
  /// Calls IWindowHost::Wake once AMilliseconds from now (replacing an earlier request).
  virtual void WakeAfter(Cardinal AMilliseconds) = 0;
  /// Delivers what the system has for the controls (input, paints). Without AWait: True when
  /// something was delivered (a system that cannot tell answers False). With AWait, blocks until
  /// something came and returns True; False when nothing is left and nothing can come any more.
  virtual bool ProcessEvents(bool AWait) = 0;

  virtual String ClipboardText() = 0;
  virtual bool HasClipboardText() = 0;
  virtual void SetClipboardText(StringView AText) = 0;

  /// The whole screen and the part of it free for windows (without panels).
  virtual TRect ScreenRect() = 0;
  virtual TRect WorkArea() = 0;
  /// The monitors: their number (at least 1), and monitor AIndex's bounds and work area in the
  /// coordinates of the whole desktop; monitor 0 is the primary one. A system that knows one
  /// screen answers with ScreenRect and WorkArea.
  virtual Integer MonitorCount() { return 1; }
  virtual TRect MonitorBounds(Integer AIndex) { return AIndex == 0 ? ScreenRect() : TRect{}; }
  virtual TRect MonitorWorkArea(Integer AIndex) { return AIndex == 0 ? WorkArea() : TRect{}; }
  virtual Integer PixelsPerInch() = 0;
  /// The frame around a top-level window's client area: left, top (with the caption), right, bottom.
  virtual TRect FrameInsets() = 0;
  /// A device for measuring text outside of painting.
  virtual IPaintDevice& MeasureDevice() = 0;
  /// A device painting onto AImage (which must outlive it).
  virtual std::unique_ptr<IPaintDevice> NewImageDevice(TPixelBuffer& AImage) = 0;
};

/// The installed window system; null when none is installed.
IWindowSystem* WindowSystem() noexcept;
/// Installs AValue (null: none) and returns the one installed before. Windows already created
/// stay with the system that made them; install before creating any.
IWindowSystem* SetWindowSystem(IWindowSystem* AValue) noexcept;

/// Installs a window system for the life of a scope.
class TScopedWindowSystem {
 public:
  explicit TScopedWindowSystem(IWindowSystem* AValue) : FPrevious(SetWindowSystem(AValue)) {}
  ~TScopedWindowSystem() { SetWindowSystem(FPrevious); }
  TScopedWindowSystem(const TScopedWindowSystem&) = delete;
  TScopedWindowSystem& operator=(const TScopedWindowSystem&) = delete;

 private:
  IWindowSystem* FPrevious;
};

/// The switch that lets a process show windows on Qt's invisible platforms ("offscreen",
/// "minimal"): set to 1 by test programs that drive such windows, never by a user's session.
inline constexpr char kOffscreenWindowsSwitch[] = "MIRVANE_OFFSCREEN_WINDOWS";

/// True when a display a user can see is there for real windows. QT_QPA_PLATFORM (its first name,
/// options after ":" ignored) decides when set: "xcb" needs DISPLAY, "wayland" WAYLAND_DISPLAY,
/// the invisible platforms "offscreen" and "minimal" count only with MIRVANE_OFFSCREEN_WINDOWS=1
/// (nobody would see the window a user is asked to answer), any other platform counts. Without
/// it, DISPLAY or WAYLAND_DISPLAY must be set. When False, AWhyNot (may be null) gets the reason.
bool DisplayAvailable(String* AWhyNot = nullptr);

/// The real window system: the plugin library named by MIRVANE_WINDOW_PLUGIN, else
/// "libMirvaneQtWindows.so" (searched the loader's usual way), loaded on the first call and kept.
/// Returns null, with AError telling why, when no display is available (see DisplayAvailable; the
/// plugin is then never loaded) or the plugin cannot be loaded or started. Never raises.
IWindowSystem* LoadNativeWindowSystem(String& AError);

/// The entry point a window-system plugin exports under the name "MirvaneCreateWindowSystem": a
/// new window system (owned by the caller, kept to the end of the process), or null with a message
/// (UTF-8, at most AErrorSize bytes with the terminating zero) in AError.
using TCreateWindowSystemFunc = IWindowSystem* (*)(char* AError, int AErrorSize);

}  // namespace vcl
