// The control utilities: the read-only switch by kind of control, the searches by name, text and
// characters in pixels, whether a control is displayed, filling a combo box with items and values,
// fitting a grid column to the client width,
// and a form's placement kept within the work area of its monitor on a window system with two
// monitors.
#include "businessui/CtlFunc.h"

#include <gtest/gtest.h>

#include <limits>

#include <functional>

#include "base/ComponentWatch.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "businessui/ComponentTreeView.h"
#include "businessui/ObjectGridRows.h"
#include "components/DataLinkControlDoubles.h"
#include "components/FormHooks.h"
#include "components/QCLComboBox.h"
#include "components/QCLControls.h"
#include "components/QCLHighlightColors.h"
#include "components/QCLMemo.h"
#include "components/QCLRadioGroup.h"
#include "components/QCLSpeedButton.h"
#include "components/QCLToolBar.h"
#include "components/QvEdit.h"
#include "components/QvDBNavigator.h"
#include "components/QvPageControl.h"
#include "controls/VclDBGrids.h"
#include "core/Params.h"
#include "core/QRLProperty.h"
#include "datasets/DB.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/ListView.h"
#include "ui/Menus.h"
#include "ui/StdCtrls.h"
#include "ui/StdLabels.h"
#include "ui/Themes.h"
#include "ui/TreeView.h"

namespace {

using vcl::Integer;
using vcl::TRect;

/// A windowed control that switches itself when asked by message.
class TSelfSwitchingControl : public vcl::TCustomControl {
  VCL_CLASS(TSelfSwitchingControl, vcl::TCustomControl)
 public:
  using vcl::TCustomControl::TCustomControl;
  bool switched = false;

 protected:
  void WndProc(vcl::TMessage& M) override {
    if (M.Msg == businessui::WM_QVSETREADONLY) {
      switched = M.WParam != 0;
      M.Result = 1;
      return;
    }
    vcl::TCustomControl::WndProc(M);
  }
};

class CtlFuncTest : public ::testing::Test {
 protected:
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FSystem{&FWs};
  vcl::TForm* FForm = nullptr;

  void SetUp() override {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(100, 100, 500, 400);
  }
  void TearDown() override { FForm->Free(); }
  template <class T>
  T* Make(const char16_t* AName = u"") {
    auto* c = new T(FForm);
    c->SetName(AName);
    c->SetParent(FForm);
    return c;
  }
  // Switches AControl read-only and back: read-only it leaves the Tab order and takes the
  // read-only colour; editable again it takes both back. AReadOnly reads the control's own switch.
  template <class T, class TReadOnlyOf>
  static void ExpectReadOnlyRoundTrip(T* AControl, TReadOnlyOf AReadOnly) {
    EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(AControl, true));
    EXPECT_TRUE(AReadOnly(AControl));
    EXPECT_FALSE(AControl->TabStop());
    EXPECT_EQ(AControl->Color(), vcl::cl3DLight);
    EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(AControl, false));
    EXPECT_FALSE(AReadOnly(AControl));
    EXPECT_TRUE(AControl->TabStop());
    EXPECT_EQ(AControl->Color(), vcl::clWindow);
  }
};

TEST_F(CtlFuncTest, SetReadOnlyByKindOfControl) {
  ExpectReadOnlyRoundTrip(Make<vcl::TEdit>(), [](vcl::TEdit* AEdit) { return AEdit->ReadOnly(); });

  // A list without a read-only switch of its own is disabled instead; the answer is False.
  auto* list = Make<vcl::TListBox>();
  EXPECT_FALSE(businessui::CFxCtrls::SetReadOnly(list, true));
  EXPECT_FALSE(list->Enabled());
  EXPECT_EQ(list->Color(), vcl::cl3DLight);

  // List views and tree views switch themselves and, like lists, stay reachable by the Tab key
  // while read-only; editable again they take the Tab key back.
  auto* listView = Make<vcl::TListView>();
  auto* treeView = Make<vcl::TTreeView>();
  for (vcl::TWinControl* view : {static_cast<vcl::TWinControl*>(listView), static_cast<vcl::TWinControl*>(treeView)}) {
    SCOPED_TRACE(vcl::StringToUtf8(view->ClassName()));
    view->SetTabStop(false);
    EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(view, true));
    EXPECT_TRUE(view->Enabled());
    EXPECT_FALSE(view->TabStop());
    EXPECT_EQ(view->Color(), vcl::cl3DLight);
    view->SetTabStop(true);
    EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(view, true));
    EXPECT_TRUE(view->TabStop());
    EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(view, false));
    EXPECT_EQ(view->Color(), vcl::clWindow);
  }
  EXPECT_FALSE(listView->ReadOnly());
  businessui::CFxCtrls::SetReadOnly(listView, true);
  businessui::CFxCtrls::SetReadOnly(treeView, true);
  EXPECT_TRUE(listView->ReadOnly());
  EXPECT_TRUE(treeView->ReadOnly());
  // The component tree switches its own ReadOnly and nothing else.
  auto* components = Make<businessui::TQvComponentTreeView>();
  components->SetColor(vcl::clYellow);
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(components, true));
  EXPECT_TRUE(components->ReadOnly());
  EXPECT_TRUE(components->Enabled());
  EXPECT_EQ(components->Color(), vcl::clYellow);

  auto* button = Make<qcl::TQvButton>();
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(button, true));
  EXPECT_FALSE(button->Enabled());

  // The platform's speed button is switched by Enabled; another speed button, publishing no
  // ReadOnly, is left as it was and the answer is False.
  auto* speed = Make<qcl::TQvSpeedButton>();
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(speed, true));
  EXPECT_FALSE(speed->Enabled());
  auto* otherSpeed = Make<qcl::TQCLSpeedButton>();
  EXPECT_FALSE(businessui::CFxCtrls::SetReadOnly(otherSpeed, true));
  EXPECT_TRUE(otherSpeed->Enabled());

  auto* combo = Make<qcl::TQCLComboBox>();
  EXPECT_FALSE(businessui::CFxCtrls::SetReadOnly(combo, true));
  EXPECT_TRUE(combo->ReadOnly());

  auto* own = Make<TSelfSwitchingControl>();
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(own, true));
  EXPECT_TRUE(own->switched);

  // A grid with a ReadOnly of its own keeps its Tab stop while read-only.
  auto* grid = Make<qvcl::TQVclDBGrid>();
  grid->SetTabStop(true);
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(grid, true));
  EXPECT_TRUE(grid->ReadOnly());
  EXPECT_TRUE(grid->TabStop());
  EXPECT_EQ(grid->Color(), vcl::cl3DLight);
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(grid, false));
  EXPECT_FALSE(grid->ReadOnly());
  EXPECT_TRUE(grid->TabStop());

  // A plain group box stays enabled, so that its children stay reachable.
  auto* group = Make<vcl::TGroupBox>();
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(group, true));
  EXPECT_TRUE(group->Enabled());

  // A windowed control that offers no way at all is left alone.
  auto* panel = Make<vcl::TPanel>();
  EXPECT_FALSE(businessui::CFxCtrls::SetReadOnly(panel, true));
  EXPECT_TRUE(panel->Enabled());
  EXPECT_FALSE(businessui::CFxCtrls::SetReadOnly(nullptr, true));
}

TEST_F(CtlFuncTest, ALabelPanelTakesTheLabelWhereItStood) {
  auto* label = Make<vcl::TLabel>(u"lblNazev");
  label->SetAutoSize(false);
  label->SetBounds(30, 40, 80, 15);
  FForm->Show();
  const vcl::TPoint before = label->ClientToScreen({0, 0});
  qcl::TQvPanel* panel = businessui::CFxCtrls::CreateLabelPanel(FForm, FForm, label);
  EXPECT_EQ(panel->Owner(), FForm);
  EXPECT_EQ(panel->Parent(), FForm);
  EXPECT_EQ(label->Parent(), panel);
  EXPECT_EQ(panel->BoundsRect(), (TRect{30, 40, 110, 55}));
  EXPECT_EQ(label->ClientToScreen({0, 0}), before);
  EXPECT_TRUE(panel->ParentBackground());
  EXPECT_TRUE(panel->AutoSize());
  EXPECT_EQ(panel->BevelOuter(), vcl::bvNone);
  EXPECT_TRUE(panel->Caption().empty());
  EXPECT_THROW(businessui::CFxCtrls::CreateLabelPanel(FForm, FForm, nullptr), vcl::EAssertionFailed);
}

TEST_F(CtlFuncTest, PanelsGoUnderTheLabelsOfAControlOnlyUnderVisualStyles) {
  auto* host = Make<vcl::TPanel>(u"pnHost");
  host->SetBounds(0, 0, 300, 200);
  auto* first = new vcl::TLabel(FForm);
  first->SetParent(host);
  first->SetAutoSize(false);
  first->SetBounds(10, 10, 50, 15);
  auto* second = new vcl::TLabel(FForm);
  second->SetParent(host);
  second->SetAutoSize(false);
  second->SetBounds(10, 40, 60, 15);
  auto* edit = new vcl::TEdit(FForm);
  edit->SetParent(host);
  vcl::StyleServices()->SetEnabled(false);
  businessui::CFxCtrls::PassPanelUnderAllLabels(host);
  vcl::StyleServices()->SetEnabled(true);
  EXPECT_EQ(first->Parent(), host);
  businessui::CFxCtrls::PassPanelUnderAllLabels(host);
  ASSERT_NE(dynamic_cast<qcl::TQvPanel*>(first->Parent()), nullptr);
  ASSERT_NE(dynamic_cast<qcl::TQvPanel*>(second->Parent()), nullptr);
  EXPECT_NE(first->Parent(), second->Parent());
  EXPECT_EQ(first->Parent()->Owner(), host);
  EXPECT_EQ(second->Parent()->BoundsRect(), (TRect{10, 40, 70, 55}));  // at 96 pixels per inch
  EXPECT_EQ(edit->Parent(), host);
}

TEST_F(CtlFuncTest, ABorderedPanelKeepsItsChildrenInsideTheBorder) {
  qcl::TQvPanel* panel = businessui::CFxCtrls::CreateBorderedPanel(FForm, FForm, u"pnRamecek", 6, vcl::alTop);
  EXPECT_EQ(panel->Name(), u"pnRamecek");
  EXPECT_TRUE(panel->Caption().empty());
  EXPECT_EQ(panel->Parent(), FForm);
  EXPECT_EQ(panel->Align(), vcl::alTop);
  EXPECT_EQ(panel->BorderWidth(), 6);
  EXPECT_EQ(panel->BevelOuter(), vcl::bvNone);
  auto* inner = new vcl::TPanel(FForm);
  inner->SetParent(panel);
  inner->SetAlign(vcl::alClient);
  EXPECT_EQ(inner->BoundsRect(), (TRect{6, 6, panel->ClientWidth() - 6, panel->ClientHeight() - 6}));
  // Without a parent it is made all the same.
  EXPECT_EQ(businessui::CFxCtrls::CreateBorderedPanel(FForm, nullptr, u"pnVolny", 2, vcl::alNone)->Parent(), nullptr);
}

// The list forms take the controls in turn; a control left out keeps its state.
TEST_F(CtlFuncTest, SetControlsReadOnlyAndVisibleTakeEachControlInTurn) {
  auto* edit = Make<vcl::TEdit>();
  auto* button = Make<qcl::TQvButton>();
  auto* label = Make<vcl::TLabel>();
  businessui::SetControlsReadOnly({edit, button}, true);
  EXPECT_TRUE(edit->ReadOnly());
  EXPECT_FALSE(button->Enabled());
  businessui::SetControlsVisible({edit, label}, false);
  EXPECT_FALSE(edit->Visible());
  EXPECT_FALSE(label->Visible());
  EXPECT_TRUE(button->Visible());
  businessui::SetControlsVisible({label}, true);
  EXPECT_TRUE(label->Visible());
  EXPECT_FALSE(edit->Visible());
  businessui::SetControlsReadOnly({edit, button}, false);
  EXPECT_FALSE(edit->ReadOnly());
  EXPECT_TRUE(button->Enabled());
}

/// A control of none of the kinds the switch knows that publishes "ReadOnly".
class TReadOnlyPublisher : public vcl::TCustomControl {
  VCL_CLASS(TReadOnlyPublisher, vcl::TCustomControl)
 public:
  explicit TReadOnlyPublisher(vcl::TComponent* AOwner) : vcl::TCustomControl(AOwner) {
    static const bool published = (vcl::TPublished<TReadOnlyPublisher>()
                                       .Property(u"ReadOnly", &TReadOnlyPublisher::GetReadOnly, &TReadOnlyPublisher::SetReadOnly)
                                       .Register(),
                                   true);
    (void)published;
    SetTabStop(true);
  }
  bool GetReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }

 private:
  bool FReadOnly = false;
};

/// The text editor of a library this one does not see, as the switch knows it: by its class name,
/// with its published "ReadOnly".
class TCustomSynEdit : public TReadOnlyPublisher {
  VCL_CLASS(TCustomSynEdit, TReadOnlyPublisher)
 public:
  using TReadOnlyPublisher::TReadOnlyPublisher;
};

/// One that publishes "Color" as well.
class TColourPublisher : public TReadOnlyPublisher {
  VCL_CLASS(TColourPublisher, TReadOnlyPublisher)
 public:
  explicit TColourPublisher(vcl::TComponent* AOwner) : TReadOnlyPublisher(AOwner) {
    static const bool published =
        (vcl::TPublished<TColourPublisher>().Property(u"Color", &TColourPublisher::GetColour, &TColourPublisher::SetColour).Register(),
         true);
    (void)published;
  }
  vcl::TColor GetColour() const { return Color(); }
  void SetColour(vcl::TColor AValue) { SetColor(AValue); }
};

// The last rule: a control that publishes "ReadOnly" gets it, and the editable colour only when it
// publishes "Color"; its Tab stop goes while read-only. One that publishes none is left alone.
TEST_F(CtlFuncTest, AControlOfNoKnownKindIsSwitchedThroughWhatItPublishes) {
  auto* bare = Make<TReadOnlyPublisher>();
  auto* coloured = Make<TColourPublisher>();
  for (vcl::TCustomControl* c : {static_cast<vcl::TCustomControl*>(bare), static_cast<vcl::TCustomControl*>(coloured)})
    c->SetColor(vcl::clYellow);
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(bare, true));
  EXPECT_TRUE(bare->GetReadOnly());
  EXPECT_FALSE(bare->TabStop());
  EXPECT_EQ(bare->Color(), vcl::clYellow);
  ExpectReadOnlyRoundTrip(coloured, [](TColourPublisher* AControl) { return AControl->GetReadOnly(); });
  auto* plain = Make<vcl::TCustomControl>();
  plain->SetColor(vcl::clYellow);
  EXPECT_FALSE(businessui::CFxCtrls::SetReadOnly(plain, true));
  EXPECT_TRUE(plain->Enabled());
  EXPECT_EQ(plain->Color(), vcl::clYellow);
}

/// Data-aware edits and memos over a dataset whose "Secret" field the data protection hides, radio
/// groups and the text editor: each takes the state its own way.
class CtlFuncDataTest : public CtlFuncTest {
 protected:
  qcltest::TProtectedDataDouble FData{u"Secret"};
  vcl::TDataSource FSource;

  void SetUp() override {
    CtlFuncTest::SetUp();
    FData.FieldDefs().Add(u"Name", vcl::ftString, 20);
    FData.FieldDefs().Add(u"Secret", vcl::ftString, 20);
    FData.Open();
    FData.AppendRecord({vcl::Variant(u"Nováková"), vcl::Variant(u"heslo")});
    FSource.SetDataSet(&FData);
  }
  void TearDown() override {
    CtlFuncTest::TearDown();
    FData.Close();
  }
  template <class T>
  T* Bound(const char16_t* AField) {
    auto* c = Make<T>();
    c->SetDataSource(&FSource);
    c->SetDataField(AField);
    return c;
  }
};

TEST_F(CtlFuncDataTest, EditsMemosRadioGroupsAndTheTextEditorTakeTheStateTheirOwnWay) {
  struct TRow {
    const char* Name;
    vcl::TWinControl* Control;
    std::function<bool()> ReadOnly;  ///< the control's read-only state; null: it has none
    bool Answer;
    bool LeavesTabStop, EnabledWhileReadOnly;
    bool ReadOnlyWhenEditable;  ///< still read-only after the switch back (a protected field)
  };
  auto* edit = Bound<qcl::TQvEdit>(u"Name");
  auto* secretEdit = Bound<qcl::TQvEdit>(u"Secret");
  auto* memo = Bound<qcl::TQvMemo>(u"Name");
  auto* secretMemo = Bound<qcl::TQvMemo>(u"Secret");
  auto* radio = Make<qcl::TQvRadioGroup>();
  auto* editor = Make<TCustomSynEdit>();
  const TRow rows[] = {
      {"bound edit", edit, [&] { return edit->ReadOnly(); }, true, false, true, false},
      {"edit of a protected field", secretEdit, [&] { return secretEdit->ReadOnly(); }, true, false, true, true},
      {"bound memo", memo, [&] { return memo->GetReadOnly(); }, true, false, true, false},
      {"memo of a protected field", secretMemo, [&] { return secretMemo->GetReadOnly(); }, true, false, true, true},
      {"radio group: disabled", radio, nullptr, true, true, false, false},
      {"text editor", editor, [&] { return editor->GetReadOnly(); }, true, false, true, false},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const bool tabStop = row.Control->TabStop();
    EXPECT_EQ(businessui::CFxCtrls::SetReadOnly(row.Control, true), row.Answer);
    if (row.ReadOnly) {
      EXPECT_TRUE(row.ReadOnly());
    }
    EXPECT_EQ(row.Control->TabStop(), row.LeavesTabStop && tabStop);
    EXPECT_EQ(row.Control->Enabled(), row.EnabledWhileReadOnly);
    if (row.ReadOnly) {
      EXPECT_EQ(row.Control->Color(), vcl::cl3DLight);
    }
    EXPECT_EQ(businessui::CFxCtrls::SetReadOnly(row.Control, false), row.Answer);
    if (row.ReadOnly) {
      EXPECT_EQ(row.ReadOnly(), row.ReadOnlyWhenEditable);
    }
    EXPECT_TRUE(row.Control->Enabled());
    if (row.ReadOnly) {
      EXPECT_EQ(row.Control->Color(), vcl::clWindow);
    }
  }
  // Typing goes nowhere in the edit switched to read-only.
  businessui::CFxCtrls::SetReadOnly(edit, true);
  FForm->Show();
  edit->SetFocus();
  FWs.TypeText(u"ab");
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FData.FieldByName(u"Name").AsString(), u"Nováková");
  EXPECT_EQ(edit->Text(), u"Nováková");
}

// The data navigator of a form switched read-only leaves the records alone: its buttons that add,
// delete and move records go off (a click on Insert inserts nothing), and its look and its place in
// the Tab order stay as they were. Editable again, they come back.
TEST_F(CtlFuncDataTest, ANavigatorSwitchedReadOnlyAddsAndDeletesNothing) {
  auto* nav = Make<qcl::TQvDBNavigator>();
  nav->SetBounds(8, 8, 400, 25);
  nav->SetDataSource(&FSource);
  FForm->Show();
  vcl::Application()->ProcessMessages();
  const vcl::TColor colour = nav->Color();
  const bool tabStop = nav->TabStop();
  qcl::TQvNavButton* insert = nav->GetButton(qcl::qvnbInsert);
  ASSERT_TRUE(insert->Enabled());
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(nav, true));
  EXPECT_TRUE(nav->ReadOnly());
  for (qcl::TQvNavigateBtn b : {qcl::qvnbInsert, qcl::qvnbAppend, qcl::qvnbDelete})
    EXPECT_FALSE(nav->GetButton(b)->Enabled()) << b;
  FWs.Click(nav->Handle(), {insert->Left() + insert->Width() / 2, insert->Top() + insert->Height() / 2});
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(FData.State(), vcl::dsBrowse);
  EXPECT_EQ(FData.RecordCount(), 1);
  EXPECT_EQ(nav->Color(), colour);
  EXPECT_EQ(nav->TabStop(), tabStop);
  EXPECT_TRUE(businessui::CFxCtrls::SetReadOnly(nav, false));
  EXPECT_FALSE(nav->ReadOnly());
  EXPECT_TRUE(insert->Enabled());
  EXPECT_EQ(nav->Color(), colour);
  EXPECT_EQ(nav->TabStop(), tabStop);
}

/// An object whose fields may be updated only while Updatable is set.
class TGuardedObject : public business::test::TBusinessDataDouble {
 public:
  using business::test::TBusinessDataDouble::TBusinessDataDouble;
  bool Updatable = true;
  bool CanUpdateField(const vcl::String&) override { return Updatable; }
};

// An object dataset switches the data-aware controls of a real form to what its current object lets
// the user change, with the module's read-only switch installed and with the dataset's own one: the
// bound edit becomes read-only (typing then changes nothing), a plain label beside it is passed over.
TEST_F(CtlFuncTest, AnObjectDatasetMakesABoundEditReadOnlyWhereItsObjectMayNotBeChanged) {
  struct TCase {
    const char* Why;
    bool Switch;     // the module's read-only switch installed
    bool Updatable;  // what the current object answers
  } cases[] = {
      {"the module's switch, a fixed object", true, false},
      {"the module's switch, a changeable object", true, true},
      {"the dataset's own switch, a fixed object", false, false},
      {"the dataset's own switch, a changeable object", false, true},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Why);
    if (c.Switch) businessui::InitializeCtlFuncUnit();
    vcl::TScopeExit unload([&] {
      if (c.Switch) businessui::FinalizeCtlFuncUnit();
    });
    gridtest::TObjectRows<TGuardedObject> rows;
    rows.Open(1, vcl::IPtr<qrl::IQvApplicationContext>());
    rows.Objects[0]->Updatable = c.Updatable;
    vcl::TDataSource source;
    source.SetDataSet(&rows.People);
    auto* edit = Make<qcl::TQvEdit>(u"IDEdit");
    edit->SetDataSource(&source);
    edit->SetDataField(u"ID");
    auto* label = Make<vcl::TLabel>(u"IDLabel");
    label->SetCaption(u"Číslo");
    vcl::TScopeExit unbind([&] {
      edit->Free();
      label->Free();
    });

    rows.People.UpdateReadOnlyControlsStateRecursive(FForm);
    EXPECT_EQ(edit->ReadOnly(), !c.Updatable);
    EXPECT_FALSE(core::QRLProperty::HasProperty(label, u"DataField"));
    EXPECT_EQ(label->Caption(), u"Číslo");
    vcl::TControl* const controls[] = {label, edit};
    rows.People.UpdateReadOnlyControlsState(controls);
    EXPECT_EQ(edit->ReadOnly(), !c.Updatable);

    FForm->Show();
    edit->SetFocus();
    FWs.TypeText(u"7");
    vcl::Application()->ProcessMessages();
    EXPECT_EQ(rows.People.State() == vcl::dsEdit, c.Updatable);
    rows.People.Cancel();
    EXPECT_EQ(rows.People.FieldByName(u"ID").AsInteger(), 1);
    FForm->Hide();
  }
}

TEST_F(CtlFuncTest, AToolBarNeedsTheRightEdgeOfItsFarthestVisibleControl) {
  auto* bar = Make<qcl::TQvToolBar>();
  EXPECT_EQ(businessui::CFxCtrls::GetToolbarMinWidth(bar), 0);
  auto place = [&](Integer ALeft, Integer AWidth, bool AVisible) {
    auto* c = new vcl::TPanel(FForm);
    c->SetVisible(AVisible);
    c->SetParent(bar);
    c->SetBounds(ALeft, 0, AWidth, 20);
    return c;
  };
  place(300, 50, false);  // hidden: does not count
  EXPECT_EQ(businessui::CFxCtrls::GetToolbarMinWidth(bar), 0);
  auto* wide = place(10, 120, true);
  place(60, 40, true);
  EXPECT_EQ(businessui::CFxCtrls::GetToolbarMinWidth(bar), wide->Left() + 120);
  EXPECT_THROW(businessui::CFxCtrls::GetToolbarMinWidth(nullptr), vcl::EAssertionFailed);
}

TEST_F(CtlFuncTest, FindControlByNameSearchesDepthFirstWithExactClass) {
  auto* outer = Make<vcl::TPanel>(u"pnOuter");
  auto* inner = new vcl::TEdit(FForm);
  inner->SetName(u"edName");
  inner->SetParent(outer);
  auto* later = Make<vcl::TEdit>(u"EDNAME");
  EXPECT_EQ(businessui::FindControlByName(FForm, u"edname"), inner);
  EXPECT_EQ(businessui::FindControlByName(FForm, u"edName", vcl::TPanel::StaticClass()), nullptr);
  EXPECT_EQ(businessui::FindControlByName(FForm, u"pnOuter", vcl::TPanel::StaticClass()), outer);
  // Descendant classes do not count as the asked class.
  EXPECT_EQ(businessui::FindControlByName(FForm, u"edName", vcl::TCustomEdit::StaticClass()), nullptr);
  (void)later;
}

TEST_F(CtlFuncTest, FindMenuItemByNameFindsDeeperItemsBeforeLaterSiblings) {
  vcl::TPopupMenu menu(FForm);
  auto add = [&](vcl::TMenuItem* AParent, const char16_t* AName) {
    auto* item = new vcl::TMenuItem(FForm);
    item->SetName(AName);
    AParent->Add(item);
    return item;
  };
  vcl::TMenuItem* file = add(menu.Items(), u"miFile");
  vcl::TMenuItem* deep = add(file, u"miSame");
  add(menu.Items(), u"MISAME");
  EXPECT_EQ(businessui::FindMenuItemByName(u"misame", menu.Items()), deep);
  EXPECT_EQ(businessui::FindMenuItemByName(u"miFile", file), nullptr);  // the item itself is not compared
  EXPECT_EQ(businessui::FindMenuItemByName(u"miNone", menu.Items()), nullptr);
}

/// An edit that notes the colour of each of its paints (a colour painted again is noted once).
class TPaintNotingEdit : public vcl::TEdit {
  VCL_CLASS(TPaintNotingEdit, vcl::TEdit)
 public:
  using vcl::TEdit::TEdit;
  std::vector<vcl::TColor> Painted;

 protected:
  void PaintWindow(vcl::IPaintDevice& ADevice) override {
    if (Painted.empty() || Painted.back() != Color()) Painted.push_back(Color());
    vcl::TEdit::PaintWindow(ADevice);
  }
};

// The active control flashes the validation and the highlight colour in turn, each painted, and is
// painted in its own colour again; a panel hands the flash to its first edit and answers False
// itself; a label does not flash.
TEST_F(CtlFuncTest, TheActiveControlFlashesAndGetsItsColourBack) {
  auto* panel = Make<qcl::TQvPanel>();
  panel->SetBounds(0, 0, 300, 100);
  auto* label = new vcl::TLabel(FForm);
  label->SetParent(panel);
  auto* edit = new TPaintNotingEdit(FForm);
  edit->SetParent(panel);
  edit->SetBounds(10, 40, 200, 21);
  edit->SetColor(vcl::clInfoBk);
  FForm->Show();
  edit->SetFocus();
  vcl::Application()->ProcessMessages();
  const vcl::TColor v = qcl::CFxHighlightColors::Validation(), h = qcl::CFxHighlightColors::Highlight();
  ASSERT_NE(v, h);
  edit->Painted.clear();
  businessui::FlashActiveControl();
  EXPECT_EQ(edit->Painted, (std::vector<vcl::TColor>{v, h, v, h, v, vcl::clInfoBk}));
  EXPECT_EQ(edit->Color(), vcl::clInfoBk);

  edit->Painted.clear();
  EXPECT_FALSE(businessui::FlashControl(panel)) << "a container answers False";
  EXPECT_EQ(edit->Painted.size(), 6u) << "but its edit flashed";
  EXPECT_FALSE(businessui::FlashControl(label));
  EXPECT_FALSE(businessui::GetFlashOnFocusControl());
  EXPECT_EQ(businessui::ControlTextToPixels(edit, u"Příkaz"), businessui::CFxCtrls::TextToPixels(edit, u"Příkaz"));
}

// The user closes the form while its edit flashes (the close waits in the queue the flash
// processes): the flash ends with the edit, which is not touched again; a panel whose edit's flash
// closes the form goes no further through its children.
TEST_F(CtlFuncTest, AFlashEndsWithTheFormClosedMeanwhile) {
  for (const bool throughPanel : {false, true}) {
    SCOPED_TRACE(throughPanel ? "through its panel" : "the edit itself");
    auto* form = new vcl::TForm(nullptr);
    form->SetBounds(10, 10, 300, 120);
    auto* panel = new qcl::TQvPanel(form);
    panel->SetParent(form);
    panel->SetAlign(vcl::alClient);
    auto* edit = new vcl::TEdit(form);
    edit->SetParent(panel);
    auto* second = new vcl::TEdit(form);
    second->SetParent(panel);
    second->SetTop(30);
    form->Show();
    vcl::Application()->ProcessMessages();
    const vcl::TComponentWatch<vcl::TForm> alive(form);
    form->Release();
    if (throughPanel)
      EXPECT_FALSE(businessui::FlashControl(panel));
    else
      EXPECT_TRUE(businessui::FlashControl(edit));
    EXPECT_FALSE(alive);
  }
}

TEST_F(CtlFuncTest, TextAndCharactersInPixelsOfTheControlsFont) {
  auto* edit = Make<vcl::TEdit>();
  edit->Font()->SetSize(12);
  vcl::TCanvas canvas;
  canvas.Font()->Assign(*edit->Font());
  const Integer average = canvas.FontMetrics().AveCharWidth, widest = canvas.TextWidth(u"W");
  ASSERT_GT(average, 0);
  EXPECT_EQ(businessui::CFxCtrls::TextToPixels(edit, u"Příkaz"), canvas.TextWidth(u"Příkaz") + 1);
  EXPECT_EQ(businessui::CFxCtrls::TextToPixels(nullptr, u"Příkaz"), 0);
  EXPECT_EQ(businessui::CFxCtrls::CharsToPixels(edit, 25, businessui::dtMin), 25 * average);
  EXPECT_EQ(businessui::CFxCtrls::CharsToPixels(edit, 25, businessui::dtAverage),
            25 * average + 2 * canvas.FontMetrics().MaxCharWidth);
  EXPECT_EQ(businessui::CFxCtrls::CharsToPixels(edit, 25, businessui::dtMax), 25 * widest);
  EXPECT_EQ(businessui::CFxCtrls::CharsToPixels(nullptr, 25, businessui::dtMax), 0);
  // A count whose pixels do not fit an integer gives the integer's limit.
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kMin = std::numeric_limits<Integer>::min();
  for (const auto kind : {businessui::dtMin, businessui::dtAverage, businessui::dtMax}) {
    EXPECT_EQ(businessui::CFxCtrls::CharsToPixels(edit, kMax, kind), kMax);
    EXPECT_EQ(businessui::CFxCtrls::CharsToPixels(edit, kMin, kind), kMin);
  }
  // The control's own font counts, not a default one.
  auto* small = Make<vcl::TEdit>();
  small->Font()->SetSize(7);
  EXPECT_LT(businessui::CFxCtrls::CharsToPixels(small, 25, businessui::dtMax),
            businessui::CFxCtrls::CharsToPixels(edit, 25, businessui::dtMax));
}

TEST_F(CtlFuncTest, IsDisplayedWalksUpToTheFormThroughVisibleEnabledActivePages) {
  auto* panel = Make<vcl::TPanel>();
  auto* edit = new vcl::TEdit(FForm);
  edit->SetParent(panel);
  auto* pages = Make<qcl::TQvPageControl>();
  auto* first = new qcl::TQvTabSheet(FForm);
  first->SetPageControl(pages);
  auto* second = new qcl::TQvTabSheet(FForm);
  second->SetPageControl(pages);
  auto* onFirst = new vcl::TEdit(FForm);
  onFirst->SetParent(first);
  auto* onSecond = new vcl::TEdit(FForm);
  onSecond->SetParent(second);
  pages->SetActivePage(first);
  EXPECT_TRUE(businessui::CFxCtrls::IsDisplayed(edit));
  EXPECT_TRUE(businessui::CFxCtrls::IsDisplayed(onFirst));
  EXPECT_FALSE(businessui::CFxCtrls::IsDisplayed(onSecond));  // on a page that is not the active one
  pages->SetActivePage(second);
  EXPECT_TRUE(businessui::CFxCtrls::IsDisplayed(onSecond));
  EXPECT_FALSE(businessui::CFxCtrls::IsDisplayed(onFirst));
  panel->SetEnabled(false);
  EXPECT_FALSE(businessui::CFxCtrls::IsDisplayed(edit));
  panel->SetEnabled(true);
  panel->SetVisible(false);
  EXPECT_FALSE(businessui::CFxCtrls::IsDisplayed(edit));
  panel->SetVisible(true);
  // The form itself is not asked; a control without a form is not displayed.
  FForm->SetEnabled(false);
  EXPECT_TRUE(businessui::CFxCtrls::IsDisplayed(edit));
  vcl::TEdit loose(nullptr);
  EXPECT_FALSE(businessui::CFxCtrls::IsDisplayed(&loose));
  EXPECT_FALSE(businessui::CFxCtrls::IsDisplayed(nullptr));
}

TEST_F(CtlFuncTest, FillComboBoxItemsGivesValuesToBoundOrForcedComboBoxes) {
  auto* combo = Make<qcl::TQCLComboBox>();
  combo->Values()->Add(u"x");
  businessui::FillComboBoxItems(*combo, {u"A", u"B"}, false);
  EXPECT_EQ(combo->Items()->Text(), u"A\r\nB\r\n");
  EXPECT_EQ(combo->Values()->Text(), u"x\r\n");  // unbound and not forced: its values stay
  businessui::FillComboBoxItems(*combo, {u"C", u"D", u"E"}, true);
  EXPECT_EQ(combo->Items()->Text(), u"C\r\nD\r\nE\r\n");
  EXPECT_EQ(combo->Values()->Text(), u"0\r\n1\r\n2\r\n");
  vcl::TDataSource source(FForm);
  auto* bound = Make<qcl::TQCLComboBox>();
  bound->SetDataSource(&source);
  bound->SetDataField(u"Kind");
  businessui::FillComboBoxItems(*bound, {u"A", u"B"}, false);
  EXPECT_EQ(bound->Values()->Text(), u"0\r\n1\r\n");
  // A combo box of the platform's own kind that is no TQCLComboBox keeps its values.
  auto* plain = Make<qcl::TQCLCustComboBox>();
  businessui::FillComboBoxItems(*plain, {u"A"}, true);
  EXPECT_EQ(plain->Items()->Count(), 1);
  EXPECT_EQ(plain->Values()->Count(), 0);
}

TEST_F(CtlFuncTest, FitGridColumnTakesTheFreeWidthOrItsOwn) {
  auto* grid = Make<qvcl::TQVclDBGrid>();
  grid->SetBounds(0, 0, 400, 200);
  grid->SetOptions(grid->Options() | qvcl::dgIndicator | qvcl::dgColLines);
  for (Integer w : {50, 60, 70}) grid->Columns()->Add()->SetWidth(w);
  qvcl::TColumn* last = grid->Columns()->Items(2);
  const Integer client = grid->ClientWidth();
  const Integer others = 10 + 3 + 50 + 60;  // the indicator, three lines and the first two columns
  struct TRow {
    const char* Name;
    Integer Index, Width, Before, Expected;
  } rows[] = {
      // Index -1 and width -1: the last column with its default width takes the free space.
      {"default width, free space", -1, -1, 70, client - 1 - others},
      {"out of range index, given width", 7, 100, 70, client - 1 - others},
      // Exactly one pixel narrower than the client area, or as wide: nothing changes.
      {"one pixel short", 2, client - 1 - others, 33, 33},
      {"exactly as wide", 2, client - others, 33, 33},
      // Wider than the client area: the column takes the given width.
      {"too wide", 2, client, 33, client},
  };
  for (const TRow& r : rows) {
    last->SetWidth(r.Before);
    businessui::FitGridColumnToClientWidth(*grid, r.Index, r.Width);
    EXPECT_EQ(last->Width(), r.Expected) << r.Name;
  }
  // A hidden column counts as -1.
  grid->Columns()->Items(1)->SetVisible(false);
  last->SetWidth(70);
  businessui::FitGridColumnToClientWidth(*grid, 2, 70);
  EXPECT_EQ(last->Width(), client - 1 - (10 + 3 + 50 - 1)) << "hidden column";
  // Widths at the integer's end (a damaged stored layout): the columns' sum does not wrap round
  // into free space that is not there; the column takes the width it is given.
  grid->Columns()->Items(1)->SetVisible(true);
  constexpr Integer kMax = std::numeric_limits<Integer>::max();
  businessui::FitGridColumnToClientWidth(*grid, 2, kMax);
  EXPECT_EQ(last->Width(), kMax) << "the fitted column as wide as an integer goes";
  grid->Columns()->Items(0)->SetWidth(kMax);
  grid->Columns()->Items(1)->SetWidth(kMax);
  businessui::FitGridColumnToClientWidth(*grid, 2, 70);
  EXPECT_EQ(last->Width(), 70) << "two other columns as wide as an integer goes";
}

/// Two monitors side by side: the primary one with a panel at the bottom, a smaller one right of it.
class PlacementTest : public CtlFuncTest {
 protected:
  void SetUp() override {
    FWs.SetMonitors({{TRect{0, 0, 1920, 1080}, TRect{0, 0, 1920, 1040}},
                    {TRect{1920, 0, 3200, 1024}, TRect{1920, 24, 3200, 1024}}});
    CtlFuncTest::SetUp();
  }
};

struct PlacementCase {
  const char* name;
  Integer top, left, width, height, state;
  vcl::TPosition position;
  TRect expected;
  vcl::TWindowState expectedState;
};

TEST_F(PlacementTest, ApplyFormPlacementKeepsTheFormOnThePrimaryWorkArea) {
  constexpr Integer kMax = std::numeric_limits<Integer>::max(), kMin = std::numeric_limits<Integer>::min();
  const PlacementCase cases[] = {
      {"inside", 200, 300, 640, 480, 1, vcl::poDesigned, {300, 200, 940, 680}, vcl::wsNormal},
      {"above the top", -500, 300, 640, 480, 1, vcl::poDesigned, {300, 0, 940, 480}, vcl::wsNormal},
      {"below the bottom", 900, 300, 640, 480, 1, vcl::poDesigned, {300, 560, 940, 1040}, vcl::wsNormal},
      {"right of the edge", 10, 1800, 640, 480, 1, vcl::poDesigned, {1280, 10, 1920, 490}, vcl::wsNormal},
      {"maximized", 10, 20, 640, 480, 3, vcl::poDesigned, {20, 10, 660, 490}, vcl::wsMaximized},
      {"wider than the work area", 0, 0, 2500, 480, 1, vcl::poDesigned, {0, 0, 1920, 480}, vcl::wsMaximized},
      {"centred", 7, 7, 640, 480, 1, vcl::poScreenCenter, {640, 280, 1280, 760}, vcl::wsNormal},
      // The form's own place with the given size; the given place with the form's own size.
      {"default position", 200, 300, 640, 480, 1, vcl::poDefaultPosOnly, {100, 50, 740, 530}, vcl::wsNormal},
      {"default size", 200, 300, 640, 480, 1, vcl::poDefaultSizeOnly, {300, 200, 800, 600}, vcl::wsNormal},
      {"other positions keep the bounds", 200, 300, 640, 480, 1, vcl::poDefault, {100, 50, 600, 450}, vcl::wsNormal},
      {"maximized in place", 200, 300, 640, 480, 3, vcl::poDefault, {100, 50, 600, 450}, vcl::wsMaximized},
      // A stored placement at the integer's ends or with a size below zero still lands on the work area.
      {"top at the end", kMax, 300, 640, 480, 1, vcl::poDesigned, {300, 560, 940, 1040}, vcl::wsNormal},
      {"left at the end", 10, kMax, 640, 480, 1, vcl::poDesigned, {1280, 10, 1920, 490}, vcl::wsNormal},
      {"height at the end", 10, 20, 640, kMax, 1, vcl::poDesigned, {20, 0, 660, 1040}, vcl::wsMaximized},
      {"min width centred", 10, 20, kMin, 480, 1, vcl::poScreenCenter, {710, 280, 1210, 760}, vcl::wsNormal},
      {"size below zero: its own", 10, 20, -640, -480, 1, vcl::poDesigned, {20, 10, 520, 410}, vcl::wsNormal},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    FForm->SetWindowState(vcl::wsNormal);
    FForm->SetBounds(100, 50, 500, 400);
    FForm->SetPosition(c.position);
    businessui::ApplyFormPlacement(*FForm, c.top, c.left, c.width, c.height, c.state);
    EXPECT_EQ(FForm->NormalBounds(), c.expected);
    EXPECT_EQ(FForm->WindowState(), c.expectedState);
  }
}

TEST_F(PlacementTest, AFormOnTheSecondMonitorStaysThereAndIsCentredOnIt) {
  auto* active = new vcl::TForm(nullptr);
  active->SetBounds(2000, 100, 400, 300);
  active->Show();
  FForm->SetPosition(vcl::poDesigned);
  businessui::ApplyFormPlacement(*FForm, 0, 3000, 640, 480, 1);
  EXPECT_EQ(FForm->NormalBounds(), (TRect{2560, 24, 3200, 504}));
  // Centring uses the work area's own origin, not the primary monitor's.
  FForm->SetPosition(vcl::poScreenCenter);
  businessui::ApplyFormPlacement(*FForm, 0, 0, 640, 480, 1);
  EXPECT_EQ(FForm->NormalBounds(), (TRect{2240, 284, 2880, 764}));
  active->Free();
}

// A hidden form takes its place and state without being shown.
TEST_F(PlacementTest, AHiddenFormTakesItsPlacementAndStaysHidden) {
  auto* hidden = new vcl::TForm(nullptr);
  vcl::TScopeExit freeForm([hidden] { hidden->Free(); });
  hidden->SetPosition(vcl::poDesigned);
  businessui::ApplyFormPlacement(*hidden, 100, 200, 640, 480, 1);
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(hidden->NormalBounds(), (TRect{200, 100, 840, 580}));
  EXPECT_EQ(hidden->WindowState(), vcl::wsNormal);
  businessui::ApplyFormPlacement(*hidden, 10, 20, 640, 480, 3);
  EXPECT_FALSE(hidden->Visible());
  EXPECT_EQ(hidden->WindowState(), vcl::wsMaximized);
  EXPECT_EQ(hidden->NormalBounds(), (TRect{20, 10, 660, 490}));
  hidden->Show();
  EXPECT_EQ(hidden->BoundsRect(), (TRect{0, 0, 1920, 1040})) << "shown maximized on the work area";
}

TEST_F(PlacementTest, SavedPlacementComesBackAfterARestart) {
  FForm->SetBounds(150, 120, 700, 500);
  FForm->SetWindowState(vcl::wsMaximized);
  core::TQvParameters params;
  businessui::SaveFormPlacement(*FForm, params);
  EXPECT_EQ(params.ParamAsInteger(u"Left", 0), 150);
  EXPECT_EQ(params.ParamAsInteger(u"State", 0), 3);

  auto* again = new vcl::TForm(nullptr);
  businessui::LoadFormPlacement(*again, params);
  EXPECT_EQ(again->NormalBounds(), (TRect{150, 120, 850, 620}));
  EXPECT_EQ(again->WindowState(), vcl::wsMaximized);
  // Maximized, the form covers the work area of its monitor.
  EXPECT_EQ(again->BoundsRect(), (TRect{0, 0, 1920, 1040}));
  again->Free();

  // An empty tree keeps the form's bounds and makes it normal.
  auto* plain = new vcl::TForm(nullptr);
  plain->SetBounds(10, 20, 300, 200);
  core::TQvParameters empty;
  businessui::LoadFormPlacement(*plain, empty);
  EXPECT_EQ(plain->NormalBounds(), (TRect{10, 20, 310, 220}));
  EXPECT_EQ(plain->WindowState(), vcl::wsNormal);
  plain->Free();
}

// A kept size of no pixels (a damaged entry) keeps the form's own size, as a missing one does; the
// kept place still counts: the form never opens as nothing.
TEST_F(PlacementTest, AKeptSizeOfNoPixelsKeepsTheFormsOwnSize) {
  for (const Integer kept : {0, -50}) {
    SCOPED_TRACE(kept);
    core::TQvParameters params;
    params.GetOrCreateParam(core::dtInteger, u"Left")->SetAsInteger(40);
    params.GetOrCreateParam(core::dtInteger, u"Top")->SetAsInteger(30);
    params.GetOrCreateParam(core::dtInteger, u"Width")->SetAsInteger(kept);
    params.GetOrCreateParam(core::dtInteger, u"Height")->SetAsInteger(kept);
    params.GetOrCreateParam(core::dtInteger, u"State")->SetAsInteger(1);
    auto* form = new vcl::TForm(nullptr);
    vcl::TScopeExit freeForm([form] { form->Free(); });
    form->SetBounds(10, 20, 300, 200);
    businessui::LoadFormPlacement(*form, params);
    EXPECT_EQ(form->NormalBounds(), (TRect{40, 30, 340, 230}));
  }
}

TEST_F(PlacementTest, TheUnitServesTheComponentLibrarysPlacementHooksWhileLoaded) {
  const qcl::TQvFormHooks before = qcl::SetFormHooks({});
  businessui::InitializeCtlFuncUnit();
  ASSERT_NE(qcl::FormHooks().SaveFormPlacement, nullptr);
  FForm->SetBounds(150, 120, 700, 500);
  FForm->SetWindowState(vcl::wsMaximized);
  core::TQvParameters params;
  qcl::FormHooks().SaveFormPlacement(*FForm, params);
  EXPECT_EQ(params.ParamAsInteger(u"Width", 0), 700);
  EXPECT_EQ(params.ParamAsInteger(u"State", 0), 3);
  auto* again = new vcl::TForm(nullptr);
  qcl::FormHooks().LoadFormPlacement(*again, params);
  EXPECT_EQ(again->NormalBounds(), (TRect{150, 120, 850, 620}));
  again->Free();
  businessui::FinalizeCtlFuncUnit();
  EXPECT_EQ(qcl::FormHooks().LoadFormPlacement, nullptr);
  EXPECT_EQ(qcl::FormHooks().SaveFormPlacement, nullptr);
  qcl::SetFormHooks(before);
}

}  // namespace
