// Which client language the calling thread serves (a foreign-language client reads descriptors from
// their language copy in the repository and may not write them).
//
// This is the part of the foreign-language client registry that the descriptors ask; the registry's
// log events and the preparation of the language copy of the repository (TestInstrumentedStorage) are
// not here yet.
#pragma once

#include "vcl/Types.h"

namespace backend {

class CFxNonNativeClient {
 public:
  CFxNonNativeClient() = delete;

  /// True when the calling thread was registered with a foreign language.
  static bool IsNonNativeClient();
  /// The calling thread's language when it has one, else the platform's user language ("cs").
  static vcl::String ClientLanguage();
  /// Registers the calling thread with ALanguage. The user language registers nothing; a thread keeps
  /// the first language it was registered with.
  static void SetClientLanguage(const vcl::String& ALanguage);
  /// Forgets the calling thread; nothing when it is not registered.
  static void DeleteClient();
};

}  // namespace backend
