/*
 * Validates command arguments against declared rows and keeps command bodies by name. The arg::
 * builders fill ArgSpec rows, and CommandRegistry::set wraps each body in a lambda that first runs
 * check_arguments over those rows, so a body only runs once every value has passed check_one for
 * its kind. Inside bodies, the arg_* readers look up a key and convert it with a records reader,
 * wrapping any failure with arg_error. Both paths therefore produce the same "invalid args"
 * refusal text. Registry lookups are linear scans over the entries in the order they were added.
 */
#include "commands/command.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <type_traits>

#include "records/reader.h"

namespace dw {
namespace {

// Wraps a value reader's message into the argument refusal.
template <class T>
Result<T> wrap(const CommandContext& ctx, std::string_view key, Result<T> r) {
  // On failure the reader's message becomes the inner part of arg_error's text; on success the
  // result passes through unchanged.
  if (!r.ok()) return arg_error(ctx, key, r.error());
  return r;
}

// A missing key yields arg_required's missing-key refusal; otherwise read converts the found value
// and any failure is wrapped with the key.
template <class T, class F>
Result<T> read_required(const CommandContext& ctx, const Json& args, std::string_view key, F&& read) {
  auto v = arg_required(ctx, args, key);
  // Moving the error out lets it leave as a Result<T> rather than a Result<const Json*>.
  if (!v.ok()) return std::move(v).take_error();
  return wrap<T>(ctx, key, read(**v));
}

}  // namespace

namespace arg {

// With the default min_chars of 0 an empty text passes, and a max_chars of 0 means no upper limit.
ArgSpec text(std::string_view key, std::size_t max_chars, std::size_t min_chars) {
  ArgSpec a{key, ArgSpec::Kind::text};
  a.min_chars = min_chars;
  a.max_chars = max_chars;
  return a;
}
ArgSpec opt_text(std::string_view key, std::size_t max_chars) {
  ArgSpec a{key, ArgSpec::Kind::opt_text};
  a.max_chars = max_chars;
  return a;
}
// The row keeps text's default kShortText limit, so a value longer than that is refused for its
// length before the set is consulted.
ArgSpec one_of(std::string_view key, std::vector<std::string_view> choices) {
  ArgSpec a = text(key);
  a.choices = std::move(choices);
  return a;
}
ArgSpec boolean(std::string_view key) { return ArgSpec{key, ArgSpec::Kind::boolean}; }

namespace {
// lo is signed and hi unsigned, so one pair can span every kind from the i64 minimum to the u64
// maximum.
ArgSpec integer(std::string_view key, ArgSpec::Kind kind, std::int64_t lo, std::uint64_t hi, std::string_view what) {
  ArgSpec a{key, kind};
  a.lo = lo;
  a.hi = hi;
  a.what = what;
  return a;
}
}  // namespace

ArgSpec i32(std::string_view key, std::int32_t lo, std::int32_t hi, std::string_view what) {
  return integer(key, ArgSpec::Kind::i32, lo, static_cast<std::uint64_t>(hi), what);
}
ArgSpec u32(std::string_view key, std::uint32_t lo, std::uint32_t hi, std::string_view what) {
  return integer(key, ArgSpec::Kind::u32, lo, hi, what);
}
ArgSpec i64(std::string_view key, std::int64_t lo, std::int64_t hi, std::string_view what) {
  return integer(key, ArgSpec::Kind::i64, lo, static_cast<std::uint64_t>(hi), what);
}
ArgSpec u64(std::string_view key, std::uint64_t lo, std::uint64_t hi, std::string_view what) {
  // The unsigned lo is cast to signed; check_integer for unsigned kinds only compares it when it
  // is above 0.
  return integer(key, ArgSpec::Kind::u64, static_cast<std::int64_t>(lo), hi, what);
}
ArgSpec count(std::string_view key, std::uint64_t lo, std::uint64_t hi, std::string_view what) {
  return integer(key, ArgSpec::Kind::count, static_cast<std::int64_t>(lo), hi, what);
}
ArgSpec i32(std::string_view key) {
  return i32(key, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), "i32");
}
ArgSpec u32(std::string_view key) { return u32(key, 0, std::numeric_limits<std::uint32_t>::max(), "u32"); }
ArgSpec u64(std::string_view key) { return u64(key, 0, std::numeric_limits<std::uint64_t>::max(), "u64"); }
// count reads through read_usize, and a refusal names its span "usize".
ArgSpec count(std::string_view key) { return count(key, 0, std::numeric_limits<std::uint64_t>::max(), "usize"); }
ArgSpec text_list(std::string_view key, std::size_t max_items, std::size_t max_chars) {
  ArgSpec a{key, ArgSpec::Kind::text_list};
  a.max_items = max_items;
  a.max_chars = max_chars;
  return a;
}
// check may be null, and check_one then accepts any value under this key.
ArgSpec record(std::string_view key, std::string_view name, Status (*check)(const Json&)) {
  ArgSpec a{key, ArgSpec::Kind::record};
  a.what = name;
  a.check = check;
  return a;
}
ArgSpec any(std::string_view key) { return ArgSpec{key, ArgSpec::Kind::any}; }

}  // namespace arg

namespace {

// A text within its declared length and set; the inner refusal, or nothing.
Status check_text(const ArgSpec& a, const Json& v) {
  if (!v.is_string()) return invalid_type(v, "a string");
  const auto& text = v.get_ref<const std::string&>();
  // Length is counted with char_count, the same unit as the kShortText and kLongText limits, not
  // in bytes.
  const std::size_t n = char_count(text);
  if (a.max_chars != 0 && n > a.max_chars)
    return err(fmt::format("invalid length {}, expected a text of at most {} characters", n, a.max_chars));
  // The refusal wording assumes a min_chars of 1, the only minimum that makes "non-empty" exact.
  if (n < a.min_chars) return invalid_value(v, "a non-empty text");
  if (!a.choices.empty() && std::find(a.choices.begin(), a.choices.end(), text) == a.choices.end()) {
    std::string expected;
    for (std::size_t i = 0; i < a.choices.size(); ++i) {
      // For choices a, b and c the separators trace as i=1 giving ", " and i=2 (i+1 == 3) giving "
      // or ", so the text reads "`a`, `b` or `c`". Two choices give "`a` or `b`".
      if (i) expected += i + 1 == a.choices.size() ? " or " : ", ";
      expected += fmt::format("`{}`", a.choices[i]);
    }
    return invalid_value(v, expected);
  }
  return {};
}

template <class Int>
Status check_integer(const ArgSpec& a, const Json& v, Result<Int> (*read)(const Json&)) {
  auto n = read(v);
  // A read failure, such as a wrong JSON type or a number outside the type, refuses before the
  // span is checked.
  if (!n.ok()) return std::move(n).take_error();
  bool outside;
  if constexpr (std::is_signed_v<Int>) {
    // A negative value is only tested against lo, because hi is unsigned. For the full i32 span,
    // -5 is not below INT32_MIN and is not >= 0, so it is inside.
    outside = *n < a.lo || (*n >= 0 && static_cast<std::uint64_t>(*n) > a.hi);
  } else {
    // A lo of 0 or less cannot reject an unsigned value. With lo=1 and hi=100, the value 0 is
    // below 1 and is outside.
    outside = (a.lo > 0 && *n < static_cast<std::uint64_t>(a.lo)) || *n > a.hi;
  }
  if (outside) return err(fmt::format("invalid value: integer `{}`, expected {}", *n, a.what));
  return {};
}

Status check_one(const ArgSpec& a, const Json& v) {
  using K = ArgSpec::Kind;
  switch (a.kind) {
    case K::text:
      return check_text(a, v);
    case K::opt_text:
      // An explicit null passes just as an absent key does.
      return v.is_null() ? Status{} : check_text(a, v);
    case K::boolean:
      if (!v.is_boolean()) return invalid_type(v, "a boolean");
      return {};
    case K::i32:
      return check_integer<std::int32_t>(a, v, read_i32);
    case K::u32:
      return check_integer<std::uint32_t>(a, v, read_u32);
    case K::i64:
      return check_integer<std::int64_t>(a, v, read_i64);
    case K::u64:
      return check_integer<std::uint64_t>(a, v, read_u64);
    case K::count:
      return check_integer<std::uint64_t>(a, v, read_usize);
    case K::text_list: {
      if (!v.is_array()) return invalid_type(v, "a sequence");
      if (v.size() > a.max_items)
        return err(fmt::format("invalid length {}, expected at most {} texts", v.size(), a.max_items));
      // Each element is held to the row's own min_chars and max_chars, and the first element that
      // fails is the refusal.
      for (const Json& e : v) DW_TRY(check_text(a, e));
      return {};
    }
    case K::record:
      // A record row without check accepts any value, leaving the reading to the body.
      return a.check ? a.check(v) : Status{};
    case K::any:
      return {};
  }
  // Reached only for a Kind value outside the enumerators.
  return {};
}

}  // namespace

Status check_arguments(const CommandContext& ctx, const Arguments& declared, const Json& args) {
  for (const ArgSpec& a : declared) {
    // If args is not an object, every key counts as missing.
    const Json* v = args.is_object() ? find_member(args, a.key) : nullptr;
    if (v == nullptr) {
      // Only opt_text and any may be absent; any other missing kind gives the same text as
      // arg_required.
      if (a.kind == ArgSpec::Kind::opt_text || a.kind == ArgSpec::Kind::any) continue;
      return arg_error(ctx, a.key, fmt::format("command {} missing required key {}", ctx.command, a.key));
    }
    // Rows are checked in declared order, so the first failing row decides which refusal the
    // caller sees.
    if (Status st = check_one(a, *v); !st.ok()) return arg_error(ctx, a.key, st.error());
  }
  return {};
}

void CommandRegistry::set(std::string_view name, Arguments args, CommandFn fn) {
  // The lambda captures its own copy of the rows because args is moved into the entry afterwards.
  CommandFn checked = [declared = args, body = std::move(fn)](CommandContext& ctx, const Json& a) -> Result<Json> {
    if (Status st = check_arguments(ctx, declared, a); !st.ok()) return std::move(st).take_error();
    return body(ctx, a);
  };
  // An existing name is replaced in place, so its position in names() does not change.
  for (auto& e : entries_) {
    if (e.name == name) {
      e.args = std::move(args);
      e.fn = std::move(checked);
      return;
    }
  }
  entries_.push_back(Entry{std::string(name), std::move(args), std::move(checked)});
}

const CommandFn* CommandRegistry::find(std::string_view name) const {
  for (const auto& e : entries_) {
    // The pointer is into entries_ and stays valid only until a set call adds a new name and the
    // vector grows.
    if (e.name == name) return &e.fn;
  }
  return nullptr;
}

const Arguments* CommandRegistry::arguments(std::string_view name) const {
  for (const auto& e : entries_) {
    if (e.name == name) return &e.args;
  }
  return nullptr;
}

// The views refer to the entries' own strings and share that lifetime.
std::vector<std::string_view> CommandRegistry::names() const {
  std::vector<std::string_view> out;
  for (const auto& e : entries_) out.push_back(e.name);
  return out;
}

Error arg_error(const CommandContext& ctx, std::string_view key, std::string_view inner) {
  return err(fmt::format("invalid args `{}` for command `{}`: {}", key, ctx.command, inner));
}

Result<const Json*> arg_required(const CommandContext& ctx, const Json& args, std::string_view key) {
  const Json* v = args.is_object() ? find_member(args, key) : nullptr;
  if (v == nullptr) return arg_error(ctx, key, fmt::format("command {} missing required key {}", ctx.command, key));
  return v;
}

Result<std::string> arg_text(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_required<std::string>(ctx, args, key, read_text);
}

Result<std::optional<std::string>> arg_opt_text(const CommandContext& ctx, const Json& args, std::string_view key) {
  const Json* v = args.is_object() ? find_member(args, key) : nullptr;
  // A missing key gives an empty optional with no error; a present value goes to read_opt_text,
  // which decides about null and non-strings.
  if (v == nullptr) return std::optional<std::string>();
  return wrap<std::optional<std::string>>(ctx, key, read_opt_text(*v));
}

Result<bool> arg_bool(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_required<bool>(ctx, args, key, read_bool);
}
Result<std::int32_t> arg_i32(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_required<std::int32_t>(ctx, args, key, read_i32);
}
Result<std::uint32_t> arg_u32(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_required<std::uint32_t>(ctx, args, key, read_u32);
}
Result<std::int64_t> arg_i64(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_required<std::int64_t>(ctx, args, key, read_i64);
}
Result<std::uint64_t> arg_u64(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_required<std::uint64_t>(ctx, args, key, read_u64);
}
Result<std::uint64_t> arg_count(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_required<std::uint64_t>(ctx, args, key, read_usize);
}
Result<std::vector<std::string>> arg_text_list(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_required<std::vector<std::string>>(ctx, args, key, read_text_list);
}

}  // namespace dw
