// The compact dataset whose rows come from a dynamic SQL: it keeps the dataset factory that hands out
// the dynamic SQL and sorts through it. A sort request is expressed by setting the dynamic SQL's
// order links (the ORDER BY of the next query carries it) and the dataset's OnAfterSort handler
// then reads the rows again; a sort on one field that a class key sorts by, while the dynamic SQL is
// sorted by object key or prefers that, orders the collection through the keys sorter instead. The
// dataset has one sorter, which is both.
//
//   TQvDynSQLCompactDataSet ds(owner, &factory);
//   ds.OnAfterSort = vcl::TNotifyEvent(&form, &TForm::Requery);
//   ds.SortByField(u"FirmName", cmpl::dssDescending);   // the link of "FirmName": okDescending, order 0
//
// The sorter needs, while it works, a dynamic SQL from the factory with a dataset named "MAIN" whose
// data pointer holds that dataset's description (TQvDynamicSQLDatasetDesc).
#pragma once

#include "base/Events.h"
#include "business/BusinessKeys.h"
#include "dynsql/DynamicSQLDataSetFactory.h"
#include "dynsql/DynamicSQLDescriptors.h"
#include "dynsql/QvKeysSorter.h"
#include "dynsql/QvPackageDataSet.h"

namespace dynsql {

class TQvDynSQLCompactDataSet : public TQvCompactDataSet {
  VCL_CLASS(TQvDynSQLCompactDataSet, TQvCompactDataSet)
 public:
  /// The dataset's sorter: the keys sorter over the class keys meant for searching that the MAIN
  /// description has, used for a one-field sort while the dynamic SQL is sorted by object key or
  /// prefers that; every other sort goes through the dynamic SQL's order links.
  class TQvSorter : public TQvCustomDatasetKeysSorter {
    VCL_CLASS(TQvSorter, TQvCustomDatasetKeysSorter)
   public:
    explicit TQvSorter(TQvDynSQLCompactDataSet* ADataSet);

    /// Whether a class key sorts by AKeyDesc: it is meant for searching and the MAIN dataset's
    /// description has a field of the key's name (letter case ignored).
    bool AcceptKey(const business::TQvBusinessKeyDescRecord& AKeyDesc) override;
    /// The keys sorter's answer while the dynamic SQL is sorted by object key; otherwise the order of
    /// the dynamic SQL as a crate: one entry per used order link in list order, named by its
    /// temporary sort field name (its ID when that is empty).
    vcl::IPtr<cmpl::IQRLFieldsSortCrate> GetCurrentSorting();

   protected:
    /// Sorting by object key when it is wanted and possible (one entry that a class key sorts): the
    /// keys sorter orders the collection and every order link is reset; otherwise the order links:
    /// every link reset, then per entry in turn its link gets the direction, the entry's place and
    /// the entry's name. False when an entry has no link or the keys sorter refuses the key; the
    /// links and the object-key flag then stay as they were.
    bool DoSortData(const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ADataCrate) override;
    /// True when a class key sorts by AFieldName and the keys definition holds it, or an order link
    /// matches it.
    bool DoCanSortField(const vcl::String& AFieldName) override;
    /// The current sorting; none while the factory has no dynamic SQL (a dataset may open without).
    void DoActualizeSortingInfo() override;
    /// Names the sort key of the dynamic SQL when it is sorted by object key; then the dataset's
    /// OnAfterSort with the dataset as Sender.
    void DoAfterSort() override;

   private:
    vcl::IPtr<IQvDynamicSQL> GetDynSQL() const;
    void ResetOrders(IQvDynamicSQL& ADynSQL);
    bool SameOrderField(const vcl::String& AFieldName, const vcl::String& AOrderID) const;
    vcl::IPtr<IQvOrderLink> FindOrder(IQvDynamicSQL& ADynSQL, const vcl::String& AFieldName) const;
    bool CanSortByObjectKey(IQvDynamicSQL& ADynSQL, const vcl::String& AFieldName);
    TQvDynamicSQLDatasetDesc* MainDescription() const;

    TQvDynSQLCompactDataSet* FDataSet;  // not owned
  };

  /// ADatasetFactory is not owned and must outlive the dataset.
  TQvDynSQLCompactDataSet(vcl::TComponent* AOwner, TQvDynamicSQLDataSetFactory* ADatasetFactory);

  TQvDynamicSQLDataSetFactory* DatasetFactory() const noexcept { return FDatasetFactory; }
  /// The factory's dynamic SQL; nullptr when it has none to give.
  vcl::IPtr<IQvDynamicSQL> DynSQL() const { return FDatasetFactory ? FDatasetFactory->DynSQL() : nullptr; }
  /// The dataset's sorter, typed (the same object as Sorter()).
  TQvSorter& DynSQLSorter() { return static_cast<TQvSorter&>(Sorter()); }

 protected:
  /// A new TQvSorter for the dataset.
  vcl::IPtr<cmpl::IQRLSorter> CreateSorter() override;

 private:
  TQvDynamicSQLDataSetFactory* FDatasetFactory;
};

/// The order of ADynSQL as a sort crate: one entry per used order link, named by its temporary sort
/// field name (its ID when that is empty), with the link's direction; in the links' list order, or
/// with AByPlace by their places in the ORDER BY (what an order-by dialog set). Empty when no link
/// is used.
vcl::IPtr<cmpl::IQRLFieldsSortCrate> OrderLinksSortCrate(IQvDynamicSQL& ADynSQL, bool AByPlace = false);

}  // namespace dynsql
