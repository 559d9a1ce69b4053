// The GUI project's add-ins: where they are registered and what the preparation gives them.
#include "project/GUIProject.h"

#include <gtest/gtest.h>

#include "ProjectFixture.h"
#include "core/HeadlessUI.h"
#include "project/DLLApplication.h"
#include "project/GUIServicesACe.h"
#include "project/WinTaskBarACe.h"

namespace {

class TPlainProject : public project::TQvDLLProject {
  VCL_CLASS(TPlainProject, project::TQvDLLProject)
 public:
  vcl::String GetName() override { return u"GUI Test"; }

 protected:
  vcl::IPtr<project::IQvApplication> CreateApplication() override {
    return vcl::New<project::TQvDLLApplication>().As<project::IQvApplication>();
  }
  void RegisterProjectExtensions(const vcl::IPtr<project::IQvProjectExtensionsInternals>&) override {}
};

class GUIProject : public projecttest::ProjectFixture {
 protected:
  vcl::IPtr<qrl::IQvApplicationContext> top, own;
  vcl::IPtr<project::TQvDLLProject> project;
  vcl::IPtr<project::TQvGUIProject> gui;

  void SetUp() override {
    ProjectFixture::SetUp();
    top = vcl::New<qrl::TQvApplicationContext>();
    own = vcl::New<qrl::TQvApplicationContext>(top);
    project = vcl::New<TPlainProject>();
    gui = vcl::New<project::TQvGUIProject>();
    project->ConnectToAppContext(own);
    gui->ConnectToAppContext(own);
  }
  void TearDown() override {
    gui->Dispose();
    own.As<qrl::IQvDisposable>()->Dispose();
    top.As<qrl::IQvDisposable>()->Dispose();
    gui = nullptr;
    project = nullptr;
    own = top = nullptr;
    ProjectFixture::TearDown();
  }
};

TEST_F(GUIProject, RegistersTheTaskbarAtTheTopAndTheServicesInItsOwnContext) {
  core::TQvHeadlessUIBackend ui;
  ui.SetTaskBar(core::TQvHeadlessUIBackend::TTaskBar::Available);
  core::TQvScopedUIBackend installed(&ui);
  const project::TProjectPtr asProject = project.As<project::IQvProject>();
  gui->RegisterAplicationContextExtensions(asProject, top);

  vcl::IPtr<project::IQvWinTaskBarACe> taskbar = top->TryGetExtension<project::IQvWinTaskBarACe>();
  ASSERT_TRUE(taskbar);
  EXPECT_TRUE(taskbar->AddTab(5)) << "the shell object was made at initialisation";
  EXPECT_FALSE(top->TryGetExtension<project::IQvGUIServicesACe>());
  vcl::IPtr<project::IQvGUIServicesACe> services = own->TryGetExtension<project::IQvGUIServicesACe>();
  ASSERT_TRUE(services);
  EXPECT_FALSE(services->GetDialogServices()) << "nil before the preparation";

  core::TQvWaitWinManager& waitWin = core::WaitWinManager();
  waitWin.fProcessFormsMessages = false;
  gui->RunPreparation(asProject);
  EXPECT_TRUE(waitWin.fProcessFormsMessages);
  EXPECT_EQ(waitWin.fWinTaskBarACe.get(), taskbar.As<vcl::IInterface>().get()) << "the project's taskbar add-in";
  vcl::IPtr<project::IQvDialogServices> dialogs = services->GetDialogServices();
  ASSERT_TRUE(dialogs);
  EXPECT_NE(dynamic_cast<project::TQvDialogServices*>(dialogs.get()), nullptr);

  // The services show dialogs through the platform's modal-dialog service.
  auto* parent = reinterpret_cast<vcl::TCustomForm*>(0x40);
  ui.AnswerNext(core::mrOk);
  EXPECT_EQ(dialogs->NewParentForm(parent)->ShowModalOnMe(nullptr), core::mrOk);
  ASSERT_EQ(ui.ModalForms().size(), 1u);
  EXPECT_EQ(ui.ModalForms()[0].second, parent);

  // Disposal takes the taskbar add-in back from the wait-window manager.
  gui->Dispose();
  EXPECT_FALSE(waitWin.fWinTaskBarACe);
}

TEST_F(GUIProject, PreparationNeedsTheTaskbarInTheProjectsContext) {
  const project::TProjectPtr asProject = project.As<project::IQvProject>();
  // The GUI services alone, in the own context: the project's context has no taskbar add-in.
  own.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      project::IQvGUIServicesACe::IID, vcl::New<project::TQvGUIServicesACe>().As<vcl::IInterface>());
  EXPECT_ANY_THROW(gui->RunPreparation(asProject));
  EXPECT_FALSE(core::WaitWinManager().fWinTaskBarACe);
  EXPECT_FALSE(own->GetExtension<project::IQvGUIServicesACe>()->GetDialogServices());
}

TEST_F(GUIProject, PreparationWithoutRegistrationFails) {
  // Nothing registered: the own context has no GUI services add-in to prepare.
  EXPECT_ANY_THROW(gui->RunPreparation(project.As<project::IQvProject>()));
}

}  // namespace
