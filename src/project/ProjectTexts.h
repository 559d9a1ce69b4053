// The texts the application project shows the user, in one table: the errors of its configuration,
// context, log, windows and visual styles, and its log lines. Texts only; the code that raises them
// fills the %s and %d placeholders (vcl::Format).
//
//   throw EProjectException(project::SAppContextMissing);
#pragma once

namespace project {

/// The configuration reader's errors: the reason.
inline constexpr const char16_t* SCfgDefaultsNotSet = u"Nelze nastavit výchozí hodnoty.\r\n%s";
inline constexpr const char16_t* SCfgReaderMissing = u"Čtečka konfigurace není k dispozici.";
inline constexpr const char16_t* SCfgNotLoaded = u"Nelze načíst konfiguraci.\r\n%s";
/// The log line of an exception: its class and message.
inline constexpr const char16_t* SLogExceptionOccurred = u"Nastala chyba (%s)\r\n%s";
/// A message written where no log runs: the message.
inline constexpr const char16_t* SLogNotAvailable = u"Logování není dostupné! Text zprávy:\r\n%s";
inline constexpr const char16_t* SAppContextNotAvailable = u"Aplikační kontext není dostupný!";
/// A window that cannot be shown modally: its name.
inline constexpr const char16_t* SWindowNotShownModal = u"Okno %s nelze modálně zobrazit";
inline constexpr const char16_t* STimerNotAssigned = u"Timer není přiřazen!";
inline constexpr const char16_t* SAppContextMissing = u"Aplikační kontext není k dispozici!";
/// A value the registry refused: the reason.
inline constexpr const char16_t* SRegistryNotWritten =
    u"Nepodařilo se uložit hodnotu do registrů windows (%s)";
inline constexpr const char16_t* SNoThreadPoolConfig =
    u"Aplikační kontext neimplementuje interface IQvThreadPoolConfigACe";
/// A style line that does not parse: its number and text.
inline constexpr const char16_t* SStyleBadLine = u"Chybný řádek %d stylu: %s";
/// A color neither the style nor the default colors define: the color.
inline constexpr const char16_t* SStyleColorNotDefined =
    u"Nebyla nalezena žádná definice barvy %0:s ve stylovém ACL souboru ani v souboru výchozích barev (default.acl).";
/// A style file that cannot be loaded: its path.
inline constexpr const char16_t* SStyleACLNotLoaded = u"Nemohu nahrát ACL soubor %s";
inline constexpr const char16_t* SStyleVSFNotLoaded = u"Nemohu nahrát VSF soubor %s";
/// A style that failed to load: its name.
inline constexpr const char16_t* SStyleNotLoaded = u"Při načítání stylu %s došlo k chybě.";
inline constexpr const char16_t* SVisualStyleNotSet = u"Při nastavování vizuálního stylu došlo k chybě.";

}  // namespace project
