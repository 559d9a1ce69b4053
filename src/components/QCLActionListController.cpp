#include "components/QCLActionListController.h"

#include <algorithm>
#include <climits>
#include <map>
#include <memory>

#include "base/ComponentWatch.h"
#include "base/Exceptions.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "components/DPIScaling.h"
#include "components/QCLCheckAction.h"
#include "components/QCLCheckBox.h"
#include "components/QCLComboButton.h"
#include "components/QCLControls.h"
#include "components/QCLMultiAction.h"
#include "components/QCLSeparatorAction.h"
#include "ui/Forms.h"
#include "ui/ImgList.h"

namespace qcl {

using vcl::Integer;

namespace {
/// The first line of AText (up to the first CR or LF).
vcl::String HintFirstLine(const vcl::String& AText) { return AText.substr(0, AText.find_first_of(u"\r\n")); }

/// Takes AItem out of AList (where it is).
template <class T>
void ForgetGenerated(std::vector<T*>& AList, const vcl::TComponent* AItem) {
  std::erase_if(AList, [AItem](T* AC) { return static_cast<const vcl::TComponent*>(AC) == AItem; });
}
}  // namespace

TQCLCustActionListController::TQCLCustActionListController(vcl::TComponent* AOwner) : vcl::TComponent(AOwner) {}

TQCLCustActionListController::~TQCLCustActionListController() {
  if (!FActionListAlive) FActionList = nullptr;
  if (!FControlBoxAlive) FControlBox = nullptr;
  if (!FMenuItemAlive) FMenuItem = nullptr;
  ClearGenerated();
  if (FActionList) FActionList->RemoveFreeNotification(this);
  if (FControlBox) FControlBox->RemoveFreeNotification(this);
  if (FMenuItem) FMenuItem->RemoveFreeNotification(this);
}

void TQCLCustActionListController::SetActionList(vcl::TCustomActionList* AValue) {
  if (FActionList == AValue) return;
  if (FActionList) FActionList->RemoveFreeNotification(this);
  ClearGenerated();
  FActionList = AValue;
  FActionListAlive.Set(AValue);
  if (AValue) AValue->FreeNotification(this);
  RefreshActions();
}

void TQCLCustActionListController::SetControlBox(TQCLCustControlBox* AValue) {
  if (FControlBox == AValue) return;
  if (FControlBox) {
    FControlBox->RemoveFreeNotification(this);
    // The hidden box let go has its width back; the one that takes its place is hidden in turn.
    if (FHiddenControlBox && !FControlBox->Destroying()) FControlBox->SetWidth(FSavedBoxWidth);
  }
  FreeControls();
  FControlBox = AValue;
  FControlBoxAlive.Set(AValue);
  if (AValue) {
    AValue->FreeNotification(this);
    AValue->SetLayoutDistance(FControlsDistance);
    if (FHiddenControlBox) {
      FSavedBoxWidth = AValue->Width();
      AValue->SetWidth(0);
    }
  }
  RefreshActions();
}

void TQCLCustActionListController::SetMenuItem(vcl::TMenuItem* AValue) {
  if (FMenuItem == AValue) return;
  if (FMenuItem) FMenuItem->RemoveFreeNotification(this);
  FreeMenuItems();
  FMenuItem = AValue;
  FMenuItemAlive.Set(AValue);
  if (AValue) AValue->FreeNotification(this);
  RefreshActions();
}

void TQCLCustActionListController::SetHiddenControlBox(bool AValue) {
  if (FHiddenControlBox == AValue) return;
  FHiddenControlBox = AValue;
  FBuilt.clear();
  if (!FControlBox) return;
  if (AValue) {
    FSavedBoxWidth = FControlBox->Width();
    FControlBox->SetWidth(0);
  } else {
    FControlBox->SetWidth(FSavedBoxWidth);
  }
}

void TQCLCustActionListController::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  if (Operation == vcl::opRemove && AComponent == FControlBox) FKeepApartBox = nullptr;  // goes with the box
  vcl::TComponent::Notification(AComponent, Operation);
  if (Operation != vcl::opRemove) return;
  // Something made here and freed elsewhere (its action, its box) leaves the lists, and the next
  // refresh builds again.
  if (AComponent != this) FBuilt.clear();
  ForgetGenerated(FControls, AComponent);
  ForgetGenerated(FMenuItems, AComponent);
  ForgetGenerated(FToolControls, AComponent);
  if (AComponent == FKeepApartBox) FKeepApartBox = nullptr;
  if (AComponent == FActionList) SetActionList(nullptr);
  if (AComponent == FControlBox) SetControlBox(nullptr);
  if (AComponent == FMenuItem) SetMenuItem(nullptr);
}

void TQCLCustActionListController::FreeControls() {
  FBuilt.clear();
  // Controls inside the keep-apart box go before it; each leaves the list as it is freed.
  while (!FControls.empty()) {
    vcl::TControl* c = FControls.back();
    FControls.pop_back();
    c->RemoveFreeNotification(this);
    c->Free();
  }
  if (TQCLCustControlBox* box = FKeepApartBox) {
    FKeepApartBox = nullptr;
    box->RemoveFreeNotification(this);
    box->Free();
  }
}

void TQCLCustActionListController::FreeMenuItems() {
  FBuilt.clear();
  while (!FMenuItems.empty()) {
    vcl::TMenuItem* item = FMenuItems.back();
    FMenuItems.pop_back();
    item->RemoveFreeNotification(this);
    item->Free();
  }
}

void TQCLCustActionListController::ClearGenerated() {
  if (FActionList)
    for (Integer i = 0; i < FActionList->ActionCount(); ++i)
      if (auto* a = dynamic_cast<TQCLCustAction*>(FActionList->Actions(i))) a->Clean();
  FreeControls();
  FreeMenuItems();
  // A controller that is being destroyed leaves its tool controls alone: one of the same owner may
  // be gone already (siblings are freed without notifications), and the others' links go with the
  // controller's own free notifications.
  const bool leaving = (ComponentState() & vcl::csDestroying) != 0;
  for (vcl::TControl* tool : FToolControls) {
    if (leaving) continue;
    tool->RemoveFreeNotification(this);
    tool->SetAction(nullptr);
    tool->OnClick = {};
    tool->SetEnabled(false);
  }
  FToolControls.clear();
}

void TQCLCustActionListController::PlaceAtEnd(vcl::TControl* AControl, TQCLCustControlBox* ABox) {
  switch (ABox->LayoutDirection()) {
    case TQCLCustControlBox::ldVertical: AControl->SetTop(ABox->Height()); break;
    case TQCLCustControlBox::ldHorizontal: AControl->SetLeft(ABox->Width()); break;
    case TQCLCustControlBox::ldVerticalBottom: AControl->SetTop(0); break;
    case TQCLCustControlBox::ldHorizontalRight: AControl->SetLeft(0); break;
  }
}

bool TQCLCustActionListController::PrepareAction(vcl::TContainedAction* AAction) {
  bool active = true;
  if (OnPrepare) OnPrepare(this, AAction, active);
  return active;
}

TQCLCustControlBox* TQCLCustActionListController::CreateControlBox(vcl::TComponent*) {
  throw vcl::EAbstractError(u"Abstract Error");
}

TQCLCustActionListController::TBuiltAction TQCLCustActionListController::Describe(vcl::TContainedAction* AAction,
                                                                                 vcl::TControl* ATool) {
  TBuiltAction d;
  d.Action = AAction;
  d.Name = AAction->Name();
  d.Tool = ATool;
  if (auto* qcl = dynamic_cast<TQCLCustAction*>(AAction)) {
    d.ShortCaption = qcl->ShortCaption();
    d.ShowControl = qcl->ShowControl();
    d.ShowMenuItem = qcl->ShowMenuItem();
    d.KeepApart = qcl->KeepApart();
  }
  if (auto* plain = dynamic_cast<TQCLAction*>(AAction)) {
    d.Default = plain->Default();
    d.Cancel = plain->Cancel();
  }
  if (auto* multi = dynamic_cast<TQCLCustMultiAction*>(AAction)) {
    d.ControlHint = multi->ControlHint();
    d.OnPopup = multi->OnPopup;
    d.ForcedMenu = multi->ForcedMenu();
  }
  return d;
}

void TQCLCustActionListController::RefreshActions() {
  if (FRunning) return;
  FRunning = true;
  // An OnPrepare handler may close the form for good, with this controller: nothing of it is
  // touched afterwards.
  const vcl::TComponentWatch<TQCLCustActionListController> self(this);
  TQCLCustControlBox* box = FControlBox;
  if (box) box->DisableAlign();
  vcl::TScopeExit done([this, box, &self] {
    if (!self) return;
    if (box && FControlBox == box) box->EnableAlign();
    FRunning = false;
  });
  if (!FActionList) {
    ClearGenerated();
    return;
  }
  // The actions of the list as it stands now, each watched: a handler may free an action, or the
  // list (whose going clears what was made from it), or hand the controller another list.
  vcl::TCustomActionList* const list = FActionList;
  std::vector<std::unique_ptr<vcl::TComponentWatch<vcl::TContainedAction>>> actions;
  for (Integer i = 0; i < list->ActionCount(); ++i)
    actions.push_back(std::make_unique<vcl::TComponentWatch<vcl::TContainedAction>>(list->Actions(i)));
  std::vector<vcl::TContainedAction*> shown;
  std::vector<TBuiltAction> built;
  for (const auto& watch : actions) {
    if (!*watch) continue;
    const bool prepared = PrepareAction(watch->Get());
    if (!self || FActionList != list) return;
    vcl::TContainedAction* action = watch->Get();
    if (!prepared || !action || action->ActionList() != list) continue;
    shown.push_back(action);
    built.push_back(Describe(action, GetToolControl(action)));
  }
  // The same actions with the same settings as last time: what was made then stays (its controls
  // follow their actions through their links), and the rebuild is a walk over the list.
  const auto direction = FControlBox ? FControlBox->LayoutDirection() : TQCLCustControlBox::ldVertical;
  bool keep = !FBuilt.empty() && built == FBuilt && direction == FBuiltDirection;
  // A tool control that lost its action meanwhile is driven again.
  for (const TBuiltAction& b : built)
    if (b.Tool && b.Tool->Action() != b.Action) keep = false;
  FBuiltDirection = direction;
  FBuilt.clear();
  if (!keep) ClearGenerated();
  // Actions that share a shortcut keep it only while they are enabled.
  std::map<vcl::TShortCut, Integer> holders;
  for (vcl::TContainedAction* action : shown)
    if (auto* qcl = dynamic_cast<TQCLCustAction*>(action); qcl && qcl->ShortCut() != 0) ++holders[qcl->ShortCut()];
  for (vcl::TContainedAction* action : shown)
    if (auto* qcl = dynamic_cast<TQCLCustAction*>(action))
      qcl->SetClearShortCutWhenDisable(qcl->ShortCut() != 0 && holders[qcl->ShortCut()] > 1);
  if (FMenuItem) FMenuItem->SetSubMenuImages(FActionList->Images());
  if (keep)
    ControlsKept();
  else
    Build(shown);
  if (!self) return;
  FBuilt = std::move(built);
}

void TQCLCustActionListController::Build(const std::vector<vcl::TContainedAction*>& AShown) {
  // Placing and widening run the OnResize handlers of the boxes, which may close the form for good,
  // with this controller: the build ends there.
  const vcl::TComponentWatch<TQCLCustActionListController> self(this);
  std::vector<vcl::TMenuItem*> apartItems;
  for (vcl::TContainedAction* action : AShown) {
    auto* qcl = dynamic_cast<TQCLCustAction*>(action);
    if (FControlBox) {
      if (vcl::TControl* control = CreateControl(action)) {
        control->SetName(u"C" + action->Name());
        control->SetShowHint(true);
        FControls.push_back(control);
        control->FreeNotification(this);
        if (qcl && qcl->KeepApart()) {
          if (!FKeepApartBox) {
            FKeepApartBox = CreateControlBox(FControlBox);
            FKeepApartBox->FreeNotification(this);
            FKeepApartBox->SetCaption(u"");
            FKeepApartBox->SetParent(FControlBox);
            FKeepApartBox->SetBevelOuter(vcl::bvNone);
            FKeepApartBox->SetLayoutDirection(FControlBox->LayoutDirection());
            FKeepApartBox->SetLayoutDistance(FControlsDistance);
            FKeepApartBox->SetColor(FControlBox->Color());
            FKeepApartBox->SetPanelColorScheme(FControlBox->PanelColorScheme());
            // Sized to its controls by the box itself (also when ControlAdded rescales one);
            // aligned to the far end of the box.
            FKeepApartBox->SetAutoSize(true);
            const bool vertical = FControlBox->LayoutDirection() == TQCLCustControlBox::ldVertical ||
                                  FControlBox->LayoutDirection() == TQCLCustControlBox::ldVerticalBottom;
            FKeepApartBox->SetAlign(vertical ? vcl::alBottom : vcl::alRight);
          }
          PlaceAtEnd(control, FKeepApartBox);
          control->SetParent(FKeepApartBox);
          if (!self) return;
          ControlAdded(action, control);
          if (!self) return;
        }
        if (!control->Parent()) {
          PlaceAtEnd(control, FControlBox);
          control->SetParent(FControlBox);
          if (!self) return;
          ControlAdded(action, control);
          if (!self) return;
        }
      }
    }
    if (FMenuItem) {
      if (vcl::TMenuItem* item = CreateActionMenuItem(action)) {
        item->SetName(u"M" + action->Name());
        FMenuItem->Add(item);
        FMenuItems.push_back(item);
        item->FreeNotification(this);
        if (qcl && qcl->KeepApart()) apartItems.push_back(item);
        // The multi-action's hidden menu control sits on the box's form, so that what it opens
        // (the choice dialog) is owned by that form.
        if (auto* multi = dynamic_cast<TQCLCustMultiAction*>(action); multi && FControlBox)
          if (TQCLMultiMenuControl* menuControl = multi->Control(); menuControl && FControlBox->Parent()) {
            menuControl->SetParent(FControlBox->Parent());
            menuControl->SetVisible(true);
          }
      }
    }
    if (vcl::TControl* tool = GetToolControl(action)) {
      // Taking the images and the action may show, hide or resize the tool: its neighbours'
      // OnResize may then close the form for good, with this controller, or free the tool.
      const vcl::TComponentWatch<vcl::TControl> toolThere(tool);
      const vcl::TComponentWatch<vcl::TContainedAction> actionThere(action);
      // A tool control that publishes "Images" gets the action list's images.
      if (const vcl::PPropInfo images = vcl::GetPropInfo(tool, u"Images");
          images && images->PropType && images->PropType->Kind == vcl::tkClass && images->IsWritable())
        vcl::SetObjectProp(*tool, images, FActionList->Images());
      if (toolThere) tool->SetAction(action);
      if (!self) return;
      if (!toolThere || !actionThere) continue;
      tool->SetHint(HintFirstLine(tool->Hint()));
      if (qcl) tool->OnClick = vcl::TNotifyEvent(qcl, &TQCLCustAction::StandardClickEvent);
      FToolControls.push_back(tool);
      tool->FreeNotification(this);
    }
  }
  if (FKeepApartBox) FKeepApartBox->SetTabOrder(32767);
  if (FMenuItem && !apartItems.empty()) {
    auto* line = new vcl::TMenuItem(nullptr);  // freed with the generated items
    line->SetCaption(u"-");
    FMenuItem->Add(line);
    FMenuItems.push_back(line);
    line->FreeNotification(this);
    for (vcl::TMenuItem* item : apartItems) item->SetMenuIndex(INT_MAX);
  }
}

// ---- TQCLActionListController

bool TQCLActionListController::PrepareAction(vcl::TContainedAction* AAction) {
  auto* qcl = dynamic_cast<TQCLCustAction*>(AAction);
  if (!qcl) return false;
  bool active = true;
  // Either handler may close the form for good, or free the action: the other is not asked then.
  const vcl::TComponentWatch<TQCLActionListController> self(this);
  const vcl::TComponentWatch<vcl::TContainedAction> action(AAction);
  if (OnPrepare) OnPrepare(this, AAction, active);
  if (!self || !action) return false;
  if (qcl->OnPrepare) qcl->OnPrepare(this, AAction, active);
  if (!self || !action) return false;
  if (!active && AAction->Category() == u"*") active = true;
  return active;
}

vcl::TControl* TQCLActionListController::CreateControl(vcl::TContainedAction* AAction) {
  auto* qcl = dynamic_cast<TQCLCustAction*>(AAction);
  if (!qcl || !qcl->ShowControl()) return nullptr;
  // Sizes designed at 96 pixels per inch follow the font's scale.
  const auto button = [&](TQCLCustButton* AB, TQCLAction* AA) {
    AB->SetBounds(MarginWidth(), AB->Top(), 75, ButtonHeight());
    AB->ScaleBy(CFxDPIScaling::UnscaleByFont(100), 100);
    AB->SetDefault(AA->Default());
    AB->SetCancel(AA->Cancel());
  };
  if (auto* multi = dynamic_cast<TQCLCustMultiAction*>(qcl)) {
    auto* combo = static_cast<TQCLCustComboButton*>(CreateComboButton(multi));
    button(combo, multi);
    combo->SetAction(multi);
    combo->SetHint(multi->ControlHint());
    combo->OnClick = TComboButtonOnClickEvent(multi, &TQCLCustMultiAction::StandardMultiClickEvent);
    if (!multi->ShortCaption().empty()) combo->SetCaption(multi->ShortCaption());
    combo->OnPopup = multi->OnPopup;
    combo->SetForcedMenu(multi->ForcedMenu());
    combo->SetCaptionAlignment(vcl::taLeftJustify);
    return combo;
  }
  if (dynamic_cast<TQCLCustSeparatorAction*>(qcl)) {
    vcl::TControl* line = CreateSeparator(qcl);
    line->SetControlStyle(line->ControlStyle() & ~vcl::csSetCaption);
    line->SetBounds(MarginWidth(), line->Top(), 10, SeparatorHeight());
    line->SetCaption(u"");
    if (auto* panel = dynamic_cast<vcl::TCustomPanel*>(line)) panel->SetBevelOuter(vcl::bvNone);
    // No colour of its own: the box's background, whatever its colour scheme.
    if (auto* panel = dynamic_cast<TQCLCustPanel*>(line))
      panel->SetPanelColorScheme(pcTransparent);
    else
      line->SetParentColor(true);
    return line;
  }
  if (auto* check = dynamic_cast<TQCLCustCheckAction*>(qcl)) {
    auto* box = static_cast<vcl::TCheckBox*>(CreateCheckBox(check));
    box->SetChecked(check->Checked());
    box->SetAction(check);
    if (!check->ShortCaption().empty()) box->SetCaption(check->ShortCaption());
    return box;
  }
  if (auto* plain = dynamic_cast<TQCLAction*>(qcl)) {
    auto* b = static_cast<TQCLCustButton*>(CreateButton(plain));
    b->SetAction(plain);
    button(b, plain);
    b->OnClick = vcl::TNotifyEvent(static_cast<TQCLCustAction*>(plain), &TQCLCustAction::StandardClickEvent);
    b->SetCaptionAlignment(vcl::taLeftJustify);
    if (!plain->ShortCaption().empty()) b->SetCaption(plain->ShortCaption());
    return b;
  }
  return nullptr;
}

void TQCLActionListController::ControlAdded(vcl::TContainedAction* AAction, vcl::TControl* AControl) {
  if (HiddenControlBox() || !dynamic_cast<TQCLCustAction*>(AAction)) return;
  const vcl::TComponentWatch<vcl::TControl> control(AControl);  // the box's OnResize may free it
  WidenBoxFor(AControl);
  if (!control) return;
  if (auto* b = dynamic_cast<TQCLCustButton*>(AControl); b && !CFxDPIScaling::IsDefaultPPI())
    b->SetHeight(CFxDPIScaling::Scale(b->Height()));
}

void TQCLActionListController::ControlsKept() {
  if (HiddenControlBox()) return;
  // Widening the box runs its OnResize, which may close the form for good, with this controller.
  const vcl::TComponentWatch<TQCLActionListController> self(this);
  for (vcl::TControl* c : GeneratedControls()) {
    if (dynamic_cast<TQCLCustAction*>(c->Action())) WidenBoxFor(c);
    if (!self) return;
  }
}

void TQCLActionListController::WidenBoxFor(vcl::TControl* AControl) {
  Integer w = 0;
  if (auto* b = dynamic_cast<TQCLCustButton*>(AControl))
    w = b->GetOptimalWidth();
  else if (auto* c = dynamic_cast<TQCLCustCheckBox*>(AControl))
    w = c->GetOptimalWidth();
  if (w <= 0) return;
  TQCLCustControlBox* box = ControlBox();
  const Integer distance = CFxDPIScaling::IsDefaultPPI() ? box->LayoutDistance() : CFxDPIScaling::Scale(box->LayoutDistance());
  w += 2 * box->BorderWidth() + 2 * distance;
  if (box->Width() < w) box->SetWidth(w);
}

vcl::TMenuItem* TQCLActionListController::CreateActionMenuItem(vcl::TContainedAction* AAction) {
  auto* qcl = dynamic_cast<TQCLCustAction*>(AAction);
  return qcl && qcl->ShowMenuItem() ? qcl->CreateMenuItem() : nullptr;
}

vcl::TControl* TQCLActionListController::GetToolControl(vcl::TContainedAction* AAction) {
  auto* qcl = dynamic_cast<TQCLCustAction*>(AAction);
  return qcl ? qcl->ToolControl() : nullptr;
}

TQCLCustControlBox* TQCLActionListController::CreateControlBox(vcl::TComponent* AOwner) { return new TQCLControlBox(AOwner); }
vcl::TControl* TQCLActionListController::CreateButton(vcl::TComponent* AOwner) { return new TQCLButton(AOwner); }
vcl::TControl* TQCLActionListController::CreateCheckBox(vcl::TComponent* AOwner) { return new TQCLCheckBox(AOwner); }
vcl::TControl* TQCLActionListController::CreateSeparator(vcl::TComponent* AOwner) { return new TQCLPanel(AOwner); }
vcl::TControl* TQCLActionListController::CreateComboButton(vcl::TComponent* AOwner) { return new TQCLComboButton(AOwner); }

TQCLCustControlBox* TQvActionListController::CreateControlBox(vcl::TComponent* AOwner) { return new TQvControlBox(AOwner); }
vcl::TControl* TQvActionListController::CreateButton(vcl::TComponent* AOwner) { return new TQvButton(AOwner); }
vcl::TControl* TQvActionListController::CreateCheckBox(vcl::TComponent* AOwner) { return new TQvCheckBox(AOwner); }
vcl::TControl* TQvActionListController::CreateSeparator(vcl::TComponent* AOwner) { return new TQvPanel(AOwner); }
vcl::TControl* TQvActionListController::CreateComboButton(vcl::TComponent* AOwner) { return new TQvComboButton(AOwner); }

}  // namespace qcl
