// The system's character-set converter: conversion, where and why it stops, large inputs and the
// reset of a stateful encoding.
#include "os/system/SysCharset.h"

#include <string>

#include <gtest/gtest.h>

namespace {

using os::sys::CharsetConverter;
using TStop = CharsetConverter::TStop;

// Copies the units' memory as bytes, two for each unit, so it equals UTF-16LE on a little-endian
// machine. The explicit length keeps the zero bytes.
std::string Utf16(const std::u16string& AText) {
  return std::string(reinterpret_cast<const char*>(AText.data()), AText.size() * 2);
}

TEST(SysCharset, ConvertsBetweenEncodings) {
  // The target encoding comes first and the source second.
  CharsetConverter toUtf16("UTF-16LE", "CP1250");
  ASSERT_TRUE(toUtf16.IsOpen());
  const std::string bytes = "P\xF8\xEDli\x9A";  // "Příliš" in code page 1250
  const char* in = bytes.data();
  size_t left = bytes.size();
  std::string out = "kept:";
  // Convert moves in and left forward together, so after a full conversion in stands at the end
  // and left is zero.
  EXPECT_EQ(toUtf16.Convert(in, left, out), TStop::Done);
  EXPECT_EQ(left, 0u);
  EXPECT_EQ(in, bytes.data() + bytes.size());
  EXPECT_EQ(out, "kept:" + Utf16(u"Příliš")) << "the result is appended";
}

TEST(SysCharset, AnUnknownEncodingIsNotOpen) {
  EXPECT_FALSE(CharsetConverter("UTF-16LE", "NO-SUCH-ENCODING").IsOpen());
  EXPECT_FALSE(CharsetConverter("NO-SUCH-ENCODING", "UTF-8").IsOpen());
}

struct StopCase {
  const char* Name;
  const char* To;
  const char* From;
  std::string Input;
  TStop Stop;
  // Counted in the source encoding: for MissingInTarget the "a" takes two bytes of UTF-16 input
  // but gives one byte of output.
  size_t ConvertedBytes;  // input taken before the stop
  std::string Output;
};

class SysCharsetStop : public ::testing::TestWithParam<StopCase> {};

// What was converted before the stop is kept. For InvalidSource, five bytes go in, the stop comes
// after two, three are left, and the output holds "ab" as four bytes.
TEST_P(SysCharsetStop, StopsAtTheFirstByteItCannotTake) {
  const StopCase& c = GetParam();
  CharsetConverter converter(c.To, c.From);
  ASSERT_TRUE(converter.IsOpen());
  const char* in = c.Input.data();
  size_t left = c.Input.size();
  std::string out;
  EXPECT_EQ(converter.Convert(in, left, out), c.Stop);
  EXPECT_EQ(static_cast<size_t>(in - c.Input.data()), c.ConvertedBytes);
  EXPECT_EQ(left, c.Input.size() - c.ConvertedBytes);
  EXPECT_EQ(out, c.Output);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SysCharsetStop,
    ::testing::Values(StopCase{"InvalidSource", "UTF-16LE", "UTF-8", "ab\xFF" "cd", TStop::Unconvertible, 2,
                               Utf16(u"ab")},
                      StopCase{"MissingInTarget", "ISO-8859-2", "UTF-16LE", Utf16(u"a€b"), TStop::Unconvertible, 2,
                               "a"},
                      StopCase{"EndsInsideACharacter", "UTF-16LE", "UTF-8", "ab\xC5", TStop::Incomplete, 2,
                               Utf16(u"ab")},
                      StopCase{"Complete", "UTF-16LE", "UTF-8", "a\xC5\xA1", TStop::Done, 3, Utf16(u"aš")}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return std::string(info.param.Name); });

TEST(SysCharset, GrowsTheOutputForLargeInputs) {
  // UTF-8 to UTF-32 takes four bytes per byte, more than the first guess of room.
  CharsetConverter converter("UTF-32LE", "UTF-8");
  const std::string input(100000, 'x');
  const char* in = input.data();
  size_t left = input.size();
  std::string out;
  ASSERT_EQ(converter.Convert(in, left, out), TStop::Done);
  // Stops the test on a wrong size, since substr below throws when its start lies past the end.
  ASSERT_EQ(out.size(), 400000u);
  // The length is given because the literal contains zeros, which would otherwise end it after the
  // x.
  EXPECT_EQ(out.substr(399996), std::string("x\0\0\0", 4));
}

TEST(SysCharset, ResetReturnsAStatefulEncodingToItsStart) {
  CharsetConverter converter("ISO-2022-JP", "UTF-16LE");
  ASSERT_TRUE(converter.IsOpen());
  const std::string input = Utf16(u"日");
  const char* in = input.data();
  size_t left = input.size();
  std::string out;
  ASSERT_EQ(converter.Convert(in, left, out), TStop::Done);
  EXPECT_EQ(out.substr(0, 3), "\x1B$B") << "switched to the Japanese set";
  // Done leaves the output in the Japanese set; the sequence that returns to ASCII is appended
  // only here, so text added without it would be misread.
  converter.Reset(out);
  EXPECT_EQ(out.substr(out.size() - 3), "\x1B(B") << "switched back to ASCII";
}

}  // namespace
