// Name environments: which names each kind answers, and how they compose.
#include <functional>

#include <gtest/gtest.h>

#include "backend/Env.h"

namespace backend {
namespace {

using vcl::IPtr;
using vcl::Variant;

// make is a factory rather than a ready environment, so a case builds its own environment when its
// test runs and shares nothing with the other cases. title and name are plain pointers and must
// point at text that outlives the test run, as string literals do.
struct EnvCase {
  const char* title;
  std::function<IPtr<IEnv>()> make;
  const char16_t* name;
  Variant expected;  // Unassigned: not known
};

class EnvApply : public ::testing::TestWithParam<EnvCase> {};

// Unassigned means the name is not known, while Null is a known value, so the two must not be
// mixed up. Comparing the variant types first keeps them apart.
TEST_P(EnvApply, AnswersTheName) {
  const EnvCase& c = GetParam();
  const Variant v = c.make()->Apply(c.name);
  // A fatal check, so a value of the wrong type does not reach the comparison below, where a
  // variant conversion might let it pass.
  ASSERT_EQ(v.VarType(), c.expected.VarType()) << c.title;
  // For Unassigned and Null the type is the whole answer, and there is no value left to compare.
  if (!vcl::VarIsEmpty(v) && !vcl::VarIsNull(v)) {
    EXPECT_TRUE(v == c.expected) << c.title;
  }
}

// Answers 7 to P.Value alone. The rows that use it change one part of that name at a time: the
// variable, its letter case, or the rest after the full stop.
IPtr<IEnv> P7() { return New::Nested(u"P", New::Value(u"Value", 7)); }

INSTANTIATE_TEST_SUITE_P(
    Kinds, EnvApply,
    ::testing::Values(
        EnvCase{"empty knows nothing", [] { return New::Empty(); }, u"Value", vcl::Unassigned()},
        EnvCase{"empty and the empty name", [] { return New::Empty(); }, u"", vcl::Unassigned()},
        EnvCase{"value by its name", [] { return New::Value(u"Value", 7); }, u"Value", Variant(7)},
        EnvCase{"value: letter case counts", [] { return New::Value(u"Value", 7); }, u"value", vcl::Unassigned()},
        EnvCase{"value: a prefix is another name", [] { return New::Value(u"Value", 7); }, u"Val", vcl::Unassigned()},
        EnvCase{"value holding Null is known", [] { return New::Value(u"X", vcl::Null()); }, u"X", vcl::Null()},
        EnvCase{"nested: variable, full stop, name", P7, u"P.Value", Variant(7)},
        EnvCase{"nested: the variable alone", P7, u"P", vcl::Unassigned()},
        EnvCase{"nested: another variable", P7, u"Q.Value", vcl::Unassigned()},
        EnvCase{"nested: variable case counts", P7, u"p.Value", vcl::Unassigned()},
        EnvCase{"nested: a longer variable does not match", [] { return New::Nested(u"P2", New::Value(u"Value", 7)); },
                u"P.Value", vcl::Unassigned()},
        EnvCase{"nested: the variable is not a prefix", P7, u"P2.Value", vcl::Unassigned()},
        EnvCase{"nested: empty rest asks the inner for the empty name",
                [] { return New::Nested(u"P", New::Value(u"", 3)); }, u"P.", Variant(3)},
        EnvCase{"nested compose", [] { return New::Nested(u"A", New::Nested(u"B", New::Value(u"X", 1))); }, u"A.B.X",
                Variant(1)},
        EnvCase{"nested keeps later full stops for the inner",
                [] { return New::Nested(u"A", New::Value(u"B.X", 2)); }, u"A.B.X", Variant(2)},
        EnvCase{"extend: front wins", [] { return New::Extend(New::Value(u"X", 2), New::Value(u"X", 1)); }, u"X",
                Variant(2)},
        EnvCase{"extend: Null in front is final",
                [] { return New::Extend(New::Value(u"X", vcl::Null()), New::Value(u"X", 1)); }, u"X", vcl::Null()},
        EnvCase{"extend: falls back when front does not know",
                [] { return New::Extend(New::Value(u"Y", 2), New::Value(u"X", 1)); }, u"X", Variant(1)},
        EnvCase{"extend: neither knows", [] { return New::Extend(New::Value(u"Y", 2), New::Value(u"X", 1)); }, u"Z",
                vcl::Unassigned()},
        EnvCase{"extend over missing environments", [] { return New::Extend(nullptr, nullptr); }, u"X",
                vcl::Unassigned()}));

TEST(Env, FactoriesAnswerTheirClasses) {
  const auto name = [](const IPtr<IEnv>& AE) {
    // The cast goes from the interface to the object behind it. If that object is not a TObject,
    // the name comes back empty and the comparison fails instead of dereferencing null.
    auto* obj = dynamic_cast<vcl::TObject*>(AE.get());
    return obj ? obj->ClassName() : vcl::String();
  };
  EXPECT_TRUE(name(New::Empty()) == u"TEmptyEnv");
  EXPECT_TRUE(name(New::Value(u"a", 1)) == u"TValueEnv");
  EXPECT_TRUE(name(New::Nested(u"a", New::Empty())) == u"TNestedEnv");
  EXPECT_TRUE(name(New::Extend(New::Empty(), New::Empty())) == u"TExtendedEnv");
}

TEST(Env, ValueIsACopyTakenAtCreation) {
  Variant v = vcl::VarArrayOf({1, 2});
  IPtr<IEnv> e = New::Value(u"A", v);
  // The caller's variable stops being an array here. The environment must still answer the array
  // {1, 2}, whose element at index 1 is 2.
  v = 5;
  const Variant got = e->Apply(u"A");
  ASSERT_TRUE(vcl::VarIsArray(got));
  EXPECT_TRUE(vcl::VarArrayGet(got, {1}) == Variant(2));
}

}  // namespace
}  // namespace backend
