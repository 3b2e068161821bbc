// Reading SELECT results: typed column readers and the list collectors shared
// by every database operation.
//
// A reader checks SQLite's storage class of the value and refuses anything it
// does not accept; its error names the column index (and, for a type error,
// the column name and the storage class found). Readers never coerce a NULL.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/result.h"
#include "core/time.h"
#include "core/utf8.h"
#include "records/enums.h"
#include "database/database.h"

// Assigns the value of a Result expression to `target`, or returns its error.
#define DW_READ(target, expr)                                          \
  do {                                                                 \
    auto dw_read_r_ = (expr);                                          \
    if (!dw_read_r_.ok()) return std::move(dw_read_r_).take_error();   \
    target = std::move(*dw_read_r_);                                   \
  } while (0)

namespace dw {

// TEXT holding valid UTF-8.
Result<std::string> row_text(const Stmt& row, int col);
// NULL (absent) or TEXT holding valid UTF-8.
Result<std::optional<std::string>> row_opt_text(const Stmt& row, int col);
// INTEGER.
Result<std::int64_t> row_int(const Stmt& row, int col);
// INTEGER within the signed 32-bit range.
Result<std::int32_t> row_small_int(const Stmt& row, int col);
// NULL (absent) or INTEGER within the signed 32-bit range.
Result<std::optional<std::int32_t>> row_opt_small_int(const Stmt& row, int col);
// INTEGER, true for any nonzero value.
Result<bool> row_flag(const Stmt& row, int col);
// A flag column as stored by this program (0 or 1): true only for 1. Anything
// the program did not write itself reads as false rather than as set.
Result<bool> row_stored_flag(const Stmt& row, int col);
// INTEGER (converted) or REAL.
Result<double> row_real(const Stmt& row, int col);
// NULL (absent), INTEGER (converted) or REAL.
Result<std::optional<double>> row_opt_real(const Stmt& row, int col);
// INTEGER, or TEXT of decimal digits with an optional leading '-' (what
// strftime('%s', ...) gives).
Result<std::int64_t> row_int_or_digits(const Stmt& row, int col);

// A required stored instant: text parsed as RFC 3339 ("T", "t" or a blank
// between date and time; "Z", "z" or a numeric offset). Text that does not
// parse, the database's own offset-less datetime('now') form included, reads
// as the current time; a NULL is a type error.
Result<Timestamp> row_timestamp(const Stmt& row, int col);
// The same with the caller's clock reading in place of the current time.
Result<Timestamp> row_timestamp(const Stmt& row, int col, Timestamp now);
// An optional stored instant: NULL, or text that does not parse, is absent.
Result<std::optional<Timestamp>> row_opt_timestamp(const Stmt& row, int col);

// An enumeration stored as its bare name, compared exactly; a text naming no
// value reads as the enumeration's first value.
template <class E>
Result<E> row_enum_by_name(const Stmt& row, int col) {
  auto text = row_text(row, col);
  if (!text.ok()) return std::move(text).take_error();
  return stored_enum_by_name<E>(*text);
}

// An enumeration stored as its name and read back as a JSON string; a text
// that does not read as one of the names gives the first value.
template <class E>
Result<E> row_enum_from_json_name(const Stmt& row, int col) {
  auto text = row_text(row, col);
  if (!text.ok()) return std::move(text).take_error();
  return stored_enum_from_json_name<E>(*text);
}

template <class R>
struct result_value;
template <class T>
struct result_value<Result<T>> {
  using type = T;
};

// The SELECT column that holds a row's rowid (-1 for a table without one,
// whose key is never NULL and never shared).
struct RowidColumn {
  int index;
};

// Where a list's rows come from, so that a row it leaves out can be found
// and told from every other row: the table, the column of the row's rowid,
// and the columns of its key (-1 for none). The key alone does not tell rows
// apart: a NULL key, or one the table does not hold unique, would name
// several rows as one, so every list selects the rowid beside the key.
struct RowSource {
  RowSource(std::string_view table, RowidColumn rowid, int key = 0, int second_key = -1)
      : table(table), rowid(rowid.index), key{key, second_key} {}
  std::string_view table;
  int rowid;
  std::array<int, 2> key;
};

// The rows one read leaves out, for the log. Each is named by its table, key
// and rowid, and named once per row in a run of the program: the lists are
// read again and again (the events feed at every upload, in parts), and a
// line for every unreadable row at every read would push everything else out
// of the log. What was named is remembered as a hash a row, for at most
// kRememberedSkippedRows rows a run; past them a read names no more rows but
// ends with one line counting those it left out.
inline constexpr std::size_t kRememberedSkippedRows = 98'304;
class SkippedRows {
 public:
  explicit SkippedRows(RowSource source) : source_(source) {}
  SkippedRows(const SkippedRows&) = delete;
  SkippedRows& operator=(const SkippedRows&) = delete;
  ~SkippedRows();
  // The statement's current row, which `error` made the read leave out.
  void note(const Stmt& row, const std::string& error);

 private:
  RowSource source_;
  std::uint64_t unnamed_ = 0;
};

// Forgets which rows were named, as a new run of the program would (tests).
void forget_skipped_rows();

// Steps `stmt` and maps every row, until `limit` rows are kept or the rows
// end. A row that fails to map is left out (and logged) and the reading goes
// on past it: a list with a limit is cut by the limit, never by a row left
// out, so the statement carries no LIMIT of its own. A failing step fails the
// whole list with its error, so a truncated list is never passed off as
// complete.
template <class F>
auto collect_rows(Stmt& stmt, F&& map, RowSource source,
                  std::uint64_t limit = std::numeric_limits<std::uint64_t>::max())
    -> Result<std::vector<typename result_value<std::invoke_result_t<F&, const Stmt&>>::type>> {
  using T = typename result_value<std::invoke_result_t<F&, const Stmt&>>::type;
  std::vector<T> out;
  SkippedRows skipped(source);
  while (out.size() < limit) {
    auto more = stmt.step();
    if (!more.ok()) return std::move(more).take_error();
    if (!*more) return out;
    auto mapped = map(static_cast<const Stmt&>(stmt));
    if (mapped.ok()) {
      out.push_back(std::move(*mapped));
    } else {
      skipped.note(stmt, mapped.error());
    }
  }
  return out;
}

// As collect_rows, but the first row that fails to map fails the whole list.
template <class F>
auto collect_rows_strict(Stmt& stmt, F&& map)
    -> Result<std::vector<typename result_value<std::invoke_result_t<F&, const Stmt&>>::type>> {
  using T = typename result_value<std::invoke_result_t<F&, const Stmt&>>::type;
  std::vector<T> out;
  while (true) {
    auto more = stmt.step();
    if (!more.ok()) return std::move(more).take_error();
    if (!*more) return out;
    auto mapped = map(static_cast<const Stmt&>(stmt));
    if (!mapped.ok()) return std::move(mapped).take_error();
    out.push_back(std::move(*mapped));
  }
}

}  // namespace dw
