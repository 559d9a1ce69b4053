// The memory the driver takes for one huge value: a payment order holding one huge text and a
// properties blob holding one huge blob value. Each case runs in a child process of its own, so
// that what it measures is its own: the most memory the child holds beyond what it held when the
// input was ready (the host's bytes) while the driver works and the host takes the result, must
// stay within four times the input.
//
// How the peak is counted: under AddressSanitizer, by the sanitizer's allocation hooks (the bytes
// of live heap blocks; the sanitizer keeps freed blocks in quarantine, so the resident set would
// say nothing); otherwise by the kernel's high-water mark of the resident set, reset when the case
// starts.
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Params.h"
#include "hbd/DriverTestSupport.h"
#include "vcl/Streams.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/allocator_interface.h>
#define MV_HEAP_HOOKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
#define MV_HEAP_HOOKS 1
#endif
#endif

namespace {

// ---- the peak of one child ----

#ifdef MV_HEAP_HOOKS
std::atomic<int64_t> gHeld{0};
std::atomic<int64_t> gPeak{0};

void OnMalloc(const volatile void*, size_t ASize) {
  const int64_t now = gHeld.fetch_add(static_cast<int64_t>(ASize)) + static_cast<int64_t>(ASize);
  int64_t peak = gPeak.load();
  while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
  }
}
void OnFree(const volatile void* APointer) {
  gHeld.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(APointer))));
}

/// Starts counting; what is held from now on counts.
void StartPeak() {
  gHeld = 0;
  gPeak = 0;
  __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree);
}
/// The most bytes held at once since StartPeak.
int64_t PeakGrowth() { return gPeak.load(); }
#else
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
#endif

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
  ExpectWithinBound("order with a 48 MB text",
                    {[] { return OrderWithHugeText(size_t(48) << 20); },
                     [&](const std::string& AOrder) {
                       if (Send(AOrder) != 1) throw std::runtime_error("the export failed");
                     }});
}

TEST_F(HugeValueMemory, PropertiesWithOneHugeBlobValueStayWithinFourTimesTheirSize) {
  ExpectWithinBound(
      "properties with a 24 MB blob value",
      {[&] {
         // The host's blob: the usual settings and one huge blob value.
         core::TQvParameters params;
         params.NewFromDataType(core::dtString, u"ExportPath")->SetAsString(Path(""));
         params.NewFromDataType(core::dtBlob, u"Attachment")->SetAsBytes(vcl::TBytes(size_t(24) << 20, 0x5A));
         vcl::TMemoryStream s;
         params.SaveToStream(s);
         return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
       },
       [&](const std::string& ABlob) {
         // A run as the host makes it: the blob in, a job that reads and writes the properties,
         // the blob out.
         driver->InitDriverProperties(ABlob.data(), static_cast<vcl::Integer>(ABlob.size()));
         if (Send(OrderWithHugeText(10)) != 1) throw std::runtime_error("the export failed");
         std::vector<uint8_t> after(static_cast<size_t>(driver->GetPropertiesSize()));
         driver->GetPropertiesData(after.data(), static_cast<vcl::Integer>(after.size()));
         if (after.size() < ABlob.size()) throw std::runtime_error("the blob value was lost");
       }});
}

}  // namespace
