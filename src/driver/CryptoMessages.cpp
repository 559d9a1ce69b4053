// The crypto adapter's signed and encrypted messages (PKCS #7) with the certificates of the stores
// (see CryptoObjects.h). The private key of a certificate is the key file of its store entry
// (CertStoreFolders.h).
#include <cerrno>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Utf.h"
#include "driver/CryptoLibrary.h"
#include "driver/CryptoObjects.h"
#include "runtime/QRLBase64.h"

namespace hbd {

namespace {

// ---------------------------------------------------------------------------------------------
// Owners of the crypto library's objects
// ---------------------------------------------------------------------------------------------

struct TBioFree {
  void operator()(BIO* AP) const { Crypto().BIO_free(AP); }
};
struct TBioChainFree {
  void operator()(BIO* AP) const { Crypto().BIO_free_all(AP); }
};
struct TPkcs7Free {
  void operator()(PKCS7* AP) const { Crypto().PKCS7_free(AP); }
};
struct TKeyFree {
  void operator()(EVP_PKEY* AP) const { Crypto().EVP_PKEY_free(AP); }
};
struct TKeyContextFree {
  void operator()(EVP_PKEY_CTX* AP) const { Crypto().EVP_PKEY_CTX_free(AP); }
};
struct TStoreFree {
  void operator()(X509_STORE* AP) const { Crypto().X509_STORE_free(AP); }
};
struct TStackFree {
  void operator()(OPENSSL_STACK* AP) const { Crypto().OPENSSL_sk_free(AP); }
};
using TBio = std::unique_ptr<BIO, TBioFree>;
using TPkcs7 = std::unique_ptr<PKCS7, TPkcs7Free>;
using TKey = std::unique_ptr<EVP_PKEY, TKeyFree>;

// A certificate context duplicated for the length of one operation.
class TContextRef {
 public:
  explicit TContextRef(TCertContext* AContext) : FContext(CertDuplicateCertificateContext(AContext)) {}
  ~TContextRef() { CertFreeCertificateContext(FContext); }
  TContextRef(const TContextRef&) = delete;
  TContextRef& operator=(const TContextRef&) = delete;
  TCertContext* operator->() const { return FContext; }
  TCertContext* get() const { return FContext; }

 private:
  TCertContext* FContext;
};

// Raises the adapter's error for the code; the crypto library's error queue is emptied.
[[noreturn]] void Fail(int32_t AError) {
  Crypto().ERR_clear_error();
  RaiseCryptoAPIError(AError);
}

TCertContext* ContextOf(const vcl::IPtr<IQvCryptCertificate>& ACertificate) {
  VCL_ASSERT(ACertificate);
  vcl::IPtr<IQvCryptCertificateInternals> internals = ACertificate.As<IQvCryptCertificateInternals>();
  TCertContext* context = internals->Context();
  VCL_ASSERT(context != nullptr && context->Cert != nullptr);
  return context;
}

TBio MemoryBio(const vcl::TBytes& ABytes) {
  static const unsigned char kEmpty = 0;
  // The library counts a memory buffer in an int: a larger content would be signed or encrypted cut.
  if (ABytes.size() > static_cast<size_t>(std::numeric_limits<int>::max())) Fail(EFBIG);
  TBio bio(Crypto().BIO_new_mem_buf(ABytes.empty() ? &kEmpty : ABytes.data(), static_cast<int>(ABytes.size())));
  if (!bio) Fail(ENOMEM);
  return bio;
}

TBio OutputBio() {
  TBio bio(Crypto().BIO_new(Crypto().BIO_s_mem()));
  if (!bio) Fail(ENOMEM);
  return bio;
}

vcl::TBytes BioBytes(BIO* ABio) {
  char* data = nullptr;
  const long length = Crypto().BIO_ctrl(ABio, BIO_CTRL_INFO, 0, &data);
  if (length <= 0 || !data) return vcl::TBytes();
  return vcl::TBytes(reinterpret_cast<const uint8_t*>(data), reinterpret_cast<const uint8_t*>(data) + length);
}

vcl::TBytes EncodedMessage(PKCS7* AMessage) {
  const TCryptoFunctions& c = Crypto();
  const int length = c.i2d_PKCS7(AMessage, nullptr);
  if (length <= 0) Fail(CRYPT_E_MSG_ERROR);
  vcl::TBytes der(static_cast<size_t>(length));
  unsigned char* p = der.data();
  const int written = c.i2d_PKCS7(AMessage, &p);
  if (written <= 0 || written > length) Fail(CRYPT_E_MSG_ERROR);
  der.resize(static_cast<size_t>(written));
  return der;
}

// The message's bytes, or the Base64 text of them as single-byte characters.
vcl::TBytes Output(const vcl::TBytes& ADer, bool AEncodeBase64) {
  if (!AEncodeBase64) return ADer;
  const vcl::String text = qrl::QRLBase64::EncodeBase64(ADer);
  return vcl::TBytes(text.begin(), text.end());
}

// The message's bytes from the input: as they are, or decoded from Base64 read as US-ASCII (a byte
// above 127 reads as "?", which is no Base64 character).
vcl::TBytes Input(const vcl::TBytes& AInput, bool AEncodeBase64) {
  if (!AEncodeBase64) return AInput;
  vcl::String text;
  text.reserve(AInput.size());
  for (uint8_t b : AInput) text += b < 0x80 ? static_cast<char16_t>(b) : u'?';
  return qrl::QRLBase64::DecodeBase64(text);
}

TPkcs7 ParseMessage(const vcl::TBytes& ADer) {
  if (ADer.empty() || ADer.size() > static_cast<size_t>(INT32_MAX)) return TPkcs7();
  const unsigned char* p = ADer.data();
  return TPkcs7(Crypto().d2i_PKCS7(nullptr, &p, static_cast<long>(ADer.size())));
}

// The digest of a hash algorithm: its own, or that of a signature algorithm's identifier.
const EVP_MD* DigestOf(TQvCryptAlgorithm AAlgorithm) {
  const TCryptoFunctions& c = Crypto();
  int nid = c.OBJ_txt2nid(TQvCrypt::AlgorithmOID(AAlgorithm));
  int digest = 0, key = 0;
  if (nid != NID_undef && c.OBJ_find_sigid_algs(nid, &digest, &key) && digest != NID_undef) nid = digest;
  const char* name = nid != NID_undef ? c.OBJ_nid2sn(nid) : nullptr;
  return name ? c.EVP_get_digestbyname(name) : nullptr;
}

const EVP_CIPHER* CipherOf(TQvCryptAlgorithm AAlgorithm) {
  const TCryptoFunctions& c = Crypto();
  const int nid = c.OBJ_txt2nid(TQvCrypt::AlgorithmOID(AAlgorithm));
  const char* name = nid != NID_undef ? c.OBJ_nid2sn(nid) : nullptr;
  return name ? c.EVP_get_cipherbyname(name) : nullptr;
}

// The private key of the certificate when it has a readable, unencrypted one that belongs to it;
// null otherwise.
TKey PrivateKeyOf(TCertContext* AContext) {
  TCertKeyProvInfo info;
  int32_t error = 0;
  if (!CertGetKeyProvInfo(AContext, info, error)) return TKey();
  // A key file is a few kilobytes; a larger one is no key of ours.
  constexpr int64_t kMaxKeyFile = 1024 * 1024;
  std::string pem;
  try {
    pem = ReadStoreFile(info.KeyFile, kMaxKeyFile);
  } catch (const vcl::Exception&) {
    return TKey();
  }
  if (pem.empty()) return TKey();
  const TCryptoFunctions& c = Crypto();
  TBio bio(c.BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())));
  if (!bio) return TKey();
  // No pass phrase: an encrypted key file is no usable key.
  pem_password_cb* noPassword = [](char*, int, int, void*) -> int { return 0; };
  TKey key(c.PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassword, nullptr));
  if (key && c.X509_check_private_key(AContext->Cert, key.get()) != 1) key.reset();
  c.ERR_clear_error();
  return key;
}

// Whether `AKey` opens the content key that the enveloped message holds for the recipient `ACert`
// (found by issuer and serial number). The message decryption alone cannot tell: when the key is
// not the recipient's, it goes on with a random content key, and one time in a few hundred the
// padding of the garbage it then reads happens to be valid. Two certificates can share an issuer and
// a serial number, so finding the recipient is not proof either.
bool OpensContentKey(PKCS7* AMessage, X509* ACert, EVP_PKEY* AKey) {
  const TCryptoFunctions& c = Crypto();
  if (!AMessage->type || c.OBJ_obj2nid(AMessage->type) != NID_pkcs7_enveloped || !AMessage->d.enveloped) return false;
  STACK_OF(PKCS7_RECIP_INFO)* recipients = AMessage->d.enveloped->recipientinfo;
  const OPENSSL_STACK* list = reinterpret_cast<const OPENSSL_STACK*>(recipients);
  const int count = list ? c.OPENSSL_sk_num(list) : 0;
  for (int i = 0; i < count; ++i) {
    auto* ri = static_cast<PKCS7_RECIP_INFO*>(c.OPENSSL_sk_value(list, i));
    if (!ri || !ri->issuer_and_serial || !ri->enc_key) continue;
    if (c.X509_NAME_cmp(ri->issuer_and_serial->issuer, c.X509_get_issuer_name(ACert)) != 0 ||
        c.ASN1_INTEGER_cmp(ri->issuer_and_serial->serial, c.X509_get0_serialNumber(ACert)) != 0) {
      continue;
    }
    std::unique_ptr<EVP_PKEY_CTX, TKeyContextFree> context(c.EVP_PKEY_CTX_new(AKey, nullptr));
    size_t size = 0;
    if (!context || c.EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        c.EVP_PKEY_decrypt(context.get(), nullptr, &size, ri->enc_key->data,
                           static_cast<size_t>(ri->enc_key->length)) <= 0) {
      continue;
    }
    std::vector<unsigned char> contentKey(size);
    const bool opened = c.EVP_PKEY_decrypt(context.get(), contentKey.data(), &size, ri->enc_key->data,
                                           static_cast<size_t>(ri->enc_key->length)) > 0;
    c.OPENSSL_cleanse(contentKey.data(), contentKey.size());
    if (opened) return true;
  }
  c.ERR_clear_error();
  return false;
}

// ---------------------------------------------------------------------------------------------
// The signer
// ---------------------------------------------------------------------------------------------

class TQvCryptSimpleSigner final : public vcl::TInterfacedObject, public IQvCryptSimpleSigner {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvCryptSimpleSigner)
 public:
  vcl::TBytes Content() override { return FContent; }
  vcl::IPtr<IQvCryptCertificate> Certificate() override { return FCertificate; }
  bool Detached() override { return FDetached; }
  TQvCryptAlgorithm HashAlgorithm() override { return FHashAlgorithm; }
  bool EncodeBase64() override { return FEncodeBase64; }
  void SetContent(const vcl::TBytes& AValue) override { FContent = AValue; }
  void SetCertificate(const vcl::IPtr<IQvCryptCertificate>& AValue) override {
    VCL_ASSERT(AValue);
    FCertificate = AValue;
  }
  void SetDetached(bool AValue) override { FDetached = AValue; }
  void SetHashAlgorithm(TQvCryptAlgorithm AValue) override { FHashAlgorithm = AValue; }
  void SetEncodeBase64(bool AValue) override { FEncodeBase64 = AValue; }
  vcl::TBytes DecodedMessage() override { return FDecodedMessage; }

  vcl::TBytes Sign() override {
    const TContextRef context(ContextOf(FCertificate));
    const TCryptoFunctions& c = Crypto();
    const EVP_MD* digest = DigestOf(FHashAlgorithm);
    if (!digest) Fail(NTE_BAD_ALGID);
    TKey key = PrivateKeyOf(context.get());
    if (!key) Fail(CRYPT_E_NO_KEY_PROPERTY);
    // One signer, its own certificate as the only one in the message, no signed attributes.
    int flags = PKCS7_BINARY | PKCS7_NOATTR | PKCS7_NOSMIMECAP | PKCS7_PARTIAL;
    if (FDetached) flags |= PKCS7_DETACHED;
    TPkcs7 message(c.PKCS7_sign(nullptr, nullptr, nullptr, nullptr, flags));
    if (!message) Fail(CRYPT_E_MSG_ERROR);
    if (!c.PKCS7_sign_add_signer(message.get(), context->Cert, key.get(), digest, flags)) Fail(NTE_BAD_ALGID);
    TBio data = MemoryBio(FContent);
    if (c.PKCS7_final(message.get(), data.get(), flags) != 1) Fail(CRYPT_E_MSG_ERROR);
    c.ERR_clear_error();
    return Output(EncodedMessage(message.get()), FEncodeBase64);
  }

  bool Verify(const vcl::TBytes& ASign) override {
    const TCryptoFunctions& c = Crypto();
    TPkcs7 message = ParseMessage(Input(ASign, FEncodeBase64));
    if (!message) {
      c.ERR_clear_error();
      return false;
    }
    std::unique_ptr<X509_STORE, TStoreFree> store(c.X509_STORE_new());
    if (!store) Fail(ENOMEM);
    // The signature alone: the signer's certificate is taken from the message and not checked.
    const int flags = PKCS7_BINARY | PKCS7_NOVERIFY | PKCS7_NOCHAIN;
    bool ok;
    if (FDetached) {
      // The content behind a buffer: the library copies a bare memory source into a temporary
      // one of its own, which it does not free when the message cannot be read.
      TBio content = MemoryBio(FContent);
      std::unique_ptr<BIO, TBioChainFree> buffered(c.BIO_new(c.BIO_f_buffer()));
      if (!buffered) Fail(ENOMEM);
      c.BIO_push(buffered.get(), content.release());
      ok = c.PKCS7_verify(message.get(), nullptr, store.get(), buffered.get(), nullptr, flags) == 1;
    } else {
      TBio out = OutputBio();
      ok = c.PKCS7_verify(message.get(), nullptr, store.get(), nullptr, out.get(), flags) == 1;
      if (ok) FDecodedMessage = BioBytes(out.get());
    }
    c.ERR_clear_error();
    return ok;
  }

 private:
  vcl::TBytes FContent;
  vcl::IPtr<IQvCryptCertificate> FCertificate;
  bool FDetached = false;
  TQvCryptAlgorithm FHashAlgorithm = algRSA_RSA;
  bool FEncodeBase64 = false;
  vcl::TBytes FDecodedMessage;
};

// ---------------------------------------------------------------------------------------------
// The encrypter
// ---------------------------------------------------------------------------------------------

class TQvCryptSimpleEncrypter final : public vcl::TInterfacedObject, public IQvCryptSimpleEncrypter {
  VCL_INTERFACES(vcl::TInterfacedObject, IQvCryptSimpleEncrypter)
 public:
  vcl::TBytes Content() override { return FContent; }
  vcl::IPtr<IQvCryptCertificate> Certificate() override { return FCertificate; }
  TQvCryptAlgorithm EncryptAlgorithm() override { return FEncryptAlgorithm; }
  bool EncodeBase64() override { return FEncodeBase64; }
  void SetContent(const vcl::TBytes& AValue) override {
    VCL_ASSERT(!AValue.empty());
    FContent = AValue;
  }
  void SetCertificate(const vcl::IPtr<IQvCryptCertificate>& AValue) override {
    VCL_ASSERT(AValue);
    FCertificate = AValue;
  }
  void SetEncryptAlgorithm(TQvCryptAlgorithm AValue) override { FEncryptAlgorithm = AValue; }
  void SetEncodeBase64(bool AValue) override { FEncodeBase64 = AValue; }

  vcl::TBytes Encrypt() override {
    const TContextRef context(ContextOf(FCertificate));
    const TCryptoFunctions& c = Crypto();
    const EVP_CIPHER* cipher = CipherOf(FEncryptAlgorithm);
    if (!cipher) Fail(NTE_BAD_ALGID);
    std::unique_ptr<OPENSSL_STACK, TStackFree> recipients(c.OPENSSL_sk_new_null());
    if (!recipients || c.OPENSSL_sk_push(recipients.get(), context->Cert) <= 0) Fail(ENOMEM);
    TBio data = MemoryBio(FContent);
    TPkcs7 message(c.PKCS7_encrypt(reinterpret_cast<STACK_OF(X509)*>(recipients.get()), data.get(), cipher,
                                   PKCS7_BINARY));
    // The library refuses a cipher it cannot run (one its providers do not offer).
    if (!message) Fail(NTE_BAD_ALGID);
    c.ERR_clear_error();
    return Output(EncodedMessage(message.get()), FEncodeBase64);
  }

  vcl::TBytes Decrypt(const vcl::IPtr<IQvCryptCertStore>& AStore) override {
    const TCryptoFunctions& c = Crypto();
    VCL_ASSERT(AStore);
    TPkcs7 message = ParseMessage(Input(FContent, FEncodeBase64));
    if (!message) Fail(CRYPT_E_MSG_ERROR);
    HCERTSTORE store = AStore.As<IQvCryptCertStoreInternals>()->Store();
    if (store) {
      // The first certificate of the store with its private key for which the message opens.
      for (TCertContext* candidate : store->Certificates()) {
        TKey key = PrivateKeyOf(candidate);
        if (!key || !OpensContentKey(message.get(), candidate->Cert, key.get())) continue;
        TBio out = OutputBio();
        if (c.PKCS7_decrypt(message.get(), key.get(), candidate->Cert, out.get(), PKCS7_BINARY) == 1) {
          c.ERR_clear_error();
          return BioBytes(out.get());
        }
        c.ERR_clear_error();
      }
    }
    Fail(CRYPT_E_NO_DECRYPT_CERT);
  }

 private:
  vcl::TBytes FContent;
  vcl::IPtr<IQvCryptCertificate> FCertificate;
  TQvCryptAlgorithm FEncryptAlgorithm = algRSA_RSA;
  bool FEncodeBase64 = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// The facade
// ---------------------------------------------------------------------------------------------

const char* TQvCrypt::AlgorithmOID(TQvCryptAlgorithm AAlgorithm) {
  static const char* const kOIDs[] = {
      "1.2.840.113549.1.1.1",  "1.2.840.113549.1.1.2",  "1.2.840.113549.1.1.3", "1.2.840.113549.1.1.4",
      "1.2.840.113549.1.1.6",  "1.2.840.113549.1.1.5",  "1.2.840.113549.1.1.11", "1.2.840.113549.1.1.12",
      "1.2.840.113549.1.1.13", "1.2.840.113549.3.2",    "1.2.840.113549.3.4",   "1.2.840.113549.3.7",
      "1.2.840.113549.3.9",
  };
  VCL_ASSERT(AAlgorithm <= algRSA_RC5_CBCPad);
  return kOIDs[AAlgorithm];
}

vcl::IPtr<IQvCryptSimpleSigner> TQvCrypt::CreateSimpleSigner() { return vcl::New<TQvCryptSimpleSigner>(); }

vcl::IPtr<IQvCryptSimpleEncrypter> TQvCrypt::CreateSimpleEncrypter() { return vcl::New<TQvCryptSimpleEncrypter>(); }

vcl::TBytes TQvCrypt::SignMessage(const vcl::TBytes& AMessage, const vcl::IPtr<IQvCryptCertificate>& ACert,
                                  TQvCryptAlgorithm AHashAlgorithm, bool ADetached, bool AEncodeBase64) {
  VCL_ASSERT(ACert);
  vcl::IPtr<IQvCryptSimpleSigner> signer = CreateSimpleSigner();
  signer->SetContent(AMessage);
  signer->SetCertificate(ACert);
  signer->SetHashAlgorithm(AHashAlgorithm);
  signer->SetDetached(ADetached);
  signer->SetEncodeBase64(AEncodeBase64);
  return signer->Sign();
}

vcl::TBytes TQvCrypt::EncryptMessage(const vcl::TBytes& AMessage, const vcl::IPtr<IQvCryptCertificate>& ACert,
                                     TQvCryptAlgorithm AEncryptAlgorithm, bool AEncodeBase64) {
  VCL_ASSERT(ACert);
  vcl::IPtr<IQvCryptSimpleEncrypter> encrypter = CreateSimpleEncrypter();
  encrypter->SetContent(AMessage);
  encrypter->SetCertificate(ACert);
  encrypter->SetEncryptAlgorithm(AEncryptAlgorithm);
  encrypter->SetEncodeBase64(AEncodeBase64);
  return encrypter->Encrypt();
}

}  // namespace hbd
