#include "components/QCLRadioGroup.h"

#include "base/Classes.h"
#include "base/ScopeGuard.h"
#include "ui/Graphics.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

TQCLRadioGroup::TQCLRadioGroup(vcl::TComponent* AOwner)
    : vcl::TCustomRadioGroup(AOwner), FValues(std::make_unique<vcl::TStringList>()) {}

TQCLRadioGroup::~TQCLRadioGroup() = default;

void TQCLRadioGroup::SetValues(const vcl::TStrings& AValue) { FValues->Assign(AValue); }

String TQCLRadioGroup::ButtonValue(Integer AIndex) const {
  if (AIndex >= 0 && AIndex < FValues->Count() && !FValues->Strings(AIndex).empty()) return FValues->Strings(AIndex);
  if (AIndex >= 0 && AIndex < Items()->Count()) return Items()->Strings(AIndex);
  return {};
}

String TQCLRadioGroup::Value() const { return ItemIndex() < 0 ? String() : ButtonValue(ItemIndex()); }

void TQCLRadioGroup::SetValue(vcl::StringView AValue) {
  if (FValue == AValue) return;
  {
    FInSetValue = true;
    vcl::TScopeExit done([&] { FInSetValue = false; });
    vcl::TRadioButton* old = Buttons(ItemIndex());
    const bool hadFocus = old && old->Focused();
    Integer found = -1;
    for (Integer i = 0; i < Items()->Count() && found < 0; ++i)
      if (ButtonValue(i) == AValue) found = i;
    SetItemIndex(found);
    if (hadFocus && found >= 0) SetItemFocus(found);
  }
  ChangeValue(AValue);
}

void TQCLRadioGroup::ChangeValue(vcl::StringView AValue) {
  FValue = String(AValue);
  if (OnChange) OnChange(this);
}

void TQCLRadioGroup::Click() {
  if (FInSetValue) return;
  if (ItemIndex() >= 0) ChangeValue(ButtonValue(ItemIndex()));
  vcl::TCustomRadioGroup::Click();
}

void TQCLRadioGroup::SetReadOnly(bool AValue) {
  FReadOnly = AValue;
  SetEnabled(!AValue);
}

bool TQCLRadioGroup::GetItemEnabled(Integer AIndex) const {
  const vcl::TRadioButton* b = Buttons(AIndex);
  return b && b->Enabled();
}

void TQCLRadioGroup::SetItemEnabled(Integer AIndex, bool AValue) {
  vcl::TRadioButton* b = Buttons(AIndex);
  if (!b) return;
  if (!AValue && AIndex == ItemIndex()) SetItemIndex(-1);
  b->SetEnabled(AValue);
}

void TQCLRadioGroup::SetItemFocus(Integer AIndex) {
  if (vcl::TRadioButton* b = Buttons(AIndex); b && b->CanFocus()) b->SetFocus();
}

void TQvRadioGroup::SetDrawFrameFromTop(bool AValue) {
  FDrawFrameFromTop = AValue;
  Invalidate();
}

void TQvRadioGroup::Paint() {
  if (!Caption().empty() || !FDrawFrameFromTop) {
    TQCLRadioGroup::Paint();
    return;
  }
  // No caption: the frame starts at the top edge.
  const vcl::TRect client = ClientRect();
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(client);
  Canvas()->Brush()->SetColor(vcl::clBtnHighlight);
  Canvas()->FrameRect(vcl::TRect{1, 0, client.Right, client.Bottom});
  Canvas()->Brush()->SetColor(vcl::clBtnShadow);
  Canvas()->FrameRect(vcl::TRect{0, -1, client.Right - 1, client.Bottom - 1});
}

}  // namespace qcl
