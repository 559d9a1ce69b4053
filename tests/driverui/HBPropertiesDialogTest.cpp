// The bank driver's properties dialog on the headless window system: its layout, its load and save
// of every property, the reset to defaults, the validation on OK and the whole road through
// EditProperties with scripted input.
#include "driverui/HBPropertiesDialog.h"

#include "base/ScopeGuard.h"
#include "components/QCLMessageBoxForm.h"
#include "components/QclTestSupport.h"
#include "core/Params.h"
#include "driver/VelloncourtBank.h"
#include "driverui/DriverWindows.h"

namespace {

using namespace qcltest;
using vcl::Integer;
using vcl::String;

class HBPropertiesDialogTest : public QclFixture {
 protected:
  void SetUp() override {
    QclFixture::SetUp();
    core::InitializeParamsUnit();
  }
  driverui::TQvWindowedDriverDialogs FDialogs;
  hbd::TQvScopedDriverDialogProvider FProvider{&FDialogs};
};

/// The control of AForm named AName, null when it has none.
vcl::TControl* Control(vcl::TComponent& AForm, vcl::StringView AName) {
  for (Integer i = 0; i < AForm.ComponentCount(); ++i)
    if (AForm.Components(i)->Name() == AName) return dynamic_cast<vcl::TControl*>(AForm.Components(i));
  return nullptr;
}

/// Types AText with Alt held, as a user presses an accelerator.
void PressAlt(vcl::THeadlessWindowSystem& AWs, vcl::StringView AText) {
  AWs.KeyDown(vcl::VK_MENU);
  AWs.TypeText(AText);
  AWs.KeyUp(vcl::VK_MENU);
}

TEST_F(HBPropertiesDialogTest, ControlsStandWhereTheFormPlacesThemWithTheirCaptions) {
  struct Row {
    const char16_t* name;
    const char16_t* parent;
    Integer left, top, width;  // width -1: not checked
    bool visible;
    const char16_t* caption;   // null: not checked
  };
  const Row rows[] = {
      {u"lblExportPath", u"tabExport", 8, 8, -1, true, u"Cesta pro ukládání vygenerovaného platebního příkazu:"},
      {u"edExportPath", u"tabExport", 8, 24, 353, true, nullptr},
      {u"lblRunAfterExport", u"tabExport", 8, 48, -1, true, u"Po exportu spustit:"},
      {u"edRunAfterExport", u"tabExport", 8, 64, 353, true, nullptr},
      {u"lblFileNaming", u"tabExport", 8, 96, -1, true, u"Označení souboru:"},
      {u"edFileNaming", u"tabExport", 104, 92, 41, true, nullptr},
      {u"lblExportEncoding", u"tabExport", 8, 181, -1, false, u"Kódování výst.souboru:"},
      {u"cbExportEncoding", u"tabExport", 165, 177, 145, false, nullptr},
      {u"lblImportPath", u"tabImport", 8, 8, -1, true, u"Cesta k datům bankovního výpisu:"},
      {u"edImportPath", u"tabImport", 8, 24, 353, true, nullptr},
      {u"lblRunBeforeImport", u"tabImport", 8, 48, -1, true, u"Před importem spustit:"},
      {u"edRunBeforeImport", u"tabImport", 8, 67, 353, true, nullptr},
      {u"chkTrimZeros", u"tabImport", 8, 95, -1, false, u"Ořezávat nuly zleva u variabilního symbolu"},
      {u"lblImportEncoding", u"tabImport", 8, 127, -1, false, u"Kódování vst.souboru:"},
      {u"cbImportEncoding", u"tabImport", 165, 123, 198, false, nullptr},
      {u"lblDefaultImportFileName", u"tabImport", 9, 153, -1, false, u"Jméno defaultního souboru:"},
      {u"edDefaultImportFileName", u"tabImport", 165, 148, 197, false, nullptr},
      // The three hidden rows above (95 to 172) leave no band: the rows below move up by 77.
      {u"lblFileAfterProcess", u"tabImport", 9, 99, -1, true, u"Soubor výpisu po zpracování:"},
      {u"cbStatementFileAfterProcess", u"tabImport", 165, 95, 197, true, nullptr},
      {u"lblStatementFileMoveToDirectory", u"tabImport", 9, 118, -1, true, u"Soubor výpisu přesunout do složky:"},
      {u"edStatementFileMoveToDirectory", u"tabImport", 9, 132, 352, true, nullptr},
      {u"btnDefault", u"pnDefault", 6, -1, 75, true, u"&Výchozí"},
  };
  driverui::TQvVelloncourtBankPropertiesDialog form(nullptr);
  EXPECT_EQ(U8(form.Caption()), "VelloncourtBank - nastavení parametrů");
  EXPECT_EQ(form.ClientWidth(), 389);
  // The page control stands in the client panel's border of 5 pixels on every side.
  EXPECT_EQ(form.ClientHeight(), 231) << "the designed 336 less the band the hidden rows left";
  EXPECT_TRUE(form.ShowHint());
  EXPECT_FALSE(form.btnHelp->Visible());
  for (const Row& r : rows) {
    SCOPED_TRACE(U8(r.name));
    vcl::TControl* c = Control(form, r.name);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->Parent(), nullptr);
    EXPECT_EQ(U8(c->Parent()->Name()), U8(r.parent));
    EXPECT_EQ(c->Left(), r.left);
    if (r.top >= 0) {
      EXPECT_EQ(c->Top(), r.top);
    }
    if (r.width >= 0) {
      EXPECT_EQ(c->Width(), r.width);
    }
    EXPECT_EQ(c->Visible(), r.visible);
    if (r.caption) {
      EXPECT_EQ(U8(c->Caption()), U8(r.caption));
    }
  }
  // The pages: statements shown first, the signature page without a tab.
  EXPECT_EQ(form.pgcMain->ActivePage(), form.tabImport);
  EXPECT_TRUE(form.tabExport->TabVisible());
  EXPECT_FALSE(form.tabSignature->TabVisible());
  EXPECT_FALSE(form.tabSignature->Visible());
  EXPECT_FALSE(form.tabExport->Visible());
  EXPECT_TRUE(form.tabImport->Visible());
  form.Show();
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(form.tabSignature->Visible()) << "a page without a tab stays hidden when the form shows";
  // A label never runs into the control on its row, whatever the font's width, and the controls
  // stay inside their page.
  const std::pair<const char16_t*, const char16_t*> rowsWithLabels[] = {
      {u"lblFileNaming", u"edFileNaming"}, {u"lblFileAfterProcess", u"cbStatementFileAfterProcess"},
      {u"lblDefaultImportFileName", u"edDefaultImportFileName"}, {u"lblImportEncoding", u"cbImportEncoding"}};
  for (const auto& [labelName, controlName] : rowsWithLabels) {
    SCOPED_TRACE(U8(labelName));
    vcl::TControl* label = Control(form, labelName);
    vcl::TControl* control = Control(form, controlName);
    EXPECT_LE(label->Left() + label->Width() + 4, control->Left());
    EXPECT_LE(control->Left() + control->Width(), control->Parent()->ClientWidth());
  }
  // The first field of the page shown has the focus, not the tabs.
  EXPECT_EQ(form.ActiveControl(), form.edImportPath);
  form.Hide();
  EXPECT_FALSE(form.tabExportSignature->TabVisible());
  EXPECT_EQ(U8(form.tabExport->Caption()), "&Platební příkazy");
  EXPECT_EQ(U8(form.tabImport->Caption()), "&Bankovní výpisy");
  EXPECT_EQ(form.edFileNaming->MaxLength(), 4);
  EXPECT_EQ(U8(form.edDefaultImportFileName->Hint()), U8(form.lblDefaultImportFileName->Hint()));
  // Tab order within the pages.
  EXPECT_EQ(form.edExportPath->TabOrder(), 0);
  EXPECT_EQ(form.edRunAfterExport->TabOrder(), 1);
  EXPECT_EQ(form.edFileNaming->TabOrder(), 2);
  EXPECT_EQ(form.cbExportEncoding->TabOrder(), 3);
  EXPECT_EQ(form.edImportPath->TabOrder(), 0);
  EXPECT_EQ(form.edRunBeforeImport->TabOrder(), 1);
  EXPECT_EQ(form.chkTrimZeros->TabOrder(), 2);
  // The actions after processing with their values.
  ASSERT_EQ(form.cbStatementFileAfterProcess->ItemCount(), 3);
  const char* actions[] = {"Ponechat v původní složce", "Přesunout do vybrané složky", "Smazat"};
  for (Integer i = 0; i < 3; ++i) {
    EXPECT_EQ(U8(form.cbStatementFileAfterProcess->Item(i)), actions[i]);
    EXPECT_EQ(U8(form.cbStatementFileAfterProcess->Value(i)), std::to_string(i));
  }
  EXPECT_GT(form.cbImportEncoding->ItemCount(), 1);
  EXPECT_EQ(form.cbImportEncoding->ItemCount(), form.cbExportEncoding->ItemCount());
}

// The rows the driver's answers hide leave no band at the bottom of the pages either: the form is
// as high as the tallest page needs, its lowest control 8 pixels above the page's end (it was
// about 120), and no control of another page is cut off.
TEST_F(HBPropertiesDialogTest, ThePagesEndEightPixelsBelowTheLowestRowOfTheTallest) {
  driverui::TQvVelloncourtBankPropertiesDialog form(nullptr);
  form.Show();
  vcl::Application()->ProcessMessages();
  Integer tallest = 0;
  for (Integer i = 0; i < form.pgcMain->PageCount(); ++i) {
    vcl::TWinControl* page = form.pgcMain->Pages(i);
    if (!form.pgcMain->Pages(i)->TabVisible()) continue;
    form.pgcMain->SetActivePage(form.pgcMain->Pages(i));
    vcl::Application()->ProcessMessages();
    SCOPED_TRACE(U8(page->Name()));
    Integer lowest = 0;
    for (Integer c = 0; c < page->ControlCount(); ++c)
      if (vcl::TControl* control = page->Controls(c); control->Visible())
        lowest = std::max(lowest, control->Top() + control->Height());
    EXPECT_LE(lowest + 8, page->ClientHeight());
    tallest = std::max(tallest, lowest);
    EXPECT_EQ(page->ClientHeight(), form.pgcMain->ActivePage()->ClientHeight());
  }
  EXPECT_EQ(tallest, form.edStatementFileMoveToDirectory->Top() + form.edStatementFileMoveToDirectory->Height());
  EXPECT_EQ(form.pgcMain->ActivePage()->ClientHeight(), tallest + 8);
  form.Hide();
}

/// AControl's rectangle on the screen.
vcl::TRect ScreenRect(vcl::TControl* AControl) {
  const vcl::TPoint topLeft = AControl->Parent()->ClientToScreen({AControl->Left(), AControl->Top()});
  return vcl::Bounds(topLeft.X, topLeft.Y, AControl->Width(), AControl->Height());
}

/// Whether ARect (on the screen) lies wholly inside AParent's client area and its parents'.
bool InSight(const vcl::TRect& ARect, vcl::TWinControl* AParent) {
  for (vcl::TWinControl* p = AParent; p; p = p->Parent()) {
    const vcl::TPoint o = p->ClientToScreen({0, 0});
    const vcl::TRect client = vcl::Bounds(o.X, o.Y, p->ClientWidth(), p->ClientHeight());
    if (ARect.Left < client.Left || ARect.Top < client.Top || ARect.Right > client.Right || ARect.Bottom > client.Bottom)
      return false;
  }
  return true;
}

// In the system look and under the platform's style (whose tabs keep 30 pixels beside their
// captions), the tab row, every control of every page and the buttons are wholly in sight.
TEST_F(HBPropertiesDialogTest, TabsPagesAndButtonsAreWhollyInSightInEitherLook) {
  Integer systemTabWidth = 0;
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    std::optional<TScopedPlatformStyle> look;
    if (styled) look.emplace();
    driverui::TQvVelloncourtBankPropertiesDialog form(nullptr);
    form.Show();
    vcl::Application()->ProcessMessages();
    qcl::TQvPageControl* pages = form.pgcMain;
    EXPECT_TRUE(pages->ScrollArrowsRect().IsEmpty()) << "the row needs no scrolling";
    for (Integer i = 0; i < pages->PageCount(); ++i) {
      qvcl::TQvclTabSheet* page = pages->Pages(i);
      if (!page->TabVisible()) continue;
      SCOPED_TRACE(U8(page->Name()));
      const vcl::TRect tab = pages->TabRect(page);
      const vcl::TPoint o = pages->ClientToScreen({0, 0});
      EXPECT_TRUE(InSight({tab.Left + o.X, tab.Top + o.Y, tab.Right + o.X, tab.Bottom + o.Y}, pages))
          << tab.Left << "," << tab.Top << " - " << tab.Right << "," << tab.Bottom;
      pages->SetActivePage(page);
      vcl::Application()->ProcessMessages();
      for (Integer c = 0; c < page->ControlCount(); ++c)
        if (vcl::TControl* control = page->Controls(c); control->Visible()) {
          EXPECT_TRUE(InSight(ScreenRect(control), page)) << U8(control->Name());
        }
    }
    // The padding shows: the first tab is 2 x (30 - 6) pixels wider under the style.
    const Integer tabWidth = pages->TabRect(form.tabExport).Width();
    if (styled) {
      EXPECT_EQ(tabWidth - systemTabWidth, 48);
    } else {
      systemTabWidth = tabWidth;
    }
    for (vcl::TControl* button : std::initializer_list<vcl::TControl*>{form.btnDefault, form.btnOK, form.btnCancel})
      EXPECT_TRUE(InSight(ScreenRect(button), button->Parent())) << U8(button->Name());
    form.Hide();
  }
}

// A label wider than designed pushes its control right; the control then gives up width so that
// it ends where the page's edits end, never past them.
TEST_F(HBPropertiesDialogTest, AWideLabelKeepsItsControlWithinTheEditsRightEdge) {
  driverui::TQvVelloncourtBankPropertiesDialog form(nullptr);
  const auto right = [](vcl::TControl* AC) { return AC->Left() + AC->Width(); };
  const Integer editsRight = right(form.edImportPath);
  struct Case {
    const char* what;
    vcl::TControl* label;
    vcl::TControl* control;
    Integer labelWidth;
    Integer left, width;
  };
  const Case cases[] = {
      {"the action, pushed 20 pixels", form.lblFileAfterProcess, form.cbStatementFileAfterProcess, 172, 185,
       editsRight + 1 - 185},  // the designed box ends a pixel past the edits
      {"the file naming, room to spare: keeps its width", form.lblFileNaming, form.edFileNaming, 110, 122, 41},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto* label = dynamic_cast<qcl::TQvLabel*>(c.label);
    label->SetAutoSize(false);
    label->SetWidth(c.labelWidth);
    form.KeepLabelsClearOfControls();
    EXPECT_EQ(c.control->Left(), c.left);
    EXPECT_EQ(c.control->Width(), c.width);
    EXPECT_LE(right(c.control), editsRight + 1);
  }
}

/// One property: its entry as stored and as saved again.
struct Property {
  const char16_t* name;
  core::TQvDataType type;
  const char16_t* stored;  // the entry's text value
  const char16_t* saved;   // what the dialog writes back unchanged by the user
};

void Put(core::TQvParameters& AParams, const Property& AProperty) {
  AParams.GetOrCreateParam(AProperty.type, AProperty.name)->SetAsString(AProperty.stored);
}

TEST_F(HBPropertiesDialogTest, EveryPropertyLoadedIsSavedBackAndMissingOnesTakeTheirDefaults) {
  const Property loaded[] = {
      {u"ExportPath", core::dtString, u" /srv/bank/out ", u" /srv/bank/out "},  // as typed, not trimmed
      {u"RunAfterExport", core::dtString, u"/usr/bin/sign %f", u"/usr/bin/sign %f"},
      {u"FileNaming", core::dtString, u"AB12", u"AB12"},
      {u"ImportPath", core::dtString, u"/srv/bank/in", u"/srv/bank/in"},
      {u"RunBeforeImport", core::dtString, u"fetch.sh", u"fetch.sh"},
      {u"TrimZeros", core::dtBoolean, u"N", u"N"},
      {u"ImportEncoding", core::dtInteger, u"1", u"1"},
      {u"ExportEncoding", core::dtInteger, u"2", u"2"},
      {u"DefaultImportFileName", core::dtString, u"  vypis.txt ", u"vypis.txt"},
      {u"StatementFileAfterProcess", core::dtInteger, u"1", u"1"},
      {u"StatementFileMoveToDirectory", core::dtString, u" /srv/done ", u"/srv/done"},
      {u"RunProgramTimeLimit", core::dtInteger, u"45", u"45"},  // not on the form, kept all the same
  };
  const Property defaults[] = {
      {u"ExportPath", core::dtString, nullptr, u""},
      {u"RunAfterExport", core::dtString, nullptr, u""},
      {u"FileNaming", core::dtString, nullptr, u"0000"},
      {u"ImportPath", core::dtString, nullptr, u""},
      {u"RunBeforeImport", core::dtString, nullptr, u""},
      {u"TrimZeros", core::dtBoolean, nullptr, u"A"},
      {u"ImportEncoding", core::dtInteger, nullptr, u"0"},
      {u"ExportEncoding", core::dtInteger, nullptr, u"0"},
      {u"DefaultImportFileName", core::dtString, nullptr, u""},
      {u"StatementFileAfterProcess", core::dtInteger, nullptr, u"0"},
      {u"StatementFileMoveToDirectory", core::dtString, nullptr, u""},
      {u"SupportEncoding", core::dtBoolean, nullptr, u"N"},
      {u"SupportDefaultImportFileName", core::dtBoolean, nullptr, u"N"},
      {u"SupportExportSignature", core::dtBoolean, nullptr, u"N"},
  };
  struct Case {
    const char* what;
    bool fill;
  };
  for (const Case c : {Case{"every property stored", true}, Case{"an empty list", false}}) {
    SCOPED_TRACE(c.what);
    driverui::TQvVelloncourtBankPropertiesDialog form(nullptr);
    core::TQvParameters in;
    if (c.fill)
      for (const Property& p : loaded) Put(in, p);
    form.LoadingProperties(in);
    form.AfterLoading();
    // Loading creates the two entries of the action when they are missing.
    EXPECT_NE(in.ParamByName(u"StatementFileAfterProcess"), nullptr);
    EXPECT_NE(in.ParamByName(u"StatementFileMoveToDirectory"), nullptr);
    core::TQvParameters out;
    form.SavingProperties(out);
    for (const Property& p : c.fill ? std::vector<Property>(std::begin(loaded), std::end(loaded))
                                    : std::vector<Property>(std::begin(defaults), std::end(defaults))) {
      SCOPED_TRACE(U8(p.name));
      core::TQvParameter* entry = out.ParamByName(p.name);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->DataType(), p.type);
      EXPECT_EQ(U8(entry->AsString()), U8(p.saved));
    }
    if (!c.fill) {
      EXPECT_EQ(out.ParamByName(u"RunProgramTimeLimit"), nullptr) << "the programs' default limit applies";
    }
    // The folder edit is writable exactly while the action moves the file.
    EXPECT_EQ(form.edStatementFileMoveToDirectory->ReadOnly(), !c.fill);
  }
}

TEST_F(HBPropertiesDialogTest, VychoziResetsEveryControlToItsDefault) {
  driverui::TQvVelloncourtBankPropertiesDialog form(nullptr);
  core::TQvParameters in;
  for (const Property& p : {Property{u"FileNaming", core::dtString, u"AB12", nullptr},
                            Property{u"ExportPath", core::dtString, u"/out", nullptr},
                            Property{u"RunBeforeImport", core::dtString, u"fetch.sh", nullptr},
                            Property{u"StatementFileAfterProcess", core::dtInteger, u"2", nullptr},
                            Property{u"TrimZeros", core::dtBoolean, u"N", nullptr}})
    Put(in, p);
  form.LoadingProperties(in);
  PressAlt(FWs, u"a");  // "&Ano" in the question the button asks first
  form.btnDefault->Click();
  EXPECT_EQ(U8(form.edFileNaming->Text()), "0000");
  EXPECT_EQ(U8(form.edExportPath->Text()), "");
  EXPECT_EQ(U8(form.edRunBeforeImport->Text()), "");
  EXPECT_EQ(U8(form.cbStatementFileAfterProcess->SelectedText()), "Ponechat v původní složce");
  EXPECT_TRUE(form.edStatementFileMoveToDirectory->ReadOnly());
  EXPECT_TRUE(form.chkTrimZeros->Checked());
}

/// The driver with a blob of the given entries.
std::unique_ptr<hbd::TQvVelloncourtBankHBDriver> DriverWith(const std::vector<Property>& AEntries) {
  auto driver = std::make_unique<hbd::TQvVelloncourtBankHBDriver>();
  core::TQvParameters params;
  for (const Property& p : AEntries) Put(params, p);
  driver->SaveProperties(params);
  return driver;
}

String Saved(hbd::TQvCustomHBDriver& ADriver, vcl::StringView AName) {
  core::TQvParameters params;
  ADriver.LoadProperties(params);
  core::TQvParameter* p = params.ParamByName(AName);
  return p ? p->AsString() : String(u"<missing>");
}

/// The layout a visual import's file selection keeps in the driver's blob, added to it.
void AddFileSelectionLayout(hbd::TQvCustomHBDriver& ADriver) {
  core::TQvParameters params;
  ADriver.LoadProperties(params);
  core::TQvParameters* layout = params.GetOrCreateParam(core::dtList, u"FileSelDialogForm")->AsList();
  layout->GetOrCreateParam(core::dtInteger, u"Top")->SetAsInteger(120);
  layout->GetOrCreateParam(core::dtString, u"GridColumns")->SetAsString(u"180;250;");
  ADriver.SaveProperties(params);
}

/// The column widths of the file selection's layout in the driver's blob; "<missing>" without one.
String SavedLayoutColumns(hbd::TQvCustomHBDriver& ADriver) {
  core::TQvParameters params;
  ADriver.LoadProperties(params);
  core::TQvParameter* layout = params.ParamByName(u"FileSelDialogForm");
  return layout && layout->AsList() ? layout->AsList()->ParamAsString(u"GridColumns", u"<missing>")
                                    : String(u"<missing>");
}

TEST_F(HBPropertiesDialogTest, EditPropertiesSavesWhatTheUserTypedOnOKAndNothingOnCancel) {
  struct Case {
    const char* what;
    void (*script)(vcl::THeadlessWindowSystem&);
    std::string fileNaming, exportPath, importPath, action, folder;
    // The encodings switched on and the statements' encoding, which the form does not show.
    std::string supportEncoding = "A", importEncoding = "1";
  };
  // The dialog opens on the statements page with the focus on its first field, the statements folder.
  const Case cases[] = {
      {"OK saves the typed folder and the chosen action",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_TAB);  // edRunBeforeImport
         AWs.PressKey(vcl::VK_TAB);  // cbStatementFileAfterProcess
         AWs.PressKey(vcl::VK_DOWN);  // "Přesunout do vybrané složky"
         AWs.PressKey(vcl::VK_TAB);  // edStatementFileMoveToDirectory, writable now
         AWs.TypeText(u"/srv/done");
         AWs.PressKey(vcl::VK_RETURN);
       },
       "AB12", "", "/in", "1", "/srv/done"},
      {"moving without a folder warns and keeps the dialog open until the folder is typed",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_DOWN);
         AWs.PressKey(vcl::VK_RETURN);  // OK: the message
         AWs.PressKey(vcl::VK_RETURN);  // its OK: back to the folder edit
         AWs.TypeText(u"/x");
         AWs.PressKey(vcl::VK_RETURN);
       },
       "AB12", "", "/in", "1", "/x"},
      {"Smazat leaves the folder read-only and OK closes",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_TAB);
         AWs.PressKey(vcl::VK_END);
         AWs.PressKey(vcl::VK_TAB);
         AWs.TypeText(u"/ignored");
         AWs.PressKey(vcl::VK_RETURN);
       },
       "AB12", "", "/in", "2", ""},
      {"Escape cancels: the blob stays as it was",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_TAB);
         AWs.TypeText(u"/elsewhere");
         AWs.PressKey(vcl::VK_ESCAPE);
       },
       "AB12", "<missing>", "/in", "<missing>", "<missing>"},
      {"Ctrl+Tab opens the payment orders' page; the file naming takes four characters",
       [](vcl::THeadlessWindowSystem& AWs) {
         AWs.PressKey(vcl::VK_TAB, vcl::ssCtrl);  // edExportPath
         AWs.TypeText(u"/out");
         AWs.PressKey(vcl::VK_TAB);  // edRunAfterExport
         AWs.PressKey(vcl::VK_TAB);  // edFileNaming, its text selected
         AWs.TypeText(u"ABCDEFG");
         AWs.PressKey(vcl::VK_RETURN);
       },
       "ABCD", "/out", "/in", "0", ""},
      {"Alt+V is the \"Výchozí\" button: it asks, and \"Ano\" gives every control its default",
       [](vcl::THeadlessWindowSystem& AWs) {
         PressAlt(AWs, u"v");
         PressAlt(AWs, u"a");  // "&Ano"
         AWs.PressKey(vcl::VK_RETURN);
       },
       "0000", "", "", "0", "", "N", "0"},
      {"\"Výchozí\" asks first: Enter is \"Ne\", and every field keeps what it holds",
       [](vcl::THeadlessWindowSystem& AWs) {
         PressAlt(AWs, u"v");
         AWs.PressKey(vcl::VK_RETURN);  // the question's default
         AWs.PressKey(vcl::VK_RETURN);  // OK
       },
       "AB12", "", "/in", "0", ""},
  };
  // Both looks: the system look and the platform's style with its hooks.
  for (const bool styled : {false, true}) {
    SCOPED_TRACE(styled ? "the platform's style" : "the system look");
    std::optional<TScopedPlatformStyle> look;
    if (styled) look.emplace();
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      // Besides the settings, entries the form does not show: the driver's own, what a visual import
      // left (the file chosen, the file selection's layout) and a name the driver does not know.
      auto driver = DriverWith({{u"FileNaming", core::dtString, u"AB12", nullptr},
                                {u"ImportPath", core::dtString, u"/in", nullptr},
                                {u"RunProgramTimeLimit", core::dtInteger, u"30", nullptr},
                                {u"SupportEncoding", core::dtBoolean, u"A", nullptr},
                                {u"ImportEncoding", core::dtInteger, u"1", nullptr},
                                {u"SupportNonVisualExecution", core::dtInteger, u"11", nullptr},
                                {u"StatementFileName", core::dtString, u"/in/VYPIS.TXT", nullptr},
                                {u"HostNote", core::dtString, u"the host's own", nullptr}});
      AddFileSelectionLayout(*driver);
      c.script(FWs);
      EXPECT_EQ(driver->EditProperties(0), 1);
      vcl::Application()->ProcessMessages();
      EXPECT_EQ(U8(Saved(*driver, u"FileNaming")), c.fileNaming);
      EXPECT_EQ(U8(Saved(*driver, u"ExportPath")), c.exportPath);
      EXPECT_EQ(U8(Saved(*driver, u"ImportPath")), c.importPath);
      EXPECT_EQ(U8(Saved(*driver, u"RunProgramTimeLimit")), "30") << "a setting the form does not show is kept";
      EXPECT_EQ(U8(Saved(*driver, u"SupportNonVisualExecution")), "11");
      EXPECT_EQ(U8(Saved(*driver, u"StatementFileName")), "/in/VYPIS.TXT");
      EXPECT_EQ(U8(Saved(*driver, u"HostNote")), "the host's own");
      EXPECT_EQ(U8(SavedLayoutColumns(*driver)), "180;250;") << "the file selection's layout is kept";
      EXPECT_EQ(U8(Saved(*driver, u"StatementFileAfterProcess")), c.action);
      EXPECT_EQ(U8(Saved(*driver, u"StatementFileMoveToDirectory")), c.folder);
      EXPECT_EQ(U8(Saved(*driver, u"SupportEncoding")), c.supportEncoding);
      EXPECT_EQ(U8(Saved(*driver, u"ImportEncoding")), c.importEncoding);
    }
  }
}

/// The text of every message box that became the active form, in order.
struct TMessageBoxTexts : vcl::TObject {
  std::vector<std::string> Texts;
  void Changed(vcl::TObject*) {
    if (auto* box = dynamic_cast<qcl::TQCLMessageBoxForm*>(vcl::Screen()->ActiveCustomForm()))
      if (Texts.empty() || Texts.back() != U8(box->MessageLabel()->Caption()))
        Texts.push_back(U8(box->MessageLabel()->Caption()));
  }
};

// A file naming no payment file's name can start with (every export would fail on it) is refused
// on OK, as a move without a folder is: a warning names it and the rule, the file naming gets the
// focus, and the dialog stays open until it is mended.
TEST_F(HBPropertiesDialogTest, OKRefusesAFileNamingNoPaymentFileCanStartWith) {
  struct Case {
    const char16_t* typed;
    const char* named;  // as the warning names it: trimmed, as the driver takes it; null: taken
  };
  const Case cases[] = {{u"-x/y", "-x/y"}, {u"a/b", "a/b"},    {u"-xy", "-xy"},   {u" a.b", "a.b"},
                        {u"_1", "_1"},     {u"A-1_", nullptr}, {u" Z9 ", nullptr}};
  TMessageBoxTexts boxes;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&boxes, &TMessageBoxTexts::Changed);
  vcl::TScopeExit unhook([] { vcl::Screen()->OnActiveFormChange = nullptr; });
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.typed));
    boxes.Texts.clear();
    auto driver = DriverWith({{u"FileNaming", core::dtString, u"AB12", nullptr}});
    FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl);  // the payment orders' page, edExportPath
    FWs.PressKey(vcl::VK_TAB);               // edRunAfterExport
    FWs.PressKey(vcl::VK_TAB);               // edFileNaming, its text selected
    FWs.TypeText(c.typed);
    FWs.PressKey(vcl::VK_RETURN);  // OK: the warning when refused
    if (c.named) {
      FWs.PressKey(vcl::VK_RETURN);  // its OK: back in the file naming, its text selected
      FWs.TypeText(u"B7");
      FWs.PressKey(vcl::VK_RETURN);
    }
    EXPECT_EQ(driver->EditProperties(0), 1);
    vcl::Application()->ProcessMessages();
    if (!c.named) {
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
      EXPECT_EQ(Saved(*driver, u"FileNaming"), c.typed) << "saved as typed";
      continue;
    }
    ASSERT_EQ(boxes.Texts.size(), 1u);
    const std::string& warning = boxes.Texts.front();
    EXPECT_NE(warning.find(std::string("Označení souboru \"") + c.named + "\" nelze použít."),
              std::string::npos)
        << warning;
    EXPECT_NE(warning.find("jen písmena A-Z a a-z, číslice, \"-\" a \"_\""), std::string::npos) << warning;
    EXPECT_NE(warning.find("musí začínat písmenem A-Z nebo a-z nebo číslicí"), std::string::npos) << warning;
    EXPECT_EQ(U8(Saved(*driver, u"FileNaming")), "B7") << "saved once mended";
  }
}

// A program whose command line leaves a quote open would start nothing at every export or import:
// OK refuses it as it refuses a bad file naming, naming the command line and the rule, with the
// focus on its edit, and the dialog stays open until it is mended.
TEST_F(HBPropertiesDialogTest, OKRefusesAProgramWhoseCommandLineLeavesAQuoteOpen) {
  struct Case {
    const char16_t* setting;
    bool exportPage;  // its edit is on the payment orders' page (else the statements' page)
    const char16_t* typed;
    bool refused;
  };
  const Case cases[] = {
      {u"RunAfterExport", true, u"sh -c 'echo open", true},
      {u"RunAfterExport", true, u"mail \"to x", true},
      {u"RunBeforeImport", false, u"fetch 'a\"b", true},
      {u"RunAfterExport", true, u"sh -c 'cp \"$1\" /srv/a/' copy %1", false},
      {u"RunBeforeImport", false, u"echo \\' \"it's\"", false},
  };
  TMessageBoxTexts boxes;
  vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(&boxes, &TMessageBoxTexts::Changed);
  vcl::TScopeExit unhook([] { vcl::Screen()->OnActiveFormChange = nullptr; });
  for (const Case& c : cases) {
    SCOPED_TRACE(U8(c.typed));
    boxes.Texts.clear();
    auto driver = DriverWith({{u"FileNaming", core::dtString, u"AB12", nullptr}});
    if (c.exportPage) {
      FWs.PressKey(vcl::VK_TAB, vcl::ssCtrl);  // the payment orders' page, edExportPath
      FWs.PressKey(vcl::VK_TAB);               // edRunAfterExport
    } else {
      FWs.PressKey(vcl::VK_TAB);  // from edImportPath to edRunBeforeImport
    }
    FWs.TypeText(c.typed);
    FWs.PressKey(vcl::VK_RETURN);  // OK: the warning when refused
    if (c.refused) {
      FWs.PressKey(vcl::VK_RETURN);  // its OK: back in the program's edit, its text selected
      FWs.TypeText(u"true");
      FWs.PressKey(vcl::VK_RETURN);
    }
    EXPECT_EQ(driver->EditProperties(0), 1);
    vcl::Application()->ProcessMessages();
    if (!c.refused) {
      EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
      EXPECT_EQ(Saved(*driver, c.setting), c.typed) << "saved as typed";
      continue;
    }
    ASSERT_EQ(boxes.Texts.size(), 1u);
    const std::string& warning = boxes.Texts.front();
    EXPECT_NE(warning.find("Příkazový řádek \"" + U8(c.typed) + "\" nelze použít."), std::string::npos)
        << warning;
    EXPECT_NE(warning.find("neuzavřené uvozovky"), std::string::npos) << warning;
    EXPECT_EQ(U8(Saved(*driver, c.setting)), "true") << "saved once mended";
  }
}

}  // namespace
