// Repository descriptors: opening, reading and writing their key, update brackets, the repository
// object's life, foreign-language copies, parameter-based descriptors and exporting properties.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "backend/BOSwitches.h"
#include "backend/Descriptor.h"
#include "backend/NonNativeClient.h"
#include "backend/ReposDoubles.h"
#include "backend/ServiceFactory.h"
#include "base/Rtti.h"
#include "base/Utf.h"

namespace backend {
namespace {

using test::TComStorageDouble;
using test::TMemoryStore;
using test::TStoragePoolDouble;
using vcl::String;

// The ID ties the class to the persistent class registry for the length of the suite;
// SetUpTestSuite registers the class under it and TearDownTestSuite takes the class out again.
constexpr vcl::Integer kThingClassID = 9901;

/// A version-streamed descriptor with two fields of its own.
class TThingDescriptor : public TQvVersionStreamedDescriptor {
  VCL_CLASS(TThingDescriptor, TQvVersionStreamedDescriptor)
 public:
  using TQvVersionStreamedDescriptor::TQvVersionStreamedDescriptor;
  // Only Name and Count travel through the stream. Cleared records a call, while ForeignCopies and
  // Root are switches a test sets before Open, because they influence which key is opened.
  String Name;
  vcl::Integer Count = 0;
  bool Cleared = false;
  bool ForeignCopies = false;
  TQvRootKey Root = TQvRootKey::ROOT;

  // The base part comes first, then Name, then Count, exactly as WriteData puts them out. A field
  // added to one method has to be added at the same place in the other, or the values after it are
  // misread.
  void ReadData(core::TQvReader& R) override {
    TQvVersionStreamedDescriptor::ReadData(R);
    Name = R.ReadString();
    Count = R.ReadInteger();
  }
  void WriteData(core::TQvWriter& W) const override {
    TQvVersionStreamedDescriptor::WriteData(W);
    W.WriteString(Name);
    W.WriteInteger(Count);
  }
  bool SupportsNonNativeClient() override { return ForeignCopies; }

 protected:
  // The descriptor's key is this prefix, a backslash and the identifier: opening T1 works on
  // \THINGS\T1.
  String GetDescriptorKey() const override { return u"\\THINGS"; }
  TQvRootKey GetRootKey() const override { return Root; }
  vcl::Integer GetVersion() const override { return 3; }
  // Only notes that it was called and leaves Name and Count alone, so a test can tell the cleared
  // path from a read that happened to yield empty values.
  void ClearData() override { Cleared = true; }
};


// Each test gets a fresh store, pool and context. Descriptors built on the same context reach the
// same FStore through the pool, which is how one descriptor reads what another wrote and how a
// test can inspect the result directly.
class Descriptors : public ::testing::Test {
 protected:
  // The thing class is registered before the descriptor unit is initialized, and TearDownTestSuite
  // undoes these two steps in reverse order.
  static void SetUpTestSuite() {
    core::InitializeParamsUnit();
    core::RegisterPersistentClass(kThingClassID, TThingDescriptor::StaticClass());
    InitializeBackendDescriptorUnit();
  }
  static void TearDownTestSuite() {
    FinalizeBackendDescriptorUnit();
    core::UnRegisterPersistentClass(TThingDescriptor::StaticClass());
  }
  Descriptors() {
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    // The pool is offered to descriptors as a context extension under the storage source's IID, so
    // no test has to hand a storage to a descriptor. FPool already exists here, since member
    // initializers run before the constructor body.
    vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        LocalStorageSource::IID, FPool);
  }
  ~Descriptors() override {
    // The client language belongs to the thread, not to the fixture, so it is dropped here;
    // otherwise a language set by one test would still hold in the next one on the same thread.
    CFxNonNativeClient::DeleteClient();
    vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvDisposable>()->Dispose();
  }
  // Compares whole entries, so the text must name both the operation and the key: "WriteValuesEx
  // \THINGS\T1" does not count writes to any other key.
  int CallsOf(const String& ACall) {
    return static_cast<int>(std::count(FStore->Calls.begin(), FStore->Calls.end(), ACall));
  }
  /// Writes a thing through a descriptor of its own.
  void Store(const String& AID, const String& AName, vcl::Integer ACount) {
    // A failed ASSERT leaves only this helper, not the calling test, which then goes on without
    // the stored thing. The data is written by EndUpdate, so the fields must be set before it.
    TThingDescriptor d(FCtx);
    ASSERT_TRUE(d.Open(AID, TQvTypeOpen::toWriteOnly));
    d.BeginUpdate();
    d.Name = AName;
    d.Count = ACount;
    d.EndUpdate();
  }

  // The declaration order matters: FPool is built from FStore and therefore has to come after it.
  std::shared_ptr<TMemoryStore> FStore = std::make_shared<TMemoryStore>();
  vcl::IPtr<TStoragePoolDouble> FPool = vcl::New<TStoragePoolDouble>(FStore);
  vcl::IPtr<qrl::TQvApplicationContext> FCtx;
};

TEST_F(Descriptors, AMissingKeyOpensForReadingAsClosedWithoutAnIdentifier) {
  TThingDescriptor d(FCtx);
  EXPECT_FALSE(d.Open(u"NONE", TQvTypeOpen::toReadOnly));
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.ID(), u"");
  EXPECT_EQ(d.DefaultKey(), u"");
}

TEST_F(Descriptors, WritingCreatesTheKeyAtTheOuterEndUpdateAndReadingGetsItBack) {
  TThingDescriptor w(FCtx);
  ASSERT_TRUE(w.Open(u"T1", TQvTypeOpen::toWriteOnly));
  EXPECT_EQ(w.ID(), u"T1");
  EXPECT_EQ(FStore->Find(u"\\THINGS\\T1"), nullptr);  // opening for writing touches nothing
  // The brackets nest. The depth goes 1, 2, 1, 0, and the single write happens on reaching 0,
  // which is why the count is still 0 after the first EndUpdate.
  w.BeginUpdate();
  w.BeginUpdate();
  w.Name = u"Věc";
  w.Count = 42;
  w.EndUpdate();
  EXPECT_EQ(CallsOf(u"WriteValuesEx \\THINGS\\T1"), 0);
  w.EndUpdate();
  EXPECT_EQ(CallsOf(u"WriteValuesEx \\THINGS\\T1"), 1);
  w.EndUpdate();  // unmatched: nothing
  EXPECT_EQ(CallsOf(u"WriteValuesEx \\THINGS\\T1"), 1);

  // Looks into the store without a descriptor: the streamed fields are not separate values but one
  // binary value named Data.
  FStore->SetRoot(TQvRootKey::ROOT);
  ASSERT_TRUE(FStore->Open(u"\\THINGS\\T1", false));
  EXPECT_EQ(FStore->Current().Value(u"Data")->Type, TQvStorageDataType::qvBinary);

  TThingDescriptor r(FCtx);
  ASSERT_TRUE(r.Open(u"T1", TQvTypeOpen::toReadOnly));
  EXPECT_EQ(r.Name, u"Věc");
  EXPECT_EQ(r.Count, 42);
  EXPECT_EQ(r.ReadVersion(), 3);
  EXPECT_FALSE(r.Cleared);
  // Emptying the field first proves that Refresh reads the storage again on the open descriptor
  // and does not merely keep what it held.
  r.Name.clear();
  r.Refresh();
  EXPECT_EQ(r.Name, u"Věc");
}

TEST_F(Descriptors, AKeyWithoutDataRefreshesIntoTheClearedState) {
  // The key exists but holds only the value Other. Open therefore succeeds, and with no Data to
  // stream from, the descriptor calls ClearData.
  FStore->Seed(TQvRootKey::ROOT, u"\\THINGS\\EMPTY", u"Other", 1);
  TThingDescriptor d(FCtx);
  EXPECT_TRUE(d.Open(u"EMPTY", TQvTypeOpen::toReadOnly));
  EXPECT_TRUE(d.IsOpen());
  EXPECT_TRUE(d.Cleared);
}

TEST_F(Descriptors, UpdateBracketsOnAReadOnlyDescriptorFail) {
  Store(u"R", u"r", 1);
  TThingDescriptor d(FCtx);
  ASSERT_TRUE(d.Open(u"R", TQvTypeOpen::toReadOnly));
  // One row per bracket call with the error expected from it. ADD_FAILURE is reached only when the
  // call returns without throwing.
  const struct {
    std::function<void()> call;
    vcl::Integer code;
    const char16_t* message;
  } cases[] = {{[&] { d.BeginUpdate(); }, 1801, u"TypeOpenInBeginUpdate"},
               {[&] { d.EndUpdate(); }, 1802, u"TypeOpenInEndUpdate"}};
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "no error";
    } catch (const core::QvError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), String(c.message));
      EXPECT_EQ(e.Severity(), core::esFatal);
    }
  }
}

// A refused write closes the descriptor. A closed descriptor has no key: writing it again (or one
// whose read found no key) must not put its data into whatever key the storage has current, the top
// of the root.
TEST_F(Descriptors, AWriteTheStorageRefusesClosesTheDescriptorWhichThenWritesNothing) {
  // The refusal is entered for the parent key, while the descriptor writes to \THINGS\X. Flush
  // reports nothing by exception; the caller learns of the failure from IsOpen turning false.
  FStore->Refused.insert(u"\\THINGS");
  TThingDescriptor d(FCtx);
  ASSERT_TRUE(d.Open(u"X", TQvTypeOpen::toWriteOnly));
  d.Flush();
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.DefaultKey(), u"");
  d.Name = u"znovu";
  d.Flush();
  d.BeginUpdate();
  d.EndUpdate();
  TThingDescriptor missing(FCtx);
  ASSERT_FALSE(missing.Open(u"NONE", TQvTypeOpen::toReadOnly));
  missing.Flush();
  TQvCustomDescriptor params(FCtx);
  // A parameter is needed here because a descriptor without parameters writes nothing anyway, and
  // the check would then pass without testing the missing key.
  params.Params().NewFromDataType(core::dtString, u"A")->SetAsString(u"a");
  params.Flush();
  // The trailing space is deliberate: a write with an empty key would be logged as the operation,
  // a space and nothing more.
  EXPECT_EQ(CallsOf(u"WriteValuesEx "), 0);
  FStore->SetRoot(TQvRootKey::ROOT);
  ASSERT_TRUE(FStore->Open(u"\\", false));
  EXPECT_TRUE(FStore->Current().Values.empty());
}

TEST_F(Descriptors, TheRepositoryObjectLivesOnlyWhileItIsUsed) {
  Store(u"L", u"l", 1);
  EXPECT_EQ(FPool->HandedOut, FPool->TakenBack);  // every repository object was freed again
  TThingDescriptor d(FCtx);
  // Both counters were just shown to be equal, so this one number serves as the starting point for
  // both. The two nested brackets and the Open between them add one to HandedOut, and TakenBack
  // follows only at the second EndRepository.
  const int before = FPool->HandedOut;
  d.BeginRepository();
  d.BeginRepository();
  ASSERT_TRUE(d.Open(u"L", TQvTypeOpen::toReadOnly));
  EXPECT_EQ(FPool->HandedOut, before + 1);  // one object for all of it
  d.EndRepository();
  EXPECT_EQ(FPool->TakenBack, before);
  d.EndRepository();
  EXPECT_EQ(FPool->TakenBack, before + 1);
  d.EndRepository();  // unmatched: nothing
  EXPECT_EQ(FPool->TakenBack, before + 1);
}

TEST_F(Descriptors, DeleteRemovesTheKeyAndLeavesTheDescriptorOpen) {
  Store(u"D", u"d", 1);
  TThingDescriptor d(FCtx);
  ASSERT_TRUE(d.Open(u"D", TQvTypeOpen::toReadOnly));
  EXPECT_TRUE(d.Delete(u"D"));
  EXPECT_TRUE(d.IsOpen());
  // A new descriptor is asked because d still reports itself open and so says nothing about
  // whether the key is gone.
  TThingDescriptor again(FCtx);
  EXPECT_FALSE(again.Open(u"D", TQvTypeOpen::toReadOnly));
}

// An identifier that is no key name names no descriptor: deleting it deletes nothing, where the key
// it makes would be the one holding every descriptor of the kind.
TEST_F(Descriptors, DeletingAnIdentifierThatIsNoKeyNameDeletesNothing) {
  Store(u"A", u"a", 1);
  Store(u"B", u"b", 2);
  TThingDescriptor d(FCtx);
  for (const char16_t* id : {u"", u"\\", u"\\A"}) {
    SCOPED_TRACE(vcl::StringToUtf8(id));
    EXPECT_FALSE(d.Delete(id));
    for (const char16_t* kept : {u"A", u"B"}) {
      // Both neighbours are reopened after each identifier, so a deletion that took the whole
      // \THINGS key would show at once, with the trace naming the identifier that caused it.
      TThingDescriptor again(FCtx);
      EXPECT_TRUE(again.Open(kept, TQvTypeOpen::toReadOnly)) << vcl::StringToUtf8(kept);
    }
  }
}

TEST_F(Descriptors, StorageErrorsWhileOpeningBecomeError1805NamingTheKey) {
  Store(u"E", u"e", 1);
  // Error 1711 passes through unchanged. Another code, such as 42, or a plain vcl exception is
  // wrapped as 1805, whose message is the key's line followed by the original text, and whose
  // severity becomes fatal even where the original was only serious.
  struct Case {
    std::function<void()> raise;
    vcl::Integer code;
    const char16_t* message;
  } cases[] = {
      {[] { throw core::QvError(1711, u"nesahat", core::esSerious); }, 1711, u"nesahat"},
      {[] { throw core::QvError(42, u"úložiště selhalo", core::esSerious); }, 1805,
       u"Nejde otevřít klíč \\THINGS\\E.\r\núložiště selhalo"},
      {[] { throw vcl::EInvalidOperation(u"zamčeno"); }, 1805, u"Nejde otevřít klíč \\THINGS\\E.\r\nzamčeno"},
  };
  for (const Case& c : cases) {
    FPool->Last = nullptr;
    TThingDescriptor d(FCtx);
    // The storage object has to exist before Open so that the failing hook can be set on it. The
    // bracket obtains it, which fills FPool->Last, and keeps it, so Open uses this same object.
    d.BeginRepository();
    FPool->Last->BeforeReadValuesEx = c.raise;
    try {
      d.Open(u"E", TQvTypeOpen::toReadOnly);
      ADD_FAILURE() << "no error";
    } catch (const core::QvError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), String(c.message));
      if (c.code == 1805) {
        EXPECT_EQ(e.Severity(), core::esFatal);
      }
    }
    // A read that broke off does not leave the descriptor open over what it had read.
    EXPECT_FALSE(d.IsOpen());
    EXPECT_EQ(d.DefaultKey(), u"");
    EXPECT_EQ(d.ID(), u"");
    d.EndRepository();
  }
}

TEST_F(Descriptors, AForeignLanguageClientReadsTheLanguageCopyWhenThereIsOne) {
  Store(u"F", u"česky", 1);
  Store(u"G", u"jen česky", 2);
  {
    // Open followed by OpenParams moves the descriptor to the copy's key before anything is
    // flushed, so the Czech original under \THINGS\F stays as Store wrote it.
    TThingDescriptor en(FCtx);
    ASSERT_TRUE(en.Open(u"F", TQvTypeOpen::toWriteOnly));
    // the copy is written by hand where the foreign client looks for it
    en.OpenParams(TQvTypeOpen::toWriteOnly, TQvRootKey::ROOT, u"\\LANG\\en\\THINGS\\F");
    en.Name = u"English";
    en.Flush();
  }
  CFxNonNativeClient::SetClientLanguage(u"en");
  NonNativeClientsEnabled = true;  // the object layer serves foreign clients in their language
  struct Case {
    const char16_t* id;
    bool foreignCopies;
    const char16_t* name;
    const char16_t* key;
  } cases[] = {
      {u"F", true, u"English", u"\\LANG\\en\\THINGS\\F"},
      {u"F", false, u"česky", u"\\THINGS\\F"},  // a descriptor without copies reads its own key
      {u"G", true, u"jen česky", u"\\THINGS\\G"},
  };
  for (const Case& c : cases) {
    TThingDescriptor d(FCtx);
    // Has to be set before Open, which chooses between the copy and the original. For G there is
    // no key under \LANG\en, so Open falls back to \THINGS\G and DefaultKey names the key really
    // used.
    d.ForeignCopies = c.foreignCopies;
    ASSERT_TRUE(d.Open(c.id, TQvTypeOpen::toReadOnly));
    EXPECT_EQ(d.Name, String(c.name));
    EXPECT_EQ(d.DefaultKey(), String(c.key));
  }
  // The fixture's destructor resets the client language but not this global switch, so the test
  // turns it off itself.
  NonNativeClientsEnabled = false;
  CFxNonNativeClient::DeleteClient();
  TThingDescriptor native(FCtx);
  // Supporting copies is not enough to get one: without a foreign client language the descriptor
  // reads its own key.
  native.ForeignCopies = true;
  ASSERT_TRUE(native.Open(u"F", TQvTypeOpen::toReadOnly));
  EXPECT_EQ(native.Name, u"česky");
}

TEST_F(Descriptors, AForeignLanguageClientMayNotWriteADescriptorWithCopies) {
  CFxNonNativeClient::SetClientLanguage(u"de");
  TThingDescriptor d(FCtx);
  d.ForeignCopies = true;
  // The refusal comes from Open, before any data could be set, and is wrapped as 1805 like a
  // storage error: first the key's line, then the reason with the class name.
  try {
    d.Open(u"W", TQvTypeOpen::toWriteOnly);
    ADD_FAILURE() << "no error";
  } catch (const core::QvError& e) {
    EXPECT_EQ(e.ErrorCode(), 1805);
    EXPECT_EQ(e.Message(), u"Nejde otevřít klíč \\THINGS\\W.\r\n"
                           u"Descriptor TThingDescriptor nepodporuje zápis v režimu cizojazyčného klienta");
  }
  EXPECT_FALSE(d.IsOpen());
  // The refused descriptor stays closed: its update bracket writes nothing.
  EXPECT_EQ(d.DefaultKey(), u"");
  EXPECT_EQ(d.ID(), u"");
  d.BeginUpdate();
  d.Name = u"cizí";
  d.EndUpdate();
  EXPECT_EQ(FStore->Find(u"\\THINGS\\W"), nullptr);
  // The client is still German; only the support for copies is switched off, and the same
  // descriptor may now write its own key.
  d.ForeignCopies = false;
  EXPECT_TRUE(d.Open(u"W", TQvTypeOpen::toWriteOnly));

  // copies are kept under ROOT only
  TThingDescriptor other(FCtx);
  other.ForeignCopies = true;
  other.Root = TQvRootKey::CURRENT_USER;
  EXPECT_THROW(other.Open(u"W", TQvTypeOpen::toReadOnly), core::QvError);
}

TEST(NonNativeClient, TheFirstForeignLanguageOfAThreadStays) {
  // "cs" counts as the native language and does not take the thread's place for a foreign one. So
  // "en" is the first foreign language, and the later "de" is ignored.
  CFxNonNativeClient::SetClientLanguage(u"cs");
  EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient());
  EXPECT_EQ(CFxNonNativeClient::ClientLanguage(), u"cs");
  CFxNonNativeClient::SetClientLanguage(u"en");
  CFxNonNativeClient::SetClientLanguage(u"de");
  EXPECT_TRUE(CFxNonNativeClient::IsNonNativeClient());
  NonNativeClientsEnabled = true;
  EXPECT_EQ(CFxNonNativeClient::ClientLanguage(), u"en");
  NonNativeClientsEnabled = false;
  // Starts as true so that the check passes only if the other thread really stored false. The join
  // makes it certain that the value is written before it is read.
  bool otherThread = true;
  std::thread([&] { otherThread = CFxNonNativeClient::IsNonNativeClient(); }).join();
  EXPECT_FALSE(otherThread);
  CFxNonNativeClient::DeleteClient();
  EXPECT_FALSE(CFxNonNativeClient::IsNonNativeClient());
  CFxNonNativeClient::DeleteClient();  // nothing to delete
}

// ---- parameter-based descriptors ----

TEST_F(Descriptors, ParametersAreWrittenAsOneValueEachWithTheirTypes) {
  TQvCustomDescriptor d(FCtx);
  EXPECT_TRUE(d.OpenParams(TQvTypeOpen::toWriteOnly, TQvRootKey::CURRENT_USER, u"\\P\\Q"));
  d.Flush();  // no parameters: nothing is written
  EXPECT_EQ(CallsOf(u"WriteValuesEx \\P\\Q"), 0);
  d.Params().NewFromDataType(core::dtString, u"Name")->SetAsString(u"Jméno");
  d.Params().NewFromDataType(core::dtInteger, u"Code")->SetAsInteger(7);
  d.Params().NewFromDataType(core::dtBoolean, u"On")->SetAsBoolean(true);
  d.Params().NewFromDataType(core::dtFloat, u"Ratio")->SetAsFloat(0.5);
  d.Params().NewFromDataType(core::dtCurrency, u"Price")->SetAsCurrency(vcl::Currency::FromScaled(12345));
  d.Params().NewFromDataType(core::dtDateTime, u"When")->SetAsDateTime(46000.25);
  // An empty bracket is enough to write: EndUpdate does not ask whether anything changed since
  // BeginUpdate.
  d.BeginUpdate();
  d.EndUpdate();
  EXPECT_EQ(CallsOf(u"WriteValuesEx \\P\\Q"), 1);

  FStore->SetRoot(TQvRootKey::CURRENT_USER);
  ASSERT_TRUE(FStore->Open(u"\\P\\Q", false));
  const std::pair<const char16_t*, TQvStorageDataType> expected[] = {
      {u"Name", TQvStorageDataType::qvString},    {u"Code", TQvStorageDataType::qvInteger},
      {u"On", TQvStorageDataType::qvBoolean},     {u"Ratio", TQvStorageDataType::qvFloat},
      {u"Price", TQvStorageDataType::qvCurrency}, {u"When", TQvStorageDataType::qvDateTime}};
  for (const auto& [name, type] : expected) {
    TMemoryStore::TValue* v = FStore->Current().Value(name);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Type, type);
  }
  EXPECT_EQ(FStore->Get(u"Name").AsString(), u"Jméno");
  EXPECT_EQ(FStore->Get(u"Price").AsCurrency(), 12345);

  // Close drops the parameters and also returns the root from CURRENT_USER to ROOT, so nothing of
  // the previous key carries over to the next opening.
  d.Close();
  EXPECT_EQ(d.Params().Count(), 0);
  EXPECT_FALSE(d.IsOpen());
  EXPECT_EQ(d.DefaultRoot(), TQvRootKey::ROOT);
}

// ---- exporting published properties ----

enum TShade { shLight, shDark };
// The names stand in the order of the enumerators, so shDark, value 1, is exported as the second
// text. The record is static because its address is handed to the property registration.
const vcl::TTypeInfo& ShadeInfo() {
  static const vcl::TTypeInfo info{vcl::tkEnumeration, u"TShade", {u"shLight", u"shDark"}, nullptr, nullptr};
  return info;
}

class TExportDescriptor : public TThingDescriptor {
  VCL_CLASS(TExportDescriptor, TThingDescriptor)
 public:
  using TThingDescriptor::TThingDescriptor;
  vcl::Integer FSize = 12;
  bool FVisible = true;
  TShade FShade = shDark;
  double FRatio = 1.5;
  String FTitle = u"Název";
  char16_t FMark = u'Ž';
  // The object pointers are borrowed: a test points them at its own locals, which must outlive the
  // export. Left null, they make ExportProperties raise an error.
  vcl::TStringList* FLines = nullptr;
  core::TQvParameters* FParam = nullptr;
  vcl::TObject* FOther = nullptr;
  vcl::Int64 FBig = 1;
};

class ExportProperties : public Descriptors {
 protected:
  // Hides the base's static method, so the base setup is called explicitly, and first. The order
  // of the Field calls is the order in which the parameters come out, after the leading ID.
  static void SetUpTestSuite() {
    Descriptors::SetUpTestSuite();
    vcl::TPublished<TExportDescriptor>()
        .Field(u"Size", &TExportDescriptor::FSize)
        .Field(u"Visible", &TExportDescriptor::FVisible)
        .Field(u"Shade", &TExportDescriptor::FShade, &ShadeInfo())
        .Field(u"Ratio", &TExportDescriptor::FRatio)
        .Field(u"Title", &TExportDescriptor::FTitle)
        .Field(u"Mark", &TExportDescriptor::FMark)
        .Field(u"Lines", &TExportDescriptor::FLines)
        .Field(u"Param", &TExportDescriptor::FParam)
        .Register();
    // FBig is declared in the base class, so the plain member pointer would have the base's type;
    // the cast makes it a member of the class being published.
    vcl::TPublished<TUnsupported>().Field(u"Big", static_cast<vcl::Int64 TUnsupported::*>(&TUnsupported::FBig)).Register();
    vcl::TPublished<TWithOther>()
        .Field(u"Other", static_cast<vcl::TObject* TWithOther::*>(&TWithOther::FOther))
        .Register();
  }
  static void TearDownTestSuite() {
    vcl::UnregisterPublished(TWithOther::StaticClass());
    vcl::UnregisterPublished(TUnsupported::StaticClass());
    vcl::UnregisterPublished(TExportDescriptor::StaticClass());
    Descriptors::TearDownTestSuite();
  }
  // Adds no members, only a class identity of its own, under which a property of an unsupported
  // type can be published without disturbing the exports of TExportDescriptor.
  class TUnsupported : public TExportDescriptor {
    VCL_CLASS(TUnsupported, TExportDescriptor)
   public:
    using TExportDescriptor::TExportDescriptor;
  };
  class TWithOther : public TExportDescriptor {
    VCL_CLASS(TWithOther, TExportDescriptor)
   public:
    using TExportDescriptor::TExportDescriptor;
  };
};

TEST_F(ExportProperties, EachKindBecomesItsParameter) {
  vcl::TStringList lines;
  lines.Add(u"a");
  lines.Add(u"b");
  core::TQvStringParameter param(u"p");
  param.SetAsString(u"v");
  TExportDescriptor d(FCtx);
  d.SetID(u"ID1");
  d.FLines = &lines;
  d.FParam = &param;
  core::TQvParameters crate;
  d.ExportProperties(&crate);
  // An empty text means that the text is not compared; those rows, at indexes 2, 4 and 8, are
  // checked by their typed values after the loop.
  const struct {
    const char16_t* name;
    core::TQvDataType type;
    String text;
  } expected[] = {
      {u"ID", core::dtString, u"ID1"},      {u"Size", core::dtInteger, u"12"},
      {u"Visible", core::dtBoolean, u""},   {u"Shade", core::dtString, u"shDark"},
      {u"Ratio", core::dtFloat, u""},       {u"Title", core::dtString, u"Název"},
      {u"Mark", core::dtString, u"Ž"},      {u"Lines", core::dtString, u"a\r\nb\r\n"},
      {u"Param", core::dtVarBytes, u""},
  };
  // Must be an ASSERT, since the loop below indexes expected by the crate's count and would run
  // past its end if there were more parameters.
  ASSERT_EQ(crate.Count(), static_cast<vcl::Integer>(std::size(expected)));
  for (vcl::Integer i = 0; i < crate.Count(); ++i) {
    const core::TQvParameter* p = crate.GetParam(i);
    EXPECT_EQ(p->Name(), String(expected[i].name));
    EXPECT_EQ(p->DataType(), expected[i].type);
    if (!expected[i].text.empty()) {
      EXPECT_EQ(p->AsString(), expected[i].text);
    }
  }
  EXPECT_TRUE(crate.GetParam(2)->AsBoolean());
  EXPECT_DOUBLE_EQ(crate.GetParam(4)->AsFloat(), 1.5);
  EXPECT_EQ(crate.GetParam(8)->AsBytes(), param.SaveToBytes());
}

TEST_F(ExportProperties, UnsupportedPropertiesRaiseAndKeepWhatWasAdded) {
  core::TQvParameters crate;
  TExportDescriptor d(FCtx);
  EXPECT_THROW(d.ExportProperties(nullptr), EDescriptorParamIsNil);
  try {
    d.ExportProperties(&crate);  // Lines holds nothing
    ADD_FAILURE() << "no error";
  } catch (const EDescriptorObjectDataTypeIsNil& e) {
    EXPECT_EQ(e.Message(), u"Objektová vlastnost Lines je nil!");
  }
  // The failed export is not rolled back: ID, Size, Visible, Shade, Ratio, Title and Mark were
  // added before Lines raised the error. That is why the crate is cleared before each further
  // attempt.
  EXPECT_EQ(crate.Count(), 7);  // ID to Mark

  vcl::TStringList lines;
  core::TQvStringParameter param;
  vcl::TObject plain;
  TWithOther other(FCtx);
  // Lines and Param are filled so that the export gets past them and fails at the property under
  // test.
  other.FLines = &lines;
  other.FParam = &param;
  other.FOther = &plain;
  crate.ClearMembers();
  try {
    other.ExportProperties(&crate);
    ADD_FAILURE() << "no error";
  } catch (const EDescriptorUnsupportedObjectDataType& e) {
    EXPECT_EQ(e.Message(), u"Typ TObject objektové vlastnosti Other není podporován!");
  }
  TUnsupported big(FCtx);
  big.FLines = &lines;
  big.FParam = &param;
  crate.ClearMembers();
  try {
    big.ExportProperties(&crate);
    ADD_FAILURE() << "no error";
  } catch (const EDescriptorUnsuportedDataType& e) {
    EXPECT_EQ(e.Message(), u"Properta Big je nepodporovaného typu!");
  }
  // The inherited properties come before the class's own: ID and the eight published by
  // TExportDescriptor make 9, and Big adds nothing.
  EXPECT_EQ(crate.Count(), 9);
}

}  // namespace
}  // namespace backend
