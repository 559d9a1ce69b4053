// The code-list edit's suggestion drop-down.
#include "businessui/QvRollComboEditPopup.h"

#include <algorithm>

#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/QCLEdit.h"
#include "core/CFxString.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QRLEncoding.h"
#include "ui/Graphics.h"

namespace businessui {

namespace {

// Identifier of the placeholder item that GetValue returns when no entry is selected.
constexpr char16_t kEmptyID[] = u"0000000000";

// Filter words and rows both pass through this one normal form, so a match ignores case and
// diacritics. A change here affects both sides of the comparison together.
vcl::String PlainUpper(vcl::StringView AText) {
  return vcl::AnsiUpperCase(qrl::QRLEncoding::RemoveDiacritics(AText));
}

}  // namespace

// ---- drawing rules ---------------------------------------------------------------------------------

std::vector<vcl::String> WhispererFilterWords(vcl::StringView AFilter) {
  // Each blank ends a word, even an empty one: "08  ab" gives "08", "" and "AB", and an empty
  // filter gives one empty word. The empties are harmless because WhispererRowPieces skips them.
  std::vector<vcl::String> words;
  vcl::String word;
  for (vcl::Char c : PlainUpper(AFilter)) {
    if (c == u' ') {
      words.push_back(std::move(word));
      // A moved-from string has an unspecified value, so it is cleared before the next word is
      // collected.
      word.clear();
    } else {
      word += c;
    }
  }
  words.push_back(std::move(word));
  return words;
}

// Scans from left to right and continues behind each match, so the pieces never overlap and their
// lengths add up to the row's length. For "Praha 08" with the words "08" and "PRA", the first pass
// finds "PRA" at 0 and gives (3, bold). The second finds "08" at 6 and gives (3, plain) and (2,
// bold).
std::vector<std::pair<vcl::Integer, bool>> WhispererRowPieces(vcl::StringView ARow,
                                                              const std::vector<vcl::String>& AWords) {
  std::vector<std::pair<vcl::Integer, bool>> pieces;
  const vcl::String plain = PlainUpper(ARow);
  const size_t size = ARow.size();
  // Positions found in the plain form are used as positions in the row itself, which only works
  // while both have the same length.
  if (plain.size() != size) {
    if (size) pieces.emplace_back(static_cast<vcl::Integer>(size), false);
    return pieces;
  }
  size_t at = 0;
  while (at < size) {
    size_t best = vcl::String::npos, bestLength = 0;
    for (const vcl::String& w : AWords) {
      if (w.empty()) continue;
      const size_t found = plain.find(w, at);
      // As npos is the largest size_t, the first word found always passes this test. With "<=" a
      // later word at the same position replaces an earlier one, whatever their lengths.
      if (found != vcl::String::npos && found <= best) {
        best = found;
        bestLength = w.size();
      }
    }
    if (best == vcl::String::npos) break;
    if (best > at) pieces.emplace_back(static_cast<vcl::Integer>(best - at), false);
    pieces.emplace_back(static_cast<vcl::Integer>(bestLength), true);
    at = best + bestLength;
  }
  if (at < size) pieces.emplace_back(static_cast<vcl::Integer>(size - at), false);
  return pieces;
}

// ---- the list --------------------------------------------------------------------------------------

TQvPopupRollListBox::TQvPopupRollListBox(vcl::TComponent* AOwner) : qcl::TQCLListBox(AOwner) {
  SetControlStyle(ControlStyle() | vcl::csDoubleClicks);
  SetTabStop(false);
  SetHighLightRow(true);
  Font()->SetName(u"MS Shell Dlg 2");
  Font()->SetSize(FNormalFontSize);
}

void TQvPopupRollListBox::SetFilterText(const vcl::String& AValue) {
  if (FFilter == AValue) return;
  FFilter = AValue;
  Invalidate();
}

void TQvPopupRollListBox::SetIsLoading(bool AValue) {
  if (FIsLoading == AValue) return;
  FIsLoading = AValue;
  Invalidate();
}

// The value -1 means not measured yet. Measuring overwrites the canvas font, so a caller in the
// middle of drawing must not rely on font settings made before the first call.
vcl::Integer TQvPopupRollListBox::NormalLineHeight() {
  if (FNormalHeightFont < 0) {
    Canvas()->Font()->Assign(*Font());
    Canvas()->Font()->SetSize(FNormalFontSize);
    FNormalHeightFont = Canvas()->TextHeight(u"W");
  }
  return FNormalHeightFont;
}

vcl::Integer TQvPopupRollListBox::SmallLineHeight() {
  if (FSmallHeightFont < 0) {
    Canvas()->Font()->Assign(*Font());
    Canvas()->Font()->SetSize(FSmallFontSize);
    FSmallHeightFont = Canvas()->TextHeight(u"W");
    // Puts the canvas back to the normal size, so that measuring the small line does not leave the
    // small font behind for the next text.
    Canvas()->Font()->SetSize(FNormalFontSize);
  }
  return FSmallHeightFont;
}

// EntryHeight and DrawEntry both ask this, so room is reserved for a header exactly when one is
// drawn. A caption of blanks counts as none. AItem must not be null.
bool TQvPopupRollListBox::HasHeader(const vcl::IPtr<dynsql::IQvWhispererItem>& AItem) const {
  return !FIsOnlyAutoCompleteDataSource && !vcl::Trim(AItem->GetHaderCaption()).empty();
}

// With a normal line of 16 and a small one of 13, a plain entry is 26 high, one with a second row
// 39, and one with a header as well 55. An index out of range, a missing event or a missing item
// gives the plain height.
vcl::Integer TQvPopupRollListBox::EntryHeight(vcl::Integer AIndex) {
  // Caption line plus margins; the second row and the header line add to it.
  vcl::Integer height = NormalLineHeight() + 10;
  if (!OnGetDataItemEvent || AIndex < 0 || AIndex >= Count()) return height;
  auto item = OnGetDataItemEvent(Items()->Strings(AIndex));
  if (!item) return height;
  if (item->GetHasSecondaryRow()) height += SmallLineHeight();
  if (HasHeader(item)) height += SmallLineHeight() + 3;
  return height;
}

// Only the first AMaxCalculateItem entries are summed, or fewer when the list is shorter. Without
// the event the result is 0 and the item height stays as it was.
vcl::Integer TQvPopupRollListBox::MeasureItems(vcl::Integer AMaxCalculateItem) {
  auto profiled = FProfiling.Enter(ClassName(), u"MeasureItems");
  vcl::Integer sum = 0;
  if (!OnGetDataItemEvent) return 0;
  for (vcl::Integer i = 0; i < std::min(AMaxCalculateItem, Count()); ++i) sum += EntryHeight(i);
  // The line heights may have been measured just now: the scroll bar takes the entries' heights.
  SetItemHeight(NormalLineHeight() + 10);
  return sum;
}

vcl::Integer TQvPopupRollListBox::ItemHeightOf(vcl::Integer AIndex) { return EntryHeight(AIndex); }

void TQvPopupRollListBox::Paint() {
  vcl::TCanvas& c = *Canvas();
  c.Brush()->SetColor(Color());
  c.FillRect(ClientRect());
  vcl::Integer y = 0;
  // The test looks at the entry's top edge, so an entry that is cut off by the lower border is
  // still drawn.
  for (vcl::Integer i = TopIndex(); i < Count() && y < ClientHeight(); ++i) {
    const vcl::Integer h = EntryHeight(i);
    // Comes after EntryHeight, which may change the canvas font while measuring, and also drops
    // the colour and size that the previous entry left behind.
    c.Font()->Assign(*Font());
    DrawEntry(i, vcl::TRect{0, y, ClientWidth(), y + h}, i == ItemIndex());
    y += h;
  }
}

// Each piece is measured in the style it was drawn in, because bold text may be wider; X therefore
// lands where the next piece starts. The style is reset at the end so that later measuring and
// drawing start from plain text.
void TQvPopupRollListBox::DrawRow(const vcl::String& ARow, vcl::Integer X, vcl::Integer Y,
                                  const std::vector<vcl::String>& AWords) {
  vcl::TCanvas& c = *Canvas();
  const vcl::Byte base = FIsLoading ? vcl::fsItalic : 0;
  vcl::Integer at = 0;
  for (const auto& [length, bold] : WhispererRowPieces(ARow, AWords)) {
    c.Font()->SetStyle(static_cast<vcl::Byte>(base | (bold ? vcl::fsBold : 0)));
    const vcl::String piece = ARow.substr(static_cast<size_t>(at), static_cast<size_t>(length));
    c.TextOut(X, Y, piece);
    X += c.TextWidth(piece);
    at += length;
  }
  c.Font()->SetStyle(0);
}

// Works from top to bottom on one shared canvas: the header band first, then the body's colours
// and background, then the texts. The order matters, since each step changes the brush and font
// that the next one uses.
void TQvPopupRollListBox::DrawEntry(vcl::Integer AIndex, const vcl::TRect& ARect, bool ASelected) {
  if (!OnGetDataItemEvent) return;
  auto item = OnGetDataItemEvent(Items()->Strings(AIndex));
  if (!item) return;
  vcl::TCanvas& c = *Canvas();
  // An error line is a message and not a match, so it gets no words and nothing in it turns bold.
  const std::vector<vcl::String> words = item->GetIsError() ? std::vector<vcl::String>{} : WhispererFilterWords(FFilter);
  vcl::TRect rect = ARect;
  c.Brush()->SetStyle(vcl::bsSolid);
  // Each entry starts from the list's colours: the item colours below set only what differs
  // (without a style nothing for an entry that is not chosen), not the chosen entry's left over.
  c.Brush()->SetColor(Color());
  if (HasHeader(item)) {
    // The header borrows the brush and font for its own colours; both are restored below before
    // the body's colours are chosen.
    const vcl::TColor back = c.Brush()->Color(), fore = c.Font()->Color();
    vcl::TRect header = rect;
    // The band is 2 higher than the share EntryHeight adds for it, and the body gives up those 2.
    // With lines of 16 and 13, an entry of 55 has a header of 18 and a body of 37, of which
    // caption and second row need 5 + 16 + 13 = 34.
    header.Bottom = header.Top + SmallLineHeight() + 5;
    c.Brush()->SetColor(qcl::NamedStyleColor(u"acl_ActiveRecordWithoutFocusBack", vcl::cl3DLight));
    c.Font()->SetColor(qcl::NamedStyleColor(u"acl_ActiveRecordWithoutFocusFont", vcl::clWindowText));
    c.FillRect(header);
    c.Font()->SetSize(FSmallFontSize);
    c.TextOut(header.Left + 20, header.Top + 3, item->GetHaderCaption());
    c.Font()->SetSize(FNormalFontSize);
    if (FIsLoading) {
      // The search mark: a small lens left of the caption.
      c.Pen()->SetColor(c.Font()->Color());
      c.Brush()->SetStyle(vcl::bsClear);
      c.Ellipse(header.Left + 4, header.Top + 2, header.Left + 12, header.Top + 10);
      c.MoveTo(header.Left + 11, header.Top + 9);
      c.LineTo(header.Left + 15, header.Top + 13);
      c.Brush()->SetStyle(vcl::bsSolid);
    }
    c.Brush()->SetColor(back);
    c.Font()->SetColor(fore);
    rect.Top = header.Bottom;
  }
  SetItemColors(AIndex, ASelected, true);
  // The system highlight applies only without a custom style and when the chosen entry is not also
  // the highlighted one; otherwise the colours from SetItemColors stay.
  if (ASelected && HighLightIndex() != AIndex && !qcl::CustomStyleActive()) {
    c.Brush()->SetColor(vcl::clHighlight);
    c.Font()->SetColor(vcl::clHighlightText);
  }
  // Set after the selection colours, so an error stays red even when its entry is chosen.
  if (item->GetIsError()) c.Font()->SetColor(vcl::clRed);
  c.FillRect(rect);
  // With a clear brush the texts are written over the filled background without painting boxes of
  // their own.
  c.Brush()->SetStyle(vcl::bsClear);
  c.Font()->SetSize(FNormalFontSize);
  DrawRow(item->GetCaption(), rect.Left + 10, rect.Top + 5, words);
  const vcl::String second = item->GetSecondaryRow();
  if (!vcl::Trim(second).empty()) {
    c.Font()->SetSize(FSmallFontSize);
    DrawRow(second, rect.Left + 10, rect.Top + 5 + NormalLineHeight(), words);
  }
  c.Font()->SetSize(FNormalFontSize);
  c.Brush()->SetStyle(vcl::bsSolid);
}

// The qualified call bypasses the list box's own press handling. Choosing the entry is left to the
// popup's ItemClick, which is attached to OnMouseDown.
void TQvPopupRollListBox::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X,
                                    vcl::Integer Y) {
  vcl::TCustomControl::MouseDown(Button, Shift, X, Y);
}

// ---- the drop-down ---------------------------------------------------------------------------------

TQvRollComboEditPopup::TQvRollComboEditPopup(vcl::TWinControl* AOwner)
    : qcl::TQCLPopupWindow(AOwner), FData(vcl::New<dynsql::TQvWhispererItems>()) {
  // Created without an owner, so the popup's destructor has to delete it. Its two events point
  // back into the popup, which is why the list must not outlive it.
  FControl = new TQvPopupRollListBox(nullptr);
  FControl->SetAlign(vcl::alClient);
  FControl->SetBorderStyle(vcl::bsNone);
  FControl->SetColor(vcl::clWindow);
  FControl->SetParent(this);
  FControl->OnMouseDown = vcl::TMouseEvent(this, &TQvRollComboEditPopup::ItemClick);
  FControl->OnGetDataItemEvent = TGetDataItemEvent(this, &TQvRollComboEditPopup::FindItem);
  SetTabStop(false);
  // Six plain entries plus 4, the same extra that InternalUpdateWhisperer adds: a line height of
  // 16 gives 6 * 26 + 4 = 160.
  SetBounds(0, 0, 320, 6 * (FControl->NormalLineHeight() + 10) + 4);
}

TQvRollComboEditPopup::~TQvRollComboEditPopup() {
  delete FControl;
  FControl = nullptr;
}

// Each interface is its own base subobject, so the pointer needs the matching cast. IInterface is
// reachable through both bases and is answered through the first one, which gives callers the same
// pointer each time. No reference is taken, since AddRef does not count here.
vcl::HRESULT TQvRollComboEditPopup::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  if (AIID == dynsql::IQvOnGetRollEventInjection::IID || AIID == vcl::IInterface::IID) {
    *AObj = static_cast<dynsql::IQvOnGetRollEventInjection*>(this);
    return vcl::S_OK;
  }
  if (AIID == IQvOnSetTextToEditEventInjection::IID) {
    *AObj = static_cast<IQvOnSetTextToEditEventInjection*>(this);
    return vcl::S_OK;
  }
  *AObj = nullptr;
  return vcl::E_NOINTERFACE;
}

// The list entries hold only identifications; this turns one back into its item, for measuring,
// drawing and GetValue alike.
vcl::IPtr<dynsql::IQvWhispererItem> TQvRollComboEditPopup::FindItem(const vcl::String& AItemID) {
  return FData ? FData->FindItem(AItemID) : nullptr;
}

void TQvRollComboEditPopup::ItemClick(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, vcl::Integer,
                                      vcl::Integer Y) {
  // The hit test uses X = 0, so only the height of the click decides. A click that hits no entry
  // clears the selection and leaves the popup open.
  const vcl::Integer index = FControl->ItemAtPos({0, Y});
  FControl->SetItemIndex(index);
  if (index >= 0) CloseUp(true);
}

bool TQvRollComboEditPopup::UpdateWhisperer(const vcl::String& AText,
                                            const vcl::IPtr<business::IQvBusinessObject>& ADataObject) {
  // Runs before the guard, so even a refused call ends the searching look.
  FControl->SetIsLoading(false);
  if (FUpdatingWhisperer) return false;
  FUpdatingWhisperer = true;
  // Resets the guard on every way out, an exception included; otherwise one failed search would
  // block all later ones.
  vcl::TScopeExit done([this] { FUpdatingWhisperer = false; });
  const bool any = InternalUpdateWhisperer(AText, ADataObject);
  // The bold words follow the text the roll reports as actually searched, if it reports one.
  // Without results the previous filter text stays.
  if (any) FControl->SetFilterText(FUseActuallySearched ? FActuallySearched : AText);
  return any;
}

bool TQvRollComboEditPopup::InternalUpdateWhisperer(const vcl::String& AText,
                                                    const vcl::IPtr<business::IQvBusinessObject>& ADataObject) {
  auto profiled = FProfiling.Enter(ClassName(), u"InternalUpdateWhisperer");
  // Read before the list is cleared, because clearing loses the selection.
  const vcl::Integer selected = FControl->ItemIndex();
  bool any = false;
  {
    FControl->Items()->BeginUpdate();
    // The inner block ends the update before the entries are counted and measured below.
    vcl::TScopeExit endUpdate([this] { FControl->Items()->EndUpdate(); });
    FControl->Items()->Clear();
    FUseActuallySearched = false;
    FActuallySearched.clear();
    // Without an event or a roll the list simply stays empty and the result is False.
    if (vcl::IPtr<dynsql::IQvRoll> roll = FOnGetRoll ? FOnGetRoll() : nullptr) {
      FData = roll->GetWhispererItems(AText, false, ADataObject);
      // Keeps FData usable for the loop below when the roll returns nothing.
      if (!FData) FData = vcl::New<dynsql::TQvWhispererItems>();
      vcl::IPtr<dynsql::IQvWhispererActuallySearched> searched;
      if (vcl::Supports(FData.get(), searched) && searched->ReadUseActuallySearched()) {
        FUseActuallySearched = true;
        FActuallySearched = searched->ReadActuallySearched();
      }
      FControl->SetIsOnlyAutoCompleteDataSource(roll->HasOnlyAutoCompleteDataSource());
      FData->First();
      // Taken before the loop, which leaves the data at its end.
      any = !FData->Eof();
      for (; !FData->Eof(); FData->Next())
        if (auto item = FData->GetItem()) FControl->Items()->Add(item->GetIdentification());
    }
  }
  // An empty list keeps the popup's last height.
  if (FControl->Count() > 0) {
    // The selection is kept by position, not by record: position 4 stays 4 among six entries but
    // becomes 0 among three, and -1 also becomes 0.
    FControl->SetItemIndex(selected < 0 || selected >= FControl->Count() ? 0 : selected);
    const vcl::Integer height = FControl->MeasureItems(FDisplayCount) + 4;
    if (height != Height()) SetHeight(height);
  }
  return any;
}

// Returns null when the selected entry's identification is no longer found in the data, so callers
// have to tell that apart from the placeholder item.
vcl::IPtr<vcl::IInterface> TQvRollComboEditPopup::GetValue() {
  const vcl::Integer index = FControl->ItemIndex();
  if (index < 0 || index >= FControl->Count())
    return vcl::New<dynsql::TQvWhispererItemAutoComplete>(kEmptyID, u"", u"").As<vcl::IInterface>();
  auto item = FindItem(FControl->Items()->Strings(index));
  return item ? item.As<vcl::IInterface>() : nullptr;
}

void TQvRollComboEditPopup::Show(vcl::TPoint Origin) {
  FControl->SetItemIndex(-1);
  if (FControl->Count() > 0) FControl->SetItemIndex(0);
  FControl->SetTopIndex(0);
  qcl::TQCLPopupWindow::Show(Origin);
  if (vcl::IPtr<dynsql::IQvRoll> roll = FOnGetRoll ? FOnGetRoll() : nullptr) {
    // A width of 0 or less means the roll has no wish, and the popup keeps its current width.
    const vcl::Integer width = roll->GetWhispererMinWidth();
    if (width > 0) SetWidth(width);
  }
  FControl->Invalidate();
}

void TQvRollComboEditPopup::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  qcl::TQCLPopupWindow::KeyDown(Key, Shift);
  // A key set to 0 has been consumed by the inherited handler.
  if (Key == 0) return;
  // True for Ctrl alone; Ctrl together with Shift or Alt does not count.
  const bool ctrlOnly = (Shift & (vcl::ssShift | vcl::ssCtrl | vcl::ssAlt)) == vcl::ssCtrl;
  switch (Key) {
    case vcl::VK_END:
    case vcl::VK_HOME:
      // Ctrl+Home and Ctrl+End move in the list. Plain Home does nothing here, and plain End takes
      // over the selected entry's caption, provided the popup is visible.
      if (ctrlOnly) {
        vcl::Word key = Key;
        FControl->Perform(vcl::WM_KEYDOWN, key, 0);
        return;
      }
      if (Key == vcl::VK_END && Visible() && FOnSetTextToEditEvent && FControl->Count() > 0 &&
          FControl->ItemIndex() >= 0) {
        auto item = FindItem(FControl->Items()->Strings(FControl->ItemIndex()));
        // An entry of no record (the null identifier, such as an error line) has no caption to take.
        if (item && !core::IsEmptyOID(item->GetID())) FOnSetTextToEditEvent(this, item->GetCaption());
      }
      return;
    // Left and Right are swallowed here, so the list's selection does not react to them.
    case vcl::VK_LEFT:
    case vcl::VK_RIGHT: return;
    default: {
      // Shift adds 4 and Ctrl adds 8, so both together pass 12; Alt is not passed on.
      vcl::LPARAM flags = 0;
      if (Shift & vcl::ssShift) flags += 4;
      if (Shift & vcl::ssCtrl) flags += 8;
      FControl->Perform(vcl::WM_KEYDOWN, Key, flags);
    }
  }
}

}  // namespace businessui
