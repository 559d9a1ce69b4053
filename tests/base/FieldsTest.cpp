// Field tables: a descendant's table continues its parent's, the modifiers, assignment in table order,
// and publishing into the reflection registry.
#include "base/Fields.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace vcl;

enum class TShade : uint8_t { shLight, shDark };

PTypeInfo ShadeInfo() {
  static const TTypeInfo info{tkEnumeration, u"TShade", {u"shLight", u"shDark"}, nullptr, nullptr};
  return &info;
}

struct TWireTag {};

class TShape : public TObject {
  VCL_CLASS(TShape, TObject)
 public:
  String FName;
  Integer FCount = 0;

  static constexpr auto Fields =
      FieldList(Field(u"Name", &TShape::FName).Published(), Field(u"Count", &TShape::FCount).Since(2));
};

class TBox : public TShape {
  VCL_CLASS(TBox, TShape)
 public:
  TShade FShade = TShade::shLight;
  double FWidth = 0;
  String FNote;
  TGUID FId{};

  static constexpr auto Fields = FieldList(
      TShape::Fields, Field(u"Shade", &TBox::FShade).Published(ShadeInfo).InitialValue(1),
      Field(u"Width", &TBox::FWidth).When([](Integer AV) { return AV == 1 || AV >= 3; }),
      Field(u"Note", &TBox::FNote).Transient().Required(), Field(u"Id", &TBox::FId).As<TWireTag>());
};

// The table is a constant expression: its shape is known at compile time.
static_assert(std::tuple_size_v<decltype(TBox::Fields)> == 6);
static_assert(HasFields<TBox> && !HasFields<TObject>);
static_assert(std::is_same_v<std::tuple_element_t<5, decltype(TBox::Fields)>::FormType, TWireTag>);
static_assert(std::is_same_v<std::tuple_element_t<0, decltype(TBox::Fields)>::ClassType, TShape>);

std::vector<String> Names(const auto& ATable) {
  std::vector<String> names;
  ForEachField(ATable, [&](const auto& AF) { names.push_back(AF.Name); });
  return names;
}

TEST(Fields, ADescendantsTableContinuesItsParents) {
  EXPECT_EQ(Names(TShape::Fields), (std::vector<String>{u"Name", u"Count"}));
  EXPECT_EQ(Names(TBox::Fields), (std::vector<String>{u"Name", u"Count", u"Shade", u"Width", u"Note", u"Id"}));

  TBox box;
  box.FName = u"b";
  box.FWidth = 2.5;
  std::vector<String> texts;
  ForEachField(TBox::Fields, [&](const auto& AF) {
    if constexpr (std::is_same_v<typename std::decay_t<decltype(AF)>::ValueType, String>) texts.push_back(box.*(AF.Member));
  });
  EXPECT_EQ(texts, (std::vector<String>{u"b", u""}));  // inherited members reached through the descendant
}

TEST(Fields, ModifiersMarkTheFieldAndKeepTheRest) {
  const auto& [name, count, shade, width, note, id] = TBox::Fields;
  EXPECT_TRUE(name.IsPublished);
  EXPECT_FALSE(count.IsPublished);
  EXPECT_EQ(shade.TypeInfo(), ShadeInfo());
  EXPECT_EQ(shade.Initial, 1);
  EXPECT_TRUE(note.IsTransient && note.IsRequired && !note.IsPublished);
  EXPECT_EQ(id.Member, &TBox::FId);  // another form, the same member

  const struct {
    Integer version;
    bool count, width;
  } rows[] = {{0, false, false}, {1, false, true}, {2, true, false}, {3, true, true}, {9, true, true}};
  for (const auto& r : rows) {
    EXPECT_EQ(count.HeldBy(r.version), r.count) << r.version;
    EXPECT_EQ(width.HeldBy(r.version), r.width) << r.version;
    EXPECT_TRUE(name.HeldBy(r.version));
  }
}

TEST(Fields, AssignFieldsFillsTheFirstFieldsInTableOrder) {
  TBox box;
  box.FWidth = 7;
  AssignFields(box, TBox::Fields, String(u"krabice"), 3, TShade::shDark);
  EXPECT_EQ(box.FName, u"krabice");
  EXPECT_EQ(box.FCount, 3);
  EXPECT_EQ(box.FShade, TShade::shDark);
  EXPECT_EQ(box.FWidth, 7);  // beyond the values: kept
}

TEST(Fields, PublishingEntersTheMarkedFieldsOrEveryOneTheRegistryCanHold) {
  ASSERT_TRUE(PublishFields<TBox>(TBox::Fields));
  std::vector<String> names;
  for (PPropInfo p : GetPropList(TBox::StaticClass())) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<String>{u"Name", u"Shade"}));

  TBox box;
  SetPropValue(box, u"shade", Variant(u"shDark"));
  SetPropValue(box, u"Name", Variant(u"jméno"));
  EXPECT_EQ(box.FShade, TShade::shDark);
  EXPECT_EQ(box.FName, u"jméno");
  EXPECT_EQ(GetPropValue(box, u"Shade").AsString(), u"shDark");

  // Every field the registry can hold: the GUID is left out; the transient note is reachable by name.
  ASSERT_TRUE(PublishFields<TBox>(TBox::Fields, true));
  names.clear();
  for (PPropInfo p : GetPropList(TBox::StaticClass())) names.push_back(p->Name);
  EXPECT_EQ(names, (std::vector<String>{u"Name", u"Count", u"Shade", u"Width", u"Note"}));
  SetPropValue(box, u"Width", Variant(1.5));
  EXPECT_EQ(box.FWidth, 1.5);
  UnregisterPublished(TBox::StaticClass());

  // An enumeration marked published without its type information is a mistake of the table.
  EXPECT_THROW(PublishFields<TBox>(FieldList(Field(u"Shade", &TBox::FShade).Published())), EAssertionFailed);

  // A table with nothing to publish gives no entry.
  EXPECT_FALSE(PublishFields<TShape>(FieldList(Field(u"Count", &TShape::FCount))));
  EXPECT_FALSE(HasTypeInfo(TShape::StaticClass()));
}

}  // namespace
