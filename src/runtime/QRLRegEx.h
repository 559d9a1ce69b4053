// Perl-compatible regular expressions over UTF-16 text: the platform's regular-expression object
// TQvRegEx (options, a match-and-continue cursor, replacement templates with case conversion) and
// the one-call helpers of QRLRegEx. The engine is the 16-bit library bound in QALpcre.h; positions
// and lengths are counted in UTF-16 code units, 1-based, 0 meaning none.
//
//   qrl::TQvRegEx r;
//   r.SetRegEx(u"(\\d+)-(\\d+)-(\\d+)");
//   r.SetSubject(u"2024-03-01");
//   r.SetReplacement(u"$3.$2.$1");
//   r.ReplaceAll();                     // r.Subject() == u"01.03.2024"
//
// Every expression is compiled in Unicode mode with Unicode character classes, any line break ending a
// line, and matches that are never empty. A match gives up with "match limit exceeded" (wrapped in
// EQvRegex) instead of running without bound on a pattern that backtracks catastrophically.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "base/Object.h"
#include "base/Types.h"

namespace qrl {

/// The errors of TQvRegEx (the engine's own compile errors and the missing library are EPCREError).
class EQvRegex : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQvRegex"; }
};

/// The texts QRLRegEx::FindAll returns.
using TQvRegExFuncFindResult = std::vector<vcl::String>;

/// The engine's option set, one bit per option.
using TRegExEngineOptions = uint32_t;
inline constexpr TRegExEngineOptions roIgnoreCase = 1u << 0;
inline constexpr TRegExEngineOptions roMultiLine = 1u << 1;
inline constexpr TRegExEngineOptions roDotAll = 1u << 2;
inline constexpr TRegExEngineOptions roExtended = 1u << 3;
inline constexpr TRegExEngineOptions roAnchored = 1u << 4;
inline constexpr TRegExEngineOptions roUnGreedy = 1u << 5;
inline constexpr TRegExEngineOptions roNoAutoCapture = 1u << 6;
inline constexpr TRegExEngineOptions roUCP = 1u << 7;         ///< \w, \d, \s and the like by Unicode properties
inline constexpr TRegExEngineOptions roNewLineAny = 1u << 8;  ///< any Unicode line break ends a line
inline constexpr TRegExEngineOptions roNotEmpty = 1u << 9;    ///< an empty string never matches
inline constexpr TRegExEngineOptions roUTF8 = 1u << 10;       ///< 8-bit subjects; never used for UTF-16 text

class TQvRegExEngine;

class TQvRegEx : public vcl::TObject {
  VCL_CLASS(TQvRegEx, vcl::TObject)
 public:
  /// The platform's options.
  enum TQvPerlRegExOptions : uint8_t {
    preCaseLess,       ///< case-insensitive
    preMultiLine,      ///< ^ and $ at line breaks
    preSingleLine,     ///< . matches line breaks
    preExtended,       ///< blanks and # comments in the pattern ignored
    preAnchored,       ///< match only at the start position
    preUnGreedy,       ///< quantifiers lazy by default
    preNoAutoCapture,  ///< plain parentheses do not capture
  };

  /// A set of TQvPerlRegExOptions.
  class TQvPerlRegExOption {
   public:
    constexpr TQvPerlRegExOption() = default;
    constexpr TQvPerlRegExOption(std::initializer_list<TQvPerlRegExOptions> AItems) {
      for (auto o : AItems) FBits |= Bit(o);
    }
    constexpr bool Contains(TQvPerlRegExOptions AOption) const { return (FBits & Bit(AOption)) != 0; }
    constexpr void Include(TQvPerlRegExOptions AOption) { FBits |= Bit(AOption); }
    constexpr void Exclude(TQvPerlRegExOptions AOption) { FBits &= static_cast<uint8_t>(~Bit(AOption)); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool operator==(const TQvPerlRegExOption&) const = default;

   private:
    static constexpr uint8_t Bit(TQvPerlRegExOptions AO) { return static_cast<uint8_t>(1u << AO); }
    uint8_t FBits = 0;
  };

  /// No pattern, no options, not compiled, Start 0 until a subject is set.
  TQvRegEx();
  ~TQvRegEx() override;
  TQvRegEx(const TQvRegEx&) = delete;
  TQvRegEx& operator=(const TQvRegEx&) = delete;

  const vcl::String& RegEx() const { return FRegEx; }
  /// A different pattern replaces the engine object and marks the expression not compiled; the same
  /// text changes nothing.
  void SetRegEx(const vcl::String& AValue);

  /// The text searched, and rewritten by Replace.
  const vcl::String& Subject() const { return FSubject; }
  /// Stores the text and moves Start to 1; a compiled pattern stays compiled.
  void SetSubject(const vcl::String& AValue);

  /// The options as they were set.
  TQvPerlRegExOption Options() const;
  /// Takes effect at the next compilation: a new pattern, or the one after a replacement.
  void SetOptions(TQvPerlRegExOption AValue);

  const vcl::String& Replacement() const { return FReplacement; }
  /// The template Replace expands (see Replace).
  void SetReplacement(const vcl::String& AValue) { FReplacement = AValue; }

  /// The 1-based position where MatchAgain continues.
  vcl::Integer Start() const { return FStart; }
  /// Values below 1 become 1.
  void SetStart(vcl::Integer AValue) { FStart = AValue < 1 ? 1 : AValue; }

  /// Compiles the pattern when it is not compiled. Raises EQvRegex "Není zadaný regulární výraz" for a
  /// pattern that is empty or blank, EPCREError for a pattern the engine refuses or when the library
  /// is missing ("PCRE library not loaded").
  void Study();

  /// Searches Subject from position 1. On success Start moves behind the match. Raises what Study
  /// raises; a failure of the engine while matching (such as its match limit) raises EQvRegex
  /// "Chyba při provádění regulárního výrazu (<engine's message>)".
  bool Match();
  /// As Match, from Start. A Start past the end of the subject finds nothing.
  bool MatchAgain();

  /// Replaces the last match in Subject by the expanded template and returns the inserted text; Start
  /// moves by the difference of the lengths, so that it stays behind the inserted text, and the
  /// pattern is compiled again at the next match. Raises EQvRegex "Pro nahrazení je vyžadováno
  /// předchozí nalezení shody" without a found match.
  ///
  /// Template: "\\" and "\$" give the second character, "$$" gives "$"; "\1".."\9" and "$1".."$9"
  /// give a group ("\12" when group 12 exists); "${n}" a group by number, "${name}" and "\g<name>"
  /// a named group; "\&" and "$&" the match, "\+" and "$+" the last group set, "$_" the subject,
  /// "\`" and "$`" the text before the match, "\'" and "$'" the text after it; "\U", "\L", "\F" and
  /// "\I" with a group number the group upper-cased, lower-cased, with a capital first letter, and
  /// in initial capitals. Groups that do not exist or did not take part expand to nothing; every
  /// other sequence stays as written.
  vcl::String Replace();
  /// Replaces every match from position 1 on (see Replace); False, with nothing changed, when there is
  /// no match.
  bool ReplaceAll();

  /// True when the pattern is compiled and the last match succeeded.
  bool FoundMatch() const;
  /// The number of groups the last match set, the whole match not counted (trailing groups that did not
  /// take part are not counted). Raises EQvRegex "Zjištění počtu nalezených skupin je možné po
  /// předchozím nalezení shody" without a found match.
  vcl::Integer SubExpressionCount() const;
  /// Text, 1-based start and length of the whole last match; "", 0 and 0 when there is none.
  vcl::String MatchedExpression() const;
  vcl::Integer MatchedOffset() const;
  vcl::Integer MatchedLength() const;
  /// Text and 1-based start of group AIndex of the last match (0 = the whole match); "" and 0 for a
  /// group that did not take part or does not exist.
  vcl::String GetSubExpressions(vcl::Integer AIndex) const;
  vcl::Integer GetSubExpressionOffsets(vcl::Integer AIndex) const;

  /// S with "\" before every "$", "(", ")", "*", "+", ".", "?", "[", "\", "]", "^", "{", "|" and "}",
  /// and every NUL written as "\0" ("\x{0}" when an octal digit follows, which "\0" would swallow),
  /// so that the result matches S literally.
  static vcl::String EscapeRegExChars(vcl::StringView S);

 protected:
  /// Adjusts the engine options just before each compilation: adds roUCP, roNewLineAny and
  /// roNotEmpty, removes roUTF8.
  virtual void PrepareOptions(TRegExEngineOptions& AOptions);

 private:
  bool DoMatch(vcl::Integer AFrom);
  void UpdateStart();
  // The texts of the subject a template may take around the match: the whole subject, the text
  // before the match and the text after it (made only when the template asks).
  struct TSubjectParts {
    std::function<vcl::String()> Whole, Before, After;
  };
  vcl::String ExpandTemplate(const TSubjectParts& AParts) const;

  std::unique_ptr<TQvRegExEngine> FRE;
  vcl::String FRegEx;
  vcl::String FSubject;
  TRegExEngineOptions FOptions = 0;
  bool FCompiled = false;
  vcl::Integer FStart = 0;
  vcl::String FReplacement;
};

/// One-call regular expressions; each runs over a temporary TQvRegEx and lets its exceptions through.
class QRLRegEx {
 public:
  QRLRegEx() = delete;

  /// Whether ARegExpression matches anywhere in ASubject.
  static bool Match(const vcl::String& ASubject, const vcl::String& ARegExpression);
  /// The texts of groups 1..SubExpressionCount of the first match, in group order (a group that did not
  /// take part gives ""); empty when there is no match.
  static TQvRegExFuncFindResult FindAll(const vcl::String& ASubject, const vcl::String& ARegEx);
  /// The text of group 1 of the first match; "" when there is no match or it set no group.
  static vcl::String FindFirst(const vcl::String& ASubject, const vcl::String& ARegEx);
  /// Replaces every match of AFrom in ASubject by the template ATo (options applied when not empty).
  /// True and ASubject rewritten when something matched; False and ASubject unchanged otherwise.
  static bool Replace(vcl::String& ASubject, const vcl::String& AFrom, const vcl::String& ATo,
                      TQvRegEx::TQvPerlRegExOption AOptions = {});
};

}  // namespace qrl
