// The component library's form and the style hook that draws every form's frame under a custom
// style.
//
// Under a custom style a form with a caption gets a frame painted by its hook instead of the window
// system's: a caption strip in the style's caption colour with the form's icon, its title and the
// caption buttons, and borders around the client area (the window layer's styled frame, see
// vcl::SetStyledFrame; on Qt the window is frameless and shows this frame whole). A TQCLForm with
// SuppressIconAndTitle shows a strip of one colour instead, without icon and title.
//
//   auto* form = new qcl::TQCLForm(nullptr);
//   form->SetSuppressIconAndTitle(true);   // a plain coloured strip under a custom style
//
// The hook is registered for every form with the component library's other hooks
// (RegisterQCLStyleHooks). Main thread only.
#pragma once

#include "ui/Forms.h"
#include "ui/Graphics.h"

namespace qcl {

class TQCLForm : public vcl::TForm {
  VCL_CLASS(TQCLForm, vcl::TForm)
 public:
  explicit TQCLForm(vcl::TComponent* AOwner = nullptr) : vcl::TForm(AOwner) {}

  /// Under a custom style the caption strip shows neither icon nor title (one colour); under the
  /// system style the form looks like any other. Setting it repaints the frame.
  bool SuppressIconAndTitle() const noexcept { return FSuppressIconAndTitle; }
  void SetSuppressIconAndTitle(bool AValue);

 private:
  bool FSuppressIconAndTitle = false;
};

/// What the border rule of a styled form depends on.
struct TQCLFormBorderRule {
  vcl::TFormBorderStyle BorderStyle = vcl::bsSizeable;
  vcl::Integer PixelsPerInch = 96;          ///< the form's resolution
  vcl::Integer CaptionHeight = 23;          ///< the style's caption (small caption for tool windows) at 96 ppi
  vcl::Integer FrameWidth = 4;              ///< the style's left, right and bottom frame at 96 ppi
  bool Maximized = false;                   ///< maximized, or minimized to be restored maximized
  bool Minimized = false;
};

/// The widths of a styled form's four borders (Top: the caption strip with the top border) and the
/// offsets of the client area of a maximized form.
struct TQCLFormBorder {
  vcl::TRect Size;
  vcl::Integer XOffset = 0;
  vcl::Integer YOffset = 0;
};

class TQCLFormStyleHook : public vcl::TObject {
  VCL_CLASS(TQCLFormStyleHook, vcl::TObject)
 public:
  /// Hooks AControl (a form): takes over its window procedure and, while a custom style is in force,
  /// gives a captioned form the styled frame.
  explicit TQCLFormStyleHook(vcl::TWinControl* AControl);
  /// Gives the window procedure and the window system's frame back.
  ~TQCLFormStyleHook() override;
  TQCLFormStyleHook(const TQCLFormStyleHook&) = delete;
  TQCLFormStyleHook& operator=(const TQCLFormStyleHook&) = delete;

  vcl::TCustomForm* Form() const noexcept { return FForm; }

  /// The border rule: nothing for bsNone; Top the caption height scaled to the resolution, the
  /// sides and the bottom the frame width; a maximized form's sides and bottom at least
  /// Round(PPI * 5 / 96 + 0.01) + 3, Top that much more less one, the client offsets with it.
  static TQCLFormBorder BorderSize(const TQCLFormBorderRule& ARule);
  /// BorderSize for the form as it is now (zero without a custom style); keeps the offsets.
  vcl::TRect GetBorderSize();
  vcl::Integer XOffset() const noexcept { return FXOffset; }
  vcl::Integer YOffset() const noexcept { return FYOffset; }

  /// How far along the border from a corner a press takes that corner.
  static constexpr vcl::Integer kCornerGrip = 16;
  /// The resizing answer of WM_NCHITTEST for P (window coordinates) in a sizeable window of
  /// AWidth x AHeight pixels with ABorder (GetBorderSize; Top the caption strip): the left, right
  /// and bottom borders, the outer ABorder.Left rows of the caption strip as the top border, each
  /// within kCornerGrip of a corner that corner; HTNOWHERE elsewhere.
  static vcl::LRESULT BorderHit(vcl::TPoint P, vcl::Integer AWidth, vcl::Integer AHeight, const vcl::TRect& ABorder);

  /// Where the last PaintNC put the title, the icon (system-menu button) and the caption buttons
  /// (window coordinates).
  const vcl::TRect& CaptionRect() const noexcept { return FCaptionRect; }
  const vcl::TRect& SysMenuButtonRect() const noexcept { return FSysMenuButtonRect; }
  const vcl::TRect& CloseButtonRect() const noexcept { return FCloseButtonRect; }
  /// The form is the active one (the caption in the active colours).
  bool FormActive() const noexcept { return FFormActive; }

  /// Paints the frame on ACanvas (origin at the window's corner): the caption strip, and for a
  /// TQCLForm with SuppressIconAndTitle under a custom style the strip of one colour (the strip's
  /// colour at (7, 7) scaled) over title and icon and 6-pixel edges in that colour.
  virtual void PaintNC(vcl::TCanvas& ACanvas);
  /// WM_NCACTIVATE goes to WndProc while the style services are available (False: not handled);
  /// every other message too. True when the hook handled the message.
  virtual bool HandleMessage(vcl::TMessage& Message);

 protected:
  /// Each step acts only while this answers True: a custom style is in force.
  virtual bool StyleActive() const;
  /// Before the hook's handling, the frame is painted again: for a normal form on WM_NCHITTEST and
  /// WM_NCMOUSEMOVE, for a maximized one on WM_SYSCOMMAND and WM_NCLBUTTONDOWN.
  virtual void WndProc(vcl::TMessage& Message);
  /// Has the frame painted again.
  virtual void InvalidateNC();
  /// The frame is asked for again (its size may have changed) and painted.
  virtual void UpdateFrame();
  /// The strip, icon, title, buttons and borders as the style shows them.
  void PaintFrame(vcl::TCanvas& ACanvas, vcl::Integer AWidth, vcl::Integer AHeight);

 private:
  /// One message being handled. A handler it runs (OnActivate, OnDeactivate, a click by an
  /// accelerator) may close the form for good, and the hook goes with the form: its destructor
  /// marks every message still in hand, whose handling then touches nothing of it.
  struct TDispatch {
    bool Gone = false;
    TDispatch* Outer = nullptr;
  };
  /// The hook's message handling; False: the form's own.
  bool Handle(vcl::TMessage& Message);
  /// The form's own handling of Message; False when the form (and this hook) went meanwhile.
  bool PassOn(vcl::TMessage& Message);
  void Entry(vcl::TMessage& Message);
  /// A form without a main menu or with an empty one shows no menu bar.
  void FreeMainMenuBarHook();
  void SetStyledFrame(bool AOn);
  vcl::LRESULT HitTest(vcl::TPoint AScreen);

  vcl::TWinControl* FControl;
  vcl::TCustomForm* FForm;
  vcl::TWndMethod FOldProc;
  vcl::TRect FCaptionRect, FSysMenuButtonRect, FCloseButtonRect, FMaxButtonRect, FMinButtonRect;
  vcl::Integer FXOffset = 0, FYOffset = 0;
  bool FFormActive = false;
  bool FMenuBarHidden = false;
  bool FHandled = false;
  bool FInSetText = false;
  TDispatch* FDispatch = nullptr;  ///< the innermost message in hand
};

}  // namespace qcl
