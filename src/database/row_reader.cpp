/*
 * Typed readers for SQLite columns. Each checks the column index and storage class and returns an
 * error naming both, rather than letting SQLite convert values. The integer readers narrow with a
 * range check, and the timestamp readers parse stored text with a fallback. The second half keeps
 * the warnings about unreadable rows bounded. SkippedRows::note hashes a row's key and rowid
 * columns, a process-wide open-addressed table remembers each hash, a first sighting is logged by
 * name, and repeats stay silent. Once the table is full, new rows are only counted, and the
 * destructor reports that count. forget_skipped_rows empties the table.
 */
#include "database/row_reader.h"

#include <fmt/format.h>

#include "lib/log.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace dw {
namespace {

// SQLITE_BLOB, and any value not listed, is reported as "Blob".
const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
  }
}

// Every reader runs this before touching the column, so an index outside [0, column_count) is an
// error rather than a read.
Status check_index(const Stmt& row, int col) {
  if (col < 0 || col >= row.column_count()) return err(fmt::format("invalid column index: {}", col));
  return {};
}

// E.g. "invalid column type Text at index: 6, name: is_custom". A column without a name shows an
// empty name.
Error type_error(const Stmt& row, int col) {
  const char* name = row.col_name(col);
  return err(fmt::format("invalid column type {} at index: {}, name: {}", storage_class_name(row.column_type(col)),
                         col, name ? name : ""));
}

// Bytes that are not valid UTF-8 fail the read instead of reaching the record.
Result<std::string> text_at(const Stmt& row, int col) {
  std::string text = row.col_text(col);
  if (!is_valid_utf8(text)) return err(fmt::format("invalid UTF-8 text at index: {}", col));
  return text;
}

// The value is read as 64 bits and then range-checked, so 3000000000 is an error rather than a
// wrapped 32-bit value.
Result<std::int32_t> small_at(const Stmt& row, int col) {
  std::int64_t v = row.col_int(col);
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return err(fmt::format("integer {} out of range at index: {}", v, col));
  return static_cast<std::int32_t>(v);
}

}  // namespace

Result<std::string> row_text(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  // Only TEXT is accepted. An INTEGER or NULL is a type error, not converted.
  if (row.column_type(col) != SQLITE_TEXT) return type_error(row, col);
  return text_at(row, col);
}

Result<std::optional<std::string>> row_opt_text(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  int type = row.column_type(col);
  // NULL becomes absent, but any other non-TEXT class is still an error.
  if (type == SQLITE_NULL) return std::optional<std::string>();
  if (type != SQLITE_TEXT) return type_error(row, col);
  auto text = text_at(row, col);
  if (!text.ok()) return std::move(text).take_error();
  return std::optional<std::string>(std::move(*text));
}

Result<std::int64_t> row_int(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  // Only INTEGER is accepted, so a REAL 1.0 or the text '1' fails.
  if (row.column_type(col) != SQLITE_INTEGER) return type_error(row, col);
  return row.col_int(col);
}

Result<std::int32_t> row_small_int(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  if (row.column_type(col) != SQLITE_INTEGER) return type_error(row, col);
  return small_at(row, col);
}

Result<std::optional<std::int32_t>> row_opt_small_int(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  int type = row.column_type(col);
  if (type == SQLITE_NULL) return std::optional<std::int32_t>();
  if (type != SQLITE_INTEGER) return type_error(row, col);
  auto v = small_at(row, col);
  if (!v.ok()) return std::move(v).take_error();
  return std::optional<std::int32_t>(*v);
}

Result<bool> row_flag(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  if (row.column_type(col) != SQLITE_INTEGER) return type_error(row, col);
  // Any nonzero integer is true here, unlike row_stored_flag below.
  return row.col_int(col) != 0;
}

// Only exactly 1 is true, so 2 reads false. Going through row_small_int, a value outside the
// 32-bit range is an error.
Result<bool> row_stored_flag(const Stmt& row, int col) {
  auto v = row_small_int(row, col);
  if (!v.ok()) return std::move(v).take_error();
  return *v == 1;
}

Result<double> row_real(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  int type = row.column_type(col);
  // An INTEGER is widened, e.g. 1 reads as 1.0. TEXT and NULL are type errors.
  if (type == SQLITE_INTEGER) return static_cast<double>(row.col_int(col));
  if (type != SQLITE_FLOAT) return type_error(row, col);
  return row.col_double(col);
}

Result<std::optional<double>> row_opt_real(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  // NULL becomes absent; otherwise the same rules as row_real apply.
  if (row.column_type(col) == SQLITE_NULL) return std::optional<double>();
  auto v = row_real(row, col);
  if (!v.ok()) return std::move(v).take_error();
  return std::optional<double>(*v);
}

// A text must be an optional '-' followed by digits only. Spaces, '+', a decimal point and the
// empty text all fail.
Result<std::int64_t> row_int_or_digits(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  int type = row.column_type(col);
  if (type == SQLITE_INTEGER) return row.col_int(col);
  if (type != SQLITE_TEXT) return type_error(row, col);
  std::string text = row.col_text(col);
  std::string_view digits = text;
  bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  // Both "" and a lone "-" have no digits and fail.
  if (digits.empty()) return err(fmt::format("invalid integer text at index: {}", col));
  // Accumulate negatively so that the most negative value still fits.
  std::int64_t value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return err(fmt::format("invalid integer text at index: {}", col));
    int d = ch - '0';
    // With truncating division, value*10 - d stays at or above the minimum exactly when value is
    // at least (min + d) / 10. "-9223372036854775808" therefore passes with d = 8, and one more
    // digit fails.
    if (value < (std::numeric_limits<std::int64_t>::min() + d) / 10)
      return err(fmt::format("integer text out of range at index: {}", col));
    value = value * 10 - d;
  }
  if (!negative) {
    // "9223372036854775808" accumulates to the minimum, whose negation does not fit, so it is out
    // of range.
    if (value == std::numeric_limits<std::int64_t>::min())
      return err(fmt::format("integer text out of range at index: {}", col));
    value = -value;
  }
  return value;
}

// A text that does not parse gives the supplied `now`. NULL or a non-TEXT class is still an error.
Result<Timestamp> row_timestamp(const Stmt& row, int col, Timestamp now) {
  auto text = row_text(row, col);
  if (!text.ok()) return std::move(text).take_error();
  return parse_stored_timestamp_or(*text, now);
}

Result<Timestamp> row_timestamp(const Stmt& row, int col) {
  // The clock is read only when the text does not parse.
  auto text = row_text(row, col);
  if (!text.ok()) return std::move(text).take_error();
  if (auto t = parse_stored_timestamp(*text)) return *t;
  return std::chrono::time_point_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now());
}

Result<std::optional<Timestamp>> row_opt_timestamp(const Stmt& row, int col) {
  auto text = row_opt_text(row, col);
  if (!text.ok()) return std::move(text).take_error();
  if (!*text) return std::optional<Timestamp>();
  // A text that does not parse becomes absent rather than an error or the current time.
  return parse_stored_timestamp(**text);
}

namespace {

// Which rows were named in this run, as hashes of their table, key and rowid
// in an open-addressed table of fixed size (0 marks a free slot), so the
// memory stays bounded however many rows are unreadable.
class NamedRows {
 public:
  // first means newly stored, again means already remembered, and full means new but no room is
  // left.
  enum class Outcome { first, again, full };
  Outcome remember(std::uint64_t hash) {
    // 0 marks a free slot, so a hash of 0 is stored as 1.
    if (hash == 0) hash = 1;
    std::lock_guard<std::mutex> lock(mutex_);
    // The slots are allocated on first use, and again after clear has released them.
    if (slots_.empty()) slots_.assign(kSlots, 0);
    // kSlots is a power of two, so the mask acts as the modulo. Probing is linear.
    std::size_t i = hash & (kSlots - 1);
    while (slots_[i] != 0) {
      if (slots_[i] == hash) return Outcome::again;
      i = (i + 1) & (kSlots - 1);
    }
    // The lookup runs before this check, so a remembered row still reads as again after the limit.
    // count_ never exceeds kRememberedSkippedRows, which is below kSlots, so a free slot always
    // ends the probe.
    if (count_ >= kRememberedSkippedRows) return Outcome::full;
    slots_[i] = hash;
    ++count_;
    return Outcome::first;
  }
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapping with an empty vector releases the memory, not just the contents.
    std::vector<std::uint64_t>().swap(slots_);
    count_ = 0;
  }

 private:
  // A quarter of the slots stays free, so a probe stays short.
  static constexpr std::size_t kSlots = kRememberedSkippedRows / 3 * 4;
  // The masks in remember rely on this.
  static_assert((kSlots & (kSlots - 1)) == 0, "the slot count is a power of two");
  std::mutex mutex_;
  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;
};

// A function-local static: one table for the process, built on first use.
NamedRows& named_rows() {
  static NamedRows rows;
  return rows;
}

// A key value as the log shows it, close to an SQL literal that finds it
// again: a text as quoted text, or, when it is not printable UTF-8, as the
// CAST of its bytes; a blob as its bytes. Long values are cut.
std::string key_literal(const Stmt& row, int col) {
  constexpr int kShownBytes = 120;
  sqlite3_stmt* s = row.raw();
  const int type = row.column_type(col);
  if (type == SQLITE_NULL) return "NULL";
  if (type == SQLITE_INTEGER) return fmt::format("{}", row.col_int(col));
  if (type == SQLITE_FLOAT) return fmt::format("{}", row.col_double(col));
  // TEXT and BLOB values alike are read as raw bytes, with the size taken after the pointer.
  const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(s, col));
  const int size = sqlite3_column_bytes(s, col);
  const std::string_view value(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(size));
  // E.g. a 300-byte value shows its first 120 bytes followed by "… (300 bytes)".
  const std::string cut = size > kShownBytes ? fmt::format("… ({} bytes)", size) : "";
  // Printable means TEXT that is valid UTF-8 and contains no control byte below 0x20 and no DEL.
  const bool printable = type == SQLITE_TEXT && is_valid_utf8(value) &&
                         std::none_of(value.begin(), value.end(), [](char c) {
                           return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
                         });
  if (printable) {
    std::string_view shown = value.substr(0, kShownBytes);
    // Cut at the start of a character, not inside one.
    while (shown.size() < value.size() && !shown.empty() &&
           (static_cast<unsigned char>(value[shown.size()]) & 0xC0) == 0x80)
      shown.remove_suffix(1);
    // Quotes are doubled as in SQL, so it's is shown as 'it''s'.
    std::string quoted = "'";
    for (char c : shown) quoted += c == '\'' ? std::string("''") : std::string(1, c);
    return quoted + "'" + cut;
  }
  // Other values become uppercase hex. For TEXT, the CAST keeps the literal a text so that it
  // compares equal to the stored value.
  std::string hex = "X'";
  for (unsigned char b : value.substr(0, kShownBytes)) hex += fmt::format("{:02X}", b);
  hex += "'";
  return (type == SQLITE_TEXT ? "CAST(" + hex + " AS TEXT)" : hex) + cut;
}

// The row's columns that name it (its key and rowid), as a hash of their
// storage classes and every byte, as the memory of named rows tells rows
// apart.
std::uint64_t row_hash(std::string_view table, const Stmt& row, const std::array<int, 3>& columns) {
  // Each column adds a NUL, its storage class and its value. Text and blobs carry a length prefix,
  // so the boundaries between columns cannot blur. Columns out of range, such as a missing key,
  // are left out.
  std::string data(table);
  for (int col : columns) {
    if (col < 0 || col >= row.column_count()) continue;
    const int type = row.column_type(col);
    data += '\0';
    data += static_cast<char>(type);
    if (type == SQLITE_INTEGER) {
      data += std::to_string(row.col_int(col));
    } else if (type == SQLITE_FLOAT) {
      data += fmt::format("{}", row.col_double(col));
    } else if (type != SQLITE_NULL) {
      const void* bytes = sqlite3_column_blob(row.raw(), col);
      const int size = sqlite3_column_bytes(row.raw(), col);
      data += std::to_string(size);
      data += ':';
      if (size > 0) data.append(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
    }
  }
  return std::hash<std::string>{}(data);
}

}  // namespace

void SkippedRows::note(const Stmt& row, const std::string& error) {
  // Two key columns and the rowid. Negative or out-of-range ones are ignored by both row_hash and
  // the naming below.
  const std::array<int, 3> columns{source_.key[0], source_.key[1], source_.rowid};
  switch (named_rows().remember(row_hash(source_.table, row, columns))) {
    case NamedRows::Outcome::again:
      return;
    case NamedRows::Outcome::full:
      ++unnamed_;
      return;
    case NamedRows::Outcome::first:
      break;
  }
  std::string name;
  // Builds e.g. "category_id 'b', rowid 2" from each column's name and literal.
  for (int col : source_.key) {
    if (col < 0 || col >= row.column_count()) continue;
    const char* column = row.col_name(col);
    name += fmt::format("{}{} {}", name.empty() ? "" : ", ", column ? column : "?", key_literal(row, col));
  }
  if (source_.rowid >= 0 && source_.rowid < row.column_count())
    name += fmt::format("{}rowid {}", name.empty() ? "" : ", ", key_literal(row, source_.rowid));
  // A source with no key or rowid column in range is logged as "no key".
  if (name.empty()) name = "no key";
  log::warn(log::kDatabase, fmt::format("skipped an unreadable row of {} ({}): {}", source_.table, name, error));
}

// Rows that were only counted are reported once, when this SkippedRows is destroyed.
SkippedRows::~SkippedRows() {
  if (unnamed_ == 0) return;
  log::warn(log::kDatabase,
            fmt::format("skipped {} more unreadable rows of {} without naming them: the log names the first {} of a run",
                        unnamed_, source_.table, kRememberedSkippedRows));
}

// Empties the process-wide memory, so later runs name rows again from the start.
void forget_skipped_rows() { named_rows().clear(); }

}  // namespace dw
