#include "service.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>
#include <regex>
#include <utility>
#include <variant>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/json.h"
#include "insight.h"
#include "releases.h"
#include "sync_store.h"

namespace dws {
namespace {

using dw::Json;
using httplib::Request;
using httplib::Response;

// What a route answers: a status and a JSON body.
struct Reply {
  int status;
  Json body;
};

Reply success(Json body) { return {200, std::move(body)}; }
Reply failure(int status, std::string message) {
  Json body = Json::object();
  body["error"] = std::move(message);
  return {status, std::move(body)};
}
Reply done() {
  Json body = Json::object();
  body["success"] = true;
  return success(std::move(body));
}

std::int64_t now_of(const Service& s) {
  if (s.config.now) return s.config.now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string utc_text(std::int64_t t) {
  std::time_t tt = static_cast<std::time_t>(t);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

std::size_t code_points(std::string_view text) {
  std::size_t n = 0;
  for (unsigned char c : text) n += (c & 0xC0) != 0x80;
  return n;
}

bool is_space(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

std::string trim(std::string_view text) {
  std::size_t b = 0, e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

// ---- request bodies ---------------------------------------------------------

dw::Result<Json> json_object_body(const Request& req) {
  if (req.body.empty()) return dw::err("The request needs a JSON object as its body");
  auto parsed = dw::parse_json(req.body);
  if (!parsed.ok()) return dw::err(fmt::format("The request body is not valid JSON: {}", parsed.error()));
  if (!parsed->is_object()) return dw::err("The request body must be a JSON object");
  return std::move(parsed).value();
}

const Json* single_member(const Json& obj, std::string_view key, std::string& problem) {
  const Json* found = nullptr;
  for (auto it = obj.begin(); it != obj.end(); ++it) {
    if (it.key() != key) continue;
    if (found) {
      problem = fmt::format("Field `{}` appears more than once", key);
      return nullptr;
    }
    found = &it.value();
  }
  if (!found || found->is_null()) problem = fmt::format("Missing field `{}`", key);
  return found && !found->is_null() ? found : nullptr;
}

dw::Result<std::string> text_field(const Json& obj, std::string_view key) {
  std::string problem;
  const Json* v = single_member(obj, key, problem);
  if (!v) return dw::err(problem);
  if (!v->is_string()) return dw::err(fmt::format("Field `{}` must be a text", key));
  return v->get<std::string>();
}

// Reads the named text fields in order; the first refusal wins.
dw::Result<std::vector<std::string>> text_fields(const Request& req, std::initializer_list<std::string_view> keys) {
  auto body = json_object_body(req);
  if (!body.ok()) return std::move(body).take_error();
  std::vector<std::string> out;
  for (auto key : keys) {
    auto v = text_field(*body, key);
    if (!v.ok()) return std::move(v).take_error();
    out.push_back(std::move(v).value());
  }
  return out;
}

// ---- accounts ---------------------------------------------------------------

Json user_json(const Service& s, const Account& a) {
  Json u = Json::object();
  u["id"] = a.id;
  u["email"] = a.email;
  u["name"] = a.name;
  if (a.avatar_id) {
    u["image"] = fmt::format("{}/avatars/{}", s.base_url, *a.avatar_id);
  } else {
    u["image"] = nullptr;
  }
  u["createdAt"] = utc_text(a.created_at);
  return u;
}

Reply session_reply(const Service& s, const Account& a, const std::string& token) {
  Json body = Json::object();
  body["token"] = token;
  body["user"] = user_json(s, a);
  return success(std::move(body));
}

std::optional<Reply> check_password_rule(const std::string& password) {
  if (code_points(password) < 8) return failure(400, "The password needs at least 8 characters");
  return std::nullopt;
}

std::optional<Reply> check_purpose(const std::string& purpose) {
  if (purpose != "register" && purpose != "reset") {
    return failure(400, "Field `type` must be \"register\" or \"reset\"");
  }
  return std::nullopt;
}

// Checks a code against the pending one; a wrong code counts against it.
std::optional<Reply> check_code(Service& s, const std::string& email, const std::string& purpose,
                                const std::string& code) {
  auto pending = find_code(*s.db, email, purpose);
  if (!pending.ok()) return failure(500, pending.error());
  std::int64_t now = now_of(s);
  if (!*pending || (*pending)->expires_at <= now) {
    return failure(400, "There is no valid verification code for this e-mail address; request a new one");
  }
  if ((*pending)->failed_attempts >= kMaxWrongCodes) {
    return failure(400, "Too many wrong verification codes; request a new one");
  }
  if (!same_digest(digest_hex(code), (*pending)->code_digest)) {
    auto counted = count_failed_attempt(*s.db, email, purpose);
    if (!counted.ok()) return failure(500, counted.error());
    return failure(400, "The verification code is incorrect");
  }
  return std::nullopt;
}

// ---- sign-in throttle ----------------------------------------------------------

// A count of failures is forgotten a day after its last failure.
constexpr std::int64_t kFailureMemorySec = 24 * 3600;
constexpr std::size_t kThrottlePruneAt = 10000;

using Entry = SignInThrottle::Entry;

void forget_old(Entry& e, std::int64_t now) {
  if (e.in_flight == 0 && e.failures > 0 && now - e.last_failure > kFailureMemorySec) e = Entry{};
}

// Seconds an attempt against the entry has to wait at now; 0 when it may go.
// Past the free failures, one attempt at a time decides the next delay.
std::int64_t wait_of(Entry e, int free, std::int64_t now) {
  forget_old(e, now);
  if (now < e.locked_until) return e.locked_until - now;
  if (e.in_flight > 0 && e.failures + e.in_flight >= free) return 1;
  return 0;
}

void lock_after_failure(Entry& e, int free, std::int64_t now) {
  if (e.failures < free) return;
  const int doublings = std::min(e.failures - free, 30);
  e.locked_until = now + std::min<std::int64_t>(std::int64_t{1} << doublings, kMaxSignInLockSec);
}

std::string trust_key(const std::string& email, const std::string& address) { return address + " " + email; }

// Marks the address as one the account has signed in from. Call with t.mu held.
void trust_address(SignInThrottle& t, const std::string& email, const std::string& address, std::int64_t now) {
  if (t.trusted.size() >= kThrottlePruneAt) {
    std::erase_if(t.trusted, [now](const auto& kv) { return now - kv.second > kTrustedAddressSec; });
  }
  t.trusted[trust_key(email, address)] = now;
}

bool is_trusted(const SignInThrottle& t, const std::string& email, const std::string& address, std::int64_t now) {
  auto it = t.trusted.find(trust_key(email, address));
  return it != t.trusted.end() && now - it->second <= kTrustedAddressSec;
}

// One sign-in attempt let through the throttle: reserved against its three
// keys when it was checked, settled when the password has been compared.
class SignInAttempt {
 public:
  SignInAttempt(SignInThrottle& t, const std::string& email, const std::string& address)
      : t_(t),
        email_(email),
        address_(address),
        keys_{"pair " + address + " " + email, "address " + address, "account " + email} {}
  SignInAttempt(const SignInAttempt&) = delete;
  SignInAttempt& operator=(const SignInAttempt&) = delete;
  ~SignInAttempt() {
    if (reserved_) settle(Outcome::undecided, 0);
  }

  // Seconds to wait, or 0 with the attempt reserved.
  std::int64_t reserve(std::int64_t now) {
    std::lock_guard lock(t_.mu);
    prune(now);
    auto peek = [&](const std::string& key) {
      auto it = t_.entries.find(key);
      return it == t_.entries.end() ? Entry{} : it->second;
    };
    // The account-wide limit holds back every address but those that have
    // signed in to this account: they answer only for their own failures.
    std::int64_t wait = std::max(wait_of(peek(keys_[0]), kFreeFailuresPerAccountAndAddress, now),
                                 wait_of(peek(keys_[1]), kFreeFailuresPerAddress, now));
    if (!is_trusted(t_, email_, address_, now)) {
      wait = std::max(wait, wait_of(peek(keys_[2]), kFreeFailuresPerAccount, now));
    }
    if (wait > 0) return wait;
    for (const auto& key : keys_) {
      Entry& e = t_.entries[key];
      forget_old(e, now);
      e.in_flight++;
    }
    reserved_ = true;
    return 0;
  }

  void failed(std::int64_t now) { settle(Outcome::failed, now); }
  void succeeded(std::int64_t now) { settle(Outcome::succeeded, now); }

 private:
  enum class Outcome { failed, succeeded, undecided };

  void settle(Outcome outcome, std::int64_t now) {
    std::lock_guard lock(t_.mu);
    reserved_ = false;
    const int free[] = {kFreeFailuresPerAccountAndAddress, kFreeFailuresPerAddress, kFreeFailuresPerAccount};
    // A success forgives the failures this address had on the account (they
    // were its owner's typing) in all three counts.
    const int forgiven = outcome == Outcome::succeeded ? t_.entries[keys_[0]].failures : 0;
    if (outcome == Outcome::succeeded) trust_address(t_, email_, address_, now);
    for (int i = 0; i < 3; ++i) {
      Entry& e = t_.entries[keys_[i]];
      e.in_flight--;
      if (outcome == Outcome::failed) {
        e.failures++;
        e.last_failure = now;
        lock_after_failure(e, free[i], now);
      } else if (forgiven > 0) {
        e.failures = std::max(0, e.failures - forgiven);
        if (e.failures < free[i]) e.locked_until = 0;
      }
      if (e.in_flight == 0 && e.failures == 0) t_.entries.erase(keys_[i]);
    }
  }

  void prune(std::int64_t now) {
    if (t_.entries.size() < kThrottlePruneAt) return;
    std::erase_if(t_.entries, [now](const auto& kv) {
      const Entry& e = kv.second;
      return e.in_flight == 0 && e.locked_until <= now && now - e.last_failure > kFailureMemorySec;
    });
  }

  SignInThrottle& t_;
  const std::string email_, address_;
  const std::string keys_[3];
  bool reserved_ = false;
};

Reply login(Service& s, const Request& req) {
  auto f = text_fields(req, {"email", "password"});
  if (!f.ok()) return failure(400, f.error());
  std::string email = normalise_email((*f)[0]);
  SignInAttempt attempt(s.sign_ins, email, req.remote_addr);
  if (std::int64_t wait = attempt.reserve(now_of(s)); wait > 0) {
    return failure(429, fmt::format("Too many failed sign-ins; try again in {} seconds", wait));
  }
  auto account = find_account_by_email(*s.db, email);
  if (!account.ok()) return failure(500, account.error());
  if (!*account || !password_matches((*account)->password_hash, (*f)[1])) {
    attempt.failed(now_of(s));
    return failure(401, "Wrong e-mail address or password");
  }
  attempt.succeeded(now_of(s));
  std::string token = new_token();
  auto added = add_session(*s.db, (*account)->id, digest_hex(token), now_of(s));
  if (!added.ok()) return failure(500, added.error());
  log_line(s, "info", fmt::format("signed in {}", email));
  return session_reply(s, **account, token);
}

Reply register_account(Service& s, const Request& req) {
  auto f = text_fields(req, {"email", "password", "name", "verificationCode"});
  if (!f.ok()) return failure(400, f.error());
  std::string email = normalise_email((*f)[0]);
  const std::string& password = (*f)[1];
  std::string name = trim((*f)[2]);
  if (!is_valid_email(email)) return failure(400, "Enter a valid e-mail address");
  if (auto r = check_password_rule(password)) return *r;
  if (name.empty()) return failure(400, "The name must not be empty");
  auto existing = find_account_by_email(*s.db, email);
  if (!existing.ok()) return failure(500, existing.error());
  if (*existing) return failure(409, "An account with this e-mail address already exists");
  if (auto r = check_code(s, email, "register", (*f)[3])) return *r;

  auto hash = hash_password(password, s.config.hash_cost);
  if (!hash.ok()) return failure(500, hash.error());
  Account a;
  a.id = new_id();
  a.email = email;
  a.name = name;
  a.password_hash = std::move(hash).value();
  a.preferences = "{}";
  a.created_at = now_of(s);
  std::string token = new_token();
  auto created = create_account(*s.db, a, digest_hex(token));
  // Two registrations of one address racing past the check above meet the
  // UNIQUE constraint here.
  if (!created.ok()) {
    if (created.error().find("UNIQUE") != std::string::npos) {
      return failure(409, "An account with this e-mail address already exists");
    }
    return failure(500, created.error());
  }
  {
    // The address that made the account has signed in to it.
    std::lock_guard lock(s.sign_ins.mu);
    trust_address(s.sign_ins, email, req.remote_addr, a.created_at);
  }
  log_line(s, "info", fmt::format("registered {}", email));
  return session_reply(s, a, token);
}

Reply send_code(Service& s, const Request& req) {
  auto f = text_fields(req, {"email", "type"});
  if (!f.ok()) return failure(400, f.error());
  std::string email = normalise_email((*f)[0]);
  const std::string& purpose = (*f)[1];
  if (!is_valid_email(email)) return failure(400, "Enter a valid e-mail address");
  if (auto r = check_purpose(purpose)) return *r;
  auto existing = find_account_by_email(*s.db, email);
  if (!existing.ok()) return failure(500, existing.error());
  if (purpose == "register" && *existing) return failure(409, "An account with this e-mail address already exists");
  if (purpose == "reset" && !*existing) return failure(404, "No account uses this e-mail address");

  std::int64_t now = now_of(s);
  auto pending = find_code(*s.db, email, purpose);
  if (!pending.ok()) return failure(500, pending.error());
  if (*pending && now - (*pending)->sent_at < kResendWaitSec) {
    return failure(429, fmt::format("Wait {} seconds before requesting another code",
                                    kResendWaitSec - (now - (*pending)->sent_at)));
  }
  std::string code = new_code();
  PendingCode c;
  c.code_digest = digest_hex(code);
  c.sent_at = now;
  c.expires_at = now + kCodeLifetimeSec;
  auto put = put_code(*s.db, email, purpose, c);
  if (!put.ok()) return failure(500, put.error());
  // The one secret this service ever writes down: it stands in for the mail
  // that would carry the code.
  log_line(s, "info", fmt::format("verification code for {} ({}): {}", email, purpose, code));
  if (s.config.deliver_code) s.config.deliver_code(email, purpose, code);
  return done();
}

Reply verify_code(Service& s, const Request& req) {
  auto f = text_fields(req, {"email", "code", "type"});
  if (!f.ok()) return failure(400, f.error());
  std::string email = normalise_email((*f)[0]);
  const std::string& purpose = (*f)[2];
  if (auto r = check_purpose(purpose)) return *r;
  if (auto r = check_code(s, email, purpose, (*f)[1])) return *r;
  auto marked = mark_code_verified(*s.db, email, purpose, now_of(s));
  if (!marked.ok()) return failure(500, marked.error());
  return done();
}

Reply reset_password(Service& s, const Request& req) {
  auto f = text_fields(req, {"email", "newPassword"});
  if (!f.ok()) return failure(400, f.error());
  std::string email = normalise_email((*f)[0]);
  const std::string& password = (*f)[1];
  if (auto r = check_password_rule(password)) return *r;
  // The request carries no code: only an address whose reset code was
  // verified a moment ago may set a new password.
  auto pending = find_code(*s.db, email, "reset");
  if (!pending.ok()) return failure(500, pending.error());
  std::int64_t now = now_of(s);
  if (!*pending || !(*pending)->verified_at || now - *(*pending)->verified_at > kVerifiedResetSec) {
    return failure(403, "Verify the code sent to this e-mail address before setting a new password");
  }
  auto account = find_account_by_email(*s.db, email);
  if (!account.ok()) return failure(500, account.error());
  if (!*account) return failure(404, "No account uses this e-mail address");
  auto hash = hash_password(password, s.config.hash_cost);
  if (!hash.ok()) return failure(500, hash.error());
  auto replaced = replace_password(*s.db, (*account)->id, *hash, email);
  if (!replaced.ok()) return failure(500, replaced.error());
  log_line(s, "info", fmt::format("password reset for {}", email));
  return done();
}

// ---- signed-in routes ---------------------------------------------------------

struct Caller {
  Account account;
  std::string token_digest;
};

std::variant<Caller, Reply> authenticate(Service& s, const Request& req) {
  std::string header = req.get_header_value("Authorization");
  constexpr std::string_view scheme = "bearer ";
  bool bearer = header.size() > scheme.size();
  for (std::size_t i = 0; bearer && i < scheme.size(); ++i) {
    bearer = std::tolower(static_cast<unsigned char>(header[i])) == scheme[i];
  }
  if (!bearer) return failure(401, "Sign in first: the request carries no bearer token");
  std::string digest = digest_hex(trim(std::string_view(header).substr(scheme.size())));
  auto account = find_account_by_token(*s.db, digest, now_of(s), s.config.session_idle_sec);
  if (!account.ok()) return failure(500, account.error());
  if (!*account) return failure(401, "The session is no longer valid; sign in again");
  return Caller{std::move(**account), std::move(digest)};
}

// The synchronisation summary of the calling session: null until this session
// has uploaded, which is how a device that signs in fresh learns that it may
// restore the account's data first.
dw::Result<Json> sync_state_json(Service& s, const Caller& c) {
  auto state = session_sync_state(*s.db, c.token_digest);
  if (!state.ok()) return std::move(state).take_error();
  if (!*state) return Json(nullptr);
  Json j = Json::object();
  j["lastSyncAt"] = (*state)->last_sync_at;
  j["syncCount"] = (*state)->sync_count;
  return j;
}

Reply current_user(Service& s, const Request&, const Caller& c) {
  Json body = Json::object();
  body["user"] = user_json(s, c.account);
  auto state = sync_state_json(s, c);
  if (!state.ok()) return failure(500, state.error());
  body["syncState"] = std::move(state).value();
  return success(std::move(body));
}

Reply logout(Service& s, const Request&, const Caller& c) {
  auto removed = remove_session(*s.db, c.token_digest);
  if (!removed.ok()) return failure(500, removed.error());
  log_line(s, "info", fmt::format("signed out {}", c.account.email));
  return done();
}

Reply update_preferences(Service& s, const Request& req, const Caller& c) {
  auto body = json_object_body(req);
  if (!body.ok()) return failure(400, body.error());
  bool too_large = false;
  auto saved = change_preferences(*s.db, c.account.id, [&](const std::string& text) -> dw::Result<std::string> {
    auto stored = dw::parse_json(text);
    Json merged = stored.ok() && stored->is_object() ? std::move(stored).value() : Json::object();
    for (auto it = body->begin(); it != body->end(); ++it) merged[it.key()] = it.value();
    std::string out = dw::to_compact(merged);
    too_large = out.size() > kMaxPreferencesBytes;
    if (too_large) return dw::err("too large");
    return out;
  });
  if (too_large) {
    return failure(413, fmt::format("The preferences may take at most {} bytes; nothing was changed",
                                    kMaxPreferencesBytes));
  }
  if (!saved.ok()) return failure(500, saved.error());
  return done();
}

// The picture's type from its first bytes, or empty when it is none we keep.
std::string picture_type(std::string_view b) {
  auto starts = [&](std::string_view magic, std::size_t at = 0) {
    return b.size() >= at + magic.size() && b.substr(at, magic.size()) == magic;
  };
  if (starts("\x89PNG\r\n\x1a\n")) return "image/png";
  if (starts("\xff\xd8\xff")) return "image/jpeg";
  if (starts("GIF87a") || starts("GIF89a")) return "image/gif";
  if (starts("RIFF") && starts("WEBP", 8)) return "image/webp";
  return {};
}

Reply upload_avatar(Service& s, const Request& req, const Caller& c) {
  if (!req.is_multipart_form_data() || !req.has_file("file")) {
    return failure(400, "The upload needs a picture in the form field `file`");
  }
  auto file = req.get_file_value("file");
  if (file.content.size() > kMaxAvatarBytes) return failure(413, "The picture must be at most 5 MB");
  std::string type = picture_type(file.content);
  if (type.empty()) return failure(400, "The file is not a PNG, JPEG, WebP or GIF picture");
  std::string id = new_id();
  Avatar avatar{type, std::vector<unsigned char>(file.content.begin(), file.content.end())};
  auto saved = set_avatar(*s.db, c.account.id, id, avatar, now_of(s));
  if (!saved.ok()) return failure(500, saved.error());
  Json body = Json::object();
  body["image"] = fmt::format("{}/avatars/{}", s.base_url, id);
  return success(std::move(body));
}

Reply remove_avatar(Service& s, const Request&, const Caller& c) {
  auto saved = set_avatar(*s.db, c.account.id, std::nullopt, std::nullopt, now_of(s));
  if (!saved.ok()) return failure(500, saved.error());
  return done();
}

Reply ai_insight(Service&, const Request& req, const Caller&) {
  auto body = json_object_body(req);
  if (!body.ok()) return failure(400, body.error());
  std::string lang = req.get_header_value("Accept-Language");
  auto language = lang.rfind("zh", 0) == 0 ? InsightLanguage::Chinese : InsightLanguage::English;
  auto text = weekly_insight(*body, language);
  if (!text.ok()) return failure(400, text.error());
  Json out = Json::object();
  out["insight"] = std::move(text).value();
  return success(std::move(out));
}

// ---- synchronisation ------------------------------------------------------------

std::int64_t now_ms(const Service& s) {
  if (s.config.now) return s.config.now() * 1000;
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// RFC 3339 UTC with milliseconds, the form the application keeps as its cursor.
std::string utc_text_ms(std::int64_t ms) {
  std::string seconds = utc_text(ms / 1000);
  seconds.pop_back();  // the "Z"
  return fmt::format("{}.{:03}Z", seconds, ms % 1000);
}

Reply sync_state(Service& s, const Request&, const Caller& c) {
  auto state = sync_state_json(s, c);
  if (!state.ok()) return failure(500, state.error());
  auto events = count_synced_events(*s.db, c.account.id);
  if (!events.ok()) return failure(500, events.error());
  Json body = Json::object();
  body["syncState"] = std::move(state).value();
  Json stats = Json::object();
  stats["totalEvents"] = *events;
  body["stats"] = std::move(stats);
  return success(std::move(body));
}

// Hands the memory of a large request back to the system: freed memory stays
// with the allocator's arena of the thread that used it, and the server's
// threads take turns, so each would keep the peak of its largest request.
void release_request_memory(const Request& req) {
  std::string().swap(const_cast<Request&>(req).body);
  ::malloc_trim(0);
}

Reply sync_upload(Service& s, const Request& req, const Caller& c) {
  auto started = std::chrono::steady_clock::now();
  // Uploads are read one at a time, which bounds the memory they take
  // together; they are stored one at a time anyway.
  std::lock_guard one_at_a_time(s.upload_mu);
  struct Release {
    const Request& req;
    ~Release() { release_request_memory(req); }
  } release{req};
  auto upload = read_sync_upload(req.body);
  if (!upload.ok()) return failure(400, upload.error());
  std::string().swap(const_cast<Request&>(req).body);
  std::string synced_at = utc_text_ms(now_ms(s));
  auto counts = store_upload(*s.db, c.account.id, c.token_digest, *upload, synced_at);
  if (!counts.ok()) return failure(500, counts.error());
  auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  log_line(s, "info",
           fmt::format("sync from {} ({}): {} records, {} new events{}", c.account.email, upload->device_id,
                       upload->records.size(), counts->events_added, upload->continues ? " (continued)" : ""));
  Json out = Json::object();
  out["syncedAt"] = synced_at;
  Json stats = Json::object();
  stats["eventsAdded"] = counts->events_added;
  stats["appsAdded"] = counts->apps_added;
  stats["duration"] = static_cast<std::int64_t>(elapsed.count());
  out["stats"] = std::move(stats);
  return success(std::move(out));
}

std::int64_t estimated_pages(std::int64_t records) { return (records + kMaxPageSize - 1) / kMaxPageSize; }

Reply download_summary(Service& s, const Request&, const Caller& c) {
  auto total = count_restorable(*s.db, c.account.id);
  if (!total.ok()) return failure(500, total.error());
  Json out = Json::object();
  out["totalRecords"] = *total;
  out["estimatedPages"] = estimated_pages(*total);
  return success(std::move(out));
}

// A positive whole number from the query, or the fallback when the key is absent.
std::optional<std::int64_t> query_count(const Request& req, const char* key, std::int64_t fallback) {
  if (!req.has_param(key)) return fallback;
  std::string text = req.get_param_value(key);
  if (text.empty() || text.size() > 9) return std::nullopt;
  std::int64_t n = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    n = n * 10 + (ch - '0');
  }
  if (n < 1) return std::nullopt;
  return n;
}

// Sessions and pages whose starts are remembered: a restore needs one chain
// of a few hundred pages.
constexpr std::size_t kMaxRestoreChains = 64;
constexpr std::size_t kMaxRemembered = 4096;

// Where page `page` of `size` records starts for the session: after the
// returned position, or at the first record when there is none. `past_end`
// when the account has no such page.
struct PageStart {
  std::optional<RestorePosition> after;
  bool past_end = false;
};

dw::Result<PageStart> page_start(Service& s, const Caller& c, const std::string& chain_key, std::int64_t page,
                                 std::int64_t size) {
  if (page == 1) return PageStart{};
  std::int64_t from = 1;
  std::optional<RestorePosition> after;
  {
    std::lock_guard lock(s.restore_cursors.mu);
    auto& cursors = s.restore_cursors;
    auto it = cursors.chains.find(chain_key);
    if (it != cursors.chains.end()) {
      it->second.used = ++cursors.uses;
      auto& starts = it->second.starts;
      auto at = starts.upper_bound(page);
      if (at != starts.begin()) {
        --at;
        from = at->first;
        after = at->second;
      }
    }
  }
  if (from == page) return PageStart{std::move(after), false};
  auto last_before = restore_position(*s.db, c.account.id, after, (page - from) * size);
  if (!last_before.ok()) return std::move(last_before).take_error();
  if (!*last_before) return PageStart{std::nullopt, true};
  return PageStart{std::move(*last_before), false};
}

void remember_page_start(Service& s, const std::string& chain_key, std::int64_t page, const RestorePosition& start) {
  std::lock_guard lock(s.restore_cursors.mu);
  auto& cursors = s.restore_cursors;
  auto it = cursors.chains.find(chain_key);
  if (it == cursors.chains.end()) {
    if (cursors.chains.size() >= kMaxRestoreChains) {
      auto oldest = std::min_element(cursors.chains.begin(), cursors.chains.end(),
                                     [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
      cursors.chains.erase(oldest);
    }
    it = cursors.chains.emplace(chain_key, RestoreCursors::Chain{}).first;
  }
  it->second.used = ++cursors.uses;
  auto& starts = it->second.starts;
  if (starts.size() < kMaxRemembered || starts.count(page)) starts[page] = start;
}

Reply download_page(Service& s, const Request& req, const Caller& c) {
  auto page = query_count(req, "page", 1);
  if (!page) return failure(400, "Query `page` must be a whole number from 1");
  auto size = query_count(req, "pageSize", kMaxPageSize);
  if (!size || *size > kMaxPageSize) {
    return failure(400, fmt::format("Query `pageSize` must be a whole number from 1 to {}", kMaxPageSize));
  }
  const std::string chain_key = fmt::format("{} {}", c.token_digest, *size);
  auto start = page_start(s, c, chain_key, *page, *size);
  if (!start.ok()) return failure(500, start.error());
  if (start->after) remember_page_start(s, chain_key, *page, *start->after);
  std::vector<PageRecord> records;
  if (!start->past_end) {
    // One record more than the page tells whether another page follows.
    auto read = restore_page(*s.db, c.account.id, start->after, *size + 1);
    if (!read.ok()) return failure(500, read.error());
    records = std::move(read).value();
  }
  bool more = static_cast<std::int64_t>(records.size()) > *size;
  if (more) {
    records.pop_back();
    remember_page_start(s, chain_key, *page + 1, RestorePosition{records.back().list, records.back().record_key});
  }
  // The stored bodies are compact JSON already; they go out as they are.
  std::string out = "{";
  int list = -1;
  for (const auto& r : records) {
    if (r.list != list) {
      if (list >= 0) out += "],";
      out += fmt::format("\"{}\":[", kSyncLists[r.list]);
      list = r.list;
    } else {
      out += ',';
    }
    out += r.body;
  }
  if (list >= 0) out += "],";
  out += more ? "\"hasMore\":true}" : "\"hasMore\":false}";
  return success(dw::raw_json(out));
}

Reply sync_devices(Service& s, const Request&, const Caller& c) {
  auto devices = list_devices(*s.db, c.account.id);
  if (!devices.ok()) return failure(500, devices.error());
  Json list = Json::array();
  for (const auto& d : *devices) {
    Json j = Json::object();
    j["deviceId"] = d.device_id;
    j["deviceName"] = d.device_name;
    j["platform"] = d.platform;
    j["firstSyncAt"] = d.first_sync_at;
    j["lastSyncAt"] = d.last_sync_at;
    j["syncCount"] = d.sync_count;
    list.push_back(std::move(j));
  }
  Json out = Json::object();
  out["devices"] = std::move(list);
  return success(std::move(out));
}

Reply sync_data(Service& s, const Request& req, const Caller& c) {
  std::string type = req.get_param_value("type");
  int list = sync_list_index(type);
  if (list < 0) return failure(400, "Query `type` must name one of the synchronised lists, such as `events`");
  std::string device = req.get_param_value("deviceId");
  if (device.empty()) return failure(400, "Query `deviceId` must name a device");
  auto records = device_records(*s.db, c.account.id, list, device);
  if (!records.ok()) return failure(500, records.error());
  Json items = Json::array();
  for (const auto& body : *records) {
    auto parsed = dw::parse_json(body);
    if (!parsed.ok()) return failure(500, parsed.error());
    items.push_back(std::move(parsed).value());
  }
  Json out = Json::object();
  out["type"] = type;
  out["deviceId"] = device;
  out["records"] = std::move(items);
  return success(std::move(out));
}

// ---- pages the application opens in the browser ---------------------------------

std::string html_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

void write_page(Response& res, std::string_view title, const std::string& body) {
  res.status = 200;
  res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'");
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(fmt::format("<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                              "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
                              "<title>{0}</title><style>body{{font-family:sans-serif;max-width:42rem;margin:2rem auto;"
                              "padding:0 1rem;line-height:1.5}}code{{background:#eee;padding:0 .2em}}</style></head>"
                              "<body><h1>{0}</h1>\n{1}</body></html>\n",
                              title, body),
                  "text/html; charset=utf-8");
}

// The manual: how the application is started and used with this service.
void manual_page(Response& res) {
  write_page(res, "Dayweaver user manual",
             "<p>Dayweaver records which application and web site you use, classifies and scores that time, and "
             "runs focus sessions, goals, check-ins, streaks and achievements on it.</p>\n"
             "<h2>Starting</h2>\n<ul>\n"
             "<li><code>scripts/run.sh</code> installs what is missing, builds, and starts this local web service "
             "and the application.</li>\n"
             "<li>Closing the window keeps Dayweaver running in the tray; <code>--minimized</code> starts it with "
             "the window hidden.</li>\n</ul>\n"
             "<h2>Your account</h2>\n<ul>\n"
             "<li>Register in the window. This service writes the e-mail code to its console and its log.</li>\n"
             "<li>A session not used for 30 days ends (the service's <code>--session-days N</code> changes that); a "
             "password reset ends every session of the account.</li>\n</ul>\n"
             "<h2>Logs</h2>\n<ul>\n"
             "<li><code>DAYWEAVER_LOG</code> sets the log filter (for example "
             "<code>info,dayweaver_lib::tracker=debug</code>); the log and run records are in "
             "<code>~/Library/Logs/dayweaver</code>.</li>\n</ul>\n"
             "<p>The README beside the program tells the rest.</p>\n");
}

void feedback_page(const Service& s, Response& res) {
  const std::string contact = html_text(s.config.operator_contact);
  write_page(res, "Dayweaver feedback",
             fmt::format("<p>Questions, problems and ideas go to the operator of this service: "
                         "<a href=\"mailto:{0}\">{0}</a>.</p>\n",
                         contact));
}

// ---- wiring -------------------------------------------------------------------

void write_reply(Response& res, const Reply& r) {
  res.status = r.status;
  res.set_content(dw::to_compact(r.body), "application/json; charset=utf-8");
}

using PublicRoute = Reply (*)(Service&, const Request&);
using SignedInRoute = Reply (*)(Service&, const Request&, const Caller&);

Reply too_large() { return failure(413, "The request body is too large"); }

constexpr std::size_t kMaxFormParts = 8;

// Reads the body into the request while it arrives (the request is the
// server's own, writable object), keeping no more than the route's limit: a
// chunked body announces no length, so this is where its limit holds. A
// form's parts go to its files. Past the limit, or when the body is not
// wanted at all (keep false), the bytes are read and dropped up to
// kMaxDroppedBytes more, so that a client that is still sending gets the
// answer rather than a reset connection; past that the read stops (the
// connection then ends with the answer). The refusal to answer, if any.
std::optional<Reply> read_body(const Request& req, const httplib::ContentReader& reader, std::size_t limit,
                               bool keep = true) {
  auto& r = const_cast<Request&>(req);
  std::size_t total = 0;
  bool over = false;
  // True when the n bytes are to be kept; stops the read past the allowance.
  auto take = [&](std::size_t n, bool& go_on) {
    total += n;
    over = over || total > limit;
    go_on = total <= limit + kMaxDroppedBytes;
    return keep && !over;
  };
  bool read = false;
  if (req.is_multipart_form_data()) {
    httplib::MultipartFormData* part = nullptr;
    read = reader(
        [&](const httplib::MultipartFormData& header) {
          bool go_on = true;
          const std::size_t n = header.name.size() + header.filename.size() + header.content_type.size();
          if (r.files.size() >= kMaxFormParts) over = true;
          part = take(n, go_on) ? &r.files.emplace(header.name, header)->second : nullptr;
          return go_on;
        },
        [&](const char* data, std::size_t n) {
          bool go_on = true;
          if (take(n, go_on) && part) part->content.append(data, n);
          return go_on;
        });
  } else {
    if (keep && req.has_header("Content-Length")) {
      // Checked against the limit before routing.
      r.body.reserve(std::min<std::size_t>(limit, std::strtoull(req.get_header_value("Content-Length").c_str(), nullptr, 10)));
    }
    read = reader([&](const char* data, std::size_t n) {
      bool go_on = true;
      if (take(n, go_on)) r.body.append(data, n);
      return go_on;
    });
  }
  if (over) {
    std::string().swap(r.body);
    r.files.clear();
    return too_large();
  }
  if (!read) return failure(400, "The request body could not be read");
  return std::nullopt;
}

template <class Handler, class ReadingHandler>
void register_route(Service& s, const std::string& method, const std::string& pattern, Handler plain,
                    ReadingHandler reading) {
  if (method == "GET") s.http.Get(pattern, plain);
  if (method == "POST") s.http.Post(pattern, reading);
  if (method == "PATCH") s.http.Patch(pattern, reading);
  if (method == "DELETE") s.http.Delete(pattern, reading);
}

void add_route(Service& s, const std::string& method, const std::string& pattern, PublicRoute fn,
               std::size_t limit = kMaxSmallRequestBytes) {
  s.body_limits[method + " " + pattern] = limit;
  register_route(
      s, method, pattern, [&s, fn](const Request& req, Response& res) { write_reply(res, fn(s, req)); },
      [&s, fn, limit](const Request& req, Response& res, const httplib::ContentReader& reader) {
        if (auto refused = read_body(req, reader, limit)) return write_reply(res, *refused);
        write_reply(res, fn(s, req));
      });
}

// The caller is known before the body is read: nobody without a session
// makes the service keep a body.
void add_route(Service& s, const std::string& method, const std::string& pattern, SignedInRoute fn,
               std::size_t limit = kMaxSmallRequestBytes) {
  s.body_limits[method + " " + pattern] = limit;
  register_route(
      s, method, pattern,
      [&s, fn](const Request& req, Response& res) {
        auto caller = authenticate(s, req);
        if (auto* r = std::get_if<Reply>(&caller)) return write_reply(res, *r);
        write_reply(res, fn(s, req, std::get<Caller>(caller)));
      },
      [&s, fn, limit](const Request& req, Response& res, const httplib::ContentReader& reader) {
        auto caller = authenticate(s, req);
        if (auto* r = std::get_if<Reply>(&caller)) {
          (void)read_body(req, reader, limit, false);
          return write_reply(res, *r);
        }
        if (auto refused = read_body(req, reader, limit)) return write_reply(res, *refused);
        write_reply(res, fn(s, req, std::get<Caller>(caller)));
      });
}

void serve_avatar(Service& s, const Request& req, Response& res) {
  auto avatar = find_avatar(*s.db, req.matches[1].str());
  if (!avatar.ok()) return write_reply(res, failure(500, avatar.error()));
  if (!*avatar) return write_reply(res, failure(404, "No such picture"));
  res.status = 200;
  // A new upload gets a new address, so an address never changes content.
  res.set_header("Cache-Control", "private, max-age=31536000, immutable");
  res.set_header("X-Content-Type-Options", "nosniff");
  const auto& bytes = (*avatar)->bytes;
  res.set_content(reinterpret_cast<const char*>(bytes.data()), bytes.size(), (*avatar)->content_type);
}

void set_cors(const Service& s, const Request& req, Response& res) {
  std::string origin = req.get_header_value("Origin");
  res.set_header("Vary", "Origin");
  if (!origin.empty() && is_origin_allowed(s.config, origin)) {
    res.set_header("Access-Control-Allow-Origin", origin);
  }
}

// Runs before the body is read. HTTP/1.1 lets a request without
// Content-Length and Transfer-Encoding carry no body; the server library
// would instead wait for the client to close, so such a request is marked as
// empty here (the request is the server's own, writable object). A body
// announced much larger than its route takes is refused before it is read
// (the connection ends with the answer, see install_routes); one a little
// larger is read and dropped by the route (read_body).
httplib::Server::HandlerResponse check_body_length(Service& s, const Request& req, Response& res) {
  if (!req.has_header("Content-Length") && !req.has_header("Transfer-Encoding")) {
    const_cast<Request&>(req).set_header("Content-Length", "0");
    return httplib::Server::HandlerResponse::Unhandled;
  }
  if (!req.has_header("Content-Length")) return httplib::Server::HandlerResponse::Unhandled;
  auto it = s.body_limits.find(req.method + " " + req.path);
  std::size_t limit = it == s.body_limits.end() ? kMaxSmallRequestBytes : it->second;
  const std::string length = req.get_header_value("Content-Length");
  std::uint64_t n = 0;
  bool number = !length.empty() && length.size() <= 19;
  for (char ch : length) {
    if (ch < '0' || ch > '9') number = false;
    if (number) n = n * 10 + static_cast<std::uint64_t>(ch - '0');
  }
  // A little more is read and dropped, so that the client hears the refusal.
  if (number && n <= limit + kMaxDroppedBytes) return httplib::Server::HandlerResponse::Unhandled;
  write_reply(res, number ? too_large() : failure(400, "The Content-Length header is not a number"));
  return httplib::Server::HandlerResponse::Handled;
}

void install_routes(Service& s) {
  add_route(s, "POST", "/api/desktop/auth/login", login);
  add_route(s, "POST", "/api/desktop/auth/register", register_account);
  add_route(s, "POST", "/api/verification/send", send_code);
  add_route(s, "POST", "/api/verification/verify", verify_code);
  add_route(s, "POST", "/api/auth/reset-password", reset_password);
  add_route(s, "GET", "/api/desktop/auth/me", current_user);
  add_route(s, "POST", "/auth/logout", logout);
  add_route(s, "PATCH", "/api/user/preferences", update_preferences);
  add_route(s, "POST", "/api/user/avatar", upload_avatar, kMaxAvatarRequestBytes);
  add_route(s, "DELETE", "/api/user/avatar", remove_avatar);
  add_route(s, "POST", "/api/ai-insight", ai_insight);
  add_route(s, "GET", "/api/sync", sync_state);
  add_route(s, "POST", "/api/sync", sync_upload, kMaxSyncUploadBytes);
  add_route(s, "GET", "/api/sync/download/summary", download_summary);
  add_route(s, "GET", "/api/sync/download", download_page);
  add_route(s, "GET", "/api/sync/devices", sync_devices);
  add_route(s, "GET", "/api/sync/data", sync_data);
  s.http.Get(R"(/avatars/([0-9a-f]{32}))", [&s](const Request& req, Response& res) { serve_avatar(s, req, res); });
  // The about tab's "User Manual" and "Feedback".
  s.http.Get("/docs", [](const Request&, Response& res) { manual_page(res); });
  s.http.Get("/dashboard/feedback", [&s](const Request&, Response& res) { feedback_page(s, res); });
  install_release_routes(s);

  s.http.set_pre_routing_handler([&s](const Request& req, Response& res) {
    if (req.method != "OPTIONS") return check_body_length(s, req, res);
    res.status = 204;
    if (is_origin_allowed(s.config, req.get_header_value("Origin"))) {
      res.set_header("Access-Control-Allow-Methods", "GET, POST, PATCH, DELETE, OPTIONS");
      res.set_header("Access-Control-Allow-Headers", "Authorization, Content-Type");
      res.set_header("Access-Control-Max-Age", "600");
    }
    return httplib::Server::HandlerResponse::Handled;
  });
  s.http.set_post_routing_handler([&s](const Request& req, Response& res) { set_cors(s, req, res); });
  s.http.set_error_handler(httplib::Server::HandlerWithResponse([](const Request& req, Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    std::string message = res.status == 404   ? fmt::format("No such endpoint: {} {}", req.method, req.path)
                          : res.status == 413 ? std::string("The request body is too large")
                                              : fmt::format("The request failed with status {}", res.status);
    write_reply(res, failure(res.status, message));
    return httplib::Server::HandlerResponse::Handled;
  }));
  s.http.set_exception_handler([&s](const Request& req, Response& res, std::exception_ptr ep) {
    std::string what = "unknown error";
    try {
      if (ep) std::rethrow_exception(ep);
    } catch (const std::exception& e) {
      what = e.what();
    } catch (...) {
    }
    log_line(s, "error", fmt::format("{} {} failed: {}", req.method, req.path, what));
    write_reply(res, failure(500, "The service failed to answer this request"));
  });
  s.http.set_logger([&s](const Request& req, const Response& res) {
    log_line(s, "info", fmt::format("{} {} {}", req.method, req.path, res.status));
  });
  // The library's default also sets SO_REUSEPORT, which would let a second
  // service share the port silently instead of failing to start.
  s.http.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // The largest body any route reads; each route has its own limit too.
  s.http.set_payload_max_length(kMaxSyncUploadBytes + kMaxDroppedBytes);
  // One request per connection: a refused body is left unread, and the
  // connection ends with the answer instead of taking those bytes for the
  // next request (which the library would gather whole, line by line).
  s.http.set_keep_alive_max_count(1);
}

// Creates the file readable and writable by its owner only, or takes those
// rights from everyone else when it exists.
dw::Status make_owner_only(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return dw::err(fmt::format("cannot open {}: {}", path.string(), std::strerror(errno)));
  int rc = ::fchmod(fd, 0600);
  int saved = errno;
  ::close(fd);
  if (rc != 0) return dw::err(fmt::format("cannot restrict {}: {}", path.string(), std::strerror(saved)));
  return {};
}

}  // namespace

Service::~Service() {
  if (log) std::fclose(log);
}

std::string normalise_email(std::string_view email) {
  std::string out = trim(email);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_valid_email(std::string_view email) {
  // One "@" with something before it, and a dot after it with something on
  // both sides; no white space anywhere.
  if (email.empty() || email.size() > 254) return false;
  for (unsigned char c : email) {
    if (is_space(c)) return false;
  }
  auto at = email.find('@');
  if (at == std::string_view::npos || at == 0 || email.find('@', at + 1) != std::string_view::npos) return false;
  std::string_view domain = email.substr(at + 1);
  for (std::size_t i = 1; i + 1 < domain.size(); ++i) {
    if (domain[i] == '.') return true;
  }
  return false;
}

bool is_origin_allowed(const ServiceConfig& config, std::string_view origin) {
  if (origin.empty()) return false;
  for (const auto& o : config.allowed_origins) {
    if (o == origin) return true;
  }
  // The development server, the test host and the browser tests serve the
  // application's pages over loopback HTTP on ports of their own.
  static const std::regex loopback(R"(^https?://(127\.0\.0\.1|localhost|\[::1\])(:[0-9]{1,5})?$)");
  return std::regex_match(origin.begin(), origin.end(), loopback);
}

std::string default_operator_contact() {
  // The same rule as the front end's build: the user name, else root.
  for (const char* name : {"USER", "LOGNAME"}) {
    if (const char* v = std::getenv(name); v && *v) return std::string(v) + "@localhost";
  }
  return "root@localhost";
}

void log_line(Service& s, std::string_view level, std::string_view text) {
  std::lock_guard lock(s.log_mu);
  if (!s.log) return;
  std::string line = fmt::format("{} {} {}\n", utc_text(now_of(s)), level, text);
  std::fwrite(line.data(), 1, line.size(), s.log);
  std::fflush(s.log);
}

dw::Result<std::unique_ptr<Service>> make_service(ServiceConfig config) {
  if (!secrets_init()) return dw::err("libsodium failed to start");
  std::error_code ec;
  std::filesystem::create_directories(config.data_dir, ec);
  if (ec) return dw::err(fmt::format("cannot create {}: {}", config.data_dir.string(), ec.message()));
  // The database holds password hashes and the log e-mail codes: the folder
  // and every file of them are the owner's alone, also when an earlier run
  // or another program left them open to others.
  if (::chmod(config.data_dir.c_str(), 0700) != 0) {
    return dw::err(fmt::format("cannot restrict {}: {}", config.data_dir.string(), std::strerror(errno)));
  }
  auto s = std::make_unique<Service>();
  s->config = std::move(config);
  if (s->config.operator_contact.empty()) s->config.operator_contact = default_operator_contact();
  auto db_path = s->config.data_dir / "service.db";
  if (auto st = make_owner_only(db_path); !st.ok()) return std::move(st).take_error();
  // SQLite gives the side files it creates the database's mode; ones that
  // exist already are taken as they are.
  for (const char* side : {"-wal", "-shm"}) {
    auto path = db_path.string() + side;
    if (::chmod(path.c_str(), 0600) != 0 && errno != ENOENT) {
      return dw::err(fmt::format("cannot restrict {}: {}", path, std::strerror(errno)));
    }
  }
  auto db = open_account_db(db_path);
  if (!db.ok()) return std::move(db).take_error();
  s->db = std::move(db).value();
  auto log_path = s->config.data_dir / "dayweaver-service.log";
  if (auto st = make_owner_only(log_path); !st.ok()) return std::move(st).take_error();
  s->log = std::fopen(log_path.c_str(), "a");
  if (!s->log) return dw::err(fmt::format("cannot open {}", log_path.string()));
  install_routes(*s);
  return s;
}

dw::Result<int> bind_service(Service& s, int port) {
  const char* host = "127.0.0.1";
  int bound = port;
  if (port == 0) {
    bound = s.http.bind_to_any_port(host);
    if (bound <= 0) return dw::err("cannot bind to a free port on 127.0.0.1");
  } else if (!s.http.bind_to_port(host, port)) {
    return dw::err(fmt::format("cannot listen on 127.0.0.1:{} (is another service running?)", port));
  }
  s.base_url = fmt::format("http://127.0.0.1:{}", bound);
  return bound;
}

bool serve(Service& s) { return s.http.listen_after_bind(); }

void stop_service(Service& s) { s.http.stop(); }

}  // namespace dws
