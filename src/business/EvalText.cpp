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

// The words marked in step 1 written out: each run of three kNot, three kAnd or two kOr, taken from
// the left without overlapping, becomes " not ", " and " or " or ". One pass over the text (the
// marks and the words share no character, so no word written makes a new run).
String WriteMarkedWords(const String& AText) {
  String out;
  out.reserve(AText.size() + AText.size() / 2);
  const size_t n = AText.size();
  for (size_t i = 0; i < n;) {
    const Char c = AText[i];
    if (c == kNot && i + 3 <= n && AText[i + 1] == kNot && AText[i + 2] == kNot) {
      out += u" not ";
      i += 3;
    } else if (c == kAnd && i + 3 <= n && AText[i + 1] == kAnd && AText[i + 2] == kAnd) {
      out += u" and ";
      i += 3;
    } else if (c == kOr && i + 2 <= n && AText[i + 1] == kOr) {
      out += u" or ";
      i += 2;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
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

  // Step 2: remove the blanks outside quotes. The text is compacted in place: part[0, kept) is what is
  // kept so far, part[next, m) what is still to be read (a doubled quote is kept and passed over; the
  // last character is never a quote's toggle; reading stops there).
  q = false;
  const size_t m = part.size();
  size_t kept = 0, next = 0;
  while (next < m) {
    if (part[next] == u' ' && !q) {
      ++next;
    } else if (next + 1 < m && part[next] == u'\'' && part[next + 1] == u'\'') {
      part[kept++] = part[next++];
      if (next + 1 < m) part[kept++] = part[next++];
    } else {
      if (next + 1 >= m) break;
      if (part[next] == u'\'') q = !q;
      part[kept++] = part[next++];
    }
  }
  while (next < m) part[kept++] = part[next++];
  part.resize(kept);

  // Step 3: the words in their one form.
  return WriteMarkedWords(part);
}

}  // namespace business
