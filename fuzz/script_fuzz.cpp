// Compiles untrusted text as a PascalScript program and runs what compiles, under a host script
// with the standard routines. Every input is bounded: a frame limit of its own, a budget of
// statements after which the run is terminated, texts kept below a size, the heap's growth bounded
// (where the sanitizers count it), and programs whose loops
// have empty bodies (which no statement budget can stop) compiled but not run. A compile error or
// a script error is the expected outcome of most inputs; a crash, a hang or a leak is a fault.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "base/Utf.h"
#include "runtime/QvScriptingContext.h"
#include "script/Script.h"
#include "script/ScriptClasses.h"
#include "script/ScriptStatements.h"
#include "script/ScriptStdLib.h"

// The sanitizers' count of allocated bytes; absent (null) in a build without them.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

size_t HeapBytes() { return __sanitizer_get_current_allocated_bytes ? __sanitizer_get_current_allocated_bytes() : 0; }

constexpr int kStatementBudget = 20000;
constexpr size_t kMaxText = 1 << 16;
/// Heap a run may add before it is terminated (arrays made by SetLength add up over many calls).
constexpr size_t kMaxHeapGrowth = size_t(64) << 20;

bool HasEmptyLoop(script::TfsStatement* AStmt);

bool HasEmptyLoopIn(script::TfsStatement* AStmt) {
  for (vcl::Integer i = 0; i < AStmt->Count(); ++i)
    if (HasEmptyLoop(AStmt->GetStatement(i))) return true;
  return false;
}

bool HasEmptyLoop(script::TfsStatement* AStmt) {
  using namespace script;
  bool loop = dynamic_cast<TfsWhileStmt*>(AStmt) || dynamic_cast<TfsRepeatStmt*>(AStmt) || dynamic_cast<TfsForStmt*>(AStmt);
  if (loop && AStmt->Count() == 0) return true;
  if (auto* s = dynamic_cast<TfsIfStmt*>(AStmt); s && HasEmptyLoopIn(s->ElseStmt())) return true;
  if (auto* s = dynamic_cast<TfsCaseStmt*>(AStmt); s && HasEmptyLoopIn(s->ElseStmt())) return true;
  if (auto* s = dynamic_cast<TfsTryStmt*>(AStmt); s && (HasEmptyLoopIn(s->ExceptStmt()) || HasEmptyLoopIn(s->Handlers())))
    return true;
  return HasEmptyLoopIn(AStmt);
}

bool HasEmptyLoopInProgram(script::TfsScript* AScript) {
  if (HasEmptyLoopIn(AScript->Statement())) return true;
  for (vcl::Integer i = 0; i < AScript->Count(); ++i)
    if (auto* proc = dynamic_cast<script::TfsProcVariable*>(AScript->Items(i)))
      if (HasEmptyLoopInProgram(proc->Prog())) return true;
  return false;
}

// True when a text visible from ARunning has grown past the limit.
bool TextTooLong(script::TfsScript* ARunning, script::TfsScript* AStop) {
  for (script::TfsScript* s = ARunning; s; s = s->Parent()) {
    for (vcl::Integer i = 0; i < s->Count(); ++i) {
      script::TfsCustomVariable* v = s->Items(i);
      if (auto* sv = dynamic_cast<script::TfsStringVariable*>(v)) {
        if (sv->Str().size() > kMaxText) return true;
      } else if (dynamic_cast<script::TfsVariable*>(v) || dynamic_cast<script::TfsParamItem*>(v)) {
        const vcl::Variant& value = v->Value();
        if (vcl::VarIsStr(value) && value.VarType() != vcl::varString && value.AsString().size() > kMaxText) return true;
      }
    }
    if (s == AStop) break;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 8192) return 0;
  qrl::TScriptingContext context(64);
  script::TfsScript host;
  host.SetScriptingContext(&context);
  size_t written = 0;
  script::TfsStdLib::Register(&host, [&](const vcl::String& s) { written += s.size(); });
  script::TfsScript prog;
  prog.SetParent(&host);
  prog.SetScriptID(u"Fuzz");
  prog.Lines()->SetText(vcl::Utf8ToString(std::string_view(reinterpret_cast<const char*>(data), size)));
  if (!prog.Compile() || HasEmptyLoopInProgram(&prog)) return 0;
  int statements = 0;
  size_t heapAtStart = HeapBytes();
  prog.OnRunLine = [&](script::TfsScript* sender, const vcl::String&, const vcl::String&) {
    if (++statements > kStatementBudget || written > (1u << 20) || TextTooLong(sender, &prog) ||
        HeapBytes() > heapAtStart + kMaxHeapGrowth)
      prog.Terminate();
  };
  try {
    prog.Execute();
  } catch (const std::exception&) {
    // A script error: the expected end of many inputs.
  }
  return 0;
}
