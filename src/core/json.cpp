/*
 * Parses JSON text through a SAX Builder that keeps repeated object keys as separate members and
 * limits nesting. keep_last_members can later collapse those repeats so the last value wins. write
 * turns a tree into compact or indented text, splicing raw_json fragments (binary values with one
 * fixed subtype) in verbatim. Numbers are laid out by append_f64, and strings are escaped by
 * append_json_string, which also replaces ill-formed UTF-8. The object casts to Members rely on
 * the object type being a vector of key/value pairs.
 */
#include "core/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "core/utf8.h"

namespace dw {
namespace {

using Members = std::vector<std::pair<const std::string, Json>>;

// The binary subtype that marks a raw JSON fragment.
constexpr std::uint8_t kRawJsonSubtype = 0x4a;

// open refuses a container once 128 are already open, so the 129th nested level fails with
// "recursion limit exceeded".
constexpr std::size_t kMaxDepth = 128;

// Builds the value tree from SAX events. Repeated keys are appended as separate
// members so readers can see them.
class Builder : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool v) override { return put(Json(v)); }
  bool number_integer(number_integer_t v) override { return put(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return put(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return put(Json(v)); }
  bool string(string_t& v) override { return put(Json(std::move(v))); }
  // Returning false stops the parse. error_ stays empty, so parse_json reports "invalid JSON".
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  // The key waits on the open object's frame until put receives its value.
  bool key(string_t& k) override {
    frames_.back().key = std::move(k);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_array() override { return close(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    error_ = ex.what();
    return false;
  }

  Json result;
  std::string error_;

 private:
  struct Frame {
    Json value;
    std::string key;
  };

  // Each open array or object lives in its own frame until its end event.
  bool open(Json container) {
    if (frames_.size() >= kMaxDepth) {
      error_ = "recursion limit exceeded";
      return false;
    }
    frames_.push_back(Frame{std::move(container), {}});
    return true;
  }
  // The finished container is handed to its parent, or becomes the result at top level.
  bool close() {
    Json done = std::move(frames_.back().value);
    frames_.pop_back();
    return put(std::move(done));
  }
  // An empty frame stack means this is the top-level value. Object members are appended rather
  // than looked up by key, so a repeated key becomes a second member.
  bool put(Json v) {
    if (frames_.empty()) {
      result = std::move(v);
      return true;
    }
    Frame& top = frames_.back();
    if (top.value.is_array()) {
      top.value.get_ref<Json::array_t&>().push_back(std::move(v));
    } else {
      auto& members = static_cast<Members&>(top.value.get_ref<Json::object_t&>());
      members.emplace_back(std::move(top.key), std::move(v));
    }
    return true;
  }

  std::vector<Frame> frames_;
};

// indent 0 gives compact text; otherwise each item goes on its own line, indented by indent times
// its depth, level.
void write(std::string& out, const Json& v, int indent, int level) {
  switch (v.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
      out += "null";
      return;
    case Json::value_t::boolean:
      out += v.get<bool>() ? "true" : "false";
      return;
    case Json::value_t::number_integer: {
      // 24 bytes hold any 64-bit integer: at most 20 digits and a sign.
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::int64_t>());
      out.append(buf, r.ptr);
      return;
    }
    case Json::value_t::number_unsigned: {
      char buf[24];
      auto r = std::to_chars(buf, buf + sizeof buf, v.get<std::uint64_t>());
      out.append(buf, r.ptr);
      return;
    }
    case Json::value_t::number_float:
      append_f64(out, v.get<double>());
      return;
    case Json::value_t::string:
      append_json_string(out, v.get_ref<const std::string&>());
      return;
    // A raw fragment is copied without checking that it is valid JSON. Any other binary value is
    // written as null.
    case Json::value_t::binary: {
      const auto& bin = v.get_binary();
      if (bin.has_subtype() && bin.subtype() == kRawJsonSubtype)
        out.append(reinterpret_cast<const char*>(bin.data()), bin.size());
      else
        out += "null";
      return;
    }
    case Json::value_t::array:
    case Json::value_t::object:
      break;
  }
  const bool is_object = v.is_object();
  out += is_object ? '{' : '[';
  // Empty containers stay as {} or [] even in indented output.
  if (v.empty()) {
    out += is_object ? '}' : ']';
    return;
  }
  auto newline = [&](int lvl) {
    if (indent > 0) {
      out += '\n';
      out.append(static_cast<std::size_t>(indent * lvl), ' ');
    }
  };
  bool first = true;
  // A long array is written into room for all its items at the size of the
  // first, so a result of megabytes is not copied over and over as it grows.
  const std::size_t grow_from = out.size();
  if (is_object) {
    for (const auto& [key, value] : v.get_ref<const Json::object_t&>()) {
      if (!first) out += ',';
      first = false;
      newline(level + 1);
      append_json_string(out, key);
      out += indent > 0 ? ": " : ":";
      write(out, value, indent, level + 1);
    }
  } else {
    const auto& items = v.get_ref<const Json::array_t&>();
    for (const auto& value : items) {
      if (!first) out += ',';
      newline(level + 1);
      write(out, value, indent, level + 1);
      // Runs once, after the first item, while first is still true. If the first item took 100
      // bytes in an array of 1000, room grows by 100 × (1000 + 125) = 112500 bytes.
      if (first && items.size() > 64) out.reserve(out.size() + (out.size() - grow_from) * (items.size() + items.size() / 8));
      first = false;
    }
  }
  newline(level);
  out += is_object ? '}' : ']';
}

}  // namespace

// The strict flag makes trailing text after the value a failure.
Result<Json> parse_json(std::string_view text) {
  Builder builder;
  bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
  if (!ok) return err(builder.error_.empty() ? std::string("invalid JSON") : builder.error_);
  return std::move(builder.result);
}

// The text is not validated; write emits it exactly as given.
Json raw_json(std::string_view text) {
  return Json::binary(Json::binary_t::container_type(text.begin(), text.end()), kRawJsonSubtype);
}

std::string to_compact(const Json& value) {
  std::string out;
  out.reserve(128);
  write(out, value, 0, 0);
  return out;
}

std::string to_pretty(const Json& value) {
  std::string out;
  out.reserve(128);
  write(out, value, 2, 0);
  return out;
}

// Worked cases: 1.5 gives "1.5e+00", which becomes digits "15", exp 0, and then "1.5". 100 gives
// digits "1", exp 2, then "100" + ".0". 0.001 has exp -3 and gives "0." + "00" + "1". Zero,
// including -0.0 written as "-0.0", always lands in the plain branch.
void append_f64(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  // Shortest round-trip digits in scientific form, then laid out by magnitude.
  // No heap: reports write thousands of these per call.
  char buf[40];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(r.ptr - buf));
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  auto epos = sci.find('e');
  char digit_buf[24];
  std::size_t n_digits = 0;
  for (char c : sci.substr(0, epos))
    if (c != '.') digit_buf[n_digits++] = c;
  const std::string_view digits(digit_buf, n_digits);
  int exp = 0;
  // The '+' is skipped because from_chars does not accept a leading plus sign.
  std::from_chars(sci.data() + epos + (sci[epos + 1] == '+' ? 2 : 1), sci.data() + sci.size(), exp);
  if (negative) out += '-';
  bool zero = digits == "0";
  // Exponents from -5 to 15 are written as plain decimals. Whole values get ".0" so they still
  // read back as floating point.
  if (zero || (exp >= -5 && exp < 16)) {
    if (zero) exp = 0;
    if (exp >= 0) {
      auto int_len = static_cast<std::size_t>(exp) + 1;
      if (digits.size() <= int_len) {
        out += digits;
        out.append(int_len - digits.size(), '0');
        out += ".0";
      } else {
        out += digits.substr(0, int_len);
        out += '.';
        out += digits.substr(int_len);
      }
    } else {
      out += "0.";
      out.append(static_cast<std::size_t>(-exp - 1), '0');
      out += digits;
    }
    return;
  }
  // Outside that range the form is d.ddd followed by "e" and the exponent with no plus sign:
  // 1.25e20 gives "1.25e20", and 1e-7 gives "1e-7".
  out += digits[0];
  if (digits.size() > 1) {
    out += '.';
    out += digits.substr(1);
  }
  out += 'e';
  char exp_buf[8];
  auto e = std::to_chars(exp_buf, exp_buf + sizeof exp_buf, exp);
  out.append(exp_buf, e.ptr);
}

std::string format_f64(double value) {
  std::string out;
  append_f64(out, value);
  return out;
}

void append_json_string(std::string& out, std::string_view text) {
  static const char* hex = "0123456789abcdef";
  out += '"';
  std::size_t plain = 0;  // start of the run of bytes that are copied as they are
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') continue;
    if (c >= 0x80) {
      const std::ptrdiff_t n = utf8_sequence(text, i);
      if (n < 0) {
        // Text from outside (a file name, a window title, a parser's quote of
        // its input) may hold bytes that are not UTF-8; no JSON reader takes
        // them, so each ill-formed part stands as U+FFFD.
        out.append(text.data() + plain, i - plain);
        out += "\xEF\xBF\xBD";
        // A negative n is the length of the ill-formed part, so all -n of its bytes become the
        // single U+FFFD.
        i += static_cast<std::size_t>(-n) - 1;
        plain = i + 1;
      } else {
        i += static_cast<std::size_t>(n) - 1;
      }
      continue;
    }
    out.append(text.data() + plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        out += "\\u00";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
  }
  out.append(text.data() + plain, text.size() - plain);
  out += '"';
}

// Children are cleaned first, then repeated keys in this object collapse. Each key keeps the place
// of its first appearance and the value of its last: {"a":1,"b":2,"a":3} becomes {"a":3,"b":2}.
void keep_last_members(Json& value) {
  if (value.is_array()) {
    for (Json& item : value.get_ref<Json::array_t&>()) keep_last_members(item);
    return;
  }
  if (!value.is_object()) return;
  auto& members = static_cast<Members&>(value.get_ref<Json::object_t&>());
  for (auto& member : members) keep_last_members(member.second);
  // Where each key was first given; most objects are records of a dozen
  // keys, compared pairwise, a large one goes through an index.
  constexpr std::size_t kPairwiseUpTo = 16;
  const bool pairwise = members.size() <= kPairwiseUpTo;
  std::unordered_map<std::string_view, std::size_t> index;
  std::vector<std::size_t> first_of(members.size());
  bool repeated = false;
  for (std::size_t i = 0; i < members.size(); ++i) {
    first_of[i] = i;
    if (pairwise) {
      for (std::size_t j = 0; j < i; ++j)
        if (members[j].first == members[i].first) {
          first_of[i] = j;
          break;
        }
    } else {
      // try_emplace leaves an existing entry alone, so the index always holds the first position
      // of each key.
      first_of[i] = index.try_emplace(members[i].first, i).first->second;
    }
    repeated = repeated || first_of[i] != i;
  }
  // An object with no repeats is left untouched, without building a copy.
  if (!repeated) return;
  Members kept;
  kept.reserve(members.size());
  std::vector<std::size_t> place(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (first_of[i] == i) {
      place[i] = kept.size();
      kept.emplace_back(members[i].first, std::move(members[i].second));
    } else {
      // i only grows, so each later repeat overwrites the one before and the last value stays.
      kept[place[first_of[i]]].second = std::move(members[i].second);
    }
  }
  members.swap(kept);
}

// A linear scan that returns the first match. On a parse result that still holds repeated keys,
// this gives the earliest value of a repeated key.
const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  for (const auto& [k, v] : object.get_ref<const Json::object_t&>())
    if (k == key) return &v;
  return nullptr;
}

}  // namespace dw
