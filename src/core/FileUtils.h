// Temporary files that vanish with their last reference, and small file and folder utilities that
// report failures as the operating system's errors (vcl::EOSError with the system's text).
//
// A temporary file lives in the system's temporary folder, under a unique name or under a given
// name in a new folder named by a packed GUID. When the last reference to it goes, the file is
// deleted and the folders made for it are removed again, deepest first, as long as they are empty.
//
//   vcl::IPtr<IQvTempFile> tmp = CFxTempFile::NewWithExt(u"csv");
//   Export(tmp->GetFullName());        // "/tmp/File_..._~QVT.csv", created by the caller
//   // ... the file is gone once `tmp` and its copies are
#pragma once

#include "base/Exceptions.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace core {

/// A temporary file: its full name; the file (and the folders made for it) go with the object.
struct IQvTempFile : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{42EE3A93-63EF-4B6B-A8B3-023F34E0E176}");
  /// The file's full name (folder, sub-folders made for it, name).
  virtual vcl::String GetFullName() = 0;
};

/// A temporary file that cannot be named.
class EQvTempFile : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"EQvTempFile"; }
};

/// The object behind IQvTempFile; made only by CFxTempFile.
class TQvTempFile : public vcl::TInterfacedObject, public IQvTempFile {
  VCL_CLASS(TQvTempFile, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvTempFile)

 public:
  /// `ABaseDir` ends with "/"; `ASubDir` is relative to it (or empty); `AFileName` has no folder.
  TQvTempFile(vcl::String ABaseDir, vcl::String ASubDir, vcl::String AFileName);
  /// Deletes the file when it exists, then removes the sub-folders from the deepest level up to the
  /// first one that cannot be removed; the base folder stays. Never raises.
  ~TQvTempFile() override;

  vcl::String GetFullName() override;

 private:
  vcl::String FBaseDir;
  vcl::String FSubDir;
  vcl::String FFileName;
  vcl::Integer FMaxAttempts = 100;
};

class CFxTempFile {
 public:
  CFxTempFile() = delete;

  /// A new empty file of unique name in the temporary folder. Raises EQvTempFile
  /// "Nepodařilo se vytvořit dočasný soubor:\r\nByl dosažen maximální počet pokusů o vytvoření
  /// dočasného souboru" when 100 attempts fail.
  static vcl::IPtr<IQvTempFile> New();

  /// A unique name in the temporary folder with the extension `AExt` ("txt" and ".txt" alike; empty
  /// for none). The file itself is not created and no file of that name exists. Raises as New.
  static vcl::IPtr<IQvTempFile> NewWithExt(const vcl::String& AExt);

  /// The name `AFileName`: a name with a folder stands where it is; a bare name goes into a new
  /// folder (a packed GUID) of the temporary folder. Not created. Raises EQvTempFile
  /// "Nepodařilo se vytvořit dočasný soubor <name>:\r\nSoubor již existuje" when the file exists and
  /// `ACanOverwrite` is False; with True, the existing file is deleted when the object goes.
  /// Raises vcl::EOSError when the new folder cannot be made.
  static vcl::IPtr<IQvTempFile> NewWithFileName(const vcl::String& AFileName, bool ACanOverwrite);

  /// The name part of `AFileName` in a new folder (a packed GUID) of the temporary folder, below it
  /// `AFileName`'s own folder path when `ACreateSubdir` (its "." and ".." parts and a leading "/"
  /// are dropped, so it always stays inside the new folder). Not created; raises as
  /// NewWithFileName.
  static vcl::IPtr<IQvTempFile> NewWithFileNameWithSubdir(const vcl::String& AFileName, bool ACreateSubdir,
                                                          bool ACanOverwrite);
};

class CFxFile {
 public:
  CFxFile() = delete;

  /// Copies a file (never seen half-written under the target name). With `ACanOverwrite` False an
  /// existing target makes the copy fail. Raises vcl::EOSError.
  static void Copy(const vcl::String& ASourceFile, const vcl::String& ATargetFile, bool ACanOverwrite);
  /// Deletes a file; a failure raises vcl::EOSError unless `AIgnoreError`.
  static void Delete(const vcl::String& AFileName, bool AIgnoreError);
  /// Renames (moves) a file; an existing `ANewName` makes it fail. Raises vcl::EOSError.
  static void Rename(const vcl::String& AOldName, const vcl::String& ANewName);
  /// Moves `ASrcFileName` to `ADestFileName`, replacing an existing (even read-only) target in one
  /// step: when the move fails, the old target is still there. Raises vcl::EOSError.
  static void Move(const vcl::String& ASrcFileName, const vcl::String& ADestFileName);
  /// The file name without its folder and without its last extension (the dot goes too).
  static vcl::String ExtractFileNameWithoutExt(const vcl::String& AFileName);
  /// Every "\", "/", ":", "*", "?", '"', "<", ">" and "|" replaced by `AReplacement`, one
  /// character after the other in this order.
  static vcl::String ReplaceNotAllowedChars(const vcl::String& AFileName, const vcl::String& AReplacement);
};

class CFxDirectory {
 public:
  CFxDirectory() = delete;

  /// Creates the folder with all missing parents (an existing folder is fine). Raises vcl::EOSError.
  static void Create(const vcl::String& APath);
  /// Deletes the folder with its files and sub-folders (links are removed, never followed). A
  /// failure raises vcl::EOSError unless `AIgnoreError`; then whatever can go goes.
  static void Delete(const vcl::String& APath, bool AIgnoreError);
  /// Deletes the folder's files and sub-folders and keeps the folder; errors as Delete.
  static void Empty(const vcl::String& APath, bool AIgnoreError);
};

}  // namespace core
