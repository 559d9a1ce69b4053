#include "components/ControlBox.h"

#include <algorithm>
#include <unordered_map>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "components/ComponentsTexts.h"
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
  vcl::TComponent::Free(FAppEvents);
  FAppEvents = nullptr;
  vcl::TComponent::Free(FMoreBtn);
  FMoreBtn = nullptr;
  FMoreCB = nullptr;
  vcl::TComponent::Free(FMoreFrm);
  FMoreFrm = nullptr;
}

void TQCLCustControlBox::Relayout() {
  Realign();
  Invalidate();
}

void TQCLCustControlBox::SetLayoutType(TLayoutType AValue) {
  if (FLayoutType == AValue) return;
  FLayoutType = AValue;
  if (FMoreCB) FMoreCB->SetLayoutType(AValue);
  Relayout();
}

void TQCLCustControlBox::SetLayoutDirection(TLayoutDirection AValue) {
  if (FLayoutDirection == AValue) return;
  FLayoutDirection = AValue;
  if (FMoreCB) FMoreCB->SetLayoutDirection(AValue);
  Relayout();
}

void TQCLCustControlBox::SetLayoutDistance(Integer AValue) {
  // A gap wider than a few hundred pixels lays out as the widest one: the box, its overflow box and
  // the popup stay sizes a screen holds, and the sums of the layout stay within the integer.
  AValue = std::clamp<Integer>(AValue, -kMaxLayoutDistance, kMaxLayoutDistance);
  if (FLayoutDistance == AValue) return;
  FLayoutDistance = AValue;
  if (FMoreCB) FMoreCB->SetLayoutDistance(AValue);
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonShow(bool AValue) {
  const bool wasOn = FMoreButtonShow;
  FMoreButtonShow = AValue;
  if (AValue && !FAppEvents) {
    FAppEvents = new vcl::TApplicationEvents(nullptr);  // freed by the destructor
    FAppEvents->OnActionExecute = vcl::TActionEvent(this, &TQCLCustControlBox::AppActionExecute);
    FAppEvents->OnDeactivate = vcl::TNotifyEvent(this, &TQCLCustControlBox::MoreFormDeactivate);
  }
  if (wasOn && !AValue) {
    // Nothing may stay behind in a box that can no longer be opened.
    CloseMoreForm();
    TakeBackOverflow();
    if (FMoreBtn) ParkMoreButton();
  }
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonSize(Integer AValue) {
  FMoreButtonSize = AValue;
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonOffset(Integer AValue) {
  FMoreButtonOffset = AValue;
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonCaption(vcl::StringView AValue) {
  FMoreButtonCaption = vcl::String(AValue);
  Relayout();
}

void TQCLCustControlBox::SetMoreButtonShortCaption(vcl::StringView AValue) {
  FMoreButtonShortCaption = vcl::String(AValue);
  Relayout();
}

void TQCLCustControlBox::WMQvStyleChanged(vcl::TMessage& M) {
  CFxTheme::ResetTabSheetColor();
  Inherited<TQCLPanel>(M);
}

void TQCLCustControlBox::SetAutoSize(bool AValue) {
  if (FAutoSize == AValue) return;
  FAutoSize = AValue;
  Relayout();
}

bool TQCLCustControlBox::AdjustSize() {
  Integer needed = FTopOffset + 2 * BevelSize();
  Integer count = 0;
  for (Integer i = 0; i < ControlCount(); ++i) {
    const TControl* c = Controls(i);
    if (!IsPlaceable(c)) continue;
    needed += Vertical() ? c->Height() : c->Width();
    ++count;
  }
  if (count > 1) needed += (count - 1) * FLayoutDistance;
  if ((Vertical() ? Height() : Width()) == needed) return false;
  if (Vertical())
    SetHeight(needed);
  else
    SetWidth(needed);
  return true;
}

void TQCLCustControlBox::SetTopOffsetColor(vcl::TColor AValue) {
  FTopOffsetColor = AValue;
  Invalidate();
}

// ---- the popup parts -------------------------------------------------------------------------------

void TQCLCustControlBox::EnsurePopup() {
  if (!FMoreFrm) {
    FMoreFrm = new vcl::TForm(nullptr);
    FMoreFrm->SetName(u"MoreForm");
    FMoreFrm->SetPosition(vcl::poDesigned);
    FMoreFrm->SetBorderStyle(vcl::bsNone);
    FMoreFrm->SetKeyPreview(true);
    FMoreFrm->SetBounds(0, 0, 0, 0);
    FMoreFrm->OnKeyDown = vcl::TKeyEvent(this, &TQCLCustControlBox::MoreFormKeyDown);
    FMoreFrm->OnDeactivate = vcl::TNotifyEvent(this, &TQCLCustControlBox::MoreFormDeactivate);
  }
  if (!FMoreCB) {
    FMoreCB = new TQCLCustControlBox(FMoreFrm);
    FMoreCB->SetName(u"MoreBox");
    FMoreCB->SetParent(FMoreFrm);
    FMoreCB->FLayoutDirection = FLayoutDirection;
    FMoreCB->FLayoutDistance = FLayoutDistance;
    FMoreCB->FLayoutType = FLayoutType;
    FMoreCB->SetBounds(0, 0, 0, 0);
    FMoreCB->OnResize = vcl::TNotifyEvent(this, &TQCLCustControlBox::MoreBoxResize);
  }
  if (!FMoreBtn) {
    FMoreBtn = new TQCLButton(nullptr);
    FMoreBtn->SetName(u"MoreButton");
    FMoreBtn->FreeNotification(this);  // it sits among the box's controls: whoever frees those may free it
    FMoreBtn->OnClick = vcl::TNotifyEvent(this, &TQCLCustControlBox::MoreButtonClick);
  }
}

void TQCLCustControlBox::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TQCLPanel::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FMoreBtn) FMoreBtn = nullptr;
}

void TQCLCustControlBox::ParkMoreButton() {
  FMoreBtn->SetVisible(false);
  FMoreBtn->SetParent(FMoreFrm);
  FMoreBtn->SetBounds(-1, -1, FMoreBtn->Width(), FMoreBtn->Height());
  FMoreBtn->SetTabOrder(-1);
  FMoreBtn->SetShowHint(true);
  FMoreBtn->SetHint(SMoreButtonsHint);
  const bool large = Vertical() ? FMoreButtonSize >= 15 : FMoreButtonSize >= 30;
  FMoreBtn->SetCaption(large ? FMoreButtonCaption : FMoreButtonShortCaption);
  if (Vertical())
    FMoreBtn->SetHeight(FMoreButtonSize);
  else
    FMoreBtn->SetWidth(FMoreButtonSize);
}

void TQCLCustControlBox::TakeBackOverflow() {
  if (!FMoreCB || FMoreCB->ControlCount() == 0) return;
  FMoreCB->DisableAlign();
  vcl::TScopeExit enable([&] { FMoreCB->EnableAlign(); });
  // The overflow box holds the controls of the far end of the box. Downward and rightward that is
  // the tail of the box's order: they come back at the end of the box, in their order, and at the
  // end of its tab order. Upward and leftward it is the head (the placement runs from the last
  // control back): they come back at the front of the box and of its tab order, in the order in
  // which they went.
  const bool atFront = FLayoutDirection == ldVerticalBottom || FLayoutDirection == ldHorizontalRight;
  std::vector<TControl*> back;
  for (Integer i = 0; i < FMoreCB->ControlCount(); ++i) back.push_back(FMoreCB->Controls(i));
  if (!atFront) FMoreCB->SortControls(back);
  Integer front = 0;
  Integer end = 0;
  for (Integer i = 0; i < ControlCount(); ++i)
    end = std::max(end, Vertical() ? Controls(i)->BoundsRect().Bottom : Controls(i)->BoundsRect().Right);
  for (TControl* c : back) {
    c->SetParent(this);
    c->SetHeight(MovedHeight(c));
    switch (FLayoutDirection) {
      case ldVertical: c->SetTop(++end); break;
      case ldHorizontal: c->SetLeft(++end); break;
      case ldVerticalBottom: c->SetTop(-1); break;
      case ldHorizontalRight: c->SetLeft(-1); break;
    }
    if (auto* win = dynamic_cast<vcl::TWinControl*>(c)) win->SetTabOrder(atFront ? front++ : ControlCount());
  }
  // Empty again: the box and the form grow anew with the controls that go out this time.
  FMoreCB->SetBounds(0, 0, 0, 0);
  FMoreFrm->SetBounds(FMoreFrm->Left(), FMoreFrm->Top(), 0, 0);
}

void TQCLCustControlBox::MoveToOverflow(TControl* AControl) {
  const Integer d = FLayoutDistance;
  if (Vertical())
    FMoreCB->SetBounds(0, 0, std::max(FMoreCB->Width(), AControl->Width() + 2 * d), FMoreCB->Height() + AControl->Height() + d);
  else
    FMoreCB->SetBounds(0, 0, FMoreCB->Width() + AControl->Width() + d, std::max(FMoreCB->Height(), AControl->Height() + 2 * d));
  AControl->SetParent(FMoreCB);
  AControl->SetHeight(MovedHeight(AControl));
  if (FLayoutDirection == ldVertical) AControl->SetTop(-1);
  if (FLayoutDirection == ldHorizontal) AControl->SetLeft(-1);
  if (auto* win = dynamic_cast<vcl::TWinControl*>(AControl)) win->SetTabOrder(0);
  if (Vertical())
    FMoreFrm->SetWidth(std::max(FMoreFrm->Width(), AControl->Width() + 2 * d));
  else
    FMoreFrm->SetHeight(std::max(FMoreFrm->Height(), AControl->Height() + 2 * d));
}

void TQCLCustControlBox::MoreBoxResize(vcl::TObject*) {
  if (!FMoreFrm || !FMoreCB) return;
  if (Vertical())
    FMoreFrm->SetHeight(FMoreCB->Height());
  else
    FMoreFrm->SetWidth(FMoreCB->Width());
}

void TQCLCustControlBox::ShowMoreForm() {
  if (!FMoreCB || FMoreCB->ControlCount() == 0) return;
  FMoreCB->SetAutoSize(true);
  Integer height = 0;
  for (Integer i = 0; i < FMoreCB->ControlCount(); ++i) height += FMoreCB->Controls(i)->Height() + 8;
  FMoreCB->SetAlign(Vertical() ? vcl::alTop : vcl::alLeft);
  FMoreCB->SetHeight(height);
  FMoreFrm->SetClientSize(FMoreCB->Width(), FMoreCB->Height());
  const vcl::TPoint at = QCLRect::GetHappyPosition(QCLRect::AbsoluteBoundsRect(FMoreBtn), FMoreFrm->Width(), FMoreFrm->Height(), false);
  FMoreFrm->SetBounds(at.X, at.Y, FMoreFrm->Width(), FMoreFrm->Height());
  FMoreCB->Realign();
  FMoreFrm->Show();
}

void TQCLCustControlBox::CloseMoreForm() {
  if (FMoreFrm && FMoreFrm->Visible()) FMoreFrm->Hide();
}

void TQCLCustControlBox::MoreButtonClick(vcl::TObject*) { ShowMoreForm(); }

void TQCLCustControlBox::MoreFormKeyDown(vcl::TObject*, vcl::Word& Key, vcl::TShiftState) {
  if (Key == kEscape) {
    Key = 0;
    CloseMoreForm();
  }
}

void TQCLCustControlBox::MoreFormDeactivate(vcl::TObject*) {
  if (FMoreButtonShow) CloseMoreForm();
}

void TQCLCustControlBox::AppActionExecute(vcl::TBasicAction* Action, bool&) {
  if (!FMoreButtonShow || !FMoreCB || !FMoreFrm || !FMoreFrm->Visible()) return;
  for (Integer i = 0; i < FMoreCB->ControlCount(); ++i)
    if (FMoreCB->Controls(i)->Action() == Action) {
      CloseMoreForm();
      return;
    }
}

// ---- layout ----------------------------------------------------------------------------------------

void TQCLCustControlBox::SortControls(std::vector<TControl*>& AList) {
  const bool byLeft = FLayoutDirection == ldHorizontal || FLayoutDirection == ldHorizontalRight;
  std::stable_sort(AList.begin(), AList.end(),
                   [byLeft](TControl* AA, TControl* AB) { return byLeft ? AA->Left() < AB->Left() : AA->Top() < AB->Top(); });
  std::stable_partition(AList.begin(), AList.end(), [](TControl* AC) { return AC->Align() == vcl::alNone; });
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
  std::stable_sort(runs.begin(), runs.end(), [](const TRun& AA, const TRun& AB) { return AA.Pos < AB.Pos; });
  std::vector<TControl*> sorted(AList.begin(), AList.begin() + static_cast<std::ptrdiff_t>(lead));
  sorted.reserve(AList.size());
  for (const TRun& run : runs)
    sorted.insert(sorted.end(), AList.begin() + static_cast<std::ptrdiff_t>(run.Begin), AList.begin() + static_cast<std::ptrdiff_t>(run.End));
  AList.swap(sorted);
}

void TQCLCustControlBox::AlignControls(TControl* AControl, TRect& ARect) {
  if (FInLayout) return;
  // The controls' OnResize may close the form for good, with this box: nothing of it is touched
  // then.
  const vcl::TComponentWatch<TQCLCustControlBox> self(this);
  const auto layOut = [&] {
    FInLayout = true;
    vcl::TScopeExit done([&] {
      if (self) FInLayout = false;
    });
    LayOut(AControl, ARect);
  };
  layOut();
  // A new size lays the box out again (the upward and leftward directions place from the far
  // edge); that pass finds the size right.
  if (self && FAutoSize && AdjustSize()) {
    ARect = ClientRect();
    layOut();
  }
}

void TQCLCustControlBox::LayOut(TControl* AControl, TRect& ARect) {
  const Integer d = FLayoutDistance;
  ARect.Top += FTopOffset;
  const TRect r0 = ARect;
  if (FMoreButtonShow) {
    EnsurePopup();
    ParkMoreButton();
  }
  // The aligned controls first; the sides they took get the layout distance as well.
  if (!vcl::Survives(this, [&] { TQCLPanel::AlignControls(AControl, ARect); })) return;
  const Integer b = BevelSize() + BorderWidth();
  if (ARect.Left - r0.Left > b) ARect.Left += d;
  if (ARect.Top - r0.Top > b) ARect.Top += d;
  if (r0.Right - ARect.Right > b) ARect.Right -= d;
  if (r0.Bottom - ARect.Bottom > b) ARect.Bottom -= d;
  TRect r = ARect;
  if (FMoreButtonShow) TakeBackOverflow();

  std::vector<TControl*> list;
  for (Integer i = 0; i < ControlCount(); ++i) list.push_back(Controls(i));
  SortControls(list);

  // Placement, forward for ldVertical and ldHorizontal, backward for the others.
  const bool forward = FLayoutDirection == ldVertical || FLayoutDirection == ldHorizontal;
  auto place = [&](TControl* AC) {
    // A neighbour's OnResize may have freed AC: it is left out.
    if (!HasChild(AC) || !IsPlaceable(AC)) return;
    TRect p = r;
    if (Vertical()) {
      p.Left += d;
      p.Right -= d;
    }
    switch (FLayoutDirection) {
      case ldVertical: p.Bottom = p.Top + AC->Height(); r.Top = p.Bottom + d; break;
      case ldHorizontal: p.Right = p.Left + AC->Width(); r.Left = p.Right + d; break;
      case ldVerticalBottom: p.Top = p.Bottom - AC->Height(); r.Bottom = p.Top - d; break;
      case ldHorizontalRight: p.Left = p.Right - AC->Width(); r.Right = p.Left - d; break;
    }
    // Across the direction a control keeps its own extent; centred and opposite ones are moved
    // against the remaining rectangle itself, not the one narrowed by the layout distance.
    if (FLayoutType != ltAutosize) {
      Integer shift = 0;
      if (Vertical()) {
        p.Right = p.Left + AC->Width();
        if (FLayoutType == ltCenter) shift = (r.Right - p.Right) / 2;
        if (FLayoutType == ltOpposite) shift = r.Right - p.Right;
        p.Left += shift;
        p.Right += shift;
      } else {
        p.Bottom = p.Top + AC->Height();
        if (FLayoutType == ltCenter) shift = (r.Bottom - p.Bottom) / 2;
        if (FLayoutType == ltOpposite) shift = r.Bottom - p.Bottom;
        p.Top += shift;
        p.Bottom += shift;
      }
    }
    AC->SetBoundsRect(p);
  };
  const vcl::TComponentWatch<TQCLCustControlBox> self(this);
  if (forward) {
    for (auto it = list.begin(); it != list.end() && self; ++it) place(*it);
  } else {
    for (auto it = list.rbegin(); it != list.rend() && self; ++it) place(*it);
  }
  if (!self) return;
  std::erase_if(list, [this](TControl* AC) { return !HasChild(AC); });  // freed by a neighbour's OnResize

  if (FMoreButtonShow) {
    // The more button's place along the direction.
    Integer x = r.Left + FMoreButtonOffset, y = r.Top + FMoreButtonOffset;
    if (FLayoutDirection == ldVertical) y = std::max(r0.Top + FMoreButtonOffset, r0.Bottom - FMoreButtonSize - FMoreButtonOffset);
    if (FLayoutDirection == ldHorizontal) x = std::max(r0.Left + FMoreButtonOffset, r.Right - FMoreButtonSize - FMoreButtonOffset);
    FMoreCB->DisableAlign();
    vcl::TScopeExit enable([&] { FMoreCB->EnableAlign(); });
    auto fits = [&](TControl* AC, const TRect& ACb) {
      const TRect btn = FMoreBtn->BoundsRect();
      const bool parked = !FMoreBtn->Visible() || FMoreBtn->Parent() != this;
      switch (FLayoutDirection) {
        case ldVertical: return ACb.Bottom < r.Bottom && (parked || ACb.Bottom < btn.Top - FMoreButtonOffset);
        case ldHorizontal: return ACb.Right < r.Right && (parked || ACb.Right < btn.Left - FMoreButtonOffset);
        case ldVerticalBottom: return r.Top < AC->Top() && (parked || btn.Bottom + FMoreButtonOffset < AC->Top());
        case ldHorizontalRight: return r.Left < AC->Left() && (parked || btn.Right + FMoreButtonOffset < AC->Left());
      }
      return true;
    };
    auto overflow = [&](TControl* AC) {
      if (AC->Align() != vcl::alNone || !AC->Visible() || AC == FMoreBtn) return;
      const TRect cb = AC->BoundsRect();
      const bool buttonOut = FMoreBtn->Parent() == this && FMoreBtn->Visible() &&
                             !(FMoreBtn->Top() >= r.Top && FMoreBtn->BoundsRect().Bottom <= r.Bottom &&
                               FMoreBtn->Left() >= r.Left && FMoreBtn->BoundsRect().Right <= r.Right);
      if (!buttonOut && fits(AC, cb)) return;
      MoveToOverflow(AC);
      switch (FLayoutDirection) {
        case ldVertical: r.Top = cb.Top - d; break;
        case ldHorizontal: r.Left = cb.Left - d; break;
        case ldVerticalBottom: r.Bottom = cb.Bottom + d; break;
        case ldHorizontalRight: r.Right = cb.Right + d; break;
      }
      Integer a = 0;
      for (TControl* other : list)
        if (other != AC && other->Parent() == this && other->Visible()) {
          if (FLayoutDirection == ldVertical && other->BoundsRect().Bottom <= cb.Top) a = std::max(a, other->BoundsRect().Bottom);
          if (FLayoutDirection == ldHorizontal && other->BoundsRect().Right <= cb.Left) a = std::max(a, other->BoundsRect().Right);
        }
      FMoreBtn->SetParent(this);
      FMoreBtn->SetVisible(true);
      TRect btn = FMoreBtn->BoundsRect();
      const TRect client = ClientRect();
      if (Vertical()) {
        const Integer top = FLayoutDirection == ldVertical ? std::min(a + 2 * FMoreButtonOffset, y) : y;
        const Integer width = (Width() - BorderWidth() - 8) / 2;
        Integer left = client.Right - width - BorderWidth() - d;
        if (left + width > r.Right) left = r.Right - width;
        btn = TRect{left, top, left + width, top + FMoreButtonSize};
      } else {
        const Integer left = FLayoutDirection == ldHorizontal ? std::min(a + 2 * FMoreButtonOffset, x) : x;
        const Integer height = (Height() - BorderWidth() - 8) / 2;
        Integer top = client.Bottom - height - BorderWidth() - d;
        if (top + height > r.Bottom) top = r.Bottom - height;
        btn = TRect{left, top, left + FMoreButtonSize, top + height};
      }
      FMoreBtn->SetBoundsRect(btn);
      // Tab order: the place of the highest windowed control of the box at or below the button's
      // top (of the last one among equals in the list, so the button follows the earlier ones of a
      // row); the end when there is none.
      Integer order = kMoreButtonTabOrder;
      Integer lastTop = 0;
      bool first = true;
      for (TControl* other : list)
        if (auto* win = dynamic_cast<vcl::TWinControl*>(other); win && win->Parent() == this && win->Top() >= btn.Top)
          if (first || win->Top() <= lastTop) {
            order = win->TabOrder();
            lastTop = win->Top();
            first = false;
          }
      // The button stands before that control: from a place before it, it moves into the control's
      // place less its own.
      if (order != kMoreButtonTabOrder && FMoreBtn->TabOrder() < order) --order;
      FMoreBtn->SetTabOrder(order);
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
  if (FTopOffset <= 0) return;
  const bool styled = vcl::TStyleManager::IsCustomStyleActive();
  Canvas()->Brush()->SetColor(styled ? FTopOffsetColor : vcl::clWindow);
  Canvas()->FillRect(TRect{0, 0, Width(), FTopOffset - 1});
}

}  // namespace qcl
