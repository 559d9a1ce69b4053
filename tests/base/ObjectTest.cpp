/*
 * Exercises the registry that maps class names to class descriptors: registering, finding without
 * regard to case, creating an object through the descriptor's factory, and unregistering. The
 * registry outlives a single test, so the fixture removes the three test classes after each one.
 * GetClass and FindClass differ in how they report a missing name, which the second test relies
 * on.
 */
#include "base/Object.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/Exceptions.h"

namespace {

class TQvAlpha : public vcl::TObject {
  VCL_CLASS(TQvAlpha, vcl::TObject)
};
class TQvBeta : public TQvAlpha {
  VCL_CLASS(TQvBeta, TQvAlpha)
};
// A different class whose name differs from TQvAlpha's only in letter case.
class TQVALPHA : public vcl::TObject {
  VCL_CLASS(TQVALPHA, vcl::TObject)
};

// Each test leaves the registry as it found it.
class ClassRegistry : public testing::Test {
 protected:
  void TearDown() override {
    // Unregistering a class that is not registered is ignored, so the loop need not know what the
    // test registered.
    for (vcl::TClass c : {TQvAlpha::StaticClass(), TQvBeta::StaticClass(), TQVALPHA::StaticClass()})
      vcl::UnRegisterClass(c);
  }
};

TEST_F(ClassRegistry, FindsByNameIgnoringCaseAndCreates) {
  vcl::RegisterClass(TQvAlpha::StaticClass());
  vcl::RegisterClass(TQvBeta::StaticClass());
  vcl::RegisterClass(TQvAlpha::StaticClass());  // again: nothing happens
  EXPECT_EQ(vcl::FindClass(u"TQvBeta"), TQvBeta::StaticClass());
  EXPECT_EQ(vcl::GetClass(u"tqvalpha"), TQvAlpha::StaticClass());
  // The factory hands over a raw pointer, which the unique_ptr owns and deletes.
  std::unique_ptr<vcl::TObject> obj(vcl::FindClass(u"TQvBeta")->Factory());
  EXPECT_EQ(obj->ClassName(), u"TQvBeta");
  EXPECT_TRUE(obj->InheritsFrom(TQvAlpha::StaticClass()));
  EXPECT_FALSE(vcl::TObject().InheritsFrom(TQvAlpha::StaticClass()));
}

// For a name not registered GetClass returns null, while FindClass raises with the name as it was
// asked for.
TEST_F(ClassRegistry, MissingAndDuplicateNames) {
  EXPECT_EQ(vcl::GetClass(u"TQvAlpha"), nullptr);
  try {
    vcl::FindClass(u"TQvAlpha");
    ADD_FAILURE();
  } catch (const vcl::EClassNotFound& e) {
    EXPECT_EQ(e.Message(), u"Class TQvAlpha not found");
    EXPECT_EQ(e.ClassName(), u"EClassNotFound");
  }
  vcl::RegisterClass(TQvAlpha::StaticClass());
  try {
    // The two names are equal once case is ignored, so a different class is refused; the message
    // quotes the newcomer's spelling.
    vcl::RegisterClass(TQVALPHA::StaticClass());
    ADD_FAILURE();
  } catch (const vcl::EFilerError& e) {
    EXPECT_EQ(e.Message(), u"A class named TQVALPHA already exists");
  }
  EXPECT_EQ(vcl::FindClass(u"TQVALPHA"), TQvAlpha::StaticClass());  // the first stays
  vcl::UnRegisterClass(TQvAlpha::StaticClass());
  vcl::UnRegisterClass(TQvAlpha::StaticClass());  // not registered: ignored
  EXPECT_EQ(vcl::GetClass(u"TQvAlpha"), nullptr);
}

}  // namespace
