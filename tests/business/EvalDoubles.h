// Test doubles for the expression evaluators: a business object whose fields are a table of typed
// values (some hidden by data protection), and a report-channel service with one channel whose
// function library answers the built-ins and a few functions of its own.
//
//   auto order = vcl::New<TRecordObjectDouble>();
//   order->Set(u"PRICE", core::dtFloat)->SetAsFloat(12.5);
//   TReportHostDouble host;                // registers the channel service in a fresh context
//   host.Channel->Library->Names...        // the channel "R"
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "backend/TCPComm.h"
#include "base/Classes.h"
#include "business/BusinessData.h"
#include "business/BusinessDataDoubles.h"
#include "business/BusinessDoubles.h"
#include "business/DataProtection.h"
#include "business/QRExpr.h"
#include "business/ReportChannels.h"
#include "core/Params.h"
#include "core/QvError.h"
#include "runtime/QvApplicationContext.h"

namespace business::test {

/// A business object whose fields are the parameters of Fields; names in Protected raise
/// EDataProtection_CannotRead when read with data protection. The other field operations raise
/// ENotImplemented.
class TRecordObjectDouble : public TBusinessObjectDouble, public TBusinessDataNotImplemented {
  VCL_CLASS(TRecordObjectDouble, TBusinessObjectDouble)
  VCL_INTERFACES(TBusinessObjectDouble, IQvBusinessData)
 public:
  core::TQvParameters Fields;
  std::set<vcl::String> Protected;
  std::vector<vcl::String> LoadedOIDs;
  /// The field AName of type AType, made on first use.
  core::TQvParameter* Set(const vcl::String& AName, core::TQvDataType AType) {
    if (auto* p = Fields.ParamByName(AName)) return p;
    return Fields.NewFromDataType(AType, AName);
  }

  void Load(const vcl::String& AOID, const core::TQvParameters*) override {
    LoadedOIDs.push_back(AOID);
    OID = AOID;
    Set(u"NAME", core::dtString)->SetAsString(u"Name of " + AOID);
  }

  TQvBusinessFieldDescRecord GetFieldDescription(const vcl::String& AFldName) override {
    auto* p = Fields.ParamByName(AFldName);
    if (!p) throw vcl::Exception(u"No field " + AFldName);
    TQvBusinessFieldDescRecord r;
    r.Name = AFldName;
    r.DataType = p->DataType();
    return r;
  }
  core::TQvParameter* CreateFieldParamRec(const vcl::String& AFieldName) override {
    auto* p = Fields.ParamByName(AFieldName);
    return p ? core::TQvParameter::CreateFromDataType(p->DataType(), AFieldName) : nullptr;
  }
  void GetFieldValueRec(core::TQvParameter* AParam, core::TQvDataTypes, bool AIgnoreDataProtection) override {
    if (!AIgnoreDataProtection && Protected.count(AParam->Name()))
      throw EDataProtection_CannotRead(u"Položka " + AParam->Name() + u" je chráněna.");
    AParam->Assign(Fields.ParamByName(AParam->Name()));
  }
  void GetFieldValues(core::TQvParameters* AParams, bool AIgnoreDataProtection) override {
    for (vcl::Integer i = 0; i < AParams->Count(); ++i) GetFieldValueRec(AParams->GetParam(i), {}, AIgnoreDataProtection);
  }
};

/// UPPER(text): the text in upper case.
class TUpperFunction : public TQREvElementFunction {
 public:
  TQREvResult Calculate() override {
    if (ArgList.size() != 1 || ArgList[0].Kind != resString) return TQREvResult::Error(u"UPPER chce text");
    return TQREvResult::Str(vcl::UpperCase(ArgList[0].strResult));
  }
};
/// SUM(x): the running total of x in aggregate mode.
class TSumFunction : public TQREvElementFunction {
 public:
  TSumFunction() { IsAggreg = true; }
  void Aggregate() override {
    if (!ArgList.empty() && ArgList[0].Kind == resInt) Total += ArgList[0].intResult;
  }
  void Reset() override { Total = 0; }
  TQREvResult Calculate() override { return TQREvResult::Int(Total); }
  int64_t Total = 0;
};

/// PROTECTED(): data protection forbids reading it.
class TProtectedFunction : public TQREvElementFunction {
 public:
  TQREvResult Calculate() override { throw EDataProtection_CannotRead(u"chráněno"); }
};

/// FAIL(code): raises QvError with that code; DISCONNECT(): the server connection is lost.
class TFailFunction : public TQREvElementFunction {
 public:
  TQREvResult Calculate() override {
    throw core::QvError(static_cast<vcl::Integer>(ArgList.at(0).intResult), u"selhalo", core::esFatal);
  }
};
class TDisconnectFunction : public TQREvElementFunction {
 public:
  TQREvResult Calculate() override { throw backend::ETCPDisconnected(u"spojení ztraceno"); }
};

/// The data context of the channel: a class map, an object space and the function library.
class TReportContextDouble : public vcl::TInterfacedObject, public IQvReportDataContext, public IQvReportFunctionLibrary {
  VCL_CLASS(TReportContextDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvReportDataContext, IQvReportFunctionLibrary)
 public:
  vcl::TStringList ClassMap;
  vcl::IPtr<IQvObjectSpace> Space;
  const vcl::TStrings* GetClassMap() override { return &ClassMap; }
  vcl::IPtr<IQvObjectSpace> GetObjectSpace() override { return Space; }
  std::unique_ptr<TQREvElement> CreateFunction(const vcl::String& AName) override {
    if (auto builtIn = NewBuiltInFunction(AName)) return builtIn;
    // A library that cannot make the element raises while the expression compiles.
    if (AName == u"REFUSED") throw vcl::Exception(u"knihovna odmítla");
    if (AName == u"UPPER") return std::make_unique<TUpperFunction>();
    if (AName == u"SUM") return std::make_unique<TSumFunction>();
    if (AName == u"PROTECTED") return std::make_unique<TProtectedFunction>();
    if (AName == u"FAIL") return std::make_unique<TFailFunction>();
    if (AName == u"DISCONNECT") return std::make_unique<TDisconnectFunction>();
    return std::make_unique<TQREvElementError>(u"Neznámá funkce " + AName);
  }
};

class TReportChannelDouble : public vcl::TInterfacedObject, public IQvReportChannel {
  VCL_CLASS(TReportChannelDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvReportChannel)
 public:
  vcl::IPtr<TReportContextDouble> Context = vcl::New<TReportContextDouble>();
  vcl::IPtr<IQvReportDataContext> GetDataContext() override { return vcl::IPtr<IQvReportDataContext>(Context.get()); }
};

/// The service with the one channel "R".
class TReportChannelsDouble : public vcl::TInterfacedObject, public IQvReportChannels {
  VCL_CLASS(TReportChannelsDouble, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IQvReportChannels)
 public:
  vcl::IPtr<TReportChannelDouble> Channel = vcl::New<TReportChannelDouble>();
  /// The names of the channels dropped, in order.
  std::vector<vcl::String> Dropped;
  void CreateChannel(vcl::String& AName, const vcl::IPtr<IQvObjectSpace>& AObjectSpace) override {
    AName = u"R";
    Channel->Context->Space = AObjectSpace;
  }
  void DropChannel(const vcl::String& AName) override { Dropped.push_back(AName); }
  vcl::IPtr<IQvReportChannel> FindChannel(const vcl::String& AName) override {
    return AName == u"R" ? vcl::IPtr<IQvReportChannel>(Channel.get()) : nullptr;
  }
};

/// A fresh process-wide context with the report-channel service registered, for one test.
class TReportHostDouble {
 public:
  TReportHostDouble() {
    qrl::FinalizeAppContextUnit();
    qrl::InitializeAppContextUnit();
    qrl::GetGlobalAppContext().As<qrl::IQvApplicationContextInternals>()->RegisterExtension(
        IQvReportChannels::IID, vcl::IPtr<vcl::IInterface>(static_cast<IQvReportChannels*>(Channels.get())));
  }
  ~TReportHostDouble() { qrl::FinalizeAppContextUnit(); }
  TReportHostDouble(const TReportHostDouble&) = delete;
  TReportHostDouble& operator=(const TReportHostDouble&) = delete;

  vcl::IPtr<TReportChannelsDouble> Channels = vcl::New<TReportChannelsDouble>();
  TReportContextDouble& Context() { return *Channels->Channel->Context; }
};

}  // namespace business::test
