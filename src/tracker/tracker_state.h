// The tracker: its state, one tick (`sample`), tracking on and off, and the
// loop that ticks while tracking is on.
//
// One TrackerState lives for the whole run behind the mutex of its
// TrackerHandle. Every operation here is called with that mutex held. The
// state is taken before the database connection, never the other way round.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/clock.h"
#include "core/time.h"
#include "database/database.h"
#include "database/tracking.h"
#include "platform/platform.h"
#include "records/enums.h"
#include "records/tracking.h"

namespace dw {

// The last recorded focus interruption; repeats within 60 s are not recorded.
struct LastInterruption {
  std::string app_id;
  std::string domain;  // lower case, empty when none
  MonoTime at{};
};

struct TrackerState {
  std::shared_ptr<platform::Platform> platform;  // window, idle, address, icons, shell, notify
  std::filesystem::path data_dir;                // icons go to data_dir/app_icons
  std::shared_ptr<Database> db;
  Clock clock = real_clock();
  std::uint32_t own_pid = 0;  // our own process: its windows are never intercepted

  std::vector<std::string> blacklisted_domains;  // as given; compared trimmed and lower-cased
  std::optional<ActivityEvent> current_event;
  std::optional<AppInfo> last_sample;
  std::optional<platform::WindowSample> last_window;  // the window of last_sample, for interception
  std::optional<LastInterruption> last_interruption;
  std::optional<MonoTime> break_until;
  std::uint64_t idle_threshold_secs = 180;  // as stored
  std::uint64_t sample_interval_ms = 2000;  // as stored
  std::uint64_t focus_streak_ms = 0;
  std::optional<Timestamp> session_started_at;
  std::optional<Timestamp> last_tick_at;
  std::optional<Timestamp> last_heartbeat_at;
  std::optional<Timestamp> last_browser_log_at;
  bool is_tracking = false;
  // Set when a tick found no active focus session; only starting a session
  // (reset_focus_state) makes one active, so later ticks skip the read.
  bool no_active_session = false;
  bool record_url = true;
  bool record_window_title = true;
  FocusStrictness focus_strictness = FocusStrictness::minimize_other;

  // The values in force, within the settings' spans whatever was stored
  // (records/tracking.h): the interval 500 ms … 60 s, the idle threshold
  // 10 s … a day, so the tick's arithmetic on them cannot overflow.
  std::uint64_t effective_interval_ms() const;
  std::uint64_t effective_idle_threshold_secs() const;
  std::uint64_t focus_streak_secs() const { return focus_streak_ms / 1000; }
  // Called by the focus commands.
  void reset_focus_state();
  void grant_break(std::uint64_t seconds);

  void start();
  void stop();
  void apply_settings(const Settings& s);
  void sample();

  // Steps of a tick, in order (public for tests).
  std::optional<AppInfo> capture_window(std::optional<platform::WindowSample>& window);
};

// The state behind its lock, with the way the loop runs: `spawn` starts the
// loop body on a thread of its own and `sleep` pauses it (both replaceable in
// tests).
struct TrackerHandle {
  std::mutex mutex;
  TrackerState state;
  std::function<void(std::function<void()>)> spawn;
  std::function<void(std::chrono::milliseconds)> sleep;
};

std::shared_ptr<TrackerHandle> make_tracker(std::shared_ptr<platform::Platform> platform,
                                            std::filesystem::path data_dir, std::shared_ptr<Database> db,
                                            Clock clock = real_clock());

// Starts the loop unless one runs already (`running` is the guard).
void spawn_tracker_loop(const std::shared_ptr<TrackerHandle>& tracker,
                        const std::shared_ptr<std::atomic<bool>>& running);
// One turn of the loop: ticks and returns the pause before the next turn, or
// ends the loop (clearing `running` under the state lock) when tracking is off.
std::optional<std::chrono::milliseconds> tracker_loop_turn(TrackerHandle& tracker, std::atomic<bool>& running);
void run_tracker_loop(std::shared_ptr<TrackerHandle> tracker, std::shared_ptr<std::atomic<bool>> running);

// app id, process name and display name of an executable path.
struct AppNames {
  std::string app_id;
  std::string process_name;
  std::string display_name;
};
AppNames app_names_from_path(std::string_view exe_path);

// Whether a domain is blacklisted: equal to an entry or below it; entries are
// compared trimmed and lower-cased.
bool domain_blacklisted(std::string_view domain, const std::vector<std::string>& blacklist);

// The milestones of the focus streak.
struct FocusMilestone {
  const char* type;
  std::uint64_t threshold_secs;
  std::int64_t cooldown_secs;
};
extern const FocusMilestone FOCUS_MILESTONES[3];

}  // namespace dw
