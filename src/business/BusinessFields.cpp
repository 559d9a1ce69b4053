// Field description records and the field routines.
#include "business/BusinessFields.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "business/BusinessKeys.h"
#include "runtime/QRLFormatSettings.h"

namespace business {

namespace {

// The longest label, hint and format a field description keeps.
constexpr size_t kDescriptionTextLength = 100;

vcl::String Cut(vcl::StringView AValue) { return CutDescriptionText(AValue, kDescriptionTextLength); }

vcl::String Repeat(char16_t ACh, int64_t ACount) {
  return ACount > 0 ? vcl::String(static_cast<size_t>(ACount), ACh) : vcl::String();
}

}  // namespace

void TQvBusinessFieldDescRecord::SetDisplayLabel(vcl::StringView AValue) { FDisplayLabel = Cut(AValue); }

void TQvBusinessFieldDescRecord::SetDisplayHint(vcl::StringView AValue) { FDisplayHint = Cut(AValue); }

void TQvBusinessFieldDescRecord::SetDisplayFormat(vcl::StringView AValue) { FDisplayFormat = Cut(AValue); }

void TQvBusinessFieldDescRecord::InitDefaultDisplayFormat(const vcl::TFormatSettings& ASettings) {
  switch (DataType) {
    case core::dtSmallint:
    case core::dtInteger:
    case core::dtWord:
      SetDisplayFormat(Kind.Contains(fkEnumeration) ? vcl::String(u"0") : NumberDisplayFormat(Size, 0));
      break;
    case core::dtFloat:
    case core::dtCurrency:
    case core::dtBCD:
      SetDisplayFormat(NumberDisplayFormat(Size, Precision));
      break;
    case core::dtDate:
    case core::dtTime:
    case core::dtDateTime:
      SetDisplayFormat(ASettings.ShortDateFormat);
      break;
    default:
      SetDisplayFormat(u"");
      break;
  }
}

vcl::String NumberDisplayFormat(vcl::Integer ASize, vcl::Integer ADecimals) {
  return NumberDisplayFormat(ASize, ADecimals, ADecimals, false);
}

vcl::String NumberDisplayFormat(vcl::Integer ASize, vcl::Integer AMaxDecimals, vcl::Integer AMinDecimals,
                                bool AUpToNine) {
  return NumberDisplayFormat(ASize, AMaxDecimals, AMinDecimals, AUpToNine,
                             qrl::QRLFormatSettings::New().ThousandSeparator);
}

vcl::String NumberDisplayFormat(vcl::Integer ASize, vcl::Integer AMaxDecimals, vcl::Integer AMinDecimals,
                                bool AUpToNine, vcl::Char AThousandSeparator) {
  VCL_ASSERT(AMaxDecimals >= AMinDecimals);
  // Counted in 64 bits: a size or a number of decimals may lie at either end of Integer. A format
  // longer than a field description keeps would lose its end (the decimals) there, so the places
  // that change nothing shown give way first: the optional digits of the whole part, then the
  // optional decimals, and only then the fixed ones.
  const vcl::String whole = AThousandSeparator != u'\0' ? u"0," : u"0";
  int64_t room = static_cast<int64_t>(kDescriptionTextLength - whole.size());
  vcl::String decimals;
  if (AMaxDecimals > 0) {
    const int64_t most = AMaxDecimals, least = AMinDecimals;
    int64_t optional = AUpToNine ? std::max(most - least, 9 - least) : most - least;
    int64_t fixed = least;
    --room;  // the decimal point
    fixed = std::clamp<int64_t>(fixed, 0, room);
    room -= fixed;
    optional = std::clamp<int64_t>(optional, 0, room);
    room -= optional;
    decimals = u"." + Repeat(u'0', fixed) + Repeat(u'#', optional);
  }
  const int64_t integer = std::min<int64_t>(int64_t{ASize} - AMaxDecimals - 1, room);
  return Repeat(u'#', integer) + whole + decimals;
}

TAlignment FieldAlignmentToAlignment(TQvFieldAlignment AValue) {
  switch (AValue) {
    case faRightJustify:
      return taRightJustify;
    case faCenter:
      return taCenter;
    default:
      return taLeftJustify;
  }
}

}  // namespace business
