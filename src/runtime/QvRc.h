// TRc<T>: a reference-counted owner of one object, with a chosen way of disposing of it when the
// last reference goes (the given dispose procedure, otherwise delete).
//
//   vcl::IPtr<qrl::IRc<TQvParameters>> rc = qrl::TRc<TQvParameters>::New(new TQvParameters());
//   rc->Get()->...;
#pragma once

#include <functional>
#include <utility>

#include "base/Interface.h"
#include "runtime/GenericsDefaults.h"

namespace qrl {

template <class T>
struct IRc : vcl::IInterface {
  static constexpr vcl::TGUID FamilyIID = vcl::GuidOf("{FEFC8275-FC58-405E-88CF-D22F45F5CBCF}");
  static constexpr vcl::TGUID IID = detail::InstanceIID<IRc<T>>(FamilyIID);
  /// The held object, still owned by the holder.
  virtual T* Get() = 0;
  /// Calls AProc with the held object.
  virtual void Use(const std::function<void(T*)>& AProc) = 0;

 protected:
  ~IRc() = default;
};

template <class T>
class TRc : public vcl::TInterfacedObject, public IRc<T> {
  VCL_CLASS(TRc, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IRc<T>)

 public:
  using TDispose = std::function<void(T*)>;

  /// A new holder of AValue (taking ownership). When the last reference goes, ADispose is called
  /// with the object when given (and then the holder frees nothing), otherwise the object is
  /// deleted. An error of ADispose is swallowed.
  static vcl::IPtr<IRc<T>> New(T* AValue, TDispose ADispose = nullptr) {
    return vcl::New<TRc>(AValue, std::move(ADispose));
  }

  TRc(T* AValue, TDispose ADispose) : FValue(AValue), FDispose(std::move(ADispose)) {}
  ~TRc() override {
    if (FDispose) {
      TDispose dispose = std::exchange(FDispose, nullptr);
      try {
        dispose(FValue);
      } catch (...) {
      }
    } else {
      delete FValue;
    }
  }

  T* Get() override { return FValue; }
  /// The holder stays while AProc runs, also when AProc lets go of the last reference to it.
  void Use(const std::function<void(T*)>& AProc) override {
    const vcl::IPtr<vcl::IInterface> keep = detail::KeepAlive(this);
    AProc(FValue);
  }

 private:
  T* FValue;
  TDispose FDispose;
};

}  // namespace qrl
