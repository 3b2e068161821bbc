#include "database/startup_cleanup.h"

#include <string>
#include <utility>
#include <vector>

#include "core/time.h"
#include "core/utf8.h"

namespace dw {

Result<std::int64_t> cancel_stale_focus_sessions(Database& db, SysTime now) {
  auto g = db.lock();
  Conn& conn = g.conn();
  // ended_at must read back as an instant: SQLite's datetime('now') text has
  // no offset and would later read as unparsable.
  auto st = conn.prepare(
      "UPDATE focus_sessions SET status = 'cancelled', ended_at = ?2 "
      "WHERE status = 'active' AND (strftime('%s', started_at) + target_sec + 1800) < ?1");
  if (!st.ok()) return std::move(st).take_error();
  std::int64_t now_s = std::chrono::floor<std::chrono::seconds>(now).time_since_epoch().count();
  st->bind_all(now_s, timestamp_stored_text(now));
  if (auto r = st->run(); !r.ok()) return std::move(r).take_error();
  return conn.changes();
}

Result<std::int64_t> mend_app_texts(Database& db) {
  // The columns the tracker fills from the desktop; the id was always text.
  static constexpr const char* kColumns[] = {"process_name", "display_name", "icon_path", "exe_path",
                                             "bundle_id",    "bundle_path",  "desktop_id"};
  auto g = db.lock();
  Conn& conn = g.conn();
  auto rows = conn.prepare(
      "SELECT rowid, process_name, display_name, icon_path, exe_path, bundle_id, bundle_path, desktop_id FROM apps");
  if (!rows.ok()) return std::move(rows).take_error();
  std::vector<std::pair<std::int64_t, std::vector<std::pair<int, std::string>>>> mends;
  while (true) {
    auto more = rows->step();
    if (!more.ok()) return std::move(more).take_error();
    if (!*more) break;
    std::vector<std::pair<int, std::string>> fixed;
    for (int c = 1; c <= 7; ++c) {
      if (rows->column_type(c) != SQLITE_TEXT) continue;
      std::string text = rows->col_text(c);
      if (!is_valid_utf8(text)) fixed.emplace_back(c - 1, valid_utf8(text));
    }
    if (!fixed.empty()) mends.emplace_back(rows->col_int(0), std::move(fixed));
  }
  for (const auto& [rowid, fixed] : mends) {
    for (const auto& [column, text] : fixed) {
      auto st = conn.prepare(std::string("UPDATE apps SET ") + kColumns[column] + " = ?1 WHERE rowid = ?2");
      if (!st.ok()) return std::move(st).take_error();
      st->bind_all(text, rowid);
      if (auto r = st->run(); !r.ok()) return std::move(r).take_error();
    }
  }
  return static_cast<std::int64_t>(mends.size());
}

}  // namespace dw
