// The expression label: a data-aware label that shows either one field of its dataset or the
// display result of an expression evaluated on the dataset's current business object.
//
//   auto* label = new businessui::TQvLabel(form);
//   label->SetParent(form);
//   label->SetDataSource(&source);
//   label->SetExpression(u"[AMOUNT]*1.21");   // expression mode: evaluated when the dataset changes
//   label->SetEvaluateOnRecordChange(true);   // ... and when a field of the current record changes
//   label->SetDataField(u"NAME");             // field mode again: the expression is cleared
//
// Main thread only.
#pragma once

#include <memory>

#include "business/EvalObj.h"
#include "components/CmplQorva.h"
#include "components/DataSetLinks.h"
#include "components/QCLControls.h"

namespace businessui {

class TQvLabel;

/// The link of a label in expression mode: it reports changes of the dataset, its activation and,
/// when the label asks for it, changes of the current record's fields.
class TQvDBExpressionLink : public qcl::TQvDataLink {
  VCL_CLASS(TQvDBExpressionLink, qcl::TQvDataLink)
 public:
  explicit TQvDBExpressionLink(TQvLabel* ALabel);
};

class TQvLabel : public qcl::TQCLLabel {
  VCL_CLASS(TQvLabel, qcl::TQCLLabel)
 public:
  explicit TQvLabel(vcl::TComponent* AOwner = nullptr);
  /// Drops the report channel the evaluator used (the host's report-channel service) and frees the
  /// evaluator.
  ~TQvLabel() override;

  vcl::TDataSource* DataSource() const;
  /// The data source stays the same when the label switches between field and expression mode.
  void SetDataSource(vcl::TDataSource* AValue);
  const vcl::String& DataField() const noexcept { return FDataField; }
  /// Clears the expression (field mode) and shows the field's display text.
  void SetDataField(const vcl::String& AValue);
  const vcl::String& Expression() const noexcept { return FExpression; }
  /// A changed value is stored, the link made for the mode (a non-empty expression: expression
  /// mode) and the expression evaluated.
  void SetExpression(const vcl::String& AValue);
  bool EvaluateOnRecordChange() const noexcept { return FEvaluateOnRecordChange; }
  /// With True, a change of a field of the current record evaluates the expression again; with
  /// False (the default) only a change of the dataset, a scroll or the link's activation does.
  void SetEvaluateOnRecordChange(bool AValue);
  /// Lets the form supply the object space; asked once, at the first evaluation. Without it (and
  /// without a context on the label, its owners or the data source) the object dataset's own.
  qcl::TQvOnGetObjectSpaceEvent OnGetObjectSpace;

  /// Nothing when the trimmed expression is empty; an empty caption while the link is not active
  /// (no data source, a closed dataset), as in field mode. Otherwise the caption
  /// becomes the display result over the current object of an object dataset (the data, "*****"
  /// for data that protection hides, the error text when the evaluation failed) and empty when
  /// there is no current object (also over any other dataset). Never raises.
  virtual void Evaluate();
  /// The link in use: a field link in field mode, an expression link in expression mode.
  vcl::TDataLink* DataLink() const noexcept { return FDataLink.get(); }

 protected:
  /// Makes the link of the current mode, handing it the previous link's data source.
  void CreateDataLink() override;
  /// Field mode: the field's text; then Evaluate.
  void DataChange(vcl::TObject* Sender) override;

 private:
  friend class TQvDBExpressionLink;
  void RecordChange(vcl::TField*) { Evaluate(); }
  bool ExpressionMode() const;
  vcl::IPtr<business::IQvObjectSpace> ObjectSpace();

  std::unique_ptr<vcl::TDataLink> FDataLink;
  vcl::String FExpression;
  vcl::String FDataField;
  bool FEvaluateOnRecordChange = false;
  std::unique_ptr<business::TQvObjectEvaluator> FEvaluator;
  vcl::IPtr<business::IQvObjectSpace> FObjectSpace;
  bool FObjectSpaceFound = false;
  vcl::String FReportChannel;
};

}  // namespace businessui
