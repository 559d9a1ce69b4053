// Views of a window message as a key or a mouse message: the same record read through the fields
// its kind gives its parameters, with the view's writes going to that record (a key handler that
// clears CharCode swallows the key; one that sets Result answers the message).
//
//   void TMyEdit::WMKeyDown(vcl::TMessage& AMessage) {
//     core::TWMKey key = core::QRLMessageCast::MsgToTWMKey(&AMessage);
//     if (key.CharCode() == vcl::VK_RETURN) key.SetCharCode(0);
//   }
#pragma once

#include "runtime/QRLTypeCast.h"
#include "ui/Messages.h"

namespace core {

/// The fields every message view shares: the number, the answer and the record seen.
class TMessageView {
 public:
  explicit TMessageView(vcl::TMessage& AMessage) noexcept : FMessage(&AMessage) {}
  vcl::Cardinal Msg() const noexcept { return FMessage->Msg; }
  vcl::LRESULT Result() const noexcept { return FMessage->Result; }
  void SetResult(vcl::LRESULT AValue) noexcept { FMessage->Result = AValue; }
  /// The record seen.
  vcl::TMessage& Message() const noexcept { return *FMessage; }

 protected:
  vcl::TMessage* FMessage;
};

/// A key message (WM_KEYDOWN, WM_KEYUP, WM_CHAR and their system forms): the key code is the low
/// word of WParam, the key data (repeat count, flags, the Alt bit) the low 32 bits of LParam.
class TWMKey : public TMessageView {
 public:
  using TMessageView::TMessageView;
  vcl::Word CharCode() const noexcept { return vcl::LoWord(FMessage->WParam); }
  /// Replaces the key code; the rest of WParam stays.
  void SetCharCode(vcl::Word AValue) noexcept { FMessage->WParam = (FMessage->WParam & ~vcl::WPARAM{0xFFFF}) | AValue; }
  vcl::Integer KeyData() const noexcept { return static_cast<vcl::Integer>(FMessage->LParam); }
};

/// A mouse message (WM_MOUSEMOVE, the button messages): the MK_ flags in WParam, the position
/// (client coordinates, signed 16-bit halves) in LParam.
class TWMMouse : public TMessageView {
 public:
  using TMessageView::TMessageView;
  vcl::Integer Keys() const noexcept { return static_cast<vcl::Integer>(FMessage->WParam); }
  vcl::SmallInt XPos() const noexcept { return vcl::SignedLo(static_cast<vcl::NativeUInt>(FMessage->LParam)); }
  vcl::SmallInt YPos() const noexcept { return vcl::SignedHi(static_cast<vcl::NativeUInt>(FMessage->LParam)); }
  qrl::TSmallPoint Pos() const noexcept { return {XPos(), YPos()}; }
};

/// Nothing is checked: the message is seen as the kind asked for, whatever its number.
class QRLMessageCast {
 public:
  QRLMessageCast() = delete;
  /// AMsg seen as a key message; AMsg must not be null and must outlive the view.
  static TWMKey MsgToTWMKey(vcl::TMessage* AMsg) noexcept { return TWMKey(*AMsg); }
  /// AMsg seen as a mouse message; AMsg must not be null and must outlive the view.
  static TWMMouse MsgToTWMMouse(vcl::TMessage* AMsg) noexcept { return TWMMouse(*AMsg); }
};

}  // namespace core
