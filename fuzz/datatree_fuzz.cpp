// Loads a data tree from untrusted bytes in its binary form. A tree that loads is saved, loaded again
// and saved again: the two saves must be byte-identical. Every value is also read as every type,
// which must never do more than raise the library's errors.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "base/Streams.h"
#include "data/DataTree.h"

namespace {

void ReadAll(const vcl::IPtr<data::IQvDataTreeNode>& ARoot) {
  // Iterative pre-order walk, so that a deep tree cannot exhaust the stack.
  vcl::IPtr<data::IQvDataTreeNode> n = ARoot;
  while (true) {
    try {
      (void)n->GetAsInteger();
      (void)n->GetAsInt64();
    } catch (const std::exception&) {  // floats outside the integer range
    }
    (void)n->GetAsFloat();
    (void)n->GetAsBoolean();
    (void)n->GetAsString();
    (void)n->GetAsData();
    (void)n->GetAsGUID();
    for (auto a = n->GetFirstAttribute(); a; a = a->GetNext()) {
      (void)a->GetAsString();
      (void)a->GetAsGUID();
    }
    if (auto c = n->GetFirstChild()) {
      n = c;
      continue;
    }
    while (true) {
      if (!n->GetParent()) return;  // back at the root
      if (auto next = n->GetNext()) {
        n = next;
        break;
      }
      n = n->GetParent();
    }
  }
}

vcl::TBytes Save(const vcl::IPtr<data::IQvDataTreeNode>& ATree) {
  vcl::TBytesStream out;
  ATree->SaveToStream(out);
  return out.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vcl::IPtr<data::IQvDataTreeNode> tree = data::NewDataTree();
  try {
    vcl::TBytesStream in(vcl::TBytes(data, data + size));
    tree->LoadFromStream(in);
  } catch (const std::exception&) {
    (void)Save(tree);  // what was read before the failure stays a sound tree
    return 0;
  }
  ReadAll(tree);
  const vcl::TBytes once = Save(tree);
  vcl::IPtr<data::IQvDataTreeNode> again = data::NewDataTree();
  vcl::TBytesStream in(once);
  again->LoadFromStream(in);
  if (in.Position() != static_cast<vcl::Int64>(once.size())) __builtin_trap();
  if (Save(again) != once) __builtin_trap();
  return 0;
}
