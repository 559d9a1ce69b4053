// Named conversions between UTF-16 text and 8-bit strings.
#include "runtime/QRLTypeCast.h"

#include <algorithm>
#include <cstring>

#include "base/CodePages.h"

namespace qrl {

namespace {
// A null pointer gives an empty view here, because building a StringView straight from null would
// read through the pointer in search of the terminator. The view borrows the text at AP and owns
// nothing.
vcl::StringView WideText(const vcl::Char* AP) {
  return AP ? vcl::StringView(AP) : vcl::StringView();
}
}  // namespace

vcl::AnsiString QRLTypeCast::StringToAnsiString(vcl::StringView AInput) { return vcl::AnsiString::FromString(AInput, 0); }

TQvAnsiString QRLTypeCast::StringToQvAnsiString(vcl::StringView AInput) { return TQvAnsiString::FromString(AInput); }

vcl::UTF8String QRLTypeCast::StringToUTF8String(vcl::StringView AInput) {
  return vcl::AnsiString::FromString(AInput, 65001);
}

vcl::ShortString QRLTypeCast::StringToShortString(vcl::StringView AInput) {
  size_t chars = std::min<size_t>(AInput.size(), 255);
  for (;;) {
    // When the first unit left out is a low surrogate, the cut would split a pair, so its high
    // half is dropped too. With 300 units and a pair at 254 and 255, chars goes from 255 to 254.
    // The test runs on each pass because the shrinking below can land inside a pair as well.
    if (chars > 0 && chars < AInput.size() && AInput[chars] >= 0xDC00 && AInput[chars] <= 0xDFFF) --chars;
    vcl::ShortString r = vcl::AnsiString::FromString(AInput.substr(0, chars), 0);
    // If the default page is UTF-8, 255 letters of two bytes each make 510 bytes, and the loop
    // shrinks the text to 127 letters, 254 bytes. The test for 0 guarantees an end.
    if (r.bytes.size() <= 255 || chars == 0) return r;
    --chars;  // a multi-byte default page: fewer characters until the bytes fit
  }
}

vcl::String QRLTypeCast::AnsiStringToString(const vcl::AnsiString& AInput) { return AInput.ToString(); }

vcl::String QRLTypeCast::AnsiStringToString(const TQvAnsiString& AInput) {
  return QRLEncoding::GetAnsiEncoding().GetString(AInput.bytes);
}

vcl::String QRLTypeCast::UTF8StringToString(const vcl::UTF8String& AInput) {
  return vcl::TEncoding::UTF8().GetString(AInput.bytes);
}

vcl::String QRLTypeCast::ShortStringToString(const vcl::ShortString& AInput) {
  return vcl::TEncoding::Shared(vcl::DefaultSystemCodePage()).GetString(AInput.bytes);
}

vcl::String QRLTypeCast::PAnsiCharToString(const char* AInput) {
  if (!AInput) return vcl::String();
  return vcl::TEncoding::Shared(vcl::DefaultSystemCodePage()).GetString(std::string_view(AInput, std::strlen(AInput)));
}

// A byte that is only part of a multi-byte character cannot be decoded alone, so text in such a
// page must be converted whole, not byte by byte.
vcl::String QRLTypeCast::AnsiCharToString(char AInput) {
  return vcl::TEncoding::Shared(vcl::DefaultSystemCodePage()).GetString(std::string_view(&AInput, 1));
}

vcl::AnsiString QRLTypeCast::WideCharToAnsiString(vcl::Char AInput) {
  return vcl::AnsiString::FromString(vcl::StringView(&AInput, 1), 0);
}

TQvAnsiString QRLTypeCast::WideCharToQvAnsiString(vcl::Char AInput) {
  return TQvAnsiString::FromString(vcl::StringView(&AInput, 1));
}

vcl::AnsiString QRLTypeCast::PWideCharToAnsiString(const vcl::Char* AInput) {
  return vcl::AnsiString::FromString(WideText(AInput), 0);
}

TQvAnsiString QRLTypeCast::PWideCharToQvAnsiString(const vcl::Char* AInput) {
  return TQvAnsiString::FromString(WideText(AInput));
}

vcl::TVarData QRLTypeCast::VariantToTVarData(const vcl::Variant& AInput) {
  const vcl::TVarType type = AInput.VarType();
  if (type >= vcl::CMinVarType && type <= vcl::CMaxVarType) return AInput.CustomData();
  vcl::TVarData data;
  data.VType = type;
  return data;
}

vcl::Integer QRLTypeCast::SmallPointToInteger(TSmallPoint APoint) {
  // The casts to uint16_t stop sign extension: x = -1 must become 0x0000FFFF, since 0xFFFFFFFF
  // would overwrite the half of y. A negative y makes the result negative: (0, -1) gives
  // 0xFFFF0000, which is -65536.
  const uint32_t v = static_cast<uint16_t>(APoint.x) | (static_cast<uint32_t>(static_cast<uint16_t>(APoint.y)) << 16);
  return static_cast<vcl::Integer>(v);
}

}  // namespace qrl
