// Where the component library's controls find their context and object space, whether a control
// sits on a site form, and the stored sorting defaults per user and company.
#include "components/CmplQorva.h"

#include <map>

#include "QclTestSupport.h"
#include "core/Params.h"
#include "core/QorvaDoubles.h"
#include "ui/ExtCtrls.h"

namespace {

using vcl::String;

/// An object space that is its company's cache: the per-company properties by key, one user.
class TSpace : public qorvatest::TCompanyCacheDouble, public core::IQvObjectSpace {
  VCL_INTERFACES(qorvatest::TCompanyCacheDouble, core::IQvObjectSpace)
 public:
  String User = u"USER000001";
  // Borrowed from the fixture and shared by its spaces, so that what one user saves is within
  // reach of another. It must be set before a save or a load, which use it unchecked.
  std::map<String, std::unique_ptr<core::TQvParameters>>* Stored = nullptr;
  String GetUserID() override { return User; }
  void SavePropertiesForCompany(const String& ASubKey, core::TQvParameters* AParams) override {
    auto& slot = (*Stored)[ASubKey];
    // A save replaces the whole entry under its key with a new object, so nothing of an earlier
    // save remains and the caller's object is not held.
    slot = std::make_unique<core::TQvParameters>();
    slot->Assign(AParams);
  }
  // A key never saved leaves AParams as it came, which is how the loading code comes to its
  // defaults.
  void LoadPropertiesForCompany(const String& ASubKey, core::TQvParameters* AParams) override {
    if (auto it = Stored->find(ASubKey); it != Stored->end()) AParams->Assign(it->second.get());
  }
};

/// A context handing out one object space.
class TSpaceContext : public qorvatest::TPlainContextDouble {
 public:
  vcl::IPtr<core::IQvObjectSpace> Space;
  vcl::IPtr<core::IQvObjectSpace> GetObjectSpace() override { return Space; }
};

/// A component that carries a context (counting the questions).
class TContextual : public vcl::TComponent, public core::IQvContextualObject {
  VCL_CLASS(TContextual, vcl::TComponent)
 public:
  using vcl::TComponent::TComponent;
  vcl::IPtr<core::IQvContext> Context;
  // Shows whether a search reached this component at all, even when its result came from
  // elsewhere.
  int Asked = 0;
  vcl::IPtr<core::IQvContext> GetContext() override {
    ++Asked;
    return Context;
  }
  // Answers for the two listed interfaces only; for others the output is nulled before the failure
  // is returned.
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    if (AIid == core::IQvContextualObject::IID || AIid == vcl::IInterface::IID) {
      *AObj = static_cast<core::IQvContextualObject*>(this);
      return vcl::S_OK;
    }
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  // No reference counting: the tests keep this component on the stack, so releasing an interface
  // pointer to it must not destroy it.
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

/// A form that is a site form.
class TSiteForm : public vcl::TForm, public qcl::IQvSiteForm {
  VCL_CLASS(TSiteForm, vcl::TForm)
 public:
  using vcl::TForm::TForm;
  vcl::HRESULT QueryInterface(const vcl::TGUID& AIid, void** AObj) noexcept override {
    if (AIid == qcl::IQvSiteForm::IID || AIid == vcl::IInterface::IID) {
      *AObj = static_cast<qcl::IQvSiteForm*>(this);
      return vcl::S_OK;
    }
    *AObj = nullptr;
    return vcl::E_NOINTERFACE;
  }
  // Uncounted as well, since the form lives on the stack of the test.
  int32_t AddRef() noexcept override { return -1; }
  int32_t Release() noexcept override { return -1; }
};

class CmplQorvaTest : public qcltest::QclFixture {
 protected:
  std::map<String, std::unique_ptr<core::TQvParameters>> FStored;
  // Spaces made here differ only in their user; all of them read and write FStored.
  vcl::IPtr<core::IQvObjectSpace> NewSpace(const char16_t* AUser) {
    auto space = vcl::New<TSpace>();
    space->User = AUser;
    space->Stored = &FStored;
    return space.As<core::IQvObjectSpace>();
  }
};

TEST_F(CmplQorvaTest, TheContextComesFromTheEventElseFromTheComponentsAndTheirSurroundings) {
  auto ctx = vcl::New<TSpaceContext>();
  // This owner carries no context, so a control owned by it can find one only through its parent.
  TSiteForm owner(nullptr);
  TContextual holder(nullptr);
  holder.Context = ctx;
  // The owner's context.
  vcl::TForm form(&holder);
  EXPECT_EQ(qcl::CFxCmplQorva::FindContext({}, {&form}).get(), ctx.get());
  // The parent control's owner, for a control whose own owner has none.
  auto* panel = new vcl::TPanel(&holder);
  auto* inner = new vcl::TPanel(&owner);
  // The path to the context is now inner, its parent panel, then the panel's owner, holder. The
  // null entry before inner in the search below is passed over.
  inner->SetParent(panel);
  EXPECT_EQ(qcl::CFxCmplQorva::FindContext({}, {nullptr, inner}).get(), ctx.get());
  // The event answers first.
  auto other = vcl::New<TSpaceContext>();
  EXPECT_EQ(qcl::CFxCmplQorva::FindContext([&](vcl::TObject*) { return other.As<core::IQvContext>(); }, {&form}).get(),
            other.get());
  // With no event and no context in the surroundings, the result is null rather than an error.
  EXPECT_EQ(qcl::CFxCmplQorva::FindContext({}, {&owner}), nullptr);
  // Parent and owner differ here, so the link between the panels is undone first and each is
  // deleted on its own, before the owners go out of scope.
  inner->SetParent(nullptr);
  delete inner;
  delete panel;
}

TEST_F(CmplQorvaTest, AnObjectSpaceFromTheEventNeverWalksTheComponents) {
  auto ctx = vcl::New<TSpaceContext>();
  ctx->Space = NewSpace(u"A");
  TContextual holder(nullptr);
  holder.Context = ctx;
  auto fromEvent = NewSpace(u"B");
  EXPECT_EQ(qcl::CFxCmplQorva::FindObjectSpace([&](vcl::TObject*) { return fromEvent; }, {&holder}).get(), fromEvent.get());
  // The event's answer suffices, so the holder is not asked; without an event the same holder is
  // asked exactly once.
  EXPECT_EQ(holder.Asked, 0);
  EXPECT_EQ(qcl::CFxCmplQorva::FindObjectSpace({}, {&holder}).get(), ctx->Space.get());
  EXPECT_EQ(holder.Asked, 1);
}

TEST_F(CmplQorvaTest, AControlOnAPanelOfASiteFormIsOnASiteFormTheFormItselfNot) {
  TSiteForm site(nullptr);
  auto* panel = new vcl::TPanel(&site);
  panel->SetParent(&site);
  auto* label = new vcl::TPanel(&site);
  // The label sits two levels below the form, so the check has to climb past the panel and not
  // stop at the direct parent.
  label->SetParent(panel);
  EXPECT_TRUE(qcl::CFxCmplQorva::IsControlOnSiteForm(label));
  EXPECT_FALSE(qcl::CFxCmplQorva::IsControlOnSiteForm(&site));
  vcl::TForm plain(nullptr);
  auto* other = new vcl::TPanel(&plain);
  other->SetParent(&plain);
  EXPECT_FALSE(qcl::CFxCmplQorva::IsControlOnSiteForm(other));
}

TEST_F(CmplQorvaTest, SortingDefaultsAreKeptPerUser) {
  auto a = NewSpace(u"USERA00001"), b = NewSpace(u"USERB00001");
  // Both start as the opposite of the expected defaults, true and false, so the first load must
  // write them both to pass.
  bool first = false, sorted = true;
  qcl::CFxCmplQorva::LoadDefaultValueOfSorting(a, first, sorted);
  EXPECT_TRUE(first);
  EXPECT_FALSE(sorted);
  // The saved pair is again the opposite of the defaults, so the next load can return it only from
  // the store.
  qcl::CFxCmplQorva::SaveDefaultValueOfSorting(a, false, true);
  // The user's ID leads the key, which keeps the entries of several users apart in one company's
  // store.
  ASSERT_EQ(FStored.count(u"USERA00001/ShowFirstDisplayName"), 1u);
  EXPECT_NE(FStored[u"USERA00001/ShowFirstDisplayName"]->ParamByName(u"%s/SortObjectField"), nullptr);
  qcl::CFxCmplQorva::LoadDefaultValueOfSorting(a, first, sorted);
  EXPECT_FALSE(first);
  EXPECT_TRUE(sorted);
  // User B has saved nothing and gets the defaults, although the entry of user A lies in the same
  // map.
  qcl::CFxCmplQorva::LoadDefaultValueOfSorting(b, first, sorted);
  EXPECT_TRUE(first);
  EXPECT_FALSE(sorted);
  // Nothing happens without an object space.
  first = false;
  // The default would be true, so a value still false shows that a null space leaves the caller's
  // variables alone.
  qcl::CFxCmplQorva::LoadDefaultValueOfSorting(nullptr, first, sorted);
  EXPECT_FALSE(first);
}

}  // namespace
