/*
 * Each function works only on its arguments and keeps no state, so calls may come in any order.
 */
#include "components/NumEditFunc.h"

#include <string>

namespace qcl {

void CFxNumEditKeyFunc::CorrectCzechCharAsNumber(vcl::Char& AKey) noexcept {
  static constexpr vcl::StringView kTopRow = u"é+ěščřžýáí";
  const size_t digit = kTopRow.find(AKey);
  // The position in the row is the digit: u'ř' is found at 5 and becomes u'5'.
  if (digit != vcl::StringView::npos) AKey = static_cast<vcl::Char>(u'0' + digit);
}

void CFxNumEditKeyFunc::CorrectDecimalSeparator(vcl::Char& AKey, const vcl::TFormatSettings& AFrmtSettings) noexcept {
  if (AKey > 0xFF || (AKey != u',' && AKey != u'.')) return;
  // With '.' for thousands and ',' for decimals, a typed '.' stays '.'.
  if (AKey == (AFrmtSettings.ThousandSeparator & 0xFF)) return;
  AKey = AFrmtSettings.DecimalSeparator;
}

vcl::String RemoveChars(vcl::StringView AText, vcl::Char AChar) {
  vcl::String result(AText);
  std::erase(result, AChar);
  return result;
}

}  // namespace qcl
