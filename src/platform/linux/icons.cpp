/*
 * Finds and renders a process's application icon. On first use it scans every .desktop file under
 * the XDG application folders once and caches the entries that have an Icon= key. Each cached
 * entry keeps its Exec and TryExec program base names, its window class and its file stem.
 * desktop_icon_name picks an icon name from that cache. linux_icon_for renders the name (a file
 * path or a theme name) at kIconSize into an RGBA Bitmap while holding one mutex. If that fails,
 * it tries the process name as a theme icon name.
 */
#include "platform/linux/icons.h"

#include <gtk/gtk.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "platform/linux/tracker_facilities.h"

namespace dw::platform::desktop {
namespace {

namespace fs = std::filesystem;

// The cast to unsigned char keeps bytes above 127 within the range std::tolower accepts.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Returns the text after the last slash, or the whole string when there is none: "/usr/bin/foo"
// gives "foo" and "/usr/bin/" gives "".
std::string base_name(const std::string& path) {
  auto p = path.find_last_of('/');
  return p == std::string::npos ? path : path.substr(p + 1);
}

// The program of an Exec= line: the first word that is not "env" or a
// VAR=value assignment, unquoted.
std::string exec_program(const std::string& exec) {
  // Example: `env LANG=C "/opt/app/run" %U` skips "env" and "LANG=C", strips the quotes and gives
  // /opt/app/run.
  std::istringstream in(exec);
  std::string word;
  while (in >> word) {
    if (!word.empty() && (word.front() == '"' || word.front() == '\'')) {
      char q = word.front();
      word.erase(0, 1);
      if (!word.empty() && word.back() == q) word.pop_back();
    }
    if (word == "env" || word.find('=') != std::string::npos) continue;
    return word;
  }
  return {};
}

// Holds the match keys of one desktop entry. The exec fields are base names so they compare
// directly with an executable's base name.
struct Entry {
  std::string icon;
  std::string exec_base;
  std::string try_exec_base;
  std::string wm_class;  // lower case
  std::string file_stem;  // lower case
};

// Lists the user's folder first (XDG_DATA_HOME, else ~/.local/share), then each XDG_DATA_DIRS
// folder in order, defaulting to /usr/local/share:/usr/share. Empty segments are skipped. The
// order matters because the earliest matching entry wins.
std::vector<fs::path> application_dirs() {
  std::vector<fs::path> dirs;
  const char* home_data = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (home_data && *home_data) {
    dirs.emplace_back(fs::path(home_data) / "applications");
  } else if (home && *home) {
    dirs.emplace_back(fs::path(home) / ".local/share/applications");
  }
  const char* data_dirs = std::getenv("XDG_DATA_DIRS");
  std::string list = data_dirs && *data_dirs ? data_dirs : "/usr/local/share:/usr/share";
  std::istringstream in(list);
  std::string d;
  while (std::getline(in, d, ':')) {
    if (!d.empty()) dirs.emplace_back(fs::path(d) / "applications");
  }
  return dirs;
}

std::vector<Entry> read_entries() {
  std::vector<Entry> entries;
  for (const fs::path& dir : application_dirs()) {
    std::error_code ec;
    // With the error_code overloads, a missing or unreadable folder sets ec instead of throwing,
    // and the loop skips that folder.
    fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      if (it->path().extension() != ".desktop") continue;
      std::ifstream f(it->path());
      std::string line;
      bool in_main = false;
      Entry e;
      e.file_stem = lower(it->path().stem().string());
      while (std::getline(f, line)) {
        // Only keys inside the [Desktop Entry] group count. Later groups, such as actions, carry
        // their own Exec and Icon keys, which would otherwise overwrite the main ones.
        if (!line.empty() && line.front() == '[') {
          in_main = line.rfind("[Desktop Entry]", 0) == 0;
          continue;
        }
        if (!in_main) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos) continue;
        std::string key = line.substr(0, eq);
        std::string value = line.substr(eq + 1);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        while (!value.empty() && value.front() == ' ') value.erase(0, 1);
        // A repeated key overwrites the earlier value. Localised keys such as Icon[de] do not
        // match.
        if (key == "Icon") e.icon = value;
        else if (key == "Exec") e.exec_base = base_name(exec_program(value));
        else if (key == "TryExec") e.try_exec_base = base_name(value);
        else if (key == "StartupWMClass") e.wm_class = lower(value);
      }
      // Entries without an icon cannot produce a result, so they are dropped.
      if (!e.icon.empty()) entries.push_back(std::move(e));
    }
  }
  return entries;
}

// The scan runs once per process under call_once, so concurrent first calls wait for one scan.
// Desktop files added later are not seen.
const std::vector<Entry>& entries() {
  static std::once_flag once;
  static std::vector<Entry> all;
  std::call_once(once, [] { all = read_entries(); });
  return all;
}

// Accepts only 8-bit RGB data with 3 or 4 channels. Rows are read through the rowstride because
// they may be padded. For example, with width 2, 3 channels and stride 8, pixel (1,1) starts at
// byte 8+3=11. The output is packed RGBA, with alpha 255 when the source has no alpha channel.
std::optional<Bitmap> pixbuf_to_bitmap(GdkPixbuf* pb) {
  if (!pb || gdk_pixbuf_get_bits_per_sample(pb) != 8 || gdk_pixbuf_get_colorspace(pb) != GDK_COLORSPACE_RGB) {
    return std::nullopt;
  }
  int w = gdk_pixbuf_get_width(pb), h = gdk_pixbuf_get_height(pb);
  int channels = gdk_pixbuf_get_n_channels(pb), stride = gdk_pixbuf_get_rowstride(pb);
  if (w <= 0 || h <= 0 || (channels != 3 && channels != 4)) return std::nullopt;
  const guchar* px = gdk_pixbuf_read_pixels(pb);
  Bitmap b;
  b.width = static_cast<std::uint32_t>(w);
  b.height = static_cast<std::uint32_t>(h);
  b.rgba.resize(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const guchar* s = px + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * channels;
      std::uint8_t* d = &b.rgba[(static_cast<std::size_t>(y) * w + x) * 4];
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = channels == 4 ? s[3] : 255;
    }
  }
  return b;
}

std::optional<Bitmap> render_icon(const std::string& icon) {
  GError* err = nullptr;
  GdkPixbuf* pb = nullptr;
  // A value starting with '/' is loaded as a file at the icon size. Anything else is looked up as
  // a theme icon name.
  if (!icon.empty() && icon.front() == '/') {
    pb = gdk_pixbuf_new_from_file_at_size(icon.c_str(), kIconSize, kIconSize, &err);
  } else {
    // A theme object of this thread's own: the default one belongs to the main thread.
    thread_local GtkIconTheme* theme = gtk_icon_theme_new();
    pb = gtk_icon_theme_load_icon(theme, icon.c_str(), kIconSize, GTK_ICON_LOOKUP_FORCE_SIZE, &err);
  }
  // Whether a pixbuf came back is the only thing that decides success. The error is just released.
  if (err) g_error_free(err);
  if (!pb) return std::nullopt;
  auto b = pixbuf_to_bitmap(pb);
  g_object_unref(pb);
  return b;
}

}  // namespace

// Uses the process name as the executable when exe_path is empty. An Exec or TryExec match returns
// at once. A match on file stem or window class is only remembered (the first one), so an
// executable match later in the list still wins. Executable names compare case-sensitively; the
// process name compares lower-cased.
std::optional<std::string> desktop_icon_name(const std::string& exe_path, const std::string& process_name) {
  std::string exe_base = base_name(exe_path.empty() ? process_name : exe_path);
  std::string proc = lower(process_name);
  const Entry* by_name = nullptr;
  for (const Entry& e : entries()) {
    if (!exe_base.empty() && (e.exec_base == exe_base || e.try_exec_base == exe_base)) return e.icon;
    if (!by_name && (e.file_stem == proc || (!e.wm_class.empty() && e.wm_class == proc))) by_name = &e;
  }
  if (by_name) return by_name->icon;
  return std::nullopt;
}

std::optional<Bitmap> linux_icon_for(const std::string& exe_path, const std::string& process_name) {
  static std::mutex mutex;  // gdk-pixbuf loaders and our theme objects are not shared across threads
  std::lock_guard lock(mutex);
  // Falls through to the process name when no entry matches or the entry's icon does not render.
  if (auto name = desktop_icon_name(exe_path, process_name)) {
    if (auto b = render_icon(*name)) return b;
  }
  if (!process_name.empty()) return render_icon(process_name);
  return std::nullopt;
}

void fill_icon_facility(IconFacility& f) { f.icon_for = linux_icon_for; }

}  // namespace dw::platform::desktop
