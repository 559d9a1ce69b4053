// Test support of the platform data grid: a headless window system, a user interface whose message
// boxes answer as scripted, a data dataset of numbered rows (IDs "R001".., NAME, AMOUNT) and a form
// with a TQvDBGrid over it.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/Utf.h"
#include "businessui/QvDBGrid.h"
#include "core/HeadlessUI.h"
#include "dynsql/DataRows.h"
#include "runtime/QvApplicationContext.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace gridtest {

inline std::string U8(const vcl::String& s) { return vcl::StringToUtf8(s); }

/// "R" and the number in three or more digits.
inline vcl::String RowID(vcl::Integer I) {
  vcl::String n = vcl::IntToStr(I);
  while (n.size() < 3) n = u"0" + n;
  return u"R" + n;
}

class GridFixture : public ::testing::Test {
 protected:
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem system{&ws};
  core::TQvHeadlessUIBackend ui;
  core::TQvScopedUIBackend installed{&ui};

  dynsql_test::TDataRows Data;
  /// The rows the helpers read (Data unless a test shows other rows).
  dynsql_test::TDataRows* Rows = &Data;
  vcl::TDataSource Source;
  vcl::TForm* Form = nullptr;
  businessui::TQvDBGrid* Grid = nullptr;

  void SetUp() override { qrl::InitializeAppContextUnit(); }
  void TearDown() override {
    if (Form) Form->Free();
    Pump();
    Data.Close();
    qrl::FinalizeAppContextUnit();
  }

 public:
  /// ACount rows: ID RowID(i), value i, NAME "row i", AMOUNT i * 1.5; open, on the first row.
  void OpenRows(vcl::Integer ACount) {
    for (vcl::Integer i = 1; i <= ACount; ++i) Data.AddRow(RowID(i), i, u"row " + vcl::IntToStr(i), i * 1.5);
    Data.Open();
    Source.SetDataSet(&Data);
  }
  /// A shown form with the grid over the rows (multi-selection on).
  void ShowGrid(vcl::Integer AWidth = 500, vcl::Integer AHeight = 300) {
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(0, 0, AWidth + 20, AHeight + 20);
    Grid = new businessui::TQvDBGrid(Form);
    Grid->SetParent(Form);
    Grid->SetBounds(0, 0, AWidth, AHeight);
    Grid->SetDataSource(&Source);
    Grid->SetMultiSelect(true);
    Form->Show();
    Pump();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  /// The IDs of the selected rows in dataset order, joined by ";".
  std::string Selected() {
    vcl::TStringList ids;
    vcl::TStringList sorted;
    for (vcl::Integer i = 0; i < Rows->Collection()->GetCount(); ++i) {
      const vcl::TBookmark b = Rows->Collection()->GetItem(i)->AsDataBookmark();
      if (Grid->SelectedRows()->Find(b)) sorted.Add(Rows->Collection()->GetItem(i)->GetID());
    }
    std::string out;
    for (vcl::Integer i = 0; i < sorted.Count(); ++i) out += (i ? ";" : "") + U8(sorted.Strings(i));
    return out;
  }
  /// The current row's ID.
  std::string Current() { return U8(Rows->CurrentItem() ? Rows->CurrentItem()->GetID() : vcl::String()); }
};

}  // namespace gridtest
