// The data tree: records, handles, value conversions and the binary form.
#include "data/DataTree.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "base/Exceptions.h"
#include "base/Streams.h"
#include "core/CFxString.h"
#include "core/CoreFunc.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLString.h"
#include "runtime/QRLSystem.h"

namespace data {

using vcl::Int64;
using vcl::Integer;
using vcl::String;
using vcl::StringView;
using vcl::TBytes;
using vcl::TGUID;

namespace {

// Passed as the buffer size to the reader and the writer that LoadFromStream and SaveToStream
// create.
constexpr Integer kFilerBufSize = 1024;

/// Names and string values keep only what comes before a NUL.
String ZText(StringView AText) {
  // A text of u"ab", a NUL and u"cd" gives u"ab"; a text that begins with a NUL gives an empty
  // string.
  const size_t nul = AText.find(u'\0');
  return String(nul == StringView::npos ? AText : AText.substr(0, nul));
}

// FindChild and FindAttr both compare through this function, so nodes and attributes follow one
// rule for what counts as the same name.
bool SameName(StringView A, StringView B) { return qrl::QRLString::Same(A, B, false); }

// Raised by Rec() and Attr(), both for a record marked deleted and for a handle that lost its
// record through its own Delete.
[[noreturn]] void DeletedError() {
  throw vcl::EInvalidOperation(u"The data tree node or attribute was deleted");
}

// AddNode and Delete work on the child chain of the node's parent, which the root does not have.
[[noreturn]] void NoParentError() {
  throw vcl::EInvalidOperation(u"The root of a data tree has no parent");
}

// ---- values -----------------------------------------------------------------------------------

void ClearValue(TQvBinaryValue& V) { V = TQvBinaryValue(); }

// Like the setters below, this resets the whole value first, so nothing of the former type stays
// behind: a node that held a long string releases it when it becomes an integer. The tag and the
// field must be set together, because the conversions and WriteValue pick the field by the tag
// alone.
void SetInteger(TQvBinaryValue& V, Integer A) {
  ClearValue(V);
  V.DataType = bdtInteger;
  V.IntegerValue = A;
}
void SetInt64(TQvBinaryValue& V, Int64 A) {
  ClearValue(V);
  V.DataType = bdtInt64;
  V.Int64Value = A;
}
void SetFloat(TQvBinaryValue& V, double A) {
  ClearValue(V);
  V.DataType = bdtFloat;
  V.FloatValue = A;
}
void SetBoolean(TQvBinaryValue& V, bool A) {
  ClearValue(V);
  V.DataType = bdtBoolean;
  V.BooleanValue = A;
}
void SetString(TQvBinaryValue& V, StringView A) {
  ClearValue(V);
  V.DataType = bdtString;
  // Cut at the first NUL here, so a string value holds none, whether it came from a caller or from
  // a stream.
  V.StringValue = ZText(A);
}
void SetGUID(TQvBinaryValue& V, const TGUID& A) {
  ClearValue(V);
  V.DataType = bdtGUID;
  V.GUIDValue = A;
}
// The array is taken by value, so a caller that is done with its bytes can move them in, as
// ReadValue does.
void SetData(TQvBinaryValue& V, TBytes A) {
  // The size is stored as a 32-bit count; a larger array could not be saved intact.
  if (A.size() > static_cast<size_t>(std::numeric_limits<Integer>::max()))
    throw vcl::EArgumentOutOfRangeException(u"Data of a data tree value too large");
  // Cleared only after the size check: an array that is too large throws and leaves the old value
  // as it was.
  ClearValue(V);
  V.DataType = bdtData;
  // Must be read before the move on the next line takes the bytes out of A.
  V.DataValue.Size = static_cast<Integer>(A.size());
  V.DataValue.Value = std::move(A);
}

// bdtData is the highest tag accepted. The conversions and WriteValue call this before their
// switch on the tag.
void CheckType(const TQvBinaryValue& V) { VCL_ASSERT(static_cast<uint8_t>(V.DataType) <= bdtData); }

/// A float truncated toward zero; outside the 64-bit range (NaN, infinities included) the class
/// library's invalid-operation error instead of an undefined conversion.
Int64 TruncFloat(double A) {
  // Written as a negated range test so that a NaN, for which both comparisons are false, takes the
  // throwing branch. The lower bound -2^63 is a valid result and is included; the upper bound 2^63
  // is one past the largest Int64 and is excluded. Both are exact as doubles, while 2^63 - 1 is
  // not.
  if (!(A >= -9223372036854775808.0 && A < 9223372036854775808.0))
    throw vcl::EInvalidOp(u"Invalid floating point operation");
  return static_cast<Int64>(A);  // truncates toward zero
}

/// The text of a data value: its bytes read as UTF-16LE.
String DataText(const TQvBinaryValue& V) { return qrl::QRLString::UnicodeStringOf(V.DataValue.Value); }

// Copies the object's memory as it lies, so the byte order is the machine's own: the integer 1
// gives 01 00 00 00 on a little-endian one. T has to be trivially copyable for memcpy to be valid.
template <class T>
TBytes RawBytes(const T& A) {
  TBytes out(sizeof(T));
  std::memcpy(out.data(), &A, sizeof(T));
  return out;
}

// ---- records ----------------------------------------------------------------------------------

// A new record named AName appended to the chain AFirst..ALast of AParent.
template <class R>
R* AppendRec(TQvBinaryDataTreeRec* AParent, R*& AFirst, R*& ALast, StringView AName) {
  auto* r = new R();
  // No search for an equal name is made, so a chain may hold several records with the same name.
  r->Name = ZText(AName);
  r->Parent = AParent;
  r->Prev = ALast;
  // In an empty chain the new record becomes both first and last. AFirst and ALast are references
  // to the parent's own fields, so the assignments change the parent directly.
  if (ALast)
    ALast->Next = r;
  else
    AFirst = r;
  ALast = r;
  return r;
}

// Order in the chain is the order of adding, and the same order is used for saving.
TQvBinaryDataTreeRec* NewChild(TQvBinaryDataTreeRec* AParent, StringView AName) {
  return AppendRec(AParent, AParent->FirstChild, AParent->LastChild, AName);
}

TQvBinaryDataTreeAttrRec* NewAttr(TQvBinaryDataTreeRec* AParent, StringView AName) {
  return AppendRec(AParent, AParent->FirstAttr, AParent->LastAttr, AName);
}

/// Frees an attribute already unlinked, or marks it deleted while handles designate it.
void DisposeAttr(TQvBinaryDataTreeAttrRec* A) {
  // Without a handle nobody else can reach the record, so it is freed now. Otherwise it must
  // outlive this call, and ReleaseHandle frees it with its last handle.
  if (A->Handles == 0) {
    delete A;
    return;
  }
  A->Deleted = true;
  // A marked record no longer points into the tree, whose other records may be freed before it.
  A->Parent = nullptr;
  A->Prev = A->Next = nullptr;
  A->Name.clear();
  // The content goes at once, so a forgotten handle keeps only an empty record in memory.
  ClearValue(A->Value);
}

// The attribute must still have its parent, because removing the first or last one changes the
// ends of the parent's chain. Parent itself is left set; DisposeAttr clears it if the record
// survives.
void UnlinkAttr(TQvBinaryDataTreeAttrRec* A) {
  TQvBinaryDataTreeRec* p = A->Parent;
  if (A->Prev)
    A->Prev->Next = A->Next;
  else
    p->FirstAttr = A->Next;
  // Removing the only attribute takes the else branch both times and leaves FirstAttr and LastAttr
  // null.
  if (A->Next)
    A->Next->Prev = A->Prev;
  else
    p->LastAttr = A->Prev;
  A->Prev = A->Next = nullptr;
}

void DeleteAllAttrs(TQvBinaryDataTreeRec* R) {
  TQvBinaryDataTreeAttrRec* a = R->FirstAttr;
  // The node lets go of the chain before any attribute is freed, so it holds no pointer to a freed
  // record.
  R->FirstAttr = R->LastAttr = nullptr;
  while (a) {
    // Saved first, since DisposeAttr either frees the record or clears its links.
    TQvBinaryDataTreeAttrRec* next = a->Next;
    DisposeAttr(a);
    a = next;
  }
}

/// Frees a node that is already unlinked from its parent, with its whole subtree, without
/// recursion: records designated by handles are only marked deleted and emptied.
void DisposeSubtree(TQvBinaryDataTreeRec* ATop) {
  // An explicit work list takes the place of recursion, so a very deep tree cannot exhaust the
  // call stack.
  std::vector<TQvBinaryDataTreeRec*> pending{ATop};
  while (!pending.empty()) {
    TQvBinaryDataTreeRec* r = pending.back();
    pending.pop_back();
    // The children are collected before the node is freed or its links are cleared, as either
    // would lose them. They need no unlinking one by one, because their parent and all their
    // siblings are disposed of as well.
    for (TQvBinaryDataTreeRec* c = r->FirstChild; c; c = c->Next) pending.push_back(c);
    DeleteAllAttrs(r);
    if (r->Handles == 0) {
      delete r;
      continue;
    }
    // The record stays for its handles, whose Rec() now throws. Its children are already on the
    // work list, so dropping the links loses nothing, and the last handle frees the record in
    // ReleaseHandle.
    r->Deleted = true;
    r->Parent = r->Prev = r->Next = r->FirstChild = r->LastChild = nullptr;
    r->Name.clear();
    ClearValue(r->Value);
  }
}

// Needs a node with a parent. Callers ensure this by checking Parent, as Delete does, or by taking
// the node from a child chain, as FindChild does.
void UnlinkNode(TQvBinaryDataTreeRec* R) {
  TQvBinaryDataTreeRec* p = R->Parent;
  if (R->Prev)
    R->Prev->Next = R->Next;
  else
    p->FirstChild = R->Next;
  if (R->Next)
    R->Next->Prev = R->Prev;
  else
    p->LastChild = R->Prev;
  // Cleared only after both neighbours, or the parent's ends, have been joined up from them.
  R->Prev = R->Next = nullptr;
  R->Parent = nullptr;
}

void DeleteNode(TQvBinaryDataTreeRec* R) {
  // Has to come first: DisposeSubtree may free the record, and the siblings and the parent would
  // still point to it.
  UnlinkNode(R);
  DisposeSubtree(R);
}

void DeleteAllChildren(TQvBinaryDataTreeRec* R) {
  TQvBinaryDataTreeRec* c = R->FirstChild;
  // The node is childless from here on; the loop works on the detached chain alone.
  R->FirstChild = R->LastChild = nullptr;
  while (c) {
    // Read before the links are cleared on the next line. Each child then goes to DisposeSubtree
    // as the top of its own subtree.
    TQvBinaryDataTreeRec* next = c->Next;
    c->Parent = c->Prev = c->Next = nullptr;
    DisposeSubtree(c);
    c = next;
  }
}

// A linear search of the direct children only. Among equal names the first in the chain is found,
// so a later one is out of reach by name while the first exists.
TQvBinaryDataTreeRec* FindChild(TQvBinaryDataTreeRec* R, StringView AName) {
  for (TQvBinaryDataTreeRec* c = R->FirstChild; c; c = c->Next)
    if (SameName(c->Name, AName)) return c;
  return nullptr;
}

// Works as FindChild does, on the attribute chain: the first match counts, and null means absent.
TQvBinaryDataTreeAttrRec* FindAttr(TQvBinaryDataTreeRec* R, StringView AName) {
  for (TQvBinaryDataTreeAttrRec* a = R->FirstAttr; a; a = a->Next)
    if (SameName(a->Name, AName)) return a;
  return nullptr;
}

/// Sets (appending when absent) or deletes the named child by default elision.
template <class Setter>
void WriteChild(TQvBinaryDataTreeRec* R, StringView AName, bool AIsDefault, Setter ASet) {
  TQvBinaryDataTreeRec* c = FindChild(R, AName);
  // A value equal to the default is not stored, and a child from an earlier write is removed.
  // WriteInteger(u"n", 5, 5) leaves no child n, and ReadInteger(u"n", 5) still gives 5. The reader
  // has to pass the same default as the writer: ReadInteger(u"n", 7) would give 7.
  if (AIsDefault) {
    if (c) DeleteNode(c);
    return;
  }
  // An existing child is reused, so its position, its own children and its attributes survive;
  // only the value is replaced.
  if (!c) c = NewChild(R, AName);
  ASet(c->Value);
}

// The attribute counterpart of WriteChild, with the same rule: a default value removes the
// attribute, another value replaces it or appends a new one.
template <class Setter>
void WriteAttr(TQvBinaryDataTreeRec* R, StringView AName, bool AIsDefault, Setter ASet) {
  TQvBinaryDataTreeAttrRec* a = FindAttr(R, AName);
  if (AIsDefault) {
    if (a) {
      UnlinkAttr(a);
      DisposeAttr(a);
    }
    return;
  }
  if (!a) a = NewAttr(R, AName);
  ASet(a->Value);
}

/// Floats equal to the default (a NaN never is).
bool SameFloat(double A, double B) { return A == B; }

// ---- the binary form --------------------------------------------------------------------------

void WriteValue(vcl::TWriter& W, const TQvBinaryValue& V) {
  // Checked before the first byte goes out, since ReadValue refuses a tag above bdtData.
  CheckType(V);
  // The tag goes first because ReadValue needs it to know what follows. The numeric values of the
  // enumerators are therefore part of the stored form, and renumbering them would make saved trees
  // unreadable.
  W.WriteInteger(static_cast<Integer>(V.DataType));
  switch (V.DataType) {
    case bdtInteger: W.WriteInteger(V.IntegerValue); break;
    case bdtInt64: W.WriteInteger(V.Int64Value); break;
    case bdtFloat: W.WriteFloat(V.FloatValue); break;
    case bdtBoolean: W.WriteBoolean(V.BooleanValue); break;
    case bdtString: W.WriteString(V.StringValue); break;
    // A GUID travels as its packed text, which ReadValue turns back with Unpack.
    case bdtGUID: W.WriteString(qrl::QRLGuid::Pack(V.GUIDValue)); break;
    case bdtData:
      // The count comes from the array itself. For empty data the zero count is all that is
      // written.
      W.WriteInteger(static_cast<Integer>(V.DataValue.Value.size()));
      if (!V.DataValue.Value.empty()) W.Write(V.DataValue.Value.data(), static_cast<Int64>(V.DataValue.Value.size()));
      break;
  }
}

void ReadValue(vcl::TReader& R, TQvBinaryValue& V) {
  // Only the low byte counts, so a stored 258 is taken as 2. The range is tested on this byte
  // before the cast to the enumeration.
  const auto type = static_cast<uint8_t>(R.ReadInteger() & 0xFF);
  VCL_ASSERT_MSG(type <= bdtData, u"Unknown data tree value type");
  switch (static_cast<TQvBinaryDataType>(type)) {
    case bdtInteger: SetInteger(V, R.ReadInteger()); break;
    case bdtInt64: SetInt64(V, R.ReadInt64()); break;
    case bdtFloat: SetFloat(V, R.ReadFloat()); break;
    case bdtBoolean: SetBoolean(V, R.ReadBoolean()); break;
    case bdtString: SetString(V, R.ReadString()); break;
    case bdtGUID: SetGUID(V, qrl::QRLGuid::Unpack(R.ReadString())); break;
    case bdtData: {
      // A zero or negative count gives an empty array, and no bytes are read for it.
      const Integer n = R.ReadInteger();
      TBytes bytes;
      if (n > 0) {
        R.CheckCount(n, 1);  // never allocate for bytes that are not there
        // In slices, so that a stream of unknown size cannot make us allocate for a count it lies
        // about.
        constexpr Integer kSlice = 1 << 16;
        // A count of 150000 is read in parts of 65536, 65536 and 18928 bytes. The array grows just
        // before each part, so a stream that ends early has cost at most one slice more than it
        // delivered.
        for (Integer done = 0; done < n;) {
          const Integer part = std::min(kSlice, n - done);
          bytes.resize(static_cast<size_t>(done) + static_cast<size_t>(part));
          R.Read(bytes.data() + done, part);
          done += part;
        }
      }
      SetData(V, std::move(bytes));
      break;
    }
  }
}

void WriteNode(vcl::TWriter& W, const TQvBinaryDataTreeRec* ATop) {
  // Iterative pre-order walk: a node's head (name, value, attributes, the opening of its child
  // list), then its children, then the end of its child list.
  const TQvBinaryDataTreeRec* r = ATop;
  // Each pass writes one head. For a root with children A and B, where A has a child C, the heads
  // come in the order root, A, C, B. The lists of C and A are closed before the head of B, those
  // of B and the root at the end.
  while (true) {
    W.WriteString(r->Name);
    WriteValue(W, r->Value);
    W.WriteListBegin();
    for (const TQvBinaryDataTreeAttrRec* a = r->FirstAttr; a; a = a->Next) {
      W.WriteString(a->Name);
      WriteValue(W, a->Value);
    }
    W.WriteListEnd();
    W.WriteListBegin();
    // On the way down the child list just opened stays open; the inner loop closes it when the
    // walk comes back up.
    if (r->FirstChild) {
      r = r->FirstChild;
      continue;
    }
    // Close this node's child list and climb until a node has a following sibling.
    while (true) {
      W.WriteListEnd();
      // Tested before Next is looked at, so saving a node in the middle of a tree does not run on
      // into its siblings.
      if (r == ATop) return;
      if (r->Next) {
        r = r->Next;
        break;
      }
      // Parent cannot be null here: the walk started at ATop and stops there, so r lies below it.
      r = r->Parent;
    }
  }
}

// Reads what WriteNode writes for a head and returns with the child list open, which ReadNode then
// consumes. Name and value of the record are replaced, while the attributes read are appended to
// those it already has.
void ReadNodeHead(vcl::TReader& R, TQvBinaryDataTreeRec* ARec) {
  ARec->Name = ZText(R.ReadString());
  ReadValue(R, ARec->Value);
  R.ReadListBegin();
  while (!R.EndOfList()) {
    // The record is linked in before its value is read, so if the value throws, it belongs to the
    // tree and is freed with it.
    TQvBinaryDataTreeAttrRec* a = NewAttr(ARec, R.ReadString());
    ReadValue(R, a->Value);
  }
  R.ReadListEnd();
  R.ReadListBegin();
}

void ReadNode(vcl::TReader& R, TQvBinaryDataTreeRec* ATop) {
  // Iterative: `r` is the node whose child list is open.
  ReadNodeHead(R, ATop);
  TQvBinaryDataTreeRec* r = ATop;
  while (true) {
    // The end of a list closes the node r and steps back to its parent, whose own list is still
    // open. For ATop it ends the read.
    if (R.EndOfList()) {
      R.ReadListEnd();
      if (r == ATop) return;
      r = r->Parent;
      continue;
    }
    // Added under an empty name that ReadNodeHead fills in. As the child is in the chain already,
    // an exception while reading leaks nothing, but the part of the tree read so far stays.
    TQvBinaryDataTreeRec* c = NewChild(r, u"");
    ReadNodeHead(R, c);
    r = c;
  }
}

}  // namespace

// ---- conversions --------------------------------------------------------------------------------

Integer BinaryValueAsInteger(const TQvBinaryValue& V) {
  CheckType(V);
  switch (V.DataType) {
    case bdtInteger: return V.IntegerValue;
    // Keeps the low 32 bits instead of clamping: 4294967301, which is 2^32 + 5, gives 5.
    case bdtInt64: return static_cast<Integer>(static_cast<uint32_t>(V.Int64Value));
    // Truncated to 64 bits first, then cut to the low 32 bits: -1.7 gives -1 and 4294967301.9
    // gives 5. A NaN or a value outside the 64-bit range throws in TruncFloat.
    case bdtFloat: return static_cast<Integer>(static_cast<uint32_t>(static_cast<uint64_t>(TruncFloat(V.FloatValue))));
    case bdtBoolean: return V.BooleanValue ? 1 : 0;
    // Text that is not a number gives 0, with no exception.
    case bdtString: return qrl::QRLString::StrToIntDef(V.StringValue, 0);
    case bdtGUID: return 0;
    case bdtData: return qrl::QRLString::StrToIntDef(DataText(V), 0);
  }
  return 0;
}

Int64 BinaryValueAsInt64(const TQvBinaryValue& V) {
  CheckType(V);
  switch (V.DataType) {
    case bdtInteger: return V.IntegerValue;
    case bdtInt64: return V.Int64Value;
    // Unlike the other branches this one can throw, for a NaN or a float outside the 64-bit range.
    case bdtFloat: return TruncFloat(V.FloatValue);
    case bdtBoolean: return V.BooleanValue ? 1 : 0;
    case bdtString: return qrl::QRLString::StrToInt64Def(V.StringValue, 0);
    case bdtGUID: return 0;
    case bdtData: return qrl::QRLString::StrToInt64Def(DataText(V), 0);
  }
  return 0;
}

double BinaryValueAsFloat(const TQvBinaryValue& V) {
  CheckType(V);
  switch (V.DataType) {
    case bdtInteger: return V.IntegerValue;
    // Beyond 2^53 a double cannot hold every integer, so 9007199254740993 comes out as
    // 9007199254740992.
    case bdtInt64: return static_cast<double>(V.Int64Value);
    case bdtFloat: return V.FloatValue;
    case bdtBoolean: return V.BooleanValue ? 1 : 0;
    case bdtString: return core::StrToFloatDot(V.StringValue);
    case bdtGUID: return 0;
    case bdtData: return core::StrToFloatDot(DataText(V));
  }
  return 0;
}

bool BinaryValueAsBoolean(const TQvBinaryValue& V) {
  CheckType(V);
  switch (V.DataType) {
    case bdtInteger: return V.IntegerValue != 0;
    case bdtInt64: return V.Int64Value != 0;
    // A NaN differs from zero and so counts as true; negative zero counts as false.
    case bdtFloat: return V.FloatValue != 0;
    case bdtBoolean: return V.BooleanValue;
    case bdtString: return core::StrToBoolAN(V.StringValue);
    case bdtGUID: return !qrl::QRLGuid::IsNull(V.GUIDValue);
    case bdtData: return core::StrToBoolAN(DataText(V));
  }
  return false;
}

String BinaryValueAsString(const TQvBinaryValue& V) {
  CheckType(V);
  switch (V.DataType) {
    case bdtInteger: return qrl::QRLString::IntToStr(V.IntegerValue);
    case bdtInt64: return qrl::QRLString::IntToStr(V.Int64Value);
    case bdtFloat: return core::FloatToStrDot(V.FloatValue);
    case bdtBoolean: return core::BoolToStrAN(V.BooleanValue);
    case bdtString: return V.StringValue;
    // The same packed text that WriteValue puts into the stream.
    case bdtGUID: return qrl::QRLGuid::Pack(V.GUIDValue);
    case bdtData: return DataText(V);
  }
  return String();
}

TGUID BinaryValueAsGUID(const TQvBinaryValue& V) {
  CheckType(V);
  switch (V.DataType) {
    case bdtString: return qrl::QRLGuid::Unpack(V.StringValue);
    case bdtGUID: return V.GUIDValue;
    case bdtData: return qrl::QRLGuid::Unpack(DataText(V));
    // Numbers and booleans have no GUID reading and give a default-constructed one.
    default: return TGUID();
  }
}

TBytes BinaryValueAsData(const TQvBinaryValue& V) {
  CheckType(V);
  switch (V.DataType) {
    // The fixed-size types give their memory image: four bytes for an integer, eight for an Int64
    // or a float, one for a boolean and sixteen for a GUID.
    case bdtInteger: return RawBytes(V.IntegerValue);
    case bdtInt64: return RawBytes(V.Int64Value);
    case bdtFloat: return RawBytes(V.FloatValue);
    case bdtBoolean: return TBytes{static_cast<uint8_t>(V.BooleanValue ? 1 : 0)};
    case bdtString: return qrl::QRLString::BytesOf(V.StringValue);
    case bdtGUID: {
      static_assert(sizeof(TGUID) == 16);
      return RawBytes(V.GUIDValue);
    }
    case bdtData: return V.DataValue.Value;
  }
  return TBytes();
}

// ---- node handles -------------------------------------------------------------------------------

TQvBinaryDataTreeNode::TQvBinaryDataTreeNode() : FRoot(new TQvBinaryDataTreeRoot()), FRec(nullptr) {
  // Starts a new tree with a single record that has no parent, which is what marks it as the root.
  // Both counts are set to one for this handle, the state the other constructor reaches by
  // counting up.
  FRoot->Rec = new TQvBinaryDataTreeRec();
  FRec = FRoot->Rec;
  FRec->Handles = 1;
  FRoot->RefCount = 1;
}

// A handle counts twice: Handles keeps its record from being freed while the handle points to it,
// and RefCount keeps the whole tree alive. One remaining handle, on whatever node or attribute, is
// therefore enough to keep all records.
TQvBinaryDataTreeNode::TQvBinaryDataTreeNode(TQvBinaryDataTreeRoot* ARoot, TQvBinaryDataTreeRec* ARec)
    : FRoot(ARoot), FRec(ARec) {
  VCL_ASSERT(ARoot != nullptr && ARec != nullptr);
  ++FRec->Handles;
  ++FRoot->RefCount;
}

namespace {

/// Gives up one handle's share of a tree: frees a deleted record with its last handle and the whole
/// tree with the tree's last handle.
template <class TRecord>
void ReleaseHandle(TQvBinaryDataTreeRoot* ARoot, TRecord* ARec) noexcept {
  // ARec is null after the handle's own Delete, which has already given up the count. A record
  // that is not marked deleted still belongs to the tree and stays, even with no handle left.
  if (ARec && --ARec->Handles == 0 && ARec->Deleted) delete ARec;
  if (--ARoot->RefCount > 0) return;
  TQvBinaryDataTreeRec* top = ARoot->Rec;
  ARoot->Rec = nullptr;
  // With the tree's last handle gone no record has a handle either, so here the whole tree is
  // freed, not just marked.
  DisposeSubtree(top);
  // Extensions may hold handles of their own; they are released after the records are gone and
  // must not use the tree any more.
  auto extensions = std::move(ARoot->Extensions);
  delete ARoot;
  extensions.clear();
}

}  // namespace

// Gives back both counts taken in the constructor; this may free the tree.
TQvBinaryDataTreeNode::~TQvBinaryDataTreeNode() { ReleaseHandle(FRoot, FRec); }

vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::OpenRec(TQvBinaryDataTreeRoot* ARoot,
                                                          TQvBinaryDataTreeRec* ARec) {
  VCL_ASSERT(ARoot != nullptr && ARec != nullptr);
  return vcl::IPtr<IQvDataTreeNode>(vcl::New<TQvBinaryDataTreeNode>(ARoot, ARec));
}

vcl::HRESULT TQvBinaryDataTreeNode::QueryInterface(const TGUID& AIid, void** AObj) noexcept {
  // The handle's own interfaces come first, then those of the base class, then the extensions. An
  // extension therefore cannot replace an interface the node itself provides.
  if (vcl::detail::QueryList<TQvBinaryDataTreeNode, IQvDataTreeNode, IQvBinaryDataTreeNode>(this, AIid, AObj)) {
    AddRef();
    return vcl::S_OK;
  }
  vcl::HRESULT result = TInterfacedObject::QueryInterface(AIid, AObj);
  if (result == vcl::S_OK) return result;
  // The extensions of the moment, each held: one that adds or removes extensions while it is asked
  // neither moves the list under this loop nor makes it skip the next one. One that is being asked
  // already, further out (a handle of this very tree, or one that asks the tree back), is not asked
  // again: the question would only come back to it.
  const std::vector<vcl::IPtr<vcl::IInterface>> extensions = FRoot->Extensions;
  // The list belongs to the tree, not to the handle, so a question that returns through another
  // handle of the same tree is recognised too.
  std::vector<const vcl::IInterface*>& asking = FRoot->Asking;
  for (const auto& ext : extensions) {
    if (!ext || std::find(asking.begin(), asking.end(), ext.get()) != asking.end()) continue;
    asking.push_back(ext.get());
    result = ext->QueryInterface(AIid, AObj);
    // Each push is matched by this pop, and nested calls have removed their own entries by now, so
    // the last entry is the one added above.
    asking.pop_back();
    if (result == vcl::S_OK) return result;
  }
  *AObj = nullptr;
  // The answer of the last extension asked, or that of the base class when none was asked.
  return result;
}

// The methods that use the node's record fetch it here on each call, so a deletion made through
// another handle, or of an ancestor, shows up as an exception and not as a stale read.
TQvBinaryDataTreeRec* TQvBinaryDataTreeNode::Rec() const {
  if (!FRec || FRec->Deleted) DeletedError();
  return FRec;
}

// Uses the tree and not the record, so it still works on a handle whose node was deleted. The same
// holds for SetTreeID, GetRoot and the two extension methods.
String TQvBinaryDataTreeNode::GetTreeID() { return FRoot->ID; }
String TQvBinaryDataTreeNode::GetName() { return Rec()->Name; }
Integer TQvBinaryDataTreeNode::GetAsInteger() { return BinaryValueAsInteger(Rec()->Value); }
Int64 TQvBinaryDataTreeNode::GetAsInt64() { return BinaryValueAsInt64(Rec()->Value); }
double TQvBinaryDataTreeNode::GetAsFloat() { return BinaryValueAsFloat(Rec()->Value); }
bool TQvBinaryDataTreeNode::GetAsBoolean() { return BinaryValueAsBoolean(Rec()->Value); }
String TQvBinaryDataTreeNode::GetAsString() { return BinaryValueAsString(Rec()->Value); }
TBytes TQvBinaryDataTreeNode::GetAsData() { return BinaryValueAsData(Rec()->Value); }
TGUID TQvBinaryDataTreeNode::GetAsGUID() { return BinaryValueAsGUID(Rec()->Value); }
// Returns the full integer conversion; only SetAsEnum limits the number to a byte.
Integer TQvBinaryDataTreeNode::GetAsEnum() { return GetAsInteger(); }
TQvBinaryDataType TQvBinaryDataTreeNode::GetDataType() { return Rec()->Value.DataType; }

namespace {
// The end of a chain, the root's missing parent and a failed lookup thus all reach the caller as a
// null interface. Each non-null result is a new handle with counts of its own.
vcl::IPtr<IQvDataTreeNode> OpenOrNull(TQvBinaryDataTreeRoot* ARoot, TQvBinaryDataTreeRec* ARec) {
  return ARec ? TQvBinaryDataTreeNode::OpenRec(ARoot, ARec) : nullptr;
}
vcl::IPtr<IQvDataTreeAttribute> OpenOrNull(TQvBinaryDataTreeRoot* ARoot, TQvBinaryDataTreeAttrRec* AAttr) {
  return AAttr ? TQvBinaryDataTreeAttribute::OpenAttribute(ARoot, AAttr) : nullptr;
}
}  // namespace

vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::GetRoot() { return OpenRec(FRoot, FRoot->Rec); }
vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::GetParent() { return OpenOrNull(FRoot, Rec()->Parent); }
vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::GetNext() { return OpenOrNull(FRoot, Rec()->Next); }
vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::GetPrev() { return OpenOrNull(FRoot, Rec()->Prev); }

vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::GetFirst() {
  TQvBinaryDataTreeRec* r = Rec();
  // The root has no siblings, so it is its own first and last node.
  return OpenRec(FRoot, r->Parent ? r->Parent->FirstChild : r);
}

vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::GetLast() {
  TQvBinaryDataTreeRec* r = Rec();
  return OpenRec(FRoot, r->Parent ? r->Parent->LastChild : r);
}

vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::GetFirstChild() { return OpenOrNull(FRoot, Rec()->FirstChild); }
vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::GetLastChild() { return OpenOrNull(FRoot, Rec()->LastChild); }
vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::GetChild(StringView AName) {
  return OpenOrNull(FRoot, FindChild(Rec(), AName));
}
vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeNode::GetFirstAttribute() {
  return OpenOrNull(FRoot, Rec()->FirstAttr);
}
vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeNode::GetLastAttribute() {
  return OpenOrNull(FRoot, Rec()->LastAttr);
}
vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeNode::GetAttribute(StringView AName) {
  return OpenOrNull(FRoot, FindAttr(Rec(), AName));
}

void TQvBinaryDataTreeNode::SetTreeID(StringView AValue) { FRoot->ID = ZText(AValue); }
// Equal names among siblings are not refused, and the node keeps its place in the chain.
void TQvBinaryDataTreeNode::SetName(StringView AValue) { Rec()->Name = ZText(AValue); }
void TQvBinaryDataTreeNode::SetAsInteger(Integer AValue) { SetInteger(Rec()->Value, AValue); }
void TQvBinaryDataTreeNode::SetAsInt64(Int64 AValue) { SetInt64(Rec()->Value, AValue); }
void TQvBinaryDataTreeNode::SetAsFloat(double AValue) { SetFloat(Rec()->Value, AValue); }
void TQvBinaryDataTreeNode::SetAsBoolean(bool AValue) { SetBoolean(Rec()->Value, AValue); }
void TQvBinaryDataTreeNode::SetAsString(StringView AValue) { SetString(Rec()->Value, AValue); }
void TQvBinaryDataTreeNode::SetAsData(const TBytes& AValue) { SetData(Rec()->Value, AValue); }
void TQvBinaryDataTreeNode::SetAsGUID(const TGUID& AValue) { SetGUID(Rec()->Value, AValue); }
// Only the low byte is kept and stored as a plain integer: 300 becomes 44.
void TQvBinaryDataTreeNode::SetAsEnum(Integer AValue) { SetInteger(Rec()->Value, AValue & 0xFF); }

// Extensions belong to the tree and so serve QueryInterface on all its node handles. They are
// asked in the order they were added.
void TQvBinaryDataTreeNode::AddExtension(const vcl::IPtr<vcl::IInterface>& AExtension) {
  FRoot->Extensions.push_back(AExtension);
}

void TQvBinaryDataTreeNode::RemoveExtension(const vcl::IPtr<vcl::IInterface>& AExtension) {
  auto& list = FRoot->Extensions;
  // Removes the first entry that is the same object and stops, so one added twice has to be
  // removed twice. An unknown extension changes nothing.
  for (auto it = list.begin(); it != list.end(); ++it)
    if (vcl::SameObject(it->get(), AExtension.get())) {
      vcl::IPtr<vcl::IInterface> keep = std::move(*it);  // released after the list is consistent
      list.erase(it);
      return;
    }
}

// Adds a sibling at the end of the parent's chain, not directly behind this node.
vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::AddNode(StringView AName) {
  TQvBinaryDataTreeRec* r = Rec();
  if (!r->Parent) NoParentError();
  return OpenRec(FRoot, NewChild(r->Parent, AName));
}

void TQvBinaryDataTreeNode::Delete() {
  TQvBinaryDataTreeRec* r = Rec();
  if (!r->Parent) NoParentError();
  // Cleared so that the destructor does not count this handle down a second time. Later calls that
  // need the node throw through Rec().
  FRec = nullptr;
  // Must come before DeleteNode: when this is the only handle the count drops to zero and the
  // record is freed at once, otherwise it is marked deleted for the others.
  --r->Handles;  // this handle no longer designates it
  DeleteNode(r);
}

vcl::IPtr<IQvDataTreeNode> TQvBinaryDataTreeNode::AddChild(StringView AName) {
  return OpenRec(FRoot, NewChild(Rec(), AName));
}

// A name that is not found is no error. Among equal names only the first child goes.
void TQvBinaryDataTreeNode::DeleteChild(StringView AName) {
  if (TQvBinaryDataTreeRec* c = FindChild(Rec(), AName)) DeleteNode(c);
}

void TQvBinaryDataTreeNode::DeleteChildren() { DeleteAllChildren(Rec()); }

vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeNode::AddAttribute(StringView AName) {
  return OpenOrNull(FRoot, NewAttr(Rec(), AName));
}

void TQvBinaryDataTreeNode::DeleteAttribute(StringView AName) {
  if (TQvBinaryDataTreeAttrRec* a = FindAttr(Rec(), AName)) {
    UnlinkAttr(a);
    DisposeAttr(a);
  }
}

void TQvBinaryDataTreeNode::DeleteAttributes() { DeleteAllAttrs(Rec()); }

// Works on the caller's reader, so a tree can be embedded in a larger stream. Children and
// attributes read are added to those the node already has.
void TQvBinaryDataTreeNode::LoadFromReader(vcl::TReader& R) { ReadNode(R, Rec()); }

void TQvBinaryDataTreeNode::SaveToWriter(vcl::TWriter& W) { WriteNode(W, Rec()); }

void TQvBinaryDataTreeNode::LoadFromStream(vcl::TStream& AStream) {
  // Fetched first, so a deleted node throws before the stream is touched.
  TQvBinaryDataTreeRec* r = Rec();
  vcl::TReader reader(AStream, kFilerBufSize);
  ReadNode(reader, r);
  reader.FlushBuffer();
}

void TQvBinaryDataTreeNode::SaveToStream(vcl::TStream& AStream) {
  TQvBinaryDataTreeRec* r = Rec();
  vcl::TWriter writer(AStream, kFilerBufSize);
  WriteNode(writer, r);
  // The writer may still hold the last bytes in its buffer; they have to reach the stream before
  // the caller uses it.
  writer.FlushBuffer();
}

void TQvBinaryDataTreeNode::LoadFromFile(const String& AFileName) {
  // Called only for its check: a deleted node throws before the file is opened.
  Rec();
  vcl::TFileStream stream(AFileName, vcl::fmOpenRead | vcl::fmShareDenyWrite);
  LoadFromStream(stream);
}

void TQvBinaryDataTreeNode::SaveToFile(const String& AFileName) {
  // Built in memory first: the file is written whole (under a temporary name, then renamed) or not
  // at all.
  vcl::TMemoryStream buffer;
  // A failure here, such as a deleted node, comes before the file is touched.
  SaveToStream(buffer);
  buffer.SaveToFile(AFileName);
}

String TQvBinaryDataTreeNode::GetPreviewString() { qrl::QRLSystem::NotImplemented(); }

void TQvBinaryDataTreeNode::Assign(const vcl::IPtr<IQvDataTreeNode>&) {
  VCL_ASSERT_MSG(false, u"not implemented");
}

// ---- writing and reading by name ---------------------------------------------------------------

void TQvBinaryDataTreeNode::WriteInteger(StringView AName, Integer AValue, Integer ADefault) {
  // The setter passed along runs only when a value is stored, not when the default removes the
  // child. The other Write methods for children follow the same pattern.
  WriteChild(Rec(), AName, AValue == ADefault, [&](TQvBinaryValue& V) { SetInteger(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteInt64(StringView AName, Int64 AValue, Int64 ADefault) {
  WriteChild(Rec(), AName, AValue == ADefault, [&](TQvBinaryValue& V) { SetInt64(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteFloat(StringView AName, double AValue, double ADefault) {
  // Negative zero equals zero, so writing -0.0 with a default of 0.0 stores nothing.
  WriteChild(Rec(), AName, SameFloat(AValue, ADefault), [&](TQvBinaryValue& V) { SetFloat(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteBoolean(StringView AName, bool AValue, bool ADefault) {
  WriteChild(Rec(), AName, AValue == ADefault, [&](TQvBinaryValue& V) { SetBoolean(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteString(StringView AName, StringView AValue, StringView ADefault) {
  WriteChild(Rec(), AName, AValue == ADefault, [&](TQvBinaryValue& V) { SetString(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteData(StringView AName, const TBytes& AValue) {
  // Empty data is not stored, and ReadData gives an empty array for a missing child, so the round
  // trip agrees.
  WriteChild(Rec(), AName, AValue.empty(), [&](TQvBinaryValue& V) { SetData(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteGUID(StringView AName, const TGUID& AValue) {
  // A default-constructed GUID plays the part of the default here, matching what ReadGUID returns
  // for a missing child.
  WriteChild(Rec(), AName, AValue == TGUID(), [&](TQvBinaryValue& V) { SetGUID(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteEnum(StringView AName, uint8_t AValue, const std::vector<String>&) {
  // Only the number is stored, not a name from the list, and 0 is left out as the default.
  WriteInteger(AName, AValue, 0);
}
void TQvBinaryDataTreeNode::WriteSet(StringView AName, uint8_t AValue) { WriteInteger(AName, AValue, 0); }

Integer TQvBinaryDataTreeNode::ReadInteger(StringView AName, Integer ADefault) {
  const TQvBinaryDataTreeRec* c = FindChild(Rec(), AName);
  // The default applies only when the child is missing. A child of another type is converted: the
  // string u"12" reads as 12, while text that is no number gives 0 and not ADefault.
  return c ? BinaryValueAsInteger(c->Value) : ADefault;
}
Int64 TQvBinaryDataTreeNode::ReadInt64(StringView AName, Int64 ADefault) {
  const TQvBinaryDataTreeRec* c = FindChild(Rec(), AName);
  return c ? BinaryValueAsInt64(c->Value) : ADefault;
}
double TQvBinaryDataTreeNode::ReadFloat(StringView AName, double ADefault) {
  const TQvBinaryDataTreeRec* c = FindChild(Rec(), AName);
  return c ? BinaryValueAsFloat(c->Value) : ADefault;
}
bool TQvBinaryDataTreeNode::ReadBoolean(StringView AName, bool ADefault) {
  const TQvBinaryDataTreeRec* c = FindChild(Rec(), AName);
  return c ? BinaryValueAsBoolean(c->Value) : ADefault;
}
String TQvBinaryDataTreeNode::ReadString(StringView AName, StringView ADefault) {
  const TQvBinaryDataTreeRec* c = FindChild(Rec(), AName);
  return c ? BinaryValueAsString(c->Value) : String(ADefault);
}
TBytes TQvBinaryDataTreeNode::ReadData(StringView AName) {
  const TQvBinaryDataTreeRec* c = FindChild(Rec(), AName);
  return c ? BinaryValueAsData(c->Value) : TBytes();
}
TGUID TQvBinaryDataTreeNode::ReadGUID(StringView AName) {
  const TQvBinaryDataTreeRec* c = FindChild(Rec(), AName);
  return c ? BinaryValueAsGUID(c->Value) : TGUID();
}
// The number is returned as stored and is not checked against the list of names.
Integer TQvBinaryDataTreeNode::ReadEnum(StringView AName, const std::vector<String>&) { return ReadInteger(AName, 0); }
Integer TQvBinaryDataTreeNode::ReadSet(StringView AName) { return ReadInteger(AName, 0); }

void TQvBinaryDataTreeNode::WriteIntegerAttribute(StringView AName, Integer AValue, Integer ADefault) {
  // Attributes have their own chain, so an attribute and a child of the same name do not affect
  // each other. The rule for defaults is the one used for children.
  WriteAttr(Rec(), AName, AValue == ADefault, [&](TQvBinaryValue& V) { SetInteger(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteInt64Attribute(StringView AName, Int64 AValue, Int64 ADefault) {
  WriteAttr(Rec(), AName, AValue == ADefault, [&](TQvBinaryValue& V) { SetInt64(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteFloatAttribute(StringView AName, double AValue, double ADefault) {
  WriteAttr(Rec(), AName, SameFloat(AValue, ADefault), [&](TQvBinaryValue& V) { SetFloat(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteBooleanAttribute(StringView AName, bool AValue, bool ADefault) {
  WriteAttr(Rec(), AName, AValue == ADefault, [&](TQvBinaryValue& V) { SetBoolean(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteStringAttribute(StringView AName, StringView AValue, StringView ADefault) {
  WriteAttr(Rec(), AName, AValue == ADefault, [&](TQvBinaryValue& V) { SetString(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteGUIDAttribute(StringView AName, const TGUID& AValue) {
  WriteAttr(Rec(), AName, AValue == TGUID(), [&](TQvBinaryValue& V) { SetGUID(V, AValue); });
}
void TQvBinaryDataTreeNode::WriteEnumAttribute(StringView AName, uint8_t AValue, const std::vector<String>&) {
  WriteIntegerAttribute(AName, AValue, 0);
}

Integer TQvBinaryDataTreeNode::ReadIntegerAttribute(StringView AName, Integer ADefault) {
  const TQvBinaryDataTreeAttrRec* a = FindAttr(Rec(), AName);
  // As for children, the default stands in for a missing attribute only; a present one is
  // converted from whatever type it holds.
  return a ? BinaryValueAsInteger(a->Value) : ADefault;
}
Int64 TQvBinaryDataTreeNode::ReadInt64Attribute(StringView AName, Int64 ADefault) {
  const TQvBinaryDataTreeAttrRec* a = FindAttr(Rec(), AName);
  return a ? BinaryValueAsInt64(a->Value) : ADefault;
}
double TQvBinaryDataTreeNode::ReadFloatAttribute(StringView AName, double ADefault) {
  const TQvBinaryDataTreeAttrRec* a = FindAttr(Rec(), AName);
  return a ? BinaryValueAsFloat(a->Value) : ADefault;
}
bool TQvBinaryDataTreeNode::ReadBooleanAttribute(StringView AName, bool ADefault) {
  const TQvBinaryDataTreeAttrRec* a = FindAttr(Rec(), AName);
  return a ? BinaryValueAsBoolean(a->Value) : ADefault;
}
String TQvBinaryDataTreeNode::ReadStringAttribute(StringView AName, StringView ADefault) {
  const TQvBinaryDataTreeAttrRec* a = FindAttr(Rec(), AName);
  return a ? BinaryValueAsString(a->Value) : String(ADefault);
}
TGUID TQvBinaryDataTreeNode::ReadGUIDAttribute(StringView AName) {
  const TQvBinaryDataTreeAttrRec* a = FindAttr(Rec(), AName);
  return a ? BinaryValueAsGUID(a->Value) : TGUID();
}
Integer TQvBinaryDataTreeNode::ReadEnumAttribute(StringView AName, const std::vector<String>&) {
  return ReadIntegerAttribute(AName, 0);
}

// ---- attribute handles --------------------------------------------------------------------------

TQvBinaryDataTreeAttribute::TQvBinaryDataTreeAttribute(TQvBinaryDataTreeRoot* ARoot, TQvBinaryDataTreeAttrRec* Attr)
    : FRoot(ARoot), FAttr(Attr) {
  VCL_ASSERT(ARoot != nullptr && Attr != nullptr);
  // The same double count as for a node handle, so an attribute handle alone keeps the whole tree
  // alive.
  ++FAttr->Handles;
  ++FRoot->RefCount;
}

TQvBinaryDataTreeAttribute::~TQvBinaryDataTreeAttribute() { ReleaseHandle(FRoot, FAttr); }

vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeAttribute::OpenAttribute(TQvBinaryDataTreeRoot* ARoot,
                                                                          TQvBinaryDataTreeAttrRec* Attr) {
  VCL_ASSERT(ARoot != nullptr && Attr != nullptr);
  return vcl::IPtr<IQvDataTreeAttribute>(vcl::New<TQvBinaryDataTreeAttribute>(ARoot, Attr));
}

// The attribute counterpart of Rec(): it throws after this handle's own Delete and after the
// attribute, or a node above it, was deleted in another way.
TQvBinaryDataTreeAttrRec* TQvBinaryDataTreeAttribute::Attr() const {
  if (!FAttr || FAttr->Deleted) DeletedError();
  return FAttr;
}

String TQvBinaryDataTreeAttribute::GetName() { return Attr()->Name; }
Integer TQvBinaryDataTreeAttribute::GetAsInteger() { return BinaryValueAsInteger(Attr()->Value); }
Int64 TQvBinaryDataTreeAttribute::GetAsInt64() { return BinaryValueAsInt64(Attr()->Value); }
double TQvBinaryDataTreeAttribute::GetAsFloat() { return BinaryValueAsFloat(Attr()->Value); }
bool TQvBinaryDataTreeAttribute::GetAsBoolean() { return BinaryValueAsBoolean(Attr()->Value); }
String TQvBinaryDataTreeAttribute::GetAsString() { return BinaryValueAsString(Attr()->Value); }
TGUID TQvBinaryDataTreeAttribute::GetAsGUID() { return BinaryValueAsGUID(Attr()->Value); }
vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeAttribute::GetNext() { return OpenOrNull(FRoot, Attr()->Next); }
vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeAttribute::GetPrev() { return OpenOrNull(FRoot, Attr()->Prev); }
vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeAttribute::GetFirst() {
  // A live attribute is linked into its node, so Parent is set here; Attr() has already refused a
  // deleted one, whose Parent is null.
  return OpenOrNull(FRoot, Attr()->Parent->FirstAttr);
}
vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeAttribute::GetLast() {
  return OpenOrNull(FRoot, Attr()->Parent->LastAttr);
}
void TQvBinaryDataTreeAttribute::SetName(StringView AValue) { Attr()->Name = ZText(AValue); }
void TQvBinaryDataTreeAttribute::SetAsInteger(Integer AValue) { SetInteger(Attr()->Value, AValue); }
void TQvBinaryDataTreeAttribute::SetAsInt64(Int64 AValue) { SetInt64(Attr()->Value, AValue); }
void TQvBinaryDataTreeAttribute::SetAsFloat(double AValue) { SetFloat(Attr()->Value, AValue); }
void TQvBinaryDataTreeAttribute::SetAsBoolean(bool AValue) { SetBoolean(Attr()->Value, AValue); }
void TQvBinaryDataTreeAttribute::SetAsString(StringView AValue) { SetString(Attr()->Value, AValue); }
void TQvBinaryDataTreeAttribute::SetAsGUID(const TGUID& AValue) { SetGUID(Attr()->Value, AValue); }

vcl::IPtr<IQvDataTreeAttribute> TQvBinaryDataTreeAttribute::Add(StringView AName) {
  // The new attribute goes to the end of the same node's chain, wherever this one stands.
  return OpenAttribute(FRoot, NewAttr(Attr()->Parent, AName));
}

void TQvBinaryDataTreeAttribute::Delete() {
  TQvBinaryDataTreeAttrRec* a = Attr();
  // The order is that of the node's Delete: the handle gives up its record and its count first, so
  // DisposeAttr sees only the other handles.
  FAttr = nullptr;
  --a->Handles;
  // Comes before DisposeAttr, which may free the record and otherwise clears the Parent needed
  // here.
  UnlinkAttr(a);
  DisposeAttr(a);
}

// The handle returned is the tree's first and only one; the tree is freed when it and all handles
// later opened from it are gone.
vcl::IPtr<IQvDataTreeNode> NewDataTree() { return vcl::IPtr<IQvDataTreeNode>(vcl::New<TQvBinaryDataTreeNode>()); }

}  // namespace data
