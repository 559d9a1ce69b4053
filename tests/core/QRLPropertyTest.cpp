/*
 * Published properties are read and written by name through QRLProperty, CFxRTTI and the free
 * functions of core. The fixture registers the fields of a small class before each test and
 * withdraws them afterwards, so the tests can compare what the accessors report with the fields
 * themselves. The QRLProperty accessors answer a missing property with a default and ignore writes
 * to it, while a wrong kind, a value out of range or an unregistered class raises. One test leaves
 * the fixture aside and asks real components instead.
 */
#include "core/QRLProperty.h"

#include <gtest/gtest.h>

#include <string>

#include "base/Interface.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "core/Placeholders.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/Memo.h"
#include "ui/StdCtrls.h"
#include "ui/StdLabels.h"

namespace {

using core::CFxRTTI;
using core::QRLProperty;
using vcl::String;

// The ordinals 0 and 1 index the names listed in KindInfo, so a new value needs its name there at
// the same place.
enum TKindTest { kOne, kTwo };

const vcl::TTypeInfo& KindInfo() {
  // Static, so that the address given to the registration stays valid after the call.
  static const vcl::TTypeInfo info{vcl::tkEnumeration, u"TKindTest", {u"kOne", u"kTwo"}, nullptr, nullptr};
  return info;
}

class TDesignAttribute : public vcl::TObject {
  VCL_CLASS(TDesignAttribute, vcl::TObject)
};
// Only this derived attribute is registered, which lets the tests show that a search for
// TDesignAttribute accepts a descendant of it too.
class TStrictDesignAttribute : public TDesignAttribute {
  VCL_CLASS(TStrictDesignAttribute, TDesignAttribute)
};

// Has one field for each kind of property under test: text, boolean, integer, enumeration, float,
// object and event. Being an interfaced object, it can also be examined through an interface
// reference.
class TEditorBase : public vcl::TInterfacedObject {
  VCL_CLASS(TEditorBase, vcl::TInterfacedObject)
 public:
  String FCaption;
  bool FReadOnly = false;
  vcl::Integer FColor = 0;
  TKindTest FKind = kOne;
  double FRatio = 0;
  vcl::TObject* FLink = nullptr;
  vcl::TNotifyEvent FOnChange;
  // Does nothing; it only gives OnChange a method of the right signature to point to.
  void Changed(vcl::TObject*) {}
};

// Adds no members and is registered without fields or attributes. Tests on it therefore show what
// comes down from the base class: the properties do, the attributes do not.
class TEditor : public TEditorBase {
  VCL_CLASS(TEditor, TEditorBase)
};

// Is never registered, so it stands for an object without type information as well as for a plain
// link target.
class TPlain : public vcl::TObject {
  VCL_CLASS(TPlain, vcl::TObject)
};

class QRLPropertyTest : public ::testing::Test {
 protected:
  // The names are published without the F of the fields. Kind is also given its type information,
  // which supplies the value names that GetEnumProp and SetEnumProp work with.
  void SetUp() override {
    vcl::TPublished<TEditorBase>()
        .Field(u"Caption", &TEditorBase::FCaption)
        .Field(u"ReadOnly", &TEditorBase::FReadOnly)
        .Field(u"Color", &TEditorBase::FColor)
        .Field(u"Kind", &TEditorBase::FKind, &KindInfo())
        .Field(u"Ratio", &TEditorBase::FRatio)
        .Field(u"Link", &TEditorBase::FLink)
        .Field(u"OnChange", &TEditorBase::FOnChange)
        .Attribute(TStrictDesignAttribute::StaticClass())
        .Register();
    vcl::TPublished<TEditor>().Register();
  }
  // The registrations belong to the classes and not to the fixture object, so they would otherwise
  // outlast the test.
  void TearDown() override {
    vcl::UnregisterPublished(TEditor::StaticClass());
    vcl::UnregisterPublished(TEditorBase::StaticClass());
  }
  TEditor FEditor;
};

TEST_F(QRLPropertyTest, ExistingPropertiesByNameInAnyCase) {
  EXPECT_TRUE(QRLProperty::HasProperty(&FEditor, u"caption"));
  EXPECT_TRUE(CFxRTTI::HasProp(&FEditor, u"CAPTION"));
  EXPECT_FALSE(QRLProperty::HasProperty(&FEditor, u"Text"));

  // Written under one spelling and read under another: both must reach the same field.
  QRLProperty::SetStrProp(&FEditor, u"caption", u"Název");
  EXPECT_EQ(QRLProperty::GetStrProp(&FEditor, u"Caption"), u"Název");
  QRLProperty::SetBooleanProp(&FEditor, u"ReadOnly", true);
  EXPECT_TRUE(FEditor.FReadOnly);
  EXPECT_TRUE(QRLProperty::GetBooleanProp(&FEditor, u"readonly"));
  QRLProperty::SetOrdProp(&FEditor, u"Color", 0xFF00);
  EXPECT_EQ(QRLProperty::GetOrdProp(&FEditor, u"Color"), 0xFF00);
  QRLProperty::SetEnumProp(&FEditor, u"Kind", u"kTwo");
  EXPECT_EQ(FEditor.FKind, kTwo);
  EXPECT_EQ(QRLProperty::GetEnumProp(&FEditor, u"Kind"), u"kTwo");
  QRLProperty::SetFloatProp(&FEditor, u"Ratio", 0.25);
  EXPECT_EQ(QRLProperty::GetFloatProp(&FEditor, u"Ratio"), 0.25);
  TPlain target;
  QRLProperty::SetObjectProp(&FEditor, u"Link", &target);
  EXPECT_EQ(QRLProperty::GetObjectProp(&FEditor, u"Link"), &target);
  // An event travels in a std::any that holds the exact event type, here TNotifyEvent.
  QRLProperty::SetMethodProp(&FEditor, u"OnChange", std::any(vcl::TNotifyEvent(&FEditor, &TEditorBase::Changed)));
  EXPECT_TRUE(FEditor.FOnChange);
  EXPECT_TRUE(QRLProperty::GetMethodProp(&FEditor, u"OnChange").has_value());

  // As a Variant, an enumeration reads as its value name rather than its ordinal, and the name is
  // accepted on writing too.
  EXPECT_EQ(CFxRTTI::GetPropValue(&FEditor, u"Kind").AsString(), u"kTwo");
  CFxRTTI::SetPropValue(&FEditor, u"Kind", vcl::Variant(String(u"kOne")));
  EXPECT_EQ(FEditor.FKind, kOne);
  EXPECT_EQ(CFxRTTI::EnumName(&KindInfo(), 1), u"kTwo");
}

TEST_F(QRLPropertyTest, MissingPropertiesReadAsDefaultsAndIgnoreWrites) {
  const String missing = u"NoSuchProperty";
  EXPECT_EQ(QRLProperty::GetStrProp(&FEditor, missing), u"");
  EXPECT_EQ(QRLProperty::GetOrdProp(&FEditor, missing), 0);
  EXPECT_EQ(QRLProperty::GetObjectProp(&FEditor, missing), nullptr);
  EXPECT_FALSE(QRLProperty::GetBooleanProp(&FEditor, missing));
  EXPECT_EQ(QRLProperty::GetEnumProp(&FEditor, missing), u"");
  EXPECT_EQ(QRLProperty::GetFloatProp(&FEditor, missing), 0.0);
  EXPECT_FALSE(QRLProperty::GetMethodProp(&FEditor, missing).has_value());
  QRLProperty::SetStrProp(&FEditor, missing, u"x");
  QRLProperty::SetOrdProp(&FEditor, missing, 1);
  QRLProperty::SetObjectProp(&FEditor, missing, &FEditor);
  QRLProperty::SetBooleanProp(&FEditor, missing, true);
  QRLProperty::SetEnumProp(&FEditor, missing, u"kTwo");
  QRLProperty::SetFloatProp(&FEditor, missing, 1);
  QRLProperty::SetMethodProp(&FEditor, missing, std::any());
  // Unlike the QRLProperty getters above, GetPropValue has no default to fall back on and raises.
  EXPECT_THROW(CFxRTTI::GetPropValue(&FEditor, missing), vcl::EPropertyError);
}

// A Null written to a text property clears the text, as the class library reads Null as text (a
// script copying an empty database field into a caption); numbers still refuse it.
TEST_F(QRLPropertyTest, SetPropValueWritesNullAsEmptyTextOnly) {
  FEditor.FCaption = u"old";
  CFxRTTI::SetPropValue(&FEditor, u"Caption", vcl::Null());
  EXPECT_EQ(FEditor.FCaption, u"");
  FEditor.FCaption = u"old";
  // An unassigned Variant counts as empty text just as Null does.
  CFxRTTI::SetPropValue(&FEditor, u"Caption", vcl::Variant());
  EXPECT_EQ(FEditor.FCaption, u"");
  // Values other than 0, so that a refused write which still stored a zero would show.
  FEditor.FColor = 7;
  FEditor.FRatio = 0.5;
  EXPECT_THROW(CFxRTTI::SetPropValue(&FEditor, u"Color", vcl::Null()), vcl::EVariantTypeCastError);
  EXPECT_THROW(CFxRTTI::SetPropValue(&FEditor, u"Ratio", vcl::Null()), vcl::EVariantTypeCastError);
  EXPECT_EQ(FEditor.FColor, 7);
  EXPECT_EQ(FEditor.FRatio, 0.5);
}

TEST_F(QRLPropertyTest, WrongKindsAndUncheckedObjectsFail) {
  EXPECT_THROW(QRLProperty::GetStrProp(&FEditor, u"Color"), vcl::EPropertyConvertError);
  EXPECT_THROW(QRLProperty::SetBooleanProp(&FEditor, u"Caption", true), vcl::EPropertyConvertError);
  // The property exists but the name is not among its values. This raises, unlike a write to a
  // missing property, and leaves the old value.
  EXPECT_THROW(QRLProperty::SetEnumProp(&FEditor, u"Kind", u"kThree"), vcl::EPropertyConvertError);
  EXPECT_EQ(FEditor.FKind, kOne);
  TPlain plain;
  // A missing object, or one whose class has no type information, is an error by the caller: even
  // the question whether a property exists raises instead of answering false.
  EXPECT_THROW(QRLProperty::HasProperty(nullptr, u"Caption"), vcl::EAssertionFailed);
  EXPECT_THROW(QRLProperty::HasProperty(&plain, u"Caption"), vcl::EAssertionFailed);
  EXPECT_THROW(CFxRTTI::HasProp(&plain, u"Caption"), vcl::EAssertionFailed);
  EXPECT_THROW(QRLProperty::GetStrProp(&plain, u"Caption"), vcl::EAssertionFailed);
}

// A number given for an enumeration property (a script's assignment, or the ordinal setter) must
// name one of its values: any other is refused as the class library refuses it, and the property
// keeps its value.
TEST_F(QRLPropertyTest, NumbersOutsideAnEnumerationAreRefused) {
  // Kind has the ordinals 0 and 1, so 2 is the first one past the end. ReadOnly follows the same
  // rule as a two-valued enumeration: 2 is refused and not taken as true.
  static const struct {
    const char16_t* property;
    vcl::Integer value;
  } outside[] = {{u"Kind", 2}, {u"Kind", -1}, {u"Kind", 0x7FFFFFFF}, {u"ReadOnly", 2}, {u"ReadOnly", -1}};
  for (const auto& row : outside) {
    SCOPED_TRACE(vcl::StringToUtf8(row.property) + " := " + std::to_string(row.value));
    EXPECT_THROW(CFxRTTI::SetPropValue(&FEditor, row.property, vcl::Variant(row.value)), vcl::ERangeError);
    EXPECT_THROW(QRLProperty::SetOrdProp(&FEditor, row.property, row.value), vcl::ERangeError);
    // Both properties are checked after each refusal, whichever of them the row was for.
    EXPECT_EQ(QRLProperty::GetEnumProp(&FEditor, u"Kind"), u"kOne");
    EXPECT_FALSE(FEditor.FReadOnly);
  }
  // The bounds themselves must still pass: 1 gives kTwo and 0 gives kOne, through either setter.
  CFxRTTI::SetPropValue(&FEditor, u"Kind", vcl::Variant(1));
  EXPECT_EQ(FEditor.FKind, kTwo);
  QRLProperty::SetOrdProp(&FEditor, u"Kind", 0);
  EXPECT_EQ(FEditor.FKind, kOne);
  CFxRTTI::SetPropValue(&FEditor, u"ReadOnly", vcl::Variant(1));
  EXPECT_TRUE(FEditor.FReadOnly);
}

// A number is no object: the ordinal setter of an object property takes 0 (no object) and refuses
// any other number, the property keeping its object.
TEST_F(QRLPropertyTest, AnObjectPropertyTakesNoNumberButZero) {
  TPlain target;
  // The link starts out set, so a refused number that cleared it all the same would be noticed.
  QRLProperty::SetObjectProp(&FEditor, u"Link", &target);
  for (const vcl::Integer value : {5, -1, 0x7FFFFFFF}) {
    SCOPED_TRACE(value);
    EXPECT_THROW(QRLProperty::SetOrdProp(&FEditor, u"Link", value), vcl::EPropertyConvertError);
    EXPECT_EQ(QRLProperty::GetObjectProp(&FEditor, u"Link"), &target);
  }
  QRLProperty::SetOrdProp(&FEditor, u"Link", 0);
  EXPECT_EQ(QRLProperty::GetObjectProp(&FEditor, u"Link"), nullptr);
}

// Every component carries type information: asked for a property it does not publish, any
// component, control or form answers that it has none (and reads the default) instead of failing,
// while what a class publishes is found.
TEST(QRLPropertyComponents, EveryComponentAnswersForItsPublishedProperties) {
  vcl::THeadlessWindowSystem ws;
  // Installed before the first control is created and, being declared before the guard below,
  // removed only after the form is freed.
  vcl::TScopedWindowSystem scoped{&ws};
  vcl::TForm* form = new vcl::TForm(nullptr);
  vcl::TScopeExit freeForm([&] { form->Free(); });
  // Lives on the stack although the form owns it, so it must be declared after the guard: it is
  // then destroyed first and has left the form by the time the form frees what it owns.
  vcl::TComponent plain(form);
  auto* label = new vcl::TLabel(form);
  auto* edit = new vcl::TEdit(form);
  auto* panel = new vcl::TPanel(form);
  auto* memo = new vcl::TMemo(form);
  const std::pair<const char*, vcl::TObject*> components[] = {{"component", &plain}, {"label", label},
                                                              {"edit", edit},        {"panel", panel},
                                                              {"form", form},        {"memo", memo}};
  for (auto [what, component] : components) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(QRLProperty::HasProperty(component, u"DataField"));
    EXPECT_FALSE(CFxRTTI::HasProp(component, u"DataField"));
    EXPECT_EQ(QRLProperty::GetStrProp(component, u"DataField"), u"");
    // Of these six only the memo publishes ReadOnly, and it is found in lower case as well; the
    // edit answers false like the others.
    EXPECT_EQ(QRLProperty::HasProperty(component, u"readonly"), component == memo);
  }
  QRLProperty::SetBooleanProp(memo, u"ReadOnly", true);
  EXPECT_TRUE(memo->ReadOnly());
}

TEST_F(QRLPropertyTest, AttributesOfTheClassItselfOnly) {
  EXPECT_TRUE(CFxRTTI::HasAttribute(TEditorBase::StaticClass(), TDesignAttribute::StaticClass()));
  EXPECT_TRUE(CFxRTTI::HasAttribute(TEditorBase::StaticClass(), TStrictDesignAttribute::StaticClass()));
  // The search stays with the class it is given: TEditor inherits from a class with the attribute
  // and still has none.
  EXPECT_FALSE(CFxRTTI::HasAttribute(TEditor::StaticClass(), TDesignAttribute::StaticClass()));
  // An unregistered class simply has no attributes here, whereas the property calls raise for it.
  EXPECT_FALSE(CFxRTTI::HasAttribute(TPlain::StaticClass(), TDesignAttribute::StaticClass()));

  // Through an interface the class of the object behind it decides, so the two references give
  // different answers although both have the same static type.
  vcl::IPtr<vcl::IInterface> base = vcl::New<TEditorBase>();
  vcl::IPtr<vcl::IInterface> derived = vcl::New<TEditor>();
  EXPECT_TRUE(CFxRTTI::HasAttribute(base.get(), TDesignAttribute::StaticClass()));
  EXPECT_FALSE(CFxRTTI::HasAttribute(derived.get(), TDesignAttribute::StaticClass()));
  // The cast picks the interface overload, since a bare nullptr would not say which one is meant.
  // With no object there is no class to ask, hence the exception.
  EXPECT_THROW(CFxRTTI::HasAttribute(static_cast<vcl::IInterface*>(nullptr), TDesignAttribute::StaticClass()),
               vcl::EInvalidCast);
}

// The free functions must act as the QRLProperty methods do, down to reading a missing text
// property as empty.
TEST_F(QRLPropertyTest, GeneralForwarders) {
  EXPECT_TRUE(core::HasProperty(&FEditor, u"Caption"));
  core::SetStrProperty(&FEditor, u"Caption", u"a");
  EXPECT_EQ(core::GetStrProperty(&FEditor, u"Caption"), u"a");
  core::SetOrdProperty(&FEditor, u"Color", 5);
  EXPECT_EQ(core::GetOrdProperty(&FEditor, u"Color"), 5);
  core::SetBooleanProperty(&FEditor, u"ReadOnly", true);
  EXPECT_TRUE(FEditor.FReadOnly);
  // The editor may link to itself because FLink is a plain pointer and holds no reference.
  core::SetObjectProperty(&FEditor, u"Link", &FEditor);
  EXPECT_EQ(core::GetObjectProperty(&FEditor, u"Link"), &FEditor);
  EXPECT_EQ(core::GetStrProperty(&FEditor, u"Missing"), u"");
}


}  // namespace
