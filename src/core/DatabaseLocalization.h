// The database localization: for each national localization, the character sets and collations
// the platform's SQL uses on its three database engines, and the two SQL routines built on them
// (a COLLATE clause and the prefix of a national text literal). Also the user-interface language.
//
//   core::CFxDatabaseLocalization::CollateClause(0, 2, qrl::CFxLocalization::lkSlovak)
//     // "COLLATE Slovak_CI_AS"
//
// Every name is taken for the effective localization: the one asked for, except that when the
// process-wide application context has the client-configuration add-in and its UseCzechCollate
// setting is on, the Czech names are used whatever was asked for.
#pragma once

#include "base/Types.h"
#include "runtime/QRLEncoding.h"

namespace core {

/// The language of the user interface.
class CFxUserLang {
 public:
  CFxUserLang() = delete;
  /// "cs".
  static vcl::String UserLanguage() { return u"cs"; }
};

class CFxDatabaseLocalization {
 public:
  CFxDatabaseLocalization() = delete;
  using TKind = qrl::CFxLocalization::TKind;

  /// The database engine of this build: 0 Firebird, 1 Oracle, 2 MS SQL Server (0 for the edition
  /// of this build).
  static vcl::Integer DatabaseEngine();

  static vcl::String FB_Ansi_Charset(TKind AKind);
  static vcl::String FB_Unicode_Charset(TKind AKind);
  static vcl::String FB_Ansi_Collation(TKind AKind);
  static vcl::String FB_Unicode_Collation_Case_Insensitive(TKind AKind);
  static vcl::String FB_Unicode_Collation_Case_Sensitive(TKind AKind);
  static vcl::String FB_Unicode_Collation_Locale(TKind AKind);
  static vcl::String MSSQL_Ansi_Collation(TKind AKind);
  static vcl::String MSSQL_Unicode_Collation_Case_Insensitive(TKind AKind);
  static vcl::String MSSQL_Unicode_Collation_Case_Sensitive(TKind AKind);
  static vcl::String ORA_Unicode_Collation_Case_Insensitive(TKind AKind);
  static vcl::String ORA_Unicode_Collation_Case_Sensitive(TKind AKind);
  static vcl::String ORA_NLS_SORT_SessionParameter(TKind AKind);

  /// "COLLATE " + the collation of the kind (0 Unicode case-insensitive, 1 Unicode case-sensitive,
  /// 2 ANSI) on the engine (0 Firebird, 1 Oracle, 2 MS SQL Server); empty for ANSI on Oracle. A kind
  /// or engine out of range raises EAssertionFailed.
  static vcl::String CollateClause(vcl::Integer ACollationKind, vcl::Integer AEngine, TKind AKind);
  /// "N" for the national text types (ordinals 11 to 13) on Oracle and MS SQL Server; empty for
  /// every type up to 10 and on Firebird. An ordinal above 13 raises EAssertionFailed.
  static vcl::String UnicodeLiteralPrefix(vcl::Integer ADataType);
};

}  // namespace core
