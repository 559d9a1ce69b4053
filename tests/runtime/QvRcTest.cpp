#include "runtime/QvRc.h"

#include <gtest/gtest.h>

using namespace qrl;
using vcl::IPtr;

namespace {

struct TResource {
  explicit TResource(int* AFreed) : Freed(AFreed) {}
  ~TResource() { ++*Freed; }
  int* Freed;
  int Value = 5;
};

TEST(QvRc, DeletesTheObjectWithoutDisposeProcedure) {
  int freed = 0;
  auto rc = TRc<TResource>::New(new TResource(&freed));
  int seen = 0;
  rc->Use([&](TResource* AR) { seen = AR->Value; });
  EXPECT_EQ(seen, 5);
  auto copy = rc;
  rc = nullptr;
  EXPECT_EQ(freed, 0);
  EXPECT_EQ(copy->Get()->Value, 5);
  copy = nullptr;
  EXPECT_EQ(freed, 1);
}

TEST(QvRc, DisposeProcedureReplacesDeletion) {
  int freed = 0;
  TResource kept(&freed);
  TResource* disposed = nullptr;
  TRc<TResource>::New(&kept, [&](TResource* AR) { disposed = AR; });
  EXPECT_EQ(disposed, &kept);
  EXPECT_EQ(freed, 0);
  // An error of the dispose procedure does not escape the release.
  EXPECT_NO_THROW(TRc<TResource>::New(&kept, [](TResource*) { throw vcl::Exception(u"x"); }));
}

// A procedure given to Use that lets go of the last reference to the holder (its owner dropping
// it) still works on a whole object; the object goes once the procedure is done.
TEST(QvRc, UseKeepsTheObjectWhileTheProcedureRuns) {
  int freed = 0;
  IPtr<IRc<TResource>> owner = TRc<TResource>::New(new TResource(&freed));
  IRc<TResource>& rc = *owner;
  int seen = 0;
  rc.Use([&](TResource* AR) {
    owner = nullptr;
    seen = AR->Value;
    EXPECT_EQ(freed, 0);
  });
  EXPECT_EQ(seen, 5);
  EXPECT_EQ(freed, 1);
}

}  // namespace
