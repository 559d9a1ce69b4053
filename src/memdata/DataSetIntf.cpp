/*
 * Asks a dataset's protection interface about a field; dynamic_cast turns a null dataset into
 * null, which grants access.
 */
#include "memdata/DataSetIntf.h"

namespace cmpl {

using namespace vcl;

bool Accessible(TDataSet* ADataSet, const String& AFieldName, const String& AObjectLinkField) {
  auto* protection = dynamic_cast<IQvDatasetDataProtection*>(ADataSet);
  return !protection || protection->Accessible(AFieldName, AObjectLinkField);
}

}  // namespace cmpl
