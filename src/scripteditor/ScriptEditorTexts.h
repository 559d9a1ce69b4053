// The texts of the script editor's windows, in one table: the captions of its search bar.
//
//   label->SetCaption(scriptedit::SSearchCaption);
#pragma once

namespace scriptedit {

/// The search bar's label and the keys it answers to.
inline constexpr const char16_t* SSearchCaption = u"Vyhledat:";
inline constexpr const char16_t* SSearchKeysHint = u"(Esc - ukončit hledání, Ctrl+F3 - přejít na další výskyt)";

}  // namespace scriptedit
