// The spreadsheet file of a grid export: one sheet in the flat OpenDocument form (a single XML file,
// ".fods"), which every office suite opens as it is. Unlike a tab-separated text it carries what the
// grid knows of its columns: each cell's type (text, number, date, time), each column's number format
// and each column's width (its longest text, at most kSheetMaxColumnChars characters).
//
//   std::vector<TQvSheetColumn> columns = {{u"Název", u"@"}, {u"Částka", u"# ##0,00"}};
//   std::vector<std::vector<TQvSheetCell>> rows = {
//       {TQvSheetCell::Text(u"007"), TQvSheetCell::Number(1234.5, u"1234,50")}};
//   WriteFlatSpreadsheet(u"/tmp/export.fods", columns, rows);
//
// Number formats are given in the spreadsheet form the grid makes of its display formats
// (TQvDBGrid::iConvertNativeFormatToExcelFormat): "@" text, "0" whole numbers, "# ##0" grouped, ",00"
// and more zeros for decimal places; empty means the spreadsheet's standard format.
#pragma once

#include <vector>

#include "base/Types.h"

namespace businessui {

using vcl::String;

/// The widest a column of an export is made, in characters.
inline constexpr vcl::Integer kSheetMaxColumnChars = 100;

/// What a cell of the sheet holds.
enum class TQvSheetCellKind { Empty, Text, Number, Date, DateTime, Time };

/// One cell: its kind, the text the grid shows for it (the whole value of a text cell, line breaks
/// kept; what a number or date cell shows where a reader has no format) and, for numbers, dates and
/// times, the value in the document's own form.
struct TQvSheetCell {
  TQvSheetCellKind Kind = TQvSheetCellKind::Empty;
  String Shown;
  String Value;

  static TQvSheetCell Text(String AText) { return {TQvSheetCellKind::Text, std::move(AText), {}}; }
  /// A number, written with the shortest digits that read back to AValue.
  static TQvSheetCell Number(double AValue, String AShown);
  /// A whole number, written whole (a 64-bit value never passes through a double).
  static TQvSheetCell Whole(vcl::Int64 AValue, String AShown);
  /// A date (the day of AValue), a date with its time, or a time of day (AKind says which).
  static TQvSheetCell Moment(TQvSheetCellKind AKind, vcl::TDateTime AValue, String AShown);
};

/// One column: its heading and the number format of its cells (see above).
struct TQvSheetColumn {
  String Title;
  String NumberFormat;
};

/// Writes the sheet "Seznam": the headings in row 1, then ARows (each as long as AColumns at most),
/// in UTF-8. A text cell's line breaks (CR LF, CR or LF) become paragraphs of the cell and its tabs
/// blanks; markup characters are escaped. A column's cells get its number format (a text cell in a "@" column the
/// text format; dates, date-times and times the Czech date "dd.mm.yyyy", time "hh:mm:ss"); its width
/// is its longest line (heading included) at 2 mm a character, at least 1 and at most
/// kSheetMaxColumnChars characters. The file is replaced as a whole: when it cannot be written,
/// vcl::EWriteError "Soubor pro tabulkový procesor <name> nelze zapsat: <reason>" and nothing is left
/// under AFileName.
void WriteFlatSpreadsheet(const String& AFileName, const std::vector<TQvSheetColumn>& AColumns,
                          const std::vector<std::vector<TQvSheetCell>>& ARows);

}  // namespace businessui
