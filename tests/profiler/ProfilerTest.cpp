// The area profiler, the data-version check and the method identifier.
#include "profiler/Profiler.h"

#include <gtest/gtest.h>

#include "ProfilerFixture.h"

namespace profiler {
namespace {

using testing::TRecordingController;

// Accepted is true where Read lies between 1 and Current. Version 0 is refused like a version
// newer than Current, so 1 and 2 pass against 2, while 0 and 3 do not.
struct TVersionRow {
  uint8_t Read, Current;
  bool Accepted;
};

TEST(CFxProfilerFuncTest, CheckDataVersionAcceptsOneUpToCurrent) {
  static const TVersionRow rows[] = {{1, 2, true}, {2, 2, true}, {0, 2, false}, {3, 2, false}, {255, 1, false}};
  for (const auto& row : rows) {
    // The casts to int make the trace print digits, since a uint8_t would be streamed as a
    // character.
    SCOPED_TRACE(::testing::Message() << int(row.Read) << "/" << int(row.Current));
    if (row.Accepted) {
      EXPECT_NO_THROW(CFxProfilerFunc::CheckDataVersion(row.Read, row.Current));
    } else {
      // A try block takes the place of EXPECT_THROW because the message text is compared too. An
      // exception of another type passes the handler and fails the test.
      try {
        CFxProfilerFunc::CheckDataVersion(row.Read, row.Current);
        ADD_FAILURE() << "accepted";
      } catch (const EProfilerDataVersion& e) {
        EXPECT_EQ(e.Message(), u"Data nejsou konzistentní.");
      }
    }
  }
}

TEST(CFxProfilerFuncTest, MethodHashIsTheAugmentedCrcOverUtf16) {
  EXPECT_EQ(CFxProfilerFunc::MethodHash(u"abc"), 0xA6E8C2EFu);
  EXPECT_EQ(CFxProfilerFunc::MethodKey(1234, u"BO", u"TX", u"Save"), u"1234BOTXSave");
  // 4000000000 lies above the signed 32-bit maximum of 2147483647, so the number has to be
  // formatted as unsigned. The empty class and method add nothing to the key, not even a
  // separator.
  EXPECT_EQ(CFxProfilerFunc::MethodKey(4000000000u, u"A", u"", u""), u"4000000000A");
  EXPECT_NE(CFxProfilerFunc::MethodHash(u"1BOTXSave"), CFxProfilerFunc::MethodHash(u"2BOTXSave"));
}

TEST(TQvProfilerTest, ForwardsEventsWithItsAreaAndAskesForTheCounter) {
  auto controller = vcl::New<TRecordingController>();
  vcl::IPtr<IQvProfiler> profiler = vcl::New<TQvProfiler>(u"BO", controller);
  profiler->EnterProc(u"TX", u"Save", nullptr);
  profiler->EnterProc(u"TX", -5, nullptr);
  // Method 17 was not entered before, and the exits do not mirror the enters. The profiler passes
  // events on as they come and leaves any pairing to the controller.
  profiler->ExitProc(u"TX", 17, nullptr);
  profiler->ExitProc(u"TX", u"Save", nullptr);
  ASSERT_EQ(controller->Events.size(), 4u);
  // A method given as a number reaches the controller as its decimal text, sign included, so -5 is
  // recorded as "-5".
  const char16_t* methods[] = {u"Save", u"-5", u"17", u"Save"};
  const bool enters[] = {true, true, false, false};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(controller->Events[i].Area, u"BO");
    EXPECT_EQ(controller->Events[i].Class, u"TX");
    EXPECT_EQ(controller->Events[i].Method, methods[i]);
    EXPECT_EQ(controller->Events[i].Enter, enters[i]);
    // The area profiler hands over -1 rather than a tick count of its own.
    EXPECT_EQ(controller->Events[i].PerfCntr, -1);
  }
  controller->Enabled = false;
  EXPECT_FALSE(profiler->GetEnabled());
  EXPECT_EQ(profiler->GetArea(), u"BO");
  // A controller that is not the owner of the area profilers cannot be cast to one.
  EXPECT_THROW(profiler->GetOwner(), vcl::EIntfCastError);
}

TEST(TQvProfilerTest, WithoutOwnerEveryEventRaises) {
  vcl::IPtr<IQvProfiler> profiler = vcl::New<TQvProfiler>(u"BO", nullptr);
  // Runs one call and requires both the EProfiler type and the exact message. A call that returns
  // normally is recorded as a failure, and the remaining calls are still tried.
  const auto expectNoOwner = [](auto&& ACall) {
    try {
      ACall();
      ADD_FAILURE() << "no error";
    } catch (const EProfiler& e) {
      EXPECT_EQ(e.Message(), u"Owner není přiřazen.");
    }
  };
  expectNoOwner([&] { profiler->EnterProc(u"C", u"M", nullptr); });
  expectNoOwner([&] { profiler->ExitProc(u"C", 3, nullptr); });
  expectNoOwner([&] { profiler->GetEnabled(); });
  EXPECT_EQ(profiler->GetArea(), u"BO");
}

TEST(TQvProfilerTest, NewMethodDataMakesNameValueLines) {
  vcl::IPtr<IQvProfiler> profiler = vcl::New<TQvProfiler>(u"BO", nullptr);
  const vcl::String names[] = {u"x", u"y", u"z", u"big"};
  const vcl::String text = u"abc";
  // The four values cover the kinds with a text form: true becomes 1, and -9000000000 needs more
  // than 32 bits. Every line ends with a line break, the last one included.
  const vcl::TVarRec values[] = {5, true, text, int64_t(-9000000000)};
  auto md = profiler->NewMethodData(names, values);
  ASSERT_TRUE(md);
  EXPECT_EQ(md->GetText(), u"x=5\r\ny=1\r\nz=abc\r\nbig=-9000000000\r\n");
  // No names: no method data, whatever values are given.
  EXPECT_FALSE(profiler->NewMethodData({}, values));
  // A value without a text form is refused with its kind's number.
  const vcl::TVarRec floats[] = {1.5};
  try {
    // The names are cut to one so that the counts agree and the refusal can come from the kind of
    // the value alone.
    profiler->NewMethodData(std::span(names, 1), floats);
    ADD_FAILURE() << "accepted a float";
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().substr(0, 2), u"3 ");
  }
  // Four names against one value: unequal counts are refused with an argument error.
  EXPECT_THROW(profiler->NewMethodData(names, std::span(values, 1)), vcl::EArgumentException);
}

}  // namespace
}  // namespace profiler
