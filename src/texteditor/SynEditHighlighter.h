// Highlighters: they split a line into tokens (keywords, identifiers, strings, comments, numbers,
// symbols, blanks) and give each token the attributes it is painted with. A highlighter keeps a
// range between lines, so that a comment or string left open runs on into the next line.
//
//   TSynSQLSyn sql;
//   sql.ResetRange();
//   for (auto& line : lines) {
//     sql.SetLine(line, lineNumber);
//     for (; !sql.GetEol(); sql.Next()) paint(sql.GetToken(), sql.GetTokenAttribute());
//   }
#pragma once

#include <memory>
#include <set>

#include "base/Component.h"
#include "base/Types.h"
#include "ui/Graphics.h"

namespace synedit {

using vcl::Integer;
using vcl::String;

/// The kinds of token.
enum TSynTokenKind { tkNull, tkSpace, tkIdentifier, tkKey, tkString, tkComment, tkNumber, tkSymbol, tkUnknown };

/// How tokens of one kind look: text colour, background (clNone: the editor's) and font style.
class TSynHighlighterAttributes : public vcl::TObject {
  VCL_CLASS(TSynHighlighterAttributes, vcl::TObject)
 public:
  TSynHighlighterAttributes(const String& AName, vcl::TColor AForeground, vcl::Byte AStyle = 0)
      : Name(AName), Foreground(AForeground), Style(AStyle) {}
  String Name;
  vcl::TColor Foreground;
  vcl::TColor Background = vcl::clNone;
  vcl::Byte Style;  ///< fsBold | fsItalic | ...
};

/// The base of the highlighters: a scanner over one line at a time.
class TSynCustomHighlighter : public vcl::TComponent {
  VCL_CLASS(TSynCustomHighlighter, vcl::TComponent)
 public:
  explicit TSynCustomHighlighter(vcl::TComponent* AOwner = nullptr);
  ~TSynCustomHighlighter() override;

  /// Starts scanning ALine (the line's number is for the highlighter's own use); the first token is
  /// read at once.
  void SetLine(const String& ALine, Integer ALineNumber);
  /// Reads the next token.
  void Next();
  /// True once every token of the line was read.
  bool GetEol() const noexcept { return FTokenPos >= static_cast<Integer>(FLine.size()) && FTokenEnd == FTokenPos; }
  String GetToken() const { return FLine.substr(FTokenPos, FTokenEnd - FTokenPos); }
  /// The token's first character, from 0.
  Integer GetTokenPos() const noexcept { return FTokenPos; }
  TSynTokenKind GetTokenKind() const noexcept { return FTokenKind; }
  TSynHighlighterAttributes* GetTokenAttribute() const;
  /// The range the scan stands in at the end of the line read (0: none); the next line starts in it.
  Integer GetRange() const noexcept { return FRange; }
  void SetRange(Integer AValue) noexcept { FRange = AValue; }
  void ResetRange() noexcept { FRange = 0; }

  TSynHighlighterAttributes* KeyAttri() const { return FKey.get(); }
  TSynHighlighterAttributes* CommentAttri() const { return FComment.get(); }
  TSynHighlighterAttributes* StringAttri() const { return FString.get(); }
  TSynHighlighterAttributes* NumberAttri() const { return FNumber.get(); }
  TSynHighlighterAttributes* IdentifierAttri() const { return FIdentifier.get(); }
  TSynHighlighterAttributes* SymbolAttri() const { return FSymbol.get(); }
  TSynHighlighterAttributes* SpaceAttri() const { return FSpace.get(); }
  /// Whether a word (case ignored) is a keyword of the language.
  bool IsKeyword(const String& AWord) const;

 protected:
  /// Reads one token from fLine at fRun: sets fTokenKind and moves fRun past it. Here: blanks and
  /// identifiers (keywords by IsKeyword), numbers, and one character for anything else.
  virtual void ScanToken();
  void SetKeywords(std::initializer_list<const char16_t*> AWords);
  void ScanIdentifier();
  void ScanNumber();
  /// Runs to the end of a block comment ending with AClose (or of the line, keeping ARange).
  void ScanBlockComment(const String& AClose, Integer ARange);
  /// Runs to the closing quote (two quotes stand for one); an unclosed string ends with the line.
  void ScanQuoted(vcl::Char AQuote);

  String FLine;
  Integer FLineNumber = 0;
  Integer FRun = 0;
  Integer FTokenPos = 0;
  Integer FTokenEnd = 0;
  TSynTokenKind FTokenKind = tkNull;
  Integer FRange = 0;

 private:
  std::set<String> FKeywords;  // upper case
  std::unique_ptr<TSynHighlighterAttributes> FKey, FComment, FString, FNumber, FIdentifier, FSymbol, FSpace;
};

/// SQL: keywords, '...' and "..." texts, -- line comments and /* */ block comments.
class TSynSQLSyn : public TSynCustomHighlighter {
  VCL_CLASS(TSynSQLSyn, TSynCustomHighlighter)
 public:
  explicit TSynSQLSyn(vcl::TComponent* AOwner = nullptr);

 protected:
  void ScanToken() override;
};

/// The Pascal-like script language: keywords, '...' texts with #nn characters, $hex numbers,
/// // line comments and { } and (* *) block comments.
class TSynPasSyn : public TSynCustomHighlighter {
  VCL_CLASS(TSynPasSyn, TSynCustomHighlighter)
 public:
  explicit TSynPasSyn(vcl::TComponent* AOwner = nullptr);

 protected:
  void ScanToken() override;
};

}  // namespace synedit
