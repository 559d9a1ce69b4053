// Panels of the visual layer: a container that paints its face in its colour, an outer and an inner
// bevel (raised or lowered, one pixel each) and an optional caption, and holds child controls.
//
//   auto* bottom = new vcl::TPanel(form);
//   bottom->SetParent(form);
//   bottom->SetAlign(vcl::alBottom);
//   bottom->SetBevelOuter(vcl::bvNone);
#pragma once

#include <memory>
#include <vector>

#include "ui/Controls.h"
#include "ui/StdButtons.h"
#include "ui/StdLabels.h"

namespace vcl {

enum TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
  VCL_CLASS(TCustomPanel, TCustomControl)
  VCL_MESSAGE_HANDLERS(TCustomPanel, TCustomControl, {CM_TEXTCHANGED, &TCustomPanel::CMTextChanged})
 public:
  /// 185 x 41 pixels, the button face's colour, a raised outer bevel, centred caption; accepts
  /// child controls.
  explicit TCustomPanel(TComponent* AOwner = nullptr);

  TBevelCut BevelOuter() const noexcept { return FBevelOuter; }
  void SetBevelOuter(TBevelCut AValue);
  TBevelCut BevelInner() const noexcept { return FBevelInner; }
  void SetBevelInner(TBevelCut AValue);
  TAlignment Alignment() const noexcept { return FAlignment; }
  void SetAlignment(TAlignment AValue);
  /// The pixels the bevels take on each side.
  Integer BevelSize() const noexcept;

 protected:
  void Paint() override;
  /// Children are laid out inside the bevels.
  void AlignControls(TControl* AControl, TRect& ARect) override;

 private:
  void CMTextChanged(TMessage& M);
  TBevelCut FBevelOuter = bvRaised;
  TBevelCut FBevelInner = bvNone;
  TAlignment FAlignment = taCenter;
};

class TPanel : public TCustomPanel {
  VCL_CLASS(TPanel, TCustomPanel)
 public:
  explicit TPanel(TComponent* AOwner = nullptr) : TCustomPanel(AOwner) {}
};

class TStrings;
class TStringList;

/// A group of radio buttons, one per line of Items, in a frame with the caption at its top-left;
/// ItemIndex is the checked one (-1: none). The buttons are the group's own: they are made again
/// whenever Items change.
class TCustomRadioGroup : public TCustomControl {
  VCL_CLASS(TCustomRadioGroup, TCustomControl)
 public:
  /// 185 x 105 pixels, one column, no item.
  explicit TCustomRadioGroup(TComponent* AOwner = nullptr);
  ~TCustomRadioGroup() override;

  /// The captions of the buttons; assigning copies.
  TStringList* Items() const noexcept { return FItems.get(); }
  void SetItems(const TStrings& AValue);
  Integer ItemIndex() const noexcept { return FItemIndex; }
  /// Checks button AValue (-1 or an index outside the items: none).
  void SetItemIndex(Integer AValue);
  Integer Columns() const noexcept { return FColumns; }
  void SetColumns(Integer AValue);
  /// The radio button of item AIndex; null outside the items.
  TRadioButton* Buttons(Integer AIndex) const;
  Integer ButtonCount() const noexcept { return static_cast<Integer>(FButtons.size()); }

 protected:
  /// Whether the user may change the selection now; True here.
  virtual bool CanModify() { return true; }
  /// The buttons were made again (after a change of Items).
  virtual void ButtonsRebuilt() {}
  void Paint() override;
  void AlignControls(TControl* AControl, TRect& ARect) override;

 private:
  void ItemsChanged(TObject* Sender);
  void ButtonClick(TObject* Sender);
  void UpdateButtons();
  std::unique_ptr<TStringList> FItems;
  std::vector<TRadioButton*> FButtons;
  Integer FItemIndex = -1;
  Integer FColumns = 1;
  bool FUpdating = false;
};

class TRadioGroup : public TCustomRadioGroup {
  VCL_CLASS(TRadioGroup, TCustomRadioGroup)
 public:
  explicit TRadioGroup(TComponent* AOwner = nullptr) : TCustomRadioGroup(AOwner) {}
};

}  // namespace vcl
