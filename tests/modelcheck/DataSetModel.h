// The model of a dataset that the dataset checks share: records of three fields (NUM an integer,
// NAME a text of 8 characters, MEMO a blob) in their order, the cursor with Bof and Eof, the states
// and the pending record, a filter that can be switched on (it hides records whose NUM is 0 or 3),
// kept bookmarks, and the window of record buffers a control asks for. TDataSetSubject holds the
// model and the real dataset's surroundings; DataSetOperations runs the operations every dataset
// has on both. A dataset's file gives the real dataset, reads a record's identity from it and
// overrides the model's steps where that dataset differs.
//
// What the model holds: a move posts a modified pending record and cancels an unmodified one; a
// posted record the filter hides gives its place to the next shown record (else the one before);
// a deleted record's bookmark is invalid and going to it is refused; a refused step leaves the
// dataset as it was; the window of buffers a control asks for changes nothing a caller sees.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ModelCheck.h"
#include "base/Variant.h"
#include "datasets/DB.h"
#include "datasets/DBLinks.h"

namespace modelcheck::datasets {

/// The values of a record: NUM and NAME (absent: null) and MEMO (empty: null).
struct TValues {
  std::optional<int> Num;
  std::optional<std::u16string> Name;
  std::string Memo;
  bool operator==(const TValues&) const = default;
};

/// A record of the model: its identity (a number the dataset gives new records in order) and values.
struct TRow {
  long Key = 0;
  TValues Values;
};

enum class TState { Inactive, Browse, Edit, Insert };

/// The width of NAME.
constexpr size_t kNameSize = 8;

/// The values steps draw from.
const std::vector<std::optional<int>>& NumValues();
const std::vector<std::optional<std::u16string>>& NameValues();
const std::vector<std::string>& MemoValues();

std::string NumText(const std::optional<int>& AValue);
std::string NameText(const std::optional<std::u16string>& AValue);
std::string MemoText(const std::string& AValue);
/// A value as C++ of a Variant (for the printed steps).
std::string NumCode(const std::optional<int>& AValue);
std::string NameCode(const std::optional<std::u16string>& AValue);
/// A value as a Variant (Null for none).
vcl::Variant NumVariant(const std::optional<int>& AValue);
vcl::Variant NameVariant(const std::optional<std::u16string>& AValue);

class TDataSetSubject : public TSubject {
 public:
  TDataSetSubject() = default;
  TDataSetSubject(const TDataSetSubject&) = delete;
  TDataSetSubject& operator=(const TDataSetSubject&) = delete;

  /// The real dataset.
  virtual vcl::TDataSet& Ds() = 0;

  std::vector<std::string> Observe() override;
  std::vector<std::string> Expected() override;
  /// Walks the records once more and closes the dataset.
  void Finish() override;

  // ---- the model

  std::vector<TRow> Rows;  // in the dataset's order
  TState State = TState::Inactive;
  long Cur = -1;  // the current record's place in Rows; -1 for none
  bool Bof = true, Eof = true;
  TValues Pending;  // the record being edited or inserted
  bool Modified = false;
  bool InsertAppends = false;  // the pending insert goes to the end,
  long InsertBefore = -1;      // else before the record of this key (-1: none was shown)
  bool Filtered = false;
  /// A kept bookmark: the key of its record and the opening it was taken in (a bookmark never
  /// outlives a close).
  struct TMark {
    long Key;
    long Session;
    bool operator==(const TMark&) const = default;
  };
  std::vector<std::optional<TMark>> Slots = std::vector<std::optional<TMark>>(3);
  long Session = 0;  // counts the openings
  long LastKey = 0;
  /// The place in Rows of the record a kept bookmark names; -1 when it names none now.
  long MarkedIndex(const std::optional<TMark>& AMark) const {
    return AMark && Active() && AMark->Session == Session ? IndexOfKey(AMark->Key) : -1;
  }

  /// Whether the filter shows a record.
  static bool Accepts(const TValues& AValues) {
    return !AValues.Num || (*AValues.Num != 0 && *AValues.Num != 3);
  }
  bool Shown(long AIndex) const;
  long NextShown(long AIndex) const;   // the first shown after AIndex, -1 when none
  long PriorShown(long AIndex) const;  // the last shown before AIndex, -1 when none
  long FirstShown() const { return NextShown(-1); }
  long LastShown() const { return PriorShown(static_cast<long>(Rows.size())); }
  long IndexOfKey(long AKey) const;
  bool Active() const { return State != TState::Inactive; }
  bool Editing() const { return State == TState::Edit || State == TState::Insert; }
  /// The values the fields show now.
  TValues Shows() const;
  /// Whether a step that first posts or cancels the pending record is refused: the dataset is
  /// closed, or the pending record must be posted and its post is refused.
  bool BrowseModeRefused() const { return !Active() || (Editing() && Modified && PostRefused()); }

  // ---- the model's steps (a dataset's file overrides where its dataset differs)

  /// The cursor re-read at AIndex: that record when shown, else the next shown, else the one
  /// before; Bof and Eof false (both true when nothing is shown).
  virtual void ResyncAt(long AIndex);
  virtual void ModelOpen();
  virtual void ModelClose();
  /// Posts a modified pending record, cancels an unmodified one.
  void ModelCheckBrowseMode();
  /// Whether posting the pending record is refused.
  virtual bool PostRefused() const { return false; }
  /// Whether storing the pending record by AppendRecord or InsertRecord is refused.
  virtual bool AddRecordRefused() const { return false; }
  virtual void ModelPost();
  virtual void ModelCancel();
  virtual void ModelEdit();
  virtual void ModelInsert(bool AAppend);
  /// Whether deleting the current record is refused (it is shown and the dataset browses or edits).
  virtual bool DeleteRefused() const { return false; }
  virtual void ModelDelete();
  /// Where the cursor goes after the record at AIndex was deleted (Rows no longer hold it).
  virtual void CursorAfterDelete(long AIndex);
  /// Where a new record goes in Rows.
  virtual long InsertPlace() const;
  /// A record was stored (posted, inserted, appended) or deleted; nothing here.
  virtual void Stored(const TRow& ARow) {}
  virtual void Deleted(long AKey) {}
  /// A new record's key.
  virtual long NewKey() { return ++LastKey; }
  void ModelFirst();
  void ModelLast();
  void ModelMoveBy(int ADistance);
  virtual void ModelRefresh() { ResyncAt(Cur); }
  /// Whether the value AValue (an index into the field's values) of field AField (0 NUM, 1 NAME)
  /// matches ARow as Locate compares.
  virtual bool LocateMatches(const TValues& ARow, int AField, int AValue, vcl::TLocateOptions AOptions) const;
  /// Locate on the model (after the pending record was posted or dropped): the current record when
  /// it matches, else the first shown that does (Bof and Eof false); no move without a match.
  virtual bool ModelLocate(int AField, int AValue, vcl::TLocateOptions AOptions);
  /// The values a dataset keeps for AValues (a dataset whose fields are never null keeps 0 and
  /// empty texts); as they are here.
  virtual TValues Normalize(const TValues& AValues) const { return AValues; }
  /// Whether going to the bookmark of a record the filter hides is refused (else the cursor stays).
  virtual bool HiddenBookmarkRefused() const { return true; }
  /// How an empty bookmark compares with a given one (-1 before, 1 after).
  virtual int EmptyBookmarkOrder() const { return 1; }
  /// Whether bookmarks compare in the order records were made (else only equal or not).
  virtual bool BookmarksOrdered() const { return false; }
  /// RecNo of the current or pending record; nullopt where it is not fixed.
  virtual std::optional<long> ExpectedRecNo() const;

  // ---- reading the real dataset

  /// The identity of the active record ("#<key>"), "none" when it has no bookmark.
  virtual std::string RealKey() = 0;
  /// Lines the dataset's file adds to what Observe and Expected show.
  virtual void ObserveMore(std::vector<std::string>& ALines) {}
  virtual void ExpectMore(std::vector<std::string>& ALines) {}

  // ---- the real side

  /// The bookmarks kept (the real ones, by slot).
  std::vector<vcl::TBookmark> Marks = std::vector<vcl::TBookmark>(3);
  /// The window of record buffers a control shows.
  vcl::TDataSource Source;
  vcl::TDataLink Link;
  /// Links the window to the dataset (the dataset's file calls it once the dataset is made) and
  /// unlinks it (before the dataset goes).
  void Attach();
  void Detach();
  /// The records shown, read from the first (the cursor ends past the last).
  std::vector<std::string> Walk();
  std::vector<std::string> ExpectedWalk() const;
  static std::string RowText(const std::string& AKey, const TValues& AValues);
  /// The fields' values as the dataset shows them.
  TValues ReadFields();
};

/// A dataset whose records are saved to a store of its own and read again from it at each opening
/// (the data and object datasets): fields are never null (0 and an empty text), a post of the name
/// "bab" and a delete of NUM -4 are refused by the store, and the filter hides by NUM alone.
class TStoredSubject : public TDataSetSubject {
 public:
  std::vector<TRow> ModelStore;  // what the model says is saved

  void ExpectMore(std::vector<std::string>& ALines) override;
  TValues Normalize(const TValues& AValues) const override {
    return {AValues.Num.value_or(0), AValues.Name.value_or(u""), AValues.Memo};
  }
  bool PostRefused() const override { return Pending.Name == u"bab"; }
  bool DeleteRefused() const override { return Rows[static_cast<size_t>(Cur)].Values.Num == -4; }
  void Stored(const TRow& ARow) override;
  void Deleted(long AKey) override;
  void ModelOpen() override;
  void ModelClose() override;
  /// The row that follows the deleted one takes its place, else the one before.
  void CursorAfterDelete(long AIndex) override { ResyncAt(AIndex); }
  /// A refresh reads the rows again (a close and an open) and shows the first.
  void ModelRefresh() override;
  bool LocateMatches(const TValues& ARow, int AField, int AValue,
                     vcl::TLocateOptions AOptions) const override;
  /// The current record when it matches; else a walk from the first (Bof stays with a match on the
  /// first record), and back to the current record without a match.
  bool ModelLocate(int AField, int AValue, vcl::TLocateOptions AOptions) override;

 protected:
  /// The real dataset's OnFilterRecord.
  void Filter(vcl::TDataSet* ADataSet, bool& AAccept);
};

/// The operations every dataset has, for a subject TS (a TDataSetSubject); printed steps name the
/// dataset "ds" and the kept bookmarks b0 .. b2.
template <class TS>
std::vector<TOperation<TS>> DataSetOperations();

// ---- the operations

template <class TS>
std::vector<TOperation<TS>> DataSetOperations() {
  using A = const TArgs&;
  auto moveStep = [](const char* AName, int AWeight, std::function<void(vcl::TDataSet&)> AReal,
                     std::function<void(TS&)> AModel, std::string ACode) {
    return TOperation<TS>{AName,
                          AWeight,
                          {},
                          [=](TS& S, A) {
                            const bool refuse = S.BrowseModeRefused();
                            S.Attempt(refuse, [&] { AReal(S.Ds()); });
                            if (refuse) return;
                            S.ModelCheckBrowseMode();
                            AModel(S);
                          },
                          [=](A) { return ACode; }};
  };
  std::vector<TOperation<TS>> ops{
      {"Open",
       2,
       {},
       [](TS& S, A) {
         const bool was = S.Active();
         S.MustDo([&] { S.Ds().Open(); });
         if (!was) S.ModelOpen();
       },
       [](A) { return std::string("ds.Open();"); }},
      {"Close",
       1,
       {},
       [](TS& S, A) {
         const bool was = S.Active();
         S.MustDo([&] { S.Ds().Close(); });
         if (was) S.ModelClose();
       },
       [](A) { return std::string("ds.Close();"); }},
      moveStep(
          "First", 2, [](vcl::TDataSet& D) { D.First(); }, [](TS& S) { S.ModelFirst(); }, "ds.First();"),
      moveStep(
          "Last", 2, [](vcl::TDataSet& D) { D.Last(); }, [](TS& S) { S.ModelLast(); }, "ds.Last();"),
      moveStep(
          "Next", 4, [](vcl::TDataSet& D) { D.Next(); }, [](TS& S) { S.ModelMoveBy(1); }, "ds.Next();"),
      moveStep(
          "Prior", 3, [](vcl::TDataSet& D) { D.Prior(); }, [](TS& S) { S.ModelMoveBy(-1); }, "ds.Prior();"),
      {"MoveBy",
       2,
       {7},
       [](TS& S, A AArgs) {
         const int distance = AArgs[0] - 3;
         const bool refuse = S.BrowseModeRefused();
         vcl::Integer moved = 0;
         S.Attempt(refuse, [&] { moved = S.Ds().MoveBy(distance); });
         if (refuse) return;
         S.ModelCheckBrowseMode();
         const long before = S.Cur;
         S.ModelMoveBy(distance);
         long expected = 0;  // the records passed
         for (long i = std::min(before, S.Cur) + 1; i <= std::max(before, S.Cur); ++i) expected += S.Shown(i);
         Check<long>("MoveBy's result", distance < 0 ? -expected : expected, moved);
       },
       [](A AArgs) { return "ds.MoveBy(" + std::to_string(AArgs[0] - 3) + ");"; }},
      {"Edit",
       4,
       {},
       [](TS& S, A) {
         S.Attempt(!S.Active(), [&] { S.Ds().Edit(); });
         if (!S.Active() || S.Editing()) return;
         if (S.Cur == -1)
           S.ModelInsert(true);  // nothing to edit: Edit appends
         else
           S.ModelEdit();
       },
       [](A) { return std::string("ds.Edit();"); }},
      moveStep(
          "Insert", 3, [](vcl::TDataSet& D) { D.Insert(); }, [](TS& S) { S.ModelInsert(false); },
          "ds.Insert();"),
      moveStep(
          "Append", 3, [](vcl::TDataSet& D) { D.Append(); }, [](TS& S) { S.ModelInsert(true); },
          "ds.Append();"),
      {"Post",
       4,
       {},
       [](TS& S, A) {
         const bool refuse = !S.Editing() || S.PostRefused();
         S.Attempt(refuse, [&] { S.Ds().Post(); });
         if (!refuse) S.ModelPost();
       },
       [](A) { return std::string("ds.Post();"); }},
      {"Cancel",
       2,
       {},
       [](TS& S, A) {
         S.MustDo([&] { S.Ds().Cancel(); });
         if (S.Editing()) S.ModelCancel();
       },
       [](A) { return std::string("ds.Cancel();"); }},
      {"Delete",
       2,
       {},
       [](TS& S, A) {
         if (S.State == TState::Insert) {
           S.MustDo([&] { S.Ds().Delete(); });  // a pending insert is cancelled
           S.ModelCancel();
           return;
         }
         const bool refuse = !S.Active() || S.Cur == -1 || S.DeleteRefused();
         S.Attempt(refuse, [&] { S.Ds().Delete(); });
         if (!refuse) S.ModelDelete();
       },
       [](A) { return std::string("ds.Delete();"); }},
      {"SetNum",
       5,
       {static_cast<int>(NumValues().size())},
       [](TS& S, A AArgs) {
         const std::optional<int> v = NumValues()[static_cast<size_t>(AArgs[0])];
         S.Attempt(!S.Editing(), [&] {
           vcl::TField& f = S.Ds().FieldByName(u"NUM");
           if (v)
             f.SetAsInteger(*v);
           else
             f.Clear();
         });
         if (!S.Editing()) return;
         S.Pending.Num = v;
         S.Pending = S.Normalize(S.Pending);
         S.Modified = true;
       },
       [](A AArgs) {
         const std::optional<int> v = NumValues()[static_cast<size_t>(AArgs[0])];
         return v ? "ds.FieldByName(u\"NUM\").SetAsInteger(" + std::to_string(*v) + ");"
                  : std::string("ds.FieldByName(u\"NUM\").Clear();");
       }},
      {"SetName",
       4,
       {static_cast<int>(NameValues().size())},
       [](TS& S, A AArgs) {
         const std::optional<std::u16string>& v = NameValues()[static_cast<size_t>(AArgs[0])];
         S.Attempt(!S.Editing(), [&] {
           vcl::TField& f = S.Ds().FieldByName(u"NAME");
           if (v)
             f.SetAsString(*v);
           else
             f.Clear();
         });
         if (!S.Editing()) return;
         S.Pending.Name = v ? std::optional<std::u16string>(v->substr(0, kNameSize)) : std::nullopt;
         S.Pending = S.Normalize(S.Pending);
         S.Modified = true;
       },
       [](A AArgs) {
         const std::optional<std::u16string>& v = NameValues()[static_cast<size_t>(AArgs[0])];
         return v ? "ds.FieldByName(u\"NAME\").SetAsString(" + Literal(*v) + ");"
                  : std::string("ds.FieldByName(u\"NAME\").Clear();");
       }},
      {"SetMemo",
       3,
       {static_cast<int>(MemoValues().size())},
       [](TS& S, A AArgs) {
         const std::string& v = MemoValues()[static_cast<size_t>(AArgs[0])];
         S.Attempt(!S.Editing(),
                   [&] { S.Ds().FieldByName(u"MEMO").SetAsString(std::u16string(v.begin(), v.end())); });
         if (!S.Editing()) return;
         S.Pending.Memo = v;
         S.Modified = true;
       },
       [](A AArgs) {
         const std::string& v = MemoValues()[static_cast<size_t>(AArgs[0])];
         return "ds.FieldByName(u\"MEMO\").SetAsString(" +
                (v.size() > 20 ? "std::u16string(" + std::to_string(v.size()) + ", u'" + v[0] + "')"
                               : Literal(v)) +
                ");";
       }},
      {"Locate",
       3,
       {2, 10, 4},
       [](TS& S, A AArgs) {
         const int field = AArgs[0];
         const int value = AArgs[1] % (field == 0 ? static_cast<int>(NumValues().size())
                                                  : static_cast<int>(NameValues().size()));
         const auto options = static_cast<vcl::TLocateOptions>(AArgs[2]);
         const bool refuse = S.BrowseModeRefused();
         bool found = false;
         S.Attempt(refuse, [&] {
           found =
               field == 0
                   ? S.Ds().Locate(u"NUM", NumVariant(NumValues()[static_cast<size_t>(value)]), options)
                   : S.Ds().Locate(u"NAME", NameVariant(NameValues()[static_cast<size_t>(value)]), options);
         });
         if (refuse) return;
         S.ModelCheckBrowseMode();
         Check("Locate's result", S.ModelLocate(field, value, options), found);
       },
       [](A AArgs) {
         const int field = AArgs[0];
         const int value = AArgs[1] % (field == 0 ? static_cast<int>(NumValues().size())
                                                  : static_cast<int>(NameValues().size()));
         const std::string options[] = {"0", "vcl::loCaseInsensitive", "vcl::loPartialKey",
                                        "vcl::loCaseInsensitive | vcl::loPartialKey"};
         const std::string key = field == 0
                                     ? "u\"NUM\", " + NumCode(NumValues()[static_cast<size_t>(value)])
                                     : "u\"NAME\", " + NameCode(NameValues()[static_cast<size_t>(value)]);
         return "ds.Locate(" + key + ", " + options[AArgs[2]] + ");";
       }},
      {"GetBookmark",
       3,
       {3},
       [](TS& S, A AArgs) {
         const size_t slot = static_cast<size_t>(AArgs[0]);
         S.MustDo([&] { S.Marks[slot] = S.Ds().GetBookmark(); });
         const bool has = (S.State == TState::Browse || S.State == TState::Edit) && S.Cur != -1;
         S.Slots[slot] =
             has ? std::optional<typename TS::TMark>({S.Rows[static_cast<size_t>(S.Cur)].Key, S.Session})
                 : std::nullopt;
         Check("a bookmark was given", has, !S.Marks[slot].empty());
       },
       [](A AArgs) { return "b" + std::to_string(AArgs[0]) + " = ds.GetBookmark();"; }},
      {"GotoBookmark",
       3,
       {3},
       [](TS& S, A AArgs) {
         const size_t slot = static_cast<size_t>(AArgs[0]);
         const auto mark = S.Slots[slot];
         if (!mark) {  // an empty bookmark does nothing
           S.MustDo([&] { S.Ds().GotoBookmark(S.Marks[slot]); });
           return;
         }
         if (S.BrowseModeRefused()) {
           S.MustRefuse([&] { S.Ds().GotoBookmark(S.Marks[slot]); });
           return;
         }
         S.ModelCheckBrowseMode();
         const long at = S.MarkedIndex(mark);
         const bool hidden = at != -1 && !S.Shown(at);
         if (at == -1 || (hidden && (S.HiddenBookmarkRefused() || S.Cur == -1))) {
           S.MustRefuseAfterModel([&] { S.Ds().GotoBookmark(S.Marks[slot]); });
           return;
         }
         S.MustDo([&] { S.Ds().GotoBookmark(S.Marks[slot]); });
         if (!hidden) S.Cur = at;
         S.Bof = S.Eof = false;
       },
       [](A AArgs) { return "ds.GotoBookmark(b" + std::to_string(AArgs[0]) + ");"; }},
      {"BookmarkValid",
       2,
       {3},
       [](TS& S, A AArgs) {
         const size_t slot = static_cast<size_t>(AArgs[0]);
         bool valid = false;
         S.MustDo([&] { valid = S.Ds().BookmarkValid(S.Marks[slot]); });
         Check("BookmarkValid", S.MarkedIndex(S.Slots[slot]) != -1, valid);
       },
       [](A AArgs) { return "ds.BookmarkValid(b" + std::to_string(AArgs[0]) + ");"; }},
      {"CompareBookmarks",
       1,
       {3, 3},
       [](TS& S, A AArgs) {
         const size_t a = static_cast<size_t>(AArgs[0]);
         const size_t b = static_cast<size_t>(AArgs[1]);
         vcl::Integer r = 0;
         S.MustDo([&] { r = S.Ds().CompareBookmarks(S.Marks[a], S.Marks[b]); });
         const auto ma = S.Slots[a];
         const auto mb = S.Slots[b];
         const int sign = r < 0 ? -1 : (r > 0 ? 1 : 0);
         if (!ma || !mb) {
           const int expected = !ma && !mb ? 0 : (!ma ? S.EmptyBookmarkOrder() : -S.EmptyBookmarkOrder());
           Check("CompareBookmarks", expected, sign);
         } else if (S.BookmarksOrdered()) {
           Check("CompareBookmarks", ma->Key < mb->Key ? -1 : (ma->Key > mb->Key ? 1 : 0), sign);
         } else {
           Check("CompareBookmarks is 0", *ma == *mb, sign == 0);
         }
       },
       [](A AArgs) {
         return "ds.CompareBookmarks(b" + std::to_string(AArgs[0]) + ", b" + std::to_string(AArgs[1]) + ");";
       }},
      {"SetFiltered",
       2,
       {2},
       [](TS& S, A AArgs) {
         const bool on = AArgs[0] == 1;
         const bool refuse = S.Active() && S.BrowseModeRefused();
         S.Attempt(refuse, [&] { S.Ds().SetFiltered(on); });
         if (refuse) return;
         if (!S.Active()) {
           S.Filtered = on;
           return;
         }
         S.ModelCheckBrowseMode();
         if (S.Filtered == on) return;
         S.Filtered = on;
         S.ModelFirst();
       },
       [](A AArgs) { return std::string("ds.SetFiltered(") + (AArgs[0] ? "true" : "false") + ");"; }},
      {"SetRecNo",
       2,
       {9},
       [](TS& S, A AArgs) {
         const long recNo = AArgs[0];
         const bool refuse = S.BrowseModeRefused();
         S.Attempt(refuse, [&] { S.Ds().SetRecNo(static_cast<vcl::Integer>(recNo)); });
         if (refuse) return;
         S.ModelCheckBrowseMode();
         if (recNo >= 1 && recNo <= static_cast<long>(S.Rows.size())) S.ResyncAt(recNo - 1);
       },
       [](A AArgs) { return "ds.SetRecNo(" + std::to_string(AArgs[0]) + ");"; }},
      {"RecNo",
       2,
       {},
       [](TS& S, A) {
         if (!S.Active()) return;
         vcl::Integer recNo = 0;
         S.MustDo([&] { recNo = S.Ds().RecNo(); });
         if (const std::optional<long> expected = S.ExpectedRecNo()) Check<long>("RecNo", *expected, recNo);
       },
       [](A) { return std::string("ds.RecNo();"); }},
      moveStep(
          "Refresh", 1, [](vcl::TDataSet& D) { D.Refresh(); }, [](TS& S) { S.ModelRefresh(); },
          "ds.Refresh();"),
      {"Walk",
       2,
       {},
       [](TS& S, A) {
         const bool refuse = S.BrowseModeRefused();
         std::vector<std::string> walked;
         S.Attempt(refuse, [&] { walked = S.Walk(); });
         if (refuse) return;
         S.ModelCheckBrowseMode();
         const std::vector<std::string> expected = S.ExpectedWalk();
         S.Cur = S.LastShown();
         S.Bof = S.Cur == -1;
         S.Eof = true;
         for (size_t i = 0; i < std::max(expected.size(), walked.size()); ++i)
           Check<std::string>("walked record " + std::to_string(i + 1),
                              i < expected.size() ? expected[i] : "(none)",
                              i < walked.size() ? walked[i] : "(none)");
       },
       [](A) { return std::string("for (ds.First(); !ds.Eof(); ds.Next()) {}"); }},
      {"SetWindow",
       1,
       {4},
       [](TS& S, A AArgs) {
         const int counts[] = {1, 2, 3, 5};
         S.MustDo([&] { S.Link.SetBufferCount(counts[AArgs[0]]); });
       },
       [](A AArgs) {
         const int counts[] = {1, 2, 3, 5};
         return "link.SetBufferCount(" + std::to_string(counts[AArgs[0]]) + ");";
       }},
      {"AppendRecord",
       2,
       {2, static_cast<int>(NumValues().size()), static_cast<int>(NameValues().size())},
       [](TS& S, A AArgs) {
         const bool append = AArgs[0] == 1;
         const std::optional<int> num = NumValues()[static_cast<size_t>(AArgs[1])];
         const std::optional<std::u16string>& name = NameValues()[static_cast<size_t>(AArgs[2])];
         auto real = [&] {
           if (append)
             S.Ds().AppendRecord({NumVariant(num), NameVariant(name)});
           else
             S.Ds().InsertRecord({NumVariant(num), NameVariant(name)});
         };
         if (S.BrowseModeRefused()) {
           S.MustRefuse(real);
           return;
         }
         S.ModelCheckBrowseMode();
         S.ModelInsert(append);
         S.Pending.Num = num;
         S.Pending.Name = name ? std::optional<std::u16string>(name->substr(0, kNameSize)) : std::nullopt;
         S.Pending = S.Normalize(S.Pending);
         if (S.AddRecordRefused()) {  // the new record is dropped again
           S.ModelCancel();
           S.MustRefuseAfterModel(real);
           return;
         }
         S.MustDo(real);
         S.ModelPost();
       },
       [](A AArgs) {
         return std::string(AArgs[0] == 1 ? "ds.AppendRecord({" : "ds.InsertRecord({") +
                NumCode(NumValues()[static_cast<size_t>(AArgs[1])]) + ", " +
                NameCode(NameValues()[static_cast<size_t>(AArgs[2])]) + "});";
       }},
  };
  return ops;
}

}  // namespace modelcheck::datasets
