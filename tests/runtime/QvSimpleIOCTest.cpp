/*
 * Exercises a registry that maps names, compared without regard to letter case, to factory
 * functions. RegisterType stores a factory once per name, Exchange lays an override over it, New
 * and Resolve call whichever is current, and RestoreAll drops the overrides but leaves the
 * registrations. The products carry a tag, so a test can tell from the object it gets which
 * factory made it.
 */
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
  explicit TProduct(std::string ATag) : FTag(std::move(ATag)) {}
  std::string Tag() override { return FTag; }

 private:
  std::string FTag;
};

// Each call of the returned function makes a new product and adds one to ACalls when that is
// given; the counter must outlive the function, which keeps just the pointer.
TIOCFunc Maker(const std::string& ATag, int* ACalls = nullptr) {
  return [ATag, ACalls]() -> IPtr<IInterface> {
    if (ACalls) ++*ACalls;
    return vcl::New<TProduct>(ATag).As<IInterface>();
  };
}

std::string TagOf(const IPtr<IInterface>& AObj) { return AObj.As<IProduct>()->Tag(); }

class SimpleIOCTest : public ::testing::Test {
 protected:
  IPtr<IQvSimpleIOC> FIoc = vcl::New<qrl::TQvSimpleIOC>();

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
    // RegisterType and Exchange have to refuse the same bad input with the same exception and
    // message, so each row runs through both.
    for (bool exchange : {false, true}) {
      auto call = [&] { exchange ? FIoc->Exchange(row.name, proc) : FIoc->RegisterType(row.name, proc); };
      if (row.kind == kEmptyName) {
        EXPECT_EQ(MessageOf<qrl::ESimpleIOC_EmptyTypeName>(call), row.message) << exchange;
      } else {
        EXPECT_EQ(MessageOf<qrl::ESimpleIOC_NilProc>(call), row.message) << exchange;
      }
    }
  }
  EXPECT_THROW(FIoc->New(u"Tiskárna"), qrl::ESimpleIOC_HaveNotBeenRegistered) << "nothing was registered";
}

TEST_F(SimpleIOCTest, NamesIgnoreLetterCase) {
  FIoc->RegisterType(u"Čtečka", Maker("first"));
  // The message shows the name as this caller wrote it, not as it was first registered.
  EXPECT_EQ(MessageOf<qrl::ESimpleIOC_AlreadyRegistered>([&] { FIoc->RegisterType(u"ČTEČKA", Maker("second")); }),
            "Druhá registrace třídy ČTEČKA!");
  EXPECT_EQ(TagOf(FIoc->New(u"čtečka")), "first") << "the failed registration changed nothing";
  EXPECT_EQ(TagOf(FIoc->Resolve(u"ČteČka")), "first");
  EXPECT_THROW(FIoc->RegisterType(u"Čtečka", Maker("x")), qrl::ESimpleIOC) << "the family's base catches it";
}

TEST_F(SimpleIOCTest, UnknownNameAndFailingFactory) {
  FIoc->RegisterType(u"{E90047BC-1560-4962-8850-955DDFD97353}", Maker("reader"));
  EXPECT_EQ(TagOf(FIoc->New(u"{e90047bc-1560-4962-8850-955ddfd97353}")), "reader");
  EXPECT_EQ(MessageOf<qrl::ESimpleIOC_HaveNotBeenRegistered>([&] { FIoc->New(u"Nikdo"); }),
            "Třída Nikdo nebyla registrována!");
  EXPECT_THROW(FIoc->Resolve(u"Nikdo"), qrl::ESimpleIOC_HaveNotBeenRegistered);
  // A factory's own exception reaches the caller of New unchanged, not wrapped in one of the
  // registry's.
  FIoc->RegisterType(u"Vadná", []() -> IPtr<IInterface> { throw vcl::EConvertError(u"nelze"); });
  EXPECT_EQ(MessageOf<vcl::EConvertError>([&] { FIoc->New(u"Vadná"); }), "nelze");
}

TEST_F(SimpleIOCTest, EveryNewCallsTheFactory) {
  int calls = 0;
  FIoc->RegisterType(u"Fresh", Maker("fresh", &calls));
  // Both products stay alive until they are compared, so different addresses prove two objects.
  IPtr<IInterface> a = FIoc->New(u"Fresh");
  IPtr<IInterface> b = FIoc->Resolve(u"Fresh");
  EXPECT_EQ(calls, 2);
  EXPECT_NE(a, b);
  // A factory that hands out one shared instance gives it each time.
  IPtr<IInterface> shared = vcl::New<TProduct>("shared").As<IInterface>();
  FIoc->RegisterType(u"Shared", [shared] { return shared; });
  EXPECT_EQ(FIoc->New(u"Shared"), FIoc->New(u"Shared"));
}

TEST_F(SimpleIOCTest, ExchangeAndRestore) {
  FIoc->RegisterType(u"Tisk", Maker("registered"));
  FIoc->Exchange(u"tisk", Maker("override 1"));
  EXPECT_EQ(TagOf(FIoc->New(u"Tisk")), "override 1");
  FIoc->Exchange(u"TISK", Maker("override 2"));
  EXPECT_EQ(TagOf(FIoc->New(u"Tisk")), "override 2") << "only the last override counts";
  // With nothing registered under the name, the factory becomes the registration itself, which is
  // why RegisterType then refuses the name and RestoreAll leaves it.
  FIoc->Exchange(u"Nový", Maker("new"));  // unknown: registered as its factory
  EXPECT_EQ(TagOf(FIoc->New(u"Nový")), "new");
  EXPECT_THROW(FIoc->RegisterType(u"Nový", Maker("x")), qrl::ESimpleIOC_AlreadyRegistered);
  FIoc->RestoreAll();
  EXPECT_EQ(TagOf(FIoc->New(u"Tisk")), "registered");
  EXPECT_EQ(TagOf(FIoc->New(u"Nový")), "new") << "RestoreAll removes no registration";
  FIoc->RestoreAll();
  EXPECT_EQ(TagOf(FIoc->New(u"Tisk")), "registered");
}

TEST_F(SimpleIOCTest, OverrideMayExchangeItsOwnName) {
  FIoc->RegisterType(u"Self", Maker("registered"));
  const std::string tag(64, 'b');  // long enough to live on the heap
  // The running function replaces itself in the registry and then still reads its captured tag, so
  // New has to keep the function alive until it returns. The replacement takes effect from the
  // next New.
  FIoc->Exchange(u"Self", [this, tag]() -> IPtr<IInterface> {
    FIoc->Exchange(u"Self", Maker("after"));  // replaces the running override
    return vcl::New<TProduct>(tag).As<IInterface>();
  });
  EXPECT_EQ(TagOf(FIoc->New(u"Self")), tag);
  EXPECT_EQ(TagOf(FIoc->New(u"Self")), "after");
}

TEST(SimpleIOC, PlainObjectFreedByItsOwner) {
  auto captured = std::make_shared<int>(0);
  {
    // Held by a unique_ptr instead of an interface reference, so deletion frees it directly. The
    // count of 3 is the local pointer plus the copies in the registered factory and in the
    // override.
    auto ioc = std::make_unique<qrl::TQvSimpleIOC>();
    ioc->RegisterType(u"A", [captured] { return IPtr<IInterface>(); });
    ioc->Exchange(u"A", [captured] { return IPtr<IInterface>(); });
    EXPECT_EQ(ioc->New(u"A"), nullptr) << "a factory may return nothing";
    EXPECT_EQ(captured.use_count(), 3);
  }
  EXPECT_EQ(captured.use_count(), 1) << "freeing the registry frees its factories";
}

}  // namespace
