/*
 * Builds the filter strings of the file dialogs from constant pairs of texts. The first half of a
 * pair is a description, written here or taken from the component texts; the second adds the
 * extensions, the bar and the mask. GetFileDialogFilter picks the pairs of a kind and Join strings
 * them together in the order given, which is therefore the order of the entries in the result. No
 * state is kept between calls.
 */
#include "components/FileDialogFilters.h"

#include <initializer_list>
#include <utility>

#include "base/Exceptions.h"
#include "components/ComponentsTexts.h"

namespace qcl {

namespace {

using Pair = std::pair<const char16_t*, const char16_t*>;

// The descriptions, each with its fixed suffix (extensions, bar, mask).
constexpr Pair kExe{SExecutableFiles, u" (exe, cmd, bat)|*.exe;*.cmd;*.bat"};
constexpr Pair kZrd{u"ZEFA report data files", u" (zrd)|*.zrd"};
constexpr Pair kZwd{u"Zefa Window Definition", u" (zwd)|*.zwd"};
constexpr Pair kRtf{u"Rich Text Format", u" (rtf)|*.rtf"};
constexpr Pair kTxt{STextFile, u" (txt)|*.txt"};
constexpr Pair kXls{u"Excel 5", u" (xls)|*.xls"};
constexpr Pair kZef{u"Zefa Export Format", u" (zef)|*.zef"};
constexpr Pair kQvr{SPackedFormat, u" (qvr)|*.qvr"};
constexpr Pair kStr{SStreamedFormat, u" (str)|*.str"};
constexpr Pair kXml{SXmlFormat, u" (xml)|*.xml"};
constexpr Pair kZrf{u"Zefa Report Format", u" (zrf)|*.zrf"};
constexpr Pair kQvb{SQvbBackupFile, u" (qvb)|*.qvb"};
constexpr Pair kPdf{u"Portable Data Format", u" (pdf)|*.pdf"};
// Has the same mask as kPdf: only the description, or the entry's place in the filter, tells the
// two apart. kXlsg and kXls are such a pair too.
constexpr Pair kPdfs{SSignedPdf, u" (pdf)|*.pdf"};
constexpr Pair kXlsx{u"Excel 2007", u" (xlsx)|*.xlsx"};
constexpr Pair kXlsg{SXlsFromGraphicTemplate, u" (xls)|*.xls"};
constexpr Pair kCsv{SDelimitedTextFile, u" (csv)|*.csv"};
constexpr Pair kHtm{u"Hypertext Markup Language", u" (htm)|*.htm"};
constexpr Pair kCfg{SCfgFiles, u" (cfg)|*.cfg"};
constexpr Pair kDbf{SDbfFiles, u" (dbf)|*.dbf"};
constexpr Pair kOds{SOdsFiles, u" (ods)|*.ods"};
constexpr Pair kSxc{SSxcFiles, u" (sxc)|*.sxc"};
constexpr Pair kAll{SAllFiles, u" (*.*)|*.*"};
constexpr Pair kQvd{SBackupDefinitionFile, u" (qvd)|*.qvd"};
constexpr Pair kQvp{SPatchFile, u" (qvp)|*.qvp"};
constexpr Pair kQva{SInitDataFiles, u" (qva)|*.qva"};
constexpr Pair kZbf{SZbfBackupFile, u" (zbf)|*.zbf"};
constexpr Pair kFdb{SFbDatabase, u" (fdb)|*.fdb"};
constexpr Pair kDbo{SDbOperations, u" (dbo)|*.dbo"};
constexpr Pair kDem{u"Demodata", u" (dem)|*.dem"};
constexpr Pair kDbe{u"DB Export", u" (dbe)|*.dbe"};
constexpr Pair kTst{u"Test", u" (tst)|*.tst"};
constexpr Pair kZrs{SRestrictionFile, u" (zrs)|*.zrs"};
// Masks within one entry are parted by ";", since a "|" would begin the next part of the filter.
constexpr Pair kXlsm{SXlsWithMacros, u" (xls, xlsm)|*.xls;*.xlsm"};

// Sets a bar between pairs but none at the ends; the bar inside a pair comes with its second half.
// {kRtf, kTxt} gives "Rich Text Format (rtf)|*.rtf|", then the text of STextFile and "
// (txt)|*.txt".
vcl::String Join(std::initializer_list<Pair> APairs) {
  vcl::String result;
  for (const Pair& p : APairs) {
    if (!result.empty()) result += u'|';
    result += p.first;
    result += p.second;
  }
  return result;
}

}  // namespace

// The switch has no default, so a compiler that checks enum switches can point out a new kind
// without a case.
vcl::String GetFileDialogFilter(TQCLFileDialogFilterKind AKind) {
  switch (AKind) {
    case fdfExecutable: return Join({kExe});
    case fdfZRD: return Join({kZrd});
    case fdfZWD: return Join({kZwd});
    case fdfRTFEditor: return Join({kRtf, kTxt});
    case fdfXLS: return Join({kXls});
    case fdfExportEditor: return Join({kZef, kTxt});
    case fdfDataImport: return Join({kQvr, kStr, kXml});
    case fdfReportEditor: return Join({kZrf, kTxt});
    case fdfQVB: return Join({kQvb});
    case fdfZEF: return Join({kZef});
    // An entry put in the middle shifts the index of those after it, which matters to a caller
    // that goes by index.
    case fdfSaveReportToFile: return Join({kPdf, kPdfs, kXlsx, kXls, kXlsg, kCsv, kTxt, kRtf, kHtm});
    case fdfXML: return Join({kXml});
    case fdfCFG: return Join({kCfg});
    case fdfCFGandTXT: return Join({kCfg, kTxt});
    case fdfDBF: return Join({kDbf});
    case fdfOpenOffice: return Join({kOds, kSxc, kAll});
    case fdfQVD: return Join({kQvd});
    case fdfQVP: return Join({kQvp});
    case fdfQVA: return Join({kQva});
    case fdfZBF: return Join({kZbf});
    case fdfFDB: return Join({kFdb});
    case fdfDBO: return Join({kDbo, kAll});
    case fdfDEM: return Join({kDem, kAll});
    case fdfDBE: return Join({kDbe, kAll});
    case fdfTST: return Join({kTst, kAll});
    case fdfXLSg: return Join({kXlsg});
    case fdfPDF: return Join({kPdf});
    case fdfPDFs: return Join({kPdfs});
    case fdfZRS: return Join({kZrs});
    case fdfAll: return Join({kAll});
    case fdfXLSX: return Join({kXlsx});
    case fdfXLS_XLSM: return Join({kXlsm});
    case fdfCSV: return Join({kCsv});
  }
  // Reached only by a value that matches no case. Nothing is returned here, so the call has to
  // raise.
  vcl::AssertFailed({}, __FILE__, __LINE__);
}

}  // namespace qcl
