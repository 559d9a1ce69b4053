/*
 * Checks the texts of collection errors, both the templates filled with a class and a type name
 * and the messages carried by the raising functions. The second test runs a table of raisers and
 * compares the text and class name of what each one throws.
 */
#include "runtime/GenericsCollections.h"

#include <gtest/gtest.h>

using namespace qrl;

namespace {

TEST(GenericsCollections, MessagesFillClassAndTypeNames) {
  EXPECT_EQ(FormatCollectionsMessage(SQvCollectionsDuplicateItem, u"TQvThreadList", u"TGUID"),
            u"Pokus o přidání duplicitní položky do TQvThreadList<TGUID> seznamu.");
  EXPECT_EQ(FormatCollectionsMessage(SQvCollectionsFreeLocked, u"TQvThreadStrings", u"Integer"),
            u"Pokus o uvolnění zamknutého TQvThreadStrings<Integer> seznamu.");
  // Arguments fill the markers from left to right; a marker with no argument stays as it is.
  EXPECT_EQ(FormatCollectionsMessage(u"%s %s %s", u"a", u"b"), u"a b %s");
}

TEST(GenericsCollections, ClassLibraryErrorTexts) {
  struct TRow {
    void (*Raise)();
    const char16_t* Text;
    const char16_t* ClassName;
  };
  const TRow rows[] = {
      {RaiseArgumentOutOfRange, u"Argument out of range", u"EArgumentOutOfRangeException"},
      {RaiseDuplicateItem, u"Duplicates not allowed", u"EListError"},
      {RaiseItemNotFound, u"Item not found", u"EListError"},
      {RaiseNotImplemented, u"not implemented", u"ENotImplemented"},
  };
  for (const TRow& row : rows) {
    try {
      row.Raise();
      // Reached only if the raiser returned without throwing.
      FAIL();
    } catch (const vcl::Exception& e) {
      EXPECT_EQ(e.Message(), row.Text);
      // The catch takes the base class, so the class name is what tells the actual exception type.
      EXPECT_EQ(e.ClassName(), row.ClassName);
    }
  }
}

}  // namespace
