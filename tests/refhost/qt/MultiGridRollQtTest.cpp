// The multi-grid's roll column over the reference host's banks on the Qt window plugin (offscreen),
// on a site form: typed "08" shows the suggestions under the cell; the cell's button docks the
// banks' roll into a site-container form, and the row chosen there reaches the column later as
// message 1690 and is written into the record. Pictures under the build folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QWidget>

#include "QtTestSupport.h"
#include "base/Utf.h"
#include "businessui/MenuMerger.h"
#include "businessui/QvMultiGridEdit.h"
#include "businessui/QvMultiGridRollColumns.h"
#include "businessui/QvShowRoll.h"
#include "businessui/RollForms.h"
#include "businessui/SiteContainerForm.h"
#include "businessui/SiteRequests.h"
#include "components/CmplQorva.h"
#include "memdata/RxMemDS.h"
#include "refhost/RefContext.h"
#include "refhost/RefRoll.h"
#include "refhost/RefRollSite.h"
#include "runtime/QRLGuid.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/ListView.h"
#include "ui/WindowSystem.h"

namespace {

using namespace vcl;
using namespace businessui;

// Reported by the active-site service as the site that asks for the roll; the test itself never
// compares anything with this value.
const TGUID kAsking = GuidOf("{A5C1D2E3-0000-4000-8000-0000000000A1}");

// Runs the message loop for at least AMilliseconds. With the default 0 the body runs once, as
// elapsed() is never below 0, and the call after the loop makes a second pass; Pump(900) polls
// about every 10 ms, so timers that come due in that time can fire.
void Pump(int AMilliseconds = 0) {
  QElapsedTimer clock;
  clock.start();
  do {
    Application()->ProcessMessages();
    // Sleeps between passes only when there is time to wait out; otherwise the loop would keep a
    // processor busy until the time is up.
    if (AMilliseconds) QThread::msleep(10);
  } while (clock.elapsed() < AMilliseconds);
  // Handles what came due during the last sleep, so that a check after Pump sees its effect.
  Application()->ProcessMessages();
}

// Pumps after the key, so its consequences are in place before the next key or check. AText is the
// character the key types; Escape and Return are sent without one.
void Key(QWidget* AWidget, int AKey, const QString& AText = {}) {
  qttest::Key(AWidget, AKey, AText);
  Pump();
}

/// The form and, over it at their places, the other visible top-level windows: what the screen shows.
QImage Screen(QWidget* AForm) {
  QImage image = AForm->grab().toImage();
  // Grows below to the rectangle, in screen coordinates, that covers every visible window. A form
  // at (40, 40) of 620 x 300 and a docked one at (480, 120) of 460 x 320 give, frames left aside,
  // 900 x 400 from (40, 40).
  QRect all(AForm->mapToGlobal(QPoint(0, 0)), image.size());
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != AForm && w->isVisible()) all = all.united(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
  QImage shot(all.size(), QImage::Format_ARGB32);
  // A new QImage has undefined pixels, so the places no window covers need a colour of their own.
  shot.fill(QColor(0x3a, 0x6e, 0xa5));
  QPainter painter(&shot);
  // Drawn first, so that the other windows lie over it. Subtracting the corner of the whole
  // rectangle turns screen coordinates into picture coordinates, also when a window reaches
  // further left or up than the form.
  painter.drawImage(AForm->mapToGlobal(QPoint(0, 0)) - all.topLeft(), image);
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != AForm && w->isVisible()) painter.drawImage(w->mapToGlobal(QPoint(0, 0)) - all.topLeft(), w->grab().toImage());
  return shot;
}

/// The payment form counts as a site form: the roll's answer comes later.
class TPaymentSiteForm : public TForm, public qcl::IQvSiteForm {
  VCL_CLASS(TPaymentSiteForm, TForm)
 public:
  using TForm::TForm;
  // Answers for IQvSiteForm and IInterface only. The cast matters: the caller gets a bare void*,
  // so it must already point at the interface part of the object and not at its TForm part.
  HRESULT QueryInterface(const TGUID& AIid, void** AObj) noexcept override {
    if (AIid == qcl::IQvSiteForm::IID || AIid == IInterface::IID) {
      *AObj = static_cast<qcl::IQvSiteForm*>(this);
      return S_OK;
    }
    *AObj = nullptr;
    return E_NOINTERFACE;
  }
  // The form isn't reference counted: interface pointers to it neither keep it alive nor free it,
  // and it lives until Free is called.
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

class QtMultiGridRoll : public qttest::NativeWindowsHeadlessUI {};

// The steps build on one another within the second record, whose BankID goes from 0000000009 to
// 0000000015 by the docked choice, stays so after Escape, and becomes 0000000008 by typing. Moving
// a step changes the values expected after it.
TEST_F(QtMultiGridRoll, SuggestionsUnderTheCellAndTheDockedRollAnsweringLater) {
  // The units are finalized in the reverse order after the inner block, so the context, the data
  // set and the interface pointers held in that block are gone by then.
  qrl::InitializeAppContextUnit();
  InitializeMenuMergerUnit();
  InitializeSiteRequestMessangerUnit();
  InitializeQvShowRollUnit();
  {
    auto cache = New<refhost::TRefCompanyCache>(Utf8ToString((qttest::ShotDir() / "multigrid_roll_company.dat").string()));
    auto context = New<refhost::TRefContext>(IPtr<core::IQvCompanyCache>(static_cast<core::IQvCompanyCache*>(cache.get())));
    auto banks = refhost::NewBanksRoll();
    // The roll and its window are registered under one class ID: this factory hands out the same
    // roll at each call, the one given to RegisterClass makes a new site each time.
    context->RegisterRoll(refhost::kBanksRollClassID,
                          [banks](Integer) { return IPtr<dynsql::IQvRoll>(static_cast<dynsql::IQvRoll*>(banks.get())); });
    // The roll's window lists the roll's own rows.
    std::vector<refhost::TRefRollRow> bankRows;
    for (Integer i = 0; i < banks->RowCount(); ++i) bankRows.push_back(banks->Row(i));
    // Shared by the site and the test, so that an index found here by FindCode is valid in the
    // list the site shows.
    auto rows = std::make_shared<refhost::TRefRollRowList>(bankRows);
    // Set by the factory below when the roll's window is made. It doesn't own the site, so it's
    // usable only while something else holds that.
    refhost::TRefRollSite* site = nullptr;
    context->RegisterClass(refhost::kBanksRollClassID, [&site, rows](const IPtr<core::IQvContext>& AContext) {
      auto made = New<refhost::TRefRollSite>(AContext, rows);
      site = made.get();
      return IPtr<core::IQvContextualObject>(static_cast<core::IQvContextualObject*>(made.get()));
    });
    auto active = New<refhost::TRefActiveSiteService>();
    active->SetActiveSiteID(kAsking);
    auto provider = New<refhost::TRefSiteContainerProvider>();
    context->Services().Register(core::CQvActiveSiteServiceKey, active);
    context->Services().Register(core::CQvSiteContainerProviderKey, provider);
    auto ctx = IPtr<core::IQvContext>(static_cast<core::IQvContext*>(context.get()));

    // Declared before source, which points to it and so is destroyed first. Both outlive the grid,
    // because the form is freed before the block ends.
    cmpl::TRxMemoryData data;
    data.FieldDefs().Add(u"BankID", ftString, 10);
    data.FieldDefs().Add(u"Account", ftString, 20);
    data.FieldDefs().Add(u"Description", ftString, 40);
    data.Open();
    // BankID holds the roll's record ID and not the bank's code: 0000000008 is shown as 0800,
    // 0000000009 as 0300 and 0000000015 as 0100.
    static const char16_t* const kRows[][3] = {{u"0000000008", u"19-2000145399", u"Nájem kanceláře"},
                                               {u"0000000009", u"117001010", u"Faktura 2026/118"},
                                               {u"0000000015", u"35-4815200267", u"Mzdy prosinec"},
                                               {u"0000000000", u"2400112233", u"Energie Q4"}};
    for (const auto& r : kRows) data.AppendRecord({Variant(String(r[0])), Variant(String(r[1])), Variant(String(r[2]))});
    // Appending leaves the last record current; the first check expects the bank of the first.
    data.First();
    TDataSource source;
    source.SetDataSet(&data);

    auto* form = new TPaymentSiteForm(nullptr);
    form->SetName(u"PaymentForm");
    form->SetCaption(u"Platební příkazy");
    form->SetBounds(40, 40, 620, 300);
    auto* grid = new TQvMultiGrid(form);
    grid->SetName(u"MultiGrid");
    grid->SetBounds(8, 8, 604, 280);
    grid->SetParent(form);
    // Captured by value, so the handler holds its own reference to the context for as long as the
    // grid has it.
    grid->OnGetContext = [ctx](TObject*) { return ctx; };
    grid->BeginLayout();
    auto* bank = new TQvMultiGridRollColumn(form);
    bank->SetFieldName(u"BankID");
    bank->SetCaption(u"Banka");
    bank->SetWidth(90);
    bank->SetClassID(qrl::QRLGuid::Pack(refhost::kBanksRollClassID));
    // The roll's window opens detailed, so that it docks beside the form.
    bank->OnBeforeValidate = [](TObject*, bool, core::TQvParameters* AParams, dynsql::TQvValidate AType) {
      // Only the request for the list is changed; validating a typed code goes on without the
      // parameter.
      if (AType == dynsql::vkList) AParams->GetOrCreateParam(core::dtBoolean, u"_Detailed")->SetAsBoolean(true);
    };
    bank->SetParentComponent(grid);
    auto* account = new TQvMultiGridColumn(form);
    account->SetFieldName(u"Account");
    account->SetCaption(u"Účet");
    account->SetWidth(130);
    account->SetOrder(1);
    account->SetParentComponent(grid);
    auto* description = new TQvMultiGridColumn(form);
    description->SetFieldName(u"Description");
    description->SetCaption(u"Popis");
    description->SetOrder(2);
    description->SetElastic(true);
    description->SetParentComponent(grid);
    grid->EndLayout();
    grid->SetOptions(grid->Options() | goRowLines | goColLines);
    grid->SetDataSource(&source);
    form->Show();
    Pump();
    EXPECT_EQ(StringToUtf8(bank->GetDisplayText()), "0800");

    grid->SetFocus();
    // Goes to the second record, where 0000000009 is shown as 0300.
    grid->ExecuteGridAction(TQvGridAction::NextRecord);
    grid->SetEditMode(true);
    Pump();
    ASSERT_EQ(grid->SelectedColumn(), bank);
    TQvInplaceEdit* edit = grid->InplaceEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(StringToUtf8(edit->Text()), "0300");
    QWidget* top = qttest::FindWidget("PaymentForm");
    ASSERT_NE(top, nullptr);

    // Typed "08": the suggestions drop down under the cell once the pause passed.
    edit->SelectAll();
    // The keys go to whatever widget has the Qt focus, here the cell's editor. Its text was
    // selected just before, so the typed 08 replaces 0300 and isn't added to it.
    QWidget* editWidget = QApplication::focusWidget();
    ASSERT_NE(editWidget, nullptr);
    Key(editWidget, Qt::Key_0, QStringLiteral("0"));
    Key(editWidget, Qt::Key_8, QStringLiteral("8"));
    Pump(900);
    ASSERT_NE(edit->SuggestionPopup(), nullptr);
    EXPECT_TRUE(edit->SuggestionPopup()->Visible());
    ASSERT_TRUE(Screen(top).save(QString::fromStdString((qttest::ShotDir() / "multigrid_roll_suggestions.png").string())));
    Key(editWidget, Qt::Key_Escape);
    EXPECT_FALSE(edit->SuggestionPopup()->Visible());

    // The cell's button: the banks' roll docks beside the form; its choice arrives later.
    edit->InitValue(u"0300");
    // The text was put back to 0300 first, so the 08 left from the suggestions doesn't go into the
    // request. The call returns before a row is chosen, and the column stays in its request until
    // the answer.
    grid->EditButtonClick();
    Pump();
    EXPECT_TRUE(bank->InAsyncRequest());
    TSiteContainerForm* docked = provider->SlotForm(0);
    ASSERT_NE(docked, nullptr);
    docked->SetBounds(480, 120, 460, 320);
    docked->SetCaption(u"Banky (ukotvená roletka)");
    Pump();
    ASSERT_TRUE(Screen(top).save(QString::fromStdString((qttest::ShotDir() / "multigrid_roll_open.png").string())));

    ASSERT_NE(site, nullptr);
    // Choose takes a row index, which FindCode gives for the code.
    site->Choose(rows->FindCode(u"0100"));
    Pump();
    EXPECT_FALSE(bank->InAsyncRequest());
    // The record receives the ID of the chosen bank, while the editor shows its code, 0100.
    EXPECT_EQ(StringToUtf8(data.FieldByName(u"BankID").AsString()), "0000000015");
    EXPECT_EQ(StringToUtf8(edit->Text()), "0100");
    ASSERT_TRUE(top->grab().toImage().save(QString::fromStdString((qttest::ShotDir() / "multigrid_roll_answered.png").string())));
    // Asked again by the cell's button and the docked roll left by Escape: the column hears that
    // nothing was chosen, keeps the value and takes the next code typed (it no longer waits for an
    // answer).
    grid->EditButtonClick();
    Pump();
    ASSERT_TRUE(bank->InAsyncRequest());
    docked = provider->SlotForm(0);
    ASSERT_NE(docked, nullptr);
    // A title of its own lets the search below find this window among the top-level ones.
    docked->SetCaption(u"Banky znovu");
    Pump();
    QWidget* dockedWidget = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (w->isVisible() && w->windowTitle() == QStringLiteral("Banky znovu")) dockedWidget = w;
    ASSERT_NE(dockedWidget, nullptr);
    Key(dockedWidget, Qt::Key_Escape);
    Pump();
    EXPECT_FALSE(bank->InAsyncRequest()) << "the cancelled pick is heard";
    EXPECT_EQ(StringToUtf8(data.FieldByName(u"BankID").AsString()), "0000000015");
    grid->SetFocus();
    grid->SetEditMode(true);
    Pump();
    // Fetched again, since edit mode was entered anew after the docked form had the focus.
    edit = grid->InplaceEdit();
    ASSERT_NE(edit, nullptr);
    edit->SelectAll();
    editWidget = QApplication::focusWidget();
    ASSERT_NE(editWidget, nullptr);
    Key(editWidget, Qt::Key_0, QStringLiteral("0"));
    Key(editWidget, Qt::Key_8, QStringLiteral("8"));
    Key(editWidget, Qt::Key_0, QStringLiteral("0"));
    Key(editWidget, Qt::Key_0, QStringLiteral("0"));
    Key(editWidget, Qt::Key_Return);
    // Waits as long as for the suggestions above, so the check also shows that nothing delayed
    // overwrites the typed code.
    Pump(900);
    EXPECT_EQ(StringToUtf8(data.FieldByName(u"BankID").AsString()), "0000000008") << "a typed code is written";
    // Drops an edit still pending before the form with the grid goes.
    if (data.State() != dsBrowse) data.Cancel();
    form->Free();
    Pump();
  }
  FinalizeQvShowRollUnit();
  FinalizeSiteRequestMessangerUnit();
  FinalizeMenuMergerUnit();
  qrl::FinalizeAppContextUnit();
}

}  // namespace
