// What the tracker writes: activity events and application rows, and the
// reads it needs on the way (the active focus session, today's totals).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/time.h"
#include "database/database.h"
#include "records/focus_session.h"
#include "records/tracking.h"

namespace dw {

// A random UUID version 4, hyphenated lower case.
std::string new_uuid_v4();

// One span of foreground time of one application.
struct ActivityEvent {
  std::string id;
  std::string app_id;
  std::optional<std::string> window_title_hash;  // never written by the tracker
  std::optional<std::string> url_domain;
  std::optional<std::string> page_title;
  Timestamp ts_start{};
  Timestamp ts_end{};
  bool input_active = true;
  bool idle = false;

  // A new id; start and end both `at`.
  static ActivityEvent new_at(std::string app_id, bool idle, Timestamp at);
};

Status update_event_end(Database& db, std::string_view event_id, Timestamp end);
// The event whose end update_event_end wrote last, as its id and that end
// to the minute ("" before the first in this process): it moves while the
// tracked time grows, whatever the stamps of other rows say.
std::string last_grown_event(Database& db);
Status insert_activity_event(Database& db, const ActivityEvent& e);
// Process and display names are always replaced; the optional columns only by a value.
Status upsert_app(Database& db, const AppInfo& app);
Status update_app_icon_path(Database& db, std::string_view app_id, std::string_view path);
// The `apps` row of an id, or nothing.
Result<std::optional<AppInfo>> get_app(Database& db, std::string_view app_id);
// Every application row (icon repair).
Result<std::vector<AppInfo>> list_apps(Database& db);

// The newest active focus session, or nothing.
Result<std::optional<FocusSession>> get_active_focus_session(Database& db);


}  // namespace dw
