// The platform's one-line edits.
#include "qcl/QvEdit.h"

#include <algorithm>

#include "vcl/Messages.h"

namespace qcl {

using vcl::Integer;

// Builds a folder edit around a child button and routes click and Alt+Down to one handler. The
// constructor only creates the button; SetParent attaches it, and from then on Resize keeps it
// placed. Both inputs end in ButtonClick, which decides whether OnButtonClick runs.
TQvDirectoryEdit::TQvDirectoryEdit(vcl::TComponent* AOwner) : TQvEdit(AOwner) {
  FButton = new vcl::TButton(this);
  FButton->SetCaption(u"...");
  FButton->SetTabStop(false);
  FButton->OnClick = vcl::TNotifyEvent(this, &TQvDirectoryEdit::ButtonClicked);
}

void TQvDirectoryEdit::SetParent(vcl::TWinControl* AParent) {
  TQvEdit::SetParent(AParent);
  // The button's window needs the edit's, which needs a parent: the button joins the edit then.
  if (AParent && !FButton->Parent()) {
    FButton->SetParent(this);
    PlaceButton();
  }
}

void TQvDirectoryEdit::PlaceButton() {
  const vcl::TRect client = ClientRect();
  // A client height of 19 gives a 17-pixel square; the lower bound of 1 covers a very flat edit.
  const Integer size = std::max<Integer>(client.Height() - 2, 1);
  FButton->SetBounds(client.Right - size - 1, client.Top + 1, size, size);
}

void TQvDirectoryEdit::Resize() {
  TQvEdit::Resize();
  if (FButton && FButton->Parent()) PlaceButton();
}

void TQvDirectoryEdit::ButtonClick() {
  if (ReadOnly() || !Enabled()) return;
  if (OnButtonClick) OnButtonClick(this);
}

void TQvDirectoryEdit::ButtonClicked(vcl::TObject*) {
  if (CanFocus()) SetFocus();
  ButtonClick();
}

void TQvDirectoryEdit::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  if (Key == vcl::VK_DOWN && (Shift & vcl::ssAlt) != 0) {
    // Zero marks the key as handled.
    Key = 0;
    ButtonClick();
    return;
  }
  TQvEdit::KeyDown(Key, Shift);
}

}  // namespace qcl
