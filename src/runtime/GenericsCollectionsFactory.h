// Factories of the platform's generic collections: each class function creates one new, empty
// collection and returns it as its interface, the caller holding the only reference.
//
//   auto list = qrl::CFxCollectionsFactory<vcl::TGUID>::NewList();
//   auto dict = qrl::CFxDictionaryFactory<vcl::String, int>::New();
//
// NewStrings and NewThreadStrings are declared here and defined by the string-list unit, which
// declares IQvStrings<T> and IQvThreadStrings<T>; include it to use them.
#pragma once

#include "base/Interface.h"
#include "runtime/GenericsCollections.h"
#include "runtime/QvDictionary.h"
#include "runtime/QvList.h"
#include "runtime/QvThreadList.h"

namespace qrl {

template <class T>
struct IQvStrings;
template <class T>
struct IQvThreadStrings;

/// Lists of any element type.
template <class T>
class CFxCollectionsFactory {
 public:
  CFxCollectionsFactory() = delete;

  /// A new empty string list with a T per string (defined by the string-list unit).
  static vcl::IPtr<IQvStrings<T>> NewStrings();
  /// A new empty list.
  static vcl::IPtr<IQvList<T>> NewList() { return vcl::New<TQvList<T>>(); }
  /// A new empty thread-safe list with that duplicates policy.
  static vcl::IPtr<IQvThreadList<T>> NewThreadList(TDuplicates ADuplicates) {
    return vcl::New<TQvThreadList<T>>(ADuplicates);
  }
  /// A new empty thread-safe string list with that duplicates policy (defined by the string-list
  /// unit).
  static vcl::IPtr<IQvThreadStrings<T>> NewThreadStrings(TDuplicates ADuplicates);
};

/// Lists of instances of the class T.
template <class T>
class CFxObjectCollectionsFactory {
 public:
  CFxObjectCollectionsFactory() = delete;

  /// A new empty object list that deletes what it removes when AOwnsObjects is True.
  static vcl::IPtr<IQvObjectList<T>> NewObjectList(Boolean AOwnsObjects) {
    return vcl::New<TQvObjectList<T>>(AOwnsObjects);
  }
  /// A new empty thread-safe object list whose inner list owns its instances when AOwnsObjects.
  static vcl::IPtr<IQvThreadObjectList<T>> NewThreadObjectList(Boolean AOwnsObjects) {
    return vcl::New<TQvThreadObjectList<T>>(AOwnsObjects);
  }
};

/// Dictionaries.
template <class K, class V>
class CFxDictionaryFactory {
 public:
  CFxDictionaryFactory() = delete;

  /// A new empty dictionary with key comparer AComparer (null: the default rules for K) and room
  /// for ACapacity entries; a negative capacity raises "Argument out of range".
  static vcl::IPtr<IQvDictionary<K, V>> New(const vcl::IPtr<IEqualityComparer<K>>& AComparer = nullptr,
                                            Integer ACapacity = 0) {
    return vcl::New<TQvDictionary<K, V>>(AComparer, ACapacity);
  }
};

}  // namespace qrl
