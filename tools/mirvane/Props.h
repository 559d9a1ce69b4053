// The properties blob as the host keeps it: a file of the bytes the driver hands out, read as the
// platform's parameter list where the host needs to look inside (showing and setting entries,
// reading the messages a run without dialogs leaves).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "driver/HBDriver.h"
#include "os/MappedFile.h"

namespace mirvane {

using Blob = std::vector<uint8_t>;

/// The most bytes a file handed to the driver may hold: its exports take a size of 32 bits.
inline constexpr size_t kMaxInputFileSize = static_cast<size_t>(hbd::MaxDataSize);

/// The bytes of the regular file APath, AWhat naming it in messages ("payment order"). A folder,
/// a device, a FIFO or a socket is refused without waiting on it, a file of more than
/// kMaxInputFileSize bytes before any of it is read; a missing file gives no bytes when
/// AMissingIsEmpty. Raises std::runtime_error "cannot read the AWhat APath: <reason>".
Blob ReadInputFile(const std::string& APath, const std::string& AWhat, bool AMissingIsEmpty = false);
/// The regular file APath mapped for reading (its bytes read where the system caches them, with no
/// copy), refused and failing as ReadInputFile (a missing file is never empty here).
std::unique_ptr<os::TMappedFile> MapInputFile(const std::string& APath, const std::string& AWhat);
/// Raises as ReadInputFile would when APath cannot be read, without reading it.
void CheckInputFile(const std::string& APath, const std::string& AWhat);
/// The bytes of the properties file; empty when the file does not exist. Raises std::runtime_error
/// when it exists but cannot be read (also when it is a folder or no regular file).
Blob ReadBlobFile(const std::string& APath);
/// Writes the blob to APath under a temporary name and renames it into place. Raises
/// std::runtime_error.
void WriteBlobFile(const std::string& APath, const Blob& ABlob);
/// The same for ASize bytes at AData, written from where they are (no copy is made).
void WriteBlobFile(const std::string& APath, const uint8_t* AData, size_t ASize);

/// The fingerprints of a properties file as a run of the driver found it: of its bytes, and of each
/// of its entries but a run's messages (WithoutRunMessages). They stand in for the blob while the
/// driver works (a large blob is not held twice) and let SaveRunBlob tell what the run changed.
struct BlobPrints {
  uint64_t Whole = 0;
  /// Each entry's name and the fingerprint of its whole record (type, value, entries below it).
  std::vector<std::pair<std::u16string, uint64_t>> Entries;
};

/// The fingerprints of ABlob. Raises std::runtime_error for bytes that are not a parameter list.
BlobPrints PrintsOf(const Blob& ABlob);

/// Runs AChange, which reads, changes and writes the properties file APath, under an exclusive lock
/// on "APath.lock" beside it (made for the while and deleted again), so that another mirvane doing
/// the same waits and neither loses the other's change. Raises std::runtime_error "cannot lock APath: <reason>" when the lock cannot be
/// taken, and what AChange raises.
void WithPropsLocked(const std::string& APath, const std::function<void()>& AChange);

/// Saves AAfter, the properties a run of the driver ends with, to APath (under WithPropsLocked),
/// the run having started from the file whose prints are ABefore. When the file still holds the
/// bytes the run started from, AAfter is written as it is (the file is left alone where those are
/// AAfter's bytes already). When another run changed the file meanwhile, only what this run changed
/// is applied to what the file now holds: entries it added or changed (its messages among them)
/// replace those of the same name, entries it removed go, every other entry keeps the other run's
/// value. Raises std::runtime_error as WriteBlobFile, and when the
/// file now holds no parameter list (nothing is written then).
void SaveRunBlob(const std::string& APath, const BlobPrints& ABefore, const Blob& AAfter);

/// One entry of the list: name, type name and value as text (UTF-8).
struct PropertyText {
  std::string Name;
  std::string Type;
  std::string Value;
};

/// The entries of the blob in order. Raises std::runtime_error for bytes that are not a parameter
/// list.
std::vector<PropertyText> ListProperties(const Blob& ABlob);

/// Raises std::runtime_error naming APath when ABlob is not a parameter list (an empty blob is
/// one: no properties yet).
void CheckBlob(const Blob& ABlob, const std::string& APath);

/// The text of the entry AName of ABlob as the driver finds it (the first of that name, ASCII case
/// ignored); empty when there is none or it has no text. Raises std::runtime_error for bytes that
/// are not a parameter list.
std::string StoredText(const Blob& ABlob, const std::string& AName);

/// The driver's settings with the values the driver uses while they are absent, in the order the
/// driver's settings list them.
std::vector<PropertyText> DefaultProperties();

/// Raises std::invalid_argument, naming the rule, unless AValue, trimmed as the driver takes it, is
/// a prefix the driver can name a payment file with; AName names the setting or option given.
void CheckFileNaming(const std::string& AName, const std::string& AValue);
/// True when the driver knows the setting AName (ASCII case ignored).
bool IsKnownSetting(const std::string& AName);
/// The names of the driver's settings, separated by ", ".
std::string KnownSettingNames();

/// The blob with the entry AName set to AValue: an existing entry keeps its type and takes the text
/// converted to it; a new entry gets the type the driver's settings use for that name (text for
/// names it does not know). Raises std::invalid_argument when the value does not fit the type,
/// std::runtime_error for bytes that are not a parameter list.
Blob SetProperty(const Blob& ABlob, const std::string& AName, const std::string& AValue);

/// The blob without the entries named AName (ASCII case ignored); ARemoved tells whether there was
/// one. Raises std::runtime_error for bytes that are not a parameter list.
Blob UnsetProperty(const Blob& ABlob, const std::string& AName, bool& ARemoved);

/// The encodings of the settings ImportEncoding, ExportEncoding and SEPAOrderEncoding by their
/// numbers: "0 WINDOWS_1250 (code page 1250, the default), 1 UTF_8, ...".
std::string EncodingNumbers();
/// The name of the encoding numbered ANumber ("UTF_8"); empty for a number that is none.
std::string EncodingName(int ANumber);
/// True when the driver's setting AName holds the number of an encoding.
bool IsEncodingSetting(const std::string& AName);

/// Raises std::invalid_argument when the settings of ABlob do not go together, as the driver's
/// properties dialog refuses them, where AChanged (names of settings just set) names one of them:
/// StatementFileAfterProcess 1 (move) with no StatementFileMoveToDirectory. Raises
/// std::runtime_error for bytes that are not a parameter list.
void CheckSettingsTogether(const Blob& ABlob, const std::vector<std::string>& AChanged);

/// What a run without dialogs left in the blob: the messages (one per line), the result state
/// and, after a statement import, its account of the file.
struct RunMessages {
  std::string Messages;
  std::string ResultState;
  int RowCount = -1;      ///< payments imported; -1 when the run left no count
  int SkippedCount = -1;  ///< non-blank lines skipped; -1 when the run left no count
  std::string SkippedLines;  ///< the first skipped lines, "line N: reason", one per line
  std::string LogFile;       ///< the file of the driver's log; empty when it writes none
  /// What becomes of the statement file after a successful import, as the settings choose: 0 it
  /// stays, 1 it moves to StatementFileMoveToDirectory, 2 it is deleted.
  int StatementFileAfterProcess = 0;
  std::string StatementFileMoveToDirectory;
};

/// Reads "ErrorMessage_NV", "Result_State", the statement import's entries and the settings for the
/// statement file from the blob (empty, -1 or 0 when absent or unreadable).
RunMessages ReadRunMessages(const Blob& ABlob);
/// The blob without the entries a run leaves (its messages, result state and import account), so
/// that what a run reports is its own. An unreadable or empty blob is returned as it is (taken, not
/// copied).
Blob WithoutRunMessages(Blob ABlob);
/// The blob without its entries named AName (ASCII case ignored); returned as it is (taken, not
/// copied) when it has none or is no parameter list.
Blob WithoutEntries(Blob ABlob, const std::string& AName);
/// True when ABlob, a parameter list, holds an entry named AName (ASCII case ignored).
bool HasEntry(const Blob& ABlob, const std::string& AName);

}  // namespace mirvane
