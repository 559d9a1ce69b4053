/*
 * Lets one action carry a list of items, each run by its index, and presents the list as a menu
 * item with a sub-menu. A control without visible size links the two: it takes the action's values
 * and items, rebuilds the sub-menu when they change, and turns a clicked entry's tag back into an
 * item index. The index ends in the action's ExecuteItem, which normally asks the action list and
 * the application before the action's own handler. An action can also be bound to an existing
 * popup menu, which then supplies the items and receives the clicks.
 */
#include "components/QCLMultiAction.h"

#include <climits>
#include <vector>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/ChoiceDialog.h"
#include "components/QCLDelayedEvent.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QRLToken.h"
#include "ui/Forms.h"

namespace qcl {

using vcl::Integer;
using vcl::String;
using vcl::TMenuItem;

// Adds one entry per item below AParent, building sub-menus from the parts between delimiters.
// With a backslash as delimiter, "Export\PDF" and "Export\CSV" give one sub-menu "Export" with two
// entries. The tag of an entry is its index in AItems however deep it lies, and the click handling
// depends on that. An empty delimiter leaves the captions whole.
void AddItemEntries(TMenuItem* AParent, vcl::TComponent* AOwner, const vcl::TStrings& AItems, vcl::StringView ADelimiter,
                    const std::function<void(TMenuItem*)>& APrepare) {
  // A rest made up of nothing but delimiter characters counts as empty, so a trailing delimiter
  // does not produce a sub-menu with a nameless entry.
  const auto hasText = [&](const String& AS) { return AS.find_first_not_of(ADelimiter) != String::npos; };
  for (Integer i = 0; i < AItems.Count(); ++i) {
    TMenuItem* parent = AParent;
    String caption = AItems.Strings(i);
    if (!ADelimiter.empty()) {
      String rest = caption;
      caption = qrl::QRLToken::GetToken(rest, ADelimiter);
      while (hasText(rest)) {
        // A part followed by more text names a sub-menu.
        TMenuItem* sub = parent->Find(caption);
        // A sub-menu with the same caption at this level is reused, so items that share a path
        // meet in it even when they are not neighbours in the list.
        if (!sub) {
          sub = new TMenuItem(AOwner);
          sub->SetCaption(caption);
          parent->Add(sub);
        }
        parent = sub;
        caption = qrl::QRLToken::GetToken(rest, ADelimiter);
      }
    }
    auto* entry = new TMenuItem(AOwner);
    entry->SetCaption(caption);
    entry->SetTag(i);
    // Runs before the entry is added, with caption and tag already set; anything the callback
    // itself adds to the parent would come before the entry.
    if (APrepare) APrepare(entry);
    parent->Add(entry);
  }
}

namespace {
/// The action of a multi-action's menu item: it only carries caption, enabled state, hint and
/// visibility; its empty execute handler keeps it enabled.
class TMenuItemAction : public vcl::TAction {
  VCL_CLASS(TMenuItemAction, vcl::TAction)
 public:
  explicit TMenuItemAction(vcl::TComponent* AOwner) : vcl::TAction(AOwner) {
    OnExecute = vcl::TNotifyEvent(this, &TMenuItemAction::OnExecuteEvent);
  }
  void OnExecuteEvent(vcl::TObject*) {}
};

/// The first line of AText (up to the first CR or LF).
String FirstLine(const String& AText) { return AText.substr(0, AText.find_first_of(u"\r\n")); }
}  // namespace

/// The menu control's link: after a caption, enabled, hint or visibility change the menu item's
/// action takes the control's values; the action's check mark, help context and image go to the
/// menu item, and a new shortcut rebuilds the sub-menu, as when the action was assigned.
class TQCLMultiMenuActionLink : public vcl::TControlActionLink {
  VCL_CLASS(TQCLMultiMenuActionLink, vcl::TControlActionLink)
 public:
  using vcl::TControlActionLink::TControlActionLink;
  static vcl::TControlActionLink* Create(vcl::TControl* AClient) { return new TQCLMultiMenuActionLink(AClient); }
  // The inherited setter goes first, because Copy reads the new value back from the control. The
  // enabled, hint and visibility setters below follow the same order.
  void SetCaption(const String& AValue) override {
    vcl::TControlActionLink::SetCaption(AValue);
    Copy();
  }
  void SetEnabled(bool AValue) override {
    vcl::TControlActionLink::SetEnabled(AValue);
    Copy();
  }
  void SetHint(const String& AValue) override {
    vcl::TControlActionLink::SetHint(AValue);
    Copy();
  }
  void SetVisible(bool AValue) override {
    vcl::TControlActionLink::SetVisible(AValue);
    Copy();
  }
  // Check mark, help context and image skip the control and go straight to the menu item; without
  // a menu item they are dropped.
  void SetChecked(bool AValue) override {
    if (vcl::TMenuItem* m = Client().FMenuItem) m->SetChecked(AValue);
  }
  void SetHelpContext(Integer AValue) override {
    if (vcl::TMenuItem* m = Client().FMenuItem) m->SetHelpContext(AValue);
  }
  void SetImageIndex(Integer AValue) override {
    if (vcl::TMenuItem* m = Client().FMenuItem) m->SetImageIndex(AValue);
  }
  // Which entry carries the shortcut depends on the number of items and the action's options, so
  // the whole sub-menu is built again.
  void SetShortCut(vcl::TShortCut AValue) override {
    Client().FShortCut = AValue;
    Client().ItemsChanged();
  }

 private:
  // The cast holds because TQCLMultiMenuControl is what names this link class, in
  // GetActionLinkClass.
  TQCLMultiMenuControl& Client() { return *static_cast<TQCLMultiMenuControl*>(FClient); }
  void Copy() { Client().CopyToItemAction(); }
};

// ---- TQCLCustMultiAction

TQCLCustMultiAction::TQCLCustMultiAction(vcl::TComponent* AOwner)
    : TQCLAction(AOwner), FItems(std::make_unique<vcl::TStringList>()), FExtendedShortCuts(std::make_unique<TQCLShortCutList>()) {
  FItems->OnChange = vcl::TNotifyEvent(this, &TQCLCustMultiAction::ItemsChange);
}

// Detached first, so that tearing down the list cannot notify clients through an action that is
// half destroyed.
TQCLCustMultiAction::~TQCLCustMultiAction() { FItems->OnChange = {}; }

void TQCLCustMultiAction::ItemsChange(vcl::TObject*) { NotifyClients(); }

// Runs backwards and tests the index again at each step, since a client's handler may remove links
// during the loop.
void TQCLCustMultiAction::NotifyClients() {
  // Each linked control takes the action again (the menu control its items, a combo button too).
  for (Integer i = ClientCount() - 1; i >= 0; --i)
    if (i < ClientCount())
      if (auto* link = dynamic_cast<vcl::TControlActionLink*>(Clients(i)); link && link->OnChange) link->OnChange(this);
}

void TQCLCustMultiAction::SetShortCutCtrlNumber(bool AValue) {
  if (FShortCutCtrlNumber == AValue) return;
  FShortCutCtrlNumber = AValue;
  // Only the sub-menu shows these shortcuts, so its control alone is rebuilt; a new delimiter, in
  // contrast, goes to every linked control.
  if (FControl) FControl->ItemsChanged();
}

void TQCLCustMultiAction::SetSubItemsDelimiter(vcl::StringView AValue) {
  if (FSubItemsDelimiter == AValue) return;
  FSubItemsDelimiter = String(AValue);
  NotifyClients();
}

void TQCLCustMultiAction::SetEnableShiftModify(bool AValue) {
  if (FEnableShiftModify == AValue) return;
  FEnableShiftModify = AValue;
  if (FControl) FControl->ItemsChanged();
}

// Builds the hint from its first line, the Enter key for a default action without a shortcut, and
// the first item. "Print" with a first item "&Invoice" becomes "Print - Invoice", or "Print
// (Enter) - Invoice" for such a default action when hints show shortcuts. An empty hint stays
// empty, and a forced menu leaves the item out.
String TQCLCustMultiAction::ControlHint() const {
  String text = FirstLine(Hint());
  if (vcl::Application()->HintShortCuts() && !text.empty() && ShortCut() == 0 && Default())
    text = text + u" (" + vcl::ShortCutToText(vcl::TextToShortCut(u"Enter")) + u")";
  if (!text.empty() && FItems->Count() > 0 && !FItems->Get(0).empty() && !FForcedMenu) {
    String first = FItems->Get(0);
    std::erase(first, u'&');
    text = text + u" - " + first;
  }
  return text;
}

TQCLMultiMenuControl* TQCLCustMultiAction::CreateMenuControl(vcl::TComponent* AOwner) {
  return new TQCLMultiMenuControl(AOwner);
}

// Ownership runs in a chain: this action owns the menu item, and the item owns both its own action
// and the control. The control finds its menu item through its owner, so it has to be created with
// the item as owner. A further call makes FControl follow the newest control.
TMenuItem* TQCLCustMultiAction::CreateMenuItem() {
  auto* item = new TMenuItem(this);
  // The item's own action goes with the item: a controller frees the item at every rebuild.
  item->SetAction(new TMenuItemAction(item));
  TQCLMultiMenuControl* control = CreateMenuControl(item);
  FControl = control;
  // Asks to be told when the control is freed, so that Notification can clear FControl before it
  // dangles.
  control->FreeNotification(this);
  control->SetBounds(-1, -1, 0, 0);
  control->SetAction(this);  // copies the action, and so the items, into the control
  // Set after the action, because taking the action fills an empty OnClick with OnExecuteItem.
  // With this handler in place a click goes through the delayed-click handling first.
  control->OnClick = TComboButtonOnClickEvent(this, &TQCLCustMultiAction::StandardMultiClickEvent);
  return item;
}

void TQCLCustMultiAction::Clean() {
  TQCLAction::Clean();
  // The notification is withdrawn while the pointer is still known.
  if (FControl) FControl->RemoveFreeNotification(this);
  FControl = nullptr;
}

void TQCLCustMultiAction::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  TQCLAction::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FControl) FControl = nullptr;
}

void TQCLCustMultiAction::EnabledChanged() {
  TQCLAction::EnabledChanged();
  // Matters for actions that drop their shortcut while disabled: the shortcut now in force is
  // handed to the control and the entries are built again with it.
  if (!ClearShortCutWhenDisable() || !FControl) return;
  FControl->SetShortCut(ShortCut());
  FControl->ItemsChanged();
  NotifyClients();
}

// Runs item AIndex. Normally the action list is asked first, then the application, then the
// action's own handler, and whoever takes the item ends the search. With AWithoutActionListCheck
// the handler alone is tried.
void TQCLCustMultiAction::ExecuteItem(Integer AIndex, bool AWithoutActionListCheck) {
  TActionExecuteDeep::BeginExecute();
  // Pairs with BeginExecute on every way out, an exception from a handler included.
  vcl::TScopeExit end([] { TActionExecuteDeep::EndExecute(); });
  // Stored before anyone is asked, so that a handler without an index parameter can still learn
  // which item is meant.
  FExecuteItemIndex = AIndex;
  // At most one handler runs: OnExecuteItem when it is assigned, otherwise OnExecute. The result
  // tells whether there was one.
  const auto runHandler = [&] {
    if (OnExecuteItem) {
      OnExecuteItem(this, AIndex);
      return true;
    }
    if (OnExecute) {
      OnExecute(this);
      return true;
    }
    return false;
  };
  if (AWithoutActionListCheck) {
    runHandler();
    return;
  }
  if (ActionList() && ActionList()->ExecuteAction(this)) return;
  if (vcl::Application()->ActionEvent(this, false)) return;
  if (runHandler()) return;
  // Nobody took the item: the active form's controls may (ExecuteItem_Index tells which one).
  vcl::DispatchToActiveForm(this, true);
}

// Falls back to item 0 when the inherited Execute did not take the action; a disabled action runs
// nothing and returns false.
bool TQCLCustMultiAction::Execute() {
  if (TQCLAction::Execute()) return true;
  if (!Enabled()) return false;
  ExecuteItem(0, true);
  return true;
}

bool TQCLCustMultiAction::HandleExtendedShortCuts(vcl::TShortCut AShortCut, vcl::TShiftState AShiftState) {
  if (TQCLAction::HandleExtendedShortCuts(AShortCut, AShiftState) || !Enabled()) return false;
  // The position in the list is the item's index: the second shortcut runs item 1. An empty
  // shortcut has the value 0 and matches nothing, and of two equal ones the first wins.
  for (Integer i = 0; i < FExtendedShortCuts->Count(); ++i)
    if (FExtendedShortCuts->GetShortCuts(i) == AShortCut && AShortCut != 0) {
      ExecuteItem(i, false);
      return true;
    }
  return false;
}

// Keeps the index aside, because StandardClickEvent, which may run later, has no parameter for it.
void TQCLCustMultiAction::StandardMultiClickEvent(vcl::TObject* Sender, Integer Index) {
  // A click arriving while another waits or runs is dropped whole: the waiting one runs the item it
  // was given, not the later one's.
  if (!DelayedEventPendingByIdent(this)) FDelayedIndex = Index;
  StandardClickEvent(Sender);
}

// May pass twice for one click: when DelayEventByIdent takes it, nothing runs now and the same
// method is the event handed over to be called later. The item runs in the pass that is not
// delayed.
void TQCLCustMultiAction::StandardClickEvent(vcl::TObject* Sender) {
  if (DelayEventByIdent(vcl::TNotifyEvent(static_cast<TQCLCustAction*>(this), &TQCLCustAction::StandardClickEvent), Sender, this))
    return;
  // Ends the delayed state however the item finishes, by exception too; otherwise later clicks
  // would count as arriving during this one.
  vcl::TScopeExit stop([&] { StopDelayedEventByIdent(this); });
  // A click on the tool control itself names no item, so it means the first one.
  if (ToolControl() && Sender == ToolControl()) FDelayedIndex = 0;
  ExecuteItem(FDelayedIndex, false);
}

// ---- TQCLMultiMenuControl

TQCLMultiMenuControl::TQCLMultiMenuControl(vcl::TComponent* AOwner)
    : vcl::TControl(AOwner), FItems(std::make_unique<vcl::TStringList>()), FMenuItem(dynamic_cast<TMenuItem*>(AOwner)) {
  // An owner that is not a menu item leaves FMenuItem null; the control then keeps its items but
  // builds no sub-menu.
  SetBounds(-1, -1, 0, 0);
  FItems->OnChange = vcl::TNotifyEvent(this, &TQCLMultiMenuControl::ItemsChange);
}

vcl::TControlActionLinkClass TQCLMultiMenuControl::GetActionLinkClass() { return &TQCLMultiMenuActionLink::Create; }

// Writes to the menu item's own action and not to the item, since the item takes these values from
// its action. Without a menu item or an action there is nothing to update.
void TQCLMultiMenuControl::CopyToItemAction() {
  if (!FMenuItem) return;
  auto* action = dynamic_cast<vcl::TCustomAction*>(FMenuItem->Action());
  if (!action) return;
  action->SetCaption(Caption());
  action->SetEnabled(Enabled());
  action->SetHint(Hint());
  action->SetVisible(Visible());
}

// With CheckDefaults, values somebody has already set are kept: a help context or shortcut of 0,
// an image index of -1 and an unchecked item count as not set. Without it the action's values
// replace them all. The items are taken in both cases.
void TQCLMultiMenuControl::ActionChange(vcl::TObject* Sender, bool CheckDefaults) {
  vcl::TControl::ActionChange(Sender, CheckDefaults);
  CopyToItemAction();
  if (auto* a = dynamic_cast<vcl::TCustomAction*>(Sender)) {
    if (FMenuItem) {
      if (!CheckDefaults || !FMenuItem->Checked()) FMenuItem->SetChecked(a->Checked());
      if (!CheckDefaults || FMenuItem->HelpContext() == 0) FMenuItem->SetHelpContext(a->HelpContext());
      if (!CheckDefaults || FMenuItem->ImageIndex() == -1) FMenuItem->SetImageIndex(a->ImageIndex());
    }
    // Must come before the items are taken, because ItemsChanged hands FShortCut to the entries.
    if (!CheckDefaults || FShortCut == 0) FShortCut = a->ShortCut();
  }
  if (auto* multi = dynamic_cast<TQCLCustMultiAction*>(Sender)) {
    if (!CheckDefaults || !OnClick) OnClick = multi->OnExecuteItem;
    // Taking the items rebuilds the sub-menu; the same items rebuild it too (a new shortcut).
    FItems->Assign(*multi->Items());
    ItemsChanged();
  }
}

// Builds the sub-menu from nothing at each call, so entries must not be kept across a change. A
// single item gets no sub-menu; otherwise each item becomes an entry, followed by the optional
// choice entry and the hidden twin.
void TQCLMultiMenuControl::ItemsChanged() {
  TMenuItem* m = FMenuItem;
  if (!m) return;
  vcl::TShortCut s = FShortCut;
  m->Clear();
  const vcl::TNotifyEvent click(this, &TQCLMultiMenuControl::ItemClick);
  if (FItems->Count() == 1) {
    // One item: the menu item itself runs it.
    m->OnClick = click;
    m->SetShortCut(s);
    m->SetTag(0);
    return;
  }
  // With a sub-menu the menu item merely opens it, so a click handler and shortcut left from a
  // time with one item are removed. An empty list takes this path too.
  m->OnClick = {};
  m->SetShortCut(0);
  auto* multi = dynamic_cast<TQCLCustMultiAction*>(Action());
  const bool ctrlNumber = multi && multi->ShortCutCtrlNumber();
  const String delimiter = multi ? multi->SubItemsDelimiter() : String();
  TMenuItem* twin = nullptr;
  AddItemEntries(m, m, *FItems, delimiter, [&](TMenuItem* AEntry) {
    const Integer i = static_cast<Integer>(AEntry->Tag());
    AEntry->OnClick = click;
    // Numbered shortcuts start at 1: item 0 gets Ctrl+1 and item 1 gets Ctrl+2, provided the
    // action has a shortcut at all. Without numbering, item 0 simply carries the action's
    // shortcut.
    if (ctrlNumber) {
      if (i == 0) {
        // A hidden twin keeps the action's own shortcut running item 0.
        twin = new TMenuItem(m);
        twin->SetCaption(AEntry->Caption());
        twin->SetTag(0);
        twin->OnClick = click;
        twin->SetShortCut(s);
        twin->SetVisible(false);
      }
      if (s != 0) AEntry->SetShortCut(vcl::TextToShortCut(u"Ctrl+" + vcl::IntToStr(i + 1)));
    } else if (i == 0) {
      AEntry->SetShortCut(s);
    }
    // Checked last, so an item's own extended shortcut replaces the one given above.
    if (multi && i < multi->ExtendedShortCuts()->Count() && !multi->ExtendedShortCuts()->Get(i).empty())
      AEntry->SetShortCut(multi->ExtendedShortCuts()->GetShortCuts(i));
  });
  auto* qclAction = dynamic_cast<TQCLAction*>(Action());
  // Comes after the entries are built: Enter is not assigned to any of them and serves just as the
  // base for the shifted shortcut below.
  if (s == 0 && qclAction && qclAction->Default()) s = vcl::TextToShortCut(u"Enter");
  if (s != 0 && multi && multi->EnableShiftModify()) {
    auto* line = new TMenuItem(m);
    line->SetCaption(u"-");
    m->Add(line);
    auto* more = new TMenuItem(m);
    more->SetCaption(m->Caption() + u"...");
    more->OnClick = click;
    // No item has the index -1, so ItemClick sends this entry to Choice.
    more->SetTag(-1);
    // F5 becomes Shift+F5. A shortcut that already contains Shift has no shifted form of its own,
    // so the entry goes without one.
    more->SetShortCut((s & vcl::scShift) ? 0 : (s | vcl::scShift));
    m->Add(more);
  }
  // Added at the very end; adding it in the callback would have put it in front of entry 0.
  if (twin) m->Add(twin);
}

// The menu item itself is the sender when there is a single item. Otherwise the entry's tag is the
// index, and a tag outside the items leads to Choice.
void TQCLMultiMenuControl::ItemClick(vcl::TObject* Sender) {
  if (Sender == FMenuItem) {
    ExecuteIndex(Sender, 0);
    return;
  }
  const auto index = static_cast<Integer>(static_cast<TMenuItem*>(Sender)->Tag());
  if (index >= 0 && index < FItems->Count())
    ExecuteIndex(Sender, index);
  else
    Choice();
}

// A click handler of the control's own is called directly. One that merely equals the action's
// OnExecuteItem is not: the call goes through the action's ExecuteItem, so the action list and the
// application are asked first. Without a multi-action the control's handler is all there is, and
// without either nothing happens.
void TQCLMultiMenuControl::ExecuteIndex(vcl::TObject* Sender, Integer AIndex) {
  auto* multi = dynamic_cast<TQCLCustMultiAction*>(Action());
  if (OnClick && multi && !(OnClick == multi->OnExecuteItem))
    OnClick(Sender, AIndex);
  else if (multi)
    multi->ExecuteItem(AIndex, false);
  else if (OnClick)
    OnClick(Sender, AIndex);
}

// A control class used with EnableShiftModify has to override this, as TQvMultiMenuControl does,
// because the shifted entry ends here.
void TQCLMultiMenuControl::Choice() {
  throw vcl::Exception(u"Choice is not a supported method in class TQCLMultiMenuControl.");
}

// ---- the platform's classes

TQCLMultiMenuControl* TQvMultiAction::CreateMenuControl(vcl::TComponent* AOwner) { return new TQvMultiMenuControl(AOwner); }

// Looked up on first use and then kept. While there is no application context or no profiler
// service the result is null, and the next call tries again.
vcl::IPtr<profiler::IQvProfiler> TQvMultiAction::Profiler() {
  if (!FProfiler)
    if (vcl::IPtr<qrl::IQvApplicationContext> context = GetAppContext())
      if (auto service = context->TryGetExtension<profiler::IQvProfilerACe>()) FProfiler = service->GetALAProfiler();
  return FProfiler;
}

bool TQvMultiAction::Execute() {
  // A reference of its own: the exit guard runs after the item and must not reach for FProfiler in
  // an action that may be gone by then.
  vcl::IPtr<profiler::IQvProfiler> profiler = Profiler();
  // The name is taken first: an item that closes its dialog frees the action before the call ends.
  const vcl::String name = profiler ? Name() : vcl::String();
  if (profiler) profiler->EnterProc(name, u"Execute", nullptr);
  vcl::TScopeExit exitProfiler([&] {
    if (profiler) profiler->ExitProc(name, u"Execute", nullptr);
  });
  return TQCLMultiAction::Execute();
}

void TQvMultiAction::ExecuteItem(Integer AIndex, bool AWithoutActionListCheck) {
  vcl::IPtr<profiler::IQvProfiler> profiler = Profiler();
  // The name is taken first: an item that closes its dialog frees the action before the call ends.
  const vcl::String name = profiler ? Name() : vcl::String();
  if (profiler) profiler->EnterProc(name, u"ExecuteItem", nullptr);
  // Captures local variables alone, so it can still report the exit when the action no longer
  // exists.
  vcl::TScopeExit exitProfiler([&] {
    if (profiler) profiler->ExitProc(name, u"ExecuteItem", nullptr);
  });
  TQCLMultiAction::ExecuteItem(AIndex, AWithoutActionListCheck);
}

// Lets the user pick one of the items in a dialog and runs it like a clicked entry. The captions
// are copied first, so the answer can be compared with what was shown.
void TQvMultiMenuControl::Choice() {
  std::vector<String> choices;
  for (Integer i = 0; i < Items()->Count(); ++i) choices.push_back(Items()->Get(i));
  auto* custom = dynamic_cast<vcl::TCustomAction*>(Action());
  auto* multi = dynamic_cast<TQCLCustMultiAction*>(Action());
  // While the dialog is up, the form may close for good, with this control, or the items change:
  // then the choice made among the items shown is not run.
  const vcl::TComponentWatch<TQvMultiMenuControl> self(this);
  const Integer index = ExecuteChoiceDialog(vcl::GetParentForm(this), Caption(), choices, multi ? multi->ChoiceDefault() : 0, 0,
                                            custom ? custom->Hint() : String());
  // A negative index means nothing was chosen. The watch is tested before the items are touched,
  // and the text at the index must still be the one shown.
  if (index < 0 || !self || index >= Items()->Count() || Items()->Get(index) != choices[static_cast<size_t>(index)]) return;
  ExecuteIndex(this, index);
}

// ---- popup-menu actions -----------------------------------------------------------------------------

namespace {

/// Binds a multi-action to a popup menu (owned by the action): rebuilds the action's items from the
/// menu and clicks the entry of a chosen item.
class TQCLPopupMenuActionEventHolder : public vcl::TComponent {
 public:
  explicit TQCLPopupMenuActionEventHolder(TQCLCustMultiAction* AAction) : vcl::TComponent(AAction) {}
  // Takes the handlers off the menu and the action, which would otherwise point to a freed holder.
  ~TQCLPopupMenuActionEventHolder() override { Bind(nullptr, nullptr); }

  // Releases the previous pair first, then takes over the menu's OnChange and the action's
  // OnPrepare and OnExecuteItem, replacing handlers set there before. The items are filled at once
  // and need no menu change to appear.
  void Bind(TQCLCustMultiAction* AAction, vcl::TPopupMenu* AMenu) {
    Unbind();
    FAction = AAction;
    FMenu = AMenu;
    if (!FAction || !FMenu) return;
    FAction->FreeNotification(this);
    FMenu->FreeNotification(this);
    FMenu->OnChange = vcl::TMenuChangeEvent(this, &TQCLPopupMenuActionEventHolder::MenuChange);
    FAction->OnPrepare = TQCLPrepareActionEvent(this, &TQCLPopupMenuActionEventHolder::Prepare);
    FAction->OnExecuteItem = TComboButtonOnClickEvent(this, &TQCLPopupMenuActionEventHolder::ExecuteItem);
    Rebuild();
  }

  void Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) override {
    vcl::TComponent::Notification(AComponent, Operation);
    if (Operation != vcl::opRemove) return;
    // The component being removed is forgotten first, so Unbind touches just the survivor. The
    // removal of some unrelated component leaves the binding alone.
    if (AComponent == FMenu) FMenu = nullptr;
    if (AComponent == FAction) FAction = nullptr;
    if (AComponent == FMenu || AComponent == FAction || !FMenu || !FAction) Unbind();
  }

 private:
  // Clears a handler only while it is still this holder's, so one assigned by somebody else since
  // Bind stays in place.
  void Unbind() {
    if (FMenu && FMenu->OnChange == vcl::TMenuChangeEvent(this, &TQCLPopupMenuActionEventHolder::MenuChange))
      FMenu->OnChange = {};
    if (FAction) {
      if (FAction->OnPrepare == TQCLPrepareActionEvent(this, &TQCLPopupMenuActionEventHolder::Prepare))
        FAction->OnPrepare = {};
      if (FAction->OnExecuteItem == TComboButtonOnClickEvent(this, &TQCLPopupMenuActionEventHolder::ExecuteItem))
        FAction->OnExecuteItem = {};
    }
    if (FMenu) FMenu->RemoveFreeNotification(this);
    if (FAction && FAction != Owner()) FAction->RemoveFreeNotification(this);
    FMenu = nullptr;
    FAction = nullptr;
  }

  void MenuChange(vcl::TObject*, vcl::TMenuItem*, bool) { Rebuild(); }

  // Reads the menu again before the action is used, and reports it inactive once the menu is gone.
  void Prepare(vcl::TObject*, vcl::TContainedAction*, bool& Active) {
    Active = FMenu != nullptr;
    if (Active) Rebuild();
  }

  // Collects the entries without children, each under its full path and with the menu item as its
  // object, which ExecuteItem later clicks. An entry "PDF" below "Export" becomes "Export\PDF";
  // the sub-menus themselves give no item.
  static void AddLeaves(vcl::TStringList& AItems, vcl::TMenuItem* AItem, const vcl::String& APath) {
    for (vcl::Integer i = 0; i < AItem->Count(); ++i) {
      vcl::TMenuItem* child = AItem->Items(i);
      const vcl::String path = APath + u"\\" + child->Caption();
      if (child->Count() == 0)
        AItems.AddObject(path, child);
      else
        AddLeaves(AItems, child, path);
    }
  }

  void Rebuild() {
    if (!FAction || !FMenu) return;
    vcl::TStringList items;
    vcl::TMenuItem* root = FMenu->Items();
    for (vcl::Integer i = 0; i < root->Count(); ++i) {
      vcl::TMenuItem* entry = root->Items(i);
      if (entry->Count() == 0) {
        items.AddObject(entry->Caption(), entry);
      } else {
        // Set when a sub-menu turns up, so a flat menu does not by itself cause captions
        // containing a backslash to be split.
        FAction->SetSubItemsDelimiter(u"\\");
        AddLeaves(items, entry, entry->Caption());
      }
    }
    FAction->SetItems(items);
  }

  // Searches all levels and compares addresses without looking into AItem, which therefore may
  // point to an entry already freed.
  static bool Contains(vcl::TMenuItem* AParent, const vcl::TObject* AItem) {
    for (vcl::Integer i = 0; i < AParent->Count(); ++i) {
      vcl::TMenuItem* child = AParent->Items(i);
      if (child == AItem || Contains(child, AItem)) return true;
    }
    return false;
  }

  void ExecuteItem(vcl::TObject*, vcl::Integer Index) {
    if (!FAction || !FMenu || Index < 0 || Index >= FAction->Items()->Count()) return;
    // An entry freed since the items were taken is not clicked.
    vcl::TObject* entry = FAction->Items()->Objects(Index);
    // Has to come before the cast and the use of the entry: the pointer was stored when the items
    // were taken, and the menu may have changed since.
    if (!Contains(FMenu->Items(), entry)) return;
    auto* item = static_cast<vcl::TMenuItem*>(entry);
    // The action's item does not carry the entry's enabled state, so it is tested here at the time
    // of the click.
    if (item->Enabled()) item->Click();
  }

  TQCLCustMultiAction* FAction = nullptr;
  vcl::TPopupMenu* FMenu = nullptr;
};

}  // namespace

// AOwner owns the action and the action owns the holder, so freeing the action also ends the
// binding. The menu stays with its own owner and may be freed earlier; the holder then lets go of
// it. The hint comes from the menu's first entry, if there is one.
TQCLCustMultiAction* TQCLCustMultiAction::CreatePopupMenuAction(vcl::TComponent* AOwner, vcl::StringView ACaption,
                                                                vcl::TPopupMenu* AMenu) {
  VCL_ASSERT(AMenu != nullptr);
  auto* action = new TQCLCustMultiAction(AOwner);
  action->SetCaption(ACaption);
  if (AMenu->Items()->Count() > 0) action->SetHint(AMenu->Items()->Items(0)->Hint());
  auto* holder = new TQCLPopupMenuActionEventHolder(action);
  holder->Bind(action, AMenu);
  // Taken over once: a handler given to the menu later does not reach the action.
  action->OnPopup = AMenu->OnPopup;
  return action;
}

}  // namespace qcl
