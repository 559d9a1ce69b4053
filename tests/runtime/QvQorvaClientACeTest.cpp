/*
 * Registers the default client settings on a root application context and reads them back through
 * a child context, which finds what its parent holds.
 */
#include "runtime/QvQorvaClientACe.h"

#include <gtest/gtest.h>

namespace {

TEST(QorvaClientDefaults, AnswersTheDefaultsFromAContextAndItsChildren) {
  vcl::IPtr<qrl::IQvApplicationContext> root = vcl::New<qrl::TQvApplicationContext>();
  qrl::RegisterQorvaClientDefaults(root);
  auto child = root.As<qrl::IQvApplicationContextInternals>()->NewChildContext();
  auto client = child->GetExtension<qrl::IQvQorvaClientACe>();
  EXPECT_EQ(client->ScriptingStackCount(), 1000);
  EXPECT_FALSE(client->GetScriptingARCELogCallstackWhenCreated());
  EXPECT_FALSE(client->GetUseCzechCollate());
  EXPECT_THROW(qrl::RegisterQorvaClientDefaults(root), qrl::EApplicationContext) << "registered once";
  // The lookup behind the check reaches the parent, so the child refuses although nothing was
  // registered on it directly.
  EXPECT_THROW(qrl::RegisterQorvaClientDefaults(child), qrl::EApplicationContext) << "held by the parent";
  EXPECT_THROW(qrl::RegisterQorvaClientDefaults(nullptr), vcl::EIntfCastError);
  child.As<qrl::IQvDisposable>()->Dispose();
  root.As<qrl::IQvDisposable>()->Dispose();
}

}  // namespace
