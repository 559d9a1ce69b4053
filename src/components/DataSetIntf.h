// The interfaces through which controls and frames reach a data set without knowing its class:
// IQvDatasetEvents lets them subscribe to the data set's notifications (after scroll and the like)
// with the platform's typed event handlers; IQvDataSetDataLink switches a data link's notifications
// to its control off and on; the hash interfaces tell whether the current record changed; the data
// protection, evaluator and Unicode interfaces of the dataset layer are named here too. TQvBookmarks
// is a sortable list of bookmarks; CFxBookmark turns an object bookmark back into its object.
//
//   vcl::IPtr<qcl::IQvDatasetHashOfActiveBuffer> hash;
//   if (vcl::Supports(dataset, hash)) remembered = hash->GetHashOfActiveBuffer();
#pragma once

#include <functional>
#include <vector>

#include "base/Interface.h"
#include "business/DataNavigators.h"
#include "datasets/DB.h"
#include "memdata/DataSetIntf.h"

namespace qcl {

using business::TQvDataSetNotifyEventType;
using cmpl::EQvDataSetException;
using cmpl::IQvDatasetDataProtection;
using cmpl::IQvDatasetFields;
using cmpl::IQvDataSetToEvaluator;
using cmpl::TFieldToEvaluatorData;

/// A data set whose notifications can be subscribed to.
struct IQvDatasetEvents : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{FB9A2F37-0965-4302-968D-9EDCE2C27496}");
  /// Subscribes AEvent: the data set calls it for every notification of its kind while it is active.
  /// Subscribing the same handler twice keeps one subscription.
  virtual void AddEvent(const vcl::IPtr<business::IQvDataSetNotifyEventHandler>& AEvent) = 0;
  /// Ends the subscription of AEvent; nothing when it was not subscribed.
  virtual void RemoveEvent(const vcl::IPtr<business::IQvDataSetNotifyEventHandler>& AEvent) = 0;

 protected:
  ~IQvDatasetEvents() = default;
};

/// A data link whose notifications to its control can be switched off without leaving its source.
struct IQvDataSetDataLink : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B041F830-D1D1-4302-B4F7-E83381D577ED}");
  /// Whether the control hears the link's notifications.
  virtual bool GetEnabled() = 0;
  /// Switches the notifications; switching them on lets the control catch up at once.
  virtual void SetEnabled(bool Value) = 0;

 protected:
  ~IQvDataSetDataLink() = default;
};

/// A data set that hashes the current business object.
struct IQvDatasetHashOfCurrentObject : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4872BE47-7C00-472F-9E57-397533E80BAB}");
  /// The CRC-32 of the current business object's parameters in text form.
  virtual vcl::Cardinal GetHashOfCurrentObject() = 0;

 protected:
  ~IQvDatasetHashOfCurrentObject() = default;
};

/// A data set that hashes its active record buffer.
struct IQvDatasetHashOfActiveBuffer : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{CF711C5A-A8A5-4238-92B9-AF398D86A7E1}");
  /// The CRC-32 over the record-size bytes of the active record buffer.
  virtual vcl::Cardinal GetHashOfActiveBuffer() = 0;

 protected:
  ~IQvDatasetHashOfActiveBuffer() = default;
};

/// A list of data-set bookmarks.
class TQvBookmarks : public std::vector<vcl::TBookmark> {
 public:
  using TComparison = std::function<vcl::Integer(const vcl::TBookmark&, const vcl::TBookmark&)>;
  /// Sorts the list by AComparison (negative: the first comes first); the order of equal bookmarks
  /// is kept.
  void Sort(const TComparison& AComparison);
};

/// Bookmarks of data sets whose records are objects.
class CFxBookmark {
 public:
  CFxBookmark() = delete;
  /// The object an object bookmark (exactly 8 bytes, the object's address) names. Any other length
  /// raises EQvDataSetException "Data bookmarku nemají odpovídající velikost.".
  static vcl::TObject* BookmarkToObject(const vcl::TBookmark& AInput);
};

}  // namespace qcl
