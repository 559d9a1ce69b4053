/*
 * Tests the published-property registry, through which properties are found by name and read or
 * written by kind or as variants. Small classes, enumerations and a set type are described here by
 * hand; the fixture registers TBase and TDerived before each of its tests and removes them
 * afterwards. A look-up yields a property record, which the typed accessors then apply to an
 * object, while GetPropValue and SetPropValue take the name directly and convert. The two tests
 * outside the fixture do their own registration and clean-up.
 */
#include "base/Rtti.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/Utf.h"

namespace {

using namespace vcl;

// The values 0, 1 and 2 index the name list in AlignInfo, so the two must keep the same order.
enum TAlignTest { alNone, alTop, alBottom };
// As set elements these are bit numbers: fsItalic has ordinal 1 and so mask 2.
enum TStyleElement { fsBold, fsItalic, fsUnderline };

// The static keeps the descriptor at one address for the rest of the run, which matters because
// its address is passed on, not a copy.
const TTypeInfo& AlignInfo() {
  static const TTypeInfo info{tkEnumeration, u"TAlign", {u"alNone", u"alTop", u"alBottom"}, nullptr, nullptr};
  return info;
}
const TTypeInfo& StyleElementInfo() {
  static const TTypeInfo info{tkEnumeration, u"TFontStyle", {u"fsBold", u"fsItalic", u"fsUnderline"}, nullptr, nullptr};
  return info;
}
// A set has no names of its own; the element type in the fourth field supplies them.
const TTypeInfo& StylesInfo() {
  static const TTypeInfo info{tkSet, u"TFontStyles", {}, &StyleElementInfo(), nullptr};
  return info;
}

// Serves as an attribute attached to TBase in SetUp; it carries no data, as the class reference
// itself is what gets compared.
class TMarkAttribute : public TObject {
  VCL_CLASS(TMarkAttribute, TObject)
};
class TSpecialMarkAttribute : public TMarkAttribute {
  VCL_CLASS(TSpecialMarkAttribute, TMarkAttribute)
};

// The setter adds "!" to the text, so a test can tell a write that went through it from one
// straight into the field.
class TBase : public TObject {
  VCL_CLASS(TBase, TObject)
 public:
  String FCaption;
  Integer FTag = 0;
  String GetCaption() const { return FCaption; }
  void SetCaption(const String& AValue) { FCaption = AValue + u"!"; }
};

// Has one field for each kind of value the accessors handle. FStyles keeps its set as bits in an
// integer, and Count has a getter without a setter.
class TDerived : public TBase {
  VCL_CLASS(TDerived, TBase)
 public:
  TAlignTest FAlign = alNone;
  Int64 FStyles = 0;
  bool FVisible = false;
  double FWidth = 0;
  Int64 FBig = 0;
  Variant FValue;
  TBase* FPeer = nullptr;
  TNotifyEvent FOnClick;
  Integer Count() const { return 42; }
  void Clicked(TObject*) {}
};

// The fixture does not register it, so it serves as a class without type information, and as an
// object that is no TBase.
class TNoInfo : public TObject {
  VCL_CLASS(TNoInfo, TObject)
};

// Registers the test classes for the life of the fixture.
class Rtti : public ::testing::Test {
 protected:
  // The attribute and the first two properties go to TBase alone, so that inheritance can be told
  // apart: TDerived finds the properties but not the attribute.
  void SetUp() override {
    TPublished<TBase>()
        .Property(u"Caption", &TBase::GetCaption, &TBase::SetCaption)
        .Field(u"Tag", &TBase::FTag)
        .Attribute(TMarkAttribute::StaticClass())
        .Register();
    TPublished<TDerived>()
        .Field(u"Align", &TDerived::FAlign, &AlignInfo())
        .Field(u"Styles", &TDerived::FStyles, &StylesInfo())
        .Field(u"Visible", &TDerived::FVisible)
        .Field(u"Width", &TDerived::FWidth)
        .Field(u"Big", &TDerived::FBig)
        .Field(u"Value", &TDerived::FValue)
        .Field(u"Peer", &TDerived::FPeer)
        .Field(u"OnClick", &TDerived::FOnClick)
        .ReadOnly(u"Count", &TDerived::Count)
        .Register();
  }
  // The registry is shared by the whole test program, so what SetUp added must go before another
  // test registers the same classes.
  void TearDown() override {
    UnregisterPublished(TDerived::StaticClass());
    UnregisterPublished(TBase::StaticClass());
  }
  TDerived FObj;
};

TEST_F(Rtti, LookUpIgnoresCaseAndSearchesAncestors) {
  ASSERT_NE(GetPropInfo(&FObj, u"caption"), nullptr);
  EXPECT_EQ(GetPropInfo(&FObj, u"CAPTION")->Name, u"Caption");
  // The search goes from a class up to its ancestors and not down, so a property of TDerived is
  // unknown to TBase.
  EXPECT_EQ(GetPropInfo(TBase::StaticClass(), u"Align"), nullptr);
  EXPECT_EQ(GetPropInfo(&FObj, u"Missing"), nullptr);
  // The cast selects the overload that takes an object; a null object has no properties and gives
  // null.
  EXPECT_EQ(GetPropInfo(static_cast<const TObject*>(nullptr), u"Caption"), nullptr);
  EXPECT_TRUE(HasTypeInfo(TDerived::StaticClass()));
  EXPECT_FALSE(HasTypeInfo(TNoInfo::StaticClass()));

  std::vector<String> names;
  for (PPropInfo p : GetPropList(TDerived::StaticClass())) names.push_back(p->Name);
  // Inherited properties come first, then the class's own, both in the order of registration.
  const std::vector<String> expected{u"Caption", u"Tag", u"Align", u"Styles", u"Visible", u"Width",
                                     u"Big", u"Value", u"Peer", u"OnClick", u"Count"};
  EXPECT_EQ(names, expected);
}

TEST_F(Rtti, AttributesAreThoseOfTheClassItself) {
  EXPECT_EQ(GetClassAttributes(TBase::StaticClass()), std::vector<TClass>{TMarkAttribute::StaticClass()});
  EXPECT_TRUE(GetClassAttributes(TDerived::StaticClass()).empty());
}

TEST_F(Rtti, TypedAccessors) {
  SetStrProp(FObj, GetPropInfo(&FObj, u"Caption"), u"Hi");
  EXPECT_EQ(GetStrProp(FObj, GetPropInfo(&FObj, u"Caption")), u"Hi!");  // through the setter
  SetOrdProp(FObj, GetPropInfo(&FObj, u"Tag"), 7);
  EXPECT_EQ(FObj.FTag, 7);
  // The name is matched without regard to case, yet reading it back gives the registered spelling.
  SetEnumProp(FObj, GetPropInfo(&FObj, u"Align"), u"altop");
  EXPECT_EQ(FObj.FAlign, alTop);
  EXPECT_EQ(GetEnumProp(FObj, GetPropInfo(&FObj, u"Align")), u"alTop");
  SetSetProp(FObj, GetPropInfo(&FObj, u"Styles"), u"[fsBold, fsUnderline]");
  // fsBold is bit 0 and fsUnderline bit 2, so the set is 1 + 4 = 5.
  EXPECT_EQ(FObj.FStyles, 5);
  // The last argument asks for the brackets. The blank accepted after the comma on input is not
  // written on output.
  EXPECT_EQ(GetSetProp(FObj, GetPropInfo(&FObj, u"Styles"), true), u"[fsBold,fsUnderline]");
  SetFloatProp(FObj, GetPropInfo(&FObj, u"Width"), 2.5);
  EXPECT_EQ(GetFloatProp(FObj, GetPropInfo(&FObj, u"Width")), 2.5);
  TBase peer;
  SetObjectProp(FObj, GetPropInfo(&FObj, u"Peer"), &peer);
  EXPECT_EQ(GetObjectProp(FObj, GetPropInfo(&FObj, u"Peer")), &peer);
  EXPECT_EQ(GetOrdProp(FObj, GetPropInfo(&FObj, u"Count")), 42);

  PPropInfo onClick = GetPropInfo(&FObj, u"OnClick");
  // An event with no handler reads as an empty std::any, not as one holding an empty handler.
  EXPECT_FALSE(GetMethodProp(FObj, onClick).has_value());
  TDerived handler;
  SetMethodProp(FObj, onClick, std::any(TNotifyEvent(&handler, &TDerived::Clicked)));
  EXPECT_TRUE(FObj.FOnClick == TNotifyEvent(&handler, &TDerived::Clicked));
  TDerived copy;
  // The property record belongs to the class and not to an object, so the same onClick serves
  // both.
  SetMethodProp(copy, onClick, GetMethodProp(FObj, onClick));  // copying a handler by name
  EXPECT_TRUE(copy.FOnClick == FObj.FOnClick);
  // Writing an empty std::any is the way to clear an event.
  SetMethodProp(FObj, onClick, std::any());
  EXPECT_FALSE(FObj.FOnClick);
}

// Each row's call is deferred in a lambda so that it raises inside the try below. The message
// gives the property's declared type for a wrong kind, the element for an unknown name, and the
// property itself for a missing or read-only one.
TEST_F(Rtti, WrongKindsAndBadValuesRaise) {
  const struct {
    const char16_t* prop;
    std::function<void()> call;
    const char16_t* message;
  } rows[] = {
      {u"Tag", [&] { GetStrProp(FObj, GetPropInfo(&FObj, u"Tag")); }, u"Invalid property type: Integer"},
      {u"Caption", [&] { GetOrdProp(FObj, GetPropInfo(&FObj, u"Caption")); }, u"Invalid property type: string"},
      {u"Width", [&] { GetObjectProp(FObj, GetPropInfo(&FObj, u"Width")); }, u"Invalid property type: Double"},
      {u"Align", [&] { SetEnumProp(FObj, GetPropInfo(&FObj, u"Align"), u"alLeft"); }, u"Invalid property element: alLeft"},
      {u"Styles", [&] { SetSetProp(FObj, GetPropInfo(&FObj, u"Styles"), u"fsBold,fsStrike"); }, u"Invalid property element: fsStrike"},
      {u"Count", [&] { SetOrdProp(FObj, GetPropInfo(&FObj, u"Count"), 1); }, u"Property Count is read-only"},
      {u"Peer", [&] { TNoInfo other; SetObjectProp(FObj, GetPropInfo(&FObj, u"Peer"), &other); }, u"Invalid property type: TBase"},
      {u"OnClick", [&] { SetMethodProp(FObj, GetPropInfo(&FObj, u"OnClick"), std::any(42)); }, u"Invalid property type: OnClick"},
      {u"Missing", [&] { GetPropValue(FObj, u"Missing"); }, u"Property Missing does not exist"},
      {u"OnClick", [&] { GetPropValue(FObj, u"OnClick"); }, u"Invalid property type: TMethod"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(StringToUtf8(row.prop));
    try {
      row.call();
      ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
      EXPECT_EQ(StringToUtf8(e.Message()), StringToUtf8(row.message));
    }
  }
  // The refused writes left no trace. "fsBold,fsStrike" starts with a valid element, so the whole
  // text must be checked before the set is stored.
  EXPECT_EQ(FObj.FAlign, alNone);
  EXPECT_EQ(FObj.FStyles, 0);
}

TEST_F(Rtti, PropValuesAsVariants) {
  FObj.FAlign = alBottom;
  // 3 is bits 0 and 1, which reads back below as fsBold and fsItalic.
  FObj.FStyles = 3;
  FObj.FVisible = true;
  // 2^40 does not fit 32 bits, so a conversion through Integer would lose it.
  FObj.FBig = Int64{1} << 40;
  EXPECT_EQ(GetPropValue(FObj, u"align").AsString(), u"alBottom");
  // With false as the last argument an enumeration comes back as its ordinal; by default it comes
  // back as its name.
  EXPECT_EQ(GetPropValue(FObj, u"Align", false).AsInteger(), 2);
  EXPECT_EQ(GetPropValue(FObj, u"Styles").AsString(), u"fsBold,fsItalic");
  EXPECT_EQ(GetPropValue(FObj, u"Visible").VarType(), varBoolean);
  EXPECT_EQ(GetPropValue(FObj, u"Big").AsInt64(), Int64{1} << 40);

  SetPropValue(FObj, u"Align", Variant(String(u"alTop")));
  EXPECT_EQ(FObj.FAlign, alTop);
  // A number in the variant is taken as the ordinal, text as the name.
  SetPropValue(FObj, u"Align", Variant(2));
  EXPECT_EQ(FObj.FAlign, alBottom);
  SetPropValue(FObj, u"Visible", Variant(false));
  EXPECT_FALSE(FObj.FVisible);
  SetPropValue(FObj, u"Visible", Variant(String(u"True")));
  EXPECT_TRUE(FObj.FVisible);
  SetPropValue(FObj, u"Styles", Variant(String(u"fsItalic")));
  EXPECT_EQ(FObj.FStyles, 2);
  SetPropValue(FObj, u"Tag", Variant(String(u"12")));
  EXPECT_EQ(FObj.FTag, 12);
  SetPropValue(FObj, u"Width", Variant(3));
  EXPECT_EQ(FObj.FWidth, 3.0);
  SetPropValue(FObj, u"Caption", Variant(5));
  // The number becomes the text "5" and then passes through the setter, which adds the "!".
  EXPECT_EQ(FObj.FCaption, u"5!");
  SetPropValue(FObj, u"Value", Variant(String(u"any")));
  EXPECT_EQ(FObj.FValue.AsString(), u"any");
  EXPECT_THROW(SetPropValue(FObj, u"Tag", Variant(String(u"x"))), Exception);
  // An object reference has no variant form, so even 0 is refused instead of being taken as null.
  EXPECT_THROW(SetPropValue(FObj, u"Peer", Variant(0)), EPropertyConvertError);
}

TEST(RttiRegistry, EnumNamesAndBadRegistrations) {
  EXPECT_EQ(GetEnumName(&AlignInfo(), 1), u"alTop");
  // An ordinal outside the list, above or below, gives an empty name instead of an error.
  EXPECT_EQ(GetEnumName(&AlignInfo(), 3), u"");
  EXPECT_EQ(GetEnumName(&AlignInfo(), -1), u"");
  EXPECT_EQ(GetEnumName(TypeInfoBoolean(), 1), u"True");
  EXPECT_EQ(GetEnumValue(&AlignInfo(), u"ALBOTTOM"), 2);
  EXPECT_EQ(GetEnumValue(&AlignInfo(), u"alLeft"), -1);
  // -1 also answers for a type that is not an enumeration, so it does not tell the two cases
  // apart.
  EXPECT_EQ(GetEnumValue(TypeInfoInteger(), u"x"), -1);

  TPropInfo nameless;
  nameless.PropType = TypeInfoInteger();
  EXPECT_THROW(RegisterPublished(TNoInfo::StaticClass(), {nameless}), EArgumentException);
  EXPECT_THROW(RegisterPublished(nullptr, {}), EArgumentException);
  // The two names differ only in case, so a look-up could not separate them, and registration
  // refuses the pair.
  EXPECT_THROW(TPublished<TBase>().Field(u"Tag", &TBase::FTag).Field(u"TAG", &TBase::FTag).Register(),
               EArgumentException);
  EXPECT_FALSE(HasTypeInfo(TNoInfo::StaticClass()));
}

// One thread keeps registering and removing TNoInfo while the other looks up a property of TBase,
// so the registry must be synchronized and changes to one class must leave the records of another
// usable.
TEST(RttiRegistry, LookUpsWhileOtherClassesRegister) {
  TPublished<TBase>().Field(u"Tag", &TBase::FTag).Register();
  std::thread writer([] {
    for (int i = 0; i < 200; ++i) {
      TPublished<TNoInfo>().Register();
      UnregisterPublished(TNoInfo::StaticClass());
    }
  });
  TBase base;
  for (int i = 0; i < 200; ++i) {
    SetOrdProp(base, GetPropInfo(&base, u"Tag"), i);
    EXPECT_EQ(base.FTag, i);
  }
  // The writer is joined first, so the last look-up runs with no other thread on the registry.
  writer.join();
  UnregisterPublished(TBase::StaticClass());
  EXPECT_EQ(GetPropInfo(&base, u"Tag"), nullptr);
}

}  // namespace
