// A borderless box that scrolls its content vertically: the message box puts a text taller than
// the screen into one. Its children keep their designed positions relative to the content; the
// vertical scroll bar, the scroll requests and the mouse wheel move them all together.
//
//   auto* box = new qcl::TQCLScrollBox(form);
//   box->SetParent(panel);
//   label->SetParent(box);
//   box->ContentChanged();                  // the range follows the children
#pragma once

#include "ui/Controls.h"
#include "ui/Messages.h"

namespace qcl {

class TQCLScrollBox : public vcl::TCustomControl {
  VCL_CLASS(TQCLScrollBox, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQCLScrollBox, vcl::TCustomControl, {vcl::WM_VSCROLL, &TQCLScrollBox::WMVScroll},
                       {vcl::WM_SIZE, &TQCLScrollBox::WMSize})
 public:
  /// Pixels one line request scrolls.
  static constexpr vcl::Integer kLine = 16;

  explicit TQCLScrollBox(vcl::TComponent* AOwner = nullptr);

  /// How far the content is scrolled down, in pixels.
  vcl::Integer Position() const noexcept { return FPosition; }
  /// The height of the content: the lowest bottom edge of the children, unscrolled.
  vcl::Integer ContentHeight();
  /// Scrolls to APosition, limited to 0 .. content height - client height; the children move.
  void ScrollTo(vcl::Integer APosition);
  /// Call after children were added, moved or resized: the range and position follow.
  void ContentChanged();

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void CreateWnd() override;
  void Paint() override;
  bool DoMouseWheelDown(vcl::TShiftState Shift, vcl::TPoint MousePos) override;
  bool DoMouseWheelUp(vcl::TShiftState Shift, vcl::TPoint MousePos) override;

 private:
  void WMVScroll(vcl::TMessage& M);
  void WMSize(vcl::TMessage& M);
  void UpdateScrollBar();

  vcl::Integer FPosition = 0;
};

}  // namespace qcl
