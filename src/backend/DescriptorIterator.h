// Enumerating descriptors stored as the sub-keys of one repository folder.
//
// The business layer's iterator is larger; this is the part the descriptor units use: the folder key,
// the descriptor class, a repository object of the iterator's own at the root ROOT, and the names that
// ReadNames collects.
#pragma once

#include <memory>

#include "backend/Repository.h"
#include "vcl/Classes.h"

namespace backend {

class TQvCustomDescriptorIterator : public vcl::TObject {
  VCL_CLASS(TQvCustomDescriptorIterator, vcl::TObject)
 public:
  using TAppContext = vcl::IPtr<qrl::IQvApplicationContext>;

  /// An iterator over the sub-keys of AKey holding descriptors of ADescriptorClass (a null context is
  /// an assertion). Nothing is read until ReadNames.
  TQvCustomDescriptorIterator(TAppContext AAppContext, vcl::TClass ADescriptorClass, const vcl::String& AKey);
  ~TQvCustomDescriptorIterator() override;

  /// Fills Names() from the repository.
  virtual void ReadNames() = 0;

  const vcl::TStrings& Names() const noexcept { return *fNames; }
  vcl::TClass DescriptorClass() const noexcept { return fDescriptorClass; }
  const vcl::String& Key() const noexcept { return fKey; }

 protected:
  /// The iterator's own repository object at the root ROOT, made on first use.
  TQvRepository& Repository();

  TAppContext fAppContext;
  vcl::TClass fDescriptorClass;
  vcl::String fKey;
  std::unique_ptr<vcl::TStringList> fNames;
  std::unique_ptr<TQvRepository> fRepository;
};

}  // namespace backend
