// The system's character-set converter: bytes of one encoding to bytes of another, by the
// encodings' names as the C library knows them ("CP1250", "UTF-16LE", "ISO-8859-2").
//
//   os::sys::CharsetConverter toUtf16("UTF-16LE", "CP1250");
//   std::string out;
//   const char* in = bytes.data();
//   size_t left = bytes.size();
//   if (toUtf16.IsOpen()) toUtf16.Convert(in, left, out);
#pragma once

#include <cstddef>
#include <string>

namespace os::sys {

class CharsetConverter {
 public:
  /// Why Convert stopped.
  enum class TStop {
    Done,           ///< all input converted
    Unconvertible,  ///< the next input is not valid in the source, or the target lacks it
    Incomplete,     ///< the input ends inside a character
  };

  /// A converter from the encoding `from` to `to`; IsOpen tells whether the system knows both.
  CharsetConverter(const char* ATo, const char* AFrom) noexcept;
  ~CharsetConverter();
  CharsetConverter(const CharsetConverter&) = delete;
  CharsetConverter& operator=(const CharsetConverter&) = delete;

  /// True when the system can convert between the two encodings.
  bool IsOpen() const noexcept;

  /// Converts from `in` (`inLeft` bytes) and appends the result to `out`, until all input is
  /// converted or a stop; `in` and `inLeft` then point past what was converted. Raises only
  /// std::bad_alloc.
  TStop Convert(const char*& AIn, size_t& AInLeft, std::string& AOut);

  /// Appends to `out` what returns a stateful target encoding to its initial state.
  void Reset(std::string& AOut);

 private:
  void* FHandle;
};

}  // namespace os::sys
