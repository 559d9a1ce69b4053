// The expression label and its link.
#include "businessui/QvLabel.h"

#include "base/ComponentWatch.h"
#include "base/SysUtils.h"
#include "business/ReportChannels.h"
#include "components/HelperTComponent.h"
#include "dynsql/QvObjectDataSet.h"

namespace businessui {

using namespace vcl;

TQvDBExpressionLink::TQvDBExpressionLink(TQvLabel* ALabel) {
  FOnDataSetChanged = {ALabel, &TQvLabel::DataChange};
  FOnActiveChanged = {ALabel, &TQvLabel::DataChange};
  if (ALabel->EvaluateOnRecordChange()) FOnRecordChanged = {ALabel, &TQvLabel::RecordChange};
}

TQvLabel::TQvLabel(TComponent* AOwner) : qcl::TQCLLabel(AOwner) {
  qcl::PublishDataBinding<TQvLabel>(&TQvLabel::DataField, &TQvLabel::SetDataField);
  CreateDataLink();
}

TQvLabel::~TQvLabel() {
  if (FEvaluator && !FReportChannel.empty()) {
    try {
      if (IPtr<business::IQvReportChannels> channels = business::FindReportChannels()) channels->DropChannel(FReportChannel);
    } catch (...) {
    }
  }
  FDataLink.reset();  // leaves the data source before the label's parts go
}

TDataSource* TQvLabel::DataSource() const { return FDataLink ? FDataLink->DataSource() : nullptr; }

void TQvLabel::SetDataSource(TDataSource* AValue) {
  // Joining an open source evaluates, and the object space's handler may close the form for good.
  if (!vcl::Survives(this, [&] { FDataLink->SetDataSource(AValue); })) return;
  if (!ExpressionMode()) DataChange(this);
}

bool TQvLabel::ExpressionMode() const { return !FExpression.empty(); }

void TQvLabel::SetDataField(const String& AValue) {
  const bool wasExpression = ExpressionMode();
  FExpression.clear();
  FDataField = AValue;
  if (wasExpression) CreateDataLink();
  if (auto* field = dynamic_cast<qcl::TQvFieldDataLink*>(FDataLink.get())) field->SetFieldName(AValue);
  DataChange(this);
}

void TQvLabel::SetExpression(const String& AValue) {
  if (AValue == FExpression) return;
  FExpression = AValue;
  if (!vcl::Survives(this, [this] { CreateDataLink(); })) return;
  Evaluate();
}

void TQvLabel::SetEvaluateOnRecordChange(bool AValue) {
  if (AValue == FEvaluateOnRecordChange) return;
  FEvaluateOnRecordChange = AValue;
  // The record handler is set when the expression link is made.
  if (ExpressionMode()) {
    TDataSource* source = DataSource();
    FDataLink = std::make_unique<TQvDBExpressionLink>(this);
    FDataLink->SetDataSource(source);
  }
}

void TQvLabel::CreateDataLink() {
  TDataSource* source = DataSource();
  if (ExpressionMode()) {
    if (dynamic_cast<TQvDBExpressionLink*>(FDataLink.get())) return;  // the expression link stays
    FDataLink.reset();
    FDataLink = std::make_unique<TQvDBExpressionLink>(this);
  } else {
    if (dynamic_cast<qcl::TQvFieldDataLink*>(FDataLink.get())) return;
    FDataLink.reset();
    auto link = std::make_unique<qcl::TQvFieldDataLink>();
    link->OnDataChange = {this, &TQvLabel::DataChange};
    link->OnActiveChange = {this, &TQvLabel::DataChange};
    link->SetFieldName(FDataField);
    FDataLink = std::move(link);
  }
  FDataLink->SetDataSource(source);
}

void TQvLabel::DataChange(TObject*) {
  if (auto* link = dynamic_cast<qcl::TQvFieldDataLink*>(FDataLink.get())) {
    // Without a field name the label keeps the caption it was given.
    TField* field = link->Field();
    if (!FDataField.empty()) SetCaption(field && link->Active() ? field->DisplayText() : String());
  }
  Evaluate();
}

IPtr<business::IQvObjectSpace> TQvLabel::ObjectSpace() {
  if (!FObjectSpaceFound) {
    FObjectSpaceFound = true;
    // The form's handler may close the form for good, and the label goes with it.
    IPtr<core::IQvObjectSpace> space;
    if (OnGetObjectSpace && !vcl::Survives(this, [&] { space = OnGetObjectSpace(nullptr); })) return nullptr;
    if (!space) space = qcl::CFxCmplQorva::FindObjectSpace({}, {this, DataSource()});
    if (space) FObjectSpace = space.As<business::IQvObjectSpace>();
    // Without a context on the way, the object dataset's own object space.
    if (!FObjectSpace)
      if (auto* objects = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(FDataLink->DataSet())) FObjectSpace = objects->ObjectSpace();
  }
  return FObjectSpace;
}

void TQvLabel::Evaluate() {
  if (Trim(FExpression).empty()) return;
  // A label taken off its data (no data source, a closed dataset) shows no record's value, as in
  // field mode.
  if (!qcl::TComponentHelper::IsDataLinkActive(this, FDataLink.get())) {
    SetCaption(u"");
    return;
  }
  try {
    auto* objects = dynamic_cast<dynsql::TQvCustomObjectDataSet*>(FDataLink->DataSet());
    IPtr<business::IQvBusinessObject> object;
    if (objects && objects->Active() && !objects->IsEmpty()) object = objects->CurrentObject();
    if (!object) {
      SetCaption(u"");
      return;
    }
    if (!FEvaluator) {
      FEvaluator = std::make_unique<business::TQvObjectEvaluator>();
      if (IPtr<business::IQvReportChannels> channels = business::FindReportChannels()) {
        IPtr<business::IQvObjectSpace> space;
        if (!vcl::Survives(this, [&] { space = ObjectSpace(); })) return;
        if (space) {
          channels->CreateChannel(FReportChannel, space);
          FEvaluator->SetReportChannel(FReportChannel);
        }
      }
    }
    String text;
    FEvaluator->EvalDisplay(object, nullptr, FExpression, u"").ResultString(text);
    SetCaption(text);
  } catch (const Exception& E) {
    // A label shows what went wrong instead of raising from a data event.
    SetCaption(E.Message());
  }
}

}  // namespace businessui
