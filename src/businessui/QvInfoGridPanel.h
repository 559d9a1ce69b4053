// The small status panel under the platform data grid: the current record number and the number of
// records ("Záznam: 5 z 120"), the number of marked records when multi-selection is on
// ("Označeno: 3"), and for datasets that load their rows page by page (and so do not know their
// total) a button that asks for the count on demand. The grid feeds it (TQvDBGrid::SetInfoGridPanel).
//
//   auto* info = new businessui::TQvInfoGridPanel(form);
//   info->SetParent(form);
//   grid->SetInfoGridPanel(info);
//
// Main thread only.
#pragma once

#include <functional>

#include "businessui/BusinessUITexts.h"
#include "businessui/GridInfoPanel.h"
#include "components/QCLControls.h"

namespace businessui {

/// The panel also serves the multi-grid (IQvGridInfoPanel).
class TQvInfoGridPanel : public qcl::TQCLPanel, public IQvGridInfoPanel {
  VCL_CLASS(TQvInfoGridPanel, qcl::TQCLPanel)
 public:
  /// 269 x 25 pixels, no records, no selected part.
  explicit TQvInfoGridPanel(vcl::TComponent* AOwner = nullptr);
  /// Tells OnFreed (the grid that shows the panel lets go of it).
  ~TQvInfoGridPanel() override;

  vcl::Integer AllCount() const noexcept { return FAllCount; }
  /// The total: "Záznam: <actual> z <total>", or "Žádné záznamy" (Actual back to 0) for 0. In
  /// paging mode the count stays 0 and the record-count button replaces the summary.
  void SetAllCount(vcl::Integer AValue);
  vcl::Integer Actual() const noexcept { return FActual; }
  /// The current record number; 0 while the total is 0.
  void SetActual(vcl::Integer AValue);
  vcl::Integer SelectedCount() const noexcept { return FSelectedCount; }
  /// "Označeno: <n>" right of the summary; 0 or less hides it.
  void SetSelectedCount(vcl::Integer AValue);
  bool MultiSelect() const noexcept { return FMultiSelect; }
  /// Off hides the selected part.
  void SetMultiSelect(bool AValue) override;
  /// The total, then the current record number, then the selected count, through their setters.
  void SetCounts(vcl::Integer AAllCount, vcl::Integer AActual, vcl::Integer ASelectedCount) override;
  bool Filtered() const noexcept { return FFiltered; }
  /// Takes effect at the next summary update: "???" with an explaining hint.
  void SetFiltered(bool AValue) noexcept { FFiltered = AValue; }
  /// The record-count button's caption back to "Počet záznamů".
  void InitRecordCountButtonCaption();
  /// Clicks the record-count button when it is shown.
  void UpdateRecordCount();
  /// The texts shown, left to right (for tests and hints): the visible labels' captions joined.
  vcl::String Text() const;
  /// The record-count button (shown in paging mode).
  qcl::TQvButton* RecordCountButton() const noexcept { return FRecordCountButton; }
  /// While on (at first), the panel is as wide as the parts it shows; switching it on fits it.
  bool AutoSize() const noexcept { return FAutoSize; }
  void SetAutoSize(bool AValue);
  /// The left margin of the texts in each part (5 at first); a change lays the parts out again.
  vcl::Integer LeftTextSpace() const noexcept { return FLeftTextSpace; }
  void SetLeftTextSpace(vcl::Integer AValue);
  /// Makes the parts when the panel first gets a parent.
  void SetParent(vcl::TWinControl* AParent) override;

  std::function<bool()> OnIsPagingDataSet;
  std::function<vcl::Integer()> OnRecordCount;
  std::function<vcl::Integer()> OnRecordPosition;
  /// Runs when the panel goes.
  std::function<void()> OnFreed;

 protected:
  /// A new size lays the parts out again (their texts centred in the new height).
  void Resize() override;

 private:
  enum class TSummary { Records, NoRecords };
  bool Paging() const { return OnIsPagingDataSet && OnIsPagingDataSet(); }
  void ShowSummary(TSummary AState);
  void ShowSummaryOrButton(bool AButton);
  void LayoutPart(qcl::TQvPanel* APart);
  /// Both parts laid out at the panel's height, then the automatic width.
  void Relayout();
  void AutoWidth();
  void FitButton();
  void RecordCountClick(vcl::TObject* Sender);
  qcl::TQvLabel* NewLabel(qcl::TQvPanel* AParent, const vcl::String& ACaption, bool ABold);

  qcl::TQvPanel* FSummaryPanel = nullptr;
  qcl::TQvPanel* FSpacePanel = nullptr;
  qcl::TQvPanel* FSelectedPanel = nullptr;
  qcl::TQvLabel* FLabelSummaryDesc = nullptr;
  qcl::TQvLabel* FActualLabel = nullptr;
  qcl::TQvLabel* FLabelSummaryDividerDesc = nullptr;
  qcl::TQvLabel* FAllLabel = nullptr;
  qcl::TQvLabel* FLabelSelectedDesc = nullptr;
  qcl::TQvLabel* FSelectedLabel = nullptr;
  qcl::TQvButton* FRecordCountButton = nullptr;
  bool FMultiSelect = false;
  bool FFiltered = false;
  vcl::Integer FAllCount = 0;
  vcl::Integer FSelectedCount = -1;
  vcl::Integer FActual = 0;
  vcl::Integer FLeftTextSpace = 5;
  bool FAutoSize = true;
  bool FRelayingOut = false;
};

}  // namespace businessui
