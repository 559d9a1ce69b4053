// QRLGuid: GUIDs in their registry text and in the platform's 26-character packed text.
//
// The packed text is the platform's short, case-proof way of writing a GUID: keys of data trees and
// repositories, class identifiers of business objects, names of stored descriptors and temporary
// folders. It reads the 16 bytes of the GUID in memory order (D1, D2, D3 little-endian, then D4) as
// one big-endian bit stream, five bits per character over "012345ABCDEFGHIJKLMNOPQRSTUVWXYZ"; the
// last character carries three bits and two zero bits. Stored keys depend on every bit of it.
//
//   QRLGuid::Pack(vcl::GuidOf("{01234567-89AB-CDEF-0123-456789ABCDEF}"));  // "GX2MA0HFLBRWU0D3CPNSNEYHXW"
//   QRLGuid::Unpack(u"GX2MA0HFLBRWU0D3CPNSNEYHXW");                       // the same GUID
//
// The class keeps no state; every operation may be called from any thread.
#pragma once

#include "base/Guid.h"
#include "base/Types.h"

namespace qrl {

class QRLGuid {
 public:
  QRLGuid() = delete;

  /// The packed text of `AGuid`: 26 characters, the last one of "04CGKOSW".
  static vcl::String Pack(const vcl::TGUID& AGuid);

  /// The GUID of a packed text; the null GUID when the text is not exactly 26 characters long.
  /// Never raises and does not validate: a lower-case letter reads as its upper-case letter, the
  /// digits "6" to "9" as "A" to "D", any other character as some five-bit value.
  static vcl::TGUID Unpack(vcl::StringView APackedGuid);

  /// A text starting with "{" read in the registry form (raises vcl::EConvertError when it is
  /// malformed); any other text read by Unpack.
  static vcl::TGUID UnpackEx(vcl::StringView AGuidStr);

  /// A new random GUID. Raises vcl::EOSError when the system's random source fails.
  static vcl::TGUID CreateNew();
  /// Pack(CreateNew()).
  static vcl::String CreateNewPacked();

  /// True when the 16 bytes are equal.
  static bool Compare(const vcl::TGUID& A, const vcl::TGUID& B);
  /// Compare(A, Unpack(B)).
  static bool Compare(const vcl::TGUID& A, vcl::StringView B);

  /// True for the null GUID (16 zero bytes).
  static bool IsNull(const vcl::TGUID& AGuid);
  /// IsNull(Unpack(APackedGuid)): a text of the wrong length counts as null.
  static bool IsNull(vcl::StringView APackedGuid);
  /// True for the full GUID (16 bytes 0xFF).
  static bool IsFull(const vcl::TGUID& AGuid);
  /// IsFull(Unpack(APackedGuid)).
  static bool IsFull(vcl::StringView APackedGuid);
  /// Null or full.
  static bool IsNullOrFull(const vcl::TGUID& AGuid);

  /// The packed null GUID: 26 times "0".
  static vcl::String NullPacked();
  /// The packed full GUID: "ZZZZZZZZZZZZZZZZZZZZZZZZZW".
  static vcl::String FullPacked();

  /// True when the text has 38 characters, "{" first and "}" last, "-" at the 1-based positions 10,
  /// 15, 20 and 25, and only hexadecimal digits (either case) or "-" between the braces.
  static bool IsValidGUID(vcl::StringView AGuid);
  /// True when the text has 26 characters, each one of "0"-"9" or "A"-"Z" (upper case only).
  static bool IsValidPackedGUID(vcl::StringView APackedGuid);

  /// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits.
  static vcl::String ToString(const vcl::TGUID& AGuid);
  /// The GUID of a registry-form text; raises vcl::EConvertError for malformed text.
  static vcl::TGUID ToGuid(vcl::StringView AGuid);
};

}  // namespace qrl
