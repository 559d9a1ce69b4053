// Persistent objects and the object stream.
//
// A TQvPersistent is saved as one object record: its class number (an integer value) followed by the
// class's own data (WriteData). Loading turns the class number back into a class through the
// process-wide persistent-class registry, filled by the module's unit initializations. The stream has
// no header or version; the value encoding is the class library's binary property-value encoding
// (vcl::TReader/TWriter), and it is binding: blobs that the host stores must stay readable.
//
//   class TQvThing : public core::TQvPersistent {
//     VCL_CLASS(TQvThing, core::TQvPersistent)
//    public:
//     void ReadData(core::TQvReader& R) override { fName = R.ReadString(); }
//     void WriteData(core::TQvWriter& W) const override { W.WriteString(fName); }
//     vcl::String fName;
//   };
//   core::RegisterPersistentClass(4711, TQvThing::StaticClass());
//   vcl::TBytes blob = thing.SaveToBytes();        // 03 67 12, then the name
//   other.LoadFromBytes(blob);
//
// Every failure of the registry and the class check is a QvError of severity esFatal: 1750
// "Perzistentní třída není registrována", 1751 "Nesprávný datový stream. ...", 1752 for Assign. Bad
// data raise the reader's EReadError ("Invalid property value", "Stream read error"); no length read
// from a stream is trusted before it is checked against the bytes that remain.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/Object.h"
#include "base/Streams.h"
#include "base/Types.h"
#include "base/Variant.h"
#include "core/QvError.h"
#include "runtime/QRLStream.h"

namespace core {

class TQvReader;
class TQvWriter;

/// The state of a persistent object: a set whose only element is Loading.
using TQvPersistentState = uint8_t;
constexpr TQvPersistentState psLoading = 0x01;

/// The size of the buffers through which objects are read and written.
constexpr vcl::Integer QvObjectStreamBufSize = 4096;

/// The base of every object the platform saves as bytes.
class TQvPersistent : public vcl::TObject {
  VCL_CLASS(TQvPersistent, vcl::TObject)
 public:
  TQvPersistent() = default;
  TQvPersistent(const TQvPersistent&) = delete;
  TQvPersistent& operator=(const TQvPersistent&) = delete;
  ~TQvPersistent() override = default;

  /// Clears the object's data; empty here.
  virtual void Clear() {}
  /// Copies `Source` into this object. Raises QvError 1752 "Přiřazení perzistentního objektu není
  /// implementováno" unless a descendant overrides it.
  virtual void Assign(const TQvPersistent* Source);
  /// Reads the class's own data (everything after the class number); empty here.
  virtual void ReadData(TQvReader& Reader) {}
  /// Writes the class's own data; empty here.
  virtual void WriteData(TQvWriter& Writer) const {}
  /// Runs for every object read, after the whole root record was read; clears Loading.
  virtual void Loaded();

  TQvPersistentState State() const noexcept { return FState; }
  bool IsLoading() const noexcept { return (FState & psLoading) != 0; }

  /// Writes one object record of this object at the stream's position (through a 4096-byte buffer).
  /// Raises QvError 1750 when this class (or a nested object's class) is not registered; the bytes of
  /// enclosing objects written before the failure still reach the stream. Raises EWriteError when the
  /// stream takes fewer bytes than written.
  void SaveToStream(vcl::TStream& AStream) const;
  /// When at least two bytes remain after the position, reads one root record into this object; the
  /// stream is left right after the record. Otherwise does nothing. A stream whose size is unknown
  /// (Size() < 0, a decompression stream) is read. Raises QvError 1750/1751 or
  /// EReadError; the object keeps what was read until then.
  void LoadFromStream(vcl::TStream& AStream);
  /// The object record as bytes.
  vcl::TBytes SaveToBytes() const;
  /// LoadFromStream over a copy of the bytes.
  void LoadFromBytes(const vcl::TBytes& ABytes);
  /// The object record as a Variant byte array with bounds 0..n-1.
  vcl::Variant SaveToVariant() const;
  /// Reads the root record from a Variant byte array; an array with no bytes, or no array at all
  /// (Empty), does nothing. Unlike LoadFromStream a single byte is read (and fails).
  void LoadFromVariant(const vcl::Variant& AValue);

 private:
  friend class TQvReader;
  TQvPersistentState FState = 0;
};

/// Appends (AClassID, AClass) to the registry. No duplicate check: lookups take the first match.
/// `AClass` must derive from TQvPersistent (asserted).
void RegisterPersistentClass(vcl::Integer AClassID, vcl::TClass AClass);
/// Removes every entry of `AClass` (a unit's finalization); unknown classes are ignored.
void UnRegisterPersistentClass(vcl::TClass AClass);
/// The class of the first entry with that number; null when there is none.
vcl::TClass GetPersistentClass(vcl::Integer AClassID);
/// The number of the first entry whose class is exactly `AClass` (a subclass does not match its
/// parent's entry); false when there is none.
bool TryGetPersistentClassID(vcl::TClass AClass, vcl::Integer& AClassID);
/// As TryGetPersistentClassID; raises QvError 1750 when there is none.
vcl::Integer GetPersistentClassID(vcl::TClass AClass);

/// The class library's reader under the object reader; adds nothing.
class TQvReaderDcc : public vcl::TReader {
  VCL_CLASS(TQvReaderDcc, vcl::TReader)
 public:
  using vcl::TReader::TReader;
};

/// Reads object records.
class TQvReader : public TQvReaderDcc {
  VCL_CLASS(TQvReader, TQvReaderDcc)
 public:
  TQvReader(vcl::TStream& Stream, vcl::Integer BufSize) : TQvReaderDcc(Stream, BufSize) {}

  /// Starts a new list of loaded objects, reads one record (ReadObject), then calls Loaded on every
  /// object read, the root first and nested ones depth-first in stream order. Returns the root: `Obj`,
  /// or a new object the caller owns when `Obj` is null.
  virtual TQvPersistent* ReadRootObject(TQvPersistent* Obj);
  /// Reads one record: the class number, resolved in the registry (QvError 1750 when missing); `Obj`
  /// must be exactly of that class (QvError 1751 naming both classes) and is filled, or when null a
  /// new object of that class is made. The object gets Loading and reads its data. Returns `Obj` or
  /// the new object, which the caller owns; a new object whose data fail to read is freed before the
  /// error propagates, and a given `Obj` whose data fail to read is no longer Loading.
  virtual TQvPersistent* ReadObject(TQvPersistent* Obj);

  /// Reads a new object record that must be a T; EInvalidCast "Invalid class typecast" (the object
  /// freed) otherwise.
  template <class T>
  std::unique_ptr<T> ReadNewObject() {
    const size_t mark = FLoaded.size();
    std::unique_ptr<TQvPersistent> obj(ReadObject(nullptr));
    if (!obj->InheritsFrom(T::StaticClass())) {
      FLoaded.resize(mark);  // the object and what it read go with it
      throw vcl::EInvalidCast(u"Invalid class typecast");
    }
    return std::unique_ptr<T>(static_cast<T*>(obj.release()));
  }

  /// A flag for the readers of data classes; false after construction.
  bool Perform64IO() const noexcept { return FPerform64IO; }
  void SetPerform64IO(bool Value) noexcept { FPerform64IO = Value; }

 protected:
  std::vector<TQvPersistent*> FLoaded;
  bool FPerform64IO = false;
};

/// The class library's writer under the object writer; adds nothing.
class TQvWriterDcc : public vcl::TWriter {
  VCL_CLASS(TQvWriterDcc, vcl::TWriter)
 public:
  using vcl::TWriter::TWriter;
};

/// Writes object records.
class TQvWriter : public TQvWriterDcc {
  VCL_CLASS(TQvWriter, TQvWriterDcc)
 public:
  TQvWriter(vcl::TStream& Stream, vcl::Integer BufSize) : TQvWriterDcc(Stream, BufSize) {}
  /// The class number of the object's own class (QvError 1750 when not registered, nothing written),
  /// then the object's WriteData.
  virtual void WriteObject(const TQvPersistent& Obj);
};

/// A memory stream whose content is exchanged with a Variant byte array.
class TQvVariantStream : public qrl::TQRLMemoryStream {
  VCL_CLASS(TQvVariantStream, qrl::TQRLMemoryStream)
 public:
  TQvVariantStream() = default;

  /// Sets the content to the bytes of a one-dimensional array (every element taken as a byte) and
  /// rewinds; returns the count. Not an array: empty, 0.
  vcl::Integer ReadFromVariant(const vcl::Variant& Value);
  /// Stores the content in `Value`: unassigned (Empty) when there is none; an existing array is
  /// resized to 0..n-1; otherwise a new byte array. Rewinds.
  void WriteToVariant(vcl::Variant& Value);
  /// ReadRootObject through a reader over this stream; returns the root (new and owned by the
  /// caller when `Obj` is null).
  TQvPersistent* ReadObject(TQvPersistent* Obj);
  /// WriteObject through a writer over this stream.
  void WriteObject(const TQvPersistent& Obj);

  /// Size 0.
  void Clear() { SetSize(0); }
  /// Copies the whole of `Stream`, from its beginning, into this stream at its position (1 MiB steps).
  void LoadFromStream(vcl::TStream& Stream);
  /// Copies the whole of this stream, from its beginning, into `Stream` (1 MiB steps).
  void SaveToStream(vcl::TStream& Stream) override;
  /// LoadFromStream of the file opened for reading with writing denied (EFOpenError).
  void LoadFromFile(const vcl::String& FileName);
};

}  // namespace core
