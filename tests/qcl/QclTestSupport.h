// Test support of the component library: a headless window system and the windowed user interface
// installed for each test, the process-wide application context with its interactivity add-in, and
// a way to run a dialog on scripted input.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "project/InteractiveACe.h"
#include "qcl/QCLControls.h"
#include "qcl/WindowedUI.h"
#include "qrl/QvApplicationContext.h"
#include "vcl/Forms.h"
#include "vcl/HeadlessWindows.h"
#include "vcl/Utf.h"

namespace qcltest {

inline std::string U8(const vcl::String& s) { return vcl::StringToUtf8(s); }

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
