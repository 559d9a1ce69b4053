// Site requests and the request messenger: the status rules of a request, the copy its parameters
// take, and the messenger's queues delivered to receivers that finish, keep their item, abort
// silently or fail - as a table of queues and what each delivery leaves behind.
#include "businessui/SiteRequests.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/Component.h"
#include "base/Exceptions.h"
#include "ui/ObjectMessages.h"

namespace {

using businessui::TQvSiteRequestMessenger;
using businessui::TQvValidateRequest;
using core::TQvParameters;

TEST(SiteRequests, StatusMovesOnlyAsTheRulesSay) {
  struct Row {
    const char* steps;  // a: Answer, c: Cancel
    core::TQvSiteRequestStatus expected;
  } rows[] = {
      {"", core::srsWaiting},     {"a", core::srsAnswered},  {"aa", core::srsAnswered},
      {"c", core::srsCanceled},   {"ca", core::srsCanceled}, {"ac", core::srsCanceled},
      {"cc", core::srsCanceled},
  };
  for (const auto& row : rows) {
    auto request = vcl::New<TQvValidateRequest>();
    for (const char* s = row.steps; *s; ++s) (*s == 'a') ? request->Answer() : request->Cancel();
    EXPECT_EQ(request->GetStatus(), row.expected) << row.steps;
    // the same status through both interfaces
    vcl::IPtr<core::IQvSiteRequest> asSite;
    ASSERT_TRUE(vcl::Supports(request.get(), asSite));
    EXPECT_EQ(asSite->GetStatus(), row.expected);
  }
}

TEST(SiteRequests, SetParamsTakesACopy) {
  TQvParameters given;
  given.NewFromDataType(core::dtString, u"_ID")->SetAsString(u"0800");
  given.NewFromDataType(core::dtList, u"Sub")->AsList()->NewFromDataType(core::dtInteger, u"N")->SetAsInteger(7);
  auto request = vcl::New<TQvValidateRequest>();
  request->GetParams()->NewFromDataType(core::dtString, u"Old")->SetAsString(u"gone");
  request->SetParams(&given);
  given.ParamByName(u"_ID")->SetAsString(u"changed");
  given.ParamByName(u"Sub")->AsList()->ParamByName(u"N")->SetAsInteger(8);
  TQvParameters* own = request->GetParams();
  EXPECT_EQ(own->ParamAsString(u"_ID", u""), u"0800");
  EXPECT_EQ(own->ParamByName(u"Sub")->AsList()->ParamAsInteger(u"N", 0), 7);
  EXPECT_EQ(own->ParamByName(u"Old"), nullptr);
  EXPECT_FALSE(request->GetResult());
  request->SetParams(own);  // its own tree: nothing is lost
  EXPECT_EQ(own->ParamAsString(u"_ID", u""), u"0800");
  EXPECT_EQ(own->ParamByName(u"Sub")->AsList()->ParamAsInteger(u"N", 0), 7);
  request->SetParams(own->ParamByName(u"Sub")->AsList());  // a list of its own tree: its copy is taken first
  EXPECT_EQ(own->ParamAsInteger(u"N", 0), 7);
  EXPECT_EQ(own->ParamByName(u"_ID"), nullptr);
  request->SetParams(nullptr);
  EXPECT_EQ(own->Count(), 0);
}

// A receiver that is a component, not a control: it takes message 1690 through its message table.
enum class Reply { Done, Keep, Abort, Fail };

class TReceiver : public vcl::TComponent, public vcl::TMessageTarget {
  VCL_MESSAGE_HANDLERS(TReceiver, vcl::TMessageTarget, {businessui::WM_QV_SITEREQUEST, &TReceiver::WMAnswer})
 public:
  TReceiver(char AName, Reply AReply, std::string& ALog) : vcl::TComponent(nullptr), FName(AName), FReply(AReply), FLog(ALog) {}
  void WMAnswer(vcl::TMessage& M) {
    FLog += FName;
    auto request = businessui::ValidateRequestOf(M);
    if (!request) throw vcl::Exception(u"no request");
    switch (FReply) {
      case Reply::Done: break;
      case Reply::Keep: M.Result = 1; break;
      case Reply::Abort: throw vcl::EAbort(u"");
      case Reply::Fail: throw vcl::Exception(u"receiver failed");
    }
  }
  char FName;
  Reply FReply;
  std::string& FLog;
};

struct QueueCase {
  const char* name;
  const char* replies;     // per queued item in order: d done, k keep, a abort, f fail
  const char* delivered;   // receivers reached by one Proceed
  const char* left;        // receivers still queued afterwards
  const char* raised;      // "", "abort" or "error"
};

Reply ReplyOf(char AC) {
  switch (AC) {
    case 'k': return Reply::Keep;
    case 'a': return Reply::Abort;
    case 'f': return Reply::Fail;
    default: return Reply::Done;
  }
}

/// The names of the receivers still queued for ASite, in queue order.
std::string Left(const TQvSiteRequestMessenger& AMessenger, const vcl::TGUID& ASite) {
  std::string left;
  for (vcl::Integer i = 0; i < AMessenger.Count(ASite); ++i)
    left += static_cast<TReceiver*>(AMessenger.Item(ASite, i)->Object())->FName;
  return left;
}

class MessengerQueue : public ::testing::TestWithParam<QueueCase> {};

TEST_P(MessengerQueue, OneProceed) {
  const QueueCase& c = GetParam();
  const vcl::TGUID site = vcl::GuidOf("{11111111-2222-3333-4444-555555555555}");
  TQvSiteRequestMessenger messenger;
  std::string log;
  std::vector<std::unique_ptr<TReceiver>> receivers;
  for (const char* r = c.replies; *r; ++r) {
    receivers.push_back(std::make_unique<TReceiver>(static_cast<char>('A' + receivers.size()), ReplyOf(*r), log));
    messenger.Add(vcl::New<TQvValidateRequest>()->AsSiteRequest(), site, businessui::WM_QV_SITEREQUEST, receivers.back().get());
  }
  std::string raised;
  try {
    messenger.Proceed(site);
  } catch (const vcl::EAbort&) {
    raised = "abort";
  } catch (const vcl::Exception&) {
    raised = "error";
  }
  EXPECT_EQ(log, c.delivered);
  EXPECT_EQ(raised, c.raised);
  const std::string left = Left(messenger, site);
  EXPECT_EQ(left, c.left);
  EXPECT_EQ(messenger.SiteCount(), left.empty() ? 0 : 1) << "an emptied queue is removed";
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessengerQueue,
    ::testing::Values(QueueCase{"Empty", "", "", "", ""},
                      QueueCase{"AllDone", "ddd", "ABC", "", ""},
                      QueueCase{"KeptItemStaysInPlace", "dkd", "ABC", "B", ""},
                      QueueCase{"AllKept", "kk", "AB", "AB", ""},
                      QueueCase{"AbortDeliversTheRestThenRaises", "dad", "ABC", "", "abort"},
                      QueueCase{"TwoAbortsRaiseOnce", "aka", "ABC", "B", "abort"},
                      QueueCase{"FailureKeepsItsItemAndStops", "dfd", "AB", "BC", "error"},
                      QueueCase{"FailureAfterKept", "kf", "AB", "AB", "error"}),
    [](const ::testing::TestParamInfo<QueueCase>& info) { return std::string(info.param.name); });

TEST(SiteRequestMessenger, SitesKeepSeparateQueues) {
  const vcl::TGUID first = vcl::GuidOf("{A0000000-0000-0000-0000-000000000001}");
  const vcl::TGUID second = vcl::GuidOf("{B0000000-0000-0000-0000-000000000002}");
  TQvSiteRequestMessenger messenger;
  std::string log;
  TReceiver a('A', Reply::Done, log), b('B', Reply::Done, log), c('C', Reply::Done, log);
  messenger.Add(vcl::New<TQvValidateRequest>()->AsSiteRequest(), first, businessui::WM_QV_SITEREQUEST, &a);
  messenger.Add(vcl::New<TQvValidateRequest>()->AsSiteRequest(), second, businessui::WM_QV_SITEREQUEST, &b);
  messenger.Add(vcl::New<TQvValidateRequest>()->AsSiteRequest(), first, businessui::WM_QV_SITEREQUEST, &c);
  EXPECT_EQ(messenger.Count(first), 2);
  messenger.Cancel(first);  // nothing delivered, the other site untouched
  EXPECT_EQ(log, "");
  EXPECT_EQ(messenger.Count(first), 0);
  messenger.Proceed(first);  // no queue: nothing
  messenger.Proceed(second);
  EXPECT_EQ(log, "B");
  EXPECT_EQ(messenger.SiteCount(), 0);
}

TEST(SiteRequestMessenger, CancelReleasesTheRequestsWithoutTellingThem) {
  const vcl::TGUID site = vcl::GuidOf("{C0000000-0000-0000-0000-000000000003}");
  auto request = vcl::New<TQvValidateRequest>();
  {
    TQvSiteRequestMessenger messenger;
    std::string log;
    TReceiver a('A', Reply::Done, log);
    messenger.Add(request->AsSiteRequest(), site, businessui::WM_QV_SITEREQUEST, &a);
    EXPECT_GT(request->RefCount(), 1);
    messenger.Cancel(site);
    EXPECT_EQ(request->RefCount(), 1);
    messenger.Add(request->AsSiteRequest(), site, businessui::WM_QV_SITEREQUEST, &a);
  }  // the messenger's end frees what is still queued
  EXPECT_EQ(request->RefCount(), 1);
  EXPECT_EQ(request->GetStatus(), core::srsWaiting);
}

TEST(SiteRequestMessenger, AnObjectWithoutAHandlerCountsAsDelivered) {
  const vcl::TGUID site = vcl::GuidOf("{D0000000-0000-0000-0000-000000000004}");
  TQvSiteRequestMessenger messenger;
  vcl::TComponent plain(nullptr);
  messenger.Add(vcl::New<TQvValidateRequest>()->AsSiteRequest(), site, businessui::WM_QV_SITEREQUEST, &plain);
  messenger.Proceed(site);
  EXPECT_EQ(messenger.Count(site), 0);
}

// A receiver that its own handler frees - its items leave every queue, as the code-list edit's do
// when it goes - and that may queue a new request for another receiver on the way. The items still
// queued behind it are delivered in the same Proceed; the new request, which nothing has answered
// yet, waits for the site's next Proceed.
class TLeavingReceiver : public TReceiver {
 public:
  TLeavingReceiver(char AName, std::string& ALog, TQvSiteRequestMessenger& AMessenger,
                   const vcl::TGUID& ASite, vcl::TObject* AQueueFor)
      : TReceiver(AName, Reply::Done, ALog), FMessenger(AMessenger), FSite(ASite), FQueueFor(AQueueFor) {}
  ~TLeavingReceiver() override { FMessenger.Forget(this); }
  void WMLeave(vcl::TMessage& M) {
    WMAnswer(M);
    if (FQueueFor)
      FMessenger.Add(vcl::New<TQvValidateRequest>()->AsSiteRequest(), FSite, businessui::WM_QV_SITEREQUEST,
                     FQueueFor);
    delete this;
  }
  VCL_MESSAGE_HANDLERS(TLeavingReceiver, TReceiver,
                       {businessui::WM_QV_SITEREQUEST, &TLeavingReceiver::WMLeave})

 private:
  TQvSiteRequestMessenger& FMessenger;
  vcl::TGUID FSite;
  vcl::TObject* FQueueFor;
};

struct LeavingCase {
  const char* name;
  const char* replies;  // per queued item: d done, k keep, x freed by its handler
  bool queueNew;        // the freed receiver queues a request for N
  const char* delivered;
  const char* left;
};

class MessengerLeaving : public ::testing::TestWithParam<LeavingCase> {};

TEST_P(MessengerLeaving, TheRestIsDeliveredAndANewRequestWaits) {
  const LeavingCase& c = GetParam();
  const vcl::TGUID site = vcl::GuidOf("{E0000000-0000-0000-0000-000000000005}");
  TQvSiteRequestMessenger messenger;
  std::string log;
  TReceiver fresh('N', Reply::Done, log);
  std::vector<std::unique_ptr<TReceiver>> kept;
  for (const char* r = c.replies; *r; ++r) {
    const char name = static_cast<char>('A' + (r - c.replies));
    TReceiver* receiver = nullptr;
    if (*r == 'x') {
      receiver = new TLeavingReceiver(name, log, messenger, site, c.queueNew ? &fresh : nullptr);
    } else {
      kept.push_back(std::make_unique<TReceiver>(name, ReplyOf(*r), log));
      receiver = kept.back().get();
    }
    messenger.Add(vcl::New<TQvValidateRequest>()->AsSiteRequest(), site, businessui::WM_QV_SITEREQUEST,
                  receiver);
  }
  messenger.Proceed(site);
  EXPECT_EQ(log, c.delivered);
  EXPECT_EQ(Left(messenger, site), c.left);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MessengerLeaving,
    ::testing::Values(LeavingCase{"FreedFirst", "xd", false, "AB", ""},
                      LeavingCase{"FreedFirstQueuesANewRequest", "xd", true, "AB", "N"},
                      LeavingCase{"FreedAloneQueuesANewRequest", "x", true, "A", "N"},
                      LeavingCase{"KeptThenFreedQueuesANewRequest", "kxd", true, "ABC", "AN"}),
    [](const ::testing::TestParamInfo<LeavingCase>& info) { return std::string(info.param.name); });

// A receiver whose handler has the site's queue delivered again - a site answered while the handler
// waits in a message box of its own - gets its request once: the nested delivery passes over the
// items still being delivered and hands over only the others.
class TNestingReceiver : public TReceiver {
 public:
  TNestingReceiver(char AName, std::string& ALog, TQvSiteRequestMessenger& AMessenger,
                   const vcl::TGUID& ASite)
      : TReceiver(AName, Reply::Done, ALog), FMessenger(AMessenger), FSite(ASite) {}
  void WMNest(vcl::TMessage& M) {
    WMAnswer(M);
    if (++FCalls > 3) throw vcl::Exception(u"delivered again and again");
    FMessenger.Proceed(FSite);
  }
  VCL_MESSAGE_HANDLERS(TNestingReceiver, TReceiver,
                       {businessui::WM_QV_SITEREQUEST, &TNestingReceiver::WMNest})

 private:
  TQvSiteRequestMessenger& FMessenger;
  vcl::TGUID FSite;
  int FCalls = 0;
};

TEST(SiteRequestMessenger, ADeliveryInsideAReceiverPassesOverTheItemsBeingDelivered) {
  const vcl::TGUID site = vcl::GuidOf("{E0000000-0000-0000-0000-000000000006}");
  TQvSiteRequestMessenger messenger;
  std::string log;
  TNestingReceiver first('A', log, messenger, site);
  TReceiver second('B', Reply::Done, log);
  TReceiver kept('C', Reply::Keep, log);
  for (vcl::TObject* receiver : std::initializer_list<vcl::TObject*>{&first, &second, &kept})
    messenger.Add(vcl::New<TQvValidateRequest>()->AsSiteRequest(), site, businessui::WM_QV_SITEREQUEST,
                  receiver);
  messenger.Proceed(site);
  EXPECT_EQ(log, "ABCC") << "A and B once each; C, which keeps its item, once in each delivery of the queue";
  EXPECT_EQ(Left(messenger, site), "C");
}

}  // namespace
