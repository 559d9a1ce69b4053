// Fuzz target for the bank-account reader: any text a payment order may hold as an account, in the
// domestic form or as an IBAN. Every part must come back without a crash, and the padded parts of
// a domestic account must have their fixed widths.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "driver/BankAccount.h"
#include "runtime/QRLString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  vcl::String text;
  if (data[0] % 2 == 0) {
    // The rest as UTF-16LE code units.
    for (size_t i = 1; i + 1 < size; i += 2) text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
  } else {
    // The rest as characters of accounts, so short inputs reach the interesting forms.
    static const char16_t kAlphabet[] = u"0123456789-/ CZDEGBSKMRNWxz\u017F\u00E0";
    for (size_t i = 1; i < size; ++i) text.push_back(kAlphabet[data[i] % (std::size(kAlphabet) - 1)]);
  }
  const bool iban = hbd::IsIBAN(text);
  for (vcl::Byte part = 0; part <= 14; ++part) {
    const vcl::String value = hbd::GetBankAccountPart(text, part);
    (void)hbd::GetIBANPart(text, part);
    if (!iban && !qrl::QRLString::IsBlank(value)) {
      static const size_t kWidths[] = {6, 10, 4};
      if (part <= 2 && value.size() != kWidths[part]) std::abort();
    }
  }
  (void)hbd::IBANCheckDigits(text);
  (void)hbd::IBANCountryIndex(text);
  return 0;
}
