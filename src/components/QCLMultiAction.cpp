#include "components/QCLMultiAction.h"

#include <climits>
#include <vector>

#include "base/Exceptions.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/ChoiceDialog.h"
#include "components/QCLDelayedEvent.h"
#include "runtime/QRLToken.h"
#include "ui/Forms.h"

namespace qcl {

using vcl::Integer;
using vcl::String;
using vcl::TMenuItem;

void AddItemEntries(TMenuItem* AParent, vcl::TComponent* AOwner, const vcl::TStrings& AItems, vcl::StringView ADelimiter,
                    const std::function<void(TMenuItem*)>& APrepare) {
  const auto hasText = [&](const String& s) { return s.find_first_not_of(ADelimiter) != String::npos; };
  for (Integer i = 0; i < AItems.Count(); ++i) {
    TMenuItem* parent = AParent;
    String caption = AItems.Strings(i);
    if (!ADelimiter.empty()) {
      String rest = caption;
      caption = qrl::QRLToken::GetToken(rest, ADelimiter);
      while (hasText(rest)) {
        // A part followed by more text names a sub-menu.
        TMenuItem* sub = parent->Find(caption);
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
/// action takes the control's values.
class TQCLMultiMenuActionLink : public vcl::TControlActionLink {
  VCL_CLASS(TQCLMultiMenuActionLink, vcl::TControlActionLink)
 public:
  using vcl::TControlActionLink::TControlActionLink;
  static vcl::TControlActionLink* Create(vcl::TControl* AClient) { return new TQCLMultiMenuActionLink(AClient); }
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

 private:
  void Copy() { static_cast<TQCLMultiMenuControl*>(FClient)->CopyToItemAction(); }
};

// ---- TQCLCustMultiAction

TQCLCustMultiAction::TQCLCustMultiAction(vcl::TComponent* AOwner)
    : TQCLAction(AOwner), FItems(std::make_unique<vcl::TStringList>()), FExtendedShortCuts(std::make_unique<TQCLShortCutList>()) {
  FItems->OnChange = vcl::TNotifyEvent(this, &TQCLCustMultiAction::ItemsChange);
}

TQCLCustMultiAction::~TQCLCustMultiAction() { FItems->OnChange = {}; }

void TQCLCustMultiAction::ItemsChange(vcl::TObject*) { NotifyClients(); }

void TQCLCustMultiAction::NotifyClients() {
  // Each linked control takes the action again (the menu control its items, a combo button too).
  for (Integer i = ClientCount() - 1; i >= 0; --i)
    if (i < ClientCount())
      if (auto* link = dynamic_cast<vcl::TControlActionLink*>(Clients(i)); link && link->OnChange) link->OnChange(this);
}

void TQCLCustMultiAction::SetShortCutCtrlNumber(bool AValue) {
  if (FShortCutCtrlNumber == AValue) return;
  FShortCutCtrlNumber = AValue;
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

TMenuItem* TQCLCustMultiAction::CreateMenuItem() {
  auto* item = new TMenuItem(this);
  item->SetAction(new TMenuItemAction(this));
  TQCLMultiMenuControl* control = CreateMenuControl(item);
  FControl = control;
  control->SetBounds(-1, -1, 0, 0);
  control->SetAction(this);  // copies the action, and so the items, into the control
  control->OnClick = TComboButtonOnClickEvent(this, &TQCLCustMultiAction::StandardMultiClickEvent);
  return item;
}

void TQCLCustMultiAction::Clean() {
  TQCLAction::Clean();
  FControl = nullptr;
}

void TQCLCustMultiAction::EnabledChanged() {
  TQCLAction::EnabledChanged();
  if (!ClearShortCutWhenDisable() || !FControl) return;
  FControl->SetShortCut(ShortCut());
  FControl->ItemsChanged();
  NotifyClients();
}

void TQCLCustMultiAction::ExecuteItem(Integer AIndex, bool AWithoutActionListCheck) {
  TActionExecuteDeep::BeginExecute();
  vcl::TScopeExit end([] { TActionExecuteDeep::EndExecute(); });
  FExecuteItemIndex = AIndex;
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
  runHandler();
}

bool TQCLCustMultiAction::Execute() {
  if (TQCLAction::Execute()) return true;
  if (!Enabled()) return false;
  ExecuteItem(0, true);
  return true;
}

bool TQCLCustMultiAction::HandleExtendedShortCuts(vcl::TShortCut AShortCut, vcl::TShiftState AShiftState) {
  if (TQCLAction::HandleExtendedShortCuts(AShortCut, AShiftState) || !Enabled()) return false;
  for (Integer i = 0; i < FExtendedShortCuts->Count(); ++i)
    if (FExtendedShortCuts->GetShortCuts(i) == AShortCut && AShortCut != 0) {
      ExecuteItem(i, false);
      return true;
    }
  return false;
}

void TQCLCustMultiAction::StandardMultiClickEvent(vcl::TObject* Sender, Integer Index) {
  FDelayedIndex = Index;
  StandardClickEvent(Sender);
}

void TQCLCustMultiAction::StandardClickEvent(vcl::TObject* Sender) {
  if (DelayEventByIdent(vcl::TNotifyEvent(static_cast<TQCLCustAction*>(this), &TQCLCustAction::StandardClickEvent), Sender, this))
    return;
  vcl::TScopeExit stop([&] { StopDelayedEventByIdent(this); });
  if (ToolControl() && Sender == ToolControl()) FDelayedIndex = 0;
  ExecuteItem(FDelayedIndex, false);
}

// ---- TQCLMultiMenuControl

TQCLMultiMenuControl::TQCLMultiMenuControl(vcl::TComponent* AOwner)
    : vcl::TControl(AOwner), FItems(std::make_unique<vcl::TStringList>()), FMenuItem(dynamic_cast<TMenuItem*>(AOwner)) {
  SetBounds(-1, -1, 0, 0);
  FItems->OnChange = vcl::TNotifyEvent(this, &TQCLMultiMenuControl::ItemsChange);
}

vcl::TControlActionLinkClass TQCLMultiMenuControl::GetActionLinkClass() { return &TQCLMultiMenuActionLink::Create; }

void TQCLMultiMenuControl::CopyToItemAction() {
  if (!FMenuItem) return;
  auto* action = dynamic_cast<vcl::TCustomAction*>(FMenuItem->Action());
  if (!action) return;
  action->SetCaption(Caption());
  action->SetEnabled(Enabled());
  action->SetHint(Hint());
  action->SetVisible(Visible());
}

void TQCLMultiMenuControl::ActionChange(vcl::TObject* Sender, bool CheckDefaults) {
  vcl::TControl::ActionChange(Sender, CheckDefaults);
  CopyToItemAction();
  if (auto* a = dynamic_cast<vcl::TCustomAction*>(Sender)) {
    if (FMenuItem) {
      if (!CheckDefaults || !FMenuItem->Checked()) FMenuItem->SetChecked(a->Checked());
      if (!CheckDefaults || FMenuItem->HelpContext() == 0) FMenuItem->SetHelpContext(a->HelpContext());
      if (!CheckDefaults || FMenuItem->ImageIndex() == -1) FMenuItem->SetImageIndex(a->ImageIndex());
    }
    if (!CheckDefaults || FShortCut == 0) FShortCut = a->ShortCut();
  }
  if (auto* multi = dynamic_cast<TQCLCustMultiAction*>(Sender)) {
    if (!CheckDefaults || !OnClick) OnClick = multi->OnExecuteItem;
    // Taking the items rebuilds the sub-menu; the same items rebuild it too (a new shortcut).
    FItems->Assign(*multi->Items());
    ItemsChanged();
  }
}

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
  m->OnClick = {};
  m->SetShortCut(0);
  auto* multi = dynamic_cast<TQCLCustMultiAction*>(Action());
  const bool ctrlNumber = multi && multi->ShortCutCtrlNumber();
  const String delimiter = multi ? multi->SubItemsDelimiter() : String();
  TMenuItem* twin = nullptr;
  AddItemEntries(m, m, *FItems, delimiter, [&](TMenuItem* entry) {
    const Integer i = static_cast<Integer>(entry->Tag());
    entry->OnClick = click;
    if (ctrlNumber) {
      if (i == 0) {
        // A hidden twin keeps the action's own shortcut running item 0.
        twin = new TMenuItem(m);
        twin->SetCaption(entry->Caption());
        twin->SetTag(0);
        twin->OnClick = click;
        twin->SetShortCut(s);
        twin->SetVisible(false);
      }
      if (s != 0) entry->SetShortCut(vcl::TextToShortCut(u"Ctrl+" + vcl::IntToStr(i + 1)));
    } else if (i == 0) {
      entry->SetShortCut(s);
    }
    if (multi && i < multi->ExtendedShortCuts()->Count() && !multi->ExtendedShortCuts()->Get(i).empty())
      entry->SetShortCut(multi->ExtendedShortCuts()->GetShortCuts(i));
  });
  auto* qclAction = dynamic_cast<TQCLAction*>(Action());
  if (s == 0 && qclAction && qclAction->Default()) s = vcl::TextToShortCut(u"Enter");
  if (s != 0 && multi && multi->EnableShiftModify()) {
    auto* line = new TMenuItem(m);
    line->SetCaption(u"-");
    m->Add(line);
    auto* more = new TMenuItem(m);
    more->SetCaption(m->Caption() + u"...");
    more->OnClick = click;
    more->SetTag(-1);
    more->SetShortCut((s & vcl::scShift) ? 0 : (s | vcl::scShift));
    m->Add(more);
  }
  if (twin) m->Add(twin);
}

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

void TQCLMultiMenuControl::ExecuteIndex(vcl::TObject* Sender, Integer AIndex) {
  auto* multi = dynamic_cast<TQCLCustMultiAction*>(Action());
  if (OnClick && multi && !(OnClick == multi->OnExecuteItem))
    OnClick(Sender, AIndex);
  else if (multi)
    multi->ExecuteItem(AIndex, false);
  else if (OnClick)
    OnClick(Sender, AIndex);
}

void TQCLMultiMenuControl::Choice() {
  throw vcl::Exception(u"Choice is not a supported method in class TQCLMultiMenuControl.");
}

// ---- the platform's classes

TQCLMultiMenuControl* TQvMultiAction::CreateMenuControl(vcl::TComponent* AOwner) { return new TQvMultiMenuControl(AOwner); }

void TQvMultiMenuControl::Choice() {
  std::vector<String> choices;
  for (Integer i = 0; i < Items()->Count(); ++i) choices.push_back(Items()->Get(i));
  auto* custom = dynamic_cast<vcl::TCustomAction*>(Action());
  auto* multi = dynamic_cast<TQCLCustMultiAction*>(Action());
  const Integer index = ExecuteChoiceDialog(vcl::GetParentForm(this), Caption(), choices, multi ? multi->ChoiceDefault() : 0, 0,
                                            custom ? custom->Hint() : String());
  if (index >= 0) ExecuteIndex(this, index);
}

}  // namespace qcl
