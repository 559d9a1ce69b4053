// The word parser.
#include "dynsql/WordParser.h"

#include <algorithm>

#include "base/SysUtils.h"

namespace dynsql {

namespace {

bool IsWhite(vcl::Char c) { return c == u'\t' || c == u'\n' || c == u'\r' || c == u' '; }
bool IsOperator(vcl::Char c) { return c == u'(' || c == u')' || c == u'+' || c == u'-'; }

}  // namespace

void TQvWordParser::AddDelimWord(const vcl::String& ADelimWord, bool AWhiteSpaceBeforeWord) {
  for (const auto& w : fDelimWords)
    if (vcl::AnsiSameText(w.Word, ADelimWord)) return;
  fDelimWords.push_back({ADelimWord, AWhiteSpaceBeforeWord});
}

vcl::Integer TQvWordParser::WordLength(const TQvDelimPoint& APoint) const {
  return APoint.DelimIndex >= 0 ? static_cast<vcl::Integer>(fSorted[static_cast<size_t>(APoint.DelimIndex)].Word.size())
                                : 0;
}

void TQvWordParser::Collect(const vcl::String& AWord, vcl::Integer AIndex, bool AWhiteBefore, bool AIsPhrase) {
  if (AWord.empty()) return;
  const vcl::Integer len = static_cast<vcl::Integer>(AWord.size());
  const vcl::Integer textLen = static_cast<vcl::Integer>(fText.size());
  const bool needWhiteAfter = !IsWhite(AWord[0]) && !IsOperator(AWord[0]) && !AIsPhrase;
  for (vcl::Integer p = vcl::Pos(AWord, fText); p > 0; p = vcl::Pos(AWord, fText, p + len)) {
    if (needWhiteAfter && p + len <= textLen && !IsWhite(fText[static_cast<size_t>(p + len - 1)])) continue;
    if (p > 1 && fEscapeChar != 0 && fText[static_cast<size_t>(p - 2)] == fEscapeChar) {
      fEscPoss.push_back(p - 1);
      continue;
    }
    if (p == 1 || !AWhiteBefore || IsWhite(fText[static_cast<size_t>(p - 2)])) fPoints.push_back({p, AIndex});
  }
}

void TQvWordParser::Parse(const vcl::String& AText) {
  fText = AText;
  fSorted = fDelimWords;
  std::stable_sort(fSorted.begin(), fSorted.end(),
                   [](const TDelimWord& a, const TDelimWord& b) { return a.Word.size() > b.Word.size(); });
  fPoints.clear();
  fEscPoss.clear();
  for (size_t i = 0; i < fSorted.size(); ++i)
    Collect(fSorted[i].Word, static_cast<vcl::Integer>(i), fSorted[i].WhiteBefore, false);
  if (fPhraseChar != 0) Collect(vcl::String(1, fPhraseChar), -2, false, true);
  std::stable_sort(fPoints.begin(), fPoints.end(), [](const TQvDelimPoint& a, const TQvDelimPoint& b) {
    return a.fPos != b.fPos ? a.fPos < b.fPos : a.DelimIndex < b.DelimIndex;
  });
  if (fPoints.empty() || fPoints[0].fPos != 1 || fPoints[0].DelimIndex < 0) fPoints.insert(fPoints.begin(), {1, -1});
  fPoints.push_back({static_cast<vcl::Integer>(fText.size()) + 1, -1});

  // The walk keeps a point unless it is a phrase character (which toggles the phrase and is dropped
  // from the texts), lies inside a phrase, or starts inside the delimiter word before it.
  bool inPhrase = false;
  std::vector<TQvDelimPoint> kept;
  kept.reserve(fPoints.size());
  kept.push_back(fPoints[0]);
  for (size_t i = 1; i < fPoints.size(); ++i) {
    const TQvDelimPoint point = fPoints[i];
    const TQvDelimPoint& prev = kept.back();
    if (point.DelimIndex == -2) {
      inPhrase = !inPhrase;
      fEscPoss.push_back(point.fPos);
    } else if (!inPhrase && !(prev.DelimIndex >= 0 && point.fPos < prev.fPos + WordLength(prev))) {
      kept.push_back(point);
    }
  }
  fPoints = std::move(kept);
  std::sort(fEscPoss.begin(), fEscPoss.end());
  First();
}

vcl::String TQvWordParser::Token() const {
  if (Bof() || Eof()) return {};
  const TQvDelimPoint& point = fPoints[static_cast<size_t>(fPointPos)];
  return point.DelimIndex >= 0 ? fSorted[static_cast<size_t>(point.DelimIndex)].Word : vcl::String();
}

vcl::String TQvWordParser::TokenText() const {
  if (Bof() || Eof()) return {};
  const TQvDelimPoint& point = fPoints[static_cast<size_t>(fPointPos)];
  const vcl::Integer from = point.fPos + WordLength(point);
  const vcl::Integer to = fPoints[static_cast<size_t>(fPointPos) + 1].fPos;  // not included
  vcl::String r;
  for (vcl::Integer p = from; p < to && p <= static_cast<vcl::Integer>(fText.size()); ++p)
    if (!std::binary_search(fEscPoss.begin(), fEscPoss.end(), p)) r += fText[static_cast<size_t>(p - 1)];
  return r;
}

}  // namespace dynsql

