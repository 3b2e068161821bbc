#include "shell/app.h"

#include <glib-unix.h>
#include <glib.h>
#include <gtk/gtk.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stop_token>
#include <system_error>
#include <thread>

#include "commands/dispatcher.h"
#include "app_config.h"
#include "database/settings.h"
#include "lib/log.h"
#include "lib/panic.h"
#include "lib/platform_status.h"
#include "lib/run_events.h"
#include "lib/run_records.h"
#include "lib/startup.h"
#include "lib/tray.h"
#include "platform/instance_lock.h"
#include "platform/linux/desktop.h"
#include "shell/context.h"
#include "shell/host.h"
#include "shell/updater.h"
#include "tracker/tracker_state.h"

namespace dw {
namespace fs = std::filesystem;
namespace lb = platform::linux_backend;
using shell::WindowEvent;

namespace {

struct App {
  RunStart start;
  fs::path data_dir;
  platform::InstanceLock instance;
  shell::Context context;
  std::shared_ptr<platform::Platform> platform;
  std::shared_ptr<AppState> state;
  std::shared_ptr<Dispatcher> dispatcher;
  std::jthread tray_refresh;
};
App* g_app = nullptr;

SysTime now() { return std::chrono::system_clock::now(); }

// ---- run events (main thread) -----------------------------------------------------

void on_window_event(const WindowEvent& e) {
  switch (e.kind) {
    case WindowEvent::Resized:
      on_window_resized(e.label, static_cast<std::uint32_t>(e.width), static_cast<std::uint32_t>(e.height));
      break;
    case WindowEvent::Moved:
      on_window_moved(e.label, static_cast<std::int32_t>(e.x), static_cast<std::int32_t>(e.y));
      break;
    case WindowEvent::CloseRequested:
      // Closing never ends the program: the window goes to the tray.
      on_window_close_requested(e.label);
      shell::host_hide_window();
      on_window_hidden_to_tray(e.label);
      break;
    case WindowEvent::Destroyed:
      on_window_destroyed(e.label);
      break;
    case WindowEvent::Focused:
      on_window_focused(e.label, e.focused);
      break;
  }
}

// The open event ends when the run does, not at the last tick before it.
// `wait` false gives up when a tick holds the state (the display is gone and
// the tick may never return).
void end_tracking(bool wait) {
  if (!g_app->state || !g_app->state->tracker) return;
  auto& tracker = *g_app->state->tracker;
  std::unique_lock lock(tracker.mutex, std::defer_lock);
  if (wait) {
    lock.lock();
  } else if (!lock.try_lock()) {
    return;
  }
  if (tracker.state.is_tracking) tracker.state.stop();
}

// SIGTERM, SIGHUP and SIGINT (a logout, a kill, Ctrl+C) end the run like the
// tray's quit item: on the main loop, with the normal-exit record.
gboolean on_exit_signal(gpointer data) {
  const int signo = GPOINTER_TO_INT(data);
  const char* name = signo == SIGTERM ? "SIGTERM" : signo == SIGHUP ? "SIGHUP" : "SIGINT";
  log::info(log::kApp, std::string("收到信号 ") + name + "，按正常退出处理");
  shell::host_request_exit(0);
  return G_SOURCE_CONTINUE;
}

// The display went away: the desktop session ended. The toolkit would end the
// process with a failure; the run ends normally here instead.
void display_lost() {
  log::info(log::kApp, "与显示服务器的连接已断开（桌面会话结束），按正常退出处理");
  end_tracking(false);
  if (g_app->start.exit_tracker) record_exit(*g_app->start.exit_tracker, 0, "session_ended", now());
  log::shutdown();
}

// Installed before the run's "running" record is written, so that a signal
// at any moment after it ends the run normally. The main loop dispatches
// them; one that came in earlier waits for it.
void install_exit_signals() {
  for (int signo : {SIGTERM, SIGHUP, SIGINT}) g_unix_signal_add(signo, on_exit_signal, GINT_TO_POINTER(signo));
}

void on_tray_item(const std::string& item) {
  if (g_app->state) on_tray_menu_event(*g_app->state, item);
}

void on_focus_shortcut() {
  auto& shell = g_app->platform->shell;
  shell.show_window();
  std::string route;
  append_json_string(route, "/focus");
  shell.emit("navigate", route);
}

// Two seconds after start-up checks that windows can be observed, starts
// tracking and launches the loop (at most one loop runs). The session's
// accessibility support is left as the user has it: only the permission's
// "Authorize" turns it on.
void startup_tracker_task(std::shared_ptr<AppState> state) {
  std::thread([state] {
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const PermissionStatus permission = permission_status(state->platform.get());
    if (!permission.accessibility) {
      if (permission.reason == "wayland_only") {
        log::warn(log::kApp, "Wayland 会话中没有 X11 (XWayland) 窗口：无法识别前台应用，追踪器未启动，不会记录任何活动。请在 X11 会话中使用 Dayweaver。");
      } else {
        log::warn(log::kApp, "权限未授予，追踪器未启动: " + permission.message);
      }
      return;
    }
    if (permission.reason == "xwayland") log::warn(log::kApp, "Wayland 会话：只能识别 X11 (XWayland) 程序的窗口，其他程序的时间不会被记录");
    log::info(log::kApp, "权限已授予，开始追踪");
    {
      std::lock_guard lock(state->tracker->mutex);
      state->tracker->state.start();
    }
    spawn_tracker_loop(state->tracker, state->tracker_loop_running);
  }).detach();
}

// ---- setup step (main thread, window already created) -------------------------------

std::string own_executable() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : exe.string();
}

Status setup_app(bool start_minimized) {
  if (g_app->data_dir.empty()) return err("无法获取应用数据目录: no user data directory");
  SetupOptions options;
  options.data_dir = g_app->data_dir;
  options.platform = g_app->platform;
  options.exe_path = own_executable();
  auto state = setup_app_state(options);
  if (!state.ok()) {
    if (state.error().rfind("无法初始化数据库", 0) == 0) panic(state.error());
    return std::move(state).take_error();
  }
  g_app->state = *state;
  g_app->state->tracker = make_tracker(g_app->platform, options.data_dir, g_app->state->db, g_app->state->clock);
  g_app->dispatcher = make_dispatcher(g_app->state);
  shell::host_set_icon_dir(options.data_dir / "app_icons");
  startup_tracker_task(g_app->state);

  const TrayLabels labels = default_tray_labels();
  auto tray = shell::host_create_tray({
      {"focus", labels.focus_label + ": 0m", false},
      {"start_focus", labels.start_focus, true},
      {"user", labels.not_logged_in, true},
      {"show", labels.show_window, true},
      {"quit", labels.quit, true},
  });
  if (!tray.tray) return err(tray.error);
  mark_tray_menu_ready(*g_app->state->tray);
  if (!load_settings(*g_app->state->db).show_tray_icon) g_app->platform->shell.set_tray_visible(false);

  if (start_minimized) {
    shell::host_hide_window();
    log::info(log::kApp, "启动参数生效: 主窗口已隐藏到托盘");
  }

  g_app->tray_refresh = std::jthread(
      [state = g_app->state](std::stop_token stop) {
        tray_refresh_loop(state, tray_sources(state->db, state->clock), stop);
      });

  // A combination another program holds leaves the application without it.
  (void)lb::register_focus_shortcut(on_focus_shortcut);
  // The release that was current before this one is kept until this one has
  // started; now it can go.
  if (auto layout = shell::find_install_layout(options.exe_path); layout.ok()) shell::remove_previous_versions(*layout);
  log::info(log::kApp, "Dayweaver 启动成功");
  return {};
}

// ---- the configuration thread --------------------------------------------------------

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

// The second start: the running copy shows its window (a start in the tray
// shows nothing), and this process ends with 0. Its words go to standard error
// only: the log belongs to the running copy. A copy that is ending lets its
// lock go: then this start runs after all (true).
bool hand_over(const fs::path& lock_file, const std::string& identifier, const std::string& bus_name,
               bool start_minimized) {
  if (start_minimized) {
    std::fprintf(stderr, "Dayweaver 已在运行 (%s)\n", g_app->data_dir.c_str());
    return false;
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < until) {
    if (lb::activate_running_instance(identifier, bus_name, std::chrono::milliseconds(500))) {
      std::fprintf(stderr, "Dayweaver 已在运行 (%s)，已显示其窗口\n", g_app->data_dir.c_str());
      return false;
    }
    g_app->instance = platform::take_instance_lock(lock_file);
    if (g_app->instance.state != platform::InstanceLock::HeldElsewhere) return true;
  }
  std::fprintf(stderr, "Dayweaver 已在运行 (%s)，但它没有应答显示窗口的请求\n", g_app->data_dir.c_str());
  return false;
}

}  // namespace

int run(int argc, char** argv) {
  g_app = new App;
  const config::AppConfig config = config::app_config();
  const std::string& identifier = config.identity.identifier;
  if (const char* base = g_get_user_data_dir(); base && *base) g_app->data_dir = fs::path(base) / identifier;
  const std::string bus_name = lb::instance_bus_name(identifier, g_app->data_dir.string());
  const fs::path lock_file = g_app->data_dir / platform::kInstanceLockName;
  if (!g_app->data_dir.empty()) {
    std::error_code ec;
    fs::create_directories(g_app->data_dir, ec);
    g_app->instance = platform::take_instance_lock(lock_file);
  }
  // A second start touches neither the run records nor the log nor the
  // database of the copy that runs: it asks that copy to show its window and ends.
  if (g_app->instance.state == platform::InstanceLock::HeldElsewhere &&
      !hand_over(lock_file, identifier, bus_name, has_minimized_flag(argc, argv)))
    return 0;

  install_exit_signals();
  // The usual data folder keeps its run records and log in the home's log
  // folder; a copy started with another one (XDG_DATA_HOME) keeps them in
  // that folder, apart from the usual copy that may be running.
  RunPlace place;
  place.data_dir = g_app->data_dir;
  const char* home = std::getenv("HOME");
  if (!(home && *home)) home = g_get_home_dir();
  if (home && *home) place.usual_data_dir = fs::path(home) / ".local" / "share" / identifier;
  g_app->start = begin_run(argc, argv, config.identity.version, place);
  if (g_app->instance.state == platform::InstanceLock::Unavailable && !g_app->data_dir.empty())
    log::warn(log::kApp, "无法锁定数据目录，不能保证只运行一个副本: " + g_app->instance.error);
  if (!gtk_init_check(&argc, &argv)) panic("构建应用时出错: cannot open the display");
  if (lb::use_simple_input_without_xim_server())
    log::info(log::kApp, "没有应答的 XIM 输入法服务器，改用 GTK 的简单输入上下文");
  (void)lb::on_display_lost(display_lost);
  if (std::string why = lb::export_instance(identifier, bus_name, [] { shell::host_show_window(); }); !why.empty())
    log::warn(log::kApp, "无法在会话总线上登记 " + bus_name + "，再次启动时不能切换到本窗口: " + why);
  g_app->context = build_context_on_big_stack();

  shell::HostHooks hooks;
  hooks.invoke = [](std::string cmd, Json args, std::function<void(bool, std::string)> reply) {
    dispatch(*g_app->dispatcher, cmd, std::move(args), std::move(reply));
  };
  hooks.window_event = on_window_event;
  hooks.tray_item = on_tray_item;
  hooks.exit_requested = [](std::optional<int> code) {
    on_exit_requested(g_app->start.exit_tracker.get(), code, now());
  };
  hooks.exited = [] {
    end_tracking(true);
    on_exit(g_app->start.exit_tracker.get(), now());
  };
  shell::host_create(g_app->context, std::move(hooks));
  g_app->platform = std::make_shared<platform::Platform>(lb::make_linux_platform(shell::host_shell_facility()));

  if (Status s = setup_app(g_app->start.start_minimized); !s.ok()) panic("Failed to setup app: " + s.error());
  on_ready();

  const int code = shell::host_run();
  g_app->tray_refresh.request_stop();
  // The exit request above wrote this run's normal-exit record, so the started
  // program (after an update, the new release) does not report it interrupted.
  if (shell::host_restart_requested()) execv(shell::host_relaunch_executable().c_str(), argv);
  return code;
}

}  // namespace dw
