// The application object of a module.
#include "project/DLLApplication.h"

namespace project {

namespace {
// Every operation defined below ends here, so a caller gets an exception rather than an invented
// title, handle or flag. The [[noreturn]] mark is what lets the value-returning methods do without
// a return statement. Initialize and Run have empty bodies in the header instead, because the
// attach sequence in TQvDLLProject::ProcessAttach calls both and would fail if they raised.
[[noreturn]] void NotImplemented() { throw ENotImplmented(u"Method not implemented in DLLApplication"); }
}  // namespace

vcl::String TQvDLLApplication::GetTitle() { NotImplemented(); }
void TQvDLLApplication::SetTitle(const vcl::String&) { NotImplemented(); }
vcl::NativeUInt TQvDLLApplication::GetHandle() { NotImplemented(); }
bool TQvDLLApplication::GetMainFormOnTaskBar() { NotImplemented(); }
void TQvDLLApplication::SetMainFormOnTaskBar(bool) { NotImplemented(); }
// A loop that polls this flag or pumps ProcessMessages ends with the exception on its first pass.
bool TQvDLLApplication::GetTerminated() { NotImplemented(); }
void TQvDLLApplication::CreateForm() { NotImplemented(); }
void TQvDLLApplication::ProcessMessages() { NotImplemented(); }
void TQvDLLApplication::Terminate() { NotImplemented(); }
bool TQvDLLApplication::GetShowMainForm() { NotImplemented(); }
void TQvDLLApplication::SetShowMainForm(bool) { NotImplemented(); }
vcl::String TQvDLLApplication::GetExeName() { NotImplemented(); }
void TQvDLLApplication::ShowException(const std::exception&) { NotImplemented(); }
vcl::TObject* TQvDLLApplication::GetMainForm() { NotImplemented(); }
void TQvDLLApplication::CreateHandle() { NotImplemented(); }
void* TQvDLLApplication::GetOnException() { NotImplemented(); }
void TQvDLLApplication::SetOnException(void*) { NotImplemented(); }
void* TQvDLLApplication::GetOnMessage() { NotImplemented(); }
void TQvDLLApplication::SetOnMessage(void*) { NotImplemented(); }

}  // namespace project
