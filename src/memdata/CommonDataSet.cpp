/*
 * Gives business datasets a load cache made on demand, clearer errors from a failed resync, field
 * access for the evaluator and interfaces that count no references. ExternalLoadCache creates the
 * cache that InternalClose later empties. The error text recorded during a row read is what Resync
 * turns into a QvError.
 */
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
  // The static's initialiser runs at the first construction only, so later datasets do not
  // register the class again.
  static const bool registered = (RegisterCommonDataSetClass(), true);
  (void)registered;
}

TQvCommonDataSet::~TQvCommonDataSet() = default;

IPtr<business::IQvBusinessObjectLoadCache> TQvCommonDataSet::ExternalLoadCache() {
  if (!FExternalLoadCache) {
    FExternalLoadCache = business::TQvBusinessObjectLoadCache::New();
    // A cache whose set-up failed is dropped, so the next request makes and sets up a new one.
    TScopeExit dropOnFailure([this] { FExternalLoadCache = nullptr; });
    // The member is already set here, so an override that calls ExternalLoadCache gets this same
    // cache instead of recursing.
    InitExternalLoadCache();
    dropOnFailure.Dismiss();
  }
  return FExternalLoadCache;
}

void TQvCommonDataSet::InternalClose() {
  // Clears the contents but keeps the cache object, so references handed out earlier stay valid.
  if (FLoadCache && FExternalLoadCache) FExternalLoadCache->ClearLoadedBusinessObjects();
  TDataSet::InternalClose();
}

void TQvCommonDataSet::Resync(TResyncMode AMode) {
  if (State() == dsEdit || State() == dsInsert) return;
  try {
    TDataSet::Resync(AMode);
  } catch (const EDatabaseError&) {
    // A text of blanks alone counts as no reason, and the EDatabaseError then passes on unchanged.
    if (Trim(FFieldValueFromBusinessObjectToDatasetLastErrorText).empty()) throw;
    throw core::QvError(0, FFieldValueFromBusinessObjectToDatasetLastErrorText, core::esSerious);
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
  std::swap(FHolder, fresh);  // the previous holder goes when `fresh` does
}

void TQvCommonDataSet::Unhold() { FHolder.reset(); }

HRESULT TQvCommonDataSet::QueryInterface(const TGUID& AIID, void** AObj) noexcept {
  if (vcl::detail::QueryList<TQvCommonDataSet, IQvDataSetToEvaluator, qrl::IQvHeldObject, qrl::IQvInstance>(
          this, AIID, AObj))
    return S_OK;
  // Identity queries go through the same base as Hold, so both yield one IInterface pointer.
  if (AIID == IInterface::IID) {
    *AObj = static_cast<IInterface*>(static_cast<IQvDataSetToEvaluator*>(this));
    return S_OK;
  }
  *AObj = nullptr;
  return E_NOINTERFACE;
}

}  // namespace cmpl
