// Test support of the data grid's export: the spreadsheet file it writes read back by the XML parser
// of the data layer, as a reader of the flat OpenDocument form sees it.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/Utf.h"
#include "data/XMLTree.h"

namespace gridtest {

/// One cell as a spreadsheet reads it.
struct TSheetCell {
  std::string Type;    ///< office:value-type ("string", "float", "date", "time"); empty: an empty cell
  std::string Value;   ///< office:value, office:date-value or office:time-value
  std::string Format;  ///< its data style: "text", "number 2 grouped", "number 0", "date", "datetime", "time"; empty: none
  std::string Text;    ///< its paragraphs, joined by "\n"
};

struct TSheet {
  std::string Name;                               ///< the table's name
  std::vector<std::string> ColumnWidths;          ///< style:column-width of each column
  std::vector<std::vector<TSheetCell>> Rows;      ///< the heading row first
  std::string Bytes;                              ///< the file as it is on the disk
};

/// The texts of a row's cells.
inline std::vector<std::string> Texts(const std::vector<TSheetCell>& ARow) {
  std::vector<std::string> out;
  for (const TSheetCell& c : ARow) out.push_back(c.Text);
  return out;
}

/// Reads the export file AFileName.
inline TSheet ReadSheet(const vcl::String& AFileName) {
  TSheet sheet;
  {
    std::ifstream in(vcl::StringToUtf8(AFileName), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    sheet.Bytes = bytes.str();
  }
  const auto u8 = [](const vcl::String& AS) { return vcl::StringToUtf8(AS); };
  data::TQvXMLTree tree;
  tree.LoadFromFile(AFileName);
  std::map<std::string, std::string> dataStyles, cellStyles, columnWidths;
  if (tree.GoToChildElement(u"office:automatic-styles") && tree.GoToFirstChildElement()) {
    do {
      const std::string element = u8(tree.GetElementName()), name = u8(tree.GetAttribute(u"style:name"));
      if (element == "number:number-style" && tree.GoToChildElement(u"number:number")) {
        dataStyles[name] = "number " + u8(tree.GetAttribute(u"number:decimal-places")) +
                           (tree.GetAttribute(u"number:grouping") == u"true" ? " grouped" : "");
        tree.GoToParentElement();
      } else if (element == "number:text-style") {
        dataStyles[name] = "text";
      } else if (element == "number:date-style") {
        dataStyles[name] = tree.GoToChildElement(u"number:hours") ? (tree.GoToParentElement(), "datetime") : "date";
      } else if (element == "number:time-style") {
        dataStyles[name] = "time";
      } else if (element == "style:style" && tree.GetAttribute(u"style:family") == u"table-cell") {
        cellStyles[name] = u8(tree.GetAttribute(u"style:data-style-name"));
      } else if (element == "style:style" && tree.GetAttribute(u"style:family") == u"table-column" &&
                 tree.GoToChildElement(u"style:table-column-properties")) {
        columnWidths[name] = u8(tree.GetAttribute(u"style:column-width"));
        tree.GoToParentElement();
      }
    } while (tree.GoToNextSiblingElement());
  }
  tree.GoToRootElement();
  if (!tree.GoToElementPath(u"office:body/office:spreadsheet/table:table", u"/")) return sheet;
  sheet.Name = u8(tree.GetAttribute(u"table:name"));
  if (!tree.GoToFirstChildElement()) return sheet;
  do {
    if (tree.GetElementName() == u"table:table-column") {
      sheet.ColumnWidths.push_back(columnWidths[u8(tree.GetAttribute(u"table:style-name"))]);
      continue;
    }
    std::vector<TSheetCell>& row = sheet.Rows.emplace_back();
    if (!tree.GoToFirstChildElement()) continue;
    do {
      TSheetCell& cell = row.emplace_back();
      cell.Type = u8(tree.GetAttribute(u"office:value-type"));
      for (const char16_t* value : {u"office:value", u"office:date-value", u"office:time-value"})
        if (tree.HasAttribute(value)) cell.Value = u8(tree.GetAttribute(value));
      const std::string style = u8(tree.GetAttribute(u"table:style-name"));
      if (!style.empty()) cell.Format = dataStyles[cellStyles[style]];
      if (tree.GoToFirstChildElement()) {
        do cell.Text += u8(tree.GetElementText()) + "\n";
        while (tree.GoToNextSiblingElement());
        cell.Text.pop_back();
        tree.GoToParentElement();
      }
    } while (tree.GoToNextSiblingElement());
    tree.GoToParentElement();
  } while (tree.GoToNextSiblingElement());
  return sheet;
}

}  // namespace gridtest
