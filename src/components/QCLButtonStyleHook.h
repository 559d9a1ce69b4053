// The look of the component library's push buttons under a custom style: the parent's background
// around the face, the face drawn by the active style in the button's state, a rounded frame in
// the named colour "acl_ControlSecondaryColorFull" around the default or focused button, and the
// link look of a button whose PaintStyle is bpsLinkStyle (an underlined caption in a named colour,
// framed while it is default, focused or under the mouse). The button's image (Images with
// ImageIndex) stands at the face's left, and the caption, however aligned, keeps clear of it; a
// command link shows the style's arrow glyph (without an
// image), its caption at 12 points (bold while default) and its note under it; a split button its
// caption clear of the drop-down part, which shows the pressed face while it is pressed and a line
// and an arrow in the caption's colour. A command
// link or split button draws its caption once, in its own place.
//
//   vcl::TStyleManager::RegisterStyleHook(qcl::TQCLButton::StaticClass(),
//                                         &vcl::MakeStyleHook<qcl::TQCLButtonStyleHook>);
//
// The style manager attaches the hook while a custom style is in force. It takes over the button's
// painting only; input stays the button's own. Main thread only.
#pragma once

#include "controls/VclButtonStyleHook.h"
#include "ui/Graphics.h"

namespace vcl {
class TButton;
}

namespace qcl {

class TQCLButtonStyleHook : public qvcl::TVclButtonStyleHook {
  VCL_CLASS(TQCLButtonStyleHook, qvcl::TVclButtonStyleHook)
 public:
  explicit TQCLButtonStyleHook(vcl::TWinControl* AControl);

  /// The button is shown as default: its Default property, unless BM_SETSTYLE marked it as a
  /// (default or plain) push button since.
  bool IsDefault() const;
  /// The button is painted as a link.
  bool IsLink() const;
  /// The button shows pressed: held down by the mouse while the mouse is over it (the second press
  /// of a double click as well), or by the space bar.
  bool ShowsPressed() const;
  /// Paints the button on ACanvas (its client area): steps of the unit's note.
  void Paint(vcl::TCanvas& ACanvas) override;

 protected:
  /// Paint, erase and BM_SETSTYLE are the hook's; the mouse state is followed; everything else is
  /// the button's own.
  void WndProc(vcl::TMessage& Message) override;

 private:
  /// The image on AFace, then a command link's or split button's own look; whether the look was
  /// one of those (then painting ends).
  bool PaintImageAndOwnLook(vcl::TCanvas& ACanvas, vcl::TButton& AButton, const vcl::TRect& AFace, vcl::TTextFormat AAlign,
                            bool AIsDefault);

  vcl::Integer FDefaultByStyle = -1;
  bool FMouseIn = false;
  bool FDown = false;
};

}  // namespace qcl
