// The pop-up list of the script editor's code completion. The form owns a declaration parser
// (TSDPasPar) holding what completion can offer: reserved words, the edited script's declarations,
// the units it uses and whatever the host adds. CorrrectCompletion fills the list with the entities
// that fit the typed prefix at a line; each row is drawn as the kind's caption, the owner class, the
// name with the typed part in red, the parameters and the module. Enter, Tab or a double click hand
// the chosen entity to OnCompletion; Escape hides the list.
//
//   auto* form = new TQvCodeComplForm(editor);
//   form->ParseSS(&lines, false, u"", true, false);
//   if (form->CorrrectCompletion(u"Ab", u"", u"-loc-", 12) || form->ListBox()->Count()) form->ShowList();
//
// User-interface thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Variant.h"
#include "core/Qorva.h"
#include "script/Script.h"
#include "scripteditor/ScriptDeclParser.h"
#include "ui/Forms.h"
#include "ui/Messages.h"
#include "ui/StdCtrls.h"

namespace scriptedit {

/// The chosen entity and its row.
using TCompletionEvent = vcl::TMethod<void(vcl::TObject* Sender, TSDParEntity* AParEntity, Integer AIndex)>;
using TDrawItemEvent =
    vcl::TMethod<void(vcl::TObject* Control, Integer Index, const vcl::TRect& Rect, bool Selected)>;

/// The caption of an entity kind in the list ("function", "local var", "unknown"...).
StringView KindCaption(TSDStatementType AKind) noexcept;
/// The text colour of an entity kind's rows.
vcl::TColor KindColor(TSDStatementType AKind) noexcept;

/// The list box of the completion: rows drawn by OnDrawItem when it is assigned. With MultiSelect it
/// keeps its selected rows when its window is made anew (RecreateWnd); a window destroyed for any
/// other reason drops them, as every list box does.
class TQvListBox : public vcl::TCustomListBox {
  VCL_CLASS(TQvListBox, vcl::TCustomListBox)
 public:
  using vcl::TCustomListBox::TCustomListBox;
  /// Draws a row instead of the list box (the canvas is the list box's).
  TDrawItemEvent OnDrawItem;
  using vcl::TCustomListBox::Canvas;

 protected:
  void DrawItem(Integer AIndex, const vcl::TRect& ARect, bool ASelected) override;
  void CreateWnd() override;
  void DestroyWnd() override;

 private:
  std::vector<Integer> FRestoreSelectedList;
};

/// One piece of a drawn row: text at a position in a colour and a font style.
struct TQvComplRowPart {
  Integer X = 0;
  String Text;
  vcl::TColor Color = vcl::clBlack;
  vcl::Byte Style = 0;
};

class TQvCodeComplForm : public vcl::TForm {
  VCL_CLASS(TQvCodeComplForm, vcl::TForm)
  VCL_MESSAGE_HANDLERS(TQvCodeComplForm, vcl::TForm, {vcl::WM_MOUSEACTIVATE, &TQvCodeComplForm::WMMouseActivate})
 public:
  /// The hidden form with its list, its parser and its data tree.
  explicit TQvCodeComplForm(vcl::TComponent* AOwner = nullptr);
  ~TQvCodeComplForm() override;

  TQvListBox* ListBox() const noexcept { return FList; }
  TSDPasPar* Parser() const noexcept { return FSDPasPar.get(); }
  /// A string list for the host; the form does not fill it.
  vcl::TStringList* DataTree() const noexcept { return FDataTree.get(); }
  /// Names must begin with the filter (true) or contain it (false); set by each fill from the site
  /// setting "FilterEx".
  bool FindFromBegin() const noexcept { return FFindFromBegin; }
  void SetFindFromBegin(bool AValue) noexcept { FFindFromBegin = AValue; }
  const vcl::IPtr<core::IQvContext>& SiteContext() const noexcept { return FSiteContext; }
  void SetSiteContext(vcl::IPtr<core::IQvContext> AValue) { FSiteContext = std::move(AValue); }
  /// The widest row drawn so far (at most 1000 pixels).
  Integer RequiredWidth() const noexcept { return FRequiredWidth; }
  void SetRequiredWidth(Integer AValue) noexcept { FRequiredWidth = AValue; }
  /// The reserved words the list offers.
  static const std::vector<String>& ReservedWords();

  /// Parses ASS as module ANameStream ("-loc-" when empty). Without AAppend every entity is cleared
  /// first; with AAppend and AWithUses the module and the units it uses; with AAppend alone the
  /// module's own entities.
  void ParseSS(const vcl::TStrings* ASS, bool AAppend, StringView ANameStream, bool AWithImplementation,
               bool AWithUses);
  /// Adds one stReserved entity of module "-reserved-" per reserved word.
  void AddReserved();
  /// Adds the items of a compiled script and of its parent scripts (the registered variables,
  /// classes with their members, properties, events and methods; macros and the script's own
  /// routines are left out) under the root, with the module name "-sys-".
  void ReadFromScript(script::TfsScript* AfsScript);
  /// The parser's clearing by module name (empty: every module); the list's rows go with it, as
  /// they may point at the entities that go.
  void ClearEntities(StringView AModuleName);
  /// The parser's clearing of everything but the reserved words and the script's items; the rows
  /// go as with ClearEntities.
  void ClearEntitiesWithoutBasic();
  TSDParEntity* FindEntityByName(TSDParEntity* AParent, StringView AName) const;
  /// The Arguments of the function or procedure named ANameEnt under AParent; empty otherwise.
  String FindProcOrFunc(TSDParEntity* AParent, StringView ANameEnt) const;
  /// The parameter text of AEnt: from its Param when set, else its Arguments; empty for null.
  static String LocParamForNameEnt(const TSDParEntity* AEnt);
  /// Fills the list with what fits AFilter after AParentClass at ALine of module ANameStream; the
  /// first row becomes current. True when a name equals the filter. A fill started while another
  /// runs returns false and changes nothing.
  bool CorrrectCompletion(StringView AFilter, StringView AParentClass, StringView ANameStream, Integer ALine);
  /// Places the form below the caret: AValue is the caret's pixel position inside ASender.
  void SetPosition(vcl::TControl* ASender, vcl::TPoint AValue);
  /// Where the form goes for the screen point APoint on a screen of AScreenWidth x AScreenHeight.
  static vcl::TPoint PlaceOnScreen(vcl::TPoint APoint, Integer AScreenWidth, Integer AScreenHeight);
  /// Shows the form without taking the activation from the editor's window.
  void ShowList();
  void HideList();
  /// Hides the form and hands the current row's entity to OnCompletion.
  void DoCompletion();
  /// The pieces row AIndex is drawn from (row height ARowHeight), measured with AMeasure.
  std::vector<TQvComplRowPart> LayoutRow(Integer AIndex, bool ASelected, Integer ARowHeight,
                                         const std::function<Integer(StringView, vcl::Byte)>& AMeasure) const;
  /// The value of a site setting (company cache properties under its name), or ADefault.
  vcl::Variant ReadSiteSetting(StringView AName, const vcl::Variant& ADefault) const;

  TCompletionEvent OnCompletion;

 protected:
  void CreateParams(vcl::TCreateParams& Params) override;
  void DoShow() override;

 private:
  void ListDrawItem(vcl::TObject* Control, Integer Index, const vcl::TRect& Rect, bool Selected);
  void ListKeyDown(vcl::TObject* Sender, vcl::Word& Key, vcl::TShiftState Shift);
  void ListDblClick(vcl::TObject* Sender);
  void ListMouseUp(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, Integer X, Integer Y);
  void WMMouseActivate(vcl::TMessage& M);

  TQvListBox* FList = nullptr;
  std::unique_ptr<TSDPasPar> FSDPasPar;
  String FFilter;
  bool FFindFromBegin = true;
  std::unique_ptr<vcl::TStringList> FDataTree;
  vcl::IPtr<core::IQvContext> FSiteContext;
  Integer FRequiredWidth = 0;
};

}  // namespace scriptedit
