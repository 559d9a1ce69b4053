// The page control of the component library's forms and its sheets: the styled page control with
// the sheet of the tab it is asked about. A click on a tab, or Left and Right while the control has
// the focus, activates a page; a page whose tab is hidden (TabVisible false) takes no room in the
// row of tabs.
//
//   auto* pages = new qcl::TQvPageControl(form);
//   pages->SetParent(form);
//   pages->SetAlign(vcl::alClient);
//   auto* sheet = new qcl::TQvTabSheet(form);
//   sheet->SetPageControl(pages);
//   sheet->SetCaption(u"&Platební příkazy");
#pragma once

#include "components/QCLPageControl.h"

namespace qcl {

class TQvPageControl;

class TQvTabSheet : public TQCLTabSheet {
  VCL_CLASS(TQvTabSheet, TQCLTabSheet)
 public:
  using TQCLTabSheet::TQCLTabSheet;
};

/// A page's tab is about to be shown or hidden: clearing CanVisible keeps it as it is.
using TQvSetPageVisibleEvent = vcl::TMethod<void(vcl::TObject* Sender, TQvTabSheet* ATabSheet, bool& CanVisible)>;

class TQvPageControl : public TQCLPageControl {
  VCL_CLASS(TQvPageControl, TQCLPageControl)
 public:
  using TQCLPageControl::TQCLPageControl;
  using TQCLPageControl::TabRect;
  /// The rectangle of APage's tab (client coordinates), empty for a page without a tab here.
  vcl::TRect TabRect(const qvcl::TQvclTabSheet* APage);

  /// The page the page control stands for: the active page; without one, the one page that is
  /// visible while its tab is hidden (when there is exactly one); else null.
  TQvTabSheet* CurrentPage() const;
  /// Makes APage active. True at once when it is the current page already; otherwise OnChanging
  /// decides and the answer is whether the page changed. Raises EAssertionFailed for null.
  bool ShowPage(TQvTabSheet* APage);
  /// Shows or hides APage's tab; hiding the active page first selects the previous page with a
  /// visible tab. OnSetPageVisible may veto. True only when the tab changed: False when it already
  /// was so and when the handler vetoed.
  bool SetPageVisible(TQvTabSheet* APage, bool AVisible);
  /// Whether an action of category ACategory belongs on the page named APageName: "*" names every
  /// page; otherwise the category is cut at punctuation, blanks and line ends, and a part equal to
  /// the name (case ignored) names the page. An empty category names no page.
  static bool CategoryNamesPage(vcl::StringView ACategory, vcl::StringView APageName);
  /// CategoryNamesPage for the current page; False without one.
  bool ShowsCategory(vcl::StringView ACategory) const;

  TQvSetPageVisibleEvent OnSetPageVisible;
};

}  // namespace qcl
