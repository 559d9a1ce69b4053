/*
 * Checks Variants that wrap an object in a counted record: copies share the record, and clearing
 * the last copy frees the object unless something else owns it. The tests wrap with TARCData::New,
 * move the count by copying and clearing, and read the outcome from destruction counters,
 * observers and log lines. A wrapped component also gets a guard, which hears when its owner frees
 * it and lets the remaining copies know that the instance is gone. The Variant type has to be
 * registered before anything is wrapped, which the fixture does for its tests.
 */
#include "runtime/VariantARC.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "LogFixture.h"
#include "base/Component.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/Interface.h"
#include "base/Utf.h"
#include "runtime/QRLSystem.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"
#include "runtime/QvScriptingContext.h"

namespace {

using qrl::TARCData;
using vcl::Variant;

std::string VariantARCU8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

// Writes an address as the log lines show it. Only the pointer's value is used, so it also works
// for an object already freed.
std::string Hex(const void* AP) {
  return VariantARCU8(vcl::Format(u"%x", {static_cast<vcl::UInt64>(reinterpret_cast<uintptr_t>(AP))}));
}

// An object that counts its destructions.
class TThing : public vcl::TObject {
  VCL_CLASS(TThing, vcl::TObject)
 public:
  explicit TThing(int* ADead = nullptr) : FDead(ADead) {}
  ~TThing() override {
    // The counter may be null, so tests that do not count can make a TThing without arguments.
    if (FDead) ++*FDead;
  }

 private:
  int* FDead;
};

// A component that counts its destructions. Unlike TThing it needs a counter, as the destructor
// writes to it unchecked.
class TWidget : public vcl::TComponent {
  VCL_CLASS(TWidget, vcl::TComponent)
 public:
  TWidget(vcl::TComponent* AOwner, int* ADead) : vcl::TComponent(AOwner), FDead(ADead) {}
  ~TWidget() override { ++*FDead; }

 private:
  int* FDead;
};

class TRow : public vcl::TCollectionItem {
  VCL_CLASS(TRow, vcl::TCollectionItem)
 public:
  using vcl::TCollectionItem::TCollectionItem;
};

// An object with a reference count of its own, which decides whether the last Variant may free it.
class TCounted : public vcl::TInterfacedObject {
  VCL_CLASS(TCounted, vcl::TInterfacedObject)
 public:
  explicit TCounted(int* ADead) : FDead(ADead) {}
  ~TCounted() override { ++*FDead; }

 private:
  int* FDead;
};

// The ARC Variant type registered, the named logs running with "ARCScripting" written in full.
class VariantARC : public logtest::LogFixture {
 protected:
  void SetUp() override {
    LogFixture::SetUp();
    // The line format has to leave just the message text, because Logged compares whole lines.
    Config("[Log.ARCScripting]\nEnabled=1\nLevel=6\nLineFormat=%3:s\n");
    qrl::InitializeLogsUnit();
    qrl::InitializeVariantARCUnit();
  }
  // Undoes SetUp in reverse, so the Variant type goes while the logs it writes to are still
  // running.
  void TearDown() override {
    qrl::FinalizeVariantARCUnit();
    LogFixture::TearDown();
  }
  static std::vector<std::string> Lines() { return Texts("ARCScripting"); }
  static bool Logged(const std::string& AText) {
    for (const std::string& line : Lines())
      if (line == AText) return true;
    return false;
  }
};

// Follows one record through its copies. v, w and x make 3; clearing w and overwriting x bring it
// back to 1 with the object alive, and clearing v frees it exactly once.
TEST_F(VariantARC, CopiesCountAndTheLastClearFreesOnce) {
  int dead = 0;
  auto* thing = new TThing(&dead);
  Variant v = TARCData::New(thing);
  ASSERT_TRUE(qrl::VarIsARC(v));
  EXPECT_EQ(v.VarType(), qrl::VarARCType());
  EXPECT_EQ(qrl::VarARCRefCount(v), 1);
  Variant w = v;
  Variant x;
  x = w;
  EXPECT_EQ(qrl::VarARCRefCount(v), 3);
  w.Clear();
  // Assigning another value must give up the reference just as Clear does.
  x = Variant(7);
  EXPECT_EQ(qrl::VarARCRefCount(v), 1);
  EXPECT_EQ(dead, 0);
  v.Clear();
  EXPECT_EQ(dead, 1);
  EXPECT_TRUE(Logged("arc free instance " + Hex(thing) + ": TThing"));
}

// Objects that hand themselves to a script while they go (an event with the object as its sender,
// fired from the destructor).
class TSelfHandingThing : public vcl::TObject {
  VCL_CLASS(TSelfHandingThing, vcl::TObject)
 public:
  explicit TSelfHandingThing(int* ADead) : FDead(ADead) {}
  ~TSelfHandingThing() override {
    ++*FDead;
    // The value goes at the end of this body, so a second record drops to zero while the object is
    // already being destroyed. Freeing on that zero would run the destructor again.
    Variant sender = TARCData::New(this);
  }

 private:
  int* FDead;
};

// The same for a component, where the wrapping also involves a guard and an owner may be the one
// that frees it.
class TSelfHandingWidget : public vcl::TComponent {
  VCL_CLASS(TSelfHandingWidget, vcl::TComponent)
 public:
  TSelfHandingWidget(vcl::TComponent* AOwner, int* ADead) : vcl::TComponent(AOwner), FDead(ADead) {}
  ~TSelfHandingWidget() override {
    ++*FDead;
    Variant sender = TARCData::New(this);
  }

 private:
  int* FDead;
};

// An object wrapped again while it is being freed (by ARC or by its owner) is not freed a second
// time when that value goes: it is already going.
TEST_F(VariantARC, AnObjectWrappedAgainWhileItGoesIsFreedOnce) {
  {
    SCOPED_TRACE("its destructor hands it out");
    int dead = 0;
    Variant v = TARCData::New(new TSelfHandingThing(&dead));
    v.Clear();
    EXPECT_EQ(dead, 1);
  }
  {
    SCOPED_TRACE("an observer hands it out on hearing it go");
    int dead = 0;
    Variant v = TARCData::New(new TThing(&dead));
    // The observer wraps the instance it is told about and drops that value on return, before the
    // freeing that called it has finished.
    qrl::VarARCAttachObserver(v, [](vcl::TObject* AInstance) { Variant sender = TARCData::New(AInstance); });
    v.Clear();
    EXPECT_EQ(dead, 1);
  }
  {
    SCOPED_TRACE("a component without owner hands itself out");
    int dead = 0;
    Variant v = TARCData::New(new TSelfHandingWidget(nullptr, &dead));
    v.Clear();
    EXPECT_EQ(dead, 1);
  }
  {
    SCOPED_TRACE("a component its owner frees hands itself out");
    int dead = 0;
    auto* owner = new vcl::TComponent(nullptr);
    Variant v = TARCData::New(new TSelfHandingWidget(owner, &dead));
    // The widget has an owner, so this last clear leaves it alone. Its destructor first runs when
    // the owner goes below.
    v.Clear();
    EXPECT_EQ(dead, 0);
    owner->Free();
    EXPECT_EQ(dead, 1);
  }
  EXPECT_TRUE(Logged("instance of type TSelfHandingThing is expropriated from freeing by ARC"));
}

TEST_F(VariantARC, ObjectsOwnedElsewhereAreNotFreed) {
  // A collection item belongs to its collection.
  vcl::TCollection rows;
  auto* row = new TRow(&rows);
  // Wraps the row in a temporary and clears it at once, so the count goes from 1 to 0 within the
  // statement.
  Variant(TARCData::New(row)).Clear();
  EXPECT_EQ(rows.Count(), 1) << "the item lives on";
  EXPECT_TRUE(Logged("instance of type TRow is expropriated from freeing by ARC"));

  // An object handed over expressly.
  int dead = 0;
  // Lives on the stack, so a free by ARC would be an error in itself; expropriating the value is
  // what prevents it.
  TThing kept(&dead);
  Variant v = TARCData::New(&kept);
  qrl::VarARCExpropriate(v);
  qrl::VarARCExpropriate(Variant(5));  // not an ARC Variant: nothing
  EXPECT_NE(VariantARCU8(qrl::VarARCInfo(v)->DebugInfo()).find(", ownership expropriated"), std::string::npos);
  v.Clear();
  EXPECT_EQ(dead, 0);

  // A reference-counted object that still has interface references.
  int counted = 0;
  {
    vcl::IPtr<vcl::TInterfacedObject> ref = vcl::New<TCounted>(&counted);
    // The Variant's count reaches zero here, but the interface reference in ref is still open and
    // must win.
    Variant(TARCData::New(ref.get())).Clear();
    EXPECT_EQ(counted, 0) << "its interface reference keeps it";
  }
  EXPECT_EQ(counted, 1) << "and frees it when it goes";
  auto* loose = new TCounted(&counted);  // never referenced: count 1 while constructing, then...
  loose->AfterConstruction();             // ...0, as vcl::New leaves it before the first reference
  Variant(TARCData::New(loose)).Clear();
  EXPECT_EQ(counted, 2) << "no references left: freed";
}

// The owner keeps the right to free the widget, so the last clear neither frees it nor tells the
// observers. The record and its guard stay on until the owner frees the widget; only then is the
// observer called, with the widget's address.
TEST_F(VariantARC, AnOwnedComponentIsLeftToItsOwnerAndItsGuardGoesWithIt) {
  int dead = 0;
  auto* owner = new vcl::TComponent(nullptr);
  auto* widget = new TWidget(owner, &dead);
  Variant v = TARCData::New(widget);
  // Taken while v still holds the record. After the owner is freed the pointer serves only as an
  // address for the expected log line.
  qrl::TARCGuardComponent* guard = qrl::VarARCInfo(v)->FARCGuard;
  ASSERT_NE(guard, nullptr);
  EXPECT_TRUE(guard->IsOwned());
  // The guard has no owner itself, so no other component frees it.
  EXPECT_EQ(guard->Owner(), nullptr);
  std::vector<vcl::TObject*> heard;
  qrl::VarARCAttachObserver(v, [&](vcl::TObject* AO) { heard.push_back(AO); });
  v.Clear();
  EXPECT_EQ(dead, 0) << "owned: not freed by ARC";
  EXPECT_TRUE(heard.empty());
  owner->Free();
  EXPECT_EQ(dead, 1);
  EXPECT_EQ(heard, (std::vector<vcl::TObject*>{widget})) << "observers hear the owner's freeing";
  const std::string w = "instance " + Hex(widget) + " of type TWidget";
  EXPECT_TRUE(Logged("create guard for " + w));
  EXPECT_TRUE(Logged("guard notification for " + w + ", operation opRemove"));
  EXPECT_TRUE(Logged("guard notified of freeing " + w));
  EXPECT_TRUE(Logged("guard destroyed instance " + Hex(guard) + " of type TARCGuardComponent"));
  // The record went with the guard's report (the sanitizer's leak check watches it).
}

// A control placed on a parent control is the parent's to free, like an owned component.
class TPlaced : public vcl::TComponent {
  VCL_CLASS(TPlaced, vcl::TComponent)
 public:
  // Passes no owner to the base, so the parent alone has to make the guard treat the component as
  // owned.
  TPlaced(vcl::TComponent* AParent, int* ADead) : vcl::TComponent(nullptr), FParent(AParent), FDead(ADead) {}
  ~TPlaced() override { ++*FDead; }
  vcl::TComponent* GetParentComponent() const override { return FParent; }
  bool HasParent() const override { return true; }

 private:
  vcl::TComponent* FParent;
  int* FDead;
};

// An observer that drops its value on hearing that the owner frees the component (the natural thing
// to do with a reference to something gone) must not have ARC free the component a second time, nor
// the record be used after it went. Another copy of the value keeps the record, marked released.
TEST_F(VariantARC, AnObserverMayDropItsValueOnHearingTheOwnerFreeTheComponent) {
  // With v alone, the observer's Clear drops the last reference in the middle of the notification.
  // With a copy the count goes from 2 to 1, and the record must survive with its released mark.
  for (const bool anotherCopy : {false, true}) {
    SCOPED_TRACE(anotherCopy ? "another copy left" : "the only copy");
    int dead = 0;
    auto* owner = new vcl::TComponent(nullptr);
    auto* widget = new TWidget(owner, &dead);
    Variant v = TARCData::New(widget);
    Variant copy;
    if (anotherCopy) copy = v;
    int heard = 0;
    qrl::VarARCAttachObserver(v, [&](vcl::TObject* AO) {
      ++heard;
      EXPECT_EQ(AO, widget);
      // Empties the very value the observer was attached through, while the owner's freeing is
      // still under way.
      v.Clear();
    });
    owner->Free();
    EXPECT_EQ(dead, 1);
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(vcl::VarIsEmpty(v));
    EXPECT_TRUE(Logged("instance of type TWidget already released"));
    if (anotherCopy) {
      EXPECT_EQ(qrl::VarARCRefCount(copy), 1);
      // The copy still has its record but no instance, so reading the address must raise rather
      // than return a dangling pointer.
      EXPECT_THROW(vcl::VarAsType(copy, vcl::varInt64), qrl::EVariantARCUseAfterInstanceRelease);
      copy.Clear();
    }
    EXPECT_EQ(dead, 1);
  }
}

TEST_F(VariantARC, AComponentWithAParentIsNotFreedEither) {
  int dead = 0;
  vcl::TComponent parent(nullptr);
  auto* placed = new TPlaced(&parent, &dead);
  Variant v = TARCData::New(placed);
  EXPECT_TRUE(qrl::VarARCInfo(v)->FARCGuard->IsOwned());
  v.Clear();
  EXPECT_EQ(dead, 0);
  placed->Free();  // what the parent does when it goes
  EXPECT_EQ(dead, 1);
}

// Nobody else owns this widget, so the last clear frees it. The guard must not take that for a
// free by an owner, hence the check that its message is missing from the log.
TEST_F(VariantARC, AComponentWithoutOwnerIsFreedAndItsGuardKeepsAway) {
  int dead = 0;
  auto* widget = new TWidget(nullptr, &dead);
  Variant v = TARCData::New(widget);
  EXPECT_FALSE(qrl::VarARCInfo(v)->FARCGuard->IsOwned());
  v.Clear();
  EXPECT_EQ(dead, 1);
  EXPECT_FALSE(Logged("guard notified of freeing instance " + Hex(widget) + " of type TWidget"));
}

TEST_F(VariantARC, UsingAComponentItsOwnerFreedFailsWithTheDiagnostics) {
  int dead = 0;
  auto* owner = new vcl::TComponent(nullptr);
  auto* widget = new TWidget(owner, &dead);
  Variant v = TARCData::New(widget);
  Variant copy = v;
  // While the widget lives, the cast to Int64 gives its address.
  EXPECT_EQ(vcl::VarAsType(v, vcl::varInt64).AsInt64(), reinterpret_cast<intptr_t>(widget));
  owner->Free();
  ASSERT_EQ(dead, 1);
  try {
    vcl::VarAsType(v, vcl::varInt64);
    FAIL() << "nothing raised";
  } catch (const qrl::EVariantARCUseAfterInstanceRelease& e) {
    EXPECT_EQ(VariantARCU8(e.ClassName()), "EVariantARCUseAfterInstanceRelease");
    // The text shows rc: 2 because v and copy both still hold the record. The script lines are
    // empty as no script context was filled in when the value was made.
    EXPECT_EQ(VariantARCU8(e.Message()),
              "Objekt je použit po svém uvolnění\r\n\r\nScripting type: \r\nScripting callstack when "
              "created:\r\n\r\n\r\nARC: class: TWidget, rc: 2, owned: -1, already released !!!");
  }
  // The same failure on the other copy, caught here as EVariantARCInvalidUse, the wider class a
  // caller may use.
  EXPECT_THROW(vcl::VarAsType(copy, vcl::varInt64), qrl::EVariantARCInvalidUse);
  v.Clear();
  copy.Clear();
  EXPECT_EQ(dead, 1) << "nothing freed twice";
  EXPECT_TRUE(Logged("instance of type TWidget already released"));
}

TEST_F(VariantARC, CastsGoToInt64Only) {
  TThing thing;
  // The free procedure that does nothing keeps ARC from deleting an object on the stack when v
  // goes.
  Variant v = TARCData::New(&thing, [](vcl::TObject*) {});
  EXPECT_EQ(vcl::VarAsType(v, vcl::varInt64).AsInt64(), reinterpret_cast<intptr_t>(&thing));
  struct Row {
    vcl::TVarType type;
    const char* message;
  };
  // The number in each message is the code of the requested Variant type, such as 3 for
  // varInteger.
  static const Row rows[] = {
      {vcl::varInteger, "Konverze z variant ARC typu do variant typu 3 není podporovaná"},
      {vcl::varUString, "Konverze z variant ARC typu do variant typu 258 není podporovaná"},
      {vcl::varBoolean, "Konverze z variant ARC typu do variant typu 11 není podporovaná"},
  };
  for (const Row& row : rows) {
    try {
      vcl::VarAsType(v, row.type);
      ADD_FAILURE() << row.type;
    } catch (const qrl::EVariantARCUnsupportedCastTo& e) {
      EXPECT_EQ(VariantARCU8(e.Message()), row.message);
    }
  }
  // Turning the value into text fails too; the test asks only for the general EVariantARC class.
  EXPECT_THROW(vcl::VarToStr(v), qrl::EVariantARC);
}

// Two ARC values are equal when they wrap the same object, even through separate records. Against
// a Byte, zero matches a value that wraps nil and does not match a wrapped object. Ordering, and
// comparing with other Variant types, raises.
TEST_F(VariantARC, EqualityAgainstARCAndByteVariantsOnly) {
  TThing a, b;
  auto none = [](vcl::TObject*) {};
  const Variant va = TARCData::New(&a, none), va2 = va, vb = TARCData::New(&b, none);
  const Variant vnil = TARCData::New(nullptr, none);
  EXPECT_TRUE(va == va2);
  EXPECT_FALSE(va == vb);
  EXPECT_TRUE(TARCData::New(&a, none) == va) << "two records, one object";
  EXPECT_TRUE(vnil == Variant(static_cast<vcl::Byte>(0)));
  EXPECT_TRUE(Variant(static_cast<vcl::Byte>(0)) == vnil);
  EXPECT_FALSE(va == Variant(static_cast<vcl::Byte>(0)));
  EXPECT_TRUE(va != vb);
  vcl::TCustomVariantType* type = vcl::FindCustomVariantType(qrl::VarARCType());
  ASSERT_NE(type, nullptr);
  // Asks the registered type directly, so its own answer for "not equal" is tested apart from the
  // Variant operators.
  EXPECT_TRUE(type->CompareOp(va, vb, vcl::opCmpNE));
  EXPECT_FALSE(type->CompareOp(va, va2, vcl::opCmpNE));
  EXPECT_TRUE(type->CompareOp(va, Variant(static_cast<vcl::Byte>(0)), vcl::opCmpNE));
  EXPECT_THROW((void)(va < vb), vcl::EVariantInvalidOpError);
  EXPECT_THROW((void)(va == Variant(0)), vcl::EVariantInvalidOpError) << "an Integer is no Byte";
  EXPECT_THROW((void)(va == Variant(u"x")), vcl::EVariantInvalidOpError);
}

TEST_F(VariantARC, DebugInfoShowsMinusOneAsTheOwnedValue) {
  TThing thing;
  Variant v = TARCData::New(&thing, [](vcl::TObject*) {});
  Variant w = v;
  // Both copies show in rc: 2, and a true ownership flag is written as -1.
  EXPECT_EQ(VariantARCU8(qrl::VarARCInfo(v)->DebugInfo()), "ARC: class: TThing, rc: 2, owned: -1");
}

// Observers run in the order they were attached, and one that throws must neither stop the later
// ones nor keep the object from being freed.
TEST_F(VariantARC, ObserversHearTheFreeingAndTheirErrorsAreSwallowed) {
  int dead = 0;
  std::vector<std::string> heard;
  Variant v = TARCData::New(new TThing(&dead));
  qrl::VarARCAttachObserver(v, [&](vcl::TObject* AO) { heard.push_back("first " + VariantARCU8(AO->ClassName())); });
  qrl::VarARCAttachObserver(v, [&](vcl::TObject*) {
    heard.push_back("failing");
    throw std::runtime_error("observer failed");
  });
  qrl::TARCObserver* gone = qrl::VarARCAttachObserver(v, [&](vcl::TObject*) { heard.push_back("gone"); });
  qrl::VarARCAttachObserver(v, [&](vcl::TObject*) { heard.push_back("last"); });
  delete gone;  // freed early: detached
  // Four were attached and one was deleted, so the record's list must be down to 3 before the
  // freeing walks it; a pointer left behind would be called after its observer went.
  EXPECT_EQ(qrl::VarARCInfo(v)->FFreeObservers->Count(), 3);
  v.Clear();
  EXPECT_EQ(heard, (std::vector<std::string>{"first TThing", "failing", "last"}));
  EXPECT_EQ(dead, 1);
}

// The free procedure throws, yet Clear must not let the error out, must not call the procedure
// again, and must leave the Variant empty.
TEST_F(VariantARC, AFailingFreeProcedureIsSwallowedAndTheRecordStillGoes) {
  int calls = 0;
  TThing thing;
  Variant v = TARCData::New(&thing, [&](vcl::TObject*) {
    ++calls;
    throw vcl::EInvalidPointer(u"Invalid pointer operation");
  });
  EXPECT_NO_THROW(v.Clear());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(vcl::VarIsEmpty(v));
}

// Links a member record to a root by hand. Both counters start at 1, and adding the member's makes
// the root's 2. Copying m1 to m2 raises both, giving 3 for the root and 2 for the member. Clearing
// root, m1 and m2 then takes the root's counter to 2, 1 and 0, and its object goes on the last
// step.
TEST_F(VariantARC, GroupedRecordsCountAlongTheChainAndTheRootDecides) {
  int deadRoot = 0, deadMember = 0;
  // On the stack and wrapped without a free procedure of its own, so the group rule alone keeps
  // ARC from deleting it.
  TThing member(&deadMember);
  Variant root = TARCData::New(new TThing(&deadRoot));
  Variant m1 = TARCData::New(&member);
  qrl::PARCInfo mi = qrl::VarARCInfo(m1);
  mi->FGroupInfo = qrl::VarARCInfo(root);
  mi->FGroupInfo->FRefCounter += mi->FRefCounter;  // the group counts the member's reference
  Variant m2 = m1;
  EXPECT_EQ(qrl::VarARCRefCount(m1), 3) << "the root's counter";
  EXPECT_EQ(mi->FRefCounter, 2);
  root.Clear();
  EXPECT_EQ(deadRoot, 0) << "the members keep the group";
  m1.Clear();
  m2.Clear();
  EXPECT_EQ(deadRoot, 1) << "the last member's clear drops the root";
  EXPECT_EQ(deadMember, 0) << "a member's own instance belongs to the group";

  // A member whose own references are gone is released while its group lives on.
  Variant root2 = TARCData::New(new TThing(&deadRoot));
  Variant m3 = TARCData::New(&member, [](vcl::TObject*) {});
  qrl::PARCInfo m3i = qrl::VarARCInfo(m3);
  m3i->FGroupInfo = qrl::VarARCInfo(root2);
  // Linking by hand has to add the member's one reference to the root, making 2. Without it,
  // clearing m3 would already take the root to zero.
  m3i->FGroupInfo->FRefCounter += 1;
  m3.Clear();  // the member's record goes (the leak check watches it)
  EXPECT_EQ(qrl::VarARCRefCount(root2), 1);
  root2.Clear();
  EXPECT_EQ(deadRoot, 2);
}

// The script context of the wrapping thread is recorded with every wrapped object.
class VariantARCScripting : public VariantARC {
 protected:
  // Drops any script context an earlier test left on this thread, then sets up the application
  // context with the default client that the wrapping code can ask for settings.
  void SetUp() override {
    VariantARC::SetUp();
    qrl::FreeThreadScriptingContext();
    qrl::InitializeAppContextUnit();
    qrl::RegisterQorvaClientDefaults(qrl::GetGlobalAppContext());
  }
  void TearDown() override {
    qrl::FreeThreadScriptingContext();
    qrl::FinalizeAppContextUnit();
    // The callstack hook is global, so it is reset here to keep it out of the tests that follow.
    qrl::QRLSystem::SetRetrieveCallstack(nullptr);
    VariantARC::TearDown();
  }
};

// A client that differs from the defaults in one answer: it asks for the native callstack to be
// recorded when an object is wrapped.
class TCallstackClient : public qrl::TQvQorvaClientDefaultsACe {
  VCL_CLASS(TCallstackClient, qrl::TQvQorvaClientDefaultsACe)
 public:
  bool GetScriptingARCELogCallstackWhenCreated() override { return true; }
};

// The script type and stack are recorded with the default client as well, while the native stack
// appears only once the client asks for it. Both are taken at wrapping time, so the setup has to
// come before each New.
TEST_F(VariantARCScripting, RecordsTheScriptStackTypeAndOnRequestTheNativeStack) {
  qrl::TScriptingContext* sc = qrl::CurrentScriptingContext();
  sc->PushFrame(u"Unit1", u"12:5", u"Compute");
  sc->PushCallstack([] { return vcl::String(u"TThing.Run"); });
  sc->FLastNewType = u"TThing";
  TThing thing;
  Variant v = TARCData::New(&thing, [](vcl::TObject*) {});
  // The frame shows as function and unit followed by the text its callback returned; the position
  // "12:5" is not part of it.
  EXPECT_EQ(VariantARCU8(qrl::VarARCInfo(v)->ScriptingInfo()),
            "Scripting type: TThing\r\nScripting callstack when created:\r\n\r\nCompute (Unit1):  TThing.Run");
  EXPECT_EQ(VariantARCU8(qrl::VarARCInfo(v)->DebugInfo()), "ARC: class: TThing, rc: 1, owned: -1") << "no native stack asked";

  auto internals = qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
  // The default client from SetUp is taken out first so that its interface can be registered again
  // with the replacement.
  internals->UnregisterExtension(qrl::IQvQorvaClientACe::IID, true);
  internals->RegisterExtension(qrl::IQvQorvaClientACe::IID, vcl::New<TCallstackClient>().As<vcl::IInterface>());
  qrl::QRLSystem::SetRetrieveCallstack([](vcl::NativeUInt) { return vcl::String(u"main\r\nrun"); });
  // A new value is needed, since v was wrapped before the client and the hook were changed.
  Variant w = TARCData::New(&thing, [](vcl::TObject*) {});
  EXPECT_EQ(VariantARCU8(qrl::VarARCInfo(w)->DebugInfo()),
            "ARC: class: TThing, rc: 1, owned: -1\r\ncallstack when created:\r\nmain\r\nrun");
  // Taken off in the reverse order of pushing, so the script context is balanced again.
  sc->PopCallstack();
  sc->PopFrame();
}

// Runs without the fixture because it needs the type unregistered. It finalizes first in case the
// type is there, and the type code then reads 0.
TEST(VariantARCUnit, WrappingNeedsTheRegisteredType) {
  qrl::FinalizeVariantARCUnit();
  EXPECT_EQ(qrl::VarARCType(), 0);
  TThing thing;
  // Wrapping without a registered type must fail by assertion rather than make a Variant with type
  // code 0.
  EXPECT_THROW(TARCData::New(&thing), vcl::EAssertionFailed);
  qrl::InitializeVariantARCUnit();
  EXPECT_GE(qrl::VarARCType(), vcl::CMinVarType);
  EXPECT_FALSE(qrl::VarIsARC(Variant(1)));
  EXPECT_EQ(qrl::VarARCInfo(Variant(1)), nullptr);
  // For a Variant of another type VarARCInfo answers with null, but asking for its reference count
  // is a caller's error and raises.
  EXPECT_THROW(qrl::VarARCRefCount(Variant(1)), vcl::EAssertionFailed);
  qrl::FinalizeVariantARCUnit();
}

}  // namespace
