#include "url_extractor/url_extractor.h"

#include <gtest/gtest.h>

#include "url_extractor/unicode.h"

namespace dw::url_extractor {
namespace {

struct DomainCase {
  const char* input;
  std::optional<std::string> want;
};

TEST(ExtractDomain, Table) {
  const DomainCase cases[] = {
      {"https://www.Example.COM:8443/path?q=1#frag", "example.com"},
      {"https://WWW.Example.com/", "www.example.com"},  // prefix removed only in lower case
      {"github.com/user/repo", "github.com"},
      {"  news.example.org  ", "news.example.org"},
      {"http://192.168.1.10:8080/admin", "192.168.1.10"},
      {"localhost:3000", "localhost"},
      {"http://LOCALHOST/x", "localhost"},
      {"http://[::1]:8080/", std::nullopt},
      {"http://[::ffff:10.0.0.1]:80/", "[::ffff:10.0.0.1]"},
      {"file:///home/me/a.html", std::nullopt},
      {"FILE://server/share.txt", std::nullopt},  // no dot
      {"FILE://server.lan/share.txt", "server.lan"},
      {"some.thing", "some.thing"},
      {"how to use foo.bar", std::nullopt},  // a search being typed: white space
      {"what is c++ vs.", std::nullopt},
      {"a..b.com", std::nullopt},
      {"ex!ample.com", std::nullopt},
      {"www.", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"intranet", std::nullopt},
      {"https://bücher.DE/", "bücher.de"},
      {"https://例子.测试/path", "例子.测试"},
      {"https://my_host.example.com", "my_host.example.com"},
      {"?q=a.b", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extract_domain(c.input), c.want) << c.input;
  }
}

TEST(ExtractPageTitle, Table) {
  const std::pair<const char*, const char*> cases[] = {
      {"Inbox (3) - Google Chrome", "Inbox (3)"},
      {"  Docs   - Microsoft Edge", "Docs"},
      {"Home \xE2\x80\x94 Mozilla Firefox", "Home"},
      {"Home - Mozilla Firefox", "Home"},
      {"Search - Chromium", "Search"},
      {" - Google Chrome", ""},
      {"- Google Chrome", "- Google Chrome"},  // no blank before the dash: not the suffix
      {"  plain title  ", "plain title"},
      {"Report - google chrome", "Report - google chrome"},
      {"", ""},
  };
  for (const auto& [in, want] : cases) {
    EXPECT_EQ(extract_page_title(in), want) << in;
  }
}

TEST(BrowserProcess, WindowsAndLinuxNames) {
  for (const char* name : {"chrome.exe", "MSEDGE.EXE", "Google Chrome", "firefox-esr", "chromium", "google-chrome",
                           "Safari"}) {
    EXPECT_TRUE(is_browser_process(name)) << name;
  }
  for (const char* name : {"code", "chrome_crashpad_handler", "firefox.exe.bak", "explorer.exe"}) {
    EXPECT_FALSE(is_browser_process(name)) << name;
  }
}

TEST(BrowserUrl, EmptyOrMissingReaderGivesNothing) {
  platform::WindowSample w;
  platform::AddressFacility none;
  EXPECT_EQ(get_browser_url(none, w), std::nullopt);
  platform::AddressFacility empty{[](const platform::WindowSample&) { return std::optional<std::string>(""); }};
  EXPECT_EQ(get_browser_url(empty, w), std::nullopt);
  platform::AddressFacility some{[](const platform::WindowSample&) { return std::optional<std::string>("x.org"); }};
  EXPECT_EQ(get_browser_url(some, w), "x.org");
}

TEST(UnicodeText, LowerAndTrim) {
  EXPECT_EQ(text::to_lower("ÄÖÜ Straße İ"), "äöü straße i\xCC\x87");
  EXPECT_EQ(text::trim("\xE3\x80\x80 hi\t\n"), "hi");  // ideographic space
  EXPECT_EQ(text::trim(" \t "), "");
}

}  // namespace
}  // namespace dw::url_extractor
