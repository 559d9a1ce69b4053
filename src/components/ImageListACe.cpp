// The image-list registry and the module's bitmap resources.
#include "components/ImageListACe.h"

#include <mutex>
#include <utility>

#include "base/Format.h"
#include "base/SysUtils.h"
#include "components/ComponentsTexts.h"
#include "components/ModuleBitmaps.h"

namespace qcl {

namespace {

// Does three jobs: mask colour of every built-in list, transparent colour of a loaded resource
// bitmap, and background that LoadFromImageList paints under an image. Those uses have to agree,
// or background pixels would show as a solid colour.
constexpr vcl::TColor kMask = 0xFF00FF;

// Width and Height are the size of one whole list image, not of one glyph: ButtonImages2020 gives
// 64 by 16 to SetSize although it has 4 glyphs. Glyphs takes no part in the cutting; it is only
// stored for GetGlyphCount.
struct BuiltIn {
  const char16_t* Name;
  vcl::Integer Glyphs, Width, Height;
  const char16_t* Resource;  // null: the list's name
};

// Names must be unique regardless of letter case. A second row with a taken name would only reload
// the first row's entry, and its own size and resource would be ignored.
constexpr BuiltIn kBuiltIns[] = {
    {u"ComponentImages", 1, 16, 16, nullptr},
    {u"ButtonImages", 2, 40, 20, nullptr},
    {u"ButtonImages2020", 4, 64, 16, nullptr},
    {u"Button18x18Images2020", 4, 72, 18, nullptr},
    {u"ButtonStoreImages2020", 4, 96, 24, nullptr},
    {u"SearchImages2020", 4, 96, 24, nullptr},
    {u"ExclamationTriangle", 1, 24, 24, nullptr},
    {u"ShellActuality2020", 4, 64, 16, nullptr},
    {u"RestrictionImages", 1, 14, 14, nullptr},
    {u"RestrictionImages2020", 1, 16, 16, nullptr},
    {u"EditorIcons", 2, 48, 24, nullptr},
    {u"ToolbarImages", 1, 16, 16, nullptr},
    {u"ToolsToolbarImages", 1, 20, 20, nullptr},
    {u"ToolsToolbarDisableImages", 1, 20, 20, nullptr},
    {u"RestrictionSharings", 1, 42, 42, nullptr},
    {u"RestrictionSharings2020", 4, 340, 58, nullptr},
    {u"WizardImages", 1, 32, 32, nullptr},
    {u"MessageBoxTypeImages", 1, 32, 32, nullptr},
    {u"MessageBoxTypeImagesSmall", 1, 24, 24, nullptr},
    {u"DataBaseConnectionsImages", 1, 75, 75, nullptr},
    {u"AccessRightsImages", 1, 16, 16, nullptr},
    {u"ScriptingButtons", 2, 40, 20, nullptr},
    {u"ClassExplorerImages", 1, 16, 16, nullptr},
    {u"ExportEditorImages", 1, 16, 16, nullptr},
    {u"CallCenterImages", 1, 16, 16, nullptr},
    {u"EMailsImages", 1, 14, 16, nullptr},
    {u"RolSiteImages", 2, 32, 16, nullptr},
    {u"ScriptDebuggerImages", 1, 16, 16, nullptr},
    {u"DBNavigatorImages", 2, 28, 13, nullptr},
    {u"DBNavigatorImages2020", 4, 64, 16, nullptr},
    {u"TreeNodeIcons1", 1, 11, 11, nullptr},
    {u"TreeNodeIcons2", 1, 16, 16, nullptr},
    {u"TreeNodeShell", 1, 16, 16, nullptr},
    {u"DevDocHistoryImages", 1, 16, 16, nullptr},
    {u"FieldTypesImages", 1, 16, 16, nullptr},
    {u"DefsCompImages", 1, 16, 16, nullptr},
    {u"XMLTreeImages", 1, 16, 16, nullptr},
    {u"CommDocImages", 1, 16, 16, nullptr},
    {u"CryptCertificateImages", 1, 16, 16, nullptr},
    {u"POSPrintServerImages", 1, 32, 32, nullptr},
    {u"ScriptDebuggerBookmarkImages", 1, 11, 14, nullptr},
    {u"GraphImages", 1, 25, 25, nullptr},
    {u"DynSqlEditorImages", 1, 16, 16, nullptr},
    {u"StorageExplorerImages", 1, 16, 16, nullptr},
    {u"MultigridInplaceEditorStyleImages", 3, 13, 14, u"MultigridInPlaceEditorStyleImages"},
    {u"StateImages", 1, 16, 16, nullptr},
    {u"SiteTopImages", 4, 120, 30, nullptr},
    {u"PopupMenuImages", 4, 25, 25, nullptr},
    {u"ConnectionColors", 1, 20, 18, nullptr},
    {u"AgendaTileColors", 1, 20, 18, nullptr},
    {u"AgendaPopupColors", 1, 25, 25, nullptr},
    {u"AgendaPopupSelColors", 1, 25, 25, nullptr},
    {u"AgengaTileImages", 1, 18, 18, nullptr},
    {u"AgendaTileIndicatorImages", 1, 14, 14, nullptr},
    {u"AgendaTileCloseImages", 1, 16, 16, nullptr},
    {u"GridsImages2020", 1, 16, 16, nullptr},
    {u"GridIndicators", 1, 9, 7, nullptr},
    {u"QueryUncompleteConditions", 1, 16, 16, nullptr},
};

// Lock guards Items alone. The image lists built from these resources have no lock of their own.
struct Resources {
  std::mutex Lock;
  std::vector<std::pair<vcl::String, TBitmapResourcePainter>> Items;
};

// Built on the first call, so a registration made during static initialisation already finds the
// module's own painters in place.
Resources& TheResources() {
  static Resources r{{}, ModuleBitmapResources()};
  return r;
}

// Hands out a copy of the painter, so it runs after the lock is released. A painter may therefore
// call the resource functions itself without deadlocking on the non-recursive mutex.
TBitmapResourcePainter FindResource(vcl::StringView AName) {
  Resources& r = TheResources();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (auto& [name, painter] : r.Items)
    if (vcl::SameText(name, AName)) return painter;
  // Becomes an empty std::function, which the callers test for.
  return nullptr;
}

}  // namespace

// Search and insertion share one lock, so two threads registering the same name cannot both append
// it. Registering an empty painter makes HasBitmapResource answer false for that name.
void RegisterBitmapResource(vcl::StringView AName, TBitmapResourcePainter APainter) {
  Resources& r = TheResources();
  std::lock_guard<std::mutex> guard(r.Lock);
  for (auto& [name, painter] : r.Items)
    if (vcl::SameText(name, AName)) {
      // The entry keeps its place and the spelling of its first registration. Lists already loaded
      // from the old painter keep their pictures until they are reloaded.
      painter = std::move(APainter);
      return;
    }
  r.Items.emplace_back(vcl::String(AName), std::move(APainter));
}

bool HasBitmapResource(vcl::StringView AName) { return FindResource(AName) != nullptr; }

void LoadBitmapResource(vcl::StringView AName, vcl::TBitmap& ABitmap) {
  TBitmapResourcePainter painter = FindResource(AName);
  if (!painter) throw EResNotFound(vcl::Format(u"Resource %s not found", {vcl::String(AName)}));
  painter(ABitmap);
  ABitmap.Modified();
}

// ---- TQvImageListDescription -------------------------------------------------------------------------

TQvImageListDescription::TQvImageListDescription(vcl::StringView AImageListName, vcl::Integer AGlyphcount,
                                                 vcl::Integer AWidth, vcl::Integer AHeight,
                                                 vcl::StringView AResourceName, vcl::TColor AMaskColor)
    : FImageListName(AImageListName),
      FGlyphcount(AGlyphcount),
      FWidth(AWidth),
      FHeight(AHeight),
      FResourceName(AResourceName),
      FMaskColor(AMaskColor) {}

// The size is set before loading because the bitmap is cut by it, and FImageList is assigned first
// because LoadImages adds straight into it.
TQCLImageList* TQvImageListDescription::GetImageList() {
  if (!FImageList) {
    FImageList = std::make_unique<TQCLImageList>();
    FImageList->SetSize(FWidth, FHeight);
    LoadImages();
  }
  return FImageList.get();
}

void TQvImageListDescription::ReloadImages() {
  // Making the list already loads it; going on to the load below would do the work twice.
  if (!FImageList) {
    GetImageList();
    return;
  }
  // A registered list has no resource to load from: clearing it would lose its images for good.
  if (FResourceName.empty()) return;
  // AddMasked appends, so without the clearing each reload would double the images. The list
  // object itself stays the same, which keeps pointers handed out earlier valid.
  FImageList->Clear();
  LoadImages();
}

void TQvImageListDescription::LoadImages() {
  if (FResourceName.empty()) return;
  vcl::String name = FResourceName;
  // With FColorForACL 2, "ToolbarImages" is looked up as "ToolbarImages_2"; when there is no such
  // variant, the plain name is used.
  if (FColorForACL > 0) {
    const vcl::String variant = FResourceName + u"_" + vcl::IntToStr(FColorForACL);
    if (HasBitmapResource(variant)) name = variant;
  }
  // Asked first because LoadBitmapResource raises EResNotFound; a missing picture is meant to
  // leave the list empty instead.
  if (!HasBitmapResource(name)) return;
  vcl::TBitmap bitmap;
  LoadBitmapResource(name, bitmap);
  bitmap.SetTransparentColor(kMask);
  FImageList->AddMasked(&bitmap, FMaskColor);
}

// ---- TQvImageListACe ---------------------------------------------------------------------------------

TQvImageListDescription* TQvImageListACe::Find(vcl::StringView AName) {
  // Compares the name as given, ignoring letter case; callers that accept surrounding blanks trim
  // first. The pointer returned survives growth of the vector, since entries are held by
  // unique_ptr, but not the removal of its entry.
  for (auto& d : FImageListDesc)
    if (vcl::SameText(d->FImageListName, AName)) return d.get();
  return nullptr;
}

// Takes the description by value, so when the name is blank or taken the exception destroys it
// together with any list it holds. RegisterImageList relies on this to free a list that is
// refused.
void TQvImageListACe::Register(std::unique_ptr<TQvImageListDescription> ADescription) {
  const vcl::String name = vcl::Trim(ADescription->FImageListName);
  VCL_ASSERT(!name.empty());
  if (Find(name) != nullptr)
    throw EImageListDescriptorAlreadyExists(
        vcl::Format(SImageListRegisteredTwice, {ADescription->FImageListName}));
  FImageListDesc.push_back(std::move(ADescription));
}

// Also the body of Reinitialize. Clearing the entries frees lists registered at run time too, so
// pointers obtained from GetImageList before this call are dead afterwards. The colour is reset
// before the reload because the reload copies it into each entry.
void TQvImageListACe::DoInit() {
  qrl::TQvApplicationContextExtension::DoInit();
  FColorForACL = 0;
  FImageListDesc.clear();
  ReLoadComponentImages();
}

// Runs in the reverse order of DoInit: the lists go first, then the inherited part.
void TQvImageListACe::DoDispose() {
  FImageListDesc.clear();
  qrl::TQvApplicationContextExtension::DoDispose();
}

void TQvImageListACe::RegisterImageList(vcl::StringView AImageListName, TQCLImageList* AImageList,
                                        vcl::Integer ANumGlyphs, vcl::TColor AMaskColor) {
  // A list held here already stays with its entry: taking it over again would free it twice.
  for (const auto& d : FImageListDesc)
    if (AImageList != nullptr && d->FImageList.get() == AImageList)
      throw EImageListDescriptorAlreadyExists(vcl::Format(SImageListRegisteredTwice, {d->FImageListName}));
  std::unique_ptr<TQCLImageList> list(AImageList);  // taken over whatever follows
  VCL_ASSERT(!AImageListName.empty());
  VCL_ASSERT(list != nullptr);
  // Taken from its owner too: a form that owned it would free it under the registry.
  if (vcl::TComponent* owner = list->Owner()) owner->RemoveComponent(list.get());
  // The empty resource name marks the entry as registered from outside: ReloadImages and
  // LoadImages leave its images alone. The size is read from the list, so it has to happen before
  // the list is moved into the entry.
  auto d = std::make_unique<TQvImageListDescription>(AImageListName, ANumGlyphs, list->Width(), list->Height(),
                                                     u"", AMaskColor);
  d->FImageList = std::move(list);
  Register(std::move(d));
}

vcl::Integer TQvImageListACe::ImageListCount() { return static_cast<vcl::Integer>(FImageListDesc.size()); }

bool TQvImageListACe::ImageListExists(vcl::StringView AImageListName) { return Find(AImageListName) != nullptr; }

// May create and load the list on this call. The registry keeps ownership, so the caller must not
// free the result, and it is valid only until the entry is deleted or the registry is set up
// again.
TQCLImageList* TQvImageListACe::GetImageList(vcl::StringView AName) {
  const vcl::String name = vcl::Trim(AName);
  VCL_ASSERT(!name.empty());
  TQvImageListDescription* d = Find(name);
  return d ? d->GetImageList() : nullptr;
}

// Frees the list with its entry. A deleted built-in list comes back, as a new object, at the next
// ReLoadComponentImages.
void TQvImageListACe::DeleteImageList(vcl::StringView AImageListName) {
  for (auto it = FImageListDesc.begin(); it != FImageListDesc.end(); ++it)
    if (vcl::SameText((*it)->FImageListName, AImageListName)) {
      FImageListDesc.erase(it);
      // The erase invalidates the iterator, so the loop must not go on.
      return;
    }
}

// If a list registered at run time occupies a built-in name, Find returns that entry and its
// images stay, because it has no resource name.
void TQvImageListACe::ReLoadComponentImages() {
  for (const BuiltIn& b : kBuiltIns) {
    TQvImageListDescription* d = Find(b.Name);
    if (d == nullptr) {
      auto made = std::make_unique<TQvImageListDescription>(b.Name, b.Glyphs, b.Width, b.Height,
                                                            b.Resource ? b.Resource : b.Name, kMask);
      // Taken before the move, which leaves made null.
      d = made.get();
      Register(std::move(made));
    }
    // Must come before ReloadImages, since LoadImages picks the variant from the entry's own copy
    // of the colour.
    d->FColorForACL = FColorForACL;
    d->ReloadImages();
  }
}

vcl::Integer TQvImageListACe::GetGlyphCount(vcl::StringView AImageListName) {
  // Reads the entry only, so asking for the count never creates the list.
  TQvImageListDescription* d = Find(AImageListName);
  return d ? d->FGlyphcount : 1;
}

void TQvImageListACe::FillImageListWithImages(TQCLImageList* AImageList, vcl::StringView AGlobImageListName,
                                              const std::vector<vcl::Byte>& AIndexesList) {
  VCL_ASSERT(AImageList != nullptr);
  TQvImageListDescription* d = vcl::Trim(AGlobImageListName).empty() ? nullptr : Find(vcl::Trim(AGlobImageListName));
  if (d == nullptr) throw EImageListACe(vcl::Format(SImageListMissing, {vcl::String(AGlobImageListName)}));
  TQCLImageList* source = d->GetImageList();
  // All images are taken before AImageList is cleared: it may be the source list itself, and an
  // index outside the source leaves it as it was.
  std::vector<std::unique_ptr<vcl::TIcon>> icons;
  // The order and repeats of the indexes carry over: 2, 0, 2 yields three images, the first and
  // last of them alike.
  for (vcl::Byte index : AIndexesList) {
    vcl::TBitmap image;
    source->GetBitmap(index, &image);
    icons.push_back(std::make_unique<vcl::TIcon>());
    icons.back()->Assign(image);
  }
  AImageList->Clear();
  for (const auto& icon : icons) AImageList->AddIcon(icon.get());
}

// Only stores the value; entries hold their own copy, so nothing shown changes until
// ReLoadComponentImages passes it on.
void TQvImageListACe::SetColorForACL(vcl::Integer AValue) { FColorForACL = AValue; }

// ---- Bitmaps from lists ------------------------------------------------------------------------------

vcl::IPtr<IQvImageListACe> GlobalImageLists() {
  vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
  vcl::IPtr<IQvImageListACe> registry;
  if (context && vcl::Supports(context, registry)) return registry;
  return nullptr;
}

// The registry is asked first on every call, so a list it gains later takes precedence over one
// kept here. A blank name fails the assertion in GetImageList when there is a registry, and gives
// null when there is none.
TQCLImageList* BuiltInImageList(vcl::StringView AName) {
  if (vcl::IPtr<IQvImageListACe> registry = GlobalImageLists())
    if (TQCLImageList* list = registry->GetImageList(AName)) return list;
  // Not guarded by a lock, hence the main-thread rule. These entries keep colour 0, so they load
  // the plain pictures whatever variant the registry uses.
  static std::vector<std::unique_ptr<TQvImageListDescription>> own;
  for (auto& d : own)
    if (vcl::SameText(d->FImageListName, AName)) return d->GetImageList();
  for (const BuiltIn& b : kBuiltIns)
    if (vcl::SameText(b.Name, AName)) {
      own.push_back(std::make_unique<TQvImageListDescription>(b.Name, b.Glyphs, b.Width, b.Height,
                                                              b.Resource ? b.Resource : b.Name, kMask));
      return own.back()->GetImageList();
    }
  return nullptr;
}

void LoadFromImageList(vcl::TBitmap& ABitmap, vcl::StringView AImageListName, vcl::Integer AIndex) {
  vcl::IPtr<IQvImageListACe> registry = GlobalImageLists();
  if (!registry) return;
  // A blank name skips GetImageList, whose assertion would fail, and ends in the same
  // EImageListACe as an unknown one.
  TQCLImageList* list = vcl::Trim(AImageListName).empty() ? nullptr : registry->GetImageList(AImageListName);
  if (list == nullptr) throw EImageListACe(vcl::Format(SImageListMissing, {vcl::String(AImageListName)}));
  LoadFromImageList(ABitmap, list, AIndex, kMask);
}

void LoadFromImageList(vcl::TBitmap& ABitmap, vcl::TCustomImageList* AImageList, vcl::Integer AIndex,
                       vcl::TColor ATransparentColor) {
  // On these inputs ABitmap keeps its previous size and content. An empty list has Count 0, so
  // every index is outside it.
  if (AImageList == nullptr || AIndex < 0 || AIndex >= AImageList->Count()) return;
  ABitmap.SetSize(AImageList->Width(), AImageList->Height());
  // The fill precedes the drawing so that parts the image leaves uncovered hold kMask instead of
  // old pixels. It is kMask whatever ATransparentColor says, so those parts turn transparent only
  // when the caller passes that same colour.
  ABitmap.Canvas()->Brush()->SetColor(kMask);
  ABitmap.Canvas()->FillRect(vcl::TRect{0, 0, AImageList->Width(), AImageList->Height()});
  AImageList->Draw(ABitmap.Canvas(), 0, 0, AIndex);
  ABitmap.SetTransparent(true);
  ABitmap.SetTransparentColor(ATransparentColor);
}

}  // namespace qcl
