// Fuzz target for the certificate stores and messages: certificate files of a store, the key
// provider information beside a certificate, signatures to verify and enveloped messages to
// decrypt, all from outside. Nothing may crash, and the only error allowed is the adapter's own.
//   first byte & 3: 0 a certificate file (bit 2: named ".der" instead of ".pem"), 1 the provider
//   information file, 2 a signature (bit 2 detached, bit 3 Base64), 3 an enveloped message (bit 3
//   Base64); the rest of the input is the file or message.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver/CryptoObjects.h"

namespace {

namespace fs = std::filesystem;

// A certificate for the stores whose files are not the input.
const char kCertificate[] =
    "-----BEGIN CERTIFICATE-----\n"
    "MIIC9DCCAdwCAQEwDQYJKoZIhvcNAQELBQAwQDELMAkGA1UEBhMCQ1oxGTAXBgNV\n"
    "BAoMEFprdcWhZWJuw60gYmFua2ExFjAUBgNVBAMMDVprdcWhZWJuw60gQ0EwHhcN\n"
    "MjYxMjEyMTA0OTUzWhcNNDYxMjA3MTA0OTUzWjBAMQswCQYDVQQGEwJDWjEZMBcG\n"
    "A1UECgwQWmt1xaFlYm7DrSBiYW5rYTEWMBQGA1UEAwwNWmt1xaFlYm7DrSBDQTCC\n"
    "ASIwDQYJKoZIhvcNAQEBBQADggEPADCCAQoCggEBAOaICFuEHol38D/TQWmIpI9e\n"
    "t+e4qu0KxoomcIAWo7N/ZHqXiJH9yQDCDHg0DebOQPQw7Z878b25Zr09oahfjMmA\n"
    "HXOUs0rLmXgqwHHIOE9TuiK1jKvGSRL53o3h6sz0+pR/EsHg1Xk6TM/32e+UUA23\n"
    "IfxdOFHFPSzrEjUU0ajmbozVh1lzSqX0Kat/ULUFCrXQD0iivbMIyGOFMvRehBe2\n"
    "LE38oFpk4EpdEXRpntKilOCUGG+wf3GSNyjhDbRCcUyYOIXQKWojMShS7M+muK8d\n"
    "a50C9iAgj/BzFoBs7+lPY8rEg0YHX4u85yU4GXNSieXbtJbL9vSS9I3jcJf0F38C\n"
    "AwEAATANBgkqhkiG9w0BAQsFAAOCAQEAFRWdczysKVN+VO9aEIXpLuw4uEcCt3Co\n"
    "iDDaGnyJTxoXSm5k20/HOQbh39s15Wj1/zgLVpwwfMMBW/H9QHm9ENXkgI9DgG0z\n"
    "kCNlMuI65D5cZREJS8YAEhYjYbP3pSdwTn41E4Rzl8xB61VZpnVyA7yuO0qgRVli\n"
    "zbCPBdi5DhJb5ZoOUFHrldH4UKet/gMSO8dZR+pzUXAh4YWg+7f2d1wisdZU2BIk\n"
    "NnMn/oAN/NHjH/6JcnoM+IlRgjOPnJPHrLsFOLoXXQgvk90dPByrt6o5Gq3jI0Ot\n"
    "nuKXbjqjZNgcmc6/2U0QVGidaUFbY81VilGwQHcYlhoUDWX6tZWaGQ==\n"
    "-----END CERTIFICATE-----\n";

// Holds the temporary directory's path, empty until StoreFolder() fills it. It is a function
// rather than a captured variable because the handler given to std::atexit must be a plain
// function pointer and so cannot capture.
fs::path& Root() {
  static fs::path root;
  return root;
}

// The initialiser of the static runs once per process, so every input shares one directory and
// later calls only return its path.
const fs::path& StoreFolder() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "certfuzzXXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so from here on pattern holds the real
    // directory name.
    if (!mkdtemp(pattern.data())) std::abort();
    Root() = pattern;
    // Registered after the first call of Root(), so at exit the handler runs before that static
    // path is destroyed. The error_code overload keeps a failed removal from throwing during exit.
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(Root(), ec);
    });
    setenv("QORVA_CERT_STORES", pattern.c_str(), 1);
    fs::create_directories(fs::path(pattern) / "My");
    return fs::path(pattern) / "My";
  }();
  return folder;
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before a store is opened on it.
void Write(const fs::path& APath, const uint8_t* AData, size_t ASize) {
  std::ofstream(APath, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(AData),
                                                                  static_cast<std::streamsize>(ASize));
}

vcl::IPtr<hbd::IQvCryptCertStore> Store() {
  vcl::IPtr<hbd::IQvCryptCertStore> store = hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser)->Stores(u"My");
  if (!store) std::abort();
  return store;
}

// The values are discarded; what counts is that each getter returns. Only the provider getters may
// raise the adapter's error, so an exception from any getter above the try leaves the fuzz target.
void Inspect(const vcl::IPtr<hbd::IQvCryptCertificate>& ACert) {
  (void)ACert->SubjectName();
  (void)ACert->IssuerName();
  (void)ACert->ValidFrom();
  (void)ACert->DisplayName();
  (void)ACert->Hash();
  (void)ACert->SerialNumber();
  (void)ACert->DescriptionName();
  try {
    (void)ACert->ProviderName();
    (void)ACert->ProviderType();
  } catch (const hbd::ECryptoObjectsException&) {
  }
}

}  // namespace

// The low two bits pick the case and the next two its options: 0x0A gives case 2 with bit 2 clear
// and bit 3 set, an attached signature in Base64.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t mode = data[0];
  const uint8_t* rest = data + 1;
  const size_t length = size - 1;
  const fs::path& folder = StoreFolder();
  std::error_code ec;
  // Files left by the previous input would make a result depend on run order and break the count
  // of one checked in case 1.
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove_all(entry.path(), ec);
  const vcl::TBytes bytes(rest, rest + length);
  switch (mode & 3) {
    case 0: {
      Write(folder / ((mode & 4) ? "input.der" : "input.pem"), rest, length);
      vcl::IPtr<hbd::IQvCryptCertificates> list = Store()->Certificates();
      for (vcl::Integer i = 0; i < list->Count(); ++i) {
        Inspect(list->Items(i));
        // Equal certificates may make IndexOf answer with an earlier position, so for item 1 both
        // 0 and 1 pass, while 2 aborts.
        if (list->IndexOf(list->Items(i)) > i) std::abort();
      }
      break;
    }
    case 1: {
      std::ofstream(folder / "c.pem") << kCertificate;
      std::ofstream(folder / "c.key") << "key";
      Write(folder / "c.prov", rest, length);
      vcl::IPtr<hbd::IQvCryptCertificates> list = Store()->Certificates();
      // Whatever the provider file holds, the certificate beside it must still be listed, exactly
      // once.
      if (list->Count() != 1) std::abort();
      Inspect(list->Items(0));
      break;
    }
    case 2: {
      vcl::IPtr<hbd::IQvCryptSimpleSigner> signer = hbd::TQvCrypt::CreateSimpleSigner();
      // Fixed content for the signature to be checked against. Either verdict of Verify is
      // accepted, but no exception is caught here.
      signer->SetContent(vcl::TBytes{'a', 'b', 'c'});
      signer->SetDetached((mode & 4) != 0);
      signer->SetEncodeBase64((mode & 8) != 0);
      (void)signer->Verify(bytes);
      break;
    }
    case 3: {
      if (bytes.empty()) break;
      // Unlike case 1, no c.key is written, so the folder offers a certificate alone.
      std::ofstream(folder / "c.pem") << kCertificate;
      vcl::IPtr<hbd::IQvCryptSimpleEncrypter> encrypter = hbd::TQvCrypt::CreateSimpleEncrypter();
      encrypter->SetContent(bytes);
      encrypter->SetEncodeBase64((mode & 8) != 0);
      try {
        (void)encrypter->Decrypt(Store());
      } catch (const hbd::ECryptoObjectsException&) {
      }
      break;
    }
  }
  return 0;
}
