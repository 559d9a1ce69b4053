// Where the component library's data-aware controls find the business context and object space
// they work in (CFxCmplQorva): first from an event their owner may supply, then by walking from the
// given components to whatever object around them carries a context. Also whether a control sits
// on a site form, and a user's default sorting choice for object lists, kept per company.
//
//   vcl::IPtr<core::IQvObjectSpace> space = qcl::CFxCmplQorva::FindObjectSpace(onGetObjectSpace, {this, DataSource()});
//
// Main thread only.
#pragma once

#include <functional>
#include <initializer_list>

#include "core/Qorva.h"

namespace vcl {
class TComponent;
class TControl;
}  // namespace vcl

namespace qcl {

/// The marker the site forms implement; CFxCmplQorva only asks whether a form has it.
struct IQvSiteForm : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{196D25CE-7F31-420C-AA85-BCC30A3ED60D}");

 protected:
  ~IQvSiteForm() = default;
};

/// Supplies an object space to a component that needs one.
using TQvOnGetObjectSpaceEvent = std::function<vcl::IPtr<core::IQvObjectSpace>(vcl::TObject* Sender)>;

class CFxCmplQorva {
 public:
  CFxCmplQorva() = delete;

  /// AEvent's context (called with a null sender) when it gives one; else the first context found
  /// on AComponents in order: the component's own (IQvContextualObject), its owner's, for a data
  /// source its data set's, for a control the same search on its parent. Null when none.
  static vcl::IPtr<core::IQvContext> FindContext(const core::TQvOnGetContextEvent& AEvent,
                                                 std::initializer_list<vcl::TComponent*> AComponents);
  /// AEvent's object space when it gives one (the components are then not looked at); else the
  /// object space of the first context found on AComponents (even a null one). Null when none.
  static vcl::IPtr<core::IQvObjectSpace> FindObjectSpace(const TQvOnGetObjectSpaceEvent& AEvent,
                                                         std::initializer_list<vcl::TComponent*> AComponents);
  /// Whether a parent's owner on the way up from AControl is a site form (the walk goes while a
  /// control has both a parent and an owner; a form itself is not on a site form).
  static bool IsControlOnSiteForm(vcl::TControl* AControl);
  /// The current user's defaults stored for the object space's company under
  /// "<user>/ShowFirstDisplayName": AShowFirstDisplayName True and ASorted False when nothing is
  /// stored. Nothing for a null object space.
  static void LoadDefaultValueOfSorting(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                        bool& AShowFirstDisplayName, bool& ASorted);
  /// Stores the two defaults for the current user and the object space's company.
  static void SaveDefaultValueOfSorting(const vcl::IPtr<core::IQvObjectSpace>& AObjectSpace,
                                        bool AShowFirstDisplayName, bool ASorted);
};

}  // namespace qcl
