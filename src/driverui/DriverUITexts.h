// The texts of the driver's windows, in one table: the properties dialogs' captions, labels, hints
// and warnings, and why no window can be shown. Texts only; the code fills the %s placeholders
// (vcl::Format).
//
//   ShowMessage(driverui::SWarningCaption, driverui::SMoveToDirectoryMissing, core::mdWarning, true);
#pragma once

namespace driverui {

/// The statement file's action after processing: moved to the chosen folder.
inline constexpr const char16_t* SMoveToFolderAction = u"Přesunout do vybrané složky";
/// The caption of the dialogs' warnings.
inline constexpr const char16_t* SWarningCaption = u"Upozornění";
/// The tab of the payment orders' settings.
inline constexpr const char16_t* SExportTab = u"&Platební příkazy";
/// The tab of the bank statements' settings.
inline constexpr const char16_t* SImportTab = u"&Bankovní výpisy";
/// The tab of the signatures' settings.
inline constexpr const char16_t* SSignatureTab = u"&Podpis";
/// The signature tab of the payment orders.
inline constexpr const char16_t* SExportSignatureTab = u"Platební příkazy";
/// The label of the output file's encoding, and its hint.
inline constexpr const char16_t* SExportEncodingLabel = u"Kódování výst.souboru:";
inline constexpr const char16_t* SExportEncodingHint = u"Kódování výstupního souboru:";
/// The label of the input file's encoding, and its hint.
inline constexpr const char16_t* SImportEncodingLabel = u"Kódování vst.souboru:";
inline constexpr const char16_t* SImportEncodingHint = u"Kódování vstupního souboru:";
/// The label of the default statement file's name, and its hint.
inline constexpr const char16_t* SDefaultImportFileNameLabel = u"Jméno defaultního souboru:";
inline constexpr const char16_t* SDefaultImportFileNameHint =
    u"Jméno souboru včetně přípony, ze kterého se přednostně provede import bankovních výpisů.";
/// The label of what becomes of the statement file after processing, and its hint.
inline constexpr const char16_t* SFileAfterProcessLabel = u"Soubor výpisu po zpracování:";
inline constexpr const char16_t* SFileAfterProcessHint = u"Akce po zpracování souboru výpisu";
/// The label of the folder the statement file moves to, and its hint.
inline constexpr const char16_t* SMoveToDirectoryLabel = u"Soubor výpisu přesunout do složky:";
inline constexpr const char16_t* SMoveToDirectoryHint = u"Do jaké složky soubor výpisu přesunout";
/// The button that restores the default settings.
inline constexpr const char16_t* SDefaultButton = u"&Výchozí";
/// The statement file's action after processing: kept where it is.
inline constexpr const char16_t* SKeepInFolderAction = u"Ponechat v původní složce";
/// The statement file's action after processing: deleted.
inline constexpr const char16_t* SDeleteAction = u"Smazat";
/// The default statement file's name has no extension: save all the same?
inline constexpr const char16_t* SDefaultFileNameWithoutExtension =
    u"Jméno defaultního importního souboru neobsahuje příponu. Přejete si přesto parametry uložit?";
/// The statement file is to be moved, but no folder is given.
inline constexpr const char16_t* SMoveToDirectoryMissing =
    u"Není vyplněna složka pro přesunutí souboru výpisu po zpracování. ";
/// "Výchozí" asks before every field takes its default.
inline constexpr const char16_t* SResetQuestion =
    u"Nahradit všechna nastavení výchozími hodnotami? Vyplněné cesty, programy a označení souboru se smažou.";
/// The labels of the bank driver's own settings.
inline constexpr const char16_t* SExportPathLabel = u"Cesta pro ukládání vygenerovaného platebního příkazu:";
inline constexpr const char16_t* SRunAfterExportLabel = u"Po exportu spustit:";
inline constexpr const char16_t* SFileNamingLabel = u"Označení souboru:";
inline constexpr const char16_t* SImportPathLabel = u"Cesta k datům bankovního výpisu:";
inline constexpr const char16_t* SRunBeforeImportLabel = u"Před importem spustit:";
inline constexpr const char16_t* STrimZerosCaption = u"Ořezávat nuly zleva u variabilního symbolu";
/// The dialog's caption: the driver's name.
inline constexpr const char16_t* SDialogCaption = u"%s - nastavení parametrů";
/// No window can be shown: the window system's reason follows.
inline constexpr const char16_t* SWindowsCannotShow = u"Okna nelze zobrazit: ";

}  // namespace driverui
