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
#include "script/ScriptClasses.h"

namespace {

using namespace script;
using scripttest::ScriptFixture;

class TScriptThing : public vcl::TObject {
  VCL_CLASS(TScriptThing, vcl::TObject)
 public:
  vcl::String fName;
  vcl::Integer fCount = 0;
  bool fActive = false;
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Name", &TScriptThing::fName).Published(),
                                                vcl::Field(u"Count", &TScriptThing::fCount).Published(),
                                                vcl::Field(u"Active", &TScriptThing::fActive).Published());
};

class TSpecialThing : public TScriptThing {
  VCL_CLASS(TSpecialThing, TScriptThing)
};

class TOtherThing : public vcl::TObject {
  VCL_CLASS(TOtherThing, vcl::TObject)
};

class ScriptClasses : public ScriptFixture {
 protected:
  void SetUp() override {
    vcl::PublishFields<TScriptThing>(TScriptThing::Fields);
    TfsClassVariable* cls = Host.AddClass(TScriptThing::StaticClass(), u"TObject");
    cls->AddMethod(u"function Describe(Prefix: string): string",
                   [](vcl::TObject* obj, vcl::TClass, const vcl::String& name, TfsMethodHelper* caller) {
                     auto* t = static_cast<TScriptThing*>(obj);
                     return vcl::Variant(vcl::VarToStr(caller->Params(0)) + t->fName + u"/" + name);
                   });
    Host.AddClass(TSpecialThing::StaticClass(), u"TScriptThing");
    Host.AddClass(TOtherThing::StaticClass(), u"TObject");
    thing.fName = u"box";
    thing.fCount = 3;
    Host.AddObject(u"Thing", &thing);
    Host.AddObject(u"Special", &special);
    Host.AddObject(u"Other", &other);
  }
  void TearDown() override { vcl::UnregisterPublished(TScriptThing::StaticClass()); }

  TScriptThing thing;
  TSpecialThing special;
  TOtherThing other;
};

TEST_F(ScriptClasses, PublishedFieldsAreReadAndWritten) {
  EXPECT_EQ(RunText("begin\n  WriteLn(Thing.Name, ' ', Thing.Count);\n  Thing.Count := Thing.Count + 4;\n"
                    "  Thing.Name := 'crate';\n  Thing.Active := True;\n  if Thing.Active then WriteLn('active')\nend."),
            "box 3\nactive\n");
  EXPECT_EQ(thing.fCount, 7);
  EXPECT_EQ(vcl::StringToUtf8(thing.fName), "crate");
  EXPECT_TRUE(thing.fActive);
}

TEST_F(ScriptClasses, DescendantsFindTheAncestorsMembers) {
  special.fName = u"s";
  EXPECT_EQ(RunText("begin WriteLn(Special.Name, ' ', Special.Describe('>')) end."), "s >s/DESCRIBE\n");
  EXPECT_EQ(RunText("begin WriteLn(Other.Name) end."), "ERROR 1:21: Undeclared identifier: 'Name'");
}

TEST_F(ScriptClasses, WithResolvesNamesThroughTheObject) {
  EXPECT_EQ(RunText("var Count: Integer;\nbegin\n  Count := 100;\n  with Thing do begin Count := Count + 1; WriteLn(Name, ' ', Count) end;\n"
                    "  WriteLn(Count)\nend."),
            "box 4\n100\n");
  EXPECT_EQ(thing.fCount, 4);
  EXPECT_EQ(RunText("var i: Integer;\nbegin with i do WriteLn(1) end."), "ERROR 2:12: Object expected");
}

TEST_F(ScriptClasses, IsTestsTheScriptClassChain) {
  EXPECT_EQ(RunText("begin\n  if Special is TScriptThing then WriteLn('special is a thing');\n"
                    "  if not (Thing is TSpecialThing) then WriteLn('thing is not special');\n"
                    "  if not (Other is TScriptThing) then WriteLn('other is not a thing')\nend."),
            "special is a thing\nthing is not special\nother is not a thing\n");
  std::string out = RunText("var n: Variant;\nbegin if n is TScriptThing then WriteLn('?') end.");
  EXPECT_EQ(out, "RAISED: Cannot use the \"is\" operator for variable named \"n\", which is not a class-type.");
}

TEST_F(ScriptClasses, RegistrationConflicts) {
  try {
    Host.AddClass(TScriptThing::StaticClass(), u"TObject");
    FAIL() << "registered twice";
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()), "Skriptingová třída TScriptThing(TObject) je již zaregistrovaná.");
  }
  EXPECT_THROW(Host.AddVariable(u"thing", u"Integer", 1), ERegistrationDuplicityError);
  EXPECT_THROW(Host.AddConst(u"THING", u"Integer", 1), ERegistrationDuplicityConstantError);
  Host.AddEnum(u"TColorKind", u"ckRed, ckBlue");
  EXPECT_EQ(Host.Find(u"ckBlue")->GetValue().AsInteger(), 1);
  EXPECT_TRUE(Host.Find(u"ckRed")->IsReadOnly());
  try {
    Host.AddEnum(u"TShade", u"shLight, ckBlue, shDark");
    FAIL() << "ckBlue twice";
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()),
              "Identifikátor ckBlue je již zaregistrovaný a do výčtového typu TShade jej již nelze přidat.");
  }
  EXPECT_NE(Host.Find(u"shLight"), nullptr) << "the names before the clash stay";
  EXPECT_EQ(Host.Find(u"shDark"), nullptr);
  EXPECT_THROW(Host.AddMethod(u"function Broken(: Integer", nullptr), vcl::EConvertError);
}

class TAliasedThing : public vcl::TObject {
  VCL_CLASS(TAliasedThing, vcl::TObject)
};
class TConnectedThing : public vcl::TObject {
  VCL_CLASS(TConnectedThing, vcl::TObject)
};

TEST_F(ScriptClasses, ScriptTypeNamesAndConnectedNativeClasses) {
  TfsClassVariable* alias = Host.AddClass(TAliasedThing::StaticClass(), u"TAlias", u"TObject", u"", true);
  alias->AddMethod(u"function Hello: string", [](auto, auto, auto&, auto*) { return vcl::Variant(u"hi"); });
  EXPECT_EQ(Host.FindClass(u"TAlias"), alias);
  EXPECT_EQ(Host.FindAliasClass(u"TAliasedThing"), alias);
  EXPECT_EQ(vcl::StringToUtf8(alias->Name()), "TAliasedThing");
  try {
    Host.AddClass(TAliasedThing::StaticClass(), u"TSecondName", u"TObject", u"", true);
    FAIL() << "the native class is registered";
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()),
              "Nativní třída TAliasedThing je již ve skriptingu zaregistrovaná a pod skriptingovým názvem "
              "TSecondName(TObject) ji nelze znovu přidat.");
  }
  TAliasedThing aliased;
  TConnectedThing connected;
  Host.ConnectNativeToScriptingClass(TConnectedThing::StaticClass(), alias);
  Host.AddObject(u"Aliased", &aliased);
  Host.AddObject(u"Connected", &connected);
  EXPECT_EQ(RunText("begin WriteLn(Aliased.Hello, ' ', Connected.Hello); if Connected is TAlias then WriteLn('is') end."),
            "hi hi\nis\n");
  EXPECT_THROW(Host.ConnectNativeToScriptingClass(TConnectedThing::StaticClass(), alias), ERegistrationDuplicityError);
}

TEST_F(ScriptClasses, AClassCannotDescendFromItself) {
  try {
    Host.AddClass(TAliasedThing::StaticClass(), u"TAliasedThing");
    FAIL() << "self ancestor";
  } catch (const ERegistrationDuplicityError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()), "Skriptingová třída TAliasedThing je definovaná jako potomek sám sebe.");
  }
  EXPECT_THROW(Host.AddClass(TAliasedThing::StaticClass(), u"TNotRegistered"), vcl::EAssertionFailed);
}

TEST_F(ScriptClasses, LaterMemberOfAKindReplacesTheEarlierOne) {
  TfsClassVariable* cls = Host.FindClass(u"TOtherThing");
  auto first = [](auto, auto, auto&, auto*) { return vcl::Variant(1); };
  auto second = [](auto, auto, auto&, auto*) { return vcl::Variant(2); };
  cls->AddMethod(u"function Value: Integer", first);
  cls->AddMethod(u"function value: Integer", second);
  cls->AddProperty(u"Value", u"Integer", [](auto, auto, auto&, auto*) { return vcl::Variant(3); });
  EXPECT_EQ(cls->MembersCount(), 2);
  EXPECT_EQ(RunText("begin WriteLn(Other.Value) end."), "2\n") << "the method comes first in member order";
}

TEST_F(ScriptClasses, PropertyOfUnknownTypeIsKeptAsUnknown) {
  TfsClassVariable* cls = Host.FindClass(u"TOtherThing");
  TfsPropertyHelper* p = cls->AddProperty(u"Owner", u"TNotRegistered", [](auto, auto, auto&, auto*) { return vcl::Null(); });
  EXPECT_EQ(p->Typ(), fvtUnknown);
  EXPECT_THROW(cls->AddProperty(u"Bad", u"", nullptr), vcl::EAssertionFailed);
}

TEST_F(ScriptClasses, TypesRegisteredLaterAreGivenBackByTheCheck) {
  Host.AddVariable(u"Later", u"TLaterThing", vcl::Null());
  TfsClassVariable* other = Host.FindClass(u"TOtherThing");
  other->AddProperty(u"Partner", u"TLaterThing", [](auto, auto, auto&, auto*) { return vcl::Null(); });
  EXPECT_EQ(Host.Find(u"Later")->Typ(), fvtUnknown);
  try {
    Host.CheckUnRegisteredTypes();
    FAIL() << "TLaterThing is not registered yet";
  } catch (const ETypeRegistrationError& e) {
    EXPECT_EQ(vcl::StringToUtf8(e.Message()),
              "Selhala registrace těchto položek skriptování:\r\n Later [type=TLaterThing]  - chybí registrace typu\r\n"
              "TOtherThing.Partner [type=TLaterThing]  - chybí registrace typu");
  }
  Host.AddType(u"TLaterThing", fvtClass);
  Host.CheckUnRegisteredTypes();
  EXPECT_EQ(Host.Find(u"Later")->Typ(), fvtClass);
  EXPECT_EQ(other->Find(u"Partner")->Typ(), fvtClass);
}

TEST_F(ScriptClasses, ConstructorBecomesAFunctionOfTypeConstructor) {
  TfsClassVariable* cls = Host.FindClass(u"TOtherThing");
  TfsMethodHelper* m = cls->AddConstructor(u"constructor Create(AOwner: TOtherThing)", nullptr);
  EXPECT_EQ(m->Typ(), fvtConstructor);
  EXPECT_EQ(vcl::StringToUtf8(m->Syntax()), "function Create(AOwner: TOtherThing): Constructor");
  ASSERT_EQ(m->Count(), 1);
  EXPECT_EQ(m->GetParam(0)->Typ(), fvtClass);
}

TEST_F(ScriptClasses, ClassValueIsACastArgumentOrNull) {
  TfsClassVariable* cls = Host.FindClass(u"TScriptThing");
  EXPECT_TRUE(vcl::VarIsNull(cls->GetValue()));
  cls->GetParam(0)->SetValue(ObjectRef(&thing));
  EXPECT_EQ(ObjectOf(cls->GetValue()), &thing);
  EXPECT_TRUE(vcl::VarIsNull(cls->GetValue())) << "the cast argument is reset";
  EXPECT_EQ(RunText("begin WriteLn(TScriptThing(Thing).Name) end."), "box\n");
  EXPECT_EQ(RunText("begin WriteLn(TScriptThing(Special).Name) end."), "\n") << "a descendant fits";
  EXPECT_EQ(RunText("begin WriteLn(TScriptThing(Other).Name) end."),
            "RAISED: Invalid scripting classes type cast TOtherThing to TScriptThing.");
}

}  // namespace

namespace {

// A grid of texts with an indexed property Cells[col, row] and a default property Items[i].
class TScriptGrid : public vcl::TObject {
  VCL_CLASS(TScriptGrid, vcl::TObject)
 public:
  std::map<std::pair<int, int>, vcl::String> Cells;
  std::vector<vcl::Integer> Items{10, 20, 30};
  std::vector<std::string> Calls;
};

class TScriptSubGrid : public TScriptGrid {
  VCL_CLASS(TScriptSubGrid, TScriptGrid)
};

class IndexedProperties : public ScriptFixture {
 protected:
  void SetUp() override {
    TfsClassVariable* cls = Host.AddClass(TScriptGrid::StaticClass(), u"TObject");
    cls->AddIndexProperty(u"Cells", u"Integer, Integer", u"String",
                          [](vcl::TObject* obj, vcl::TClass, const vcl::String& name, TfsMethodHelper* c) {
                            auto* g = static_cast<TScriptGrid*>(obj);
                            g->Calls.push_back(vcl::StringToUtf8(name));
                            auto key = std::make_pair(c->Params(0).AsInteger(), c->Params(1).AsInteger());
                            if (name == u"CELLS.SET") g->Cells[key] = vcl::VarToStr(c->Params(2));
                            return vcl::Variant(g->Cells[key]);
                          });
    cls->AddDefaultProperty(u"Items", u"Integer", u"Integer",
                            [](vcl::TObject* obj, vcl::TClass, const vcl::String& name, TfsMethodHelper* c) {
                              auto* g = static_cast<TScriptGrid*>(obj);
                              vcl::Integer i = c->Params(0).AsInteger();
                              if (i < 0 || i >= static_cast<vcl::Integer>(g->Items.size()))
                                throw vcl::ERangeError(u"Index out of range");
                              if (name == u"ITEMS.SET") g->Items[static_cast<size_t>(i)] = c->Params(1).AsInteger();
                              return vcl::Variant(g->Items[static_cast<size_t>(i)]);
                            });
    cls->AddIndexProperty(u"Fixed", u"Integer", u"Integer",
                          [](auto, auto, auto&, TfsMethodHelper* c) { return vcl::Variant(c->Params(0).AsInteger() * 2); },
                          true);
    Host.AddClass(TScriptSubGrid::StaticClass(), u"TScriptGrid");
    Host.AddObject(u"Grid", &grid);
    Host.AddObject(u"Sub", &sub);
  }
  TScriptGrid grid;
  TScriptSubGrid sub;
};

TEST_F(IndexedProperties, ReadAndWriteThroughTheAccessors) {
  EXPECT_EQ(RunText("var i: Integer;\nbegin\n  Grid.Cells[1, 2] := 'a';\n  Grid.Cells[2, 1] := Grid.Cells[1, 2] + 'b';\n"
                    "  WriteLn(Grid.Cells[2, 1], ' ', Grid.Cells[1, 1], '.');\n"
                    "  for i := 0 to 2 do Grid[i] := Grid[i] + i;\n  WriteLn(Grid[0], ' ', Grid[2], ' ', Grid.Items[1], ' ', Grid.Fixed[21])\nend."),
            "ab .\n10 32 21 42\n");
  EXPECT_EQ(vcl::StringToUtf8(grid.Cells[{2, 1}]), "ab");
  EXPECT_EQ(grid.Items, (std::vector<vcl::Integer>{10, 21, 32}));
  EXPECT_EQ(grid.Calls, (std::vector<std::string>{"CELLS.SET", "CELLS.GET", "CELLS.SET", "CELLS.GET", "CELLS.GET"}));
}

TEST_F(IndexedProperties, DefaultPropertyOfTheAncestorAndErrors) {
  EXPECT_EQ(RunText("begin Sub[1] := 5; WriteLn(Sub[1], ' ', Sub.Items[0]) end."), "5 10\n");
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
  vcl::Integer fValue = 0;
  std::map<vcl::Integer, vcl::String> fSlots;
};

std::string Joined(const vcl::Variant& AArray) {
  std::string out;
  for (vcl::Integer i = vcl::VarArrayLowBound(AArray, 1); i <= vcl::VarArrayHighBound(AArray, 1); ++i)
    out += (i > 0 ? "," : "") + vcl::StringToUtf8(vcl::VarToStr(vcl::VarArrayGet(AArray, {i})));
  return out;
}

class OldStyleCallbacks : public ScriptFixture {
 protected:
  void SetUp() override {
    TfsClassVariable* cls = Host.AddClass(TScriptCounter::StaticClass(), u"TObject");
    cls->AddMethod(u"function Split(Text: string; var Head: string; var Count: Integer): Boolean",
                   [this](vcl::TObject* obj, vcl::TClass, const vcl::String& name, vcl::Variant& params) {
                     Calls.push_back(vcl::StringToUtf8(name) + " " + Joined(params));
                     SplitArray = &params;
                     vcl::String text = vcl::VarToStr(vcl::VarArrayGet(params, {0}));
                     vcl::VarArrayPut(params, vcl::Variant(text.substr(0, 1)), {1});
                     vcl::VarArrayPut(params, vcl::Variant(static_cast<vcl::Integer>(text.size())), {2});
                     vcl::VarArrayPut(params, vcl::Variant(u"changed"), {0});  // a value parameter: not given back
                     return vcl::Variant(obj == &counter);
                   });
    cls->AddProperty(
        u"Value", u"Integer",
        [](vcl::TObject* obj, vcl::TClass, const vcl::String&) { return vcl::Variant(static_cast<TScriptCounter*>(obj)->fValue); },
        [](vcl::TObject* obj, vcl::TClass, const vcl::String&, const vcl::Variant& v) {
          static_cast<TScriptCounter*>(obj)->fValue = v.AsInteger();
        });
    cls->AddProperty(u"Label", u"String", [](vcl::TObject*, vcl::TClass, const vcl::String& name) { return vcl::Variant(name); });
    cls->AddIndexProperty(u"Slots", u"Integer", u"String",
                          [this](vcl::TObject* obj, vcl::TClass, const vcl::String& name, vcl::Variant& params) {
                            Calls.push_back(vcl::StringToUtf8(name) + " " + Joined(params));
                            auto* c = static_cast<TScriptCounter*>(obj);
                            vcl::Integer slot = vcl::VarArrayGet(params, {0}).AsInteger();
                            if (name == u"SLOTS.SET") c->fSlots[slot] = vcl::VarToStr(vcl::VarArrayGet(params, {1}));
                            return vcl::Variant(c->fSlots[slot]);
                          });
    cls->AddMethod(u"function Silent(A: Integer): Integer", TfsCallMethodNewEvent());
    cls->AddProperty(u"Flag", u"Boolean", [](vcl::TObject* obj, vcl::TClass, const vcl::String&) {
      return vcl::Variant(static_cast<TScriptCounter*>(obj)->fValue);  // a number, not a Boolean
    });
    Host.AddObject(u"Counter", &counter);
  }
  TScriptCounter counter;
  std::vector<std::string> Calls;
  vcl::Variant* SplitArray = nullptr;
};

TEST_F(OldStyleCallbacks, ArgumentsTravelInTheValueArrayAndVarParametersComeBack) {
  EXPECT_EQ(RunText("var t, h: string; n: Integer;\nbegin\n  t := 'xyz';\n"
                    "  if Counter.Split(t, h, n) then WriteLn(h, ' ', n, ' ', t);\n"
                    "  Counter.Value := Counter.Value + 5;\n  WriteLn(Counter.Value, ' ', Counter.Label);\n"
                    "  Counter.Slots[3] := 'c';\n  WriteLn(Counter.Slots[3], ' ', Counter.Silent(1))\nend."),
            "x 3 xyz\n5 LABEL\nc 0\n");
  EXPECT_EQ(counter.fValue, 5);
  EXPECT_EQ(Calls, (std::vector<std::string>{"SPLIT xyz,,0", "SLOTS.SET 3,c", "SLOTS.GET 3"}));
  ASSERT_NE(SplitArray, nullptr);
  ASSERT_TRUE(vcl::VarIsArray(*SplitArray));
  for (vcl::Integer i = 0; i <= 2; ++i) EXPECT_TRUE(vcl::VarIsNull(vcl::VarArrayGet(*SplitArray, {i}))) << i;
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
  vcl::Variant fValues = vcl::VarArrayOf({vcl::Variant(1), vcl::Variant(2), vcl::Variant(3)});
  vcl::Variant fGrid = vcl::VarArrayCreate({0, 1, 0, 2}, vcl::varVariant);
  vcl::Variant fCube = vcl::VarArrayCreate({0, 1, 0, 1, 0, 1}, vcl::varVariant);
};

class ArrayProperties : public ScriptFixture {
 protected:
  void SetUp() override {
    for (vcl::Integer i = 0; i <= 1; ++i)
      for (vcl::Integer j = 0; j <= 2; ++j) {
        vcl::VarArrayPut(series.fGrid, vcl::Variant(i * 10 + j), {i, j});
        if (j <= 1)
          for (vcl::Integer k = 0; k <= 1; ++k) vcl::VarArrayPut(series.fCube, vcl::Variant(i * 100 + j * 10 + k), {i, j, k});
      }
    Host.AddType(u"TValues", fvtArray);
    TfsClassVariable* cls = Host.AddClass(TScriptSeries::StaticClass(), u"TObject");
    auto field = [](const vcl::String& name) {
      return [name](vcl::TObject* obj, vcl::TClass, const vcl::String& prop) -> vcl::Variant& {
        auto* s = static_cast<TScriptSeries*>(obj);
        EXPECT_EQ(prop, vcl::UpperCase(name));
        return name == u"Values" ? s->fValues : name == u"Grid" ? s->fGrid : s->fCube;
      };
    };
    for (const char16_t* name : {u"Values", u"Grid", u"Cube"})
      cls->AddProperty(
          name, u"TValues",
          [get = field(name)](vcl::TObject* o, vcl::TClass c, const vcl::String& p, TfsPropertyHelper*) { return get(o, c, p); },
          [get = field(name)](vcl::TObject* o, vcl::TClass c, const vcl::String& p, const vcl::Variant& v,
                              TfsPropertyHelper*) { get(o, c, p) = v; });
    cls->AddProperty(u"Fixed", u"TValues", [](vcl::TObject* o, vcl::TClass, const vcl::String&, TfsPropertyHelper*) {
      return static_cast<TScriptSeries*>(o)->fValues;
    });
    Host.AddObject(u"Series", &series);
  }
  TScriptSeries series;
};

TEST_F(ArrayProperties, ElementsOfOneToThreeDimensionsAreReadAndWrittenThroughTheProperty) {
  EXPECT_EQ(RunText("begin\n  WriteLn(Series.Values[0], Series.Values[2], ' ', Series.Grid[1, 2], ' ', Series.Cube[1, 0, 1]);\n"
                    "  Series.Values[1] := 7;\n  Series.Grid[0, 1] := 'x';\n  Series.Cube[0, 1, 1] := 5;\n"
                    "  WriteLn(Series.Values[1], Series.Grid[0, 1], Series.Cube[0, 1, 1], ' ', Series.Fixed[1])\nend."),
            "13 12 101\n7x5 7\n");
  EXPECT_EQ(vcl::VarArrayGet(series.fValues, {1}).AsInteger(), 7);
  EXPECT_EQ(vcl::StringToUtf8(vcl::VarToStr(vcl::VarArrayGet(series.fGrid, {0, 1}))), "x");
  EXPECT_EQ(vcl::VarArrayGet(series.fCube, {0, 1, 1}).AsInteger(), 5);
  EXPECT_EQ(RunText("begin Series.Fixed[0] := 1 end."), "RAISED: Property Fixed is read-only");
  EXPECT_EQ(vcl::VarArrayGet(series.fValues, {0}).AsInteger(), 1);
  EXPECT_EQ(RunText("begin WriteLn(Series.Values[5]) end."), "RAISED: Variant or safe array index out of bounds");
  EXPECT_EQ(RunText("begin WriteLn(Series.Grid[1]) end."), "RAISED: Variant or safe array index out of bounds");
}

}  // namespace
