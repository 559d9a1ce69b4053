// The texts the script runtime shows the user, in one table: the refusals of the registration of
// variables, types and classes, and the captions and descriptions of problematic items. Texts only;
// the code that raises them fills the %s placeholders.
//
//   throw ERegistrationDuplicityError(Fill(script::SConstantRegistered, {AName}));
#pragma once

namespace script {

/// The registration's refusals: the item registered twice, by name.
inline constexpr const char16_t* SGlobalVariableRegistered = u"Globální proměnná %s je již zaregistrovaná.";
/// A variable or property registered without a type: its name.
inline constexpr const char16_t* SVariableWithoutType = u"Proměnná \"%s\" nemá definovaný typ.";
inline constexpr const char16_t* SConstantRegistered = u"Konstanta %s je již zaregistrovaná.";
inline constexpr const char16_t* SConstantWithoutType = u"Konstanta \"%s\" nemá definovaný typ.";
inline constexpr const char16_t* SEnumTypeRegistered = u"Výčtový typ %s je již zaregistrovaný.";
/// An enumeration value whose name is taken: the value and the enumeration.
inline constexpr const char16_t* SEnumValueRegistered =
    u"Identifikátor %s je již zaregistrovaný a do výčtového typu %s jej již nelze přidat.";
inline constexpr const char16_t* SSetTypeRegistered = u"Množina %s je již zaregistrovaná.";
/// A set value whose name is taken: the value and the set.
inline constexpr const char16_t* SSetValueRegistered =
    u"Identifikátor %s je již zaregistrovaný a do množiny %s jej již nelze přidat.";
/// A script class registered twice: its name and its ancestor.
inline constexpr const char16_t* SScriptClassRegistered = u"Skriptingová třída %s(%s) je již zaregistrovaná.";
/// A script class whose ancestor is itself: its name.
inline constexpr const char16_t* SScriptClassOwnAncestor =
    u"Skriptingová třída %s je definovaná jako potomek sám sebe.";
/// A native class already registered, under another script name: the class, the name and its ancestor.
inline constexpr const char16_t* SNativeClassRegisteredAs =
    u"Nativní třída %s je již ve skriptingu zaregistrovaná a pod skriptingovým názvem %s(%s) ji nelze znovu přidat.";
inline constexpr const char16_t* SNativeClassRegistered =
    u"Nativní třída %s je již ve skriptingu zaregistrovaná.";
/// The reasons, after an item and its type, why a deferred type was not settled.
inline constexpr const char16_t* STypeNotRegistered = u" - chybí registrace typu";
inline constexpr const char16_t* STypeWithoutProperties =
    u"  - typ je zaregistrován, ale nemá správně nastavené vlastnosti";
inline constexpr const char16_t* STypeItemNotFound =
    u"  - typ je zaregistrován, ale nepodařilo se zpětně dohledat položku";
/// Before the list of the items whose types were not settled.
inline constexpr const char16_t* STypeRegistrationFailed =
    u"Selhala registrace těchto položek skriptování:\r\n ";
/// A script class registered twice, by its attribute: its name and its ancestor.
inline constexpr const char16_t* SScriptClassRegisteredSpaced =
    u"Skriptingová třída %s (%s) je již zaregistrovaná.";
/// Evaluate and Modify given a text that is more than one expression (and one value).
inline constexpr const char16_t* SNotOneExpression = u"Not a single expression";
/// A clearing operation called while the script runs.
inline constexpr const char16_t* SScriptClearedWhileRunning = u"Skript nelze vyprázdnit, dokud běží.";
/// A script taken from under its parent (or hung under another) while it runs.
inline constexpr const char16_t* SScriptMovedWhileRunning = u"Skript nelze přesunout, dokud běží.";
/// A program run after items its compiled code names were freed (the host's registrations cleared).
inline constexpr const char16_t* SScriptItemsGone =
    u"Skript je nutné znovu přeložit: položky, které používá, byly uvolněny.";
/// A parent that would make the chain of parents a loop (the script itself or one under it).
inline constexpr const char16_t* SScriptParentLoop = u"Skript nemůže být rodičem sám sobě.";
/// The captions of the kinds of script items.
inline constexpr const char16_t* SItemTypeConstant = u"Konstanta";
inline constexpr const char16_t* SItemTypeType = u"Typ";
inline constexpr const char16_t* SItemTypeProcedure = u"Procedura";
inline constexpr const char16_t* SItemTypeFunction = u"Funkce";
inline constexpr const char16_t* SItemTypeMethod = u"Metoda";
inline constexpr const char16_t* SItemTypeProperty = u"Properta";
inline constexpr const char16_t* SItemTypeClass = u"Třída";
inline constexpr const char16_t* SItemTypeItem = u"Položka";
/// Before the substitute recommended for a problematic item.
inline constexpr const char16_t* SRecommendedSubstitution = u"Doporučená náhrada: ";
inline constexpr const char16_t* SSubstitutionMissing = u"není definována";
/// A problematic item's default description: the item's kind.
inline constexpr const char16_t* SItemDeprecated = u"%s je zastaralá a je určena ke zrušení.";
inline constexpr const char16_t* SItemMalfunction = u"%s je nefunkční a je určena ke zrušení.";
inline constexpr const char16_t* SItemExperimental =
    u"%s je experimentální a rozhraní může být v příští verzi změněno.";

}  // namespace script
