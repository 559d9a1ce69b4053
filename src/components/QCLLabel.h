// The component library's label: the class library's label with an optional field binding (it then
// shows the field's display text, or "*****" for a field the data protection hides), a link look
// whose colour comes from the style manager, text reading upwards or downwards, and the font colour
// of the panel it lies on. TQCLLabel (components/QCLControls.h) publishes it.
//
//   auto* amount = new qcl::TQCLLabel(form);
//   amount->SetParent(panel);
//   amount->SetDataSource(&source);
//   amount->SetDataField(u"Amount");     // the caption follows the current record
//   side->SetVerticalUp(true);           // reads bottom to top; AutoSize swaps width and height
#pragma once

#include <memory>

#include "components/DataLinkControl.h"
#include "datasets/DBLinks.h"
#include "ui/StdLabels.h"

namespace qcl {

/// A container that gives the labels on it a font colour of its own.
class IQvLabelOnPanel {
 public:
  /// True, with the colour in AColor, when labels placed on this container take it.
  virtual bool GetLabelFontColor(vcl::TColor& AColor) = 0;

 protected:
  ~IQvLabelOnPanel() = default;
};

class TQCLCustLabel : public vcl::TCustomLabel, public IQvDataLinkControl {
  VCL_CLASS(TQCLCustLabel, vcl::TCustomLabel)
  VCL_MESSAGE_HANDLERS(TQCLCustLabel, vcl::TCustomLabel, {vcl::CM_GETDATALINK, &TQCLCustLabel::CMGetDataLink},
                       {0x4424 /* WM_QVSTYLECHANGED */, &TQCLCustLabel::WMQvStyleChanged})
 public:
  enum TQCLCustLabelStyle { lsDefault, lsLink };

  /// Replicatable, AutoSize, ShowAccelChar, lsDefault, no link yet.
  explicit TQCLCustLabel(vcl::TComponent* AOwner = nullptr);
  /// Frees the link.
  ~TQCLCustLabel() override;

  /// The field link's field name; empty without a link or with a link of another kind.
  vcl::String DataField() const;
  /// Makes the link when there is none and sets its field name; a non-empty name turns
  /// ShowAccelChar off.
  virtual void SetDataField(vcl::StringView AValue);
  /// The link's data source, or null.
  vcl::TDataSource* DataSource() const;
  /// Makes the link when there is none and sets its data source (the label hears when it is
  /// freed and lets go of it); a source turns ShowAccelChar off.
  void SetDataSource(vcl::TDataSource* AValue);
  /// The link; null until DataField or DataSource is first set.
  vcl::TDataLink* DataLink() const noexcept { return FDataLink.get(); }
  /// Puts ALink (owned from now on; null: none) in place of the current link, which is freed.
  void SetDataLink(std::unique_ptr<vcl::TDataLink> ALink);
  /// The field of an active field link, else null.
  vcl::TField* Field() const;

  /// The text the field gives: "*****" for a field the data protection hides, empty for a date
  /// or date-time field holding 0, else its DisplayText; empty without an active field link.
  vcl::String FieldText() const;

  /// lsLink: the hand pointer, underlined, in the named colour "acl_LabelLink" (QCLNamedColors),
  /// again after every style change; setting lsDefault only stores the value (the look stays).
  TQCLCustLabelStyle Style() const noexcept { return FStyle; }
  void SetStyle(TQCLCustLabelStyle AValue);
  /// Text reading upwards (bottom to top): the font's orientation becomes 900 (0 when turned off);
  /// turns VerticalDown off. Repaints.
  bool VerticalUp() const noexcept { return FVerticalUp; }
  void SetVerticalUp(bool AValue);
  /// Text reading downwards (top to bottom): the font's orientation becomes 2700 (0 when turned
  /// off); turns VerticalUp off. Repaints.
  bool VerticalDown() const noexcept { return FVerticalDown; }
  void SetVerticalDown(bool AValue);

  /// With AutoSize and vertical text, the width becomes the text's height and the height its
  /// width before the bounds are set.
  void SetBounds(vcl::Integer ALeft, vcl::Integer ATop, vcl::Integer AWidth, vcl::Integer AHeight) override;
  /// The parent's font, then the colour of a parent that gives its labels one (IQvLabelOnPanel).
  void SetParent(vcl::TWinControl* AParent) override;
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;
  /// The inherited answer, or with an active link the link's (which executes the action on its
  /// data set).
  bool ExecuteAction(vcl::TBasicAction* AAction) override;
  bool UpdateAction(vcl::TBasicAction* AAction) override;

  // IQvDataLinkControl: forwarded to TComponentHelper with the label's link.
  bool IsDataLinkActive() override;
  bool GetDataLinkEnabled() override;
  void SetDataLinkEnabled(bool Value) override;
  // IInterface: the label lives as long as its owner; nothing is counted.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override {
    return QueryDataLinkControl(this, AIID, AObj);
  }
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

 protected:
  /// Makes a TQvFieldDataLink whose data changes reach DataChange, unless there is a link.
  virtual void CreateDataLink();
  /// With an active field link the caption becomes FieldText; then DataHook.
  virtual void DataChange(vcl::TObject* Sender);
  /// Called after each data change; nothing here (a descendant evaluates there).
  virtual void DataHook() {}
  /// Caption; with an active field link the field's text.
  vcl::String GetLabelText() override;
  /// Horizontal text as the class library's label; vertical text turned a quarter round.
  void Paint() override;

 private:
  void CMGetDataLink(vcl::TMessage& M);
  void WMQvStyleChanged(vcl::TMessage& M);
  bool FieldLinkActive() const;
  void ApplyLinkLook();
  void ApplyPanelColor();
  void PaintVertical();
  /// The font's orientation follows VerticalUp (900) and VerticalDown (2700); re-sized and repainted.
  void VerticalChanged();

  std::unique_ptr<vcl::TDataLink> FDataLink;
  TQCLCustLabelStyle FStyle = lsDefault;
  bool FVerticalDown = false;
  bool FVerticalUp = false;
};

}  // namespace qcl
