// The typed snapshot of a field for the expression evaluator.
#include "business/DataSetToEvaluator.h"

#include "datasets/DBFields.h"

namespace business {

using namespace vcl;

TFieldToEvaluatorData TFieldToEvaluatorData::Create(const TField* AField) {
  TFieldToEvaluatorData d;
  if (!AField) return d;
  d.DataType = AField->DataType();
  switch (AField->DataType()) {
    case ftString: case ftVarBytes: case ftMemo: case ftWideString: case ftGuid: case ftFixedChar:
    case ftFixedWideChar: case ftWideMemo:
      d.DataString = AField->AsString();
      break;
    // Every integer kind is read whole: a large integer or an auto-increment number past 32 bits
    // keeps its value.
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc: case ftLargeint:
      d.DataInt = AField->IsNull() ? 0 : AField->AsLargeInt();
      break;
    case ftBoolean:
      d.DataBoolean = AField->AsBoolean();
      break;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
      d.DataDouble = AField->AsFloat();
      break;
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
      d.DataString = AField->AsString();
      d.DataDouble = AField->AsFloat();
      break;
    default:
      d.DataType = ftUnknown;
      break;
  }
  return d;
}

}  // namespace business
