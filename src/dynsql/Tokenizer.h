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
#include "dynsql/DynSqlTexts.h"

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

/// One token: its kind and its text (never empty).
template <class T>
class TQvTokenizerToken {
 public:
  /// Raises EEmptyValue for an empty AValue.
  TQvTokenizerToken(T AToken, vcl::String AValue) : FToken(AToken), FValue(std::move(AValue)) {
    if (FValue.empty()) throw EEmptyValue(SEmptyValue);
  }
  /// The kind.
  T GetToken() const { return FToken; }
  /// The text as matched (or as the rule's correction made it).
  const vcl::String& GetValue() const { return FValue; }

 private:
  T FToken;
  vcl::String FValue;
};

/// One rule: a token kind and a way to match at a position.
template <class T>
class TQvTokenizerRule {
 public:
  explicit TQvTokenizerRule(T AToken) : FToken(AToken) {}
  virtual ~TQvTokenizerRule() = default;
  /// Whether the rule matches at the 1-based APos; on a match APos moves behind it.
  virtual bool Match(vcl::Integer& APos) = 0;
  /// The text of the last match.
  virtual vcl::String GetValue() const = 0;
  /// The kind the rule yields.
  T GetToken() const { return FToken; }

 private:
  T FToken;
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
        FData(AData),
        FChecked(ADataChecked),
        FRegEx(ARegEx),
        FCorrectValue(std::move(ACorrectValue)) {}

  /// Matches at APos (look-behind sees the text before it); on a match APos moves behind it and the
  /// value is the matched text, corrected when a correction function is set. Raises what
  /// TQvAnchoredRegEx::MatchAt raises.
  bool Match(vcl::Integer& APos) override {
    FMatchedValue.clear();
    vcl::Integer end = 0;
    if (!FRegEx.MatchAt(FData, APos, end, FChecked)) return false;
    FMatchedValue = FData.substr(static_cast<size_t>(APos) - 1, static_cast<size_t>(end - APos));
    APos = end;
    if (FCorrectValue) FMatchedValue = FCorrectValue(FMatchedValue);
    return true;
  }
  /// The value of the last match; "" after a failed one.
  vcl::String GetValue() const override { return FMatchedValue; }

 private:
  const vcl::String& FData;
  bool FChecked;
  TQvAnchoredRegEx FRegEx;
  vcl::String FMatchedValue;
  TCorrectValue FCorrectValue;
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
    FCurrent = nullptr;
    std::unique_ptr<TLink> link = std::move(FFirst);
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
  void First() { FCurrent = FFirst.get(); }
  /// On to the next token, reading it from the text when the chain ends at the current one. At the
  /// end of the text the tokenizer is at Eof. Raises ENotMatched where no rule matches (the position
  /// stays on the last token read) and what a rule's expression raises.
  void Next() {
    if (FCurrent && FCurrent->Next) {
      FCurrent = FCurrent->Next.get();
      return;
    }
    TLink* link = FCurrent;
    ReadToken(link);
    if (FCurrent) FCurrent = FCurrent->Next.get();
  }
  /// The current token; raises ENilCurrent at Eof or on an empty chain.
  const TQvTokenizerToken<T>& GetCurrent() const {
    if (!FCurrent) throw ENilCurrent(SNilCurrent);
    return FCurrent->Token;
  }
  /// Always true: the tokenizer is ready once made.
  bool IsReady() const { return true; }
  /// True past the last token (at once for an empty text).
  bool Eof() const { return FCurrent == nullptr; }
  /// The text.
  const vcl::String& GetData() const { return FData; }
  /// 0 for an empty chain; otherwise 1 plus the lengths of the values before the current token: its
  /// 1-based position in the text, or the sum of all values' lengths plus 1 at Eof.
  vcl::Integer GetPosition() const {
    if (!FFirst) return 0;
    return FCurrent ? FCurrent->Position : FEndPosition;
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
    FRules.push_back({std::move(ARule), AFirst, AFirst.none()});
  }
  /// Appends a regular-expression rule over the tokenizer's text.
  void AddRegExRule(T AToken, const vcl::String& ARegEx, const std::bitset<128>& AFirst = {}) {
    AddRule(std::make_unique<TQvRegExTokenizerRule<T>>(FData, AToken, ARegEx, nullptr, FDataChecked), AFirst);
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
    FData = AData;
    FDataChecked = IsValidUtf16(FData);
    FRules.clear();
    AddRules(FData);
    ReadToken(FCurrent);
    FCurrent = FFirst.get();
  }

  void ReadToken(TLink*& AChain) {
    if (static_cast<vcl::Integer>(FData.size()) < FDataPos) {
      AChain = nullptr;
      return;
    }
    const char16_t c = FData[static_cast<size_t>(FDataPos) - 1];
    for (auto& entry : FRules) {
      if (!entry.Always && c < 128 && !entry.First.test(c)) continue;
      if (entry.Rule->Match(FDataPos)) {
        AddToken(entry.Rule.get(), AChain);
        return;
      }
    }
    const vcl::Integer before = FDataPos - 1 < 15 ? FDataPos - 1 : 15;
    throw ENotMatched(vcl::Format(
        SNotMatched, {vcl::Copy(FData, FDataPos - before, before) + u"^^^" + vcl::Copy(FData, FDataPos, 15)}));
  }

  void AddToken(TQvTokenizerRule<T>* ARule, TLink*& AChain) {
    if (!ARule) throw ENilRule(SNilRule);
    auto link = std::make_unique<TLink>(ARule->GetToken(), ARule->GetValue(), FEndPosition);
    TLink* added = link.get();
    if (FFirst) {
      if (!AChain) throw ENilChain(SNilChain);
      AChain->Next = std::move(link);
    } else {
      FFirst = std::move(link);
    }
    FEndPosition += static_cast<vcl::Integer>(added->Token.GetValue().size());
    AChain = added;
  }

  std::vector<TRuleEntry> FRules;
  std::unique_ptr<TLink> FFirst;
  TLink* FCurrent = nullptr;
  vcl::Integer FDataPos = 1;
  vcl::Integer FEndPosition = 1;
  vcl::String FData;
  bool FDataChecked = false;
};

}  // namespace dynsql
