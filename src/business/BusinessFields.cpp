// Field description records and the field routines.
#include "business/BusinessFields.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "business/BusinessKeys.h"
#include "runtime/QRLFormatSettings.h"

namespace business {

namespace {

vcl::String Cut(vcl::StringView AValue) { return CutDescriptionText(AValue, 100); }

vcl::String Repeat(char16_t ACh, vcl::Integer ACount) { return ACount > 0 ? vcl::String(ACount, ACh) : vcl::String(); }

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
  vcl::String result = Repeat(u'#', ASize - AMaxDecimals - 1) + u"0";
  if (AThousandSeparator != u'\0') result += u',';
  if (AMaxDecimals > 0) {
    const vcl::Integer optional =
        AUpToNine ? std::max(AMaxDecimals - AMinDecimals, 9 - AMinDecimals) : AMaxDecimals - AMinDecimals;
    result += u"." + Repeat(u'0', AMinDecimals) + Repeat(u'#', optional);
  }
  return result;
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
