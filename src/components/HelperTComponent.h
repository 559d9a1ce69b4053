// The questions every data-aware control of the component library asks about its data link and
// the data protection of its field, with the control as first argument:
//
//   if (!qcl::TComponentHelper::FieldAccessible(this, FDataLink)) text = u"*****";
//   SetReadOnly(requested || !qcl::TComponentHelper::FieldAccessible(this, FDataLink));
//
// A data set that does not implement IQvDatasetDataProtection allows everything; the protection
// questions never fail. Main thread only.
#pragma once

#include "base/Component.h"
#include "core/Qorva.h"
#include "datasets/DB.h"
#include "datasets/DBLinks.h"
#include "runtime/QvApplicationContext.h"

namespace qcl {

/// What a data-aware control shows for a field the user may not see.
inline constexpr const char16_t* kHiddenFieldText = u"*****";

class TComponentHelper {
 public:
  TComponentHelper() = delete;

  /// ADataLink is given and has a data source.
  static bool HasDataSource(const vcl::TComponent* AComponent, const vcl::TDataLink* ADataLink);
  /// For a TQvFieldDataLink: a data source with a data set and a non-empty field name; for any
  /// other link HasDataSource.
  static bool IsDataLinkActive(const vcl::TComponent* AComponent, const vcl::TDataLink* ADataLink);
  /// The link's IQvDataSetDataLink::GetEnabled when it is active and answers that interface; else
  /// False.
  static bool GetDataLinkEnabled(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink);
  /// The link's IQvDataSetDataLink::SetEnabled when it is active and answers that interface; else
  /// nothing.
  static void SetDataLinkEnabled(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink, bool Value);
  /// The field link's ReadOnly when it has a data source, else ADefault. A link that is not a
  /// field data link raises EInvalidCast.
  static bool GetDataLinkReadOnly(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink, bool ADefault);
  /// Sets the field link's ReadOnly when it has a data source. A link that is not a field data
  /// link raises EInvalidCast.
  static void SetDataLinkReadOnly(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink, bool Value);
  /// SetDataLinkReadOnly (components are never loaded from form files here, so always).
  static void UpdateDataLinkReadOnly(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink, bool Value);
  /// True unless ADataLink is a TQvFieldDataLink with a source, a data set and a resolved field;
  /// then AccessibleByField of that data set and field.
  static bool FieldAccessible(const vcl::TComponent* AComponent, vcl::TDataLink* ADataLink);
  /// True when ADataSet is null or does not implement IQvDatasetDataProtection; else its Accessible.
  static bool Accessible(const vcl::TComponent* AComponent, vcl::TDataSet* ADataSet, const vcl::String& AFieldName,
                         const vcl::String& AObjectLinkField);
  /// As Accessible, with IQvDatasetDataProtection::AccessibleByField.
  static bool AccessibleByField(const vcl::TComponent* AComponent, vcl::TDataSet* ADataSet, vcl::TField* AField);
  /// Whether a caption belongs to the stored form: the link is not active, the caption is not empty
  /// and it differs (case ignored) from the component's Name.
  static bool IsCaptionStored(const vcl::TComponent* AComponent, const vcl::TDataLink* ADataLink,
                              const vcl::String& ACaption);
  /// Whether the caption follows the component's name: only while designing, which never happens
  /// here, so False.
  static bool IsDefaultCaption(const vcl::TComponent* AComponent, const vcl::TDataLink* ADataLink,
                               const vcl::String& ACaption);
  /// The owner's application context when the owner implements qrl::IQvAppContext (and answers
  /// one); otherwise the process-wide context.
  static vcl::IPtr<qrl::IQvApplicationContext> GetAppContext(const vcl::TComponent* AComponent);
};

}  // namespace qcl
