// The regular-expression object over the 16-bit engine.
#include "runtime/QRLRegEx.h"

#include <algorithm>
#include <limits>

#include "base/Format.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "runtime/QALpcre.h"
#include "runtime/RuntimeTexts.h"

namespace qrl {

namespace {

using namespace qrl::pcre2;

/// Whether AText holds a surrogate that is not part of a pair. Around such a unit the engine looks
/// further back than the pattern's look-behind says (a line start after one is judged by what
/// stands before it), so the text before what is shown would count.
bool HasUnpairedSurrogate(vcl::StringView AText) {
  for (size_t i = 0; i < AText.size(); ++i) {
    const vcl::Char c = AText[i];
    if (c < 0xD800 || c > 0xDFFF) continue;
    if (c <= 0xDBFF && i + 1 < AText.size() && AText[i + 1] >= 0xDC00 && AText[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    return true;
  }
  return false;
}

/// How far back from a match's start the pattern APattern may look, in characters, given the longest
/// of its look-behind assertions (AMaxLookBehind, as the engine reports it). The engine reports the
/// longest single assertion; an assertion inside another looks back from where the outer one
/// stands, so nested ones reach as far as their lengths added up, and a word boundary or a line
/// start inside one looks one character further. Every assertion the text of the pattern may hold
/// counts (an escaped "(?<=" too, which only shows more), and one more when it holds a boundary.
uint64_t LookBehindReach(vcl::StringView APattern, uint32_t AMaxLookBehind) {
  static constexpr vcl::StringView kOpeners[] = {
      u"(?<=", u"(?<!", u"(?<*", u"(*plb:", u"(*nlb:", u"(*naplb:", u"(*positive_lookbehind:",
      u"(*negative_lookbehind:", u"(*non_atomic_positive_lookbehind:"};
  uint64_t assertions = 0;
  for (const vcl::StringView opener : kOpeners)
    for (size_t at = APattern.find(opener); at != vcl::StringView::npos; at = APattern.find(opener, at + 1))
      ++assertions;
  if (assertions == 0) return AMaxLookBehind;
  for (const vcl::StringView boundary : {u"\\b", u"\\B", u"\\A", u"^"})
    if (APattern.find(boundary) != vcl::StringView::npos) {
      ++assertions;
      break;
    }
  return assertions == 1 ? AMaxLookBehind : assertions * AMaxLookBehind;
}

}  // namespace

// The compiled pattern and the state of the last match. Group positions are 1-based: FirstPos is the
// first code unit, LastPos the last one (FirstPos - 1 for an empty group), both 0 for a group that did
// not take part.
class TQvRegExEngine {
 public:
  TQvRegExEngine() = default;
  TQvRegExEngine(const TQvRegExEngine&) = delete;
  TQvRegExEngine& operator=(const TQvRegExEngine&) = delete;
  ~TQvRegExEngine() { Free(); }

  void Compile(const vcl::String& APattern, TRegExEngineOptions AOptions) {
    Free();
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF;
    if (AOptions & roIgnoreCase) flags |= PCRE2_CASELESS;
    if (AOptions & roMultiLine) flags |= PCRE2_MULTILINE;
    if (AOptions & roDotAll) flags |= PCRE2_DOTALL;
    if (AOptions & roExtended) flags |= PCRE2_EXTENDED;
    if (AOptions & roAnchored) flags |= PCRE2_ANCHORED;
    if (AOptions & roUnGreedy) flags |= PCRE2_UNGREEDY;
    if (AOptions & roNoAutoCapture) flags |= PCRE2_NO_AUTO_CAPTURE;
    if (AOptions & roUCP) flags |= PCRE2_UCP;
    FMatchFlags = (AOptions & roNotEmpty) ? PCRE2_NOTEMPTY : 0;
    FPattern.Compile(APattern, flags, (AOptions & roNewLineAny) != 0);
    FNested = LookBehindReach(APattern, FPattern.MaxLookBehind()) > FPattern.MaxLookBehind();
    if (FNested) {
      FPatternText = APattern;
      FFlags = flags;
      FNewLineAny = (AOptions & roNewLineAny) != 0;
    }
  }

  /// Matches ASubject from the 1-based position AStart. False when nothing matches or AStart lies past
  /// the end; raises EPCREError for a failure of the engine. Either way the previous match is gone.
  bool Match(const vcl::String& ASubject, vcl::Integer AStart) {
    FSubject = ASubject;
    return MatchIn(FSubject.c_str(), FSubject.size(), AStart < 1 ? 0 : static_cast<size_t>(AStart) - 1);
  }

  /// As Match, over the ALength code units at AText from the code unit AOffset, without a copy: the
  /// positions count from AText, and the groups read it, so it must stay as it is while they are read.
  /// AValidText: the caller knows the text holds no surrogate without its other half.
  bool MatchIn(const vcl::Char* AText, size_t ALength, size_t AOffset, bool AValidText = false) {
    Forget();
    FText = AText;
    FLength = ALength;
    if (AOffset > ALength) return false;
    // The engine looks behind a start past the text's beginning only as far as its longest single
    // look-behind, which nested ones outreach. Valid text is then matched by the same pattern made
    // for valid text alone, whose look-behinds reach back to the beginning.
    TPCREPattern* pattern = &FPattern;
    uint32_t flags = FMatchFlags;
    if (FNested && AOffset > 0 && (AValidText || !HasUnpairedSurrogate(vcl::StringView(AText, ALength)))) {
      if (!FValidTextPattern.Code())
        FValidTextPattern.Compile(FPatternText, FFlags & ~PCRE2_MATCH_INVALID_UTF, FNewLineAny);
      pattern = &FValidTextPattern;
      flags |= PCRE2_NO_UTF_CHECK;
    }
    const int rc = pattern->Match(AText, ALength, AOffset, flags, true);
    if (rc == PCRE2_ERROR_NOMATCH) return false;
    if (rc < 0) throw EPCREError(PCREErrorMessage(rc));
    const size_t* ov = pattern->OVector();
    const size_t pairs = pattern->OVectorCount();
    // rc 0 means the vector was too small, which a vector sized from the pattern never is.
    const size_t set = rc == 0 ? pairs : static_cast<size_t>(rc);
    FGroups.assign(ov, ov + 2 * set);
    FCaptureCount = static_cast<vcl::Integer>(set);
    return true;
  }

  /// The number of groups the last match set, the whole match included; 0 without a match.
  vcl::Integer CaptureCount() const { return FCaptureCount; }

  vcl::Integer FirstPos(vcl::Integer AI) const {
    if (!Set(AI)) return 0;
    return static_cast<vcl::Integer>(FGroups[2 * static_cast<size_t>(AI)]) + 1;
  }
  vcl::Integer LastPos(vcl::Integer AI) const {
    if (!Set(AI)) return 0;
    return static_cast<vcl::Integer>(FGroups[2 * static_cast<size_t>(AI) + 1]);
  }
  vcl::String Capture(vcl::Integer AI) const {
    if (!Set(AI)) return vcl::String();
    const size_t b = FGroups[2 * static_cast<size_t>(AI)], e = FGroups[2 * static_cast<size_t>(AI) + 1];
    return e > b ? vcl::String(FText + b, e - b) : vcl::String();
  }

  /// The number of the group named AName, -1 when the pattern has no such (unique) name.
  vcl::Integer IndexOfName(const vcl::String& AName) const {
    if (!FPattern.Code()) return -1;
    const int n = PCREEntries().substring_number_from_name(FPattern.Code(), reinterpret_cast<const uint16_t*>(AName.c_str()));
    return n < 0 ? -1 : n;
  }

  uint32_t MaxLookBehind() const { return FPattern.MaxLookBehind(); }

  /// As after a match that found nothing.
  void Forget() {
    FCaptureCount = 0;
    FGroups.clear();
    FText = nullptr;
    FLength = 0;
  }

 private:
  bool Set(vcl::Integer AI) const {
    if (AI < 0 || AI >= FCaptureCount) return false;
    const size_t b = FGroups[2 * static_cast<size_t>(AI)], e = FGroups[2 * static_cast<size_t>(AI) + 1];
    // With \K a match may end before it starts; such a group is treated as empty at its start.
    return b != PCRE2_UNSET && e != PCRE2_UNSET && b <= FLength && e <= FLength && b <= e;
  }

  void Free() {
    FCaptureCount = 0;
    FGroups.clear();
    FPattern.Free();
    FValidTextPattern.Free();
    FNested = false;
  }

  TPCREPattern FPattern;
  // For a pattern whose look-behinds together reach further than the longest alone (FNested): its
  // text and options, and the pattern made for valid text alone, on first need.
  bool FNested = false;
  vcl::String FPatternText;
  uint32_t FFlags = 0;
  bool FNewLineAny = false;
  TPCREPattern FValidTextPattern;
  uint32_t FMatchFlags = 0;
  vcl::String FSubject;  // the copy Match reads
  const vcl::Char* FText = nullptr;  // the text of the last match
  size_t FLength = 0;
  std::vector<size_t> FGroups;
  vcl::Integer FCaptureCount = 0;
};

namespace {

struct TOptionPair {
  TQvRegEx::TQvPerlRegExOptions Platform;
  TRegExEngineOptions Engine;
};

constexpr TOptionPair kOptionMap[] = {
    {TQvRegEx::preCaseLess, roIgnoreCase},   {TQvRegEx::preMultiLine, roMultiLine},
    {TQvRegEx::preSingleLine, roDotAll},     {TQvRegEx::preExtended, roExtended},
    {TQvRegEx::preAnchored, roAnchored},     {TQvRegEx::preUnGreedy, roUnGreedy},
    {TQvRegEx::preNoAutoCapture, roNoAutoCapture},
};

bool IsDigit(vcl::Char AC) { return AC >= u'0' && AC <= u'9'; }
bool IsNameStart(vcl::Char AC) { return (AC >= u'a' && AC <= u'z') || (AC >= u'A' && AC <= u'Z') || AC == u'_'; }
bool IsNameChar(vcl::Char AC) { return IsNameStart(AC) || IsDigit(AC); }

// Characters after which initial capitals start a new word; the apostrophe is not among them.
bool EndsWord(vcl::Char AC) {
  if (AC <= 0x26) return true;
  switch (AC) {
    case u'(': case u'*': case u'+': case u',': case u'-': case u'.': case u'<': case u'?': case u'[':
    case u'{': case 0x00B7:
      return true;
    default:
      return false;
  }
}

vcl::String UpperChar(vcl::Char AC) { return vcl::AnsiUpperCase(vcl::StringView(&AC, 1)); }

vcl::String InitialCapitals(const vcl::String& AS) {
  vcl::String r = vcl::AnsiLowerCase(AS);
  bool wait = true;
  for (auto& c : r) {
    if (EndsWord(c)) {
      wait = true;
    } else if (wait && c != u'\'') {
      c = UpperChar(c)[0];
      wait = false;
    }
  }
  return r;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TQvRegEx
// ---------------------------------------------------------------------------------------------

TQvRegEx::TQvRegEx() : FRE(std::make_unique<TQvRegExEngine>()) {}

TQvRegEx::~TQvRegEx() = default;

void TQvRegEx::SetRegEx(const vcl::String& AValue) {
  if (AValue == FRegEx) return;
  FRegEx = AValue;
  FRE = std::make_unique<TQvRegExEngine>();
  FCompiled = false;
}

void TQvRegEx::SetSubject(const vcl::String& AValue) {
  FSubject = AValue;
  FStart = 1;
}

TQvRegEx::TQvPerlRegExOption TQvRegEx::Options() const {
  TQvPerlRegExOption r;
  for (const auto& m : kOptionMap)
    if (FOptions & m.Engine) r.Include(m.Platform);
  return r;
}

void TQvRegEx::SetOptions(TQvPerlRegExOption AValue) {
  TRegExEngineOptions o = 0;
  for (const auto& m : kOptionMap)
    if (AValue.Contains(m.Platform)) o |= m.Engine;
  FOptions = o;
}

void TQvRegEx::PrepareOptions(TRegExEngineOptions& AOptions) {
  AOptions = (AOptions | roUCP | roNewLineAny | roNotEmpty) & ~roUTF8;
}

void TQvRegEx::Study() {
  if (vcl::Trim(FRegEx).empty()) throw EQvRegex(SRegexMissing);
  if (FCompiled) return;
  TRegExEngineOptions options = FOptions;
  PrepareOptions(options);
  FRE->Compile(FRegEx, options);
  FCompiled = true;
}

namespace {

/// Runs AMatch; a failure of the engine while it matches becomes EQvRegex with the engine's message.
template <class F>
bool RunMatch(F AMatch) {
  try {
    return AMatch();
  } catch (const vcl::Exception& e) {
    throw EQvRegex(vcl::Format(SRegexFailed, {e.Message()}));
  } catch (const std::exception& e) {
    throw EQvRegex(vcl::Format(SRegexFailed, {vcl::Utf8ToString(e.what())}));
  }
}

// The code units of the rewritten text shown to the engine before a match's start: two for each
// character the pattern may look behind (a character may take two), and one character more, which
// tells a line start or a word boundary. Patterns that look further are replaced step by step.
constexpr uint32_t kMaxLookBehindShown = 1024;

}  // namespace

bool TQvRegEx::DoMatch(vcl::Integer AFrom) {
  Study();
  return RunMatch([this, AFrom] {
    const bool found = FRE->Match(FSubject, AFrom);
    if (found) UpdateStart();
    return found;
  });
}

bool TQvRegEx::Match() { return DoMatch(1); }

bool TQvRegEx::MatchAgain() { return DoMatch(FStart); }

void TQvRegEx::UpdateStart() {
  if (!FoundMatch()) throw EQvRegex(SRegexStartNeedsMatch);
  const vcl::Integer first = FRE->FirstPos(0), last = FRE->LastPos(0);
  FStart = last + 1;
  if (first == last + 1) ++FStart;  // an empty match: step over it
}

bool TQvRegEx::FoundMatch() const { return FCompiled && FRE->CaptureCount() > 0; }

vcl::Integer TQvRegEx::SubExpressionCount() const {
  if (!FoundMatch()) throw EQvRegex(SRegexGroupsNeedMatch);
  return FRE->CaptureCount() - 1;
}

vcl::String TQvRegEx::MatchedExpression() const { return FRE->Capture(0); }

vcl::Integer TQvRegEx::MatchedOffset() const { return FRE->FirstPos(0); }

vcl::Integer TQvRegEx::MatchedLength() const {
  if (FRE->CaptureCount() == 0) return 0;
  return FRE->LastPos(0) - FRE->FirstPos(0) + 1;
}

vcl::String TQvRegEx::GetSubExpressions(vcl::Integer AIndex) const { return FRE->Capture(AIndex); }

vcl::Integer TQvRegEx::GetSubExpressionOffsets(vcl::Integer AIndex) const { return FRE->FirstPos(AIndex); }

vcl::String TQvRegEx::ExpandTemplate(const TSubjectParts& AParts) const {
  const vcl::String& t = FReplacement;
  const size_t len = t.size();
  const vcl::Integer count = SubExpressionCount();
  auto group = [&](vcl::Integer AN) { return AN >= 0 && AN <= count ? FRE->Capture(AN) : vcl::String(); };
  // A group number at p: one digit 1-9, and a second digit when that number exists. Returns the
  // characters taken (0: no number there).
  auto number = [&](size_t AP, vcl::Integer& AN) -> size_t {
    if (AP >= len || t[AP] < u'1' || t[AP] > u'9') return 0;
    AN = t[AP] - u'0';
    if (AP + 1 < len && IsDigit(t[AP + 1])) {
      const vcl::Integer two = AN * 10 + (t[AP + 1] - u'0');
      if (two <= count) {
        AN = two;
        return 2;
      }
    }
    return 1;
  };
  auto named = [&](const vcl::String& AName) {
    const vcl::Integer n = FRE->IndexOfName(AName);
    return n >= 0 ? group(n) : vcl::String();
  };

  vcl::String r;
  size_t i = 0;
  while (i < len) {
    const vcl::Char c = t[i];
    if ((c != u'\\' && c != u'$') || i + 1 >= len) {
      r += c;
      ++i;
      continue;
    }
    const vcl::Char d = t[i + 1];
    size_t used = 0;  // characters of the template taken by the sequence; 0 leaves c as it is
    vcl::Integer n = 0;
    if (c == u'\\' && (d == u'\\' || d == u'$')) {
      r += d;
      used = 2;
    } else if (c == u'$' && d == u'$') {
      r += u'$';
      used = 2;
    } else if (size_t k = number(i + 1, n)) {
      r += group(n);
      used = 1 + k;
    } else if (d == u'&') {
      r += group(0);
      used = 2;
    } else if (d == u'+') {
      r += group(count);
      used = 2;
    } else if (c == u'$' && d == u'_') {
      r += AParts.Whole();
      used = 2;
    } else if (d == u'`') {
      r += AParts.Before();
      used = 2;
    } else if (d == u'\'') {
      r += AParts.After();
      used = 2;
    } else if (c == u'$' && d == u'{') {
      const size_t close = t.find(u'}', i + 2);
      if (close != vcl::String::npos && close > i + 2) {
        const vcl::String inner = t.substr(i + 2, close - i - 2);
        bool digits = true, name = IsNameStart(inner[0]);
        for (vcl::Char ch : inner) {
          digits = digits && IsDigit(ch);
          name = name && IsNameChar(ch);
        }
        if (digits) {
          // A number beyond the groups expands to nothing, however long it is.
          vcl::Int64 value = 0;
          for (vcl::Char ch : inner) value = value > count ? value : value * 10 + (ch - u'0');
          r += value <= count ? group(static_cast<vcl::Integer>(value)) : vcl::String();
          used = close - i + 1;
        } else if (name) {
          r += named(inner);
          used = close - i + 1;
        }
      }
    } else if (c == u'\\' && d == u'g' && i + 2 < len && t[i + 2] == u'<') {
      size_t e = i + 3;
      while (e < len && IsNameChar(t[e])) ++e;
      if (e < len && t[e] == u'>') {
        r += named(t.substr(i + 3, e - i - 3));
        used = e - i + 1;
      }
    } else if (c == u'\\') {
      const vcl::Char k = d | 0x20;  // the case letters in either case
      if (k == u'u' || k == u'l' || k == u'f' || k == u'i') {
        if (size_t digits = number(i + 2, n)) {
          const vcl::String g = group(n);
          switch (k) {
            case u'u': r += vcl::AnsiUpperCase(g); break;
            case u'l': r += vcl::AnsiLowerCase(g); break;
            case u'f': {
              vcl::String f = vcl::AnsiLowerCase(g);
              if (!f.empty()) f[0] = UpperChar(f[0])[0];
              r += f;
              break;
            }
            default: r += InitialCapitals(g); break;
          }
          used = 2 + digits;
        }
      }
    }
    if (used == 0) {
      r += c;
      ++i;
    } else {
      i += used;
    }
  }
  return r;
}

vcl::String TQvRegEx::Replace() {
  if (!FoundMatch()) throw EQvRegex(SRegexReplaceNeedsMatch);
  const vcl::Integer offset = MatchedOffset(), length = MatchedLength();
  const vcl::String r = ExpandTemplate({[this] { return FSubject; },
                                        [this, offset] { return vcl::Copy(FSubject, 1, offset - 1); },
                                        [this, offset, length] { return vcl::Copy(FSubject, offset + length); }});
  vcl::Delete(FSubject, offset, length);
  vcl::Insert(r, FSubject, offset);
  FStart = FStart + static_cast<vcl::Integer>(r.size()) - length;
  FCompiled = false;
  return r;
}

bool TQvRegEx::ReplaceAll() {
  // As Match, then Replace and MatchAgain until MatchAgain finds nothing: every match after the first
  // is made on the subject as rewritten so far, from behind the text inserted last. Rewriting the
  // whole subject at each match would take time growing with the square of the matches; the result
  // is built once instead, from the front. Behind the cursor the subject is still the original text,
  // so the engine is shown that text with the end of what was rewritten before it (as far as the
  // pattern can look behind) put in front, in one buffer. A failure half-way leaves Subject and
  // Start as they were.
  const vcl::Integer startBefore = FStart;
  if (!Match()) return false;
  const vcl::String original = FSubject;
  const size_t n = original.size();
  try {
    vcl::String out;  // the subject rewritten up to the original code unit `consumed`
    out.reserve(n);
    size_t consumed = 0;
    // The buffer: room for the rewritten text shown, then the original subject.
    vcl::String work;
    size_t pad = 0;
    const auto rest = [&] { return vcl::StringView(work.empty() ? original : work).substr(pad + consumed); };
    // Replaces the match at the 1-based positions AFirst..ALast of the rewritten subject (as Replace).
    const auto replace = [&](vcl::Integer AFirst, vcl::Integer ALast) {
      const size_t at = static_cast<size_t>(AFirst - 1) - out.size() + consumed;  // in the original
      const size_t length = static_cast<size_t>(ALast - AFirst + 1);
      const vcl::String r = ExpandTemplate({[&] { return out + vcl::String(rest()); },
                                            [&] { return out + vcl::String(rest().substr(0, at - consumed)); },
                                            [&] { return vcl::String(rest().substr(at - consumed + length)); }});
      out += rest().substr(0, at - consumed);
      out += r;
      consumed = at + length;
      FStart = FStart + static_cast<vcl::Integer>(r.size()) - static_cast<vcl::Integer>(length);
    };
    // The rest step by step, as the steps themselves do it (see above), from the match found last
    // or from the next one.
    const auto stepByStep = [&](bool AFromTheMatchFound) {
      FSubject = out + vcl::String(rest());
      if (AFromTheMatchFound) Replace();
      while (MatchAgain()) Replace();
      return true;
    };
    if (MatchedOffset() < 1) return stepByStep(true);
    replace(MatchedOffset(), FRE->LastPos(0));
    FCompiled = false;
    Study();
    const uint64_t lookBehind = LookBehindReach(FRegEx, FRE->MaxLookBehind());
    // A callout sees the subject as each step leaves it.
    if (lookBehind > kMaxLookBehindShown || PCRECallout() || HasUnpairedSurrogate(original) ||
        HasUnpairedSurrogate(FReplacement))
      return stepByStep(false);
    pad = 2 * static_cast<size_t>(lookBehind) + 2;
    work.assign(pad, u'\0');
    work += original;
    for (;;) {
      const size_t shown = std::min(out.size(), pad);
      const size_t base = pad + consumed - shown;  // where the text shown to the engine starts
      std::copy(out.end() - static_cast<std::ptrdiff_t>(shown), out.end(), work.begin() + static_cast<std::ptrdiff_t>(base));
      const size_t from = static_cast<size_t>(FStart - 1) - out.size() + shown;
      // Text without a surrogate out of its pair, rewritten by a template without one.
      const bool found = RunMatch([&] { return FRE->MatchIn(work.data() + base, work.size() - base, from, true); });
      if (!found) break;
      if (FRE->FirstPos(0) < 1) {
        FRE->Forget();
        return stepByStep(false);
      }
      // Positions of the text shown, counted in the rewritten subject; the cursor moves as after a
      // match (UpdateStart).
      const vcl::Integer shift = static_cast<vcl::Integer>(out.size() - shown);
      const vcl::Integer first = FRE->FirstPos(0) + shift, last = FRE->LastPos(0) + shift;
      FStart = last + 1;
      if (first == last + 1) ++FStart;
      replace(first, last);
    }
    FRE->Forget();
    out += rest();
    FSubject = std::move(out);
    return true;
  } catch (...) {
    FRE->Forget();
    FSubject = original;
    FStart = startBefore;
    throw;
  }
}

vcl::String TQvRegEx::EscapeRegExChars(vcl::StringView S) {
  vcl::String r;
  r.reserve(S.size() + S.size() / 4);
  for (size_t i = 0; i < S.size(); ++i) {
    const vcl::Char c = S[i];
    switch (c) {
      case u'$': case u'(': case u')': case u'*': case u'+': case u'.': case u'?': case u'[':
      case u'\\': case u']': case u'^': case u'{': case u'|': case u'}':
        r += u'\\';
        r += c;
        break;
      case 0:
        // "\0" takes up to two further octal digits with it, so it cannot stand before one.
        r += (i + 1 < S.size() && S[i + 1] >= u'0' && S[i + 1] <= u'7') ? u"\\x{0}" : u"\\0";
        break;
      default:
        r += c;
    }
  }
  return r;
}

// ---------------------------------------------------------------------------------------------
// QRLRegEx
// ---------------------------------------------------------------------------------------------

bool QRLRegEx::Match(const vcl::String& ASubject, const vcl::String& ARegExpression) {
  TQvRegEx r;
  r.SetRegEx(ARegExpression);
  r.SetSubject(ASubject);
  return r.Match();
}

TQvRegExFuncFindResult QRLRegEx::FindAll(const vcl::String& ASubject, const vcl::String& ARegEx) {
  TQvRegEx r;
  r.SetRegEx(ARegEx);
  r.SetSubject(ASubject);
  TQvRegExFuncFindResult result;
  if (r.Match()) {
    const vcl::Integer count = r.SubExpressionCount();
    result.reserve(static_cast<size_t>(count));
    for (vcl::Integer i = 1; i <= count; ++i) result.push_back(r.GetSubExpressions(i));
  }
  return result;
}

vcl::String QRLRegEx::FindFirst(const vcl::String& ASubject, const vcl::String& ARegEx) {
  TQvRegEx r;
  r.SetRegEx(ARegEx);
  r.SetSubject(ASubject);
  if (r.Match() && r.SubExpressionCount() >= 1) return r.GetSubExpressions(1);
  return vcl::String();
}

bool QRLRegEx::Replace(vcl::String& ASubject, const vcl::String& AFrom, const vcl::String& ATo,
                       TQvRegEx::TQvPerlRegExOption AOptions) {
  TQvRegEx r;
  if (!AOptions.Empty()) r.SetOptions(AOptions);
  r.SetRegEx(AFrom);
  r.SetReplacement(ATo);
  r.SetSubject(ASubject);
  if (!r.ReplaceAll()) return false;
  ASubject = r.Subject();
  return true;
}

}  // namespace qrl
