// The platform's crypto adapter: certificate stores and certificates as reference-counted
// interfaces, for the driver's properties dialog (the user picks a signing certificate) and for the
// signers and encrypters of exported bank files.
//
// Stores and certificates come from the store layer of this system (CertStoreFolders.h: one folder
// per store under the per-user configuration folder); certificates are read with the crypto
// library, loaded on first use.
//
//   vcl::IPtr<hbd::IQvCryptCertStores> stores = hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser);
//   vcl::IPtr<hbd::IQvCryptCertStore> my = stores->Stores(u"my");         // the store "My", or null
//   for (vcl::Integer i = 0; my && i < my->Certificates()->Count(); ++i)
//     list.Add(my->Certificates()->Items(i)->DisplayName());
//
// Ownership: the stores object holds its stores; a certificate list and every certificate hold the
// store they come from, so a store stays open while any of them is referenced. The objects are used
// by the thread that made them.
#pragma once

#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "driver/CertStoreFolders.h"

namespace hbd {

/// The adapter's error.
class ECryptoObjectsException : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"ECryptoObjectsException"; }
};

/// The system-store locations; the value's flag is TQvCrypt::LocationFlag.
enum TQvCryptCertSystemStoreLocation : uint8_t {
  csslCurrentUser,
  csslLocalMachine,
  csslCurrentService,
  csslServices,
  csslUsers,
  csslCurrentUserGroupPolicy,
  csslLocalMachineGroupPolicy,
  csslLocalMachineEnterprise,
};

struct IQvCryptCertificate;
struct IQvCryptCertificates;

struct IQvCryptCertStore : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{44515486-9990-4E0D-ACFF-74251B01BBA4}");
  /// The store's name ("My").
  virtual vcl::String Name() = 0;
  /// The store's localized name ("Osobní" for "My"), else its name.
  virtual vcl::String DisplayName() = 0;
  /// The store's certificates; the same list object on every call.
  virtual vcl::IPtr<IQvCryptCertificates> Certificates() = 0;

 protected:
  ~IQvCryptCertStore() = default;
};

struct IQvCryptCertStoreInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7052C127-0696-4B80-8D66-2F7508324C11}");
  /// The open store of the store layer; null when the store could not be opened.
  virtual HCERTSTORE Store() = 0;

 protected:
  ~IQvCryptCertStoreInternals() = default;
};

struct IQvCryptCertStores : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8C0A7424-CE85-424B-836A-DE9E206F57FA}");
  virtual vcl::Integer Count() = 0;
  /// The name of store AIndex; an index outside 0..Count-1 fails an assertion.
  virtual vcl::String Names(vcl::Integer AIndex) = 0;
  /// The last store whose name equals AName ignoring the case of ASCII letters; null when none.
  virtual vcl::IPtr<IQvCryptCertStore> Stores(const vcl::String& AName) = 0;
  /// Store AIndex; an index outside 0..Count-1 fails an assertion.
  virtual vcl::IPtr<IQvCryptCertStore> Items(vcl::Integer AIndex) = 0;

 protected:
  ~IQvCryptCertStores() = default;
};

struct IQvCryptCertificates : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C74997A0-37BB-4DBF-8324-52FF48368896}");
  /// Certificate AIndex in the store's order; raises vcl::EListError "List index out of bounds (n)"
  /// outside 0..Count-1.
  virtual vcl::IPtr<IQvCryptCertificate> Items(vcl::Integer AIndex) = 0;
  /// The number of certificates; 0 for a store that could not be opened.
  virtual vcl::Integer Count() = 0;
  /// The first position of a certificate with the same issuer and serial number; -1 when none.
  virtual vcl::Integer IndexOf(const vcl::IPtr<IQvCryptCertificate>& ACertificate) = 0;
  /// The first position whose Hash equals AHash exactly; -1 when none.
  virtual vcl::Integer IndexOf(const vcl::String& AHash) = 0;

 protected:
  ~IQvCryptCertificates() = default;
};

struct IQvCryptCertificate : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D4720F33-217D-4317-8F17-D1898A82ED87}");
  /// The subject's simple display name (common name, else unit, organization, e-mail, else the first
  /// name part), at most 127 characters.
  virtual vcl::String SubjectName() = 0;
  /// The issuer's simple display name, as SubjectName.
  virtual vcl::String IssuerName() = 0;
  /// NotBefore and NotAfter as date-times, in UTC.
  virtual vcl::TDateTime ValidFrom() = 0;
  virtual vcl::TDateTime ValidTo() = 0;
  /// "Vystaveno pro: <subject>, vystavil: <issuer>, platný do: <d.m.yyyy>".
  virtual vcl::String DisplayName() = 0;
  /// The Base64 text of the SHA-1 digest of the encoded certificate. Raises ECryptoObjectsException.
  virtual vcl::String Hash() = 0;
  virtual vcl::IPtr<IQvCryptCertStore> Store() = 0;
  /// The serial number in upper-case hexadecimal, most significant byte first.
  virtual vcl::String SerialNumber() = 0;
  /// The friendly name (the certificate's alias) when it has one, else SubjectName.
  virtual vcl::String DescriptionName() = 0;
  /// The key provider's name and type; "" and 0 for a certificate without a private key. Raise
  /// ECryptoObjectsException when the provider information cannot be read.
  virtual vcl::String ProviderName() = 0;
  virtual vcl::Integer ProviderType() = 0;

 protected:
  ~IQvCryptCertificate() = default;
};

struct IQvCryptCertificateInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{293819C3-A5AF-468E-A603-1A582F26D731}");
  /// The certificate's own context (owned by the certificate).
  virtual TCertContext* Context() = 0;
  /// True when changes to the certificate's properties persist (its store can be written).
  virtual bool HasAccessState() = 0;
  /// Writes the provider name and type into the certificate's key provider information; the
  /// certificate must have a private key (assertion). Raises ECryptoObjectsException.
  virtual void SetProviderInfo(const vcl::String& AProvName, vcl::Integer AProvType) = 0;

 protected:
  ~IQvCryptCertificateInternals() = default;
};

/// The key provider information of one certificate, read when the context is set.
class TQvCryptCertificateProviderInfo {
 public:
  TQvCryptCertificateProviderInfo() = default;
  virtual ~TQvCryptCertificateProviderInfo() = default;

  /// Keeps the context and reads its provider information; a certificate without a private key
  /// leaves the object empty. Raises ECryptoObjectsException "Není nastavený certifikační kontext"
  /// for a null context, "Chyba při alokování bufferu pro informace o privátním klíči (Last error:
  /// %d = %s)" or "Selhalo získání vlastnosti CERT_KEY_PROV_INFO_PROP_ID certifikátu (Last error:
  /// %d = %s)" when the information cannot be read.
  void SetCertContext(TCertContext* ACertContext);
  /// "" and 0 without provider information; raise as SetCertContext without a context.
  vcl::String ProvName() const;
  vcl::Integer ProvType() const;
  bool HasInfo() const { return FBuffer != nullptr; }
  /// Writes AProvName and AProvType into a copy of the information and stores it. Raises
  /// "Chyba při nastavování informací o poskytovateli kryptovacích služeb na privátním klíči (Last
  /// error: %d = %s)".
  void SetProvider(const vcl::String& AProvName, vcl::Integer AProvType);

 protected:
  virtual bool GetKeyProvInfoProperty(TCertContext* AContext, TCertKeyProvInfo& AInfo, int32_t& AError);
  virtual bool SetKeyProvInfoProperty(TCertContext* AContext, const TCertKeyProvInfo& AInfo, int32_t& AError);

 private:
  void CheckContext() const;
  TCertContext* FCertContext = nullptr;
  std::unique_ptr<TCertKeyProvInfo> FBuffer;
};

/// The algorithms of signed and encrypted messages: the first nine are hash algorithms of a signer,
/// the last four content-encryption algorithms of an encrypter (the choice is not checked here; an
/// unsuitable one fails when the message is made).
enum TQvCryptAlgorithm : uint8_t {
  algRSA_RSA,
  algRSA_MD2RSA,
  algRSA_MD4RSA,
  algRSA_MD5RSA,
  algRSA_SETOAEP_RSA,
  algRSA_SHA1RSA,
  algRSA_SHA256RSA,
  algRSA_SHA384RSA,
  algRSA_SHA512RSA,
  algRSA_RC2CBC,
  algRSA_RC4,
  algRSA_DES_EDE3_CBC,
  algRSA_RC5_CBCPad,
};

/// Signs a content as a PKCS #7 signed message with a certificate that has a private key, and
/// verifies such messages. Made with no content, no certificate, algRSA_RSA, attached, no Base64.
struct IQvCryptSimpleSigner : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BA285013-4D0F-42EA-BF74-30935BA05038}");
  /// A copy of the content.
  virtual vcl::TBytes Content() = 0;
  virtual vcl::IPtr<IQvCryptCertificate> Certificate() = 0;
  virtual bool Detached() = 0;
  virtual TQvCryptAlgorithm HashAlgorithm() = 0;
  virtual bool EncodeBase64() = 0;
  /// Keeps a copy of AValue.
  virtual void SetContent(const vcl::TBytes& AValue) = 0;
  /// A null certificate fails an assertion.
  virtual void SetCertificate(const vcl::IPtr<IQvCryptCertificate>& AValue) = 0;
  virtual void SetDetached(bool AValue) = 0;
  virtual void SetHashAlgorithm(TQvCryptAlgorithm AValue) = 0;
  virtual void SetEncodeBase64(bool AValue) = 0;
  /// The signed message (DER), its signature alone when Detached; with EncodeBase64 its Base64
  /// text as single-byte characters. Needs a certificate (assertion). Raises
  /// ECryptoObjectsException "Chyba CryptoAPI: ..." when the certificate has no usable private key
  /// or the hash algorithm is unsuitable.
  virtual vcl::TBytes Sign() = 0;
  /// True when ASign (Base64 text with EncodeBase64) is a valid signature of the first signer: over
  /// Content when Detached, otherwise over the content it carries, which becomes DecodedMessage.
  /// The signer's certificate chain is not checked. Never raises for bad input: False.
  virtual bool Verify(const vcl::TBytes& ASign) = 0;
  virtual vcl::TBytes DecodedMessage() = 0;

 protected:
  ~IQvCryptSimpleSigner() = default;
};

/// Encrypts a content as a PKCS #7 enveloped message for one recipient certificate, and decrypts
/// such messages with a private key of a store. Made with no content, no certificate, algRSA_RSA,
/// no Base64.
struct IQvCryptSimpleEncrypter : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{AF985BF4-ECDA-403C-9342-0A7D9577AE73}");
  virtual vcl::TBytes Content() = 0;
  virtual vcl::IPtr<IQvCryptCertificate> Certificate() = 0;
  virtual TQvCryptAlgorithm EncryptAlgorithm() = 0;
  virtual bool EncodeBase64() = 0;
  /// Keeps a copy; an empty content fails an assertion.
  virtual void SetContent(const vcl::TBytes& AValue) = 0;
  /// A null certificate fails an assertion.
  virtual void SetCertificate(const vcl::IPtr<IQvCryptCertificate>& AValue) = 0;
  virtual void SetEncryptAlgorithm(TQvCryptAlgorithm AValue) = 0;
  virtual void SetEncodeBase64(bool AValue) = 0;
  /// The enveloped message (DER) of Content for Certificate; Base64 text with EncodeBase64. Raises
  /// ECryptoObjectsException for an unsuitable algorithm.
  virtual vcl::TBytes Encrypt() = 0;
  /// The content of the enveloped message held in Content (Base64 text with EncodeBase64),
  /// decrypted with a certificate of AStore that is its recipient and has its private key. Raises
  /// ECryptoObjectsException when the store holds none or the message is damaged.
  virtual vcl::TBytes Decrypt(const vcl::IPtr<IQvCryptCertStore>& AStore) = 0;

 protected:
  ~IQvCryptSimpleEncrypter() = default;
};

/// The static facade of the adapter.
class TQvCrypt {
 public:
  TQvCrypt() = delete;
  /// The object identifier of an algorithm ("1.2.840.113549.1.1.11" for algRSA_SHA256RSA).
  static const char* AlgorithmOID(TQvCryptAlgorithm AAlgorithm);
  static vcl::IPtr<IQvCryptSimpleSigner> CreateSimpleSigner();
  static vcl::IPtr<IQvCryptSimpleEncrypter> CreateSimpleEncrypter();
  /// A new signer with the arguments set, in this order: content, certificate (not null:
  /// assertion), hash algorithm, detached, Base64; its Sign.
  static vcl::TBytes SignMessage(const vcl::TBytes& AMessage, const vcl::IPtr<IQvCryptCertificate>& ACert,
                                 TQvCryptAlgorithm AHashAlgorithm, bool ADetached, bool AEncodeBase64);
  /// A new encrypter with the arguments set (certificate not null: assertion); its Encrypt.
  static vcl::TBytes EncryptMessage(const vcl::TBytes& AMessage, const vcl::IPtr<IQvCryptCertificate>& ACert,
                                    TQvCryptAlgorithm AEncryptAlgorithm, bool AEncodeBase64);
  /// The CERT_SYSTEM_STORE_... flag of a location (0x10000 for csslCurrentUser).
  static uint32_t LocationFlag(TQvCryptCertSystemStoreLocation ALocation);
  /// Lists the stores of the location and opens each; nothing is cached between calls.
  static vcl::IPtr<IQvCryptCertStores> GetCertSystemStores(TQvCryptCertSystemStoreLocation ALocation);
};

/// Raises the adapter's error for an error code of the store layer: "Chyba CryptoAPI: (%d) \r\n%s".
[[noreturn]] void RaiseCryptoAPIError(int32_t AError);

}  // namespace hbd
