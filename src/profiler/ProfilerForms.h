// The stored form of the profiler's objects, derived from their field tables (base/Fields.h): each
// field is written in the form of its value type, in table order, when the version being written or
// read holds it (Since).
//
//   static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Area", &TThing::fArea),
//                                                 vcl::Field(u"ThreadID", &TThing::fThreadID).Since(2));
//   WriteProfilerFields(stream, *this, DataVersion);
//
// Forms (little-endian): 32- and 64-bit integers as they are; a text in the UTF-8 string form
// (HelperTStream.h); a grouping as one byte, 0 to 2 on reading; an object reference as the object's
// own stored form (IQvProfilerStream), into the object already present when read.
#pragma once

#include "base/Fields.h"
#include "base/Streams.h"
#include "profiler/HelperTStream.h"
#include "profiler/Profiler.h"

namespace profiler {

template <class T>
struct TProfilerForm;

template <class T>
  requires(std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, int64_t>)
struct TProfilerForm<T> {
  static void Write(vcl::TStream& AStream, const T& AValue) { AStream.WriteBufferData(AValue); }
  static void Read(vcl::TStream& AStream, T& AValue) { AStream.ReadBufferData(AValue); }
};

template <>
struct TProfilerForm<vcl::String> {
  static void Write(vcl::TStream& AStream, const vcl::String& AValue) { TStreamHelper::WriteUTF8String(AStream, AValue); }
  static void Read(vcl::TStream& AStream, vcl::String& AValue) { AValue = TStreamHelper::ReadUTF8String(AStream); }
};

template <>
struct TProfilerForm<TQvOutputGroupBy> {
  static void Write(vcl::TStream& AStream, const TQvOutputGroupBy& AValue) {
    AStream.WriteBufferData(static_cast<uint8_t>(AValue));
  }
  /// Raises EProfiler "Data nejsou konzistentní." for a value outside the groupings.
  static void Read(vcl::TStream& AStream, TQvOutputGroupBy& AValue) {
    uint8_t value = 0;
    AStream.ReadBufferData(value);
    if (value > ogbArea) throw EProfiler(SDataNotConsistent);
    AValue = static_cast<TQvOutputGroupBy>(value);
  }
};

template <class I>
struct TProfilerForm<vcl::IPtr<I>> {
  static void Write(vcl::TStream& AStream, const vcl::IPtr<I>& AValue) {
    AValue.template As<IQvProfilerStream>()->WriteToStream(AStream);
  }
  static void Read(vcl::TStream& AStream, vcl::IPtr<I>& AValue) {
    AValue.template As<IQvProfilerStream>()->ReadFromStream(AStream);
  }
};

/// Writes the fields of AObject's table that version AVersion holds.
template <class C>
void WriteProfilerFields(vcl::TStream& AStream, C& AObject, vcl::Integer AVersion) {
  vcl::ForEachField(C::Fields, [&](const auto& AF) {
    using T = typename std::decay_t<decltype(AF)>::ValueType;
    if (AF.SinceVersion <= AVersion) TProfilerForm<T>::Write(AStream, AObject.*(AF.Member));
  });
}

/// Reads the fields of AObject's table that version AVersion holds; the others keep their values.
template <class C>
void ReadProfilerFields(vcl::TStream& AStream, C& AObject, vcl::Integer AVersion) {
  vcl::ForEachField(C::Fields, [&](const auto& AF) {
    using T = typename std::decay_t<decltype(AF)>::ValueType;
    if (AF.SinceVersion <= AVersion) TProfilerForm<T>::Read(AStream, AObject.*(AF.Member));
  });
}

}  // namespace profiler
