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

inline std::string U8(const vcl::String& AS) { return vcl::StringToUtf8(AS); }

/// "R" and the number in three or more digits.
inline vcl::String RowID(vcl::Integer I) {
  vcl::String n = vcl::IntToStr(I);
  while (n.size() < 3) n = u"0" + n;
  return u"R" + n;
}

class GridFixture : public ::testing::Test {
 protected:
  vcl::THeadlessWindowSystem FWs;
  vcl::TScopedWindowSystem FSystem{&FWs};
  core::TQvHeadlessUIBackend FUi;
  core::TQvScopedUIBackend FInstalled{&FUi};

  dynsql_test::TDataRows FData;
  /// The rows the helpers read (Data unless a test shows other rows).
  dynsql_test::TDataRows* FRows = &FData;
  vcl::TDataSource FSource;
  vcl::TForm* FOrm = nullptr;
  businessui::TQvDBGrid* FGrid = nullptr;

  void SetUp() override { qrl::InitializeAppContextUnit(); }
  void TearDown() override {
    if (FOrm) FOrm->Free();
    Pump();
    FData.Close();
    qrl::FinalizeAppContextUnit();
  }

 public:
  /// ACount rows: ID RowID(i), value i, NAME "row i", AMOUNT i * 1.5; open, on the first row.
  void OpenRows(vcl::Integer ACount) {
    for (vcl::Integer i = 1; i <= ACount; ++i) FData.AddRow(RowID(i), i, u"row " + vcl::IntToStr(i), i * 1.5);
    FData.Open();
    FSource.SetDataSet(&FData);
  }
  /// A shown form with the grid over the rows (multi-selection on).
  void ShowGrid(vcl::Integer AWidth = 500, vcl::Integer AHeight = 300) {
    FOrm = new vcl::TForm(nullptr);
    FOrm->SetBounds(0, 0, AWidth + 20, AHeight + 20);
    FGrid = new businessui::TQvDBGrid(FOrm);
    FGrid->SetParent(FOrm);
    FGrid->SetBounds(0, 0, AWidth, AHeight);
    FGrid->SetDataSource(&FSource);
    FGrid->SetMultiSelect(true);
    FOrm->Show();
    Pump();
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  /// The IDs of the selected rows in dataset order, joined by ";".
  std::string Selected() {
    vcl::TStringList ids;
    vcl::TStringList sorted;
    for (vcl::Integer i = 0; i < FRows->Collection()->GetCount(); ++i) {
      const vcl::TBookmark b = FRows->Collection()->GetItem(i)->AsDataBookmark();
      if (FGrid->SelectedRows()->Find(b)) sorted.Add(FRows->Collection()->GetItem(i)->GetID());
    }
    std::string out;
    for (vcl::Integer i = 0; i < sorted.Count(); ++i) out += (i ? ";" : "") + U8(sorted.Strings(i));
    return out;
  }
  /// The current row's ID.
  std::string Current() { return U8(FRows->CurrentItem() ? FRows->CurrentItem()->GetID() : vcl::String()); }
  /// The pixels of AColour where a title's sort marker goes: 3 to 13 pixels right of the end of the
  /// caption of grid column ACol (left aligned, a blank's width from the cell's left edge).
  vcl::Integer Inked(vcl::Integer ACol, vcl::TColorRef AColour) {
    qvcl::TColumn* column = FGrid->Columns()->Items(ACol - FGrid->IndicatorOffset());
    vcl::TCanvas& cv = *FGrid->Canvas();
    cv.Font()->Assign(*column->Title()->Font());
    const vcl::TRect r = FGrid->CellRect(ACol, 0);
    const vcl::Integer textEnd = r.Left + cv.TextWidth(u" ") + cv.TextWidth(column->Title()->Caption());
    vcl::Integer n = 0;
    for (vcl::Integer y = r.Top; y < r.Bottom; ++y)
      for (vcl::Integer x = textEnd + 3; x < textEnd + 13; ++x) n += FWs.PixelAt(FGrid->Handle(), {x, y}) == AColour;
    return n;
  }
};

}  // namespace gridtest
