/*
 * Creates and updates a panel status icon with a menu through libayatana-appindicator. tray_create
 * writes the PNG into icon_dir, checks that it decodes, and builds a GTK menu. Each menu item gets
 * an ItemData that sends its id to on_item. It then creates the indicator from that file. The
 * returned Tray is the handle for the setters. They all do nothing on a null tray, and title,
 * tooltip and visibility also do nothing without an indicator.
 */
#include <gtk/gtk.h>
#include <libayatana-appindicator/app-indicator.h>

#include <cstdio>
#include <fstream>
#include <map>

#include "platform/linux/desktop.h"

namespace dw::platform::linux_backend {

// items maps item ids to their menu widgets. With duplicate ids the last widget wins. title keeps
// the last label set.
struct Tray {
  AppIndicator* indicator = nullptr;
  GtkWidget* menu = nullptr;
  std::map<std::string, GtkWidget*> items;
  std::function<void(const std::string&)> on_item;
  std::string title;
};

namespace {

// There is one ItemData per menu item. It is deleted by free_item when the signal handler goes
// away.
struct ItemData {
  Tray* tray;
  std::string id;
};

void on_activate(GtkMenuItem*, gpointer data) {
  auto* d = static_cast<ItemData*>(data);
  if (d->tray->on_item) d->tray->on_item(d->id);
}

void free_item(gpointer data, GClosure*) { delete static_cast<ItemData*>(data); }

}  // namespace

TrayBuild tray_create(const std::string& png, const std::string& icon_dir, const std::vector<TrayItem>& items,
                      std::function<void(const std::string&)> on_item) {
  // The indicator takes an icon name looked up in a theme path, so the
  // compiled-in picture is written out first.
  const std::string icon_file = icon_dir + "/dayweaver-tray.png";
  {
    std::ofstream out(icon_file, std::ios::binary | std::ios::trunc);
    out.write(png.data(), static_cast<std::streamsize>(png.size()));
    // Checked after the write, so a failed open and a failed write both give this message.
    if (!out) return {nullptr, "cannot write the tray icon to " + icon_file};
  }
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  // The bytes count as readable only when both the write and the close succeed.
  bool decoded = loader && gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(),
                                                   nullptr) &&
                 gdk_pixbuf_loader_close(loader, nullptr);
  if (loader) g_object_unref(loader);
  if (!decoded) return {nullptr, "the tray icon is not a readable PNG"};

  auto* tray = new Tray;
  tray->on_item = std::move(on_item);
  tray->menu = gtk_menu_new();
  for (const auto& item : items) {
    GtkWidget* w = gtk_menu_item_new_with_label(item.text.c_str());
    // A disabled item stays visible but cannot be activated.
    gtk_widget_set_sensitive(w, item.enabled);
    g_signal_connect_data(w, "activate", G_CALLBACK(on_activate), new ItemData{tray, item.id}, free_item,
                          GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu), w);
    tray->items[item.id] = w;
  }
  gtk_widget_show_all(tray->menu);

  // "dayweaver-tray" is the stem of the file written above, looked up in icon_dir.
  tray->indicator = app_indicator_new_with_path("dayweaver-main", "dayweaver-tray",
                                                APP_INDICATOR_CATEGORY_APPLICATION_STATUS, icon_dir.c_str());
  if (!tray->indicator) return {nullptr, "the tray icon could not be created"};
  app_indicator_set_title(tray->indicator, "Dayweaver");
  app_indicator_set_menu(tray->indicator, GTK_MENU(tray->menu));
  // A middle click shows the window; the indicator keeps left and right
  // clicks for its menu.
  auto show = tray->items.find("show");
  // The middle-click target is only set when an item with id "show" exists.
  if (show != tray->items.end()) app_indicator_set_secondary_activate_target(tray->indicator, show->second);
  app_indicator_set_status(tray->indicator, APP_INDICATOR_STATUS_ACTIVE);
  // The label starts at "0m" and is later replaced through tray_set_title.
  tray_set_title(tray, "0m");
  return {tray, {}};
}

void tray_set_item_text(Tray* tray, const std::string& item, const std::string& text) {
  if (!tray) return;
  auto it = tray->items.find(item);
  if (it != tray->items.end()) gtk_menu_item_set_label(GTK_MENU_ITEM(it->second), text.c_str());
}

void tray_set_title(Tray* tray, const std::string& title) {
  if (!tray || !tray->indicator) return;
  tray->title = title;
  // "00:00" is the guide text the indicator uses to size the label's space.
  app_indicator_set_label(tray->indicator, title.c_str(), "00:00");
}

void tray_set_tooltip(Tray* tray, const std::string& tooltip) {
  if (!tray || !tray->indicator) return;
  app_indicator_set_title(tray->indicator, tooltip.c_str());
}

void tray_set_visible(Tray* tray, bool visible) {
  if (!tray || !tray->indicator) return;
  // A passive item is one the panel does not show.
  app_indicator_set_status(tray->indicator, visible ? APP_INDICATOR_STATUS_ACTIVE : APP_INDICATOR_STATUS_PASSIVE);
}

}  // namespace dw::platform::linux_backend
