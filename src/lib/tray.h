// The tray's texts and behaviour: labels sent by the front end, the signed-in
// user line, the title and focus line kept current by the refresh loop, and
// the handlers of the icon and its menu. The widgets themselves belong to the
// shell, reached through platform::ShellFacility (items "focus",
// "start_focus", "user", "show", "quit").
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <shared_mutex>
#include <stop_token>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/json.h"
#include "core/result.h"
#include "records/core.h"

namespace dw {

struct AppState;
class Database;
namespace platform {
struct ShellFacility;
}

// The texts shown until the front end sends its own.
TrayLabels default_tray_labels();

struct TrayUser {
  std::optional<std::string> name;
};

// Each part behind its own lock. Lock order: menu before user; a writer
// releases its lock before taking another.
struct TrayState {
  mutable std::shared_mutex labels_mu;
  TrayLabels labels = default_tray_labels();
  mutable std::shared_mutex user_mu;
  TrayUser user;
  // Set once by the shell when the five menu items exist; before that, text
  // changes go nowhere.
  mutable std::shared_mutex menu_mu;
  bool menu_ready = false;
};

void mark_tray_menu_ready(TrayState& tray);

// "59m" below an hour, "1:01" from an hour on.
std::string format_duration_short(std::uint64_t seconds);

struct ActiveFocus {
  std::string started_at;  // RFC 3339 text as stored
  std::int64_t target_sec = 0;
};
struct TodayTotals {
  std::int64_t active_sec = 0;  // today's non-idle seconds
  std::int64_t focus_sec = 0;
};
struct TrayTexts {
  std::string title;
  std::string focus;
};

// The texts of one refresh pass: the focus session's remaining time when one
// is active, else today's totals; nothing when neither is known.
std::optional<TrayTexts> compute_tray_texts(const TrayLabels& labels, const std::optional<ActiveFocus>& focus,
                                            const std::optional<TodayTotals>& totals, SysTime now);

// What the refresh reads. active_focus answers nothing for no session and for
// an error; today_totals answers nothing for an error.
struct TraySources {
  std::function<std::optional<ActiveFocus>()> active_focus;
  std::function<std::optional<TodayTotals>()> today_totals;
};

// The newest active session of focus_sessions, or nothing (also on error).
std::optional<ActiveFocus> active_focus_session(Database& db);
// Both from the database: the newest active session and today's totals.
TraySources tray_sources(std::shared_ptr<Database> db, Clock clock);

// Hands the title and focus line to the main thread without waiting.
void refresh_tray_texts(AppState& state, const TrayTexts& texts);
// One pass of the refresh; returns how long to sleep before the next (5 s
// during a focus session, else 30 s).
std::chrono::seconds tray_refresh_pass(AppState& state, const TraySources& sources);
// Runs passes until stop is requested; the first pass at once.
void tray_refresh_loop(std::shared_ptr<AppState> state, TraySources sources, std::stop_token stop);

// The bodies of set_tray_labels, update_tray_user and clear_tray_user.
void set_tray_labels(AppState& state, TrayLabels labels);
void set_tray_user(AppState& state, std::optional<std::string> name);

// Handlers, on the main thread. item: the chosen menu item's id. A click is
// handled on release; only the left button shows the window.
void on_tray_menu_event(AppState& state, std::string_view item);
void on_tray_icon_click(AppState& state, const TraySources& sources, bool left_button);

}  // namespace dw
