// Panels of the visual layer.
#include "ui/ExtCtrls.h"

#include "base/Classes.h"
#include "base/ScopeGuard.h"

#include "ui/StdButtons.h"

namespace vcl {

TCustomPanel::TCustomPanel(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() | csAcceptsControls | csOpaque);
  SetParentColor(false);
  SetColor(clBtnFace);
  SetBounds(0, 0, 185, 41);
}

void TCustomPanel::SetBevelOuter(TBevelCut AValue) {
  FBevelOuter = AValue;
  Realign();
  Invalidate();
}

void TCustomPanel::SetBevelInner(TBevelCut AValue) {
  FBevelInner = AValue;
  Realign();
  Invalidate();
}

void TCustomPanel::SetAlignment(TAlignment AValue) {
  FAlignment = AValue;
  Invalidate();
}

Integer TCustomPanel::BevelSize() const noexcept {
  return (FBevelOuter != bvNone ? 1 : 0) + (FBevelInner != bvNone ? 1 : 0);
}

void TCustomPanel::AlignControls(TControl* AControl, TRect& ARect) {
  const Integer bevel = BevelSize();
  ARect.Inflate(-bevel, -bevel);
  TCustomControl::AlignControls(AControl, ARect);
}

void TCustomPanel::Paint() {
  TRect r = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(r);
  const auto bevel = [&](TBevelCut ACut) {
    if (ACut == bvNone) return;
    if (ACut != bvSpace) {
      const TColor light = ACut == bvRaised ? clBtnHighlight : clBtnShadow;
      const TColor dark = ACut == bvRaised ? clBtnShadow : clBtnHighlight;
      Canvas()->Pen()->SetColor(light);
      Canvas()->MoveTo(r.Left, r.Bottom - 1);
      Canvas()->LineTo(r.Left, r.Top);
      Canvas()->LineTo(r.Right - 1, r.Top);
      Canvas()->Pen()->SetColor(dark);
      Canvas()->LineTo(r.Right - 1, r.Bottom - 1);
      Canvas()->LineTo(r.Left - 1, r.Bottom - 1);
    }
    r.Inflate(-1, -1);
  };
  bevel(FBevelOuter);
  bevel(FBevelInner);
  if (!Caption().empty()) {
    Canvas()->Font()->Assign(*Font());
    Canvas()->Brush()->SetStyle(bsClear);
    const TTextFormat align = FAlignment == taCenter ? tfCenter : FAlignment == taRightJustify ? tfRight : tfLeft;
    Canvas()->TextRect(r, StripAccelChars(Caption()), align | tfSingleLine | tfVerticalCenter);
    Canvas()->Brush()->SetStyle(bsSolid);
  }
}

void TCustomPanel::CMTextChanged(TMessage& M) {
  Inherited<TCustomControl>(M);
  Invalidate();
}

// ---- TCustomRadioGroup

TCustomRadioGroup::TCustomRadioGroup(TComponent* AOwner) : TCustomControl(AOwner), FItems(std::make_unique<TStringList>()) {
  SetBounds(0, 0, 185, 105);
  SetTabStop(true);
  FItems->OnChange = TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged);
}

TCustomRadioGroup::~TCustomRadioGroup() { FItems->OnChange = nullptr; }

void TCustomRadioGroup::SetItems(const TStrings& AValue) { FItems->Assign(AValue); }

TRadioButton* TCustomRadioGroup::Buttons(Integer AIndex) const {
  return AIndex >= 0 && AIndex < ButtonCount() ? FButtons[static_cast<size_t>(AIndex)] : nullptr;
}

void TCustomRadioGroup::SetItemIndex(Integer AValue) {
  if (AValue < -1 || AValue >= ButtonCount()) AValue = -1;
  if (FItemIndex == AValue) return;
  FUpdating = true;
  TScopeExit done([&] { FUpdating = false; });
  if (TRadioButton* old = Buttons(FItemIndex)) old->SetChecked(false);
  FItemIndex = AValue;
  if (TRadioButton* now = Buttons(FItemIndex)) {
    now->SetClicksDisabled(true);
    now->SetChecked(true);
    now->SetClicksDisabled(false);
  }
}

void TCustomRadioGroup::SetColumns(Integer AValue) {
  AValue = std::clamp<Integer>(AValue, 1, 16);
  if (FColumns == AValue) return;
  FColumns = AValue;
  Realign();
  Invalidate();
}

void TCustomRadioGroup::ItemsChanged(TObject*) { UpdateButtons(); }

void TCustomRadioGroup::UpdateButtons() {
  // The list is emptied first: freeing a button realigns the group.
  std::vector<TRadioButton*> old;
  old.swap(FButtons);
  for (TRadioButton* b : old) b->Free();
  for (Integer i = 0; i < FItems->Count(); ++i) {
    auto* b = new TRadioButton(nullptr);
    b->SetCaption(FItems->Strings(i));
    b->SetTabStop(false);
    b->OnClick = TNotifyEvent(this, &TCustomRadioGroup::ButtonClick);
    b->SetParent(this);
    FButtons.push_back(b);
  }
  const Integer index = FItemIndex;
  FItemIndex = -1;
  SetItemIndex(index);
  Realign();
  ButtonsRebuilt();
}

void TCustomRadioGroup::ButtonClick(TObject* Sender) {
  if (FUpdating) return;
  auto it = std::find(FButtons.begin(), FButtons.end(), Sender);
  if (it == FButtons.end()) return;
  const Integer index = static_cast<Integer>(it - FButtons.begin());
  if (index == FItemIndex) return;
  if (!CanModify()) {
    // The user may not change it: the checked button goes back.
    FUpdating = true;
    TScopeExit done([&] { FUpdating = false; });
    (*it)->SetChecked(false);
    if (TRadioButton* old = Buttons(FItemIndex)) old->SetChecked(true);
    return;
  }
  FItemIndex = index;
  Click();
}

void TCustomRadioGroup::AlignControls(TControl* AControl, TRect& ARect) {
  TCustomControl::AlignControls(AControl, ARect);
  if (FButtons.empty()) return;
  const Integer top = Canvas()->TextHeight(u"Wy") + 2;
  const Integer rows = (ButtonCount() + FColumns - 1) / FColumns;
  const Integer width = (Width() - 16) / FColumns;
  const Integer height = std::max<Integer>(1, (Height() - top - 6) / rows);
  for (Integer i = 0; i < ButtonCount(); ++i) {
    const Integer column = i / rows, row = i % rows;
    FButtons[static_cast<size_t>(i)]->SetBounds(8 + column * width, top + row * height + (height - 17) / 2, width, 17);
  }
}

void TCustomRadioGroup::Paint() {
  const TRect client = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(client);
  const Integer h = Canvas()->TextHeight(u"Wy");
  const TRect frame{0, h / 2 - 1, client.Right, client.Bottom};
  Canvas()->Brush()->SetColor(clBtnHighlight);
  Canvas()->FrameRect(TRect{frame.Left + 1, frame.Top + 1, frame.Right, frame.Bottom});
  Canvas()->Brush()->SetColor(clBtnShadow);
  Canvas()->FrameRect(TRect{frame.Left, frame.Top, frame.Right - 1, frame.Bottom - 1});
  if (!Caption().empty()) {
    Canvas()->Brush()->SetColor(Color());
    Canvas()->Font()->SetColor(Enabled() ? clWindowText : clGrayText);
    Canvas()->TextOut(8, 0, StripAccelChars(Caption()));
  }
}

}  // namespace vcl
