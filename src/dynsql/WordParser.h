// The word parser: cuts a text at a set of delimiter words and lets the caller walk the pieces as
// (delimiter, following text) pairs. An escape character in front of a delimiter makes it plain
// text; a phrase character opens and closes a stretch in which no delimiter counts. Both characters
// are dropped from the texts handed out.
//
//   TQvWordParser p;
//   p.AddDelimWord(u"AND", true);   // counts only at the start or after white space
//   p.AddDelimWord(u" ", false);
//   p.Parse(u"a AND b");
//   for (; !p.Eof(); p.Next()) use(p.Token(), p.TokenText());   // ("", "a") (" ", "") ("AND", "") (" ", "b")
//
// The extended search of conditions (FullTextCondition.h) is built on it.
#pragma once

#include <vector>

#include "base/Types.h"

namespace dynsql {

/// A place in the parsed text: where a delimiter word starts (1-based) and which word it is (its
/// index in the words sorted longest first; -1 for the start and end marks, -2 for a phrase
/// character while parsing).
struct TQvDelimPoint {
  vcl::Integer fPos;
  vcl::Integer DelimIndex;
};

class TQvWordParser {
 public:
  TQvWordParser() = default;

  /// Adds ADelimWord unless it is there already (compared without regard to letter case).
  /// AWhiteSpaceBeforeWord: the word counts only at the start of the text or after white space.
  void AddDelimWord(const vcl::String& ADelimWord, bool AWhiteSpaceBeforeWord);
  /// Forgets every delimiter word.
  void ClearDelimWords() { fDelimWords.clear(); }

  /// The character that makes the delimiter after it plain text (#0 = none); dropped from the texts.
  vcl::Char EscapeChar() const { return fEscapeChar; }
  void SetEscapeChar(vcl::Char AValue) { fEscapeChar = AValue; }
  /// The character that opens and closes a phrase (#0 = none); dropped from the texts.
  vcl::Char PhraseChar() const { return fPhraseChar; }
  void SetPhraseChar(vcl::Char AValue) { fPhraseChar = AValue; }

  /// Finds the delimiters of AText and positions on the first point. A delimiter word that does not
  /// start with white space or an operator character ("(", ")", "+", "-") counts only when white
  /// space or the end of the text follows it; a word that starts inside an earlier one does not
  /// count. An unclosed phrase hides everything after its opening character.
  void Parse(const vcl::String& AText);

  /// To the first point (Bof when there is none), the last one, one on unless at Eof, one back
  /// unless at Bof.
  void First() { fPointPos = fPoints.empty() ? -1 : 0; }
  void Last() { fPointPos = static_cast<vcl::Integer>(fPoints.size()) - 1; }
  void Next() {
    if (!Eof()) ++fPointPos;
  }
  void Previous() {
    if (!Bof()) --fPointPos;
  }
  /// True before the first point.
  bool Bof() const { return fPointPos < 0; }
  /// True on the last point (normally the end mark), which is never a current token.
  bool Eof() const { return fPointPos >= static_cast<vcl::Integer>(fPoints.size()) - 1; }

  /// The current delimiter word; "" at Bof, at Eof and on the start mark.
  vcl::String Token() const;
  /// The text from the end of the current delimiter up to the next point, without the escape and
  /// phrase characters in it; "" at Bof and at Eof.
  vcl::String TokenText() const;
  /// The 1-based position of the current point.
  vcl::Integer TokenPos() const { return fPoints[static_cast<size_t>(fPointPos)].fPos; }

 private:
  struct TDelimWord {
    vcl::String Word;
    bool WhiteBefore;
  };
  void Collect(const vcl::String& AWord, vcl::Integer AIndex, bool AWhiteBefore, bool AIsPhrase);
  vcl::Integer WordLength(const TQvDelimPoint& APoint) const;

  std::vector<TQvDelimPoint> fPoints;
  std::vector<TDelimWord> fDelimWords;  // in the order added
  std::vector<TDelimWord> fSorted;      // longest first, for the last parse
  vcl::Char fEscapeChar = 0;
  vcl::Char fPhraseChar = 0;
  std::vector<vcl::Integer> fEscPoss;
  vcl::String fText;
  vcl::Integer fPointPos = -1;
};

}  // namespace dynsql
