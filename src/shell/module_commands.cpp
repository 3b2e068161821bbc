/*
 * Answers the front end's module commands by comparing the command name against each known name
 * and replying through the given callback, mostly before returning. Event listeners are kept in
 * ModuleState under its mutex. A text file may be written only if the save dialog first admitted
 * its path into the state's write scope. Desktop actions go through the ModuleHost callbacks.
 * Updater commands check their arguments on the calling thread and then answer from a detached
 * thread. An unknown name, or an updater name when no updater is set, gets a "not found" answer.
 */
#include "shell/module_commands.h"

#include "records/reader.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <thread>

#include "records/reader.h"

namespace dw::shell {

// Handler ids form a set per event, so listening twice with the same id keeps one entry. The given
// id is returned unchanged as the answer.
std::uint64_t ModuleState::listen(const std::string& event, std::uint64_t handler) {
  std::lock_guard lock(mu_);
  listeners_[event].insert(handler);
  return handler;
}

// Unknown events or ids are ignored. Removing the last handler also drops the event's entry, which
// is what makes has_listener turn false.
void ModuleState::unlisten(const std::string& event, std::uint64_t handler) {
  std::lock_guard lock(mu_);
  auto it = listeners_.find(event);
  if (it == listeners_.end()) return;
  it->second.erase(handler);
  if (it->second.empty()) listeners_.erase(it);
}

bool ModuleState::has_listener(const std::string& event) const {
  std::lock_guard lock(mu_);
  return listeners_.count(event) != 0;
}

// Only the listeners are cleared; admitted write paths stay in writes_.
void ModuleState::page_loaded() {
  std::lock_guard lock(mu_);
  listeners_.clear();
}

namespace {

// The pointer points into args and is valid only while args lives. It is null when args is not an
// object, the key is missing, or the value is not a string.
const std::string* text_member(const Json& args, std::string_view key) {
  const Json* v = args.is_object() ? find_member(args, key) : nullptr;
  return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

// Accepts unsigned or non-negative signed integers. A negative number, a missing key, or a value
// of any other type gives nullopt.
std::optional<std::uint64_t> count_member(const Json& args, std::string_view key) {
  const Json* v = args.is_object() ? find_member(args, key) : nullptr;
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return std::nullopt;
}

// Built as a Json string so that it can be passed straight to reply as the payload.
Json bad_args(std::string_view cmd, std::string_view key) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(cmd) + "`";
}

void write_text_file(ModuleState& state, std::string_view cmd, const Json& args, const Reply& reply) {
  const std::string* path = text_member(args, "path");
  const std::string* contents = text_member(args, "contents");
  // path is checked before contents, so when both are bad the error names path.
  if (!path) return reply(false, bad_args(cmd, "path"));
  if (!contents) return reply(false, bad_args(cmd, "contents"));
  // Only the file the user picked in the save dialog may be written.
  if (!state.writes().admits(*path)) return reply(false, "forbidden path: " + *path);
  // trunc replaces any earlier content, and binary mode writes the bytes unchanged.
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  if (out) out.write(contents->data(), static_cast<std::streamsize>(contents->size()));
  out.close();
  // A failure to open or to write shows up in the stream state after close; the reason comes from
  // strerror(errno).
  if (!out) return reply(false, "failed to write " + *path + ": " + std::strerror(errno));
  reply(true, nullptr);
}

// Check, download and install take seconds to minutes: they answer from a
// thread of their own. Download events go to the page as "updater://download".
// A failure of the module answers {"code", "message"}: the code is what the
// interface translates, the message (English) what the console and log keep.
void run_updater_command(const ModuleHost& host, std::string_view cmd, const Json& args, const Reply& reply) {
  // The module's own command name is the part after '|', so "plugin:updater|download" gives
  // "download".
  std::string name(cmd.substr(cmd.find('|') + 1));
  std::string version;
  if (name != "check") {
    // The release to take is named, never assumed: a wrong value is refused
    // here rather than taken as "the one offered".
    const Json* v = args.is_object() ? find_member(args, "version") : nullptr;
    // A missing key gets its own message; a value of the wrong type gets read_text's error
    // instead. Both are answered here, before any thread starts.
    if (!v)
      return reply(false, bad_args(cmd, "version").get<std::string>() + ": command " + std::string(cmd) +
                              " missing required key version");
    auto text = read_text(*v);
    if (!text.ok()) return reply(false, bad_args(cmd, "version").get<std::string>() + ": " + text.error());
    version = std::move(*text);
  }
  // Everything is captured by value because the detached thread outlives this call; the copied
  // shared_ptr keeps the updater alive until the thread ends.
  std::thread([updater = host.updater, emit = host.emit, name, version = std::move(version), reply] {
    auto on_event = [&emit](const DownloadEvent& e) {
      if (emit) emit("updater://download", download_event_json(e));
    };
    auto failure = [&reply](const Error& e) {
      Json out = Json::object();
      // An error with an empty code answers null as the code, so the page still gets both keys.
      out["code"] = e.code.empty() ? Json(nullptr) : Json(e.code);
      out["message"] = e.message;
      reply(false, std::move(out));
    };
    if (name == "check") {
      auto found = updater->check();
      return found.ok() ? reply(true, *found) : failure(std::move(found).take_error());
    }
    // Any name other than "download" or "install" runs download_and_install. The dispatcher only
    // passes the four updater names.
    Status done = name == "download"  ? updater->download(version, on_event)
                  : name == "install" ? updater->install(version)
                                      : updater->download_and_install(version, on_event);
    done.ok() ? reply(true, nullptr) : failure(std::move(done).take_error());
  }).detach();
}

}  // namespace

void run_module_command(const Context& ctx, ModuleState& state, const ModuleHost& host, std::string_view cmd,
                        const Json& args, const Reply& reply) {
  if (cmd == "plugin:app|version") return reply(true, ctx.config.identity.version);
  if (cmd == "plugin:app|name") return reply(true, ctx.config.identity.product_name);
  if (cmd == "plugin:app|identifier") return reply(true, ctx.config.identity.identifier);
  // Desktop notifications need no grant on Linux.
  if (cmd == "plugin:notification|is_permission_granted") return reply(true, true);
  if (cmd == "plugin:notification|request_permission" || cmd == "plugin:notification|permission_state")
    return reply(true, "granted");
  if (cmd == "plugin:event|listen") {
    const std::string* event = text_member(args, "event");
    auto handler = count_member(args, "handler");
    if (!event) return reply(false, bad_args(cmd, "event"));
    if (!handler) return reply(false, bad_args(cmd, "handler"));
    // The answer is the handler id that was registered.
    return reply(true, state.listen(*event, *handler));
  }
  if (cmd == "plugin:event|unlisten") {
    const std::string* event = text_member(args, "event");
    // unlisten takes the id from "eventId", whereas listen takes it from "handler".
    auto id = count_member(args, "eventId");
    if (!event) return reply(false, bad_args(cmd, "event"));
    if (!id) return reply(false, bad_args(cmd, "eventId"));
    state.unlisten(*event, *id);
    return reply(true, nullptr);
  }
  if (cmd == "plugin:shell|open") {
    const std::string* url = text_member(args, "path");
    if (!url) return reply(false, bad_args(cmd, "path"));
    // The address pattern is checked before the browser is asked, so a refused address never
    // reaches open_url.
    if (auto ok = check_open_url(*url, ctx.config.shell_open_pattern); !ok.ok()) return reply(false, ok.error());
    // quoted_part is used in every error that echoes the address, so a long address is never
    // repeated whole.
    if (!host.open_url) return reply(false, "failed to open " + quoted_part(*url) + ": no browser");
    if (Status opened = host.open_url(*url); !opened.ok())
      return reply(false, "failed to open " + quoted_part(*url) + ": " + opened.error());
    return reply(true, nullptr);
  }
  if (cmd == "plugin:dialog|save") {
    const Json* options = args.is_object() ? find_member(args, "options") : nullptr;
    // Missing options, or options that are not an object, are passed on as an empty object.
    Json opts = options && options->is_object() ? *options : Json::object();
    // Without a dialog host the answer is null, the same as a cancelled dialog.
    if (!host.save_dialog) return reply(true, nullptr);
    // state is captured by reference, so it must outlive the dialog. The path is admitted before
    // replying, so a write the page sends after the answer is allowed.
    return host.save_dialog(opts, [&state, reply](std::optional<std::string> path) {
      if (!path) return reply(true, nullptr);
      state.writes().admit(*path);
      reply(true, *path);
    });
  }
  if (cmd == "plugin:fs|write_text_file") return write_text_file(state, cmd, args, reply);
  if (cmd == "plugin:process|restart") {
    if (host.restart) host.restart();
    return;  // the process ends; the page gets no answer
  }
  if (cmd == "plugin:process|exit") {
    auto code = args.is_object() ? find_member(args, "code") : nullptr;
    // An absent code, or one that is not an integer, exits with 0.
    int c = code && code->is_number_integer() ? code->get<int>() : 0;
    if (host.exit) host.exit(c);
    return;
  }
  // Without an updater these names fall through to the "not found" answer.
  if (host.updater && (cmd == "plugin:updater|check" || cmd == "plugin:updater|download" ||
                       cmd == "plugin:updater|install" || cmd == "plugin:updater|download_and_install"))
    return run_updater_command(host, cmd, args, reply);
  reply(false, "Command " + std::string(cmd) + " not found");
}

}  // namespace dw::shell
