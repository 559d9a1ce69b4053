// The process environment.
#include "os/Environment.h"

#include <cstdlib>
#include <mutex>
#include <string>

#include "base/Utf.h"

extern char** environ;

namespace os {
namespace {

std::mutex& EnvLock() {
  static std::mutex lock;
  return lock;
}

bool ValidName(const vcl::String& name) {
  return !name.empty() && name.find(u'=') == vcl::String::npos && name.find(u'\0') == vcl::String::npos;
}

// Caller holds the lock.
bool Lookup(const vcl::String& name, vcl::String& value) {
  value.clear();
  if (!ValidName(name)) return false;
  const char* v = ::getenv(vcl::StringToUtf8(name).c_str());
  if (v == nullptr) return false;
  value = vcl::Utf8ToString(v);
  return true;
}

}  // namespace

bool Environment::Get(const vcl::String& name, vcl::String& value) {
  std::lock_guard<std::mutex> guard(EnvLock());
  return Lookup(name, value);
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
  std::lock_guard<std::mutex> guard(EnvLock());
  return ::setenv(vcl::StringToUtf8(name).c_str(), vcl::StringToUtf8(value).c_str(), 1) == 0;
}

bool Environment::Unset(const vcl::String& name) {
  if (!ValidName(name)) return false;
  std::lock_guard<std::mutex> guard(EnvLock());
  return ::unsetenv(vcl::StringToUtf8(name).c_str()) == 0;
}

std::vector<vcl::String> Environment::Block() {
  std::lock_guard<std::mutex> guard(EnvLock());
  std::vector<vcl::String> block;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry)
    block.push_back(vcl::Utf8ToString(*entry));
  return block;
}

vcl::String Environment::Expand(const vcl::String& text) {
  std::lock_guard<std::mutex> guard(EnvLock());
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
    if (close > i + 1 && Lookup(text.substr(i + 1, close - i - 1), value))
      out += value;
    else
      out.append(text, i, close - i + 1);
    i = close + 1;
  }
  return out;
}

}  // namespace os
