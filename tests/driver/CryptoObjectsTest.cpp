#include "driver/CryptoObjects.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "TestTempFolder.h"
#include "base/DateUtils.h"
#include "base/Utf.h"
#include "driver/CertFixtures.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& APath, const std::string& AText) {
  std::ofstream(APath, std::ios::binary) << AText;
}

std::string ReadText(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The current user's stores in a temporary root:
//   My    a_novak.pem + a_novak.key (Jan Novák, serial 03 02 01, valid to 5.3.2027 12:00 UTC),
//         b_dup.pem (Petr Dvořák, same issuer and serial), c_chain.pem (two certificates: one
//         without a common name, one with serial 80 01), d_ca.der (the issuer, DER), and files
//         that are no certificates (broken PEM, empty file, text, a sub-folder)
//   Root  alias.pem (the issuer with the alias "Kořenová autorita")
//   CA    empty
class CryptoStores : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path fixtures = hbdtest::CertFixtures();
    const fs::path my = FRoot / "My";
    fs::create_directories(my / "Sub.pem");
    fs::create_directories(FRoot / "Root");
    fs::create_directories(FRoot / "CA");
    fs::copy_file(fixtures / "novak.pem", my / "a_novak.pem");
    fs::copy_file(fixtures / "novak.key", my / "a_novak.key");
    fs::copy_file(fixtures / "dup.pem", my / "b_dup.pem");
    WriteText(my / "c_chain.pem", ReadText(fixtures / "platby.pem") + ReadText(fixtures / "high.pem"));
    fs::copy_file(fixtures / "ca.der", my / "d_ca.der");
    WriteText(my / "e_broken.pem", "-----BEGIN CERTIFICATE-----\nMIIBIjANBgkq\n-----END CERTIFICATE-----\n");
    WriteText(my / "f_empty.crt", "");
    WriteText(my / "g_garbage.der", std::string("\x30\x82\xff\xff\x01", 5));
    WriteText(my / "readme.txt", "not a certificate");
    fs::copy_file(fixtures / "alias.pem", FRoot / "Root" / "alias.pem");
    ASSERT_EQ(setenv("QORVA_CERT_STORES", FRoot.c_str(), 1), 0);
  }
  void TearDown() override {
    unsetenv("QORVA_CERT_STORES");
  }

  static vcl::IPtr<hbd::IQvCryptCertificates> My() {
    vcl::IPtr<hbd::IQvCryptCertStore> store = hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser)->Stores(u"My");
    EXPECT_TRUE(store);
    return store->Certificates();
  }

  mirvanetest::TempFolder FFolder{"certstores"};
  fs::path FRoot{FFolder.Path()};
};

TEST_F(CryptoStores, ListsTheFoldersOfTheCurrentUserInNameOrder) {
  vcl::IPtr<hbd::IQvCryptCertStores> stores = hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser);
  ASSERT_EQ(stores->Count(), 3);
  EXPECT_EQ(stores->Names(0), u"CA");
  EXPECT_EQ(stores->Names(1), u"My");
  EXPECT_EQ(stores->Names(2), u"Root");
  EXPECT_EQ(stores->Items(1)->Name(), u"My");
  EXPECT_EQ(stores->Items(1)->DisplayName(), u"Osobní");
  EXPECT_EQ(stores->Items(2)->DisplayName(), u"Důvěryhodné kořenové certifikační autority");
  // Lower case finds the store; an unknown name finds none.
  ASSERT_TRUE(stores->Stores(u"my"));
  EXPECT_EQ(stores->Stores(u"my")->Name(), u"My");
  EXPECT_FALSE(stores->Stores(u"Nic"));
  EXPECT_THROW(stores->Names(3), vcl::EAssertionFailed);
  EXPECT_THROW(stores->Items(-1), vcl::EAssertionFailed);
  EXPECT_EQ(stores->Items(0)->Certificates()->Count(), 0);
}

TEST_F(CryptoStores, NamesDifferingInCaseOnlyFindTheLastStore) {
  fs::create_directories(FRoot / "my");
  fs::copy_file(hbdtest::CertFixtures() / "ca.pem", FRoot / "my" / "ca.pem");
  vcl::IPtr<hbd::IQvCryptCertStores> stores = hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser);
  ASSERT_EQ(stores->Count(), 4);
  vcl::Integer last = -1;
  for (vcl::Integer i = 0; i < stores->Count(); ++i)
    if (stores->Names(i) == u"My" || stores->Names(i) == u"my") last = i;
  EXPECT_EQ(stores->Stores(u"MY").get(), stores->Items(last).get());
  // Each is opened as the folder of its own name.
  EXPECT_EQ(stores->Stores(u"MY")->Certificates()->Count(), stores->Names(last) == u"my" ? 1 : 5);
}

TEST_F(CryptoStores, OtherLocationsAndAMissingRootHaveNoStores) {
  for (auto location : {hbd::csslLocalMachine, hbd::csslCurrentService, hbd::csslServices, hbd::csslUsers,
                        hbd::csslCurrentUserGroupPolicy, hbd::csslLocalMachineGroupPolicy,
                        hbd::csslLocalMachineEnterprise})
    EXPECT_EQ(hbd::TQvCrypt::GetCertSystemStores(location)->Count(), 0) << int(location);
  setenv("QORVA_CERT_STORES", (FRoot / "missing").c_str(), 1);
  EXPECT_EQ(hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser)->Count(), 0);
}

TEST_F(CryptoStores, LocationFlags) {
  static const struct {
    hbd::TQvCryptCertSystemStoreLocation location;
    uint32_t flag;
  } rows[] = {
      {hbd::csslCurrentUser, 0x10000},           {hbd::csslLocalMachine, 0x20000},
      {hbd::csslCurrentService, 0x40000},        {hbd::csslServices, 0x50000},
      {hbd::csslUsers, 0x60000},                 {hbd::csslCurrentUserGroupPolicy, 0x70000},
      {hbd::csslLocalMachineGroupPolicy, 0x80000}, {hbd::csslLocalMachineEnterprise, 0x90000},
  };
  for (const auto& row : rows) EXPECT_EQ(hbd::TQvCrypt::LocationFlag(row.location), row.flag);
}

TEST_F(CryptoStores, ReadsEveryCertificateOfTheStoreAndSkipsTheRest) {
  vcl::IPtr<hbd::IQvCryptCertificates> list = My();
  static const struct {
    const char16_t* subject;
    const char16_t* serial;
    const char16_t* issuer;
  } rows[] = {
      {u"Jan Novák", u"030201", u"Zkušební CA"},
      {u"Petr Dvořák", u"030201", u"Zkušební CA"},
      {u"Platby", u"0A", u"Zkušební CA"},  // no common name: the unit comes before the organization
      {u"Vysoké číslo", u"008001", u"Zkušební CA"},
      {u"Zkušební CA", u"01", u"Zkušební CA"},
  };
  ASSERT_EQ(list->Count(), 5);
  for (size_t i = 0; i < std::size(rows); ++i) {
    vcl::IPtr<hbd::IQvCryptCertificate> cert = list->Items(static_cast<vcl::Integer>(i));
    EXPECT_EQ(cert->SubjectName(), rows[i].subject) << i;
    EXPECT_EQ(cert->DescriptionName(), rows[i].subject) << i;
    EXPECT_EQ(cert->IssuerName(), rows[i].issuer) << i;
    EXPECT_EQ(cert->SerialNumber(), rows[i].serial) << i;
    EXPECT_EQ(cert->Store()->Name(), u"My");
  }
  EXPECT_THROW(list->Items(5), vcl::EListError);
  EXPECT_THROW(list->Items(-1), vcl::EListError);
  // The store hands out the same list while it is held, and the list the same certificates.
  vcl::IPtr<hbd::IQvCryptCertStore> store = list->Items(0)->Store();
  EXPECT_EQ(store->Certificates().get(), list.get());
  EXPECT_EQ(list->Items(2).get(), list->Items(2).get());
}

TEST_F(CryptoStores, DatesAndDisplayName) {
  vcl::IPtr<hbd::IQvCryptCertificate> novak = My()->Items(0);
  EXPECT_DOUBLE_EQ(novak->ValidFrom(), vcl::EncodeDate(2025, 1, 1));
  EXPECT_DOUBLE_EQ(novak->ValidTo(), vcl::EncodeDate(2027, 3, 5) + vcl::EncodeTime(12, 0, 0, 0));
  EXPECT_EQ(novak->DisplayName(), u"Vystaveno pro: Jan Novák, vystavil: Zkušební CA, platný do: 5.3.2027");
}

TEST_F(CryptoStores, HashAndIndexOf) {
  vcl::IPtr<hbd::IQvCryptCertificates> list = My();
  // SHA-1 of the encoded certificates, as "openssl dgst -sha1 -binary | base64" gives them.
  EXPECT_EQ(list->Items(0)->Hash(), u"pyzzhqeC9oq1VCWQEbUGDiPT6mU=");
  EXPECT_EQ(list->Items(4)->Hash(), u"XblTtr7WzFVdt4A9+aPYZBosmJg=");
  EXPECT_EQ(list->IndexOf(vcl::String(u"XblTtr7WzFVdt4A9+aPYZBosmJg=")), 4);
  EXPECT_EQ(list->IndexOf(vcl::String(u"xbltTR7WzFVdt4A9+aPYZBosmJg=")), -1);  // exact match only
  EXPECT_EQ(list->IndexOf(vcl::String()), -1);
  // Same issuer and serial number: either certificate is found at the first position.
  EXPECT_EQ(list->IndexOf(list->Items(0)), 0);
  EXPECT_EQ(list->IndexOf(list->Items(1)), 0);
  EXPECT_EQ(list->IndexOf(list->Items(3)), 3);
  EXPECT_EQ(list->IndexOf(vcl::IPtr<hbd::IQvCryptCertificate>()), -1);
  // A certificate of another store: the issuer itself, listed there with its alias.
  vcl::IPtr<hbd::IQvCryptCertificate> root =
      hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser)->Stores(u"Root")->Certificates()->Items(0);
  EXPECT_EQ(root->DescriptionName(), u"Kořenová autorita");
  EXPECT_EQ(root->SubjectName(), u"Zkušební CA");
  EXPECT_EQ(list->IndexOf(root), 4);
}

TEST_F(CryptoStores, ProviderInformation) {
  vcl::IPtr<hbd::IQvCryptCertificates> list = My();
  // Without a private key: empty, no error.
  EXPECT_EQ(list->Items(1)->ProviderName(), u"");
  EXPECT_EQ(list->Items(1)->ProviderType(), 0);
  // With its key file and no stored information: the key file with the full RSA provider type.
  vcl::IPtr<hbd::IQvCryptCertificate> novak = list->Items(0);
  EXPECT_EQ(novak->ProviderName(), u"a_novak.key");
  EXPECT_EQ(novak->ProviderType(), 1);

  vcl::IPtr<hbd::IQvCryptCertificateInternals> internals = novak.As<hbd::IQvCryptCertificateInternals>();
  EXPECT_TRUE(internals->HasAccessState());
  internals->SetProviderInfo(u"Čipová karta", 24);
  EXPECT_EQ(novak->ProviderName(), u"Čipová karta");
  EXPECT_EQ(novak->ProviderType(), 24);
  // Written beside the certificate, and read back by a new listing.
  EXPECT_EQ(ReadText(FRoot / "My" / "a_novak.prov"), "ProvName=Čipová karta\nProvType=24\n");
  vcl::IPtr<hbd::IQvCryptCertificate> again = My()->Items(0);
  EXPECT_EQ(again->ProviderName(), u"Čipová karta");
  EXPECT_EQ(again->ProviderType(), 24);

  // A certificate without a private key cannot take provider information.
  EXPECT_THROW(list->Items(1).As<hbd::IQvCryptCertificateInternals>()->SetProviderInfo(u"x", 1),
               vcl::EAssertionFailed);
}

TEST_F(CryptoStores, DamagedProviderInformationRaisesTheAdaptersError) {
  for (const char* text : {"ProvName=x\n", "ProvType=1\n", "ProvName=x\nProvType=abc\n", "nonsense\n",
                           "ProvName=x\nProvType=1\nProvType=-2\n", "ProvName=x\nProvType=1\nother\n"}) {
    WriteText(FRoot / "My" / "a_novak.prov", text);
    vcl::IPtr<hbd::IQvCryptCertificate> novak = My()->Items(0);
    try {
      novak->ProviderName();
      ADD_FAILURE() << text;
    } catch (const hbd::ECryptoObjectsException& e) {
      EXPECT_EQ(e.Message().rfind(u"Selhalo získání vlastnosti CERT_KEY_PROV_INFO_PROP_ID certifikátu (Last error: 22 = ", 0),
                0u)
          << vcl::StringToUtf8(e.Message());
    }
    // The object stays usable.
    EXPECT_EQ(novak->SubjectName(), u"Jan Novák");
  }
}

// A FIFO or a device among a store's files is no certificate, key or provider information: it is
// refused at once instead of being waited on (a FIFO without a writer) or read without end.
TEST_F(CryptoStores, FifosAndDevicesAreRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo((FRoot / "My" / "h_pipe.pem").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", FRoot / "My" / "i_zero.crt");
  EXPECT_EQ(My()->Count(), 5);

  ASSERT_EQ(mkfifo((FRoot / "My" / "a_novak.prov").c_str(), 0600), 0);
  try {
    My()->Items(0)->ProviderName();
    ADD_FAILURE() << "provider information from a FIFO";
  } catch (const hbd::ECryptoObjectsException& e) {
    EXPECT_EQ(e.Message().rfind(
                  u"Selhalo získání vlastnosti CERT_KEY_PROV_INFO_PROP_ID certifikátu (Last error: 22 = ", 0),
              0u)
        << vcl::StringToUtf8(e.Message());
  }
  fs::remove(FRoot / "My" / "a_novak.prov");

  // The key file a device: the certificate claims its key, but signing finds none.
  fs::remove(FRoot / "My" / "a_novak.key");
  fs::create_symlink("/dev/zero", FRoot / "My" / "a_novak.key");
  vcl::IPtr<hbd::IQvCryptCertificate> novak = My()->Items(0);
  EXPECT_EQ(novak->ProviderName(), u"a_novak.key");
  EXPECT_THROW(hbd::TQvCrypt::SignMessage({1, 2, 3}, novak, hbd::algRSA_SHA256RSA, false, false),
               hbd::ECryptoObjectsException);
}

TEST_F(CryptoStores, ProviderInformationThatCannotBeWritten) {
  vcl::IPtr<hbd::IQvCryptCertificate> novak = My()->Items(0);
  vcl::IPtr<hbd::IQvCryptCertificateInternals> internals = novak.As<hbd::IQvCryptCertificateInternals>();
  EXPECT_EQ(novak->ProviderName(), u"a_novak.key");
  // A folder in the way of the information file: the write fails, the old information stays.
  fs::create_directories(FRoot / "My" / "a_novak.prov" / "x");
  try {
    internals->SetProviderInfo(u"x", 1);
    ADD_FAILURE();
  } catch (const hbd::ECryptoObjectsException& e) {
    EXPECT_EQ(e.Message().rfind(u"Chyba při nastavování informací o poskytovateli kryptovacích služeb na privátním klíči "
                                u"(Last error: ", 0),
              0u)
        << vcl::StringToUtf8(e.Message());
  }
  EXPECT_EQ(novak->ProviderName(), u"a_novak.key");
  EXPECT_EQ(novak->ProviderType(), 1);
  // Read afresh, the folder is no readable information.
  EXPECT_THROW(My()->Items(0)->ProviderName(), hbd::ECryptoObjectsException);

  // Links that lead round in a loop in its place since it was read: refused with the system's text,
  // and the links stay as they were.
  fs::remove_all(FRoot / "My" / "a_novak.prov");
  fs::create_symlink("a_loop.prov", FRoot / "My" / "a_novak.prov");
  fs::create_symlink("a_novak.prov", FRoot / "My" / "a_loop.prov");
  try {
    internals->SetProviderInfo(u"x", 1);
    ADD_FAILURE() << "written through links in a loop";
  } catch (const hbd::ECryptoObjectsException& e) {
    EXPECT_EQ(e.Message(), u"Chyba při nastavování informací o poskytovateli kryptovacích služeb na privátním klíči "
                           u"(Last error: 40 = Too many levels of symbolic links)");
  }
  EXPECT_TRUE(fs::is_symlink(FRoot / "My" / "a_novak.prov"));
  EXPECT_TRUE(fs::is_symlink(FRoot / "My" / "a_loop.prov"));
  EXPECT_EQ(novak->ProviderName(), u"a_novak.key");
}

TEST_F(CryptoStores, AccessStateFollowsTheStoreFolder) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into read-only folders";
  vcl::IPtr<hbd::IQvCryptCertificate> novak = My()->Items(0);
  fs::permissions(FRoot / "My", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  vcl::IPtr<hbd::IQvCryptCertificateInternals> internals = novak.As<hbd::IQvCryptCertificateInternals>();
  EXPECT_FALSE(internals->HasAccessState());
  EXPECT_THROW(internals->SetProviderInfo(u"x", 1), hbd::ECryptoObjectsException);
  EXPECT_EQ(novak->ProviderName(), u"a_novak.key");
}

TEST_F(CryptoStores, CertificatesKeepTheirStoreOpen) {
  vcl::IPtr<hbd::IQvCryptCertificate> cert;
  {
    vcl::IPtr<hbd::IQvCryptCertStores> stores = hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser);
    cert = stores->Stores(u"My")->Certificates()->Items(3);
  }
  ASSERT_TRUE(cert->Store());
  EXPECT_EQ(cert->Store()->Name(), u"My");
  EXPECT_NE(cert->Store().As<hbd::IQvCryptCertStoreInternals>()->Store(), nullptr);
  EXPECT_EQ(cert->Store()->Certificates()->IndexOf(cert), 3);
  EXPECT_EQ(cert->SubjectName(), u"Vysoké číslo");
}

TEST_F(CryptoStores, AStoreRemovedAfterListingListsNothing) {
  vcl::IPtr<hbd::IQvCryptCertStores> stores = hbd::TQvCrypt::GetCertSystemStores(hbd::csslCurrentUser);
  fs::create_directories(FRoot / "Later");
  fs::remove_all(FRoot / "CA");
  EXPECT_EQ(stores->Count(), 3);  // listed once, not again
  EXPECT_EQ(stores->Stores(u"CA")->Certificates()->Count(), 0);
  EXPECT_FALSE(stores->Stores(u"Later"));
}

TEST(CryptoObjects, ProviderInfoWithoutContext) {
  hbd::TQvCryptCertificateProviderInfo info;
  EXPECT_THROW(info.ProvName(), hbd::ECryptoObjectsException);
  try {
    info.SetCertContext(nullptr);
    FAIL();
  } catch (const hbd::ECryptoObjectsException& e) {
    EXPECT_EQ(e.Message(), u"Není nastavený certifikační kontext");
  }
}

TEST(CryptoObjects, CryptoAPIErrorText) {
  try {
    hbd::RaiseCryptoAPIError(hbd::CRYPT_E_NOT_FOUND);
    FAIL();
  } catch (const hbd::ECryptoObjectsException& e) {
    EXPECT_EQ(e.Message(), u"Chyba CryptoAPI: (-2146885628) \r\nNelze najít objekt nebo vlastnost.");
  }
}

}  // namespace
