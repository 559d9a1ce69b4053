// Full-text conditions: a user's search expression with words, phrases, AND, OR, NOT ("&&", "||"
// and "|" too), minus and plus signs and parentheses becomes SQL by repeating a per-word template for
// every word and joining the pieces with AND, OR, NOT and parentheses. Words separated only by
// blanks are joined with AND; "-word" is NOT word, "+word" the word itself.
//
//   auto ft = FullTextConditionIOC()->New(u"FullTextConditionFinalSQL").As<IQvFullTextConditionFinalSQL>();
//   ft->SetOnWord(FullTextConditionIOC()->New(u"FullTextConditionOnWord").As<IQvFullTextConditionOnWord>());
//   ft->GetOnWord()->SetReplaceMark(u"{:VALUE}");
//   ft->Process(u"X LIKE {:VALUE}", u"a -b", u"", u"\"", parsed, error, false);
//   // parsed == " ( X LIKE 'a' AND NOT X LIKE 'b' ) "
//
// TFulltextAutomat checks the order of operators, words and parentheses as a finite automaton and
// builds the SQL; the word parser (WordParser.h) cuts the expression.
#pragma once

#include <cstdint>

#include "base/Types.h"
#include "dynsql/DynSqlTexts.h"
#include "dynsql/DynamicSQLIntf.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvSimpleIOC.h"

namespace dynsql {

/// Error codes of the extended search (core::QvError, severity esInformational).
inline constexpr vcl::Integer qeFullTextIncomplete = 2917;
inline constexpr vcl::Integer qeFullTextSyntax = 2918;

/// The states of the automaton.
enum TfaState : uint8_t {
  asBegin, asEnd, asWord, asBlockIn, asBlockOut, asBinOper, asUnOper, asUnModif, asEmpty, asEmptyWaitingExpress
};

class TFulltextAutomat {
 public:
  TFulltextAutomat() = default;

  /// Consumes one (delimiter, following text) pair of the word parser and appends its SQL. Raises
  /// QvError 2918 when the delimiter or the text may not follow what came before: "Chyba ve výrazu,
  /// za <sign> musí následovat slovo bez mezer." for a "+" or "-" not glued to a word, otherwise
  /// "Chyba ve výrazu, <delimiter and text> nemůže následovat za <input so far>.".
  void Step(const vcl::String& AToken, const vcl::String& ATokenText);
  /// " ( " + the SQL + " ) ". Raises QvError 2917 "Výraz je neúplný nebo nesouhlasí počet závorek"
  /// unless the parentheses balance and the input ended after a word, a ")" or blanks after them.
  vcl::String Result() const;

  const vcl::IPtr<IQvFullTextConditionOnWord>& OnWord() const { return FOnWord; }
  void SetOnWord(const vcl::IPtr<IQvFullTextConditionOnWord>& AValue) { FOnWord = AValue; }
  TfaState State() const { return FState; }

 private:
  void SetState(TfaState ANew);
  bool Phase1();
  void Append();

  TfaState FState = asBegin;
  vcl::String FResult;
  vcl::String FOriginal;
  vcl::String FToken;
  vcl::String FTokenText;
  vcl::Integer FBlockLevel = 0;
  vcl::IPtr<IQvFullTextConditionOnWord> FOnWord;
};

class TQvFullTextConditionOnWord : public qrl::TQvInterfacedObject, public IQvFullTextConditionOnWord {
  VCL_CLASS(TQvFullTextConditionOnWord, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvFullTextConditionOnWord)
 public:
  vcl::String Complete(const vcl::String& AWord) override;
  vcl::String GetTemplate() override { return FTemplate; }
  void SetTemplate(const vcl::String& AValue) override;
  vcl::String GetReplaceMark() override { return FReplaceMark; }
  void SetReplaceMark(const vcl::String& AValue) override { FReplaceMark = AValue; }

 private:
  vcl::String FTemplate;
  vcl::String FReplaceMark;
  // The template joins conditions with AND or OR: a word's condition is then put in parentheses, so
  // that the search's NOT, AND and OR take it whole.
  bool FJoinsConditions = false;
};

class TQvFullTextConditionFinalSQL : public qrl::TQvInterfacedObject, public IQvFullTextConditionFinalSQL {
  VCL_CLASS(TQvFullTextConditionFinalSQL, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvFullTextConditionFinalSQL)
 public:
  /// Converts AFullTextCond. When ATemplate holds the marker "/*FULLTEXT*/" twice, the text between
  /// the two is the per-word template and the text before and after them frames the result;
  /// otherwise the whole ATemplate is the per-word template. The first characters of AEscape and
  /// APhrase (when not empty) are the escape and phrase characters; a condition enclosed in
  /// apostrophes loses them; ADoUpper upper-cases the words. An empty condition answers True with
  /// an empty AParsed. Any error answers False with its message in AError. Needs an OnWord object.
  bool Process(const vcl::String& ATemplate, const vcl::String& AFullTextCond, const vcl::String& AEscape,
               const vcl::String& APhrase, vcl::String& AParsed, vcl::String& AError, bool ADoUpper) override;
  vcl::IPtr<IQvFullTextConditionOnWord> GetOnWord() override { return FOnWord; }
  void SetOnWord(const vcl::IPtr<IQvFullTextConditionOnWord>& AValue) override { FOnWord = AValue; }

 private:
  vcl::IPtr<IQvFullTextConditionOnWord> FOnWord;
};

/// The registry of the two full-text classes: "FullTextConditionFinalSQL" and
/// "FullTextConditionOnWord" each make a new object. Made on first use.
qrl::IQvSimpleIOC* FullTextConditionIOC();

}  // namespace dynsql
