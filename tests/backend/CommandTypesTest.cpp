// Backend commands and messages: wire forms, registries, reading back, and the messages' names.
#include <functional>

#include <gtest/gtest.h>

#include "BackendDoubles.h"
#include "backend/CommandTypes.h"
#include "runtime/QRLGuid.h"

namespace backend {
namespace {

using test::RoundTripCmd;
using test::RoundTripMsg;
using test::WireOfCmd;
using test::WireOfMsg;
using vcl::IPtr;
using vcl::Variant;

// Each test gets its own fixture object, so FUnit registers the built-in classes before the test
// body and finalizes the unit after it. Reading a command or message finds its class by name in
// those registries, so the round trips below need it, and a class that one test adds does not stay
// for the next.
class BackendTypes : public ::testing::Test {
 protected:
  test::TBackendTypesEnvironment FUnit;
};

// ---- wire forms, primitive by primitive ----

struct WireCase {
  // Printed when the case fails, since the suite numbers its cases and does not name them.
  const char* title;
  // A function rather than a finished text: the table of cases is built before any fixture exists,
  // and the command must be made and written only once the test body runs.
  std::function<vcl::String()> wire;
  // The log as TRecordingWriter::Joined gives it: the class name first, then the fields in the
  // order they are written.
  const char16_t* expected;
};

// Deriving from BackendTypes as well gives each parameterized case the same registration as the
// plain tests.
class BackendWire : public BackendTypes, public ::testing::WithParamInterface<WireCase> {};

TEST_P(BackendWire, WritesThePrimitives) {
  // The expected literal becomes a vcl::String first, so that the texts are compared and not the
  // address of a character array.
  EXPECT_EQ(GetParam().wire(), vcl::String(GetParam().expected)) << GetParam().title;
}

// A batch writes its count and then its items, with no end mark: two commands give "I:2" and two
// names. A nested command writes its variable, its parent and then its child. In "V:3:1" the 3 is
// the variant type of an integer and the 1 its text; strings have type 258, and Null has type 1
// with an empty text.
INSTANTIATE_TEST_SUITE_P(
    Forms, BackendWire,
    ::testing::Values(
        WireCase{"empty command", [] { return WireOfCmd(TEmptyCmd::New()); }, u"S:TEmptyCmd"},
        WireCase{"batch of two", [] { return WireOfCmd(TBatchCmd::New({TEmptyCmd::New(), TNopeCmd::New()})); },
                 u"S:TBatchCmd | I:2 | S:TEmptyCmd | S:TNopeCmd"},
        WireCase{"empty batch", [] { return WireOfCmd(TBatchCmd::New({})); }, u"S:TBatchCmd | I:0"},
        WireCase{"nested command",
                 [] { return WireOfCmd(TNestedCmd::New(u"P", TNopeCmd::New(), TReleaseSessionCmd::New())); },
                 u"S:TNestedCmd | S:P | S:TNopeCmd | S:TReleaseSessionCmd"},
        WireCase{"with lock", [] { return WireOfCmd(TWithLockCmd::New(u"L1", TEmptyCmd::New())); },
                 u"S:TWithLockCmd | S:L1 | S:TEmptyCmd"},
        WireCase{"empty message", [] { return WireOfMsg(TEmptyMsg::New()); }, u"S:TEmptyMsg"},
        WireCase{"empty batch message", [] { return WireOfMsg(TBatchMsg::New({})); }, u"S:TBatchMsg | I:0"},
        WireCase{"batch message",
                 [] { return WireOfMsg(TBatchMsg::New({TValueMsg::New(1), TCachedMsg::New(u"k")})); },
                 u"S:TBatchMsg | I:2 | S:TValueMsg | V:3:1 | S:TCachedMsg | S:k"},
        WireCase{"nested message", [] { return WireOfMsg(TNestedMsg::New(TEmptyMsg::New(), TValueMsg::New(u"x"))); },
                 u"S:TNestedMsg | S:TEmptyMsg | S:TValueMsg | V:258:x"},
        WireCase{"optional without message", [] { return WireOfMsg(TOptionalMsg::New(nullptr)); },
                 u"S:TOptionalMsg | B:0"},
        WireCase{"optional with message", [] { return WireOfMsg(TOptionalMsg::New(TEmptyMsg::New())); },
                 u"S:TOptionalMsg | B:1 | S:TEmptyMsg"},
        WireCase{"value Null", [] { return WireOfMsg(TValueMsg::New(vcl::Null())); }, u"S:TValueMsg | V:1:"}));

// ---- reading back ----

TEST_F(BackendTypes, CommandsReadBackAsTheyWereWritten) {
  // Covers the edges of the format: a batch of no items, a batch within a batch, an empty lock
  // identifier and text outside ASCII.
  const std::vector<IPtr<ICmd>> cmds = {
      TEmptyCmd::New(),
      TNopeCmd::New(),
      TReleaseSessionCmd::New(),
      TBatchCmd::New({}),
      TBatchCmd::New({TEmptyCmd::New(), TBatchCmd::New({TNopeCmd::New()})}),
      TNestedCmd::New(u"Výsledek", TWithLockCmd::New(u"", TEmptyCmd::New()), TNopeCmd::New()),
      TWithLockCmd::New(u"Zámek 1", TBatchCmd::New({TEmptyCmd::New()})),
  };
  for (const auto& cmd : cmds) {
    const IPtr<ICmd> back = RoundTripCmd(cmd);
    // An assertion that ends the test, because the lines below dereference the result.
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetClassName(), cmd->GetClassName());
    // A different object must come back, otherwise the comparison of the wire forms would compare
    // a command with itself.
    EXPECT_NE(back.get(), cmd.get());
    // Writing both again compares every field that goes over the wire, nested commands included,
    // without a comparison for each class.
    EXPECT_EQ(WireOfCmd(back), WireOfCmd(cmd));
  }
}

TEST_F(BackendTypes, MessagesReadBackAsTheyWereWritten) {
  // Adds what only messages carry: an optional without its message, a fraction, and an array that
  // mixes types and holds a Null.
  const std::vector<IPtr<IMsg>> msgs = {
      TEmptyMsg::New(),
      TBatchMsg::New({}),
      TBatchMsg::New({TValueMsg::New(1), TOptionalMsg::New(TCachedMsg::New(u"klíč"))}),
      TNestedMsg::New(TValueMsg::New(2.5), TEmptyMsg::New()),
      TOptionalMsg::New(nullptr),
      TCachedMsg::New(u""),
      TValueMsg::New(vcl::VarArrayOf({1, u"a", vcl::Null()})),
  };
  for (const auto& msg : msgs) {
    const IPtr<IMsg> back = RoundTripMsg(msg);
    ASSERT_TRUE(back);
    // The recording writer logs an array as its type and "[]", so for the last message this
    // compares the array's type and not its elements.
    EXPECT_EQ(WireOfMsg(back), WireOfMsg(msg));
  }
}

TEST_F(BackendTypes, AccessorsAnswerTheFields) {
  IPtr<INestedCmd> nested = TNestedCmd::New(u"P", TEmptyCmd::New(), TNopeCmd::New());
  // The accessors are asked on the copy that was read, so a parent and child swapped on the way
  // would show here.
  IPtr<ICmd> back = RoundTripCmd(nested);
  IPtr<INestedCmd> n;
  // Supports fills n with the wanted interface; the command comes back only as an ICmd, which does
  // not offer Variable, Parent or Child.
  ASSERT_TRUE(vcl::Supports<INestedCmd>(back, n));
  EXPECT_EQ(n->Variable(), u"P");
  EXPECT_TRUE(vcl::Supports<IEmptyCmd>(n->Parent()));
  EXPECT_TRUE(vcl::Supports<INopeCmd>(n->Child()));
  // The wire form of a nested command has no entry for this flag, so the answer does not come from
  // the frame.
  EXPECT_TRUE(n->GetTriggeredByUser());

  IPtr<IWithLockCmd> lock;
  ASSERT_TRUE(vcl::Supports<IWithLockCmd>(RoundTripCmd(TWithLockCmd::New(u"L", TEmptyCmd::New())), lock));
  EXPECT_EQ(lock->LockId(), u"L");
  EXPECT_TRUE(vcl::Supports<IEmptyCmd>(lock->Cmd()));

  IPtr<IOptionalMsg> opt;
  ASSERT_TRUE(vcl::Supports<IOptionalMsg>(RoundTripMsg(TOptionalMsg::New(nullptr)), opt));
  // The single "B:0" on the wire must come back as a null message, not as an empty one.
  EXPECT_FALSE(opt->Msg());

  // Items answers a copy: the batch does not change through it.
  IPtr<IBatchCmd> batch = TBatchCmd::New({TEmptyCmd::New()});
  auto items = batch->Items();
  // FItems is reached through a pointer, so if the answer shared the batch's own list, the next
  // count would be 0 instead of 1.
  items.FItems->clear();
  EXPECT_EQ(batch->Items().Count(), 1);
}

TEST_F(BackendTypes, ValueMessageKeepsNullAndUnassignedApart) {
  // Zero, the empty string and false stand beside Null and Unassigned because a careless
  // conversion turns them into one another.
  const struct {
    Variant value;
    vcl::TVarType type;
  } cases[] = {{vcl::Null(), vcl::varNull}, {vcl::Unassigned(), vcl::varEmpty}, {Variant(0), vcl::varInteger},
               {Variant(u""), vcl::varUString}, {Variant(false), vcl::varBoolean}};
  for (const auto& c : cases) {
    IPtr<IValueMsg> v;
    ASSERT_TRUE(vcl::Supports<IValueMsg>(RoundTripMsg(TValueMsg::New(c.value)), v));
    // The type is compared, not the value, because the type is what tells these five apart.
    EXPECT_EQ(v->Value().VarType(), c.type);
  }
}

TEST_F(BackendTypes, ClassNamesAreFoundInAnyLetterCase) {
  // The frame is written by hand, since SerializeTo would spell the names as the classes do. It
  // holds a batch of one item, so the lookup is tried both for the outer command and for the one
  // inside.
  const vcl::TBytes bytes = test::Frame([](IQvTCPWriter& AW) {
    AW.WriteString(u"tbatchcmd");
    AW.WriteInteger(1);
    AW.WriteString(u"TNOPECMD");
  });
  const IPtr<ICmd> cmd = test::Unframe(bytes, [](IQvTCPReader& AR) { return TCmd::DeserializeFrom(AR); });
  // The object answers its class's own spelling, not the one found in the frame.
  EXPECT_EQ(cmd->GetClassName(), u"TBatchCmd");
  EXPECT_EQ(TMsg::FindClass(u"tvaluemsg"), TValueMsg::StaticClass());
}

TEST_F(BackendTypes, UnknownNamesFailWithTheirMessages) {
  const vcl::TBytes cmdBytes = test::Frame([](IQvTCPWriter& AW) { AW.WriteString(u"TMissingCmd"); });
  // Caught by hand instead of with EXPECT_THROW, because the text of the message is checked too.
  try {
    test::Unframe(cmdBytes, [](IQvTCPReader& AR) { return TCmd::DeserializeFrom(AR); });
    FAIL() << "no error";
  } catch (const vcl::EAssertionFailed& e) {
    // With position 0, rfind can match only at the start, so this tests for a prefix; whatever
    // follows the sentence is left open.
    EXPECT_EQ(e.Message().rfind(u"Backend class name TMissingCmd not registered.", 0), 0u) << vcl::String(e.Message()).size();
  }
  const vcl::TBytes msgBytes = test::Frame([](IQvTCPWriter& AW) { AW.WriteString(u"TMissingMsg"); });
  try {
    test::Unframe(msgBytes, [](IQvTCPReader& AR) { return TMsg::DeserializeFrom(AR); });
    FAIL() << "no error";
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"\"TMissingMsg\" not register on backend messages.", 0), 0u);
  }
  // A command name is not a message name.
  const vcl::TBytes crossed = test::Frame([](IQvTCPWriter& AW) { AW.WriteString(u"TEmptyCmd"); });
  // Commands and messages have separate registries: TEmptyCmd is registered, yet reading it as a
  // message fails like an unknown name.
  EXPECT_THROW(test::Unframe(crossed, [](IQvTCPReader& AR) { return TMsg::DeserializeFrom(AR); }),
               vcl::EAssertionFailed);
}

TEST_F(BackendTypes, BadStructureFailsCleanly) {
  const struct {
    const char* title;
    std::function<void(IQvTCPWriter&)> write;
  } cases[] = {
      {"negative batch count", [](IQvTCPWriter& AW) { AW.WriteString(u"TBatchCmd"); AW.WriteInteger(-1); }},
      {"batch count beyond the items", [](IQvTCPWriter& AW) { AW.WriteString(u"TBatchCmd"); AW.WriteInteger(1000000000); }},
      {"nested without its child", [](IQvTCPWriter& AW) { AW.WriteString(u"TNestedCmd"); AW.WriteString(u"P"); AW.WriteString(u"TEmptyCmd"); }},
      {"integer where the name belongs", [](IQvTCPWriter& AW) { AW.WriteInteger(1); }},
  };
  // Each frame is well formed as a frame and wrong only inside, so the error has to come from
  // reading the command. The huge count comes with no items at all and must end in an exception as
  // well.
  for (const auto& c : cases) {
    const vcl::TBytes bytes = test::Frame(c.write);
    // The base class vcl::Exception is expected, because the cases may fail with different errors.
    EXPECT_THROW(test::Unframe(bytes, [](IQvTCPReader& AR) { return TCmd::DeserializeFrom(AR); }), vcl::Exception)
        << c.title;
  }
}

TEST_F(BackendTypes, DeepNestingIsRefusedInsteadOfExhaustingTheStack) {
  // Written as plain primitives, so no command object of this depth is ever built. Each level is a
  // class name and an empty lock identifier, and the empty command after the loop is the innermost
  // one.
  const int depth = 100000;
  const vcl::TBytes bytes = test::Frame([&](IQvTCPWriter& AW) {
    for (int i = 0; i < depth; ++i) {
      AW.WriteString(u"TWithLockCmd");
      AW.WriteString(u"");
    }
    AW.WriteString(u"TEmptyCmd");
  });
  // The reader must give up with an ordinary exception, which a caller can handle, while a stack
  // overflow would end the program.
  EXPECT_THROW(test::Unframe(bytes, [](IQvTCPReader& AR) { return TCmd::DeserializeFrom(AR); }), vcl::EReadError);

  // Nesting within the limit reads; the guard is released after an error.
  IPtr<ICmd> cmd = TEmptyCmd::New();
  // MaxNesting - 1 locks around one empty command make MaxNesting commands in all, the deepest
  // nesting this test expects to be read.
  for (int i = 0; i < MaxNesting - 1; ++i) cmd = TWithLockCmd::New(u"", cmd);
  EXPECT_TRUE(RoundTripCmd(cmd));
}

namespace other {
// A second class under a name already registered.
class TEmptyCmd : public TCmd {
  VCL_CLASS(TEmptyCmd, TCmd)
};
// Has no TCmd among its ancestors, so registering it as a command must fail.
class TNotACmd : public vcl::TInterfacedObject {
  VCL_CLASS(TNotACmd, vcl::TInterfacedObject)
};
// Implements ICmd without deriving from TCmd: the type system lets it pass as a command, and only
// a check at run time can refuse it. The methods do nothing because the test only hands it to
// SerializeTo.
struct TForeignCmd : vcl::TInterfacedObject, ICmd {
  VCL_CLASS(TForeignCmd, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, ICmd)
 public:
  void Serialize(IQvTCPWriter&) override {}
  void Deserialize(IQvTCPReader&) override {}
  IPtr<IMsg> Run(const IPtr<IContext>&) override { return nullptr; }
  vcl::String GetClassName() override { return u"TForeignCmd"; }
  bool GetTriggeredByUser() override { return false; }
};
}  // namespace other

TEST_F(BackendTypes, RegistryKeepsTheFirstClassAndRefusesStrangers) {
  // Registering a second class under a taken name raises nothing; the next line shows that the
  // first one stays.
  TCmd::Register({other::TEmptyCmd::StaticClass()});
  EXPECT_EQ(TCmd::FindClass(u"TEmptyCmd"), backend::TEmptyCmd::StaticClass());
  // The other TEmptyCmd does not implement IEmptyCmd, so this holds only if reading made the
  // built-in class.
  EXPECT_TRUE(vcl::Supports<IEmptyCmd>(RoundTripCmd(backend::TEmptyCmd::New())));
  EXPECT_THROW(TCmd::Register({other::TNotACmd::StaticClass()}), vcl::EAssertionFailed);
  EXPECT_THROW(TCmd::SerializeTo(*vcl::New<test::TRecordingWriter>(), vcl::New<other::TForeignCmd>()),
               vcl::EInvalidCast);
  // A command may not be null, unlike the message inside TOptionalMsg, which is written as "B:0".
  EXPECT_THROW(TCmd::SerializeTo(*vcl::New<test::TRecordingWriter>(), nullptr), vcl::EAssertionFailed);
}

// A plain TEST without the fixture, because it must finalize the unit in the middle of its body
// and look at what is left.
TEST(BackendTypesUnit, FinalizationEmptiesTheRegistries) {
  InitializeBackendTypesUnit();
  // Written while the classes are still registered, so that the exception at the end can come only
  // from reading.
  const vcl::TBytes bytes = test::Frame([](IQvTCPWriter& AW) { TCmd::SerializeTo(AW, TEmptyCmd::New()); });
  FinalizeBackendTypesUnit();
  // FindClass answers null for an unknown name, while DeserializeFrom raises an error for it.
  EXPECT_EQ(TCmd::FindClass(u"TEmptyCmd"), nullptr);
  EXPECT_EQ(TMsg::FindClass(u"TEmptyMsg"), nullptr);
  EXPECT_THROW(test::Unframe(bytes, [](IQvTCPReader& AR) { return TCmd::DeserializeFrom(AR); }), vcl::EAssertionFailed);
}

// ---- names of messages ----

TEST_F(BackendTypes, MessagesOfferTheirNames) {
  // An expected Unassigned means that the message does not know the name. Names are matched by
  // exact letter case here, unlike class names: "value" finds nothing where "Value" gives 5.
  const struct {
    const char* title;
    std::function<IPtr<IMsg>()> msg;
    const char16_t* name;
    Variant expected;
  } cases[] = {
      {"value", [] { return TValueMsg::New(5); }, u"Value", Variant(5)},
      {"value, lower case", [] { return TValueMsg::New(5); }, u"value", vcl::Unassigned()},
      {"empty", [] { return TEmptyMsg::New(); }, u"Value", vcl::Unassigned()},
      {"cached", [] { return TCachedMsg::New(u"Value"); }, u"Value", vcl::Unassigned()},
      {"batch: the last item first", [] { return TBatchMsg::New({TValueMsg::New(1), TValueMsg::New(2)}); }, u"Value",
       Variant(2)},
      {"batch: earlier item when later ones do not know",
       [] { return TBatchMsg::New({TValueMsg::New(1), TEmptyMsg::New()}); }, u"Value", Variant(1)},
      {"empty batch", [] { return TBatchMsg::New({}); }, u"Value", vcl::Unassigned()},
      {"nested: the parent's names", [] { return TNestedMsg::New(TValueMsg::New(3), TValueMsg::New(4)); }, u"Value",
       Variant(3)},
      {"nested: the child contributes none", [] { return TNestedMsg::New(TEmptyMsg::New(), TValueMsg::New(4)); },
       u"Value", vcl::Unassigned()},
      {"optional with a message", [] { return TOptionalMsg::New(TValueMsg::New(6)); }, u"Value", Variant(6)},
      {"optional without", [] { return TOptionalMsg::New(nullptr); }, u"Value", vcl::Unassigned()},
  };
  for (const auto& c : cases) {
    // Apply answers Unassigned for an unknown name instead of raising, so one loop serves both
    // kinds of case.
    const Variant v = c.msg()->NewEnv()->Apply(c.name);
    // The types must agree before the values are compared, so that no conversion between variant
    // types can make them look equal.
    ASSERT_EQ(v.VarType(), c.expected.VarType()) << c.title;
    // An Unassigned result has no value to compare; its type has already been checked.
    if (!vcl::VarIsEmpty(v)) {
      EXPECT_TRUE(v == c.expected) << c.title;
    }
  }
  // A nested environment over a message's names, as a nested command gives its child.
  EXPECT_TRUE(New::Nested(u"P", TValueMsg::New(5)->NewEnv())->Apply(u"P.Value") == Variant(5));
}

// ---- records and helper forms ----

TEST_F(BackendTypes, RecordsReadBackField_ByField) {
  const vcl::TGUID id = qrl::QRLGuid::CreateNew();
  // Both items are made from the same arguments, so a difference between their session identifiers
  // can come only from Create.
  const TSessionConnectionItem a = TSessionConnectionItem::Create(id, true, u"heslo", u"klient", false);
  const TSessionConnectionItem b = TSessionConnectionItem::Create(id, true, u"heslo", u"klient", false);
  EXPECT_FALSE(a.SessionID == b.SessionID);  // each item gets its own session identifier
  EXPECT_FALSE(a.SessionID.IsEmpty());
  auto w = vcl::New<test::TRecordingWriter>();
  a.Serialize(*w);
  // Six entries for six fields: a record is written without a class name in front, so its reader
  // has to know which record comes.
  EXPECT_EQ(w->Log.size(), 6u);
  // The two identifiers take entries 0 and 1, which puts the service mode at 2 and the passphrase
  // at 3.
  EXPECT_EQ(w->Log[2], u"B:1");
  EXPECT_EQ(w->Log[3], u"S:heslo");

  const TSessionConnectionItem back = test::Unframe(
      test::Frame([&](IQvTCPWriter& AWr) { TSessionConnectionItem::SerializeTo(AWr, a); }),
      [](IQvTCPReader& AR) { return TSessionConnectionItem::DeserializeFrom(AR); });
  // The session identifier travels with the record; a reader that made a new one, as Create does,
  // would fail here.
  EXPECT_TRUE(back.SessionID == a.SessionID);
  EXPECT_TRUE(back.ID == id);
  EXPECT_TRUE(back.ServiceMode);
  EXPECT_EQ(back.Passphrase, u"heslo");
  EXPECT_EQ(back.ClientIdentifier, u"klient");
  EXPECT_FALSE(back.IsSupporting);

  // The bounds 0 and 2 make an array of three bytes, a binary value beside a text one.
  const TReposKeyItem key = TReposKeyItem::Create(
      u"\\Software\\Key", {TReposValueItem::Create(u"Data", vcl::VarArrayCreate({0, 2}, vcl::varByte)),
                           TReposValueItem::Create(u"Name", u"x")});
  auto kw = vcl::New<test::TRecordingWriter>();
  key.Serialize(*kw);
  // The key's path, the count of values, then a name and a variant for each. 8209 is varArray
  // (8192) plus varByte (17).
  EXPECT_EQ(kw->Joined(), u"S:\\Software\\Key | I:2 | S:Data | V:8209:[] | S:Name | V:258:x");
  const TReposKeyItem keyBack =
      test::Unframe(test::Frame([&](IQvTCPWriter& AWr) { TReposKeyItem::SerializeTo(AWr, key); }),
                    [](IQvTCPReader& AR) { return TReposKeyItem::DeserializeFrom(AR); });
  ASSERT_EQ(keyBack.Values.size(), 2u);
  EXPECT_EQ(keyBack.Values[0].Value.VarType(), vcl::varArray | vcl::varByte);
  EXPECT_EQ(keyBack.Values[1].Name, u"Name");
}

TEST_F(BackendTypes, OptionalAndArrayForms) {
  using TMaybeStr = TMaybe<vcl::String>;
  // Present but empty, absent, and absent with a value still in it: the flag decides whether there
  // is a value, not the text.
  const TMaybeStr cases[] = {TMaybeStr::Create(true, u""), TMaybeStr::Create(false, u""),
                             TMaybeStr::Create(false, u"abc")};
  for (const auto& m : cases) {
    // The helper handles the flag and leaves the value to the function it is given, so the writing
    // and reading functions must suit the same type.
    const TMaybeStr back = test::Unframe(
        test::Frame([&](IQvTCPWriter& AW) { TMaybeHelper::Serialize(AW, WriteStringItem, m); }),
        [](IQvTCPReader& AR) { return TMaybeHelper::Deserialize<vcl::String>(AR, ReadStringItem); });
    EXPECT_EQ(back.IsJust(), m.IsJust());
    // For an absent value only the flag is compared; what FValue holds after reading is not
    // promised here, not even for the one made with "abc".
    if (m.IsJust()) {
      EXPECT_TRUE(back.FValue == m.FValue);
    }
  }
  // The empty string in the middle must keep its place and not end or shorten the array.
  const std::vector<vcl::String> strings = {u"a", u"", u"čř"};
  const auto back = test::Unframe(
      test::Frame([&](IQvTCPWriter& AW) { TArrayHelper::Serialize(AW, WriteStringItem, strings); }),
      [](IQvTCPReader& AR) { return TArrayHelper::Deserialize<vcl::String>(AR, ReadStringItem); });
  EXPECT_TRUE(back == strings);
}

TEST_F(BackendTypes, OperationFromACommandIgnoresTheMessage) {
  // The operation keeps the command in FCmd and a handler for the resulting message in FHandle.
  const TOp<TVoid> op = Op::FromCmd(TNopeCmd::New());
  EXPECT_TRUE(vcl::Supports<INopeCmd>(op.FCmd));
  EXPECT_TRUE(op.FHandle(TEmptyMsg::New()) == TVoid{});
  // Even a null message gives the same TVoid, so the handler must not dereference what it is
  // given.
  EXPECT_TRUE(op.FHandle(nullptr) == TVoid{});
}

}  // namespace
}  // namespace backend
