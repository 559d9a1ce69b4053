// Running backend commands from the client side.
//
// Run finds a backend service for the calling thread (through the thread's service cache, or the
// application context's object factory when the cache hands out none), gives it a command together
// with the connection it belongs to and answers the service's message. Operations (TOp<T>) pair a
// command with a handler of its message; several of them travel as one batch command.
//
//   vcl::IPtr<IMsg> msg = Run::Cmd(ctx, connection, TNopeCmd::New());
//   TVec<int> counts = Run::Ops<int>(objectSpace, {countA, countB});   // one TBatchCmd
//
// Each thread keeps its service cache and its backend profiler in thread variables; the unit's
// per-thread clean-up clears both.
#pragma once

#include <vector>

#include "backend/CommandTypes.h"
#include "core/Qorva.h"
#include "runtime/QvApplicationContext.h"

namespace backend {

/// The backend service: runs a command (here or remotely) and answers its message.
struct IService : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{7D0172D7-08D0-498E-AE34-31E3896A9F49}");
  virtual vcl::IPtr<IMsg> Execute(const vcl::IPtr<ICmd>& ACmd, const TMaybe<TSessionConnectionItem>& AConnection) = 0;

 protected:
  ~IService() = default;
};

/// The class identifier under which the application context's factory creates a backend service.
inline constexpr vcl::TGUID CLSID_BackendService = vcl::GuidOf("{367F14E9-D501-4398-8A7A-359A269A6ED5}");

/// A thread's cache of backend services.
struct IBackendServiceCache : vcl::IInterface {
  /// A service to use, or none.
  virtual vcl::IPtr<IService> Get() = 0;
  /// Takes back a service handed out by Get (or created because Get had none; possibly none).
  virtual void Put(const vcl::IPtr<IService>& AService) = 0;

 protected:
  ~IBackendServiceCache() = default;
};

/// The application context's provider of service caches.
struct BackendServiceCache : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{15AC7A76-618F-4475-A298-12B7542122A1}");
  /// The service cache of the calling thread.
  virtual vcl::IPtr<IBackendServiceCache> GetThreadCache() = 0;

 protected:
  ~BackendServiceCache() = default;
};

/// The connection of an object space.
struct IConnectionItem : vcl::IInterface {
  virtual TSessionConnectionItem GetSessionConnectionItem() = 0;

 protected:
  ~IConnectionItem() = default;
};

/// What the runner needs of an object space: its application context and its connection. The
/// object layer's object space supports it; Run fails with EIntfCastError on one that does not.
struct IQvObjectSpaceBackend : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5E4B7C21-9A3D-4F60-8B1E-2C7D9A4F3B18}");
  virtual vcl::IPtr<qrl::IQvApplicationContext> GetAppContext() = 0;
  virtual vcl::IPtr<IConnectionItem> GetConnection() = 0;

 protected:
  ~IQvObjectSpaceBackend() = default;
};

class Run {
 public:
  using TAppContext = vcl::IPtr<qrl::IQvApplicationContext>;
  using TObjectSpace = vcl::IPtr<core::IQvObjectSpace>;
  using TConnection = TMaybe<TSessionConnectionItem>;

  /// Runs ACmd with the object space's context and connection (marked present).
  static vcl::IPtr<IMsg> Cmd(const TObjectSpace& AObjectSpace, const vcl::IPtr<ICmd>& ACmd);
  /// Runs ACmd on a backend service of the calling thread. No command answers none and touches
  /// nothing. Failures of the service or the profiler pass on unchanged, after the service has been
  /// given back to the cache and the profiler's ExitProc has run. A context without the cache
  /// provider, or without the factory when the cache has no service, raises EIntfCastError.
  static vcl::IPtr<IMsg> Cmd(const TAppContext& AAppContext, const TConnection& AConnection,
                             const vcl::IPtr<ICmd>& ACmd);

  template <class T>
  static T Op(const TObjectSpace& AObjectSpace, const TOp<T>& AOp) {
    return Ops<T>(AObjectSpace, std::vector<TOp<T>>{AOp}).Items(0);
  }
  template <class T>
  static T Op(const TAppContext& AAppContext, const TConnection& AConnection, const TOp<T>& AOp) {
    return Ops<T>(AAppContext, AConnection, std::vector<TOp<T>>{AOp}).Items(0);
  }

  template <class T>
  static TVec<T> Ops(const TObjectSpace& AObjectSpace, const std::vector<TOp<T>>& AOps) {
    TAppContext ctx;
    TConnection con;
    Resolve(AObjectSpace, ctx, con);
    return Ops<T>(ctx, con, AOps);
  }
  template <class T>
  static TVec<T> Ops(const TObjectSpace& AObjectSpace, const TVec<TOp<T>>& AOps) {
    return Ops<T>(AObjectSpace, std::vector<TOp<T>>(AOps.begin(), AOps.end()));
  }
  template <class T>
  static TVec<T> Ops(const TAppContext& AAppContext, const TConnection& AConnection, const TVec<TOp<T>>& AOps) {
    return Ops<T>(AAppContext, AConnection, std::vector<TOp<T>>(AOps.begin(), AOps.end()));
  }
  /// One operation sends its own command; several send one TBatchCmd of their commands in order,
  /// whose answer must be an IBatchMsg (EIntfCastError otherwise, and no handler runs); handler j
  /// gets item j of it. No operations send nothing.
  template <class T>
  static TVec<T> Ops(const TAppContext& AAppContext, const TConnection& AConnection,
                     const std::vector<TOp<T>>& AOps) {
    std::vector<T> results(AOps.size());
    if (AOps.size() == 1) {
      results[0] = AOps[0].FHandle(Cmd(AAppContext, AConnection, AOps[0].FCmd));
    } else if (AOps.size() > 1) {
      std::vector<vcl::IPtr<ICmd>> cmds;
      cmds.reserve(AOps.size());
      for (const TOp<T>& op : AOps) cmds.push_back(op.FCmd);
      vcl::IPtr<IMsg> msg = Cmd(AAppContext, AConnection, TBatchCmd::New(std::move(cmds)));
      std::vector<vcl::IPtr<IMsg>> items = BatchItems(msg, AOps.size());
      for (size_t j = 0; j < AOps.size(); ++j) results[j] = AOps[j].FHandle(items[j]);
    }
    return TVec<T>::FromArray(std::move(results));
  }

  // Operations without a result, as procedures.
  static void OpVoid(const TObjectSpace& AObjectSpace, const TOp<TVoid>& AOp) { Op<TVoid>(AObjectSpace, AOp); }
  static void OpVoid(const TAppContext& AAppContext, const TConnection& AConnection, const TOp<TVoid>& AOp) {
    Op<TVoid>(AAppContext, AConnection, AOp);
  }
  static void OpsVoid(const TObjectSpace& AObjectSpace, const std::vector<TOp<TVoid>>& AOps) {
    Ops<TVoid>(AObjectSpace, AOps);
  }
  static void OpsVoid(const TObjectSpace& AObjectSpace, const TVec<TOp<TVoid>>& AOps) {
    Ops<TVoid>(AObjectSpace, AOps);
  }
  static void OpsVoid(const TAppContext& AAppContext, const TConnection& AConnection,
                      const std::vector<TOp<TVoid>>& AOps) {
    Ops<TVoid>(AAppContext, AConnection, AOps);
  }
  static void OpsVoid(const TAppContext& AAppContext, const TConnection& AConnection,
                      const TVec<TOp<TVoid>>& AOps) {
    Ops<TVoid>(AAppContext, AConnection, AOps);
  }

 private:
  static void Resolve(const TObjectSpace& AObjectSpace, TAppContext& AAppContext, TConnection& AConnection);
  /// The items of a batch answer; EIntfCastError when it is no IBatchMsg, EInvalidOperation when it
  /// holds fewer than ACount items.
  static std::vector<vcl::IPtr<IMsg>> BatchItems(const vcl::IPtr<IMsg>& AMsg, size_t ACount);
};

/// Registers the per-thread clean-up of the runner's thread variables.
void InitializeBackendSvcUnit();
/// Unregisters it (clearing the calling thread's variables).
void FinalizeBackendSvcUnit();

}  // namespace backend
