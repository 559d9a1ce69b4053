// The drop-down that a code-list combo edit shows while the user types (the whisperer): the roll's
// records that match the typed text, each with an optional small header line, its caption in the
// normal font and an optional second row in a small one, the parts that match the typed words drawn
// in bold. The list never takes the focus: the edit keeps it and forwards its keys here.
//
//   auto* popup = new businessui::TQvRollComboEditPopup(edit);
//   popup->SetOnGetRollEvent(dynsql::TQvOnGetRollEvent(edit, &TMyEdit::GetRoll));
//   if (popup->UpdateWhisperer(u"08", nullptr)) edit->PopupDropDown(false);
//
// Entries are measured and drawn from the items on demand; a search runs only when asked
// (UpdateWhisperer) and a refill asked for while one runs is refused. Main thread only.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "components/ComponentProfiling.h"
#include "components/QCLListBox.h"
#include "components/QCLPopupWindow.h"
#include "dynsql/RollInterfaces.h"
#include "profiler/Profiler.h"

namespace businessui {

/// The item of a list entry, by the entry's text.
using TGetDataItemEvent = vcl::TMethod<vcl::IPtr<dynsql::IQvWhispererItem>(const vcl::String& AItemID)>;
/// Puts AText into the edit.
using TQvOnSetTextToEditEvent = vcl::TMethod<void(vcl::TObject* Sender, const vcl::String& AText)>;

/// Gives a drop-down the event that puts a text into its edit.
struct IQvOnSetTextToEditEventInjection : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2B0F8E59-4D1A-4E43-9C7B-61A5C3F0D8E2}");
  virtual void SetOnSetTextToEditEvent(const TQvOnSetTextToEditEvent& AValue) = 0;

 protected:
  ~IQvOnSetTextToEditEventInjection() = default;
};

/// How a row of a suggestion is drawn: pieces of the row in order, each with its length and whether
/// it is bold. A piece is bold where one of AWords (upper-case, without diacritics) occurs in the
/// row's upper-case, diacritics-free form; the earliest occurrence wins, among words at the same
/// place the later in the list; empty words never match. A row whose diacritics-free form differs
/// in length from the row is one plain piece.
std::vector<std::pair<vcl::Integer, bool>> WhispererRowPieces(vcl::StringView ARow,
                                                              const std::vector<vcl::String>& AWords);
/// The words of a typed filter as WhispererRowPieces takes them: without diacritics, upper-cased,
/// split at blanks.
std::vector<vcl::String> WhispererFilterWords(vcl::StringView AFilter);

using qcl::TQvComponentProfiling;

/// The owner-drawn list inside the drop-down: one entry a suggestion, of its own height.
class TQvPopupRollListBox : public qcl::TQCLListBox {
  VCL_CLASS(TQvPopupRollListBox, qcl::TQCLListBox)
 public:
  /// Not a tab stop (it never takes the focus), hot-tracked rows, font size 10 (small 8).
  explicit TQvPopupRollListBox(vcl::TComponent* AOwner = nullptr);

  /// Gives the item of an entry; without it entries are neither measured nor drawn.
  TGetDataItemEvent OnGetDataItemEvent;
  /// The typed text whose words are drawn in bold.
  const vcl::String& FilterText() const noexcept { return FFilter; }
  void SetFilterText(const vcl::String& AValue);
  /// The roll offers only auto-complete items: header lines are not drawn.
  bool IsOnlyAutoCompleteDataSource() const noexcept { return FIsOnlyAutoCompleteDataSource; }
  void SetIsOnlyAutoCompleteDataSource(bool AValue) noexcept { FIsOnlyAutoCompleteDataSource = AValue; }
  /// A new search is pending: the entries are drawn in italics and the header shows the search mark.
  bool IsLoading() const noexcept { return FIsLoading; }
  void SetIsLoading(bool AValue);

  /// The height of entry AIndex (see the .cpp); the normal line height + 10 without an item.
  vcl::Integer EntryHeight(vcl::Integer AIndex);
  /// Measures every entry and returns the height of the first AMaxCalculateItem of them; repaints.
  vcl::Integer MeasureItems(vcl::Integer AMaxCalculateItem);
  /// The height of the letter W in the normal and the small font size (measured once).
  vcl::Integer NormalLineHeight();
  vcl::Integer SmallLineHeight();

 protected:
  void Paint() override;
  /// Each entry's own height (EntryHeight): the list scrolls, hit-tests and sizes its scroll bar by
  /// them, so that a last entry taller than the others still comes into view whole.
  vcl::Integer ItemHeightOf(vcl::Integer AIndex) override;
  /// Only OnMouseDown: a press never takes the focus from the edit (the drop-down decides).
  void MouseDown(vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X, vcl::Integer Y) override;
  /// Draws entry AIndex into ARect: header, caption and second row with the filter's words in bold.
  void DrawEntry(vcl::Integer AIndex, const vcl::TRect& ARect, bool ASelected);

 private:
  bool HasHeader(const vcl::IPtr<dynsql::IQvWhispererItem>& AItem) const;
  void DrawRow(const vcl::String& ARow, vcl::Integer X, vcl::Integer Y, const std::vector<vcl::String>& AWords);

  vcl::Integer FNormalHeightFont = -1;
  vcl::Integer FSmallHeightFont = -1;
  vcl::Integer FNormalFontSize = 10;
  vcl::Integer FSmallFontSize = 8;
  vcl::String FFilter;
  bool FIsOnlyAutoCompleteDataSource = false;
  bool FIsLoading = false;
  TQvComponentProfiling FProfiling;
};

class TQvRollComboEditPopup : public qcl::TQCLPopupWindow,
                              public dynsql::IQvOnGetRollEventInjection,
                              public IQvOnSetTextToEditEventInjection {
  VCL_CLASS(TQvRollComboEditPopup, qcl::TQCLPopupWindow)
 public:
  /// Hidden and disabled (it never takes the focus), sized for 6 entries, with an empty list.
  explicit TQvRollComboEditPopup(vcl::TWinControl* AOwner);
  ~TQvRollComboEditPopup() override;

  /// The two injections and IInterface; the popup's lifetime is its owner's (no reference counting).
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
  void SetOnGetRollEvent(const dynsql::TQvOnGetRollEvent& AValue) override { FOnGetRoll = AValue; }
  void SetOnSetTextToEditEvent(const TQvOnSetTextToEditEvent& AValue) override { FOnSetTextToEditEvent = AValue; }

  /// Refills the list with the roll's suggestions for AText; True when there are any. A call made
  /// while a refill runs answers False and changes nothing. The selected entry stays when it still
  /// exists, else the first is selected; the popup's height follows the first 6 entries.
  bool UpdateWhisperer(const vcl::String& AText, const vcl::IPtr<business::IQvBusinessObject>& ADataObject);
  /// The searching look on or off.
  void StartUpdateWhisperer() { FControl->SetIsLoading(true); }
  void StopUpdateWhisperer() { FControl->SetIsLoading(false); }
  /// The number of entries.
  vcl::Integer ItemCount() const { return FControl->Count(); }
  /// The list.
  TQvPopupRollListBox* List() const noexcept { return FControl; }
  /// The selected entry's item; without a selection an item of the empty identifier "0000000000".
  vcl::IPtr<vcl::IInterface> GetValue() override;
  void SetValue(const vcl::IPtr<vcl::IInterface>&) override {}
  /// Shows the popup at Origin with the first entry selected, as wide as the roll asks.
  void Show(vcl::TPoint Origin) override;

 protected:
  /// The keys the edit forwards (see the .cpp).
  void KeyDown(vcl::Word& Key, vcl::TShiftState Shift) override;
  /// Characters are the edit's.
  void KeyPress(vcl::Char& Key) override { Key = 0; }

 private:
  bool InternalUpdateWhisperer(const vcl::String& AText, const vcl::IPtr<business::IQvBusinessObject>& ADataObject);
  vcl::IPtr<dynsql::IQvWhispererItem> FindItem(const vcl::String& AItemID);
  void ItemClick(vcl::TObject* Sender, vcl::TMouseButton Button, vcl::TShiftState Shift, vcl::Integer X,
                 vcl::Integer Y);

  vcl::Integer FDisplayCount = 6;
  TQvPopupRollListBox* FControl = nullptr;
  vcl::IPtr<dynsql::IQvWhispererItems> FData;
  dynsql::TQvOnGetRollEvent FOnGetRoll;
  bool FUpdatingWhisperer = false;
  vcl::String FActuallySearched;
  bool FUseActuallySearched = false;
  TQvOnSetTextToEditEvent FOnSetTextToEditEvent;
  TQvComponentProfiling FProfiling;
};

}  // namespace businessui
