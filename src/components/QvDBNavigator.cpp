// The data navigator.
#include "components/QvDBNavigator.h"

#include <algorithm>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/ComponentsTexts.h"
#include "components/ImageListACe.h"
#include "components/QCLDBGrid.h"
#include "components/QCLFunc.h"
#include "components/QCLMessageBox.h"
#include "components/QCLNamedColors.h"
#include "memdata/DataSetIntf.h"
#include "memdata/MemDataTexts.h"
#include "ui/Forms.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcl {

using vcl::Integer;
using vcl::String;

namespace {

const char16_t* const kCaptions[kNavButtonCount] = {SNavFirst, SNavPrior,  SNavNext,   SNavLast,   SNavUp,
                                                    SNavDown,  SNavSearch, SNavInsert, SNavAppend, SNavDelete,
                                                    u"User1",  u"User2",   u"User3",   u"User4",   u"User5",
                                                    u"User6",  u"User7",   u"User8",   u"User9"};
const char16_t* const kHints[kNavButtonCount] = {
    SNavFirst,      SNavPrior,      SNavNext,       SNavLast, SNavUp,   SNavDown, SNavSearchHint,
    SNavInsertHint, SNavAppendHint, SNavDeleteHint, u"User1", u"User2", u"User3", u"User4",
    u"User5",       u"User6",       u"User7",       u"User8", u"User9"};
// Images of the move buttons in "DBNavigatorImages2020"; -1: none.
constexpr Integer kImageIndex[kNavButtonCount] = {2, 0, 1, 3, 5, 6, 4, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// The order in which the buttons are made, and the orders of the layout.
constexpr TQvNavigateBtn kCreationOrder[kNavButtonCount] = {
    qvnbPrior, qvnbNext, qvnbFirst, qvnbLast, qvnbUp, qvnbDown, qvnbFind, qvnbInsert, qvnbAppend, qvnbDelete,
    qvnbUser1, qvnbUser2, qvnbUser3, qvnbUser4, qvnbUser5, qvnbUser6, qvnbUser7, qvnbUser8, qvnbUser9};
constexpr TQvNavigateBtn kMoveOrder[] = {qvnbPrior, qvnbNext, qvnbFirst, qvnbLast, qvnbUp, qvnbDown, qvnbFind};
constexpr TQvNavigateBtn kActionOrder[] = {qvnbInsert, qvnbAppend, qvnbDelete, qvnbUser1, qvnbUser2, qvnbUser3,
                                           qvnbUser4,  qvnbUser5,  qvnbUser6,  qvnbUser7, qvnbUser8, qvnbUser9};
constexpr Integer kActionGap = 35;
const char16_t kImageListName[] = u"DBNavigatorImages2020";
constexpr vcl::TColor kMask = 0xFF00FF;

// The glyphs of the move buttons, 16 x 16 in four states (up, disabled, down, exclusive) side by
// side, one image of 64 x 16 per glyph: prior, next, first, last, find, up, down.
void PaintNavigatorImages(vcl::TBitmap& B) {
  B.SetSize(64 * 7, 16);
  vcl::TCanvas& c = *B.Canvas();
  c.Brush()->SetColor(kMask);
  c.FillRect(vcl::TRect{0, 0, B.Width(), B.Height()});
  const vcl::TColor colours[4] = {0x404040, 0xA0A0A0, 0x202020, 0x202020};
  for (Integer image = 0; image < 7; ++image)
    for (Integer state = 0; state < 4; ++state) {
      const Integer x = image * 64 + state * 16, shift = state >= 2 ? 1 : 0;
      c.Pen()->SetColor(colours[state]);
      c.Brush()->SetColor(colours[state]);
      auto triangle = [&](Integer ATipX, Integer ABaseX, Integer ACy) {
        // A triangle pointing left (tip left of base) or right, 8 pixels high.
        const Integer step = ATipX < ABaseX ? 1 : -1;
        for (Integer col = ATipX, half = 0; col != ABaseX + step; col += step, ++half) {
          c.MoveTo(x + col + shift, ACy - half + shift);
          c.LineTo(x + col + shift, ACy + half + 1 + shift);
        }
      };
      auto bar = [&](Integer ABarX) { c.FillRect(vcl::TRect{x + ABarX + shift, 4 + shift, x + ABarX + 2 + shift, 13 + shift}); };
      switch (image) {
        case 0: triangle(5, 9, 8); break;                       // prior
        case 1: triangle(10, 6, 8); break;                      // next
        case 2: bar(4); triangle(7, 11, 8); break;              // first
        case 3: triangle(8, 4, 8); bar(10); break;              // last
        case 4:                                                 // find: a lens
          c.Brush()->SetStyle(vcl::bsClear);
          c.Ellipse(x + 3 + shift, 3 + shift, x + 11 + shift, 11 + shift);
          c.Brush()->SetStyle(vcl::bsSolid);
          c.MoveTo(x + 10 + shift, 10 + shift);
          c.LineTo(x + 14 + shift, 14 + shift);
          break;
        case 5:                                                 // up
          for (Integer row = 4, half = 0; row <= 8; ++row, ++half) {
            c.MoveTo(x + 8 - half + shift, row + shift);
            c.LineTo(x + 8 + half + 1 + shift, row + shift);
          }
          c.FillRect(vcl::TRect{x + 7 + shift, 9 + shift, x + 10 + shift, 13 + shift});
          break;
        default:                                                // down
          c.FillRect(vcl::TRect{x + 7 + shift, 3 + shift, x + 10 + shift, 7 + shift});
          for (Integer row = 11, half = 0; row >= 7; --row, ++half) {
            c.MoveTo(x + 8 - half + shift, row + shift);
            c.LineTo(x + 8 + half + 1 + shift, row + shift);
          }
          break;
      }
    }
}

// The glyph strip of one move button: from the registered image list when the context has the
// registry, else from the module's resource.
bool LoadNavigatorGlyph(Integer AImage, vcl::TBitmap& AGlyph) {
  if (!HasBitmapResource(kImageListName)) RegisterBitmapResource(kImageListName, &PaintNavigatorImages);
  vcl::TBitmap strip;
  LoadBitmapResource(kImageListName, strip);
  if ((AImage + 1) * 64 > strip.Width()) return false;
  AGlyph.SetSize(64, 16);
  AGlyph.Canvas()->CopyRect(vcl::TRect{0, 0, 64, 16}, strip.Canvas(), vcl::TRect{AImage * 64, 0, AImage * 64 + 64, 16});
  AGlyph.SetTransparent(true);
  AGlyph.SetTransparentColor(kMask);
  return true;
}

}  // namespace

// ---- TQvNavButton ---------------------------------------------------------------------------------

TQvNavButton::TQvNavButton(vcl::TComponent* AOwner) : qvcl::TVCLSpeedButton(AOwner) {}

TQvNavButton::~TQvNavButton() { StopRepeat(); }

TQvCustomDBNavigator* TQvNavButton::Navigator() const { return dynamic_cast<TQvCustomDBNavigator*>(Owner()); }

void TQvNavButton::SetEnabled(bool AValue) {
  if (AValue == Enabled()) return;
  qvcl::TVCLSpeedButton::SetEnabled(AValue);
  if (OnEnabledChange) OnEnabledChange(this);
}

void TQvNavButton::SetDropDown(bool AValue) {
  if (FDropDown == AValue) return;
  FDropDown = AValue;
  Invalidate();
}

Integer TQvNavButton::GetOptimalWidth() {
  vcl::TCanvas& c = *Canvas();
  c.Font()->Assign(*Font());
  String caption = Caption();
  caption.erase(std::remove(caption.begin(), caption.end(), u'&'), caption.end());
  Integer width = c.TextWidth(caption) + 2 * c.TextWidth(u"W");
  if (FDropDown) width += kDropDownMarkWidth;
  return width;
}

void TQvNavButton::Paint() {
  qvcl::TVCLSpeedButton::Paint();
  vcl::TCanvas& c = *Canvas();
  if (FDropDown) {
    // The drop-down mark: a small triangle pointing down at the right.
    const Integer cx = Width() - kDropDownMarkWidth / 2 - 2, cy = Height() / 2 - 1;
    c.Pen()->SetColor(Enabled() ? vcl::clWindowText : vcl::clGrayText);
    for (Integer row = 0; row < 3; ++row) {
      c.MoveTo(cx - 2 + row, cy + row);
      c.LineTo(cx + 3 - row, cy + row);
    }
  }
  TQvCustomDBNavigator* nav = Navigator();
  // Under a style an enabled button with a caption shows the keyboard's button by its own hot look.
  const bool styledCaption = vcl::StyleServices()->Enabled() && Enabled() && !Caption().empty();
  if (nav != nullptr && nav->Focused() && nav->FocusedButton() == FIndex && this != nav->DropDownButton() &&
      !styledCaption) {
    vcl::TRect r = ClientRect();
    r.Left += 3;
    r.Top += 3;
    r.Right -= 3;
    r.Bottom -= 3;
    if (State() == qvcl::bsDown) {
      r.Left += 1;
      r.Top += 1;
      r.Right += 1;
      r.Bottom += 1;
    }
    // The focus rectangle: a dotted frame.
    c.Brush()->SetStyle(vcl::bsClear);
    c.Pen()->SetColor(vcl::clWindowText);
    c.Pen()->SetStyle(vcl::psDot);
    c.Rectangle(r.Left, r.Top, r.Right, r.Bottom);
    c.Pen()->SetStyle(vcl::psSolid);
    c.Brush()->SetStyle(vcl::bsSolid);
  }
}

void TQvNavButton::MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  if (TQvCustomDBNavigator* nav = Navigator();
      nav != nullptr && this != nav->DropDownButton() && !nav->ButtonMouseDown(this))
    return;
  qvcl::TVCLSpeedButton::MouseDown(Button, Shift, X, Y);
  if (Button == vcl::mbLeft && Enabled() && (FNavStyle & nsAllowTimer)) {
    StopRepeat();
    FRepeatFast = false;
    FRepeatTimer = vcl::SetTimerProc(400, [this] { RepeatTick(); });
  }
}

void TQvNavButton::MouseUp(vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y) {
  StopRepeat();
  qvcl::TVCLSpeedButton::MouseUp(Button, Shift, X, Y);
}

void TQvNavButton::StopRepeat() noexcept {
  if (FRepeatTimer != 0) vcl::KillTimerProc(FRepeatTimer);
  FRepeatTimer = 0;
}

void TQvNavButton::RepeatTick() {
  if (!FRepeatFast) {
    // After the first 400 ms the step repeats every 100 ms.
    StopRepeat();
    FRepeatFast = true;
    FRepeatTimer = vcl::SetTimerProc(100, [this] { RepeatTick(); });
  }
  if (State() == qvcl::bsDown && MouseCapture()) {
    // A step that raises stops the repeating; the error passes on.
    bool stepped = false;
    vcl::TScopeExit stopOnError([&] {
      if (!stepped) StopRepeat();
    });
    Click();
    stepped = true;
  }
}

// ---- TQvNavDataLink -------------------------------------------------------------------------------

TQvNavDataLink::TQvNavDataLink(TQvCustomDBNavigator* ANavigator) : FNavigator(ANavigator) {
  FOnDataSetChanged = {this, &TQvNavDataLink::DataSetChangedHeard};
  FOnEditingChanged = {this, &TQvNavDataLink::EditingChangedHeard};
  FOnActiveChanged = {this, &TQvNavDataLink::ActiveChangedHeard};
}

void TQvNavDataLink::DataSetChangedHeard(vcl::TObject*) { FNavigator->DataChanged(); }

void TQvNavDataLink::EditingChangedHeard(vcl::TObject*) { FNavigator->EditingChanged(); }

void TQvNavDataLink::ActiveChangedHeard(vcl::TObject*) { FNavigator->ActiveChanged(); }

// ---- TQvNavMenuItem -------------------------------------------------------------------------------

TQvNavMenuItem::TQvNavMenuItem(TQvNavButton* AButton) {
  FCaption = AButton->Caption();
  FTag = AButton->Index();
  FEnabled = AButton->Enabled();
  BindNavButton(AButton);
}

TQvNavMenuItem::~TQvNavMenuItem() { UnbindNavButton(); }

void TQvNavMenuItem::Click() {
  if (FNavButton != nullptr && FEnabled) FNavButton->Click();
}

void TQvNavMenuItem::BindNavButton(TQvNavButton* ANavButton) {
  UnbindNavButton();
  FNavButton = ANavButton;
  if (FNavButton != nullptr) FNavButton->OnEnabledChange = {this, &TQvNavMenuItem::ButtonEnabledChanged};
}

void TQvNavMenuItem::UnbindNavButton() {
  if (FNavButton != nullptr) FNavButton->OnEnabledChange = {};
  FNavButton = nullptr;
}

void TQvNavMenuItem::ForgetNavButton() noexcept { FNavButton = nullptr; }

void TQvNavMenuItem::ButtonEnabledChanged(vcl::TObject*) {
  if (FNavButton != nullptr) FEnabled = FNavButton->Enabled();
}

// ---- TQvCustomDBNavigator -------------------------------------------------------------------------

TQvCustomDBNavigator::TQvCustomDBNavigator(vcl::TComponent* AOwner) : TQCLCustPanel(AOwner) {
  SetControlStyle(ControlStyle() & ~(vcl::csAcceptsControls | vcl::csSetCaption));
  FDataLink = std::make_unique<TQvNavDataLink>(this);
  FConfirmText = SDeleteRowQuestion;
  for (int b = 0; b < kNavButtonCount; ++b) {
    FCaptions[b] = DefaultCaption(TQvNavigateBtn(b));
    FHints[b] = DefaultHint(TQvNavigateBtn(b));
  }
  CreateButtons();
  SetBounds(Left(), Top(), 241, 25);
}

TQvCustomDBNavigator::~TQvCustomDBNavigator() {
  // The multi-grid may be gone already, as the buttons may: its link goes without touching it.
  FQvMultiGrid.reset();
  // The buttons may be gone already (an owner frees its components first): the menu's entries
  // forget them, and the link leaves its source without telling the navigator.
  for (auto& item : FDropDownMenu) item->ForgetNavButton();
  FDropDownMenu.clear();
  FDataLink->SetEnabled(false);
  FDataLink->SetDataSource(nullptr);
}

vcl::HRESULT TQvCustomDBNavigator::QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept {
  return QueryDataLinkControl(this, AIID, AObj);
}

String TQvCustomDBNavigator::DefaultCaption(TQvNavigateBtn AButton) { return kCaptions[AButton]; }

String TQvCustomDBNavigator::DefaultHint(TQvNavigateBtn AButton) { return kHints[AButton]; }

void TQvCustomDBNavigator::CreateButtons() {
  Integer x = 0;
  for (TQvNavigateBtn b : kCreationOrder) {
    auto* button = new TQvNavButton(this);
    button->SetFlat(IsMoveButton(b));
    button->SetIndex(b);
    button->SetVisible((FVisibleButtons & NavButton(b)) != 0);
    button->SetBounds(x, 0, FMinBtnSize.X, FMinBtnSize.Y);
    x += FMinBtnSize.X;
    button->SetDrawTextFlags(button->DrawTextFlags() | qvcl::DT_END_ELLIPSIS);
    button->OnClick = {this, &TQvCustomDBNavigator::ButtonClicked};
    button->SetParent(this);
    if (!IsMoveButton(b)) {
      button->SetDrawAsLink(true);
      button->SetDrawAsLinkEnabledColor(QCLNamedColors::Get(u"acl_LabelLink"));
      button->SetDrawAsLinkDisabledColor(QCLNamedColors::Get(u"acl_LabelLinkDisabled"));
    }
    button->SetDrawHotAsExclusive(true);
    button->SetShowHint(true);
    FButtons[b] = button;
  }
  FDropDownButton = new TQvNavButton(this);
  FDropDownButton->SetFlat(false);
  FDropDownButton->SetVisible(false);
  FDropDownButton->OnClick = {this, &TQvCustomDBNavigator::DropDownClicked};
  FDropDownButton->SetLayout(qvcl::blGlyphRight);
  FDropDownButton->SetCaption(SMoreCaption);
  FDropDownButton->SetHint(SMoreOptionsHint);
  FDropDownButton->SetParentFont(true);
  FDropDownButton->SetDropDown(true);
  FDropDownButton->SetBounds(0, 0, 0, 0);
  FDropDownButton->SetParent(this);
  FDropDownPopup = new TQCLPopupMenu(this);
  ApplyTexts();
  FButtons[qvnbPrior]->SetNavStyle(FButtons[qvnbPrior]->NavStyle() | nsAllowTimer);
  FButtons[qvnbNext]->SetNavStyle(FButtons[qvnbNext]->NavStyle() | nsAllowTimer);
}

void TQvCustomDBNavigator::ApplyTexts() {
  for (int i = 0; i < kNavButtonCount; ++i) {
    const auto b = TQvNavigateBtn(i);
    TQvNavButton* button = FButtons[b];
    button->SetHint(FHints[b]);
    const bool text = IsMoveButton(b) ? FBtnMoveCaptionType == qvnbtText : FBtnCaptionType == qvnbtText;
    if (text) {
      button->SetGlyph(nullptr);
      button->SetCaption(FCaptions[b]);
    } else if (kImageIndex[b] >= 0 && button->Glyph()->Width() == 0) {
      vcl::TBitmap glyph;
      if (LoadNavigatorGlyph(kImageIndex[b], glyph)) {
        button->SetGlyph(&glyph);
        button->SetCaption(u"");
      }
    }
  }
}

void TQvCustomDBNavigator::SetButtonCaption(TQvNavigateBtn AButton, vcl::StringView AValue) {
  if (FCaptions[AButton] == AValue) return;
  FCaptions[AButton] = String(AValue);
  ApplyTexts();
  // An action button is as wide as its caption: a new caption lays the bar out again (the buttons
  // that no longer fit go into the Více menu).
  LayoutButtons();
}

void TQvCustomDBNavigator::SetButtonHint(TQvNavigateBtn AButton, vcl::StringView AValue) {
  if (FHints[AButton] == AValue) return;
  FHints[AButton] = String(AValue);
  ApplyTexts();
}

bool TQvCustomDBNavigator::AllwaysEnabledUser(TQvNavigateBtn AButton) const noexcept {
  return AButton >= qvnbUser1 && FAllwaysEnabledUser[AButton - qvnbUser1];
}

void TQvCustomDBNavigator::SetAllwaysEnabledUser(TQvNavigateBtn AButton, bool AValue) {
  if (AButton >= qvnbUser1) FAllwaysEnabledUser[AButton - qvnbUser1] = AValue;
}

void TQvCustomDBNavigator::SetDataSource(vcl::TDataSource* AValue) {
  if (DataSource() != nullptr) DataSource()->RemoveFreeNotification(this);
  // Joining the source works the buttons out again, and OnChangeEnabled may close the form for good.
  if (!vcl::Survives(this, [&] { FDataLink->SetDataSource(AValue); }) || !vcl::Survives(this, [this] { ActiveChanged(); }))
    return;
  if (AValue != nullptr) AValue->FreeNotification(this);
}

void TQvCustomDBNavigator::SetVisibleButtons(TQvButtonSet AValue) {
  FVisibleButtons = AValue & ((TQvButtonSet(1) << kNavButtonCount) - 1);
  for (int b = 0; b < kNavButtonCount; ++b) FButtons[b]->SetVisible((FVisibleButtons & NavButton(TQvNavigateBtn(b))) != 0);
  LayoutButtons();
}

void TQvCustomDBNavigator::SetBtnCaptionType(TQvNavButtonCaptionType AValue) {
  if (FBtnCaptionType == AValue) return;
  FBtnCaptionType = AValue;
  ApplyTexts();
  LayoutButtons();
}

void TQvCustomDBNavigator::SetBtnMoveCaptionType(TQvNavButtonCaptionType AValue) {
  if (FBtnMoveCaptionType == AValue) return;
  FBtnMoveCaptionType = AValue;
  ApplyTexts();
  LayoutButtons();
}

void TQvCustomDBNavigator::SetBtnMoveWidth(Integer AValue) {
  if (FBtnMoveWidth == AValue) return;
  FBtnMoveWidth = AValue;
  LayoutButtons();
}

void TQvCustomDBNavigator::SetReadOnly(bool AValue) {
  if (FReadOnly == AValue) return;
  FReadOnly = AValue;
  ActiveChanged();
}

void TQvCustomDBNavigator::SetQvDBGrid(TQCLDBGrid* AValue) {
  if (FQvDBGrid == AValue) return;
  if (FQvDBGrid != nullptr) FQvDBGrid->RemoveFreeNotification(this);
  FQvDBGrid = AValue;
  if (FQvDBGrid != nullptr) {
    DropMultiGrid();
    FQvDBGrid->FreeNotification(this);
  }
  if (!Destroying()) ActiveChanged();
}

void TQvCustomDBNavigator::DropMultiGrid() noexcept {
  if (!FQvMultiGrid) return;
  if (vcl::TComponent* grid = FQvMultiGrid->NavigatorGridComponent()) grid->RemoveFreeNotification(this);
  FQvMultiGrid.reset();
}

void TQvCustomDBNavigator::SetQvMultiGrid(std::unique_ptr<IQvNavigatorGrid> AValue) {
  DropMultiGrid();
  if (AValue) {
    SetQvDBGrid(nullptr);
    if (vcl::TComponent* grid = AValue->NavigatorGridComponent()) grid->FreeNotification(this);
  }
  FQvMultiGrid = std::move(AValue);
  if (!Destroying()) ActiveChanged();
}

void TQvCustomDBNavigator::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TQCLCustPanel::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  if (FDataLink && AComponent == DataSource() && !vcl::Survives(this, [this] { SetDataSource(nullptr); })) return;
  if (AComponent == FQvDBGrid) {
    FQvDBGrid = nullptr;
    if (!Destroying()) ActiveChanged();
  }
  if (FQvMultiGrid && AComponent == FQvMultiGrid->NavigatorGridComponent()) {
    FQvMultiGrid.reset();
    if (!Destroying()) ActiveChanged();
  }
}

void TQvCustomDBNavigator::CreateWnd() {
  TQCLCustPanel::CreateWnd();
  LayoutButtons();
  ActiveChanged();
}

void TQvCustomDBNavigator::Loaded() {
  // The fonts first: the action buttons are as wide as their captions in the font they show.
  for (TQvNavButton* button : FButtons) button->SetParentFont(true);
  LayoutButtons();
  ActiveChanged();
}

void TQvCustomDBNavigator::LayoutButtons() {
  if (!HandleAllocated() || FLayingOut || FButtons[qvnbFirst] == nullptr) return;
  FLayingOut = true;
  vcl::TScopeExit done([this] { FLayingOut = false; });
  const Integer height = ClientHeight(), width = ClientWidth();
  // The published width may be anything an integer holds: the bar takes what a window can show.
  const Integer moveWidth = std::clamp<Integer>(FBtnMoveWidth, 0, QCLRect::MaxLayoutExtent);
  Integer x = 0;
  for (TQvNavigateBtn b : kMoveOrder) {
    if (FVisibleButtons & NavButton(b)) {
      FButtons[b]->SetBounds(x, 0, moveWidth, height);
      x += moveWidth;
    } else {
      FButtons[b]->SetBounds(width + 1, 0, 0, 0);
    }
  }
  x += kActionGap;
  FDropDownButton->SetVisible(false);
  for (int b = 0; b < kNavButtonCount; ++b) FButtons[b]->SetVisible((FVisibleButtons & NavButton(TQvNavigateBtn(b))) != 0);
  const Integer actionsStart = x;
  for (TQvNavigateBtn b : kActionOrder) {
    if (FVisibleButtons & NavButton(b)) {
      const Integer w = FButtons[b]->GetOptimalWidth();
      FButtons[b]->SetBounds(x, 0, w, height);
      x += w;
    } else {
      FButtons[b]->SetBounds(width + 1, 0, 0, 0);
    }
  }
  if (x > width) {
    if (Align() == vcl::alLeft) {
      SetWidth(x);
    } else {
      // Overflow: from the first action button that leaves no room for "Více" on, the buttons go
      // into its menu.
      FDropDownMenu.clear();
      const Integer dropWidth = FDropDownButton->GetOptimalWidth();
      Integer pos = actionsStart;
      bool overflowing = false;
      for (TQvNavigateBtn b : kActionOrder) {
        if (!(FVisibleButtons & NavButton(b))) continue;
        TQvNavButton* button = FButtons[b];
        const Integer w = button->Width();
        if (!overflowing && pos + w + dropWidth > width) {
          overflowing = true;
          // Where even "Více" finds no room after the move buttons, it takes the right end, over the
          // last of them: the actions in its menu stay within the user's reach.
          FDropDownButton->SetBounds(std::max<Integer>(0, std::min(pos, width - dropWidth)), 0, dropWidth, height);
          FDropDownButton->SetVisible(true);
          FDropDownButton->BringToFront();
          pos += dropWidth;
        }
        if (overflowing) {
          FDropDownMenu.push_back(std::make_unique<TQvNavMenuItem>(button));
          button->SetVisible(false);
        } else {
          button->SetBounds(pos, 0, w, height);
          pos += w;
        }
      }
    }
  }
  // The keyboard's button is one the user sees: a button hidden (not among VisibleButtons, or gone
  // into the menu) hands that role to the first one shown, so Space never runs a hidden action.
  if (!FButtons[FFocusedButton]->Visible())
    for (int b = qvnbFirst; b <= qvnbUser9; ++b)
      if (FButtons[b]->Visible()) {
        SetFocusedButton(TQvNavigateBtn(b));
        break;
      }
  ApplyTexts();
}

void TQvCustomDBNavigator::WMSize(vcl::TMessage& M) {
  // OnResize may close the form for good, with this control.
  if (!vcl::Survives(this, [&] { Inherited<TQCLCustPanel>(M); })) return;
  LayoutButtons();
}

void TQvCustomDBNavigator::DataChanged() {
  const bool active = FDataLink->Active();
  vcl::TDataSet* data = FDataLink->DataSet();
  const bool upEnable = Enabled() && active && !data->Bof();
  const bool downEnable = Enabled() && active && !data->Eof();
  const bool hasRecord = active && !data->IsEmpty();
  FButtons[qvnbFirst]->SetEnabled(upEnable);
  FButtons[qvnbPrior]->SetEnabled(upEnable);
  FButtons[qvnbNext]->SetEnabled(downEnable);
  FButtons[qvnbLast]->SetEnabled(downEnable);
  FButtons[qvnbUp]->SetEnabled(upEnable && !FReadOnly);
  FButtons[qvnbDown]->SetEnabled(downEnable && !FReadOnly);
  FButtons[qvnbFind]->SetEnabled(hasRecord && (FQvDBGrid != nullptr || FQvMultiGrid));
  const bool canModify = CanAdd();
  FButtons[qvnbDelete]->SetEnabled(canModify && hasRecord);
  // As on an editing change: a step through a dataset that cannot be modified, or of a disabled
  // navigator, offers nothing to add.
  FButtons[qvnbInsert]->SetEnabled(canModify);
  FButtons[qvnbAppend]->SetEnabled(canModify);
  if (OnChangeEnabled) OnChangeEnabled(this);
}

bool TQvCustomDBNavigator::CanAdd() {
  return !FReadOnly && Enabled() && FDataLink->Active() && FDataLink->DataSet()->CanModify();
}

void TQvCustomDBNavigator::EditingChanged() {
  const bool canModify = CanAdd();
  FButtons[qvnbInsert]->SetEnabled(canModify);
  FButtons[qvnbAppend]->SetEnabled(canModify);
  if (OnChangeEnabled) OnChangeEnabled(this);
}

void TQvCustomDBNavigator::ActiveChanged() {
  if (FButtons[qvnbFirst] == nullptr) return;
  if (Enabled() && FDataLink->Active()) {
    // Each step ends in OnChangeEnabled, which may close the form for good.
    if (!vcl::Survives(this, [this] { DataChanged(); }) || !vcl::Survives(this, [this] { EditingChanged(); })) return;
  } else {
    for (int b = qvnbFirst; b <= qvnbDelete; ++b) FButtons[b]->SetEnabled(false);
  }
  for (int b = qvnbUser1; b <= qvnbUser9; ++b)
    if (FAllwaysEnabledUser[b - qvnbUser1]) FButtons[b]->SetEnabled(true);
  FDropDownButton->SetEnabled(true);
  if (OnChangeEnabled) OnChangeEnabled(this);
}

void TQvCustomDBNavigator::CMEnabledChanged(vcl::TMessage& M) {
  Inherited<TQCLCustPanel>(M);
  ActiveChanged();
}

void TQvCustomDBNavigator::WMStylesSwitched(vcl::TMessage&) {
  if (vcl::StyleServices()->Enabled()) {
    SetPanelColorScheme(pcDefault);
  } else {
    SetPanelColorScheme(pcCustomStrict);
    SetColor(vcl::clBtnFace);
  }
}

bool TQvCustomDBNavigator::CanClick() {
  for (vcl::TControl* c = this; c != nullptr; c = c->Parent())
    if (!c->Enabled() || !c->Visible() || !c->Showing()) return false;
  return true;
}

void TQvCustomDBNavigator::ButtonClicked(vcl::TObject* Sender) {
  auto* button = dynamic_cast<TQvNavButton*>(Sender);
  if (button != nullptr && CanClick()) BtnClick(button->Index());
}

void TQvCustomDBNavigator::DropDownClicked(vcl::TObject*) {
  if (FDropDownPopup->MenuActive()) return;
  vcl::TMenuItem* root = FDropDownPopup->Items();
  while (root->Count() > 0) root->Items(root->Count() - 1)->Free();
  for (const auto& entry : FDropDownMenu) {
    auto* item = new vcl::TMenuItem(FDropDownPopup);
    item->SetCaption(entry->Caption());
    item->SetTag(entry->Tag());
    item->SetEnabled(entry->Enabled());
    item->OnClick = {this, &TQvCustomDBNavigator::DropDownItemClicked};
    root->Add(item);
  }
  const vcl::TPoint at = FDropDownButton->ClientToScreen({0, FDropDownButton->Height()});
  FDropDownPopup->SetPopupComponent(FDropDownButton);
  FDropDownPopup->Popup(at.X, at.Y);
}

void TQvCustomDBNavigator::DropDownItemClicked(vcl::TObject* Sender) {
  // The entries may have been rebuilt while the menu was open: the entry is found by its button.
  const vcl::NativeInt tag = static_cast<vcl::TMenuItem*>(Sender)->Tag();
  for (const auto& entry : FDropDownMenu)
    if (entry->Tag() == tag) {
      entry->Click();
      return;
    }
}

bool TQvCustomDBNavigator::ConfirmedWhileHere() {
  // An answer given after the form went with this navigator deletes nothing.
  const vcl::TComponentWatch<TQvCustomDBNavigator> alive(this);
  return ConfirmDeleteQuestion() && alive;
}

bool TQvCustomDBNavigator::ConfirmDeleteQuestion() {
  return QCLMessageBox::Show(cmpl::SConfirmation, FConfirmText, core::mdConfirm, core::mdbOkCancel, 0, 0,
                             false, vcl::GetParentForm(this), 0) == core::mrOk;
}

void TQvCustomDBNavigator::BtnClick(TQvNavigateBtn AIndex) {
  // OnBeforeClick and BeforeAction may close the form, with this navigator.
  if (OnBeforeClick && !vcl::Survives(this, [&] { OnBeforeClick(this, AIndex); })) return;
  if (DataSource() != nullptr && DataSource()->State() != vcl::dsInactive) {
    bool allow = true;
    if (BeforeAction && !vcl::Survives(this, [&] { BeforeAction(this, AIndex, allow); })) return;
    if (!allow) return;
    vcl::TDataSet* data = DataSource()->DataSet();
    // The action runs the dataset's events, waits for the delete's confirmation and runs a grid's
    // command: any of them may free the form, with this navigator.
    const auto action = [&] {
      switch (AIndex) {
        case qvnbFirst: data->First(); break;
        case qvnbPrior: data->Prior(); break;
        case qvnbNext: data->Next(); break;
        case qvnbLast: data->Last(); break;
        case qvnbUp: MoveRecord(false); break;
        case qvnbDown: MoveRecord(true); break;
        case qvnbFind:
          if (FQvMultiGrid) FQvMultiGrid->FindValueInGrid();
          if (FQvDBGrid != nullptr) FQvDBGrid->FindValueInGrid();
          break;
        case qvnbInsert: data->Insert(); break;
        case qvnbAppend: data->Append(); break;
        case qvnbDelete:
          if (FQvMultiGrid)
            FQvMultiGrid->DoDelete();
          else if (FQvDBGrid != nullptr)
            FQvDBGrid->DoDelete();
          else if (!FConfirmDelete || ConfirmedWhileHere())
            data->Delete();
          break;
        default: break;  // the application's buttons: the events alone
      }
    };
    if (!vcl::Survives(this, action)) return;
  }
  if (OnClick) OnClick(this, AIndex);
}

void TQvCustomDBNavigator::MoveRecord(bool ADown) {
  const vcl::TNotifyEvent& handler = ADown ? OnMoveDown : OnMoveUp;
  if (handler) {
    handler(this);
    return;
  }
  vcl::TDataSet* data = DataSource()->DataSet();
  data->DisableControls();
  // The dataset's events may close the form, with this navigator and perhaps the dataset itself.
  const vcl::TComponentWatch<vcl::TDataSet> dataThere(data);
  vcl::TScopeExit enable([&dataThere] {
    if (dataThere) dataThere->EnableControls();
  });
  auto* move = dynamic_cast<cmpl::IQvMoveRecord*>(data);
  if (move == nullptr) return;
  if (FQvMultiGrid && data->State() != vcl::dsEdit && data->State() != vcl::dsInsert) {
    MoveMarkedRows(*move, ADown);
  } else if (ADown) {
    move->MoveRecordDown();
  } else {
    move->MoveRecordUp();
  }
}

void TQvCustomDBNavigator::MoveMarkedRows(cmpl::IQvMoveRecord& AMove, bool ADown) {
  vcl::TDataSet* data = DataSource()->DataSet();
  const std::vector<vcl::TBookmark> marks = FQvMultiGrid->MarkedRows();
  if (marks.empty()) {
    if (ADown)
      AMove.MoveRecordDown();
    else
      AMove.MoveRecordUp();
    return;
  }
  const vcl::TBookmark current = data->GetBookmark();
  // Each step runs the dataset's events (AfterScroll), which may close the form with this
  // navigator: nothing more is moved or marked then.
  const auto step = [this](auto AStep) { return vcl::Survives(this, AStep); };
  // The marked records by position: the one nearest the end they move to goes first, so that
  // they keep their order. A mark whose record is gone is dropped.
  std::vector<std::pair<Integer, vcl::TBookmark>> rows;
  for (const vcl::TBookmark& mark : marks)
    if (data->BookmarkValid(mark)) {
      if (!step([&] { data->GotoBookmark(mark); })) return;
      rows.emplace_back(data->RecNo(), mark);
    }
  std::sort(rows.begin(), rows.end(), [ADown](const auto& AA, const auto& AB) { return ADown ? AA.first > AB.first : AA.first < AB.first; });
  std::vector<vcl::TBookmark> moved;
  const bool atEnd = rows.empty() || rows.front().first == (ADown ? data->RecordCount() : 1);
  for (const auto& [position, mark] : rows) {
    const vcl::TBookmark at = mark;
    if (!step([&] {
          data->GotoBookmark(at);
          if (atEnd) return;
          if (ADown)
            AMove.MoveRecordDown();
          else
            AMove.MoveRecordUp();
        }))
      return;
    moved.push_back(data->GetBookmark());  // the moved record's bookmark, wherever it went
  }
  if (data->BookmarkValid(current) && !step([&] { data->GotoBookmark(current); })) return;
  // A step's AfterScroll may have taken the grid away (the view built anew): nobody is left to mark.
  if (FQvMultiGrid) FQvMultiGrid->MarkRows(moved);
}

void TQvCustomDBNavigator::SetFocusedButton(TQvNavigateBtn AValue) {
  if (AValue == FFocusedButton) return;
  TQvNavButton* old = FButtons[FFocusedButton];
  FFocusedButton = AValue;
  old->Invalidate();
  FButtons[FFocusedButton]->Invalidate();
}

bool TQvCustomDBNavigator::ButtonMouseDown(TQvNavButton* AButton) {
  const TQvNavigateBtn old = FFocusedButton;
  FFocusedButton = AButton->Index();
  if (!Focused()) {
    if (TabStop() && !TakeFocus()) return false;
  } else if (old != FFocusedButton) {
    FButtons[old]->Invalidate();
    FButtons[FFocusedButton]->Invalidate();
  }
  return true;
}

void TQvCustomDBNavigator::KeyDown(vcl::Word& Key, vcl::TShiftState Shift) {
  switch (Key) {
    case vcl::VK_SPACE:
      // With no button shown at all the keyboard's button is a hidden one: it runs nothing.
      if (FButtons[FFocusedButton]->Visible() && FButtons[FFocusedButton]->Enabled()) FButtons[FFocusedButton]->Click();
      break;
    case vcl::VK_LEFT:
      for (int b = int(FFocusedButton) - 1; b >= qvnbFirst; --b)
        if (FButtons[b]->Visible()) {
          SetFocusedButton(TQvNavigateBtn(b));
          break;
        }
      break;
    case vcl::VK_RIGHT:
      for (int b = int(FFocusedButton) + 1; b <= qvnbUser9; ++b)
        if (FButtons[b]->Visible()) {
          SetFocusedButton(TQvNavigateBtn(b));
          break;
        }
      break;
    default: TQCLCustPanel::KeyDown(Key, Shift); break;
  }
}

void TQvCustomDBNavigator::WMFocus(vcl::TMessage& M) {
  Inherited<TQCLCustPanel>(M);
  FButtons[FFocusedButton]->Invalidate();
}

void TQvCustomDBNavigator::WMGetDlgCode(vcl::TMessage& M) { M.Result = vcl::DLGC_WANTARROWS; }

void TQvCustomDBNavigator::WMSetReadOnly(vcl::TMessage& M) {
  SetReadOnly(M.WParam != 0);
  M.Result = 1;
}

}  // namespace qcl
