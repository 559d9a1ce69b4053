// Repository descriptors: persistent objects whose stored home is one key of the repository.
//
// TQvCustomDescriptor gives every descriptor its life cycle — open a key for reading or writing,
// refresh, update brackets, flush, close — and a repository object that lives only while it is needed.
// A parameter-based descriptor keeps its values in Params() and writes one repository value per
// parameter. TQvVersionStreamedDescriptor stores the whole descriptor as the binary value "Data" (its
// object stream, beginning with a version number) under DescriptorKey() followed by its identifier:
//
//   class TQvThingDescriptor : public backend::TQvVersionStreamedDescriptor { ... };
//   TQvThingDescriptor d(appContext);
//   if (d.Open(u"THING1", backend::TQvTypeOpen::toReadOnly)) use(d);   // read at once
//   d.Open(u"THING2", backend::TQvTypeOpen::toWriteOnly);
//   d.BeginUpdate(); d.SetName(u"x"); d.EndUpdate();                  // written at the last EndUpdate
//
// A descriptor belongs to one thread at a time. Descriptors that support foreign-language clients are
// read, on a thread serving such a client, from the language copy "\LANG\<language><key>" when it exists,
// and refuse to be opened for writing there.
#pragma once

#include <cstdint>
#include <memory>

#include "backend/FieldForms.h"
#include "backend/Repository.h"
#include "base/Exceptions.h"
#include "core/Params.h"
#include "core/Persistent.h"

namespace backend {

enum class TQvTypeOpen : uint8_t { toReadOnly = 0, toWriteOnly = 1 };

class EDescriptor : public vcl::Exception {
 public:
  using Exception::Exception;
  vcl::String ClassName() const override { return u"EDescriptor"; }
};
class EDescriptorParamIsNil : public EDescriptor {
 public:
  using EDescriptor::EDescriptor;
  vcl::String ClassName() const override { return u"EDescriptorParamIsNil"; }
};
class EDescriptorUnsuportedDataType : public EDescriptor {
 public:
  using EDescriptor::EDescriptor;
  vcl::String ClassName() const override { return u"EDescriptorUnsuportedDataType"; }
};
class EDescriptorUnsupportedObjectDataType : public EDescriptor {
 public:
  using EDescriptor::EDescriptor;
  vcl::String ClassName() const override { return u"EDescriptorUnsupportedObjectDataType"; }
};
class EDescriptorObjectDataTypeIsNil : public EDescriptor {
 public:
  using EDescriptor::EDescriptor;
  vcl::String ClassName() const override { return u"EDescriptorObjectDataTypeIsNil"; }
};

class TQvCustomDescriptor : public core::TQvPersistent {
  VCL_CLASS(TQvCustomDescriptor, core::TQvPersistent)
 public:
  using TAppContext = vcl::IPtr<qrl::IQvApplicationContext>;

  /// A closed descriptor on AAppContext (a null context is an assertion) with no parameters.
  explicit TQvCustomDescriptor(TAppContext AAppContext);
  /// Frees the repository object, if one is left, and the parameters.
  ~TQvCustomDescriptor() override;

  bool IsOpen() const noexcept { return FIsOpen; }
  /// The values of a parameter-based descriptor.
  core::TQvParameters& Params() noexcept { return *FParams; }
  TQvRootKey DefaultRoot() const noexcept { return FDefaultRoot; }
  const vcl::String& DefaultKey() const noexcept { return FDefaultKey; }

  /// The repository object, made on first use (and then counted as one use, see BeginRepository),
  /// with its root set to the descriptor's root.
  TQvRepository& Repository() { return GetRepository(); }

  /// Opens the descriptor on ADefaultKey under ADefaultRoot; for reading it is read at once (and
  /// closed again when the key is missing). Answers IsOpen. A failure is raised as QvError 1805
  /// (esFatal) "Nejde otevřít klíč <key>.\r\n<message>", keeping the source; a QvError 1711 passes
  /// unchanged.
  virtual bool OpenParams(TQvTypeOpen ATypeOpen, TQvRootKey ADefaultRoot, const vcl::String& ADefaultKey);
  /// Reads the descriptor again, from the language copy of its key for a foreign-language client.
  void Refresh();
  /// Brackets changes of a descriptor opened for writing; the outer EndUpdate writes it (Flush). On a
  /// read-only descriptor they raise QvError 1801 "TypeOpenInBeginUpdate" / 1802
  /// "TypeOpenInEndUpdate". An EndUpdate without a BeginUpdate does nothing.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  /// Keep the repository object alive across several operations; each BeginRepository needs its
  /// EndRepository, and the object goes when the count drops to 0.
  virtual bool BeginRepository();
  virtual void EndRepository();
  /// Writes the descriptor to its key: here one value per parameter (nothing without parameters).
  /// A closed descriptor has no key and writes nothing.
  virtual void Flush();
  /// Back to closed: root ROOT, no key, no parameters.
  virtual void Close();
  /// False here.
  virtual bool SupportsNonNativeClient();

  /// Appends every published property of the descriptor's class (ancestors' first, in declaration
  /// order) to ACrate as a new parameter of its name: integers as dtInteger, Boolean as dtBoolean,
  /// other enumerations as dtString with the value's name, floats as dtFloat, texts and characters as
  /// dtString, a string list as dtString of its text, a parameter as dtVarBytes of its object stream.
  /// Raises EDescriptorParamIsNil for a null ACrate, EDescriptorObjectDataTypeIsNil for an object
  /// property holding nothing, EDescriptorUnsupportedObjectDataType for other objects and
  /// EDescriptorUnsuportedDataType for other kinds; the parameters added before stay.
  void ExportProperties(core::TQvParameters* ACrate);

 protected:
  virtual TQvRepository& GetRepository();
  /// Sets the open mode and the open state, and reads a descriptor opened for reading. Refuses
  /// writing on a foreign-language client when the descriptor supports such clients.
  virtual bool DoOpen(TQvTypeOpen ATypeOpen);
  /// True here: the local storage.
  virtual bool UseLocalStorage();
  /// Nothing here.
  virtual void DoRefresh();

  std::unique_ptr<TQvRepository> FRepository;
  vcl::Integer FUpdateCount = 0;
  vcl::Integer FRepositoryCount = 0;
  TQvRootKey FDefaultRoot = TQvRootKey::ROOT;
  vcl::String FDefaultKey;
  std::unique_ptr<core::TQvParameters> FParams;
  TQvTypeOpen FTypeOpen = TQvTypeOpen::toReadOnly;
  bool FIsOpen = false;
  TAppContext FAppContext;
};

/// Runs BeginRepository, and EndRepository when it goes out of scope.
class TQvDescriptorRepositoryUse {
 public:
  explicit TQvDescriptorRepositoryUse(TQvCustomDescriptor& ADescriptor) : FDescriptor(ADescriptor) {
    FDescriptor.BeginRepository();
  }
  ~TQvDescriptorRepositoryUse() { FDescriptor.EndRepository(); }
  TQvDescriptorRepositoryUse(const TQvDescriptorRepositoryUse&) = delete;
  TQvDescriptorRepositoryUse& operator=(const TQvDescriptorRepositoryUse&) = delete;

 private:
  TQvCustomDescriptor& FDescriptor;
};

class TQvVersionStreamedDescriptor : public TQvCustomDescriptor {
  VCL_CLASS(TQvVersionStreamedDescriptor, TQvCustomDescriptor)
 public:
  using TQvCustomDescriptor::TQvCustomDescriptor;

  /// The identifier: the last name of the descriptor's key; empty while not open.
  const vcl::String& ID() const noexcept { return FID; }
  void SetID(const vcl::String& AValue) { FID = AValue; }
  /// The version written; 1 unless a class says otherwise.
  vcl::Integer Version() const { return GetVersion(); }
  /// The version of the data read last.
  vcl::Integer ReadVersion() const noexcept { return FReadVersion; }
  vcl::String DescriptorKey() const { return GetDescriptorKey(); }

  /// Opens the key DescriptorKey\AID under GetRootKey; when that fails the identifier is emptied.
  bool Open(const vcl::String& AID, TQvTypeOpen ATypeOpen);
  /// Deletes the key DescriptorKey\AID (nothing, answering false, for an AID that is no key name);
  /// the descriptor itself stays as it is.
  bool Delete(const vcl::String& AID);

  /// The version number, then the fields of the class's field table (ReadFields, WriteFields).
  void ReadData(core::TQvReader& Reader) override;
  void WriteData(core::TQvWriter& Writer) const override;
  /// Writes "Data"; a write the storage refuses closes the descriptor. Closed, it writes nothing.
  void Flush() override;

 protected:
  /// Deletes AKey under GetRootKey.
  bool DeleteKey(const vcl::String& AKey);
  virtual vcl::Integer GetVersion() const;
  virtual TQvRootKey GetRootKey() const;
  virtual vcl::String GetDescriptorKey() const = 0;
  /// Called when the key exists without data: the stream fields back to their initial values
  /// (TStreamFields); nothing here.
  virtual void ClearData();
  /// The stream fields of the class, after the version (ReadVersion is already set when reading); a
  /// descendant with fields takes them from its field table through TStreamFields. None here.
  virtual void ReadFields(core::TQvReader& Reader);
  virtual void WriteFields(core::TQvWriter& Writer) const;
  /// Reads "Data": a missing key closes the descriptor, a key without data clears it (ClearData).
  void DoRefresh() override;

  vcl::Integer FReadVersion = 0;
  vcl::String FID;

 public:
  /// The identifier is published (access by name) but not streamed: it is the key's last name.
  static constexpr auto Fields =
      vcl::FieldList(vcl::Field(u"ID", &TQvVersionStreamedDescriptor::FID).Published().Transient());
};

/// Publishes the ID of the version-streamed descriptors. Runs after the repository unit.
void InitializeBackendDescriptorUnit();
void FinalizeBackendDescriptorUnit();

}  // namespace backend
