// The plain XML reader (the payment order's fast path) against expat on the same bytes: whatever the
// plain reader reads, expat must read with the same events (the declaration, the elements, the
// comments, the texts however they are cut into pieces). A document the plain reader declines is
// expat's alone and is not compared. The names the plain reader hands over as views must lie inside
// the bytes, and they and the plain texts (its copies) must hold what its contract says. Any
// difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "data/QvExpat.h"
#include "data/QvPlainXml.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

/// The events of a parse in order, each as its kind and its text; the pieces of one text joined.
class TEventRecorder : public data::TQvXMLParseHandler {
 public:
  std::vector<std::pair<char, std::u16string>> Events;

  void XmlDecl(const vcl::String* AVersion, const vcl::String* AEncoding, int AStandalone) override {
    Add('?', (AVersion ? u"v" + *AVersion : u"-") + u"|" + (AEncoding ? u"e" + *AEncoding : u"-") + u"|" +
                 static_cast<char16_t>(u'1' + AStandalone));
  }
  void StartElement(const vcl::String& AName, const data::TQvXMLParsedAttribute* AAttributes, size_t ACount) override {
    std::u16string text = AName;
    for (size_t i = 0; i < ACount; ++i) text += u"|" + AAttributes[i].Name + u"=" + AAttributes[i].Value;
    Add('<', std::move(text));
  }
  void EndElement() override { Add('>', {}); }
  void CharacterData(const vcl::Char* AChars, size_t ACount) override {
    if (ACount == 0) return;  // an empty piece adds nothing to the text
    if (!Events.empty() && Events.back().first == 'T') {
      Events.back().second.append(AChars, ACount);
    } else {
      Add('T', std::u16string(AChars, ACount));
    }
  }
  void Comment(const vcl::String& AText) override { Add('!', AText); }
  void ProcessingInstruction(const vcl::String& ATarget, const vcl::String& AData) override {
    Add('P', ATarget + u"|" + AData);
  }
  void StartCData() override { Add('[', {}); }
  void EndCData() override { Add(']', {}); }
  void StartDoctype(const vcl::String& AName, const vcl::String*, const vcl::String*) override { Add('D', AName); }

 private:
  void Add(char AKind, std::u16string AText) { Events.emplace_back(AKind, std::move(AText)); }
};

/// The plain reader's recorder: its names and plain texts are checked (the names against the bytes
/// read), then recorded as the events they stand for.
class TPlainRecorder : public TEventRecorder {
 public:
  TPlainRecorder(const uint8_t* AData, size_t ASize) : FBegin(AData), FEnd(AData + ASize) {}

  void StartPlainElement(const uint8_t* AName, size_t ALength) override {
    CheckName(AName, ALength);
    TEventRecorder::StartPlainElement(AName, ALength);
  }
  void PlainCharacterData(const uint8_t* AChars, size_t ACount) override {
    CheckText(AChars, ACount);
    TEventRecorder::PlainCharacterData(AChars, ACount);
  }
  void PlainLeaf(const uint8_t* AName, size_t ALength, const uint8_t* AChars, size_t ACount) override {
    CheckName(AName, ALength);
    if (ACount > 0) CheckText(AChars, ACount);
    TEventRecorder::PlainLeaf(AName, ALength, AChars, ACount);
  }

 private:
  void CheckInside(const uint8_t* AAt, size_t ACount) const {
    Check(AAt >= FBegin && AAt <= FEnd && ACount <= static_cast<size_t>(FEnd - AAt));
  }
  void CheckName(const uint8_t* AName, size_t ALength) const {
    CheckInside(AName, ALength);
    Check(ALength > 0);
    for (size_t i = 0; i < ALength; ++i) Check(AName[i] > u' ' && AName[i] < 0x7F);
  }
  static void CheckText(const uint8_t* AChars, size_t ACount) {
    for (size_t i = 0; i < ACount; ++i) Check((AChars[i] >= u' ' && AChars[i] <= 0x7F) || AChars[i] == '\t' || AChars[i] == '\n');
  }

  const uint8_t* FBegin;
  const uint8_t* FEnd;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TPlainRecorder plain(data, size);
  if (!data::ReadPlainXml(data, size, plain)) return 0;  // not plain: expat's alone
  TEventRecorder expat;
  data::TQvXMLParser parser(data::SharedExpatEntries(), expat, u"", data::TQvXMLParser::kAllEvents);
  Check(parser.ParseBytes(data, size));
  Check(plain.Events == expat.Events);
  return 0;
}
