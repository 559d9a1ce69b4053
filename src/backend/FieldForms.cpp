// The backend's forms of declared fields: the traits that are not templates.
#include "backend/FieldForms.h"

#include "backend/CommandTypes.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "core/Params.h"

namespace backend {

// Supplies the checks and stream forms that the field templates call: refusing a missing required
// field or a negative count, and storing dates and parameter lists.
void RaiseMissingField(const vcl::TObject* AOwner, const char16_t* AField) {
  const vcl::String owner = AOwner ? AOwner->ClassName() : vcl::String(u"A record");
  throw TError(owner + u" is written without its " + AField);
}

int32_t ReadWireCount(IQvTCPReader& AReader) {
  const int32_t n = AReader.ReadInteger();
  // Unrefused, -1 would pass through min(n, 64) in TArrayHelper::Deserialize and become a huge
  // size_t for reserve.
  if (n < 0) throw vcl::EReadError(u"Negative item count " + vcl::IntToStr(n) + u" in a backend message");
  return n;
}

void TStreamForm<TStreamDate>::Write(core::TQvWriter& AWriter, vcl::TDateTime AValue) {
  // The tag goes first because Read checks it before taking the raw bytes of the double.
  AWriter.WriteValue(vcl::TValueType::vaDate);
  const double value = AValue;
  AWriter.Write(&value, sizeof value);
}

void TStreamForm<TStreamDate>::Read(core::TQvReader& AReader, vcl::TDateTime& AValue) {
  AReader.CheckValue(vcl::TValueType::vaDate);
  // Read into a local, so AValue keeps its old date when the read throws.
  double value = 0;
  AReader.Read(&value, sizeof value);
  AValue = value;
}

void TStreamForm<std::unique_ptr<core::TQvParameters>>::Write(core::TQvWriter& AWriter,
                                                               const std::unique_ptr<core::TQvParameters>& AValue) {
  // AValue must hold a list, since it is dereferenced unchecked.
  AWriter.WriteObject(*AValue);
}

void TStreamForm<std::unique_ptr<core::TQvParameters>>::Read(core::TQvReader& AReader,
                                                              std::unique_ptr<core::TQvParameters>& AValue) {
  AReader.ReadObject(AValue.get());
}

}  // namespace backend
