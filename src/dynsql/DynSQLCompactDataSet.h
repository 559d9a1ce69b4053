// The compact dataset whose rows come from a dynamic SQL: it keeps the dataset factory that hands out
// the dynamic SQL and sorts through it. A sort request is expressed by setting the dynamic SQL's
// order links (the ORDER BY of the next query carries it) and the dataset's OnAfterSort handler
// then reads the rows again; a sort on one field that a class key sorts by, while the dynamic SQL is
// sorted by object key or prefers that, goes through the keys sorter instead.
//
//   TQvDynSQLCompactDataSet ds(owner, &factory);
//   ds.OnAfterSort = vcl::TNotifyEvent(&form, &TForm::Requery);
//   ds.SortByField(u"FirmName", cmpl::dssDescending);   // the link of "FirmName": okDescending, order 0
//
// The sorter needs, while it works, a dynamic SQL from the factory with a dataset named "MAIN" whose
// data pointer holds that dataset's description (TQvDynamicSQLDatasetDesc).
#pragma once

#include "business/BusinessKeys.h"
#include "cmpl/DataSetSorter.h"
#include "dynsql/DynamicSQLDataSetFactory.h"
#include "dynsql/DynamicSQLDescriptors.h"
#include "dynsql/QvKeysSorter.h"
#include "dynsql/QvPackageDataSet.h"
#include "vcl/Events.h"

namespace dynsql {

class TQvDynSQLCompactDataSet : public TQvCompactDataSet {
  VCL_CLASS(TQvDynSQLCompactDataSet, TQvCompactDataSet)
 public:
  /// The sorter over the dynamic SQL's order links.
  class TQvSorter : public cmpl::TQRLCustomDataSetSorter {
    VCL_CLASS(TQvSorter, cmpl::TQRLCustomDataSetSorter)
   public:
    explicit TQvSorter(TQvDynSQLCompactDataSet* ADataSet);

    /// Whether a class key sorts by AKeyDesc: it is meant for searching and the MAIN dataset's
    /// description has a field of the key's name (letter case ignored).
    bool AcceptKey(const business::TQvBusinessKeyDescRecord& AKeyDesc);
    /// The order of the dynamic SQL as a crate: one entry per used order link in list order, named by
    /// its temporary sort field name (its ID when that is empty).
    vcl::IPtr<cmpl::IQRLFieldsSortCrate> GetCurrentSorting();

   protected:
    /// Sorting by object key when it is wanted and possible (one entry that a class key sorts);
    /// otherwise the order links: every link reset, then per entry in turn its link gets the
    /// direction, the entry's place and the entry's name. False at the first entry without a link
    /// (the links set before stay set).
    bool DoSortData(const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ADataCrate) override;
    /// True when a class key sorts by AFieldName or an order link matches it.
    bool DoCanSortField(const vcl::String& AFieldName) override;
    void DoActualizeSortingInfo() override { RefreshSortingItems(GetCurrentSorting()); }
    /// Names the sort key of the dynamic SQL when it is sorted by object key; then the dataset's
    /// OnAfterSort with the dataset as Sender.
    void DoAfterSort() override;

    /// The keys sorter's part, through the package dataset's sorter by business keys: whether a
    /// class key of the dataset sorts by AFieldName, sorting by it, and the name of the key of a
    /// field.
    virtual bool CanSortFieldByKey(const vcl::String& AFieldName);
    virtual bool SortByKey(const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ADataCrate);
    virtual vcl::String KeyNameOfField(const vcl::String& AFieldName);

   private:
    vcl::IPtr<IQvDynamicSQL> GetDynSQL() const;
    void ResetOrders(IQvDynamicSQL& ADynSQL);
    bool SameOrderField(const vcl::String& AFieldName, const vcl::String& AOrderID) const;
    vcl::IPtr<IQvOrderLink> FindOrder(IQvDynamicSQL& ADynSQL, const vcl::String& AFieldName) const;
    bool CanSortByObjectKey(IQvDynamicSQL& ADynSQL, const vcl::String& AFieldName);
    TQvDynamicSQLDatasetDesc* MainDescription() const;

    TQvDynSQLCompactDataSet* fDataSet;  // not owned
  };

  /// ADatasetFactory is not owned and must outlive the dataset.
  TQvDynSQLCompactDataSet(vcl::TComponent* AOwner, TQvDynamicSQLDataSetFactory* ADatasetFactory);

  TQvDynamicSQLDataSetFactory* DatasetFactory() const noexcept { return fDatasetFactory; }
  /// The factory's dynamic SQL; nullptr when it has none to give.
  vcl::IPtr<IQvDynamicSQL> DynSQL() const { return fDatasetFactory ? fDatasetFactory->DynSQL() : nullptr; }

  /// Sorting as data grids ask for it, through the sorter.
  bool SortData(const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ACrate) { return fSorter->SortData(ACrate); }
  bool SortByField(const vcl::String& AFieldName, cmpl::TQRLDatasetSorting ASorting) {
    return fSorter->SortByField(AFieldName, ASorting);
  }
  /// False while the dataset has no business class; else the sorter's answer.
  bool CanSortField(const vcl::String& AFieldName);
  const vcl::IPtr<TQvSorter>& Sorter() const noexcept { return fSorter; }
  /// Runs after a sort that went through (the engine's query is to be read again).
  vcl::TNotifyEvent OnAfterSort;

 protected:
  /// A new TQvSorter for the dataset (the sorter over the dynamic SQL's order links; the package
  /// dataset's own sorter by business keys stays, and this one asks it).
  virtual vcl::IPtr<TQvSorter> CreateDynSQLSorter();

 private:
  TQvDynamicSQLDataSetFactory* fDatasetFactory;
  vcl::IPtr<TQvSorter> fSorter;
};

}  // namespace dynsql
