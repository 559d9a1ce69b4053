// The platform's one-line edits.
#include "components/QvEdit.h"

#include "datasets/DB.h"
#include "memdata/DataSetIntf.h"

namespace qcl {

bool DataSetAcceptsChar(bool AInherited, TQvFieldDataLink* ALink, bool ALinkActive, vcl::Char AKey) {
  if (!AInherited || !ALink || !ALinkActive) return AInherited;
  auto* check = dynamic_cast<cmpl::IQvValidationCharObject*>(ALink->DataSet());
  return !check || check->IsValidChar(ALink->FieldName(), AKey);
}

}  // namespace qcl
