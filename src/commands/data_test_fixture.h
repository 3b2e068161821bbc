// Test fixture of the data-exchange commands: a fresh database file, the data
// commands registered, and helpers that run SQL and read rows back as text.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

#include "commands/command.h"
#include "database/database.h"
#include "database/schema.h"

namespace dw::testing {

class DataCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> n{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("dw-data-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto db = create_database(dir_ / "dayweaver.db");
    ASSERT_TRUE(db.ok()) << db.error();
    db_ = *db;
    state_.db = db_;
    register_data_commands(reg_);
  }
  void TearDown() override {
    state_.db.reset();
    db_.reset();
    std::filesystem::remove_all(dir_);
  }

  Result<Json> call_json(std::string_view name, const Json& args) {
    CommandContext ctx{state_, name};
    const CommandFn* fn = reg_.find(name);
    if (!fn) return err("no command");
    return (*fn)(ctx, args);
  }
  Result<Json> call(std::string_view name, const std::string& args = "{}") {
    auto parsed = parse_json(args);
    EXPECT_TRUE(parsed.ok()) << args;
    return call_json(name, parsed.ok() ? *parsed : Json::object());
  }
  std::string ok(std::string_view name, const std::string& args = "{}") {
    auto r = call(name, args);
    EXPECT_TRUE(r.ok()) << name << " " << args << ": " << (r.ok() ? "" : r.error());
    return r.ok() ? to_compact(*r) : "";
  }
  std::string error(std::string_view name, const std::string& args = "{}") {
    auto r = call(name, args);
    EXPECT_FALSE(r.ok()) << name << " " << args;
    return r.ok() ? "" : r.error();
  }

  void exec(const std::string& sql) {
    auto g = db_->lock();
    auto st = g->exec(sql);
    ASSERT_TRUE(st.ok()) << st.error() << " in " << sql;
  }
  // Every row of a query: columns joined by "|", rows by ";", NULL as "NULL".
  std::string rows(const std::string& sql) {
    auto g = db_->lock();
    auto s = g->prepare(sql);
    EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.error()) << " in " << sql;
    if (!s.ok()) return "";
    std::string out;
    while (true) {
      auto more = s->step();
      if (!more.ok() || !*more) break;
      if (!out.empty()) out += ';';
      for (int c = 0; c < s->column_count(); ++c) {
        if (c) out += '|';
        out += s->is_null(c) ? "NULL" : s->col_text(c);
      }
    }
    return out;
  }

  // Declares a column of activity_events anew, as another program that
  // rebuilt the table may have left it (the rows stay as stored), and opens
  // the file again.
  void redeclare_events_column(const std::string& from, const std::string& to) {
    redeclare("name = 'activity_events'", from, to);
  }
  // The same for every table `which` (a condition on sqlite_schema) picks.
  void redeclare(const std::string& which, const std::string& from, const std::string& to) {
    state_.db.reset();
    db_.reset();
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "dayweaver.db").c_str(), &raw), SQLITE_OK);
    char* message = nullptr;
    const std::string sql = "PRAGMA writable_schema = ON; UPDATE sqlite_schema SET sql = replace(sql, '" + from +
                            "', '" + to + "') WHERE type = 'table' AND " + which + "; PRAGMA writable_schema = OFF;";
    const int rc = sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(raw);
    auto reopened = create_database(dir_ / "dayweaver.db");
    ASSERT_TRUE(reopened.ok()) << reopened.error();
    db_ = *reopened;
    state_.db = db_;
  }

  std::filesystem::path dir_;
  std::shared_ptr<Database> db_;
  AppState state_;
  CommandRegistry reg_;
};

}  // namespace dw::testing
