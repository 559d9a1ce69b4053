// The base of the platform's data-aware edits that pick a value from a list by typed text. On top of
// the component library's combo edit it completes the typed text with the first matching entry
// (the completed tail selected, so that typing on replaces it), notes whether the user changed the
// text (the value is validated on Enter and on leaving only then), remembers the text before the
// last programmatic change and finds the business context of the edit. The list itself belongs to a
// descendant: finding, validating and applying a value are overridables that do nothing here.
//
//   class TMyEdit : public businessui::TQvCustComboEdit {
//     bool FindFirst(const vcl::String& AText) override;   // sets fTextFirst and fIDFirst
//     void ValidateText() override;                       // Enter, or leaving a changed edit
//   };
//
// Main thread only.
#pragma once

#include "components/QCLComboEdit.h"
#include "core/Qorva.h"

namespace businessui {

class TQvCustComboEdit : public qcl::TQCLCustComboEdit {
  VCL_CLASS(TQvCustComboEdit, qcl::TQCLCustComboEdit)
  VCL_MESSAGE_HANDLERS(TQvCustComboEdit, qcl::TQCLCustComboEdit, {vcl::CM_ENTER, &TQvCustComboEdit::CMEnter})
 public:
  /// Completion allowed from the first character; nothing typed, nothing changed.
  explicit TQvCustComboEdit(vcl::TComponent* AOwner = nullptr);

  /// Completion is allowed (True after construction).
  bool Complete() const noexcept { return FComplete; }
  void SetComplete(bool AValue) noexcept { FComplete = AValue; }
  /// The shortest text that is completed (0 after construction).
  vcl::Word MinLengthComplete() const noexcept { return FMinLength; }
  void SetMinLengthComplete(vcl::Word AValue) noexcept { FMinLength = AValue; }
  /// A found completion also applies its identifier (ApplyFoundID); False after construction.
  bool AutoLookUp() const noexcept { return FAutoLookUp; }
  void SetAutoLookUp(bool AValue) noexcept { FAutoLookUp = AValue; }
  /// The user changed the text since the last validation.
  bool ChangedByUser() const noexcept { return FChangedByUser; }
  /// The text before the last change made through SetTextKeepingPrevious.
  const vcl::String& PreviousText() const noexcept { return FPreviousText; }
  /// Puts the text before the last programmatic change back (the replaced text becomes the previous one).
  void UpdatePreviousText();
  /// The business context of the edit: OnGetContext, else the components around the edit and its
  /// data source; nullptr when none has one.
  virtual vcl::IPtr<core::IQvContext> GetContext();

  /// Asked first for the business context.
  core::TQvOnGetContextEvent OnGetContext;

 protected:
  /// Validates the typed text (Enter with the drop-down closed; leaving a changed edit); nothing here.
  virtual void ValidateText() {}
  /// Finds the first entry matching AText into fTextFirst and fIDFirst; here none (fTextFirst cleared).
  virtual bool FindFirst(const vcl::String& AText);
  /// Stores the current text in PreviousText and shows AText, unless the text is AText already.
  virtual void SetTextKeepingPrevious(const vcl::String& AText);
  /// Takes a new value; False here.
  virtual bool ApplyDataText(const vcl::String& AValue, bool AForce) { return false; }
  /// Clears the value; nothing here.
  virtual void ClearData() {}
  /// The part of AText that completion works on, for the caret at ASelStart (0-based): the first
  /// ASelStart characters of the comma-separated item the caret is in; AStart its 1-based start and
  /// ALength its length. Empty when the character before the caret is a comma. AFound True means
  /// the completion is already found (fTextFirst set).
  virtual vcl::String GetTokenAtCaret(const vcl::String& AText, vcl::Integer ASelStart, vcl::Integer& AStart,
                                      vcl::Integer& ALength, bool& AFound);
  /// The completion step (see QvCustComboEdit.cpp): the completion takes the place of the token's
  /// item (AStart, ALength of GetTokenAtCaret); the text around it stays.
  virtual void AutoComplete();
  /// Typing opens a suggestion list instead of completing in place; False here.
  virtual bool IsWhispererMode() { return false; }
  /// Opens or refreshes the suggestion list; nothing here.
  virtual void UpdateWhisperer() {}
  /// Applies the entry of identifier AID; False here.
  virtual bool ApplyFoundID(const vcl::String& AID, bool AForce) { return false; }

  void Change() override;
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  void KeyPress(vcl::Char& Key) override;
  void KeyUp(vcl::Word& Key, vcl::TShiftState Shift) override;
  void DoExitEdit() override;
  /// The edit's own answer; a character it accepts is also offered to the bound data set, which
  /// may refuse it for the bound field (memdata::IQvValidationCharObject).
  bool IsValidChar(vcl::Char Key) override;
  void CMEnter(vcl::TMessage& M);

  bool FComplete = true;
  vcl::Word FKey = 0;
  vcl::Word FMinLength = 0;
  vcl::String FTextFirst;
  vcl::String FIDFirst;
  bool FDoNotFindFirstValid = false;
  vcl::String FPreviousText;
  bool FChangedByUser = false;
  vcl::String FTextBeforeKeyDown;
  bool FWasKeyDown = false;
  bool FAutoLookUp = false;
  vcl::Integer FLastTextLength = 0;
};

}  // namespace businessui
