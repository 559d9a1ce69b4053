// The operation captions, the base security check with its hook, and the script-engine switch.
#include <gtest/gtest.h>

#include <optional>

#include "backend/TCPComm.h"
#include "base/ScopeGuard.h"
#include "business/Operations.h"
#include "core/QorvaDoubles.h"
#include "core/ScriptEngine.h"
#include "runtime/QRLGuid.h"

namespace {

using namespace business;
using qrl::QRLGuid;

// kPoint is the guarded point. The others are operations, told apart by what
// TPointDouble::GetOperationID answers: a low position, 31, 33, or not listed (kOther).
constexpr vcl::TGUID kPoint = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
constexpr vcl::TGUID kPrint = vcl::GuidOf("{853C304B-9B54-43F6-8D3E-ECC993361843}");   // "Tisknout"
constexpr vcl::TGUID kExport = vcl::GuidOf("{A2169880-AB0C-49A7-9F2E-CE13450568DF}");  // "Exportovat"
constexpr vcl::TGUID kRun = vcl::GuidOf("{2141A86D-8185-4330-8C49-FE0406B41996}");     // "Spustit"
constexpr vcl::TGUID kOther = vcl::GuidOf("{99999999-2222-3333-4444-555555555555}");
constexpr vcl::TGUID kLast = vcl::GuidOf("{99999999-2222-3333-4444-000000000031}");
constexpr vcl::TGUID kBeyond = vcl::GuidOf("{99999999-2222-3333-4444-000000000033}");

// A point listing Spustit, Tisknout, Exportovat at positions 0, 1, 2, and two more operations at
// positions 31 and 33.
class TPointDouble : public vcl::TInterfacedObject, public core::IQvSecurityPoint {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvSecurityPoint)
 public:
  vcl::String GetID() override { return {}; }
  void Delete() override {}
  void Save() override {}
  vcl::String Get_Name() override { return u"Faktury"; }
  // The count covers the three named operations only; kLast and kBeyond are known to
  // GetOperationID alone.
  vcl::Integer Get_OperationCount() override { return 3; }
  vcl::String Get_Operation(vcl::Integer) override { return {}; }
  void Set_Name(const vcl::String&) override {}
  void Set_OperationCount(vcl::Integer) override {}
  void Set_Operation(vcl::Integer, const vcl::String&) override {}
  // The position becomes a bit of the access mask, 1 shifted left by it: 0 gives 1, 1 gives 2, 2
  // gives 4. -1 means that the point does not list the operation.
  vcl::Integer GetOperationID(const vcl::TGUID& AOperation) override {
    if (AOperation == kRun) return 0;
    if (AOperation == kPrint) return 1;
    if (AOperation == kExport) return 2;
    if (AOperation == kLast) return 31;
    if (AOperation == kBeyond) return 33;
    return -1;
  }
  vcl::String Get_GroupName() override { return u"Prodej"; }
  void Set_GroupName(const vcl::String&) override {}
};

// Raise stands for an ordinary failure, which the check turns into a denial. Disconnect throws
// backend::ETCPDisconnected, which has to reach the caller.
enum class TFault { None, Raise, Disconnect };

// Only GetPoint matters to the tests; the other methods are there because the interface demands
// them.
class TDefinitionsDouble : public vcl::TInterfacedObject, public core::IQvSecurityDefinitionManager {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvSecurityDefinitionManager)
 public:
  TFault FFault = TFault::None;
  bool FKnowsPoint = true;
  void EnumClasses(core::TQvSecurityEnumFuncClass, const vcl::IPtr<vcl::IInterface>&) override {}
  void EnumPoints(core::TQvSecurityEnumFuncClass, const vcl::IPtr<vcl::IInterface>&) override {}
  void EnumPrivileges(core::TQvSecurityEnumFuncClass, const vcl::IPtr<vcl::IInterface>&) override {}
  vcl::IPtr<core::IQvSecurityClass> CreateClass(const vcl::String&) override { return {}; }
  vcl::IPtr<core::IQvSecurityClass> GetClass(const vcl::String&) override { return {}; }
  void GetMaskedOperations(const vcl::String&, vcl::Integer, vcl::TStrings*) override {}
  vcl::IPtr<core::IQvSecurityPoint> CreatePoint(const vcl::String&) override { return {}; }
  // The fault is thrown before the id is looked at, so it occurs for whatever point is asked for.
  // Null is the answer for an unknown point, and the id must arrive in packed form to match.
  vcl::IPtr<core::IQvSecurityPoint> GetPoint(const vcl::String& PointID) override {
    if (FFault == TFault::Raise) throw vcl::Exception(u"repository unreachable");
    if (FFault == TFault::Disconnect) throw backend::ETCPDisconnected(u"lost");
    if (!FKnowsPoint || PointID != QRLGuid::Pack(kPoint)) return nullptr;
    return vcl::New<TPointDouble>();
  }
  void GetPointMaskedOperations(const vcl::String&, vcl::Integer, vcl::TStrings*) override {}
  vcl::IPtr<core::IQvSecurityPrivilege> CreatePrivilege(const vcl::String&) override { return {}; }
  vcl::IPtr<core::IQvSecurityPrivilege> GetPrivilege(const vcl::String&) override { return {}; }
};

// Grants by comparing bits and records each mask it is asked about, so that a test can also prove
// it was not asked at all.
class TSecurityManagerDouble : public vcl::TInterfacedObject, public core::IQvSecurityManager {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvSecurityManager)
 public:
  vcl::Integer FGranted = 0;  // the mask bits the login has
  std::vector<vcl::Integer> FAsked;
  TFault FFault = TFault::None;
  // The faults come before the recording: a call that throws leaves no entry in FAsked.
  bool PointAccessCheck(const vcl::String& LoginID, const vcl::String&, vcl::Integer AccessMask) override {
    if (FFault == TFault::Raise) throw vcl::Exception(u"server down");
    if (FFault == TFault::Disconnect) throw backend::ETCPDisconnected(u"lost");
    EXPECT_EQ(LoginID, u"LOGIN1");
    FAsked.push_back(AccessMask);
    // Every requested bit has to be granted. With FGranted 5, a mask of 4 passes, and a mask of 2
    // gives 0 and is refused.
    return (FGranted & AccessMask) == AccessMask;
  }
  void ChangePassword(const vcl::String&, const vcl::String&, const vcl::String&) override {}
  bool LogOn(const vcl::String&, const vcl::String&, core::TQvInteractiveLogin, vcl::String&, vcl::String&) override { return {}; }
  void LogOut(const vcl::String&) override {}
  bool AccessCheck(const vcl::String&, const vcl::String&, const vcl::String&, vcl::Integer) override { return {}; }
  bool PrivilegeCheck(const vcl::String&, const vcl::String&) override { return {}; }
  vcl::Integer GetAccessMask(const vcl::String&, const vcl::String&, const vcl::String&) override { return {}; }
  vcl::Integer GetPointAccessMask(const vcl::String&, const vcl::String&) override { return {}; }
  bool GetTableAcces(const vcl::String&, const vcl::String&, bool) override { return {}; }
  void FreeMasksFromMemory(const vcl::String&, const vcl::String&) override {}
  vcl::String GetUserID(const vcl::String&) override { return {}; }
  vcl::String GetUserName(const vcl::String&) override { return {}; }
  vcl::String GetUserLoginName(const vcl::String&) override { return {}; }
  vcl::String GetUserEMail(const vcl::String&) override { return {}; }
  vcl::String GetGroupName(const vcl::String&) override { return {}; }
  vcl::String GetObjectName(const vcl::String&, const vcl::String&) override { return {}; }
  vcl::String GetWhyNotAccess(const vcl::String&, const vcl::String&, const vcl::String&, vcl::Integer) override { return {}; }
  vcl::String GetPointWhyNotAccess(const vcl::String&, const vcl::String&, vcl::Integer) override { return {}; }
  vcl::String GetAccessibleObjects(const vcl::String&, const vcl::String&, vcl::Integer) override { return {}; }
  void GetUsers(vcl::TStrings*) override {}
  void GetGroups(vcl::TStrings*) override {}
  void GetUsersLoginNames(vcl::TStrings*) override {}
  vcl::String GetUserPhoneNumber(const vcl::String&, vcl::Integer) override { return {}; }
  vcl::String VerifyUser(const vcl::String&, const vcl::String&, core::TQvInteractiveLogin, vcl::String&) override { return {}; }
  void GetUsersNames(vcl::TStrings*) override {}
};

// An engine whose hook script sees the arguments and may overrule element 2 (the allowed flag, after
// the inserted context object).
class TEngineDouble : public vcl::TInterfacedObject, public core::IQvScriptingEngine {
  VCL_INTERFACES(vcl::TInterfacedObject, core::IQvScriptingEngine)
 public:
  bool FAvailable = true;
  // Three states: empty leaves the allowed flag as the hook received it, true or false overwrites
  // it.
  std::optional<bool> FVerdict;
  bool FThrows = false;
  std::vector<vcl::Variant> FSeen;
  // Answers yes only for the service kind and the packed id of the system event script, so a
  // caller asking with other values would never get its hook run.
  bool IsAvailableScript(core::TQvScriptKind AKind, const vcl::String& AScriptID) override {
    return FAvailable && AKind == core::skService && AScriptID == QRLGuid::Pack(SysEventHookScriptID);
  }
  vcl::Variant Run(core::TQvScriptKind, const vcl::String&, const vcl::String&, const vcl::Variant&) override { return {}; }
  // The array comes by reference and is the way back for the verdict: the hook changes an element,
  // and the function's own result carries nothing the check uses.
  vcl::Variant Run1(core::TQvScriptKind, const vcl::String&, const vcl::String& AHookName, vcl::Variant& AParams) override {
    EXPECT_EQ(AHookName, SCanBasePerformOperationHook);
    if (FThrows) throw vcl::Exception(u"hook failed");
    // The arguments are copied before the verdict is written, so FSeen keeps the flag as the check
    // had decided it.
    for (int i = 0; i <= 3; ++i) FSeen.push_back(vcl::VarArrayGet(AParams, {i}));
    if (FVerdict) vcl::VarArrayPut(AParams, vcl::Variant(*FVerdict), {2});
    return vcl::Variant(u"ignored");
  }
  bool HasScript(core::TQvScriptKind, const vcl::String&, const vcl::String&) override { return {}; }
  vcl::Variant CreateScriptingArgs(std::span<const vcl::Variant>) override { return {}; }
  void ClearCache(core::TQvScriptKind) override {}
  vcl::String ScriptSignature(core::TQvScriptKind, const vcl::String&, const vcl::String&) override { return {}; }
  vcl::IPtr<qrl::IQvList<core::TScriptFunction>> GetScriptFuncs(
      core::TQvScriptKinds, const std::function<bool(const core::TScriptFunction&)>&) override { return {}; }
};

// Hands out the same doubles on each call. They are public members so that a test can change
// grants, faults and verdicts between two checks.
class TCentral : public qorvatest::TCentralCacheDouble {
 public:
  vcl::IPtr<TDefinitionsDouble> FDefs = vcl::New<TDefinitionsDouble>();
  vcl::IPtr<TSecurityManagerDouble> FManager = vcl::New<TSecurityManagerDouble>();
  vcl::IPtr<TEngineDouble> FEngine = vcl::New<TEngineDouble>();
  vcl::IPtr<core::IQvSecurityDefinitionManager> GetSecurityDefinitionManager() override { return FDefs; }
  vcl::IPtr<core::IQvSecurityManager> GetSecurityManager() override { return FManager; }
  vcl::IPtr<core::IQvScriptingEngine> GetScriptEngine() override { return FEngine; }
};

class TCompany : public qorvatest::TCompanyCacheDouble {
 public:
  // Must equal the login that TSecurityManagerDouble::PointAccessCheck expects; it shows that the
  // id travels from the company cache to the manager.
  vcl::String GetLoginID() override { return u"LOGIN1"; }
};

class SecurityCheck : public ::testing::Test {
 protected:
  // The unit is initialized first because it fills the table of operation captions, which the
  // hook's arguments and the caption test need.
  void SetUp() override {
    InitializeOperationsUnit();
    FContext->FCentral = FCentral;
    FContext->FCompany = vcl::New<TCompany>();
  }
  void TearDown() override {
    FinalizeOperationsUnit();
    // Some tests switch scripting on, and the switch outlives the fixture. Without this the next
    // check would run the hook, and the ScriptEngine test, which expects the switch off, would
    // depend on the order of tests.
    core::CFxScripting::Stop();
  }
  bool Check(const vcl::TGUID& AOperation) { return CanBasePerformOperation(FContext, kPoint, AOperation); }

  vcl::IPtr<TCentral> FCentral = vcl::New<TCentral>();
  vcl::IPtr<qorvatest::TContextDouble> FContext = vcl::New<qorvatest::TContextDouble>();
};

// The granted mask is 1 + 4 = 5, positions 0 and 2. The three checks ask for 1, 2 and 4 in turn,
// and only the middle one is refused. Comparing the recorded masks also rules out a right answer
// reached with the wrong bit.
TEST_F(SecurityCheck, OperationsAreCheckedWithTheBitOfTheirPosition) {
  FCentral->FManager->FGranted = 1 | 4;
  EXPECT_TRUE(Check(kRun));
  EXPECT_FALSE(Check(kPrint));
  EXPECT_TRUE(Check(kExport));
  EXPECT_EQ(FCentral->FManager->FAsked, (std::vector<vcl::Integer>{1, 2, 4}));
}

// The mask has 32 bits, positions 0 to 31. A shift count reduced modulo 32, as some processors do
// it, would turn 33 into 1 and ask for mask 2, which is the print bit granted here. So the
// position has to be checked before shifting, and the answer is a denial.
TEST_F(SecurityCheck, AnOperationBeyondTheMasksBitsIsDeniedWithoutAskingTheManager) {
  FCentral->FManager->FGranted = 2;  // the login may print (position 1), nothing else
  EXPECT_FALSE(Check(kBeyond)) << "position 33 is not the print operation's bit";
  EXPECT_TRUE(FCentral->FManager->FAsked.empty());
  FCentral->FManager->FGranted = -1;  // every bit
  EXPECT_FALSE(Check(kBeyond));
  EXPECT_TRUE(Check(kLast));
  // Position 31 is the sign bit, so its mask is negative as a vcl::Integer. It is still valid and
  // must be asked for. It is also the only entry, since neither check of kBeyond reached the
  // manager.
  EXPECT_EQ(FCentral->FManager->FAsked, (std::vector<vcl::Integer>{vcl::Integer(0x80000000u)}));
}

// The manager grants nothing here, so a true result can only come from stopping earlier: once
// because the position is -1, once because the point is null.
TEST_F(SecurityCheck, WhatThePointDoesNotGuardIsAllowedWithoutAskingTheManager) {
  EXPECT_TRUE(Check(kOther));  // not listed
  FCentral->FDefs->FKnowsPoint = false;
  EXPECT_TRUE(Check(kPrint));  // no such point
  EXPECT_TRUE(FCentral->FManager->FAsked.empty());
}

TEST_F(SecurityCheck, ASecurityLayerThatFailsDenies) {
  // Every bit is granted, so a denial can only come from the fault.
  FCentral->FManager->FGranted = -1;
  FCentral->FDefs->FFault = TFault::Raise;
  EXPECT_FALSE(Check(kPrint));
  // The first fault has to be cleared, or the second check would stop at the definitions and never
  // reach the manager.
  FCentral->FDefs->FFault = TFault::None;
  FCentral->FManager->FFault = TFault::Raise;
  EXPECT_FALSE(Check(kPrint));
}

// Unlike other failures, a lost connection is not an answer about rights. It must pass through
// from both places that talk to the server, the lookup of the point and the access check, so that
// the caller can tell it from a denial.
TEST_F(SecurityCheck, ALostConnectionReachesTheCaller) {
  FCentral->FDefs->FFault = TFault::Disconnect;
  EXPECT_THROW(Check(kPrint), backend::ETCPDisconnected);
  FCentral->FDefs->FFault = TFault::None;
  FCentral->FManager->FFault = TFault::Disconnect;
  EXPECT_THROW(Check(kPrint), backend::ETCPDisconnected);
}

// Goes through the hook's cases on one operation that the manager allows: scripting off, a verdict
// of false, no script available, and a script that fails.
TEST_F(SecurityCheck, TheHookSeesTheCheckAndMayOverruleIt) {
  FCentral->FManager->FGranted = 2;
  FCentral->FEngine->FVerdict = false;
  EXPECT_TRUE(Check(kPrint));  // scripting off: the hook is not asked
  EXPECT_TRUE(FCentral->FEngine->FSeen.empty());

  core::CFxScripting::SetOn();
  EXPECT_FALSE(Check(kPrint));
  // Four elements: the context put in front, then the packed operation id, the allowed flag and
  // the caption.
  ASSERT_EQ(FCentral->FEngine->FSeen.size(), 4u);
  EXPECT_EQ(FCentral->FEngine->FSeen[1].AsString(), QRLGuid::Pack(kPrint));
  // The manager's answer before the hook changed it: the check runs first, and the hook gets its
  // outcome.
  EXPECT_TRUE(FCentral->FEngine->FSeen[2].AsBoolean());
  EXPECT_EQ(FCentral->FEngine->FSeen[3].AsString(), u"Prodej->Faktury->Tisknout");

  // Without an available script the verdict, still set to false, is not applied, and the manager's
  // answer stands.
  FCentral->FEngine->FAvailable = false;
  EXPECT_TRUE(Check(kPrint));

  FCentral->FEngine->FAvailable = true;
  FCentral->FEngine->FThrows = true;
  // A failing hook is not turned into a denial the way a failing security layer is; its exception
  // reaches the caller.
  EXPECT_THROW(Check(kPrint), vcl::Exception);
}

// The hook works on an array with the context in front, but the caller must get back the array it
// passed in. A context left inside would make the upper bound 3 and move "a" to index 1.
TEST_F(SecurityCheck, TheHookGivesTheArrayBackWithoutTheContext) {
  core::CFxScripting::SetOn();
  FCentral->FEngine->FAvailable = false;
  vcl::Variant params = vcl::VarArrayOf({vcl::Variant(u"a"), vcl::Variant(true), vcl::Variant(u"c")});
  FireSysEventHook(FContext, u"_X", params);
  EXPECT_EQ(vcl::VarArrayHighBound(params, 1), 2);
  EXPECT_EQ(vcl::VarArrayGet(params, {0}).AsString(), u"a");
  EXPECT_THROW(FireSysEventHook(nullptr, u"_X", params), vcl::EAssertionFailed);
}

TEST_F(SecurityCheck, CaptionsOfOperationsAndPoints) {
  EXPECT_EQ(OperationCaption(kPrint), u"Tisknout");
  EXPECT_EQ(OperationCaption(vcl::TGUID{}), u"Nedefinováno");
  // The Slovak build leaves out the one row registered for the Czech and Swiss builds only.
  EXPECT_EQ(OperationCaptionCount(), 274);
  // An operation with no registered caption gets this text instead of an error, so a row left out
  // of a build shows up only as "Nedefinováno".
  EXPECT_EQ(OperationCaption(vcl::GuidOf("{A7CA1C94-7D5D-4760-9BCC-A372EAB5F893}")), u"Nedefinováno");
  EXPECT_EQ(OperationCaption(vcl::GuidOf("{25F710B8-6046-4D09-8D4F-0925F4C9E434}")), u"Zpracovat");
  // The point's id is given here as GUID text, while TDefinitionsDouble compares with the packed
  // form, so it has to be converted on the way. The caption is joined from group, point and
  // operation.
  EXPECT_EQ(SecurityPointOperationCaption(FContext, vcl::GUIDToString(kPoint), kExport), u"Prodej->Faktury->Exportovat");
  // For an unknown point the whole caption is empty, not just the operation's part.
  EXPECT_EQ(SecurityPointOperationCaption(FContext, QRLGuid::Pack(kOther), kExport), u"");
  // Registering a known id replaces its caption and adds no row, so the count stays 274. Other
  // tests expect "Tisknout" and rely on the fixture setting up the unit again.
  RegisterOperationCaption(kPrint, u"Tisk");
  EXPECT_EQ(OperationCaption(kPrint), u"Tisk");
  EXPECT_EQ(OperationCaptionCount(), 274);
}

// Runs without the fixture: the tables need no initialization call here, and the switch must be
// off at this point.
TEST(ScriptEngine, CaptionTablesAndSwitch) {
  EXPECT_FALSE(core::CFxScripting::IsEnabled());
  EXPECT_EQ(core::ScriptKindCaptions()[core::skShell], u"Okno agend");
  EXPECT_EQ(core::ScriptingModeCaptions4()[0], u"Stejný jako v produkci");
  EXPECT_EQ(core::ScriptingModeValues4()[0], u"3");
  EXPECT_EQ(core::ScriptRunStateCaptions()[14], u"Vytvoření výjimky");
  // Each kind sets the bit of its ordinal number, so the two kinds give bits 0 and 5, together 33.
  EXPECT_EQ(core::ScriptKinds({core::skLibrary, core::skService}), 0b100001);
}

}  // namespace
