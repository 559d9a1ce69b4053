/*
 * Puts one access test in front of a field's texts: the getters swap in the mask when it fails,
 * and the setter drops the text.
 */
#include "memdata/ProtectedField.h"

#include "memdata/DataSetIntf.h"

namespace cmpl {

using vcl::String;
using vcl::TField;

namespace {

bool FieldAccessible(const TField& AField) { return Accessible(AField.DataSet(), AField.FieldName(), String()); }

}  // namespace

String GetProtectedAsString(const TField& AField) {
  return FieldAccessible(AField) ? AField.AsString() : String(ProtectedFieldText);
}

String GetProtectedDisplayText(const TField& AField) {
  return FieldAccessible(AField) ? AField.DisplayText() : String(ProtectedFieldText);
}

String GetProtectedText(const TField& AField) {
  return FieldAccessible(AField) ? AField.Text() : String(ProtectedFieldText);
}

// The caller gets no sign of a dropped write and must read the field back to notice it.
void SetProtectedText(TField& AField, const String& AText) {
  if (FieldAccessible(AField)) AField.SetTextValue(AText);
}

bool HasDefaultFields(const vcl::TDataSet& ADataSet) { return ADataSet.DefaultFields(); }

}  // namespace cmpl
