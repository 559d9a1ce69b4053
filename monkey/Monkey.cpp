// The monkey's sequences and their run in one process: the generator, the steps as input of the
// headless window system, the exception hook and the scripted answers of message boxes.
#include "Monkey.h"

#include <cstdio>
#include <typeinfo>

#include "base/ComponentWatch.h"
#include "base/ScopeGuard.h"
#include "base/Utf.h"
#include "components/WindowedUI.h"
#include "core/HeadlessUI.h"
#include "runtime/QvApplicationContext.h"
#include "ui/HeadlessWindows.h"
#include "ui/ListView.h"
#include "ui/WindowHandles.h"

namespace monkey {

namespace {

/// A thrown check ends the run of a sequence.
struct TStop {};

/// splitmix64: the same numbers for a seed on every compiler and library.
class TRng {
 public:
  // The arithmetic is unsigned and wraps modulo 2^64, so every seed, 0 included, gives a defined
  // starting state.
  explicit TRng(uint64_t ASeed) : FState(ASeed * 0x9E3779B97F4A7C15ull + 0x632BE59BD9B4E019ull) {}
  // The state only moves on by a fixed step; the shifts and multiplications work on the copy z.
  // How many numbers were drawn before is therefore all that decides the next one, and an added or
  // dropped draw changes everything a seed generates after it.
  uint64_t Next() {
    uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  /// A number from 0 to ACount - 1.
  Integer Below(Integer ACount) {
    // A count of 1 or less gives 0 without drawing a number, which also keeps a zero count away
    // from the remainder.
    return ACount <= 1 ? 0 : static_cast<Integer>(Next() % static_cast<uint64_t>(ACount));
  }
  /// A number from ALow to AHigh.
  Integer Between(Integer ALow, Integer AHigh) { return ALow + Below(AHigh - ALow + 1); }
  // Chance(85) holds for the draws 0 to 84. Chance(0) never holds and Chance(100) always does, yet
  // both use up one number.
  bool Chance(Integer APercent) { return Below(100) < APercent; }

 private:
  uint64_t FState;
};

// Name is the key as Describe shows it, Code the C++ expression AsCode writes for it.
struct TKeyName {
  vcl::Word Key;
  const char* Name;
  const char* Code;
};

// Generate and DialogInput pick from this table by index, so a new, removed or moved row changes
// the sequences that existing seeds give.
const TKeyName kKeys[] = {
    {vcl::VK_TAB, "Tab", "vcl::VK_TAB"},
    {vcl::VK_RETURN, "Enter", "vcl::VK_RETURN"},
    {vcl::VK_ESCAPE, "Escape", "vcl::VK_ESCAPE"},
    {vcl::VK_LEFT, "Left", "vcl::VK_LEFT"},
    {vcl::VK_RIGHT, "Right", "vcl::VK_RIGHT"},
    {vcl::VK_UP, "Up", "vcl::VK_UP"},
    {vcl::VK_DOWN, "Down", "vcl::VK_DOWN"},
    {vcl::VK_INSERT, "Insert", "vcl::VK_INSERT"},
    {vcl::VK_DELETE, "Delete", "vcl::VK_DELETE"},
    {vcl::VK_PRIOR, "PageUp", "vcl::VK_PRIOR"},
    {vcl::VK_NEXT, "PageDown", "vcl::VK_NEXT"},
    {vcl::VK_HOME, "Home", "vcl::VK_HOME"},
    {vcl::VK_END, "End", "vcl::VK_END"},
    {vcl::VK_F2, "F2", "vcl::VK_F2"},
    {vcl::VK_BACK, "Backspace", "vcl::VK_BACK"},
    {vcl::VK_SPACE, "Space", "vcl::VK_SPACE"},
    {'A', "A", "'A'"},
    {'C', "C", "'C'"},
    {'V', "V", "'V'"},
};

// The function keys and letters of windows with short cuts of their own (TKind::ShortCutKeys).
const TKeyName kShortCutKeys[] = {
    {vcl::VK_F1, "F1", "vcl::VK_F1"},
    {vcl::VK_F2, "F2", "vcl::VK_F2"},
    {0x72, "F3", "vcl::Word(0x72) /* F3 */"},
    {vcl::VK_F4, "F4", "vcl::VK_F4"},
    {'O', "O", "'O'"},
    {'S', "S", "'S'"},
};

// F2 stands in both tables and is found in the first. A key in neither gives null, and the callers
// then fall back to the key's number.
const TKeyName* KeyName(vcl::Word AKey) {
  for (const TKeyName& k : kKeys)
    if (k.Key == AKey) return &k;
  for (const TKeyName& k : kShortCutKeys)
    if (k.Key == AKey) return &k;
  return nullptr;
}

// The order is fixed whatever way the bits were combined: ssCtrl | ssShift gives "Shift+Ctrl" with
// "+" as the joint, and "vcl::ssShift | vcl::ssCtrl" as code joined by " | ". Without any of the
// three bits the result is empty, which callers test to leave the argument out.
std::string ShiftText(vcl::TShiftState AShift, const char* AJoin, bool ACode) {
  std::string out;
  auto add = [&](vcl::TShiftState ABit, const char* AName, const char* ACodeName) {
    if (!(AShift & ABit)) return;
    if (!out.empty()) out += AJoin;
    out += ACode ? ACodeName : AName;
  };
  add(vcl::ssShift, "Shift", "vcl::ssShift");
  add(vcl::ssCtrl, "Ctrl", "vcl::ssCtrl");
  add(vcl::ssAlt, "Alt", "vcl::ssAlt");
  return out;
}

// Enter with Shift reads "Shift+Enter"; a key without a name, such as 'B', reads "key 66".
std::string KeyText(vcl::Word AKey, vcl::TShiftState AShift) {
  const TKeyName* k = KeyName(AKey);
  std::string name = k ? k->Name : "key " + std::to_string(AKey);
  const std::string shift = ShiftText(AShift, "+", false);
  return shift.empty() ? name : shift + "+" + name;
}

/// The text a real window system delivers with the key, as characters after its press (Enter,
/// Tab, Escape, Backspace, Space, a letter; Ctrl with a letter a control character); empty for
/// keys that type nothing.
String TextOfKey(vcl::Word AKey, vcl::TShiftState AShift) {
  const bool ctrl = (AShift & vcl::ssCtrl) != 0;
  if (AKey >= 'A' && AKey <= 'Z') {
    // The letter's place in the alphabet is its control character: Ctrl+A gives 1, Ctrl+C gives 3
    // and Ctrl+V gives 22.
    if (ctrl) return String(1, static_cast<vcl::Char>(AKey - 'A' + 1));
    return String(1, static_cast<vcl::Char>((AShift & vcl::ssShift) ? AKey : AKey - 'A' + 'a'));
  }
  // Must come after the letters, which do type something with Ctrl; the other keys are taken to
  // type nothing with it.
  if (ctrl) return String();
  switch (AKey) {
    case vcl::VK_RETURN: return u"\r";
    case vcl::VK_TAB: return (AShift & vcl::ssShift) ? String() : String(u"\t");
    case vcl::VK_ESCAPE: return u"\x1b";
    case vcl::VK_BACK: return u"\b";
    case vcl::VK_SPACE: return u" ";
    default: return String();
  }
}

/// A C++ string literal of a key's text.
std::string KeyTextCode(const String& AText) {
  // Characters below 32 without a short escape are written in hex, so Escape becomes \x1b. A hex
  // escape in C++ takes in all hex digits that follow it; that does not matter here because
  // TextOfKey gives one character at most and the closing quote comes next.
  std::string out = "u\"";
  for (const vcl::Char c : AText) {
    if (c == u'\r')
      out += "\\r";
    else if (c == u'\t')
      out += "\\t";
    else if (c == u'\b')
      out += "\\b";
    else if (c < 32) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned>(c));
      out += buf;
    } else
      out += static_cast<char>(c);
  }
  return out + "\"";
}

std::string Point(vcl::TPoint AP) { return "(" + std::to_string(AP.X) + ", " + std::to_string(AP.Y) + ")"; }
std::string PointCode(vcl::TPoint AP) {
  return "{" + std::to_string(AP.X) + ", " + std::to_string(AP.Y) + "}";
}

const char* ButtonName(vcl::TMouseButton AB) {
  return AB == vcl::mbRight ? "right" : AB == vcl::mbMiddle ? "middle" : "left";
}
const char* ButtonCode(vcl::TMouseButton AB) {
  return AB == vcl::mbRight ? "vcl::mbRight" : AB == vcl::mbMiddle ? "vcl::mbMiddle" : "vcl::mbLeft";
}

/// A C++ string literal of AText.
std::string Literal(const String& AText) {
  // Quotes and backslashes get a backslash, and the bytes of other characters are copied as UTF-8.
  // Control characters pass unescaped; the texts AnyText draws hold none.
  std::string out = "u\"";
  for (const char c : Narrow(AText)) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

const char* AnswerName(Integer AAnswer) {
  switch (AAnswer) {
    case vcl::mrNo: return "No";
    case vcl::mrCancel: return "Cancel";
    case vcl::mrOk: return "OK";
    default: return "Yes";
  }
}

}  // namespace

std::string Narrow(const String& AText) { return vcl::StringToUtf8(AText); }

// AAnswered comes from the caller because a step cannot know whether a box appeared; Run collects
// the indexes of such steps in the fault's Answered. A queued Enter with Shift that was answered
// No reads "Key Shift+Enter (left queued), answered No".
std::string Describe(const TStep& AStep, bool AAnswered) {
  std::string out;
  switch (AStep.Action) {
    case TAction::Type: out = "Type \"" + Narrow(AStep.Text) + "\""; break;
    case TAction::Key: out = "Key " + KeyText(AStep.Key, AStep.Shift); break;
    case TAction::Click: {
      const std::string shift = ShiftText(AStep.Shift, "+", false);
      out = "Click " + Point(AStep.From) + " " + ButtonName(AStep.Button) +
            (shift.empty() ? "" : " with " + shift);
      break;
    }
    case TAction::DoubleClick: out = "Double click " + Point(AStep.From); break;
    case TAction::Drag: {
      const std::string shift = ShiftText(AStep.Shift, "+", false);
      out = std::string("Drag ") + ButtonName(AStep.Button) + " " + Point(AStep.From) + " to " +
            Point(AStep.To) + (shift.empty() ? "" : " with " + shift);
      break;
    }
    case TAction::Wheel: {
      const std::string shift = ShiftText(AStep.Shift, "+", false);
      out = "Wheel " + std::to_string(AStep.Amount) + " at " + Point(AStep.From) +
            (shift.empty() ? "" : " with " + shift);
      break;
    }
    case TAction::Resize:
      out = "Resize the form to " + std::to_string(AStep.To.X) + " x " + std::to_string(AStep.To.Y);
      break;
    case TAction::FocusOther: out = "Click the other control"; break;
    case TAction::Hide: out = "Hide the form"; break;
    case TAction::Show: out = "Show the form"; break;
    case TAction::Close: out = "Close the form"; break;
    case TAction::Release: out = "Release the form"; break;
    case TAction::Free: out = "Free the form"; break;
    case TAction::Open: out = "Open the form again"; break;
    case TAction::Wait: out = "Wait " + std::to_string(AStep.Amount) + " ms"; break;
  }
  if (AStep.Queued) out += " (left queued)";
  if (AAnswered) out += std::string(", answered ") + AnswerName(AStep.Answer);
  return out;
}

// Writes the step as statements for a test, with FWs, FUi and FOrm as the names the test is
// expected to have. The input calls follow Execute, so a change to how a step is sent there needs
// its counterpart here.
std::string AsCode(const TStep& AStep, bool AAnswered) {
  const std::string shift = ShiftText(AStep.Shift, " | ", true);
  const std::string form = "FOrm->Handle()";
  std::string out =
      AAnswered ? std::string("FUi.AnswerNext(vcl::mr") + AnswerName(AStep.Answer) + ");  // each box\n" : "";
  switch (AStep.Action) {
    case TAction::Type: out += "FWs.TypeText(" + Literal(AStep.Text) + ");"; break;
    case TAction::Key: {
      const TKeyName* k = KeyName(AStep.Key);
      const std::string args =
          std::string(k ? k->Code : std::to_string(AStep.Key)) + (shift.empty() ? "" : ", " + shift);
      const String text = TextOfKey(AStep.Key, AStep.Shift);
      // Keys that type nothing need only a press. For the others the text goes between key down
      // and key up, the same order in which Execute sends it.
      if (text.empty())
        out += "FWs.PressKey(" + args + ");";
      else
        out +=
            "FWs.KeyDown(" + args + ");\nFWs.TypeText(" + KeyTextCode(text) + ");\nFWs.KeyUp(" + args + ");";
      break;
    }
    case TAction::Click:
      out += "FWs.MouseMove(" + form + ", " + PointCode(AStep.From) + ");\nFWs.MouseDown(" + form + ", " +
             PointCode(AStep.From) + ", " + ButtonCode(AStep.Button) + (shift.empty() ? "" : ", " + shift) +
             ");\nFWs.MouseUp(" + form + ", " + PointCode(AStep.From) + ", " + ButtonCode(AStep.Button) +
             (shift.empty() ? "" : ", " + shift) + ");";
      break;
    case TAction::DoubleClick: out += "FWs.DoubleClick(" + form + ", " + PointCode(AStep.From) + ");"; break;
    case TAction::Drag:
      out += "FWs.MouseDown(" + form + ", " + PointCode(AStep.From) + ", " + ButtonCode(AStep.Button) +
             (shift.empty() ? "" : ", " + shift) + ");\n// three moves\nFWs.MouseUp(" + form + ", " +
             PointCode(AStep.To) + ", " + ButtonCode(AStep.Button) + (shift.empty() ? "" : ", " + shift) +
             ");";
      break;
    case TAction::Wheel:
      out += "FWs.Wheel(" + form + ", " + PointCode(AStep.From) + ", " + std::to_string(AStep.Amount) +
             (shift.empty() ? "" : ", " + shift) + ");";
      break;
    case TAction::Resize:
      out += "FWs.ResizeByUser(" + form + ", {" + std::to_string(AStep.To.X) + ", " +
             std::to_string(AStep.To.Y) + "});";
      break;
    case TAction::FocusOther: out += "FWs.Click(<other control>->Handle(), {2, 2});"; break;
    case TAction::Hide: out += "FOrm->Hide();"; break;
    case TAction::Show: out += "FOrm->Show();"; break;
    case TAction::Close: out += "FWs.RequestClose(" + form + ");"; break;
    case TAction::Release: out += "FOrm->Release();"; break;
    case TAction::Free: out += "FOrm->Free();  // FOrm = nullptr"; break;
    case TAction::Open: out += "// make and show the form again"; break;
    case TAction::Wait: out += "FWs.Wait(" + std::to_string(AStep.Amount) + ");"; break;
  }
  // A queued step gets no pump, just as Run goes on to the next step without processing its input.
  if (!AStep.Queued) out += "\nPump();";
  return out;
}

// ---- the scene ----------------------------------------------------------------------------------

/// Hears the form go away.
class TScene::TWatcher : public vcl::TComponent {
 public:
  vcl::TCustomForm* Form = nullptr;
  // Follows one form at a time: the notification of the form before is given back first, and null
  // just stops watching. OnClose of the new form is taken over here, so a handler a scene set
  // before SetForm is lost.
  void Watch(vcl::TCustomForm* AForm) {
    if (Form) Form->RemoveFreeNotification(this);
    Form = AForm;
    if (Form) {
      Form->FreeNotification(this);
      Form->OnClose = vcl::TCloseEvent(this, &TWatcher::Closing);
    }
  }
  /// A window of the application that goes when the user closes it.
  void Closing(vcl::TObject* Sender, vcl::TCloseAction& Action) { Action = vcl::caFree; }

 protected:
  // Clearing the pointer is what makes TScene::Form() null after any way the form can end, whether
  // freed by a step, by its own closing or by a dialog's code. Scenes rely on it before they touch
  // the controls they keep pointers to.
  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override {
    vcl::TComponent::Notification(AComponent, Operation);
    if (Operation == vcl::opRemove && AComponent == Form) Form = nullptr;
  }
};

TScene::TScene() = default;

// Members of a derived scene are already destroyed when this runs. A scene whose form uses such
// members has to call FreeForm in its own destructor, as TDataGridScene does; the call here then
// finds no form.
TScene::~TScene() { FreeForm(); }

vcl::TCustomForm* TScene::Form() const noexcept { return FWatcher ? FWatcher->Form : nullptr; }

void TScene::SetForm(vcl::TCustomForm* AForm) {
  if (!FWatcher) FWatcher = std::make_unique<TWatcher>();
  FWatcher->Watch(AForm);
}

// The form has no owner, so it lives until a step, its closing or FreeForm ends it. The client
// size is set last and overrides the size in the bounds; it must agree with kClientWidth and
// kClientHeight, from which the generator draws its points.
vcl::TForm* TScene::NewForm() {
  auto* form = new vcl::TForm(nullptr);
  form->SetBounds(100, 100, 300, 200);
  form->SetClientSize(520, 340);
  return form;
}

void TScene::FreeForm() {
  if (vcl::TCustomForm* f = Form()) f->Free();
}

// Tells an expected refusal of the user's input from a fault. Class names are compared exactly, so
// a descendant with a name of its own is no refusal. A database error counts only with one of the
// three message texts, which ties this to their English wording; any other database error ends the
// run as a fault.
bool TScene::IsRefusal(const vcl::Exception& E) const {
  const String name = E.ClassName();
  if (name == u"EAbort" || name == u"EConvertError") return true;
  if (name != u"EDatabaseError") return false;
  const String& m = E.Message();
  return m.find(u"is not a valid value for field") != String::npos ||
         m.find(u"is not a valid boolean value for field") != String::npos ||
         m.find(u"must have a value") != String::npos;
}

TAppContextUnit::TAppContextUnit() { qrl::InitializeAppContextUnit(); }

TAppContextUnit::~TAppContextUnit() { qrl::FinalizeAppContextUnit(); }

// ---- a tree beside a list -----------------------------------------------------------------------

vcl::TControl* TTreeBesideListScene::Target() { return Form() ? FTreeControl : nullptr; }

vcl::TWinControl* TTreeBesideListScene::Other() { return Form() ? FList : nullptr; }

// Has to be called before PlaceList, which places the list by the width remembered here. The top
// of 28 and height of 312 fill the client height of 340 below a strip for other controls.
void TTreeBesideListScene::PlaceTree(vcl::TForm* AForm, vcl::TWinControl* ATree, Integer ATreeWidth) {
  FTreeControl = ATree;
  FTreeWidth = ATreeWidth;
  ATree->SetParent(AForm);
  ATree->SetBounds(0, 28, ATreeWidth, 312);
  ATree->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akBottom);
}

void TTreeBesideListScene::PlaceList(vcl::TForm* AForm, std::initializer_list<std::pair<String, Integer>> AColumns) {
  // With a tree 200 wide the list starts at 204 and, in a client width of 520, is 316 wide.
  const Integer left = FTreeWidth + 4;
  FList = new vcl::TListView(AForm);
  FList->SetParent(AForm);
  FList->SetBounds(left, 28, AForm->ClientWidth() - left, 312);
  // The list is anchored on the right and the tree is not, so a wider or narrower form changes
  // only the list's width.
  FList->SetAnchors(vcl::akLeft | vcl::akTop | vcl::akRight | vcl::akBottom);
  for (const auto& [title, width] : AColumns) FList->AddColumn(title, width);
  FList->OnData = {this, &TTreeBesideListScene::ListData};
  FList->OnDblClick = {this, &TTreeBesideListScene::ListDblClick};
}

// SetForm comes first so that the form is already watched, and Target() and Other() already
// answer, while showing it runs event code. The focus is set last because a control can take it
// only once its form is visible.
void TTreeBesideListScene::ShowForm(vcl::TForm* AForm) {
  SetForm(AForm);
  AForm->Show();
  FTreeControl->SetFocus();
}

void TTreeBesideListScene::ShowChildren() {
  FList->SetItemCount(CurrentChildCount());
  // Drops the selection, which would otherwise be an index from the children of the node shown
  // before.
  FList->SetItemIndex(-1);
}

// Compares the list with the scene's own count of the current node's children. A difference ends
// the run, since Fail does not return.
void TTreeBesideListScene::CheckListRows(TSession& ASession, const char* ACode, const std::string& ANodeName) {
  const Integer want = CurrentChildCount();
  if (FList->ItemCount() != want)
    ASession.Fail(ACode, "the list holds " + std::to_string(FList->ItemCount()) + " rows, " + ANodeName + " has " +
                             std::to_string(want) + " children");
}

// ---- generating ---------------------------------------------------------------------------------

namespace {

/// The form's client area every scene makes, and the part of it where its target lies.
constexpr Integer kClientWidth = 520, kClientHeight = 340, kTargetTop = 28;

vcl::TPoint AnyPoint(TRng& R) {
  // Mostly on the target, sometimes anywhere on the form, now and then just off its edges.
  if (R.Chance(85)) return {R.Below(kClientWidth), kTargetTop + R.Below(kClientHeight - kTargetTop)};
  // Of the 15% left, 80% fall anywhere on the form, which is 12% of all points, and 3% may lie up
  // to 10 pixels outside. The braces matter: a braced list is evaluated from left to right, so x
  // is drawn before y on every compiler.
  if (R.Chance(80)) return {R.Below(kClientWidth), R.Below(kClientHeight)};
  return {R.Between(-10, kClientWidth + 10), R.Between(-10, kClientHeight + 10)};
}

// One draw decides: 50% no modifier, 18% Shift, 14% Ctrl, 6% Alt, 6% Ctrl with Shift, 3% Alt with
// Ctrl and 3% Alt with Shift.
vcl::TShiftState AnyShift(TRng& R) {
  const Integer n = R.Below(100);
  if (n < 50) return 0;
  if (n < 68) return vcl::ssShift;
  if (n < 82) return vcl::ssCtrl;
  if (n < 88) return vcl::ssAlt;
  if (n < 94) return vcl::ssCtrl | vcl::ssShift;
  if (n < 97) return vcl::ssAlt | vcl::ssCtrl;
  return vcl::ssAlt | vcl::ssShift;
}

String AnyText(TRng& R) {
  // Each digit stands here four times, so numbers, which most fields accept, come up often beside
  // separators, letters and accented characters.
  static const char16_t kChars[] = u"0123456789012345678901234567890123456789,.,.- -:/abcxyzTtAnoNeáčřŽ";
  // Leaves out the terminating null, which sizeof counts and which must not end up in a typed
  // text.
  const Integer n = static_cast<Integer>(sizeof(kChars) / sizeof(kChars[0])) - 1;
  String out;
  for (Integer i = R.Between(1, 5); i > 0; --i) out += kChars[R.Below(n)];
  return out;
}

// A kind without hot spots falls back to any point. Otherwise one spot is drawn and moved by up to
// 3 pixels each way, so that its edges are hit as well as its middle.
vcl::TPoint HotSpot(const TKind& AKind, TRng& R) {
  if (AKind.HotSpots.empty()) return AnyPoint(R);
  const vcl::TPoint p = AKind.HotSpots[static_cast<size_t>(R.Below(static_cast<Integer>(AKind.HotSpots.size())))];
  return {p.X + R.Between(-3, 3), p.Y + R.Between(-3, 3)};
}

}  // namespace

// The steps depend on nothing but the kind and the seed, so a failing run can be generated again.
// Each draw moves the generator on, which makes the order and number of draws in this loop part of
// what a seed means.
std::vector<TStep> Generate(const TKind& AKind, uint64_t ASeed) {
  TRng r(ASeed);
  const TMix& m = AKind.Mix;
  // The weights and the actions below are matched by position, so an entry added to one needs its
  // partner at the same place in the other. Open is in neither: it is chosen only after the form
  // has gone.
  const Integer weights[] = {m.Type,       m.Key,  m.Click, m.DoubleClick, m.Drag,    m.Wheel, m.Resize,
                             m.FocusOther, m.Hide, m.Show,  m.Close,       m.Release, m.Free,  m.Wait};
  const TAction actions[] = {TAction::Type, TAction::Key,   TAction::Click,  TAction::DoubleClick,
                             TAction::Drag, TAction::Wheel, TAction::Resize, TAction::FocusOther,
                             TAction::Hide, TAction::Show,  TAction::Close,  TAction::Release,
                             TAction::Free, TAction::Wait};
  Integer total = 0;
  for (Integer w : weights) total += w;
  std::vector<TStep> steps;
  bool gone = false;
  while (static_cast<Integer>(steps.size()) < AKind.Steps) {
    TStep s;
    const Integer n = r.Below(total);
    Integer acc = 0;
    size_t a = 0;
    // Picks the action whose share of the running sum holds n: with weights 10 for Type and 20 for
    // Key, n = 12 passes the sum 10 and stops at 30, giving Key. The loop ends on the last entry
    // without testing it, so Wait takes what remains, and every step if all weights are 0.
    for (; a + 1 < std::size(weights); ++a) {
      acc += weights[a];
      if (n < acc) break;
    }
    s.Action = actions[a];
    // After the form has gone, four of five steps reopen it; the rest stay as drawn, so that input
    // and calls without a form are tried too. The chance is drawn only while the form is gone.
    if (gone && r.Chance(80)) s.Action = TAction::Open;
    switch (s.Action) {
      case TAction::Type: s.Text = AnyText(r); break;
      case TAction::Key: {
        if (AKind.ShortCutKeys > 0 && r.Chance(AKind.ShortCutKeys)) {
          // Short cuts are mostly Ctrl or Shift with the key.
          s.Key = kShortCutKeys[r.Below(static_cast<Integer>(std::size(kShortCutKeys)))].Key;
          // In all 50% Ctrl, 20% Shift and 30% any combination, none included.
          s.Shift = r.Chance(50) ? vcl::ssCtrl : r.Chance(40) ? vcl::ssShift : AnyShift(r);
          break;
        }
        s.Key = kKeys[r.Below(static_cast<Integer>(std::size(kKeys)))].Key;
        s.Shift = AnyShift(r);
        break;
      }
      case TAction::Click:
        s.From = AnyPoint(r);
        // The point above is drawn even when a hot spot replaces it, and the share is drawn only
        // for kinds that have one, so kinds without hot spots use up no extra numbers.
        if (AKind.HotSpotShare > 0 && r.Chance(AKind.HotSpotShare)) s.From = HotSpot(AKind, r);
        s.Button = r.Chance(80) ? vcl::mbLeft : vcl::mbRight;
        // The nested chances come to 70% no modifier, 15% Ctrl, 12% Shift and 3% Alt.
        s.Shift = r.Chance(70) ? 0 : r.Chance(50) ? vcl::ssCtrl : r.Chance(80) ? vcl::ssShift : vcl::ssAlt;
        break;
      case TAction::DoubleClick:
        s.From = AnyPoint(r);
        if (AKind.HotSpotShare > 0 && r.Chance(AKind.HotSpotShare)) s.From = HotSpot(AKind, r);
        break;
      case TAction::Drag:
        s.From = AnyPoint(r);
        // The end lies relative to the start and is not clipped, so a drag can leave the form.
        s.To = {s.From.X + r.Between(-160, 160), s.From.Y + r.Between(-120, 120)};
        s.Button = r.Chance(90) ? vcl::mbLeft : vcl::mbRight;
        s.Shift = r.Chance(75) ? 0 : r.Chance(50) ? vcl::ssCtrl : vcl::ssShift;
        break;
      case TAction::Wheel:
        s.From = AnyPoint(r);
        // Never 0: one to three in either direction.
        s.Amount = r.Chance(50) ? r.Between(1, 3) : -r.Between(1, 3);
        s.Shift = r.Chance(85) ? 0 : vcl::ssCtrl;
        break;
      // The range runs from well below the starting client size of 520 x 340 to well above it.
      case TAction::Resize: s.To = {r.Between(160, 800), r.Between(90, 560)}; break;
      case TAction::Wait: s.Amount = r.Between(100, 3000); break;
      default: break;
    }
    // Drawn for every step, whether or not it opens a box, since that is not known before the run:
    // 70% Yes, 15% No, 10% Cancel and 5% OK.
    const Integer answer = r.Below(100);
    s.Answer = answer < 70 ? vcl::mrYes : answer < 85 ? vcl::mrNo : answer < 95 ? vcl::mrCancel : vcl::mrOk;
    // Only these steps can be left queued, 8% of them. The other steps skip the draw as well,
    // because && stops at the first false.
    const bool input = s.Action == TAction::Type || s.Action == TAction::Key || s.Action == TAction::Click ||
                       s.Action == TAction::DoubleClick || s.Action == TAction::Drag ||
                       s.Action == TAction::Wheel || s.Action == TAction::Close;
    s.Queued = input && r.Chance(8);
    // Apart from the sequence's numbers, so that the sequences of a seed stay as they were.
    s.DialogSeed = TRng(ASeed ^ (0xD1A1'0600'0000'0000ull + steps.size())).Next();
    // This only assumes that the form is gone. A close may be refused when the step runs; the Open
    // that follows then does nothing, because Execute opens only without a form.
    if (s.Action == TAction::Free || s.Action == TAction::Release || s.Action == TAction::Close) gone = true;
    if (s.Action == TAction::Open) gone = false;
    steps.push_back(std::move(s));
  }
  return steps;
}

// Gives one to AMax inputs, and one when AMax is 0 or less. The dialog's size is unknown here, so
// From holds thousandths of its client area, 0 to 999, which the driver turns into pixels.
std::vector<TStep> DialogInput(uint64_t ADialogSeed, Integer AMax) {
  TRng r(ADialogSeed);
  std::vector<TStep> out;
  for (Integer i = r.Between(1, AMax > 0 ? AMax : 1); i > 0; --i) {
    TStep s;
    // One draw sets the shares: 20% typing, 50% keys, 20% clicks, 4% double clicks, 3% wheel and
    // 3% closing.
    const Integer n = r.Below(100);
    if (n < 20) {
      s.Action = TAction::Type;
      s.Text = AnyText(r);
    } else if (n < 70) {
      s.Action = TAction::Key;
      // The keys of dialogs come more often: they move between the controls and press buttons.
      static const vcl::Word kDialogKeys[] = {vcl::VK_RETURN, vcl::VK_ESCAPE, vcl::VK_TAB,
                                              vcl::VK_SPACE,  vcl::VK_UP,     vcl::VK_DOWN};
      s.Key = r.Chance(35) ? kDialogKeys[r.Below(static_cast<Integer>(std::size(kDialogKeys)))]
                           : kKeys[r.Below(static_cast<Integer>(std::size(kKeys)))].Key;
      s.Shift = r.Chance(70) ? 0 : AnyShift(r);
    } else if (n < 94) {
      s.Action = n < 90 ? TAction::Click : TAction::DoubleClick;
      s.From = {r.Below(1000), r.Below(1000)};
      s.Button = s.Action == TAction::Click && r.Chance(15) ? vcl::mbRight : vcl::mbLeft;
    } else if (n < 97) {
      s.Action = TAction::Wheel;
      s.From = {r.Below(1000), r.Below(1000)};
      s.Amount = r.Chance(50) ? 1 : -1;
    } else {
      s.Action = TAction::Close;
    }
    out.push_back(std::move(s));
  }
  return out;
}

// Names are compared exactly, case included; the first match wins and an unknown name gives null.
const TKind* FindKind(const std::string& AName) {
  for (const TKind* k : Kinds())
    if (AName == k->Name) return k;
  return nullptr;
}

// ---- running -------------------------------------------------------------------------------------

namespace {

/// The user at a driven dialog: on a timer of the dialog's modal loop, each tick sends the next
/// input of the step's dialog input to the topmost modal form; when they are used up, Escape, then
/// the close button, then a cancel by the program; a dialog that outlasts all of them is a fault and
/// is freed. One driver serves nested dialogs too (each tick goes to the topmost).
class TDialogDriver {
 public:
  // ANth is the number of the dialog within its step. It shifts the seed, so a second dialog
  // opened by the same step gets other input than the first, while the first, number 0, uses the
  // step's DialogSeed unchanged.
  TDialogDriver(TSession& ASession, const TStep& AStep, Integer ANth)
      : FSession(ASession),
        FInput(DialogInput(AStep.DialogSeed + 0x9E37ull * static_cast<uint64_t>(ANth), ASession.Kind().DialogSteps)) {
    Arm();
  }
  // The timer's callback holds this object's address, so a timer still set must not outlive it.
  ~TDialogDriver() {
    if (FTimer) vcl::KillTimerProc(FTimer);
  }
  TDialogDriver(const TDialogDriver&) = delete;
  TDialogDriver& operator=(const TDialogDriver&) = delete;

 private:
  void Arm() {
    FTimer = vcl::SetTimerProc(1, [this] { Tick(); });
  }
  // Goes through all forms of the screen without stopping, so the last modal and visible one in
  // its order wins. Null when there is none, for instance while a dialog is just opening or
  // closing.
  static vcl::TCustomForm* TopModal() {
    vcl::TCustomForm* top = nullptr;
    for (Integer i = 0; i < vcl::Screen()->CustomFormCount(); ++i)
      if (vcl::TCustomForm* f = vcl::Screen()->CustomForms(i); f->Modal() && f->Visible()) top = f;
    return top;
  }
  void Tick() {
    // Each timer serves a single tick: it is removed here and a new one is set further down.
    // FTimer is 0 in between so that the destructor does not remove it twice.
    vcl::KillTimerProc(FTimer);
    FTimer = 0;
    vcl::TCustomForm* form = TopModal();
    // The next tick first: the input may open a nested dialog, whose loop this timer drives too.
    Arm();
    vcl::THeadlessWindowSystem& ws = FSession.Ws();
    // The input before is delivered whole first (a double click's second click comes later).
    if (!form || !form->HandleAllocated() || ws.PendingInput() > 0) return;
    const vcl::HWND h = form->Handle();
    if (FNext < FInput.size()) {
      const TStep& s = FInput[FNext++];
      // The scene hears of the input before it is sent and can still see the dialog as it was.
      FSession.Scene().BeforeDialogInput(form, s, FSession);
      // Multiplies before dividing, as the integer quotient alone would be 0: 500 in a client
      // width of 300 gives 150, and the highest value, 999, gives 299, still inside.
      const vcl::TPoint at{form->ClientWidth() * s.From.X / 1000, form->ClientHeight() * s.From.Y / 1000};
      switch (s.Action) {
        case TAction::Type: ws.TypeText(s.Text); break;
        case TAction::Key:
          ws.KeyDown(s.Key, s.Shift);
          ws.TypeText(TextOfKey(s.Key, s.Shift));
          ws.KeyUp(s.Key, s.Shift);
          break;
        case TAction::Click:
          ws.MouseMove(h, at);
          ws.MouseDown(h, at, s.Button);
          ws.MouseUp(h, at, s.Button);
          break;
        case TAction::DoubleClick: ws.DoubleClick(h, at); break;
        case TAction::Wheel: ws.Wheel(h, at, s.Amount); break;
        case TAction::Close: ws.RequestClose(h); break;
        default: break;
      }
      return;
    }
    // The input is used up: the user gives up.
    TStep s;
    // Each tick without input left goes one stage further, so the dialog has time to react:
    // Escape, the close button, a cancel in two attempts, then the fault.
    switch (FGivingUp++) {
      case 0:
        s.Action = TAction::Key;
        s.Key = vcl::VK_ESCAPE;
        FSession.Scene().BeforeDialogInput(form, s, FSession);
        ws.KeyDown(vcl::VK_ESCAPE);
        ws.TypeText(u"\x1b");
        ws.KeyUp(vcl::VK_ESCAPE);
        break;
      case 1:
        s.Action = TAction::Close;
        FSession.Scene().BeforeDialogInput(form, s, FSession);
        ws.RequestClose(h);
        break;
      case 2:
      case 3:
        // Release only tells the scene that the program itself now ends the dialog; the form is
        // cancelled through its modal result, not released.
        s.Action = TAction::Release;
        FSession.Scene().BeforeDialogInput(form, s, FSession);
        form->SetModalResult(vcl::mrCancel);
        break;
      default:
        // Report and not Fail, because this runs in a timer callback inside the modal loop, where
        // a thrown stop would have to cross the code showing the dialog. The texts are read before
        // the form is freed.
        FSession.Report("a dialog does not close",
                        "the dialog " + Narrow(form->ClassName()) + " \"" + Narrow(form->Caption()) +
                            "\" stayed open after Escape, its close button and a cancel");
        form->Free();
        break;
    }
  }

  TSession& FSession;
  std::vector<TStep> FInput;
  size_t FNext = 0;
  Integer FGivingUp = 0;
  vcl::Cardinal FTimer = 0;
};

/// The user of the message boxes and dialogs: each is answered with the step's answer, turned into
/// a button the box has; for a scene that drives its dialogs, they are real windows driven by a
/// TDialogDriver.
class TAnsweringUI : public core::TQvHeadlessUIBackend {
 public:
  explicit TAnsweringUI(TSession& ASession) : FSession(ASession) {}
  /// The dialogs are real windows from now on.
  void Drive() {
    // FWindowed doubles as the switch: once it is set, message boxes and modal forms take the
    // driven path. Run calls this before the scene opens, so dialogs shown by the opening are
    // driven too.
    if (!FWindowed) FWindowed = std::make_unique<qcl::TQvWindowedUIBackend>();
  }
  Integer ShowMessageBox(const core::TQvMessageBoxRequest& ARequest) override {
    if (FWindowed) {
      // Driven boxes ignore the step's answer and are not counted as answered, since their result
      // comes from the dialog input. The scene gets null because no form is at hand for a message
      // box.
      const Integer result = Driven([&] { return FWindowed->ShowMessageBox(ARequest); });
      FSession.Scene().DialogClosed(nullptr, result, FSession);
      return result;
    }
    const Integer a = FSession.Step().Answer;
    Integer r = a;
    // Turns the answer into a button the box offers. On an OK/Cancel box Yes becomes OK and No
    // becomes Cancel; with Abort, Retry and Ignore, Cancel becomes Abort and everything else
    // Ignore. Answers that fit already stay as they are.
    switch (ARequest.Buttons) {
      case core::mdbOk: r = vcl::mrOk; break;
      case core::mdbOkCancel: r = a == vcl::mrYes || a == vcl::mrOk ? vcl::mrOk : vcl::mrCancel; break;
      case core::mdbRetryCancel: r = a == vcl::mrYes || a == vcl::mrOk ? vcl::mrRetry : vcl::mrCancel; break;
      case core::mdbYesNo: r = a == vcl::mrYes || a == vcl::mrOk ? vcl::mrYes : vcl::mrNo; break;
      case core::mdbYesNoCancel: r = a == vcl::mrOk ? vcl::mrYes : a; break;
      case core::mdbAbortRetryIgnore: r = a == vcl::mrCancel ? vcl::mrAbort : vcl::mrIgnore; break;
      case core::mdbYesYesAllCancel:
        r = a == vcl::mrNo ? vcl::mrCancel : a == vcl::mrOk ? vcl::mrYes : a;
        break;
    }
    FSession.CountAnswer();
    // The answer has to be laid down before the inherited call, which uses it up for this box.
    AnswerNext(r);
    return core::TQvHeadlessUIBackend::ShowMessageBox(ARequest);
  }
  Integer ShowModal(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) override {
    if (FWindowed) {
      // The driver or the dialog's own code may free the form during its modal loop, so the scene
      // is given what the watch holds afterwards and not AForm.
      const vcl::TComponentWatch<vcl::TCustomForm> form(AForm);
      const Integer result = Driven([&] { return FWindowed->ShowModal(AForm, AParentForm); });
      FSession.Scene().DialogClosed(form.Get(), result, FSession);
      return result;
    }
    const Integer a = FSession.Step().Answer;
    FSession.CountAnswer();
    // A modal form is confirmed with OK, so Yes is turned into it; the other answers become the
    // modal result unchanged.
    AnswerNext(a == vcl::mrYes ? vcl::mrOk : a);
    return core::TQvHeadlessUIBackend::ShowModal(AForm, AParentForm);
  }

 private:
  template <class F>
  Integer Driven(F AShow) {
    return FSession.DriveDialog(AShow);
  }

  TSession& FSession;
  std::unique_ptr<qcl::TQvWindowedUIBackend> FWindowed;
};

/// Hears the exceptions the application's handler is given (also in modal loops).
struct TExceptionSink {
  // While set, the application's handler passes nothing on, so an exception the reporter is
  // already recording is not entered a second time.
  bool InReporter = false;
  std::function<void(const vcl::Exception&)> Seen;
  void OnException(vcl::TObject* Sender, const vcl::Exception& E) {
    if (!InReporter && Seen) Seen(E);
  }
};

std::function<void(size_t)>& StepListener() {
  // One listener for the whole process, made at first use and empty until SetStepListener is
  // called; Run tests it before each call.
  static std::function<void(size_t)> listener;
  return listener;
}

}  // namespace

void SetStepListener(std::function<void(size_t)> AListener) { StepListener() = std::move(AListener); }

TSession::TSession(const TKind& AKind, uint64_t ASeed, vcl::THeadlessWindowSystem& AWs)
    : FKind(AKind), FSeed(ASeed), FWs(AWs) {}

TSession::~TSession() = default;

// Runs a dialog with a driver beside it. Only the outermost dialog makes one; a dialog opened from
// within finds FDriving set and is served by the driver already ticking, so that two never send
// input at once.
Integer TSession::DriveDialog(const std::function<Integer()>& AShow) {
  // The numbering starts over with each step. Nested dialogs are counted too: if the first dialog
  // opens one inside, the next outer dialog of the step is number 2.
  if (FIndex != FDialogsStep) FDialogs = 0, FDialogsStep = FIndex;
  std::unique_ptr<TDialogDriver> driver;
  const bool outer = !FDriving;
  if (outer) driver = std::make_unique<TDialogDriver>(*this, Step(), FDialogs);
  ++FDialogs;
  FDriving = true;
  // Runs also when showing the dialog throws; otherwise FDriving would stay set and no later
  // dialog would get a driver. A nested dialog leaves the flag alone, as the outer one is still
  // being driven.
  vcl::TScopeExit done([&] {
    if (outer) FDriving = false;
  });
  return AShow();
}

// Records the fault and leaves by an exception that only Run catches, so nothing after the call is
// executed. It is meant for checks called straight from Run; code inside the message loop uses
// Report.
void TSession::Fail(std::string ACode, std::string ADetail) {
  FEscaped.push_back(TFault{std::move(ACode), std::move(ADetail), {}});
  throw TStop{};
}

// Only records: the caller goes on, and Run stops when it next looks at FEscaped.
void TSession::Report(std::string ACode, std::string ADetail) {
  FEscaped.push_back(TFault{std::move(ACode), std::move(ADetail), {}});
}

void TSession::Pump() { vcl::Application()->ProcessMessages(); }

void TSession::Execute(const TStep& AStep) {
  vcl::TCustomForm* form = FScene->Form();
  const vcl::HWND h = form && form->HandleAllocated() ? form->Handle() : 0;
  // Typing and keys go to whatever has the focus, and waiting and opening need no form either. All
  // other steps do nothing when the form is gone, which the generator allows to happen; the form
  // pointer is therefore valid in the cases below that use it.
  const bool needsForm = AStep.Action != TAction::Open && AStep.Action != TAction::Wait &&
                         AStep.Action != TAction::Type && AStep.Action != TAction::Key;
  if (needsForm && !form) return;
  switch (AStep.Action) {
    case TAction::Type: FWs.TypeText(AStep.Text); break;
    case TAction::Key:
      FWs.KeyDown(AStep.Key, AStep.Shift);
      FWs.TypeText(TextOfKey(AStep.Key, AStep.Shift));
      FWs.KeyUp(AStep.Key, AStep.Shift);
      break;
    case TAction::Click: {
      if (!h) return;
      vcl::TPoint at = AStep.From;
      // The scene may name another window lying over the point, which then gets the input; with 0
      // it goes to the form.
      const vcl::HWND over = FScene->WindowOver(at);
      FWs.MouseMove(over ? over : h, at, AStep.Shift);
      FWs.MouseDown(over ? over : h, at, AStep.Button, AStep.Shift);
      FWs.MouseUp(over ? over : h, at, AStep.Button, AStep.Shift);
      break;
    }
    case TAction::DoubleClick: {
      if (!h) return;
      vcl::TPoint at = AStep.From;
      const vcl::HWND over = FScene->WindowOver(at);
      FWs.DoubleClick(over ? over : h, at);
      break;
    }
    case TAction::Drag: {
      if (!h) return;
      FWs.MouseMove(h, AStep.From, AStep.Shift);
      FWs.MouseDown(h, AStep.From, AStep.Button, AStep.Shift);
      // Three moves at a third, two thirds and the full way: from x 100 to 160 they go to 120, 140
      // and 160. Multiplying first keeps the last one exactly on the end point. The moves carry
      // the pressed button in their shift state, as a real drag does.
      for (Integer i = 1; i <= 3; ++i)
        FWs.MouseMove(h,
                      {AStep.From.X + (AStep.To.X - AStep.From.X) * i / 3,
                       AStep.From.Y + (AStep.To.Y - AStep.From.Y) * i / 3},
                      AStep.Shift | (AStep.Button == vcl::mbRight ? vcl::ssRight : vcl::ssLeft));
      FWs.MouseUp(h, AStep.To, AStep.Button, AStep.Shift);
      break;
    }
    case TAction::Wheel: {
      if (!h) return;
      vcl::TPoint at = AStep.From;
      const vcl::HWND over = FScene->WindowOver(at);
      FWs.Wheel(over ? over : h, at, AStep.Amount, AStep.Shift);
      break;
    }
    case TAction::Resize:
      if (!h) return;
      FWs.ResizeByUser(h, {AStep.To.X, AStep.To.Y});
      break;
    case TAction::FocusOther:
      // A click near the control's corner moves the focus the way a user does, with the mouse
      // messages, rather than by a call. A control that cannot take the focus is left alone.
      if (vcl::TWinControl* other = FScene->Other(); other && other->CanFocus())
        FWs.Click(other->Handle(), {2, 2});
      break;
    case TAction::Hide: form->Hide(); break;
    case TAction::Show: form->Show(); break;
    case TAction::Close:
      if (!h) return;
      FWs.RequestClose(h);
      break;
    // Release lets messages under way finish and frees the form later, from the queue, while Free
    // destroys it at once; both ways of ending are tried.
    case TAction::Release: form->Release(); break;
    case TAction::Free: form->Free(); break;
    case TAction::Open:
      // The generator counts a form as gone after a close even if the close was refused, so an
      // Open can meet a living form and must not make a second one.
      if (!form) FScene->Open();
      break;
    case TAction::Wait: FWs.Wait(static_cast<vcl::Cardinal>(AStep.Amount)); break;
  }
}

// Returns the first fault with the index of its step, or an empty fault, in both cases with the
// list of answered steps. Everything that goes wrong in between gathers in FEscaped, which is
// looked at after each pump and check, because most exceptions end in a handler and never reach
// this function.
TFault TSession::Run(const std::vector<TStep>& ASteps, size_t& AStepIndex) {
  TAnsweringUI ui(*this);
  core::TQvScopedUIBackend installed(&ui);
  TExceptionSink sink;
  sink.Seen = [this](const vcl::Exception& E) {
    // A refusal is remembered for the current step and is no fault. Before the scene exists nobody
    // can judge an exception, so it counts as a fault.
    if (FScene && FScene->IsRefusal(E)) {
      FRefused = true;
      return;
    }
    FEscaped.push_back(TFault{"escaped " + Narrow(E.ClassName()), Narrow(E.Message()), {}});
  };
  vcl::TApplication* app = vcl::Application();
  app->OnException = vcl::TExceptionEvent(&sink, &TExceptionSink::OnException);
  // The reporter is called while an exception is being handled; the bare throw raises that one
  // again so that it can be sorted by type. Our own exceptions go through the same refusal test as
  // in the application's handler, others are recorded as faults at once.
  vcl::SetExceptionReporter([this, &sink] {
    sink.InReporter = true;
    try {
      throw;
    } catch (const vcl::Exception& e) {
      sink.InReporter = false;
      sink.Seen(e);
    } catch (const std::exception& e) {
      FEscaped.push_back(TFault{std::string("escaped ") + typeid(e).name(), e.what(), {}});
    } catch (...) {
      FEscaped.push_back(TFault{"escaped unknown exception", "", {}});
    }
    sink.InReporter = false;
  });
  TFault fault;
  AStepIndex = 0;
  // Stands in as the current step while the scene opens and goes, so that a message box shown then
  // still finds a step to take its answer from.
  TStep none;
  FStep = &none;
  try {
    FScene = FKind.Make(FSeed);
    if (FScene->DrivesDialogs()) ui.Drive();
    FScene->Open();
    Pump();
    if (!FEscaped.empty()) throw TStop{};
    for (FIndex = 0; FIndex < ASteps.size(); ++FIndex) {
      const TStep& s = ASteps[FIndex];
      FStep = &s;
      // Both are per step. They are cleared before the scene's BeforeStep and the input, so what
      // Check sees belongs to this step and to any queued input delivered with it.
      FRefused = false;
      FAnswers = 0;
      if (StepListener()) StepListener()(FIndex);
      FScene->BeforeStep(s, *this);
      Execute(s);
      // The input stays in the queue and mixes with the next step's, without a check in between.
      // Boxes it opens later are answered by, and counted for, the step whose pump delivers it.
      if (s.Queued) continue;
      Pump();
      // Time passes between the user's steps: timers due fire before the next one.
      FWs.Advance(700);
      Pump();
      // Lets Describe and AsCode mention the answer only for steps where a box really asked.
      if (FAnswers > 0) FAnswered.push_back(FIndex);
      if (!FEscaped.empty()) throw TStop{};
      FScene->Check(s, *this);
      // Check may have called Report, which does not throw.
      if (!FEscaped.empty()) throw TStop{};
    }
    // A fault from here on gets the number of steps as its index, one past the last step.
    FIndex = ASteps.size();
    FStep = &none;
    // What is still queued arrives, and the form goes.
    Pump();
    if (!FEscaped.empty()) throw TStop{};
    // Taking the scene apart is part of the test: an exception while the form goes, or in messages
    // left behind, is a fault like any other.
    FScene.reset();
    Pump();
  } catch (const TStop&) {
  }
  if (FEscaped.empty() && FScene) {
    try {
      FScene.reset();
      Pump();
    } catch (const TStop&) {
    }
  }
  if (!FEscaped.empty()) {
    // Only the first fault counts; later ones are often just its consequences.
    fault = FEscaped.front();
    AStepIndex = FIndex;
  }
  fault.Answered = FAnswered;
  // After a fault the scene still has to go, while the hooks are in place. What is recorded now no
  // longer changes the result, which was copied above.
  FScene.reset();
  FStep = &none;
  // Both hooks point to the sink and to this session and must be gone before the function returns.
  // Exceptions reported afterwards go to the application's own handling.
  app->OnException = nullptr;
  vcl::SetExceptionReporter([] { vcl::Application()->HandleException(nullptr); });
  // The step it pointed to is a local variable of this function.
  FStep = nullptr;
  return fault;
}

// Each run gets a window system of its own, so no windows or queued input carry over from one
// sequence to the next. The session is declared after it and so is destroyed before it.
TFault RunSequence(const TKind& AKind, uint64_t ASeed, const std::vector<TStep>& ASteps, size_t* AStepIndex) {
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed(&ws);
  TSession session(AKind, ASeed, ws);
  size_t index = 0;
  TFault f = session.Run(ASteps, index);
  // Optional for the caller. Without a fault the index is 0, the same as for a fault in the first
  // step, so the fault has to be looked at first.
  if (AStepIndex) *AStepIndex = index;
  return f;
}

}  // namespace monkey
