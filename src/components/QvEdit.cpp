// The platform's one-line edits.
#include "components/QvEdit.h"

#include "datasets/DB.h"
#include "memdata/DataSetIntf.h"

namespace qcl {

bool DataSetAcceptsChar(vcl::TDataSet* ADataSet, const vcl::String& AFieldName, vcl::Char AKey) {
  // The cast gives null both for no data set and for one without the interface, so either accepts
  // the character.
  auto* check = dynamic_cast<cmpl::IQvValidationCharObject*>(ADataSet);
  return !check || check->IsValidChar(AFieldName, AKey);
}

bool DataSetAcceptsChar(bool AInherited, TQvFieldDataLink* ALink, bool ALinkActive, vcl::Char AKey) {
  // A refusal ends here, so the data set can only narrow the edit's answer.
  if (!AInherited || !ALink || !ALinkActive) return AInherited;
  return DataSetAcceptsChar(ALink->DataSet(), ALink->FieldName(), AKey);
}

}  // namespace qcl
