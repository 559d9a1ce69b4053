// The statement document written into the host's file while its rows are read (extra property
// ReceivedDataFile: the rows go out as they are added and are not held) against the same statement's
// document held in memory and saved, through the driver object on the same statement file. The two
// must give the same answer and the same bytes; a statement that gives no document must leave no
// file, and no temporary file may stay behind. Any difference aborts.
// The first byte picks how the file is decoded (0: code page 1250 without settings, read in pieces;
// 1 to 6: ImportEncoding 0 to 5 under SupportEncoding), the rest is the statement file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>

#include "base/DateUtils.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "driver/VelloncourtBank.h"

namespace {

namespace fs = std::filesystem;

void Check(bool ok) {
  if (!ok) std::abort();
}

/// A folder of this process's own for the statement and the document, removed at exit.
struct TFolder {
  fs::path Path;
  TFolder() {
    Path = fs::temp_directory_path() / ("mirvane_statement_stream_" + std::to_string(std::random_device{}()));
    fs::create_directories(Path / "in");
  }
  ~TFolder() {
    std::error_code ignored;
    fs::remove_all(Path, ignored);
  }
};

const TFolder& Folder() {
  static const TFolder folder = [] {
    core::InitializeParamsUnit();  // the properties blob is a parameter stream
    vcl::SetNowProvider([] { return vcl::EncodeDate(2024, 3, 7) + 0.5; });
    return TFolder();
  }();
  return folder;
}

std::string ReadFile(const fs::path& APath) {
  std::ifstream in(APath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

vcl::String Text(const fs::path& APath) { return vcl::Utf8ToString(APath.string()); }

/// One receive of the statement file by a fresh driver object, with the settings the first byte
/// picks; the document goes into ADocument when it is named, else it is held. Returns the driver's
/// held bytes, or "raised" when the receive raised; ASize is its answer (the document's size or 0,
/// -1 when it raised), AMessages what it left in ErrorMessage_NV.
std::string Receive(uint8_t AChoice, const fs::path& AStatement, const fs::path& ADocument, vcl::Integer& ASize,
                    vcl::String& AMessages) {
  hbd::TQvVelloncourtBankHBDriver driver;
  core::TQvParameters params;
  params.NewFromDataType(core::dtString, u"ImportPath")->SetAsString(Text(AStatement.parent_path()));
  if (AChoice > 0) {
    params.NewFromDataType(core::dtBoolean, u"SupportEncoding")->SetAsBoolean(true);
    params.NewFromDataType(core::dtInteger, u"ImportEncoding")->SetAsInteger(AChoice - 1);
  }
  driver.SaveProperties(params);
  driver.SetExtraProperty(u"ImportFile", Text(AStatement).c_str());
  if (!ADocument.empty()) driver.SetExtraProperty(u"ReceivedDataFile", Text(ADocument).c_str());
  try {
    ASize = driver.ReceiveBankStatement();
  } catch (const std::exception&) {
    ASize = -1;
    return "raised";
  }
  core::TQvParameters after;
  driver.LoadProperties(after);
  AMessages = after.ParamAsString(u"ErrorMessage_NV", u"");
  vcl::TMemoryStream& held = driver.ReceivedDataStream();
  const auto* bytes = static_cast<const char*>(held.Memory());
  return std::string(bytes, bytes + held.Size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const fs::path& folder = Folder().Path;
  const uint8_t choice = data[0] % 7;
  const fs::path statement = folder / "in" / "statement.TXT";
  const fs::path document = folder / "statement.xml";
  std::ofstream(statement, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
  fs::remove(document);

  vcl::Integer heldSize = 0, writtenSize = 0;
  vcl::String heldMessages, writtenMessages;
  const std::string held = Receive(choice, statement, fs::path(), heldSize, heldMessages);
  const std::string heldAgain = Receive(choice, statement, document, writtenSize, writtenMessages);
  // A full file system fails the written document where the held one was made: the machine's fault,
  // not a difference of the two ways (the driver reports it and leaves no file, checked below).
  const bool full = writtenSize == 0 && writtenMessages.find(u"No space left on device") != vcl::String::npos;
  Check(writtenSize == heldSize || full);
  if (heldSize > 0 && !full) {
    Check(held.size() == static_cast<size_t>(heldSize));
    Check(heldAgain.empty());  // nothing is held beside the file
    Check(ReadFile(document) == held);
  } else {
    Check(!fs::exists(document));
  }
  // No other file is left behind (a temporary one of a write that failed or was dropped).
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    Check(entry.path().filename() == "in" || entry.path() == document);
  return 0;
}
