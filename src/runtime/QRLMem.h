// QRLMem: buffers of wide characters for code that hands raw character blocks to callers.
//
// Sizes are in characters of 2 bytes. A block comes from CharAllocMem or CharGetMem and goes back
// through CharFreeMem; whoever holds the pointer owns the block.
//
//   char16_t* p = nullptr;
//   QRLMem::CharGetMem(p, 10);
//   ...
//   QRLMem::CharFreeMem(p);
//   p = nullptr;
#pragma once

#include "base/Types.h"

namespace qrl {

class QRLMem {
 public:
  QRLMem() = delete;

  /// A zero-filled block for ASize characters; null for ASize <= 0. Raises EOutOfMemory.
  static void* CharAllocMem(vcl::NativeInt ASize);
  /// AP := an uninitialised block for ALength characters (null for ALength <= 0). Raises
  /// EOutOfMemory, AP unchanged.
  static void CharGetMem(char16_t*& AP, vcl::Integer ALength);
  /// Resizes the block to ALength characters keeping its content (AP may change); ALength <= 0 frees
  /// it and sets AP to null. Raises EOutOfMemory with the block unchanged.
  static void CharReallocMem(char16_t*& AP, vcl::Integer ALength);
  /// Frees the block (null is allowed). AP keeps its now invalid value; the caller clears it.
  static void CharFreeMem(char16_t*& AP);
  static void CharFreeMem(char16_t*& AP, vcl::Integer ALength);
};

}  // namespace qrl
