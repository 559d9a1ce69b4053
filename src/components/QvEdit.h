// The platform's one-line edits as the forms use them. TQvEdit is the component library's edit (a
// data-aware masked edit whose button stays hidden); TQvDirectoryEdit is its folder edit, whose
// button (or Alt+Down) opens the folder picker and takes the chosen folder as its text. Bound to a
// field of a data set that tells valid characters per field (memdata::IQvValidationCharObject),
// both take only the characters the data set accepts too. TQvImageList is the platform's image
// list.
//
//   auto* edit = new qcl::TQvEdit(form);
//   edit->SetParent(form);
//   edit->SetText(u"0000");
#pragma once

#include "components/QCLDirectoryEdit.h"
#include "components/QCLEdit.h"
#include "components/ImageListACe.h"

namespace qcl {

/// Whether ADataSet takes AKey for its field AFieldName: the answer of a data set that checks
/// typed characters per field (IQvValidationCharObject); True for any other data set or none.
bool DataSetAcceptsChar(vcl::TDataSet* ADataSet, const vcl::String& AFieldName, vcl::Char AKey);
/// The inherited answer of an edit bound through ALink, and-ed with the data set's own check
/// when the link is active and its data set implements IQvValidationCharObject.
bool DataSetAcceptsChar(bool AInherited, TQvFieldDataLink* ALink, bool ALinkActive, vcl::Char AKey);

class TQvEdit : public TQCLEdit {
  VCL_CLASS(TQvEdit, TQCLEdit)
 public:
  using TQCLEdit::TQCLEdit;

 protected:
  /// The edit's own answer; a character it accepts is also offered to the data set.
  bool IsValidChar(vcl::Char Key) override {
    return DataSetAcceptsChar(TQCLEdit::IsValidChar(Key), DataLink(), IsDataLinkActive(), Key);
  }
};

class TQvDirectoryEdit : public TQCLDirectoryEdit {
  VCL_CLASS(TQvDirectoryEdit, TQCLDirectoryEdit)
 public:
  using TQCLDirectoryEdit::TQCLDirectoryEdit;

 protected:
  bool IsValidChar(vcl::Char Key) override {
    return DataSetAcceptsChar(TQCLDirectoryEdit::IsValidChar(Key), DataLink(), IsDataLinkActive(), Key);
  }
};

/// The platform's image list: the component library's, unchanged.
class TQvImageList : public TQCLImageList {
  VCL_CLASS(TQvImageList, TQCLImageList)
 public:
  using TQCLImageList::TQCLImageList;
};

}  // namespace qcl
