// The report channels and the lookups from report expressions to business objects.
#include "business/ReportChannels.h"

#include <memory>

#include "base/Classes.h"
#include "base/SysUtils.h"
#include "business/BusinessData.h"
#include "business/BusinessObjects.h"
#include "business/EvalText.h"
#include "business/OID.h"
#include "business/QRExpr.h"
#include "core/Params.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLFloat.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvApplicationContext.h"

namespace business {

using vcl::IPtr;
using vcl::String;

// The channel service is fetched from the application context on each call and not kept, so a
// service registered later is found by the next call. Without a context the answer is null.
IPtr<IQvReportChannels> FindReportChannels() {
  auto ctx = qrl::GetGlobalAppContext();
  return ctx ? ctx->TryGetExtension<IQvReportChannels>() : nullptr;
}

// Each step passes a null on instead of calling through it, so callers have a single null to
// check, whichever of service, channel or context is absent.
IPtr<IQvReportDataContext> FindReportDataContext(const String& AChannel) {
  auto channels = FindReportChannels();
  auto entry = channels ? channels->FindChannel(AChannel) : nullptr;
  return entry ? entry->GetDataContext() : nullptr;
}

IPtr<IQvObjectSpace> ReportChannelObjectSpace(const IPtr<IQvReportChannel>& AChannelEntry) {
  auto context = AChannelEntry ? AChannelEntry->GetDataContext() : nullptr;
  return context ? context->GetObjectSpace() : nullptr;
}

void FindNameValue(const IPtr<IQvReportDataContext>& AContext, String& AValue, const String& AName, bool APrefixSearch) {
  AValue.clear();
  const vcl::TStrings* map = AContext ? AContext->GetClassMap() : nullptr;
  if (!map) return;
  // The exact pass runs over the whole map before any prefix is tried, so a full name wins even
  // when a longer name starting the same stands earlier. Lines without "=" cannot match here.
  for (vcl::Integer i = 0; i < map->Count(); ++i) {
    const String line = map->Strings(i);
    const size_t eq = line.find(u'=');
    if (eq != String::npos && vcl::SameText(line.substr(0, eq), AName)) {
      AValue = line.substr(eq + 1);
      return;
    }
  }
  if (!APrefixSearch) return;
  const String upperName = vcl::AnsiUpperCase(AName);
  for (vcl::Integer i = 0; i < map->Count(); ++i) {
    const String line = map->Strings(i);
    // The prefix is compared with the start of the whole line. AName "ORDERS" therefore also takes
    // the line "ORDERS.CUSTOMER=..." and yields what follows its "=".
    if (vcl::AnsiUpperCase(line).compare(0, upperName.size(), upperName) == 0) {
      const size_t eq = line.find(u'=');
      AValue = eq == String::npos ? line : line.substr(eq + 1);
      return;
    }
  }
}

void EvalMultiPointField(const IPtr<IQvReportDataContext>& AContext, TQREvResult& AResult,
                         const String& ADateTimeFormat, const String& APath, const String& AOID) {
  // The empty text is set first, so each early return below leaves it as the result.
  AResult = TQREvResult::Str(String());
  if (CFxOID::IsEmpty(AOID)) return;
  // The position counts from 1, and a value not above 0 means no second dot. In
  // "ORDERS.CUSTOMER.NAME" it is 16: the first 15 characters "ORDERS.CUSTOMER" are looked up in
  // the map, and the text from offset 16, "NAME", is the sub-field.
  const vcl::Integer second = GetSecondDotPos(APath);
  const String mapName = second > 0 ? APath.substr(0, static_cast<size_t>(second - 1)) : APath;
  const String subField = second > 0 ? APath.substr(static_cast<size_t>(second)) : String();
  String cls;
  FindNameValue(AContext, cls, mapName, true);
  // A null AContext ends here too, because FindNameValue then gives an empty class. That is why
  // AContext is used below without a check.
  if (cls.empty() || qrl::QRLGuid::IsNull(cls)) return;
  IPtr<IQvBusinessObject> object;
  try {
    auto space = AContext->GetObjectSpace();
    if (space) object = space->Load(qrl::QRLGuid::Unpack(cls), AOID, false, sbocEnable);
  } catch (const std::exception&) {
    object = nullptr;  // a failed load counts as no object
  }
  if (!object || (object->GetState() & ObjectState(osInvalid)) || subField.empty()) return;
  auto data = object.As<IQvBusinessData>();
  const TQvBusinessFieldDescRecord desc = data->GetFieldDescription(subField);
  core::TQvParameters params;
  params.Clear();
  // The parameter is created with the field's own data type and name before the object fills it.
  // The same data type then picks the reader in the switch.
  params.NewFromDataType(desc.DataType, subField);
  data->GetFieldValues(&params, false);
  // The value is read from the list as the object left it: an object may fill it anew.
  if (params.Count() == 0) return;
  const core::TQvParameter* p = params.GetParam(0);
  switch (desc.DataType) {
    case core::dtString: case core::dtWord: case core::dtBlob: case core::dtMemo: case core::dtGuid:
      AResult = TQREvResult::Str(p->AsString());
      break;
    case core::dtSmallint: case core::dtInteger:
      AResult = TQREvResult::Int(p->AsInteger());
      break;
    // Read through AsInt64, since intResult has 64 bits and AsInteger would not carry the whole
    // range.
    case core::dtInt64:
      AResult = TQREvResult::Int(p->AsInt64());
      break;
    case core::dtFloat: case core::dtCurrency: case core::dtBCD:
      AResult = TQREvResult::Double(p->AsFloat());
      break;
    case core::dtBoolean:
      AResult = TQREvResult::Bool(p->AsBoolean());
      break;
    case core::dtDate: case core::dtTime: case core::dtDateTime: {
      const double v = p->AsDateTime();
      AResult = TQREvResult::Str(qrl::QRLFloat::Compare(v, 0, 6) == 0 ? String()
                                                                       : qrl::CFxDateTime::FormatDateTime(ADateTimeFormat, v));
      break;
    }
    default:
      AResult = TQREvResult::Error();
      break;
  }
}

}  // namespace business
