// The client configuration section.
#include "project/QorvaClientACe.h"

#include <variant>

namespace project {

namespace {

using V = TQvQorvaClientACE::TValues;
using TMember = std::variant<bool V::*, vcl::Integer V::*, vcl::String V::*>;

// Holds the client settings in one table that ties a key name to a field of TValues, so reading
// and logging are a single loop over kKeys instead of a block per setting. SetDefaultValues fills
// the whole of FF first; ReadConfiguration then overwrites it field by field, passing the value
// already there as the fallback, so the defaults have to be set before the read. LogValues walks
// the same table later and takes the values through Get. Defaults are matched to fields by
// position, not by this table.
struct TKey {
  // The key as it is spelled in the section; the same text labels the value in the log.
  const char16_t* Name;
  // The type of the member pointer chooses the conversion: a bool member is read with ReadBool, an
  // Integer member with ReadInteger, a String member with ReadString.
  TMember Member;
  // False keeps the key out of LogValues but has no effect on reading.
  bool Logged;
};

// The keys in the order of reading and logging.
const TKey kKeys[] = {
    {u"Local", &V::Local, true},
    {u"HelpUrl", &V::HelpUrl, true},
    {u"LimitForUseSeldat", &V::LimitForUseSeldat, true},
    {u"UseCzechCollate", &V::UseCzechCollate, true},
    {u"ScaleUI", &V::ScaleUI, true},
    {u"NPSTestID", &V::NPSTestID, true},
    {u"NPSMinMinToDownload", &V::NPSMinMinToDownload, true},
    {u"NPSMinMinToSend", &V::NPSMinMinToSend, true},
    {u"NPSMinMinToShowOtherQuestion", &V::NPSMinMinToShowOtherQuestion, true},
    {u"ServerName", &V::ServerName, true},
    {u"PagingCacheMaxAge", &V::PagingCacheMaxAge, true},
    {u"PagingCacheMaxItems", &V::PagingCacheMaxItems, true},
    {u"BusinessObjectCacheMaxAge", &V::BusinessObjectCacheMaxAge, true},
    {u"BusinessObjectCacheMaxItems", &V::BusinessObjectCacheMaxItems, true},
    {u"BusinessRollCacheMaxAge", &V::BusinessRollCacheMaxAge, true},
    {u"BusinessRollCacheMaxItems", &V::BusinessRollCacheMaxItems, true},
    {u"DelayToShowWhisperer", &V::DelayToShowWhisperer, true},
    {u"ChromiumCacheInMemory", &V::ChromiumCacheInMemory, true},
    {u"SecurityRollAllowedIDsCacheMaxAge", &V::SecurityRollAllowedIDsCacheMaxAge, true},
    {u"ModalDialogVeil", &V::ModalDialogVeil, true},
    {u"ScriptingARCE", &V::ScriptingARCE, true},
    {u"ScriptingARCECheckUseAfterFree", &V::ScriptingARCECheckUseAfterFree, true},
    {u"ScriptingARCELogCallstackWhenCreated", &V::ScriptingARCELogCallstackWhenCreated, false},
    {u"GlobalScriptingLock", &V::GlobalScriptingLock, true},
    {u"APIScriptingARCE", &V::APIScriptingARCE, true},
    {u"QRFuncIfErrorAsFalse", &V::QRFuncIfErrorAsFalse, false},
    {u"SafeDDL", &V::SafeDDL, true},
    {u"BackupReadCommited", &V::BackupReadCommited, true},
    {u"ScriptingStackCount", &V::ScriptingStackCount, false},
    {u"DBExportThreadCount", &V::DBExportThreadCount, true},
    {u"GlobalPrintingLock", &V::GlobalPrintingLock, true},
    {u"IdleMinutToTest", &V::IdleMinutToTest, true},
    {u"ShowChromiumDevTool", &V::ShowChromiumDevTool, true},
    {u"ThrottleLatency", &V::ThrottleLatency, true},
    {u"PreviewWithoutPrinter", &V::PreviewWithoutPrinter, true},
};

// Joins several lambdas into one callable, so std::visit picks the lambda whose parameter matches
// the pointer type held in the variant. A type added to TMember without its own lambda at both
// visits fails to compile.
template <class... Ts>
struct TOverloads : Ts... {
  using Ts::operator()...;
};
// Lets the lambda types be deduced from the braces at the call; before C++20 an aggregate such as
// this one needs the guide.
template <class... Ts>
TOverloads(Ts...) -> TOverloads<Ts...>;

}  // namespace

// Replaces all of FF at once, so nothing from an earlier load survives into the next read.
void TQvQorvaClientACE::SetDefaultValues() {
  using D = qrl::TQvQorvaClientDefaults;
  // The initializers match the fields of TValues by position. Swapping two neighbours of the same
  // type still compiles and exchanges their defaults. HelpUrl and NPSTestID start as empty
  // strings, and DBExportThreadCount comes from a function call where the others name a value.
  FF = TValues{D::Local,
              vcl::String(),
              D::LimitForUseSeldat,
              D::UseCzechCollate,
              D::ScaleUI,
              vcl::String(),
              D::NPSMinMinToDownload,
              D::NPSMinMinToSend,
              D::NPSMinMinToShowOtherQuestion,
              D::ServerName,
              D::PagingCacheMaxAge,
              D::PagingCacheMaxItems,
              D::BusinessObjectCacheMaxAge,
              D::BusinessObjectCacheMaxItems,
              D::BusinessRollCacheMaxAge,
              D::BusinessRollCacheMaxItems,
              D::DelayToShowWhisperer,
              D::ChromiumCacheInMemory,
              D::SecurityRollAllowedIDsCacheMaxAge,
              D::ModalDialogVeil,
              D::ScriptingARCE,
              D::ScriptingARCECheckUseAfterFree,
              D::ScriptingARCELogCallstackWhenCreated,
              D::GlobalScriptingLock,
              D::APIScriptingARCE,
              D::QRFuncIfErrorAsFalse,
              D::SafeDDL,
              D::BackupReadCommited,
              D::ScriptingStackCount,
              D::DBExportThreadCount(),
              D::GlobalPrintingLock,
              D::IdleMinutToTest,
              D::ShowChromiumDevTool,
              D::ThrottleLatency,
              D::PreviewWithoutPrinter};
}

// A key absent from the file keeps its default, because the current field is handed over as the
// fallback.
void TQvQorvaClientACE::ReadConfiguration(IQvSectionReader& AReader) {
  for (const TKey& key : kKeys) {
    // For "ScaleUI" the variant holds &V::ScaleUI, a bool member, so the first lambda runs
    // FF.ScaleUI = ReadBool("ScaleUI", FF.ScaleUI).
    std::visit(TOverloads{
                   [&](bool V::*AM) { FF.*AM = AReader.ReadBool(key.Name, FF.*AM); },
                   [&](vcl::Integer V::*AM) { FF.*AM = AReader.ReadInteger(key.Name, FF.*AM); },
                   [&](vcl::String V::*AM) { FF.*AM = AReader.ReadString(key.Name, FF.*AM); },
               },
               key.Member);
  }
}

// Goes through Get and not straight to FF, so logging an unloaded section shows its real values
// and not the zeros FF starts with.
void TQvQorvaClientACE::LogValues(IQvCfgSectionLog& ALog) {
  // Each value through the getter pattern (which loads the section when it is not loaded yet).
  for (const TKey& key : kKeys) {
    // Skips the three rows marked false in the table.
    if (!key.Logged) continue;
    // The inner lambda returns a copy, so the log call works on its own value and not on a
    // reference into FF.
    std::visit(TOverloads{
                   [&](bool V::*AM) { ALog.LogBoolean(key.Name, Get([&] { return FF.*AM; })); },
                   [&](vcl::Integer V::*AM) { ALog.LogInteger(key.Name, Get([&] { return FF.*AM; })); },
                   [&](vcl::String V::*AM) { ALog.LogString(key.Name, Get([&] { return FF.*AM; })); },
               },
               key.Member);
  }
}

}  // namespace project
