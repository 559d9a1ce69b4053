// Where the component library's controls find their context and object space.
#include "components/CmplQorva.h"

#include "backend/DbOp.h"
#include "base/Format.h"
#include "core/Params.h"
#include "datasets/DBLinks.h"
#include "ui/Controls.h"

namespace qcl {

namespace {

vcl::IPtr<core::IQvContext> ContextOf(vcl::TObject* AObject) {
  auto* intf = dynamic_cast<vcl::IInterface*>(AObject);
  vcl::IPtr<core::IQvContextualObject> contextual;
  if (!vcl::Supports(intf, contextual)) return nullptr;
  return contextual->GetContext();
}

// Each step asks the component, its owner and, for a data source, its dataset, then moves to the
// parent. Only controls have a parent here, so a non-visual component gets a single round. A null
// context counts as not found and the search goes on.
vcl::IPtr<core::IQvContext> FindContextOfComponent(vcl::TComponent* AComponent) {
  for (vcl::TComponent* c = AComponent; c;) {
    if (auto context = ContextOf(c)) return context;
    if (auto context = ContextOf(c->Owner())) return context;
    if (auto* source = dynamic_cast<vcl::TDataSource*>(c))
      if (auto context = ContextOf(source->DataSet())) return context;
    auto* control = dynamic_cast<vcl::TControl*>(c);
    c = control ? control->Parent() : nullptr;
  }
  return nullptr;
}

// The stored defaults: the sub-key and the two names (the placeholder stays in the names).
constexpr char16_t kSortingKey[] = u"%s/ShowFirstDisplayName";
constexpr char16_t kSortingSorted[] = u"%s/SortObjectField";

// The user's ID fills the placeholder, which keeps each user's defaults apart within the company's
// properties: an ID of 7 would give 7/ShowFirstDisplayName. Loading and saving both take the key
// from here, so they cannot diverge.
vcl::String SortingSubKey(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace) {
  return vcl::Format(kSortingKey, {backend::GetCurrentUserID(AObjectSpace.As<vcl::IInterface>())});
}

}  // namespace

vcl::IPtr<core::IQvContext> CFxCmplQorva::FindContext(const core::TQvOnGetContextEvent& AEvent,
                                                      std::initializer_list<vcl::TComponent*> AComponents) {
  if (AEvent)
    if (auto context = AEvent(nullptr)) return context;
  // Each component's whole parent chain is searched before the next component is tried, so the
  // order of the list sets the preference.
  for (vcl::TComponent* c : AComponents)
    if (auto context = FindContextOfComponent(c)) return context;
  return nullptr;
}

vcl::IPtr<core::IQvObjectSpace> CFxCmplQorva::FindObjectSpace(const TQvOnGetObjectSpaceEvent& AEvent,
                                                              std::initializer_list<vcl::TComponent*> AComponents) {
  if (AEvent)
    if (auto space = AEvent(nullptr)) return space;
  // The first context found decides: its object space is returned even when null, and later
  // components are not asked.
  for (vcl::TComponent* c : AComponents)
    if (auto context = FindContextOfComponent(c)) return context->GetObjectSpace();
  return nullptr;
}

bool CFxCmplQorva::IsControlOnSiteForm(vcl::TControl* AControl) {
  // A control without a parent or an owner ends the walk before its owner is looked at, so an
  // unparented control gives false even when a site form owns it.
  for (vcl::TControl* c = AControl; c && c->Parent() && c->Owner(); c = c->Parent())
    if (vcl::Supports<IQvSiteForm>(dynamic_cast<vcl::IInterface*>(c->Owner()))) return true;
  return false;
}

void CFxCmplQorva::LoadDefaultValueOfSorting(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                             bool& AShowFirstDisplayName, bool& ASorted) {
  // Without an object space both arguments keep the caller's values.
  if (!AObjectSpace) return;
  core::TQvParameters params;
  AObjectSpace.As<core::IQvCompanyCache>()->LoadPropertiesForCompany(SortingSubKey(AObjectSpace), &params);
  // With nothing stored the result equals the fallbacks passed to ParamAsBoolean below, so the two
  // places must change together.
  if (params.Count() == 0) {
    ASorted = false;
    AShowFirstDisplayName = true;
    return;
  }
  AShowFirstDisplayName = params.ParamAsBoolean(kSortingKey, true);
  ASorted = params.ParamAsBoolean(kSortingSorted, false);
}

void CFxCmplQorva::SaveDefaultValueOfSorting(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                             bool AShowFirstDisplayName, bool ASorted) {
  if (!AObjectSpace) return;
  core::TQvParameters params;
  params.NewFromDataType(core::dtBoolean, kSortingKey)->SetAsBoolean(AShowFirstDisplayName);
  params.NewFromDataType(core::dtBoolean, kSortingSorted)->SetAsBoolean(ASorted);
  AObjectSpace.As<core::IQvCompanyCache>()->SavePropertiesForCompany(SortingSubKey(AObjectSpace), &params);
}

}  // namespace qcl
