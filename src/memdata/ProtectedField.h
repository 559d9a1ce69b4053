// A field's text under data protection: the operations that data-aware controls, grid columns and
// the memory datasets show values through. A field the user may not see reads as "*****" and
// ignores writes; a field of a dataset without data protection (or without a dataset) is always
// accessible.
//
//   label.SetCaption(cmpl::GetProtectedDisplayText(field));
#pragma once

#include "datasets/DB.h"

namespace cmpl {

/// What a protected field shows instead of its value.
inline constexpr vcl::StringView ProtectedFieldText = u"*****";

/// The field's AsString, or "*****" when data protection hides it.
vcl::String GetProtectedAsString(const vcl::TField& AField);
/// The field's display text (OnGetText when assigned, else its own), or "*****".
vcl::String GetProtectedDisplayText(const vcl::TField& AField);
/// The field's edit text (OnGetText when assigned, else its own), or "*****".
vcl::String GetProtectedText(const vcl::TField& AField);
/// Stores an edited text (OnSetText when assigned, else the field's own); nothing, and no error,
/// when data protection hides the field.
void SetProtectedText(vcl::TField& AField, const vcl::String& AText);
/// True when ADataSet's fields were made by the dataset from its definitions (not persistent).
bool HasDefaultFields(const vcl::TDataSet& ADataSet);

}  // namespace cmpl
