// Data sources and data links: each link's own window over the dataset's buffers, the distances
// it scrolls, states and field links.
#include "datasets/DBLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "VectorDataSet.h"

namespace {

using dbtest::TVectorDataSet;
using vcl::String;

/// Ten rows A..J.
std::vector<dbtest::TRow> TenRows() {
  std::vector<dbtest::TRow> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({i + 1, String(1, static_cast<char16_t>(u'A' + i)), i * 10.0});
  return rows;
}

class TLogLink : public vcl::TDataLink {
 public:
  std::vector<std::string> Log;
  /// The names of the records in the link's window.
  std::string Window() {
    std::string s;
    const int keep = ActiveRecord();
    for (int i = 0; i < RecordCount(); ++i) {
      SetActiveRecord(i);
      const String n = DataSet()->FieldByName(u"Name").AsString();
      s += std::string(n.begin(), n.end());
    }
    SetActiveRecord(keep);
    return s;
  }

 protected:
  void ActiveChanged() override { Log.push_back(Active() ? "active" : "inactive"); }
  void DataSetChanged() override { Log.push_back("changed"); }
  void DataSetScrolled(int ADistance) override { Log.push_back("scrolled " + std::to_string(ADistance)); }
  void EditingChanged() override { Log.push_back(Editing() ? "editing" : "browsing"); }
  void RecordChanged(vcl::TField* AField) override {
    Log.push_back(AField ? "field " + std::string(AField->FieldName().begin(), AField->FieldName().end()) : "record");
  }
};

struct TStep {
  const char* Action;  // "next", "prior"
  const char* GridWindow;
  int GridActive;
  const char* GridEvent;
  const char* SmallWindow;
  int SmallActive;
  const char* SmallEvent;
};

// A grid link of 4 records and a single-row link of 2 over ten records, walking from A to E and back.
const TStep kWalk[] = {
    {"next", "ABCD", 1, "scrolled 0", "AB", 1, "scrolled 0"},
    {"next", "ABCD", 2, "scrolled 0", "BC", 1, "scrolled 1"},
    {"next", "ABCD", 3, "scrolled 0", "CD", 1, "scrolled 1"},
    {"next", "BCDE", 3, "scrolled 1", "DE", 1, "scrolled 1"},
    {"next", "CDEF", 3, "scrolled 1", "EF", 1, "scrolled 1"},
    {"prior", "CDEF", 2, "scrolled 0", "EF", 0, "scrolled 0"},
    {"prior", "CDEF", 1, "scrolled 0", "DE", 0, "scrolled -1"},
    {"prior", "CDEF", 0, "scrolled 0", "CD", 0, "scrolled -1"},
    {"prior", "BCDE", 0, "scrolled -1", "BC", 0, "scrolled -1"},
};

TEST(DataLink, TwoLinksKeepTheirOwnWindows) {
  TVectorDataSet ds(TenRows());
  vcl::TDataSource src;
  src.SetDataSet(&ds);
  TLogLink grid, small;
  grid.SetBufferCount(4);
  small.SetBufferCount(2);
  grid.SetDataSource(&src);
  small.SetDataSource(&src);
  EXPECT_FALSE(grid.Active());
  ds.Open();
  EXPECT_EQ(ds.BufferCount(), 4);  // the biggest link's
  EXPECT_TRUE(grid.Active());
  EXPECT_EQ(grid.Log.front(), "active");
  EXPECT_EQ(grid.Window(), "ABCD");
  EXPECT_EQ(small.Window(), "AB");

  for (const TStep& s : kWalk) {
    SCOPED_TRACE(std::string(s.Action) + " to " + s.GridWindow);
    grid.Log.clear();
    small.Log.clear();
    if (std::string(s.Action) == "next") ds.Next();
    else ds.Prior();
    EXPECT_EQ(grid.Window(), s.GridWindow);
    EXPECT_EQ(grid.ActiveRecord(), s.GridActive);
    EXPECT_EQ(grid.Log, std::vector<std::string>{s.GridEvent});
    EXPECT_EQ(small.Window(), s.SmallWindow);
    EXPECT_EQ(small.ActiveRecord(), s.SmallActive);
    EXPECT_EQ(small.Log, std::vector<std::string>{s.SmallEvent});
  }

  // Jumps re-read the window: both links hear a dataset change.
  grid.Log.clear();
  small.Log.clear();
  ds.Last();
  EXPECT_EQ(grid.Log, std::vector<std::string>{"changed"});
  EXPECT_EQ(small.Log, std::vector<std::string>{"changed"});
  EXPECT_EQ(grid.Window(), "GHIJ");
  EXPECT_EQ(small.Window(), "IJ");
  EXPECT_EQ(grid.ActiveRecord(), 3);

  // A bigger link makes the dataset read more records around the active one.
  small.SetBufferCount(6);
  EXPECT_EQ(ds.BufferCount(), 6);
  EXPECT_EQ(small.Window(), "EFGHIJ");
  EXPECT_EQ(small.ActiveRecord(), 5);
  EXPECT_EQ(grid.Window(), "GHIJ");
  EXPECT_THROW(small.SetBufferCount(0), vcl::EDatabaseError);

  // Leaving the source gives the dataset its smaller window back.
  small.SetDataSource(nullptr);
  EXPECT_EQ(ds.BufferCount(), 4);
  EXPECT_EQ(grid.Window(), "GHIJ");
  ds.Close();
  EXPECT_EQ(grid.Log.back(), "inactive");
}

TEST(DataLink, ResyncCentresOrKeepsTheActiveRecord) {
  TVectorDataSet ds(TenRows());
  vcl::TDataSource src;
  src.SetDataSet(&ds);
  TLogLink grid;
  grid.SetBufferCount(5);
  grid.SetDataSource(&src);
  ds.Open();
  ds.SetRecNo(6);  // a jump re-reads the window with the record in its middle
  EXPECT_EQ(grid.Window(), "DEFGH");
  EXPECT_EQ(grid.ActiveRecord(), 2);
  EXPECT_EQ(ds.CurrentRecord(), 4);  // the cursor stands on the record read last
  ds.UpdateCursorPos();
  EXPECT_EQ(ds.CurrentRecord(), 2);

  // Drawing another row moves only the active record; the cursor follows on demand.
  grid.SetActiveRecord(4);
  EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"H");
  grid.SetActiveRecord(2);
  EXPECT_THROW(grid.SetActiveRecord(5), vcl::EDatabaseError);
  EXPECT_THROW(grid.SetActiveRecord(-1), vcl::EDatabaseError);

  // Resync re-reads around the cursor's record: without rmCenter that record keeps its place.
  ds.Next();
  ds.UpdateCursorPos();
  ds.Resync(0);
  EXPECT_EQ(grid.Window(), "DEFGH");
  EXPECT_EQ(grid.ActiveRecord(), 3);
  // rmExact refuses a cursor whose record went away; without it the nearest record is taken.
  ds.Rows.resize(3);  // only A, B and C stay, behind the dataset's back
  EXPECT_THROW(ds.Resync(vcl::rmExact), vcl::EDatabaseError);
  ds.Resync(0);
  EXPECT_EQ(ds.FieldByName(u"Name").AsString(), u"C");
  EXPECT_EQ(grid.Window(), "ABC");
  EXPECT_EQ(grid.ActiveRecord(), 2);
}

TEST(DataLink, StatesReachTheLinksAndTheSource) {
  TVectorDataSet ds(TenRows());
  vcl::TDataSource src;
  struct TStates {
    std::vector<vcl::TDataSetState> Seen;
    vcl::TDataSource* Source = nullptr;
    void Changed(vcl::TObject*) { Seen.push_back(Source->State()); }
  } states;
  states.Source = &src;
  src.OnStateChange = {&states, &TStates::Changed};
  TLogLink link;
  link.SetDataSource(&src);
  src.SetDataSet(&ds);
  ds.Open();
  link.Log.clear();
  ds.Edit();
  ds.FieldByName(u"Name").SetAsString(u"Q");
  ds.Post();
  EXPECT_EQ(link.Log, (std::vector<std::string>{"editing", "record", "field Name", "browsing", "changed"}));
  EXPECT_EQ(states.Seen, (std::vector<vcl::TDataSetState>{vcl::dsBrowse, vcl::dsEdit, vcl::dsBrowse}));

  // A read-only link does not edit; a disabled source shows an inactive dataset.
  link.SetReadOnly(true);
  ds.Edit();
  EXPECT_FALSE(link.Editing());
  ds.Cancel();
  src.SetEnabled(false);
  EXPECT_FALSE(link.Active());
  src.SetEnabled(true);
  EXPECT_TRUE(link.Active());

  // A link's Edit goes through the source's AutoEdit.
  link.SetReadOnly(false);
  src.SetAutoEdit(false);
  EXPECT_FALSE(link.Edit());
  src.SetAutoEdit(true);
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(ds.State(), vcl::dsEdit);
  ds.Cancel();
}

TEST(DataLink, SourcesRefuseCirclesAndOutliveTheirDataSet) {
  class TDetail : public vcl::TDataSet {
   public:
    vcl::TDataSource* Master = nullptr;
    vcl::TDataSource* GetDataSource() const override { return Master; }
  };
  vcl::TDataSource a;
  TDetail detail;
  detail.Master = &a;
  EXPECT_THROW(a.SetDataSet(&detail), vcl::EDatabaseError);
  EXPECT_EQ(a.DataSet(), nullptr);

  vcl::TDataSource src;
  TLogLink link;
  link.SetDataSource(&src);
  {
    TVectorDataSet ds(TenRows());
    src.SetDataSet(&ds);
    ds.Open();
    EXPECT_TRUE(link.Active());
  }
  EXPECT_EQ(src.DataSet(), nullptr);
  EXPECT_FALSE(link.Active());
}

TEST(FieldDataLink, FollowsOneFieldAndWritesBackOnPost) {
  TVectorDataSet ds(TenRows());
  vcl::TDataSource src;
  src.SetDataSet(&ds);
  vcl::TFieldDataLink link;
  struct TControl {
    vcl::TFieldDataLink* Link = nullptr;
    std::vector<std::string> Log;
    String Pending;
    void Data(vcl::TObject*) {
      const String v = Link->Field() ? Link->Field()->AsString() : String(u"-");
      Log.push_back("show " + std::string(v.begin(), v.end()));
    }
    void Editing(vcl::TObject*) { Log.push_back(Link->Editing() ? "editing" : "browsing"); }
    void Update(vcl::TObject*) { Link->Field()->SetAsString(Pending); }
  } control;
  control.Link = &link;
  link.OnDataChange = {&control, &TControl::Data};
  link.OnEditingChange = {&control, &TControl::Editing};
  link.OnUpdateData = {&control, &TControl::Update};
  link.SetFieldName(u"Name");
  link.SetDataSource(&src);
  ds.Open();
  ASSERT_NE(link.Field(), nullptr);
  ds.Next();
  control.Log.clear();
  EXPECT_THROW(ds.FieldByName(u"Amount").Clear(), vcl::EDatabaseError);  // not editing
  ASSERT_TRUE(link.Edit());
  control.Pending = u"Typed";
  link.Modified();
  ds.FieldByName(u"Amount").SetAsFloat(1);  // another field: the control is not told
  ds.Post();  // asks the control for its value first
  EXPECT_EQ(ds.Rows[1].Name, u"Typed");
  // The control's own write does not come back to it while it updates; the post's resync shows it.
  EXPECT_EQ(control.Log, (std::vector<std::string>{"editing", "show B", "browsing", "show Typed"}));

  // Focusing the field reaches the link that has a control for it.
  vcl::TComponent edit;
  link.SetControl(&edit);
  struct TFocusProbe : vcl::TDataLink {
    bool Reached = false;
    void FocusControl(vcl::TField** AField) override { Reached = *AField == nullptr; }
  } after;
  after.SetDataSource(&src);
  ds.FieldByName(u"Name").FocusControl();
  EXPECT_TRUE(after.Reached);  // the field link took it (links hear events in the order they joined)
}

}  // namespace

// The window after adding a record: Append reads the last records before the new one and puts it
// last, dropping the first record only when the window is full; Insert puts the new record in the
// active slot, dropping the last when full; Cancel reads the window again around the record that was
// active. "+" stands for the new record.
struct TAddCase {
  int Records;
  int Buffers;
  const char* Action;  // "append", "insert" (at the third record), "append cancel", "insert cancel", "append post"
  const char* Window;
  int Active;
};

const TAddCase kAdd[] = {
    {0, 4, "append", "+", 0},
    {0, 4, "append cancel", "", 0},
    {1, 4, "append", "A+", 1},
    {5, 12, "append", "ABCDE+", 5},
    {5, 6, "append", "ABCDE+", 5},  // exactly fits
    {5, 5, "append", "BCDE+", 4},   // one too many: the first leaves
    {10, 4, "append", "HIJ+", 3},
    {5, 1, "append", "+", 0},
    {5, 12, "append cancel", "ABCDE", 4},
    {5, 5, "append cancel", "ABCDE", 4},
    {10, 4, "append cancel", "GHIJ", 3},
    {5, 12, "append post", "ABCDEF", 5},
    {5, 5, "append post", "BCDEF", 4},
    {5, 12, "insert", "AB+CDE", 2},
    {5, 5, "insert", "AB+CD", 2},  // full: the last leaves
    {10, 4, "insert", "AB+C", 2},
    {5, 12, "insert cancel", "ABCDE", 2},
    {10, 4, "insert cancel", "ABCD", 2},
};

TEST(DataLink, AddingARecordKeepsEveryRecordThatFits) {
  for (const TAddCase& c : kAdd) {
    SCOPED_TRACE(testing::Message() << c.Records << " records, " << c.Buffers << " buffers, " << c.Action);
    std::vector<dbtest::TRow> rows = TenRows();
    rows.resize(static_cast<size_t>(c.Records));
    TVectorDataSet ds(rows);
    vcl::TDataSource src;
    src.SetDataSet(&ds);
    TLogLink grid;
    grid.SetBufferCount(c.Buffers);
    grid.SetDataSource(&src);
    ds.Open();
    const std::string action = c.Action;
    if (action.starts_with("append")) {
      ds.Append();
    } else {
      ds.MoveBy(2);
      ds.Insert();
    }
    if (action.ends_with("cancel")) ds.Cancel();
    if (action.ends_with("post")) {
      ds.FieldByName(u"Name").SetAsString(u"F");
      ds.Post();
    }
    std::string window;
    const int keep = grid.ActiveRecord();
    for (int i = 0; i < grid.RecordCount(); ++i) {
      grid.SetActiveRecord(i);
      const String name = ds.FieldByName(u"Name").AsString();
      window += ds.FieldByName(u"Name").IsNull() ? std::string("+") : std::string(name.begin(), name.end());
    }
    grid.SetActiveRecord(keep);
    EXPECT_EQ(window, c.Window);
    EXPECT_EQ(grid.ActiveRecord(), c.Active);
    EXPECT_EQ(ds.BufferedRecordCount(), static_cast<int>(window.size()));
  }
}
