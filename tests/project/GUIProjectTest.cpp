// The GUI project's add-ins: where they are registered and what the preparation gives them.
#include "project/GUIProject.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "ProjectFixture.h"
#include "core/HeadlessUI.h"
#include "project/DLLApplication.h"
#include "project/GUIServicesACe.h"
#include "project/ThreadPoolACe.h"
#include "project/ZefaStylesACe.h"
#include "project/WinTaskBarACe.h"
#include "ui/Forms.h"
#include "ui/Themes.h"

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
  vcl::IPtr<qrl::IQvApplicationContext> FTop, FOwn;
  vcl::IPtr<project::TQvDLLProject> FProject;
  vcl::IPtr<project::TQvGUIProject> FGui;

  void SetUp() override {
    ProjectFixture::SetUp();
    FTop = vcl::New<qrl::TQvApplicationContext>();
    FOwn = vcl::New<qrl::TQvApplicationContext>(FTop);
    FProject = vcl::New<TPlainProject>();
    FGui = vcl::New<project::TQvGUIProject>();
    FProject->ConnectToAppContext(FOwn);
    FGui->ConnectToAppContext(FOwn);
  }
  void TearDown() override {
    FGui->Dispose();
    FOwn.As<qrl::IQvDisposable>()->Dispose();
    FTop.As<qrl::IQvDisposable>()->Dispose();
    FGui = nullptr;
    FProject = nullptr;
    FOwn = FTop = nullptr;
    ProjectFixture::TearDown();
  }
};

TEST_F(GUIProject, RegistersTheTaskbarAtTheTopAndTheServicesInItsOwnContext) {
  core::TQvHeadlessUIBackend ui;
  ui.SetTaskBar(core::TQvHeadlessUIBackend::TTaskBar::Available);
  core::TQvScopedUIBackend installed(&ui);
  const project::TProjectPtr asProject = FProject.As<project::IQvProject>();
  FGui->RegisterAplicationContextExtensions(asProject, FTop);

  vcl::IPtr<project::IQvWinTaskBarACe> taskbar = FTop->TryGetExtension<project::IQvWinTaskBarACe>();
  ASSERT_TRUE(taskbar);
  EXPECT_TRUE(taskbar->AddTab(5)) << "the shell object was made at initialisation";
  EXPECT_FALSE(FTop->TryGetExtension<project::IQvGUIServicesACe>());
  vcl::IPtr<project::IQvGUIServicesACe> services = FOwn->TryGetExtension<project::IQvGUIServicesACe>();
  ASSERT_TRUE(services);
  EXPECT_FALSE(services->GetDialogServices()) << "nil before the preparation";

  core::TQvWaitWinManager& waitWin = core::WaitWinManager();
  waitWin.FProcessFormsMessages = false;
  FGui->RunPreparation(asProject);
  EXPECT_TRUE(waitWin.FProcessFormsMessages);
  EXPECT_EQ(waitWin.FWinTaskBarACe.get(), taskbar.As<core::IQvWaitWinTaskBar>().get()) << "the project's taskbar add-in";
  vcl::IPtr<project::IQvDialogServices> dialogs = services->GetDialogServices();
  ASSERT_TRUE(dialogs);
  EXPECT_NE(dynamic_cast<project::TQvDialogServices*>(dialogs.get()), nullptr);

  // The services show dialogs through the platform's modal-dialog service.
  const std::unique_ptr<vcl::TCustomForm> parentForm(new vcl::TForm(nullptr));
  vcl::TCustomForm* parent = parentForm.get();
  ui.AnswerNext(core::mrOk);
  EXPECT_EQ(dialogs->NewParentForm(parent)->ShowModalOnMe(nullptr), core::mrOk);
  ASSERT_EQ(ui.ModalForms().size(), 1u);
  EXPECT_EQ(ui.ModalForms()[0].second, parent);

  // The thread-pool service and the style manager stand in the process-wide context.
  EXPECT_TRUE(FTop->TryGetExtension<project::IQvZefaStyleManagerACe>());
  vcl::IPtr<project::IQvThreadPoolACe> pools = FTop->TryGetExtension<project::IQvThreadPoolACe>();
  ASSERT_TRUE(pools);
  EXPECT_ANY_THROW(pools->GetThreadPool(u"grid", project::ptMain)) << "no pool configuration in this context";
  EXPECT_NE(pools->GetThreadPool(u"grid", project::ptMain), nullptr) << "the pool made is kept";

  // Disposal takes the taskbar add-in back from the wait-window manager and shuts the thread
  // pools down.
  FGui->Dispose();
  EXPECT_FALSE(waitWin.FWinTaskBarACe);
  EXPECT_EQ(pools->GetThreadPool(u"grid", project::ptMain), nullptr);
}

// The start-up with a colour file of the platform's look that cannot be read: the preparation goes
// on with the look in force (as for a missing file) instead of failing the whole start-up.
TEST_F(GUIProject, AColourFileThatCannotBeReadLeavesTheLookAndTheStartUpGoesOn) {
  namespace fs = std::filesystem;
  const struct {
    const char* What;
    bool Unreadable;         // the user may not read it, else it reads shorter than its size says
    const char* ShortFile;   // a file of the system that reads so
  } cases[] = {
      {"a file the user may not read", true, nullptr},
      {"a file that reads shorter than its size", false, "/sys/devices/system/cpu/online"},
  };
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed(&ui);
  const project::TProjectPtr asProject = FProject.As<project::IQvProject>();
  FGui->RegisterAplicationContextExtensions(asProject, FTop);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    if (c.Unreadable && ::geteuid() == 0) continue;  // the superuser reads any file
    if (c.ShortFile && !fs::exists(c.ShortFile)) continue;
    // A manager of its own for each case: the start-up looks for the stored style once.
    FTop.As<qrl::IQvApplicationContextInternals>()->UnregisterExtension(project::IQvZefaStyleManagerACe::IID, true);
    auto manager = vcl::New<project::TQvZefaStyleManagerACe>();
    const fs::path styles = FTmp.Native(std::string("styles-") + (c.Unreadable ? "a" : "b"));
    fs::create_directory(styles);
    manager->SetStylesFolder(vcl::Utf8ToString(styles.string() + "/"));
    FTop.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(project::IQvZefaStyleManagerACe::IID,
                                                                      manager.As<vcl::IInterface>());
    std::ofstream(styles / "default.acl") << "[colors]\n";
    std::ofstream(styles / "ZEFA_Lux.vsf") << "[Style]\nName = Lux\n";
    if (c.Unreadable) {
      std::ofstream(styles / "ZEFA_Lux.acl") << "[colors]\n";
      fs::permissions(styles / "ZEFA_Lux.acl", fs::perms::none);
    } else {
      fs::create_symlink(c.ShortFile, styles / "ZEFA_Lux.acl");
    }
    EXPECT_NO_THROW(FGui->RunPreparation(asProject));
    EXPECT_FALSE(vcl::TStyleManager::IsCustomStyleActive()) << "the look in force stays";
    EXPECT_TRUE(FOwn->GetExtension<project::IQvGUIServicesACe>()->GetDialogServices()) << "prepared";
  }
}

TEST_F(GUIProject, PreparationNeedsTheTaskbarInTheProjectsContext) {
  const project::TProjectPtr asProject = FProject.As<project::IQvProject>();
  // The GUI services alone, in the own context: the project's context has no taskbar add-in.
  FOwn.As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
      project::IQvGUIServicesACe::IID, vcl::New<project::TQvGUIServicesACe>().As<vcl::IInterface>());
  EXPECT_ANY_THROW(FGui->RunPreparation(asProject));
  EXPECT_FALSE(core::WaitWinManager().FWinTaskBarACe);
  EXPECT_FALSE(FOwn->GetExtension<project::IQvGUIServicesACe>()->GetDialogServices());
}

TEST_F(GUIProject, PreparationWithoutRegistrationFails) {
  // Nothing registered: the own context has no GUI services add-in to prepare.
  EXPECT_ANY_THROW(FGui->RunPreparation(FProject.As<project::IQvProject>()));
}

}  // namespace
