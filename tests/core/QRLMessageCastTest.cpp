/*
 * Key and mouse input injected into a headless window system travels through the message loop to a
 * focused control, whose window procedure reads each message through the QRLMessageCast views and
 * records what it saw. The parameterized test compares that record with the fields each input
 * should produce. A last test hands the control a message directly, to check that writes through
 * the key view land in the message itself.
 */
#include "core/QRLMessageCast.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

using namespace vcl;
using core::QRLMessageCast;

namespace {

/// What a key or mouse message read through its view: every field of the view.
struct TSeen {
  Cardinal Msg;
  // Key messages leave Keys and the position at 0, and mouse messages leave CharCode and KeyData
  // at 0, so the one defaulted comparison serves both sorts.
  Word CharCode;   // key messages
  Integer KeyData;
  Integer Keys;    // mouse messages
  SmallInt XPos, YPos;
  bool operator==(const TSeen&) const = default;
};

// Lets a failed comparison print the fields. The stream returns to decimal before the position
// because in hex a negative SmallInt such as -3 would print as fffd.
std::ostream& operator<<(std::ostream& AOut, const TSeen& AS) {
  return AOut << "msg " << std::hex << AS.Msg << " char " << AS.CharCode << " data " << AS.KeyData << " keys "
              << AS.Keys << std::dec << " pos " << AS.XPos << "," << AS.YPos;
}

/// A windowed control that reads each key and mouse message it receives through its view.
class TViewer : public TCustomControl {
  VCL_CLASS(TViewer, TCustomControl)
 public:
  using TCustomControl::TCustomControl;
  std::vector<TSeen> Seen;
  /// Answers a WM_KEYDOWN of VK_RETURN through the key view with 77 and clears the key code.
  void WndProc(TMessage& AMessage) override {
    // The key range also covers the character and WM_SYSKEY messages, so typed text and Alt
    // combinations go through the same view.
    if (AMessage.Msg >= WM_KEYFIRST && AMessage.Msg <= WM_KEYLAST) {
      core::TWMKey key = QRLMessageCast::MsgToTWMKey(&AMessage);
      Seen.push_back({key.Msg(), key.CharCode(), key.KeyData(), 0, 0, 0});
      if (key.Msg() == WM_KEYDOWN && key.CharCode() == VK_RETURN) {
        // The entry was recorded above with the key code still in place. Returning here skips the
        // inherited handling, so the cleared code and the result reach the sender unchanged.
        key.SetCharCode(0);
        key.SetResult(77);
        return;
      }
    } else if (AMessage.Msg >= WM_MOUSEFIRST && AMessage.Msg <= WM_MOUSELAST && AMessage.Msg != WM_MOUSEWHEEL) {
      // The wheel message is kept out of this view because in Win32 its WParam also packs the
      // wheel delta and its position is in screen coordinates.
      core::TWMMouse mouse = QRLMessageCast::MsgToTWMMouse(&AMessage);
      EXPECT_EQ(mouse.Pos().x, mouse.XPos());
      EXPECT_EQ(mouse.Pos().y, mouse.YPos());
      Seen.push_back({mouse.Msg(), 0, 0, mouse.Keys(), mouse.XPos(), mouse.YPos()});
    }
    TCustomControl::WndProc(AMessage);
  }
};

struct TInputCase {
  const char* Name;
  std::function<void(THeadlessWindowSystem&, HWND)> Input;
  std::vector<TSeen> Expected;
};
void PrintTo(const TInputCase& AC, std::ostream* AOut) { *AOut << AC.Name; }

class MessageCast : public ::testing::TestWithParam<TInputCase> {
 protected:
  // Focus is what brings the injected keys to the viewer. The messages caused by showing and
  // focusing are pumped and then dropped, so a test sees only its own input.
  void SetUp() override {
    FForm = new TForm(nullptr);
    FForm->SetBounds(100, 100, 316, 239);
    FViewer = new TViewer(FForm);
    FViewer->SetBounds(10, 20, 100, 50);
    FViewer->SetParent(FForm);
    FForm->Show();
    FViewer->SetFocus();
    Application()->ProcessMessages();
    FViewer->Seen.clear();
  }
  // Runs before the fixture's members are destroyed, so the form goes while the window system is
  // still installed.
  void TearDown() override {
    FForm->Free();
    Application()->ProcessMessages();
  }
  THeadlessWindowSystem FWs;
  TScopedWindowSystem FInstalled{&FWs};
  TForm* FForm = nullptr;
  TViewer* FViewer = nullptr;
};

// In the Win32 key data the low word is the repeat count, here 1. Bits 30 and 31 mark a key that
// was down and is now released, and bit 29 marks Alt held: 0xE0000001 has all three.
const Integer kReleased = static_cast<Integer>(0xC0000001u);
const Integer kAlt = 0x20000001, kAltReleased = static_cast<Integer>(0xE0000001u);

const TInputCase kInputCases[] = {
    {"KeyPressAndRelease", [](THeadlessWindowSystem& AWs, HWND) { AWs.PressKey('A'); },
     {{WM_KEYDOWN, 'A', 1, 0, 0, 0}, {WM_KEYUP, 'A', kReleased, 0, 0, 0}}},
    {"TypedCharacter", [](THeadlessWindowSystem& AWs, HWND) { AWs.TypeText(u"č"); },
     {{WM_CHAR, u'č', 1, 0, 0, 0}}},
    {"KeyWithAlt",
     [](THeadlessWindowSystem& AWs, HWND) {
       AWs.KeyDown(VK_MENU, ssAlt);
       AWs.KeyDown(VK_F4, ssAlt);
       AWs.KeyUp(VK_F4, ssAlt);
     },
     {{WM_SYSKEYDOWN, VK_MENU, kAlt, 0, 0, 0},
      {WM_SYSKEYDOWN, VK_F4, kAlt, 0, 0, 0},
      {WM_SYSKEYUP, VK_F4, kAltReleased, 0, 0, 0}}},
    {"RightPressWithCtrl",
     [](THeadlessWindowSystem& AWs, HWND AH) {
       AWs.MouseDown(AH, {5, 7}, mbRight, ssCtrl | ssRight);
       // The released button is no longer in the shift state, so Keys falls from MK_RBUTTON |
       // MK_CONTROL to MK_CONTROL alone.
       AWs.MouseUp(AH, {6, 8}, mbRight, ssCtrl);
     },
     {{WM_RBUTTONDOWN, 0, 0, static_cast<Integer>(MK_RBUTTON | MK_CONTROL), 5, 7},
      {WM_RBUTTONUP, 0, 0, static_cast<Integer>(MK_CONTROL), 6, 8}}},
    // The control holds the mouse while the left button is down: a move out to the left and above
    // it comes with negative coordinates.
    {"DragOutOfTheControl",
     [](THeadlessWindowSystem& AWs, HWND AH) {
       AWs.MouseDown(AH, {40, 30}, mbLeft, ssShift | ssLeft);
       // Coordinates travel as 16-bit halves, so they must be read as signed: unsigned, -3 and -12
       // would come out as 65533 and 65524.
       AWs.MouseMove(AH, {-3, -12}, ssShift | ssLeft);
       AWs.MouseUp(AH, {-3, -12}, mbLeft, ssShift);
     },
     {{WM_LBUTTONDOWN, 0, 0, static_cast<Integer>(MK_LBUTTON | MK_SHIFT), 40, 30},
      {WM_MOUSEMOVE, 0, 0, static_cast<Integer>(MK_LBUTTON | MK_SHIFT), -3, -12},
      {WM_LBUTTONUP, 0, 0, static_cast<Integer>(MK_SHIFT), -3, -12}}},
};

TEST_P(MessageCast, TheViewReadsEveryFieldOfTheMessageTheWindowLayerMakes) {
  GetParam().Input(FWs, FViewer->Handle());
  Application()->ProcessMessages();
  std::vector<TSeen> seen;
  // Only moves without any key flag are dropped; the drag's move carries MK_LBUTTON | MK_SHIFT and
  // stays in the comparison.
  for (const TSeen& s : FViewer->Seen)
    if (s.Msg != WM_MOUSEMOVE || s.Keys != 0) seen.push_back(s);  // the move that brings the mouse in
  EXPECT_EQ(seen, GetParam().Expected);
}

// The case name becomes part of the test name, so it must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Input, MessageCast, ::testing::ValuesIn(kInputCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

TEST_F(MessageCast, WritesThroughTheKeyViewReachTheMessage) {
  // WParam starts as 0xABCD000D and must end as 0xABCD0000: the view may overwrite only the low
  // word, which holds the key code.
  TMessage m{WM_KEYDOWN, (WPARAM{0xABCD} << 16) | VK_RETURN, 1, 0};
  FViewer->WindowProc(m);
  EXPECT_EQ(m.Result, 77);
  EXPECT_EQ(m.WParam, WPARAM{0xABCD} << 16);  // the key code cleared, the rest of WParam kept
  EXPECT_EQ(FViewer->Perform(WM_KEYDOWN, VK_RETURN, 1), 77);
}

}  // namespace
