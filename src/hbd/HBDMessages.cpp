// The texts a run without dialogs leaves for the host.
#include "hbd/HBDMessages.h"

#include <new>

#include "core/Params.h"
#include "qrl/QRLString.h"
#include "vcl/Exceptions.h"
#include "vcl/Utf.h"

namespace hbd {

// Does nothing without a list. The line break goes only between texts: "A" followed by "B" gives
// "A\r\nB", while the first text of a new entry gets no break in front.
void AppendParamText(core::TQvParameters* AParams, vcl::StringView AText, vcl::StringView AName) {
  if (AParams == nullptr) return;
  core::TQvParameter* entry = AParams->GetOrCreateParam(core::dtString, AName);
  vcl::String text = entry->AsString();
  if (!qrl::QRLString::IsBlank(text)) text += u"\r\n";
  text += AText;
  entry->SetAsString(text);
}

// The most specific source comes first: a vcl::Exception hands over its own message, and running
// out of memory gets a fixed text in place of the library's wording. Only then is what() used,
// read as UTF-8.
vcl::String FailureReason(const std::exception& AError) {
  if (const auto* error = dynamic_cast<const vcl::Exception*>(&AError)) return error->Message();
  if (dynamic_cast<const std::bad_alloc*>(&AError) != nullptr) return u"Nedostatek paměti.";
  return vcl::Utf8ToString(AError.what());
}

void AddErrorMessage(core::TQvParameters* AParams, vcl::StringView AText) {
  AppendParamText(AParams, AText, ErrorMessageNVName);
}

// Replaces the earlier state, where AddErrorMessage adds to what is there.
void SetResultState(core::TQvParameters* AParams, vcl::StringView AState) {
  if (AParams == nullptr) return;
  AParams->GetOrCreateParam(core::dtString, ResultStateName)->SetAsString(vcl::String(AState));
}

}  // namespace hbd
