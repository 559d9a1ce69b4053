#include "base/ModuleInit.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// What the units of a test did, in order: "+A" for A's initialization, "-A" for its finalization.
std::string gTrace;
bool gFailB = false;   // B's initialization raises
bool gFailFiniA = false;  // A's finalization raises

void InitA() { gTrace += "+A"; }
void FiniA() {
  gTrace += "-A";
  if (gFailFiniA) throw std::runtime_error("fini A");
}
void InitB() {
  if (gFailB) throw std::runtime_error("init B");
  gTrace += "+B";
}
void FiniB() { gTrace += "-B"; }
void InitC() { gTrace += "+C"; }
void FiniC() { gTrace += "-C"; }

const vcl::TUnitEntry kUnits[] = {
    {u"A", &InitA, &FiniA},
    {u"B", &InitB, &FiniB},
    {u"Quiet", nullptr, nullptr},
    {u"C", &InitC, &FiniC},
};

class ModuleInit : public testing::Test {
 protected:
  void SetUp() override {
    gTrace.clear();
    gFailB = gFailFiniA = false;
  }
  vcl::TModuleUnits FUnits{kUnits};
};

TEST_F(ModuleInit, RunsInOrderAndBackwardsEachOnce) {
  FUnits.RunInitializations();
  FUnits.RunInitializations();
  EXPECT_EQ(FUnits.InitializedCount(), 4u);
  FUnits.RunFinalizations();
  FUnits.RunFinalizations();
  EXPECT_EQ(gTrace, "+A+B+C-C-B-A");
  EXPECT_EQ(FUnits.InitializedCount(), 0u);
}

TEST_F(ModuleInit, FailureFinalizesTheStartedUnitsAndPassesOn) {
  gFailB = true;
  gFailFiniA = true;  // dropped: the initialization's own error is the one reported
  try {
    FUnits.RunInitializations();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "init B");
  }
  EXPECT_EQ(gTrace, "+A-A");
  EXPECT_EQ(FUnits.InitializedCount(), 0u);
  FUnits.RunFinalizations();  // nothing is left to finalize
  EXPECT_EQ(gTrace, "+A-A");

  // Once the fault is gone, the module can start again from the beginning.
  gFailB = gFailFiniA = false;
  FUnits.RunInitializations();
  EXPECT_EQ(gTrace, "+A-A+A+B+C");
  FUnits.RunFinalizations();
}

TEST_F(ModuleInit, FailingFinalizationDoesNotStopTheOthers) {
  FUnits.RunInitializations();
  gFailFiniA = true;
  gTrace.clear();
  EXPECT_THROW(FUnits.RunFinalizations(), std::runtime_error);
  EXPECT_EQ(gTrace, "-C-B-A");
  EXPECT_EQ(FUnits.InitializedCount(), 0u);
  EXPECT_NO_THROW(FUnits.RunFinalizations());
}

vcl::TModuleUnits* gReentrant = nullptr;
void InitReentrant() {
  gTrace += "+R";
  gReentrant->RunInitializations();  // does nothing: the run is in progress
}

TEST_F(ModuleInit, ReentrantCallDoesNothing) {
  const vcl::TUnitEntry table[] = {{u"R", &InitReentrant, nullptr}, {u"A", &InitA, &FiniA}};
  vcl::TModuleUnits reentrant(table);
  gReentrant = &reentrant;
  reentrant.RunInitializations();
  reentrant.RunFinalizations();
  EXPECT_EQ(gTrace, "+R+A-A");
}

}  // namespace
