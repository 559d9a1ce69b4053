// The final SQL text of one condition of a dynamic SQL. A condition link (DynamicSQLIntf.h) holds
// the condition's SQL fragment, such as "A.Amount >= {:VALUE}", and the values a user entered as a
// parameter list named by the placeholders. TQvFinalSQL works on a copy of the values, adapts them
// to the condition's settings (option value, LIKE wildcards, national literals, the raised upper
// bound of a date range), runs the extended search when it is on, upper-cases for comparisons
// without regard to case, expands the ##CASE and ##CASEOR macros and replaces the placeholders.
//
//   auto f = FinalSQLIOC()->New(u"FinalSQL").As<IQvFinalSQL>();
//   f->SetConditionLink(link);
//   vcl::String sql = u"A.Name LIKE {:VALUE}";
//   f->ProcessValues(sql, false);               // "A.Name LIKE 'ab%'" for the value 'ab*' with wildcards
//
// Macros are written line by line: "##CASE" or "##CASEOR" with the value's name, each branch mark
// "##<value>#" on a line of its own followed by the branch text, an optional "##ELSE#" branch, and
// "##END#" on its own line. A CASE keeps the branch of the value; a CASEOR keeps the branch of each
// ";"-separated item, joined with OR and put in parentheses.
#pragma once

#include "base/Types.h"
#include "dynsql/DynSqlTexts.h"
#include "dynsql/DynamicSQLIntf.h"
#include "runtime/QRLObjects.h"
#include "runtime/QvSimpleIOC.h"

namespace dynsql {

/// The extended search of a condition failed (core::QvError, esInformational):
/// "Chyba v rozšířené syntaxi hledání (<reason>)".
inline constexpr vcl::Integer qeFullTextCondition = 2921;

class TQvFinalSQL : public qrl::TQvInterfacedObject, public IQvFinalSQL {
  VCL_CLASS(TQvFinalSQL, qrl::TQvInterfacedObject)
  VCL_INTERFACES(qrl::TQvInterfacedObject, IQvFinalSQL)
 public:
  /// Turns the condition's fragment AResult into its final text with the values of the link (which
  /// must be set); the link's own values are never changed. With AIgnoreCase (or the link's
  /// DoUpper) "{:VALUE}" becomes "UPPER({:VALUE})" and macro branches are chosen by upper-cased
  /// values. The placeholders are filled in one walk over the fragment, and what the user entered is
  /// never read again: a placeholder name, a macro mark or a quote in a value or in a word of the
  /// extended search stays text of its literal. Raises QvError 2921 when the extended search refuses
  /// the entered expression, and what the values raise when one has no text form (QvError 9).
  void ProcessValues(vcl::String& AResult, bool AIgnoreCase) override;
  /// AText with every ##CASE and ##CASEOR macro expanded (nested ones first); AValues nullptr gives
  /// AText unchanged. A value that matches no branch and no "##ELSE#" gives nothing; a missing
  /// "##END#" makes the macro run to the end of the text. A text that comes out as one line feed
  /// gives "". Raises vcl::EArgumentException "Macros expand without end" when the text grows past
  /// 16 Mi characters or more than 100 000 macros are expanded, and "Macros nest too deep" for more
  /// than 100 macros nested in one another.
  vcl::String ExpandCaseOrMacro(const vcl::String& AText, const core::TQvParameters* AValues,
                                bool AnUpperCase) override;
  vcl::IPtr<IQvConditionLink> GetConditionLink() override { return FConditionLink; }
  void SetConditionLink(const vcl::IPtr<IQvConditionLink>& ALink) override { FConditionLink = ALink; }

 private:
  vcl::String Expand(const vcl::String& AText, const core::TQvParameters& AValues, bool AnUpperCase,
                     vcl::Integer& ABudget, vcl::Integer ADepth);

  vcl::IPtr<IQvConditionLink> FConditionLink;
};

/// The registry with "FinalSQL", which makes a new TQvFinalSQL. Made on first use.
qrl::IQvSimpleIOC* FinalSQLIOC();

}  // namespace dynsql
