#include "components/QCLPopupMenu.h"

#include "ui/Actions.h"

namespace qcl {

namespace {
constexpr vcl::StringView kRadioSuffix = u" ..";

bool EndsWithRadioSuffix(const vcl::String& ACaption) {
  return ACaption.size() >= kRadioSuffix.size() &&
         vcl::StringView(ACaption).substr(ACaption.size() - kRadioSuffix.size()) == kRadioSuffix;
}
}  // namespace

vcl::String TQCLCustPopupMenu::ShownCaption(const vcl::TMenuItem* AItem) {
  const vcl::String& caption = AItem->Caption();
  return EndsWithRadioSuffix(caption) ? caption.substr(0, caption.size() - kRadioSuffix.size()) : caption;
}

void TQCLCustPopupMenu::DoPopup(vcl::TObject* Sender) {
  vcl::TPopupMenu::DoPopup(Sender);
  for (vcl::Integer i = 0; i < Items()->Count(); ++i)
    if (vcl::TBasicAction* action = Items()->Items(i)->Action()) action->Update();
}

void TQCLCustPopupMenu::SubMenuOpening(vcl::TMenuItem* AItem) {
  if (AItem->OnClick) AItem->OnClick(AItem);
}

vcl::String TQCLCustPopupMenu::EntryCaption(vcl::TMenuItem* AItem) { return ShownCaption(AItem); }

bool TQCLCustPopupMenu::EntryIsRadio(vcl::TMenuItem* AItem) {
  if (AItem->RadioItem() || AItem->GroupIndex() > 0 || EndsWithRadioSuffix(AItem->Caption())) return true;
  auto* action = dynamic_cast<vcl::TCustomAction*>(AItem->Action());
  return action != nullptr && action->GroupIndex() > 0;
}

void TQCLCustPopupMenu::MenuLoopEnded() {
  if (OnExitMenu) OnExitMenu(this);
}

}  // namespace qcl
