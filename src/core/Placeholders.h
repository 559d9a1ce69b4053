// Placeholder filling and record-count messages: the command lines of the programs the driver's
// settings name to run before an import and after an export are filled from a folder and a file
// name here; SQL and text templates get their named placeholders from a name=value list or a
// parameter tree; the data-aware screens take their Czech "records deleted" texts with the right
// plural; forms take their minimum size by kind; and a few one-line forwarders reach published
// properties by name.
//
//   auto args = core::FormatFileNameTemplateArgs(u"/opt/bank/send \"%1\" --ext %5", u"/out dir/", u"pay.eib");
//   // {"/opt/bank/send", "/out dir/pay.eib", "--ext", "eib"}: a name with blanks stays one argument
//   core::DeletedRecordsText(3);   // "Byly vymazány 3 záznamy."
#pragma once

#include <vector>

#include "base/Types.h"
#include "core/CoreTexts.h"

namespace vcl {
class TObject;
class TStrings;
class TCustomForm;
class TSizeConstraints;
}  // namespace vcl

namespace core {

class TQvParameters;

// ---- placeholder filling ----

/// ATemplate with its placeholders filled in one pass from left to right: "%1" by APath followed
/// directly by AFileName, "%2" by APath, "%3" by AFileName, "%4" by AFileName without its
/// extension, "%5" by the extension of AFileName without its dot (empty when it has none). The
/// extension is what follows the last "." after the last "/". A value once inserted is never
/// searched for placeholders again, so a folder or file name holding "%2" stays as it is. Any
/// other "%" stays.
vcl::String FormatFileNameTemplate(vcl::StringView ATemplate, vcl::StringView APath, vcl::StringView AFileName);

/// The program and arguments of a configured command line, for starting without a shell
/// (os::Exec): ATemplate is split into words as a shell quotes them first (os::Exec::SplitShellWords:
/// single and double quotes group, a backslash makes a character plain, nothing is expanded), then
/// the placeholders are filled inside each word as FormatFileNameTemplate fills them. A folder or
/// file name with blanks, quotes or shell characters thus stays one argument and is never read as
/// code. An argument made only of placeholders whose values are all empty is left out, as it
/// would vanish from a filled command line. A blank template gives no arguments. Raises
/// vcl::EArgumentException when a quote of ATemplate is not closed.
std::vector<vcl::String> FormatFileNameTemplateArgs(vcl::StringView ATemplate, vcl::StringView APath,
                                                    vcl::StringView AFileName);

/// AText with named placeholders filled from the name=value lines of AValues (nullptr: AText as it
/// is). A pass walks the lines in order; for each line the value of its name (the first line of
/// that name, as TStrings::Values finds it), upper-cased with AUpperCase (AnsiUpperCase), replaces
/// every occurrence of the name, case ignored. Passes repeat while the previous one found a name
/// (case-sensitive), so a value that brings in another name is filled in the next pass. Passes
/// stop when one leaves the text unchanged, and after Count + 1 passes (more than any list of
/// names without a cycle needs), so names that bring each other in end. Raises
/// vcl::EArgumentException "Placeholders refer to each other without end" when the text grows past
/// 16 Mi characters through such names.
vcl::String ReplaceNamedPlaceholders(vcl::StringView AText, const vcl::TStrings* AValues, bool AUpperCase);

/// ReplaceNamedPlaceholders over the members of AParams (nullptr: AText as it is): each member's
/// Name is a placeholder and its AsString the value, members taken in order. A member's value is
/// asked only while its name occurs in the text; a member without a text raises QvError 9 then.
vcl::String ReplaceParamPlaceholders(vcl::StringView AText, const TQvParameters* AParams, bool AUpperCase);

// ---- record-count messages ----

/// The message for ACount deleted records: none (0), one (1), few (2 to 4) or many (any other
/// count, negative ones included), Czech plural forms, the count in decimal.
vcl::String DeletedRecordsText(vcl::Integer ACount);

/// Shows DeletedRecordsText(ACount) in a message box captioned "Informační sdělení", type
/// mdInformation, over AForm, without a beep, help context 0. Raises as ShowMessageEx (no user
/// interface).
void ShowDeletedRecordsMessage(vcl::Integer ACount, vcl::TCustomForm* AForm);

/// The question before deleting ACount marked records: the one form for 1, few for 2 to 4, many
/// for every other count (0 and negative ones included).
vcl::String DeleteRecordsQuestion(vcl::Integer ACount);

// ---- minimum form sizes ----

/// Sets the minimum size of a form of kind AKind: kind 1 (a roll's popup form) 400 x 300; kinds 0, 2
/// (a roll form) and 3: 900 x 550. Any other kind, or a null AConstraints, changes nothing.
void SetMinSizeConstraints(vcl::TSizeConstraints* AConstraints, vcl::Integer AKind);

// ---- published properties by name (forwarders to QRLProperty, which see) ----

bool HasProperty(const vcl::TObject* AObject, vcl::StringView APropertyName);
vcl::Integer GetOrdProperty(const vcl::TObject* AObject, vcl::StringView APropertyName);
vcl::TObject* GetObjectProperty(const vcl::TObject* AObject, vcl::StringView APropertyName);
vcl::String GetStrProperty(const vcl::TObject* AObject, vcl::StringView APropertyName);
void SetOrdProperty(vcl::TObject* AObject, vcl::StringView APropertyName, vcl::Integer AValue);
void SetObjectProperty(vcl::TObject* AObject, vcl::StringView APropertyName, vcl::TObject* AValue);
void SetStrProperty(vcl::TObject* AObject, vcl::StringView APropertyName, const vcl::String& AValue);
void SetBooleanProperty(vcl::TObject* AObject, vcl::StringView APropertyName, bool AValue);

}  // namespace core
