// The XML document with a cursor: loading, walking, building and the exact written form.
#include "data/QRLXml.h"
#include "data/QvDynamicLibrary.h"
#include "data/QvExpat.h"
#include "data/XML.h"
#include "data/XMLChars.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/QvError.h"

namespace {

using data::IQvXMLDOMDocument;
using data::NewXMLDOMDocument;
using vcl::IPtr;
using vcl::String;
using vcl::TBytes;

TBytes Bytes(std::string_view AS) { return TBytes(AS.begin(), AS.end()); }

TBytes Utf16LE(std::u16string_view AS, bool ABom) {
  TBytes b;
  if (ABom) b = {0xFF, 0xFE};
  for (char16_t c : AS) {
    b.push_back(static_cast<uint8_t>(c & 0xFF));
    b.push_back(static_cast<uint8_t>(c >> 8));
  }
  return b;
}

IPtr<IQvXMLDOMDocument> Load(std::string_view AXml, bool ASkipWhiteSpace = true) {
  IPtr<IQvXMLDOMDocument> d = NewXMLDOMDocument();
  EXPECT_TRUE(d->LoadFromBytes(Bytes(AXml), ASkipWhiteSpace));
  return d;
}

std::string Utf8Of(const TBytes& AB) { return std::string(AB.begin(), AB.end()); }

// ---- the statement document, byte for byte ----

TEST(XMLDOMDocumentTest, StatementDocumentIsWrittenExactlyAsUtf16LE) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"ZEFA-RQ-BankStatement", u"");
  doc->CreateChildElement(u"Rows");
  IPtr<IQvXMLDOMDocument> row = doc->Clone();
  row->CreateChildElement(u"Row");
  row->AddChildElementWithText(u"Amount", u"12.50");
  TBytes bytes;
  doc->SaveToBytes(bytes, 1200);
  const TBytes expected = Utf16LE(
      u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><ZEFA-RQ-BankStatement><Rows><Row><Amount>12.50</Amount>"
      u"</Row></Rows></ZEFA-RQ-BankStatement>\r\n",
      true);
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(doc->GetEncoding(), u"UTF-16LE");
}

TEST(XMLDOMDocumentTest, SavedStatementLoadsBackWithTheSameValues) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"ZEFA-RQ-BankStatement", u"");
  doc->CreateChildElement(u"Rows");
  doc->CreateChildElement(u"Row");
  doc->AddChildElementWithText(u"Name", u"Žluťoučký <kůň> & \"spol\"");
  doc->AddChildElementWithText(u"Empty", u"");
  doc->AddChildElementWithText(u"Lines", u"a\nb");
  TBytes bytes;
  doc->SaveToBytes(bytes, 1200);

  IPtr<IQvXMLDOMDocument> back = NewXMLDOMDocument();
  back->LoadFromBytes(bytes, true);
  back->OpenRoot();
  ASSERT_TRUE(back->OpenElement(u"rows"));
  ASSERT_TRUE(back->OpenElement(u"ROW"));
  EXPECT_EQ(back->ReadAsString(u"Name", u"?"), u"Žluťoučký <kůň> & \"spol\"");
  EXPECT_EQ(back->ReadAsString(u"Empty", u"?"), u"");
  // A line feed is written as CR LF and read back (end-of-line handling) as a line feed.
  EXPECT_EQ(back->ReadAsString(u"Lines", u"?"), u"a\nb");
  EXPECT_EQ(back->GetEncoding(), u"UTF-16LE");
}

TEST(XMLDOMDocumentTest, EmptyTextAndNoChildrenTakeTheirOwnForms) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  doc->AddChildElementWithText(u"T", u"");
  doc->CreateChildElement(u"E");
  TBytes bytes;
  doc->SaveToBytes(bytes, 65001);
  EXPECT_EQ(Utf8Of(bytes), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><T></T><E/></R>\r\n");
}

// ---- elements made with their text ----
//
// The document keeps the text of an element made by AddChildElementWithText in the element until
// its nodes are read. Whatever is done next, the document must answer as one whose elements got
// their text nodes one by one: each case runs on a document built either way, and both must give
// the expected answer.

/// R / Rows / Row (A "1 < 2", E "", L "a\nb") and Row (A "second"); the cursor on the last Row.
/// AHeld: the elements made with their text at once, else each text node made on its own.
IPtr<IQvXMLDOMDocument> BuiltWithTexts(bool AHeld) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  doc->CreateChildElement(u"Rows");
  auto add = [&](const String& AName, const String& AText) {
    if (AHeld) {
      doc->AddChildElementWithText(AName, AText);
      return;
    }
    doc->CreateChildElement(AName);
    doc->CreateChildTextNode(AText);
    EXPECT_TRUE(doc->OpenParent());
    EXPECT_TRUE(doc->OpenParent());
  };
  doc->CreateChildElement(u"Row");
  add(u"A", u"1 < 2");
  add(u"E", u"");
  add(u"L", u"a\nb");
  EXPECT_TRUE(doc->OpenParent());
  doc->CreateChildElement(u"Row");
  add(u"A", u"second");
  return doc;
}

String Saved(IQvXMLDOMDocument& AD) {
  TBytes bytes;
  AD.SaveToBytes(bytes, 65001);
  return vcl::Utf8ToString(Utf8Of(bytes));
}

struct HeldTextCase {
  const char* Name;
  String (*Probe)(IQvXMLDOMDocument& AD);
  const char16_t* Expected;
};

void PrintTo(const HeldTextCase& AC, std::ostream* AOs) { *AOs << AC.Name; }

class HeldTextTest : public testing::TestWithParam<HeldTextCase> {};

TEST_P(HeldTextTest, AnswersAsWithTextNodes) {
  const HeldTextCase& c = GetParam();
  EXPECT_EQ(c.Probe(*BuiltWithTexts(true)), c.Expected) << "texts held in their elements";
  EXPECT_EQ(c.Probe(*BuiltWithTexts(false)), c.Expected) << "text nodes made one by one";
}

INSTANTIATE_TEST_SUITE_P(
    XMLDOMDocumentTest, HeldTextTest,
    testing::Values(
        HeldTextCase{"Saved", [](IQvXMLDOMDocument& AD) { return Saved(AD); },
                     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><Rows><Row><A>1 &lt; 2</A><E></E><L>a\r\nb</L></Row>"
                     u"<Row><A>second</A></Row></Rows></R>\r\n"},
        HeldTextCase{"ReadByName",
                     [](IQvXMLDOMDocument& AD) {
                       AD.OpenParent();
                       AD.OpenFirstChild();
                       return AD.ReadAsString(u"A", u"?") + u"|" + AD.ReadAsString(u"E", u"?") + u"|" +
                              AD.ReadAsString(u"L", u"?");
                     },
                     u"1 < 2||a\nb"},
        HeldTextCase{"TextNodeUnderTheElement",
                     [](IQvXMLDOMDocument& AD) {
                       AD.OpenFirstChild();
                       const String name = AD.GetElementName();
                       const vcl::Integer count = AD.GetElementCount();
                       AD.OpenFirstChild();
                       return name + u":" + vcl::IntToStr(count) + u":" +
                              (AD.GetElementType() == data::xeText ? u"text " : u"not text ") + AD.GetElementText();
                     },
                     u"A:1:text second"},
        HeldTextCase{"EmptyTextIsAChild",
                     [](IQvXMLDOMDocument& AD) {
                       AD.OpenParent();
                       AD.OpenFirstChild();
                       if (!AD.OpenElement(u"E")) return String(u"no E");
                       return String(AD.HasSubElements() ? u"has " : u"none ") + vcl::IntToStr(AD.GetElementCount());
                     },
                     u"has 1"},
        HeldTextCase{"AddedAfterARead",
                     [](IQvXMLDOMDocument& AD) {
                       (void)AD.GetElementCount();
                       AD.AddChildElementWithText(u"B", u"late");
                       AD.CreateChildElement(u"C");
                       AD.AddChildElementWithText(u"D", u"");
                       return Saved(AD);
                     },
                     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><Rows><Row><A>1 &lt; 2</A><E></E><L>a\r\nb</L></Row>"
                     u"<Row><A>second</A><B>late</B><C><D></D></C></Row></Rows></R>\r\n"},
        HeldTextCase{"ChildTextRewritten",
                     [](IQvXMLDOMDocument& AD) {
                       AD.WriteAsString(u"A", u"new");
                       return AD.GetPreviewString();
                     },
                     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><Rows><Row><A>1 &lt; 2</A><E></E><L>a\r\nb</L></Row>"
                     u"<Row><A>new</A></Row></Rows></R>"},
        HeldTextCase{"Cleared",
                     [](IQvXMLDOMDocument& AD) {
                       AD.ClearChildElements();
                       return AD.GetPreviewString();
                     },
                     u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><Rows><Row><A>1 &lt; 2</A><E></E><L>a\r\nb</L></Row>"
                     u"<Row/></Rows></R>"},
        HeldTextCase{"CopiedIntoAnotherDocument",
                     [](IQvXMLDOMDocument& AD) {
                       IPtr<IQvXMLDOMDocument> copy = NewXMLDOMDocument();
                       copy->CreateEmpty(u"C", u"");
                       copy->AppendDocument(AD.Clone());
                       copy->OpenRoot();
                       copy->OpenFirstChild();
                       copy->OpenFirstChild();
                       copy->OpenLastChild();
                       return copy->ReadAsString(u"A", u"?");
                     },
                     u"second"},
        HeldTextCase{"ReadThroughAClone",
                     [](IQvXMLDOMDocument& AD) {
                       IPtr<IQvXMLDOMDocument> reader = AD.Clone();
                       AD.AddChildElementWithText(u"B", u"after");
                       return reader->ReadAsString(u"B", u"?") + u"|" + vcl::IntToStr(reader->GetElementCount());
                     },
                     u"after|2"}),
    [](const testing::TestParamInfo<HeldTextCase>& AI) { return std::string(AI.param.Name); });

struct EncodingCase {
  int codePage;
  const char* name;
  std::string body;  // the bytes of <R a="ř">é ř €</R> in that encoding
};

class XMLDOMEncodingTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(XMLDOMEncodingTest, SavesWithoutByteOrderMarkAndCharacterReferencesForWhatThePageLacks) {
  const EncodingCase& c = GetParam();
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  doc->SetAttributeValue(u"a", u"ř");
  doc->CreateChildTextNode(u"é ř €");
  TBytes bytes;
  doc->SaveToBytes(bytes, c.codePage);
  EXPECT_EQ(Utf8Of(bytes), std::string("<?xml version=\"1.0\" encoding=\"") + c.name + "\"?>" + c.body + "\r\n");
  // And the bytes read back to the same text.
  IPtr<IQvXMLDOMDocument> back = NewXMLDOMDocument();
  back->LoadFromBytes(bytes, true);
  back->OpenRoot();
  EXPECT_EQ(back->GetElementText(), u"é ř €");
  EXPECT_EQ(back->GetAttributeValue(u"A"), u"ř");
  EXPECT_EQ(back->GetEncoding(), String(c.name, c.name + std::char_traits<char>::length(c.name)));
}

INSTANTIATE_TEST_SUITE_P(
    CodePages, XMLDOMEncodingTest,
    testing::Values(EncodingCase{65001, "UTF-8", "<R a=\"\xC5\x99\">\xC3\xA9 \xC5\x99 \xE2\x82\xAC</R>"},
                    EncodingCase{1250, "windows-1250", "<R a=\"\xF8\">\xE9 \xF8 \x80</R>"},
                    EncodingCase{1252, "windows-1252", "<R a=\"&#345;\">\xE9 &#345; \x80</R>"}));

TEST(XMLDOMDocumentTest, NamesTheCodePageCannotHoldAreRefusedInsteadOfWrittenBroken) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"Účet", u"");
  doc->SetAttributeValue(u"名", u"x");
  TBytes bytes;
  EXPECT_THROW(doc->SaveToBytes(bytes, 1250), core::QvError);
  EXPECT_THROW(doc->SaveToBytes(bytes, 1252), core::QvError);
  doc->SaveToBytes(bytes, 65001);
  IPtr<IQvXMLDOMDocument> back = NewXMLDOMDocument();
  back->LoadFromBytes(bytes, true);
  back->OpenRoot();
  EXPECT_EQ(back->GetElementName(), u"Účet");
  EXPECT_EQ(back->GetAttribute(0), u"名");
}

// A CDATA section carries a character the output page lacks as a character reference between two
// sections, so its text reads back whole; a comment or a processing instruction cannot carry
// references, so one holding such a character is refused instead of written with "?" in its place.
TEST(XMLDOMDocumentTest, SectionsCommentsAndInstructionsKeepOrRefuseWhatThePageLacks) {
  struct Case {
    int CodePage;
    std::u16string Text;
  };
  const Case cases[] = {{1252, u"\u0159"},
                        {1250, u"\U0001F600"},
                        {1252, u"a]]>\u0159\u20ACb"},
                        {1250, u"\u010D\U0001F600\u010D\n\u0159"},
                        {1252, u"\u0159]]>"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.CodePage);
    SCOPED_TRACE(vcl::StringToUtf8(c.Text));
    IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
    doc->CreateEmpty(u"R", u"");
    doc->AddCData(c.Text);
    TBytes bytes;
    doc->SaveToBytes(bytes, c.CodePage);
    const std::string saved = Utf8Of(bytes);
    EXPECT_EQ(saved.find('?', saved.find("?>") + 2), std::string::npos) << saved;
    IPtr<IQvXMLDOMDocument> back = NewXMLDOMDocument();
    back->LoadFromBytes(bytes, true);
    back->OpenRoot();
    EXPECT_EQ(back->GetElementText(), String(c.Text)) << saved;
    // The node's own data in the document's page is the same element as the document holds.
    const std::string data = Utf8Of(doc->GetElementData());
    EXPECT_NE(saved.find(data), std::string::npos) << data;

    IPtr<IQvXMLDOMDocument> commented = NewXMLDOMDocument();
    commented->CreateEmpty(u"R", u"");
    commented->AddComment(c.Text);
    EXPECT_THROW(commented->SaveToBytes(bytes, c.CodePage), core::QvError);
    commented->SaveToBytes(bytes, 65001);
    back->LoadFromBytes(bytes, true);
    back->OpenRoot();
    EXPECT_EQ(back->GetComment(), String(c.Text));

    IPtr<IQvXMLDOMDocument> instructed = NewXMLDOMDocument();
    instructed->LoadFromBytes(Bytes("<R><?pi " + vcl::StringToUtf8(c.Text) + "?></R>"), true);
    EXPECT_THROW(instructed->SaveToBytes(bytes, c.CodePage), core::QvError);
  }
}

// A document loaded in an encoding of its own is saved in that encoding again (by its name): the
// bytes read back with the values added meanwhile, or, for an encoding in which the markup itself
// is not ASCII (UTF-7, UTF-32; no reader loads those), the save is refused with nothing handed out.
TEST(XMLDOMDocumentTest, ADocumentSavedInTheEncodingItWasLoadedInReadsBackOrIsRefused) {
  struct Case {
    const char* Encoding;
    bool Written;
  };
  const Case cases[] = {{"ISO-8859-2", true}, {"US-ASCII", true}, {"koi8-r", true}, {"IBM852", true},
                        {"Shift_JIS", true},  {"gb2312", true},   {"UTF-7", false}, {"UTF-32", false}};
  const String value = u"\u017Elu\u0165 \u0416 \u20AC \u6F22 <&>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Encoding);
    IPtr<IQvXMLDOMDocument> doc =
        Load(std::string("<?xml version=\"1.0\" encoding=\"") + c.Encoding + "\"?><r a=\"x\">t</r>");
    doc->OpenRoot();
    doc->AddChildElementWithText(u"n", value);
    doc->SetAttributeValue(u"b", value);
    TBytes bytes{1, 2, 3};
    if (!c.Written) {
      try {
        doc->SaveToBytes(bytes);
        ADD_FAILURE() << "saved";
      } catch (const core::QvError& e) {
        EXPECT_EQ(e.ErrorCode(), data::kXMLWriteErrorCode);
      }
      EXPECT_EQ(bytes, TBytes({1, 2, 3}));
      continue;
    }
    doc->SaveToBytes(bytes);
    IPtr<IQvXMLDOMDocument> back = NewXMLDOMDocument();
    ASSERT_NO_THROW(back->LoadFromBytes(bytes, true)) << Utf8Of(bytes);
    back->OpenRoot();
    EXPECT_EQ(back->ReadAsString(u"n", u"?"), value);
    EXPECT_EQ(back->GetAttributeValue(u"b"), value);
    EXPECT_EQ(back->GetEncoding(), String(c.Encoding, c.Encoding + strlen(c.Encoding)));
  }
}

TEST(XMLDOMDocumentTest, SaveToStreamWithCodePageRestoresTheEncodingName) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  vcl::TMemoryStream m;
  doc->SaveToStream(m, 1200);
  EXPECT_EQ(doc->GetEncoding(), u"UTF-8");
  EXPECT_EQ(m.Size(), 2 + 2 * static_cast<int64_t>(std::u16string_view(
                                  u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><R/>\r\n").size()));
  EXPECT_THROW(doc->SaveToStream(m, 1251), vcl::EAssertionFailed);
  EXPECT_EQ(doc->GetEncoding(), u"UTF-8");
}

TEST(XMLDOMDocumentTest, EncodingTableAcceptsOnlyItsFourPages) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  EXPECT_EQ(doc->GetXMLEncodingName(1200), u"UTF-16LE");
  EXPECT_EQ(doc->GetXMLEncodingCodePage(u"WINDOWS-1250"), 1250);
  try {
    doc->GetXMLEncodingName(1251);
    FAIL();
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Not supported encoding code page by TQvXMLDOMDocument.", 0), 0u);
  }
  try {
    doc->GetXMLEncodingCodePage(u"ISO-8859-2");
    FAIL();
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Not supported encoding encoding name by TQvXMLDOMDocument.", 0), 0u);
  }
}

// ---- loading: the same tree from every input encoding ----

TEST(XMLDOMDocumentTest, EveryInputEncodingGivesTheSameTree) {
  const std::u16string text = u"<Doc><Row id=\"1\">Příliš žluťoučký</Row><Row id=\"2\">a</Row></Doc>";
  const std::u16string latin = u"<Doc><Row id=\"1\">Été à côté</Row><Row id=\"2\">a</Row></Doc>";
  struct Input {
    TBytes bytes;
    std::u16string expectedFirst;
  };
  const std::string utf8 = vcl::StringToUtf8(text);
  Input inputs[] = {
      {Bytes("<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + utf8), u"Příliš žluťoučký"},
      {Bytes("\xEF\xBB\xBF" + utf8), u"Příliš žluťoučký"},
      {Utf16LE(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?>" + text, true), u"Příliš žluťoučký"},
      {Bytes("<?xml version=\"1.0\" encoding=\"windows-1250\"?><Doc><Row id=\"1\">P\xF8\xED\x6C\x69\x9A "
             "\x9Elu\x9Dou\xE8\x6B\xFD</Row><Row id=\"2\">a</Row></Doc>"),
       u"Příliš žluťoučký"},
      {Bytes("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Doc><Row id=\"1\">\xC9t\xE9 \xE0 c\xF4t\xE9</Row>"
             "<Row id=\"2\">a</Row></Doc>"),
       u"Été à côté"},
  };
  (void)latin;
  for (const Input& in : inputs) {
    IPtr<IQvXMLDOMDocument> d = NewXMLDOMDocument();
    ASSERT_TRUE(d->LoadFromBytes(in.bytes, true));
    d->OpenRoot();
    EXPECT_EQ(d->GetElementName(), u"Doc");
    EXPECT_EQ(d->GetElementCount(), 2);
    ASSERT_TRUE(d->OpenElement(0));
    EXPECT_EQ(d->GetElementText(), in.expectedFirst);
    EXPECT_EQ(d->GetAttributeValue(u"id"), u"1");
    ASSERT_TRUE(d->NextElement());
    EXPECT_EQ(d->GetAttributeValue(u"ID"), u"2");
    EXPECT_FALSE(d->NextElement());
  }
}

TEST(XMLDOMDocumentTest, SkipWhiteSpaceDropsBlankTextNodesOnly) {
  const char* xml = "<a>\n  <b> x </b>\n  <c>   </c>\n</a>";
  IPtr<IQvXMLDOMDocument> skip = Load(xml, true);
  skip->OpenRoot();
  EXPECT_EQ(skip->GetElementCount(), 2);
  EXPECT_EQ(skip->GetElement(0), u"b");
  EXPECT_EQ(skip->ReadAsString(u"b", u""), u" x ");
  EXPECT_EQ(skip->ReadAsString(u"c", u"?"), u"");

  IPtr<IQvXMLDOMDocument> keep = Load(xml, false);
  keep->OpenRoot();
  EXPECT_EQ(keep->GetElementCount(), 5);
  EXPECT_EQ(keep->GetElement(0), u"\n  ");
  EXPECT_EQ(keep->GetElement(1), u"b");
}

// Input that does not parse raises, and the document loaded before stays, its cursor too.
TEST(XMLDOMDocumentTest, MalformedInputRaisesThePlatformError) {
  const char* bad[] = {
      "",
      "<a>",
      "<a></b>",
      "<a x=\"1\" x=\"2\"/>",
      "<a>&undefined;</a>",
      "<?xml version=\"1.0\" encoding=\"x-no-such-encoding\"?><a/>",
      "<a/><b/>",
      "\xFF\xFE<\x00",
  };
  for (const char* xml : bad) {
    IPtr<IQvXMLDOMDocument> d = NewXMLDOMDocument();
    d->LoadFromBytes(Bytes("<a><b>kept</b></a>"), true);
    ASSERT_TRUE(d->OpenElement(u"b"));
    try {
      d->LoadFromBytes(Bytes(std::string(xml, xml[0] == '\xFF' ? 4 : std::strlen(xml))), true);
      ADD_FAILURE() << xml;
    } catch (const core::QvError& e) {
      EXPECT_EQ(e.ErrorCode(), data::kXMLParseErrorCode) << xml;
      EXPECT_EQ(e.Message().rfind(u"Chyba XML parseru: ", 0), 0u) << xml;
    }
    EXPECT_EQ(d->GetElementName(), u"b") << xml;
    d->AddChildElementWithText(u"c", u"added");
    EXPECT_EQ(d->GetPreviewString(), u"<?xml version=\"1.0\"?><a><b>kept<c>added</c></b></a>") << xml;
  }
}

TEST(XMLDOMDocumentTest, EntityExpansionIsLimited) {
  std::string xml = "<!DOCTYPE l [<!ENTITY a \"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">";
  const char* prev = "a";
  std::string names[12] = {"b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l2", "m"};
  for (const std::string& n : names) {
    xml += "<!ENTITY " + n + " \"";
    for (int i = 0; i < 10; ++i) xml += std::string("&") + prev + ";";
    xml += "\">";
    prev = n.c_str();
  }
  xml += "]><l>&m;</l>";
  IPtr<IQvXMLDOMDocument> d = NewXMLDOMDocument();
  EXPECT_THROW(d->LoadFromBytes(Bytes(xml), true), core::QvError);
}

TEST(XMLDOMDocumentTest, DeepNestingLoadsWalksCopiesAndSavesWithoutRecursion) {
  constexpr int kDepth = 200000;
  std::string xml;
  xml.reserve(kDepth * 8);
  for (int i = 0; i < kDepth; ++i) xml += "<e>";
  xml += "x";
  for (int i = 0; i < kDepth; ++i) xml += "</e>";
  IPtr<IQvXMLDOMDocument> d = Load(xml);
  d->OpenRoot();
  ASSERT_TRUE(d->FindElement(u"nothing", true, 1) == false);
  IPtr<IQvXMLDOMDocument> copy = NewXMLDOMDocument();
  copy->LoadFromDocument(d, true);
  TBytes bytes;
  copy->SaveToBytes(bytes, 65001);
  EXPECT_EQ(bytes.size(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>").size() + xml.size() + 2);
}

// ---- walking ----

TEST(XMLDOMDocumentTest, FindElementCountsAcrossLevels) {
  IPtr<IQvXMLDOMDocument> d = Load("<r><A><Row n=\"1\"/></A><Row n=\"2\"/></r>");
  d->OpenRoot();
  ASSERT_TRUE(d->FindElement(u"Row", true, 2));
  EXPECT_EQ(d->GetAttributeValue(u"n"), u"2");
  d->OpenRoot();
  ASSERT_TRUE(d->FindElement(u"row", true, 1));
  EXPECT_EQ(d->GetAttributeValue(u"n"), u"1");
  d->OpenRoot();
  ASSERT_TRUE(d->FindElement(u"Row", false, 1));
  EXPECT_EQ(d->GetAttributeValue(u"n"), u"2");
  d->OpenRoot();
  EXPECT_FALSE(d->FindElement(u"Row", true, 3));
  EXPECT_EQ(d->GetElementName(), u"r");
}

TEST(XMLDOMDocumentTest, CursorMovesAndPaths) {
  IPtr<IQvXMLDOMDocument> d = Load("<r><a/><b/><a><c>t</c><!--x--></a></r>");
  d->OpenRoot();
  EXPECT_EQ(d->GetElementType(), data::xeRootElement);
  EXPECT_FALSE(d->OpenParent());
  EXPECT_EQ(d->GetElementName(), u"r");
  EXPECT_EQ(d->GetPath(), u"");
  d->OpenLastChild();
  EXPECT_EQ(d->GetElementType(), data::xeSubElement);
  EXPECT_EQ(d->GetComment(), u"x");
  d->OpenFirstChild();
  EXPECT_EQ(d->GetPath(), u"\\a[2]\\c[1]");
  d->OpenFirstChild();
  EXPECT_EQ(d->GetElementType(), data::xeText);
  EXPECT_EQ(d->GetElementText(), u"t");
  d->OpenFirstChild();  // a text node has no children: nothing changes
  EXPECT_EQ(d->GetElementType(), data::xeText);
  EXPECT_TRUE(d->OpenParent());
  EXPECT_TRUE(d->NextElement());
  EXPECT_EQ(d->GetElementType(), data::xeUnknown);
  EXPECT_FALSE(d->NextElement());
  EXPECT_TRUE(d->PreviousElement());
  EXPECT_EQ(d->GetElementName(), u"c");
  EXPECT_FALSE(d->OpenElement(5));
  EXPECT_FALSE(d->OpenElement(u"zz"));
}

TEST(XMLDOMDocumentTest, IndexesBeforeTheFirstOrPastTheLastAnswerNothingAndLeaveTheCursor) {
  IPtr<IQvXMLDOMDocument> d = Load("<r a=\"1\" b=\"2\"><x>t</x><y/></r>");
  d->OpenRoot();
  for (const vcl::Integer index : {-1, -1000, 2, 1000}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(d->GetElement(index), u"");
    EXPECT_FALSE(d->OpenElement(index));
    EXPECT_EQ(d->GetElementName(), u"r");
  }
  for (const vcl::Integer index : {-1, 2})
    EXPECT_EQ(d->GetAttribute(index), u"") << index;
  // A negative position finds nothing at any depth; position 0 is the first node visited.
  EXPECT_FALSE(d->FindElement(u"x", true, -1));
  EXPECT_EQ(d->GetElementName(), u"r");
  EXPECT_TRUE(d->FindElement(u"none", true, 0));
  EXPECT_EQ(d->GetElementName(), u"x");
}

TEST(XMLDOMDocumentTest, TypedReadsAndWrites) {
  IPtr<IQvXMLDOMDocument> d = Load(
      "<r><Amount>12.5</Amount><Bad>abc</Bad><Int>42</Int><Date>20240229</Date><Short>2024022</Short>"
      "<Flag>a</Flag><Comma>1,25</Comma></r>");
  d->OpenRoot();
  EXPECT_DOUBLE_EQ(d->ReadAsFloat(u"Amount", 7), 12.5);
  EXPECT_DOUBLE_EQ(d->ReadAsFloat(u"Comma", 7), 1.25);
  EXPECT_DOUBLE_EQ(d->ReadAsFloat(u"Missing", 7), 7);
  EXPECT_DOUBLE_EQ(d->ReadAsFloat(u"Bad", 7), 0);
  EXPECT_EQ(d->ReadAsInteger(u"Int", 1), 42);
  EXPECT_EQ(d->ReadAsInteger(u"Bad", 1), 0);
  EXPECT_EQ(d->ReadAsInteger(u"Missing", 1), 1);
  EXPECT_DOUBLE_EQ(d->ReadAsDateTime(u"Date", 5), 45351.0);
  EXPECT_DOUBLE_EQ(d->ReadAsDateTime(u"Short", 5), 0.0);
  EXPECT_TRUE(d->ReadAsBoolean(u"Flag", false));
  EXPECT_FALSE(d->ReadAsBoolean(u"Int", true));
  EXPECT_TRUE(d->ReadAsBoolean(u"Missing", true));

  d->WriteAsInteger(u"int", 7);
  d->WriteAsFloat(u"Amount", 1.5);
  d->WriteAsDate(u"Date", 0);
  d->WriteAsString(u"Missing", u"x");  // nothing is created
  EXPECT_EQ(d->ReadAsString(u"Int", u""), u"7");
  EXPECT_EQ(d->ReadAsString(u"Amount", u""), u"1,5");
  EXPECT_EQ(d->ReadAsString(u"Date", u"?"), u"");
  EXPECT_EQ(d->ReadAsString(u"Missing", u"none"), u"none");
}

// A value written into an element that holds nothing (as an empty value is loaded back) is kept and
// saved; an element that holds other elements but no text is left as it is.
TEST(XMLDOMDocumentTest, AValueWrittenIntoAnEmptyElementIsKept) {
  IPtr<IQvXMLDOMDocument> d = Load("<r><a/><b></b><c>1</c><d><x/></d><Date/></r>");
  d->OpenRoot();
  d->WriteAsString(u"a", u"v");
  d->WriteAsInteger(u"b", 5);
  d->WriteAsString(u"c", u"2");
  d->WriteAsString(u"d", u"t");
  d->WriteAsDate(u"Date", 45351.0);
  EXPECT_EQ(d->ReadAsString(u"a", u"?"), u"v");
  EXPECT_EQ(d->ReadAsInteger(u"b", 0), 5);
  EXPECT_DOUBLE_EQ(d->ReadAsDateTime(u"Date", 0), 45351.0);
  TBytes saved;
  d->SaveToBytes(saved, 65001);
  EXPECT_EQ(Utf8Of(saved),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a>v</a><b>5</b><c>2</c><d><x/></d>"
            "<Date>20240229</Date></r>\r\n");
}

TEST(XMLDOMDocumentTest, TextsHeldInOnePieceAreReadWithoutACopy) {
  IPtr<IQvXMLDOMDocument> d = Load(
      "<r><One>abc</One><Empty/><Ent>x &amp; y &#x10D;</Ent><Cd><![CDATA[<z>]]></Cd><Sub>t<x/></Sub>"
      "<Mixed>a<![CDATA[b]]>c</Mixed><!--note--></r>");
  d->OpenRoot();
  struct Case {
    const char16_t* name;
    bool view;            // the text is one piece
    const char16_t* text;  // as ReadElement reads it
  } const cases[] = {
      {u"one", true, u"abc"},    // names ignore ASCII case
      {u"Empty", true, u""},
      {u"Ent", true, u"x & y č"},  // parsed in several pieces, held as one text
      {u"Cd", true, u"<z>"},
      {u"Sub", true, u"t"},
      {u"Mixed", false, u"abc"},
      {u"#comment", true, u"note"},
      {u"Missing", false, u""},
  };
  for (const Case& c : cases) {
    vcl::StringView view = u"stale";
    EXPECT_EQ(d->ReadElementView(c.name, view), c.view) << vcl::StringToUtf8(c.name);
    String copy;
    d->ReadElement(c.name, copy);
    EXPECT_EQ(copy, c.text) << vcl::StringToUtf8(c.name);
    EXPECT_EQ(view, c.view ? vcl::StringView(c.text) : vcl::StringView()) << vcl::StringToUtf8(c.name);
  }
}

// ---- values rewritten, UTF-16 written in pieces ----

TEST(XMLDOMDocumentTest, ValuesRewrittenKeepTheirNeighbours) {
  IPtr<IQvXMLDOMDocument> d = Load("<r><a>1</a><b>2</b></r>");
  d->OpenRoot();
  const std::u16string longText(3000, u'ž');
  // Short to long to short again, attributes and text alike; the neighbours stay as they were.
  const std::u16string values[] = {u"x", longText, u"", u"yy", longText + u"!", u"z"};
  for (const std::u16string& v : values) {
    d->WriteAsString(u"a", v);
    d->SetAttributeValue(u"k", v);
    EXPECT_EQ(d->ReadAsString(u"a", u"?"), v);
    EXPECT_EQ(d->GetAttributeValue(u"k"), v);
    EXPECT_EQ(d->ReadAsString(u"b", u"?"), u"2");
  }
  // A value set to itself (through the tree's own view of it) stays.
  vcl::IPtr<data::IQRLXMLDocument> doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
  data::TQvDOMNode* t = doc->CreateNode(data::TEXT_NODE, {}, u"same text");
  doc->SetText(t, t->NodeValue());
  EXPECT_EQ(t->NodeValue(), u"same text");
}

TEST(XMLDOMDocumentTest, ADocumentRewrittenManyTimesSavesLikeOneWrittenOnce) {
  // The texts and elements replaced on the way stay counted for the output's size, which must
  // neither change what is written nor leave the bytes holding the room of everything replaced.
  IPtr<IQvXMLDOMDocument> edited = NewXMLDOMDocument();
  edited->CreateEmpty(u"r", u"");
  for (int i = 0; i < 2000; ++i) {
    edited->ClearChildElements();
    edited->AddChildElementWithText(u"a", std::u16string(500, static_cast<char16_t>(u'a' + i % 26)));
    edited->CreateChildTextNode(u"t & <" + std::u16string(300, u'x'));
    edited->OpenParent();
  }
  IPtr<IQvXMLDOMDocument> once = NewXMLDOMDocument();
  once->CreateEmpty(u"r", u"");
  once->AddChildElementWithText(u"a", std::u16string(500, static_cast<char16_t>(u'a' + 1999 % 26)));
  once->CreateChildTextNode(u"t & <" + std::u16string(300, u'x'));
  once->OpenParent();
  for (const vcl::Integer cp : {1200, 65001}) {
    TBytes a, b;
    edited->SaveToBytes(a, cp);
    once->SaveToBytes(b, cp);
    EXPECT_EQ(a, b) << cp;
    EXPECT_LE(a.capacity(), a.size() + a.size() / 8 + 65536) << cp;
    vcl::TMemoryStream m;
    edited->SaveToStream(m, cp);
    EXPECT_EQ(TBytes(static_cast<const uint8_t*>(m.Memory()), static_cast<const uint8_t*>(m.Memory()) + m.Size()), b);
    EXPECT_LE(m.Capacity(), m.Size() + 65536) << cp;
  }
}

TEST(XMLDOMDocumentTest, AttributesKeepTheirOrderWhenMovedAddedAndCopied) {
  vcl::IPtr<data::IQRLXMLDocument> doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
  data::TQvDOMNode* e1 = doc->CreateNode(data::ELEMENT_NODE, u"e1", {});
  data::TQvDOMNode* e2 = doc->CreateNode(data::ELEMENT_NODE, u"e2", {});
  const auto add = [&](data::TQvDOMNode* AE, const char16_t* AName) {
    data::TQvDOMNode* a = doc->CreateNode(data::ATTRIBUTE_NODE, AName, u"v");
    doc->AddAttributeNode(AE, a);
    return a;
  };
  const auto names = [](const data::TQvDOMNode* AE) {
    std::u16string s;
    for (const data::TQvDOMNode* a = AE->FirstAttribute(); a; a = a->NextSibling()) s += a->NodeName();
    std::u16string back;
    const data::TQvDOMNode* last = AE->FirstAttribute();
    while (last && last->NextSibling()) last = last->NextSibling();
    for (const data::TQvDOMNode* a = last; a; a = a->PreviousSibling()) back.insert(0, a->NodeName());
    EXPECT_EQ(s, back);
    return s;
  };
  add(e1, u"a");
  add(e1, u"b");
  data::TQvDOMNode* c = add(e1, u"c");
  doc->AddAttributeNode(e2, c);  // moved: the last attribute added now ends another element's chain
  add(e1, u"d");
  add(e2, u"e");
  add(e1, u"f");
  doc->AddAttributeNode(e1, c);  // and back, to the end
  EXPECT_EQ(names(e1), u"abdfc");
  EXPECT_EQ(names(e2), u"e");
  EXPECT_EQ(e1->AttributeCount(), 5);
  EXPECT_EQ(e1->AttributeAt(4), c);
  EXPECT_EQ(e1->AttributeAt(5), nullptr);

  // An element with many attributes is copied whole, in order.
  std::string xml = "<r><e";
  for (int i = 0; i < 20000; ++i) xml += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  xml += "/></r>";
  IPtr<IQvXMLDOMDocument> source = Load(xml);
  source->OpenRoot();
  ASSERT_TRUE(source->OpenElement(u"e"));
  IPtr<IQvXMLDOMDocument> copy = NewXMLDOMDocument();
  copy->LoadFromDocument(source, true);
  copy->OpenRoot();
  ASSERT_EQ(copy->GetAttributeCount(), 20000);
  EXPECT_EQ(copy->GetAttribute(0), u"a0");
  EXPECT_EQ(copy->GetAttribute(19999), u"a19999");
  EXPECT_EQ(copy->GetAttributeValue(u"a12345"), u"12345");
}

// An element's attributes and every other node's value share their room in the node: each node
// answers only for what it holds, whichever way it was made.
TEST(XMLDOMDocumentTest, ElementsHoldAttributesAndOtherNodesValues) {
  struct Row {
    const char16_t* Name;
    const char16_t* Value;
    const char16_t* Attributes;  // names in order
  };
  static const Row kRows[] = {
      {u"r", u"", u"a"},       {u"#text", u"t", u""},  {u"e", u"", u"b c"},       {u"#comment", u"m", u""},
      {u"pi", u"d", u""},      {u"#cdata-section", u"x", u""}, {u"h", u"", u"k"}, {u"#text", u"held", u""},
      {u"z", u"", u""},        {u"#text", u"y", u""},
  };
  vcl::IPtr<data::IQRLXMLDocument> doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
  const std::string xml = "<r a=\"1\">t<e b=\"2\" c=\"3\"/><!--m--><?pi d?><![CDATA[x]]></r>";
  doc->LoadFromBytes(reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
  data::TQvDOMNode* root = doc->DocumentElement();
  ASSERT_NE(root, nullptr);
  // A held text, then an attribute for its element; an element made with a value keeps none.
  doc->AppendElementWithText(root, u"h", u"held");
  data::TQvDOMNode* h = root->LastChild();
  doc->AddAttributeNode(h, doc->CreateNode(data::ATTRIBUTE_NODE, u"k", u"v"));
  data::TQvDOMNode* z = doc->CreateNode(data::ELEMENT_NODE, u"z", u"lost");
  doc->AppendChild(root, z);
  doc->SetText(z, u"y");

  std::vector<const data::TQvDOMNode*> nodes;
  for (const data::TQvDOMNode* n = doc->DocumentElement(); n;) {
    nodes.push_back(n);
    if (n->FirstChild()) { n = n->FirstChild(); continue; }
    while (n && !n->NextSibling() && n != root) n = n->ParentNode();
    n = n && n != root ? n->NextSibling() : nullptr;
  }
  ASSERT_EQ(nodes.size(), std::size(kRows));
  for (size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(nodes[i]->NodeName(), kRows[i].Name);
    EXPECT_EQ(nodes[i]->NodeValue(), vcl::StringView(kRows[i].Value));
    std::u16string names;
    for (const data::TQvDOMNode* a = nodes[i]->FirstAttribute(); a; a = a->NextSibling())
      names += (names.empty() ? u"" : u" ") + std::u16string(a->NodeName());
    EXPECT_EQ(names, kRows[i].Attributes);
  }
  const String text = doc->GetXMLText();
  EXPECT_NE(vcl::StringView(text).find(u"<h k=\"v\">held</h><z>y</z></r>"), vcl::StringView::npos)
      << vcl::StringToUtf8(text);
}

// Nodes link by numbers within their own document: two documents built in turn, over many pages of
// nodes, with nodes moved across pages and removed, keep every link and name their own.
TEST(XMLDOMDocumentTest, NodesOfManyPagesKeepTheirLinksAndNames) {
  constexpr int kCount = 7000;  // a few pages of nodes
  vcl::IPtr<data::IQRLXMLDocument> docs[2] = {data::QRLXmlFunc::NewXmlDocument(u"1.0"),
                                              data::QRLXmlFunc::NewXmlDocument(u"1.0")};
  data::TQvDOMNode* roots[2];
  for (int d = 0; d < 2; ++d) {
    roots[d] = docs[d]->CreateNode(data::ELEMENT_NODE, d ? u"second" : u"first", {});
    docs[d]->SetDocumentElement(roots[d]);
  }
  for (int i = 0; i < kCount; ++i)
    for (int d = 0; d < 2; ++d)
      docs[d]->AppendElementWithText(roots[d], d ? u"b" : u"a", vcl::IntToStr(i));
  // The first child goes to the end, the last under the first, a middle one away.
  data::IQRLXMLDocument& doc = *docs[0];
  data::TQvDOMNode* root = doc.DocumentElement();
  doc.AppendChild(root, root->FirstChild());
  data::TQvDOMNode* last = root->LastChild();
  doc.AppendChild(root->FirstChild(), last->PreviousSibling());
  doc.RemoveChild(root, root->ChildAt(3000));
  std::vector<std::u16string> forward, backward;
  for (const data::TQvDOMNode* c = root->FirstChild(); c; c = c->NextSibling()) {
    EXPECT_EQ(c->ParentNode(), root);
    forward.push_back(doc.GetText(c));
  }
  for (const data::TQvDOMNode* c = root->LastChild(); c; c = c->PreviousSibling()) backward.push_back(doc.GetText(c));
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(forward, backward);
  ASSERT_EQ(forward.size(), size_t(kCount - 2));
  EXPECT_EQ(root->ChildCount(), kCount - 2);
  EXPECT_EQ(forward.front(), u"1");
  EXPECT_EQ(forward[2999], u"3000");
  EXPECT_EQ(forward[3000], u"3002");
  EXPECT_EQ(forward.back(), u"0");
  const data::TQvDOMNode* moved = root->FirstChild()->LastChild();
  EXPECT_EQ(moved->NodeName(), u"a");
  EXPECT_EQ(moved->ParentNode(), root->FirstChild());
  EXPECT_EQ(doc.GetText(moved), u"6999");
  // The other document kept its own.
  const data::TQvDOMNode* other = docs[1]->DocumentElement();
  EXPECT_EQ(other->NodeName(), u"second");
  EXPECT_EQ(other->ChildCount(), kCount);
  EXPECT_EQ(other->LastChild()->NodeName(), u"b");
  EXPECT_EQ(docs[1]->GetText(other->LastChild()), vcl::IntToStr(kCount - 1));
}

TEST(XMLDOMDocumentTest, Utf16GoesToBytesStreamsAndFilesAlike) {
  // Escapes, attributes, a comment, CDATA, a text longer than the writer's pieces and escapes that
  // make the document far longer than its texts (the room taken ahead grows).
  std::string amps;
  std::u16string ampsOut;
  for (int i = 0; i < 20000; ++i) {
    amps += "&amp;";
    ampsOut += u"&amp;";
  }
  std::string xml = "<r a=\"x&amp;y\"><t>&lt;&amp;&gt; \"q\"</t><!--c--><![CDATA[d]]><big>";
  xml += std::string(70000, 'b') + "</big><e>" + amps + "</e></r>";
  std::u16string text = u"<r a=\"x&amp;y\"><t>&lt;&amp;&gt; \"q\"</t><!--c--><![CDATA[d]]><big>";
  text += std::u16string(70000, u'b') + u"</big><e>" + ampsOut + u"</e></r>\r\n";
  const struct {
    const char16_t* name;
    bool little;
  } cases[] = {{u"UTF-16LE", true}, {u"UTF-16BE", false}};
  for (const auto& c : cases) {
    IPtr<IQvXMLDOMDocument> d = Load(xml);
    d->SetEncoding(c.name);
    std::u16string all = u"<?xml version=\"1.0\" encoding=\"" + std::u16string(c.name) + u"\"?>" + text;
    TBytes expected = Utf16LE(all, true);
    if (!c.little)
      for (size_t i = 0; i < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    TBytes bytes;
    d->SaveToBytes(bytes);
    EXPECT_EQ(bytes, expected) << vcl::StringToUtf8(c.name);
    // A memory stream takes the bytes at its position (even, odd, inside what it holds) and keeps
    // what lies before and after them.
    const struct {
      int64_t before, after;
    } streams[] = {{4, 0}, {5, 0}, {4, 10}, {0, 0}};
    for (const auto& st : streams) {
      SCOPED_TRACE(st.before * 100 + st.after);
      vcl::TMemoryStream m;
      const TBytes fill(static_cast<size_t>(st.before) + expected.size() * (st.after ? 1 : 0) + st.after, '#');
      if (!fill.empty()) m.WriteBuffer(fill.data(), static_cast<int64_t>(fill.size()));
      m.SetPosition(st.before);
      d->SaveToStream(m);
      const auto* p = static_cast<const uint8_t*>(m.Memory());
      ASSERT_EQ(m.Size(), static_cast<int64_t>(fill.size() > expected.size() ? fill.size() : st.before + expected.size()));
      EXPECT_EQ(TBytes(p, p + st.before), TBytes(static_cast<size_t>(st.before), '#'));
      EXPECT_EQ(TBytes(p + st.before, p + st.before + expected.size()), expected);
      EXPECT_EQ(TBytes(p + st.before + expected.size(), p + m.Size()), TBytes(static_cast<size_t>(st.after), '#'));
      EXPECT_EQ(m.Position(), st.before + static_cast<int64_t>(expected.size()));
    }
    const std::string path = testing::TempDir() + "xmldom_utf16_test.xml";
    d->SaveToFile(String(path.begin(), path.end()));
    vcl::TMemoryStream f;
    f.LoadFromFile(String(path.begin(), path.end()));
    EXPECT_EQ(TBytes(static_cast<const uint8_t*>(f.Memory()), static_cast<const uint8_t*>(f.Memory()) + f.Size()),
              expected);
  }
}

// ---- building ----

TEST(XMLDOMDocumentTest, AttributeValuesAreEscapedOnceByTheWriter) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  doc->SetAttributeValue(u"v", u"a&b \"q\" <x>");
  doc->SetAttributeValue(u"V", u"A&B");  // replaces the value of the same name
  EXPECT_EQ(doc->GetAttributeValue(u"v"), u"A&B");
  EXPECT_EQ(doc->GetAttributeCount(), 1);
  TBytes bytes;
  doc->SaveToBytes(bytes, 65001);
  EXPECT_EQ(Utf8Of(bytes), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><R v=\"A&amp;B\"/>\r\n");
  IPtr<IQvXMLDOMDocument> back = NewXMLDOMDocument();
  back->LoadFromBytes(bytes, true);
  back->OpenRoot();
  EXPECT_EQ(back->GetAttributeValue(u"v"), u"A&B");
}

// Every unit the writer stops at, and its neighbours that it must copy as they are, in a text held
// by its element, a text node and an attribute; written into a memory stream in place, to bytes and
// to UTF-8 alike.
TEST(XMLDOMDocumentTest, TextsAndAttributesEscapeExactlyTheirSpecialUnits) {
  struct Row {
    std::u16string_view value, text, attribute;
  } rows[] = {
      {u"0123456789.-+ /%", u"0123456789.-+ /%", u"0123456789.-+ /%"},
      {u"a&b'c", u"a&amp;b'c", u"a&amp;b'c"},
      {u"<=>?;", u"&lt;=&gt;?;", u"&lt;=&gt;?;"},
      {u"\"#!", u"\"#!", u"&quot;#!"},
      {u"a\tb\rc", u"a\tb\rc", u"a&#9;b&#13;c"},
      {u"a\nb\r\nc", u"a\r\nb\r\nc", u"a&#10;b&#13;&#10;c"},
      {u"Kč 100 000,00 & více", u"Kč 100 000,00 &amp; více", u"Kč 100 000,00 &amp; více"},
  };
  for (const Row& r : rows) {
    IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
    doc->CreateEmpty(u"Rows", u"");
    doc->SetAttributeValue(u"v", String(r.value));
    doc->AddChildElementWithText(u"Held", r.value);
    doc->CreateChildElement(u"Node");
    doc->CreateChildTextNode(String(r.value));
    const std::u16string body = u"<Rows v=\"" + std::u16string(r.attribute) + u"\"><Held>" + std::u16string(r.text) +
                                u"</Held><Node>" + std::u16string(r.text) + u"</Node></Rows>\r\n";
    const TBytes expected = Utf16LE(u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>" + body, true);
    vcl::TMemoryStream m;
    doc->SaveToStream(m, 1200);
    EXPECT_EQ(TBytes(static_cast<const uint8_t*>(m.Memory()), static_cast<const uint8_t*>(m.Memory()) + m.Size()),
              expected)
        << vcl::StringToUtf8(String(r.value));
    TBytes bytes;
    doc->SaveToBytes(bytes, 1200);
    EXPECT_EQ(bytes, expected) << vcl::StringToUtf8(String(r.value));
    doc->SaveToBytes(bytes, 65001);
    EXPECT_EQ(Utf8Of(bytes), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + vcl::StringToUtf8(body))
        << vcl::StringToUtf8(String(r.value));
  }
}

// The writer tests eight units at once and copies a held text while it tests it: each special unit
// (or pair) at every place of texts of 1 to 40 units, so at the start, the end and both sides of
// every block boundary, in a held text, a text node and an attribute; written into a memory stream
// in place and to bytes with every character held (UTF-16), and to bytes in a code page that holds
// only some (the writer then also stops at every unit from 0x80 on).
TEST(XMLDOMDocumentTest, EscapesAtEveryPlaceOfTheBlocksTheWriterTests) {
  struct Row {
    std::u16string_view value, text, attribute;
    int codePage;
  } rows[] = {
      {u"&", u"&amp;", u"&amp;", 1200},
      {u"<", u"&lt;", u"&lt;", 1200},
      {u">", u"&gt;", u"&gt;", 1200},
      {u"\n", u"\r\n", u"&#10;", 1200},
      {u"\r\n", u"\r\n", u"&#13;&#10;", 1200},
      {u"\n\n", u"\r\n\r\n", u"&#10;&#10;", 1200},
      {u"\"", u"\"", u"&quot;", 1200},
      {u"\t", u"\t", u"&#9;", 1200},
      {u"&&", u"&amp;&amp;", u"&amp;&amp;", 1200},
      {u"\r", u"\r", u"&#13;", 1200},
      {u"\u00E9\uFFFD", u"\u00E9\uFFFD", u"\u00E9\uFFFD", 1200},
      {u"\uD7FF\uE000", u"\uD7FF\uE000", u"\uD7FF\uE000", 1200},
      {u"\U0001F600", u"\U0001F600", u"\U0001F600", 1200},
      {u"&", u"&amp;", u"&amp;", 1250},
      {u"\u00E9", u"\u00E9", u"\u00E9", 1250},
      {u"\u2192", u"&#8594;", u"&#8594;", 1250},
      {u"\U0001F600", u"&#128512;", u"&#128512;", 1250},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(vcl::StringToUtf8(String(r.value)) + " " + std::to_string(r.codePage));
    IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
    doc->CreateEmpty(u"R", u"");
    // The elements with a text node and an attribute first: the cursor's moves make the held texts
    // that came before them text nodes; those appended last stay held until the document is saved.
    std::u16string body = u"<R>", held;
    for (int pass = 0; pass < 2; ++pass) {
      for (size_t length = r.value.size(); length <= 40; ++length) {
        for (size_t at = 0; at + r.value.size() <= length; ++at) {
          const std::u16string before(at, u'x'), after(length - at - r.value.size(), u'y');
          const String value = before + std::u16string(r.value) + after;
          const std::u16string text = before + std::u16string(r.text) + after;
          if (pass == 0) {
            doc->CreateChildElement(u"N");
            doc->SetAttributeValue(u"a", value);
            doc->CreateChildTextNode(value);  // the cursor goes to the text node
            doc->OpenParent();
            doc->OpenParent();
            body += u"<N a=\"" + before + std::u16string(r.attribute) + after + u"\">" + text + u"</N>";
          } else {
            doc->AddChildElementWithText(u"H", value);
            body += u"<H>" + text + u"</H>";
          }
        }
      }
    }
    body += u"</R>\r\n";
    if (r.codePage == 1200) {
      const TBytes expected = Utf16LE(u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>" + body, true);
      vcl::TMemoryStream m;
      doc->SaveToStream(m, 1200);
      EXPECT_EQ(TBytes(static_cast<const uint8_t*>(m.Memory()), static_cast<const uint8_t*>(m.Memory()) + m.Size()),
                expected);
      TBytes bytes;
      doc->SaveToBytes(bytes, 1200);
      EXPECT_EQ(bytes, expected);
    } else {
      const TBytes expected =
          vcl::TEncoding::Shared(1250).GetBytes(u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + body);
      TBytes bytes;
      doc->SaveToBytes(bytes, 1250);
      EXPECT_EQ(bytes, expected);
    }
  }
}

/// Every unit an XML 1.0 document cannot carry, each in a text of its own, and texts whose
/// surrogates stand in the wrong order or alone.
std::vector<std::u16string> NonXmlTexts() {
  std::vector<std::u16string> texts;
  for (char16_t c = 0; c < 0x20; ++c)
    if (c != u'\t' && c != u'\n' && c != u'\r') texts.push_back(u"x" + std::u16string(1, c) + u"y");
  for (char16_t c : {u'\xD800', u'\xDBFF', u'\xDC00', u'\xDFFF', u'\xFFFE', u'\xFFFF'})
    texts.push_back(u"x" + std::u16string(1, c) + u"y");
  texts.push_back(u"x\xDC00\xD800y");  // a low one before a high one
  texts.push_back(u"x\xD800");         // a high one at the end
  texts.push_back(u"\xDC00x");         // a low one at the start
  texts.push_back(u"0123456789abcdef\x1B[31m0123456789");
  return texts;
}

TEST(XMLDOMDocumentTest, CharactersXmlCannotCarryAreRefusedWhereverTheyStandAndHoweverItIsWritten) {
  const std::pair<const char*, std::function<void(IQvXMLDOMDocument&, const String&)>> places[] = {
      {"held text", [](IQvXMLDOMDocument& AD, const String& AV) { AD.AddChildElementWithText(u"H", AV); }},
      {"text node",
       [](IQvXMLDOMDocument& AD, const String& AV) {
         AD.CreateChildElement(u"N");
         AD.CreateChildTextNode(AV);
       }},
      {"attribute",
       [](IQvXMLDOMDocument& AD, const String& AV) {
         AD.CreateChildElement(u"N");
         AD.SetAttributeValue(u"a", AV);
       }},
      {"comment", [](IQvXMLDOMDocument& AD, const String& AV) { AD.AddComment(AV); }},
      {"CDATA", [](IQvXMLDOMDocument& AD, const String& AV) { AD.AddCData(AV); }},
  };
  const std::pair<const char*, std::function<void(IQvXMLDOMDocument&)>> writes[] = {
      {"UTF-16 in place",
       [](IQvXMLDOMDocument& AD) {
         vcl::TMemoryStream m;
         AD.SaveToStream(m, 1200);
       }},
      {"UTF-16 bytes",
       [](IQvXMLDOMDocument& AD) {
         TBytes b;
         AD.SaveToBytes(b, 1200);
       }},
      {"UTF-8 bytes",
       [](IQvXMLDOMDocument& AD) {
         TBytes b;
         AD.SaveToBytes(b, 65001);
       }},
      {"windows-1250 bytes",
       [](IQvXMLDOMDocument& AD) {
         TBytes b;
         AD.SaveToBytes(b, 1250);
       }},
  };
  for (const std::u16string& text : NonXmlTexts()) {
    size_t bad = 0;
    while (!data::IsNonXmlUnit(text, bad)) ++bad;
    const std::string unit = "U+" + vcl::StringToUtf8(vcl::IntToHex(text[bad], 4));
    for (const auto& [place, put] : places) {
      for (const auto& [write, save] : writes) {
        SCOPED_TRACE(unit + " in " + place + ", " + write);
        IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
        doc->CreateEmpty(u"R", u"");
        put(*doc, text);
        try {
          save(*doc);
          ADD_FAILURE() << "written";
        } catch (const core::QvError& e) {
          EXPECT_EQ(e.ErrorCode(), data::kXMLWriteErrorCode);
          EXPECT_EQ(vcl::StringToUtf8(e.Message()), "Znak " + unit + " nelze zapsat do dokumentu XML.");
        }
      }
    }
  }
  // What XML can carry still goes through, and reads back.
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  const String fine = u"\t\u00E9\uD7FF\uE000\uFFFD\U0001F600\U0010FFFF";
  doc->AddChildElementWithText(u"H", fine);
  TBytes bytes;
  doc->SaveToBytes(bytes, 65001);
  IPtr<IQvXMLDOMDocument> back = NewXMLDOMDocument();
  ASSERT_TRUE(back->LoadFromBytes(bytes, false));
  String text;
  ASSERT_TRUE(back->ReadElement(u"H", text));
  EXPECT_EQ(text, fine);
}

// Escapes make a document longer than the room the writer takes ahead from its count: runs of "&"
// and plain units of every length, so that the room runs out at every place of a held text (before
// it, inside it, in its end tag) and is grown there.
// A stream that is not in memory: it keeps each piece written and refuses to take more than
// FLimit bytes in all (a full disk).
class TPiecesStream : public vcl::TStream {
 public:
  explicit TPiecesStream(size_t ALimit = SIZE_MAX) : FLimit(ALimit) {}
  vcl::Integer Read(void*, vcl::Integer) override { return 0; }
  vcl::Integer Write(const void* ABuffer, vcl::Integer ACount) override {
    if (ACount <= 0 || Bytes.size() + static_cast<size_t>(ACount) > FLimit) return 0;
    const auto* p = static_cast<const uint8_t*>(ABuffer);
    Bytes.insert(Bytes.end(), p, p + ACount);
    Pieces.push_back(static_cast<size_t>(ACount));
    return ACount;
  }
  vcl::Int64 Seek(vcl::Int64, vcl::TSeekOrigin) override { return static_cast<vcl::Int64>(Bytes.size()); }
  TBytes Bytes;
  std::vector<size_t> Pieces;

 private:
  size_t FLimit;
};

// A fill that replaces the document's tree (a load, CreateEmpty) or lets go of the document object
// writes the tree it began with to its end, into a stream in memory or not; the object then holds
// its new tree.
TEST(XMLDOMDocumentTest, AFillReplacingTheTreeOrDroppingTheDocumentWritesTheTreeItBeganWith) {
  static const struct {
    const char* name;
    void (*change)(IPtr<IQvXMLDOMDocument>&);
    const char16_t* root;  // of the tree held afterwards; null: the object is gone
  } rows[] = {
      {"loads", [](IPtr<IQvXMLDOMDocument>& AD) { AD->LoadFromBytes(Bytes("<New/>"), true); }, u"New"},
      {"creates an empty tree", [](IPtr<IQvXMLDOMDocument>& AD) { AD->CreateEmpty(u"New", u""); }, u"New"},
      {"drops the document", [](IPtr<IQvXMLDOMDocument>& AD) { AD = nullptr; }, nullptr},
  };
  const auto build = [] {
    IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
    doc->CreateEmpty(u"Root", u"");
    doc->AddChildElementWithText(u"Head", u"h");
    doc->CreateChildElement(u"Rows");
    return doc;
  };
  TBytes expected;
  build()->SaveToBytes(expected, 65001);
  for (const auto& row : rows) {
    for (const bool inMemory : {false, true}) {
      SCOPED_TRACE(std::string(row.name) + (inMemory ? ", in memory" : ", not in memory"));
      IPtr<IQvXMLDOMDocument> doc = build();
      TPiecesStream pieces;
      vcl::TMemoryStream memory;
      vcl::TStream& out = inMemory ? static_cast<vcl::TStream&>(memory) : pieces;
      doc->SaveToStreamFilling(out, 65001, [&] { row.change(doc); });
      const TBytes written = inMemory ? TBytes(static_cast<const uint8_t*>(memory.Memory()),
                                               static_cast<const uint8_t*>(memory.Memory()) + memory.Size())
                                      : pieces.Bytes;
      EXPECT_EQ(written, expected);
      ASSERT_EQ(doc == nullptr, row.root == nullptr);
      if (!doc) continue;
      doc->OpenRoot();
      EXPECT_EQ(doc->GetElementName(), row.root);
    }
  }
}

// A load from the caller's stream whose reads let go of the document object (its last reference)
// finishes on the object all the same: it goes once the load is done, and a load that fails leaves
// nothing behind either.
TEST(XMLDOMDocumentTest, AStreamLettingGoOfTheDocumentWhileItLoadsLeavesNothingFreedInUse) {
  // Reads the bytes it holds; its first read calls OnRead.
  class TCallingStream : public vcl::TStream {
   public:
    explicit TCallingStream(TBytes ABytes) : FBytes(std::move(ABytes)) {}
    std::function<void()> OnRead;
    vcl::Integer Read(void* ABuffer, vcl::Integer ACount) override {
      if (OnRead) std::exchange(OnRead, nullptr)();
      const size_t n = std::min(static_cast<size_t>(ACount), FBytes.size() - FAt);
      std::copy_n(FBytes.data() + FAt, n, static_cast<uint8_t*>(ABuffer));
      FAt += n;
      return static_cast<vcl::Integer>(n);
    }
    vcl::Integer Write(const void*, vcl::Integer) override { return 0; }
    vcl::Int64 Seek(vcl::Int64 AOffset, vcl::TSeekOrigin AOrigin) override {
      const vcl::Int64 base = AOrigin == vcl::soBeginning ? 0
                              : AOrigin == vcl::soCurrent ? static_cast<vcl::Int64>(FAt)
                                                          : static_cast<vcl::Int64>(FBytes.size());
      FAt = static_cast<size_t>(
          std::clamp<vcl::Int64>(base + AOffset, 0, static_cast<vcl::Int64>(FBytes.size())));
      return static_cast<vcl::Int64>(FAt);
    }

   private:
    TBytes FBytes;
    size_t FAt = 0;
  };
  for (const char* input : {"<New><A/></New>", "<New><A></New>"}) {
    SCOPED_TRACE(input);
    IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
    doc->CreateEmpty(u"Old", u"");
    IQvXMLDOMDocument* const loading = doc.get();
    TCallingStream stream(Bytes(input));
    stream.OnRead = [&] { doc = nullptr; };
    try {
      EXPECT_TRUE(loading->LoadFromStream(stream, true));
    } catch (const vcl::Exception&) {
    }
    EXPECT_EQ(doc, nullptr);
  }
}

TEST(XMLDOMDocumentTest, AnyOtherStreamGetsTheBytesOfAMemoryStreamInBoundedPieces) {
  // Held rows of several shapes with escapes, an element holding a text longer than a piece, and
  // a document several pieces long.
  std::mt19937 random(59);
  const auto pick = [&](size_t AN) { return static_cast<size_t>(random() % AN); };
  vcl::IPtr<data::IQRLXMLDocument> doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
  doc->SetEncoding(u"UTF-16LE");
  data::TQvDOMNode* root = doc->CreateNode(data::ELEMENT_NODE, u"R", {});
  doc->SetDocumentElement(root);
  const data::TQvDOMName* names[3] = {doc->ElementName(u"Amount"), doc->ElementName(u"Note"),
                                      doc->ElementName(u"Date")};
  for (int row = 0; row < 12000; ++row) {
    std::u16string texts[3];
    for (auto& t : texts)
      for (size_t k = pick(30); k > 0; --k) t += u"0123456789x<&>\u010D\n"[pick(16)];
    const vcl::StringView views[3] = {texts[0], texts[1], texts[2]};
    doc->AppendElementWithTexts(root, doc->ElementName(pick(2) ? u"Row" : u"Payment"), names, views, 1 + pick(3));
    if (row == 7000) {
      std::u16string big(300000, u'b');
      for (size_t i = 0; i < big.size(); i += 1 + pick(5000)) big[i] = u'&';
      doc->AppendElementWithText(root, u"Big", big);
    }
  }
  vcl::TMemoryStream whole;
  doc->SaveToStream(whole);
  const auto* w = static_cast<const uint8_t*>(whole.Memory());
  const TBytes expected(w, w + whole.Size());
  ASSERT_GT(expected.size(), size_t(2) << 20);
  TPiecesStream pieces;
  doc->SaveToStream(pieces);
  EXPECT_EQ(pieces.Bytes, expected);
  EXPECT_GT(pieces.Pieces.size(), size_t(4));
  EXPECT_LE(*std::max_element(pieces.Pieces.begin(), pieces.Pieces.end()), size_t(1) << 20);

  // A stream that stops taking bytes midway ends the save with the stream's error; the document is
  // as it was and saves again.
  for (size_t limit : {size_t(0), size_t(100), expected.size() / 2, expected.size() - 1}) {
    TPiecesStream full(limit);
    EXPECT_THROW(doc->SaveToStream(full), vcl::EWriteError) << limit;
    EXPECT_LE(full.Bytes.size(), limit);
    EXPECT_TRUE(std::equal(full.Bytes.begin(), full.Bytes.end(), expected.begin()));
  }
  TPiecesStream again;
  doc->SaveToStream(again);
  EXPECT_EQ(again.Bytes, expected);
}

// UTF-8 into a stream that is not in memory goes in pieces, each encoded as it is handed on, and
// gives the bytes of the whole text encoded at once: a text of pairs written unit by unit after 0 to
// 3 units (so that a piece ends between the two units of a pair), held rows with pairs, escapes and
// letters of two and three bytes, and a text longer than a piece.
TEST(XMLDOMDocumentTest, Utf8InPiecesGivesTheBytesOfTheWholeTextEncoded) {
  for (size_t before = 0; before < 4; ++before) {
    SCOPED_TRACE(before);
    vcl::IPtr<data::IQRLXMLDocument> doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
    doc->SetEncoding(u"UTF-8");
    data::TQvDOMNode* root = doc->CreateNode(data::ELEMENT_NODE, u"R", {});
    doc->SetDocumentElement(root);
    std::u16string pairs(before, u'x');
    for (int i = 0; i < 100000; ++i) pairs += u"\U0001F600";
    doc->AppendChild(root, doc->CreateNode(data::TEXT_NODE, u"#text", pairs));
    const data::TQvDOMName* names[2] = {doc->ElementName(u"Note"), doc->ElementName(u"Amount")};
    for (int row = 0; row < 20000; ++row) {
      const std::u16string note = u"\u010Dx&\U0001F600<\u20AC" + std::u16string(static_cast<size_t>(row % 7), u'&');
      const vcl::StringView views[2] = {note, u"12.5"};
      doc->AppendElementWithTexts(root, doc->ElementName(u"Row"), names, views, 2);
    }
    doc->AppendElementWithText(root, u"Big", std::u16string(400000, u'\u00E1'));
    const TBytes expected = doc->SaveToBytes();
    ASSERT_GT(expected.size(), size_t(2) << 20);
    EXPECT_EQ(Utf8Of(expected).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><R>" + std::string(before, 'x') +
                                     "\xF0\x9F\x98\x80", 0), 0u);
    TPiecesStream pieces;
    doc->SaveToStream(pieces);
    EXPECT_TRUE(pieces.Bytes == expected) << pieces.Bytes.size() << " bytes against " << expected.size();
    EXPECT_GT(pieces.Pieces.size(), size_t(4));
  }
}

TEST(XMLDOMDocumentTest, RowsWrittenAsTheyAreAppendedGiveTheBytesOfRowsHeldFirst) {
  // Rows of two shapes with escapes, one with texts longer than a held block takes, an empty one,
  // one without texts,
  // under a parent with elements before and after it.
  std::mt19937 random(7);
  const auto pick = [&](size_t AN) { return static_cast<size_t>(random() % AN); };
  struct TRow {
    bool Payment;
    std::u16string Texts[3];
    size_t Count;
  };
  std::vector<TRow> rows(6000);
  for (TRow& r : rows) {
    r.Payment = pick(3) == 0;
    r.Count = 1 + pick(3);
    for (auto& t : r.Texts)
      for (size_t k = pick(30); k > 0; --k) t += u"0123456789x<&>\u010D\n"[pick(16)];
  }
  rows[4000].Texts[1].assign(40000, u'&');
  rows[4001] = TRow{false, {}, 3};
  rows[4002] = TRow{true, {}, 0};  // no texts: an element without children
  struct TDoc {
    vcl::IPtr<data::IQRLXMLDocument> Doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
    data::TQvDOMNode* Parent = nullptr;
    data::TQvDOMNode* Root = nullptr;
    explicit TDoc(const char16_t* AEncoding) {
      Doc->SetEncoding(AEncoding);
      Root = Doc->CreateNode(data::ELEMENT_NODE, u"R", {});
      Doc->SetDocumentElement(Root);
      Doc->AppendElementWithText(Root, u"Head", u"a & b");
      Parent = Doc->AppendElement(Root, Doc->ElementName(u"Rows"));
      Doc->AppendElementWithText(Root, u"Tail", u"");
    }
    void Fill(const std::vector<TRow>& ARows) {
      const data::TQvDOMName* names[3] = {Doc->ElementName(u"Amount"), Doc->ElementName(u"Note"),
                                          Doc->ElementName(u"Date")};
      for (const TRow& r : ARows) {
        const vcl::StringView views[3] = {r.Texts[0], r.Texts[1], r.Texts[2]};
        Doc->AppendElementWithTexts(Parent, Doc->ElementName(r.Payment ? u"Payment" : u"Row"), names, views, r.Count);
      }
    }
  };
  // In UTF-16 in the machine's byte order and in UTF-8 alike.
  for (const char16_t* encoding : {u"UTF-16LE", u"UTF-8"}) {
    SCOPED_TRACE(vcl::StringToUtf8(encoding));
    const bool utf8 = std::u16string_view(encoding) == u"UTF-8";
    TDoc held(encoding);
    held.Fill(rows);
    const TBytes expected = held.Doc->SaveToBytes();
    ASSERT_GT(expected.size(), size_t(1) << 19);

    TDoc filled(encoding);
    TPiecesStream pieces;
    filled.Doc->SaveToStreamFilling(pieces, filled.Parent, [&] { filled.Fill(rows); });
    EXPECT_EQ(pieces.Bytes, expected);
    // In pieces of a window or so (a window of UTF-8 records encodes to at most about 1 MiB).
    EXPECT_GT(pieces.Pieces.size(), size_t(1));
    EXPECT_LE(*std::max_element(pieces.Pieces.begin(), pieces.Pieces.end()), size_t(1) << 20);
    EXPECT_EQ(filled.Parent->FirstChild(), nullptr) << "the rows written are not kept";

    // Into a memory stream the rows are appended first and kept.
    TDoc memory(encoding);
    vcl::TMemoryStream whole;
    memory.Doc->SaveToStreamFilling(whole, memory.Parent, [&] { memory.Fill(rows); });
    const auto* w = static_cast<const uint8_t*>(whole.Memory());
    EXPECT_EQ(TBytes(w, w + whole.Size()), expected);
    EXPECT_NE(memory.Parent->FirstChild(), nullptr);

    // There AFill runs first, unchecked: another change is saved with the rows.
    TDoc changed(encoding);
    vcl::TMemoryStream changedOut;
    changed.Doc->SaveToStreamFilling(changedOut, changed.Parent, [&] {
      changed.Fill(rows);
      changed.Doc->SetText(changed.Root->FirstChild(), u"changed");
    });
    const auto* c = static_cast<const uint8_t*>(changedOut.Memory());
    const TBytes changedBytes(c, c + changedOut.Size());
    const TBytes changedHead = utf8 ? Bytes("<Head>changed</Head>") : Utf16LE(u"<Head>changed</Head>", false);
    EXPECT_NE(std::search(changedBytes.begin(), changedBytes.end(), changedHead.begin(), changedHead.end()),
              changedBytes.end());

    // Any other change while the rows are written raises, and the document is as it was after it.
    TDoc refused(encoding);
    TPiecesStream before;
    refused.Doc->SaveToStream(before);
    const std::vector<std::function<void(TDoc&)>> changes = {
        [](TDoc& AD) { AD.Doc->AppendElement(AD.Root, AD.Doc->ElementName(u"More")); },
        [](TDoc& AD) { AD.Doc->SetText(AD.Root->FirstChild(), u"changed"); },
        [](TDoc& AD) { AD.Doc->SetEncoding(u"UTF-8"); },
        [](TDoc& AD) {
          const data::TQvDOMName* name = AD.Doc->ElementName(u"Note");
          const vcl::StringView text = u"x";
          AD.Doc->AppendElementWithTexts(AD.Root, AD.Doc->ElementName(u"Row"), &name, &text, 1);
        },
    };
    for (size_t i = 0; i < changes.size(); ++i) {
      TPiecesStream out;
      EXPECT_THROW(refused.Doc->SaveToStreamFilling(out, refused.Parent, [&] { changes[i](refused); }),
                   vcl::EInvalidOperation)
          << i;
      TPiecesStream after;
      refused.Doc->SaveToStream(after);
      EXPECT_EQ(after.Bytes, before.Bytes) << i;
    }
  }
}

TEST(XMLDOMDocumentTest, EscapesThatOutrunTheRoomGrowItWhereverItRunsOut) {
  for (size_t amps = 0; amps <= 40; ++amps) {
    for (size_t plain = 0; plain <= 20; ++plain) {
      IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
      doc->CreateEmpty(u"R", u"");
      doc->AddChildElementWithText(u"H", std::u16string(amps, u'&') + std::u16string(plain, u'x'));
      std::u16string text;
      for (size_t i = 0; i < amps; ++i) text += u"&amp;";
      const TBytes expected = Utf16LE(u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?><R><H>" + text +
                                          std::u16string(plain, u'x') + u"</H></R>\r\n",
                                      true);
      vcl::TMemoryStream m;
      doc->SaveToStream(m, 1200);
      ASSERT_EQ(TBytes(static_cast<const uint8_t*>(m.Memory()), static_cast<const uint8_t*>(m.Memory()) + m.Size()),
                expected)
          << amps << " " << plain;
      EXPECT_EQ(m.Position(), m.Size());
    }
  }
}

TEST(XMLDOMDocumentTest, NamespacesOfCreatedElements) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"Doc", u"urn:d");
  doc->CreateChildElement(u"A");  // inherits the default namespace
  doc->OpenRoot();
  doc->SetAttributeValue(u"xmlns:p", u"urn:p");
  doc->CreateChildElement(u"p:B");
  doc->CreateChildElement(u"C");  // under a prefixed element: explicitly in no namespace
  EXPECT_EQ(doc->GetPreviewString(),
            u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><Doc xmlns=\"urn:d\" xmlns:p=\"urn:p\"><A/><p:B><C "
            u"xmlns=\"\"/></p:B></Doc>");
  try {
    doc->CreateChildElement(u"q:X");
    FAIL();
  } catch (const vcl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message().rfind(u"Undeclared namespace prefix \"q\" while creating child element", 0), 0u);
  }
}

// AddChildElementWithTexts with name handles builds what CreateChildElement, AddChildElementWithText
// for each text and OpenParent build, wherever namespaces are declared, and leaves the cursor there.
struct ElementWithTextsCase {
  const char* label;
  const char* xml;         // the tree the cursor starts in
  const char16_t* path;    // where the cursor goes ("/"-separated names below the root; "" the root)
  const char16_t* name;    // the element made
};

class ElementWithTextsTest : public testing::TestWithParam<ElementWithTextsCase> {};

std::string StreamText(vcl::TMemoryStream& AStream) {
  return std::string(static_cast<const char*>(AStream.Memory()), static_cast<size_t>(AStream.Size()));
}

TEST_P(ElementWithTextsTest, BuildsAsTheCallsOneByOne) {
  const ElementWithTextsCase& c = GetParam();
  const String names[] = {u"DocDate", u"Credit", u"Amount", u"Empty"};
  const vcl::StringView texts[] = {u"07.03.2024", u"A", u"1 < 2 & 3", u""};
  IPtr<IQvXMLDOMDocument> docs[2];
  for (int d = 0; d < 2; ++d) {
    docs[d] = Load(c.xml, false);
    docs[d]->OpenRoot();
    for (vcl::StringView rest = c.path; !rest.empty();) {
      const size_t cut = std::min(rest.find(u'/'), rest.size());
      ASSERT_TRUE(docs[d]->OpenElement(String(rest.substr(0, cut))));
      rest.remove_prefix(std::min(cut + 1, rest.size()));
    }
  }
  // Twice, so that the second element meets the first one's names and neighbours.
  for (int round = 0; round < 2; ++round) {
    docs[0]->CreateChildElement(c.name);
    for (size_t i = 0; i < std::size(names); ++i) docs[0]->AddChildElementWithText(names[i], texts[i]);
    ASSERT_TRUE(docs[0]->OpenParent());
    const data::TQvDOMName* handles[std::size(names)];
    for (size_t i = 0; i < std::size(names); ++i) handles[i] = docs[1]->ElementName(names[i]);
    docs[1]->AddChildElementWithTexts(docs[1]->ElementName(c.name), handles, texts, std::size(names));
  }
  // Saved into memory before anything reads the tree: the elements are written as they were made.
  vcl::TMemoryStream streams[2];
  for (int d = 0; d < 2; ++d) docs[d]->SaveToStream(streams[d], 1200);
  EXPECT_EQ(StreamText(streams[1]), StreamText(streams[0])) << c.label;
  EXPECT_EQ(docs[1]->GetPath(), docs[0]->GetPath()) << c.label;
  EXPECT_EQ(docs[1]->GetElementCount(), docs[0]->GetElementCount()) << c.label;
  EXPECT_EQ(docs[1]->GetPreviewString(), docs[0]->GetPreviewString()) << c.label;
  TBytes expected, bytes;
  docs[0]->SaveToBytes(expected, 1200);
  docs[1]->SaveToBytes(bytes, 1200);
  EXPECT_EQ(bytes, expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(
    XMLDOMDocumentTest, ElementWithTextsTest,
    testing::Values(
        ElementWithTextsCase{"no namespace", "<R><Rows/></R>", u"Rows", u"Row"},
        ElementWithTextsCase{"on the document element", "<R/>", u"", u"Row"},
        ElementWithTextsCase{"default namespace inherited", "<R xmlns=\"urn:r\"><Rows/></R>", u"Rows", u"Row"},
        ElementWithTextsCase{"under a prefixed element", "<R xmlns=\"urn:r\" xmlns:p=\"urn:p\"><p:Rows/></R>",
                             u"p:Rows", u"Row"},
        ElementWithTextsCase{"a prefixed element made", "<R xmlns:p=\"urn:p\"><Rows/></R>", u"Rows", u"p:Row"},
        ElementWithTextsCase{"a declaration elsewhere", "<R><A xmlns=\"urn:a\"/><Rows/></R>", u"Rows", u"Row"},
        ElementWithTextsCase{"into an element holding text", "<R><Rows>text</Rows></R>", u"Rows", u"Row"}),
    [](const testing::TestParamInfo<ElementWithTextsCase>& AInfo) { return "Case" + std::to_string(AInfo.index); });

TEST(XMLDOMDocumentTest, ElementNameHandlesAreCheckedAndBelongToTheirTree) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  for (const char16_t* bad : {u"", u"a b", u"1a", u"#text"})
    EXPECT_THROW(doc->ElementName(bad), core::QvError) << vcl::StringToUtf8(bad);
  EXPECT_EQ(doc->ElementName(u"Row"), doc->ElementName(u"Row"));
  IPtr<IQvXMLDOMDocument> clone = doc->Clone();
  EXPECT_EQ(clone->ElementName(u"Row"), doc->ElementName(u"Row"));  // the tree's, not the cursor's
  const data::TQvDOMName* row = doc->ElementName(u"Row");
  const data::TQvDOMName* a = doc->ElementName(u"A");
  const vcl::StringView text = u"x";
  // A handle of another tree is refused before anything is made.
  IPtr<IQvXMLDOMDocument> other = NewXMLDOMDocument();
  other->CreateEmpty(u"R", u"");
  EXPECT_THROW(other->AddChildElementWithTexts(row, &a, &text, 1), vcl::EAssertionFailed);
  EXPECT_FALSE(other->HasSubElements());
  // An undeclared prefix is refused as CreateChildElement refuses it.
  EXPECT_THROW(doc->AddChildElementWithTexts(doc->ElementName(u"q:Row"), &a, &text, 1), vcl::EAssertionFailed);
  EXPECT_FALSE(doc->HasSubElements());
  doc->AddChildElementWithTexts(row, &a, &text, 1);
  EXPECT_EQ(doc->GetPreviewString(), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><Row><A>x</A></Row></R>");
  EXPECT_EQ(doc->GetElementName(), u"R");
}

// Elements made by AppendElementWithTexts hold their children until the tree is read. A node kept
// from before reaches such an element; whatever is done to it then acts on its children as if they
// had been nodes all along, and the document saves the same into memory (written from the held
// children where they are still held) and as text (every node made).
TEST(XMLDOMDocumentTest, HeldChildrenActAsNodesWhenTheirElementIsTouched) {
  struct Case {
    const char* label;
    void (*touch)(data::IQRLXMLDocument& ADoc, data::TQvDOMNode* ARow);
    const char16_t* row;  // the touched row as written
  };
  const std::u16string longText(40000, u'x');
  static const Case kCases[] = {
      {"nothing", [](data::IQRLXMLDocument&, data::TQvDOMNode*) {}, u"<Row><A>1 &lt; 2</A><B></B></Row>"},
      {"child appended", [](data::IQRLXMLDocument& ADoc, data::TQvDOMNode* ARow) {
         ADoc.AppendChild(ARow, ADoc.CreateNode(data::ELEMENT_NODE, u"Z", {}));
       }, u"<Row><A>1 &lt; 2</A><B></B><Z/></Row>"},
      {"element with text appended", [](data::IQRLXMLDocument& ADoc, data::TQvDOMNode* ARow) {
         ADoc.AppendElementWithText(ARow, u"C", u"c");
       }, u"<Row><A>1 &lt; 2</A><B></B><C>c</C></Row>"},
      {"attribute added", [](data::IQRLXMLDocument& ADoc, data::TQvDOMNode* ARow) {
         ADoc.AddAttributeNode(ARow, ADoc.CreateNode(data::ATTRIBUTE_NODE, u"k", u"v"));
       }, u"<Row k=\"v\"><A>1 &lt; 2</A><B></B></Row>"},
      {"text set", [](data::IQRLXMLDocument& ADoc, data::TQvDOMNode* ARow) { ADoc.SetText(ARow, u"t"); },
       u"<Row>t</Row>"},
      {"removed", [](data::IQRLXMLDocument& ADoc, data::TQvDOMNode* ARow) { ADoc.RemoveChild(ARow->ParentNode(), ARow); },
       u""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.label);
    vcl::IPtr<data::IQRLXMLDocument> doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
    doc->SetEncoding(u"UTF-16LE");
    data::TQvDOMNode* root = doc->CreateNode(data::ELEMENT_NODE, u"R", {});
    doc->SetDocumentElement(root);
    const data::TQvDOMName* names[] = {doc->ElementName(u"A"), doc->ElementName(u"B")};
    const vcl::StringView first[] = {u"1 < 2", u""};
    const vcl::StringView last[] = {u"&", longText};  // too long to be held: made as nodes at once
    doc->AppendElementWithTexts(root, doc->ElementName(u"Row"), names, first, 2);
    doc->AppendElementWithTexts(root, doc->ElementName(u"Row"), names, first, 2);
    doc->AppendElementWithTexts(root, doc->ElementName(u"Row"), names, last, 2);
    c.touch(*doc, root->ChildAt(1));
    const std::u16string expected = u"<R><Row><A>1 &lt; 2</A><B></B></Row>" + std::u16string(c.row) +
                                    u"<Row><A>&amp;</A><B>" + longText + u"</B></Row></R>";
    vcl::TMemoryStream stream;
    doc->SaveToStream(stream);
    const std::u16string saved(static_cast<const char16_t*>(stream.Memory()) + 1,
                               static_cast<size_t>(stream.Size()) / 2 - 1);
    EXPECT_EQ(saved, u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>" + expected + u"\r\n");
    EXPECT_EQ(doc->GetNodeXML(root), expected);
    const data::TQvDOMNode* a = doc->DocumentElement()->FirstChild()->FirstChild();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->NodeName(), u"A");
    EXPECT_EQ(doc->GetText(a), u"1 < 2");
    ASSERT_NE(a->FirstChild(), nullptr);
    EXPECT_EQ(a->FirstChild()->NodeType(), data::TEXT_NODE);
  }
}

/// A UTF-16LE document with the document element R, and the names A to D of its held rows.
struct THeldDocument {
  vcl::IPtr<data::IQRLXMLDocument> Doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
  data::TQvDOMNode* Root = nullptr;
  const data::TQvDOMName* Names[4] = {};
  THeldDocument() {
    Doc->SetEncoding(u"UTF-16LE");
    Root = Doc->CreateNode(data::ELEMENT_NODE, u"R", {});
    Doc->SetDocumentElement(Root);
    const char16_t* const names[] = {u"A", u"B", u"C", u"D"};
    for (size_t i = 0; i < 4; ++i) Names[i] = Doc->ElementName(names[i]);
  }
};

// A large document keeps its held texts in fewer bytes than their units: every unit comes back,
// at every width the keeping gives it (one to three bytes), a surrogate pair and lone surrogates
// too, as from the wide blocks of a small document.
TEST(XMLDOMDocumentTest, HeldTextsKeepEveryUnitInWideAndCompactBlocks) {
  const std::u16string texts[] = {u"a\u007F\u0080\u010D\u07FF", u"\u0800\uD7FF\uE000\uFFFD\u20AC&",
                                  u"x\U0001F600y", u"", std::u16string(1, char16_t(0xD800)) + u"z" + char16_t(0xDFFF)};
  THeldDocument held;
  auto& [doc, root, names] = held;
  const vcl::StringView views[] = {texts[0], texts[1], texts[2], texts[3]};
  const vcl::StringView lone[] = {texts[4]};
  const std::u16string filler(30000, u'f');
  const vcl::StringView fill[] = {filler};
  size_t lonePlaces[2];
  for (int part = 0; part < 2; ++part) {  // wide blocks, then 36 MB of texts, then compact ones
    doc->AppendElementWithTexts(root, doc->ElementName(u"Row"), names, views, 4);
    doc->AppendElementWithTexts(root, doc->ElementName(u"Row"), names, lone, 1);
    lonePlaces[part] = part == 0 ? 1 : 603;
    if (part == 0)
      for (int i = 0; i < 600; ++i) doc->AppendElementWithTexts(root, doc->ElementName(u"F"), names, fill, 1);
  }
  // Lone surrogates, which no document may be written with, are read back from the nodes.
  for (size_t place : lonePlaces) {
    const data::TQvDOMNode* held = doc->DocumentElement()->ChildAt(place);  // every held row made into nodes
    ASSERT_NE(held, nullptr);
    ASSERT_NE(held->FirstChild(), nullptr);
    EXPECT_EQ(doc->GetText(held->FirstChild()), texts[4]) << place;
  }
  const data::TQvDOMNode* last = doc->DocumentElement()->ChildAt(602);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(doc->GetText(last->FirstChild()->NextSibling()), texts[1]);
  EXPECT_EQ(doc->GetText(last->FirstChild()->NextSibling()->NextSibling()), texts[2]);
}

// A large document's held rows are written as a small one's: from compact blocks as from wide ones.
TEST(XMLDOMDocumentTest, CompactHeldRowsAreWrittenAsWideOnes) {
  const std::u16string texts[] = {u"a\u007F\u0080\u010D\u07FF<", u"\u0800\uD7FF\uE000\uFFFD\u20AC&", u"x\U0001F600y", u""};
  THeldDocument held;
  auto& [doc, root, names] = held;
  const vcl::StringView views[] = {texts[0], texts[1], texts[2], texts[3]};
  const std::u16string filler(30000, u'f');
  const vcl::StringView fill[] = {filler};
  const std::u16string row =
      u"<Row><A>a\u007F\u0080\u010D\u07FF&lt;</A><B>\u0800\uD7FF\uE000\uFFFD\u20AC&amp;</B><C>x\U0001F600y</C><D></D></Row>";
  std::u16string expected = u"<R>" + row;
  doc->AppendElementWithTexts(root, doc->ElementName(u"Row"), names, views, 4);
  for (int i = 0; i < 600; ++i) {
    doc->AppendElementWithTexts(root, doc->ElementName(u"F"), names, fill, 1);
    expected += u"<F><A>" + filler + u"</A></F>";
  }
  for (int i = 0; i < 3; ++i) {
    doc->AppendElementWithTexts(root, doc->ElementName(u"Row"), names, views, 4 - i);
    expected += i == 0 ? row : i == 1 ? row.substr(0, row.find(u"<D>")) + u"</Row>" : row.substr(0, row.find(u"<C>")) + u"</Row>";
  }
  expected += u"</R>";
  vcl::TMemoryStream stream;
  doc->SaveToStream(stream);  // from the held texts, wide and compact
  const std::u16string saved(static_cast<const char16_t*>(stream.Memory()) + 1,
                             static_cast<size_t>(stream.Size()) / 2 - 1);
  EXPECT_TRUE(saved == u"<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>" + expected + u"\r\n");
  EXPECT_TRUE(doc->GetNodeXML(root) == expected);  // from the nodes made of them
}

// Held rows of every shape (names short and long, texts empty, plain or with escapes anywhere) are
// written into memory as the tree of nodes they stand for is written.
TEST(XMLDOMDocumentTest, HeldRowsOfAnyShapeAreWrittenAsTheirNodes) {
  std::mt19937 random(1207);
  const auto pick = [&](size_t AN) { return static_cast<size_t>(random() % AN); };
  vcl::IPtr<data::IQRLXMLDocument> doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
  doc->SetEncoding(u"UTF-16LE");
  data::TQvDOMNode* root = doc->CreateNode(data::ELEMENT_NODE, u"R", {});
  doc->SetDocumentElement(root);
  for (int row = 0; row < 300; ++row) {
    const size_t count = 1 + pick(12);
    std::vector<const data::TQvDOMName*> names(count);
    std::vector<std::u16string> texts(count);
    std::vector<vcl::StringView> views(count);
    for (size_t i = 0; i < count; ++i) {
      names[i] = doc->ElementName(u"N" + std::u16string(pick(3) ? pick(4) : 20 + pick(25), u'a' + i));
      for (size_t k = pick(4) ? pick(12) : pick(60); k > 0; --k) texts[i] += u"xy<&>\u010D\n"[pick(7)];
      views[i] = texts[i];
    }
    doc->AppendElementWithTexts(root, doc->ElementName(pick(2) ? u"Row" : u"RowWithAMuchLongerNameThanUsual"),
                                names.data(), views.data(), count);
  }
  vcl::TMemoryStream stream;
  doc->SaveToStream(stream);
  const std::u16string saved(static_cast<const char16_t*>(stream.Memory()) + 1,
                             static_cast<size_t>(stream.Size()) / 2 - 1);
  EXPECT_EQ(saved, std::u16string(doc->GetXMLText()) + u"\r\n");
}

TEST(XMLDOMDocumentTest, TextNodesCommentsAndClearing) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  doc->AddComment(u"c");
  doc->AddCData(u"a]]>b");
  doc->CreateChildElement(u"T");
  doc->CreateChildTextNode(u"one");
  EXPECT_EQ(doc->GetElementType(), data::xeText);
  EXPECT_THROW(doc->CreateChildTextNode(u"x"), vcl::EAssertionFailed);
  doc->OpenRoot();
  EXPECT_EQ(doc->GetPreviewString(),
            u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><R><!--c--><![CDATA[a]]]]><![CDATA[>b]]><T>one</T></R>");
  EXPECT_EQ(doc->GetElementText(), u"a]]>b");
  doc->ClearChildElements();
  EXPECT_FALSE(doc->HasSubElements());
}

// With the cursor on a node that holds no children (a text, a comment, a CDATA section), nothing is
// appended under it: the call is refused and the document stays as it was (a child there would
// never be written).
TEST(XMLDOMDocumentTest, NothingIsAppendedUnderANodeThatHoldsNoChildren) {
  static const struct {
    const char* name;
    void (*append)(IQvXMLDOMDocument&);
  } rows[] = {
      {"CreateChildElement", [](IQvXMLDOMDocument& AD) { AD.CreateChildElement(u"E"); }},
      {"AddChildElementWithText", [](IQvXMLDOMDocument& AD) { AD.AddChildElementWithText(u"E", u"t"); }},
      {"AddComment", [](IQvXMLDOMDocument& AD) { AD.AddComment(u"n"); }},
      {"AddCData", [](IQvXMLDOMDocument& AD) { AD.AddCData(u"n"); }},
      {"AppendDocument", [](IQvXMLDOMDocument& AD) { AD.AppendDocument(Load("<X/>")); }},
      {"LoadFromDocument", [](IQvXMLDOMDocument& AD) { AD.LoadFromDocument(Load("<X/>"), false); }},
  };
  const std::string xml = "<R>text<!--c--><![CDATA[d]]></R>";
  for (const auto& row : rows) {
    for (vcl::Integer node = 0; node < 3; ++node) {
      SCOPED_TRACE(std::string(row.name) + " at child " + std::to_string(node));
      IPtr<IQvXMLDOMDocument> doc = Load(xml);
      ASSERT_TRUE(doc->OpenElement(node));
      const String before = doc->GetPreviewString();
      EXPECT_THROW(row.append(*doc), vcl::EAssertionFailed);
      EXPECT_EQ(doc->GetPreviewString(), before);
      EXPECT_FALSE(doc->HasSubElements());
    }
  }
}

// The cursor climbs from a comment beside the document element to the document node. There, an
// element beside the document element, a text or a CDATA section is refused and the document stays
// one that loads again. A comment is taken, and so is an element once the top holds none.
TEST(XMLDOMDocumentTest, TheTopOfTheDocumentTakesOneElementAndNoText) {
  static const struct {
    const char* name;
    void (*append)(IQvXMLDOMDocument&);
  } refused[] = {
      {"CreateChildElement", [](IQvXMLDOMDocument& AD) { AD.CreateChildElement(u"E"); }},
      {"AddChildElementWithText", [](IQvXMLDOMDocument& AD) { AD.AddChildElementWithText(u"E", u"t"); }},
      {"AddCData", [](IQvXMLDOMDocument& AD) { AD.AddCData(u"n"); }},
      {"AppendDocument", [](IQvXMLDOMDocument& AD) { AD.AppendDocument(Load("<X/>")); }},
      {"LoadFromDocument", [](IQvXMLDOMDocument& AD) { AD.LoadFromDocument(Load("<X/>"), false); }},
      {"LoadFromDocument of a whole document",
       [](IQvXMLDOMDocument& AD) {
         IPtr<IQvXMLDOMDocument> whole = Load("<!--k--><X/>");  // a comment it may take, then an element
         whole->PreviousElement();
         whole->OpenParent();
         AD.LoadFromDocument(whole, false);
       }},
  };
  const auto atTheTop = [] {
    IPtr<IQvXMLDOMDocument> doc = Load("<!--c--><R>x</R>");
    EXPECT_TRUE(doc->PreviousElement());
    EXPECT_TRUE(doc->OpenParent());
    EXPECT_EQ(doc->GetElementName(), u"#document");
    return doc;
  };
  const auto loadsAgain = [](IQvXMLDOMDocument& AD) {
    TBytes saved;
    AD.SaveToBytes(saved, 65001);
    return Load(Utf8Of(saved))->GetPreviewString();
  };
  for (const auto& row : refused) {
    SCOPED_TRACE(row.name);
    IPtr<IQvXMLDOMDocument> doc = atTheTop();
    const String before = doc->GetPreviewString();
    EXPECT_THROW(row.append(*doc), vcl::EAssertionFailed);
    EXPECT_EQ(doc->GetPreviewString(), before);
    EXPECT_NO_THROW(loadsAgain(*doc));
  }
  IPtr<IQvXMLDOMDocument> doc = atTheTop();
  doc->AddComment(u"d");
  EXPECT_EQ(loadsAgain(*doc), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><!--c--><R>x</R>\r\n<!--d-->");
  doc->ClearChildElements();
  doc->CreateChildElement(u"N");
  doc->AddChildElementWithText(u"A", u"1");
  EXPECT_EQ(loadsAgain(*doc), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><N><A>1</A></N>");
}

// A cursor whose element another cursor on the same tree took out (ClearChildElements through a
// clone) stands outside the document: what it would add there is refused, where it was accepted
// and never saved; the document stays as it was, the cursor still reads its element, and once
// moved back into the document it may add again.
TEST(XMLDOMDocumentTest, NothingIsAddedUnderAnElementAnotherCursorTookOut) {
  static const struct {
    const char* name;
    void (*add)(IQvXMLDOMDocument&);
  } rows[] = {
      {"CreateChildElement", [](IQvXMLDOMDocument& AD) { AD.CreateChildElement(u"C"); }},
      {"AddChildElementWithText", [](IQvXMLDOMDocument& AD) { AD.AddChildElementWithText(u"C", u"t"); }},
      {"AddChildElementWithTexts",
       [](IQvXMLDOMDocument& AD) {
         const data::TQvDOMName* name = AD.ElementName(u"C");
         const data::TQvDOMName* names[] = {AD.ElementName(u"D")};
         const vcl::StringView texts[] = {u"t"};
         AD.AddChildElementWithTexts(name, names, texts, 1);
       }},
      {"CreateChildTextNode", [](IQvXMLDOMDocument& AD) { AD.CreateChildTextNode(u"t"); }},
      {"AddComment", [](IQvXMLDOMDocument& AD) { AD.AddComment(u"n"); }},
      {"AddCData", [](IQvXMLDOMDocument& AD) { AD.AddCData(u"n"); }},
      {"SetAttributeValue", [](IQvXMLDOMDocument& AD) { AD.SetAttributeValue(u"a", u"1"); }},
      {"WriteAsString", [](IQvXMLDOMDocument& AD) { AD.WriteAsString(u"B", u"1"); }},
      {"AppendDocument", [](IQvXMLDOMDocument& AD) { AD.AppendDocument(Load("<X/>")); }},
      {"LoadFromDocument", [](IQvXMLDOMDocument& AD) { AD.LoadFromDocument(Load("<X/>"), false); }},
      {"SaveToStreamFilling",
       [](IQvXMLDOMDocument& AD) {
         vcl::TMemoryStream out;
         AD.SaveToStreamFilling(out, 65001, [] {});
       }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    IPtr<IQvXMLDOMDocument> doc = Load("<R><A><B/></A></R>");
    ASSERT_TRUE(doc->OpenElement(0));
    IPtr<IQvXMLDOMDocument> other = doc->Clone();
    other->OpenRoot();
    other->ClearChildElements();
    const String before = doc->GetPreviewString();
    EXPECT_THROW(row.add(*doc), vcl::EAssertionFailed);
    EXPECT_EQ(doc->GetPreviewString(), before);
    EXPECT_EQ(doc->GetElementName(), u"A");
    EXPECT_EQ(doc->GetElementCount(), 1);
    doc->OpenRoot();
    EXPECT_NO_THROW(row.add(*doc));
  }
}

TEST(XMLDOMDocumentTest, ElementDataInTheDocumentsEncoding) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  doc->AddChildElementWithText(u"A", u"č");
  doc->OpenElement(u"A");
  EXPECT_EQ(Utf8Of(doc->GetElementData()), "<A>\xC4\x8D</A>");
  doc->SetEncoding(u"windows-1250");
  EXPECT_EQ(Utf8Of(doc->GetElementData()), "<A>\xE8</A>");
  // What the page lacks goes out as a reference, in the text and in attribute values.
  doc->SetAttributeValue(u"k", u"\u6F22");
  doc->AddChildElementWithText(u"B", u"\u6F22\u20AC\U0001F600");
  EXPECT_EQ(Utf8Of(doc->GetElementData()), "<A k=\"&#28450;\">\xE8<B>&#28450;\x80&#128512;</B></A>");
  doc->SetEncoding(u"windows-1252");
  EXPECT_EQ(Utf8Of(doc->GetElementData()), "<A k=\"&#28450;\">&#269;<B>&#28450;\x80&#128512;</B></A>");
}

TEST(XMLDOMDocumentTest, CopiesBetweenDocuments) {
  IPtr<IQvXMLDOMDocument> src = Load("<s a=\"1\"><t>x</t><!--c--></s>");
  IPtr<IQvXMLDOMDocument> dst = NewXMLDOMDocument();
  dst->CreateEmpty(u"D", u"");
  dst->AppendDocument(src);
  EXPECT_EQ(dst->GetElementName(), u"s");
  dst->OpenRoot();
  src->OpenRoot();
  src->OpenElement(u"t");
  dst->LoadFromDocument(src, false);
  EXPECT_EQ(dst->GetElementName(), u"D");
  EXPECT_EQ(dst->GetPreviewString(),
            u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><D><s a=\"1\"><t>x</t><!--c--></s><t>x</t></D>");
  // A document copied into its own tree does not see the copy while copying.
  dst->OpenRoot();
  dst->AppendDocument(dst);
  dst->OpenRoot();
  EXPECT_EQ(dst->GetElementCount(), 3);
  dst->LoadFromDocument(src, true);
  EXPECT_EQ(dst->GetPreviewString(), u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>x</t>");
}

TEST(XMLDOMDocumentTest, FileNameOfTheDocumentType) {
  IPtr<IQvXMLDOMDocument> d = Load("<!DOCTYPE r SYSTEM \"file:///home/u/x.dtd\"><r/>");
  EXPECT_EQ(d->GetFileName(), u"home\\u\\x.dtd");
}

TEST(XMLDOMDocumentTest, PathHelpers) {
  IPtr<IQvXMLDOMDocument> d = Load("<r><a><b k=\"v\"> t </b></a></r>");
  d->OpenRoot();
  EXPECT_EQ(data::CFxXML::GetStringFromPath(d, u"a/b", u"def", false, false, u""), u" t ");
  EXPECT_EQ(data::CFxXML::GetStringFromPath(d, u"a/b", u"def", false, true, u"k"), u"v");
  EXPECT_EQ(data::CFxXML::GetStringFromPath(d, u"a/x", u"def", false, false, u""), u"def");
  EXPECT_EQ(data::CFxXML::GetStringFromPath(d, u"a", u"def", true, false, u""), u"def");
  EXPECT_EQ(data::CFxXML::GetXMLFromPath(d, u"//"), nullptr);
  EXPECT_EQ(d->GetElementName(), u"r");  // the walk happened on a clone
  EXPECT_EQ(data::CFxXML::EscapeDelimiters(u"<a href='x'>&\"</a>"),
            u"&lt;a href=&apos;x&apos;&gt;&amp;&quot;&lt;/a&gt;");
}

TEST(XMLDOMDocumentTest, StandaloneInTheDeclaration) {
  IPtr<IQvXMLDOMDocument> d = Load("<?xml version=\"1.0\" standalone=\"yes\"?><r/>");
  EXPECT_EQ(d->GetStandalone(), 0);
  d->SetStandalone(1);
  EXPECT_EQ(d->GetPreviewString(), u"<?xml version=\"1.0\" standalone=\"no\"?><r/>");
  d->SetStandalone(5);
  EXPECT_EQ(d->GetStandalone(), 2);
}

}  // namespace

namespace {

TEST(XMLDOMDocumentTest, HundredMegabyteTextNodeLoads) {
  constexpr size_t kSize = 100u * 1024 * 1024;
  TBytes xml = Bytes("<r><t>");
  const TBytes tail = Bytes("</t></r>");
  xml.reserve(xml.size() + kSize + tail.size());
  xml.insert(xml.end(), kSize, 'x');
  xml.insert(xml.end(), tail.begin(), tail.end());
  IPtr<IQvXMLDOMDocument> d = NewXMLDOMDocument();
  ASSERT_TRUE(d->LoadFromBytes(xml, true));
  TBytes().swap(xml);
  d->OpenRoot();
  ASSERT_TRUE(d->OpenElement(u"t"));
  d->OpenFirstChild();
  EXPECT_EQ(d->GetElementType(), data::xeText);
  EXPECT_EQ(d->GetElementText().size(), kSize);
}

}  // namespace

namespace {

TEST(XMLDOMDocumentTest, FilesAndStreams) {
  const std::string path = testing::TempDir() + "xmldom_test.xml";
  const String wpath(path.begin(), path.end());
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  doc->AddChildElementWithText(u"A", u"č");
  doc->SaveToFile(wpath, 1250);
  EXPECT_EQ(doc->GetEncoding(), u"UTF-8");
  IPtr<IQvXMLDOMDocument> back = NewXMLDOMDocument();
  back->LoadFromFile(wpath, true);
  EXPECT_EQ(back->GetEncoding(), u"windows-1250");
  back->OpenRoot();
  EXPECT_EQ(back->ReadAsString(u"a", u""), u"č");
  EXPECT_THROW(back->LoadFromFile(wpath + u".missing", true), vcl::EFOpenError);

  // A stream is read from its position.
  vcl::TMemoryStream m;
  m.WriteBuffer("junk", 4);
  doc->SaveToStream(m);
  m.SetPosition(4);
  IPtr<IQvXMLDOMDocument> fromStream = NewXMLDOMDocument();
  fromStream->LoadFromStream(m, true);
  fromStream->OpenRoot();
  EXPECT_EQ(fromStream->GetElementName(), u"R");
}

TEST(XMLDOMDocumentTest, ElementDataDropsOneClosingLineBreak) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  doc->CreateEmpty(u"R", u"");
  doc->CreateChildTextNode(u"a\n");
  EXPECT_EQ(Utf8Of(doc->GetElementData()), "a");
  doc->OpenRoot();
  EXPECT_EQ(Utf8Of(doc->GetElementData()), "<R>a\r\n</R>");
}

TEST(XMLDOMDocumentTest, OperationsWithoutATreeAreRefused) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  EXPECT_THROW(doc->CreateChildElement(u"x"), vcl::EAssertionFailed);
  TBytes bytes;
  EXPECT_THROW(doc->SaveToBytes(bytes), vcl::EAssertionFailed);
  EXPECT_EQ(doc->GetElementCount(), 0);
  EXPECT_FALSE(doc->OpenElement(0));
}

TEST(XMLDOMDocumentTest, NamesAndCommentsThatWouldBreakTheDocument) {
  IPtr<IQvXMLDOMDocument> doc = NewXMLDOMDocument();
  EXPECT_THROW(doc->CreateEmpty(u"", u""), core::QvError);
  doc->CreateEmpty(u"R", u"");
  // "#text" is in every document's name table, for text nodes; no element or attribute may take it.
  for (const char16_t* bad : {u"", u"a b", u"1a", u"a<b", u"a/", u"#text"}) {
    EXPECT_THROW(doc->CreateChildElement(bad), core::QvError) << vcl::StringToUtf8(bad);
    EXPECT_THROW(doc->AddChildElementWithText(bad, u"x"), core::QvError);
    EXPECT_THROW(doc->SetAttributeValue(bad, u"x"), core::QvError);
  }
  EXPECT_FALSE(doc->HasSubElements());
  doc->AddComment(u"a--b-");
  TBytes bytes;
  doc->SaveToBytes(bytes, 65001);
  IPtr<IQvXMLDOMDocument> back = NewXMLDOMDocument();
  ASSERT_TRUE(back->LoadFromBytes(bytes, true));
  back->OpenRoot();
  EXPECT_EQ(back->GetComment(), u"a- -b- ");
}

TEST(XMLDOMDocumentTest, MissingEntryPointIsReported) {
  data::TQvDynamicLibrary lib(data::kExpatLibraryName);
  try {
    lib.GetProcedure(u"XML_NoSuchProcedure");
    FAIL();
  } catch (const data::EQvDynamicLibrary& e) {
    EXPECT_EQ(e.Message().rfind(u"Nepodařilo se nalézt proceduru \"XML_NoSuchProcedure\" v knihovně \"libexpat.so.1\":\r\n",
                                0),
              0u);
  }
}

TEST(QRLXmlFunc, FormatXMLDataLaysOutElementsOnIndentedLines) {
  static const struct {
    const char16_t* in;
    const char16_t* out;
  } cases[] = {
      {u"<a><b>x</b><c/><d><e>1 &amp; 2</e></d></a>",
       u"<a>\r\n  <b>x</b>\r\n  <c/>\r\n  <d>\r\n    <e>1 &amp; 2</e>\r\n  </d>\r\n</a>\r\n"},
      // The declaration stays; white-space between elements is layout and goes.
      {u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n   <i a=\"1\"/>\n</r>",
       u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<r>\r\n  <i a=\"1\"/>\r\n</r>\r\n"},
      {u"<r><!--note--><s>text</s></r>", u"<r>\r\n  <!--note-->\r\n  <s>text</s>\r\n</r>\r\n"},
      {u"<only>č</only>", u"<only>č</only>\r\n"},
  };
  for (const auto& row : cases)
    EXPECT_EQ(data::QRLCustomXmlFunc::FormatXMLData(row.in), row.out) << vcl::StringToUtf8(row.in);
  EXPECT_THROW(data::QRLCustomXmlFunc::FormatXMLData(u"<a><b></a>"), core::QvError);
}

}  // namespace
