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
  vcl::Integer FPos;
  vcl::Integer DelimIndex;
};

class TQvWordParser {
 public:
  TQvWordParser() = default;

  /// Adds ADelimWord unless it is there already (compared without regard to letter case).
  /// AWhiteSpaceBeforeWord: the word counts only at the start of the text or after white space.
  void AddDelimWord(const vcl::String& ADelimWord, bool AWhiteSpaceBeforeWord);
  /// Forgets every delimiter word.
  void ClearDelimWords() { FDelimWords.clear(); }

  /// The character that makes the delimiter after it plain text (#0 = none); dropped from the texts.
  vcl::Char EscapeChar() const { return FEscapeChar; }
  void SetEscapeChar(vcl::Char AValue) { FEscapeChar = AValue; }
  /// The character that opens and closes a phrase (#0 = none); dropped from the texts.
  vcl::Char PhraseChar() const { return FPhraseChar; }
  void SetPhraseChar(vcl::Char AValue) { FPhraseChar = AValue; }

  /// Finds the delimiters of AText and positions on the first point. A delimiter word that does not
  /// start with white space or an operator character ("(", ")", "+", "-") counts only when white
  /// space or the end of the text follows it; a word that starts inside an earlier one does not
  /// count. A phrase left open runs to the end of the text.
  void Parse(const vcl::String& AText);

  /// To the first point (Bof when there is none), the last one, one on unless at Eof, one back
  /// unless at Bof.
  void First() { FPointPos = FPoints.empty() ? -1 : 0; }
  void Last() { FPointPos = static_cast<vcl::Integer>(FPoints.size()) - 1; }
  void Next() {
    if (!Eof()) ++FPointPos;
  }
  void Previous() {
    if (!Bof()) --FPointPos;
  }
  /// True before the first point.
  bool Bof() const { return FPointPos < 0; }
  /// True on the last point (normally the end mark), which is never a current token.
  bool Eof() const { return FPointPos >= static_cast<vcl::Integer>(FPoints.size()) - 1; }

  /// The current delimiter word; "" at Bof, at Eof and on the start mark.
  vcl::String Token() const;
  /// The text from the end of the current delimiter up to the next point, without the escape and
  /// phrase characters in it; "" at Bof and at Eof.
  vcl::String TokenText() const;
  /// The 1-based position of the current point.
  vcl::Integer TokenPos() const { return FPoints[static_cast<size_t>(FPointPos)].FPos; }

 private:
  struct TDelimWord {
    vcl::String Word;
    bool WhiteBefore;
  };
  void Collect(const vcl::String& AWord, vcl::Integer AIndex, bool AWhiteBefore, bool AIsPhrase);
  vcl::Integer WordLength(const TQvDelimPoint& APoint) const;

  std::vector<TQvDelimPoint> FPoints;
  std::vector<TDelimWord> FDelimWords;  // in the order added
  std::vector<TDelimWord> FSorted;      // longest first, for the last parse
  vcl::Char FEscapeChar = 0;
  vcl::Char FPhraseChar = 0;
  std::vector<vcl::Integer> FEscPoss;
  vcl::String FText;
  vcl::Integer FPointPos = -1;
};

}  // namespace dynsql
