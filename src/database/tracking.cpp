/*
 * Reads and writes the tracker's rows in the activity_events, apps and focus_sessions tables, each
 * call holding the lock from db.lock() while its statement runs. ActivityEvent::new_at creates an
 * event, insert_activity_event stores it once, and update_event_end then stretches it.
 * update_event_end also records a mark for the last grown event, which last_grown_event reads
 * back; the mark lives in a mutex-guarded object that the database's memo keeps under one key.
 * upsert_app merges application rows, and get_app and list_apps read them back through one column
 * list whose positions read_app_row relies on.
 */
#include "database/tracking.h"

#include <uuid/uuid.h>

#include <memory>
#include <mutex>

#include "database/row_reader.h"

namespace dw {

// uuid_unparse_lower writes 36 characters plus a terminating NUL, hence the 37-byte buffer.
std::string new_uuid_v4() {
  uuid_t raw;
  uuid_generate_random(raw);
  char text[37];
  uuid_unparse_lower(raw, text);
  return text;
}

// Start and end are equal, so a fresh event spans zero time until update_event_end moves its end;
// input_active is always the negation of idle.
ActivityEvent ActivityEvent::new_at(std::string app_id, bool idle, Timestamp at) {
  ActivityEvent e;
  e.id = new_uuid_v4();
  e.app_id = std::move(app_id);
  e.ts_start = at;
  e.ts_end = at;
  e.idle = idle;
  e.input_active = !idle;
  return e;
}

namespace {

// The mutex serialises the write in update_event_end with the reads in last_grown_event.
struct GrownEvent {
  std::mutex mutex;
  std::string mark;
};

// Every call asks memo for the same key, so update_event_end and last_grown_event share the object
// memo keeps under it.
std::shared_ptr<GrownEvent> grown_event(Database& db) {
  static const std::string key = "tracking.grown_event";
  return db.memo<GrownEvent>(key);
}

}  // namespace

Status update_event_end(Database& db, std::string_view event_id, Timestamp end) {
  std::string end_text = timestamp_stored_text(end);
  {
    // The inner block releases the database lock before the mark's mutex is taken, so the two
    // locks are never held at once.
    auto guard = db.lock();
    // Kept prepared: this runs on every tick, and preparing it also compiles
    // the report-digest triggers of the table.
    auto stmt = guard->cached("UPDATE activity_events SET ts_end = ?1 WHERE id = ?2");
    if (!stmt.ok()) return std::move(stmt).take_error();
    // Any failure returns here, so the mark below moves only after the update ran without error.
    DW_TRY(stmt->bind_all(end_text, event_id).run());
  }
  auto grown = grown_event(db);
  std::lock_guard<std::mutex> g(grown->mutex);
  // The mark is the id, a slash and at most the first 16 characters of the stored end text; for id
  // "e1" it is "e1/" followed by those characters, or the whole text if it is shorter.
  grown->mark.assign(event_id).append("/").append(end_text, 0, 16);
  return {};
}

std::string last_grown_event(Database& db) {
  auto grown = grown_event(db);
  std::lock_guard<std::mutex> g(grown->mutex);
  return grown->mark;
}

Status insert_activity_event(Database& db, const ActivityEvent& e) {
  std::string start = timestamp_stored_text(e.ts_start);
  std::string end = timestamp_stored_text(e.ts_end);
  auto guard = db.lock();
  // The parameters ?1 to ?9 are bound below in column order, so a column added here needs its
  // value at the same position in bind_all.
  auto stmt = guard->cached(
      "INSERT INTO activity_events (id, ts_start, ts_end, app_id, window_title_hash, url_domain, page_title, "
      "input_active, idle) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(e.id, start, end, e.app_id, e.window_title_hash, e.url_domain, e.page_title, e.input_active,
                        e.idle)
      .run();
}

Status upsert_app(Database& db, const AppInfo& a) {
  auto guard = db.lock();
  // On a duplicate app_id the row is updated in place: process and display names take the new
  // values, while COALESCE keeps each stored optional column whenever the new one is NULL. For
  // example, an upsert without an icon path keeps the one written earlier by update_app_icon_path.
  auto stmt = guard->prepare(
      "INSERT INTO apps (app_id, process_name, display_name, icon_path, bundle_id, bundle_path, exe_path, desktop_id) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT(app_id) DO UPDATE SET "
      "process_name = excluded.process_name, display_name = excluded.display_name, "
      "icon_path = COALESCE(excluded.icon_path, apps.icon_path), "
      "bundle_id = COALESCE(excluded.bundle_id, apps.bundle_id), "
      "bundle_path = COALESCE(excluded.bundle_path, apps.bundle_path), "
      "exe_path = COALESCE(excluded.exe_path, apps.exe_path), "
      "desktop_id = COALESCE(excluded.desktop_id, apps.desktop_id)");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(a.app_id, a.process_name, a.display_name, a.icon_path, a.bundle_id, a.bundle_path, a.exe_path,
                        a.desktop_id)
      .run();
}

Status update_app_icon_path(Database& db, std::string_view app_id, std::string_view path) {
  auto guard = db.lock();
  // The placeholders are numbered, so ?2 before ?1 in the text still binds app_id to ?1 and path
  // to ?2 in bind_all order.
  auto stmt = guard->prepare("UPDATE apps SET icon_path = ?2 WHERE app_id = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  return stmt->bind_all(app_id, path).run();
}

namespace {

// read_app_row reads columns 0 to 7 in this order, so this list and those indices must change
// together.
constexpr const char* kAppColumns =
    "app_id, process_name, display_name, icon_path, bundle_id, bundle_path, exe_path, desktop_id";
// The list of applications selects the rowid after kAppColumns, to name a
// row it leaves out.
constexpr int kAppRowid = 8;

// Columns 0 to 2 are read as required text; columns 3 to 7 are read as optional text.
Result<AppInfo> read_app_row(const Stmt& s) {
  AppInfo a;
  DW_READ(a.app_id, row_text(s, 0));
  DW_READ(a.process_name, row_text(s, 1));
  DW_READ(a.display_name, row_text(s, 2));
  DW_READ(a.icon_path, row_opt_text(s, 3));
  DW_READ(a.bundle_id, row_opt_text(s, 4));
  DW_READ(a.bundle_path, row_opt_text(s, 5));
  DW_READ(a.exe_path, row_opt_text(s, 6));
  DW_READ(a.desktop_id, row_opt_text(s, 7));
  return a;
}

Result<FocusSession> read_session_row(const Stmt& s) {
  FocusSession f;
  DW_READ(f.id, row_text(s, 0));
  DW_READ(f.started_at, row_text(s, 1));
  // target_sec is read as a signed 64-bit integer and then converted to the unsigned field.
  std::int64_t target = 0;
  DW_READ(target, row_int(s, 2));
  f.target_sec = static_cast<std::uint64_t>(target);
  DW_READ(f.status, row_text(s, 3));
  DW_READ(f.ended_at, row_opt_text(s, 4));
  DW_READ(f.goal_id, row_opt_text(s, 5));
  return f;
}

}  // namespace

Result<std::optional<AppInfo>> get_app(Database& db, std::string_view app_id) {
  auto guard = db.lock();
  auto stmt = guard->prepare(std::string("SELECT ") + kAppColumns + " FROM apps WHERE app_id = ?1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  stmt->bind_all(app_id);
  auto row = stmt->step();
  if (!row.ok()) return std::move(row).take_error();
  // A false step means no row matched, which gives an empty optional rather than an error; only
  // the first row is read, since app_id is the conflict key of the upsert.
  if (!*row) return std::optional<AppInfo>{};
  auto app = read_app_row(*stmt);
  if (!app.ok()) return std::move(app).take_error();
  return std::optional<AppInfo>{std::move(*app)};
}

Result<std::vector<AppInfo>> list_apps(Database& db) {
  auto guard = db.lock();
  auto stmt = guard->prepare(std::string("SELECT ") + kAppColumns + ", rowid FROM apps");
  if (!stmt.ok()) return std::move(stmt).take_error();
  // The rowid is selected last, at index kAppRowid, so read_app_row's indices 0 to 7 still hold
  // for these rows.
  return collect_rows(*stmt, read_app_row, RowSource("apps", RowidColumn{kAppRowid}));
}

Result<std::optional<FocusSession>> get_active_focus_session(Database& db) {
  auto guard = db.lock();
  // If several sessions are active, ORDER BY started_at DESC LIMIT 1 returns the one with the
  // greatest started_at.
  auto stmt = guard->prepare(
      "SELECT id, started_at, target_sec, status, ended_at, goal_id FROM focus_sessions WHERE status = 'active' "
      "ORDER BY started_at DESC LIMIT 1");
  if (!stmt.ok()) return std::move(stmt).take_error();
  auto row = stmt->step();
  if (!row.ok()) return std::move(row).take_error();
  if (!*row) return std::optional<FocusSession>{};
  auto s = read_session_row(*stmt);
  if (!s.ok()) return std::move(s).take_error();
  return std::optional<FocusSession>{std::move(*s)};
}

}  // namespace dw
