#include "records/core.h"

#include "records/reader.h"

namespace dw {
namespace {

using R = FieldUse;

const FieldReader<TrayLabels> kTrayLabelFields[] = {
    {"focusLabel", R::required, [](TrayLabels& t, const Json& v) { return assign(t.focus_label, read_text(v)); }},
    {"focusRemaining", R::required, [](TrayLabels& t, const Json& v) { return assign(t.focus_remaining, read_text(v)); }},
    {"startFocus", R::required, [](TrayLabels& t, const Json& v) { return assign(t.start_focus, read_text(v)); }},
    {"notLoggedIn", R::required, [](TrayLabels& t, const Json& v) { return assign(t.not_logged_in, read_text(v)); }},
    {"showWindow", R::required, [](TrayLabels& t, const Json& v) { return assign(t.show_window, read_text(v)); }},
    {"quit", R::required, [](TrayLabels& t, const Json& v) { return assign(t.quit, read_text(v)); }},
};

}  // namespace

Result<TrayLabels> read_tray_labels(const Json& v) {
  return read_record<TrayLabels>(v, "TrayLabels", kTrayLabelFields, TrayLabels{});
}

Json to_json(const PermissionStatus& p) {
  Json j = Json::object();
  j["accessibility"] = p.accessibility;
  j["screen_recording"] = p.screen_recording;
  j["auto_start"] = p.auto_start;
  j["platform"] = p.platform;
  j["message"] = p.message;
  if (p.address_reading) j["address_reading"] = *p.address_reading;
  if (p.notifications) j["notifications"] = *p.notifications;
  if (p.reason) j["reason"] = *p.reason;
  return j;
}

}  // namespace dw
