/*
 * Signs, verifies, encrypts and decrypts messages with certificates from file-based stores. Each
 * test gets its own store root: SetUp copies the certificate files there, names the root in
 * QORVA_CERT_STORES and opens the "My" store, from which FSigner and FNoKey come. Most signing
 * tests build their objects through Signer(), with one object to sign and a new one to verify, so
 * that nothing but the message passes between them. Misuse by the caller is expected as
 * EAssertionFailed and a failed operation as ECryptoObjectsException, whereas a bad signature just
 * makes Verify return false.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestTempFolder.h"
#include "base/Utf.h"
#include "driver/CertFixtures.h"
#include "driver/CryptoObjects.h"

namespace {

namespace fs = std::filesystem;

// Takes the length from the view, so no terminating zero gets into the bytes.
vcl::TBytes Bytes(std::string_view AText) { return vcl::TBytes(AText.begin(), AText.end()); }

// An empty needle is found in any haystack, so a caller must make sure that what it looks for is
// not empty.
bool Contains(const vcl::TBytes& AHaystack, const vcl::TBytes& ANeedle) {
  return std::search(AHaystack.begin(), AHaystack.end(), ANeedle.begin(), ANeedle.end()) != AHaystack.end();
}

// The current user's stores in a temporary root: "My" with a certificate and its private key
// (Jan Novák) and one without a key (Petr Dvořák); "Root" with the issuer only.
class CryptoMessages : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path fixtures = hbdtest::CertFixtures();
    fs::create_directories(FRoot / "My");
    fs::create_directories(FRoot / "Root");
    // The prefixes a_ and b_ match the order the tests rely on: item 0 is the certificate with a
    // key, item 1 the one without.
    fs::copy_file(fixtures / "novak.pem", FRoot / "My" / "a_novak.pem");
    fs::copy_file(fixtures / "novak.key", FRoot / "My" / "a_novak.key");
    fs::copy_file(fixtures / "dup.pem", FRoot / "My" / "b_dup.pem");
    fs::copy_file(fixtures / "ca.pem", FRoot / "Root" / "ca.pem");
    // The variable must be set before the stores are opened below. A failed ASSERT here skips the
    // test body, but TearDown still runs.
    ASSERT_EQ(setenv("QORVA_CERT_STORES", FRoot.c_str(), 1), 0);
    FStores = hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser);
    FMy = FStores->Stores(u"My");
    ASSERT_TRUE(FMy);
    FSigner = FMy->Certificates()->Items(0);
    FNoKey = FMy->Certificates()->Items(1);
  }
  void TearDown() override {
    // The environment belongs to the whole process, so tests that run later must not inherit this
    // root.
    unsetenv("QORVA_CERT_STORES");
  }

  // Serves signing and verifying alike: a detached signature carries no content, so the verifier
  // has to be given it, and the detached and Base64 settings must match those used for signing.
  // Tests that need another hash override SHA-256 afterwards.
  vcl::IPtr<hbd::IQvCryptSimpleSigner> Signer(const vcl::TBytes& AContent, bool ADetached, bool ABase64) {
    vcl::IPtr<hbd::IQvCryptSimpleSigner> signer = hbd::TQvCrypt::CreateSimpleSigner();
    signer->SetContent(AContent);
    signer->SetCertificate(FSigner);
    signer->SetHashAlgorithm(hbd::algRSA_SHA256RSA);
    signer->SetDetached(ADetached);
    signer->SetEncodeBase64(ABase64);
    return signer;
  }

  // Must stay declared before FRoot, which is initialized from its path; members are initialized
  // in declaration order.
  mirvanetest::TempFolder FFolder{"certmsg"};
  fs::path FRoot{FFolder.Path()};
  vcl::IPtr<hbd::IQvCryptCertStores> FStores;
  vcl::IPtr<hbd::IQvCryptCertStore> FMy;
  vcl::IPtr<hbd::IQvCryptCertificate> FSigner, FNoKey;
};

const vcl::TBytes kContent = Bytes("Platební příkaz 1234/0800: 1500,00 CZK");

TEST_F(CryptoMessages, NewObjectsStartEmpty) {
  vcl::IPtr<hbd::IQvCryptSimpleSigner> signer = hbd::TQvCrypt::CreateSimpleSigner();
  EXPECT_TRUE(signer->Content().empty());
  EXPECT_FALSE(signer->Certificate());
  EXPECT_FALSE(signer->Detached());
  // This default cannot sign: HashAlgorithms below expects Sign to refuse it, so a caller has to
  // choose a hash first. The encrypter's default is refused in the same way by EncryptMessage.
  EXPECT_EQ(signer->HashAlgorithm(), hbd::algRSA_RSA);
  EXPECT_FALSE(signer->EncodeBase64());
  EXPECT_TRUE(signer->DecodedMessage().empty());
  vcl::IPtr<hbd::IQvCryptSimpleEncrypter> encrypter = hbd::TQvCrypt::CreateSimpleEncrypter();
  EXPECT_TRUE(encrypter->Content().empty());
  EXPECT_FALSE(encrypter->Certificate());
  EXPECT_EQ(encrypter->EncryptAlgorithm(), hbd::algRSA_RSA);
  EXPECT_FALSE(encrypter->EncodeBase64());
}

TEST_F(CryptoMessages, ProgrammingErrorsAreAssertions) {
  vcl::IPtr<hbd::IQvCryptSimpleSigner> signer = hbd::TQvCrypt::CreateSimpleSigner();
  EXPECT_THROW(signer->SetCertificate(nullptr), vcl::EAssertionFailed);
  // The rejected SetCertificate above left the signer without a certificate, which Sign then
  // reports as misuse.
  EXPECT_THROW(signer->Sign(), vcl::EAssertionFailed);  // no certificate
  vcl::IPtr<hbd::IQvCryptSimpleEncrypter> encrypter = hbd::TQvCrypt::CreateSimpleEncrypter();
  EXPECT_THROW(encrypter->SetCertificate(nullptr), vcl::EAssertionFailed);
  EXPECT_THROW(encrypter->SetContent(vcl::TBytes()), vcl::EAssertionFailed);
  EXPECT_THROW(hbd::TQvCrypt::SignMessage(kContent, nullptr, hbd::algRSA_SHA1RSA, false, false), vcl::EAssertionFailed);
  EXPECT_THROW(hbd::TQvCrypt::EncryptMessage(kContent, nullptr, hbd::algRSA_DES_EDE3_CBC, false),
               vcl::EAssertionFailed);
}

TEST_F(CryptoMessages, DetachedSignatureCarriesNoContentAndChecksEveryByte) {
  // The content is not in the signature, so each verifier below is handed its own copy: the right
  // one, one with a single bit changed, and an empty one.
  const vcl::TBytes signature = Signer(kContent, true, false)->Sign();
  EXPECT_FALSE(Contains(signature, kContent));
  EXPECT_TRUE(Signer(kContent, true, false)->Verify(signature));
  vcl::TBytes changed = kContent;
  // Flips one bit and keeps the length, so the difference lies in the content alone.
  changed[5] ^= 1;
  EXPECT_FALSE(Signer(changed, true, false)->Verify(signature));
  EXPECT_FALSE(Signer(vcl::TBytes(), true, false)->Verify(signature));
}

TEST_F(CryptoMessages, AttachedSignatureGivesBackItsContent) {
  const vcl::TBytes message = hbd::TQvCrypt::SignMessage(kContent, FSigner, hbd::algRSA_SHA1RSA, false, false);
  EXPECT_TRUE(Contains(message, kContent));
  // This verifier gets neither content nor certificate: an attached message brings both, and
  // Verify fills DecodedMessage from it.
  vcl::IPtr<hbd::IQvCryptSimpleSigner> verifier = hbd::TQvCrypt::CreateSimpleSigner();
  EXPECT_TRUE(verifier->Verify(message));
  EXPECT_EQ(verifier->DecodedMessage(), kContent);
  // The content changed inside the message no longer verifies.
  vcl::TBytes forged = message;
  // Changes the first content byte in place, 'P' (0x50) to 'Q' (0x51). The message keeps its
  // length and structure, so what fails is the signature check and not the parsing.
  auto at = std::search(forged.begin(), forged.end(), kContent.begin(), kContent.end());
  *at ^= 1;
  EXPECT_FALSE(hbd::TQvCrypt::CreateSimpleSigner()->Verify(forged));
}

TEST_F(CryptoMessages, TheSignersCertificateIsTheOnlyOneInTheMessage) {
  const fs::path fixtures = hbdtest::CertFixtures();
  auto read = [](const fs::path& APath) {
    std::ifstream in(APath, std::ios::binary);
    return vcl::TBytes(std::istreambuf_iterator<char>(in), {});
  };
  const vcl::TBytes signer = read(fixtures / "novak.der"), issuer = read(fixtures / "ca.der");
  // A file that could not be read gives empty bytes, which Contains would find in any message; the
  // check for the signer's certificate would then pass without proving anything.
  ASSERT_FALSE(signer.empty());
  ASSERT_FALSE(issuer.empty());
  for (bool detached : {false, true}) {
    const vcl::TBytes message = Signer(kContent, detached, false)->Sign();
    EXPECT_TRUE(Contains(message, signer));
    EXPECT_FALSE(Contains(message, issuer));
  }
}

TEST_F(CryptoMessages, BadSignaturesAreFalseNotErrors) {
  const vcl::TBytes message = Signer(kContent, false, false)->Sign();
  // Nothing at all, plain text, a message cut in half and a few stray bytes. Run through both
  // settings of detached and Base64, the four cases make 16 checks, and an exception from any of
  // them fails the test.
  const vcl::TBytes cases[] = {
      vcl::TBytes(),
      Bytes("not a message"),
      vcl::TBytes(message.begin(), message.begin() + static_cast<std::ptrdiff_t>(message.size() / 2)),
      vcl::TBytes{0x30, 0x84, 0xff, 0xff, 0xff, 0xff},
  };
  for (const vcl::TBytes& sign : cases) {
    for (bool detached : {false, true})
      for (bool base64 : {false, true}) EXPECT_FALSE(Signer(kContent, detached, base64)->Verify(sign));
  }
}

TEST_F(CryptoMessages, Base64SignatureIsPlainTextAndVerifiesAsText) {
  for (bool detached : {false, true}) {
    const vcl::TBytes text = Signer(kContent, detached, true)->Sign();
    ASSERT_FALSE(text.empty());
    // Admits just the Base64 alphabet and padding, so line breaks or header lines around the text
    // would fail here.
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](uint8_t AB) {
      return (AB >= 'A' && AB <= 'Z') || (AB >= 'a' && AB <= 'z') || (AB >= '0' && AB <= '9') || AB == '+' || AB == '/' ||
             AB == '=';
    }));
    vcl::IPtr<hbd::IQvCryptSimpleSigner> verifier = Signer(kContent, detached, true);
    EXPECT_TRUE(verifier->Verify(text)) << detached;
    if (!detached) {
      EXPECT_EQ(verifier->DecodedMessage(), kContent);
    }
    // The same text read as a binary message is no signature.
    EXPECT_FALSE(Signer(kContent, detached, false)->Verify(text)) << detached;
  }
}

TEST_F(CryptoMessages, HashAlgorithms) {
  // The digest's identifier as it stands, DER-encoded, in the signed message.
  static const struct {
    hbd::TQvCryptAlgorithm algorithm;
    vcl::TBytes digestOid;
  } rows[] = {
      {hbd::algRSA_MD5RSA, {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x02, 0x05}},
      {hbd::algRSA_SHA1RSA, {0x2B, 0x0E, 0x03, 0x02, 0x1A}},
      {hbd::algRSA_SHA256RSA, {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x01}},
      {hbd::algRSA_SHA384RSA, {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x02}},
      {hbd::algRSA_SHA512RSA, {0x60, 0x86, 0x48, 0x01, 0x65, 0x03, 0x04, 0x02, 0x03}},
  };
  for (const auto& row : rows) {
    vcl::IPtr<hbd::IQvCryptSimpleSigner> signer = Signer(kContent, true, false);
    // Replaces the SHA-256 that Signer() set.
    signer->SetHashAlgorithm(row.algorithm);
    const vcl::TBytes signature = signer->Sign();
    EXPECT_TRUE(Contains(signature, row.digestOid)) << int(row.algorithm);
    EXPECT_TRUE(signer->Verify(signature)) << int(row.algorithm);
  }
  // No hash algorithms: refused as the platform refuses them.
  for (auto algorithm : {hbd::algRSA_RSA, hbd::algRSA_SETOAEP_RSA, hbd::algRSA_DES_EDE3_CBC}) {
    vcl::IPtr<hbd::IQvCryptSimpleSigner> signer = Signer(kContent, false, false);
    signer->SetHashAlgorithm(algorithm);
    // The refusal is expected from Sign. SetHashAlgorithm stands outside the check, so it has to
    // accept these values without raising.
    EXPECT_THROW(signer->Sign(), hbd::ECryptoObjectsException) << int(algorithm);
  }
}

TEST_F(CryptoMessages, SigningNeedsThePrivateKey) {
  try {
    hbd::TQvCrypt::SignMessage(kContent, FNoKey, hbd::algRSA_SHA256RSA, false, false);
    // Reached if signing without a key raised nothing; FAIL then ends the test.
    FAIL();
  } catch (const hbd::ECryptoObjectsException& e) {
    // Compares the whole text, including the error number and the line break, so a change of
    // wording breaks this test.
    EXPECT_EQ(e.Message(), u"Chyba CryptoAPI: (-2146885621) \r\nCertifikát nemá přiřazený soukromý klíč.");
  }
  // A key file that belongs to another certificate is no key of this one.
  fs::copy_file(FRoot / "My" / "a_novak.key", FRoot / "My" / "b_dup.key");
  // Opens the stores again, because FNoKey was obtained before the key file was there.
  vcl::IPtr<hbd::IQvCryptCertificate> dup =
      hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser)->Stores(u"My")->Certificates()->Items(1);
  EXPECT_THROW(hbd::TQvCrypt::SignMessage(kContent, dup, hbd::algRSA_SHA256RSA, false, false),
               hbd::ECryptoObjectsException);
}

TEST_F(CryptoMessages, EncryptAndDecrypt) {
  for (bool base64 : {false, true}) {
    // Encrypting takes just the recipient's certificate; the private key comes into play at
    // Decrypt, which looks for it in the store it is given.
    const vcl::TBytes message = hbd::TQvCrypt::EncryptMessage(kContent, FSigner, hbd::algRSA_DES_EDE3_CBC, base64);
    EXPECT_FALSE(Contains(message, kContent));
    // The content-encryption algorithm's identifier stands in the binary message.
    if (!base64) {
      EXPECT_TRUE(Contains(message, {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x03, 0x07}));
    }
    vcl::IPtr<hbd::IQvCryptSimpleEncrypter> decrypter = hbd::TQvCrypt::CreateSimpleEncrypter();
    // No certificate is set on the decrypter: the content, its encoding and a store are enough.
    decrypter->SetContent(message);
    decrypter->SetEncodeBase64(base64);
    EXPECT_EQ(decrypter->Decrypt(FMy), kContent) << base64;
    // A store without the recipient's private key cannot open it.
    EXPECT_THROW(decrypter->Decrypt(FStores->Stores(u"Root")), hbd::ECryptoObjectsException);
  }
}

TEST_F(CryptoMessages, DecryptWithoutTheRecipientsKey) {
  // For the certificate without a key: the store holds another key, not the recipient's.
  const vcl::TBytes message = hbd::TQvCrypt::EncryptMessage(kContent, FNoKey, hbd::algRSA_DES_EDE3_CBC, false);
  vcl::IPtr<hbd::IQvCryptSimpleEncrypter> decrypter = hbd::TQvCrypt::CreateSimpleEncrypter();
  decrypter->SetContent(message);
  try {
    decrypter->Decrypt(FMy);
    FAIL();
  } catch (const hbd::ECryptoObjectsException& e) {
    // The error number differs from the one for signing without a key, so the two failures can be
    // told apart.
    EXPECT_EQ(e.Message(), u"Chyba CryptoAPI: (-2146885620) \r\nNelze najít certifikát a soukromý klíč pro dešifrování.");
  }
  // The store's key belongs to another certificate of the same issuer and serial number, so the
  // message names it as the recipient; the key must still never "open" the message. Each encryption
  // draws a fresh content key, so every round is a new chance for garbage to pass as content.
  for (int round = 0; round < 300; ++round) {
    // The same decrypter serves all rounds, as SetContent replaces the message before it.
    decrypter->SetContent(hbd::TQvCrypt::EncryptMessage(kContent, FNoKey, hbd::algRSA_DES_EDE3_CBC, false));
    EXPECT_THROW(decrypter->Decrypt(FMy), hbd::ECryptoObjectsException) << "round " << round;
  }
  // Damaged messages raise the same way.
  for (const vcl::TBytes& bad : {Bytes("x"), vcl::TBytes(message.begin(), message.begin() + 40)}) {
    // One input that was never a message, and one that breaks off after its first 40 bytes.
    decrypter->SetContent(bad);
    EXPECT_THROW(decrypter->Decrypt(FMy), hbd::ECryptoObjectsException);
  }
}

TEST_F(CryptoMessages, UnsuitableEncryptionAlgorithmsAreRefused) {
  for (auto algorithm : {hbd::algRSA_RSA, hbd::algRSA_SHA256RSA}) {
    // Neither of these is a content cipher, so the error has to come from encrypting, before there
    // is any message.
    EXPECT_THROW(hbd::TQvCrypt::EncryptMessage(kContent, FSigner, algorithm, false), hbd::ECryptoObjectsException)
        << int(algorithm);
  }
  // The old stream and block ciphers either work or are refused, never anything else.
  for (auto algorithm : {hbd::algRSA_RC2CBC, hbd::algRSA_RC4, hbd::algRSA_RC5_CBCPad}) {
    // A cipher that is available must complete the round trip, since a wrong result still fails
    // the EXPECT_EQ. The catch below accepts ECryptoObjectsException alone; any other exception
    // type fails the test.
    try {
      const vcl::TBytes message = hbd::TQvCrypt::EncryptMessage(kContent, FSigner, algorithm, false);
      vcl::IPtr<hbd::IQvCryptSimpleEncrypter> decrypter = hbd::TQvCrypt::CreateSimpleEncrypter();
      decrypter->SetContent(message);
      EXPECT_EQ(decrypter->Decrypt(FMy), kContent) << int(algorithm);
    } catch (const hbd::ECryptoObjectsException&) {
    }
  }
}

}  // namespace
