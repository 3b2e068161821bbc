#include "sync_store.h"

#include <fmt/format.h>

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

struct Field {
  const char* key;
  Kind kind;
};

struct ListShape {
  std::vector<Field> fields;
  std::vector<int> key_fields;  // positions in fields
  int parent_field = -1;        // the field naming an application or category
  int parent_list = -1;
};

const std::vector<ListShape>& shapes() {
  using K = Kind;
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
  return "a value";
}

bool may_be_left_out(Kind kind) { return kind == Kind::opt_text || kind == Kind::rewards; }

Result<SyncRecord> read_record(int list, const ListShape& shape, const Json& v) {
  if (!v.is_object()) return err("must be an object");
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
  for (int i : shape.key_fields) key.push_back(*values[i]);
  r.key = dw::to_compact(key);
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

Result<std::string> optional_text(const Json& body, const char* key) {
  const Json* v = dw::find_member(body, key);
  if (!v || v->is_null()) return std::string();
  if (!v->is_string()) return err(fmt::format("Field `{}` must be a text", key));
  return v->get<std::string>();
}

}  // namespace

int sync_list_index(std::string_view name) {
  for (int i = 0; i < kSyncListCount; ++i)
    if (name == kSyncLists[i]) return i;
  return -1;
}

Result<SyncUpload> read_sync_upload(const Json& body) {
  SyncUpload up;
  const Json* device = dw::find_member(body, "deviceId");
  if (!device || !device->is_string() || device->get<std::string>().empty()) {
    return err("Field `deviceId` must be a non-empty text");
  }
  up.device_id = device->get<std::string>();
  auto name = optional_text(body, "deviceName");
  if (!name.ok()) return std::move(name).take_error();
  up.device_name = std::move(name).value();
  auto platform = optional_text(body, "platform");
  if (!platform.ok()) return std::move(platform).take_error();
  up.platform = std::move(platform).value();
  auto last = optional_text(body, "lastSyncAt");
  if (!last.ok()) return std::move(last).take_error();

  for (int list = 0; list < kSyncListCount; ++list) {
    const char* name_of_list = kSyncLists[list];
    int seen = 0;
    const Json* value = nullptr;
    for (auto it = body.begin(); it != body.end(); ++it) {
      if (it.key() == name_of_list) {
        ++seen;
        value = &it.value();
      }
    }
    if (seen > 1) return err(fmt::format("Field `{}` appears more than once", name_of_list));
    if (!value || value->is_null()) continue;
    if (!value->is_array()) return err(fmt::format("Field `{}` must be a list", name_of_list));
    std::size_t index = 0;
    for (const auto& element : *value) {
      auto r = read_record(list, shapes()[list], element);
      if (!r.ok()) return err(fmt::format("{}[{}]: {}", name_of_list, index, r.error()));
      up.records.push_back(std::move(r).value());
      ++index;
    }
  }
  return up;
}

Result<UploadCounts> store_upload(AccountDb& db, const std::string& account_id, const std::string& token_digest,
                                  const SyncUpload& up, const std::string& synced_at) {
  std::lock_guard lock(db.mu);
  UploadCounts counts;
  auto st = in_transaction(db.conn, [&]() -> Status {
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
    Stmt device(db.conn,
                "INSERT INTO sync_devices (account_id, device_id, device_name, platform, first_sync_at, last_sync_at, "
                "sync_count) VALUES (?1, ?2, ?3, ?4, ?5, ?5, 1) ON CONFLICT(account_id, device_id) DO UPDATE SET "
                "device_name = excluded.device_name, platform = excluded.platform, "
                "last_sync_at = excluded.last_sync_at, sync_count = sync_devices.sync_count + 1");
    device.text(1, account_id).text(2, up.device_id).text(3, up.device_name).text(4, up.platform).text(5, synced_at);
    DW_TRY(device.run());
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

Result<std::int64_t> count_synced_events(AccountDb& db, const std::string& account_id) {
  return count_of(db, "SELECT COUNT(*) FROM sync_records WHERE account_id = ?1 AND list = 4", account_id);
}

Result<std::int64_t> count_restorable(AccountDb& db, const std::string& account_id) {
  return count_of(db, "SELECT COUNT(*) " DW_RESTORABLE, account_id);
}

Result<std::vector<PageRecord>> restore_page(AccountDb& db, const std::string& account_id, std::int64_t offset,
                                             std::int64_t limit) {
  std::lock_guard lock(db.mu);
  // Parents sort first (lists 0 and 1), so no page names a row of a later page.
  Stmt s(db.conn, "SELECT r.list, r.body " DW_RESTORABLE " ORDER BY r.list, r.record_key LIMIT ?2 OFFSET ?3");
  if (!s.ok()) return err(s.error());
  s.text(1, account_id).integer(2, limit).integer(3, offset);
  std::vector<PageRecord> out;
  while (true) {
    int rc = s.step();
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) return err(s.error());
    out.push_back(PageRecord{static_cast<int>(s.col_int(0)), s.col_text(1)});
  }
  return out;
}

#undef DW_RESTORABLE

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
