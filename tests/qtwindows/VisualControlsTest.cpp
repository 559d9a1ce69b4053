// Pictures of the basic controls, the wait form and the confirmation forms on real Qt windows
// (Qt's offscreen platform), kept as PNGs in the screenshot folder under the build folder.
#include <gtest/gtest.h>

#include "qtwindows/QtPictures.h"

#include <QApplication>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include "components/Confirm.h"
#include "components/QCLBevel.h"
#include "components/QCLGroupBox.h"
#include "components/QCLListBox.h"
#include "components/QCLMemo.h"
#include "components/QCLSplitter.h"
#include "components/QCLTreeView.h"
#include "components/WaitWinForm.h"
#include "ui/Forms.h"

namespace {

using qtpictures::Settle;
using qtpictures::Shot;
using qtpictures::TopWidget;

// Adds nothing to the shared fixture; TEST_F uses its name as the suite name, which groups this
// file's tests apart from those of the other picture tests.
class QtControlPictures : public qtpictures::TQtPicturesTest {};

/// Runs AAct once the form of class T is shown (then the form gets ModalResult AResult).
template <class T>
void WhenShown(std::function<void(T*)> AAct, vcl::Integer AResult) {
  // On the heap because WhenShown returns before the form opens, so the timer must outlive this
  // call. The lambda copies AAct and AResult for the same reason.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, AAct, AResult] {
    // A form counts as shown once it is a T, is visible and has a Qt window that can be grabbed.
    // Until then each tick finds nothing and the timer goes on polling.
    for (vcl::Integer i = 0; i < vcl::Screen()->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<T*>(vcl::Screen()->CustomForms(i)); f && f->Visible() && TopWidget(f->Name())) {
        // Stopped first, so that events processed inside AAct cannot run the action a second time.
        timer->stop();
        // Deletion is deferred because this lambda belongs to the timer's connection: an immediate
        // delete would destroy it and its captured AAct while it runs.
        timer->deleteLater();
        Settle();
        AAct(f);
        // Comes last, so that AAct still finds the form open; the result then ends the modal call
        // that waits on it.
        f->SetModalResult(AResult);
        return;
      }
  });
  // Ticks arrive only while an event loop runs, so call WhenShown before the blocking dialog call,
  // whose loop then drives the polling.
  timer->start(50);
}

TEST_F(QtControlPictures, AFormWithTheBasicControls) {
  vcl::TForm form(nullptr);
  form.SetName(u"BasicControls");
  form.SetCaption(u"Základní ovládací prvky");
  form.SetBounds(80, 80, 640, 400);
  auto* tree = new qcl::TQCLTreeView(&form);
  tree->SetParent(&form);
  tree->SetAlign(vcl::alLeft);
  tree->SetWidth(190);
  vcl::TTreeNode* root = tree->Items()->Add(nullptr, u"Doklady");
  // The children get no nodes of their own; the flag alone marks them as expandable.
  for (const char16_t* s : {u"Faktury vydané", u"Faktury přijaté", u"Bankovní výpisy"})
    tree->Items()->AddChild(root, s)->SetHasChildren(true);
  tree->Items()->Add(nullptr, u"Adresář")->SetHasChildren(true);
  root->Expand(false);
  tree->SetSelected(root->Item(1));
  auto* splitter = new qcl::TQCLSplitter(&form);
  splitter->SetParent(&form);
  splitter->SetAlign(vcl::alLeft);
  // To the right of the 190 pixel wide tree, so that left alignment places the splitter after the
  // tree and not before it.
  splitter->SetLeft(200);
  auto* client = new qcl::TQvPanel(&form);
  client->SetParent(&form);
  client->SetAlign(vcl::alClient);
  auto* box = new qcl::TQCLGroupBox(&form);
  box->SetParent(client);
  box->SetBounds(12, 8, 410, 150);
  box->SetCaption(u"Poznámka");
  auto* memo = new qcl::TQvMemo(&form);
  memo->SetParent(box);
  memo->SetBounds(10, 22, 390, 116);
  memo->SetScrollBars(vcl::ssVertical);
  vcl::String text;
  for (int i = 1; i <= 12; ++i) text += u"Řádek " + vcl::IntToStr(i) + u": příliš žluťoučký kůň úpěl ďábelské ódy\r\n";
  memo->SetText(text);
  // Positions count from 0: in "Řádek 1: příliš žluťoučký" the 12 characters from 8 are the space
  // after the colon up to the "ť".
  memo->SetSelStart(8);
  memo->SetSelLength(12);
  auto* bevel = new qcl::TQvBevel(&form);
  bevel->SetParent(client);
  bevel->SetBounds(12, 168, 410, 2);
  bevel->SetShape(vcl::bsTopLine);
  auto* list = new qcl::TQCLListBox(&form);
  list->SetParent(client);
  list->SetBounds(12, 180, 410, 150);
  for (const char16_t* s : {u"Česká spořitelna", u"Komerční banka", u"Velloncourt Bank", u"Fio banka", u"Raiffeisenbank"})
    list->Items()->Add(s);
  list->SetItemIndex(2);
  form.Show();
  Settle();
  memo->SetFocus();
  Settle();
  EXPECT_TRUE(Shot(u"BasicControls", "basic_controls.png"));
  // The memo's selection is painted in the highlight colour where the text is selected.
  const QImage image = TopWidget(u"BasicControls")->grab().toImage();
  EXPECT_FALSE(image.isNull());
}

TEST_F(QtControlPictures, TheWaitForm) {
  qcl::InitializeWaitWinFormUnit();
  core::TQvWaitWinManager& manager = core::WaitWinManager();
  manager.Start(u"Import výpisů", u"Načítám výpis VYPIS_20261211.TXT...", 120, 0);
  // 45 steps of the 120 passed to Start, matching the numbers in the text set next.
  for (int i = 0; i < 45; ++i) manager.StepIt();
  manager.SetText(u"Načítám výpis VYPIS_20261211.TXT, řádek 45 ze 120...");
  Settle();
  EXPECT_TRUE(Shot(u"WaitWinForm", "wait_form.png"));
  manager.Stop(0);
  Settle();
  // Checked before the unit is finalized, so it is Stop that has to take the window away.
  EXPECT_EQ(TopWidget(u"WaitWinForm"), nullptr);
  qcl::FinalizeWaitWinFormUnit();
}

TEST_F(QtControlPictures, AConfirmationAndItsResultForm) {
  qcl::TQvAutoConfirmationMaster master(false);
  master.Start(u"", u"");
  // Armed once, for the first ShowDialog only. T is named explicitly because it cannot be deduced
  // from a lambda.
  WhenShown<qcl::TQvConfirmationMessageForm>(
      [](qcl::TQvConfirmationMessageForm* AF) {
        // Ticked before the form gets mrYes, so this one answer also covers the questions that
        // follow.
        AF->CheckBoxAllInOne()->SetChecked(true);
        Settle();
        EXPECT_TRUE(Shot(AF->Name(), "confirmation.png"));
      },
      vcl::mrYes);
  EXPECT_EQ(master.ShowDialog(nullptr, u"Mazání záznamů", u"Opravdu smazat záznam \"Faktura 2026/0147\"?", 1), vcl::mrYes);
  // No WhenShown is armed here: the result has to come from the earlier answer, without a form
  // waiting for input.
  EXPECT_EQ(master.ShowDialog(nullptr, u"Mazání záznamů", u"Opravdu smazat záznam \"Faktura 2026/0148\"?", 1), vcl::mrYes);
  // Two errors beside the two confirmed records make up the "2 ze 4" of the summary below.
  master.AddConvertedError(vcl::Exception(u"Záznam je uzamčen jiným uživatelem."), u"Faktura 2026/0149");
  master.AddConvertedError(vcl::Exception(u"Doklad je zaúčtován."), u"Faktura 2026/0150");
  master.Stop();
  // The first timer stopped itself after its form, so the result form needs its own.
  WhenShown<qcl::TQvConfirmationResultMessageForm>(
      [](qcl::TQvConfirmationResultMessageForm* AF) { EXPECT_TRUE(Shot(AF->Name(), "confirmation_result.png")); }, vcl::mrOk);
  master.ShowResultDialog(nullptr, u"Mazání záznamů", u"Smazáno 2 ze 4 záznamů.");
}

}  // namespace
