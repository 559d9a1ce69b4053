/*
 * Loads the Firebird client library into one shared table of entry points and turns its status
 * vectors into exceptions. FbClient fills the table under a mutex, which FinalizeFbClientUnit also
 * takes. FbCheck touches the table only when FbErrorCode reports an error.
 */
#include "firebird/FbClient.h"

#include <mutex>
#include <string>

#include "base/LazyLibrary.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/QvError.h"

namespace fbdb {

namespace {

std::mutex& LoadLock() {
  static std::mutex lock;
  return lock;
}

TFbClient gTable{};
bool gLoaded = false;

}  // namespace

const TFbClient& FbClient() {
  std::lock_guard<std::mutex> guard(LoadLock());
  if (!gLoaded) {
    gTable = VCL_LOAD_LAZY_FUNCTIONS(TFbClient, MV_FBCLIENT_ENTRIES, kFbClientLibraryName);
    // Set after the load, so a load that throws leaves it false.
    gLoaded = true;
  }
  return gTable;
}

void FinalizeFbClientUnit() noexcept {
  std::lock_guard<std::mutex> guard(LoadLock());
  // Tests the flag instead of calling FbClient, which would load the library just to shut it down.
  if (gLoaded) gTable.fb_shutdown(10000, fb_shutrsn_app_stopped);
}

vcl::Integer FbErrorCode(const ISC_STATUS* AStatus) noexcept {
  // A vector holding only warnings has 0 in its second element and counts as success.
  if (AStatus[0] != isc_arg_gds || AStatus[1] == 0) return 0;
  return static_cast<vcl::Integer>(AStatus[1]);
}

void FbCheck(const ISC_STATUS* AStatus) {
  const vcl::Integer code = FbErrorCode(AStatus);
  if (code == 0) return;
  const TFbClient& fb = FbClient();
  std::string text;
  char line[1024];
  // fb_interpret advances this copy, leaving AStatus at the start for isc_sqlcode.
  const ISC_STATUS* cursor = AStatus;
  while (fb.fb_interpret(line, sizeof line, &cursor) > 0) {
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  core::QvError error(code, vcl::Utf8ToString(text), core::esSerious);
  error.SetExtendedText(u"SQLCODE " + vcl::IntToStr(static_cast<vcl::Integer>(fb.isc_sqlcode(AStatus))));
  throw error;
}

}  // namespace fbdb
