// Basic types of the class-library substitute: the names the platform's code is written against.
//
//   vcl::String     UTF-16 text, 1-based positions in the string routines, 0 = not found
//   vcl::Integer... the fixed-width integers of the class library
//   vcl::TDateTime  days since 1899-12-30 in the integer part, time of day in the fraction; 0 = no date
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

using Char = char16_t;
using String = std::u16string;
using StringView = std::u16string_view;

using Integer = int32_t;
using Cardinal = uint32_t;
using Int64 = int64_t;
using UInt64 = uint64_t;
using Byte = uint8_t;
using Word = uint16_t;
using LongWord = uint32_t;
using ShortInt = int8_t;
using SmallInt = int16_t;
using NativeInt = intptr_t;
using NativeUInt = uintptr_t;
using Boolean = bool;
using Double = double;
using Extended = double;  // the 80-bit stream form is encoded by hand where it is stored

using TDateTime = double;
using TDate = double;
using TTime = double;
using TBytes = std::vector<uint8_t>;

/// How sorted lists and collections treat an item equal to one they hold.
enum TDuplicates { dupIgnore, dupAccept, dupError };

}  // namespace vcl
