// The texts a run without dialogs leaves for the host.
#include "hbd/HBDMessages.h"

#include "core/Params.h"
#include "qrl/QRLString.h"

namespace hbd {

void AppendParamText(core::TQvParameters* AParams, vcl::StringView AText, vcl::StringView AName) {
  if (AParams == nullptr) return;
  core::TQvParameter* entry = AParams->GetOrCreateParam(core::dtString, AName);
  vcl::String text = entry->AsString();
  if (!qrl::QRLString::IsBlank(text)) text += u"\r\n";
  text += AText;
  entry->SetAsString(text);
}

void AddErrorMessage(core::TQvParameters* AParams, vcl::StringView AText) {
  AppendParamText(AParams, AText, ErrorMessageNVName);
}

void SetResultState(core::TQvParameters* AParams, vcl::StringView AState) {
  if (AParams == nullptr) return;
  AParams->GetOrCreateParam(core::dtString, ResultStateName)->SetAsString(vcl::String(AState));
}

}  // namespace hbd
