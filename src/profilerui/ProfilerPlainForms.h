// The detail forms of the areas that show no more than the base form: each is the base form under
// the class name its area asks for (profilerw's GetFormClass), so the results view can tell them
// apart and a later form can add controls without touching the area.
#pragma once

#include <vector>

#include "profilerui/ProfilerAreaForm.h"

namespace profilerforms {

// Like the classes below, it has no state or behaviour of its own. What matters is its distinct
// runtime class, which PlainProfilerFormClasses hands out.
class TQvProfilerBOAreaForm : public TQvProfilerAreaForm {
  // The two arguments repeat the class and its direct base. They must change together with the
  // declaration above, since StaticClass is asked of this very class.
  VCL_CLASS(TQvProfilerBOAreaForm, TQvProfilerAreaForm)
 public:
  // Without an owner, whoever creates the form must free it. The controls come from the base
  // constructor, so the body stays empty.
  explicit TQvProfilerBOAreaForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// Renaming this or any other class here also means changing the name that its area asks for.
class TQvProfilerSCRAreaForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerSCRAreaForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerSCRAreaForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerRollAreaForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerRollAreaForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerRollAreaForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// Controls added to one of these classes belong in its own constructor, after the base constructor
// has run, as the detail forms of "PA", "SRV" and "TCP" do it.
class TQvProfilerPersistChannelAreaForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerPersistChannelAreaForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerPersistChannelAreaForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// The endings AreaForm and WrapperForm make no difference in this code: both kinds derive straight
// from the base form.
class TQvProfilerActionListActionWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerActionListActionWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerActionListActionWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerSiteFormAreaForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerSiteFormAreaForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerSiteFormAreaForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerSGWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerSGWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerSGWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// The doubled T is part of the class name. VCL_CLASS, the constructor and PlainProfilerFormClasses
// all use the same spelling, so it cannot be shortened in one place alone.
class TTQvProfilerUFWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TTQvProfilerUFWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TTQvProfilerUFWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerEWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerEWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerEWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// Identical in content to the form for updating a connection below, yet a separate type: merging
// the two would leave one of the class names without a form.
class TQvProfilerAreaRestoreConnectionWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAreaRestoreConnectionWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAreaRestoreConnectionWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerAreaUpdateConnectionWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAreaUpdateConnectionWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAreaUpdateConnectionWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerAreaFRWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAreaFRWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAreaFRWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// A form that has to show its own detail would override DoUpdateData here; until then the base
// form's version runs.
class TQvProfilerAreaShellWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAreaShellWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAreaShellWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerAreaCRPWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAreaCRPWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAreaCRPWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerAreaSCMWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAreaSCMWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAreaSCMWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// Focus also stays with the base form's choice, as GetFocusControl is not overridden in these
// classes.
class TQvProfilerAreaUserInteractionWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAreaUserInteractionWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAreaUserInteractionWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerAreaAutoServerTaskWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAreaAutoServerTaskWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAreaAutoServerTaskWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// Its place between the wrapper forms is the same as in PlainProfilerFormClasses; keep both
// sequences in step when moving a class.
class TQvProfilerServiceManagerAreaForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerServiceManagerAreaForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerServiceManagerAreaForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerCPNTWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerCPNTWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerCPNTWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerDataSetWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerDataSetWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerDataSetWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerDataProtectionWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerDataProtectionWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerDataProtectionWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// Has no SQL editor or highlighter, unlike the "PA" form; the call is shown by the base form
// alone.
class TQvProfilerDynamicSQLWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerDynamicSQLWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerDynamicSQLWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerCacheWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerCacheWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerCacheWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

class TQvProfilerAreaWebAPIWrapperForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAreaWebAPIWrapperForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAreaWebAPIWrapperForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

// The last entry of PlainProfilerFormClasses. A class added after it needs an entry there as well.
class TQvProfilerCMDAreaForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerCMDAreaForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerCMDAreaForm(vcl::TComponent* AOwner = nullptr) : TQvProfilerAreaForm(AOwner) {}
};

/// The class of every form above, in the order the areas are registered.
const std::vector<vcl::TClass>& PlainProfilerFormClasses();

}  // namespace profilerforms
