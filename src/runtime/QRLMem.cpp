// QRLMem: buffers of wide characters.
#include "runtime/QRLMem.h"

#include <cstdlib>
#include <limits>

#include "base/Exceptions.h"

namespace qrl {

namespace {

[[noreturn]] void OutOfMemory() { throw vcl::EOutOfMemory(u"Out of memory"); }

// Callers have already handled counts of zero or less, so the cast never sees a negative. The cap
// keeps the doubling from wrapping: 10 characters give 20 bytes.
size_t Bytes(int64_t AChars) {
  if (AChars > static_cast<int64_t>(std::numeric_limits<size_t>::max() / 4)) OutOfMemory();
  return static_cast<size_t>(AChars) * sizeof(char16_t);
}

}  // namespace

void* QRLMem::CharAllocMem(vcl::NativeInt ASize) {
  if (ASize <= 0) return nullptr;
  void* p = std::calloc(Bytes(ASize), 1);
  if (!p) OutOfMemory();
  return p;
}

// A block AP already points to is overwritten, not freed.
void QRLMem::CharGetMem(char16_t*& AP, vcl::Integer ALength) {
  if (ALength <= 0) {
    AP = nullptr;
    return;
  }
  void* p = std::malloc(Bytes(ALength));
  if (!p) OutOfMemory();
  AP = static_cast<char16_t*>(p);
}

void QRLMem::CharReallocMem(char16_t*& AP, vcl::Integer ALength) {
  // Handled before realloc, whose null result for size 0 would pass for a failure.
  if (ALength <= 0) {
    std::free(AP);
    AP = nullptr;
    return;
  }
  // Kept in p until checked, so on failure AP still holds the old block.
  void* p = std::realloc(AP, Bytes(ALength));
  if (!p) OutOfMemory();
  AP = static_cast<char16_t*>(p);
}

void QRLMem::CharFreeMem(char16_t*& AP) { std::free(AP); }

// The length is ignored; free needs only the pointer.
void QRLMem::CharFreeMem(char16_t*& AP, vcl::Integer) { std::free(AP); }

}  // namespace qrl
