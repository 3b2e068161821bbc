// A tracker over a fresh database, a scripted platform and a hand-driven clock.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/time.h"
#include "database/schema.h"
#include "tracker/tracker_state.h"

namespace dw::testing {

// Sets TZ for the lifetime of the object.
class ScopedTz {
 public:
  explicit ScopedTz(const char* tz) {
    const char* old = std::getenv("TZ");
    if (old) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTz() {
    if (old_) {
      setenv("TZ", old_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> old_;
};

inline Timestamp at(const char* rfc3339) { return *parse_rfc3339(rfc3339); }

struct EventRow {
  std::string app_id;
  std::string start;
  std::string end;
  bool idle;
  std::optional<std::string> domain;
  std::optional<std::string> title;
};

class TrackerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Memory-backed when available: the schema's seeds commit statement by statement.
    std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm") ? std::filesystem::path("/dev/shm") : std::filesystem::temp_directory_path();
    dir_ = base /
           ("dw-tracker-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto opened = create_database(dir_ / "dayweaver.db");
    ASSERT_TRUE(opened.ok()) << opened.error();
    db = *opened;
    {
      auto g = db->lock();
      ASSERT_TRUE(g->exec("PRAGMA synchronous=OFF").ok());  // no disk syncs in tests
    }
    platform = std::make_shared<platform::Platform>();
    platform->window.foreground = [this]() { return foreground; };
    platform->window.minimize = [this](std::uint64_t h) {
      minimized.push_back(h);
      return true;
    };
    platform->idle.idle_seconds = [this]() { return idle_secs; };
    platform->address.read_address = [this](const platform::WindowSample&) { return address; };
    platform->icons.icon_for = [](const std::string&, const std::string&) {
      return std::optional<platform::Bitmap>(platform::Bitmap{1, 1, {1, 2, 3, 255}});
    };
    platform->shell.show_window = [this]() { calls.push_back("show"); };
    platform->shell.emit = [this](const std::string& e, const std::string& payload) {
      calls.push_back(e + " " + payload);
    };
    platform->shell.window_handle = [this]() { return own_window; };
    platform->notify.notify = [this](const std::string& title, const std::string&) {
      calls.push_back("notify " + title);
      return true;
    };
    Clock clock{[this] { return now; }, [this] { return mono; }};
    tracker = make_tracker(platform, dir_, db, clock);
    tracker->state.own_pid = 1;  // the test process's windows are not ours
  }
  void TearDown() override {
    tracker.reset();
    db.reset();
    std::filesystem::remove_all(dir_);
  }

  void show(const std::string& exe, const std::string& title = "window", std::uint64_t handle = 0,
            std::uint32_t pid = 4242) {
    foreground = platform::WindowSample{handle ? handle : std::hash<std::string>{}(exe), title, pid, exe};
  }
  void advance(std::chrono::milliseconds d) {
    now += d;
    mono += d;
  }
  void tick() { tracker->state.sample(); }
  void tick_after(std::chrono::milliseconds d) {
    advance(d);
    tick();
  }

  std::vector<EventRow> events() {
    std::vector<EventRow> out;
    auto g = db->lock();
    auto s = g->prepare(
        "SELECT app_id, ts_start, ts_end, idle, url_domain, page_title FROM activity_events ORDER BY ts_start, rowid");
    EXPECT_TRUE(s.ok());
    while (*s->step()) {
      out.push_back(EventRow{s->col_text(0), s->col_text(1), s->col_text(2), s->col_int(3) == 1, s->col_opt_text(4),
                             s->col_opt_text(5)});
    }
    return out;
  }
  std::int64_t count(const std::string& sql) {
    auto g = db->lock();
    auto s = g->prepare(sql);
    EXPECT_TRUE(s.ok()) << sql;
    EXPECT_TRUE(*s->step());
    return s->col_int(0);
  }
  void exec(const std::string& sql) {
    auto g = db->lock();
    ASSERT_TRUE(g->exec(sql).ok()) << sql << ": " << g->last_error();
  }

  std::shared_ptr<Database> db;
  std::shared_ptr<platform::Platform> platform;
  std::shared_ptr<TrackerHandle> tracker;
  Timestamp now = at("2024-03-05T10:00:00Z");
  MonoTime mono = MonoTime(std::chrono::hours(1000));
  std::optional<platform::WindowSample> foreground;
  std::uint64_t idle_secs = 0;
  std::optional<std::string> address;
  std::uint64_t own_window = 0;
  std::vector<std::uint64_t> minimized;
  std::vector<std::string> calls;

 private:
  std::filesystem::path dir_;
  static inline int counter_ = 0;
};

}  // namespace dw::testing
