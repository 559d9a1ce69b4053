// Persistence and class descriptors: their keys and stored layouts, older layouts, the action lists,
// the extra fields of a table and the look-ups of a class's table.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "backend/BOSwitches.h"
#include "backend/NonNativeClient.h"
#include "backend/PersistDescriptor.h"
#include "backend/ReposDoubles.h"
#include "backend/ServiceFactory.h"
#include "base/Rtti.h"
#include "base/Utf.h"
#include "runtime/QRLGuid.h"

namespace backend {
namespace {

using test::TComStorageDouble;
using test::TMemoryStore;
using test::TSharedFactoryDouble;
using test::TStoragePoolDouble;
using vcl::String;

// The tests store their classes and modules under this identifier. Its packed text, kPacked, is
// the name of the key.
const vcl::TGUID kClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
const vcl::TGUID kConnection = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");

// Two separate stores stand behind the one context: FStore answers for the local storage pool,
// FShared for the service factory. A test can therefore look into either store directly and see
// which storage a descriptor used.
class PersistDescriptors : public test::DescriptorUnitsTest {
 protected:
  PersistDescriptors() {
    // The default member initialisers have run by now, so both stores and the pool exist. The
    // context is then given them as extensions, each registered under the IID of the interface it
    // answers for.
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    auto internals = vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvApplicationContextInternals>();
    internals->RegisterExtension(LocalStorageSource::IID, FPool);
    internals->RegisterExtension(BackendServiceFactory::IID, vcl::New<TSharedFactoryDouble>(FShared));
  }
  ~PersistDescriptors() override {
    CFxNonNativeClient::DeleteClient();
    vcl::IPtr<qrl::IQvApplicationContext>(FCtx).As<qrl::IQvDisposable>()->Dispose();
  }
  TQvCustomDescriptor::TAppContext Ctx() { return vcl::IPtr<qrl::IQvApplicationContext>(FCtx); }

  /// Stores "Data" of AKey as an object stream written by AWrite (class number and data).
  void SeedStream(const String& AKey, const std::function<void(core::TQvWriter&)>& AWrite) {
    // The stream goes straight into the store, past the storage doubles, so no descriptor takes
    // part and no call is logged. A second call for the same key replaces the earlier "Data"
    // value.
    FStore->SeedStream(TQvRootKey::ROOT, AKey, u"Data", AWrite);
  }

  // FStore has to be declared before FPool, whose initialiser uses it. Both hold the same shared
  // store, so what a descriptor writes through the pool can be found here at once.
  std::shared_ptr<TMemoryStore> FStore = std::make_shared<TMemoryStore>();
  std::shared_ptr<TMemoryStore> FShared = std::make_shared<TMemoryStore>();
  vcl::IPtr<TStoragePoolDouble> FPool = vcl::New<TStoragePoolDouble>(FStore);
  vcl::IPtr<qrl::TQvApplicationContext> FCtx;
};

// Computed from kClass when the program starts, so it must stay below kClass: within one source
// file such constants are initialised in the order of their definitions.
const String kPacked = qrl::QRLGuid::Pack(kClass);

// ---- persistence classes ----

TEST_F(PersistDescriptors, ASQLClassIsStoredUnderItsPackedGuidAndReadBackWhole) {
  {
    // The writer never calls Flush: its data has to be in the store once the BeginUpdate/EndUpdate
    // pair and the writer's scope have ended. The block also makes sure that the reader below gets
    // nothing from the writer's memory.
    TQvPersistSQLClassDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(kClass, TQvTypeOpen::toWriteOnly));
    w.BeginUpdate();
    w.SetCmdUpdate(u"UPDATE T SET A=:A");
    w.SetCmdSelect(u"SELECT * FROM T");
    w.SetCmdInsert(u"INSERT INTO T");
    w.SetCmdDelete(u"DELETE FROM T");
    w.SetCmdAllIDs(u"SELECT ID FROM T");
    w.SetName(u"Třída");
    w.SetTableName(u"T");
    w.SetTableConstraint(u"A > 0");
    w.SetCmdClassAction(3, u"EXECUTE PROCEDURE P3");
    w.SetCmdClassActionName(3, u"Přepočet");
    w.SetCmdObjectAction(12, u"UPDATE T SET B=1");
    w.EndUpdate();
  }
  // Find looks in the store's current root, which the descriptor's storage may have moved, so the
  // root is selected again before the look-up.
  FStore->SetRoot(TQvRootKey::ROOT);
  ASSERT_NE(FStore->Find(u"\\PERSISTENCE\\CLASSES\\" + kPacked), nullptr);

  TQvPersistSQLClassDescriptor r(Ctx());
  ASSERT_TRUE(r.Open(kClass, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(r.GuidID(), kClass);
  // Layout 3 is the one written now. It holds the name, the table name and the table constraint
  // that the layouts 1 and 2 lack wholly or in part.
  EXPECT_EQ(r.ReadVersion(), 3);
  EXPECT_EQ(r.CmdUpdate(), u"UPDATE T SET A=:A");
  EXPECT_EQ(r.CmdSelect(), u"SELECT * FROM T");
  EXPECT_EQ(r.CmdInsert(), u"INSERT INTO T");
  EXPECT_EQ(r.CmdDelete(), u"DELETE FROM T");
  EXPECT_EQ(r.CmdAllIDs(), u"SELECT ID FROM T");
  EXPECT_EQ(r.Name(), u"Třída");
  EXPECT_EQ(r.TableName(), u"T");
  EXPECT_EQ(r.TableConstraint(), u"A > 0");
  EXPECT_EQ(r.GetCmdClassAction(3), u"EXECUTE PROCEDURE P3");
  EXPECT_EQ(r.GetCmdClassActionName(3), u"Přepočet");
  EXPECT_EQ(r.GetCmdObjectAction(12), u"UPDATE T SET B=1");
  // Action 12 exists but was never given a name, which reads as an empty text. The text of an
  // action that does not exist raises instead.
  EXPECT_EQ(r.GetCmdObjectActionName(12), u"");
  EXPECT_EQ(r.ClassActions().Count(), 1);
  EXPECT_EQ(r.ObjectActions().Count(), 1);
  // A second read replaces the lists instead of adding to them.
  r.Refresh();
  EXPECT_EQ(r.ClassActions().Count(), 1);
}

TEST_F(PersistDescriptors, OlderSQLClassLayoutsLeaveTheFieldsTheyLackAsTheyWere) {
  // Layout 1 ends after the two action lists and layout 2 adds the name. Neither holds a table
  // name or a constraint.
  const struct {
    vcl::Integer version;
    bool hasName, hasTable;
  } cases[] = {{1, false, false}, {2, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.version);
    // The second pass writes under the same key and value name, so it replaces the stream of
    // layout 1 with that of layout 2.
    SeedStream(u"\\PERSISTENCE\\CLASSES\\" + kPacked, [&](core::TQvWriter& AW) {
      core::TQvParameters classActions, objectActions;
      classActions.NewFromDataType(core::dtString, u"1")->SetAsString(u"A1");
      // The order is fixed: class number, layout version, five statements from update to all IDs,
      // class actions, object actions, then the texts that the layout has. A value left out or
      // moved would shift all those after it.
      AW.WriteInteger(77);
      AW.WriteInteger(c.version);
      for (const char16_t* s : {u"U", u"S", u"I", u"D", u"ALL"}) AW.WriteString(s);
      AW.WriteObject(classActions);
      AW.WriteObject(objectActions);
      if (c.hasName) AW.WriteString(u"stored name");
    });
    TQvPersistSQLClassDescriptor d(Ctx());
    // Set before the key is opened, so that a field left alone can be told from one that was
    // cleared or read. With layout 2, for example, the name becomes "stored name" while the table
    // name stays "KEPT".
    d.SetName(u"kept name");
    d.SetTableName(u"KEPT");
    d.SetTableConstraint(u"kept");
    ASSERT_TRUE(d.Open(kClass, TQvTypeOpen::toReadOnly));
    EXPECT_EQ(d.ReadVersion(), c.version);
    EXPECT_EQ(d.CmdUpdate(), u"U");
    EXPECT_EQ(d.CmdAllIDs(), u"ALL");
    EXPECT_EQ(d.GetCmdClassAction(1), u"A1");
    EXPECT_EQ(d.Name(), c.hasName ? u"stored name" : u"kept name");
    EXPECT_EQ(d.TableName(), u"KEPT");
    EXPECT_EQ(d.TableConstraint(), u"kept");
  }
}

TEST_F(PersistDescriptors, MissingActionsRaiseWithTheClassAndTheNumber) {
  TQvPersistSQLClassDescriptor d(Ctx());
  // The descriptor is not opened in this test. It gets its identifier only because the error
  // messages quote it.
  d.SetID(kPacked);
  d.SetCmdClassAction(5, u"SQL5");
  d.SetCmdClassActionName(5, u"Pět");
  d.SetCmdClassAction(5, u"");  // removes the action and its name
  EXPECT_EQ(d.ClassActions().Count(), 0);
  EXPECT_EQ(d.GetCmdClassActionName(5), u"");
  // The calls are wrapped in functions so that they run inside the try block below and not while
  // the table is built. Class action 5 was removed above; object action -2 was never set. The two
  // lists have error codes of their own, 2801 and 2802.
  const struct {
    std::function<String()> call;
    vcl::Integer code;
    String message;
  } cases[] = {
      {[&] { return d.GetCmdClassAction(5); }, 2801, u"Neexistující akce třídy " + kPacked + u" (5)"},
      {[&] { return d.GetCmdObjectAction(-2); }, 2802, u"Neexistující akce objektu " + kPacked + u" (-2)"},
  };
  for (const auto& c : cases) {
    try {
      c.call();
      // Reached only when the call returned normally. Without this line a missing error would let
      // the test pass, as the checks stand in the catch block.
      ADD_FAILURE() << "no error";
    } catch (const core::QvError& e) {
      EXPECT_EQ(e.ErrorCode(), c.code);
      EXPECT_EQ(e.Message(), c.message);
      EXPECT_EQ(e.Severity(), core::esFatal);
    }
  }
}

// Text and name may be set in either order. Setting one creates the action if need be and leaves
// the other part as it is.
TEST_F(PersistDescriptors, NamingAMissingActionCreatesItWithAnEmptyText) {
  TQvPersistSQLClassDescriptor d(Ctx());
  d.SetCmdClassActionName(7, u"Sedm");
  EXPECT_EQ(d.GetCmdClassAction(7), u"");
  EXPECT_EQ(d.GetCmdClassActionName(7), u"Sedm");
  d.SetCmdClassActionName(7, u"");  // the name goes, the action stays
  EXPECT_EQ(d.GetCmdClassActionName(7), u"");
  // An action is a parameter named by its number, here "7", and its name lives in that parameter's
  // own list. Clearing the name takes the entry out of the list instead of storing an empty text,
  // hence the count of 0.
  EXPECT_EQ(d.ClassActions().ParamByName(u"7")->AsList()->Count(), 0);
  EXPECT_EQ(d.GetCmdClassAction(7), u"");
  d.SetCmdObjectActionName(8, u"Osm");
  d.SetCmdObjectAction(8, u"SQL8");  // the text keeps the name
  EXPECT_EQ(d.GetCmdObjectActionName(8), u"Osm");
  EXPECT_EQ(d.GetCmdObjectAction(8), u"SQL8");
  EXPECT_EQ(d.ClassActions().Count(), 1);  // the two lists are separate
  EXPECT_EQ(d.ObjectActions().Count(), 1);
}

TEST_F(PersistDescriptors, AKeyWithoutDataClearsEveryField) {
  // The key exists but holds no "Data" value. Opening it succeeds and empties the fields, unlike
  // an older layout, which leaves the fields it lacks untouched.
  FStore->Seed(TQvRootKey::ROOT, u"\\PERSISTENCE\\CLASSES\\" + kPacked, u"Other", 1);
  TQvPersistSQLClassDescriptor d(Ctx());
  // Every field checked below gets a value first; a new descriptor might be empty anyway and the
  // test would prove nothing.
  d.SetCmdSelect(u"x");
  d.SetName(u"x");
  d.SetTableConstraint(u"x");
  d.SetCmdObjectAction(1, u"x");
  ASSERT_TRUE(d.Open(kClass, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(d.CmdSelect(), u"");
  EXPECT_EQ(d.Name(), u"");
  EXPECT_EQ(d.TableConstraint(), u"");
  EXPECT_EQ(d.ObjectActions().Count(), 0);
}

// A refresh has to read the whole stream before it changes a field. The damaged stream still holds
// five readable statements, so a descriptor that took them over one by one would show "new" in
// CmdUpdate after the failure.
TEST_F(PersistDescriptors, ARefreshOfDamagedDataKeepsWhatWasRead) {
  const String key = u"\\PERSISTENCE\\CLASSES\\" + kPacked;
  // One tag fills all the texts of a stream, so that any mixture of old and new data shows in the
  // checks.
  const auto seed = [&](const char16_t* ATag, bool AWhole) {
    SeedStream(key, [&](core::TQvWriter& AW) {
      core::TQvParameters classActions, objectActions;
      classActions.NewFromDataType(core::dtString, u"1")->SetAsString(ATag);
      AW.WriteInteger(77);
      AW.WriteInteger(3);
      for (int i = 0; i < 5; ++i) AW.WriteString(ATag);
      if (!AWhole) return;  // the stream ends after the statements
      AW.WriteObject(classActions);
      AW.WriteObject(objectActions);
      for (int i = 0; i < 3; ++i) AW.WriteString(ATag);
    });
  };
  seed(u"old", true);
  TQvPersistSQLClassDescriptor d(Ctx());
  ASSERT_TRUE(d.Open(kClass, TQvTypeOpen::toReadOnly));
  seed(u"new", false);
  // Only the fact that the refresh raises is checked, not the type of the error. The descriptor
  // has to stay open and keep its old content afterwards.
  EXPECT_ANY_THROW(d.Refresh());
  EXPECT_TRUE(d.IsOpen());
  EXPECT_EQ(d.CmdUpdate(), u"old");
  EXPECT_EQ(d.CmdAllIDs(), u"old");
  EXPECT_EQ(d.GetCmdClassAction(1), u"old");
  EXPECT_EQ(d.Name(), u"old");
  EXPECT_EQ(d.ReadVersion(), 3);
}

TEST_F(PersistDescriptors, TheNullGuidIsNeverRead) {
  // A key named by the null GUID's packed text exists, but a descriptor without an identifier reads
  // nothing and keeps its fields.
  SeedStream(u"\\PERSISTENCE\\MODULES\\" + qrl::QRLGuid::Pack(vcl::GUID_NULL), [](core::TQvWriter& AW) {
    // A module's stream holds the class number, the layout version, the code and the name. If it
    // were read, Code would be 9 and ReadVersion 1 instead of the 4 and 0 expected below.
    AW.WriteInteger(84);
    AW.WriteInteger(1);
    AW.WriteInteger(9);
    AW.WriteString(u"stored");
  });
  TQvPersistModuleDescriptor d(Ctx());
  d.SetCode(4);
  // Opening reports success although nothing is read, so the result alone does not tell whether a
  // key was behind it.
  EXPECT_TRUE(d.Open(vcl::GUID_NULL, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(d.Code(), 4);
  EXPECT_EQ(d.ReadVersion(), 0);
}

TEST_F(PersistDescriptors, TableLookUpsAnswerFromTheDescriptorOrNothing) {
  {
    TQvPersistSQLClassDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(kClass, TQvTypeOpen::toWriteOnly));
    w.SetTableName(u"ORDERS");
    w.SetTableConstraint(u"KIND = 1");
    w.Flush();
  }
  // Both variables start with a text that is stored nowhere, which shows that the look-up really
  // filled them.
  String table = u"old", constraint = u"old";
  EXPECT_TRUE(TQvPersistSQLClassIterator::GetPersistTableAndConstraint(Ctx(), kClass, table, constraint));
  EXPECT_EQ(table, u"ORDERS");
  EXPECT_EQ(constraint, u"KIND = 1");
  table.clear();
  // This look-up takes the packed text of the identifier, where the one above takes the GUID
  // itself.
  EXPECT_TRUE(TQvPersistSQLClassIterator::GetPersistTable(Ctx(), kPacked, table));
  EXPECT_EQ(table, u"ORDERS");
  EXPECT_EQ(TQvPersistSQLClassIterator::GetTableNameForPersistCLSID(Ctx(), kClass), u"ORDERS");

  const vcl::TGUID other = vcl::GuidOf("{99999999-2222-3333-4444-555555555555}");
  // For an unknown class the look-up answers false and also empties both variables, so a caller
  // that ignores the result does not go on with an earlier table.
  table = u"old", constraint = u"old";
  EXPECT_FALSE(TQvPersistSQLClassIterator::GetPersistTableAndConstraint(Ctx(), other, table, constraint));
  EXPECT_EQ(table, u"");
  EXPECT_EQ(constraint, u"");
  // The null GUID, and a malformed text that unpacks to it, name no class.
  EXPECT_FALSE(TQvPersistSQLClassIterator::GetPersistTable(Ctx(), u"not a packed guid", table));
  EXPECT_FALSE(TQvPersistSQLClassIterator::GetPersistTableAndConstraint(Ctx(), vcl::GUID_NULL, table, constraint));
  // This form has no success flag; an empty name is its answer for an unknown class.
  EXPECT_EQ(TQvPersistSQLClassIterator::GetTableNameForPersistCLSID(Ctx(), other), u"");
}

TEST_F(PersistDescriptors, TheIteratorListsTheStoredClassesWithoutCreatingTheFolder) {
  {
    TQvPersistSQLClassIterator empty(Ctx());
    // Asking for the names makes the iterator read the folder. The look-up below then shows that
    // reading did not create it.
    EXPECT_EQ(empty.Names().Count(), 0);
    FStore->SetRoot(TQvRootKey::ROOT);
    EXPECT_EQ(FStore->Find(u"\\PERSISTENCE\\CLASSES"), nullptr);
  }
  const vcl::TGUID second = vcl::GuidOf("{99999999-2222-3333-4444-555555555555}");
  // Opening for writing and flushing is enough to make a key, even with no field set.
  for (const vcl::TGUID& id : {kClass, second}) {
    TQvPersistSQLClassDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(id, TQvTypeOpen::toWriteOnly));
    w.Flush();
  }
  TQvPersistSQLClassIterator it(Ctx());
  EXPECT_EQ(it.DescriptorClass(), TQvPersistSQLClassDescriptor::StaticClass());
  ASSERT_EQ(it.Names().Count(), 2);
  // The names are those of the keys, that is the packed GUIDs. The store lists keys in the order
  // in which they were made, so kClass comes first.
  EXPECT_EQ(it.Names().Strings(0), kPacked);
  EXPECT_EQ(it.Names().Strings(1), qrl::QRLGuid::Pack(second));
}

// An iterator over "\TEST\ITEMS" whose descriptors count how many of them are alive.
class TCountingIterator : public TQvCustomDescriptorIterator {
 public:
  // One counter serves all iterators and all tests. A descriptor that outlived its test would
  // upset the counts of the next one, which is why several tests end by expecting 0.
  static inline int sAlive = 0;
  class TCounted : public TQvPersistSQLClassDescriptor {
   public:
    explicit TCounted(TAppContext AAppContext) : TQvPersistSQLClassDescriptor(std::move(AAppContext)) { ++sAlive; }
    ~TCounted() override { --sAlive; }
  };
  // TCounted declares no class of its own, so StaticClass gives that of its base. It is the
  // factory that makes the iterator build TCounted objects, both the kept and the uncached ones,
  // and so lets them be counted.
  explicit TCountingIterator(TAppContext AAppContext)
      : TQvCustomDescriptorIterator(std::move(AAppContext), TCounted::StaticClass(), DescriptorFactory<TCounted>(),
                                    u"\\TEST\\ITEMS") {}
  using TQvCustomDescriptorIterator::RootRepository;
  /// Runs as LoadNames starts (a failure of the read).
  std::function<void()> BeforeRead;

 protected:
  // BeforeRead runs first, so an error it raises leaves FNames untouched. The folder is opened
  // without creating it; when that fails, no names are fetched.
  void LoadNames() override {
    if (BeforeRead) BeforeRead();
    if (RootRepository().OpenKey(Key(), false)) RootRepository().GetKeyNames(*FNames);
  }
};

TEST_F(PersistDescriptors, TheIteratorKeepsOneDescriptorAndListsEachNameOnce) {
  TCountingIterator it(Ctx());
  EXPECT_EQ(it.Count(), 0);
  TQvCustomDescriptor* a = it.NewItem(u"A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(it.ItemByName(u"A"), a);
  EXPECT_NE(it.NewItem(u"B"), nullptr);
  EXPECT_EQ(TCountingIterator::sAlive, 1);  // A's descriptor went when B's came
  EXPECT_NE(it.NewItem(u"A"), nullptr);      // the key exists: the name is not added again
  EXPECT_EQ(it.Count(), 2);
  EXPECT_EQ(it.ItemByName(u"missing"), nullptr);
  {
    // The caller owns an uncached descriptor. While it lives there are two, this one and the one
    // the iterator keeps for A; the end of the block frees it.
    auto kept = it.GetUncachedDescriptor(u"B");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(TCountingIterator::sAlive, 2);
  }
  EXPECT_FALSE(it.DeleteItem(u"never"));
  EXPECT_EQ(it.Count(), 2);
  EXPECT_TRUE(it.DeleteItem(u"a"));  // the names compare without case
  // The names are read from the store again, which shows that A's key is really gone and not just
  // its entry in the list. No descriptor is kept afterwards.
  it.Refresh();
  EXPECT_EQ(it.Count(), 1);
  EXPECT_EQ(it.Names().Strings(0), u"B");
  EXPECT_EQ(TCountingIterator::sAlive, 0);

  // CreateRepository fills an empty pointer only. Given one that already owns a repository it
  // raises instead of replacing it.
  std::unique_ptr<TQvRepository> assigned = std::make_unique<TQvRepository>(Ctx(), true);
  EXPECT_THROW(it.CreateRepository(assigned), ERepositoryAlreadyAssigned);

  TCountingIterator fresh(Ctx());
  EXPECT_TRUE(fresh.DeleteAllKey());  // before any other use
  TCountingIterator after(Ctx());
  EXPECT_EQ(after.Count(), 0);
}

// A descriptor cached for a name whose key is then deleted (on its own or with the whole folder)
// is not handed out for that name any more: the key is gone, so the iterator answers null, and a key
// made anew under the name gets a descriptor of its own.
TEST_F(PersistDescriptors, TheIteratorHandsOutNoDescriptorOfADeletedKey) {
  for (const bool wholeFolder : {false, true}) {
    SCOPED_TRACE(wholeFolder ? "the folder deleted" : "the item deleted");
    TCountingIterator it(Ctx());
    TQvCustomDescriptor* a = it.NewItem(u"A");
    ASSERT_NE(a, nullptr);
    // The item was made as "A" and is deleted as "a", so the kept descriptor has to be found
    // without regard to case as well. From here on the pointer a must not be used.
    EXPECT_TRUE(wholeFolder ? it.DeleteAllKey() : it.DeleteItem(u"a"));
    EXPECT_EQ(it.ItemByName(u"A"), nullptr);
    EXPECT_NE(it.NewItem(u"A"), nullptr);
    // Exactly one descriptor is alive, that of the key made anew. A count of 2 would mean that the
    // old one was still held.
    EXPECT_EQ(TCountingIterator::sAlive, 1);
    // The store outlives the iterator, so the key made in this pass is removed before the next one
    // starts.
    it.DeleteAllKey();
  }
  EXPECT_EQ(TCountingIterator::sAlive, 0);
}

// A delete the repository refuses (or fails on, its connection lost) leaves the iterator as it was:
// the name stays listed and the descriptor handed out for it stays the one for that name.
TEST_F(PersistDescriptors, ARefusedDeleteLeavesTheNamesAndTheDescriptor) {
  const struct {
    const char* What;
    bool (*Delete)(TCountingIterator&);
  } cases[] = {{"DeleteItem", [](TCountingIterator& AIt) { return AIt.DeleteItem(u"a"); }},
               {"DeleteAllKey", [](TCountingIterator& AIt) { return AIt.DeleteAllKey(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TCountingIterator it(Ctx());
    // B is made first on purpose: the iterator keeps only the latest descriptor, so A's is the one
    // still held when the pointer is compared below.
    ASSERT_NE(it.NewItem(u"B"), nullptr);
    TQvCustomDescriptor* a = it.NewItem(u"A");
    ASSERT_NE(a, nullptr);
    // Switched on only around the one delete under test. The deletion at the end of the pass has
    // to succeed, or its keys would be left for the next case.
    FStore->RefuseDelete = true;
    EXPECT_FALSE(c.Delete(it));
    FStore->RefuseDelete = false;
    EXPECT_EQ(it.Count(), 2);
    EXPECT_EQ(it.ItemByName(u"A"), a) << "the descriptor of the name still there is the one handed out";
    EXPECT_EQ(TCountingIterator::sAlive, 1);
    EXPECT_TRUE(it.DeleteAllKey());
  }
  EXPECT_EQ(TCountingIterator::sAlive, 0);
}

// Reading the names may fail (the connection to the repository lost): the names are read again at
// the next use instead of the iterator going on without them.
TEST_F(PersistDescriptors, ANamesReadThatFailsIsTriedAgain) {
  {
    // This iterator only fills the folder with two keys. The iterators under test start without
    // having read any names.
    TCountingIterator writer(Ctx());
    writer.NewItem(u"A");
    writer.NewItem(u"B");
  }
  const struct {
    const char* What;
    bool ReadBefore;
    void (*Read)(TCountingIterator&);
  } cases[] = {{"the first use", false, [](TCountingIterator& AIt) { AIt.Count(); }},
               {"Refresh", true, [](TCountingIterator& AIt) { AIt.Refresh(); }}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    TCountingIterator it(Ctx());
    // For the Refresh case the names are read once beforehand, so the failure meets an iterator
    // that already holds a list. In the other case it meets one that has none.
    if (c.ReadBefore) ASSERT_EQ(it.Count(), 2);
    it.BeforeRead = [] { throw vcl::Exception(u"spojení ztraceno"); };
    EXPECT_THROW(c.Read(it), vcl::Exception);
    it.BeforeRead = nullptr;
    // The failed read must not count as done. This call reads the names again and finds A and B.
    EXPECT_EQ(it.Count(), 2);
    EXPECT_NE(it.NewItem(u"C"), nullptr);
    // Two names from the second read and C make 3. A larger number would mean that names read
    // twice were added twice.
    EXPECT_EQ(it.Count(), 3) << "a name is listed once";
    // Removes C again, as the next case expects to find just two names.
    EXPECT_TRUE(it.DeleteItem(u"C"));
  }
}

// An item is one sub-key of the folder: a name that is empty or a path (the folder itself, a key
// above it or below another item) names no item, and nothing is made, handed out or listed for it.
TEST_F(PersistDescriptors, ANameThatIsNoSubKeyNamesNoItem) {
  TCountingIterator it(Ctx());
  ASSERT_NE(it.NewItem(u"A"), nullptr);
  // The store would accept such names as paths: "A\B" would reach a key below the item A, and ".."
  // is an ordinary key name to it. The iterator itself has to turn them away.
  for (const char16_t* name : {u"", u"\\TEST", u"\\TEST\\ITEMS", u"A\\B", u"..\\OTHER"}) {
    SCOPED_TRACE(vcl::StringToUtf8(name));
    EXPECT_EQ(it.NewItem(name), nullptr);
    EXPECT_EQ(it.ItemByName(name), nullptr);
    EXPECT_EQ(it.GetUncachedDescriptor(name), nullptr);
    EXPECT_FALSE(it.DeleteItem(name));
    EXPECT_EQ(it.Count(), 1);
  }
  EXPECT_EQ(TCountingIterator::sAlive, 1) << "only A's descriptor was made";
  // Reading the names afresh compares the list with the store, so a key made without being listed
  // would show up here.
  it.Refresh();
  EXPECT_EQ(it.Count(), 1) << "no key was made below the folder";
  EXPECT_TRUE(it.DeleteAllKey());
}

// A folder that cannot be opened holds no items: adding, asking for or deleting one touches nothing,
// where it used to act on the keys at the top of the repository.
TEST_F(PersistDescriptors, TheIteratorOfAFolderThatCannotBeOpenedActsOnNothing) {
  FStore->SetRoot(TQvRootKey::ROOT);
  ASSERT_TRUE(FStore->Open(u"\\OTHER", true));  // a key at the top that a slip would reach
  // The store checks each step of a path, so refusing "\TEST" also stops "\TEST\ITEMS", even when
  // missing keys may be created.
  FStore->Refused.insert(u"\\TEST");
  TCountingIterator it(Ctx());
  EXPECT_EQ(it.NewItem(u"A"), nullptr);
  EXPECT_EQ(it.Count(), 0);
  // A key of this name does exist at the top. A null answer shows that the look-up did not fall
  // back to the key that happened to be current.
  EXPECT_EQ(it.ItemByName(u"OTHER"), nullptr);
  EXPECT_EQ(it.GetUncachedDescriptor(u"OTHER"), nullptr);
  EXPECT_FALSE(it.DeleteItem(u"A"));
  EXPECT_EQ(TCountingIterator::sAlive, 0);
  FStore->SetRoot(TQvRootKey::ROOT);
  // Had the failed opening been ignored, NewItem would have made A at the top of the repository.
  EXPECT_EQ(FStore->Find(u"\\A"), nullptr);
  EXPECT_NE(FStore->Find(u"\\OTHER"), nullptr);
}

// ---- class registrations and modules ----

TEST_F(PersistDescriptors, AClassRegistrationIsStoredAndItsPropertiesArePublished) {
  {
    TQvClassDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(kClass, TQvTypeOpen::toWriteOnly));
    w.BeginUpdate();
    w.SetRemote(TQvComObjectRemote::corRemoteSingle);
    w.SetDescription(u"Popis");
    w.SetName(u"Faktura");
    // The path is stored relative to the folder of the first file. "C:\Qorva" is common to both,
    // ignoring case, so one step up from "Bin" and then "Lib\Sub" give "..\Lib\Sub\faktura.dll".
    w.SetRelativePath(u"C:\\Qorva\\Bin\\qorva.exe", u"c:\\qorva\\Lib\\Sub\\faktura.dll");
    w.EndUpdate();
  }
  FStore->SetRoot(TQvRootKey::ROOT);
  ASSERT_NE(FStore->Find(u"\\CLASSES_ROOT\\" + kPacked), nullptr);
  TQvClassDescriptor r(Ctx());
  ASSERT_TRUE(r.Open(kClass, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(r.Remote(), TQvComObjectRemote::corRemoteSingle);
  EXPECT_EQ(r.Description(), u"Popis");
  EXPECT_EQ(r.Name(), u"Faktura");
  EXPECT_EQ(r.RelativePath(), u"..\\Lib\\Sub\\faktura.dll");

  core::TQvParameters crate;
  // The properties come out as named texts: the identifier in its packed form and the remote mode
  // as the name of its constant.
  r.ExportProperties(&crate);
  EXPECT_EQ(crate.ParamAsString(u"ID", u""), kPacked);
  EXPECT_EQ(crate.ParamAsString(u"Remote", u""), u"corRemoteSingle");
  EXPECT_EQ(crate.ParamAsString(u"Description", u""), u"Popis");
  EXPECT_EQ(crate.ParamAsString(u"Name", u""), u"Faktura");
  EXPECT_EQ(crate.ParamAsString(u"RelativePath", u""), u"..\\Lib\\Sub\\faktura.dll");
}

TEST_F(PersistDescriptors, AnUnknownRemoteModeIsADamagedStream) {
  SeedStream(u"\\CLASSES_ROOT\\" + kPacked, [](core::TQvWriter& AW) {
    AW.WriteInteger(80);
    AW.WriteInteger(1);
    // This is the place of the remote mode, and 7 is not one the descriptor accepts. Opening has
    // to raise, and the mode stays corLocal instead of taking the number over.
    AW.WriteInteger(7);
    for (const char16_t* s : {u"d", u"n", u"p"}) AW.WriteString(s);
  });
  TQvClassDescriptor d(Ctx());
  EXPECT_ANY_THROW(d.Open(kClass, TQvTypeOpen::toReadOnly));
  EXPECT_EQ(d.Remote(), TQvComObjectRemote::corLocal);
}

TEST(PersistRelativePath, FoldersComparedIgnoringCaseAndOtherDrivesKept) {
  // From "C:\A\B" to "C:\D\E" only the drive is common, so two steps up are followed by "D\E". For
  // network paths the server and share take the part of the drive: when they differ, the full path
  // is kept.
  const struct {
    const char16_t *base, *full, *expected;
  } cases[] = {
      {u"C:\\A\\B\\x.exe", u"C:\\A\\B\\y.dll", u"y.dll"},
      {u"C:\\A\\B\\x.exe", u"c:\\a\\b\\C\\y.dll", u"C\\y.dll"},
      {u"C:\\A\\B\\x.exe", u"C:\\A\\y.dll", u"..\\y.dll"},
      {u"C:\\A\\B\\x.exe", u"C:\\D\\E\\y.dll", u"..\\..\\D\\E\\y.dll"},
      {u"C:\\A\\x.exe", u"D:\\A\\y.dll", u"D:\\A\\y.dll"},
      {u"\\\\srv\\share\\A\\x.exe", u"\\\\SRV\\Share\\B\\y.dll", u"..\\B\\y.dll"},
      {u"\\\\srv\\share\\A\\x.exe", u"\\\\other\\share\\A\\y.dll", u"\\\\other\\share\\A\\y.dll"},
  };
  // The expected text is turned into a String, since comparing with the bare pointer would not be
  // the same check for every type.
  for (const auto& c : cases) EXPECT_EQ(ExtractRelativePath(c.base, c.full), String(c.expected));
}

TEST_F(PersistDescriptors, AModuleIsStoredWithoutLanguageCopies) {
  {
    TQvPersistModuleDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(kClass, TQvTypeOpen::toWriteOnly));
    w.SetCode(42);
    w.SetName(u"Modul");
    w.Flush();
  }
  // A foreign-language client reads and writes modules in the key itself.
  std::thread([&] {
    CFxNonNativeClient::SetClientLanguage(u"en");
    // The language copy exists but has no "Data". If the descriptor read it, its fields would come
    // out empty, so the 42 and "Modul" below can only come from the key itself.
    FStore->Seed(TQvRootKey::ROOT, u"\\LANG\\en\\PERSISTENCE\\MODULES\\" + kPacked, u"Other", 1);
    TQvPersistModuleDescriptor r(Ctx());
    EXPECT_TRUE(r.Open(kClass, TQvTypeOpen::toReadOnly));
    EXPECT_EQ(r.Code(), 42);
    EXPECT_EQ(r.Name(), u"Modul");
    TQvPersistModuleDescriptor w(Ctx());
    // Opening for writing succeeds for this client too, whereas a class registration refuses it in
    // the next test.
    EXPECT_TRUE(w.Open(kClass, TQvTypeOpen::toWriteOnly));
    CFxNonNativeClient::DeleteClient();
  }).join();
}

TEST_F(PersistDescriptors, AForeignClientReadsClassesFromTheLanguageCopyAndMayNotWriteThem) {
  {
    TQvClassDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(kClass, TQvTypeOpen::toWriteOnly));
    w.SetName(u"Faktura");
    w.Flush();
  }
  // The two keys hold different names, "Faktura" in the original and "Invoice" in the copy, so the
  // name read tells which key was used.
  SeedStream(u"\\LANG\\en\\CLASSES_ROOT\\" + kPacked, [](core::TQvWriter& AW) {
    AW.WriteInteger(80);
    AW.WriteInteger(1);
    AW.WriteInteger(0);
    for (const char16_t* s : {u"Description", u"Invoice", u""}) AW.WriteString(s);
  });
  // The client's language is set and dropped within the thread. The join at the end keeps the
  // test, and with it the fixture that the function refers to, in place until the thread is done.
  std::thread([&] {
    CFxNonNativeClient::SetClientLanguage(u"en");
    NonNativeClientsEnabled = true;
    TQvClassDescriptor r(Ctx());
    EXPECT_TRUE(r.Open(kClass, TQvTypeOpen::toReadOnly));
    EXPECT_EQ(r.Name(), u"Invoice");
    // Reading is checked with the switch on, the refusal to open for writing with it off.
    NonNativeClientsEnabled = false;
    TQvClassDescriptor w(Ctx());
    EXPECT_ANY_THROW(w.Open(kClass, TQvTypeOpen::toWriteOnly));
    CFxNonNativeClient::DeleteClient();
  }).join();
}

// ---- extra fields ----

TEST_F(PersistDescriptors, ExtraFieldsLiveInTheSharedStorageUnderTheUpperCaseTableName) {
  const String key = u"\\PERSISTENCE\\CONNECTIONS\\" + qrl::QRLGuid::Pack(kConnection) + u"\\EXTRAFIELDS\\ORDERS";
  EXPECT_EQ(TQvBOExtraFieldsDescriptor::KeyOf(kConnection, u"Orders"), key);
  {
    TQvBOExtraFieldsDescriptor w(Ctx());
    ASSERT_TRUE(w.Open(kConnection, u"Orders", TQvTypeOpen::toWriteOnly));
    EXPECT_EQ(w.TableName(), u"ORDERS");
    EXPECT_EQ(w.ConnectionID(), kConnection);
    w.BeginUpdate();
    w.BOExtraFields().NewFromDataType(core::dtString, u"A");
    w.BOExtraFields().NewFromDataType(core::dtInteger, u"B");
    w.EndUpdate();
  }
  // Each store has a current root of its own, so both are set before the look-ups. The key must be
  // in the shared store and absent from the local one.
  FShared->SetRoot(TQvRootKey::ROOT);
  ASSERT_NE(FShared->Find(key), nullptr);
  FStore->SetRoot(TQvRootKey::ROOT);
  EXPECT_EQ(FStore->Find(key), nullptr);

  TQvBOExtraFieldsDescriptor r(Ctx());
  // Written as "Orders" and read as "orders": both lead to the key ORDERS, because the table name
  // is put in upper case.
  ASSERT_TRUE(r.Open(kConnection, u"orders", TQvTypeOpen::toReadOnly));
  ASSERT_EQ(r.BOExtraFields().Count(), 2);
  EXPECT_EQ(r.BOExtraFields().GetParam(1)->DataType(), core::dtInteger);
  // The given text stands before every field, the first included, so the result can be appended to
  // a field list that is already there. FieldsForUpdate begins with a comma for the same use.
  EXPECT_EQ(r.FieldsAssociatedBy(u","), u",A,B");
  EXPECT_EQ(r.FieldsAssociatedBy(u", T."), u", T.A, T.B");
  EXPECT_EQ(r.FieldsForUpdate(), u",A=:A,B=:B");

  // No table names none: the extra fields of the connection's tables stay.
  EXPECT_FALSE(r.Delete(kConnection, u""));
  FShared->SetRoot(TQvRootKey::ROOT);
  EXPECT_NE(FShared->Find(key), nullptr);
  EXPECT_TRUE(r.Delete(kConnection, u"Orders"));
  FShared->SetRoot(TQvRootKey::ROOT);
  EXPECT_EQ(FShared->Find(key), nullptr);
}

TEST_F(PersistDescriptors, ExtraFieldsOfNoTableOrNoConnectionAreNotRead) {
  TQvBOExtraFieldsDescriptor none(Ctx());
  // Without fields the result is empty and has no stray separator, so appending it changes
  // nothing.
  EXPECT_EQ(none.FieldsAssociatedBy(u","), u"");
  EXPECT_EQ(none.FieldsForUpdate(), u"");
  for (const auto& [connection, table] :
       {std::pair{kConnection, String(u"  ")}, std::pair{vcl::GUID_NULL, String(u"ORDERS")}}) {
    // A value is placed under the very key that KeyOf gives for the pair. If the descriptor went
    // on to read it, the field KEPT would not be left alone.
    FShared->Seed(TQvRootKey::ROOT, TQvBOExtraFieldsDescriptor::KeyOf(connection, table), u"Data", 1);
    TQvBOExtraFieldsDescriptor d(Ctx());
    d.BOExtraFields().NewFromDataType(core::dtString, u"KEPT");
    EXPECT_TRUE(d.Open(connection, table, TQvTypeOpen::toReadOnly));
    EXPECT_EQ(d.BOExtraFields().Count(), 1);
  }
}

}  // namespace
}  // namespace backend
