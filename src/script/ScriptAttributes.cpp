#include "script/ScriptAttributes.h"

#include "base/Format.h"

namespace script {

vcl::String ItemTypeCaption(TScriptingItemType AType) {
  switch (AType) {
    case TScriptingItemType::smtConst: return u"Konstanta";
    case TScriptingItemType::smtType: return u"Typ";
    case TScriptingItemType::smtProc: return u"Procedura";
    case TScriptingItemType::smtFunc: return u"Funkce";
    case TScriptingItemType::smtMethod: return u"Metoda";
    case TScriptingItemType::smtProp: return u"Properta";
    case TScriptingItemType::smtClass: return u"Třída";
  }
  return u"Položka";
}

vcl::String TCustomProblematicSA::FormatSubstitution(const vcl::String& ASubstitution) const {
  return u"Doporučená náhrada: " + ASubstitution + u".";
}

vcl::String TCustomProblematicSA::GetMissingSubstitution() const { return u"není definována"; }

void TCustomProblematicSA::Init(const vcl::String& ADescription, const vcl::String& AValidFromVersion,
                                const vcl::String& ARecomendedSubstitution) {
  if (!ARecomendedSubstitution.empty()) FRecomendedSubstitution = ARecomendedSubstitution;
  FDescription = ADescription.empty() ? GetDefaultDescription() : ADescription;
  FValidFromVersion = AValidFromVersion;
}

void TCustomProblematicSA::InitForItem(TScriptingItemType AType, const vcl::String& ARecomendedSubstitution,
                                       const vcl::String& AValidFromVersion) {
  FRecomendedSubstitution = FormatSubstitution(ARecomendedSubstitution.empty() ? GetMissingSubstitution()
                                                                               : ARecomendedSubstitution);
  Init(GetItemDescription(AType) + u" " + FRecomendedSubstitution, AValidFromVersion, vcl::String());
}

namespace {
vcl::String Fill(const char16_t* AMessage, const vcl::String& ACaption) {
  vcl::String s = AMessage;
  auto p = s.find(u"%s");
  return s.replace(p, 2, ACaption);
}
constexpr const char16_t* kDeprecated = u"%s je zastaralá a je určena ke zrušení.";
constexpr const char16_t* kMalfunction = u"%s je nefunkční a je určena ke zrušení.";
constexpr const char16_t* kExperimental = u"%s je experimentální a rozhraní může být v příští verzi změněno.";
}  // namespace

vcl::String TDeprecatedSA::GetDefaultDescription() const { return Fill(kDeprecated, u"Položka"); }
vcl::String TDeprecatedSA::GetItemDescription(TScriptingItemType AType) const {
  return Fill(kDeprecated, ItemTypeCaption(AType));
}
vcl::String TMalfunctionSA::GetDefaultDescription() const { return Fill(kMalfunction, u"Položka"); }
vcl::String TMalfunctionSA::GetItemDescription(TScriptingItemType AType) const {
  return Fill(kMalfunction, ItemTypeCaption(AType));
}
vcl::String TExperimentalSA::GetDefaultDescription() const { return Fill(kExperimental, u"Položka"); }
vcl::String TExperimentalSA::GetItemDescription(TScriptingItemType AType) const {
  return Fill(kExperimental, ItemTypeCaption(AType));
}

vcl::Integer TQvTempVariables::IndexOfVarName(const vcl::String& AName) const {
  for (size_t i = 0; i < FItems.size(); ++i)
    if (FItems[i].Name == AName) return static_cast<vcl::Integer>(i);
  return -1;
}

}  // namespace script
