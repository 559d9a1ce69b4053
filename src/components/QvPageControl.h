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

class TQvTabSheet : public TQCLTabSheet {
  VCL_CLASS(TQvTabSheet, TQCLTabSheet)
 public:
  using TQCLTabSheet::TQCLTabSheet;
};

class TQvPageControl : public TQCLPageControl {
  VCL_CLASS(TQvPageControl, TQCLPageControl)
 public:
  using TQCLPageControl::TQCLPageControl;
  using TQCLPageControl::TabRect;
  /// The rectangle of APage's tab (client coordinates), empty for a page without a tab here.
  vcl::TRect TabRect(const qvcl::TQvclTabSheet* APage);
};

}  // namespace qcl
