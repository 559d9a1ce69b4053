/*
 * Checks events that pair an object with a member function: which object and override a call
 * reaches, when two events are equal, and what calling an empty one does.
 */
#include "base/Events.h"

#include <gtest/gtest.h>

#include "base/Object.h"

namespace {

class TQvBase {
 public:
  virtual ~TQvBase() = default;
  virtual int Kind() { return 1; }
  int Plain(int AX) { return AX + Offset; }
  int Fixed(int AX) const { return AX * 2; }
  int Offset = 10;
};
// Its virtual destructor and field take up space, so as first base it pushes TQvBase to a nonzero
// offset in TQvDerived.
class TQvOther {
 public:
  virtual ~TQvOther() = default;
  int Field = 0;
};
// Multiple inheritance moves the second base away from the start of the object.
class TQvDerived : public TQvOther, public TQvBase {
 public:
  int Kind() override { return 2; }
  void Changed(vcl::TObject* Sender) { LastSender = Sender; ++Calls; }
  vcl::TObject* LastSender = nullptr;
  int Calls = 0;
};

using TIntEvent = vcl::TMethod<int(int)>;
using TKindEvent = vcl::TMethod<int()>;

TEST(Events, CallsThroughTheRightObject) {
  TQvDerived d;
  // Differs from the default 10, so plain(1) gives 1 + 5 = 6 only when the call reaches the
  // TQvBase part of this very object.
  d.Offset = 5;
  TIntEvent plain(&d, &TQvBase::Plain);
  EXPECT_EQ(plain(1), 6);
  EXPECT_EQ(TKindEvent(&d, &TQvBase::Kind)(), 2);  // virtual dispatch
  const TQvBase& constRef = d;
  EXPECT_EQ(TIntEvent(&constRef, &TQvBase::Fixed)(4), 8);

  vcl::TObject sender;
  vcl::TNotifyEvent onChange(&d, &TQvDerived::Changed);
  ASSERT_TRUE(onChange);
  onChange(&sender);
  EXPECT_EQ(d.LastSender, &sender);
  EXPECT_EQ(d.Calls, 1);
}

TEST(Events, EqualityByObjectAndCode) {
  TQvDerived a, b;
  const TIntEvent nil;
  EXPECT_FALSE(nil);
  EXPECT_TRUE(nil == nullptr);
  EXPECT_EQ(nil, TIntEvent(static_cast<TQvBase*>(nullptr), &TQvBase::Plain));  // null object: nil
  EXPECT_EQ(TIntEvent(&a, &TQvBase::Plain), TIntEvent(&a, &TQvBase::Plain));
  EXPECT_NE(TIntEvent(&a, &TQvBase::Plain), TIntEvent(&b, &TQvBase::Plain));
  // Same object and signature, so only the differing method can make these unequal.
  EXPECT_NE(TIntEvent(&a, &TQvBase::Plain), TIntEvent(&a, &TQvBase::Fixed));
  EXPECT_NE(TIntEvent(&a, &TQvBase::Plain), nil);
  TIntEvent copy = TIntEvent(&a, &TQvBase::Plain);
  copy = nullptr;
  EXPECT_EQ(copy, nil);
}

TEST(Events, CallingNilRaises) {
  // The first parentheses build an empty event; the second call it with a null Sender.
  EXPECT_THROW(vcl::TNotifyEvent()(nullptr), vcl::EInvalidPointer);
}

}  // namespace
