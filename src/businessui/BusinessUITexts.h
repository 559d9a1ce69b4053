// The texts of the business windows' library, in one table: the data grid's and the multi-grid's
// questions, wait windows, menus, hints and cell texts, the info panel's, the roll combo edit's,
// the grid dialogs', the component tree's and the menu merger's. Texts only; the code fills the
// placeholders (vcl::Format: %s, %d, %0:s, %0:d). The captions of errors, warnings and information
// messages come from dynsql's table, yes, no and "not supported" from core's.
//
//   core::ShowMessageEx(dynsql::SErrorCaption, SNoSpreadsheet, core::mdError, form, false, 0);
#pragma once

#include "core/CoreTexts.h"
#include "dynsql/DynSqlTexts.h"

namespace businessui {

/// Both grids' delete, copy and marking commands: the wait windows, the questions, the result
/// (the number of deleted records), the progress (what is being marked).
inline constexpr const char16_t* SDeleteWaitCaption = u"Mazání";
inline constexpr const char16_t* SDeleteWaitText = u"Okamžik, prosím";
inline constexpr const char16_t* SDeleteCurrentQuestion = u"Opravdu chcete vymazat aktuální záznam?";
inline constexpr const char16_t* SDeleteAnyway = u"Chcete záznam přesto smazat?";
inline constexpr const char16_t* SDeleteResult = u"Počet smazaných záznamů: %0:s";
inline constexpr const char16_t* SCopyWaitText = u"Doplňuji data do clipboardu";
inline constexpr const char16_t* SMarkCaption = u"Označování záznamů";
inline constexpr const char16_t* SMarkText = u"Označování záznamů v gridu";
inline constexpr const char16_t* SMarkProgress = u"Označování záznamů v gridu: %s";
inline constexpr const char16_t* SUnmarkCaption = u"Odznačování záznamů";
inline constexpr const char16_t* SUnmarkText = u"Odznačování záznamů v gridu";
inline constexpr const char16_t* SUnmarkProgress = u"Odznačování záznamů v gridu: %s";
/// The caption of the data grid's delete result, and of the multi-grid's.
inline constexpr const char16_t* SDeleteResultCaption = u"Hromadné mazání - výsledek";
inline constexpr const char16_t* SMgDeleteResultCaption = dynsql::SWarningCaption;
/// Confirmation question of long copies and exports; %d is the number of selected rows.
inline constexpr const char16_t* SCopyQuestion =
    u"Je označeno %d záznamů. Operace kopírování může trvat i delší dobu.\r\nOpravdu si přejete pokračovat?";
inline constexpr const char16_t* SCopyCaption = u"Kopírování";
/// The export's wait window, and the export that finds no spreadsheet program to open its file.
inline constexpr const char16_t* SExportWaitText = u"Načítám data";
inline constexpr const char16_t* SNoSpreadsheet = u"Nebyl nalezen žádný tabulkový procesor.";
/// The export file that cannot be written: %s its name, %s the reason.
inline constexpr const char16_t* SExportWriteError = u"Soubor pro tabulkový procesor %s nelze zapsat: %s";
/// The caption of the copy's refusal.
inline constexpr const char16_t* SGridCopyDeniedCaption = u"Neoprávněný přístup";
/// The refusal; %s is the guarded right ("group->point->operation").
inline constexpr const char16_t* SGridCopyDenied = u"Nemáte oprávnění k operaci \"%s\".";

/// The data grid's cells: "Výraz nelze vyhodnotit": a linked or counted column over a dataset that
/// is not an object dataset.
inline constexpr const char16_t* SCannotEvaluate = u"Výraz nelze vyhodnotit";
/// "Chyba (%s)": the cell text of an expression that raised.
inline constexpr const char16_t* SEvaluationError = u"Chyba (%s)";
/// The cell text of an enumeration number that has no text.
inline constexpr const char16_t* SEnumItemNotFound = u"Položka výčtu (%s) nebyla nalezena";
/// A column (its title) the data cannot be sorted by now.
inline constexpr const char16_t* SCannotSort = u"Za \"%s\" nelze momentálně třídit.";
/// The data grid's title menu.
inline constexpr const char16_t* STitleMenuHideColumn = u"Skrýt tento sloupec";
inline constexpr const char16_t* STitleMenuLayouts = u"Zobrazení sloupců";
inline constexpr const char16_t* STitleMenuEditor = u"Editor sloupců";
inline constexpr const char16_t* STitleMenuSortAsc = u"Třídit vzestupně";
inline constexpr const char16_t* STitleMenuSortDesc = u"Třídit sestupně";
inline constexpr const char16_t* STitleMenuSortDialog = u"Nastavit třídění";
inline constexpr const char16_t* STitleMenuGlobal = u"(globální)";
inline constexpr const char16_t* STitleMenuDefault = u"(výchozí)";

/// The multi-grid: a typed value refused (the text), a text that is not a date (the text), a
/// wrong date; the line switch's menu (the part's number) and its hint.
inline constexpr const char16_t* SMgValueNotAllowed = u"Tato hodnota není povolena: %s";
inline constexpr const char16_t* SMgNotADate = u"Hodnota \"%s\" není platné datum";
inline constexpr const char16_t* SMgWrongDate = u"Chybně zadané datum.";
inline constexpr const char16_t* SMgNo = core::SNo;
inline constexpr const char16_t* SMgYes = core::SYes;
inline constexpr const char16_t* SMgLinePart = u"%d. část řádku";
inline constexpr const char16_t* SMgWholeLine = u"Celý řádek";
/// The gap's hint: the two lines, each with its shortcut's text (%s).
inline constexpr const char16_t* SMgLineSwitchHint = u"Přepne zobrazení řádku (%s)";
inline constexpr const char16_t* SMgLineMenuHint = u"Otevře nabídku (%s)";

/// The grids' info panel: labels, hints, and the position (the record, the count).
inline constexpr const char16_t* SInfoRecord = u"Záznam: ";
inline constexpr const char16_t* SInfoNoRecords = u"Žádné záznamy";
inline constexpr const char16_t* SInfoTotal = u"Celkem: ";
inline constexpr const char16_t* SInfoOf = u"z ";
inline constexpr const char16_t* SInfoSelected = u"Označeno: ";
inline constexpr const char16_t* SInfoFilteredHint =
    u"Způsob filtrování seznamu neumožňuje zobrazit\r\npočet záznamů a aktuální pozici.";
inline constexpr const char16_t* SInfoRecordCount = u"Počet záznamů";
inline constexpr const char16_t* SInfoRecordCountHint =
    u"Zobrazí počet záznamů v databázi vyhovujících vybranému filtru.";
inline constexpr const char16_t* SInfoRecordOfCount = u"Záznam: %0:d z %1:d";

/// The roll combo edit: its menu, its button's hint (the field), the wrong roll class (the
/// control), too many links (the number dropped), a required value (the field's description), a
/// connected control without a caption (its class and name).
inline constexpr const char16_t* SRollMenuCopy = u"Kopírovat do schránky";
inline constexpr const char16_t* SRollMenuSelectAll = u"Vybrat vše";
inline constexpr const char16_t* SRollMenuDisplaySettings = u"Nastavit zobrazení";
inline constexpr const char16_t* SRollMenuDefaultDisplay = u"Výchozí nastavení zobrazení";
inline constexpr const char16_t* SRollMenuDetails = u"Otevřít agendu pro dohledání detailů";
inline constexpr const char16_t* SRollMenuClear = u"Vyčistit";
inline constexpr const char16_t* SRollButtonHint =
    u"Pomocí pravého tlačítka myši můžete nastavit vlastnosti číselníkové položky.\r\nAktuální zadávaný údaj "
    u"je %s.";
inline constexpr const char16_t* SRollWrongClass = u"Nesprávná třída číselníku (%s)";
inline constexpr const char16_t* SRollNotAvailable = u"Číselník %s není k dispozici.";
inline constexpr const char16_t* SRollSiteNotAvailable = u"Okno číselníku %s nelze vytvořit.";
inline constexpr const char16_t* SRollTooManyLinksCaption = u"Příliš mnoho odkazů";
inline constexpr const char16_t* SRollTooManyLinks =
    u"Do dané položky není možné vybrat takové množství odkazů z číselníku.\r\n"
    u"Přebytečné odkazy budou odstraněny (%d).";
inline constexpr const char16_t* SRollValueRequiredCaption = u"Nevyplněný údaj";
inline constexpr const char16_t* SRollValueRequired = u"Je nutné vyplnit údaj %s.";
inline constexpr const char16_t* SRollControlWithoutCaption =
    u"Prvek %s nelze použít, protože nemá zveřejněnou vlastnost Caption";
/// The default roll's condition and keys.
inline constexpr const char16_t* SObjectClassCondition = u"Třída objektu";
inline constexpr const char16_t* SCodeKey = u"Kód";
inline constexpr const char16_t* SNameKey = u"Název";

/// The grid dialogs: one that is not there (its name), and the names.
inline constexpr const char16_t* SDialogNotAvailable = u"Dialog %s není k dispozici.";
inline constexpr const char16_t* SFindDialogName = u"hledání";
inline constexpr const char16_t* SOrderByDialogName = u"třídění";

/// The component tree: a class that does not fit its parent (the class, the parent's class), a
/// move that cannot be made.
inline constexpr const char16_t* SClassDoesNotFitParent = u"Třídu %s není možné zařadit do třídy %s!";
inline constexpr const char16_t* SMoveNotPossible = u"Požadovaný přesun není možné provést.";
/// The caption of a site container without a site.
inline constexpr const char16_t* SEmptySiteCaption = u"Prázdný";
/// The main menu's merge found its own records inconsistent.
inline constexpr const char16_t* SMenuMergeInconsistent =
    u"Při slučování položek hlavního menu došlo k neočekávané nekonzistenci. Oznamte prosím "
    u"správci systému, jakými kroky jste k této chybě došli.";
/// A cached evaluation result that is not there.
inline constexpr const char16_t* SCachedValueNotFound = u"Hodnota v cachi nenalezena";

/// A site container form given no site to show.
inline constexpr const char16_t* SSiteMissing = u"Formuláři nebyl předán žádný site.";

}  // namespace businessui
