// The class library's string lists: the abstract TStrings and the concrete TStringList.
//
// TStrings is an ordered list of lines, each with an object slot, and everything built on that: the
// text forms (Text, CommaText, DelimitedText), name=value lines, change notification with update
// nesting, and loading and saving with encodings and byte-order marks. TStringList keeps its lines in
// memory and adds sorting, duplicate handling, case sensitivity and owned objects. The platform's own
// string lists derive from TStringList and override its virtual hooks (InsertItem, Put, Exchange,
// IndexOf, CustomSort...).
//
//   vcl::TStringList list;
//   list.SetCommaText(u"b,\"a c\",d");      // b | a c | d
//   list.SetSorted(true);                    // a c | b | d
//   list.Values(u"key");                     // value of the line "key=..."
//
// Comparisons of lines follow CompareStrings: the locale's collation (AnsiCompareStr or
// AnsiCompareText by CaseSensitive). A list does not own its objects unless OwnsObjects is set.
// Lists are not shared between threads unless the caller locks them.
#pragma once

#include <functional>
#include <vector>

#include "base/Events.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"

namespace vcl {

class TEncoding;
class TStream;
class TStringList;

/// A link between a string list and an outside holder of the same lines (kept, not used, here).
struct IStringsAdapter : IInterface {
  static constexpr TGUID IID = GuidOf("{739C2F34-52EC-11D0-9EA6-0020AF3D82DA}");
};

/// Compares lines Index1 and Index2 of List: negative, 0 or positive.
using TStringListSortCompare = std::function<Integer(TStringList& List, Integer Index1, Integer Index2)>;

/// The line break of the platform's texts.
inline constexpr StringView sLineBreak = u"\r\n";

/// The abstract list of lines with object slots.
///
/// A descendant supplies Get, GetCount, Clear, Delete and Insert, and usually GetObject, PutObject,
/// Put and SetUpdateState; everything else is built on them here.
class TStrings : public TObject {
  VCL_CLASS(TStrings, TObject)
 public:
  TStrings();
  ~TStrings() override;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  // ---- the hooks a descendant supplies ----

  /// Line Index. Raises EStringListError for an index outside 0..Count-1.
  virtual String Get(Integer Index) const = 0;
  /// The number of lines.
  virtual Integer GetCount() const = 0;
  /// The object of line Index (null when none). The base list keeps no objects: null.
  virtual TObject* GetObject(Integer Index) const;
  /// Replaces the text of line Index, keeping its object. The base version deletes the line and
  /// inserts the new text with the old object.
  virtual void Put(Integer Index, StringView S);
  /// Sets the object of line Index. The base list keeps no objects: nothing.
  virtual void PutObject(Integer Index, TObject* AObject);
  /// Room reserved for lines. The base version reports Count and ignores a new value.
  virtual Integer GetCapacity() const;
  virtual void SetCapacity(Integer NewCapacity);
  /// Called with True when the first BeginUpdate starts and with False when the last EndUpdate ends.
  virtual void SetUpdateState(bool Updating);
  /// Compares two lines for IndexOf and IndexOfName: AnsiCompareText here.
  virtual Integer CompareStrings(StringView S1, StringView S2) const;

  // ---- lines ----

  Integer Count() const { return GetCount(); }
  String Strings(Integer Index) const { return Get(Index); }
  void SetStrings(Integer Index, StringView S) { Put(Index, S); }
  TObject* Objects(Integer Index) const { return GetObject(Index); }
  void SetObjects(Integer Index, TObject* AObject) { PutObject(Index, AObject); }
  Integer Capacity() const { return GetCapacity(); }

  /// Adds S at the end (a sorted list: at its place) and returns its index.
  virtual Integer Add(StringView S);
  /// Add, then the object in the new line's slot; returns the index.
  virtual Integer AddObject(StringView S, TObject* AObject);
  /// Add of a string the caller gives away: a list that can keep S itself does so instead of
  /// copying it (a long text is then never held twice); here, Add(S).
  virtual Integer AddMoved(String&& S) { return Add(S); }
  /// Name + NameValueSeparator + Value as a new line; returns the list.
  TStrings& AddPair(StringView Name, StringView Value, TObject* AObject = nullptr);
  /// Add without a result.
  void Append(StringView S) { Add(S); }
  /// Every line of Strings with its object, added inside BeginUpdate/EndUpdate.
  virtual void AddStrings(const TStrings& Strings);
  /// Every text of Strings added inside BeginUpdate/EndUpdate.
  void AddStrings(const std::vector<String>& Strings);
  /// Replaces the lines and the object slots by those of Source, and takes over its delimiter,
  /// quote character, name/value separator, line break, strict delimiter, trailing line break,
  /// BOM flag and default encoding. Assigning a list to itself changes nothing.
  virtual void Assign(const TStrings& Source);
  /// Removes every line.
  virtual void Clear() = 0;
  /// Removes line Index. Raises EStringListError for an index outside the list.
  virtual void Delete(Integer Index) = 0;
  /// Swaps lines Index1 and Index2 with their objects. Raises EStringListError for a bad index.
  virtual void Exchange(Integer Index1, Integer Index2);
  /// Inserts S before line Index (Index = Count appends). Raises EStringListError for an index
  /// outside 0..Count, and on a sorted list.
  virtual void Insert(Integer Index, StringView S) = 0;
  /// Insert, then the object in the slot.
  virtual void InsertObject(Integer Index, StringView S, TObject* AObject);
  /// Moves line CurIndex with its object to NewIndex.
  virtual void Move(Integer CurIndex, Integer NewIndex);
  /// True when both lists hold the same texts in the same order (ordinal comparison).
  bool Equals(const TStrings& Strings) const;

  /// The first line equal to S by CompareStrings; -1 when none.
  virtual Integer IndexOf(StringView S) const;
  /// The first line whose name part equals Name by CompareStrings; -1 when none.
  virtual Integer IndexOfName(StringView Name) const;
  /// The first line holding AObject; -1 when none.
  virtual Integer IndexOfObject(const TObject* AObject) const;

  std::vector<String> ToStringArray() const;
  std::vector<TObject*> ToObjectArray() const;

  // ---- name=value lines ----

  /// The part of line Index before the first NameValueSeparator; empty when it has none.
  String Names(Integer Index) const;
  /// The part of line Index after the first NameValueSeparator; empty when it has none.
  String ValueFromIndex(Integer Index) const;
  /// A non-empty Value replaces the value part of line Index, an empty one deletes the line;
  /// Index -1 with a non-empty Value adds a new line made of an empty name and Value.
  void SetValueFromIndex(Integer Index, StringView Value);
  /// The value part of the first line named Name; empty when there is none.
  String Values(StringView Name) const;
  /// A non-empty Value replaces the value of the line named Name or adds Name=Value as a new line;
  /// an empty Value deletes that line.
  void SetValues(StringView Name, StringView Value);

  // ---- text forms ----

  /// Every line followed by LineBreak (also the last one while TrailingLineBreak).
  String Text() const { return GetTextStr(); }
  void SetText(StringView Value) { SetTextStr(Value); }
  virtual String GetTextStr() const;
  /// Replaces the lines by those of Value. With the platform line break (CR LF) a line ends at CR,
  /// LF or CR LF; with any other LineBreak only at that text. A break at the very end adds no line.
  virtual void SetTextStr(StringView Value);

  /// DelimitedText with "," and the double quote, never strict.
  String CommaText() const;
  void SetCommaText(StringView Value);
  /// The lines joined by Delimiter. A line is written between QuoteChar (doubling a QuoteChar inside)
  /// when it contains the delimiter, the quote character or, unless StrictDelimiter, a character up
  /// to the space; a single empty line reads as two quote characters.
  String DelimitedText() const;
  /// Replaces the lines by the fields of Value: fields end at Delimiter and, unless StrictDelimiter,
  /// at characters up to the space (which are skipped); a field starting with QuoteChar runs to the
  /// closing QuoteChar, a doubled QuoteChar inside standing for one. A delimiter at the very end
  /// adds an empty field.
  void SetDelimitedText(StringView Value);

  Char Delimiter() const { return FDelimiter; }
  void SetDelimiter(Char Value) { FDelimiter = Value; }
  Char QuoteChar() const { return FQuoteChar; }
  void SetQuoteChar(Char Value) { FQuoteChar = Value; }
  Char NameValueSeparator() const { return FNameValueSeparator; }
  void SetNameValueSeparator(Char Value) { FNameValueSeparator = Value; }
  bool StrictDelimiter() const { return FStrictDelimiter; }
  void SetStrictDelimiter(bool Value) { FStrictDelimiter = Value; }
  const String& LineBreak() const { return FLineBreak; }
  void SetLineBreak(StringView Value) { FLineBreak = String(Value); }
  bool TrailingLineBreak() const { return FTrailingLineBreak; }
  void SetTrailingLineBreak(bool Value) { FTrailingLineBreak = Value; }

  // ---- loading and saving ----

  /// The encoding a load uses when the bytes carry no byte-order mark and a save uses when no
  /// encoding was given or detected. Until set, the process default 8-bit page (1250). Encodings
  /// are kept as process-wide objects, never the caller's object: the shared encoding of the given
  /// code page when it is of the same kind, else one process-wide copy of the given one.
  const TEncoding& DefaultEncoding() const;
  void SetDefaultEncoding(const TEncoding& Value);
  /// The encoding of the last load (given or detected), used by the next save without an encoding;
  /// null before the first load.
  const TEncoding* Encoding() const { return FEncoding; }
  /// Whether a save writes the encoding's byte-order mark. A load sets it to whether the bytes
  /// carried one.
  bool WriteBOM() const { return FWriteBOM; }
  void SetWriteBOM(bool Value) { FWriteBOM = Value; }

  /// Replaces the lines by the text of the rest of Stream (from its position to its end). Without
  /// an encoding a UTF-8, UTF-16LE or UTF-16BE byte-order mark chooses the encoding, else
  /// DefaultEncoding is used; with one, a leading mark of that encoding is skipped. Stream errors
  /// pass to the caller with the lines unchanged.
  void LoadFromStream(TStream& Stream, const TEncoding* AEncoding = nullptr);
  /// LoadFromStream from the file. Raises EFOpenError when it cannot be opened; the lines stay.
  void LoadFromFile(StringView FileName, const TEncoding* AEncoding = nullptr);
  /// Writes Text in AEncoding (null: the encoding of the last load, else DefaultEncoding), preceded
  /// by the encoding's byte-order mark while WriteBOM.
  void SaveToStream(TStream& Stream, const TEncoding* AEncoding = nullptr) const;
  /// SaveToStream into the file, which is written under a temporary name and renamed into place, so
  /// a failure never leaves a half-written file. Raises EFCreateError when it cannot be made.
  void SaveToFile(StringView FileName, const TEncoding* AEncoding = nullptr) const;

  // ---- change notification ----

  /// Nests updates: SetUpdateState(True) on the outermost BeginUpdate, SetUpdateState(False) when
  /// the matching EndUpdate ends it. A list whose updates are nested raises no change events.
  void BeginUpdate();
  void EndUpdate();
  Integer UpdateCount() const { return FUpdateCount; }

  const IPtr<IStringsAdapter>& StringsAdapter() const { return FAdapter; }
  void SetStringsAdapter(const IPtr<IStringsAdapter>& Value) { FAdapter = Value; }

 protected:
  /// Raises EStringListError "List index out of bounds (<Index>).  <class> object range is
  /// 0..<Count-1>".
  [[noreturn]] void ErrorIndex(Integer Index) const;
  [[noreturn]] static void ErrorSorted();
  [[noreturn]] static void ErrorDuplicate();
  /// Raises EStringListError: a change asked for by an OnChanging handler of the same list.
  [[noreturn]] static void ErrorChanging();
  /// Raises EStringListError: a change asked for while the list is being sorted.
  [[noreturn]] static void ErrorSorting();

 private:
  Integer FUpdateCount = 0;
  Char FDelimiter = u',';
  Char FQuoteChar = u'"';
  Char FNameValueSeparator = u'=';
  bool FStrictDelimiter = false;
  bool FTrailingLineBreak = true;
  bool FWriteBOM = true;
  String FLineBreak = String(sLineBreak);
  const TEncoding* FDefaultEncoding = nullptr;  // null: the platform's 8-bit page
  const TEncoding* FEncoding = nullptr;
  IPtr<IStringsAdapter> FAdapter;
};

/// The list of lines kept in memory, with sorting, duplicates and change events.
class TStringList : public TStrings {
  VCL_CLASS(TStringList, TStrings)
 public:
  TStringList() = default;
  /// A list that frees the objects of its lines when they are deleted or the list is destroyed.
  explicit TStringList(bool OwnsObjects) : FOwnsObjects(OwnsObjects) {}
  TStringList(TDuplicates Duplicates, bool Sorted, bool CaseSensitive)
      : FDuplicates(Duplicates), FSorted(Sorted), FCaseSensitive(CaseSensitive) {}
  /// Frees owned objects. Change events are not raised.
  ~TStringList() override;

  String Get(Integer Index) const override;
  Integer GetCount() const override { return static_cast<Integer>(FList.size()); }
  TObject* GetObject(Integer Index) const override;
  /// Raises EStringListError "Operation not allowed on sorted list" on a sorted list.
  void Put(Integer Index, StringView S) override;
  void PutObject(Integer Index, TObject* AObject) override;
  Integer GetCapacity() const override { return static_cast<Integer>(FList.capacity()); }
  /// Reserves room; a value below Count is ignored.
  void SetCapacity(Integer NewCapacity) override;
  void SetUpdateState(bool Updating) override;
  /// AnsiCompareStr with CaseSensitive, else AnsiCompareText.
  Integer CompareStrings(StringView S1, StringView S2) const override;

  /// AddObject(S, null).
  Integer Add(StringView S) override;
  /// Unsorted: appends. Sorted: inserts at the place Find gives; a string already present is
  /// refused by Duplicates (dupIgnore: the present line's index, dupError: EStringListError
  /// "String list does not allow duplicates", dupAccept: added before the equal lines).
  Integer AddObject(StringView S, TObject* AObject) override;
  /// Unsorted: appends S itself (with the change events); sorted: Add. A descendant that
  /// overrides AddObject or InsertItem overrides this as well (Add keeps its rules).
  Integer AddMoved(String&& S) override;
  /// Also copies Sorted, Duplicates and CaseSensitive when Source is a TStringList.
  void Assign(const TStrings& Source) override;
  void Clear() override;
  void Delete(Integer Index) override;
  void Exchange(Integer Index1, Integer Index2) override;
  void Insert(Integer Index, StringView S) override;
  void InsertObject(Integer Index, StringView S, TObject* AObject) override;
  /// Sorted: the binary search; unsorted: the linear one.
  Integer IndexOf(StringView S) const override;
  /// On a sorted list a move between two different places raises "Operation not allowed on sorted
  /// list" before anything changes.
  void Move(Integer CurIndex, Integer NewIndex) override;

  /// Binary search of a sorted list: True when S is present, Index its position (with dupAccept the
  /// first of the equal lines); False with Index where S would be inserted. On an unsorted list the
  /// answer has no meaning.
  virtual bool Find(StringView S, Integer& Index) const;
  /// Sorts an unsorted list with CompareStrings (nothing on a sorted one).
  virtual void Sort();
  /// Sorts an unsorted list of two lines or more with Compare (a quicksort; not stable). A sorted
  /// list stays as it is.
  virtual void CustomSort(const TStringListSortCompare& Compare);

  TDuplicates Duplicates() const { return FDuplicates; }
  void SetDuplicates(TDuplicates Value) { FDuplicates = Value; }
  bool Sorted() const { return FSorted; }
  /// Setting True sorts the list; the change handlers are told once it is sorted. A change asked
  /// for by an OnChanging handler of the same list is refused (EStringListError).
  void SetSorted(bool Value);
  bool CaseSensitive() const { return FCaseSensitive; }
  /// A change re-sorts a sorted list. A change asked for by an OnChanging handler of the same list is
  /// refused (EStringListError).
  void SetCaseSensitive(bool Value);
  bool OwnsObjects() const { return FOwnsObjects; }
  void SetOwnsObjects(bool Value) { FOwnsObjects = Value; }

  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  /// Raises OnChange (outside updates).
  virtual void Changed();
  /// Raises OnChanging (outside updates). A change asked for while OnChanging runs (the handler
  /// changing its own list), or while the list is being sorted (its comparer changing it), is
  /// refused with EStringListError before anything changes.
  virtual void Changing();
  /// Puts the line into the list at Index (0..Count) with change events; every insertion goes
  /// through here.
  virtual void InsertItem(Integer Index, StringView S, TObject* AObject);
  /// InsertItem's work on a string it may keep (InsertItem's copy, or AddMoved's string).
  void InsertString(Integer Index, String&& S, TObject* AObject);
  /// Swaps two lines without checks or events (the sort uses it).
  void ExchangeItems(Integer Index1, Integer Index2);
  /// Quicksorts lines L..R by ACompare(I, J) (negative, 0 or positive), swapping them by
  /// ExchangeItems. Every change of the list asked for meanwhile (by the comparer) is refused with
  /// EStringListError: the sort holds places taken before.
  void SortItems(Integer L, Integer R, const std::function<Integer(Integer, Integer)>& ACompare);

 private:
  struct TStringItem {
    String FString;
    TObject* FObject = nullptr;
  };
  void QuickSort(Integer L, Integer R, const TStringListSortCompare& Compare);
  /// Raises EStringListError while a change of the list is refused (OnChanging handlers or sorts
  /// running).
  void CheckChangeAllowed() const;

  std::vector<TStringItem> FList;
  TDuplicates FDuplicates = dupIgnore;
  bool FSorted = false;
  bool FCaseSensitive = false;
  bool FOwnsObjects = false;
  Integer FTellingChanging = 0;  // OnChanging handlers running
  Integer FSorting = 0;          // sorts running
};

}  // namespace vcl
