// Named conversions between UTF-16 text and 8-bit strings.
#include "runtime/QRLTypeCast.h"

#include <algorithm>
#include <cstring>

#include "base/CodePages.h"

namespace qrl {

namespace {
vcl::StringView WideText(const vcl::Char* p) {
  return p ? vcl::StringView(p) : vcl::StringView();
}
}  // namespace

vcl::AnsiString QRLTypeCast::StringToAnsiString(vcl::StringView input) { return vcl::AnsiString::FromString(input, 0); }

TQvAnsiString QRLTypeCast::StringToQvAnsiString(vcl::StringView input) { return TQvAnsiString::FromString(input); }

vcl::UTF8String QRLTypeCast::StringToUTF8String(vcl::StringView input) {
  return vcl::AnsiString::FromString(input, 65001);
}

vcl::ShortString QRLTypeCast::StringToShortString(vcl::StringView input) {
  size_t chars = std::min<size_t>(input.size(), 255);
  for (;;) {
    if (chars > 0 && chars < input.size() && input[chars] >= 0xDC00 && input[chars] <= 0xDFFF) --chars;
    vcl::ShortString r = vcl::AnsiString::FromString(input.substr(0, chars), 0);
    if (r.bytes.size() <= 255 || chars == 0) return r;
    --chars;  // a multi-byte default page: fewer characters until the bytes fit
  }
}

vcl::String QRLTypeCast::AnsiStringToString(const vcl::AnsiString& input) { return input.ToString(); }

vcl::String QRLTypeCast::AnsiStringToString(const TQvAnsiString& input) {
  return QRLEncoding::GetAnsiEncoding().GetString(input.bytes);
}

vcl::String QRLTypeCast::UTF8StringToString(const vcl::UTF8String& input) {
  return vcl::TEncoding::UTF8().GetString(input.bytes);
}

vcl::String QRLTypeCast::ShortStringToString(const vcl::ShortString& input) {
  return vcl::TEncoding::Shared(vcl::DefaultSystemCodePage()).GetString(input.bytes);
}

vcl::String QRLTypeCast::PAnsiCharToString(const char* input) {
  if (!input) return vcl::String();
  return vcl::TEncoding::Shared(vcl::DefaultSystemCodePage()).GetString(std::string_view(input, std::strlen(input)));
}

vcl::String QRLTypeCast::AnsiCharToString(char input) {
  return vcl::TEncoding::Shared(vcl::DefaultSystemCodePage()).GetString(std::string_view(&input, 1));
}

vcl::AnsiString QRLTypeCast::WideCharToAnsiString(vcl::Char input) {
  return vcl::AnsiString::FromString(vcl::StringView(&input, 1), 0);
}

TQvAnsiString QRLTypeCast::WideCharToQvAnsiString(vcl::Char input) {
  return TQvAnsiString::FromString(vcl::StringView(&input, 1));
}

vcl::AnsiString QRLTypeCast::PWideCharToAnsiString(const vcl::Char* input) {
  return vcl::AnsiString::FromString(WideText(input), 0);
}

TQvAnsiString QRLTypeCast::PWideCharToQvAnsiString(const vcl::Char* input) {
  return TQvAnsiString::FromString(WideText(input));
}

vcl::TVarData QRLTypeCast::VariantToTVarData(const vcl::Variant& input) {
  const vcl::TVarType type = input.VarType();
  if (type >= vcl::CMinVarType && type <= vcl::CMaxVarType) return input.CustomData();
  vcl::TVarData data;
  data.VType = type;
  return data;
}

vcl::Integer QRLTypeCast::SmallPointToInteger(TSmallPoint point) {
  const uint32_t v = static_cast<uint16_t>(point.x) | (static_cast<uint32_t>(static_cast<uint16_t>(point.y)) << 16);
  return static_cast<vcl::Integer>(v);
}

}  // namespace qrl
