// The platform's combo box as its forms use it: the component library's combo box (items with a
// parallel list of values, data-aware, 30 rows in the dropped list). Its selected item survives a
// re-creation of its window, since the box keeps its items and selection itself.
//
//   auto* box = new qcl::TQvComboBox(form);
//   box->SetParent(form);
//   box->SetStyle(qcl::csDropDownList);
//   box->AddItem(u"Ponechat v původní složce", u"0");
//   box->SetItemIndex(0);
#pragma once

#include "components/QCLComboBox.h"

namespace qcl {

class TQvComboBox : public TQCLComboBox {
  VCL_CLASS(TQvComboBox, TQCLComboBox)
 public:
  using TQCLComboBox::TQCLComboBox;
};

}  // namespace qcl
