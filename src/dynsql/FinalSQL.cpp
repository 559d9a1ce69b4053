// The final SQL of a condition.
#include "dynsql/FinalSQL.h"

#include <algorithm>
#include <vector>

#include "base/SysUtils.h"
#include "core/DatabaseLocalization.h"
#include "core/Params.h"
#include "core/QvError.h"
#include "dynsql/FullTextCondition.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLToken.h"

namespace dynsql {

namespace {

constexpr const char16_t* kValue = u"{:VALUE}";
constexpr const char16_t* kHigh = u"{:HIGH}";
constexpr const char16_t* kOption = u"{OPTION}";
constexpr const char16_t* kFullTextOn = u"{FULLTEXTON}";
constexpr vcl::Integer kNationalTextType = 11;

// Bounds of the macro expansion: the number of macros expanded for one text and its length. Texts
// written by people stay far below both; a text built to expand itself stops with an error.
constexpr vcl::Integer kMacroBudget = 100000;
constexpr size_t kMaxExpandedLength = 16u * 1024u * 1024u;
constexpr vcl::Integer kMaxNesting = 100;

bool IsBlank(vcl::StringView AS) { return vcl::Trim(AS).empty(); }

// The 1-based position of AMark in AText at or after AFrom, letter case ignored (the marks are ASCII).
vcl::Integer FindMark(const vcl::String& AText, vcl::StringView AMark, vcl::Integer AFrom = 1) {
  return vcl::Pos(AMark, vcl::AnsiUpperCase(AText), AFrom);
}

void CheckLength(const vcl::String& AText) {
  if (AText.size() > kMaxExpandedLength) throw vcl::EArgumentException(u"Macros expand without end");
}

// AText with its placeholders filled from AValues in one walk from left to right: where the names of
// several members start at one place, the longest wins (letter case ignored). The values are what
// the user entered, so an inserted value is never read again: a placeholder name or a quote typed
// into one stays part of its text. A member's text (ATextOf, its value unless said otherwise) is
// asked only where its name occurs.
template <class TTextOf>
vcl::String FillPlaceholders(const vcl::String& AText, const core::TQvParameters& AValues, TTextOf&& ATextOf) {
  struct TName {
    vcl::String Upper;
    core::TQvParameter* Param;
  };
  std::vector<TName> names;
  for (vcl::Integer i = 0; i < AValues.Count(); ++i) {
    core::TQvParameter* p = AValues.GetParam(i);
    if (!p->Name().empty()) names.push_back({vcl::AnsiUpperCase(p->Name()), p});
  }
  std::stable_sort(names.begin(), names.end(),
                   [](const TName& AA, const TName& AB) { return AA.Upper.size() > AB.Upper.size(); });
  const vcl::String upper = vcl::AnsiUpperCase(AText);
  // Upper-casing keeps the length of every text but a few letters (such as "ß"); where it does not,
  // each place is compared on its own.
  const bool sameLength = upper.size() == AText.size();
  vcl::String result;
  for (size_t i = 0; i < AText.size();) {
    const TName* hit = nullptr;
    for (const TName& n : names) {
      if (i + n.Upper.size() > AText.size()) continue;
      const bool at = sameLength ? upper.compare(i, n.Upper.size(), n.Upper) == 0
                                 : vcl::AnsiUpperCase(AText.substr(i, n.Upper.size())) == n.Upper;
      if (at) {
        hit = &n;
        break;
      }
    }
    if (hit) {
      result += ATextOf(hit->Param);
      i += hit->Upper.size();
    } else {
      result += AText[i++];
    }
  }
  return result;
}

// The text of an extended search with its wildcards turned into LIKE patterns. Its apostrophes stay
// single: each word is quoted as a literal of its own when it is put in, which doubles them.
vcl::String SearchWithWildCards(const vcl::String& AText) {
  vcl::String result;
  for (size_t from = 0;;) {
    const size_t quote = AText.find(u'\'', from);
    result += ConvertWildCards(AText.substr(from, quote == vcl::String::npos ? quote : quote - from));
    if (quote == vcl::String::npos) return result;
    result += u'\'';
    from = quote + 1;
  }
}

// AText comparing the value without regard to case: UPPER goes around the value where the fragment
// compares it; where the fragment writes it into one of its literals ('%{:VALUE}%'), UPPER would be
// text of that literal, so the value goes in upper-cased there (under a mark of its own in AValues).
vcl::String ValueComparedUpperCased(const vcl::String& AText, core::TQvParameters& AValues) {
  const vcl::String upper = vcl::AnsiUpperCase(AText);
  const vcl::String name = vcl::AnsiUpperCase(vcl::String(kValue));
  const core::TQvParameter* value = AValues.ParamByName(kValue);
  vcl::String inLiteral;  // the mark of the upper-cased value, made on first need
  vcl::String result;
  bool literal = false;
  for (size_t i = 0; i < AText.size();) {
    if (upper.compare(i, name.size(), name) != 0) {
      if (AText[i] == u'\'') literal = !literal;
      result += AText[i++];
      continue;
    }
    if (!literal) {
      result += u"UPPER({:VALUE})";
    } else if (value) {
      if (inLiteral.empty()) {
        inLiteral = u"{:" + qrl::QRLGuid::CreateNewPacked() + u"}";
        const vcl::String text = vcl::AnsiUpperCase(value->AsString());
        AValues.GetOrCreateParam(core::dtString, inLiteral)->SetAsString(text);
      }
      result += inLiteral;
    } else {
      result += kValue;
    }
    i += name.size();
  }
  return result;
}

vcl::String FillPlaceholders(const vcl::String& AText, const core::TQvParameters& AValues) {
  return FillPlaceholders(AText, AValues, [](const core::TQvParameter* AParam) { return AParam->AsString(); });
}

}  // namespace

void TQvFinalSQL::ProcessValues(vcl::String& AResult, bool AIgnoreCase) {
  IQvConditionLink& link = *FConditionLink;
  core::TQvParameters values;
  if (link.GetValuesParams()) values.Assign(link.GetValuesParams());
  const core::TQvParameter* bag = link.GetValueBag();
  const bool upper = AIgnoreCase || link.GetDoUpper();

  const vcl::Integer subtype = link.GetSpecialSubtype();
  if (link.GetDataType() == ctSpecial && (subtype == 17 || subtype == 18 || subtype == 22))
    values.GetOrCreateParam(core::dtString, kOption)->SetAsString(bag ? bag->ParamAsString(kOption, u"0") : u"0");

  const bool fullText = link.SupportFulltext() && bag && bag->ParamAsBoolean(kFullTextOn, false);

  if (link.GetConvertWildChars())
    for (vcl::Integer i = 0; i < values.Count(); ++i) {
      core::TQvParameter* p = values.GetParam(i);
      p->SetAsString(fullText && vcl::AnsiSameText(p->Name(), kValue) ? SearchWithWildCards(p->AsString())
                                                                       : ConvertWildCards(p->AsString()));
    }

  if (!fullText && link.IsNeedNationalConstPrefix()) {
    const vcl::String prefix = core::CFxDatabaseLocalization::UnicodeLiteralPrefix(kNationalTextType);
    for (vcl::Integer i = 0; i < values.Count(); ++i) {
      core::TQvParameter* p = values.GetParam(i);
      p->SetAsString(prefix + p->AsString());
    }
  }

  if (link.GetDataType() == ctDateTime && link.GetUsedKind() == ckRange)
    if (core::TQvParameter* high = values.ParamByName(kHigh)) high->SetAsString(link.GetDateToValueHighIncreased());

  if (!fullText) {
    // The macros are expanded first: a macro named by the value ("##CASEOR{:VALUE}") finds the value
    // under that name, and only the value's places in the text that stays are compared upper-cased.
    AResult = ExpandCaseOrMacro(AResult, &values, upper);
    if (upper) AResult = ValueComparedUpperCased(AResult, values);
    AResult = FillPlaceholders(AResult, values);
    return;
  }

  // The extended search repeats the fragment (or its part between two "/*FULLTEXT*/" marks) for every
  // word the user typed. The macros are expanded first; then every placeholder gets a mark of its own
  // that no value can hold, so that the search cuts the fragment where its writer put the marks, and
  // a word never lands inside a value. The values come in last, into the finished text, and the
  // words as literals before them: no text of either is ever read as a macro, a placeholder or a cut
  // (the words are upper-cased by the search itself).
  const auto newMark = [] { return u"{:" + qrl::QRLGuid::CreateNewPacked() + u"}"; };
  const vcl::String wordMark = newMark();
  std::vector<std::pair<vcl::String, const core::TQvParameter*>> marked;  // each mark with its member
  const vcl::String fragment =
      FillPlaceholders(ExpandCaseOrMacro(AResult, &values, upper), values, [&](const core::TQvParameter* AParam) {
        if (vcl::AnsiSameText(AParam->Name(), kValue)) return wordMark;
        for (const auto& [mark, param] : marked)
          if (param == AParam) return mark;
        return marked.emplace_back(newMark(), AParam).first;
      });
  qrl::IQvSimpleIOC* ioc = FullTextConditionIOC();
  auto ft = ioc->New(u"FullTextConditionFinalSQL").As<IQvFullTextConditionFinalSQL>();
  auto onWord = ioc->New(u"FullTextConditionOnWord").As<IQvFullTextConditionOnWord>();
  ft->SetOnWord(onWord);
  onWord->SetTemplate(fragment);
  onWord->SetReplaceMark(wordMark);
  const vcl::Char esc = link.GetFulltextEscapeChar(), phrase = link.GetFulltextPhraseChar();
  vcl::String parsed, error;
  if (!ft->Process(fragment, values.ParamAsString(kValue, u""), esc ? vcl::String(1, esc) : vcl::String(),
                   phrase ? vcl::String(1, phrase) : vcl::String(), parsed, error, upper))
    throw core::QvError::CreateFmt(qeFullTextCondition, SFullTextCondition, core::esInformational, {error});
  core::TQvParameters byMark;
  for (const auto& [mark, param] : marked) byMark.NewFromDataType(core::dtString, mark)->SetAsString(param->AsString());
  AResult = FillPlaceholders(parsed, byMark);
}

vcl::String TQvFinalSQL::ExpandCaseOrMacro(const vcl::String& AText, const core::TQvParameters* AValues,
                                           bool AnUpperCase) {
  if (!AValues) return AText;
  vcl::Integer budget = kMacroBudget;
  return Expand(AText, *AValues, AnUpperCase, budget, 0);
}

vcl::String TQvFinalSQL::Expand(const vcl::String& AText, const core::TQvParameters& AValues, bool AnUpperCase,
                                vcl::Integer& ABudget, vcl::Integer ADepth) {
  if (ADepth > kMaxNesting) throw vcl::EArgumentException(u"Macros nest too deep");
  vcl::String result = AText;
  for (;;) {
    const vcl::Integer p = FindMark(result, u"##CASE");
    if (p == 0) break;
    if (--ABudget < 0) throw vcl::EArgumentException(u"Macros expand without end");
    const bool caseOr = FindMark(vcl::Copy(result, p, 8), u"##CASEOR") == 1;
    const vcl::String separator = caseOr ? u" OR " : u"";
    vcl::Delete(result, p, caseOr ? 8 : 6);

    // The name runs up to the character before the first "#" after the mark (that character, usually
    // the line break, separates it from the first branch).
    vcl::Integer h = vcl::Pos(u"#", result, p);
    if (h == 0) h = static_cast<vcl::Integer>(result.size()) + 1;
    const vcl::String name = vcl::Copy(result, p, h - 1 - p);

    vcl::Integer e = FindMark(result, u"##END#");
    vcl::Integer endLength = 6;
    // Without an end mark the macro runs to the end of the text: its last character belongs to it.
    if (e == 0) {
      e = static_cast<vcl::Integer>(result.size()) + 1;
      endLength = 0;
    }
    // A nested macro before the end mark is expanded first, together with everything after it.
    const vcl::Integer n = FindMark(result, u"##CASE");
    if (n > 0 && n < e) {
      const vcl::Integer cut = n > 1 ? n - 1 : 1;
      result = vcl::Copy(result, 1, cut) + Expand(vcl::Copy(result, cut), AValues, AnUpperCase, ABudget, ADepth + 1);
      CheckLength(result);
      e = FindMark(result, u"##END#");
      if (e == 0) e = static_cast<vcl::Integer>(result.size()) + 1;
    }

    const vcl::String key = vcl::AnsiUpperCase(vcl::Trim(name));
    vcl::String value;
    for (vcl::Integer i = 0; i < AValues.Count(); ++i) {
      const core::TQvParameter* param = AValues.GetParam(i);
      if (vcl::AnsiUpperCase(vcl::Trim(param->Name())) == key) {
        value = AnUpperCase ? vcl::AnsiUpperCase(param->AsString()) : param->AsString();
        break;
      }
    }

    vcl::String body = vcl::Copy(result, h - 1, e - (h - 1));
    if (const vcl::Integer first = vcl::Pos(u"##", body); first > 1) body = vcl::Copy(body, first - 1);

    vcl::String accumulated;
    auto pass = [&](const vcl::String& AItem) {
      vcl::String w = body;
      const vcl::String mark = u"##" + AItem + u"#";
      if (const vcl::Integer k = vcl::Pos(mark, w); k > 0) {
        vcl::Delete(w, 1, k + static_cast<vcl::Integer>(mark.size()) - 1);
      } else if (const vcl::Integer k2 = FindMark(w, u"##ELSE#"); k2 > 0) {
        vcl::Delete(w, 1, k2 + 7);
      } else {
        w.clear();
      }
      const vcl::Integer endInW = FindMark(w, u"##END#");
      const vcl::Integer limit = endInW > 0 ? endInW : static_cast<vcl::Integer>(w.size());
      if (const vcl::Integer k3 = vcl::Pos(u"##", w); k3 > 0 && k3 <= limit) w = vcl::Copy(w, 1, k3 - 1);
      if (!IsBlank(w)) {
        accumulated += separator + w;
        CheckLength(accumulated);
      }
    };
    if (caseOr) {
      vcl::String rest = value;
      for (vcl::String item = qrl::QRLToken::GetToken(rest, u";"); !item.empty();
           item = qrl::QRLToken::GetToken(rest, u";"))
        pass(item);
    } else {
      pass(value);
    }

    vcl::Delete(result, p, e + endLength - p + 1);
    if (caseOr) {
      accumulated = vcl::Copy(accumulated, 4);
      if (!IsBlank(accumulated)) accumulated = u" (" + accumulated + u") ";
    }
    vcl::Insert(accumulated, result, p);
    CheckLength(result);
  }
  if (result == u"\n") result.clear();
  return result;
}

qrl::IQvSimpleIOC* FinalSQLIOC() {
  static const vcl::IPtr<qrl::IQvSimpleIOC> ioc = [] {
    vcl::IPtr<qrl::IQvSimpleIOC> r = vcl::New<qrl::TQvSimpleIOC>();
    r->RegisterType(u"FinalSQL", [] { return vcl::IPtr<vcl::IInterface>(vcl::New<TQvFinalSQL>()); });
    return r;
  }();
  return ioc.get();
}

}  // namespace dynsql
