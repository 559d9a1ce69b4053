// The backend's forms of declared fields (base/Fields.h): the wire form, in which commands, messages
// and their records travel through IQvTCPWriter/IQvTCPReader, and the stream form, in which
// descriptors store themselves through the object writer and reader. A class declares its field
// table once and takes both forms from these templates:
//
//   class TCachedMsg : public TWireFields<TCachedMsg, TMsg>, public ICachedMsg { ... fKey ...
//     static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Key", &TCachedMsg::fKey));
//   };
//   class TQvPersistModuleDescriptor : public TStreamFields<TQvPersistModuleDescriptor, ...> { ...
//     static constexpr auto Fields = vcl::FieldList(TQvPersistCustomDescriptor::Fields,
//         vcl::Field(u"Code", &TQvPersistModuleDescriptor::fCode), ...);
//   };
//
// Each value type has its form in a traits class: TWireForm<T> with Write(IQvTCPWriter&, const V&) and
// Read(IQvTCPReader&, V&), TStreamForm<T> with Write(core::TQvWriter&, const V&) and
// Read(core::TQvReader&, V&). The primitives, lists, optional values and row buffers are here; the
// traits of a type owned by a unit (the command references, the enumerations, the bitmap list) stand
// beside that type. A type with a field table of its own (a record) travels as its fields in order.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "backend/TCPComm.h"
#include "base/Fields.h"
#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "base/Variant.h"
#include "core/Persistent.h"
#include "runtime/QRLFunctional.h"
#include "runtime/QvRc.h"

namespace core {
class TQvParameters;
}

namespace backend {

using qrl::CoreTypes::TMaybe;

// ---- value traits: declarations ----

/// The wire form of values of form T; specialised per form.
template <class T>
struct TWireForm;
/// The stream form of values of form T; specialised per form.
template <class T>
struct TStreamForm;

/// The stream form tag of a date: the date tag, then the 8-byte floating-point date.
struct TStreamDate {};

/// Writes AValue in the wire form Form; a value of a record is written field by field. AOwner is the
/// object whose fields are being written (for the error of a missing required value); may be null.
template <class Form, class V>
void WriteWireValue(IQvTCPWriter& AWriter, const V& AValue, const vcl::TObject* AOwner = nullptr);
/// Reads a value of the wire form Form into AValue; a record is read into a copy and replaces AValue
/// only when it was read whole.
template <class Form, class V>
void ReadWireValue(IQvTCPReader& AReader, V& AValue);

/// Raises TError "<owner's class> is written without its <field>" ("A record ..." without owner).
[[noreturn]] void RaiseMissingField(const vcl::TObject* AOwner, const char16_t* AField);

/// A reference that refers to nothing (a required field holding it cannot be written).
template <class V>
bool IsMissing(const V&) {
  return false;
}
template <class I>
bool IsMissing(const vcl::IPtr<I>& AValue) {
  return !AValue;
}
template <class B>
bool IsMissing(const vcl::IPtr<qrl::IRc<B>>& AValue) {
  return !AValue || !AValue->Get();
}

// ---- the wire form of the fields of an object ----

/// Writes the fields of ATable of AObject in order (transient ones skipped).
template <class O, class Table>
void WriteWireFields(IQvTCPWriter& AWriter, const O& AObject, const Table& ATable, const vcl::TObject* AOwner) {
  vcl::ForEachField(ATable, [&](const auto& AF) {
    if (AF.IsTransient) return;
    const auto& value = AObject.*(AF.Member);
    if (AF.IsRequired && IsMissing(value)) RaiseMissingField(AOwner, AF.Name);
    WriteWireValue<typename std::decay_t<decltype(AF)>::FormType>(AWriter, value, AOwner);
  });
}

/// Reads the fields of ATable into AObject in order (transient ones skipped).
template <class O, class Table>
void ReadWireFields(IQvTCPReader& AReader, O& AObject, const Table& ATable) {
  vcl::ForEachField(ATable, [&](const auto& AF) {
    if (AF.IsTransient) return;
    ReadWireValue<typename std::decay_t<decltype(AF)>::FormType>(AReader, AObject.*(AF.Member));
  });
}

/// Serialize and Deserialize of a command or message class Self (deriving from Base) from its field
/// table Self::Fields, which holds the inherited fields too.
template <class Self, class Base>
class TWireFields : public Base {
 public:
  using Base::Base;
  /// The fields in the order of the table. A required field without its value raises TError naming
  /// the class and the field.
  void Serialize(IQvTCPWriter& AWriter) override {
    WriteWireFields(AWriter, static_cast<const Self&>(*this), Self::Fields, this);
  }
  /// Reads the fields in the order of the table; the reader's errors pass on.
  void Deserialize(IQvTCPReader& AReader) override {
    ReadWireFields(AReader, static_cast<Self&>(*this), Self::Fields);
  }
};

/// A new object of class T (vcl::New) whose first fields are given AValues in table order.
template <class T, class... V>
vcl::IPtr<T> NewWithFields(V&&... AValues) {
  vcl::IPtr<T> obj = vcl::New<T>();
  vcl::AssignFields(*obj, T::Fields, std::forward<V>(AValues)...);
  return obj;
}

// ---- the wire forms of the primitives ----

template <>
struct TWireForm<int32_t> {
  static void Write(IQvTCPWriter& AWriter, int32_t AValue) { AWriter.WriteInteger(AValue); }
  static void Read(IQvTCPReader& AReader, int32_t& AValue) { AValue = AReader.ReadInteger(); }
};
template <>
struct TWireForm<int64_t> {
  static void Write(IQvTCPWriter& AWriter, int64_t AValue) { AWriter.WriteInt64(AValue); }
  static void Read(IQvTCPReader& AReader, int64_t& AValue) { AValue = AReader.ReadInt64(); }
};
template <>
struct TWireForm<bool> {
  static void Write(IQvTCPWriter& AWriter, bool AValue) { AWriter.WriteBoolean(AValue); }
  static void Read(IQvTCPReader& AReader, bool& AValue) { AValue = AReader.ReadBoolean(); }
};
template <>
struct TWireForm<double> {
  static void Write(IQvTCPWriter& AWriter, double AValue) { AWriter.WriteFloat(AValue); }
  static void Read(IQvTCPReader& AReader, double& AValue) { AValue = AReader.ReadFloat(); }
};
template <>
struct TWireForm<vcl::String> {
  static void Write(IQvTCPWriter& AWriter, const vcl::String& AValue) { AWriter.WriteString(AValue); }
  static void Read(IQvTCPReader& AReader, vcl::String& AValue) { AValue = AReader.ReadString(); }
};
template <>
struct TWireForm<vcl::TGUID> {
  static void Write(IQvTCPWriter& AWriter, const vcl::TGUID& AValue) { AWriter.WriteGuid(AValue); }
  static void Read(IQvTCPReader& AReader, vcl::TGUID& AValue) { AValue = AReader.ReadGuid(); }
};
template <>
struct TWireForm<vcl::Variant> {
  static void Write(IQvTCPWriter& AWriter, const vcl::Variant& AValue) { AWriter.WriteOleVariant(AValue); }
  static void Read(IQvTCPReader& AReader, vcl::Variant& AValue) { AValue = AReader.ReadOleVariant(); }
};

/// Reads an item count, refusing a negative one (EReadError).
int32_t ReadWireCount(IQvTCPReader& AReader);

/// The array form with an item writer and reader of one's own: Integer count, then the items in order.
struct TArrayHelper {
  template <class T, class F>
  static void Serialize(IQvTCPWriter& AWriter, F AWriteItem, const std::vector<T>& AItems) {
    AWriter.WriteInteger(static_cast<int32_t>(AItems.size()));
    for (const T& item : AItems) AWriteItem(AWriter, item);
  }
  /// Reads the count and the items; a negative count raises EReadError. Memory grows with the items
  /// actually read, never with the announced count alone.
  template <class T, class F>
  static std::vector<T> Deserialize(IQvTCPReader& AReader, F AReadItem) {
    const int32_t n = ReadCount(AReader);
    std::vector<T> items;
    items.reserve(static_cast<size_t>(std::min<int32_t>(n, 64)));
    for (int32_t i = 0; i < n; ++i) items.push_back(AReadItem(AReader));
    return items;
  }
  /// Reads an item count, refusing a negative one (EReadError).
  static int32_t ReadCount(IQvTCPReader& AReader) { return ReadWireCount(AReader); }
};

/// The optional form with an item writer and reader of one's own: Boolean present, then the value.
struct TMaybeHelper {
  template <class T, class F>
  static void Serialize(IQvTCPWriter& AWriter, F AWriteItem, const TMaybe<T>& AValue) {
    AWriter.WriteBoolean(AValue.IsJust());
    if (AValue.IsJust()) AWriteItem(AWriter, AValue.FValue);
  }
  template <class T, class F>
  static TMaybe<T> Deserialize(IQvTCPReader& AReader, F AReadItem) {
    if (!AReader.ReadBoolean()) return TMaybe<T>::Create(true, T{});
    return TMaybe<T>::Create(false, AReadItem(AReader));
  }
};

/// A list: the array form of the items' own forms.
template <class T>
struct TWireForm<std::vector<T>> {
  static void Write(IQvTCPWriter& AWriter, const std::vector<T>& AItems) {
    TArrayHelper::Serialize(AWriter, [](IQvTCPWriter& AW, const T& AItem) { WriteWireValue<T>(AW, AItem); }, AItems);
  }
  static void Read(IQvTCPReader& AReader, std::vector<T>& AItems) {
    AItems = TArrayHelper::Deserialize<T>(AReader, [](IQvTCPReader& AR) {
      T item{};
      ReadWireValue<T>(AR, item);
      return item;
    });
  }
};

/// An optional value: the optional form of the value's own form.
template <class T>
struct TWireForm<TMaybe<T>> {
  static void Write(IQvTCPWriter& AWriter, const TMaybe<T>& AValue) {
    TMaybeHelper::Serialize(AWriter, [](IQvTCPWriter& AW, const T& AV) { WriteWireValue<T>(AW, AV); }, AValue);
  }
  static void Read(IQvTCPReader& AReader, TMaybe<T>& AValue) {
    AValue = TMaybeHelper::Deserialize<T>(AReader, [](IQvTCPReader& AR) {
      T value{};
      ReadWireValue<T>(AR, value);
      return value;
    });
  }
};

/// A reference behind a presence flag: Boolean present, then the value when it refers to something;
/// read back as nothing when absent.
template <class Inner>
struct TWireForm<vcl::TOptionalForm<Inner>> {
  template <class V>
  static void Write(IQvTCPWriter& AWriter, const V& AValue) {
    const bool present = !IsMissing(AValue);
    AWriter.WriteBoolean(present);
    if (present) WriteWireValue<Inner>(AWriter, AValue);
  }
  template <class V>
  static void Read(IQvTCPReader& AReader, V& AValue) {
    AValue = V();
    if (AReader.ReadBoolean()) ReadWireValue<Inner>(AReader, AValue);
  }
};

/// A row buffer: the buffer's own form with its structure (NetSaveS); read into a new buffer.
template <class B>
struct TWireForm<vcl::IPtr<qrl::IRc<B>>> {
  static void Write(IQvTCPWriter& AWriter, const vcl::IPtr<qrl::IRc<B>>& AValue) { AValue->Get()->NetSaveS(AWriter); }
  static void Read(IQvTCPReader& AReader, vcl::IPtr<qrl::IRc<B>>& AValue) {
    vcl::IPtr<qrl::IRc<B>> buffer = qrl::TRc<B>::New(new B());
    buffer->Get()->NetLoad(AReader);
    AValue = std::move(buffer);
  }
};

template <class Form, class V>
void WriteWireValue(IQvTCPWriter& AWriter, const V& AValue, const vcl::TObject* AOwner) {
  if constexpr (vcl::HasFields<Form>)
    WriteWireFields(AWriter, AValue, Form::Fields, AOwner);
  else
    TWireForm<Form>::Write(AWriter, AValue);
}

template <class Form, class V>
void ReadWireValue(IQvTCPReader& AReader, V& AValue) {
  if constexpr (vcl::HasFields<Form>) {
    V record = AValue;  // what the form does not hold stays as it is
    ReadWireFields(AReader, record, Form::Fields);
    AValue = std::move(record);
  } else {
    TWireForm<Form>::Read(AReader, AValue);
  }
}

// ---- the stream form ----

template <>
struct TStreamForm<int32_t> {
  static void Write(core::TQvWriter& AWriter, int32_t AValue) { AWriter.WriteInteger(AValue); }
  static void Read(core::TQvReader& AReader, int32_t& AValue) { AValue = AReader.ReadInteger(); }
};
template <>
struct TStreamForm<bool> {
  static void Write(core::TQvWriter& AWriter, bool AValue) { AWriter.WriteBoolean(AValue); }
  static void Read(core::TQvReader& AReader, bool& AValue) { AValue = AReader.ReadBoolean(); }
};
template <>
struct TStreamForm<vcl::String> {
  static void Write(core::TQvWriter& AWriter, const vcl::String& AValue) { AWriter.WriteString(AValue); }
  static void Read(core::TQvReader& AReader, vcl::String& AValue) { AValue = AReader.ReadString(); }
};
/// A GUID as its 16 raw bytes, without a tag.
template <>
struct TStreamForm<vcl::TGUID> {
  static void Write(core::TQvWriter& AWriter, const vcl::TGUID& AValue) { AWriter.Write(&AValue, sizeof AValue); }
  static void Read(core::TQvReader& AReader, vcl::TGUID& AValue) {
    vcl::TGUID value{};
    AReader.Read(&value, sizeof value);
    AValue = value;
  }
};
template <>
struct TStreamForm<TStreamDate> {
  static void Write(core::TQvWriter& AWriter, vcl::TDateTime AValue);
  static void Read(core::TQvReader& AReader, vcl::TDateTime& AValue);
};
/// An owned parameter list as a nested object record; read into the list that is there.
template <>
struct TStreamForm<std::unique_ptr<core::TQvParameters>> {
  static void Write(core::TQvWriter& AWriter, const std::unique_ptr<core::TQvParameters>& AValue);
  static void Read(core::TQvReader& AReader, std::unique_ptr<core::TQvParameters>& AValue);
};

/// Writes the fields of ATable of AObject in order (transient ones skipped).
template <class O, class Table>
void WriteStreamFields(core::TQvWriter& AWriter, const O& AObject, const Table& ATable) {
  vcl::ForEachField(ATable, [&](const auto& AF) {
    if (!AF.IsTransient)
      TStreamForm<typename std::decay_t<decltype(AF)>::FormType>::Write(AWriter, AObject.*(AF.Member));
  });
}

/// Reads the fields of ATable that a stream of version AVersion holds; the others stay as they are.
template <class O, class Table>
void ReadStreamFields(core::TQvReader& AReader, O& AObject, const Table& ATable, vcl::Integer AVersion) {
  vcl::ForEachField(ATable, [&](const auto& AF) {
    if (!AF.IsTransient && AF.HeldBy(AVersion))
      TStreamForm<typename std::decay_t<decltype(AF)>::FormType>::Read(AReader, AObject.*(AF.Member));
  });
}

/// Gives a value back its initial state: numbers and enumerations AInitial, texts and lists empty,
/// owned lists and streams emptied in place, GUIDs and arrays of them null.
template <class V>
void ClearValue(V& AValue, vcl::Integer AInitial) {
  if constexpr (std::is_arithmetic_v<V> || std::is_enum_v<V>)
    AValue = static_cast<V>(AInitial);
  else if constexpr (requires { AValue.clear(); })
    AValue.clear();
  else if constexpr (requires { AValue->ClearMembers(); })
    AValue->ClearMembers();
  else if constexpr (requires { AValue->Clear(); })
    AValue->Clear();
  else if constexpr (requires { AValue.fill(typename V::value_type{}); })
    AValue.fill(typename V::value_type{});
  else
    AValue = V{};
}

/// ClearValue of every stream field of ATable (transient ones kept).
template <class O, class Table>
void ClearFields(O& AObject, const Table& ATable) {
  vcl::ForEachField(ATable, [&](const auto& AF) {
    if (!AF.IsTransient) ClearValue(AObject.*(AF.Member), AF.Initial);
  });
}

/// ReadFields, WriteFields and ClearData of a descriptor class Self (deriving from Base) from its field
/// table Self::Fields, which holds the inherited fields too. Base is a versioned descriptor that reads
/// the version before it calls ReadFields.
template <class Self, class Base>
class TStreamFields : public Base {
 public:
  using Base::Base;

 protected:
  void ReadFields(core::TQvReader& AReader) override {
    ReadStreamFields(AReader, static_cast<Self&>(*this), Self::Fields, this->ReadVersion());
  }
  void WriteFields(core::TQvWriter& AWriter) const override {
    WriteStreamFields(AWriter, static_cast<const Self&>(*this), Self::Fields);
  }
  void ClearData() override { ClearFields(static_cast<Self&>(*this), Self::Fields); }
};

}  // namespace backend
