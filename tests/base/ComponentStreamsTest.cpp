// The binary component stream: a probe component with a property of every kind the grids use
// (integers of every width, Int64, Boolean, enumeration, set, float, strings, a collection, a string
// list, a defined list and a defined binary property) written and read back; the bytes are the ones
// Free Pascal's component writer gives for the same component (when fpc is installed); bad streams
// end in EReadError.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FpcSupport.h"
#include "base/Classes.h"
#include "base/ComponentStreams.h"
#include "base/Exceptions.h"
#include "base/Rtti.h"
#include "base/Utf.h"

using namespace vcl;

namespace {

enum TProbeKind { pkNone, pkOne, pkTwo };

// The names stand in the order of the enumerators, so the value 2 goes with pkTwo.
const TTypeInfo& ProbeKindInfo() {
  static const TTypeInfo info{tkEnumeration, u"TProbeKind", {u"pkNone", u"pkOne", u"pkTwo"}, nullptr, nullptr};
  return info;
}
// Points to the element type's info, which outlives every use because it is a function static.
const TTypeInfo& ProbeKindsInfo() {
  static const TTypeInfo info{tkSet, u"TProbeKinds", {}, &ProbeKindInfo(), nullptr};
  return info;
}

class TProbeItem : public TObject {
  VCL_CLASS(TProbeItem, TObject)
 public:
  String Caption;
  Integer Size = 0;
};

// Owns its items. Streaming reaches them through the rules set up in TStreamProbe::Register, not
// through published properties.
class TProbeItems : public TObject {
  VCL_CLASS(TProbeItems, TObject)
 public:
  std::vector<std::unique_ptr<TProbeItem>> Items;
};

class TStreamProbe : public TComponent {
  VCL_CLASS(TStreamProbe, TComponent)
 public:
  // Registering in the constructor ensures that the types and their rules are known before any
  // probe can be written or read.
  TStreamProbe() : TComponent(nullptr) { Register(); }
  Int64 Big = 0;
  String Caption;
  // The same 3 that the registration gives as the default, so a probe whose stream leaves Count
  // out still ends up with the right value.
  Integer Count = 3;
  bool Enabled = false;
  // A set held as a bit mask in which bit n stands for enumerator n: 0b110 is pkOne and pkTwo.
  Int64 Flags = 0;
  TProbeItems Items;
  TProbeKind Kind = pkNone;
  TStringList Lines;
  double Ratio = 0;
  std::vector<Integer> Extents;
  // Raw bytes with their own length, so a zero byte is content and not an end.
  std::string Blob;
  Integer LoadedCalls = 0;

  // Hands out the object itself, not a copy: the property has no setter, so a reader has to fill
  // the existing collection in place.
  TProbeItems* GetItems() const { return const_cast<TProbeItems*>(&Items); }
  TStringList* GetLines() const { return const_cast<TStringList*>(&Lines); }

 private:
  static void Register() {
    // The function static makes the lambda run once per process; later constructors find it done.
    static const bool done = [] {
      TPublished<TProbeItem>().Field(u"Caption", &TProbeItem::Caption).Field(u"Size", &TProbeItem::Size).Register();
      // Names, order and the default of Count match the Pascal class in RunFpc. Change both
      // together, or the byte comparison no longer compares the same component.
      TPublished<TStreamProbe>()
          .Field(u"Big", &TStreamProbe::Big)
          .Field(u"Caption", &TStreamProbe::Caption)
          .Field(u"Count", &TStreamProbe::Count)
          .Default(3)
          .Field(u"Enabled", &TStreamProbe::Enabled)
          .Field(u"Flags", &TStreamProbe::Flags, &ProbeKindsInfo())
          .ReadOnly(u"Items", &TStreamProbe::GetItems)
          .Field(u"Kind", &TStreamProbe::Kind, &ProbeKindInfo())
          .ReadOnly(u"Lines", &TStreamProbe::GetLines)
          .Field(u"Ratio", &TStreamProbe::Ratio)
          .Register();
      // The four functions let the streaming code count, fetch, clear and append items without
      // knowing the collection's type.
      TStreamingRules items;
      items.ItemCount = [](const TObject& AC) { return static_cast<Integer>(static_cast<const TProbeItems&>(AC).Items.size()); };
      items.Item = [](const TObject& AC, Integer AI) -> TObject* {
        return static_cast<const TProbeItems&>(AC).Items[static_cast<size_t>(AI)].get();
      };
      items.ClearItems = [](TObject& AC) { static_cast<TProbeItems&>(AC).Items.clear(); };
      // The returned pointer stays valid when the vector grows, because the vector holds
      // unique_ptrs and only those are moved.
      items.AddItem = [](TObject& AC) -> TObject* {
        return static_cast<TProbeItems&>(AC).Items.emplace_back(std::make_unique<TProbeItem>()).get();
      };
      RegisterStreaming(TProbeItems::StaticClass(), items);
      TStreamingRules probe;
      // One function serves both directions: each definition carries a reading and a writing
      // lambda, and its last argument says whether there is anything to write. Empty Extents or an
      // empty Blob therefore leave no trace in the stream, as with the Length checks of the Pascal
      // class.
      probe.DefineProperties = [](TObject& AO, TFiler& AF) {
        auto& p = static_cast<TStreamProbe&>(AO);
        AF.DefineProperty(
            u"Extents",
            [&p](TReader& AR) {
              // No count is stored, so integers are appended up to the end of the list. Nothing is
              // cleared first: the target has to start with empty Extents.
              AR.ReadListBegin();
              while (!AR.EndOfList()) p.Extents.push_back(AR.ReadInteger());
              AR.ReadListEnd();
            },
            [&p](TWriter& AW) {
              AW.WriteListBegin();
              for (Integer v : p.Extents) AW.WriteInteger(v);
              AW.WriteListEnd();
            },
            !p.Extents.empty());
        AF.DefineBinaryProperty(
            u"Blob",
            [&p](TStream& AS) {
              // The storage must exist before ReadBuffer fills it, and the size of the stream
              // passed in is taken as the size of the blob.
              p.Blob.resize(static_cast<size_t>(AS.Size()));
              AS.ReadBuffer(p.Blob.data(), AS.Size());
            },
            [&p](TStream& AS) { AS.WriteBuffer(p.Blob.data(), static_cast<Int64>(p.Blob.size())); }, !p.Blob.empty());
      };
      // Counts instead of setting a flag, so that a second call would show.
      probe.Loaded = [](TObject& AO) { ++static_cast<TStreamProbe&>(AO).LoadedCalls; };
      RegisterStreaming(TStreamProbe::StaticClass(), probe);
      return true;
    }();
    (void)done;
  }
};

struct ProbeCase {
  const char* Name;
  Int64 Big;
  std::string Caption;  // ASCII
  Integer Count;
  bool Enabled;
  Int64 Flags;
  std::vector<std::pair<std::string, Integer>> Items;
  TProbeKind Kind;
  std::vector<std::string> Lines;
  double Ratio;
  std::vector<Integer> Extents;
  std::string Blob;
  /// The same state as Pascal statements on P (for the fpc cross-check).
  const char* Pascal;
};

// Many values sit just past the edge of a storage width: 200 and -129 do not fit a signed byte,
// 32768 and 40000 do not fit 16 signed bits, 70000 needs 32 bits and 5000000000 needs 64. The text
// of 300 characters is longer than a one-byte length can tell.
const ProbeCase kCases[] = {
    {"EveryKindSet", 5000000000LL, "Grid", 3, true, 0b110, {{"first", 64}, {"second", -1}}, pkTwo, {"a", "bb"}, 1.5,
     {64, 200, -1, 70000}, "xyz",
     "P.Big := 5000000000; P.Caption := 'Grid'; P.Enabled := True; P.Flags := [pkOne, pkTwo];"
     "with TProbeItem(P.Items.Add) do begin Caption := 'first'; Size := 64 end;"
     "with TProbeItem(P.Items.Add) do begin Caption := 'second'; Size := -1 end;"
     "P.Kind := pkTwo; P.Lines.Add('a'); P.Lines.Add('bb'); P.Ratio := 1.5;"
     "P.SetExtents([64, 200, -1, 70000]); P.Blob := 'xyz';"},
    {"WidthsAndEmptyParts", -1, std::string(300, 'w'), -200, false, 0, {}, pkNone, {}, -0.1, {}, "",
     "P.Big := -1; P.Caption := StringOfChar('w', 300); P.Count := -200; P.Ratio := -0.1;"},
    {"LargeIntegersAndOneItem", 2147483647, "x", 40000, true, 0b001, {{"z", 32768}}, pkOne, {"c"}, 1e300,
     {-129}, std::string(1, '\0'),
     "P.Big := 2147483647; P.Caption := 'x'; P.Count := 40000; P.Enabled := True; P.Flags := [pkNone];"
     "with TProbeItem(P.Items.Add) do begin Caption := 'z'; Size := 32768 end;"
     "P.Kind := pkOne; P.Lines.Add('c'); P.Ratio := 1e300; P.SetExtents([-129]); P.Blob := #0;"},
    // Empty texts and zero floats are left out, as the class library's writer does (Free Pascal's
    // writes them), and an empty line of a list is a UTF-16 string: not cross-checked.
    {"EmptyTexts", 0, "", 3, false, 0, {{"", 0}}, pkNone, {"", "ř"}, 0, {}, "", nullptr},
};

// Expects a fresh probe: items and lines are added to what is there, while the other fields are
// overwritten.
void Fill(TStreamProbe& P, const ProbeCase& C) {
  P.SetName(u"Probe1");
  P.Big = C.Big;
  P.Caption = Utf8ToString(C.Caption);
  P.Count = C.Count;
  P.Enabled = C.Enabled;
  P.Flags = C.Flags;
  for (const auto& [caption, size] : C.Items) {
    auto& item = P.Items.Items.emplace_back(std::make_unique<TProbeItem>());
    item->Caption = Utf8ToString(caption);
    item->Size = size;
  }
  P.Kind = C.Kind;
  for (const auto& l : C.Lines) P.Lines.Add(Utf8ToString(l));
  P.Ratio = C.Ratio;
  P.Extents = C.Extents;
  P.Blob = C.Blob;
}

// Two upper-case digits per byte, high half first, to match what IntToHex(B[i], 2) prints in the
// Pascal program: the byte 31 becomes 1F.
std::string Hex(TMemoryStream& M) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  const auto* p = static_cast<const Byte*>(M.Memory());
  for (Int64 i = 0; i < M.Size(); ++i) {
    out += digits[p[i] >> 4];
    out += digits[p[i] & 15];
  }
  return out;
}

class ComponentStreamCases : public ::testing::TestWithParam<ProbeCase> {
 protected:
  /// The hex lines Free Pascal's writer gives for every case, in table order; empty without fpc.
  static const std::vector<std::string>& FpcLines() {
    // A function static, so the Pascal program is compiled and run once and all cases share its
    // output.
    static const std::vector<std::string> lines = RunFpc();
    return lines;
  }

 private:
  static std::vector<std::string> RunFpc() {
    if (!fpctest::FpcInstalled()) return {};
    std::ostringstream src;
    // The reading procedures are empty because the program only writes. WriteBlob may take Blob[1]
    // since it is called only when the length is above zero.
    src << R"({$mode delphi}
program t;
uses Classes, SysUtils;
type
  TProbeKind = (pkNone, pkOne, pkTwo);
  TProbeKinds = set of TProbeKind;
  TProbeItem = class(TCollectionItem)
  private
    FCaption: string;
    FSize: Integer;
  published
    property Caption: string read FCaption write FCaption;
    property Size: Integer read FSize write FSize;
  end;
  TStreamProbe = class(TComponent)
  private
    FBig: Int64; FCaption: string; FCount: Integer; FEnabled: Boolean; FFlags: TProbeKinds;
    FItems: TCollection; FKind: TProbeKind; FLines: TStrings; FRatio: Double;
    FExtents: array of Integer;
    procedure WriteExtents(W: TWriter);
    procedure ReadExtents(R: TReader);
    procedure WriteBlob(S: TStream);
    procedure ReadBlob(S: TStream);
  protected
    procedure DefineProperties(Filer: TFiler); override;
  public
    Blob: AnsiString;
    constructor Create(AOwner: TComponent); override;
    procedure SetExtents(const A: array of Integer);
  published
    property Big: Int64 read FBig write FBig;
    property Caption: string read FCaption write FCaption;
    property Count: Integer read FCount write FCount default 3;
    property Enabled: Boolean read FEnabled write FEnabled;
    property Flags: TProbeKinds read FFlags write FFlags;
    property Items: TCollection read FItems write FItems;
    property Kind: TProbeKind read FKind write FKind;
    property Lines: TStrings read FLines write FLines;
    property Ratio: Double read FRatio write FRatio;
  end;
constructor TStreamProbe.Create(AOwner: TComponent);
begin
  inherited Create(AOwner); FCount := 3;
  FItems := TCollection.Create(TProbeItem); FLines := TStringList.Create;
end;
procedure TStreamProbe.SetExtents(const A: array of Integer);
var i: Integer;
begin
  SetLength(FExtents, Length(A)); for i := 0 to High(A) do FExtents[i] := A[i];
end;
procedure TStreamProbe.WriteExtents(W: TWriter);
var i: Integer;
begin
  W.WriteListBegin; for i := 0 to High(FExtents) do W.WriteInteger(FExtents[i]); W.WriteListEnd;
end;
procedure TStreamProbe.ReadExtents(R: TReader);
begin
end;
procedure TStreamProbe.WriteBlob(S: TStream);
begin
  S.WriteBuffer(Blob[1], Length(Blob));
end;
procedure TStreamProbe.ReadBlob(S: TStream);
begin
end;
procedure TStreamProbe.DefineProperties(Filer: TFiler);
begin
  inherited DefineProperties(Filer);
  Filer.DefineProperty('Extents', ReadExtents, WriteExtents, Length(FExtents) > 0);
  Filer.DefineBinaryProperty('Blob', ReadBlob, WriteBlob, Length(Blob) > 0);
end;
procedure Dump(P: TStreamProbe);
var M: TMemoryStream; i: Integer; B: PByte;
begin
  P.Name := 'Probe1';
  M := TMemoryStream.Create;
  M.WriteComponent(P);
  B := M.Memory;
  for i := 0 to M.Size - 1 do Write(IntToHex(B[i], 2));
  WriteLn;
  M.Free; P.Free;
end;
var P: TStreamProbe;
begin
)";
    // Each case with a Pascal form adds one Dump and so one output line. The byte test finds its
    // line by counting the same cases in the same order.
    for (const ProbeCase& c : kCases)
      if (c.Pascal) src << "  P := TStreamProbe.Create(nil); " << c.Pascal << " Dump(P);\n";
    src << "end.\n";
    const fpctest::TFpcRun run = fpctest::CompileAndRun(src.str());
    // A failure comes back as a single line of text and not as an empty list, because an empty
    // list makes the byte test skip as if fpc were absent.
    if (!run.Compiled) return {"fpc failed: " + run.CompilerLog};
    if (!run.Succeeded) return {"the program failed: " + run.Output};
    std::vector<std::string> lines;
    std::istringstream in(run.Output);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_P(ComponentStreamCases, ReadBackGivesTheSameState) {
  const ProbeCase& c = GetParam();
  TStreamProbe source;
  Fill(source, c);
  TMemoryStream m;
  WriteComponent(m, source);
  // Writing leaves the position at the end of the data, and reading starts at the current
  // position.
  m.SetPosition(0);
  TStreamProbe target;
  ReadComponent(m, target);
  // The reader must use up exactly what the writer produced, end marks included.
  EXPECT_EQ(m.Position(), m.Size());
  // The target was never named here, so the name can only come from the stream.
  EXPECT_EQ(target.Name(), u"Probe1");
  EXPECT_EQ(target.Big, source.Big);
  EXPECT_EQ(target.Caption, source.Caption);
  EXPECT_EQ(target.Count, source.Count);
  EXPECT_EQ(target.Enabled, source.Enabled);
  EXPECT_EQ(target.Flags, source.Flags);
  // Stops the test on a size mismatch, since the loop below would index past a shorter target.
  ASSERT_EQ(target.Items.Items.size(), source.Items.Items.size());
  for (size_t i = 0; i < source.Items.Items.size(); ++i) {
    EXPECT_EQ(target.Items.Items[i]->Caption, source.Items.Items[i]->Caption);
    EXPECT_EQ(target.Items.Items[i]->Size, source.Items.Items[i]->Size);
  }
  EXPECT_EQ(target.Kind, source.Kind);
  EXPECT_EQ(target.Lines.Text(), source.Lines.Text());
  // Compared without tolerance: values such as -0.1 and 1e300 must survive unchanged.
  EXPECT_EQ(target.Ratio, source.Ratio);
  EXPECT_EQ(target.Extents, source.Extents);
  EXPECT_EQ(target.Blob, source.Blob);
  // Loaded must run once for a complete read, whatever the number of properties or items.
  EXPECT_EQ(target.LoadedCalls, 1);
}

TEST_P(ComponentStreamCases, BytesAreFreePascalsWriters) {
  if (!GetParam().Pascal) GTEST_SKIP() << "not cross-checked";
  const auto& lines = FpcLines();
  if (lines.empty()) GTEST_SKIP() << "fpc is not installed";
  size_t index = 0;  // the case's line: the cases with a Pascal form print one each, in order
  for (const ProbeCase& c : kCases) {
    // For LargeIntegersAndOneItem, the two cases before it both have a Pascal form, so index ends
    // at 2.
    if (std::string(c.Name) == GetParam().Name) break;
    if (c.Pascal) ++index;
  }
  // If the Pascal build failed, lines holds just its message. Index 0 passes this check and shows
  // the message in the comparison below; a higher index fails here and prints it.
  ASSERT_LT(index, lines.size()) << lines.front();
  TStreamProbe probe;
  Fill(probe, GetParam());
  TMemoryStream m;
  WriteComponent(m, probe);
  EXPECT_EQ(Hex(m), lines[index]);
}

// The case names become test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, ComponentStreamCases, ::testing::ValuesIn(kCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// ---- bad streams --------------------------------------------------------------------------------

TBytes GoodStream() {
  TStreamProbe probe;
  // The first case fills the collection, the lists, the set and the blob, so the truncation test
  // cuts through each of these forms.
  Fill(probe, kCases[0]);
  TMemoryStream m;
  WriteComponent(m, probe);
  const auto* p = static_cast<const Byte*>(m.Memory());
  // Copied out because the memory belongs to the local stream.
  return TBytes(p, p + m.Size());
}

/// Reads ABytes into a fresh probe; the message of the EReadError, or "" when it read.
std::string ReadError(const TBytes& ABytes) {
  TMemoryStream m;
  // An empty vector may have no data pointer to pass, so the cut to zero bytes just leaves the
  // stream empty.
  if (!ABytes.empty()) m.WriteBuffer(ABytes.data(), static_cast<Int64>(ABytes.size()));
  m.SetPosition(0);
  TStreamProbe probe;
  // Other exception types are not caught: they escape and fail the calling test, which holds the
  // reader to EReadError for all bad input.
  try {
    ReadComponent(m, probe);
  } catch (const EReadError& e) {
    return e.what();
  }
  return "";
}

TEST(ComponentStreamErrors, EveryTruncationIsAReadError) {
  const TBytes good = GoodStream();
  // The uncut stream has to read cleanly first, or the failures below would prove nothing about
  // the cuts.
  ASSERT_EQ(ReadError(good), "");
  // n is the number of bytes kept. The last round drops a single byte, so even a missing final end
  // mark has to be noticed.
  for (size_t n = 0; n < good.size(); ++n) {
    const TBytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_NE(ReadError(cut), "") << "cut at " << n;
  }
}

/// The stream header of a probe and the byte string of one property.
TBytes WithProperty(const std::string& AName, const TBytes& AValue) {
  // The signature, then the length of the class name: TStreamProbe has 12 characters.
  TBytes b = {'T', 'P', 'F', '0', 12};
  for (char ch : std::string("TStreamProbe")) b.push_back(static_cast<Byte>(ch));
  // The component's name, empty here and so a bare zero length.
  b.push_back(0);
  // The length takes one byte, so AName may have at most 255 characters.
  b.push_back(static_cast<Byte>(AName.size()));
  b.insert(b.end(), AName.begin(), AName.end());
  b.insert(b.end(), AValue.begin(), AValue.end());
  // The first zero ends the properties, the second the child components.
  b.push_back(0);
  b.push_back(0);
  return b;
}

struct BadCase {
  const char* Name;
  TBytes Bytes;
  const char* Message;
};

// Faults in the frame of the stream give the bare format message, while faults in a property name
// the class and the full property path before the reason. The length rows announce more bytes than
// follow, or a negative number, and must end in an error instead of a short value.
const BadCase kBadCases[] = {
    {"WrongSignature", {'T', 'P', 'F', '1', 0}, "Invalid stream format"},
    {"OtherClass", {'T', 'P', 'F', '0', 2, 'T', 'X', 0, 0, 0}, "Invalid stream format"},
    {"UnknownProperty", WithProperty("Nothing", {0x02, 1}),
     "Error reading TStreamProbe.Nothing: Property Nothing does not exist"},
    {"WrongTag", WithProperty("Count", {0x06, 1, 'x'}), "Error reading TStreamProbe.Count: Invalid property value"},
    {"UnknownTag", WithProperty("Count", {0x7F}), "Error reading TStreamProbe.Count: Invalid property value"},
    {"UnknownEnumName", WithProperty("Kind", {0x07, 3, 'p', 'k', 'X'}),
     "Error reading TStreamProbe.Kind: Invalid property value"},
    {"StringLengthPastTheEnd", WithProperty("Caption", {0x0C, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}),
     "Error reading TStreamProbe.Caption: Stream read error"},
    {"NegativeLength", WithProperty("Caption", {0x14, 0xFF, 0xFF, 0xFF, 0xFF}),
     "Error reading TStreamProbe.Caption: Stream read error"},
    {"BinaryPastTheEnd", WithProperty("Blob", {0x0A, 0x00, 0x00, 0x00, 0x10, 1, 2}),
     "Error reading TStreamProbe.Blob: Stream read error"},
    {"PathThroughAValue", WithProperty("Count.Width", {0x02, 1}),
     "Error reading TStreamProbe.Count.Width: Property Count.Width does not exist"},
    {"EmptyPathPart", WithProperty("Lines..Strings", {0x01, 0x00}),
     "Error reading TStreamProbe.Lines..Strings: Property Lines..Strings does not exist"},
    {"ChildrenAreRefused", {'T', 'P', 'F', '0', 12, 'T', 'S', 't', 'r', 'e', 'a', 'm', 'P', 'r', 'o', 'b', 'e', 0, 0, 12},
     "Invalid stream format"},
};

// Separate from ComponentStreamCases because the parameter is a different type.
class ComponentStreamBadInput : public ::testing::TestWithParam<BadCase> {};

// Compares the whole message. A stream that is wrongly accepted gives an empty string and fails
// too.
TEST_P(ComponentStreamBadInput, RaisesAReadError) { EXPECT_EQ(ReadError(GetParam().Bytes), GetParam().Message); }

INSTANTIATE_TEST_SUITE_P(Table, ComponentStreamBadInput, ::testing::ValuesIn(kBadCases),
                         [](const auto& AInfo) { return std::string(AInfo.param.Name); });

// A collection of its own kind: the Kids property returns the object itself, so each item holds a
// further collection and the depth is set by the stream alone.
class TNest : public TObject {
  VCL_CLASS(TNest, TObject)
 public:
  std::vector<std::unique_ptr<TNest>> Kids;
  TNest* Self() const { return const_cast<TNest*>(this); }
};

// Collections whose items hold collections, read 20 and 40 levels deep.
TEST(ComponentStreamErrors, DeepNestingIsRefused) {
  TPublished<TNest>().ReadOnly(u"Kids", &TNest::Self).Register();
  TStreamingRules rules;
  rules.ItemCount = [](const TObject& AC) { return static_cast<Integer>(static_cast<const TNest&>(AC).Kids.size()); };
  rules.Item = [](const TObject& AC, Integer AI) -> TObject* {
    return static_cast<const TNest&>(AC).Kids[static_cast<size_t>(AI)].get();
  };
  rules.ClearItems = [](TObject& AC) { static_cast<TNest&>(AC).Kids.clear(); };
  rules.AddItem = [](TObject& AC) -> TObject* {
    return static_cast<TNest&>(AC).Kids.emplace_back(std::make_unique<TNest>()).get();
  };
  RegisterStreaming(TNest::StaticClass(), rules);
  // Builds ADepth one-item collections around an empty one, with no signature or class name, since
  // ReadCollection starts at the value. For a depth of 1 the bytes are 0E 01, 04 and the letters
  // of Kids, 0E 00 for the empty collection, then 00 00 to close the level.
  auto nested = [](int ADepth) {
    TBytes v;
    for (int i = 0; i < ADepth; ++i) {
      v.push_back(0x0E);  // a collection
      v.push_back(0x01);  // its first item
      // The length of the property name that follows.
      v.push_back(4);
      for (char ch : std::string("Kids")) v.push_back(static_cast<Byte>(ch));
    }
    // The innermost collection, which ends at once without items.
    v.push_back(0x0E);
    v.push_back(0x00);
    // Closes the levels from the inside out, two end marks for each one opened above.
    for (int i = 0; i < ADepth; ++i) {
      v.push_back(0x00);  // the item's properties
      v.push_back(0x00);  // the collection
    }
    return v;
  };
  // Returns the number of items at the top only, which is 1 for a chain of any depth above zero.
  auto read = [](const TBytes& AValue) {
    TMemoryStream m;
    m.WriteBuffer(AValue.data(), static_cast<Int64>(AValue.size()));
    m.SetPosition(0);
    TReader r(m, 64);
    TNest root;
    ReadCollection(r, root);
    return root.Kids.size();
  };
  EXPECT_EQ(read(nested(20)), 1u);
  // The reader's limit lies somewhere between the two depths, and passing it has to raise the same
  // error type as other bad input.
  EXPECT_THROW(read(nested(40)), EReadError);
  // Registrations are shared by the whole process, so the test takes back both of its own.
  UnregisterStreaming(TNest::StaticClass());
  UnregisterPublished(TNest::StaticClass());
}

}  // namespace
