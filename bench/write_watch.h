// What the writer goes through while a benchmark's command runs: a tracker
// that ticks on its own thread (the scripted platform switching between two
// windows), and a probe that only takes the write lock at a fixed pace. The
// figures are the longest tick and the longest wait for the lock.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "database/database.h"
#include "tracker/tracker_state.h"

namespace dw::bench {

class WriteWatch {
 public:
  // A tick every `tick` (the window switching every `switch_every` ticks),
  // the probe every `probe`; the tracker's clock starts at `now` and moves
  // two seconds per tick.
  WriteWatch(std::shared_ptr<Database> db, SysTime now, std::chrono::milliseconds tick = std::chrono::milliseconds(20),
             int switch_every = 1, std::chrono::milliseconds probe = std::chrono::milliseconds(50))
      : db_(std::move(db)),
        dir_(std::filesystem::temp_directory_path() / ("dw-bench-watch-" + std::to_string(::getpid()))),
        clock_sec_(std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count()) {
    std::filesystem::create_directories(dir_);
    auto p = std::make_shared<platform::Platform>();
    p->window.foreground = [this] {
      const bool f = flip_.load();
      return std::optional(platform::WindowSample{f ? 2u : 1u, f ? "terminal" : "editor", 4242,
                                                  f ? "/usr/bin/zutty" : "/usr/bin/code"});
    };
    p->idle.idle_seconds = [] { return std::uint64_t{0}; };
    p->icons.icon_for = [](const std::string&, const std::string&) {
      return std::optional(platform::Bitmap{1, 1, {1, 2, 3, 255}});
    };
    tracker_ = make_tracker(p, dir_, db_,
                            Clock{[this] { return SysTime(std::chrono::seconds(clock_sec_.load())); },
                                  [] { return std::chrono::steady_clock::now(); }});
    tracker_->state.start();
    ticker_ = std::thread([this, tick, switch_every] {
      for (long n = 0; !done_.load(); ++n) {
        clock_sec_ += 2;
        if (n % switch_every == 0) flip_ = !flip_.load();
        const auto t0 = std::chrono::steady_clock::now();
        tracker_->state.sample();
        const double ms = since(t0);
        longest_tick_ = std::max(longest_tick_.load(), ms);
        ++ticks_;
        std::this_thread::sleep_for(tick);
      }
    });
    prober_ = std::thread([this, probe] {
      while (!done_.load()) {
        const auto t0 = std::chrono::steady_clock::now();
        { auto g = db_->lock(); }
        longest_lock_ = std::max(longest_lock_.load(), since(t0));
        std::this_thread::sleep_for(probe);
      }
    });
  }
  ~WriteWatch() {
    stop();
    std::filesystem::remove_all(dir_);
  }
  void stop() {
    if (done_.exchange(true)) return;
    ticker_.join();
    prober_.join();
    tracker_->state.stop();
  }
  // Starts the maxima afresh (for a phase of a run).
  void reset() {
    longest_tick_ = 0;
    longest_lock_ = 0;
  }
  double longest_tick_ms() const { return longest_tick_.load(); }
  double longest_lock_wait_ms() const { return longest_lock_.load(); }
  long ticks() const { return ticks_.load(); }

  static double since(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  }

 private:
  std::shared_ptr<Database> db_;
  std::filesystem::path dir_;
  std::atomic<std::int64_t> clock_sec_;
  std::atomic<bool> flip_{false}, done_{false};
  std::atomic<double> longest_tick_{0}, longest_lock_{0};
  std::atomic<long> ticks_{0};
  std::shared_ptr<TrackerHandle> tracker_;
  std::thread ticker_, prober_;
};

}  // namespace dw::bench
