// mirvane: the host program of the home-banking driver. It loads the driver module, keeps the
// driver's properties blob in a file and runs the main job through the module's exports only:
// a payment order (XML) becomes the bank's payment file, a statement file becomes the statement
// document. Run `mirvane --help` for the commands, options and exit codes.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DriverHost.h"
#include "Props.h"
#include "base/Exceptions.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/Params.h"
#include "os/FileSys.h"
#include "os/Process.h"
#include "os/system/SysReplacingFile.h"

namespace {

namespace fs = std::filesystem;

enum ExitCode : int {
  kDone = 0,
  kDriverFailed = 1,
  kUsage = 2,
  kModule = 3,
  kFile = 4,
};

const char kHelp[] =
    "Usage: mirvane [OPTIONS] COMMAND [ARGUMENTS]\n"
    "\n"
    "The host program of the home-banking driver: it loads the driver module, hands it the\n"
    "properties kept in a file and drives it through the module's exported functions only.\n"
    "\n"
    "Commands:\n"
    "  send ORDER.xml          write the bank's payment file (.EIB) for a payment-order document\n"
    "                          into the folder of the property ExportPath (which must be set)\n"
    "  receive STATEMENT.TXT   read a statement file and write the statement document (XML,\n"
    "                          UTF-16LE unless --utf8); the file may lie in any folder, but the\n"
    "                          property ImportPath must name an existing folder (the driver checks\n"
    "                          it and runs RunBeforeImport there); prints how many payments were\n"
    "                          imported, which lines were skipped and where the driver's log is;\n"
    "                          then keeps, moves or deletes the statement file as the property\n"
    "                          StatementFileAfterProcess chooses (0, 1 or 2) and says so (one\n"
    "                          whose every line was skipped is not deleted)\n"
    "  props show              list the driver's settings: name, type and value, an encoding's\n"
    "                          number with its name (without a properties file, the driver's\n"
    "                          defaults); with --all also the entries the driver keeps for itself\n"
    "                          and names it does not know\n"
    "  props set KEY=VALUE...  change or add properties, e.g. ExportPath=/srv/bank/out; a name the\n"
    "                          driver does not know is refused unless --force, and so is a value\n"
    "                          the driver cannot use (the message says what it takes): the\n"
    "                          encodings ImportEncoding, ExportEncoding and SEPAOrderEncoding take\n"
    "                          0 WINDOWS_1250 (code page 1250, the default), 1 UTF_8, 2 ISO_8859_2,\n"
    "                          3 CP_852, 4 CP_895 or 5 UTF_16 (UTF-16LE), and ImportEncoding and\n"
    "                          ExportEncoding count only with SupportEncoding=A; SEPACheckEncoding\n"
    "                          takes only A (present, it has the payment files written in UTF_8\n"
    "                          unless SEPAOrderEncoding, or ExportEncoding with SupportEncoding=A,\n"
    "                          chooses another);\n"
    "                          RunAfterExport and RunBeforeImport take no quote left open\n"
    "  props unset NAME...     remove entries (any ASCII case; NAME= is taken as NAME), e.g.\n"
    "                          props unset SEPACheckEncoding; the driver then uses the setting's\n"
    "                          default\n"
    "  props edit              open the driver's properties dialog; OK writes what was chosen to\n"
    "                          the properties file and names the settings changed, Storno\n"
    "                          changes nothing (exit code 1; needs a display)\n"
    "  info                    the driver's name, identifier and fixed numbers\n"
    "  help                    this text (also -h, --help)\n"
    "  version                 the version of mirvane (also --version)\n"
    "\n"
    "Options:\n"
    "  -m, --module PATH       the driver module (default: $MIRVANE_DRIVER_MODULE, else\n"
    "                          libVelloncourtBank.so beside mirvane or in ../lib, else the one of\n"
    "                          the build)\n"
    "  -p, --props FILE        the properties file (default: $MIRVANE_PROPS, else ./mirvane.props);\n"
    "                          a missing file means no properties yet; a symbolic link is\n"
    "                          followed, and the file it leads to is changed\n"
    "  -x, --extra NAME=VALUE  hand the driver an extra property (repeatable; the last value given\n"
    "                          for a name counts), e.g. -x FileNaming=0001\n"
    "      --file-naming TEXT  the prefix of the payment file's name (extra property FileNaming;\n"
    "                          letters, digits, \"-\" and \"_\", the first a letter or a digit)\n"
    "      --foreign           write foreign payments (extra property ForeignOrLocal=Z)\n"
    "      --domestic          write domestic payments (extra property ForeignOrLocal=T, the default)\n"
    "                          (these three not with --visual: its dialogs ask)\n"
    "  -o, --out FILE          receive: the statement document's file (default: the statement's\n"
    "                          name with the extension .xml, in the current folder)\n"
    "      --utf8              receive: write the statement document as UTF-8 instead of UTF-16LE\n"
    "      --force             props set: take names the driver does not know, as text\n"
    "      --all               props show: list every entry of the properties file\n"
    "      --visual            run the driver with its dialogs (extra property RunVisual=A): send\n"
    "                          asks for the file's prefix and for domestic or foreign payments and\n"
    "                          tells the result in a message box (and here, as without dialogs);\n"
    "                          receive takes no statement file\n"
    "                          and lets you pick one of the folder ImportPath in a dialog (the\n"
    "                          document is named after it unless --out). Needs a display (DISPLAY,\n"
    "                          WAYLAND_DISPLAY or QT_QPA_PLATFORM); without one the driver does\n"
    "                          nothing and says why (exit code 1)\n"
    "  -h, --help              this text\n"
    "      --version           the version of mirvane\n"
    "\n"
    "Without --visual the driver runs without dialogs: its messages are printed. The properties it\n"
    "stores (the chosen statement file, its messages) are written back to the properties file. Before\n"
    "the driver runs, mirvane checks that it can read its input and write its output and the\n"
    "properties file (the folder and the name of each); when it cannot, nothing is changed.\n"
    "RunAfterExport and RunBeforeImport are split into words as a shell quotes them ('...', \"...\",\n"
    "backslash) and run without a shell; %1 to %5 are filled inside single words.\n"
    "\n"
    "Exit codes:\n"
    "  0  done\n"
    "  1  the driver did not do the job (its messages say why), also when a dialog of props edit,\n"
    "     --visual send or --visual receive was left with Storno; a line says what was saved\n"
    "  2  wrong usage (also an unknown property name or a value that does not fit)\n"
    "  3  the driver module cannot be loaded or lacks an export\n"
    "  4  a file cannot be read or written, or the properties file is damaged (order, statement,\n"
    "     properties, output, the folder of ExportPath); after a job that was done, the message\n"
    "     says what was written\n";

struct Options {
  std::string Module;
  std::string Props;
  std::string Out;
  bool Utf8 = false;
  bool Force = false;
  bool Visual = false;
  bool All = false;
  std::vector<std::pair<std::string, std::string>> Extras;
  std::vector<std::string> Arguments;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::pair<std::string, std::string> SplitAssignment(const std::string& AText, const char* AWhat) {
  const size_t eq = AText.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError(std::string(AWhat) + " must read NAME=VALUE: " + AText);
  return {AText.substr(0, eq), AText.substr(eq + 1)};
}

/// Raises UsageError when AText, given to mirvane as AWhat, is not UTF-8 text: mirvane and the
/// driver take names and values as UTF-8, and other bytes would reach them changed (a file that
/// exists would be missing, a setting would name another folder).
void CheckUtf8(const std::string& AText, const std::string& AWhat) {
  const size_t at = vcl::CheckUtf8(AText).Invalid;
  if (at == AText.size()) return;
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned>(static_cast<unsigned char>(AText[at])));
  throw UsageError(
      AWhat + " is not UTF-8 text (the byte " + byte + " at " + std::to_string(at + 1) +
      "), and mirvane takes names and values as UTF-8 only (rename the file, or give the value in "
      "UTF-8): " +
      AText);
}

Options ParseOptions(int argc, char** argv) {
  Options options;
  auto value = [&](int& i, const std::string& name) -> std::string {
    if (i + 1 >= argc) throw UsageError("the option " + name + " needs a value");
    // An empty value (a variable of a script left unset, say) is no value: read as the option not
    // given, it would have a default file written or the one $MIRVANE_PROPS names changed.
    if (argv[i + 1][0] == '\0') throw UsageError("the option " + name + " needs a value, not an empty text");
    return argv[++i];
  };
  bool onlyArguments = false;
  for (int i = 1; i < argc; ++i) CheckUtf8(argv[i], "the argument " + std::to_string(i));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (onlyArguments || arg.empty() || arg[0] != '-' || arg == "-") {
      options.Arguments.push_back(arg);
    } else if (arg == "--") {
      onlyArguments = true;
    } else if (arg == "-h" || arg == "--help") {
      options.Arguments.assign(1, "help");
      return options;
    } else if (arg == "-m" || arg == "--module") {
      options.Module = value(i, arg);
    } else if (arg == "-p" || arg == "--props") {
      options.Props = value(i, arg);
    } else if (arg == "-o" || arg == "--out") {
      options.Out = value(i, arg);
    } else if (arg == "-x" || arg == "--extra") {
      options.Extras.push_back(SplitAssignment(value(i, arg), "an extra property"));
    } else if (arg == "--file-naming") {
      options.Extras.emplace_back("FileNaming", value(i, arg));
    } else if (arg == "--foreign") {
      options.Extras.emplace_back("ForeignOrLocal", "Z");
    } else if (arg == "--domestic") {
      options.Extras.emplace_back("ForeignOrLocal", "T");
    } else if (arg == "--utf8") {
      options.Utf8 = true;
    } else if (arg == "--all") {
      options.All = true;
    } else if (arg == "--version") {
      options.Arguments.assign(1, "version");
      return options;
    } else if (arg == "--force") {
      options.Force = true;
    } else if (arg == "--visual") {
      options.Visual = true;
      options.Extras.emplace_back("RunVisual", "A");
    } else {
      throw UsageError("unknown option " + arg);
    }
  }
  // The extra properties mirvane hands the driver itself follow its options and arguments: given
  // beside them they would lead the driver elsewhere (a document file of the user's own, say, could
  // be the statement picked in a visual receive, which the document would replace).
  const struct {
    const char16_t* Name;
    const char* GivenBy;
  } ownExtras[] = {
      {u"ReceivedDataFile", "--out (receive)"},
      {u"ReceivedDataEncoding", "--utf8 (receive)"},
      {u"ImportFile", "the statement file given to receive, or picked in its dialog with --visual"}};
  for (const auto& extra : options.Extras)
    for (const auto& own : ownExtras)
      if (vcl::SameText(vcl::Utf8ToString(extra.first), own.Name))
        throw UsageError("mirvane gives the driver the extra property " + extra.first + " itself, from " +
                         own.GivenBy + "; it is not taken with -x");
  // The driver runs with its dialogs when the last RunVisual given is "A", whether --visual or -x
  // gave it: the run is readied and read as the driver runs it.
  for (auto extra = options.Extras.rbegin(); extra != options.Extras.rend(); ++extra)
    if (vcl::SameText(vcl::Utf8ToString(extra->first), u"RunVisual")) {
      options.Visual = extra->second == "A";
      break;
    }
  return options;
}

std::string Getenv(const char* AName) {
  const char* value = std::getenv(AName);
  return value != nullptr ? value : "";
}

bool Exists(const std::string& APath) { return access(APath.c_str(), F_OK) == 0; }

std::string ExecutableFolder() {
  std::string path(4096, '\0');
  const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0) return {};
  path.resize(static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string ModulePath(const Options& AOptions) {
  if (!AOptions.Module.empty()) return AOptions.Module;
  if (std::string env = Getenv("MIRVANE_DRIVER_MODULE"); !env.empty()) return env;
  const std::string folder = ExecutableFolder();
  if (std::string beside = folder + "/libVelloncourtBank.so"; Exists(beside)) return beside;
#ifdef MIRVANE_INSTALLED_MODULE_FOLDER
  // Installed: the program in bin/, the module in lib/ of the same prefix.
  if (std::string installed = folder + "/" MIRVANE_INSTALLED_MODULE_FOLDER "/libVelloncourtBank.so"; Exists(installed))
    return installed;
#endif
#ifdef MIRVANE_BUILT_MODULE
  return MIRVANE_BUILT_MODULE;
#else
  return "libVelloncourtBank.so";
#endif
}

/// The properties file, a link followed: the settings are changed in the file it leads to (one kept
/// for several users, say), not replaced by a file of their own in the link's place.
std::string PropsPath(const Options& AOptions) {
  if (!AOptions.Props.empty()) return os::sys::FollowLinks(AOptions.Props);
  if (std::string env = Getenv("MIRVANE_PROPS"); !env.empty()) {
    CheckUtf8(env, "MIRVANE_PROPS");
    return os::sys::FollowLinks(env);
  }
  return os::sys::FollowLinks("mirvane.props");
}

std::string AbsolutePath(const std::string& APath) {
  if (!APath.empty() && APath[0] == '/') return APath;
  std::string cwd(4096, '\0');
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return APath;
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  return cwd + "/" + APath;
}

std::u16string ToUtf16(const std::string& AText) { return vcl::Utf8ToString(AText); }

/// The folder of APath ("." for a bare name).
std::string FolderOf(const std::string& APath) {
  const size_t slash = APath.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : APath.substr(0, slash);
}

/// The name of APath in its folder (what follows the last "/").
std::string NameOf(const std::string& APath) {
  const size_t slash = APath.rfind('/');
  return slash == std::string::npos ? APath : APath.substr(slash + 1);
}

/// How much longer than an output's name the hidden temporary name is that the output is written
/// under first and then renamed from ("." + name + "." + 20 digits + ".tmp").
constexpr size_t kTemporaryNameExtra = 26;

/// Why no file named AName can be written into AFolder the way the outputs are written: under a
/// hidden temporary name beside it (kTemporaryNameExtra characters longer), then renamed. A probe of
/// that length is made and removed, so a name the file system cannot take is found here, before
/// anything is run. Empty when one can.
std::string FolderFault(const std::string& AFolder, const std::string& AName) {
  if (!os::FileSys::DirectoryExists(vcl::Utf8ToString(AFolder)))
    return os::FileSys::FileExists(vcl::Utf8ToString(AFolder)) ? AFolder + " is no folder"
                                                               : "the folder " + AFolder + " does not exist";
  std::string reason;
  // A probe under a name of its own; a name left behind by another run is passed over.
  for (int attempt = 0; attempt < 10; ++attempt) {
    // As long as the writers' temporary name (20 digits), but never taken for one of theirs (".chk").
    char digits[24];
    std::snprintf(digits, sizeof digits, "%010d%010d", static_cast<int>(getpid()), attempt);
    const vcl::String path = vcl::Utf8ToString(AFolder + "/." + AName + "." + digits + ".chk");
    try {
      if (!os::FileSys::CreateNewFile(path)) continue;
    } catch (const vcl::EOSError& e) {
      if (e.ErrorCode == ENAMETOOLONG)
        return "its name is too long for the folder's file system (" + std::to_string(AName.size()) +
               " bytes, " + std::to_string(AName.size() + kTemporaryNameExtra) +
               " for the temporary file it is written under first)";
      reason = " (" + vcl::StringToUtf8(e.Message()) + ")";
      break;
    }
    try {
      os::FileSys::DeleteFile(path);
    } catch (const vcl::Exception&) {
    }
    return {};
  }
  return "no file can be made in " + AFolder + reason;
}

/// Raises FileError, ACannot followed by the reason, unless a file named AName can be written into
/// AFolder the way the outputs are written (FolderFault).
void CheckFolderTakes(const std::string& AFolder, const std::string& AName, const std::string& ACannot) {
  if (const std::string fault = FolderFault(AFolder, AName); !fault.empty())
    throw FileError(ACannot + ": " + fault);
}

/// Raises FileError, ACannot followed by the reason, when APath is a file its user may not write:
/// made read-only to keep it. The outputs are written under another name and renamed over the
/// file, which its permissions would not stop.
void CheckNotReadOnly(const std::string& APath, const std::string& ACannot) {
  if (access(APath.c_str(), W_OK) == 0 || errno != EACCES) return;
  throw FileError(ACannot + ": it is read-only (its permissions do not let you write it) and would be replaced");
}

/// Raises FileError unless a file can be written to APath the way WriteBlobFile writes it: APath
/// is no folder, its folder exists and takes a file of its name (CheckFolderTakes), and an existing
/// file may be written (CheckNotReadOnly).
void CheckWritable(const std::string& APath, const char* AWhat) {
  const std::string cannot = std::string("cannot write the ") + AWhat + " " + APath;
  if (os::FileSys::DirectoryExists(vcl::Utf8ToString(APath))) throw FileError(cannot + ": it is a folder");
  CheckFolderTakes(FolderOf(APath), NameOf(APath), cannot);
  CheckNotReadOnly(APath, cannot);
}

/// Raises FileError unless the settings in ABlob name a folder for the payment file (ExportPath)
/// that exists and takes a new file.
void CheckExportFolder(const mirvane::Blob& ABlob) {
  // Trimmed, as the driver takes it.
  const std::string folder = vcl::StringToUtf8(vcl::Trim(vcl::Utf8ToString(mirvane::StoredText(ABlob, "ExportPath"))));
  if (folder.empty())
    throw FileError("no folder for the payment file is set: the property ExportPath is empty "
                    "(mirvane props set ExportPath=FOLDER)");
  CheckFolderTakes(folder, "0000010101.EIB", "cannot write the payment file into the folder of ExportPath");
}

/// Raises FileError when APath exists and is no regular file (a symbolic link, a FIFO, a device, a
/// socket): the document replaces its output file whole, which would put a regular file in the
/// place of the link or the FIFO. A folder is CheckWritable's.
void CheckOutputIsRegular(const std::string& APath, const char* AWhat) {
  struct stat facts {};
  if (lstat(APath.c_str(), &facts) != 0 || S_ISREG(facts.st_mode) || S_ISDIR(facts.st_mode)) return;
  const char* kind = S_ISLNK(facts.st_mode) ? "a symbolic link" : S_ISFIFO(facts.st_mode) ? "a FIFO" : "a device or a socket";
  throw FileError(std::string("cannot write the ") + AWhat + " " + APath + ": it is " + kind +
                  ", not a regular file, and would be replaced by one");
}

/// True when APath and AOther name one file: the same file where both exist (through a hard link or
/// a link to its folder too), else the same path once made absolute and plain.
bool SameFile(const std::string& APath, const std::string& AOther) {
  std::error_code failed;
  if (fs::equivalent(APath, AOther, failed)) return true;
  const fs::path path = fs::weakly_canonical(AbsolutePath(APath), failed);
  if (failed) return false;
  const fs::path other = fs::weakly_canonical(AbsolutePath(AOther), failed);
  return !failed && path == other;
}

/// Raises FileError when the statement document's file AOut is a file the receive reads or keeps:
/// the statement file AStatement (empty while it is not known) or the properties file APropsPath.
/// The document would take its place: the bank's statement or the settings would be lost.
void CheckOutputIsNoInput(const std::string& AOut, const std::string& AStatement,
                          const std::string& APropsPath) {
  const auto refuse = [&](const char* AIt) {
    throw FileError("cannot write the statement document " + AOut + ": it is " + AIt +
                    ", which the document would replace");
  };
  if (!AStatement.empty() && SameFile(AOut, AStatement)) refuse("the statement file read");
  if (SameFile(AOut, APropsPath)) refuse("the properties file");
}

/// The driver's messages of a run, each on its own line, without a line end after the last.
std::string MessageLines(const mirvane::RunMessages& AMessages) {
  std::string text;
  for (char c : AMessages.Messages)
    if (c != '\r') text += c;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

/// The driver's messages of a run, each on its own line.
void PrintMessages(const mirvane::RunMessages& AMessages, std::ostream& AOut) {
  if (const std::string text = MessageLines(AMessages); !text.empty()) AOut << text << '\n';
}

/// The driver's settings whose value AAfter holds anew against ABefore (changed or added, a setting
/// ABefore lacks counting with its default value, or empty), by name, separated by ", ". Empty when
/// none.
std::string ChangedSettings(const mirvane::Blob& ABefore, const mirvane::Blob& AAfter) {
  std::vector<mirvane::PropertyText> before = mirvane::ListProperties(mirvane::WithoutRunMessages(ABefore));
  for (const mirvane::PropertyText& d : mirvane::DefaultProperties())
    before.push_back(d);  // after the stored ones
  std::string changed;
  for (const mirvane::PropertyText& p : mirvane::ListProperties(mirvane::WithoutRunMessages(AAfter))) {
    if (!mirvane::IsKnownSetting(p.Name)) continue;
    const auto was = std::find_if(before.begin(), before.end(),
                                  [&](const mirvane::PropertyText& b) { return b.Name == p.Name; });
    if (was != before.end() ? was->Value == p.Value : p.Value.empty()) continue;
    changed += (changed.empty() ? "" : ", ") + p.Name;
  }
  return changed;
}

/// The line after a run that did not make what it is for (Storno in a dialog of a visual run, or a
/// failure): what of it was saved to the properties file, that is the settings the driver changed
/// (AChangedSettings, from ChangedSettings), or that only what it keeps for itself was (its
/// messages, the statement file chosen, its dialogs' layout: AOwnSaved), or that nothing was (and
/// that there is no properties file, where there was none).
void PrintNothingMade(const std::string& ANotMade, const std::string& AChangedSettings,
                      const std::string& APropsPath, bool AOwnSaved) {
  std::cerr << "mirvane: " << ANotMade << "; ";
  if (!AChangedSettings.empty())
    std::cerr << "saved the settings the driver changed to " << APropsPath << ": " << AChangedSettings;
  else if (AOwnSaved)
    std::cerr << "only what the driver keeps for itself was saved to " << APropsPath
              << ", its settings stay as they were";
  else if (!Exists(APropsPath))
    std::cerr << "nothing was saved, there is still no properties file " << APropsPath;
  else
    std::cerr << "nothing was saved, the properties in " << APropsPath << " stay as they were";
  std::cerr << '\n';
}

/// The properties file of the run whose driver's dialogs are open; empty while none is.
std::string gDialogRunProps;

/// At the process's end: a run whose dialogs were still open did not come back from the driver.
/// The window system ends the process there when it loses its display, and nothing after the
/// driver's call ran (the properties file was not written).
void TellDialogRunCutShort() {
  if (gDialogRunProps.empty()) return;
  std::cerr << "mirvane: the run ended while a dialog of the driver was open (the window system ends it when its "
               "display is lost); the properties in "
            << gDialogRunProps << " stay as they were\n";
}

/// Marks the scope in which the driver's dialogs may be open, for TellDialogRunCutShort.
class TDialogRun {
 public:
  explicit TDialogRun(const std::string& APropsPath) {
    static const bool told = std::atexit(&TellDialogRunCutShort) == 0;
    (void)told;
    gDialogRunProps = APropsPath;
  }
  ~TDialogRun() { gDialogRunProps.clear(); }
  TDialogRun(const TDialogRun&) = delete;
  TDialogRun& operator=(const TDialogRun&) = delete;
};

/// Loads the driver, hands it the stored blob (without an earlier run's messages) and the extra
/// properties and runs AJob. ACheckSettings (when given) looks at the stored blob first and raises
/// when the job cannot be done with its settings. When AJob succeeds, AFinish writes what the run
/// made. Then the run's messages are printed (they name what was made, or say why nothing was) and
/// the blob is written back. Nothing is written when the properties
/// file is damaged or cannot be written, or when ACheckSettings or AFinish (which gets the driver)
/// fails. When the blob cannot be saved after a successful run, the user is told that AMade() was
/// made all the same (exit code 4), so that the job is not run twice. ARun (when given) receives
/// what the run left in the blob. A run whose job was not done says so (ANotMade: what it did not
/// make); a visual one (Storno in its dialogs, or a failure told there) with the line of
/// PrintNothingMade. Returns the exit code.
template <class Job, class Finish, class Made>
int RunDriverJob(const Options& AOptions, const std::vector<std::pair<std::string, std::string>>& AExtras, Job AJob,
                 Finish AFinish, Made AMade, const std::string& ANotMade, mirvane::RunMessages* ARun = nullptr,
                 const std::function<void(const mirvane::Blob&)>& ACheckSettings = {}) {
  const std::string propsPath = PropsPath(AOptions);
  mirvane::Blob stored = mirvane::ReadBlobFile(propsPath);
  mirvane::CheckBlob(stored, propsPath);
  CheckWritable(propsPath, "properties file");
  if (ACheckSettings) ACheckSettings(stored);
  // What the run started from, to tell its changes from those another run saves meanwhile.
  const mirvane::BlobPrints prints = mirvane::PrintsOf(stored);
  mirvane::DriverHost driver(ModulePath(AOptions));
  {
    // The host's copy of the blob goes once the driver has its own: a large blob is not held
    // twice while the driver works.
    const mirvane::Blob initial = mirvane::WithoutRunMessages(std::move(stored));
    if (!driver.InitDriverProperties(initial))
      throw FileError("the driver does not accept the properties in " + propsPath);
  }
  for (const auto& [name, value] : AExtras) driver.SetExtraProperty(ToUtf16(name), ToUtf16(value));
  // A visual run keeps the blob it started with, to tell what its dialogs' run saved; a run without
  // dialogs does not hold a large blob twice while the driver works.
  const std::optional<mirvane::Blob> started = AOptions.Visual ? std::optional(driver.Properties()) : std::nullopt;
  bool done = false;
  {
    std::optional<TDialogRun> dialogs;
    if (AOptions.Visual) dialogs.emplace(propsPath);
    done = AJob(driver);
  }
  const mirvane::Blob after = driver.Properties();
  if (done) AFinish(driver);
  const mirvane::RunMessages messages = mirvane::ReadRunMessages(after);
  // A run that did its job but reports a failure of its own (a program run after it, say) says
  // so where failures go.
  PrintMessages(messages, done && messages.ResultState != "N" ? std::cout : std::cerr);
  if (ARun != nullptr) *ARun = messages;
  try {
    mirvane::SaveRunBlob(propsPath, prints, after);
  } catch (const std::exception& e) {
    if (!done) throw;
    std::cerr << "mirvane: " << e.what() << "\nmirvane: " << AMade()
              << " was written all the same; only the properties file was not updated\n";
    return kFile;
  }
  if (done) return kDone;
  if (started)
    PrintNothingMade(ANotMade, ChangedSettings(*started, after), propsPath, after != *started);
  else
    std::cerr << "mirvane: " << ANotMade << '\n';
  return kDriverFailed;
}

/// For a visual run: the window-system plugin beside the module is the one its dialogs use, unless
/// MIRVANE_WINDOW_PLUGIN names another.
void FindWindowPlugin(const Options& AOptions) {
  if (!Getenv("MIRVANE_WINDOW_PLUGIN").empty()) return;
  const std::string module = AbsolutePath(ModulePath(AOptions));
  const std::string plugin = FolderOf(module) + "/libMirvaneQtWindows.so";
  if (Exists(plugin)) setenv("MIRVANE_WINDOW_PLUGIN", plugin.c_str(), 1);
}

/// Raises UsageError with AWhy when a visual run is given an extra property named in ANames (ASCII
/// case ignored): its dialogs ask for what those give, and the driver reads them only without
/// dialogs, so the value would be passed over without a word.
void RefuseWhatTheDialogsAsk(const Options& AOptions, std::initializer_list<vcl::StringView> ANames,
                             const char* AWhy) {
  if (!AOptions.Visual) return;
  for (const auto& extra : AOptions.Extras)
    for (const vcl::StringView name : ANames)
      if (vcl::SameText(vcl::Utf8ToString(extra.first), name)) throw UsageError(AWhy);
}

int Send(const Options& AOptions) {
  if (AOptions.Arguments.size() != 2) throw UsageError("send takes one payment-order file");
  RefuseWhatTheDialogsAsk(
      AOptions, {u"FileNaming", u"ForeignOrLocal"},
      "send --visual asks for the payment file's prefix and the kind of payments in its dialogs: "
      "--file-naming, --foreign, --domestic and the extra properties FileNaming and "
      "ForeignOrLocal count only without --visual");
  // A prefix no payment file's name may start with is wrong usage, as props set refuses it: the
  // value that counts (the last of the name) is checked before the order is read.
  for (auto extra = AOptions.Extras.rbegin(); extra != AOptions.Extras.rend(); ++extra) {
    if (!vcl::SameText(vcl::Utf8ToString(extra->first), u"FileNaming")) continue;
    try {
      mirvane::CheckFileNaming(extra->first, extra->second);
    } catch (const std::invalid_argument& e) {
      throw UsageError(e.what());
    }
    break;
  }
  const std::string& path = AOptions.Arguments[1];
  // The driver reads the order where the system caches it: no copy of a large order is made.
  const auto order = mirvane::MapInputFile(path, "payment order");
  return RunDriverJob(
      AOptions, AOptions.Extras,
      [&](const mirvane::DriverHost& driver) {
        const bool done = driver.SendPaymentOrder(order->Data(), order->Size()) == 1;
        // Its bytes beyond the new end read as zero bytes, which no document holds: the driver
        // refused it.
        if (order->Cut())
          std::cerr << "mirvane: the payment order " << path << " was cut shorter while it was read\n";
        return done;
      },
      [](const mirvane::DriverHost&) {}, [] { return std::string("the payment file named above"); },
      "no payment file was written", nullptr, CheckExportFolder);
}

std::string DefaultStatementOut(const std::string& AStatement) {
  std::string name = NameOf(AStatement);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name + ".xml";
}

/// Writes the statement document of ASize bytes the driver made (in the encoding asked for), copied
/// by the driver straight into the file.
void WriteStatementDocument(const std::string& AOut, const mirvane::DriverHost& ADriver, size_t ASize) {
  const auto handOver = [&](void* ABuffer) {
    if (!ADriver.GetReceivedData(ABuffer, ASize))
      throw std::runtime_error("the driver did not hand over the statement document");
  };
  try {
    os::FileSys::WriteFileAtomicInPlace(vcl::Utf8ToString(AOut), ASize, handOver);
  } catch (const vcl::Exception& e) {
    throw FileError("cannot write " + AOut + ": " + vcl::StringToUtf8(e.Message()));
  }
}

/// The extra properties of a receive: the user's, then the encoding of the document (UTF-8 with
/// --utf8), which the driver writes as it makes the document.
std::vector<std::pair<std::string, std::string>> ReceiveExtras(const Options& AOptions) {
  auto extras = AOptions.Extras;
  extras.emplace_back("ReceivedDataEncoding", AOptions.Utf8 ? "UTF-8" : "UTF-16LE");
  return extras;
}

/// The configuration file the driver module AModule reads (QORVA.CFG beside it), its folder written
/// plainly: without "." and ".." and with its links resolved ("/usr/local/lib", not
/// "/usr/local/bin/../lib").
std::string ConfigurationFile(const std::string& AModule) {
  std::error_code failed;
  // Resolved as the system resolves the module's path: ".." after a link leads out of the link's
  // target, so the links go before the ".." (only where that fails is the path cut by its text).
  const fs::path folder = FolderOf(AbsolutePath(AModule));
  const fs::path plain = fs::weakly_canonical(folder, failed);
  return ((failed ? folder.lexically_normal() : plain) / "QORVA.CFG").string();
}

/// What the import did, as the driver left it in the properties.
void PrintImportSummary(const mirvane::RunMessages& ARun, const std::string& AStatement,
                        const std::string& AModule) {
  // A statement of only skipped lines is told by the driver's message above: the account follows.
  if (ARun.RowCount >= 0)
    std::cout << "Imported " << ARun.RowCount << (ARun.RowCount == 1 ? " payment" : " payments") << " from "
              << AStatement << ".\n";
  if (ARun.SkippedCount > 0) {
    std::cout << "Skipped " << ARun.SkippedCount << " non-blank " << (ARun.SkippedCount == 1 ? "line" : "lines")
              << ":\n";
    int shown = 0;
    std::string line;
    for (char c : ARun.SkippedLines + "\n") {
      if (c == '\r') continue;
      if (c != '\n') {
        line += c;
        continue;
      }
      if (!line.empty()) {
        std::cout << "  " << line << '\n';
        ++shown;
      }
      line.clear();
    }
    if (ARun.SkippedCount > shown)
      std::cout << "  ... and " << ARun.SkippedCount - shown << " more"
                << (ARun.LogFile.empty() ? "\n" : " (the driver's log names every one)\n");
  } else if (ARun.SkippedCount == 0) {
    std::cout << "Skipped no line.\n";
  }
  // The log is on; its file is made with its first entry, in a folder that must exist and take it.
  std::error_code failed;
  if (!ARun.LogFile.empty() && Exists(ARun.LogFile))
    std::cout << "Driver's log: " << ARun.LogFile << '\n';
  else if (const std::string folder = FolderOf(ARun.LogFile);
           !ARun.LogFile.empty() && !fs::exists(fs::symlink_status(folder, failed)))
    std::cout << "Driver's log: not written, its folder " << folder << " does not exist (LogsDirectory in "
              << ConfigurationFile(AModule) << ")\n";
  else if (const std::string fault =
               ARun.LogFile.empty() ? std::string() : FolderFault(folder, NameOf(ARun.LogFile));
           !fault.empty())
    std::cout << "Driver's log: not written: " << fault << " (LogsDirectory in " << ConfigurationFile(AModule)
              << ")\n";
  else if (!ARun.LogFile.empty())
    std::cout << "Driver's log: nothing written to " << ARun.LogFile << " in this run\n";
  else
    std::cout << "Driver's log: off, nothing written; it can be switched on in " << ConfigurationFile(AModule)
              << ", beside the driver module (sections [Client], [Server] and [Log.VelloncourtBank] with "
                 "Enabled=1 and Level=3; LogsDirectory=FOLDER in a section [Logs] names its folder, the "
                 "temporary folder without it)\n";
}

/// What a receive tells after the document AOut (ASize bytes) of the statement AStatement was
/// written: the import's summary and the document.
void PrintReceived(const mirvane::RunMessages& ARun, const std::string& AStatement, const std::string& AOut,
                   size_t ASize, const Options& AOptions) {
  PrintImportSummary(ARun, AStatement, ModulePath(AOptions));
  std::cout << "Statement document: " << AOut << " (" << ASize << " bytes, " << (AOptions.Utf8 ? "UTF-8" : "UTF-16LE")
            << ")\n";
}

/// Where the symbolic link APath leads, as an absolute path (one written relative to its folder is
/// made absolute); empty for any other file.
fs::path LinkTarget(const std::string& APath) {
  std::error_code failed;
  if (!fs::is_symlink(fs::symlink_status(APath, failed))) return {};
  const fs::path leads = fs::read_symlink(APath, failed);
  if (failed) return {};
  if (leads.is_absolute()) return leads;
  // Read from the link's folder as the system reads it: a ".." after a folder that is itself a link
  // goes up from where that link leads. So the folder is taken as the system finds it, and the
  // shorter form, with such steps taken away by their names, serves only where it names the same
  // file.
  const fs::path named = fs::path(AbsolutePath(APath)).parent_path();
  const fs::path folder = fs::canonical(named, failed);
  const fs::path whole = (failed ? named : folder) / leads;
  const fs::path shorter = whole.lexically_normal();
  return fs::equivalent(shorter, whole, failed) ? shorter : whole;
}

/// Does with the imported statement file AStatement what the settings of the run choose
/// (StatementFileAfterProcess: 0 keep, 1 move to StatementFileMoveToDirectory, 2 delete) and says
/// so; a statement of which no payment was imported (every line skipped) is never deleted. The document is written already: a file that cannot be moved or deleted stays where it is
/// and the user is told why (exit code 4; 2 for a setting that is none of the three).
int DisposeOfStatement(const mirvane::RunMessages& ARun, const std::string& AStatement) {
  const std::string stays = "mirvane: the statement file " + AStatement + " stays where it is: ";
  switch (ARun.StatementFileAfterProcess) {
    case 0:
      return kDone;
    case 1: {
      const std::string& folder = ARun.StatementFileMoveToDirectory;
      if (folder.empty()) {
        std::cerr << stays << "StatementFileAfterProcess is 1 (move) but StatementFileMoveToDirectory names no folder "
                  << "(mirvane props set StatementFileMoveToDirectory=FOLDER)\n";
        return kFile;
      }
      const std::string target = folder + (folder.back() == '/' ? "" : "/") + NameOf(AStatement);
      try {
        if (!os::FileSys::DirectoryExists(vcl::Utf8ToString(folder)))
          throw std::runtime_error("the folder " + folder + " (StatementFileMoveToDirectory) does not exist");
        // A statement in that folder already (the folder written another way) is where it is to be.
        if (std::error_code failed; fs::equivalent(FolderOf(AStatement), folder, failed)) {
          std::cout << "Statement file " << AStatement << " stays: it is in " << folder
                    << " (StatementFileMoveToDirectory) already.\n";
          return kDone;
        }
        // An earlier statement of the same name in the folder is never replaced.
        if (const fs::path leads = LinkTarget(AStatement); !leads.empty()) {
          // A link is written anew there, leading to the same file, and then goes from where it was:
          // one written relative to its folder would lead elsewhere from the new one, and no link can
          // be renamed onto another file system.
          std::error_code failed;
          fs::create_symlink(leads, target, failed);
          if (failed) throw std::runtime_error("it cannot be moved to " + target + ": " + failed.message());
          os::FileSys::DeleteFile(vcl::Utf8ToString(AStatement));
        } else {
          os::FileSys::RenameFile(vcl::Utf8ToString(AStatement), vcl::Utf8ToString(target), false);
        }
      } catch (const vcl::Exception& e) {
        std::cerr << stays << "it cannot be moved to " << target << ": " << vcl::StringToUtf8(e.Message()) << '\n';
        return kFile;
      } catch (const std::exception& e) {
        std::cerr << stays << e.what() << '\n';
        return kFile;
      }
      std::cout << "Statement file moved to " << target << ".\n";
      return kDone;
    }
    case 2:
      // Nothing of a statement whose every line was skipped is in the document: it is kept.
      if (ARun.RowCount == 0 && ARun.SkippedCount > 0) {
        std::cerr << stays << "no payment of it was imported, so it is not deleted\n";
        return kDone;
      }
      try {
        os::FileSys::DeleteFile(vcl::Utf8ToString(AStatement));
      } catch (const vcl::Exception& e) {
        std::cerr << stays << "it cannot be deleted: " << vcl::StringToUtf8(e.Message()) << '\n';
        return kFile;
      }
      std::cout << "Statement file " << AStatement << " deleted.\n";
      return kDone;
    default:
      std::cerr << stays << "StatementFileAfterProcess is " << ARun.StatementFileAfterProcess
                << ", none of 0 (keep), 1 (move) and 2 (delete)\n";
      return kUsage;
  }
}

/// receive --visual: the driver lets the user pick the statement in its dialog; the document is
/// named after the chosen file unless --out names it.
int ReceiveVisually(const Options& AOptions) {
  if (AOptions.Arguments.size() != 1)
    throw UsageError("receive --visual takes no statement file: the driver lets you pick one of ImportPath");
  // Where the document will go is known only once the file is chosen; its folder is checked now.
  CheckWritable(AOptions.Out.empty() ? "statement.xml" : AOptions.Out, "statement document");
  if (!AOptions.Out.empty()) {
    CheckOutputIsRegular(AOptions.Out, "statement document");
    CheckOutputIsNoInput(AOptions.Out, std::string(), PropsPath(AOptions));
  }
  size_t documentSize = 0;
  std::string out = AOptions.Out;
  std::string chosen;
  mirvane::RunMessages run;
  const int code = RunDriverJob(
      AOptions, ReceiveExtras(AOptions),
      [&](const mirvane::DriverHost& driver) {
        documentSize = driver.ReceiveBankStatement();
        const bool done = documentSize > 0;
        if (done) chosen = mirvane::StoredText(driver.Properties(), "StatementFileName");
        if (done && out.empty()) out = DefaultStatementOut(chosen);
        return done;
      },
      [&](const mirvane::DriverHost& ADriver) {
        CheckOutputIsRegular(out, "statement document");  // the chosen file's name may be taken
        CheckOutputIsNoInput(out, chosen, PropsPath(AOptions));
        WriteStatementDocument(out, ADriver, documentSize);
      },
      [&] { return "the statement document " + out; }, "no statement document was made", &run);
  if (code != kDone) return code;
  PrintReceived(run, chosen, out, documentSize, AOptions);
  return DisposeOfStatement(run, chosen);
}

/// True when the statement file AStatement is missing (no file, no link of that name) and the
/// properties in APropsPath name a program to run before an import (RunBeforeImport), which may
/// bring it.
bool MayBeFetched(const std::string& AStatement, const std::string& APropsPath) {
  struct stat facts {};
  if (lstat(AStatement.c_str(), &facts) == 0 || errno != ENOENT) return false;
  try {
    const mirvane::Blob stored = mirvane::ReadBlobFile(APropsPath);
    return !vcl::Trim(vcl::Utf8ToString(mirvane::StoredText(stored, "RunBeforeImport"))).empty();
  } catch (const std::exception&) {
    return false;  // a properties file that cannot be read is told by the run
  }
}

int Receive(const Options& AOptions) {
  if (AOptions.Visual) return ReceiveVisually(AOptions);
  if (AOptions.Arguments.size() != 2) throw UsageError("receive takes one statement file");
  const std::string statement = AOptions.Arguments[1];
  const std::string out = AOptions.Out.empty() ? DefaultStatementOut(statement) : AOptions.Out;
  // The driver reads the statement itself; what mirvane can tell before is told here, in its own
  // terms (exit code 4, as for a payment order that cannot be read). A statement that is not there
  // yet may be fetched by the program the driver runs before the import: the driver looks for it
  // after that program and says so when it is still missing.
  if (!MayBeFetched(statement, PropsPath(AOptions))) mirvane::CheckInputFile(statement, "statement file");
  CheckWritable(out, "statement document");
  CheckOutputIsRegular(out, "statement document");
  CheckOutputIsNoInput(out, statement, PropsPath(AOptions));
  // The statement file goes to the driver as the extra property ImportFile, after the user's
  // options: the last value of a name counts, so the driver reads the file checked above.
  auto extras = ReceiveExtras(AOptions);
  extras.emplace_back("ImportFile", AbsolutePath(statement));
  // The driver writes the document into its file itself, in pieces as it makes them, and replaces
  // the file only once the document is complete: neither process holds the document whole.
  extras.emplace_back("ReceivedDataFile", AbsolutePath(out));
  size_t documentSize = 0;
  mirvane::RunMessages run;
  const int code = RunDriverJob(
      AOptions, extras,
      [&](const mirvane::DriverHost& driver) {
        documentSize = driver.ReceiveBankStatement();
        return documentSize > 0;
      },
      [](const mirvane::DriverHost&) {},
      [&] { return "the statement document " + out; }, "no statement document was made", &run);
  if (code == kDriverFailed && run.Messages.find("(vlastnost ImportPath)") != std::string::npos)
    std::cerr << "mirvane: the folder of the statements is set with: mirvane props set ImportPath=FOLDER\n";
  if (code != kDone) return code;
  PrintReceived(run, AbsolutePath(statement), out, documentSize, AOptions);
  return DisposeOfStatement(run, AbsolutePath(statement));
}

/// The entry the driver's properties dialog writes on OK for itself (the settings of its code-list
/// edits), with no setting in it.
constexpr char kDialogOwnEntry[] = "RollComboEdits";

/// props edit: the driver's dialog edits the stored properties; OK writes them and says which
/// settings changed, Storno leaves the file as it was and ends with kDriverFailed, as Storno in the
/// dialogs of a visual send or receive does.
int EditProps(const Options& AOptions) {
  FindWindowPlugin(AOptions);
  const std::string propsPath = PropsPath(AOptions);
  mirvane::Blob stored = mirvane::ReadBlobFile(propsPath);
  mirvane::CheckBlob(stored, propsPath);
  CheckWritable(propsPath, "properties file");
  // What the dialog started from, to tell its changes from those another run saves meanwhile.
  const mirvane::BlobPrints prints = mirvane::PrintsOf(stored);
  mirvane::DriverHost driver(ModulePath(AOptions));
  // OK keeps every entry the dialog does not show and writes the dialog's own entry afresh, whatever
  // the user changed: handed over without it, the blob comes back with it on OK only.
  if (!driver.InitDriverProperties(
          mirvane::WithoutEntries(mirvane::WithoutRunMessages(std::move(stored)), kDialogOwnEntry)))
    throw FileError("the driver does not accept the properties in " + propsPath);
  const mirvane::Blob before = driver.Properties();
  bool shown = false;
  {
    const TDialogRun dialog(propsPath);
    shown = driver.EditProperties();
  }
  if (!shown) {
    // The driver says why in its messages, on lines of their own; the properties file stays as it was.
    PrintMessages(mirvane::ReadRunMessages(driver.Properties()), std::cerr);
    std::cerr << "mirvane: the properties dialog could not be shown\n";
    return kDriverFailed;
  }
  const mirvane::Blob after = driver.Properties();
  if (!mirvane::HasEntry(after, kDialogOwnEntry)) {
    PrintNothingMade("the properties dialog was left with Storno", std::string(), propsPath, false);
    return kDriverFailed;
  }
  mirvane::SaveRunBlob(propsPath, prints, after);
  const std::string saved = ChangedSettings(before, after);
  std::cout << "Saved the properties to " << propsPath << ": "
            << (saved.empty() ? std::string("no setting changed") : "changed " + saved) << '\n';
  return kDone;
}

int Props(const Options& AOptions) {
  if (AOptions.Arguments.size() < 2) throw UsageError("props needs show, set, unset or edit");
  const std::string propsPath = PropsPath(AOptions);
  const std::string& action = AOptions.Arguments[1];
  if (action == "show") {
    if (AOptions.Arguments.size() != 2) throw UsageError("props show takes no arguments");
    const mirvane::Blob blob = mirvane::ReadBlobFile(propsPath);
    mirvane::CheckBlob(blob, propsPath);
    std::vector<mirvane::PropertyText> list;
    if (blob.empty() && !Exists(propsPath)) {
      std::cout << "No properties file " << propsPath << " yet; the driver's defaults (props set changes them):\n";
      list = mirvane::DefaultProperties();
    } else {
      list = mirvane::ListProperties(blob);
    }
    size_t others = 0;
    bool encodings = false;  // an encoding's number is shown
    for (const mirvane::PropertyText& p : list) {
      if (!AOptions.All && !mirvane::IsKnownSetting(p.Name)) {
        ++others;
        continue;
      }
      // A value of several lines (the driver's messages) goes on, indented, under its name.
      std::string value;
      for (char c : p.Value)
        if (c == '\n')
          value += "\n    ";
        else if (c != '\r')
          value += c;
      // An encoding's number with its name.
      if (mirvane::IsEncodingSetting(p.Name)) {
        encodings = true;
        if (vcl::Integer number = 0;
            vcl::TryStrToInt(vcl::Utf8ToString(p.Value), number) && !mirvane::EncodingName(number).empty())
          value += " (" + mirvane::EncodingName(number) + ")";
      }
      // Whatever its value, its presence changes the payment files' encoding.
      if (vcl::SameText(vcl::Utf8ToString(p.Name), u"SEPACheckEncoding"))
        value +=
            " (present: the payment files are written in SEPAOrderEncoding when it is set, else in "
            "ExportEncoding when it is set with SupportEncoding=A, else in UTF_8)";
      std::cout << p.Name << " (" << p.Type << ") = " << value << '\n';
    }
    if (encodings)
      std::cout << "(encodings by number: " << mirvane::EncodingNumbers()
                << "; ImportEncoding and ExportEncoding count only with SupportEncoding=A)\n";
    if (others > 0)
      std::cout << "(" << others << (others == 1 ? " more entry that is" : " more entries that are")
                << " not a setting: the driver's own or unknown; props show --all lists them)\n";
    return kDone;
  }
  if (action == "set") {
    if (AOptions.Arguments.size() < 3) throw UsageError("props set needs KEY=VALUE");
    // Read, changed and written under the lock: a run saving meanwhile waits, and neither change is lost.
    mirvane::WithPropsLocked(propsPath, [&] {
      mirvane::Blob blob = mirvane::ReadBlobFile(propsPath);
      mirvane::CheckBlob(blob, propsPath);
      std::vector<std::string> changed;
      for (size_t i = 2; i < AOptions.Arguments.size(); ++i) {
        const auto [name, value] = SplitAssignment(AOptions.Arguments[i], "a property");
        if (!AOptions.Force && !mirvane::IsKnownSetting(name))
          throw UsageError("the driver knows no property " + name + " (--force sets it all the same); it knows " +
                           mirvane::KnownSettingNames());
        blob = mirvane::SetProperty(blob, name, value);
        changed.push_back(name);
      }
      mirvane::CheckSettingsTogether(blob, changed);
      CheckNotReadOnly(propsPath, "cannot write the properties file " + propsPath);
      mirvane::WriteBlobFile(propsPath, blob);
    });
    return kDone;
  }
  if (action == "unset") {
    if (AOptions.Arguments.size() < 3) throw UsageError("props unset needs NAME");
    mirvane::WithPropsLocked(propsPath, [&] {
      mirvane::Blob blob = mirvane::ReadBlobFile(propsPath);
      mirvane::CheckBlob(blob, propsPath);
      std::vector<std::string> removed, absent;
      for (size_t i = 2; i < AOptions.Arguments.size(); ++i) {
        // NAME= (no value) names the entry as well.
        const std::string& given = AOptions.Arguments[i];
        const std::string name =
            !given.empty() && given.back() == '=' ? given.substr(0, given.size() - 1) : given;
        if (name.empty() || name.find('=') != std::string::npos)
          throw UsageError("props unset takes names only, not " + given);
        bool found = false;
        blob = mirvane::UnsetProperty(blob, name, found);
        (found ? removed : absent).push_back(name);
      }
      mirvane::CheckSettingsTogether(blob, removed);
      if (!removed.empty()) {
        CheckNotReadOnly(propsPath, "cannot write the properties file " + propsPath);
        mirvane::WriteBlobFile(propsPath, blob);
      }
      for (const std::string& name : removed) std::cout << "Removed " << name << ".\n";
      for (const std::string& name : absent) std::cout << "No entry " << name << " in " << propsPath << ".\n";
    });
    return kDone;
  }
  if (action == "edit") {
    if (AOptions.Arguments.size() != 2) throw UsageError("props edit takes no arguments");
    return EditProps(AOptions);
  }
  throw UsageError("unknown props action " + action);
}

int Info(const Options& AOptions) {
  if (AOptions.Arguments.size() != 1) throw UsageError("info takes no arguments");
  mirvane::DriverHost driver(ModulePath(AOptions));
  std::cout << "Driver:              " << vcl::StringToUtf8(driver.DriverName()) << '\n'
            << "Identifier:          " << driver.DriverID() << '\n'
            << "Bank:                " << driver.BankInfo() << '\n'
            << "Payment structure:   " << driver.SupportedStructureID() << '\n'
            << "Who is who:          " << driver.WhoIsWho() << '\n';
  return kDone;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // A file-size limit reached while a payment file, a statement document or the properties
    // file is written is an error reported as such, the half-written temporary file removed.
    os::Process::FailWritesPastTheFileSizeLimit();
    core::InitializeParamsUnit();  // the parameter classes, for reading and writing the blob
    const Options options = ParseOptions(argc, argv);
    if (options.Arguments.empty()) throw UsageError("no command given");
    const std::string& command = options.Arguments[0];
    if (command == "help") {
      std::cout << kHelp;
      return kDone;
    }
    if (command == "version") {
      std::cout << "mirvane " MIRVANE_HOST_VERSION "\n";
      return kDone;
    }
    if (options.Visual) FindWindowPlugin(options);
    if (command == "send") return Send(options);
    if (command == "receive") return Receive(options);
    if (command == "props") return Props(options);
    if (command == "info") return Info(options);
    throw UsageError("unknown command " + command);
  } catch (const UsageError& e) {
    std::cerr << "mirvane: " << e.what() << "\n(mirvane --help shows the usage)\n";
    return kUsage;
  } catch (const std::invalid_argument& e) {
    std::cerr << "mirvane: " << e.what() << '\n';
    return kUsage;
  } catch (const mirvane::ModuleError& e) {
    std::cerr << "mirvane: " << e.what() << '\n';
    return kModule;
  } catch (const std::exception& e) {
    std::cerr << "mirvane: " << e.what() << '\n';
    return kFile;
  }
}
