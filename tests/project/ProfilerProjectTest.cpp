// The profiler's project extension: the key chord that shows the profiler window, as a table.
#include <gtest/gtest.h>

#include "project/ProfilerProject.h"
#include "ui/Messages.h"
#include "ui/WindowSystem.h"

namespace project::profilerprojecttest {
namespace {

// Runs a table of key and shift-state pairs through IsProfilerChord and compares each answer with
// the expected one.
struct TChordCase {
  vcl::Word Key;
  vcl::Word Shift;
  bool Chord;
};

TEST(ProfilerProject, OnlyF12WithCtrlShiftAndAltIsTheProfilersChord) {
  constexpr vcl::Word all = vcl::ssCtrl | vcl::ssShift | vcl::ssAlt;
  // The row with ssLeft shows that further bits in the shift state do not spoil the chord, while
  // leaving out any one of the three modifiers does.
  const TChordCase cases[] = {
      {vcl::VK_F12, all, true},
      {vcl::VK_F12, all | vcl::ssLeft, true},
      {vcl::VK_F12, vcl::ssCtrl | vcl::ssShift, false},
      {vcl::VK_F12, vcl::ssCtrl | vcl::ssAlt, false},
      {vcl::VK_F12, vcl::ssShift | vcl::ssAlt, false},
      {vcl::VK_F4, all, false},
      {vcl::VK_F12, 0, false},
  };
  for (const TChordCase& c : cases)
    EXPECT_EQ(TQvProfilerProject::IsProfilerChord(c.Key, c.Shift), c.Chord) << c.Key << " " << c.Shift;
}

}  // namespace
}  // namespace project::profilerprojecttest
