/*
 * Tries one rewriting of the two names after another and returns true at the first pair that is
 * equal. Comparisons ignore case, but the searches for joints such as "_ID." read the field as
 * given, so they are case-sensitive.
 */
#include "memdata/DataSetSorterIntf.h"

#include "base/SysUtils.h"
#include "runtime/QRLString.h"
#include "runtime/QRLToken.h"

namespace cmpl {

using vcl::String;
using qrl::QRLString;

namespace {

bool Same(const String& A, const String& B) { return QRLString::Same(A, B, false); }
String Upper(const String& S) { return vcl::AnsiUpperCase(S); }
String NoSuffix(const char16_t* ASuffix, const String& S) { return QRLString::EnsureNoSuffix(ASuffix, S); }

/// S with the first occurrence of APart (case-sensitive) cut out.
String CutFirst(const String& S, const String& APart) {
  String r = S;
  // APart must occur in S, as npos is no valid position to erase at; the callers test with find
  // first.
  r.erase(S.find(APart), APart.size());
  return r;
}

}  // namespace

bool CQRLSorterLegacy::CompareField(const String& ASortingField, const String& AOrderID) {
  if (vcl::Trim(ASortingField).empty() || vcl::Trim(AOrderID).empty()) return false;
  if (Same(ASortingField, AOrderID)) return true;
  if (Same(NoSuffix(u"_ID", Upper(ASortingField)), NoSuffix(u"_ID", Upper(AOrderID)))) return true;
  String s = NoSuffix(u"$DATE", Upper(ASortingField));
  if (Same(s, NoSuffix(u"$DATE", Upper(AOrderID)))) return true;
  if (ASortingField[0] == u'$') {
    const size_t p = s.find(u'$', 1);  // 0-based; the 1-based position is p + 1
    // "$AMOUNT$X" gives p = 7 and leaves "AMOUNT"; for "$$X" p is 1, and s stays whole instead of
    // becoming empty.
    if (p != String::npos && p + 1 > 2) s = s.substr(1, p - 1);
    if (Same(s, AOrderID)) return true;
  }
  if ((Same(AOrderID, u"DocumentNumber") || Same(AOrderID, u"DocNumber")) && Same(ASortingField, u"DisplayName"))
    return true;
  if (const size_t p = ASortingField.find(u"_ID.Name"); p != String::npos) {
    const String before = ASortingField.substr(0, p);
    if (Same(before, AOrderID) || Same(before + u"_ID", AOrderID)) return true;
  }
  // "Customer_ID.Code" becomes "CustomerCode" here, while the next rule cuts less and gives
  // "Customer_Code".
  if (ASortingField.find(u"_ID.") != String::npos && Same(CutFirst(ASortingField, u"_ID."), AOrderID)) return true;
  if (ASortingField.find(u"ID.") != String::npos && Same(CutFirst(ASortingField, u"ID."), AOrderID)) return true;
  const String t = NoSuffix(u"DATETIME", Upper(AOrderID));
  if (Same(NoSuffix(u"DATETIME", Upper(ASortingField)), t)) return true;
  String dotted = ASortingField;
  for (char16_t& c : dotted)
    if (c == u'.') c = u'_';
  if (Same(dotted, AOrderID)) return true;
  if (std::count(ASortingField.begin(), ASortingField.end(), u'.') > 1) {
    String rest = ASortingField;
    qrl::QRLToken::GetToken(rest, u".");
    for (char16_t& c : rest)
      if (c == u'.') c = u'_';
    // The size test comes first because the unsigned subtraction would wrap. For
    // "Order.Customer.Name" rest is "Customer_Name" (13), so "V_CUSTOMER_NAME" (15) is compared
    // from position 2 and matches.
    return rest.size() <= t.size() && Same(t.substr(t.size() - rest.size()), rest);
  }
  return false;
}

}  // namespace cmpl
