#include "app_config.h"

#include <string>

#ifndef DAYWEAVER_WEB_SERVICE_URL
#define DAYWEAVER_WEB_SERVICE_URL "http://127.0.0.1:18760"
#endif
// Release settings, chosen when the program is built: the version, where the
// update manifest is published and the public half of the key that signs the
// releases (without one, the placeholder of app_config.h).
#ifndef DAYWEAVER_APP_VERSION
#define DAYWEAVER_APP_VERSION "0.1.72"
#endif
#ifndef DAYWEAVER_UPDATE_ENDPOINT
#define DAYWEAVER_UPDATE_ENDPOINT ""
#endif
#ifndef DAYWEAVER_UPDATE_PUBKEY
#define DAYWEAVER_UPDATE_PUBKEY dw::config::kPlaceholderUpdateKey
#endif

#include <cstdio>

namespace dw::config {
namespace {

// Hosts of the product; the web-service address itself is a configure-time
// setting so that a development build talks to the local stand-in service.
constexpr const char* kProductDomain = "dayweaver.app";
constexpr const char* kFaviconServiceA = "https://www.google.com";
constexpr const char* kFaviconServiceB = "https://icons.duckduckgo.com";
constexpr const char* kStaticHost = "https://*.dayweaver-static.app";

// The scheme, host and port of an address; the text itself when it has no path.
std::string origin_of(const std::string& url) {
  auto scheme_end = url.find("://");
  if (scheme_end == std::string::npos) return url;
  auto path = url.find('/', scheme_end + 3);
  return path == std::string::npos ? url : url.substr(0, path);
}

std::string regex_escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (std::string_view(".^$|()[]{}*+?\\/").find(c) != std::string_view::npos) out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

std::string app_origin() { return std::string(kAppScheme) + "://" + kAppHost; }

AppConfig app_config() {
  AppConfig c;
  c.identity = Identity{"Dayweaver", DAYWEAVER_APP_VERSION, 0, 0, 0, "com.dayweaver.desktop", "时间追踪与效率管理应用", "dayweaver"};
  std::sscanf(DAYWEAVER_APP_VERSION, "%d.%d.%d", &c.identity.version_major, &c.identity.version_minor,
              &c.identity.version_patch);

  WindowConfig& w = c.window;
  w.label = "main";
  w.url = "index.html";
  w.title = c.identity.product_name;
  w.width = 1280;
  w.height = 800;
  w.min_width = 1024;
  w.min_height = 600;

  c.web_service_url = DAYWEAVER_WEB_SERVICE_URL;
  const std::string service = origin_of(c.web_service_url);
  const std::string domain = kProductDomain;
  c.csp = "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
          "img-src 'self' asset: http://asset.localhost https://asset.localhost data: " +
          std::string(kFaviconServiceA) + " " + kFaviconServiceB + " " + kStaticHost + " " + service +
          "; connect-src 'self' " + service + " https://*." + domain + "; font-src 'self' data:";

  c.asset_scope = {"$APPDATA/**", "$RESOURCE/**"};

  // https on the product domain or one lower-case label below it, http on
  // localhost; plus the configured web service, whose pages the about tab opens.
  std::string pattern = "^(https://([a-z0-9-]+\\.)?" + regex_escape(domain) + "(/.*)?|http://localhost(:[0-9]+)?(/.*)?";
  if (!service.empty() && service.rfind("http://localhost", 0) != 0) pattern += "|" + regex_escape(service) + "(/.*)?";
  pattern += ")$";
  c.shell_open_pattern = pattern;

  // Without an address of its own, a build asks the web service it talks to,
  // which publishes the releases it was given (the local stand-in included).
  const std::string endpoint = DAYWEAVER_UPDATE_ENDPOINT;
  c.updater.endpoints = {endpoint.empty() ? c.web_service_url + "/latest.json" : endpoint};
  c.updater.pubkey = DAYWEAVER_UPDATE_PUBKEY;
  c.updater.dialog = false;
  return c;
}

}  // namespace dw::config
