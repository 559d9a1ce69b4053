// The veil over a dialog's parent: laid by the modal-dialog service for the time the dialog is
// open, as the client configuration asks, and its colour.
#include "components/Bluring.h"

#include <gtest/gtest.h>

#include "QclTestSupport.h"
#include "base/ComponentWatch.h"
#include "components/QCLDialog.h"
#include "core/QCLServices.h"
#include "ui/StdCtrls.h"
#include "runtime/QvQorvaClientACe.h"

namespace {

using namespace qcltest;

/// The client configuration with the veil switched off.
class TNoVeilClientACe : public qrl::TQvQorvaClientDefaultsACe {
  VCL_CLASS(TNoVeilClientACe, qrl::TQvQorvaClientDefaultsACe)
 public:
  bool GetModalDialogVeil() override { return false; }
};

// Veils are recognised by their control name, and only among the direct children of the control.
vcl::Integer VeilsOn(vcl::TWinControl* AControl) {
  vcl::Integer n = 0;
  for (vcl::Integer i = 0; i < AControl->ControlCount(); ++i) n += AControl->Controls(i)->Name() == u"_blurer";
  return n;
}

/// A dialog that counts the veils on a watched form once it is open, records the reserved-parent
/// flags it was told, and closes.
class TVeilProbe : public vcl::TForm, public qcl::IQvShowWithoutPopupForm, public qcl::IQvShowTopMostForm {
  VCL_CLASS(TVeilProbe, vcl::TForm)
  VCL_MESSAGE_HANDLERS(TVeilProbe, vcl::TForm, {vcl::WM_USER + 1, &TVeilProbe::Answer})
 public:
  explicit TVeilProbe(vcl::TWinControl* AWatched) : vcl::TForm(nullptr), FWatched(AWatched) {
    SetBounds(0, 0, 200, 100);
    OnActivate = vcl::TNotifyEvent(this, &TVeilProbe::Activated);
  }
  // Stays at -1 if the dialog was not activated, which keeps that case apart from an open dialog
  // with no veil.
  vcl::Integer veilsWhileOpen = -1;
  vcl::TColor veilColor = vcl::clNone;
  vcl::TRect veilBounds;
  bool withoutPopup = false, topMost = false;
  bool GetShowWithoutPopupForm() override { return withoutPopup; }
  void SetShowWithoutPopupForm(bool AValue) override { withoutPopup = AValue; }
  bool GetShowTopMostForm() override { return topMost; }
  void SetShowTopMostForm(bool AValue) override { topMost = AValue; }

 private:
  // Runs while the dialog is open, the only time its veil can be seen. Colour and bounds keep
  // their initial values when no veil is found.
  void Activated(vcl::TObject*) {
    veilsWhileOpen = VeilsOn(FWatched);
    for (vcl::Integer i = 0; i < FWatched->ControlCount(); ++i)
      if (FWatched->Controls(i)->Name() == u"_blurer") {
        veilColor = FWatched->Controls(i)->Color();
        veilBounds = FWatched->Controls(i)->BoundsRect();
      }
    // The answer is posted instead of set here, so the activation finishes first and the dialog
    // then closes from its own message loop.
    vcl::PostMessage(Handle(), vcl::WM_USER + 1, 0, 0);
  }
  void Answer(vcl::TMessage&) { SetModalResult(vcl::mrOk); }
  vcl::TWinControl* FWatched;
};

/// A probe that asks to be shown without the veil.
class TUnveiledProbe : public TVeilProbe, public qcl::IQvWithoutModalVeil {
  VCL_CLASS(TUnveiledProbe, TVeilProbe)
 public:
  using TVeilProbe::TVeilProbe;
};

/// A form hosted in another one.
class THostedForm : public vcl::TForm, public qcl::IQvHostedForm {
  VCL_CLASS(THostedForm, vcl::TForm)
 public:
  explicit THostedForm(vcl::TCustomForm* AHost) : vcl::TForm(nullptr), FHost(AHost) {}
  // The host is returned whatever the argument; the form only refers to it and does not own it.
  vcl::TCustomForm* GetHostForm(bool) override { return FHost; }

 private:
  vcl::TCustomForm* FHost;
};

// None registers no configuration at all, which is a different case from one that switches the
// veil off.
enum class Client { None, VeilOn, VeilOff };

struct VeilRow {
  const char* name;
  Client client;
  bool withParent;
  bool unveiled;
  vcl::Integer expected;
};

// The class serves both TEST_P and TEST_F cases. GetParam may be called only in the TEST_P ones,
// since the others have no row.
class VeilTest : public QclFixture, public ::testing::WithParamInterface<VeilRow> {};

TEST_P(VeilTest, ParentCarriesOneVeilWhileTheDialogIsOpenAndNoneAfter) {
  const VeilRow& row = GetParam();
  auto internals = qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
  if (row.client == Client::VeilOn)
    internals->RegisterExtension(qrl::IQvQorvaClientACe::IID,
                                 vcl::New<qrl::TQvQorvaClientDefaultsACe>().As<vcl::IInterface>());
  if (row.client == Client::VeilOff)
    internals->RegisterExtension(qrl::IQvQorvaClientACe::IID, vcl::New<TNoVeilClientACe>().As<vcl::IInterface>());
  // Declared before the dialog, so it is destroyed after it; the dialog keeps a plain pointer to
  // this form.
  vcl::TForm parent(nullptr);
  parent.SetBounds(10, 10, 400, 300);
  parent.Show();
  // The probe watches the form even in the row that passes no parent, so a veil laid there by
  // mistake would be counted.
  std::unique_ptr<TVeilProbe> dialog(row.unveiled ? new TUnveiledProbe(&parent) : new TVeilProbe(&parent));
  EXPECT_EQ(qcl::QCLDialog::ShowModal(dialog.get(), row.withParent ? &parent : nullptr), vcl::mrOk);
  EXPECT_EQ(dialog->veilsWhileOpen, row.expected);
  EXPECT_EQ(VeilsOn(&parent), 0) << "the veil is gone after the dialog";
  // Colour and bounds were recorded only if a veil was found, so the other rows have nothing to
  // compare.
  if (row.expected == 1) {
    EXPECT_EQ(dialog->veilColor, qcl::TBluringForm::Blend(parent.Color(), vcl::clWhite, 180));
    EXPECT_EQ(dialog->veilBounds, parent.ClientRect()) << "the whole client area";
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, VeilTest,
                         ::testing::Values(VeilRow{"ClientAsksForTheVeil", Client::VeilOn, true, false, 1},
                                           VeilRow{"ClientSwitchedItOff", Client::VeilOff, true, false, 0},
                                           VeilRow{"NoClientConfiguration", Client::None, true, false, 0},
                                           VeilRow{"NoParent", Client::VeilOn, false, false, 0},
                                           VeilRow{"DialogWithoutVeil", Client::VeilOn, true, true, 0}),
                         [](const auto& AInfo) { return std::string(AInfo.param.name); });

TEST_F(VeilTest, ReservedParentsSetTheFormsFlagsAndAHostedParentGivesWayToItsHost) {
  auto internals = qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>();
  // The configuration asks for the veil, so the zeros in the loop come from the parent passed and
  // not from the settings.
  internals->RegisterExtension(qrl::IQvQorvaClientACe::IID,
                               vcl::New<qrl::TQvQorvaClientDefaultsACe>().As<vcl::IInterface>());
  vcl::TForm host(nullptr);
  host.SetBounds(0, 0, 300, 200);
  host.Show();
  // One dialog goes through all the rows, so the flags must be set anew at each showing: the last
  // row expects both false after the row before it set topMost.
  TVeilProbe dialog(&host);
  struct {
    vcl::TCustomForm* parent;
    bool withoutPopup, topMost;
  } rows[] = {{qcl::ShowWithoutPopupFormParent, true, false}, {qcl::ShowTopMostFormParent, false, true},
              {nullptr, false, false}};
  for (const auto& r : rows) {
    qcl::QCLDialog::ShowModal(&dialog, r.parent);
    EXPECT_EQ(dialog.withoutPopup, r.withoutPopup);
    EXPECT_EQ(dialog.topMost, r.topMost);
    EXPECT_EQ(dialog.veilsWhileOpen, 0) << "a reserved parent counts as none";
  }
  // The hosted form itself is not shown. The dialog watches the host, so a count of 1 means that
  // the veil went there and not on the form passed as parent.
  THostedForm hosted(&host);
  qcl::QCLDialog::ShowModal(&dialog, &hosted);
  EXPECT_EQ(dialog.veilsWhileOpen, 1) << "the host carries the veil";
}

struct BlendRow {
  vcl::TColor under, over;
  vcl::Byte blend;
  vcl::TColor expected;
};

TEST(BluringForm, BlendMixesEachChannelByTheBlendValue) {
  // Each channel is under + (over - under) * blend / 255. White over black at 180 gives 180, or
  // B4, in every channel. Blue over red at 51 leaves red at 255 * 204 / 255 = 204, or CC, and
  // brings blue to 51, or 33. TColor keeps red in the lowest byte, hence 0x3300CC.
  const BlendRow rows[] = {
      {vcl::clBlack, vcl::clWhite, 0, vcl::clBlack},
      {vcl::clBlack, vcl::clWhite, 255, vcl::clWhite},
      {vcl::clBlack, vcl::clWhite, 180, static_cast<vcl::TColor>(0xB4B4B4)},
      {static_cast<vcl::TColor>(0x0000FF), static_cast<vcl::TColor>(0xFF0000), 51, static_cast<vcl::TColor>(0x3300CC)},
  };
  for (const BlendRow& r : rows)
    EXPECT_EQ(qcl::TBluringForm::Blend(r.under, r.over, r.blend), r.expected) << r.under << " " << r.blend;
}

// The veil shows a picture of the parent with its child windows, every pixel blended towards the
// veil colour, so the fields under it stay in sight.
TEST_F(VeilTest, TheVeilShowsTheParentsPictureBlended) {
  vcl::TForm parent(nullptr);
  parent.SetBounds(10, 10, 300, 200);
  auto* field = new vcl::TCustomControl(&parent);
  field->SetBounds(20, 20, 120, 60);
  field->SetColor(vcl::clRed);
  field->SetParent(&parent);
  auto* inner = new vcl::TCustomControl(&parent);
  // Relative to the field, so in the form the inner control covers 30 to 60 across and 30 to 50
  // down. The point {35, 35} falls on it, while {25, 25} hits only the field, which ends at 140
  // and 80, short of {150, 90}.
  inner->SetBounds(10, 10, 30, 20);
  inner->SetColor(vcl::clBlue);
  inner->SetParent(field);
  parent.Show();
  // The messages are handled before the veil is laid, so the parent and its children are painted,
  // and again after it, so the veil is on the screen before its pixels are read.
  vcl::Application()->ProcessMessages();
  qcl::TBluringForm::Blur(&parent, vcl::clWhite, 180);
  vcl::Application()->ProcessMessages();
  qcl::TBluringForm* veil = nullptr;
  for (vcl::Integer i = 0; i < parent.ControlCount(); ++i)
    if (parent.Controls(i)->Name() == u"_blurer") veil = dynamic_cast<qcl::TBluringForm*>(parent.Controls(i));
  // An assertion, because the checks below go through the pointer.
  ASSERT_NE(veil, nullptr);
  ASSERT_EQ(veil->Picture().Width, parent.ClientWidth());
  ASSERT_EQ(veil->Picture().Height, parent.ClientHeight());
  const struct {
    const char* where;
    vcl::TPoint at;
    vcl::TColor under;
  } points[] = {{"the form", {5, 5}, parent.Color()},
                {"the field", {25, 25}, vcl::clRed},
                {"the field's child", {35, 35}, vcl::clBlue},
                {"past the field", {150, 90}, parent.Color()}};
  for (const auto& p : points) {
    SCOPED_TRACE(p.where);
    // The form's colour may be a system colour, so the blend is turned into plain RGB before it is
    // compared with a pixel.
    const vcl::TColorRef expected = vcl::ColorToRGB(qcl::TBluringForm::Blend(p.under, vcl::clWhite, 180));
    EXPECT_EQ(veil->Picture().Pixel(p.at.X, p.at.Y), expected) << "the picture";
    EXPECT_EQ(FWs.PixelAt(parent.Handle(), p.at), expected) << "what the window shows";
  }
  qcl::TBluringForm::RemoveBlur(&parent);
}

TEST(BluringForm, RemoveBlurFreesOnlyTheFirstVeilAndBlurDialogNeedsAContext) {
  vcl::TCustomControl panel(nullptr);
  panel.SetBounds(0, 0, 50, 40);
  // Veils add up: a second Blur lays another one over the first, so each Blur needs its own
  // RemoveBlur.
  qcl::TBluringForm::Blur(&panel, vcl::clWhite, 100);
  qcl::TBluringForm::Blur(&panel, vcl::clWhite, 100);
  EXPECT_EQ(VeilsOn(&panel), 2);
  qcl::TBluringForm::RemoveBlur(&panel);
  EXPECT_EQ(VeilsOn(&panel), 1);
  qcl::TBluringForm::RemoveBlur(&panel);
  qcl::TBluringForm::RemoveBlur(&panel);  // none left: nothing happens
  EXPECT_EQ(VeilsOn(&panel), 0);
  EXPECT_THROW(qcl::TBluringForm::BlurDialog(&panel, nullptr), vcl::EAssertionFailed);
}

class VeilParentTest : public QclFixture {
 public:
  vcl::TForm* Parent = nullptr;
  void CloseAndTell(vcl::TObject*) {
    // Release only asks for the form to be freed later, so the pointer is still good as the parent
    // of the message box. The form then goes while the box handles messages.
    Parent->Release();
    core::QCLMessageBox::ShowSimpleMessage(u"Okno se zavírá.", Parent);
  }
};

// The parent goes while its dialog is open: a button of the form asks the form to go (Release) and
// tells the user so in a message box over it; the form is freed, with its veil, while the box is
// open, and the box's end touches neither.
TEST_F(VeilParentTest, AFormThatGoesUnderItsMessageBoxIsNotTouchedWhenTheBoxEnds) {
  qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      qrl::IQvQorvaClientACe::IID, vcl::New<qrl::TQvQorvaClientDefaultsACe>().As<vcl::IInterface>());
  // Created on the heap, because Release ends in the form being freed.
  Parent = new vcl::TForm(nullptr);
  Parent->SetBounds(10, 10, 400, 300);
  auto* button = new vcl::TButton(Parent);
  button->SetParent(Parent);
  button->SetBounds(10, 10, 120, 25);
  button->OnClick = vcl::TNotifyEvent(this, &VeilParentTest::CloseAndTell);
  // The watch turns empty when the form is freed, while the plain Parent pointer keeps its old
  // value and cannot tell.
  const vcl::TComponentWatch<vcl::TForm> parent(Parent);
  Parent->Show();
  vcl::Application()->ProcessMessages();
  FWs.Click(button->Handle(), {5, 5});
  // Sent before the messages are handled, because the click opens a modal box and control does not
  // come back to the test until that box is answered.
  FWs.PressKey(vcl::VK_RETURN);  // the box's OK
  vcl::Application()->ProcessMessages();
  vcl::Application()->ProcessMessages();
  EXPECT_FALSE(parent) << "the form went";
  // Frees the form only if it survived, so a failed check leaves nothing behind and a form already
  // gone is not freed twice.
  if (parent) Parent->Free();
}

}  // namespace
