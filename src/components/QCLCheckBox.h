// The component library's check box: the class library's check box made data-aware through a
// field data link. A Boolean field is shown directly, an integer field by zero and non-zero (with
// the default value texts), any other field by comparing its text with the lists ValueChecked and
// ValueUnchecked (parts separated by ";"); a null field, or one the user may not see, shows the
// grayed state. A click writes the new value into the field at once; leaving the box writes a
// pending value. A box whose field is refused by the data protection stays read-only, and a
// read-only box is a disabled one.
//
//   auto* box = new qcl::TQCLCheckBox(form);
//   box->SetParent(form);
//   box->SetValueChecked(u"A;ano;1");
//   box->SetValueUnchecked(u"N;ne;0");
//   box->SetDataSource(&source);
//   box->SetDataField(u"Paid");
//
// Under a custom style TQCLCustCheckBoxStyleHook paints the box (registered for the component
// library's check boxes and the platform's, components/QCLStyleHooks.h).
//
// Main thread only.
#pragma once

#include <memory>

#include "components/DataLinkEventStates.h"
#include "components/QCLGlyphButtonStyleHook.h"
#include "controls/VclDBCtrls.h"
#include "ui/StdButtons.h"

namespace vcl {
class TDataSource;
}  // namespace vcl

namespace qcl {

class TQCLCustCheckBox : public vcl::TCheckBox {
  VCL_CLASS(TQCLCustCheckBox, vcl::TCheckBox)
  VCL_MESSAGE_HANDLERS(TQCLCustCheckBox, vcl::TCheckBox, {vcl::CM_EXIT, &TQCLCustCheckBox::CMExit},
                       {vcl::CM_GETDATALINK, &TQCLCustCheckBox::CMGetDataLink})
 public:
  /// Unchecked, replicatable, transparent; ValueChecked "True", ValueUnchecked "False".
  explicit TQCLCustCheckBox(vcl::TComponent* AOwner = nullptr);
  /// Frees the link.
  ~TQCLCustCheckBox() override;

  /// The link's field name; empty without a link. Setting it makes the link first.
  vcl::String DataField() const;
  void SetDataField(vcl::StringView AValue);
  /// The link's data source; null without a link. Setting it makes the link first; the box hears
  /// when the source is freed.
  vcl::TDataSource* DataSource() const;
  void SetDataSource(vcl::TDataSource* AValue);
  /// The bound field; null without one.
  vcl::TField* Field() const;
  /// The link; null until DataField or DataSource is first set.
  qvcl::TFieldDataLink* DataLink() const noexcept { return FDataLink.get(); }
  /// A link with a data source, a field name and an open data set.
  bool IsDataLinkActive() const;

  /// The link's read-only flag when it has a data source, else the box's own.
  bool ReadOnly() const;
  /// Keeps AValue as the requested state; the box becomes read-only (and disabled) when AValue
  /// is set or the field is refused by the data protection; the link's flag follows.
  void SetReadOnly(bool AValue);
  /// Applies the requested read-only state again (after the data protection changed).
  void CorrectDataProtectionAccessible() { SetReadOnly(FBaseReadOnly); }
  /// The inherited setter with AValue and-ed with the field's accessibility.
  void SetEnabled(bool AValue) override;

  /// The texts that mean checked, separated by ";" ("True" at first); setting it shows the field
  /// again.
  const vcl::String& ValueChecked() const noexcept { return FValueCheck; }
  void SetValueChecked(vcl::StringView AValue);
  /// The texts that mean unchecked ("False" at first).
  const vcl::String& ValueUnchecked() const noexcept { return FValueUncheck; }
  void SetValueUnchecked(vcl::StringView AValue);
  /// The parent's colour shows behind the box (True at first); off, the box paints its Color.
  bool Transparent() const noexcept { return FTransparent; }
  void SetTransparent(bool AValue);
  /// What the parent paints behind the box (ParentPaintColor) while Transparent, else the box's own
  /// colour.
  vcl::TColor BackgroundColor() override;
  /// A plain stored value.
  bool PageHeader() const noexcept { return FPageHeader; }
  void SetPageHeader(bool AValue) noexcept { FPageHeader = AValue; }

  /// Whether the lists of texts and the check state belong in a form file.
  bool IsValueCheckedStored() const;
  bool IsValueUncheckedStored() const;
  bool IsCheckedStored() const { return !IsDataLinkActive(); }

  /// The unbound or bound toggle: bound, only when the link's Edit succeeds (then the link is
  /// told the value changed); a data set that cannot edit leaves the box as it is.
  void Toggle() override;
  /// The width of the caption (measured with the default font) plus 18 pixels.
  virtual vcl::Integer GetOptimalWidth();
  /// Shows the field's state: grayed for a refused field; the field's state while the link is
  /// active; unchanged otherwise.
  virtual void ApplyFieldState();

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  bool ExecuteAction(vcl::TBasicAction* AAction) override;
  bool UpdateAction(vcl::TBasicAction* AAction) override;

  /// Whether the link may show the field (no data protection, or one that allows the field).
  bool FieldAccessible() const;

 protected:
  /// With an editing link and outside the own data change: the link is told the value changed
  /// and writes the record's field; then OnClick or the action.
  void StateClick() override;
  /// Backspace and Space ask the link to edit; Escape resets it.
  void KeyPress(vcl::Char& Key) override;
  /// The action's enabled state reaches the box through SetEnabled.
  void ActionChange(vcl::TObject* Sender, bool CheckDefaults) override;

  void CMExit(vcl::TMessage& M);
  void CMGetDataLink(vcl::TMessage& M);

 private:
  void CreateDataLink();
  void DataChange(vcl::TObject* Sender);
  void UpdateData(vcl::TObject* Sender);
  vcl::TCheckBoxState GetFieldState() const;
  /// Whether AField is an integer field (of any size) under the default texts: read as zero and
  /// non-zero, written 1 and 0.
  bool ReadsByZero(const vcl::TField* AField) const;
  static bool ValueMatches(const vcl::String& AList, const vcl::String& AText);
  static vcl::String FirstValue(const vcl::String& AList);

  std::unique_ptr<qvcl::TFieldDataLink> FDataLink;
  bool FReadOnly = false;
  vcl::String FValueCheck = u"True";
  vcl::String FValueUncheck = u"False";
  bool FBaseReadOnly = false;
  bool FTransparent = true;
  bool FPageHeader = false;
  TQvDataLinkEventStates FInternalState;
};

/// The check box's look under a custom style (the painting radio buttons share): the box's
/// background (the parent's colour while Transparent), the style's check glyph in the box's state,
/// 14 x 14 pixels, centred vertically at the left edge or, reading from right to left or with the
/// caption left of it, one pixel before the right edge; the caption one pixel higher than centred,
/// drawn condensed while the box is checked or under the mouse, broken into lines with WordWrap, and
/// drawn plainly in the font's own colour when that is not clWindowText. An empty caption shows no
/// focus rectangle.
class TQCLCustCheckBoxStyleHook : public TQCLGlyphButtonStyleHook {
  VCL_CLASS(TQCLCustCheckBoxStyleHook, TQCLGlyphButtonStyleHook)
 public:
  using TQCLGlyphButtonStyleHook::TQCLGlyphButtonStyleHook;
  using TQCLGlyphButtonStyleHook::GlyphState;

  /// The glyph's state: unchecked, checked or grayed (mixed); disabled, pressed, hot or normal.
  static vcl::TThemedButton GlyphState(vcl::TCheckBoxState AState, bool AEnabled, bool AMouseIn,
                                       bool AMouseDown) noexcept;
  /// Where the glyph goes: kGlyphSize square, centred vertically, at the left edge or (AAtRight)
  /// one pixel before the right edge.
  static vcl::TRect GlyphRect(vcl::Integer AWidth, vcl::Integer AHeight, bool AAtRight) noexcept;

 protected:
  TGlyphButtonLook Look(vcl::Integer AWidth, vcl::Integer AHeight) const override;
};

}  // namespace qcl
