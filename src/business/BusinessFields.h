// Business fields: the field description record by which a business class declares each of its
// fields, the clone filter of structures, and the field routines (fixed or user-defined field
// codes, number display formats, alignment).
//
//   TQvBusinessFieldDescRecord f;          // Size -1, DisplayWidth 1, DisplayFormat "<Default>"
//   f.DataType = core::dtFloat; f.Size = 10; f.Precision = 2;
//   f.InitDefaultDisplayFormat(qrl::QRLFormatSettings::New());   // "#######0,.00"
//   IsFixedFieldCode(800000);              // false: a user-defined field
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "base/Alignment.h"
#include "base/FormatSettings.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "core/Params.h"

namespace business {

enum TQvBusinessFieldKind : uint8_t {
  fkPersistent,
  fkObjectLink,
  fkObjectCollection,
  fkReplicatable,
  fkOwned,
  fkObjectValidate,
  fkAutoRO,
  fkDoNotIterateDA,
  fkNotUserEdit,
  fkUseInDynSQL,
  fkHistory,
  fkForcedField,
  fkOwner,
  fkImportable,
  fkNotForBevel,
  fkCurrency,
  fkInCurrency,
  fkInLocalCurrency,
  fkCurrRate,
  fkRefCurrRate,
  fkMultiChangeable,
  fkUDFCaseSensitive,
  fkDurationInS,
  fkAnsiCaseSensitive,
  fkEnumeration,
  fkDataProtectionUnable,
  fkAutoWO,
  fkAPIAdminOnlyAccess,
  fkAPINoAccess,
  fkSharedPicture,
  fkAPIPersistent,
};
/// A set of field kinds (four bytes, bit (1 << kind) for each member).
class TQvBusinessFieldKinds {
 public:
  constexpr TQvBusinessFieldKinds() noexcept = default;
  constexpr TQvBusinessFieldKinds(std::initializer_list<TQvBusinessFieldKind> AKinds) noexcept {
    for (TQvBusinessFieldKind k : AKinds) FBits |= Bit(k);
  }
  constexpr bool Contains(TQvBusinessFieldKind AKind) const noexcept { return (FBits & Bit(AKind)) != 0; }
  /// True when every kind of AKinds is in the set (also for an empty AKinds).
  constexpr bool ContainsAll(TQvBusinessFieldKinds AKinds) const noexcept { return (FBits & AKinds.FBits) == AKinds.FBits; }
  constexpr void Include(TQvBusinessFieldKind AKind) noexcept { FBits |= Bit(AKind); }
  constexpr void Exclude(TQvBusinessFieldKind AKind) noexcept { FBits &= ~Bit(AKind); }
  constexpr bool IsEmpty() const noexcept { return FBits == 0; }
  /// The four bytes of the set.
  constexpr uint32_t Bits() const noexcept { return FBits; }
  friend constexpr bool operator==(TQvBusinessFieldKinds, TQvBusinessFieldKinds) noexcept = default;

 private:
  static constexpr uint32_t Bit(TQvBusinessFieldKind AKind) noexcept { return uint32_t{1} << AKind; }
  uint32_t FBits = 0;
};

enum TQvFieldAlignment : uint8_t { faDefault, faLeftJustify, faRightJustify, faCenter };
enum TQvFieldsSource : uint8_t { fsFixed, fsUser, fsBoth };
/// The class library's text alignment.
using TAlignment = vcl::TAlignment;
using vcl::taCenter;
using vcl::taLeftJustify;
using vcl::taRightJustify;

/// The description of one field of a business class. DisplayLabel, DisplayHint and DisplayFormat
/// keep at most 100 characters each.
struct TQvBusinessFieldDescRecord {
  vcl::String FDisplayLabel;
  vcl::String FDisplayHint;
  vcl::String FDisplayFormat = u"<Default>";
  vcl::String Name;
  vcl::Integer Code = 0;
  TQvBusinessFieldKinds Kind;
  core::TQvDataType DataType = core::dtUnknown;
  vcl::Integer Size = -1;
  vcl::Integer Precision = 0;
  vcl::Integer DisplayWidth = 1;
  vcl::String ValidChars;
  vcl::TGUID CLSID{};
  TQvFieldAlignment Alignment = faDefault;
  double MinValueFloat = 0;
  double MaxValueFloat = 0;
  double MinValueInteger = 0;
  double MaxValueInteger = 0;
  vcl::Integer PosIndex = 0;
  bool ShowTime = false;
  /// The definition of a user-defined field (a counted reference).
  vcl::IPtr<vcl::IInterface> UserFieldDef2;

  const vcl::String& DisplayLabel() const { return FDisplayLabel; }
  void SetDisplayLabel(vcl::StringView AValue);
  const vcl::String& DisplayHint() const { return FDisplayHint; }
  void SetDisplayHint(vcl::StringView AValue);
  const vcl::String& DisplayFormat() const { return FDisplayFormat; }
  void SetDisplayFormat(vcl::StringView AValue);

  /// Back to the values of a new record.
  void Clear() { *this = TQvBusinessFieldDescRecord(); }
  /// Sets DisplayFormat by DataType: the whole-number types "0" for an enumeration, else
  /// NumberDisplayFormat(Size, 0); dtFloat, dtCurrency and dtBCD NumberDisplayFormat(Size,
  /// Precision); the date and time types the short date format of ASettings; any other type "".
  void InitDefaultDisplayFormat(const vcl::TFormatSettings& ASettings);
};
using PQvBusinessFieldDescRecord = TQvBusinessFieldDescRecord*;
using TQvBusinessFieldDescArray = std::vector<TQvBusinessFieldDescRecord>;

/// The range of field codes a structure clone keeps (both 0: no range).
struct TQvStructureCloneFldCodesRecord {
  vcl::Integer FromCode = 0;
  vcl::Integer ToCode = 0;
  std::vector<vcl::Integer> Integers;
  friend bool operator==(const TQvStructureCloneFldCodesRecord&, const TQvStructureCloneFldCodesRecord&) = default;
};

/// The filter by which a structure is cloned: kinds a field must have, kinds it must not have, codes.
struct TQvStructureCloneRecord {
  TQvBusinessFieldKinds IncludedKinds;
  TQvBusinessFieldKinds ExcludedKinds;
  TQvStructureCloneFldCodesRecord FldCodes;
  /// Both kind sets empty, both codes 0.
  void Clear() {
    IncludedKinds = {};
    ExcludedKinds = {};
    FldCodes.FromCode = 0;
    FldCodes.ToCode = 0;
  }
  friend bool operator==(const TQvStructureCloneRecord&, const TQvStructureCloneRecord&) = default;
};

/// True for the codes of a class's fixed fields (below 800000); user-defined fields have the others.
constexpr bool IsFixedFieldCode(vcl::Integer ACode) { return ACode < 800000; }

/// NumberDisplayFormat(ASize, ADecimals, ADecimals, false).
vcl::String NumberDisplayFormat(vcl::Integer ASize, vcl::Integer ADecimals);
/// A float format for ASize places with AMaxDecimals of them decimals: "#" times
/// ASize - AMaxDecimals - 1 (none when not positive) and "0"; "," when the platform's format
/// settings have a thousand separator; with decimals "." then "0" times AMinDecimals and "#" times
/// AMaxDecimals - AMinDecimals (with AUpToNine, at least 9 - AMinDecimals). AMaxDecimals below
/// AMinDecimals fails an assertion. The format is at most as long as a field description keeps
/// (100 characters): beyond that, the "#" of the whole part give way first, then the optional
/// decimals, then the fixed ones.
vcl::String NumberDisplayFormat(vcl::Integer ASize, vcl::Integer AMaxDecimals, vcl::Integer AMinDecimals,
                                bool AUpToNine);
/// The same with the thousand separator given (u'\0': none).
vcl::String NumberDisplayFormat(vcl::Integer ASize, vcl::Integer AMaxDecimals, vcl::Integer AMinDecimals,
                                bool AUpToNine, vcl::Char AThousandSeparator);

/// faRightJustify: taRightJustify; faCenter: taCenter; faDefault and faLeftJustify: taLeftJustify.
TAlignment FieldAlignmentToAlignment(TQvFieldAlignment AValue);

}  // namespace business
