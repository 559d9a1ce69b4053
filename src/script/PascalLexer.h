// The tokens of PascalScript: names, integer and real numbers, texts (quoted pieces and #code
// characters joined), symbols, each with its 1-based line and column. Comments { }, (* *) and //
// are skipped ({$...} directives with them).
#pragma once

#include <vector>

#include "base/Exceptions.h"
#include "base/Types.h"

namespace script {

enum class TTokenKind { Ident, Integer, Float, Text, Symbol, End };

struct TToken {
  TTokenKind Kind = TTokenKind::End;
  /// The name as written, the symbol, or the text's value.
  vcl::String Text;
  /// The name upper-cased (ASCII) for names; the symbol for symbols.
  vcl::String Upper;
  vcl::Int64 IntValue = 0;
  /// The decimal integer 9223372036854775808, which only a minus before it makes a value (the
  /// lowest Int64); IntValue then holds that lowest value.
  bool LowestInt64Magnitude = false;
  double FloatValue = 0;
  vcl::Integer Line = 1;
  vcl::Integer Col = 1;
};

/// A text that does not form tokens: an unterminated text or comment, a bad number or character.
class EScriptSyntaxError : public vcl::Exception {
 public:
  EScriptSyntaxError(vcl::String AMessage, vcl::Integer ALine, vcl::Integer ACol)
      : vcl::Exception(std::move(AMessage)), Line(ALine), Col(ACol) {}
  vcl::String ClassName() const override { return u"EScriptSyntaxError"; }
  vcl::Integer Line;
  vcl::Integer Col;
};

class TPascalLexer {
 public:
  /// The tokens of AText, ending with one End token. Raises EScriptSyntaxError with the position of
  /// the fault.
  static std::vector<TToken> Tokenize(const vcl::String& AText);
};

}  // namespace script
