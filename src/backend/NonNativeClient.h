// The foreign-language client registry: which client language each thread of a backend process serves.
//
// A foreign-language (non-native) client reads the descriptors that have language copies from
// "\LANG\<language><key>" and may not write them. Each thread registers itself once:
//
//   CFxNonNativeClient::SetClientLanguage(u"en");            // from the client's log-in
//   CFxNonNativeClient::TestInstrumentedStorage(appContext);  // the language copy of the repository
//   ... CFxNonNativeClient::ClientLanguage() ...              // "en" while NonNativeClientsEnabled
//   CFxNonNativeClient::DeleteClient();                       // at the client's end
//
// The registry is a sorted list keyed by the decimal thread identifier, guarded by one critical
// section; only the calling thread adds or removes its own entry. Its events go to the log
// "NonNativeClients".
#pragma once

#include "base/Classes.h"
#include "base/Types.h"
#include "runtime/QvApplicationContext.h"

namespace backend {

/// What the registry keeps of one thread.
class TQvNonNativeClientInfo : public vcl::TObject {
  VCL_CLASS(TQvNonNativeClientInfo, vcl::TObject)
 public:
  TQvNonNativeClientInfo(bool AIsNonNative, const vcl::String& AClientLanguage)
      : FIsNonNative(AIsNonNative), FClientLanguage(AClientLanguage) {}
  bool IsNonNative() const noexcept { return FIsNonNative; }
  const vcl::String& ClientLanguage() const noexcept { return FClientLanguage; }

 private:
  bool FIsNonNative;
  vcl::String FClientLanguage;
};

class CFxNonNativeClient {
 public:
  CFxNonNativeClient() = delete;

  /// True when the calling thread has an entry (whatever NonNativeClientsEnabled says).
  static bool IsNonNativeClient();
  /// The calling thread's language when NonNativeClientsEnabled is on and the thread has an entry with
  /// a language; else the platform's user language ("cs").
  static vcl::String ClientLanguage();
  /// Registers the calling thread with ALanguage. The user language and the empty text register
  /// nothing; a thread keeps the first language it was registered with.
  static void SetClientLanguage(const vcl::String& ALanguage);
  /// Forgets the calling thread; nothing when it is not registered. A thread that ends registered is
  /// forgotten at its end all the same.
  static void DeleteClient();
  /// The registry: sorted, owning its TQvNonNativeClientInfo objects, made on first use. Read it under
  /// no assumption that other threads keep still.
  static vcl::TStrings& List();
  /// On a foreign-language thread: prepares, once per repository and under the machine's server lock,
  /// the language copy "\LANG\cs" by loading "Storage.stf" from the platform's package folder, and
  /// marks it with "InstrumentedAt", "InstrumentedBy" and "MachineName". Nothing on a native thread.
  static void TestInstrumentedStorage(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext);
};

/// Creates the registry's log; the finalization frees the registry with every entry, then the log. Runs
/// after the log unit and the repository unit.
void InitializeBackendNonNativeClientUnit();
void FinalizeBackendNonNativeClientUnit();

}  // namespace backend
