// Test support of the visual layer: a headless window system installed for each test, a form on
// it, and small controls that write what happens to them into one log.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ComponentWatch.h"
#include "base/Utf.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace vcltest {

using vcl::Integer;
using vcl::String;

inline std::string U8(const String& AS) { return vcl::StringToUtf8(AS); }

/// A log of events, written by the recording controls and by event handlers.
struct TEventLog : public vcl::TObject {
  std::vector<std::string> Lines;
  void Add(std::string AS) { Lines.push_back(std::move(AS)); }
  std::string Name(vcl::TObject* AO) { return AO ? U8(static_cast<vcl::TComponent*>(AO)->Name()) : "?"; }
  void Enter(vcl::TObject* AS) { Add("enter " + Name(AS)); }
  void Exit(vcl::TObject* AS) { Add("exit " + Name(AS)); }
  void Click(vcl::TObject* AS) { Add("click " + Name(AS)); }
  void DblClick(vcl::TObject* AS) { Add("dblclick " + Name(AS)); }
  void KeyDown(vcl::TObject* AS, vcl::Word& AKey, vcl::TShiftState) { Add("keydown " + Name(AS) + " " + std::to_string(AKey)); }
  void KeyUp(vcl::TObject* AS, vcl::Word& AKey, vcl::TShiftState) { Add("keyup " + Name(AS) + " " + std::to_string(AKey)); }
  void KeyPress(vcl::TObject* AS, vcl::Char& AKey) { Add("keypress " + Name(AS) + " " + U8(String(1, AKey))); }
  void MouseDown(vcl::TObject* AS, vcl::TMouseButton AB, vcl::TShiftState ASh, Integer AX, Integer AY) {
    Add("down " + Name(AS) + " " + std::to_string(AB) + " " + std::to_string(AX) + "," + std::to_string(AY) +
        ((ASh & vcl::ssDouble) ? " double" : ""));
  }
  void MouseUp(vcl::TObject* AS, vcl::TMouseButton AB, vcl::TShiftState, Integer AX, Integer AY) {
    Add("up " + Name(AS) + " " + std::to_string(AB) + " " + std::to_string(AX) + "," + std::to_string(AY));
  }
  void MouseEnter(vcl::TObject* AS) { Add("mouseenter " + Name(AS)); }
  void MouseLeave(vcl::TObject* AS) { Add("mouseleave " + Name(AS)); }
  void Activate(vcl::TObject* AS) { Add("activate " + Name(AS)); }
  void Deactivate(vcl::TObject* AS) { Add("deactivate " + Name(AS)); }
  void Resize(vcl::TObject* AS) { Add("resize " + Name(AS)); }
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

  void Note(const std::string& AS) {
    if (Log) Log->Add(AS);
  }

 protected:
  void Paint() override {
    ++Paints;
    Note("paint " + U8(Name()));
    Canvas()->Brush()->SetColor(Color());
    Canvas()->FillRect(ClientRect());
  }
  void MouseDown(vcl::TMouseButton B, vcl::TShiftState S, Integer X, Integer Y) override {
    // OnExit or OnEnter may close the form for good, with this probe.
    if (CanFocus() && !vcl::Survives(this, [&] { SetFocus(); })) return;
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
  void SetUp() override { MakeForm(); }
  /// The form of the test, made anew (after a handler freed the last one).
  void MakeForm() {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetName(u"Form");
    FOrm->SetBounds(100, 100, 316, 239);  // frame 8 + 8 wide, 31 + 8 high
  }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    FOrm = nullptr;
    vcl::Application()->CancelHint();
    vcl::Application()->ProcessMessages();
  }
  /// A probe on AParent (the form when null) at the given bounds.
  TProbe* Probe(const char16_t* AName, vcl::TRect ABounds, vcl::TWinControl* AParent = nullptr) {
    auto* p = new TProbe(FOrm, &FLog);
    p->SetName(AName);
    p->SetBoundsRect(ABounds);
    p->SetParent(AParent ? AParent : FOrm);
    return p;
  }
  void Pump() { vcl::Application()->ProcessMessages(); }

  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FInstalled{&FWs};
  TEventLog FLog;
  vcl::TForm* FOrm = nullptr;
};

}  // namespace vcltest
