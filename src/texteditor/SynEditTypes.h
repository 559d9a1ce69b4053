// The editing control's vocabulary: positions in the text, the editor commands and their numbers,
// the editor options and the search options.
//
// A buffer position is (Char, Line), both counted from 1; Char may lie past the end of its line
// (the caret can stand in the blank space after the text). Commands are numbered as the platform's
// callers expect: 1 to 500 move the caret and select, 501 to 1000 change the text, 1001 and up are
// the user's own.
#pragma once

#include <cstdint>

#include "base/Types.h"

namespace synedit {

using vcl::Integer;

/// A position in the text: character and line, both from 1.
struct TBufferCoord {
  Integer Char = 1;
  Integer Line = 1;
  friend bool operator==(const TBufferCoord&, const TBufferCoord&) = default;
  friend bool operator<(const TBufferCoord& A, const TBufferCoord& B) {
    return A.Line < B.Line || (A.Line == B.Line && A.Char < B.Char);
  }
  friend bool operator<=(const TBufferCoord& A, const TBufferCoord& B) { return !(B < A); }
};

using TSynEditorCommand = std::uint16_t;

// Caret movement; adding ecSelection gives the same move extending the selection.
constexpr TSynEditorCommand ecNone = 0, ecLeft = 1, ecRight = 2, ecUp = 3, ecDown = 4, ecWordLeft = 5,
                            ecWordRight = 6, ecLineStart = 7, ecLineEnd = 8, ecPageUp = 9, ecPageDown = 10,
                            ecPageTop = 13, ecPageBottom = 14, ecEditorTop = 15, ecEditorBottom = 16,
                            ecGotoXY = 17, ecSelection = 100, ecSelLeft = ecLeft + ecSelection,
                            ecSelRight = ecRight + ecSelection, ecSelUp = ecUp + ecSelection,
                            ecSelDown = ecDown + ecSelection, ecSelWordLeft = ecWordLeft + ecSelection,
                            ecSelWordRight = ecWordRight + ecSelection, ecSelLineStart = ecLineStart + ecSelection,
                            ecSelLineEnd = ecLineEnd + ecSelection, ecSelPageUp = ecPageUp + ecSelection,
                            ecSelPageDown = ecPageDown + ecSelection, ecSelEditorTop = ecEditorTop + ecSelection,
                            ecSelEditorBottom = ecEditorBottom + ecSelection, ecSelectAll = 199,
                            ecScrollUp = 211, ecScrollDown = 212, ecInsertMode = 221, ecOverwriteMode = 222,
                            ecToggleMode = 223;
// Text changes.
constexpr TSynEditorCommand ecDeleteLastChar = 501, ecDeleteChar = 502, ecDeleteWord = 503, ecDeleteLastWord = 504,
                            ecDeleteBOL = 505, ecDeleteEOL = 506, ecDeleteLine = 507, ecClearAll = 508,
                            ecLineBreak = 509, ecInsertLine = 510, ecChar = 511, ecImeStr = 550, ecUndo = 601,
                            ecRedo = 602, ecCut = 603, ecCopy = 604, ecPaste = 605, ecTab = 612, ecShiftTab = 613;
/// The first command number of the user's own.
constexpr TSynEditorCommand ecUserFirst = 1001;

/// Whether a command changes the text (the data-aware editor puts its field into edit mode for them).
constexpr bool IsEditingCommand(TSynEditorCommand ACommand) { return ACommand >= 501 && ACommand <= 1000; }

enum TSynEditorOption : std::uint32_t {
  eoAutoIndent = 1u << 0,         ///< a new line starts at the indentation of the line above
  eoTabsToSpaces = 1u << 1,       ///< Tab inserts spaces up to the next tab stop
  eoKeepCaretX = 1u << 2,         ///< up and down keep the column the caret came from
  eoScrollPastEol = 1u << 3,      ///< the caret may stand after the end of a line
  eoTrimTrailingSpaces = 1u << 4, ///< lines lose their trailing blanks when left
};
using TSynEditorOptions = std::uint32_t;

enum TSynSearchOption : std::uint32_t {
  ssoMatchCase = 1u << 0,
  ssoWholeWord = 1u << 1,
  ssoBackwards = 1u << 2,
  ssoEntireScope = 1u << 3,  ///< from the start (or end) of the text rather than from the caret
  ssoSelectedOnly = 1u << 4,
  ssoReplace = 1u << 5,
  ssoReplaceAll = 1u << 6,
};
using TSynSearchOptions = std::uint32_t;

/// When a transient paint runs: before or after the editor paints its text.
enum TTransientType { ttBefore, ttAfter };

/// The characters an identifier is made of: ASCII letters, digits and "_", and the letters of other
/// scripts (everything from U+00C0 on except signs, punctuation and symbols).
bool IsIdentChar(vcl::Char AChar);

}  // namespace synedit
