// A document saved while its rows are appended (SaveToStreamFilling) into a stream not in memory:
// beyond its first window it is encoded and written by a thread of its own (std::thread) while the
// rows are made. The bytes are those of the rows held first; a failed write stops the rows and is
// raised to the caller; a failed fill leaves nothing writing behind it.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "base/Thread.h"
#include "base/Utf.h"
#include "core/QvError.h"
#include "data/QRLXml.h"

namespace {

using TBytes = std::vector<uint8_t>;

// A stream that keeps the bytes written to it, the thread each write came from and, with a limit,
// refuses a write beyond it (WriteBuffer then raises EWriteError). AGate, when set, runs before each
// write (on the writing thread).
class TRecordingStream : public vcl::TStream {
 public:
  explicit TRecordingStream(size_t ALimit = SIZE_MAX) : FLimit(ALimit) {}
  vcl::Integer Read(void*, vcl::Integer) override { return 0; }
  vcl::Integer Write(const void* ABuffer, vcl::Integer ACount) override {
    if (Gate) Gate();
    std::lock_guard lock(FLock);
    if (ACount <= 0 || FBytes.size() + static_cast<size_t>(ACount) > FLimit) return 0;
    const auto* p = static_cast<const uint8_t*>(ABuffer);
    FBytes.insert(FBytes.end(), p, p + ACount);
    FWriters.push_back(std::this_thread::get_id());
    FSizes.push_back(static_cast<size_t>(ACount));
    return ACount;
  }
  vcl::Int64 Seek(vcl::Int64, vcl::TSeekOrigin) override {
    std::lock_guard lock(FLock);
    return static_cast<vcl::Int64>(FBytes.size());
  }
  TBytes Bytes() {
    std::lock_guard lock(FLock);
    return FBytes;
  }
  std::vector<std::thread::id> Writers() {
    std::lock_guard lock(FLock);
    return FWriters;
  }
  // The size of each write, in order.
  std::vector<size_t> Sizes() {
    std::lock_guard lock(FLock);
    return FSizes;
  }
  std::function<void()> Gate;

 private:
  std::mutex FLock;
  const size_t FLimit;
  TBytes FBytes;
  std::vector<std::thread::id> FWriters;
  std::vector<size_t> FSizes;
};

// A document <R><Head>...</Head><Rows>rows</Rows><Tail/></R> whose rows are appended by Fill.
struct TDoc {
  vcl::IPtr<data::IQRLXMLDocument> Doc = data::QRLXmlFunc::NewXmlDocument(u"1.0");
  data::TQvDOMNode* Parent = nullptr;
  TDoc(const char16_t* AEncoding, const std::u16string& AHead) {
    Doc->SetEncoding(AEncoding);
    data::TQvDOMNode* root = Doc->CreateNode(data::ELEMENT_NODE, u"R", {});
    Doc->SetDocumentElement(root);
    Doc->AppendElementWithText(root, u"Head", AHead);
    Parent = Doc->AppendElement(root, Doc->ElementName(u"Rows"));
    Doc->AppendElementWithText(root, u"Tail", u"");
  }
  // Appends the rows, counting them in AAppended; AAfterRow runs after each.
  void Fill(const std::vector<std::u16string>& ANotes, size_t* AAppended = nullptr,
            const std::function<void(size_t)>& AAfterRow = {}) {
    const data::TQvDOMName* names[2] = {Doc->ElementName(u"Note"), Doc->ElementName(u"Amount")};
    for (size_t i = 0; i < ANotes.size(); ++i) {
      const vcl::StringView views[2] = {ANotes[i], u"-12.50"};
      Doc->AppendElementWithTexts(Parent, Doc->ElementName(u"Row"), names, views, 2);
      if (AAppended) ++*AAppended;
      if (AAfterRow) AAfterRow(i);
    }
  }
};

// Rows whose notes hold escapes, letters of two and three bytes in UTF-8 and pairs of four, in
// varied lengths, so that the writer's windows end inside a character, a pair and an escape.
std::vector<std::u16string> Notes(size_t ACount, unsigned ASeed) {
  static const std::u16string kPieces[] = {u"Úhrada ", u"č", u"\u20AC", u"\U0001F600", u"&", u"<x>", u"0123456789", u"a"};
  std::mt19937 random(ASeed);
  std::vector<std::u16string> notes(ACount);
  for (std::u16string& note : notes)
    for (size_t k = random() % 24; k > 0; --k) note += kPieces[random() % std::size(kPieces)];
  return notes;
}

const char16_t* const kEncodings[] = {u"UTF-8", u"UTF-16LE"};

TEST(XMLFilling, ALongDocumentIsWrittenWhileItsRowsAreMadeAndGivesTheBytesOfRowsHeldFirst) {
  std::vector<std::u16string> notes = Notes(40000, 3);
  // A row longer than a window, its letters and escapes spread over several.
  for (int i = 0; i < 100000; ++i) notes[20000] += u"\u010D&x";
  for (const char16_t* encoding : kEncodings) {
    // In UTF-8 the head's first letters shift every later window's end by one unit after another.
    const size_t shifts = std::u16string_view(encoding) == u"UTF-8" ? 4 : 1;
    for (size_t shift = 0; shift < shifts; ++shift) {
      SCOPED_TRACE(vcl::StringToUtf8(encoding) + " shifted by " + std::to_string(shift));
      // A head of pairs longer than a window, so that windows also end between the units of a pair.
      std::u16string head(shift, u'\u010D');
      for (int i = 0; i < 50000; ++i) head += u"\U0001F600\u010D";
      TDoc held(encoding, head);
      held.Fill(notes);
      const TBytes expected = held.Doc->SaveToBytes();
      ASSERT_GT(expected.size(), size_t(2) << 20);

      TDoc filled(encoding, head);
      TRecordingStream out;
      filled.Doc->SaveToStreamFilling(out, filled.Parent, [&] { filled.Fill(notes); });
      EXPECT_TRUE(out.Bytes() == expected) << out.Bytes().size() << " bytes against " << expected.size();
      const std::vector<std::thread::id> writers = out.Writers();
      EXPECT_NE(std::count(writers.begin(), writers.end(), std::this_thread::get_id()),
                static_cast<std::ptrdiff_t>(writers.size()))
          << "the windows after the first are written beside the rows' making";
    }
  }
  // A document of one window or less is written on the caller's thread, in one piece.
  TDoc small(u"UTF-8", u"");
  TRecordingStream out;
  small.Doc->SaveToStreamFilling(out, small.Parent, [&] { small.Fill(Notes(100, 5)); });
  EXPECT_EQ(out.Writers(), std::vector<std::thread::id>{std::this_thread::get_id()});
}

// Rows of one text and of three whose texts are printable ASCII but for one unit (a letter of two
// or three bytes in UTF-8, a pair, an escape, a line break, a tab, DEL, the last Latin-1 letter) at
// each place of texts of every length up to three groups of sixteen units, and texts with none:
// written while they are made, and held and saved in pieces, each text is its units escaped and
// encoded, as the whole document's text encoded at once gives them.
TEST(XMLFilling, EveryUnitOfARowsTextIsWrittenAsItsCharacterWhereverItStands) {
  // The first and last units of one, two and three bytes in UTF-8, the first unit a signed
  // 16-bit lane takes for negative, and one from U+E000 on that XML carries.
  static const std::u16string kOdd[] = {u"\u00E9", u"\u010D", u"\u20AC", u"\U0001F600", u"&",      u"<",
                                        u">",      u"\n",     u"\r",     u"\t",         u"\u007F", u"\u00FF",
                                        u"\"",     u"\u0080", u"\u07FF", u"\u0800",     u"\u8000", u"\uFFFD"};
  std::vector<std::u16string> texts;
  for (size_t length = 0; length <= 48; ++length) {
    std::u16string plain(length, u' ');
    for (size_t i = 0; i < length; ++i) plain[i] = static_cast<char16_t>(u'!' + (i * 7 + length) % 94);
    std::replace_if(plain.begin(), plain.end(), [](char16_t AC) { return AC == u'&' || AC == u'<' || AC == u'>'; }, u'x');
    texts.push_back(plain);
    for (const std::u16string& odd : kOdd)
      for (size_t at = 0; at + odd.size() <= length; ++at) texts.push_back(plain.substr(0, at) + odd + plain.substr(at + odd.size()));
  }
  const auto fill = [&](TDoc& ADoc) {
    const data::TQvDOMName* row = ADoc.Doc->ElementName(u"Row");
    const data::TQvDOMName* names[3] = {ADoc.Doc->ElementName(u"A"), ADoc.Doc->ElementName(u"B"),
                                        ADoc.Doc->ElementName(u"C")};
    for (size_t i = 0; i < texts.size(); ++i) {
      const vcl::StringView one[1] = {texts[i]};
      ADoc.Doc->AppendElementWithTexts(ADoc.Parent, row, names + 1, one, 1);
      const vcl::StringView three[3] = {texts[(i * 31) % texts.size()], texts[i], texts[(i * 17) % texts.size()]};
      ADoc.Doc->AppendElementWithTexts(ADoc.Parent, row, names, three, 3);
    }
  };
  for (const char16_t* encoding : kEncodings) {
    SCOPED_TRACE(vcl::StringToUtf8(encoding));
    TDoc held(encoding, u"");
    fill(held);
    const TBytes expected = held.Doc->SaveToBytes();
    TRecordingStream saved;
    held.Doc->SaveToStream(saved);
    EXPECT_TRUE(saved.Bytes() == expected) << saved.Bytes().size() << " bytes against " << expected.size();
    TDoc filled(encoding, u"");
    TRecordingStream out;
    filled.Doc->SaveToStreamFilling(out, filled.Parent, [&] { fill(filled); });
    EXPECT_TRUE(out.Bytes() == expected) << out.Bytes().size() << " bytes against " << expected.size();
  }
}

// A row whose text holds a character XML cannot carry, among the first rows or long after the
// writer thread began: the refusal comes as the row is appended (no row after it is made), and what
// was written is a start of the document of the rows before it.
TEST(XMLFilling, ARowWithACharacterXmlCannotCarryIsRefusedAsItIsAppended) {
  std::vector<std::u16string> notes = Notes(40000, 23);
  for (const char16_t* encoding : kEncodings) {
    for (const size_t bad : {size_t(5), size_t(30000)}) {
      SCOPED_TRACE(vcl::StringToUtf8(encoding) + " row " + std::to_string(bad));
      std::vector<std::u16string> rows(notes.begin(), notes.begin() + static_cast<std::ptrdiff_t>(bad) + 100);
      rows[bad] = u"Platba \u0001 zálohy";
      TDoc filled(encoding, u"");
      TRecordingStream out;
      size_t appended = 0;
      try {
        filled.Doc->SaveToStreamFilling(out, filled.Parent, [&] { filled.Fill(rows, &appended); });
        ADD_FAILURE() << "written";
      } catch (const core::QvError& e) {
        EXPECT_EQ(e.ErrorCode(), data::kXMLWriteErrorCode);
      }
      EXPECT_EQ(appended, bad);
      TDoc before(encoding, u"");
      before.Fill(std::vector<std::u16string>(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(bad)));
      const TBytes whole = before.Doc->SaveToBytes();
      const TBytes written = out.Bytes();
      EXPECT_LE(written.size(), whole.size());
      EXPECT_TRUE(std::equal(written.begin(), written.end(), whole.begin())) << "a start of the document";
    }
  }
}

// A write refused while rows are still made stops the fill with the write's error, raised on the
// caller's thread, and nothing is written after it; a write refused at the document's end is raised
// as well.
TEST(XMLFilling, AWriteRefusedWhileRowsAreMadeStopsTheFillWithItsError) {
  const std::vector<std::u16string> notes = Notes(40000, 11);
  for (const char16_t* encoding : kEncodings) {
    SCOPED_TRACE(vcl::StringToUtf8(encoding));
    TDoc held(encoding, u"");
    held.Fill(notes);
    const TBytes expected = held.Doc->SaveToBytes();
    for (const size_t limit : {size_t(300000), expected.size() - 1}) {
      SCOPED_TRACE(limit);
      TDoc filled(encoding, u"");
      TRecordingStream out(limit);
      size_t appended = 0;
      EXPECT_THROW(filled.Doc->SaveToStreamFilling(out, filled.Parent, [&] { filled.Fill(notes, &appended); }),
                   vcl::EWriteError);
      const TBytes written = out.Bytes();
      EXPECT_LE(written.size(), limit);
      EXPECT_TRUE(std::equal(written.begin(), written.end(), expected.begin())) << "a start of the document";
      if (limit < expected.size() / 2) {
        EXPECT_LT(appended, notes.size()) << "the rows stop at the failure";
      }
    }
  }
}

// The end of each row ("</Row>") in the bytes of a whole document, as an offset just after it.
std::vector<size_t> RowEnds(const TBytes& ADocument, const char16_t* AEncoding) {
  const bool utf16 = std::u16string_view(AEncoding) == u"UTF-16LE";
  TBytes tag;
  for (const char c : std::string_view("</Row>")) {
    tag.push_back(static_cast<uint8_t>(c));
    if (utf16) tag.push_back(0);
  }
  std::vector<size_t> ends;
  for (auto at = ADocument.begin();
       (at = std::search(at, ADocument.end(), tag.begin(), tag.end())) != ADocument.end();) {
    at += static_cast<std::ptrdiff_t>(tag.size());
    ends.push_back(static_cast<size_t>(at - ADocument.begin()));
  }
  return ends;
}

// The fill fails while the writer is in the middle of a write with a window waiting behind it: the
// fill's exception comes out as it is, and the writer is done before SaveToStreamFilling returns,
// so the stream can go at once (a later write would reach a stream destroyed). Both sides are held
// by gates, never by time: the second write waits until the fill has failed, and the fill fails at
// the row that hands the third window over (known from the same document written without gates:
// the row that runs past the end of the third write), once the writer is in that second write.
TEST(XMLFilling, AFillThatFailsWhileTheWriterHoldsWindowsLeavesNoWriterBehind) {
  struct TFillFailed {};
  // A gate that only a broken writer or fill leaves shut: the limit keeps it from holding the test.
  const auto pass = [](std::condition_variable& AChanged, std::unique_lock<std::mutex>& AGuard,
                       const auto& AOpen) {
    return AChanged.wait_for(AGuard, std::chrono::minutes(2), AOpen);
  };
  const std::vector<std::u16string> notes = Notes(40000, 17);
  for (const char16_t* encoding : kEncodings) {
    SCOPED_TRACE(vcl::StringToUtf8(encoding));
    TDoc held(encoding, u"");
    held.Fill(notes);
    const TBytes whole = held.Doc->SaveToBytes();
    size_t failAt = 0;  // the row whose append hands the third window over
    {
      TDoc ungated(encoding, u"");
      TRecordingStream out;
      ungated.Doc->SaveToStreamFilling(out, ungated.Parent, [&] { ungated.Fill(notes); });
      const std::vector<size_t> sizes = out.Sizes();
      ASSERT_GT(sizes.size(), 4u);
      const size_t thirdEnd = sizes[0] + sizes[1] + sizes[2];
      const std::vector<size_t> ends = RowEnds(whole, encoding);
      ASSERT_EQ(ends.size(), notes.size());
      failAt = static_cast<size_t>(std::upper_bound(ends.begin(), ends.end(), thirdEnd) - ends.begin());
      ASSERT_LT(failAt, notes.size());
    }

    TDoc filled(encoding, u"");
    size_t writesAtFailure = 0;
    std::atomic<bool> returned{false};
    std::atomic<size_t> lateWrites{0};
    std::atomic<std::thread::id> writer{};
    std::atomic<bool> writerEnded{false};
    const vcl::Integer hook = vcl::AddThreadEndHook([&] {
      if (std::this_thread::get_id() == writer.load()) writerEnded = true;
    });
    {
      TRecordingStream out;
      std::mutex lock;
      std::condition_variable changed;
      bool writing = false;  // the writer is in its second write
      bool failing = false;  // the fill has failed
      std::atomic<size_t> started{0};
      out.Gate = [&] {
        if (returned) ++lateWrites;
        if (started++ != 1) return;
        writer = std::this_thread::get_id();
        std::unique_lock guard(lock);
        writing = true;
        changed.notify_all();
        EXPECT_TRUE(pass(changed, guard, [&] { return failing; })) << "the fill never failed";
      };
      EXPECT_THROW(
          filled.Doc->SaveToStreamFilling(out, filled.Parent,
                                          [&] {
                                            filled.Fill(notes, nullptr, [&](size_t ARow) {
                                              if (ARow != failAt) return;
                                              std::unique_lock guard(lock);
                                              EXPECT_TRUE(pass(changed, guard, [&] { return writing; }))
                                                  << "the writer never began its second write";
                                              writesAtFailure = started;
                                              failing = true;
                                              changed.notify_all();
                                              throw TFillFailed();
                                            });
                                          }),
          TFillFailed);
      returned = true;
      EXPECT_TRUE(writerEnded) << "the writer still runs after SaveToStreamFilling returned";
      const TBytes written = out.Bytes();
      EXPECT_TRUE(std::equal(written.begin(), written.end(), whole.begin())) << "a start of the document";
    }
    vcl::RemoveThreadEndHook(hook);
    EXPECT_EQ(writesAtFailure, 2u) << "the writer held a window when the fill failed";
    EXPECT_EQ(lateWrites, 0u);
  }
}

}  // namespace
