// Backend commands and messages, their registries and wire forms.
//
// The business layer talks to its backend service in commands (ICmd) and messages (IMsg). Running a
// command in a context yields a message. Both travel as their class name followed by the class's own
// fields; the receiver looks the name up in the registry of command (or message) classes, constructs
// an empty instance and lets it read its fields:
//
//   IPtr<ICmd> cmd = TBatchCmd::New({TEmptyCmd::New(), TNopeCmd::New()});
//   TCmd::SerializeTo(writer, cmd);        // "TBatchCmd", 2, "TEmptyCmd", "TNopeCmd"
//   IPtr<ICmd> back = TCmd::DeserializeFrom(reader);
//
// The built-in classes below are registered by InitializeBackendTypesUnit; units that declare further
// commands and messages register them in their own initialization. The registries are filled at start
// and only read afterwards (not locked).
#pragma once

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

#include "backend/Env.h"
#include "backend/FieldForms.h"
#include "backend/TCPComm.h"
#include "base/Interface.h"
#include "base/Object.h"
#include "base/Types.h"
#include "base/Variant.h"
#include "runtime/QRLFunctional.h"

namespace backend {

using qrl::CoreTypes::TFuncRef;
using qrl::CoreTypes::TMaybe;
using qrl::CoreTypes::TVec;
using qrl::CoreTypes::TVoid;

/// The context a command runs in (its names, cache and session); supplied by the backend service and
/// declared in backend/Context.h.
struct IContext;

/// The error of the backend's command classes when their work fails.
class TError : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"TError"; }
};

// ---- interfaces ----

/// The result of a command.
struct IMsg : IQvTCPSerialization {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0611C1A6-0999-4158-8A27-4281384CFDE8}");
  /// The names this message offers to a command nested after it.
  virtual vcl::IPtr<IEnv> NewEnv() = 0;
};

/// One piece of backend work with its arguments.
struct ICmd : IQvTCPSerialization {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{313EE02A-A973-467E-8909-6B5C5FF831F7}");
  virtual vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) = 0;
  /// The class name of the object's class (its name on the wire).
  virtual vcl::String GetClassName() = 0;
  virtual bool GetTriggeredByUser() = 0;
};

struct IEmptyCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8BD4570E-D4B0-4CD7-9B09-D1BD27769CA7}");
};
struct IBatchCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{6F51EF3C-770D-428D-959D-5A6FECD9CDE8}");
  /// A copy of the items.
  virtual TVec<vcl::IPtr<ICmd>> Items() = 0;
};
struct INestedCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{16EAB8E7-2641-4B03-B9C1-637AED865966}");
  virtual vcl::String Variable() = 0;
  virtual vcl::IPtr<ICmd> Parent() = 0;
  virtual vcl::IPtr<ICmd> Child() = 0;
};
struct IWithLockCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B3FD9AA6-B9E6-40DE-9085-33A24B325B1E}");
  virtual vcl::String LockId() = 0;
  virtual vcl::IPtr<ICmd> Cmd() = 0;
};
struct INopeCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{81197A27-A204-4301-9C58-EC12690F4B27}");
};
struct IReleaseSessionCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{70979BB4-DA48-417F-A9B3-83F5E92363AA}");
};

struct IEmptyMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{FCFB8034-4D0B-4B01-8621-D13E4E2BF49E}");
};
struct IBatchMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B5F2405F-EF3E-4D87-AA5D-A1D362FDE4CC}");
  /// A copy of the items.
  virtual TVec<vcl::IPtr<IMsg>> Items() = 0;
};
struct INestedMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{1833DCE6-3104-455E-AA88-40AA5557B438}");
  virtual vcl::IPtr<IMsg> Parent() = 0;
  virtual vcl::IPtr<IMsg> Child() = 0;
};
struct IOptionalMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{4AC3893F-70C0-40EB-AC24-E313E0B64B56}");
  /// The inner message, possibly none.
  virtual vcl::IPtr<IMsg> Msg() = 0;
};
struct ICachedMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{D50D3254-8E31-475D-85A5-777E01D28ABE}");
  virtual vcl::String Key() = 0;
};
struct IValueMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A7CFA722-ED60-4ABC-A87F-FB8A0D63BDC5}");
  virtual vcl::Variant Value() = 0;
};

// ---- base classes and registries ----

/// A class reference to TCmd or a descendant.
using TCmdClass = vcl::TClass;
/// A class reference to TMsg or a descendant.
using TMsgClass = vcl::TClass;

/// Publishes the fields of class C that the reflection registry can hold (nothing for a class
/// without a field table).
template <class C>
void PublishClassFields() {
  if constexpr (vcl::HasFields<C>) vcl::PublishFields<C>(C::Fields, true);
}

/// The base of every command class. A registered class must be default-constructible (its empty
/// instance is made when the command is read from the wire).
class TCmd : public vcl::TInterfacedObject, public virtual ICmd {
  VCL_CLASS(TCmd, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, ICmd, IQvTCPSerialization)
 public:
  /// Does the command's work. Every concrete command overrides it; this one raises EAbstractError.
  /// Failures of inner commands pass through unchanged.
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  /// Writes the class's fields: none here; classes with fields take TWireFields.
  void Serialize(IQvTCPWriter& AWriter) override;
  /// Reads the class's fields (none here).
  void Deserialize(IQvTCPReader& AReader) override;
  vcl::String GetClassName() override;
  /// True unless a class says otherwise.
  bool GetTriggeredByUser() override;

  /// Enters the classes, in order, under their class names (letter case ignored); a name already
  /// present keeps its first class. Asserts that each class derives from TCmd and can be constructed.
  static void Register(std::initializer_list<TCmdClass> AClasses);
  /// Registers the classes C (Register) and publishes their fields by name (vcl::PublishFields of
  /// every field the reflection registry can hold); the registries' finalization takes them out.
  template <class... C>
  static void RegisterClasses() {
    Register({C::StaticClass()...});
    (PublishClassFields<C>(), ...);
  }
  /// The class registered under AName (letter case ignored), or null.
  static TCmdClass FindClass(vcl::StringView AName);
  /// Writes the class name, then the command's fields. ACmd must be given (assertion) and be a TCmd
  /// (EInvalidCast otherwise).
  static void SerializeTo(IQvTCPWriter& AWriter, const vcl::IPtr<ICmd>& ACmd);
  /// Reads a class name and constructs and reads a command of that class. An unknown name is an
  /// assertion ("Backend class name <name> not registered."); nothing is constructed. The reader's
  /// errors pass on unchanged and the half-read command is released. Commands nested deeper than
  /// MaxNesting raise EReadError.
  static vcl::IPtr<ICmd> DeserializeFrom(IQvTCPReader& AReader);
};

/// The base of every message class; the same rules as for TCmd.
class TMsg : public vcl::TInterfacedObject, public virtual IMsg {
  VCL_CLASS(TMsg, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IMsg, IQvTCPSerialization)
 public:
  void Serialize(IQvTCPWriter& AWriter) override;
  void Deserialize(IQvTCPReader& AReader) override;
  /// The empty environment.
  vcl::IPtr<IEnv> NewEnv() override;

  static void Register(std::initializer_list<TMsgClass> AClasses);
  /// As TCmd::RegisterClasses.
  template <class... C>
  static void RegisterClasses() {
    Register({C::StaticClass()...});
    (PublishClassFields<C>(), ...);
  }
  static TMsgClass FindClass(vcl::StringView AName);
  static void SerializeTo(IQvTCPWriter& AWriter, const vcl::IPtr<IMsg>& AMsg);
  /// As TCmd::DeserializeFrom; an unknown name is the assertion "\"<name>\" not register on backend
  /// messages.".
  static vcl::IPtr<IMsg> DeserializeFrom(IQvTCPReader& AReader);
};

/// How deep commands and messages may nest inside one another on the wire.
inline constexpr int MaxNesting = 256;

/// The wire form of a command reference: the command's class name, then its fields (TCmd::SerializeTo).
template <>
struct TWireForm<vcl::IPtr<ICmd>> {
  static void Write(IQvTCPWriter& AWriter, const vcl::IPtr<ICmd>& AValue) { TCmd::SerializeTo(AWriter, AValue); }
  static void Read(IQvTCPReader& AReader, vcl::IPtr<ICmd>& AValue) { AValue = TCmd::DeserializeFrom(AReader); }
};
/// The wire form of a message reference (TMsg::SerializeTo).
template <>
struct TWireForm<vcl::IPtr<IMsg>> {
  static void Write(IQvTCPWriter& AWriter, const vcl::IPtr<IMsg>& AValue) { TMsg::SerializeTo(AWriter, AValue); }
  static void Read(IQvTCPReader& AReader, vcl::IPtr<IMsg>& AValue) { AValue = TMsg::DeserializeFrom(AReader); }
};

/// Item reader and writer of string arrays.
vcl::String ReadStringItem(IQvTCPReader& AReader);
void WriteStringItem(IQvTCPWriter& AWriter, const vcl::String& AValue);

// ---- built-in commands ----

class TEmptyCmd : public TCmd, public IEmptyCmd {
  VCL_CLASS(TEmptyCmd, TCmd)
  VCL_INTERFACES(TCmd, IEmptyCmd)
 public:
  static vcl::IPtr<IEmptyCmd> New();
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

class TBatchCmd : public TWireFields<TBatchCmd, TCmd>, public IBatchCmd {
  VCL_CLASS(TBatchCmd, TCmd)
  VCL_INTERFACES(TCmd, IBatchCmd)
 public:
  static vcl::IPtr<IBatchCmd> New(std::vector<vcl::IPtr<ICmd>> AItems);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  TVec<vcl::IPtr<ICmd>> Items() override;

 protected:
  std::vector<vcl::IPtr<ICmd>> FItems;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Items", &TBatchCmd::FItems));
};

/// Runs Parent; an empty or cached answer is the answer. Otherwise Child runs in a context whose names
/// are the parent's, each as "<Variable>.<name>", and the answer is a TNestedMsg of both.
class TNestedCmd : public TWireFields<TNestedCmd, TCmd>, public INestedCmd {
  VCL_CLASS(TNestedCmd, TCmd)
  VCL_INTERFACES(TCmd, INestedCmd)
 public:
  static vcl::IPtr<INestedCmd> New(const vcl::String& AVariable, vcl::IPtr<ICmd> AParent, vcl::IPtr<ICmd> AChild);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::String Variable() override { return FVariable; }
  vcl::IPtr<ICmd> Parent() override { return FParent; }
  vcl::IPtr<ICmd> Child() override { return FChild; }

 protected:
  vcl::String FVariable;
  vcl::IPtr<ICmd> FParent;
  vcl::IPtr<ICmd> FChild;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"Variable", &TNestedCmd::FVariable), vcl::Field(u"Parent", &TNestedCmd::FParent),
                     vcl::Field(u"Child", &TNestedCmd::FChild));
};

/// Runs Cmd only while its entry LockId is in the session's server-lock table: answers an empty
/// TOptionalMsg without running Cmd when the id is already there. The entry goes when Cmd ends, also
/// when it fails.
class TWithLockCmd : public TWireFields<TWithLockCmd, TCmd>, public IWithLockCmd {
  VCL_CLASS(TWithLockCmd, TCmd)
  VCL_INTERFACES(TCmd, IWithLockCmd)
 public:
  static vcl::IPtr<IWithLockCmd> New(const vcl::String& ALockId, vcl::IPtr<ICmd> ACmd);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::String LockId() override { return FLockId; }
  vcl::IPtr<ICmd> Cmd() override { return FCmd; }

 protected:
  vcl::String FLockId;
  vcl::IPtr<ICmd> FCmd;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"LockId", &TWithLockCmd::FLockId), vcl::Field(u"Cmd", &TWithLockCmd::FCmd));
};

class TNopeCmd : public TCmd, public INopeCmd {
  VCL_CLASS(TNopeCmd, TCmd)
  VCL_INTERFACES(TCmd, INopeCmd)
 public:
  static vcl::IPtr<INopeCmd> New();
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

class TReleaseSessionCmd : public TCmd, public IReleaseSessionCmd {
  VCL_CLASS(TReleaseSessionCmd, TCmd)
  VCL_INTERFACES(TCmd, IReleaseSessionCmd)
 public:
  static vcl::IPtr<IReleaseSessionCmd> New();
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

// ---- built-in messages ----

class TEmptyMsg : public TMsg, public IEmptyMsg {
  VCL_CLASS(TEmptyMsg, TMsg)
  VCL_INTERFACES(TMsg, IEmptyMsg)
 public:
  static vcl::IPtr<IEmptyMsg> New();
};

class TBatchMsg : public TWireFields<TBatchMsg, TMsg>, public IBatchMsg {
  VCL_CLASS(TBatchMsg, TMsg)
  VCL_INTERFACES(TMsg, IBatchMsg)
 public:
  static vcl::IPtr<IBatchMsg> New(std::vector<vcl::IPtr<IMsg>> AItems);
  TVec<vcl::IPtr<IMsg>> Items() override;
  /// The items' names, a later item before an earlier one.
  vcl::IPtr<IEnv> NewEnv() override;

 protected:
  std::vector<vcl::IPtr<IMsg>> FItems;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Items", &TBatchMsg::FItems));
};

class TNestedMsg : public TWireFields<TNestedMsg, TMsg>, public INestedMsg {
  VCL_CLASS(TNestedMsg, TMsg)
  VCL_INTERFACES(TMsg, INestedMsg)
 public:
  static vcl::IPtr<INestedMsg> New(vcl::IPtr<IMsg> AParent, vcl::IPtr<IMsg> AChild);
  vcl::IPtr<IMsg> Parent() override { return FParent; }
  vcl::IPtr<IMsg> Child() override { return FChild; }
  /// The parent's names; the child contributes none.
  vcl::IPtr<IEnv> NewEnv() override;

 protected:
  vcl::IPtr<IMsg> FParent;
  vcl::IPtr<IMsg> FChild;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"Parent", &TNestedMsg::FParent), vcl::Field(u"Child", &TNestedMsg::FChild));
};

class TOptionalMsg : public TWireFields<TOptionalMsg, TMsg>, public IOptionalMsg {
  VCL_CLASS(TOptionalMsg, TMsg)
  VCL_INTERFACES(TMsg, IOptionalMsg)
 public:
  /// AMsg may be none.
  static vcl::IPtr<IOptionalMsg> New(vcl::IPtr<IMsg> AMsg);
  vcl::IPtr<IMsg> Msg() override { return FMsg; }
  /// The inner message's names, or none.
  vcl::IPtr<IEnv> NewEnv() override;

 protected:
  vcl::IPtr<IMsg> FMsg;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Msg", &TOptionalMsg::FMsg).Optional());
};

class TCachedMsg : public TWireFields<TCachedMsg, TMsg>, public ICachedMsg {
  VCL_CLASS(TCachedMsg, TMsg)
  VCL_INTERFACES(TMsg, ICachedMsg)
 public:
  static vcl::IPtr<ICachedMsg> New(const vcl::String& AKey);
  vcl::String Key() override { return FKey; }

 protected:
  vcl::String FKey;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Key", &TCachedMsg::FKey));
};

class TValueMsg : public TWireFields<TValueMsg, TMsg>, public IValueMsg {
  VCL_CLASS(TValueMsg, TMsg)
  VCL_INTERFACES(TMsg, IValueMsg)
 public:
  static vcl::IPtr<IValueMsg> New(const vcl::Variant& AValue);
  vcl::Variant Value() override { return FValue; }
  /// The one name "Value".
  vcl::IPtr<IEnv> NewEnv() override;

 protected:
  vcl::Variant FValue;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Value", &TValueMsg::FValue));
};

// ---- records carried inside other commands ----
// A record travels as its field table; Serialize and SerializeTo write it, Deserialize reads into a
// copy and replaces the record only when it was read whole.

struct TSessionConnectionItem {
  vcl::TGUID SessionID;
  vcl::TGUID ID;
  bool ServiceMode = false;
  vcl::String Passphrase;
  vcl::String ClientIdentifier;
  bool IsSupporting = false;

  static constexpr auto Fields = vcl::FieldList(
      vcl::Field(u"SessionID", &TSessionConnectionItem::SessionID), vcl::Field(u"ID", &TSessionConnectionItem::ID),
      vcl::Field(u"ServiceMode", &TSessionConnectionItem::ServiceMode),
      vcl::Field(u"Passphrase", &TSessionConnectionItem::Passphrase),
      vcl::Field(u"ClientIdentifier", &TSessionConnectionItem::ClientIdentifier),
      vcl::Field(u"IsSupporting", &TSessionConnectionItem::IsSupporting));

  /// A new session identifier and the given fields.
  static TSessionConnectionItem Create(const vcl::TGUID& AID, bool AServiceMode, const vcl::String& APassphrase,
                                       const vcl::String& AClientIdentifier, bool AIsSupporting);
  void Serialize(IQvTCPWriter& AWriter) const { WriteWireValue<TSessionConnectionItem>(AWriter, *this); }
  void Deserialize(IQvTCPReader& AReader) { ReadWireValue<TSessionConnectionItem>(AReader, *this); }
  static void SerializeTo(IQvTCPWriter& AWriter, const TSessionConnectionItem& AItem) { AItem.Serialize(AWriter); }
  static TSessionConnectionItem DeserializeFrom(IQvTCPReader& AReader);
};

struct TReposValueItem {
  vcl::String Name;
  vcl::Variant Value;

  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"Name", &TReposValueItem::Name), vcl::Field(u"Value", &TReposValueItem::Value));

  static TReposValueItem Create(const vcl::String& AName, const vcl::Variant& AValue) { return {AName, AValue}; }
};

struct TReposKeyItem {
  vcl::String Key;
  std::vector<TReposValueItem> Values;

  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"Key", &TReposKeyItem::Key), vcl::Field(u"Values", &TReposKeyItem::Values));

  static TReposKeyItem Create(const vcl::String& AKey, std::vector<TReposValueItem> AValues) {
    return {AKey, std::move(AValues)};
  }
  void Serialize(IQvTCPWriter& AWriter) const { WriteWireValue<TReposKeyItem>(AWriter, *this); }
  void Deserialize(IQvTCPReader& AReader) { ReadWireValue<TReposKeyItem>(AReader, *this); }
  static void SerializeTo(IQvTCPWriter& AWriter, const TReposKeyItem& AItem) { AItem.Serialize(AWriter); }
  static TReposKeyItem DeserializeFrom(IQvTCPReader& AReader);
};

// ---- operations ----

/// A command together with the function that turns its message into a result of type T.
template <class T>
struct TOp {
  vcl::IPtr<ICmd> FCmd;
  TFuncRef<vcl::IPtr<IMsg>, T> FHandle;

  static TOp Create(vcl::IPtr<ICmd> ACmd, TFuncRef<vcl::IPtr<IMsg>, T> AHandle) {
    TOp op;
    op.FCmd = std::move(ACmd);
    op.FHandle = std::move(AHandle);
    return op;
  }
};

struct Op {
  /// An operation whose handler ignores the message.
  static TOp<TVoid> FromCmd(vcl::IPtr<ICmd> ACmd);
};

// ---- unit ----

/// Registers the built-in commands and messages (in the order of their declaration above).
void InitializeBackendTypesUnit();
/// Frees both registries (messages first); reading a command or message afterwards fails.
void FinalizeBackendTypesUnit();

}  // namespace backend
