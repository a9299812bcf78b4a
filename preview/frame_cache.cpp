#include "preview/frame_cache.h"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "media_tools/process/process.h"
#include "preview/frame_store.h"
#include "preview/stretch_decoder.h"

namespace vidprune {
namespace {

// One running ffmpeg and what it is asked to do.
struct Decode {
  Size box;
  double from = 0.0;     // its seek instant
  double horizon = 0.0;  // a forward decode pauses at a frame at or past it; a backward one ends there
  bool keep_open = false;  // forward: kept paused at the horizon, moved on as the preview moves on
  bool ended = false;
  bool delivered = false;
  std::int64_t last_pts = 0;  // of the last frame delivered
  std::shared_ptr<Process> process;
};

double floor_ms(double t) { return std::floor(t * 1000) / 1000; }

}  // namespace

struct FrameCacheState {
  FrameCacheState(std::function<void()> a, std::size_t byte_limit, double w)
      : arrived(std::move(a)), store(byte_limit), window(w) {}

  const std::function<void()> arrived;
  std::mutex mutex;  // guards everything below
  std::condition_variable moved_on;
  // Once the cache is destroyed no news goes out: `arrived` may reach
  // objects that die with it. The destructor waits for calls under way.
  bool closed = false;
  int calls_under_way = 0;
  std::condition_variable calls_done;
  FrameStore store;
  const double window;
  CachedVideo video;
  std::uint64_t generation = 0;  // a new video: older decodes add nothing any more
  TimeBase time_base;
  std::optional<std::int64_t> last_frame;  // pts of the video's last frame, once a decode reached it
  double last_t = 0.0;
  std::vector<std::shared_ptr<Decode>> decodes;

  void switch_to(const CachedVideo& next) {
    if (next.path == video.path && next.size == video.size && !next.path.empty()) return;
    ++generation;
    end_if([](const Decode&) { return true; });
    store.clear();
    video = next;
    time_base = {};
    last_frame.reset();
    last_t = 0.0;
  }

  void end(const std::shared_ptr<Decode>& d) {
    d->ended = true;
    if (d->process) d->process->stop(END_GRACE);
    moved_on.notify_all();
    std::erase(decodes, d);
  }

  void end_if(const std::function<bool(const Decode&)>& pred) {
    for (const auto& d : std::vector(decodes))
      if (pred(*d)) end(d);
  }

  bool decodable() const { return !video.path.empty() && video.size.width > 0 && video.size.height > 0; }

  std::shared_ptr<Decode> running(Size box, bool keep_open) const {
    for (const auto& d : decodes)
      if (d->box == box && d->keep_open == keep_open) return d;
    return nullptr;
  }

  // Calls `arrived` without the lock, unless the cache is gone.
  void tell_arrived(std::unique_lock<std::mutex>& lock) {
    if (closed) return;
    ++calls_under_way;
    lock.unlock();
    try {
      arrived();
    } catch (...) {
      // the news is a side step; a failed post loses nothing held here
    }
    lock.lock();
    if (--calls_under_way == 0) calls_done.notify_all();
  }

  // The decode will deliver the frame shown at t (a forward one once its
  // horizon is moved on to t).
  bool will_deliver(const Decode& d, double t) const {
    if (d.from > t || t > d.horizon + (d.keep_open ? window : 0.0)) return false;
    return !d.delivered || time_base.den == 0 || d.last_pts < grab_tick(t, time_base);
  }
};

namespace {

using State = FrameCacheState;

void run_decode(const std::shared_ptr<State>& st, const std::shared_ptr<Decode>& d, const CachedVideo& video,
                std::uint64_t generation) {
  try {
    bool reached_end = true;
    const StretchRequest request{video.path, d->from, std::nullopt, grab_size(video.size, d->box)};
    const auto started = [&](const std::shared_ptr<Process>& p) {
      std::lock_guard lock(st->mutex);
      d->process = p;
      if (d->ended) p->stop(END_GRACE);
    };
    const auto deliver = [&](DecodedPicture f) {
      std::unique_lock lock(st->mutex);
      if (d->ended || st->generation != generation) return reached_end = false;
      if (st->time_base != f.time_base) {
        st->store.clear();
        st->time_base = f.time_base;
      }
      const std::int64_t shown_from = d->delivered ? d->last_pts + 1 : grab_tick(d->from, f.time_base);
      st->store.put(d->box, {f.pts, shown_from, std::move(f.picture)});
      d->delivered = true;
      d->last_pts = f.pts;
      const double at = tick_seconds(f.pts, f.time_base);
      st->tell_arrived(lock);
      if (!d->keep_open && at >= d->horizon) return reached_end = false;
      st->moved_on.wait(lock, [&] { return d->ended || at < d->horizon; });
      return reached_end = !d->ended;
    };
    decode_stretch(request, started, deliver);
    std::lock_guard lock(st->mutex);
    if (reached_end && d->delivered && d->keep_open && st->generation == generation) st->last_frame = d->last_pts;
  } catch (const std::exception&) {
    // no pictures from this decode; the grab stays the way to them
  }
  std::unique_lock lock(st->mutex);
  st->end(d);
  st->tell_arrived(lock);
}

// Starts a decode, in place of the one of the same kind and size.
void start_decode(const std::shared_ptr<State>& st, double from, double horizon, bool keep_open, Size box) {
  if (const auto old = st->running(box, keep_open)) st->end(old);
  auto d = std::make_shared<Decode>();
  d->box = box;
  d->from = std::max(0.0, floor_ms(from));
  d->horizon = horizon;
  d->keep_open = keep_open;
  st->decodes.push_back(d);
  try {
    std::thread(run_decode, st, d, st->video, st->generation).detach();
  } catch (const std::system_error&) {
    std::erase(st->decodes, d);
  }
}

}  // namespace

FrameCache::FrameCache(std::function<void()> arrived, std::size_t byte_limit, double window)
    : state_(std::make_shared<FrameCacheState>(std::move(arrived), byte_limit, window)) {}

FrameCache::~FrameCache() {
  std::unique_lock lock(state_->mutex);
  state_->closed = true;
  state_->switch_to({});
  // The decodes are only asked to end; a callback already running is
  // waited for, so none runs once this returns.
  state_->calls_done.wait(lock, [&] { return state_->calls_under_way == 0; });
}

void FrameCache::set_video(const CachedVideo& video) {
  std::lock_guard lock(state_->mutex);
  state_->switch_to(video);
}

std::optional<Image> FrameCache::find(double t, Size box) {
  std::lock_guard lock(state_->mutex);
  if (state_->time_base.den == 0) return std::nullopt;
  if (const Image* im = state_->store.find(box, grab_tick(t, state_->time_base))) return *im;
  return std::nullopt;
}

bool FrameCache::expect(double t, Size box) {
  FrameCacheState& st = *state_;
  std::lock_guard lock(st.mutex);
  if (!st.decodable()) return false;
  for (const auto& d : st.decodes) {
    if (d->box != box || !st.will_deliver(*d, t)) continue;
    if (d->keep_open && t + st.window > d->horizon) {
      d->horizon = t + st.window;
      st.moved_on.notify_all();
    }
    return true;
  }
  st.end_if([&](const Decode& d) { return !(d.from - st.window <= t && t <= d.horizon + st.window); });
  return false;
}

bool FrameCache::land(double t, Size box) {
  FrameCacheState& st = *state_;
  std::lock_guard lock(st.mutex);
  if (!st.decodable() || st.running(box, true) || st.running(box, false)) return false;
  if (st.time_base.den &&
      st.store.holds_any(box, grab_tick(t - st.window, st.time_base), grab_tick(t + st.window, st.time_base)))
    return false;
  // The prefetch that follows the landing takes it for a halt, not a move
  // forward, and decodes the frames before it as well.
  st.last_t = t;
  start_decode(state_, t, t + st.window, true, box);
  return true;
}

void FrameCache::prefetch(double t, Size box) {
  FrameCacheState& st = *state_;
  std::lock_guard lock(st.mutex);
  if (!st.decodable()) return;
  const int direction = t > st.last_t ? 1 : t < st.last_t ? -1 : 0;
  st.last_t = t;
  const double w = st.window;
  st.end_if([&](const Decode& d) { return d.box == box && !(d.from - w <= t && t <= d.horizon + w); });

  const auto forward = st.running(box, true);
  const auto backward = st.running(box, false);
  if (forward && forward->from <= t && t + w > forward->horizon) {
    forward->horizon = t + w;
    st.moved_on.notify_all();
  }
  const std::optional<HeldStretch> held =
      st.time_base.den ? st.store.stretch(box, grab_tick(t, st.time_base)) : std::nullopt;
  if (!held) {
    const bool coming = (forward && st.will_deliver(*forward, t)) || (backward && st.will_deliver(*backward, t));
    if (!coming) start_decode(state_, t - w, t + w, true, box);
    return;
  }
  const double first = tick_seconds(held->first, st.time_base);
  const double last = tick_seconds(held->last, st.time_base);
  const bool at_end = st.last_frame && held->last >= *st.last_frame;
  if (direction >= 0 && !forward && !at_end && last - t < w / 2) start_decode(state_, last, t + w, true, box);
  // Moving back, twice the window ahead of the movement; halted (just
  // landed), the window before it, whose frame next to it comes sooner.
  if (direction <= 0 && !backward && held->first > 0 && t - first < w / 2)
    start_decode(state_, first - (direction < 0 ? 2 * w : w), first, false, box);
}

void FrameCache::end_decodes(Size box) {
  std::lock_guard lock(state_->mutex);
  state_->end_if([&](const Decode& d) { return d.box == box; });
}

std::size_t FrameCache::bytes() const {
  std::lock_guard lock(state_->mutex);
  return state_->store.bytes();
}

}  // namespace vidprune
