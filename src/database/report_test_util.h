// Test fixture of the report tests: a fresh database, a zone switch and
// helpers that write apps, rules, pins and events.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "database/database.h"
#include "database/schema.h"

namespace dw::testing {

// Sets TZ for the life of the object.
class ZoneGuard {
 public:
  explicit ZoneGuard(const char* tz) {
    if (const char* old = getenv("TZ")) old_ = old;
    had_ = getenv("TZ") != nullptr;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ZoneGuard() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  std::string old_;
  bool had_ = false;
};

class ReportDb : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> n{0};
    // Memory-backed when available: creating the schema syncs once per seed row.
    auto dir = std::filesystem::exists("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    path_ = dir /
            ("dw-reports-" + std::to_string(::getpid()) + "-" + std::to_string(n++) + ".db");
    std::filesystem::remove(path_);
    auto db = create_database(path_);
    ASSERT_TRUE(db.ok()) << db.error();
    db_ = *db;
  }
  void TearDown() override {
    db_.reset();
    std::filesystem::remove(path_);
  }

  void exec(const std::string& sql) {
    auto g = db_->lock();
    auto st = g->exec(sql);
    ASSERT_TRUE(st.ok()) << st.error() << " in " << sql;
  }
  void app(const std::string& id, const std::string& process, const std::string& display) {
    auto g = db_->lock();
    auto s = g->prepare("INSERT INTO apps (app_id, process_name, display_name) VALUES (?1, ?2, ?3)");
    ASSERT_TRUE(s.ok());
    ASSERT_TRUE(s->bind_all(id, process, display).run().ok());
  }
  // An event with stored texts as given.
  void event(const std::string& start, const std::string& end, const std::string& app_id, int idle = 0,
             const char* domain = nullptr, const char* title = nullptr) {
    auto g = db_->lock();
    auto s = g->prepare(
        "INSERT INTO activity_events (id, ts_start, ts_end, app_id, idle, url_domain, page_title) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    ASSERT_TRUE(s.ok());
    s->bind_all("e" + std::to_string(++events_), start, end, app_id, idle);
    if (domain) s->bind(6, domain); else s->bind(6, nullptr);
    if (title) s->bind(7, title); else s->bind(7, nullptr);
    auto st = s->run();
    ASSERT_TRUE(st.ok()) << st.error();
  }

  std::filesystem::path path_;
  std::shared_ptr<Database> db_;
  int events_ = 0;
};

}  // namespace dw::testing
