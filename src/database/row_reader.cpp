#include "database/row_reader.h"

#include <fmt/format.h>

#include "lib/log.h"

#include <limits>

namespace dw {
namespace {

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_NULL: return "Null";
    case SQLITE_INTEGER: return "Integer";
    case SQLITE_FLOAT: return "Real";
    case SQLITE_TEXT: return "Text";
    default: return "Blob";
  }
}

Status check_index(const Stmt& row, int col) {
  if (col < 0 || col >= row.column_count()) return err(fmt::format("invalid column index: {}", col));
  return {};
}

Error type_error(const Stmt& row, int col) {
  const char* name = row.col_name(col);
  return err(fmt::format("invalid column type {} at index: {}, name: {}", storage_class_name(row.column_type(col)),
                         col, name ? name : ""));
}

Result<std::string> text_at(const Stmt& row, int col) {
  std::string text = row.col_text(col);
  if (!is_valid_utf8(text)) return err(fmt::format("invalid UTF-8 text at index: {}", col));
  return text;
}

Result<std::int32_t> small_at(const Stmt& row, int col) {
  std::int64_t v = row.col_int(col);
  if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
    return err(fmt::format("integer {} out of range at index: {}", v, col));
  return static_cast<std::int32_t>(v);
}

}  // namespace

Result<std::string> row_text(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  if (row.column_type(col) != SQLITE_TEXT) return type_error(row, col);
  return text_at(row, col);
}

Result<std::optional<std::string>> row_opt_text(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  int type = row.column_type(col);
  if (type == SQLITE_NULL) return std::optional<std::string>();
  if (type != SQLITE_TEXT) return type_error(row, col);
  auto text = text_at(row, col);
  if (!text.ok()) return std::move(text).take_error();
  return std::optional<std::string>(std::move(*text));
}

Result<std::int64_t> row_int(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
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
  return row.col_int(col) != 0;
}

Result<bool> row_stored_flag(const Stmt& row, int col) {
  auto v = row_small_int(row, col);
  if (!v.ok()) return std::move(v).take_error();
  return *v == 1;
}

Result<double> row_real(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  int type = row.column_type(col);
  if (type == SQLITE_INTEGER) return static_cast<double>(row.col_int(col));
  if (type != SQLITE_FLOAT) return type_error(row, col);
  return row.col_double(col);
}

Result<std::optional<double>> row_opt_real(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  if (row.column_type(col) == SQLITE_NULL) return std::optional<double>();
  auto v = row_real(row, col);
  if (!v.ok()) return std::move(v).take_error();
  return std::optional<double>(*v);
}

Result<std::int64_t> row_int_or_digits(const Stmt& row, int col) {
  DW_TRY(check_index(row, col));
  int type = row.column_type(col);
  if (type == SQLITE_INTEGER) return row.col_int(col);
  if (type != SQLITE_TEXT) return type_error(row, col);
  std::string text = row.col_text(col);
  std::string_view digits = text;
  bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  if (digits.empty()) return err(fmt::format("invalid integer text at index: {}", col));
  // Accumulate negatively so that the most negative value still fits.
  std::int64_t value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return err(fmt::format("invalid integer text at index: {}", col));
    int d = ch - '0';
    if (value < (std::numeric_limits<std::int64_t>::min() + d) / 10)
      return err(fmt::format("integer text out of range at index: {}", col));
    value = value * 10 - d;
  }
  if (!negative) {
    if (value == std::numeric_limits<std::int64_t>::min())
      return err(fmt::format("integer text out of range at index: {}", col));
    value = -value;
  }
  return value;
}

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
  return parse_stored_timestamp(**text);
}

void log_skipped_row(std::string_view what, const std::string& error) {
  log::warn(log::kDatabase, fmt::format("skipped a {} row that cannot be read: {}", what, error));
}

}  // namespace dw
