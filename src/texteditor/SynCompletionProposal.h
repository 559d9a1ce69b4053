// A proposal attached to an editor: a short list of items (parameter hints or code items) that the
// editor's owner fills in OnExecute when the user types a trigger character or presses the
// proposal's shortcut. The proposal keeps the items and which one is current; the host decides what
// to show. Main thread only.
//
//   TSynCompletionProposal hint(form);
//   hint.SetEditor(ed);  hint.TriggerChars = u"(";  hint.OnExecute = ...;   // fills ItemList()
//   hint.ActivateCompletion();                                             // runs OnExecute
#pragma once

#include <memory>

#include "base/Classes.h"
#include "base/Component.h"
#include "base/Events.h"
#include "texteditor/SynEditTypes.h"
#include "ui/Controls.h"

namespace synedit {

using vcl::String;

class TCustomSynEdit;

enum TSynCompletionType { ctCode, ctHint, ctParams };
enum TSynCompletionOption : std::uint32_t {
  scoLimitToMatchedText = 1u << 0,  ///< only items that match the typed text
  scoUseBuiltInTimer = 1u << 1,     ///< trigger characters open the proposal after TimerInterval
};
using TSynCompletionOptions = std::uint32_t;

/// Asks the host to fill the items; CanExecute false keeps the proposal closed.
using TSynCompletionExecute = vcl::TMethod<void(TSynCompletionType Kind, vcl::TObject* Sender, String& CurrentInput,
                                                Integer& X, Integer& Y, bool& CanExecute)>;

class TSynCompletionProposal : public vcl::TComponent {
  VCL_CLASS(TSynCompletionProposal, vcl::TComponent)
 public:
  explicit TSynCompletionProposal(vcl::TComponent* AOwner = nullptr);
  ~TSynCompletionProposal() override;

  TCustomSynEdit* Editor() const noexcept { return FEditor; }
  /// The editor the proposal serves (its caret gives the position); null: none.
  void SetEditor(TCustomSynEdit* AValue);
  /// The items shown.
  vcl::TStrings* ItemList() const noexcept { return FItems.get(); }
  /// The current item (for parameter hints: the parameter being typed).
  Integer CurrentIndex() const noexcept { return FCurrentIndex; }
  void SetCurrentIndex(Integer AValue) noexcept { FCurrentIndex = AValue; }
  /// Whether the proposal is open (OnExecute allowed it and left items).
  bool Active() const noexcept { return FActive; }
  /// Runs OnExecute at the editor's caret and opens the proposal when it allows and items exist.
  void ActivateCompletion();
  /// Closes the proposal.
  void CancelCompletion() noexcept { FActive = false; }
  /// Whether typing AChar opens the proposal.
  bool IsTriggerChar(vcl::Char AChar) const noexcept { return TriggerChars.find(AChar) != String::npos; }
  /// Whether the key with its modifiers is the proposal's shortcut.
  bool IsShortCut(vcl::Word AKey, vcl::TShiftState AShift) const noexcept {
    return AKey == ShortCutKey && AShift == ShortCutShift;
  }

  TSynCompletionType DefaultType = ctCode;
  TSynCompletionOptions Options = 0;
  /// The characters that end the token being completed.
  String EndOfTokenChr;
  String TriggerChars;
  vcl::Word ShortCutKey = 0;
  vcl::TShiftState ShortCutShift = 0;
  Integer TimerInterval = 1000;
  TSynCompletionExecute OnExecute;

 protected:
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override;

 private:
  TCustomSynEdit* FEditor = nullptr;
  std::unique_ptr<vcl::TStringList> FItems;
  Integer FCurrentIndex = 0;
  bool FActive = false;
};

}  // namespace synedit
