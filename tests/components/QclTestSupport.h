// Test support of the component library: a headless window system and the windowed user interface
// installed for each test, the process-wide application context with its interactivity add-in, a
// shown form, and steps run once the event loop waits (scripted input to a menu or dialog).
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Thread.h"
#include "base/Utf.h"
#include "components/ImageListACe.h"
#include "components/QCLControls.h"
#include "components/QCLStyleHooks.h"
#include "components/WindowedUI.h"
#include "project/InteractiveACe.h"
#include "project/ZefaStylesACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/Styles.h"
#include "ui/Themes.h"
#include "ui/WindowHandles.h"

namespace qcltest {

inline std::string U8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

/// Runs AWork on a thread of its own while this (the main) thread serves the calls that thread hands
/// over (vcl::CheckSynchronize), until it ends; answers the message of what AWork raised ("" when
/// nothing).
inline std::string RunOnServedWorker(const std::function<void()>& AWork) {
  std::string failure;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    try {
      AWork();
    } catch (const vcl::Exception& e) {
      failure = U8(e.Message());
    }
    done = true;
  });
  for (int i = 0; i < 1000 && !done; ++i) vcl::CheckSynchronize(10);
  worker.join();
  return failure;
}

/// While it lives, the screen's OnActiveFormChange notes for each form of class T that becomes
/// active whether it did so on the main thread.
template <class T>
class TActivationThreads : public vcl::TObject {
 public:
  TActivationThreads() { vcl::Screen()->OnActiveFormChange = vcl::TNotifyEvent(this, &TActivationThreads::Changed); }
  ~TActivationThreads() override { vcl::Screen()->OnActiveFormChange = {}; }
  TActivationThreads(const TActivationThreads&) = delete;
  TActivationThreads& operator=(const TActivationThreads&) = delete;
  std::vector<bool> OnMainThread;

 private:
  void Changed(vcl::TObject*) {
    if (dynamic_cast<T*>(vcl::Screen()->ActiveCustomForm())) OnMainThread.push_back(vcl::IsMainThread());
  }
};

/// Runs AStep once, when the event loop (a menu's, a dialog's) next waits: the headless window
/// system's virtual clock moves only then. A step may call Later for the wait after it.
inline void Later(std::function<void()> AStep) {
  auto id = std::make_shared<vcl::Cardinal>(0);
  *id = vcl::SetTimerProc(1, [id, AStep] {
    vcl::KillTimerProc(*id);
    AStep();
  });
}

/// The platform's style for the life of the object: a style manager in the process-wide context
/// (which must exist) reading the style files that ship with the module, the component library's
/// hooks registered, the style applied; the system look and no hooks again afterwards.
class TScopedPlatformStyle {
 public:
  TScopedPlatformStyle() {
    qcl::RegisterQCLStyleHooks();
    auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
    const std::filesystem::path shipped =
        std::filesystem::path(__FILE__).parent_path() / ".." / ".." / "src" / "project" / "Styles";
    manager->SetStylesFolder(vcl::Utf8ToString(shipped.lexically_normal().string() + "/"));
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        project::IQvZefaStyleManagerACe::IID, manager.As<vcl::IInterface>());
    FStyles = qrl::GetGlobalAppContext()->GetExtension<project::IQvZefaStyleManagerACe>();
    FStyles->SetZefaStyle();
  }
  ~TScopedPlatformStyle() {
    FStyles->SetSystemStyle(false);
    FStyles = nullptr;
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->UnregisterExtension(
        project::IQvZefaStyleManagerACe::IID, true);
    qcl::UnRegisterQCLStyleHooks();
  }
  TScopedPlatformStyle(const TScopedPlatformStyle&) = delete;
  TScopedPlatformStyle& operator=(const TScopedPlatformStyle&) = delete;
  project::IQvZefaStyleManagerACe* Styles() const noexcept { return FStyles.get(); }

 private:
  vcl::IPtr<project::IQvZefaStyleManagerACe> FStyles;
};

/// AStyle made the active style for the life of the object, with the component library's hooks
/// registered; the system look and no hooks again afterwards.
class TScopedStyle {
 public:
  explicit TScopedStyle(vcl::TCustomStyle* AStyle) {
    qcl::RegisterQCLStyleHooks();
    vcl::TStyleManager::SetStyle(AStyle);
  }
  ~TScopedStyle() {
    vcl::TStyleManager::SetStyle(nullptr);
    qcl::UnRegisterQCLStyleHooks();
  }
  TScopedStyle(const TScopedStyle&) = delete;
  TScopedStyle& operator=(const TScopedStyle&) = delete;
};

/// A custom style in the system look's colours that records every element it is asked to draw,
/// then draws it as the system look does.
class TRecordingStyle : public vcl::TCustomStyle {
 public:
  struct TDrawn {
    vcl::TThemedElementDetails Details;
    vcl::TRect R;
  };
  TRecordingStyle() {
    for (vcl::Integer i = 0; i < vcl::kSysColorCount; ++i) FTable[i] = vcl::GetDefaultSysColor(i);
  }
  vcl::String Name() const override { return u"Recording"; }
  const vcl::TColorRef* SystemColorTable() const noexcept override { return FTable; }
  /// What was drawn of AElement (of its part APart unless that is 0), oldest first.
  std::vector<TDrawn> Of(vcl::TThemedElement AElement, vcl::Integer APart = 0) const {
    std::vector<TDrawn> found;
    for (const TDrawn& d : Drawn)
      if (d.Details.Element == AElement && (APart == 0 || d.Details.Part == APart)) found.push_back(d);
    return found;
  }
  std::vector<TDrawn> Drawn;

 protected:
  bool DoDrawElement(vcl::TCanvas* ACanvas, const vcl::TThemedElementDetails& ADetails, const vcl::TRect& R,
                     const vcl::TRect* AClip, vcl::Integer ADpi) override {
    Drawn.push_back({ADetails, R});
    return vcl::TCustomStyle::DoDrawElement(ACanvas, ADetails, R, AClip, ADpi);
  }

 private:
  vcl::TColorRef FTable[vcl::kSysColorCount];
};

/// An image list (owned by AOwner) of ACount images of ASide x ASide pixels, image i filled with
/// AColours[i].
inline qcl::TQCLImageList* SolidImages(const vcl::TColor* AColours, vcl::Integer ACount, vcl::Integer ASide,
                                       vcl::TComponent* AOwner = nullptr) {
  auto* list = new qcl::TQCLImageList(AOwner);
  list->SetSize(ASide, ASide);
  vcl::TBitmap strip;
  strip.SetSize(ASide * ACount, ASide);
  for (vcl::Integer i = 0; i < ACount; ++i) {
    strip.Canvas()->Brush()->SetColor(AColours[i]);
    strip.Canvas()->FillRect(vcl::TRect{i * ASide, 0, (i + 1) * ASide, ASide});
  }
  list->AddMasked(&strip, 0xFF00FF);
  return list;
}
inline qcl::TQCLImageList* SolidImages(std::initializer_list<vcl::TColor> AColours, vcl::Integer ASide = 16,
                                       vcl::TComponent* AOwner = nullptr) {
  return SolidImages(AColours.begin(), static_cast<vcl::Integer>(AColours.size()), ASide, AOwner);
}

class QclFixture : public ::testing::Test {
 protected:
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FSystem{&FWs};
  qcl::TQvWindowedUIBackend FUi;
  core::TQvScopedUIBackend FInstalled{&FUi};
  vcl::IPtr<project::IQvInteractiveACe> FInteractive;

  void SetUp() override {
    qrl::InitializeAppContextUnit();
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        project::IQvInteractiveACe::IID, vcl::New<project::TQvInteractiveACe>().As<vcl::IInterface>());
    FInteractive = qrl::GetGlobalAppContext()->GetExtension<project::IQvInteractiveACe>();
  }
  void TearDown() override {
    FInteractive = nullptr;
    qrl::FinalizeAppContextUnit();
  }

 public:
  /// The form shown last, found among the screen's forms by class.
  template <class T>
  T* Shown() {
    for (vcl::Integer i = 0; i < vcl::Screen()->CustomFormCount(); ++i)
      if (auto* f = dynamic_cast<T*>(vcl::Screen()->CustomForms(i))) return f;
    return nullptr;
  }
};

/// QclFixture with a shown form of 500 x 400 pixels, freed after each test.
class QclFormFixture : public QclFixture {
 protected:
  vcl::TForm* FForm = nullptr;

  void SetUp() override {
    QclFixture::SetUp();
    NewForm();
  }
  /// A new shown form of 500 x 400 pixels in FForm (after a handler of the test freed the last one).
  void NewForm() {
    FForm = new vcl::TForm(nullptr);
    FForm->SetBounds(0, 0, 500, 400);
    FForm->Show();
  }
  void TearDown() override {
    FForm->Free();
    QclFixture::TearDown();
  }
};

/// A shown form at AOuter with another form standing inside it: on a panel at 10, 10 (300 x 250) of
/// the outer form, at AInner within that panel.
struct TFormInsideForm {
  TFormInsideForm(const vcl::TRect& AOuter, const vcl::TRect& AInner) {
    Outer.SetBounds(AOuter.Left, AOuter.Top, AOuter.Width(), AOuter.Height());
    Outer.Show();
    Host = new vcl::TPanel(&Outer);
    Host->SetParent(&Outer);
    Host->SetBounds(10, 10, 300, 250);
    Inner.SetParent(Host);
    Inner.SetBounds(AInner.Left, AInner.Top, AInner.Width(), AInner.Height());
    Inner.Show();
  }
  vcl::TForm Outer{nullptr};
  vcl::TPanel* Host = nullptr;
  vcl::TForm Inner{nullptr};  // freed first: it stands on the outer form's panel
};

/// A panel with a one-pixel border, so that strips can lie outside its client area.
class TBorderPanel : public qcl::TQCLCustPanel {
  VCL_CLASS(TBorderPanel, qcl::TQCLCustPanel)
 public:
  using qcl::TQCLCustPanel::TQCLCustPanel;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override {
    qcl::TQCLCustPanel::CreateParams(Params);
    Params.Style |= vcl::WS_BORDER;
  }
};

/// Opens T's ActionChange, so that a test can pass CheckDefaults as a form file's loading does.
template <class T>
class TOpenActionChange : public T {
 public:
  using T::T;
  using T::ActionChange;
};

}  // namespace qcltest
