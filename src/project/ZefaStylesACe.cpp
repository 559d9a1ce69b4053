// The style manager and its named colours.
#include "project/ZefaStylesACe.h"

#include <cstdlib>

#include "base/Classes.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "os/FileSys.h"
#include "os/RegistryStore.h"
#include "project/QorvaEnvACe.h"
#include "runtime/QRLPlatform.h"
#include "ui/Themes.h"

namespace project {

using vcl::Integer;
using vcl::String;
using vcl::TColor;

namespace {

const char16_t kStyleName[] = u"ZEFA_Lux";

struct TNamedColor {
  const char16_t* Name;  // lower case
  TColor Color;
};

// The colour identifiers a colour file may name after "systemcolor:".
constexpr TNamedColor kColorIdents[] = {
    {u"clscrollbar", vcl::clScrollBar}, {u"clbackground", vcl::clBackground},
    {u"clactivecaption", vcl::clActiveCaption}, {u"clinactivecaption", vcl::clInactiveCaption},
    {u"clmenu", vcl::clMenu}, {u"clwindow", vcl::clWindow}, {u"clwindowframe", vcl::clWindowFrame},
    {u"clmenutext", vcl::clMenuText}, {u"clwindowtext", vcl::clWindowText}, {u"clcaptiontext", vcl::clCaptionText},
    {u"clactiveborder", vcl::clActiveBorder}, {u"clinactiveborder", vcl::clInactiveBorder},
    {u"clappworkspace", vcl::clAppWorkSpace}, {u"clhighlight", vcl::clHighlight},
    {u"clhighlighttext", vcl::clHighlightText}, {u"clbtnface", vcl::clBtnFace}, {u"clbtnshadow", vcl::clBtnShadow},
    {u"clgraytext", vcl::clGrayText}, {u"clbtntext", vcl::clBtnText},
    {u"clinactivecaptiontext", vcl::clInactiveCaptionText}, {u"clbtnhighlight", vcl::clBtnHighlight},
    {u"cl3ddkshadow", vcl::cl3DDkShadow}, {u"cl3dlight", vcl::cl3DLight}, {u"clinfotext", vcl::clInfoText},
    {u"clinfobk", vcl::clInfoBk}, {u"clhotlight", vcl::clHotLight}, {u"clmenuhighlight", vcl::clMenuHighlight},
    {u"clmenubar", vcl::clMenuBar}, {u"clblack", vcl::clBlack}, {u"clmaroon", vcl::clMaroon},
    {u"clgreen", vcl::clGreen}, {u"clolive", vcl::clOlive}, {u"clnavy", vcl::clNavy}, {u"clpurple", vcl::clPurple},
    {u"clteal", vcl::clTeal}, {u"clgray", vcl::clGray}, {u"clsilver", vcl::clSilver}, {u"clred", vcl::clRed},
    {u"cllime", vcl::clLime}, {u"clyellow", vcl::clYellow}, {u"clblue", vcl::clBlue}, {u"clfuchsia", vcl::clFuchsia},
    {u"claqua", vcl::clAqua}, {u"clwhite", vcl::clWhite}};

// The style colours a colour file may name after "stylecolor:", in the order of their enumeration.
constexpr const char16_t* kStyleColors[] = {
    u"scborder", u"scbuttondisabled", u"scbuttonfocused", u"scbuttonhot", u"scbuttonnormal", u"scbuttonpressed",
    u"sccategorybuttons", u"sccategorybuttonsgradientbase", u"sccategorybuttonsgradientend",
    u"sccategorypanelgroup", u"sccombobox", u"sccomboboxdisabled", u"scedit", u"sceditdisabled", u"scgrid",
    u"scgenericbackground", u"scgenericgradientbase", u"scgenericgradientend", u"schintgradientbase",
    u"schintgradientend", u"sclistbox", u"sclistboxdisabled", u"sclistview", u"scpanel", u"scpaneldisabled",
    u"scsplitter", u"sctoolbargradientbase", u"sctoolbargradientend", u"sctreeview", u"scwindow"};

/// The text after AMarker in AValue, trimmed; False when AMarker is not there.
bool After(vcl::StringView AValue, vcl::StringView AMarker, String& ARest) {
  const size_t at = AValue.find(AMarker);
  if (at == vcl::StringView::npos) return false;
  ARest = vcl::Trim(AValue.substr(at + AMarker.size()));
  return true;
}

Integer HexPair(vcl::StringView AText, bool& AOk) {
  Integer value = 0;
  String text(u"$");
  text += AText;
  if (!vcl::TryStrToInt(text, value)) AOk = false;
  return value;
}

}  // namespace

TColor ParseColorValue(vcl::StringView AValue) {
  String rest;
  if (After(AValue, u"systemcolor:", rest)) {
    TColor color = 0;
    bool found = false;
    for (const TNamedColor& c : kColorIdents)
      if (rest == c.Name) {
        color = c.Color;
        found = true;
      }
    if (!found && !vcl::TryStrToInt(rest, color)) return 0;
    return vcl::StyleServices()->GetSystemColor(color);
  }
  if (After(AValue, u"stylecolor:", rest)) {
    Integer index = 12;  // an unknown name gives the edit's colour
    for (Integer i = 0; i < static_cast<Integer>(std::size(kStyleColors)); ++i)
      if (rest == kStyleColors[i]) index = i;
    return vcl::StyleServices()->GetStyleColor(static_cast<vcl::TStyleColor>(index));
  }
  if (!AValue.empty() && AValue[0] == u'#') {
    if (AValue.size() < 7) return 0;
    bool ok = true;
    const Integer red = HexPair(AValue.substr(1, 2), ok), green = HexPair(AValue.substr(3, 2), ok),
                  blue = HexPair(AValue.substr(5, 2), ok);
    return ok ? red + green * 256 + blue * 65536 : 0;
  }
  TColor color = 0;
  Integer factor = 1, read = 0;
  size_t start = 0;
  while (start <= AValue.size() && read < 3) {
    size_t end = AValue.find(u',', start);
    if (end == vcl::StringView::npos) end = AValue.size();
    const String part = vcl::Trim(AValue.substr(start, end - start));
    if (part.empty()) break;
    Integer n = 0;
    if (vcl::TryStrToInt(part, n)) {
      color += n * factor;
      factor *= 256;
      ++read;
    }
    start = end + 1;
  }
  return color;
}

void TQvZefaStyleManagerACe::DoInit() {
  TQvACeWithLogSupport::DoInit();
  fColorNames.clear();
  fSelectedStyle = ssZefa;
  fStyleLoaded = false;
}

void TQvZefaStyleManagerACe::DoDispose() {
  fColorNames.clear();
  TQvACeWithLogSupport::DoDispose();
}

String TQvZefaStyleManagerACe::GetStylesFolder() {
  return fStylesFolder.empty() ? qrl::QRLQorvaEnv::QRLPackagePath() + u"Styles/" : fStylesFolder;
}

String TQvZefaStyleManagerACe::GetDefaultColorsFileName() { return GetStylesFolder() + u"default.acl"; }

String TQvZefaStyleManagerACe::StyleFile(vcl::StringView AExtension) {
  return GetStylesFolder() + kStyleName + String(AExtension);
}

TColor TQvZefaStyleManagerACe::GetZEFAColor(const String& AColorName) {
  const auto it = fColorNames.find(vcl::AnsiLowerCase(AColorName));
  if (it != fColorNames.end()) return it->second;
  if (!fStyleLoaded) return vcl::clWhite;
  throw EQvZEFAColorNotDefined(vcl::Format(
      u"Nebyla nalezena žádná definice barvy %0:s ve stylovém ACL souboru ani v souboru výchozích barev (default.acl).",
      {AColorName}));
}

void TQvZefaStyleManagerACe::LoadColorFile(const String& AFileName) {
  if (!os::FileSys::FileExists(AFileName)) throw ECannotLoadACL(vcl::Format(u"Nemohu nahrát ACL soubor %s", {AFileName}));
  vcl::TStringList lines;
  lines.LoadFromFile(AFileName);
  const String variant = vcl::IntToStr(fColorForACL) + u"|";
  bool inColors = false;
  for (Integer i = 0; i < lines.Count(); ++i) {
    String line = lines.Strings(i);
    if (const size_t comment = line.find(u"//"); comment != String::npos) line.resize(comment);
    line = vcl::Trim(line);
    if (line.empty()) continue;
    if (const size_t bar = line.find(u'|'); bar != String::npos) {
      if (!vcl::SameText(line.substr(0, bar + 1), variant)) continue;
      line = vcl::Trim(line.substr(bar + 1));
    }
    if (vcl::SameText(line, u"[colors]")) {
      inColors = true;
      continue;
    }
    if (!inColors) continue;
    line = vcl::AnsiLowerCase(line);
    const size_t eq = line.find(u'=');
    if (eq == String::npos || eq == 0) continue;
    const String name = vcl::Trim(vcl::StringView(line).substr(0, eq));
    const String value = vcl::Trim(vcl::StringView(line).substr(eq + 1));
    TColor color;
    if (!value.empty() && value[0] == u'@') {
      String reference;
      for (vcl::Char c : value)
        if (c != u'@') reference.push_back(c);
      if (const size_t space = reference.find(u' '); space != String::npos) reference.resize(space);
      color = GetZEFAColor(reference);
    } else {
      color = ParseColorValue(value);
    }
    fColorNames[name] = color;
  }
}

void TQvZefaStyleManagerACe::LoadEditButtonColors() {
  // The drop-down button of a combo box in its three states, as the active look paints it.
  const vcl::TCustomStyleServices* style = vcl::StyleServices();
  fColorNames[u"acl_editbuttonnormal"] = style->GetStyleColor(vcl::scButtonNormal);
  fColorNames[u"acl_editbuttondisabled"] = style->GetStyleColor(vcl::scButtonDisabled);
  fColorNames[u"acl_editbuttonhot"] = style->GetStyleColor(vcl::scButtonHot);
}

void TQvZefaStyleManagerACe::LoadACLColors(const String& AFileName, Integer) {
  fColorNames.clear();
  LoadEditButtonColors();
  LoadColorFile(GetDefaultColorsFileName());
  LoadColorFile(AFileName);
}

void TQvZefaStyleManagerACe::LoadZefaStyleFiles() {
  const String styleFile = StyleFile(u".vsf");
  if (!os::FileSys::FileExists(styleFile))
    throw ECannotLoadVSF(vcl::Format(u"Nemohu nahrát VSF soubor %s", {styleFile}));
  // The visual layer paints the system's look only: the style file must be readable, its drawing
  // is not interpreted.
  try {
    (void)os::FileSys::ReadRegularFile(styleFile);
  } catch (const std::exception& e) {
    throw ECannotLoadVSF(vcl::Format(u"Při načítání stylu %s došlo k chybě.", {styleFile}) + u"\r\n" +
                         vcl::Utf8ToString(e.what()));
  }
  LoadACLColors(StyleFile(u".acl"), 0);
}

void TQvZefaStyleManagerACe::SetZefaStyle() {
  fSelectedStyle = ssZefa;
  LoadZefaStyleFiles();
  fStyleLoaded = true;
}

void TQvZefaStyleManagerACe::SetSystemStyle(bool AForcedZefa) {
  if (AForcedZefa)
    fSelectedStyle = ssSystemForcedZefa;
  else
    fSelectedStyle = vcl::StyleServices()->Enabled() ? ssSystem : ssSystemForcedZefa;
  fColorNames.clear();
  if (fSelectedStyle == ssSystemForcedZefa) {
    LoadZefaStyleFiles();
  } else {
    LoadEditButtonColors();
    LoadColorFile(GetDefaultColorsFileName());
  }
  fStyleLoaded = true;
}

void TQvZefaStyleManagerACe::SetSelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle ADefaultStyle) {
  switch (ASelectedStyle) {
    case ssSystem: SetSystemStyle(false); break;
    case ssSystemForcedZefa: {
      vcl::IPtr<IQvQorvaEnvACe> env;
      const bool developer = GetAppContext() && vcl::Supports(GetAppContext(), env) && env->GetIsDeveloper();
      SetSystemStyle(developer);
      break;
    }
    case ssZefa: SetZefaStyle(); break;
    default: SetSelectedStyle(ADefaultStyle, ssZefa); break;
  }
}

void TQvZefaStyleManagerACe::SaveStyleToRegistry(TSelectedStyle ASelectedStyle) {
  os::RegistryStore store(os::RegistryStore::DefaultPath());
  const String key = u"\\Software\\Zefa Software\\Qorva\\SelectedStyle";
  store.CreateKey(key);
  store.WriteString(key, u"SelectedStyleIndex", vcl::IntToStr(static_cast<Integer>(ASelectedStyle)));
}

void TQvZefaStyleManagerACe::SetStyleFromRegistry(TSelectedStyle) { SetSelectedStyle(ssZefa, ssZefa); }

void TQvZefaStyleManagerACe::ReloadColorForZefaStyle(Integer AColorForACL) {
  if (fSelectedStyle != ssZefa || AColorForACL == fColorForACL) return;
  fColorForACL = AColorForACL;
  LoadACLColors(StyleFile(u".acl"), 0);
}

void TQvZefaStyleManagerACe::ReloadColorAndBitmapsForZefaStyle(Integer AColorForACL) {
  // There are no image lists whose pictures would follow the colour variant: the colours only.
  ReloadColorForZefaStyle(AColorForACL);
}

}  // namespace project
