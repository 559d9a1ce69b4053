// Preparing the text of a condition or display expression.
#include "business/EvalText.h"

namespace business {

using vcl::Char;
using vcl::String;

namespace {

constexpr Char kNot = 1, kAnd = 2, kOr = 3;

// The characters that may stand around the words "and", "or" and "not".
bool IsSeparator(Char AC) {
  switch (AC) {
    case u',': case u':': case u';': case u'!': case u'?': case u'-': case u'+': case u'*': case u'/':
    case u'=': case u'%': case u'\u00A7': case u'~': case u'|': case u'\\': case u'\'': case u'"':
    case u'<': case u'>': case u'(': case u')': case u'{': case u'}': case u'[': case u']': case u' ':
    case u'\t': case u'\r': case u'\n':
      return true;
    default:
      return false;
  }
}

Char Lower(Char AC) { return AC >= u'A' && AC <= u'Z' ? Char(AC + 32) : AC; }

bool WordAt(const String& AW, size_t AI, std::u16string_view AWord) {
  if (AI + AWord.size() > AW.size()) return false;
  for (size_t k = 0; k < AWord.size(); ++k)
    if (Lower(AW[AI + k]) != AWord[k]) return false;
  return true;
}

bool IsTrimmed(Char AC) { return AC == u' ' || AC == u'\t' || AC == u'\r' || AC == u'\n'; }

void ReplaceAll(String& AS, std::u16string_view AFrom, std::u16string_view ATo) {
  for (size_t p = 0; (p = AS.find(AFrom, p)) != String::npos; p += ATo.size()) AS.replace(p, AFrom.size(), ATo);
}

}  // namespace

vcl::Integer GetSecondDotPos(vcl::StringView AText) {
  const size_t first = AText.find(u'.');
  if (first == vcl::StringView::npos) return 0;
  const size_t second = AText.find(u'.', first + 1);
  return second == vcl::StringView::npos ? 0 : static_cast<vcl::Integer>(second + 1);
}

void RemoveBraceComments(String& AText) {
  bool inComment = false, inQuote = false;
  size_t out = 0;
  for (size_t i = 0; i < AText.size(); ++i) {
    const Char c = AText[i];
    bool keep = true;
    if (c == u'\'' && !inComment) inQuote = !inQuote;
    if (c == u'{' && !inComment && !inQuote) inComment = true;
    if (c == u'}' && inComment && !inQuote) {
      inComment = false;
      keep = false;
    }
    if (keep && !inComment) AText[out++] = c;
  }
  AText.resize(out);
}

String NormalizeCondition(String& AText, Char ASeparator) {
  // Step 1: take the first part (positions here are 0-based; n is the length).
  String w = AText;
  const size_t n = w.size();
  if (n == 0) {
    AText.clear();
    return {};
  }
  bool q = false;
  size_t a = 0;
  for (;;) {
    if (a + 1 < n && w[a] == u'\r' && w[a + 1] == u'\n' && !q) {
      w[a] = w[a + 1] = u' ';
      continue;
    }
    if (w[a] == u'\t' && !q) {
      w[a] = u' ';
      continue;
    }
    if (a + 1 < n && w[a] == u'\'' && w[a + 1] == u'\'') {
      // A doubled quote neither opens nor closes a text.
      a = std::min(a + 2, n - 1);
      continue;
    }
    if (w[a] == u'\'') q = !q;
    const bool beforeOk = a == 0 || IsSeparator(w[a - 1]);
    if (!q && a + 2 <= n - 1 && beforeOk && (a + 2 == n - 1 || IsSeparator(w[a + 3]))) {
      if (WordAt(w, a, u"and"))
        w[a] = w[a + 1] = w[a + 2] = kAnd;
      else if (WordAt(w, a, u"not"))
        w[a] = w[a + 1] = w[a + 2] = kNot;
    }
    if (!q && a + 1 <= n - 1 && beforeOk && (a + 1 == n - 1 || IsSeparator(w[a + 2])) && WordAt(w, a, u"or"))
      w[a] = w[a + 1] = kOr;
    if (a == n - 1 || (!q && w[a] == ASeparator)) break;
    ++a;
  }
  String part = w.substr(0, a + 1);
  AText = w.substr(a + 1);
  if (!part.empty() && part.back() == ASeparator) part.pop_back();
  size_t b = 0, e = part.size();
  while (b < e && IsTrimmed(part[b])) ++b;
  while (e > b && IsTrimmed(part[e - 1])) --e;
  part = part.substr(b, e - b);

  // Step 2: remove the blanks outside quotes.
  q = false;
  for (size_t i = 0; i < part.size();) {
    if (part[i] == u' ' && !q) {
      part.erase(i, 1);
    } else if (i + 1 < part.size() && part[i] == u'\'' && part[i + 1] == u'\'') {
      i = std::min(i + 2, part.size() - 1);
    } else {
      if (i + 1 >= part.size()) break;
      if (part[i] == u'\'') q = !q;
      ++i;
    }
  }

  // Step 3: the words in their one form.
  ReplaceAll(part, std::u16string_view(u"\x01\x01\x01", 3), u" not ");
  ReplaceAll(part, std::u16string_view(u"\x02\x02\x02", 3), u" and ");
  ReplaceAll(part, std::u16string_view(u"\x03\x03", 2), u" or ");
  return part;
}

}  // namespace business
