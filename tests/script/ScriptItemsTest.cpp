// Script items and attributes: how variables store by their type, read-only and hooked values,
// parameters, pointer items; the warning attributes' texts and the saved-locals list.
#include <gtest/gtest.h>

#include <string>

#include "base/Utf.h"
#include "script/Script.h"
#include "script/ScriptAttributes.h"
#include "script/ScriptItems.h"

namespace {

using namespace script;

std::string ScriptItemsU8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

struct StoreCase {
  const char* Name;
  TfsVarType Type;
  vcl::Variant Given;
  // The variant type read back is checked apart from the text, because an integer 12 and a text
  // "12" print alike.
  vcl::TVarType Stored;
  const char* Text;
};

class VariableStores : public ::testing::TestWithParam<StoreCase> {};

TEST_P(VariableStores, ByItsType) {
  // The type name is left empty, so the conversion has to follow from the TfsVarType alone. For
  // example, 3.7 in an fvtInt variable is rounded to 4, while 2^40 does not fit 32 bits and stays
  // an Int64.
  TfsVariable v(u"v", GetParam().Type, u"");
  v.SetValue(GetParam().Given);
  EXPECT_EQ(v.GetValue().VarType(), GetParam().Stored);
  EXPECT_EQ(ScriptItemsU8(vcl::VarToStr(v.GetValue())), GetParam().Text);
}

INSTANTIATE_TEST_SUITE_P(
    Table, VariableStores,
    ::testing::Values(StoreCase{"IntFromFloatRounds", fvtInt, vcl::Variant(3.7), vcl::varInteger, "4"},
                      StoreCase{"IntKeepsInt64", fvtInt, vcl::Variant(vcl::Int64(1) << 40), vcl::varInt64, "1099511627776"},
                      StoreCase{"IntFromText", fvtInt, vcl::Variant(u"12"), vcl::varInteger, "12"},
                      StoreCase{"BoolFromInt", fvtBool, vcl::Variant(5), vcl::varBoolean, "True"},
                      StoreCase{"FloatFromInt", fvtFloat, vcl::Variant(2), vcl::varDouble, "2"},
                      StoreCase{"StringFromInt", fvtString, vcl::Variant(42), vcl::varUString, "42"},
                      StoreCase{"Int64FromInt", fvtInt64, vcl::Variant(7), vcl::varInt64, "7"},
                      StoreCase{"VariantUnchanged", fvtVariant, vcl::Variant(u"x"), vcl::varUString, "x"}),
    [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST(Variables, ConversionFailureRaises) {
  TfsVariable v(u"v", fvtInt, u"Integer");
  // The failure shows up when the value is stored, not later when it is read.
  EXPECT_THROW(v.SetValue(vcl::Variant(u"abc")), vcl::EVariantTypeCastError);
}

TEST(Variables, ReadOnlyKeepsItsValueButAStringVariableTakesIt) {
  TfsVariable v(u"v", fvtInt, u"Integer");
  v.SetValue(1);
  // Set after the first value, since a read-only variable drops what it is given. The second
  // SetValue raises nothing; the 1 simply stays.
  v.SetIsReadOnly(true);
  v.SetValue(2);
  EXPECT_EQ(v.GetValue().AsInteger(), 1);
  // TfsStringVariable does not follow that rule: it accepts a new value even when marked
  // read-only.
  TfsStringVariable s(u"s", fvtString, u"String");
  s.SetIsReadOnly(true);
  s.SetValue(u"x");
  EXPECT_EQ(ScriptItemsU8(s.GetValue().AsString()), "x");
}

TEST(Variables, ValueHookAnswersUnlessItAnswersNull) {
  TfsVariable v(u"Amount", fvtInt, u"Integer");
  v.SetValue(5);
  vcl::Variant answer = vcl::Null();
  std::string askedFor;
  // The hook captures answer by reference, so the test can change the reply without installing it
  // again. It receives the variable's name and the stored value, recorded here as "Amount=5".
  v.SetOnGetVarValue([&](const vcl::String& AName, TfsVarType, vcl::Variant& AOld) {
    askedFor = ScriptItemsU8(AName) + "=" + ScriptItemsU8(vcl::VarToStr(AOld));
    return answer;
  });
  EXPECT_EQ(v.GetValue().AsInteger(), 5);
  EXPECT_EQ(askedFor, "Amount=5");
  // Zero is a real answer and replaces the stored 5; a hook that wants to leave the value alone
  // has to return Null.
  answer = 0;
  EXPECT_EQ(v.GetValue().AsInteger(), 0);
}

TEST(Variables, RequiredParametersAndPointerItems) {
  TfsScript s;
  TfsProcVariable proc(u"P", fvtVariant, u"", &s, false);
  proc.AddParam(new TfsParamItem(u"a", fvtInt, u"Integer", false, false));
  proc.AddParam(new TfsParamItem(u"b", fvtInt, u"Integer", false, true));
  // This flag makes the parameter optional, so it is missing from the count of required ones. The
  // last flag, set on b, does not affect that count.
  proc.AddParam(new TfsParamItem(u"c", fvtInt, u"Integer", true, false));
  EXPECT_EQ(proc.GetNumberOfRequiredParams(), 2);
  // The pointers are compared, so the local and the parameter must be one object, not two with the
  // same name.
  EXPECT_EQ(proc.Prog()->FindLocal(u"b"), proc.GetParam(1)) << "parameters are the routine's locals too";
  EXPECT_EQ(ScriptItemsU8(proc.GetCallstackInfo(u"3:4")), "P (3:4)");

  // A pointer item holds the name of another item and reads as that item's value pointer. It gives
  // Null without a program and also when the program has no such name.
  TfsPointerVariable p(u"p", fvtVariant, u"");
  EXPECT_TRUE(vcl::VarIsNull(p.GetValue())) << "no program";
  p.SetProg(&s);
  p.SetValue(u"Nothing");
  EXPECT_TRUE(vcl::VarIsNull(p.GetValue()));
  s.AddVariable(u"Target", u"Integer", 1);
  // The name is written in lower case on purpose: the lookup must find "Target" regardless of
  // case.
  p.SetValue(u"target");
  EXPECT_EQ(p.GetValue().AsInt64(), s.Find(u"Target")->GetValuePointer().AsInt64());
}

TEST(Variables, FullTypeNames) {
  // For a float the given type name is ignored and the script's own name comes back, so "Double"
  // reads as "Extended". An enum keeps its given name, and an unknown type is shown as "Variant"
  // whatever name it was given.
  EXPECT_EQ(ScriptItemsU8(TfsCustomVariable(u"a", fvtFloat, u"Double").GetFullTypeName()), "Extended");
  EXPECT_EQ(ScriptItemsU8(TfsCustomVariable(u"a", fvtEnum, u"TColor").GetFullTypeName()), "TColor");
  EXPECT_EQ(ScriptItemsU8(TfsCustomVariable(u"a", fvtUnknown, u"X").GetFullTypeName()), "Variant");
}

TEST(Variables, AttributeIndexOutsideTheListRaises) {
  TfsCustomVariable v(u"a", fvtInt, u"Integer");
  std::vector<std::unique_ptr<TScriptingAttribute>> attrs;
  attrs.push_back(std::make_unique<TScriptingAttribute>(u"d", u"1.0"));
  // The attributes are moved in, so the variable owns them and attrs must not be used afterwards.
  v.AddAttributes(std::move(attrs));
  EXPECT_EQ(ScriptItemsU8(v.GetAttribute(0)->ValidFromVersion()), "1.0");
  // With one attribute, 0 is the sole valid index. The first index past the end and a negative one
  // both raise instead of returning a null pointer.
  EXPECT_THROW(v.GetAttribute(1), vcl::EArgumentOutOfRangeException);
  EXPECT_THROW(v.GetAttribute(-1), vcl::EArgumentOutOfRangeException);
}

// ---- attributes ----

struct AttributeCase {
  TScriptingItemType Type;
  // The Czech word that opens the description for this kind of item.
  const char* Caption;
};

class WarningTexts : public ::testing::TestWithParam<AttributeCase> {};

TEST_P(WarningTexts, EveryClassForEveryItemKind) {
  std::string caption = GetParam().Caption;
  // This constructor takes the item kind, the substitute and then the version, and composes the
  // Czech sentence from them. The constructor with three texts takes the version before the
  // substitute, so swapping the two would still compile.
  TDeprecatedSA d(GetParam().Type, u"NewThing", u"2.0");
  EXPECT_EQ(ScriptItemsU8(d.Description()), caption + " je zastaralá a je určena ke zrušení. Doporučená náhrada: NewThing.");
  EXPECT_EQ(ScriptItemsU8(d.RecomendedSubstitution()), "Doporučená náhrada: NewThing.");
  EXPECT_EQ(ScriptItemsU8(d.ValidFromVersion()), "2.0");
  // An empty substitute does not drop the sentence about the replacement; it then says that none
  // is defined.
  TMalfunctionSA m(GetParam().Type, u"", u"");
  EXPECT_EQ(ScriptItemsU8(m.Description()), caption + " je nefunkční a je určena ke zrušení. Doporučená náhrada: není definována.");
  TExperimentalSA e(GetParam().Type, u"X", u"");
  EXPECT_EQ(ScriptItemsU8(e.Description()),
            caption + " je experimentální a rozhraní může být v příští verzi změněno. Doporučená náhrada: X.");
}

INSTANTIATE_TEST_SUITE_P(Table, WarningTexts,
                         ::testing::Values(AttributeCase{TScriptingItemType::smtConst, "Konstanta"},
                                           AttributeCase{TScriptingItemType::smtType, "Typ"},
                                           AttributeCase{TScriptingItemType::smtProc, "Procedura"},
                                           AttributeCase{TScriptingItemType::smtFunc, "Funkce"},
                                           AttributeCase{TScriptingItemType::smtMethod, "Metoda"},
                                           AttributeCase{TScriptingItemType::smtProp, "Properta"},
                                           AttributeCase{TScriptingItemType::smtClass, "Třída"}));

TEST(Attributes, FirstConstructorKeepsTextsAsGiven) {
  // With all texts empty, the description falls back to the general caption "Položka" and, unlike
  // with the other constructor, has no sentence about a replacement.
  TExperimentalSA plain(u"", u"", u"");
  EXPECT_EQ(ScriptItemsU8(plain.Description()), "Položka je experimentální a rozhraní může být v příští verzi změněno.");
  EXPECT_EQ(ScriptItemsU8(plain.RecomendedSubstitution()), "");
  TDeprecatedSA given(u"own text", u"1.5", u"Other");
  EXPECT_EQ(ScriptItemsU8(given.Description()), "own text");
  // The substitute comes back bare, without the "Doporučená náhrada:" prefix that the other
  // constructor adds.
  EXPECT_EQ(ScriptItemsU8(given.RecomendedSubstitution()), "Other");
  // A value outside the enumeration gets the general caption instead of failing.
  EXPECT_EQ(ScriptItemsU8(ItemTypeCaption(static_cast<TScriptingItemType>(42))), "Položka");
}

TEST(Attributes, TempVariablesFindNamesExactly) {
  TQvTempVariables list;
  // An empty list answers -1, the same as for a missing name, so callers must test the result
  // before using it as an index.
  EXPECT_EQ(list.IndexOfVarName(u"a"), -1);
  list.Add(u"a", 1);
  list.Add(u"b", 2);
  EXPECT_EQ(list.IndexOfVarName(u"b"), 1);
  // Case matters here, unlike in the program's lookup that the pointer item relies on: "B" does
  // not find "b".
  EXPECT_EQ(list.IndexOfVarName(u"B"), -1);
  EXPECT_EQ(list.IndexOfVarName(u"c"), -1);
}

}  // namespace
