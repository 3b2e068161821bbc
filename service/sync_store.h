// What the service keeps of the application's uploads: the latest version of
// every synchronised record per account (with the device that last changed
// it), each device's upload count, and the last upload of each session, which
// tells a device that has already uploaded from one that signs in fresh.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "account_store.h"
#include "core/json.h"
#include "core/result.h"

namespace dws {

// The sixteen lists of an upload, in the order a restore must merge them:
// applications and categories come before the rows that name them.
inline constexpr const char* kSyncLists[] = {
    "apps",      "categories",      "userAppCategories", "rules",      "events",     "dailyAggs",
    "heatmapHourly", "goals",       "goalProgress",      "userAchievements", "checkIns", "streaks",
    "protectionShields", "userLevels", "pointLogs",      "shieldUsage"};
inline constexpr int kSyncListCount = 16;
inline constexpr int kEventsList = 4;
inline constexpr int kAppsList = 0;

// One record of an upload, ready to store: its list, its key within the list,
// the key of the application or category it names, and its body reduced to
// the fields a restore reads.
struct SyncRecord {
  int list = 0;
  std::string key;
  std::optional<std::string> parent_key;
  std::string body;
};

struct SyncUpload {
  std::string device_id;
  std::string device_name;
  std::string platform;
  // The application sends a long history in several bodies: the first with
  // every list, the ones after it with the header and more events only. Such
  // a body continues the upload before it and is not an upload of its own.
  bool continues = false;
  std::vector<SyncRecord> records;
};

// Reads an upload document from its JSON text; the message names the first
// field that a restore would refuse, so nothing is stored that could not be
// brought back.
dw::Result<SyncUpload> read_sync_upload(std::string_view text);

// The list's position in kSyncLists, or -1.
int sync_list_index(std::string_view name);

struct UploadCounts {
  std::int64_t events_added = 0;
  std::int64_t apps_added = 0;
};

struct SessionSyncState {
  std::string last_sync_at;
  std::int64_t sync_count = 0;
};

// Stores the upload in one transaction and records it for the device and the
// session: a record already held is replaced by the new version.
dw::Result<UploadCounts> store_upload(AccountDb& db, const std::string& account_id, const std::string& token_digest,
                                      const SyncUpload& upload, const std::string& synced_at);

// The session's last upload, or nothing when this session has not uploaded.
dw::Result<std::optional<SessionSyncState>> session_sync_state(AccountDb& db, const std::string& token_digest);

dw::Result<std::int64_t> count_synced_events(AccountDb& db, const std::string& account_id);

// Records a restore can take: those whose application or category is held too.
dw::Result<std::int64_t> count_restorable(AccountDb& db, const std::string& account_id);

// A record's place in restore order: its list, then its key.
struct RestorePosition {
  int list = 0;
  std::string record_key;
};

// Up to limit restorable records in restore order after the position (from
// the first when there is none).
struct PageRecord {
  int list = 0;
  std::string record_key;
  std::string body;
};
dw::Result<std::vector<PageRecord>> restore_page(AccountDb& db, const std::string& account_id,
                                                 const std::optional<RestorePosition>& after, std::int64_t limit);

// The position of the count-th restorable record after the position (count
// from 1), or nothing when there are fewer.
dw::Result<std::optional<RestorePosition>> restore_position(AccountDb& db, const std::string& account_id,
                                                            const std::optional<RestorePosition>& after,
                                                            std::int64_t count);

struct SyncDevice {
  std::string device_id;
  std::string device_name;
  std::string platform;
  std::string first_sync_at;
  std::string last_sync_at;
  std::int64_t sync_count = 0;
};
dw::Result<std::vector<SyncDevice>> list_devices(AccountDb& db, const std::string& account_id);

// The bodies of one list last changed by one device, in key order.
dw::Result<std::vector<std::string>> device_records(AccountDb& db, const std::string& account_id, int list,
                                                    const std::string& device_id);


}  // namespace dws
