// The suggestion items and the suggestion list: identification, error items and the cursor walk.
#include "dynsql/RollInterfaces.h"

#include <gtest/gtest.h>

#include "base/SysUtils.h"

namespace {

using namespace dynsql;
using vcl::String;

// Builds lists of suggestion items and checks how they are walked, looked up and asked for a
// second interface. ListOf puts the index into the caption, so a walk over three items must read
// item 0, item 1, item 2 in that order. A walk starts with First, asks Eof before GetItem and
// moves on with Next.
vcl::IPtr<IQvWhispererItems> ListOf(int ACount) {
  auto list = vcl::New<TQvWhispererItems>();
  for (int i = 0; i < ACount; ++i)
    list->Add(vcl::New<TQvWhispererItemAutoComplete>(u"000000000" + vcl::IntToStr(i), u"item " + vcl::IntToStr(i), u"H"));
  return list;
}

TEST(TQvWhispererItems, TheWalkVisitsEveryItemOnce) {
  struct TCase {
    int Count;
    std::vector<String> Expected;
  } cases[] = {{0, {}}, {1, {u"item 0"}}, {3, {u"item 0", u"item 1", u"item 2"}}};
  for (const TCase& c : cases) {
    auto list = ListOf(c.Count);
    std::vector<String> seen;
    for (list->First(); !list->Eof(); list->Next()) seen.push_back(list->GetItem()->GetCaption());
    EXPECT_EQ(seen, c.Expected) << c.Count;
    EXPECT_TRUE(list->Eof());
  }
}

TEST(TQvWhispererItems, NextAnswersTrueUntilTheLastItemAndThenKeepsTheCursor) {
  auto list = ListOf(3);
  EXPECT_FALSE(list->Eof());  // a new list is not at its end before First
  list->First();
  EXPECT_TRUE(list->Next());
  EXPECT_TRUE(list->Next());
  // The third Next has no item to move to: it answers false and sets Eof but leaves the cursor on
  // item 2. GetItem still answers there, so only Eof tells that the walk is over.
  EXPECT_FALSE(list->Next());
  EXPECT_TRUE(list->Eof());
  EXPECT_EQ(list->GetItem()->GetCaption(), u"item 2");
  auto empty = ListOf(0);
  empty->First();
  EXPECT_TRUE(empty->Eof());
  // With no item to stay on, GetItem gives null instead of a last item.
  EXPECT_EQ(empty->GetItem(), nullptr);
  EXPECT_FALSE(empty->Next());
}

TEST(TQvWhispererItems, ItemsAreFoundByIdentificationNotByID) {
  auto a = vcl::New<TQvWhispererItemAutoComplete>(u"0000000042", u"a", u"H");
  auto b = vcl::New<TQvWhispererItemAutoComplete>(u"0000000042", u"b", u"H");
  EXPECT_NE(a->GetIdentification(), b->GetIdentification());
  auto list = vcl::New<TQvWhispererItems>();
  list->Add(a);
  list->Add(b);
  // Both items carry the same ID, so a lookup by ID could not tell b from a. The cast makes both
  // sides pointers to the interface.
  EXPECT_EQ(list->FindItem(b->GetIdentification()).get(), static_cast<IQvWhispererItem*>(b.get()));
  EXPECT_EQ(list->FindItem(u"0000000042"), nullptr);
}

TEST(TQvWhispererItems, AnErrorItemHasTheEmptyIDAndNoCaption) {
  auto e = TQvWhispererItemAutoComplete::CreateError(u"Chyba");
  EXPECT_EQ(e->GetID(), u"0000000000");
  EXPECT_TRUE(e->GetIsError());
  EXPECT_EQ(e->GetCaption(), u"");
  EXPECT_EQ(e->GetHaderCaption(), u"Chyba");
  EXPECT_FALSE(e->GetHasSecondaryRow());
  EXPECT_EQ(e->GetClassIdentification(), u"TQvWhispererItemAutoComplete");
}

TEST(TQvWhispererItems, TheSearchedTextIsKeptThroughItsInterface) {
  auto list = vcl::New<TQvWhispererItems>();
  vcl::IPtr<IQvWhispererActuallySearched> searched;
  // ASSERT ends the test if the interface is not supported; the calls below would otherwise go
  // through an unset pointer.
  ASSERT_TRUE(vcl::Supports<IQvWhispererActuallySearched>(list, searched));
  EXPECT_FALSE(searched->ReadUseActuallySearched());
  searched->WriteActuallySearched(u"Pra");
  searched->WriteUseActuallySearched(true);
  EXPECT_EQ(searched->ReadActuallySearched(), u"Pra");
  EXPECT_TRUE(searched->ReadUseActuallySearched());
}

}  // namespace
