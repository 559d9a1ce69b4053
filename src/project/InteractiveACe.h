// Process-wide flags of the application context: whether the process may show windows at all
// (interactivity), timers that are freed only with the context, and the project's shut-down flag.
//
//   auto interactive = ctx->GetExtension<project::IQvInteractiveACe>();
//   interactive->CheckCanShowWindow(u"Import", nullptr);   // raises when the process is headless
//
// None of these add-ins takes its lock: each flag is one byte written and read whole.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "project/AppContextExt.h"
#include "runtime/QRLTimers.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvDisposable.h"

namespace project {

/// A window that cannot be shown in a non-interactive process.
class ECannotShowWindow : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"ECannotShowWindow"; }
};
/// Failures of the timer-release add-in.
class EFreeTimerLater : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EFreeTimerLater"; }
};
VCL_DECLARE_EXCEPTION(ETimerNotAssigned, EFreeTimerLater);

/// A window that knows why it cannot be shown passes an object with this interface.
struct IQvCannotShowFormErrorMessage : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{28ADDD9D-3280-4337-A18B-14E67C308570}");
  /// The text of the error to raise.
  virtual vcl::String GetErrorMessage() = 0;

 protected:
  ~IQvCannotShowFormErrorMessage() = default;
};

struct IQvInteractiveACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{3B3C9C24-0E23-44ED-8466-3024DF24011F}");
  /// True from the add-in's initialisation until SetToNonInteractive.
  virtual bool GetIsInteractive() = 0;
  /// Makes the process non-interactive for good.
  virtual void SetToNonInteractive() = 0;
  virtual bool GetSuppressMessages() = 0;
  virtual void SetSuppressMessages(bool AValue) = 0;
  /// Nothing in an interactive process. Otherwise raises ECannotShowWindow with AForm's
  /// GetErrorMessage, or, without AForm, "Okno %s nelze modálně zobrazit" with AWindowInfo.
  virtual void CheckCanShowWindow(const vcl::String& AWindowInfo,
                                  const vcl::IPtr<IQvCannotShowFormErrorMessage>& AForm) = 0;

 protected:
  ~IQvInteractiveACe() = default;
};

struct IQvFreeTimerLaterACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{02591FA7-202B-4D63-BEC7-636B00BA1A8C}");
  /// Takes ATimer over; it is freed when the context disposes of the add-in. Raises
  /// ETimerNotAssigned "Timer není přiřazen!" for null (ATimer is not taken then). Before the
  /// add-in's initialisation the call does nothing and the caller keeps the timer.
  virtual void Add(qrl::TQvTimer* ATimer) = 0;

 protected:
  ~IQvFreeTimerLaterACe() = default;
};

struct IQvProjectShutdownACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{992E6C58-0617-4E95-8C96-CA09D0DE66A1}");
  /// Marks the project as terminating; nothing resets it.
  virtual void Terminate() = 0;
  virtual bool Terminated() = 0;

 protected:
  ~IQvProjectShutdownACe() = default;
};

class TQvInteractiveACe : public qrl::TQvApplicationContextExtension, public IQvInteractiveACe {
  VCL_CLASS(TQvInteractiveACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, IQvInteractiveACe)
 public:
  bool GetIsInteractive() override { return FIsInteractive.load(); }
  void SetToNonInteractive() override { FIsInteractive.store(false); }
  bool GetSuppressMessages() override { return FSuppressMessages.load(); }
  void SetSuppressMessages(bool AValue) override { FSuppressMessages.store(AValue); }
  void CheckCanShowWindow(const vcl::String& AWindowInfo,
                          const vcl::IPtr<IQvCannotShowFormErrorMessage>& AForm) override;

 protected:
  /// Inherited, then the process counts as interactive.
  void DoInit() override;

 private:
  std::atomic<bool> FIsInteractive{false};
  std::atomic<bool> FSuppressMessages{false};
};

class TQvFreeTimerLaterACe : public qrl::TQvApplicationContextExtension, public IQvFreeTimerLaterACe {
  VCL_CLASS(TQvFreeTimerLaterACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, IQvFreeTimerLaterACe)
 public:
  /// Frees the timers still held (an add-in that was never disposed).
  ~TQvFreeTimerLaterACe() override;
  void Add(qrl::TQvTimer* ATimer) override;

 protected:
  /// Inherited, then an empty list that owns its timers.
  void DoInit() override;
  /// Frees every timer of the list (each once, a timer added twice too), then inherited.
  void DoDispose() override;

 private:
  void FreeTimers() noexcept;
  /// Guards the list: a timer hands itself over from its own event, on the timer's thread, and
  /// several timers may do so at once, or while the context disposes of this add-in.
  std::mutex FTimersLock;
  std::unique_ptr<std::vector<qrl::TQvTimer*>> FTimers;
};

class TQvProjectShutdownACe : public TQvACeWithLogSupport, public IQvProjectShutdownACe {
  VCL_CLASS(TQvProjectShutdownACe, TQvACeWithLogSupport)
  VCL_INTERFACES(TQvACeWithLogSupport, IQvProjectShutdownACe)
 public:
  void Terminate() override { FTerminated.store(true); }
  bool Terminated() override { return FTerminated.load(); }

 private:
  std::atomic<bool> FTerminated{false};
};

}  // namespace project
