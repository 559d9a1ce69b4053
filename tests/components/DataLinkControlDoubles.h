// Doubles for the tests of data-aware controls: an in-memory dataset that hides one field from the
// user (data protection), a counter of the notifications an event hears, and a fixture with a form
// over numbered records.
#pragma once

#include <utility>

#include "QclTestSupport.h"
#include "base/BasicActions.h"
#include "base/Classes.h"
#include "base/SysUtils.h"
#include "datasets/DB.h"
#include "datasets/DBFields.h"
#include "memdata/DataSetIntf.h"
#include "memdata/ProtectedMemoryData.h"
#include "memdata/QvMemoryData.h"
#include "memdata/RxMemDS.h"

namespace qcltest {

/// An in-memory dataset that hides the field named Hidden.
using TProtectedDataDouble = memdatatest::TProtectedMemoryData;

/// Counts the notifications it hears: Event() is a TNotifyEvent that adds one to Count.
/// Executes on a data source by moving its data set to the next record.
class TNextAction : public vcl::TBasicAction {
 public:
  bool HandlesTarget(vcl::TObject* ATarget) override { return dynamic_cast<vcl::TDataSource*>(ATarget) != nullptr; }
  void ExecuteTarget(vcl::TObject* ATarget) override { static_cast<vcl::TDataSource*>(ATarget)->DataSet()->Next(); }
};

struct TNotifyCounter : vcl::TObject {
  int Count = 0;
  void Heard(vcl::TObject*) { ++Count; }
  vcl::TNotifyEvent Event() { return vcl::TNotifyEvent(this, &TNotifyCounter::Heard); }
};

/// A form over an in-memory dataset of numbered records for a data-aware control: SetUp of the
/// derived fixture calls OpenNumbers, places its control on NewForm's form and shows it; the form
/// goes with TearDown.
class DataFormFixture : public QclFixture {
 protected:
  void TearDown() override {
    if (Form) Form->Free();
    Pump();
    QclFixture::TearDown();
  }

 public:
  /// Opens Data with the integer field "N" (and the text field "Name", "row <n>", when AWithName)
  /// holding ACount records N = 1..ACount, the cursor on the first, and binds Source to it.
  void OpenNumbers(vcl::Integer ACount, bool AWithName) {
    Data.FieldDefs().Add(u"N", vcl::ftInteger);
    if (AWithName) Data.FieldDefs().Add(u"Name", vcl::ftWideString, 20);
    Data.Open();
    for (vcl::Integer i = 1; i <= ACount; ++i) {
      if (AWithName) Data.AppendRecord({vcl::Variant(i), vcl::Variant(u"row " + vcl::IntToStr(i))});
      else Data.AppendRecord({vcl::Variant(i)});
    }
    Data.First();
    Source.SetDataSet(&Data);
  }
  /// Form: a new form at the origin, AWidth x AHeight pixels.
  void NewForm(vcl::Integer AWidth, vcl::Integer AHeight) {
    Form = new vcl::TForm(nullptr);
    Form->SetBounds(0, 0, AWidth, AHeight);
  }
  void Pump() { vcl::Application()->ProcessMessages(); }
  /// The current record's "N".
  vcl::Integer N() { return Data.FieldByName(u"N").AsInteger(); }

  cmpl::TQvMemoryDataset Data;
  vcl::TDataSource Source;
  vcl::TForm* Form = nullptr;
};

}  // namespace qcltest
