#include "runtime/QvSimpleIOC.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "base/RaisedMessage.h"
#include "base/Utf.h"

namespace {

using vcltest::MessageOf;

using qrl::IQvSimpleIOC;
using qrl::TIOCFunc;
using vcl::IInterface;
using vcl::IPtr;
using vcl::String;

struct IProduct : IInterface {
  static constexpr vcl::TGUID IID = vcl::GuidOf("{5E0F3B2A-7C1D-4E8F-A9B0-C1D2E3F4A5B6}");
  virtual std::string Tag() = 0;
};

class TProduct : public vcl::TInterfacedObject, public IProduct {
  VCL_CLASS(TProduct, vcl::TInterfacedObject)
  VCL_INTERFACES(vcl::TInterfacedObject, IProduct)
 public:
  explicit TProduct(std::string tag) : fTag(std::move(tag)) {}
  std::string Tag() override { return fTag; }

 private:
  std::string fTag;
};

TIOCFunc Maker(const std::string& tag, int* calls = nullptr) {
  return [tag, calls]() -> IPtr<IInterface> {
    if (calls) ++*calls;
    return vcl::New<TProduct>(tag).As<IInterface>();
  };
}

std::string TagOf(const IPtr<IInterface>& obj) { return obj.As<IProduct>()->Tag(); }

class SimpleIOCTest : public ::testing::Test {
 protected:
  IPtr<IQvSimpleIOC> ioc = vcl::New<qrl::TQvSimpleIOC>();

};

TEST_F(SimpleIOCTest, ValidationOfNameAndFactory) {
  enum Kind { kEmptyName, kNilProc };
  struct Row {
    const char16_t* name;
    bool withProc;
    Kind kind;
    const char* message;
  };
  static const Row rows[] = {
      {u"", false, kEmptyName, "Název musí být vyplněn!"},  // the name is checked first
      {u"", true, kEmptyName, "Název musí být vyplněn!"},
      {u"Tiskárna", false, kNilProc, "Proc pro typ Tiskárna musí být předána!"},
  };
  for (const Row& row : rows) {
    const TIOCFunc proc = row.withProc ? Maker("x") : TIOCFunc();
    for (bool exchange : {false, true}) {
      auto call = [&] { exchange ? ioc->Exchange(row.name, proc) : ioc->RegisterType(row.name, proc); };
      if (row.kind == kEmptyName)
        EXPECT_EQ(MessageOf<qrl::ESimpleIOC_EmptyTypeName>(call), row.message) << exchange;
      else
        EXPECT_EQ(MessageOf<qrl::ESimpleIOC_NilProc>(call), row.message) << exchange;
    }
  }
  EXPECT_THROW(ioc->New(u"Tiskárna"), qrl::ESimpleIOC_HaveNotBeenRegistered) << "nothing was registered";
}

TEST_F(SimpleIOCTest, NamesIgnoreLetterCase) {
  ioc->RegisterType(u"Čtečka", Maker("first"));
  EXPECT_EQ(MessageOf<qrl::ESimpleIOC_AlreadyRegistered>([&] { ioc->RegisterType(u"ČTEČKA", Maker("second")); }),
            "Druhá registrace třídy ČTEČKA!");
  EXPECT_EQ(TagOf(ioc->New(u"čtečka")), "first") << "the failed registration changed nothing";
  EXPECT_EQ(TagOf(ioc->Resolve(u"ČteČka")), "first");
  EXPECT_THROW(ioc->RegisterType(u"Čtečka", Maker("x")), qrl::ESimpleIOC) << "the family's base catches it";
}

TEST_F(SimpleIOCTest, UnknownNameAndFailingFactory) {
  ioc->RegisterType(u"{E90047BC-1560-4962-8850-955DDFD97353}", Maker("reader"));
  EXPECT_EQ(TagOf(ioc->New(u"{e90047bc-1560-4962-8850-955ddfd97353}")), "reader");
  EXPECT_EQ(MessageOf<qrl::ESimpleIOC_HaveNotBeenRegistered>([&] { ioc->New(u"Nikdo"); }),
            "Třída Nikdo nebyla registrována!");
  EXPECT_THROW(ioc->Resolve(u"Nikdo"), qrl::ESimpleIOC_HaveNotBeenRegistered);
  ioc->RegisterType(u"Vadná", []() -> IPtr<IInterface> { throw vcl::EConvertError(u"nelze"); });
  EXPECT_EQ(MessageOf<vcl::EConvertError>([&] { ioc->New(u"Vadná"); }), "nelze");
}

TEST_F(SimpleIOCTest, EveryNewCallsTheFactory) {
  int calls = 0;
  ioc->RegisterType(u"Fresh", Maker("fresh", &calls));
  IPtr<IInterface> a = ioc->New(u"Fresh");
  IPtr<IInterface> b = ioc->Resolve(u"Fresh");
  EXPECT_EQ(calls, 2);
  EXPECT_NE(a, b);
  // A factory that hands out one shared instance gives it each time.
  IPtr<IInterface> shared = vcl::New<TProduct>("shared").As<IInterface>();
  ioc->RegisterType(u"Shared", [shared] { return shared; });
  EXPECT_EQ(ioc->New(u"Shared"), ioc->New(u"Shared"));
}

TEST_F(SimpleIOCTest, ExchangeAndRestore) {
  ioc->RegisterType(u"Tisk", Maker("registered"));
  ioc->Exchange(u"tisk", Maker("override 1"));
  EXPECT_EQ(TagOf(ioc->New(u"Tisk")), "override 1");
  ioc->Exchange(u"TISK", Maker("override 2"));
  EXPECT_EQ(TagOf(ioc->New(u"Tisk")), "override 2") << "only the last override counts";
  ioc->Exchange(u"Nový", Maker("new"));  // unknown: registered as its factory
  EXPECT_EQ(TagOf(ioc->New(u"Nový")), "new");
  EXPECT_THROW(ioc->RegisterType(u"Nový", Maker("x")), qrl::ESimpleIOC_AlreadyRegistered);
  ioc->RestoreAll();
  EXPECT_EQ(TagOf(ioc->New(u"Tisk")), "registered");
  EXPECT_EQ(TagOf(ioc->New(u"Nový")), "new") << "RestoreAll removes no registration";
  ioc->RestoreAll();
  EXPECT_EQ(TagOf(ioc->New(u"Tisk")), "registered");
}

TEST_F(SimpleIOCTest, OverrideMayExchangeItsOwnName) {
  ioc->RegisterType(u"Self", Maker("registered"));
  const std::string tag(64, 'b');  // long enough to live on the heap
  ioc->Exchange(u"Self", [this, tag]() -> IPtr<IInterface> {
    ioc->Exchange(u"Self", Maker("after"));  // replaces the running override
    return vcl::New<TProduct>(tag).As<IInterface>();
  });
  EXPECT_EQ(TagOf(ioc->New(u"Self")), tag);
  EXPECT_EQ(TagOf(ioc->New(u"Self")), "after");
}

TEST(SimpleIOC, PlainObjectFreedByItsOwner) {
  auto captured = std::make_shared<int>(0);
  {
    auto ioc = std::make_unique<qrl::TQvSimpleIOC>();
    ioc->RegisterType(u"A", [captured] { return IPtr<IInterface>(); });
    ioc->Exchange(u"A", [captured] { return IPtr<IInterface>(); });
    EXPECT_EQ(ioc->New(u"A"), nullptr) << "a factory may return nothing";
    EXPECT_EQ(captured.use_count(), 3);
  }
  EXPECT_EQ(captured.use_count(), 1) << "freeing the registry frees its factories";
}

}  // namespace
