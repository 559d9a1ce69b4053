// The file-selection dialog.
#include "qcl/FileSelectionDialog.h"

#include <algorithm>
#include <numeric>

#include "qcl/QCLDialog.h"
#include "vcl/ScopeGuard.h"
#include "vcl/SysUtils.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

// ---- TQvFileList -----------------------------------------------------------------------------------

TQvFileList::TQvFileList(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {
  SetTabStop(true);
  SetParentColor(false);
  SetColor(vcl::clWindow);
  SetBounds(0, 0, 430, 187);
}

void TQvFileList::CreateParams(vcl::TCreateParams& Params) {
  vcl::TCustomControl::CreateParams(Params);
  Params.Style |= vcl::WS_VSCROLL;
  Params.ExStyle |= vcl::WS_EX_CLIENTEDGE;
  // CS_DBLCLKS makes Windows send double-click messages to windows of this class; without it
  // OnDblClick, through which the dialog accepts a file, would not fire.
  Params.ClassStyle |= vcl::CS_DBLCLKS;
}

void TQvFileList::SetRows(std::vector<TQvFileSelectionRow> ARows) {
  FRows = std::move(ARows);
  FTopRow = 0;
  // An empty list has the current row -1, which the double click and ExecuteFileSelection test
  // for.
  FRow = FRows.empty() ? -1 : 0;
  UpdateScrollBar();
  Invalidate();
}

Integer TQvFileList::VisibleRows() {
  // Counts whole rows only; a row cut off at the bottom is drawn by Paint but not counted. The
  // result is at least 1, so that the page keys still move and SetRow does not scroll the current
  // row out of a very low window.
  return std::max<Integer>(1, (ClientHeight() - kTitleHeight) / kRowHeight);
}

Integer TQvFileList::RowAt(Integer Y) {
  if (Y < kTitleHeight) return -1;
  const Integer row = FTopRow + (Y - kTitleHeight) / kRowHeight;
  // A point below the last row gives -1 just like the title, so a click there leaves the current
  // row alone.
  return row < static_cast<Integer>(FRows.size()) ? row : -1;
}

void TQvFileList::SetTopRow(Integer AValue) {
  // Keeps the last page full: 20 rows with 8 visible let the top row go up to 12. When the rows
  // all fit, the top row stays 0.
  const Integer most = std::max<Integer>(0, static_cast<Integer>(FRows.size()) - VisibleRows());
  AValue = std::clamp<Integer>(AValue, 0, most);
  if (AValue == FTopRow) return;
  FTopRow = AValue;
  UpdateScrollBar();
  Invalidate();
}

void TQvFileList::SetRow(Integer AValue) {
  if (FRows.empty()) return;
  // Callers may pass a row out of range, such as FRow - page; it is held to the first or last row.
  AValue = std::clamp<Integer>(AValue, 0, static_cast<Integer>(FRows.size()) - 1);
  if (AValue != FRow) {
    FRow = AValue;
    Invalidate();
  }
  // Scrolls just far enough to show the current row, even when it did not change, so a row moved
  // out of sight with the scroll bar comes back. With 8 visible rows from row 0, going to row 10
  // makes 3 the top row.
  if (FRow < FTopRow) SetTopRow(FRow);
  if (FRow >= FTopRow + VisibleRows()) SetTopRow(FRow - VisibleRows() + 1);
}

void TQvFileList::SetShowDescription(bool AValue) {
  FShowDescription = AValue;
  Invalidate();
}

void TQvFileList::SetNameColumnWidth(Integer AValue) {
  FNameWidth = std::max<Integer>(20, AValue);
  Invalidate();
}

void TQvFileList::UpdateScrollBar() {
  // Without a window there is no bar to set; WMSize calls this again once the window gets its
  // size.
  if (!HandleAllocated()) return;
  vcl::TScrollInfo info;
  info.fMask = vcl::SIF_ALL;
  info.nMin = 0;
  // nMax is the last row itself, and Windows stops the thumb at nMax - nPage + 1: for 20 rows and
  // 8 visible that is 19 - 8 + 1 = 12, the same limit as in SetTopRow.
  info.nMax = std::max<Integer>(0, static_cast<Integer>(FRows.size()) - 1);
  info.nPage = static_cast<vcl::Cardinal>(VisibleRows());
  info.nPos = FTopRow;
  vcl::SetScrollInfo(Handle(), vcl::SB_VERT, info, true);
}

void TQvFileList::Paint() {
  vcl::TCanvas& c = *Canvas();
  const vcl::TRect client = ClientRect();
  c.Brush()->SetColor(Color());
  c.FillRect(client);
  const Integer nameWidth = FShowDescription ? std::min(FNameWidth, client.Width()) : client.Width();
  const auto cell = [&](const vcl::TRect& R, vcl::StringView AText) {
    vcl::TRect text = R;
    text.Left += 4;
    text.Right -= 2;
    // A clear brush keeps the text from painting over the cell's fill; it goes back to solid for
    // the next FillRect.
    c.Brush()->SetStyle(vcl::bsClear);
    c.TextRect(text, AText, vcl::tfLeft | vcl::tfVerticalCenter | vcl::tfSingleLine | vcl::tfEndEllipsis);
    c.Brush()->SetStyle(vcl::bsSolid);
  };
  const auto lines = [&](const vcl::TRect& R, vcl::TColor AColor) {
    c.Pen()->SetColor(AColor);
    c.MoveTo(R.Left, R.Bottom - 1);
    c.LineTo(R.Right, R.Bottom - 1);
    c.MoveTo(R.Right - 1, R.Top);
    c.LineTo(R.Right - 1, R.Bottom);
  };

  // The title row.
  c.Font()->Assign(*Font());
  c.Font()->SetStyle(vcl::fsBold);
  const vcl::TRect nameTitle{0, 0, nameWidth, kTitleHeight};
  const vcl::TRect descriptionTitle{nameWidth, 0, client.Right, kTitleHeight};
  c.Brush()->SetColor(vcl::clBtnFace);
  c.FillRect({0, 0, client.Right, kTitleHeight});
  cell(nameTitle, u"Název souboru");
  lines(nameTitle, vcl::clBtnShadow);
  if (FShowDescription) {
    cell(descriptionTitle, u"Popis");
    lines(descriptionTitle, vcl::clBtnShadow);
  }

  c.Font()->SetStyle(0);
  // Goes on while a row's top edge is inside the client area, so the last row may be drawn in
  // part.
  for (Integer row = FTopRow, y = kTitleHeight; row < static_cast<Integer>(FRows.size()) && y < client.Bottom;
       ++row, y += kRowHeight) {
    const bool selected = row == FRow;
    const vcl::TRect line{0, y, client.Right, y + kRowHeight};
    c.Brush()->SetColor(selected ? (Focused() ? vcl::clHighlight : vcl::clBtnFace) : vcl::clWindow);
    c.FillRect(line);
    c.Font()->SetColor(selected && Focused() ? vcl::clHighlightText : vcl::clWindowText);
    const vcl::TRect name{0, y, nameWidth, y + kRowHeight};
    cell(name, FRows[static_cast<size_t>(row)].FileName);
    lines(name, vcl::clSilver);
    if (FShowDescription) {
      const vcl::TRect description{nameWidth, y, client.Right, y + kRowHeight};
      cell(description, FRows[static_cast<size_t>(row)].Description);
      lines(description, vcl::clSilver);
    }
    if (selected && Focused()) {
      c.Brush()->SetColor(vcl::clWindowText);
      vcl::TRect focus = line;
      // Keeps the dotted frame off the row's bottom grid line. Pen and brush are set back to solid
      // afterwards because the next row's lines and fill use them.
      focus.Bottom -= 1;
      c.Pen()->SetStyle(vcl::psDot);
      c.Pen()->SetColor(vcl::clHighlightText);
      c.Brush()->SetStyle(vcl::bsClear);
      c.Rectangle(focus);
      c.Brush()->SetStyle(vcl::bsSolid);
      c.Pen()->SetStyle(vcl::psSolid);
    }
  }
}

void TQvFileList::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  // The inherited method runs first, so the switch sees Key as that method leaves it. A key used
  // here is set to 0 as handled; any other returns unchanged.
  vcl::TCustomControl::KeyDown(Key, Shift);
  const Integer page = VisibleRows();
  switch (Key) {
    case vcl::VK_UP: SetRow(FRow - 1); break;
    case vcl::VK_DOWN: SetRow(FRow + 1); break;
    case vcl::VK_PRIOR: SetRow(FRow - page); break;
    case vcl::VK_NEXT: SetRow(FRow + page); break;
    case vcl::VK_HOME: SetRow(0); break;
    case vcl::VK_END: SetRow(static_cast<Integer>(FRows.size()) - 1); break;
    default: return;
  }
  Key = 0;
}

void TQvFileList::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (Button == vcl::mbLeft) {
    if (!Focused() && CanFocus()) SetFocus();
    if (const Integer row = RowAt(Y); row >= 0) SetRow(row);
  }
  vcl::TCustomControl::MouseDown(Button, Shift, X, Y);
}

bool TQvFileList::DoMouseWheelDown(vcl::TShiftState, vcl::TPoint) {
  // The wheel moves the current row, not just the view, which follows through SetRow.
  SetRow(FRow + 1);
  return true;
}

bool TQvFileList::DoMouseWheelUp(vcl::TShiftState, vcl::TPoint) {
  SetRow(FRow - 1);
  return true;
}

// Asks the dialog for the arrow keys, which would otherwise move the focus to another control.
// Enter is not asked for.
void TQvFileList::WMGetDlgCode(vcl::TMessage& M) { M.Result = vcl::DLGC_WANTARROWS; }

void TQvFileList::WMVScroll(vcl::TMessage& M) {
  switch (vcl::LoWord(M.WParam)) {
    case vcl::SB_LINEUP: SetTopRow(FTopRow - 1); break;
    case vcl::SB_LINEDOWN: SetTopRow(FTopRow + 1); break;
    case vcl::SB_PAGEUP: SetTopRow(FTopRow - VisibleRows()); break;
    case vcl::SB_PAGEDOWN: SetTopRow(FTopRow + VisibleRows()); break;
    case vcl::SB_THUMBPOSITION:
    case vcl::SB_THUMBTRACK: SetTopRow(static_cast<Integer>(vcl::HiWord(M.WParam))); break;
    case vcl::SB_TOP: SetTopRow(0); break;
    case vcl::SB_BOTTOM: SetTopRow(static_cast<Integer>(FRows.size())); break;
    default: break;
  }
}

void TQvFileList::WMFocus(vcl::TMessage& M) {
  Inherited<vcl::TCustomControl>(M);
  // The current row's colours and its dotted frame depend on the focus, so a change of focus needs
  // a repaint.
  Invalidate();
}

void TQvFileList::WMSize(vcl::TMessage& M) {
  Inherited<vcl::TCustomControl>(M);
  UpdateScrollBar();
}

// ---- TQvFileSelectionDialog ------------------------------------------------------------------------

TQvFileSelectionDialog::TQvFileSelectionDialog(vcl::TComponent* AOwner) : TModalDialog(AOwner) {
  SetName(u"QvFileSelectionDialog");
  SetBorderStyle(vcl::bsSizeable);
  SetClientSize(440, 255);
  grdList = new TQvFileList(this);
  grdList->SetName(u"grdList");
  grdList->SetParent(pnClient);
  grdList->SetBounds(5, 5, pnClient->ClientWidth() - 10, pnClient->ClientHeight() - 10);
  // Anchored to all four sides after its bounds are set, the list keeps its margin of 5 pixels
  // when the form is resized.
  grdList->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
  grdList->OnDblClick = vcl::TNotifyEvent(this, &TQvFileSelectionDialog::grdListDblClick);
  SetActiveControl(grdList);
}

namespace {

const char16_t kLayoutList[] = u"FileSelDialogForm";

}  // namespace

void TQvFileSelectionDialog::DoShow() {
  TModalDialog::DoShow();
  if (fParamsEx == nullptr) return;
  SetBorderStyle(vcl::bsSizeable);
  core::TQvParameters* layout = fParamsEx->GetOrCreateParam(core::dtList, kLayoutList)->AsList();
  const vcl::TRect work = vcl::Screen()->WorkAreaRect();
  // Width and height are cut to the work area before the position is held in it; otherwise
  // work.Right - width could fall below work.Left, and std::clamp needs its lower bound not above
  // the upper. In a work area from 0 to 1920 a width of 500 turns a stored left of 1800 into 1420.
  const Integer width = std::min(layout->ParamAsInteger(u"Width", Width()), work.Width());
  const Integer height = std::min(layout->ParamAsInteger(u"Height", Height()), work.Height());
  const Integer left = std::clamp<Integer>(layout->ParamAsInteger(u"Left", Left()), work.Left, work.Right - width);
  const Integer top = std::clamp<Integer>(layout->ParamAsInteger(u"Top", Top()), work.Top, work.Bottom - height);
  SetBounds(left, top, width, height);
  const String columns = layout->ParamAsString(u"GridColumns", u"");
  size_t start = 0;
  // Every part is parsed, but only the first sets a width: "200;226;" gives the name column 200.
  // The closing ";" starts no further part, and an empty text leaves the width as it was.
  for (Integer column = 0; start < columns.size(); ++column) {
    size_t end = columns.find(u';', start);
    if (end == String::npos) end = columns.size();
    const Integer columnWidth = vcl::StrToInt(vcl::StringView(columns).substr(start, end - start));
    if (column == 0) grdList->SetNameColumnWidth(columnWidth);
    start = end + 1;
  }
}

void TQvFileSelectionDialog::SaveLayout() {
  if (fParamsEx == nullptr) return;
  core::TQvParameters* layout = fParamsEx->GetOrCreateParam(core::dtList, kLayoutList)->AsList();
  layout->GetOrCreateParam(core::dtInteger, u"Top")->SetAsInteger(Top());
  layout->GetOrCreateParam(core::dtInteger, u"Left")->SetAsInteger(Left());
  layout->GetOrCreateParam(core::dtInteger, u"Width")->SetAsInteger(Width());
  layout->GetOrCreateParam(core::dtInteger, u"Height")->SetAsInteger(Height());
  layout->GetOrCreateParam(core::dtInteger, u"State")->SetAsInteger(0);
  // The description column takes the rest of the list's width.
  const Integer nameWidth = grdList->NameColumnWidth();
  const Integer rest = std::max<Integer>(0, grdList->ClientWidth() - nameWidth);
  // A name column of 200 in a client width of 426 is written as "200;226;", the form that DoShow
  // reads back.
  layout->GetOrCreateParam(core::dtString, u"GridColumns")
      ->SetAsString(vcl::IntToStr(nameWidth) + u";" + vcl::IntToStr(rest) + u";");
}

void TQvFileSelectionDialog::grdListDblClick(vcl::TObject*) {
  if (btnOK->Enabled() && grdList->Row() >= 0) btnOK->Click();
}

Integer ExecuteFileSelection(vcl::TCustomForm* AParentForm, vcl::StringView ACaption, vcl::StringView,
                             const std::vector<TQvFileSelectionRow>& AItems, bool AHasDescriptions,
                             vcl::StringView ADefaultFile, core::TQvParameters* AParams) {
  if (AItems.empty()) return -1;
  CheckMainThread(ACaption);
  // Sorts indices rather than rows, so the chosen line can be turned back into an index into
  // AItems. The upper-case keys are made once per name, and the stable sort leaves equal names in
  // the caller's order.
  std::vector<size_t> order(AItems.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::vector<String> keys;
  keys.reserve(AItems.size());
  for (const TQvFileSelectionRow& item : AItems) keys.push_back(vcl::AnsiUpperCase(item.FileName));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<TQvFileSelectionRow> rows;
  rows.reserve(AItems.size());
  Integer selected = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    rows.push_back(AItems[order[i]]);
    // Compared exactly, letter case included. Without a match the first row stays selected; of
    // several equal names the last one wins.
    if (!ADefaultFile.empty() && AItems[order[i]].FileName == ADefaultFile) selected = static_cast<Integer>(i);
  }

  auto* form = new TQvFileSelectionDialog(nullptr);
  vcl::TScopeExit freeForm([&] { form->Free(); });
  form->fParamsEx = AParams;
  // Guards run in the reverse order of their making: the layout is saved while the form still
  // exists, then the form is freed. This holds for OK, cancel and an exception alike.
  vcl::TScopeExit saveLayout([&] { form->SaveLayout(); });
  form->SetCaption(ACaption);
  form->grdList->SetShowDescription(AHasDescriptions);
  form->grdList->SetRows(std::move(rows));
  // Must follow SetRows, which sets the current row back to the first.
  form->grdList->SetRow(selected);
  if (QCLDialog::ShowModal(form, AParentForm) != vcl::mrOk) return -1;
  const Integer row = form->grdList->Row();
  // The row counts in the sorted list; order turns it into the caller's index.
  return row < 0 ? -1 : static_cast<Integer>(order[static_cast<size_t>(row)]);
}

}  // namespace qcl
