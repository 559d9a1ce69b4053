// The display of the areas whose class text names a registered business class by its packed GUID:
// "BO" (business objects), "ROL" (rolls) and "DT" (data sets) show the class's registered name, and
// "SCR" (scripting) also spells out the method text "<name>?<method>?<kind>".
#pragma once

#include <mutex>

#include "backend/PersistDescriptor.h"
#include "profiler/ProfilerArea.h"
#include "runtime/QRLRegEx.h"

namespace profilerw {

/// An area shown through the class descriptors of its class texts.
class TQvProfilerClassArea : public profiler::TQvProfilerAreaFrame {
  VCL_CLASS(TQvProfilerClassArea, profiler::TQvProfilerAreaFrame)
 public:
  TQvProfilerClassArea(vcl::String AArea, vcl::String AFullAreaName, uint32_t ABackgroundColor,
                       backend::TQvCustomDescriptor::TAppContext AAppContext);

  uint32_t GetBackgroundColor() override { return FBackgroundColor; }

 protected:
  /// True and AName set when the class registered under AID opens (the null GUID never does).
  bool ClassName(const vcl::TGUID& AID, vcl::String& AName);

 private:
  const uint32_t FBackgroundColor;
  std::mutex FLock;
  backend::TQvClassDescriptor FDesc;
};

/// "BO", "BusinessObject".
class TQvProfilerAreaBO : public TQvProfilerClassArea {
  VCL_CLASS(TQvProfilerAreaBO, TQvProfilerClassArea)
 public:
  explicit TQvProfilerAreaBO(backend::TQvCustomDescriptor::TAppContext AAppContext = qrl::GetGlobalAppContext());
  /// The registered name of the class whose packed GUID is the class text (a text of another length
  /// than 26 names none); the class text when none opens.
  vcl::String GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;

 protected:
  vcl::String GetFormClass() override { return u"TQvProfilerBOAreaForm"; }
};

/// "ROL", "Rolls" and "DT", "DataSet".
class TQvProfilerAreaPackedClass : public TQvProfilerClassArea {
  VCL_CLASS(TQvProfilerAreaPackedClass, TQvProfilerClassArea)
 public:
  using TQvProfilerClassArea::TQvProfilerClassArea;
  /// For a class text that is a valid packed GUID of a registered class its registered name, even an
  /// empty one; the class text otherwise.
  vcl::String GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;
};

class TQvProfilerAreaRoll : public TQvProfilerAreaPackedClass {
  VCL_CLASS(TQvProfilerAreaRoll, TQvProfilerAreaPackedClass)
 public:
  explicit TQvProfilerAreaRoll(backend::TQvCustomDescriptor::TAppContext AAppContext = qrl::GetGlobalAppContext());

 protected:
  vcl::String GetFormClass() override { return u"TQvProfilerRollAreaForm"; }
};

class TQvProfilerAreaDataSet : public TQvProfilerAreaPackedClass {
  VCL_CLASS(TQvProfilerAreaDataSet, TQvProfilerAreaPackedClass)
 public:
  explicit TQvProfilerAreaDataSet(backend::TQvCustomDescriptor::TAppContext AAppContext = qrl::GetGlobalAppContext());

 protected:
  vcl::String GetFormClass() override { return u"TQvProfilerDataSetWrapperForm"; }
};

/// "SCR", "Skripting": script calls recorded as "<name>?<method>?<kind>".
class TQvProfilerAreaSCR : public TQvProfilerClassArea {
  VCL_CLASS(TQvProfilerAreaSCR, TQvProfilerClassArea)
 public:
  explicit TQvProfilerAreaSCR(backend::TQvCustomDescriptor::TAppContext AAppContext = qrl::GetGlobalAppContext());
  /// For a class text of 26 characters the registered name of its class; the class text otherwise.
  vcl::String GetClassName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;
  /// "<name>.<method>" for kind -1, else "<name>.<method>.<KindName(kind)>", from the first part of
  /// the method text of the form name?method?kind (name not empty, no blanks). Raises
  /// EAssertionFailed "RegEx: <method text> doesnt match <pattern>" for a text without that part and
  /// EConvertError for a kind outside the Integer range.
  vcl::String GetMethodName(const vcl::IPtr<profiler::IQvProfilerMathodCallData>& ACallData) override;

  /// By the low byte of AKind: 0 "lib", 1 "businessObject", 2 "site", 3 "roll",
  /// 4 "documentImportManager", 5 "service", any other "unknown".
  static vcl::String KindName(vcl::Integer AKind);

 protected:
  vcl::String GetFormClass() override { return u"TQvProfilerSCRAreaForm"; }

 private:
  std::mutex FRegExLock;
  qrl::TQvRegEx FRegEx;
};

}  // namespace profilerw
