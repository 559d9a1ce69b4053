// The platform's page control.
#include "qcl/QvPageControl.h"

#include <algorithm>

#include "vcl/Exceptions.h"
#include "vcl/Graphics.h"
#include "vcl/Messages.h"
#include "vcl/StdButtons.h"

namespace qcl {

using vcl::Integer;

namespace {
// Keeps an ordered list of pages with at most one active, and draws and hit-tests their tabs.
// SetPageControl on a sheet leads to RemovePage and InsertPage, which change the list and the
// sheet's back pointer together. Clicks and arrow keys go through SetActivePage, which swaps the
// visible page and then reports the change. Painting and hit-testing both take their geometry from
// TabRect. The list holds plain pointers, so each side's destructor detaches it from the other.
constexpr Integer TabHeight = 20;    // the row of tabs
constexpr Integer TabPadding = 8;    // either side of a tab's caption
}  // namespace

// ---- TQvTabSheet -----------------------------------------------------------------------------------

TQvTabSheet::TQvTabSheet(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {
  SetColor(vcl::clBtnFace);
  // A page stays hidden until SetActivePage shows it.
  SetVisible(false);
}

TQvTabSheet::~TQvTabSheet() {
  // Without this the page control would keep a pointer to a destroyed page.
  if (FPageControl) FPageControl->RemovePage(this);
}

void TQvTabSheet::SetPageControl(TQvPageControl* APageControl) {
  // RemovePage also clears FPageControl. Setting the same page control again therefore moves the
  // page to the end.
  if (FPageControl) FPageControl->RemovePage(this);
  if (APageControl) APageControl->InsertPage(this);
}

Integer TQvTabSheet::PageIndex() const {
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  return static_cast<Integer>(std::find(pages.begin(), pages.end(), this) - pages.begin());
}

void TQvTabSheet::SetTabVisible(bool AValue) {
  if (FTabVisible == AValue) return;
  FTabVisible = AValue;
  if (!FPageControl) return;
  if (!AValue && FPageControl->ActivePage() == this) {
    // FTabVisible is already false here, so NextPage passes over this page and gives null when no
    // other tab is visible.
    TQvTabSheet* next = FPageControl->NextPage(1);
    if (next == this) next = nullptr;
    if (next) {
      FPageControl->SetActivePage(next);
    } else {
      SetVisible(false);
      FPageControl->FActivePage = nullptr;
    }
  } else if (AValue && !FPageControl->ActivePage()) {
    // With no page active, the first tab to become visible brings its page up.
    FPageControl->SetActivePage(this);
  }
  FPageControl->Invalidate();
}

void TQvTabSheet::Paint() {
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

// ---- TQvPageControl --------------------------------------------------------------------------------

TQvPageControl::TQvPageControl(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {
  SetBounds(0, 0, 289, 193);
  SetColor(vcl::clBtnFace);
  SetTabStop(true);
}

TQvPageControl::~TQvPageControl() {
  // A sheet may outlive the control; the cleared pointer keeps its destructor from calling back
  // into it.
  for (TQvTabSheet* page : FPages) page->FPageControl = nullptr;
}

TQvTabSheet* TQvPageControl::Pages(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= PageCount()) throw vcl::EListError(u"Index stránky mimo rozsah.");
  return FPages[static_cast<size_t>(AIndex)];
}

void TQvPageControl::InsertPage(TQvTabSheet* APage) {
  FPages.push_back(APage);
  // This must precede SetActivePage below, which refuses a page that does not point back to this
  // control.
  APage->FPageControl = this;
  APage->SetParent(this);
  // Without a parent the placing waits for SetParent.
  if (Parent()) APage->SetBoundsRect(DisplayRect());
  if (!FActivePage && APage->TabVisible()) SetActivePage(APage);
  Invalidate();
}

void TQvPageControl::RemovePage(TQvTabSheet* APage) {
  auto it = std::find(FPages.begin(), FPages.end(), APage);
  if (it == FPages.end()) return;
  if (FActivePage == APage) {
    // NextPage counts from the active page's index, so it has to run while APage is still in the
    // list.
    TQvTabSheet* next = NextPage(1);
    FActivePage = nullptr;
    // When APage has the only visible tab, NextPage wraps round to APage itself, and no page stays
    // active.
    if (next != APage) SetActivePage(next);
  }
  // The position is looked up again because SetActivePage runs OnChange, whose handler may have
  // changed the list and made the earlier iterator invalid.
  FPages.erase(std::find(FPages.begin(), FPages.end(), APage));
  APage->FPageControl = nullptr;
  Invalidate();
}

void TQvPageControl::SetActivePage(TQvTabSheet* APage) {
  if (APage == FActivePage) return;
  if (APage && (APage->FPageControl != this || !APage->TabVisible())) return;
  TQvTabSheet* old = FActivePage;
  FActivePage = APage;
  if (APage) {
    if (Parent()) APage->SetBoundsRect(DisplayRect());
    // The new page is shown before the old one is hidden, so the display area is not left empty
    // between the two.
    APage->SetVisible(true);
  }
  if (old) old->SetVisible(false);
  Invalidate();
  // Comes last, so the handler already sees the new active page.
  if (OnChange) OnChange(this);
}

TQvTabSheet* TQvPageControl::NextPage(Integer ADirection) {
  const Integer count = PageCount();
  if (count == 0) return nullptr;
  // With no active page the start lies just outside the list: of 3 pages, direction 1 starts at -1
  // and tries 0 first, direction -1 starts at 3 and tries 2 first.
  const Integer start = FActivePage ? FActivePage->PageIndex() : (ADirection > 0 ? -1 : count);
  // The last step comes back to the active page, which is returned when its tab is the only
  // visible one.
  for (Integer step = 1; step <= count; ++step) {
    // Adding count brings a negative remainder back into range: from 0 in direction -1 with 3
    // pages, -1 becomes 2.
    const Integer i = ((start + ADirection * step) % count + count) % count;
    if (FPages[static_cast<size_t>(i)]->TabVisible()) return FPages[static_cast<size_t>(i)];
  }
  return nullptr;
}

vcl::TRect TQvPageControl::DisplayRect() {
  const vcl::TRect client = ClientRect();
  // A client area of 289 x 193 at the origin gives 4, 24, 285, 189. The max calls keep a tiny
  // control from yielding a negative width or height.
  return vcl::TRect{client.Left + 4, client.Top + TabHeight + 4, std::max(client.Left + 4, client.Right - 4),
                    std::max(client.Top + TabHeight + 4, client.Bottom - 4)};
}

vcl::TRect TQvPageControl::TabRect(const TQvTabSheet* APage) {
  // A canvas of its own with the control's font lets tabs be measured outside Paint, as PageAt
  // needs on a click.
  vcl::TCanvas canvas;
  canvas.Font()->Assign(*Font());
  Integer left = 2;
  for (TQvTabSheet* page : FPages) {
    if (!page->TabVisible()) continue;
    // A caption 40 pixels wide makes a tab of 56, so the first tab spans 2 to 58 and the next
    // starts at 58.
    const Integer width = canvas.TextWidth(vcl::StripAccelChars(page->Caption())) + 2 * TabPadding;
    // The two extra pixels reach over the top edge of the frame, which starts at TabHeight.
    if (page == APage) return vcl::TRect{left, 0, left + width, TabHeight + 2};
    left += width;
  }
  return vcl::TRect{};
}

TQvTabSheet* TQvPageControl::PageAt(Integer X, Integer Y) {
  for (TQvTabSheet* page : FPages) {
    const vcl::TRect r = TabRect(page);
    // Right and bottom are exclusive, so a point on the border of two tabs belongs to the right
    // one. Hidden tabs have an empty rectangle and are skipped.
    if (!r.IsEmpty() && X >= r.Left && X < r.Right && Y >= r.Top && Y < r.Bottom) return page;
  }
  return nullptr;
}

void TQvPageControl::PlacePages() {
  const vcl::TRect display = DisplayRect();
  for (TQvTabSheet* page : FPages) page->SetBoundsRect(display);
}

void TQvPageControl::SetParent(vcl::TWinControl* AParent) {
  vcl::TCustomControl::SetParent(AParent);
  if (AParent) PlacePages();
}

void TQvPageControl::Resize() {
  vcl::TCustomControl::Resize();
  PlacePages();
}

// Without this answer, dialog navigation would use the arrows to move the focus and KeyDown would
// not see them.
void TQvPageControl::WMGetDlgCode(vcl::TMessage& M) { M.Result = vcl::DLGC_WANTARROWS; }

void TQvPageControl::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  vcl::TCustomControl::KeyDown(Key, Shift);
  if (Key != vcl::VK_LEFT && Key != vcl::VK_RIGHT) return;
  if (TQvTabSheet* next = NextPage(Key == vcl::VK_RIGHT ? 1 : -1)) SetActivePage(next);
  Key = 0;
}

void TQvPageControl::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  vcl::TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != vcl::mbLeft) return;
  if (TQvTabSheet* page = PageAt(X, Y)) {
    SetActivePage(page);
    if (CanFocus()) SetFocus();
  }
}

void TQvPageControl::DoEnter() {
  vcl::TCustomControl::DoEnter();
  // The dotted focus rectangle depends on Focused, so gaining or losing the focus needs a repaint.
  Invalidate();
}

void TQvPageControl::DoExit() {
  vcl::TCustomControl::DoExit();
  Invalidate();
}

void TQvPageControl::Paint() {
  vcl::TCanvas& c = *Canvas();
  const vcl::TRect client = ClientRect();
  c.Brush()->SetColor(ParentColor() || !Parent() ? Color() : Parent()->Color());
  c.FillRect(client);
  // The frame of the pages, raised.
  const vcl::TRect frame{client.Left, client.Top + TabHeight, client.Right, client.Bottom};
  c.Brush()->SetColor(Color());
  c.FillRect(frame);
  vcl::DrawButtonFrame(c, frame, false);
  c.Font()->Assign(*Font());
  for (TQvTabSheet* page : FPages) {
    if (!page->TabVisible()) continue;
    vcl::TRect tab = TabRect(page);
    const bool active = page == FActivePage;
    if (!active) tab.Top += 2;  // the active tab stands out above the others
    c.Brush()->SetColor(Color());
    c.FillRect(vcl::TRect{tab.Left, tab.Top, tab.Right, tab.Bottom});
    c.Pen()->SetColor(vcl::clBtnHighlight);
    c.MoveTo(tab.Left, tab.Bottom - 1);
    c.LineTo(tab.Left, tab.Top);
    c.LineTo(tab.Right - 1, tab.Top);
    c.Pen()->SetColor(vcl::clBtnShadow);
    c.LineTo(tab.Right - 1, tab.Bottom - 1);
    if (!active) {
      // An inactive tab's fill has covered the frame's top line, so it is drawn again; the active
      // tab leaves it open and runs into its page.
      c.Pen()->SetColor(vcl::clBtnHighlight);
      c.MoveTo(tab.Left, frame.Top);
      c.LineTo(tab.Right, frame.Top);
    }
    c.Brush()->SetStyle(vcl::bsClear);
    vcl::TRect text{tab.Left + 1, tab.Top + 1, tab.Right - 1, tab.Top + TabHeight - 1};
    c.TextRect(text, vcl::StripAccelChars(page->Caption()), vcl::tfCenter | vcl::tfSingleLine | vcl::tfVerticalCenter);
    // The next tab's fill needs a solid brush again.
    c.Brush()->SetStyle(vcl::bsSolid);
    if (active && Focused()) {
      vcl::TRect focus = text;
      focus.Inflate(-2, -2);
      c.Pen()->SetColor(vcl::clBtnText);
      c.Pen()->SetStyle(vcl::psDot);
      c.Brush()->SetStyle(vcl::bsClear);
      c.Rectangle(focus);
      c.Pen()->SetStyle(vcl::psSolid);
      c.Brush()->SetStyle(vcl::bsSolid);
    }
  }
}

}  // namespace qcl
