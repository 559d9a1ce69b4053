// The style manager: the application-context add-in that decides how the user interface looks (the
// platform's style or the system's) and answers the named colours that styled controls ask for by
// name ("acl_EditButtonNormal", ...). The colours come from colour files (".acl") in the folder
// "Styles/" beside the platform's runtime: "default.acl" first, then the style's own
// ("ZEFA_Lux.acl"), later definitions winning.
//
// Colour file: text lines; "//" starts a comment; lines before "[colors]" are ignored; in the
// section "name = value" (names without regard to case), the value "#RRGGBB", "R,G,B", a reference
// "@other_name", "systemcolor: clBtnFace" or "stylecolor: panel" (a style colour named without its
// "sc"); a line may begin with a variant prefix "N|" and then counts only while the colour variant N
// is selected (0 at first).
//
// The platform's look: SetZefaStyle loads the style file "ZEFA_Lux.vsf" (ZefaStyle.h) into the
// manager's style object and makes it the visual layer's active style, so the controls' style
// hooks attach and the system colours follow the style; the system look makes the system style
// active again. What the manager does goes to the named log "Styles".
//
//   auto styles = context->GetExtension<project::IQvZefaStyleManagerACe>();
//   vcl::TColor face = styles->GetZEFAColor(u"acl_PanelFace");
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>

#include "base/Exceptions.h"
#include "project/AppContextExt.h"
#include "project/ZefaStyle.h"
#include "ui/Graphics.h"

namespace project {

/// The look chosen: the system's, the platform's although the system's was asked for, the
/// platform's.
enum TSelectedStyle : vcl::Byte { ssSystem = 0, ssSystemForcedZefa = 1, ssZefa = 2 };

class EZefaStyles : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EZefaStyles"; }
};
VCL_DECLARE_EXCEPTION(ECannotLoadACL, EZefaStyles);
VCL_DECLARE_EXCEPTION(ECannotLoadVSF, EZefaStyles);
class EQvZEFAColorNotDefined : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQvZEFAColorNotDefined"; }
};

struct IQvZefaStyleManagerACe : virtual qrl::IQvApplicationContextExtension {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{06A727BA-1E2D-4BE2-B96D-32BEC2E31098}");
  /// The system's look (the platform's when AForcedZefa or when the system has no styles): the
  /// colours of "default.acl" only, or those of the platform's style too.
  virtual void SetSystemStyle(bool AForcedZefa) = 0;
  /// The platform's look: raises ECannotLoadVSF when its style file is missing or cannot be read,
  /// ECannotLoadACL when a colour file is missing (a name that is no plain file, a pipe say, counts
  /// as missing). The visual layer paints the system's look: the style file's drawing is not
  /// interpreted, its colour files are.
  virtual void SetZefaStyle() = 0;
  /// The colour of that name (case ignored). An unknown name answers white ($FFFFFF) until a style
  /// was applied and raises EQvZEFAColorNotDefined afterwards.
  virtual vcl::TColor GetZEFAColor(const vcl::String& AColorName) = 0;
  virtual TSelectedStyle GetSelectedStyle() = 0;
  /// Applies ASelectedStyle (ssSystemForcedZefa forces the platform's look for developers only);
  /// a value outside the enumeration applies ADefaultStyle.
  virtual void SetSelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle ADefaultStyle) = 0;
  /// Writes the chosen style into the user's store (SaveStyleToRegistry of GetSelectedStyle).
  virtual void SaveSelectedStyleToRegistry() = 0;
  /// Writes "SelectedStyleIndex" (the style's number as text) under
  /// "\Software\Zefa Software\Qorva\SelectedStyle" of the user's store.
  virtual void SaveStyleToRegistry(TSelectedStyle ASelectedStyle) = 0;
  /// Applies the selection stored by SaveStyleToRegistry in the user's store; ADefaultStyle when
  /// nothing (or no selection) is stored there or the store cannot be read.
  virtual void SetStyleFromRegistry(TSelectedStyle ADefaultStyle) = 0;
  /// The start-up's SetStyleFromRegistry, looked for once per manager: the first call applies the
  /// stored selection, a later one does nothing and answers what the first answered. A missing style
  /// file answers False with the message ECannotLoadVSF would carry in AProblem, without raising
  /// (the look stays the system's); every other fault raises as SetStyleFromRegistry raises it, and
  /// later calls then answer False with an empty AProblem.
  virtual bool ApplyStoredStyleOnce(TSelectedStyle ADefaultStyle, vcl::String& AProblem) = 0;
  /// With the platform's style selected and AColorForACL new: the colour files again with that
  /// colour variant.
  virtual void ReloadColorForZefaStyle(vcl::Integer AColorForACL) = 0;
  virtual void ReloadColorAndBitmapsForZefaStyle(vcl::Integer AColorForACL) = 0;

 protected:
  ~IQvZefaStyleManagerACe() = default;
};

struct IQvZefaStyleManagerACeInternals : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{40F000A4-7E35-40AD-81AD-B2385A11030A}");
  /// Drops every named colour, takes the edit-button colours of the active look, then reads
  /// "default.acl" and AFileName. Raises ECannotLoadACL "Nemohu nahrát ACL soubor <name>" for a
  /// missing file. AFlag changes nothing.
  virtual void LoadACLColors(const vcl::String& AFileName, vcl::Integer AFlag) = 0;

 protected:
  ~IQvZefaStyleManagerACeInternals() = default;
};

/// A colour value of a colour file, already in lower case (see the unit's note); black (0) for one
/// that does not parse.
vcl::TColor ParseColorValue(vcl::StringView AValue);

/// What the style manager asks of the image-list registry of its context (which lives in the
/// component library above this layer): AColorForACL >= 0 sets the colour variant the next
/// reload uses; AReload reloads the component images. The component library installs it when it
/// loads; without it the manager reloads nothing.
using TQvStyleImagesHook = std::function<void(qrl::IQvApplicationContext* AContext, vcl::Integer AColorForACL,
                                              bool AReload)>;
/// Installs (or, with an empty function, removes) the image-list hook of every style manager.
void SetStyleImagesHook(TQvStyleImagesHook AHook);

class TQvZefaStyleManagerACe : public TQvACeWithLogSupport,
                               public IQvZefaStyleManagerACe,
                               public IQvZefaStyleManagerACeInternals {
  VCL_CLASS(TQvZefaStyleManagerACe, TQvACeWithLogSupport)
  VCL_INTERFACES(TQvACeWithLogSupport, IQvZefaStyleManagerACe, IQvZefaStyleManagerACeInternals)
 public:
  /// A manager released without its disposal (taken out of its context without it) still takes
  /// its style out of the visual layer: the layer would otherwise paint with a freed style.
  ~TQvZefaStyleManagerACe() override;

  void SetSystemStyle(bool AForcedZefa) override;
  void SetZefaStyle() override;
  vcl::TColor GetZEFAColor(const vcl::String& AColorName) override;
  TSelectedStyle GetSelectedStyle() override { return FSelectedStyle; }
  void SetSelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle ADefaultStyle) override;
  void SaveSelectedStyleToRegistry() override { SaveStyleToRegistry(FSelectedStyle); }
  void SaveStyleToRegistry(TSelectedStyle ASelectedStyle) override;
  void SetStyleFromRegistry(TSelectedStyle ADefaultStyle) override;
  bool ApplyStoredStyleOnce(TSelectedStyle ADefaultStyle, vcl::String& AProblem) override;
  void ReloadColorForZefaStyle(vcl::Integer AColorForACL) override;
  void ReloadColorAndBitmapsForZefaStyle(vcl::Integer AColorForACL) override;
  void LoadACLColors(const vcl::String& AFileName, vcl::Integer AFlag) override;

  /// The folder of the style files: the platform's runtime folder + "Styles/"; a test may set
  /// another (with the trailing "/").
  vcl::String GetStylesFolder();
  void SetStylesFolder(vcl::StringView AFolder) { FStylesFolder = vcl::String(AFolder); }
  /// GetStylesFolder() + "default.acl".
  virtual vcl::String GetDefaultColorsFileName();
  /// The named log "Styles" (the add-ins' log when the log unit has not made it).
  qrl::TQvCustomLog* GetLog() override;
  /// The platform's style object (active in the visual layer while the platform's look is in force).
  TQvZefaStyle* ZefaStyle() const noexcept { return FZefaStyle.get(); }

 protected:
  /// Inherited; the platform's style selected, no colours, no style applied yet.
  void DoInit() override;
  /// The system look again when the platform's style is active, then the colours go; inherited.
  void DoDispose() override;

 private:
  void LoadColorFile(const vcl::String& AFileName);
  // What the Set... methods do, answering False with ECannotLoadVSF's message in AMissing when the
  // platform's style file is missing (the one fault of a start-up without the style files, so
  // the start-up raises nothing for it); their public forms raise ECannotLoadVSF then.
  bool LoadZefaStyleFiles(vcl::String& AMissing);
  bool ApplyZefaStyle(vcl::String& AMissing);
  bool ApplySystemStyle(bool AForcedZefa, vcl::String& AMissing);
  bool ApplySelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle ADefaultStyle, vcl::String& AMissing);
  bool ApplyStyleFromRegistry(TSelectedStyle ADefaultStyle, vcl::String& AMissing);
  void LoadEditButtonColors();
  /// The system look again when the platform's style is the one in force; the style object goes.
  void ReleaseZefaStyle();
  void ReloadImages(vcl::Integer AColorForACL, bool AReload);
  /// Shows AText, a line break and E's message in a simple message box (logged when none can be
  /// shown), then raises EAbort.
  [[noreturn]] void ReportAndAbort(vcl::StringView AText, const std::exception& E);
  void Trace(vcl::StringView AText);
  vcl::String StyleFile(vcl::StringView AExtension);

  /// The names' table holds the names folded to lower case (they are ASCII identifiers); a look-up
  /// folds the name asked for first, so the table hashes and compares code units as they are.
  struct TNameHash {
    using is_transparent = void;
    size_t operator()(vcl::StringView AName) const noexcept;
  };
  struct TNameEqual {
    using is_transparent = void;
    bool operator()(vcl::StringView A, vcl::StringView B) const noexcept;
  };

  std::unique_ptr<TQvZefaStyle> FZefaStyle;
  std::unordered_map<vcl::String, vcl::TColor, TNameHash, TNameEqual> FColorNames;
  TSelectedStyle FSelectedStyle = ssZefa;
  bool FStyleLoaded = false;
  /// ApplyStoredStyleOnce: called already; what it answered.
  bool FStoredStyleTried = false, FStoredStyleApplied = false;
  vcl::String FStoredStyleProblem;
  vcl::Integer FColorForACL = 0;
  vcl::String FStylesFolder;
};

}  // namespace project
