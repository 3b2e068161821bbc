/*
 * Computes and applies the tray icon's title and menu texts. A refresh pass reads the active focus
 * session or today's totals through TraySources, turns them into texts with compute_tray_texts,
 * and hands them to the shell on the main thread. TrayState keeps the labels, the signed-in user
 * and the menu_ready flag, each under its own shared mutex. Menu item texts are pushed only after
 * mark_tray_menu_ready has run, so earlier updates change only the stored state. Menu and icon
 * events open the window, navigate the page or ask the shell to exit.
 */
#include "lib/tray.h"

#include <fmt/format.h>

#include <condition_variable>
#include <mutex>

#include "commands/command.h"
#include "core/time.h"
#include "database/database.h"
#include "database/reports.h"
#include "database/tracking.h"
#include "platform/platform.h"

namespace dw {
namespace {

// Null when there is no platform; the helpers below skip their shell calls in that case.
platform::ShellFacility* shell_of(AppState& state) { return state.platform ? &state.platform->shell : nullptr; }

// Runs fn on the main thread, waiting for it or not.
void on_main(AppState& state, std::function<void()> fn, bool wait) {
  auto* shell = shell_of(state);
  // Without a main-thread dispatcher, fn runs at once on the calling thread, whatever wait says.
  if (shell != nullptr && shell->run_on_main) {
    shell->run_on_main(std::move(fn), wait);
  } else {
    fn();
  }
}

// Sets one menu item's text on the main thread and waits until it is applied.
void set_menu_item_text(AppState& state, const std::string& item, const std::string& text) {
  auto* shell = shell_of(state);
  if (shell == nullptr || !shell->set_tray_item) return;
  on_main(state, [shell, item, text] { shell->set_tray_item(item, text); }, true);
}

// The navigate payload is the route as an escaped JSON string literal.
std::string json_text(std::string_view s) {
  std::string out;
  append_json_string(out, s);
  return out;
}

void show_main_window(AppState& state) {
  auto* shell = shell_of(state);
  if (shell != nullptr && shell->show_window) shell->show_window();
}

void emit_navigate(AppState& state, std::string_view route) {
  auto* shell = shell_of(state);
  if (shell != nullptr && shell->emit) shell->emit("navigate", json_text(route));
}

}  // namespace

TrayLabels default_tray_labels() {
  return TrayLabels{"专注", "专注剩余", "▶ 开始专注 (25分钟)", "未登录", "显示窗口", "退出 Dayweaver"};
}

void mark_tray_menu_ready(TrayState& tray) {
  std::unique_lock lock(tray.menu_mu);
  tray.menu_ready = true;
}

// Under an hour it shows whole minutes, e.g. 1500 s gives "25m" and 59 s gives "0m". From an hour
// on it shows hours:minutes, e.g. 3725 s gives "1:02". Leftover seconds are dropped.
std::string format_duration_short(std::uint64_t s) {
  if (s < 3600) return fmt::format("{}m", s / 60);
  return fmt::format("{}:{:02}", s / 3600, (s % 3600) / 60);
}

std::optional<TrayTexts> compute_tray_texts(const TrayLabels& labels, const std::optional<ActiveFocus>& focus,
                                            const std::optional<TodayTotals>& totals, SysTime now) {
  if (focus) {
    // Both instants are floored to whole seconds. A start time that fails to parse, or lies in the
    // future, leaves elapsed at zero, so the full target shows.
    std::int64_t now_s = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
    std::int64_t elapsed = 0;
    if (auto started = parse_rfc3339(focus->started_at); started.ok()) {
      std::int64_t start_s = std::chrono::floor<std::chrono::seconds>(*started).time_since_epoch().count();
      if (start_s <= now_s) elapsed = now_s - start_s;
    }
    // Never below zero: with a target of 1500 s and 1600 s elapsed, the text is "0m".
    std::int64_t remaining = elapsed >= focus->target_sec ? 0 : focus->target_sec - elapsed;
    std::string t = format_duration_short(static_cast<std::uint64_t>(remaining));
    return TrayTexts{labels.focus_label + " " + t, labels.focus_remaining + ": " + t};
  }
  // With no session and no totals there is nothing to show, and the callers leave the tray as it
  // is.
  if (!totals) return std::nullopt;
  // Negative totals are clamped to 0 before the conversion to unsigned.
  auto clamp = [](std::int64_t v) { return static_cast<std::uint64_t>(v < 0 ? 0 : v); };
  return TrayTexts{format_duration_short(clamp(totals->active_sec)),
                   labels.focus_label + ": " + format_duration_short(clamp(totals->focus_sec))};
}

std::optional<ActiveFocus> active_focus_session(Database& db) {
  // An unreadable session leaves the texts to today's totals, like no session.
  auto session = get_active_focus_session(db);
  if (!session.ok() || !*session) return std::nullopt;
  return ActiveFocus{(*session)->started_at, static_cast<std::int64_t>((*session)->target_sec)};
}

TraySources tray_sources(std::shared_ptr<Database> db, Clock clock) {
  TraySources s;
  // Each source holds its own copy of the database pointer and returns nullopt when that pointer
  // is null.
  s.active_focus = [db]() -> std::optional<ActiveFocus> {
    if (!db) return std::nullopt;
    return active_focus_session(*db);
  };
  s.today_totals = [db, clock]() -> std::optional<TodayTotals> {
    if (!db) return std::nullopt;
    auto t = get_today_totals(*db, clock.utc_now());
    // A failed read gives nullopt, which leaves the tray texts unchanged.
    if (!t.ok()) return std::nullopt;
    return TodayTotals{t->active_sec, t->focus_sec};
  };
  return s;
}

void refresh_tray_texts(AppState& state, const TrayTexts& texts) {
  auto* shell = shell_of(state);
  if (shell == nullptr) return;
  std::shared_ptr<TrayState> tray = state.tray;
  // Not waited for, so a refresh pass never blocks on the main thread.
  on_main(
      state,
      [shell, tray, texts] {
        if (shell->set_tray_title) shell->set_tray_title(texts.title);
        if (!tray) return;
        // The title is always set, but the focus item is set only while menu_ready is true,
        // checked under menu_mu on the main thread.
        std::shared_lock lock(tray->menu_mu);
        if (tray->menu_ready && shell->set_tray_item) shell->set_tray_item("focus", texts.focus);
      },
      false);
}

std::chrono::seconds tray_refresh_pass(AppState& state, const TraySources& sources) {
  // Totals are queried only when no session is active. The labels are copied under labels_mu so
  // that set_tray_labels can change them during a pass.
  std::optional<ActiveFocus> focus = sources.active_focus ? sources.active_focus() : std::nullopt;
  TrayLabels labels = default_tray_labels();
  if (state.tray) {
    std::shared_lock lock(state.tray->labels_mu);
    labels = state.tray->labels;
  }
  std::optional<TodayTotals> totals;
  if (!focus && sources.today_totals) totals = sources.today_totals();
  if (auto texts = compute_tray_texts(labels, focus, totals, state.clock.utc_now())) refresh_tray_texts(state, *texts);
  // Refreshes every 5 s while a focus countdown runs, and every 30 s otherwise.
  return std::chrono::seconds(focus ? 5 : 30);
}

void tray_refresh_loop(std::shared_ptr<AppState> state, TraySources sources, std::stop_token stop) {
  std::mutex mu;
  std::condition_variable_any cv;
  while (!stop.stop_requested()) {
    auto pause = tray_refresh_pass(*state, sources);
    std::unique_lock lock(mu);
    // The predicate is always false and nothing else notifies this local cv, so the wait ends only
    // on timeout or a stop request. A stop wakes it at once through the stop_token.
    cv.wait_for(lock, stop, pause, [] { return false; });
  }
}

// The labels are stored even before the menu exists, so later refreshes use them; the menu items
// are rewritten only once menu_ready is true.
void set_tray_labels(AppState& state, TrayLabels labels) {
  if (!state.tray) return;
  TrayState& tray = *state.tray;
  {
    std::unique_lock lock(tray.labels_mu);
    tray.labels = labels;
  }
  std::shared_lock menu(tray.menu_mu);
  if (!tray.menu_ready) return;
  set_menu_item_text(state, "start_focus", labels.start_focus);
  set_menu_item_text(state, "show", labels.show_window);
  set_menu_item_text(state, "quit", labels.quit);
  std::string user_text;
  {
    std::shared_lock user(tray.user_mu);
    // The user item shows the signed-in name, or the not_logged_in label when there is none.
    user_text = tray.user.name ? *tray.user.name : labels.not_logged_in;
  }
  set_menu_item_text(state, "user", user_text);
}

void set_tray_user(AppState& state, std::optional<std::string> name) {
  if (!state.tray) return;
  TrayState& tray = *state.tray;
  {
    // The name is stored under user_mu before the label is read under labels_mu, so each lock is
    // held on its own.
    std::unique_lock lock(tray.user_mu);
    tray.user.name = name;
  }
  std::string not_logged_in;
  {
    std::shared_lock lock(tray.labels_mu);
    not_logged_in = tray.labels.not_logged_in;
  }
  std::shared_lock menu(tray.menu_mu);
  if (tray.menu_ready) set_menu_item_text(state, "user", name ? *name : not_logged_in);
}

// Item ids that match none of these are ignored.
void on_tray_menu_event(AppState& state, std::string_view item) {
  if (item == "start_focus") {
    show_main_window(state);
    emit_navigate(state, "/focus");
  } else if (item == "show") {
    show_main_window(state);
  } else if (item == "user") {
    show_main_window(state);
    bool signed_in = false;
    if (state.tray) {
      std::shared_lock lock(state.tray->user_mu);
      signed_in = state.tray->user.name.has_value();
    }
    // The route depends on whether a user name is stored: "/profile" if one is, "/login" if not.
    emit_navigate(state, signed_in ? "/profile" : "/login");
  } else if (item == "quit") {
    auto* shell = shell_of(state);
    if (shell != nullptr && shell->request_exit) shell->request_exit(0);
  }
}

void on_tray_icon_click(AppState& state, const TraySources& sources, bool left_button) {
  // A click refreshes the title from today's totals only, passing no focus session. A left click
  // then also shows the window.
  if (sources.today_totals) {
    if (auto totals = sources.today_totals()) {
      TrayLabels labels = default_tray_labels();
      if (state.tray) {
        std::shared_lock lock(state.tray->labels_mu);
        labels = state.tray->labels;
      }
      if (auto texts = compute_tray_texts(labels, std::nullopt, totals, state.clock.utc_now()))
        refresh_tray_texts(state, *texts);
    }
  }
  if (left_button) show_main_window(state);
}

}  // namespace dw
