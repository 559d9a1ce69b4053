// The expression label and its link.
#include "businessui/QvLabel.h"

#include "base/SysUtils.h"
#include "business/ReportChannels.h"
#include "components/HelperTComponent.h"
#include "dynsql/QvObjectDataSet.h"

namespace businessui {

using namespace vcl;

TQvDBExpressionLink::TQvDBExpressionLink(TQvLabel* ALabel) {
  fOnDataSetChanged = {ALabel, &TQvLabel::DataChange};
  fOnActiveChanged = {ALabel, &TQvLabel::DataChange};
  if (ALabel->EvaluateOnRecordChange()) fOnRecordChanged = {ALabel, &TQvLabel::RecordChange};
}

TQvLabel::TQvLabel(TComponent* AOwner) : qcl::TQCLLabel(AOwner) { CreateDataLink(); }

TQvLabel::~TQvLabel() {
  if (fEvaluator && !fReportChannel.empty()) {
    try {
      if (IPtr<business::IQvReportChannels> channels = business::FindReportChannels()) channels->DropChannel(fReportChannel);
    } catch (...) {
    }
  }
  fDataLink.reset();  // leaves the data source before the label's parts go
}

TDataSource* TQvLabel::DataSource() const { return fDataLink ? fDataLink->DataSource() : nullptr; }

void TQvLabel::SetDataSource(TDataSource* AValue) {
  fDataLink->SetDataSource(AValue);
  if (!ExpressionMode()) DataChange(this);
}

bool TQvLabel::ExpressionMode() const { return !fExpression.empty(); }

void TQvLabel::SetDataField(const String& AValue) {
  const bool wasExpression = ExpressionMode();
  fExpression.clear();
  fDataField = AValue;
  if (wasExpression) CreateDataLink();
  if (auto* field = dynamic_cast<qcl::TQvFieldDataLink*>(fDataLink.get())) field->SetFieldName(AValue);
  DataChange(this);
}

void TQvLabel::SetExpression(const String& AValue) {
  if (AValue == fExpression) return;
  fExpression = AValue;
  CreateDataLink();
  Evaluate();
}

void TQvLabel::SetEvaluateOnRecordChange(bool AValue) {
  if (AValue == fEvaluateOnRecordChange) return;
  fEvaluateOnRecordChange = AValue;
  // The record handler is set when the expression link is made.
  if (ExpressionMode()) {
    TDataSource* source = DataSource();
    fDataLink = std::make_unique<TQvDBExpressionLink>(this);
    fDataLink->SetDataSource(source);
  }
}

void TQvLabel::CreateDataLink() {
  TDataSource* source = DataSource();
  if (ExpressionMode()) {
    if (dynamic_cast<TQvDBExpressionLink*>(fDataLink.get())) return;  // the expression link stays
    fDataLink.reset();
    fDataLink = std::make_unique<TQvDBExpressionLink>(this);
  } else {
    if (dynamic_cast<qcl::TQvFieldDataLink*>(fDataLink.get())) return;
    fDataLink.reset();
    auto link = std::make_unique<qcl::TQvFieldDataLink>();
    link->OnDataChange = {this, &TQvLabel::DataChange};
    link->OnActiveChange = {this, &TQvLabel::DataChange};
    link->SetFieldName(fDataField);
    fDataLink = std::move(link);
  }
  fDataLink->SetDataSource(source);
}

void TQvLabel::DataChange(TObject*) {
  if (auto* link = dynamic_cast<qcl::TQvFieldDataLink*>(fDataLink.get())) {
    // Without a field name the label keeps the caption it was given.
    TField* field = link->Field();
    if (!fDataField.empty()) SetCaption(field && link->Active() ? field->DisplayText() : String());
  }
  Evaluate();
}

IPtr<business::IQvObjectSpace> TQvLabel::ObjectSpace() {
  if (!fObjectSpaceFound) {
    fObjectSpaceFound = true;
    if (IPtr<core::IQvObjectSpace> space = qcl::CFxCmplQorva::FindObjectSpace(OnGetObjectSpace, {this, DataSource()}))
      fObjectSpace = space.As<business::IQvObjectSpace>();
    // Without a context on the way, the object dataset's own object space.
    if (!fObjectSpace)
      if (auto* objects = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(fDataLink->DataSet())) fObjectSpace = objects->ObjectSpace();
  }
  return fObjectSpace;
}

void TQvLabel::Evaluate() {
  if (Trim(fExpression).empty() || !qcl::TComponentHelper::IsDataLinkActive(this, fDataLink.get())) return;
  try {
    auto* objects = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(fDataLink->DataSet());
    IPtr<business::IQvBusinessObject> object;
    if (objects && objects->Active() && !objects->IsEmpty()) object = objects->CurrentObject();
    if (!object) {
      SetCaption(u"");
      return;
    }
    if (!fEvaluator) {
      fEvaluator = std::make_unique<business::TQvObjectEvaluator>();
      if (IPtr<business::IQvReportChannels> channels = business::FindReportChannels())
        if (IPtr<business::IQvObjectSpace> space = ObjectSpace()) {
          channels->CreateChannel(fReportChannel, space);
          fEvaluator->SetReportChannel(fReportChannel);
        }
    }
    String text;
    fEvaluator->EvalDisplay(object, nullptr, fExpression, u"").ResultString(text);
    SetCaption(text);
  } catch (const Exception& E) {
    // A label shows what went wrong instead of raising from a data event.
    SetCaption(E.Message());
  }
}

}  // namespace businessui
