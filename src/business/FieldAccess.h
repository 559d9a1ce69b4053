// The field access of business objects and of class definitions, asked by interface query: which
// object (or which part of a class definition) holds a field path, the code of a field, the roll a
// field picks its value from, and the field's say in roll validations and in editing. One interface
// serves every caller (the roll columns, the grids' read-only rules, the link fields, the datasets'
// linked texts); an implementer answers for the fields it holds and keeps the defaults for the rest.
//
//   vcl::IPtr<business::IQvBOFieldAccess> access;
//   if (vcl::Supports<business::IQvBOFieldAccess>(object, access)) {
//     const vcl::Integer code = access->GetFieldCode(u"BankID");
//     vcl::TGUID roll{}; vcl::Integer mask = 0;
//     if (code > 0 && access->GetFieldRoll(code, roll, mask)) ...;
//   }
#pragma once

#include <cstdint>

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"
#include "business/BusinessValidations.h"

namespace business {

/// How a typed code is validated against a roll.
enum TQvValidate : uint8_t { vkFindExact, vkList, vkLookUp, vkFindPart, vkPrefill, vkCorrectSelected };
/// Whether a roll prefills the only object that matches.
enum TQvPrefillingMethod : uint8_t { pmNone, pmOnlyIfOne };

struct IQvBOFieldAccess : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{553C11C0-030B-11D3-9916-00E0ED0111A9}");

  /// On an object: the object that holds AFieldPath (a path through linked objects, "Bank.Code");
  /// on a class definition: the part that holds it. Null when nothing holds it.
  virtual vcl::IPtr<vcl::IInterface> GetFieldHolder(const vcl::String& AFieldPath) { return nullptr; }
  /// The code of the field AFieldName; 0 or less when there is no such field.
  virtual vcl::Integer GetFieldCode(const vcl::String& AFieldName) { return 0; }
  /// The roll the field ACode picks from: its class and security mask; False when the field has none.
  virtual bool GetFieldRoll(vcl::Integer ACode, vcl::TGUID& ARollClassID, vcl::Integer& ARollMask) {
    return false;
  }
  /// Whether the field ACode must hold a value of its roll.
  virtual bool IsFieldForced(vcl::Integer ACode) { return false; }
  /// Fills the roll parameters for a pick in the field ACode; True when it filled any.
  virtual bool FillFieldRollParams(vcl::Integer ACode, TQvBOFieldRollParams& AParams) { return false; }
  /// Hears that the field ACode is about to be validated against its roll with AParams.
  virtual void FieldRollValidating(vcl::Integer ACode, TQvBOFieldRollParams& AParams, TQvValidate AKind) {}
  /// Hears the result of a roll validation of the field ACode.
  virtual void FieldRollValidated(vcl::Integer ACode, TQvValidate AKind, TQvBOFieldRollParams& AParams,
                                  bool AResult) {}
  /// Whether the user may edit the field ACode now.
  virtual bool CanEditField(vcl::Integer ACode) { return true; }
  /// Checks the link field ACode (a message shown when AShowMessage); True when it may stay.
  virtual bool ValidateLinkField(vcl::Integer ACode, bool AShowMessage) { return true; }
  /// The display text of the field APath of the object linked by the field ACode.
  virtual vcl::String GetLinkedFieldText(vcl::Integer ACode, const vcl::String& APath) { return {}; }

 protected:
  ~IQvBOFieldAccess() = default;
};

}  // namespace business
