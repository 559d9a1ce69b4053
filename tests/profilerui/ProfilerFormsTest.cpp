// The profiler's detail forms on the headless window system: every registered area makes the form
// class it names, the base form's text, docking and showing of its panel, and the forms of "PA",
// "SRV" and "TCP" showing the selected call's SQL, command and hex dump (over an in-memory
// repository), keeping what they showed when the detail fails.
#include <gtest/gtest.h>

#include <string>

#include "backend/NonNativeClient.h"
#include "backend/PersistDescriptor.h"
#include "backend/ReposDoubles.h"
#include "backend/ServiceFactory.h"
#include "backendprofiling/ProfilerAreas.h"
#include "backendprofiling/ProfilerPSAWrapper.h"
#include "backendprofiling/ProfilerSRVWrapper.h"
#include "backendprofiling/ProfilerTCPWrapper.h"
#include "base/Utf.h"
#include "components/QvStringGrid.h"
#include "profiler/ProfilerACe.h"
#include "profiler/ProfilerMethodCallData.h"
#include "profilerui/ProfilerAreaForm.h"
#include "profilerui/ProfilerDetailForms.h"
#include "profilerui/ProfilerFormsDoubles.h"
#include "profilerui/ProfilerPlainForms.h"
#include "runtime/QRLGuid.h"
#include "scripteditor/ScriptSynEdit.h"
#include "ui/HeadlessWindows.h"

namespace profilerforms {
namespace {

using backend::TQvTypeOpen;
using backend::test::TMemoryStore;
using backend::test::TStoragePoolDouble;
using profilerforms::test::Statistics;
using backend::test::TSharedFactoryDouble;
using vcl::String;

// Turns a string into UTF-8 so that a failed comparison prints readable text.
std::string U8(const String& AS) { return vcl::StringToUtf8(AS); }

const vcl::TGUID kClass = vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}");
// The packed class id serves as the class name of the recorded "PA" and "SRV" calls. It is
// computed from kClass during static initialisation, so it must stay below kClass in this file.
const String kPacked = qrl::QRLGuid::Pack(kClass);

/// The headless window system, the registered forms, the profiler service with every area, and a
/// repository with the persistence class "C" (object action 12 "{SQL}", class action 3, CmdSelect).
class DetailForms : public backend::test::DescriptorUnitsTest {
 protected:
  // The window system is already installed here, because members are initialised before the
  // constructor's body. The storage extensions must be registered before the descriptor writes the
  // class "C", and the profiler service before it is fetched and given its areas.
  DetailForms() {
    InitializeProfilerFormsUnit();
    FCtx = vcl::New<qrl::TQvApplicationContext>();
    auto internals = Ctx().As<qrl::IQvApplicationContextInternals>();
    internals->RegisterExtension(backend::LocalStorageSource::IID, vcl::New<TStoragePoolDouble>(FStore));
    internals->RegisterExtension(backend::BackendServiceFactory::IID, vcl::New<TSharedFactoryDouble>(FShared));
    internals->RegisterExtension(profiler::IQvProfilerACe::IID, vcl::New<profiler::TQvProfilerACe>());
    {
      backend::TQvPersistSQLClassDescriptor w(Ctx());
      // EXPECT is used because the fatal ASSERT macros return from the function and cannot be used
      // in a constructor. The descriptor's block ends before the areas are registered, so the
      // writing descriptor is gone by then.
      EXPECT_TRUE(w.Open(kClass, TQvTypeOpen::toWriteOnly));
      w.BeginUpdate();
      w.SetName(u"C");
      w.SetCmdSelect(u"SELECT * FROM C");
      w.SetCmdClassAction(3, u"EXECUTE PROCEDURE RECOUNT");
      // The action's text is nothing but the placeholder. What the "PA" form shows for action 12
      // therefore comes from the parameters of the call.
      w.SetCmdObjectAction(12, u"{SQL}");
      w.EndUpdate();
    }
    FAce = Ctx()->GetExtension<profiler::IQvProfilerACe>();
    profilerw::RegisterProfilerAreas(FAce, Ctx());
    FOwner = new vcl::TForm(nullptr);
    FOwner->SetBounds(0, 0, 600, 300);
    FOwner->Show();
  }
  // The owner goes first and takes the forms made for it along, and the pending messages are
  // processed while the window system is still installed. The service reference is dropped before
  // the context is disposed, and the form classes are unregistered last.
  ~DetailForms() override {
    FOwner->Free();
    vcl::Application()->ProcessMessages();
    FAce = nullptr;
    backend::CFxNonNativeClient::DeleteClient();
    Ctx().As<qrl::IQvDisposable>()->Dispose();
    FinalizeProfilerFormsUnit();
  }
  vcl::IPtr<qrl::IQvApplicationContext> Ctx() { return vcl::IPtr<qrl::IQvApplicationContext>(FCtx); }
  vcl::IPtr<profiler::IQvProfilerAreaFrame> Frame(const String& ACode) {
    return FAce.As<profiler::IQvProfilerACeController>()->FindArea(ACode).As<profiler::IQvProfilerAreaFrame>();
  }
  // Gives null when the area makes a form of another class, which is why the callers assert on the
  // result before using it. FOwner owns the form, so the tests do not free it.
  template <class T>
  T* Form(const String& ACode) {
    vcl::TComponent* form = Frame(ACode)->CreateForm(FOwner);
    EXPECT_EQ(form->Owner(), FOwner);
    return dynamic_cast<T*>(form);
  }

  // FInstalled keeps the address of FWs and so must be declared after it. Members are destroyed in
  // reverse order, which takes the window system out of use before it is destroyed.
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  // Two separate stores: FStore stands behind the local storage source and FShared behind the
  // service factory.
  std::shared_ptr<TMemoryStore> FStore = std::make_shared<TMemoryStore>();
  std::shared_ptr<TMemoryStore> FShared = std::make_shared<TMemoryStore>();
  vcl::IPtr<qrl::TQvApplicationContext> FCtx;
  vcl::IPtr<profiler::IQvProfilerACe> FAce;
  vcl::TForm* FOwner = nullptr;
};

struct FormRow {
  const char16_t* code;
  const char16_t* formClass;
};

// Pairs every area code with the class name its form must report. The names are compared letter
// for letter, so the doubled T in the row of "UF" counts.
const FormRow kForms[] = {
    {u"BO", u"TQvProfilerBOAreaForm"},
    {u"PA", u"TQvProfilerPSAAreaForm"},
    {u"SCR", u"TQvProfilerSCRAreaForm"},
    {u"TCP", u"TQvProfilerTCPAreaForm"},
    {u"ROL", u"TQvProfilerRollAreaForm"},
    {u"PCH", u"TQvProfilerPersistChannelAreaForm"},
    {u"SRV", u"TQvProfilerAppServerAreaForm"},
    {u"ALA", u"TQvProfilerActionListActionWrapperForm"},
    {u"SITE", u"TQvProfilerSiteFormAreaForm"},
    {u"SG", u"TQvProfilerSGWrapperForm"},
    {u"UF", u"TTQvProfilerUFWrapperForm"},
    {u"E", u"TQvProfilerEWrapperForm"},
    {u"RC", u"TQvProfilerAreaRestoreConnectionWrapperForm"},
    {u"UC", u"TQvProfilerAreaUpdateConnectionWrapperForm"},
    {u"FR", u"TQvProfilerAreaFRWrapperForm"},
    {u"SH", u"TQvProfilerAreaShellWrapperForm"},
    {u"CRP", u"TQvProfilerAreaCRPWrapperForm"},
    {u"SCM", u"TQvProfilerAreaSCMWrapperForm"},
    {u"UI", u"TQvProfilerAreaUserInteractionWrapperForm"},
    {u"AST", u"TQvProfilerAreaAutoServerTaskWrapperForm"},
    {u"SM", u"TQvProfilerServiceManagerAreaForm"},
    {u"CPNT", u"TQvProfilerCPNTWrapperForm"},
    {u"DT", u"TQvProfilerDataSetWrapperForm"},
    {u"DP", u"TQvProfilerDataProtectionWrapperForm"},
    {u"DSQL", u"TQvProfilerDynamicSQLWrapperForm"},
    {u"CH", u"TQvProfilerCacheWrapperForm"},
    {u"WA", u"TQvProfilerAreaWebAPIWrapperForm"},
    {u"BND", u"TQvProfilerCMDAreaForm"},
};

TEST_F(DetailForms, EveryAreaMakesItsOwnFormKnowingTheArea) {
  for (const FormRow& row : kForms) {
    auto frame = Frame(row.code);
    // A missing frame ends the test at once, as the next line would call through it; the message
    // names the area's code.
    ASSERT_TRUE(frame) << U8(row.code);
    vcl::TComponent* made = frame->CreateForm(FOwner);
    auto* form = dynamic_cast<TQvProfilerAreaForm*>(made);
    ASSERT_NE(form, nullptr) << U8(row.code);
    // The class name is compared because the cast to the common base form succeeds for any detail
    // form and would not notice two areas with swapped forms.
    EXPECT_EQ(U8(form->ClassName()), U8(row.formClass));
    EXPECT_EQ(form->Owner(), FOwner);
    EXPECT_EQ(form->ProfilerArea().get(), frame.get());
    EXPECT_FALSE(form->Showing()) << "a detail form is never shown as a window";
  }
  // The service's own area for codes nobody registered makes no form.
  auto plain = FAce.As<profiler::IQvProfilerACeController>()->FindArea(u"STCL");
  vcl::IPtr<profiler::IQvProfilerAreaFrame> frame;
  // Supports answers with false where an As cast to an unsupported interface would raise.
  EXPECT_FALSE(vcl::Supports(plain, frame));
}

TEST_F(DetailForms, WithoutTheRegisteredFormsAnAreaRaisesAndMakesNothing) {
  // Undoes the registration made by the fixture, so the class name held by the area can no longer
  // be resolved. It is registered again below, before the second half of the test and the
  // fixture's own clean-up.
  FinalizeProfilerFormsUnit();
  const vcl::Integer before = FOwner->ComponentCount();
  EXPECT_THROW(Frame(u"TCP")->CreateForm(FOwner), vcl::EClassNotFound);
  EXPECT_EQ(FOwner->ComponentCount(), before);
  InitializeProfilerFormsUnit();
  // With TComponent registered the lookup by name succeeds, and the area gets as far as finding
  // that the class is no detail form. The error is then EProfiler instead of EClassNotFound.
  vcl::RegisterClass(vcl::TComponent::StaticClass());
  auto area = vcl::New<profilerw::TQvProfilerAreaPlain>(u"X", u"X", 0u, u"TComponent");
  EXPECT_THROW(area->CreateForm(FOwner), profiler::EProfiler) << "a registered class that is no detail form";
  vcl::UnRegisterClass(vcl::TComponent::StaticClass());
}

/// A form whose preparation fails.
class TFailingForm : public TQvProfilerAreaForm {
  VCL_CLASS(TFailingForm, TQvProfilerAreaForm)
 public:
  explicit TFailingForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
  // A virtual call from a base constructor does not reach an override in C++, so this runs on a
  // form that already belongs to its owner. The failure therefore leaves something to clean up.
  void InitializeForm() override { throw vcl::Exception(u"no grid"); }
};

TEST_F(DetailForms, AFormWhosePreparationFailsIsFreedAndTheErrorPassesOn) {
  vcl::RegisterClass(TFailingForm::StaticClass());
  // Unregisters the class even if an exception leaves the test early; otherwise the registration
  // would outlast it.
  vcl::TScopeExit unregister([] { vcl::UnRegisterClass(TFailingForm::StaticClass()); });
  const vcl::Integer before = FOwner->ComponentCount();
  auto area = vcl::New<profilerw::TQvProfilerAreaPlain>(u"X", u"X", 0u, u"TFailingForm");
  EXPECT_THROW(area->CreateForm(FOwner), vcl::Exception);
  EXPECT_EQ(FOwner->ComponentCount(), before) << "nothing is left with the owner (the leak checker sees the rest)";
}

TEST_F(DetailForms, TheBaseFormShowsOnlyItsTextAndDocksItsPanel) {
  auto* form = Form<TQvProfilerAreaForm>(u"PCH");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(U8(form->lblDescription->Caption()), "No detail avaliable.");
  EXPECT_EQ(form->lblDescription->Left(), 12);
  EXPECT_EQ(form->lblDescription->Top(), 9);
  EXPECT_EQ(form->lblDescription->Parent(), form->pnFrame);
  // The label is the sole control on the panel, so this form adds nothing to the base form's text.
  EXPECT_EQ(form->pnFrame->ControlCount(), 1);
  EXPECT_EQ(form->pnFrame->Align(), vcl::alClient);
  EXPECT_EQ(form->GetFocusControl(), nullptr);
  // A form that was not docked anywhere names itself as the place it is docked to.
  EXPECT_EQ(form->DockTo(), form);

  auto* host = new qcl::TQCLPanel(FOwner);
  host->SetParent(FOwner);
  host->SetBounds(0, 0, 300, 200);
  form->SetDockTo(host);
  EXPECT_EQ(form->DockTo(), host);
  EXPECT_EQ(form->pnFrame->Parent(), host);
  // Docking moves only pnFrame into the host. The form stays behind without a window handle, so it
  // cannot turn up as a window of its own.
  EXPECT_FALSE(form->HandleAllocated());
  vcl::Application()->ProcessMessages();
  EXPECT_TRUE(form->pnFrame->Showing());
  form->DeactivateFrameForm();
  EXPECT_FALSE(form->pnFrame->Visible());
  form->ActivateFrameForm();
  EXPECT_TRUE(form->pnFrame->Visible());
  // A null statistic is a caller's error and raises, while a statistic of an area without details
  // is accepted silently.
  EXPECT_THROW(form->UpdateData(nullptr), vcl::EAssertionFailed);
  form->UpdateData(Statistics(u"PCH", u"x", u"y"));  // nothing to show
}

TEST_F(DetailForms, PersistActionFormShowsTheActionSqlAndParameters) {
  auto* form = Form<TQvProfilerPSAAreaForm>(u"PA");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetFocusControl(), form->synText);
  EXPECT_EQ(form->synText->Parent(), form->pnBottom);
  EXPECT_EQ(form->pnBottom->Parent(), form->pnFrame);
  EXPECT_EQ(U8(form->synText->Font()->Name()), "Courier New");
  EXPECT_EQ(form->synText->Font()->Height(), -13);
  // O12 selects object action 12 and a=1 is its parameter, shown as a line with the name and a
  // line with the value.
  form->UpdateData(Statistics(u"PA", kPacked, u"Load?O12a=1"));
  EXPECT_EQ(U8(form->synText->Text()), "a:\r\n1\r\n") << "the placeholder SQL gives way to the parameters";
  // No object action 99 was stored. The error has to come before the text is replaced, so the
  // earlier parameters remain in the editor.
  EXPECT_THROW(form->UpdateData(Statistics(u"PA", kPacked, u"Load?O99")), vcl::Exception);
  EXPECT_EQ(U8(form->synText->Text()), "a:\r\n1\r\n") << "a missing action keeps the text shown";
  form->UpdateData(Statistics(u"PA", kPacked, u"Load"));
  EXPECT_EQ(U8(form->synText->Text()), "") << "a method that does not decode shows nothing";
}

TEST_F(DetailForms, ServerFormShowsTheCommandOfTheCall) {
  auto* form = Form<TQvProfilerAppServerAreaForm>(u"SRV");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetFocusControl(), form->synText);
  EXPECT_EQ(form->synText->Parent(), form->pnFrame);
  EXPECT_EQ(form->synText->Font()->Height(), -11);
  // A plain method name without an action part shows the class's select command here, whereas the
  // "PA" form shows nothing for the same name. C3 below selects class action 3.
  form->UpdateData(Statistics(u"SRV", kPacked, u"Load"));
  EXPECT_EQ(U8(form->synText->Text()), "SELECT * FROM C\r\n");
  form->UpdateData(Statistics(u"SRV", kPacked, u"Action?C3"));
  EXPECT_EQ(U8(form->synText->Text()), "EXECUTE PROCEDURE RECOUNT\r\n");
}

// One data size for the hex view. data holds hex digits, two to a byte; rows and bytesInLastRow
// say how those bytes spread over lines of 24, and lastRowOffset is the hexadecimal position of
// the last line's first byte.
struct HexRow {
  const char* name;
  std::string data;
  vcl::Integer rows;
  std::string lastRowOffset;
  vcl::Integer bytesInLastRow;
};

class TcpDetail : public DetailForms, public ::testing::WithParamInterface<HexRow> {};

TEST_P(TcpDetail, ShowsTheDataAsRowsOf24Bytes) {
  auto* form = Form<TQvProfilerTCPAreaForm>(u"TCP");
  ASSERT_NE(form, nullptr);
  // The data is the part after the third question mark of the method text.
  form->UpdateData(Statistics(u"TCP", u"x", u"Obj?Call?3?" + vcl::Utf8ToString(GetParam().data)));
  qcl::TQvStringGrid* grid = form->grdData;
  EXPECT_TRUE(form->pnBottom->Visible());
  EXPECT_EQ(grid->RowCount(), GetParam().rows);
  const vcl::Integer last = grid->RowCount() - 1;
  EXPECT_EQ(U8(grid->Cells(0, last)), GetParam().lastRowOffset);
  // Checks both sides at once: the columns up to the last byte must be filled and those behind it
  // empty. With 25 bytes, column 1 of the second row is filled and columns 2 to 24 are empty.
  for (vcl::Integer c = 1; c <= 24; ++c)
    EXPECT_EQ(grid->Cells(c, last).empty(), c > GetParam().bytesInLastRow) << "column " << c;
}

// 48 digits are 24 bytes and must not start an empty second row. 50 digits are 25 bytes, so the
// second row begins at offset 24, written as 18 in hexadecimal. The name of each case becomes part
// of the test's name and must consist of letters and digits.
INSTANTIATE_TEST_SUITE_P(Data, TcpDetail,
                         ::testing::Values(HexRow{"FourBytes", "00414243", 1, "00000000:", 4},
                                           HexRow{"ExactlyOneRow", std::string(48, 'A'), 1, "00000000:", 24},
                                           HexRow{"OneByteMore", std::string(50, 'A'), 2, "00000018:", 1}),
                         [](const ::testing::TestParamInfo<HexRow>& info) { return std::string(info.param.name); });

TEST_F(DetailForms, TcpFormLaysOutItsGridAndShowsCellsAndCharacters) {
  auto* form = Form<TQvProfilerTCPAreaForm>(u"TCP");
  ASSERT_NE(form, nullptr);
  qcl::TQvStringGrid* grid = form->grdData;
  EXPECT_EQ(form->GetFocusControl(), grid);
  EXPECT_EQ(grid->Parent(), form->pnBottom);
  // One column for the offset, 24 for the bytes and the last one, number 25, for the characters.
  EXPECT_EQ(grid->ColCount(), 26);
  EXPECT_EQ(grid->FixedCols(), 1);
  EXPECT_EQ(grid->FixedRows(), 0);
  EXPECT_EQ(grid->DefaultColWidth(), 20);
  EXPECT_EQ(grid->DefaultRowHeight(), 20);
  EXPECT_FALSE(grid->Options() & qvcl::goColSizing);
  EXPECT_FALSE(grid->ClickSort());
  // The canvas must carry the grid's own font before the measuring, or M would be measured in
  // another font and the expected widths would not match.
  grid->GetCanvas()->Font()->Assign(*grid->Font());
  const vcl::Integer m = grid->GetCanvas()->TextWidth(u"M");
  // The offset text, such as "00000000:", is nine characters long, which gives nine widths of M
  // plus 10 pixels.
  EXPECT_EQ(grid->ColWidths(0), 9 * m + 10);
  EXPECT_EQ(grid->ColWidths(25), 26 * m + 8);
  EXPECT_EQ(grid->ColWidths(1), 20);

  form->UpdateData(Statistics(u"TCP", u"x", u"Obj?Call?3?00414243"));
  EXPECT_EQ(grid->RowHeights(0), 30) << "the first row keeps the header height";
  std::vector<std::string> cells;
  for (vcl::Integer c = 0; c < 6; ++c) cells.push_back(U8(grid->Cells(c, 0)));
  EXPECT_EQ(cells, (std::vector<std::string>{"00000000:", "00", "41", "42", "43", ""}));
  // The byte 00 has no printable character and shows as a dot; 41, 42 and 43 are A, B and C.
  EXPECT_EQ(U8(grid->Cells(25, 0)), ".ABC");

  // G is no hex digit. The data must be decoded completely before the grid is touched, so that the
  // row shown earlier survives the error.
  EXPECT_THROW(form->UpdateData(Statistics(u"TCP", u"x", u"Obj?Call?3?0G")), vcl::Exception);
  EXPECT_EQ(U8(grid->Cells(25, 0)), ".ABC") << "bad data keeps the grid";
  EXPECT_TRUE(form->pnBottom->Visible());

  form->UpdateData(Statistics(u"TCP", u"x", u"Obj?Call"));
  EXPECT_FALSE(form->pnBottom->Visible()) << "no data: the base form's text remains";
  EXPECT_TRUE(form->lblDescription->Visible());
}

}  // namespace
}  // namespace profilerforms
