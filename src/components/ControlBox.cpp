#include "components/ControlBox.h"

#include <algorithm>
#include <unordered_map>

#include "base/ScopeGuard.h"
#include "components/DPIScaling.h"
#include "components/QCLFunc.h"
#include "ui/Forms.h"
#include "ui/Styles.h"

namespace qcl {

using vcl::Integer;
using vcl::TControl;
using vcl::TRect;

namespace {
constexpr vcl::Word kEscape = 27;
constexpr Integer kMoreButtonTabOrder = 999;

/// The height a control takes when it moves between the box and the overflow box: a separator
/// (a panel) 2 pixels, anything else a button's 25, both scaled with the font.
Integer MovedHeight(const TControl* AControl) {
  return CFxDPIScaling::ScaleByFont(dynamic_cast<const TQCLPanel*>(AControl) ? 2 : 25);
}

bool IsPlaceable(const TControl* AControl) {
  return AControl->Align() == vcl::alNone && AControl->Anchors() == (vcl::akLeft | vcl::akTop) && AControl->Visible();
}
}  // namespace

TQCLCustControlBox::TQCLCustControlBox(vcl::TComponent* AOwner) : TQCLPanel(AOwner) {
  SetBevelOuter(vcl::bvNone);
  SetBounds(Left(), Top(), 80, 120);
}

TQCLCustControlBox::~TQCLCustControlBox() {
  // The application events, the more button and the popup form (with the overflow box) go before
  // the box's own parts.
  vcl::TComponent::Free(fAppEvents);
  fAppEvents = nullptr;
  vcl::TComponent::Free(fMoreBtn);
  fMoreBtn = nullptr;
  fMoreCB = nullptr;
  vcl::TComponent::Free(fMoreFrm);
  fMoreFrm = nullptr;
}

void TQCLCustControlBox::Relayout() {
  Realign();
  Invalidate();
}

void TQCLCustControlBox::SetLayoutType(TLayoutType AValue) {
  if (fLayoutType == AValue) return;
  fLayoutType = AValue;
  if (fMoreCB) fMoreCB->SetLayoutType(AValue);
  Relayout();
}

void TQCLCustControlBox::SetLayoutDirection(TLayoutDirection AValue) {
  if (fLayoutDirection == AValue) return;
  fLayoutDirection = AValue;
  if (fMoreCB) fMoreCB->SetLayoutDirection(AValue);
  Relayout();
}

void TQCLCustControlBox::SetLayoutDistance(Integer AValue) {
  if (fLayoutDistance == AValue) return;
  fLayoutDistance = AValue;
  if (fMoreCB) fMoreCB->SetLayoutDistance(AValue);
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonShow(bool AValue) {
  const bool wasOn = fMoreButtonShow;
  fMoreButtonShow = AValue;
  if (AValue && !fAppEvents) {
    fAppEvents = new vcl::TApplicationEvents(nullptr);  // freed by the destructor
    fAppEvents->OnActionExecute = vcl::TActionEvent(this, &TQCLCustControlBox::AppActionExecute);
  }
  if (wasOn && !AValue) {
    // Nothing may stay behind in a box that can no longer be opened.
    CloseMoreForm();
    TakeBackOverflow();
    if (fMoreBtn) ParkMoreButton();
  }
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonSize(Integer AValue) {
  fMoreButtonSize = AValue;
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonOffset(Integer AValue) {
  fMoreButtonOffset = AValue;
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonCaption(vcl::StringView AValue) {
  fMoreButtonCaption = vcl::String(AValue);
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonShortCaption(vcl::StringView AValue) {
  fMoreButtonShortCaption = vcl::String(AValue);
  Relayout();
}

void TQCLCustControlBox::SetTopOffsetColor(vcl::TColor AValue) {
  fTopOffsetColor = AValue;
  Invalidate();
}

// ---- the popup parts -------------------------------------------------------------------------------

void TQCLCustControlBox::EnsurePopup() {
  if (!fMoreFrm) {
    fMoreFrm = new vcl::TForm(nullptr);
    fMoreFrm->SetName(u"MoreForm");
    fMoreFrm->SetPosition(vcl::poDesigned);
    fMoreFrm->SetBorderStyle(vcl::bsNone);
    fMoreFrm->SetKeyPreview(true);
    fMoreFrm->SetBounds(0, 0, 0, 0);
    fMoreFrm->OnKeyDown = vcl::TKeyEvent(this, &TQCLCustControlBox::MoreFormKeyDown);
    fMoreFrm->OnDeactivate = vcl::TNotifyEvent(this, &TQCLCustControlBox::MoreFormDeactivate);
  }
  if (!fMoreCB) {
    fMoreCB = new TQCLCustControlBox(fMoreFrm);
    fMoreCB->SetName(u"MoreBox");
    fMoreCB->SetParent(fMoreFrm);
    fMoreCB->SetBevelOuter(vcl::bvRaised);
    fMoreCB->fLayoutDirection = fLayoutDirection;
    fMoreCB->fLayoutDistance = fLayoutDistance;
    fMoreCB->fLayoutType = fLayoutType;
    fMoreCB->SetBounds(0, 0, 0, 0);
    fMoreCB->OnResize = vcl::TNotifyEvent(this, &TQCLCustControlBox::MoreBoxResize);
  }
  if (!fMoreBtn) {
    fMoreBtn = new TQCLButton(nullptr);
    fMoreBtn->SetName(u"MoreButton");
    fMoreBtn->OnClick = vcl::TNotifyEvent(this, &TQCLCustControlBox::MoreButtonClick);
  }
}

void TQCLCustControlBox::ParkMoreButton() {
  fMoreBtn->SetVisible(false);
  fMoreBtn->SetParent(fMoreFrm);
  fMoreBtn->SetBounds(-1, -1, fMoreBtn->Width(), fMoreBtn->Height());
  fMoreBtn->SetShowHint(true);
  fMoreBtn->SetHint(u"Další tlačítka");
  const bool large = Vertical() ? fMoreButtonSize >= 15 : fMoreButtonSize >= 30;
  fMoreBtn->SetCaption(large ? fMoreButtonCaption : fMoreButtonShortCaption);
  if (Vertical())
    fMoreBtn->SetHeight(fMoreButtonSize);
  else
    fMoreBtn->SetWidth(fMoreButtonSize);
}

void TQCLCustControlBox::TakeBackOverflow() {
  if (!fMoreCB || fMoreCB->ControlCount() == 0) return;
  fMoreCB->DisableAlign();
  vcl::TScopeExit enable([&] { fMoreCB->EnableAlign(); });
  // The overflow box holds the tail of the box's controls, in their order: they come back at the
  // end of the box, in that order, and at the end of its tab order.
  std::vector<TControl*> back;
  for (Integer i = 0; i < fMoreCB->ControlCount(); ++i) back.push_back(fMoreCB->Controls(i));
  fMoreCB->SortControls(back);
  Integer end = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    end = std::max(end, Vertical() ? Controls(i)->BoundsRect().Bottom : Controls(i)->BoundsRect().Right);
  for (TControl* c : back) {
    c->SetParent(this);
    c->SetHeight(MovedHeight(c));
    switch (fLayoutDirection) {
      case ldVertical: c->SetTop(++end); break;
      case ldHorizontal: c->SetLeft(++end); break;
      case ldVerticalBottom: c->SetTop(-1); break;
      case ldHorizontalRight: c->SetLeft(-1); break;
    }
    if (auto* win = dynamic_cast<vcl::TWinControl*>(c)) win->SetTabOrder(ControlCount());
  }
  fMoreCB->SetBounds(0, 0, 0, 0);
}

void TQCLCustControlBox::MoveToOverflow(TControl* AControl) {
  const Integer d = fLayoutDistance;
  if (Vertical())
    fMoreCB->SetBounds(0, 0, std::max(fMoreCB->Width(), AControl->Width() + 2 * d), fMoreCB->Height() + AControl->Height() + d);
  else
    fMoreCB->SetBounds(0, 0, fMoreCB->Width() + AControl->Width() + d, std::max(fMoreCB->Height(), AControl->Height() + 2 * d));
  AControl->SetParent(fMoreCB);
  AControl->SetHeight(MovedHeight(AControl));
  if (fLayoutDirection == ldVertical) AControl->SetTop(-1);
  if (fLayoutDirection == ldHorizontal) AControl->SetLeft(-1);
  if (auto* win = dynamic_cast<vcl::TWinControl*>(AControl)) win->SetTabOrder(0);
  if (Vertical())
    fMoreFrm->SetWidth(std::max(fMoreFrm->Width(), AControl->Width() + 2 * d));
  else
    fMoreFrm->SetHeight(std::max(fMoreFrm->Height(), AControl->Height() + 2 * d));
}

void TQCLCustControlBox::MoreBoxResize(vcl::TObject*) {
  if (!fMoreFrm || !fMoreCB) return;
  if (Vertical())
    fMoreFrm->SetHeight(fMoreCB->Height());
  else
    fMoreFrm->SetWidth(fMoreCB->Width());
}

void TQCLCustControlBox::ShowMoreForm() {
  if (!fMoreCB || fMoreCB->ControlCount() == 0) return;
  Integer height = 0;
  for (Integer i = 0; i < fMoreCB->ControlCount(); ++i) height += fMoreCB->Controls(i)->Height() + 8;
  fMoreCB->SetAlign(Vertical() ? vcl::alTop : vcl::alLeft);
  fMoreCB->SetHeight(height);
  fMoreFrm->SetClientSize(fMoreCB->Width(), fMoreCB->Height());
  const vcl::TPoint at = QCLRect::GetHappyPosition(QCLRect::AbsoluteBoundsRect(fMoreBtn), fMoreFrm->Width(), fMoreFrm->Height(), false);
  fMoreFrm->SetBounds(at.X, at.Y, fMoreFrm->Width(), fMoreFrm->Height());
  fMoreCB->Realign();
  fMoreFrm->Show();
}

void TQCLCustControlBox::CloseMoreForm() {
  if (fMoreFrm && fMoreFrm->Visible()) fMoreFrm->Hide();
}

void TQCLCustControlBox::MoreButtonClick(vcl::TObject*) { ShowMoreForm(); }

void TQCLCustControlBox::MoreFormKeyDown(vcl::TObject*, vcl::Word& Key, vcl::TShiftState) {
  if (Key == kEscape) {
    Key = 0;
    CloseMoreForm();
  }
}

void TQCLCustControlBox::MoreFormDeactivate(vcl::TObject*) {
  if (fMoreButtonShow) CloseMoreForm();
}

void TQCLCustControlBox::AppActionExecute(vcl::TBasicAction* Action, bool&) {
  if (!fMoreButtonShow || !fMoreCB || !fMoreFrm || !fMoreFrm->Visible()) return;
  for (Integer i = 0; i < fMoreCB->ControlCount(); ++i)
    if (fMoreCB->Controls(i)->Action() == Action) {
      CloseMoreForm();
      return;
    }
}

// ---- layout ----------------------------------------------------------------------------------------

void TQCLCustControlBox::SortControls(std::vector<TControl*>& AList) {
  const bool byLeft = fLayoutDirection == ldHorizontal || fLayoutDirection == ldHorizontalRight;
  std::stable_sort(AList.begin(), AList.end(),
                   [byLeft](TControl* a, TControl* b) { return byLeft ? a->Left() < b->Left() : a->Top() < b->Top(); });
  std::stable_partition(AList.begin(), AList.end(), [](TControl* c) { return c->Align() == vcl::alNone; });
  // Windowed controls in tab order; each unwindowed control stays after the one it followed. The list
  // falls into runs (a windowed control and the unwindowed ones after it; a leading run of unwindowed
  // controls keeps its place) and the runs are ordered by their head's tab position, in linear-log time.
  std::vector<vcl::TWinControl*> tabOrder;
  GetTabOrderList(tabOrder);
  std::unordered_map<const TControl*, size_t> tabPos;
  tabPos.reserve(tabOrder.size());
  for (size_t i = 0; i < tabOrder.size(); ++i) tabPos.emplace(tabOrder[i], i);
  struct TRun {
    size_t Pos, Begin, End;
  };
  std::vector<TRun> runs;
  size_t lead = 0;
  while (lead < AList.size() && !tabPos.count(AList[lead])) ++lead;
  for (size_t i = lead; i < AList.size(); ++i) {
    auto it = tabPos.find(AList[i]);
    if (it != tabPos.end())
      runs.push_back({it->second, i, i + 1});
    else
      runs.back().End = i + 1;
  }
  std::stable_sort(runs.begin(), runs.end(), [](const TRun& a, const TRun& b) { return a.Pos < b.Pos; });
  std::vector<TControl*> sorted(AList.begin(), AList.begin() + static_cast<std::ptrdiff_t>(lead));
  sorted.reserve(AList.size());
  for (const TRun& run : runs)
    sorted.insert(sorted.end(), AList.begin() + static_cast<std::ptrdiff_t>(run.Begin), AList.begin() + static_cast<std::ptrdiff_t>(run.End));
  AList.swap(sorted);
}

void TQCLCustControlBox::AlignControls(TControl* AControl, TRect& ARect) {
  if (fInLayout) return;
  fInLayout = true;
  vcl::TScopeExit done([&] { fInLayout = false; });
  const Integer d = fLayoutDistance;
  ARect.Top += fTopOffset;
  const TRect r0 = ARect;
  if (fMoreButtonShow) {
    EnsurePopup();
    ParkMoreButton();
  }
  // The aligned controls first; the sides they took get the layout distance as well.
  TQCLPanel::AlignControls(AControl, ARect);
  const Integer b = BevelSize();
  if (ARect.Left - r0.Left > b) ARect.Left += d;
  if (ARect.Top - r0.Top > b) ARect.Top += d;
  if (r0.Right - ARect.Right > b) ARect.Right -= d;
  if (r0.Bottom - ARect.Bottom > b) ARect.Bottom -= d;
  TRect r = ARect;
  if (fMoreButtonShow) TakeBackOverflow();

  std::vector<TControl*> list;
  for (Integer i = 0; i < ControlCount(); ++i) list.push_back(Controls(i));
  SortControls(list);

  // Placement, forward for ldVertical and ldHorizontal, backward for the others.
  const bool forward = fLayoutDirection == ldVertical || fLayoutDirection == ldHorizontal;
  auto place = [&](TControl* c) {
    if (!IsPlaceable(c)) return;
    TRect p = r;
    if (Vertical()) {
      p.Left += d;
      p.Right -= d;
    }
    switch (fLayoutDirection) {
      case ldVertical: p.Bottom = p.Top + c->Height(); r.Top = p.Bottom + d; break;
      case ldHorizontal: p.Right = p.Left + c->Width(); r.Left = p.Right + d; break;
      case ldVerticalBottom: p.Top = p.Bottom - c->Height(); r.Bottom = p.Top - d; break;
      case ldHorizontalRight: p.Left = p.Right - c->Width(); r.Right = p.Left - d; break;
    }
    if (fLayoutType != ltAutosize) {
      Integer shift = 0;
      if (Vertical()) {
        const Integer right = p.Right;
        p.Right = p.Left + c->Width();
        if (fLayoutType == ltCenter) shift = (right - p.Right) / 2;
        if (fLayoutType == ltOpposite) shift = right - p.Right;
        p.Left += shift;
        p.Right += shift;
      } else {
        const Integer bottom = p.Bottom;
        p.Bottom = p.Top + c->Height();
        if (fLayoutType == ltCenter) shift = (bottom - p.Bottom) / 2;
        if (fLayoutType == ltOpposite) shift = bottom - p.Bottom;
        p.Top += shift;
        p.Bottom += shift;
      }
    }
    c->SetBoundsRect(p);
  };
  if (forward)
    std::for_each(list.begin(), list.end(), place);
  else
    std::for_each(list.rbegin(), list.rend(), place);

  if (fMoreButtonShow) {
    // The more button's place along the direction.
    Integer x = r.Left + fMoreButtonOffset, y = r.Top + fMoreButtonOffset;
    if (fLayoutDirection == ldVertical) y = std::max(r0.Top + fMoreButtonOffset, r0.Bottom - fMoreButtonSize - fMoreButtonOffset);
    if (fLayoutDirection == ldHorizontal) x = std::max(r0.Left + fMoreButtonOffset, r.Right - fMoreButtonSize - fMoreButtonOffset);
    fMoreCB->DisableAlign();
    vcl::TScopeExit enable([&] { fMoreCB->EnableAlign(); });
    auto fits = [&](TControl* c, const TRect& cb) {
      const TRect btn = fMoreBtn->BoundsRect();
      const bool parked = !fMoreBtn->Visible() || fMoreBtn->Parent() != this;
      switch (fLayoutDirection) {
        case ldVertical: return cb.Bottom < r.Bottom && (parked || cb.Bottom < btn.Top - fMoreButtonOffset);
        case ldHorizontal: return cb.Right < r.Right && (parked || cb.Right < btn.Left - fMoreButtonOffset);
        case ldVerticalBottom: return r.Top < c->Top() && (parked || btn.Bottom + fMoreButtonOffset < c->Top());
        case ldHorizontalRight: return r.Left < c->Left() && (parked || btn.Right + fMoreButtonOffset < c->Left());
      }
      return true;
    };
    auto overflow = [&](TControl* c) {
      if (c->Align() != vcl::alNone || !c->Visible() || c == fMoreBtn) return;
      const TRect cb = c->BoundsRect();
      const bool buttonOut = fMoreBtn->Parent() == this && fMoreBtn->Visible() &&
                             !(fMoreBtn->Top() >= r.Top && fMoreBtn->BoundsRect().Bottom <= r.Bottom &&
                               fMoreBtn->Left() >= r.Left && fMoreBtn->BoundsRect().Right <= r.Right);
      if (!buttonOut && fits(c, cb)) return;
      MoveToOverflow(c);
      switch (fLayoutDirection) {
        case ldVertical: r.Top = cb.Top - d; break;
        case ldHorizontal: r.Left = cb.Left - d; break;
        case ldVerticalBottom: r.Bottom = cb.Bottom + d; break;
        case ldHorizontalRight: r.Right = cb.Right + d; break;
      }
      Integer a = 0;
      for (TControl* other : list)
        if (other != c && other->Parent() == this && other->Visible()) {
          if (fLayoutDirection == ldVertical && other->BoundsRect().Bottom <= cb.Top) a = std::max(a, other->BoundsRect().Bottom);
          if (fLayoutDirection == ldHorizontal && other->BoundsRect().Right <= cb.Left) a = std::max(a, other->BoundsRect().Right);
        }
      fMoreBtn->SetParent(this);
      fMoreBtn->SetVisible(true);
      TRect btn = fMoreBtn->BoundsRect();
      const TRect client = ClientRect();
      if (Vertical()) {
        const Integer top = fLayoutDirection == ldVertical ? std::min(a + 2 * fMoreButtonOffset, y) : y;
        const Integer width = (Width() - 8) / 2;
        Integer left = client.Right - width - d;
        if (left + width > r.Right) left = r.Right - width;
        btn = TRect{left, top, left + width, top + fMoreButtonSize};
      } else {
        const Integer left = fLayoutDirection == ldHorizontal ? std::min(a + 2 * fMoreButtonOffset, x) : x;
        const Integer height = (Height() - 8) / 2;
        Integer top = client.Bottom - height - d;
        if (top + height > r.Bottom) top = r.Bottom - height;
        btn = TRect{left, top, left + fMoreButtonSize, top + height};
      }
      fMoreBtn->SetBoundsRect(btn);
      // Tab order: after the windowed controls that lie at or above the button.
      Integer order = kMoreButtonTabOrder;
      Integer lastTop = 0;
      bool first = true;
      for (TControl* other : list)
        if (auto* win = dynamic_cast<vcl::TWinControl*>(other); win && win->Parent() == this && win->Top() >= btn.Top)
          if (first || win->Top() >= lastTop) {
            order = win->TabOrder();
            lastTop = win->Top();
            first = false;
          }
      fMoreBtn->SetTabOrder(order);
    };
    if (forward)
      std::for_each(list.rbegin(), list.rend(), overflow);
    else
      std::for_each(list.begin(), list.end(), overflow);
  }
  ARect = r;
}

void TQCLCustControlBox::Paint() {
  TQCLPanel::Paint();
  if (fTopOffset <= 0) return;
  const bool styled = vcl::TStyleManager::IsCustomStyleActive();
  Canvas()->Brush()->SetColor(styled ? fTopOffsetColor : vcl::clWindow);
  Canvas()->FillRect(TRect{0, 0, Width(), fTopOffset - 1});
}

}  // namespace qcl
