// Test support of the visual layer: a headless window system installed for each test, a form on
// it, and small controls that write what happens to them into one log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Utf.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace vcltest {

using vcl::Integer;
using vcl::String;

inline std::string U8(const String& s) { return vcl::StringToUtf8(s); }

/// A log of events, written by the recording controls and by event handlers.
struct TEventLog : public vcl::TObject {
  std::vector<std::string> Lines;
  void Add(std::string s) { Lines.push_back(std::move(s)); }
  std::string Name(vcl::TObject* o) { return o ? U8(static_cast<vcl::TComponent*>(o)->Name()) : "?"; }
  void Enter(vcl::TObject* s) { Add("enter " + Name(s)); }
  void Exit(vcl::TObject* s) { Add("exit " + Name(s)); }
  void Click(vcl::TObject* s) { Add("click " + Name(s)); }
  void DblClick(vcl::TObject* s) { Add("dblclick " + Name(s)); }
  void KeyDown(vcl::TObject* s, vcl::Word& key, vcl::TShiftState) { Add("keydown " + Name(s) + " " + std::to_string(key)); }
  void KeyUp(vcl::TObject* s, vcl::Word& key, vcl::TShiftState) { Add("keyup " + Name(s) + " " + std::to_string(key)); }
  void KeyPress(vcl::TObject* s, vcl::Char& key) { Add("keypress " + Name(s) + " " + U8(String(1, key))); }
  void MouseDown(vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState sh, Integer x, Integer y) {
    Add("down " + Name(s) + " " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y) +
        ((sh & vcl::ssDouble) ? " double" : ""));
  }
  void MouseUp(vcl::TObject* s, vcl::TMouseButton b, vcl::TShiftState, Integer x, Integer y) {
    Add("up " + Name(s) + " " + std::to_string(b) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  void MouseEnter(vcl::TObject* s) { Add("mouseenter " + Name(s)); }
  void MouseLeave(vcl::TObject* s) { Add("mouseleave " + Name(s)); }
  void Activate(vcl::TObject* s) { Add("activate " + Name(s)); }
  void Deactivate(vcl::TObject* s) { Add("deactivate " + Name(s)); }
  void Resize(vcl::TObject* s) { Add("resize " + Name(s)); }
  void Clear() { Lines.clear(); }
};

/// A windowed control that paints its client area in its colour with a frame, keeps a log of the
/// messages it is asked to note, and can be told to consume keys.
class TProbe : public vcl::TCustomControl {
  VCL_CLASS(TProbe, vcl::TCustomControl)
  VCL_MESSAGE_HANDLERS(TProbe, vcl::TCustomControl, {vcl::WM_TIMER, &TProbe::WMTimer},
                       {vcl::WM_VSCROLL, &TProbe::WMVScroll}, {vcl::WM_GETDLGCODE, &TProbe::WMGetDlgCode},
                       {vcl::WM_USER + 1, &TProbe::WMUser1}, {vcl::CM_DIALOGKEY, &TProbe::CMDialogKey})
 public:
  explicit TProbe(vcl::TComponent* AOwner, TEventLog* ALog = nullptr) : vcl::TCustomControl(AOwner), Log(ALog) {
    SetTabStop(true);
  }
  TEventLog* Log;
  vcl::LRESULT DlgCode = 0;
  bool DefaultButton = false;  // answers VK_RETURN through CM_DIALOGKEY
  int Paints = 0;

  void Note(const std::string& s) {
    if (Log) Log->Add(s);
  }

 protected:
  void Paint() override {
    ++Paints;
    Note("paint " + U8(Name()));
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
  void MouseDown(vcl::TMouseButton B, vcl::TShiftState S, Integer X, Integer Y) override {
    if (CanFocus()) SetFocus();
    vcl::TCustomControl::MouseDown(B, S, X, Y);
  }
  void WMTimer(vcl::TMessage& M) { Note("timer " + U8(Name()) + " " + std::to_string(M.WParam)); }
  void WMVScroll(vcl::TMessage& M) { Note("vscroll " + U8(Name()) + " " + std::to_string(vcl::LoWord(M.WParam))); }
  void WMGetDlgCode(vcl::TMessage& M) { M.Result = DlgCode; }
  void WMUser1(vcl::TMessage& M) {
    Note("user1 " + U8(Name()) + " " + std::to_string(M.WParam));
    M.Result = 42;
  }
  void CMDialogKey(vcl::TMessage& M) {
    if (DefaultButton && M.WParam == vcl::VK_RETURN) {
      Note("default " + U8(Name()));
      M.Result = 1;
      return;
    }
    Inherited<vcl::TCustomControl>(M);
  }
};

/// A graphic control filling itself with its colour.
class TSwatch : public vcl::TGraphicControl {
  VCL_CLASS(TSwatch, vcl::TGraphicControl)
 public:
  using vcl::TGraphicControl::TGraphicControl;
  TEventLog* Log = nullptr;

 protected:
  void Paint() override {
    if (Log) Log->Add("paint " + U8(Name()));
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
};

/// Each test: a headless window system and a form of 300 x 200 client pixels at 100, 100.
class VisualTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Form = new vcl::TForm(nullptr);
    Form->SetName(u"Form");
    Form->SetBounds(100, 100, 316, 239);  // frame 8 + 8 wide, 31 + 8 high
  }
  void TearDown() override {
    if (Form) Form->Free();
    Form = nullptr;
    vcl::Application()->CancelHint();
    vcl::Application()->ProcessMessages();
  }
  /// A probe on AParent (the form when null) at the given bounds.
  TProbe* Probe(const char16_t* AName, vcl::TRect ABounds, vcl::TWinControl* AParent = nullptr) {
    auto* p = new TProbe(Form, &Log);
    p->SetName(AName);
    p->SetBoundsRect(ABounds);
    p->SetParent(AParent ? AParent : Form);
    return p;
  }
  void Pump() { vcl::Application()->ProcessMessages(); }

  vcl::THeadlessWindowSystem WS;
  vcl::TScopedWindowSystem Installed{&WS};
  TEventLog Log;
  vcl::TForm* Form = nullptr;
};

}  // namespace vcltest
