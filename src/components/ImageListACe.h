// Named image lists of the component library. Controls name a list and an index instead of holding
// pictures of their own; the registry, an add-in of the application context, owns the lists: the
// built-in ones, cut from the module's bitmap resources (in a colour variant when one is chosen),
// and the lists that other parts register at run time.
//
//   auto reg = context->GetExtension<qcl::IQvImageListACe>();
//   vcl::TBitmap glyph;
//   qcl::LoadFromImageList(glyph, u"MessageBoxTypeImages", 2);   // through the process-wide context
//
// The module's bitmap resources are pictures registered by name (RegisterBitmapResource); the
// module ships the message box's pictures ("MessageBoxTypeImages", "MessageBoxTypeImagesSmall").
// A built-in list whose resource the module does not ship stays empty.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "base/Exceptions.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Graphics.h"
#include "ui/ImgList.h"

namespace qcl {

using vcl::Exception;

/// A list name that is not registered.
VCL_DECLARE_EXCEPTION(EImageListACe, Exception);
/// A second registration under a name.
VCL_DECLARE_EXCEPTION(EImageListDescriptorAlreadyExists, Exception);
/// A bitmap resource the module does not have.
VCL_DECLARE_EXCEPTION(EResNotFound, Exception);

/// The component library's image list.
class TQCLImageList : public vcl::TImageList {
  VCL_CLASS(TQCLImageList, vcl::TImageList)
 public:
  explicit TQCLImageList(vcl::TComponent* AOwner = nullptr) : vcl::TImageList(AOwner) {}
};

/// Paints a bitmap resource onto ABitmap (the painter sizes it).
using TBitmapResourcePainter = std::function<void(vcl::TBitmap& ABitmap)>;
/// Adds a bitmap resource to the module under AName (letter case ignored); a name taken is replaced.
void RegisterBitmapResource(vcl::StringView AName, TBitmapResourcePainter APainter);
/// Whether the module has the bitmap resource.
bool HasBitmapResource(vcl::StringView AName);
/// Loads the bitmap resource into ABitmap. Raises EResNotFound "Resource %s not found".
void LoadBitmapResource(vcl::StringView AName, vcl::TBitmap& ABitmap);

/// One named list.
class TQvImageListDescription {
 public:
  TQvImageListDescription(vcl::StringView AImageListName, vcl::Integer AGlyphcount, vcl::Integer AWidth,
                          vcl::Integer AHeight, vcl::StringView AResourceName, vcl::TColor AMaskColor);
  vcl::String FImageListName;
  vcl::Integer FGlyphcount;
  vcl::Integer FWidth, FHeight;
  vcl::String FResourceName;
  vcl::TColor FMaskColor;
  std::unique_ptr<TQCLImageList> FImageList;
  vcl::Integer FColorForACL = 0;

  /// The list, made and loaded on first use.
  TQCLImageList* GetImageList();
  /// Clears and loads an existing list again; otherwise GetImageList. A list without a resource
  /// name (a registered one) keeps its images.
  void ReloadImages();
  /// Cuts the resource (its colour variant "<name>_<n>" when fColorForACL is above 0 and the module
  /// has it) into images of fWidth x fHeight, fMaskColor transparent. Nothing without a resource
  /// name or when the module does not have the resource.
  virtual void LoadImages();
  virtual ~TQvImageListDescription() = default;
};

struct IQvImageListACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D54B74DA-C53F-40F6-B971-53CD92AFEC92}");
  /// Registers AImageList under AImageListName, taking it over in every case, from its owner too
  /// (freed with its entry, or at once when the call fails), except a list the registry holds
  /// already: that one is refused with EImageListDescriptorAlreadyExists naming its entry, and
  /// stays with it. Raises EAssertionFailed for an empty name or a null list and
  /// EImageListDescriptorAlreadyExists for a name taken.
  virtual void RegisterImageList(vcl::StringView AImageListName, TQCLImageList* AImageList, vcl::Integer ANumGlyphs,
                                 vcl::TColor AMaskColor) = 0;
  virtual vcl::Integer ImageListCount() = 0;
  /// Whether the name (letter case ignored, not trimmed) is registered.
  virtual bool ImageListExists(vcl::StringView AImageListName) = 0;
  /// The list of the trimmed name; null when none. Raises EAssertionFailed for a blank name.
  virtual TQCLImageList* GetImageList(vcl::StringView AName) = 0;
  /// Removes and frees the entry; nothing when the name is not registered.
  virtual void DeleteImageList(vcl::StringView AImageListName) = 0;
  /// Registers the built-in lists that are missing and loads every built-in list again in the
  /// current colour variant.
  virtual void ReLoadComponentImages() = 0;
  /// The glyph count of the entry; 1 when the name is not registered.
  virtual vcl::Integer GetGlyphCount(vcl::StringView AImageListName) = 0;
  /// Clears AImageList and adds the images AIndexesList of the list AGlobImageListName, in order;
  /// AImageList may be that list itself. Raises EImageListACe for a name that is not registered
  /// and EInvalidOperation for an index outside that list, AImageList unchanged in both cases.
  virtual void FillImageListWithImages(TQCLImageList* AImageList, vcl::StringView AGlobImageListName,
                                       const std::vector<vcl::Byte>& AIndexesList) = 0;
  /// The colour variant the next ReLoadComponentImages loads (0: none).
  virtual void SetColorForACL(vcl::Integer AValue) = 0;

 protected:
  ~IQvImageListACe() = default;
};

struct IQvImageListACeInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{C9DF1888-48A3-41A3-ABB0-40047E285837}");
  /// Sets the registry up again: no colour variant, only the built-in lists, loaded.
  virtual void Reinitialize() = 0;

 protected:
  ~IQvImageListACeInternals() = default;
};

class TQvImageListACe : public qrl::TQvApplicationContextExtension,
                        public IQvImageListACe,
                        public IQvImageListACeInternals {
  VCL_CLASS(TQvImageListACe, qrl::TQvApplicationContextExtension)
  VCL_INTERFACES(qrl::TQvApplicationContextExtension, IQvImageListACe, IQvImageListACeInternals)
 public:
  void RegisterImageList(vcl::StringView AImageListName, TQCLImageList* AImageList, vcl::Integer ANumGlyphs,
                         vcl::TColor AMaskColor) override;
  vcl::Integer ImageListCount() override;
  bool ImageListExists(vcl::StringView AImageListName) override;
  TQCLImageList* GetImageList(vcl::StringView AName) override;
  void DeleteImageList(vcl::StringView AImageListName) override;
  void ReLoadComponentImages() override;
  vcl::Integer GetGlyphCount(vcl::StringView AImageListName) override;
  void FillImageListWithImages(TQCLImageList* AImageList, vcl::StringView AGlobImageListName,
                               const std::vector<vcl::Byte>& AIndexesList) override;
  void SetColorForACL(vcl::Integer AValue) override;
  void Reinitialize() override { DoInit(); }

 protected:
  /// Inherited; no colour variant; the built-in lists registered and loaded.
  void DoInit() override;
  /// Frees every entry and its list.
  void DoDispose() override;

 private:
  TQvImageListDescription* Find(vcl::StringView AName);
  void Register(std::unique_ptr<TQvImageListDescription> ADescription);
  std::vector<std::unique_ptr<TQvImageListDescription>> FImageListDesc;
  vcl::Integer FColorForACL = 0;
};

/// Copies image AIndex of the named list of the process-wide context's registry into ABitmap (with
/// 0xFF00FF transparent). Nothing when the context has no registry. Raises EImageListACe
/// "ImageList se jménem '%s' neexistuje" for a name that is not registered.
void LoadFromImageList(vcl::TBitmap& ABitmap, vcl::StringView AImageListName, vcl::Integer AIndex);
/// Copies image AIndex of AImageList into ABitmap: the list's size, filled with 0xFF00FF, the image
/// drawn on it, transparent with ATransparentColor fixed. Nothing for a null list or an index outside.
void LoadFromImageList(vcl::TBitmap& ABitmap, vcl::TCustomImageList* AImageList, vcl::Integer AIndex,
                       vcl::TColor ATransparentColor);

/// The registry of the process-wide context; null when it has none.
vcl::IPtr<IQvImageListACe> GlobalImageLists();

/// The list AName of the process-wide context's registry; when there is no registry, or it has no
/// such list, the built-in list of that name cut from the module's bitmap resource, made once and
/// kept by the process (empty when the module ships no picture of that name). Null for a name that
/// is neither registered nor built in. Main thread.
TQCLImageList* BuiltInImageList(vcl::StringView AName);

}  // namespace qcl
