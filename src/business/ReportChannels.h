// The report channels of the hosting application as the expression evaluator reaches them, and the
// lookups that lead from a report expression to a business object: a data-set name or a
// "DataSet.Field" path is mapped to a business class through the channel's class map, the object with
// the given identifier is loaded and one of its fields is read into an expression result.
//
//   vcl::IPtr<IQvReportChannels> channels = FindReportChannels();     // from the application context
//   auto entry = channels->FindChannel(u"R1");
//   TQREvResult r;
//   EvalMultiPointField(entry->GetDataContext(), r, u"", u"ORDERS.CUSTOMER.NAME", oid);
//
// The channel service, its entries and data contexts are the host's; this module only calls them.
#pragma once

#include "base/Interface.h"
#include "base/Types.h"
#include "business/ObjectSpaces.h"

namespace vcl {
class TStrings;
}

namespace business {

struct TQREvResult;

/// The data of one report channel: its class map and object space. The host's data context also
/// answers IQvReportFunctionLibrary (QRExpr.h) for the channel's functions.
struct IQvReportDataContext : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6C1E3A52-3F0B-4E49-9B7D-2B8F0C7D4A11}");
  /// Lines "name=packed class identifier" for data-set names and "DataSet.Field" paths; may be null.
  virtual const vcl::TStrings* GetClassMap() = 0;
  /// The object space of the report; may be null.
  virtual vcl::IPtr<IQvObjectSpace> GetObjectSpace() = 0;

 protected:
  ~IQvReportDataContext() = default;
};

/// One open report channel.
struct IQvReportChannel : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A3D40F65-5C2E-4B0D-8E61-7F19C2B5D302}");
  virtual vcl::IPtr<IQvReportDataContext> GetDataContext() = 0;

 protected:
  ~IQvReportChannel() = default;
};

/// The host's report-channel service, registered in the application context.
struct IQvReportChannels : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2619DAC3-5BB9-4F20-B0EE-BC2EF87BA9EE}");
  /// Opens a channel for the object space and names it.
  virtual void CreateChannel(vcl::String& AName, const vcl::IPtr<IQvObjectSpace>& AObjectSpace) = 0;
  /// Closes the channel of that name.
  virtual void DropChannel(const vcl::String& AName) = 0;
  /// The channel of that name, or null.
  virtual vcl::IPtr<IQvReportChannel> FindChannel(const vcl::String& AName) = 0;

 protected:
  ~IQvReportChannels() = default;
};

/// The report-channel service of the process-wide application context; null when none is registered.
vcl::IPtr<IQvReportChannels> FindReportChannels();
/// The data context of the named channel; null without a service, channel or context.
vcl::IPtr<IQvReportDataContext> FindReportDataContext(const vcl::String& AChannel);

/// The object space of the entry's data context; null for a null entry or context.
vcl::IPtr<IQvObjectSpace> ReportChannelObjectSpace(const vcl::IPtr<IQvReportChannel>& AChannelEntry);

/// Looks AName up in the context's class map: the value of the first line whose name equals AName
/// ignoring ASCII case; failing that, with APrefixSearch, the text after the first "=" of the first
/// line whose upper-cased text starts with the upper-cased AName (the whole line without "="). Empty
/// when nothing matches or there is no map.
void FindNameValue(const vcl::IPtr<IQvReportDataContext>& AContext, vcl::String& AValue, const vcl::String& AName,
                   bool APrefixSearch);

/// Reads the field that APath ("DataSet.Field.SubField") names from the business object AOID of the
/// class the map gives for "DataSet.Field". The result is the empty text when the OID is empty, the
/// map names no class, the object does not load (load failures are swallowed), is invalid, or the
/// path has no sub-field; else the field's value by its data type (dates formatted with
/// ADateTimeFormat, the zero date empty; unknown data types resError without message). A sub-field
/// the object lacks and conversion errors raise.
void EvalMultiPointField(const vcl::IPtr<IQvReportDataContext>& AContext, TQREvResult& AResult,
                         const vcl::String& ADateTimeFormat, const vcl::String& APath, const vcl::String& AOID);

}  // namespace business
