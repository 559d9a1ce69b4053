// Test support of the component library: a headless window system and the windowed user interface
// installed for each test, the process-wide application context with its interactivity add-in, a
// shown form, and steps run once the event loop waits (scripted input to a menu or dialog).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/Utf.h"
#include "components/QCLControls.h"
#include "components/WindowedUI.h"
#include "project/InteractiveACe.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/WindowHandles.h"

namespace qcltest {

inline std::string U8(const vcl::String& s) { return vcl::StringToUtf8(s); }

/// Runs AStep once, when the event loop (a menu's, a dialog's) next waits: the headless window
/// system's virtual clock moves only then. A step may call Later for the wait after it.
inline void Later(std::function<void()> AStep) {
  auto id = std::make_shared<vcl::Cardinal>(0);
  *id = vcl::SetTimerProc(1, [id, AStep] {
    vcl::KillTimerProc(*id);
    AStep();
  });
}

class QclFixture : public ::testing::Test {
 protected:
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem system{&ws};
  qcl::TQvWindowedUIBackend ui;
  core::TQvScopedUIBackend installed{&ui};
  vcl::IPtr<project::IQvInteractiveACe> interactive;

  void SetUp() override {
    qrl::InitializeAppContextUnit();
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        project::IQvInteractiveACe::IID, vcl::New<project::TQvInteractiveACe>().As<vcl::IInterface>());
    interactive = qrl::GetGlobalAppContext()->GetExtension<project::IQvInteractiveACe>();
  }
  void TearDown() override {
    interactive = nullptr;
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
  vcl::TForm* form = nullptr;

  void SetUp() override {
    QclFixture::SetUp();
    form = new vcl::TForm(nullptr);
    form->SetBounds(0, 0, 500, 400);
    form->Show();
  }
  void TearDown() override {
    form->Free();
    QclFixture::TearDown();
  }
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

}  // namespace qcltest
