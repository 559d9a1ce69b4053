// The texts the reference host shows: its rolls' captions and columns, its site windows' captions,
// and the errors of its context. Texts only; the code fills the %s placeholders (vcl::Format).
//
//   throw vcl::EInvalidOperation(vcl::Format(refhost::SRollNotRegistered, {id}));
#pragma once

namespace refhost {

/// The captions of a roll's code and name, as its list's columns and its editable fields.
inline constexpr const char16_t* SCodeCaption = u"Kód";
inline constexpr const char16_t* SNameCaption = u"Název";
/// The roll site's status bar: the number of records follows.
inline constexpr const char16_t* SRecordCount = u" Záznamů: ";
/// The captions of the two site windows: the main one and the side one.
inline constexpr const char16_t* SMainSiteCaption = u"Hlavní místo";
inline constexpr const char16_t* SSideSiteCaption = u"Vedlejší místo";
/// A generated row's name and detail: its ordinal follows.
inline constexpr const char16_t* SGeneratedItemName = u"Položka ";
inline constexpr const char16_t* SGeneratedItemDetail = u"Řádek ";
/// The captions of the reference rolls: the banks, the countries, the generated rows.
inline constexpr const char16_t* SBanksRollCaption = u"Banky";
inline constexpr const char16_t* SCountriesRollCaption = u"Země";
inline constexpr const char16_t* SGeneratedRollCaption = u"Položky";
/// No roll of the class asked for: the class's identifier.
inline constexpr const char16_t* SRollClassMissing = u"Číselník třídy %s není k dispozici";
/// A service without an object or under the null key: the key follows.
inline constexpr const char16_t* SServiceCannotRegister = u"Službu nelze zaregistrovat pod ";
/// Another service under a key already taken: the key.
inline constexpr const char16_t* SServiceRegistered = u"Služba %s už je zaregistrována";
/// No roll maker registered for the class: its identifier.
inline constexpr const char16_t* SRollNotRegistered = u"Roletka %s není zaregistrována";
/// No maker of contextual objects registered for the class: its identifier.
inline constexpr const char16_t* SClassNotRegistered = u"Třída %s není zaregistrována";

}  // namespace refhost
