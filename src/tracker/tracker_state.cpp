#include "tracker/tracker_state.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "database/settings.h"
#include "lib/log.h"
#include "tracker/tracker_log.h"
#include "url_extractor/unicode.h"

namespace dw {

using std::chrono::milliseconds;
using tracker_log::line;
using L = log::Level;

std::uint64_t TrackerState::effective_interval_ms() const {
  return std::clamp(sample_interval_ms, kSampleIntervalMinMs, kSampleIntervalMaxMs);
}

std::uint64_t TrackerState::effective_idle_threshold_secs() const {
  return std::clamp(idle_threshold_secs, kIdleThresholdMinSecs, kIdleThresholdMaxSecs);
}

void TrackerState::reset_focus_state() {
  break_until.reset();
  last_interruption.reset();
  focus_streak_ms = 0;
  no_active_session = false;
}

void TrackerState::grant_break(std::uint64_t seconds) {
  std::uint64_t length = std::min<std::uint64_t>(seconds, 1800);
  break_until = clock.mono_now() + std::chrono::seconds(length);
  last_interruption.reset();
}

void TrackerState::start() {
  if (is_tracking) return;
  is_tracking = true;
  session_started_at = clock.utc_now();
  if (db) apply_settings(load_settings(*db));
  log::info(log::kTracker, "追踪器已启动");
}

void TrackerState::stop() {
  is_tracking = false;
  session_started_at.reset();
  if (current_event) {
    if (Status st = update_event_end(*db, current_event->id, clock.utc_now()); !st.ok()) {
      line(L::Error, "Failed to update event end on stop: {}", st.error());
    }
    current_event.reset();
  }
  log::info(log::kTracker, "追踪器已停止");
}

void TrackerState::apply_settings(const Settings& s) {
  idle_threshold_secs = s.idle_threshold_seconds;
  sample_interval_ms = s.sample_interval_ms;
  record_url = s.record_url;
  record_window_title = s.record_window_title;
  blacklisted_domains = s.blacklisted_domains;
  focus_strictness = s.focus_strictness;
}

std::shared_ptr<TrackerHandle> make_tracker(std::shared_ptr<platform::Platform> platform,
                                            std::filesystem::path data_dir, std::shared_ptr<Database> db,
                                            Clock clock) {
  auto h = std::make_shared<TrackerHandle>();
  h->state.platform = std::move(platform);
  h->state.data_dir = std::move(data_dir);
  h->state.db = std::move(db);
  h->state.clock = std::move(clock);
  h->state.own_pid = static_cast<std::uint32_t>(::getpid());
  h->spawn = [](std::function<void()> body) { std::thread(std::move(body)).detach(); };
  h->sleep = [](milliseconds d) { std::this_thread::sleep_for(d); };
  return h;
}

std::optional<milliseconds> tracker_loop_turn(TrackerHandle& tracker, std::atomic<bool>& running) {
  std::unique_lock lock(tracker.mutex);
  if (!tracker.state.is_tracking) {
    // Cleared under the state lock: a start that follows sees the flag down
    // and launches a new loop, so tracking is never left on without one.
    running.store(false);
    lock.unlock();
    log::info(log::kApp, "后台追踪循环已结束");
    return std::nullopt;
  }
  tracker.state.sample();
  return milliseconds(tracker.state.effective_interval_ms());
}

void run_tracker_loop(std::shared_ptr<TrackerHandle> tracker, std::shared_ptr<std::atomic<bool>> running) {
  log::info(log::kApp, "后台追踪循环已启动");
  while (auto pause = tracker_loop_turn(*tracker, *running)) tracker->sleep(*pause);
}

void spawn_tracker_loop(const std::shared_ptr<TrackerHandle>& tracker,
                        const std::shared_ptr<std::atomic<bool>>& running) {
  if (running->exchange(true)) return;
  tracker->spawn([tracker, running] { run_tracker_loop(tracker, running); });
}

AppNames app_names_from_path(std::string_view exe_path) {
  AppNames n;
  auto slash = exe_path.find_last_of('/');
  n.process_name = std::string(slash == std::string_view::npos ? exe_path : exe_path.substr(slash + 1));
  n.display_name = n.process_name;
  if (n.display_name.size() >= 4) {
    std::string_view tail = std::string_view(n.display_name).substr(n.display_name.size() - 4);
    if (tail == ".exe" || tail == ".EXE") n.display_name.resize(n.display_name.size() - 4);
  }
  n.app_id = text::to_lower(n.display_name);
  std::replace(n.app_id.begin(), n.app_id.end(), ' ', '_');
  return n;
}

bool domain_blacklisted(std::string_view domain, const std::vector<std::string>& blacklist) {
  for (const std::string& raw : blacklist) {
    std::string entry = text::to_lower(text::trim(raw));
    if (entry.empty()) continue;
    if (domain == entry) return true;
    if (domain.size() > entry.size() && domain.compare(domain.size() - entry.size(), entry.size(), entry) == 0 &&
        domain[domain.size() - entry.size() - 1] == '.') {
      return true;
    }
  }
  return false;
}

const FocusMilestone FOCUS_MILESTONES[3] = {
    {"focus_25min", 1500, 1800},
    {"focus_60min", 3600, 3600},
    {"focus_90min", 5400, 5400},
};

}  // namespace dw
