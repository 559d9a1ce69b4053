// mirvane: the host program of the home-banking driver. It loads the driver module, keeps the
// driver's properties blob in a file and runs the main job through the module's exports only:
// a payment order (XML) becomes the bank's payment file, a statement file becomes the statement
// document. Run `mirvane --help` for the commands, options and exit codes.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "DriverHost.h"
#include "Props.h"
#include "core/Params.h"
#include "vcl/Utf.h"

namespace {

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
    "                          into the folder of the property ExportPath\n"
    "  receive STATEMENT.TXT   read a statement file (it must lie in the folder of the property\n"
    "                          ImportPath) and write the statement document (XML, UTF-16LE)\n"
    "  props show              list the driver's properties: name, type and value\n"
    "  props set KEY=VALUE...  change or add properties, e.g. ExportPath=/srv/bank/out\n"
    "  info                    the driver's name, identifier and fixed numbers\n"
    "\n"
    "Options:\n"
    "  -m, --module PATH       the driver module (default: $MIRVANE_DRIVER_MODULE, else\n"
    "                          libVelloncourtBank.so beside mirvane, else the one of the build)\n"
    "  -p, --props FILE        the properties file (default: $MIRVANE_PROPS, else ./mirvane.props);\n"
    "                          a missing file means no properties yet\n"
    "  -x, --extra NAME=VALUE  hand the driver an extra property (repeatable; the first value given\n"
    "                          for a name counts), e.g. -x FileNaming=0001\n"
    "      --file-naming TEXT  the prefix of the payment file's name (extra property FileNaming)\n"
    "      --foreign           write foreign payments (extra property ForeignOrLocal=Z)\n"
    "      --domestic          write domestic payments (extra property ForeignOrLocal=T, the default)\n"
    "  -o, --out FILE          receive: the statement document's file (default: the statement's\n"
    "                          name with the extension .xml, in the current folder)\n"
    "  -h, --help              this text\n"
    "\n"
    "The driver runs without dialogs: its messages are printed, and the properties it stores\n"
    "(the chosen statement file, its messages) are written back to the properties file.\n"
    "\n"
    "Exit codes:\n"
    "  0  done\n"
    "  1  the driver did not do the job (its messages say why)\n"
    "  2  wrong usage\n"
    "  3  the driver module cannot be loaded or lacks an export\n"
    "  4  a file cannot be read or written (order, statement, properties, output)\n";

struct Options {
  std::string Module;
  std::string Props;
  std::string Out;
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

Options ParseOptions(int argc, char** argv) {
  Options options;
  auto value = [&](int& i, const std::string& name) -> std::string {
    if (i + 1 >= argc) throw UsageError("the option " + name + " needs a value");
    return argv[++i];
  };
  bool onlyArguments = false;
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
    } else {
      throw UsageError("unknown option " + arg);
    }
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
  if (std::string beside = ExecutableFolder() + "/libVelloncourtBank.so"; Exists(beside)) return beside;
#ifdef MIRVANE_BUILT_MODULE
  return MIRVANE_BUILT_MODULE;
#else
  return "libVelloncourtBank.so";
#endif
}

std::string PropsPath(const Options& AOptions) {
  if (!AOptions.Props.empty()) return AOptions.Props;
  if (std::string env = Getenv("MIRVANE_PROPS"); !env.empty()) return env;
  return "mirvane.props";
}

std::string AbsolutePath(const std::string& APath) {
  if (!APath.empty() && APath[0] == '/') return APath;
  std::string cwd(4096, '\0');
  if (getcwd(cwd.data(), cwd.size()) == nullptr) return APath;
  cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  return cwd + "/" + APath;
}

std::vector<uint8_t> ReadInputFile(const std::string& APath, const char* AWhat) {
  std::ifstream in(APath, std::ios::binary);
  if (!in) throw FileError(std::string("cannot read the ") + AWhat + " " + APath);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw FileError(std::string("cannot read the ") + AWhat + " " + APath);
  return bytes;
}

std::u16string ToUtf16(const std::string& AText) { return vcl::Utf8ToString(AText); }

/// The driver's messages of a run, each on its own line.
void PrintMessages(const mirvane::RunMessages& AMessages, std::ostream& AOut) {
  std::string text;
  for (char c : AMessages.Messages)
    if (c != '\r') text += c;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty()) AOut << text << '\n';
}

/// Loads the driver, hands it the stored blob (without an earlier run's messages) and the extra
/// properties, runs AJob, writes the blob back and prints the run's messages. Returns the exit code.
template <class Job>
int RunDriverJob(const Options& AOptions, const std::vector<std::pair<std::string, std::string>>& AExtras,
                 Job AJob) {
  mirvane::DriverHost driver(ModulePath(AOptions));
  const std::string propsPath = PropsPath(AOptions);
  const mirvane::Blob stored = mirvane::ReadBlobFile(propsPath);
  if (!driver.InitDriverProperties(mirvane::WithoutRunMessages(stored))) {
    std::cerr << "mirvane: the driver does not accept the properties in " << propsPath << '\n';
    return kDriverFailed;
  }
  for (const auto& [name, value] : AExtras) driver.SetExtraProperty(ToUtf16(name), ToUtf16(value));
  const bool done = AJob(driver);
  const mirvane::Blob after = driver.Properties();
  mirvane::WriteBlobFile(propsPath, after);
  const mirvane::RunMessages messages = mirvane::ReadRunMessages(after);
  PrintMessages(messages, done ? std::cout : std::cerr);
  return done ? kDone : kDriverFailed;
}

int Send(const Options& AOptions) {
  if (AOptions.Arguments.size() != 2) throw UsageError("send takes one payment-order file");
  const std::vector<uint8_t> order = ReadInputFile(AOptions.Arguments[1], "payment order");
  return RunDriverJob(AOptions, AOptions.Extras, [&](const mirvane::DriverHost& driver) {
    const bool done = driver.SendPaymentOrder(order) == 1;
    if (!done) std::cerr << "mirvane: no payment file was written\n";
    return done;
  });
}

std::string DefaultStatementOut(const std::string& AStatement) {
  std::string name = AStatement.substr(AStatement.rfind('/') == std::string::npos ? 0 : AStatement.rfind('/') + 1);
  if (const size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
  return name + ".xml";
}

int Receive(const Options& AOptions) {
  if (AOptions.Arguments.size() != 2) throw UsageError("receive takes one statement file");
  const std::string statement = AOptions.Arguments[1];
  const std::string out = AOptions.Out.empty() ? DefaultStatementOut(statement) : AOptions.Out;
  // The statement file goes to the driver as the extra property ImportFile; options given by the
  // user come first, so their value of it counts.
  auto extras = AOptions.Extras;
  extras.emplace_back("ImportFile", AbsolutePath(statement));
  std::vector<uint8_t> document;
  const int code = RunDriverJob(AOptions, extras, [&](const mirvane::DriverHost& driver) {
    const bool done = driver.ReceiveBankStatement(document);
    if (!done) std::cerr << "mirvane: no statement document was made\n";
    return done;
  });
  if (code != kDone) return code;
  mirvane::WriteBlobFile(out, document);
  std::cout << "Statement document: " << out << " (" << document.size() << " bytes, UTF-16LE)\n";
  return kDone;
}

int Props(const Options& AOptions) {
  if (AOptions.Arguments.size() < 2) throw UsageError("props needs show or set");
  const std::string propsPath = PropsPath(AOptions);
  const std::string& action = AOptions.Arguments[1];
  if (action == "show") {
    if (AOptions.Arguments.size() != 2) throw UsageError("props show takes no arguments");
    for (const mirvane::PropertyText& p : mirvane::ListProperties(mirvane::ReadBlobFile(propsPath)))
      std::cout << p.Name << " (" << p.Type << ") = " << p.Value << '\n';
    return kDone;
  }
  if (action == "set") {
    if (AOptions.Arguments.size() < 3) throw UsageError("props set needs KEY=VALUE");
    mirvane::Blob blob = mirvane::ReadBlobFile(propsPath);
    for (size_t i = 2; i < AOptions.Arguments.size(); ++i) {
      const auto [name, value] = SplitAssignment(AOptions.Arguments[i], "a property");
      blob = mirvane::SetProperty(blob, name, value);
    }
    mirvane::WriteBlobFile(propsPath, blob);
    return kDone;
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
    core::InitializeParamsUnit();  // the parameter classes, for reading and writing the blob
    const Options options = ParseOptions(argc, argv);
    if (options.Arguments.empty()) throw UsageError("no command given");
    const std::string& command = options.Arguments[0];
    if (command == "help") {
      std::cout << kHelp;
      return kDone;
    }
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
