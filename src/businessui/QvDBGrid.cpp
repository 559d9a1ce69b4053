// The platform data grid: columns and their extenders, the data link, the grid's kinds of dataset,
// painting of extender cells and the title click. Selection, copy/export, delete and keys are in
// QvDBGridSelection.cpp, QvDBGridCopy.cpp, QvDBGridDelete.cpp and QvDBGridKeys.cpp.
#include "businessui/QvDBGrid.h"

#include "businessui/BusinessUITexts.h"
#include "businessui/QvInfoGridPanel.h"
#include "businessui/GridDialogs.h"
#include "core/Qorva.h"

#include <algorithm>
#include <cmath>

#include "base/ComponentWatch.h"
#include "base/DateUtils.h"
#include "base/Format.h"
#include "base/ScopeGuard.h"
#include "base/SysUtils.h"
#include "backend/TCPComm.h"
#include "business/BusinessData.h"
#include "business/BusinessObjects.h"
#include "business/Objects.h"
#include "business/OID.h"
#include "business/ObjectSpaces.h"
#include "business/Operations.h"
#include "business/ReportChannels.h"
#include "components/Confirm.h"
#include "components/CustomSelectionDialog.h"
#include "components/HelperTComponent.h"
#include "components/QCLFunc.h"
#include "components/QCLNamedColors.h"
#include "components/QvStringGrid.h"
#include "core/CoreFunc.h"
#include "core/MixFunc.h"
#include "core/QvError.h"
#include "core/ScriptEngine.h"
#include "dynsql/QvCustomDataSet.h"
#include "dynsql/QvDataDataSet.h"
#include "dynsql/QvObjectDataSet.h"
#include "memdata/DataSetSorter.h"
#include "memdata/QvMemoryData.h"
#include "profiler/ProfilerACe.h"
#include "runtime/QRLFloat.h"
#include "ui/WindowHandles.h"
#include "runtime/QRLGuid.h"
#include "runtime/QRLString.h"
#include "runtime/QvDisposable.h"
#include "ui/EllipsisFit.h"
#include "ui/Forms.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

namespace businessui {

using business::TQvEvalDisplayResult;
using vcl::TField;
using vcl::TRect;

Integer TQvColExtender::CacheCapacity() { return business::BusinessSettings().UserDefinedColumnsCache; }

namespace {

bool IsEditState(vcl::TDataSet* ADataSet) {
  const vcl::TDataSetState s = ADataSet->State();
  return s == vcl::dsEdit || s == vcl::dsInsert || s == vcl::dsSetKey;
}

bool IsIntegerField(const TField* AField) {
  switch (AField->DataType()) {
    case vcl::ftSmallint: case vcl::ftInteger: case vcl::ftWord: case vcl::ftAutoInc: case vcl::ftLargeint:
      return true;
    default:
      return false;
  }
}

bool IsNumericField(const TField* AField) {
  switch (AField->DataType()) {
    case vcl::ftSmallint: case vcl::ftInteger: case vcl::ftWord: case vcl::ftFloat: case vcl::ftCurrency:
    case vcl::ftBCD: case vcl::ftLargeint: case vcl::ftAutoInc: case vcl::ftFMTBcd:
      return true;
    default:
      return false;
  }
}

bool IsDateTimeField(const TField* AField) {
  const vcl::TFieldType t = AField->DataType();
  return t == vcl::ftDate || t == vcl::ftTime || t == vcl::ftDateTime || t == vcl::ftTimeStamp;
}

// The cache key of a row without an object: "#" and its bookmark's bytes in hexadecimal.
String BookmarkKey(const vcl::TBookmark& ABookmark) {
  if (ABookmark.empty()) return {};
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String key(1 + 2 * ABookmark.size(), u'#');
  for (size_t i = 0; i < ABookmark.size(); ++i) {
    key[1 + 2 * i] = kHex[ABookmark[i] >> 4];
    key[2 + 2 * i] = kHex[ABookmark[i] & 15];
  }
  return key;
}

// Whether the grid is still there and still holds AColumn: a handler run on the way may have closed
// the form with the grid, or laid the columns out anew (and freed AColumn with its extender).
bool StillHolds(const vcl::TComponentWatch<TQvDBGrid>& AGrid, const TQvColumn* AColumn) {
  return AGrid && AGrid->HasColumn(AColumn);
}

// The strip of the second field of a two-field cell: half the width of "Wy" (AWy) for each character
// of its display width, rounded up. A display width as large as a number holds gives a strip wider
// than any screen, not one that wraps around.
Integer StripWidth(Integer AWy, Integer ADisplayWidth) {
  return static_cast<Integer>(std::min<vcl::Int64>((static_cast<vcl::Int64>(AWy) * ADisplayWidth + 1) / 2,
                                                   qcl::QCLRect::MaxLayoutExtent));
}

// A signal colour of the style; the system look without such a colour takes the plain one.
vcl::TColor SignalColor(const char16_t* AName, vcl::TColor APlain) {
  const vcl::TColor c = qcl::QCLNamedColors::Get(AName);
  return c == vcl::clWindow ? APlain : c;
}

// The text of a field for a cell: empty for a null date, a blob's value, else the display text.
String FieldText(TField* AField) {
  if ((AField->DataType() == vcl::ftDate || AField->DataType() == vcl::ftDateTime) && !AField->IsNull() &&
      AField->AsDateTime() == 0)
    return {};
  if (AField->DataType() == vcl::ftBlob || AField->DataType() == vcl::ftMemo || AField->DataType() == vcl::ftWideMemo)
    return AField->AsString();
  return AField->DisplayText();
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// TQvColExtender

TQvColExtender::TQvColExtender(TQvColumn* AColumn) : FColumn(AColumn) {}
TQvColExtender::~TQvColExtender() = default;

TQvDBGrid* TQvColExtender::Grid() const { return FColumn ? FColumn->QvGrid() : nullptr; }

void TQvColExtender::SetActive(bool AValue) {
  if (AValue && !Props.Active) {
    Props.Active = true;
    if (FColumn) FColumn->SetFieldName(u"");
    Props.IsDesign = true;
    return;
  }
  Props.Active = AValue;
}

void TQvColExtender::SetActiveOnSystem(bool AValue) {
  if (!Props.Active) Props.ActiveOnSystem = AValue;
}

void TQvColExtender::SetExpression(const String& AValue) {
  if (AValue == Props.Expression) return;
  Props.Expression = AValue;
  FHiddenList.clear();
  FHiddenState = 0;
}

void TQvColExtender::Assign(const TQvColExtender& ASource) {
  // Through the setters in the property order: Active first (a newly active extender clears its
  // column's field name), ActiveOnSystem only while not active, a new expression drops the
  // enumeration texts; every plain property is then the source's.
  const TQvColExtenderProps p = ASource.Props;
  const bool activeOnSystem = Props.ActiveOnSystem;
  SetActive(p.Active);
  SetExpression(p.Expression);
  Props = p;
  if (p.Active) Props.ActiveOnSystem = activeOnSystem;
}

String TQvColExtender::GetProperDBMeaning() const {
  String base = Props.ColumnType == udtLinked ? Props.FieldName : Props.Expression;
  if (Props.DisplayType == uddtRol) base += u"." + Props.DisplayLinkedField;
  return base;
}

TQvQREvResultCache* TQvColExtender::EnsureCache() {
  if (FCache) return FCache.get();
  const Integer capacity = CacheCapacity();
  if (capacity > 0) FCache = std::make_unique<TQvQREvResultCache>(capacity);
  return FCache.get();
}

void TQvColExtender::ClearCache() {
  if (FCache) FCache->Clear();
}

void TQvColExtender::ClearCacheOnCurrentRow() {
  if (!FCache) return;
  TQvDBGrid* grid = Grid();
  auto* ods = grid ? grid->ObjectDataSet() : nullptr;
  if (!ods) throw vcl::Exception(SCannotEvaluate);
  vcl::IPtr<business::IQvBusinessObject> object = ods->ActiveObject();
  if (!object) {
    FCache->Clear();
    return;
  }
  const String oid = object->GetOID();
  const Integer version = object->GetVersion();
  for (Integer sub = 0; sub <= 2; ++sub) FCache->SetIsValid(oid, version, sub, false);
}

void TQvColExtender::SetEnumerationTexts(const std::vector<String>& ATexts, Integer AStartValue) {
  FHiddenList = ATexts;
  FHiddenStartValue = AStartValue;
  FHiddenState = FHiddenList.empty() ? 1 : 2;
}

void TQvColExtender::LoadEnumerationTexts() {
  // The texts come from the business class's description of the field (an enumeration field of the
  // dataset's class, or of the class a "path." of link fields leads to); a grid without an object
  // space or over another dataset has none to offer, and an expression that is no plain field path
  // names none. The texts are the enumeration's names, the first value is the start number.
  FHiddenState = 1;
  TQvDBGrid* grid = Grid();
  dynsql::TQvCustomObjectDataSet* ods = grid ? grid->ObjectDataSet() : nullptr;
  vcl::IPtr<business::IQvObjectSpace> space = ods ? grid->GetObjectSpace() : nullptr;
  if (!space) return;
  const String& e = Props.Expression;
  if (e.size() >= 32 || e.find_first_of(u" +-()*/") != String::npos) return;
  // "path.field": each link of the path leads to the class of the next segment.
  std::vector<String> segments;
  for (size_t from = 0;;) {
    const size_t dot = e.find(u'.', from);
    segments.push_back(e.substr(from, dot == String::npos ? String::npos : dot - from));
    if (dot == String::npos) break;
    from = dot + 1;
  }
  const String field = vcl::UpperCase(segments.back());
  if (field.size() < 2 || field[1] != u'_' || String(u"SUXY").find(field[0]) == String::npos) return;
  const auto businessData = [&](const vcl::TGUID& AClass) -> vcl::IPtr<business::IQvBusinessData> {
    if (AClass == vcl::TGUID{}) return nullptr;
    vcl::IPtr<business::IQvBusinessObject> dummy = space->GetDummyObject(AClass);
    return dummy ? dummy.As<business::IQvBusinessData>() : nullptr;
  };
  try {
    vcl::TGUID cls = ods->GetBusinessObjectCLSID();
    for (size_t i = 0; i + 1 < segments.size(); ++i) {
      vcl::IPtr<business::IQvBusinessData> data = businessData(cls);
      cls = data ? data->GetFieldClassID(segments[i]) : vcl::TGUID{};
    }
    vcl::IPtr<business::IQvBusinessData> data = businessData(cls);
    business::PQvBusinessFieldDescRecord desc = nullptr;
    if (!data || !data->FindFieldDesc(segments.back(), desc) || !desc || !desc->Kind.Contains(business::fkEnumeration))
      return;
    vcl::TStringList names, values;
    data->GetFieldEnumerationValues(desc->Code, &names, &values);
    std::vector<String> texts;
    for (Integer i = 0; i < names.Count(); ++i) texts.push_back(names.Strings(i));
    Integer start = 1;
    if (values.Count() > 0) start = vcl::StrToIntDef(values.Strings(0), 1);
    if (!texts.empty()) SetEnumerationTexts(texts, start);
  } catch (const vcl::Exception&) {
    // A class or field the business model does not know: the cell shows the plain number.
  }
}

String TQvColExtender::TranslateEnumeration(const String& AText) {
  if (Props.ColumnType != udtCounted) return AText;
  if (FHiddenState == 0) LoadEnumerationTexts();
  if (FHiddenState != 2 || AText.empty()) return AText;
  Integer n = 0;
  if (!vcl::TryStrToInt(AText, n)) return vcl::Format(SEnumItemNotFound, {AText});
  if (n == 0 && FHiddenStartValue != 0) return {};
  // Counted apart from the start: an enumeration may be numbered up to the last number there is.
  const vcl::Int64 index = static_cast<vcl::Int64>(n) - FHiddenStartValue;
  if (index >= 0 && index < static_cast<vcl::Int64>(FHiddenList.size())) return FHiddenList[static_cast<size_t>(index)];
  return vcl::Format(SEnumItemNotFound, {vcl::IntToStr(n)});
}

TQvEvalDisplayResult TQvColExtender::GetDisplayValue(vcl::TDataSet* ADataset) {
  TQvEvalDisplayResult r;
  r.Data = u"?????";
  TQvDBGrid* grid = Grid();
  vcl::TDataSet* ds = ADataset ? ADataset : grid ? grid->DataSet() : nullptr;
  if (!ds) return r;
  // A field's text handler may close the form, or lay the columns out anew, and so free this
  // extender with its column: the value read is then handed back as it is.
  TQvColumn* const column = FColumn;
  const vcl::TComponentWatch<TQvDBGrid> watch(grid);
  const bool held = grid && grid->HasColumn(column);
  const String name = GetProperDBMeaning();
  if (Props.ColumnType != udtLinked) {
    r = Evaluate(name, 0, ds);
  } else if (TField* f = ds->FindField(name); !f) {
    r = Evaluate(name, 0, ds);
  } else {
    if (!qcl::TComponentHelper::AccessibleByField(grid, ds, f)) {
      r.Data = business::SDataProtectionMask;
      return r;
    }
    switch (Props.DisplayType) {
      case uddtDefault:
      case uddtRol:
        if (!Props.DisplayMask.empty() && IsNumericField(f) && f->DataType() != vcl::ftAutoInc)
          r.Data = f->IsNull() ? String() : qrl::QRLFloat::FormatFloat(Props.DisplayMask, f->AsFloat(), u"");
        else
          r.Data = FieldText(f);
        break;
      case uddtCheck:
        r.Data = core::SNo;
        // A large integer is read whole: its low 32 bits alone may be zero for a value that is not.
        if (f->DataType() == vcl::ftBoolean) r.DataBool = f->AsBoolean();
        else if (IsIntegerField(f)) r.DataBool = f->AsLargeInt() != 0;
        break;
      case uddtPercent:
        if (IsNumericField(f)) {
          r.DataExt = f->AsFloat();
          r.Data = vcl::Trim(vcl::Format(u"%10.0f%%", {r.DataExt * 100}));
        }
        break;
      case uddtDateTime:
        if (IsDateTimeField(f)) {
          r.DataExt = f->IsNull() ? 0 : f->AsDateTime();
          // An empty date, or the platform's empty date, shows nothing, as the field's text does.
          r.Data = r.DataExt == core::CFxDate::NullDate() ? String() : vcl::FormatDateTime(Props.DisplayMask, r.DataExt);
        }
        break;
      case uddtDifferenceInQuantity:
        if (f->DataType() == vcl::ftFloat || f->DataType() == vcl::ftCurrency) {
          r.DataExt = f->AsFloat();
          r.Data = f->DisplayText();
        }
        break;
    }
  }
  if (r.ExceptionType == business::QvEvETDataProtection) {
    r.Data = business::SDataProtectionMask;
    return r;
  }
  if (held && !StillHolds(watch, column)) return r;
  if (Props.DisplayType == uddtCheck)
    r.Data = r.DataBool ? core::SYes : core::SNo;
  else r.Data = TranslateEnumeration(r.Data);
  return r;
}

TQvEvalDisplayResult TQvColExtender::EvaluationFailure(const vcl::Exception& E) {
  if (E.ClassName() == u"ETCPDisconnected") throw;
  TQvEvalDisplayResult r;
  r.Data = vcl::Format(SEvaluationError, {E.Message()});
  return r;
}

// The shared frame of Evaluate and EvalCondition: the source of values (an object, an in-memory
// dataset, or the fields as parameters), the cache, and the conversion of failures.
template <class TEval>
TQvEvalDisplayResult TQvColExtender::EvaluateWith(const String& AExpression, Integer ASubKey, vcl::TDataSet* ADataset,
                                                  TEval&& AEvaluate) {
  TQvEvalDisplayResult r;
  TQvDBGrid* grid = Grid();
  vcl::TDataSet* ds = ADataset ? ADataset : grid ? grid->DataSet() : nullptr;
  if (!grid || !ds) return r;
  core::TQvParameters params;
  vcl::IPtr<business::IQvBusinessObject> object;
  std::unique_ptr<business::TQvFieldList> fields;
  auto* memory = dynamic_cast<cmpl::TQvMemoryDataset*>(ds);
  if (Props.ColumnType != udtExpression) {
    auto* ods = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(ds);
    if (!ods) throw vcl::Exception(SCannotEvaluate);
    object = ods->ActiveObject();
    if (!object) return r;
  } else if (!memory) {
    for (Integer i = 0; i < ds->FieldCount(); ++i)
      if (std::unique_ptr<core::TQvParameter> p = dynsql::FieldToParameter(ds->Fields(i))) params.Add(p.release());
    // A field holding an object's identifier, with the object's class given, evaluates over that
    // object; a row whose field holds no valid identifier shows nothing.
    const vcl::TGUID cls = qrl::QRLGuid::Unpack(Props.BusinessObjectCLSID);
    if (!qrl::QRLString::IsBlank(Props.FieldName) && !qrl::QRLGuid::IsNull(cls)) {
      vcl::TField* field = ds->FindField(Props.FieldName);
      const String oid = field ? field->AsString() : String();
      vcl::IPtr<business::IQvObjectSpace> space = grid->GetObjectSpace();
      if (!space || !business::CFxOID::IsValid(oid)) return r;
      try {
        object = space->Load(cls, oid, false, business::sbocEnable);
      } catch (const vcl::Exception& E) {
        return EvaluationFailure(E);
      }
      if (!object) return r;
    }
  }
  // Rows with an object are cached by its identifier and version; other rows, while the dataset
  // browses, by their bookmark (the grid's data link clears such entries whenever the data change).
  TQvQREvResultCache* cache = nullptr;
  String oid;
  Integer version = 0;
  if (object) {
    oid = object->GetOID();
    version = object->GetVersion();
    cache = EnsureCache();
  } else if (!IsEditState(ds) && ds->Active() && !ds->IsEmpty()) {
    oid = BookmarkKey(ds->GetBookmark());
    cache = oid.empty() ? nullptr : EnsureCache();
  }
  TQREvResultCacheFoundState found = cfsNotFound;
  if (cache) {
    if (IsEditState(ds) && (FGridDrawState & qvcl::gdSelected)) cache->SetIsValid(oid, version, ASubKey, false);
    r = cache->ValueResultOf(oid, version, ASubKey, found);
    if (found == cfsValid) return r;
  }
  try {
    if (Props.ColumnType == udtExpression) grid->EnsureChannel(ds);
    if (memory) fields = MemoryFieldList(*memory);
    ++grid->FEvaluationCount;
    r = AEvaluate(object, fields.get(), &params, ds);
  } catch (const vcl::Exception& E) {
    r = EvaluationFailure(E);
  }
  if (cache) {
    if (found == cfsNotValid) cache->ChangeValueResult(oid, version, ASubKey, r);
    else cache->AddResult(oid, version, ASubKey, r);
  }
  return r;
}

std::unique_ptr<business::TQvFieldList> TQvColExtender::MemoryFieldList(cmpl::TQvMemoryDataset& AData) const {
  auto list = std::make_unique<business::TQvFieldList>();
  const vcl::TGUID ownClass = qrl::QRLGuid::Unpack(Props.BusinessObjectCLSID);
  for (Integer i = 0; i < AData.FieldCount(); ++i) {
    vcl::TField* f = &AData.Fields(i);
    vcl::TGUID cls = qrl::QRLGuid::Unpack(vcl::Trim(AData.GetCLSIDForField(f->FieldName())));
    if (qrl::QRLGuid::IsNull(cls) && !qrl::QRLString::IsBlank(Props.FieldName) && vcl::SameText(f->FieldName(), Props.FieldName))
      cls = ownClass;
    if (!qrl::QRLGuid::IsNull(cls)) {
      list->AddObjectLink(f->FieldName(), f->DisplayName(), cls)->SetAsString(f->IsNull() ? String() : f->AsString());
    } else if (std::unique_ptr<core::TQvParameter> value = dynsql::FieldToParameter(*f)) {
      list->Add(f->FieldName(), f->DisplayName(), value->DataType())->Assign(value.get());
    } else {
      // A kind the parameters do not hold (a GUID, a fixed-length text) is read as its text.
      list->Add(f->FieldName(), f->DisplayName(), core::dtString)->SetAsString(f->AsString());
    }
  }
  return list;
}

TQvEvalDisplayResult TQvColExtender::Evaluate(const String& AExpression, Integer ASubKey, vcl::TDataSet* ADataset) {
  TQvDBGrid* grid = Grid();
  return EvaluateWith(AExpression, ASubKey, ADataset,
                      [&](const vcl::IPtr<business::IQvBusinessObject>& AObject, business::TQvFieldList* AFields,
                          core::TQvParameters* AParams, vcl::TDataSet* ADs) {
                        business::TQvQREvaluator* ev = grid->Evaluator(ADs);
                        TQvEvalDisplayResult raw, out;
                        const bool plain = Props.DisplayType == uddtDefault || Props.DisplayType == uddtRol;
                        if (auto* fl = dynamic_cast<business::TQvFieldListEvaluator*>(ev); fl && AFields)
                          raw = plain ? fl->EvalDisplayWithDateTimeOption(AFields, AExpression, Props.DisplayMask)
                                      : fl->EvalDisplay(AFields, AExpression, u"");
                        else if (auto* oe = dynamic_cast<business::TQvObjectEvaluator*>(ev))
                          raw = plain ? oe->EvalDisplayWithDateTimeOption(AObject, AParams, AExpression, Props.DisplayMask)
                                      : oe->EvalDisplay(AObject, AParams, AExpression, u"");
                        switch (Props.DisplayType) {
                          case uddtPercent: raw.ResultPercent(out); break;
                          case uddtDateTime: raw.ResultDateTime(out, Props.DisplayMask); break;
                          default: raw.Result(out); break;
                        }
                        return out;
                      });
}

bool TQvColExtender::EvalCondition() {
  TQvDBGrid* grid = Grid();
  try {
    TQvEvalDisplayResult r =
        EvaluateWith(Props.Condition, 1, nullptr,
                     [&](const vcl::IPtr<business::IQvBusinessObject>& AObject, business::TQvFieldList* AFields,
                         core::TQvParameters* AParams, vcl::TDataSet* ADs) {
                       business::TQvQREvaluator* ev = grid->Evaluator(ADs);
                       business::TQvEvalConditionResult c;
                       if (auto* fl = dynamic_cast<business::TQvFieldListEvaluator*>(ev); fl && AFields)
                         c = fl->EvalCondition(AFields, Props.Condition);
                       else if (auto* oe = dynamic_cast<business::TQvObjectEvaluator*>(ev))
                         c = oe->EvalCondition(AObject, AParams, Props.Condition);
                       business::TQvEvaluationConditionResult state = business::QvECRFalse;
                       c.Result(state);
                       TQvEvalDisplayResult out;
                       out.DataBool = state == business::QvECRTrue;
                       return out;
                     });
    return r.DataBool;
  } catch (...) {
    return false;
  }
}

Integer TQvColExtender::EvalExpressionBackColor() {
  Integer colour = 0xFFFFFF;
  TQvEvalDisplayResult r = Evaluate(Props.ExpressionBackColor, 2);
  if (r.Data.rfind(u"Chyba (", 0) == 0) return 0xFFFFFF;
  r.ResultBackColor(colour);
  return colour;
}

// ---------------------------------------------------------------------------------------------------
// Columns

TQvColumn::TQvColumn(qvcl::TDBGridColumns* ACollection)
    : qvcl::TColumn(ACollection), FColExtender(std::make_unique<TQvColExtender>(this)) {}

TQvColumn::~TQvColumn() = default;

TQvDBGrid* TQvColumn::QvGrid() const { return dynamic_cast<TQvDBGrid*>(Grid()); }

String TQvColumn::GetIdentificator() {
  if (FColExtender->Active()) return FColExtender->Props.ColumnID;
  if (!FieldName().empty()) return FieldName();
  String caption = Title()->Caption();
  std::replace(caption.begin(), caption.end(), u'=', u'^');
  return u"^" + caption;
}

String TQvColumn::CookFieldName() {
  return FColExtender->Active() ? FColExtender->GetProperDBMeaning() : FieldName();
}

bool TQvColumn::GetIsFixed() {
  TQvDBGrid* grid = QvGrid();
  return grid && grid->GetIsColumnFixed(Index());
}

bool TQvColumn::IsSystem() const { return !FColExtender->Active() || FColExtender->Props.IsSystem; }

void TQvColumn::Assign(qvcl::TColumn& ASource) {
  qvcl::TColumn::Assign(ASource);
  if (auto* src = dynamic_cast<TQvColumn*>(&ASource)) {
    FColExtender->Assign(*src->FColExtender);
    Hint = src->Hint;
  }
}

TQvColumn* TQvDBGridColumns::GetColumnByIdentificator(const String& AIdentificator) const {
  for (Integer i = 0; i < Count(); ++i)
    if (QvItems(i)->GetIdentificator() == AIdentificator) return QvItems(i);
  return nullptr;
}

void TQvDBGridColumns::ClearCacheOnColumns() {
  for (Integer i = 0; i < Count(); ++i) QvItems(i)->ColExtender()->ClearCache();
}

void TQvDBGridColumns::ClearCacheOnCurrentRow() {
  for (Integer i = 0; i < Count(); ++i) QvItems(i)->ColExtender()->ClearCacheOnCurrentRow();
}

// ---------------------------------------------------------------------------------------------------
// Data link

void TQvDBGridDataLink::DataSetChanged() {
  qvcl::TGridDataLink::DataSetChanged();
  auto* grid = dynamic_cast<TQvDBGrid*>(Grid());
  // A changed dataset may hold its rows in another order.
  if (grid) grid->DataSetOrderMayHaveChanged();
  // Rows without objects are cached by bookmark, which says nothing of their values.
  if (grid && !grid->ObjectDataSet()) grid->QvColumns()->ClearCacheOnColumns();
  vcl::TDataSet* ds = DataSet();
  if (!grid || !ds || IsEditState(ds) || grid->SelectedRows()->Count() == 0) return;
  const TQvDbGridAfterSelectionChangedEvent saved = grid->AfterSelectionChanged;
  grid->AfterSelectionChanged = {};
  vcl::TScopeExit restore([&] { grid->AfterSelectionChanged = saved; });
  if (!grid->IsPagingDataSet()) grid->SelectedRows()->Refresh();
}

void TQvDBGridDataLink::RecordChanged(vcl::TField* AField) {
  qvcl::TGridDataLink::RecordChanged(AField);
  auto* grid = dynamic_cast<TQvDBGrid*>(Grid());
  if (grid && !grid->ObjectDataSet()) grid->QvColumns()->ClearCacheOnColumns();
}

void TQvDBGridDataLink::DataSetScrolled(Integer ADistance) {
  qvcl::TGridDataLink::DataSetScrolled(ADistance);
  if (auto* grid = dynamic_cast<TQvDBGrid*>(Grid())) grid->UpdateInfoGridPanel();
}

void TQvDBGridDataLink::EditingChanged() {
  qvcl::TGridDataLink::EditingChanged();
  auto* grid = dynamic_cast<TQvDBGrid*>(Grid());
  vcl::TDataSet* ds = DataSet();
  if (!grid || !ds || grid->Columns()->Count() == 0 || IsEditState(ds)) return;
  if (grid->ObjectDataSet()) grid->QvColumns()->ClearCacheOnCurrentRow();
  else grid->QvColumns()->ClearCacheOnColumns();
}

void TQvDBGridDataLink::FocusControl(vcl::TField** AField) {
  if (IsModified()) qvcl::TGridDataLink::FocusControl(AField);
}

// ---------------------------------------------------------------------------------------------------
// The grid

TQvDBGrid::TQvDBGrid(vcl::TComponent* AOwner) : qcl::TQCLDBGrid(AOwner) {
  ReplaceColumnsAndLink(std::make_unique<TQvDBGridColumns>(this), std::make_unique<TQvDBGridDataLink>(this));
  FOldOnSelectedRowsChange = SelectedRows()->OnChange;
  SelectedRows()->OnChange = vcl::TNotifyEvent(this, &TQvDBGrid::SelectedRowsChanged);
  FDeleteAutoConfirmation = std::make_shared<qcl::TQvAutoConfirmationMaster>(true);
  FImageChangeLink = std::make_unique<vcl::TChangeLink>();
  FImageChangeLink->OnChange = vcl::TNotifyEvent(this, &TQvDBGrid::ImagesChanged);
  RecreateCell();
}

TQvDBGrid::~TQvDBGrid() {
  // The host's manager or channel service failing must not keep the grid from going.
  try {
    vcl::IPtr<qrl::IQvDisposable> disposable;
    if (FColumnsMgr && vcl::Supports<qrl::IQvDisposable>(FColumnsMgr.get(), disposable)) disposable->Dispose();
  } catch (const vcl::Exception&) {
  }
  FColumnsMgr = nullptr;
  try {
    DropChannel();
  } catch (const vcl::Exception&) {
  }
  SelectedRows()->OnChange = FOldOnSelectedRowsChange;
  SetInfoGridPanel(nullptr);
}

void TQvDBGrid::SetInfoGridPanel(TQvInfoGridPanel* AValue) {
  if (FInfoGridPanel == AValue) return;
  if (FInfoGridPanel) {
    FInfoGridPanel->OnIsPagingDataSet = nullptr;
    FInfoGridPanel->OnRecordCount = nullptr;
    FInfoGridPanel->OnRecordPosition = nullptr;
    FInfoGridPanel->OnFreed = nullptr;
  }
  FInfoGridPanel = AValue;
  if (!AValue) return;
  // The panel shows one grid: the grid that showed it so far lets go of it, so that it neither
  // feeds it any more nor keeps it once it is freed.
  if (AValue->OnFreed) std::exchange(AValue->OnFreed, nullptr)();
  AValue->SetMultiSelect(MultiSelect());
  // Either may go first: the panel tells the grid, the grid's destructor lets go of the panel.
  AValue->OnFreed = [this] { FInfoGridPanel = nullptr; };
  AValue->OnIsPagingDataSet = [this] { return IsPagingDataSet(); };
  // A paging dataset that counts for itself answers; any other dataset gives its record count and
  // number.
  AValue->OnRecordCount = [this]() -> Integer {
    vcl::TDataSet* ds = DataSet();
    if (!ds) return 0;
    if (auto* info = dynamic_cast<IQvPagingRecordInfo*>(ds); info && IsPagingDataSet()) return info->GetRecordCount();
    return ds->Active() ? ds->RecordCount() : 0;
  };
  AValue->OnRecordPosition = [this]() -> Integer {
    vcl::TDataSet* ds = DataSet();
    if (!ds) return 0;
    if (auto* info = dynamic_cast<IQvPagingRecordInfo*>(ds); info && IsPagingDataSet()) return info->GetRecordPosition();
    return ds->Active() ? ds->RecNo() : 0;
  };
  Invalidate();
}

void TQvDBGrid::Invalidate() {
  qcl::TQCLDBGrid::Invalidate();
  UpdateInfoGridPanel();
}

void TQvDBGrid::UpdateInfoGridPanel() {
  if (!FInfoGridPanel || Destroying()) return;
  vcl::TDataSet* ds = DataSet();
  if (ds) {
    if (IsSequenced()) {
      FInfoGridPanel->SetFiltered(static_cast<bool>(ds->OnFilterRecord));
      // A filtered dataset's count and position are not the visible rows' (only a paging dataset is
      // both sequenced and filtered through a handler).
      if (!ds->Active() || FInfoGridPanel->Filtered()) {
        FInfoGridPanel->SetAllCount(0);
      } else {
        if (FInfoGridPanel->AllCount() != ds->RecordCount()) FInfoGridPanel->SetAllCount(ds->RecordCount());
        if (FInfoGridPanel->Actual() != ds->RecNo()) FInfoGridPanel->SetActual(ds->RecNo());
      }
    } else {
      FInfoGridPanel->SetFiltered(static_cast<bool>(ds->OnFilterRecord));
      FInfoGridPanel->SetAllCount(0);
      FInfoGridPanel->InitRecordCountButtonCaption();
    }
  }
  if (!FSuppressSelectedCountRefresh && FInfoGridPanel->SelectedCount() != SelectedRows()->Count())
    FInfoGridPanel->SetSelectedCount(SelectedRows()->Count());
}

vcl::TDataSet* TQvDBGrid::DataSet() const { return DataSource() ? DataSource()->DataSet() : nullptr; }

dynsql::TQvDataDataSet* TQvDBGrid::DataDataSet() const { return dynamic_cast<dynsql::TQvDataDataSet*>(DataSet()); }

dynsql::TQvCustomObjectDataSet* TQvDBGrid::ObjectDataSet() const {
  return dynamic_cast<dynsql::TQvCustomObjectDataSet*>(DataSet());
}

bool TQvDBGrid::IsDataDataSetDriven() const { return DataDataSet() != nullptr; }
bool TQvDBGrid::IsDataSetDriven() const { return DataSet() != nullptr; }

bool TQvDBGrid::IsPagingDataSet() const {
  vcl::TDataSet* ds = DataSet();
  return dynamic_cast<IQvPagingDataSet*>(ds) != nullptr;
}

bool TQvDBGrid::IsSequenced() {
  vcl::TDataSet* ds = DataSet();
  if (!ds)
    throw core::QvError(1, u"Checking if dataset is sequenced requires DataSource and DataSource.DataSet to be assigned.",
                        core::esSerious);
  bool result = ds->IsSequenced();
  if (!result && !IsPagingDataSet()) result = !ds->OnFilterRecord;
  // A dataset that filters its records through a handler knows no record numbers of its visible rows.
  if (result && ds->OnFilterRecord && !IsPagingDataSet()) result = false;
  return result;
}

vcl::IPtr<business::IQvObjectSpace> TQvDBGrid::GetObjectSpace() {
  if (OnGetObjectSpace) return OnGetObjectSpace();
  if (auto* ods = ObjectDataSet()) return ods->ObjectSpace();
  return nullptr;
}

business::TQvQREvaluator* TQvDBGrid::Evaluator(vcl::TDataSet* ADataSet) {
  const bool memory = dynamic_cast<cmpl::TQvMemoryDataset*>(ADataSet ? ADataSet : DataSet()) != nullptr;
  if (FEvaluator && memory != (dynamic_cast<business::TQvFieldListEvaluator*>(FEvaluator.get()) != nullptr)) {
    DropChannel();
    FEvaluator.reset();
  }
  if (!FEvaluator) {
    if (memory) FEvaluator = std::make_unique<business::TQvFieldListEvaluator>();
    else FEvaluator = std::make_unique<business::TQvObjectEvaluator>();
  }
  return FEvaluator.get();
}

vcl::IPtr<qrl::IQvApplicationContext> TQvDBGrid::GetAppContext() {
  if (!FAppContext)
    if (vcl::IPtr<business::IQvObjectSpace> space = GetObjectSpace()) FAppContext = space->GetAppContext();
  if (!FAppContext) FAppContext = qrl::GetGlobalAppContext();
  return FAppContext;
}

// ---------------------------------------------------------------------------------------------------
// Profiling

vcl::IPtr<profiler::IQvProfiler> TQvDBGrid::Profiler() {
  if (!FProfiler)
    if (vcl::IPtr<qrl::IQvApplicationContext> context = GetAppContext())
      if (auto service = context->TryGetExtension<profiler::IQvProfilerACe>()) FProfiler = service->GetCPNTProfiler();
  return FProfiler;
}

TQvDBGrid::TProfiledCall::TProfiledCall(TQvDBGrid& AGrid, const char16_t* AOperation)
    : FProfiler(AGrid.Profiler()), FOperation(AOperation) {
  if (!FProfiler) return;
  FClass = AGrid.ClassName();
  FProfiler->EnterProc(FClass, FOperation, nullptr);
}

TQvDBGrid::TProfiledCall::~TProfiledCall() {
  if (!FProfiler) return;
  try {
    FProfiler->ExitProc(FClass, FOperation, nullptr);
  } catch (const vcl::Exception&) {
    // A profiler that fails to record the exit must not turn the grid's operation into a failure.
  }
}

// ---------------------------------------------------------------------------------------------------
// Columns by field name

qvcl::TColumn* TQvDBGrid::GetColumnByFieldName(const String& AFieldName) {
  const String wanted = vcl::LowerCase(AFieldName);
  for (Integer i = 0; i < Columns()->Count(); ++i)
    if (vcl::LowerCase(Columns()->Items(i)->FieldName()) == wanted) return Columns()->Items(i);
  vcl::AssertFailed(u"Column " + AFieldName + u" not found in grid " + Name(), __FILE__, __LINE__);
}

void TQvDBGrid::DeleteColumnByFieldName(const String& AFieldName) {
  for (Integer i = 0; i < Columns()->Count(); ++i)
    if (vcl::SameText(Columns()->Items(i)->FieldName(), AFieldName)) {
      Columns()->Delete(i);
      return;
    }
}

std::vector<TQvColumn*> TQvDBGrid::ColumnsNamedIn(const std::vector<String>& AFieldNames) {
  const auto listed = [&](const String& AName) {
    return !AName.empty() && std::any_of(AFieldNames.begin(), AFieldNames.end(),
                                         [&](const String& AListed) { return vcl::SameText(AListed, AName); });
  };
  std::vector<TQvColumn*> out;
  for (Integer i = QvColumns()->Count() - 1; i >= 0; --i) {
    TQvColumn* c = QvColumns()->QvItems(i);
    if (listed(c->FieldName()) || listed(c->ColExtender()->Props.FieldName)) out.push_back(c);
  }
  return out;
}

void TQvDBGrid::DeleteColumnsByFieldNames(const std::vector<String>& AFieldNames) {
  for (TQvColumn* c : ColumnsNamedIn(AFieldNames)) Columns()->Delete(c->Index());
}

void TQvDBGrid::HideColumnsByFieldNames(const std::vector<String>& AFieldNames) {
  for (TQvColumn* c : ColumnsNamedIn(AFieldNames)) c->SetVisible(false);
}

void TQvDBGrid::FindValueInGrid() {
  String fields;
  // The handler may close the form for good, with this grid: no dialog then.
  if (OnGetAdditionalFieldsForFindDialog &&
      !vcl::Survives(this, [&] { OnGetAdditionalFieldsForFindDialog(this, fields); }))
    return;
  vcl::IPtr<business::IQvObjectSpace> space = GetObjectSpace();
  CFxGridFindDialog::ExecuteDBGridFindDialog(space ? core::CreateContextFromCache(space) : nullptr, this, fields);
}

void TQvDBGrid::ImagesChanged(vcl::TObject*) { UpdateGridImageColumn(); }

void TQvDBGrid::SetImages(vcl::TCustomImageList* AValue) {
  if (FImages) FImages->UnRegisterChanges(FImageChangeLink.get());
  FImages = AValue;
  if (FImages) {
    FImages->RegisterChanges(FImageChangeLink.get());
    FImages->FreeNotification(this);
  }
  UpdateGridImageColumn();
}

void TQvDBGrid::SetImageFieldName(const String& AValue) {
  if (AValue == FImageFieldName) return;
  FImageFieldName = AValue;
  UpdateGridImageColumn();
}

void TQvDBGrid::Notification(vcl::TComponent* AComponent, vcl::TOperation Operation) {
  qcl::TQCLDBGrid::Notification(AComponent, Operation);
  if (Operation == vcl::opRemove && AComponent == FImages && FImages) {
    FImages->UnRegisterChanges(FImageChangeLink.get());
    FImages = nullptr;
    if (!Destroying()) UpdateGridImageColumn();
  }
}

Integer TQvDBGrid::GetOffs() const noexcept {
  const qvcl::TDBGridOptions lines = qvcl::dgColLines | qvcl::dgRowLines;
  return (Options() & lines) == lines ? 2 : 0;
}

void TQvDBGrid::UpdateGridImageColumn() {
  DisableCheckColumnsDefinition();
  auto enable = vcl::TScopeExit([this] { EnableCheckColumnsDefinition(); });
  if (qvcl::TColumn* old = ImageColumn()) Columns()->Delete(old->Index());
  if (FImageFieldName.empty() || !FImages) return;
  TQvColumn* image = QvColumns()->AddColumn();
  image->FGridImage = true;
  image->SetIndex(0);
  image->SetWidth(FImages->Width() + GetOffs());
}

qvcl::TColumn* TQvDBGrid::ImageColumn() const {
  if (!QvColumns()) return nullptr;
  for (Integer i = 0; i < QvColumns()->Count(); ++i)
    if (QvColumns()->QvItems(i)->FGridImage) return QvColumns()->QvItems(i);
  return nullptr;
}

void TQvDBGrid::DrawImage(vcl::TCanvas* ACanvas, const TRect& ARect, Integer AIndex, bool AIsFixed) {
  if (!FImages || FImages->Count() == 0) return;
  const vcl::TColor brush = ACanvas->Brush()->Color();
  auto restore = vcl::TScopeExit([&] { ACanvas->Brush()->SetColor(brush); });
  if (AIsFixed) {
    TRect fill = ARect;
    // Styles off: the fixed colour; a custom style: what the grid painted there; else the style's
    // grid colour.
    if (vcl::TStyleManager::IsCustomStyleActive()) {
      ACanvas->Brush()->SetColor(ACanvas->Pixel(ARect.Left, ARect.Top));
    } else {
      ACanvas->Brush()->SetColor(vcl::StyleServices()->Enabled() ? vcl::StyleServices()->GetStyleColor(vcl::scGrid)
                                                                  : FixedColor());
      if (AIndex > 0) fill = {fill.Left - 1, fill.Top - 1, fill.Right + 1, fill.Bottom + 1};
    }
    ACanvas->FillRect(fill);
  }
  if (AIndex < 1) return;
  const Integer index = std::min(AIndex - 1, FImages->Count() - 1);
  FImages->Draw(ACanvas, ARect.Left + (ARect.Right - ARect.Left - FImages->Width()) / 2,
                (ARect.Top + ARect.Bottom - FImages->Height()) >> 1, index);
}

void TQvDBGrid::SetGridIdentification(const TQvGridIdentification& AValue) {
  if (AValue.GridID == FGridIdentification.GridID) return;
  FGridIdentification = AValue;
  ColumnsMgr()->Reset();
}

String TQvDBGrid::GridID() const { return vcl::GUIDToString(FGridIdentification.GridID); }

String TQvDBGrid::GridIDPacked() const { return qrl::QRLGuid::Pack(FGridIdentification.GridID); }

void TQvDBGrid::SetColDefsAreSiteIndependent(bool AValue) {
  if (AValue == FColDefsAreSiteIndependent) return;
  FColDefsAreSiteIndependent = AValue;
  ColumnsMgr()->Reset();
}

void TQvDBGrid::EnableCheckColumnsDefinition() {
  if (--FDisableCheckColumnsDefinitionCounter < 0) {
    FDisableCheckColumnsDefinitionCounter = 0;
    vcl::AssertFailed(u"EnableCheckColumnsDefinition without DisableCheckColumnsDefinition", __FILE__, __LINE__);
  }
}

void TQvDBGrid::ColumnsDefinitionChanged() {
  if (FDisableCheckColumnsDefinitionCounter > 0) return;
  ReportColumnsChanged();
}

void TQvDBGrid::ReportColumnsChanged() {
  // The manager and the handler may close the form for good, with this grid.
  if (!vcl::Survives(this, [&] { ColumnsMgr()->ColumnsChanged(); })) return;
  if (OnChangeColumnsDefinition) OnChangeColumnsDefinition(this);
}

void TQvDBGrid::ColWidthsChanged() {
  // The scroll bar that comes or goes runs OnResize, which may close the form.
  if (!vcl::Survives(this, [this] { qcl::TQCLDBGrid::ColWidthsChanged(); })) return;
  if (Destroying() || FDisableCheckColumnsDefinitionCounter > 0) return;
  // The widths change in the middle of the grid's own work (a layout, a hidden column, a column
  // dragged wider), which goes on afterwards: the report, whose handler may close the form, waits
  // until that work is done.
  if (HandleAllocated()) vcl::PostMessage(Handle(), QM_COLUMNSCHANGED, 0, 0);
  else ReportColumnsChanged();
}

Integer TQvDBGrid::GetMinRowHeight() {
  switch (qcl::GetGridRowHeightMode()) {
    case 0: return 25;
    case 1: return 20;
    default: return qcl::TQCLDBGrid::GetMinRowHeight();
  }
}

Integer TQvDBGrid::GetMinTitleHeight() {
  switch (qcl::GetGridRowHeightMode()) {
    case 0: return 30;
    case 1: return 25;
    default: return qcl::TQCLDBGrid::GetMinTitleHeight();
  }
}

bool TQvDBGrid::MayShowEditor() {
  if (vcl::TField* field = SelectedField())
    if (!qcl::TComponentHelper::AccessibleByField(this, field->DataSet(), field)) return false;
  return qcl::TQCLDBGrid::MayShowEditor();
}

qvcl::TAlignment TQvDBGrid::ColumnAlignment(Integer ACol) {
  if (ACol >= 0 && ACol < Columns()->Count()) {
    const String& name = Columns()->Items(ACol)->FieldName();
    if (!name.empty() && name[0] == u'$') return qvcl::taRightJustify;
  }
  return qcl::TQCLDBGrid::ColumnAlignment(ACol);
}

void TQvDBGrid::CreateChannel() {
  DropChannel();
  vcl::IPtr<business::IQvObjectSpace> space = GetObjectSpace();
  if (!space) return;
  vcl::IPtr<business::IQvReportChannels> channels = GetAppContext()->GetExtension<business::IQvReportChannels>();
  String name;
  channels->CreateChannel(name, space);
  // The evaluator there is (of the kind its dataset needs) takes the channel.
  (FEvaluator ? FEvaluator.get() : Evaluator())->SetReportChannel(name);
}

void TQvDBGrid::EnsureChannel(vcl::TDataSet* ADataSet) {
  if (!Evaluator(ADataSet)->GetReportChannel().empty()) return;
  vcl::IPtr<qrl::IQvApplicationContext> context = GetAppContext();
  if (context && context->TryGetExtension<business::IQvReportChannels>() && GetObjectSpace()) CreateChannel();
}

void TQvDBGrid::DropChannel() {
  if (!FEvaluator || FEvaluator->GetReportChannel().empty()) return;
  vcl::IPtr<qrl::IQvApplicationContext> context = GetAppContext();
  if (auto channels = context ? context->TryGetExtension<business::IQvReportChannels>() : nullptr) {
    channels->DropChannel(FEvaluator->GetReportChannel());
    FEvaluator->SetReportChannel(u"");
  }
}

void TQvDBGrid::FireUserDefColumnCanvasHook() {
  // Nothing to ask while scripts are off (no context is made for every painted cell then).
  if (!core::CFxScripting::IsEnabled()) return;
  // One context serves every cell while the object space stays the same.
  vcl::IPtr<business::IQvObjectSpace> space = GetObjectSpace();
  if (space.get() != FHookContextSpace.get()) {
    FHookContextSpace = space;
    FHookContext = space ? core::CreateContextFromCache(space) : nullptr;
  }
  vcl::IPtr<core::IQvContext> context = FHookContext;
  if (!context || !context->GetCentralCache()) return;
  vcl::Variant params = vcl::VarArrayOf(
      {vcl::Variant(business::ObjectToInt64(this)), vcl::Variant(business::ObjectToInt64(Canvas()))});
  business::FireSysEventHook(context, u"CanvasForUserDefColumn_Hook", params);
}

void TQvDBGrid::EnablePaint() {
  if (FPaintCounter > 0) --FPaintCounter;
  Invalidate();
}

void TQvDBGrid::Paint() {
  if (FPaintCounter > 0 || FDisconnectedFromAppServer) return;
  try {
    qcl::TQCLDBGrid::Paint();
  } catch (const backend::ETCPDisconnected&) {
    FDisconnectedFromAppServer = true;  // every later paint would ask the lost server again
    throw;
  }
}

void TQvDBGrid::LayoutChanged() {
  qcl::TQCLDBGrid::LayoutChanged();
  if (QvColumns()) QvColumns()->ClearCacheOnColumns();
}

String TQvDBGrid::GetFieldDisplayText(TField* AField) {
  if (!qcl::TComponentHelper::AccessibleByField(this, DataSet(), AField)) return business::SDataProtectionMask;
  if (AField->DataType() == vcl::ftDateTime && !AField->IsNull() && AField->AsDateTime() == core::CFxDate::NullDate())
    return {};
  if (AField->DataType() == vcl::ftBlob) return AField->AsString();
  return qcl::TQCLDBGrid::GetFieldDisplayText(AField);
}

void TQvDBGrid::DrawColumnCell(const TRect& Rect, Integer DataCol, qvcl::TColumn* Column, qvcl::TGridDrawState State) {
  auto* c = dynamic_cast<TQvColumn*>(Column);
  const bool own = c && !(State & qvcl::gdFixed) && (c->ColExtender()->Active() || c->ColExtender()->Props.ActiveOnSystem);
  if (c && c->FGridImage && !(State & qvcl::gdFixed)) {
    vcl::TField* field = DataSet() ? DataSet()->FindField(FImageFieldName) : nullptr;
    DrawImage(Canvas(), Rect, field && !field->IsNull() ? field->AsInteger() : 0, true);
    return;
  }
  // The cell's colouring and drawing handlers may close the form for good, or take the column away
  // (lay the columns out anew): the cell ends there.
  if (!own) {
    if (!vcl::Survives(this, [&] { qcl::TQCLDBGrid::DrawColumnCell(Rect, DataCol, Column, State); })) return;
    if (!(State & qvcl::gdFixed) && HasColumn(Column)) DrawTwoFieldCell(Rect, Column);
    return;
  }
  // The row's colours, then the extender paints the whole cell (background included): the default
  // text under it would only be painted over.
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  PrepareColumnCellColours(Column, State);
  if (!StillHolds(self, c)) return;
  if (OnDrawColumnCell) OnDrawColumnCell(this, Rect, DataCol, Column, State);
  if (!StillHolds(self, c)) return;
  c->ColExtender()->Draw(Rect, State);
}

void TQvDBGrid::DrawTwoFieldCell(const TRect& ARect, qvcl::TColumn* AColumn) {
  const String& name = AColumn->FieldName();
  vcl::TDataSet* ds = DataSet();
  if (name.size() < 2 || name[0] != u'$' || !ds) return;
  const size_t sep = name.find(u'$', 1);
  if (sep == String::npos) return;
  vcl::TField* a = ds->FindField(name.substr(1, sep - 1));
  vcl::TField* b = ds->FindField(name.substr(sep + 1));
  if (!a || !b) return;
  // Each field's text handler may close the form for good, with this grid (and fields the form owns).
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  const String textA = GetFieldDisplayText(a);
  if (!self) return;
  const String textB = GetFieldDisplayText(b);
  if (!self) return;
  vcl::TCanvas& cv = *Canvas();
  const auto widthOf = [&cv](vcl::StringView APart) { return cv.TextWidth(APart); };
  const Integer w = cv.TextWidth(u"Wy");
  const Integer c = StripWidth(w, b->DisplayWidth());
  const Integer y = ARect.Top + (ARect.Height() - cv.TextHeight(u"Wy")) / 2;
  // A's end stands before B's strip and B's start in it: only what shows of each is measured and
  // painted.
  const Integer aRight = ARect.Right - c - 6;
  const vcl::TShownPart shownA = vcl::ShownEnd(textA, aRight - ARect.Left, widthOf);
  cv.TextRect(ARect, aRight - shownA.Width, y, shownA.Text);
  TRect rb{ARect.Right - c - 2, ARect.Top, ARect.Right - 2, ARect.Bottom};
  rb.Right = std::min(rb.Right, ClientWidth() - EdgeHorizontal());
  cv.TextRect(rb, rb.Left, y, vcl::ShownStart(textB, rb.Width(), widthOf).Text);
}

bool TQvDBGrid::ActiveRowSelected() { return qcl::TQCLDBGrid::ActiveRowSelected(); }

bool TQvDBGrid::ScrollBarVerticalIsVisible() {
  if (!HandleAllocated()) return false;
  TRect bar, first, thumb, last;
  return vcl::GetScrollBarParts(Handle(), vcl::SB_VERT, bar, first, thumb, last) && !bar.IsEmpty();
}

// ---------------------------------------------------------------------------------------------------
// Extender painting

void TQvColExtender::Draw(const TRect& ARect, qvcl::TGridDrawState AState) {
  FGridDrawState = AState;
  TQvDBGrid* grid = Grid();
  if (!grid) return;
  // The fields' text handlers and the scripted hook may close the form, or lay the columns out anew
  // and free this extender with its column: the cell ends there.
  TQvColumn* const column = FColumn;
  const vcl::TComponentWatch<TQvDBGrid> watch(grid);
  vcl::TCanvas& cv = *grid->Canvas();
  const bool focused = grid->Focused();
  const bool current = grid->DataLink()->ActiveRecord() + grid->TitleOffset() == grid->Row();
  const bool highlighted = focused && ((AState & (qvcl::gdSelected | qvcl::gdFocused)) || current);
  const bool plain = focused || (!(AState & (qvcl::gdSelected | qvcl::gdFocused)) && !current);
  const bool rowSelected = grid->ActiveRowSelected();
  const Integer height = ARect.Bottom - ARect.Top;
  const Integer space = cv.TextWidth(u" ");

  // AIndent: pixels at the cell's left that the text leaves free (a quantity's sign stands there).
  const auto textCell = [&](const String& T, Integer AIndent = 0) {
    vcl::TColor back = cv.Brush()->Color();
    bool backFound = false;
    if (!highlighted && !rowSelected) {
      const bool cond = Props.ConditionalFormat && EvalCondition();
      vcl::Byte style = cv.Font()->Style();
      if (cond ? Props.CondBold : Props.Bold) style |= vcl::fsBold;
      if (cond ? Props.CondItalic : Props.Italic) style |= vcl::fsItalic;
      cv.Font()->SetStyle(style);
      if (plain && (cond ? Props.IsCondForeColor : Props.IsForeColor))
        cv.Font()->SetColor(cond ? Props.CondForeColor : Props.ForeColor);
      if (cond ? Props.IsCondBackColor : Props.IsBackColor) {
        back = cond ? Props.CondBackColor : Props.BackColor;
        backFound = true;
      }
      if (!Props.ExpressionBackColor.empty()) {
        back = EvalExpressionBackColor();
        backFound = true;
      }
      if (backFound && plain && !Props.BackFillRectangle) cv.Brush()->SetColor(back);
    }
    // The rounded background shows the expression's colour on highlighted and selected rows too.
    if (Props.BackFillRectangle && !Props.ExpressionBackColor.empty()) {
      back = EvalExpressionBackColor();
      backFound = true;
    }
    // A line is as high as its font; only what the cell shows of the value is measured and painted.
    const Integer y = (height - cv.TextHeight(u"Wy")) / 2;
    const TRect textArea{std::min(ARect.Left + AIndent, ARect.Right), ARect.Top, ARect.Right, ARect.Bottom};
    Integer x = textArea.Left + space;
    const qvcl::TAlignment align = FColumn->Alignment();
    const vcl::TShownPart shown = vcl::ShownInCell(cv, T, textArea, qvcl::ToTextAlignment(align));
    // A right-aligned value wider than the cell starts where a left-aligned one does and is cut at
    // the right: an amount keeps its sign and leading digits.
    if (align == qvcl::taRightJustify) {
      x = ARect.Right - shown.Width - space;
      if (x < textArea.Left) x = textArea.Left + space;
    } else if (align == qvcl::taCenter) {
      x = ARect.Left + (ARect.Right - ARect.Left) / 2 - shown.Width / 2;
      if (AIndent > 0) x = std::max(x, textArea.Left + space);
    }
    if (!Props.BackFillRectangle) {
      cv.TextRect(ARect, x, ARect.Top + y, shown.Text);
      return;
    }
    // The cell keeps the row's colour; the value stands on a rounded rectangle of its own colour,
    // or of the row's when no colour was found (the row's font colour stays readable on it: white
    // on the highlight, not on the grid's white).
    cv.FillRect(ARect);
    const vcl::TColor penColour = cv.Pen()->Color(), brushColour = cv.Brush()->Color();
    const vcl::TBrushStyle brushStyle = cv.Brush()->Style();
    const vcl::TColor fontColour = cv.Font()->Color();
    vcl::TScopeExit restore([&] {
      cv.Pen()->SetColor(penColour);
      cv.Brush()->SetStyle(brushStyle);
      cv.Brush()->SetColor(brushColour);
      cv.Font()->SetColor(fontColour);
    });
    const vcl::TColor fill = backFound ? back : brushColour;
    cv.Pen()->SetColor(fill);
    cv.Brush()->SetColor(fill);
    cv.RoundRect(ARect.Left + 3, ARect.Top + 3, ARect.Right - 3, ARect.Bottom - 3, 3, 3);
    cv.Brush()->SetStyle(vcl::bsClear);
    if (Props.IsForeColor) cv.Font()->SetColor(Props.ForeColor);
    // A value wider than the cell stays in it, as without the rounded background.
    cv.TextRect(ARect, x, ARect.Top + y, shown.Text);
  };

  const auto checkBox = [&](bool AChecked, bool AEnabled) {
    // A highlighted cell keeps the highlight the grid gave it.
    if (!highlighted && plain && !rowSelected) {
      vcl::TColor fill = grid->Color();
      if (Props.ConditionalFormat && Props.IsCondBackColor && EvalCondition()) fill = Props.CondBackColor;
      else if (Props.IsBackColor) fill = Props.BackColor;
      cv.Brush()->SetColor(fill);
    }
    cv.FillRect(ARect);
    // A custom style draws its own check-box element at the element's size (a disabled box as the
    // mixed state); the system look a classic 14-pixel box.
    const bool styled = vcl::TStyleManager::IsCustomStyleActive();
    vcl::TCustomStyle* style = styled ? vcl::TStyleManager::ActiveStyle() : nullptr;
    const vcl::TThemedElementDetails element =
        styled ? style->GetElementDetails(!AEnabled ? vcl::tbCheckBoxMixedNormal
                                          : AChecked ? vcl::tbCheckBoxCheckedNormal
                                                     : vcl::tbCheckBoxUncheckedNormal)
               : vcl::TThemedElementDetails{};
    vcl::TSize size{14, 14};
    if (styled && !style->GetElementSize(&cv, element, size)) size = {14, 14};
    Integer bx = ARect.Left + (ARect.Right - ARect.Left - size.cx) / 2;
    if (FColumn->Alignment() == qvcl::taLeftJustify) bx = ARect.Left + space;
    else if (FColumn->Alignment() == qvcl::taRightJustify) bx = ARect.Right - size.cx - space;
    if (ARect.Right - ARect.Left < size.cx) bx = ARect.Left;
    const Integer by = height >= size.cy ? ARect.Top + (height - size.cy) / 2 : ARect.Top;
    if (styled) {
      // One pixel to the left of the classic box's place; nothing is painted outside the box nor
      // outside the cell.
      const TRect box{bx - 1, by, bx - 1 + size.cx, by + size.cy};
      vcl::IPaintDevice* device = cv.Device();
      if (device) {
        device->SaveState();
        device->IntersectClipRect(ARect);
        device->IntersectClipRect(box);
      }
      vcl::TScopeExit restoreClip([device] {
        if (device) device->RestoreState();
      });
      style->DrawElement(&cv, element, box, &ARect);
      return;
    }
    const TRect box{bx, by, bx + size.cx, by + size.cy};
    cv.Brush()->SetColor(AEnabled ? vcl::clWindow : vcl::clBtnFace);
    cv.FillRect(box);
    cv.Brush()->SetColor(AEnabled ? vcl::clWindowText : vcl::clGrayText);
    cv.FrameRect(box);
    if (AChecked && AEnabled) {
      cv.Pen()->SetColor(vcl::clWindowText);
      cv.Polyline({{bx + 3, by + 7}, {bx + 6, by + 10}, {bx + 11, by + 4}});
      cv.Polyline({{bx + 3, by + 8}, {bx + 6, by + 11}, {bx + 11, by + 5}});
    }
  };

  // A system column "$A$B": field A's text right-aligned in front of field B's, B in a strip as wide
  // as its display width; A loses characters from its beginning until it fits.
  const String& name = FColumn->FieldName();
  if (Props.ActiveOnSystem && !name.empty() && name[0] == u'$') {
    const size_t second = name.find(u'$', 1);
    const String a = grid->DataSet()->FieldByName(name.substr(1, second == String::npos ? String::npos : second - 1))
                   .DisplayText();
    if (!StillHolds(watch, column)) return;
    const vcl::TField& fieldB = grid->DataSet()->FieldByName(second == String::npos ? String() : name.substr(second + 1));
    const String textB = fieldB.DisplayText();
    if (!StillHolds(watch, column)) return;
    textCell(String());
    const Integer wB = StripWidth(cv.TextWidth(u"Wy"), fieldB.DisplayWidth());
    // Found by halving, not a character at a time: a long text costs about what shows of it.
    const vcl::StringView aShown = vcl::EndThatFits(a, ARect.Right - ARect.Left - wB - 6,
                                                    [&cv](vcl::StringView APart) { return cv.TextWidth(APart); });
    const Integer free = ARect.Right - ARect.Left - wB - cv.TextWidth(aShown) - 6;
    const Integer y = (height - cv.TextHeight(u"Wy")) / 2;
    const vcl::TBrushStyle brushStyle = cv.Brush()->Style();
    vcl::TScopeExit restore([&] { cv.Brush()->SetStyle(brushStyle); });
    cv.Brush()->SetStyle(vcl::bsClear);
    // Both texts stay in the cell: B's strip may be wider than a narrow cell.
    cv.TextRect(ARect, ARect.Left + free, ARect.Top + y, aShown);
    cv.TextRect(ARect, ARect.Right - wB - 2, ARect.Top + y,
                vcl::ShownStart(textB, wB + 2, [&cv](vcl::StringView APart) { return cv.TextWidth(APart); })
                    .Text);
    return;
  }

  TQvEvalDisplayResult value = GetDisplayValue();
  if (!StillHolds(watch, column)) return;
  grid->FireUserDefColumnCanvasHook();
  if (!StillHolds(watch, column)) return;
  const bool hidden = value.Data == business::SDataProtectionMask;
  if (hidden) {
    if (Props.DisplayType == uddtCheck) checkBox(false, false);
    else textCell(business::SDataProtectionMask);
    return;
  }
  switch (Props.DisplayType) {
    case uddtCheck:
      checkBox(value.DataBool, true);
      break;
    case uddtPercent: {
      cv.Brush()->SetColor(grid->Color());
      cv.FillRect(ARect);
      // The uncovered part is rounded in floating point: a fraction far beyond the cell's width
      // (either way) must not wrap around in integers. Above 100 % the bar fills the cell; at or
      // below 0 (or not a number) there is none.
      const Integer width = ARect.Right - ARect.Left;
      const double e = std::round(width * (1 - value.DataExt));
      const bool over = e < 0;
      Integer barRight = ARect.Left;
      if (over) barRight = ARect.Right;
      else if (e < width) barRight = ARect.Right - static_cast<Integer>(e);
      TRect bar{ARect.Left + 1, ARect.Top + 1, std::max(ARect.Left + 1, barRight - 1), ARect.Bottom - 1};
      vcl::TColor colour;
      if (over) colour = Props.IsOver100Color ? Props.Over100Color : SignalColor(u"acl_SignalColor_Red", vcl::TColor(0x3C3CD8));
      else if (Props.ConditionalFormat && Props.IsCondForeColor && EvalCondition()) colour = Props.CondForeColor;
      else if (Props.IsForeColor) colour = Props.ForeColor;
      else colour = SignalColor(u"acl_SignalColor_Green", vcl::TColor(0x50B050));
      if (bar.Right > bar.Left) {
        cv.Brush()->SetColor(colour);
        cv.FillRect(bar);
      }
      if (Props.IsBackColor && bar.Right < ARect.Right - 1) {
        cv.Brush()->SetColor(Props.BackColor);
        cv.FillRect({bar.Right, bar.Top, ARect.Right - 1, bar.Bottom});
      }
      if (over) {
        const Integer x = ARect.Right - 1, t = bar.Top, b = bar.Bottom;
        cv.Pen()->SetColor(vcl::clWindow);
        cv.Polygon({{x - 5, t}, {x - 1, t}, {x - 1, b - 1}, {x - 5, b - 1}, {x - 1, t + (b - t - 1) / 2}});
      }
      if (Props.DisplayPercent) {
        const vcl::TBrushStyle saved = cv.Brush()->Style();
        cv.Brush()->SetStyle(vcl::bsClear);
        cv.Font()->SetColor(vcl::clWindowText);
        cv.TextRect(ARect, ARect.Left + (ARect.Right - ARect.Left - cv.TextWidth(value.Data)) / 2 + 1,
                    ARect.Top + (height - cv.TextHeight(value.Data)) / 2, value.Data);
        cv.Brush()->SetStyle(saved);
      }
      break;
    }
    case uddtDifferenceInQuantity: {
      String t = value.Data;
      // The sign is a minus that does not follow an exponent mark: "1E-7" is a tiny positive.
      std::size_t minus = t.find(u'-');
      while (minus != String::npos && minus > 0 && (t[minus - 1] == u'E' || t[minus - 1] == u'e'))
        minus = t.find(u'-', minus + 1);
      const bool negative = minus != String::npos;
      const bool positive = t.find_first_of(u"123456789") != String::npos;
      if (negative) t.erase(minus, 1);
      // The sign stands in a strip of a space and the sign at the cell's left; the number after it.
      const String sign = negative ? u"-" : positive ? u"+" : u"";
      textCell(t, sign.empty() ? 0 : space + space + cv.TextWidth(sign));
      if (!sign.empty()) cv.TextOut(ARect.Left + space, ARect.Top + 2, sign);
      break;
    }
    default:
      textCell(value.Data);
      break;
  }
}

// ---------------------------------------------------------------------------------------------------
// Sorting by a title click

String TQvDBGrid::BusinessSortName(const String& AField) {
  dynsql::TQvCustomObjectDataSet* ods = ObjectDataSet();
  if (!ods) return {};
  try {
    vcl::IPtr<business::IQvObjectSpace> space = GetObjectSpace();
    vcl::IPtr<business::IQvBusinessObject> dummy = space ? space->GetDummyObject(ods->GetBusinessObjectCLSID()) : nullptr;
    vcl::IPtr<business::IQvBusinessData> data = dummy ? dummy.As<business::IQvBusinessData>() : nullptr;
    business::PQvBusinessFieldDescRecord desc = nullptr;
    if (data && data->FindFieldDesc(AField, desc) && desc) return desc->Name;
  } catch (const vcl::Exception&) {
    // A class the business model does not know names no field.
  }
  return {};
}

vcl::IPtr<cmpl::IQRLFldSortProps> TQvDBGrid::FindSortItem(cmpl::IQRLDataSetSort& ASorter, const String& AField) {
  std::optional<String> business;
  for (Integer i = 0; i < ASorter.GetSortingItemsCount(); ++i) {
    vcl::IPtr<cmpl::IQRLFldSortProps> item = ASorter.GetSortingItems(i);
    const String name = item->GetName();
    if (vcl::SameText(name, AField)) return item;
    if (!business) business = BusinessSortName(AField);
    if ((!business->empty() && vcl::SameText(*business, name)) || cmpl::CQRLSorterLegacy::CompareField(AField, name))
      return item;
  }
  return nullptr;
}

String TQvDBGrid::SortFieldOf(qvcl::TColumn* AColumn) {
  if (!AColumn) return {};
  if (!AColumn->FieldName().empty()) return AColumn->FieldName();
  if (auto* c = dynamic_cast<TQvColumn*>(AColumn); c && c->ColExtender()->Active())
    return c->ColExtender()->GetProperDBMeaning();
  return {};
}

bool TQvDBGrid::SortOrTell(cmpl::IQRLDataSetSort& ASorter, const vcl::IPtr<cmpl::IQRLFieldsSortCrate>& ACrate,
                           const String& ACaptions) {
  // A request without entries asks for no sort: SortData answers it, and there is nothing to tell.
  if (ACrate && ACrate->GetCount() == 0) return ASorter.SortData(ACrate);
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  const vcl::TComponentWatch<vcl::TDataSet> data(DataSet());
  String text = vcl::Format(SCannotSort, {ACaptions});
  try {
    if (ASorter.SortData(ACrate)) return true;
  } catch (const vcl::EDatabaseError& E) {
    text += u"\n" + E.Message();
    // The rows forgot their sort fields, while the sorter still tells the sort before the request:
    // it is brought to the rows' own state, and the titles show that.
    if (auto* memory = dynamic_cast<cmpl::TQALMemoryDataset*>(data.Get())) memory->Sorter()->ActualizeSortingInfo();
    if (self) Invalidate();
  }
  if (self)
    core::ShowMessageEx(dynsql::SInformationCaption, text, core::mdInformation, vcl::GetParentForm(this), false, 0);
  return false;
}

void TQvDBGrid::TitleClick(qvcl::TColumn* Column) {
  // The dataset's handlers (AfterPost of the pending edit, OnAfterSort) may close the form for good:
  // nothing of the freed grid is touched afterwards.
  const vcl::TComponentWatch<TQvDBGrid> self(this);
  vcl::TDataSet* ds = DataSet();
  // A pending edit is posted first, also when the click only fires the event. The rows' AfterPost
  // may free them alone, or lay the columns out anew and free the clicked one: there is nothing to
  // sort then.
  if (ds && IsEditState(ds)) {
    const vcl::TComponentWatch<vcl::TDataSet> rows(ds);
    ds->Post();
    if (!self || !rows || (Column && !HasColumn(Column))) return;
  }
  auto* sorter = dynamic_cast<cmpl::IQRLDataSetSort*>(ds);
  if (!ds || !sorter || (Options() & qvcl::dgDisableSorting) || !Column || Column->Index() != FPressedColIndex) {
    qcl::TQCLDBGrid::TitleClick(Column);
    return;
  }
  const String field = SortFieldOf(Column);
  if (field.empty() || !sorter->CanSortField(field)) return;
  cmpl::TQRLDatasetSorting direction = cmpl::dssAscending;
  if (vcl::IPtr<cmpl::IQRLFldSortProps> item = FindSortItem(*sorter, field);
      item && item->GetSortingType() == cmpl::dssAscending)
    direction = cmpl::dssDescending;
  const Integer left = LeftCol();
  DisablePaint();
  {
    vcl::TScopeExit enable([&] {
      if (!self) return;
      if (LeftCol() != left && left < ColCount()) SetLeftCol(left);
      EnablePaint();
    });
    auto crate = vcl::New<cmpl::TQRLFieldsSortCrate>();
    const String caption = Column->Title()->Caption();
    crate->Add(field, direction, caption);
    SortOrTell(*sorter, crate, caption);
    if (!self) return;
  }
  // The sort's handlers may have laid the columns out anew: a column gone is handed to nobody.
  if (HasColumn(Column)) qcl::TQCLDBGrid::TitleClick(Column);
}

void TQvDBGrid::CheckTitleButton(Integer ACol, Integer, bool& AEnabled) {
  auto* sorter = dynamic_cast<cmpl::IQRLDataSetSort*>(DataSet());
  const String field = ACol >= 0 && ACol < Columns()->Count() ? SortFieldOf(Columns()->Items(ACol)) : String();
  AEnabled = sorter && !field.empty() && sorter->CanSortField(field);
}

void TQvDBGrid::GetBtnParams(qvcl::TColumn* Column, vcl::TFont* AFont, vcl::TColor& ABackground,
                             qcl::TSortMarker& ASortMarker, bool AIsDown) {
  auto* sorter = dynamic_cast<cmpl::IQRLDataSetSort*>(DataSet());
  const String field = SortFieldOf(Column);
  if (sorter && !field.empty() && sorter->CanSortField(field)) {
    ASortMarker = qcl::smNone;
    if (vcl::IPtr<cmpl::IQRLFldSortProps> item = FindSortItem(*sorter, field))
      ASortMarker = item->GetSortingType() == cmpl::dssDescending ? qcl::smDown : qcl::smUp;
  }
  qcl::TQCLDBGrid::GetBtnParams(Column, AFont, ABackground, ASortMarker, AIsDown);
}

void TQvDBGrid::TQvCell::GetSortProperties(qvcl::TColumn* ADrawColumn, bool ADown, bool& AShowSortMarker,
                                            qvcl::TQvSortState& ASortState, qcl::TSortMarker& ASortMarker,
                                            vcl::TField* AField, qvcl::TGridDrawState& AState, Integer ACol,
                                            Integer ARow) {
  ASortMarker = qcl::smNA;
  AShowSortMarker = (AState & qvcl::gdFixed) && ARow < FGrid->FixedRows() && ACol >= FGrid->FixedCols();
  if (AShowSortMarker && FGrid->TitleButtons() && !(FGrid->Options() & qvcl::dgDisableSorting) && ADrawColumn) {
    vcl::TCanvas& cv = *FGrid->Canvas();
    vcl::TColor background = cv.Brush()->Color();
    FGrid->GetBtnParams(ADrawColumn, cv.Font(), background, ASortMarker, ADown);
    // The handler may close the form for good, with the grid and this cell object.
    if (AField && FGrid->OnGetBtnParams &&
        !vcl::Survives(FGrid, [&] { FGrid->OnGetBtnParams(this, AField, cv.Font(), background, ASortMarker, ADown); }))
      return;
    cv.Brush()->SetColor(background);
    if (ASortMarker == qcl::smNone && !FGrid->ShowUnsortedMarker) ASortMarker = qcl::smNA;
  }
  AShowSortMarker = AShowSortMarker && ASortMarker != qcl::smNA;
  if (AShowSortMarker) AState |= qvcl::gdSortMarker;
  else ASortMarker = qcl::smNA;
  ASortState = ASortMarker == qcl::smDown ? qvcl::sstQvDown : ASortMarker == qcl::smUp ? qvcl::sstQvUp : qvcl::sstQvNone;
}

namespace {

/// The 7 x 7 sort marker with its left edge at ARect.Left, centred over ARect's height: the frame of
/// a square for smNone, a triangle pointing down or up for smDown and smUp, nothing for smNA.
/// Arrows take the sorted title's named colour, the square the style's header text colour.
void DrawSortMarker(vcl::TCanvas& ACanvas, qcl::TSortMarker AMarker, const TRect& ARect) {
  if (AMarker == qcl::smNA) return;
  const Integer x0 = ARect.Left, y0 = ARect.Top + (ARect.Bottom - ARect.Top - 7) / 2;
  const vcl::TColor colour = AMarker == qcl::smNone
                                 ? vcl::StyleServices()->GetStyleFontColor(vcl::sfHeaderSectionTextNormal)
                                 : qcl::QCLNamedColors::Get(u"acl_SortingColumnTitleFont");
  const auto row = [&](Integer AY, Integer AFrom, Integer ATo) {
    for (Integer x = AFrom; x <= ATo; ++x) ACanvas.SetPixel(x0 + x, y0 + AY, colour);
  };
  if (AMarker == qcl::smNone) {
    row(0, 0, 6);
    row(6, 0, 6);
    for (Integer y = 1; y < 6; ++y) {
      ACanvas.SetPixel(x0, y0 + y, colour);
      ACanvas.SetPixel(x0 + 6, y0 + y, colour);
    }
  } else {
    const bool down = AMarker == qcl::smDown;
    for (Integer k = 0; k < 4; ++k) row(down ? 1 + k : 4 - k, k, 6 - k);
  }
}

}  // namespace

bool TQvDBGrid::ShowVerticalLines() { return qcl::GetGridHorizontalLines(); }

void TQvDBGrid::DrawTitleText(vcl::TCanvas& ACanvas, const TRect& ARect, Integer AX, Integer AY, const String& AText) {
  if (!vcl::StyleServices()->Enabled()) {
    qcl::TQCLDBGrid::DrawTitleText(ACanvas, ARect, AX, AY, AText);
    return;
  }
  qcl::CFxCanvas::TextRectCondens(&ACanvas, {AX, ARect.Top, ARect.Right, ARect.Bottom}, AText,
                                  vcl::tfLeft | vcl::tfVerticalCenter | vcl::tfSingleLine | vcl::tfEndEllipsis);
}

void TQvDBGrid::DrawCell(Integer ACol, Integer ARow, TRect ARect, qvcl::TGridDrawState AState) {
  const Integer dataCol = ACol - IndicatorOffset();
  qvcl::TColumn* column = dataCol >= 0 && dataCol < Columns()->Count() ? Columns()->Items(dataCol) : nullptr;
  const bool down = column && FTitlePressed && TitleButtons() && column == PressedCol();
  bool show = false;
  qvcl::TQvSortState sortState = qvcl::sstQvNone;
  qcl::TSortMarker marker = qcl::smNA;
  // The title's handler and the cell's handlers may close the form for good.
  if (!vcl::Survives(this, [&] {
        static_cast<TQvCell*>(Cell())->GetSortProperties(column, down, show, sortState, marker,
                                                         column ? column->Field() : nullptr, AState, ACol, ARow);
      }))
    return;
  if (!vcl::Survives(this, [&] { qcl::TQCLDBGrid::DrawCell(ACol, ARow, ARect, AState); })) return;
  if (!column || ARow >= TitleOffset()) return;
  vcl::TCanvas& cv = *Canvas();
  const bool separator =
      ARow == 0 && marker != qcl::smDown && marker != qcl::smUp && !SuppressTitleColumnsSeparators;
  if (separator) {
    // A one-pixel line at the cell's right end; on the grid line itself when lines are drawn.
    const Integer x = ShowVerticalLines() ? ARect.Right : ARect.Right - 1;
    cv.Brush()->SetColor(qcl::QCLNamedColors::Get(u"acl_GridLineColor"));
    cv.FillRect({x, ARect.Top + 3, x + 1, ARect.Bottom - 3});
  }
  if (!show) return;
  const TRect text = GetTitleTextRect(dataCol, ARect, AState);
  TRect m{text.Right + 3, ARect.Top, text.Right + 13, ARect.Bottom + 1};
  if (separator) {
    m.Top = ARect.Top + 3;
    m.Bottom = ARect.Bottom - 3;
  }
  const Integer inset = (Options() & qvcl::dgColLines) && (Options() & qvcl::dgRowLines) ? 2 : 1;
  m.Top += inset;
  m.Bottom -= inset + GridLineWidth();
  DrawSortMarker(cv, marker, m);
}

void UsePlatformGridInSelectionDialogs() noexcept {
  qcl::SetSelectionGridFactory([](vcl::TComponent* AOwner) -> qcl::TQCLDBGrid* {
    auto* grid = new TQvDBGrid(AOwner);
    // Beside a title of a few letters the hollow square of an unsorted column reads as a character
    // the font lacks: a selection dialog marks its sorted column alone.
    grid->ShowUnsortedMarker = false;
    return grid;
  });
}

}  // namespace businessui
