// The component library's splitter: a flat bar with one line along its middle, in named colours
// chosen by SplitterColor; the line grows to 3 pixels while the mouse is over a splitter the user
// can drag. Without a style manager everything is the splitter's Color.
//
//   auto* bar = new qcl::TQCLSplitter(form);
//   bar->SetParent(form);
//   bar->SetAlign(vcl::alLeft);
//   bar->SetSplitterColor(qcl::scDivider);
//
// Main thread only.
#pragma once

#include "ui/ExtCtrls.h"

namespace qcl {

enum TQCLSplitterColor { scDivider, scPaper, scColor, scInvisible };

class TQCLCustSplitter : public vcl::TSplitter {
  VCL_CLASS(TQCLCustSplitter, vcl::TSplitter)
  VCL_MESSAGE_HANDLERS(TQCLCustSplitter, vcl::TSplitter, {vcl::CM_MOUSEENTER, &TQCLCustSplitter::CMMouseEnter},
                       {vcl::CM_MOUSELEAVE, &TQCLCustSplitter::CMMouseLeave})
 public:
  /// AutoSnap off, MinSize 30, not the parent's colour, SplitterColor scPaper, Color clBtnFace,
  /// height 3.
  explicit TQCLCustSplitter(vcl::TComponent* AOwner = nullptr);

  TQCLSplitterColor SplitterColor() const noexcept { return FSplitterColor; }
  void SetSplitterColor(TQCLSplitterColor AValue);
  /// Whether the mouse is over the splitter.
  bool MouseOn() const noexcept { return FMouseOn; }

  /// The colours by SplitterColor: background, line, and line under the mouse.
  vcl::TColor BackgroundColor();
  vcl::TColor LineColor();
  vcl::TColor LineColorOver();

 protected:
  /// The background, then the line (3 pixels under the mouse unless ResizeStyle is rsNone, else 1)
  /// centred across the splitter along its whole length; then OnPaint.
  void Paint() override;

 private:
  void CMMouseEnter(vcl::TMessage& M);
  void CMMouseLeave(vcl::TMessage& M);
  bool FMouseOn = false;
  TQCLSplitterColor FSplitterColor = scPaper;
};

class TQCLSplitter : public TQCLCustSplitter {
  VCL_CLASS(TQCLSplitter, TQCLCustSplitter)
 public:
  /// 5 pixels wide and high.
  explicit TQCLSplitter(vcl::TComponent* AOwner = nullptr);
};

}  // namespace qcl
