// The script editor on the headless window system: completion by keys and by the insight timer,
// parameter hints, the incremental search and the painting of brackets; and the completion list.
#include "scripteditor/ScriptSynEdit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "FormCloser.h"
#include "base/Fields.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/QorvaDoubles.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"
#include "texteditor/SynEditHighlighter.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/Messages.h"
#include "ui/StdCtrls.h"

namespace scriptedit {
namespace {

constexpr const char16_t* kScript =
    u"type\n"                                        // 1
    u"  TBar = class\n"                              // 2
    u"    procedure BarRun;\n"                       // 3
    u"  end;\n"                                      // 4
    u"  TFoo = class(TBar)\n"                        // 5
    u"    function Sum(a: Integer; b: String): Boolean;\n"  // 6
    u"  end;\n"                                      // 7
    u"var obj: TFoo; Counter: Integer;\n"            // 8
    u"procedure Foo(x: Integer; y: String; z: Boolean);\n"  // 9
    u"begin end;\n"                                  // 10
    u"begin\n"                                       // 11
    u"\n"                                            // 12
    u"end.";                                         // 13

class ScriptEditor : public ::testing::Test {
 protected:
  ScriptEditor() { Build(); }
  void Build() {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 500, 300);
    FEd = new TQvSynEdit(FForm);
    FEd->SetParent(FForm);
    FEd->SetBounds(0, 0, 500, 300);
    FEd->SetHighlighter(&FPascal);
    FEd->SetCompletionEnabled(true);
    FEd->SetCodeCompletion(true);
    FEd->SetParamCompletion(true);
    FEd->SetModuleName(u"-loc-");
    FEd->OnFilliSense = TOnFilliSense(this, &ScriptEditor::Fill);
    FEd->Lines().SetText(kScript);
    FForm->Show();
    FEd->SetFocus();
    vcl::Application()->ProcessMessages();
  }
  ~ScriptEditor() override { delete FForm; }
  void Fill(TQvCodeComplForm* AForm) {
    ++FFills;
    AForm->ParseSS(&FEd->Lines(), false, FEd->ModuleName(), true, true);
    AForm->AddReserved();
  }
  void At(Integer AChar, Integer ALine) {
    FEd->SetCaretXY({AChar, ALine});
    vcl::Application()->ProcessMessages();
  }
  void Type(vcl::StringView AText) {
    FWs.TypeText(AText);
    vcl::Application()->ProcessMessages();
  }
  void Press(vcl::Word AKey, vcl::TShiftState AShift = 0) {
    FWs.PressKey(AKey, AShift);
    vcl::Application()->ProcessMessages();
  }
  String Line(Integer ALine) { return FEd->Lines().Strings(ALine - 1); }
  std::vector<String> Rows() {
    std::vector<String> rows;
    auto* items = FEd->CodeCompletionForm()->ListBox()->Items();
    for (Integer i = 0; i < items->Count(); ++i) rows.push_back(items->Strings(i));
    return rows;
  }
  bool ListShowing() { return FEd->CodeCompletionForm()->Visible(); }
  /// Other places for the keyboard: an edit above the editor on its form, and an edit on another
  /// window beside it.
  std::pair<vcl::TEdit*, vcl::TEdit*> OtherPlaces() {
    auto* edit = new vcl::TEdit(FForm);
    edit->SetParent(FForm);
    edit->SetBounds(0, 0, 100, 20);
    FEd->SetBounds(0, 30, 500, 270);
    auto* window = new vcl::TForm(FForm);
    window->SetBounds(520, 0, 200, 100);
    auto* windowEdit = new vcl::TEdit(window);
    windowEdit->SetParent(window);
    windowEdit->SetBounds(0, 0, 100, 20);
    window->Show();
    return {edit, windowEdit};
  }
  /// Opens the list for "Co" on line 4 of the text and paints it: the list's form.
  TQvCodeComplForm* OpenAndPaintList() {
    At(1, 4);
    Type(u"Co");
    Press(vcl::VK_SPACE, vcl::ssCtrl);
    auto* form = FEd->CodeCompletionForm();
    form->ListBox()->Repaint();
    vcl::Application()->ProcessMessages();
    return form;
  }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  synedit::TSynPasSyn FPascal;
  vcl::TForm* FForm;
  TQvSynEdit* FEd;
  int FFills = 0;
};

TEST_F(ScriptEditor, CtrlSpaceOpensTheListAndEnterInsertsTheChosenName) {
  At(1, 12);
  Type(u"Cou");
  Press(vcl::VK_SPACE, vcl::ssCtrl);
  ASSERT_TRUE(ListShowing());
  EXPECT_EQ(Rows(), (std::vector<String>{u"Counter"}));
  EXPECT_EQ(Line(12), u"Cou");  // no blank typed
  EXPECT_EQ(FFills, 1);
  Press(vcl::VK_RETURN);
  EXPECT_FALSE(ListShowing());
  EXPECT_EQ(Line(12), u"Counter");
}

// A read-only editor offers its list, but choosing a row, by a key or a double click, changes
// neither the text nor the caret.
TEST_F(ScriptEditor, ChoosingARowInAReadOnlyEditorChangesNothing) {
  struct TCase {
    const char* Name;
    std::function<void()> Choose;
  };
  const TCase cases[] = {
      {"Enter", [this] { Press(vcl::VK_RETURN); }},
      {"a double click",
       [this] {
         FWs.DoubleClick(FEd->CodeCompletionForm()->ListBox()->Handle(), {20, 5});
         vcl::Application()->ProcessMessages();
       }},
  };
  FEd->Lines().SetStrings(11, u"x := Cou;");
  FEd->SetReadOnly(true);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FEd->SetFocus();
    At(9, 12);
    Press(vcl::VK_SPACE, vcl::ssCtrl);
    ASSERT_TRUE(ListShowing());
    c.Choose();
    EXPECT_EQ(Line(12), u"x := Cou;");
    EXPECT_EQ(FEd->CaretXY(), (synedit::TBufferCoord{9, 12}));
    EXPECT_FALSE(FEd->Modified());
  }
}

TEST_F(ScriptEditor, MembersAfterAQualifierAndTheListFollowsTyping) {
  At(1, 12);
  Type(u"obj.");
  Press(vcl::VK_SPACE, vcl::ssCtrl);
  ASSERT_TRUE(ListShowing());
  EXPECT_EQ(Rows(), (std::vector<String>{u"00Sum", u"01BarRun"}));
  Press(vcl::VK_DOWN);  // the list's own keys do not reach the text
  EXPECT_EQ(FEd->CodeCompletionForm()->ListBox()->ItemIndex(), 1);
  EXPECT_EQ(FEd->CaretXY(), (synedit::TBufferCoord{5, 12}));
  FWs.KeyDown('S');
  FWs.TypeText(u"S");
  FWs.KeyUp('S');
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(Rows(), (std::vector<String>{u"00Sum"}));
  Press(vcl::VK_ESCAPE);
  EXPECT_FALSE(ListShowing());
  EXPECT_EQ(Line(12), u"obj.S");
  Press(vcl::VK_SPACE, vcl::ssCtrl);
  Press(vcl::VK_RETURN);
  EXPECT_EQ(Line(12), u"obj.Sum");
}

TEST_F(ScriptEditor, APauseAfterALetterOpensTheListADigitDoesNot) {
  At(1, 12);
  FWs.KeyDown('1');
  FWs.TypeText(u"1");
  FWs.KeyUp('1');
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(FEd->InsightTimerRunning());
  Press(vcl::VK_BACK);
  FWs.KeyDown('O');
  FWs.TypeText(u"o");
  FWs.KeyUp('O');
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(FEd->InsightTimerRunning());
  FWs.Advance(FEd->ISenceDelay() - 100);
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(ListShowing());
  FWs.Advance(200);
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(ListShowing());
  EXPECT_EQ(Rows(), (std::vector<String>{u"obj", u"of", u"on", u"or"}));
  // A click into the editor hides it.
  FWs.Click(FEd->Handle(), {100, 100});
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(ListShowing());
}

// A pause after a letter opens the list only while the editor still has the keyboard: the user who
// went on to another control or window meanwhile keeps typing there.
TEST_F(ScriptEditor, APauseEndedElsewhereOpensNoListAndLeavesTheKeyboardWhereItWent) {
  const auto places = OtherPlaces();
  vcl::TEdit* const edit = places.first;
  vcl::TEdit* const windowEdit = places.second;
  for (vcl::TEdit* target : {edit, windowEdit}) {
    SCOPED_TRACE(target == edit ? "another control" : "another window");
    FEd->SetFocus();
    At(1, 12);
    FWs.KeyDown('O');
    FWs.TypeText(u"o");
    FWs.KeyUp('O');
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(FEd->InsightTimerRunning());
    FWs.Click(target->Handle(), {5, 5});
    vcl::Application()->ProcessMessages();
    FWs.Advance(FEd->ISenceDelay() + 100);
    vcl::Application()->ProcessMessages();
    EXPECT_FALSE(ListShowing());
    EXPECT_TRUE(target->Focused());
    FEd->Lines().SetStrings(11, u"");
  }
}

TEST_F(ScriptEditor, ParameterHintsMarkTheArgumentBeingTyped) {
  struct Row { const char16_t* Text; Integer Index; };
  const Row rows[] = {
      {u"Foo(1, 2, ", 2},
      {u"Foo(Sum(1, 2), ", 1},
      {u"Foo(", 0},
      {u"obj.Sum(1, ", 1},
  };
  for (const auto& r : rows) {
    FEd->Lines().SetStrings(11, r.Text);
    At(static_cast<Integer>(std::u16string_view(r.Text).size()) + 1, 12);
    FEd->ParamProposal()->ActivateCompletion();
    ASSERT_TRUE(FEd->ParamProposal()->Active()) << vcl::UTF8Encode(r.Text);
    EXPECT_EQ(FEd->ParamProposal()->CurrentIndex(), r.Index) << vcl::UTF8Encode(r.Text);
  }
  EXPECT_EQ(FEd->ParamProposal()->ItemList()->Strings(0), u"(a:Integer; b:String):Boolean");
  // Typing the opening bracket of a call opens the hint.
  FEd->Lines().SetStrings(11, u"");
  At(1, 12);
  Type(u"Foo(");
  EXPECT_TRUE(FEd->ParamProposal()->Active());
  EXPECT_EQ(FEd->ParamProposal()->ItemList()->Strings(0), u"(x:Integer; y:String; z:Boolean)");
}

TEST_F(ScriptEditor, IncrementalSearchSelectsHitsAndEndsOnEscape) {
  At(1, 1);
  Press('E', vcl::ssCtrl);
  EXPECT_TRUE(FEd->IncrementalSearching());
  EXPECT_EQ(FEd->SearchPanel()->Parent(), FForm);
  EXPECT_EQ(FEd->SearchPanel()->Height(), 27);
  Type(u"bar");
  EXPECT_EQ(FEd->SelText(), u"Bar");
  EXPECT_EQ(FEd->BlockBegin(), (synedit::TBufferCoord{4, 2}));
  Type(u"q");  // no hit: the character is dropped
  EXPECT_EQ(FEd->SearchText(), u"bar");
  EXPECT_EQ(FEd->SearchPanel()->SearchText(), u"bar");
  ASSERT_NE(FEd->SearchPanel()->SearchEdit(), nullptr);
  EXPECT_EQ(FEd->SearchPanel()->SearchEdit()->Text(), u"bar");
  Press(0x72);  // F3: the next hit
  EXPECT_EQ(FEd->BlockBegin(), (synedit::TBufferCoord{15, 3}));
  const String before = FEd->Text();
  Press(vcl::VK_ESCAPE);
  EXPECT_FALSE(FEd->IncrementalSearching());
  EXPECT_EQ(FEd->SearchPanel()->Height(), 0);
  EXPECT_EQ(FEd->SearchPanel()->Parent(), nullptr);
  EXPECT_EQ(FEd->Text(), before);
  // Ctrl+F3 resumes with the kept text.
  Press(0x72, vcl::ssCtrl);
  EXPECT_TRUE(FEd->IncrementalSearching());
  EXPECT_EQ(FEd->SearchText(), u"bar");
}

// A host that parses the script anew on every change (to keep the completion current) frees the
// entities the list's rows stand for while the chosen name is being put in: the name still comes.
TEST_F(ScriptEditor, TheChosenNameComesAlsoWhenTheHostParsesAnewOnEachChange) {
  struct THost : vcl::TObject {
    std::function<void()> Parse;
    void Changed(vcl::TObject*) { Parse(); }
  } host;
  host.Parse = [this] { Fill(FEd->CodeCompletionForm()); };
  FEd->OnChange = vcl::TNotifyEvent(&host, &THost::Changed);
  for (bool byMouse : {false, true}) {
    SCOPED_TRACE(byMouse ? "a double click on the row" : "Enter");
    FEd->Lines().SetStrings(11, u"");
    At(1, 12);
    Type(u"Cou");
    Press(vcl::VK_SPACE, vcl::ssCtrl);
    ASSERT_TRUE(ListShowing());
    if (byMouse) {
      FWs.DoubleClick(FEd->CodeCompletionForm()->ListBox()->Handle(), {20, 5});
      vcl::Application()->ProcessMessages();
    } else {
      Press(vcl::VK_RETURN);
    }
    EXPECT_FALSE(ListShowing());
    EXPECT_EQ(Line(12), u"Counter");
  }
}

// A handler of the editor or of its host that closes the form for good, run by the user's key, a
// pause, a click or a choice in the list: what the editor had still to do is left undone.
TEST_F(ScriptEditor, AHandlerThatFreesTheFormEndsTheKeyTheClickOrTheChoice) {
  struct THandlers : vcl::TObject {
    std::function<void()> Free;
    bool Armed = false;
    void Notify(vcl::TObject*) {
      if (Armed) Free();
    }
    void Fill(TQvCodeComplForm*) {
      if (Armed) Free();
    }
    // A host that asks only for the declarations of the text and its units.
    void ParseOnly(TQvCodeComplForm* AForm) { AForm->ParseSS(Lines, false, u"-loc-", true, true); }
    const vcl::TStrings* Lines = nullptr;
    void Press(vcl::TObject*, vcl::Char&) {
      if (Armed) Free();
    }
    void Mouse(vcl::TObject*, vcl::TMouseButton, vcl::TShiftState, vcl::Integer, vcl::Integer) {
      if (Armed) Free();
    }
    void Uses(TQvCodeComplForm*, const String&, vcl::TStrings* AStream) {
      AStream->SetText(u"unit Other;\ninterface\nvar Elsewhere: Integer;\nimplementation\nend.");
      if (Armed) Free();
    }
  } h;
  h.Free = [this] {
    delete FForm;
    FForm = nullptr;
  };
  enum TWatched { kFill, kChange, kKeyPress, kMouseDown, kUses };
  struct Row {
    const char* Name;
    TWatched Watched;
    std::function<void()> Before;  // with the handler not armed yet
    std::function<void()> Act;
  };
  const auto openList = [this] {
    At(1, 12);
    Type(u"Cou");
    Press(vcl::VK_SPACE, vcl::ssCtrl);
    ASSERT_TRUE(ListShowing());
  };
  const auto atLine = [this] { At(1, 12); };
  const Row rows[] = {
      {"OnFilliSense by Ctrl+Space", kFill, atLine, [this] { Press(vcl::VK_SPACE, vcl::ssCtrl); }},
      {"OnFilliSense after a pause", kFill, atLine,
       [this] {
         FWs.KeyDown('O');
         FWs.TypeText(u"o");
         FWs.KeyUp('O');
         vcl::Application()->ProcessMessages();
         FWs.Advance(FEd->ISenceDelay() + 100);
         vcl::Application()->ProcessMessages();
       }},
      // The hint of another name first, so the call's bracket asks for the parser to be filled.
      {"OnFilliSense by the bracket of a call", kFill, [this] {
         At(1, 12);
         Type(u"Sum(");
       },
       [this] { Type(u"Foo("); }},
      {"OnChange by Enter in the list", kChange, openList, [this] { Press(vcl::VK_RETURN); }},
      {"OnChange by a double click on the list", kChange, openList,
       [this] {
         FWs.DoubleClick(FEd->CodeCompletionForm()->ListBox()->Handle(), {20, 5});
         vcl::Application()->ProcessMessages();
       }},
      {"OnKeyPress by a letter", kKeyPress, atLine, [this] { Type(u"a"); }},
      // The host gives the text of a used unit while the list is being filled.
      {"OnGetUsesStreamEvent by Ctrl+Space", kUses,
       [this] {
         FEd->Lines().SetText(u"uses Other;\nvar Counter: Integer;\nbegin\n\nend.");
         At(1, 4);
       },
       [this] { Press(vcl::VK_SPACE, vcl::ssCtrl); }},
      {"OnMouseDown by a click", kMouseDown, openList,
       [this] {
         FWs.Click(FEd->Handle(), {100, 100});
         vcl::Application()->ProcessMessages();
       }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    if (!FForm) Build();
    h.Armed = false;
    switch (r.Watched) {
      case kFill: FEd->OnFilliSense = TOnFilliSense(&h, &THandlers::Fill); break;
      case kChange: FEd->OnChange = vcl::TNotifyEvent(&h, &THandlers::Notify); break;
      case kKeyPress: FEd->OnKeyPress = vcl::TKeyPressEvent(&h, &THandlers::Press); break;
      case kMouseDown: FEd->OnMouseDown = vcl::TMouseEvent(&h, &THandlers::Mouse); break;
      case kUses:
        h.Lines = &FEd->Lines();
        FEd->OnFilliSense = TOnFilliSense(&h, &THandlers::ParseOnly);
        FEd->OnGetUsesStreamEvent = TOnGetUsesStreamEvent(&h, &THandlers::Uses);
        break;
    }
    r.Before();
    h.Armed = true;
    r.Act();
    EXPECT_EQ(FForm, nullptr);
  }
}

// The open list goes when the editor can no longer take what it offers: its form hidden, or the
// keyboard gone to another control or another window (by a click or from code). A click in the
// list itself keeps it open.
TEST_F(ScriptEditor, TheListClosesWhenTheEditorsFormHidesOrTheFocusGoesElsewhere) {
  const auto places = OtherPlaces();
  vcl::TEdit* const edit = places.first;
  vcl::TEdit* const windowEdit = places.second;
  struct TCase {
    const char* Name;
    std::function<void()> Act;
  };
  const std::vector<TCase> cases = {
      {"the editor's form hidden", [this] { FForm->Hide(); }},
      {"a click in another control", [&] { FWs.Click(edit->Handle(), {5, 5}); }},
      {"a click in another window", [&] { FWs.Click(windowEdit->Handle(), {5, 5}); }},
      {"another window focused from code", [&] { windowEdit->SetFocus(); }},
      {"another control focused from code", [&] { edit->SetFocus(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FForm->Show();
    FEd->SetFocus();
    At(1, 12);
    Type(u"Co");
    Press(vcl::VK_SPACE, vcl::ssCtrl);
    ASSERT_TRUE(ListShowing());
    FWs.Advance(1000);  // not the second click of a double click, which would choose the row
    FWs.Click(FEd->CodeCompletionForm()->ListBox()->Handle(), {20, 5});
    vcl::Application()->ProcessMessages();
    ASSERT_TRUE(ListShowing()) << "a click in the list keeps it";
    EXPECT_TRUE(FEd->Focused()) << "and the keyboard with the editor";
    c.Act();
    vcl::Application()->ProcessMessages();
    EXPECT_FALSE(ListShowing());
    FEd->Lines().SetStrings(11, u"");
  }
}

// The list as painted: the current row's kind is black on the highlight, as the rest of that row;
// the other rows show their kind in its own colour.
TEST_F(ScriptEditor, TheCurrentRowOfTheListShowsItsKindInBlack) {
  At(1, 12);
  Type(u"Co");
  Press(vcl::VK_SPACE, vcl::ssCtrl);
  ASSERT_TRUE(ListShowing());
  ASSERT_EQ(Rows(), (std::vector<String>{u"Counter", u"const", u"continue"}));
  const auto painted = [this] {
    FWs.ClearPaintLog();
    FEd->CodeCompletionForm()->ListBox()->Repaint();
    vcl::Application()->ProcessMessages();
    std::string var;
    for (const String& line : FWs.PaintLog()) {
      const std::string text = vcl::StringToUtf8(line);
      if (const size_t at = text.find("\"var\" "); at != std::string::npos) var = text.substr(at);
    }
    return var;
  };
  EXPECT_EQ(painted(), "\"var\" #000000") << "the current row";
  Press(vcl::VK_DOWN);
  EXPECT_EQ(painted(), "\"var\" #0000FF") << "another row";
}

// A row's drawing handler that closes the form for good while the completion list paints: the
// list's paint ends there, its later rows and the freed list left alone.
TEST(CompletionList, ADrawItemHandlerThatFreesTheFormEndsThePaint) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed{&ws};
  vcl::TForm* form = new vcl::TForm(nullptr);
  form->SetBounds(100, 100, 316, 239);
  auto* list = new TQvListBox(form);
  list->SetParent(form);
  list->SetBounds(0, 0, 200, 150);
  for (const char16_t* row : {u"Counter", u"const", u"continue"}) list->Items()->Add(row);
  form->Show();
  vcl::Application()->ProcessMessages();
  mvtest::TFormCloser closer(&form);
  struct TDrawer : vcl::TObject {
    mvtest::TFormCloser* Closer = nullptr;
    void Draw(vcl::TObject*, Integer, const vcl::TRect&, bool) { Closer->Close(); }
  } drawer;
  drawer.Closer = &closer;
  list->OnDrawItem = {&drawer, &TDrawer::Draw};
  list->Repaint();
  vcl::Application()->ProcessMessages();
  EXPECT_EQ(closer.Count, 1);
  EXPECT_EQ(form, nullptr);
  if (form) form->Free();
}

// A row wider than the list widens the pop-up so that the whole row shows inside its frame.
TEST_F(ScriptEditor, TheListWidensToShowItsWidestRowWhole) {
  FEd->Lines().SetText(
      u"procedure CopyEverythingFromHereToThere(AFirstParameterWithALongName: Integer; const ASecond: String);\n"
      u"begin end;\nbegin\n\nend.");
  auto* form = OpenAndPaintList();
  ASSERT_TRUE(ListShowing());
  EXPECT_GT(form->RequiredWidth(), 566) << "the row is wider than the list was";
  EXPECT_GE(form->ListBox()->ClientWidth(), form->RequiredWidth());
}

// Widened for a long row near the screen's right edge, the pop-up moves left to stay on the screen
// (and is never wider than the screen), so the end of the row is seen.
TEST_F(ScriptEditor, AWidenedListStaysOnTheScreen) {
  String params;
  for (int i = 0; i < 12; ++i) params += u"AParameterNumber" + vcl::IntToStr(i) + u": Integer; ";
  FEd->Lines().SetText(u"procedure CopyAll(" + params + u"AName: String);\nbegin end;\nbegin\n\nend.");
  const Integer screen = vcl::Screen()->Width();
  FForm->SetBounds(screen - 520, 0, 500, 300);
  vcl::Application()->ProcessMessages();
  auto* form = OpenAndPaintList();
  ASSERT_TRUE(ListShowing());
  EXPECT_EQ(form->RequiredWidth(), 1000);
  EXPECT_GE(form->Left(), 0);
  EXPECT_LE(form->Left() + form->Width(), screen);
  EXPECT_GE(form->ListBox()->ClientWidth(), std::min<Integer>(form->RequiredWidth(), screen - (form->Width() - form->ListBox()->ClientWidth())));
}

// The search panel stands beside the editor: an editor moved to another parent during a search
// takes it along, so the old parent's going leaves the search whole.
TEST_F(ScriptEditor, TheSearchPanelFollowsTheEditorToAnotherParent) {
  auto* box = new vcl::TPanel(FForm);
  box->SetParent(FForm);
  box->SetBounds(0, 0, 500, 300);
  FEd->SetParent(box);
  FEd->SetFocus();
  At(1, 1);
  Press('E', vcl::ssCtrl);
  Type(u"su");
  ASSERT_EQ(FEd->SearchPanel()->Parent(), box);
  FEd->SetParent(FForm);
  EXPECT_EQ(FEd->SearchPanel()->Parent(), FForm);
  delete box;
  vcl::Application()->ProcessMessages();
  ASSERT_NE(FEd->SearchPanel(), nullptr);
  FEd->SetFocus();
  Type(u"m");
  EXPECT_EQ(FEd->SelText(), u"Sum");
  Press(vcl::VK_ESCAPE);
  EXPECT_EQ(FEd->SearchPanel()->Parent(), nullptr);
  Press('E', vcl::ssCtrl);
  EXPECT_EQ(FEd->SearchPanel()->Parent(), FForm);
}

TEST_F(ScriptEditor, BracketsAroundTheCaretArePaintedInTheBracketColours) {
  FEd->Lines().SetStrings(11, u"x := (1 + 2);");
  const std::string colour = vcl::StringToUtf8(vcl::ColorText(vcl::ColorToRGB(FEd->BracketFG())));
  // How often each bracket is painted in the bracket colour during one repaint.
  auto painted = [&](const std::string& AText) {
    FWs.ClearPaintLog();
    FEd->Repaint();
    vcl::Application()->ProcessMessages();
    int n = 0;
    for (const String& line : FWs.PaintLog())
      if (vcl::StringToUtf8(line).find("\"" + AText + "\" " + colour) != std::string::npos) ++n;
    return n;
  };
  auto extra = [&](const std::string& AText) {
    FEd->SetBracketHighlight(false);
    const int plain = painted(AText);
    FEd->SetBracketHighlight(true);
    return painted(AText) - plain;
  };
  for (Integer caret : {6, 12, 13}) {  // before "(", before ")", after ")"
    At(caret, 12);
    EXPECT_GT(extra("("), 0) << caret;
    EXPECT_GT(extra(")"), 0) << caret;
  }
  At(9, 12);  // no bracket at the caret
  EXPECT_EQ(extra("("), 0);
  FEd->SetSelection({1, 12}, {6, 12});  // nor with a selection
  EXPECT_EQ(extra("("), 0);
}

// A bracket at the caret scrolled out of view to the left is not painted over the gutter's line
// numbers; its partner in view still is.
TEST_F(ScriptEditor, ABracketScrolledOutOfViewIsNotPaintedOverTheGutter) {
  String line = u"(x := 0";
  for (int i = 1; i <= 8; ++i) line += u" + " + vcl::IntToStr(i);
  FEd->Lines().SetStrings(11, line + u");");
  At(1, 12);
  for (int i = 0; i < 2; ++i) FEd->Perform(vcl::WM_HSCROLL, vcl::SB_LINEDOWN, 0);
  vcl::Application()->ProcessMessages();
  ASSERT_EQ(FEd->LeftChar(), 3);
  // The brackets painted left of the text and in view.
  auto painted = [&] {
    FWs.ClearPaintLog();
    FEd->Repaint();
    vcl::Application()->ProcessMessages();
    int left = 0, shown = 0;
    for (const String& entry : FWs.PaintLog()) {
      int x = 0, y = 0;
      char text[8] = {};
      if (std::sscanf(vcl::StringToUtf8(entry).c_str(), "window: Text %d,%d \"%7[^\"]\"", &x, &y, text) != 3) continue;
      if (std::string(text) != "(" && std::string(text) != ")") continue;
      (x < FEd->GutterWidth() ? left : shown) += 1;
    }
    return std::pair{left, shown};
  };
  FEd->SetBracketHighlight(false);
  const auto plain = painted();
  FEd->SetBracketHighlight(true);
  const auto lit = painted();
  EXPECT_EQ(lit.first, plain.first) << "nothing drawn over the gutter";
  EXPECT_EQ(plain.first, 0);
  EXPECT_GT(lit.second, plain.second) << "the partner in view is highlighted";
}

// A handler told of the selection the incremental search makes (OnStatusChange) closes the form
// for good: the typed character or F3 ends without touching the freed editor.
TEST_F(ScriptEditor, AHandlerThatFreesTheFormOnASearchHitEndsTheKey) {
  struct THandlers : vcl::TObject {
    std::function<void()> Free;
    bool Armed = false;
    void Status(vcl::TObject*) {
      if (Armed) Free();
    }
  } h;
  h.Free = [this, &h] {
    h.Armed = false;
    delete FForm;
    FForm = nullptr;
  };
  const struct {
    const char* Name;
    std::function<void()> Act;
  } rows[] = {{"a typed character", [this] { Type(u"r"); }}, {"F3", [this] { Press(0x72); }}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.Name);
    if (!FForm) Build();
    At(1, 1);
    Press('E', vcl::ssCtrl);
    Type(u"ba");
    ASSERT_EQ(FEd->SelText(), u"Ba");
    FEd->OnStatusChange = vcl::TNotifyEvent(&h, &THandlers::Status);
    h.Armed = true;
    r.Act();
    EXPECT_EQ(FForm, nullptr);
  }
}

// ---- the completion list ----

class ComplList : public ::testing::Test {
 protected:
  ComplList() : FForm(new TQvCodeComplForm(nullptr)) {}
  ~ComplList() override { delete FForm; }
  std::vector<TQvComplRowPart> Layout(StringView AFilter, Integer ARow = 0) {
    FForm->CorrrectCompletion(AFilter, u"", u"-loc-", 1);
    // Every character 10 pixels wide.
    return FForm->LayoutRow(ARow, false, 16, [](StringView AS, vcl::Byte) { return static_cast<Integer>(AS.size()) * 10; });
  }
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  TQvCodeComplForm* FForm;
};

TEST_F(ComplList, TheTypedPartOfTheNameIsRed) {
  auto* e = new TSDParEntity(FForm->Parser()->RootEntity());
  e->SetStatementKind(stVar);
  e->SetNameEnt(u"TabControl");
  e->ModuleName = u"-sys-";
  FForm->SetFindFromBegin(false);
  const auto parts = Layout(u"ab");
  ASSERT_TRUE(parts.empty());  // "ab" does not begin the name
  auto* f = new TSDParEntity(FForm->Parser()->RootEntity());
  f->SetStatementKind(stVar);
  f->SetNameEnt(u"AbTab");
  f->ModuleName = u"MyUnit";
  const auto row = Layout(u"ab");
  std::vector<std::pair<String, vcl::TColor>> drawn;
  for (const auto& p : row)
    if (!p.Text.empty()) drawn.emplace_back(p.Text, p.Color);
  EXPECT_EQ(drawn, (std::vector<std::pair<String, vcl::TColor>>{{u"var", vcl::clBlue},
                                                                 {u"Ab", vcl::clRed},
                                                                 {u"Tab", vcl::clWindowText},
                                                                 {u" (MyUnit)", vcl::clGray}}));
  // The caption column is 60 pixels wide after the icon cell.
  EXPECT_EQ(row[0].X, 16 + 8);
  EXPECT_EQ(row[1].X, 16 + 68 + 10 + 1);
}

TEST_F(ComplList, AFilterInsideTheNameIsMarkedWhereItStands) {
  auto* e = new TSDParEntity(FForm->Parser()->RootEntity());
  e->SetStatementKind(stFunction);
  e->SetNameEnt(u"TabControl");
  e->ModuleName = u"-sys-";
  FForm->Parser()->CorrrectCompletion(u"ab", u"", u"", u"-loc-", 1, false, FForm->ListBox()->Items());
  FForm->CorrrectCompletion(u"ab", u"", u"-loc-", 1);  // from the start: the row goes
  EXPECT_EQ(FForm->ListBox()->Count(), 0);
  FForm->ListBox()->Items()->AddObject(u"TabControl", e);
  // Draw the row kept in the list with the filter of the last fill.
  const auto row = FForm->LayoutRow(0, true, 16, [](StringView AS, vcl::Byte) { return static_cast<Integer>(AS.size()) * 10; });
  std::vector<String> texts;
  for (const auto& p : row)
    if (!p.Text.empty()) texts.push_back(p.Text);
  EXPECT_EQ(texts, (std::vector<String>{u"function", u"T", u"ab", u"Control"}));
  // A long row is capped at 1000 pixels.
  e->Param = u"function TabControl(" + String(200, u'x') + u")";
  const auto wide = FForm->LayoutRow(0, true, 16, [](StringView AS, vcl::Byte) { return static_cast<Integer>(AS.size()) * 10; });
  EXPECT_EQ(wide.back().X, 1000);
}

// The company's stored settings of the site: "FilterEx" True lets a filter match inside a name.
class TSettingsCacheDouble : public qorvatest::TCompanyCacheDouble {
 public:
  bool FilterEx = true;
  void LoadProperties(const vcl::String& ASubKey, core::TQvParameters* AParams) override {
    if (ASubKey == u"FilterEx") AParams->NewFromDataType(core::dtBoolean, u"FilterEx")->SetAsBoolean(FilterEx);
  }
};

// A setting stored as text: one that reads as a Boolean counts as that; any other (empty, say)
// counts as the default, and the list is filled all the same.
class TTextSettingsCacheDouble : public qorvatest::TCompanyCacheDouble {
 public:
  String Text;
  void LoadProperties(const vcl::String& ASubKey, core::TQvParameters* AParams) override {
    if (ASubKey == u"FilterEx") AParams->NewFromDataType(core::dtString, u"FilterEx")->SetAsString(Text);
  }
};

TEST_F(ScriptEditor, AFilterExSettingStoredAsTextThatIsNoBooleanCountsAsTheDefault) {
  auto cache = vcl::New<TTextSettingsCacheDouble>();
  auto site = vcl::New<qorvatest::TContextDouble>();
  site->FCompany = vcl::IPtr<core::IQvCompanyCache>(cache.get());
  FEd->CodeCompletionForm()->SetSiteContext(vcl::IPtr<core::IQvContext>(site.get()));
  // What reaches the application from the keys' handlers (it would show it to the user).
  struct TErrors : vcl::TObject {
    std::vector<String> Seen;
    void Heard(vcl::TObject*, const vcl::Exception& E) { Seen.push_back(E.Message()); }
  } errors;
  vcl::Application()->OnException = vcl::TExceptionEvent(&errors, &TErrors::Heard);
  vcl::TScopeExit restore([] { vcl::Application()->OnException = {}; });
  const struct {
    const char16_t* Text;
    bool Rows;  // TFoo and Foo contain "oo"; no name begins with it
  } cases[] = {{u"True", true}, {u"1", true}, {u"False", false}, {u"", false}, {u"ano", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(vcl::StringToUtf8(c.Text));
    cache->Text = c.Text;
    FEd->Lines().SetStrings(11, u"");
    At(1, 12);
    Type(u"oo");
    Press(vcl::VK_SPACE, vcl::ssCtrl);
    EXPECT_EQ(ListShowing(), c.Rows);
    EXPECT_EQ(Line(12), u"oo");
    EXPECT_EQ(errors.Seen, std::vector<String>{});
    errors.Seen.clear();
    Press(vcl::VK_ESCAPE);
  }
}

TEST_F(ComplList, TheSitesFilterExSettingMatchesInsideNames) {
  for (const char16_t* name : {u"TabControl", u"Absolute"}) {
    auto* e = new TSDParEntity(FForm->Parser()->RootEntity());
    e->SetStatementKind(stVar);
    e->SetNameEnt(name);
    e->ModuleName = u"-sys-";
  }
  auto rows = [&] {
    FForm->CorrrectCompletion(u"ab", u"", u"-loc-", 1);
    std::vector<String> out;
    for (Integer i = 0; i < FForm->ListBox()->Count(); ++i) out.push_back(FForm->ListBox()->Items()->Strings(i));
    return out;
  };
  EXPECT_EQ(rows(), std::vector<String>{u"Absolute"}) << "without a site: from the start";
  auto cache = vcl::New<TSettingsCacheDouble>();
  auto site = vcl::New<qorvatest::TContextDouble>();
  site->FCompany = vcl::IPtr<core::IQvCompanyCache>(cache.get());
  FForm->SetSiteContext(vcl::IPtr<core::IQvContext>(site.get()));
  EXPECT_EQ(rows(), (std::vector<String>{u"TabControl", u"Absolute"}));
  cache->FilterEx = false;
  EXPECT_EQ(rows(), std::vector<String>{u"Absolute"});
  FForm->SetSiteContext(nullptr);
}

TEST_F(ComplList, PlacementKeepsTheListOnTheScreen) {
  struct Row { vcl::TPoint In, Out; };
  const Row rows[] = {
      {{800, 100}, {480, 100}},
      {{100, 700}, {100, 444}},
      {{100, 100}, {100, 100}},
  };
  for (const auto& r : rows) {
    const auto at = TQvCodeComplForm::PlaceOnScreen(r.In, 1024, 768);
    EXPECT_EQ(at.X, r.Out.X);
    EXPECT_EQ(at.Y, r.Out.Y);
  }
}

TEST_F(ComplList, KeysOfTheListAndParsingIntoModules) {
  vcl::TStringList lines;
  lines.SetText(u"var Alpha: Integer;\nbegin end.");
  FForm->ParseSS(&lines, false, u"", true, false);
  ASSERT_EQ(FForm->Parser()->RootEntity()->KindPars().size(), 1u);
  EXPECT_EQ(FForm->Parser()->RootEntity()->KindPars()[0]->ModuleName, u"-loc-");
  FForm->AddReserved();
  EXPECT_EQ(FForm->Parser()->RootEntity()->KindPars().size(), 42u);
  struct Done {
    std::vector<String> names;
    void On(vcl::TObject*, TSDParEntity* AE, Integer) { names.push_back(AE->NameEnt()); }
  } done;
  FForm->OnCompletion = TCompletionEvent(&done, &Done::On);
  FForm->CorrrectCompletion(u"al", u"", u"-loc-", 2);
  ASSERT_EQ(FForm->ListBox()->Count(), 1);
  for (vcl::Word key : {vcl::VK_ESCAPE, vcl::VK_TAB, vcl::VK_RETURN}) {
    FForm->ShowList();
    vcl::Word k = key;
    FForm->ListBox()->Perform(vcl::WM_KEYDOWN, key, 0);
    (void)k;
    EXPECT_FALSE(FForm->Visible());
  }
  EXPECT_EQ(done.names, (std::vector<String>{u"Alpha", u"Alpha"}));
  // Appending a module replaces only that module's entities.
  lines.SetText(u"var Beta: Integer;\nbegin end.");
  FForm->ParseSS(&lines, true, u"Other", true, false);
  FForm->ParseSS(&lines, true, u"Other", true, false);
  EXPECT_EQ(FForm->Parser()->RootEntity()->KindPars().size(), 43u);
}

// The rows point at the parser's entities: clearing entities while the list shows takes the rows
// along, so Enter completes nothing instead of handing over a freed entity.
TEST_F(ComplList, ClearingEntitiesTakesTheRowsThatShowThem) {
  const std::pair<const char*, std::function<void(TQvCodeComplForm*)>> clearings[] = {
      {"ClearEntities", [](TQvCodeComplForm* AF) { AF->ClearEntities(u"-loc-"); }},
      {"ClearEntitiesWithoutBasic", [](TQvCodeComplForm* AF) { AF->ClearEntitiesWithoutBasic(); }},
  };
  vcl::TStringList lines;
  lines.SetText(u"var Alpha: Integer;\nbegin end.");
  struct Done {
    std::vector<String> names;
    void On(vcl::TObject*, TSDParEntity* AE, Integer) { names.push_back(AE->NameEnt()); }
  } done;
  FForm->OnCompletion = TCompletionEvent(&done, &Done::On);
  for (const auto& [name, clear] : clearings) {
    FForm->ParseSS(&lines, false, u"", true, false);
    FForm->CorrrectCompletion(u"al", u"", u"-loc-", 2);
    ASSERT_EQ(FForm->ListBox()->Count(), 1) << name;
    FForm->ShowList();
    clear(FForm);
    EXPECT_EQ(FForm->ListBox()->Count(), 0) << name;
    FForm->ListBox()->Perform(vcl::WM_KEYDOWN, vcl::VK_RETURN, 0);
    EXPECT_FALSE(FForm->Visible()) << name;
    // Asked again, at the same place or another, the list offers nothing of what went.
    for (Integer line : {2, 1}) {
      FForm->CorrrectCompletion(u"al", u"", u"-loc-", line);
      EXPECT_EQ(FForm->ListBox()->Count(), 0) << name << " at line " << line;
    }
  }
  EXPECT_TRUE(done.names.empty());
}

// ---- the items of a compiled script ----

class TScriptedThing : public vcl::TObject {
  VCL_CLASS(TScriptedThing, vcl::TObject)
 public:
  vcl::String FCaption;
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Caption", &TScriptedThing::FCaption).Published());
};

const TSDParEntity* Child(const TSDParEntity* AParent, StringView AName) {
  for (const TSDParEntity* e : AParent->KindPars())
    if (e->NameEnt() == AName) return e;
  return nullptr;
}

TEST_F(ComplList, TheItemsOfAScriptAndOfItsParentsBecomeSystemEntities) {
  vcl::PublishFields<TScriptedThing>(TScriptedThing::Fields);
  vcl::TScopeExit unpublish([] { vcl::UnregisterPublished(TScriptedThing::StaticClass()); });
  const script::TfsCallMethodNewEvent nothing = [](vcl::TObject*, vcl::TClass, const vcl::String&,
                                                   script::TfsMethodHelper*) { return vcl::Variant(); };
  script::TfsScript base, program;
  program.SetParent(&base);
  base.AddClass(vcl::TObject::StaticClass(), u"");
  script::TfsClassVariable* cls = base.AddClass(TScriptedThing::StaticClass(), u"TObject");
  cls->AddMethod(u"function Describe(Prefix: string): string", nothing);
  cls->AddConstructor(u"constructor Create(AName: string)", nothing);
  program.AddVariable(u"Total", u"Integer", vcl::Variant(0));
  program.AddMethod(u"procedure Beep", nothing);
  FForm->ReadFromScript(&program);

  const TSDParEntity* root = FForm->Parser()->RootEntity();
  const TSDParEntity* total = Child(root, u"Total");
  ASSERT_NE(total, nullptr);
  EXPECT_EQ(total->StatementKind(), stVar);
  EXPECT_EQ(total->ModuleName, u"-sys-");
  ASSERT_NE(Child(root, u"Beep"), nullptr);
  EXPECT_EQ(Child(root, u"Beep")->StatementKind(), stProcedure);
  const TSDParEntity* thing = Child(root, u"TScriptedThing");
  ASSERT_NE(thing, nullptr);  // the parent script's class, with its members
  EXPECT_EQ(thing->StatementKind(), stClass);
  EXPECT_EQ(thing->TypeEnt, u"TObject");
  const TSDParEntity* describe = Child(thing, u"Describe");
  ASSERT_NE(describe, nullptr);
  EXPECT_EQ(describe->StatementKind(), stFunction);
  EXPECT_EQ(describe->TypeEnt, u"string");
  const TSDParEntity* create = Child(thing, u"Create");
  ASSERT_NE(create, nullptr);
  EXPECT_EQ(create->StatementKind(), stConstructor);
  EXPECT_EQ(create->Param.find(u": Constructor"), String::npos);
}

// The types, enumerations and sets a script registers are offered by the completion as rows of
// their kind, an enumeration or a set showing the names of its values (or its enumeration).
TEST_F(ComplList, TypesEnumerationsAndSetsOfAScriptAreOffered) {
  script::TfsScript host;
  host.AddType(u"TAmount", script::fvtFloat);
  host.AddEnum(u"TShade", u"shLight, shDark");
  host.AddEnumSet(u"TShadows", u"swSoft, swHard");
  host.AddEnumSetEx(u"TShades", u"TShade");
  script::TfsScript program;  // a record type declared by name, an array type written in place
  program.SetParent(&host);
  program.Lines()->SetText(u"type TSpot = record X: Integer end;\nvar Marks: array of Integer;\nbegin end.");
  ASSERT_TRUE(program.Compile()) << vcl::StringToUtf8(program.ErrorMsg());
  FForm->ReadFromScript(&program);
  struct Row {
    const char16_t* Name;
    TSDStatementType Kind;
    const char16_t* Caption;
    const char16_t* Values;
  };
  const Row rows[] = {
      {u"TAmount", stType, u"type", nullptr},
      {u"TShade", stEnum, u"enum", u"shLight, shDark"},
      {u"TShadows", stEnumSet, u"enum set", u"swSoft, swHard"},
      {u"TShades", stEnumSet, u"enum set", u"TShade"},
      {u"TSpot", stType, u"type", nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(r.Name));
    FForm->CorrrectCompletion(r.Name, u"", u"-loc-", 1);
    Integer at = -1;
    for (Integer i = 0; i < FForm->ListBox()->Count(); ++i) {
      auto* e = static_cast<const TSDParEntity*>(FForm->ListBox()->Items()->Objects(i));
      if (e->NameEnt() == r.Name && e->StatementKind() == r.Kind) at = i;
    }
    ASSERT_GE(at, 0) << "no row of its kind";
    std::vector<String> texts;
    for (const auto& p : FForm->LayoutRow(
             at, false, 16, [](StringView AS, vcl::Byte) { return static_cast<Integer>(AS.size()); }))
      if (!p.Text.empty()) texts.push_back(vcl::Trim(p.Text));
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), r.Caption);
    if (r.Values) {
      EXPECT_NE(std::find(texts.begin(), texts.end(), String(r.Values)), texts.end())
          << "the values are shown";
    }
  }
  FForm->CorrrectCompletion(u"", u"", u"-loc-", 1);
  for (Integer i = 0; i < FForm->ListBox()->Count(); ++i)
    EXPECT_EQ(FForm->ListBox()->Items()->Strings(i).find(u'#'), String::npos)
        << "no inner type name is offered";
}

TEST(ComplListBox, KeepsItsSelectedRowsOnlyAcrossANewWindow) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed{&ws};
  std::unique_ptr<vcl::TForm> host(new vcl::TForm(nullptr));
  auto* list = new TQvListBox(host.get());
  list->SetParent(host.get());
  for (int i = 0; i < 6; ++i) list->Items()->Add(u"row " + vcl::IntToStr(i));
  host->Show();
  auto marked = [&] {
    std::vector<Integer> rows;
    for (Integer i = 0; i < list->Count(); ++i)
      if (list->Selected(i)) rows.push_back(i);
    return rows;
  };
  struct {
    const char* what;
    bool multi;
    std::vector<Integer> select;
    std::function<void()> renew;
    std::vector<Integer> after;
  } rows[] = {
      {"recreated, several rows", true, {1, 4, 5}, [&] { list->RecreateWnd(); }, {1, 4, 5}},
      {"recreated, no row", true, {}, [&] { list->RecreateWnd(); }, {}},
      {"destroyed and made again", true, {2}, [&] { list->DestroyHandle(); list->HandleNeeded(); }, {}},
      {"recreated, one selection only", false, {3}, [&] { list->RecreateWnd(); }, {3}},
  };
  for (const auto& r : rows) {
    list->SetMultiSelect(r.multi);
    vcl::Application()->ProcessMessages();
    for (Integer i = 0; i < list->Count(); ++i) list->SetSelected(i, false);
    for (Integer i : r.select) list->SetSelected(i, true);
    const vcl::HWND before = list->Handle();
    r.renew();
    vcl::Application()->ProcessMessages();
    EXPECT_NE(list->Handle(), before) << r.what;
    EXPECT_EQ(marked(), r.after) << r.what;
  }
}

}  // namespace
}  // namespace scriptedit

