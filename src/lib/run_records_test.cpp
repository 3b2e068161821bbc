/*
 * Tests the run records: the stored timestamp form, detection of an interrupted previous run, the
 * once-only normal and fault records, and the panic hook that writes panic.log lines. Each test
 * works in a fresh directory from TempDir and reads results back from exit-history.jsonl through
 * history(), and from last-exit.json and panic.log through slurp(). Tests that start a tracker
 * call start_exit_tracker before any record or hook, so the record under test is read as the
 * second history line. The death tests run their faults in a child process, and the parent then
 * checks the files the child left behind.
 */
#include "lib/run_records.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "lib/log.h"
#include "lib/panic.h"
#include "lib/run_events.h"

namespace dw {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono;

// Makes a unique directory from the mkdtemp template and removes it with all its contents on
// destruction. The error_code overload keeps a failed removal from throwing out of the destructor.
struct TempDir {
  fs::path path;
  TempDir() {
    char tmpl[] = "/tmp/dwrunXXXXXX";
    path = ::mkdtemp(tmpl);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// Reads the whole file as text. A missing file opens a failed stream that yields no characters, so
// the result is an empty string.
std::string slurp(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The temporary stream flushes and closes at the end of the statement, so the file is complete
// before the code under test reads it.
void put(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }

// Each line of exit-history.jsonl is one compact record, so the vector's order is the order the
// records were written in.
std::vector<Json> history(const fs::path& dir) {
  std::vector<Json> out;
  std::istringstream in(slurp(dir / "exit-history.jsonl"));
  for (std::string line; std::getline(in, line);) out.push_back(*parse_json(line));
  return out;
}

// 2024-05-01T08:00:00Z
const SysTime kT0 = SysTime(seconds(1714550400));

// The fraction keeps only the digits the instant needs: 500 ms shows three, 123456 µs shows six
// and 123456789 ns shows nine, while a whole second shows none.
TEST(RunRecords, TimestampsUseTheStoredForm) {
  EXPECT_EQ(stored_timestamp(kT0), "2024-05-01T08:00:00+00:00");
  EXPECT_EQ(stored_timestamp(kT0 + milliseconds(500)), "2024-05-01T08:00:00.500+00:00");
  EXPECT_EQ(stored_timestamp(kT0 + microseconds(123456)), "2024-05-01T08:00:00.123456+00:00");
  EXPECT_EQ(stored_timestamp(kT0 + nanoseconds(123456789)), "2024-05-01T08:00:00.123456789+00:00");
}

// The stale record's pid 42 and null started_at carry into the interrupted record. Its updated_at
// becomes the check time kT0, and the unknown "extra" key is dropped. The new run's "running"
// record follows it one second later.
TEST(RunRecords, InterruptedPreviousRunIsRecordedBeforeTheNewRun) {
  TempDir tmp;
  put(tmp.path / "last-exit.json",
      R"({"status":"running","pid":42,"updated_at":"x","started_at":null,"extra":1})");
  EXPECT_TRUE(check_previous_run(tmp.path, kT0));
  auto tracker = start_exit_tracker(tmp.path, kT0 + seconds(1));

  auto h = history(tmp.path);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(to_compact(h[0]),
            R"({"status":"error_exit","pid":42,"updated_at":"2024-05-01T08:00:00+00:00","started_at":null,)"
            R"("exit_code":null,"error_code":"PREVIOUS_RUN_INTERRUPTED","detail":"Previous run did not record a )"
            R"(graceful shutdown. The process may have crashed or been terminated externally."})");
  EXPECT_EQ(h[1]["status"], "running");
  EXPECT_EQ(h[1]["detail"], "application_started");
  EXPECT_EQ(h[1]["pid"], static_cast<std::uint32_t>(::getpid()));
  EXPECT_EQ(h[1]["started_at"], "2024-05-01T08:00:01+00:00");
  EXPECT_EQ(parse_json(slurp(tmp.path / "last-exit.json"))->at("status"), "running");
}

// Each text must be rejected: a finished status, a missing or negative pid, a pid of 2^32 that
// does not fit 32 bits, a missing updated_at, an exit_code of the wrong type, a repeated key,
// non-JSON text and invalid bytes. The last check uses a directory with no last-exit.json at all.
TEST(RunRecords, OnlyARunningRecordCountsAsInterrupted) {
  const char* texts[] = {
      R"({"status":"normal_exit","pid":1,"updated_at":"x"})",
      R"({"status":"error_exit","pid":1,"updated_at":"x"})",
      R"({"status":"running","updated_at":"x"})",
      R"({"status":"running","pid":-1,"updated_at":"x"})",
      R"({"status":"running","pid":4294967296,"updated_at":"x"})",
      R"({"status":"running","pid":1})",
      R"({"status":"running","pid":1,"updated_at":"x","exit_code":"0"})",
      R"({"status":"running","pid":1,"status":"running","updated_at":"x"})",
      "not json",
      "\xff\xfe",
  };
  for (const char* text : texts) {
    TempDir tmp;
    put(tmp.path / "last-exit.json", text);
    EXPECT_FALSE(check_previous_run(tmp.path, kT0)) << text;
    // A rejected record must leave no history file behind, so a failed check writes nothing.
    EXPECT_FALSE(fs::exists(tmp.path / "exit-history.jsonl")) << text;
  }
  TempDir empty;
  EXPECT_FALSE(check_previous_run(empty.path, kT0));
}

// The second record_exit does nothing. The history keeps only "running" and the first normal_exit,
// and last-exit.json keeps detail exit_requested at kT0+5s.
TEST(RunRecords, NormalExitIsRecordedOnceAndPretty) {
  TempDir tmp;
  auto tracker = start_exit_tracker(tmp.path, kT0);
  record_exit(*tracker, 0, "exit_requested", kT0 + seconds(5));
  record_exit(*tracker, 0, "exit_event", kT0 + seconds(6));

  auto h = history(tmp.path);
  ASSERT_EQ(h.size(), 2u);
  // Pretty form: two-space indent, keys in struct order, null for each unset optional, and a
  // trailing newline.
  EXPECT_EQ(slurp(tmp.path / "last-exit.json"),
            "{\n"
            "  \"status\": \"normal_exit\",\n"
            "  \"pid\": " + std::to_string(::getpid()) + ",\n"
            "  \"updated_at\": \"2024-05-01T08:00:05+00:00\",\n"
            "  \"started_at\": \"2024-05-01T08:00:00+00:00\",\n"
            "  \"exit_code\": 0,\n"
            "  \"error_code\": null,\n"
            "  \"detail\": \"exit_requested\"\n"
            "}\n");
  // The history line and last-exit.json hold the same record and differ only in layout.
  EXPECT_EQ(to_compact(h[1]), to_compact(*parse_json(slurp(tmp.path / "last-exit.json"))));
  // No temporary file is left beside the record.
  for (const auto& e : fs::directory_iterator(tmp.path)) EXPECT_EQ(e.path().extension() != ".tmp", true);

  // An absent exit code is written as JSON null rather than left out.
  TempDir tmp2;
  auto t2 = start_exit_tracker(tmp2.path, kT0);
  record_exit(*t2, std::nullopt, "exit_requested", kT0);
  EXPECT_TRUE(history(tmp2.path)[1]["exit_code"].is_null());
}

TEST(RunRecords, PanicRecordsOnceAndLogsEveryFault) {
  TempDir tmp;
  auto tracker = start_exit_tracker(tmp.path, kT0);
  install_panic_hook(tmp.path, tracker, Clock{[] { return kT0 + seconds(9); }, [] { return MonoTime(); }});
  // The message is "panicked at file:line:column", followed by a newline and the payload only when
  // there is one.
  std::string msg = panic_message("src/x.cpp", 12, 5, std::string_view("boom"));
  EXPECT_EQ(msg, "panicked at src/x.cpp:12:5:\nboom");
  EXPECT_EQ(panic_message("a.cpp", 1, 2, std::nullopt), "panicked at a.cpp:1:2");

  log::Capture cap;
  // The thread is joined before the second call, so the record that blocks the second fault was
  // written by a different thread.
  std::thread other([&] { run_panic_hook(msg); });
  other.join();
  run_panic_hook("second");

  auto h = history(tmp.path);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1]["status"], "error_exit");
  EXPECT_EQ(h[1]["exit_code"], 101);
  EXPECT_EQ(h[1]["error_code"], "FATAL_PANIC");
  EXPECT_EQ(h[1]["detail"], msg);
  EXPECT_EQ(slurp(tmp.path / "panic.log"),
            "[2024-05-01T08:00:09Z] PANIC: panicked at src/x.cpp:12:5:\nboom\n"
            "[2024-05-01T08:00:09Z] PANIC: second\n");
  auto lines = cap.lines();
  ASSERT_EQ(lines.size(), 2u);
  // One captured line per fault; the first carries the ERROR level and the PANIC tag ahead of the
  // message.
  EXPECT_EQ(lines[0], "ERROR [dayweaver_lib] [PANIC] " + msg);
}

// A fault after a normal end adds no history line and leaves last-exit.json at normal_exit, but it
// still appends its panic.log line.
TEST(RunRecords, PanicAfterANormalEndOnlyAddsItsLine) {
  TempDir tmp;
  auto tracker = start_exit_tracker(tmp.path, kT0);
  install_panic_hook(tmp.path, tracker, Clock{[] { return kT0; }, [] { return MonoTime(); }});
  record_exit(*tracker, 0, "exit_requested", kT0);
  run_panic_hook("late");
  EXPECT_EQ(history(tmp.path).size(), 2u);
  EXPECT_EQ(parse_json(slurp(tmp.path / "last-exit.json"))->at("status"), "normal_exit");
  EXPECT_EQ(slurp(tmp.path / "panic.log"), "[2024-05-01T08:00:00Z] PANIC: late\n");
}

// The hook runs while this same thread holds the tracker's mutex. The test only passes if the hook
// returns and writes panic.log instead of blocking on that lock.
TEST(RunRecords, HookDoesNotHangWhenItsOwnThreadHoldsTheTrackerLock) {
  TempDir tmp;
  auto tracker = start_exit_tracker(tmp.path, kT0);
  install_panic_hook(tmp.path, tracker, Clock{[] { return kT0; }, [] { return MonoTime(); }});
  {
    std::lock_guard lock(tracker->mu);  // a fault in the middle of a record write
    run_panic_hook("inside");
  }
  EXPECT_EQ(slurp(tmp.path / "panic.log"), "[2024-05-01T08:00:00Z] PANIC: inside\n");
}

// on_exit_requested writes the normal_exit record with its code. The later on_exit finds the end
// already recorded, so the history stays at two lines. Both events are logged at Info.
TEST(RunRecords, QuitFromTheTrayRecordsTheRequestOnly) {
  TempDir tmp;
  auto tracker = start_exit_tracker(tmp.path, kT0);
  log::Capture cap(log::Level::Info);
  on_exit_requested(tracker.get(), 0, kT0 + seconds(1));
  on_exit(tracker.get(), kT0 + seconds(2));
  EXPECT_EQ(cap.lines(), (std::vector<std::string>{"INFO [dayweaver_lib] 应用生命周期: exit_requested code=Some(0)",
                                                   "INFO [dayweaver_lib] 应用生命周期: exit"}));
  auto h = history(tmp.path);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1]["detail"], "exit_requested");
  EXPECT_EQ(h[1]["exit_code"], 0);

  TempDir tmp2;
  auto t2 = start_exit_tracker(tmp2.path, kT0);
  // A missing code is logged as code=None.
  on_exit_requested(t2.get(), std::nullopt, kT0);
  EXPECT_EQ(cap.lines().back(), "INFO [dayweaver_lib] 应用生命周期: exit_requested code=None");
}

using RunRecordsDeathTest = testing::Test;

// Checks what a dead child left: the second history line is an error_exit whose detail contains
// detail_part, and panic.log starts with the stamp. "[2024-05-01T08:00:09Z" is 21 characters, so
// "] PANIC: panicked at " must begin at offset 21.
void expect_fault_recorded(const fs::path& dir, const std::string& detail_part) {
  auto h = history(dir);
  ASSERT_EQ(h.size(), 2u);
  EXPECT_EQ(h[1]["status"], "error_exit");
  EXPECT_NE(h[1]["detail"].get<std::string>().find(detail_part), std::string::npos) << h[1]["detail"];
  std::string plog = slurp(dir / "panic.log");
  EXPECT_EQ(plog.find("] PANIC: panicked at "), 21u) << plog;
}

TEST_F(RunRecordsDeathTest, EveryFaultEndsThroughTheHook) {
  // The "fast" style forks the child without re-running the binary, so the child starts from the
  // test's current state.
  GTEST_FLAG_SET(death_test_style, "fast");
  struct Case {
    const char* name;
    std::function<void()> fault;
    const char* detail;
  };
  const Case cases[] = {
      {"panic", [] { panic("setup failed"); }, "run_records_test.cpp"},
      {"uncaught", [] { std::thread([] { throw std::runtime_error("worker broke"); }).join(); },
       "uncaught exception: worker broke"},
      {"abort", [] { std::abort(); }, "fatal signal SIGABRT"},
      {"segv", [] { ::raise(SIGSEGV); }, "fatal signal SIGSEGV"},
  };
  // Each case gets its own directory because each child writes its own records. The panic case
  // expects this file's name in the detail, since the message names the call site.
  for (const auto& c : cases) {
    TempDir tmp;
    EXPECT_DEATH(
        {
          auto tracker = start_exit_tracker(tmp.path, kT0);
          install_panic_hook(tmp.path, tracker);
          c.fault();
        },
        "")
        << c.name;
    // Runs in the parent after the child has died, reading only what reached the disk.
    expect_fault_recorded(tmp.path, c.detail);
  }
}

// Two threads that fault at the same moment each leave their line in
// panic.log before the process ends. Both are held inside the hook (behind
// the run record's lock) until each has logged its fault, then let go
// together; several runs, since which of them finishes first varies.
TEST_F(RunRecordsDeathTest, TwoFaultsAtOnceKeepBothLines) {
  GTEST_FLAG_SET(death_test_style, "fast");
  for (int run = 0; run < 4; ++run) {
    TempDir tmp;
    EXPECT_DEATH(
        {
          log::Capture cap;
          auto tracker = start_exit_tracker(tmp.path, kT0);
          install_panic_hook(tmp.path, tracker);
          std::unique_lock held(tracker->mu);
          std::thread first([] { panic("first fault"); });
          std::thread second([] { panic("second fault"); });
          while (cap.lines().size() < 2) std::this_thread::sleep_for(milliseconds(1));
          held.unlock();
          first.join();
          second.join();
        },
        "")
        << run;
    // Both lines must be present whichever thread ends the process first.
    const std::string plog = slurp(tmp.path / "panic.log");
    EXPECT_NE(plog.find("first fault\n"), std::string::npos) << run << ": " << plog;
    EXPECT_NE(plog.find("second fault\n"), std::string::npos) << run << ": " << plog;
  }
}

}  // namespace
}  // namespace dw
