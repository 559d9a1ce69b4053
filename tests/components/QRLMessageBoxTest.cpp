// The system message box on the headless window system: its flags, the copy tip, its buttons and
// keys, its owner and the refusal of a process that may not show windows.
#include "components/QRLMessageBox.h"

#include "QclTestSupport.h"
#include "base/ScopeGuard.h"
#include "components/ComponentsTexts.h"
#include "components/QCLDialog.h"
#include "components/QCLScrollBox.h"
#include "ui/Clipbrd.h"

namespace {

using namespace qcltest;
using vcl::Cardinal;

struct TFlagRow {
  core::TMsgDlgType Type;
  core::TMsgDlgButtons Buttons;
  vcl::Integer Default;
  core::TMsgDlgParams Params;
  Cardinal Flags;
};

class QRLMessageBoxFlags : public ::testing::TestWithParam<TFlagRow> {};

TEST_P(QRLMessageBoxFlags, FollowTheSystemsTable) {
  const TFlagRow& r = GetParam();
  EXPECT_EQ(qcl::QRLMessageBox::Flags(r.Type, r.Buttons, r.Default, r.Params), r.Flags);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QRLMessageBoxFlags,
    ::testing::Values(TFlagRow{core::mdError, core::mdbOk, 0, 0, 0x10}, TFlagRow{core::mdStop, core::mdbOkCancel, 1, 0, 0x11},
                      TFlagRow{core::mdWarning, core::mdbRetryCancel, 2, 0, 0x135},
                      TFlagRow{core::mdExclamation, core::mdbYesNo, 3, 0, 0x234},
                      TFlagRow{core::mdConfirm, core::mdbYesNoCancel, 4, core::mdpHelp, 0x4323},
                      TFlagRow{core::mdInformation, core::mdbYesYesAllCancel, 5, core::mdpSystemModal, 0x1043},
                      TFlagRow{core::mdInformation, core::mdbAbortRetryIgnore, 0, 0, 0x42}));

TEST(QRLMessageBoxText, ErrorsGetTheCopyTipAfterOneEmptyLine) {
  const std::string tip = "Tip: Víte, že text hlášení je možné zkopírovat do schránky pomocí Ctrl+C?";
  EXPECT_EQ(U8(qcl::QRLMessageBox::TextWithTip(core::mdError, u"Chyba\r\n")), "Chyba\r\n\r\n" + tip);
  EXPECT_EQ(U8(qcl::QRLMessageBox::TextWithTip(core::mdStop, u"Chyba")), "Chyba\r\n\r\n" + tip);
  EXPECT_EQ(U8(qcl::QRLMessageBox::TextWithTip(core::mdWarning, u"Pozor")), "Pozor");
}

// Keeps the system box that became active, with what it showed.
struct TBoxSpy : vcl::TObject {
  qcl::TQRLMessageBoxForm* Box = nullptr;
  std::vector<std::string> Captions;
  std::string Caption, Text;
  bool TopMost = false;
  vcl::TPoint Centre;
  void ActiveFormChanged(vcl::TObject*) {
    auto* box = dynamic_cast<qcl::TQRLMessageBoxForm*>(vcl::Screen()->ActiveCustomForm());
    if (!box || box == Box) return;
    Box = box;
    Captions.clear();
    for (vcl::TButton* b : box->Buttons()) Captions.push_back(U8(b->Caption()));
    Caption = U8(box->Caption());
    Text = U8(box->Text());
    TopMost = (vcl::GetExStyle(box->Handle()) & vcl::WS_EX_TOPMOST) != 0;
    const vcl::TRect r = box->BoundsRect();
    Centre = {(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
};

class QRLMessageBoxTest : public QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&FSpy, &TBoxSpy::ActiveFormChanged);
  }
  void TearDown() override {
    vcl::Screen()->OnActiveFormChange = {};
    QclFixture::TearDown();
  }
  vcl::Integer Show(core::TMsgDlgButtons AButtons, vcl::Integer ADefault = 0, vcl::TCustomForm* AParent = nullptr) {
    FSpy.Box = nullptr;
    return qcl::QRLMessageBox::Show(u"Dotaz", u"Pokračovat?", core::mdConfirm, AButtons, ADefault, 0, false, AParent);
  }
  TBoxSpy FSpy;
};

struct TKeyRow {
  const char* What;
  core::TMsgDlgButtons Buttons;
  vcl::Integer Default;
  std::vector<vcl::Word> Keys;
  vcl::Integer Result;
};

TEST_F(QRLMessageBoxTest, ButtonsAndKeysAnswerTheSystemsIdentifiers) {
  const TKeyRow rows[] = {
      {"Enter on OK", core::mdbOk, 0, {vcl::VK_RETURN}, qcl::IDOK},
      {"Escape on a single OK", core::mdbOk, 0, {vcl::VK_ESCAPE}, qcl::IDOK},
      {"Escape cancels", core::mdbOkCancel, 0, {vcl::VK_ESCAPE}, qcl::IDCANCEL},
      {"Escape does nothing without Cancel", core::mdbYesNo, 0, {vcl::VK_ESCAPE, vcl::VK_RETURN}, qcl::IDYES},
      {"the second button is the default", core::mdbYesNo, 2, {vcl::VK_RETURN}, qcl::IDNO},
      {"a default past the buttons is the first", core::mdbRetryCancel, 4, {vcl::VK_RETURN}, qcl::IDRETRY},
      {"Ano vše answers No", core::mdbYesYesAllCancel, 0, {vcl::VK_TAB, vcl::VK_SPACE}, qcl::IDNO},
      {"the third of abort, retry, ignore", core::mdbAbortRetryIgnore, 3, {vcl::VK_RETURN}, qcl::IDIGNORE},
  };
  for (const TKeyRow& row : rows) {
    SCOPED_TRACE(row.What);
    for (vcl::Word key : row.Keys) FWs.PressKey(key);
    EXPECT_EQ(Show(row.Buttons, row.Default), row.Result);
  }
  FWs.PressKey(vcl::VK_RETURN);
  Show(core::mdbYesYesAllCancel);
  EXPECT_EQ(FSpy.Captions, (std::vector<std::string>{"Ano", "Ano vše", "Přerušit"}));
  FWs.PressKey(vcl::VK_RETURN);
  Show(core::mdbYesNoCancel);
  EXPECT_EQ(FSpy.Captions, (std::vector<std::string>{"&Ano", "&Ne", "Storno"}));
}

// The box stands on the work area with its buttons painted inside it, where a click reaches them:
// a short text and one taller than the screen, whose lines scroll from the first one on.
TEST_F(QRLMessageBoxTest, TheButtonsShowAndAnswerAClickAlsoUnderATextTallerThanTheScreen) {
  std::u16string tall;
  for (int i = 1; i <= 400; ++i) tall += u"Řádek " + vcl::IntToStr(i) + u" protokolu chyby\r\n";
  for (const std::u16string& text : {std::u16string(u"Pokračovat?"), tall}) {
    SCOPED_TRACE(text.size());
    Later([&] {
      auto* box = Shown<qcl::TQRLMessageBoxForm>();
      ASSERT_NE(box, nullptr);
      const vcl::TRect work = vcl::Screen()->WorkAreaRect();
      const vcl::TRect bounds = box->BoundsRect();
      EXPECT_TRUE(bounds.Top >= work.Top && bounds.Bottom <= work.Bottom) << bounds.Top << ".." << bounds.Bottom;
      vcl::TButton* no = box->Buttons()[1];
      EXPECT_LE(no->Top() + no->Height(), box->ClientHeight());
      // The button's face is painted on the box (nothing is painted outside its client area).
      EXPECT_EQ(FWs.PixelAt(no->Handle(), {no->Width() / 2, 3}), vcl::ColorToRGB(vcl::clBtnFace));
      if (text.size() > 100) {
        qcl::TQCLScrollBox* scroll = nullptr;
        for (vcl::Integer i = 0; i < box->ComponentCount() && !scroll; ++i)
          scroll = dynamic_cast<qcl::TQCLScrollBox*>(box->Components(i));
        ASSERT_NE(scroll, nullptr);
        EXPECT_EQ(scroll->Position(), 0) << "the text starts at its first line";
        EXPECT_GT(scroll->ContentHeight(), scroll->ClientHeight());
      }
      FWs.Click(no->Handle(), {10, 10});
    });
    EXPECT_EQ(qcl::QRLMessageBox::Show(u"Dotaz", text, core::mdConfirm, core::mdbYesNo, 0, 0, false, nullptr),
              qcl::IDNO);
  }
}

TEST_F(QRLMessageBoxTest, CtrlCCopiesTheBox) {
  FWs.PressKey('C', vcl::ssCtrl);
  FWs.PressKey(vcl::VK_RETURN);
  Show(core::mdbOkCancel);
  const std::string dashes(27, '-');
  EXPECT_EQ(U8(vcl::Clipboard()->AsText()),
            dashes + "\r\nDotaz\r\n" + dashes + "\r\nPokračovat?\r\n" + dashes + "\r\nOK   Storno   \r\n" + dashes + "\r\n");
}

TEST_F(QRLMessageBoxTest, TheOwnerIsTheActiveFormOrNoneAndTopMostOnRequest) {
  vcl::TForm main(nullptr);
  main.SetBounds(400, 300, 300, 200);
  main.Show();
  vcl::Application()->ProcessMessages();
  FWs.PressKey(vcl::VK_RETURN);
  Show(core::mdbOk);
  EXPECT_NEAR(FSpy.Centre.X, 550, 1);  // centred over the active form (an odd size halves down)
  EXPECT_NEAR(FSpy.Centre.Y, 400, 1);
  EXPECT_FALSE(FSpy.TopMost);

  FWs.PressKey(vcl::VK_RETURN);
  Show(core::mdbOk, 0, qcl::ShowTopMostFormParent);
  EXPECT_TRUE(FSpy.TopMost);
  EXPECT_NE(FSpy.Centre.X, 550);  // no owner: centred on the screen
}

// With two monitors the box opens where the user works: over an owner standing on another form
// (its place counted on the screen, not in its container), and on the active form's monitor when
// the owner cannot be seen or none is asked for.
TEST_F(QRLMessageBoxTest, TheBoxOpensOnTheMonitorTheUserWorksOn) {
  FWs.SetMonitors({{vcl::TRect{0, 0, 1920, 1080}, vcl::TRect{0, 0, 1920, 1040}},
                   {vcl::TRect{1920, 0, 3840, 1080}, vcl::TRect{1920, 0, 3840, 1040}}});
  const vcl::TRect second{1920, 0, 3840, 1040};
  TFormInsideForm forms(vcl::Bounds(2400, 300, 400, 300), vcl::Bounds(20, 20, 200, 150));
  vcl::TForm& main = forms.Outer;
  vcl::TForm& inner = forms.Inner;
  vcl::TForm hidden(nullptr);
  hidden.SetBounds(50, 50, 200, 150);
  struct TRow {
    const char* What;
    vcl::TCustomForm* Parent;
  };
  for (const TRow& row : {TRow{"a form standing on another", &inner}, TRow{"a hidden form", &hidden},
                          TRow{"top-most", qcl::ShowTopMostFormParent},
                          TRow{"without popup parent", qcl::ShowWithoutPopupFormParent}}) {
    SCOPED_TRACE(row.What);
    main.SetFocus();
    vcl::Application()->ProcessMessages();
    FWs.PressKey(vcl::VK_RETURN);
    Show(core::mdbOk, 0, row.Parent);
    ASSERT_NE(FSpy.Box, nullptr);
    EXPECT_TRUE(second.Contains(FSpy.Centre)) << FSpy.Centre.X << "," << FSpy.Centre.Y;
    if (row.Parent == &inner) {
      // Centred over the inner form's place on the screen.
      const vcl::TPoint origin = forms.Host->ClientToScreen({20, 20});
      EXPECT_NEAR(FSpy.Centre.X, origin.X + 100, 1);
      EXPECT_NEAR(FSpy.Centre.Y, origin.Y + 75, 1);
    }
  }
}

TEST_F(QRLMessageBoxTest, ANonInteractiveProcessIsRefusedBeforeAnyWindowOrBeep) {
  FInteractive->SetToNonInteractive();
  const size_t events = FWs.WindowEvents().size();
  const Cardinal beeps = qcl::QRLMessageBox::BeepCount();
  EXPECT_THROW(qcl::QRLMessageBox::Show(u"C", u"T", core::mdError, core::mdbOk, 0, 0, true, nullptr),
               project::ECannotShowWindow);
  EXPECT_EQ(FWs.WindowEvents().size(), events);
  EXPECT_EQ(qcl::QRLMessageBox::BeepCount(), beeps);
}

TEST_F(QRLMessageBoxTest, AWorkersBoxShowsOnTheMainThreadAndItsIdentifierReachesTheWorker) {
  FWs.PressKey(vcl::VK_TAB);
  FWs.PressKey(vcl::VK_SPACE);  // Ano vše
  vcl::Integer answer = 0;
  FSpy.Box = nullptr;
  EXPECT_EQ(RunOnServedWorker([&] {
              answer = qcl::QRLMessageBox::Show(u"Dotaz", u"Přepsat?", core::mdConfirm, core::mdbYesYesAllCancel, 0,
                                                0, false, nullptr);
            }),
            "");
  EXPECT_EQ(answer, qcl::IDNO);
  EXPECT_EQ(FSpy.Captions, (std::vector<std::string>{"Ano", "Ano vše", "Přerušit"}));
}

// The box shows its text as it is: an "&" is no accelerator mark there, and the copy keeps it once.
TEST_F(QRLMessageBoxTest, AnAmpersandOfTheTextShowsAsItIs) {
  std::vector<std::string> painted;
  Later([&] {
    auto* box = Shown<qcl::TQRLMessageBoxForm>();
    ASSERT_NE(box, nullptr);
    FWs.ClearPaintLog();
    box->Repaint();
    for (const vcl::String& l : FWs.PaintLog())
      if (U8(l).find(": Text ") != std::string::npos) painted.push_back(U8(l));
    FWs.PressKey('C', vcl::ssCtrl);
    FWs.PressKey(vcl::VK_RETURN);
  });
  EXPECT_EQ(qcl::QRLMessageBox::Show(u"Dotaz", u"Odeslat platby firmy Novák & syn?", core::mdConfirm,
                                     core::mdbOk, 0, 0, false, nullptr),
            qcl::IDOK);
  EXPECT_TRUE(std::any_of(painted.begin(), painted.end(), [](const std::string& ALine) {
    return ALine.find("\"Odeslat platby firmy Novák & syn?\"") != std::string::npos;
  })) << ::testing::PrintToString(painted);
  EXPECT_NE(U8(vcl::Clipboard()->AsText()).find("\r\nOdeslat platby firmy Novák & syn?\r\n"),
            std::string::npos);
}

TEST_F(QRLMessageBoxTest, SimpleAndFormattedMessages) {
  vcl::Application()->SetTitle(u"Mirvane");
  const Cardinal beeps = qcl::QRLMessageBox::BeepCount();
  FWs.PressKey(vcl::VK_RETURN);
  EXPECT_EQ(qcl::QRLMessageBox::ShowSimpleMessage(u"Hotovo.", nullptr), qcl::IDOK);
  EXPECT_EQ(FSpy.Caption, "Mirvane");
  EXPECT_EQ(FSpy.Text, "Hotovo.");
  // The first box is freed: the second may well be made at its address, which the spy would take for
  // the box it has already seen.
  FSpy.Box = nullptr;
  FWs.PressKey(vcl::VK_RETURN);
  EXPECT_EQ(qcl::QRLMessageBox::ShowFmt(u"Chyba", u"Soubor %s nelze načíst.", {vcl::String(u"a.txt")}, core::mdError,
                                        core::mdbOk, 0, 0, true, nullptr),
            qcl::IDOK);
  EXPECT_EQ(FSpy.Text.substr(0, 35), "Soubor a.txt nelze načíst.\r\n\r\nTip");
  EXPECT_EQ(qcl::QRLMessageBox::BeepCount(), beeps + 1);
}

// A word wider than the box's text (a long path in an error) is broken where the line is full, as
// the system's box does: all of it shows inside the box; the box's text and its copy keep it whole.
TEST_F(QRLMessageBoxTest, ALongWordIsBrokenInsideTheBoxAndCopiedWhole) {
  const std::u16string path =
      u"/home/uzivatel/Dokumenty/Banka/Vypisy/2026/prosinec/" + std::u16string(120, u'x') + u".gpc";
  const std::u16string text = u"Soubor " + path + u"\r\nnelze načíst.";
  Later([&] {
    auto* box = Shown<qcl::TQRLMessageBoxForm>();
    ASSERT_NE(box, nullptr);
    vcl::TLabel* label = nullptr;
    for (vcl::Integer i = 0; i < box->ComponentCount(); ++i)
      if (auto* l = dynamic_cast<vcl::TLabel*>(box->Components(i))) label = l;
    ASSERT_NE(label, nullptr);
    EXPECT_LE(label->Left() + label->Width(), box->ClientWidth());
    FWs.ClearPaintLog();
    box->Repaint();
    vcl::TCanvas measure;
    measure.Font()->Assign(*label->Font());
    std::u16string joined;
    for (const vcl::String& l : FWs.PaintLog()) {
      const std::string line = U8(l);
      const size_t at = line.find(": Text ");
      if (at == std::string::npos || line.find('"') == std::string::npos) continue;
      const vcl::String shown = vcl::Utf8ToString(line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1));
      if (shown.find(u"xxx") == vcl::String::npos) continue;
      EXPECT_LE(measure.TextWidth(shown), label->Width()) << line;
      joined += shown;
    }
    EXPECT_NE(joined.find(std::u16string(120, u'x') + u".gpc"), std::u16string::npos) << "all of the path shows";
    EXPECT_EQ(box->Text(), vcl::String(text) + u"\r\n\r\n" + qcl::SMessageCopyTip);
    FWs.PressKey('C', vcl::ssCtrl);
    FWs.PressKey(vcl::VK_RETURN);
  });
  qcl::QRLMessageBox::Show(u"Chyba", text, core::mdError, core::mdbOk, 0, 0, false, nullptr);
  EXPECT_NE(vcl::Clipboard()->AsText().find(path), vcl::String::npos);
}

}  // namespace

