#include "Props.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

#include "core/Params.h"
#include "os/FileSys.h"
#include "vcl/Exceptions.h"
#include "vcl/Streams.h"
#include "vcl/Utf.h"

namespace mirvane {

namespace {

std::string Utf8(const vcl::String& AText) { return vcl::StringToUtf8(AText); }

std::unique_ptr<core::TQvParameters> LoadParams(const Blob& ABlob) {
  auto params = std::make_unique<core::TQvParameters>();
  if (ABlob.empty()) return params;
  vcl::TMemoryStream stream;
  stream.WriteBuffer(ABlob.data(), static_cast<vcl::Int64>(ABlob.size()));
  stream.SetPosition(0);
  try {
    params->LoadFromStream(stream);
  } catch (const vcl::Exception& e) {
    throw std::runtime_error("the properties are not a parameter list (" + Utf8(e.Message()) + ")");
  }
  return params;
}

Blob SaveParams(core::TQvParameters& AParams) {
  vcl::TMemoryStream stream;
  AParams.SaveToStream(stream);
  const auto* first = static_cast<const uint8_t*>(stream.Memory());
  return first == nullptr ? Blob() : Blob(first, first + stream.Size());
}

/// The types of the driver's own settings; every other name is text.
core::TQvDataType TypeOfSetting(vcl::StringView AName) {
  struct Setting {
    const char16_t* Name;
    core::TQvDataType Type;
  };
  static const Setting settings[] = {
      {u"SupportEncoding", core::dtBoolean},
      {u"ImportEncoding", core::dtInteger},
      {u"ExportEncoding", core::dtInteger},
      {u"SupportDefaultImportFileName", core::dtBoolean},
      {u"SupportExportSignature", core::dtBoolean},
      {u"StatementFileAfterProcess", core::dtInteger},
      {u"TrimZeros", core::dtBoolean},
      {u"SupportNonVisualExecution", core::dtInteger},
  };
  auto lower = [](vcl::StringView s) {
    vcl::String out(s);
    for (char16_t& c : out)
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return out;
  };
  for (const Setting& s : settings)
    if (lower(s.Name) == lower(AName)) return s.Type;
  return core::dtString;
}

}  // namespace

Blob ReadBlobFile(const std::string& APath) {
  std::ifstream in(APath, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return {};
    throw std::runtime_error("cannot read the properties file " + APath + ": " + std::strerror(errno));
  }
  Blob bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw std::runtime_error("cannot read the properties file " + APath);
  return bytes;
}

void WriteBlobFile(const std::string& APath, const Blob& ABlob) {
  try {
    os::FileSys::WriteFileAtomic(vcl::Utf8ToString(APath), std::string(ABlob.begin(), ABlob.end()));
  } catch (const vcl::Exception& e) {
    throw std::runtime_error("cannot write " + APath + ": " + Utf8(e.Message()));
  }
}

std::vector<PropertyText> ListProperties(const Blob& ABlob) {
  const auto params = LoadParams(ABlob);
  std::vector<PropertyText> list;
  for (vcl::Integer i = 0; i < params->Count(); ++i) {
    const core::TQvParameter* p = params->GetParam(i);
    std::string value;
    try {
      value = Utf8(p->AsString());
    } catch (const vcl::Exception&) {
      value = "(" + std::to_string(p->Count()) + " entries)";
    }
    list.push_back({Utf8(p->Name()), Utf8(core::QvDataTypeName(p->DataType())), value});
  }
  return list;
}

Blob SetProperty(const Blob& ABlob, const std::string& AName, const std::string& AValue) {
  const auto params = LoadParams(ABlob);
  const vcl::String name = vcl::Utf8ToString(AName);
  const vcl::String value = vcl::Utf8ToString(AValue);
  core::TQvParameter* p = params->ParamByName(name);
  if (p == nullptr) p = params->NewFromDataType(TypeOfSetting(name), name);
  try {
    if (p->DataType() == core::dtBoolean) {
      // The driver's yes/no values: "A"/"N" as the platform writes them, or true/false.
      if (AValue == "A" || AValue == "a" || AValue == "1" || AValue == "true" || AValue == "True")
        p->SetAsBoolean(true);
      else if (AValue == "N" || AValue == "n" || AValue == "0" || AValue == "false" || AValue == "False")
        p->SetAsBoolean(false);
      else
        throw std::invalid_argument("the property " + AName + " takes A or N, not " + AValue);
    } else {
      p->SetAsString(value);
    }
  } catch (const vcl::Exception& e) {
    throw std::invalid_argument("the property " + AName + " cannot take the value " + AValue + " (" +
                                Utf8(e.Message()) + ")");
  }
  return SaveParams(*params);
}

RunMessages ReadRunMessages(const Blob& ABlob) {
  try {
    const auto params = LoadParams(ABlob);
    return {Utf8(params->ParamAsString(u"ErrorMessage_NV", u"")), Utf8(params->ParamAsString(u"Result_State", u""))};
  } catch (const std::exception&) {
    return {};
  }
}

Blob WithoutRunMessages(const Blob& ABlob) {
  if (ABlob.empty()) return ABlob;
  try {
    const auto params = LoadParams(ABlob);
    bool changed = false;
    while (params->DeleteByName(u"ErrorMessage_NV")) changed = true;
    while (params->DeleteByName(u"Result_State")) changed = true;
    return changed ? SaveParams(*params) : ABlob;
  } catch (const std::exception&) {
    return ABlob;
  }
}

}  // namespace mirvane
