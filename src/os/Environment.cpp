// The process environment.
#include "os/Environment.h"

#include <string>
#include <unordered_map>

#include "base/Utf.h"
#include "os/system/SysProcess.h"

namespace os {
namespace {

bool ValidName(const vcl::String& name) {
  return !name.empty() && name.find(u'=') == vcl::String::npos && name.find(u'\0') == vcl::String::npos;
}

}  // namespace

bool Environment::Get(const vcl::String& name, vcl::String& value) {
  value.clear();
  std::string found;
  if (!ValidName(name) || !sys::EnvironmentValue(vcl::StringToUtf8(name).c_str(), found)) return false;
  value = vcl::Utf8ToString(found);
  return true;
}

vcl::String Environment::Get(const vcl::String& name) {
  vcl::String value;
  Get(name, value);
  return value;
}

bool Environment::IsSet(const vcl::String& name) {
  vcl::String value;
  return Get(name, value);
}

bool Environment::Set(const vcl::String& name, const vcl::String& value) {
  if (!ValidName(name) || value.find(u'\0') != vcl::String::npos) return false;
  return sys::SetEnvironmentValue(vcl::StringToUtf8(name).c_str(), vcl::StringToUtf8(value).c_str());
}

bool Environment::Unset(const vcl::String& name) {
  if (!ValidName(name)) return false;
  return sys::UnsetEnvironmentValue(vcl::StringToUtf8(name).c_str());
}

std::vector<vcl::String> Environment::Block() {
  std::vector<vcl::String> block;
  for (const std::string& entry : sys::EnvironmentBlock()) block.push_back(vcl::Utf8ToString(entry));
  return block;
}

vcl::String Environment::Expand(const vcl::String& text) {
  if (text.find(u'%') == vcl::String::npos) return text;
  // Every name is looked up in one picture of the environment, taken at once.
  std::unordered_map<std::string, std::string> values;
  for (const std::string& entry : sys::EnvironmentBlock())
    if (const size_t eq = entry.find('='); eq != std::string::npos) values.emplace(entry.substr(0, eq), entry.substr(eq + 1));
  const auto lookup = [&values](const vcl::String& name, vcl::String& value) {
    if (!ValidName(name)) return false;
    const auto found = values.find(vcl::StringToUtf8(name));
    if (found == values.end()) return false;
    value = vcl::Utf8ToString(found->second);
    return true;
  };
  vcl::String out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != u'%') {
      out.push_back(text[i++]);
      continue;
    }
    const size_t close = text.find(u'%', i + 1);
    if (close == vcl::String::npos) {  // an unfinished name stays as written
      out.append(text, i, vcl::String::npos);
      break;
    }
    vcl::String value;
    if (close > i + 1 && lookup(text.substr(i + 1, close - i - 1), value))
      out += value;
    else
      out.append(text, i, close - i + 1);
    i = close + 1;
  }
  return out;
}

}  // namespace os
