// The database localization table and its SQL routines.
#include "core/DatabaseLocalization.h"

#include "base/Exceptions.h"
#include "runtime/QvApplicationContext.h"
#include "runtime/QvQorvaClientACe.h"

namespace core {

namespace {

using TKind = CFxDatabaseLocalization::TKind;

// Maps a national localization to the character set, collation and sort names used in SQL on three
// database engines. Each name method hands a Czech, Slovak and Swiss triple to Pick, which first
// lets Effective replace the requested kind and then selects one member. CollateClause builds on
// these methods by choosing one per engine and collation kind, while UnicodeLiteralPrefix depends
// only on the data type and on DatabaseEngine. Nothing is cached here, so the client setting is
// consulted again on every name lookup.
struct TNames {
  const char16_t* czech;
  const char16_t* slovak;
  const char16_t* swiss;
};

// The localization forced by the client setting UseCzechCollate, or AKind.
TKind Effective(TKind AKind) {
  try {
    vcl::IPtr<qrl::IQvApplicationContext> context = qrl::GetGlobalAppContext();
    if (context) {
      vcl::IPtr<qrl::IQvQorvaClientACe> client = context->TryGetExtension<qrl::IQvQorvaClientACe>();
      // Only a setting that is on overrides the request: lkSlovak then yields the Czech names too.
      // A null context, a missing extension or a setting that is off falls through to AKind.
      if (client && client->GetUseCzechCollate()) return qrl::CFxLocalization::lkCzech;
    }
  } catch (const std::exception&) {
    // No usable context: the localization asked for.
  }
  return AKind;
}

vcl::String Pick(const TNames& ANames, TKind AKind) {
  switch (Effective(AKind)) {
    case qrl::CFxLocalization::lkCzech:
      return ANames.czech;
    case qrl::CFxLocalization::lkSlovak:
      return ANames.slovak;
    case qrl::CFxLocalization::lkSwitzer:
      return ANames.swiss;
  }
  // The switch has no default, so a kind outside the three cases lands here. No value is left to
  // return, so this call must raise.
  vcl::AssertFailed(u"Unknown localization", __FILE__, __LINE__);
}

}  // namespace

vcl::Integer CFxDatabaseLocalization::DatabaseEngine() {
  // Oracle for edition 2, MS SQL Server for edition 4, Firebird otherwise; this build is edition 0.
  constexpr vcl::Integer kEdition = 0;
  // With kEdition 0 both tests fail and the result is 0, which makes UnicodeLiteralPrefix return
  // an empty string for every ordinal it accepts.
  return kEdition == 2 ? 1 : kEdition == 4 ? 2 : 0;
}

// The braces initialise TNames by position, so the order Cz, Sk, Ch must match its fields; swapped
// names would still compile.
#define QV_LOCALIZED_NAME(Op, Cz, Sk, Ch) \
  vcl::String CFxDatabaseLocalization::Op(TKind AKind) { return Pick({Cz, Sk, Ch}, AKind); }

QV_LOCALIZED_NAME(FB_Ansi_Charset, u"WIN1250", u"WIN1250", u"WIN1252")
QV_LOCALIZED_NAME(FB_Unicode_Charset, u"UTF8", u"UTF8", u"UTF8")
QV_LOCALIZED_NAME(FB_Ansi_Collation, u"PXW_CSY", u"PXW_CSY", u"PXW_INTL850")
QV_LOCALIZED_NAME(FB_Unicode_Collation_Case_Insensitive, u"UNICODE_LOCALE_CI", u"UNICODE_LOCALE_CI", u"UNICODE_LOCALE_CI")
QV_LOCALIZED_NAME(FB_Unicode_Collation_Case_Sensitive, u"UNICODE_LOCALE_CS", u"UNICODE_LOCALE_CS", u"UNICODE_LOCALE_CS")
QV_LOCALIZED_NAME(FB_Unicode_Collation_Locale, u"cs_CZ", u"sk_SK", u"de_CH")
QV_LOCALIZED_NAME(MSSQL_Ansi_Collation, u"Czech_CS_AS", u"Slovak_CS_AS", u"Latin1_General_CS_AS")
QV_LOCALIZED_NAME(MSSQL_Unicode_Collation_Case_Insensitive, u"Czech_CI_AS", u"Slovak_CI_AS", u"Latin1_General_CI_AS")
QV_LOCALIZED_NAME(MSSQL_Unicode_Collation_Case_Sensitive, u"Czech_CS_AS", u"Slovak_CS_AS", u"Latin1_General_CS_AS")
QV_LOCALIZED_NAME(ORA_Unicode_Collation_Case_Insensitive, u"XCZECH_CI", u"XSLOVAK_CI", u"XGERMAN_CI")
QV_LOCALIZED_NAME(ORA_Unicode_Collation_Case_Sensitive, u"XCZECH", u"XSLOVAK", u"XGERMAN")
QV_LOCALIZED_NAME(ORA_NLS_SORT_SessionParameter, u"CZECH", u"SLOVAK", u"SWISS")
#undef QV_LOCALIZED_NAME

vcl::String CFxDatabaseLocalization::CollateClause(vcl::Integer ACollationKind, vcl::Integer AEngine, TKind AKind) {
  VCL_ASSERT(ACollationKind >= 0 && ACollationKind <= 2 && AEngine >= 0 && AEngine <= 2);
  vcl::String name;
  switch (AEngine) {
    case 0:
      name = ACollationKind == 0   ? FB_Unicode_Collation_Case_Insensitive(AKind)
             : ACollationKind == 1 ? FB_Unicode_Collation_Case_Sensitive(AKind)
                                   : FB_Ansi_Collation(AKind);
      break;
    case 1:
      // Leaves before the keyword is added, so the caller gets an empty string and not a bare
      // "COLLATE ".
      if (ACollationKind == 2) return vcl::String();
      name = ACollationKind == 0 ? ORA_Unicode_Collation_Case_Insensitive(AKind)
                                 : ORA_Unicode_Collation_Case_Sensitive(AKind);
      break;
    default:
      name = ACollationKind == 0   ? MSSQL_Unicode_Collation_Case_Insensitive(AKind)
             : ACollationKind == 1 ? MSSQL_Unicode_Collation_Case_Sensitive(AKind)
                                   : MSSQL_Ansi_Collation(AKind);
  }
  // Engine 0, kind 2 and lkSwitzer give "COLLATE PXW_INTL850" while the Czech setting is off.
  return u"COLLATE " + name;
}

vcl::String CFxDatabaseLocalization::UnicodeLiteralPrefix(vcl::Integer ADataType) {
  VCL_ASSERT(ADataType <= 13);
  if (ADataType <= 10) return vcl::String();
  return DatabaseEngine() == 0 ? vcl::String() : vcl::String(u"N");
}

}  // namespace core
