// The text store of the DOM: lengths kept in front, slots of a released text taken again by the
// next text of that size, long texts in blocks of their own.
#include "data/QvNodePool.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using data::TQvTextStore;

TEST(TextStoreTest, TextsKeepTheirUnitsAndLengths) {
  TQvTextStore store;
  EXPECT_EQ(store.Add(u""), nullptr);
  EXPECT_EQ(TQvTextStore::Length(nullptr), 0u);
  EXPECT_EQ(TQvTextStore::View(nullptr), u"");
  // Around the sizes where a slot grows by a word, at the last short size and past it, and long.
  const size_t sizes[] = {1, 2, 3, 4, 5, 7, 8, 251, 252, 253, 4000, 70000};
  std::vector<std::u16string> texts;
  std::vector<const char16_t*> held;
  for (size_t n : sizes) {
    std::u16string t(n, u'a');
    for (size_t i = 0; i < n; ++i) t[i] = static_cast<char16_t>(u'a' + (i * 7 + n) % 26);
    texts.push_back(t);
    held.push_back(store.Add(t));
  }
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(TQvTextStore::Length(held[i]), texts[i].size());
    EXPECT_EQ(TQvTextStore::View(held[i]), texts[i]);
  }
  // Releasing some leaves the others as they were.
  for (size_t i = 0; i < held.size(); i += 2) store.Release(held[i]);
  for (size_t i = 1; i < held.size(); i += 2) EXPECT_EQ(TQvTextStore::View(held[i]), texts[i]);
  store.Release(nullptr);
}

TEST(TextStoreTest, PendingTextsAreBuiltFromPiecesAndTakenWhole) {
  // The pieces' lengths: nothing, one unit, exactly the last short size and one past it (built in
  // the pending block and kept there), and a long text of many pieces that outgrows its block.
  const std::vector<std::vector<size_t>> cases = {
      {}, {1}, {100, 152}, {100, 153}, {7, 70000, 3, 1, 129000},
  };
  TQvTextStore store;
  std::vector<std::pair<const char16_t*, std::u16string>> taken;
  for (size_t c = 0; c < cases.size(); ++c) {
    std::u16string expected;
    for (size_t n : cases[c]) {
      std::u16string piece(n, u'a');
      for (size_t i = 0; i < n; ++i) piece[i] = static_cast<char16_t>(u'a' + (expected.size() + i + c) % 26);
      store.Append(piece.data(), piece.size());
      expected += piece;
      ASSERT_EQ(store.Pending(), expected) << "case " << c;
    }
    const char16_t* text = store.TakePending();
    EXPECT_EQ(store.Pending(), u"") << "case " << c;
    EXPECT_EQ(TQvTextStore::View(text), expected) << "case " << c;
    EXPECT_EQ(text == nullptr, expected.empty()) << "case " << c;
    taken.emplace_back(text, expected);
    // A text added in between takes nothing of the next pending one.
    store.Add(u"between");
  }
  for (const auto& [text, expected] : taken) EXPECT_EQ(TQvTextStore::View(text), expected);
  for (const auto& [text, expected] : taken) store.Release(text);
}

TEST(TextStoreTest, ADroppedPendingTextLeavesNothingBehind) {
  TQvTextStore store;
  const std::u16string big(50000, u'x');
  store.Append(big.data(), big.size());
  store.DropPending();
  EXPECT_EQ(store.Pending(), u"");
  store.Append(u"ab", 2);
  store.Append(u"c", 1);
  EXPECT_EQ(TQvTextStore::View(store.TakePending()), u"abc");
  store.Append(u"left over", 9);
  store.Clear();  // a pending text goes with the rest
  EXPECT_EQ(store.Pending(), u"");
}

TEST(TextStoreTest, ReleasedSlotsAreTakenAgainBySameSizedTexts) {
  TQvTextStore store;
  const char16_t* a = store.Add(u"abcdef");
  const char16_t* b = store.Add(u"ghijkl");
  store.Release(a);
  // Six and five units take the same slot size: the released slot comes back, not new room.
  const char16_t* c = store.Add(u"mnopq");
  EXPECT_EQ(c, a);
  EXPECT_EQ(TQvTextStore::View(c), u"mnopq");
  EXPECT_EQ(TQvTextStore::View(b), u"ghijkl");
  // A text rewritten many times (the new text made before the old one goes) takes turns between
  // two slots instead of new room each time.
  const char16_t* v = store.Add(u"0");
  const char16_t* first = v;
  for (int i = 0; i < 10000; ++i) {
    const char16_t* next = store.Add(i % 2 ? std::u16string_view(u"1") : std::u16string_view(u"2"));
    store.Release(v);
    v = next;
  }
  EXPECT_EQ(v, first);
  EXPECT_EQ(TQvTextStore::View(v), u"1");
  store.Release(v);
  store.Clear();
  EXPECT_EQ(TQvTextStore::View(store.Add(u"after clear")), u"after clear");
}

TEST(TextStoreTest, ManyTextsAcrossGrowingChunks) {
  TQvTextStore store;
  std::vector<const char16_t*> held;
  for (int i = 0; i < 300000; ++i) held.push_back(store.Add(u"text " + std::u16string(i % 40, u'x')));
  for (int i = 0; i < 300000; i += 997) EXPECT_EQ(TQvTextStore::View(held[i]), u"text " + std::u16string(i % 40, u'x'));
}

// The arena's blocks grow with the number of objects: every object stays where it was made, and
// Clear destroys each one once.
struct TCounted {
  static inline int Alive = 0;
  std::string Text;
  explicit TCounted(std::string AText) : Text(std::move(AText)) { ++Alive; }
  ~TCounted() { --Alive; }
};

TEST(NodeArenaTest, ObjectsStayPutAcrossGrowingBlocksAndAreDestroyedOnce) {
  {
    data::TQvNodeArena<TCounted, 4> arena;
    std::vector<TCounted*> made;
    for (int i = 0; i < 200000; ++i) made.push_back(arena.New("object number " + std::to_string(i)));
    EXPECT_EQ(TCounted::Alive, 200000);
    for (int i = 0; i < 200000; i += 641) EXPECT_EQ(made[i]->Text, "object number " + std::to_string(i));
    arena.Clear();
    EXPECT_EQ(TCounted::Alive, 0);
    arena.New("after clear");
    EXPECT_EQ(TCounted::Alive, 1);
  }
  EXPECT_EQ(TCounted::Alive, 0);
}

}  // namespace
