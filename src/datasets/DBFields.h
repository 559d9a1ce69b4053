// The field objects of the dataset layer: TField and its typed descendants, the ordered field list
// TFields, and the error class of the layer. A field reads and writes one column of its dataset's
// record buffer in its native value format (DataSize bytes, see each class) and converts between
// that format and the As* accessors; text for display and editing goes through GetText/SetText and
// the OnGetText/OnSetText handlers.
//
//   vcl::TField& f = ds.FieldByName(u"Amount");
//   f.SetAsFloat(12.5);                 // dataset in edit or insert state
//   f.DisplayText();                    // DisplayFormat applied
//   f.AsString(); f.IsNull();
//
// Native formats: ftString and ftFixedChar hold up to Size characters as UTF-8 and a terminating zero
// (StringFieldDataSize(Size) bytes: room for Size characters of any kind); ftGuid its 38 ASCII
// characters and a terminating zero (Size + 1 bytes); ftWideString UTF-16 code units and a terminating zero ((Size + 1) x 2); ftSmallint, ftWord
// and ftBoolean 2 bytes; ftInteger and ftAutoInc 4; ftLargeint 8; ftFloat and ftCurrency an 8-byte
// double; ftBCD and ftFMTBcd an 8-byte count of 1/10 000; ftDate the day number from 0001-01-01 as
// day 1 (4 bytes); ftTime the milliseconds of the day (4 bytes); ftDateTime and ftTimeStamp the
// milliseconds from 0001-01-01 00:00 less one day as an 8-byte double; ftBytes Size bytes; ftVarBytes
// a 2-byte length and Size bytes; ftVariant a live Variant object (see TVariantField). Blob fields
// have no bytes in the record: they are read and written through the dataset's CreateBlobStream.
#pragma once

#include <memory>
#include <vector>

#include "base/Alignment.h"
#include "base/Component.h"
#include "base/ComponentWatch.h"
#include "base/Events.h"
#include "base/Exceptions.h"
#include "base/Types.h"
#include "base/Variant.h"

namespace vcl {

VCL_DECLARE_EXCEPTION(EDatabaseError, Exception);

/// Raises EDatabaseError with AMessage, prefixed "<name>: " when AComponent has a name.
[[noreturn]] void DatabaseError(const String& AMessage, const TComponent* AComponent = nullptr);

/// The dataset field types; the ordinals are stored by callers and must not change.
enum TFieldType : Integer {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
  ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo,
  ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT,
  ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid,
  ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo
};

/// What a field shows: a column of the records, a value computed by OnCalcFields, a value looked up
/// in another dataset, a computed value the dataset stores itself, or an aggregate.
enum TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

/// True for the field types whose values live outside the record (read through blob streams).
bool IsBlobFieldType(TFieldType AType) noexcept;

class TDataSet;
class TField;
class TObjectField;
class TStream;
enum TDataSetState : Integer;

TField* CreateFieldOfType(TFieldType AType, TComponent* AOwner);

using TFieldNotifyEvent = TMethod<void(TField* Sender)>;
using TFieldGetTextEvent = TMethod<void(TField* Sender, String& Text, bool DisplayText)>;
using TFieldSetTextEvent = TMethod<void(TField* Sender, const String& Text)>;

/// One column of a dataset. A field belongs to at most one dataset (SetDataSet); reading needs an
/// active dataset with a current record, writing the edit, insert or another writable state.
/// The largest size a field takes: its native value (twice the size and more for wide text) must
/// still leave room in a record buffer.
inline constexpr Integer kMaxFieldSize = 0x10000000;

/// Raises EDatabaseError for a size a field of AFieldName cannot take (negative or above kMaxFieldSize).
void CheckFieldSize(Integer ASize, const String& AFieldName);

class TField : public TComponent {
  VCL_CLASS(TField, TComponent)
 public:
  explicit TField(TComponent* AOwner = nullptr);
  /// Leaves its dataset's field list.
  ~TField() override;

  /// The dataset whose records the field reads; assigning moves the field into that dataset's list
  /// (only while both datasets are closed: EDatabaseError otherwise).
  TDataSet* DataSet() const noexcept { return FDataSet; }
  /// Moves the field into ADataSet's list (null: none).
  void SetDataSet(TDataSet* ADataSet);

  /// The name that finds the field and binds it to its definition.
  const String& FieldName() const noexcept { return FFieldName; }
  /// Renames the field (only while its dataset is closed).
  void SetFieldName(const String& AName);
  /// The label shown for the field: DisplayLabel when set, else the field name; for a member of a
  /// structured field in a dataset with ObjectView, the member's own name (FieldName without the
  /// parent's "<parent>." prefix).
  String DisplayName() const;
  /// The structured field this field is a member of; null for a top-level field.
  TObjectField* ParentField() const noexcept { return FParentField; }
  /// The name that finds the field in its dataset: "Parent.Child" for a member of a structured
  /// field (the members' FieldName already carries the parent's name), else FieldName.
  const String& FullName() const noexcept { return FFieldName; }
  /// DisplayName.
  String DisplayLabel() const { return DisplayName(); }
  /// Sets the label (empty: the field name).
  void SetDisplayLabel(const String& AValue) { FDisplayLabel = AValue; }
  /// The value type.
  TFieldType DataType() const noexcept { return FDataType; }
  /// Where the value comes from.
  TFieldKind FieldKind() const noexcept { return FFieldKind; }
  /// Only while the dataset is closed.
  void SetFieldKind(TFieldKind AValue);
  /// True for a calculated field.
  bool Calculated() const noexcept { return FFieldKind == fkCalculated; }
  /// True for a lookup field.
  bool Lookup() const noexcept { return FFieldKind == fkLookup; }
  /// The declared size (characters of a text field, bytes of a byte field, 0 for fixed-size types).
  Integer Size() const noexcept { return FSize; }
  /// Only while the dataset is closed; a size outside 0..kMaxFieldSize raises EDatabaseError.
  void SetSize(Integer AValue);
  /// The bytes of the native value (0 for blob fields).
  virtual Integer DataSize() const { return 0; }
  /// True for fields whose value lives outside the record (blob streams).
  virtual bool IsBlob() const { return false; }
  /// The 1-based number of the bound definition; -1 for calculated and lookup fields, 0 unbound.
  Integer FieldNo() const noexcept { return FFieldNo; }
  /// Calculated and lookup fields: the offset of the value in the calculated area of a record
  /// buffer; blob fields: the blob's index among the dataset's blob fields.
  Integer Offset() const noexcept { return FOffset; }
  /// The position in the dataset's Fields; -1 without a dataset.
  Integer Index() const;
  /// Moves the field to position AValue of the dataset's Fields (clamped); the dataset's links hear
  /// a layout change. Nothing without a dataset.
  void SetIndex(Integer AValue);

  /// A read-only data field refuses writes in the edit states.
  bool ReadOnly() const noexcept { return FReadOnly; }
  /// Sets ReadOnly.
  void SetReadOnly(bool AValue) { FReadOnly = AValue; }
  /// A required data field must have a value when the record is posted.
  bool Required() const noexcept { return FRequired; }
  /// Sets Required.
  void SetRequired(bool AValue) { FRequired = AValue; }
  /// Whether controls show the field.
  bool Visible() const noexcept { return FVisible; }
  /// Sets Visible.
  void SetVisible(bool AValue) { FVisible = AValue; }
  /// Characters a control gives the field: the set width, else Size, else 10.
  Integer DisplayWidth() const;
  /// Sets the width (0: the default).
  void SetDisplayWidth(Integer AValue) { FDisplayWidth = AValue; }
  /// Where the controls that show the field place its text: numeric fields right, others left
  /// unless set.
  TAlignment Alignment() const noexcept { return FAlignment; }
  /// Sets Alignment.
  void SetAlignment(TAlignment AValue) noexcept { FAlignment = AValue; }
  /// The edit mask the field's editors type its text into (empty: none).
  const String& EditMask() const noexcept { return FEditMask; }
  /// Sets EditMask.
  void SetEditMask(const String& AValue) { FEditMask = AValue; }
  /// True when the field's value can be written now: not read-only, and the dataset can modify. The
  /// dataset numbers an ftAutoInc field itself, so a user can give it a value only as a key to search.
  bool CanModify() const;

  // Lookup fields: KeyFields of this dataset are matched with LookupKeyFields of LookupDataSet, and
  // the LookupResultField of the matching record is the value (null when none matches).
  /// The dataset a lookup field reads from; null once that dataset is freed (it may live elsewhere,
  /// on a data module freed before this field's form).
  TDataSet* LookupDataSet() const noexcept { return FLookupDataSet.Get(); }
  /// Sets LookupDataSet.
  void SetLookupDataSet(TDataSet* AValue);
  /// This dataset's fields (";"-separated) whose values are looked up.
  const String& KeyFields() const noexcept { return FKeyFields; }
  /// Sets KeyFields.
  void SetKeyFields(const String& AValue) { FKeyFields = AValue; }
  /// LookupDataSet's fields matched with KeyFields.
  const String& LookupKeyFields() const noexcept { return FLookupKeyFields; }
  /// Sets LookupKeyFields.
  void SetLookupKeyFields(const String& AValue) { FLookupKeyFields = AValue; }
  /// LookupDataSet's field that gives the value.
  const String& LookupResultField() const noexcept { return FLookupResultField; }
  /// Sets LookupResultField.
  void SetLookupResultField(const String& AValue) { FLookupResultField = AValue; }

  /// Copies the native value of the current record into Buffer (DataSize bytes) and returns true;
  /// false for a null value (Buffer untouched). A null Buffer only asks whether a value exists.
  bool GetData(void* Buffer) const;
  /// Stores the native value in Buffer (null: makes the value null) through the dataset.
  void SetData(const void* Buffer);
  /// True when the current record has no value in this field (or there is no current record).
  virtual bool IsNull() const;
  /// Whether AChar may be typed into the field: any character, unless the field's kind narrows
  /// it (numbers take only their own characters).
  virtual bool IsValidChar(Char AChar) const;
  /// Makes the value null.
  virtual void Clear() { SetData(nullptr); }

  /// Each reads the value converted to the kind asked for; a null value reads as "", 0, False, 0.0
  /// or no bytes. A conversion the field does not offer raises EDatabaseError "Cannot access field
  /// '<name>' as type <type>"; text that is no number raises EConvertError.
  String AsString() const { return GetAsString(); }
  Integer AsInteger() const { return GetAsInteger(); }
  Int64 AsLargeInt() const { return GetAsLargeInt(); }
  bool AsBoolean() const { return GetAsBoolean(); }
  double AsFloat() const { return GetAsFloat(); }
  /// Currency in units of 1/10 000.
  Int64 AsCurrency() const { return GetAsCurrency(); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  TBytes AsBytes() const { return GetAsBytes(); }
  /// The value as a Variant; Null for a null value.
  Variant AsVariant() const { return GetAsVariant(); }
  /// The value before the pending change (state dsOldValue), and the value being written (state
  /// dsNewValue), as Variants; what each state reads is the dataset's choice.
  Variant OldValue() const;
  Variant NewValue() const;

  /// Each stores the value converted to the field's kind (edit states only).
  void SetAsString(StringView AValue) { SetAsStringValue(String(AValue)); }
  void SetAsInteger(Integer AValue) { SetAsIntegerValue(AValue); }
  void SetAsLargeInt(Int64 AValue) { SetAsLargeIntValue(AValue); }
  void SetAsBoolean(bool AValue) { SetAsBooleanValue(AValue); }
  void SetAsFloat(double AValue) { SetAsFloatValue(AValue); }
  void SetAsCurrency(Int64 AUnits) { SetAsCurrencyValue(AUnits); }
  void SetAsDateTime(TDateTime AValue) { SetAsDateTimeValue(AValue); }
  void SetAsBytes(const TBytes& AValue) { SetAsBytesValue(AValue); }
  /// Null and Empty clear the value; other Variants are converted by their type.
  void SetAsVariant(const Variant& AValue) { SetAsVariantValue(AValue); }

  /// The text shown for the value: OnGetText with DisplayText true when assigned, else GetText.
  String DisplayText() const;
  /// The text for editing the value: OnGetText with DisplayText false when assigned, else GetText.
  String Text() const;
  /// Stores an edited text: OnSetText when assigned, else SetText.
  void SetTextValue(const String& AValue);

  /// Runs OnValidate for a new native value about to be stored (Buffer as for SetData). A Required
  /// data field receiving null raises EDatabaseError "Field '<name>' must have a value" (not here:
  /// that is the post's check).
  void Validate(const void* Buffer);
  /// Runs OnChange.
  void Change();
  /// Asks the data links to put the focus on the control that shows this field (deFocusControl).
  void FocusControl();
  /// Takes the field's value from a record being edited: called by the dataset while calculating
  /// lookup fields.
  void CalcLookupValue();

  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;
  TFieldGetTextEvent OnGetText;
  TFieldSetTextEvent OnSetText;

 protected:
  virtual String GetAsString() const;
  virtual Integer GetAsInteger() const;
  virtual Int64 GetAsLargeInt() const;
  virtual bool GetAsBoolean() const;
  virtual double GetAsFloat() const;
  virtual Int64 GetAsCurrency() const;
  virtual TDateTime GetAsDateTime() const;
  virtual TBytes GetAsBytes() const;
  virtual Variant GetAsVariant() const;
  virtual void SetAsStringValue(const String& AValue);
  virtual void SetAsIntegerValue(Integer AValue);
  virtual void SetAsLargeIntValue(Int64 AValue);
  virtual void SetAsBooleanValue(bool AValue);
  virtual void SetAsFloatValue(double AValue);
  virtual void SetAsCurrencyValue(Int64 AUnits);
  virtual void SetAsDateTimeValue(TDateTime AValue);
  virtual void SetAsBytesValue(const TBytes& AValue);
  virtual void SetAsVariantValue(const Variant& AValue);
  /// The text of the value for display (DisplayText true) or editing; here AsString.
  virtual void GetText(String& AText, bool ADisplayText) const;
  /// Stores an edited text; here SetAsString.
  virtual void SetText(const String& AText);

  /// Raises EDatabaseError "Cannot access field '<name>' as type <ATypeName>".
  [[noreturn]] void AccessError(const char16_t* ATypeName) const;
  /// Raises EDatabaseError "Invalid value for field '<name>'".
  [[noreturn]] void InvalidValue() const;
  void SetDataType(TFieldType AValue) { FDataType = AValue; }
  /// Native value into a local buffer; false for null.
  bool ReadNative(std::vector<Byte>& ABuffer) const;
  /// AsVariant read while the dataset is in the state AState.
  Variant ValueInState(TDataSetState AState) const;

 private:
  friend class TDataSet;
  friend class TFields;
  friend class TObjectField;
  friend TField* CreateFieldOfType(TFieldType AType, TComponent* AOwner);
  TDataSet* FDataSet = nullptr;
  TObjectField* FParentField = nullptr;
  const void* FValidateBuffer = nullptr;  // the value being validated, read by OnValidate
  bool FValidating = false;
  String FFieldName;
  String FDisplayLabel;
  String FEditMask;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  Integer FSize = 0;
  Integer FFieldNo = 0;
  Integer FOffset = 0;
  Integer FDisplayWidth = 0;
  TAlignment FAlignment = taLeftJustify;
  bool FReadOnly = false;
  bool FRequired = false;
  bool FVisible = true;
  TComponentWatch<TDataSet> FLookupDataSet;
  String FKeyFields;
  String FLookupKeyFields;
  String FLookupResultField;
};

/// The bytes of a ftString value of ASize characters: its UTF-8 and a terminating zero. A character
/// counts as String counts it (one UTF-16 unit; one outside the basic plane two); a unit takes at
/// most three UTF-8 bytes, a pair of them four.
constexpr Integer StringFieldDataSize(Integer ASize) noexcept { return ASize * 3 + 1; }

/// The whole numbers a field of AType holds: ftSmallint -32768..32767, ftWord 0..65535, ftLargeint
/// the 64-bit range, every other type the 32-bit range.
void IntegerFieldTypeRange(TFieldType AType, Int64& ALow, Int64& AHigh) noexcept;
/// Raises the database error of a number outside ALow..AHigh in AField: "<value> is not a valid value
/// for field '<display name>'. The allowed range is <low> to <high>".
[[noreturn]] void IntegerFieldRangeError(const TField& AField, Int64 AValue, Int64 ALow, Int64 AHigh);

/// Text of up to Size characters kept as UTF-8 (ftString, ftFixedChar); a longer text is cut after
/// Size characters, never inside one.
class TStringField : public TField {
  VCL_CLASS(TStringField, TField)
 public:
  explicit TStringField(TComponent* AOwner = nullptr);
  Integer DataSize() const override { return StringFieldDataSize(Size()); }

 protected:
  String GetAsString() const override;
  Integer GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  bool GetAsBoolean() const override;
  double GetAsFloat() const override;
  TDateTime GetAsDateTime() const override;
  Variant GetAsVariant() const override;
  void SetAsStringValue(const String& AValue) override;
  void SetAsIntegerValue(Integer AValue) override { SetAsStringValue(IntToText(AValue)); }
  void SetAsLargeIntValue(Int64 AValue) override { SetAsStringValue(IntToText(AValue)); }
  void SetAsBooleanValue(bool AValue) override { SetAsStringValue(AValue ? u"True" : u"False"); }
  void SetAsFloatValue(double AValue) override;
  static String IntToText(Int64 AValue);
};

/// UTF-16 text of up to Size characters (ftWideString, ftFixedWideChar).
class TWideStringField : public TStringField {
  VCL_CLASS(TWideStringField, TStringField)
 public:
  explicit TWideStringField(TComponent* AOwner = nullptr);
  Integer DataSize() const override { return (Size() + 1) * 2; }

 protected:
  String GetAsString() const override;
  void SetAsStringValue(const String& AValue) override;
};

/// A ftGuid text field of 38 characters ("{...}"), all of them ASCII: one byte each. It holds a
/// GUID in its registry form or nothing: empty text makes it null, and any other text that is no
/// GUID raises EConvertError "'<text>' is not a valid GUID value", the value kept as it was.
class TGuidField : public TStringField {
  VCL_CLASS(TGuidField, TStringField)
 public:
  explicit TGuidField(TComponent* AOwner = nullptr);
  Integer DataSize() const override { return Size() + 1; }

 protected:
  void SetAsStringValue(const String& AValue) override;
};

/// Any value as a Variant (ftVariant). Its native value is not a block of bytes but a live
/// vcl::Variant: GetData and SetData take a pointer to a Variant, which the dataset assigns and reads
/// as an object. A dataset therefore keeps such a field only when it says so
/// (TDataSet::KeepsVariantValues); any other refuses to open with it. Null and Empty store null;
/// every other Variant is kept as it is, the As* accessors converting it as the Variant converts.
class TVariantField : public TField {
  VCL_CLASS(TVariantField, TField)
 public:
  explicit TVariantField(TComponent* AOwner = nullptr);
  Integer DataSize() const override { return static_cast<Integer>(sizeof(Variant)); }

 protected:
  String GetAsString() const override;
  Integer GetAsInteger() const override { return GetAsVariant().AsInteger(); }
  Int64 GetAsLargeInt() const override { return GetAsVariant().AsInt64(); }
  bool GetAsBoolean() const override { return GetAsVariant().AsBoolean(); }
  double GetAsFloat() const override { return GetAsVariant().AsDouble(); }
  Int64 GetAsCurrency() const override { return GetAsVariant().AsCurrency(); }
  TDateTime GetAsDateTime() const override { return GetAsVariant().AsDateTime(); }
  Variant GetAsVariant() const override;
  void SetAsStringValue(const String& AValue) override { SetAsVariantValue(Variant(AValue)); }
  void SetAsIntegerValue(Integer AValue) override { SetAsVariantValue(Variant(AValue)); }
  void SetAsLargeIntValue(Int64 AValue) override { SetAsVariantValue(Variant(AValue)); }
  void SetAsBooleanValue(bool AValue) override { SetAsVariantValue(Variant(AValue)); }
  void SetAsFloatValue(double AValue) override { SetAsVariantValue(Variant(AValue)); }
  void SetAsDateTimeValue(TDateTime AValue) override { SetAsVariantValue(VarFromDateTime(AValue)); }
  void SetAsVariantValue(const Variant& AValue) override;
};

/// The numeric fields: DisplayFormat (FormatFloat patterns) for display text, EditFormat for edit text.
class TNumericField : public TField {
  VCL_CLASS(TNumericField, TField)
 public:
  /// Aligned right.
  explicit TNumericField(TComponent* AOwner = nullptr) : TField(AOwner) { SetAlignment(taRightJustify); }
  const String& DisplayFormat() const noexcept { return FDisplayFormat; }
  void SetDisplayFormat(const String& AValue) { FDisplayFormat = AValue; }
  const String& EditFormat() const noexcept { return FEditFormat; }
  void SetEditFormat(const String& AValue) { FEditFormat = AValue; }

 protected:
  void GetText(String& AText, bool ADisplayText) const override;

 private:
  String FDisplayFormat;
  String FEditFormat;
};

/// Integers of 2, 4 or 8 bytes (TSmallintField, TWordField, TIntegerField, TAutoIncField,
/// TLargeintField); MinValue/MaxValue (both 0: the type's range) bound what can be stored.
class TIntegerField : public TNumericField {
  VCL_CLASS(TIntegerField, TNumericField)
 public:
  /// The digits, + and -.
  bool IsValidChar(Char AChar) const override;
  explicit TIntegerField(TComponent* AOwner = nullptr);
  Integer DataSize() const override;
  Int64 MinValue() const noexcept { return FMinValue; }
  Int64 MaxValue() const noexcept { return FMaxValue; }
  void SetMinValue(Int64 AValue) { FMinValue = AValue; }
  void SetMaxValue(Int64 AValue) { FMaxValue = AValue; }

 protected:
  String GetAsString() const override;
  Integer GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  bool GetAsBoolean() const override { return GetAsLargeInt() != 0; }
  double GetAsFloat() const override { return static_cast<double>(GetAsLargeInt()); }
  Int64 GetAsCurrency() const override { return GetAsLargeInt() * 10000; }
  Variant GetAsVariant() const override;
  void SetAsStringValue(const String& AValue) override;
  void SetAsIntegerValue(Integer AValue) override { SetAsLargeIntValue(AValue); }
  void SetAsLargeIntValue(Int64 AValue) override;
  void SetAsBooleanValue(bool AValue) override { SetAsLargeIntValue(AValue ? 1 : 0); }
  void SetAsFloatValue(double AValue) override;
  void SetAsCurrencyValue(Int64 AUnits) override { SetAsLargeIntValue(AUnits / 10000); }

 private:
  Int64 FMinValue = 0;
  Int64 FMaxValue = 0;
};

class TSmallintField : public TIntegerField {
  VCL_CLASS(TSmallintField, TIntegerField)
 public:
  explicit TSmallintField(TComponent* AOwner = nullptr);
};
class TWordField : public TIntegerField {
  VCL_CLASS(TWordField, TIntegerField)
 public:
  explicit TWordField(TComponent* AOwner = nullptr);
};
class TAutoIncField : public TIntegerField {
  VCL_CLASS(TAutoIncField, TIntegerField)
 public:
  explicit TAutoIncField(TComponent* AOwner = nullptr);
};
class TLargeintField : public TIntegerField {
  VCL_CLASS(TLargeintField, TIntegerField)
 public:
  explicit TLargeintField(TComponent* AOwner = nullptr);
};

/// Doubles (ftFloat); with Currency set the display text defaults to the money format.
class TFloatField : public TNumericField {
  VCL_CLASS(TFloatField, TNumericField)
 public:
  /// The digits, + and -, the decimal separator, E and e.
  bool IsValidChar(Char AChar) const override;
  explicit TFloatField(TComponent* AOwner = nullptr);
  Integer DataSize() const override { return 8; }
  bool Currency() const noexcept { return FCurrency; }
  void SetCurrency(bool AValue) { FCurrency = AValue; }
  /// Significant digits of the general display format (15 by default).
  Integer Precision() const noexcept { return FPrecision; }
  void SetPrecision(Integer AValue) { FPrecision = AValue; }

 protected:
  String GetAsString() const override;
  Integer GetAsInteger() const override;
  Int64 GetAsLargeInt() const override;
  double GetAsFloat() const override;
  Int64 GetAsCurrency() const override;
  TDateTime GetAsDateTime() const override { return GetAsFloat(); }
  Variant GetAsVariant() const override;
  void SetAsStringValue(const String& AValue) override;
  void SetAsIntegerValue(Integer AValue) override { SetAsFloatValue(AValue); }
  void SetAsLargeIntValue(Int64 AValue) override { SetAsFloatValue(static_cast<double>(AValue)); }
  void SetAsFloatValue(double AValue) override;
  void SetAsCurrencyValue(Int64 AUnits) override { SetAsFloatValue(static_cast<double>(AUnits) / 10000); }
  void SetAsDateTimeValue(TDateTime AValue) override { SetAsFloatValue(AValue); }
  void GetText(String& AText, bool ADisplayText) const override;

 private:
  bool FCurrency = false;
  Integer FPrecision = 15;
};

/// ftCurrency: a TFloatField shown as money.
class TCurrencyField : public TFloatField {
  VCL_CLASS(TCurrencyField, TFloatField)
 public:
  explicit TCurrencyField(TComponent* AOwner = nullptr);
};

/// ftBCD and ftFMTBcd: exact decimals of four places, stored as a count of 1/10 000.
class TBCDField : public TNumericField {
  VCL_CLASS(TBCDField, TNumericField)
 public:
  /// The digits, + and -, the decimal separator, E and e.
  bool IsValidChar(Char AChar) const override;
  explicit TBCDField(TComponent* AOwner = nullptr);
  Integer DataSize() const override { return 8; }

 protected:
  String GetAsString() const override;
  Integer GetAsInteger() const override { return static_cast<Integer>(GetAsCurrency() / 10000); }
  Int64 GetAsLargeInt() const override { return GetAsCurrency() / 10000; }
  double GetAsFloat() const override { return static_cast<double>(GetAsCurrency()) / 10000; }
  Int64 GetAsCurrency() const override;
  Variant GetAsVariant() const override;
  void SetAsStringValue(const String& AValue) override;
  void SetAsIntegerValue(Integer AValue) override { SetAsCurrencyValue(Int64(AValue) * 10000); }
  void SetAsLargeIntValue(Int64 AValue) override { SetAsCurrencyValue(AValue * 10000); }
  void SetAsFloatValue(double AValue) override;
  void SetAsCurrencyValue(Int64 AUnits) override;
};

/// ftBoolean (2 bytes, 0 or 1); DisplayValues "<true text>;<false text>" gives the texts.
class TBooleanField : public TField {
  VCL_CLASS(TBooleanField, TField)
 public:
  explicit TBooleanField(TComponent* AOwner = nullptr);
  Integer DataSize() const override { return 2; }
  const String& DisplayValues() const noexcept { return FDisplayValues; }
  void SetDisplayValues(const String& AValue);

 protected:
  String GetAsString() const override;
  bool GetAsBoolean() const override;
  Integer GetAsInteger() const override { return GetAsBoolean() ? 1 : 0; }
  Int64 GetAsLargeInt() const override { return GetAsBoolean() ? 1 : 0; }
  double GetAsFloat() const override { return GetAsBoolean() ? 1 : 0; }
  Variant GetAsVariant() const override;
  void SetAsStringValue(const String& AValue) override;
  void SetAsBooleanValue(bool AValue) override;
  void SetAsIntegerValue(Integer AValue) override { SetAsBooleanValue(AValue != 0); }
  void SetAsLargeIntValue(Int64 AValue) override { SetAsBooleanValue(AValue != 0); }
  void SetAsFloatValue(double AValue) override { SetAsBooleanValue(AValue != 0); }

 private:
  String FDisplayValues;
  String FTrueText = u"True";
  String FFalseText = u"False";
};

/// ftDateTime and ftTimeStamp; TDateField (ftDate) and TTimeField (ftTime) keep only their part.
/// DisplayFormat (FormatDateTime patterns) gives the display text. Text is read as StrToDateTime (or
/// StrToDate, StrToTime) reads it, except that a run of digits is one number: "1.1.20205" is refused
/// like any other text that is no date and time, not taken as 1.1.2020 5:00.
class TDateTimeField : public TField {
  VCL_CLASS(TDateTimeField, TField)
 public:
  explicit TDateTimeField(TComponent* AOwner = nullptr);
  Integer DataSize() const override;
  const String& DisplayFormat() const noexcept { return FDisplayFormat; }
  void SetDisplayFormat(const String& AValue) { FDisplayFormat = AValue; }

 protected:
  String GetAsString() const override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  TDateTime GetAsDateTime() const override;
  Variant GetAsVariant() const override;
  void SetAsStringValue(const String& AValue) override;
  void SetAsFloatValue(double AValue) override { SetAsDateTimeValue(AValue); }
  void SetAsDateTimeValue(TDateTime AValue) override;
  void GetText(String& AText, bool ADisplayText) const override;

 private:
  String FDisplayFormat;
};

class TDateField : public TDateTimeField {
  VCL_CLASS(TDateField, TDateTimeField)
 public:
  explicit TDateField(TComponent* AOwner = nullptr);
};
class TTimeField : public TDateTimeField {
  VCL_CLASS(TTimeField, TDateTimeField)
 public:
  explicit TTimeField(TComponent* AOwner = nullptr);
};

/// ftBytes (Size bytes, always all of them) and ftVarBytes (up to Size bytes). The text form has a
/// character (U+0000 to U+00FF) for each byte; longer text, or text with another character, raises
/// EDatabaseError "'<text>' is not a valid value for field '<display name>'. <why>" and keeps the value.
class TBytesField : public TField {
  VCL_CLASS(TBytesField, TField)
 public:
  explicit TBytesField(TComponent* AOwner = nullptr);
  Integer DataSize() const override;

 protected:
  String GetAsString() const override;
  TBytes GetAsBytes() const override;
  Variant GetAsVariant() const override;
  void SetAsStringValue(const String& AValue) override;
  void SetAsBytesValue(const TBytes& AValue) override;
};
class TVarBytesField : public TBytesField {
  VCL_CLASS(TVarBytesField, TBytesField)
 public:
  explicit TVarBytesField(TComponent* AOwner = nullptr);
};

/// Binary values of any length outside the record (ftBlob, ftGraphic, ftTypedBinary, ...). The value
/// is null when it has no bytes.
class TBlobField : public TField {
  VCL_CLASS(TBlobField, TField)
 public:
  explicit TBlobField(TComponent* AOwner = nullptr);
  bool IsBlob() const override { return true; }
  bool IsNull() const override;
  void Clear() override;
  /// The value's bytes written into AStream at its position.
  void SaveToStream(TStream& AStream) const;
  /// Replaces the value with the rest of AStream from its position.
  void LoadFromStream(TStream& AStream);
  /// The size of the value in bytes.
  Int64 BlobSize() const;

 protected:
  String GetAsString() const override;
  TBytes GetAsBytes() const override;
  Variant GetAsVariant() const override;
  void SetAsStringValue(const String& AValue) override;
  void SetAsBytesValue(const TBytes& AValue) override;
  void GetText(String& AText, bool ADisplayText) const override;
};

/// ftMemo, ftFmtMemo, ftOraClob: text kept as UTF-8 bytes. The display text is "(MEMO)", the edit
/// text the value.
class TMemoField : public TBlobField {
  VCL_CLASS(TMemoField, TBlobField)
 public:
  explicit TMemoField(TComponent* AOwner = nullptr);

 protected:
  String GetAsString() const override;
  Variant GetAsVariant() const override { return IsNull() ? Null() : Variant(GetAsString()); }
  void SetAsStringValue(const String& AValue) override;
  void GetText(String& AText, bool ADisplayText) const override;
};

/// ftWideMemo: text kept as UTF-16LE bytes.
class TWideMemoField : public TMemoField {
  VCL_CLASS(TWideMemoField, TMemoField)
 public:
  explicit TWideMemoField(TComponent* AOwner = nullptr);

 protected:
  String GetAsString() const override;
  void SetAsStringValue(const String& AValue) override;
};

/// ftGraphic: a picture's bytes.
class TGraphicField : public TBlobField {
  VCL_CLASS(TGraphicField, TBlobField)
 public:
  explicit TGraphicField(TComponent* AOwner = nullptr);
};

/// ftDataSet: a field whose value is a dataset of its own (NestedDataSet), shown by a control of
/// its own. The nested dataset ties itself to the field (TDataSet::SetDataSetField) and hears each
/// move of the field's dataset as deParentScroll. The record holds no value of it: it reads null;
/// the display text is "(DATASET)".
class TDataSetField : public TField {
  VCL_CLASS(TDataSetField, TField)
 public:
  explicit TDataSetField(TComponent* AOwner = nullptr);
  /// Unties the nested dataset.
  ~TDataSetField() override;
  /// The dataset the field shows; nullptr while none is tied to it.
  TDataSet* NestedDataSet() const noexcept { return FNestedDataSet; }

 protected:
  void GetText(String& AText, bool ADisplayText) const override;

 private:
  friend class TDataSet;
  TDataSet* FNestedDataSet = nullptr;
};

/// A field made of member fields (its child fields). The members are fields of the dataset of
/// their own, named "<parent>.<member>", listed after their parent; this field keeps no value of
/// its own in the record and is null when every member is.
class TObjectField : public TField {
  VCL_CLASS(TObjectField, TField)
 public:
  explicit TObjectField(TComponent* AOwner = nullptr);
  /// Releases the members (they stay fields of the dataset, without parent).
  ~TObjectField() override;
  /// The members, in definition order.
  Integer FieldCount() const noexcept { return static_cast<Integer>(FFields.size()); }
  /// Raises EListError "List index out of bounds (<i>)" outside.
  TField* Fields(Integer AIndex) const;
  /// Makes AField a member (at the end); it leaves an earlier parent.
  void AddField(TField* AField);
  bool IsNull() const override;

 protected:
  /// "(<type name>)" ("(ADT)" for a structured field).
  void GetText(String& AText, bool ADisplayText) const override;

 private:
  friend class TField;
  std::vector<TField*> FFields;  // not owned
};

/// ftADT: a structured field (an object of named members).
class TADTField : public TObjectField {
  VCL_CLASS(TADTField, TObjectField)
 public:
  explicit TADTField(TComponent* AOwner = nullptr);
};

/// A new field object of the class that serves AType, or nullptr for a type without field class.
TField* CreateFieldOfType(TFieldType AType, TComponent* AOwner);

/// The fields of a dataset in their order. The list does not own the fields: a field is owned by its
/// owner component (the dataset for the fields it makes itself).
class TFields {
 public:
  explicit TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
  Integer Count() const noexcept { return static_cast<Integer>(FList.size()); }
  /// Raises EListError "List index out of bounds (<i>)" outside.
  TField* Fields(Integer AIndex) const;
  TField* operator[](Integer AIndex) const { return Fields(AIndex); }
  /// The field of that name (ASCII case ignored), or nullptr.
  TField* FindField(StringView AName) const;
  /// As FindField; EDatabaseError "Field '<name>' not found" when absent.
  TField* FieldByName(StringView AName) const;
  /// The field bound to definition number AFieldNo, or nullptr.
  TField* FieldByNumber(Integer AFieldNo) const;
  Integer IndexOf(const TField* AField) const;
  /// Appends AField; a name already in the list raises EDatabaseError "Duplicate field name '<n>'".
  void Add(TField* AField);
  void Remove(TField* AField);
  void Clear() { FList.clear(); }
  /// Moves AField to position ANewIndex.
  void SetFieldIndex(TField* AField, Integer ANewIndex);
  auto begin() const { return FList.begin(); }
  auto end() const { return FList.end(); }

 private:
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

}  // namespace vcl
