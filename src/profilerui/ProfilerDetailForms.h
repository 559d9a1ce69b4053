// The detail forms that show more than the base form: the action's SQL and parameters of a call of
// "PA", the SQL command of a call of "SRV" and the data of a call of "TCP" as a hex dump. They take
// the detail from their area object (the wrappers of profilerw), which decodes the call; a form
// whose area is not the wrapper it belongs to shows nothing. An error while taking the detail (a
// missing action, data that is no hexadecimal text) passes on and leaves the form as it was.
//
// User-interface thread only.
#pragma once

#include "controls/VclStringGrid.h"
#include "profilerui/ProfilerAreaForm.h"

namespace qcl {
class TQvStringGrid;
}
namespace scriptedit {
class TQvSynEdit;
}
namespace synedit {
class TSynSQLSyn;
}
namespace qcl {
class TQCLCheckBox;
}

namespace profilerforms {

/// "PA": in pnFrame the panel pnBottom (client-aligned) with the editor synText (client-aligned,
/// "Courier New" of height -13, line numbers in the gutter, the SQL highlighter synSQL) and below it
/// the check box cbxWordWrap "Zalamování řádků", which wraps the editor's long lines (unchecked at
/// first: long lines run on with both scroll bars; checked: they wrap, with the vertical bar only).
class TQvProfilerPSAAreaForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerPSAAreaForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerPSAAreaForm(vcl::TComponent* AOwner = nullptr);
  vcl::TWinControl* GetFocusControl() override;

  qcl::TQCLPanel* pnBottom;
  scriptedit::TQvSynEdit* synText;
  synedit::TSynSQLSyn* synSQL;
  qcl::TQCLCheckBox* cbxWordWrap;

 protected:
  /// synText wraps its lines exactly while cbxWordWrap is checked.
  void cbxWordWrapClick(vcl::TObject* Sender);
  /// synText shows the action's SQL and the call's parameters (profilerw::TQvProfilerAreaPSA::GetDetailText).
  void DoUpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>& AMS) override;
};

/// "SRV": in pnFrame the editor synText (client-aligned, "Courier New" of height -11, line numbers,
/// no highlighter).
class TQvProfilerAppServerAreaForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerAppServerAreaForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerAppServerAreaForm(vcl::TComponent* AOwner = nullptr);
  vcl::TWinControl* GetFocusControl() override;

  scriptedit::TQvSynEdit* synText;

 protected:
  /// synText shows the SQL command the call ran (profilerw::TQvProfilerAreaAppServer::GetDetailText).
  void DoUpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>& AMS) override;
};

/// "TCP": in pnFrame the panel pnBottom (client-aligned) with the string grid grdData: 26 columns
/// of 20 pixels, the first fixed, no fixed row, rows 20 pixels high and the first 30, font
/// "Consolas" of height -11, no column sizing, no click sorting.
class TQvProfilerTCPAreaForm : public TQvProfilerAreaForm {
  VCL_CLASS(TQvProfilerTCPAreaForm, TQvProfilerAreaForm)
 public:
  explicit TQvProfilerTCPAreaForm(vcl::TComponent* AOwner = nullptr);
  /// Sizes the offset column to 9 x W + 10 and the characters' column to 26 x W + 8 pixels, W the
  /// width of "M" in the grid's font.
  void InitializeForm() override;
  vcl::TWinControl* GetFocusControl() override;
  /// Shows AHexStr as rows of 24 bytes: the offset as 8 capital hexadecimal digits and ":", a cell
  /// per byte, the row's characters ("." for a zero byte). pnBottom is visible exactly when there is
  /// a byte; with none the base form's text remains. Raises the conversion error for text that is no
  /// hexadecimal before anything changes.
  void ShowHexData(vcl::StringView AHexStr);

  qcl::TQCLPanel* pnBottom;
  qcl::TQvStringGrid* grdData;

 protected:
  /// The data of the call (profilerw::TQvProfilerAreaTCP::GetDetailRows); none when the method text
  /// does not decode.
  void DoUpdateData(const vcl::IPtr<profiler::IQvMethodStatistics>& AMS) override;

 private:
  template <class TRows>
  void ShowRows(const TRows& ARows);
};

}  // namespace profilerforms
