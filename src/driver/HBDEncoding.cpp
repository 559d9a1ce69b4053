// Conversion of bank files between UTF-16 and the chosen encoding.
#include "driver/HBDEncoding.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "core/Params.h"
#include "driver/DriverTexts.h"
#include "runtime/QRLEncoding.h"

namespace hbd {

namespace {

// Chooses the encoding of a bank file from the driver's settings and converts the bytes between it
// and UTF-16. Payment files go from UTF-16 to the chosen encoding, statement files the other way,
// and both skip the conversion when the choice is UTF-16 already. The names below are the
// settings' keys; an encoding is stored under them as its ordinal. No state is kept between calls,
// so a piece passed for conversion must not end in the middle of a character.
constexpr vcl::StringView kSupportEncoding = u"SupportEncoding";
constexpr vcl::StringView kExportEncoding = u"ExportEncoding";
constexpr vcl::StringView kImportEncoding = u"ImportEncoding";
constexpr vcl::StringView kSEPACheckEncoding = u"SEPACheckEncoding";
constexpr vcl::StringView kSEPAOrderEncoding = u"SEPAOrderEncoding";

// The ordinal stored under AName as an encoding; a number outside the enumeration is refused
// rather than read past the code-page table.
TQvHBDEncoding EncodingParam(const core::TQvParameters& AParams, vcl::StringView AName) {
  // The callers test that the entry exists first, so the default 0 does not decide the encoding.
  const vcl::Integer ordinal = AParams.ParamAsInteger(AName, 0);
  if (!IsHBDEncodingOrdinal(ordinal))
    throw vcl::EArgumentOutOfRangeException(
        vcl::Format(SUnknownFileEncodingNamed, {ordinal, vcl::String(AName)}));
  return static_cast<TQvHBDEncoding>(ordinal);
}

}  // namespace

void CFxHBDEncoding::FillList(vcl::TStrings& AList) {
  for (int i = HBDEncodingLow; i <= HBDEncodingHigh; ++i) {
    const vcl::String name = HBDEncodingName(static_cast<TQvHBDEncoding>(i));
    // Guards the cut of three characters below: "hbdUTF_8" becomes "UTF_8", while a name without
    // the prefix would lose real letters. Names added before a failure stay in the list.
    if (name.compare(0, 3, u"hbd") != 0) vcl::AssertFailed(u"Assertion failure", __FILE__, __LINE__);
    AList.Add(vcl::StringView(name).substr(3));
  }
}

TQvHBDEncoding CFxHBDEncoding::PaymentOrderEncoding(const core::TQvParameters* AHBDParams) {
  TQvHBDEncoding target = hbdWINDOWS_1250;
  if (AHBDParams == nullptr) return target;
  bool chosen = false;
  // Only the presence of this key matters, its value is not read. Without it, SEPAOrderEncoding is
  // ignored.
  if (AHBDParams->ParamExist(kSEPACheckEncoding)) {
    target = hbdUTF_8;
    if (AHBDParams->ParamExist(kSEPAOrderEncoding)) {
      target = EncodingParam(*AHBDParams, kSEPAOrderEncoding);
      chosen = true;
    }
  }
  // UTF-8 from the SEPA check alone is still open to change: with SEPACheckEncoding present, no
  // SEPAOrderEncoding, SupportEncoding True and ExportEncoding 2, the result is ISO 8859-2, not
  // UTF-8.
  if (!chosen && AHBDParams->ParamExist(kSupportEncoding) && AHBDParams->ParamAsBoolean(kSupportEncoding, false) &&
      AHBDParams->ParamExist(kExportEncoding))
    target = EncodingParam(*AHBDParams, kExportEncoding);
  return target;
}

vcl::TBytes CFxHBDEncoding::PaymentOrderConvertCharSet(const vcl::TBytes& AContentUTF16,
                                                       const core::TQvParameters* AHBDParams) {
  const TQvHBDEncoding target = PaymentOrderEncoding(AHBDParams);
  if (target == hbdUTF_16) return AContentUTF16;
  return ConvertCharSet(AContentUTF16, hbdUTF_16, target);
}

TQvHBDEncoding CFxHBDEncoding::BankStatementEncoding(const core::TQvParameters* AHBDParams,
                                                     TQvHBDEncoding AHBDEncoding) {
  // Both keys are looked up before the Boolean is read, so a malformed SupportEncoding raises
  // nothing when ImportEncoding is absent.
  if (AHBDParams != nullptr && AHBDParams->ParamExist(kSupportEncoding) && AHBDParams->ParamExist(kImportEncoding) &&
      AHBDParams->ParamAsBoolean(kSupportEncoding, false))
    return EncodingParam(*AHBDParams, kImportEncoding);
  return AHBDEncoding;
}

vcl::TBytes CFxHBDEncoding::BankStatementConvertCharSet(const vcl::TBytes& AContent,
                                                        const core::TQvParameters* AHBDParams,
                                                        TQvHBDEncoding AHBDEncoding) {
  const TQvHBDEncoding source = BankStatementEncoding(AHBDParams, AHBDEncoding);
  if (source == hbdUTF_16) return AContent;
  return ConvertCharSet(AContent, source, hbdUTF_16);
}

vcl::TBytes CFxHBDEncoding::ConvertCharSet(const vcl::TBytes& ABytes, TQvHBDEncoding AFrom, TQvHBDEncoding ATo) {
  return qrl::QRLEncoding::Convert(ABytes, HBDEncodingCodePage(AFrom), HBDEncodingCodePage(ATo));
}

}  // namespace hbd
