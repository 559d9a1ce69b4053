// The platform's drop-down list.
#include "qcl/QvComboBox.h"

#include <algorithm>

#include "vcl/Exceptions.h"
#include "vcl/Forms.h"
#include "vcl/WindowHandles.h"
#include "vcl/Graphics.h"
#include "vcl/Messages.h"
#include "vcl/StdButtons.h"
#include "vcl/SysUtils.h"

namespace qcl {

using vcl::Integer;

namespace {

/// The drop-down list: a top-level window of its own over everything, that never takes the
/// activation; a click on an item hands it to the box.
class TQvComboBoxList : public vcl::TCustomListBox {
  VCL_CLASS(TQvComboBoxList, vcl::TCustomListBox)
 public:
  // The box owns the list as its component, so the list is freed with it and FBox stays valid for
  // the list's whole life. It starts hidden; DropDown shows it.
  explicit TQvComboBoxList(TQvComboBox* ABox) : vcl::TCustomListBox(ABox), FBox(ABox) {
    SetVisible(false);
    SetTabStop(false);
  }

 protected:
  void CreateParams(vcl::TCreateParams& P) override {
    vcl::TCustomListBox::CreateParams(P);
    // A child window would be clipped to its parent, so the child style is swapped for the popup
    // style; the two exclude each other.
    P.Style = (P.Style & ~vcl::WS_CHILD) | vcl::WS_POPUP | vcl::WS_BORDER;
    P.ExStyle = vcl::WS_EX_TOOLWINDOW | vcl::WS_EX_TOPMOST;
    P.WndParent = 0;
  }
  void MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) override {
    vcl::TCustomListBox::MouseUp(Button, Shift, X, Y);
    // The release point decides: inside the list the item is taken, outside it the list closes
    // without a change. With a width of 145, X from 0 to 144 counts as inside.
    if (Button == vcl::mbLeft) FBox->CloseUp(X >= 0 && Y >= 0 && X < Width() && Y < Height());
  }

 private:
  TQvComboBox* FBox;
};

}  // namespace

TQvComboBox::TQvComboBox(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {
  SetBounds(0, 0, 145, 21);
  SetColor(vcl::clWindow);
  SetTabStop(true);
}

vcl::String TQvComboBox::Item(Integer AIndex) const {
  // Checked before the cast below, which would turn a negative index into a huge one.
  if (AIndex < 0 || AIndex >= ItemCount()) throw vcl::EListError(u"Index položky mimo rozsah.");
  return FItems[static_cast<size_t>(AIndex)].Text;
}

vcl::String TQvComboBox::Value(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= ItemCount()) throw vcl::EListError(u"Index položky mimo rozsah.");
  return FItems[static_cast<size_t>(AIndex)].Value;
}

void TQvComboBox::AddItem(vcl::StringView AText, vcl::StringView AValue) {
  FItems.push_back({vcl::String(AText), vcl::String(AValue)});
}

void TQvComboBox::ClearItems() {
  FItems.clear();
  SetItemIndex(-1);
}

void TQvComboBox::SetItemIndex(Integer AValue) {
  // Keeps FItemIndex either -1 or a valid index, which SelectedText and SelectedValue rely on.
  // With three items, 3 becomes -1.
  if (AValue < 0 || AValue >= ItemCount()) AValue = -1;
  if (AValue == FItemIndex) return;
  FItemIndex = AValue;
  Invalidate();
}

vcl::String TQvComboBox::SelectedText() const { return FItemIndex < 0 ? vcl::String() : Item(FItemIndex); }

vcl::String TQvComboBox::SelectedValue() const { return FItemIndex < 0 ? vcl::String() : Value(FItemIndex); }

// With duplicate values the first one wins. When no value matches, the present selection stays as
// it is.
void TQvComboBox::SetSelectedValue(vcl::StringView AValue) {
  for (Integer i = 0; i < ItemCount(); ++i)
    if (FItems[static_cast<size_t>(i)].Value == AValue) {
      SetItemIndex(i);
      return;
    }
}

void TQvComboBox::WMGetDlgCode(vcl::TMessage& M) {
  // Enter and Escape are claimed only while the list is shown; otherwise they stay free for the
  // dialog's default and cancel buttons.
  M.Result = vcl::DLGC_WANTARROWS | vcl::DLGC_WANTCHARS | (FDroppedDown ? vcl::DLGC_WANTALLKEYS : 0);
}

void TQvComboBox::DropDown() {
  if (FDroppedDown || ItemCount() == 0) return;
  if (!FList) FList = new TQvComboBoxList(this);
  FList->Items()->Clear();
  // The texts are copied afresh on each opening in the box's order, so an index in the list is
  // also an index into FItems.
  for (const TItem& item : FItems) FList->Items()->Add(item.Text);
  FList->Font()->Assign(*Font());
  const Integer rows = std::min<Integer>(ItemCount(), 8);
  const vcl::TPoint corner = ClientToScreen({0, 0});
  // At most eight rows show at once. Twelve items of 13 pixels give 8 * 13 + 4 = 108.
  const Integer height = rows * FList->ItemHeight() + 4;
  Integer top = corner.Y + Height();
  // Without room below, the list goes above the box. For a 21-pixel box at 1000 on a 1080-pixel
  // screen, a 108-pixel list would end at 1129, so its top becomes 892.
  if (top + height > vcl::Screen()->Height()) top = corner.Y - height;
  FList->SetBounds(corner.X, top, Width(), height);
  FList->SetItemIndex(FItemIndex);
  FList->SetVisible(true);
  vcl::ShowWindow(FList->Handle(), true);
  FDroppedDown = true;
  Invalidate();
}

void TQvComboBox::CloseUp(bool AAccept) {
  if (!FDroppedDown) return;
  // Cleared first, so a nested call, for instance from a loss of focus, returns at once.
  FDroppedDown = false;
  const Integer chosen = FList->ItemIndex();
  if (FList->HandleAllocated()) vcl::ShowWindow(FList->Handle(), false);
  FList->SetVisible(false);
  Invalidate();
  // Comes last, so an OnChange handler finds the list already closed and may open it again.
  if (AAccept && chosen >= 0) SelectByUser(chosen);
}

// The common path for user choices from keys, wheel and list; SetItemIndex alone stays silent.
void TQvComboBox::SelectByUser(Integer AIndex) {
  if (ItemCount() == 0) return;
  // Callers may step past the ends: with five items, Down on index 4 asks for 5, gets 4 and raises
  // no OnChange. The empty case has to leave earlier, since clamp needs a lower bound not above
  // the upper one.
  AIndex = std::clamp<Integer>(AIndex, 0, ItemCount() - 1);
  if (AIndex == FItemIndex) return;
  SetItemIndex(AIndex);
  if (OnChange) OnChange(this);
}

void TQvComboBox::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  vcl::TCustomControl::KeyDown(Key, Shift);
  const bool alt = (Shift & vcl::ssAlt) != 0;
  // Both Alt+Up and Alt+Down toggle the list, and closing it this way accepts the item. Setting
  // Key to 0 marks the key as used.
  if (Key == vcl::VK_F4 || (alt && (Key == vcl::VK_DOWN || Key == vcl::VK_UP))) {
    if (FDroppedDown) CloseUp(true);
    else DropDown();
    Key = 0;
    return;
  }
  if ((Shift & (vcl::ssCtrl | vcl::ssAlt)) != 0) return;
  const Integer page = 8;
  if (FDroppedDown) {
    // The keys move in the list; Enter takes its item, Escape leaves the box as it was.
    const Integer at = FList->ItemIndex(), last = ItemCount() - 1;
    Integer next = at;
    switch (Key) {
      case vcl::VK_RETURN: CloseUp(true); Key = 0; return;
      case vcl::VK_ESCAPE: CloseUp(false); Key = 0; return;
      case vcl::VK_UP:
      case vcl::VK_LEFT: next = at < 0 ? 0 : at - 1; break;
      case vcl::VK_DOWN:
      case vcl::VK_RIGHT: next = at + 1; break;
      case vcl::VK_HOME: next = 0; break;
      case vcl::VK_END: next = last; break;
      case vcl::VK_PRIOR: next = at < 0 ? 0 : at - page; break;
      case vcl::VK_NEXT: next = at + page; break;
      default: return;
    }
    // Moves only the list's mark; the box changes when the list is accepted. With ten items, Page
    // Down on 6 gives 14, cut to 9.
    FList->SetItemIndex(std::clamp<Integer>(next, 0, last));
    Key = 0;
    return;
  }
  // With the list closed, each move is a choice at once. From no selection (-1), Up and Down both
  // reach item 0, while Page Down reaches 7.
  switch (Key) {
    case vcl::VK_UP:
    case vcl::VK_LEFT: SelectByUser(FItemIndex < 0 ? 0 : FItemIndex - 1); break;
    case vcl::VK_DOWN:
    case vcl::VK_RIGHT: SelectByUser(FItemIndex + 1); break;
    case vcl::VK_HOME: SelectByUser(0); break;
    case vcl::VK_END: SelectByUser(ItemCount() - 1); break;
    case vcl::VK_PRIOR: SelectByUser(FItemIndex < 0 ? 0 : FItemIndex - page); break;
    case vcl::VK_NEXT: SelectByUser(FItemIndex + page); break;
    default: return;
  }
  Key = 0;
}

void TQvComboBox::KeyPress(vcl::Char& Key) {
  vcl::TCustomControl::KeyPress(Key);
  if (Key < u' ') return;
  // The next item after the selected one (in the shown list, else in the box) that starts with the
  // letter, round the list.
  const vcl::String letter = vcl::AnsiUpperCase(vcl::String(1, Key));
  const Integer from = FDroppedDown ? FList->ItemIndex() : FItemIndex;
  for (Integer step = 1; step <= ItemCount(); ++step) {
    // Adding ItemCount keeps the left side from going negative. With five items, a start of 4
    // wraps to 0, and -1 also begins at 0. The last step returns to the start item, so a sole
    // match stays selected.
    const Integer i = (from + step + ItemCount()) % ItemCount();
    const vcl::String& text = FItems[static_cast<size_t>(i)].Text;
    if (!text.empty() && vcl::AnsiUpperCase(text.substr(0, 1)) == letter) {
      if (FDroppedDown) {
        FList->SetItemIndex(i);
      } else {
        SelectByUser(i);
      }
      break;
    }
  }
  // Printable characters are used up even when no item matches.
  Key = 0;
}

void TQvComboBox::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (CanFocus()) SetFocus();
  vcl::TCustomControl::MouseDown(Button, Shift, X, Y);
  // The list opens only for a focused box, because DoExit is what closes it when the user goes
  // elsewhere.
  if (Button != vcl::mbLeft || !Focused()) return;
  if (FDroppedDown) CloseUp(false);
  else DropDown();
}

bool TQvComboBox::DoMouseWheelDown(vcl::TShiftState, vcl::TPoint) {
  SelectByUser(FItemIndex + 1);
  // Reported as handled even at the last item, so the wheel does not go on to scroll the parent.
  return true;
}

bool TQvComboBox::DoMouseWheelUp(vcl::TShiftState, vcl::TPoint) {
  SelectByUser(FItemIndex < 0 ? 0 : FItemIndex - 1);
  return true;
}

void TQvComboBox::DoEnter() {
  vcl::TCustomControl::DoEnter();
  Invalidate();
}

void TQvComboBox::DoExit() {
  // Closed without accepting, and before the inherited call, so an OnExit handler sees the final
  // selection.
  CloseUp(false);
  vcl::TCustomControl::DoExit();
  Invalidate();
}

void TQvComboBox::Paint() {
  const vcl::TRect client = ClientRect();
  vcl::TCanvas& c = *Canvas();
  c.Brush()->SetColor(Enabled() ? Color() : vcl::clBtnFace);
  c.FillRect(client);
  vcl::DrawButtonFrame(c, client, true);
  // The drop-down button at the right edge, with its arrow.
  const Integer button = 17;
  // For a 145 x 21 box this is 126 to 143 across and 2 to 19 down; the arrow is then centred on
  // 134, 10.
  const vcl::TRect arrowBox{client.Right - 2 - button, client.Top + 2, client.Right - 2, client.Bottom - 2};
  c.Brush()->SetColor(vcl::clBtnFace);
  c.FillRect(arrowBox);
  vcl::DrawButtonFrame(c, arrowBox, false);
  const Integer cx = (arrowBox.Left + arrowBox.Right) / 2, cy = (arrowBox.Top + arrowBox.Bottom) / 2;
  c.Pen()->SetColor(Enabled() ? vcl::clBtnText : vcl::clGrayText);
  c.Brush()->SetColor(Enabled() ? vcl::clBtnText : vcl::clGrayText);
  c.Polygon({{cx - 3, cy - 1}, {cx + 3, cy - 1}, {cx, cy + 2}});
  // The selected text, highlighted while the box has the focus.
  vcl::TRect text{client.Left + 3, client.Top + 3, arrowBox.Left - 1, client.Bottom - 3};
  c.Font()->Assign(*Font());
  if (Focused()) {
    c.Brush()->SetColor(vcl::clHighlight);
    c.FillRect(text);
    c.Font()->SetColor(vcl::clHighlightText);
  } else if (!Enabled()) {
    c.Font()->SetColor(vcl::clGrayText);
  }
  // A clear brush keeps the text from painting its own background over the highlight; the solid
  // style is put back afterwards for later fills.
  c.Brush()->SetStyle(vcl::bsClear);
  vcl::TRect r{text.Left + 2, text.Top, text.Right - 1, text.Bottom};
  c.TextRect(r, SelectedText(), vcl::tfSingleLine | vcl::tfVerticalCenter | vcl::tfEndEllipsis);
  c.Brush()->SetStyle(vcl::bsSolid);
}

}  // namespace qcl
