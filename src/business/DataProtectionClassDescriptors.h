// The descriptor that stores the data-protection settings of one business class, in the repository
// under "\CLASSES_ROOT\DataProtection" followed by the class's key (persistent class 199700).
//
//   TQvDataProtectionClassDescriptor d(appContext);
//   if (d.Open(classId, backend::TQvTypeOpen::toReadOnly, u"\\%s")) use(d.Name());
#pragma once

#include "backend/FieldForms.h"
#include "backend/PersistDescriptor.h"

namespace business {

/// The persistent class number of the descriptor.
inline constexpr vcl::Integer kDataProtectionClassDescriptorID = 199700;

class TQvDataProtectionClassDescriptor
    : public backend::TStreamFields<TQvDataProtectionClassDescriptor, backend::TQvPersistCustomDescriptor> {
  VCL_CLASS(TQvDataProtectionClassDescriptor, backend::TQvPersistCustomDescriptor)
 public:
  explicit TQvDataProtectionClassDescriptor(TAppContext AAppContext) : TStreamFields(std::move(AAppContext)) {}

  /// Opens the descriptor at AKey, a format whose one "%s" takes the packed class identifier.
  bool Open(const vcl::TGUID& AClassID, backend::TQvTypeOpen TypeOpen, const vcl::String& AKey);
  /// Deletes the descriptor's key (AKey formatted as for Open).
  bool Delete(const vcl::TGUID& AClassID, const vcl::String& AKey);
  using TQvPersistCustomDescriptor::Delete;
  using TQvPersistCustomDescriptor::Open;

  const vcl::String& Name() const noexcept { return FName; }
  void SetName(const vcl::String& AValue) { FName = AValue; }

 protected:
  vcl::Integer GetVersion() const override { return 1; }
  vcl::String GetDescriptorKey() const override { return u"\\CLASSES_ROOT\\DataProtection"; }

 private:
  vcl::String FName;

 public:
  static constexpr auto Fields = vcl::FieldList(TQvPersistCustomDescriptor::Fields,
                                                vcl::Field(u"Name", &TQvDataProtectionClassDescriptor::FName));
};

/// The unit's start-up registers the descriptor as persistent class 199700; its end takes it out.
void InitializeDataProtectionClassDescriptorsUnit();
void FinalizeDataProtectionClassDescriptorsUnit();

}  // namespace business
