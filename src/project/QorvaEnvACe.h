// The environment add-in: where the platform's files lie (the module's folder, a local working
// folder and its sub-folders) and whether the current user counts as a developer or a system user.
// Registered first of the platform's add-ins, in the process-wide context.
//
// Folders come from the module's own file and the variable "LOCALDIR"; the flags from the variables
// "QORVA_IS_DEVELOPER" and "QORVA_IS_SYSTEM_USER" and from the user's registry store, key
// "\Software\Zefa Software\Qorva", values "Development", "SystemUser", "WageDevelopment" and
// "SecretOLE" (a flag is set only by the exact text "1").
//
//   auto env = ctx->GetExtension<project::IQvQorvaEnvACe>();
//   env->GetDatabaseDir();   // "$LOCALDIR/db/", or the module's folder without LOCALDIR
#pragma once

#include <mutex>

#include "runtime/QvApplicationContext.h"

namespace project {

class EQvQorvaEnvACe : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQvQorvaEnvACe"; }
};

/// The registry key of the platform's per-user flags.
inline constexpr const char16_t* kQorvaRegistryKey = u"\\Software\\Zefa Software\\Qorva";

struct IQvQorvaEnvACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E13ABA32-1328-4AFA-B21D-438AD054C0A5}");
  /// The folder of the module's own file, with a trailing "/".
  virtual vcl::String GetExePath() = 0;
  /// "LOCALDIR" with a trailing "/"; empty while the variable is unset or empty.
  virtual vcl::String GetLocalDir() = 0;
  /// GetLocalDir + "devtools/"; empty without a local folder.
  virtual vcl::String GetDevtoolsDir() = 0;
  /// GetLocalDir + "defs/exports/"; empty without a local folder.
  virtual vcl::String GetDefsDir_Export() = 0;
  /// GetLocalDir + "defs/reports/"; empty without a local folder.
  virtual vcl::String GetDefsDir_Report() = 0;
  /// GetLocalDir + "defs/b2bexports/"; empty without a local folder.
  virtual vcl::String GetDefsDir_B2BExport() = 0;
  /// GetLocalDir + "defs/userforms/"; empty without a local folder.
  virtual vcl::String GetDefsDir_UserForms() = 0;
  /// GetLocalDir + "db/"; GetExePath without a local folder.
  virtual vcl::String GetDatabaseDir() = 0;
  /// Whether a file (not a folder) of that name exists; a symbolic link counts by its target.
  virtual bool Exists(const vcl::String& APath) = 0;
  /// Whether the absolute form of APath starts with GetLocalDir, ignoring case; True without a
  /// local folder.
  virtual bool IsFromLocalDir(const vcl::String& APath) = 0;
  /// True for a developer; else "QORVA_IS_SYSTEM_USER" when set, else the stored "SystemUser".
  virtual bool GetIsSystemUser() = 0;
  /// True stores "1" under "SystemUser" (raising EQvQorvaEnvACe when the store cannot be written);
  /// False deletes the value.
  virtual void SetIsSystemUser(bool Value) = 0;
  /// "QORVA_IS_DEVELOPER" when set (anything but "0" is set), else the stored "Development".
  virtual bool GetIsDeveloper() = 0;
  virtual void SetIsDeveloper(bool Value) = 0;
  /// The stored "WageDevelopment".
  virtual bool GetIsWageDeveloper() = 0;
  /// The stored "SecretOLE".
  virtual bool GetIsSecretOle() = 0;
  virtual void SetIsSecretOle(bool Value) = 0;

 protected:
  ~IQvQorvaEnvACe() = default;
};

class TQvQorvaEnvACe : public qrl::TQvApplicationContextExtension, public IQvQorvaEnvACe {
  VCL_CLASS(TQvQorvaEnvACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, IQvQorvaEnvACe)
 public:
  vcl::String GetExePath() override;
  vcl::String GetLocalDir() override;
  vcl::String GetDevtoolsDir() override;
  vcl::String GetDefsDir_Export() override;
  vcl::String GetDefsDir_Report() override;
  vcl::String GetDefsDir_B2BExport() override;
  vcl::String GetDefsDir_UserForms() override;
  vcl::String GetDatabaseDir() override;
  bool Exists(const vcl::String& APath) override;
  bool IsFromLocalDir(const vcl::String& APath) override;
  bool GetIsSystemUser() override;
  void SetIsSystemUser(bool Value) override;
  bool GetIsDeveloper() override;
  void SetIsDeveloper(bool Value) override;
  bool GetIsWageDeveloper() override;
  bool GetIsSecretOle() override;
  void SetIsSecretOle(bool Value) override;

 private:
  vcl::String DefsDir(const char16_t* AName);
  std::mutex FLock;  // guards the two lazily filled folders
  vcl::String FExePath;
  vcl::String FLocalDir;
};

}  // namespace project
