#include "service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <algorithm>
#include <functional>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/json.h"
#include "core/process_memory.h"

namespace dws {
namespace {

using dw::Json;
using dw::process_memory::reset_peak;
using dw::process_memory::status_mb;

// A service on a free loopback port over a fresh data folder, with a clock
// the test moves and an outbox that catches the e-mail codes.
class ServiceTest : public ::testing::Test {
 protected:
  // Builds the service, binds it and starts serving on a background thread; every helper below
  // depends on port_ and client_, which are set here.
  void SetUp() override {
    // The process id plus a counter shared by all fixtures keeps folders apart, both across test
    // processes running at once and across tests in one process.
    dir_ = std::filesystem::temp_directory_path() /
           ("dws-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    // Clears anything an earlier run left under the same name, so each test starts with no
    // database, log or avatars.
    std::filesystem::remove_all(dir_);
    ServiceConfig config;
    config.data_dir = dir_;
    config.allowed_origins = {"dayweaver://localhost"};
    // The minimal cost keeps password hashing quick, since many tests register and sign in several
    // times.
    config.hash_cost = minimal_hash_cost();
    config.operator_contact = "ops+<desk>@example.org";
    // Server threads read the clock while the test thread moves it, hence the atomic load; every
    // time-dependent check here moves now_ instead of sleeping.
    config.now = [this] { return now_.load(); };
    // A later code for the same address and purpose overwrites the earlier one, so code_for
    // returns the latest; the mutex is there because the server thread writes while the test
    // thread reads.
    config.deliver_code = [this](const std::string& email, const std::string& purpose, const std::string& code) {
      std::lock_guard lock(outbox_mu_);
      outbox_[email + "/" + purpose] = code;
    };
    auto made = make_service(std::move(config));
    ASSERT_TRUE(made.ok()) << made.error();
    service_ = std::move(made).value();
    // Port 0 lets the system pick a free port, so parallel test runs do not collide; client_ and
    // the raw sockets connect to the port returned here.
    auto port = bind_service(*service_, 0);
    ASSERT_TRUE(port.ok()) << port.error();
    port_ = *port;
    // serve blocks until stop_service is called, so it runs on its own thread, which TearDown
    // joins.
    thread_ = std::thread([this] { serve(*service_); });
    client_ = std::make_unique<httplib::Client>("127.0.0.1", port_);
    // A 20 MiB upload takes seconds to parse and store in a sanitizer build
    // on a busy machine; the client's default five seconds are not a limit
    // of the service.
    client_->set_read_timeout(120, 0);
    client_->set_write_timeout(120, 0);
  }

  // The order matters: stop_service makes serve return, the join waits for it, and only then is
  // the Service destroyed and its folder deleted. No handler can then run against a destroyed
  // service or a removed database. The null check covers a SetUp that failed before the service
  // existed.
  void TearDown() override {
    if (service_) stop_service(*service_);
    if (thread_.joinable()) thread_.join();
    service_.reset();
    std::filesystem::remove_all(dir_);
  }

  // One reply as the tests see it: status 0 means no answer arrived, and a body that is not JSON
  // leaves body null.
  struct Answer {
    int status = 0;
    Json body;
    httplib::Headers headers;
  };

  // Sends one request through client_. A non-empty token becomes a Bearer header, and Content-Type
  // is set only when there is a body, so body-less calls reach the service with no body at all.
  Answer call(const std::string& method, const std::string& path, const std::string& body = "",
              const std::string& token = "", httplib::Headers headers = {}) {
    if (!token.empty()) headers.emplace("Authorization", "Bearer " + token);
    httplib::Request req;
    req.method = method;
    req.path = path;
    req.headers = headers;
    req.body = body;
    if (!body.empty()) req.set_header("Content-Type", "application/json");
    auto res = client_->send(req);
    Answer a;
    // A failed send, for example a connection closed mid-request, returns the empty Answer; its
    // status 0 then fails whatever status the test expects.
    if (!res) return a;
    a.status = res->status;
    a.headers = res->headers;
    auto parsed = dw::parse_json(res->body);
    if (parsed.ok()) a.body = *parsed;
    return a;
  }

  // Serialises the JSON compactly, so body sizes in the limit tests are exactly the length of
  // to_compact's output.
  Answer post(const std::string& path, const Json& body, const std::string& token = "") {
    return call("POST", path, dw::to_compact(body), token);
  }

  // Gives an empty string when nothing was delivered for that address and purpose.
  std::string code_for(const std::string& email, const std::string& purpose) {
    std::lock_guard lock(outbox_mu_);
    auto it = outbox_.find(email + "/" + purpose);
    return it == outbox_.end() ? "" : it->second;
  }

  // Registers an account through the code flow (from 127.0.0.1, or from the
  // given address) and returns its token.
  std::string register_user(const std::string& email, const std::string& password = "secret-pass",
                            const char* from = nullptr) {
    // EXPECT rather than ASSERT because this helper returns a value; a failure is still reported,
    // and the returned token is then empty.
    auto sent = post("/api/verification/send", {{"email", email}, {"type", "register"}});
    EXPECT_EQ(sent.status, 200) << sent.body;
    const Json body = {{"email", email},
                       {"password", password},
                       {"name", "Ada"},
                       {"verificationCode", code_for(email, "register")}};
    // With an address given, the registration arrives over a raw connection from that source. The
    // throttle tests depend on this, because the address that made an account is later let through
    // the account-wide lock.
    auto reg = from ? post_from(from, "/api/desktop/auth/register", body) : post("/api/desktop/auth/register", body);
    EXPECT_EQ(reg.status, 200) << reg.body;
    return reg.body.value("token", "");
  }

  // Checks is_object first, because value() on a null or non-object body, as after a failed call,
  // would throw.
  static std::string error_of(const Answer& a) { return a.body.is_object() ? a.body.value("error", "") : ""; }

  // A connection to the service from a loopback address of the caller's
  // choosing (the whole 127.0.0.0/8 block reaches it), or -1.
  int connect_from(const char* source = "127.0.0.1") {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source, &from.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port_));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{60, 0};  // a sanitizer build on a busy machine takes seconds over a 20 MiB body
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    // On any failure the socket is closed and -1 returned; callers then return an empty Answer
    // with status 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
      ::close(fd);
      return -1;
    }
    return fd;
  }

  // The answer on the connection, read to its end.
  static Answer read_answer(int fd) {
    std::string text;
    char buf[4096];
    // Reads until the server closes the connection (every raw request here sends Connection:
    // close) or the receive timeout ends the read.
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    Answer a;
    // Twelve bytes is the shortest status-line prefix that holds a three-digit code; a missing or
    // foreign reply leaves status 0.
    if (text.size() < 12 || text.compare(0, 5, "HTTP/") != 0) return a;
    // Offset 9 skips "HTTP/1.1 ", so atoi reads the code: "HTTP/1.1 413 Payload Too Large" gives
    // 413, stopping at the space.
    a.status = std::atoi(text.c_str() + 9);
    // The body follows the blank line that ends the headers; a body that does not parse leaves
    // body null.
    auto body = text.find("\r\n\r\n");
    if (body != std::string::npos) {
      auto parsed = dw::parse_json(std::string_view(text).substr(body + 4));
      if (parsed.ok()) a.body = *parsed;
    }
    return a;
  }

  // Sends the bytes as they are over a fresh connection and returns the
  // status code of the answer (0 when there is none within five seconds).
  int raw_status(const std::string& bytes) {
    int fd = connect_from();
    if (fd < 0) return 0;
    (void)!::write(fd, bytes.data(), bytes.size());
    return read_answer(fd).status;
  }

  // Sends a request whose body (piece, repeated) goes in chunks; the answer
  // may come before the body is through.
  Answer send_chunked(const std::string& method, const std::string& path, const std::string& token,
                      std::string_view piece, int repeat = 1, const std::string& type = "application/json") {
    int fd = connect_from();
    if (fd < 0) return {};
    std::string head = fmt::format("{} {} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: {}\r\n"
                                   "Transfer-Encoding: chunked\r\nConnection: close\r\n",
                                   method, path, type);
    // An empty token sends no Authorization header; the memory test relies on this so that routes
    // needing a session refuse.
    if (!token.empty()) head += "Authorization: Bearer " + token + "\r\n";
    head += "\r\n";
    // MSG_NOSIGNAL turns a send on a connection the server has closed into an error return,
    // instead of a SIGPIPE that would end the test process.
    auto send_all = [fd](std::string_view bytes) {
      while (!bytes.empty()) {
        ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
      }
      return true;
    };
    bool open = send_all(head);
    // Every chunk has the same size, written in hex as chunked encoding requires; for example, a 1
    // MiB piece gives the size line "100000".
    const std::string size_line = fmt::format("{:x}\r\n", piece.size());
    // Stops at the first failed send, so a server that refuses mid-body and closes does not get
    // sixty more writes aimed at a dead socket.
    for (int i = 0; open && i < repeat; ++i) open = send_all(size_line) && send_all(piece) && send_all("\r\n");
    // The zero-size chunk ends the body; it is skipped once a send has failed.
    if (open) send_all("0\r\n\r\n");
    // The answer is read even after a failed send, because the server may already have replied
    // with 413 before it closed.
    return read_answer(fd);
  }

  // A JSON POST from the given client address.
  Answer post_from(const char* source, const std::string& path, const Json& body) {
    int fd = connect_from(source);
    if (fd < 0) return {};
    std::string text = dw::to_compact(body);
    // Content-Length is computed from the serialised text, and Connection: close lets read_answer
    // read to the end of the stream.
    std::string bytes = fmt::format(
        "POST {} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: {}\r\n"
        "Connection: close\r\n\r\n{}",
        path, text.size(), text);
    (void)!::write(fd, bytes.data(), bytes.size());
    return read_answer(fd);
  }

  // Shared by every fixture instance, so each test's folder name differs even within one process.
  static inline std::atomic<int> counter_{0};
  std::filesystem::path dir_;
  // Starts at a fixed Unix time, so every timestamp the service reports, such as syncedAt, is
  // fixed too.
  std::atomic<std::int64_t> now_{1'700'000'000};
  std::mutex outbox_mu_;
  std::map<std::string, std::string> outbox_;
  std::unique_ptr<Service> service_;
  std::thread thread_;
  int port_ = 0;
  std::unique_ptr<httplib::Client> client_;
};

TEST_F(ServiceTest, RegistrationWithTheMailedCodeOpensASession) {
  // Spaces around the address and upper-case letters are normalised away, so the code is filed
  // under the lower-case form that code_for looks up.
  auto sent = post("/api/verification/send", {{"email", " Ada@Example.org "}, {"type", "register"}});
  ASSERT_EQ(sent.status, 200) << sent.body;
  std::string code = code_for("ada@example.org", "register");
  // A delivered code has six characters.
  ASSERT_EQ(code.size(), 6u);

  auto reg = post("/api/desktop/auth/register", {{"email", "ada@example.org"},
                                                 {"password", "correct horse"},
                                                 {"name", "Ada"},
                                                 {"verificationCode", code}});
  ASSERT_EQ(reg.status, 200) << reg.body;
  std::string token = reg.body["token"];
  EXPECT_EQ(reg.body["user"]["email"], "ada@example.org");
  EXPECT_EQ(reg.body["user"]["name"], "Ada");
  // A new account has no picture, and image is null rather than absent.
  EXPECT_TRUE(reg.body["user"]["image"].is_null());

  auto me = call("GET", "/api/desktop/auth/me", "", token);
  ASSERT_EQ(me.status, 200) << me.body;
  EXPECT_EQ(me.body["user"]["email"], "ada@example.org");
  EXPECT_TRUE(me.body.contains("syncState"));

  // The code is used up, and the address is taken.
  auto again = post("/api/desktop/auth/register", {{"email", "ada@example.org"},
                                                   {"password", "correct horse"},
                                                   {"name", "Ada"},
                                                   {"verificationCode", code}});
  // The used code and the taken address give a conflict (409), not a code error.
  EXPECT_EQ(again.status, 409);
  // A code cannot even be requested for an address that already has an account.
  EXPECT_EQ(post("/api/verification/send", {{"email", "ada@example.org"}, {"type", "register"}}).status, 409);

  // Only the digest of the token is at rest; the code reached the log.
  std::ifstream db_file(dir_ / "service.db", std::ios::binary);
  // Reads the database file as raw bytes: the token must not appear anywhere in them, in any table
  // or index.
  std::string db_bytes((std::istreambuf_iterator<char>(db_file)), {});
  EXPECT_EQ(db_bytes.find(token), std::string::npos);
  std::ifstream log_file(dir_ / "dayweaver-service.log");
  std::string log_text((std::istreambuf_iterator<char>(log_file)), {});
  // The delivery log line is matched word for word, so rewording it in the service breaks this
  // check.
  EXPECT_NE(log_text.find("verification code for ada@example.org (register): " + code), std::string::npos);
  EXPECT_EQ(log_text.find(token), std::string::npos);
  EXPECT_EQ(log_text.find("correct horse"), std::string::npos);
}

TEST_F(ServiceTest, RegistrationRefusals) {
  ASSERT_EQ(post("/api/verification/send", {{"email", "bo@example.org"}, {"type", "register"}}).status, 200);
  std::string good = code_for("bo@example.org", "register");
  // Any six digits other than the delivered code: if the code happens to be 000000, 111111 is used
  // instead.
  std::string wrong = good == "000000" ? "111111" : "000000";
  struct Case {
    const char* what;
    Json body;
    int status;
    const char* error;
  };
  auto body = [](const char* email, const char* password, const char* name, const std::string& code) {
    return Json{{"email", email}, {"password", password}, {"name", name}, {"verificationCode", code}};
  };
  // Each case changes one thing against a valid request. "no code sent" sends a real code for an
  // address that never asked for one. "short password" has seven characters, one under the
  // minimum.
  const Case cases[] = {
      {"wrong code", body("bo@example.org", "password1", "Bo", wrong), 400, "The verification code is incorrect"},
      {"no code sent", body("cy@example.org", "password1", "Cy", good), 400,
       "There is no valid verification code for this e-mail address; request a new one"},
      {"short password", body("bo@example.org", "passwd7", "Bo", good), 400,
       "The password needs at least 8 characters"},
      {"blank name", body("bo@example.org", "password1", "  ", good), 400, "The name must not be empty"},
      {"bad address", body("bo@example", "password1", "Bo", good), 400, "Enter a valid e-mail address"},
  };
  for (const auto& c : cases) {
    auto a = post("/api/desktop/auth/register", c.body);
    EXPECT_EQ(a.status, c.status) << c.what;
    // The exact error texts are what the application shows the user, so each is compared in full.
    EXPECT_EQ(error_of(a), c.error) << c.what;
  }
  // One wrong try does not spend the code.
  EXPECT_EQ(post("/api/desktop/auth/register", body("bo@example.org", "password1", "Bo", good)).status, 200);
}

TEST_F(ServiceTest, WrongCodesUseUpTheCodeAndCodesExpire) {
  ASSERT_EQ(post("/api/verification/send", {{"email", "di@example.org"}, {"type", "register"}}).status, 200);
  std::string good = code_for("di@example.org", "register");
  std::string wrong = good == "000000" ? "111111" : "000000";
  // Each of kMaxWrongCodes wrong tries is told the code is incorrect; the next try, even with the
  // right code, finds the code used up.
  for (int i = 0; i < kMaxWrongCodes; ++i) {
    EXPECT_EQ(error_of(post("/api/verification/verify",
                            {{"email", "di@example.org"}, {"code", wrong}, {"type", "register"}})),
              "The verification code is incorrect");
  }
  EXPECT_EQ(error_of(post("/api/verification/verify",
                          {{"email", "di@example.org"}, {"code", good}, {"type", "register"}})),
            "Too many wrong verification codes; request a new one");

  // Another code only after the wait; it expires after its lifetime.
  auto early = post("/api/verification/send", {{"email", "di@example.org"}, {"type", "register"}});
  // The code was sent at the fixture's start time and the clock has not moved, so the resend wait
  // has not passed and the answer is 429.
  EXPECT_EQ(early.status, 429);
  // Exactly kResendWaitSec later a new code may be sent, so the wait ends on its last second.
  now_ += kResendWaitSec;
  ASSERT_EQ(post("/api/verification/send", {{"email", "di@example.org"}, {"type", "register"}}).status, 200);
  good = code_for("di@example.org", "register");
  // Exactly kCodeLifetimeSec after sending, the code counts as expired: sent at T and checked at T
  // + 600 gives 400.
  now_ += kCodeLifetimeSec;
  EXPECT_EQ(post("/api/verification/verify", {{"email", "di@example.org"}, {"code", good}, {"type", "register"}})
                .status,
            400);
}

TEST_F(ServiceTest, SignInChecksThePassword) {
  register_user("eve@example.org", "open sesame");
  // The address is matched after normalising, so upper case still finds the account.
  auto ok = post("/api/desktop/auth/login", {{"email", "EVE@example.org"}, {"password", "open sesame"}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.body["user"]["email"], "eve@example.org");
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", ok.body["token"]).status, 200);

  // A wrong password (one letter's case changed) and an unknown account get the same status and
  // message, so the answer does not show which addresses have accounts.
  for (auto [email, password] : {std::pair{"eve@example.org", "open sesamE"}, {"nobody@example.org", "open sesame"}}) {
    auto bad = post("/api/desktop/auth/login", {{"email", email}, {"password", password}});
    EXPECT_EQ(bad.status, 401) << email;
    EXPECT_EQ(error_of(bad), "Wrong e-mail address or password");
  }
}

TEST_F(ServiceTest, EveryAccountEndpointNeedsAValidBearerToken) {
  std::string token = register_user("fay@example.org");
  const std::pair<const char*, const char*> endpoints[] = {
      {"GET", "/api/desktop/auth/me"},   {"POST", "/auth/logout"},
      {"PATCH", "/api/user/preferences"}, {"POST", "/api/user/avatar"},
      {"DELETE", "/api/user/avatar"},     {"POST", "/api/ai-insight"},
      {"GET", "/api/sync"},              {"POST", "/api/sync"},
      {"GET", "/api/sync/download/summary"}, {"GET", "/api/sync/download?page=1&pageSize=5000"},
      {"GET", "/api/sync/devices"},      {"GET", "/api/sync/data?type=apps&deviceId=d"},
  };
  // Four ways of lacking a valid session: no header, a bearer value the service never issued, the
  // real token under another scheme, and a scheme with nothing after it.
  const std::pair<const char*, std::string> credentials[] = {
      {"none", ""},
      {"unknown token", "Bearer " + std::string(43, 'A')},
      {"other scheme", "Basic " + token},
      {"empty bearer", "Bearer "},
  };
  for (auto [method, path] : endpoints) {
    for (const auto& [what, header] : credentials) {
      httplib::Headers h;
      if (!header.empty()) h.emplace("Authorization", header);
      // Every method carries a "{}" body. A route that checked its body before the session would
      // answer 400 here instead of 401.
      auto a = call(method, path, "{}", "", h);
      EXPECT_EQ(a.status, 401) << method << " " << path << " with " << what;
      EXPECT_FALSE(error_of(a).empty()) << method << " " << path;
    }
  }
}

TEST_F(ServiceTest, LogoutRevokesOnlyThatToken) {
  std::string first = register_user("gil@example.org", "password-1");
  auto second = post("/api/desktop/auth/login", {{"email", "gil@example.org"}, {"password", "password-1"}});
  std::string other = second.body["token"];
  ASSERT_EQ(call("POST", "/auth/logout", "", first).status, 200);
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", first).status, 401);
  // A revoked token is refused like an unknown one, so a second logout with it gives 401.
  EXPECT_EQ(call("POST", "/auth/logout", "", first).status, 401);
  // Each sign-in makes its own session, so the other token still works.
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", other).status, 200);
}

TEST_F(ServiceTest, MalformedBodiesGetAClearError) {
  struct Case {
    const char* path;
    const char* body;
    const char* error;
  };
  // Covers an empty body, broken JSON, a non-object, missing and mistyped fields, a repeated key,
  // an unknown code type, and null counted as missing.
  const Case cases[] = {
      {"/api/desktop/auth/login", "", "The request needs a JSON object as its body"},
      {"/api/desktop/auth/login", "{\"email\":", ""},
      {"/api/desktop/auth/login", "[\"a@b.c\",\"password\"]", "The request body must be a JSON object"},
      {"/api/desktop/auth/login", "{\"email\":\"a@b.c\"}", "Missing field `password`"},
      {"/api/desktop/auth/login", "{\"email\":\"a@b.c\",\"password\":12345678}", "Field `password` must be a text"},
      {"/api/desktop/auth/login", "{\"email\":\"a@b.c\",\"email\":\"x@y.z\",\"password\":\"p\"}",
       "Field `email` appears more than once"},
      {"/api/desktop/auth/register", "{\"email\":\"a@b.c\",\"password\":\"password\",\"name\":\"A\"}",
       "Missing field `verificationCode`"},
      {"/api/verification/send", "{\"email\":\"a@b.c\",\"type\":\"login\"}",
       "Field `type` must be \"register\" or \"reset\""},
      {"/api/verification/send", "{\"email\":null,\"type\":\"reset\"}", "Missing field `email`"},
      {"/api/auth/reset-password", "{\"email\":\"a@b.c\"}", "Missing field `newPassword`"},
  };
  for (const auto& c : cases) {
    auto a = call("POST", c.path, c.body);
    EXPECT_EQ(a.status, 400) << c.path << " " << c.body;
    // An empty expected error means the exact parser message is not pinned down; only its "not
    // valid JSON" part is checked.
    if (*c.error) {
      EXPECT_EQ(error_of(a), c.error) << c.body;
    } else {
      EXPECT_NE(error_of(a).find("not valid JSON"), std::string::npos) << error_of(a);
    }
  }
  std::string token = register_user("hal@example.org");
  auto insight = call("POST", "/api/ai-insight", "{\"week\":\"2026-W02\"}", token);
  EXPECT_EQ(insight.status, 400);
  EXPECT_EQ(error_of(insight), "Missing field `totalFocusHours`");
  // A bare JSON string is not an object, so the preferences patch refuses it.
  EXPECT_EQ(call("PATCH", "/api/user/preferences", "\"role\"", token).status, 400);
  auto unknown = call("GET", "/api/nothing");
  EXPECT_EQ(unknown.status, 404);
  // Unknown routes answer in JSON too, naming the method and path.
  EXPECT_EQ(error_of(unknown), "No such endpoint: GET /api/nothing");
}

TEST_F(ServiceTest, PasswordResetNeedsAVerifiedCode) {
  register_user("ivy@example.org", "old-password");
  auto direct = post("/api/auth/reset-password", {{"email", "ivy@example.org"}, {"newPassword", "new-password"}});
  // Without a verified reset code, a reset is forbidden (403) rather than malformed.
  EXPECT_EQ(direct.status, 403);
  // A reset code is sent only for an existing account; an unknown address gets 404.
  EXPECT_EQ(post("/api/verification/send", {{"email", "nobody@example.org"}, {"type", "reset"}}).status, 404);

  ASSERT_EQ(post("/api/verification/send", {{"email", "ivy@example.org"}, {"type", "reset"}}).status, 200);
  std::string code = code_for("ivy@example.org", "reset");
  ASSERT_EQ(post("/api/verification/verify", {{"email", "ivy@example.org"}, {"code", code}, {"type", "reset"}}).status,
            200);
  // A new password that is too short is refused without spending the verified code, since the next
  // reset still succeeds with it.
  EXPECT_EQ(post("/api/auth/reset-password", {{"email", "ivy@example.org"}, {"newPassword", "short"}}).status, 400);
  ASSERT_EQ(post("/api/auth/reset-password", {{"email", "ivy@example.org"}, {"newPassword", "new-password"}}).status,
            200);
  EXPECT_EQ(post("/api/desktop/auth/login", {{"email", "ivy@example.org"}, {"password", "old-password"}}).status, 401);
  EXPECT_EQ(post("/api/desktop/auth/login", {{"email", "ivy@example.org"}, {"password", "new-password"}}).status, 200);
  // The verified code served once.
  EXPECT_EQ(post("/api/auth/reset-password", {{"email", "ivy@example.org"}, {"newPassword", "third-password"}}).status,
            403);
}

TEST_F(ServiceTest, VerifiedResetCodeLapses) {
  register_user("jo@example.org");
  ASSERT_EQ(post("/api/verification/send", {{"email", "jo@example.org"}, {"type", "reset"}}).status, 200);
  std::string code = code_for("jo@example.org", "reset");
  ASSERT_EQ(post("/api/verification/verify", {{"email", "jo@example.org"}, {"code", code}, {"type", "reset"}}).status,
            200);
  // One second past kVerifiedResetSec after verifying, the permission to reset has lapsed.
  now_ += kVerifiedResetSec + 1;
  EXPECT_EQ(post("/api/auth/reset-password", {{"email", "jo@example.org"}, {"newPassword", "new-password"}}).status,
            403);
}

TEST_F(ServiceTest, AvatarUploadStoresAndServesThePicture) {
  std::string token = register_user("kim@example.org");
  // Bytes that start with the PNG signature while the form calls them avatar.jpg and image/jpeg.
  // The test expects them stored and served as image/png, judged by content rather than by the
  // declared name or type.
  const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(32, '\x01');
  httplib::Headers auth{{"Authorization", "Bearer " + token}};
  auto res = client_->Post("/api/user/avatar", auth,
                           httplib::MultipartFormDataItems{{"file", png, "avatar.jpg", "image/jpeg"}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200) << res->body;
  auto body = dw::parse_json(res->body);
  ASSERT_TRUE(body.ok());
  std::string image = (*body)["image"];
  // The returned address is built from base_url, so it names this fixture's port.
  std::string prefix = "http://127.0.0.1:" + std::to_string(port_) + "/avatars/";
  ASSERT_EQ(image.rfind(prefix, 0), 0u) << image;

  // Only the path part is requested, since client_ already points at the service.
  auto picture = client_->Get(image.substr(image.find("/avatars/")));
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->status, 200);
  EXPECT_EQ(picture->body, png);
  EXPECT_EQ(picture->get_header_value("Content-Type"), "image/png");
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", token).body["user"]["image"], image);

  struct Case {
    const char* what;
    httplib::MultipartFormDataItems items;
    int status;
  };
  // A text that is no picture, a form whose file sits under another field name, and a picture just
  // over kMaxAvatarBytes. The last stays within kMaxAvatarRequestBytes, so the picture check, not
  // the body limit, answers 413.
  const Case refused[] = {
      {"not a picture", {{"file", "<svg onload=alert(1)>", "avatar.jpg", "image/jpeg"}}, 400},
      {"no file field", {{"picture", png, "avatar.jpg", "image/png"}}, 400},
      {"too large", {{"file", std::string("\xff\xd8\xff", 3) + std::string(kMaxAvatarBytes, 'x'), "a.jpg", "image/jpeg"}}, 413},
  };
  for (const auto& c : refused) {
    auto r = client_->Post("/api/user/avatar", auth, c.items);
    ASSERT_TRUE(r) << c.what;
    EXPECT_EQ(r->status, c.status) << c.what;
  }
  // Refused uploads leave the earlier picture in place.
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", token).body["user"]["image"], image);

  ASSERT_EQ(call("DELETE", "/api/user/avatar", "", token).status, 200);
  EXPECT_TRUE(call("GET", "/api/desktop/auth/me", "", token).body["user"]["image"].is_null());
  // Deleting the picture removes the stored file too, so its old address answers 404.
  EXPECT_EQ(client_->Get(image.substr(image.find("/avatars/")))->status, 404);
}

TEST_F(ServiceTest, PreferencesAndInsight) {
  std::string token = register_user("lu@example.org");
  auto prefs = call("PATCH", "/api/user/preferences", R"({"role":"developer","country":"NZ","purpose":"focus"})",
                    token);
  EXPECT_EQ(prefs.status, 200) << prefs.body;

  auto insight = post("/api/ai-insight",
                      {{"week", "2026-W02"},
                       {"totalFocusHours", 12.5},
                       {"totalActiveHours", 20},
                       {"topCategories", Json::array({Json{{"name", "Development"}, {"hours", 9.25}}})}},
                      token);
  ASSERT_EQ(insight.status, 200) << insight.body;
  // The insight text names the week it was asked about.
  EXPECT_NE(insight.body["insight"].get<std::string>().find("2026-W02"), std::string::npos);
}

// An upload as the application sends it: the feeds' records, including the
// forms that differ from the restore records (null tier, claimed rewards as a
// list, a rule without category as "").
Json upload_of(const std::string& device, int events, const std::string& app = "a") {
  // One record in every list except events. Ids follow the pattern dev-1-e000, dev-1-e001, so two
  // calls with the same device give the same ids, and re-sending adds nothing new.
  Json doc = Json::object();
  doc["deviceId"] = device;
  doc["deviceName"] = "Dayweaver Desktop (Linux x86_64)";
  doc["platform"] = "linux";
  doc["apps"] = Json::array({Json{{"appId", app}, {"processName", "p"}, {"displayName", "P"}, {"iconPath", nullptr},
                                  {"bundleId", nullptr}, {"bundlePath", nullptr}, {"exePath", "/bin/p"},
                                  {"desktopId", nullptr}}});
  doc["categories"] = Json::array({Json{{"categoryId", "cat_dev"}, {"name", "Dev"}, {"color", "#000"},
                                        {"scoreDefault", 1.0}, {"icon", nullptr}, {"description", nullptr},
                                        {"isCustom", false}, {"sortOrder", 1}}});
  doc["rules"] = Json::array({Json{{"ruleId", "r"}, {"matchType", "process"}, {"pattern", "p"}, {"categoryId", ""},
                                   {"productivityScore", 0.5}, {"enabled", true}}});
  Json list = Json::array();
  for (int i = 0; i < events; ++i) {
    list.push_back(Json{{"id", fmt::format("{}-e{:03}", device, i)}, {"tsStart", "2024-05-01T08:00:00Z"},
                        {"tsEnd", "2024-05-01T08:01:00Z"}, {"appId", app}, {"windowTitleHash", nullptr},
                        {"urlDomain", nullptr}, {"pageTitle", "kept out"}, {"inputActive", true}, {"idle", false}});
  }
  doc["events"] = list;
  doc["checkIns"] = Json::array({Json{{"date", "2024-05-01"}, {"activeSec", 60}, {"focusSec", 0}, {"efficiency", 0.0},
                                      {"isValid", false}, {"isMakeup", false}, {"createdAt", "2024-05-01T09:00:00Z"},
                                      {"tier", nullptr}, {"basePoints", nullptr}, {"bonusMultiplier", nullptr},
                                      {"totalPoints", nullptr}}});
  doc["streaks"] = Json::array({Json{{"streakId", "s"}, {"startDate", "2024-05-01"}, {"endDate", nullptr},
                                     {"length", 1}, {"isCurrent", true}, {"rewardsClaimed", Json::array({7})}}});
  doc["userLevels"] = Json::array();
  return doc;
}

TEST_F(ServiceTest, UploadThenRestoreOnAFreshSession) {
  std::string first = register_user("sync@example.org");
  auto before = call("GET", "/api/sync", "", first);
  ASSERT_EQ(before.status, 200) << before.body;
  // Comparing the whole compact body pins the fields, their order and the null sync state of an
  // account that has never uploaded.
  EXPECT_EQ(dw::to_compact(before.body), R"({"syncState":null,"stats":{"totalEvents":0}})");

  auto up = post("/api/sync", upload_of("dev-1", 3), first);
  ASSERT_EQ(up.status, 200) << up.body;
  // syncedAt is the fixture clock written as UTC ISO text with milliseconds.
  EXPECT_EQ(up.body["syncedAt"], "2023-11-14T22:13:20.000Z");
  EXPECT_EQ(up.body["stats"]["eventsAdded"], 3);
  EXPECT_EQ(up.body["stats"]["appsAdded"], 1);
  // Only the type of duration is checked, since its value depends on how long the upload took.
  EXPECT_TRUE(up.body["stats"]["duration"].is_number_integer());

  // Sent again, nothing is new; the session now has a synchronisation.
  now_ += 60;
  auto again = post("/api/sync", upload_of("dev-1", 3), first);
  // The same event ids again, so nothing is added.
  EXPECT_EQ(again.body["stats"]["eventsAdded"], 0);
  auto state = call("GET", "/api/sync", "", first);
  // lastSyncAt moved 60 seconds with the clock, and syncCount counts both uploads even though the
  // second added nothing.
  EXPECT_EQ(dw::to_compact(state.body),
            R"({"syncState":{"lastSyncAt":"2023-11-14T22:14:20.000Z","syncCount":2},"stats":{"totalEvents":3}})");
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", first).body["syncState"]["syncCount"], 2);

  // A second sign-in (another machine) has not synchronised yet and sees the events.
  auto login = post("/api/desktop/auth/login", {{"email", "sync@example.org"}, {"password", "secret-pass"}});
  std::string second = login.body["token"];
  auto fresh = call("GET", "/api/sync", "", second);
  // The sync state belongs to the session, so the new token has none, while the stats count the
  // whole account's records.
  EXPECT_TRUE(fresh.body["syncState"].is_null());
  EXPECT_EQ(fresh.body["stats"]["totalEvents"], 3);

  auto summary = call("GET", "/api/sync/download/summary", "", second);
  // Eight records (1 app, 1 category, 1 rule, 3 events, 1 check-in, 1 streak), which fit one page
  // of 5000.
  EXPECT_EQ(dw::to_compact(summary.body), R"({"totalRecords":8,"estimatedPages":1})");
  auto page = call("GET", "/api/sync/download?page=1&pageSize=5000", "", second);
  ASSERT_EQ(page.status, 200) << page.body;
  EXPECT_EQ(page.body["hasMore"], false);
  EXPECT_EQ(page.body["events"].size(), 3u);
  EXPECT_FALSE(page.body["events"][0].contains("pageTitle"));
  EXPECT_EQ(page.body["checkIns"][0]["tier"], nullptr);
  EXPECT_EQ(page.body["streaks"][0]["rewardsClaimed"], Json::array({7}));
  EXPECT_EQ(page.body["rules"][0]["categoryId"], "");
  EXPECT_EQ(page.body["userLevels"], nullptr);  // an empty list leaves nothing to send

  // Another account sees none of it.
  std::string other = register_user("other@example.org");
  EXPECT_EQ(call("GET", "/api/sync", "", other).body["stats"]["totalEvents"], 0);
  EXPECT_EQ(call("GET", "/api/sync/download/summary", "", other).body["totalRecords"], 0);
  // Device data is looked up within the caller's account, so another account's device id yields no
  // records.
  EXPECT_EQ(call("GET", "/api/sync/data?type=events&deviceId=dev-1", "", other).body["records"].size(), 0u);
}

TEST_F(ServiceTest, PagesPutParentsFirstAndLeaveOutOrphans) {
  std::string token = register_user("pages@example.org");
  Json doc = upload_of("dev-1", 4, "zz-app");
  // An event whose application was never uploaded cannot be restored.
  doc["events"].push_back(Json{{"id", "orphan"}, {"tsStart", "t"}, {"tsEnd", "t"}, {"appId", "missing"},
                               {"inputActive", true}, {"idle", false}});
  // The category this link names was never uploaded, so the link is left out like the orphan
  // event, and neither is counted.
  doc["userAppCategories"] = Json::array({Json{{"appId", "zz-app"}, {"categoryId", "nowhere"}, {"createdAt", "c"},
                                                 {"updatedAt", "u"}}});
  ASSERT_EQ(post("/api/sync", doc, token).status, 200);
  // 1 app, 1 category, 1 rule, 4 events, 1 check-in, 1 streak.
  EXPECT_EQ(dw::to_compact(call("GET", "/api/sync/download/summary", "", token).body),
            R"({"totalRecords":9,"estimatedPages":1})");

  std::vector<std::string> order;
  // Pages of 2 over 9 records need 5 pages; the bound of 9 only stops the loop if the service
  // never reports the end.
  for (int page = 1; page < 10; ++page) {
    auto a = call("GET", fmt::format("/api/sync/download?page={}&pageSize=2", page), "", token);
    ASSERT_EQ(a.status, 200) << a.body;
    for (auto it = a.body.begin(); it != a.body.end(); ++it) {
      if (it.key() == "hasMore") continue;
      // Each record is labelled with its list name and the text of its first field.
      for (const auto& r : it.value()) order.push_back(it.key() + ":" + r.begin().value().get<std::string>());
    }
    if (!a.body["hasMore"].get<bool>()) break;
  }
  ASSERT_EQ(order.size(), 9u);
  // Parents come first: the application before anything that refers to it, then its category.
  EXPECT_EQ(order[0], "apps:zz-app");
  EXPECT_EQ(order[1], "categories:cat_dev");
  EXPECT_EQ(std::count_if(order.begin(), order.end(), [](auto& o) { return o.rfind("events:", 0) == 0; }), 4);
}

TEST_F(ServiceTest, UploadRefusalsKeepWhatWasStored) {
  std::string token = register_user("bad@example.org");
  ASSERT_EQ(post("/api/sync", upload_of("dev-1", 1), token).status, 200);
  struct Case {
    std::function<void(Json&)> spoil;
    const char* message;
  };
  // Each spoil changes one field of an otherwise valid upload for a new device; the error names
  // the list, the index and the field.
  const Case cases[] = {
      {[](Json& d) { d.erase("deviceId"); }, "Field `deviceId` must be a non-empty text"},
      {[](Json& d) { d["deviceName"] = 5; }, "Field `deviceName` must be a text"},
      {[](Json& d) { d["events"] = Json::object(); }, "Field `events` must be a list"},
      {[](Json& d) { d["events"].push_back(5); }, "events[1]: must be an object"},
      {[](Json& d) { d["events"][0].erase("tsStart"); }, "events[0]: field `tsStart` is missing"},
      {[](Json& d) { d["events"][0]["idle"] = 0; }, "events[0]: field `idle` must be true or false"},
      {[](Json& d) { d["checkIns"][0]["activeSec"] = 5.0; }, "checkIns[0]: field `activeSec` must be a whole number of 64 bits"},
      {[](Json& d) { d["streaks"][0]["length"] = 2147483648LL; }, "streaks[0]: field `length` must be a whole number of 32 bits"},
      {[](Json& d) { d["streaks"][0]["rewardsClaimed"] = Json::array({"7"}); },
       "streaks[0]: field `rewardsClaimed` must be a list of whole numbers, a text or null"},
  };
  for (const auto& c : cases) {
    Json doc = upload_of("dev-2", 1);
    c.spoil(doc);
    auto a = post("/api/sync", doc, token);
    EXPECT_EQ(a.status, 400) << c.message;
    EXPECT_EQ(error_of(a), c.message);
  }
  EXPECT_EQ(call("POST", "/api/sync", "[1]", token).status, 400);
  // None of the refused uploads stored anything: there is still one event, and dev-1 is the only
  // device.
  EXPECT_EQ(call("GET", "/api/sync", "", token).body["stats"]["totalEvents"], 1);
  EXPECT_EQ(call("GET", "/api/sync/devices", "", token).body["devices"].size(), 1u);

  // page must be a positive whole number and pageSize lie between 1 and kMaxPageSize; 5001 is one
  // over.
  for (const char* query : {"page=0", "page=x", "pageSize=5001", "pageSize=0", "page=-1"}) {
    auto a = call("GET", std::string("/api/sync/download?") + query, "", token);
    EXPECT_EQ(a.status, 400) << query;
    EXPECT_FALSE(error_of(a).empty()) << query;
  }
  EXPECT_EQ(call("GET", "/api/sync/data?type=nope&deviceId=d", "", token).status, 400);
  // Device data needs both a known type and a deviceId.
  EXPECT_EQ(call("GET", "/api/sync/data?type=events", "", token).status, 400);
}

TEST_F(ServiceTest, DevicesAndDeviceData) {
  std::string token = register_user("dev@example.org");
  ASSERT_EQ(post("/api/sync", upload_of("dev-1", 2), token).status, 200);
  now_ += 10;
  Json second = upload_of("dev-2", 1);
  // The second device's upload carries only events and check-ins.
  second.erase("apps");
  second.erase("categories");
  second.erase("rules");
  second.erase("streaks");
  second["checkIns"][0]["activeSec"] = 120;  // a changed check-in now belongs to dev-2
  ASSERT_EQ(post("/api/sync", second, token).status, 200);

  auto devices = call("GET", "/api/sync/devices", "", token).body["devices"];
  ASSERT_EQ(devices.size(), 2u);
  // Devices are listed with the latest synchronisation first: dev-2 uploaded 10 seconds after
  // dev-1.
  EXPECT_EQ(devices[0]["deviceId"], "dev-2");
  EXPECT_EQ(devices[0]["syncCount"], 1);
  EXPECT_EQ(devices[1]["platform"], "linux");

  auto events = call("GET", "/api/sync/data?type=events&deviceId=dev-1", "", token).body;
  EXPECT_EQ(events["records"].size(), 2u);
  // The changed check-in is now filed under dev-2, with its new activeSec.
  EXPECT_EQ(call("GET", "/api/sync/data?type=checkIns&deviceId=dev-2", "", token).body["records"][0]["activeSec"], 120);

}

TEST_F(ServiceTest, CorsAnswersOnlyTheApplicationsOrigins) {
  struct Case {
    const char* origin;
    bool allowed;
  };
  // Loopback HTTP origins pass on any port; a host that merely starts with the loopback address
  // does not.
  const Case cases[] = {
      {"dayweaver://localhost", true},
      {"http://127.0.0.1:5173", true},
      {"http://localhost:41234", true},
      {"https://evil.example", false},
      {"http://127.0.0.1.evil.example", false},
  };
  for (const auto& c : cases) {
    httplib::Headers h{{"Origin", c.origin},
                       {"Access-Control-Request-Method", "POST"},
                       {"Access-Control-Request-Headers", "authorization,content-type"}};
    auto pre = call("OPTIONS", "/api/desktop/auth/login", "", "", h);
    // A preflight answers 204 for every origin; only the allow header differs.
    EXPECT_EQ(pre.status, 204) << c.origin;
    auto allow = [](const Answer& a) {
      auto it = a.headers.find("Access-Control-Allow-Origin");
      return it == a.headers.end() ? std::string() : it->second;
    };
    EXPECT_EQ(allow(pre), c.allowed ? c.origin : "") << c.origin;
    auto real = call("POST", "/api/desktop/auth/login", "{}", "", {{"Origin", c.origin}});
    // An empty object sent to login is a 400, and the allow header rides on error answers too, so
    // an allowed page can read the error.
    EXPECT_EQ(real.status, 400);
    EXPECT_EQ(allow(real), c.allowed ? c.origin : "") << c.origin;
  }
}

TEST_F(ServiceTest, ARequestThatAnnouncesNoBodyHasAnEmptyOne) {
  std::string token = register_user("nb@example.org");
  auto started = std::chrono::steady_clock::now();
  // HTTP/1.1 allows a POST with neither Content-Length nor Transfer-Encoding.
  EXPECT_EQ(raw_status("POST /auth/logout HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                       "\r\nConnection: close\r\n\r\n"),
            200);
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", token).status, 401);
  auto login = "POST /api/desktop/auth/login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  // A login with no body gets 400, since it needs a JSON object.
  EXPECT_EQ(raw_status(login), 400);
  // Answered at once, not after the server gave up waiting for a body.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
}

TEST_F(ServiceTest, SessionsEndAfterNonUseAndAtAPasswordReset) {
  std::string token = register_user("idle@example.org", "password-1");
  const std::int64_t day = 24 * 3600;
  // Every use starts the period again.
  now_ += 29 * day;
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", token).status, 200);
  now_ += 29 * day;
  EXPECT_EQ(call("GET", "/api/sync", "", token).status, 200);
  // Thirty days and one second after the last use exceeds session_idle_sec, so the token no longer
  // works.
  now_ += 30 * day + 1;
  auto expired = call("GET", "/api/desktop/auth/me", "", token);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(error_of(expired), "The session is no longer valid; sign in again");

  auto login = [&](const char* password) {
    return post("/api/desktop/auth/login", {{"email", "idle@example.org"}, {"password", password}});
  };
  std::string first = login("password-1").body["token"];
  std::string second = login("password-1").body["token"];
  ASSERT_EQ(post("/api/verification/send", {{"email", "idle@example.org"}, {"type", "reset"}}).status, 200);
  ASSERT_EQ(post("/api/verification/verify",
                 {{"email", "idle@example.org"}, {"code", code_for("idle@example.org", "reset")}, {"type", "reset"}})
                .status,
            200);
  ASSERT_EQ(post("/api/auth/reset-password", {{"email", "idle@example.org"}, {"newPassword", "password-2"}}).status,
            200);
  // A password reset ends every session of the account, including both made before it.
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", first).status, 401);
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", second).status, 401);
  std::string third = login("password-2").body["token"];
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", third).status, 200);
}

// The owner made the account from 127.0.0.1; guessers come from other
// loopback addresses.
TEST_F(ServiceTest, AGuesserElsewhereNeverLocksTheOwnerOut) {
  // Registered through client_, so the owner's address is 127.0.0.1.
  register_user("own@example.org", "right-password");
  struct Step {
    std::int64_t later;  // seconds since the step before
    const char* from;
    const char* password;
    int status;
    std::int64_t wait;  // the seconds a refusal names
  };
  const char* owner = "127.0.0.1";
  const char* guesser = "127.0.0.2";
  const char* right = "right-password";
  const Step steps[] = {
      // Five free guesses for the account from one address, then a lock of
      // 1, 2, 4 ... seconds for that address, even for the right password.
      {0, guesser, "guess-1", 401, 0},
      {0, guesser, "guess-2", 401, 0},
      {0, guesser, "guess-3", 401, 0},
      {0, guesser, "guess-4", 401, 0},
      {0, guesser, "guess-5", 401, 0},
      {0, guesser, right, 429, 1},
      // The owner is not held back by it.
      {0, owner, right, 200, 0},
      {1, guesser, "guess-6", 401, 0},
      {0, guesser, "guess-7", 429, 2},
      {2, guesser, "guess-7", 401, 0},
      {0, guesser, "guess-8", 429, 4},
      // Spread over addresses: at ten failures on the account, addresses that
      // failed on it wait, whatever their password ...
      {4, "127.0.0.3", "guess-8", 401, 0},
      {0, "127.0.0.4", "guess-9", 401, 0},
      {0, "127.0.0.7", "guess-10", 401, 0},
      {0, "127.0.0.3", right, 429, 1},
      {0, guesser, "guess-11", 429, 1},
      // ... and so does a fresh address, while the owner's address, which
      // has signed in to the account, is heard.
      {0, "127.0.0.5", "guess-11", 429, 1},
      {0, owner, right, 200, 0},
      {0, "127.0.0.6", right, 429, 1},
      // Once the lock has passed, the right password from an address that
      // failed before goes through too.
      {1, "127.0.0.3", right, 200, 0},
  };
  int n = 0;
  for (const auto& step : steps) {
    ++n;
    // The clock moves before the request, so "later" is the wait since the previous step.
    now_ += step.later;
    auto a = post_from(step.from, "/api/desktop/auth/login", {{"email", "own@example.org"}, {"password", step.password}});
    EXPECT_EQ(a.status, step.status) << "step " << n << " from " << step.from;
    // Each refusal names its remaining wait in seconds, which is checked against the step's wait.
    if (step.status == 429) {
      EXPECT_EQ(error_of(a), fmt::format("Too many failed sign-ins; try again in {} seconds", step.wait)) << "step " << n;
    }
  }
}

// The account was made from 127.0.0.9, and its owner has signed in from
// 127.0.0.1 before; a storm of guesses comes from addresses the account has
// never seen, one guess each.
TEST_F(ServiceTest, AStormFromFreshAddressesStaysSlowAndSparesTheOwner) {
  const char* maker = "127.0.0.9";
  // The account is made from an address other than the owner's, so the first step is the owner's
  // first sign-in.
  register_user("storm@example.org", "right-password", maker);
  struct Step {
    std::int64_t later;  // seconds since the step before
    std::string from;
    const char* password;
    int status;
    std::int64_t wait;  // the seconds a refusal names
  };
  const std::string owner = "127.0.0.1";
  const char* right = "right-password";
  // The owner signs in before the storm, so that address has a recent success on the account.
  std::vector<Step> steps = {{0, owner, right, 200, 0}};
  // Forty fresh addresses at once: the account's free failures are heard,
  // every further guess waits for the account-wide lock.
  for (int i = 0; i < 40; ++i) {
    // Refused attempts are not failures, so the account stays at ten failures and a 1-second lock
    // for all thirty later addresses.
    const bool heard = i < kFreeFailuresPerAccount;
    steps.push_back({0, fmt::format("127.0.1.{}", i + 1), "guess", heard ? 401 : 429, heard ? 0 : 1});
  }
  // Guesses that wait out each lock double it, up to the ceiling.
  std::int64_t lock = 1;
  // Each guess arrives just as the lock ends, fails and doubles it, with waits of 1, 2, 4 ... 512.
  // After the tenth, the next lock would be 1024, capped at kMaxSignInLockSec (900).
  for (int i = 0; i < 10; ++i) {
    steps.push_back({lock, fmt::format("127.0.2.{}", i + 1), "guess", 401, 0});
    lock = std::min<std::int64_t>(lock * 2, kMaxSignInLockSec);
  }
  const std::vector<Step> rest = {
      // A fresh address is held even with the right password ...
      {0, "127.0.3.1", right, 429, kMaxSignInLockSec},
      // ... while the owner's address, held only by its own failures, may
      // mistype and then sign in.
      {0, owner, "typo", 401, 0},
      {0, owner, right, 200, 0},
      // The address that made the account is heard too, though it has never
      // signed in.
      {0, maker, right, 200, 0},
      {1, "127.0.3.2", right, 429, kMaxSignInLockSec - 1},
      {kMaxSignInLockSec - 1, "127.0.3.2", right, 200, 0},
  };
  steps.insert(steps.end(), rest.begin(), rest.end());
  // An address that has not signed in for a long time is trusted no more.
  for (int i = 0; i < kFreeFailuresPerAccount; ++i) {
    // The first of these comes kTrustedAddressSec + 1 after the last step, so the owner's last
    // sign-in is too old to count. The ten fresh failures set the account lock again, and it then
    // holds the owner for 1 second.
    steps.push_back({i == 0 ? kTrustedAddressSec + 1 : 0, fmt::format("127.0.4.{}", i + 1), "guess", 401, 0});
  }
  steps.push_back({0, owner, right, 429, 1});
  int n = 0;
  std::map<int, int> statuses;
  for (const auto& step : steps) {
    ++n;
    now_ += step.later;
    auto a = post_from(step.from.c_str(), "/api/desktop/auth/login",
                       {{"email", "storm@example.org"}, {"password", step.password}});
    statuses[a.status]++;
    EXPECT_EQ(a.status, step.status) << "step " << n << " from " << step.from;
    if (step.status == 429) {
      EXPECT_EQ(error_of(a), fmt::format("Too many failed sign-ins; try again in {} seconds", step.wait)) << "step " << n;
    }
  }
  // 31 failures in all: the ten heard storm guesses, the ten waited-out guesses, the owner's typo
  // and the final ten.
  EXPECT_EQ(statuses[401], 2 * kFreeFailuresPerAccount + 10 + 1);
}

TEST_F(ServiceTest, ParallelGuessesAreEvaluatedNoMoreThanTheLimit) {
  register_user("par@example.org", "right-password");
  std::vector<std::thread> guessers;
  std::mutex mu;
  std::map<int, int> statuses;
  // Forty guesses at once from one address. Because each attempt is reserved under the throttle's
  // mutex, exactly kFreeFailuresPerAccountAndAddress reach the password check and the rest are
  // refused.
  for (int i = 0; i < 40; ++i) {
    guessers.emplace_back([&, i] {
      auto a = post_from("127.0.0.2", "/api/desktop/auth/login",
                         {{"email", "par@example.org"}, {"password", fmt::format("guess-{}", i)}});
      std::lock_guard lock(mu);
      statuses[a.status]++;
    });
  }
  for (auto& t : guessers) t.join();
  EXPECT_EQ(statuses[401], kFreeFailuresPerAccountAndAddress);
  EXPECT_EQ(statuses[429], 40 - kFreeFailuresPerAccountAndAddress);
  // The address stays locked even for the right password, while the owner's address signs in.
  EXPECT_EQ(post_from("127.0.0.2", "/api/desktop/auth/login", {{"email", "par@example.org"}, {"password", "right-password"}})
                .status,
            429);
  EXPECT_EQ(post_from("127.0.0.1", "/api/desktop/auth/login", {{"email", "par@example.org"}, {"password", "right-password"}})
                .status,
            200);
}

TEST_F(ServiceTest, GuessesOverManyAccountsLockTheirAddress) {
  register_user("lim@example.org", "right-password");
  for (int i = 0; i < kFreeFailuresPerAddress; ++i) {
    EXPECT_EQ(post_from("127.0.0.2", "/api/desktop/auth/login",
                        {{"email", fmt::format("guess{}@example.org", i)}, {"password", "wrong"}})
                  .status,
              401)
        << i;
  }
  auto login = [&](const char* from) {
    return post_from(from, "/api/desktop/auth/login", {{"email", "lim@example.org"}, {"password", "right-password"}});
  };
  // The address-wide lock holds back even the right password for a real account.
  EXPECT_EQ(login("127.0.0.2").status, 429);
  EXPECT_EQ(login("127.0.0.1").status, 200);
  now_ += 1;
  // After its one-second lock, the address signs in.
  EXPECT_EQ(login("127.0.0.2").status, 200);
  // That success forgave nothing of the guesses on other accounts.
  EXPECT_EQ(post_from("127.0.0.2", "/api/desktop/auth/login", {{"email", "guess0@example.org"}, {"password", "wrong"}})
                .status,
            401);
  // The success did not reset the address's count over all accounts, so one more failure locks it
  // again.
  EXPECT_EQ(login("127.0.0.2").status, 429);

  // The owner's typing, forgiven by each success, never adds up to the
  // account-wide limit.
  auto typo = [&] {
    return post_from("127.0.0.1", "/api/desktop/auth/login", {{"email", "lim@example.org"}, {"password", "typo"}});
  };
  // Four typos and then a success, three times over: twelve failures, more than the ten free per
  // account, yet each success clears the owner's count, so no lock follows.
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < kFreeFailuresPerAccountAndAddress - 1; ++i) EXPECT_EQ(typo().status, 401) << round;
    EXPECT_EQ(login("127.0.0.1").status, 200) << round;
  }
  // Two typos after the last success stay under the five free per account and address.
  EXPECT_EQ(typo().status, 401);
  EXPECT_EQ(typo().status, 401);
}

TEST_F(ServiceTest, EachRouteHasItsOwnBodyLimit) {
  std::string token = register_user("big@example.org");
  // A 64 KiB role makes the JSON body larger than kMaxSmallRequestBytes by its key and quotes.
  Json prefs = {{"role", std::string(kMaxSmallRequestBytes, 'x')}};
  auto big = call("PATCH", "/api/user/preferences", dw::to_compact(prefs), token);
  EXPECT_EQ(big.status, 413);
  EXPECT_EQ(error_of(big), "The request body is too large");
  // One byte over the small limit is enough, even though spaces alone are not valid JSON.
  EXPECT_EQ(call("POST", "/api/desktop/auth/login", std::string(kMaxSmallRequestBytes + 1, ' ')).status, 413);
  // The same size is an ordinary upload of synchronised data.
  Json upload = upload_of("dev-big", 2);
  // The same padding passes on the sync route, whose limit is 20 MiB; the extra field does not
  // make the upload fail.
  upload["padding"] = std::string(kMaxSmallRequestBytes, 'x');
  EXPECT_EQ(post("/api/sync", upload, token).status, 200);

  // A chunked body announces no length: every route that reads a body stops
  // at its own limit while reading.
  const std::string form = "multipart/form-data; boundary=b0undary";
  int routes = 0;
  // Walks the service's own limit table, so a new route with a body is tested here without
  // changes.
  for (const auto& [route, limit] : service_->body_limits) {
    const auto space = route.find(' ');
    const std::string method = route.substr(0, space), path = route.substr(space + 1);
    // The library reads no body of a GET, nor a DELETE's without a length.
    if (method == "GET" || method == "DELETE") continue;
    ++routes;
    const bool avatar = path == "/api/user/avatar" && method == "POST";
    // For the avatar form, the picture part alone holds limit bytes, so the framing takes the body
    // past the limit; other routes get limit + 1 spaces.
    std::string piece = avatar ? "--b0undary\r\nContent-Disposition: form-data; name=\"file\"; filename=\"a.png\"\r\n"
                                 "Content-Type: image/png\r\n\r\n" + std::string(limit, 'x') + "\r\n--b0undary--\r\n"
                               : std::string(limit + 1, ' ');
    auto a = send_chunked(method, path, token, piece, 1, avatar ? form : "application/json");
    EXPECT_EQ(a.status, 413) << route;
    EXPECT_EQ(error_of(a), "The request body is too large") << route;
  }
  // Ten routes in the table take a body this way; adding or removing such a route changes this
  // count.
  EXPECT_EQ(routes, 10);
  // The upload bound is exact, chunked or not.
  Json exact = upload_of("dev-exact", 1);
  exact["padding"] = "";
  // Measures the document with empty padding, then fills padding with the difference; the quotes
  // are already counted, so the body is exactly kMaxSyncUploadBytes.
  const std::size_t fill = kMaxSyncUploadBytes - dw::to_compact(exact).size();
  exact["padding"] = std::string(fill, 'x');
  const std::string at_limit = dw::to_compact(exact);
  ASSERT_EQ(at_limit.size(), kMaxSyncUploadBytes);
  EXPECT_EQ(call("POST", "/api/sync", at_limit, token).status, 200);
  EXPECT_EQ(send_chunked("POST", "/api/sync", token, at_limit).status, 200);
  // One byte more is refused, whether sent with a length or chunked.
  exact["padding"] = std::string(fill + 1, 'x');
  EXPECT_EQ(call("POST", "/api/sync", dw::to_compact(exact), token).status, 413);
  EXPECT_EQ(send_chunked("POST", "/api/sync", token, dw::to_compact(exact)).status, 413);
  // The account is unchanged and the service still answers.
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", token).status, 200);
}

TEST_F(ServiceTest, LargeChunkedBodiesLeaveTheServiceSmall) {
  std::string token = register_user("mem@example.org");
  // Eight at once, 60 MiB each, on routes that take no such body or whose
  // caller has no session; the service's threads all read at the same time.
  const std::pair<const char*, const char*> routes[] = {
      {"POST", "/api/desktop/auth/login"}, {"POST", "/api/verification/send"},
      {"POST", "/api/sync"},               {"PATCH", "/api/user/preferences"},
      {"POST", "/api/user/avatar"},        {"POST", "/api/auth/reset-password"},
      {"POST", "/api/ai-insight"},         {"POST", "/auth/logout"},
  };
  const std::string mib(1024 * 1024, ' ');
  // reset_peak clears this process's memory high-water mark, and the service runs in this process,
  // so VmHWM afterwards shows its peak during these sends alone.
  reset_peak();
  const double base = status_mb("VmHWM");
  std::vector<std::thread> senders;
  std::vector<int> statuses(std::size(routes));
  for (std::size_t i = 0; i < std::size(routes); ++i) {
    // Each thread sends 60 chunks of 1 MiB with no token.
    senders.emplace_back([&, i] { statuses[i] = send_chunked(routes[i].first, routes[i].second, "", mib, 60).status; });
  }
  for (auto& t : senders) t.join();
  const double grew = status_mb("VmHWM") - base;
  // A refusal, or (once the service has stopped reading) a reset connection.
  for (std::size_t i = 0; i < std::size(routes); ++i) {
    EXPECT_TRUE(statuses[i] == 413 || statuses[i] == 401 || statuses[i] == 0)
        << routes[i].second << " answered " << statuses[i];
  }
  // Each read keeps no more than its route's limit (64 KiB here; nothing for
  // a route that needs a session).
  EXPECT_LT(grew, 4.0) << "MB";
  // After eight oversized bodies at once, the service still answers ordinary calls.
  EXPECT_EQ(call("GET", "/api/desktop/auth/me", "", token).status, 200);
}

TEST_F(ServiceTest, DatabaseAndLogAreTheOwnersAlone) {
  register_user("own@example.org");
  auto mode = [](const std::filesystem::path& p) {
    struct stat st {};
    // A failed stat gives 01000, which none of the expected modes equals, so a missing file fails
    // the comparison.
    return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 0777 : 01000u;
  };
  const char* files[] = {"service.db", "service.db-wal", "service.db-shm", "dayweaver-service.log"};
  // The folder is the owner's alone (0700), as are the database, its WAL and shared-memory files,
  // and the log (0600).
  EXPECT_EQ(mode(dir_), 0700u);
  for (const char* name : files) EXPECT_EQ(mode(dir_ / name), 0600u) << name;
  // Left open to others by an earlier run: a start takes that back.
  ::chmod(dir_.c_str(), 0755);
  for (const char* name : files) ::chmod((dir_ / name).c_str(), 0644);
  // A second service started on the same folder while the first still runs must tighten the modes
  // again.
  ServiceConfig again;
  again.data_dir = dir_;
  again.hash_cost = minimal_hash_cost();
  auto second = make_service(std::move(again));
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_EQ(mode(dir_), 0700u);
  for (const char* name : files) EXPECT_EQ(mode(dir_ / name), 0600u) << name;
}

TEST_F(ServiceTest, StoredPreferencesStayBounded) {
  std::string token = register_user("pref@example.org");
  const std::string id = call("GET", "/api/desktop/auth/me", "", token).body["user"]["id"];
  const std::string ten_k(10 * 1024, 'x');
  auto patch = [&](const Json& body) { return call("PATCH", "/api/user/preferences", dw::to_compact(body), token); };
  // About 10 KiB plus a short role fits under kMaxPreferencesBytes (16 KiB).
  ASSERT_EQ(patch({{"role", "developer"}, {"notes", ten_k}}).status, 200);
  // Another 10 KiB key would take the merged result past 16 KiB, so the whole patch is refused.
  auto refused = patch({{"more", ten_k}});
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(error_of(refused), fmt::format("The preferences may take at most {} bytes; nothing was changed",
                                           kMaxPreferencesBytes));
  // Reads the stored text straight from the database, which shows that the refused patch left it
  // unchanged.
  auto stored = get_preferences(*service_->db, id);
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(*stored, dw::to_compact(Json{{"role", "developer"}, {"notes", ten_k}}));
  // Many patches of new keys never pile up.
  for (int i = 0; i < 40; ++i) patch({{fmt::format("k{}", i), std::string(1024, 'y')}});
  EXPECT_LE(get_preferences(*service_->db, id)->size(), kMaxPreferencesBytes);
  // Replacing the large value makes room again.
  EXPECT_EQ(patch({{"notes", ""}, {"more", ten_k}}).status, 200);
}

TEST_F(ServiceTest, AnUploadInSeveralBodiesCountsOnce) {
  std::string token = register_user("parts@example.org");
  ASSERT_EQ(post("/api/sync", upload_of("dev-1", 2), token).status, 200);
  // The bodies after the first carry the header and more events only.
  Json more = upload_of("dev-1", 5);
  for (const char* list : {"apps", "categories", "rules", "checkIns", "streaks", "userLevels"}) more.erase(list);
  now_ += 5;
  auto second = post("/api/sync", more, token);
  ASSERT_EQ(second.status, 200) << second.body;
  EXPECT_EQ(second.body["stats"]["eventsAdded"], 3);
  auto state = call("GET", "/api/sync", "", token).body;
  // The second body, with only the header and events, continues the same upload: syncCount stays 1
  // while lastSyncAt moves to it.
  EXPECT_EQ(state["syncState"]["syncCount"], 1);
  EXPECT_EQ(state["syncState"]["lastSyncAt"], second.body["syncedAt"]);
  EXPECT_EQ(state["stats"]["totalEvents"], 5);
  EXPECT_EQ(call("GET", "/api/sync/devices", "", token).body["devices"][0]["syncCount"], 1);
  // A whole document is an upload, and so is one whose lists could not be
  // assembled (its header alone).
  ASSERT_EQ(post("/api/sync", upload_of("dev-1", 1), token).status, 200);
  ASSERT_EQ(post("/api/sync", Json{{"deviceId", "dev-1"}, {"deviceName", "D"}, {"platform", "linux"}}, token).status,
            200);
  // The whole document and the header-only body each start an upload, giving 3.
  EXPECT_EQ(call("GET", "/api/sync", "", token).body["syncState"]["syncCount"], 3);
}

// Every restorable record, in order, as "list:first field", read in pages of
// `size` in the given page order.
std::vector<std::string> read_pages(std::function<Json(int)> page_of, const std::vector<int>& order) {
  // Keyed by page number, so a page asked for again replaces its earlier records, and the result
  // follows page order whatever order the pages were asked in.
  std::map<int, std::vector<std::string>> pages;
  for (int p : order) {
    Json a = page_of(p);
    auto& out = pages[p];
    out.clear();
    for (auto it = a.begin(); it != a.end(); ++it) {
      // hasMore is not a list of records, so it is skipped.
      if (it.key() == "hasMore") continue;
      for (const auto& r : it.value()) out.push_back(it.key() + ":" + r.begin().value().get<std::string>());
    }
  }
  std::vector<std::string> all;
  for (auto& [p, records] : pages) all.insert(all.end(), records.begin(), records.end());
  return all;
}

TEST_F(ServiceTest, PagesAskedOutOfTurnOrAgainMatchTheRecords) {
  std::string token = register_user("turns@example.org");
  ASSERT_EQ(post("/api/sync", upload_of("dev-1", 17, "m-app"), token).status, 200);
  // 1 app, 1 category, 1 rule, 17 events, 1 check-in, 1 streak: 22 records, 5 pages of 5.
  auto session = [&] {
    return post("/api/desktop/auth/login", {{"email", "turns@example.org"}, {"password", "secret-pass"}})
        .body["token"]
        .get<std::string>();
  };
  auto pager = [&](const std::string& t) {
    // Captures t by value so that the returned pager outlives the token it was given.
    return [&, t](int p) {
      auto a = call("GET", fmt::format("/api/sync/download?page={}&pageSize=5", p), "", t);
      EXPECT_EQ(a.status, 200) << a.body;
      return a.body;
    };
  };
  const std::string in_turn = session();
  // 22 records in pages of 5: four full pages and one of 2.
  const auto expected = read_pages(pager(in_turn), {1, 2, 3, 4, 5});
  ASSERT_EQ(expected.size(), 22u);
  EXPECT_EQ(expected.front(), "apps:m-app");
  // A fresh session that asks for pages out of turn sees the same records.
  EXPECT_EQ(read_pages(pager(session()), {4, 2, 5, 1, 3}), expected);
  // Asking page 3 twice and the rest out of turn, on the session that already read in turn,
  // changes nothing.
  EXPECT_EQ(read_pages(pager(in_turn), {3, 3, 5, 2, 4, 1}), expected);
  EXPECT_FALSE(pager(in_turn)(5)["hasMore"].get<bool>());
  EXPECT_EQ(pager(in_turn)(6).size(), 1u);  // past the end: {"hasMore":false}

  // New records sorting before the remembered pages: a restore that starts
  // again from page 1 sees every record once.
  ASSERT_EQ(post("/api/sync", upload_of("dev-2", 3, "a-app"), token).status, 200);
  // The test counts 4 new records from dev-2: the new application and its three events. 26 records
  // need 6 pages of 5, and each appears once.
  auto again = read_pages(pager(in_turn), {1, 2, 3, 4, 5, 6});
  EXPECT_EQ(again.size(), 22u + 4u);
  EXPECT_EQ(std::set<std::string>(again.begin(), again.end()).size(), again.size());
}

TEST_F(ServiceTest, ManualAndFeedbackPages) {
  auto manual = client_->Get("/docs");
  ASSERT_TRUE(manual);
  EXPECT_EQ(manual->status, 200);
  EXPECT_EQ(manual->get_header_value("Content-Type"), "text/html; charset=utf-8");
  EXPECT_NE(manual->body.find("<code>scripts/run.sh</code>"), std::string::npos);
  auto feedback = client_->Get("/dashboard/feedback");
  ASSERT_TRUE(feedback);
  EXPECT_EQ(feedback->status, 200);
  // The configured contact is HTML-escaped in the page and its mailto link, so its raw angle
  // brackets never appear.
  EXPECT_NE(feedback->body.find("mailto:ops+&lt;desk&gt;@example.org"), std::string::npos) << feedback->body;
  EXPECT_EQ(feedback->body.find("<desk>"), std::string::npos);
}

TEST(OperatorContact, DefaultsToTheAccountAtLocalhost) {
  // Saves USER and LOGNAME so the test leaves the environment as it found it.
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : {"USER", "LOGNAME"}) {
    const char* v = std::getenv(name);
    saved[name] = v ? std::optional<std::string>(v) : std::nullopt;
  }
  struct Case {
    const char* user;
    const char* logname;
    const char* contact;
  };
  // USER is used when set, LOGNAME when USER is unset, and root when USER is empty and LOGNAME
  // unset.
  const Case cases[] = {{"ada", "bo", "ada@localhost"}, {nullptr, "bo", "bo@localhost"}, {"", nullptr, "root@localhost"}};
  for (const auto& c : cases) {
    c.user ? ::setenv("USER", c.user, 1) : ::unsetenv("USER");
    c.logname ? ::setenv("LOGNAME", c.logname, 1) : ::unsetenv("LOGNAME");
    EXPECT_EQ(default_operator_contact(), c.contact);
  }
  // Restores each variable, unsetting the ones that were absent before.
  for (auto& [name, v] : saved) v ? ::setenv(name.c_str(), v->c_str(), 1) : ::unsetenv(name.c_str());
}

TEST(EmailRules, MatchTheSignInPage) {
  // Valid only with text on both sides of one @, a domain with text on both sides of a dot, and no
  // whitespace.
  const std::pair<const char*, bool> cases[] = {
      {"a@b.c", true},        {"first.last@mail.example.org", true}, {"", false},  {"a@b", false},
      {"a@.c", false},        {"a@b.", false},                        {"@b.c", false}, {"a b@c.d", false},
      {"a@b@c.d", false},     {"a@b\t.c", false},
  };
  for (auto [email, valid] : cases) EXPECT_EQ(is_valid_email(email), valid) << email;
  // Surrounding whitespace, including a newline, is trimmed and letters are lowered.
  EXPECT_EQ(normalise_email("  Mixed.Case@Example.ORG\n"), "mixed.case@example.org");
}

}  // namespace
}  // namespace dws
