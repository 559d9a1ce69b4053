// The progress bar: its range keeps the position inside, and it paints the filled part.
#include "ui/ComCtrls.h"

#include <gtest/gtest.h>

#include "ui/VisualTestSupport.h"

namespace {

class ProgressBarTest : public vcltest::VisualTest {};

TEST_F(ProgressBarTest, TheRangeKeepsThePositionInside) {
  vcl::TProgressBar bar(nullptr);
  bar.SetPosition(150);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetMax(40);  // the position comes down with the maximum
  EXPECT_EQ(bar.Position(), 40);
  bar.SetMin(60);  // a minimum above the maximum raises it
  EXPECT_EQ(bar.Max(), 60);
  EXPECT_EQ(bar.Position(), 60);
  bar.SetMax(10);  // a maximum below the minimum lowers it
  EXPECT_EQ(bar.Min(), 10);
  bar.SetMin(0);
  bar.SetMax(100);
  bar.SetStep(30);
  bar.SetPosition(0);
  for (int i = 0; i < 4; ++i) bar.StepIt();
  EXPECT_EQ(bar.Position(), 100);
}

TEST_F(ProgressBarTest, PaintsTheFilledPartInTheHighlightColour) {
  auto* bar = new vcl::TProgressBar(Form);
  bar->SetParent(Form);
  bar->SetBounds(10, 10, 104, 16);
  bar->SetPosition(25);
  Form->Show();
  Pump();
  const vcl::TColorRef highlight = vcl::ColorToRGB(vcl::clHighlight);
  EXPECT_EQ(bar->FilledWidth(), 25);
  EXPECT_EQ(WS.PixelAt(bar->Handle(), {2 + 24, 8}), highlight);
  EXPECT_NE(WS.PixelAt(bar->Handle(), {2 + 25, 8}), highlight);
}

}  // namespace
