// The list of method statistics that an output, or a statistic's children, keep: it finds a
// statistic by key or hash, keeps one view of all threads ("All thread") and one per thread
// ("Thread_<id>"), sorts the selected view by any column, and stores itself.
//
//   auto list = TQvMethodsCollection::New(output, true);
//   list.As<IQvMethodsListInternals>()->Add(stat);
//   list->SortBy(sfNumberOfCalls);      // most-called first; again: least-called first
#pragma once

#include <map>
#include <unordered_map>
#include <vector>

#include "profiler/Profiler.h"
#include "runtime/QvDisposable.h"

namespace profiler {

class TQvMethodsCollection : public vcl::TInterfacedObject,
                             public IQvProfilerStream,
                             public IQvMethodsListInternals,
                             public IQvMethodsList,
                             public qrl::IQvDisposable {
  VCL_CLASS(TQvMethodsCollection, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProfilerStream, IQvMethodsListInternals, IQvMethodsList,
                 qrl::IQvDisposable)
 public:
  static constexpr TQvProfilerDataVersion DataVersion = 1;
  static constexpr const vcl::Char* AllThreadKey = u"All thread";

  /// An empty list with the view "All thread" selected and no sort. AOwner (an output, null
  /// allowed) creates the statistics read from a stored form; ACanDisposeMethods makes Dispose
  /// dispose the statistics as well.
  TQvMethodsCollection(const vcl::IPtr<IQvProfilerOutput>& AOwner, bool ACanDisposeMethods);
  static vcl::IPtr<IQvMethodsList> New(const vcl::IPtr<IQvProfilerOutput>& AOwner, bool ACanDisposeMethods);
  ~TQvMethodsCollection() override;

  void Add(const vcl::IPtr<IQvMethodStatistics>& AItem) override;
  vcl::IPtr<IQvMethodStatistics> Find(uint32_t AHash) override;
  vcl::IPtr<IQvMethodStatistics> FindKey(const vcl::String& AKey) override;

  int32_t GetCount() override;
  /// Raises EListError for a position outside the selected view.
  vcl::IPtr<IQvMethodStatistics> GetItem(int32_t AIndex) override;
  void SortBy(TQvSortField AField) override;
  void SetSort(uint16_t ASort) override;
  uint16_t GetSort() override { return static_cast<uint16_t>(FSortField | (FSortOrder << 8)); }
  /// Raises EListError for an index outside GetKeys.
  void SetSelectKeys(int32_t AIndex) override;
  int32_t GetSelectKeys() override { return FSelectKeys; }
  std::vector<vcl::String> GetKeys() override;

  /// Disposes the statistics when it owns them, then empties the list and drops the owner.
  void Dispose() override;

  /// Version 1, the number of all statistics, then each statistic's stored form.
  void WriteToStream(vcl::TStream& AStream) override;
  /// Reads statistics through the owner's NewMethodStatistics and adds them. Raises EReadError
  /// when the count exceeds what the remaining bytes can hold, EProfiler for a list without an
  /// owner or with two statistics of one key.
  void ReadFromStream(vcl::TStream& AStream) override;

 private:
  void AddToView(const vcl::String& AKey, int32_t AIndex);
  std::vector<int32_t>* SelectedView();
  void Sort();
  int32_t Compare(int32_t ALeft, int32_t ARight);

  std::vector<vcl::IPtr<IQvMethodStatistics>> FMethods;
  std::map<vcl::String, std::vector<int32_t>> FKeys;
  int32_t FSelectKeys = 0;
  std::unordered_map<uint32_t, int32_t> FHashList;  // the first statistic of each hash
  std::unordered_map<vcl::String, int32_t> FKeyList;
  TQvSortOrder FSortOrder = soAscending;
  TQvSortField FSortField = sfUnknown;
  vcl::IPtr<IQvProfilerOutputExport> FOwner;
  bool FCanDisposeMethods;
};

}  // namespace profiler
