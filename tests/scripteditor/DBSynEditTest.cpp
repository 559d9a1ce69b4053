// The editor bound to a dataset field: loading, editing, posting, Escape, and data protection.
#include "scripteditor/DBSynEdit.h"

#include <gtest/gtest.h>

#include "base/Streams.h"
#include "components/QCLScrollingStyleHook.h"
#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/Messages.h"
#include "ui/Themes.h"

namespace scriptedit {
namespace {

/// A memory dataset that hides the field "Secret".
class TProtectedData : public cmpl::TRxMemoryData, public cmpl::IQvDatasetDataProtection {
 public:
  bool Accessible(const String& AFieldName, const String&) override { return AFieldName != u"Secret"; }
  bool AccessibleByField(vcl::TField* AField) override { return Accessible(AField->FieldName(), String()); }
  vcl::HRESULT QueryInterface(const vcl::TGUID&, void** AObj) noexcept override {
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

class DataEditor : public ::testing::Test {
 protected:
  DataEditor() {
    data.FieldDefs().Add(u"Name", vcl::ftWideString, 100);
    data.FieldDefs().Add(u"Script", vcl::ftWideMemo);
    data.FieldDefs().Add(u"Secret", vcl::ftWideString, 100);
    data.Open();
    data.Append();
    data.FieldByName(u"Name").SetAsString(u"first");
    data.FieldByName(u"Secret").SetAsString(u"hidden");
    data.Post();
    source.SetDataSet(&data);
    form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 400, 300);
    ed = new TQALSynEdit(form);
    ed->SetParent(form);
    ed->SetBounds(0, 0, 400, 300);
    form->Show();
  }
  ~DataEditor() override { delete form; }
  void Type(vcl::StringView AText) {
    for (auto c : AText) ed->CommandProcessor(synedit::ecChar, c, nullptr);
  }

  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed{&ws};
  TProtectedData data;
  vcl::TDataSource source;
  vcl::TForm* form;
  TQALSynEdit* ed;
};

TEST_F(DataEditor, TheLinkIsActiveOnceSourceAndFieldAreSet) {
  ed->SetDataSource(&source);
  EXPECT_EQ(ed->DataSource(), nullptr);
  EXPECT_EQ(ed->Field(), nullptr);
  ed->SetDataField(u"Name");
  EXPECT_EQ(ed->DataSource(), &source);
  EXPECT_EQ(ed->Field(), &data.FieldByName(u"Name"));
  EXPECT_EQ(ed->Text(), u"first\r\n");
}

TEST_F(DataEditor, TypingEditsTheRecordWithoutReloadingTheText) {
  ed->SetDataSource(&source);
  ed->SetDataField(u"Name");
  ed->SetCaretXY({6, 1});
  Type(u"!");
  EXPECT_EQ(data.State(), vcl::dsEdit);
  EXPECT_EQ(ed->Text(), u"first!\r\n");
  EXPECT_EQ(ed->CaretXY(), (synedit::TBufferCoord{7, 1}));
  Type(u"?");
  data.Post();
  EXPECT_EQ(data.FieldByName(u"Name").AsString(), u"first!?");
}

TEST_F(DataEditor, EscapeDropsWhatWasNotWrittenToTheField) {
  source.SetAutoEdit(false);  // typing cannot put the dataset into edit state
  ed->SetDataSource(&source);
  ed->SetDataField(u"Name");
  ed->SetCaretXY({6, 1});
  Type(u"!");
  EXPECT_EQ(ed->Text(), u"first!\r\n");
  ed->CommandProcessor(synedit::ecChar, 27, nullptr);
  EXPECT_EQ(ed->Text(), u"first\r\n");
  EXPECT_EQ(data.FieldByName(u"Name").AsString(), u"first");
}

TEST_F(DataEditor, AProtectedFieldShowsStarsStaysReadOnlyAndIsNeverWritten) {
  ed->SetDataSource(&source);
  ed->SetDataField(u"Secret");
  EXPECT_EQ(ed->Text(), u"*****\r\n");
  ed->SetReadOnly(false);
  EXPECT_TRUE(ed->GetReadOnly());
  Type(u"x");
  EXPECT_EQ(ed->Text(), u"*****\r\n");
  data.Edit();
  data.Post();
  EXPECT_EQ(data.FieldByName(u"Secret").AsString(), u"hidden");
}

TEST_F(DataEditor, ABlobFieldIsWrittenAsUtf16WithoutAByteOrderMark) {
  ed->SetDataSource(&source);
  ed->SetDataField(u"Script");
  for (bool bom : {true, false}) {
    ed->Lines().SetWriteBOM(bom);
    data.Edit();
    ed->SetText(u"begin\nend.");
    data.UpdateRecord();
    EXPECT_EQ(ed->Lines().WriteBOM(), bom);
    data.Post();
    auto stream = data.CreateBlobStream(&data.FieldByName(u"Script"), vcl::bmRead);
    std::vector<uint8_t> bytes(static_cast<size_t>(stream->Size()));
    stream->ReadBuffer(bytes.data(), static_cast<vcl::Integer>(bytes.size()));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 'b');
    EXPECT_EQ(bytes[1], 0);
  }
  // Loading shows the stored lines again.
  data.Next();
  data.First();
  EXPECT_EQ(ed->Lines().Strings(1), u"end.");
}

TEST_F(DataEditor, ADropPutsTheDatasetIntoEditStateSoTheDroppedTextIsPosted) {
  ed->SetDataSource(&source);
  ed->SetDataField(u"Name");
  auto* other = new synedit::TSynEdit(form);
  other->SetParent(form);
  other->Lines().SetText(u"abc");
  other->SetSelection({1, 1}, {3, 1});
  const vcl::TPoint p = ed->RowColumnToPixels({6, 1});
  ed->DragDrop(other, p.X + 1, p.Y + 1);
  EXPECT_EQ(data.State(), vcl::dsEdit);
  EXPECT_EQ(ed->Text(), u"firstab\r\n") << "entering the edit state does not reload the text";
  data.Post();
  EXPECT_EQ(data.FieldByName(u"Name").AsString(), u"firstab");
}

TEST_F(DataEditor, TheLinkIsReachedAndSwitchedThroughTheDataLinkControlInterface) {
  qcl::IQvDataLinkControl* control = nullptr;
  ASSERT_EQ(ed->QueryInterface(qcl::IQvDataLinkControl::IID, reinterpret_cast<void**>(&control)), vcl::S_OK);
  EXPECT_EQ(ed->Perform(vcl::CM_GETDATALINK, 0, 0), 0) << "no link yet";
  ed->SetDataSource(&source);
  EXPECT_FALSE(control->IsDataLinkActive());
  EXPECT_FALSE(control->GetDataLinkEnabled()) << "a link that is not active answers False";
  ed->SetDataField(u"Name");
  EXPECT_TRUE(control->IsDataLinkActive());
  EXPECT_TRUE(control->GetDataLinkEnabled());
  auto* link = reinterpret_cast<vcl::TDataLink*>(ed->Perform(vcl::CM_GETDATALINK, 0, 0));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->DataSource(), &source);
  data.Append();
  data.FieldByName(u"Name").SetAsString(u"second");
  data.Post();
  EXPECT_EQ(ed->Text(), u"second\r\n");
  control->SetDataLinkEnabled(false);
  EXPECT_FALSE(control->GetDataLinkEnabled());
  EXPECT_TRUE(control->IsDataLinkActive()) << "switched off, the link still has its source";
  EXPECT_EQ(ed->DataSource(), &source);
  data.First();
  EXPECT_EQ(ed->Text(), u"second\r\n") << "a switched-off link does not follow the dataset";
  control->SetDataLinkEnabled(true);
  EXPECT_EQ(ed->Text(), u"first\r\n") << "switched on, the editor shows the record as it is now";
}

TEST_F(DataEditor, AReadOnlyFlagHoldsWhicheverComesFirstTheFlagOrTheLink) {
  const struct {
    const char* Name;
    int ReadOnlyAt;  // 0: before the source, 1: between source and field, 2: after both
  } cases[] = {{"flag first", 0}, {"flag between", 1}, {"flag last", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* e = new TQALSynEdit(form);
    e->SetParent(form);
    e->SetBounds(0, 0, 200, 100);
    if (c.ReadOnlyAt == 0) e->SetReadOnly(true);
    e->SetDataSource(&source);
    if (c.ReadOnlyAt == 1) e->SetReadOnly(true);
    e->SetDataField(u"Name");
    if (c.ReadOnlyAt == 2) e->SetReadOnly(true);
    EXPECT_TRUE(e->GetReadOnly());
    e->CommandProcessor(synedit::ecChar, u'x', nullptr);
    EXPECT_EQ(data.State(), vcl::dsBrowse);
    EXPECT_EQ(e->Text(), u"first\r\n");
    e->Free();
  }
}

TEST_F(DataEditor, AFailedWriteOnLeavingKeepsTheFocusAndASilentAbortLetsItGo) {
  ed->SetDataSource(&source);
  ed->SetDataField(u"Name");
  auto* other = new synedit::TSynEdit(form);
  other->SetParent(form);
  other->SetBounds(0, 0, 50, 50);
  struct TRefuse : vcl::TObject {
    bool Silent = false;
    void Validate(vcl::TField*) {
      if (Silent) throw vcl::EAbort(u"");
      throw vcl::Exception(u"refused");
    }
  } refuse;
  const struct {
    const char* Name;
    bool Silent, Raised, FocusStays;
  } cases[] = {{"a failure", false, true, true}, {"a silent abort", true, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ed->SetFocus();
    ed->SetCaretXY({6, 1});
    Type(u"!");
    ASSERT_EQ(data.State(), vcl::dsEdit);
    refuse.Silent = c.Silent;
    data.FieldByName(u"Name").OnValidate = vcl::TFieldNotifyEvent(&refuse, &TRefuse::Validate);
    bool raised = false;
    try {
      other->SetFocus();
    } catch (const vcl::Exception& e) {
      raised = true;
      EXPECT_EQ(e.Message(), u"refused");
    }
    EXPECT_EQ(raised, c.Raised);
    EXPECT_EQ(ed->Focused(), c.FocusStays);
    data.FieldByName(u"Name").OnValidate = {};
    data.Cancel();
  }
}

TEST_F(DataEditor, TheEditorsScrollBarsFollowACustomStyleThroughTheScrollingHook) {
  EXPECT_EQ(vcl::TStyleManager::FindStyleHook(TQALSynEdit::StaticClass()),
            &vcl::MakeStyleHook<qcl::TQCLScrollingStyleHook>);
}

}  // namespace
}  // namespace scriptedit
