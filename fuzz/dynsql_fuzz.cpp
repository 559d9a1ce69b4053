// The SQL tokenizer and the road from a condition to its final SQL on random texts. The first byte
// picks the text's encoding (UTF-8, or raw UTF-16 code units, which may hold lone surrogates) and
// the settings of the condition; the rest, cut at the first zero byte, is an SQL text or condition
// fragment and a value. Texts are bounded so that every run is short.
//
// Checked: the tokens of a text the tokenizer accepts give back the text exactly and their positions
// add up; the extended search never raises (it answers False with a reason); the final SQL either
// comes out or fails with the platform's errors, and always ends.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "base/Exceptions.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "dynsql/FinalSQL.h"
#include "dynsql/FullTextCondition.h"
#include "dynsql/SqlTokenizer.h"

namespace {

constexpr size_t kMaxBytes = 4096;

class TLink : public vcl::TInterfacedObject, public dynsql::IQvConditionLink {
  VCL_CLASS(TLink, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, dynsql::IQvConditionLink)
 public:
  explicit TLink(uint8_t AFlags) : fFlags(AFlags) {}
  core::TQvParameters* GetValuesParams() override { return &Values; }
  dynsql::TQvDynamicConditionDataType GetDataType() override {
    return fFlags & 0x10 ? dynsql::ctSpecial : fFlags & 0x20 ? dynsql::ctDateTime : dynsql::ctString;
  }
  vcl::Integer GetSpecialSubtype() override { return 17; }
  core::TQvParameter* GetValueBag() override { return &Bag; }
  bool GetConvertWildChars() override { return fFlags & 0x40; }
  bool SupportFulltext() override { return fFlags & 0x80; }
  vcl::Char GetFulltextEscapeChar() override { return u'\\'; }
  vcl::Char GetFulltextPhraseChar() override { return u'"'; }
  bool GetDoUpper() override { return fFlags & 0x08; }
  dynsql::TQvDynSQLConditionKind GetUsedKind() override { return dynsql::ckRange; }
  vcl::String GetDateToValueHighIncreased() override { return u"'2024-01-02'"; }
  bool IsNeedNationalConstPrefix() override { return fFlags & 0x04; }

  core::TQvParameters Values;
  core::TQvParameters Bag;

 private:
  uint8_t fFlags;
};

vcl::String Decode(const uint8_t* AData, size_t ASize, bool AUtf16) {
  if (!AUtf16) return vcl::Utf8ToString(std::string_view(reinterpret_cast<const char*>(AData), ASize));
  vcl::String s;
  for (size_t i = 0; i + 1 < ASize; i += 2) s += static_cast<char16_t>(AData[i] | (AData[i + 1] << 8));
  return s;
}

void Tokenize(const vcl::String& ASql) {
  std::unique_ptr<dynsql::TQvSqlTokenizer> t;
  vcl::String joined;
  try {
    t = dynsql::TQvSqlTokenizer::New(ASql);
    for (; !t->Eof(); t->Next()) {
      if (t->GetPosition() != static_cast<vcl::Integer>(joined.size()) + 1) std::abort();
      joined += t->GetCurrent().GetValue();
    }
  } catch (const vcl::Exception&) {
    return;  // a character no rule knows, or an expression that gave up: refused input
  }
  if (joined != ASql) std::abort();
  if (t->GetPosition() != (ASql.empty() ? 0 : static_cast<vcl::Integer>(ASql.size()) + 1)) std::abort();
}

void FullText(const vcl::String& ACondition, bool AUpper) {
  auto ft = dynsql::FullTextConditionIOC()->New(u"FullTextConditionFinalSQL").As<dynsql::IQvFullTextConditionFinalSQL>();
  auto onWord = dynsql::FullTextConditionIOC()->New(u"FullTextConditionOnWord").As<dynsql::IQvFullTextConditionOnWord>();
  onWord->SetReplaceMark(u"{:VALUE}");
  ft->SetOnWord(onWord);
  vcl::String parsed, error;
  if (ft->Process(u"X LIKE {:VALUE}", ACondition, u"\\", u"\"", parsed, error, AUpper) == error.empty()) return;
  std::abort();  // True comes without a reason, False always with one
}

void Final(const vcl::String& AFragment, const vcl::String& AValue, uint8_t AFlags) {
  auto link = vcl::New<TLink>(AFlags);
  link->Values.NewFromDataType(core::dtString, u"{:VALUE}")->SetAsString(AValue);
  link->Values.NewFromDataType(core::dtString, u"{:HIGH}")->SetAsString(AFragment);
  link->Bag.NewFromDataType(core::dtString, u"{OPTION}")->SetAsString(AValue);
  link->Bag.NewFromDataType(core::dtBoolean, u"{FULLTEXTON}")->SetAsBoolean(AFlags & 0x02);
  auto final = dynsql::FinalSQLIOC()->New(u"FinalSQL").As<dynsql::IQvFinalSQL>();
  final->SetConditionLink(link);
  vcl::String sql = AFragment;
  try {
    final->ProcessValues(sql, AFlags & 0x01);
  } catch (const vcl::Exception&) {
    // a refused extended search, a macro text that expands without end, placeholders without end
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > kMaxBytes) return 0;
  const uint8_t flags = data[0];
  const uint8_t* rest = data + 1;
  size_t n = size - 1, cut = 0;
  while (cut < n && rest[cut] != 0) ++cut;
  const bool utf16 = (flags & 0x01) && !(flags & 0x80);
  const vcl::String first = Decode(rest, cut, utf16);
  const vcl::String second = cut < n ? Decode(rest + cut + 1, n - cut - 1, utf16) : vcl::String();
  Tokenize(first);
  FullText(second.empty() ? first : second, flags & 0x08);
  Final(first, second, flags);
  return 0;
}
