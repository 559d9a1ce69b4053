// The event dispatcher and the dataset factory: order and sharing of a dispatched message, listeners
// without handlers, the factory's dynamic SQL on demand, its action, and field values as input
// parameters of a row buffer.
#include "dynsql/EventDispatcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "backend/Data.h"
#include "business/ObjectSpaces.h"
#include "datasets/DBFields.h"
#include "dynsql/DynamicSQLDataSetFactory.h"
#include "memdata/RxMemDS.h"
#include "runtime/QRLObjects.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"

namespace dynsql {
namespace {

constexpr vcl::Cardinal kMsg = 0x0400 + 7;

// Records which messages it handled and adds its tag to the shared Result.
class TRecorder : public TQvMessageListener {
  VCL_CLASS(TRecorder, TQvMessageListener)
 public:
  TRecorder(std::vector<std::string>& ALog, std::string AName, vcl::Integer ATag)
      : FLog(ALog), FName(std::move(AName)), FTag(ATag) {}
  void Dispatch(vcl::TMessage& AMessage) override {
    if (AMessage.Msg != kMsg) return TQvMessageListener::Dispatch(AMessage);
    FLog.push_back(FName + ":" + std::to_string(AMessage.Result));
    AMessage.Result = AMessage.Result * 10 + FTag;
  }
  void DefaultHandler(vcl::TMessage& AMessage) override { FLog.push_back(FName + ":default"); }

 private:
  std::vector<std::string>& FLog;
  std::string FName;
  vcl::Integer FTag;
};

TEST(EventDispatcher, ListenersShareOneCopyInTheOrderAdded) {
  std::vector<std::string> log;
  TRecorder a(log, "a", 1), b(log, "b", 2), c(log, "c", 3);
  vcl::TObject plain;
  TQvEventDispatcher d;
  d.AddListener(&b);
  d.AddListener(&a);
  d.AddListener(&b);  // kept once
  d.AddListener(&plain);
  d.AddListener(&c);
  d.RemoveListener(&c);
  d.RemoveListener(&c);  // not listed: nothing
  EXPECT_EQ(d.Count(), 3);
  vcl::TMessage m{kMsg, 0, 0, 5};
  d.DispatchEvent(m);
  EXPECT_EQ(log, (std::vector<std::string>{"b:5", "a:52"}));
  EXPECT_EQ(m.Result, 5);  // the caller's message is not written back
  log.clear();
  d.DispatchEvent(vcl::TMessage{kMsg + 1, 0, 0, 0});
  EXPECT_EQ(log, (std::vector<std::string>{"b:default", "a:default"}));
}

// Handles the message by leaving the dispatcher, adding newcomers and freeing a later listener (as a
// window closing on the message does).
class TLeaver : public TQvMessageListener {
  VCL_CLASS(TLeaver, TQvMessageListener)
 public:
  TLeaver(TQvEventDispatcher& ADispatcher, std::vector<std::string>& ALog)
      : FDispatcher(ADispatcher), FLog(ALog) {}
  void Dispatch(vcl::TMessage&) override {
    FLog.push_back("leaver");
    FDispatcher.RemoveListener(this);
    for (auto& n : Newcomers) FDispatcher.AddListener(n.get());
    if (Victim) {
      FDispatcher.RemoveListener(Victim.get());
      Victim.reset();
    }
  }
  std::vector<std::unique_ptr<TRecorder>> Newcomers;
  std::unique_ptr<TRecorder> Victim;

 private:
  TQvEventDispatcher& FDispatcher;
  std::vector<std::string>& FLog;
};

TEST(EventDispatcher, ListenerMayLeaveAddAndFreeOthersWhileHandling) {
  std::vector<std::string> log;
  TQvEventDispatcher d;
  TRecorder a(log, "a", 1), z(log, "z", 9);
  TLeaver leaver(d, log);
  for (int i = 0; i < 5; ++i) leaver.Newcomers.push_back(std::make_unique<TRecorder>(log, "n", 0));
  leaver.Victim = std::make_unique<TRecorder>(log, "victim", 5);
  d.AddListener(&a);
  d.AddListener(&leaver);
  d.AddListener(leaver.Victim.get());
  d.AddListener(&z);
  d.DispatchEvent(vcl::TMessage{kMsg, 0, 0, 0});
  // The listeners that left are not called; those that came in hear the next message.
  EXPECT_EQ(log, (std::vector<std::string>{"a:0", "leaver", "z:1"}));
  EXPECT_EQ(d.Count(), 7);
  log.clear();
  d.DispatchEvent(vcl::TMessage{kMsg, 0, 0, 0});
  EXPECT_EQ(log.size(), 7u);
}

// Frees the dispatcher that calls it, as a window that closes on the message and lets go of the
// dynamic SQL owning the dispatcher does; nested, it does so from a message it sends itself.
class TOwnerCloser : public TQvMessageListener {
  VCL_CLASS(TOwnerCloser, TQvMessageListener)
 public:
  TOwnerCloser(std::unique_ptr<TQvEventDispatcher>& AOwner, std::vector<std::string>& ALog, bool ANested)
      : FOwner(AOwner), FLog(ALog), FNested(ANested) {}
  void Dispatch(vcl::TMessage& AMessage) override {
    FLog.push_back("closer:" + std::to_string(AMessage.Msg - kMsg));
    if (FNested && AMessage.Msg == kMsg) {
      FOwner->DispatchEvent(vcl::TMessage{kMsg + 1, 0, 0, 0});
      return;
    }
    FOwner.reset();
  }

 private:
  std::unique_ptr<TQvEventDispatcher>& FOwner;
  std::vector<std::string>& FLog;
  bool FNested;
};

TEST(EventDispatcher, AListenerThatFreesTheDispatcherEndsTheDispatch) {
  for (bool nested : {false, true}) {
    SCOPED_TRACE(nested ? "freed in a nested dispatch" : "freed in the dispatch");
    std::vector<std::string> log;
    auto d = std::make_unique<TQvEventDispatcher>();
    TRecorder a(log, "a", 1), z(log, "z", 9);
    TOwnerCloser closer(d, log, nested);
    d->AddListener(&a);
    d->AddListener(&closer);
    d->AddListener(&z);
    d->DispatchEvent(vcl::TMessage{kMsg, 0, 0, 0});
    EXPECT_EQ(d, nullptr);
    const std::vector<std::string> expected =
        nested ? std::vector<std::string>{"a:0", "closer:0", "a:default", "closer:1"}
               : std::vector<std::string>{"a:0", "closer:0"};
    EXPECT_EQ(log, expected) << "nobody hears the message after the dispatcher went";
  }
}

// A control that listens goes with its form, which closes while the dynamic SQL and its dispatcher
// live on; so does one freed by an earlier listener while a message is handed out. A control that
// went hears nothing more and leaves the list.
TEST(EventDispatcher, AControlThatIsFreedLeavesTheListeners) {
  struct TCloser : TQvMessageListener {
    vcl::TForm** Form = nullptr;
    void Dispatch(vcl::TMessage&) override {
      if (*Form) (*Form)->Free();
      *Form = nullptr;
    }
  };
  for (bool whileDispatching : {false, true}) {
    SCOPED_TRACE(whileDispatching ? "freed by an earlier listener" : "freed before the message");
    std::vector<std::string> log;
    TRecorder a(log, "a", 1);
    auto* form = new vcl::TForm(nullptr);
    auto* panel = new vcl::TPanel(form);
    TCloser closer;
    closer.Form = &form;
    TQvEventDispatcher d;
    d.AddListener(&closer);
    d.AddListener(panel);
    d.AddListener(&a);
    if (!whileDispatching) {
      d.RemoveListener(&closer);
      form->Free();
      form = nullptr;
    }
    d.DispatchEvent(vcl::TMessage{kMsg, 0, 0, 0});
    EXPECT_EQ(form, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"a:0"}));
    EXPECT_EQ(d.Count(), whileDispatching ? 2 : 1);
  }
}

TEST(EventDispatcher, InterfaceListenerIsItsObject) {
  auto obj = vcl::New<qrl::TQvInterfacedObject>();
  TQvEventDispatcher d;
  d.AddListener(vcl::IPtr<vcl::IInterface>(obj));
  d.AddListener(obj.get());
  EXPECT_EQ(d.Count(), 1);
}

class TEventDispatcherEngine : public vcl::TInterfacedObject, public IQvDynamicSQL {
  VCL_CLASS(TEventDispatcherEngine, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvDynamicSQL)
 public:
  vcl::IPtr<business::IQvPersistAction> GetSQLAction(vcl::Integer AIndex) override {
    AskedIndex = AIndex;
    return nullptr;
  }
  vcl::Integer IndexOfDataSet(const vcl::TDataSet* ADataset) override { return ADataset ? 3 : -1; }
  bool GetSortedByObjectKey() override { return false; }
  void SetSortedbyObjectKey(bool) override {}
  void SetSortObjectKeyName(const vcl::String&) override {}
  vcl::TDataSet* DataSetByName(const vcl::String&) override { return nullptr; }
  bool SupportsObjectKeySorting() override { return false; }
  bool GetPreferSortedByObjectKey() override { return false; }
  vcl::Integer GetOrderCount() override { return 0; }
  vcl::IPtr<IQvOrderLink> GetOrders(vcl::Integer) override { return nullptr; }
  vcl::Integer AskedIndex = -2;
};

class TEventDispatcherFactory : public TQvDynamicSQLDataSetFactory {
 public:
  using TQvDynamicSQLDataSetFactory::TQvDynamicSQLDataSetFactory;
  vcl::TDataSet* CreateDataset() override { return nullptr; }
};

TEST(DynamicSQLDataSetFactory, AsksForTheDynamicSQLOnEveryUse) {
  auto engine = vcl::New<TEventDispatcherEngine>();
  int asked = 0;
  TEventDispatcherFactory f([&](vcl::TObject* ASender) -> vcl::IPtr<IQvDynamicSQL> {
    EXPECT_EQ(ASender, nullptr);
    ++asked;
    return engine;
  });
  cmpl::TRxMemoryData ds;
  f.GetAction(&ds);
  EXPECT_EQ(engine->AskedIndex, 3);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(TEventDispatcherFactory().DynSQL(), nullptr);
  EXPECT_THROW(TEventDispatcherFactory().GetAction(&ds), vcl::EInvalidOperation);
}

TEST(DynamicSQLDataSetFactory, FieldValuesBecomeTypedInputParameters) {
  cmpl::TRxMemoryData ds;
  struct TCol {
    vcl::TFieldType Type;
    const char16_t* Name;
    vcl::Variant Value;
    core::TQvDataType Expected;
  };
  const TCol cols[] = {
      {vcl::ftString, u"S", vcl::Variant(u"abc"), core::dtString},
      {vcl::ftWideString, u"W", vcl::Variant(u"čd"), core::dtString},
      {vcl::ftInteger, u"I", vcl::Variant(int32_t(42)), core::dtInteger},
      {vcl::ftLargeint, u"L", vcl::Variant(int64_t(1) << 40), core::dtInt64},
      {vcl::ftFloat, u"F", vcl::Variant(2.5), core::dtFloat},
      {vcl::ftDateTime, u"D", vcl::Variant(45000.25), core::dtFloat},
      {vcl::ftBoolean, u"B", vcl::Variant(true), core::dtUnknown},
  };
  std::vector<vcl::Variant> values;
  for (const TCol& c : cols) {
    auto* f = vcl::CreateFieldOfType(c.Type, &ds);
    f->SetFieldName(c.Name);
    if (c.Type == vcl::ftString || c.Type == vcl::ftWideString) f->SetSize(10);
    f->SetDataSet(&ds);
    values.push_back(c.Value);
  }
  ds.Open();
  ds.AppendRecord(values);
  backend::TQvInputRowBuffer row;
  for (const TCol& c : cols) {
    const vcl::TField& f = ds.FieldByName(c.Name);
    if (c.Expected == core::dtUnknown) {
      EXPECT_THROW(TQvDynamicSQLDataSetFactory::FieldDataToPsaInputParams(f, c.Name, row), vcl::EAssertionFailed);
      continue;
    }
    TQvDynamicSQLDataSetFactory::FieldDataToPsaInputParams(f, vcl::String(u"P_") + c.Name, row);
  }
  ASSERT_EQ(row.Structure().FieldCount(), 6);
  EXPECT_EQ(row.GetStrData(0), u"abc");
  EXPECT_EQ(row.GetStrData(1), u"čd");
  EXPECT_EQ(row.GetIntData(2), 42);
  EXPECT_EQ(row.GetInt64Data(3), int64_t(1) << 40);
  EXPECT_EQ(row.GetFloatData(4), 2.5);
  EXPECT_EQ(row.GetFloatData(5), 45000.25);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(row.Structure().GetField(i)->FDataType, cols[i].Expected) << i;
  EXPECT_EQ(row.Structure().GetField(0)->FFieldName, u"P_S");

  // An empty field stays empty: no 0, no empty text and no day zero is stored in its place.
  ds.AppendRecord(std::vector<vcl::Variant>(std::size(cols) - 1, vcl::Null()));
  backend::TQvInputRowBuffer nulls;
  for (const TCol& c : cols)
    if (c.Expected != core::dtUnknown) TQvDynamicSQLDataSetFactory::FieldDataToPsaInputParams(ds.FieldByName(c.Name), c.Name, nulls);
  ASSERT_EQ(nulls.Structure().FieldCount(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(nulls.GetDataAsStringN(i).IsNothing()) << i;
    EXPECT_EQ(nulls.Structure().GetField(i)->FDataType, cols[i].Expected) << i;
  }
}

}  // namespace
}  // namespace dynsql
