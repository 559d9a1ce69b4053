// The column-layout manager of a grid that has no real one (while it is designed, or without an
// object space): it stores nothing, offers no layouts and cannot edit, so the title menu shows no
// layout items. Every layout list and layout it hands out is empty and ignores changes.
//
//   vcl::IPtr<IQvGridManager> mgr = vcl::New<TQvDummyGridColumnsManager>().As<IQvGridManager>();
//   mgr->IsDummy();                       // true
//   mgr->GetLayouts()->GetCount();        // 0
//
// Main thread only.
#pragma once

#include "base/Interface.h"
#include "businessui/GridComponents.h"
#include "runtime/QvDisposable.h"

namespace businessui {

class TQvDummyGridColumnsManager : public vcl::TInterfacedObject, public qrl::IQvDisposable, public IQvGridManager {
  VCL_CLASS(TQvDummyGridColumnsManager, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, qrl::IQvDisposable, IQvGridManager)
 public:
  /// A list that holds nothing: count 0, no items, Add and IndexOf -1; New gives an empty layout.
  class TQvDummyGridLayouts : public vcl::TInterfacedObject, public IQvGridLayouts {
    VCL_CLASS(TQvDummyGridLayouts, vcl::TInterfacedObject)
    VCL_INTERFACES(vcl::TInterfacedObject, IQvGridLayouts)
   public:
    Integer GetCount() override { return 0; }
    vcl::IPtr<IQvGridLayout> GetItem(Integer) override { return nullptr; }
    vcl::IPtr<IQvGridLayout> New() override;
    Integer Add(const vcl::IPtr<IQvGridLayout>&) override { return -1; }
    void Delete(Integer) override {}
    Integer IndexOf(const String&, bool) override { return -1; }
    void UnsetDefault() override {}
    vcl::IPtr<IQvGridLayout> GetDefaultLayout() override { return nullptr; }
    void Clear() override {}
  };

  /// A layout without a name or columns; applying or changing it does nothing.
  class TQvDummyGridLayout : public vcl::TInterfacedObject, public IQvGridLayout {
    VCL_CLASS(TQvDummyGridLayout, vcl::TInterfacedObject)
    VCL_INTERFACES(vcl::TInterfacedObject, IQvGridLayout)
   public:
    String GetName() override { return {}; }
    void SetName(const String&) override {}
    bool GetGlobal() override { return false; }
    void SetGlobal(bool) override {}
    Integer GetCount() override { return 0; }
    vcl::IPtr<IQvGridLayoutItem> GetItem(Integer) override { return nullptr; }
    bool GetIsDefault() override { return false; }
    void SetIsDefault(bool) override {}
    String GetTag() override { return {}; }
    void SetTag(const String&) override {}
    vcl::IPtr<IQvGridLayoutItem> New() override { return nullptr; }
    Integer Add(const vcl::IPtr<IQvGridLayoutItem>&) override { return -1; }
    void Delete(Integer) override {}
    void Clear() override {}
    void Assign(const vcl::IPtr<IQvGridLayout>&) override {}
    void AssignColumns(const vcl::IPtr<IQvGridLayout>&) override {}
    void Use() override {}
    void LoadFromPackedColumns(const String&) override {}
    String SaveToPackedColumns() override { return {}; }
    Integer IndexOf(const String&) override { return -1; }
  };

  void Dispose() override {}

  void Init(const vcl::IPtr<IQvGrid>&) override {}
  void EditDialog() override {}
  bool GetSupportsEdit() override { return false; }
  vcl::TGUID GetGridID() override { return {}; }
  vcl::TGUID GetSiteCLSID() override { return {}; }
  void SetSiteCLSID(const vcl::TGUID&) override {}
  vcl::IPtr<IQvGridLayoutsStorage> GetLayoutStorage() override { return nullptr; }
  /// The same empty list from the first call on.
  vcl::IPtr<IQvGridLayouts> GetLayouts() override;
  /// Another empty list, the same from the first call on.
  vcl::IPtr<IQvGridLayouts> GetVolatileLayouts() override;
  void RefillFromGrid(const vcl::IPtr<IQvGridLayout>&) override {}
  void RecreateFactoryLayout() override {}
  /// Each of the three: its own empty layout, made by the first call and kept.
  vcl::IPtr<IQvGridLayout> GetFactoryLayout() override { return Kept(FFactoryLayout); }
  vcl::IPtr<IQvGridLayout> GetCloseLayout() override { return Kept(FCloseLayout); }
  vcl::IPtr<IQvGridLayout> GetUnsavedColumnsLayout() override { return Kept(FUnsavedColumnsLayout); }
  vcl::IPtr<IQvGridLayout> GetActiveLayout() override { return nullptr; }
  vcl::IPtr<IQvGridLayout> GetProcessingLayout() override { return nullptr; }
  void LoadAgendaInitialLayout(const String&, core::TQvParameters*) override {}
  void SaveAgendaFinalLayout(const String&, core::TQvParameters*) override {}
  void ColumnsChanged() override {}
  void Reset() override {}
  bool IsDummy() override { return true; }
  void SetDisableActiveLayoutChange(bool) override {}
  bool GetDisableActiveLayoutChange() override { return false; }
  IQvGridColumn* GetColumn(Integer) override { return nullptr; }
  Integer GetColumnCount() override { return 0; }
  void DeleteColumn(Integer) override {}
  Integer IndexOfColumn(const String&) override { return -1; }

 private:
  vcl::IPtr<IQvGridLayout> Kept(vcl::IPtr<IQvGridLayout>& ALayout);

  vcl::IPtr<IQvGridLayouts> FLayouts;
  vcl::IPtr<IQvGridLayouts> FVolatileLayouts;
  vcl::IPtr<IQvGridLayout> FFactoryLayout;
  vcl::IPtr<IQvGridLayout> FCloseLayout;
  vcl::IPtr<IQvGridLayout> FUnsavedColumnsLayout;
};

}  // namespace businessui
