// Fuzz target for the statement-file reader: any bytes a bank may deliver as a statement file. The
// text is cut into lines and fields and every field of a transaction line is converted; nothing may
// crash, a field never holds a separator outside its quotes (a quote opens a field only at its start
// and closes it only before a separator or the line's end), and joining the fields again gives the line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/CodePages.h"
#include "base/Exceptions.h"
#include "driver/VelloncourtBankFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using hbd::CFxVelloncourtBankFiles;
  const vcl::String text = vcl::TEncoding::Shared(1250).GetString(data, size);
  std::vector<std::u16string_view> lines;
  CFxVelloncourtBankFiles::SplitLines(text, lines);
  hbd::TQvStatementPieces pieces;
  vcl::String reason;
  for (std::u16string_view line : lines) {
    if (line.find_first_of(u"\r\n") != std::u16string_view::npos) std::abort();
    CFxVelloncourtBankFiles::SplitStatementLine(line, pieces);
    std::u16string joined;
    for (size_t i = 0; i < pieces.size(); ++i) {
      if (i) joined.push_back(u';');
      joined.append(pieces[i]);
      const std::u16string_view piece = pieces[i];
      bool quoted = false;
      for (size_t j = 0; j < piece.size(); ++j) {
        const bool beforeEnd = j + 1 == piece.size() || piece[j + 1] == u';';
        if (piece[j] == u'"' && CFxVelloncourtBankFiles::QuoteTurns(quoted, j == 0, beforeEnd)) quoted = !quoted;
        if (piece[j] == u';' && !quoted) std::abort();
      }
    }
    if (joined != line && joined + u";" != line) std::abort();
    if (!CFxVelloncourtBankFiles::IsTransactionLine(pieces, reason)) continue;
    (void)CFxVelloncourtBankFiles::Credit(CFxVelloncourtBankFiles::Unquote(pieces[6]));
    if (CFxVelloncourtBankFiles::OwnBankAccount(CFxVelloncourtBankFiles::Unquote(pieces[1])).size() != 20) std::abort();
    try {
      const vcl::String amount = CFxVelloncourtBankFiles::Amount(CFxVelloncourtBankFiles::Unquote(pieces[7]));
      if (amount.empty() || amount.find_first_not_of(u"0123456789.") != vcl::String::npos) std::abort();
    } catch (const vcl::EConvertError&) {
    }
  }
  return 0;
}
