// The component library's message boxes.
#include "components/QCLMessageBox.h"

#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "components/ModuleBitmaps.h"
#include "components/QCLDialog.h"
#include "components/QCLMessageBoxForm.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace qcl {

using vcl::Integer;

namespace {

// The sound of a message type: the error's, the warning's or the information's.
vcl::Cardinal BeepOf(core::TMsgDlgType AType) {
  switch (AType) {
    case core::mdError:
    case core::mdStop: return 0x10;
    case core::mdWarning:
    case core::mdExclamation: return 0x30;
    // Every type not listed above ends here, mdConfirm and mdInformation among them.
    default: return 0x40;
  }
}

// The common road of the boxes: the interactivity check and the beep on the calling thread, then
// the form on the windows' thread (the caller waits), shown by AShow and freed in every case.
template <class F>
Integer InternalShow(vcl::StringView ACaption, vcl::StringView AText, vcl::StringView AAdvancedText,
                     core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, Integer ADefault,
                     core::TMsgDlgParams AParams, bool AWithBeep, Integer AHelpContext, F AShow) {
  // The check comes before the beep and the form, and receives the whole message as one string:
  // caption A, text B and advanced text C become "A: B" with C on the next line.
  CheckCanShowWindow(vcl::Format(u"%0:s: %1:s\r\n%2:s", {vcl::String(ACaption), vcl::String(AText),
                                                          vcl::String(AAdvancedText)}));
  // AWithBeep matters only for mdConfirm, since every other type sounds regardless.
  // ShowSimpleMessage passes false with mdInformation, yet the second test is true and BeepOf
  // gives 0x40.
  if (AWithBeep || AType != core::mdConfirm) vcl::MessageBeep(BeepOf(AType));
  // The lambda captures by reference and the parameters are views. That holds only because the
  // caller waits for the answer; running it later would leave them dangling.
  return AnswerOnMainThread(ACaption, [&]() -> Integer {
    auto* form =
        new TQCLMessageBoxForm(ACaption, AText, AAdvancedText, AType, AButtons, ADefault, AParams, AHelpContext);
    // Set up right after construction, the guard frees the form on a normal return and on an
    // exception from AShow alike. The answer is an Integer, so it outlives the form.
    vcl::TScopeExit freeForm([&] { form->Free(); });
    return AShow(form);
  });
}

}  // namespace

Integer QCLMessageBox::Show(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                            core::TMsgDlgButtons AButtons, Integer ADefault, core::TMsgDlgParams AParams,
                            bool AWithBeep, vcl::TCustomForm* AParentForm, Integer AHelpContext) {
  // The empty string is the advanced text, which only ShowAdvanced fills. The lambda runs on the
  // windows' thread, once the form exists.
  return InternalShow(ACaption, AText, u"", AType, AButtons, ADefault, AParams, AWithBeep, AHelpContext,
                      [&](TQCLMessageBoxForm* AForm) { return QCLDialog::ShowModal(AForm, AParentForm); });
}

Integer QCLMessageBox::Show(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                            core::TMsgDlgButtons AButtons, Integer ADefault, core::TMsgDlgParams AParams,
                            const vcl::IPtr<project::IQvParentForm>& AParentForm, bool AWithBeep,
                            Integer AHelpContext) {
  return InternalShow(ACaption, AText, u"", AType, AButtons, ADefault, AParams, AWithBeep, AHelpContext,
                      [&](TQCLMessageBoxForm* AForm) {
                        // A parent given as an interface shows the form itself. Without one the
                        // box goes through QCLDialog with a null parent form.
                        if (AParentForm) return AParentForm->ShowModalOnMe(AForm);
                        return QCLDialog::ShowModal(AForm, static_cast<vcl::TCustomForm*>(nullptr));
                      });
}

Integer QCLMessageBox::ShowFmt(vcl::StringView ACaption, vcl::StringView AText,
                               std::initializer_list<vcl::TVarRec> AArgs, core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, Integer ADefault,
                               core::TMsgDlgParams AParams, bool AWithBeep, vcl::TCustomForm* AParentForm,
                               Integer AHelpContext) {
  // Only AText is a template; the caption is passed on as it stands. The formatted string is a
  // temporary that lives until Show returns, so the view of it stays valid while the box is open.
  return Show(ACaption, vcl::Format(AText, AArgs), AType, AButtons, ADefault, AParams, AWithBeep, AParentForm,
              AHelpContext);
}

Integer QCLMessageBox::ShowMessage(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                                   bool AWithBeep, vcl::TCustomForm* AParentForm, Integer AHelpContext) {
  // The Ok button is the only one offered, with zero for both the default and the parameters.
  return Show(ACaption, AText, AType, core::mdbOk, 0, 0, AWithBeep, AParentForm, AHelpContext);
}

Integer QCLMessageBox::ShowMessage(vcl::StringView ACaption, vcl::StringView AText, core::TMsgDlgType AType,
                                   const vcl::IPtr<project::IQvParentForm>& AParentForm, bool AWithBeep,
                                   Integer AHelpContext) {
  // This overload takes the parent before AWithBeep, the reverse of the one for a form.
  return Show(ACaption, AText, AType, core::mdbOk, 0, 0, AParentForm, AWithBeep, AHelpContext);
}

Integer QCLMessageBox::ShowSimpleMessage(vcl::StringView AText, vcl::TCustomForm* AParentForm) {
  // The application's title serves as the caption.
  return ShowMessage(vcl::Application()->Title(), AText, core::mdInformation, false, AParentForm, 0);
}

std::unique_ptr<vcl::TBitmap> QCLMessageBox::CreateIcon(core::TMsgDlgType AType) {
  auto icon = std::make_unique<vcl::TBitmap>();
  icon->SetSize(32, 32);
  // The background has to be filled before the icon is painted over it. What the icon leaves
  // uncovered stays fuchsia, as the colour meant to drop out once the bitmap is transparent.
  icon->Canvas()->Brush()->SetColor(vcl::clFuchsia);
  icon->Canvas()->FillRect({0, 0, 32, 32});
  PaintMessageTypeIcon(*icon->Canvas(), {0, 0, 32, 32}, AType);
  icon->SetTransparent(true);
  // The caller owns the bitmap.
  return icon;
}

Integer QCLMessageBox::ShowAdvanced(vcl::StringView ACaption, vcl::StringView AText, vcl::StringView AAdvancedText,
                                    core::TMsgDlgType AType, core::TMsgDlgButtons AButtons, Integer ADefault,
                                    core::TMsgDlgParams AParams, vcl::TCustomForm* AParentForm,
                                    Integer AHelpContext) {
  // There is no beep parameter here and false is passed, so an advanced confirmation is silent
  // while the other types still sound.
  return InternalShow(ACaption, AText, AAdvancedText, AType, AButtons, ADefault, AParams, false, AHelpContext,
                      [&](TQCLMessageBoxForm* AForm) { return QCLDialog::ShowModal(AForm, AParentForm); });
}

}  // namespace qcl
