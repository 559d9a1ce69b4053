// The texts of the component library, in one table: what the picture decoders find wrong with a
// picture and why a picture library cannot be used, the file dialogs' captions and questions, the
// clipboard's diagnostics. Texts only; the code fills the %s placeholders (vcl::Format).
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

}  // namespace qcl
