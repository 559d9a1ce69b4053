// Templates, program points, report groups, relations and field information.
#include "dynsql/DynamicSQLProgPoints.h"

#include <algorithm>

#include "base/Streams.h"
#include "base/SysUtils.h"
#include "runtime/QRLGuid.h"

namespace dynsql {

// ---- templates ----

void TQvTemplateDescriptor::ClearData() {
  TQvCustomDynamicDescriptor::ClearData();
  Name.clear();
  Caption.clear();
  DefaultAlias.clear();
  // Plain integers have no empty state of their own, so they go back to the 0 that the header
  // gives a new descriptor.
  DataType = 0;
  SpecialSubType = 0;
  Description.Clear();
  Params.Clear();
  ConditionKinds.Clear();
}

// The stored form has no field names or tags, so the order of the reads is the format. It must
// match WriteFields step by step, and it differs from the order in which the header declares the
// members.
void TQvTemplateDescriptor::ReadFields(core::TQvReader& Reader) {
  TQvCustomDynamicDescriptor::ReadFields(Reader);
  Name = Reader.ReadString();
  DataType = Reader.ReadInteger();
  SpecialSubType = Reader.ReadInteger();
  Caption = Reader.ReadString();
  Description.SetTextStr(Reader.ReadString());
  Params.SetTextStr(Reader.ReadString());
  DefaultAlias = Reader.ReadString();
  // Emptied before the embedded object is read, so kinds left from an earlier read cannot mix with
  // the stored ones.
  ConditionKinds.Clear();
  Reader.ReadObject(&ConditionKinds);
}

void TQvTemplateDescriptor::WriteFields(core::TQvWriter& Writer) const {
  TQvCustomDynamicDescriptor::WriteFields(Writer);
  Writer.WriteString(Name);
  Writer.WriteInteger(DataType);
  Writer.WriteInteger(SpecialSubType);
  Writer.WriteString(Caption);
  Writer.WriteString(Description.Text());
  Writer.WriteString(Params.Text());
  Writer.WriteString(DefaultAlias);
  Writer.WriteObject(ConditionKinds);
}

// ---- program points and report groups ----

void TQvCustomProgPointDescriptor::ClearData() {
  TQvCustomDynamicDescriptor::ClearData();
  Name.clear();
}

void TQvCustomProgPointDescriptor::ReadFields(core::TQvReader& Reader) {
  TQvCustomDynamicDescriptor::ReadFields(Reader);
  Name = Reader.ReadString();
}

void TQvCustomProgPointDescriptor::WriteFields(core::TQvWriter& Writer) const {
  TQvCustomDynamicDescriptor::WriteFields(Writer);
  Writer.WriteString(Name);
}

void TQvRepGroupDescriptor::ClearData() {
  TQvCustomProgPointDescriptor::ClearData();
  // ReadFields leaves SiteID alone for forms below version 4, so this reset is what keeps the site
  // of an earlier item from showing up in such a form.
  SiteID = vcl::GUID_NULL;
}

void TQvRepGroupDescriptor::ReadFields(core::TQvReader& Reader) {
  TQvCustomProgPointDescriptor::ReadFields(Reader);
  // A version 3 form ends its own part with the name; asking it for the GUID bytes would read past
  // what was written.
  if (ReadVersion() >= 4) Reader.Read(&SiteID, sizeof(SiteID));
}

void TQvRepGroupDescriptor::WriteFields(core::TQvWriter& Writer) const {
  TQvCustomProgPointDescriptor::WriteFields(Writer);
  Writer.Write(&SiteID, sizeof(SiteID));
}

// ---- relations ----

bool TQvCustomProgPointRelationDescriptor::Open(const vcl::TGUID& AMaster, const vcl::TGUID& AID,
                                                backend::TQvTypeOpen ATypeOpen) {
  // Set before the inherited call because GetDescriptorKey builds the folder from FMaster.
  // Master() keeps the new value even when the opening fails.
  FMaster = AMaster;
  return TQvCustomDynamicDescriptor::Open(AID, ATypeOpen);
}

bool TQvCustomProgPointRelationDescriptor::Delete(const vcl::TGUID& AMaster, const vcl::TGUID& AID) {
  FMaster = AMaster;
  return TQvCustomDynamicDescriptor::Delete(AID);
}

vcl::String TQvCustomProgPointRelationDescriptor::GetDescriptorKey() const {
  vcl::String key = GetMasterKey();
  if (key.empty() || key.back() != u'\\') key += u'\\';
  return key + qrl::QRLGuid::Pack(FMaster);
}

// ---- field information ----

TQvBOFieldInfoDesc* TQvBOFieldInfoDescriptor::GetFieldInfo(vcl::Integer AIndex) const {
  if (AIndex < 0 || AIndex >= BOFieldInfoCount())
    throw vcl::EListError(u"List index out of bounds (" + vcl::IntToStr(AIndex) + u")");
  return FFieldInfo[static_cast<size_t>(AIndex)].get();
}

TQvBOFieldInfoDesc* TQvBOFieldInfoDescriptor::NewFieldInfo(vcl::Integer AFieldCode, vcl::Integer ASecurityMask,
                                                           bool AWithNull) {
  // Built before the old entry is dropped, so a failed allocation here leaves the list as it was.
  // With codes 5, 7, 9, a new 7 gives 5, 9, 7, and pointers to the old 7 are no longer valid.
  auto entry = std::make_unique<TQvBOFieldInfoDesc>(AFieldCode, ASecurityMask, AWithNull);
  auto same = std::find_if(FFieldInfo.begin(), FFieldInfo.end(),
                           [&](const auto& AE) { return AE->FieldCode() == AFieldCode; });
  if (same != FFieldInfo.end()) FFieldInfo.erase(same);
  FFieldInfo.push_back(std::move(entry));
  return FFieldInfo.back().get();
}

void TQvBOFieldInfoDescriptor::DeleteFieldInfo(TQvBOFieldInfoDesc* AFieldInfo) {
  // Matches by address, not by field code: an equal entry from elsewhere, or nullptr, ends in the
  // EListError. After the erase the caller's pointer is dangling.
  auto it = std::find_if(FFieldInfo.begin(), FFieldInfo.end(), [&](const auto& AE) { return AE.get() == AFieldInfo; });
  if (it == FFieldInfo.end()) throw vcl::EListError(u"Item not found");
  FFieldInfo.erase(it);
}

void TQvBOFieldInfoDescriptor::ClearData() {
  TQvPersistCustomDescriptor::ClearData();
  FFieldInfo.clear();
}

void TQvBOFieldInfoDescriptor::ReadFields(core::TQvReader& Reader) {
  FFieldInfo.clear();
  const vcl::Integer count = Reader.ReadInteger();
  // A negative count would skip the loop and pass for an empty list; zero is a valid empty list.
  if (count < 0) throw vcl::EReadError(u"Stream read error");
  for (vcl::Integer i = 0; i < count; ++i) {
    // Read into locals because C++ does not fix the order in which call arguments are evaluated,
    // and the stream must be read as code, mask, flag.
    const vcl::Integer code = Reader.ReadInteger();
    const vcl::Integer mask = Reader.ReadInteger();
    const bool withNull = Reader.ReadBoolean();
    FFieldInfo.push_back(std::make_unique<TQvBOFieldInfoDesc>(code, mask, withNull));
  }
}

void TQvBOFieldInfoDescriptor::WriteFields(core::TQvWriter& Writer) const {
  Writer.WriteInteger(BOFieldInfoCount());
  for (const auto& e : FFieldInfo) {
    Writer.WriteInteger(e->FieldCode());
    Writer.WriteInteger(e->SecurityMask());
    Writer.WriteBoolean(e->WithNull());
  }
}

void InitializeDynamicSQLProgPointsUnit() {
  core::RegisterPersistentClass(kTemplateDescriptorID, TQvTemplateDescriptor::StaticClass());
  core::RegisterPersistentClass(kProgPointDescriptorID, TQvProgPointDescriptor::StaticClass());
  core::RegisterPersistentClass(kRepGroupDescriptorID, TQvRepGroupDescriptor::StaticClass());
  core::RegisterPersistentClass(kProgPointRelationDescriptorID, TQvProgPointRelationDescriptor::StaticClass());
  core::RegisterPersistentClass(kRepGroupRelationDescriptorID, TQvRepGroupRelationDescriptor::StaticClass());
  core::RegisterPersistentClass(kBOFieldInfoDescriptorID, TQvBOFieldInfoDescriptor::StaticClass());
}

// Undoes the registrations in reverse order. A class added to the initialization needs its line
// here too.
void FinalizeDynamicSQLProgPointsUnit() {
  core::UnRegisterPersistentClass(TQvBOFieldInfoDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvRepGroupRelationDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvProgPointRelationDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvRepGroupDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvProgPointDescriptor::StaticClass());
  core::UnRegisterPersistentClass(TQvTemplateDescriptor::StaticClass());
}

}  // namespace dynsql
