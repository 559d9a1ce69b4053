/*
 * Checks the list of event handlers and the single handler, above all what disposal does to each.
 * The list keeps a handler once however often it is added, and after Dispose it takes no more. A
 * handler stays usable when its list is disposed of, and turns inactive when it is disposed of
 * itself.
 */
#include "runtime/QvEventHandlers.h"

#include <gtest/gtest.h>

using namespace qrl;
using vcl::IPtr;

namespace {

enum TKind { ekOpen, ekClose };

/// A handlers list that exposes its entries, as an owner firing them does.
class TOwnerHandlers : public TQvEventHandlers<TKind> {
 public:
  // The pointers are borrowed, not counted. An empty result can also mean a disposed list, which
  // Disposed tells apart.
  std::vector<IQvEventHandler<TKind>*> Entries() {
    std::vector<IQvEventHandler<TKind>*> out;
    if (FEventHandlers)
      for (const auto& h : *FEventHandlers) out.push_back(h.get());
    return out;
  }
  bool Disposed() const { return !FEventHandlers; }
};

TEST(QvEventHandlers, KeepsOneEntryPerHandlerInAddingOrder) {
  auto handlers = vcl::New<TOwnerHandlers>();
  IPtr<IQvEventHandler<TKind>> a = vcl::New<TQvEventHandler<TKind>>(ekOpen, true);
  IPtr<IQvEventHandler<TKind>> b = vcl::New<TQvEventHandler<TKind>>(ekClose, false);
  handlers->Add(a);
  handlers->Add(b);
  handlers->Add(a);
  EXPECT_EQ(handlers->Entries(), (std::vector<IQvEventHandler<TKind>*>{a.get(), b.get()}));
  handlers->Remove(a);
  handlers->Remove(a);
  EXPECT_EQ(handlers->Entries(), (std::vector<IQvEventHandler<TKind>*>{b.get()}));
}

TEST(QvEventHandlers, DisposeDropsTheListForGood) {
  auto handlers = vcl::New<TOwnerHandlers>();
  IPtr<IQvEventHandler<TKind>> a = vcl::New<TQvEventHandler<TKind>>(ekOpen, true);
  handlers->Add(a);
  IPtr<IQvDisposable> disposable;
  ASSERT_TRUE(vcl::Supports(IPtr<IQvEventHandlers<TKind>>(handlers), disposable));
  disposable->Dispose();
  EXPECT_TRUE(handlers->Disposed());
  // Adding after Dispose must not create the list anew, and a, which it once held, remains active.
  handlers->Add(a);
  handlers->Remove(a);
  EXPECT_TRUE(handlers->Disposed());
  EXPECT_EQ(a->GetActive(), true);
}

TEST(QvEventHandler, DisposeDeactivates) {
  IPtr<IQvEventHandler<TKind>> h = vcl::New<TQvEventHandler<TKind>>(ekClose, true);
  EXPECT_EQ(h->EventType(), ekClose);
  h->SetActive(false);
  EXPECT_FALSE(h->GetActive());
  // Activated again so that the change made by Dispose is visible.
  h->SetActive(true);
  h.As<IQvDisposable>()->Dispose();
  EXPECT_FALSE(h->GetActive());
}

}  // namespace
