// The generic rule-chain tokenizer: a list of rules, each a regular expression with a token kind, is
// tried in list order at the current position of a text; the first rule that matches (not the
// longest) gives the next token. Tokens form a chain that is read lazily, one link per Next, and
// walked with First, Next, GetCurrent and Eof.
//
//   class TMyTokenizer : public TQvTokenizer<TKind> {
//     void AddRules(const vcl::String&) override { AddRegExRule(kWord, u"[a-z]+"); ... }
//   };
//   auto t = TQvTokenizer<TKind>::Create<TMyTokenizer>(u"some text");   // reads the first token
//   for (; !t->Eof(); t->Next()) use(t->GetCurrent().GetToken(), t->GetCurrent().GetValue());
//
// Rules match with TQvAnchoredRegEx over the tokenizer's one copy of the text, so look-behind in a
// pattern sees the characters before the position. The SQL tokenizer (SqlTokenizer.h) is the
// instance the platform uses.
#pragma once

#include <bitset>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "base/Types.h"
#include "dynsql/AnchoredRegEx.h"

namespace dynsql {

/// The errors of the rule-chain tokenizer.
class ETokenizer : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"ETokenizer"; }
};
/// No rule matches at the position: "Data nebyla rozpoznána žádným pravidlem. Část dat: <context>",
/// the context being up to 15 characters before the position, "^^^" and 15 characters from it.
VCL_DECLARE_EXCEPTION(ENotMatched, ETokenizer);
/// A token with an empty value: "Value nemůže být prázdný řetězec."
VCL_DECLARE_EXCEPTION(EEmptyValue, ETokenizer);
/// A token without a rule: "Pravidlo nemůže být nil."
VCL_DECLARE_EXCEPTION(ENilRule, ETokenizer);
/// A second token to be chained behind no link: "Řetěz nemůže být nil."
VCL_DECLARE_EXCEPTION(ENilChain, ETokenizer);
/// GetCurrent at the end or on an empty chain: "Aktuální pozice není definována"
VCL_DECLARE_EXCEPTION(ENilCurrent, ETokenizer);

inline constexpr const char16_t* SNotMatched = u"Data nebyla rozpoznána žádným pravidlem. Část dat: %s";
inline constexpr const char16_t* SEmptyValue = u"Value nemůže být prázdný řetězec.";
inline constexpr const char16_t* SNilRule = u"Pravidlo nemůže být nil.";
inline constexpr const char16_t* SNilChain = u"Řetěz nemůže být nil.";
inline constexpr const char16_t* SNilCurrent = u"Aktuální pozice není definována";

/// One token: its kind and its text (never empty).
template <class T>
class TQvTokenizerToken {
 public:
  /// Raises EEmptyValue for an empty AValue.
  TQvTokenizerToken(T AToken, vcl::String AValue) : fToken(AToken), fValue(std::move(AValue)) {
    if (fValue.empty()) throw EEmptyValue(SEmptyValue);
  }
  /// The kind.
  T GetToken() const { return fToken; }
  /// The text as matched (or as the rule's correction made it).
  const vcl::String& GetValue() const { return fValue; }

 private:
  T fToken;
  vcl::String fValue;
};

/// One rule: a token kind and a way to match at a position.
template <class T>
class TQvTokenizerRule {
 public:
  explicit TQvTokenizerRule(T AToken) : fToken(AToken) {}
  virtual ~TQvTokenizerRule() = default;
  /// Whether the rule matches at the 1-based APos; on a match APos moves behind it.
  virtual bool Match(vcl::Integer& APos) = 0;
  /// The text of the last match.
  virtual vcl::String GetValue() const = 0;
  /// The kind the rule yields.
  T GetToken() const { return fToken; }

 private:
  T fToken;
};

/// A rule that matches a regular expression (letter case ignored, anchored at the position) over the
/// tokenizer's text. An optional correction function turns the matched text into the token's value.
template <class T>
class TQvRegExTokenizerRule : public TQvTokenizerRule<T> {
 public:
  using TCorrectValue = std::function<vcl::String(const vcl::String&)>;

  /// AData must outlive the rule (the tokenizer owns both); ADataChecked: AData is known to be valid
  /// UTF-16 (see TQvAnchoredRegEx::MatchAt). Raises what TQvAnchoredRegEx raises for a pattern it
  /// cannot compile.
  TQvRegExTokenizerRule(const vcl::String& AData, T AToken, const vcl::String& ARegEx,
                        TCorrectValue ACorrectValue = nullptr, bool ADataChecked = false)
      : TQvTokenizerRule<T>(AToken),
        fData(AData),
        fChecked(ADataChecked),
        fRegEx(ARegEx),
        fCorrectValue(std::move(ACorrectValue)) {}

  /// Matches at APos (look-behind sees the text before it); on a match APos moves behind it and the
  /// value is the matched text, corrected when a correction function is set. Raises what
  /// TQvAnchoredRegEx::MatchAt raises.
  bool Match(vcl::Integer& APos) override {
    fMatchedValue.clear();
    vcl::Integer end = 0;
    if (!fRegEx.MatchAt(fData, APos, end, fChecked)) return false;
    fMatchedValue = fData.substr(static_cast<size_t>(APos) - 1, static_cast<size_t>(end - APos));
    APos = end;
    if (fCorrectValue) fMatchedValue = fCorrectValue(fMatchedValue);
    return true;
  }
  /// The value of the last match; "" after a failed one.
  vcl::String GetValue() const override { return fMatchedValue; }

 private:
  const vcl::String& fData;
  bool fChecked;
  TQvAnchoredRegEx fRegEx;
  vcl::String fMatchedValue;
  TCorrectValue fCorrectValue;
};

/// The tokenizer over one text. Create reads the first token at once, so a text that starts with a
/// character no rule matches raises ENotMatched from Create.
template <class T>
class TQvTokenizer {
 public:
  TQvTokenizer(const TQvTokenizer&) = delete;
  TQvTokenizer& operator=(const TQvTokenizer&) = delete;
  /// Releases the chain link by link (a long chain never releases recursively).
  virtual ~TQvTokenizer() {
    fCurrent = nullptr;
    std::unique_ptr<TLink> link = std::move(fFirst);
    while (link) link = std::move(link->Next);
  }

  /// A tokenizer of class D (made with AArgs) over AData with its rules added and the first token
  /// read. Raises ENotMatched when AData starts with a character no rule matches.
  template <class D, class... A>
  static std::unique_ptr<D> Create(const vcl::String& AData, A&&... AArgs) {
    std::unique_ptr<D> t(new D(std::forward<A>(AArgs)...));
    t->Init(AData);
    return t;
  }

  /// Back to the first token.
  void First() { fCurrent = fFirst.get(); }
  /// On to the next token, reading it from the text when the chain ends at the current one. At the
  /// end of the text the tokenizer is at Eof. Raises ENotMatched where no rule matches (the position
  /// stays on the last token read) and what a rule's expression raises.
  void Next() {
    if (fCurrent && fCurrent->Next) {
      fCurrent = fCurrent->Next.get();
      return;
    }
    TLink* link = fCurrent;
    ReadToken(link);
    if (fCurrent) fCurrent = fCurrent->Next.get();
  }
  /// The current token; raises ENilCurrent at Eof or on an empty chain.
  const TQvTokenizerToken<T>& GetCurrent() const {
    if (!fCurrent) throw ENilCurrent(SNilCurrent);
    return fCurrent->Token;
  }
  /// Always true: the tokenizer is ready once made.
  bool IsReady() const { return true; }
  /// True past the last token (at once for an empty text).
  bool Eof() const { return fCurrent == nullptr; }
  /// The text.
  const vcl::String& GetData() const { return fData; }
  /// 0 for an empty chain; otherwise 1 plus the lengths of the values before the current token: its
  /// 1-based position in the text, or the sum of all values' lengths plus 1 at Eof.
  vcl::Integer GetPosition() const {
    if (!fFirst) return 0;
    return fCurrent ? fCurrent->Position : fEndPosition;
  }

 protected:
  TQvTokenizer() = default;

  /// Adds the rules of a concrete tokenizer (in matching order) for the text AData.
  virtual void AddRules(const vcl::String& AData) {}

  /// Appends ARule to the rules.
  void AddRule(std::unique_ptr<TQvTokenizerRule<T>> ARule) { AddRule(std::move(ARule), {}); }
  /// Appends ARule, tried only where the text's character is in AFirst or is no ASCII character: a
  /// rule can be skipped only at characters it can never start with.
  void AddRule(std::unique_ptr<TQvTokenizerRule<T>> ARule, const std::bitset<128>& AFirst) {
    fRules.push_back({std::move(ARule), AFirst, AFirst.none()});
  }
  /// Appends a regular-expression rule over the tokenizer's text.
  void AddRegExRule(T AToken, const vcl::String& ARegEx, const std::bitset<128>& AFirst = {}) {
    AddRule(std::make_unique<TQvRegExTokenizerRule<T>>(fData, AToken, ARegEx, nullptr, fDataChecked), AFirst);
  }

 private:
  struct TLink {
    TLink(T AToken, vcl::String AValue, vcl::Integer APosition)
        : Token(AToken, std::move(AValue)), Position(APosition) {}
    TQvTokenizerToken<T> Token;
    vcl::Integer Position;
    std::unique_ptr<TLink> Next;
  };
  struct TRuleEntry {
    std::unique_ptr<TQvTokenizerRule<T>> Rule;
    std::bitset<128> First;
    bool Always;
  };

  void Init(const vcl::String& AData) {
    fData = AData;
    fDataChecked = IsValidUtf16(fData);
    fRules.clear();
    AddRules(fData);
    ReadToken(fCurrent);
    fCurrent = fFirst.get();
  }

  void ReadToken(TLink*& AChain) {
    if (static_cast<vcl::Integer>(fData.size()) < fDataPos) {
      AChain = nullptr;
      return;
    }
    const char16_t c = fData[static_cast<size_t>(fDataPos) - 1];
    for (auto& entry : fRules) {
      if (!entry.Always && c < 128 && !entry.First.test(c)) continue;
      if (entry.Rule->Match(fDataPos)) {
        AddToken(entry.Rule.get(), AChain);
        return;
      }
    }
    const vcl::Integer before = fDataPos - 1 < 15 ? fDataPos - 1 : 15;
    throw ENotMatched(vcl::Format(
        SNotMatched, {vcl::Copy(fData, fDataPos - before, before) + u"^^^" + vcl::Copy(fData, fDataPos, 15)}));
  }

  void AddToken(TQvTokenizerRule<T>* ARule, TLink*& AChain) {
    if (!ARule) throw ENilRule(SNilRule);
    auto link = std::make_unique<TLink>(ARule->GetToken(), ARule->GetValue(), fEndPosition);
    TLink* added = link.get();
    if (fFirst) {
      if (!AChain) throw ENilChain(SNilChain);
      AChain->Next = std::move(link);
    } else {
      fFirst = std::move(link);
    }
    fEndPosition += static_cast<vcl::Integer>(added->Token.GetValue().size());
    AChain = added;
  }

  std::vector<TRuleEntry> fRules;
  std::unique_ptr<TLink> fFirst;
  TLink* fCurrent = nullptr;
  vcl::Integer fDataPos = 1;
  vcl::Integer fEndPosition = 1;
  vcl::String fData;
  bool fDataChecked = false;
};

}  // namespace dynsql
