// The certificate stores of this system: what the platform's crypto adapter (CryptoObjects.h) asks
// of the operating system's certificate stores, kept as folders of certificate files.
//
// Layout: the stores of the current user are the sub-folders of one root folder,
// $QORVA_CERT_STORES when set, otherwise <configuration folder>/qorva/certstores. A store named "My"
// is the folder "My"; its certificates are the files "*.pem", "*.crt", "*.cer" and "*.der" in it,
// read in file-name order (a PEM file may hold several certificates, a DER file holds one). A
// certificate's private key is the file of the same stem with the extension ".key" (PEM); the key
// provider information of such a certificate (provider name and type) is kept beside it in
// "<stem>.prov" ("ProvName=..." and "ProvType=..." lines, UTF-8), and defaults to the key file's
// name with type 1 (PROV_RSA_FULL) while that file is absent. The other store locations (local
// machine, services, group policy) have no meaning here and list no stores.
//
// Certificates are parsed with the crypto library, loaded on first use (CryptoLibrary.h). Unreadable
// files and files that hold no certificate are skipped; nothing here raises on bad files.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/Types.h"

struct x509_st;

namespace hbd {

/// Error codes of the store layer beside the system's errno values.
inline constexpr int32_t CRYPT_E_NOT_FOUND = static_cast<int32_t>(0x80092004u);
inline constexpr int32_t CRYPT_E_NO_KEY_PROPERTY = static_cast<int32_t>(0x8009200Bu);
inline constexpr int32_t CRYPT_E_NO_DECRYPT_CERT = static_cast<int32_t>(0x8009200Cu);
inline constexpr int32_t CRYPT_E_MSG_ERROR = static_cast<int32_t>(0x80091001u);
inline constexpr int32_t NTE_BAD_ALGID = static_cast<int32_t>(0x80090008u);

/// A certificate as the store layer hands it out: the parsed certificate and the file it came from.
/// Reference-counted; CertDuplicateCertificateContext adds a reference, CertFreeCertificateContext
/// drops one and frees the context with the last.
struct TCertContext {
  x509_st* Cert = nullptr;     ///< owned reference of the crypto library's certificate
  vcl::String SourceFile;      ///< the certificate file, full path
  std::atomic<int32_t> Refs{1};
};

/// The key provider information of a certificate.
struct TCertKeyProvInfo {
  vcl::String ProvName;
  int32_t ProvType = 0;
  vcl::String KeyFile;  ///< the private key file, full path
};

/// An open store: its folder and, once read, its certificates in file order.
class TCertStoreFolder {
 public:
  TCertStoreFolder(vcl::String AFolder, vcl::String AName);
  ~TCertStoreFolder();
  TCertStoreFolder(const TCertStoreFolder&) = delete;
  TCertStoreFolder& operator=(const TCertStoreFolder&) = delete;

  const vcl::String& Folder() const { return FFolder; }
  const vcl::String& Name() const { return FName; }
  /// The store's certificates, read from its folder on the first call; the store keeps a
  /// reference to each.
  const std::vector<TCertContext*>& Certificates();

 private:
  vcl::String FFolder, FName;
  bool FRead = false;
  std::vector<TCertContext*> FCertificates;
};

using HCERTSTORE = TCertStoreFolder*;

/// The bytes of a file of a store (a certificate, a key, provider information) when it is a regular
/// file of at most AMost bytes. Raises vcl::EOSError: EINVAL for a FIFO, a device or a folder (refused
/// at once, without waiting for a writer) and for a larger file, the system's error otherwise.
std::string ReadStoreFile(const vcl::String& APath, int64_t AMost);

/// The root folder of the current user's stores (not created).
vcl::String CertStoreRoot();
/// The store names of the location (one of the CERT_SYSTEM_STORE_... values) in name order: the
/// sub-folders of the root for the current user (0x10000); no names for any other location.
std::vector<vcl::String> CertEnumSystemStores(uint32_t ALocationFlag);
/// Opens the current user's store AName: a new handle when its folder exists, otherwise null with
/// the error ENOENT in AError. A name with a path delimiter or "." / ".." opens nothing.
HCERTSTORE CertOpenSystemStore(const vcl::String& AName, int32_t& AError);
void CertCloseStore(HCERTSTORE AStore);
/// The localized name of a standard store ("My" is "Osobní"), empty for any other name.
vcl::String CryptFindLocalizedName(const vcl::String& AName);

TCertContext* CertDuplicateCertificateContext(TCertContext* AContext);
void CertFreeCertificateContext(TCertContext* AContext);

/// Reads the key provider information of the certificate. False with CRYPT_E_NOT_FOUND when it has
/// no private key file; false with the system's error when "<stem>.prov" cannot be read or is not
/// in its form (EINVAL).
bool CertGetKeyProvInfo(const TCertContext* AContext, TCertKeyProvInfo& AInfo, int32_t& AError);
/// Writes the provider name and type into "<stem>.prov" (whole or not at all); false with the
/// system's error.
bool CertSetKeyProvInfo(const TCertContext* AContext, const TCertKeyProvInfo& AInfo, int32_t& AError);
/// The access state of the certificate: 1 (changes persist) when its folder can be written, else 0.
uint32_t CertAccessState(const TCertContext* AContext);

/// The system's text for an error code of this layer (errno values and the CRYPT_E_... / NTE_...
/// codes above).
vcl::String CertErrorMessage(int32_t AError);

}  // namespace hbd
