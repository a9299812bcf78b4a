#pragma once
// A stop that reaches whatever runs for it. Code that can be stopped (a child
// process, a group of steps run side by side) subscribes a hook for as long as
// it runs; a stop runs the hooks at once, so nothing polls a flag.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace vidprune {

// How a hook is asked to end what it watches: Ask once when the stop is
// raised (a child gets the end request and, after a grace period, the kill);
// Kill when ending has to happen now (the command line's second interrupt).
enum class EndRequest { Ask, Kill };

class CancelToken {
 public:
  using Hook = std::function<void(EndRequest)>;

  // Keeps a hook subscribed for its lifetime. Destroying it waits for the
  // hook if another thread is running it, so nothing the hook captures dies
  // under it.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    ~Subscription();

   private:
    friend class CancelToken;
    Subscription(const CancelToken* token, std::uint64_t id) : token_(token), id_(id) {}
    void release() noexcept;
    const CancelToken* token_ = nullptr;
    std::uint64_t id_ = 0;
  };

  CancelToken() = default;
  CancelToken(const CancelToken&) = delete;
  CancelToken& operator=(const CancelToken&) = delete;

  // Raises the stop; the first call runs every hook once with Ask, on the
  // calling thread, outside the token's lock. Never throws (a hook's
  // exception is dropped).
  void cancel() noexcept;

  // Raises the stop if it is not, and runs every hook once more with Kill.
  void kill() noexcept;

  bool cancelled() const noexcept;

  // Lowers the stop for a new run. Only while nothing is subscribed.
  void reset() noexcept;

  // Subscribes the hook. When the stop is raised already, the hook runs at
  // once, on this thread, before this returns.
  [[nodiscard]] Subscription on_cancel(Hook hook) const;

  // Hooks subscribed now (for tests that wait for a run to begin or end).
  std::size_t subscribed() const;

 private:
  struct Entry {
    Hook hook;
    int delivered = 0;  // the strongest request run so far: 0, 1 Ask, 2 Kill
    std::thread::id running_on;  // the thread running the hook, if any
  };

  void deliver(int level) const noexcept;
  void run(std::unique_lock<std::mutex>& lock, std::uint64_t id, int level) const noexcept;
  void unsubscribe(std::uint64_t id) const noexcept;

  mutable std::mutex mutex_;
  mutable std::condition_variable hook_ended_;
  mutable std::map<std::uint64_t, Entry> entries_;
  mutable std::uint64_t next_id_ = 1;
  mutable int level_ = 0;  // as Entry::delivered, for the token
};

}  // namespace vidprune
