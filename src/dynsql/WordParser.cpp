// The word parser.
#include "dynsql/WordParser.h"

#include <algorithm>

#include "base/SysUtils.h"

namespace dynsql {

namespace {

// Only these four characters count as white space around a delimiter word; a no-break space, for
// one, does not.
bool IsWhite(vcl::Char AC) { return AC == u'\t' || AC == u'\n' || AC == u'\r' || AC == u' '; }
bool IsOperator(vcl::Char AC) { return AC == u'(' || AC == u')' || AC == u'+' || AC == u'-'; }

}  // namespace

// The first addition wins: adding "and" after "AND" changes neither the spelling nor the
// white-space flag. Parse works on a sorted copy, so a new word takes effect at the next Parse.
void TQvWordParser::AddDelimWord(const vcl::String& ADelimWord, bool AWhiteSpaceBeforeWord) {
  for (const auto& w : FDelimWords)
    if (vcl::AnsiSameText(w.Word, ADelimWord)) return;
  FDelimWords.push_back({ADelimWord, AWhiteSpaceBeforeWord});
}

// Marks have length 0, so the text after a start mark begins at the mark itself. The index refers
// to FSorted, not to FDelimWords.
vcl::Integer TQvWordParser::WordLength(const TQvDelimPoint& APoint) const {
  return APoint.DelimIndex >= 0 ? static_cast<vcl::Integer>(FSorted[static_cast<size_t>(APoint.DelimIndex)].Word.size())
                                : 0;
}

// Records the places of one word as candidates; Parse later sorts out overlaps and phrases. The
// empty word must be turned away, since it has no first character to test and a step of length 0
// would not advance the search.
void TQvWordParser::Collect(const vcl::String& AWord, vcl::Integer AIndex, bool AWhiteBefore, bool AIsPhrase) {
  if (AWord.empty()) return;
  const vcl::Integer len = static_cast<vcl::Integer>(AWord.size());
  const vcl::Integer textLen = static_cast<vcl::Integer>(FText.size());
  const bool needWhiteAfter = !IsWhite(AWord[0]) && !IsOperator(AWord[0]) && !AIsPhrase;
  for (vcl::Integer p = vcl::Pos(AWord, FText); p > 0; p = vcl::Pos(AWord, FText, p + len)) {
    // Positions are 1-based, so index p + len - 1 is the character after the word: in "a AND b", p
    // = 3 and len = 3 give index 5, the second space.
    if (needWhiteAfter && p + len <= textLen && !IsWhite(FText[static_cast<size_t>(p + len - 1)])) continue;
    // The escape's own position is noted so that TokenText leaves it out. An escape before a word
    // already rejected above is not noted and stays in the text.
    if (p > 1 && FEscapeChar != 0 && FText[static_cast<size_t>(p - 2)] == FEscapeChar) {
      FEscPoss.push_back(p - 1);
      continue;
    }
    if (p == 1 || !AWhiteBefore || IsWhite(FText[static_cast<size_t>(p - 2)])) FPoints.push_back({p, AIndex});
  }
}

// Sorting longest first gives longer words lower indexes, and the point sort breaks ties by index.
// With "AND NOT" and "AND" both found at 1, the longer comes first and the walk drops the other as
// starting inside it.
void TQvWordParser::Parse(const vcl::String& AText) {
  FText = AText;
  FSorted = FDelimWords;
  std::stable_sort(FSorted.begin(), FSorted.end(),
                   [](const TDelimWord& AA, const TDelimWord& AB) { return AA.Word.size() > AB.Word.size(); });
  FPoints.clear();
  FEscPoss.clear();
  for (size_t i = 0; i < FSorted.size(); ++i)
    Collect(FSorted[i].Word, static_cast<vcl::Integer>(i), FSorted[i].WhiteBefore, false);
  if (FPhraseChar != 0) Collect(vcl::String(1, FPhraseChar), -2, false, true);
  std::stable_sort(FPoints.begin(), FPoints.end(), [](const TQvDelimPoint& AA, const TQvDelimPoint& AB) {
    return AA.FPos != AB.FPos ? AA.FPos < AB.FPos : AA.DelimIndex < AB.DelimIndex;
  });
  // A phrase character at position 1 also gets a start mark before it, because the walk keeps
  // point 0 unseen and would otherwise miss the toggle.
  if (FPoints.empty() || FPoints[0].FPos != 1 || FPoints[0].DelimIndex < 0) FPoints.insert(FPoints.begin(), {1, -1});
  // The end mark lies one past the text and bounds the last piece. An empty text gets two marks at
  // 1 and so yields one empty pair.
  FPoints.push_back({static_cast<vcl::Integer>(FText.size()) + 1, -1});

  // The walk keeps a point unless it is a phrase character (which toggles the phrase and is dropped
  // from the texts), lies inside a phrase, or starts inside the delimiter word before it. The end
  // mark always stays: a phrase left open runs to the end of the text instead of losing it.
  bool inPhrase = false;
  std::vector<TQvDelimPoint> kept;
  kept.reserve(FPoints.size());
  kept.push_back(FPoints[0]);
  for (size_t i = 1; i < FPoints.size(); ++i) {
    const TQvDelimPoint point = FPoints[i];
    // The comparison is with the last point kept, so a dropped word cannot hide the words after
    // it.
    const TQvDelimPoint& prev = kept.back();
    if (point.DelimIndex == -2) {
      inPhrase = !inPhrase;
      FEscPoss.push_back(point.FPos);
    } else if (i + 1 == FPoints.size() ||
               (!inPhrase && !(prev.DelimIndex >= 0 && point.FPos < prev.FPos + WordLength(prev)))) {
      kept.push_back(point);
    }
  }
  FPoints = std::move(kept);
  // TokenText looks positions up by binary search, while Collect adds them word by word and the
  // walk appends phrase characters.
  std::sort(FEscPoss.begin(), FEscPoss.end());
  First();
}

vcl::String TQvWordParser::Token() const {
  if (Bof() || Eof()) return {};
  const TQvDelimPoint& point = FPoints[static_cast<size_t>(FPointPos)];
  return point.DelimIndex >= 0 ? FSorted[static_cast<size_t>(point.DelimIndex)].Word : vcl::String();
}

// Not being at Eof guarantees the next point read here. In "a AND b" cut at "AND" and " ", the
// word at 3 gives from = 6 and the next point is also 6, so its text is empty.
vcl::String TQvWordParser::TokenText() const {
  if (Bof() || Eof()) return {};
  const TQvDelimPoint& point = FPoints[static_cast<size_t>(FPointPos)];
  const vcl::Integer from = point.FPos + WordLength(point);
  const vcl::Integer to = FPoints[static_cast<size_t>(FPointPos) + 1].FPos;  // not included
  vcl::String r;
  for (vcl::Integer p = from; p < to && p <= static_cast<vcl::Integer>(FText.size()); ++p)
    if (!std::binary_search(FEscPoss.begin(), FEscPoss.end(), p)) r += FText[static_cast<size_t>(p - 1)];
  return r;
}

}  // namespace dynsql

