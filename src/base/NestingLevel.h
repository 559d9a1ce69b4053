// One level of a reading or a calculation that nests with its input (a stored form holding stored
// forms, a list holding lists): the levels are counted per thread and per kind, and the one beyond
// the limit is refused with the caller's error instead of exhausting the stack.
//
//   struct TListLoads {};  // the kind: each type counts on its own
//   const vcl::TNestingLevel<TListLoads> level(256, [] { throw vcl::EListError(u"Nested too deep"); });
#pragma once

namespace vcl {

template <class TKind>
class TNestingLevel {
 public:
  /// One level deeper; beyond AMost levels ARefuse is called instead, which raises the caller's error.
  template <class TRefuse>
  TNestingLevel(int AMost, TRefuse&& ARefuse) {
    if (Depth() >= AMost) ARefuse();
    ++Depth();
  }
  ~TNestingLevel() { --Depth(); }
  TNestingLevel(const TNestingLevel&) = delete;
  TNestingLevel& operator=(const TNestingLevel&) = delete;

 private:
  static int& Depth() noexcept {
    thread_local int depth = 0;
    return depth;
  }
};

}  // namespace vcl
