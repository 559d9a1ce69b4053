// The PascalScript front end: reads a program text and builds the script's items and statement
// tree (Script.h, ScriptStatements.h, ScriptExpressions.h, ScriptDesignators.h).
//
// The language: an optional "program Name;" header and "uses" clause (each unit's text comes from
// the nearest OnGetUnit; a unit no handler gives is an error), then declarations (const, var, type
// with enumerations and sets, procedures and functions with value, var, const and default
// parameters) and the main block "begin ... end." Types: records, arrays with constant bounds and
// dynamic arrays of any number of dimensions, open array parameters (ScriptTypes.h). Statements:
// assignment (also +=, -=, *=, /=), calls, if, case with values and ranges, repeat, while, for
// to/downto, try/except (with "on E: EClass do" handlers and an else part), try/finally, raise
// (again, or an exception object), break, continue, exit, with (objects and records), SetLength.
// Indexed properties of registered classes take their indexes in brackets; an object followed by
// brackets reads its class's default property. Operators and priorities as in ScriptExpressions.h; strings are
// indexed from 1; names ignore ASCII case; comments { }, (* *) and //.
//
// Errors are reported with the unit and the 1-based line and column of the token where they were
// found; expressions and statements nested deeper than a fixed limit are an error, not a crash.
#pragma once

#include <vector>

#include "script/ScriptItems.h"

namespace script {

class TfsStructType;

/// A parsed routine declaration (for the registration of native functions and methods).
struct TfsMethodSyntax {
  vcl::String Name;
  bool IsFunc = false;
  TfsTypeRec Result;
  struct TParam {
    vcl::String Name;
    TfsTypeRec Type;
    bool IsVar = false;
    bool IsOptional = false;
    vcl::Variant DefValue;
    /// The record or array type of the parameter (ScriptTypes.h), null for others.
    TfsStructType* Struct = nullptr;
  };
  std::vector<TParam> Params;
};

class TfsPascalParser {
 public:
  /// Compiles AText as unit AUnitName into AScript (whose items and main block must be empty). On
  /// an error, AScript's error texts are set and false is returned.
  static bool Compile(TfsScript* AScript, const vcl::String& AText, const vcl::String& AUnitName);
  /// Parses a routine declaration ("function F(a: Integer; var b: String = 'x'): Boolean",
  /// "procedure P", "constructor Create(AOwner: TComponent)"), types looked up in AScript. Raises
  /// vcl::EConvertError "<message> in declaration <ASyntax>" when it does not parse.
  static TfsMethodSyntax ParseMethodSyntax(const vcl::String& ASyntax, TfsScript* AScript);
};

}  // namespace script
