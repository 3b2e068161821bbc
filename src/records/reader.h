// Reading records and values out of parsed JSON, with the refusal texts the
// front end sees ("invalid type: integer `5`, expected a string", "missing
// field `recordUrl`", ...). Every reader stops at the first failure.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"
#include "core/result.h"
#include "core/time.h"

namespace dw {

// A value as a message quotes it: at most its first kQuotedChars characters,
// "…" marking a cut, so a huge bad value never comes back whole.
inline constexpr std::size_t kQuotedChars = 100;
std::string quoted_part(std::string_view text);

// Characters (code points) of a UTF-8 text, and the text cut to at most
// max_chars of them, "…" marking a cut (which never splits a character).
std::size_t char_count(std::string_view text);
std::string cut_chars(std::string_view text, std::size_t max_chars);

// How a found value is named in messages: "integer `5`", "floating point
// `2.5`", "boolean `true`", "string \"x\"", "null", "sequence", "map".
std::string describe_json(const Json& value);

// Rust-like plain decimal of a float, always with a decimal point (1000 as
// "1000.0", 1e21 as "1000000000000000000000.0").
std::string describe_f64(double value);

// "invalid type: {found}, expected {expected}" and its "invalid value" twin.
Error invalid_type(const Json& found, std::string_view expected);
Error invalid_value(const Json& found, std::string_view expected);

// Typed value readers. Integers accept only integer tokens ("2.5" and "1e3"
// are floats) within the width; the expectation names the width: "i32",
// "u32", "i64", "u64", and "usize" for counts.
Result<std::string> read_text(const Json& v);
Result<std::optional<std::string>> read_opt_text(const Json& v);  // null -> absent
Result<bool> read_bool(const Json& v);
Result<std::int32_t> read_i32(const Json& v);
Result<std::uint32_t> read_u32(const Json& v);
Result<std::int64_t> read_i64(const Json& v);
Result<std::uint64_t> read_u64(const Json& v);
Result<std::uint64_t> read_usize(const Json& v);
Result<double> read_f64(const Json& v);  // any number
Result<Timestamp> read_timestamp(const Json& v);
Result<std::vector<std::string>> read_text_list(const Json& v);
Result<std::vector<std::int32_t>> read_i32_list(const Json& v);

// Null gives absent; anything else goes to the element reader.
template <class T, class F>
Result<std::optional<T>> read_optional(const Json& v, F&& read) {
  if (v.is_null()) return std::optional<T>{};
  auto r = read(v);
  if (!r) return std::move(r).take_error();
  return std::optional<T>{std::move(*r)};
}

template <class T, class F>
Result<std::vector<T>> read_list(const Json& v, F&& read) {
  if (!v.is_array()) return invalid_type(v, "a sequence");
  std::vector<T> out;
  out.reserve(v.size());
  for (const auto& element : v) {
    auto r = read(element);
    if (!r) return std::move(r).take_error();
    out.push_back(std::move(*r));
  }
  return out;
}

// One declared field of a record reader.
enum class FieldUse {
  required,  // a missing key refuses the record
  optional,  // a missing key leaves the field absent
  defaulted  // a missing key leaves the field's default; may be left off the array form's tail
};

template <class T>
struct FieldReader {
  std::string_view key;
  FieldUse use;
  Status (*read)(T& record, const Json& value);
};

// Reads a record in object form (declared keys in any order, unknown keys
// skipped, repeats refused) or in array form (fields in declaration order).
// `start` carries the defaults and absent optionals; `name` is the record's
// type name used in messages ("struct Settings", "struct Settings with 9
// elements").
template <class T>
Result<T> read_record(const Json& v, std::string_view name, std::span<const FieldReader<T>> fields, T start);

// Helpers for field tables: assign the result of a reader to a member.
template <class T, class R>
Status assign(T& member, Result<R> r) {
  if (!r) return std::move(r).take_error();
  member = std::move(*r);
  return {};
}

namespace detail {
Error missing_field(std::string_view key);
Error duplicate_field(std::string_view key);
Error invalid_length(std::size_t length, std::string_view expected);
std::string struct_expectation(std::string_view name);
std::string struct_length_expectation(std::string_view name, std::size_t fields);
}  // namespace detail

template <class T>
Result<T> read_record(const Json& v, std::string_view name, std::span<const FieldReader<T>> fields, T start) {
  T record = std::move(start);
  if (v.is_object()) {
    std::vector<bool> seen(fields.size(), false);
    for (const auto& [key, value] : v.template get_ref<const Json::object_t&>()) {
      std::size_t i = 0;
      while (i < fields.size() && fields[i].key != key) ++i;
      if (i == fields.size()) continue;
      if (seen[i]) return detail::duplicate_field(fields[i].key);
      seen[i] = true;
      auto s = fields[i].read(record, value);
      if (!s) return std::move(s).take_error();
    }
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (!seen[i] && fields[i].use == FieldUse::required) return detail::missing_field(fields[i].key);
    return record;
  }
  if (v.is_array()) {
    const auto& elements = v.template get_ref<const Json::array_t&>();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i >= elements.size()) {
        if (fields[i].use == FieldUse::defaulted) continue;
        return detail::invalid_length(i, detail::struct_length_expectation(name, fields.size()));
      }
      auto s = fields[i].read(record, elements[i]);
      if (!s) return std::move(s).take_error();
    }
    if (elements.size() > fields.size()) return detail::invalid_length(elements.size(), "fewer elements in array");
    return record;
  }
  return invalid_type(v, detail::struct_expectation(name));
}

}  // namespace dw
