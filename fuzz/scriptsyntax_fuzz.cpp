// Translates untrusted text written in C++Script, BasicScript or JScript (the first byte chooses
// which) and compiles what translates, under a host script with the standard routines. Nothing is
// run. A refusal with a message is the expected outcome of most inputs; a translation that is not
// a compilable or cleanly refused PascalScript program, a crash, a hang or a leak is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/Utf.h"
#include "script/Script.h"
#include "script/ScriptStdLib.h"
#include "script/ScriptSyntaxes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 8192) return 0;
  static const char16_t* const kSyntaxes[] = {u"C++Script", u"BasicScript", u"JScript"};
  const vcl::String syntax = kSyntaxes[data[0] % 3];
  const vcl::String text = vcl::Utf8ToString(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  vcl::String pascal, error, pos;
  if (!script::TfsOtherSyntaxes::Translate(syntax, text, pascal, error, pos)) {
    if (error.empty() || pos.empty()) std::abort();
    return 0;
  }
  script::TfsScript host;
  script::TfsStdLib::Register(&host);
  script::TfsScript prog;
  prog.SetParent(&host);
  prog.SetSyntaxType(syntax);
  prog.Lines()->SetText(text);
  if (!prog.Compile() && prog.ErrorMsg().empty()) std::abort();
  return 0;
}
