// The crypto adapter's stores and certificates (see CryptoObjects.h).
#include "driver/CryptoObjects.h"

#include <ctime>
#include <string_view>

#include "base/DateUtils.h"
#include "base/Format.h"
#include "base/Utf.h"
#include "driver/CryptoLibrary.h"
#include "driver/DriverTexts.h"
#include "runtime/QALCrypt.h"
#include "runtime/QRLBase64.h"
#include "runtime/QRLDateTime.h"
#include "runtime/QRLString.h"

namespace hbd {

namespace {

// Names are cut to what a buffer of 128 characters with its terminating NUL holds.
constexpr size_t kNameChars = 127;

// The two classes refer to each other. The store keeps an uncounted pointer to its list, while the
// list and its certificates keep counted references to the store, so references run one way and
// form no cycle.
class TQvCryptCertSystemStore;
class TQvCryptCertificates;

// ---------------------------------------------------------------------------------------------
// Names, times and numbers of a certificate
// ---------------------------------------------------------------------------------------------

vcl::String EntryText(const TCryptoFunctions& AC, X509_NAME_ENTRY* AEntry) {
  // ASN1_STRING_to_UTF8 allocates the buffer and returns its length, or a negative value on
  // failure. The text is copied out before the buffer goes back to the crypto library's own
  // allocator.
  unsigned char* utf8 = nullptr;
  const int n = AC.ASN1_STRING_to_UTF8(&utf8, AC.X509_NAME_ENTRY_get_data(AEntry));
  if (n < 0 || !utf8) return vcl::String();
  vcl::String text = vcl::Utf8ToString(std::string_view(reinterpret_cast<const char*>(utf8), static_cast<size_t>(n)));
  AC.CRYPTO_free(utf8, __FILE__, __LINE__);
  return text;
}

// The simple display name of a distinguished name: its common name, else its unit, organization or
// e-mail address, else its first part.
vcl::String SimpleDisplayName(const TCryptoFunctions& AC, const X509_NAME* AName) {
  vcl::String text;
  if (AName) {
    // The first kind of entry that is present ends the search, even if its text turns out empty. A
    // name with an organization "Bank" and a unit "Loans" but no common name gives "Loans". The -1
    // starts each lookup at the beginning of the name.
    for (int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName, NID_pkcs9_emailAddress}) {
      const int index = AC.X509_NAME_get_index_by_NID(AName, nid, -1);
      if (index >= 0) {
        text = EntryText(AC, AC.X509_NAME_get_entry(AName, index));
        break;
      }
    }
    // Reached with an empty text when none of the four kinds is present or the chosen entry could
    // not be converted; entry 0 then serves. A name without entries stays "".
    if (text.empty() && AC.X509_NAME_entry_count(AName) > 0) text = EntryText(AC, AC.X509_NAME_get_entry(AName, 0));
  }
  if (text.size() > kNameChars) text.resize(kNameChars);
  return text;
}

// Gives 0 for a time that is absent, cannot be parsed or does not fit a date-time, so callers get
// a value instead of an exception.
vcl::TDateTime TimeOf(const TCryptoFunctions& AC, const ASN1_TIME* ATime) {
  std::tm tm{};
  // The null test has to come first, because ASN1_TIME_to_tm takes a null time to mean the current
  // time.
  if (!ATime || AC.ASN1_TIME_to_tm(ATime, &tm) != 1) return 0;
  vcl::TDateTime date = 0, time = 0;
  // tm counts years from 1900 and months from 0, so tm_year 124 with tm_mon 0 becomes January
  // 2024.
  if (!vcl::TryEncodeDate(static_cast<vcl::Word>(tm.tm_year + 1900), static_cast<vcl::Word>(tm.tm_mon + 1),
                          static_cast<vcl::Word>(tm.tm_mday), date) ||
      !vcl::TryEncodeTime(static_cast<vcl::Word>(tm.tm_hour), static_cast<vcl::Word>(tm.tm_min),
                          static_cast<vcl::Word>(tm.tm_sec), 0, time))
    return 0;
  return date + time;
}

// Encodes in two passes: a null output only measures, then the buffer of that size is filled. A
// failure or a changed length raises the adapter's error with EINVAL.
vcl::TBytes EncodedCertificate(const TCryptoFunctions& AC, X509* ACert) {
  const int length = AC.i2d_X509(ACert, nullptr);
  if (length <= 0) RaiseCryptoAPIError(EINVAL);
  vcl::TBytes der(static_cast<size_t>(length));
  // i2d_X509 moves the pointer it is given past the bytes written, so it gets a copy and der keeps
  // its start.
  unsigned char* p = der.data();
  if (AC.i2d_X509(ACert, &p) != length) RaiseCryptoAPIError(EINVAL);
  return der;
}

// The content octets of the serial number's encoding, most significant first (a leading zero
// octet of a positive number with the top bit set is kept, as the certificate stores it).
vcl::TBytes SerialOctets(const TCryptoFunctions& AC, X509* ACert) {
  const ASN1_INTEGER* serial = AC.X509_get0_serialNumber(ACert);
  const int length = serial ? AC.i2d_ASN1_INTEGER(serial, nullptr) : 0;
  // The encoding starts with a tag octet and at least one length octet, so two octets or fewer
  // hold no content. The same test covers a missing serial number, whose length is set to 0.
  if (length <= 2) return vcl::TBytes();
  vcl::TBytes der(static_cast<size_t>(length));
  unsigned char* p = der.data();
  if (AC.i2d_ASN1_INTEGER(serial, &p) != length) return vcl::TBytes();
  size_t start = 2;
  // With the top bit set, the first length octet gives in its low seven bits how many further
  // length octets follow. 02 02 00 A1 has its content at 2, giving 00 A1; an encoding that begins
  // 02 81 80 has it at 3.
  if (der[1] & 0x80) start += der[1] & 0x7F;
  if (start > der.size()) return vcl::TBytes();
  return vcl::TBytes(der.begin() + static_cast<std::ptrdiff_t>(start), der.end());
}

// Both message texts take the code first and its description second, so the argument order here
// must match them.
vcl::String ProvInfoError(const char16_t* AText, int32_t AError) {
  return vcl::Format(AText, {AError, CertErrorMessage(AError)});
}

// ---------------------------------------------------------------------------------------------
// Stores
// ---------------------------------------------------------------------------------------------

class TQvCryptCertStore : public vcl::TInterfacedObject, public IQvCryptCertStore, public IQvCryptCertStoreInternals {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvCryptCertStore, IQvCryptCertStoreInternals)
 public:
  vcl::String Name() override = 0;
  vcl::String DisplayName() override = 0;
  vcl::IPtr<IQvCryptCertificates> Certificates() override = 0;
  HCERTSTORE Store() override = 0;
};

// A store that opens itself when made. A failed opening raises nothing: the handle stays null, and
// the certificate list built on it is empty.
class TQvCryptCertSystemStore final : public TQvCryptCertStore {
 public:
  explicit TQvCryptCertSystemStore(const vcl::String& AName) : FName(AName) {
    VCL_ASSERT(!AName.empty());
    Open();
  }
  ~TQvCryptCertSystemStore() override {
    if (FStore) CertCloseStore(FStore);
  }

  // Does nothing for a store that is already open and tries again after a failure. The error code
  // is dropped, so a caller learns only whether there is a handle.
  bool Open() {
    if (!FStore) {
      int32_t error = 0;
      FStore = CertOpenSystemStore(FName, error);
    }
    return FStore != nullptr;
  }

  vcl::String Name() override { return FName; }
  vcl::String DisplayName() override {
    const vcl::String localized = FName.empty() ? vcl::String() : CryptFindLocalizedName(FName);
    return localized.empty() ? FName : localized;
  }
  vcl::IPtr<IQvCryptCertificates> Certificates() override;
  HCERTSTORE Store() override { return FStore; }

  // The list forgets itself here when its last reference goes.
  void ListReleased(TQvCryptCertificates* AList) {
    // The comparison leaves the pointer alone when the list that goes is not the one recorded
    // here.
    if (FCertificates == AList) FCertificates = nullptr;
  }

 private:
  vcl::String FName;
  HCERTSTORE FStore = nullptr;
  // The list while anyone holds it; it holds this store, so it cannot outlive it.
  TQvCryptCertificates* FCertificates = nullptr;
};

class TQvCryptCertSystemStores final : public vcl::TInterfacedObject, public IQvCryptCertStores {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvCryptCertStores)
 public:
  // Opens every listed store at once. FStores is filled in the order of FNames, so one index
  // serves both.
  explicit TQvCryptCertSystemStores(uint32_t ALocationFlag) {
    FNames = CertEnumSystemStores(ALocationFlag);
    for (const vcl::String& name : FNames) FStores.push_back(vcl::New<TQvCryptCertSystemStore>(name));
  }

  vcl::Integer Count() override { return static_cast<vcl::Integer>(FNames.size()); }
  vcl::String Names(vcl::Integer AIndex) override {
    VCL_ASSERT(AIndex >= 0 && AIndex < Count());
    return FNames[static_cast<size_t>(AIndex)];
  }
  vcl::IPtr<IQvCryptCertStore> Stores(const vcl::String& AName) override {
    vcl::IPtr<IQvCryptCertStore> found;
    // The loop has no break, so a later match replaces an earlier one: with "My" and "MY" both
    // listed, the second is returned.
    for (size_t i = 0; i < FNames.size(); ++i)
      if (qrl::QRLString::Same(FNames[i], AName, false)) found = FStores[i];
    return found;
  }
  vcl::IPtr<IQvCryptCertStore> Items(vcl::Integer AIndex) override {
    VCL_ASSERT(AIndex >= 0 && AIndex < Count());
    return FStores[static_cast<size_t>(AIndex)];
  }

 private:
  std::vector<vcl::String> FNames;
  std::vector<vcl::IPtr<TQvCryptCertSystemStore>> FStores;
};

// ---------------------------------------------------------------------------------------------
// Certificates
// ---------------------------------------------------------------------------------------------

class TQvCryptCertificate final : public vcl::TInterfacedObject,
                                  public IQvCryptCertificate,
                                  public IQvCryptCertificateInternals {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvCryptCertificate, IQvCryptCertificateInternals)
 public:
  // The certificate takes its own context through CertDuplicateCertificateContext, to be released
  // in the destructor, and a reference that keeps the store open.
  TQvCryptCertificate(TCertContext* AContext, vcl::IPtr<IQvCryptCertStore> AStore)
      : FStore(std::move(AStore)) {
    VCL_ASSERT(AContext != nullptr);
    FContext = CertDuplicateCertificateContext(AContext);
  }
  ~TQvCryptCertificate() override {
    // The provider information holds the context as a plain pointer, so it goes before the context
    // is freed. FStore is released only after this body, so the store outlasts both steps.
    FCryptKeyProviderInfo.reset();
    CertFreeCertificateContext(FContext);
  }

  vcl::String SubjectName() override {
    const TCryptoFunctions& c = Crypto();
    return SimpleDisplayName(c, c.X509_get_subject_name(FContext->Cert));
  }
  vcl::String IssuerName() override {
    const TCryptoFunctions& c = Crypto();
    return SimpleDisplayName(c, c.X509_get_issuer_name(FContext->Cert));
  }
  vcl::TDateTime ValidFrom() override {
    const TCryptoFunctions& c = Crypto();
    return TimeOf(c, c.X509_get0_notBefore(FContext->Cert));
  }
  vcl::TDateTime ValidTo() override {
    const TCryptoFunctions& c = Crypto();
    return TimeOf(c, c.X509_get0_notAfter(FContext->Cert));
  }
  vcl::String DisplayName() override {
    return vcl::Format(SCertificateDescription, {SubjectName(), IssuerName(),
                                                 qrl::CFxDateTime::FormatDateTime(u"d.m.yyyy", ValidTo())});
  }
  // Encodes and digests the certificate again on each call; nothing is cached.
  vcl::String Hash() override {
    return qrl::QRLBase64::EncodeBase64(
        qrl::QALShaHash::HashOfBytes(EncodedCertificate(Crypto(), FContext->Cert), qrl::aSHA1));
  }
  vcl::IPtr<IQvCryptCertStore> Store() override { return FStore; }
  vcl::String SerialNumber() override {
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    vcl::String text;
    for (uint8_t b : SerialOctets(Crypto(), FContext->Cert)) {
      // High half first: the octet 0xA1 becomes "A1", and an octet below 16 keeps its leading
      // zero, so each gives two digits.
      text += kDigits[b >> 4];
      text += kDigits[b & 15];
    }
    return text;
  }
  vcl::String DescriptionName() override {
    const TCryptoFunctions& c = Crypto();
    int length = 0;
    const unsigned char* alias = c.X509_alias_get0(FContext->Cert, &length);
    // The alias is taken by its length, without relying on a terminating NUL. A missing or empty
    // one falls through to the subject's name.
    if (alias && length > 0) {
      vcl::String text = vcl::Utf8ToString(std::string_view(reinterpret_cast<const char*>(alias), static_cast<size_t>(length)));
      if (text.size() > kNameChars) text.resize(kNameChars);
      if (!text.empty()) return text;
    }
    return SubjectName();
  }
  vcl::String ProviderName() override { return ProviderInfo().ProvName(); }
  vcl::Integer ProviderType() override { return ProviderInfo().ProvType(); }

  TCertContext* Context() override { return FContext; }
  bool HasAccessState() override { return CertAccessState(FContext) != 0; }
  void SetProviderInfo(const vcl::String& AProvName, vcl::Integer AProvType) override {
    TQvCryptCertificateProviderInfo& info = ProviderInfo();
    // SetProvider changes a copy of the existing information, so there must be some to start from.
    VCL_ASSERT(info.HasInfo());
    info.SetProvider(AProvName, AProvType);
  }

 private:
  // Reads the provider information on first use and keeps it. A certificate without a private key
  // also gets an object, an empty one, so it is not looked up again.
  TQvCryptCertificateProviderInfo& ProviderInfo() {
    if (!FCryptKeyProviderInfo) {
      auto info = std::make_unique<TQvCryptCertificateProviderInfo>();
      // This can raise. The member is assigned only afterwards, so a failed read leaves it null
      // and the next call reads again.
      info->SetCertContext(FContext);
      FCryptKeyProviderInfo = std::move(info);
    }
    return *FCryptKeyProviderInfo;
  }

  TCertContext* FContext = nullptr;
  vcl::IPtr<IQvCryptCertStore> FStore;
  std::unique_ptr<TQvCryptCertificateProviderInfo> FCryptKeyProviderInfo;
};

class TQvCryptCertificates final : public vcl::TInterfacedObject, public IQvCryptCertificates {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvCryptCertificates)
 public:
  explicit TQvCryptCertificates(TQvCryptCertSystemStore* AStore) : FStore(AStore) {}
  ~TQvCryptCertificates() override {
    // The certificates go first, then the store forgets this list. FStore still holds its
    // reference here, so the store is alive for that call.
    FCertificates.clear();
    if (FStore) FStore->ListReleased(this);
  }

  vcl::IPtr<IQvCryptCertificate> Items(vcl::Integer AIndex) override {
    const auto& list = List();
    if (AIndex < 0 || AIndex >= static_cast<vcl::Integer>(list.size()))
      throw vcl::EListError(vcl::Format(u"List index out of bounds (%d)", {AIndex}));
    return list[static_cast<size_t>(AIndex)];
  }
  vcl::Integer Count() override { return static_cast<vcl::Integer>(List().size()); }
  // Compares issuer and serial number rather than object identity, so a certificate object from
  // another list or store can be found too. One that does not offer the internals interface gives
  // -1.
  vcl::Integer IndexOf(const vcl::IPtr<IQvCryptCertificate>& ACertificate) override {
    vcl::IPtr<IQvCryptCertificateInternals> other;
    if (!vcl::Supports(ACertificate, other) || !other->Context()) return -1;
    const TCryptoFunctions& c = Crypto();
    const auto& list = List();
    for (size_t i = 0; i < list.size(); ++i)
      if (c.X509_issuer_and_serial_cmp(list[i]->Context()->Cert, other->Context()->Cert) == 0)
        return static_cast<vcl::Integer>(i);
    return -1;
  }
  // Digests each certificate up to the match, so a search through a long list has a cost. Base64
  // distinguishes case, hence the exact comparison.
  vcl::Integer IndexOf(const vcl::String& AHash) override {
    const auto& list = List();
    for (size_t i = 0; i < list.size(); ++i)
      if (list[i]->Hash() == AHash) return static_cast<vcl::Integer>(i);
    return -1;
  }

 private:
  // Reads the store on first use and keeps the result, so positions stay stable while the list
  // lives; certificates added to the store later do not appear in it.
  const std::vector<vcl::IPtr<TQvCryptCertificate>>& List() {
    if (!FFilled) {
      // Filled aside and moved in at the end: if making a certificate raises, FFilled stays false
      // and the next call starts afresh instead of showing half a list.
      std::vector<vcl::IPtr<TQvCryptCertificate>> list;
      if (HCERTSTORE store = FStore->Store()) {
        // Each certificate gets a reference to the store, not to this list, so it can outlive the
        // list.
        const vcl::IPtr<IQvCryptCertStore> owner(static_cast<IQvCryptCertStore*>(FStore.get()));
        for (TCertContext* context : store->Certificates()) list.push_back(vcl::New<TQvCryptCertificate>(context, owner));
      }
      FCertificates = std::move(list);
      FFilled = true;
    }
    return FCertificates;
  }

  vcl::IPtr<TQvCryptCertSystemStore> FStore;
  // Tells a list not yet read from one that was read and is empty.
  bool FFilled = false;
  std::vector<vcl::IPtr<TQvCryptCertificate>> FCertificates;
};

// Shares the list while someone holds it. Once the last reference has gone, the next call makes a
// new list, which reads the store again; hold the result when looping over it.
vcl::IPtr<IQvCryptCertificates> TQvCryptCertSystemStore::Certificates() {
  if (FCertificates) return vcl::IPtr<IQvCryptCertificates>(FCertificates);
  vcl::IPtr<TQvCryptCertificates> list = vcl::New<TQvCryptCertificates>(this);
  // Kept without a reference of its own: a counted one would tie store and list together so that
  // neither was ever released.
  FCertificates = list.get();
  return list;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Provider information
// ---------------------------------------------------------------------------------------------

void TQvCryptCertificateProviderInfo::CheckContext() const {
  if (!FCertContext) throw ECryptoObjectsException(SNoCertificateContext);
}

// The new context replaces the old one and the old information is dropped before anything can
// raise, so after a failure the object does not show another certificate's provider.
void TQvCryptCertificateProviderInfo::SetCertContext(TCertContext* ACertContext) {
  FCertContext = ACertContext;
  FBuffer.reset();
  CheckContext();
  auto info = std::make_unique<TCertKeyProvInfo>();
  int32_t error = 0;
  if (!GetKeyProvInfoProperty(FCertContext, *info, error)) {
    // No such property means a certificate without a private key, which is not an error: FBuffer
    // stays null, and the name and type read as "" and 0.
    if (error == CRYPT_E_NOT_FOUND) return;
    throw ECryptoObjectsException(ProvInfoError(SKeyProvInfoNotRead, error));
  }
  FBuffer = std::move(info);
}

vcl::String TQvCryptCertificateProviderInfo::ProvName() const {
  CheckContext();
  return FBuffer ? FBuffer->ProvName : vcl::String();
}

vcl::Integer TQvCryptCertificateProviderInfo::ProvType() const {
  CheckContext();
  return FBuffer ? FBuffer->ProvType : 0;
}

void TQvCryptCertificateProviderInfo::SetProvider(const vcl::String& AProvName, vcl::Integer AProvType) {
  CheckContext();
  VCL_ASSERT(FBuffer != nullptr);
  // The copy carries over the fields other than name and type. FBuffer takes it only after the
  // write has succeeded, so a failure leaves the information as it was read.
  TCertKeyProvInfo copy = *FBuffer;
  copy.ProvName = AProvName;
  copy.ProvType = AProvType;
  int32_t error = 0;
  if (!SetKeyProvInfoProperty(FCertContext, copy, error))
    throw ECryptoObjectsException(ProvInfoError(SKeyProvInfoNotSet, error));
  *FBuffer = std::move(copy);
}

// A virtual step, so a derived class can supply the property itself. SetCertContext calls it, not
// the constructor, so the override is reached.
bool TQvCryptCertificateProviderInfo::GetKeyProvInfoProperty(TCertContext* AContext, TCertKeyProvInfo& AInfo,
                                                             int32_t& AError) {
  return CertGetKeyProvInfo(AContext, AInfo, AError);
}

bool TQvCryptCertificateProviderInfo::SetKeyProvInfoProperty(TCertContext* AContext, const TCertKeyProvInfo& AInfo,
                                                             int32_t& AError) {
  return CertSetKeyProvInfo(AContext, AInfo, AError);
}

// ---------------------------------------------------------------------------------------------
// The facade and the error
// ---------------------------------------------------------------------------------------------

uint32_t TQvCrypt::LocationFlag(TQvCryptCertSystemStoreLocation ALocation) {
  // Indexed by the location's value, so the order must follow the enum. The flags are not evenly
  // spaced: csslCurrentService (2) gives 0x40000 and csslServices (3) gives 0x50000.
  static const uint32_t kFlags[] = {0x10000, 0x20000, 0x40000, 0x50000, 0x60000, 0x70000, 0x80000, 0x90000};
  // The enum's base type is unsigned, so the upper bound is enough. A location added after the
  // last one needs both a table entry and a new bound here.
  VCL_ASSERT(ALocation <= csslLocalMachineEnterprise);
  return kFlags[ALocation];
}

vcl::IPtr<IQvCryptCertStores> TQvCrypt::GetCertSystemStores(TQvCryptCertSystemStoreLocation ALocation) {
  return vcl::New<TQvCryptCertSystemStores>(LocationFlag(ALocation));
}

void RaiseCryptoAPIError(int32_t AError) {
  // Adjusts the wording of one Czech phrase in the description; a description without that phrase
  // passes through unchanged.
  const vcl::String text = qrl::QRLString::SearchReplace(CertErrorMessage(AError), u" ani soukromý klíče",
                                                         u", ani soukromé klíče", {qrl::srAll});
  throw ECryptoObjectsException(vcl::Format(SCryptoAPIError, {AError, text}));
}

}  // namespace hbd
