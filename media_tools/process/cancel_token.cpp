#include "media_tools/process/cancel_token.h"

#include <utility>
#include <vector>

namespace vidprune {

CancelToken::Subscription::Subscription(Subscription&& other) noexcept
    : token_(std::exchange(other.token_, nullptr)), id_(other.id_) {}

CancelToken::Subscription& CancelToken::Subscription::operator=(Subscription&& other) noexcept {
  if (this != &other) {
    release();
    token_ = std::exchange(other.token_, nullptr);
    id_ = other.id_;
  }
  return *this;
}

CancelToken::Subscription::~Subscription() { release(); }

void CancelToken::Subscription::release() noexcept {
  if (token_) token_->unsubscribe(id_);
  token_ = nullptr;
}

void CancelToken::cancel() noexcept { deliver(1); }

void CancelToken::kill() noexcept { deliver(2); }

bool CancelToken::cancelled() const noexcept {
  std::lock_guard lock(mutex_);
  return level_ > 0;
}

void CancelToken::reset() noexcept {
  std::lock_guard lock(mutex_);
  level_ = 0;
}

CancelToken::Subscription CancelToken::on_cancel(Hook hook) const {
  std::unique_lock lock(mutex_);
  const std::uint64_t id = next_id_++;
  entries_.emplace(id, Entry{std::move(hook), 0, {}});
  Subscription subscription(this, id);
  if (level_ > 0) run(lock, id, level_);
  return subscription;
}

std::size_t CancelToken::subscribed() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void CancelToken::deliver(int level) const noexcept {
  std::unique_lock lock(mutex_);
  if (level_ >= level) return;
  level_ = level;
  std::vector<std::uint64_t> ids;
  for (const auto& [id, entry] : entries_) ids.push_back(id);
  for (const std::uint64_t id : ids) run(lock, id, level);
}

// Runs one hook outside the lock, unless it is gone or has had this request.
// A hook is never run by two threads at once; the same thread running it
// again from inside the hook skips it.
void CancelToken::run(std::unique_lock<std::mutex>& lock, std::uint64_t id, int level) const noexcept {
  const auto me = std::this_thread::get_id();
  for (;;) {
    const auto it = entries_.find(id);
    if (it == entries_.end() || it->second.delivered >= level || it->second.running_on == me) return;
    if (it->second.running_on != std::thread::id{}) {
      hook_ended_.wait(lock);
      continue;
    }
    Entry& entry = it->second;  // stays: unsubscribing from another thread waits for the run
    entry.delivered = level;
    entry.running_on = me;
    lock.unlock();
    try {
      entry.hook(level == 1 ? EndRequest::Ask : EndRequest::Kill);
    } catch (...) {
    }
    lock.lock();
    // Found again: the hook may have unsubscribed itself.
    if (const auto again = entries_.find(id); again != entries_.end()) again->second.running_on = {};
    hook_ended_.notify_all();
    return;
  }
}

void CancelToken::unsubscribe(std::uint64_t id) const noexcept {
  std::unique_lock lock(mutex_);
  const auto me = std::this_thread::get_id();
  hook_ended_.wait(lock, [&] {
    const auto it = entries_.find(id);
    return it == entries_.end() || it->second.running_on == std::thread::id{} || it->second.running_on == me;
  });
  entries_.erase(id);
}

}  // namespace vidprune
