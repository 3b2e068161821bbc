#include "commands/command.h"

#include <fmt/format.h>

#include <limits>

namespace dw {
namespace {

std::string debug_quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7f) out += fmt::format("\\u{{{:x}}}", c);
        else out += static_cast<char>(c);
    }
  }
  out += '"';
  return out;
}

// The description of a found value in the reader's messages.
std::string describe(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return fmt::format("boolean `{}`", v.get<bool>() ? "true" : "false");
    case Json::value_t::number_unsigned: return fmt::format("integer `{}`", v.get<std::uint64_t>());
    case Json::value_t::number_integer: return fmt::format("integer `{}`", v.get<std::int64_t>());
    case Json::value_t::number_float: return fmt::format("floating point `{}`", format_f64(v.get<double>()));
    case Json::value_t::string: return "string " + debug_quoted(v.get_ref<const std::string&>());
    case Json::value_t::array: return "sequence";
    case Json::value_t::object: return "map";
    default: return "unknown";
  }
}

std::string invalid_type(const Json& v, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(v), expected);
}

template <class T>
Result<T> read_integer(const CommandContext& ctx, const Json& args, std::string_view key, std::string_view name) {
  auto v = arg_required(ctx, args, key);
  if (!v.ok()) return std::move(v).take_error();
  const Json& j = **v;
  if (!j.is_number_integer()) return arg_error(ctx, key, invalid_type(j, name));
  if (j.is_number_unsigned()) {
    std::uint64_t u = j.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return arg_error(ctx, key, fmt::format("invalid value: {}, expected {}", describe(j), name));
    return static_cast<T>(u);
  }
  std::int64_t i = j.get<std::int64_t>();
  if constexpr (std::is_unsigned_v<T>) {
    if (i < 0) return arg_error(ctx, key, fmt::format("invalid value: {}, expected {}", describe(j), name));
    if (static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
      return arg_error(ctx, key, fmt::format("invalid value: {}, expected {}", describe(j), name));
  } else {
    if (i < std::numeric_limits<T>::min() || i > std::numeric_limits<T>::max())
      return arg_error(ctx, key, fmt::format("invalid value: {}, expected {}", describe(j), name));
  }
  return static_cast<T>(i);
}

}  // namespace

void CommandRegistry::set(std::string_view name, CommandFn fn) {
  for (auto& [n, f] : entries_) {
    if (n == name) {
      f = std::move(fn);
      return;
    }
  }
  entries_.emplace_back(std::string(name), std::move(fn));
}

const CommandFn* CommandRegistry::find(std::string_view name) const {
  for (const auto& [n, f] : entries_) {
    if (n == name) return &f;
  }
  return nullptr;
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
  auto v = arg_required(ctx, args, key);
  if (!v.ok()) return std::move(v).take_error();
  if (!(*v)->is_string()) return arg_error(ctx, key, invalid_type(**v, "a string"));
  return (*v)->get<std::string>();
}

Result<std::optional<std::string>> arg_opt_text(const CommandContext& ctx, const Json& args, std::string_view key) {
  const Json* v = args.is_object() ? find_member(args, key) : nullptr;
  if (v == nullptr || v->is_null()) return std::optional<std::string>();
  if (!v->is_string()) return arg_error(ctx, key, invalid_type(*v, "a string"));
  return std::optional<std::string>(v->get<std::string>());
}

Result<bool> arg_bool(const CommandContext& ctx, const Json& args, std::string_view key) {
  auto v = arg_required(ctx, args, key);
  if (!v.ok()) return std::move(v).take_error();
  if (!(*v)->is_boolean()) return arg_error(ctx, key, invalid_type(**v, "a boolean"));
  return (*v)->get<bool>();
}

Result<std::int32_t> arg_i32(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_integer<std::int32_t>(ctx, args, key, "i32");
}
Result<std::uint32_t> arg_u32(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_integer<std::uint32_t>(ctx, args, key, "u32");
}
Result<std::int64_t> arg_i64(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_integer<std::int64_t>(ctx, args, key, "i64");
}
Result<std::uint64_t> arg_u64(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_integer<std::uint64_t>(ctx, args, key, "u64");
}
Result<std::uint64_t> arg_count(const CommandContext& ctx, const Json& args, std::string_view key) {
  return read_integer<std::uint64_t>(ctx, args, key, "usize");
}

Result<std::vector<std::string>> arg_text_list(const CommandContext& ctx, const Json& args, std::string_view key) {
  auto v = arg_required(ctx, args, key);
  if (!v.ok()) return std::move(v).take_error();
  if (!(*v)->is_array()) return arg_error(ctx, key, invalid_type(**v, "a sequence"));
  std::vector<std::string> out;
  for (const Json& e : **v) {
    if (!e.is_string()) return arg_error(ctx, key, invalid_type(e, "a string"));
    out.push_back(e.get<std::string>());
  }
  return out;
}

}  // namespace dw
