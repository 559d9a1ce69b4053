// The full-text automaton and the two full-text condition classes.
#include "dynsql/FullTextCondition.h"

#include <algorithm>
#include <exception>
#include <iterator>

#include "base/SysUtils.h"
#include "core/DatabaseLocalization.h"
#include "core/QvError.h"
#include "dynsql/SqlTokenizer.h"
#include "dynsql/WordParser.h"

namespace dynsql {

namespace {

// Turns a typed search expression into SQL by repeating a condition template for its words.
// Process picks the per-word part of the template, hands it to the word object and has the parser
// cut the expression into pairs of delimiter and following text. The automaton takes the pairs in
// order: Step checks the delimiter, then the text, rewrites the delimiter as SQL and appends it
// with the word's condition from Complete. Result must come after the last pair, because it judges
// whether the expression may end there. Errors inside travel as exceptions, which Process turns
// into False and a message.
constexpr const char16_t* kFullTextMarker = u"/*FULLTEXT*/";
constexpr vcl::Integer kFullTextMarkerLength = 12;

// The data-type ordinal of national text, whose literal prefix the words get.
constexpr vcl::Integer kFullTextNationalType = 11;

// The blanks a search text may hold: a tab or a line break (of a pasted text) parts words as a blank
// does.
constexpr const char16_t* kBlanks[] = {u" ", u"\t", u"\r", u"\n"};

// Reduces the spellings of an operator or blank to one form, so that Phase1 compares against few
// texts and the result holds SQL words: "|" becomes "OR", a tab becomes " ".
vcl::String Normalized(const vcl::String& AToken) {
  if (AToken == u"&&") return u"AND";
  if (AToken == u"||" || AToken == u"|") return u"OR";
  if (AToken.size() == 1 && std::find(std::begin(kBlanks), std::end(kBlanks), AToken) != std::end(kBlanks))
    return u" ";
  return AToken;
}

}  // namespace

// ---- TFulltextAutomat ----

void TFulltextAutomat::SetState(TfaState ANew) {
  // The rewriting depends on the state being left, so it must run before FState changes. For a
  // word after a blank Step calls this twice: " " with "b" first gives asEmpty, then asWord, and
  // that second call turns the blank into " AND ".
  switch (FState) {
    case asBegin:
    case asEmptyWaitingExpress:
      if (ANew == asUnModif) FToken = FToken == u"-" ? u"NOT " : vcl::String();
      break;
    case asBlockIn:
    case asBinOper:
      if (ANew == asUnModif) FToken = FToken == u"-" ? u" NOT " : vcl::String();
      break;
    case asEmpty:  // words separated only by blanks are joined with AND
      // The blank that parts the two words is this token: it stays before the AND, or the AND would
      // be glued to the end of the previous word's condition (a name there: "A.NAMEAND").
      if (ANew == asWord)
        FToken = !FResult.empty() && FResult.back() == u' ' ? u"AND " : u" AND ";
      else if (ANew == asBlockIn || ANew == asUnOper)
        FToken = u"AND " + FToken;
      else if (ANew == asUnModif)
        FToken = FToken == u"-" ? u"AND NOT " : u"AND ";
      break;
    default:
      break;
  }
  // The level is only counted here; Result refuses a total other than 0. "a)" passes the automaton
  // and fails there with -1.
  if (ANew == asBlockIn) ++FBlockLevel;
  if (ANew == asBlockOut) --FBlockLevel;
  FState = ANew;
}

// Moves the state by the delimiter alone. When no test of the current state holds, state and token
// stay as they were and the False makes Step raise its error.
bool TFulltextAutomat::Phase1() {
  const bool binOper = FToken == u"AND" || FToken == u"OR";
  const bool blockIn = FToken == u"(";
  const bool blockOut = FToken == u")";
  const bool unOper = FToken == u"NOT";
  // A sign counts only with text right behind it: "-b" is a modifier, while "- b" matches no test
  // and ends in the modifier error.
  const bool unModif = (FToken == u"+" || FToken == u"-") && !FTokenText.empty();
  const bool empty = FToken.empty() || FToken == u" ";
  // Each state's tests in their order; the first that holds gives the new state.
  struct TTest {
    bool Holds;
    TfaState New;
  };
  auto pick = [this](std::initializer_list<TTest> ATests) {
    for (const TTest& t : ATests)
      if (t.Holds) {
        SetState(t.New);
        return true;
      }
    return false;
  };
  switch (FState) {
    case asBegin:
      return pick({{unOper, asUnOper}, {unModif, asUnModif}, {blockIn, asBlockIn}, {empty, asBegin}});
    case asWord:
      return pick({{binOper, asBinOper}, {blockOut, asBlockOut}, {empty, asEmpty}});
    case asBlockIn:
    case asBinOper:
    case asEmptyWaitingExpress:
      // Blanks after an operator or "(" lead to a state of their own, not to asEmpty: an operand
      // is still due, so no AND may be put in and the input may not end here.
      return pick({{unOper, asUnOper}, {unModif, asUnModif}, {blockIn, asBlockIn}, {empty, asEmptyWaitingExpress}});
    case asBlockOut:
      return pick({{blockOut, asBlockOut}, {binOper, asBinOper}, {empty, asEmpty}});
    case asUnOper:
      return pick({{blockIn, asBlockIn}, {empty, asEmptyWaitingExpress}});
    case asEmpty:
      return pick({{binOper, asBinOper}, {unOper, asUnOper}, {unModif, asUnModif}, {blockIn, asBlockIn},
                   {blockOut, asBlockOut}, {empty, asEmpty}});
    case asEnd:
    // A modifier requires text, so the same Step goes on to asWord and no delimiter is met in this
    // state.
    case asUnModif:
      return false;
  }
  return false;
}

void TFulltextAutomat::Append() {
  FResult += FToken;
  if (FState == asWord) {
    if (!FOnWord) throw core::QvError(qeFullTextSyntax, u"OnWord is not set", core::esInformational);
    FResult += FOnWord->Complete(FTokenText);
  } else {
    // Step moves every accepted pair with text to asWord, so the text is empty here and the
    // delimiter alone is added.
    FResult += FTokenText;
  }
}

void TFulltextAutomat::Step(const vcl::String& AToken, const vcl::String& ATokenText) {
  FToken = Normalized(AToken);
  FTokenText = ATokenText;
  bool ok = Phase1();
  if (ok && !FTokenText.empty()) {
    switch (FState) {
      case asEnd:
      case asWord:
      // A word glued to a closing parenthesis, as in "(a)b", is refused; with a blank between them
      // it would be joined by AND.
      case asBlockOut:
        ok = false;
        break;
      default:
        SetState(asWord);
    }
  }
  if (!ok) {
    if (AToken == u"+" || AToken == u"-")
      throw core::QvError::CreateFmt(qeFullTextSyntax, SFullTextModifier, core::esInformational, {AToken});
    throw core::QvError::CreateFmt(qeFullTextSyntax, SFullTextOrder, core::esInformational,
                                   {AToken + ATokenText, FOriginal});
  }
  Append();
  // Extended after the checks, so an error message shows the accepted input without the refused
  // pair, as the user typed it and not as SQL.
  FOriginal += AToken + ATokenText;
}

vcl::String TFulltextAutomat::Result() const {
  const bool complete = FState == asEnd || FState == asWord || FState == asBlockOut || FState == asEmpty;
  if (FBlockLevel != 0 || !complete)
    throw core::QvError(qeFullTextIncomplete, SFullTextIncomplete, core::esInformational);
  return u" ( " + FResult + u" ) ";
}

// ---- TQvFullTextConditionOnWord ----

namespace {

// Whether ATemplate joins conditions with AND or OR outside parentheses (strings and comments do not
// count). A text the SQL tokenizer cannot read counts as joining them: parentheses never hurt.
bool JoinsConditions(const vcl::String& ATemplate) {
  // "A = 1 OR B = 2" gives True, "(A = 1 OR B = 2)" False, since its OR lies at depth 1.
  try {
    vcl::Integer depth = 0;
    for (auto t = TQvSqlTokenizer::New(ATemplate); !t->Eof(); t->Next()) {
      const TQvSqlToken kind = t->GetCurrent().GetToken();
      if (kind == nstLeftParen) ++depth;
      else if (kind == nstRightParen) --depth;
      else if ((kind == nstAnd || kind == nstOr) && depth == 0) return true;
    }
    return false;
  } catch (const std::exception&) {
    return true;
  }
}

}  // namespace

// The template is examined once here, not for every word; FTemplate must not be set without
// renewing the flag.
void TQvFullTextConditionOnWord::SetTemplate(const vcl::String& AValue) {
  FTemplate = AValue;
  FJoinsConditions = JoinsConditions(AValue);
}

// Doubled apostrophes keep the word inside its literal, and the prefix stands outside the quotes.
// Without a replace mark the template comes back as it is, without added parentheses. With "A = m
// OR B = m" and mark "m", a preceding NOT applies to both comparisons thanks to the parentheses.
vcl::String TQvFullTextConditionOnWord::Complete(const vcl::String& AWord) {
  const vcl::String literal =
      core::CFxDatabaseLocalization::UnicodeLiteralPrefix(kFullTextNationalType) + vcl::QuotedStr(AWord);
  if (FReplaceMark.empty()) return FTemplate;
  const vcl::String condition =
      vcl::StringReplace(FTemplate, FReplaceMark, literal, vcl::rfReplaceAll | vcl::rfIgnoreCase);
  return FJoinsConditions ? u"(" + condition + u")" : condition;
}

// ---- TQvFullTextConditionFinalSQL ----

bool TQvFullTextConditionFinalSQL::Process(const vcl::String& ATemplate, const vcl::String& AFullTextCond,
                                           const vcl::String& AEscape, const vcl::String& APhrase,
                                           vcl::String& AParsed, vcl::String& AError, bool ADoUpper) {
  // The outputs are cleared before the inputs are read, so a caller must not pass one string as
  // both.
  AParsed.clear();
  AError.clear();
  try {
    TFulltextAutomat automat;
    vcl::String prefix, suffix, wordTemplate = ATemplate;
    const vcl::Integer f1 = vcl::Pos(kFullTextMarker, ATemplate);
    const vcl::Integer f2 = f1 > 0 ? vcl::Pos(kFullTextMarker, ATemplate, f1 + 1) : 0;
    if (f1 > 0 && f2 > 0) {
      prefix = vcl::Copy(ATemplate, 1, f1 - 1);
      suffix = vcl::Copy(ATemplate, f2 + kFullTextMarkerLength);
      wordTemplate = vcl::Copy(ATemplate, f1 + kFullTextMarkerLength, f2 - f1 - kFullTextMarkerLength);
    }
    if (!GetOnWord()) throw core::QvError(qeFullTextSyntax, u"OnWord is not set", core::esInformational);
    // Replaces whatever template the caller gave the word object, and it stays replaced
    // afterwards. The replace mark is not touched, so the caller sets it beforehand.
    GetOnWord()->SetTemplate(wordTemplate);
    automat.SetOnWord(GetOnWord());

    TQvWordParser parser;
    for (const char16_t* w : {u"AND", u"OR", u"NOT"}) parser.AddDelimWord(w, true);
    for (const char16_t* w : {u"(", u")"}) parser.AddDelimWord(w, false);
    for (const char16_t* w : {u"&&", u"||", u"|", u"-", u"+"}) parser.AddDelimWord(w, true);
    for (const char16_t* w : kBlanks) parser.AddDelimWord(w, false);
    if (!AEscape.empty()) parser.SetEscapeChar(AEscape[0]);
    if (!APhrase.empty()) parser.SetPhraseChar(APhrase[0]);

    vcl::String cond = AFullTextCond;
    // The size test keeps a lone apostrophe, which is first and last character at once, from being
    // cut as a pair.
    if (cond.size() >= 2 && cond.front() == u'\'' && cond.back() == u'\'') cond = cond.substr(1, cond.size() - 2);
    // Prefix and suffix are left out too. An expression of blanks alone does not end here: it
    // leaves the automaton in asBegin, and Result reports it as incomplete.
    if (cond.empty()) return true;

    parser.Parse(cond);
    for (; !parser.Eof(); parser.Next()) {
      // Upper-casing follows the cutting and touches the words, not the delimiters.
      const vcl::String text = ADoUpper ? vcl::AnsiUpperCase(parser.TokenText()) : parser.TokenText();
      automat.Step(parser.Token(), text);
    }
    AParsed = prefix + automat.Result() + suffix;
    return true;
  } catch (const vcl::Exception& e) {
    AParsed.clear();
    AError = e.Message();
  } catch (const std::exception& e) {
    AParsed.clear();
    AError = core::QvError::Convert(e).Message();
  }
  return false;
}

// The static pointer keeps the registry alive; callers get a borrowed pointer to the same object
// on every call.
qrl::IQvSimpleIOC* FullTextConditionIOC() {
  static const vcl::IPtr<qrl::IQvSimpleIOC> ioc = [] {
    vcl::IPtr<qrl::IQvSimpleIOC> r = vcl::New<qrl::TQvSimpleIOC>();
    r->RegisterType(u"FullTextConditionFinalSQL",
                    [] { return vcl::IPtr<vcl::IInterface>(vcl::New<TQvFullTextConditionFinalSQL>()); });
    r->RegisterType(u"FullTextConditionOnWord",
                    [] { return vcl::IPtr<vcl::IInterface>(vcl::New<TQvFullTextConditionOnWord>()); });
    return r;
  }();
  return ioc.get();
}

}  // namespace dynsql
