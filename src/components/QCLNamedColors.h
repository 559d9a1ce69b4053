// Named style colours for the component library's controls. A control asks for a colour by its
// "acl_" name; the style manager registered with the process-wide application context answers when
// there is one. Without a style manager (the module registers none: it ships no style files) the
// system look answers: the names the library's controls use map to the system colours below, so a
// grid or navigator looks like the other controls of the visual layer.
//
//   canvas.Brush()->SetColor(qcl::QCLNamedColors::Get(u"acl_GridFixedColor"));
//
// Main thread only.
#pragma once

#include "base/Types.h"
#include "ui/Graphics.h"

namespace qcl {

class QCLNamedColors {
 public:
  QCLNamedColors() = delete;
  /// The colour of that name (case ignored): the registered style manager's GetZEFAColor (whose
  /// errors pass on); without one the system look's colour, clWindow for a name it does not know.
  static vcl::TColor Get(const vcl::String& AName);
  /// The system look's colour of that name (case ignored); clWindow for a name it does not know.
  static vcl::TColor SystemLook(const vcl::String& AName);
};

}  // namespace qcl
