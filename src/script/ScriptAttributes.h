// Scripting attributes and the saved locals of a re-entered routine.
//
// A host that registers items into a script (functions, classes, properties, constants) may attach
// attributes to them: a free description with the version the item is valid from, or a warning that
// the item is deprecated, broken or experimental, with a recommended substitute. The script's
// registration gate can refuse warned items (Script.h). TQvTempVariables keeps the values of a
// routine's locals while the routine is entered again from inside itself.
#pragma once

#include <memory>
#include <vector>

#include "base/Types.h"
#include "base/Variant.h"

namespace script {

/// An attribute of a registered script item: a description and the version it is valid from.
class TScriptingAttribute {
 public:
  TScriptingAttribute(vcl::String ADescription, vcl::String AValidFromVersion)
      : FDescription(std::move(ADescription)), FValidFromVersion(std::move(AValidFromVersion)) {}
  virtual ~TScriptingAttribute() = default;

  const vcl::String& Description() const { return FDescription; }
  void SetDescription(vcl::String AValue) { FDescription = std::move(AValue); }
  const vcl::String& ValidFromVersion() const { return FValidFromVersion; }
  void SetValidFromVersion(vcl::String AValue) { FValidFromVersion = std::move(AValue); }

 protected:
  TScriptingAttribute() = default;
  vcl::String FDescription;
  vcl::String FValidFromVersion;
};

/// Owns the attributes it holds; frees them first to last.
using TScriptingAttributeList = std::vector<std::unique_ptr<TScriptingAttribute>>;

/// The kinds of item a warning can describe.
enum class TScriptingItemType : vcl::Byte { smtConst, smtType, smtProc, smtFunc, smtMethod, smtProp, smtClass };

/// The caption of an item kind ("Konstanta", "Typ", ...); "Položka" for a value outside the kinds.
vcl::String ItemTypeCaption(TScriptingItemType AType);

/// A warning attribute with a recommended substitute. Subclasses give the warning's message.
class TCustomProblematicSA : public TScriptingAttribute {
 public:
  const vcl::String& RecomendedSubstitution() const { return FRecomendedSubstitution; }

  /// "<message for Položka>" or the given description; the substitute is stored as given.
  virtual vcl::String GetDefaultDescription() const = 0;
  /// The message filled with the caption of AType.
  virtual vcl::String GetItemDescription(TScriptingItemType AType) const = 0;
  /// "Doporučená náhrada: <ASubstitution>."
  virtual vcl::String FormatSubstitution(const vcl::String& ASubstitution) const;
  /// "není definována".
  virtual vcl::String GetMissingSubstitution() const;

 protected:
  TCustomProblematicSA() = default;
  /// The first constructor: ADescription (or the default description when empty), the version, and
  /// the substitute unchanged when not empty. Called by the subclasses' constructors, which know the
  /// message (virtual calls do not reach them from here).
  void Init(const vcl::String& ADescription, const vcl::String& AValidFromVersion,
            const vcl::String& ARecomendedSubstitution);
  /// The second constructor: the item description of AType, a blank and the formatted substitute.
  void InitForItem(TScriptingItemType AType, const vcl::String& ARecomendedSubstitution,
                   const vcl::String& AValidFromVersion);
  vcl::String FRecomendedSubstitution;
};

/// Declares a warning class whose message has one %s for a caption.
#define SCRIPT_PROBLEMATIC_SA(Name)                                                                        \
  class Name : public TCustomProblematicSA {                                                               \
   public:                                                                                                 \
    /** ADescription (default: the message for "Položka"), the version and the substitute as given. */   \
    Name(const vcl::String& ADescription, const vcl::String& AValidFromVersion,                            \
         const vcl::String& ARecomendedSubstitution) {                                                     \
      Init(ADescription, AValidFromVersion, ARecomendedSubstitution);                                      \
    }                                                                                                      \
    /** The message for the kind's caption, a blank and "Doporučená náhrada: <substitute>." */           \
    Name(TScriptingItemType AType, const vcl::String& ARecomendedSubstitution,                             \
         const vcl::String& AValidFromVersion) {                                                           \
      InitForItem(AType, ARecomendedSubstitution, AValidFromVersion);                                      \
    }                                                                                                      \
    vcl::String GetDefaultDescription() const override;                                                    \
    vcl::String GetItemDescription(TScriptingItemType AType) const override;                               \
  }

SCRIPT_PROBLEMATIC_SA(TDeprecatedSA);
SCRIPT_PROBLEMATIC_SA(TMalfunctionSA);
SCRIPT_PROBLEMATIC_SA(TExperimentalSA);

/// A saved value of a routine's local variable or parameter.
struct TQvVariableDescriptor {
  vcl::String Name;
  vcl::Variant Value;
};

/// The saved locals of one routine call.
class TQvTempVariables {
 public:
  /// Appends a descriptor.
  void Add(vcl::String AName, vcl::Variant AValue) { FItems.push_back({std::move(AName), std::move(AValue)}); }
  /// The index of the first descriptor named exactly AName (case matters); -1 when none.
  vcl::Integer IndexOfVarName(const vcl::String& AName) const;
  vcl::Integer Count() const { return static_cast<vcl::Integer>(FItems.size()); }
  const TQvVariableDescriptor& Items(vcl::Integer AIndex) const { return FItems.at(static_cast<size_t>(AIndex)); }

 private:
  std::vector<TQvVariableDescriptor> FItems;
};

}  // namespace script
