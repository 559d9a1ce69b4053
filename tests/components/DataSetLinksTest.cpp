// The component library's data links, the component helper's data-link and data-protection
// questions, bookmark lists and object bookmarks, over the in-memory dataset.
#include "components/DataSetLinks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "DataLinkControlDoubles.h"
#include "base/Utf.h"
#include "components/DataLinkControl.h"
#include "components/HelperTComponent.h"
#include "components/QvPageControl.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/StdCtrls.h"

namespace {

using qcl::TComponentHelper;
using vcl::Integer;
using vcl::String;

/// Three records "N" 1..3, "Name"; the cursor on the first.
class LinkFixture : public ::testing::Test {
 protected:
  // The field definitions must be in place before Open, and the closing First puts the cursor back
  // on record 1, so a link connected afterwards begins at "n1".
  void SetUp() override {
    FData.FieldDefs().Add(u"N", vcl::ftInteger);
    FData.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
    FData.Open();
    // The name is built from a single digit, so i = 2 gives "n2"; the sum of u'0' and the counter
    // yields a digit only up to 9.
    for (Integer i = 1; i <= 3; ++i) FData.AppendRecord({vcl::Variant(i), vcl::Variant(String(u"n") + char16_t(u'0' + i))});
    FData.First();
    FSource.SetDataSet(&FData);
  }
  cmpl::TRxMemoryData FData;
  // Declared after the data set so that it is destroyed first and never outlives the data it
  // points to.
  vcl::TDataSource FSource;
};

/// A record link that writes what it hears into a log.
class TLoggingLink : public qcl::TQvDataLink {
 public:
  // The handlers are installed at construction, before a source can be set, so the log also holds
  // what connecting itself reports.
  TLoggingLink() {
    FOnActiveChanged = {this, &TLoggingLink::ActiveHeard};
    FOnDataSetChanged = {this, &TLoggingLink::Changed};
    FOnEditingChanged = {this, &TLoggingLink::Editing};
    FOnDataSetScrolled = {this, &TLoggingLink::Scrolled};
    FOnRecordChanged = {this, &TLoggingLink::Record};
  }
  std::vector<std::string> Log;

 private:
  void ActiveHeard(vcl::TObject*) { Log.push_back("active"); }
  void Changed(vcl::TObject*) { Log.push_back("changed"); }
  void Editing(vcl::TObject*) { Log.push_back("editing"); }
  void Scrolled(Integer D) { Log.push_back("scrolled " + std::to_string(D)); }
  // A null field stands for the record as a whole and is logged as a bare "record"; a change of
  // one field would add its name.
  void Record(vcl::TField* F) { Log.push_back(F ? "record " + vcl::StringToUtf8(F->FieldName()) : "record"); }
};

using DataLinkTest = LinkFixture;

// Walks one link through on, off and on again. Switching off silences the events without dropping
// the connection, and switching on reports the present state once instead of replaying what was
// missed.
TEST_F(DataLinkTest, ASwitchedOffLinkStaysConnectedAndCatchesUpWhenSwitchedOn) {
  TLoggingLink link;
  link.SetDataSource(&FSource);
  EXPECT_EQ(link.Log, (std::vector<std::string>{"active"}));
  link.Log.clear();

  FData.Next();  // a scroll is also a change of the data set for the record link
  EXPECT_EQ(link.Log, (std::vector<std::string>{"record", "changed", "scrolled 1"}));
  link.Log.clear();

  link.SetEnabled(false);
  link.SetEnabled(false);  // unchanged: nothing
  FData.Next();
  FData.Edit();
  FData.FieldByName(u"Name").SetAsString(u"x");
  // Cancel drops the typed "x" and ends the edit, so the data set is browsing again, on record 3,
  // when the link is switched on.
  FData.Cancel();
  EXPECT_TRUE(link.Log.empty());
  EXPECT_TRUE(link.Active());  // still on its source

  link.SetEnabled(true);
  // One round stands for a move, an edit and a cancel. There is no "active", since the connection
  // never lapsed, and no "scrolled", since the distance moved meanwhile is not made up.
  EXPECT_EQ(link.Log, (std::vector<std::string>{"record", "changed", "editing"}));
  link.Log.clear();
  link.SetEnabled(true);
  EXPECT_TRUE(link.Log.empty());
}

// Both links live on the stack, so their lifetime cannot depend on references: AddRef and Release
// answer -1, and the pointer obtained from QueryInterface is not released.
TEST_F(DataLinkTest, LinksAnswerTheirInterfaceWithoutCounting) {
  TLoggingLink record;
  qcl::TQvFieldDataLink field;
  // The inner cast picks the interface base of each link class; the outer one gives both pointers
  // the same type, which the list needs.
  for (vcl::IInterface* link : {static_cast<vcl::IInterface*>(static_cast<qcl::IQvDataSetDataLink*>(&record)),
                                static_cast<vcl::IInterface*>(static_cast<qcl::IQvDataSetDataLink*>(&field))}) {
    void* p = nullptr;
    EXPECT_EQ(link->QueryInterface(qcl::IQvDataSetDataLink::IID, &p), vcl::S_OK);
    EXPECT_NE(p, nullptr);
    EXPECT_EQ(link->AddRef(), -1);
    EXPECT_EQ(link->Release(), -1);
    EXPECT_EQ(link->QueryInterface(qcl::IQvDataLinkControl::IID, &p), vcl::E_NOINTERFACE);
  }
}

/// A field link in a window, with the value it showed last.
class FieldLinkTest : public LinkFixture {
 protected:
  // The handler is set before the source and the field name, so the change caused by binding is
  // caught and FShown already holds "n1" when a test starts.
  void SetUp() override {
    LinkFixture::SetUp();
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(0, 0, 300, 200);
    FEdit = new vcl::TEdit(FOrm);
    FEdit->SetParent(FOrm);
    FLink.SetControl(FEdit);
    FLink.OnDataChange = {this, &FieldLinkTest::DataChange};
    FLink.SetDataSource(&FSource);
    FLink.SetFieldName(u"Name");
  }
  // The form owns the edit, so this frees both. It runs before the members are destroyed, while
  // the headless window system is still installed.
  void TearDown() override { FOrm->Free(); }
  void DataChange(vcl::TObject*) {
    FShown = FLink.Field() ? FLink.Field()->AsString() : u"";
    ++FChanges;
  }
  vcl::THeadlessWindowSystem FWs;
  // Must follow FWs, whose address it takes; in reverse order it is uninstalled before FWs is
  // destroyed.
  vcl::TScopedWindowSystem FInstalled{&FWs};
  vcl::TForm* FOrm = nullptr;
  vcl::TEdit* FEdit = nullptr;
  qcl::TQvFieldDataLink FLink;
  String FShown;
  int FChanges = 0;
};

TEST_F(FieldLinkTest, ADisabledFieldLinkKeepsItsControlStillAndShowsTheRecordWhenEnabled) {
  EXPECT_EQ(vcl::StringToUtf8(FShown), "n1");
  FLink.SetEnabled(false);
  // Changes are compared with a count taken here, because the setup has already raised some of its
  // own.
  const int before = FChanges;
  FData.Last();
  EXPECT_EQ(FChanges, before);
  EXPECT_EQ(vcl::StringToUtf8(FShown), "n1");
  EXPECT_EQ(FLink.Field(), FData.FindField(u"Name"));  // its own bookkeeping goes on
  FLink.SetEnabled(true);
  EXPECT_EQ(vcl::StringToUtf8(FShown), "n3");
  const int after = FChanges;
  FLink.SetEnabled(true);
  EXPECT_EQ(FChanges, after);
}

// The edit sits on the second sheet while the first is active, so it cannot take the focus until
// the link has brought its sheet forward.
TEST_F(FieldLinkTest, AFocusRequestForItsFieldOnAHiddenSheetActivatesTheSheetAndFocusesTheControl) {
  auto* pages = new qcl::TQvPageControl(FOrm);
  pages->SetParent(FOrm);
  pages->SetBounds(0, 0, 280, 180);
  auto* first = new qcl::TQvTabSheet(FOrm);
  first->SetPageControl(pages);
  auto* second = new qcl::TQvTabSheet(FOrm);
  second->SetPageControl(pages);
  FEdit->SetParent(second);
  pages->SetActivePage(first);
  FOrm->Show();
  vcl::Application()->ProcessMessages();

  FData.FieldByName(u"N").FocusControl();  // another field: not this link's
  EXPECT_EQ(pages->ActivePage(), first);
  FData.FieldByName(u"Name").FocusControl();
  EXPECT_EQ(pages->ActivePage(), second);
  EXPECT_TRUE(FEdit->Focused());
}

using ComponentHelperTest = LinkFixture;

// Adds one condition at a time. Until the link is active, reading the switch gives false and
// writing it is ignored, so the link's own Enabled can still be true while the helper says false.
TEST_F(ComponentHelperTest, AFieldLinkIsActiveOnlyWithASourceADataSetAndAFieldName) {
  vcl::TComponent owner(nullptr);
  qcl::TQvFieldDataLink field;
  TLoggingLink record;
  EXPECT_FALSE(TComponentHelper::IsDataLinkActive(&owner, nullptr));
  EXPECT_FALSE(TComponentHelper::IsDataLinkActive(&owner, &field));
  field.SetDataSource(&FSource);
  EXPECT_FALSE(TComponentHelper::IsDataLinkActive(&owner, &field));  // no field name yet
  EXPECT_FALSE(TComponentHelper::GetDataLinkEnabled(&owner, &field));  // though the link is enabled
  TComponentHelper::SetDataLinkEnabled(&owner, &field, false);       // not active: nothing
  EXPECT_TRUE(field.Enabled());
  field.SetFieldName(u"N");
  EXPECT_TRUE(TComponentHelper::IsDataLinkActive(&owner, &field));
  EXPECT_TRUE(TComponentHelper::GetDataLinkEnabled(&owner, &field));
  TComponentHelper::SetDataLinkEnabled(&owner, &field, false);
  EXPECT_FALSE(TComponentHelper::GetDataLinkEnabled(&owner, &field));

  record.SetDataSource(&FSource);  // any other link: a source is enough
  EXPECT_TRUE(TComponentHelper::IsDataLinkActive(&owner, &record));
  vcl::TDataLink plain;  // active, but without the switch
  plain.SetDataSource(&FSource);
  EXPECT_FALSE(TComponentHelper::GetDataLinkEnabled(&owner, &plain));
  plain.SetDataSource(nullptr);
  record.SetDataSource(nullptr);
}

// Without a source the getter hands back the caller's default and the setter does nothing. Each
// default is chosen to differ from the link's real value, so the result shows which of the two was
// returned.
TEST_F(ComponentHelperTest, ReadOnlyGoesToAFieldLinkWithASourceAndOtherLinksAreRefused) {
  vcl::TComponent owner(nullptr);
  qcl::TQvFieldDataLink field;
  EXPECT_TRUE(TComponentHelper::GetDataLinkReadOnly(&owner, &field, true));  // no source: the default
  TComponentHelper::SetDataLinkReadOnly(&owner, &field, true);
  EXPECT_FALSE(field.ReadOnly());
  field.SetDataSource(&FSource);
  TComponentHelper::UpdateDataLinkReadOnly(&owner, &field, true);
  EXPECT_TRUE(field.ReadOnly());
  EXPECT_TRUE(TComponentHelper::GetDataLinkReadOnly(&owner, &field, false));
  EXPECT_FALSE(TComponentHelper::GetDataLinkReadOnly(&owner, nullptr, false));
  TLoggingLink record;
  // This link has no source either, yet it raises instead of giving the default: the link's class
  // is checked regardless of the source.
  EXPECT_THROW(TComponentHelper::GetDataLinkReadOnly(&owner, &record, false), vcl::EInvalidCast);
  EXPECT_THROW(TComponentHelper::SetDataLinkReadOnly(&owner, &record, true), vcl::EInvalidCast);
}

// The double protects "Name" only. The same question is put through a link, by field name and by
// field object, and all three must agree.
TEST(ComponentHelperProtection, AProtectedFieldIsInaccessibleAndEverythingElseIsAllowed) {
  qcltest::TProtectedDataDouble data(u"Name");
  data.FieldDefs().Add(u"N", vcl::ftInteger);
  data.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
  data.Open();
  vcl::TDataSource source;
  source.SetDataSet(&data);
  vcl::TComponent owner(nullptr);
  qcl::TQvFieldDataLink link;
  EXPECT_TRUE(TComponentHelper::FieldAccessible(&owner, &link));  // no source
  link.SetDataSource(&source);
  link.SetFieldName(u"Name");
  EXPECT_FALSE(TComponentHelper::FieldAccessible(&owner, &link));
  link.SetFieldName(u"N");
  EXPECT_TRUE(TComponentHelper::FieldAccessible(&owner, &link));
  EXPECT_FALSE(TComponentHelper::Accessible(&owner, &data, u"Name", u""));
  EXPECT_FALSE(TComponentHelper::AccessibleByField(&owner, &data, data.FindField(u"Name")));
  cmpl::TRxMemoryData open;  // no protection
  // This data set has no fields and is not open, so the answer cannot rest on finding the field.
  EXPECT_TRUE(TComponentHelper::Accessible(&owner, &open, u"Name", u""));
  EXPECT_TRUE(TComponentHelper::Accessible(&owner, nullptr, u"Name", u""));
  link.SetDataSource(nullptr);
}

// The name is compared without case, so "LBLNAME" counts as the name "lblName". The same caption
// "Jméno" is stored before the link gets its source and not after.
TEST_F(ComponentHelperTest, ACaptionIsStoredOnlyWhenItIsNotTheNameAndTheLinkIsNotActive) {
  vcl::TComponent label(nullptr);
  label.SetName(u"lblName");
  TLoggingLink link;
  EXPECT_FALSE(TComponentHelper::IsCaptionStored(&label, &link, u"LBLNAME"));
  EXPECT_FALSE(TComponentHelper::IsCaptionStored(&label, &link, u""));
  EXPECT_TRUE(TComponentHelper::IsCaptionStored(&label, &link, u"Jméno"));
  link.SetDataSource(&FSource);
  EXPECT_FALSE(TComponentHelper::IsCaptionStored(&label, &link, u"Jméno"));
  link.SetDataSource(nullptr);
}

// The bookmark's bytes are the object's address itself, not a copy of the object, so the result
// must be the very same pointer. Lengths 0, 4 and 9 cover empty, too short and one byte too long.
TEST(Bookmarks, AnObjectBookmarkIsEightBytesAndOtherLengthsRaise) {
  vcl::TObject object;
  vcl::TObject* p = &object;
  vcl::TBookmark bookmark(sizeof p);
  std::memcpy(bookmark.data(), &p, sizeof p);
  EXPECT_EQ(qcl::CFxBookmark::BookmarkToObject(bookmark), &object);
  for (size_t size : {size_t{0}, size_t{4}, size_t{9}}) {
    try {
      qcl::CFxBookmark::BookmarkToObject(vcl::TBookmark(size));
      // Reached only when nothing was raised; the message then names the size that was accepted.
      ADD_FAILURE() << size;
    } catch (const qcl::EQvDataSetException& e) {
      EXPECT_EQ(vcl::StringToUtf8(e.Message()), "Data bookmarku nemají odpovídající velikost.");
    }
  }
}

TEST(Bookmarks, SortFollowsTheComparisonAndKeepsEqualOnesInOrder) {
  qcl::TQvBookmarks list;
  // The first byte is the sort key and the second the position at insertion, giving (3,0), (1,1),
  // (2,2), (1,3).
  for (vcl::Byte b : {3, 1, 2, 1}) list.push_back(vcl::TBookmark{b, vcl::Byte(list.size())});
  list.Sort([](const vcl::TBookmark& AA, const vcl::TBookmark& AB) { return Integer(AA[0]) - Integer(AB[0]); });
  std::vector<vcl::Byte> order;
  for (const auto& b : list) order.push_back(b[1]);
  // The two entries with key 1 keep positions 1 before 3, then come key 2 and key 3; an unstable
  // sort could give 3, 1, 2, 0.
  EXPECT_EQ(order, (std::vector<vcl::Byte>{1, 3, 2, 0}));
}

}  // namespace
