// The stop token: which hooks run, how often, on which request, and that a
// subscription never goes while its hook runs elsewhere.
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <vector>

#include "media_tools/process/cancel_token.h"

namespace vidprune {
namespace {

using Requests = std::vector<EndRequest>;

TEST(CancelToken, HooksRunOncePerRequestAndOnlyWhileSubscribed) {
  CancelToken token;
  // Declared before the subscriptions, so these vectors are destroyed after them and no hook is
  // left holding a reference to a dead one.
  Requests first, second, gone;
  auto a = token.on_cancel([&](EndRequest r) { first.push_back(r); });
  auto b = token.on_cancel([&](EndRequest r) { second.push_back(r); });
  { auto c = token.on_cancel([&](EndRequest r) { gone.push_back(r); }); }
  EXPECT_FALSE(token.cancelled());
  EXPECT_EQ(token.subscribed(), 2u);

  // The second cancel() adds nothing: each hook hears Ask once. A later kill() is a new request,
  // so `first` ends as Ask, Kill.
  token.cancel();
  token.cancel();
  EXPECT_TRUE(token.cancelled());
  EXPECT_EQ(first, Requests{EndRequest::Ask});
  b = {};  // unsubscribed: the kill does not reach it
  token.kill();
  token.kill();
  EXPECT_EQ(first, (Requests{EndRequest::Ask, EndRequest::Kill}));
  EXPECT_EQ(second, Requests{EndRequest::Ask});
  EXPECT_TRUE(gone.empty());
  EXPECT_EQ(token.subscribed(), 1u);
}

TEST(CancelToken, ALateSubscriberIsToldAtOnce) {
  const struct {
    const char* name;
    bool kill;
    Requests told;
  } cases[] = {{"after a stop", false, {EndRequest::Ask}}, {"after a kill", true, {EndRequest::Kill}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CancelToken token;
    // The stop is raised before anything subscribes, so on_cancel() itself has to run the hook,
    // with the request that was raised: Kill after kill(), Ask after cancel().
    c.kill ? token.kill() : token.cancel();
    Requests told;
    const auto s = token.on_cancel([&](EndRequest r) { told.push_back(r); });
    EXPECT_EQ(told, c.told);
  }
}

TEST(CancelToken, ResetLowersTheStopForTheNextRun) {
  CancelToken token;
  token.cancel();
  token.reset();
  EXPECT_FALSE(token.cancelled());
  int runs = 0;
  // Without the reset this hook would run during on_cancel() and `runs` would already be 1.
  const auto s = token.on_cancel([&](EndRequest) { ++runs; });
  EXPECT_EQ(runs, 0);
  token.cancel();
  EXPECT_EQ(runs, 1);
}

TEST(CancelToken, AHookMayStopAgainOrUnsubscribeItself) {
  CancelToken token;
  // An optional lets the hook end its own subscription. It is filled only once on_cancel() has
  // returned, which is early enough because the hook first runs at cancel() below.
  std::optional<CancelToken::Subscription> self;
  int runs = 0;
  self = token.on_cancel([&](EndRequest) {
    ++runs;
    token.kill();  // the same hook is not run again from inside itself
    self.reset();
  });
  token.cancel();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(token.subscribed(), 0u);
}

TEST(CancelToken, UnsubscribingWaitsForTheHookRunningOnAnotherThread) {
  CancelToken token;
  std::promise<void> hook_started, hook_may_end;
  // Atomic because the leaver thread writes it while the stopper thread, inside the hook, may read
  // it.
  std::atomic<bool> unsubscribed{false};
  // Starts true, so the test fails unless the hook reaches its last line and reads false.
  bool unsubscribed_while_running = true;
  std::optional<CancelToken::Subscription> s = token.on_cancel([&](EndRequest) {
    hook_started.set_value();
    hook_may_end.get_future().wait();
    unsubscribed_while_running = unsubscribed;
  });
  auto stopper = std::async(std::launch::async, [&] { token.cancel(); });
  // The leaver starts only once the hook is running, so its reset() cannot remove the subscription
  // before the hook was called.
  hook_started.get_future().wait();
  auto leaver = std::async(std::launch::async, [&] {
    s.reset();
    unsubscribed = true;
  });
  hook_may_end.set_value();
  // Both threads are finished before the plain bool is read.
  stopper.get();
  leaver.get();
  EXPECT_FALSE(unsubscribed_while_running);
  EXPECT_TRUE(unsubscribed);
}

}  // namespace
}  // namespace vidprune
