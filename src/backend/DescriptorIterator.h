// Enumerating, creating, adding and deleting descriptors stored as the sub-keys of one repository
// folder.
//
//   TQvPersistSQLClassIterator it(appContext);
//   for (vcl::Integer i = 0; i < it.Count(); ++i) use(it.Items(i));   // each valid until the next call
//   auto kept = it.GetUncachedDescriptor(name);                       // the caller's own
//
// The iterator keeps at most one descriptor: the one returned last by GetDescriptor, Items,
// ItemByName or NewItem, which stays valid only until one of them is asked for another name,
// Refresh, or the iterator goes. A caller that keeps descriptors uses GetUncachedDescriptor.
// The names are read (LoadNames) on the first call that needs them and again by Refresh. An item is
// one sub-key of the folder: an empty name or a path names none.
#pragma once

#include <memory>

#include "backend/Descriptor.h"
#include "backend/Repository.h"
#include "base/Classes.h"

namespace backend {

/// Makes a new descriptor of one class on an application context.
using TQvDescriptorFactory = TQvCustomDescriptor* (*)(const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext);

/// The factory of descriptors of class T.
template <class T>
TQvDescriptorFactory DescriptorFactory() {
  return [](const vcl::IPtr<qrl::IQvApplicationContext>& AAppContext) -> TQvCustomDescriptor* { return new T(AAppContext); };
}

class TQvCustomDescriptorIterator : public core::TQvPersistent {
  VCL_CLASS(TQvCustomDescriptorIterator, core::TQvPersistent)
 public:
  using TAppContext = vcl::IPtr<qrl::IQvApplicationContext>;

  /// An iterator over the sub-keys of AKey holding descriptors of ADescriptorClass, made by
  /// AFactory (null: CreateDefaultDescriptor). A null context is an assertion. AOwner is kept for
  /// descendants.
  TQvCustomDescriptorIterator(TAppContext AAppContext, vcl::TClass ADescriptorClass, TQvDescriptorFactory AFactory,
                              const vcl::String& AKey, TQvCustomDescriptor* AOwner = nullptr);
  ~TQvCustomDescriptorIterator() override;

  /// The number of descriptor names.
  vcl::Integer Count();
  /// GetDescriptor of the name at AIndex (EStringListError outside).
  TQvCustomDescriptor* Items(vcl::Integer AIndex);
  TQvCustomDescriptor* ItemByName(const vcl::String& AIdent) { return GetDescriptor(AIdent); }
  /// The descriptor of AName (name compared exactly), made when the folder has that key; null when
  /// it has not. It belongs to the iterator (see the unit comment).
  virtual TQvCustomDescriptor* GetDescriptor(const vcl::String& AName);
  /// A new descriptor of AName when the key exists, else null; the caller owns it.
  virtual std::unique_ptr<TQvCustomDescriptor> GetUncachedDescriptor(const vcl::String& AName);
  /// Creates the sub-key AIdent (a name added once, even when the key existed) and returns its
  /// descriptor.
  TQvCustomDescriptor* NewItem(const vcl::String& AIdent);
  /// Deletes the sub-key AIdent; false (nothing touched) when AIdent is not a listed name (case
  /// ignored) or the repository does not delete the key. A descriptor cached for that name is not handed out again (its key is gone); it lives
  /// on until the next descriptor is made, Refresh or the iterator's end.
  bool DeleteItem(const vcl::String& AIdent);
  /// Deletes the folder key itself and forgets every name (the cached descriptor as in DeleteItem);
  /// false, with nothing forgotten, when the repository does not delete it.
  bool DeleteAllKey();
  /// The iterator's repository object at the root ROOT, with the folder opened (created when missing).
  /// When the folder cannot be opened it stands at the top of the repository; the item calls above
  /// then answer null or false and touch nothing.
  TQvRepository& Repository();
  /// Drops the cached descriptor and the names, then reads the names again.
  virtual void Refresh();
  /// Makes the repository object into ARepository; raises ERepositoryAlreadyAssigned
  /// "RepositoryAlreadyAssigned" when it is already set.
  virtual void CreateRepository(std::unique_ptr<TQvRepository>& ARepository);

  /// The descriptor names, read on first use.
  const vcl::TStrings& Names();
  vcl::TClass DescriptorClass() const noexcept { return FDescriptorClass; }
  const vcl::String& Key() const noexcept { return FKey; }
  TQvCustomDescriptor* Owner() const noexcept { return FOwner; }

 protected:
  /// Fills fNames with the names of the folder's sub-keys.
  virtual void LoadNames() = 0;
  /// The descriptor made when there is no factory: none here.
  virtual TQvCustomDescriptor* CreateDefaultDescriptor() { return nullptr; }
  /// A new descriptor (factory or default); the caller owns it.
  TQvCustomDescriptor* NewDescriptor();
  /// The repository object at the root ROOT, made on first use, without opening the folder.
  TQvRepository& RootRepository();

  TAppContext FAppContext;
  vcl::TClass FDescriptorClass;
  TQvDescriptorFactory FFactory;
  vcl::String FKey;
  TQvCustomDescriptor* FOwner;
  std::unique_ptr<vcl::TStringList> FNames;
  std::unique_ptr<TQvRepository> FRepository;

 private:
  void EnsureNames();
  /// Reads the names afresh (LoadNames); a read that fails leaves them to be read at the next use.
  void ReadNames();
  /// The repository with the folder opened (created when missing); null when it cannot be opened.
  TQvRepository* OpenFolder();
  bool FNamesLoaded = false;
  vcl::String FCachedName;
  std::unique_ptr<TQvCustomDescriptor> FCached;
  bool FCachedKeyDeleted = false;  // the cached descriptor's key was deleted: it is not handed out
};

}  // namespace backend
