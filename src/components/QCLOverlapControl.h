// Painting around an overlapping window: a styled page control's tab band would stop at the first
// border of the containers it sits in. The page control (the overlapper) asks each enclosing
// container to paint the strip of its border between the container's edge and the band in the
// band's colour, takes the strips back when it goes, and a container that repainted its border asks
// every overlapper to announce itself again.
//
//   qcl::TQCLOverlapper overlapper(pages->Handle(), bandOnScreen);
//   overlapper.Overlap(pages, qcl::odLeft, bandColor);   // every enclosing container paints its strip
//   overlapper.RemoveOverlap(pages, qcl::odLeft);        // and erases it again
//
// A container implements IQCLOverlappedControlInfo itself and passes IQCLOverlappedControl on to a
// TQCLOverlappedExecutor that it makes on first use. The visual layer gives no device context over
// a window's frame, so an executor paints a strip through its overridable Fill; the base keeps
// each fill in order (Fills) for whoever shows or checks the strips. Main thread only.
#pragma once

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "base/Interface.h"
#include "ui/Controls.h"
#include "ui/Graphics.h"

namespace qcl {

/// The side of the container toward which a strip runs.
enum TQCLOverlappingDirection { odLeft, odRight, odTop, odBottom };

/// Posted by an executor to an overlapping window (WParam 0, LParam the direction): announce the
/// overlap in that direction again.
constexpr vcl::Cardinal WM_QVREQUESTOVERLAP = 0x443C;

/// What an executor needs to know of its container.
struct IQCLOverlappedControlInfo : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{ECA2A1C9-A670-40F4-BA08-63D498BDED0C}");
  /// The container's top-left corner on the screen.
  virtual vcl::TPoint GetScreenOrigin() = 0;
  /// The part of the container between its edge on side ADirection and ARect (window coordinates).
  virtual vcl::TRect GetOverlapStrip(const vcl::TRect& ARect, TQCLOverlappingDirection ADirection) = 0;
  virtual vcl::HWND GetHandle() = 0;
  /// The client area in window coordinates: strips never reach into it.
  virtual vcl::TRect GetClientArea() = 0;
  /// The colour that erases a strip.
  virtual vcl::TColor GetBackgroundColor() = 0;

 protected:
  ~IQCLOverlappedControlInfo() = default;
};

/// A container that paints strips for overlapping windows.
struct IQCLOverlappedControl : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{673ECAAF-BE31-499C-9788-653A40AD0DD8}");
  /// Paints the strip from the container's edge on side ADirection to ARect (screen coordinates)
  /// for window AHWND in AColor, and hands the strip painted back in ARect (screen coordinates).
  /// False, painting nothing, when the container is hidden or the strip would reach its client area.
  virtual bool AddOverlap(vcl::HWND AHWND, vcl::TRect& ARect, TQCLOverlappingDirection ADirection,
                          vcl::TColor AColor) = 0;
  /// Erases AHWND's strip of side ADirection (when the container is shown) and forgets it.
  virtual void RemoveOverlapOf(vcl::HWND AHWND, TQCLOverlappingDirection ADirection) = 0;
  /// Asks every window with a strip to announce it again (WM_QVREQUESTOVERLAP posted) and forgets
  /// all strips.
  virtual void RequestOverlaps() = 0;

 protected:
  ~IQCLOverlappedControl() = default;
};

/// The overlapping side.
struct IQCLOverlapper : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9FE4654A-D367-4321-8C23-13D8E45CF31E}");
  /// Asks the containers around AControl, inner first, to paint their strips toward side ADirection
  /// in AColor; from the first that refuses outwards the strips are removed instead.
  virtual void Overlap(vcl::TControl* AControl, TQCLOverlappingDirection ADirection, vcl::TColor AColor) = 0;
  /// Removes the strips of side ADirection in every container around AControl.
  virtual void RemoveOverlap(vcl::TControl* AControl, TQCLOverlappingDirection ADirection) = 0;

 protected:
  ~IQCLOverlapper() = default;
};

/// The overlapping window AHWND with its band on the screen; made for one announcement.
class TQCLOverlapper : public IQCLOverlapper {
 public:
  TQCLOverlapper(vcl::HWND AHWND, const vcl::TRect& AScreenTabsRect) noexcept
      : FHWND(AHWND), FScreenTabsRect(AScreenTabsRect) {}

  // IInterface: lives on the stack of its caller; nothing is counted.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  /// Walks the parents from AControl's while they are IQCLOverlappedControl; each gets the strip the
  /// one inside it painted.
  void Overlap(vcl::TControl* AControl, TQCLOverlappingDirection ADirection, vcl::TColor AColor) override;
  void RemoveOverlap(vcl::TControl* AControl, TQCLOverlappingDirection ADirection) override;

 private:
  vcl::HWND FHWND;
  vcl::TRect FScreenTabsRect;
};

/// One strip the executor painted, in the container's window coordinates.
struct TQCLOverlapFill {
  vcl::TRect Rect;
  vcl::TColor Color;
  bool operator==(const TQCLOverlapFill&) const = default;
};

/// Paints and remembers the strips of one container, one cache per direction.
class TQCLOverlappedExecutor : public IQCLOverlappedControl {
 public:
  /// AContainer must outlive the executor (the container owns it).
  explicit TQCLOverlappedExecutor(IQCLOverlappedControlInfo* AContainer) noexcept : FContainer(AContainer) {}
  virtual ~TQCLOverlappedExecutor() = default;
  TQCLOverlappedExecutor(const TQCLOverlappedExecutor&) = delete;
  TQCLOverlappedExecutor& operator=(const TQCLOverlappedExecutor&) = delete;

  // IInterface: owned by its container; nothing is counted.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  bool AddOverlap(vcl::HWND AHWND, vcl::TRect& ARect, TQCLOverlappingDirection ADirection,
                  vcl::TColor AColor) override;
  void RemoveOverlapOf(vcl::HWND AHWND, TQCLOverlappingDirection ADirection) override;
  void RequestOverlaps() override;

  /// The strip held for AHWND toward ADirection (window coordinates); empty when none.
  vcl::TRect StripOf(vcl::HWND AHWND, TQCLOverlappingDirection ADirection) const;
  /// The fills since the strips were last asked for again (RequestOverlaps) or ClearFills, in order.
  const std::vector<TQCLOverlapFill>& Fills() const noexcept { return FFills; }
  void ClearFills() noexcept { FFills.clear(); }
  /// Paints every strip held, in its colour, on ACanvas, on which the container's window has its
  /// top-left corner at AWindowOrigin. The containers call it after painting their frame and
  /// their client area.
  void PaintStrips(vcl::TCanvas& ACanvas, vcl::TPoint AWindowOrigin) const;

  /// O without the part S covers, cut once per axis at most (top, bottom, left, right in turn).
  static vcl::TRect SubtractRect(const vcl::TRect& O, const vcl::TRect& S) noexcept;

 protected:
  /// Paints R (window coordinates) of the container in AColor; the base records the fill (an empty
  /// R paints nothing and is not recorded). The pixels come from the container's own painting,
  /// which draws the strips held (PaintStrips): the executor has the window painted again where a
  /// strip came, moved or went, so an erased strip shows the container as it paints itself.
  virtual void Fill(const vcl::TRect& R, vcl::TColor AColor);

 private:
  /// One strip painted for an overlapping window, in the container's window coordinates.
  struct TStrip {
    vcl::HWND Window;
    vcl::TRect Rect;
    vcl::TColor Color;
  };
  using TRectCache = std::vector<TStrip>;
  void StoreAndPaint(TQCLOverlappingDirection ADirection, vcl::HWND AHWND, const vcl::TRect& W, vcl::TColor AColor);
  /// Has the container's window painted again under R (window coordinates): its frame and its
  /// client area as far as R reaches into each.
  void Repaint(const vcl::TRect& R);

  IQCLOverlappedControlInfo* FContainer;
  std::array<TRectCache, 4> FRectCaches;
  /// Strips dropped by RequestOverlaps: still on the screen until their window announces them
  /// again (unchanged, nothing is repainted) or takes them back.
  std::array<TRectCache, 4> FAskedAgain;
  std::vector<TQCLOverlapFill> FFills;
};

/// The container side for a control: IQCLOverlappedControlInfo is the control's own;
/// IQCLOverlappedControl is passed on to an executor over it, made on first use and owned here.
class TQCLOverlappedContainer : public IQCLOverlappedControlInfo, public IQCLOverlappedControl {
 public:
  bool AddOverlap(vcl::HWND AHWND, vcl::TRect& ARect, TQCLOverlappingDirection ADirection,
                  vcl::TColor AColor) override {
    return OverlappedExecutor().AddOverlap(AHWND, ARect, ADirection, AColor);
  }
  /// Nothing to do before an overlapper has asked (no executor is made for it).
  void RemoveOverlapOf(vcl::HWND AHWND, TQCLOverlappingDirection ADirection) override {
    if (FOverlappedExecutor) FOverlappedExecutor->RemoveOverlapOf(AHWND, ADirection);
  }
  void RequestOverlaps() override {
    if (FOverlappedExecutor) FOverlappedExecutor->RequestOverlaps();
  }
  /// Paints the strips held (TQCLOverlappedExecutor::PaintStrips); nothing before an overlapper asked.
  void PaintOverlapStrips(vcl::TCanvas& ACanvas, vcl::TPoint AWindowOrigin) const {
    if (FOverlappedExecutor) FOverlappedExecutor->PaintStrips(ACanvas, AWindowOrigin);
  }
  /// The control's executor, made now when there is none.
  TQCLOverlappedExecutor& OverlappedExecutor() {
    if (!FOverlappedExecutor) FOverlappedExecutor = std::make_unique<TQCLOverlappedExecutor>(this);
    return *FOverlappedExecutor;
  }

 private:
  std::unique_ptr<TQCLOverlappedExecutor> FOverlappedExecutor;
};

/// The strip between the edge of a container AWidth x AHeight on side ADirection and ARect, as the
/// panel and the tab sheet give it.
vcl::TRect OverlapStripOf(const vcl::TRect& ARect, TQCLOverlappingDirection ADirection, vcl::Integer AWidth,
                          vcl::Integer AHeight) noexcept;

/// A windowed control's client area in its window's coordinates.
vcl::TRect ClientAreaInWindow(vcl::TWinControl* AControl);

/// A control's top-left corner on the screen (Left, Top through its parent; as they are at top level).
vcl::TPoint ScreenOriginOf(vcl::TControl* AControl);

}  // namespace qcl
