#include "memdata/CommonDataSet.h"

#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "business/BusinessObjectLoadCache.h"
#include "core/QvError.h"
#include "memdata/ProtectedField.h"

namespace cmpl {

using namespace vcl;

namespace {

void RegisterCommonDataSetClass() {
  TPublished<TQvCommonDataSet>()
      .Property(u"LoadCache", &TQvCommonDataSet::LoadCache, &TQvCommonDataSet::SetLoadCache)
      .Register();
}

}  // namespace

TQvCommonDataSet::TQvCommonDataSet(TComponent* AOwner) : TDataSet(AOwner) {
  static const bool registered = (RegisterCommonDataSetClass(), true);
  (void)registered;
}

TQvCommonDataSet::~TQvCommonDataSet() = default;

IPtr<business::IQvBusinessObjectLoadCache> TQvCommonDataSet::ExternalLoadCache() {
  if (!fExternalLoadCache) {
    fExternalLoadCache = business::TQvBusinessObjectLoadCache::New();
    // A cache whose set-up failed is dropped, so the next request makes and sets up a new one.
    TScopeExit dropOnFailure([this] { fExternalLoadCache = nullptr; });
    InitExternalLoadCache();
    dropOnFailure.Dismiss();
  }
  return fExternalLoadCache;
}

void TQvCommonDataSet::InternalClose() {
  if (fLoadCache && fExternalLoadCache) fExternalLoadCache->ClearLoadedBusinessObjects();
  TDataSet::InternalClose();
}

void TQvCommonDataSet::Resync(TResyncMode AMode) {
  if (State() == dsEdit || State() == dsInsert) return;
  try {
    TDataSet::Resync(AMode);
  } catch (const EDatabaseError&) {
    if (Trim(fFieldValueFromBusinessObjectToDatasetLastErrorText).empty()) throw;
    throw core::QvError(0, fFieldValueFromBusinessObjectToDatasetLastErrorText, core::esSerious);
  }
}

TFieldToEvaluatorData TQvCommonDataSet::GetFieldToEvaluatorData(const String& AFieldName) {
  return TFieldToEvaluatorData::Create(FindField(AFieldName));
}

String TQvCommonDataSet::GetFieldDisplayText(const String& AFieldName) {
  const TField* f = FindField(AFieldName);
  return f ? GetProtectedDisplayText(*f) : String();
}

void TQvCommonDataSet::Hold() {
  auto fresh = std::make_unique<qrl::TQvInterfaceHolder>(IPtr<IInterface>(static_cast<IQvDataSetToEvaluator*>(this)));
  std::swap(fHolder, fresh);  // the previous holder goes when `fresh` does
}

void TQvCommonDataSet::Unhold() { fHolder.reset(); }

HRESULT TQvCommonDataSet::QueryInterface(const TGUID& AIID, void** AObj) noexcept {
  if (vcl::detail::QueryList<TQvCommonDataSet, IQvDataSetToEvaluator, qrl::IQvHeldObject, qrl::IQvInstance>(
          this, AIID, AObj))
    return S_OK;
  if (AIID == IInterface::IID) {
    *AObj = static_cast<IInterface*>(static_cast<IQvDataSetToEvaluator*>(this));
    return S_OK;
  }
  *AObj = nullptr;
  return E_NOINTERFACE;
}

}  // namespace cmpl
