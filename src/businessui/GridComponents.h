// The grid components' view of saved column layouts: the column-layout manager of a grid
// (IQvGridManager), its lists of layouts (IQvGridLayouts), a layout (IQvGridLayout) with its items
// (IQvGridLayoutItem), where layouts are stored (IQvGridLayoutsStorage), and what the manager reads
// of a grid and its columns (IQvGrid, IQvGridColumn).
//
// The real manager, with its storage and its editor, is supplied by the hosting application through
// the application context; a grid without one uses TQvDummyGridColumnsManager
// (DummyGridColumnsManager.h), which stores nothing and offers no layouts.
//
//   vcl::IPtr<IQvGridManager> mgr = grid->ColumnsMgr();
//   vcl::IPtr<IQvGridLayouts> layouts = mgr->GetLayouts();
//   const Integer i = layouts->IndexOf(u"Můj", true);
//   if (i >= 0) layouts->GetItem(i)->Use();
//
// Main thread only.
#pragma once

#include "base/Guid.h"
#include "base/Interface.h"
#include "base/Types.h"

namespace core {
class TQvParameters;
struct IQvContext;
}
namespace qvcl {
class TDBGridColumns;
}

namespace businessui {

using vcl::Integer;
using vcl::String;

struct IQvGridLayout;

/// The values of a column's extender (QvDBGrid.h).
struct TQvColExtenderProps;

/// What the layout manager reads of a grid's column.
struct IQvGridColumn {
  virtual String CookFieldName() = 0;
  virtual String GetIdentificator() = 0;
  virtual bool GetVisible() = 0;
  /// The width the column really has on screen.
  virtual Integer GetRealWidth() = 0;
  virtual String GetTitleCaption() = 0;
  virtual bool GetIsFixed() = 0;
  /// The values of the column's extender (whether it is active, its kind, expression, formatting).
  virtual const TQvColExtenderProps& GetExtenderValues() = 0;

 protected:
  ~IQvGridColumn() = default;
};

/// The manager's view of a grid.
struct IQvGrid : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{F775D3DD-A0A6-433B-AD2C-613C7B7A8957}");
  virtual qvcl::TDBGridColumns* GetGridColumns() = 0;
  virtual vcl::TGUID GetGridGuid() = 0;
  virtual bool GetColDefsAreSiteIndependent() = 0;

 protected:
  ~IQvGrid() = default;
};

/// One column of a saved layout.
struct IQvGridLayoutItem : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{BD1BC82E-1FC4-462A-9EE8-72B3E13C4651}");
  /// The column's identificator (TQvColumn::GetIdentificator).
  virtual String GetColID() = 0;
  virtual void SetColID(const String& AValue) = 0;
  virtual Integer GetWidth() = 0;
  virtual void SetWidth(Integer AValue) = 0;
  virtual bool GetVisible() = 0;
  virtual void SetVisible(bool AValue) = 0;
  /// Copies every value of ASource.
  virtual void Assign(const vcl::IPtr<IQvGridLayoutItem>& ASource) = 0;

 protected:
  ~IQvGridLayoutItem() = default;
};

/// A named set of columns.
struct IQvGridLayout : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{AA5931D3-C625-4275-B463-D66282751F51}");
  virtual String GetName() = 0;
  virtual void SetName(const String& AValue) = 0;
  /// Shared by every user (global) or the user's own.
  virtual bool GetGlobal() = 0;
  virtual void SetGlobal(bool AValue) = 0;
  /// The number of columns.
  virtual Integer GetCount() = 0;
  virtual vcl::IPtr<IQvGridLayoutItem> GetItem(Integer AIndex) = 0;
  virtual bool GetIsDefault() = 0;
  virtual void SetIsDefault(bool AValue) = 0;
  virtual String GetTag() = 0;
  virtual void SetTag(const String& AValue) = 0;
  /// A new item, not yet added.
  virtual vcl::IPtr<IQvGridLayoutItem> New() = 0;
  virtual Integer Add(const vcl::IPtr<IQvGridLayoutItem>& AItem) = 0;
  virtual void Delete(Integer AIndex) = 0;
  virtual void Clear() = 0;
  virtual void Assign(const vcl::IPtr<IQvGridLayout>& ASource) = 0;
  virtual void AssignColumns(const vcl::IPtr<IQvGridLayout>& ASource) = 0;
  /// Applies the layout to its grid.
  virtual void Use() = 0;
  virtual void LoadFromPackedColumns(const String& AValue) = 0;
  virtual String SaveToPackedColumns() = 0;
  /// The index of the item of column AColID; -1 when none.
  virtual Integer IndexOf(const String& AColID) = 0;

 protected:
  ~IQvGridLayout() = default;
};

/// A list of layouts.
struct IQvGridLayouts : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{759899A6-9BBF-45B1-ADDA-54C8501B35DC}");
  virtual Integer GetCount() = 0;
  virtual vcl::IPtr<IQvGridLayout> GetItem(Integer AIndex) = 0;
  /// A new layout, not yet added.
  virtual vcl::IPtr<IQvGridLayout> New() = 0;
  virtual Integer Add(const vcl::IPtr<IQvGridLayout>& ALayout) = 0;
  virtual void Delete(Integer AIndex) = 0;
  /// The index of the layout named AName (global or not); -1 when none.
  virtual Integer IndexOf(const String& AName, bool AGlobal) = 0;
  virtual void UnsetDefault() = 0;
  virtual vcl::IPtr<IQvGridLayout> GetDefaultLayout() = 0;
  virtual void Clear() = 0;

 protected:
  ~IQvGridLayouts() = default;
};

/// Where a grid's layouts are kept.
struct IQvGridLayoutsStorage : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{1A0CA7F9-B285-43AA-B8C7-68B3EA7F1712}");
  virtual void Prepare(const vcl::IPtr<core::IQvContext>& AContext, const vcl::TGUID& ASiteCLSID,
                       const vcl::TGUID& AGridID) = 0;
  virtual void Prepare(const vcl::IPtr<core::IQvContext>& AContext, const vcl::TGUID& ASiteCLSID,
                       const vcl::TGUID& AGridID, const String& AUserID) = 0;
  virtual void Save(const vcl::IPtr<IQvGridLayout>& ALayout) = 0;
  virtual void Delete(const vcl::IPtr<IQvGridLayout>& ALayout) = 0;
  virtual void SaveDefault(const vcl::IPtr<IQvGridLayout>& ALayout) = 0;
  virtual void DeleteDefault() = 0;
  virtual void Load(const vcl::IPtr<IQvGridLayouts>& ALayouts) = 0;
  virtual void LoadDefault(const vcl::IPtr<IQvGridLayouts>& ALayouts) = 0;

 protected:
  ~IQvGridLayoutsStorage() = default;
};

/// The column-layout manager of one grid.
struct IQvGridManager : vcl::IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{DE03856D-670B-4B62-B21C-55557262369C}");
  /// Binds the manager to its grid.
  virtual void Init(const vcl::IPtr<IQvGrid>& AGrid) = 0;
  /// The column editor.
  virtual void EditDialog() = 0;
  /// Whether layouts can be edited and chosen (False: the title menu offers no layout items).
  virtual bool GetSupportsEdit() = 0;
  virtual vcl::TGUID GetGridID() = 0;
  virtual vcl::TGUID GetSiteCLSID() = 0;
  virtual void SetSiteCLSID(const vcl::TGUID& ACLSID) = 0;
  virtual vcl::IPtr<IQvGridLayoutsStorage> GetLayoutStorage() = 0;
  virtual vcl::IPtr<IQvGridLayouts> GetLayouts() = 0;
  /// Layouts that live only as long as the grid.
  virtual vcl::IPtr<IQvGridLayouts> GetVolatileLayouts() = 0;
  virtual void RefillFromGrid(const vcl::IPtr<IQvGridLayout>& ALayout) = 0;
  virtual void RecreateFactoryLayout() = 0;
  /// The columns the grid was designed with.
  virtual vcl::IPtr<IQvGridLayout> GetFactoryLayout() = 0;
  /// The columns the grid had when it was last closed.
  virtual vcl::IPtr<IQvGridLayout> GetCloseLayout() = 0;
  /// The columns changed since the last save.
  virtual vcl::IPtr<IQvGridLayout> GetUnsavedColumnsLayout() = 0;
  virtual vcl::IPtr<IQvGridLayout> GetActiveLayout() = 0;
  virtual vcl::IPtr<IQvGridLayout> GetProcessingLayout() = 0;
  virtual void LoadAgendaInitialLayout(const String& AParamName, core::TQvParameters* AParams) = 0;
  virtual void SaveAgendaFinalLayout(const String& AParamName, core::TQvParameters* AParams) = 0;
  /// The grid's columns changed (width, order, visibility).
  virtual void ColumnsChanged() = 0;
  virtual void Reset() = 0;
  /// True for the manager that stores nothing.
  virtual bool IsDummy() = 0;
  virtual void SetDisableActiveLayoutChange(bool AValue) = 0;
  virtual bool GetDisableActiveLayoutChange() = 0;
  /// Column AIndex of the grid (null outside).
  virtual IQvGridColumn* GetColumn(Integer AIndex) = 0;
  virtual Integer GetColumnCount() = 0;
  virtual void DeleteColumn(Integer AIndex) = 0;
  /// The index of the column with that identificator; -1 when none.
  virtual Integer IndexOfColumn(const String& AIdentificator) = 0;

 protected:
  ~IQvGridManager() = default;
};

}  // namespace businessui
