// The texts a run without dialogs leaves for the host in the driver's properties: the messages
// under `ErrorMessage_NV` (one per line, CR LF between them, oldest first) next to the run's
// `Result_State` ("N" after a failed run). The operation that collects them saves the list into the
// properties blob afterwards, where the host reads it.
//
//   hbd::AddErrorMessage(&params, u"Soubor /exp/0000030701.EIB\r\nnelze vytvořit.");
//   hbd::SetResultState(&params, hbd::ResultStateFailed);
#pragma once

#include <exception>

#include "base/Types.h"

namespace core {
class TQvParameters;
}

namespace hbd {

/// The entry holding the messages of runs without dialogs.
inline constexpr const char16_t* ErrorMessageNVName = u"ErrorMessage_NV";
/// The entry holding the state of the last run without dialogs.
inline constexpr const char16_t* ResultStateName = u"Result_State";
/// The state of a failed run without dialogs.
inline constexpr const char16_t* ResultStateFailed = u"N";

// What a statement import without dialogs leaves for the host once it has read its file:
/// the number of rows (payments) it took (Integer);
inline constexpr const char16_t* StatementRowCountName = u"StatementRowCount";
/// the number of non-blank lines it skipped (Integer);
inline constexpr const char16_t* StatementSkippedCountName = u"StatementSkippedCount";
/// the first few of them, "line N: reason" each, one per line separated by CR LF (String);
inline constexpr const char16_t* StatementSkippedLinesName = u"StatementSkippedLines";
/// the file the driver's log writes to, empty when it writes no file (String).
inline constexpr const char16_t* DriverLogFileName = u"DriverLogFile";

/// Appends AText to the text entry AName of AParams (found, or created with data type dtString,
/// by GetOrCreateParam): the entry becomes old + CR LF + AText, or old + AText when the old text is
/// blank (empty or white space only, which is kept). Nothing when AParams is nullptr.
void AppendParamText(core::TQvParameters* AParams, vcl::StringView AText, vcl::StringView AName);

/// The reason of a failure for the user: for a system error of a file (vcl::EOSError) the system's
/// reason in Czech ("Na disku není volné místo." for ENOSPC), the message of any other
/// class-library exception (and of a system error without a Czech text), "Nedostatek paměti." when
/// memory ran out, the text of any other exception.
vcl::String FailureReason(const std::exception& AError);

/// The reason of the system error ACode of a file function for the user: in Czech where there is a
/// text for it, else ASystemText, the system's own text.
vcl::String SystemErrorReason(int ACode, vcl::StringView ASystemText);

/// AppendParamText(AParams, AText, "ErrorMessage_NV").
void AddErrorMessage(core::TQvParameters* AParams, vcl::StringView AText);

/// Sets the text entry `Result_State` of AParams (found, or created with data type dtString) to
/// AState. Nothing when AParams is nullptr.
void SetResultState(core::TQvParameters* AParams, vcl::StringView AState);

}  // namespace hbd
