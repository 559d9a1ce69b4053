// The class library's exception family.
#include "base/Exceptions.h"

#include <cstring>

#include "base/Utf.h"

namespace vcl {

// FUtf8 is built from FMessage, not from AMessage, which has already been moved from; this relies
// on FMessage being declared before FUtf8.
Exception::Exception(String AMessage, Integer AHelpContext)
    : FMessage(std::move(AMessage)), FUtf8(StringToUtf8(FMessage)), FHelpContext(AHelpContext) {}

Exception::~Exception() = default;

void Exception::SetMessage(String AMessage) {
  FMessage = std::move(AMessage);
  // Rebuilt with each new message so that what() and Message() agree; a pointer what() gave
  // earlier may dangle afterwards.
  FUtf8 = StringToUtf8(FMessage);
}

void Abort() { throw EAbort(u"Operation aborted"); }

void AssertFailed(StringView AMessage, const char* AFile, int ALine) {
  const char* base = AFile ? std::strrchr(AFile, '/') : nullptr;
  // "src/base/Utf.cpp" gives "Utf.cpp"; a null AFile gives an empty unit name.
  const char* unit = base ? base + 1 : (AFile ? AFile : "");
  String text = AMessage.empty() ? String(u"Assertion failed") : String(AMessage);
  text += u" (";
  text += Utf8ToString(unit);
  text += u", line ";
  const std::string num = std::to_string(ALine);
  text.append(num.begin(), num.end());
  text += u")";
  throw EAssertionFailed(std::move(text));
}

}  // namespace vcl
