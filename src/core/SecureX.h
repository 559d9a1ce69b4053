// The security layer the platform checks against: security classes with their operations, security
// points (named classes grouped for the user), privileges, the definition manager that enumerates and
// creates them, and the security manager that logs users on and answers access checks. The hosting
// application implements all of them; the platform only calls them.
//
// Points, classes, privileges and operations are identified by GUIDs, passed as the 26-character
// packed text (QRLGuid::Pack). An operation's bit in an access mask is 1 << its position in the
// point's operation list (position 0 gives 1).
#pragma once

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace vcl {
class TStrings;
struct IInterfaceList;
}  // namespace vcl

namespace core {

/// How a log-on may ask the user.
enum TQvInteractiveLogin : vcl::Byte { ilNever, ilAlways, ilTryAuto, ilChangingPassword };

struct IQvSecurityCommon : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{A1ABB544-40B8-11D1-BB67-0020AFF92537}");
  virtual vcl::String GetID() = 0;
  virtual void Delete() = 0;
  virtual void Save() = 0;

 protected:
  ~IQvSecurityCommon() = default;
};

struct IQvSecurityClass : IQvSecurityCommon {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{610004E1-460F-11D1-BB67-0020AFF92537}");
  virtual vcl::String Get_Name() = 0;
  virtual vcl::Integer Get_OperationCount() = 0;
  virtual vcl::String Get_Operation(vcl::Integer AIndex) = 0;
  virtual void Set_Name(const vcl::String& AValue) = 0;
  virtual void Set_OperationCount(vcl::Integer AValue) = 0;
  virtual void Set_Operation(vcl::Integer AIndex, const vcl::String& AValue) = 0;
  /// The operation's position in the class's list; negative when the class does not list it.
  virtual vcl::Integer GetOperationID(const vcl::TGUID& AOperation) = 0;

 protected:
  ~IQvSecurityClass() = default;
};

struct IQvSecurityPoint : IQvSecurityClass {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F7F89C60-846E-11D2-9915-00E0ED0111A9}");
  virtual vcl::String Get_GroupName() = 0;
  virtual void Set_GroupName(const vcl::String& AValue) = 0;

 protected:
  ~IQvSecurityPoint() = default;
};

struct IQvSecurityPrivilege : IQvSecurityCommon {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{610004E5-460F-11D1-BB67-0020AFF92537}");
  virtual vcl::String Get_Name() = 0;
  virtual void Set_Name(const vcl::String& AValue) = 0;

 protected:
  ~IQvSecurityPrivilege() = default;
};

/// The enumeration callback of the definition manager: adds every item it is given to the interface
/// list that the enumeration data refers to.
class TQvSecurityEnumFunc {
 public:
  /// Adds AItem to the list EnumData (a vcl::IInterfaceList); nothing when EnumData is no list.
  static void SecurityEnumFunc(const vcl::IPtr<IQvSecurityCommon>& AItem, const vcl::IPtr<vcl::IInterface>& EnumData);
};
using TQvSecurityEnumFuncClass = void (*)(const vcl::IPtr<IQvSecurityCommon>&, const vcl::IPtr<vcl::IInterface>&);

struct IQvSecurityDefinitionManager : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{E201C560-3EFA-11D4-A0B8-001060902721}");
  virtual void EnumClasses(TQvSecurityEnumFuncClass EnumFunc, const vcl::IPtr<vcl::IInterface>& EnumData) = 0;
  virtual void EnumPoints(TQvSecurityEnumFuncClass EnumFunc, const vcl::IPtr<vcl::IInterface>& EnumData) = 0;
  virtual void EnumPrivileges(TQvSecurityEnumFuncClass EnumFunc, const vcl::IPtr<vcl::IInterface>& EnumData) = 0;
  virtual vcl::IPtr<IQvSecurityClass> CreateClass(const vcl::String& ClassID) = 0;
  virtual vcl::IPtr<IQvSecurityClass> GetClass(const vcl::String& ClassID) = 0;
  virtual void GetMaskedOperations(const vcl::String& ClassID, vcl::Integer Mask, vcl::TStrings* Operations) = 0;
  virtual vcl::IPtr<IQvSecurityPoint> CreatePoint(const vcl::String& PointID) = 0;
  /// The point of that packed identifier; nil when there is none.
  virtual vcl::IPtr<IQvSecurityPoint> GetPoint(const vcl::String& PointID) = 0;
  virtual void GetPointMaskedOperations(const vcl::String& PointID, vcl::Integer Mask, vcl::TStrings* Operations) = 0;
  virtual vcl::IPtr<IQvSecurityPrivilege> CreatePrivilege(const vcl::String& PrivilegeID) = 0;
  virtual vcl::IPtr<IQvSecurityPrivilege> GetPrivilege(const vcl::String& PrivilegeID) = 0;

 protected:
  ~IQvSecurityDefinitionManager() = default;
};

struct IQvSecurityManager : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{FFE401E0-406E-11D4-A0B8-001060902721}");
  virtual void ChangePassword(const vcl::String& ALoginName, const vcl::String& AOldPassword,
                              const vcl::String& ANewPassword) = 0;
  virtual bool LogOn(const vcl::String& LoginName, const vcl::String& Password, TQvInteractiveLogin AInteractive,
                     vcl::String& LoginID, vcl::String& LoggedUserName) = 0;
  virtual void LogOut(const vcl::String& LoginID) = 0;
  virtual bool AccessCheck(const vcl::String& LoginID, const vcl::String& ClassProgID, const vcl::String& ObjectProgID,
                           vcl::Integer AccessMask) = 0;
  /// Whether the login may perform the operations of the mask on the point.
  virtual bool PointAccessCheck(const vcl::String& LoginID, const vcl::String& PointProgID, vcl::Integer AccessMask) = 0;
  virtual bool PrivilegeCheck(const vcl::String& LoginID, const vcl::String& PrivilegeProgID) = 0;
  virtual vcl::Integer GetAccessMask(const vcl::String& LoginID, const vcl::String& ClassProgID,
                                     const vcl::String& ObjectProgID) = 0;
  virtual vcl::Integer GetPointAccessMask(const vcl::String& LoginID, const vcl::String& PointProgID) = 0;
  virtual bool GetTableAcces(const vcl::String& LoginID, const vcl::String& TableName, bool IsExecute) = 0;
  virtual void FreeMasksFromMemory(const vcl::String& LoginID, const vcl::String& ClassProgID) = 0;
  virtual vcl::String GetUserID(const vcl::String& LoginID) = 0;
  virtual vcl::String GetUserName(const vcl::String& UserID) = 0;
  virtual vcl::String GetUserLoginName(const vcl::String& UserID) = 0;
  virtual vcl::String GetUserEMail(const vcl::String& UserID) = 0;
  virtual vcl::String GetGroupName(const vcl::String& GroupID) = 0;
  virtual vcl::String GetObjectName(const vcl::String& AClassProgID, const vcl::String& AObjectProgID) = 0;
  virtual vcl::String GetWhyNotAccess(const vcl::String& LoginID, const vcl::String& ClassProgID,
                                      const vcl::String& ObjectProgID, vcl::Integer AccessMask) = 0;
  virtual vcl::String GetPointWhyNotAccess(const vcl::String& LoginID, const vcl::String& PointProgID,
                                           vcl::Integer AccessMask) = 0;
  virtual vcl::String GetAccessibleObjects(const vcl::String& LoginID, const vcl::String& ClassProgID,
                                           vcl::Integer Mask) = 0;
  virtual void GetUsers(vcl::TStrings* AStrings) = 0;
  virtual void GetGroups(vcl::TStrings* AStrings) = 0;
  virtual void GetUsersLoginNames(vcl::TStrings* AStrings) = 0;
  virtual vcl::String GetUserPhoneNumber(const vcl::String& UserID, vcl::Integer TelNumber) = 0;
  virtual vcl::String VerifyUser(const vcl::String& LoginName, const vcl::String& APassword,
                                 TQvInteractiveLogin AInteractive, vcl::String& LoggedUserName) = 0;
  virtual void GetUsersNames(vcl::TStrings* AStrings) = 0;

 protected:
  ~IQvSecurityManager() = default;
};

}  // namespace core
