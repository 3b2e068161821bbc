#include "shell/app.h"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <system_error>

#include "commands/dispatcher.h"
#include "database/schema.h"
#include "lib/log.h"
#include "lib/panic.h"
#include "lib/run_records.h"
#include "platform/linux/desktop.h"
#include "shell/context.h"
#include "shell/host.h"

namespace dw {
namespace fs = std::filesystem;
namespace lb = platform::linux_backend;
using shell::WindowEvent;

namespace {

struct App {
  std::shared_ptr<ExitTracker> exit_tracker;
  shell::Context context;
  std::shared_ptr<AppState> state;
  std::shared_ptr<Dispatcher> dispatcher;
  std::shared_ptr<platform::Platform> platform;
};
App* g_app = nullptr;

SysTime now() { return std::chrono::system_clock::now(); }

// ---- run events -----------------------------------------------------------------

void record_end(std::optional<int> code, std::string_view detail) {
  if (!g_app || !g_app->exit_tracker) return;
  record_exit(*g_app->exit_tracker, code, detail, now());
}

void on_window_event(const WindowEvent& e) {
  switch (e.kind) {
    case WindowEvent::Resized:
      log::debug(log::kApp, fmt::format("窗口事件: resized label={} width={} height={}", e.label, e.width, e.height));
      break;
    case WindowEvent::Moved:
      log::debug(log::kApp, fmt::format("窗口事件: moved label={} x={} y={}", e.label, e.x, e.y));
      break;
    case WindowEvent::CloseRequested:
      log::info(log::kApp, "窗口事件: close_requested label=" + e.label);
      shell::host_hide_window();
      log::info(log::kApp, "窗口事件: hidden_to_tray label=" + e.label);
      break;
    case WindowEvent::Destroyed:
      log::warn(log::kApp, "窗口事件: destroyed label=" + e.label);
      break;
    case WindowEvent::Focused:
      log::info(log::kApp,
                fmt::format("窗口事件: focused label={} focused={}", e.label, e.focused ? "true" : "false"));
      break;
  }
}

void on_exit_requested(std::optional<int> code) {
  log::info(log::kApp, "应用生命周期: exit_requested code=" +
                           (code ? fmt::format("Some({})", *code) : std::string("None")));
  record_end(code, "exit_requested");
}

void on_exit() {
  log::info(log::kApp, "应用生命周期: exit");
  record_end(0, "exit_event");
}

// ---- tray and shortcut ---------------------------------------------------------------

void emit_navigate(const std::string& route) {
  std::string payload;
  append_json_string(payload, route);
  g_app->platform->shell.emit("navigate", payload);
}

void on_tray_item(const std::string& item) {
  auto& shell = g_app->platform->shell;
  if (item == "start_focus") {
    shell.show_window();
    emit_navigate("/focus");
  } else if (item == "show") {
    shell.show_window();
  } else if (item == "user") {
    shell.show_window();
    emit_navigate("/login");
  } else if (item == "quit") {
    shell.request_exit(0);
  }
}

void on_focus_shortcut() {
  g_app->platform->shell.show_window();
  emit_navigate("/focus");
}

// ---- setup --------------------------------------------------------------------------

std::string own_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

Status setup_app(bool start_minimized) {
  const auto& identity = g_app->context.config.identity;
  const char* base = g_get_user_data_dir();
  if (!base || !*base) return err("无法获取应用数据目录: no user data directory");
  const fs::path data_dir = fs::path(base) / identity.identifier;
  std::error_code ec;
  fs::create_directories(data_dir, ec);
  if (ec) return err("无法创建应用数据目录: " + ec.message());

  auto db = create_database(data_dir / "dayweaver.db");
  if (!db.ok()) panic("无法初始化数据库: " + db.error());

  auto state = std::make_shared<AppState>();
  state->db = *db;
  state->platform = g_app->platform;
  state->data_dir = data_dir;
  state->exe_path = own_executable();
  g_app->state = state;
  g_app->dispatcher = make_dispatcher(state);
  shell::host_set_icon_dir(data_dir / "app_icons");

  log::info(log::kApp, "权限状态: accessibility=true");

  std::vector<lb::TrayItem> items = {
      {"focus", "专注: 0m", false}, {"start_focus", "▶ 开始专注 (25分钟)", true}, {"user", "未登录", true},
      {"show", "显示窗口", true},   {"quit", "退出 Dayweaver", true},
  };
  auto tray = shell::host_create_tray(items);
  if (!tray.tray) return err(tray.error);

  if (start_minimized) {
    shell::host_hide_window();
    log::info(log::kApp, "启动参数生效: 主窗口已隐藏到托盘");
  }

  // A combination another program holds leaves the application without it.
  (void)lb::register_focus_shortcut(on_focus_shortcut);
  log::info(log::kApp, "Dayweaver 启动成功");
  return {};
}

// ---- the configuration thread ----------------------------------------------------------

void* build_context_thread(void* out) {
  *static_cast<shell::Context*>(out) = shell::build_context();
  return nullptr;
}

shell::Context build_context_on_big_stack() {
  shell::Context ctx;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, build_context_thread, &ctx);
  pthread_attr_destroy(&attr);
  if (rc != 0) panic("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  return ctx;
}

}  // namespace

bool has_minimized_flag(int argc, char** argv) {
  for (int i = 0; i < argc; ++i)
    if (argv[i] && std::strcmp(argv[i], "--minimized") == 0) return true;
  return false;
}

int run(int argc, char** argv) {
  const bool start_minimized = has_minimized_flag(argc, argv);
  const fs::path log_dir = log::default_log_dir();
  (void)log::prepare_log_dir(log_dir);
  check_previous_run(log_dir, now());

  g_app = new App;
  g_app->exit_tracker = start_exit_tracker(log_dir, now());
  log::init_from_env(log_dir);
  install_panic_hook(log_dir, g_app->exit_tracker);
  log::info(log::kApp, fmt::format("Dayweaver 启动，日志目录: {} start_minimized={} build_marker=chromium-ax-skip-v1 "
                                   "build_ts=0.1.72",
                                   log_dir.string(), start_minimized ? "true" : "false"));

  if (!gtk_init_check(&argc, &argv)) panic("构建应用时出错: cannot open the display");
  g_app->context = build_context_on_big_stack();

  shell::HostHooks hooks;
  hooks.invoke = [](std::string cmd, Json args, std::function<void(bool, std::string)> reply) {
    dispatch(*g_app->dispatcher, cmd, std::move(args), std::move(reply));
  };
  hooks.window_event = on_window_event;
  hooks.tray_item = on_tray_item;
  hooks.exit_requested = on_exit_requested;
  hooks.exited = on_exit;
  shell::host_create(g_app->context, std::move(hooks));
  g_app->platform = std::make_shared<platform::Platform>(lb::make_linux_platform(shell::host_shell_facility()));

  if (Status s = setup_app(start_minimized); !s.ok()) panic("Failed to setup app: " + s.error());
  log::info(log::kApp, "应用生命周期: ready");

  int code = shell::host_run();
  if (shell::host_restart_requested()) {
    execv("/proc/self/exe", argv);
  }
  return code;
}

}  // namespace dw
