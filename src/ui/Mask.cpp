/*
 * Turns an edit mask into one TPosition per text character and keeps the text in step with that
 * list. SetEditMask builds the list and lays the present text into it, and CharAllowed judges a
 * character against its position. DefaultHandler takes typed characters and Backspace away from
 * the plain edit; TypeChar and BlankedText then build a whole new text, which PutMaskedText puts
 * in place of the old one. While the list is empty the control behaves as the plain edit it
 * derives from.
 */
#include "ui/Mask.h"

#include <algorithm>
#include <cwctype>

#include "base/ComponentWatch.h"
#include "base/FormatSettings.h"

namespace vcl {

namespace {
bool IsDigit(Char C) noexcept { return C >= u'0' && C <= u'9'; }
bool IsLetter(Char C) noexcept { return std::iswalpha(static_cast<wint_t>(C)) != 0; }
}  // namespace

TCustomMaskEdit::TCustomMaskEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}

void TCustomMaskEdit::SetEditMask(StringView AValue) {
  FEditMask = String(AValue);
  FPositions.clear();
  // Without a semicolon find gives npos, and substr then takes the whole mask.
  const StringView mask = AValue.substr(0, AValue.find(u';'));
  Char letterCase = 0;
  for (size_t i = 0; i < mask.size(); ++i) {
    TPosition p;
    const Char m = mask[i];
    if (m == u'!') continue;
    // Tested before the single "<", or "<>" would be read as lower case followed by upper case.
    if (m == u'<' && i + 1 < mask.size() && mask[i + 1] == u'>') {
      letterCase = 0;
      ++i;
      continue;
    }
    if (m == u'>' || m == u'<') {
      letterCase = m;
      continue;
    }
    // A backslash that ends the mask has nothing to escape and falls through to become a literal
    // itself.
    if (m == u'\\' && i + 1 < mask.size()) {
      p.Literal = mask[++i];
    } else if (String(u"09LlAaCc").find(m) != String::npos) {
      p.MaskChar = m;
      p.Required = m == u'0' || m == u'L' || m == u'A' || m == u'C';
      p.Case = letterCase;
    } else if (m == u'/') {
      p.Literal = FormatSettings().DateSeparator;
    } else if (m == u':') {
      p.Literal = FormatSettings().TimeSeparator;
    } else {
      p.Literal = m;
    }
    FPositions.push_back(p);
  }
  SetMaxLength(static_cast<Integer>(FPositions.size()));
  if (!IsMasked()) return;
  // Lay the text into the mask: literals in place, the text's other characters where they fit.
  const String old = Text();
  String laid;
  size_t from = 0;
  for (size_t i = 0; i < FPositions.size(); ++i) {
    if (FPositions[i].MaskChar == 0) {
      laid += FPositions[i].Literal;
      // A literal already in the text is passed over and a missing one is added, so mask "00.00"
      // turns both "1234" and "12.34" into "12.34".
      if (from < old.size() && old[from] == FPositions[i].Literal) ++from;
      continue;
    }
    Char c = u' ';
    while (from < old.size()) {
      const Char t = old[from++];
      // A character that does not fit is dropped and the next one tried; when the text runs out
      // the position stays blank.
      if (CharAllowed(static_cast<Integer>(i), t)) {
        c = t;
        break;
      }
    }
    laid += c;
  }
  SetText(laid);
}

bool TCustomMaskEdit::CharAllowed(Integer APos, Char AChar) const {
  if (!IsMasked()) return true;
  if (APos < 0 || APos >= static_cast<Integer>(FPositions.size())) return false;
  const TPosition& p = FPositions[static_cast<size_t>(APos)];
  switch (p.MaskChar) {
    case 0: return AChar == p.Literal;
    case u'0':
    case u'9': return IsDigit(AChar) || (AChar == u' ' && !p.Required);
    case u'L':
    case u'l': return IsLetter(AChar) || (AChar == u' ' && !p.Required);
    case u'A':
    case u'a': return IsDigit(AChar) || IsLetter(AChar) || (AChar == u' ' && !p.Required);
    // C and c end here. C takes a blank while typing, and ValidateEdit reports it later.
    default: return AChar >= 32;
  }
}

void TCustomMaskEdit::ValidateEdit() {
  // Only what the user changed is checked: a text shown as it came (an empty value) passes.
  if (!IsMasked() || !Modified()) return;
  const String t = Text();
  // A text shorter than the mask counts as blank from its end on.
  for (size_t i = 0; i < FPositions.size(); ++i)
    if (FPositions[i].Required && (i >= t.size() || t[i] == u' '))
      throw EConvertError(u"Invalid input value. Use escape key to abandon changes");
}

void TCustomMaskEdit::TypeChar(Char AChar) {
  const Integer n = static_cast<Integer>(FPositions.size());
  auto placeholder = [&](Integer APos) { return FPositions[static_cast<size_t>(APos)].MaskChar != 0; };
  // A selection is typed over: the character goes to its start.
  const Integer selected = SelLength();
  Integer pos = selected > 0 ? SelStart() : CaretIndex();
  while (pos < n && !placeholder(pos)) ++pos;
  if (pos < n && !CharAllowed(pos, AChar)) {
    // The literal that ends the caret's field, typed: the caret goes on past it.
    Integer literal = pos;
    while (literal < n && placeholder(literal)) ++literal;
    if (literal < n && FPositions[static_cast<size_t>(literal)].Literal == AChar) {
      SetSelection(literal + 1, literal + 1);
      return;
    }
  }
  // Either no placeholder is left from the caret on or the character does not fit; the text stays
  // as it was.
  if (pos >= n || !CharAllowed(pos, AChar)) {
    MessageBeep(0);
    return;
  }
  const Char letterCase = FPositions[static_cast<size_t>(pos)].Case;
  if (letterCase == u'>') AChar = static_cast<Char>(std::towupper(static_cast<wint_t>(AChar)));
  else if (letterCase == u'<') AChar = static_cast<Char>(std::towlower(static_cast<wint_t>(AChar)));
  // Blanking first empties the other placeholders of the selection too. The text that comes back
  // is as long as the mask, so pos is a valid index.
  String t = BlankedText(SelStart(), selected);
  t[static_cast<size_t>(pos)] = AChar;
  // With "00.00.0000" a digit typed at 1 puts the caret at 3, past the dot.
  Integer next = pos + 1;
  while (next < n && !placeholder(next)) ++next;
  PutMaskedText(t, next);
}

String TCustomMaskEdit::BlankedText(Integer AFrom, Integer ACount) {
  const Integer n = static_cast<Integer>(FPositions.size());
  String t = Text();
  t.resize(FPositions.size(), u' ');
  for (Integer i = std::max<Integer>(AFrom, 0); i < std::min(n, AFrom + ACount); ++i)
    if (FPositions[static_cast<size_t>(i)].MaskChar != 0) t[static_cast<size_t>(i)] = u' ';
  return t;
}

void TCustomMaskEdit::PutMaskedText(const String& AText, Integer ACaret) {
  SetSelection(0, static_cast<Integer>(Text().size()));
  const TComponentWatch<TCustomMaskEdit> self(this);  // OnChange may close the form
  ReplaceSelection(AText);
  if (self) SetSelection(ACaret, ACaret);
}

void TCustomMaskEdit::DefaultHandler(TMessage& M) {
  if (!IsMasked()) {
    TCustomEdit::DefaultHandler(M);
    return;
  }
  // Control characters other than Backspace go on to the plain edit at the end.
  if (M.Msg == WM_CHAR && static_cast<Char>(M.WParam) >= 32) {
    if (EditCanModify()) TypeChar(static_cast<Char>(M.WParam));
    else MessageBeep(0);
    return;
  }
  if (M.Msg == WM_CHAR && static_cast<Char>(M.WParam) == VK_BACK) {
    // Backspace blanks the placeholder before the caret (a selection: every placeholder in it) and
    // keeps the literals.
    if (!EditCanModify()) return;
    if (const Integer selected = SelLength(); selected > 0) {
      const Integer from = SelStart();
      PutMaskedText(BlankedText(from, selected), from);
      return;
    }
    // In "12.34" with the caret at 3, the dot at 2 is skipped, the "2" at 1 is blanked and the
    // caret stops at 1.
    Integer pos = CaretIndex() - 1;
    while (pos >= 0 && FPositions[static_cast<size_t>(pos)].MaskChar == 0) --pos;
    if (pos < 0) return;
    PutMaskedText(BlankedText(pos, 1), pos);
    return;
  }
  TCustomEdit::DefaultHandler(M);
}

}  // namespace vcl
