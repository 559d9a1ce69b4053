#include "core/QRLProperty.h"

#include <gtest/gtest.h>

#include "base/Interface.h"
#include "base/Utf.h"
#include "core/Placeholders.h"

namespace {

using core::CFxRTTI;
using core::QRLProperty;
using vcl::String;

enum TKindTest { kOne, kTwo };

const vcl::TTypeInfo& KindInfo() {
  static const vcl::TTypeInfo info{vcl::tkEnumeration, u"TKindTest", {u"kOne", u"kTwo"}, nullptr, nullptr};
  return info;
}

class TDesignAttribute : public vcl::TObject {
  VCL_CLASS(TDesignAttribute, vcl::TObject)
};
class TStrictDesignAttribute : public TDesignAttribute {
  VCL_CLASS(TStrictDesignAttribute, TDesignAttribute)
};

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
  void Changed(vcl::TObject*) {}
};

class TEditor : public TEditorBase {
  VCL_CLASS(TEditor, TEditorBase)
};

class TPlain : public vcl::TObject {
  VCL_CLASS(TPlain, vcl::TObject)
};

class QRLPropertyTest : public ::testing::Test {
 protected:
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
  void TearDown() override {
    vcl::UnregisterPublished(TEditor::StaticClass());
    vcl::UnregisterPublished(TEditorBase::StaticClass());
  }
  TEditor editor;
};

TEST_F(QRLPropertyTest, ExistingPropertiesByNameInAnyCase) {
  EXPECT_TRUE(QRLProperty::HasProperty(&editor, u"caption"));
  EXPECT_TRUE(CFxRTTI::HasProp(&editor, u"CAPTION"));
  EXPECT_FALSE(QRLProperty::HasProperty(&editor, u"Text"));

  QRLProperty::SetStrProp(&editor, u"caption", u"Název");
  EXPECT_EQ(QRLProperty::GetStrProp(&editor, u"Caption"), u"Název");
  QRLProperty::SetBooleanProp(&editor, u"ReadOnly", true);
  EXPECT_TRUE(editor.FReadOnly);
  EXPECT_TRUE(QRLProperty::GetBooleanProp(&editor, u"readonly"));
  QRLProperty::SetOrdProp(&editor, u"Color", 0xFF00);
  EXPECT_EQ(QRLProperty::GetOrdProp(&editor, u"Color"), 0xFF00);
  QRLProperty::SetEnumProp(&editor, u"Kind", u"kTwo");
  EXPECT_EQ(editor.FKind, kTwo);
  EXPECT_EQ(QRLProperty::GetEnumProp(&editor, u"Kind"), u"kTwo");
  QRLProperty::SetFloatProp(&editor, u"Ratio", 0.25);
  EXPECT_EQ(QRLProperty::GetFloatProp(&editor, u"Ratio"), 0.25);
  TPlain target;
  QRLProperty::SetObjectProp(&editor, u"Link", &target);
  EXPECT_EQ(QRLProperty::GetObjectProp(&editor, u"Link"), &target);
  QRLProperty::SetMethodProp(&editor, u"OnChange", std::any(vcl::TNotifyEvent(&editor, &TEditorBase::Changed)));
  EXPECT_TRUE(editor.FOnChange);
  EXPECT_TRUE(QRLProperty::GetMethodProp(&editor, u"OnChange").has_value());

  EXPECT_EQ(CFxRTTI::GetPropValue(&editor, u"Kind").AsString(), u"kTwo");
  CFxRTTI::SetPropValue(&editor, u"Kind", vcl::Variant(String(u"kOne")));
  EXPECT_EQ(editor.FKind, kOne);
  EXPECT_EQ(CFxRTTI::EnumName(&KindInfo(), 1), u"kTwo");
}

TEST_F(QRLPropertyTest, MissingPropertiesReadAsDefaultsAndIgnoreWrites) {
  const String missing = u"NoSuchProperty";
  EXPECT_EQ(QRLProperty::GetStrProp(&editor, missing), u"");
  EXPECT_EQ(QRLProperty::GetOrdProp(&editor, missing), 0);
  EXPECT_EQ(QRLProperty::GetObjectProp(&editor, missing), nullptr);
  EXPECT_FALSE(QRLProperty::GetBooleanProp(&editor, missing));
  EXPECT_EQ(QRLProperty::GetEnumProp(&editor, missing), u"");
  EXPECT_EQ(QRLProperty::GetFloatProp(&editor, missing), 0.0);
  EXPECT_FALSE(QRLProperty::GetMethodProp(&editor, missing).has_value());
  QRLProperty::SetStrProp(&editor, missing, u"x");
  QRLProperty::SetOrdProp(&editor, missing, 1);
  QRLProperty::SetObjectProp(&editor, missing, &editor);
  QRLProperty::SetBooleanProp(&editor, missing, true);
  QRLProperty::SetEnumProp(&editor, missing, u"kTwo");
  QRLProperty::SetFloatProp(&editor, missing, 1);
  QRLProperty::SetMethodProp(&editor, missing, std::any());
  EXPECT_THROW(CFxRTTI::GetPropValue(&editor, missing), vcl::EPropertyError);
}

TEST_F(QRLPropertyTest, WrongKindsAndUncheckedObjectsFail) {
  EXPECT_THROW(QRLProperty::GetStrProp(&editor, u"Color"), vcl::EPropertyConvertError);
  EXPECT_THROW(QRLProperty::SetBooleanProp(&editor, u"Caption", true), vcl::EPropertyConvertError);
  EXPECT_THROW(QRLProperty::SetEnumProp(&editor, u"Kind", u"kThree"), vcl::EPropertyConvertError);
  EXPECT_EQ(editor.FKind, kOne);
  TPlain plain;
  EXPECT_THROW(QRLProperty::HasProperty(nullptr, u"Caption"), vcl::EAssertionFailed);
  EXPECT_THROW(QRLProperty::HasProperty(&plain, u"Caption"), vcl::EAssertionFailed);
  EXPECT_THROW(CFxRTTI::HasProp(&plain, u"Caption"), vcl::EAssertionFailed);
  EXPECT_THROW(QRLProperty::GetStrProp(&plain, u"Caption"), vcl::EAssertionFailed);
}

TEST_F(QRLPropertyTest, AttributesOfTheClassItselfOnly) {
  EXPECT_TRUE(CFxRTTI::HasAttribute(TEditorBase::StaticClass(), TDesignAttribute::StaticClass()));
  EXPECT_TRUE(CFxRTTI::HasAttribute(TEditorBase::StaticClass(), TStrictDesignAttribute::StaticClass()));
  EXPECT_FALSE(CFxRTTI::HasAttribute(TEditor::StaticClass(), TDesignAttribute::StaticClass()));
  EXPECT_FALSE(CFxRTTI::HasAttribute(TPlain::StaticClass(), TDesignAttribute::StaticClass()));

  vcl::IPtr<vcl::IInterface> base = vcl::New<TEditorBase>();
  vcl::IPtr<vcl::IInterface> derived = vcl::New<TEditor>();
  EXPECT_TRUE(CFxRTTI::HasAttribute(base.get(), TDesignAttribute::StaticClass()));
  EXPECT_FALSE(CFxRTTI::HasAttribute(derived.get(), TDesignAttribute::StaticClass()));
  EXPECT_THROW(CFxRTTI::HasAttribute(static_cast<vcl::IInterface*>(nullptr), TDesignAttribute::StaticClass()),
               vcl::EInvalidCast);
}

TEST_F(QRLPropertyTest, GeneralForwarders) {
  EXPECT_TRUE(core::HasProperty(&editor, u"Caption"));
  core::SetStrProperty(&editor, u"Caption", u"a");
  EXPECT_EQ(core::GetStrProperty(&editor, u"Caption"), u"a");
  core::SetOrdProperty(&editor, u"Color", 5);
  EXPECT_EQ(core::GetOrdProperty(&editor, u"Color"), 5);
  core::SetBooleanProperty(&editor, u"ReadOnly", true);
  EXPECT_TRUE(editor.FReadOnly);
  core::SetObjectProperty(&editor, u"Link", &editor);
  EXPECT_EQ(core::GetObjectProperty(&editor, u"Link"), &editor);
  EXPECT_EQ(core::GetStrProperty(&editor, u"Missing"), u"");
}

}  // namespace
