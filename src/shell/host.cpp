/*
 * Runs the GTK window and WebKit view that show the front end: it serves the application and asset
 * schemes, carries bridge invokes to module commands or the invoke hook and the answers back, and
 * reports window events to the hooks. host_create fills the one global HostState g that every
 * callback reads, and records its own thread as the main thread, so it must run first and on the
 * thread that later calls host_run. Other threads reach GTK through run_on_main, which queues work
 * on the main loop and may wait for it. Answers carry the page generation they began under and are
 * dropped once the page has reloaded. host_request_exit ends the loop once, and host_run returns
 * the recorded code.
 */
#include "shell/host.h"

#include <gdk/gdkx.h>
#undef Status  // Xlib's macro would rename our result type
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <sys/stat.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include "lib/log.h"
#include "shell/bridge_script.h"
#include "shell/local_files.h"
#include "shell/permissions.h"

namespace dw::shell {
namespace lb = platform::linux_backend;
namespace fs = std::filesystem;

namespace {

struct HostState {
  const Context* ctx = nullptr;
  HostHooks hooks;
  std::thread::id main_thread;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  ModuleState modules;
  ModuleHost module_host;
  NonceSource nonces = random_nonces();
  fs::path icon_dir;          // main thread only
  fs::path last_save_folder;  // main thread only: where the last save dialog saved
  lb::Tray* tray = nullptr;
  // Bumped on every page load: answers for an earlier page are dropped, since
  // the new page numbers its invokes from 1 again.
  std::uint64_t page_generation = 0;
  // Start at values no real event carries, so the first configure event reports both Resized and
  // Moved.
  int last_width = -1, last_height = -1, last_x = INT32_MIN, last_y = INT32_MIN;
  // Guards exiting and exit_code; exiting is also read by threads waiting in run_on_main.
  std::mutex exit_mu;
  bool exiting = false;
  bool restart = false;
  int exit_code = 0;
};
// Null until host_create, and on_main_thread and host_restart_requested check it for that case.
HostState* g = nullptr;

// substr clamps to the string's length, so a string shorter than the prefix just compares unequal.
bool starts_with(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool on_main_thread() { return g && std::this_thread::get_id() == g->main_thread; }

// Runs the task once and removes the idle source; free_task then deletes the function when GLib
// drops the source.
gboolean run_task(gpointer data) {
  auto* fn = static_cast<std::function<void()>*>(data);
  (*fn)();
  return G_SOURCE_REMOVE;
}
void free_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

// On the main thread the function runs at once even when wait is false; from another thread it is
// queued, and only with wait does the caller block until it has run.
void run_on_main(std::function<void()> fn, bool wait) {
  if (on_main_thread()) {
    fn();
    return;
  }
  if (!wait) {
    g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>(std::move(fn)), free_task);
    return;
  }
  // The promise is shared with the queued task, so it stays alive even if this caller stops
  // waiting and returns.
  auto done = std::make_shared<std::promise<void>>();
  auto finished = done->get_future();
  g_idle_add_full(G_PRIORITY_DEFAULT, run_task, new std::function<void()>([fn = std::move(fn), done] {
                    fn();
                    done->set_value();
                  }),
                  free_task);
  // The loop may already be gone at exit; never wait on it forever.
  while (finished.wait_for(std::chrono::milliseconds(200)) != std::future_status::ready) {
    std::lock_guard lock(g->exit_mu);
    if (g->exiting) return;
  }
}

// Runs js in the page; `done` (if any) is called with `data` once it has run.
void evaluate(const std::string& js, GAsyncReadyCallback done = nullptr, gpointer data = nullptr) {
  // Without a view (after destroy) nothing runs and done is never called.
  if (!g->view) return;
  webkit_web_view_evaluate_javascript(g->view, js.data(), static_cast<gssize>(js.size()), nullptr, nullptr, nullptr,
                                      done, data);
}

// The answer of one invoke on its way into the page. A script the web view
// does not run to its end (refused, or failing on the way) would leave the
// page's promise waiting for ever: the page is told instead that the answer
// was lost, in a few plain bytes that always arrive.
struct AnswerInFlight {
  std::uint64_t id;
  std::uint64_t generation;
  std::string cmd;
};

void on_answer_evaluated(GObject* view, GAsyncResult* result, gpointer data) {
  // Takes ownership of the record deliver_answer allocated, so it is freed on every return path.
  std::unique_ptr<AnswerInFlight> answer(static_cast<AnswerInFlight*>(data));
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  // The page's _reply answers true once it has settled the promise.
  const bool delivered = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  if (value) g_object_unref(value);
  const std::string why = delivered ? "" : error ? error->message : "the page did not take it";
  if (error) g_error_free(error);
  // Nothing is resent when the answer arrived, the host or view is gone, or the page has reloaded,
  // since a new page numbers its invokes from 1 and the id could name another invoke.
  if (delivered || !g || !g->view || answer->generation != g->page_generation) return;
  log::warn(log::kApp, "bridge: the answer of invoke " + std::to_string(answer->id) + " " + answer->cmd +
                           " could not be delivered: " + why);
  std::string text;
  append_json_string(text, "the answer of " + answer->cmd + " could not be delivered to the page: " + why);
  // Evaluated without a callback, so a lost fallback answer is not retried in turn.
  evaluate(reply_script(answer->id, false, text));
}

void deliver_answer(std::uint64_t id, const std::string& cmd, bool ok, const std::string& json) {
  if (!g->view) return;
  // Stamps the answer with the current page generation for on_answer_evaluated to compare.
  evaluate(reply_script(id, ok, json), on_answer_evaluated, new AnswerInFlight{id, g->page_generation, cmd});
}

void emit_event(const std::string& event, const std::string& payload_json) {
  run_on_main(
      [event, payload_json] {
        // Evaluated only when the modules report a listener for the event; the caller never waits
        // for it.
        if (g->modules.has_listener(event)) evaluate(emit_script(event, payload_json));
      },
      false);
}

// ---- schemes -------------------------------------------------------------------

void finish(WebKitURISchemeRequest* req, const std::string& mime, std::string body,
            const std::optional<std::string>& csp) {
  // The body moves into a heap string that the GBytes owns and deletes when its last reference
  // drops, so the bytes are not copied.
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer p) { delete static_cast<std::string*>(p); }, owned);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* resp = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  // The memory stream holds its own reference to the bytes, so this one can go.
  g_bytes_unref(bytes);
  // Every finished answer is a 200; misses go through finish_not_found instead.
  webkit_uri_scheme_response_set_status(resp, 200, "OK");
  webkit_uri_scheme_response_set_content_type(resp, mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Setting the headers replaces the content type given above: repeat it.
  soup_message_headers_append(headers, "Content-Type", mime.c_str());
  // Only HTML answers carry a policy header.
  if (csp) soup_message_headers_append(headers, "Content-Security-Policy", csp->c_str());
  webkit_uri_scheme_response_set_http_headers(resp, headers);
  webkit_uri_scheme_request_finish_with_response(req, resp);
  g_object_unref(resp);
  g_object_unref(stream);
}

void finish_not_found(WebKitURISchemeRequest* req, const std::string& text) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, text.c_str());
  webkit_uri_scheme_request_finish_error(req, error);
  g_error_free(error);
}

// A missing path is served as the empty path, which the fallback chain answers with index.html;
// the shared nonce source gives each HTML load fresh numbers.
void on_app_scheme(WebKitURISchemeRequest* req, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(req);
  AssetResponse r = serve_asset(*g->ctx->assets, path ? path : "", g->ctx->csp, g->nonces);
  // serve_asset returns something other than 200 only when not even index.html can be served.
  if (r.status != 200) return finish_not_found(req, r.body);
  finish(req, r.mime, std::move(r.body), r.csp);
}

void on_asset_scheme(WebKitURISchemeRequest* req, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(req);
  // One leading slash is stripped, so "/a/b.png" becomes "a/b.png", resolved against icon_dir.
  std::string wanted = path && *path == '/' ? std::string(path + 1) : std::string(path ? path : "");
  // icon_dir stays empty until host_set_icon_dir runs, and until then every request is refused.
  if (g->icon_dir.empty()) return finish_not_found(req, "asset protocol not configured to allow the path: " + wanted);
  auto file = resolve_local_file(g->icon_dir, wanted);
  if (!file.ok()) return finish_not_found(req, file.error());
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(file->c_str(), &contents, &length, nullptr))
    return finish_not_found(req, "cannot read " + file->string());
  std::string body(contents, length);
  g_free(contents);
  // The content type follows the resolved file's extension, and no policy is sent.
  finish(req, mime_for_path(file->string()), std::move(body), std::nullopt);
}

// ---- bridge ----------------------------------------------------------------------

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // The message is turned into JSON text and parsed again; anything that is not an object with an
  // unsigned id and a string cmd is dropped without an answer, as there is no id to answer.
  char* text = jsc_value_to_json(value, 0);
  auto message = parse_json(text ? text : "");
  g_free(text);
  if (!message.ok() || !message->is_object()) return;
  const Json* id_value = find_member(*message, "id");
  const Json* cmd_value = find_member(*message, "cmd");
  if (!id_value || !id_value->is_number_unsigned() || !cmd_value || !cmd_value->is_string()) return;
  const std::uint64_t id = id_value->get<std::uint64_t>();
  const std::string cmd = cmd_value->get<std::string>();
  const Json* args_value = find_member(*message, "args");
  // A missing or null args becomes an empty object, matching the default the bridge script sends.
  Json args = args_value && !args_value->is_null() ? *args_value : Json::object();

  log::trace(log::kApp, "bridge: invoke " + std::to_string(id) + " " + cmd);
  // reply may be called on any thread: it hops to the main thread and delivers only when the page
  // that sent the invoke is still loaded.
  auto reply = [id, cmd, generation = g->page_generation](bool ok, std::string json) {
    log::trace(log::kApp, "bridge: answer " + std::to_string(id) + (ok ? " ok" : " error"));
    run_on_main(
        [id, cmd, ok, generation, json = std::move(json)] {
          if (generation == g->page_generation) deliver_answer(id, cmd, ok, json);
        },
        false);
  };
  // Only the application's own pages may invoke anything.
  const char* uri = webkit_web_view_get_uri(g->view);
  // Local only when the current address begins with the application origin followed by "/".
  const bool local = uri && starts_with(uri, config::app_origin() + "/");
  if (Status admitted = check_invoke(cmd, g->ctx->config.window.label, local); !admitted.ok()) {
    std::string text_json;
    append_json_string(text_json, admitted.error());
    return reply(false, text_json);
  }
  // Module commands are handled here, their payload sent back as compact JSON text.
  if (starts_with(cmd, kModulePrefix)) {
    return run_module_command(*g->ctx, g->modules, g->module_host, cmd, args,
                              [reply](bool ok, Json payload) { reply(ok, to_compact(payload)); });
  }
  // Every other command goes to the invoke hook together with reply; without a hook the page is
  // told the command does not exist.
  if (g->hooks.invoke) return g->hooks.invoke(cmd, std::move(args), reply);
  std::string missing;
  append_json_string(missing, "Command " + cmd + " not found");
  reply(false, missing);
}

// ---- navigation ------------------------------------------------------------------

// Hands the address to the desktop's default handler of its scheme. Without
// one (no default browser registered) nothing opens, and the error says so.
Status open_external(const std::string& uri) {
  GError* error = nullptr;
  // A default Status means success.
  if (g_app_info_launch_default_for_uri(uri.c_str(), nullptr, &error)) return {};
  std::string why = error ? error->message : "no application handles the address";
  if (error) g_error_free(error);
  return err(why);
}

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  // Other decision types, such as responses, keep WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string target = uri ? uri : "";
  // Navigation inside the application origin proceeds; a new-window request is always refused,
  // even inside the origin.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && starts_with(target, config::app_origin() + "/"))
    return FALSE;
  // The main view never leaves the application; a link the user followed
  // opens in the default browser instead.
  webkit_policy_decision_ignore(decision);
  // Only http, https and mailto addresses the user actually clicked are handed to the desktop;
  // every other refused target is simply dropped.
  bool web = starts_with(target, "https://") || starts_with(target, "http://") || starts_with(target, "mailto:");
  if (web && webkit_navigation_action_is_user_gesture(action)) {
    if (Status opened = open_external(target); !opened.ok()) log::warn(log::kApp, "无法打开链接: " + opened.error());
  }
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_COMMITTED) {
    // Committing a new document bumps the generation before its scripts can invoke, and the
    // modules reset their per-page state.
    ++g->page_generation;
    g->modules.page_loaded();
  }
}

gboolean on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
  // A crashed web process reloads the page; returning FALSE leaves the signal to other handlers
  // too.
  webkit_web_view_reload(view);
  return FALSE;
}

// ---- window events ------------------------------------------------------------------

void window_event(WindowEvent e) {
  // Every event carries the configured window label, whatever the caller set.
  e.label = g->ctx->config.window.label;
  if (g->hooks.window_event) g->hooks.window_event(e);
}

gboolean on_delete(GtkWidget*, GdkEvent*, gpointer) {
  window_event({WindowEvent::CloseRequested});
  emit_event("window_close_requested", "null");
  return TRUE;  // never closed: the handler hides it to the tray
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* e, gpointer) {
  // GTK reports logical pixels; the events carry device pixels, so 800x600 at scale 2 becomes
  // 1600x1200.
  const int scale = gtk_widget_get_scale_factor(widget);
  // Only changes are reported, so a move without a resize yields only Moved.
  if (e->width != g->last_width || e->height != g->last_height) {
    g->last_width = e->width;
    g->last_height = e->height;
    WindowEvent ev{WindowEvent::Resized};
    ev.width = static_cast<std::uint64_t>(e->width) * scale;
    ev.height = static_cast<std::uint64_t>(e->height) * scale;
    window_event(ev);
  }
  if (e->x != g->last_x || e->y != g->last_y) {
    g->last_x = e->x;
    g->last_y = e->y;
    WindowEvent ev{WindowEvent::Moved};
    ev.x = static_cast<std::int64_t>(e->x) * scale;
    ev.y = static_cast<std::int64_t>(e->y) * scale;
    window_event(ev);
  }
  return FALSE;
}

// The first time the window shows, its frame (title bar included) must fit the
// work area of its monitor: on a screen little larger than the window's
// minimum, the configured size would put the bottom of the window off screen.
// The size and the minimum give way by what the frame adds; nothing changes on
// a screen with room.
gboolean fit_work_area_once(GtkWidget* widget, GdkEvent*, gpointer) {
  // Disconnected first, so a later map after hiding to the tray does not fit again.
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(fit_work_area_once), nullptr);
  GdkWindow* gdk = gtk_widget_get_window(widget);
  GdkDisplay* display = gtk_widget_get_display(widget);
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  if (!monitor) return FALSE;
  GdkRectangle area, frame;
  gdk_monitor_get_workarea(monitor, &area);
  gdk_window_get_frame_extents(gdk, &frame);
  int width = 0, height = 0;
  GtkWindow* win = GTK_WINDOW(widget);
  gtk_window_get_size(win, &width, &height);
  if (frame.width <= area.width && frame.height <= area.height) return FALSE;
  // For a 1200x800 window whose frame is 1200x830 and a 1920x768 work area, the width stays 1200
  // and the height becomes min(800, 768-30) = 738.
  const int fit_width = std::min(width, area.width - (frame.width - width));
  const int fit_height = std::min(height, area.height - (frame.height - height));
  const config::WindowConfig& w = g->ctx->config.window;
  GdkGeometry hints{};
  // The minimum is lowered only as far as the fitted size needs, otherwise the hint would block
  // the resize.
  hints.min_width = std::min(w.min_width, fit_width);
  hints.min_height = std::min(w.min_height, fit_height);
  gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_resize(win, fit_width, fit_height);
  // Centres the frame horizontally in the work area and puts its top at the top of the area.
  gtk_window_move(win, area.x + (area.width - (fit_width + frame.width - width)) / 2, area.y);
  log::info(log::kApp, "窗口事件: first size " + std::to_string(fit_width) + "x" + std::to_string(fit_height) +
                           " to fit the work area " + std::to_string(area.width) + "x" + std::to_string(area.height));
  return FALSE;
}

// Drop-down lists and date pickers open as the toolkit's own popups, drawn in
// the toolkit's theme rather than the page's. Before a press or a key reaches
// the page, the page is asked for its theme; the answer arrives ahead of any
// popup that press opens (both travel in order over the same connection), and
// the toolkit's dark variant follows it.
void follow_page_theme(GObject* view, GAsyncResult* result, gpointer) {
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
  if (!value) return;
  gchar* theme = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
  // Anything other than "light", including a missing attribute or a non-string answer, picks the
  // dark variant; g_strcmp0 accepts the null.
  const gboolean dark = g_strcmp0(theme, "light") != 0;
  GtkSettings* settings = gtk_settings_get_default();
  gboolean current = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  // The setting is written only when it changes.
  if (current != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark, nullptr);
  g_free(theme);
  g_object_unref(value);
}

gboolean ask_page_theme(GtkWidget* view, GdkEvent*, gpointer) {
  static const char kScript[] = "document.documentElement.getAttribute('data-theme')";
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), kScript, -1, nullptr, nullptr, nullptr,
                                      follow_page_theme, nullptr);
  // FALSE lets the press still reach the page.
  return FALSE;
}

gboolean on_focus(GtkWidget*, GdkEventFocus* e, gpointer) {
  WindowEvent ev{WindowEvent::Focused};
  // One handler serves focus in and focus out; the event's in field tells them apart.
  ev.focused = e->in != 0;
  window_event(ev);
  return FALSE;
}

void on_destroy(GtkWidget*, gpointer) {
  window_event({WindowEvent::Destroyed});
  // Cleared so later calls find no window or view and skip their work.
  g->window = nullptr;
  g->view = nullptr;
}

// ---- save dialog ------------------------------------------------------------------

void save_dialog(const Json& options, std::function<void(std::optional<std::string>)> done) {
  // Runs on the main thread without waiting; done is called later from the dialog's response
  // handler.
  run_on_main(
      [options, done = std::move(done)]() mutable {
        const Json* title = find_member(options, "title");
        GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
            title && title->is_string() ? title->get<std::string>().c_str() : nullptr, GTK_WINDOW(g->window),
            GTK_FILE_CHOOSER_ACTION_SAVE, nullptr, nullptr);
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
        // A bare file name opens in the folder the last save went to in this
        // run, else the home folder: never the process's working folder.
        fs::path folder = g->last_save_folder.empty() ? fs::path(g_get_home_dir()) : g->last_save_folder;
        if (const Json* def = find_member(options, "defaultPath"); def && def->is_string()) {
          fs::path p = def->get<std::string>();
          if (p.has_parent_path() && p.is_absolute()) folder = p.parent_path();
          gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
        }
        gtk_file_chooser_set_current_folder(chooser, folder.c_str());
        if (const Json* filters = find_member(options, "filters"); filters && filters->is_array()) {
          for (const auto& f : *filters) {
            const Json* name = f.is_object() ? find_member(f, "name") : nullptr;
            const Json* exts = f.is_object() ? find_member(f, "extensions") : nullptr;
            // A filter without an extensions array is skipped; each string extension becomes a
            // pattern, so "csv" becomes "*.csv".
            if (!exts || !exts->is_array()) continue;
            GtkFileFilter* filter = gtk_file_filter_new();
            if (name && name->is_string()) gtk_file_filter_set_name(filter, name->get<std::string>().c_str());
            for (const auto& e : *exts)
              if (e.is_string()) gtk_file_filter_add_pattern(filter, ("*." + e.get<std::string>()).c_str());
            gtk_file_chooser_add_filter(chooser, filter);
          }
        }
        // The callback lives on the heap until the response handler runs it once, then deletes it
        // and the dialog.
        auto* pending = new std::function<void(std::optional<std::string>)>(std::move(done));
        g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint response, gpointer data) {
                           auto* cb = static_cast<std::function<void(std::optional<std::string>)>*>(data);
                           std::optional<std::string> chosen;
                           // Any response other than accept, such as cancel, passes no path; an
                           // accepted file also becomes the folder the next save dialog opens in.
                           if (response == GTK_RESPONSE_ACCEPT) {
                             if (char* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(d))) {
                               chosen = file;
                               g_free(file);
                               g->last_save_folder = fs::path(*chosen).parent_path();
                             }
                           }
                           (*cb)(chosen);
                           delete cb;
                           g_object_unref(d);
                         }),
                         pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
      },
      false);
}

// Returns a new reference the caller must unref, or null when the icon is missing, damaged or not
// decodable.
GdkPixbuf* embedded_pixbuf(const char* path) {
  const AssetEntry* entry = find_asset(*g->ctx->icons, path);
  if (!entry) return nullptr;
  auto png = decompress(*entry);
  if (!png) return nullptr;
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  GdkPixbuf* pixbuf = nullptr;
  if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png->data()), png->size(), nullptr) &&
      gdk_pixbuf_loader_close(loader, nullptr)) {
    pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    // The loader owns its pixbuf; the extra reference keeps it alive after the loader is released.
    if (pixbuf) g_object_ref(pixbuf);
  }
  g_object_unref(loader);
  return pixbuf;
}

}  // namespace

void host_create(const Context& ctx, HostHooks hooks) {
  g = new HostState;
  g->ctx = &ctx;
  g->hooks = std::move(hooks);
  g->main_thread = std::this_thread::get_id();
  // Module commands run on the main thread: the answer is the launch's own.
  g->module_host.open_url = [](const std::string& url) {
    Status opened;
    // Waits for the main thread so the launch's own Status is returned to the module command.
    run_on_main([&opened, url] { opened = open_external(url); }, true);
    return opened;
  };
  g->module_host.save_dialog = save_dialog;
  // The restart flag is set before exit is requested, so host_restart_requested sees it once
  // host_run returns.
  g->module_host.restart = [] {
    g->restart = true;
    host_request_exit(0);
  };
  g->module_host.exit = [](int code) { host_request_exit(code); };
  g->module_host.emit = emit_event;
  UpdaterSettings updates;
  updates.endpoints = ctx.config.updater.endpoints;
  updates.pubkey = ctx.config.updater.pubkey;
  updates.current_version = ctx.config.identity.version;
  std::error_code exe_error;
  // The error_code form does not throw; when the link cannot be read the path stays empty.
  updates.executable = fs::read_symlink("/proc/self/exe", exe_error);
  g->module_host.updater = std::make_shared<Updater>(std::move(updates));

  // The web view keeps its local storage between runs (the front end's
  // preferences live there), in the application's own folders.
  const std::string id = ctx.config.identity.identifier;
  // Both folders sit under the user's data and cache directories, in a folder named by the
  // configured identifier.
  const std::string data = std::string(g_get_user_data_dir()) + "/" + id + "/webview";
  const std::string cache = std::string(g_get_user_cache_dir()) + "/" + id + "/webview";
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr);
  WebKitWebContext* web = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  webkit_web_context_set_cache_model(web, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(web, config::kAppScheme, on_app_scheme, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(web, config::kAssetScheme, on_asset_scheme, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web);
  // Both schemes count as secure; only the application scheme is also allowed cross-origin
  // requests.
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kAppScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, config::kAppScheme);
  webkit_security_manager_register_uri_scheme_as_secure(security, config::kAssetScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  const std::string script(bridge_script());
  // Injected at document start in the top frame, so the bridge exists before any of the page's
  // scripts run.
  WebKitUserScript* injected =
      webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, injected);
  webkit_user_script_unref(injected);
  // The real-window tests measure the page from inside (box sizes, scroll
  // offsets, handlers) with a script of their own, named by this variable.
  // Whoever sets the process environment already controls the process, so
  // this opens nothing new; it is logged so that it is never silent.
  if (const char* probe = g_getenv("DAYWEAVER_TEST_PROBE")) {
    gchar* text = nullptr;
    if (g_file_get_contents(probe, &text, nullptr, nullptr)) {
      WebKitUserScript* extra = webkit_user_script_new(text, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END, nullptr, nullptr);
      webkit_user_content_manager_add_script(content, extra);
      webkit_user_script_unref(extra);
      g_free(text);
      log::warn(log::kApp, std::string("test probe injected from ") + probe);
    } else {
      log::warn(log::kApp, std::string("test probe could not be read: ") + probe);
    }
  }
  // The signal detail must match the handler name registered just below.
  g_signal_connect(content, (std::string("script-message-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(on_script_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, kMessageHandler);

  g->view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web, "user-content-manager", content, nullptr));
  // The view holds the content manager, so this reference can go.
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(g->view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The pages are plain documents with charts: drawing them without GPU
  // compositing keeps the web process small, and on machines without a GPU
  // (virtual desktops) composited frames through software GL take seconds.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Page console messages reach stdout only when DAYWEAVER_WEB_CONSOLE is set.
  webkit_settings_set_enable_write_console_messages_to_stdout(settings, g_getenv("DAYWEAVER_WEB_CONSOLE") != nullptr);
  g_signal_connect(g->view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(g->view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(g->view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), nullptr);
  // Every press on the view first asks the page for its theme.
  g_signal_connect(g->view, "button-press-event", G_CALLBACK(ask_page_theme), nullptr);
  g_signal_connect(g->view, "key-press-event", G_CALLBACK(ask_page_theme), nullptr);

  const config::WindowConfig& w = ctx.config.window;
  g->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* win = GTK_WINDOW(g->window);
  gtk_window_set_title(win, w.title.c_str());
  gtk_window_set_default_size(win, w.width, w.height);
  GdkGeometry hints{};
  hints.min_width = w.min_width;
  hints.min_height = w.min_height;
  gtk_window_set_geometry_hints(win, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(win, w.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  gtk_window_set_resizable(win, w.resizable);
  gtk_window_set_decorated(win, w.decorations);
  gtk_window_set_skip_taskbar_hint(win, w.skip_taskbar);
  gtk_window_set_role(win, w.label.c_str());
  if (GdkPixbuf* icon = embedded_pixbuf("/icon.png")) {
    gtk_window_set_icon(win, icon);
    g_object_unref(icon);
  }
  gtk_container_add(GTK_CONTAINER(g->window), GTK_WIDGET(g->view));
  g_signal_connect(g->window, "delete-event", G_CALLBACK(on_delete), nullptr);
  g_signal_connect(g->window, "configure-event", G_CALLBACK(on_configure), nullptr);
  // The first map is the first time the window shows, when the frame's size is known.
  g_signal_connect(g->window, "map-event", G_CALLBACK(fit_work_area_once), nullptr);
  g_signal_connect(g->window, "focus-in-event", G_CALLBACK(on_focus), nullptr);
  g_signal_connect(g->window, "focus-out-event", G_CALLBACK(on_focus), nullptr);
  g_signal_connect(g->window, "destroy", G_CALLBACK(on_destroy), nullptr);

  webkit_web_view_load_uri(g->view, (config::app_origin() + "/" + w.url).c_str());
  // A hidden window still gets a visible view, so the later gtk_widget_show on the window alone
  // displays the page.
  if (w.visible) gtk_widget_show_all(g->window);
  else gtk_widget_show(GTK_WIDGET(g->view));
}

void host_set_icon_dir(const fs::path& dir) {
  // Assigned on the main thread, where icon_dir is read, and waits so the folder is set when this
  // returns.
  run_on_main([dir] { g->icon_dir = dir; }, true);
}

lb::TrayBuild host_create_tray(const std::vector<lb::TrayItem>& items) {
  std::string dir = std::string(g_get_user_runtime_dir()) + "/dayweaver";
  // The tray gets a private folder under the runtime directory, created with mode 0700.
  g_mkdir_with_parents(dir.c_str(), 0700);
  const AssetEntry* entry = find_asset(*g->ctx->icons, "/tray.png");
  auto png = entry ? decompress(*entry) : std::nullopt;
  // A missing or damaged tray icon yields no tray and this message.
  if (!png) return {nullptr, "the tray icon is missing from the program"};
  auto built = lb::tray_create(*png, dir, items, [](const std::string& item) {
    if (g->hooks.tray_item) g->hooks.tray_item(item);
  });
  // Kept for the set_tray_* calls below.
  g->tray = built.tray;
  return built;
}

void host_show_window() {
  run_on_main(
      [] {
        if (!g->window) return;
        gtk_widget_show(g->window);
        gtk_window_present(GTK_WINDOW(g->window));
      },
      false);
}

void host_hide_window() {
  run_on_main(
      [] {
        if (g->window) gtk_widget_hide(g->window);
      },
      false);
}

platform::ShellFacility host_shell_facility() {
  platform::ShellFacility s;
  s.show_window = host_show_window;
  s.hide_window = host_hide_window;
  s.window_visible = [] {
    bool visible = false;
    // Waits for the main thread; if exit begins meanwhile, the wait gives up and the window counts
    // as hidden.
    run_on_main([&visible] { visible = g->window && gtk_widget_get_visible(g->window); }, true);
    return visible;
  };
  s.window_handle = [] {
    std::uint64_t handle = 0;
    run_on_main(
        [&handle] {
          GdkWindow* w = g->window ? gtk_widget_get_window(g->window) : nullptr;
          // Only an X11 window has an id to give; otherwise the handle stays 0.
          if (w && GDK_IS_X11_WINDOW(w)) handle = gdk_x11_window_get_xid(w);
        },
        true);
    return handle;
  };
  s.emit = emit_event;
  s.set_tray_item = [](const std::string& item, const std::string& text) {
    run_on_main([item, text] { lb::tray_set_item_text(g->tray, item, text); }, false);
  };
  s.set_tray_tooltip = [](const std::string& tooltip) {
    run_on_main([tooltip] { lb::tray_set_tooltip(g->tray, tooltip); }, false);
  };
  s.set_tray_title = [](const std::string& title) {
    run_on_main([title] { lb::tray_set_title(g->tray, title); }, false);
  };
  s.set_tray_visible = [](bool visible) {
    run_on_main([visible] { lb::tray_set_visible(g->tray, visible); }, false);
  };
  s.run_on_main = run_on_main;
  s.request_exit = host_request_exit;
  return s;
}

int host_run() {
  // Blocks until host_request_exit quits the loop; the exited hook runs after.
  gtk_main();
  if (g->hooks.exited) g->hooks.exited();
  return g->exit_code;
}

void host_request_exit(int code) {
  run_on_main(
      [code] {
        {
          std::lock_guard lock(g->exit_mu);
          // Only the first request counts: later codes are ignored, and setting exiting also
          // releases threads waiting in run_on_main.
          if (g->exiting) return;
          g->exiting = true;
          g->exit_code = code;
        }
        if (g->hooks.exit_requested) g->hooks.exit_requested(code);
        gtk_main_quit();
      },
      false);
}

// False before host_create.
bool host_restart_requested() { return g && g->restart; }

fs::path host_relaunch_executable() {
  auto installed = g && g->module_host.updater ? g->module_host.updater->relaunch_target() : std::nullopt;
  // The updater's relaunch target when it has one, else the running program's own link.
  return installed ? *installed : fs::path("/proc/self/exe");
}

}  // namespace dw::shell
