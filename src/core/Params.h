// The parameter tree: named, typed values that carry settings, command arguments and field values
// between the layers of the platform, and the driver's properties blob.
//
// Every node is a TQvParameter. TQvParameters is the list node (type dtList); every value class
// (string, integer, float, date-time, currency, Boolean, GUID, byte arrays ...) derives from it, so
// any parameter, whatever its type, can also hold child parameters. A node owns its members: freeing
// a node frees its whole subtree. Each value class answers the whole set of As... conversions; the
// ones a class cannot give raise QvError 9 "Funkce není podporována".
//
//   core::TQvParameters props;                                  // a root owned by the caller
//   props.NewFromDataType(core::dtString, u"Folder")->SetAsString(u"/out");
//   props.GetOrCreateParam(core::dtBoolean, u"Enabled")->SetAsBoolean(true);
//   props.ParamAsString(u"folder", u"");                        // "/out": ASCII case ignored
//   props.ParamAsInteger(u"Missing", 5);                        // 5, the default
//   auto* sub = props.NewFromDataType(core::dtList, u"Sub")->AsList();
//
// Names are compared ignoring the case of ASCII letters only; look-ups search the direct members in
// order and the first match wins. Number and date texts use the platform format settings (decimal
// comma) unless a routine names "." as the separator.
//
// A tree is saved and loaded through the object stream (SaveToStream, LoadFromStream, SaveToBytes ...
// of TQvPersistent): each node is its class number, name, kind byte, members and value. Lists of rows
// have a second, compact form (SaveRowsToStream) and the super stream picks one of the two.
// The parameter classes enter the persistent-class registry in InitializeParamsUnit.
//
// A tree is not shared between threads without the caller's lock.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "core/HierarchicalPersistent.h"

#include "base/Currency.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"
#include "base/Variant.h"

namespace vcl {
class TStream;
class TStrings;
class THashBobJenkins;
}  // namespace vcl

namespace core {

// ---- data types, kinds and compare kinds ----

/// The data type of a parameter (stored as one byte).
enum TQvDataType : uint8_t {
  dtUnknown = 0,
  dtString = 1,
  dtSmallint = 2,
  dtInteger = 3,
  dtWord = 4,
  dtBoolean = 5,
  dtFloat = 6,
  dtCurrency = 7,
  dtBCD = 8,
  dtDate = 9,
  dtTime = 10,
  dtDateTime = 11,
  dtBytes = 12,
  dtVarBytes = 13,
  dtAutoInc = 14,
  dtBlob = 15,
  dtMemo = 16,
  dtGraphic = 17,
  dtFmtMemo = 18,
  dtTypedBinary = 19,
  dtCursor = 20,
  dtGuid = 21,
  dtList = 22,
  dtObject = 23,
  dtInterface = 24,
  dtInt64 = 25,
};
inline constexpr int QvDataTypeCount = 26;

/// A set of data types.
class TQvDataTypes {
 public:
  constexpr TQvDataTypes() noexcept = default;
  constexpr TQvDataTypes(std::initializer_list<TQvDataType> ATypes) noexcept {
    for (TQvDataType t : ATypes) FBits |= Bit(t);
  }
  constexpr bool Contains(TQvDataType AType) const noexcept { return (FBits & Bit(AType)) != 0; }
  constexpr void Include(TQvDataType AType) noexcept { FBits |= Bit(AType); }
  constexpr void Exclude(TQvDataType AType) noexcept { FBits &= ~Bit(AType); }
  constexpr bool IsEmpty() const noexcept { return FBits == 0; }
  friend constexpr bool operator==(TQvDataTypes, TQvDataTypes) noexcept = default;

 private:
  static constexpr uint32_t Bit(TQvDataType AT) noexcept { return AT < 32 ? uint32_t(1) << AT : 0; }
  uint32_t FBits = 0;
};

/// The name of a data type ("dtString"); "" for a value outside the type.
vcl::String QvDataTypeName(TQvDataType AType);
/// The Czech caption of a data type for display ("Znaky"); "" for a value outside the type.
vcl::String QvDataTypeCaption(TQvDataType AType);

/// The direction of a parameter (stored as one byte).
enum TQvParamKind : uint8_t { pkUnknown = 0, pkInput = 1, pkOutput = 2, pkInputOutput = 3, pkResult = 4 };
/// The name of a kind ("pkInput"); "" outside the type.
vcl::String QvParamKindName(TQvParamKind AKind);
/// The display text of a kind ("Input/Output"); "" outside the type.
vcl::String QvParamKindText(TQvParamKind AKind);

/// How IsSame compares: bytes of the value; texts ignoring case; floats by their dot text and any
/// data types; names and shape only.
enum TQvCompareKind : uint8_t { ckBasic = 0, ckAnsi = 1, ckNormalized = 2, ckStructure = 3 };

/// The text a failing rendering of a number or date gives instead of an error.
inline constexpr const char16_t* SNotValidParameter = u"NotValidParameter";

class TQvParameter;
class TQvParameters;

/// A class reference to TQvParameter or a descendant.
using TQvParameterClass = vcl::TClass;

// ---- the node ----

/// A parameter node: a name, a kind, owned child parameters and (in the value classes) one typed
/// value. TQvParameter itself has no value: each As... raises QvError 9.
class TQvParameter : public TQvHierarchicalPersistent {
  VCL_CLASS(TQvParameter, TQvHierarchicalPersistent)
 public:
  TQvParameter() = default;
  /// A parameter named AName, kind pkUnknown, no members, the empty value of its type.
  explicit TQvParameter(vcl::StringView AName) : FName(AName) {}
  ~TQvParameter() override;
  TQvParameter(const TQvParameter&) = delete;
  TQvParameter& operator=(const TQvParameter&) = delete;

  /// A new parameter of AClass (TQvParameter or a descendant) named AName, kind pkUnknown; the
  /// caller owns it. Raises QvError 1300 for a class that is no parameter class or cannot be made.
  static TQvParameter* CreateParam(TQvParameterClass AClass, vcl::StringView AName);
  /// A new parameter of the class for ADataType (dtBlob gives the var-bytes class) named AName; the
  /// caller owns it. Raises QvError 1300 for dtUnknown, dtBCD, dtAutoInc and values outside the type.
  static TQvParameter* CreateFromDataType(TQvDataType ADataType, vcl::StringView AName);

  // ---- name and kind ----

  const vcl::String& Name() const noexcept { return FName; }
  void SetName(vcl::StringView AValue) { FName.assign(AValue); }
  TQvParamKind Kind() const noexcept { return FKind; }
  void SetKind(TQvParamKind AValue) noexcept { FKind = AValue; }
  /// For a name "name=caption" (the first "=" splits) the part after the "="; else the whole name.
  vcl::String Caption() const;
  /// With "=": the name keeps everything up to and including the first "=" and AValue follows;
  /// without: the name becomes name + "=" + AValue.
  void SetCaption(vcl::StringView AValue);
  /// For a name "name=caption" the part before the first "="; else the whole name.
  vcl::String ParamNameCap() const;
  /// With "=": AValue followed by the "=" and the whole old caption; without: the name becomes AValue.
  void SetParamNameCap(vcl::StringView AValue);

  // ---- value (per class; see each class for its conversions) ----

  /// The size of the value in bytes (0 for a node without a value).
  virtual vcl::Integer DataSize() const { return 0; }
  virtual TQvDataType DataType() const { return dtUnknown; }

  virtual bool AsBoolean() const;
  virtual vcl::Currency AsCurrency() const;
  virtual vcl::TDateTime AsDateTime() const;
  virtual double AsFloat() const;
  virtual vcl::TGUID AsGuid() const;
  virtual vcl::Integer AsInteger() const;
  virtual vcl::Int64 AsInt64() const;
  virtual vcl::String AsString() const;
  virtual vcl::Variant AsVariant() const;
  virtual vcl::String AsHex() const;
  /// The object held by an object parameter (not owned by the parameter).
  virtual vcl::TObject* AsObject() const;
  virtual vcl::IPtr<vcl::IInterface> AsInterface() const;
  virtual void SetAsBoolean(bool AValue);
  virtual void SetAsCurrency(const vcl::Currency& AValue);
  virtual void SetAsDateTime(vcl::TDateTime AValue);
  virtual void SetAsFloat(double AValue);
  virtual void SetAsGuid(const vcl::TGUID& AValue);
  virtual void SetAsInteger(vcl::Integer AValue);
  virtual void SetAsInt64(vcl::Int64 AValue);
  virtual void SetAsString(const vcl::String& AValue);
  virtual void SetAsVariant(const vcl::Variant& AValue);
  virtual void SetAsHex(const vcl::String& AValue);
  virtual void SetAsObject(vcl::TObject* AValue);
  virtual void SetAsInterface(const vcl::IPtr<vcl::IInterface>& AValue);
  /// The value as a locale-independent text ("." as the decimal separator for numbers).
  virtual vcl::String AsNormalizedString() const;
  virtual void SetAsNormalizedString(const vcl::String& AValue);
  virtual vcl::TBytes AsBytes() const;
  virtual void SetAsBytes(const vcl::TBytes& AValue);

  /// Copies min(DataSize, ASize) bytes of the raw value to AData (per class); nothing here.
  virtual void GetData(void* AData, vcl::Integer ASize) const;
  /// Sets the raw value from ASize bytes at AData (per class; each takes what fits); nothing here.
  virtual void SetData(const void* AData, vcl::Integer ASize);

  /// Feeds the node into AHash: the name (UTF-16 bytes), the kind byte, every member in order, then
  /// the raw value bytes (none for a list; the reference for object and interface parameters).
  virtual void UpdateHash(vcl::THashBobJenkins& AHash) const;

  // ---- streaming ----

  /// The record after the class number: the name (string value), the kind (one raw byte), the
  /// members (their count as an integer value, then each as an object record), then the value
  /// (WriteDataOnly).
  void WriteData(TQvWriter& Writer) const override;
  /// Reads what WriteData writes: any members the node had are freed first; each member must be a
  /// parameter (EInvalidCast otherwise); trees nested deeper than MaxLoadDepth raise EReadError
  /// "Stream read error".
  void ReadData(TQvReader& Reader) override;
  /// Only the value part (nothing for a list). Object and interface parameters raise QvError 9.
  virtual void WriteDataOnly(TQvWriter& Writer) const {}
  virtual void ReadDataOnly(TQvReader& Reader) {}
  /// Loads this object from the whole file (as LoadFromStream: a file under two bytes changes
  /// nothing). Raises the file stream's EFOpenError and the errors of LoadFromStream.
  void LoadFromFile(const vcl::String& AName);
  /// Writes the object record to the file, replacing it: the bytes go to a temporary file beside
  /// it that is renamed into place, so a failure never leaves a half-written file.
  void SaveToFile(const vcl::String& AName) const;

  /// The deepest nesting of members a stream may hold.
  static constexpr vcl::Integer MaxLoadDepth = 1000;

  /// The node itself as a list.
  TQvParameters* AsList();
  const TQvParameters* AsList() const;

  /// The value as an SQL literal: dtString, dtBoolean and dtGuid AsString between single quotes
  /// (apostrophes inside doubled); dtSmallint, dtInteger and dtWord AsString; dtFloat, dtCurrency,
  /// dtDate, dtTime and dtDateTime AsFloat with "." as the decimal separator; "" for other types.
  vcl::String GetAsSQLString() const;

  // ---- members ----

  /// The member at Index (not owned by the caller); nullptr when the node has no members.
  /// EAssertionFailed for an index outside 0..Count-1 of a node that has members.
  TQvParameter* GetParam(vcl::Integer Index) const;
  /// Appends AParam (taken from its previous owner) and returns its index. The node owns it.
  /// (Count, Remove, Delete, MoveMember, ClearMembers, ClearData and Clear come from the
  /// hierarchical base.)
  vcl::Integer Add(TQvParameter* AParam);
  /// The parameter whose member this is; nullptr for a root.
  TQvParameter* Owner() const noexcept { return dynamic_cast<TQvParameter*>(TQvHierarchicalPersistent::Owner()); }

  /// A new parameter of the same class named as this one, assigned from it (value, members, kind,
  /// name); the caller owns it.
  virtual TQvParameter* Clone() const;

  /// Copies from ASource: nullptr clears the value only; a parameter gives its raw value
  /// (GetData of DataSize bytes into SetData, also between different classes; a full 64-bit integer
  /// source copies all 64 bits), clones of its members in place of this node's members, its kind and
  /// its name. Raises QvError 1301 when ASource is no parameter.
  void Assign(const TQvPersistent* ASource) override;

  /// True when AParam is not nullptr, the data types are equal (any for ckNormalized), IsSameValue
  /// holds and the members agree: same count, and for each member in order the counterpart in
  /// AParam (same index for ckStructure, else ParamByName of its name) exists and IsSame holds.
  bool IsSame(const TQvParameter* AParam, TQvCompareKind ACompareKind) const;
  /// A dtList node is always the same; ckStructure compares names exactly; otherwise equal DataSize
  /// and equal raw bytes. Value classes refine this (texts with ckAnsi, floats with ckNormalized).
  virtual bool IsSameValue(const TQvParameter* AParam, TQvCompareKind ACompareKind) const;

  // ---- look-up by name (direct members, ASCII case ignored, first match) ----

  /// Creates a parameter of AClass named AName with CreateParam, appends it and returns it.
  TQvParameter* New(TQvParameterClass AClass, vcl::StringView AName);
  /// The same for a class known at compile time.
  template <class T>
  T* New(vcl::StringView AName) {
    return static_cast<T*>(New(T::StaticClass(), AName));
  }
  /// CreateFromDataType, appended; a second member of the same name may be made this way.
  TQvParameter* NewFromDataType(TQvDataType ADataType, vcl::StringView AName);
  /// The first member named AName whose DataType is ADataType; else NewFromDataType. A member of
  /// that name but another type is not reused.
  TQvParameter* GetOrCreateParam(TQvDataType ADataType, vcl::StringView AName);
  /// The first member named AName; nullptr when none.
  TQvParameter* ParamByName(vcl::StringView AName) const;
  /// The first member whose ParamNameCap is AName; nullptr when none.
  TQvParameter* ParamByNameCap(vcl::StringView AName) const;
  /// The index of that very object among the members; -1 for nullptr or a non-member.
  vcl::Integer IndexOf(const TQvParameter* AParameter) const;
  /// The index of the first member named AParamName; -1 when none.
  vcl::Integer IndexOfName(vcl::StringView AParamName) const;
  /// ParamByName(AName) != nullptr.
  bool ParamExist(vcl::StringView AName) const;

  /// The found member's As... value (converted by its class; QvError 9 when it cannot, the default
  /// is not used then), or ADefault when there is no member of that name.
  bool ParamAsBoolean(vcl::StringView AParamName, bool ADefault) const;
  /// AsCurrency / 10000 of the member, or ADefault / 10000 when there is none.
  double ParamAsCurrency(vcl::StringView AParamName, const vcl::Currency& ADefault) const;
  vcl::TDateTime ParamAsDateTime(vcl::StringView AParamName, vcl::TDateTime ADefault) const;
  double ParamAsFloat(vcl::StringView AParamName, double ADefault) const;
  vcl::TGUID ParamAsGUID(vcl::StringView AParamName, const vcl::TGUID& ADefault) const;
  vcl::Integer ParamAsInteger(vcl::StringView AParamName, vcl::Integer ADefault) const;
  vcl::Int64 ParamAsInt64(vcl::StringView AParamName, vcl::Integer ADefault) const;
  vcl::String ParamAsString(vcl::StringView AParamName, vcl::StringView ADefault) const;
  vcl::Variant ParamAsVariant(vcl::StringView AParamName, const vcl::Variant& ADefault) const;
  vcl::TObject* ParamAsObject(vcl::StringView AParamName, vcl::TObject* ADefault) const;
  vcl::IPtr<vcl::IInterface> ParamAsInterface(vcl::StringView AParamName,
                                              const vcl::IPtr<vcl::IInterface>& ADefault) const;

  // ---- text forms ----

  /// For each member: a dtList member gives name=(its Text), any other name=AsString;
  /// "a=1;b=(c=x;)".
  vcl::String Text() const;
  /// For each member: name=AsString;CRLF, then " (" + its TotalText + ")" when it has members.
  /// QvError 9 when a member has no text (a plain list).
  vcl::String TotalText() const;

 protected:
  [[noreturn]] static void RaiseNotSupported();
  /// Feeds the value bytes into AHash (GetData of DataSize bytes; nothing for an empty value).
  virtual void UpdateValueHash(vcl::THashBobJenkins& AHash) const;
  /// A member as a parameter (members are always parameters).
  TQvParameter* ParamAt(vcl::Integer Index) const { return static_cast<TQvParameter*>(Member(Index)); }

 private:
  vcl::String FName;
  TQvParamKind FKind = pkUnknown;
};

// ---- the list ----

class TQvParametersEnumerator;

/// The parameter list: a node of type dtList whose members are looked up by name; the root of every
/// parameter tree. It has no value (its As... raise QvError 9).
class TQvParameters : public TQvParameter {
  VCL_CLASS(TQvParameters, TQvParameter)
 public:
  using TQvParameter::TQvParameter;
  TQvDataType DataType() const override { return dtList; }

  /// A fast, hashed, case-insensitive name index over a list.
  struct IQvFastFind : vcl::IInterface {
    static constexpr vcl::TGUID IID = vcl::GuidOf("{A5257650-05E8-4DD0-AFF1-DADB1F0C47B4}");
    /// True and the member in AParam when AName is in the index. A member need not be a list (a
    /// plain parameter node read from a stream is one), so it is handed out as a parameter.
    virtual bool Find(vcl::StringView AName, TQvParameter*& AParam) = 0;

   protected:
    ~IQvFastFind() = default;
  };

  /// Depth-first search with exact, case-sensitive names: a member named AName is returned when
  /// AOrder is 0, else AOrder drops by one and the search goes on (a matching member's own members
  /// are not searched); a member of another name is searched in turn. nullptr when none.
  TQvParameter* FindParamRecursive(vcl::StringView AName, vcl::Integer AOrder) const;
  /// An index of the members by name (case ignored). A member added or freed since makes it again
  /// at the next look-up, and a freed list finds nothing. Raises EListError "Duplicates not allowed"
  /// when two names differ only in case (at a look-up too, when such a member was added since).
  vcl::IPtr<IQvFastFind> FastFind() const;
  /// For each member of AValues in order: a member of this list with the same name and DataType is
  /// assigned from it; other members of AValues are ignored. AValues may lie in this list's own
  /// tree, or this list in AValues' tree (the values are then read from a copy made at the call).
  void ChangeValues(const TQvParameters* AValues);
  /// Frees the first member named AName; true when there was one.
  bool DeleteByName(vcl::StringView AName);
  /// Clone typed as a list (the caller owns it); every class but the bare node is a list.
  TQvParameters* Clone() const override { return static_cast<TQvParameters*>(TQvParameter::Clone()); }
  /// The same as Clone.
  TQvParameters* CloneList() const { return Clone(); }
  /// A dump of the node and its subtree, one line per node, for diagnostics.
  vcl::String ShowValues() const;

  /// Enumeration by index (count read at each step).
  TQvParametersEnumerator GetEnumerator() const;

  /// Writes the members as rows (each a list of field parameters) in groups of rows of the same
  /// structure: 0x01; per group the field count, each field's class number, name and kind byte,
  /// then 0x09 and the value parts of each row of the group, then 0x08; finally 0x00. The rows' own
  /// names and kinds and the fields' members are not written. QvError 1750 for a field class
  /// without a class number.
  void SaveRowsToStream(vcl::TStream& AStream) const;
  /// Clear, then reads rows as SaveRowsToStream writes them; each row is a new list with an empty
  /// name. Raises QvError 1750 for an unknown class number, EInvalidCast for a class that is no
  /// parameter, EReadError "Invalid property value" for a missing 0x01 or 0x00 and "Stream read
  /// error" for data cut short; rows read before a failure stay.
  void LoadRowsFromStream(vcl::TStream& AStream);
  /// One raw byte, then the rows stream (1) when there are at least two members and the first has
  /// members of its own, else the object stream (0).
  void SaveToSuperStream(vcl::TStream& AStream) const;
  /// Reads the byte and then the form it names; a stream with no byte left changes nothing.
  void LoadFromSuperStream(vcl::TStream& AStream);
};

/// Walks the members of a list: MoveNext, then Current.
class TQvParametersEnumerator {
 public:
  explicit TQvParametersEnumerator(const TQvParameters* AList) : FList(AList) {}
  bool MoveNext();
  TQvParameter* Current() const;

 private:
  vcl::Integer FIndex = -1;
  const TQvParameters* FList;
};

/// Range-for over the members of any node: for (core::TQvParameter* p : *list). Like the
/// enumerator, it reads the count at each step, so a loop that deletes members ends where the list
/// now ends instead of reading past it.
class TQvParameterIterator {
 public:
  /// AIndex -1 is the end of the list, wherever the list ends at the time of the comparison.
  TQvParameterIterator(const TQvParameter* ANode, vcl::Integer AIndex) : FNode(ANode), FIndex(AIndex) {}
  TQvParameter* operator*() const { return FNode->GetParam(FIndex); }
  TQvParameterIterator& operator++() {
    ++FIndex;
    return *this;
  }
  bool operator==(const TQvParameterIterator& AO) const { return Position() == AO.Position(); }
  bool operator!=(const TQvParameterIterator& AO) const { return !(*this == AO); }

 private:
  vcl::Integer Position() const {
    const vcl::Integer count = FNode->Count();
    return FIndex < 0 || FIndex > count ? count : FIndex;
  }
  const TQvParameter* FNode;
  vcl::Integer FIndex;
};
inline TQvParameterIterator begin(const TQvParameter& ANode) { return {&ANode, 0}; }
inline TQvParameterIterator end(const TQvParameter& ANode) { return {&ANode, -1}; }

// ---- value classes ----

/// A text value. AsBoolean: true only for "A" (case ignored); numbers and dates read leniently
/// (0 for the empty or an invalid text).
class TQvStringParameter : public TQvParameters {
  VCL_CLASS(TQvStringParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtString; }
  vcl::Integer DataSize() const override;

  bool AsBoolean() const override;
  vcl::Currency AsCurrency() const override;
  vcl::TDateTime AsDateTime() const override;
  double AsFloat() const override;
  vcl::TGUID AsGuid() const override;
  vcl::Integer AsInteger() const override;
  vcl::Int64 AsInt64() const override;
  vcl::String AsString() const override { return FValue; }
  vcl::Variant AsVariant() const override;
  vcl::String AsNormalizedString() const override { return FValue; }
  void SetAsBoolean(bool AValue) override;
  void SetAsCurrency(const vcl::Currency& AValue) override;
  void SetAsDateTime(vcl::TDateTime AValue) override;
  void SetAsFloat(double AValue) override;
  void SetAsGuid(const vcl::TGUID& AValue) override;
  void SetAsInteger(vcl::Integer AValue) override;
  void SetAsString(const vcl::String& AValue) override { FValue = AValue; }
  void SetAsVariant(const vcl::Variant& AValue) override;
  void SetAsNormalizedString(const vcl::String& AValue) override { FValue = AValue; }
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  void ClearData() override { FValue.clear(); }
  bool IsSameValue(const TQvParameter* AParam, TQvCompareKind ACompareKind) const override;
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;

  /// The text without a copy.
  const vcl::String& Value() const noexcept { return FValue; }

 protected:
  vcl::String FValue;
};

/// The base of the memo classes (no class number of its own: it cannot be saved).
class TQvCustomMemoParameter : public TQvStringParameter {
  VCL_CLASS(TQvCustomMemoParameter, TQvStringParameter)
 public:
  using TQvStringParameter::TQvStringParameter;
  /// Rewinds AStream and reads it whole as UTF-16 text (size div 2 characters).
  void LoadDataFromStream(vcl::TStream& AStream);
  /// Rewinds AStream, writes the UTF-16 bytes of the text and cuts the stream there.
  void SaveDataToStream(vcl::TStream& AStream) const;
  /// The same over a file opened for reading / created. Raise the file stream's errors.
  void LoadDataFromFile(const vcl::String& AFileName);
  void SaveDataToFile(const vcl::String& AFileName) const;
};

class TQvMemoParameter : public TQvCustomMemoParameter {
  VCL_CLASS(TQvMemoParameter, TQvCustomMemoParameter)
 public:
  using TQvCustomMemoParameter::TQvCustomMemoParameter;
  TQvDataType DataType() const override { return dtMemo; }
};

class TQvFmtMemoParameter : public TQvCustomMemoParameter {
  VCL_CLASS(TQvFmtMemoParameter, TQvCustomMemoParameter)
 public:
  using TQvCustomMemoParameter::TQvCustomMemoParameter;
  TQvDataType DataType() const override { return dtFmtMemo; }
};

/// A 32-bit integer, which may hold a full 64-bit value (AsFullInt64) in memory; the stream gets
/// the low 32 bits. Writing AsInt64 outside the 32-bit range raises QvError 12200.
class TQvIntegerParameter : public TQvParameters {
  VCL_CLASS(TQvIntegerParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtInteger; }
  vcl::Integer DataSize() const override { return 4; }

  vcl::Currency AsCurrency() const override;
  vcl::TDateTime AsDateTime() const override;
  double AsFloat() const override;
  vcl::Integer AsInteger() const override { return static_cast<vcl::Integer>(FInt); }
  vcl::Int64 AsInt64() const override { return static_cast<vcl::Integer>(FInt); }
  vcl::String AsString() const override;
  vcl::Variant AsVariant() const override;
  vcl::String AsNormalizedString() const override { return AsString(); }
  void SetAsCurrency(const vcl::Currency& AValue) override;
  void SetAsDateTime(vcl::TDateTime AValue) override;
  void SetAsFloat(double AValue) override;
  void SetAsInteger(vcl::Integer AValue) override { SetInt(AValue); }
  void SetAsInt64(vcl::Int64 AValue) override;
  void SetAsString(const vcl::String& AValue) override;
  void SetAsVariant(const vcl::Variant& AValue) override;
  void SetAsNormalizedString(const vcl::String& AValue) override { SetAsString(AValue); }
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  void ClearData() override { SetInt(0); }
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;

  /// True while a full 64-bit value is held.
  bool IsFullInt64() const noexcept { return FIsFullInt64; }
  /// The stored 64-bit value (the 32-bit value sign-extended outside full mode).
  vcl::Int64 AsFullInt64() const noexcept { return FInt; }
  /// Stores a full 64-bit value and enters full mode; every other write leaves it.
  void SetAsFullInt64(vcl::Int64 AValue) noexcept {
    FInt = AValue;
    FIsFullInt64 = true;
  }

 protected:
  void SetInt(vcl::Integer AValue) noexcept {
    FInt = AValue;
    FIsFullInt64 = false;
  }
  vcl::Int64 FInt = 0;
  bool FIsFullInt64 = false;
};

/// An integer of type dtWord (any 32-bit value is accepted).
class TQvWordParameter : public TQvIntegerParameter {
  VCL_CLASS(TQvWordParameter, TQvIntegerParameter)
 public:
  using TQvIntegerParameter::TQvIntegerParameter;
  TQvDataType DataType() const override { return dtWord; }
};

/// An integer of type dtSmallint (any 32-bit value is accepted).
class TQvSmallIntParameter : public TQvIntegerParameter {
  VCL_CLASS(TQvSmallIntParameter, TQvIntegerParameter)
 public:
  using TQvIntegerParameter::TQvIntegerParameter;
  TQvDataType DataType() const override { return dtSmallint; }
};

/// A 64-bit integer. AsInteger of a value outside the 32-bit range raises QvError 12200.
class TQvInt64Parameter : public TQvParameters {
  VCL_CLASS(TQvInt64Parameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtInt64; }
  vcl::Integer DataSize() const override { return 8; }

  vcl::TDateTime AsDateTime() const override { return static_cast<double>(FValue); }
  double AsFloat() const override { return static_cast<double>(FValue); }
  vcl::Integer AsInteger() const override;
  vcl::Int64 AsInt64() const override { return FValue; }
  vcl::String AsString() const override;
  vcl::Variant AsVariant() const override { return vcl::Variant(FValue); }
  vcl::String AsNormalizedString() const override { return AsString(); }
  void SetAsDateTime(vcl::TDateTime AValue) override;
  void SetAsFloat(double AValue) override;
  void SetAsInteger(vcl::Integer AValue) override { FValue = AValue; }
  void SetAsInt64(vcl::Int64 AValue) override { FValue = AValue; }
  void SetAsString(const vcl::String& AValue) override;
  void SetAsVariant(const vcl::Variant& AValue) override;
  void SetAsNormalizedString(const vcl::String& AValue) override { SetAsString(AValue); }
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  void ClearData() override { FValue = 0; }
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;

 protected:
  vcl::Int64 FValue = 0;
};

/// A double.
class TQvFloatParameter : public TQvParameters {
  VCL_CLASS(TQvFloatParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtFloat; }
  vcl::Integer DataSize() const override { return 8; }

  vcl::Currency AsCurrency() const override;
  vcl::TDateTime AsDateTime() const override { return FValue; }
  double AsFloat() const override { return FValue; }
  vcl::Integer AsInteger() const override;
  vcl::String AsString() const override;
  vcl::Variant AsVariant() const override { return vcl::Variant(FValue); }
  vcl::String AsNormalizedString() const override;
  void SetAsCurrency(const vcl::Currency& AValue) override;
  void SetAsDateTime(vcl::TDateTime AValue) override { FValue = AValue; }
  void SetAsFloat(double AValue) override { FValue = AValue; }
  void SetAsInteger(vcl::Integer AValue) override { FValue = AValue; }
  void SetAsString(const vcl::String& AValue) override;
  void SetAsVariant(const vcl::Variant& AValue) override;
  void SetAsNormalizedString(const vcl::String& AValue) override;
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  void ClearData() override { FValue = 0; }
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;
  bool IsSameValue(const TQvParameter* AParam, TQvCompareKind ACompareKind) const override;

 protected:
  double FValue = 0;
};

/// A date and time (days since 1899-12-30, time as fraction); 0 is the null date and reads as "".
class TQvDateTimeParameter : public TQvParameters {
  VCL_CLASS(TQvDateTimeParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtDateTime; }
  vcl::Integer DataSize() const override { return 8; }

  vcl::TDateTime AsDateTime() const override { return FValue; }
  double AsFloat() const override { return FValue; }
  vcl::Integer AsInteger() const override;
  vcl::String AsString() const override;
  vcl::Variant AsVariant() const override;
  vcl::String AsNormalizedString() const override;
  void SetAsDateTime(vcl::TDateTime AValue) override { FValue = AValue; }
  void SetAsFloat(double AValue) override { FValue = AValue; }
  void SetAsInteger(vcl::Integer AValue) override { FValue = AValue; }
  void SetAsString(const vcl::String& AValue) override;
  void SetAsVariant(const vcl::Variant& AValue) override;
  void SetAsNormalizedString(const vcl::String& AValue) override;
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  void ClearData() override { FValue = 0; }
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;

 protected:
  double FValue = 0;
};

class TQvDateParameter : public TQvDateTimeParameter {
  VCL_CLASS(TQvDateParameter, TQvDateTimeParameter)
 public:
  using TQvDateTimeParameter::TQvDateTimeParameter;
  TQvDataType DataType() const override { return dtDate; }
};

class TQvTimeParameter : public TQvDateTimeParameter {
  VCL_CLASS(TQvTimeParameter, TQvDateTimeParameter)
 public:
  using TQvDateTimeParameter::TQvDateTimeParameter;
  TQvDataType DataType() const override { return dtTime; }
};

/// A currency amount (64-bit count of 1/10 000).
class TQvCurrencyParameter : public TQvParameters {
  VCL_CLASS(TQvCurrencyParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtCurrency; }
  vcl::Integer DataSize() const override { return 8; }

  vcl::Currency AsCurrency() const override { return FValue; }
  double AsFloat() const override { return FValue.ToDouble(); }
  vcl::Integer AsInteger() const override;
  vcl::String AsString() const override;
  vcl::Variant AsVariant() const override { return vcl::Variant::FromCurrency(FValue.Scaled()); }
  vcl::String AsNormalizedString() const override;
  void SetAsCurrency(const vcl::Currency& AValue) override { FValue = AValue; }
  void SetAsFloat(double AValue) override;
  void SetAsInteger(vcl::Integer AValue) override;
  void SetAsString(const vcl::String& AValue) override;
  void SetAsVariant(const vcl::Variant& AValue) override;
  void SetAsNormalizedString(const vcl::String& AValue) override;
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  void ClearData() override { FValue = vcl::Currency(); }
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;

 protected:
  vcl::Currency FValue;
};

/// A yes/no value; its text is "A" or "N".
class TQvBooleanParameter : public TQvParameters {
  VCL_CLASS(TQvBooleanParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtBoolean; }
  vcl::Integer DataSize() const override { return 1; }

  bool AsBoolean() const override { return FValue; }
  vcl::String AsString() const override { return FValue ? u"A" : u"N"; }
  vcl::Variant AsVariant() const override { return vcl::Variant(FValue); }
  vcl::String AsNormalizedString() const override { return AsString(); }
  void SetAsBoolean(bool AValue) override { FValue = AValue; }
  void SetAsString(const vcl::String& AValue) override;
  void SetAsVariant(const vcl::Variant& AValue) override;
  void SetAsNormalizedString(const vcl::String& AValue) override { SetAsString(AValue); }
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  void ClearData() override { FValue = false; }
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;

 protected:
  bool FValue = false;
};

/// A GUID; its text is the 26-character packed form.
class TQvGuidParameter : public TQvParameters {
  VCL_CLASS(TQvGuidParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtGuid; }
  vcl::Integer DataSize() const override { return 16; }

  vcl::TGUID AsGuid() const override { return FValue; }
  vcl::String AsString() const override;
  vcl::Variant AsVariant() const override;
  vcl::String AsNormalizedString() const override { return AsString(); }
  void SetAsGuid(const vcl::TGUID& AValue) override { FValue = AValue; }
  void SetAsString(const vcl::String& AValue) override;
  void SetAsVariant(const vcl::Variant& AValue) override;
  void SetAsNormalizedString(const vcl::String& AValue) override { SetAsString(AValue); }
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  void ClearData() override { FValue = vcl::TGUID(); }
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;

 protected:
  vcl::TGUID FValue;
};

/// A byte array. Its DataType is dtList (the descendants name theirs); SetData is ignored here and
/// taken by the bytes and var-bytes classes. AsString is the bytes read in code page 1250; AsHex and
/// AsNormalizedString upper-case hexadecimal.
class TQvRawParameter : public TQvParameters {
  VCL_CLASS(TQvRawParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  vcl::Integer DataSize() const override { return static_cast<vcl::Integer>(FValue.size()); }

  vcl::TBytes AsBytes() const override { return FValue; }
  vcl::String AsString() const override;
  vcl::String AsHex() const override;
  vcl::String AsNormalizedString() const override { return AsHex(); }
  vcl::Variant AsVariant() const override;
  void SetAsBytes(const vcl::TBytes& AValue) override { FValue = AValue; }
  void SetAsString(const vcl::String& AValue) override;
  void SetAsHex(const vcl::String& AValue) override;
  void SetAsNormalizedString(const vcl::String& AValue) override { SetAsHex(AValue); }
  void SetAsVariant(const vcl::Variant& AValue) override;
  void GetData(void* AData, vcl::Integer ASize) const override;
  void ClearData() override { FValue.clear(); }
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;

  /// Resizes the array; new bytes are 0. A negative size counts as 0.
  virtual void SetDataSize(vcl::Integer ASize);
  /// Rewinds AStream, sizes the array to the stream and reads it whole.
  void LoadDataFromStream(vcl::TStream& AStream);
  /// Rewinds AStream, writes the bytes and cuts the stream there.
  void SaveDataToStream(vcl::TStream& AStream) const;
  void LoadDataFromFile(const vcl::String& AFileName);
  void SaveDataToFile(const vcl::String& AFileName) const;

  /// The bytes without a copy.
  const vcl::TBytes& Bytes() const noexcept { return FValue; }

 protected:
  /// The array becomes the ASize bytes at AData (the raw class itself ignores SetData).
  void AssignData(const void* AData, vcl::Integer ASize);

  vcl::TBytes FValue;
};

class TQvBytesParameter : public TQvRawParameter {
  VCL_CLASS(TQvBytesParameter, TQvRawParameter)
 public:
  using TQvRawParameter::TQvRawParameter;
  TQvDataType DataType() const override { return dtBytes; }
  /// The array becomes the ASize bytes at AData.
  void SetData(const void* AData, vcl::Integer ASize) override { AssignData(AData, ASize); }
};

class TQvVarBytesParameter : public TQvRawParameter {
  VCL_CLASS(TQvVarBytesParameter, TQvRawParameter)
 public:
  using TQvRawParameter::TQvRawParameter;
  TQvDataType DataType() const override { return dtVarBytes; }
  /// The array becomes the ASize bytes at AData.
  void SetData(const void* AData, vcl::Integer ASize) override { AssignData(AData, ASize); }
};

class TQvTypedBinaryParameter : public TQvBytesParameter {
  VCL_CLASS(TQvTypedBinaryParameter, TQvBytesParameter)
 public:
  using TQvBytesParameter::TQvBytesParameter;
  TQvDataType DataType() const override { return dtTypedBinary; }
};

class TQvGraphicParameter : public TQvVarBytesParameter {
  VCL_CLASS(TQvGraphicParameter, TQvVarBytesParameter)
 public:
  using TQvVarBytesParameter::TQvVarBytesParameter;
  TQvDataType DataType() const override { return dtGraphic; }
};

class TQvCursorParameter : public TQvVarBytesParameter {
  VCL_CLASS(TQvCursorParameter, TQvVarBytesParameter)
 public:
  using TQvVarBytesParameter::TQvVarBytesParameter;
  TQvDataType DataType() const override { return dtCursor; }
};

/// A reference to an object the parameter does not own (never saved). AsString is its class name.
///
/// The reference is kept in a Variant: while the reference-counted object Variants are registered
/// (runtime/VariantARC.h), an ARC Variant whose object is expropriated, so that a script reading the
/// parameter sees the object without ever freeing it, and a component freed by its owner is
/// reported instead of being handed out; otherwise a 64-bit integer Variant holding the address.
class TQvObjectParameter : public TQvParameters {
  VCL_CLASS(TQvObjectParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtObject; }
  vcl::Integer DataSize() const override { return 8; }

  /// The stored Variant converted to a 64-bit integer, as an object reference (null for 0 or an
  /// empty Variant). A component that its owner freed meanwhile raises
  /// qrl::EVariantARCUseAfterInstanceRelease.
  vcl::TObject* AsObject() const override;
  /// Stores AValue (null allowed) as described above; the object is never freed by the parameter.
  void SetAsObject(vcl::TObject* AValue) override;
  vcl::String AsString() const override;
  /// The stored Variant.
  vcl::Variant AsVariant() const override;
  /// Replaces the stored Variant.
  void SetAsVariant(const vcl::Variant& AValue) override;
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  /// AsObject := nil; with reference-counted Variants on, then an empty Variant.
  void ClearData() override;
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;
  /// Same class only (else QvError 1301): reference, kind and name; members are left alone.
  void Assign(const TQvPersistent* ASource) override;
  bool IsSameValue(const TQvParameter* AParam, TQvCompareKind ACompareKind) const override;

 protected:
  void UpdateValueHash(vcl::THashBobJenkins& AHash) const override;
  /// The address held, without the use check (comparisons and hashing never raise).
  vcl::TObject* HeldObject() const noexcept;
  vcl::Variant FValue;
};

/// A counted interface reference (never saved). AsString is always "".
class TQvInterfaceParameter : public TQvParameters {
  VCL_CLASS(TQvInterfaceParameter, TQvParameters)
 public:
  using TQvParameters::TQvParameters;
  TQvDataType DataType() const override { return dtInterface; }
  vcl::Integer DataSize() const override { return 8; }

  vcl::IPtr<vcl::IInterface> AsInterface() const override { return FValue; }
  void SetAsInterface(const vcl::IPtr<vcl::IInterface>& AValue) override { FValue = AValue; }
  vcl::String AsString() const override { return vcl::String(); }
  void GetData(void* AData, vcl::Integer ASize) const override;
  void SetData(const void* AData, vcl::Integer ASize) override;
  void ClearData() override { FValue = nullptr; }
  void WriteDataOnly(TQvWriter& Writer) const override;
  void ReadDataOnly(TQvReader& Reader) override;
  /// Same class only (else QvError 1301): reference, kind and name; members are left alone.
  void Assign(const TQvPersistent* ASource) override;
  bool IsSameValue(const TQvParameter* AParam, TQvCompareKind ACompareKind) const override;

 protected:
  void UpdateValueHash(vcl::THashBobJenkins& AHash) const override;
  vcl::IPtr<vcl::IInterface> FValue;
};

// ---- unit functions ----

/// Clears AStrings and adds the AsString of every member of AParams. Both must be given
/// (EAssertionFailed); QvError 9 for a member without a text.
void ParametersToStrings(const TQvParameters* AParams, vcl::TStrings* AStrings);
/// For every line "name=value" (the "=" at position 2 or later) appends a string member named by the
/// name part holding the value of the first line of that name. Both must be given (EAssertionFailed).
void StringsToParameters(const vcl::TStrings* AStrings, TQvParameters* AParams);
/// False when A is nullptr, else A->IsSame(B, ckBasic).
bool SameParameters(const TQvParameters* A, const TQvParameters* B);
/// The text of a date, time or timestamp value as its parameter reads (TQvDateTimeParameter::AsString):
/// "" for the null date 0, the value as CFxDateTime::DateTimeToStr writes it otherwise.
vcl::String DateTimeValueText(vcl::TDateTime AValue);

/// Enters the parameter classes in the persistent-class registry under their class numbers, in the
/// order of the numbers' table (1, 2, 3, 4, 5, 6, 7, 26 ... 34, 66 ... 69, 61469, 61470). Runs once;
/// later calls do nothing until FinalizeParamsUnit.
void InitializeParamsUnit();
/// Takes the parameter classes out of the registry again.
void FinalizeParamsUnit();

/// Variant helpers of the parameter tree.
class CFxVariant {
 public:
  CFxVariant() = delete;
  /// Converts AVariant to the Variant type of ADataType first (unless dtUnknown), then reads AData
  /// by the Variant's type into it. False when a conversion fails or the type has no text form.
  static bool StrToVar(vcl::StringView AData, vcl::Variant& AVariant, TQvDataType ADataType);
  /// "[a,b]" for an array of Variants; else the Variant's text.
  static vcl::String VariantToString(const vcl::Variant& AVariant);
  /// Null for a non-array; else a new array from 0 of the elements after the first (its low bound).
  static vcl::Variant DeleteFirstFromArray(const vcl::Variant& AParams);
  /// An array whose element 0 is AValue, followed by the elements of AParams (or AParams itself when
  /// it is no array).
  static vcl::Variant InsertIntoArray(const vcl::Variant& AParams, const vcl::Variant& AValue);
};

}  // namespace core
