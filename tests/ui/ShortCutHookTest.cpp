// The application's short-cut hook: it sees every key press before the focused control, and a key
// it takes reaches no control.
#include <gtest/gtest.h>

#include <vector>

#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"
#include "ui/StdCtrls.h"

namespace vcl::shortcuthooktest {
namespace {

// Global because the hook is a plain function and has no object to keep its record in.
std::vector<Word> gSeen;
bool TakeF12(TMsg& AMsg) {
  // Recorded before the decision, so keys that are let through are listed too.
  gSeen.push_back(static_cast<Word>(AMsg.wParam));
  return AMsg.wParam == VK_F12 && (KeyDataToShiftState(AMsg.lParam) & ssCtrl);
}

struct TKeys {
  std::vector<Word> down;
  void KeyDown(TObject*, Word& Key, TShiftState) { down.push_back(Key); }
};

TEST(ShortCutHook, SeesEveryKeyFirstAndATakenKeyReachesNoControl) {
  THeadlessWindowSystem ws;
  TScopedWindowSystem installed(&ws);
  auto* form = new TForm(nullptr);
  form->SetBounds(0, 0, 200, 100);
  auto* edit = new TEdit(form);
  edit->SetParent(form);
  TKeys keys;
  edit->OnKeyDown = TKeyEvent(&keys, &TKeys::KeyDown);
  form->Show();
  Application()->ProcessMessages();
  edit->SetFocus();
  gSeen.clear();
  const TShortCutHook previous = SetShortCutHook(&TakeF12);
  ws.PressKey(VK_F4, ssCtrl);
  ws.PressKey(VK_F12, ssCtrl);
  ws.PressKey(VK_F12);
  Application()->ProcessMessages();
  // A press with ssCtrl also sends VK_CONTROL down first, so three presses make five entries.
  EXPECT_EQ(gSeen, (std::vector<Word>{VK_CONTROL, VK_F4, VK_CONTROL, VK_F12, VK_F12})) << "key downs only, each once";
  EXPECT_EQ(keys.down, (std::vector<Word>{VK_CONTROL, VK_F4, VK_CONTROL, VK_F12})) << "Ctrl+F12 was taken";
  // Setting a hook returns the one it replaces, so this checks that ours was still installed and
  // puts the earlier one back for later tests.
  EXPECT_EQ(SetShortCutHook(previous), &TakeF12);
  form->Free();
}

}  // namespace
}  // namespace vcl::shortcuthooktest
