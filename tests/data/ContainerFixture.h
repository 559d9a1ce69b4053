// Shared pieces of the container tests: the fixture that starts the marshal and container units,
// an interfaced object that counts its destruction, and a list's items as a vector.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "base/Interface.h"
#include "data/Containers.h"
#include "data/Marshal.h"

namespace datatest {

/// Starts the marshal and the container units for each test and finalizes them afterwards.
class ContainerUnitsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    data::InitializeMarshalUnit();
    data::InitializeContainersUnit();
  }
  void TearDown() override {
    data::FinalizeContainersUnit();
    data::FinalizeMarshalUnit();
  }
};

/// Counts its own destruction in `*destroyed`.
class TDestructionProbe : public vcl::TInterfacedObject {
  VCL_CLASS(TDestructionProbe, vcl::TInterfacedObject)
 public:
  explicit TDestructionProbe(int* ADestroyed) : FDestroyed(ADestroyed) {}
  ~TDestructionProbe() override { ++*FDestroyed; }

 private:
  int* FDestroyed;
};

/// Runs an action as it goes (an entry whose going adds another to its container).
class TGoingAction : public vcl::TInterfacedObject {
  VCL_CLASS(TGoingAction, vcl::TInterfacedObject)
 public:
  explicit TGoingAction(std::function<void()> AOnGoing) : FOnGoing(std::move(AOnGoing)) {}
  ~TGoingAction() override { FOnGoing(); }

 private:
  std::function<void()> FOnGoing;
};

/// A new probe counting into `*destroyed`, as the container's interface type.
inline vcl::IPtr<vcl::IInterface> Probe(int* ADestroyed) { return vcl::New<TDestructionProbe>(ADestroyed); }

/// The items of a list (anything with GetCount and GetItem), in order.
template <class ListPtr>
auto Items(const ListPtr& AL) {
  std::vector<std::decay_t<decltype(AL->GetItem(0))>> out;
  for (vcl::Integer i = 0; i < AL->GetCount(); ++i) out.push_back(AL->GetItem(i));
  return out;
}

}  // namespace datatest
