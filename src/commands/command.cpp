#include "commands/command.h"

#include <fmt/format.h>

#include "records/reader.h"

namespace dw {
namespace {

// Wraps a value reader's message into the argument refusal.
template <class T>
Result<T> wrap(const CommandContext& ctx, std::string_view key, Result<T> r) {
  if (!r.ok()) return arg_error(ctx, key, r.error());
  return r;
}

template <class T, class F>
Result<T> read_required(const CommandContext& ctx, const Json& args, std::string_view key, F&& read) {
  auto v = arg_required(ctx, args, key);
  if (!v.ok()) return std::move(v).take_error();
  return wrap<T>(ctx, key, read(**v));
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
  return read_required<std::string>(ctx, args, key, read_text);
}

Result<std::optional<std::string>> arg_opt_text(const CommandContext& ctx, const Json& args, std::string_view key) {
  const Json* v = args.is_object() ? find_member(args, key) : nullptr;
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
