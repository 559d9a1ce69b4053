/*
 * Composes the texts of deprecation, malfunction and experimental warnings and looks up saved
 * locals by name. A warning class supplies only its message, and the shared base puts the item's
 * caption, the substitute and the version together through Init or InitForItem. Both call virtual
 * methods of the subclass, so they may run only once the subclass's constructor body has been
 * entered.
 */
#include "script/ScriptAttributes.h"

#include "base/Format.h"
#include "script/ScriptTexts.h"

namespace script {

vcl::String ItemTypeCaption(TScriptingItemType AType) {
  switch (AType) {
    case TScriptingItemType::smtConst: return SItemTypeConstant;
    case TScriptingItemType::smtType: return SItemTypeType;
    case TScriptingItemType::smtProc: return SItemTypeProcedure;
    case TScriptingItemType::smtFunc: return SItemTypeFunction;
    case TScriptingItemType::smtMethod: return SItemTypeMethod;
    case TScriptingItemType::smtProp: return SItemTypeProperty;
    case TScriptingItemType::smtClass: return SItemTypeClass;
  }
  return SItemTypeItem;
}

vcl::String TCustomProblematicSA::FormatSubstitution(const vcl::String& ASubstitution) const {
  return SRecommendedSubstitution + ASubstitution + u".";
}

vcl::String TCustomProblematicSA::GetMissingSubstitution() const { return SSubstitutionMissing; }

void TCustomProblematicSA::Init(const vcl::String& ADescription, const vcl::String& AValidFromVersion,
                                const vcl::String& ARecomendedSubstitution) {
  // An empty substitute leaves the field untouched; InitForItem depends on this when it passes an
  // empty one.
  if (!ARecomendedSubstitution.empty()) FRecomendedSubstitution = ARecomendedSubstitution;
  FDescription = ADescription.empty() ? GetDefaultDescription() : ADescription;
  FValidFromVersion = AValidFromVersion;
}

void TCustomProblematicSA::InitForItem(TScriptingItemType AType, const vcl::String& ARecomendedSubstitution,
                                       const vcl::String& AValidFromVersion) {
  // The field is set before Init runs, because the description built below quotes it. For the
  // substitute Foo the field holds the whole sentence around Foo, not just the name.
  FRecomendedSubstitution = FormatSubstitution(ARecomendedSubstitution.empty() ? GetMissingSubstitution()
                                                                               : ARecomendedSubstitution);
  Init(GetItemDescription(AType) + u" " + FRecomendedSubstitution, AValidFromVersion, vcl::String());
}

namespace {
// The message must contain %s: only its first occurrence is replaced, and without one the position
// would be out of range for replace.
vcl::String Fill(const char16_t* AMessage, const vcl::String& ACaption) {
  vcl::String s = AMessage;
  auto p = s.find(u"%s");
  return s.replace(p, 2, ACaption);
}
}  // namespace

vcl::String TDeprecatedSA::GetDefaultDescription() const { return Fill(SItemDeprecated, SItemTypeItem); }
vcl::String TDeprecatedSA::GetItemDescription(TScriptingItemType AType) const {
  return Fill(SItemDeprecated, ItemTypeCaption(AType));
}
vcl::String TMalfunctionSA::GetDefaultDescription() const { return Fill(SItemMalfunction, SItemTypeItem); }
vcl::String TMalfunctionSA::GetItemDescription(TScriptingItemType AType) const {
  return Fill(SItemMalfunction, ItemTypeCaption(AType));
}
vcl::String TExperimentalSA::GetDefaultDescription() const { return Fill(SItemExperimental, SItemTypeItem); }
vcl::String TExperimentalSA::GetItemDescription(TScriptingItemType AType) const {
  return Fill(SItemExperimental, ItemTypeCaption(AType));
}

// Duplicates are possible because Add does not check names; the earliest one is found.
vcl::Integer TQvTempVariables::IndexOfVarName(const vcl::String& AName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Name == AName) return static_cast<vcl::Integer>(i);
  return -1;
}

}  // namespace script
