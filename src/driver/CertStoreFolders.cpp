// The certificate stores as folders of certificate files (see CertStoreFolders.h).
#include "driver/CertStoreFolders.h"

#include <cerrno>
#include <string>

#include "base/ScopeGuard.h"
#include "base/SysError.h"
#include "base/Utf.h"
#include "driver/CryptoLibrary.h"
#include "driver/DriverTexts.h"
#include "os/Environment.h"
#include "os/FileSys.h"
#include "os/Paths.h"
#include "os/system/SysFile.h"
#include "runtime/QRLString.h"

namespace hbd {

namespace {

// Certificate files larger than this are not certificates; they are skipped unread.
constexpr int64_t kMaxCertificateFile = 4 * 1024 * 1024;
// The provider information is two short lines; anything larger is no information of ours.
constexpr int64_t kMaxProvFile = 64 * 1024;

// The ".key" and ".prov" files kept beside a certificate match none of these masks, so reading a
// store does not try to parse them as certificates.
const char16_t* const kCertificateMasks[] = {u"*.pem", u"*.crt", u"*.cer", u"*.der"};

bool IsCertificateFile(const vcl::String& AName) {
  for (const char16_t* mask : kCertificateMasks)
    if (os::FileSys::MatchesMask(AName, mask)) return true;
  return false;
}

// The path without its extension (the dot after the last "/" and all after it).
vcl::String Stem(const vcl::String& APath) {
  const size_t slash = APath.rfind(u'/');
  const size_t dot = APath.rfind(u'.');
  // A dot before the last "/" belongs to a folder name: "/a.b/cert" has no extension and comes
  // back whole, while "/s/My/a.b.pem" loses only its last part and gives "/s/My/a.b".
  if (dot == vcl::String::npos || (slash != vcl::String::npos && dot < slash)) return APath;
  return APath.substr(0, dot);
}

vcl::String FolderOf(const vcl::String& APath) {
  const size_t slash = APath.rfind(u'/');
  return slash == vcl::String::npos ? vcl::String(u".") : APath.substr(0, slash);
}

// Takes over the caller's reference to ACert. The new context starts with Refs at 1, and that one
// reference belongs to whoever receives the pointer.
TCertContext* NewContext(X509* ACert, const vcl::String& AFile) {
  auto* c = new TCertContext;
  c->Cert = ACert;
  c->SourceFile = AFile;
  return c;
}

// Every certificate of one file: the PEM blocks in order, or the file as one DER certificate.
void ReadCertificateFile(const vcl::String& APath, std::vector<TCertContext*>& AOut) {
  std::string bytes;
  try {
    bytes = ReadStoreFile(APath, kMaxCertificateFile);
  } catch (const vcl::Exception&) {
    // A file that cannot be read adds nothing, so one bad file does not hide the other
    // certificates of the store.
    return;
  }
  if (bytes.empty()) return;
  const TCryptoFunctions& c = Crypto();
  if (bytes.find("-----BEGIN") != std::string::npos) {
    // The memory BIO reads straight from bytes without copying, so bytes must outlive it. The cast
    // to int cannot overflow because ReadStoreFile stops at 4 MiB.
    BIO* bio = c.BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size()));
    if (!bio) return;
    while (X509* cert = c.PEM_read_bio_X509_AUX(bio, nullptr, nullptr, nullptr)) AOut.push_back(NewContext(cert, APath));
    c.BIO_free(bio);
  } else {
    // d2i_X509 moves the pointer it is given past the parsed data, hence the separate variable.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    if (X509* cert = c.d2i_X509(nullptr, &p, static_cast<long>(bytes.size()))) AOut.push_back(NewContext(cert, APath));
  }
  // The PEM loop ends when the library finds no further block, which leaves an entry in its error
  // queue. Clearing it keeps a later call from taking that entry for its own failure.
  c.ERR_clear_error();
}

// The name is appended to the root as a single path component, so anything that could lead to
// another folder or cut the path short at a NUL is refused.
bool ValidStoreName(const vcl::String& AName) {
  return !AName.empty() && AName != u"." && AName != u".." && AName.find(u'/') == vcl::String::npos &&
         AName.find(u'\0') == vcl::String::npos;
}

}  // namespace

std::string ReadStoreFile(const vcl::String& APath, int64_t AMost) {
  std::string bytes;
  os::FileSys::ReadRegularFilePieces(APath, [&](std::string_view APiece) {
    // The limit is tested before each piece is added, so it also holds for a file that grows while
    // being read. With AMost 65536 and 65000 bytes held, a piece of 536 still fits and one of 537
    // raises.
    if (static_cast<int64_t>(bytes.size() + APiece.size()) > AMost)
      throw vcl::EOSError(u"File too large", EINVAL);
    bytes.append(APiece);
  });
  return bytes;
}

// ---------------------------------------------------------------------------------------------
// Stores
// ---------------------------------------------------------------------------------------------

TCertStoreFolder::TCertStoreFolder(vcl::String AFolder, vcl::String AName)
    : FFolder(std::move(AFolder)), FName(std::move(AName)) {}

// Drops only the store's own references; a context that a caller has duplicated outlives the
// store.
TCertStoreFolder::~TCertStoreFolder() {
  for (TCertContext* c : FCertificates) CertFreeCertificateContext(c);
}

// The folder is listed once per handle, so files added later show up only in a newly opened store.
// The pointers are borrowed: duplicate a context to keep it after CertCloseStore.
const std::vector<TCertContext*>& TCertStoreFolder::Certificates() {
  if (!FRead) {
    std::vector<TCertContext*> found;
    // If listing or reading raises midway, the contexts collected so far are released and FRead
    // stays false, so the next call starts again from an empty list.
    vcl::TScopeExit freeFound([&] {
      for (TCertContext* c : found) CertFreeCertificateContext(c);
    });
    for (const os::FileInfo& f : os::FileSys::FindFiles(FFolder, u"*")) {
      if ((f.Attr & os::FileSys::faDirectory) != 0 || f.Size > kMaxCertificateFile || !IsCertificateFile(f.Name))
        continue;
      ReadCertificateFile(FFolder + u"/" + f.Name, found);
    }
    freeFound.Dismiss();
    FCertificates = std::move(found);
    FRead = true;
  }
  return FCertificates;
}

vcl::String CertStoreRoot() {
  const vcl::String overridden = os::Environment::Get(u"QORVA_CERT_STORES");
  // The override is used as it stands, without "/qorva/certstores" appended.
  if (!overridden.empty()) return overridden;
  const vcl::String config = os::Paths::ConfigHome();
  if (config.empty()) return vcl::String();
  return config + u"/qorva/certstores";
}

std::vector<vcl::String> CertEnumSystemStores(uint32_t ALocationFlag) {
  std::vector<vcl::String> names;
  if (ALocationFlag != 0x10000) return names;
  const vcl::String root = CertStoreRoot();
  if (root.empty()) return names;
  for (const os::FileInfo& f : os::FileSys::FindFiles(root, u"*"))
    if ((f.Attr & os::FileSys::faDirectory) != 0) names.push_back(f.Name);
  return names;
}

HCERTSTORE CertOpenSystemStore(const vcl::String& AName, int32_t& AError) {
  const vcl::String root = CertStoreRoot();
  // The empty root is tested first, since joining it with the name would give a path such as "/My"
  // at the top of the file system.
  if (root.empty() || !ValidStoreName(AName) || !os::FileSys::DirectoryExists(root + u"/" + AName)) {
    AError = ENOENT;
    return nullptr;
  }
  AError = 0;
  return new TCertStoreFolder(root + u"/" + AName, AName);
}

void CertCloseStore(HCERTSTORE AStore) { delete AStore; }

vcl::String CryptFindLocalizedName(const vcl::String& AName) {
  static const struct {
    const char16_t* name;
    const char16_t* localized;
  } kNames[] = {
      {u"My", u"Osobní"},
      {u"Root", u"Důvěryhodné kořenové certifikační autority"},
      {u"CA", u"Zprostředkující certifikační autority"},
      {u"Trust", u"Důvěryhodnost v rámci organizace"},
      {u"AddressBook", u"Ostatní uživatelé"},
      {u"TrustedPeople", u"Důvěryhodné osoby"},
      {u"TrustedPublisher", u"Důvěryhodní vydavatelé"},
      {u"Disallowed", u"Nedůvěryhodné certifikáty"},
  };
  for (const auto& n : kNames)
    if (qrl::QRLString::Same(AName, n.name, false)) return n.localized;
  return vcl::String();
}

// ---------------------------------------------------------------------------------------------
// Certificate contexts and their properties
// ---------------------------------------------------------------------------------------------

TCertContext* CertDuplicateCertificateContext(TCertContext* AContext) {
  if (AContext) AContext->Refs.fetch_add(1);
  return AContext;
}

void CertFreeCertificateContext(TCertContext* AContext) {
  // fetch_sub returns the count before the decrement, so 1 marks the last reference. With Refs at
  // 2, the first call sees 2 and returns, the second sees 1 and frees.
  if (!AContext || AContext->Refs.fetch_sub(1) != 1) return;
  if (AContext->Cert) Crypto().X509_free(AContext->Cert);
  delete AContext;
}

bool CertGetKeyProvInfo(const TCertContext* AContext, TCertKeyProvInfo& AInfo, int32_t& AError) {
  const vcl::String stem = Stem(AContext->SourceFile);
  const vcl::String keyFile = stem + u".key";
  if (!os::FileSys::FileExists(keyFile)) {
    AError = CRYPT_E_NOT_FOUND;
    return false;
  }
  // Filled locally and moved to AInfo only at the end, so a failure leaves the caller's structure
  // untouched.
  TCertKeyProvInfo info;
  info.KeyFile = keyFile;
  info.ProvName = keyFile.substr(keyFile.rfind(u'/') + 1);
  info.ProvType = 1;
  const vcl::String provFile = stem + u".prov";
  // A folder with this name is sent to the reader as well, so it is reported as an error instead
  // of passing for an absent file with default values.
  if (os::FileSys::FileExists(provFile) || os::FileSys::DirectoryExists(provFile)) {
    std::string text;
    try {
      text = ReadStoreFile(provFile, kMaxProvFile);
    } catch (const vcl::EOSError& e) {
      // An exception without a system code becomes EIO, because 0 in AError means success.
      AError = e.ErrorCode != 0 ? e.ErrorCode : EIO;
      return false;
    } catch (const vcl::Exception&) {
      AError = EIO;
      return false;
    }
    bool haveName = false, haveType = false, bad = false;
    size_t pos = 0;
    while (pos < text.size() && !bad) {
      size_t end = text.find('\n', pos);
      // A last line without a line feed runs to the end of the text. In "ProvName=A\r\nProvType=1"
      // (22 bytes) the second line starts at 12, end becomes 22 and pos 23, which ends the loop.
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      if (line.rfind("ProvName=", 0) == 0) {
        info.ProvName = vcl::Utf8ToString(line.substr(9));
        haveName = true;
      } else if (line.rfind("ProvType=", 0) == 0) {
        // The default of -1 makes text that is no number fail the same test as a negative value; 0
        // is accepted.
        const vcl::Integer type = qrl::QRLString::StrToIntDef(vcl::Utf8ToString(line.substr(9)), -1);
        bad = type < 0;
        info.ProvType = type;
        haveType = true;
      } else {
        bad = true;
      }
    }
    // Both lines are required, in either order, so an existing but empty file is an error and does
    // not fall back to the defaults.
    if (bad || !haveName || !haveType) {
      AError = EINVAL;
      return false;
    }
  }
  AInfo = std::move(info);
  AError = 0;
  return true;
}

bool CertSetKeyProvInfo(const TCertContext* AContext, const TCertKeyProvInfo& AInfo, int32_t& AError) {
  const std::string text = "ProvName=" + vcl::StringToUtf8(AInfo.ProvName) + "\nProvType=" +
                           std::to_string(AInfo.ProvType) + "\n";
  // A line break in the name would spill into a further line of the file: "A\nB" would leave a
  // line "B", which CertGetKeyProvInfo rejects.
  if (AInfo.ProvName.find_first_of(u"\r\n") != vcl::String::npos) {
    AError = EINVAL;
    return false;
  }
  try {
    // AInfo.KeyFile is not stored, as the reader derives it from the stem. Writing needs no key
    // file, but CertGetKeyProvInfo reports CRYPT_E_NOT_FOUND until one exists.
    os::FileSys::WriteFileAtomic(Stem(AContext->SourceFile) + u".prov", text);
  } catch (const vcl::EOSError& e) {
    AError = e.ErrorCode != 0 ? e.ErrorCode : EIO;
    return false;
  }
  AError = 0;
  return true;
}

uint32_t CertAccessState(const TCertContext* AContext) {
  // The folder is what counts, not the certificate file, because changed properties are written as
  // a ".prov" file beside it.
  const std::string folder = vcl::StringToUtf8(FolderOf(AContext->SourceFile));
  return os::sys::IsWritable(folder.c_str()) ? 1u : 0u;
}

vcl::String CertErrorMessage(int32_t AError) {
  // The layer's own codes are negative as int32_t (0x80092004 is -2146885628), so they cannot
  // clash with the positive errno values handled after the switch.
  switch (AError) {
    case CRYPT_E_NOT_FOUND: return SCryptNotFound;
    case CRYPT_E_NO_KEY_PROPERTY: return SCryptNoKeyProperty;
    case CRYPT_E_NO_DECRYPT_CERT: return SCryptNoDecryptCert;
    case CRYPT_E_MSG_ERROR: return SCryptMsgError;
    case NTE_BAD_ALGID: return SCryptBadAlgorithm;
    default: break;
  }
  return vcl::SysErrorMessage(AError);
}

}  // namespace hbd
