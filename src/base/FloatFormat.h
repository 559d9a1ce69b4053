// Conversions between floating-point values and text, as the class library writes and reads them.
//
// Every routine takes its separators from a TFormatSettings; the overloads without one use the
// process-wide vcl::FormatSettings() (the Czech table: decimal ",", thousands U+00A0). The C library's
// locale is never consulted.
//
// Decimal output is exact: a double is first turned into its correctly rounded 17 significant decimal
// digits, and those digits are then rounded half away from zero to the precision or the decimal
// places asked for. So 0.15 (stored as 0.1499999999999999944...) gives "0.1" at one decimal place,
// and 2.5 gives "3" at none.
//
//   FloatToStr(1.5)                      "1,5"        (Czech settings)
//   FloatToStrF(1234.5, ffNumber, 15, 2) "1 234,50"   (U+00A0 between the groups)
//   FormatFloat(u"#,##0.00;(#,##0.00)", -5, TFormatSettings::Invariant())   "(5.00)"
#pragma once

#include "base/FormatSettings.h"
#include "base/Types.h"

namespace vcl {

class Currency;

/// The layouts of FloatToStrF and CurrToStrF.
enum TFloatFormat : Byte { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

/// The most significant digits a double conversion produces; larger precisions are cut to it.
constexpr Integer MaxFloatPrecision = 17;

/// The most integer digits the fixed layouts write before they turn to the scientific form (the
/// widest float of the class library); the digits past MaxFloatPrecision are zeros.
constexpr Integer MaxFixedPrecision = 18;

/// `FloatToStrF(Value, ffGeneral, 15, 0)`: the shortest text of up to 15 significant digits, in
/// fixed notation while the value has at most 15 integer digits and is at least 0.00001 in
/// magnitude, otherwise "d.dddE[-]x" (1E20, 1.5E-7). NaN and the infinities give "NAN", "INF", "-INF".
/// A value that rounds to zero is written "0" without a sign.
String FloatToStr(Extended Value);
String FloatToStr(Extended Value, const TFormatSettings& AFormatSettings);

/// Value in the layout Format:
/// - ffGeneral: as FloatToStr with Precision significant digits; Digits (0..4) is the least number
///   of exponent digits when the scientific form is used.
/// - ffExponent: "-d.dddE+ddd": Precision digits in all, the exponent always signed with at least
///   Digits (0..4) digits.
/// - ffFixed: "-ddd.ddd" with Digits (0..18) decimals; ffNumber adds thousand separators; ffCurrency
///   is ffNumber placed by CurrencyFormat / NegCurrFormat around CurrencyString.
///   When the value has more than Precision integer digits the general scientific form is used.
/// Precision is cut to 2..17 (2..18 for the fixed layouts). Never raises.
String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits);
String FloatToStrF(Extended Value, TFloatFormat Format, Integer Precision, Integer Digits,
                   const TFormatSettings& AFormatSettings);

/// The same layouts for an exact Currency value: all its digits are significant (Precision is not
/// used), and the general form never switches to scientific notation.
String FloatToText(const Currency& Value, TFloatFormat Format, Integer Digits,
                   const TFormatSettings& AFormatSettings);

/// Value formatted by a picture of up to three sections "positive;negative;zero":
///   0  a digit, always written        #  a digit, written when significant
///   .  the decimal separator (the first one counts)     ,  thousand separators in the integer part
///   E+ E- e+ e-  scientific notation; the 0s after it are the least exponent digits ("E+" always
///                signs the exponent, "E-" only a negative one)
///   'xx' "xx"  literal text; any other character is written as it stands.
/// A value that rounds to zero uses the zero section when there is one and is written without a
/// sign. A negative value written by the first section gets a leading "-". An empty picture gives
/// FloatToStr. Never raises.
String FormatFloat(StringView Format, Extended Value);
String FormatFloat(StringView Format, Extended Value, const TFormatSettings& AFormatSettings);

/// Reads the null-terminated text at Buffer: optional spaces, an optional sign, digits with at
/// most one DecimalSeparator (at least one digit in all), an optional exponent "E"/"e" with optional
/// sign and at least one digit, optional spaces; or "INF"/"NAN" (any case, INF with a sign).
/// Thousand separators are not accepted. Returns false, leaving Value alone, for any other text or a
/// magnitude beyond the double range; a magnitude below it reads as 0. A null Buffer is false.
bool TextToFloat(const Char* Buffer, Extended& Value, const TFormatSettings& AFormatSettings);
bool TextToFloat(const Char* Buffer, Extended& Value);

/// The same syntax read exactly into a Currency (four decimals, further decimals rounded half to
/// even); false beyond the Currency range or for INF/NAN.
bool TextToFloat(const Char* Buffer, Currency& Value, const TFormatSettings& AFormatSettings);
bool TextToFloat(const Char* Buffer, Currency& Value);

/// TextToFloat on the whole of S (a U+0000 inside S makes the text invalid).
bool TryStrToFloat(StringView S, Extended& Value);
bool TryStrToFloat(StringView S, Extended& Value, const TFormatSettings& AFormatSettings);

/// S read as TryStrToFloat does; raises EConvertError "'<S>' is not a valid floating point value".
Extended StrToFloat(StringView S);
Extended StrToFloat(StringView S, const TFormatSettings& AFormatSettings);

/// S read as TryStrToFloat does, or Default when it is not a number. Never raises.
Extended StrToFloatDef(StringView S, Extended Default);
Extended StrToFloatDef(StringView S, Extended Default, const TFormatSettings& AFormatSettings);

}  // namespace vcl
