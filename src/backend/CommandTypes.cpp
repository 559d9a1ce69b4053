// Backend commands and messages: base classes, registries, wire forms and the built-in classes.
#include "backend/CommandTypes.h"

#include <map>
#include <memory>

#include "backend/Context.h"
#include "base/DateUtils.h"
#include "base/Format.h"
#include "base/NestingLevel.h"
#include "base/Rtti.h"
#include "base/ScopeGuard.h"
#include "base/Streams.h"
#include "base/SysUtils.h"
#include "runtime/QRLGuid.h"

namespace backend {

namespace {

// Class name (lower-cased ASCII) -> class. Created by the first Register, freed by the finalization.
using TRegistry = std::map<vcl::String, vcl::TClass>;
std::unique_ptr<TRegistry> gCmdRegistry;
std::unique_ptr<TRegistry> gMsgRegistry;

void RegisterIn(std::unique_ptr<TRegistry>& ARegistry, vcl::TClass ABase, std::initializer_list<vcl::TClass> AClasses) {
  if (!ARegistry) ARegistry = std::make_unique<TRegistry>();
  for (vcl::TClass cls : AClasses) {
    VCL_ASSERT(cls && cls->InheritsFrom(ABase) && cls->Factory);
    ARegistry->emplace(vcl::LowerCase(cls->ClassName()), cls);  // a name already taken keeps its class
  }
}

vcl::TClass FindIn(const std::unique_ptr<TRegistry>& ARegistry, vcl::StringView AName) {
  if (!ARegistry) return nullptr;
  const auto it = ARegistry->find(vcl::LowerCase(AName));
  return it == ARegistry->end() ? nullptr : it->second;
}

// Nesting depth of the commands and messages being read on this thread.
struct TDepthGuard : vcl::TNestingLevel<TDepthGuard> {
  TDepthGuard()
      : TNestingLevel(MaxNesting, [] { throw vcl::EReadError(u"Backend command or message nested too deeply"); }) {}
};

// Constructs an empty instance through the class's default constructor, as the class's interface I.
template <class Base, class I>
vcl::IPtr<I> Construct(vcl::TClass ACls) {
  std::unique_ptr<vcl::TObject> obj(ACls->Factory());  // freed unless the new instance is handed out
  Base* typed = dynamic_cast<Base*>(obj.get());
  if (!typed) throw vcl::EInvalidCast(u"Invalid class typecast");
  typed->AfterConstruction();
  obj.release();
  return vcl::IPtr<I>(static_cast<I*>(typed));
}

}  // namespace

// ---- TCmd ----

vcl::IPtr<IMsg> TCmd::Run(const vcl::IPtr<IContext>&) { throw vcl::EAbstractError(u"Abstract Error"); }
void TCmd::Serialize(IQvTCPWriter&) {}
void TCmd::Deserialize(IQvTCPReader&) {}
vcl::String TCmd::GetClassName() { return ClassName(); }
bool TCmd::GetTriggeredByUser() { return true; }

void TCmd::Register(std::initializer_list<TCmdClass> AClasses) {
  RegisterIn(gCmdRegistry, TCmd::StaticClass(), AClasses);
}

TCmdClass TCmd::FindClass(vcl::StringView AName) { return FindIn(gCmdRegistry, AName); }

void TCmd::SerializeTo(IQvTCPWriter& AWriter, const vcl::IPtr<ICmd>& ACmd) {
  VCL_ASSERT(ACmd);
  auto* cmd = dynamic_cast<TCmd*>(ACmd.get());
  if (!cmd) throw vcl::EInvalidCast(u"Invalid class typecast");
  AWriter.WriteString(cmd->ClassName());
  cmd->Serialize(AWriter);
}

vcl::IPtr<ICmd> TCmd::DeserializeFrom(IQvTCPReader& AReader) {
  TDepthGuard guard;
  const vcl::String name = AReader.ReadString();
  const TCmdClass cls = FindClass(name);
  VCL_ASSERT_MSG(cls, u"Backend class name " + name + u" not registered.");
  vcl::IPtr<ICmd> cmd = Construct<TCmd, ICmd>(cls);
  cmd->Deserialize(AReader);
  return cmd;
}

// ---- TMsg ----

void TMsg::Serialize(IQvTCPWriter&) {}
void TMsg::Deserialize(IQvTCPReader&) {}
vcl::IPtr<IEnv> TMsg::NewEnv() { return backend::New::Empty(); }

void TMsg::Register(std::initializer_list<TMsgClass> AClasses) {
  RegisterIn(gMsgRegistry, TMsg::StaticClass(), AClasses);
}

TMsgClass TMsg::FindClass(vcl::StringView AName) { return FindIn(gMsgRegistry, AName); }

void TMsg::SerializeTo(IQvTCPWriter& AWriter, const vcl::IPtr<IMsg>& AMsg) {
  VCL_ASSERT(AMsg);
  auto* msg = dynamic_cast<TMsg*>(AMsg.get());
  if (!msg) throw vcl::EInvalidCast(u"Invalid class typecast");
  AWriter.WriteString(msg->ClassName());
  msg->Serialize(AWriter);
}

vcl::IPtr<IMsg> TMsg::DeserializeFrom(IQvTCPReader& AReader) {
  TDepthGuard guard;
  const vcl::String name = AReader.ReadString();
  const TMsgClass cls = FindClass(name);
  VCL_ASSERT_MSG(cls, u"\"" + name + u"\" not register on backend messages.");
  vcl::IPtr<IMsg> msg = Construct<TMsg, IMsg>(cls);
  msg->Deserialize(AReader);
  return msg;
}

// ---- array items ----

vcl::String ReadStringItem(IQvTCPReader& AReader) { return AReader.ReadString(); }
void WriteStringItem(IQvTCPWriter& AWriter, const vcl::String& AValue) { AWriter.WriteString(AValue); }

// ---- commands ----

vcl::IPtr<IEmptyCmd> TEmptyCmd::New() { return vcl::New<TEmptyCmd>(); }

vcl::IPtr<IBatchCmd> TBatchCmd::New(std::vector<vcl::IPtr<ICmd>> AItems) {
  return NewWithFields<TBatchCmd>(std::move(AItems));
}

TVec<vcl::IPtr<ICmd>> TBatchCmd::Items() { return TVec<vcl::IPtr<ICmd>>::FromArray(FItems); }

vcl::IPtr<INestedCmd> TNestedCmd::New(const vcl::String& AVariable, vcl::IPtr<ICmd> AParent, vcl::IPtr<ICmd> AChild) {
  return NewWithFields<TNestedCmd>(AVariable, std::move(AParent), std::move(AChild));
}

vcl::IPtr<IWithLockCmd> TWithLockCmd::New(const vcl::String& ALockId, vcl::IPtr<ICmd> ACmd) {
  return NewWithFields<TWithLockCmd>(ALockId, std::move(ACmd));
}

vcl::IPtr<INopeCmd> TNopeCmd::New() { return vcl::New<TNopeCmd>(); }
vcl::IPtr<IReleaseSessionCmd> TReleaseSessionCmd::New() { return vcl::New<TReleaseSessionCmd>(); }

// ---- running the built-in commands ----

namespace {

// Runs an inner command of a batch, nested or with-lock command. One built without it (New takes
// none) is an assertion failure, not a call through nothing.
vcl::IPtr<IMsg> RunInner(const vcl::IPtr<ICmd>& ACmd, const vcl::IPtr<IContext>& AContext) {
  VCL_ASSERT_MSG(ACmd, u"A backend command holds no command to run.");
  return ACmd->Run(AContext);
}

// Runs ACmd and insists on a message: none is an assertion failure naming the command's class.
vcl::IPtr<IMsg> RunForMsg(const vcl::IPtr<ICmd>& ACmd, const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<IMsg> msg = RunInner(ACmd, AContext);
  VCL_ASSERT_MSG(msg, vcl::Format(u"The return value of class \"%s\" is Nil, it must be a child of IMsg.",
                                  {ACmd->GetClassName()}));
  return msg;
}

// Holds the server-lock table locked for a scope.
class TLockedTable {
 public:
  explicit TLockedTable(const vcl::IPtr<IServerLockTable>& ATable) : FTable(ATable), FEntries(ATable->LockList()) {}
  ~TLockedTable() { FTable->UnlockList(); }
  TLockedTable(const TLockedTable&) = delete;
  TLockedTable& operator=(const TLockedTable&) = delete;
  qrl::IQvStrings<vcl::IPtr<IQvServerLockParameters>>& Entries() { return *FEntries; }

 private:
  vcl::IPtr<IServerLockTable> FTable;
  vcl::IPtr<qrl::IQvStrings<vcl::IPtr<IQvServerLockParameters>>> FEntries;
};

// Whether the entry at AIndex is the one this run added: the same lock id and the run's token.
bool IsOwnEntry(qrl::IQvStrings<vcl::IPtr<IQvServerLockParameters>>& AEntries, vcl::Integer AIndex,
                const vcl::String& ALockId, const vcl::TGUID& AToken) {
  if (AIndex < 0 || AIndex >= AEntries.GetCount() || AEntries.GetString(AIndex) != ALockId) return false;
  const vcl::IPtr<IQvServerLockParameters> holder = AEntries.GetDataValue(AIndex);
  return holder && holder->GetLockInfo().GUID == AToken;
}

// Removes the entry this run added. The index answered when it was added is tried first; when other
// entries were removed meanwhile the entry has moved, and it is looked up by lock id and token.
void RemoveOwnEntry(const vcl::IPtr<IServerLockTable>& ATable, vcl::Integer AIndex, const vcl::String& ALockId,
                    const vcl::TGUID& AToken) {
  TLockedTable locked(ATable);
  auto& entries = locked.Entries();
  if (!IsOwnEntry(entries, AIndex, ALockId, AToken)) {
    AIndex = -1;
    for (vcl::Integer i = 0; i < entries.GetCount(); ++i)
      if (IsOwnEntry(entries, i, ALockId, AToken)) {
        AIndex = i;
        break;
      }
  }
  if (AIndex >= 0) entries.Delete(AIndex);
}

}  // namespace

vcl::IPtr<IMsg> TEmptyCmd::Run(const vcl::IPtr<IContext>&) { return TEmptyMsg::New(); }

vcl::IPtr<IMsg> TBatchCmd::Run(const vcl::IPtr<IContext>& AContext) {
  std::vector<vcl::IPtr<IMsg>> msgs;
  msgs.reserve(FItems.size());
  for (const auto& item : FItems) msgs.push_back(RunForMsg(item, AContext));
  return TBatchMsg::New(std::move(msgs));
}

vcl::IPtr<IMsg> TNestedCmd::Run(const vcl::IPtr<IContext>& AContext) {
  vcl::IPtr<IMsg> parent = RunForMsg(FParent, AContext);
  if (vcl::Supports<IEmptyMsg>(parent) || vcl::Supports<ICachedMsg>(parent)) return parent;
  const vcl::IPtr<IContext> inner = AContext->WithEnv(backend::New::Nested(FVariable, parent->NewEnv()));
  vcl::IPtr<IMsg> child = RunInner(FChild, inner);
  return TNestedMsg::New(std::move(parent), std::move(child));
}

vcl::IPtr<IMsg> TWithLockCmd::Run(const vcl::IPtr<IContext>& AContext) {
  const vcl::TGUID token = qrl::QRLGuid::CreateNew();
  TQvLockInfo info;
  info.Init();
  info.GUID = token;
  info.CreatedAt = vcl::Now();

  const vcl::IPtr<ISession> session = AContext->Session();
  if (const vcl::IPtr<IClientInfo> client = session->ClientInfo()) {
    // A client without details still names its login; the rest stays as Init left it.
    if (const vcl::IPtr<IClientDetails> details = client->Details()) {
      info.UserName = details->UserName();
      info.MachineName = details->MachineName();
      info.ClientPID = details->ProcessID();
    }
    info.ZefaLoginUserName = client->LoginUserName();
  }
  // A lock host that is none supports no provider either (As would answer none for it).
  vcl::IPtr<LockTableProvider> provider;
  if (!vcl::Supports<LockTableProvider>(session->LockHost(), provider)) vcl::RaiseIntfCastError();
  const vcl::IPtr<IServerLockTable> table = provider->ServerLockTable();
  if (!table) vcl::RaiseIntfCastError();

  bool entered = false;
  vcl::Integer index = -1;
  {
    TLockedTable locked(table);
    index = locked.Entries().IndexOf(FLockId);
    if (index == -1) {
      entered = true;
      index = table->Add(FLockId, vcl::New<TQvServerLockParameters>(info, nullptr));
    }
  }
  if (!entered) return TOptionalMsg::New(nullptr);

  // The entry goes also when the command fails: a failed run must not shut the lock id out for good.
  vcl::TScopeExit removeEntry([&] { RemoveOwnEntry(table, index, FLockId, token); });
  return TOptionalMsg::New(RunInner(FCmd, AContext));
}

vcl::IPtr<IMsg> TNopeCmd::Run(const vcl::IPtr<IContext>& AContext) {
  { const vcl::IPtr<vcl::IInterface> connection = AContext->Session()->PersistConnection(); }
  return TEmptyMsg::New();
}

vcl::IPtr<IMsg> TReleaseSessionCmd::Run(const vcl::IPtr<IContext>& AContext) {
  AContext->ReleaseSession();
  return TEmptyMsg::New();
}

// ---- messages ----

vcl::IPtr<IEmptyMsg> TEmptyMsg::New() { return vcl::New<TEmptyMsg>(); }

vcl::IPtr<IBatchMsg> TBatchMsg::New(std::vector<vcl::IPtr<IMsg>> AItems) {
  return NewWithFields<TBatchMsg>(std::move(AItems));
}

TVec<vcl::IPtr<IMsg>> TBatchMsg::Items() { return TVec<vcl::IPtr<IMsg>>::FromArray(FItems); }

vcl::IPtr<IEnv> TBatchMsg::NewEnv() {
  vcl::IPtr<IEnv> env = backend::New::Empty();
  for (const auto& item : FItems) env = backend::New::Extend(item ? item->NewEnv() : nullptr, env);
  return env;
}

vcl::IPtr<INestedMsg> TNestedMsg::New(vcl::IPtr<IMsg> AParent, vcl::IPtr<IMsg> AChild) {
  return NewWithFields<TNestedMsg>(std::move(AParent), std::move(AChild));
}

vcl::IPtr<IEnv> TNestedMsg::NewEnv() {
  return backend::New::Extend(FParent ? FParent->NewEnv() : nullptr, backend::New::Empty());
}

vcl::IPtr<IOptionalMsg> TOptionalMsg::New(vcl::IPtr<IMsg> AMsg) { return NewWithFields<TOptionalMsg>(std::move(AMsg)); }

vcl::IPtr<IEnv> TOptionalMsg::NewEnv() { return FMsg ? FMsg->NewEnv() : backend::New::Empty(); }

vcl::IPtr<ICachedMsg> TCachedMsg::New(const vcl::String& AKey) { return NewWithFields<TCachedMsg>(AKey); }

vcl::IPtr<IValueMsg> TValueMsg::New(const vcl::Variant& AValue) { return NewWithFields<TValueMsg>(AValue); }
vcl::IPtr<IEnv> TValueMsg::NewEnv() { return backend::New::Value(u"Value", FValue); }

// ---- records ----

TSessionConnectionItem TSessionConnectionItem::Create(const vcl::TGUID& AID, bool AServiceMode,
                                                      const vcl::String& APassphrase,
                                                      const vcl::String& AClientIdentifier, bool AIsSupporting) {
  TSessionConnectionItem item;
  item.SessionID = qrl::QRLGuid::CreateNew();
  item.ID = AID;
  item.ServiceMode = AServiceMode;
  item.Passphrase = APassphrase;
  item.ClientIdentifier = AClientIdentifier;
  item.IsSupporting = AIsSupporting;
  return item;
}

TSessionConnectionItem TSessionConnectionItem::DeserializeFrom(IQvTCPReader& AReader) {
  TSessionConnectionItem item;
  item.Deserialize(AReader);
  return item;
}

TReposKeyItem TReposKeyItem::DeserializeFrom(IQvTCPReader& AReader) {
  TReposKeyItem item;
  item.Deserialize(AReader);
  return item;
}

// ---- operations ----

TOp<TVoid> Op::FromCmd(vcl::IPtr<ICmd> ACmd) {
  return TOp<TVoid>::Create(std::move(ACmd), [](vcl::IPtr<IMsg>) { return TVoid{}; });
}

// ---- unit ----

void InitializeBackendTypesUnit() {
  TCmd::RegisterClasses<TEmptyCmd, TBatchCmd, TNestedCmd, TWithLockCmd, TNopeCmd, TReleaseSessionCmd>();
  TMsg::RegisterClasses<TEmptyMsg, TBatchMsg, TNestedMsg, TOptionalMsg, TCachedMsg, TValueMsg>();
}

void FinalizeBackendTypesUnit() {
  for (auto* registry : {&gMsgRegistry, &gCmdRegistry}) {
    if (*registry)
      for (const auto& entry : **registry) vcl::UnregisterPublished(entry.second);
    registry->reset();
  }
}

}  // namespace backend
