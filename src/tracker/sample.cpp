// One tick of the tracker: the window sample, the event it extends or starts,
// the midnight split, then the focus streak and the distraction check.
#include <algorithm>

#include "core/utf8.h"

#include "database/classification.h"
#include "database/focus.h"
#include "icon_extractor/icon_extractor.h"
#include "tracker/tracker_log.h"
#include "tracker/tracker_state.h"
#include "url_extractor/unicode.h"
#include "url_extractor/url_extractor.h"

namespace dw {

using std::chrono::milliseconds;
using tracker_log::line;
using tracker_log::opt;
using L = log::Level;

namespace {

// Window titles are read into 255 UTF-16 units on the platforms the product
// started on; page titles stay comparable by keeping that limit.
std::string cut_title(const std::string& title) {
  std::size_t units = 0;
  std::size_t i = 0;
  while (i < title.size()) {
    std::size_t start = i;
    char32_t cp = text::next_code_point(title, i);
    std::size_t n = cp > 0xFFFF ? 2 : 1;
    if (units + n > 255) return title.substr(0, start);
    units += n;
  }
  return title;
}

std::int64_t ms_between(Timestamp from, Timestamp to) {
  return std::chrono::duration_cast<milliseconds>(to - from).count();
}

std::optional<std::string> recorded_domain(const TrackerState& s, const AppInfo& sample) {
  if (!s.record_url || !sample.url_domain) return std::nullopt;
  if (domain_blacklisted(*sample.url_domain, s.blacklisted_domains)) return std::nullopt;
  return sample.url_domain;
}

// A page title is a window title: the privacy switch for titles keeps it out
// of the history (and of the log) as well.
std::optional<std::string> recorded_title(const TrackerState& s, const AppInfo& sample) {
  if (!s.record_url || !s.record_window_title || !sample.page_title) return std::nullopt;
  if (sample.url_domain && domain_blacklisted(*sample.url_domain, s.blacklisted_domains)) return std::nullopt;
  return sample.page_title;
}

void close_open_event(TrackerState& s, Timestamp end, const char* what) {
  if (!s.current_event) return;
  if (Status st = update_event_end(*s.db, s.current_event->id, end); !st.ok()) {
    line(L::Error, "{}: {}", what, st.error());
  }
  s.current_event->ts_end = end;
}

void log_switch(const TrackerState& s, bool should_create_new, bool idle, const std::optional<AppInfo>& next,
                bool context_changed) {
  line(L::Info, "追踪器状态切换: should_create_new={} idle={} current_app={} next_app={} browser_context_changed={}",
       should_create_new, idle, opt(s.last_sample ? std::optional(s.last_sample->app_id) : std::nullopt),
       opt(next ? std::optional(next->app_id) : std::nullopt), context_changed);
}

// Inserts the event; only an event that is stored becomes the open one, so a
// failed insert is tried again at the next tick.
void open_event(TrackerState& s, ActivityEvent e, const char* failure_what, const std::string& app_id) {
  if (Status st = insert_activity_event(*s.db, e); !st.ok()) {
    if (app_id.empty()) {
      line(L::Error, "{}: {}", failure_what, st.error());
    } else {
      line(L::Error, "{} '{}': {}", failure_what, app_id, st.error());
    }
    s.current_event.reset();
    return;
  }
  s.current_event = std::move(e);
}

ActivityEvent event_for(TrackerState& s, const std::string& app_id, bool idle, Timestamp now,
                        std::optional<Timestamp> split) {
  ActivityEvent e = ActivityEvent::new_at(app_id, idle, split ? *split : s.clock.utc_now());
  if (split) e.ts_end = now;
  return e;
}

void switch_to(TrackerState& s, AppInfo sample, const std::optional<platform::WindowSample>& window, bool idle,
               Timestamp now, std::optional<Timestamp> split, bool should_create_new, bool context_changed) {
  log_switch(s, should_create_new, idle, sample, context_changed);
  close_open_event(s, now, "Failed to update event end on app switch");
  s.current_event.reset();
  line(L::Info, "[trace] get_app_icon enter app_id={}", sample.app_id);
  // The icon is read through the executable's own name, bytes and all; what
  // is stored is text.
  std::optional<std::string> exe = window ? std::optional(window->exe_path) : sample.exe_path;
  sample.icon_path = icon_extractor::extract_app_icon(s.platform->icons, sample.app_id, sample.process_name,
                                                      s.data_dir, exe);
  if (sample.icon_path) sample.icon_path = valid_utf8(*sample.icon_path);
  line(L::Info, "[trace] get_app_icon exit app_id={} has_path={}", sample.app_id, sample.icon_path.has_value());
  if (Status st = upsert_app(*s.db, sample); !st.ok()) {
    line(L::Error, "Failed to upsert app '{}': {}", sample.app_id, st.error());
  }
  ActivityEvent e = event_for(s, sample.app_id, idle, now, split);
  e.url_domain = recorded_domain(s, sample);
  e.page_title = recorded_title(s, sample);
  open_event(s, std::move(e), "Failed to insert event for app", sample.app_id);
  s.last_sample = std::move(sample);
  s.last_window = window;
}

// Ticks without a foreground window. While the user is away they extend one
// idle event of the last application; while active the open event ends.
void no_window(TrackerState& s, bool idle, Timestamp now, std::optional<Timestamp> split) {
  if (!idle) {
    if (s.current_event || s.last_sample) log_switch(s, s.last_sample.has_value(), idle, std::nullopt, false);
    close_open_event(s, now, "Failed to update event end on app switch");
    s.current_event.reset();
    s.last_sample.reset();
    s.last_window.reset();
    return;
  }
  if (s.current_event && s.current_event->idle) {
    close_open_event(s, now, "Failed to update event end time");
    return;
  }
  log_switch(s, s.last_sample.has_value(), idle, std::nullopt, false);
  close_open_event(s, now, "Failed to update event end on app switch");
  s.current_event.reset();
  if (!s.last_sample) return;
  open_event(s, event_for(s, s.last_sample->app_id, true, now, split), "Failed to insert idle event", "");
}

void update_current_event(TrackerState& s, std::optional<AppInfo> sample,
                          const std::optional<platform::WindowSample>& window, bool idle, Timestamp now,
                          std::optional<Timestamp> split) {
  if (!sample) {
    no_window(s, idle, now, split);
    return;
  }
  bool context_changed = s.last_sample && (sample->url_domain != s.last_sample->url_domain ||
                                           sample->page_title != s.last_sample->page_title);
  bool should_create_new = !s.last_sample || sample->app_id != s.last_sample->app_id || context_changed || split;
  if (!should_create_new && s.current_event && s.current_event->idle == idle) {
    close_open_event(s, now, "Failed to update event end time");
    s.last_window = window;
    return;
  }
  switch_to(s, std::move(*sample), window, idle, now, split, should_create_new, context_changed);
}

// The first instant of `now`'s local day: its midnight, or where the clock
// skips midnight, the first moment after the gap (01:00 on such a day).
std::optional<Timestamp> local_day_start(Timestamp now) {
  Date today = local_date(now);
  Timestamp m = local_midnight(today);
  if (local_date(m) != today || m > now) return std::nullopt;
  return m;
}

std::optional<Timestamp> split_at_midnight(TrackerState& s, Timestamp now) {
  if (!s.current_event) return std::nullopt;
  if (local_date(s.current_event->ts_start) == local_date(now)) return std::nullopt;
  std::optional<Timestamp> midnight = local_day_start(now);
  if (!midnight) {
    line(L::Warn, "Failed to resolve local midnight, falling back to now_utc");
    midnight = now;
  }
  close_open_event(s, *midnight, "Failed to split event at midnight");
  s.current_event.reset();
  return midnight;
}

void log_browser_context(TrackerState& s, const std::optional<AppInfo>& sample, Timestamp now) {
  if (!sample || !url_extractor::is_browser_process(sample->process_name)) return;
  if (s.last_browser_log_at && ms_between(*s.last_browser_log_at, now) < 60000) return;
  s.last_browser_log_at = now;
  auto domain = recorded_domain(s, *sample);
  auto title = recorded_title(s, *sample);
  if (!sample->url_domain && !sample->page_title) {
    line(L::Warn,
         "浏览器上下文采集为空: app_id={} process_name={}。若在 macOS 上，这通常表示需要先授予 Dayweaver「辅助功能」权限；"
         "如果回退到 AppleScript，还可能触发对浏览器的「自动化」授权。",
         sample->app_id, sample->process_name);
  } else {
    line(L::Info, "浏览器上下文采集成功: app_id={} process_name={} domain={} page_title={}", sample->app_id,
         sample->process_name, opt(domain), opt(title));
  }
}

void log_heartbeat(TrackerState& s, const std::optional<AppInfo>& sample, bool idle, std::uint64_t idle_secs,
                   Timestamp now) {
  if (s.last_heartbeat_at && ms_between(*s.last_heartbeat_at, now) < 60000) return;
  auto session = get_active_focus_session(*s.db);
  std::optional<std::string> session_id;
  if (session.ok() && *session) session_id = (*session)->id;
  // The heartbeat shows only what the event itself may store.
  std::optional<std::string> domain, title;
  if (sample) {
    domain = recorded_domain(s, *sample);
    title = recorded_title(s, *sample);
  }
  line(L::Info,
       "追踪器心跳: tracking={} idle={} idle_secs={} current_app={} domain={} title={} focus_streak_sec={} "
       "active_focus_session={}",
       s.is_tracking, idle, idle_secs, opt(sample ? std::optional(sample->app_id) : std::nullopt), opt(domain),
       opt(title), s.focus_streak_secs(), opt(session_id));
  s.last_heartbeat_at = now;
}

// The streak and its milestones; false when a break skips the focus steps.
bool check_focus_milestones(TrackerState& s, bool idle, Timestamp now, MonoTime mono) {
  std::int64_t elapsed = s.last_tick_at ? std::max<std::int64_t>(0, ms_between(*s.last_tick_at, now)) : 0;
  s.last_tick_at = now;
  if (s.break_until) {
    if (mono < *s.break_until) {
      s.focus_streak_ms = 0;
      return false;
    }
    s.break_until.reset();
  }
  if (idle) {
    s.focus_streak_ms = 0;
    return true;
  }
  std::uint64_t before = s.focus_streak_ms;
  s.focus_streak_ms += static_cast<std::uint64_t>(elapsed);
  for (const FocusMilestone& m : FOCUS_MILESTONES) {
    std::uint64_t threshold = m.threshold_secs * 1000;
    if (!(before < threshold && threshold <= s.focus_streak_ms)) continue;
    auto count = count_milestones_in_cooldown(*s.db, m.type, now);
    if (count.ok() && *count > 0) {
      line(L::Debug, "Milestone {} in cooldown, skipping", m.type);
      continue;
    }
    if (Status st = insert_milestone_event(*s.db, m.type, m.cooldown_secs, now); st.ok()) {
      line(L::Info, "Milestone triggered: {} (streak: {}s)", m.type, s.focus_streak_secs());
    } else {
      line(L::Error, "Failed to insert milestone {}: {}", m.type, st.error());
    }
  }
  return true;
}

bool rule_hits(const FocusRule& r, const std::string& app_id, const std::string& domain) {
  if (text::trim(r.pattern).empty()) return false;
  return focus_pattern_hits(r.match_type, r.pattern, app_id, domain);
}

bool is_own_window(const TrackerState& s) {
  if (!s.last_window) return false;
  if (s.own_pid != 0 && s.last_window->pid == s.own_pid) return true;
  const auto& handle_of = s.platform->shell.window_handle;
  if (handle_of) {
    std::uint64_t own = handle_of();
    if (own != 0 && own == s.last_window->handle) return true;
  }
  return false;
}

void show_main_window(TrackerState& s) {
  if (s.platform->shell.show_window) s.platform->shell.show_window();
}

void emit(TrackerState& s, const char* event, const std::string& display_name) {
  if (s.platform->shell.emit) s.platform->shell.emit(event, to_compact(Json(display_name)));
}

void check_focus_distraction(TrackerState& s, bool idle, Timestamp now, MonoTime mono) {
  if (idle || !s.last_sample || s.no_active_session) return;
  auto session = get_active_focus_session(*s.db);
  if (!session.ok()) return;
  if (!*session) {
    s.no_active_session = true;
    return;
  }
  // Past its planned end a session no longer intercepts.
  if (auto started = parse_rfc3339((*session)->started_at); started.ok()) {
    auto target = std::chrono::seconds(static_cast<std::int64_t>(std::min<std::uint64_t>((*session)->target_sec,
                                                                                      std::uint64_t{1} << 40)));
    if (now >= *started + target) return;
  }
  auto rules = load_focus_rules(*s.db);
  if (!rules.ok()) return;
  const AppInfo& sample = *s.last_sample;
  std::string app = text::to_lower(sample.app_id);
  std::string dom = text::to_lower(sample.url_domain.value_or(""));
  auto hits = [&](const std::vector<FocusRule>& list) {
    return std::any_of(list.begin(), list.end(), [&](const FocusRule& r) { return rule_hits(r, app, dom); });
  };
  if (is_own_window(s) || hits(rules->second) || !hits(rules->first)) {
    s.last_interruption.reset();
    return;
  }
  const std::string& display = sample.display_name;
  s.focus_streak_ms = 0;
  switch (s.focus_strictness) {
    case FocusStrictness::notify:
      break;
    case FocusStrictness::steal_focus:
      show_main_window(s);
      break;
    case FocusStrictness::overlay:
      show_main_window(s);
      emit(s, "distraction_intercept", display);
      break;
    case FocusStrictness::minimize_other:
      if (s.last_window && s.platform->window.minimize) (void)s.platform->window.minimize(s.last_window->handle);
      show_main_window(s);
      break;
  }
  if (s.last_interruption && s.last_interruption->app_id == sample.app_id && s.last_interruption->domain == dom &&
      mono - s.last_interruption->at < std::chrono::seconds(60)) {
    return;
  }
  s.last_interruption = LastInterruption{sample.app_id, dom, mono};
  if (Status st = insert_focus_interruption(*s.db, (*session)->id, sample.app_id, display, now); !st.ok()) {
    line(L::Warn, "记录专注打断失败: {}", st.error());
  }
  emit(s, "distraction_detected", display);
  if (s.platform->notify.notify) {
    (void)s.platform->notify.notify(
        "Focus reminder · 专注提醒",
        fmt::format("Return to focus — you switched to {}\n请回到专注状态（你切换到了 {}）", display, display));
  }
}

}  // namespace

std::optional<AppInfo> TrackerState::capture_window(std::optional<platform::WindowSample>& window) {
  window.reset();
  if (!platform->window.foreground) return std::nullopt;
  std::optional<platform::WindowSample> w = platform->window.foreground();
  if (!w) return std::nullopt;
  if (w->pid == 0) return std::nullopt;
  if (w->exe_path.empty()) {
    line(L::Debug, "Could not determine process name for pid {} (exe_path: None)", w->pid);
    return std::nullopt;
  }
  // File names, window properties and what the accessibility bus reports are
  // bytes; everything the tracker keeps, logs or stores from them is text,
  // made so here, once. The window sample keeps the executable's real name
  // for reading its icon.
  std::string exe_text = valid_utf8(w->exe_path);
  AppNames names = app_names_from_path(exe_text);
  AppInfo a;
  a.app_id = std::move(names.app_id);
  a.process_name = std::move(names.process_name);
  a.display_name = std::move(names.display_name);
  a.exe_path = std::move(exe_text);
  w->title = valid_utf8(w->title);
  if (url_extractor::is_browser_process(a.process_name)) {
    if (auto text = url_extractor::get_browser_url(platform->address, *w))
      a.url_domain = url_extractor::extract_domain(valid_utf8(*text));
    a.page_title = url_extractor::extract_page_title(cut_title(w->title));
  }
  window = std::move(w);
  return a;
}

void TrackerState::sample() {
  line(L::Info, "[trace] sample enter");
  std::optional<platform::WindowSample> window;
  std::optional<AppInfo> sample = capture_window(window);
  line(L::Info, "[trace] sample got_window app_id={} pid_ok={}",
       opt(sample ? std::optional(sample->app_id) : std::nullopt), sample.has_value());
  std::uint64_t idle_secs = platform->idle.idle_seconds ? platform->idle.idle_seconds() : 0;
  line(L::Info, "[trace] sample got_idle idle_secs={}", idle_secs);
  bool idle = idle_secs >= effective_idle_threshold_secs();
  Timestamp now = clock.utc_now();
  MonoTime mono = clock.mono_now();

  // A gap far longer than the interval means the machine slept: the open
  // event ends where the last tick saw it, and everything starts afresh.
  if (last_tick_at) {
    std::int64_t gap = ms_between(*last_tick_at, now);
    std::int64_t limit = static_cast<std::int64_t>(
        std::max(2 * effective_interval_ms(), effective_idle_threshold_secs() * 1000));
    if (gap > limit) {
      line(L::Info, "追踪间隔过长 ({} ms)，从头开始记录", gap);
      close_open_event(*this, *last_tick_at, "Failed to update event end after a gap");
      current_event.reset();
      last_sample.reset();
      last_window.reset();
      focus_streak_ms = 0;
      last_tick_at.reset();
    }
  }

  log_browser_context(*this, sample, now);
  log_heartbeat(*this, sample, idle, idle_secs, now);
  std::optional<Timestamp> split = split_at_midnight(*this, now);
  update_current_event(*this, std::move(sample), window, idle, now, split);
  if (check_focus_milestones(*this, idle, now, mono)) check_focus_distraction(*this, idle, now, mono);
  line(L::Info, "[trace] sample exit");
}

}  // namespace dw
