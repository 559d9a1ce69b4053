// The kinds of files that the platform's file dialogs offer, and the filter string of each kind:
// pairs of a description with the extensions in parentheses and the mask, joined with "|".
//
//   dialog->SetFilter(qcl::GetFileDialogFilter(qcl::fdfXML));   // "XML formát (xml)|*.xml"
#pragma once

#include "base/Types.h"

namespace qcl {

enum TQCLFileDialogFilterKind {
  fdfExecutable, fdfZRD, fdfZWD, fdfRTFEditor, fdfXLS, fdfExportEditor, fdfDataImport, fdfReportEditor, fdfQVB,
  fdfZEF, fdfSaveReportToFile, fdfXML, fdfCFG, fdfCFGandTXT, fdfDBF, fdfOpenOffice, fdfQVD, fdfQVP, fdfQVA, fdfZBF,
  fdfFDB, fdfDBO, fdfDEM, fdfDBE, fdfTST, fdfXLSg, fdfPDF, fdfPDFs, fdfZRS, fdfAll, fdfXLSX, fdfXLS_XLSM, fdfCSV
};

/// The filter string of AKind; raises EAssertionFailed for a value outside the kinds.
vcl::String GetFileDialogFilter(TQCLFileDialogFilterKind AKind);

}  // namespace qcl
