// The filer's buffered paths: values that straddle the buffer's edge, texts larger than the buffer
// and texts written straight into it must give the same bytes as the plain encoding, and read back
// whatever the buffer size.
#include <gtest/gtest.h>

#include <string>

#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/Utf.h"

using namespace vcl;

namespace {

// Whether a surrogate in AS stands without its partner.
bool HasLoneSurrogate(const String& AS) {
  for (size_t i = 0; i < AS.size(); ++i) {
    const char16_t c = AS[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < AS.size() && AS[i + 1] >= 0xDC00 && AS[i + 1] <= 0xDFFF) ++i;
    else if (c >= 0xD800 && c <= 0xDFFF) return true;
  }
  return false;
}

// The encoding of a text as the filer defines it, built from the plain UTF-8 conversion; a text
// that UTF-8 cannot carry whole (an unpaired surrogate) goes as UTF-16.
TBytes Expected(const String& AS) {
  const std::string u8 = StringToUtf8(AS);
  TBytes out;
  auto raw32 = [&](uint32_t AV) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<Byte>(AV >> (8 * i)));
  };
  if (u8.size() >= 2 * AS.size() || HasLoneSurrogate(AS)) {
    out.push_back(0x12);
    raw32(static_cast<uint32_t>(AS.size()));
    for (char16_t c : AS) {
      out.push_back(static_cast<Byte>(c));
      out.push_back(static_cast<Byte>(c >> 8));
    }
    return out;
  }
  bool ascii = true;
  for (char c : u8) ascii = ascii && static_cast<Byte>(c) < 0x80;
  if (!ascii) {
    out.push_back(0x14);
    raw32(static_cast<uint32_t>(u8.size()));
  } else if (u8.size() <= 255) {
    out.push_back(0x06);
    out.push_back(static_cast<Byte>(u8.size()));
  } else {
    out.push_back(0x0C);
    raw32(static_cast<uint32_t>(u8.size()));
  }
  out.reserve(out.size() + u8.size());
  out.insert(out.end(), u8.begin(), u8.end());
  return out;
}

TBytes Contents(TMemoryStream& AM) {
  const auto* p = static_cast<const Byte*>(AM.Memory());
  return TBytes(p, p + AM.Size());
}

String Repeat(const String& AS, int AN) {
  String out;
  for (int i = 0; i < AN; ++i) out += AS;
  return out;
}

const String kTexts[] = {
    u"",
    u"a",
    u"param123",
    String(255, u'x'),
    String(256, u'x'),
    String(5000, u'y'),                    // ASCII larger than the buffer
    u"Účet č. 42",                         // shorter in UTF-8
    Repeat(u"Účet č. 42 ", 600),           // UTF-8 larger than the buffer
    u"čšž",                                // UTF-16 form
    u"a\U0001F600b",                       // a surrogate pair: four UTF-8 bytes
    Repeat(u"ab\U0001F600", 3),
    String(u"ab") + char16_t(0xD800) + u"cdefgh",   // lone high surrogate
    String(u"abcdefgh") + char16_t(0xDC00),         // lone low surrogate at the end
    String(u"abcdefgh") + char16_t(0xD83D),         // high surrogate with nothing after it
    u"abcdefghé",
};

const Integer kBufSizes[] = {1, 2, 3, 5, 7, 16, 4096};

TEST(FilerBuffer, TextsAreWrittenAsTheirPlainEncodingAtEveryBufferEdge) {
  for (Integer buf : kBufSizes) {
    for (int lead = 0; lead < 4; ++lead) {
      for (const String& s : kTexts) {
        SCOPED_TRACE(::testing::Message() << "buffer " << buf << ", lead " << lead << ", text " << StringToUtf8(s));
        TMemoryStream m;
        {
          TWriter w(m, buf);
          for (int i = 0; i < lead; ++i) w.WriteValue(TValueType::vaNull);
          w.WriteString(s);
          w.WriteValue(TValueType::vaTrue);
          w.FlushBuffer();
        }
        const TBytes text = Expected(s);
        TBytes want(static_cast<size_t>(lead), 0);
        want.reserve(want.size() + text.size() + 1);
        want.insert(want.end(), text.begin(), text.end());
        want.push_back(0x09);
        ASSERT_EQ(Contents(m), want);

        m.SetPosition(0);
        TReader r(m, buf);
        for (int i = 0; i < lead; ++i) ASSERT_EQ(r.ReadValue(), TValueType::vaNull);
        EXPECT_EQ(r.ReadString(), s);  // every unit comes back, an unpaired surrogate too
        EXPECT_TRUE(r.ReadBoolean());
        EXPECT_EQ(r.Position(), m.Size());
      }
    }
  }
}

TEST(FilerBuffer, EightBitTextsAreDecodedInTheCodePageAtEveryBufferEdge) {
  // "Šárka" and friends in code page 1250, short and long forms, around the buffer's edge
  const String czech = u"Šárka žlutý kůň";
  const TBytes bytes = TEncoding::Shared(1250).GetBytes(czech);
  const TBytes longBytes = TEncoding::Shared(1250).GetBytes(Repeat(czech, 30));
  for (Integer buf : kBufSizes) {
    SCOPED_TRACE(buf);
    TMemoryStream m;
    const Byte shortTag[2] = {0x06, static_cast<Byte>(bytes.size())};
    m.WriteBuffer(shortTag, 2);
    m.WriteBuffer(bytes.data(), static_cast<Int64>(bytes.size()));
    const Byte longTag = 0x0C;
    const auto n = static_cast<int32_t>(longBytes.size());
    m.WriteBuffer(&longTag, 1);
    m.WriteBuffer(&n, 4);
    m.WriteBuffer(longBytes.data(), n);
    const Byte ascii[] = {0x06, 0x03, 'a', 'b', 'c'};
    m.WriteBuffer(ascii, sizeof ascii);
    m.SetPosition(0);
    TReader r(m, buf);
    EXPECT_EQ(r.ReadString(), czech);
    EXPECT_EQ(r.ReadString(), Repeat(czech, 30));
    EXPECT_EQ(r.ReadString(), u"abc");
    EXPECT_EQ(r.Position(), m.Size());
  }
}

TEST(FilerBuffer, ShortDataInsideATextIsAReadErrorAtEveryBufferSize) {
  const TBytes cases[] = {
      {0x06, 0x05, 'a', 'b'},
      {0x0C, 0x04, 0x00, 0x00, 0x00, 'a'},
      {0x14, 0x03, 0x00, 0x00, 0x00, 'a', 0xC3},
      {0x12, 0x02, 0x00, 0x00, 0x00, 'a', 0x00, 'b'},
      {0x14, 0x03, 0x00},  // the length itself is cut short
  };
  for (Integer buf : kBufSizes) {
    for (const TBytes& c : cases) {
      SCOPED_TRACE(::testing::Message() << "buffer " << buf << ", tag " << int(c[0]));
      TMemoryStream m;
      m.WriteBuffer(c.data(), static_cast<Int64>(c.size()));
      m.SetPosition(0);
      TReader r(m, buf);
      try {
        r.ReadString();
        ADD_FAILURE() << "no exception";
      } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Stream read error");
      }
    }
  }
}

TEST(FilerBuffer, RawValuesStraddlingTheBufferRoundTrip) {
  for (Integer buf : kBufSizes) {
    SCOPED_TRACE(buf);
    TMemoryStream m;
    {
      TWriter w(m, buf);
      for (int i = 0; i < 50; ++i) {
        w.WriteInteger(Int64(i) * 1000003 - 77);
        w.WriteInteger((Int64(i) << 33) + i);
        w.WriteFloat(i * 0.1);
        w.WriteCount(i);
      }
      w.FlushBuffer();
    }
    m.SetPosition(0);
    TReader r(m, buf);
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(r.ReadInt64(), Int64(i) * 1000003 - 77);
      EXPECT_EQ(r.ReadInt64(), (Int64(i) << 33) + i);
      EXPECT_EQ(r.ReadFloat(), i * 0.1);
      EXPECT_EQ(r.ReadCount(0), i);
    }
    EXPECT_EQ(r.Position(), m.Size());
  }
}

}  // namespace
