// Turns a WeChat QR-code sign-in page into its QR-code picture as a data URL.
//
// The address comes from outside, so every request, each redirect hop and the
// image address found in the page must be https on WeChat's sign-in host; no
// other host is ever contacted.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/result.h"

namespace dw {

// The one host the resolver talks to.
inline constexpr std::string_view kQrcodeHost = "open.weixin.qq.com";

struct HttpRequest {
  std::string url;
  std::optional<std::string> referer;
};

// One request's answer; redirects are not followed by the transport.
struct HttpResponse {
  long status = 0;
  std::string redirect_url;  // the absolute target of a redirect answer, else empty
  std::optional<std::string> content_type;
  std::string body;
  std::optional<std::string> body_error;  // the body could not be read whole
};

// Sends one GET; the error is the transport's text (no connection, bad address...).
using HttpFetch = std::function<Result<HttpResponse>(const HttpRequest&)>;

// libcurl transport: https only, no redirects followed, no cookies.
Result<HttpResponse> curl_http_get(const HttpRequest& request);

// The text from the first "/connect/qrcode/" up to the first double quote
// after it, else the first single quote, else the end of the text.
std::optional<std::string> extract_qrcode_path(std::string_view html);

// The image address: absolute paths as they are, "//" paths with "https:",
// anything else resolved against the page address.
Result<std::string> absolutize_qrcode_url(std::string_view page_url, std::string_view path);

// The whole resolution: page, path, image, "data:{type};base64,{bytes}".
Result<std::string> resolve_qrcode_image(std::string_view authorize_url, const HttpFetch& fetch);

}  // namespace dw
