// The process environment.
#include "os/Environment.h"

#include <string>
#include <unordered_map>

#include "base/Utf.h"
#include "os/system/SysProcess.h"

namespace os {
namespace {

// Every lookup and change passes this check: "=" ends the name in a NAME=VALUE entry, and a null
// would cut the name short at c_str(), so that another variable would be meant.
bool ValidName(const vcl::String& AName) {
  return !AName.empty() && AName.find(u'=') == vcl::String::npos && AName.find(u'\0') == vcl::String::npos;
}

}  // namespace

bool Environment::Get(const vcl::String& AName, vcl::String& AValue) {
  // Cleared before AName is read, so the two must not be the same string.
  AValue.clear();
  std::string found;
  if (!ValidName(AName) || !sys::EnvironmentValue(vcl::StringToUtf8(AName).c_str(), found)) return false;
  AValue = vcl::Utf8ToString(found);
  return true;
}

vcl::String Environment::Get(const vcl::String& AName) {
  vcl::String value;
  // The result can be dropped, since a failed lookup leaves the value empty.
  Get(AName, value);
  return value;
}

bool Environment::IsSet(const vcl::String& AName) {
  vcl::String value;
  return Get(AName, value);
}

bool Environment::Set(const vcl::String& AName, const vcl::String& AValue) {
  // A null in the value would end it early at c_str(), so it is refused before anything changes.
  if (!ValidName(AName) || AValue.find(u'\0') != vcl::String::npos) return false;
  return sys::SetEnvironmentValue(vcl::StringToUtf8(AName).c_str(), vcl::StringToUtf8(AValue).c_str());
}

bool Environment::Unset(const vcl::String& AName) {
  if (!ValidName(AName)) return false;
  return sys::UnsetEnvironmentValue(vcl::StringToUtf8(AName).c_str());
}

std::vector<vcl::String> Environment::Block() {
  std::vector<vcl::String> block;
  for (const std::string& entry : sys::EnvironmentBlock()) block.push_back(vcl::Utf8ToString(entry));
  return block;
}

vcl::String Environment::Expand(const vcl::String& AText) {
  if (AText.find(u'%') == vcl::String::npos) return AText;
  // Every name is looked up in one picture of the environment, taken at once.
  std::unordered_map<std::string, std::string> values;
  // Should a name occur twice, emplace keeps the first entry.
  for (const std::string& entry : sys::EnvironmentBlock())
    if (const size_t eq = entry.find('='); eq != std::string::npos) values.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  const auto lookup = [&values](const vcl::String& AName, vcl::String& AValue) {
    if (!ValidName(AName)) return false;
    const auto found = values.find(vcl::StringToUtf8(AName));
    if (found == values.end()) return false;
    AValue = vcl::Utf8ToString(found->second);
    return true;
  };
  vcl::String out;
  out.reserve(AText.size());
  size_t i = 0;
  while (i < AText.size()) {
    if (AText[i] != u'%') {
      out.push_back(AText[i++]);
      continue;
    }
    const size_t close = AText.find(u'%', i + 1);
    if (close == vcl::String::npos) {  // an unfinished name stays as written
      out.append(AText, i, vcl::String::npos);
      break;
    }
    vcl::String value;
    // For "a%X%b", i is 1 and close is 3, so the name is the one character at 2; "%%" gives close
    // == i + 1 and is copied without a lookup.
    if (close > i + 1 && lookup(AText.substr(i + 1, close - i - 1), value))
      out += value;
    else
      out.append(AText, i, close - i + 1);
    // A closing "%" never opens the next name: with A unset, "%A%B%" stays whole even if B is set.
    i = close + 1;
  }
  return out;
}

}  // namespace os
