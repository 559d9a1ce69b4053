// The memory dataset of the platform's dialogs and expression evaluator: the grid-ready memory
// dataset with its current sort fields as text, a class id per object-link field, the evaluator's
// typed field values and protected display texts, and a failure that explains a too large record.
//
//   cmpl::TQvMemoryDataset files;
//   files.FieldDefs().Add(u"FileName", vcl::ftWideString, 100);
//   files.Open();
//   files.SortOnFields(u"FileName", true, false);
//   files.IndexFields();               // "FileName;"
#pragma once

#include "memdata/MemDataTexts.h"
#include "memdata/QALMemoryData.h"

namespace cmpl {

/// Asks the class id of the business object behind an object-link field (ACLSID preset empty).
using TQvOnGetCLSIDForFieldEvent =
    vcl::TMethod<void(vcl::TObject* ASender, const vcl::String& AFieldName, vcl::String& ACLSID)>;

class TQvMemoryDataset : public TQALMemoryDataset, public IQvDataSetToEvaluator {
  VCL_CLASS(TQvMemoryDataset, TQALMemoryDataset)
 public:
  using TQALMemoryDataset::TQALMemoryDataset;

  /// The class id OnGetCLSIDForField gives; empty without a handler.
  vcl::String GetCLSIDForField(const vcl::String& AFieldName);
  /// The current sort fields, each followed by ";" ("FileName;Description;"); empty when none.
  vcl::String IndexFields() const;
  /// As the table's; a too large record raises what opening with it raises.
  void CheckFieldDefs(const vcl::TFieldDefs& ADefs) const override;

  TFieldToEvaluatorData GetFieldToEvaluatorData(const vcl::String& AFieldName) override;
  vcl::String GetFieldDisplayText(const vcl::String& AFieldName) override;

  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

  TQvOnGetCLSIDForFieldEvent OnGetCLSIDForField;

 protected:
  /// Opens as the table does. A too large record raises EQvDataSetException with an explanation;
  /// any other failure is tried once more, and a second failure passes on.
  void OpenCursor(bool AInfoQuery) override;
};

}  // namespace cmpl
