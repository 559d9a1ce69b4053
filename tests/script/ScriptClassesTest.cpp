// Classes registered into scripts: published fields declared once beside the class serve the
// scripts' property access; methods and constructors; with and is; the conflict rules of the
// registration.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ScriptFixture.h"
#include "base/Fields.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "script/ScriptClasses.h"

namespace {

using namespace script;
using scripttest::ScriptFixture;

// Native class that most of the tests below expose to scripts. It needs no property callbacks:
// SetUp hands the Fields list to PublishFields, and scripts then read and write the C++ members
// directly under the names Name, Count and Active.
class TScriptThing : public vcl::TObject {
  VCL_CLASS(TScriptThing, vcl::TObject)
 public:
  vcl::String FName;
  vcl::Integer FCount = 0;
  bool FActive = false;
  // Each entry ties the name a script uses to a member pointer, so renaming a C++ field does not
  // change what scripts see as long as the text here stays the same.
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Name", &TScriptThing::FName).Published(),
                                                vcl::Field(u"Count", &TScriptThing::FCount).Published(),
                                                vcl::Field(u"Active", &TScriptThing::FActive).Published());
};

// Adds no members of its own, so whatever a script finds on it must have come from TScriptThing
// through the ancestor named at registration.
class TSpecialThing : public TScriptThing {
  VCL_CLASS(TSpecialThing, TScriptThing)
};

// Unrelated to TScriptThing, which makes it the negative case for inherited lookup, "is" and
// casts. It is also the blank class to which later tests add members through FindClass.
class TOtherThing : public vcl::TObject {
  VCL_CLASS(TOtherThing, vcl::TObject)
};

// Registers a small class tree and one object of each class afresh for each test. The tests run
// scripts against the objects and then look at the C++ fields, or register more on FHost and check
// what it accepts.
class ScriptClasses : public ScriptFixture {
 protected:
  void SetUp() override {
    // The call names no host, so the publication is not tied to FHost and does not end with it.
    // TearDown has to take it back, or it would still be in place when the next test's SetUp
    // publishes the same class again.
    vcl::PublishFields<TScriptThing>(TScriptThing::Fields);
    // The second argument is the script name of the ancestor, which must already be registered.
    // That is why TScriptThing comes before TSpecialThing; an unknown ancestor raises
    // EAssertionFailed, as AClassCannotDescendFromItself shows.
    TfsClassVariable* cls = FHost.AddClass(TScriptThing::StaticClass(), u"TObject");
    cls->AddMethod(u"function Describe(Prefix: string): string",
                   [](vcl::TObject* AObj, vcl::TClass, const vcl::String& AName, TfsMethodHelper* ACaller) {
                     auto* t = static_cast<TScriptThing*>(AObj);
                     // AName arrives in upper case however the member was declared or called: with
                     // FName "s" and the prefix '>' the result is ">s/DESCRIBE".
                     return vcl::Variant(vcl::VarToStr(ACaller->Params(0)) + t->FName + u"/" + AName);
                   });
    FHost.AddClass(TSpecialThing::StaticClass(), u"TScriptThing");
    FHost.AddClass(TOtherThing::StaticClass(), u"TObject");
    FThing.FName = u"box";
    FThing.FCount = 3;
    // The host gets the address of a fixture member, so script writes land in FThing itself and a
    // test can prepare or check its fields without asking the host.
    FHost.AddObject(u"Thing", &FThing);
    FHost.AddObject(u"Special", &FSpecial);
    FHost.AddObject(u"Other", &FOther);
  }
  void TearDown() override { vcl::UnregisterPublished(TScriptThing::StaticClass()); }

  TScriptThing FThing;
  TSpecialThing FSpecial;
  TOtherThing FOther;
};

TEST_F(ScriptClasses, PublishedFieldsAreReadAndWritten) {
  // The first WriteLn runs before the assignments and prints the values from SetUp, "box 3". The
  // new values are checked on the C++ side: 3 + 4 gives 7, and the name and the flag follow.
  EXPECT_EQ(RunText("begin\n  WriteLn(Thing.Name, ' ', Thing.Count);\n  Thing.Count := Thing.Count + 4;\n"
                    "  Thing.Name := 'crate';\n  Thing.Active := True;\n  if Thing.Active then WriteLn('active')\nend."),
            "box 3\nactive\n");
  EXPECT_EQ(FThing.FCount, 7);
  EXPECT_EQ(vcl::StringToUtf8(FThing.FName), "crate");
  EXPECT_TRUE(FThing.FActive);
}

// A Null written to a published text (an empty database field copied into it) clears the text.
TEST_F(ScriptClasses, NullWrittenToAPublishedTextClearsIt) {
  FHost.AddVariable(u"FieldValue", u"Variant", vcl::Null());
  EXPECT_EQ(RunText("begin\n  Thing.Name := FieldValue;\n  WriteLn('[', Thing.Name, ']')\nend."), "[]\n");
  EXPECT_EQ(FThing.FName, u"");
}

// Special's own script class holds nothing, so both the published field and the method are found
// by climbing to TScriptThing. Other's chain goes straight to TObject, and there the same name is
// refused at compile time, with the position of the member name (column 21).
TEST_F(ScriptClasses, DescendantsFindTheAncestorsMembers) {
  FSpecial.FName = u"s";
  EXPECT_EQ(RunText("begin WriteLn(Special.Name, ' ', Special.Describe('>')) end."), "s >s/DESCRIBE\n");
  EXPECT_EQ(RunText("begin WriteLn(Other.Name) end."), "ERROR 1:21: Undeclared identifier: 'Name'");
}

TEST_F(ScriptClasses, WithResolvesNamesThroughTheObject) {
  // Inside the with block Count means Thing.Count, although a script variable has the same name: 3
  // + 1 gives 4. After the block the name means the variable again, still 100.
  EXPECT_EQ(RunText("var Count: Integer;\nbegin\n  Count := 100;\n  with Thing do begin Count := Count + 1; WriteLn(Name, ' ', Count) end;\n"
                    "  WriteLn(Count)\nend."),
            "box 4\n100\n");
  EXPECT_EQ(FThing.FCount, 4);
  EXPECT_EQ(RunText("var i: Integer;\nbegin with i do WriteLn(1) end."), "ERROR 2:12: Object expected");
}

TEST_F(ScriptClasses, IsTestsTheScriptClassChain) {
  // The test follows the chain in one direction: a descendant is its ancestor, while the ancestor
  // is not its descendant and an unrelated class is neither.
  EXPECT_EQ(RunText("begin\n  if Special is TScriptThing then WriteLn('special is a thing');\n"
                    "  if not (Thing is TSpecialThing) then WriteLn('thing is not special');\n"
                    "  if not (Other is TScriptThing) then WriteLn('other is not a thing')\nend."),
            "special is a thing\nthing is not special\nother is not a thing\n");
  // A Variant may hold an object, so the compiler lets this through. The refusal comes when the
  // program runs and finds no class value in n, hence RAISED and not ERROR.
  std::string out = RunText("var n: Variant;\nbegin if n is TScriptThing then WriteLn('?') end.");
  EXPECT_EQ(out, "RAISED: Cannot use the \"is\" operator for variable named \"n\", which is not a class-type.");
}

TEST_F(ScriptClasses, RegistrationConflicts) {
  try {
    // SetUp has already registered this class, so the same call must raise. FAIL is reached if it
    // returns normally, which keeps a missing exception from passing unnoticed.
    FHost.AddClass(TScriptThing::StaticClass(), u"TObject");
    FAIL() << "registered twice";
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()), "Skriptingová třída TScriptThing(TObject) je již zaregistrovaná.");
  }
  // Names are compared without regard to case: "thing" and "THING" both clash with the object
  // "Thing". A constant reports the clash with its own exception class.
  EXPECT_THROW(FHost.AddVariable(u"thing", u"Integer", 1), ERegistrationDuplicityError);
  EXPECT_THROW(FHost.AddConst(u"THING", u"Integer", 1), ERegistrationDuplicityConstantError);
  // An enumeration becomes read-only items in the host's own name space, numbered from 0 in the
  // order of the list: ckRed is 0 and ckBlue is 1.
  FHost.AddEnum(u"TColorKind", u"ckRed, ckBlue");
  EXPECT_EQ(FHost.Find(u"ckBlue")->GetValue().AsInteger(), 1);
  EXPECT_TRUE(FHost.Find(u"ckRed")->IsReadOnly());
  try {
    // Names are added from left to right and the clash does not undo the earlier ones. shLight is
    // in place when ckBlue fails, and shDark is never reached, which the two Find calls below
    // confirm.
    FHost.AddEnum(u"TShade", u"shLight, ckBlue, shDark");
    FAIL() << "ckBlue twice";
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()),
              "Identifikátor ckBlue je již zaregistrovaný a do výčtového typu TShade jej již nelze přidat.");
  }
  EXPECT_NE(FHost.Find(u"shLight"), nullptr) << "the names before the clash stay";
  EXPECT_EQ(FHost.Find(u"shDark"), nullptr);
  // The declaration text is parsed during registration, so a malformed one fails here and not
  // later when a script calls the routine.
  EXPECT_THROW(FHost.AddMethod(u"function Broken(: Integer", nullptr), vcl::EConvertError);
}

// Left out of SetUp, so each test that needs it decides under which name, and whether at all, it
// becomes known to the host.
class TAliasedThing : public vcl::TObject {
  VCL_CLASS(TAliasedThing, vcl::TObject)
};
// Gets no script class of its own. It is reachable from scripts only once it is connected to the
// script class of another native class.
class TConnectedThing : public vcl::TObject {
  VCL_CLASS(TConnectedThing, vcl::TObject)
};

TEST_F(ScriptClasses, ScriptTypeNamesAndConnectedNativeClasses) {
  // Here the script name differs from the native one. The class can then be found by either,
  // through FindClass for TAlias and FindAliasClass for TAliasedThing, while Name() keeps giving
  // the native name.
  TfsClassVariable* alias = FHost.AddClass(TAliasedThing::StaticClass(), u"TAlias", u"TObject", u"", true);
  alias->AddMethod(u"function Hello: string", [](auto, auto, auto&, auto*) { return vcl::Variant(u"hi"); });
  EXPECT_EQ(FHost.FindClass(u"TAlias"), alias);
  EXPECT_EQ(FHost.FindAliasClass(u"TAliasedThing"), alias);
  EXPECT_EQ(vcl::StringToUtf8(alias->Name()), "TAliasedThing");
  try {
    // One native class cannot have two script classes in the same host. The second script name is
    // new, so this is a clash of the native class and has its own message.
    FHost.AddClass(TAliasedThing::StaticClass(), u"TSecondName", u"TObject", u"", true);
    FAIL() << "the native class is registered";
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()),
              "Nativní třída TAliasedThing je již ve skriptingu zaregistrovaná a pod skriptingovým názvem "
              "TSecondName(TObject) ji nelze znovu přidat.");
  }
  TAliasedThing aliased;
  TConnectedThing connected;
  // From here on a TConnectedThing object is treated as a TAlias: Hello is found on it and "is
  // TAlias" holds, although in C++ the two classes share no ancestor but TObject.
  FHost.ConnectNativeToScriptingClass(TConnectedThing::StaticClass(), alias);
  FHost.AddObject(u"Aliased", &aliased);
  FHost.AddObject(u"Connected", &connected);
  EXPECT_EQ(RunText("begin WriteLn(Aliased.Hello, ' ', Connected.Hello); if Connected is TAlias then WriteLn('is') end."),
            "hi hi\nis\n");
  // Connecting is not repeatable: even the same pair a second time counts as a duplicate.
  EXPECT_THROW(FHost.ConnectNativeToScriptingClass(TConnectedThing::StaticClass(), alias), ERegistrationDuplicityError);
}

TEST_F(ScriptClasses, AClassCannotDescendFromItself) {
  try {
    // TAliasedThing is not registered in this test, so a plain ancestor lookup would fail as it
    // does for TNotRegistered below. The different exception shows that the comparison with the
    // class's own name comes before that lookup.
    FHost.AddClass(TAliasedThing::StaticClass(), u"TAliasedThing");
    FAIL() << "self ancestor";
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()), "Skriptingová třída TAliasedThing je definovaná jako potomek sám sebe.");
  }
  EXPECT_THROW(FHost.AddClass(TAliasedThing::StaticClass(), u"TNotRegistered"), vcl::EAssertionFailed);
}

TEST_F(ScriptClasses, LaterMemberOfAKindReplacesTheEarlierOne) {
  TfsClassVariable* cls = FHost.FindClass(u"TOtherThing");
  auto first = [](auto, auto, auto&, auto*) { return vcl::Variant(1); };
  auto second = [](auto, auto, auto&, auto*) { return vcl::Variant(2); };
  // The second method differs from the first just in case and takes its place. The property is a
  // member of another kind, so it stays beside the method under the same name, and the class ends
  // up with two members, not three or one.
  cls->AddMethod(u"function Value: Integer", first);
  cls->AddMethod(u"function value: Integer", second);
  cls->AddProperty(u"Value", u"Integer", [](auto, auto, auto&, auto*) { return vcl::Variant(3); });
  EXPECT_EQ(cls->MembersCount(), 2);
  // Both remaining members match the name Value. The method was added first and wins, so the
  // script prints 2 and not the property's 3.
  EXPECT_EQ(RunText("begin WriteLn(Other.Value) end."), "2\n") << "the method comes first in member order";
}

// Compiled code names the members it calls: a member replaced meanwhile is not freed under it. A
// run that is on its way (the member's own callback registers the new one) ends with the member it
// started with; a program compiled before refuses to run until it is compiled again, as after its
// host freed items.
TEST_F(ScriptClasses, AMemberReplacedUnderACompiledProgramIsNotFreedUnderIt) {
  TfsClassVariable* cls = FHost.FindClass(u"TOtherThing");
  auto second = [](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper* ACaller) {
    return vcl::Variant(ACaller->Params(0).AsInteger() * 2);
  };
  // On its first call this callback registers its own replacement under the same signature and
  // then carries on. It captures cls and second by reference, so both must live until the last run
  // below.
  cls->AddMethod(u"function Twice(x: Integer): Integer",
                 [&](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper* ACaller) {
                   // The argument is copied out before the replacement, so the result rests on a
                   // local value: 5 + 100 gives 105.
                   const vcl::Variant x = ACaller->Params(0);
                   cls->AddMethod(u"function Twice(x: Integer): Integer", second);
                   return vcl::Variant(x.AsInteger() + 100);
                 });
  EXPECT_EQ(RunText("var v: Integer;\nbegin v := 5; WriteLn(Other.Twice(v)) end."), "105\n")
      << "the run ends with the member it started with";
  FOut.clear();
  try {
    // Execute is called directly because RunText would compile again. The program still refers to
    // the replaced member, so it must refuse to start.
    FProg.Execute();
    ADD_FAILURE() << "ran over a replaced member";
  } catch (const vcl::EInvalidOperation& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()),
              "Skript je nutné znovu přeložit: položky, které používá, byly uvolněny.");
  }
  // RunText compiles the text anew and so binds Twice to the second callback: 5 * 2 gives 10.
  EXPECT_EQ(RunText("var v: Integer;\nbegin v := 5; WriteLn(Other.Twice(v)) end."), "10\n")
      << "compiled again, it calls the new member";
}

TEST_F(ScriptClasses, PropertyOfUnknownTypeIsKeptAsUnknown) {
  TfsClassVariable* cls = FHost.FindClass(u"TOtherThing");
  // An unregistered type name does not fail the registration. The property is kept with type
  // fvtUnknown, so classes that refer to each other can be added in any order. An empty type name
  // is a programming error and asserts.
  TfsPropertyHelper* p = cls->AddProperty(u"Owner", u"TNotRegistered", [](auto, auto, auto&, auto*) { return vcl::Null(); });
  EXPECT_EQ(p->Typ(), fvtUnknown);
  EXPECT_THROW(cls->AddProperty(u"Bad", u"", nullptr), vcl::EAssertionFailed);
}

TEST_F(ScriptClasses, TypesRegisteredLaterAreGivenBackByTheCheck) {
  // One global item and one class member wait for the same type, so the check has to look in both
  // places.
  FHost.AddVariable(u"Later", u"TLaterThing", vcl::Null());
  TfsClassVariable* other = FHost.FindClass(u"TOtherThing");
  other->AddProperty(u"Partner", u"TLaterThing", [](auto, auto, auto&, auto*) { return vcl::Null(); });
  EXPECT_EQ(FHost.Find(u"Later")->Typ(), fvtUnknown);
  try {
    // The error collects each waiting item instead of stopping at the first. A global item is
    // listed by its name alone, a member as Class.Member, and the lines are separated by CR LF.
    FHost.CheckUnRegisteredTypes();
    FAIL() << "TLaterThing is not registered yet";
  } catch (const ETypeRegistrationError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()),
              "Selhala registrace těchto položek skriptování:\r\n Later [type=TLaterThing]  - chybí registrace typu\r\n"
              "TOtherThing.Partner [type=TLaterThing]  - chybí registrace typu");
  }
  // Once the name exists the check passes, and items registered earlier carry the real type,
  // fvtClass, without being added again.
  FHost.AddType(u"TLaterThing", fvtClass);
  FHost.CheckUnRegisteredTypes();
  EXPECT_EQ(FHost.Find(u"Later")->Typ(), fvtClass);
  EXPECT_EQ(other->Find(u"Partner")->Typ(), fvtClass);
}

TEST_F(ScriptClasses, ConstructorBecomesAFunctionOfTypeConstructor) {
  TfsClassVariable* cls = FHost.FindClass(u"TOtherThing");
  // The declaration is rewritten as a function whose result type is Constructor, and Syntax()
  // returns that form. The parameter gets type fvtClass because TOtherThing is already registered
  // by SetUp.
  TfsMethodHelper* m = cls->AddConstructor(u"constructor Create(AOwner: TOtherThing)", nullptr);
  EXPECT_EQ(m->Typ(), fvtConstructor);
  EXPECT_EQ(vcl::StringToUtf8(m->Syntax()), "function Create(AOwner: TOtherThing): Constructor");
  ASSERT_EQ(m->Count(), 1);
  EXPECT_EQ(m->GetParam(0)->Typ(), fvtClass);
}

// A class method is called on the class itself (no object) as well as on an instance, with the
// class in either case.
TEST_F(ScriptClasses, AClassMethodIsCalledOnTheClassAndOnAnInstance) {
  TfsClassVariable* cls = FHost.FindClass(u"TScriptThing");
  TfsMethodHelper* m = cls->AddClassMethod(
      u"function Kind(Suffix: string): string",
      [](vcl::TObject* AObj, vcl::TClass AClass, const vcl::String&, TfsMethodHelper* ACaller) {
        // AObj is null when the script calls the method on the class name, so a class method may
        // not rely on it. AClass is set in both cases and supplies the name.
        return vcl::Variant(AClass->ClassName() + (AObj ? u" object" : u" class") + vcl::VarToStr(ACaller->Params(0)));
      });
  EXPECT_EQ(vcl::StringToUtf8(m->Category()), "class");
  EXPECT_EQ(RunText("begin WriteLn(TScriptThing.Kind('!')); WriteLn(Thing.Kind('?')) end."),
            "TScriptThing class!\nTScriptThing object?\n");
}

TEST_F(ScriptClasses, ClassValueIsACastArgumentOrNull) {
  TfsClassVariable* cls = FHost.FindClass(u"TScriptThing");
  // A class variable doubles as the cast function: parameter 0 takes the object and GetValue hands
  // it back once. Without an argument, or after it has been taken, the value is Null, so one cast
  // cannot leak into the next use of the class name.
  EXPECT_TRUE(vcl::VarIsNull(cls->GetValue()));
  cls->GetParam(0)->SetValue(ObjectRef(&FThing));
  EXPECT_EQ(ObjectOf(cls->GetValue()), &FThing);
  EXPECT_TRUE(vcl::VarIsNull(cls->GetValue())) << "the cast argument is reset";
  EXPECT_EQ(RunText("begin WriteLn(TScriptThing(Thing).Name) end."), "box\n");
  // FSpecial's name was never set, so the output is an empty line. What matters is that casting a
  // descendant does not raise; the unrelated class below is refused while the program runs.
  EXPECT_EQ(RunText("begin WriteLn(TScriptThing(Special).Name) end."), "\n") << "a descendant fits";
  EXPECT_EQ(RunText("begin WriteLn(TScriptThing(Other).Name) end."),
            "RAISED: Invalid scripting classes type cast TOtherThing to TScriptThing.");
}

// Objects made by constructor calls, counted: a constructor that raises must not leave its new
// instance behind.
class TCountedThing : public vcl::TObject {
  VCL_CLASS(TCountedThing, vcl::TObject)
 public:
  // Holds the instances alive at this moment: the constructor adds, the destructor removes. Being
  // static it also lasts between tests, so whoever creates an instance must see it destroyed.
  static inline std::vector<TCountedThing*> Living;
  TCountedThing() { Living.push_back(this); }
  ~TCountedThing() override { std::erase(Living, this); }
};

// A constructor whose callback raises (its arguments refused, say) frees the instance made for it,
// as a failed constructor's instance is destroyed; the error reaches the program. A constructor that
// succeeds keeps its instance, also when a later statement raises, and a cast
// handed to a constructor is not the constructor's to free.
TEST_F(ScriptClasses, AConstructorThatRaisesFreesTheInstanceMadeForIt) {
  TfsClassVariable* cls = FHost.AddClass(TCountedThing::StaticClass(), u"TObject");
  // The instance already exists when the callback starts and arrives as AObj. Returning it hands
  // it to the script; raising leaves it to the engine, which frees it if it was made for this
  // call.
  cls->AddConstructor(u"constructor Create(Fail: Boolean)",
                      [](vcl::TObject* AObj, vcl::TClass, const vcl::String&, TfsMethodHelper* ACaller) {
                        if (ACaller->Params(0).AsBoolean()) throw vcl::EConvertError(u"refused");
                        return ObjectRef(AObj);
                      });
  // Lets a script destroy what it created. The destructor is virtual, so deleting through the base
  // pointer also takes the instance off Living.
  cls->AddMethod(u"procedure Free", [](vcl::TObject* AObj, vcl::TClass, const vcl::String&, TfsMethodHelper*) {
    delete AObj;
    return vcl::Null();
  });
  // The result type is spelled out because a body that only throws would otherwise be deduced to
  // return void and not fit a callback that returns a Variant.
  FHost.AddMethod(u"function Broken: Integer", [](auto, auto, auto&, auto*) -> vcl::Variant {
    throw vcl::EConvertError(u"broken");
  });
  // This instance lives on the stack, so a constructor that freed it after a cast would destroy an
  // object that is not on the heap. It is taken out of the count below.
  TCountedThing kept;
  FHost.AddObject(u"Kept", &kept);
  const struct {
    const char* Name;
    const char* Body;
    const char* Out;
    int Alive;  // made by the program and not freed
  } rows[] = {
      {"Succeeds", "t := TCountedThing.Create(False); t.Free; WriteLn('freed')", "freed\n", 0},
      {"Raises", "try t := TCountedThing.Create(True) except on E: Exception do WriteLn(E.Message) end", "refused\n", 0},
      {"RaisesInARoutine", "try t := Make except on E: Exception do WriteLn(E.Message) end", "refused\n", 0},
      {"LaterStatementRaises",
       "try t := TCountedThing.Create(False); i := Broken except on E: Exception do WriteLn(E.Message) end",
       "broken\n", 1},
      {"CastHandedToAConstructor",
       "try TCountedThing(Kept).Create(True) except on E: Exception do WriteLn(E.Message) end", "refused\n", 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    // Make is declared in each program but called in one row, where the error has to pass through
    // a script routine before the try catches it.
    EXPECT_EQ(RunText(std::string("var t: TCountedThing; i: Integer;\n"
                                  "function Make: TCountedThing; begin Result := TCountedThing.Create(True) end;\n"
                                  "begin\n  ") +
                      r.Body + "\nend."),
              r.Out);
    // A copy is needed: each delete below erases its pointer from Living, which would disturb a
    // loop running over Living itself. Deleting the leftovers lets the next row start with kept
    // alone.
    std::vector<TCountedThing*> made = TCountedThing::Living;
    std::erase(made, &kept);
    EXPECT_EQ(static_cast<int>(made.size()), r.Alive);
    for (TCountedThing* t : made) delete t;
  }
}

}  // namespace

namespace {

// A grid of texts with an indexed property Cells[col, row] and a default property Items[i].
class TScriptGrid : public vcl::TObject {
  VCL_CLASS(TScriptGrid, vcl::TObject)
 public:
  // A missing cell reads as an empty text, because the callback uses operator[], which inserts
  // one.
  std::map<std::pair<int, int>, vcl::String> Cells;
  std::vector<vcl::Integer> Items{10, 20, 30};
  // Records which accessor of Cells ran and in what order. Items and Fixed do not log.
  std::vector<std::string> Calls;
};

class TScriptSubGrid : public TScriptGrid {
  VCL_CLASS(TScriptSubGrid, TScriptGrid)
};

// Registers a class with an indexed, a default and a read-only indexed property, and a descendant
// that adds nothing, so that inherited index access can be tested too.
class IndexedProperties : public ScriptFixture {
 protected:
  void SetUp() override {
    TfsClassVariable* cls = FHost.AddClass(TScriptGrid::StaticClass(), u"TObject");
    // One callback serves reading and writing, told apart by the suffix of the upper-case name,
    // ".GET" or ".SET". The indices come first and a written value follows them, so with two
    // indices it is Params(2).
    cls->AddIndexProperty(u"Cells", u"Integer, Integer", u"String",
                          [](vcl::TObject* AObj, vcl::TClass, const vcl::String& AName, TfsMethodHelper* AC) {
                            auto* g = static_cast<TScriptGrid*>(AObj);
                            g->Calls.push_back(vcl::StringToUtf8(AName));
                            auto key = std::make_pair(AC->Params(0).AsInteger(), AC->Params(1).AsInteger());
                            if (AName == u"CELLS.SET") g->Cells[key] = vcl::VarToStr(AC->Params(2));
                            return vcl::Variant(g->Cells[key]);
                          });
    cls->AddDefaultProperty(u"Items", u"Integer", u"Integer",
                            [](vcl::TObject* AObj, vcl::TClass, const vcl::String& AName, TfsMethodHelper* AC) {
                              auto* g = static_cast<TScriptGrid*>(AObj);
                              vcl::Integer i = AC->Params(0).AsInteger();
                              // The check stands before both uses, so a bad index can neither read
                              // nor write outside the vector. The exception passes through the run
                              // to whoever started the program.
                              if (i < 0 || i >= static_cast<vcl::Integer>(g->Items.size()))
                                throw vcl::ERangeError(u"Index out of range");
                              if (AName == u"ITEMS.SET") g->Items[static_cast<size_t>(i)] = AC->Params(1).AsInteger();
                              return vcl::Variant(g->Items[static_cast<size_t>(i)]);
                            });
    // The closing true makes the property read-only: assigning to Grid.Fixed[1] is refused by the
    // compiler, and the callback need not look for a ".SET" name.
    cls->AddIndexProperty(u"Fixed", u"Integer", u"Integer",
                          [](auto, auto, auto&, TfsMethodHelper* AC) { return vcl::Variant(AC->Params(0).AsInteger() * 2); },
                          true);
    FHost.AddClass(TScriptSubGrid::StaticClass(), u"TScriptGrid");
    FHost.AddObject(u"Grid", &FGrid);
    FHost.AddObject(u"Sub", &FSub);
  }
  TScriptGrid FGrid;
  TScriptSubGrid FSub;
};

TEST_F(IndexedProperties, ReadAndWriteThroughTheAccessors) {
  // The loop adds each index to its element, turning 10, 20, 30 into 10, 21, 32. Grid[i] and
  // Grid.Items[i] reach the same element, and Fixed[21] gives 42.
  EXPECT_EQ(RunText("var i: Integer;\nbegin\n  Grid.Cells[1, 2] := 'a';\n  Grid.Cells[2, 1] := Grid.Cells[1, 2] + 'b';\n"
                    "  WriteLn(Grid.Cells[2, 1], ' ', Grid.Cells[1, 1], '.');\n"
                    "  for i := 0 to 2 do Grid[i] := Grid[i] + i;\n  WriteLn(Grid[0], ' ', Grid[2], ' ', Grid.Items[1], ' ', Grid.Fixed[21])\nend."),
            "ab .\n10 32 21 42\n");
  EXPECT_EQ(vcl::StringToUtf8(FGrid.Cells[{2, 1}]), "ab");
  EXPECT_EQ(FGrid.Items, (std::vector<vcl::Integer>{10, 21, 32}));
  // The right side of the second assignment is read before its target is written, hence SET, GET,
  // SET. The two reads in WriteLn follow, and a write causes no extra read.
  EXPECT_EQ(FGrid.Calls, (std::vector<std::string>{"CELLS.SET", "CELLS.GET", "CELLS.SET", "CELLS.GET", "CELLS.GET"}));
}

// A default property registered with attributes that the script lets through is the class's default
// and carries them; it hides the ancestor's default.
TEST_F(IndexedProperties, ADefaultPropertyWithAttributesServesTheScript) {
  TfsClassVariable* sub = FHost.FindClass(u"TScriptSubGrid");
  TScriptingAttributeList attributes;
  attributes.push_back(std::make_unique<TScriptingAttribute>(u"valid", u"1.0"));
  TfsMethodHelper* doubled = sub->AddDefaultProperty(
      u"Doubled", u"Integer", u"Integer",
      [](vcl::TObject*, vcl::TClass, const vcl::String&, TfsMethodHelper* AC) { return vcl::Variant(AC->Params(0).AsInteger() * 2); },
      true, std::move(attributes));
  ASSERT_NE(doubled, nullptr);
  EXPECT_EQ(sub->DefProperty(), doubled);
  EXPECT_EQ(doubled->AttributeCount(), 1);
  // Sub uses its own default, 4 * 2 = 8, while Grid still uses Items, whose element 1 is 20.
  EXPECT_EQ(RunText("begin WriteLn(Sub[4], ' ', Grid[1]) end."), "8 20\n");
}

TEST_F(IndexedProperties, DefaultPropertyOfTheAncestorAndErrors) {
  // The descendant has no default property of its own here, so Sub[1] goes to the ancestor's Items
  // but works on the FSub instance.
  EXPECT_EQ(RunText("begin Sub[1] := 5; WriteLn(Sub[1], ' ', Sub.Items[0]) end."), "5 10\n");
  // The index error comes from the callback while the program runs. The four cases below are found
  // by the compiler, which reports them with a position and runs nothing.
  EXPECT_EQ(RunText("begin WriteLn(Grid[7]) end."), "RAISED: Index out of range");
  EXPECT_EQ(RunText("begin Grid.Fixed[1] := 2 end."), "ERROR 1:7: Cannot assign to a read-only item");
  EXPECT_EQ(RunText("begin WriteLn(Grid.Cells(1, 2)) end."), "ERROR 1:25: '[' expected");
  EXPECT_EQ(RunText("begin WriteLn(Grid.Cells[1]) end."), "ERROR 1:20: Not enough actual parameters");
  EXPECT_EQ(RunText("var s: string;\nbegin s := Grid[0] end."), "ERROR 2:9: Incompatible types");
}

}  // namespace

namespace {

// ---- old-style callbacks: arguments in a value array ----

class TScriptCounter : public vcl::TObject {
  VCL_CLASS(TScriptCounter, vcl::TObject)
 public:
  vcl::Integer FValue = 0;
  std::map<vcl::Integer, vcl::String> FSlots;
};

// Joins the elements of a one-dimensional array with commas. The comma depends on the index being
// above 0, which suits the argument arrays here since they start at 0; an empty argument shows as
// nothing between two commas.
std::string Joined(const vcl::Variant& AArray) {
  std::string out;
  for (vcl::Integer i = vcl::VarArrayLowBound(AArray, 1); i <= vcl::VarArrayHighBound(AArray, 1); ++i)
    out += (i > 0 ? "," : "") + vcl::StringToUtf8(vcl::VarToStr(vcl::VarArrayGet(AArray, {i})));
  return out;
}

// The callbacks here receive their arguments as one Variant array, and the signature of each
// lambda selects the matching overload. FCalls and FSplitArray record what the callbacks saw, for
// checks after the run.
class OldStyleCallbacks : public ScriptFixture {
 protected:
  void SetUp() override {
    TfsClassVariable* cls = FHost.AddClass(TScriptCounter::StaticClass(), u"TObject");
    cls->AddMethod(u"function Split(Text: string; var Head: string; var Count: Integer): Boolean",
                   [this](vcl::TObject* AObj, vcl::TClass, const vcl::String& AName, vcl::Variant& AParams) {
                     // Logged before the elements are changed, so the entry shows the arguments as
                     // passed: "SPLIT xyz,,0" has the text, an empty Head and a zero Count.
                     FCalls.push_back(vcl::StringToUtf8(AName) + " " + Joined(AParams));
                     // The address is kept so the test can look at the same array once the call is
                     // over.
                     FSplitArray = &AParams;
                     vcl::String text = vcl::VarToStr(vcl::VarArrayGet(AParams, {0}));
                     vcl::VarArrayPut(AParams, vcl::Variant(text.substr(0, 1)), {1});
                     vcl::VarArrayPut(AParams, vcl::Variant(static_cast<vcl::Integer>(text.size())), {2});
                     vcl::VarArrayPut(AParams, vcl::Variant(u"changed"), {0});  // a value parameter: not given back
                     // The result tells the script whether it reached the right instance; its if
                     // prints nothing otherwise.
                     return vcl::Variant(AObj == &FCounter);
                   });
    cls->AddProperty(
        u"Value", u"Integer",
        [](vcl::TObject* AObj, vcl::TClass, const vcl::String&) { return vcl::Variant(static_cast<TScriptCounter*>(AObj)->FValue); },
        [](vcl::TObject* AObj, vcl::TClass, const vcl::String&, const vcl::Variant& AV) {
          static_cast<TScriptCounter*>(AObj)->FValue = AV.AsInteger();
        });
    // With a getter and no setter the property is read-only for the compiler. The returned name
    // shows that it comes in upper case: LABEL.
    cls->AddProperty(u"Label", u"String", [](vcl::TObject*, vcl::TClass, const vcl::String& AName) { return vcl::Variant(AName); });
    cls->AddIndexProperty(u"Slots", u"Integer", u"String",
                          [this](vcl::TObject* AObj, vcl::TClass, const vcl::String& AName, vcl::Variant& AParams) {
                            FCalls.push_back(vcl::StringToUtf8(AName) + " " + Joined(AParams));
                            auto* c = static_cast<TScriptCounter*>(AObj);
                            vcl::Integer slot = vcl::VarArrayGet(AParams, {0}).AsInteger();
                            // On a write the value follows the index as element 1; a read passes
                            // an array holding the index alone.
                            if (AName == u"SLOTS.SET") c->FSlots[slot] = vcl::VarToStr(vcl::VarArrayGet(AParams, {1}));
                            return vcl::Variant(c->FSlots[slot]);
                          });
    // The callback is left empty. Calling the function does not fail and gives 0.
    cls->AddMethod(u"function Silent(A: Integer): Integer", TfsCallMethodNewEvent());
    cls->AddProperty(u"Flag", u"Boolean", [](vcl::TObject* AObj, vcl::TClass, const vcl::String&) {
      return vcl::Variant(static_cast<TScriptCounter*>(AObj)->FValue);  // a number, not a Boolean
    });
    FHost.AddObject(u"Counter", &FCounter);
  }
  TScriptCounter FCounter;
  std::vector<std::string> FCalls;
  vcl::Variant* FSplitArray = nullptr;
};

TEST_F(OldStyleCallbacks, ArgumentsTravelInTheValueArrayAndVarParametersComeBack) {
  EXPECT_EQ(RunText("var t, h: string; n: Integer;\nbegin\n  t := 'xyz';\n"
                    "  if Counter.Split(t, h, n) then WriteLn(h, ' ', n, ' ', t);\n"
                    "  Counter.Value := Counter.Value + 5;\n  WriteLn(Counter.Value, ' ', Counter.Label);\n"
                    "  Counter.Slots[3] := 'c';\n  WriteLn(Counter.Slots[3], ' ', Counter.Silent(1))\nend."),
            "x 3 xyz\n5 LABEL\nc 0\n");
  EXPECT_EQ(FCounter.FValue, 5);
  EXPECT_EQ(FCalls, (std::vector<std::string>{"SPLIT xyz,,0", "SLOTS.SET 3,c", "SLOTS.GET 3"}));
  ASSERT_NE(FSplitArray, nullptr);
  ASSERT_TRUE(vcl::VarIsArray(*FSplitArray));
  // The array itself survives the call, but its elements have been set to Null, so no argument
  // value is held on between calls.
  for (vcl::Integer i = 0; i <= 2; ++i) EXPECT_TRUE(vcl::VarIsNull(vcl::VarArrayGet(*FSplitArray, {i}))) << i;
  EXPECT_EQ(RunText("begin Counter.Label := 'x' end."), "ERROR 1:7: Cannot assign to a read-only item");
  EXPECT_EQ(RunText("begin\n  Counter.Value := 0;\n  if Counter.Flag then WriteLn('on') else WriteLn('off');\n"
                    "  Counter.Value := 7;\n  if Counter.Flag then WriteLn('on') else WriteLn('off')\nend."),
            "off\non\n")
      << "a Boolean property reads a number as False for 0 and True otherwise";
}

}  // namespace

namespace {

// ---- properties of array type ----

class TScriptSeries : public vcl::TObject {
  VCL_CLASS(TScriptSeries, vcl::TObject)
 public:
  vcl::Variant FValues = vcl::VarArrayOf({vcl::Variant(1), vcl::Variant(2), vcl::Variant(3)});
  // The bounds come in pairs of lowest and highest index: this is 2 by 3, and the cube below is 2
  // by 2 by 2.
  vcl::Variant FGrid = vcl::VarArrayCreate({0, 1, 0, 2}, vcl::varVariant);
  vcl::Variant FCube = vcl::VarArrayCreate({0, 1, 0, 1, 0, 1}, vcl::varVariant);
};

class ArrayProperties : public ScriptFixture {
 protected:
  void SetUp() override {
    for (vcl::Integer i = 0; i <= 1; ++i)
      for (vcl::Integer j = 0; j <= 2; ++j) {
        vcl::VarArrayPut(FSeries.FGrid, vcl::Variant(i * 10 + j), {i, j});
        // The grid's second index runs to 2 but the cube's to 1, so the cube is filled just while
        // j fits. The digits spell the position: Grid[1, 2] is 12 and Cube[1, 0, 1] is 101.
        if (j <= 1)
          for (vcl::Integer k = 0; k <= 1; ++k) vcl::VarArrayPut(FSeries.FCube, vcl::Variant(i * 100 + j * 10 + k), {i, j, k});
      }
    FHost.AddType(u"TValues", fvtArray);
    TfsClassVariable* cls = FHost.AddClass(TScriptSeries::StaticClass(), u"TObject");
    // Builds an accessor for one of the three arrays. It returns a reference, stated explicitly
    // because a deduced result would be a copy and the setter's assignment would be lost. The name
    // is captured by value, as the accessor outlives this call.
    auto field = [](const vcl::String& AName) {
      return [AName](vcl::TObject* AObj, vcl::TClass, const vcl::String& AProp) -> vcl::Variant& {
        auto* s = static_cast<TScriptSeries*>(AObj);
        EXPECT_EQ(AProp, vcl::UpperCase(AName));
        return AName == u"Values" ? s->FValues : AName == u"Grid" ? s->FGrid : s->FCube;
      };
    };
    for (const char16_t* name : {u"Values", u"Grid", u"Cube"})
      cls->AddProperty(
          name, u"TValues",
          [get = field(name)](vcl::TObject* AO, vcl::TClass AC, const vcl::String& AP, TfsPropertyHelper*) { return get(AO, AC, AP); },
          [get = field(name)](vcl::TObject* AO, vcl::TClass AC, const vcl::String& AP, const vcl::Variant& AV,
                              TfsPropertyHelper*) { get(AO, AC, AP) = AV; });
    // Reads the same array as Values but has no setter, so it sees changes made through Values and
    // allows none through itself.
    cls->AddProperty(u"Fixed", u"TValues", [](vcl::TObject* AO, vcl::TClass, const vcl::String&, TfsPropertyHelper*) {
      return static_cast<TScriptSeries*>(AO)->FValues;
    });
    FHost.AddObject(u"Series", &FSeries);
  }
  TScriptSeries FSeries;
};

TEST_F(ArrayProperties, ElementsOfOneToThreeDimensionsAreReadAndWrittenThroughTheProperty) {
  EXPECT_EQ(RunText("begin\n  WriteLn(Series.Values[0], Series.Values[2], ' ', Series.Grid[1, 2], ' ', Series.Cube[1, 0, 1]);\n"
                    "  Series.Values[1] := 7;\n  Series.Grid[0, 1] := 'x';\n  Series.Cube[0, 1, 1] := 5;\n"
                    "  WriteLn(Series.Values[1], Series.Grid[0, 1], Series.Cube[0, 1, 1], ' ', Series.Fixed[1])\nend."),
            "13 12 101\n7x5 7\n");
  EXPECT_EQ(vcl::VarArrayGet(FSeries.FValues, {1}).AsInteger(), 7);
  EXPECT_EQ(vcl::StringToUtf8(vcl::VarToStr(vcl::VarArrayGet(FSeries.FGrid, {0, 1}))), "x");
  EXPECT_EQ(vcl::VarArrayGet(FSeries.FCube, {0, 1, 1}).AsInteger(), 5);
  // Writing an element needs the property's setter. The lack of one is noticed while the program
  // runs, not by the compiler, and the next check shows that the array kept its 1.
  EXPECT_EQ(RunText("begin Series.Fixed[0] := 1 end."), "RAISED: Property Fixed is read-only");
  EXPECT_EQ(vcl::VarArrayGet(FSeries.FValues, {0}).AsInteger(), 1);
  EXPECT_EQ(RunText("begin WriteLn(Series.Values[5]) end."), "RAISED: Variant or safe array index out of bounds");
  // Too few indices for a two-dimensional array end in the same error as an index out of range.
  EXPECT_EQ(RunText("begin WriteLn(Series.Grid[1]) end."), "RAISED: Variant or safe array index out of bounds");
}

}  // namespace
