// The name of one profiled method on one thread (area, class, method, thread) and the keys by which
// its calls are gathered into statistics under each grouping.
//
//   auto data = TQvProfilerMathodCallData::New(u"BO", u"TX", u"Save", 1234);
//   data->GetKey(ogbAreaClassMethod);    // "1234BOTXSave", the data store's method key
//   data->GetHash(ogbAreaClassMethod);   // its CRC, the method identifier of the event stream
#pragma once

#include "base/Fields.h"
#include "profiler/Profiler.h"

namespace profiler {

class TQvProfilerMathodCallData : public vcl::TInterfacedObject,
                                  public IQvProfilerStream,
                                  public IQvProfilerMathodCallData {
  VCL_CLASS(TQvProfilerMathodCallData, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvProfilerStream, IQvProfilerMathodCallData)
 public:
  /// The version WriteToStream writes and the newest ReadFromStream accepts.
  static constexpr TQvProfilerDataVersion DataVersion = 2;

  TQvProfilerMathodCallData() = default;
  TQvProfilerMathodCallData(vcl::String AArea, vcl::String AClass, vcl::String AMetod, uint32_t AThreadID);
  static vcl::IPtr<IQvProfilerMathodCallData> New(vcl::String AArea, vcl::String AClass, vcl::String AMetod,
                                                  uint32_t AThreadID);

  vcl::String GetArea() override { return FArea; }
  vcl::String GetClass() override { return FClass; }
  vcl::String GetMethod() override { return FMethod; }
  uint32_t GetThreadID() override { return FThreadID; }
  uint32_t GetHash(TQvOutputGroupBy AGroupBy) override;
  vcl::String GetKey(TQvOutputGroupBy AGroupBy) override;
  /// Appends the key GetKey gives for these parts to AKey.
  static void AppendKey(vcl::String& AKey, uint32_t AThreadID, vcl::StringView AArea, vcl::StringView AClass,
                        vcl::StringView AMethod, TQvOutputGroupBy AGroupBy);

  /// Version 2, area, class and method as UTF-8 strings, the thread in 4 bytes.
  void WriteToStream(vcl::TStream& AStream) override;
  /// Accepts versions 1 and 2; version 1 carries no thread and keeps the thread as it was.
  void ReadFromStream(vcl::TStream& AStream) override;

 private:
  vcl::String FArea;
  vcl::String FClass;
  vcl::String FMethod;
  uint32_t FThreadID = 0;

 public:
  /// The stored fields after the version byte; version 1 carried no thread.
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Area", &TQvProfilerMathodCallData::FArea),
                                                vcl::Field(u"Class", &TQvProfilerMathodCallData::FClass),
                                                vcl::Field(u"Method", &TQvProfilerMathodCallData::FMethod),
                                                vcl::Field(u"ThreadID", &TQvProfilerMathodCallData::FThreadID).Since(2));
};

}  // namespace profiler
