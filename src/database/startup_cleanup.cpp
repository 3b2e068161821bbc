#include "database/startup_cleanup.h"

#include "core/time.h"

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

}  // namespace dw
