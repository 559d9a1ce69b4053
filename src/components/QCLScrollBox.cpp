// The vertically scrolling box.
#include "components/QCLScrollBox.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "ui/Graphics.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::Integer;

TQCLScrollBox::TQCLScrollBox(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {}

void TQCLScrollBox::CreateParams(vcl::TCreateParams& Params) {
  vcl::TCustomControl::CreateParams(Params);
  Params.Style |= vcl::WS_VSCROLL;
}

void TQCLScrollBox::CreateWnd() {
  vcl::TCustomControl::CreateWnd();
  // The bar's range and position belong to the window, so they are set again for each new handle;
  // earlier calls to UpdateScrollBar did nothing without one.
  UpdateScrollBar();
}

void TQCLScrollBox::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

Integer TQCLScrollBox::ContentHeight() {
  Integer bottom = 0;
  for (Integer i = 0; i < ControlCount(); ++i) {
    vcl::TControl* c = Controls(i);
    // Scrolling has moved each child up by FPosition, so it is added back: a child now at 200, 50
    // high, with the content scrolled by 100, ends at 350. Hidden children do not count.
    if (c->Visible()) bottom = std::max(bottom, c->Top() + c->Height() + FPosition);
  }
  return bottom;
}

void TQCLScrollBox::ScrollTo(Integer APosition) {
  // Content of 500 in a client height of 200 gives a limit of 300: asked for 350 from 280, the box
  // moves its children up by 20. Hidden children move too, so they are in place when shown.
  const Integer limit = std::max<Integer>(0, ContentHeight() - ClientHeight());
  const Integer target = std::clamp<Integer>(APosition, 0, limit);
  const Integer delta = target - FPosition;
  if (delta != 0) {
    FPosition = target;
    for (Integer i = 0; i < ControlCount(); ++i) {
      vcl::TControl* c = Controls(i);
      c->SetBounds(c->Left(), c->Top() - delta, c->Width(), c->Height());
    }
    Invalidate();
  }
  // Runs even when nothing moved, because the range may have changed.
  UpdateScrollBar();
}

// Scrolling to the same position applies the limit again, pulling the content back down after it
// shrinks.
void TQCLScrollBox::ContentChanged() { ScrollTo(FPosition); }

void TQCLScrollBox::UpdateScrollBar() {
  if (!HandleAllocated()) return;
  vcl::TScrollInfo si;
  si.FMask = vcl::SIF_RANGE | vcl::SIF_PAGE | vcl::SIF_POS;
  si.nMin = 0;
  // nMax is inclusive. Content of 500 with a page of 200 lets the thumb reach 499 - 200 + 1 = 300,
  // the same limit as in ScrollTo.
  si.nMax = std::max<Integer>(0, ContentHeight() - 1);
  si.nPage = static_cast<vcl::Cardinal>(std::max<Integer>(1, ClientHeight()));
  si.nPos = FPosition;
  vcl::SetScrollInfo(Handle(), vcl::SB_VERT, si, true);
}

void TQCLScrollBox::WMVScroll(vcl::TMessage& M) {
  // A page is at least one line, so paging still moves a very low box. Requests past either end
  // are cut by ScrollTo.
  const Integer page = std::max<Integer>(kLine, ClientHeight());
  switch (vcl::LoWord(M.WParam)) {
    case vcl::SB_LINEUP: ScrollTo(FPosition - kLine); break;
    case vcl::SB_LINEDOWN: ScrollTo(FPosition + kLine); break;
    case vcl::SB_PAGEUP: ScrollTo(FPosition - page); break;
    case vcl::SB_PAGEDOWN: ScrollTo(FPosition + page); break;
    case vcl::SB_THUMBPOSITION:
    case vcl::SB_THUMBTRACK: ScrollTo(static_cast<Integer>(vcl::SignedHi(M.WParam))); break;
    case vcl::SB_TOP: ScrollTo(0); break;
    case vcl::SB_BOTTOM: ScrollTo(ContentHeight()); break;
    default: break;
  }
}

void TQCLScrollBox::WMSize(vcl::TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!vcl::Survives(this, [&] { Inherited<vcl::TCustomControl>(M); })) return;
  ContentChanged();
}

bool TQCLScrollBox::DoMouseWheelDown(vcl::TShiftState, vcl::TPoint) {
  ScrollTo(FPosition + 3 * kLine);
  return true;
}

bool TQCLScrollBox::DoMouseWheelUp(vcl::TShiftState, vcl::TPoint) {
  ScrollTo(FPosition - 3 * kLine);
  return true;
}

}  // namespace qcl
