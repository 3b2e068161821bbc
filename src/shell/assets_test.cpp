/*
 * Tests how the application's scheme is answered, against small tables built in memory and against
 * the tables compiled into the program. pack compresses each text into a brotli stream, Fixture
 * lays the streams out as AssetTable entries that point into its own storage, and counting hands
 * out predictable nonces so a completed policy and page can be compared exactly. The last three
 * tests run on build_context; the two that need the real front end skip themselves when index.html
 * lacks the root element.
 */
#include "shell/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "shell/context.h"

namespace dw::shell {
namespace {

// Compresses at quality 5 into a buffer sized to the encoder's worst-case bound plus slack; n goes
// in as the buffer's capacity and comes back as the number of bytes written.
std::string pack(const std::string& text) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t n = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &n,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  // Trims the buffer to the length the encoder reported.
  out.resize(n);
  return out;
}

// A small table built the way the generator builds the real one.
struct Fixture {
  // A deque and not a vector: push_back on a deque never relocates the strings already stored, so
  // the data pointers that entries keep stay valid while later files are added.
  std::deque<std::string> blobs;
  std::vector<AssetEntry> entries;
  AssetTable table;
  using Files = std::vector<std::pair<const char*, std::string>>;
  // Entries keep the order given, and lookup is a binary search, so callers list files sorted by
  // path in byte order, as every table below does.
  explicit Fixture(Files files, const char* damaged = nullptr) {
    for (auto& [path, text] : files) {
      // The file named by damaged gets bytes that decompress rejects instead of its packed text;
      // with no damaged path given, no file matches.
      blobs.push_back(path == std::string_view(damaged ? damaged : "") ? std::string("\x1b\xff garbage") : pack(text));
      entries.push_back({path, reinterpret_cast<const unsigned char*>(blobs.back().data()), blobs.back().size()});
    }
    // The table points into entries, so it is set only after the last push_back, once the vector
    // can no longer reallocate.
    table = {entries.data(), entries.size()};
  }
};

// The page carries only the style placeholder, so one nonce is drawn and only style-src gains it.
const char* kPage = "<style nonce=\"__DW_STYLE_NONCE__\">b{}</style><script src=/a.js></script>";
// The digest 'sha256-AAAA' stands in for the injected script's and is appended to script-src when
// the policy is completed.
const CspInputs kCsp{"default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:",
                     {"'sha256-AAAA'"}};

// Each call yields start, start+1, and so on; every call of counting makes its own counter, so
// tests that start at 42 or 9 can predict the nonce in both header and page.
NonceSource counting(std::uint64_t start) {
  return [n = start]() mutable { return n++; };
}

TEST(AssetServing, FallbackChainAndContentTypes) {
  Fixture f(Fixture::Files{{"/about.html", "<p>about</p>"},
             {"/assets/app-1a2b.js", "export const x = 1;\n"},
             {"/docs/index.html", "<p>docs</p>"},
             {"/fonts/a.woff2", std::string("wOF2\0\x01", 6)},
             {"/index.html", "<p>page</p>"},
             {"/logo.png", "\x89PNG"}});
  struct Case {
    const char* request;
    const char* body;
    const char* mime;
  } cases[] = {
      {"/", "<p>page</p>", "text/html"},
      {"", "<p>page</p>", "text/html"},
      {"/index.html", "<p>page</p>", "text/html"},
      {"/settings", "<p>page</p>", "text/html"},
      {"/settings/", "<p>page</p>", "text/html"},
      {"/about", "<p>about</p>", "text/html"},
      {"/docs/", "<p>docs</p>", "text/html"},
      {"/assets/app-1a2b.js", "export const x = 1;\n", "text/javascript"},
      {"/assets/app%2D1a2b.js", "export const x = 1;\n", "text/javascript"},
      {"/logo.png", "\x89PNG", "image/png"},
      {"/fonts/a.woff2", "wOF2", "font/woff2"},
      // Only the table is ever reached: a climbing path is just an unknown route.
      {"/../../etc/passwd", "<p>page</p>", "text/html"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    // Every request gets a fresh counter starting at 1.
    auto r = serve_asset(f.table, c.request, kCsp, counting(1));
    EXPECT_EQ(r.status, 200);
    // Only the first strlen(c.body) bytes are compared: for the font, strlen stops at the NUL, so
    // "wOF2\0\x01" is checked as its first 4 bytes.
    EXPECT_EQ(r.body.substr(0, std::strlen(c.body)), c.body);
    EXPECT_EQ(r.mime, c.mime);
    // Exactly the HTML answers carry a policy.
    EXPECT_EQ(r.csp.has_value(), r.mime == "text/html");
  }
}

// The damaged /main.js fails to decompress, is treated as missing, and the request falls back to
// index.html.
TEST(AssetServing, DamagedEntryCountsAsMissingAndNoPageIsNotFound) {
  Fixture f(Fixture::Files{{"/index.html", "<p>page</p>"}, {"/main.js", "x"}}, "/main.js");
  auto r = serve_asset(f.table, "/main.js", kCsp, counting(1));
  EXPECT_EQ(r.body, "<p>page</p>");

  // With no index.html, the fallback chain ends with nothing and the answer is 404.
  Fixture empty(Fixture::Files{{"/main.js", "x"}});
  EXPECT_EQ(serve_asset(empty.table, "/nothing", kCsp, counting(1)).status, 404);
}

TEST(AssetServing, PolicyCompletedPerHtmlResponse) {
  Fixture f(Fixture::Files{{"/index.html", kPage}});
  auto r = serve_asset(f.table, "/", kCsp, counting(42));
  ASSERT_TRUE(r.csp);
  // The digest goes to the end of script-src and 'nonce-42', the first value of counting(42), to
  // the end of style-src; the other directives stay as stored.
  EXPECT_EQ(*r.csp,
            "default-src 'self'; script-src 'self' 'sha256-AAAA'; style-src 'self' 'unsafe-inline' 'nonce-42'; "
            "img-src 'self' data:");
  // The placeholder becomes the bare number, without the nonce- prefix the policy uses.
  EXPECT_EQ(r.body, "<style nonce=\"42\">b{}</style><script src=/a.js></script>");
}

TEST(AssetServing, EachLoadGetsFreshNonces) {
  Fixture f(Fixture::Files{{"/index.html", std::string(kPage) + "<script nonce=\"__DW_SCRIPT_NONCE__\"></script>"}});
  auto nonces = random_nonces();
  auto a = serve_asset(f.table, "/", kCsp, nonces);
  auto b = serve_asset(f.table, "/", kCsp, nonces);
  EXPECT_NE(*a.csp, *b.csp);
  EXPECT_NE(a.body, b.body);
  // Both placeholders are replaced, so no trace of either remains in the page.
  EXPECT_EQ(a.body.find("__DW_"), std::string::npos);
  // The page's script placeholder makes script-src gain a nonce, which the test expects right
  // after 'self'.
  EXPECT_NE(a.csp->find("script-src 'self' 'nonce-"), std::string::npos);
}

TEST(AssetServing, PolicyGainsSelfWhenADirectiveLacksIt) {
  std::string page = "<style nonce=\"__DW_STYLE_NONCE__\"></style>";
  EXPECT_EQ(complete_csp({"default-src 'none'; style-src 'unsafe-inline'", {}}, page, counting(7)),
            "default-src 'none'; style-src 'self' 'unsafe-inline' 'nonce-7'");
  std::string plain = "<p></p>";
  // A page without placeholders leaves the policy exactly as stored.
  EXPECT_EQ(complete_csp({"default-src 'self'", {}}, plain, counting(7)), "default-src 'self'");
}

TEST(EmbeddedAssets, ServesThePageUnderTheConfiguredPolicy) {
  Context ctx = build_context();
  auto r = serve_asset(*ctx.assets, "/", ctx.csp, random_nonces());
  ASSERT_EQ(r.status, 200);
  EXPECT_NE(r.body.find("<html"), std::string::npos);
  // rfind from position 0 is a starts-with test: the configured policy, then the bridge script's
  // digest in script-src.
  EXPECT_EQ(r.csp->rfind("default-src 'self'; script-src 'self' 'sha256-", 0), 0u) << *r.csp;
  EXPECT_NE(find_asset(*ctx.icons, "/tray.png"), nullptr);
  EXPECT_NE(find_asset(*ctx.icons, "/icon.png"), nullptr);
}

// The front end's build output, not the stand-in page a build without it embeds.
bool front_end_embedded(const AssetTable& table) {
  // True only when index.html is present, decompresses, and contains the root element.
  auto page = find_asset(table, "/index.html");
  auto text = page ? decompress(*page) : std::nullopt;
  return text && text->find("id=\"root\"") != std::string::npos;
}

TEST(EmbeddedAssets, ShipsTheDisplayFacesTheStyleDeclares) {
  Context ctx = build_context();
  if (!front_end_embedded(*ctx.assets)) GTEST_SKIP() << "built without the front end";
  for (const char* path : {"/fonts/CormorantGaramond-Regular.woff2", "/fonts/CormorantGaramond-Italic.woff2"}) {
    SCOPED_TRACE(path);
    auto r = serve_asset(*ctx.assets, path, ctx.csp, random_nonces());
    EXPECT_EQ(r.mime, "font/woff2");
    // The first four bytes are the woff2 signature, so the font arrived decompressed and whole.
    EXPECT_EQ(r.body.substr(0, 4), "wOF2");
  }
  // The faces are declared by the page's own style element, which the policy admits by its nonce.
  auto page = serve_asset(*ctx.assets, "/", ctx.csp, counting(9));
  // counting(9) makes the style element's nonce 9, which the policy must also name.
  EXPECT_NE(page.body.find("<style nonce=\"9\">"), std::string::npos);
  EXPECT_NE(page.body.find("url(/fonts/CormorantGaramond-Italic.woff2)"), std::string::npos);
  EXPECT_NE(page.csp->find("'nonce-9'"), std::string::npos) << *page.csp;
}

TEST(EmbeddedAssets, StayWithinTheirStoredSize) {
  Context ctx = build_context();
  if (!front_end_embedded(*ctx.assets)) GTEST_SKIP() << "built without the front end";
  std::size_t stored = 0;
  for (std::size_t i = 0; i < ctx.assets->count; ++i) stored += ctx.assets->entries[i].size;
  // Sums the compressed stream sizes, not the decompressed texts, and keeps them under a fixed
  // ceiling.
  EXPECT_LE(stored, 1'460'603u);
}

}  // namespace
}  // namespace dw::shell
