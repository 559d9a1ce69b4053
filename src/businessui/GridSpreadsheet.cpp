// The flat OpenDocument sheet of a grid export.
#include "businessui/GridSpreadsheet.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <initializer_list>
#include <map>

#include "base/DateUtils.h"
#include "base/Exceptions.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "businessui/BusinessUITexts.h"
#include "data/XMLTree.h"

namespace businessui {

namespace {

// The width of a character in a column: a digit of the spreadsheet's standard 10-point font is
// 1.96 mm wide.
constexpr vcl::Integer kCharWidthMm = 2;

constexpr const char16_t* kSheetName = u"Seznam";

// The data styles of the kinds of cells whose style does not come from their column.
constexpr const char16_t* kTextStyle = u"NText";
constexpr const char16_t* kDateStyle = u"NDate";
constexpr const char16_t* kDateTimeStyle = u"NDateTime";
constexpr const char16_t* kTimeStyle = u"NTime";

String Ascii(const char* AText) { return String(AText, AText + std::char_traits<char>::length(AText)); }

// AValue with at least ADigits digits, zeros in front.
String Padded(vcl::Word AValue, size_t ADigits = 2) {
  String s = vcl::IntToStr(static_cast<vcl::Integer>(AValue));
  return s.size() < ADigits ? String(ADigits - s.size(), u'0') + s : s;
}

// The lines of a text: CR LF, CR and LF each end one; a tab is a blank (a cell's text has none).
std::vector<String> Lines(const String& AText) {
  std::vector<String> lines(1);
  for (size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == u'\r' || AText[i] == u'\n') {
      if (AText[i] == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n') ++i;
      lines.emplace_back();
    } else {
      lines.back() += AText[i] == u'\t' ? u' ' : AText[i];
    }
  }
  return lines;
}

// The characters of the longest line of AText (a surrogate pair is one character).
vcl::Integer WidestLine(const String& AText) {
  vcl::Integer widest = 0;
  for (const String& line : Lines(AText)) {
    vcl::Integer chars = 0;
    for (char16_t c : line) chars += (c < 0xDC00 || c > 0xDFFF) ? 1 : 0;
    widest = std::max(widest, chars);
  }
  return widest;
}

// A number format of the spreadsheet form ("0", "# ##0", "0,00", "# ##0,000") as the element of a
// number style: grouped when it starts with "# ##0", as many decimal places as zeros after ",".
void AddNumberElement(data::TQvXMLTree& ATree, const String& AFormat) {
  const size_t comma = AFormat.find(u',');
  const auto places = comma == String::npos ? 0 : std::count(AFormat.begin() + static_cast<std::ptrdiff_t>(comma) + 1,
                                                             AFormat.end(), u'0');
  ATree.NewChildElement(u"number:number");
  ATree.AddAttribute(u"number:decimal-places", vcl::IntToStr(static_cast<vcl::Integer>(places)));
  ATree.AddAttribute(u"number:min-decimal-places", vcl::IntToStr(static_cast<vcl::Integer>(places)));
  ATree.AddAttribute(u"number:min-integer-digits", u"1");
  if (AFormat.starts_with(u"# ##0")) ATree.AddAttribute(u"number:grouping", u"true");
  ATree.GoToParentElement();
}

// A data style element AElement named AName, in Czech, whose children AFill adds; the cursor
// returns to where it was.
template <class F>
void AddDataStyle(data::TQvXMLTree& ATree, const String& AElement, const String& AName, F&& AFill) {
  ATree.NewChildElement(AElement);
  ATree.AddAttribute(u"style:name", AName);
  ATree.AddAttribute(u"number:language", u"cs");
  ATree.AddAttribute(u"number:country", u"CZ");
  AFill();
  ATree.GoToParentElement();
}

void AddPart(data::TQvXMLTree& ATree, const String& AName) {
  ATree.NewChildElement(AName);
  ATree.AddAttribute(u"number:style", u"long");
  ATree.GoToParentElement();
}

// The parts of a date or a time ("number:day", "number:hours"...), each of two digits or more,
// ASeparator between them.
void AddParts(data::TQvXMLTree& ATree, std::initializer_list<const char16_t*> AParts, const char16_t* ASeparator) {
  for (const char16_t* part : AParts) {
    if (part != *AParts.begin()) ATree.IncludeElement(u"number:text", ASeparator);
    AddPart(ATree, part);
  }
}

void AddDateParts(data::TQvXMLTree& ATree) { AddParts(ATree, {u"number:day", u"number:month", u"number:year"}, u"."); }

void AddTimeParts(data::TQvXMLTree& ATree) {
  AddParts(ATree, {u"number:hours", u"number:minutes", u"number:seconds"}, u":");
}

// The styles of the document: one data style per number format and kind of moment, one cell style
// per data style, one column style per column. Answers the cell style of each data style.
std::map<String, String> AddStyles(data::TQvXMLTree& ATree, const std::vector<TQvSheetColumn>& AColumns,
                                   const std::vector<vcl::Integer>& AWidths) {
  std::map<String, String> dataStyles;  // number format -> data style
  for (const TQvSheetColumn& c : AColumns)
    if (!c.NumberFormat.empty() && c.NumberFormat != u"@" && !dataStyles.contains(c.NumberFormat))
      dataStyles.emplace(c.NumberFormat, u"N" + vcl::IntToStr(static_cast<vcl::Integer>(dataStyles.size() + 1)));
  ATree.NewChildElement(u"office:automatic-styles");
  for (const auto& style : dataStyles)
    AddDataStyle(ATree, u"number:number-style", style.second, [&] { AddNumberElement(ATree, style.first); });
  AddDataStyle(ATree, u"number:text-style", kTextStyle, [&] { ATree.IncludeElement(u"number:text-content"); });
  AddDataStyle(ATree, u"number:date-style", kDateStyle, [&] { AddDateParts(ATree); });
  AddDataStyle(ATree, u"number:date-style", kDateTimeStyle, [&] {
    AddDateParts(ATree);
    ATree.IncludeElement(u"number:text", u" ");
    AddTimeParts(ATree);
  });
  AddDataStyle(ATree, u"number:time-style", kTimeStyle, [&] { AddTimeParts(ATree); });
  for (size_t i = 0; i < AWidths.size(); ++i) {
    ATree.NewChildElement(u"style:style");
    ATree.AddAttribute(u"style:name", u"co" + vcl::IntToStr(static_cast<vcl::Integer>(i + 1)));
    ATree.AddAttribute(u"style:family", u"table-column");
    ATree.NewChildElement(u"style:table-column-properties");
    ATree.AddAttribute(u"style:column-width", vcl::IntToStr(AWidths[i] * kCharWidthMm) + u"mm");
    ATree.GoToParentElement(2);
  }
  std::map<String, String> cellStyles;  // data style -> cell style
  dataStyles.emplace(u"@", kTextStyle);
  for (const char16_t* moment : {kDateStyle, kDateTimeStyle, kTimeStyle}) dataStyles.emplace(moment, moment);
  for (const auto& [format, dataStyle] : dataStyles) {
    const String name = u"ce" + dataStyle.substr(1);
    ATree.NewChildElement(u"style:style");
    ATree.AddAttribute(u"style:name", name);
    ATree.AddAttribute(u"style:family", u"table-cell");
    ATree.AddAttribute(u"style:data-style-name", dataStyle);
    ATree.GoToParentElement();
    cellStyles.emplace(format, name);
  }
  ATree.GoToParentElement();
  return cellStyles;
}

// The cell style of ACell in a column of number format AFormat; empty for none.
String CellStyleOf(const TQvSheetCell& ACell, const String& AFormat, const std::map<String, String>& AStyles) {
  String key;
  switch (ACell.Kind) {
    case TQvSheetCellKind::Text: key = AFormat == u"@" ? AFormat : String(); break;
    case TQvSheetCellKind::Number: key = AFormat == u"@" ? String() : AFormat; break;
    case TQvSheetCellKind::Date: key = kDateStyle; break;
    case TQvSheetCellKind::DateTime: key = kDateTimeStyle; break;
    case TQvSheetCellKind::Time: key = kTimeStyle; break;
    case TQvSheetCellKind::Empty: break;
  }
  const auto found = AStyles.find(key);
  return found == AStyles.end() ? String() : found->second;
}

void AddCell(data::TQvXMLTree& ATree, const TQvSheetCell& ACell, const String& AStyle) {
  ATree.NewChildElement(u"table:table-cell");
  if (!AStyle.empty()) ATree.AddAttribute(u"table:style-name", AStyle);
  switch (ACell.Kind) {
    case TQvSheetCellKind::Empty: ATree.GoToParentElement(); return;
    case TQvSheetCellKind::Text: ATree.AddAttribute(u"office:value-type", u"string"); break;
    case TQvSheetCellKind::Number:
      ATree.AddAttribute(u"office:value-type", u"float");
      ATree.AddAttribute(u"office:value", ACell.Value);
      break;
    case TQvSheetCellKind::Date:
    case TQvSheetCellKind::DateTime:
      ATree.AddAttribute(u"office:value-type", u"date");
      ATree.AddAttribute(u"office:date-value", ACell.Value);
      break;
    case TQvSheetCellKind::Time:
      ATree.AddAttribute(u"office:value-type", u"time");
      ATree.AddAttribute(u"office:time-value", ACell.Value);
      break;
  }
  for (const String& line : Lines(ACell.Shown)) ATree.IncludeElement(u"text:p", line);
  ATree.GoToParentElement();
}

}  // namespace

TQvSheetCell TQvSheetCell::Number(double AValue, String AShown) {
  if (!std::isfinite(AValue)) return Text(std::move(AShown));
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, AValue).ptr;
  *end = 0;
  return {TQvSheetCellKind::Number, std::move(AShown), Ascii(digits)};
}

TQvSheetCell TQvSheetCell::Whole(vcl::Int64 AValue, String AShown) {
  return {TQvSheetCellKind::Number, std::move(AShown), vcl::IntToStr(AValue)};
}

TQvSheetCell TQvSheetCell::Moment(TQvSheetCellKind AKind, vcl::TDateTime AValue, String AShown) {
  vcl::Word y, m, d, h, n, s, ms;
  vcl::DecodeDateTime(AValue, y, m, d, h, n, s, ms);
  const String time = Padded(h) + u":" + Padded(n) + u":" + Padded(s);
  String value;
  if (AKind == TQvSheetCellKind::Time) value = u"PT" + Padded(h) + u"H" + Padded(n) + u"M" + Padded(s) + u"S";
  else value = Padded(y, 4) + u"-" + Padded(m) + u"-" + Padded(d);
  if (AKind == TQvSheetCellKind::DateTime) value += u"T" + time;
  return {AKind, std::move(AShown), std::move(value)};
}

void WriteFlatSpreadsheet(const String& AFileName, const std::vector<TQvSheetColumn>& AColumns,
                          const std::vector<std::vector<TQvSheetCell>>& ARows) {
  std::vector<vcl::Integer> widths;
  for (const TQvSheetColumn& c : AColumns) widths.push_back(WidestLine(c.Title));
  for (const std::vector<TQvSheetCell>& row : ARows)
    for (size_t i = 0; i < row.size() && i < widths.size(); ++i)
      widths[i] = std::max(widths[i], WidestLine(row[i].Shown));
  for (vcl::Integer& w : widths) w = std::clamp<vcl::Integer>(w, 1, kSheetMaxColumnChars);

  data::TQvXMLTree tree;
  tree.SetDocumentEncoding(u"UTF-8");
  tree.NewRootElement(u"office:document");
  const std::pair<const char16_t*, const char16_t*> namespaces[] = {
      {u"xmlns:office", u"urn:oasis:names:tc:opendocument:xmlns:office:1.0"},
      {u"xmlns:style", u"urn:oasis:names:tc:opendocument:xmlns:style:1.0"},
      {u"xmlns:text", u"urn:oasis:names:tc:opendocument:xmlns:text:1.0"},
      {u"xmlns:table", u"urn:oasis:names:tc:opendocument:xmlns:table:1.0"},
      {u"xmlns:number", u"urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"},
      {u"office:version", u"1.2"},
      {u"office:mimetype", u"application/vnd.oasis.opendocument.spreadsheet"}};
  for (const auto& [name, value] : namespaces) tree.AddAttribute(name, value);
  const std::map<String, String> styles = AddStyles(tree, AColumns, widths);

  tree.NewChildElement(u"office:body");
  tree.NewChildElement(u"office:spreadsheet");
  tree.NewChildElement(u"table:table");
  tree.AddAttribute(u"table:name", kSheetName);
  for (size_t i = 0; i < AColumns.size(); ++i) {
    tree.NewChildElement(u"table:table-column");
    tree.AddAttribute(u"table:style-name", u"co" + vcl::IntToStr(static_cast<vcl::Integer>(i + 1)));
    tree.GoToParentElement();
  }
  tree.NewChildElement(u"table:table-row");
  for (const TQvSheetColumn& c : AColumns) AddCell(tree, TQvSheetCell::Text(c.Title), {});
  tree.GoToParentElement();
  for (const std::vector<TQvSheetCell>& row : ARows) {
    tree.NewChildElement(u"table:table-row");
    for (size_t i = 0; i < row.size() && i < AColumns.size(); ++i)
      AddCell(tree, row[i], CellStyleOf(row[i], AColumns[i].NumberFormat, styles));
    tree.GoToParentElement();
  }
  try {
    tree.SaveToFile(AFileName, u"UTF-8");
  } catch (const vcl::EStreamError& e) {
    throw vcl::EWriteError(vcl::Format(SExportWriteError, {AFileName, e.Message()}));
  }
}

}  // namespace businessui
