// The name of one profiled method on one thread.
#include "profiler/ProfilerMethodCallData.h"

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "profiler/ProfilerForms.h"

namespace profiler {

// Holds the area, class, method and thread of one profiled call site, derives grouping keys and
// hashes from them, and stores and reloads them. Both the text key and the hash keep the thread
// under every grouping, so calls on different threads are keyed apart even when only the area
// counts. Storage is a version byte followed by the fields of the class's table, which the reader
// selects by that version.
TQvProfilerMathodCallData::TQvProfilerMathodCallData(vcl::String AArea, vcl::String AClass, vcl::String AMetod,
                                                     uint32_t AThreadID)
    : FArea(std::move(AArea)), FClass(std::move(AClass)), FMethod(std::move(AMetod)), FThreadID(AThreadID) {}

vcl::IPtr<IQvProfilerMathodCallData> TQvProfilerMathodCallData::New(vcl::String AArea, vcl::String AClass,
                                                                    vcl::String AMetod, uint32_t AThreadID) {
  return vcl::New<TQvProfilerMathodCallData>(std::move(AArea), std::move(AClass), std::move(AMetod), AThreadID);
}

namespace {

// Each part with its length in front, so that no two different part lists give one key.
void AppendPart(vcl::String& AKey, vcl::StringView APart) {
  // The colon ends the length, so a part that itself starts with a digit stays readable: "7up"
  // becomes "3:7up".
  AKey.append(vcl::UIntToStr(static_cast<vcl::Cardinal>(APart.size()))).push_back(u':');
  AKey.append(APart);
}

}  // namespace

// Appends without clearing AKey. Thread 1234 with BO, TX and Save gives "1234|2:BO2:TX4:Save" by
// class, "1234|2:BO4:Save" by area and method, and "1234|2:BO" by area.
void TQvProfilerMathodCallData::AppendKey(vcl::String& AKey, uint32_t AThreadID, vcl::StringView AArea,
                                          vcl::StringView AClass, vcl::StringView AMethod, TQvOutputGroupBy AGroupBy) {
  AKey.append(vcl::UIntToStr(static_cast<vcl::Cardinal>(AThreadID)));
  AKey.push_back(u'|');
  switch (AGroupBy) {
    case ogbAreaClassMethod:
      AppendPart(AKey, AArea);
      AppendPart(AKey, AClass);
      AppendPart(AKey, AMethod);
      return;
    case ogbAreaMethod:
      AppendPart(AKey, AArea);
      AppendPart(AKey, AMethod);
      return;
    case ogbArea:
      AppendPart(AKey, AArea);
      return;
  }
  // Reached only by a value outside the three groupings, since each case returns.
  vcl::AssertFailed(vcl::IntToStr(static_cast<vcl::Integer>(AGroupBy)), __FILE__, __LINE__);
}

vcl::String TQvProfilerMathodCallData::GetKey(TQvOutputGroupBy AGroupBy) {
  vcl::String key;
  AppendKey(key, FThreadID, FArea, FClass, FMethod, AGroupBy);
  return key;
}

// Parts that the grouping ignores go in as empty texts, so methods differing only in those parts
// get the same hash.
uint32_t TQvProfilerMathodCallData::GetHash(TQvOutputGroupBy AGroupBy) {
  switch (AGroupBy) {
    case ogbAreaClassMethod:
      return CFxProfilerFunc::MethodHash(CFxProfilerFunc::MethodKey(FThreadID, FArea, FClass, FMethod));
    case ogbAreaMethod:
      return CFxProfilerFunc::MethodHash(CFxProfilerFunc::MethodKey(FThreadID, FArea, u"", FMethod));
    case ogbArea:
      return CFxProfilerFunc::MethodHash(CFxProfilerFunc::MethodKey(FThreadID, FArea, u"", u""));
  }
  vcl::AssertFailed(vcl::IntToStr(static_cast<vcl::Integer>(AGroupBy)), __FILE__, __LINE__);
}

void TQvProfilerMathodCallData::WriteToStream(vcl::TStream& AStream) {
  AStream.WriteBufferData<uint8_t>(DataVersion);
  WriteProfilerFields(AStream, *this, DataVersion);
}

void TQvProfilerMathodCallData::ReadFromStream(vcl::TStream& AStream) {
  uint8_t version = 0;
  AStream.ReadBufferData(version);
  CFxProfilerFunc::CheckDataVersion(version, DataVersion);
  // Passes the version read, not DataVersion: for version 1 the thread field is skipped, where
  // reading it would consume four bytes belonging to whatever follows.
  ReadProfilerFields(AStream, *this, version);
}

}  // namespace profiler
