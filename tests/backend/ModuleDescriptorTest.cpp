// Module, site, bitmap and product descriptors: keys, stored layouts, older product layouts, the
// bitmap list and images, and how an image becomes an icon.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <thread>

#include "backend/BOSwitches.h"
#include "backend/ModuleDescriptor.h"
#include "backend/NonNativeClient.h"
#include "backend/ReposDoubles.h"
#include "backend/ServiceFactory.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLZLib.h"

namespace backend {
namespace {

using test::TComStorageDouble;
using test::TMemoryStore;
using test::TStoragePoolDouble;
using vcl::String;

const vcl::TGUID kModuleDescriptorClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
// The large and small identifiers differ only in their first group, so a test that reads them back
// notices if the two bitmap slots are swapped.
const vcl::TGUID kLarge = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
const vcl::TGUID kSmall = vcl::GuidOf("{99999999-2222-3333-4444-555555555555}");
// This must stay below kModuleDescriptorClass: globals of one source file are initialized in the
// order of their definitions, and this one reads the other. The packed text is the last part of
// the site and bitmap keys.
const String kModuleDescriptorPacked = qrl::QRLGuid::Pack(kModuleDescriptorClass);

// Gives each test an application context whose storage source is FPool, which works on the single
// FStore. What one descriptor writes can therefore be read by a second descriptor, or checked
// directly in the store.
class ModuleDescriptors : public test::DescriptorUnitsTest {
 protected:
  ModuleDescriptors() {
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        LocalStorageSource::IID, FPool);
  }
  ~ModuleDescriptors() override {
    // Takes the test's own thread out of the client registry, so that a language set by one test
    // cannot change which copy the next one opens.
    CFxNonNativeClient::DeleteClient();
    vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvDisposable>()->Dispose();
  }
  TQvCustomDescriptor::TAppContext Ctx() { return vcl::IPtr<qrl::IQvApplicationContext>(FCtx); }

  // Writes a hand-made stream into the value "Data", the same one StoredData reads. This lets a
  // test present layouts and damage that the descriptors themselves would not write.
  void SeedStream(const String& AKey, const std::function<void(core::TQvWriter&)>& AWrite) {
    FStore->SeedStream(TQvRootKey::ROOT, AKey, u"Data", AWrite);
  }
  /// The stored "Data" of AKey as bytes.
  vcl::TBytes StoredData(const String& AKey) {
    FStore->SetRoot(TQvRootKey::ROOT);
    TMemoryStore::TNode* node = FStore->Find(AKey);
    // A missing key or value gives an empty array, so a comparison with the expected bytes fails
    // normally instead of the test crashing on a null pointer.
    if (!node || !node->Value(u"Data")) return {};
    core::TQvVariantStream s;
    s.ReadFromVariant(node->Value(u"Data")->Data);
    vcl::TBytes bytes(static_cast<size_t>(s.Size()));
    // The stream is rewound before the read, because Size covers the whole content while
    // ReadBuffer starts at the current position. The read is skipped for an empty array, which has
    // no buffer to fill.
    s.SetPosition(0);
    if (!bytes.empty()) s.ReadBuffer(bytes.data(), static_cast<vcl::Int64>(bytes.size()));
    return bytes;
  }

  // The order of these members matters: FPool's initializer takes FStore, so FStore has to be
  // declared first. FCtx is filled in the constructor body, when both already exist.
  std::shared_ptr<TMemoryStore> FStore = std::make_shared<TMemoryStore>();
  vcl::IPtr<TStoragePoolDouble> FPool = vcl::New<TStoragePoolDouble>(FStore);
  vcl::IPtr<qrl::TQvApplicationContext> FCtx;
};

// ---- application modules and sites ----

TEST_F(ModuleDescriptors, AModuleIsStoredUnderItsNameAndReadBackWhole) {
  {
    // The writer lives in its own block and there is no Flush. The values must have reached the
    // store by the end of the block, through EndUpdate or the destructor.
    TQvAppModulDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(u"Faktury", TQvTypeOpen::toWriteOnly));
    w.BeginUpdate();
    w.SetBitmap(bkLarge, kLarge);
    w.SetBitmap(bkSmall, kSmall);
    w.SetCaption(u"Faktury");
    w.SetDescription(u"Vydané faktury");
    w.SetHint(u"Nápověda");
    w.SetClassID(kModuleDescriptorClass);
    w.SetAutor(u"Autor");
    w.SetServiceType(TQvServiceType::stUnloadAfterExecute);
    w.SetVisibleModule(true);
    w.SetPreRequisite(u"Sklad");
    w.SetHasSetup(true);
    w.SetDefaultPage(u"Seznam");
    // A negative position shows that the sign survives storing.
    w.SetDefaultPosition(-7);
    // The backslash here is part of a value and not a key separator, so the text must come back
    // unchanged.
    w.SetDefaultPath(u"Účetnictví\\Faktury");
    w.EndUpdate();
  }
  FStore->SetRoot(TQvRootKey::ROOT);
  ASSERT_NE(FStore->Find(u"\\APP_MODULES\\Faktury"), nullptr);
  EXPECT_EQ(FStore->Find(u"\\APP_MODULES\\Faktury")->Name, u"Faktury");  // letter case kept

  // A second descriptor does the reading, so the values can come only from the store and not from
  // fields left in the writer.
  TQvAppModulDescriptor r(Ctx());
  ASSERT_TRUE(r.Open(u"Faktury", TQvTypeOpen::toReadOnly));
  EXPECT_EQ(r.Name(), u"Faktury");
  EXPECT_EQ(r.ReadVersion(), 1);
  EXPECT_EQ(r.GetBitmap(bkLarge), kLarge);
  EXPECT_EQ(r.GetBitmap(bkSmall), kSmall);
  EXPECT_EQ(r.Caption(), u"Faktury");
  EXPECT_EQ(r.Description(), u"Vydané faktury");
  EXPECT_EQ(r.Hint(), u"Nápověda");
  EXPECT_EQ(r.ClassID(), kModuleDescriptorClass);
  EXPECT_EQ(r.Autor(), u"Autor");
  EXPECT_EQ(r.ServiceType(), TQvServiceType::stUnloadAfterExecute);
  EXPECT_TRUE(r.VisibleModule());
  EXPECT_EQ(r.PreRequisite(), u"Sklad");
  EXPECT_TRUE(r.HasSetup());
  EXPECT_EQ(r.DefaultPage(), u"Seznam");
  EXPECT_EQ(r.DefaultPosition(), -7);
  EXPECT_EQ(r.DefaultPath(), u"Účetnictví\\Faktury");
}

// Compares the stored bytes one by one. Reading back what the same class wrote would not notice a
// change made to both writer and reader, yet such a change would make data stored earlier
// unreadable.
TEST_F(ModuleDescriptors, TheModuleLayoutIsPinned) {
  TQvAppModulDescriptor w(Ctx());
  ASSERT_TRUE(w.Open(u"M", TQvTypeOpen::toWriteOnly));
  w.SetClassID(kModuleDescriptorClass);
  w.SetServiceType(TQvServiceType::stResident);
  w.SetDefaultPosition(1000);
  w.Flush();
  const String nullPacked = qrl::QRLGuid::Pack(vcl::GUID_NULL);
  vcl::TBytes expected = {0x02, 24, 0x02, 1, 0x01};  // class ID, version, list begin
  // Neither bitmap was set, but both slots are still written, each as the packed null identifier:
  // tag 0x06, length 26, then one byte per character.
  for (int i = 0; i < 2; ++i) {
    expected.push_back(0x06);
    expected.push_back(26);
    for (char16_t c : nullPacked) expected.push_back(static_cast<uint8_t>(c));
  }
  expected.push_back(0x00);                                                 // list end
  for (int i = 0; i < 3; ++i) expected.insert(expected.end(), {0x12, 0, 0, 0, 0});  // caption, description, hint
  // The identifier is stored as its 16 bytes in memory order. Having no tag, it can be found only
  // by its place in the sequence, as can the service type byte below.
  const auto* id = reinterpret_cast<const uint8_t*>(&kModuleDescriptorClass);
  expected.insert(expected.end(), id, id + 16);                            // ClassID, no tag
  expected.insert(expected.end(), {0x12, 0, 0, 0, 0});                     // Autor
  expected.push_back(0x08);                                                 // VisibleModule false
  expected.push_back(1);                                                    // ServiceType, no tag
  expected.insert(expected.end(), {0x12, 0, 0, 0, 0});                     // PreRequisite
  expected.push_back(0x08);                                                 // HasSetup false
  expected.insert(expected.end(), {0x12, 0, 0, 0, 0});                     // DefaultPage
  // 1000 does not fit in a signed byte, so it takes tag 0x03 and two bytes, low byte first: 1000 =
  // 0x03E8 gives E8 03. The small numbers at the start use tag 0x02 and a single byte.
  expected.insert(expected.end(), {0x03, 0xE8, 0x03});                      // DefaultPosition 1000
  expected.insert(expected.end(), {0x12, 0, 0, 0, 0});                     // DefaultPath
  EXPECT_EQ(StoredData(u"\\APP_MODULES\\M"), expected);
}

TEST_F(ModuleDescriptors, AModuleKeyWithoutDataClearsEveryField) {
  // Seeding a value with another name makes the key exist while its "Data" does not.
  FStore->Seed(TQvRootKey::ROOT, u"\\APP_MODULES\\Prázdný", u"Other", 1);
  TQvAppModulDescriptor d(Ctx());
  // The fields are filled before Open, so the empty values expected below must come from Open
  // itself and not from construction.
  d.SetBitmap(bkSmall, kSmall);
  d.SetCaption(u"x");
  d.SetClassID(kModuleDescriptorClass);
  d.SetAutor(u"x");
  d.SetServiceType(TQvServiceType::stResident);
  d.SetVisibleModule(true);
  d.SetHasSetup(true);
  d.SetDefaultPosition(3);
  d.SetDefaultPath(u"x");
  // A key without data is no failure: Open returns true and leaves the defaults behind.
  ASSERT_TRUE(d.Open(u"Prázdný", TQvTypeOpen::toReadOnly));
  EXPECT_EQ(d.GetBitmap(bkSmall), vcl::GUID_NULL);
  EXPECT_EQ(d.Caption(), u"");
  EXPECT_EQ(d.ClassID(), vcl::GUID_NULL);
  EXPECT_EQ(d.Autor(), u"");
  EXPECT_EQ(d.ServiceType(), TQvServiceType::stStandard);
  EXPECT_FALSE(d.VisibleModule());
  EXPECT_FALSE(d.HasSetup());
  EXPECT_EQ(d.DefaultPosition(), 0);
  EXPECT_EQ(d.DefaultPath(), u"");
}

/// The data part of a module descriptor up to the bitmap list, with AEntries packed identifiers.
void WriteModuleHead(core::TQvWriter& AW, const std::vector<vcl::TGUID>& AEntries) {
  // These are the same two leading integers as in the pinned layout: class ID 24 and version 1.
  AW.WriteInteger(24);
  AW.WriteInteger(1);
  AW.WriteListBegin();
  for (const vcl::TGUID& id : AEntries) AW.WriteString(qrl::QRLGuid::Pack(id));
  AW.WriteListEnd();
  // Caption, description and hint, in that order. The raw class identifier, the author and the
  // visible flag follow, and the head ends just before the service type.
  for (int i = 0; i < 3; ++i) AW.WriteString(u"t");
  const vcl::TGUID id = kModuleDescriptorClass;
  AW.Write(&id, sizeof id);
  AW.WriteString(u"a");
  AW.WriteBoolean(true);
}

// Completes a stream begun by WriteModuleHead and must follow it directly. The service type is
// passed as a plain byte so that a test can also write a value the enumeration does not have.
void WriteModuleTail(core::TQvWriter& AW, uint8_t AServiceType) {
  AW.Write(&AServiceType, 1);
  AW.WriteString(u"p");
  AW.WriteBoolean(true);
  AW.WriteString(u"d");
  AW.WriteInteger(5);
  AW.WriteString(u"path");
}

// The list may hold fewer or more entries than there are slots. Entries fill the large slot first
// and then the small one, and a slot without an entry becomes the null identifier.
TEST_F(ModuleDescriptors, ABitmapListFillsAtMostTwoSlots) {
  const vcl::TGUID third = vcl::GuidOf("{AAAAAAAA-2222-3333-4444-555555555555}");
  const struct {
    std::vector<vcl::TGUID> entries;
    vcl::TGUID large, small;
  } cases[] = {
      {{}, vcl::GUID_NULL, vcl::GUID_NULL},
      {{kLarge}, kLarge, vcl::GUID_NULL},
      {{kLarge, kSmall}, kLarge, kSmall},
      {{kLarge, kSmall, third}, kLarge, kSmall},  // the surplus is skipped, the rest still read
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    SeedStream(u"\\APP_MODULES\\B", [&](core::TQvWriter& AW) {
      WriteModuleHead(AW, cases[i].entries);
      WriteModuleTail(AW, 2);
    });
    TQvAppModulDescriptor d(Ctx());
    ASSERT_TRUE(d.Open(u"B", TQvTypeOpen::toReadOnly));
    EXPECT_EQ(d.GetBitmap(bkLarge), cases[i].large);
    EXPECT_EQ(d.GetBitmap(bkSmall), cases[i].small);
    // The path is the last field of the stream. It reads back correctly only if the reader
    // consumed the list up to its end mark, third entry included; otherwise all later fields would
    // be shifted.
    EXPECT_EQ(d.DefaultPath(), u"path");
  }
}

TEST_F(ModuleDescriptors, DamagedModuleStreamsAreReadErrors) {
  const std::function<void(core::TQvWriter&)> cases[] = {
      [](core::TQvWriter& AW) {  // no list where the bitmaps belong
        AW.WriteInteger(24);
        AW.WriteInteger(1);
        AW.WriteString(u"x");
      },
      [](core::TQvWriter& AW) {  // an unknown service type
        WriteModuleHead(AW, {});
        // The service type 2 is accepted in the bitmap list test, so 3 alone makes this otherwise
        // complete stream fail.
        WriteModuleTail(AW, 3);
      },
      [](core::TQvWriter& AW) { WriteModuleHead(AW, {kLarge}); },  // cut short
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    SeedStream(u"\\APP_MODULES\\D", cases[i]);
    TQvAppModulDescriptor d(Ctx());
    // The damage has to surface as an exception. A result of false would not pass here, so a
    // caller can tell a damaged module from one that cannot be opened.
    EXPECT_ANY_THROW(d.Open(u"D", TQvTypeOpen::toReadOnly));
  }
}

TEST_F(ModuleDescriptors, ASiteIsStoredUnderItsPackedClass) {
  {
    TQvSiteDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(kModuleDescriptorClass, TQvTypeOpen::toWriteOnly));
    w.SetBitmap(bkLarge, kLarge);
    w.SetCaption(u"Místo");
    w.SetVisible(true);
    w.SetDefaultPage(u"Strana");
    w.SetPrivileges(u"RW");
    w.SetDefaultPosition(4);
    w.SetDefaultPath(u"P");
    w.Flush();
  }
  FStore->SetRoot(TQvRootKey::ROOT);
  ASSERT_NE(FStore->Find(u"\\SITES\\" + kModuleDescriptorPacked), nullptr);
  TQvSiteDescriptor r(Ctx());
  ASSERT_TRUE(r.Open(kModuleDescriptorClass, TQvTypeOpen::toReadOnly));
  // The writer never set a class identifier, so this value comes from the one given to Open. The
  // site is found by its class, where a module is found by its name.
  EXPECT_EQ(r.ClassID(), kModuleDescriptorClass);
  EXPECT_EQ(r.GetBitmap(bkLarge), kLarge);
  EXPECT_EQ(r.Caption(), u"Místo");
  EXPECT_TRUE(r.Visible());
  EXPECT_EQ(r.DefaultPage(), u"Strana");
  EXPECT_EQ(r.Privileges(), u"RW");
  EXPECT_EQ(r.DefaultPosition(), 4);
  EXPECT_EQ(r.DefaultPath(), u"P");

  // a key without data clears the site's own fields too
  FStore->Seed(TQvRootKey::ROOT, u"\\SITES\\" + qrl::QRLGuid::Pack(kSmall), u"Other", 1);
  // The same descriptor moves on to another site without being closed, so whatever it read from
  // the first one has to be gone.
  ASSERT_TRUE(r.Open(kSmall, TQvTypeOpen::toReadOnly));
  EXPECT_FALSE(r.Visible());
  EXPECT_EQ(r.Privileges(), u"");
  EXPECT_EQ(r.DefaultPosition(), 0);
  EXPECT_EQ(r.GetBitmap(bkLarge), vcl::GUID_NULL);
}

TEST_F(ModuleDescriptors, ModulesAndSitesHaveLanguageCopiesTheProductNot) {
  {
    TQvAppModulDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(u"M", TQvTypeOpen::toWriteOnly));
    w.SetCaption(u"Faktury");
    w.Flush();
    w.Close();
    // OpenParams takes the full key, which lets this thread, not registered as a foreign client,
    // write the English copy directly.
    ASSERT_TRUE(w.OpenParams(TQvTypeOpen::toWriteOnly, TQvRootKey::ROOT, u"\\LANG\\en\\APP_MODULES\\M"));
    w.SetCaption(u"Invoices");
    w.Flush();
  }
  // Clients are registered per thread, so the English client gets a thread of its own and the
  // test's thread stays native.
  std::thread([&] {
    CFxNonNativeClient::SetClientLanguage(u"en");
    NonNativeClientsEnabled = true;
    TQvAppModulDescriptor r(Ctx());
    // EXPECT is used instead of ASSERT because a fatal failure would return from the lambda and
    // skip the lines that switch foreign languages off and delete the client.
    EXPECT_TRUE(r.Open(u"M", TQvTypeOpen::toReadOnly));
    EXPECT_EQ(r.Caption(), u"Invoices");
    NonNativeClientsEnabled = false;
    TQvSiteDescriptor site(Ctx());
    // The thread is still registered as English although the switch is off again. Opening a site
    // or a bitmap for writing then throws, while the product, which has no language copies, opens.
    EXPECT_ANY_THROW(site.Open(kModuleDescriptorClass, TQvTypeOpen::toWriteOnly));
    TQvBitmapDescriptor bitmap(Ctx());
    EXPECT_ANY_THROW(bitmap.Open(kModuleDescriptorClass, TQvTypeOpen::toWriteOnly));
    TQvAboutRqDescriptor about(Ctx());
    EXPECT_TRUE(about.Open(TQvTypeOpen::toWriteOnly));
    CFxNonNativeClient::DeleteClient();
  }).join();
}

// ---- bitmaps ----

TEST_F(ModuleDescriptors, ImagesAreStoredAsTheirSizeAndBytes) {
  // The sizes are 0, 5 and 300: no image at all, a size that fits in one byte, and one that needs
  // two.
  const struct {
    vcl::TBytes image;
  } cases[] = {{{}}, {{0x00, 0x00, 0x01, 0x00, 0xFF}}, {vcl::TBytes(300, 0xAB)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.image.size());
    {
      TQvBitmapDescriptor w(Ctx());
      ASSERT_TRUE(w.Open(kModuleDescriptorClass, TQvTypeOpen::toWriteOnly));
      w.Data().Clear();
      if (!c.image.empty()) w.Data().WriteBuffer(c.image.data(), static_cast<vcl::Int64>(c.image.size()));
      w.Flush();
    }
    const vcl::TBytes stored = StoredData(u"\\BITMAPS\\" + kModuleDescriptorPacked);
    vcl::TBytes expected = {0x02, 83, 0x02, 2};
    const auto n = static_cast<vcl::Integer>(c.image.size());
    // 127 is the largest number a signed byte holds. The size 300 = 0x012C is therefore stored as
    // 03 2C 01, while 5 is stored as 02 05. The image bytes follow without a tag.
    if (n <= 127)
      expected.insert(expected.end(), {0x02, static_cast<uint8_t>(n)});
    else
      expected.insert(expected.end(), {0x03, static_cast<uint8_t>(n & 0xFF), static_cast<uint8_t>(n >> 8)});
    expected.insert(expected.end(), c.image.begin(), c.image.end());
    EXPECT_EQ(stored, expected);

    TQvBitmapDescriptor r(Ctx());
    // Leftover bytes must be replaced, not added to: if they stayed, the image of 5 bytes would be
    // read as 8.
    r.Data().WriteBuffer("old", 3);
    ASSERT_TRUE(r.Open(kModuleDescriptorClass, TQvTypeOpen::toReadOnly));
    ASSERT_EQ(r.Data().Size(), n);
    vcl::TBytes read(c.image.size());
    r.Data().SetPosition(0);
    if (n) r.Data().ReadBuffer(read.data(), n);
    EXPECT_EQ(read, c.image);
  }
}

TEST_F(ModuleDescriptors, AnImageSizeBeyondTheStoredBytesIsAReadError) {
  // Three bytes follow the size. The cases are a negative size, one byte more than is there, and a
  // size far beyond the stream.
  for (vcl::Integer size : {-1, 4, 1 << 30}) {
    SCOPED_TRACE(size);
    SeedStream(u"\\BITMAPS\\" + kModuleDescriptorPacked, [&](core::TQvWriter& AW) {
      AW.WriteInteger(83);
      AW.WriteInteger(2);
      AW.WriteInteger(size);
      AW.Write("abc", 3);
    });
    TQvBitmapDescriptor d(Ctx());
    EXPECT_ANY_THROW(d.Open(kModuleDescriptorClass, TQvTypeOpen::toReadOnly));
  }
}

TEST_F(ModuleDescriptors, AnImageBecomesAnIconDirectlyOrThroughTheBitmapConversion) {
  // The first bytes decide the path: 00 00 01 00 starts an icon and "BM" a bitmap. The third image
  // is neither, and it is the one that versions 1 and 2 treat differently.
  const vcl::TBytes ico = {0x00, 0x00, 0x01, 0x00, 0x01};
  const vcl::TBytes bmp = {'B', 'M', 0x10, 0x20};
  const vcl::TBytes other = {0x89, 'P', 'N', 'G'};
  const struct {
    vcl::Integer version;
    vcl::TBytes image;
    bool fromBitmap;
  } cases[] = {
      {2, ico, false}, {2, bmp, true}, {2, other, false},  // version 2: only the bitmap signature converts
      {1, ico, false}, {1, bmp, true}, {1, other, true},   // version 1: anything but an icon converts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.version << " " << int(c.image[0]));
    SeedStream(u"\\BITMAPS\\" + kModuleDescriptorPacked, [&](core::TQvWriter& AW) {
      AW.WriteInteger(83);
      // The version goes into the stream because the conversion follows the version that was read,
      // not the one the descriptor writes today.
      AW.WriteInteger(c.version);
      AW.WriteInteger(static_cast<vcl::Integer>(c.image.size()));
      AW.Write(c.image.data(), static_cast<vcl::Int64>(c.image.size()));
    });
    TQvBitmapDescriptor d(Ctx());
    ASSERT_TRUE(d.Open(kModuleDescriptorClass, TQvTypeOpen::toReadOnly));
    d.Data().SetPosition(3);  // wherever the stream stood, the whole image counts
    TIcon icon;
    d.GetDataAsIcon(&icon);
    EXPECT_EQ(icon.FromBitmap(), c.fromBitmap);
    // The icon holds the image bytes unchanged on both paths; FromBitmap alone tells which path
    // was taken.
    EXPECT_EQ(icon.Image(), c.image);
  }
  // A missing target is refused with an assertion, even on a descriptor that was never opened.
  TQvBitmapDescriptor d(Ctx());
  EXPECT_THROW(d.GetDataAsIcon(nullptr), vcl::EAssertionFailed);
}

// An icon or a bitmap loads from the rest of any stream: one that learns its end only by reading (a
// decompression stream) gives all its bytes; a position before the beginning gives none.
TEST(DescriptorGraphics, AnIconTakesTheRestOfAnyStream) {
  const vcl::TBytes image{0, 0, 1, 0, 1, 0, 16, 16};
  vcl::TBytesStream plain(image), packed;
  qrl::QRLZLibFunc::Compress(&plain, &packed, 0, 2);
  // Compress has just written to this stream, so it is rewound for the decompression to start at
  // the first packed byte.
  packed.SetPosition(0);
  qrl::TQRLZDecompressionStream unpacked(packed);
  TIcon icon;
  icon.LoadFromStream(unpacked);
  EXPECT_EQ(icon.Image(), image);
  vcl::TBytesStream before(image);
  // With 8 bytes and this position, size minus position would be 2^63 + 7, more than vcl::Int64
  // can hold. The remaining length must not be worked out by plain subtraction.
  before.SetPosition(std::numeric_limits<vcl::Int64>::min() + 1);
  // The icon still holds the image loaded above, so the empty result also shows that a load with
  // nothing to read replaces the old content.
  icon.LoadFromStream(before);
  EXPECT_EQ(icon.Image(), vcl::TBytes());
}

// ---- product information ----

TEST_F(ModuleDescriptors, TheProductIsStoredDirectlyBelowTheTop) {
  {
    TQvAboutRqDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(TQvTypeOpen::toWriteOnly));
    w.SetVersion(u"28.1");
    w.SetSystem(u"Qorva");
    w.SetLocalization(u"CZ");
    w.SetUserLang(u"cs");
    w.SetDB(u"Firebird");
    w.SetSystemID(12);
    w.SetLine(3);
    // A quarter is exact in binary, so the date can be compared with EXPECT_EQ without a
    // tolerance.
    w.SetDateOfRelease(45000.25);
    w.Flush();
  }
  FStore->SetRoot(TQvRootKey::ROOT);
  ASSERT_NE(FStore->Find(u"\\ABOUTRQ"), nullptr);
  TQvAboutRqDescriptor r(Ctx());
  ASSERT_TRUE(r.Open(TQvTypeOpen::toReadOnly));
  EXPECT_EQ(r.ReadVersion(), 6);
  EXPECT_EQ(r.Version(), u"28.1");
  EXPECT_EQ(r.System(), u"Qorva");
  EXPECT_EQ(r.Localization(), u"CZ");
  EXPECT_EQ(r.UserLang(), u"cs");
  EXPECT_EQ(r.DB(), u"Firebird");
  EXPECT_EQ(r.SystemID(), 12);
  EXPECT_EQ(r.Line(), 3);
  EXPECT_EQ(r.DateOfRelease(), 45000.25);
  // Delete works from a descriptor opened for reading and removes the key itself, not just its
  // data.
  EXPECT_TRUE(r.Delete());
  FStore->SetRoot(TQvRootKey::ROOT);
  EXPECT_EQ(FStore->Find(u"\\ABOUTRQ"), nullptr);
}

TEST_F(ModuleDescriptors, OlderProductLayoutsReadWhatTheyHold) {
  // What happens to a field the layout lacks depends on the field. In version 1 the database stays
  // "kept" and the date stays 7, as set before Open, but the system goes from 5 to -1 and the line
  // from 5 to 0.
  const struct {
    vcl::Integer version;
    const char16_t* db;
    vcl::Integer systemID, line;
    vcl::TDateTime date;
  } cases[] = {
      {1, u"kept", -1, 0, 7},         // four texts only
      {2, u"DB", -1, 0, 7},           // and the database
      {3, u"kept", 33, 0, 7},         // the system instead of the database
      {4, u"DB", 33, 0, 7},           // both
      {5, u"DB", 33, 9, 7},           // and the line
      {6, u"DB", 33, 9, 44000.5},     // and the release date
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    SeedStream(u"ABOUTRQ", [&](core::TQvWriter& AW) {
      AW.WriteInteger(86);
      AW.WriteInteger(c.version);
      for (const char16_t* s : {u"V", u"S", u"L", u"U"}) AW.WriteString(s);
      // The layouts do not simply grow: version 3 has the system but not the database that version
      // 2 had. Testing for version 2 and above would put a text where version 3 expects a number.
      if (c.version == 2 || c.version >= 4) AW.WriteString(u"DB");
      if (c.version >= 3) AW.WriteInteger(33);
      if (c.version >= 5) AW.WriteInteger(9);
      if (c.version >= 6) {
        // The date is a type tag followed by the eight raw bytes of the double.
        AW.WriteValue(vcl::TValueType::vaDate);
        const double date = 44000.5;
        AW.Write(&date, sizeof date);
      }
    });
    TQvAboutRqDescriptor d(Ctx());
    d.SetDB(u"kept");
    d.SetSystemID(5);
    d.SetLine(5);
    d.SetDateOfRelease(7);
    ASSERT_TRUE(d.Open(TQvTypeOpen::toReadOnly));
    EXPECT_EQ(d.Version(), u"V");
    EXPECT_EQ(d.UserLang(), u"U");
    EXPECT_EQ(d.DB(), String(c.db));
    EXPECT_EQ(d.SystemID(), c.systemID);
    EXPECT_EQ(d.Line(), c.line);
    EXPECT_EQ(d.DateOfRelease(), c.date);
  }
}

TEST_F(ModuleDescriptors, AProductKeyWithoutDataHasNoSystem) {
  // Without any data the date is reset to 0, unlike in the older layouts above, where a missing
  // date leaves the earlier value in place. The system becomes -1, because 0 would not say that
  // there is none.
  FStore->Seed(TQvRootKey::ROOT, u"ABOUTRQ", u"Other", 1);
  TQvAboutRqDescriptor d(Ctx());
  d.SetVersion(u"x");
  d.SetSystemID(4);
  d.SetLine(4);
  d.SetDateOfRelease(4);
  ASSERT_TRUE(d.Open(TQvTypeOpen::toReadOnly));
  EXPECT_EQ(d.Version(), u"");
  EXPECT_EQ(d.SystemID(), -1);
  EXPECT_EQ(d.Line(), 0);
  EXPECT_EQ(d.DateOfRelease(), 0);
}

}  // namespace
}  // namespace backend
