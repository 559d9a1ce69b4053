// The texts of the profiler's windows, in one table: the threads editor's caption and the filter of
// the profile files' dialogs and the word-wrap check box of the persistence action's detail.
//
//   SetCaption(profilerforms::SThreadsEditorCaption);
#pragma once

namespace profilerforms {

/// The caption of the editor of the threads to profile.
inline constexpr const char16_t* SThreadsEditorCaption = u"Profilovaná vlákna";
/// The file dialogs' filter of profile files ("*.ap") and of all files.
inline constexpr const char16_t* SProfileFileFilter = u"Soubory profileru (*.ap)|*.ap|Všechny soubory (*.*)|*.*";
/// The caption of the check box that wraps the lines of the persistence action's detail.
inline constexpr const char16_t* SWordWrapCaption = u"Zalamování řádků";

}  // namespace profilerforms
