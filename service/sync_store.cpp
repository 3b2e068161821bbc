/*
 * Turns a sync upload's JSON into checked records, keeps them per account, list and key, and
 * serves them back for restore paging and device views. read_sync_upload feeds the text to
 * UploadReader as it parses. Each list element goes through read_record against that list's shape
 * in shapes(), and finish then gives either the upload or the first refusal. store_upload writes
 * the records, the device row and the session row in one transaction. The restore functions walk
 * the stored records in (list, key) order and pass over records whose parent is not held. Each
 * database function holds db.mu for its whole run.
 */
#include "sync_store.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "sql.h"

namespace dws {
namespace {

using dw::err;
using dw::Json;
using dw::Result;
using dw::Status;
using namespace sql;

// The JSON kinds a restore accepts for a field. The nullable kinds must be
// present but may be null (what the check-ins feed sends for a check-in
// without tier or points); claimed rewards are the stored text or the list.
enum class Kind { text, opt_text, i64, i32, f64, boolean, null_text, null_i32, null_f64, rewards };

// One expected member of a record: its JSON key and the kind its value must have.
struct Field {
  const char* key;
  Kind kind;
};

// How one list's records are checked. The values at key_fields, in that order, form the record key
// as a JSON array. parent_field at -1 means the records name no parent.
struct ListShape {
  std::vector<Field> fields;
  std::vector<int> key_fields;  // positions in fields
  int parent_field = -1;        // the field naming an application or category
  // The list index where the parent's record is kept.
  int parent_list = -1;
};

// The vector's position is the list index. It is reached as shapes()[list] with indexes from
// sync_list_index, so its order must match kSyncLists. The table is built once, on the first call.
const std::vector<ListShape>& shapes() {
  using K = Kind;
  // Example: a heatmapHourly record with date "d" and hour 9 has key fields {0, 1}, so its key is
  // the compact text of ["d",9].
  static const std::vector<ListShape> all = {
      // apps
      {{{"appId", K::text}, {"processName", K::text}, {"displayName", K::text}, {"iconPath", K::opt_text},
        {"bundleId", K::opt_text}, {"bundlePath", K::opt_text}, {"exePath", K::opt_text}, {"desktopId", K::opt_text}},
       {0}},
      // categories
      {{{"categoryId", K::text}, {"name", K::text}, {"color", K::text}, {"scoreDefault", K::f64}, {"icon", K::opt_text},
        {"description", K::opt_text}, {"isCustom", K::boolean}, {"sortOrder", K::i32}},
       {0}},
      // userAppCategories
      {{{"appId", K::text}, {"categoryId", K::text}, {"customName", K::opt_text}, {"createdAt", K::text},
        {"updatedAt", K::text}},
       {0}, 1, 1},
      // rules
      {{{"ruleId", K::text}, {"matchType", K::text}, {"pattern", K::text}, {"categoryId", K::opt_text},
        {"productivityScore", K::f64}, {"enabled", K::boolean}},
       {0}, 3, 1},
      // events
      {{{"id", K::text}, {"tsStart", K::text}, {"tsEnd", K::text}, {"appId", K::text}, {"windowTitleHash", K::opt_text},
        {"urlDomain", K::opt_text}, {"inputActive", K::boolean}, {"idle", K::boolean}},
       {0}, 3, kAppsList},
      // dailyAggs
      {{{"date", K::text}, {"totalActiveSec", K::i64}, {"totalIdleSec", K::i64}, {"focusSec", K::i64},
        {"scoreSum", K::f64}, {"topAppIds", K::opt_text}, {"updatedAt", K::text}},
       {0}},
      // heatmapHourly
      {{{"date", K::text}, {"hour", K::i32}, {"activeSec", K::i64}, {"idleSec", K::i64}, {"scoreAvg", K::f64}}, {0, 1}},
      // goals
      {{{"goalId", K::text}, {"goalType", K::text}, {"name", K::text}, {"targetValue", K::i64}, {"targetUnit", K::text},
        {"categoryId", K::opt_text}, {"isLimit", K::boolean}, {"enabled", K::boolean}, {"createdAt", K::text},
        {"updatedAt", K::text}},
       {0}},
      // goalProgress: one row per goal and day, whatever its id
      {{{"id", K::text}, {"goalId", K::text}, {"date", K::text}, {"currentValue", K::i64}, {"targetValue", K::i64},
        {"completed", K::boolean}, {"completedAt", K::opt_text}},
       {1, 2}},
      // userAchievements
      {{{"achievementId", K::text}, {"unlockedAt", K::text}, {"progress", K::i32}, {"notified", K::boolean}}, {0}},
      // checkIns
      {{{"date", K::text}, {"activeSec", K::i64}, {"focusSec", K::i64}, {"efficiency", K::f64}, {"isValid", K::boolean},
        {"isMakeup", K::boolean}, {"tier", K::null_text}, {"basePoints", K::null_i32},
        {"bonusMultiplier", K::null_f64}, {"totalPoints", K::null_i32}, {"createdAt", K::text}},
       {0}},
      // streaks
      {{{"streakId", K::text}, {"startDate", K::text}, {"endDate", K::opt_text}, {"length", K::i32},
        {"isCurrent", K::boolean}, {"rewardsClaimed", K::rewards}},
       {0}},
      // protectionShields
      {{{"id", K::text}, {"total", K::i32}, {"maxHold", K::i32}, {"updatedAt", K::text}}, {0}},
      // userLevels
      {{{"id", K::text}, {"totalPoints", K::i64}, {"currentLevel", K::i32}, {"pointsToNext", K::i64},
        {"updatedAt", K::text}},
       {0}},
      // pointLogs
      {{{"logId", K::text}, {"source", K::text}, {"points", K::i64}, {"description", K::opt_text},
        {"createdAt", K::text}},
       {0}},
      // shieldUsage
      {{{"date", K::text}, {"usedAt", K::text}}, {0}},
  };
  return all;
}

// Floats never fit, even whole ones such as 3.0. Unsigned values fit only up to the largest int64.
bool fits_i64(const Json& v) {
  if (!v.is_number_integer()) return false;
  return !v.is_number_unsigned() ||
         v.get<std::uint64_t>() <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
}

bool fits_i32(const Json& v) {
  if (!fits_i64(v)) return false;
  auto n = v.get<std::int64_t>();
  return n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max();
}

// Empty when the value suits the kind, else what it should have been.
const char* kind_problem(Kind kind, const Json& v) {
  switch (kind) {
    case Kind::text:
      return v.is_string() ? nullptr : "a text";
    case Kind::opt_text:
    case Kind::null_text:
      return v.is_null() || v.is_string() ? nullptr : "a text or null";
    case Kind::i64:
      return fits_i64(v) ? nullptr : "a whole number of 64 bits";
    case Kind::i32:
      return fits_i32(v) ? nullptr : "a whole number of 32 bits";
    case Kind::null_i32:
      return v.is_null() || fits_i32(v) ? nullptr : "a whole number of 32 bits or null";
    case Kind::f64:
      return v.is_number() ? nullptr : "a number";
    case Kind::null_f64:
      return v.is_null() || v.is_number() ? nullptr : "a number or null";
    case Kind::boolean:
      return v.is_boolean() ? nullptr : "true or false";
    case Kind::rewards:
      if (v.is_null() || v.is_string()) return nullptr;
      if (v.is_array()) {
        for (const auto& e : v)
          if (!fits_i32(e)) return "a list of whole numbers, a text or null";
        return nullptr;
      }
      return "a list of whole numbers, a text or null";
  }
  // Reached only for a kind outside the enum.
  return "a value";
}

// The null_ kinds must be present even when null. Only these two may be absent.
bool may_be_left_out(Kind kind) { return kind == Kind::opt_text || kind == Kind::rewards; }

// Members are matched to the shape by key, and keys the shape does not name are dropped. Duplicate
// keys can be caught because UploadReader keeps repeated members separate. The body gets the
// accepted fields in shape order, and that text is what store_upload compares to spot an unchanged
// record.
Result<SyncRecord> read_record(int list, const ListShape& shape, const Json& v) {
  if (!v.is_object()) return err("must be an object");
  // These pointers point into v, which outlives this call.
  std::vector<const Json*> values(shape.fields.size(), nullptr);
  for (auto it = v.begin(); it != v.end(); ++it) {
    for (std::size_t i = 0; i < shape.fields.size(); ++i) {
      if (it.key() != shape.fields[i].key) continue;
      if (values[i]) return err(fmt::format("field `{}` appears more than once", it.key()));
      values[i] = &it.value();
    }
  }
  SyncRecord r;
  r.list = list;
  Json body = Json::object();
  for (std::size_t i = 0; i < shape.fields.size(); ++i) {
    const Field& f = shape.fields[i];
    // An optional field that is absent is left out of the body rather than stored as null.
    if (!values[i]) {
      if (may_be_left_out(f.kind)) continue;
      return err(fmt::format("field `{}` is missing", f.key));
    }
    if (const char* want = kind_problem(f.kind, *values[i])) {
      return err(fmt::format("field `{}` must be {}", f.key, want));
    }
    body[f.key] = *values[i];
  }
  Json key = Json::array();
  // Each key field in shapes() has a kind that may not be left out, so these pointers are all set
  // by now.
  for (int i : shape.key_fields) key.push_back(*values[i]);
  r.key = dw::to_compact(key);
  // The parent key is a one-element array, built the same way as a single-field record key. So
  // categoryId "c1" gives ["c1"], the same text as that category's record key.
  if (shape.parent_field >= 0) {
    const Json* parent = values[shape.parent_field];
    // A rule without category is sent with the empty id; it names nothing.
    if (parent && parent->is_string() && !parent->get<std::string>().empty()) {
      r.parent_key = dw::to_compact(Json::array({*parent}));
    }
  }
  r.body = dw::to_compact(body);
  return r;
}

// Reads an upload document as it is parsed: each record of a list is built,
// checked and reduced to its stored form on its own, so the document is never
// held as a whole tree (an upload body of 20 MB makes a tree of several times
// that). Values the upload does not read are skipped. What it finds is
// judged afterwards in the order a whole-document reader would judge it.
class UploadReader : public nlohmann::json_sax<Json> {
 public:
  // Each callback returns true to go on; false stops the parse. depth_ counts open containers: 0
  // is outside the root, 1 is in the root object, 2 is in a top-level value.
  bool null() override { return scalar(Json(nullptr)); }
  bool boolean(bool v) override { return scalar(Json(v)); }
  bool number_integer(number_integer_t v) override { return scalar(Json(v)); }
  bool number_unsigned(number_unsigned_t v) override { return scalar(Json(v)); }
  bool number_float(number_float_t v, const string_t&) override { return scalar(Json(v)); }
  bool string(string_t& v) override { return scalar(Json(std::move(v))); }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  // A key at depth 1 names a top-level field. Inside a record being built, it waits in the
  // innermost frame for put. Other keys belong to values that are skipped.
  bool key(string_t& k) override {
    if (depth_ == 1) {
      top_key_ = std::move(k);
    } else if (!frames_.empty()) {
      frames_.back().key = std::move(k);
    }
    return true;
  }
  // Keeps the message for finish; returning false ends the parse.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
    parse_error_ = ex.what();
    return false;
  }

  // The document's verdict: its upload, or the first refusal.
  Result<SyncUpload> finish() {
    if (!parse_error_.empty()) return err(fmt::format("The request body is not valid JSON: {}", parse_error_));
    if (!is_object_) return err("The request body must be a JSON object");
    const Header& device = headers_[0];
    if (device.kind != Header::text || device.value.empty()) return err("Field `deviceId` must be a non-empty text");
    for (int i = 1; i < 4; ++i) {
      if (headers_[i].kind == Header::other) return err(fmt::format("Field `{}` must be a text", kHeaderKeys[i]));
    }
    for (int list = 0; list < kSyncListCount; ++list) {
      const ListSeen& l = lists_[list];
      if (l.seen > 1) return err(fmt::format("Field `{}` appears more than once", kSyncLists[list]));
      if (l.last == ListSeen::other) return err(fmt::format("Field `{}` must be a list", kSyncLists[list]));
      // Example: "events[3]: field `appId` is missing".
      if (!l.problem.empty()) return err(fmt::format("{}[{}]: {}", kSyncLists[list], l.problem_at, l.problem));
    }
    SyncUpload up;
    up.device_id = std::move(headers_[0].value);
    up.device_name = std::move(headers_[1].value);
    up.platform = std::move(headers_[2].value);
    // A body with more events and no other list continues the upload before it.
    up.continues = lists_[kEventsList].last == ListSeen::list;
    for (int list = 0; list < kSyncListCount; ++list) {
      if (list != kEventsList && lists_[list].last == ListSeen::list) up.continues = false;
    }
    // Grouping by list puts parents in lists 0 and 1 ahead of their children. Records within a
    // list keep their upload order, so for a key sent twice the later body is stored last.
    std::stable_sort(records_.begin(), records_.end(),
                     [](const SyncRecord& a, const SyncRecord& b) { return a.list < b.list; });
    up.records = std::move(records_);
    return up;
  }

 private:
  static constexpr std::size_t kMaxDepth = 128;
  static constexpr const char* kHeaderKeys[4] = {"deviceId", "deviceName", "platform", "lastSyncAt"};

  // seen marks the first occurrence, which alone counts. A null value leaves kind absent.
  struct Header {
    enum Kind { absent, text, other } kind = absent;
    bool seen = false;
    std::string value;
  };
  // seen counts occurrences, and last is the kind of the latest one. count keeps counting elements
  // after a problem. problem_at is the index of the first refused element.
  struct ListSeen {
    int seen = 0;
    enum Kind { none, list, other } last = none;
    std::size_t count = 0;
    std::string problem;
    std::size_t problem_at = 0;
  };
  // A container under a list element that is still being built, with the key waiting for its next
  // member.
  struct Frame {
    Json value;
    std::string key;
  };

  int header_index(const std::string& key) const {
    for (int i = 0; i < 4; ++i)
      if (key == kHeaderKeys[i]) return i;
    return -1;
  }

  // A value directly under a top-level key.
  void top_value(const Json* scalar_value, bool is_array) {
    if (int h = header_index(top_key_); h >= 0) {
      Header& header = headers_[h];
      if (header.seen) return;  // the first one counts
      header.seen = true;
      if (scalar_value && scalar_value->is_null()) return;
      if (scalar_value && scalar_value->is_string()) {
        header.kind = Header::text;
        header.value = scalar_value->get<std::string>();
      } else {
        header.kind = Header::other;
      }
      return;
    }
    if (int list = sync_list_index(top_key_); list >= 0) {
      ListSeen& l = lists_[list];
      l.seen++;
      l.last = scalar_value && scalar_value->is_null() ? ListSeen::none : is_array ? ListSeen::list : ListSeen::other;
      if (is_array) list_ = list;
    }
  }

  // Called for each direct element of the current list, scalars included, and read_record refuses
  // those. After the first problem, elements are only counted.
  void element(Json v) {
    ListSeen& l = lists_[list_];
    const std::size_t index = l.count++;
    if (!l.problem.empty()) return;
    auto r = read_record(list_, shapes()[list_], v);
    if (!r.ok()) {
      l.problem = r.error();
      l.problem_at = index;
      return;
    }
    records_.push_back(std::move(r).value());
  }

  // A scalar root makes finish refuse the body. Scalars deeper inside skipped values, such as a
  // header object, reach no branch and are dropped.
  bool scalar(Json v) {
    if (depth_ == 0) {
      is_object_ = false;
    } else if (!frames_.empty()) {
      put(std::move(v));
    } else if (depth_ == 1) {
      top_value(&v, false);
    } else if (depth_ == 2 && list_ >= 0) {
      element(std::move(v));
    }
    return true;
  }

  // Past kMaxDepth the parse stops with a parse error. Containers are built only from a list
  // element downward. Anything else below depth 1 is skipped, but depth_ still rises, so close
  // stays matched.
  bool open(Json container) {
    if (depth_ >= kMaxDepth) {
      parse_error_ = "recursion limit exceeded";
      return false;
    }
    const bool array = container.is_array();
    if (depth_ == 0) {
      is_object_ = !array;
    } else if (!frames_.empty() || (depth_ == 2 && list_ >= 0)) {
      frames_.push_back(Frame{std::move(container), {}});
    } else if (depth_ == 1) {
      top_value(nullptr, array);
    }
    ++depth_;
    return true;
  }

  // depth_ drops first, so it is the closed container's own depth. A finished frame goes to its
  // parent or, if it was the outermost, to element. When a top-level value ends, list_ is cleared
  // so later values are not read as elements.
  bool close() {
    --depth_;
    if (!frames_.empty()) {
      Json done = std::move(frames_.back().value);
      frames_.pop_back();
      put(std::move(done));
    } else if (depth_ == 1) {
      list_ = -1;
    }
    return true;
  }

  // With no frame left, the value is a whole list element.
  void put(Json v) {
    if (frames_.empty()) return element(std::move(v));
    Frame& top = frames_.back();
    if (top.value.is_array()) {
      top.value.get_ref<Json::array_t&>().push_back(std::move(v));
    } else {
      // Repeated keys stay separate members, so the record reader sees them.
      auto& members = static_cast<std::vector<std::pair<const std::string, Json>>&>(
          top.value.get_ref<Json::object_t&>());
      members.emplace_back(std::move(top.key), std::move(v));
    }
  }

  std::size_t depth_ = 0;
  bool is_object_ = true;
  std::string parse_error_;
  std::string top_key_;
  int list_ = -1;  // the list whose elements are being read
  std::vector<Frame> frames_;
  Header headers_[4];
  ListSeen lists_[kSyncListCount];
  std::vector<SyncRecord> records_;
};

}  // namespace

// Linear search. -1 for an unknown name, which top_value then ignores.
int sync_list_index(std::string_view name) {
  for (int i = 0; i < kSyncListCount; ++i)
    if (name == kSyncLists[i]) return i;
  return -1;
}

// The strict flag makes content after the root value a parse error. The parse's return value is
// not needed, because finish reports every refusal.
Result<SyncUpload> read_sync_upload(std::string_view text) {
  if (text.empty()) return err("The request needs a JSON object as its body");
  UploadReader reader;
  Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, true);
  return reader.finish();
}

// Everything happens in one transaction, so a failure stores none of the upload and returns no
// counts. Each record is first offered as a new row. sqlite3_changes is 0 when the key already
// exists, and only then does the update run. Only new rows are counted.
Result<UploadCounts> store_upload(AccountDb& db, const std::string& account_id, const std::string& token_digest,
                                  const SyncUpload& up, const std::string& synced_at) {
  std::lock_guard lock(db.mu);
  UploadCounts counts;
  auto st = in_transaction(db.conn, [&]() -> Status {
    // Both statements are prepared once and rebound for each record.
    Stmt add(db.conn,
             "INSERT INTO sync_records (account_id, list, record_key, parent_key, device_id, body) "
             "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT(account_id, list, record_key) DO NOTHING");
    if (!add.ok()) return err(add.error());
    // A record sent again unchanged stays with the device that sent it first.
    Stmt change(db.conn,
                "UPDATE sync_records SET parent_key = ?4, body = ?6, "
                "device_id = CASE WHEN body = ?6 THEN device_id ELSE ?5 END "
                "WHERE account_id = ?1 AND list = ?2 AND record_key = ?3");
    if (!change.ok()) return err(change.error());
    for (const auto& r : up.records) {
      add.text(1, account_id).integer(2, r.list).text(3, r.key).opt_text(4, r.parent_key).text(5, up.device_id);
      add.text(6, r.body);
      DW_TRY(add.run());
      bool added = sqlite3_changes(db.conn) > 0;
      // Reset before the continue, so the next record binds onto a fresh statement.
      add.reset();
      if (added) {
        if (r.list == kEventsList) ++counts.events_added;
        if (r.list == kAppsList) ++counts.apps_added;
        continue;
      }
      change.text(1, account_id).integer(2, r.list).text(3, r.key).opt_text(4, r.parent_key).text(5, up.device_id);
      change.text(6, r.body);
      DW_TRY(change.run());
      change.reset();
    }
    // A new device starts with first and last sync at synced_at and a count of 1. Later bodies add
    // ?6: 0 for a continuation, so an upload sent in several bodies counts once.
    Stmt device(db.conn,
                "INSERT INTO sync_devices (account_id, device_id, device_name, platform, first_sync_at, last_sync_at, "
                "sync_count) VALUES (?1, ?2, ?3, ?4, ?5, ?5, 1) ON CONFLICT(account_id, device_id) DO UPDATE SET "
                "device_name = excluded.device_name, platform = excluded.platform, "
                "last_sync_at = excluded.last_sync_at, sync_count = sync_devices.sync_count + ?6");
    device.text(1, account_id).text(2, up.device_id).text(3, up.device_name).text(4, up.platform).text(5, synced_at);
    device.integer(6, up.continues ? 0 : 1);
    DW_TRY(device.run());
    // One row per session token, holding the device and time of its latest upload.
    Stmt session(db.conn,
                 "INSERT INTO session_syncs (token_digest, account_id, device_id, last_sync_at) VALUES (?1, ?2, ?3, ?4) "
                 "ON CONFLICT(token_digest) DO UPDATE SET device_id = excluded.device_id, "
                 "last_sync_at = excluded.last_sync_at");
    session.text(1, token_digest).text(2, account_id).text(3, up.device_id).text(4, synced_at);
    return session.run();
  });
  if (!st.ok()) return std::move(st).take_error();
  return counts;
}

// Gives none when the token never uploaded. COALESCE gives a count of 0 when the device row is
// gone.
Result<std::optional<SessionSyncState>> session_sync_state(AccountDb& db, const std::string& token_digest) {
  std::lock_guard lock(db.mu);
  Stmt s(db.conn,
         "SELECT s.last_sync_at, COALESCE(d.sync_count, 0) FROM session_syncs s "
         "LEFT JOIN sync_devices d ON d.account_id = s.account_id AND d.device_id = s.device_id "
         "WHERE s.token_digest = ?1");
  if (!s.ok()) return err(s.error());
  s.text(1, token_digest);
  int rc = s.step();
  if (rc == SQLITE_DONE) return std::optional<SessionSyncState>();
  if (rc != SQLITE_ROW) return err(s.error());
  return std::optional<SessionSyncState>(SessionSyncState{s.col_text(0), s.col_int(1)});
}

namespace {

// sql must take the account as ?1 and return one row.
Result<std::int64_t> count_of(AccountDb& db, const char* sql, const std::string& account_id) {
  std::lock_guard lock(db.mu);
  Stmt s(db.conn, sql);
  if (!s.ok()) return err(s.error());
  s.text(1, account_id);
  if (s.step() != SQLITE_ROW) return err(s.error());
  return s.col_int(0);
}

// A record is restorable when it names no parent or its parent is held: an
// event whose application never arrived would make the restore's foreign key
// refuse the whole page.
#define DW_RESTORABLE                                                                                  \
  "FROM sync_records r WHERE r.account_id = ?1 AND (r.parent_key IS NULL OR EXISTS ("                  \
  "SELECT 1 FROM sync_records p WHERE p.account_id = r.account_id "                                    \
  "AND p.list = CASE r.list WHEN 4 THEN 0 ELSE 1 END AND p.record_key = r.parent_key))"

}  // namespace

// Counts every stored event, restorable or not.
Result<std::int64_t> count_synced_events(AccountDb& db, const std::string& account_id) {
  return count_of(db, "SELECT COUNT(*) FROM sync_records WHERE account_id = ?1 AND list = 4", account_id);
}

Result<std::int64_t> count_restorable(AccountDb& db, const std::string& account_id) {
  return count_of(db, "SELECT COUNT(*) " DW_RESTORABLE, account_id);
}

// Restorable records after a position in restore order (list, then key): the
// primary key's index walks them in that order from the position on, so a
// page late in the account's records costs what the first one costs.
#define DW_RESTORABLE_AFTER DW_RESTORABLE " AND (r.list, r.record_key) > (?2, ?3) ORDER BY r.list, r.record_key"

namespace {

// Without a position, (-1, "") sorts before every stored row, since lists start at 0.
void bind_after(Stmt& s, const std::string& account_id, const std::optional<RestorePosition>& after) {
  s.text(1, account_id);
  if (after) {
    s.integer(2, after->list).text(3, after->record_key);
  } else {
    s.integer(2, -1).text(3, "");
  }
}

}  // namespace

// For the next page, pass the last record's list and key as after.
Result<std::vector<PageRecord>> restore_page(AccountDb& db, const std::string& account_id,
                                             const std::optional<RestorePosition>& after, std::int64_t limit) {
  std::lock_guard lock(db.mu);
  // Parents sort first (lists 0 and 1), so no page names a row of a later page.
  Stmt s(db.conn, "SELECT r.list, r.record_key, r.body " DW_RESTORABLE_AFTER " LIMIT ?4");
  if (!s.ok()) return err(s.error());
  bind_after(s, account_id, after);
  s.integer(4, limit);
  std::vector<PageRecord> out;
  while (true) {
    int rc = s.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return err(s.error());
    out.push_back(PageRecord{static_cast<int>(s.col_int(0)), s.col_text(1), s.col_text(2)});
  }
  return out;
}

// Finds the position of the count-th restorable record after `after`. For example, count 500 gives
// OFFSET 499. Gives none when fewer than count remain.
Result<std::optional<RestorePosition>> restore_position(AccountDb& db, const std::string& account_id,
                                                        const std::optional<RestorePosition>& after,
                                                        std::int64_t count) {
  std::lock_guard lock(db.mu);
  // Walks the index alone; no record body is read.
  Stmt s(db.conn, "SELECT r.list, r.record_key " DW_RESTORABLE_AFTER " LIMIT 1 OFFSET ?4");
  if (!s.ok()) return err(s.error());
  bind_after(s, account_id, after);
  s.integer(4, count - 1);
  int rc = s.step();
  if (rc == SQLITE_DONE) return std::optional<RestorePosition>();
  if (rc != SQLITE_ROW) return err(s.error());
  return std::optional<RestorePosition>(RestorePosition{static_cast<int>(s.col_int(0)), s.col_text(1)});
}

#undef DW_RESTORABLE_AFTER
#undef DW_RESTORABLE

// Most recent sync first, comparing the stored text, with ties in device id order.
Result<std::vector<SyncDevice>> list_devices(AccountDb& db, const std::string& account_id) {
  std::lock_guard lock(db.mu);
  Stmt s(db.conn,
         "SELECT device_id, device_name, platform, first_sync_at, last_sync_at, sync_count FROM sync_devices "
         "WHERE account_id = ?1 ORDER BY last_sync_at DESC, device_id");
  if (!s.ok()) return err(s.error());
  s.text(1, account_id);
  std::vector<SyncDevice> out;
  while (true) {
    int rc = s.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return err(s.error());
    out.push_back(SyncDevice{s.col_text(0), s.col_text(1), s.col_text(2), s.col_text(3), s.col_text(4), s.col_int(5)});
  }
  return out;
}

// device_id is set on a record's first insert and changes only when its body changes. So these are
// the bodies that this device last changed in one list, in key text order.
Result<std::vector<std::string>> device_records(AccountDb& db, const std::string& account_id, int list,
                                                const std::string& device_id) {
  std::lock_guard lock(db.mu);
  Stmt s(db.conn,
         "SELECT body FROM sync_records WHERE account_id = ?1 AND list = ?2 AND device_id = ?3 ORDER BY record_key");
  if (!s.ok()) return err(s.error());
  s.text(1, account_id).integer(2, list).text(3, device_id);
  std::vector<std::string> out;
  while (true) {
    int rc = s.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return err(s.error());
    out.push_back(s.col_text(0));
  }
  return out;
}

}  // namespace dws
