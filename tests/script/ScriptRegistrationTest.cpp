// What a host registers into scripts beyond variables, functions and classes: enumerations and sets
// of its own types (constants, comparisons, `in`, Include and Exclude, published enumeration and set
// properties), event classes by event type with a script routine called back by the host, forms
// whose components scripts reach by name, and the attribute gate over the scripting service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScriptFixture.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvScriptingACe.h"
#include "script/ScriptClasses.h"
#include "script/ScriptEnums.h"
#include "script/ScriptEvents.h"
#include "ui/Forms.h"

namespace {

using namespace script;
using scripttest::ScriptFixture;

std::string ScriptRegistrationU8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

// The order of the names is fixed: ColorKindInfo lists them in the same order, scripts see the
// ordinals 0, 1 and 2, and a published set holds element n as bit n, so [ckRed, ckBlue] is 1 + 4 =
// 5.
enum TColorKind { ckRed, ckGreen, ckBlue };

// The static local gives one description at one address for the whole run. ColorKindsInfo points
// at it, and so do the published field and AddEnumType, so it has to outlive every script that is
// given it.
const vcl::TTypeInfo& ColorKindInfo() {
  static const vcl::TTypeInfo info{vcl::tkEnumeration, u"TColorKind", {u"ckRed", u"ckGreen", u"ckBlue"}, nullptr, nullptr};
  return info;
}
// A set's description carries no names of its own. The empty list is filled in by the pointer to
// the element type, from which the names and their order come.
const vcl::TTypeInfo& ColorKindsInfo() {
  static const vcl::TTypeInfo info{vcl::tkSet, u"TColorKinds", {}, &ColorKindInfo(), nullptr};
  return info;
}

/// A host object with a published enumeration, a published set and an event with a var argument.
using TValueEvent = vcl::TMethod<void(vcl::TObject* Sender, vcl::Integer& Value)>;

class TPaint : public vcl::TComponent {
  VCL_CLASS(TPaint, vcl::TComponent)
 public:
  using vcl::TComponent::TComponent;
  TColorKind Kind = ckRed;
  // The bits of a TColorKinds, element n at bit n: [ckGreen] is 2 and all three colours are 7. The
  // tests compare these numbers directly.
  vcl::Int64 Kinds = 0;
  TValueEvent OnValue;
  // Raises the event as a host would. AValue is this method's own copy, handed to the handler by
  // reference, so the result is whatever the handler left in it, or the argument unchanged when
  // nothing is assigned.
  vcl::Integer Fire(vcl::Integer AValue) {
    if (OnValue) OnValue(this, AValue);
    return AValue;
  }
};

/// The script side of TValueEvent: the procedure gets the sender and the value as a var
/// parameter, and what it leaves there goes back to the host.
class TfsValueEvent : public TfsCustomEvent {
  VCL_CLASS(TfsValueEvent, TfsCustomEvent)
 public:
  using TfsCustomEvent::TfsCustomEvent;
  // The std::any has to hold a TValueEvent exactly, because an any gives its content back only as
  // the very type that was stored.
  std::any GetMethod() override { return TValueEvent(this, &TfsValueEvent::DoEvent); }
  // Runs the script routines chained on this event one after another. Value is carried along the
  // chain: each routine starts from what the one before it left, and the host gets the last
  // result.
  void DoEvent(vcl::TObject* Sender, vcl::Integer& Value) {
    TfsEventFiring firing;
    // Next is read from e after its routine has run, and that routine may have detached this very
    // event, so e must still exist at that point.
    for (TfsCustomEvent* e = this; e; e = e->Next()) {
      TfsProcVariable* h = e->Handler();
      if (!h) continue;  // detached meanwhile
      // Both parameters are filled before GetValue, which is what runs the routine. Parameter 0 is
      // the sender and parameter 1 the var value, in the order the script procedure declares them.
      h->GetParam(0)->SetValue(ObjectRef(Sender));
      h->GetParam(1)->SetValue(vcl::Variant(Value));
      h->GetValue();
      // h was fetched before the call and is used again here, since the routine may have taken
      // itself off the event meanwhile. Its value still counts: the routine Once below turns 1
      // into 2 and detaches itself in the same call.
      Value = h->GetParam(1)->GetValue().AsInteger();
    }
  }
  // Gives a factory instead of an object: a new event is made for each instance and handler it is
  // called with, and the caller owns the result.
  static TfsEventClass Class() {
    return [](vcl::TObject* AInstance, TfsProcVariable* AHandler) -> std::unique_ptr<TfsCustomEvent> {
      return std::make_unique<TfsValueEvent>(AInstance, AHandler);
    };
  }
  // The name scripts' events are matched by. AddEventClass is given no name, so this text has to
  // agree with the type passed to AddEventOfType in SetUp; the lookup ignores case.
  static vcl::String TypeName() { return u"TValueEvent"; }
};

class ScriptRegistration : public ScriptFixture {
 protected:
  // Order matters here: the set over TColorKind names an enumeration registered just before it,
  // and AddEventOfType raises an exception when no event class is known for the type, so the event
  // class goes in ahead of the event.
  void SetUp() override {
    vcl::TPublished<TPaint>()
        .Field(u"Kind", &TPaint::Kind, &ColorKindInfo())
        .Field(u"Kinds", &TPaint::Kinds, &ColorKindsInfo())
        .Field(u"OnValue", &TPaint::OnValue)
        .Register();
    FHost.AddEnumType(&ColorKindInfo(), u"Colours", {u"red", u"green", u"blue"});
    FHost.AddEnumSetEx(u"TColorKinds", u"TColorKind");
    FHost.AddEnumSet(u"TOptions", u"opFast, opSafe, opLoud");
    FHost.AddEventClass<TfsValueEvent>();
    TfsClassVariable* cls = FHost.AddClass(TPaint::StaticClass(), u"TObject");
    FEvent = cls->AddEventOfType(u"OnValue", u"TValueEvent");
    FHost.AddObject(u"Paint", FPaint);
  }
  // The custom events are dropped while the object they were made for still exists, and then the
  // object is freed together with the components it owns. The published properties are registered
  // outside the scripts, so they are taken back here and each test's SetUp can register them
  // afresh.
  void TearDown() override {
    FEvent->ClearAllCustomEvents();
    vcl::TComponent::Free(FPaint);
    vcl::UnregisterPublished(TPaint::StaticClass());
  }
  // Finds an item by its class and name together, giving nullptr if there is none. The name is
  // compared exactly, with case, unlike the scripts' own lookup, which finds opLoud as OPLOUD.
  template <class T>
  T* FindTypeItem(const char16_t* AName) {
    for (vcl::Integer i = 0; i < FHost.Count(); ++i)
      if (auto* item = dynamic_cast<T*>(FHost.Items(i)); item && item->Name() == AName) return item;
    return nullptr;
  }

  // Made without an owner, so nothing else frees it; TearDown does.
  TPaint* FPaint = new TPaint(nullptr);
  TfsEventHelper* FEvent = nullptr;
};

// ---- enumerations and sets in programs ----

struct ScriptRegistrationProgramCase {
  const char* Name;
  const char* Source;
  // What RunText gives back: the text written, or "RAISED: " and the message for a run-time error,
  // or "ERROR line:column: " and the message when the program does not compile.
  const char* Output;
  /// The published set afterwards; -1: not looked at.
  long long Kinds = -1;
};

TEST_F(ScriptRegistration, HostEnumerationsAndSetsWorkInPrograms) {
  const ScriptRegistrationProgramCase cases[] = {
      {"enumeration constants and comparisons",
       "var c: TColorKind;\nbegin c := ckBlue; WriteLn(Ord(c)); if c = ckBlue then WriteLn('blue');\n"
       "if c > ckRed then WriteLn('after red'); if c <> ckGreen then WriteLn('not green') end.",
       "2\nblue\nafter red\nnot green\n"},
      {"a set with its own elements, Include and Exclude",
       "var s: TOptions;\nbegin s := [opFast]; Include(s, opLoud); if opLoud in s then WriteLn('loud');\n"
       "Exclude(s, opFast); if s = [opLoud] then WriteLn('only loud'); if not (opFast in s) then WriteLn('not fast');\n"
       "Exclude(s, opFast); if s = [opLoud] then WriteLn('unchanged') end.",
       "loud\nonly loud\nnot fast\nunchanged\n"},
      {"a set of an enumeration: in, intersection, union, equality",
       "var k: TColorKinds;\nbegin k := [ckRed, ckBlue]; if ckBlue in k then WriteLn('has blue');\n"
       "if not (ckGreen in k) then WriteLn('no green'); k := k * [ckBlue, ckGreen];\n"
       "if k = [ckBlue] then WriteLn('blue only'); k := k + [ckGreen]; if k = [ckGreen, ckBlue] then WriteLn('both');\n"
       "if k <> [] then WriteLn('not empty') end.",
       "has blue\nno green\nblue only\nboth\nnot empty\n"},
      {"a published enumeration property",
       "begin Paint.Kind := ckGreen; if Paint.Kind = ckGreen then WriteLn('green'); WriteLn(Ord(Paint.Kind)) end.",
       "green\n1\n"},
      {"a published set property held as its bits",
       "begin Paint.Kinds := [ckRed, ckBlue]; if ckBlue in Paint.Kinds then WriteLn('blue in');\n"
       "if not (ckGreen in Paint.Kinds) then WriteLn('green out'); Paint.Kinds := Paint.Kinds + [ckGreen];\n"
       "if Paint.Kinds = [ckRed, ckGreen, ckBlue] then WriteLn('all') end.",
       "blue in\ngreen out\nall\n", 7},
      {"Include on a set held as its bits keeps the bits",
       "var k: TColorKinds;\nbegin Paint.Kinds := [ckRed]; k := Paint.Kinds; Include(k, ckBlue); WriteLn(k);\n"
       "Paint.Kinds := k end.",
       "5\n", 5},
      {"an element outside the mask", "var s: TOptions;\nbegin Include(s, 40) end.",
       "RAISED: Set element out of range 0..31: 40"},
      {"a set type is no value", "begin WriteLn(TColorKinds) end.",
       "ERROR 1:15: Type name used as a value: 'TColorKinds'"},
  };
  for (const ScriptRegistrationProgramCase& c : cases) {
    // All rows share one FPaint, so the bits are reset before each; otherwise a row could pass on
    // what an earlier one had left.
    FPaint->Kinds = 0;
    EXPECT_EQ(RunText(c.Source), c.Output) << c.Name;
    if (c.Kinds >= 0) {
      EXPECT_EQ(FPaint->Kinds, c.Kinds) << c.Name;
    }
  }
  // Kind is not reset between the rows. One row assigns it, and its ckGreen is still there after
  // the later ones.
  EXPECT_EQ(FPaint->Kind, ckGreen);
}

// The names of an enumeration or a set are a comma list: blanks separate them as commas do.
TEST_F(ScriptRegistration, BlanksSeparateTheNamesOfEnumerationsAndSets) {
  // A run of blanks around a comma counts as a single separator and makes no empty element: spC
  // and spD get the neighbouring ordinals 2 and 3, and the tab before spE separates as well.
  // Blanks at either end of a list add nothing either.
  FHost.AddEnum(u"TSpaced", u"spA spB,spC  ,  spD\tspE");
  FHost.AddEnumSet(u"TSpacedSet", u" ssA ssB ");
  EXPECT_EQ(RunText("var s: TSpacedSet;\nbegin WriteLn(Ord(spA), Ord(spB), Ord(spC), Ord(spD), Ord(spE));\n"
                    "s := [ssB]; if ssB in s then WriteLn(Ord(ssA), Ord(ssB)) end."),
            "01234\n01\n");
}

TEST_F(ScriptRegistration, TypeItemsKeepTheirNamesAndTheEnumerationTypeItsDescription) {
  auto* colours = FindTypeItem<TfsEnumVariable>(u"TColorKind");
  ASSERT_NE(colours, nullptr);
  EXPECT_EQ(ScriptRegistrationU8(colours->Names()), "ckRed, ckGreen, ckBlue");
  // The description is the heading, then one line per element made of its name, its text and its
  // ordinal in brackets, each ended by CR LF.
  EXPECT_EQ(ScriptRegistrationU8(colours->Description()), "Colours\r\nckRed - red(0)\r\nckGreen - green(1)\r\nckBlue - blue(2)\r\n");
  auto* options = FindTypeItem<TfsEnumSetVariable>(u"TOptions");
  ASSERT_NE(options, nullptr);
  EXPECT_EQ(ScriptRegistrationU8(options->Names()), "opFast, opSafe, opLoud");
  auto* kinds = FindTypeItem<TfsEnumSetExVariable>(u"TColorKinds");
  ASSERT_NE(kinds, nullptr);
  // A set over an enumeration keeps the name of that enumeration, where a set with its own
  // elements keeps the list of them.
  EXPECT_EQ(ScriptRegistrationU8(kinds->Names()), "TColorKind");
  // The elements are read-only constants of their type, numbered in order.
  TfsCustomVariable* loud = FHost.Find(u"OPLOUD");
  ASSERT_NE(loud, nullptr);
  EXPECT_EQ(loud->GetValue().AsInteger(), 2);
  EXPECT_EQ(ScriptRegistrationU8(loud->TypeName()), "TOptions");
  // Writing to the constant raises no error and is simply without effect: the value stays 2, the
  // ordinal of the third name.
  loud->SetValue(vcl::Variant(0));
  EXPECT_EQ(loud->GetValue().AsInteger(), 2);
  EXPECT_EQ(FHost.FindType(u"TColorKinds"), fvtEnum);
  EXPECT_EQ(FHost.FindType(u"TOptions"), fvtEnum);
}

TEST_F(ScriptRegistration, ConflictingEnumerationsAndSetsAreRefused) {
  // Turns a refusal into its message so that it can be compared. An exception of another kind is
  // not caught and fails the test.
  auto message = [](const std::function<void()>& AF) -> std::string {
    try {
      AF();
    } catch (const vcl::Exception& e) {
      return ScriptRegistrationU8(e.Message());
    }
    return "no error";
  };
  EXPECT_EQ(message([&] { FHost.AddEnumSet(u"TOptions", u"opX"); }), "Množina TOptions je již zaregistrovaná.");
  EXPECT_EQ(message([&] { FHost.AddEnumSetEx(u"TColorKinds", u"TColorKind"); }), "Množina TColorKinds je již zaregistrovaná.");
  // The names are added one at a time and nothing is rolled back: opFirst is in before opFast is
  // found to belong to TOptions, and opLast is never reached.
  EXPECT_EQ(message([&] { FHost.AddEnumSet(u"TOther", u"opFirst, opFast, opLast"); }),
            "Identifikátor opFast je již zaregistrovaný a do množiny TOther jej již nelze přidat.");
  EXPECT_NE(FHost.Find(u"opFirst"), nullptr) << "the names before the conflict stay";
  EXPECT_EQ(FHost.Find(u"opLast"), nullptr);

  // An enumeration with a single name is refused even though it has one text to match. The next
  // one is refused because its two names come with one text, and it leaves no type item behind.
  static const vcl::TTypeInfo single{vcl::tkEnumeration, u"TSingle", {u"sOnly"}, nullptr, nullptr};
  EXPECT_THROW(FHost.AddEnumType(&single, u"", {u"only"}), vcl::EAssertionFailed);
  static const vcl::TTypeInfo pair{vcl::tkEnumeration, u"TPair", {u"pA", u"pB"}, nullptr, nullptr};
  EXPECT_THROW(FHost.AddEnumType(&pair, u"", {u"a"}), vcl::EAssertionFailed);
  EXPECT_EQ(FHost.Find(u"TPair"), nullptr);
  EXPECT_THROW(FHost.AddEnumType(&ColorKindsInfo(), u"", {}), vcl::EAssertionFailed) << "a set is no enumeration";
}

// ---- event classes ----

TEST_F(ScriptRegistration, AProcedureAssignedToAnEventOfItsTypeIsCalledBackByTheHost) {
  // The program only assigns the routine, by its name, so its own output is empty. The routine
  // runs later, when the host raises the event: 21 goes in and 42 comes out.
  EXPECT_EQ(RunText("procedure Twice(Sender: TObject; var V: Integer);\nbegin V := V * 2; WriteLn('called') end;\n"
                    "begin Paint.OnValue := 'Twice' end."),
            "");
  EXPECT_EQ(FPaint->Fire(21), 42);
  EXPECT_EQ(FOut, "called\n");
  FOut.clear();
  // Assigning 0 takes the routine off the event, after which Fire gives its argument back and
  // nothing is written.
  EXPECT_EQ(RunText("begin Paint.OnValue := 0 end."), "");
  EXPECT_EQ(FPaint->Fire(21), 21);
  EXPECT_EQ(FOut, "");
}

TEST_F(ScriptRegistration, AProcedureThatDetachesItselfWhileTheHostCallsItBackGivesItsValueOnce) {
  // The host under the platform's root script: the program is where its routines' events are filed.
  TfsScript root;
  FHost.SetParent(&root);
  // root is a local and goes before the fixture's FHost does, so the host is unhung first. Being
  // declared after root, this guard runs before root is destroyed, also when the test leaves
  // early.
  vcl::TScopeExit unhang([&] { FHost.SetParent(nullptr); });
  EXPECT_EQ(
      RunText("procedure Once(Sender: TObject; var V: Integer);\nbegin V := V + 1; Paint.OnValue := 0 end;\n"
              "begin Paint.OnValue := 'Once' end."),
      "");
  // The routine adds one and detaches itself, so 1 becomes 2. Running it a second time in the same
  // firing would give 3.
  EXPECT_EQ(FPaint->Fire(1), 2);
  EXPECT_EQ(FPaint->Fire(1), 1) << "detached";
}

TEST_F(ScriptRegistration, EventClassesAreFoundUpTheChainAndRegisteredOncePerScript) {
  EXPECT_TRUE(static_cast<bool>(FProg.FindEventClass(u"tvalueevent"))) << "found through the parent, case ignored";
  EXPECT_FALSE(static_cast<bool>(FProg.FindEventClass(u"TNotifyEvent")));
  // Within one script an event type may be registered once. The child script below accepts the
  // same class, since the check does not look at its parent's registrations.
  EXPECT_THROW(FHost.AddEventClass<TfsValueEvent>(), vcl::EAssertionFailed);
  FProg.AddEventClass<TfsValueEvent>();  // a script of its own may register the type again
  TfsClassVariable* cls = FHost.FindClass(u"TPaint");
  try {
    cls->AddEventOfType(u"OnOther", u"TUnknownEvent");
    ADD_FAILURE() << "no error";
  } catch (const vcl::Exception& e) {
    EXPECT_EQ(ScriptRegistrationU8(e.Message()), "No event class is registered for the event type TUnknownEvent");
  }
  // The failed call leaves no half-made member in the class.
  EXPECT_EQ(cls->Find(u"OnOther"), nullptr);
}

// ---- forms and their components ----

class TOrderForm : public vcl::TForm {
  // A form class of its own, not registered by hand: AddForm has to register it and find TForm as
  // its registered ancestor.
  VCL_CLASS(TOrderForm, vcl::TForm)
 public:
  using vcl::TForm::TForm;
};

TEST_F(ScriptRegistration, AFormsComponentsAreReachedByName) {
  FHost.AddClass(vcl::TForm::StaticClass(), u"TObject");
  auto* form = new TOrderForm(nullptr);
  form->SetName(u"OrderForm");
  // The form is the owner, which makes the paint one of its components, and the name set next is
  // the one scripts write after the form's. Freeing the form at the end frees both paints.
  auto* first = new TPaint(form);
  first->SetName(u"First");
  auto* second = new TPaint(form);
  second->SetName(u"Second");
  FHost.AddForm(form, u"the order");
  EXPECT_EQ(RunText("begin OrderForm.First.Kind := ckBlue; OrderForm.Second.Kinds := [ckGreen];\n"
                    "if OrderForm.First.Kind = ckBlue then WriteLn('first blue') end."),
            "first blue\n");
  EXPECT_EQ(first->Kind, ckBlue);
  EXPECT_EQ(second->Kinds, 2);
  TfsClassVariable* cls = FHost.FindClass(u"TOrderForm");
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(ScriptRegistrationU8(cls->Ancestor()), "TForm");
  EXPECT_EQ(ScriptRegistrationU8(FHost.Find(u"OrderForm")->Description()), "the order");
  // The form itself is found, so the error points at the member: Third starts at column 17, just
  // behind the dot.
  EXPECT_EQ(RunText("begin OrderForm.Third.Kind := ckBlue end."), "ERROR 1:17: Undeclared identifier: 'Third'");
  vcl::TComponent::Free(form);
}

TEST_F(ScriptRegistration, AComponentOfAnUnregisteredPlainClassRegistersNothing) {
  auto* plain = new vcl::TComponent(nullptr);
  plain->SetName(u"Plain");
  vcl::Integer before = FHost.Count();
  // Nothing is raised for a class the script does not know; the call leaves the item count, the
  // names and the classes as they were.
  FHost.AddComponent(plain);
  EXPECT_EQ(FHost.Count(), before);
  EXPECT_EQ(FHost.Find(u"Plain"), nullptr);
  EXPECT_EQ(FHost.FindClass(u"TComponent"), nullptr);
  // A component of a registered class is added as an object with its owned components as members.
  auto* inner = new TPaint(FPaint);
  // inner belongs to FPaint and is freed with it in TearDown, while plain has no owner and is
  // freed at the end of this test.
  inner->SetName(u"Inner");
  FPaint->SetName(u"Outer");
  FHost.AddComponent(FPaint);
  EXPECT_EQ(RunText("begin Outer.Inner.Kind := ckGreen end."), "");
  EXPECT_EQ(inner->Kind, ckGreen);
  vcl::TComponent::Free(plain);
}

// ---- the attribute gate ----

class TScriptingService : public vcl::TInterfacedObject, public qrl::IQvQorvaScriptingACe {
  // A stand-alone service whose answers are fixed when it is made. True for a kind means that
  // items carrying that warning are to be hidden.
  VCL_CLASS(TScriptingService, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qrl::IQvQorvaScriptingACe)
 public:
  TScriptingService(bool ADeprecated, bool AMalfunction, bool AExperimental)
      : FDeprecated(ADeprecated), FMalfunction(AMalfunction), FExperimental(AExperimental) {}
  bool GetHideDeprecated() override { return FDeprecated; }
  bool GetHideMalfunction() override { return FMalfunction; }
  bool GetHideExperimental() override { return FExperimental; }

 private:
  bool FDeprecated, FMalfunction, FExperimental;
};

enum class Warning { None, Deprecated, Malfunction, Experimental, Plain };

// Builds a new list on every call, because its entries are owned through unique_ptr and cannot be
// copied into a second registration. Each list starts with a "valid" attribute; a warned kind adds
// one more, so it holds two and Plain holds one.
TScriptingAttributeList Attributes(Warning AWarning) {
  TScriptingAttributeList list;
  list.push_back(std::make_unique<TScriptingAttribute>(u"valid", u"1.0"));
  switch (AWarning) {
    case Warning::Deprecated: list.push_back(std::make_unique<TDeprecatedSA>(TScriptingItemType::smtFunc, u"New", u"2.0")); break;
    case Warning::Malfunction: list.push_back(std::make_unique<TMalfunctionSA>(u"", u"2.0", u"")); break;
    case Warning::Experimental: list.push_back(std::make_unique<TExperimentalSA>(u"", u"2.0", u"")); break;
    default: break;
  }
  return list;
}

class AttributeGate : public ::testing::Test {
 protected:
  // The context is connected to FRoot while items are added to FHost, so the gate has to find the
  // service through the parent.
  AttributeGate() { FHost.SetParent(&FRoot); }
  /// A context offering a service that hides the given kinds.
  static vcl::IPtr<qrl::IQvApplicationContext> ContextWith(bool ADeprecated, bool AMalfunction, bool AExperimental) {
    auto context = vcl::New<qrl::TQvApplicationContext>().As<qrl::IQvApplicationContext>();
    context.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        qrl::IQvQorvaScriptingACe::IID, vcl::New<TScriptingService>(ADeprecated, AMalfunction, AExperimental));
    return context;
  }
  // A callback to register with. These tests look at whether an item is registered and do not call
  // it.
  static TfsCallMethodNewEvent Zero() {
    return [](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper*) { return vcl::Variant(0); };
  }

  // Declared before FHost, and so destroyed after it: the child script goes while its parent still
  // exists.
  TfsScript FRoot;
  TfsScript FHost;
};

TEST_F(AttributeGate, TheServiceHidesTheWarnedKindsItIsAskedTo) {
  struct Row {
    Warning Attribute;
    bool HideDeprecated, HideMalfunction, HideExperimental;
    bool Registered;
  };
  // Each warned kind has two rows: its own switch alone, which hides it, and the other two without
  // its own, which leave it in. Together they show that a switch acts on its own kind and no
  // other. Plain passes with all three on.
  const Row rows[] = {
      {Warning::Deprecated, true, false, false, false},   {Warning::Deprecated, false, true, true, true},
      {Warning::Malfunction, false, true, false, false},  {Warning::Malfunction, true, false, true, true},
      {Warning::Experimental, false, false, true, false}, {Warning::Experimental, true, true, false, true},
      {Warning::Plain, true, true, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.Attribute));
    // New scripts for every row, so that F, K and eOne of one row cannot be found in the next.
    TfsScript root, host;
    host.SetParent(&root);
    root.ConnectToAppContext(ContextWith(row.HideDeprecated, row.HideMalfunction, row.HideExperimental).get());
    TfsMethodHelper* m = host.AddMethod(u"function F: Integer", Zero(), Attributes(row.Attribute));
    EXPECT_EQ(m != nullptr, row.Registered);
    EXPECT_EQ(host.FindLocal(u"F") != nullptr, row.Registered);
    if (m) {
      EXPECT_EQ(m->AttributeCount(), row.Attribute == Warning::Plain ? 1 : 2);
    }
    TfsCustomVariable* c = host.AddConst(u"K", u"Integer", vcl::Variant(1), Attributes(row.Attribute));
    EXPECT_EQ(c != nullptr, row.Registered);
    // AddEnumSet is judged by its element: when the set is refused, its constants are not there
    // either.
    host.AddEnumSet(u"TSet", u"eOne", Attributes(row.Attribute));
    EXPECT_EQ(host.Find(u"eOne") != nullptr, row.Registered);
  }
}

TEST_F(AttributeGate, WithoutAServiceEverythingIsRegisteredAndAContextWithoutOneIsAnError) {
  EXPECT_EQ(FHost.GetScriptingACe(), nullptr);
  EXPECT_NE(FHost.AddMethod(u"function F: Integer", Zero(), Attributes(Warning::Deprecated)), nullptr);
  auto context = vcl::New<qrl::TQvApplicationContext>().As<qrl::IQvApplicationContext>();
  FRoot.ConnectToAppContext(context.get());
  EXPECT_EQ(FHost.FindAppContext(), context.get());
  // A connected context that offers no service is an error once an item with attributes is added.
  // With no context at all the same attributes pass, and with an empty list the missing service
  // does not matter.
  EXPECT_THROW(FHost.AddMethod(u"function G: Integer", Zero(), Attributes(Warning::Deprecated)), qrl::EApplicationContext);
  EXPECT_NE(FHost.AddMethod(u"function H: Integer", Zero(), TScriptingAttributeList()), nullptr)
      << "no attributes: the service is not asked";
}

TEST_F(AttributeGate, ARefusedClassIsAPlaceholderOutsideTheScript) {
  FRoot.ConnectToAppContext(ContextWith(true, false, false).get());
  FHost.AddClass(vcl::TObject::StaticClass(), vcl::String());
  // A refused class still comes back as an object, not as null, so the calls that add its members
  // can follow unchanged. Lookups by name or alias do not find it.
  TfsClassVariable* cls = FHost.AddClass(vcl::TComponent::StaticClass(), u"TObject", Attributes(Warning::Deprecated));
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(FHost.FindClass(u"TComponent"), nullptr);
  EXPECT_EQ(FHost.FindAliasClass(u"TComponent"), nullptr);
  TfsMethodHelper* go = cls->AddMethod(u"procedure Go", Zero(), Attributes(Warning::Plain));
  EXPECT_EQ(cls->Find(u"Go"), go) << "members can be added to the placeholder";
  // The self-ancestor check comes before the gate; a class under a script name is refused the same way.
  EXPECT_THROW(FHost.AddClass(vcl::TComponent::StaticClass(), u"TThing", u"TComponent", Attributes(Warning::Deprecated),
                             u"", true),
               ERegistrationDuplicityError);
  TfsClassVariable* named =
      FHost.AddClass(vcl::TComponent::StaticClass(), u"TThing", u"TObject", Attributes(Warning::Deprecated), u"", true);
  EXPECT_EQ(FHost.FindClass(u"TThing"), nullptr);
  // Each refusal gives its own placeholder, so members added to one do not turn up in the other.
  EXPECT_NE(named, cls);
  // Members of a registered class pass the same gate.
  TfsClassVariable* obj = FHost.FindClass(u"TObject");
  // Unlike a class, a refused method or property comes back as nullptr. The experimental method
  // further down is accepted, because this service hides deprecated items alone.
  EXPECT_EQ(obj->AddMethod(u"procedure Old", Zero(), Attributes(Warning::Deprecated)), nullptr);
  EXPECT_EQ(obj->AddProperty(u"Old", u"Integer", Attributes(Warning::Deprecated), nullptr), nullptr);
  EXPECT_EQ(obj->Find(u"Old"), nullptr);
  EXPECT_NE(obj->AddMethod(u"procedure Fine", Zero(), Attributes(Warning::Experimental)), nullptr);
  EXPECT_EQ(obj->AddClassMethod(u"procedure OldClass", Zero(), Attributes(Warning::Deprecated)), nullptr);
  EXPECT_EQ(obj->Find(u"OldClass"), nullptr);
  EXPECT_EQ(obj->AddDefaultProperty(u"Old", u"Integer", u"Integer", Zero(), false, Attributes(Warning::Deprecated)), nullptr);
  EXPECT_EQ(obj->DefProperty(), nullptr) << "a refused default property is no default";
  TfsMethodHelper* items = obj->AddDefaultProperty(u"Items", u"Integer", u"Integer", Zero(), false, Attributes(Warning::Plain));
  ASSERT_NE(items, nullptr);
  EXPECT_EQ(obj->DefProperty(), items);
}

}  // namespace
