// The editor bound to a dataset field: loading, editing, posting, Escape, and data protection.
#include "scripteditor/DBSynEdit.h"
#include "scripteditor/ScriptSynEdit.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/Utf.h"
#include "components/QCLScrollingStyleHook.h"
#include "memdata/DataSetIntf.h"
#include "memdata/ProtectedMemoryData.h"
#include "memdata/RxMemDS.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/Messages.h"
#include "ui/Themes.h"

namespace scriptedit {
namespace {

class DataEditor : public ::testing::Test {
 protected:
  DataEditor() {
    FData.FieldDefs().Add(u"Name", vcl::ftWideString, 100);
    FData.FieldDefs().Add(u"Script", vcl::ftWideMemo);
    FData.FieldDefs().Add(u"Secret", vcl::ftWideString, 100);
    FData.Open();
    FData.Append();
    FData.FieldByName(u"Name").SetAsString(u"first");
    FData.FieldByName(u"Secret").SetAsString(u"hidden");
    FData.Post();
    FSource.SetDataSet(&FData);
    BuildForm();
  }
  ~DataEditor() override { delete FForm; }
  /// A shown form with the editor (below a strip of AEditorTop pixels).
  void BuildForm(vcl::Integer AEditorTop = 0) {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
    FEd = new TQALSynEdit(FForm);
    FEd->SetParent(FForm);
    FEd->SetBounds(0, AEditorTop, 400, 300 - AEditorTop);
    FForm->Show();
  }
  void Type(vcl::StringView AText) {
    for (auto c : AText) FEd->CommandProcessor(synedit::ecChar, c, nullptr);
  }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  memdatatest::TProtectedMemoryData FData{u"Secret"};
  vcl::TDataSource FSource;
  vcl::TForm* FForm;
  TQALSynEdit* FEd;
};

TEST_F(DataEditor, TheLinkIsActiveOnceSourceAndFieldAreSet) {
  FEd->SetDataSource(&FSource);
  EXPECT_EQ(FEd->DataSource(), nullptr);
  EXPECT_EQ(FEd->Field(), nullptr);
  FEd->SetDataField(u"Name");
  EXPECT_EQ(FEd->DataSource(), &FSource);
  EXPECT_EQ(FEd->Field(), &FData.FieldByName(u"Name"));
  EXPECT_EQ(FEd->Text(), u"first\r\n");
}

TEST_F(DataEditor, TypingEditsTheRecordWithoutReloadingTheText) {
  FEd->SetDataSource(&FSource);
  FEd->SetDataField(u"Name");
  FEd->SetCaretXY({6, 1});
  Type(u"!");
  EXPECT_EQ(FData.State(), vcl::dsEdit);
  EXPECT_EQ(FEd->Text(), u"first!\r\n");
  EXPECT_EQ(FEd->CaretXY(), (synedit::TBufferCoord{7, 1}));
  Type(u"?");
  FData.Post();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"first!?");
}

// A record that cannot be put into edit state takes no keys: the editor keeps showing what the
// record holds instead of a text that would never be written.
TEST_F(DataEditor, KeysChangeNothingWhereTheRecordCannotBeEdited) {
  struct TCase {
    const char* Name;
    std::function<void()> Arrange;
    const char16_t* Shown;
  };
  const TCase cases[] = {
      {"a read-only field", [this] { FData.FieldByName(u"Name").SetReadOnly(true); }, u"first\r\n"},
      {"a source that does not edit on its own", [this] { FSource.SetAutoEdit(false); }, u"first\r\n"},
      {"a closed dataset", [this] { FData.Close(); }, u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FData.FieldByName(u"Name").SetReadOnly(false);
    FSource.SetAutoEdit(true);
    FEd->SetDataSource(&FSource);
    FEd->SetDataField(u"Name");
    c.Arrange();
    FEd->SetFocus();
    vcl::Application()->ProcessMessages();
    FEd->SetCaretXY({1, 1});
    FWs.TypeText(u"x");
    vcl::Application()->ProcessMessages();
    FWs.PressKey(vcl::VK_DELETE);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FEd->Text(), c.Shown);
    EXPECT_NE(FData.State(), vcl::dsEdit);
    EXPECT_FALSE(FEd->Modified());
    if (FData.Active()) EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"first");
  }
}

// The script editor bound to a field its record cannot change: choosing a row of its completion
// list changes neither the text nor the caret.
TEST_F(DataEditor, ACompletionChosenWhereTheRecordCannotBeEditedChangesNothing) {
  struct THost : vcl::TObject {
    void Fill(TQvCodeComplForm* AForm) { AForm->AddReserved(); }
  } host;
  auto* ed = new TQvSynEdit(FForm);
  ed->SetParent(FForm);
  ed->SetBounds(0, 0, 400, 300);
  ed->SetCompletionEnabled(true);
  ed->SetCodeCompletion(true);
  ed->OnFilliSense = TOnFilliSense(&host, &THost::Fill);
  ed->SetDataSource(&FSource);
  ed->SetDataField(u"Name");
  FData.FieldByName(u"Name").SetReadOnly(true);
  ed->SetFocus();
  vcl::Application()->ProcessMessages();
  ed->SetCaretXY({3, 1});
  FWs.PressKey(vcl::VK_SPACE, vcl::ssCtrl);
  vcl::Application()->ProcessMessages();
  ASSERT_TRUE(ed->CodeCompletionForm()->Visible());
  FWs.PressKey(vcl::VK_RETURN);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(ed->Text(), u"first\r\n");
  EXPECT_EQ(ed->CaretXY(), (synedit::TBufferCoord{3, 1}));
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
}

// A handler of the dataset that closes the form for good when a typed key puts the record into
// edit state (BeforeEdit, AfterEdit): the key leaves the freed editor untouched.
TEST_F(DataEditor, ADatasetHandlerThatFreesTheFormEndsTheKey) {
  struct TFree : vcl::TObject {
    std::function<void()> Go;
    void DataSet(vcl::TDataSet*) { Go(); }
  } free;
  free.Go = [this] {
    delete FForm;
    FForm = nullptr;
  };
  for (bool before : {true, false}) {
    SCOPED_TRACE(before ? "BeforeEdit" : "AfterEdit");
    if (!FForm) BuildForm();
    FEd->SetDataSource(&FSource);
    FEd->SetDataField(u"Name");
    FEd->SetFocus();
    vcl::Application()->ProcessMessages();
    (before ? FData.BeforeEdit : FData.AfterEdit) = vcl::TDataSetNotifyEvent(&free, &TFree::DataSet);
    FWs.TypeText(u"!");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FForm, nullptr);
    FData.Cancel();
    FData.BeforeEdit = FData.AfterEdit = nullptr;
  }
}

// A one-line value that ends with line breaks (typed Enter, posted, shown again) keeps them when the
// record is edited again through the editor: what is shown is what is written back.
TEST_F(DataEditor, AValueEndingWithALineBreakIsWrittenBackAsItWasShown) {
  FEd->SetDataSource(&FSource);
  FEd->SetDataField(u"Name");
  FEd->SetFocus();
  vcl::Application()->ProcessMessages();
  for (const char16_t* value : {u"\r\n", u"a\r\n", u"\r\n\r\n", u"a\r\nb\r\n", u"a\r\nb"}) {
    SCOPED_TRACE(vcl::StringToUtf8(value));
    FData.Edit();
    FData.FieldByName(u"Name").SetAsString(value);
    FData.Post();
    FWs.PressKey(vcl::VK_END, vcl::ssCtrl);
    FWs.TypeText(u"x");
    FWs.PressKey(vcl::VK_BACK);
    vcl::Application()->ProcessMessages();
    ASSERT_EQ(FData.State(), vcl::dsEdit);
    FData.Post();
    EXPECT_EQ(FData.FieldByName(u"Name").AsString(), value);
  }
  // Enter typed at the end of a value adds one break, and the value shown again keeps it.
  FData.Edit();
  FData.FieldByName(u"Name").SetAsString(u"a");
  FData.Post();
  FWs.PressKey(vcl::VK_END, vcl::ssCtrl);
  FWs.PressKey(vcl::VK_RETURN);
  FWs.TypeText(u"\r");  // the character a window system delivers after the key
  vcl::Application()->ProcessMessages();
  FData.Post();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"a\r\n");
  EXPECT_EQ(FEd->Text(), u"a\r\n\r\n");
}

TEST_F(DataEditor, EscapeDropsWhatWasNotWrittenToTheField) {
  // The field silently refuses a text with "!": the editor shows it, the record does not hold it.
  struct TRefuse : vcl::TObject {
    void Validate(vcl::TField* AField) {
      if (AField->AsString().find(u'!') != vcl::String::npos) vcl::Abort();
    }
  } refuse;
  FData.FieldByName(u"Name").OnValidate = vcl::TFieldNotifyEvent(&refuse, &TRefuse::Validate);
  FEd->SetDataSource(&FSource);
  FEd->SetDataField(u"Name");
  FEd->SetFocus();
  vcl::Application()->ProcessMessages();
  FEd->SetCaretXY({6, 1});
  FWs.TypeText(u"!");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FEd->Text(), u"first!\r\n");
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"first");
  FEd->CommandProcessor(synedit::ecChar, 27, nullptr);
  EXPECT_EQ(FEd->Text(), u"first\r\n");
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"first");
}

// Copying the text with the keyboard changes nothing: the record stays as it was browsed, while a
// cut, which does change the text, edits it.
TEST_F(DataEditor, CopyingTheTextLeavesTheRecordUnedited) {
  FEd->SetDataSource(&FSource);
  FEd->SetDataField(u"Name");
  FEd->SetFocus();
  vcl::Application()->ProcessMessages();
  FEd->SelectAll();
  FWs.PressKey('C', vcl::ssCtrl);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FWs.ClipboardText(), u"first");
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
  FWs.PressKey('X', vcl::ssCtrl);
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FData.State(), vcl::dsEdit);
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"");
}

TEST_F(DataEditor, AProtectedFieldShowsStarsStaysReadOnlyAndIsNeverWritten) {
  FEd->SetDataSource(&FSource);
  FEd->SetDataField(u"Secret");
  EXPECT_EQ(FEd->Text(), u"*****\r\n");
  // The stars are no text of the record: keys typed into them change nothing, before any write of
  // ReadOnly too, and the record is not put into edit state.
  FEd->SetFocus();
  vcl::Application()->ProcessMessages();
  FWs.TypeText(u"x");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FEd->Text(), u"*****\r\n");
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
  FEd->SetReadOnly(false);
  EXPECT_TRUE(FEd->GetReadOnly());
  Type(u"x");
  EXPECT_EQ(FEd->Text(), u"*****\r\n");
  FData.Edit();
  FData.Post();
  EXPECT_EQ(FData.FieldByName(u"Secret").AsString(), u"hidden");
}

TEST_F(DataEditor, ABlobFieldIsWrittenAsUtf16WithoutAByteOrderMark) {
  FEd->SetDataSource(&FSource);
  FEd->SetDataField(u"Script");
  for (bool bom : {true, false}) {
    FEd->Lines().SetWriteBOM(bom);
    FData.Edit();
    FEd->SetText(u"begin\nend.");
    FData.UpdateRecord();
    EXPECT_EQ(FEd->Lines().WriteBOM(), bom);
    FData.Post();
    auto stream = FData.CreateBlobStream(&FData.FieldByName(u"Script"), vcl::bmRead);
    std::vector<uint8_t> bytes(static_cast<size_t>(stream->Size()));
    stream->ReadBuffer(bytes.data(), static_cast<vcl::Integer>(bytes.size()));
    ASSERT_GE(bytes.size(), 4u);
    EXPECT_EQ(bytes[0], 'b');
    EXPECT_EQ(bytes[1], 0);
  }
  // Loading shows the stored lines again.
  FData.Next();
  FData.First();
  EXPECT_EQ(FEd->Lines().Strings(1), u"end.");
}

// A memo field of 8-bit text (not only one of UTF-16 text) shows its text, and what is typed into it
// is written back with the rest of the text kept, in the field's own form.
TEST_F(DataEditor, AMemoOfEightBitTextShowsAndKeepsItsText) {
  for (vcl::TFieldType type : {vcl::ftMemo, vcl::ftWideMemo}) {
    SCOPED_TRACE(static_cast<int>(type));
    memdatatest::TProtectedMemoryData data{u"Secret"};
    data.FieldDefs().Add(u"Notes", type);
    data.FieldDefs().Add(u"Secret", vcl::ftWideString, 10);
    data.Open();
    data.Append();
    data.FieldByName(u"Notes").SetAsString(u"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd\r\nk\u016f\u0148");
    data.Post();
    vcl::TDataSource source;
    source.SetDataSet(&data);
    FEd->SetDataSource(&source);
    FEd->SetDataField(u"Notes");
    EXPECT_EQ(FEd->Lines().Count(), 2);
    EXPECT_EQ(FEd->Lines().Strings(0), u"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd");
    FEd->SetFocus();
    vcl::Application()->ProcessMessages();
    FEd->SetCaretXY({1, 2});
    FWs.TypeText(u"a ");
    vcl::Application()->ProcessMessages();
    data.Post();
    EXPECT_EQ(vcl::TrimRight(data.FieldByName(u"Notes").AsString()),
              u"P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd\r\na k\u016f\u0148");
    FEd->SetDataSource(nullptr);
  }
}

// A window closed while its editor had put the record into edit state leaves the record so; an
// editor opened on it then shows the record's text (a memo's too), follows the edit being
// cancelled, and what the user types goes into the text the record holds.
TEST_F(DataEditor, AnEditorOpenedOnARecordBeingEditedShowsItsTextAndFollowsACancel) {
  struct TCase {
    const char16_t* field;
    bool cancel;
    const char16_t* posted;
  };
  const TCase cases[] = {
      {u"Name", false, u"yxbegin\r\nend.\r\n"},
      {u"Script", false, u"yxbegin\r\nend.\r\n"},
      {u"Name", true, u"ybegin\r\nend.\r\n"},
      {u"Script", true, u"ybegin\r\nend.\r\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(c.field) + (c.cancel ? ", cancelled" : ""));
    FData.Edit();
    FData.FieldByName(c.field).SetAsString(u"begin\r\nend.\r\n");
    FData.Post();
    FEd->SetDataSource(&FSource);
    FEd->SetDataField(c.field);
    FEd->SetFocus();
    FEd->SetCaretXY({1, 1});
    FWs.TypeText(u"x");
    vcl::Application()->ProcessMessages();
    ASSERT_EQ(FData.State(), vcl::dsEdit);
    delete FForm;
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 400, 300);
    FEd = new TQALSynEdit(FForm);
    FEd->SetParent(FForm);
    FEd->SetBounds(0, 0, 400, 300);
    FEd->SetDataSource(&FSource);
    FEd->SetDataField(c.field);
    FForm->Show();
    FEd->SetFocus();
    // A one-line field's value that ends with a break shows one more line (its text is written back
    // without the last line's break).
    const String more = c.field == String(u"Name") ? u"\r\n" : u"";
    EXPECT_EQ(FEd->Text(), u"xbegin\r\nend.\r\n" + more);
    if (c.cancel) {
      FData.Cancel();
      EXPECT_EQ(FEd->Text(), u"begin\r\nend.\r\n" + more) << "the editor shows the record as the cancel left it";
    }
    FEd->SetCaretXY({1, 1});
    FWs.TypeText(u"y");
    vcl::Application()->ProcessMessages();
    FData.Post();
    EXPECT_EQ(FData.FieldByName(c.field).AsString(), c.posted);
  }
}

TEST_F(DataEditor, ADropPutsTheDatasetIntoEditStateSoTheDroppedTextIsPosted) {
  FEd->SetDataSource(&FSource);
  FEd->SetDataField(u"Name");
  auto* other = new synedit::TSynEdit(FForm);
  other->SetParent(FForm);
  other->Lines().SetText(u"abc");
  other->SetSelection({1, 1}, {3, 1});
  const vcl::TPoint p = FEd->RowColumnToPixels({6, 1});
  FEd->DragDrop(other, p.X + 1, p.Y + 1);
  EXPECT_EQ(FData.State(), vcl::dsEdit);
  EXPECT_EQ(FEd->Text(), u"firstab\r\n") << "entering the edit state does not reload the text";
  FData.Post();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"firstab");
}

TEST_F(DataEditor, TheLinkIsReachedAndSwitchedThroughTheDataLinkControlInterface) {
  qcl::IQvDataLinkControl* control = nullptr;
  ASSERT_EQ(FEd->QueryInterface(qcl::IQvDataLinkControl::IID, reinterpret_cast<void**>(&control)), vcl::S_OK);
  EXPECT_EQ(FEd->Perform(vcl::CM_GETDATALINK, 0, 0), 0) << "no link yet";
  FEd->SetDataSource(&FSource);
  EXPECT_FALSE(control->IsDataLinkActive());
  EXPECT_FALSE(control->GetDataLinkEnabled()) << "a link that is not active answers False";
  FEd->SetDataField(u"Name");
  EXPECT_TRUE(control->IsDataLinkActive());
  EXPECT_TRUE(control->GetDataLinkEnabled());
  auto* link = reinterpret_cast<vcl::TDataLink*>(FEd->Perform(vcl::CM_GETDATALINK, 0, 0));
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->DataSource(), &FSource);
  FData.Append();
  FData.FieldByName(u"Name").SetAsString(u"second");
  FData.Post();
  EXPECT_EQ(FEd->Text(), u"second\r\n");
  control->SetDataLinkEnabled(false);
  EXPECT_FALSE(control->GetDataLinkEnabled());
  EXPECT_TRUE(control->IsDataLinkActive()) << "switched off, the link still has its source";
  EXPECT_EQ(FEd->DataSource(), &FSource);
  FData.First();
  EXPECT_EQ(FEd->Text(), u"second\r\n") << "a switched-off link does not follow the dataset";
  control->SetDataLinkEnabled(true);
  EXPECT_EQ(FEd->Text(), u"first\r\n") << "switched on, the editor shows the record as it is now";
}

TEST_F(DataEditor, AReadOnlyFlagHoldsWhicheverComesFirstTheFlagOrTheLink) {
  const struct {
    const char* Name;
    int ReadOnlyAt;  // 0: before the source, 1: between source and field, 2: after both
  } cases[] = {{"flag first", 0}, {"flag between", 1}, {"flag last", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* e = new TQALSynEdit(FForm);
    e->SetParent(FForm);
    e->SetBounds(0, 0, 200, 100);
    if (c.ReadOnlyAt == 0) e->SetReadOnly(true);
    e->SetDataSource(&FSource);
    if (c.ReadOnlyAt == 1) e->SetReadOnly(true);
    e->SetDataField(u"Name");
    if (c.ReadOnlyAt == 2) e->SetReadOnly(true);
    EXPECT_TRUE(e->GetReadOnly());
    e->CommandProcessor(synedit::ecChar, u'x', nullptr);
    EXPECT_EQ(FData.State(), vcl::dsBrowse);
    EXPECT_EQ(e->Text(), u"first\r\n");
    e->Free();
  }
}

TEST_F(DataEditor, AFailedWriteOnLeavingKeepsTheFocusAndASilentAbortLetsItGo) {
  FEd->SetDataSource(&FSource);
  FEd->SetDataField(u"Name");
  auto* other = new synedit::TSynEdit(FForm);
  other->SetParent(FForm);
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
    FEd->SetFocus();
    FEd->SetCaretXY({6, 1});
    Type(u"!");
    ASSERT_EQ(FData.State(), vcl::dsEdit);
    refuse.Silent = c.Silent;
    FData.FieldByName(u"Name").OnValidate = vcl::TFieldNotifyEvent(&refuse, &TRefuse::Validate);
    bool raised = false;
    try {
      other->SetFocus();
    } catch (const vcl::Exception& e) {
      raised = true;
      EXPECT_EQ(e.Message(), u"refused");
    }
    EXPECT_EQ(raised, c.Raised);
    EXPECT_EQ(FEd->Focused(), c.FocusStays);
    FData.FieldByName(u"Name").OnValidate = {};
    FData.Cancel();
  }
}

// A handler of the field (OnValidate, as the editor writes its text) or of the editor (OnChange, as
// the field's text is shown) closes the form for good: the typing, the leaving, the entering or the
// dataset's move that ran it ends without touching the freed editor.
TEST_F(DataEditor, AHandlerThatFreesTheFormWhileTheFieldIsWrittenOrShownEndsThere) {
  struct TFree : vcl::TObject {
    std::function<void()> Go;
    void Field(vcl::TField*) { Go(); }
    void Notify(vcl::TObject*) { Go(); }
  } free;
  free.Go = [this] {
    delete FForm;
    FForm = nullptr;
  };
  enum class TBy { FieldValidate, EditorChange };
  struct Row {
    const char* Name;
    const char16_t* Field;
    TBy By;
    std::function<void(synedit::TSynEdit* AOther)> Before, Act;
  };
  const Row rows[] = {
      {"TypingWhileTheRecordIsEdited", u"Name", TBy::FieldValidate,
       [this](auto*) {
         FData.Edit();
         FEd->SetCaretXY({6, 1});
       },
       [this](auto*) { FWs.TypeText(u"!"); }},
      {"LeavingTheEditor", u"Name", TBy::FieldValidate,
       [this](auto*) {
         FEd->SetCaretXY({6, 1});
         Type(u"!");
       },
       [](auto* AOther) { AOther->SetFocus(); }},
      {"EnteringTheEditor", u"Name", TBy::EditorChange, [](auto* AOther) { AOther->SetFocus(); },
       [this](auto*) { FEd->SetFocus(); }},
      {"TheDatasetMoving", u"Name", TBy::EditorChange, [](auto*) {}, [this](auto*) { FData.Next(); }},
      {"TheDatasetMovingUnderABlob", u"Script", TBy::EditorChange, [](auto*) {}, [this](auto*) { FData.Next(); }},
  };
  FData.Append();
  FData.FieldByName(u"Name").SetAsString(u"second");
  FData.FieldByName(u"Script").SetAsString(u"begin end.");
  FData.Post();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    if (!FForm) BuildForm(50);
    auto* other = new synedit::TSynEdit(FForm);
    other->SetParent(FForm);
    other->SetBounds(0, 0, 400, 50);
    FData.First();
    FEd->SetDataSource(&FSource);
    FEd->SetDataField(r.Field);
    FEd->SetFocus();
    vcl::Application()->ProcessMessages();
    r.Before(other);
    if (r.By == TBy::FieldValidate)
      FData.FieldByName(r.Field).OnValidate = vcl::TFieldNotifyEvent(&free, &TFree::Field);
    else
      FEd->OnChange = vcl::TNotifyEvent(&free, &TFree::Notify);
    r.Act(other);
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(FForm, nullptr);
    FData.FieldByName(r.Field).OnValidate = {};
    if (FData.State() != vcl::dsBrowse) FData.Cancel();
  }
}

TEST_F(DataEditor, TheEditorsScrollBarsFollowACustomStyleThroughTheScrollingHook) {
  EXPECT_EQ(vcl::TStyleManager::FindStyleHook(TQALSynEdit::StaticClass()),
            &vcl::MakeStyleHook<qcl::TQCLScrollingStyleHook>);
}

}  // namespace
}  // namespace scriptedit
