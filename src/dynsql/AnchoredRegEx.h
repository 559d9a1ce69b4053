// A compiled regular expression that matches only at a given position of a text it does not own:
// the building block of the rule-chain tokenizers. Every rule of a tokenizer matches the same text,
// which lives once in the tokenizer; the platform's TQvRegEx keeps (and on each match copies) a
// subject of its own, which would make a long text cost one copy per rule and per token.
//
//   dynsql::TQvAnchoredRegEx r(u"\\bSELECT\\b");
//   vcl::Integer end = 0;
//   r.MatchAt(u"select 1", 1, end);      // true, end == 7 (the position behind the match)
//
// Compilation follows TQvRegEx with the options {preCaseLess, preAnchored}: letter case ignored,
// Unicode character classes, any line break ends a line, and a match is never empty (a pattern such
// as "\s*" matches only a non-empty run). Look-behind sees the text before the start position.
#pragma once

#include <cstdint>

#include "base/Types.h"
#include "runtime/QALpcre.h"


namespace dynsql {

/// Whether AText is well-formed UTF-16 (every surrogate in a high-low pair).
bool IsValidUtf16(vcl::StringView AText);

class TQvAnchoredRegEx {
 public:
  /// Compiles APattern. Raises qrl::EQvRegex "Není zadaný regulární výraz" for a blank pattern and
  /// qrl::EPCREError for a pattern the engine refuses or when the engine's library is missing.
  explicit TQvAnchoredRegEx(const vcl::String& APattern);

  /// Whether the pattern matches AText at the 1-based position APos (not later). On a match AEnd is
  /// the 1-based position behind it; otherwise AEnd is unchanged. A position past the end of the text
  /// finds nothing. A failure of the engine while matching (its step limit on a pattern that
  /// backtracks without end, or a text that is no valid UTF-16) raises qrl::EQvRegex "Chyba při
  /// provádění regulárního výrazu (...)". AChecked says that the caller has checked AText with
  /// IsValidUtf16: the engine then skips its own check of the whole text, which would otherwise make
  /// every match cost a pass over the text.
  bool MatchAt(const vcl::String& AText, vcl::Integer APos, vcl::Integer& AEnd, bool AChecked = false);

  /// The pattern as given.
  const vcl::String& Pattern() const { return FPattern; }

 private:
  vcl::String FPattern;
  qrl::TPCREPattern FCompiled;
};

}  // namespace dynsql
