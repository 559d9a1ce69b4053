// The headless window system: windows without a display, for tests and for runs where no display
// exists. Every top-level window paints into RGBA pixels of its client area (the raster device,
// with deterministic font metrics) and every paint operation is written into a log at the same
// time; time is a virtual clock that moves only when told to (or when a modal loop has nothing else
// to wait for); input is scripted: each step is queued and delivered, one at a time, when the
// message loop asks the system for events.
//
//   vcl::THeadlessWindowSystem ws;
//   vcl::TScopedWindowSystem installed(&ws);
//   ... create and show a form ...
//   ws.Click(button->Handle(), {5, 5});
//   vcl::Application()->ProcessMessages();      // the click arrives, then the windows paint
//   EXPECT_EQ(ws.PixelAt(grid->Handle(), {1, 1}), 0xFFFFFF);
//   ws.Advance(500);                             // half a second later: timers due fire
//
// Log lines are "<window name>: <operation>" with the recording device's operation texts
// (PaintDevices.h), and "ScrollWindow <dx>,<dy>". The paint log and the window events keep the
// latest entries only (kLogLimit each), so a long headless run does not grow without bound. Main
// thread only.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <vector>

#include "ui/PaintDevices.h"
#include "ui/WindowSystem.h"

namespace vcl {

class THeadlessWindowSystem : public IWindowSystem {
 public:
  THeadlessWindowSystem();
  ~THeadlessWindowSystem() override;
  THeadlessWindowSystem(const THeadlessWindowSystem&) = delete;
  THeadlessWindowSystem& operator=(const THeadlessWindowSystem&) = delete;

  // --- the virtual clock
  /// Moves the clock on by AMilliseconds (timers that became due fire on the next message loop).
  void Advance(Cardinal AMilliseconds) noexcept { FClock += AMilliseconds; }

  // --- scripted input, in client coordinates of the window named
  void MouseMove(HWND AWindow, TPoint APos, TShiftState AShift = 0);
  void MouseDown(HWND AWindow, TPoint APos, TMouseButton AButton = mbLeft, TShiftState AShift = 0);
  void MouseUp(HWND AWindow, TPoint APos, TMouseButton AButton = mbLeft, TShiftState AShift = 0);
  /// The mouse leaves the top-level window holding AWindow.
  void MouseLeave(HWND AWindow);
  /// A move there, a press and a release.
  void Click(HWND AWindow, TPoint APos, TMouseButton AButton = mbLeft);
  /// Two clicks 50 ms apart.
  void DoubleClick(HWND AWindow, TPoint APos);
  /// ANotches of the wheel (WHEEL_DELTA each; positive away from the user).
  void Wheel(HWND AWindow, TPoint APos, Integer ANotches, TShiftState AShift = 0);
  /// A pan from AFrom through APoints: it begins at AFrom, moves to each point and ends at the last.
  void Pan(HWND AWindow, TPoint AFrom, const std::vector<TPoint>& APoints);
  void KeyDown(Word AKey, TShiftState AShift = 0);
  void KeyUp(Word AKey, TShiftState AShift = 0);
  /// A press and a release of AKey, with the modifiers of AShift pressed before it and released after.
  void PressKey(Word AKey, TShiftState AShift = 0);
  /// The characters of AText, one character input each.
  void TypeText(StringView AText);
  /// The user switches to another program (AActive False) or back to this one.
  void SwitchApplication(bool AActive);
  /// The user asks to close, or resizes, a top-level window.
  void RequestClose(HWND AWindow);
  void ResizeByUser(HWND AWindow, TSize AClientSize);
  /// An input step that only lets AMilliseconds pass.
  void Wait(Cardinal AMilliseconds);
  /// Input steps not delivered yet.
  size_t PendingInput() const noexcept { return FInput.size(); }

  // --- what can be looked at
  /// The most entries the paint log and the window events keep: past it the older half of the log
  /// is dropped.
  static constexpr size_t kLogLimit = size_t{1} << 16;
  /// The paint operations so far (the latest kLogLimit at most).
  const std::vector<String>& PaintLog() const noexcept { return FLog; }
  void ClearPaintLog() { FLog.clear(); }
  /// The colour at APos (client coordinates) of AWindow as painted on its top-level window; 0 outside.
  TColorRef PixelAt(HWND AWindow, TPoint APos) const;
  /// The pixels of a top-level window's client area; null for no top-level window.
  const TPixelBuffer* Surface(HWND ATopLevel) const;
  /// The hint showing (empty: none) and where.
  const String& HintText() const noexcept { return FHint; }
  TPoint HintPos() const noexcept { return FHintPos; }
  /// The caret as last set: its window (0: none), rectangle (client coordinates) and visibility.
  HWND CaretWindow() const noexcept { return FCaretWindow; }
  TRect CaretRect() const noexcept { return FCaretRect; }
  bool CaretShown() const noexcept { return FCaretShown; }
  /// The pointer last set over AWindow (0: the system's own).
  Integer WindowCursor(HWND AWindow) const;
  void SetWindowCursor(HWND AWindow, Integer ACursor) override;
  /// The window the system gave the keyboard focus to.
  HWND SystemFocus() const noexcept { return FFocus; }
  /// Whether the window is shown, and its caption.
  bool IsShown(HWND AWindow) const;
  String WindowCaption(HWND AWindow) const;
  /// Window events in order: "create <name>", "show <name>", "hide <name>", "destroy <name>" (the
  /// latest kLogLimit at most).
  const std::vector<String>& WindowEvents() const noexcept { return FEvents; }
  /// The frame of top-level windows (8, 31, 8, 8 at first).
  void SetFrameInsets(const TRect& AValue) noexcept { FFrame = AValue; }

  // --- IWindowSystem
  String Name() const override { return u"headless"; }
  void SetHost(IWindowHost* AHost) override { FHost = AHost; }
  void CreateWindow(HWND AWindow, const TWindowSpec& ASpec) override;
  void DestroyWindow(HWND AWindow) override;
  void SetWindowBounds(HWND AWindow, const TRect& ABounds, const TRect& AClient) override;
  void ShowWindow(HWND AWindow, bool AVisible) override;
  void SetWindowText(HWND AWindow, StringView AText) override;
  void SetFocus(HWND AWindow) override { FFocus = AWindow; }
  void InvalidateRect(HWND AWindow, const TRect& R) override;
  void UpdateWindow(HWND AWindow, const TRect& R) override;
  void ScrollWindow(HWND AWindow, Integer ADX, Integer ADY, const TRect& AScroll, const TRect& AClip) override;
  void SetCaret(HWND AWindow, const TRect& R, bool AVisible) override;
  void ShowHint(TPoint APos, StringView AText) override;
  Cardinal TickCount() override { return FClock; }
  void WakeAfter(Cardinal AMilliseconds) override;
  bool ProcessEvents(bool AWait) override;
  String ClipboardText() override { return FClipboard; }
  bool HasClipboardText() override { return FHasClipboard; }
  void SetClipboardText(StringView AText) override;
  TRect ScreenRect() override { return FMonitors[0].Bounds; }
  TRect WorkArea() override { return FMonitors[0].WorkArea; }
  Integer MonitorCount() override { return static_cast<Integer>(FMonitors.size()); }
  TRect MonitorBounds(Integer AIndex) override;
  TRect MonitorWorkArea(Integer AIndex) override;
  /// A monitor of the headless desktop: its bounds and work area in desktop coordinates.
  struct TMonitorSpec {
    TRect Bounds;
    TRect WorkArea;
  };
  /// Replaces the monitors (the first is the primary one); an empty list keeps the one 1920 x 1080
  /// monitor with a 40-pixel panel at the bottom that the system starts with.
  void SetMonitors(std::vector<TMonitorSpec> AMonitors);
  /// 96 until SetPixelsPerInch gives the screen another resolution.
  Integer PixelsPerInch() override { return FPixelsPerInch; }
  void SetPixelsPerInch(Integer AValue) noexcept { FPixelsPerInch = AValue > 0 ? AValue : 96; }
  TRect FrameInsets() override { return FFrame; }
  IPaintDevice& MeasureDevice() override { return FMeasure; }
  std::unique_ptr<IPaintDevice> NewImageDevice(TPixelBuffer& AImage) override;

 private:
  std::vector<TMonitorSpec> FMonitors{{TRect{0, 0, 1920, 1080}, TRect{0, 0, 1920, 1040}}};
  Integer FPixelsPerInch = 96;
  struct TWin {
    HWND Parent = 0;
    TRect Bounds;
    TRect Client;  // in window coordinates
    bool Visible = false;
    String Name;
    String Caption;
    TRect Update;  // window coordinates
    TPixelBuffer Surface;  // top-level windows: the client area's pixels
    Integer Cursor = 0;
  };

  TWin* Find(HWND AWindow);
  const TWin* Find(HWND AWindow) const;
  /// Where the window's top-left lies on its top-level surface, the top-level window, and the part
  /// of the surface where it can be seen; false when it or a parent is hidden.
  bool Placement(HWND AWindow, TPoint& AOrigin, HWND& ATop, TRect& AVisible) const;
  /// Paints the window's update area when it can be seen; True when it painted.
  bool Paint(HWND AWindow);
  bool PaintAll();
  void Enqueue(std::function<void()> AStep) { FInput.push_back(std::move(AStep)); }
  /// Drops the older half of ALog once it holds more than kLogLimit entries.
  static void Bound(std::vector<String>& ALog);
  void AddEvent(String AEvent);

  IWindowHost* FHost = nullptr;
  std::map<HWND, TWin> FWindows;
  std::deque<std::function<void()>> FInput;
  std::vector<String> FLog;
  std::vector<String> FEvents;
  Cardinal FClock = 1000;
  Int64 FWakeAt = -1;
  HWND FFocus = 0;
  HWND FCaretWindow = 0;
  TRect FCaretRect;
  bool FCaretShown = false;
  String FHint;
  TPoint FHintPos;
  String FClipboard;
  bool FHasClipboard = false;
  TRect FFrame{8, 31, 8, 8};
  TPixelBuffer FMeasureImage;
  TRasterDevice FMeasure{FMeasureImage};
};

}  // namespace vcl
