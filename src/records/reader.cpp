/*
 * Turns parsed JSON values into typed results and builds the refusal messages those readers
 * return. A found value is named by describe_json, which quotes strings through quoted_part and
 * append_debug_string and writes floats through describe_f64. invalid_type and invalid_value wrap
 * that name together with the expectation text. The integer readers share one range-checking
 * template, read_integer, and each public reader only names its width. The detail helpers supply
 * the messages that read_record in the header returns for missing, repeated or miscounted fields.
 */
#include "records/reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace dw {
namespace {

// A text quoted and escaped the way the messages show it: quotes, backslashes
// and the common control characters with a backslash, other control
// characters as \u{hex}.
void append_debug_string(std::string& out, std::string_view text) {
  // Digit table indexed by a 4-bit nibble of the code being escaped.
  static const char* hex = "0123456789abcdef";
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    unsigned code = 0;
    if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == 0) {
      out += "\\0";
    } else if (c < 0x20 || c == 0x7f) {
      code = c;
    } else if (c == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      code = static_cast<unsigned char>(text[++i]);  // C1 control characters
    } else {
      // Printable ASCII and every other byte, including those of multi-byte UTF-8 characters such
      // as CJK text, pass through unchanged.
      out += static_cast<char>(c);
    }
    if (code != 0) {
      out += "\\u{";
      if (code >= 16) out += hex[code >> 4];
      out += hex[code & 15];
      out += '}';
    }
  }
  out += '"';
}

}  // namespace

// The cut comes at the lead byte of the (max_chars+1)-th character. With max_chars 2 and "abc",
// the lead bytes at i=0 and i=1 raise chars to 2, and i=2 finds chars == 2, so the result is
// "ab…". Continuation bytes never match the test, so a cut never falls inside a character. Empty
// text comes back empty.
std::string cut_chars(std::string_view text, std::size_t max_chars) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Counts code points by their lead bytes; the cut never splits one.
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80 && chars++ == max_chars)
      return std::string(text.substr(0, i)) + "…";
  }
  // The text has at most max_chars characters, so it is returned whole with no mark.
  return std::string(text);
}

// The cut is taken on the raw text before any escaping, so escapes added later do not count toward
// the limit.
std::string quoted_part(std::string_view text) { return cut_chars(text, kQuotedChars); }

// Counts every byte that is not a 10xxxxxx continuation byte; "中" is three bytes but counts as
// one.
std::size_t char_count(std::string_view text) {
  std::size_t chars = 0;
  for (char c : text) chars += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  return chars;
}

namespace {

// Range-checks one integer token against the width Int. An integer of the right kind but outside
// the range is refused as an invalid value, while any non-integer, including a float token such as
// 2.5 or 1e3, is refused as an invalid type.
template <class Int>
Result<Int> read_integer(const Json& v, std::string_view expected) {
  // Unsigned tokens are checked first, so a value beyond the int64 range is compared as unsigned;
  // 9223372036854775808 read as i64 exceeds the maximum and is refused as an invalid value.
  if (v.is_number_unsigned()) {
    auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) return invalid_value(v, expected);
    return static_cast<Int>(u);
  }
  if (v.is_number_integer()) {
    auto i = v.get<std::int64_t>();
    // For unsigned widths a negative token is refused as a value, so -1 read as u64 gives "invalid
    // value: integer `-1`, expected u64".
    if constexpr (std::is_unsigned_v<Int>) {
      if (i < 0) return invalid_value(v, expected);
      if (static_cast<std::uint64_t>(i) > std::numeric_limits<Int>::max()) return invalid_value(v, expected);
    } else {
      if (i < std::numeric_limits<Int>::min() || i > std::numeric_limits<Int>::max())
        return invalid_value(v, expected);
    }
    return static_cast<Int>(i);
  }
  return invalid_type(v, expected);
}

}  // namespace

// Builds the text from the shortest scientific form: the mantissa digits are stripped of their
// point and then placed around a decimal point according to the exponent.
std::string describe_f64(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[40];
  // Shortest round-trip digits in scientific form; for example 1000.0 gives "1e+03" and 1.5e-7
  // gives "1.5e-07".
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  std::string out;
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  auto epos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, epos))
    if (c != '.') digits += c;
  // atoi takes the signed exponent text, so "+03" gives 3 and "-07" gives -7.
  int exp = std::atoi(std::string(sci.substr(epos + 1)).c_str());
  // Zero is written with exponent 0, so the result is "0.0", or "-0.0" after the sign.
  if (digits == "0") exp = 0;
  // A non-negative exponent means exp+1 integer digits. For 1000, digits "1" and int_len 4 are
  // padded to "1000.0". For 2.5, digits "25" and int_len 1 give "2.5".
  if (exp >= 0) {
    auto int_len = static_cast<std::size_t>(exp) + 1;
    if (digits.size() <= int_len) {
      out += digits;
      out.append(int_len - digits.size(), '0');
      out += ".0";
    } else {
      out.append(digits, 0, int_len);
      out += '.';
      out.append(digits, int_len, std::string::npos);
    }
  } else {
    // A negative exponent puts -exp-1 zeros after the point. For 1.5e-7 this gives "0." followed
    // by six zeros and then "15", which is "0.00000015".
    out += "0.";
    out.append(static_cast<std::size_t>(-exp - 1), '0');
    out += digits;
  }
  return out;
}

// Names a value by its JSON kind. Numbers and booleans carry their value in backticks, and strings
// are shown escaped and cut to kQuotedChars characters. Arrays and objects are named only by kind.
std::string describe_json(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
    // A discarded value is named like null.
    case Json::value_t::discarded:
      return "null";
    case Json::value_t::boolean:
      return v.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + describe_f64(v.get<double>()) + "`";
    case Json::value_t::string: {
      std::string out = "string ";
      // The text is cut first and then escaped, so the "…" mark lands inside the quotes.
      append_debug_string(out, quoted_part(v.get_ref<const std::string&>()));
      return out;
    }
    case Json::value_t::array:
    // Binary values are named like arrays.
    case Json::value_t::binary:
      return "sequence";
    case Json::value_t::object:
      return "map";
  }
  // Reached only if the type matches none of the cases above.
  return "null";
}

// Used when the JSON kind is wrong. invalid_value serves for a value of the right kind that is out
// of range.
Error invalid_type(const Json& found, std::string_view expected) {
  return err("invalid type: " + describe_json(found) + ", expected " + std::string(expected));
}

Error invalid_value(const Json& found, std::string_view expected) {
  return err("invalid value: " + describe_json(found) + ", expected " + std::string(expected));
}

Result<std::string> read_text(const Json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  return v.get<std::string>();
}

// Null gives an absent value; any other non-string is refused with read_text's message.
Result<std::optional<std::string>> read_opt_text(const Json& v) {
  return read_optional<std::string>(v, read_text);
}

Result<bool> read_bool(const Json& v) {
  if (!v.is_boolean()) return invalid_type(v, "a boolean");
  return v.get<bool>();
}

// The expectation text names the width. read_usize reads the same range as read_u64 but is
// labelled "usize".
Result<std::int32_t> read_i32(const Json& v) { return read_integer<std::int32_t>(v, "i32"); }
Result<std::uint32_t> read_u32(const Json& v) { return read_integer<std::uint32_t>(v, "u32"); }
Result<std::int64_t> read_i64(const Json& v) { return read_integer<std::int64_t>(v, "i64"); }
Result<std::uint64_t> read_u64(const Json& v) { return read_integer<std::uint64_t>(v, "u64"); }
Result<std::uint64_t> read_usize(const Json& v) { return read_integer<std::uint64_t>(v, "usize"); }

// Integer tokens are accepted too and converted to double, so 3 reads as 3.0.
Result<double> read_f64(const Json& v) {
  if (!v.is_number()) return invalid_type(v, "f64");
  return v.get<double>();
}

// Only the kind is checked here. parse_rfc3339's own error is returned as it stands; per the
// tests, a date without a time gives "premature end of input".
Result<Timestamp> read_timestamp(const Json& v) {
  if (!v.is_string()) return invalid_type(v, "an RFC 3339 formatted date and time string");
  return parse_rfc3339(v.get_ref<const std::string&>());
}

// Stops at the first bad element and returns that element's own message, which does not give its
// position.
Result<std::vector<std::string>> read_text_list(const Json& v) { return read_list<std::string>(v, read_text); }

Result<std::vector<std::int32_t>> read_i32_list(const Json& v) { return read_list<std::int32_t>(v, read_i32); }

namespace detail {

Error missing_field(std::string_view key) { return err("missing field `" + std::string(key) + "`"); }

Error duplicate_field(std::string_view key) { return err("duplicate field `" + std::string(key) + "`"); }

// When read_record finds a short array form, length is the count of elements present.
Error invalid_length(std::size_t length, std::string_view expected) {
  return err("invalid length " + std::to_string(length) + ", expected " + std::string(expected));
}

std::string struct_expectation(std::string_view name) { return "struct " + std::string(name); }

std::string struct_length_expectation(std::string_view name, std::size_t fields) {
  // The noun is singular for exactly one field: "struct X with 1 element".
  return "struct " + std::string(name) + " with " + std::to_string(fields) + (fields == 1 ? " element" : " elements");
}

}  // namespace detail
}  // namespace dw
