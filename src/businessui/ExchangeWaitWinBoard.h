// Exchanging the calling thread's wait-window board for a while: a roll column that looks texts up
// while a grid paints silences the wait window (the null board) unless its context says the look-up
// runs where a wait window belongs, and puts the previous board back afterwards.
//
//   TQvExchangeWaitWinBoard exchange;
//   exchange.Init(column->Context(), TQvExchangeWaitWinBoard::fmsModal);
//   exchange.OverrideWithNullBoard();       // only outside a docked (modeless) context
//   vcl::TScopeExit back([&] { exchange.RestoreBoard(); });
//   roll->LookUp(params);
//
// Main thread only (the boards of the thread's wait-window manager).
#pragma once

#include <vector>

#include "core/Qorva.h"
#include "core/QCLServices.h"

namespace businessui {

class TQvExchangeWaitWinBoard {
 public:
  /// When a board may be replaced: never, always, only in a modal context (one without an entry
  /// under core::CQvSiteContainerProviderKey), only in a modeless one (with such an entry).
  enum TQvForModalStatus { fmsNone, fmsAny, fmsModal, fmsModeless };

  TQvExchangeWaitWinBoard() = default;
  TQvExchangeWaitWinBoard(const TQvExchangeWaitWinBoard&) = delete;
  TQvExchangeWaitWinBoard& operator=(const TQvExchangeWaitWinBoard&) = delete;

  void Init(const vcl::IPtr<core::IQvContext>& AContext, TQvForModalStatus AForModalStatus) {
    FContext = AContext;
    FForModalStatus = AForModalStatus;
  }
  void SetContext(const vcl::IPtr<core::IQvContext>& AContext) { FContext = AContext; }
  TQvForModalStatus ForModalStatus() const noexcept { return FForModalStatus; }
  void SetForModalStatus(TQvForModalStatus AValue) noexcept { FForModalStatus = AValue; }

  /// When the status allows it, the board set on the thread's wait-window manager (null: none) is
  /// kept for RestoreBoard and ANewBoard shows the wait window (the previous board is not hidden). Nothing with fmsNone; the other
  /// states need a context (EAssertionFailed without one).
  void OverrideBoard(const vcl::IPtr<core::IQvWaitWinBoard>& ANewBoard);
  /// OverrideBoard with the thread's null board (the wait window shows nothing).
  void OverrideWithNullBoard();
  /// The board the last allowed OverrideBoard replaced is set again; nothing when there is none.
  void RestoreBoard();
  /// How many replaced boards wait to be restored.
  vcl::Integer Depth() const noexcept { return static_cast<vcl::Integer>(FPreviousBoards.size()); }

 private:
  bool Allowed() const;

  std::vector<vcl::IPtr<core::IQvWaitWinBoard>> FPreviousBoards;
  TQvForModalStatus FForModalStatus = fmsNone;
  vcl::IPtr<core::IQvContext> FContext;
};

}  // namespace businessui
