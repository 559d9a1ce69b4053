// Reporting a failed check where nothing may raise (destructors, clean-up): the platform's
// assertion text, "<message> (<unit>, line <n>)", goes to a reporter instead of being thrown. By
// default the reporter writes it to the debugger output; a test or a host may install its own.
//
//   if (!ok) qrl::ReportAssertion(u"Pokus o uvolnění zamknutého seznamu.", __FILE__, __LINE__);
#pragma once

#include <functional>

#include "base/Types.h"

namespace qrl {

/// Receives the text of a failed check that could not raise.
using TQvAssertionReporter = std::function<void(const vcl::String& AText)>;

/// Installs AReporter (empty: the debugger output again) and returns the previous one. Thread-safe.
TQvAssertionReporter SetAssertionReporter(TQvAssertionReporter AReporter);

/// Hands "<AMessage> (<unit of AFile>, line <ALine>)" to the installed reporter, as the class
/// library's assertion would word it. Never raises: a failing reporter is ignored.
void ReportAssertion(vcl::StringView AMessage, const char* AFile, int ALine) noexcept;

}  // namespace qrl
