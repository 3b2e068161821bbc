/*
 * Checks the resolver against a scripted FakeWeb transport: path extraction, address joining, data
 * URL building, redirect following, host refusal and the exact failure texts. Each case builds its
 * own FakeWeb and maps addresses to canned HttpResponse values. It then runs resolve_qrcode_image
 * through that fake's fetch and inspects both the result and the list of requests sent. Only the
 * last test calls the real libcurl transport, with addresses whose scheme it must refuse.
 */
#include "lib/qr_resolver.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace dw {
namespace {

constexpr const char* kPage = "https://open.weixin.qq.com/connect/qrconnect?appid=x";

// A scripted transport: answers by address and records every request.
struct FakeWeb {
  std::map<std::string, HttpResponse> pages;
  std::vector<HttpRequest> sent;
  // The returned function captures this, so the FakeWeb must outlive every call. An unknown
  // address is recorded first and then fails with a host-resolution text.
  HttpFetch fetch() {
    return [this](const HttpRequest& r) -> Result<HttpResponse> {
      sent.push_back(r);
      auto it = pages.find(r.url);
      if (it == pages.end()) return err("Couldn't resolve host name");
      return it->second;
    };
  }
  static HttpResponse ok(std::string body, std::optional<std::string> type = std::nullopt) {
    HttpResponse r;
    r.status = 200;
    r.body = std::move(body);
    r.content_type = std::move(type);
    return r;
  }
  static HttpResponse redirect(std::string to) {
    HttpResponse r;
    r.status = 302;
    r.redirect_url = std::move(to);
    return r;
  }
  static HttpResponse status(long code) {
    HttpResponse r;
    r.status = code;
    return r;
  }
};

TEST(QrResolver, ExtractsThePathUpToItsQuote) {
  struct Case {
    const char* html;
    std::optional<std::string> want;
  };
  // The third case shows the path running to the first double quote even when a single quote
  // closes src earlier; the last shows that only the exact marker counts.
  const Case cases[] = {
      {R"(<img class="qrcode" src="/connect/qrcode/abc123"/>)", "/connect/qrcode/abc123"},
      {"<img src='/connect/qrcode/abc123'>", "/connect/qrcode/abc123"},
      {R"(<img src='/connect/qrcode/abc' alt='x'> <p class="y">)", "/connect/qrcode/abc' alt='x'> <p class="},
      {"text /connect/qrcode/tail", "/connect/qrcode/tail"},
      {"<img src='/connect/qr/abc'>", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(extract_qrcode_path(c.html), c.want) << c.html;
}

TEST(QrResolver, AbsolutisesAgainstThePage) {
  struct Case {
    const char* page;
    const char* path;
    const char* want;
  };
  // Covers trimmed whitespace, "//" gaining https:, and an absolute off-host address returned
  // unchecked. It also covers escaping: spaces and angle brackets in the path become %20, %3E and
  // %3C while single quotes stay; after '?' quotes become %27 and a backtick after '#' becomes
  // %60, with %41 kept.
  const Case cases[] = {
      {kPage, "/connect/qrcode/abc", "https://open.weixin.qq.com/connect/qrcode/abc"},
      {kPage, "  /connect/qrcode/abc\n", "https://open.weixin.qq.com/connect/qrcode/abc"},
      {"http://open.weixin.qq.com/a/b", "//open.weixin.qq.com/connect/qrcode/x", "https://open.weixin.qq.com/connect/qrcode/x"},
      {kPage, "https://elsewhere.example/connect/qrcode/x", "https://elsewhere.example/connect/qrcode/x"},
      {"https://open.weixin.qq.com/a/b/c", "../connect/qrcode/x", "https://open.weixin.qq.com/a/connect/qrcode/x"},
      {kPage, "/connect/qrcode/abc' alt='x'> <p class=",
       "https://open.weixin.qq.com/connect/qrcode/abc'%20alt='x'%3E%20%3Cp%20class="},
      {kPage, "/connect/qrcode/\xC3\xA9%41?x='1'#`", "https://open.weixin.qq.com/connect/qrcode/%C3%A9%41?x=%271%27#%60"},
  };
  for (const auto& c : cases) {
    auto r = absolutize_qrcode_url(c.page, c.path);
    ASSERT_TRUE(r.ok()) << c.path << ": " << r.error();
    EXPECT_EQ(*r, c.want) << c.path;
  }
  // A base that libcurl cannot parse gives the joining error prefix.
  auto bad = absolutize_qrcode_url("not a url", "/connect/qrcode/x");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().rfind("拼接二维码 URL 失败: ", 0), 0u) << bad.error();
}

TEST(QrResolver, ResolvesThePictureAsADataUrl) {
  const std::string image = "https://open.weixin.qq.com/connect/qrcode/abc";
  struct Case {
    const char* name;
    std::optional<std::string> type;
    std::string bytes;
    const char* want;
  };
  // An empty Content-Type is printable and kept, giving "data:;base64,", while a missing or
  // non-ASCII one becomes image/png; parameters stay in the type.
  const Case cases[] = {
      {"jpeg", "image/jpeg", "abcd", "data:image/jpeg;base64,YWJjZA=="},
      {"no header", std::nullopt, "abc", "data:image/png;base64,YWJj"},
      {"empty header", "", "abc", "data:;base64,YWJj"},
      {"parameters kept", "image/png; charset=x", "", "data:image/png; charset=x;base64,"},
      {"non-ASCII header", "image/p\xC3\xA9ng", "a", "data:image/png;base64,YQ=="},
  };
  for (const auto& c : cases) {
    FakeWeb web;
    web.pages[kPage] = FakeWeb::ok(R"(<div><img src="/connect/qrcode/abc"></div>)");
    web.pages[image] = FakeWeb::ok(c.bytes, c.type);
    auto r = resolve_qrcode_image(kPage, web.fetch());
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error();
    EXPECT_EQ(*r, c.want) << c.name;
  }
}

TEST(QrResolver, FollowsRedirectsOnTheSignInHostOnly) {
  const std::string hop1 = "https://open.weixin.qq.com/hop1";
  const std::string hop2 = "https://open.weixin.qq.com/hop2";
  FakeWeb web;
  web.pages[kPage] = FakeWeb::redirect(hop1);
  web.pages[hop1] = FakeWeb::redirect(hop2);
  web.pages[hop2] = FakeWeb::ok("<img src='/connect/qrcode/q'>");
  web.pages["https://open.weixin.qq.com/connect/qrcode/q"] = FakeWeb::ok("x", "image/png");
  auto r = resolve_qrcode_image(kPage, web.fetch());
  ASSERT_TRUE(r.ok()) << r.error();
  // Three page requests (start, hop1, hop2) plus the image request are expected. The image is sent
  // with the final page address as Referer, and the first page request with none.
  ASSERT_EQ(web.sent.size(), 4u);
  EXPECT_EQ(web.sent.back().referer, hop2);
  EXPECT_FALSE(web.sent.front().referer);

  FakeWeb loop;
  // Twelve pages r0..r11 all redirect; the resolver stops with an error after 11 requests, r0 to
  // r10, without asking for r11.
  for (int i = 0; i <= 11; ++i)
    loop.pages["https://open.weixin.qq.com/r" + std::to_string(i)] =
        FakeWeb::redirect("https://open.weixin.qq.com/r" + std::to_string(i + 1));
  auto too_many = resolve_qrcode_image("https://open.weixin.qq.com/r0", loop.fetch());
  ASSERT_FALSE(too_many.ok());
  EXPECT_EQ(too_many.error().rfind("获取二维码页面失败: ", 0), 0u) << too_many.error();
  EXPECT_EQ(loop.sent.size(), 11u);
}

TEST(QrResolver, RefusesAddressesOffTheSignInHost) {
  struct Case {
    const char* name;
    std::string url;
    std::string page_body;    // the answer at kPage, when the page is reached
    std::string redirect_to;  // when set, kPage redirects here
    const char* prefix;
  };
  const Case cases[] = {
      {"plain http", "http://open.weixin.qq.com/connect/qrconnect", "", "", "获取二维码页面失败: "},
      {"other host", "https://evil.example/connect/qrconnect", "", "", "获取二维码页面失败: "},
      {"look-alike host", "https://open.weixin.qq.com.evil.example/x", "", "", "获取二维码页面失败: "},
      {"user info", "https://open.weixin.qq.com@evil.example/x", "", "", "获取二维码页面失败: "},
      {"other port", "https://open.weixin.qq.com:8443/x", "", "", "获取二维码页面失败: "},
      {"file scheme", "file:///etc/passwd", "", "", "获取二维码页面失败: "},
      {"redirect away", kPage, "", "https://evil.example/", "获取二维码页面失败: "},
      {"redirect to http", kPage, "", "http://open.weixin.qq.com/x", "获取二维码页面失败: "},
      {"image elsewhere", kPage, R"(<img src="https://evil.example/connect/qrcode/x">)", "", "获取二维码图片失败: "},
      {"image over http", kPage, R"(<img src="http://open.weixin.qq.com/connect/qrcode/x">)", "", "获取二维码图片失败: "},
  };
  for (const auto& c : cases) {
    FakeWeb web;
    web.pages[kPage] = c.redirect_to.empty() ? FakeWeb::ok(c.page_body) : FakeWeb::redirect(c.redirect_to);
    auto r = resolve_qrcode_image(c.url, web.fetch());
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().rfind(c.prefix, 0), 0u) << c.name << ": " << r.error();
    // No request may leave the sign-in host's https prefix; for refused start addresses the list
    // stays empty.
    for (const auto& sent : web.sent)
      EXPECT_EQ(sent.url.rfind("https://open.weixin.qq.com/", 0), 0u) << c.name << ": " << sent.url;
  }
}

TEST(QrResolver, FailureTexts) {
  const std::string image = "https://open.weixin.qq.com/connect/qrcode/abc";
  const std::string page_html = R"(<img src="/connect/qrcode/abc">)";
  // A 200 answer with body_error set: the resolver must report the read failure despite the
  // success status.
  HttpResponse unreadable = FakeWeb::ok("");
  unreadable.body_error = "Transferred a partial file";
  struct Case {
    const char* name;
    std::optional<HttpResponse> page;
    std::optional<HttpResponse> picture;
    const char* want;  // the whole text, or its prefix when it ends in ": "
  };
  const Case cases[] = {
      {"page unreachable", std::nullopt, std::nullopt, "获取二维码页面失败: Couldn't resolve host name"},
      {"page 404", FakeWeb::status(404), std::nullopt, "二维码页面响应异常: "},
      {"page 599", FakeWeb::status(599), std::nullopt, "二维码页面响应异常: "},
      {"page unreadable", unreadable, std::nullopt, "读取二维码页面失败: Transferred a partial file"},
      {"no path", FakeWeb::ok("<html></html>"), std::nullopt, "qrcode_url_not_found"},
      {"image unreachable", FakeWeb::ok(page_html), std::nullopt, "获取二维码图片失败: Couldn't resolve host name"},
      {"image 500", FakeWeb::ok(page_html), FakeWeb::status(500), "二维码图片响应异常: "},
      {"image unreadable", FakeWeb::ok(page_html), unreadable, "读取二维码图片失败: Transferred a partial file"},
  };
  for (const auto& c : cases) {
    FakeWeb web;
    // A missing page or picture leaves its address unmapped, so the fake answers with its
    // resolution error.
    if (c.page) web.pages[kPage] = *c.page;
    if (c.picture) web.pages[image] = *c.picture;
    auto r = resolve_qrcode_image(kPage, web.fetch());
    ASSERT_FALSE(r.ok()) << c.name;
    const std::string want = c.want;
    if (want.ends_with(": "))
      EXPECT_EQ(r.error().rfind(want, 0), 0u) << c.name << ": " << r.error();
    else
      EXPECT_EQ(r.error(), want) << c.name;
  }

  FakeWeb blank;
  auto r = resolve_qrcode_image("   ", blank.fetch());
  EXPECT_EQ(r.error(), "authorize_url_empty");
  // A blank address is refused before the transport is called.
  EXPECT_TRUE(blank.sent.empty());
}

}  // namespace
}  // namespace dw

namespace dw {
namespace {

// The real transport refuses every scheme but https before connecting.
TEST(QrTransport, RefusesOtherSchemes) {
  // The error must contain "protocol", the word in libcurl's refusal of a scheme it is not allowed
  // to use.
  for (const char* url : {"http://127.0.0.1:9/", "file:///etc/hostname", "ftp://127.0.0.1:9/"}) {
    auto r = curl_http_get(HttpRequest{url, std::nullopt});
    ASSERT_FALSE(r.ok()) << url;
    EXPECT_NE(r.error().find("protocol"), std::string::npos) << url << ": " << r.error();
  }
}

}  // namespace
}  // namespace dw
