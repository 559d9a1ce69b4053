// The standard routines of scripts: text output (Write, WriteLn), conversions (IntToStr, StrToInt,
// StrToIntDef, FloatToStr, Chr, Ord), texts (Length, Low, High, Copy, Pos, UpperCase, LowerCase, Trim, Delete,
// Insert, StringOfChar), numbers (Abs, Odd, Inc, Dec: these step a character, a one-character text,
// through its codes), RaiseException, the root class TObject and the
// exception classes (ScriptExceptions.h). A host registers them
// into the script that its programs hang under.
// Sets: Include and Exclude add an element to a set and take it out.
#pragma once

#include <functional>

#include "base/Types.h"

namespace script {

class TfsScript;

/// Receives the text that Write and WriteLn produce (WriteLn adds "\n").
using TfsWriteEvent = std::function<void(const vcl::String& AText)>;

class TfsStdLib {
 public:
  /// Registers the standard routines into AScript, tagged as built-in (Clear keeps them). AWrite
  /// receives the output of Write and WriteLn; without it the output is dropped.
  static void Register(TfsScript* AScript, TfsWriteEvent AWrite = nullptr);
};

}  // namespace script
