// The editor bound to a dataset field: loading, editing, posting, Escape, and data protection.
#include "scripteditor/DBSynEdit.h"

#include <gtest/gtest.h>

#include "base/Streams.h"
#include "memdata/DataSetIntf.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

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

}  // namespace
}  // namespace scriptedit
