#include "businessui/CtlFunc.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "base/ComponentWatch.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SyncObjs.h"
#include "base/SysUtils.h"
#include "businessui/ComponentTreeView.h"
#include "components/DPIScaling.h"
#include "components/FormHooks.h"
#include "components/QCLControls.h"
#include "components/QCLComboBox.h"
#include "components/QCLHighlightColors.h"
#include "components/QCLPopupCalendar.h"
#include "components/QCLSpeedButton.h"
#include "components/QCLToolBar.h"
#include "components/QvPageControl.h"
#include "controls/VclDBGrids.h"
#include "controls/VclGrids.h"
#include "core/Params.h"
#include "core/QRLProperty.h"
#include "dynsql/ControlsReadOnly.h"
#include "ui/ExtCtrls.h"
#include "ui/Forms.h"
#include "ui/Graphics.h"
#include "ui/ListView.h"
#include "ui/Memo.h"
#include "ui/Menus.h"
#include "ui/StdButtons.h"
#include "ui/StdCtrls.h"
#include "ui/StdLabels.h"
#include "ui/Themes.h"
#include "ui/TreeView.h"

namespace businessui {

using vcl::Integer;
using vcl::String;
using vcl::TControl;
using vcl::TRect;

// ---- CFxCtrls --------------------------------------------------------------------------------------

namespace {

/// Whether AControl publishes AName (a class without published properties has none).
bool HasProp(const TControl* AControl, vcl::StringView AName) {
  return vcl::HasTypeInfo(AControl->ClassType()) && core::QRLProperty::HasProperty(AControl, AName);
}

/// Sets a published Boolean property when the control has it; whether it had it.
bool SetPublishedBool(TControl* AControl, vcl::StringView AName, bool AValue) {
  if (!HasProp(AControl, AName)) return false;
  core::QRLProperty::SetBooleanProp(AControl, AName, AValue);
  return true;
}

/// The editable colour: clWindow while editable, cl3DLight while read-only.
void SetEditableColor(TControl* AControl, bool AReadOnly) { AControl->SetColor(AReadOnly ? vcl::cl3DLight : vcl::clWindow); }

void SetTabStop(TControl* AControl, bool AValue) {
  if (auto* win = dynamic_cast<vcl::TWinControl*>(AControl)) win->SetTabStop(AValue);
}

/// Edits, lists, grids: a ReadOnly of their own, else Enabled; then the editable colour.
bool SetReadOnlyOfEditor(TControl* AControl, bool AReadOnly, bool AKeepTabStopWhileReadOnly) {
  bool result = false;
  auto* edit = dynamic_cast<vcl::TCustomEdit*>(AControl);
  auto* list = dynamic_cast<vcl::TCustomListView*>(AControl);
  auto* tree = dynamic_cast<vcl::TCustomTreeView*>(AControl);
  if (edit || list || tree || HasProp(AControl, u"ReadOnly")) {
    if (edit)
      edit->SetReadOnly(AReadOnly);
    else if (list)
      list->SetReadOnly(AReadOnly);
    else if (tree)
      tree->SetReadOnly(AReadOnly);
    else
      SetPublishedBool(AControl, u"ReadOnly", AReadOnly);
    // Lists and grids stay reachable by the Tab key while read-only.
    if (!AKeepTabStopWhileReadOnly || !AReadOnly) SetTabStop(AControl, !AReadOnly);
    result = true;
  } else {
    AControl->SetEnabled(!AReadOnly);
  }
  SetEditableColor(AControl, AReadOnly);
  return result;
}

/// Whether AControl's class is, or derives from, the class named AClassName. Used for the kinds of
/// controls that other libraries of the system declare (group boxes, up-downs).
bool InheritsFromName(const TControl* AControl, vcl::StringView AClassName) {
  for (vcl::TClass c = AControl->ClassType(); c; c = c->Parent)
    if (vcl::StringView(c->Name) == AClassName) return true;
  return false;
}

bool IsGroupBox(const TControl* AControl) {
  // A radio group is a group box of its own kind: switched by Enabled, never left enabled.
  return InheritsFromName(AControl, u"TCustomGroupBox") || InheritsFromName(AControl, u"TCustomUpDown") ||
         dynamic_cast<const vcl::TCustomRadioGroup*>(AControl);
}

/// A plain group box (not a radio group): it keeps its children reachable while read-only.
bool IsPlainGroupBox(const TControl* AControl) {
  return InheritsFromName(AControl, u"TGroupBox") || InheritsFromName(AControl, u"TQCLCustGroupBox");
}

bool IsRadioGroup(const TControl* AControl) { return InheritsFromName(AControl, u"TQCLRadioGroup"); }

}  // namespace

bool CFxCtrls::SetReadOnly(TControl* AControl, bool AReadOnly) {
  if (!AControl) return false;
  if (dynamic_cast<vcl::TCustomEdit*>(AControl)) return SetReadOnlyOfEditor(AControl, AReadOnly, false);
  // Memos and the text editor are edits as well: each publishes its "ReadOnly".
  if (dynamic_cast<vcl::TCustomMemo*>(AControl) || InheritsFromName(AControl, u"TCustomSynEdit"))
    return SetReadOnlyOfEditor(AControl, AReadOnly, false);
  if (dynamic_cast<vcl::TCustomListBox*>(AControl) || dynamic_cast<qvcl::TQVclCustomGrid*>(AControl) ||
      dynamic_cast<vcl::TCustomListView*>(AControl) || dynamic_cast<vcl::TCustomTreeView*>(AControl))
    return SetReadOnlyOfEditor(AControl, AReadOnly, true);
  if (auto* combo = dynamic_cast<qcl::TQCLCustComboBox*>(AControl)) {
    combo->SetReadOnly(AReadOnly);
    return false;
  }
  // The platform's speed buttons only; another speed button takes the published-property rule below.
  if (dynamic_cast<qcl::TQvSpeedButton*>(AControl)) {
    if (AControl->ClassName() == u"TQvDBHistoryEditButton") {
      SetPublishedBool(AControl, u"ReadOnly", AReadOnly);
      return true;
    }
    AControl->SetEnabled(!AReadOnly);
    return true;
  }
  if (dynamic_cast<vcl::TButtonControl*>(AControl)) {
    AControl->SetEnabled(!AReadOnly);
    return true;
  }
  if (IsGroupBox(AControl)) {
    // A plain group box stays enabled so that its children stay reachable.
    if (!IsPlainGroupBox(AControl)) AControl->SetEnabled(!AReadOnly);
    return true;
  }
  if (auto* tree = dynamic_cast<TQvComponentTreeView*>(AControl)) {
    tree->SetReadOnly(AReadOnly);
    return true;
  }
  if (auto* win = dynamic_cast<vcl::TWinControl*>(AControl)) {
    if (win->Perform(WM_QVSETREADONLY, AReadOnly ? 1 : 0, 0) != 0) return true;
  }
  if (!HasProp(AControl, u"ReadOnly")) return false;
  SetPublishedBool(AControl, u"ReadOnly", AReadOnly);
  if (HasProp(AControl, u"Color")) SetEditableColor(AControl, AReadOnly);
  if (!IsRadioGroup(AControl)) SetTabStop(AControl, !AReadOnly);
  return true;
}

bool CFxCtrls::IsDisplayed(const vcl::TWinControl* AWinControl) {
  if (!AWinControl) return false;
  vcl::TCustomForm* form = vcl::GetParentForm(const_cast<vcl::TWinControl*>(AWinControl));
  if (!form) return false;
  for (const vcl::TWinControl* c = AWinControl; c && c != form; c = c->Parent()) {
    if (!c->Visible() || !c->Enabled()) return false;
    if (auto* sheet = dynamic_cast<const qcl::TQvTabSheet*>(c))
      if (auto* pages = dynamic_cast<const qcl::TQvPageControl*>(sheet->Parent()); pages && pages->ActivePage() != sheet)
        return false;
  }
  return true;
}

Integer CFxCtrls::GetToolbarMinWidth(const qcl::TQvToolBar* AToolbar) {
  VCL_ASSERT(AToolbar != nullptr);
  Integer width = 0;
  for (Integer i = 0; i < AToolbar->ControlCount(); ++i)
    if (const TControl* c = AToolbar->Controls(i); c->Visible()) width = std::max(width, c->Left() + c->Width());
  return width;
}

Integer CFxCtrls::TextToPixels(const TControl* AControl, vcl::StringView AText) {
  if (!AControl) return 0;
  vcl::TCanvas canvas;  // without a device it measures on the window system's
  canvas.Font()->Assign(*AControl->Font());
  return canvas.TextWidth(AText) + 1;
}

Integer ControlTextToPixels(const TControl* AControl, vcl::StringView AText) {
  return CFxCtrls::TextToPixels(AControl, AText);
}

bool GetFlashOnFocusControl() { return false; }

void FlashActiveControl() {
  if (vcl::TWinControl* active = vcl::Screen()->ActiveControl()) FlashControl(active);
}

bool FlashControl(vcl::TObject* AControl) {
  auto* control = dynamic_cast<TControl*>(AControl);
  if (dynamic_cast<vcl::TCustomEdit*>(AControl) || dynamic_cast<qcl::TQCLCustComboBox*>(AControl) ||
      dynamic_cast<qcl::TQCLMonthCalendar*>(AControl)) {
    // Every control carries its colour here: an edit, a combo box or a calendar always flashes.
    // The messages processed meanwhile may free it (its form is closed): the flash ends there.
    const vcl::TComponentWatch<TControl> alive(control);
    const vcl::TColor kept = control->Color();
    vcl::TScopeExit restore([&] {
      if (alive) alive->SetColor(kept);
      vcl::Application()->ProcessMessages();
    });
    const vcl::TColor validation = qcl::CFxHighlightColors::Validation(), highlight = qcl::CFxHighlightColors::Highlight();
    for (const vcl::TColor colour : {validation, highlight, validation, highlight, validation}) {
      alive->SetColor(colour);
      vcl::Application()->ProcessMessages();
      if (!alive) break;
      vcl::Sleep(50);
    }
    return true;
  }
  if (auto* container = dynamic_cast<vcl::TCustomControl*>(AControl)) {
    // A child's flash may free the container with its form.
    const vcl::TComponentWatch<vcl::TCustomControl> alive(container);
    for (Integer i = 0; alive && i < container->ControlCount(); ++i)
      if (auto* child = dynamic_cast<vcl::TWinControl*>(container->Controls(i)); child && FlashControl(child)) break;
  }
  return false;
}

Integer CFxCtrls::CharsToPixels(const TControl* AControl, Integer ACountChars, TQvAverageSize AAverageSize) {
  if (!AControl) return 0;
  vcl::TCanvas canvas;
  canvas.Font()->Assign(*AControl->Font());
  const vcl::TFontMetrics metrics = canvas.FontMetrics();
  // The average: every tenth character counted at the font's widest character in addition; the
  // maximum: every character as wide as "W". A count too large for the pixels of an integer gives
  // the integer's limit.
  const int64_t count = ACountChars;
  int64_t pixels = 0;
  switch (AAverageSize) {
    case dtMin: pixels = count * metrics.AveCharWidth; break;
    case dtAverage: pixels = count * metrics.AveCharWidth + (count / 10) * metrics.MaxCharWidth; break;
    case dtMax: pixels = count * canvas.TextWidth(u"W"); break;
    default: return -1;
  }
  return static_cast<Integer>(std::clamp<int64_t>(pixels, std::numeric_limits<Integer>::min(), std::numeric_limits<Integer>::max()));
}

qcl::TQvPanel* CFxCtrls::CreateLabelPanel(vcl::TComponent* AOwner, vcl::TWinControl* AParent, vcl::TCustomLabel* ALabel) {
  VCL_ASSERT(AOwner != nullptr);
  VCL_ASSERT(AParent != nullptr);
  VCL_ASSERT(ALabel != nullptr);
  auto* panel = new qcl::TQvPanel(AOwner);
  panel->SetParentBackground(true);
  panel->SetBevelInner(vcl::bvNone);
  panel->SetBevelOuter(vcl::bvNone);
  panel->SetCaption(u"");
  panel->SetBounds(ALabel->Left(), ALabel->Top(), ALabel->Width(), ALabel->Height());
  panel->SetParent(AParent);
  ALabel->SetParent(panel);
  // Fitting the label moves it to the panel's corner: it stays where it was on the screen.
  panel->SetAutoSize(true);
  return panel;
}

void CFxCtrls::PassPanelUnderAllLabels(vcl::TWinControl* AControl) {
  VCL_ASSERT(AControl != nullptr);
  if (!vcl::StyleServices()->Enabled()) return;
  std::vector<vcl::TCustomLabel*> labels;
  for (Integer i = 0; i < AControl->ControlCount(); ++i)
    if (auto* label = dynamic_cast<vcl::TCustomLabel*>(AControl->Controls(i))) {
      label->SetTop(qcl::CFxDPIScaling::Unscale(label->Top()));
      label->SetLeft(qcl::CFxDPIScaling::Unscale(label->Left()));
      label->SetWidth(qcl::CFxDPIScaling::Unscale(label->Width()));
      label->SetHeight(qcl::CFxDPIScaling::Unscale(label->Height()));
      labels.push_back(label);
    }
  for (vcl::TCustomLabel* label : labels) CreateLabelPanel(AControl, AControl, label);
}

qcl::TQvPanel* CFxCtrls::CreateBorderedPanel(vcl::TComponent* AOwner, vcl::TWinControl* AParent, vcl::StringView AName,
                                             Integer ABorderWidth, vcl::TAlign AAlign) {
  VCL_ASSERT(AOwner != nullptr);
  auto* panel = new qcl::TQvPanel(AOwner);
  panel->SetAlign(AAlign);
  panel->SetBevelInner(vcl::bvNone);
  panel->SetBevelOuter(vcl::bvNone);
  panel->SetBorderWidth(ABorderWidth);
  panel->SetParent(AParent);
  panel->SetName(AName);
  if (!panel->Caption().empty()) panel->SetCaption(u"");
  return panel;
}

void SetControlsReadOnly(std::span<TControl* const> AControls, bool AReadOnly) {
  for (TControl* control : AControls) CFxCtrls::SetReadOnly(control, AReadOnly);
}

void SetControlsReadOnly(std::initializer_list<TControl*> AControls, bool AReadOnly) {
  SetControlsReadOnly(std::span<TControl* const>(AControls.begin(), AControls.size()), AReadOnly);
}

void SetControlsVisible(std::initializer_list<TControl*> AControls, bool AVisible) {
  for (TControl* control : AControls)
    if (control) control->SetVisible(AVisible);
}

// ---- form placement --------------------------------------------------------------------------------

TQvFormPlacement GetFormPlacement(const vcl::TCustomForm& AForm) {
  const TRect normal = AForm.NormalBounds();
  TQvFormPlacement p;
  p.Top = normal.Top;
  p.Left = normal.Left;
  p.Width = normal.Width();
  p.Height = normal.Height();
  switch (AForm.WindowState()) {
    case vcl::wsMinimized: p.State = 2; break;
    case vcl::wsMaximized: p.State = 3; break;
    default: p.State = 1; break;
  }
  return p;
}

void ApplyFormPlacement(vcl::TCustomForm& AForm, Integer ATop, Integer ALeft, Integer AWidth, Integer AHeight, Integer AState) {
  vcl::TScreen* screen = vcl::Screen();
  // The work area of the active form's monitor, in the screen's coordinates: a secondary monitor's
  // work area keeps its own origin, so a form stays on the monitor it is placed on.
  const vcl::TCustomForm* active = screen->ActiveCustomForm();
  const TRect work = active ? screen->MonitorFromRect(active->BoundsRect()).WorkareaRect : screen->PrimaryMonitor().WorkareaRect;
  // A stored size below zero is no size: the form keeps its own. One beyond the work area maximizes
  // the form and gives way to the work area, so that no sum below leaves the integer's range.
  const TRect own = AForm.NormalBounds();
  if (AWidth < 0) AWidth = own.Width();
  if (AHeight < 0) AHeight = own.Height();
  // The form's size constraints decide the size it takes: the place is found for that size, so that
  // a stored size below the form's minimum does not leave the grown form off the work area.
  AForm.Constraints()->Apply(AWidth, AHeight);
  if (work.Width() < AWidth || work.Height() < AHeight) AState = 3;
  AWidth = std::min(AWidth, work.Width());
  AHeight = std::min(AHeight, work.Height());
  ATop = std::max(ATop, work.Top);
  if (static_cast<int64_t>(ATop) + AHeight > work.Bottom) ATop = work.Bottom - AHeight;
  ALeft = std::max(ALeft, work.Left);
  if (static_cast<int64_t>(ALeft) + AWidth > work.Right) ALeft = work.Right - AWidth;
  if (ATop < work.Top) {
    ATop = work.Top;
    AHeight = work.Height();
  }
  if (ALeft < work.Left) {
    ALeft = work.Left;
    AWidth = work.Width();
  }
  TRect normal = AForm.NormalBounds();
  switch (AForm.Position()) {
    case vcl::poDesigned:
      normal = TRect{ALeft, ATop, ALeft + AWidth, ATop + AHeight};
      break;
    case vcl::poDefaultPosOnly:
      normal = TRect{normal.Left, normal.Top, normal.Left + AWidth, normal.Top + AHeight};
      break;
    case vcl::poDefaultSizeOnly:
      normal = TRect{ALeft, ATop, ALeft + normal.Width(), ATop + normal.Height()};
      break;
    case vcl::poScreenCenter: {
      const Integer left = work.Left + (work.Width() - AWidth) / 2;
      const Integer top = work.Top + (work.Height() - AHeight) / 2;
      normal = TRect{left, top, left + AWidth, top + AHeight};
      break;
    }
    default:
      break;
  }
  const bool maximized = AState == 3 || AForm.WindowState() == vcl::wsMaximized;
  AForm.SetNormalBounds(normal);
  AForm.SetWindowState(maximized ? vcl::wsMaximized : vcl::wsNormal);
}

void LoadFormPlacement(vcl::TCustomForm& AForm, const core::TQvParameters& AParams) {
  const TRect normal = AForm.NormalBounds();
  // A kept size of no pixels (a damaged entry) counts as missing: the form would open as nothing.
  const auto size = [&AParams](const char16_t* AName, Integer AOwn) {
    const Integer kept = AParams.ParamAsInteger(AName, AOwn);
    return kept > 0 ? kept : AOwn;
  };
  ApplyFormPlacement(AForm, AParams.ParamAsInteger(u"Top", normal.Top), AParams.ParamAsInteger(u"Left", normal.Left),
                     size(u"Width", normal.Width()), size(u"Height", normal.Height()), AParams.ParamAsInteger(u"State", 0));
}

void SaveFormPlacement(const vcl::TCustomForm& AForm, core::TQvParameters& AParams) {
  const TQvFormPlacement p = GetFormPlacement(AForm);
  AParams.GetOrCreateParam(core::dtInteger, u"Top")->SetAsInteger(p.Top);
  AParams.GetOrCreateParam(core::dtInteger, u"Left")->SetAsInteger(p.Left);
  AParams.GetOrCreateParam(core::dtInteger, u"Width")->SetAsInteger(p.Width);
  AParams.GetOrCreateParam(core::dtInteger, u"Height")->SetAsInteger(p.Height);
  AParams.GetOrCreateParam(core::dtInteger, u"State")->SetAsInteger(p.State);
}

// ---- look-ups --------------------------------------------------------------------------------------

TControl* FindControlByName(const vcl::TWinControl* AParent, vcl::StringView AName, vcl::TClass AClass) {
  if (!AParent) return nullptr;
  for (Integer i = 0; i < AParent->ControlCount(); ++i) {
    TControl* control = AParent->Controls(i);
    if (vcl::SameText(control->Name(), AName) && (!AClass || control->ClassType() == AClass)) return control;
    if (auto* win = dynamic_cast<vcl::TWinControl*>(control))
      if (TControl* found = FindControlByName(win, AName, AClass)) return found;
  }
  return nullptr;
}

vcl::TMenuItem* FindMenuItemByName(vcl::StringView AName, const vcl::TMenuItem* AItem) {
  return AItem ? AItem->FindByName(AName) : nullptr;
}

void FitGridColumnToClientWidth(qvcl::TQVclCustomDBGrid& AGrid, Integer AIndex, Integer AWidth) {
  qvcl::TDBGridColumns* columns = AGrid.Columns();
  const Integer count = columns->Count();
  if (count == 0) return;
  if (AIndex < 0 || AIndex >= count) AIndex = count - 1;
  qvcl::TColumn* column = columns->Items(AIndex);
  if (AWidth < 0) AWidth = column->DefaultWidth();
  const auto options = AGrid.Options();
  // Summed wide: columns as wide as an integer goes (a damaged stored layout) must not wrap round
  // into free space that is not there.
  int64_t total = (options & qvcl::dgIndicator) ? 10 : 0;
  const Integer line = (options & qvcl::dgColLines) ? 1 : 0;
  for (Integer i = 0; i < count; ++i) {
    qvcl::TColumn* c = columns->Items(i);
    total += line + int64_t{i == AIndex ? AWidth : (c->Showing() ? c->Width() : -1)};
  }
  const int64_t client = AGrid.ClientWidth();
  if (total < client - 1)
    column->SetWidth(static_cast<Integer>(AWidth + client - total - 1));
  else if (client < total)
    column->SetWidth(AWidth);
}

// ---- hooks -----------------------------------------------------------------------------------------

void InitializeCtlFuncUnit() {
  dynsql::SetControlsReadOnlyHook(static_cast<void (*)(std::span<TControl* const>, bool)>(&SetControlsReadOnly));
  qcl::TQvFormHooks hooks = qcl::FormHooks();
  hooks.LoadFormPlacement = &LoadFormPlacement;
  hooks.SaveFormPlacement = &SaveFormPlacement;
  qcl::SetFormHooks(hooks);
}

void FinalizeCtlFuncUnit() {
  dynsql::SetControlsReadOnlyHook(nullptr);
  qcl::TQvFormHooks hooks = qcl::FormHooks();
  if (hooks.LoadFormPlacement == &LoadFormPlacement) hooks.LoadFormPlacement = nullptr;
  if (hooks.SaveFormPlacement == &SaveFormPlacement) hooks.SaveFormPlacement = nullptr;
  qcl::SetFormHooks(hooks);
}

}  // namespace businessui
