// The texts of the component library, in one table: what the picture decoders find wrong with a
// picture and why a picture library cannot be used. Texts only.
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

}  // namespace qcl
