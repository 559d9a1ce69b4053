// The platform's page control: a row of tabs along the top and, below it, the active page
// (TQvTabSheet), the only page shown. A click on a tab, or Left and Right while the control has the
// focus, activates a page; a page whose tab is hidden (TabVisible false) cannot be activated and
// takes no room in the row.
//
//   auto* pages = new qcl::TQvPageControl(form);
//   pages->SetParent(form);
//   pages->SetAlign(vcl::alClient);
//   auto* sheet = new qcl::TQvTabSheet(form);
//   sheet->SetPageControl(pages);
//   sheet->SetCaption(u"&Platební příkazy");
#pragma once

#include <vector>

#include "vcl/Controls.h"
#include "vcl/Events.h"
#include "vcl/Messages.h"

namespace qcl {

class TQvPageControl;

class TQvTabSheet : public vcl::TCustomControl {
  VCL_CLASS(TQvTabSheet, vcl::TCustomControl)
 public:
  /// A page of the button face's colour, in no page control.
  explicit TQvTabSheet(vcl::TComponent* AOwner = nullptr);
  ~TQvTabSheet() override;

  TQvPageControl* PageControl() const noexcept { return FPageControl; }
  /// Moves the page to the end of APageControl's pages (null: takes it out of its page control).
  void SetPageControl(TQvPageControl* APageControl);
  /// The page's position among its page control's pages, -1 outside one.
  vcl::Integer PageIndex() const;
  /// Whether the page has a tab; hiding the tab of the active page activates the next page that has one.
  bool TabVisible() const noexcept { return FTabVisible; }
  void SetTabVisible(bool AValue);

 protected:
  void Paint() override;

 private:
  friend class TQvPageControl;
  TQvPageControl* FPageControl = nullptr;
  bool FTabVisible = true;
};

class TQvPageControl : public vcl::TCustomControl {
  VCL_CLASS(TQvPageControl, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TQvPageControl, vcl::TCustomControl, {vcl::WM_GETDLGCODE, &TQvPageControl::WMGetDlgCode})
 public:
  /// 289 x 193 pixels, a tab stop, no pages.
  explicit TQvPageControl(vcl::TComponent* AOwner = nullptr);
  ~TQvPageControl() override;

  vcl::Integer PageCount() const noexcept { return static_cast<vcl::Integer>(FPages.size()); }
  /// Page AIndex; raises EListError outside the list.
  TQvTabSheet* Pages(vcl::Integer AIndex) const;
  /// The page shown, null when none.
  TQvTabSheet* ActivePage() const noexcept { return FActivePage; }
  /// Shows APage (one of this control's pages with a visible tab; anything else is ignored) and hides
  /// the page shown before. OnChange follows when the active page changed.
  void SetActivePage(TQvTabSheet* APage);
  /// The pages take their place once the control has a parent.
  void SetParent(vcl::TWinControl* AParent) override;
  vcl::Integer ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }
  /// The client area of the pages: below the row of tabs, inside the frame.
  vcl::TRect DisplayRect();
  /// The rectangle of APage's tab in the row, empty for a page without a visible tab.
  vcl::TRect TabRect(const TQvTabSheet* APage);
  /// The page whose tab is at X, Y (client coordinates), null when none.
  TQvTabSheet* PageAt(vcl::Integer X, vcl::Integer Y);

  /// After the active page changed.
  vcl::TNotifyEvent OnChange;

 protected:
  void Paint() override;
  void Resize() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  void DoEnter() override;
  void DoExit() override;

 private:
  friend class TQvTabSheet;
  /// The arrow keys stay with the control.
  void WMGetDlgCode(vcl::TMessage& M);
  void InsertPage(TQvTabSheet* APage);
  void RemovePage(TQvTabSheet* APage);
  /// The next page with a visible tab after (ADirection 1) or before (-1) the active one, null when none.
  TQvTabSheet* NextPage(vcl::Integer ADirection);
  /// Fits every page into DisplayRect.
  void PlacePages();
  std::vector<TQvTabSheet*> FPages;
  TQvTabSheet* FActivePage = nullptr;
};

}  // namespace qcl
