// Which client language the calling thread serves.
#include "backend/NonNativeClient.h"

#include "core/DBTypes.h"
#include "vcl/ThreadLocal.h"

namespace backend {

namespace {

// The calling thread's foreign language; empty for a native client. Behind a thread key, not C++
// thread_local, which would keep the module from unloading.
vcl::TThreadLocal<vcl::String> tClientLanguage;

}  // namespace

bool CFxNonNativeClient::IsNonNativeClient() {
  const vcl::String* language = tClientLanguage.Find();
  return language && !language->empty();
}

vcl::String CFxNonNativeClient::ClientLanguage() {
  const vcl::String* language = tClientLanguage.Find();
  return language && !language->empty() ? *language : core::CFxUserLang::UserLanguage();
}

void CFxNonNativeClient::SetClientLanguage(const vcl::String& ALanguage) {
  if (ALanguage == core::CFxUserLang::UserLanguage() || ALanguage.empty()) return;
  vcl::String& language = tClientLanguage.Get();
  if (language.empty()) language = ALanguage;
}

void CFxNonNativeClient::DeleteClient() { tClientLanguage.Reset(); }

}  // namespace backend
