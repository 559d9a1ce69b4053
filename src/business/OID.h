// Object identifiers: the ten-character texts that identify business objects. CFxOID makes them at
// random, tests, compares and counts them up; EOID reports a counter that cannot go on.
//
//   CFxOID::ToOID(36, u"01");                  // "0100000001" (plain layout: least significant first)
//   CFxOID::ToOID(1, u"~~");                   // "~000000001" (marker layout: most significant first)
//   CFxOID::Inc(u"Z000000001", 1, u"");        // "0100000001"
//   CFxOID::CreateRandomOIDInSite(u"01");      // eight random digits, then "01"
//
// Digits are "0-9A-Z" (upper case only). An OID whose first character is "~" or "#" has the marker
// layout: characters 2..10 hold the value, most significant first, after an optional OID infix. Any
// other OID has the plain layout: the value least significant first from character 1, then the site.
#pragma once

#include "base/Exceptions.h"
#include "base/Types.h"
#include "runtime/QvApplicationContext.h"

namespace business {

/// Misuse or overflow of the OID counter; the message only.
class EOID : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EOID"; }
};

class CFxOID {
 public:
  CFxOID() = delete;

  /// "0000000000".
  static vcl::String Null() { return u"0000000000"; }
  /// "__________" (not made of digits, so not IsValid).
  static vcl::String Full() { return u"__________"; }
  /// 10.
  static constexpr vcl::Integer Length() { return 10; }

  /// True when AID has exactly 10 characters.
  static bool IsValidLength(vcl::StringView AID) { return AID.size() == 10; }
  /// True when AID is empty or has exactly 10 characters.
  static bool IsZeroOrValidLength(vcl::StringView AID) { return AID.empty() || AID.size() == 10; }
  /// True when AID is not 10 characters long, is Null() or consists of blanks only.
  static bool IsEmpty(vcl::StringView AID);
  /// True when AID is Full().
  static bool IsFull(vcl::StringView AID) { return AID == u"__________"; }
  /// IsEmpty(AID) or IsFull(AID).
  static bool IsEmptyOrFull(vcl::StringView AID) { return IsEmpty(AID) || IsFull(AID); }
  /// True when AID has at least 8 characters, its eighth is "0" and it has the plain layout.
  static bool IsSystem(vcl::StringView AID);
  /// True when AID has 10 characters and every character of its value part (2..10 in the marker
  /// layout, 1..10 in the plain one) is a digit.
  static bool IsValid(vcl::StringView AID);
  /// IsValid(AID), and: a "~" OID needs ASite "~~" and a "#" OID ASite "##", both with AOIDInfix at
  /// characters 2..1+Length(AOIDInfix); a plain OID must end with AOIDInfix + ASite.
  static bool IsValid(vcl::StringView AID, vcl::StringView AOIDInfix, vcl::StringView ASite);
  /// AID, or Null() when IsEmpty(AID).
  static vcl::String GetCorrectWhenEmpty(vcl::StringView AID);

  /// The counter value of AID (a character outside the digits counts as -1).
  static vcl::Int64 ToInt(vcl::StringView AID);
  /// The OID of counter AValue in ASite ("~~" and "##" give the marker layout). An ordinary site
  /// containing "~" or "#" fails an assertion; a value too large for the layout raises EConvertError.
  static vcl::String ToOID(vcl::Int64 AValue, vcl::StringView ASite);

  /// Eight random digits followed by ASite; drawn again while the result is Null().
  static vcl::String CreateRandomOIDInSite(vcl::StringView ASite);
  /// 8 - Length(APosfix) random digits, APosfix, then ASite; drawn again while the result is Null().
  /// A tail longer than 8 characters raises EOID.
  static vcl::String CreateRandomOIDInSite(vcl::StringView ASite, vcl::StringView APosfix);
  /// CreateRandomOIDInSite("01"); the context is not consulted.
  static vcl::String CreateRandomOID(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext);
  /// CreateRandomOIDInSite("01", APosfix); the context is not consulted.
  static vcl::String CreateRandomOID(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext,
                                     vcl::StringView APosfix);

  /// Orders two OIDs: 0 when equal; an empty ASecond gives 1, else an empty AFirst -1; two plain
  /// OIDs compare as their texts read backwards (site first); a marker OID sorts after a plain one;
  /// two marker OIDs compare as they stand. Negative, zero or positive.
  static vcl::Integer Compare(vcl::StringView AFirst, vcl::StringView ASecond);

  /// ACurrentOID counted up by one at the digit place AOrder (1 = least significant), with carry. The
  /// marker layout carries up to place 9 - Length(AOIDInfix), the plain layout up to place 7 (the
  /// eighth character and the site are never touched). Raises EOID "Out of range (Order n)" for an
  /// order below 1 or above that top place, "Wrong length (Length n)" for a text not 10 characters
  /// long, and the overflow text (63615 with an infix, 63584 without, 63614 for the plain layout)
  /// when the carry runs past the top place. The argument is never altered.
  static vcl::String Inc(vcl::StringView ACurrentOID, vcl::Integer AOrder, vcl::StringView AOIDInfix);

  /// The three overflow texts of Inc.
  static vcl::String OverflowInfixText();
  static vcl::String OverflowMarkerText();
  static vcl::String OverflowPlainText();
};

}  // namespace business
