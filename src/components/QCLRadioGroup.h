// The component library's radio groups: TQCLRadioGroup gives each button a value (its line of
// Values when that line is there and not empty, else its caption), reads and sets the selection
// by value, can be read-only (disabled as a whole) and disables single buttons; TQvRadioGroup can
// draw its frame from the very top when it has no caption.
//
//   auto* kind = new qcl::TQvRadioGroup(form);
//   kind->SetParent(form);
//   kind->Items()->Add(u"Tuzemský");
//   kind->Items()->Add(u"Zahraniční");
//   kind->Values()->Add(u"T");          // the second button's value is its caption
//   kind->SetValue(u"T");               // checks the first button, fires OnChange
//
// Main thread only.
#pragma once

#include <memory>

#include "ui/ExtCtrls.h"

namespace qcl {

class TQCLRadioGroup : public vcl::TCustomRadioGroup {
  VCL_CLASS(TQCLRadioGroup, vcl::TCustomRadioGroup)
 public:
  explicit TQCLRadioGroup(vcl::TComponent* AOwner = nullptr);
  ~TQCLRadioGroup() override;

  /// The values of the buttons, parallel to Items; assigning copies.
  vcl::TStringList* Values() const noexcept { return FValues.get(); }
  void SetValues(const vcl::TStrings& AValue);
  /// The value of button AIndex: its line of Values when there and not empty, else its caption;
  /// empty outside the items.
  vcl::String ButtonValue(vcl::Integer AIndex) const;
  /// The value of the checked button; empty when none is checked. A Values list shorter than the
  /// items gives the captions of the buttons it does not reach.
  vcl::String Value() const;
  /// Checks the first button whose value is AValue (none when no button has it), keeping the
  /// focus on the group's buttons, and fires OnChange; nothing when AValue is the value already.
  void SetValue(vcl::StringView AValue);
  /// A read-only group is disabled as a whole.
  bool ReadOnly() const noexcept { return FReadOnly; }
  void SetReadOnly(bool AValue);
  /// Whether button AIndex is enabled; disabling the checked button clears the selection.
  bool GetItemEnabled(vcl::Integer AIndex) const;
  void SetItemEnabled(vcl::Integer AIndex, bool AValue);
  /// Puts the focus on button AIndex.
  void SetItemFocus(vcl::Integer AIndex);

  /// Runs after Value changed (by the user or by SetValue).
  vcl::TNotifyEvent OnChange;

 protected:
  bool CanModify() override { return !FReadOnly; }
  /// A button was chosen by the user: the value follows, then OnClick.
  void Click() override;

 private:
  void ChangeValue(vcl::StringView AValue);
  std::unique_ptr<vcl::TStringList> FValues;
  vcl::String FValue;
  bool FInSetValue = false;
  bool FReadOnly = false;
};

class TQvRadioGroup : public TQCLRadioGroup {
  VCL_CLASS(TQvRadioGroup, TQCLRadioGroup)
 public:
  explicit TQvRadioGroup(vcl::TComponent* AOwner = nullptr) : TQCLRadioGroup(AOwner) {}

  /// Without a caption, the frame starts at the top edge instead of half a text line lower.
  bool DrawFrameFromTop() const noexcept { return FDrawFrameFromTop; }
  void SetDrawFrameFromTop(bool AValue);

 protected:
  void Paint() override;

 private:
  bool FDrawFrameFromTop = false;
};

}  // namespace qcl
