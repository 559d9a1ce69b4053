/*
 * Holds the fixed captions and stored values for script settings in one heap-allocated table set,
 * which the accessors return by reference. Start-up builds the set, or else the first accessor
 * call does, without a lock. Finalisation destroys it, so references obtained earlier must not be
 * used afterwards; a later call builds a new set.
 */
#include "core/ScriptEngine.h"

#include <memory>

namespace core {

namespace {

struct TCaptionTables {
  std::array<vcl::String, 7> Kinds{u"Knihovna",          u"Business objekt", u"Agenda",     u"Číselník",
                                   u"Importovací manager", u"Aplikační modul", u"Okno agend"};
  std::array<vcl::String, 3> Modes{u"Nepoužívat", u"Ladit", u"Používat"};
  std::array<vcl::String, 4> Modes4{u"Stejný jako v produkci", u"Nepoužívat", u"Ladit", u"Používat"};
  // Parallel to Modes4: "Ladit" at index 2 stores "1", its index in Modes, while "3" marks same as
  // production.
  std::array<vcl::String, 4> Values4{u"3", u"0", u"1", u"2"};
  // Position is the run state's number, so repeated and empty entries must stay: "Přerušen" has to
  // remain at 13.
  std::array<vcl::String, 15> RunStates{u"Krokování", u"Krokování", u"Běh", u"Běh", u"Zastaven", u"", u"",
                                        u"Vyhodnocování výrazu", u"Vyhodnocování výrazu", u"Čeká", u"", u"", u"",
                                        u"Přerušen", u"Vytvoření výjimky"};
};

std::unique_ptr<TCaptionTables> gTables;

// The tables, filled on first use when the unit's start-up has not run (a program that links the
// platform without the module's unit order).
const TCaptionTables& Tables() {
  if (!gTables) gTables = std::make_unique<TCaptionTables>();
  return *gTables;
}

}  // namespace

const std::array<vcl::String, 7>& ScriptKindCaptions() { return Tables().Kinds; }
const std::array<vcl::String, 3>& ScriptingModeCaptions() { return Tables().Modes; }
const std::array<vcl::String, 4>& ScriptingModeCaptions4() { return Tables().Modes4; }
const std::array<vcl::String, 4>& ScriptingModeValues4() { return Tables().Values4; }
const std::array<vcl::String, 15>& ScriptRunStateCaptions() { return Tables().RunStates; }

void InitializeScriptEngineUnit() { Tables(); }
void FinalizeScriptEngineUnit() { gTables.reset(); }

}  // namespace core
