// Placeholder filling and record-count messages.
#include "core/Placeholders.h"

#include "base/Classes.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "core/MixFunc.h"
#include "core/Params.h"
#include "core/QRLProperty.h"
#include "os/Exec.h"
#include "runtime/QRLString.h"
#include "ui/Controls.h"

namespace core {

namespace {

using vcl::String;
using vcl::StringView;

// The file-name parts the placeholders stand for.
struct FileNameParts {
  String PathAndName, Path, Name, NameWithoutExt, Ext;

  // The path and name are joined with no separator, so APath must bring its own trailing slash:
  // "/out" with "pay.eib" gives "/outpay.eib".
  FileNameParts(StringView APath, StringView AFileName) : Path(APath), Name(AFileName) {
    PathAndName = Path + Name;
    size_t dot = Name.rfind(u'.');
    const size_t slash = Name.rfind(u'/');
    // A dot before the last slash belongs to a folder, not to an extension: in "a.b/c" the dot is
    // at 1 and the slash at 3, so the name counts as having none.
    if (dot != String::npos && slash != String::npos && dot < slash) dot = String::npos;
    // The last dot decides: "pay.tar.gz" splits into "pay.tar" and "gz", while ".eib" gives an
    // empty name and the extension "eib".
    NameWithoutExt = dot == String::npos ? Name : Name.substr(0, dot);
    Ext = dot == String::npos ? String() : Name.substr(dot + 1);
  }

  // The value of the placeholder "%<digit>"; nullptr when the digit names none.
  const String* Value(vcl::Char ADigit) const {
    // Fill relies on the difference between nullptr, which leaves the text as it is, and a pointer
    // to an empty string, which removes the placeholder. The pointers refer to this object's
    // members and are valid only while it lives.
    switch (ADigit) {
      case u'1': return &PathAndName;
      case u'2': return &Path;
      case u'3': return &Name;
      case u'4': return &NameWithoutExt;
      case u'5': return &Ext;
      default: return nullptr;
    }
  }
};

// Fills the placeholders of one text; `onlyPlaceholders` tells whether the text held nothing else.
String Fill(StringView AText, const FileNameParts& AParts, bool* AOnlyPlaceholders) {
  String result;
  result.reserve(AText.size());
  // An empty text starts as false, so FormatFileNameTemplateArgs keeps an empty word instead of
  // dropping it.
  bool only = !AText.empty();
  for (size_t i = 0; i < AText.size(); ++i) {
    // The length test keeps a "%" at the very end as plain text. In "%%1" the first "%" is
    // followed by no known digit and is copied, then "%1" is filled.
    const String* value = AText[i] == u'%' && i + 1 < AText.size() ? AParts.Value(AText[i + 1]) : nullptr;
    if (value != nullptr) {
      result += *value;
      // Steps onto the digit; the loop's own increment then passes it.
      ++i;
    } else {
      result.push_back(AText[i]);
      only = false;
    }
  }
  if (AOnlyPlaceholders != nullptr) *AOnlyPlaceholders = only;
  return result;
}

constexpr size_t kMaxPlaceholderText = size_t{16} * 1024 * 1024;

/// The passes shared by the named-placeholder routines over ACount names: NameOf(i) gives the i-th
/// name, ValueOf(i, name) its value, asked only when the name occurs in the text (case ignored).
template <class TNameOf, class TValueOf>
String ReplacePlaceholderPasses(StringView AText, vcl::Integer ACount, bool AUpperCase, TNameOf&& NameOf,
                                TValueOf&& ValueOf) {
  String result(AText);
  // Later passes serve values that bring in a name from an earlier position. With the names B
  // (value x) and A (value B), the text "A" becomes "B" in pass 0 and "x" in pass 1, and pass 2
  // finds nothing and stops.
  for (vcl::Integer pass = 0; pass <= ACount; ++pass) {
    bool found = false;
    const String before = result;
    for (vcl::Integer i = 0; i < ACount; ++i) {
      const String name = NameOf(i);
      // An empty name would be found in every text and so keep the passes going.
      if (name.empty()) continue;
      if (result.find(name) != String::npos) found = true;
      // Pos counts from 1, so 0 means absent. Skipping here also keeps ValueOf from being called
      // for a name that is not in the text, which matters where fetching the value can raise.
      if (qrl::QRLString::Pos(vcl::AnsiUpperCase(name), vcl::AnsiUpperCase(result)) == 0) continue;
      String value = ValueOf(i, name);
      if (AUpperCase) value = vcl::AnsiUpperCase(value);
      result = qrl::QRLString::SearchReplace(result, name, value, {qrl::srAll});
      // Checked after each replacement because the text can multiply within a single pass: with
      // A=BB, B=CC and C=DD in that order, one "A" grows to 2, 4 and then 8 characters.
      if (result.size() > kMaxPlaceholderText)
        throw vcl::EArgumentException(u"Placeholders refer to each other without end");
    }
    // The comparison ends the work early for a name whose value is the name itself, which would be
    // found again in each pass.
    if (!found || result == before) break;
  }
  return result;
}

}  // namespace

String FormatFileNameTemplate(StringView ATemplate, StringView APath, StringView AFileName) {
  return Fill(ATemplate, FileNameParts(APath, AFileName), nullptr);
}

std::vector<String> FormatFileNameTemplateArgs(StringView ATemplate, StringView APath, StringView AFileName) {
  const FileNameParts parts(APath, AFileName);
  std::vector<String> args;
  for (const String& arg : os::Exec::SplitShellWords(ATemplate)) {
    bool onlyPlaceholders = false;
    String filled = Fill(arg, parts, &onlyPlaceholders);
    // Both conditions are needed: for a file without an extension the word "%5" is dropped, but
    // "--ext=%5" stays as "--ext=".
    if (filled.empty() && onlyPlaceholders) continue;
    args.push_back(std::move(filled));
  }
  return args;
}

String ReplaceNamedPlaceholders(StringView AText, const vcl::TStrings* AValues, bool AUpperCase) {
  if (AValues == nullptr) return String(AText);
  // Values are looked up by name, not by index, so of two lines with the same name the first one's
  // value is used for both.
  return ReplacePlaceholderPasses(AText, AValues->Count(), AUpperCase,
                                  [&](vcl::Integer AI) { return AValues->Names(AI); },
                                  [&](vcl::Integer, const String& AName) { return AValues->Values(AName); });
}

String ReplaceParamPlaceholders(StringView AText, const TQvParameters* AParams, bool AUpperCase) {
  if (AParams == nullptr) return String(AText);
  // Here the value is taken by index. Of two members with the same name the earlier one replaces
  // the occurrences present, and the later one sees only those brought in afterwards.
  return ReplacePlaceholderPasses(AText, AParams->Count(), AUpperCase,
                                  [&](vcl::Integer AI) { return AParams->GetParam(AI)->Name(); },
                                  [&](vcl::Integer AI, const String&) { return AParams->GetParam(AI)->AsString(); });
}

String DeletedRecordsText(vcl::Integer ACount) {
  switch (ACount) {
    case 0: return SDeletedRecordsNone;
    case 1: return SDeletedRecordsOne;
    case 2:
    case 3:
    case 4: return vcl::Format(SDeletedRecordsFew, {ACount});
    default: return vcl::Format(SDeletedRecordsMany, {ACount});
  }
}

void ShowDeletedRecordsMessage(vcl::Integer ACount, vcl::TCustomForm* AForm) {
  ShowMessageEx(SDeletedRecordsCaption, DeletedRecordsText(ACount), mdInformation, AForm, false, 0);
}

// Unlike DeletedRecordsText, 0 has no text of its own here and takes the form for many, with the
// count 0 in it.
String DeleteRecordsQuestion(vcl::Integer ACount) {
  switch (ACount) {
    case 1: return SDeleteRecordsQuestionOne;
    case 2:
    case 3:
    case 4: return vcl::Format(SDeleteRecordsQuestionFew, {ACount});
    default: return vcl::Format(SDeleteRecordsQuestionMany, {ACount});
  }
}

void SetMinSizeConstraints(vcl::TSizeConstraints* AConstraints, vcl::Integer AKind) {
  if (AConstraints == nullptr) return;
  switch (AKind) {
    case 1:
      AConstraints->SetMinWidth(400);
      AConstraints->SetMinHeight(300);
      break;
    case 0:
    case 2:
    case 3:
      AConstraints->SetMinWidth(900);
      AConstraints->SetMinHeight(550);
      break;
    default: break;
  }
}

// This and the following forwarders check nothing themselves: a null object or an unknown property
// name reaches QRLProperty as given, and its rules decide the outcome.
bool HasProperty(const vcl::TObject* AObject, StringView APropertyName) {
  return QRLProperty::HasProperty(AObject, APropertyName);
}
vcl::Integer GetOrdProperty(const vcl::TObject* AObject, StringView APropertyName) {
  return QRLProperty::GetOrdProp(AObject, APropertyName);
}
vcl::TObject* GetObjectProperty(const vcl::TObject* AObject, StringView APropertyName) {
  return QRLProperty::GetObjectProp(AObject, APropertyName);
}
String GetStrProperty(const vcl::TObject* AObject, StringView APropertyName) {
  return QRLProperty::GetStrProp(AObject, APropertyName);
}
void SetOrdProperty(vcl::TObject* AObject, StringView APropertyName, vcl::Integer AValue) {
  QRLProperty::SetOrdProp(AObject, APropertyName, AValue);
}
void SetObjectProperty(vcl::TObject* AObject, StringView APropertyName, vcl::TObject* AValue) {
  QRLProperty::SetObjectProp(AObject, APropertyName, AValue);
}
void SetStrProperty(vcl::TObject* AObject, StringView APropertyName, const String& AValue) {
  QRLProperty::SetStrProp(AObject, APropertyName, AValue);
}
void SetBooleanProperty(vcl::TObject* AObject, StringView APropertyName, bool AValue) {
  QRLProperty::SetBooleanProp(AObject, APropertyName, AValue);
}

}  // namespace core
