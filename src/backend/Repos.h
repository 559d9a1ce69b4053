// Repository commands and messages: how clients reach the repository of a backend session.
//
// Each command carries a root key, the path of key names from the top of that root to the key it works
// on (empty for the top itself) and its own arguments; run in a context it works on the session's
// ReposStorage and answers a message:
//
//   IPtr<ICmd> cmd = TReadReposValueCmd::New(TQvRootKey::ROOT, {u"PERSISTENCE", u"CLASSES"}, u"Count");
//   IPtr<IMsg> msg = Run::Cmd(ctx, connection, cmd);   // a TValueMsg; Unassigned when the key is missing
//
// Keys missing on the way are no error for the reading and deleting commands: they answer their
// empty message. The repository password lives under ROOT in "\SECURITY", value "DATA", scrambled
// (QALPassword); an older binary form is converted on first read.
//
// The classes are registered by InitializeBackendReposUnit.
#pragma once

#include <vector>

#include "backend/Context.h"
#include "backend/CommandTypes.h"

namespace backend {

// ---- interfaces ----

/// What every keyed command's interface answers: its root and the path of key names.
struct IReposKeyedCmd : virtual ICmd {
  virtual TQvRootKey Root() = 0;
  virtual std::vector<vcl::String> Path() = 0;
};
/// A keyed command's interface with one name.
struct IReposNamedCmd : IReposKeyedCmd {
  virtual vcl::String Name() = 0;
};

struct IGetReposKeysCmd : IReposKeyedCmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{DA8A1552-335D-4553-8BB8-11E0A0CAB5AF}");
  virtual bool WithValues() = 0;
  virtual std::vector<vcl::String> Names() = 0;
};
struct IDeleteReposKeyCmd : IReposNamedCmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{0B17BAD6-2694-41C4-8EF3-C58D90B94CC0}");
};
struct IReposValueExistsCmd : IReposNamedCmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{102B0B05-7163-4A09-8E8C-89A4D3819F1F}");
};
struct IGetReposValueNamesCmd : IReposKeyedCmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{328D993F-13F8-4AAD-8B83-BE26C094D779}");
};
struct IGetReposValuesCmd : IReposKeyedCmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{32DB47F3-6713-4B57-842E-8CC6D135B11C}");
};
struct IReadReposValueCmd : IReposNamedCmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{AD6A8A2F-05B5-4402-8F58-D63102B6B722}");
};
struct IWriteReposValueCmd : IReposNamedCmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{8A7F1FB8-8865-4FD6-98B1-9E243A6D800C}");

  virtual vcl::Variant Value() = 0;
};
struct IDeleteReposValueCmd : IReposNamedCmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{AB2153DA-2BA3-4055-AE50-B5471EBEEAEF}");
};
struct IUpdateReposTimestampCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{FE6845F9-5623-499A-9358-686B62D1F155}");
};
struct IVerifyPasswordCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A5ADCE9C-F93B-41CE-ABD3-177F7C31B5AD}");
  virtual vcl::String Password() = 0;
};
struct ISetPasswordCmd : virtual ICmd {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{231B287B-C494-4810-BC31-5FAAA17D3104}");
  virtual vcl::String OldPassword() = 0;
  virtual vcl::String NewPassword() = 0;
};

struct IReposKeysMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{2563F014-A256-42B5-A851-3C7229A4A205}");
  virtual std::vector<vcl::String> Keys() = 0;
};
struct IReposKeysWithValuesMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{B910DABB-2DB6-4376-8342-2EB35D2B6E29}");
  virtual std::vector<TReposKeyItem> Keys() = 0;
};
struct IReposValuesMsg : virtual IMsg {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{9A832DA1-D938-4579-8994-5A7A605E827D}");
  virtual std::vector<TReposValueItem> Values() = 0;
};

/// The wire form of a root key: its ordinal as Integer. An ordinal outside the four root keys raises
/// EReadError.
template <>
struct TWireForm<TQvRootKey> {
  static void Write(IQvTCPWriter& AWriter, TQvRootKey AValue) { AWriter.WriteInteger(static_cast<int32_t>(AValue)); }
  static void Read(IQvTCPReader& AReader, TQvRootKey& AValue);
};

// ---- commands ----

/// The fields and the navigation every keyed command shares: Root, then Path as an array of strings.
class TReposPathCmd : public TWireFields<TReposPathCmd, TCmd> {
  VCL_CLASS(TReposPathCmd, TCmd)
 protected:
  /// Selects Root, opens its top and then each name of Path in turn (creating them with ACanCreate).
  /// A name that is empty or holds a backslash names no sub-key and cannot be opened.
  /// False when one of them cannot be opened; AFailedPath is then the path text up to and including
  /// the key that failed ("\" for the top). APath receives the path text of the names opened.
  bool Navigate(ReposStorage& AStorage, bool ACanCreate, vcl::String& APath, vcl::String& AFailedPath);

  TQvRootKey FRoot = TQvRootKey::ROOT;
  std::vector<vcl::String> FPath;

 public:
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"Root", &TReposPathCmd::FRoot), vcl::Field(u"Path", &TReposPathCmd::FPath));
};

/// The keyed commands with one name: Root, Path, then Name as String.
class TReposNamedCmd : public TWireFields<TReposNamedCmd, TReposPathCmd> {
  VCL_CLASS(TReposNamedCmd, TReposPathCmd)
 protected:
  vcl::String FName;

 public:
  static constexpr auto Fields = vcl::FieldList(TReposPathCmd::Fields, vcl::Field(u"Name", &TReposNamedCmd::FName));
};

/// A keyed command of interface I (an IReposKeyedCmd) answering Root and Path from its fields.
template <class I>
class TReposKeyedCmdOf : public TReposPathCmd, public I {
 public:
  TQvRootKey Root() override { return FRoot; }
  std::vector<vcl::String> Path() override { return FPath; }
};

/// A keyed command of interface I (an IReposNamedCmd) answering Root, Path and Name from its fields.
template <class I>
class TReposNamedCmdOf : public TReposNamedCmd, public I {
 public:
  TQvRootKey Root() override { return FRoot; }
  std::vector<vcl::String> Path() override { return FPath; }
  vcl::String Name() override { return FName; }
};

/// The sub-keys of the key: their names (TReposKeysMsg), or with WithValues each with its values
/// (TReposKeysWithValuesMsg) — the values named by Names when given, else all the key has. A sub-key
/// the storage lists but cannot open raises TError naming it.
class TGetReposKeysCmd : public TWireFields<TGetReposKeysCmd, TReposKeyedCmdOf<IGetReposKeysCmd>> {
  VCL_CLASS(TGetReposKeysCmd, TReposPathCmd)
  VCL_INTERFACES(TCmd, IGetReposKeysCmd)
 public:
  static vcl::IPtr<IGetReposKeysCmd> New(TQvRootKey ARoot, std::vector<vcl::String> APath, bool AWithValues,
                                         std::vector<vcl::String> ANames);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  bool WithValues() override { return FWithValues; }
  std::vector<vcl::String> Names() override { return FNames; }

 protected:
  bool FWithValues = false;
  std::vector<vcl::String> FNames;

 public:
  static constexpr auto Fields =
      vcl::FieldList(TReposPathCmd::Fields, vcl::Field(u"WithValues", &TGetReposKeysCmd::FWithValues),
                     vcl::Field(u"Names", &TGetReposKeysCmd::FNames));
};

/// Deletes the sub-key Name when it exists (TError when the storage refuses); TEmptyMsg.
class TDeleteReposKeyCmd : public TReposNamedCmdOf<IDeleteReposKeyCmd> {
  VCL_CLASS(TDeleteReposKeyCmd, TReposNamedCmd)
  VCL_INTERFACES(TCmd, IDeleteReposKeyCmd)
 public:
  static vcl::IPtr<IDeleteReposKeyCmd> New(TQvRootKey ARoot, std::vector<vcl::String> APath, const vcl::String& AName);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

/// TValueMsg(True) when the key holds the value Name; False also when the key is missing.
class TReposValueExistsCmd : public TReposNamedCmdOf<IReposValueExistsCmd> {
  VCL_CLASS(TReposValueExistsCmd, TReposNamedCmd)
  VCL_INTERFACES(TCmd, IReposValueExistsCmd)
 public:
  static vcl::IPtr<IReposValueExistsCmd> New(TQvRootKey ARoot, std::vector<vcl::String> APath,
                                             const vcl::String& AName);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

/// The key's value names, in a TReposKeysMsg.
class TGetReposValueNamesCmd : public TReposKeyedCmdOf<IGetReposValueNamesCmd> {
  VCL_CLASS(TGetReposValueNamesCmd, TReposPathCmd)
  VCL_INTERFACES(TCmd, IGetReposValueNamesCmd)
 public:
  static vcl::IPtr<IGetReposValueNamesCmd> New(TQvRootKey ARoot, std::vector<vcl::String> APath);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

/// The key's values with their names, in a TReposValuesMsg.
class TGetReposValuesCmd : public TReposKeyedCmdOf<IGetReposValuesCmd> {
  VCL_CLASS(TGetReposValuesCmd, TReposPathCmd)
  VCL_INTERFACES(TCmd, IGetReposValuesCmd)
 public:
  static vcl::IPtr<IGetReposValuesCmd> New(TQvRootKey ARoot, std::vector<vcl::String> APath);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

/// TValueMsg of the value Name; Unassigned (not Null) when the key is missing.
class TReadReposValueCmd : public TReposNamedCmdOf<IReadReposValueCmd> {
  VCL_CLASS(TReadReposValueCmd, TReposNamedCmd)
  VCL_INTERFACES(TCmd, IReadReposValueCmd)
 public:
  static vcl::IPtr<IReadReposValueCmd> New(TQvRootKey ARoot, std::vector<vcl::String> APath, const vcl::String& AName);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

/// Writes the value Name, creating every missing key of Path; a key that cannot be opened or created
/// raises TError naming the path up to it. TEmptyMsg.
class TWriteReposValueCmd : public TWireFields<TWriteReposValueCmd, TReposNamedCmdOf<IWriteReposValueCmd>> {
  VCL_CLASS(TWriteReposValueCmd, TReposNamedCmd)
  VCL_INTERFACES(TCmd, IWriteReposValueCmd)
 public:
  static vcl::IPtr<IWriteReposValueCmd> New(TQvRootKey ARoot, std::vector<vcl::String> APath,
                                            const vcl::String& AName, const vcl::Variant& AValue);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::Variant Value() override { return FValue; }

 protected:
  vcl::Variant FValue;

 public:
  static constexpr auto Fields =
      vcl::FieldList(TReposNamedCmd::Fields, vcl::Field(u"Value", &TWriteReposValueCmd::FValue));
};

/// Deletes the value Name of the key; TEmptyMsg, also when the key is missing.
class TDeleteReposValueCmd : public TReposNamedCmdOf<IDeleteReposValueCmd> {
  VCL_CLASS(TDeleteReposValueCmd, TReposNamedCmd)
  VCL_INTERFACES(TCmd, IDeleteReposValueCmd)
 public:
  static vcl::IPtr<IDeleteReposValueCmd> New(TQvRootKey ARoot, std::vector<vcl::String> APath,
                                             const vcl::String& AName);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

/// Stamps the repository with a new random GUID; TEmptyMsg.
class TUpdateReposTimestampCmd : public TCmd, public IUpdateReposTimestampCmd {
  VCL_CLASS(TUpdateReposTimestampCmd, TCmd)
  VCL_INTERFACES(TCmd, IUpdateReposTimestampCmd)
 public:
  static vcl::IPtr<IUpdateReposTimestampCmd> New();
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
};

/// TValueMsg(True) when Password is exactly the stored password (the empty text while none is stored).
class TVerifyPasswordCmd : public TWireFields<TVerifyPasswordCmd, TCmd>, public IVerifyPasswordCmd {
  VCL_CLASS(TVerifyPasswordCmd, TCmd)
  VCL_INTERFACES(TCmd, IVerifyPasswordCmd)
 public:
  static vcl::IPtr<IVerifyPasswordCmd> New(const vcl::String& APassword);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::String Password() override { return FPassword; }

 protected:
  vcl::String FPassword;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Password", &TVerifyPasswordCmd::FPassword));
};

/// Stores NewPassword when OldPassword is exactly the stored one and answers TValueMsg(True);
/// otherwise changes nothing and answers TValueMsg(False).
class TSetPasswordCmd : public TWireFields<TSetPasswordCmd, TCmd>, public ISetPasswordCmd {
  VCL_CLASS(TSetPasswordCmd, TCmd)
  VCL_INTERFACES(TCmd, ISetPasswordCmd)
 public:
  static vcl::IPtr<ISetPasswordCmd> New(const vcl::String& AOldPassword, const vcl::String& ANewPassword);
  vcl::IPtr<IMsg> Run(const vcl::IPtr<IContext>& AContext) override;
  vcl::String OldPassword() override { return FOldPassword; }
  vcl::String NewPassword() override { return FNewPassword; }

 protected:
  vcl::String FOldPassword;
  vcl::String FNewPassword;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"OldPassword", &TSetPasswordCmd::FOldPassword),
                                                vcl::Field(u"NewPassword", &TSetPasswordCmd::FNewPassword));
};

// ---- messages ----

class TReposKeysMsg : public TWireFields<TReposKeysMsg, TMsg>, public IReposKeysMsg {
  VCL_CLASS(TReposKeysMsg, TMsg)
  VCL_INTERFACES(TMsg, IReposKeysMsg)
 public:
  static vcl::IPtr<IReposKeysMsg> New(std::vector<vcl::String> AKeys);
  std::vector<vcl::String> Keys() override { return FKeys; }
  /// The one name "Keys": a Variant array from 0 of the keys as text.
  vcl::IPtr<IEnv> NewEnv() override;

 protected:
  std::vector<vcl::String> FKeys;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Keys", &TReposKeysMsg::FKeys));
};

class TReposKeysWithValuesMsg : public TWireFields<TReposKeysWithValuesMsg, TMsg>, public IReposKeysWithValuesMsg {
  VCL_CLASS(TReposKeysWithValuesMsg, TMsg)
  VCL_INTERFACES(TMsg, IReposKeysWithValuesMsg)
 public:
  static vcl::IPtr<IReposKeysWithValuesMsg> New(std::vector<TReposKeyItem> AKeys);
  std::vector<TReposKeyItem> Keys() override { return FKeys; }

 protected:
  std::vector<TReposKeyItem> FKeys;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Keys", &TReposKeysWithValuesMsg::FKeys));
};

class TReposValuesMsg : public TWireFields<TReposValuesMsg, TMsg>, public IReposValuesMsg {
  VCL_CLASS(TReposValuesMsg, TMsg)
  VCL_INTERFACES(TMsg, IReposValuesMsg)
 public:
  static vcl::IPtr<IReposValuesMsg> New(std::vector<TReposValueItem> AValues);
  std::vector<TReposValueItem> Values() override { return FValues; }
  /// Each item's name with its value; a name held twice answers the last item's value.
  vcl::IPtr<IEnv> NewEnv() override;

 protected:
  std::vector<TReposValueItem> FValues;

 public:
  static constexpr auto Fields = vcl::FieldList(vcl::Field(u"Values", &TReposValuesMsg::FValues));
};

// ---- unit ----

/// Registers the eleven commands and then the three messages, in the order declared above. Runs after
/// InitializeBackendTypesUnit.
void InitializeBackendReposUnit();
/// Nothing to free: the registries belong to the Types unit.
void FinalizeBackendReposUnit();

}  // namespace backend
