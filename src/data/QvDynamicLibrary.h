// The platform's small loader of dynamic libraries: opens a library by name, finds its entry
// points and closes it again, raising the platform's Czech messages when something is missing.
//
// The XML tree and the XML document layer reach the expat parser through it:
//
//   data::TQvDynamicLibrary lib(u"libexpat.so.1");          // raises EQvDynamicLibrary
//   void* create = lib.GetProcedure(u"XML_ParserCreate");   // raises EQvDynamicLibrary
#pragma once

#include "base/Exceptions.h"
#include "base/Object.h"
#include "base/Types.h"
#include "os/Library.h"

namespace data {

/// A library that cannot be opened or lacks an entry point.
class EQvDynamicLibrary : public vcl::Exception {
 public:
  using vcl::Exception::Exception;
  vcl::String ClassName() const override { return u"EQvDynamicLibrary"; }
};

/// One load of a dynamic library, released when the object goes.
class TQvDynamicLibrary : public vcl::TObject {
  VCL_CLASS(TQvDynamicLibrary, vcl::TObject)
 public:
  /// Loads `ALibrary` by name (the system's search order applies). Raises EQvDynamicLibrary
  /// "Nepodařilo se otevřít sdílenou knihovnu "<name>":\r\n<system text>" when it cannot be loaded.
  explicit TQvDynamicLibrary(const vcl::String& ALibrary);
  /// Releases the load.
  ~TQvDynamicLibrary() override;
  TQvDynamicLibrary(const TQvDynamicLibrary&) = delete;
  TQvDynamicLibrary& operator=(const TQvDynamicLibrary&) = delete;

  /// The address of the export `AProcName`. Raises EQvDynamicLibrary "Nepodařilo se nalézt
  /// proceduru "<proc>" v knihovně "<library>":\r\n<system text>" when the library lacks it.
  void* GetProcedure(const vcl::String& AProcName) const;

  /// The library name as given to the constructor.
  const vcl::String& LibraryName() const noexcept { return FLibrary; }

 private:
  os::Library::THandle FHandle = nullptr;
  vcl::String FLibrary;
};

}  // namespace data
