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

// Checks the environment add-in against a private registry file and environment variables that
// each test sets for itself. Folders are derived from LOCALDIR or, without it, partly from the
// module's folder; flags come from a variable first and from the stored value second. The order of
// the members matters: the folder has to exist before the registry path points into it, and the
// variables are in place before the add-in is made.
class Env : public ::testing::Test {
 protected:
  ostest::TempFolder FTmp;
  ScopedEnv FRegistry{u"QORVA_REGISTRY", FTmp / "registry.ini"};
  ScopedEnv FLocalDir{u"LOCALDIR", std::nullopt};
  ScopedEnv FDeveloper{u"QORVA_IS_DEVELOPER", std::nullopt};
  ScopedEnv FSystemUser{u"QORVA_IS_SYSTEM_USER", std::nullopt};
  vcl::IPtr<project::TQvQorvaEnvACe> FEnv = vcl::New<project::TQvQorvaEnvACe>();

  void Store(const vcl::String& AName, const vcl::String& AValue) {
    // Writes to the same file that QORVA_REGISTRY names, so the add-in finds the value through its
    // own store.
    os::RegistryStore(FTmp / "registry.ini").WriteString(project::kQorvaRegistryKey, AName, AValue);
  }
};

TEST_F(Env, FoldersBelowTheLocalFolder) {
  ScopedEnv local(u"LOCALDIR", u"/work");
  EXPECT_EQ(FEnv->GetLocalDir(), u"/work/");
  EXPECT_EQ(FEnv->GetDatabaseDir(), u"/work/db/");
  EXPECT_EQ(FEnv->GetDefsDir_Report(), u"/work/defs/reports/");
  EXPECT_EQ(FEnv->GetDefsDir_Export(), u"/work/defs/exports/");
  EXPECT_EQ(FEnv->GetDefsDir_B2BExport(), u"/work/defs/b2bexports/");
  EXPECT_EQ(FEnv->GetDefsDir_UserForms(), u"/work/defs/userforms/");
  EXPECT_EQ(FEnv->GetDevtoolsDir(), u"/work/devtools/");
  // The path expands to /WORK/b.txt and matches /work/ without regard to case. /workshop fails
  // because the comparison includes the closing slash.
  EXPECT_TRUE(FEnv->IsFromLocalDir(u"/WORK/a/../b.txt"));
  EXPECT_FALSE(FEnv->IsFromLocalDir(u"/workshop/b.txt"));
  EXPECT_FALSE(FEnv->IsFromLocalDir(u"/work/../etc/passwd")) << "judged on the expanded path";
}

TEST_F(Env, WithoutLocalFolderTheModuleFolderServes) {
  const vcl::String exe = FEnv->GetExePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.back(), u'/');
  // Only the database folder falls back to the module's folder. The others stay empty, and without
  // a local folder every path counts as being inside it.
  EXPECT_EQ(FEnv->GetDatabaseDir(), exe);
  EXPECT_EQ(FEnv->GetLocalDir(), u"");
  EXPECT_EQ(FEnv->GetDefsDir_Report(), u"");
  EXPECT_EQ(FEnv->GetDevtoolsDir(), u"");
  EXPECT_TRUE(FEnv->IsFromLocalDir(u"/anything"));
  // An unset variable is read again on the next call.
  ScopedEnv local(u"LOCALDIR", u"/later/");
  EXPECT_EQ(FEnv->GetLocalDir(), u"/later/");
}

TEST_F(Env, DeveloperAndSystemUserFlags) {
  // A variable that is set and not empty beats the stored value: "0" hides a stored "1". The
  // variable accepts "yes", the store does not. A developer also counts as a system user, even
  // with QORVA_IS_SYSTEM_USER at "0".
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
    // Removes what the previous row stored; otherwise a row without stored values would still read
    // the old ones.
    std::remove(FTmp.Native("registry.ini").c_str());
    if (row.developerStored) Store(u"Development", *row.developerStored);
    if (row.systemStored) Store(u"SystemUser", *row.systemStored);
    // Declared inside the loop so that both variables are put back before the next row sets its
    // own.
    ScopedEnv d(u"QORVA_IS_DEVELOPER", row.developerVar);
    ScopedEnv s(u"QORVA_IS_SYSTEM_USER", row.systemVar);
    EXPECT_EQ(FEnv->GetIsDeveloper(), row.developer) << &row - rows;
    EXPECT_EQ(FEnv->GetIsSystemUser(), row.system) << &row - rows;
  }
}

TEST_F(Env, SettingFlagsWritesAndDeletesTheStoredValues) {
  FEnv->SetIsDeveloper(false);  // no key: nothing happens
  EXPECT_FALSE(os::RegistryStore(FTmp / "registry.ini").KeyExists(project::kQorvaRegistryKey));
  FEnv->SetIsDeveloper(true);
  FEnv->SetIsSecretOle(true);
  EXPECT_TRUE(FEnv->GetIsDeveloper());
  EXPECT_TRUE(FEnv->GetIsSecretOle());
  EXPECT_FALSE(FEnv->GetIsWageDeveloper());
  vcl::String value;
  // Read through a separate store object, which shows that the value reached the file and is kept
  // as the text "1".
  EXPECT_TRUE(os::RegistryStore(FTmp / "registry.ini").ReadString(project::kQorvaRegistryKey, u"Development", value));
  EXPECT_EQ(value, u"1");
  FEnv->SetIsDeveloper(false);
  EXPECT_FALSE(FEnv->GetIsDeveloper());
  // Clearing one flag removes only its own value and leaves the others under the same key.
  EXPECT_TRUE(FEnv->GetIsSecretOle());
}

TEST_F(Env, AStoreThatCannotBeWrittenRaisesTheStoreErrorOnSettingOnly) {
  // A folder where the store's file should be: nothing can be written there.
  std::filesystem::create_directory(FTmp.Native("store-is-a-folder"));
  // The add-in was made before this change and still follows it, so the store's path is taken at
  // the call and not at construction.
  ScopedEnv unwritable(u"QORVA_REGISTRY", FTmp / "store-is-a-folder");
  try {
    FEnv->SetIsSystemUser(true);
    FAIL();
  } catch (const project::EQvQorvaEnvACe& e) {
    EXPECT_EQ(e.Message(),
              u"Nepodařilo se uložit hodnotu do registrů windows (HKEY_CURRENT_USER/\\Software\\Zefa Software\\Qorva/SystemUser)");
  }
  // Reading from the unusable store gives the flag's default instead of an error.
  EXPECT_FALSE(FEnv->GetIsSystemUser());
  // Clearing a flag in a store that cannot be opened is no error: there is no value to remove.
  EXPECT_NO_THROW(FEnv->SetIsSystemUser(false));
  EXPECT_NO_THROW(FEnv->SetIsDeveloper(false));
}

TEST_F(Env, ExistsMeansAFile) {
  std::ofstream(FTmp.Native("f.txt")) << "x";
  EXPECT_TRUE(FEnv->Exists(FTmp / "f.txt"));
  EXPECT_FALSE(FEnv->Exists(FTmp / ""));
  EXPECT_FALSE(FEnv->Exists(FTmp / "none.txt"));
}

}  // namespace
