// The messages the profiler shows the user, in one table: its failed assertions and the errors of
// its output. Texts only; the code that raises them fills the %s placeholders (vcl::Format).
//
//   throw profiler::EProfiler(profiler::SOwnerNotAssigned);
#pragma once

namespace profiler {

/// Stop() was called more often than Start().
inline constexpr const char16_t* SStartStopNesting = u"Profiler: chyba v zanoření Start() a Stop()";
/// Threads to profile were added while profiling runs.
inline constexpr const char16_t* SThreadsOnlyWhenStopped =
    u"Profiler: Povolená vlákna lze přidávat jenom při zastaveném profilování";
/// A file read as a profile holds no profile: the file's name.
inline constexpr const char16_t* SNotAProfileFile = u"Zdá se, že soubor %s neobsahuje profilovací údaje.";
/// The collected data contradict each other.
inline constexpr const char16_t* SDataNotConsistent = u"Data nejsou konzistentní.";
/// The profiler was used before its owner was assigned.
inline constexpr const char16_t* SOwnerNotAssigned = u"Owner není přiřazen.";

}  // namespace profiler
