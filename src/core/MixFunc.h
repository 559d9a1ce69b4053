// General functions of the platform: thousand separators in number texts, a validated
// text-to-float conversion, the amount in Czech words, a few text tests, and the wrappers through
// which every dialog and message box of the platform is shown (see QCLServices.h).
//
// Number texts read the calling thread's platform format settings.
//
//   core::NumberToWords(123456, 0);                    // "jednostodvacettřitisícečtyřistapadesátšest"
//   core::InsertThousandSeparators(u"-1234567.891", true);   // "-1 234 567.891" (no-break spaces)
#pragma once

#include <span>
#include <vector>

#include "base/Types.h"
#include "core/QCLServices.h"

namespace core {

/// S without any character equal to the thousand separator.
vcl::String RemoveThousandSeparators(vcl::StringView S);
/// With AThousands, S with the thousand separator put between each group of three digits of its
/// integer part (the part before the decimal separator "." or "," or the locale's, and before an
/// exponent); a leading "+" or "-" stays in front. Without AThousands, S unchanged.
vcl::String InsertThousandSeparators(vcl::StringView S, bool AThousands);
/// True for a name of at least 3 characters ending in "_ID" (ASCII case ignored), and for
/// "OBJID" in any ASCII case.
bool IsIDFieldName(vcl::StringView AName);
/// 1 for N <= 0, else 1 shifted left by N mod 32.
vcl::Cardinal BitOfIndex(vcl::Integer N);
/// Reads S as a number with the decimal separator *ADecimalSeparator (the locale's when null).
/// False, Value untouched, when S holds any character other than 0-9, "+", "-", "E", "e" and the
/// separator, or when it does not read as a number (the whole text is read, however long).
bool TextToFloatWithSeparator(vcl::StringView S, vcl::Extended& Value, const vcl::Char* ADecimalSeparator);
/// The class library's FloatToStrF with ffNumber (thousand separators), APrecision and ADigits.
vcl::String FormatFloatThousands(vcl::Extended AValue, vcl::Integer APrecision, vcl::Integer ADigits);
/// True when every character is a digit 0-9 (also for the empty text).
bool IsNumeric(vcl::StringView S);
/// True when A and B are equal ignoring the case of ASCII letters.
bool SameTextCI(vcl::StringView A, vcl::StringView B);
/// S without its double quotes and everything between each pair of them; an unpaired quote drops
/// the rest of the text.
vcl::String RemoveQuotedParts(vcl::StringView S);
/// "Ano" for True, "Ne" for False.
vcl::String BooleanToYesNo(bool AValue);

/// AValue in Czech words, joined without blanks ("dvacetjedna"): "nula" for 0, an empty text for
/// a negative value, "Nelze zobrazit" above 999 999 999. With AWidth > 0 a blank is put before
/// each word that would make the current line longer than AWidth, so the text can be broken at
/// the blanks into lines of at most AWidth characters (a single longer word stays whole). The
/// value is 64-bit so that an amount in hundredths reaches the out-of-range rule intact.
vcl::String NumberToWords(vcl::Int64 AValue, vcl::Integer AWidth);

/// QCLDialog::ShowModal: the form's modal result. Raises EQvNoUserInterface without a UI.
vcl::Integer ShowModalDialog(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm);
/// QCLMessageBox::Show (note the order of AParentForm and AWithBeep); the modal result of the
/// pressed button (mrYes 6, mrNo 7). Raises EQvNoUserInterface without a UI.
vcl::Integer MessageBoxEx(vcl::StringView ACaption, vcl::StringView AText, TMsgDlgType AType,
                          TMsgDlgButtons AButtons, vcl::Integer ADefault, TMsgDlgParams AParams,
                          vcl::TCustomForm* AParentForm, bool AWithBeep, vcl::Integer AHelpContext);
/// QCLMessageBox::ShowMessage: one OK button. Raises EQvNoUserInterface without a UI.
void ShowMessageEx(vcl::StringView ACaption, vcl::StringView AText, TMsgDlgType AType,
                   vcl::TCustomForm* AParentForm, bool AWithBeep, vcl::Integer AHelpContext);
/// QCLMessageBox::ShowSimpleMessage. Raises EQvNoUserInterface without a UI.
void ShowSimpleMessage(vcl::StringView AText, vcl::TCustomForm* AParentForm);

/// The modifier keys of a simulated keystroke (bits of the class library's TShiftState).
enum TShiftStateBit : vcl::Word { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
using TShiftState = vcl::Word;

/// Keystroke simulation has no meaning on this system (there is no system-wide keyboard queue to
/// feed): does nothing.
void SimulateKeyStroke(vcl::Word AKey, TShiftState AShift, bool AExtended);
/// Does nothing, like SimulateKeyStroke.
void SimulateTyping(vcl::StringView S);

/// Clears each given list, then adds each item to AList and its index (from 0) as text to
/// AIndexList; either list may be null.
void FillItemsAndIndexes(std::span<const vcl::String> AItems, std::vector<vcl::String>* AList,
                         std::vector<vcl::String>* AIndexList);

/// Load-time work of this unit: seeds the class library's random generator from the clock.
void InitializeMixFuncUnit();

}  // namespace core
