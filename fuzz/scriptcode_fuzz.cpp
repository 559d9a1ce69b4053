// Loads untrusted bytes as a script program's stored code (TfsScript::SetILCode). The first byte
// chooses how: even, the rest is taken as it is (signature, header and checksum included); odd, the
// rest is the payload and gets a correct header and checksum around it, so that the payload's reader
// is reached and not only the checksum test. Code that loads must load the same way again. Nothing
// is run (the program fuzz target runs programs); a refusal is the expected outcome of most inputs,
// a crash, a read out of bounds or a leak is a fault.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/Streams.h"
#include "runtime/QALCrypt.h"
#include "runtime/QvScriptingContext.h"
#include "script/Script.h"
#include "script/ScriptStdLib.h"

namespace {

void PutU32(std::string& AOut, uint32_t AValue) {
  for (int i = 0; i < 4; ++i) AOut.push_back(static_cast<char>((AValue >> (8 * i)) & 0xFF));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > 16384) return 0;
  std::string bytes;
  if (data[0] % 2 == 0) {
    bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    bytes = "MVSCRIPT";
    PutU32(bytes, 1);
    PutU32(bytes, static_cast<uint32_t>(size - 1));
    PutU32(bytes, qrl::QALCRC32::CalcBytes(data + 1, size - 1));
    bytes.append(reinterpret_cast<const char*>(data + 1), size - 1);
  }
  qrl::TScriptingContext context(64);
  script::TfsScript host;
  host.SetScriptingContext(&context);
  script::TfsStdLib::Register(&host);
  script::TfsScript prog;
  prog.SetParent(&host);
  prog.SetScriptID(u"Fuzz");
  vcl::TMemoryStream code;
  if (!bytes.empty()) code.WriteBuffer(bytes.data(), static_cast<vcl::Int64>(bytes.size()));
  code.SetPosition(0);
  if (!prog.SetILCode(code)) {
    if (prog.ErrorMsg().empty() || prog.Count() != 0) std::abort();
    return 0;
  }
  // Loading is deterministic: the same code builds the same program in another script.
  script::TfsScript second;
  second.SetParent(&host);
  code.SetPosition(0);
  if (!second.SetILCode(code) || second.Count() != prog.Count() || second.Lines()->Text() != prog.Lines()->Text())
    std::abort();
  // A program without units gives code again, which loads the same program.
  vcl::TMemoryStream again;
  if (prog.GetILCode(again)) {
    script::TfsScript third;
    third.SetParent(&host);
    again.SetPosition(0);
    if (!third.SetILCode(again) || third.Count() != prog.Count()) std::abort();
  }
  return 0;
}
