// The masked edit of the visual layer: an edit whose text follows an edit mask. A mask is a string
// of positions, each a literal character (kept in the text and skipped by the caret) or a
// placeholder saying which character the user may type there:
//   0 digit required, 9 digit or blank, L letter required, l letter or blank, A letter or digit
//   required, a letter, digit or blank, C any character required, c any character or blank;
//   "\" makes the next mask character a literal; "/" and ":" stand for the date and the time
//   separator of the format settings; "!", ">" and "<" take no position ("!" keeps the blanks,
//   ">" and "<" make the letters typed after them upper or lower case, "<>" neither).
// Only the first field of the class library's mask form ("mask;save literals;blank") is used.
// Typing the literal that follows the caret's field moves the caret past it ("5." in "99.99.9999"
// leaves the day "5 " and goes on to the month); typing or Backspace over a selection blanks its
// placeholders first.
//
//   vcl::TMaskEdit edit(form);
//   edit.SetEditMask(u"00.00.0000");     // a date; the dots are literals
//
// Main thread only.
#pragma once

#include <vector>

#include "ui/StdCtrls.h"

namespace vcl {

/// An edit with an optional edit mask; without a mask it is a plain edit.
class TCustomMaskEdit : public TCustomEdit {
  VCL_CLASS(TCustomMaskEdit, TCustomEdit)
 public:
  explicit TCustomMaskEdit(TComponent* AOwner = nullptr);

  const String& EditMask() const noexcept { return FEditMask; }
  /// Sets the mask; the text is laid into it again (literals in place, typed characters kept where
  /// they fit) and MaxLength becomes the mask's length (0 without a mask).
  void SetEditMask(StringView AValue);
  /// A mask is set.
  bool IsMasked() const noexcept { return !FPositions.empty(); }
  /// Whether AChar may stand at text position APos under the mask (always without a mask).
  bool CharAllowed(Integer APos, Char AChar) const;
  /// Raises EConvertError "Invalid input value. Use escape key to abandon changes" when a required position
  /// is blank in a text the user modified; nothing without a mask or for a text not modified.
  void ValidateEdit();

  void DefaultHandler(TMessage& Message) override;

 private:
  struct TPosition {
    Char MaskChar = 0;   // the placeholder; 0 for a literal
    Char Literal = 0;
    bool Required = false;
    Char Case = 0;       // '>' upper, '<' lower, 0 as typed
  };
  void TypeChar(Char AChar);
  /// The text as long as the mask, every placeholder from AFrom on for ACount positions blanked.
  String BlankedText(Integer AFrom, Integer ACount);
  /// Replaces the whole text by AText (as one undoable step) and puts the caret at ACaret.
  void PutMaskedText(const String& AText, Integer ACaret);

  String FEditMask;
  std::vector<TPosition> FPositions;
};

/// The masked edit as a component.
class TMaskEdit : public TCustomMaskEdit {
  VCL_CLASS(TMaskEdit, TCustomMaskEdit)
 public:
  using TCustomMaskEdit::TCustomMaskEdit;
};

}  // namespace vcl
