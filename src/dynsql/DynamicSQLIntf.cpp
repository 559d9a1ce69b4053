// The date-filter captions and the wildcard conversion.
#include "dynsql/DynamicSQLIntf.h"

#include "base/SysUtils.h"

namespace dynsql {

// Two constant caption tables pair each offered date filter with its code, and a separate,
// stateless function turns search text into a LIKE pattern. Rows stand in display order, not enum
// order (row 1 here has ordinal 12), so look a filter up by Code, never by using its ordinal as an
// index.
const std::array<TQvDateFromToFilterDescription, 15> DateFromToFilterDescriptions = {{
    {u"Podle zadaných datumů", dftftSpecifiedDates},
    {u"Aktuální fiskální rok", dftftActualFiscalYear},
    {u"Minulý fiskální rok", dftftLastFiscalYear},
    {u"Aktuální kalendářní rok", dftftActualYear},
    {u"Minulý kalendářní rok", dftftLastYear},
    {u"Aktuální měsíc", dftftActualMonth},
    {u"Minulý měsíc", dftftLastMonth},
    {u"Aktuální týden", dftftActualWeek},
    {u"Minulý týden", dftftLastWeek},
    {u"Aktuální čtvrtletí", dftftActualQuarter},
    {u"Minulé čtvrtletí", dftftLastQuarter},
    {u"Pouze dnes", dftftToday},
    {u"Včera", dftftYesterday},
    {u"Za poslední rok", dftftInLastYear},
    {u"Vlastní nastavení", dftftOwnSetting},
}};

const std::array<TQvDateFilterDescription, 4> DateFilterDescriptions = {{
    {u"Dle zadaného data", dftSpecifiedDates},
    {u"Dnes", dftToday},
    {u"Včera", dftYesterday},
    {u"Vlastní nastavení", dftOwnSetting},
}};

vcl::String ConvertWildCards(const vcl::String& AValue) {
  // The blank test comes first because front() and back() need a non-empty string.
  const bool quoted = !vcl::Trim(AValue).empty() && AValue.front() == u'\'' && AValue.back() == u'\'';
  // A lone apostrophe counts as both ends; the size check makes its inner text empty, giving two
  // apostrophes.
  vcl::String text = quoted ? (AValue.size() >= 2 ? AValue.substr(1, AValue.size() - 2) : vcl::String()) : AValue;
  vcl::String r;
  r.reserve(text.size() + 8);
  // One pass over the input keeps a "%" made from "*" from being escaped again: a*_5 becomes
  // a%~_5.
  for (const char16_t c : text) {
    switch (c) {
      case u'\'': r += u"''"; break;
      case u'~': break;
      case u'_': r += u"~_"; break;
      case u'%': r += u"~%"; break;
      case u'*': r += u'%'; break;
      case u'?': r += u'_'; break;
      default: r += c;
    }
  }
  return quoted ? u"'" + r + u"'" : r;
}

}  // namespace dynsql
