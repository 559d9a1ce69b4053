// The SQL tokenizer: the rule-chain tokenizer (Tokenizer.h) with the fixed table of SQL rules. It
// cuts a dynamic SQL's text into keywords, operators, parameters, the engine's replacement marks
// ("{WHERE}", "{$MACRO}", "%FIELD%"), dialect section marks ("#IB"), white space, comments, numbers,
// strings and identifiers. Matching ignores letter case; the values keep the text's case. Rules are
// tried in table order and the first that matches wins, so keywords (with word boundaries) come
// before identifiers and two-word keywords before their heads.
//
//   auto t = dynsql::TQvSqlTokenizer::New(u"select * from T");
//   for (; !t->Eof(); t->Next())
//     if (t->GetCurrent().GetToken() == dynsql::nstFrom) ...
//
// The descriptors of dynamic SQL use it to find the parent side of a JOIN fragment and to check the
// "{JOIN}" and "{WHERE}" marks of a dataset's SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "base/Types.h"
#include "dynsql/Tokenizer.h"

namespace dynsql {

/// The kinds of SQL tokens; the numbers are fixed. No rule yields nstBegin: BEGIN reads as nstIdent.
enum TQvSqlToken : uint8_t {
  nstComment, nstSelect, nstInsert, nstUpdate, nstDelete, nstFrom, nstWhere, nstOrderBy, nstGroupBy,
  nstHaving, nstUnionAll, nstUnion, nstAs, nstJoin, nstLeft, nstFull, nstInner, nstOuter, nstOn, nstCase,
  nstWhen, nstThen, nstElse, nstEnd, nstNull, nstNot, nstAnd, nstOr, nstSet, nstLeftParen, nstRightParen,
  nstDot, nstComma, nstAsterisk, nstSlash, nstPlus, nstMinus, nstConcat, nstEqual, nstNotEqual,
  nstLessThan, nstGreaterThan, nstParameter, nstColon, nstReplacement1, nstReplacement2, nstReplacement3,
  nstSectionALL, nstSectionIB, nstSectionORA, nstSectionMS, nstLeftBrace, nstRightBrace, nstWhiteSpace,
  nstNumber, nstString, nstIdent, nstBegin, nstSetNoCountOn, nstLeftSquareBracket, nstRightSquareBracket,
  nstLineComment, nstSemicolon,
};

/// The name of a kind ("nstSelect"); "" for a number outside the kinds.
const char16_t* SqlTokenName(TQvSqlToken AToken);

/// One rule of the SQL table: its kind, its pattern, and every ASCII character a match can start
/// with (the tokenizer skips the rule at any other ASCII character).
struct TQvSqlRule {
  TQvSqlToken Token;
  const char16_t* RegEx;
  const char16_t* FirstChars;
};

/// The 62 rules in matching order.
std::span<const TQvSqlRule> SqlRules();

class TQvSqlTokenizer : public TQvTokenizer<TQvSqlToken> {
 public:
  /// A tokenizer over ASql with its first token read. Raises ENotMatched when ASql starts with a
  /// character no rule matches, qrl::EQvRegex when an expression gives up (its step limit), and
  /// qrl::EPCREError when the regular-expression library is missing.
  static std::unique_ptr<TQvSqlTokenizer> New(const vcl::String& ASql);

 protected:
  /// Adds the table of SqlRules, in order.
  void AddRules(const vcl::String& AData) override;

 private:
  friend class TQvTokenizer<TQvSqlToken>;
  TQvSqlTokenizer() = default;
};

/// The interface callers walk a SQL text through.
using IQvSqlTokenizer = TQvTokenizer<TQvSqlToken>;

}  // namespace dynsql
