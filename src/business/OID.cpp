// Object identifiers: random creation, validation, ordering and the counter.
#include "business/OID.h"

#include <algorithm>

#include "base/Format.h"
#include "business/BusinessTexts.h"
#include "core/CFxString.h"
#include "runtime/QRLString.h"

namespace business {

namespace {

// Creates, checks, orders and counts ten-character identifiers written in 36 digits. A leading
// marker character decides in IsValid, Compare and Inc which of two layouts applies, and with it
// which end of the text holds the lowest digit. The test for emptiness and the conversion to and
// from numbers are passed on to core, and random digits come from QRLString. No state is kept
// between calls, so a caller that counts must hold on to the text Inc returns. The digits stand in
// ascending order, which Inc relies on to find a successor.
constexpr vcl::StringView kDigits = u"0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool IsDigit(char16_t AC) { return kDigits.find(AC) != vcl::StringView::npos; }
bool IsMarker(char16_t AC) { return AC == u'~' || AC == u'#'; }
bool HasMarker(vcl::StringView AID) { return !AID.empty() && IsMarker(AID.front()); }

vcl::String OrderOutOfRange(vcl::Integer AOrder) { return vcl::Format(u"Out of range (Order %d)", {AOrder}); }

}  // namespace

bool CFxOID::IsEmpty(vcl::StringView AID) { return core::IsEmptyOID(AID); }

bool CFxOID::IsSystem(vcl::StringView AID) { return core::IsSystemOID(AID); }

bool CFxOID::IsValid(vcl::StringView AID) {
  if (AID.size() != 10) return false;
  // The marker is no digit itself, so it is cut off and the nine characters behind it are checked.
  const vcl::StringView value = HasMarker(AID) ? AID.substr(1) : AID;
  return std::all_of(value.begin(), value.end(), IsDigit);
}

bool CFxOID::IsValid(vcl::StringView AID, vcl::StringView AOIDInfix, vcl::StringView ASite) {
  if (!IsValid(AID)) return false;
  if (HasMarker(AID)) {
    const vcl::StringView site = AID.front() == u'~' ? vcl::StringView(u"~~") : vcl::StringView(u"##");
    // The marker layout does not store the site, so ASite is checked against the marker alone.
    // With infix "AB" and site "~~", "~AB0000001" passes.
    return AID.substr(1, AOIDInfix.size()) == AOIDInfix && ASite == site;
  }
  const vcl::String tail = vcl::String(AOIDInfix) + vcl::String(ASite);
  // The length test comes first because the subtraction is unsigned: a tail longer than the OID
  // would wrap around and make substr throw. With infix "7" and site "01", "1234567701" passes.
  return tail.size() <= AID.size() && AID.substr(AID.size() - tail.size()) == tail;
}

vcl::String CFxOID::GetCorrectWhenEmpty(vcl::StringView AID) { return IsEmpty(AID) ? Null() : vcl::String(AID); }

vcl::Int64 CFxOID::ToInt(vcl::StringView AID) { return core::OIDToInt(AID); }

vcl::String CFxOID::ToOID(vcl::Int64 AValue, vcl::StringView ASite) { return core::IntToOID(AValue, ASite); }

vcl::String CFxOID::CreateRandomOIDInSite(vcl::StringView ASite) { return CreateRandomOIDInSite(ASite, u""); }

vcl::String CFxOID::CreateRandomOIDInSite(vcl::StringView ASite, vcl::StringView APosfix) {
  // Must precede the subtraction from 8 below, which is unsigned and would wrap for a longer text.
  if (APosfix.size() > 8)
    throw EOID(vcl::Format(u"Posfix too long (Length %d)", {static_cast<vcl::Integer>(APosfix.size())}));
  // With no random place left, a tail that makes Null would be drawn again for ever.
  if (APosfix.size() == 8 && vcl::String(APosfix) + vcl::String(ASite) == Null())
    throw EOID(u"No random place left besides Null");
  vcl::String result;
  do {
    // A postfix "AB" leaves six random digits. The length of ASite is not checked here, so the
    // result has ten characters only for a site of two.
    result = qrl::QRLString::Random(static_cast<vcl::Integer>(8 - APosfix.size())) + vcl::String(APosfix) +
             vcl::String(ASite);
  } while (result == Null());
  return result;
}

vcl::String CFxOID::CreateRandomOID(const vcl::IPtr<qrl::IQvApplicationContext>&) {
  return CreateRandomOIDInSite(u"01");
}

vcl::String CFxOID::CreateRandomOID(const vcl::IPtr<qrl::IQvApplicationContext>&, vcl::StringView APosfix) {
  return CreateRandomOIDInSite(u"01", APosfix);
}

vcl::Integer CFxOID::Compare(vcl::StringView AFirst, vcl::StringView ASecond) {
  if (AFirst == ASecond) return 0;
  if (IsEmpty(ASecond)) return 1;
  if (IsEmpty(AFirst)) return -1;
  const bool firstMarker = HasMarker(AFirst);
  const bool secondMarker = HasMarker(ASecond);
  if (!firstMarker && !secondMarker) {
    // Reversing puts the site first and then the value from its highest digit. "Z000000001" (35)
    // thus sorts before "0100000001" (36), although it is the greater text when read forwards.
    const vcl::String a(AFirst.rbegin(), AFirst.rend());
    const vcl::String b(ASecond.rbegin(), ASecond.rend());
    return a.compare(b) < 0 ? -1 : 1;
  }
  if (firstMarker != secondMarker) return firstMarker ? 1 : -1;
  // Marker texts already run from the highest digit down. "#" has the lower character code, so
  // such OIDs come before those with "~".
  return AFirst.compare(ASecond) < 0 ? -1 : 1;
}

vcl::String CFxOID::Inc(vcl::StringView ACurrentOID, vcl::Integer AOrder, vcl::StringView AOIDInfix) {
  if (AOrder < 1) throw EOID(OrderOutOfRange(AOrder));
  if (ACurrentOID.size() != 10)
    throw EOID(vcl::Format(u"Wrong length (Length %d)", {static_cast<vcl::Integer>(ACurrentOID.size())}));
  vcl::String result(ACurrentOID);
  const bool marker = HasMarker(result);
  // The highest digit place the counter may carry into.
  const vcl::Integer top = marker ? 9 - static_cast<vcl::Integer>(AOIDInfix.size()) : 7;
  // A two-character infix gives a top of 7 in the marker layout: places 1 to 7 are indexes 9 down
  // to 3, and the infix at indexes 1 and 2 stays untouched.
  if (AOrder > top) throw EOID(OrderOutOfRange(AOrder));
  for (vcl::Integer order = AOrder; order <= top; ++order) {
    // Place 1 is the last character in the marker layout but the first in the plain one.
    char16_t& c = result[marker ? 10 - order : order - 1];
    if (c != u'Z') {
      const size_t at = kDigits.find(c);
      // "9" is followed by "A". A character outside the digits turns into "0" without a carry, in
      // line with its counting as -1 in ToInt.
      c = at == vcl::StringView::npos ? u'0' : kDigits[at + 1];
      return result;
    }
    // "Z" wraps to "0" and the loop carries into the next place: "ZZ00000001" counted at place 1
    // becomes "0010000001".
    c = u'0';
  }
  // Reached only when each place from AOrder to the top held "Z". Just the local copy has been
  // changed by then.
  if (!marker) throw EOID(OverflowPlainText());
  throw EOID(AOIDInfix.empty() ? OverflowMarkerText() : OverflowInfixText());
}

vcl::String CFxOID::OverflowInfixText() { return SOIDOverflowInfix; }

vcl::String CFxOID::OverflowMarkerText() { return SOIDOverflowMarker; }

vcl::String CFxOID::OverflowPlainText() { return SOIDOverflowPlain; }

}  // namespace business
