// SQL dialect macros: the platform writes its SQL texts (view and field expressions, scripts) once
// for the three database engines, with line directives that select lines per engine and macros for
// collations and national character types. ExpandSQLMacros turns such a text into the text for the
// engine in use (core::CFxDatabaseLocalization::DatabaseEngine: 0 Firebird, 1 Oracle, 2 MS SQL).
//
//   backend::ExpandSQLMacros(u"#IB\r\nselect 1\r\n#ALL\r\nselect 2", false, 2)   // "select 2"
//   backend::ExpandSQLMacros(u"NAME #NVARCHAR(20) #COLLATION", false, 0)
//       // "NAME VARCHAR(20) COLLATE UNICODE_LOCALE_CI"
//
// Directives, each alone on its line (spaces around it allowed, letter case exact); a directive line
// is never output and switches the following lines on or off until the next one; lines before the
// first directive are on:
//   "#ALL" every engine, "#IB" Firebird, "#ORA" Oracle, "#MS" MS SQL, "#ORAMS" Oracle and MS SQL.
// Macros, replaced anywhere ignoring letter case (the longer names first):
//   "#COLLATION_ANSI_MS_ORA", "#COLLATION_CS", "#COLLATION_MS_ORA", "#COLLATION_IB_MS", "#COLLATION",
//   "#NVARCHAR", "#NCHAR".
// A misspelt macro or directive stays in the text unchanged. The routines keep no state.
#pragma once

#include "base/Types.h"

namespace backend {

/// The text for the engine in use; see the overload below.
vcl::String ExpandSQLMacros(vcl::StringView AText, bool AWithSetTerm);

/// The text AText for the engine AEngine (0 Firebird, 1 Oracle, 2 MS SQL):
/// 1. The text is cut into lines at CR, LF or CR LF. Directive lines set the on/off state; every
///    other line that is on and not empty is rewritten for the engine and output, the lines joined
///    by CR LF (no line break at the start or the end).
///    Firebird and MS SQL: every "/*end if*/" and "/*:*/" is removed.
///    Oracle: "old." becomes ":old." unless the line has ":old." or "gold." already, "new." becomes
///    ":new." unless it has ":new." or "gnew."; "exception " is removed; "/*end if*/" becomes
///    "end if;"; "/*:*/" becomes ":". A line with "execute procedure " loses it and becomes the block
///    "begin" CR LF "  <line>;" CR LF "end;" (no second ";" when the line ends with one); with
///    AWithSetTerm the block is wrapped in "#SET TERM \\" ... "\\" ... "#SET TERM ;".
/// 2. The collation macros are expanded (ExpandCollationMacros).
/// 3. "#NVARCHAR" becomes VARCHAR / NVARCHAR2 / NVARCHAR, then "#NCHAR" CHAR / NCHAR / NCHAR.
/// An engine other than 0, 1 and 2 raises EAssertionFailed.
vcl::String ExpandSQLMacros(vcl::StringView AText, bool AWithSetTerm, vcl::Integer AEngine);

/// AText with the collation macros expanded for the engine in use; see the overload below.
vcl::String ExpandCollationMacros(vcl::StringView AText);

/// AText with the collation macros replaced, in this order, for the engine AEngine and the build's
/// national localization (qrl::CFxLocalization::Localization); CI, CS and ANSI stand for
/// core::CFxDatabaseLocalization::CollateClause of kind 0, 1 and 2 ("COLLATE <name>", or empty):
///
///   macro                      Firebird   Oracle                     MS SQL
///   "#COLLATION_ANSI_MS_ORA"   removed    "COLLATE USING_NLS_COMP"   ANSI
///   "#COLLATION_CS"            CS         CS                         CS
///   "#COLLATION_MS_ORA"        removed    CI                         CI
///   "#COLLATION_IB_MS"         CI         removed                    CI
///   "#COLLATION"               CI         CI                         CI
///
/// An engine other than 0, 1 and 2 raises EAssertionFailed.
vcl::String ExpandCollationMacros(vcl::StringView AText, vcl::Integer AEngine);

}  // namespace backend
