// Image lists: many pictures of one size kept together and drawn by index, with a process-wide
// registry that finds a list by name (the platform's named lists: "GridIndicators", ...).
//
//   auto* list = new vcl::TImageList(nullptr);
//   list->SetSize(16, 16);
//   list->AddMasked(&bmp, vcl::clFuchsia);       // fuchsia pixels are transparent
//   vcl::RegisterImageList(u"GridIndicators", list);
//   vcl::FindImageList(u"GridIndicators")->Draw(canvas, 2, 2, 0);
#pragma once

#include <vector>

#include "base/Component.h"
#include "ui/Graphics.h"

namespace vcl {

class TCustomImageList;

/// One listener of an image list's changes: registered with TCustomImageList::RegisterChanges,
/// OnChange runs (with the list as sender) after each change. The link leaves its list when it
/// goes, and a list that goes leaves its links.
class TChangeLink : public TObject {
  VCL_CLASS(TChangeLink, TObject)
 public:
  TChangeLink() = default;
  TChangeLink(const TChangeLink&) = delete;
  TChangeLink& operator=(const TChangeLink&) = delete;
  ~TChangeLink() override;
  /// The list the link is registered with; null when none.
  TCustomImageList* Sender() const noexcept { return FSender; }
  TNotifyEvent OnChange;

 private:
  friend class TCustomImageList;
  TCustomImageList* FSender = nullptr;
};

class TCustomImageList : public TComponent {
  VCL_CLASS(TCustomImageList, TComponent)
 public:
  explicit TCustomImageList(TComponent* AOwner = nullptr);
  /// Unregisters itself from the registry names it holds; its change links are left unregistered.
  ~TCustomImageList() override;

  Integer Width() const noexcept { return FWidth; }
  Integer Height() const noexcept { return FHeight; }
  /// New image size; empties the list. Raises EInvalidOperation "Invalid image size" below 1.
  void SetSize(Integer AWidth, Integer AHeight);
  Integer Count() const noexcept { return static_cast<Integer>(FImages.size()); }

  /// Appends AImage cut into pieces of the list's width (a wider bitmap gives several images);
  /// pixels set in AMask (non-black, when given) are transparent. Returns the first new index; -1
  /// for a null or empty image.
  Integer Add(const TBitmap* AImage, const TBitmap* AMask);
  /// Appends AImage with the pixels of AMaskColor transparent.
  Integer AddMasked(const TBitmap* AImage, TColor AMaskColor);
  /// Appends an icon (its alpha kept), scaled to the list's size.
  Integer AddIcon(const TIcon* AIcon);
  /// Replaces the image at AIndex. Raises EInvalidOperation "Invalid image index" outside.
  void Replace(Integer AIndex, const TBitmap* AImage, const TBitmap* AMask);
  /// Removes the image at AIndex (-1: all). Raises EInvalidOperation "Invalid image index" outside.
  void Delete(Integer AIndex);
  /// Removes every image.
  void Clear();
  /// Draws image AIndex at X, Y on ACanvas; a disabled image is drawn greyed. Nothing for an index
  /// outside the list.
  void Draw(TCanvas* ACanvas, Integer X, Integer Y, Integer AIndex, bool AEnabled = true) const;
  /// Copies image AIndex into ABitmap (resized to the list's size). Raises EInvalidOperation
  /// "Invalid image index" outside.
  void GetBitmap(Integer AIndex, TBitmap* ABitmap) const;
  TNotifyEvent OnChange;
  /// Has ALink hear every later change (after OnChange); it leaves a list it was registered with
  /// before. Registering twice registers once.
  void RegisterChanges(TChangeLink* ALink);
  /// ALink no longer hears this list; nothing for a link that is not registered here.
  void UnRegisterChanges(TChangeLink* ALink) noexcept;

 private:
  void CheckIndex(Integer AIndex) const;
  void Changed();
  std::vector<TChangeLink*> FChangeLinks;  // not owned
  Integer FWidth = 16;
  Integer FHeight = 16;
  std::vector<TPixelBuffer> FImages;  // alpha 0 where transparent
};

class TImageList : public TCustomImageList {
  VCL_CLASS(TImageList, TCustomImageList)
 public:
  explicit TImageList(TComponent* AOwner = nullptr) : TCustomImageList(AOwner) {}
};

/// Registers AList under AName (the comparison ignores ASCII case); a name taken is taken over.
void RegisterImageList(StringView AName, TCustomImageList* AList);
/// Takes the name out of the registry.
void UnregisterImageList(StringView AName);
/// The list registered under AName; null when none.
TCustomImageList* FindImageList(StringView AName);

}  // namespace vcl
