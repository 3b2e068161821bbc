/*
 * Runs each column reader on one-column SELECTs against an in-memory database and compares a text
 * description of the outcome, then checks the list collectors and the log of skipped rows through
 * log::Capture. collect_rows is shown leaving out rows its mapper rejects, while
 * collect_rows_strict and any failing step fail the whole list. The memory of named rows lives for
 * the whole process, so the tests that watch the log call forget_skipped_rows before they read.
 * One test checks the bound kRememberedSkippedRows, past which a read prints a single counting
 * line in place of names.
 */
#include "database/row_reader.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "lib/log.h"

namespace dw {
namespace {

// Each call opens its own ":memory:" connection, so tests share no tables; only the memory of
// skipped rows outlives a database.
std::shared_ptr<Database> memory_db() {
  auto db = Database::open_connection(":memory:");
  EXPECT_TRUE(db.ok()) << db.error();
  return *db;
}

// Runs `reader` on the single column of "SELECT <expr> AS c" and describes
// the outcome: the value, "absent", or "error: <message>".
std::string read_one(Database& db, const std::string& expr, const std::function<std::string(const Stmt&)>& reader) {
  // The guard lives until the reader returns, so the connection stays locked while the statement
  // is stepped and its column read.
  auto g = db.lock();
  auto s = g->prepare("SELECT " + expr + " AS c");
  EXPECT_TRUE(s.ok()) << s.error();
  // A SELECT without FROM yields exactly one row; the reader is then handed that row.
  auto r = s->step();
  EXPECT_TRUE(r.ok() && *r);
  return reader(*s);
}

// Turns every Result into text so all cases compare as strings: an error gets the "error: " prefix
// and an empty optional prints "absent". An optional holding "" prints as "", which keeps an empty
// TEXT distinct from NULL.
template <class T>
std::string describe(const Result<T>& r) {
  if (!r.ok()) return "error: " + r.error();
  if constexpr (std::is_same_v<T, std::string>) {
    return *r;
  } else if constexpr (std::is_same_v<T, bool>) {
    return *r ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::optional<std::string>>) {
    return *r ? **r : "absent";
  } else if constexpr (std::is_same_v<T, std::optional<std::int32_t>> || std::is_same_v<T, std::optional<double>>) {
    // fmt prints a double in its shortest form, so the INTEGER 3 read by row_real shows as "3" and
    // 0.25 as "0.25".
    return *r ? fmt::format("{}", **r) : "absent";
  } else {
    return fmt::format("{}", *r);
  }
}

// Table-driven; reader_name only labels a failing case in the message.
TEST(RowReader, ColumnReadersAcceptOnlyTheirStorageClasses) {
  using Reader = std::function<std::string(const Stmt&)>;
  const Reader text = [](const Stmt& s) { return describe(row_text(s, 0)); };
  const Reader opt_text = [](const Stmt& s) { return describe(row_opt_text(s, 0)); };
  const Reader integer = [](const Stmt& s) { return describe(row_int(s, 0)); };
  const Reader small = [](const Stmt& s) { return describe(row_small_int(s, 0)); };
  const Reader opt_small = [](const Stmt& s) { return describe(row_opt_small_int(s, 0)); };
  const Reader flag = [](const Stmt& s) { return describe(row_flag(s, 0)); };
  const Reader stored_flag = [](const Stmt& s) { return describe(row_stored_flag(s, 0)); };
  const Reader real = [](const Stmt& s) { return describe(row_real(s, 0)); };
  const Reader opt_real = [](const Stmt& s) { return describe(row_opt_real(s, 0)); };
  const Reader digits = [](const Stmt& s) { return describe(row_int_or_digits(s, 0)); };
  // Reads column 1 of a one-column result, to check the index error rather than a type error.
  const Reader past_end = [](const Stmt& s) { return describe(row_text(s, 1)); };

  struct Case {
    const char* reader_name;
    const Reader* reader;
    const char* expr;
    const char* expected;
  };
  // The integer cases sit on the edges: 2147483647 is the largest signed 32-bit value and passes,
  // while 2147483648 and -2147483649 are one past either end. The flag cases contrast row_flag,
  // where 2 is true, with row_stored_flag, where 2 and -1 are false.
  const Case cases[] = {
      {"text", &text, "'héllo'", "héllo"},
      {"text", &text, "NULL", "error: invalid column type Null at index: 0, name: c"},
      {"text", &text, "7", "error: invalid column type Integer at index: 0, name: c"},
      {"text", &text, "x'6869'", "error: invalid column type Blob at index: 0, name: c"},
      {"text", &text, "CAST(x'c328' AS TEXT)", "error: invalid UTF-8 text at index: 0"},
      {"opt_text", &opt_text, "NULL", "absent"},
      {"opt_text", &opt_text, "''", ""},
      {"opt_text", &opt_text, "1.5", "error: invalid column type Real at index: 0, name: c"},
      {"integer", &integer, "-9223372036854775808", "-9223372036854775808"},
      {"integer", &integer, "'5'", "error: invalid column type Text at index: 0, name: c"},
      {"integer", &integer, "NULL", "error: invalid column type Null at index: 0, name: c"},
      {"small", &small, "2147483647", "2147483647"},
      {"small", &small, "2147483648", "error: integer 2147483648 out of range at index: 0"},
      {"small", &small, "-2147483649", "error: integer -2147483649 out of range at index: 0"},
      {"opt_small", &opt_small, "NULL", "absent"},
      {"opt_small", &opt_small, "-3", "-3"},
      {"opt_small", &opt_small, "4294967296", "error: integer 4294967296 out of range at index: 0"},
      {"flag", &flag, "2", "true"},
      {"flag", &flag, "0", "false"},
      {"flag", &flag, "'1'", "error: invalid column type Text at index: 0, name: c"},
      {"stored_flag", &stored_flag, "1", "true"},
      {"stored_flag", &stored_flag, "2", "false"},
      {"stored_flag", &stored_flag, "-1", "false"},
      {"stored_flag", &stored_flag, "NULL", "error: invalid column type Null at index: 0, name: c"},
      {"real", &real, "3", "3"},
      {"real", &real, "0.25", "0.25"},
      {"real", &real, "'0.25'", "error: invalid column type Text at index: 0, name: c"},
      {"opt_real", &opt_real, "NULL", "absent"},
      {"opt_real", &opt_real, "2", "2"},
      {"digits", &digits, "'1700000000'", "1700000000"},
      {"digits", &digits, "'-86400'", "-86400"},
      {"digits", &digits, "42", "42"},
      {"digits", &digits, "''", "error: invalid integer text at index: 0"},
      {"digits", &digits, "'12a'", "error: invalid integer text at index: 0"},
      {"digits", &digits, "'99999999999999999999'", "error: integer text out of range at index: 0"},
      {"digits", &digits, "NULL", "error: invalid column type Null at index: 0, name: c"},
      {"past the last column", &past_end, "'x'", "error: invalid column index: 1"},
  };
  // One database serves every case; read_one prepares a fresh statement for each.
  auto db = memory_db();
  for (const auto& c : cases) {
    EXPECT_EQ(read_one(*db, c.expr, *c.reader), c.expected) << c.reader_name << " of " << c.expr;
  }
}

TEST(RowReader, Utf8Validation) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"plain", true},         {"开发 😀", true},         {"\xC0\xAF", false},  // overlong '/'
      {"\xED\xA0\x80", false},  // surrogate
      {"\xF4\x90\x80\x80", false},  // past U+10FFFF
      {"\xE4\xB8", false},          // truncated
      {"\x80", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

// A plain function as the mapper: its Result<std::string> return makes result_value give
// std::string as the list's element type.
Result<std::string> map_name(const Stmt& s) { return row_text(s, 0); }

TEST(RowReader, ListsSkipUnmappableRowsButFailOnStepErrors) {
  auto db = memory_db();
  auto g = db->lock();
  // The NULL in the middle row is the value row_text rejects; the rows around it are readable.
  ASSERT_TRUE(g->exec("CREATE TABLE t(v); INSERT INTO t VALUES ('a'), (NULL), ('b');").ok());

  auto lenient = g->prepare("SELECT v FROM t ORDER BY rowid");
  ASSERT_TRUE(lenient.ok());
  // This SELECT carries no rowid column, so the source passes -1.
  auto list = collect_rows(*lenient, map_name, RowSource("t", RowidColumn{-1}));
  ASSERT_TRUE(list.ok()) << list.error();
  // The NULL row is left out and reading goes on past it, so "b" after it is still kept.
  EXPECT_EQ(*list, (std::vector<std::string>{"a", "b"}));

  auto strict = g->prepare("SELECT v FROM t ORDER BY rowid");
  ASSERT_TRUE(strict.ok());
  // Stops at the second row, with the mapper's error naming column v.
  auto failed = collect_rows_strict(*strict, map_name);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "invalid column type Null at index: 0, name: v");

  // The third row raises an error while stepping: no partial list comes back.
  auto stepping = g->prepare(
      "SELECT CASE WHEN rowid = 3 THEN json_extract('not json', '$') ELSE v END FROM t ORDER BY rowid");
  ASSERT_TRUE(stepping.ok());
  // Row 1 already mapped to "a", but the malformed-JSON error comes from step() on row 3, so the
  // list fails with that error and the kept row is dropped.
  auto broken = collect_rows(*stepping, map_name, RowSource("t", RowidColumn{-1}));
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "malformed JSON");
}

// The value of column 1 of `table`, where rows whose value is not text are
// left out and logged under the key in column 0 (and 1 more with `second`)
// and their rowid.
std::vector<std::string> read_list(Database& db, const std::string& table, int second = -1) {
  auto g = db.lock();
  // The rowid is appended after every table column, which puts its index at column_count() - 1.
  auto s = g->prepare("SELECT *, rowid FROM " + table + " ORDER BY rowid");
  EXPECT_TRUE(s.ok());
  const int rowid = s.ok() ? s->column_count() - 1 : -1;
  // The value sits in column 1, or in column 2 when a second key column occupies column 1 (as in
  // h, keyed by date and hour).
  auto list = collect_rows(*s, [second](const Stmt& row) { return row_text(row, second < 0 ? 1 : 2); },
                           RowSource(table, RowidColumn{rowid}, 0, second));
  EXPECT_TRUE(list.ok());
  return list.ok() ? *list : std::vector<std::string>{};
}

// A row left out is named by its table, key and rowid, in a form that finds
// it again, and only the first time any read meets it in a run. Rows that
// share a key, NULL or not, are each named once.
TEST(RowReader, AnUnreadableRowIsNamedOnceARun) {
  // A row named by an earlier test under the same table name and rowid would otherwise stay silent
  // here.
  forget_skipped_rows();
  auto db = memory_db();
  {
    auto g = db->lock();
    // Only row 2 of t is readable. The other rows vary the key: an apostrophe, text shown only as
    // hex, a newline, a blob, an integer, a real, two NULLs, a 200-byte text, a blob holding a
    // text key's bytes, and a repeat of 'k1'. Row 4 fails on an INTEGER value instead of a NULL.
    ASSERT_TRUE(g->exec("CREATE TABLE t(id, v); CREATE TABLE u(id, v); CREATE TABLE h(date, hour, v);"
                        "INSERT INTO t VALUES ('k1', NULL), ('ok', 'x'), ('it''s', NULL), (CAST(X'41FF' AS TEXT), 1),"
                        "('a' || char(10) || 'b', NULL), (X'00FF', NULL), (42, NULL), (1.5, NULL), (NULL, NULL),"
                        "(NULL, NULL), (replace(hex(zeroblob(200)), '00', 'x'), NULL), (CAST('k1' AS BLOB), NULL),"
                        "('k1', NULL);"
                        "INSERT INTO u VALUES ('k1', NULL);"
                        "INSERT INTO h VALUES ('2025-03-01', 5, 2.5), ('2025-03-01', 6, 'x'), ('2025-03-01', 5, 3.5);")
                    .ok());
  }
  const std::string w = "WARN [dayweaver_lib::database] skipped an unreadable row of ";
  const std::string null_v = ": invalid column type Null at index: 1, name: v";
  // The expected lines show how keys print: text quoted with doubled apostrophes, blobs as X'..',
  // numbers bare, and long text cut to 120 characters with its byte count. Rows 1 and 13 share
  // 'k1', and rows 9 and 10 share NULL, yet each is named, because the rowid differs.
  const std::vector<std::string> named = {
      w + "t (id 'k1', rowid 1)" + null_v,
      w + "t (id 'it''s', rowid 3)" + null_v,
      w + "t (id CAST(X'41FF' AS TEXT), rowid 4): invalid column type Integer at index: 1, name: v",
      w + "t (id CAST(X'610A62' AS TEXT), rowid 5)" + null_v,
      w + "t (id X'00FF', rowid 6)" + null_v,
      w + "t (id 42, rowid 7)" + null_v,
      w + "t (id 1.5, rowid 8)" + null_v,
      w + "t (id NULL, rowid 9)" + null_v,
      w + "t (id NULL, rowid 10)" + null_v,
      w + "t (id '" + std::string(120, 'x') + "'… (200 bytes), rowid 11)" + null_v,
      // The same bytes as a blob are another key.
      w + "t (id X'6B31', rowid 12)" + null_v,
      w + "t (id 'k1', rowid 13)" + null_v,
  };
  {
    log::Capture capture(log::Level::Warn);
    EXPECT_EQ(read_list(*db, "t"), std::vector<std::string>{"x"});
    EXPECT_EQ(capture.lines(), named);
  }
  {
    // Read again, by the same list or another: nothing new is logged. The
    // same key in another table is another row.
    log::Capture capture(log::Level::Warn);
    // Nothing from t repeats. u's 'k1' is new because the table is part of a row's name. In h,
    // rows 1 and 3 share both key columns but differ in rowid, and row 2 maps. Each of these
    // tables is read twice, and only its first read logs.
    EXPECT_EQ(read_list(*db, "t"), std::vector<std::string>{"x"});
    read_list(*db, "t");
    read_list(*db, "u");
    read_list(*db, "u");
    read_list(*db, "h", 1);
    read_list(*db, "h", 1);
    const std::string real_v = ": invalid column type Real at index: 2, name: v";
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{w + "u (id 'k1', rowid 1)" + null_v,
                                                         w + "h (date '2025-03-01', hour 5, rowid 1)" + real_v,
                                                         w + "h (date '2025-03-01', hour 5, rowid 3)" + real_v}));
  }
  {
    // A new run names them again.
    forget_skipped_rows();
    log::Capture capture(log::Level::Warn);
    read_list(*db, "t");
    EXPECT_EQ(capture.lines(), named);
  }
}

// However many rows are unreadable, the memory of those named stays within
// its bound: past it a read names none but counts them in one line.
TEST(RowReader, TheMemoryOfNamedRowsIsBounded) {
  // Starts from an empty memory, so the bound is reached by this test's rows alone.
  forget_skipped_rows();
  auto db = memory_db();
  {
    auto g = db->lock();
    // The recursive CTE inserts kRememberedSkippedRows + 5 rows, ids from 0 upward with a NULL v,
    // so every row is unreadable; inserted in order into an empty table, each row's rowid is its
    // id + 1.
    ASSERT_TRUE(g->exec(fmt::format("CREATE TABLE t(id, v); WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 "
                                    "FROM n WHERE i + 1 < {}) INSERT INTO t SELECT i, NULL FROM n;",
                                    kRememberedSkippedRows + 5))
                    .ok());
  }
  const std::string more =
      fmt::format("WARN [dayweaver_lib::database] skipped 5 more unreadable rows of t without naming them: the log "
                  "names the first {} of a run",
                  kRememberedSkippedRows);
  {
    log::Capture capture(log::Level::Warn);
    read_list(*db, "t");
    auto lines = capture.lines();
    // One line for each remembered row, plus one counting line for the 5 rows past the bound.
    ASSERT_EQ(lines.size(), kRememberedSkippedRows + 1);
    // The last named row is id kRememberedSkippedRows - 1 with rowid kRememberedSkippedRows, for
    // example id 98303 with rowid 98304.
    EXPECT_EQ(lines[kRememberedSkippedRows - 1],
              fmt::format("WARN [dayweaver_lib::database] skipped an unreadable row of t (id {}, rowid {}): invalid "
                          "column type Null at index: 1, name: v",
                          kRememberedSkippedRows - 1, kRememberedSkippedRows));
    EXPECT_EQ(lines.back(), more);
  }
  {
    log::Capture capture(log::Level::Warn);
    // The remembered rows stay silent, and the 5 never remembered are counted again in the same
    // single line, since the memory is still full.
    read_list(*db, "t");
    EXPECT_EQ(capture.lines(), std::vector<std::string>{more});
  }
  // Clears the tens of thousands of remembered rows so later tests in the process start empty.
  forget_skipped_rows();
}

}  // namespace
}  // namespace dw
