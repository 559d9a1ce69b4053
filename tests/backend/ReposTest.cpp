// Repository commands and messages: their wire forms, what each does to a session's repository, the
// stored password and the names the messages offer.
#include <gtest/gtest.h>

#include <algorithm>

#include "backend/BackendDoubles.h"
#include "backend/Repos.h"
#include "backend/ReposDoubles.h"
#include "core/Params.h"
#include "runtime/QALCrypt.h"
#include "runtime/QvHashSet.h"

namespace backend {
namespace {

using test::TMemoryStore;
using test::WireOfCmd;
using test::WireOfMsg;
using vcl::IPtr;
using vcl::String;
using vcl::Variant;
using Calls = std::vector<String>;
using Strings = std::vector<String>;

class TSessionDouble : public vcl::TInterfacedObject, public ISession {
  VCL_CLASS(TSessionDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, ISession)
 public:
  IPtr<ReposStorage> Storage;
  IPtr<vcl::IInterface> LockHost() override { return nullptr; }
  IPtr<IClientInfo> ClientInfo() override { return nullptr; }
  IPtr<ReposStorage> Repository() override { return Storage; }
  IPtr<vcl::IInterface> PersistConnection() override { return nullptr; }
};

// Context handed to each command by RunCmd. It holds one session for its whole life and carries no
// names or cache, so what a command does here depends only on its own fields and on the store
// behind the session.
class TContextDouble : public vcl::TInterfacedObject, public IContext {
  VCL_CLASS(TContextDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IContext)
 public:
  explicit TContextDouble(IPtr<ISession> ASession) : FSession(std::move(ASession)) {}
  IPtr<IEnv> Env() override { return backend::New::Empty(); }
  // The environment passed in is dropped and the same context comes back, so names added by a
  // command would not be seen here.
  IPtr<IContext> WithEnv(const IPtr<IEnv>&) override { return this; }
  IPtr<qrl::IQvHashSet<String>> Cache() override { return nullptr; }
  IPtr<ISession> Session() override { return FSession; }
  void ReleaseSession() override {}

 private:
  IPtr<ISession> FSession;
};

// Fixture in which commands run against an in-memory store. gtest builds a new instance for each
// test, so the store, session and context start afresh. Tests seed and inspect FStore directly,
// while commands reach the same store through the storage double held by the session.
class ReposCommands : public ::testing::Test {
 protected:
  // Runs once for the whole suite, unlike the two backend units below, which are set up and taken
  // down around each test.
  static void SetUpTestSuite() { core::InitializeParamsUnit(); }
  ReposCommands() {
    // The destructor finalizes these two in the reverse order; keep both places mirrored when a
    // unit is added.
    InitializeBackendTypesUnit();
    InitializeBackendReposUnit();
    // FStore and FSession already exist here, because default member initializers run before the
    // constructor body.
    FSession->Storage = vcl::New<test::TReposStorageDouble>(FStore);
  }
  ~ReposCommands() override {
    FinalizeBackendReposUnit();
    FinalizeBackendTypesUnit();
  }

  // Clears the call log before running, so FStore->Calls afterwards holds just what this one
  // command did. A check of the log therefore speaks of the last RunCmd, even when several
  // commands ran before it.
  IPtr<IMsg> RunCmd(const IPtr<ICmd>& ACmd) {
    FStore->Calls.clear();
    return ACmd->Run(FContext);
  }
  // Meant for commands that answer with a single value: the existence check, the read of one value
  // and the two password commands.
  Variant ValueOf(const IPtr<IMsg>& AMsg) { return AMsg.As<IValueMsg>()->Value(); }
  /// The value DATA of \SECURITY as it is stored.
  TMemoryStore::TValue* StoredPasswordValue() {
    // Looks into the store without running a command, but it does move the store's root and
    // current key. The pointer comes from the store's current key, so ask again after a command
    // that may rewrite the value. The result is null when the key cannot be opened.
    FStore->SetRoot(TQvRootKey::ROOT);
    if (!FStore->Open(u"\\SECURITY", false)) return nullptr;
    return FStore->Current().Value(u"DATA");
  }

  // The order of these three matters: members are initialized in order of declaration, and
  // FContext is built from FSession, so FSession has to stand before it.
  std::shared_ptr<TMemoryStore> FStore = std::make_shared<TMemoryStore>();
  IPtr<TSessionDouble> FSession = vcl::New<TSessionDouble>();
  IPtr<IContext> FContext = vcl::New<TContextDouble>(FSession);
};

// ---- wire forms ----

TEST_F(ReposCommands, WireForms) {
  const struct {
    String wire;
    const char16_t* expected;
  } cases[] = {
      {WireOfCmd(TGetReposKeysCmd::New(TQvRootKey::CLASSES_ROOT, {u"A", u"B"}, true, {u"Code", u"Name"})),
       u"S:TGetReposKeysCmd | I:3 | I:2 | S:A | S:B | B:1 | I:2 | S:Code | S:Name"},
      {WireOfCmd(TGetReposKeysCmd::New(TQvRootKey::ROOT, {}, false, {})),
       u"S:TGetReposKeysCmd | I:0 | I:0 | B:0 | I:0"},
      {WireOfCmd(TDeleteReposKeyCmd::New(TQvRootKey::CURRENT_USER, {u"A"}, u"K")),
       u"S:TDeleteReposKeyCmd | I:1 | I:1 | S:A | S:K"},
      {WireOfCmd(TReposValueExistsCmd::New(TQvRootKey::CURRENT_MACHINE, {}, u"V")),
       u"S:TReposValueExistsCmd | I:2 | I:0 | S:V"},
      {WireOfCmd(TGetReposValueNamesCmd::New(TQvRootKey::ROOT, {u"P"})), u"S:TGetReposValueNamesCmd | I:0 | I:1 | S:P"},
      {WireOfCmd(TGetReposValuesCmd::New(TQvRootKey::ROOT, {u"P"})), u"S:TGetReposValuesCmd | I:0 | I:1 | S:P"},
      {WireOfCmd(TReadReposValueCmd::New(TQvRootKey::ROOT, {u"P"}, u"V")),
       u"S:TReadReposValueCmd | I:0 | I:1 | S:P | S:V"},
      {WireOfCmd(TWriteReposValueCmd::New(TQvRootKey::ROOT, {u"P"}, u"V", Variant(5))),
       u"S:TWriteReposValueCmd | I:0 | I:1 | S:P | S:V | V:3:5"},
      {WireOfCmd(TDeleteReposValueCmd::New(TQvRootKey::ROOT, {}, u"V")), u"S:TDeleteReposValueCmd | I:0 | I:0 | S:V"},
      {WireOfCmd(TUpdateReposTimestampCmd::New()), u"S:TUpdateReposTimestampCmd"},
      {WireOfCmd(TVerifyPasswordCmd::New(u"tajne")), u"S:TVerifyPasswordCmd | S:tajne"},
      {WireOfCmd(TSetPasswordCmd::New(u"old", u"new")), u"S:TSetPasswordCmd | S:old | S:new"},
      {WireOfMsg(TReposKeysMsg::New({u"A", u"B"})), u"S:TReposKeysMsg | I:2 | S:A | S:B"},
      {WireOfMsg(TReposKeysWithValuesMsg::New(
           {TReposKeyItem::Create(u"K", {TReposValueItem::Create(u"X", Variant(1))}), TReposKeyItem::Create(u"L", {})})),
       u"S:TReposKeysWithValuesMsg | I:2 | S:K | I:1 | S:X | V:3:1 | S:L | I:0"},
      {WireOfMsg(TReposValuesMsg::New({TReposValueItem::Create(u"X", vcl::Null())})),
       u"S:TReposValuesMsg | I:1 | S:X | V:1:"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.wire, String(c.expected));
}

// The wire forms above fix what is written; this checks that reading takes the fields in the same
// order. Fields of the same kind get different values, so that a swap, for example of the old and
// new password, would show.
TEST_F(ReposCommands, EveryClassReadsBackWhatItWrote) {
  // The letter outside ASCII in the path shows that text is not narrowed on the way.
  auto keys = test::RoundTripCmd(TGetReposKeysCmd::New(TQvRootKey::CLASSES_ROOT, {u"A", u"Ř"}, true, {u"N"}))
                  .As<IGetReposKeysCmd>();
  EXPECT_EQ(keys->Root(), TQvRootKey::CLASSES_ROOT);
  EXPECT_EQ(keys->Path(), (Strings{u"A", u"Ř"}));
  EXPECT_TRUE(keys->WithValues());
  EXPECT_EQ(keys->Names(), (Strings{u"N"}));

  // Null has to come back as Null; the unassigned value further down has to come back as
  // unassigned. The two are different states of a variant and must not be merged.
  auto write = test::RoundTripCmd(TWriteReposValueCmd::New(TQvRootKey::CURRENT_USER, {u"P"}, u"V", vcl::Null()))
                   .As<IWriteReposValueCmd>();
  EXPECT_EQ(write->Root(), TQvRootKey::CURRENT_USER);
  EXPECT_EQ(write->Name(), u"V");
  EXPECT_TRUE(vcl::VarIsNull(write->Value()));

  EXPECT_EQ(test::RoundTripCmd(TDeleteReposKeyCmd::New(TQvRootKey::ROOT, {}, u"K")).As<IDeleteReposKeyCmd>()->Name(),
            u"K");
  EXPECT_EQ(test::RoundTripCmd(TReposValueExistsCmd::New(TQvRootKey::ROOT, {u"a"}, u"V"))
                .As<IReposValueExistsCmd>()->Path(),
            (Strings{u"a"}));
  EXPECT_EQ(test::RoundTripCmd(TReadReposValueCmd::New(TQvRootKey::CURRENT_MACHINE, {}, u"V"))
                .As<IReadReposValueCmd>()->Root(),
            TQvRootKey::CURRENT_MACHINE);
  EXPECT_EQ(test::RoundTripCmd(TDeleteReposValueCmd::New(TQvRootKey::ROOT, {}, u"W")).As<IDeleteReposValueCmd>()->Name(),
            u"W");
  EXPECT_EQ(test::RoundTripCmd(TGetReposValueNamesCmd::New(TQvRootKey::ROOT, {u"x", u"y"}))
                .As<IGetReposValueNamesCmd>()->Path(),
            (Strings{u"x", u"y"}));
  EXPECT_EQ(test::RoundTripCmd(TGetReposValuesCmd::New(TQvRootKey::ROOT, {u"z"})).As<IGetReposValuesCmd>()->Path(),
            (Strings{u"z"}));
  // This command has no fields, so the interface of the object read back is all there is to
  // compare.
  EXPECT_TRUE(vcl::Supports<IUpdateReposTimestampCmd>(test::RoundTripCmd(TUpdateReposTimestampCmd::New())));
  EXPECT_EQ(test::RoundTripCmd(TVerifyPasswordCmd::New(u"Heslo")).As<IVerifyPasswordCmd>()->Password(), u"Heslo");
  auto set = test::RoundTripCmd(TSetPasswordCmd::New(u"a", u"b")).As<ISetPasswordCmd>();
  EXPECT_EQ(set->OldPassword(), u"a");
  EXPECT_EQ(set->NewPassword(), u"b");

  // An empty name is still an item of the list and must not be dropped.
  EXPECT_EQ(test::RoundTripMsg(TReposKeysMsg::New({u"K1", u""})).As<IReposKeysMsg>()->Keys(), (Strings{u"K1", u""}));
  auto withValues = test::RoundTripMsg(TReposKeysWithValuesMsg::New({TReposKeyItem::Create(
                                           u"K", {TReposValueItem::Create(u"X", Variant(u"t"))})}))
                        .As<IReposKeysWithValuesMsg>()
                        ->Keys();
  // ASSERT rather than EXPECT, since the lines below index into the list and must not run when it
  // is shorter.
  ASSERT_EQ(withValues.size(), 1u);
  EXPECT_EQ(withValues[0].Key, u"K");
  ASSERT_EQ(withValues[0].Values.size(), 1u);
  EXPECT_EQ(withValues[0].Values[0].Value.AsString(), u"t");
  auto values = test::RoundTripMsg(TReposValuesMsg::New({TReposValueItem::Create(u"E", vcl::Unassigned())}))
                    .As<IReposValuesMsg>()
                    ->Values();
  ASSERT_EQ(values.size(), 1u);
  EXPECT_TRUE(vcl::VarIsEmpty(values[0].Value));
}

// The valid roots are 0 to 3, so -1 and 4 lie just outside either end.
TEST_F(ReposCommands, ARootOutsideTheFourIsRefusedOnReading) {
  for (int root : {-1, 4, 255}) {
    // The frame is put together by hand because the number has to get past the typed New.
    // Everything else in it is well formed, with an empty path and a value name, so the root is
    // the one reason for the refusal.
    const vcl::TBytes bytes = test::Frame([&](IQvTCPWriter& AW) {
      AW.WriteString(u"TReadReposValueCmd");
      AW.WriteInteger(root);
      AW.WriteInteger(0);
      AW.WriteString(u"V");
    });
    EXPECT_THROW(test::Unframe(bytes, [](IQvTCPReader& AR) { return TCmd::DeserializeFrom(AR); }), vcl::EReadError);
  }
}

TEST_F(ReposCommands, TheUnitRegistersElevenCommandsAndThreeMessages) {
  // These are the names that open each wire form, and DeserializeFrom needs them to find the
  // class. The lookup works here because the fixture has initialized the unit; a new command or
  // message belongs in these lists too.
  for (const char16_t* name :
       {u"TGetReposKeysCmd", u"TDeleteReposKeyCmd", u"TReposValueExistsCmd", u"TGetReposValueNamesCmd",
        u"TGetReposValuesCmd", u"TReadReposValueCmd", u"TWriteReposValueCmd", u"TDeleteReposValueCmd",
        u"TUpdateReposTimestampCmd", u"TVerifyPasswordCmd", u"TSetPasswordCmd"})
    EXPECT_NE(TCmd::FindClass(name), nullptr);
  for (const char16_t* name : {u"TReposKeysMsg", u"TReposKeysWithValuesMsg", u"TReposValuesMsg"})
    EXPECT_NE(TMsg::FindClass(name), nullptr);
}

// ---- running ----

TEST_F(ReposCommands, GetKeysListsTheSubKeysOfTheKeyInTheChosenRoot) {
  FStore->Seed(TQvRootKey::CLASSES_ROOT, u"\\A", u"", Variant());
  // Seeding \B\C also brings B into being, so B is listed at the top while C appears only below B.
  FStore->Seed(TQvRootKey::CLASSES_ROOT, u"\\B\\C", u"", Variant());
  // The same level in another root, which must not leak into the answer.
  FStore->Seed(TQvRootKey::ROOT, u"\\Other", u"", Variant());
  EXPECT_EQ(RunCmd(TGetReposKeysCmd::New(TQvRootKey::CLASSES_ROOT, {}, false, {})).As<IReposKeysMsg>()->Keys(),
            (Strings{u"A", u"B"}));
  // The walk selects the root, opens the top and then opens one path element at a time, relative
  // to the key before it. With the path {B} there is one more open, as the second log shows.
  EXPECT_EQ(FStore->Calls, (Calls{u"SetRootKey 3", u"OpenKey \\", u"GetKeyNames"}));
  EXPECT_EQ(RunCmd(TGetReposKeysCmd::New(TQvRootKey::CLASSES_ROOT, {u"B"}, false, {})).As<IReposKeysMsg>()->Keys(),
            (Strings{u"C"}));
  EXPECT_EQ(FStore->Calls, (Calls{u"SetRootKey 3", u"OpenKey \\", u"OpenKey B", u"GetKeyNames"}));
}

TEST_F(ReposCommands, AMissingKeyOnTheWayAnswersTheEmptyMessage) {
  FStore->Seed(TQvRootKey::ROOT, u"\\A", u"X", 1);
  // The first element exists, the second does not and the third stands behind it, so the walk
  // breaks in the middle. Each command still answers with its usual kind of message, only empty,
  // and does not throw.
  const Strings missing{u"A", u"Missing", u"Deeper"};
  EXPECT_TRUE(RunCmd(TGetReposKeysCmd::New(TQvRootKey::ROOT, missing, false, {})).As<IReposKeysMsg>()->Keys().empty());
  EXPECT_TRUE(RunCmd(TGetReposKeysCmd::New(TQvRootKey::ROOT, missing, true, {}))
                  .As<IReposKeysWithValuesMsg>()
                  ->Keys()
                  .empty());
  EXPECT_TRUE(RunCmd(TGetReposValueNamesCmd::New(TQvRootKey::ROOT, missing)).As<IReposKeysMsg>()->Keys().empty());
  EXPECT_TRUE(RunCmd(TGetReposValuesCmd::New(TQvRootKey::ROOT, missing)).As<IReposValuesMsg>()->Values().empty());
  EXPECT_FALSE(ValueOf(RunCmd(TReposValueExistsCmd::New(TQvRootKey::ROOT, missing, u"X"))).AsBoolean());
  const Variant read = ValueOf(RunCmd(TReadReposValueCmd::New(TQvRootKey::ROOT, missing, u"X")));
  EXPECT_TRUE(vcl::VarIsEmpty(read));  // unassigned, not Null
  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(RunCmd(TDeleteReposValueCmd::New(TQvRootKey::ROOT, missing, u"X"))));
  // Has to stay the last command before the log is checked, as RunCmd clears the log each time.
  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(RunCmd(TDeleteReposKeyCmd::New(TQvRootKey::ROOT, missing, u"X"))));
  // the walk stopped at the missing key: no third open, nothing deleted
  EXPECT_EQ(FStore->Calls, (Calls{u"SetRootKey 0", u"OpenKey \\", u"OpenKey A", u"OpenKey Missing"}));
  // With an empty path the top itself is the key to open, and a refusal there is answered in the
  // same way as a missing key.
  FStore->Refused.insert(u"\\");
  EXPECT_TRUE(RunCmd(TGetReposValueNamesCmd::New(TQvRootKey::ROOT, {})).As<IReposKeysMsg>()->Keys().empty());
}

TEST_F(ReposCommands, GetKeysWithValuesReadsTheNamedValuesOfEverySubKey) {
  FStore->Seed(TQvRootKey::ROOT, u"\\M\\K1", u"Code", 1);
  FStore->Seed(TQvRootKey::ROOT, u"\\M\\K1", u"Name", u"jedna");
  FStore->Seed(TQvRootKey::ROOT, u"\\M\\K1", u"Extra", true);
  FStore->Seed(TQvRootKey::ROOT, u"\\M\\K2", u"Other", 2);

  // With names given, each sub key answers exactly those names in the order asked, whatever else
  // it holds: K1 leaves out Extra.
  auto named = RunCmd(TGetReposKeysCmd::New(TQvRootKey::ROOT, {u"M"}, true, {u"Code", u"Name"}))
                   .As<IReposKeysWithValuesMsg>()
                   ->Keys();
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0].Key, u"K1");
  ASSERT_EQ(named[0].Values.size(), 2u);
  EXPECT_EQ(named[0].Values[0].Name, u"Code");
  EXPECT_EQ(named[0].Values[0].Value.AsInteger(), 1);
  EXPECT_EQ(named[0].Values[1].Value.AsString(), u"jedna");
  // K2 has neither value: both names, with what the storage reads for them
  ASSERT_EQ(named[1].Values.size(), 2u);
  EXPECT_EQ(named[1].Values[1].Name, u"Name");
  EXPECT_TRUE(vcl::VarIsEmpty(named[1].Values[0].Value));
  EXPECT_EQ(FStore->Path(), u"\\M");  // back where the walk ended

  // An empty list of names means all values, not none: K1 now gives three and K2 its single Other.
  auto all = RunCmd(TGetReposKeysCmd::New(TQvRootKey::ROOT, {u"M"}, true, {})).As<IReposKeysWithValuesMsg>()->Keys();
  ASSERT_EQ(all.size(), 2u);
  ASSERT_EQ(all[0].Values.size(), 3u);
  EXPECT_EQ(all[0].Values[2].Name, u"Extra");
  ASSERT_EQ(all[1].Values.size(), 1u);
  EXPECT_EQ(all[1].Values[0].Value.AsInteger(), 2);
}

// A key missing on the path gives an empty answer, but a sub key that was listed and then cannot
// be opened is an error. The message names the path joined with backslashes, M\N\Locked, while a
// sub key directly below the top gets a leading backslash, \M.
TEST_F(ReposCommands, ASubKeyThatCannotBeOpenedIsNamedInTheError) {
  FStore->Seed(TQvRootKey::ROOT, u"\\M\\N\\Locked", u"X", 1);
  FStore->Seed(TQvRootKey::ROOT, u"\\Top", u"X", 1);
  FStore->Refused = {u"\\M\\N\\Locked", u"\\Top"};
  const struct {
    Strings path;
    Strings names;
    const char16_t* message;
  } cases[] = {
      {{u"M", u"N"}, {}, u"Nepodařilo se otevřít klíč v repozitoři: M\\N\\Locked"},
      {{u"M", u"N"}, {u"X"}, u"Nepodařilo se otevřít klíč v repozitoři: M\\N\\Locked"},
      {{}, {}, u"Nepodařilo se otevřít klíč v repozitoři: \\M"},
  };
  FStore->Refused.insert(u"\\M");
  for (const auto& c : cases) {
    // \M is refused only when the top is listed. For the path M, N it has to open, otherwise the
    // walk would stop there and answer an empty message instead of reaching Locked.
    if (c.path.empty())
      FStore->Refused.insert(u"\\M");
    else
      FStore->Refused.erase(u"\\M");
    try {
      RunCmd(TGetReposKeysCmd::New(TQvRootKey::ROOT, c.path, true, c.names));
      // Reached only when the command did not throw. Without it a missing error would pass
      // unnoticed, since the check of the message sits in the catch block.
      ADD_FAILURE() << "no error";
    } catch (const TError& e) {
      EXPECT_EQ(e.Message(), String(c.message));
    }
  }
}

TEST_F(ReposCommands, ValueNamesValuesAndSingleValues) {
  FStore->Seed(TQvRootKey::CURRENT_USER, u"\\P", u"A", 1);
  FStore->Seed(TQvRootKey::CURRENT_USER, u"\\P", u"B", u"dvě");
  EXPECT_EQ(RunCmd(TGetReposValueNamesCmd::New(TQvRootKey::CURRENT_USER, {u"P"})).As<IReposKeysMsg>()->Keys(),
            (Strings{u"A", u"B"}));
  auto values = RunCmd(TGetReposValuesCmd::New(TQvRootKey::CURRENT_USER, {u"P"})).As<IReposValuesMsg>()->Values();
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[1].Name, u"B");
  EXPECT_EQ(values[1].Value.AsString(), u"dvě");
  EXPECT_EQ(ValueOf(RunCmd(TReadReposValueCmd::New(TQvRootKey::CURRENT_USER, {u"P"}, u"A"))).AsInteger(), 1);
  // A read goes straight to ReadData, with no separate question whether the value exists.
  EXPECT_EQ(FStore->Calls, (Calls{u"SetRootKey 1", u"OpenKey \\", u"OpenKey P", u"ReadData A"}));
  EXPECT_TRUE(ValueOf(RunCmd(TReposValueExistsCmd::New(TQvRootKey::CURRENT_USER, {u"P"}, u"B"))).AsBoolean());
  // A missing value in an existing key is a plain False, the same answer as for a missing key.
  EXPECT_FALSE(ValueOf(RunCmd(TReposValueExistsCmd::New(TQvRootKey::CURRENT_USER, {u"P"}, u"C"))).AsBoolean());
  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(RunCmd(TDeleteReposValueCmd::New(TQvRootKey::CURRENT_USER, {u"P"}, u"A"))));
  EXPECT_FALSE(ValueOf(RunCmd(TReposValueExistsCmd::New(TQvRootKey::CURRENT_USER, {u"P"}, u"A"))).AsBoolean());
}

TEST_F(ReposCommands, WriteCreatesEveryMissingKeyOfItsPath) {
  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(
      RunCmd(TWriteReposValueCmd::New(TQvRootKey::CURRENT_MACHINE, {u"N1", u"N2"}, u"V", Variant(u"hodnota")))));
  // The plus marks an open that may create the key. A write asks for it at each step, the top
  // included, whereas the reads and deletes above open without it and so leave no new keys behind.
  EXPECT_EQ(FStore->Calls,
            (Calls{u"SetRootKey 2", u"OpenKey \\ +", u"OpenKey N1 +", u"OpenKey N2 +", u"WriteData V"}));
  EXPECT_EQ(ValueOf(RunCmd(TReadReposValueCmd::New(TQvRootKey::CURRENT_MACHINE, {u"N1", u"N2"}, u"V"))).AsString(),
            u"hodnota");
}

// Unlike a read, a write cannot answer empty when its path fails, so it throws. The message ends
// with the key that was refused: for A, B, C with \A\B refused it is A\B, and C is not mentioned.
TEST_F(ReposCommands, AWriteWhoseKeyCannotBeMadeFailsNamingThePathUpToIt) {
  const struct {
    const char16_t* refused;
    const char16_t* message;
  } cases[] = {
      {u"\\", u"Nepodařilo se otevřít klíč v repozitoři: \\"},
      {u"\\A", u"Nepodařilo se otevřít klíč v repozitoři: A"},
      {u"\\A\\B", u"Nepodařilo se otevřít klíč v repozitoři: A\\B"},
  };
  for (const auto& c : cases) {
    // Assigned rather than inserted, so that just one key is refused in each round and the walk
    // gets as far as that key.
    FStore->Refused = {c.refused};
    try {
      RunCmd(TWriteReposValueCmd::New(TQvRootKey::ROOT, {u"A", u"B", u"C"}, u"V", Variant(1)));
      ADD_FAILURE() << "no error";
    } catch (const TError& e) {
      EXPECT_EQ(e.Message(), String(c.message));
    }
    // The log is from the failed command: the value must not have been written into the last key
    // that did open.
    EXPECT_EQ(std::count(FStore->Calls.begin(), FStore->Calls.end(), u"WriteData V"), 0);
  }
}

TEST_F(ReposCommands, DeleteKeyDeletesAnExistingSubKeyAndReportsARefusal) {
  FStore->Seed(TQvRootKey::ROOT, u"\\A\\K", u"X", 1);
  // Deleting a key that is not there is no error, and the storage is not even asked to delete it.
  RunCmd(TDeleteReposKeyCmd::New(TQvRootKey::ROOT, {u"A"}, u"Absent"));
  EXPECT_EQ(std::count(FStore->Calls.begin(), FStore->Calls.end(), u"DeleteKey Absent"), 0);
  FStore->RefuseDelete = true;
  try {
    RunCmd(TDeleteReposKeyCmd::New(TQvRootKey::ROOT, {u"A"}, u"K"));
    ADD_FAILURE() << "no error";
  } catch (const TError& e) {
    // The path is joined with a slash here, A/K, while the messages about opening use backslashes.
    EXPECT_EQ(e.Message(), u"Nepodařilo se smazat klíč v repozitoři: A/K");
  }
  FStore->RefuseDelete = false;
  EXPECT_TRUE(vcl::Supports<IEmptyMsg>(RunCmd(TDeleteReposKeyCmd::New(TQvRootKey::ROOT, {u"A"}, u"K"))));
  EXPECT_TRUE(RunCmd(TGetReposKeysCmd::New(TQvRootKey::ROOT, {u"A"}, false, {})).As<IReposKeysMsg>()->Keys().empty());
}

TEST_F(ReposCommands, TimestampIsANewGuidEachTime) {
  RunCmd(TUpdateReposTimestampCmd::New());
  // The whole log is one call: the timestamp belongs to the repository as such, so no root is
  // selected and no key opened.
  EXPECT_EQ(FStore->Calls, (Calls{u"SetTimestamp"}));
  const vcl::TGUID first = FStore->Timestamp;
  RunCmd(TUpdateReposTimestampCmd::New());
  // Compared with the zero GUID as well, since two different stamps alone would not show that the
  // first one was really set.
  EXPECT_NE(first, vcl::TGUID{});
  EXPECT_NE(FStore->Timestamp, first);
}

// No repository at all is an error even for a read, unlike a missing key, which reads as
// unassigned. Both a command that walks a path and one that does not are tried.
TEST_F(ReposCommands, ASessionWithoutARepositoryFails) {
  FSession->Storage = nullptr;
  EXPECT_THROW(RunCmd(TUpdateReposTimestampCmd::New()), TError);
  EXPECT_THROW(RunCmd(TReadReposValueCmd::New(TQvRootKey::ROOT, {}, u"X")), TError);
}

// ---- the password ----

TEST_F(ReposCommands, PasswordIsEmptyUntilSetAndComparedExactly) {
  // With nothing stored, the empty text is the valid password. Checking it must not create the
  // value, which the null pointer below confirms.
  EXPECT_TRUE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u""))).AsBoolean());
  EXPECT_FALSE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u"x"))).AsBoolean());
  EXPECT_EQ(StoredPasswordValue(), nullptr);

  // A wrong old password is answered with False, not with an exception, and nothing is stored.
  EXPECT_FALSE(ValueOf(RunCmd(TSetPasswordCmd::New(u"wrong", u"Heslo"))).AsBoolean());
  EXPECT_EQ(StoredPasswordValue(), nullptr);
  EXPECT_TRUE(ValueOf(RunCmd(TSetPasswordCmd::New(u"", u"Heslo"))).AsBoolean());
  TMemoryStore::TValue* stored = StoredPasswordValue();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Type, TQvStorageDataType::qvString);
  // The stored text can be turned back into the password, so it is compared after unscrambling and
  // not against a fixed scrambled form.
  EXPECT_EQ(qrl::QALPassword::Unscramble(stored->Data.AsString()), u"Heslo");
  EXPECT_NE(stored->Data.AsString(), u"Heslo");  // never in clear text
  // A copy of the text, kept for comparison after the later commands have run.
  const String scrambled = stored->Data.AsString();

  EXPECT_TRUE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u"Heslo"))).AsBoolean());
  EXPECT_FALSE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u"heslo"))).AsBoolean());
  EXPECT_FALSE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u""))).AsBoolean());
  // The old password differs only in the case of its first letter, which is enough to refuse the
  // change.
  EXPECT_FALSE(ValueOf(RunCmd(TSetPasswordCmd::New(u"heslo", u"Jiné"))).AsBoolean());
  EXPECT_EQ(StoredPasswordValue()->Data.AsString(), scrambled);  // untouched
  EXPECT_TRUE(ValueOf(RunCmd(TSetPasswordCmd::New(u"Heslo", u"Jiné"))).AsBoolean());
  EXPECT_TRUE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u"Jiné"))).AsBoolean());
}

TEST_F(ReposCommands, AnOlderBinaryPasswordIsConvertedOnFirstRead) {
  // SaveToVariant gives the older form of the password, which the store keeps as qvBinary; the
  // type is asserted first so that the test really starts from that form.
  core::TQvStringParameter old;
  old.SetAsString(u"Staré");
  FStore->Seed(TQvRootKey::ROOT, u"\\SECURITY", u"DATA", old.SaveToVariant());
  ASSERT_EQ(StoredPasswordValue()->Type, TQvStorageDataType::qvBinary);
  FStore->SetRoot(TQvRootKey::CURRENT_USER);  // the command selects the root itself

  // Merely verifying is enough to convert: the value is then a scrambled string under the same
  // name. The second verification at the end reads the new form.
  EXPECT_TRUE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u"Staré"))).AsBoolean());
  TMemoryStore::TValue* stored = StoredPasswordValue();
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->Type, TQvStorageDataType::qvString);
  EXPECT_EQ(qrl::QALPassword::Unscramble(stored->Data.AsString()), u"Staré");
  EXPECT_TRUE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u"Staré"))).AsBoolean());
}

// A storage whose writes fail (full, or read-only) while the older password is converted: the
// password stays as it was stored, instead of being gone and the empty text taken for it.
class TWriteRefusingStorage : public test::TReposStorageDouble {
 public:
  using TReposStorageDouble::TReposStorageDouble;
  // Only writing fails. Opening, reading and deleting still work on the shared store, so a
  // conversion that removed the old value before writing the new one would leave a visible gap.
  void WriteData(const String&, const Variant&) override { throw vcl::EWriteError(u"Úložiště je jen pro čtení"); }
};

TEST_F(ReposCommands, AnOlderPasswordWhoseConversionCannotBeWrittenIsKept) {
  core::TQvStringParameter old;
  old.SetAsString(u"Staré");
  FStore->Seed(TQvRootKey::ROOT, u"\\SECURITY", u"DATA", old.SaveToVariant());
  FSession->Storage = vcl::New<TWriteRefusingStorage>(FStore);
  // The empty text is chosen on purpose: it is what would be accepted if the password had been
  // lost. The write error has to reach the caller instead of any answer.
  EXPECT_THROW(RunCmd(TVerifyPasswordCmd::New(u"")), vcl::EWriteError);
  ASSERT_NE(StoredPasswordValue(), nullptr);
  EXPECT_EQ(StoredPasswordValue()->Type, TQvStorageDataType::qvBinary);
  // A working storage over the same store, so it finds whatever the failed conversion left behind.
  FSession->Storage = vcl::New<test::TReposStorageDouble>(FStore);
  // Refused because the older password still holds; with the value gone, the empty old password
  // would have matched and the change gone through.
  EXPECT_FALSE(ValueOf(RunCmd(TSetPasswordCmd::New(u"", u"cizí"))).AsBoolean());
  EXPECT_TRUE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u"Staré"))).AsBoolean());
}

TEST_F(ReposCommands, ABrokenOlderPasswordIsKeptAndTheErrorPassesOn) {
  // Stored as binary like an older password, but the three numbers are no saved parameter, so the
  // conversion fails while reading, before there is anything to write.
  FStore->Seed(TQvRootKey::ROOT, u"\\SECURITY", u"DATA", vcl::VarArrayOf({1, 2, 3}));
  // Only the fact of an error is fixed, not its type. Answering True to the empty text would mean
  // that an unreadable password counts as none.
  EXPECT_ANY_THROW(RunCmd(TVerifyPasswordCmd::New(u"")));
  ASSERT_NE(StoredPasswordValue(), nullptr);
  EXPECT_EQ(StoredPasswordValue()->Type, TQvStorageDataType::qvBinary);
}

TEST_F(ReposCommands, APathOrKeyNameThatIsNoSubKeyNameReachesNoOtherKey) {
  // A name with a backslash would open from the top (or below another key): the command would work
  // on another key than the one its path names, here the password's key instead of one below the top.
  ASSERT_TRUE(ValueOf(RunCmd(TSetPasswordCmd::New(u"", u"tajne"))).AsBoolean());
  // Scrambled just as a real password is stored, so if one of the writes below did land in the
  // password's key, "moje" would verify at the end.
  const String scrambled = qrl::QALPassword::Scramble(u"moje");
  EXPECT_THROW(RunCmd(TWriteReposValueCmd::New(TQvRootKey::ROOT, {u"\\SECURITY"}, u"DATA", Variant(scrambled))),
               TError);
  EXPECT_THROW(RunCmd(TWriteReposValueCmd::New(TQvRootKey::ROOT, {u"A", u"..\\..\\SECURITY"}, u"DATA", Variant(scrambled))),
               TError);
  // Reading and deleting treat such a name as a missing key: the read is unassigned and the
  // deletes do nothing, whereas the writes above throw.
  EXPECT_TRUE(vcl::VarIsEmpty(ValueOf(RunCmd(TReadReposValueCmd::New(TQvRootKey::ROOT, {u"\\SECURITY"}, u"DATA")))));
  RunCmd(TDeleteReposValueCmd::New(TQvRootKey::ROOT, {u"\\SECURITY"}, u"DATA"));
  RunCmd(TDeleteReposKeyCmd::New(TQvRootKey::ROOT, {}, u"\\SECURITY"));
  // An empty name is no sub key either; it must not be taken for the key the path leads to, which
  // here is SECURITY itself.
  RunCmd(TDeleteReposKeyCmd::New(TQvRootKey::ROOT, {u"SECURITY"}, u""));
  // Checked from both sides: the original password still verifies and the one from the attempted
  // writes does not, so neither a delete nor a write touched the value.
  EXPECT_TRUE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u"tajne"))).AsBoolean());
  EXPECT_FALSE(ValueOf(RunCmd(TVerifyPasswordCmd::New(u"moje"))).AsBoolean());
}

TEST_F(ReposCommands, TheNamesOfAKeyWithManyValuesAreAnsweredAndLetGo) {
  // One environment per value: a long chain neither overflows the stack when asked nor when let go.
  constexpr int kValues = 100000;
  std::vector<TReposValueItem> items;
  items.reserve(kValues);
  for (int i = 0; i < kValues; ++i) items.push_back(TReposValueItem::Create(u"V" + vcl::IntToStr(i), Variant(i)));
  // The message is a temporary and is released at the end of this statement, so the environment
  // has to keep what it needs by itself. It is let go when the test ends.
  IPtr<IEnv> names = TReposValuesMsg::New(std::move(items))->NewEnv();
  // V0 is the first item and later items take precedence, so it lies behind all the others; W is
  // in none of them. Both lookups therefore have to go through the whole chain.
  EXPECT_EQ(names->Apply(u"V0").AsInteger(), 0);
  EXPECT_TRUE(vcl::VarIsEmpty(names->Apply(u"W")));
}

// ---- names of the messages ----

TEST_F(ReposCommands, MessagesOfferTheirNames) {
  // A stands in the list twice, with 1 and 3, to show which of the two is offered.
  IPtr<IEnv> values = TReposValuesMsg::New({TReposValueItem::Create(u"A", Variant(1)),
                                            TReposValueItem::Create(u"B", Variant(2)),
                                            TReposValueItem::Create(u"A", Variant(3))})
                          ->NewEnv();
  EXPECT_EQ(values->Apply(u"A").AsInteger(), 3);  // the last item that has the name
  EXPECT_EQ(values->Apply(u"B").AsInteger(), 2);
  // Names are matched by exact case, and an unknown name gives an unassigned value, not an error.
  EXPECT_TRUE(vcl::VarIsEmpty(values->Apply(u"a")));
  EXPECT_TRUE(vcl::VarIsEmpty(TReposValuesMsg::New({})->NewEnv()->Apply(u"A")));
  // The message of keys with values does not offer its keys as names.
  EXPECT_TRUE(vcl::VarIsEmpty(TReposKeysWithValuesMsg::New({TReposKeyItem::Create(u"K", {})})->NewEnv()->Apply(u"K")));

  // The keys are offered together under the one name Keys, as an array counted from 0: two keys
  // give the bounds 0 and 1.
  const Variant keys = TReposKeysMsg::New({u"K1", u"K2"})->NewEnv()->Apply(u"Keys");
  ASSERT_TRUE(vcl::VarIsArray(keys));
  EXPECT_EQ(vcl::VarArrayLowBound(keys, 1), 0);
  EXPECT_EQ(vcl::VarArrayHighBound(keys, 1), 1);
  EXPECT_EQ(vcl::VarArrayGet(keys, {1}).AsString(), u"K2");
  const Variant none = TReposKeysMsg::New({})->NewEnv()->Apply(u"Keys");
  ASSERT_TRUE(vcl::VarIsArray(none));
  // No keys still give an array, not an unassigned value. Its upper bound of -1 makes a loop from
  // 0 to the bound run zero times.
  EXPECT_EQ(vcl::VarArrayHighBound(none, 1), -1);
}

}  // namespace
}  // namespace backend
