// The texts a run without dialogs leaves for the host.
#include "driver/HBDMessages.h"

#include <cerrno>
#include <new>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "core/Params.h"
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
    case ENOENT: return u"Soubor nebo adresář neexistuje.";
    case EACCES: return u"Přístup byl odepřen.";
    case EPERM: return u"Operace není povolena.";
    case ENOSPC: return u"Na disku není volné místo.";
    case EDQUOT: return u"Byla překročena disková kvóta.";
    case EROFS: return u"Souborový systém je jen pro čtení.";
    case EISDIR: return u"Je to adresář, ne soubor.";
    case ENOTDIR: return u"Část cesty není adresář.";
    case EEXIST: return u"Soubor již existuje.";
    case EIO: return u"Chyba vstupu/výstupu zařízení.";
    case ENAMETOOLONG: return u"Jméno souboru je příliš dlouhé.";
    case ELOOP: return u"Příliš mnoho symbolických odkazů.";
    case EMFILE:
    case ENFILE: return u"Je otevřeno příliš mnoho souborů.";
    case EBUSY: return u"Zařízení nebo prostředek je používán.";
    case ETXTBSY: return u"Soubor je právě používán.";
    case EFBIG: return u"Soubor je příliš velký.";
    case ENOEXEC: return u"Soubor není spustitelný program.";
    case EINVAL:
      // The file functions refuse what is not a regular file with this code and text.
      if (ASystemText == u"Not a regular file") return u"Není to obyčejný soubor (je to zařízení, roura nebo soket).";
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
  if (dynamic_cast<const std::bad_alloc*>(&AError) != nullptr) return u"Nedostatek paměti.";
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
