// Test fixture of the goal and gamification operations: an in-memory
// database with the full schema, applications pinned to categories, events
// written as stored texts, and the process time zone set for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/time.h"
#include "database/database.h"
#include "database/schema.h"

namespace dw::testing {

inline std::shared_ptr<Database> open_test_db() {
  auto db = create_database(":memory:");
  EXPECT_TRUE(db.ok()) << db.error();
  return *db;
}

inline void exec_ok(Database& db, const std::string& sql) {
  auto g = db.lock();
  auto st = g->exec(sql);
  ASSERT_TRUE(st.ok()) << st.error() << " in " << sql;
}

// The first column of the first row as text ("NULL" for null, "" without rows).
inline std::string query_text(Database& db, const std::string& sql) {
  auto g = db.lock();
  auto s = g->prepare(sql);
  EXPECT_TRUE(s.ok()) << s.error();
  if (!s.ok()) return "";
  auto r = s->step();
  EXPECT_TRUE(r.ok()) << r.error();
  if (!r.ok() || !*r) return "";
  return s->is_null(0) ? "NULL" : s->col_text(0);
}

inline std::vector<std::string> query_column(Database& db, const std::string& sql) {
  auto g = db.lock();
  auto s = g->prepare(sql);
  EXPECT_TRUE(s.ok()) << s.error();
  std::vector<std::string> out;
  if (!s.ok()) return out;
  for (;;) {
    auto r = s->step();
    EXPECT_TRUE(r.ok()) << r.error();
    if (!r.ok() || !*r) break;
    out.push_back(s->is_null(0) ? "NULL" : s->col_text(0));
  }
  return out;
}

// An application with a process name, pinned to `category` when one is given.
inline void add_app(Database& db, const std::string& app_id, const std::string& process,
                    std::optional<std::string> category = std::nullopt) {
  exec_ok(db, "INSERT INTO apps (app_id, process_name, display_name) VALUES ('" + app_id + "', '" + process + "', '" +
                  app_id + "')");
  if (category)
    exec_ok(db, "INSERT INTO user_app_categories (app_id, category_id, created_at, updated_at) VALUES ('" + app_id +
                    "', '" + *category + "', 'x', 'x')");
}

// An event from `start` to `end`, both stored texts.
inline void add_event(Database& db, const std::string& app_id, const std::string& start, const std::string& end,
                      bool idle = false) {
  static int n = 0;
  exec_ok(db, "INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle) VALUES ('ev" + std::to_string(++n) +
                  "', '" + start + "', '" + end + "', '" + app_id + "', " + (idle ? "1" : "0") + ")");
}

// Sets TZ for the lifetime of the guard.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", tz, 1);
    ::tzset();
  }
  ~ZoneGuard() {
    if (old_) ::setenv("TZ", old_->c_str(), 1);
    else ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

inline Timestamp at(const std::string& rfc3339) {
  auto t = parse_rfc3339(rfc3339);
  EXPECT_TRUE(t.ok()) << rfc3339;
  return t.ok() ? *t : Timestamp{};
}

}  // namespace dw::testing
