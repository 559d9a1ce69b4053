// The texts of the component library, in one table: what the picture decoders find wrong with a
// picture and why a picture library cannot be used, the file dialogs' captions and questions, the
// clipboard's diagnostics, the dialogs' buttons and captions, the message boxes, the data navigator,
// the file filters, the components' faults. Texts only; the code fills the %s placeholders
// (vcl::Format).
//
//   throw qcl::EInvalidGraphic(vcl::String(qcl::SImageTruncated));
#pragma once

namespace qcl {

/// The picture's decoders: what is wrong with the bytes of a picture.
inline constexpr const char16_t* SImageTruncated = u"Obrázek je zkrácený";
inline constexpr const char16_t* SImageWithoutSize = u"Obrázek nemá rozměry";
inline constexpr const char16_t* SImageTooLarge = u"Obrázek je příliš velký";
inline constexpr const char16_t* SBitmapHeaderUnknown = u"Neznámá hlavička bitmapy";
inline constexpr const char16_t* SBitmapCompressed = u"Komprimovaná bitmapa není podporována";
inline constexpr const char16_t* SBitmapDepthUnsupported = u"Nepodporovaná barevná hloubka bitmapy";
inline constexpr const char16_t* SBitmapPaletteInvalid = u"Neplatná paleta bitmapy";
inline constexpr const char16_t* SBitmapHeaderInvalid = u"Neplatná hlavička bitmapy";
inline constexpr const char16_t* SIconEmpty = u"Ikona neobsahuje žádný obrázek";
inline constexpr const char16_t* SNotPng = u"Data nejsou obrázek PNG";
inline constexpr const char16_t* SPngDamaged = u"Obrázek PNG je poškozený nebo nepodporovaný";
inline constexpr const char16_t* SGifDamaged = u"Obrázek GIF je poškozený";
inline constexpr const char16_t* SNotGif = u"Data nejsou obrázek GIF";
inline constexpr const char16_t* SGifEmpty = u"Obrázek GIF neobsahuje žádný obrázek";
inline constexpr const char16_t* SGifUnknownBlock = u"Obrázek GIF obsahuje neznámý blok";
inline constexpr const char16_t* SGifWithoutColours = u"Obrázek GIF nemá tabulku barev";
inline constexpr const char16_t* SGifColourInvalid = u"Neplatná barva obrázku GIF";
inline constexpr const char16_t* SJpegTooManyScans = u"Obrázek JPEG má příliš mnoho průchodů";
inline constexpr const char16_t* SJpegTooLarge = u"Obrázek JPEG je příliš velký";
inline constexpr const char16_t* SJpegDamaged = u"Obrázek JPEG je poškozený nebo nepodporovaný";
/// A picture of a kind no decoder reads.
inline constexpr const char16_t* SImageKindUnreadable = u"Obrázek tohoto druhu nelze načíst";
/// A picture library that cannot be loaded: after the pictures' kind, before the reason.
inline constexpr const char16_t* SImageFormatUnreadable = u" nelze číst: ";
/// The kinds of pictures a library reads.
inline constexpr const char16_t* SPngImages = u"Obrázky PNG";
inline constexpr const char16_t* SJpegImages = u"Obrázky JPEG";
inline constexpr const char16_t* SGifImages = u"Obrázky GIF";

/// The file dialogs: the save dialog's caption and its button, the open dialog's, the labels.
inline constexpr const char16_t* SSaveAsCaption = u"Uložit jako";
inline constexpr const char16_t* SSaveButton = u"&Uložit";
inline constexpr const char16_t* SOpenCaption = u"Otevřít";
inline constexpr const char16_t* SOpenButton = u"&Otevřít";
inline constexpr const char16_t* SFileNameLabel = u"Název souboru:";
inline constexpr const char16_t* SSaveAsTypeLabel = u"Uložit jako typ:";
/// The folder a file is saved into follows.
inline constexpr const char16_t* SSaveIntoLabel = u"Uložit do: ";
/// The folder of the name given does not exist: the folder.
inline constexpr const char16_t* SFolderDoesNotExist =
    u"Složka %s neexistuje.\r\nZkontrolujte, zda byla zadána správná cesta.";
/// A folder listed under a name that is not UTF-8 text: its path, U+FFFD standing in place of the
/// bytes.
inline constexpr const char16_t* SFolderNameNotUtf8 =
    u"Složku %s nelze otevřít: její jméno není text v UTF-8 (znak \uFFFD stojí místo bajtů, které do UTF-8 "
    u"nepatří). Přejmenujte ji.";
/// The file to open was not found: its name.
inline constexpr const char16_t* SFileNotFound =
    u"Soubor %s nebyl nalezen.\r\nZkontrolujte, zda byl zadán správný název.";
/// The file to save exists: its name.
inline constexpr const char16_t* SFileExistsReplace = u"%s již existuje.\r\nChcete jej nahradit?";

/// The clipboard's diagnostics: who blocks it and who owns it (the window's class, its handle in
/// hexadecimal, its process's image), or why that could not be learnt (the system's reason).
inline constexpr const char16_t* SClipboardBlockerUnknown =
    u"Nepodařilo se získat handle blokující schránku (%s)";
inline constexpr const char16_t* SClipboardNotBlocked = u"Schránka není blokována";
inline constexpr const char16_t* SClipboardBlockedBy = u"Schránku blokuje okno: %s (hwnd $%s, proces %s)";
inline constexpr const char16_t* SClipboardOwnerUnknown = u"Nepodařilo se získat vlastníka schránky (%s)";
inline constexpr const char16_t* SClipboardWithoutOwner = u"Schránka nemá vlastníka";
inline constexpr const char16_t* SClipboardOwner = u"Vlastník schránky: %s (hwnd $%s)";
/// The clipboard could not be reached: the reason and the diagnostics follow.
inline constexpr const char16_t* SClipboardFailed = u"Chyba při přístupu ke schránce: \r\n";

/// The dialogs' buttons: with and without an accelerator; "OK" stays in the code.
inline constexpr const char16_t* SYesButton = u"&Ano";
inline constexpr const char16_t* SNoButton = u"&Ne";
inline constexpr const char16_t* SCancelButton = u"Storno";
inline constexpr const char16_t* SCancelAccelButton = u"&Storno";
inline constexpr const char16_t* SAbortButton = u"&Přerušit";
inline constexpr const char16_t* SRetryButton = u"&Opakovat";
inline constexpr const char16_t* SIgnoreButton = u"&Ignorovat";
inline constexpr const char16_t* SAllButton = u"&Vše";
inline constexpr const char16_t* SNoToAllButton = u"Ne &vše";
inline constexpr const char16_t* SYesToAllButton = u"Ano &vše";
inline constexpr const char16_t* SHelpButton = u"Nápověda";
inline constexpr const char16_t* SCloseButton = u"&Zavřít";
/// The system message box's yes-to-all and abort, without accelerators (its yes is core::SYes).
inline constexpr const char16_t* SYesToAllPlainButton = u"Ano vše";
inline constexpr const char16_t* SAbortPlainButton = u"Přerušit";
/// The captions of an error message, a filter dialog and a selection dialog.
inline constexpr const char16_t* SErrorCaption = u"Chyba";
inline constexpr const char16_t* SFilterCaption = u"Filtr";
inline constexpr const char16_t* SSelectionCaption = u"Výběr";
/// The button that shows more (the message's details, the navigator's further buttons) and hints.
inline constexpr const char16_t* SMoreCaption = u"Více";
inline constexpr const char16_t* SMoreOptionsHint = u"Další volby ...";
inline constexpr const char16_t* SMoreButtonsHint = u"Další tlačítka";

/// The message boxes: the tip after a message, the copy button's hint, the heading of the
/// details (between the message and its details), the failed copy.
inline constexpr const char16_t* SMessageCopyTip =
    u"Tip: Víte, že text hlášení je možné zkopírovat do schránky pomocí Ctrl+C?";
inline constexpr const char16_t* SCopyToClipboardHint = u"Zkopírovat do schránky Ctrl+C";
inline constexpr const char16_t* SAdvancedTextHeading = u"\r\n\r\nDoplňující informace:\r\n";
inline constexpr const char16_t* SCopyToClipboardFailed = u"Nepodařilo se uložit text do schránky.";

/// The data navigator's buttons: captions, and the hints that name a shortcut.
inline constexpr const char16_t* SNavFirst = u"První";
inline constexpr const char16_t* SNavPrior = u"Předchozí";
inline constexpr const char16_t* SNavNext = u"Další";
inline constexpr const char16_t* SNavLast = u"Poslední";
inline constexpr const char16_t* SNavUp = u"Nahoru";
inline constexpr const char16_t* SNavDown = u"Dolů";
inline constexpr const char16_t* SNavSearch = u"Hledat";
inline constexpr const char16_t* SNavInsert = u"Vložit";
inline constexpr const char16_t* SNavAppend = u"Přidat";
inline constexpr const char16_t* SNavDelete = u"Vymazat";
inline constexpr const char16_t* SNavSearchHint = u"Hledat (Ctrl+F)";
inline constexpr const char16_t* SNavInsertHint = u"Vložit (Alt+Ins)";
inline constexpr const char16_t* SNavAppendHint = u"Přidat (Ctrl+Alt+Ins)";
inline constexpr const char16_t* SNavDeleteHint = u"Vymazat (Alt+Del)";
/// The question before a grid's row is deleted.
inline constexpr const char16_t* SDeleteRowQuestion = u"Vymazat řádek?";

/// Why no window can be shown: the process, the thread, the missing window system; a window
/// (its caption) asked from another thread while the main thread takes no messages.
inline constexpr const char16_t* SProcessNotInteractive = u"Proces není interaktivní: okna nelze zobrazit.";
inline constexpr const char16_t* SWindowsNotOnMainThread = u"Okna lze zobrazit jen v hlavním vlákně procesu.";
inline constexpr const char16_t* SNoWindowSystem =
    u"Okna nelze zobrazit: není k dispozici žádný okenní systém.";
inline constexpr const char16_t* SWindowMainThreadNotPumping =
    u"Okno %s nelze zobrazit: hlavní vlákno procesu nepřijímá zprávy.";

/// A dialog's settings that could not be read or stored.
inline constexpr const char16_t* SSettingsLoadFailed = u"Nepodařilo se načíst parametry nastavení.";
inline constexpr const char16_t* SSettingsSaveFailed = u"Nepodařilo se uložit parametry nastavení.";
/// A dialog asked for its application context without having one (error code qeAppContextMissing).
inline constexpr const char16_t* SAppContextMissing = u"Aplikační kontext není k dispozici!";
inline constexpr int qeAppContextMissing = 1553;

/// The file selection dialog: its columns and the wait window while the list loads.
inline constexpr const char16_t* SFileNameColumn = u"Název souboru";
inline constexpr const char16_t* SDescriptionColumn = u"Popis";
inline constexpr const char16_t* SLoadingCaption = u"Načítání dat";
inline constexpr const char16_t* SLoadingText = u"Probíhá načítání dat.";
/// The folder dialogs: the prompt and the label.
inline constexpr const char16_t* SChooseFolderPrompt = u"Zvolte příslušný adresář:";
inline constexpr const char16_t* SFolderLabel = u"Složka:";

/// The descriptions of the file dialogs' filters (the code adds the extensions and masks; the
/// formats' own names stay there).
inline constexpr const char16_t* SExecutableFiles = u"Spustitelné soubory";
inline constexpr const char16_t* STextFile = u"Textový soubor";
inline constexpr const char16_t* SPackedFormat = u"Pakovaný formát";
inline constexpr const char16_t* SStreamedFormat = u"Streamovaný formát";
inline constexpr const char16_t* SXmlFormat = u"XML formát";
inline constexpr const char16_t* SQvbBackupFile = u"Soubor zálohy QVB";
inline constexpr const char16_t* SSignedPdf = u"Portable Data Format s el. podpisem";
inline constexpr const char16_t* SXlsFromGraphicTemplate = u"Excel 95 z grafické předlohy";
inline constexpr const char16_t* SDelimitedTextFile = u"Textový soubor s oddělovači";
inline constexpr const char16_t* SCfgFiles = u"Soubory CFG";
inline constexpr const char16_t* SDbfFiles = u"Soubory DBF";
inline constexpr const char16_t* SOdsFiles = u"Soubory ODS";
inline constexpr const char16_t* SSxcFiles = u"Soubory SXC";
inline constexpr const char16_t* SAllFiles = u"Všechny soubory";
inline constexpr const char16_t* SBackupDefinitionFile = u"Definiční soubor zálohy";
inline constexpr const char16_t* SPatchFile = u"Soubor záplaty";
inline constexpr const char16_t* SInitDataFiles = u"Soubory initdata";
inline constexpr const char16_t* SZbfBackupFile = u"Soubor zálohy ZBF";
inline constexpr const char16_t* SFbDatabase = u"Databáze FB";
inline constexpr const char16_t* SDbOperations = u"DB Operace";
inline constexpr const char16_t* SRestrictionFile = u"ZRS - Zefa Restriction (definice omezení)";
inline constexpr const char16_t* SXlsWithMacros = u"Excel 97-2003 a Excel 2007 s makry";

/// The operation's confirmation: the check boxes and the label of the errors list.
inline constexpr const char16_t* SApplyToAllCaption = u"&Platí pro všechny";
inline constexpr const char16_t* SWarningsAtEndCaption = u"Varování vypsat až na &konci operace";
inline constexpr const char16_t* SOperationErrorsLabel = u"Chyby nastalé během operace:";

/// Faults of the components: a bookmark of the wrong size, a list index out of range, a busy or
/// unavailable file search, a window that cannot stop redrawing, a picture resource's unknown
/// extension (the resource, the extension), an image list registered twice or missing (its name).
inline constexpr const char16_t* SBookmarkSizeMismatch = u"Data bookmarku nemají odpovídající velikost.";
inline constexpr const char16_t* SItemIndexOutOfRange = u"Index položky mimo rozsah.";
inline constexpr const char16_t* SFileSearchBusy =
    u"Nelze měnit nastavení v průběhu vyhledávání, zkuste změnu provést později.";
inline constexpr const char16_t* SFileSearchUnavailable =
    u"Vyhledávání souborů není v této chvíli dostupné, zkuste je spustit později.";
inline constexpr const char16_t* SSetRedrawUnsupported = u"Windows zpráva WM_SETREDRAW není podporována.";
inline constexpr const char16_t* SUnknownFileExtension = u"Neznámá přípona souboru (%s %s)";
inline constexpr const char16_t* SImageListRegisteredTwice =
    u"Pokus o druhou registraci ImageListu s názvem %s";
inline constexpr const char16_t* SImageListMissing = u"ImageList se jménem '%s' neexistuje";

}  // namespace qcl
