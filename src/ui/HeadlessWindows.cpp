/*
 * Keeps a map of windows by handle and plays the part of a display for the host set through
 * SetHost. Scripted calls only queue closures; ProcessEvents runs one closure per call, and once
 * the queue is empty it paints every window with a pending update area, then lets a requested
 * wake-up come due. Painting and pixel reading both rely on Placement, which turns a child
 * window's position into coordinates on the surface of its top-level window, the only kind that
 * owns pixels. Window calls from the host change the map at once, but what they invalidate is
 * drawn later, except through UpdateWindow.
 */
#include "ui/HeadlessWindows.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

namespace vcl {

namespace {
String Num(Integer V) {
  const std::string s = std::to_string(V);
  return String(s.begin(), s.end());
}
}  // namespace

// The logs have their whole room from the start: a log that only ever trims its front never moves.
THeadlessWindowSystem::THeadlessWindowSystem() {
  FLog.reserve(kLogLimit + 1);
  FEvents.reserve(kLogLimit + 1);
}

// Uninstalls itself only while it is still the current system, so one installed since stays in
// place.
THeadlessWindowSystem::~THeadlessWindowSystem() {
  if (WindowSystem() == this) SetWindowSystem(nullptr);
}

// Null for an unknown handle. The pointer refers to a map node, so it survives the creation and
// removal of other windows but not the removal of its own.
THeadlessWindowSystem::TWin* THeadlessWindowSystem::Find(HWND AWindow) {
  auto it = FWindows.find(AWindow);
  return it == FWindows.end() ? nullptr : &it->second;
}

const THeadlessWindowSystem::TWin* THeadlessWindowSystem::Find(HWND AWindow) const {
  auto it = FWindows.find(AWindow);
  return it == FWindows.end() ? nullptr : &it->second;
}

// ---- scripted input -----------------------------------------------------------------------------

void THeadlessWindowSystem::MouseMove(HWND AWindow, TPoint APos, TShiftState AShift) {
  // The closure keeps the handle, not a TWin pointer, and looks it up on delivery: an earlier step
  // may have destroyed the window, and then this one does nothing.
  Enqueue([this, AWindow, APos, AShift] {
    if (FHost && Find(AWindow)) FHost->MouseInput(AWindow, {TMouseAction::Move, mbLeft, APos, AShift, 0});
  });
}

void THeadlessWindowSystem::MouseDown(HWND AWindow, TPoint APos, TMouseButton AButton, TShiftState AShift) {
  Enqueue([this, AWindow, APos, AButton, AShift] {
    if (FHost && Find(AWindow)) FHost->MouseInput(AWindow, {TMouseAction::Down, AButton, APos, AShift, 0});
  });
}

void THeadlessWindowSystem::MouseUp(HWND AWindow, TPoint APos, TMouseButton AButton, TShiftState AShift) {
  Enqueue([this, AWindow, APos, AButton, AShift] {
    if (FHost && Find(AWindow)) FHost->MouseInput(AWindow, {TMouseAction::Up, AButton, APos, AShift, 0});
  });
}

void THeadlessWindowSystem::MouseLeave(HWND AWindow) {
  Enqueue([this, AWindow] {
    if (FHost && Find(AWindow)) FHost->MouseInput(AWindow, {TMouseAction::Leave, mbLeft, {}, 0, 0});
  });
}

void THeadlessWindowSystem::Click(HWND AWindow, TPoint APos, TMouseButton AButton) {
  MouseMove(AWindow, APos);
  MouseDown(AWindow, APos, AButton);
  MouseUp(AWindow, APos, AButton);
}

// Queues six steps: move, down, up, the pause, down, up. The pause is a step of its own, so the
// clock moves between the two presses as they are delivered, not while the script is written.
void THeadlessWindowSystem::DoubleClick(HWND AWindow, TPoint APos) {
  Click(AWindow, APos);
  Wait(50);
  MouseDown(AWindow, APos);
  MouseUp(AWindow, APos);
}

void THeadlessWindowSystem::Wheel(HWND AWindow, TPoint APos, Integer ANotches, TShiftState AShift) {
  Enqueue([this, AWindow, APos, ANotches, AShift] {
    if (FHost && Find(AWindow))
      FHost->MouseInput(AWindow, {TMouseAction::Wheel, mbLeft, APos, AShift, ANotches * WHEEL_DELTA});
  });
}

void THeadlessWindowSystem::Pan(HWND AWindow, TPoint AFrom, const std::vector<TPoint>& APoints) {
  auto step = [this, AWindow](TMouseAction AAction, TPoint APos) {
    Enqueue([this, AWindow, AAction, APos] {
      if (FHost && Find(AWindow)) FHost->MouseInput(AWindow, {AAction, mbLeft, APos, 0, 0});
    });
  };
  step(TMouseAction::PanBegin, AFrom);
  for (const TPoint& p : APoints) step(TMouseAction::Pan, p);
  // Without points the pan ends where it began. With points P and Q the steps are begin at AFrom,
  // pan to P, pan to Q, end at Q.
  step(TMouseAction::PanEnd, APoints.empty() ? AFrom : APoints.back());
}

void THeadlessWindowSystem::KeyDown(Word AKey, TShiftState AShift) {
  Enqueue([this, AKey, AShift] {
    // FFocus is read on delivery, so a key goes to the window focused by then, for example by a
    // click queued before it. With no focus the host still gets the key, with window 0.
    if (FHost) FHost->KeyInput(FFocus, AKey, true, AShift);
  });
}

void THeadlessWindowSystem::KeyUp(Word AKey, TShiftState AShift) {
  Enqueue([this, AKey, AShift] {
    if (FHost) FHost->KeyInput(FFocus, AKey, false, AShift);
  });
}

void THeadlessWindowSystem::PressKey(Word AKey, TShiftState AShift) {
  // The modifiers go down before the key and come up after it, as a hand presses them: nothing
  // stays held for the input that follows.
  static constexpr std::pair<TShiftState, Word> kModifiers[] = {{ssCtrl, VK_CONTROL}, {ssAlt, VK_MENU}, {ssShift, VK_SHIFT}};
  // The modifiers down so far, which is the shift state each modifier event reports. Ctrl+Shift+A
  // gives Ctrl down (Ctrl), Shift down (Ctrl, Shift), A down and up (both), Shift up (Ctrl), Ctrl
  // up (none). A modifier that is itself AKey is left out, else it would be pressed twice.
  TShiftState held = 0;
  for (const auto& [bit, key] : kModifiers)
    if ((AShift & bit) && AKey != key) KeyDown(key, held |= bit);
  KeyDown(AKey, AShift);
  KeyUp(AKey, AShift);
  for (auto m = std::rbegin(kModifiers); m != std::rend(kModifiers); ++m)
    if (held & m->first) KeyUp(m->second, held &= ~m->first);
}

void THeadlessWindowSystem::TypeText(StringView AText) {
  for (Char c : AText)
    Enqueue([this, c] {
      if (FHost) FHost->CharInput(FFocus, c);
    });
}

void THeadlessWindowSystem::RequestClose(HWND AWindow) {
  Enqueue([this, AWindow] {
    if (FHost && Find(AWindow)) FHost->CloseRequested(AWindow);
  });
}

void THeadlessWindowSystem::SwitchApplication(bool AActive) {
  Enqueue([this, AActive] {
    if (FHost) FHost->ApplicationActivated(AActive);
  });
}

// Only tells the host of the new size; the bounds and the surface kept here change when the host
// answers with SetWindowBounds.
void THeadlessWindowSystem::ResizeByUser(HWND AWindow, TSize AClientSize) {
  Enqueue([this, AWindow, AClientSize] {
    if (FHost && Find(AWindow)) FHost->WindowResized(AWindow, AClientSize);
  });
}

void THeadlessWindowSystem::Wait(Cardinal AMilliseconds) {
  Enqueue([this, AMilliseconds] { FClock += AMilliseconds; });
}

// ---- looking at the result ---------------------------------------------------------------------

bool THeadlessWindowSystem::Placement(HWND AWindow, TPoint& AOrigin, HWND& ATop, TRect& AVisible) const {
  // The output arguments are written only on success.
  const TWin* w = Find(AWindow);
  if (!w) return false;
  // Walk up: each window's corner in its parent's client coordinates, clipped by each client area.
  TPoint o{0, 0};
  // Practically unlimited at first; each level of the walk narrows it.
  TRect visible{-1000000, -1000000, 1000000, 1000000};  // in the current window's coordinates
  HWND h = AWindow;
  while (true) {
    const TWin* cur = Find(h);
    if (!cur || !cur->Visible) return false;
    if (!cur->Parent) {
      // Surface coordinates: the client area's corner is 0, 0.
      o.X -= cur->Client.Left;
      // Example: a child at 10, 20 in a top-level window whose client area starts at 8, 31 first
      // gets 18, 51 in window coordinates, then 10, 20 on the surface.
      o.Y -= cur->Client.Top;
      visible.Offset(-cur->Client.Left, -cur->Client.Top);
      visible = IntersectRect(visible, {0, 0, cur->Surface.Width, cur->Surface.Height});
      ATop = h;
      break;
    }
    const TWin* parent = Find(cur->Parent);
    // A window whose parent is already destroyed counts as hidden.
    if (!parent) return false;
    // First the window's own size limits what shows, then, after the shift, the parent's client
    // area does.
    visible = IntersectRect(visible, {0, 0, cur->Bounds.Width(), cur->Bounds.Height()});
    // Into the parent's window coordinates.
    const Integer dx = cur->Bounds.Left + parent->Client.Left, dy = cur->Bounds.Top + parent->Client.Top;
    o.X += dx;
    o.Y += dy;
    visible.Offset(dx, dy);
    visible = IntersectRect(visible, parent->Client);
    h = cur->Parent;
  }
  AOrigin = o;
  AVisible = visible;
  return true;
}

TColorRef THeadlessWindowSystem::PixelAt(HWND AWindow, TPoint APos) const {
  TPoint o;
  HWND top = 0;
  TRect visible;
  const TWin* w = Find(AWindow);
  if (!w || !Placement(AWindow, o, top, visible)) return 0;
  const TWin* t = Find(top);
  // Placement gives the corner of the whole window, while APos counts from its client area, hence
  // the added client corner. For a top-level window the two cancel out and APos is the surface
  // position.
  return t->Surface.Pixel(o.X + w->Client.Left + APos.X, o.Y + w->Client.Top + APos.Y);
}

const TPixelBuffer* THeadlessWindowSystem::Surface(HWND ATopLevel) const {
  const TWin* w = Find(ATopLevel);
  return w && !w->Parent ? &w->Surface : nullptr;
}

Integer THeadlessWindowSystem::WindowCursor(HWND AWindow) const {
  const TWin* w = Find(AWindow);
  return w ? w->Cursor : 0;
}

void THeadlessWindowSystem::SetWindowCursor(HWND AWindow, Integer ACursor) {
  const auto it = FWindows.find(AWindow);
  if (it != FWindows.end()) it->second.Cursor = ACursor;
}

bool THeadlessWindowSystem::IsShown(HWND AWindow) const {
  const TWin* w = Find(AWindow);
  return w && w->Visible;
}

String THeadlessWindowSystem::WindowCaption(HWND AWindow) const {
  const TWin* w = Find(AWindow);
  return w ? w->Caption : String();
}

// ---- IWindowSystem -----------------------------------------------------------------------------

void THeadlessWindowSystem::Bound(std::vector<String>& ALog) {
  if (ALog.size() <= kLogLimit) return;
  // At 65537 entries this erases 32769 and keeps the latest 32768. Dropping half at once makes the
  // costly shift of the remaining entries rare.
  ALog.erase(ALog.begin(), ALog.begin() + static_cast<std::ptrdiff_t>(ALog.size() - kLogLimit / 2));
}

void THeadlessWindowSystem::AddEvent(String AEvent) {
  FEvents.push_back(std::move(AEvent));
  Bound(FEvents);
}

void THeadlessWindowSystem::CreateWindow(HWND AWindow, const TWindowSpec& S) {
  TWin w;
  w.Parent = S.Parent;
  w.Bounds = S.Bounds;
  w.Client = S.ClientRect;
  w.Name = S.Name.empty() ? String(u"window") : S.Name;
  w.Caption = S.Caption;
  // Child windows get no pixels, as they paint on their top-level window's surface. A new surface
  // is opaque white.
  if (!S.Parent) w.Surface.Resize(S.ClientRect.Width(), S.ClientRect.Height(), 0xFFFFFFFF);
  // Has to come before the move below, which takes the name away. The window starts hidden with
  // nothing to paint; ShowWindow brings its first update area.
  AddEvent(u"create " + w.Name);
  FWindows[AWindow] = std::move(w);
}

void THeadlessWindowSystem::DestroyWindow(HWND AWindow) {
  // The name lives in the map entry, so the event is written before the entry goes.
  if (TWin* w = Find(AWindow)) AddEvent(u"destroy " + w->Name);
  FWindows.erase(AWindow);
  if (FFocus == AWindow) FFocus = 0;
  if (FCaretWindow == AWindow) {
    FCaretWindow = 0;
    FCaretShown = false;
  }
}

void THeadlessWindowSystem::SetWindowBounds(HWND AWindow, const TRect& ABounds, const TRect& AClient) {
  TWin* w = Find(AWindow);
  if (!w) return;
  w->Bounds = ABounds;
  w->Client = AClient;
  // A mere move keeps the surface. Growing from 100 x 50 to 120 x 40 keeps the top-left 100 x 40
  // pixels and leaves the 20 new columns white. Nothing is invalidated here.
  if (!w->Parent && (w->Surface.Width != AClient.Width() || w->Surface.Height != AClient.Height())) {
    // A new surface keeps what was painted where it still fits.
    TPixelBuffer fresh;
    fresh.Resize(AClient.Width(), AClient.Height(), 0xFFFFFFFF);
    TRasterDevice d(fresh);
    d.DrawImage({0, 0, w->Surface.Width, w->Surface.Height}, w->Surface, {0, 0, w->Surface.Width, w->Surface.Height});
    w->Surface = std::move(fresh);
  }
}

void THeadlessWindowSystem::ShowWindow(HWND AWindow, bool AVisible) {
  TWin* w = Find(AWindow);
  // Repeating the present state adds no event and causes no repaint.
  if (!w || w->Visible == AVisible) return;
  w->Visible = AVisible;
  AddEvent((AVisible ? u"show " : u"hide ") + w->Name);
  if (AVisible) w->Update = UnionRect(w->Update, {0, 0, w->Bounds.Width(), w->Bounds.Height()});
}

void THeadlessWindowSystem::SetWindowText(HWND AWindow, StringView AText) {
  if (TWin* w = Find(AWindow)) w->Caption = String(AText);
}

void THeadlessWindowSystem::InvalidateRect(HWND AWindow, const TRect& R) {
  // One rectangle holds all that is pending: 0,0,10,10 and 50,50,60,60 become 0,0,60,60, so more
  // may be repainted than was asked for.
  if (TWin* w = Find(AWindow)) w->Update = UnionRect(w->Update, IntersectRect(R, {0, 0, w->Bounds.Width(), w->Bounds.Height()}));
}

bool THeadlessWindowSystem::Paint(HWND AWindow) {
  TWin* w = Find(AWindow);
  if (!w || w->Update.IsEmpty() || !FHost) return false;
  TPoint origin;
  HWND top = 0;
  TRect visible;
  // A hidden window keeps its update area, to be painted once it can be seen.
  if (!Placement(AWindow, origin, top, visible)) return false;
  const TRect update = w->Update;
  // Cleared before the host paints, so that whatever the host invalidates meanwhile is kept for a
  // later paint.
  w->Update = {};
  TRasterDevice raster(Find(top)->Surface);
  TRecordingDevice device(FLog, &raster, w->Name + u": ");
  TRect clip = visible;
  // From surface to window coordinates, in which the update area is kept: with the origin at 10,
  // 20 a visible part of 10,20,110,70 becomes 0,0,100,50.
  clip.Offset(-origin.X, -origin.Y);
  device.SetOrigin(origin);
  device.SetClipRect(IntersectRect(clip, update));
  FHost->PaintWindow(AWindow, device, update);
  Bound(FLog);
  return true;
}

void THeadlessWindowSystem::UpdateWindow(HWND AWindow, const TRect& R) {
  // Joins R to what is already pending, so the immediate paint covers both.
  InvalidateRect(AWindow, R);
  Paint(AWindow);
}

bool THeadlessWindowSystem::PaintAll() {
  // The handles are collected first because the host may create or destroy windows while painting,
  // which would disturb a walk over the map.
  std::vector<HWND> dirty;
  for (auto& [h, w] : FWindows)
    if (!w.Update.IsEmpty()) dirty.push_back(h);
  bool painted = false;
  // Paint stands before the ||, otherwise the first success would skip the remaining windows.
  for (HWND h : dirty) painted = Paint(h) || painted;
  return painted;
}

void THeadlessWindowSystem::ScrollWindow(HWND AWindow, Integer ADX, Integer ADY, const TRect& AScroll, const TRect& AClip) {
  TWin* w = Find(AWindow);
  if (!w) return;
  // Logged even when the window is hidden and no pixels move.
  FLog.push_back(w->Name + u": ScrollWindow " + Num(ADX) + u"," + Num(ADY));
  Bound(FLog);
  TPoint origin;
  HWND top = 0;
  TRect visible;
  if (!Placement(AWindow, origin, top, visible)) return;
  // A plain raster device, so the moved pixels add no log lines beyond the one above. The strip
  // uncovered by the scroll is not added to the update area.
  TRasterDevice raster(Find(top)->Surface);
  raster.SetOrigin(origin);
  TRect clip = visible;
  clip.Offset(-origin.X, -origin.Y);
  raster.SetClipRect(clip);
  raster.ScrollPixels(ADX, ADY, AScroll, AClip);
}

void THeadlessWindowSystem::SetCaret(HWND AWindow, const TRect& R, bool AVisible) {
  // An empty, invisible caret means no caret at all. An empty rectangle with AVisible set keeps
  // the window but is not reported as shown.
  FCaretWindow = R.IsEmpty() && !AVisible ? 0 : AWindow;
  FCaretRect = R;
  FCaretShown = AVisible && !R.IsEmpty();
}

void THeadlessWindowSystem::ShowHint(TPoint APos, StringView AText) {
  FHint = String(AText);
  FHintPos = APos;
}

void THeadlessWindowSystem::WakeAfter(Cardinal AMilliseconds) {
  // Summed in 64 bits so that it cannot wrap, with -1 meaning no request. The earliest request
  // wins: at clock 1000, waits of 500, 200 and 800 leave 1200.
  const Int64 at = static_cast<Int64>(FClock) + AMilliseconds;
  if (FWakeAt < 0 || at < FWakeAt) FWakeAt = at;
}

bool THeadlessWindowSystem::ProcessEvents(bool AWait) {
  if (!FInput.empty()) {
    // Taken off the queue before it runs, since a step may open a modal loop that calls
    // ProcessEvents again and must find the next step, not this one.
    auto step = std::move(FInput.front());
    FInput.pop_front();
    step();
    return true;
  }
  // Reached only with no input left, so steps queued together all arrive before the windows paint,
  // unless the host updates one directly.
  if (PaintAll()) return true;
  if (!AWait) return false;
  // Nothing else can happen: the clock runs on to the moment asked for.
  if (FWakeAt >= 0) {
    // The clock never goes back when Advance has already passed the moment.
    if (FWakeAt > FClock) FClock = static_cast<Cardinal>(FWakeAt);
    // Reset before the call, so that Wake can ask for the next moment.
    FWakeAt = -1;
    if (FHost) FHost->Wake();
    return true;
  }
  return false;
}

void THeadlessWindowSystem::SetClipboardText(StringView AText) {
  FClipboard = String(AText);
  // Kept apart from the text, so that an empty text still counts as clipboard text.
  FHasClipboard = true;
}

std::unique_ptr<IPaintDevice> THeadlessWindowSystem::NewImageDevice(TPixelBuffer& AImage) {
  // The device draws straight into AImage, which must outlive it.
  return std::make_unique<TRasterDevice>(AImage);
}

TRect THeadlessWindowSystem::MonitorBounds(Integer AIndex) {
  return AIndex >= 0 && AIndex < MonitorCount() ? FMonitors[static_cast<size_t>(AIndex)].Bounds : TRect{};
}

TRect THeadlessWindowSystem::MonitorWorkArea(Integer AIndex) {
  return AIndex >= 0 && AIndex < MonitorCount() ? FMonitors[static_cast<size_t>(AIndex)].WorkArea : TRect{};
}

void THeadlessWindowSystem::SetMonitors(std::vector<TMonitorSpec> AMonitors) {
  // The list must never be empty, as ScreenRect and WorkArea read its first entry unchecked.
  if (AMonitors.empty()) AMonitors = {{TRect{0, 0, 1920, 1080}, TRect{0, 0, 1920, 1040}}};
  FMonitors = std::move(AMonitors);
}

}  // namespace vcl
