// The class library's exception family.
#include "base/Exceptions.h"

#include <cstring>

#include "base/Utf.h"

namespace vcl {

Exception::Exception(String message, Integer helpContext)
    : FMessage(std::move(message)), FUtf8(StringToUtf8(FMessage)), FHelpContext(helpContext) {}

Exception::~Exception() = default;

void Exception::SetMessage(String message) {
  FMessage = std::move(message);
  FUtf8 = StringToUtf8(FMessage);
}

void AssertFailed(StringView message, const char* file, int line) {
  const char* base = file ? std::strrchr(file, '/') : nullptr;
  const char* unit = base ? base + 1 : (file ? file : "");
  String text = message.empty() ? String(u"Assertion failed") : String(message);
  text += u" (";
  text += Utf8ToString(unit);
  text += u", line ";
  const std::string num = std::to_string(line);
  text.append(num.begin(), num.end());
  text += u")";
  throw EAssertionFailed(std::move(text));
}

}  // namespace vcl
