// The memory the driver takes for one huge value: a payment order holding one huge text and a
// properties blob holding one huge blob value. Each case runs in a child process of its own, so
// that what it measures is its own: the most memory the child holds beyond what it held when the
// input was ready (the host's bytes) while the driver works and the host takes the result, must
// stay within four times the input. The same for the host program `mirvane` on such files: its
// whole resident set (the program itself included) at its peak.
//
// The peak is the kernel's high-water mark of the child's resident set, reset when the case starts.
// Under AddressSanitizer the figure says nothing (freed blocks stay resident in its quarantine, and
// its allocator copies what the C library would resize in place), so the cases are skipped there:
// bench/huge_value_memory.sh builds this test optimised and runs them.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/Streams.h"
#include "core/Params.h"
#include "driver/DriverTestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
#define MV_SANITIZED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MV_SANITIZED_HEAP 1
#endif
#endif

namespace {

// ---- the peak of one child ----

int64_t StatusKiB(const char* AField) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const size_t n = std::strlen(AField);
  while (std::getline(status, line))
    if (line.compare(0, n, AField) == 0) return std::stoll(line.substr(n));
  return -1;
}
int64_t gStartKiB = 0;
void StartPeak() {
  std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark := the resident set now
  gStartKiB = StatusKiB("VmRSS:");
}
int64_t PeakGrowth() { return (StatusKiB("VmHWM:") - gStartKiB) * 1024; }

/// The input of a case, made before the count starts, and the run on it.
struct TCase {
  std::function<std::string()> MakeInput;
  std::function<void(const std::string&)> Run;
};

/// Runs ACase in a child process; the child's peak growth in bytes, or -1 when it failed (its
/// message then in AFailure).
int64_t PeakInChild(const TCase& ACase, size_t& AInput, std::string& AFailure) {
  int channel[2];
  if (::pipe(channel) != 0) return -1;
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    ::close(channel[0]);
    std::string report;
    try {
      const std::string input = ACase.MakeInput();
      StartPeak();
      ACase.Run(input);
      report = std::to_string(input.size()) + " " + std::to_string(PeakGrowth());
    } catch (const std::exception& e) {
      report = std::string("failed: ") + e.what();
    }
    if (::write(channel[1], report.data(), report.size()) < 0) _exit(2);
    _exit(0);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  long long input = 0, peak = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(report.c_str(), "%lld %lld", &input, &peak) != 2) {
    AFailure = report.empty() ? "the child ended without a report" : report;
    return -1;
  }
  AInput = static_cast<size_t>(input);
  return peak;
}

#ifdef MIRVANE_HOST_PROGRAM
const char kMirvane[] = MIRVANE_HOST_PROGRAM;
#endif

/// Runs a program with AArguments (output dropped); its peak resident set in bytes, or -1 when it
/// did not end with 0.
int64_t ProgramPeak(const std::vector<std::string>& AArguments) {
  std::vector<char*> argv;
  for (const std::string& a : AArguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage usage {};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

/// The bytes of a properties blob of these settings, with a blob value of ABlobBytes bytes when not 0.
std::string PropertiesBlob(const vcl::String& AExportPath, size_t ABlobBytes) {
  core::TQvParameters params;
  params.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(AExportPath);
  if (ABlobBytes > 0)
    params.NewFromDataType(core::dtBlob, u"Attachment")->SetAsBytes(vcl::TBytes(ABlobBytes, 0x5A));
  vcl::TMemoryStream s;
  params.SaveToStream(s);
  return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// ---- the cases ----

/// A payment order of one payment whose bank name is AChars characters long (ASCII but for a
/// few Czech letters at its start, so the text goes through the removal of diacritics).
std::string OrderWithHugeText(size_t AChars) {
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?><PaymentOrder><BankAccount><BankAccount>35-1234567890/5940"
      "</BankAccount></BankAccount><Rows><Row><Amount>12.50</Amount><TargetBankAccount>19-2000145399/0800"
      "</TargetBankAccount><TargetBankName>Česká ";
  xml.append(AChars, 'x');
  xml += "</TargetBankName><VarSymbol>1234</VarSymbol><SentDate>20240308</SentDate><CurrencyCode>CZK"
         "</CurrencyCode></Row></Rows></PaymentOrder>";
  return xml;
}

class HugeValueMemory : public hbdtest::DriverFixture {
 protected:
  static constexpr double kMostPerInputByte = 4.0;

  void SetUp() override {
#ifdef MV_SANITIZED_HEAP
    GTEST_SKIP() << "the resident set of a sanitized build says nothing; bench/huge_value_memory.sh runs this";
#endif
    hbdtest::DriverFixture::SetUp();
  }

  void ExpectWithinBound(const char* ACase, const TCase& ARun) {
    size_t input = 0;
    std::string failure;
    const int64_t peak = PeakInChild(ARun, input, failure);
    ASSERT_GE(peak, 0) << ACase << ": " << failure;
    const double ratio = static_cast<double>(peak) / static_cast<double>(input);
    std::printf("%s: input %.1f MB, peak %.1f MB, %.2f times the input\n", ACase, input / 1e6, peak / 1e6, ratio);
    EXPECT_LE(ratio, kMostPerInputByte) << ACase;
  }
};

TEST_F(HugeValueMemory, PaymentOrderWithOneHugeTextStaysWithinFourTimesItsSize) {
  Settings({{u"ExportPath", Path("")}});
  ExpectWithinBound("order with a 100 MB text",
                    {[] { return OrderWithHugeText(size_t(100) << 20); },
                     [&](const std::string& AOrder) {
                       if (Send(AOrder) != 1) throw std::runtime_error("the export failed");
                     }});
}

TEST_F(HugeValueMemory, PropertiesWithOneHugeBlobValueStayWithinFourTimesTheirSize) {
  ExpectWithinBound("properties with a 50 MB blob value",
                    {[&] { return PropertiesBlob(Path(""), size_t(50) << 20); },
                     [&](const std::string& ABlob) {
                       // A run as the host makes it: the blob in, a job that reads and writes the
                       // properties, the blob out.
                       FDriver->InitDriverProperties(ABlob.data(), static_cast<vcl::Integer>(ABlob.size()));
                       if (Send(OrderWithHugeText(10)) != 1) throw std::runtime_error("the export failed");
                       std::vector<uint8_t> after(static_cast<size_t>(FDriver->GetPropertiesSize()));
                       FDriver->GetPropertiesData(after.data(), static_cast<vcl::Integer>(after.size()));
                       if (after.size() < ABlob.size()) throw std::runtime_error("the blob value was lost");
                     }});
}

#ifdef MIRVANE_HOST_PROGRAM
TEST_F(HugeValueMemory, HostProgramStaysWithinFourTimesItsInput) {
  struct Case {
    const char* Name;
    size_t TextBytes;  // of the order's huge text (0: a small order)
    size_t BlobBytes;  // of the properties' blob value (0: none)
  } const cases[] = {
      {"mirvane send, order with a 100 MB text", size_t(100) << 20, 0},
      {"mirvane send, properties with a 50 MB blob value", 0, size_t(50) << 20},
  };
  for (const Case& c : cases) {
    const std::string order = OrderWithHugeText(c.TextBytes ? c.TextBytes : 10);
    const std::string props = PropertiesBlob(Path(""), c.BlobBytes);
    std::ofstream(FTmp.Native("order.xml"), std::ios::binary) << order;
    std::ofstream(FTmp.Native("test.props"), std::ios::binary) << props;
    const int64_t peak = ProgramPeak({kMirvane, "--props", FTmp.Native("test.props"), "send", FTmp.Native("order.xml")});
    ASSERT_GE(peak, 0) << c.Name << ": mirvane failed";
    const size_t input = order.size() + props.size();
    const double ratio = static_cast<double>(peak) / static_cast<double>(input);
    std::printf("%s: input %.1f MB, peak %.1f MB, %.2f times the input\n", c.Name, input / 1e6, peak / 1e6, ratio);
    EXPECT_LE(ratio, kMostPerInputByte) << c.Name;
  }
}
#endif

}  // namespace
