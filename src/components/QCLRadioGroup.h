// The component library's radio groups: TQCLRadioGroup gives each button a value (its line of
// Values when that line is there and not empty, else its caption), reads and sets the selection
// by value, can be read-only (disabled as a whole) and disables single buttons; bound to a field
// (DataSource, DataField) the field's value chooses the button and a chosen button writes its value
// into the record at once; a field the data protection refuses keeps the group read-only, one the
// user may not see reads "*****" (no button). TQvRadioGroup can draw its frame from the very top
// when it has no caption. Under a custom style TQCLRadioGrouptStyleHook paints a group's frame and
// caption (TQvRadioGrouptStyleHook also the frame from the top); the buttons have their own hook
// (QCLRadioButton.h).
//
//   auto* kind = new qcl::TQvRadioGroup(form);
//   kind->SetParent(form);
//   kind->Items()->Add(u"Tuzemský");
//   kind->Items()->Add(u"Zahraniční");
//   kind->Values()->Add(u"T");          // the second button's value is its caption
//   kind->SetValue(u"T");               // checks the first button, fires OnChange
//   kind->SetDataSource(&source);       // now the field "Kind" chooses, and a choice is written
//   kind->SetDataField(u"Kind");
//
// Main thread only.
#pragma once

#include <memory>

#include "components/DataLinkControl.h"
#include "components/DataSetLinks.h"
#include "components/QCLStyleHooks.h"
#include "ui/ExtCtrls.h"

namespace qcl {

class TQCLRadioGroup : public vcl::TCustomRadioGroup,
                       public IQvDataLinkControl,
                       public IQvCorrectDataProtectionAccessible {
  VCL_CLASS(TQCLRadioGroup, vcl::TCustomRadioGroup)
  VCL_MESSAGE_HANDLERS(TQCLRadioGroup, vcl::TCustomRadioGroup, {vcl::CM_EXIT, &TQCLRadioGroup::CMExit},
                       {vcl::CM_GETDATALINK, &TQCLRadioGroup::CMGetDataLink})
 public:
  explicit TQCLRadioGroup(vcl::TComponent* AOwner = nullptr);
  /// Frees the link.
  ~TQCLRadioGroup() override;

  /// The captions of the buttons; assigning copies and shows the field's value again.
  void SetItems(const vcl::TStrings& AValue);
  /// The values of the buttons, parallel to Items; assigning copies and shows the field's value
  /// again.
  vcl::TStringList* Values() const noexcept { return FValues.get(); }
  void SetValues(const vcl::TStrings& AValue);

  /// The link's field name; empty without a link. Setting it makes the link first.
  vcl::String DataField() const;
  void SetDataField(vcl::StringView AValue);
  /// The link's data source; null without a link. Setting it makes the link first; the group hears
  /// when the source is freed.
  vcl::TDataSource* DataSource() const;
  void SetDataSource(vcl::TDataSource* AValue);
  /// The bound field; null unless the link is active.
  vcl::TField* Field() const;
  /// The link; null until DataField or DataSource is first set.
  TQvFieldDataLink* DataLink() const noexcept { return FDataLink.get(); }
  /// The value of button AIndex: its line of Values when there and not empty, else its caption;
  /// empty outside the items.
  vcl::String ButtonValue(vcl::Integer AIndex) const;
  /// Bound: the value shown (the field's). Else the value of the checked button; empty when none
  /// is checked. A Values list shorter than the items gives the captions of the buttons it does not
  /// reach.
  vcl::String Value() const;
  /// Checks the first button whose value is AValue (none when no button has it), keeping the
  /// focus on the group's buttons, and fires OnChange. When AValue is the value already, only a
  /// selection that no longer shows it is put right, with no OnChange.
  void SetValue(vcl::StringView AValue);
  /// The link's read-only flag when it has a data source, else the group's own.
  bool ReadOnly() const;
  /// Keeps AValue as the requested state; the group becomes read-only - disabled as a whole - when
  /// AValue is set or the data protection does not let the user change the field; the link's flag
  /// follows.
  void SetReadOnly(bool AValue);
  /// Applies the requested read-only state again (after the data protection changed).
  void CorrectDataProtectionAccessible() override { SetReadOnly(FBaseReadOnly); }
  /// Whether button AIndex is enabled; disabling the checked button clears the selection.
  bool GetItemEnabled(vcl::Integer AIndex) const;
  void SetItemEnabled(vcl::Integer AIndex, bool AValue);
  /// Puts the focus on button AIndex.
  void SetItemFocus(vcl::Integer AIndex);

  /// Runs after Value changed (by the user, by SetValue or by the field).
  vcl::TNotifyEvent OnChange;

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  /// The inherited handling first, then the link's (with an active link).
  bool ExecuteAction(vcl::TBasicAction* AAction) override;
  bool UpdateAction(vcl::TBasicAction* AAction) override;

  // IQvDataLinkControl: forwarded to TComponentHelper with the group's link.
  bool IsDataLinkActive() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;
  // IInterface: the group lives as long as its owner; nothing is counted.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override {
    return QueryDataLinkControl(this, AIID, AObj);
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

 protected:
  /// Bound: the link's Edit (the data set enters editing); else not ReadOnly.
  bool CanModify() override;
  /// A button was chosen by the user: the value follows (bound and editing: written into the record
  /// at once), then OnClick.
  void Click() override;
  /// Bound: Backspace and Space start editing, Escape resets the link, any other key marks an
  /// editing link modified and writes the record; typed on the group or on one of its buttons.
  void KeyPress(vcl::Char& Key) override;
  void CMExit(vcl::TMessage& M);
  void CMGetDataLink(vcl::TMessage& M);
  /// Each button hands the characters typed on it to the group's KeyPress.
  void ButtonsRebuilt() override;

 private:
  bool LinkActive() const;
  void ButtonKeyPress(vcl::TObject* Sender, vcl::Char& Key);
  void CreateDataLink();
  void DataChange(vcl::TObject* Sender);
  void UpdateData(vcl::TObject* Sender);
  void ChangeValue(vcl::StringView AValue);
  /// The first button whose value is AValue; -1 when none has it.
  vcl::Integer IndexOfValue(vcl::StringView AValue) const;
  /// Checks the first button whose value is AValue (none without one), the focus kept on the group.
  void SelectValue(vcl::StringView AValue);
  /// Bound: the field's value again, on the button that has it now.
  void ShowFieldAgain();
  std::unique_ptr<vcl::TStringList> FValues;
  std::unique_ptr<TQvFieldDataLink> FDataLink;
  vcl::String FValue;
  bool FInSetValue = false;
  bool FReadOnly = false;
  bool FBaseReadOnly = false;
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

/// A radio group's look under a custom style: the frame in the style's colours, open where the
/// caption is, and the caption condensed in the named colour "acl_StyleFontColor"
/// ("acl_GlyphFaceEnabled" while disabled).
class TQCLRadioGrouptStyleHook : public TQCLPaintingStyleHook {
  VCL_CLASS(TQCLRadioGrouptStyleHook, TQCLPaintingStyleHook)
 public:
  using TQCLPaintingStyleHook::TQCLPaintingStyleHook;

  /// The caption's place, in ACanvas's font: (10, 0, W + 10, H) for a caption W x H pixels; for no
  /// caption W is 0 and H the height of "Wy", or 0 when the frame starts at the top. A group reading
  /// from right to left has it 10 pixels from its right edge instead: (width - W - 10, 0, width - 10, H).
  vcl::TRect CaptionRect(vcl::TCanvas& ACanvas);
  /// The frame: from half the caption's text height plus one down to the bottom, the full width;
  /// without a caption half the caption rectangle lower (level with captioned groups), or from the
  /// top edge when the frame starts at the top.
  vcl::TRect FrameRect(vcl::TCanvas& ACanvas);
  /// The background, the frame and the caption.
  void Paint(vcl::TCanvas& ACanvas) override;

 protected:
  /// Whether the frame of a group without a caption starts at the top edge; False here.
  virtual bool IsFrameFromTop() const { return false; }
};

class TQvRadioGrouptStyleHook : public TQCLRadioGrouptStyleHook {
  VCL_CLASS(TQvRadioGrouptStyleHook, TQCLRadioGrouptStyleHook)
 public:
  using TQCLRadioGrouptStyleHook::TQCLRadioGrouptStyleHook;

 protected:
  /// A TQvRadioGroup's DrawFrameFromTop.
  bool IsFrameFromTop() const override;
};

}  // namespace qcl
