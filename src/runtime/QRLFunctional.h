// Small value types in a functional style: callable references, a unit type, an optional value, an
// immutable vector over a shared array, a lazily computed value and a pair, with their static
// factory classes, and `Func::Debounce`, which limits how often a procedure runs.
//
// The types live in their own namespace, qrl::CoreTypes: their TPair and TArray (a shared array)
// differ from the collections' key/value TPair and plain TArray.
//
//   auto refresh = qrl::CoreTypes::Func::Debounce([] { Repaint(); }, 100);   // at most once per 100 ms
//   qrl::CoreTypes::TThunk<int> t = qrl::CoreTypes::Thunk::New<int>([] { return Expensive(); });
//   int v = t.Value();                                            // computed once, kept
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "base/Types.h"

namespace qrl::CoreTypes {

/// A procedure reference taking `Args` and returning nothing: TProcRef<>, TProcRef<T>,
/// TProcRef<T1, T2>. Copies of a reference made by `Func::Debounce` share its state.
template <class... Args>
using TProcRef = std::function<void(Args...)>;

namespace detail {
template <class... Ts>
struct FuncRefOf;
template <class R>
struct FuncRefOf<R> {
  using type = std::function<R()>;
};
template <class A, class R>
struct FuncRefOf<A, R> {
  using type = std::function<R(A)>;
};
}  // namespace detail

/// A function reference: TFuncRef<R> takes nothing, TFuncRef<A, R> takes an A; both return R.
template <class... Ts>
using TFuncRef = typename detail::FuncRefOf<Ts...>::type;

/// The result of an operation that returns nothing through a generic result channel.
/// All values are equal; none is less or greater than another.
struct TVoid {
  friend bool operator==(TVoid, TVoid) { return true; }
  friend bool operator!=(TVoid, TVoid) { return false; }
  friend bool operator<(TVoid, TVoid) { return false; }
  friend bool operator>(TVoid, TVoid) { return false; }
};

/// An optional value. When nothing, `fValue` still holds the filler it was created with.
template <class T>
struct TMaybe {
  bool FIsJust = false;
  T FValue{};

  /// fIsJust := not isNothing; fValue := value (also when nothing).
  static TMaybe Create(bool AIsNothing, T AValue) {
    TMaybe m;
    m.FIsJust = !AIsNothing;
    m.FValue = std::move(AValue);
    return m;
  }
  bool IsNothing() const { return !FIsJust; }
  bool IsJust() const { return FIsJust; }
};

/// The array a TVec is made over: shared, so a vector made with `Create` sees later changes to it.
template <class T>
using TArray = std::shared_ptr<std::vector<T>>;

/// An immutable vector over an array.
template <class T>
struct TVec {
  TArray<T> FItems;

  /// Keeps a reference to `items` (no copy): changes made through `items` show through the vector.
  static TVec Create(TArray<T> AItems) {
    TVec v;
    v.FItems = std::move(AItems);
    return v;
  }
  /// Copies the elements into a new array.
  static TVec FromArray(std::vector<T> AItems) {
    return Create(std::make_shared<std::vector<T>>(std::move(AItems)));
  }
  /// 0 for an empty or absent array.
  vcl::Integer Count() const { return FItems ? static_cast<vcl::Integer>(FItems->size()) : 0; }
  /// The element at `index`; the caller keeps it within 0..Count-1.
  typename std::vector<T>::const_reference Items(vcl::Integer AIndex) const {
    return (*FItems)[static_cast<size_t>(AIndex)];
  }

  /// Iteration over the elements (empty when there is no array).
  typename std::vector<T>::const_iterator begin() const { return Elements().begin(); }
  typename std::vector<T>::const_iterator end() const { return Elements().end(); }

 private:
  const std::vector<T>& Elements() const {
    static const std::vector<T> kEmpty;
    return FItems ? *FItems : kEmpty;
  }
};

/// A lazily computed value: the function runs on the first read of `Value` and its result is kept.
/// Each copy memoizes on its own.
template <class T>
struct TThunk {
  TFuncRef<T> FFunc;
  TMaybe<T> FValue;

  static TThunk Create(TFuncRef<T> AFunc) {
    TThunk t;
    t.FFunc = std::move(AFunc);
    return t;
  }
  /// Calls the function when no value is kept yet; an exception of the function propagates and
  /// leaves the value absent.
  const T& Value() {
    if (FValue.IsNothing()) FValue = TMaybe<T>::Create(false, FFunc());
    return FValue.FValue;
  }
};

template <class A, class B>
struct TPair {
  A FFirst{};
  B FSecond{};
  static TPair Create(A AFirst, B ASecond) { return TPair{std::move(AFirst), std::move(ASecond)}; }
};

class Maybe {
 public:
  Maybe() = delete;
  template <class T>
  static TMaybe<T> Just(T AValue) {
    return TMaybe<T>::Create(false, std::move(AValue));
  }
  template <class T>
  static TMaybe<T> Nothing() {
    return TMaybe<T>::Create(true, T{});
  }
};

class Pair {
 public:
  Pair() = delete;
  template <class A, class B>
  static TPair<A, B> New(A AFirst, B ASecond) {
    return TPair<A, B>::Create(std::move(AFirst), std::move(ASecond));
  }
};

class Thunk {
 public:
  Thunk() = delete;
  template <class T>
  static TThunk<T> New(TFuncRef<T> AFunc) {
    return TThunk<T>::Create(std::move(AFunc));
  }
};

/// A factory for two-way results; it has no operations in use.
class Either {
 public:
  Either() = delete;
};

class Vec {
 public:
  Vec() = delete;
  /// True when `pred` holds for every element (true for an empty vector); stops at the first miss.
  template <class T>
  static bool All(const TVec<T>& AVec, const TFuncRef<T, bool>& APred) {
    for (const T& item : AVec)
      if (!APred(item)) return false;
    return true;
  }
  /// True when `pred` holds for some element (false for an empty vector); stops at the first hit.
  template <class T>
  static bool Any(const TVec<T>& AVec, const TFuncRef<T, bool>& APred) {
    for (const T& item : AVec)
      if (APred(item)) return true;
    return false;
  }
  /// Every element is true (an empty vector gives true).
  static bool All(const TVec<bool>& AVec);
  /// Some element is true (an empty vector gives false).
  static bool Any(const TVec<bool>& AVec);
};

class Func {
 public:
  Func() = delete;
  /// A procedure that calls `proc` at most once per `interval` milliseconds. The interval counts
  /// from the creation of the result and then from the end of the last call that ran; a call within
  /// it is dropped, not postponed, and so is a call made while `proc` runs (from `proc` itself).
  /// When `proc` raises, the exception propagates and the next call runs again. Copies of the result share one time mark; one result is meant for one thread.
  static TProcRef<> Debounce(TProcRef<> AProc, vcl::Cardinal AInterval);
};

}  // namespace qrl::CoreTypes
