// General functions of the platform.
#include "core/MixFunc.h"

#include <array>

#include "base/FloatFormat.h"
#include "base/FormatSettings.h"
#include "base/Math.h"
#include "base/SysUtils.h"
#include "core/CoreFunc.h"
#include "core/CoreTexts.h"
#include "runtime/QRLFormatSettings.h"

namespace core {

using vcl::Char;
using vcl::Integer;
using vcl::Int64;
using vcl::String;
using vcl::StringView;

namespace {

// The calling thread's platform format settings.
vcl::TFormatSettings PlatformSettings() { return qrl::QRLFormatSettings::New(); }

// Word tables of NumberToWords (localizable texts; index 0 unused).
const std::array<String, 20> sUnits = {
    u"",        u"jedna",    u"dva",      u"tři",      u"čtyři",     u"pět",      u"šest",
    u"sedm",    u"osm",      u"devět",    u"deset",    u"jedenáct",  u"dvanáct",  u"třináct",
    u"čtrnáct", u"patnáct",  u"šestnáct", u"sedmnáct", u"osmnáct",   u"devatenáct"};
// Index 1 is not reached by NumberToWords: SpellGroup takes a tens word when the rest is above 19,
// and 10 to 19 have whole words in sUnits.
const std::array<String, 10> sTens = {u"",        u"deset",   u"dvacet",    u"třicet",   u"čtyřicet",
                                      u"padesát", u"šedesát", u"sedmdesát", u"osmdesát", u"devadesát"};
const std::array<String, 10> sHundreds = {u"",       u"jednosto", u"dvěstě",  u"třista", u"čtyřista",
                                          u"pětset", u"šestset",  u"sedmset", u"osmset", u"devětset"};
// A digit and its scale word are one entry here and in sMillions, because the scale word changes
// its form with the digit: 1 gives "jedentisíc", 2 gives "dvatisíce", 5 gives "pěttisíc".
const std::array<String, 10> sThousands = {
    u"",          u"jedentisíc", u"dvatisíce", u"třitisíce", u"čtyřitisíce",
    u"pěttisíc",  u"šesttisíc",  u"sedmtisíc", u"osmtisíc",  u"devěttisíc"};
const std::array<String, 10> sMillions = {
    u"",            u"jedenmilión",  u"dvamilióny",  u"třimilióny", u"čtyřimilióny",
    u"pětmiliónů",  u"šestmiliónů",  u"sedmmiliónů", u"osmmiliónů", u"devětmiliónů"};
const String sZero = u"nula";
const String sThousandsSuffix = u"tisíc";
const String sMillionsSuffix = u"miliónů";

// Builds the words of NumberToWords and puts the wrapping blanks in.
class TWordsWriter {
 public:
  // The first line may run to AWidth characters, so the limit starts there. A width of 0 or less
  // turns wrapping off in Add.
  explicit TWordsWriter(Integer AWidth) : FWidth(AWidth), FLimit(AWidth) {}

  // FLimit is the text length at which the current line is full. With width 10, "jednosto" takes 8
  // and "dvacet" would make 14, so the limit moves to 8 + 10 + 1 = 19 and a blank goes in; "tři"
  // then ends at 18 and stays on that line.
  void Add(const String& AWord) {
    if (FWidth > 0) {
      const size_t sofar = FDone.size() + FGroup.size();
      if (sofar + AWord.size() > static_cast<size_t>(FLimit)) {
        // The added 1 pays for the blank, which counts in the text length but not in the width of
        // the new line.
        FLimit = static_cast<Integer>(sofar) + FWidth + 1;
        // At the very start there is nothing to break from, so a first word longer than the width
        // gets no leading blank.
        if (sofar > 0) FGroup.push_back(u' ');
      }
    }
    FGroup += AWord;
  }
  void EndGroup() {
    FDone += FGroup;
    FGroup.clear();
  }
  const String& Text() const { return FDone; }

 private:
  Integer FWidth;
  Integer FLimit;
  String FDone;
  String FGroup;
};

// One group of three digits: AKind 2 millions, 1 thousands, 0 the rest.
void SpellGroup(TWordsWriter& AWriter, Integer AGroup, Integer AKind) {
  // For 456 this adds sHundreds[4], then sTens[5], and leaves 6 for the units step. A group such
  // as 56 has no hundreds word.
  if (AGroup / 100 > 0) AWriter.Add(sHundreds[AGroup / 100]);
  Integer rest = AGroup % 100;
  if (rest > 19) {
    AWriter.Add(sTens[rest / 10]);
    rest %= 10;
  }
  // Set when the last digit's word already holds the scale: 123 thousand ends in "třitisíce" and
  // needs no suffix.
  bool scaleWordTaken = false;
  if (rest >= 1) {
    if (rest <= 9 && AKind == 1) {
      AWriter.Add(sThousands[rest]);
      scaleWordTaken = true;
    } else if (rest <= 9 && AKind == 2) {
      AWriter.Add(sMillions[rest]);
      scaleWordTaken = true;
    } else {
      AWriter.Add(sUnits[rest]);
    }
  }
  // Reached with a rest of 0 or of 10 to 19: 120 thousand gives "jednosto", "dvacet", "tisíc", and
  // 12 thousand gives "dvanáct", "tisíc".
  if (AKind > 0 && !scaleWordTaken) AWriter.Add(AKind == 1 ? sThousandsSuffix : sMillionsSuffix);
  AWriter.EndGroup();
}

}  // namespace

String RemoveThousandSeparators(StringView S) {
  const Char separator = PlatformSettings().ThousandSeparator;
  String result;
  result.reserve(S.size());
  for (Char c : S)
    if (c != separator) result.push_back(c);
  return result;
}

String InsertThousandSeparators(StringView S, bool AThousands) {
  if (!AThousands) return String(S);
  const vcl::TFormatSettings fs = PlatformSettings();
  // A "." in the text wins over a ",", and the locale's separator counts when the text has
  // neither. This lets a text written with a dot be grouped under a locale that uses a comma.
  Char decimal = fs.DecimalSeparator;
  if (S.find(u'.') != StringView::npos)
    decimal = u'.';
  else if (S.find(u',') != StringView::npos)
    decimal = u',';
  size_t intEnd = S.find(decimal);
  if (intEnd == StringView::npos) intEnd = S.size();
  // Without this the exponent's characters would be counted as digits of the integer part: in
  // "12345E10" the integer part ends at index 5.
  const size_t exponent = S.find_first_of(u"Ee");
  if (exponent != StringView::npos && exponent < intEnd) intEnd = exponent;

  const size_t digitsStart = !S.empty() && (S[0] == u'+' || S[0] == u'-') ? 1 : 0;
  const size_t digitsEnd = intEnd < digitsStart ? digitsStart : intEnd;
  String reversed;
  Integer count = 0;
  // Digits are taken from the right, so the text is built backwards and turned round below. In
  // "-1234567" separators follow the third and sixth digit taken; the test against digitsStart
  // keeps "123456" from getting one in front.
  for (size_t i = digitsEnd; i > digitsStart; --i) {
    reversed.push_back(S[i - 1]);
    if (++count % 3 == 0 && i - 1 > digitsStart) reversed.push_back(fs.ThousandSeparator);
  }
  String result = digitsStart ? String(1, S[0]) : String();
  result.append(reversed.rbegin(), reversed.rend());
  result += S.substr(digitsEnd);
  return result;
}

bool IsIDFieldName(StringView AName) {
  const size_t n = AName.size();
  if (n >= 3 && AName[n - 3] == u'_' && (AName[n - 2] == u'I' || AName[n - 2] == u'i') &&
      (AName[n - 1] == u'D' || AName[n - 1] == u'd'))
    return true;
  // "OBJID" has no underscore and so fails the test above.
  return n == 5 && vcl::SameText(AName, u"OBJID");
}

vcl::Cardinal BitOfIndex(Integer N) {
  // Also keeps a negative remainder, whose shift would be undefined, away from the line below.
  if (N <= 0) return 1;
  // The index wraps at 32: 31 gives the top bit, 32 gives 1 again and 33 gives 2.
  return vcl::Cardinal(1) << (N % 32);
}

bool TextToFloatWithSeparator(StringView S, vcl::Extended& Value, const Char* ADecimalSeparator) {
  const Char separator = ADecimalSeparator ? *ADecimalSeparator : PlatformSettings().DecimalSeparator;
  for (Char c : S) {
    // Blanks and thousand separators are turned away too, unless one of them is the separator
    // itself; a grouped text has to go through RemoveThousandSeparators first.
    const bool allowed = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' ||
                         c == u'e' || c == separator;
    if (!allowed) return false;
  }
  // The whole text is read: cut short, a long number would lose its last digits or its exponent
  // and come back as another number.
  const String buffer(S);
  return CFxFloat::TextToFloat(buffer.c_str(), Value, String(1, separator));
}

String FormatFloatThousands(vcl::Extended AValue, Integer APrecision, Integer ADigits) {
  return vcl::FloatToStrF(AValue, vcl::ffNumber, APrecision, ADigits, PlatformSettings());
}

// Signs and decimal separators are not digits: "-5" and "1.5" give false.
bool IsNumeric(StringView S) {
  for (Char c : S)
    if (c < u'0' || c > u'9') return false;
  return true;
}

bool SameTextCI(StringView A, StringView B) { return vcl::CompareText(A, B) == 0; }

// Each quote flips the state, so a"b"c gives ac, and a doubled quote adds nothing and leaves the
// state as it was.
String RemoveQuotedParts(StringView S) {
  String result;
  bool inside = false;
  for (Char c : S) {
    if (c == u'"')
      inside = !inside;
    else if (!inside)
      result.push_back(c);
  }
  return result;
}

String BooleanToYesNo(bool AValue) { return AValue ? SYes : SNo; }

String NumberToWords(Int64 AValue, Integer AWidth) {
  if (AValue < 0) return String();
  if (AValue == 0) return sZero;
  if (AValue > 999999999) return SNumberOutOfRange;
  // The range test above makes the value fit in 32 bits.
  const Integer value = static_cast<Integer>(AValue);
  TWordsWriter writer(AWidth);
  // 12345678 is spelled as the groups 12, 345 and 678. A zero group of millions or thousands is
  // skipped, or its scale word would appear alone; a zero last group adds nothing, so 1000000
  // gives just "jedenmilión".
  if (value / 1000000 > 0) SpellGroup(writer, value / 1000000, 2);
  if ((value % 1000000) / 1000 > 0) SpellGroup(writer, (value % 1000000) / 1000, 1);
  SpellGroup(writer, value % 1000, 0);
  return writer.Text();
}

Integer ShowModalDialog(vcl::TCustomForm* AForm, vcl::TCustomForm* AParentForm) {
  return QCLDialog::ShowModal(AForm, AParentForm);
}

Integer MessageBoxEx(StringView ACaption, StringView AText, TMsgDlgType AType, TMsgDlgButtons AButtons,
                     Integer ADefault, TMsgDlgParams AParams, vcl::TCustomForm* AParentForm,
                     bool AWithBeep, Integer AHelpContext) {
  return QCLMessageBox::Show(ACaption, AText, AType, AButtons, ADefault, AParams, AWithBeep,
                             AParentForm, AHelpContext);
}

void ShowMessageEx(StringView ACaption, StringView AText, TMsgDlgType AType,
                   vcl::TCustomForm* AParentForm, bool AWithBeep, Integer AHelpContext) {
  QCLMessageBox::ShowMessage(ACaption, AText, AType, AWithBeep, AParentForm, AHelpContext);
}

void ShowSimpleMessage(StringView AText, vcl::TCustomForm* AParentForm) {
  QCLMessageBox::ShowSimpleMessage(AText, AParentForm);
}

void SimulateKeyStroke(vcl::Word, TShiftState, bool) {}

void SimulateTyping(StringView) {}

// AItems must not be a view of either list, since both are emptied before the items are read. With
// both lists given, equal positions belong together.
void FillItemsAndIndexes(std::span<const String> AItems, std::vector<String>* AList,
                         std::vector<String>* AIndexList) {
  if (AList) AList->clear();
  if (AIndexList) AIndexList->clear();
  for (size_t i = 0; i < AItems.size(); ++i) {
    if (AList) AList->push_back(AItems[i]);
    if (AIndexList) AIndexList->push_back(vcl::IntToStr(static_cast<Integer>(i)));
  }
}

void InitializeMixFuncUnit() { vcl::Randomize(); }

}  // namespace core
