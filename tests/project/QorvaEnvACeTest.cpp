// The environment add-in: folders from LOCALDIR and the module's file, flags from the environment
// and the user's registry store.
#include "project/QorvaEnvACe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "os/RegistryStore.h"
#include "os/TempFolder.h"

namespace {

using ostest::ScopedEnv;

class Env : public ::testing::Test {
 protected:
  ostest::TempFolder tmp;
  ScopedEnv registry{u"QORVA_REGISTRY", tmp / "registry.ini"};
  ScopedEnv localDir{u"LOCALDIR", std::nullopt};
  ScopedEnv developer{u"QORVA_IS_DEVELOPER", std::nullopt};
  ScopedEnv systemUser{u"QORVA_IS_SYSTEM_USER", std::nullopt};
  vcl::IPtr<project::TQvQorvaEnvACe> env = vcl::New<project::TQvQorvaEnvACe>();

  void Store(const vcl::String& AName, const vcl::String& AValue) {
    os::RegistryStore(tmp / "registry.ini").WriteString(project::kQorvaRegistryKey, AName, AValue);
  }
};

TEST_F(Env, FoldersBelowTheLocalFolder) {
  ScopedEnv local(u"LOCALDIR", u"/work");
  EXPECT_EQ(env->GetLocalDir(), u"/work/");
  EXPECT_EQ(env->GetDatabaseDir(), u"/work/db/");
  EXPECT_EQ(env->GetDefsDir_Report(), u"/work/defs/reports/");
  EXPECT_EQ(env->GetDefsDir_Export(), u"/work/defs/exports/");
  EXPECT_EQ(env->GetDefsDir_B2BExport(), u"/work/defs/b2bexports/");
  EXPECT_EQ(env->GetDefsDir_UserForms(), u"/work/defs/userforms/");
  EXPECT_EQ(env->GetDevtoolsDir(), u"/work/devtools/");
  EXPECT_TRUE(env->IsFromLocalDir(u"/WORK/a/../b.txt"));
  EXPECT_FALSE(env->IsFromLocalDir(u"/workshop/b.txt"));
  EXPECT_FALSE(env->IsFromLocalDir(u"/work/../etc/passwd")) << "judged on the expanded path";
}

TEST_F(Env, WithoutLocalFolderTheModuleFolderServes) {
  const vcl::String exe = env->GetExePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.back(), u'/');
  EXPECT_EQ(env->GetDatabaseDir(), exe);
  EXPECT_EQ(env->GetLocalDir(), u"");
  EXPECT_EQ(env->GetDefsDir_Report(), u"");
  EXPECT_EQ(env->GetDevtoolsDir(), u"");
  EXPECT_TRUE(env->IsFromLocalDir(u"/anything"));
  // An unset variable is read again on the next call.
  ScopedEnv local(u"LOCALDIR", u"/later/");
  EXPECT_EQ(env->GetLocalDir(), u"/later/");
}

TEST_F(Env, DeveloperAndSystemUserFlags) {
  struct Row {
    std::optional<vcl::String> developerVar, systemVar, developerStored, systemStored;
    bool developer, system;
  } rows[] = {
      {std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false},
      {std::nullopt, std::nullopt, u"1", std::nullopt, true, true},
      {std::nullopt, std::nullopt, u"yes", std::nullopt, false, false},
      {u"0", std::nullopt, u"1", std::nullopt, false, false},
      {u"yes", std::nullopt, std::nullopt, std::nullopt, true, true},
      {u"1", u"0", std::nullopt, std::nullopt, true, true},
      {std::nullopt, u"0", std::nullopt, u"1", false, false},
      {std::nullopt, std::nullopt, std::nullopt, u"1", false, true},
      {u"", std::nullopt, u"1", std::nullopt, true, true},  // an empty variable counts as unset
  };
  for (const Row& row : rows) {
    std::remove(tmp.Native("registry.ini").c_str());
    if (row.developerStored) Store(u"Development", *row.developerStored);
    if (row.systemStored) Store(u"SystemUser", *row.systemStored);
    ScopedEnv d(u"QORVA_IS_DEVELOPER", row.developerVar);
    ScopedEnv s(u"QORVA_IS_SYSTEM_USER", row.systemVar);
    EXPECT_EQ(env->GetIsDeveloper(), row.developer) << &row - rows;
    EXPECT_EQ(env->GetIsSystemUser(), row.system) << &row - rows;
  }
}

TEST_F(Env, SettingFlagsWritesAndDeletesTheStoredValues) {
  env->SetIsDeveloper(false);  // no key: nothing happens
  EXPECT_FALSE(os::RegistryStore(tmp / "registry.ini").KeyExists(project::kQorvaRegistryKey));
  env->SetIsDeveloper(true);
  env->SetIsSecretOle(true);
  EXPECT_TRUE(env->GetIsDeveloper());
  EXPECT_TRUE(env->GetIsSecretOle());
  EXPECT_FALSE(env->GetIsWageDeveloper());
  vcl::String value;
  EXPECT_TRUE(os::RegistryStore(tmp / "registry.ini").ReadString(project::kQorvaRegistryKey, u"Development", value));
  EXPECT_EQ(value, u"1");
  env->SetIsDeveloper(false);
  EXPECT_FALSE(env->GetIsDeveloper());
  EXPECT_TRUE(env->GetIsSecretOle());
}

TEST_F(Env, AStoreThatCannotBeWrittenRaisesTheStoreError) {
  // A folder where the store's file should be: nothing can be written there.
  std::filesystem::create_directory(tmp.Native("store-is-a-folder"));
  ScopedEnv unwritable(u"QORVA_REGISTRY", tmp / "store-is-a-folder");
  try {
    env->SetIsSystemUser(true);
    FAIL();
  } catch (const project::EQvQorvaEnvACe& e) {
    EXPECT_EQ(e.Message(),
              u"Nepodařilo se uložit hodnotu do registrů windows (HKEY_CURRENT_USER/\\Software\\Zefa Software\\Qorva/SystemUser)");
  }
  EXPECT_FALSE(env->GetIsSystemUser());
}

TEST_F(Env, ExistsMeansAFile) {
  std::ofstream(tmp.Native("f.txt")) << "x";
  EXPECT_TRUE(env->Exists(tmp / "f.txt"));
  EXPECT_FALSE(env->Exists(tmp / ""));
  EXPECT_FALSE(env->Exists(tmp / "none.txt"));
}

}  // namespace
