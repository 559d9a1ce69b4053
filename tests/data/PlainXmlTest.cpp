// The plain XML reader against expat: what it reads gives the events expat gives; what it leaves to
// expat (other forms, and every fault) it never reads.
#include "data/QvPlainXml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/Utf.h"
#include "data/QvExpat.h"

namespace {

/// The events as text: declaration, start, end, comment; the pieces of a text joined.
class TPlainRecorder : public data::TQvXMLParseHandler {
 public:
  std::string Log;

  void XmlDecl(const vcl::String* AVersion, const vcl::String* AEncoding, int AStandalone) override {
    Log += "<?" + (AVersion ? vcl::StringToUtf8(*AVersion) : "-") + "|" +
           (AEncoding ? vcl::StringToUtf8(*AEncoding) : "-") + "|" + std::to_string(AStandalone) + "?>";
  }
  void StartElement(const vcl::String& AName, const data::TQvXMLParsedAttribute*, size_t ACount) override {
    Log += "<" + vcl::StringToUtf8(AName) + (ACount ? " attrs" : "") + ">";
  }
  void EndElement() override { Log += "</>"; }
  void CharacterData(const vcl::Char* AChars, size_t ACount) override {
    Log += "[" + vcl::StringToUtf8(vcl::String(AChars, ACount)) + "]";
    // Pieces of one text are joined: "[a][b]" reads as "[ab]".
    for (size_t at; (at = Log.find("][")) != std::string::npos;) Log.erase(at, 2);
  }
  void Comment(const vcl::String& AText) override { Log += "<!" + vcl::StringToUtf8(AText) + ">"; }
  void ProcessingInstruction(const vcl::String& ATarget, const vcl::String&) override {
    Log += "<?" + vcl::StringToUtf8(ATarget) + ">";
  }
  void StartCData() override { Log += "<![>"; }
  void EndCData() override { Log += "<]>"; }
  void StartDoctype(const vcl::String& AName, const vcl::String*, const vcl::String*) override {
    Log += "<!D" + vcl::StringToUtf8(AName) + ">";
  }
};

const uint8_t* PlainBytes(const std::string& AText) { return reinterpret_cast<const uint8_t*>(AText.data()); }

/// expat's events for the bytes, or "fault".
std::string PlainByExpat(const std::string& ADocument) {
  TPlainRecorder recorder;
  data::TQvXMLParser parser(data::SharedExpatEntries(), recorder, u"", data::TQvXMLParser::kAllEvents);
  return parser.ParseBytes(PlainBytes(ADocument), ADocument.size()) ? recorder.Log : "fault";
}

TEST(PlainXml, ReadsWhatExpatReadsWithTheSameEvents) {
  const char* documents[] = {
      "<a/>",
      "<a></a>",
      "<a >x</a >",
      "\xEF\xBB\xBF<a>bom</a>",
      "<?xml version=\"1.0\"?><a/>",
      "<?xml version='1.0' encoding='utf-8' ?>\n<a/>",
      ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- before -->\n<Root><Rows><Row><Amount>1.50</Amount>"
       "<Name>Žluťoučký kůň \xF0\x9F\x98\x80</Name></Row><Row/></Rows></Root>\n<!-- after -->\n"),
      "<a>one\r\ntwo\rthree\nfour\r</a>",
      "<a>&lt;&gt;&amp;&quot;&apos; &#65;&#x42;&#x1F600;&#13;&#10;&#xd;]] ] ]>\t</a>",
      "<a><!-- a - b \r\n c --><b-c.d_e>t</b-c.d_e><!----></a>",
      "<a>\x7F\xC2\x80\xEF\xBF\xBD\xE0\xA0\x80\xF4\x8F\xBF\xBD</a>",
      "<a>  <b>  </b>  </a>  ",
  };
  for (const std::string document : documents) {
    TPlainRecorder recorder;
    EXPECT_TRUE(data::ReadPlainXml(PlainBytes(document), document.size(), recorder)) << document;
    EXPECT_EQ(recorder.Log, PlainByExpat(document)) << document;
  }
}

TEST(PlainXml, LeavesOtherFormsAndEveryFaultToExpat) {
  // Forms expat reads that the plain reader does not: expat must read them.
  const std::string otherForms[] = {
      "<a b=\"1\"/>",
      "<a xmlns=\"urn:x\"/>",
      "<p:a/>",
      "<\xC3\xA1/>",
      "<?xml version=\"1.0\" encoding=\"windows-1250\"?><a/>",
      "<?xml version=\"1.0\" standalone=\"yes\"?><a/>",
      "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE1</a>",
      "<a><?pi data?></a>",
      "<?pi?><a/>",
      "<a><![CDATA[x]]></a>",
      "<!DOCTYPE a><a/>",
      "<?xml version=\"2.0\"?><a/>",
      std::string("\xFF\xFE<\0a\0/\0>\0", 10),
  };
  for (const std::string& document : otherForms) {
    TPlainRecorder recorder;
    EXPECT_FALSE(data::ReadPlainXml(PlainBytes(document), document.size(), recorder)) << document;
    EXPECT_NE(PlainByExpat(document), "fault") << document;
  }
  // Faults: neither reads them.
  const std::string faults[] = {
      "",
      "   ",
      "<a>",
      "<a></b>",
      "<a></ab>",
      "<ab></a>",
      "<a/><b/>",
      "<a/>text",
      "text<a/>",
      " <?xml version=\"1.0\"?><a/>",
      "<?xml version=\"1.0\"encoding=\"UTF-8\"?><a/>",
      "<a>&#X41;</a>",
      "<a>]]></a>",
      "<a>&nbsp;</a>",
      "<a>&#0;</a>",
      "<a>&#xD800;</a>",
      "<a>&#xFFFE;</a>",
      "<a>&#x110000;</a>",
      "<a>&#;</a>",
      "<a>&amp</a>",
      "<a>\x01</a>",
      std::string("<a>\0</a>", 8),
      "<a>\xC0\x80</a>",
      "<a>\xED\xA0\x80</a>",
      "<a>\xEF\xBF\xBE</a>",
      "<a>\xC3</a>",
      "<a>\x80</a>",
      "<a>\xF5\x80\x80\x80</a>",
      "<a><!-- a -- b --></a>",
      "<a><!-- a ---></a>",
      "<a><!-- open",
      "<a/ >",
      "<1a/>",
      "<a></a",
  };
  for (const std::string& document : faults) {
    TPlainRecorder recorder;
    EXPECT_FALSE(data::ReadPlainXml(PlainBytes(document), document.size(), recorder)) << document;
    EXPECT_EQ(PlainByExpat(document), "fault") << document;
  }
}

// Every byte of a document changed to each of the bytes that matter to the reader, or removed:
// whatever the reader reads, expat reads with the same events. The second document's names and
// texts are longer than the reader's steps of sixteen bytes, so that each byte is met at every
// place within a step.
TEST(PlainXml, NoChangedByteMakesItReadWhatExpatReadsOtherwise) {
  const std::string bases[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- c --><R><a>x&amp;y&#65;\r\n</a><b/><c >\xC5\xBD]</c></R>\n",
      "<Root_element-name.01><TargetBankAccount_and.more-09>0123456789 abcdefghijKLMNOPQ~!@#$%^*()_+{}|:?"
      "\trst</TargetBankAccount_and.more-09>\n<B>x</B>   <Name.of-a_value>Text of more than sixteen bytes"
      "</Name.of-a_value></Root_element-name.01>",
  };
  const std::string bytes = std::string("<>&;#x/!?-]\r\n\t \"'=:a1\x80\xC5\xBD\xEF", 24) + std::string(1, '\0') +
                            "_.@[`{Z9\x7F\x1F";
  for (const std::string& base : bases) {
    size_t read = 0;
    for (size_t at = 0; at < base.size(); ++at) {
      for (size_t k = 0; k <= bytes.size(); ++k) {
        std::string document = base;
        if (k == bytes.size())
          document.erase(at, 1);
        else
          document[at] = bytes[k];
        TPlainRecorder recorder;
        if (!data::ReadPlainXml(PlainBytes(document), document.size(), recorder)) continue;
        ++read;
        ASSERT_EQ(recorder.Log, PlainByExpat(document)) << base << ": byte " << at << " as " << k;
      }
    }
    EXPECT_GT(read, base.size()) << "most documents with a letter changed stay plain";
  }
}

/// The text of the document element's only text, joined, and the longest piece it came in.
class TPieceRecorder : public TPlainRecorder {
 public:
  vcl::String Text;
  size_t Longest = 0;
  void CharacterData(const vcl::Char* AChars, size_t ACount) override {
    Text.append(AChars, ACount);
    Longest = std::max(Longest, ACount);
  }
};

// A huge text goes to the handler in pieces of a bounded size, the reader holding no copy of it
// beside the handler's; cut between any characters, it is the text expat reads.
TEST(PlainXml, HandsAHugeTextOverInBoundedPieces) {
  constexpr size_t kBound = 64 * 1024;  // units a piece may hold, at most
  const std::string units[] = {"x", "\xC5\xBD", "\xF0\x9F\x98\x80", "a\r\n", "&amp;&#x1F600;", "]"};
  for (const std::string& unit : units) {
    std::string document = "<a>";
    while (document.size() < 3 * kBound + 7) document += unit;
    document += "</a>";
    TPieceRecorder plain, expat;
    ASSERT_TRUE(data::ReadPlainXml(PlainBytes(document), document.size(), plain)) << unit;
    data::TQvXMLParser parser(data::SharedExpatEntries(), expat, u"", data::TQvXMLParser::kAllEvents);
    ASSERT_TRUE(parser.ParseBytes(PlainBytes(document), document.size())) << unit;
    EXPECT_TRUE(plain.Text == expat.Text) << unit;
    EXPECT_LE(plain.Longest, kBound) << unit;
  }
}

/// The texts handed over as plain bytes.
class TPlainTextRecorder : public TPlainRecorder {
 public:
  std::vector<std::string> Texts;
  void PlainCharacterData(const uint8_t* AChars, size_t ACount) override {
    Texts.emplace_back(reinterpret_cast<const char*>(AChars), ACount);
    TPlainRecorder::PlainCharacterData(AChars, ACount);
  }
};

/// While it lives, each run of text the reader has checked is overwritten in the document, before
/// the handler's event, with bytes that no text holds: as another program may rewrite a mapped file
/// in place.
class TOverwritingCheckedText {
 public:
  TOverwritingCheckedText() { data::SetPlainTextHook(&Overwrite); }
  ~TOverwritingCheckedText() { data::SetPlainTextHook(nullptr); }
  TOverwritingCheckedText(const TOverwritingCheckedText&) = delete;
  TOverwritingCheckedText& operator=(const TOverwritingCheckedText&) = delete;

 private:
  static void Overwrite(const uint8_t* AAt, size_t ACount) {
    static constexpr uint8_t kForeign[] = {'<', '&', ']', 0, 1, 0x80};
    auto* at = const_cast<uint8_t*>(AAt);  // the tests' documents are their own strings
    for (size_t i = 0; i < ACount; ++i) at[i] = kForeign[i % std::size(kForeign)];
  }
};

/// Reads ADocument with a fresh TRecorder as it stands, then again with each run of text overwritten
/// right after its check; AExpect checks the recorder of each read, which must read it.
template <class TRecorder, class TExpect>
void ReadAsItStandsAndOverwritten(const std::string& ADocument, TExpect AExpect) {
  for (const bool overwritten : {false, true}) {
    SCOPED_TRACE(overwritten ? "overwritten after the check" : "as it stands");
    std::string document = ADocument;
    TRecorder plain;
    std::optional<TOverwritingCheckedText> overwriting;
    if (overwritten) overwriting.emplace();
    ASSERT_TRUE(data::ReadPlainXml(PlainBytes(document), document.size(), plain)) << ADocument;
    AExpect(plain);
  }
}

// A text of plain bytes between two tags is handed over as bytes; a text with a reference, a
// carriage return or a character beyond ASCII is handed over as units. The events are those of
// expat either way. What is handed over is what the reader checked: the document's bytes
// overwritten right after the check (by another program, in a mapped file) change none of it.
TEST(PlainXml, HandsPlainTextsOverAsTheBytesChecked) {
  struct Case {
    std::string Document;
    std::vector<std::string> Texts;
  };
  const Case cases[] = {
      {"<a>text</a>", {"text"}},
      {"<a> x\t\n<b>y z</b>\n</a>", {" x\t\n", "y z", "\n"}},
      {"<a>one<!--c-->two</a>", {"one", "two"}},
      {"<a>0123456789abcdef0123<!--c-->0123456789abcdef\t0123456789abcdef\n</a>",
       {"0123456789abcdef0123", "0123456789abcdef\t0123456789abcdef\n"}},
      {"<a>a&amp;b</a>", {}},
      {"<a>a\r\nb</a>", {}},
      {"<a>\xC5\xBDx</a>", {}},
      {"<a>x]y</a>", {}},
      {"<a/>", {}},
  };
  for (const Case& c : cases) {
    const std::string expat = PlainByExpat(c.Document);
    ReadAsItStandsAndOverwritten<TPlainTextRecorder>(c.Document, [&](const TPlainTextRecorder& APlain) {
      EXPECT_EQ(APlain.Texts, c.Texts) << c.Document;
      EXPECT_EQ(APlain.Log, expat) << c.Document;
    });
  }
}

/// The elements handed over as one event each (name and text), beside the events of every kind.
class TLeafRecorder : public TPlainRecorder {
 public:
  std::vector<std::string> Leaves;
  void PlainLeaf(const uint8_t* AName, size_t ALength, const uint8_t* AChars, size_t ACount) override {
    Leaves.push_back(std::string(reinterpret_cast<const char*>(AName), ALength) + "=" +
                     std::string(reinterpret_cast<const char*>(AChars), ACount));
    TPlainRecorder::PlainLeaf(AName, ALength, AChars, ACount);
  }
};

// An element of nothing but plain text, or of nothing, closed right after is one event; any other
// element goes as its start, its content and its end. The events are those of expat either way.
TEST(PlainXml, HandsElementsOfPlainTextOverAsOneEvent) {
  struct Case {
    std::string Document;
    std::vector<std::string> Leaves;
  };
  const Case cases[] = {
      {"<a>text</a>", {"a=text"}},
      {"<a><b>x y</b><c></c><d/><e> </e></a>", {"b=x y", "c=", "e= "}},
      {"<a><b>x<c>y</c></b></a>", {"c=y"}},
      {"<a><b>x</b ><cc>\t\n</cc></a>", {"cc=\t\n"}},
      {"<a><b>a&amp;b</b><c>a\r\nb</c><d>x]y</d><e>\xC5\xBD</e><f>x<!--c--></f></a>", {}},
      {"<Row><Amount>1.50</Amount><Amount2>2</Amount2></Row>", {"Amount=1.50", "Amount2=2"}},
      // Names and texts longer than the reader's steps of sixteen bytes, a tab or a line feed within
      // them, a reference just past a step.
      {"<a><TargetBankAccount.no_2>0123456789abcdef\tghijklmnopqrstuvwxyz\n</TargetBankAccount.no_2></a>",
       {"TargetBankAccount.no_2=0123456789abcdef\tghijklmnopqrstuvwxyz\n"}},
      {"<a><b>0123456789abcdef&amp;</b><c>0123456789abcde&lt;</c></a>", {}},
  };
  for (const Case& c : cases) {
    const std::string expat = PlainByExpat(c.Document);
    // The leaves are the bytes checked, also when the document's are overwritten right after.
    ReadAsItStandsAndOverwritten<TLeafRecorder>(c.Document, [&](const TLeafRecorder& APlain) {
      EXPECT_EQ(APlain.Leaves, c.Leaves) << c.Document;
      EXPECT_EQ(APlain.Log, expat) << c.Document;
    });
  }
  // A leaf's end tag cut short, or one of another name, is a fault as it is anywhere.
  for (const std::string document : {"<a><b>x</b", "<a><b>x</c></a>", "<a><bc>x</b></a>", "<a><b>x</bc></a>"}) {
    TLeafRecorder plain;
    EXPECT_FALSE(data::ReadPlainXml(PlainBytes(document), document.size(), plain)) << document;
    EXPECT_EQ(PlainByExpat(document), "fault") << document;
  }
}

}  // namespace
