// Reads arbitrary bytes as an object stream: a tree of nodes carrying one value of every kind.
// Every input must end in a complete tree or in the platform's error, never in a crash, a leak or
// an allocation the input does not pay for.
#include <cstddef>
#include <cstdint>
#include <exception>

#include "core/HierarchicalPersistent.h"
#include "core/Persistent.h"
#include "runtime/QRLStream.h"

namespace {

class TFuzzNode : public core::TQvHierarchicalPersistent {
  VCL_CLASS(TFuzzNode, core::TQvHierarchicalPersistent)
 public:
  void ReadData(core::TQvReader& R) override {
    fText = R.ReadString();
    fInt = R.ReadInt64();
    fFloat = R.ReadFloat();
    fFlag = R.ReadBoolean();
    ReadMembers(R);
  }
  void WriteData(core::TQvWriter& W) const override {
    W.WriteString(fText);
    W.WriteInteger(fInt);
    W.WriteFloat(fFloat);
    W.WriteBoolean(fFlag);
    WriteMembers(W);
  }

 private:
  vcl::String fText;
  vcl::Int64 fInt = 0;
  double fFloat = 0;
  bool fFlag = false;
};

/// A class that is not hierarchical, to reach the member cast check.
class TFuzzLeaf : public core::TQvPersistent {
  VCL_CLASS(TFuzzLeaf, core::TQvPersistent)
};

void RegisterOnce() {
  static const bool done = [] {
    core::RegisterPersistentClass(1, TFuzzNode::StaticClass());
    core::RegisterPersistentClass(2, TFuzzLeaf::StaticClass());
    return true;
  }();
  (void)done;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RegisterOnce();
  const vcl::TBytes bytes(data, data + size);
  try {
    TFuzzNode root;
    root.LoadFromBytes(bytes);
    // what was read writes back and reads again to the same bytes
    const vcl::TBytes again = root.SaveToBytes();
    TFuzzNode copy;
    copy.LoadFromBytes(again);
    if (copy.SaveToBytes() != again) __builtin_trap();
  } catch (const std::exception&) {
    // QvError, EReadError, EInvalidCast: the documented failures
  }
  return 0;
}
