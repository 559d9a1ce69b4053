// The common base of the platform's business datasets: the dataset with Bof/Eof read through
// overridables, a load cache of business objects made on first request (and emptied on close when
// LoadCache is set), a resynchronisation that says why the current row failed to load, the field access
// of the expression evaluator, a holder of its own interface and its implementing object.
//
//   class TMyDataSet : public cmpl::TQvCommonDataSet { ... the record-buffer protocol ... };
//
// Opening and closing are the dataset layer's: closing drops a pending edit without the cancel
// events. The interfaces do not count references: the dataset lives as long as its owner keeps it.
// Not thread-safe.
#pragma once

#include <memory>

#include "business/BusinessObjects.h"
#include "datasets/DB.h"
#include "memdata/DataSetIntf.h"
#include "runtime/QRLObjects.h"

namespace cmpl {

class TQvCommonDataSet : public vcl::TDataSet,
                         public IQvDataSetToEvaluator,
                         public qrl::IQvHeldObject,
                         public qrl::IQvInstance {
  VCL_CLASS(TQvCommonDataSet, vcl::TDataSet)
 public:
  explicit TQvCommonDataSet(vcl::TComponent* AOwner = nullptr);
  ~TQvCommonDataSet() override;

  /// The dataset's Bof and Eof flags, as ReadBOF and ReadEOF give them.
  bool IsBOF() { return ReadBOF(); }
  bool IsEOF() { return ReadEOF(); }
  /// Sets Modified directly, without any event.
  void SetModifiedFlag(bool AValue) noexcept { SetModified(AValue); }

  /// Whether closing the dataset empties its external load cache; false by default. Published as
  /// LoadCache.
  bool LoadCache() const noexcept { return FLoadCache; }
  void SetLoadCache(bool AValue) noexcept { FLoadCache = AValue; }
  /// The dataset's load cache of business objects: made on the first request (InitExternalLoadCache
  /// runs then, once), the same cache on every later one. When InitExternalLoadCache raises, the
  /// error passes and the cache is not kept.
  vcl::IPtr<business::IQvBusinessObjectLoadCache> ExternalLoadCache();

  /// Nothing while editing or inserting; otherwise the dataset layer's Resync. When that fails with
  /// an EDatabaseError (the row did not load) and the last row read recorded why, a QvError with
  /// that text is raised instead.
  void Resync(vcl::TResyncMode AMode) override;

  TFieldToEvaluatorData GetFieldToEvaluatorData(const vcl::String& AFieldName) override;
  /// The field's protected display text; empty for a name of no field.
  vcl::String GetFieldDisplayText(const vcl::String& AFieldName) override;
  /// Keeps a holder of the dataset's own interface (the previous one is freed after).
  void Hold() override;
  /// Frees the holder; nothing without one.
  void Unhold() override;
  vcl::TObject* GetInstance() override { return this; }

  vcl::HRESULT QueryInterface(const vcl::TGUID& AIID, void** AObj) noexcept override;
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }

 protected:
  virtual bool ReadBOF() { return Bof(); }
  virtual bool ReadEOF() { return Eof(); }
  /// Runs once, right after the external load cache was made; nothing here. A dataset over an object
  /// space gives the cache its object space here.
  virtual void InitExternalLoadCache() {}
  /// Empties the external load cache when LoadCache is set and the cache exists, then closes the
  /// records. A descendant calls it at the start of its own close.
  void InternalClose() override;
  /// Why the last row failed to load into a record buffer; cleared when a row read starts.
  vcl::String& LastRowErrorText() noexcept { return FFieldValueFromBusinessObjectToDatasetLastErrorText; }

 private:
  std::unique_ptr<qrl::TQvInterfaceHolder> FHolder;
  bool FLoadCache = false;
  vcl::IPtr<business::IQvBusinessObjectLoadCache> FExternalLoadCache;
  vcl::String FFieldValueFromBusinessObjectToDatasetLastErrorText;
};

}  // namespace cmpl
