// Bevels, splitters and timers of the visual layer.
#include <gtest/gtest.h>

#include "VisualTestSupport.h"
#include "ui/ExtCtrls.h"

namespace {

using vcl::Integer;

class ExtCtrlsTest : public vcltest::VisualTest {};

TEST_F(ExtCtrlsTest, ALoweredBoxIsDarkAtTheTopLeftAndLightAtTheBottomRight) {
  auto* bevel = new vcl::TBevel(Form);
  bevel->SetBounds(20, 20, 40, 30);
  bevel->SetParent(Form);
  Form->Show();
  Pump();
  const vcl::HWND h = Form->Handle();
  const auto at = [&](Integer x, Integer y) { return WS.PixelAt(h, {20 + x, 20 + y}); };
  const vcl::TColorRef shadow = vcl::ColorToRGB(vcl::clBtnShadow), light = vcl::ColorToRGB(vcl::clBtnHighlight);
  EXPECT_EQ(at(0, 10), shadow);
  EXPECT_EQ(at(10, 0), shadow);
  EXPECT_EQ(at(39, 10), light);
  EXPECT_EQ(at(10, 29), light);
  bevel->SetStyle(vcl::bsRaised);
  Pump();
  EXPECT_EQ(at(0, 10), light);
  EXPECT_EQ(at(39, 10), shadow);
  bevel->SetShape(vcl::bsSpacer);
  Pump();
  EXPECT_EQ(at(0, 10), vcl::ColorToRGB(Form->Color()));
}

TEST_F(ExtCtrlsTest, DraggingASplitterResizesTheControlBeforeIt) {
  auto* left = new vcl::TPanel(Form);
  left->SetParent(Form);
  left->SetAlign(vcl::alLeft);
  left->SetWidth(100);
  auto* splitter = new vcl::TSplitter(Form);
  splitter->SetParent(Form);
  splitter->SetLeft(150);  // aligned right after the panel
  auto* client = new vcl::TPanel(Form);
  client->SetParent(Form);
  client->SetAlign(vcl::alClient);
  Form->Show();
  Pump();
  ASSERT_EQ(splitter->Left(), 100);
  EXPECT_EQ(splitter->ResizeControl(), left);
  int moved = 0;
  struct TCounter : vcl::TObject {
    int* N;
    void Moved(vcl::TObject*) { ++*N; }
  } counter;
  counter.N = &moved;
  splitter->OnMoved = {&counter, &TCounter::Moved};
  const vcl::HWND h = Form->Handle();
  WS.MouseDown(h, {101, 50});
  WS.MouseMove(h, {141, 50}, vcl::ssLeft);
  WS.MouseMove(h, {161, 50}, vcl::ssLeft);
  WS.MouseUp(h, {161, 50});
  Pump();
  EXPECT_EQ(left->Width(), 160);
  EXPECT_EQ(splitter->Left(), 160);
  EXPECT_EQ(moved, 1);
  // Never beyond the client control's minimum, and snapped away below half the minimum.
  WS.MouseDown(h, {161, 50});
  WS.MouseMove(h, {400, 50}, vcl::ssLeft);
  WS.MouseUp(h, {400, 50});
  Pump();
  EXPECT_EQ(left->Width(), Form->ClientWidth() - splitter->Width() - splitter->MinSize());
  const Integer x = splitter->Left() + 1;
  WS.MouseDown(h, {x, 50});
  WS.MouseMove(h, {5, 50}, vcl::ssLeft);
  WS.MouseUp(h, {5, 50});
  Pump();
  EXPECT_EQ(left->Width(), 0);
}

TEST_F(ExtCtrlsTest, ATimerFiresWhileEnabledAndStopsWhenDisabledOrFreed) {
  int ticks = 0;
  struct TCounter : vcl::TObject {
    int* N;
    void Tick(vcl::TObject*) { ++*N; }
  } counter;
  counter.N = &ticks;
  const auto pass = [&](int AMilliseconds) {
    for (int i = 0; i < AMilliseconds / 50; ++i) {
      WS.Wait(50);
      Pump();
    }
  };
  auto* timer = new vcl::TTimer(Form);
  timer->SetInterval(100);
  timer->OnTimer = {&counter, &TCounter::Tick};
  pass(350);
  EXPECT_EQ(ticks, 3);
  timer->SetEnabled(false);
  pass(300);
  EXPECT_EQ(ticks, 3);
  timer->SetEnabled(true);
  pass(150);
  EXPECT_EQ(ticks, 4);
  timer->Free();
  pass(300);
  EXPECT_EQ(ticks, 4);
}

}  // namespace
