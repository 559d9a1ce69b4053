// The monkey: seeded random sequences of real input (typed text, keys, clicks, drags, the wheel,
// resizing, focus moves, hiding, closing and freeing the form) sent through the headless window
// system to one kind of window, with the checks a user relies on after every step. A failing
// sequence is cut down to its shortest failing form and printed as readable steps and as test code.
//
// A kind of window is one file, monkey/<name>_monkey.cpp, that defines
//   const monkey::TKind& MonkeyKind_<name>();
// (cmake/Monkey.cmake finds the files and lists the kinds for the program `monkey`). The kind makes
// a scene: the form over its data (made again when a sequence freed it), the control the clicks aim
// at, a second control that takes the focus, and the checks after each step:
//
//   class TMyScene : public monkey::TScene {
//     void Open() override { ...make and show the form...; SetForm(form); }
//     vcl::TControl* Target() override { return FGrid; }
//     vcl::TWinControl* Other() override { return FEdit; }
//     void Check(const monkey::TStep& AStep, monkey::TSession& ASession) override {
//       if (...) ASession.Fail("cursor", "the grid's row 3 is not the dataset's record");
//     }
//   };
//   const monkey::TKind& MonkeyKind_mine() {
//     static const monkey::TKind kind{"mine", "what it drives",
//                                     [](uint64_t ASeed) { return std::make_unique<TMyScene>(); }};
//     return kind;
//   }
//
// Exceptions that reach the message loop are faults, except those the window raises on purpose to
// refuse input (TScene::IsRefusal: a silent abort, a text that is no value of the field's type, a
// value outside a field's range, a required field left empty).
#pragma once

#include <cstdint>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "ui/Forms.h"

namespace vcl {
class THeadlessWindowSystem;
class TListItem;
class TListView;
}  // namespace vcl

namespace monkey {

using vcl::Integer;
using vcl::String;

/// What one step does.
enum class TAction : uint8_t {
  Type,         ///< Text typed into the focused window
  Key,          ///< Key pressed and released with Shift held
  Click,        ///< Button pressed and released at From
  DoubleClick,  ///< two left clicks at From, 50 ms apart
  Drag,         ///< Button down at From, three moves, up at To
  Wheel,        ///< Amount notches of the wheel at From
  Resize,       ///< the user sizes the form's client area to To (width, height)
  FocusOther,   ///< a click on the scene's other control
  Hide,         ///< the program hides the form
  Show,         ///< the program shows the form
  Close,        ///< the user closes the form (its close button)
  Release,      ///< the program releases the form (freed by a posted message)
  Free,         ///< the program frees the form at once
  Open,         ///< the program makes the form again (after it was freed)
  Wait,         ///< Amount milliseconds pass
};

struct TStep {
  TAction Action = TAction::Wait;
  vcl::Word Key = 0;
  vcl::TShiftState Shift = 0;
  vcl::TMouseButton Button = vcl::mbLeft;
  /// Points in the form's client coordinates; To of a Resize is the new client size.
  vcl::TPoint From, To;
  Integer Amount = 0;
  String Text;
  /// The modal result every message box and dialog that this step raises is answered with.
  Integer Answer = vcl::mrYes;
  /// The input stays queued: the next step comes before it is delivered (and no check runs).
  bool Queued = false;
  /// Draws the input sent to the dialogs the step opens, where the scene drives them
  /// (TScene::DrivesDialogs); fixed with the step, so a cut-down sequence sends the same.
  uint64_t DialogSeed = 0;
};

/// The input a driven dialog gets, one after the other, from ADialogSeed: at most AMax steps of
/// typed text, keys, clicks, double clicks, the wheel and the close button (Click and DoubleClick
/// points in thousandths of the dialog's client width and height).
std::vector<TStep> DialogInput(uint64_t ADialogSeed, Integer AMax);

/// "Key Shift+Down", "Type \"12a\"", "Click (120, 80) right" ...; AAnswered adds the answer given
/// to the message boxes the step raised.
std::string Describe(const TStep& AStep, bool AAnswered = false);
/// The step as test code of a fixture with the window system FWs, the form FOrm, the scripted user
/// interface FUi and Pump().
std::string AsCode(const TStep& AStep, bool AAnswered = false);

/// AText in UTF-8, for what the monkey prints.
std::string Narrow(const String& AText);

/// A fault a check found: Code names its kind (a shorter sequence counts as the same failure only
/// with the same code), Detail says what was seen.
struct TFault {
  std::string Code;
  std::string Detail;
  /// The steps (by index) that raised a message box or dialog, answered with their Answer.
  std::vector<size_t> Answered;
};

class TSession;

/// One kind's window with its data, as a sequence drives it. Made once per sequence.
class TScene {
 public:
  TScene();
  virtual ~TScene();
  /// Makes and shows the form over the scene's data (again after the sequence freed it) and hands
  /// it to SetForm.
  virtual void Open() = 0;
  /// The form, null once freed.
  vcl::TCustomForm* Form() const noexcept;
  /// The control the clicks and drags mostly aim at, and a second focusable control of the form.
  virtual vcl::TControl* Target() = 0;
  virtual vcl::TWinControl* Other() = 0;
  /// Before the step's input is delivered (the model takes what the user sees).
  virtual void BeforeStep(const TStep& AStep, TSession& ASession) {}
  /// After the step's input was handled (never after a queued step): ASession.Fail on a fault.
  virtual void Check(const TStep& AStep, TSession& ASession) = 0;
  /// Whether E, escaped from a handler, is the window refusing input on purpose (shown to the user,
  /// nothing changed) rather than a fault: EAbort, EConvertError (a text that is no value of the
  /// field's type), and the dataset's messages for a value outside a field's range and a required
  /// field left empty.
  virtual bool IsRefusal(const vcl::Exception& E) const;
  /// Whether the dialogs and message boxes that a step opens are real windows, driven by input of
  /// their own (DialogInput of the step's DialogSeed, then Escape, the close button and at last a
  /// cancel), instead of being answered with the step's Answer.
  virtual bool DrivesDialogs() const { return false; }
  /// Where another window of the scene lies over the form at APoint (the form's client
  /// coordinates; a drop-down shown under a control), the window a click there reaches, with APoint
  /// turned into its client coordinates; 0 for the form.
  virtual vcl::HWND WindowOver(vcl::TPoint& APoint) { return 0; }
  /// Before each input sent to a driven dialog: AForm is the topmost modal form. The user giving
  /// up comes as Escape, then Close (its close button), then Release (the program cancels it:
  /// the modal result mrCancel is set).
  virtual void BeforeDialogInput(vcl::TCustomForm* AForm, const TStep& AInput, TSession& ASession) {}
  /// A driven dialog's modal loop ended with AResult (AForm null for a message box, whose form is
  /// gone by then).
  virtual void DialogClosed(vcl::TCustomForm* AForm, Integer AResult, TSession& ASession) {}

 protected:
  /// The scene's form; the scene learns when it is freed. Closing it frees it (OnClose).
  void SetForm(vcl::TCustomForm* AForm);
  /// Frees the form when it is still there. A scene calls it in its own destructor, before the
  /// data its form shows goes.
  void FreeForm();
  /// A new form of client area 520 x 340 at (100, 100), not yet shown: the size the scenes lay
  /// their controls out for.
  static vcl::TForm* NewForm();

 private:
  class TWatcher;
  std::unique_ptr<TWatcher> FWatcher;
};

/// The application context that the platform's windows ask for their services, for the scene's
/// life: a scene names it as its first (private) base, so that it comes before the scene's form and
/// goes after it. A scene that needs more units derives its own from this one.
struct TAppContextUnit {
  TAppContextUnit();
  ~TAppContextUnit();
  TAppContextUnit(const TAppContextUnit&) = delete;
  TAppContextUnit& operator=(const TAppContextUnit&) = delete;
};

/// A tree (the target) at the form's left beside a list view (owner data, the other control) of the
/// children of the tree's current node: what the scenes of the tree controls share. Open makes the
/// form (NewForm), the tree on it, then PlaceTree, the tree's own settings, PlaceList and ShowForm.
/// The scene's destructor calls FreeForm (the form's last events reach the scene's handlers).
class TTreeBesideListScene : private TAppContextUnit, public TScene {
 public:
  vcl::TControl* Target() override;
  vcl::TWinControl* Other() override;

 protected:
  /// ATree on AForm at its left, ATreeWidth wide, anchored to the form's left, top and bottom.
  void PlaceTree(vcl::TForm* AForm, vcl::TWinControl* ATree, Integer ATreeWidth);
  /// The list view (FList) beside the tree, filling the rest of AForm, with columns of the titles
  /// and widths AColumns; its rows come from ListData, a double click goes to ListDblClick.
  void PlaceList(vcl::TForm* AForm, std::initializer_list<std::pair<String, Integer>> AColumns);
  /// Hands AForm to SetForm, shows it and focuses the tree.
  void ShowForm(vcl::TForm* AForm);
  /// The number of children of the tree's current node (0 when there is none).
  virtual Integer CurrentChildCount() = 0;
  virtual void ListData(vcl::TObject* Sender, vcl::TListItem* AItem) = 0;
  virtual void ListDblClick(vcl::TObject* Sender) = 0;
  /// The list shows the current node's children anew, no row current.
  void ShowChildren();
  /// Fails (ACode) when the list holds other than as many rows as the current node, ANodeName,
  /// has children.
  void CheckListRows(TSession& ASession, const char* ACode, const std::string& ANodeName);

  vcl::TListView* FList = nullptr;

 private:
  vcl::TWinControl* FTreeControl = nullptr;
  Integer FTreeWidth = 0;
};

/// How often each action is drawn, relative to the others.
struct TMix {
  Integer Type = 18, Key = 36, Click = 14, DoubleClick = 3, Drag = 4, Wheel = 4, Resize = 2, FocusOther = 2,
          Hide = 1, Show = 1, Close = 1, Release = 1, Free = 1, Wait = 2;
};

struct TKind {
  const char* Name;
  const char* Description;
  /// Makes the scene of a sequence; the seed may choose among variants of the window.
  std::function<std::unique_ptr<TScene>(uint64_t ASeed)> Make;
  TMix Mix{};
  /// Steps of a sequence.
  Integer Steps = 50;
  /// The share in percent of keys drawn from F1-F4, O and S, mostly with Ctrl or Shift, for a
  /// window's short cuts.
  Integer ShortCutKeys = 0;
  /// At most this many inputs for each driven dialog (TScene::DrivesDialogs).
  Integer DialogSteps = 8;
  /// Points of the form (client coordinates) where small parts of the window lie (an edit's
  /// button): this share in percent of the clicks and double clicks lands within 3 pixels of one.
  std::vector<vcl::TPoint> HotSpots{};
  Integer HotSpotShare = 0;
};

/// The kinds of this program (generated from monkey/*_monkey.cpp).
const std::vector<const TKind*>& Kinds();
const TKind* FindKind(const std::string& AName);

/// The sequence of a seed.
std::vector<TStep> Generate(const TKind& AKind, uint64_t ASeed);

/// The run of one sequence: the window system, the scene, the faults.
class TSession {
 public:
  TSession(const TKind& AKind, uint64_t ASeed, vcl::THeadlessWindowSystem& AWs);
  ~TSession();
  TSession(const TSession&) = delete;
  TSession& operator=(const TSession&) = delete;

  /// Runs the steps in a fresh scene; the first fault ends the run. Returns it (Code empty: none)
  /// with the index of the step after which it was seen in AStepIndex.
  TFault Run(const std::vector<TStep>& ASteps, size_t& AStepIndex);
  /// Called by checks after a step: ends the run with this fault.
  [[noreturn]] void Fail(std::string ACode, std::string ADetail);
  /// Called by hooks inside the step's handling (a dataset's post): the run ends with this fault
  /// after the step; the handling goes on.
  void Report(std::string ACode, std::string ADetail);
  vcl::THeadlessWindowSystem& Ws() noexcept { return FWs; }
  TScene& Scene() noexcept { return *FScene; }
  /// The step being run and its number (from 0).
  const TStep& Step() const noexcept { return *FStep; }
  size_t StepIndex() const noexcept { return FIndex; }
  /// Whether a handler refused input during the current step (an exception IsRefusal accepts).
  bool RefusedThisStep() const noexcept { return FRefused; }
  /// The message boxes and dialogs answered during the current step.
  Integer AnswersThisStep() const noexcept { return FAnswers; }
  /// Called by the user-interface double: a box or dialog was answered.
  void CountAnswer() noexcept { ++FAnswers; }
  const TKind& Kind() const noexcept { return FKind; }
  /// Runs AShow, which shows a dialog modally, with the monkey at the dialog as its user (see
  /// TScene::DrivesDialogs): for a scene's own calls of dialogs that do not go through the
  /// user-interface backend. Nested dialogs are driven by the outer one's driver.
  Integer DriveDialog(const std::function<Integer()>& AShow);

 private:
  void Execute(const TStep& AStep);
  void Pump();

  const TKind& FKind;
  uint64_t FSeed;
  vcl::THeadlessWindowSystem& FWs;
  std::unique_ptr<TScene> FScene;
  const TStep* FStep = nullptr;
  size_t FIndex = 0;
  bool FRefused = false;
  Integer FAnswers = 0;
  std::vector<TFault> FEscaped;
  std::vector<size_t> FAnswered;
  /// A dialog is being driven; the dialogs the step FDialogsStep opened so far.
  bool FDriving = false;
  Integer FDialogs = 0;
  size_t FDialogsStep = SIZE_MAX;
};

/// AListener hears the number of every step before it runs (null: nobody).
void SetStepListener(std::function<void(size_t)> AListener);

/// Runs one sequence in this process with a window system of its own; the fault (Code empty: none).
TFault RunSequence(const TKind& AKind, uint64_t ASeed, const std::vector<TStep>& ASteps,
                   size_t* AStepIndex = nullptr);

}  // namespace monkey
