// Typing in the script editor with its completion list open: each keystroke types one character
// (and a second one takes it back) and refilters the list, in scripts of 2 000, 20 000 and 200 000
// lines. The list was opened (and the script's declarations read) once before the timing; the BigO
// fit over the script's length must come out constant.
#include <benchmark/benchmark.h>

#include "base/SysUtils.h"
#include "scripteditor/ScriptSynEdit.h"
#include "texteditor/SynEditHighlighter.h"
#include "ui/Forms.h"
#include "ui/HeadlessWindows.h"

namespace {

using vcl::String;

struct TFiller {
  scriptedit::TQvSynEdit* Editor = nullptr;
  void Fill(scriptedit::TQvCodeComplForm* AForm) {
    AForm->ParseSS(&Editor->Lines(), false, Editor->ModuleName(), true, true);
    AForm->AddReserved();
  }
};

// Global variables, then routines of six lines each with a parameter and a local, then the main block
// whose empty line the caret stands on.
String Script(vcl::Integer ALines) {
  String text = u"var Counter, Count: Integer;\n";
  vcl::Integer line = 1;
  for (vcl::Integer i = 0; line + 6 < ALines - 3; ++i, line += 6) {
    const String n = vcl::IntToStr(i);
    text += u"procedure P" + n + u"(A" + n + u": Integer);\nvar L" + n + u": Integer;\nbegin\n  L" + n +
            u" := A" + n + u";\nend;\n\n";
  }
  return text + u"begin\n  \nend.";
}

void BM_KeystrokeWithCompletionOpen(benchmark::State& state) {
  const auto lines = static_cast<vcl::Integer>(state.range(0));
  vcl::THeadlessWindowSystem ws;
  vcl::TScopedWindowSystem installed{&ws};
  synedit::TSynPasSyn pascal;
  auto* form = new vcl::TForm(nullptr);
  form->SetBounds(0, 0, 600, 400);
  auto* ed = new scriptedit::TQvSynEdit(form);
  ed->SetParent(form);
  ed->SetBounds(0, 0, 600, 400);
  ed->SetHighlighter(&pascal);
  ed->SetCompletionEnabled(true);
  ed->SetCodeCompletion(true);
  ed->SetModuleName(u"-loc-");
  TFiller filler{ed};
  ed->OnFilliSense = scriptedit::TOnFilliSense(&filler, &TFiller::Fill);
  ed->Lines().SetText(Script(lines));
  form->Show();
  ed->SetFocus();
  const vcl::Integer caretLine = ed->Lines().Count() - 1;
  ed->SetCaretXY({3, caretLine});
  ws.TypeText(u"Cou");
  ws.PressKey(vcl::VK_SPACE, vcl::ssCtrl);
  vcl::Application()->ProcessMessages();
  if (!ed->CodeCompletionForm()->Visible()) state.SkipWithError("the completion list did not open");
  for (auto _ : state) {
    ws.KeyDown('N');
    ws.TypeText(u"n");
    ws.KeyUp('N');
    vcl::Application()->ProcessMessages();
    ws.PressKey(vcl::VK_BACK);
    vcl::Application()->ProcessMessages();
  }
  if (ed->CodeCompletionForm()->ListBox()->Count() != 2) state.SkipWithError("unexpected rows");
  state.SetComplexityN(lines);
  state.counters["rows"] = ed->CodeCompletionForm()->ListBox()->Count();
  delete form;
}
BENCHMARK(BM_KeystrokeWithCompletionOpen)
    ->Arg(2000)
    ->Arg(20000)
    ->Arg(200000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::o1);

}  // namespace

BENCHMARK_MAIN();
