// The style manager and its named colours.
#include "project/ZefaStylesACe.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/Classes.h"
#include "base/Format.h"
#include "base/SysUtils.h"
#include "base/Utf.h"
#include "core/MixFunc.h"
#include "os/RegistryStore.h"
#include "os/system/SysFile.h"
#include "project/ProjectTexts.h"
#include "project/QorvaEnvACe.h"
#include "runtime/QRLPlatform.h"
#include "runtime/QvLogs.h"
#include "ui/Styles.h"
#include "ui/Themes.h"

namespace project {

using vcl::Integer;
using vcl::String;
using vcl::TColor;

namespace {

const char16_t kStyleName[] = u"ZEFA_Lux";

/// Whether AFileName names a plain file. Only such a style or colour file is read: a pipe in its
/// place would keep the reader (and so the start-up) waiting for a writer.
bool IsPlainFile(const String& AFileName) {
  os::sys::FileStat st;
  return os::sys::StatPath(vcl::StringToUtf8(AFileName).c_str(), st) == 0 && st.IsRegular;
}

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
    if (!vcl::IdentToColor(rest, color) && !vcl::TryStrToInt(rest, color)) return 0;
    return vcl::StyleServices()->GetSystemColor(color);
  }
  if (After(AValue, u"stylecolor:", rest))
    return vcl::StyleServices()->GetStyleColor(vcl::StyleColorFromName(rest));
  if (!AValue.empty() && AValue[0] == u'#') {
    if (AValue.size() < 7) return 0;
    bool ok = true;
    const Integer red = HexPair(AValue.substr(1, 2), ok), green = HexPair(AValue.substr(3, 2), ok),
                  blue = HexPair(AValue.substr(5, 2), ok);
    return ok ? red + green * 256 + blue * 65536 : 0;
  }
  // The sum is made in 32 bits that wrap: a number too large for its byte spills into the next ones.
  uint32_t color = 0, factor = 1;
  Integer read = 0;
  size_t start = 0;
  while (start <= AValue.size() && read < 3) {
    size_t end = AValue.find(u',', start);
    if (end == vcl::StringView::npos) end = AValue.size();
    const String part = vcl::Trim(AValue.substr(start, end - start));
    if (part.empty()) break;
    Integer n = 0;
    if (vcl::TryStrToInt(part, n)) {
      color += static_cast<uint32_t>(n) * factor;
      factor *= 256;
      ++read;
    }
    start = end + 1;
  }
  return static_cast<TColor>(color);
}

namespace {

TQvStyleImagesHook& ImagesHook() {
  static TQvStyleImagesHook hook;
  return hook;
}

}  // namespace

void SetStyleImagesHook(TQvStyleImagesHook AHook) { ImagesHook() = std::move(AHook); }

void TQvZefaStyleManagerACe::DoInit() {
  TQvACeWithLogSupport::DoInit();
  FZefaStyle = std::make_unique<TQvZefaStyle>();
  FColorNames.clear();
  FSelectedStyle = ssZefa;
  FStyleLoaded = false;
  FStoredStyleTried = FStoredStyleApplied = false;
  FStoredStyleProblem.clear();
}

TQvZefaStyleManagerACe::~TQvZefaStyleManagerACe() {
  try {
    ReleaseZefaStyle();
  } catch (...) {
    // A control that fails to take the system look stays as it is; the style is gone all the same.
  }
}

void TQvZefaStyleManagerACe::ReleaseZefaStyle() {
  if (FZefaStyle && vcl::TStyleManager::ActiveStyle() == FZefaStyle.get()) vcl::TStyleManager::SetStyle(nullptr);
  FZefaStyle.reset();
}

void TQvZefaStyleManagerACe::DoDispose() {
  ReleaseZefaStyle();
  FColorNames.clear();
  TQvACeWithLogSupport::DoDispose();
}

qrl::TQvCustomLog* TQvZefaStyleManagerACe::GetLog() {
  return qrl::Styles ? qrl::Styles : TQvACeWithLogSupport::GetLog();
}

void TQvZefaStyleManagerACe::Trace(vcl::StringView AText) {
  if (GetLog()) Log(qrl::llDebug, AText);
}

void TQvZefaStyleManagerACe::ReportAndAbort(vcl::StringView AText, const std::exception& E) {
  const auto* own = dynamic_cast<const vcl::Exception*>(&E);
  const String text = String(AText) + u"\r\n" + (own ? own->Message() : vcl::Utf8ToString(E.what()));
  Trace(text);
  try {
    core::ShowSimpleMessage(text, nullptr);
  } catch (const std::exception&) {
    // Without a user interface the log keeps the report; the operation stops all the same.
  }
  throw vcl::EAbort(u"");
}

void TQvZefaStyleManagerACe::ReloadImages(Integer AColorForACL, bool AReload) {
  if (const TQvStyleImagesHook& hook = ImagesHook())
    if (vcl::IPtr<qrl::IQvApplicationContext> context = GetAppContext()) hook(context.get(), AColorForACL, AReload);
}

String TQvZefaStyleManagerACe::GetStylesFolder() {
  return FStylesFolder.empty() ? qrl::QRLQorvaEnv::QRLPackagePath() + u"Styles/" : FStylesFolder;
}

String TQvZefaStyleManagerACe::GetDefaultColorsFileName() { return GetStylesFolder() + u"default.acl"; }

String TQvZefaStyleManagerACe::StyleFile(vcl::StringView AExtension) {
  return GetStylesFolder() + kStyleName + String(AExtension);
}

namespace {

constexpr vcl::Char FoldAscii(vcl::Char C) noexcept { return C >= u'A' && C <= u'Z' ? static_cast<vcl::Char>(C + 32) : C; }

/// Runs AStep with AValue set to ANew; when AStep raises, AValue is as it was before (a colour file
/// that cannot be read leaves the colours and their variant as they were).
template <class T, class TStep>
void KeepOnFailure(T& AValue, T ANew, TStep&& AStep) {
  T was = std::exchange(AValue, std::move(ANew));
  try {
    AStep();
  } catch (...) {
    AValue = std::move(was);
    throw;
  }
}

}  // namespace

size_t TQvZefaStyleManagerACe::TNameHash::operator()(vcl::StringView AName) const noexcept {
  return std::hash<vcl::StringView>{}(AName);
}

bool TQvZefaStyleManagerACe::TNameEqual::operator()(vcl::StringView A, vcl::StringView B) const noexcept {
  return A == B;
}

TColor TQvZefaStyleManagerACe::GetZEFAColor(const String& AColorName) {
  // The name folded to lower case as the colour files' lines are: on the stack for plain names of
  // usual length (no allocation); a name with letters beyond ASCII folds as the whole line did.
  constexpr size_t kShortName = 64;
  vcl::Char shortName[kShortName];
  String longName;
  vcl::StringView folded;
  const bool plain = std::all_of(AColorName.begin(), AColorName.end(), [](vcl::Char AChar) { return AChar < 0x80; });
  if (plain && AColorName.size() <= kShortName) {
    for (size_t i = 0; i < AColorName.size(); ++i) shortName[i] = FoldAscii(AColorName[i]);
    folded = vcl::StringView(shortName, AColorName.size());
  } else {
    longName = vcl::AnsiLowerCase(AColorName);
    folded = longName;
  }
  const auto it = FColorNames.find(folded);
  if (it != FColorNames.end()) return it->second;
  if (!FStyleLoaded) return vcl::clWhite;
  throw EQvZEFAColorNotDefined(vcl::Format(SStyleColorNotDefined, {AColorName}));
}

void TQvZefaStyleManagerACe::LoadColorFile(const String& AFileName) {
  if (!IsPlainFile(AFileName)) throw ECannotLoadACL(vcl::Format(SStyleACLNotLoaded, {AFileName}));
  vcl::TStringList lines;
  try {
    lines.LoadFromFile(AFileName);
  } catch (const vcl::Exception&) {
    // A file that cannot be opened or read whole cannot be loaded, as one that is not there: the
    // start-up keeps the look in force instead of failing on it.
    throw ECannotLoadACL(vcl::Format(SStyleACLNotLoaded, {AFileName}));
  }
  const String variant = vcl::IntToStr(FColorForACL) + u"|";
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
    FColorNames[name] = color;  // the line was folded to lower case above
  }
}

void TQvZefaStyleManagerACe::LoadEditButtonColors() {
  // The drop-down button of a combo box in its three states, as the active look paints it.
  const vcl::TCustomStyleServices* style = vcl::StyleServices();
  FColorNames[u"acl_editbuttonnormal"] = style->GetStyleColor(vcl::scButtonNormal);
  FColorNames[u"acl_editbuttondisabled"] = style->GetStyleColor(vcl::scButtonDisabled);
  FColorNames[u"acl_editbuttonhot"] = style->GetStyleColor(vcl::scButtonHot);
}

void TQvZefaStyleManagerACe::LoadACLColors(const String& AFileName, Integer) {
  KeepOnFailure(FColorNames, {}, [&] {
    LoadEditButtonColors();
    LoadColorFile(GetDefaultColorsFileName());
    LoadColorFile(AFileName);
  });
}

bool TQvZefaStyleManagerACe::LoadZefaStyleFiles(String& AMissing) {
  const String styleFile = StyleFile(u".vsf");
  if (!IsPlainFile(styleFile)) {
    AMissing = vcl::Format(SStyleVSFNotLoaded, {styleFile});
    return false;
  }
  Trace(vcl::Format(u"Loading the file %s.", {styleFile}));
  // The style is read into an object of its own and takes the place of the one in force only once
  // its colours are read too: a switch refused on the way leaves the look as it was, whole.
  auto style = std::make_unique<TQvZefaStyle>();
  try {
    style->LoadFromFile(styleFile);
  } catch (const std::exception& e) {
    ReportAndAbort(vcl::Format(SStyleNotLoaded, {styleFile}), e);
  }
  vcl::TCustomStyle* const look = vcl::TStyleManager::ActiveStyle();
  try {
    vcl::TStyleManager::SetStyle(style.get());
  } catch (const std::exception& e) {
    vcl::TStyleManager::SetStyle(look);
    ReportAndAbort(SVisualStyleNotSet, e);
  }
  try {
    LoadACLColors(StyleFile(u".acl"), 0);
  } catch (...) {
    vcl::TStyleManager::SetStyle(look);
    throw;
  }
  FZefaStyle = std::move(style);
  return true;
}

bool TQvZefaStyleManagerACe::ApplyZefaStyle(String& AMissing) {
  Trace(u"Setting the ZEFA style.");
  Trace(vcl::Format(u"Setting the %s style.", {String(kStyleName)}));
  // A style file that is not there refuses the switch: the selection and the colours stay.
  if (!LoadZefaStyleFiles(AMissing)) return false;
  FSelectedStyle = ssZefa;
  ReloadImages(-1, true);
  FStyleLoaded = true;
  return true;
}

void TQvZefaStyleManagerACe::SetZefaStyle() {
  if (String missing; !ApplyZefaStyle(missing)) throw ECannotLoadVSF(missing);
}

bool TQvZefaStyleManagerACe::ApplySystemStyle(bool AForcedZefa, String& AMissing) {
  Trace(vcl::Format(u"Setting System Style, Forcing Zefa style: %s.", {String(AForcedZefa ? u"True" : u"False")}));
  const TSelectedStyle selected =
      AForcedZefa || !vcl::StyleServices()->Enabled() ? ssSystemForcedZefa : ssSystem;
  Trace(vcl::Format(u"Styles are enabled: %s.", {String(vcl::StyleServices()->Enabled() ? u"True" : u"False")}));
  // A style or colour file that is not there refuses the switch: the look stays as it was, its
  // selection and its colours with it.
  if (selected == ssSystemForcedZefa) {
    Trace(u"Setting style Zefa.");
    if (!LoadZefaStyleFiles(AMissing)) return false;
  } else {
    Trace(u"Setting style using graphics from API Windows.");
    vcl::TCustomStyle* const look = vcl::TStyleManager::ActiveStyle();
    vcl::TStyleManager::SetStyle(nullptr);
    try {
      KeepOnFailure(FColorNames, {}, [this] {
        LoadEditButtonColors();
        LoadColorFile(GetDefaultColorsFileName());
      });
    } catch (...) {
      vcl::TStyleManager::SetStyle(look);
      throw;
    }
  }
  FSelectedStyle = selected;
  ReloadImages(-1, true);
  FStyleLoaded = true;
  return true;
}

void TQvZefaStyleManagerACe::SetSystemStyle(bool AForcedZefa) {
  if (String missing; !ApplySystemStyle(AForcedZefa, missing)) throw ECannotLoadVSF(missing);
}

bool TQvZefaStyleManagerACe::ApplySelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle ADefaultStyle,
                                                String& AMissing) {
  switch (ASelectedStyle) {
    case ssSystem: return ApplySystemStyle(false, AMissing);
    case ssSystemForcedZefa: {
      vcl::IPtr<IQvQorvaEnvACe> env;
      const bool developer = GetAppContext() && vcl::Supports(GetAppContext(), env) && env->GetIsDeveloper();
      return ApplySystemStyle(developer, AMissing);
    }
    case ssZefa: return ApplyZefaStyle(AMissing);
    default: return ApplySelectedStyle(ADefaultStyle, ssZefa, AMissing);
  }
}

void TQvZefaStyleManagerACe::SetSelectedStyle(TSelectedStyle ASelectedStyle, TSelectedStyle ADefaultStyle) {
  if (String missing; !ApplySelectedStyle(ASelectedStyle, ADefaultStyle, missing)) throw ECannotLoadVSF(missing);
}

namespace {

const char16_t kSelectedStyleKey[] = u"\\Software\\Zefa Software\\Qorva\\SelectedStyle";

}  // namespace

void TQvZefaStyleManagerACe::SaveStyleToRegistry(TSelectedStyle ASelectedStyle) {
  os::RegistryStore store(os::RegistryStore::DefaultPath());
  store.CreateKey(kSelectedStyleKey);
  store.WriteString(kSelectedStyleKey, u"SelectedStyleIndex", vcl::IntToStr(static_cast<Integer>(ASelectedStyle)));
}

bool TQvZefaStyleManagerACe::ApplyStyleFromRegistry(TSelectedStyle ADefaultStyle, String& AMissing) {
  // The stored choice (the decimal text SaveStyleToRegistry writes, or a number); ADefaultStyle
  // when there is none or the store cannot be read.
  Integer stored = static_cast<Integer>(ADefaultStyle);
  try {
    const String path = os::RegistryStore::DefaultPath();
    if (!path.empty()) {
      os::RegistryStore store(path);
      String text;
      uint32_t number = 0;
      if (store.ReadString(kSelectedStyleKey, u"SelectedStyleIndex", text)) {
        if (!vcl::TryStrToInt(vcl::Trim(text), stored)) stored = static_cast<Integer>(ADefaultStyle);
      } else if (store.ReadInteger(kSelectedStyleKey, u"SelectedStyleIndex", number)) {
        stored = static_cast<Integer>(number);
      }
    }
  } catch (const vcl::EOSError&) {
    stored = static_cast<Integer>(ADefaultStyle);
  }
  const bool known = stored >= ssSystem && stored <= ssZefa;
  return ApplySelectedStyle(known ? static_cast<TSelectedStyle>(stored) : ADefaultStyle, ssZefa, AMissing);
}

void TQvZefaStyleManagerACe::SetStyleFromRegistry(TSelectedStyle ADefaultStyle) {
  if (String missing; !ApplyStyleFromRegistry(ADefaultStyle, missing)) throw ECannotLoadVSF(missing);
}

bool TQvZefaStyleManagerACe::ApplyStoredStyleOnce(TSelectedStyle ADefaultStyle, String& AProblem) {
  if (!FStoredStyleTried) {
    FStoredStyleTried = true;
    FStoredStyleApplied = ApplyStyleFromRegistry(ADefaultStyle, FStoredStyleProblem);
  }
  AProblem = FStoredStyleProblem;
  return FStoredStyleApplied;
}

void TQvZefaStyleManagerACe::ReloadColorForZefaStyle(Integer AColorForACL) {
  if (FSelectedStyle != ssZefa || AColorForACL == FColorForACL) return;
  Trace(u"Reloading colors for current ZEFA style.");
  KeepOnFailure(FColorForACL, AColorForACL, [this] { LoadACLColors(StyleFile(u".acl"), 0); });
  ReloadImages(AColorForACL, false);
}

void TQvZefaStyleManagerACe::ReloadColorAndBitmapsForZefaStyle(Integer AColorForACL) {
  if (FSelectedStyle != ssZefa || AColorForACL == FColorForACL) return;
  Trace(u"Reloading colors and bitmaps for current ZEFA style.");
  KeepOnFailure(FColorForACL, AColorForACL, [this] { LoadACLColors(StyleFile(u".acl"), 0); });
  ReloadImages(AColorForACL, true);
}

}  // namespace project
