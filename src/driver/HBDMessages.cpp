// The texts a run without dialogs leaves for the host.
#include "driver/HBDMessages.h"

#include <cerrno>
#include <new>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "driver/DriverTexts.h"
#include "runtime/QRLString.h"

namespace hbd {

void AppendParamText(core::TQvParameters* AParams, vcl::StringView AText, vcl::StringView AName) {
  if (AParams == nullptr) return;
  core::TQvParameter* entry = AParams->GetOrCreateParam(core::dtString, AName);
  vcl::String text = entry->AsString();
  if (!qrl::QRLString::IsBlank(text)) text += u"\r\n";
  text += AText;
  entry->SetAsString(text);
}

namespace {

/// The system's reason for the error code AError of a file function in Czech; empty for a code
/// without a text here. ASystemText is the system's own text of it.
vcl::String CzechSystemReason(int ACode, vcl::StringView ASystemText) {
  switch (ACode) {
    case ENOENT: return SErrNoSuchFile;
    case EACCES: return SErrAccessDenied;
    case EPERM: return SErrNotPermitted;
    case ENOSPC: return SErrDiskFull;
    case EDQUOT: return SErrQuotaExceeded;
    case EROFS: return SErrReadOnlyFileSystem;
    case EISDIR: return SErrIsDirectory;
    case ENOTDIR: return SErrNotDirectory;
    case EEXIST: return SErrFileExists;
    case EIO: return SErrInputOutput;
    case ENAMETOOLONG: return SErrNameTooLong;
    case ELOOP: return SErrTooManyLinks;
    case EMFILE:
    case ENFILE: return SErrTooManyOpenFiles;
    case EBUSY: return SErrBusy;
    case ETXTBSY: return SErrTextFileBusy;
    case EFBIG: return SErrFileTooBig;
    case ENOEXEC: return SErrNotExecutable;
    case EINVAL:
      // The file functions refuse what is not a regular file with this code and text.
      if (ASystemText == u"Not a regular file") return SErrNotRegularFile;
      return {};
    default: return {};
  }
}

}  // namespace

vcl::String SystemErrorReason(int ACode, vcl::StringView ASystemText) {
  vcl::String czech = CzechSystemReason(ACode, ASystemText);
  return czech.empty() ? vcl::String(ASystemText) : czech;
}

vcl::String FailureReason(const std::exception& AError) {
  if (const auto* error = dynamic_cast<const vcl::EOSError*>(&AError))
    return SystemErrorReason(error->ErrorCode, error->Message());
  if (const auto* error = dynamic_cast<const vcl::Exception*>(&AError)) return error->Message();
  if (dynamic_cast<const std::bad_alloc*>(&AError) != nullptr) return SOutOfMemory;
  return vcl::Utf8ToString(AError.what());
}

void AddErrorMessage(core::TQvParameters* AParams, vcl::StringView AText) {
  AppendParamText(AParams, AText, ErrorMessageNVName);
}

void SetResultState(core::TQvParameters* AParams, vcl::StringView AState) {
  if (AParams == nullptr) return;
  AParams->GetOrCreateParam(core::dtString, ResultStateName)->SetAsString(vcl::String(AState));
}

}  // namespace hbd
