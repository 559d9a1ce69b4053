// A cell holding a very long text (a note pasted from a document, tens of thousands of characters)
// in each of the grids' painters: the cell shows what it showed with a text just longer than it (the
// same pixels, cut at the same place) while the paint device is handed only about what shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "GridTestSupport.h"
#include "base/Utf.h"
#include "businessui/QvMultiGrid.h"
#include "businessui/QvMultiGridColumns.h"
#include "memdata/RxMemDS.h"

namespace {

using namespace gridtest;
using vcl::Integer;
using vcl::String;
using vcl::TRect;
using vcl::Variant;

/// About 31 000 characters (as many as a record holds): words with accents and a character beyond the 16-bit plane.
String LongText() {
  String t;
  while (t.size() < 31000) t += u"Příliš žluťoučký kůň \U0001F600 úpěl ďábelské ódy; ";
  return t;
}

class GridLongTextTest : public GridFixture {
 public:
  businessui::TQvMultiGrid* FMulti = nullptr;
  businessui::TQvMultiGridColumn* FMultiColumn = nullptr;

 protected:
  cmpl::TRxMemoryData FMemory;

  void SetUp() override {
    GridFixture::SetUp();
    FMemory.FieldDefs().Add(u"TEXT", vcl::ftWideString, 32000);
    FMemory.FieldDefs().Add(u"B", vcl::ftString, 4);
    FMemory.Open();
    FMemory.AppendRecord({Variant(String(u"x")), Variant(String(u"CZK"))});
    FSource.SetDataSet(&FMemory);
  }

  /// The form with the platform data grid (and, AMulti, a multi-grid of one column below it).
  void Show(bool AMulti) {
    ShowGrid(300, 120);
    if (!AMulti) return;
    FGrid->SetDataSource(nullptr);
    FMulti = new businessui::TQvMultiGrid(FOrm);
    FMulti->SetParent(FOrm);
    FMulti->SetBounds(0, 130, 300, 100);
    FMulti->BeginLayout();
    FMultiColumn = new businessui::TQvMultiGridColumn(FOrm);
    FMultiColumn->SetFieldName(u"TEXT");
    FMultiColumn->SetCaption(u"Text");
    FMultiColumn->SetParentComponent(FMulti);
    FMulti->EndLayout();
    FMulti->SetDataSource(&FSource);
    FOrm->SetClientSize(320, 240);
    Pump();
  }

  void SetText(const String& AText) {
    FMemory.Edit();
    FMemory.FieldByName(u"TEXT").SetAsString(AText);
    FMemory.Post();
  }

  /// The pixels of ARect of AWindow after a full repaint with the record's text AText, and the
  /// longest text the paint handed to the device.
  std::pair<std::vector<vcl::TColorRef>, size_t> Painted(vcl::TWinControl* AWindow, const TRect& ARect,
                                                         const String& AText) {
    SetText(AText);
    FWs.ClearPaintLog();
    AWindow->Invalidate();
    Pump();
    std::pair<std::vector<vcl::TColorRef>, size_t> r;
    for (Integer y = ARect.Top; y < ARect.Bottom; ++y)
      for (Integer x = ARect.Left; x < ARect.Right; ++x) r.first.push_back(FWs.PixelAt(AWindow->Handle(), {x, y}));
    for (const String& l : FWs.PaintLog())
      if (l.find(u": Text ") != String::npos) r.second = std::max(r.second, l.size());
    return r;
  }
};

struct TLongTextCase {
  const char* Name;
  vcl::TAlignment Alignment;
  /// The column made on the shown grid; the cell's rectangle in its window.
  std::function<TRect(GridLongTextTest&, businessui::TQvDBGrid*, businessui::TQvMultiGrid*)> Make;
  /// The cell shows the text's end (a text standing before another's strip), not its start.
  bool ShowsEnd = false;
};

TRect DataGridCell(businessui::TQvDBGrid* AGrid, Integer AColumn) {
  return AGrid->CellRect(AColumn + AGrid->IndicatorOffset(), AGrid->TitleOffset());
}

/// A column "$A$B" of two fields, 160 pixels wide, on the system's extender when AOnSystem.
auto TwoFieldColumn(const char16_t* AFieldName, bool AOnSystem) {
  return [AFieldName, AOnSystem](GridLongTextTest&, businessui::TQvDBGrid* AGrid, businessui::TQvMultiGrid*) {
    businessui::TQvColumn* c = AGrid->QvColumns()->AddColumn();
    c->SetFieldName(AFieldName);
    c->SetWidth(160);
    if (AOnSystem) c->ColExtender()->SetActiveOnSystem(true);
    return DataGridCell(AGrid, 0);
  };
}

TEST_F(GridLongTextTest, AVeryLongTextPaintsAsAJustLongerTextAndOnlyWhatShowsReachesTheDevice) {
  using businessui::TQvColumn;
  const auto plain = [](GridLongTextTest&, businessui::TQvDBGrid* AGrid, businessui::TQvMultiGrid*) {
    AGrid->QvColumns()->AddColumn()->SetFieldName(u"TEXT");
    AGrid->QvColumns()->Items(0)->SetWidth(120);
    return DataGridCell(AGrid, 0);
  };
  const auto extender = [](GridLongTextTest&, businessui::TQvDBGrid* AGrid, businessui::TQvMultiGrid*) {
    TQvColumn* c = AGrid->QvColumns()->AddColumn();
    c->SetWidth(120);
    c->ColExtender()->SetActive(true);
    c->ColExtender()->Props.ColumnType = businessui::udtLinked;
    c->ColExtender()->Props.FieldName = u"TEXT";
    return DataGridCell(AGrid, 0);
  };
  const auto twoFields = [](bool AOnSystem) { return TwoFieldColumn(u"$TEXT$B", AOnSystem); };
  // The grids' own columns over the field are as wide as its display width, far wider than the window.
  const auto fieldWide = [](GridLongTextTest&, businessui::TQvDBGrid* AGrid, businessui::TQvMultiGrid*) {
    return DataGridCell(AGrid, 0);
  };
  const auto multi = [](bool AFieldWide) {
    return [AFieldWide](GridLongTextTest& AT, businessui::TQvDBGrid*, businessui::TQvMultiGrid* AMulti) {
      if (!AFieldWide) AT.FMultiColumn->SetWidth(140);
      return AMulti->CellAreaRect(AMulti->VisualRow(0));
    };
  };
  const TLongTextCase cases[] = {
      {"data grid, left", vcl::taLeftJustify, plain},
      {"data grid, right", vcl::taRightJustify, plain},
      {"data grid, centred", vcl::taCenter, plain},
      {"extended column, left", vcl::taLeftJustify, extender},
      {"extended column, right", vcl::taRightJustify, extender},
      {"two fields", vcl::taLeftJustify, twoFields(false), true},
      {"two fields on the system's extender", vcl::taLeftJustify, twoFields(true), true},
      {"data grid's own column, left", vcl::taLeftJustify, fieldWide},
      {"multi-grid, left", vcl::taLeftJustify, multi(false)},
      {"multi-grid, right", vcl::taRightJustify, multi(false)},
      {"multi-grid's column as wide as its field, left", vcl::taLeftJustify, multi(true)},
  };
  const String longText = LongText();
  for (const TLongTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FMemory.FieldByName(u"TEXT").SetAlignment(c.Alignment);
    const bool onMulti = std::string(c.Name).rfind("multi", 0) == 0;
    Show(onMulti);
    const TRect cell = c.Make(*this, FGrid, FMulti);
    if (!onMulti && FGrid->Columns()->State() == qvcl::csCustomized)
      FGrid->QvColumns()->Items(0)->SetAlignment(c.Alignment == vcl::taRightJustify ? qvcl::taRightJustify
                                                 : c.Alignment == vcl::taCenter     ? qvcl::taCenter
                                                                                    : qvcl::taLeftJustify);
    Pump();
    vcl::TWinControl* window = onMulti ? static_cast<vcl::TWinControl*>(FMulti) : FGrid;
    // Three hundred characters overflow every cell here as the whole text does.
    const String shorter = c.ShowsEnd ? longText.substr(longText.size() - 300) : longText.substr(0, 300);
    const auto [cut, cutLongest] = Painted(window, cell, shorter);
    const auto [whole, wholeLongest] = Painted(window, cell, longText);
    ASSERT_FALSE(whole.empty());
    EXPECT_NE(std::count(whole.begin(), whole.end(), whole.front()), static_cast<std::ptrdiff_t>(whole.size()))
        << "the cell shows some of its text";
    EXPECT_EQ(cut, whole) << "the very long text shows as the text of 300 characters does";
    EXPECT_LT(wholeLongest, 400u) << "only what the cell shows is painted";
    FOrm->Free();
    FOrm = nullptr;
    FMulti = nullptr;
    Pump();
  }
}

// A field whose display width is the largest a number holds (a host's "as wide as it gets"): the
// columns sized by it and the strips measured by it paint, and a column of that field alone still
// shows its text.
TEST_F(GridLongTextTest, AFieldAsWideAsANumberHoldsPaintsItsCells) {
  const auto twoFields = [](bool AOnSystem) { return TwoFieldColumn(u"$B$TEXT", AOnSystem); };
  const auto fieldWide = [](GridLongTextTest&, businessui::TQvDBGrid* AGrid, businessui::TQvMultiGrid*) {
    return DataGridCell(AGrid, 0);
  };
  const auto multi = [](GridLongTextTest&, businessui::TQvDBGrid*, businessui::TQvMultiGrid* AMulti) {
    return AMulti->CellAreaRect(AMulti->VisualRow(0));
  };
  const TLongTextCase cases[] = {
      {"two fields", vcl::taLeftJustify, twoFields(false), true},
      {"two fields on the system's extender", vcl::taLeftJustify, twoFields(true), true},
      {"data grid's own column", vcl::taLeftJustify, fieldWide},
      {"multi-grid's column as wide as its field", vcl::taLeftJustify, multi},
  };
  for (const TLongTextCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FMemory.FieldByName(u"TEXT").SetDisplayWidth(std::numeric_limits<Integer>::max());
    const bool onMulti = std::string(c.Name).rfind("multi", 0) == 0;
    Show(onMulti);
    const TRect cell = c.Make(*this, FGrid, FMulti);
    Pump();
    vcl::TWinControl* window = onMulti ? static_cast<vcl::TWinControl*>(FMulti) : FGrid;
    const auto [pixels, longest] = Painted(window, cell, u"Příliš žluťoučký kůň");
    ASSERT_FALSE(pixels.empty());
    // The second field's strip of a two-field cell is wider than the cell and starts left of it.
    if (!c.ShowsEnd)
      EXPECT_NE(std::count(pixels.begin(), pixels.end(), pixels.front()), static_cast<std::ptrdiff_t>(pixels.size()))
          << "the cell shows some of its text";
    EXPECT_LT(longest, 400u) << "only what the cell shows is painted";
    FOrm->Free();
    FOrm = nullptr;
    FMulti = nullptr;
    Pump();
  }
  FMemory.FieldByName(u"TEXT").SetDisplayWidth(0);
}

}  // namespace
