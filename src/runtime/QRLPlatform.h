// The platform's small environment toolkits: where the runtime library lies (QRLQorvaEnv), which
// product edition this build is (QRLZefaSystem), loading libraries at run time with a readable
// error text (QRLDllFunc) and the yes/no text "A"/"N" (QRLBool).
//
//   vcl::NativeUInt lib = QRLDllFunc::LoadLibrary(u"libexpat.so.1");
//   if (lib == 0) Log(QRLDllFunc::GetLoadErrorString());   // "...(err.code 126)"
//   QRLBool::ToStr(true);                                     // "A"
//
// Apart from the last load-error text, which is process-wide, nothing here keeps state.
#pragma once

#include "base/Types.h"

namespace qrl {

class QRLQorvaEnv {
 public:
  QRLQorvaEnv() = delete;

  /// The file whose presence marks the folder of the platform's runtime library.
  static constexpr const char16_t* PackageFileName = u"qrl280.bpl";

  /// The folder of the platform's runtime library, with a trailing "/": the folder of the running
  /// module (the library or program this code is linked into); when PackageFileName is not there
  /// but lies in the parent folder, the parent folder.
  static vcl::String QRLPackagePath();

  /// QRLPackagePath() + `ARelativePath` (plain concatenation).
  static vcl::String GetFilePath(const vcl::String& ARelativePath);
};

class QRLZefaSystem {
 public:
  QRLZefaSystem() = delete;

  /// The edition of this build.
  static constexpr vcl::Byte SystemIdEdition = 0;

  /// The edition ID of this build: 0.
  static vcl::Byte SystemID() { return SystemIdEdition; }
  /// True when `ASystemID` is this build's edition.
  static bool IsActualSystem(vcl::Byte ASystemID) { return ASystemID == SystemID(); }
  /// Edition 3.
  static bool IsZEFAR2() { return SystemID() == 3; }
  /// Edition 2 or 4.
  static bool IsZEFAR6() { return SystemID() == 2 || SystemID() == 4; }
  /// Edition 10 or 11.
  static bool IsNemara() { return SystemID() == 10 || SystemID() == 11; }

  /// "Lux" for the editions 0, 2, 3, 4 and 10; an edition without an entry raises
  /// vcl::EAssertionFailed "Unknown system <id>".
  static vcl::String FileNameCode();
  static vcl::String FileNameCode(vcl::Byte ASystemID);
  /// The internal code of this build's edition ("R5" for 0); empty for an edition without entry.
  static vcl::String InternalSystemCode();
  /// The raw code of this build's edition ("R5" for 0); empty for an edition without entry.
  static vcl::String RawSystemCode();
  /// The output code ("R5" for 0 and 3, "R6" for 2, 4 and 10); empty for an edition without entry.
  static vcl::String SystemOutCode();
  static vcl::String SystemOutCode(vcl::Byte ASystemID);
  /// "ZEFALux", or "NEMARA" for edition 10; raises as FileNameCode.
  static vcl::String SystemIdentification();
  static vcl::String SystemIdentification(vcl::Byte ASystemID);
  /// The edition's link colour in blue-green-red order ($FF0000, blue); raises as FileNameCode.
  static vcl::Integer SystemLinkColor();

  /// The maker's support e-mail address for the build's localization: one for the Czech and Slovak
  /// localizations, another for the Swiss one. Another localization raises vcl::EAssertionFailed
  /// with CFxLocalization::UnknownLocalizationText().
  static vcl::String ZefaEmail();
  /// The maker's web address for the build's localization (one per localization); raises as
  /// ZefaEmail.
  static vcl::String ZefaWWWAddress();
  /// The same address as ZefaEmail.
  static vcl::String SystemEmailAddress();
  /// The same address as ZefaWWWAddress.
  static vcl::String SystemWWWAddress();
};

class QRLDllFunc {
 public:
  QRLDllFunc() = delete;

  /// Clears the last load error and loads the library `ALibFileName` (a bare name is searched the
  /// system's usual way). Returns its handle, or 0 on failure; then GetLoadErrorString() gives the
  /// loader's text (without trailing dots and blanks) followed by "(err.code N)" with the Windows
  /// code callers know: 126 when the library or one it needs is missing, 127 when a symbol it needs
  /// is missing, 5 when it may not be read, 193 when it cannot be loaded otherwise (not a library of
  /// this machine). Never raises.
  static vcl::NativeUInt LoadLibrary(const vcl::String& ALibFileName);

  /// The last load error text, empty after a successful load. One text for the whole process: a
  /// caller reads it right after its own failed LoadLibrary (another thread may have replaced it).
  static vcl::String GetLoadErrorString();

  /// The address of the exported entry point `AProcName`; nullptr when it is missing or `ALib` is 0.
  static void* GetProcAddress(vcl::NativeUInt ALib, const vcl::String& AProcName);

  /// Releases one load of the library; True on success, False for 0 or a failing unload.
  static bool FreeLibrary(vcl::NativeUInt ALib);
};

class QRLBool {
 public:
  QRLBool() = delete;

  /// "A" for True, "N" for False.
  static vcl::String ToStr(bool Value) { return Value ? u"A" : u"N"; }
  /// True exactly when `Value` is "A" or "a"; "ano", " A", "Y" and "" are False.
  static bool ToBool(vcl::StringView Value) { return Value == u"A" || Value == u"a"; }
};

}  // namespace qrl
