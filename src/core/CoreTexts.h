// The texts the platform core shows the user, in one table: the messages of the platform error
// codes, of deleting records, of temporary files, and the word forms of counts. Texts only; the
// code that raises them fills the %s and %d placeholders (vcl::Format).
//
//   throw core::QvError(core::qeNotSupported, core::SQvNotSupported, core::esSerious);
#pragma once

namespace core {

/// A counter that does not fit its place in an identifier: the value and the place.
inline constexpr const char16_t* SOIDCounterTooLarge = u"Hodnota %d se nevejde do OID místa '%s'.";
/// The word forms of counts of days, months and years: for one, for two to four, for five and more.
inline constexpr const char16_t* SDay1 = u"den";
inline constexpr const char16_t* SDay2 = u"dny";
inline constexpr const char16_t* SDay5 = u"dnů";
inline constexpr const char16_t* SMonth1 = u"měsíc";
inline constexpr const char16_t* SMonth2 = u"měsíce";
inline constexpr const char16_t* SMonth5 = u"měsíců";
inline constexpr const char16_t* SYear1 = u"rok";
inline constexpr const char16_t* SYear2 = u"roky";
inline constexpr const char16_t* SYear5 = u"let";
/// A temporary file that cannot be created: the reason.
inline constexpr const char16_t* STempFileNotCreated = u"Nepodařilo se vytvořit dočasný soubor:\r\n%s";
inline constexpr const char16_t* STempFileAttemptsExhausted =
    u"Byl dosažen maximální počet pokusů o vytvoření dočasného souboru";
/// A temporary file that cannot be created: its name and the reason.
inline constexpr const char16_t* STempFileNamedNotCreated =
    u"Nepodařilo se vytvořit dočasný soubor %s:\r\n%s";
inline constexpr const char16_t* STempFileExists = u"Soubor již existuje";
/// In place of the words of a number too large.
inline constexpr const char16_t* SNumberOutOfRange = u"Nelze zobrazit";
inline constexpr const char16_t* SYes = u"Ano";
inline constexpr const char16_t* SNo = u"Ne";
/// The messages and questions of deleting records: for none, one, two to four and five and more (%d the
/// count).
inline constexpr const char16_t* SDeletedRecordsNone = u"Nebyly vymazány žádné záznamy.";
inline constexpr const char16_t* SDeletedRecordsOne = u"Byl vymazán 1 záznam.";
inline constexpr const char16_t* SDeletedRecordsFew = u"Byly vymazány %d záznamy.";
inline constexpr const char16_t* SDeletedRecordsMany = u"Bylo vymazáno %d záznamů.";
inline constexpr const char16_t* SDeleteRecordsQuestionOne = u"Opravdu chcete vymazat 1 označený záznam?";
inline constexpr const char16_t* SDeleteRecordsQuestionFew = u"Opravdu chcete vymazat %d označené záznamy?";
inline constexpr const char16_t* SDeleteRecordsQuestionMany =
    u"Opravdu chcete vymazat %d označených záznamů?";
inline constexpr const char16_t* SDeletedRecordsCaption = u"Informační sdělení";
inline constexpr const char16_t* SNoUserInterface =
    u"Uživatelské rozhraní není k dispozici: dialogy nelze zobrazit.";
/// The messages of the platform error codes (qeNotSupported ... qeIntegerRange).
inline constexpr const char16_t* SQvNotSupported = u"Funkce není podporována";
inline constexpr const char16_t* SQvOleError = u"Chyba OLE %s";
inline constexpr const char16_t* SQvErrorOccurred = u"Nastala chyba";
inline constexpr const char16_t* SQvConvertedPattern = u"%s (%s): %s";
inline constexpr const char16_t* SQvUnsupportedParamType = u"Nepodporovaný typ dat parametru";
inline constexpr const char16_t* SQvParamAssign = u"Chyba v přiřazení parametru";
inline constexpr const char16_t* SQvClassNotRegistered = u"Perzistentní třída není registrována";
inline constexpr const char16_t* SQvWrongStreamClass =
    u"Nesprávný datový stream. Očekávaná třída: %s, načtená třída: %s";
inline constexpr const char16_t* SQvAssignNotImplemented =
    u"Přiřazení perzistentního objektu není implementováno";
/// Writing an Int64 too large for an Integer parameter: the method, the parameter and the value.
inline constexpr const char16_t* SQvIntegerSetAsInt64 =
    u"Metoda %0:s:\r\nDo parametru \"%1:s\" nelze zapsat hodnotu typu \"Int64\", která obsahuje větší "
    u"hodnotu, než se vejde do typu Integer (%2:d).";
/// Reading an Int64 too large as an Integer: the method, the parameter and the value.
inline constexpr const char16_t* SQvIntegerGetAsInteger =
    u"Metoda %0:s:\r\nData v parametru \"%1:s\" nelze číst jako typ \"Integer\", data jsou typu \"Int64\" "
    u"a obsahují větší hodnotu, než se vejde do typu Integer (%2:d).";

/// The kinds of employment relation in the Czech and the Slovak lists, by their code 0 to 9.
inline constexpr const char16_t* SEmploymentCzech[10] = {
    u"0 - první pracovní poměr",
    u"1 - druhý pracovní poměr",
    u"2 - třetí pracovní poměr",
    u"3 - první dohoda o pracovní činnosti",
    u"4 - nepoužito",
    u"5 - zaměstnanci na nepravidelnou výpomoc",
    u"6 - druhá dohoda o pracovní činnosti",
    u"7 - společníci, jednatelé s.r.o., komandisté",
    u"8 - členové družstev",
    u"9 - domáčtí zaměstnanci",
};
inline constexpr const char16_t* SEmploymentSlovak[10] = {
    u"0 - hlavní pracovní poměr",
    u"1 - zkrácený pracovní poměr",
    u"2 - dohoda o pracovní činnosti",
    u"3 - dohoda o provedení práce",
    u"4 - dohoda o brigádnické činnosti studentů",
    u"5 - společníci a jednatelé",
    u"6 - členové družstva",
    u"7 - domáčtí pracovníci",
    u"8 - nezařazeno",
    u"9 - rezerva",
};
/// The durations of a contract; the Slovak list adds the apprentice's.
inline constexpr const char16_t* SContractDurations[] = {u"nezadáno", u"neurčitou", u"určitou"};
inline constexpr const char16_t* SContractDurationApprentice = u"se žákem učiliště";
/// The names of the VAT rates, reduced and normal first.
inline constexpr const char16_t* SVATRateNames[6] = {u"Snížená sazba", u"Normální sazba", u"Sazba 1.pásmo",
                                                     u"Sazba 2.pásmo", u"Sazba 3.pásmo", u"Sazba 4.pásmo"};
/// The Slovak caption of the fourth expense kind.
inline constexpr const char16_t* SExpenseOtherSlovak = u"Ostatní výdaje";

}  // namespace core
