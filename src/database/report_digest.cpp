#include "database/report_digest.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <unordered_map>

namespace dw::report_digest {

namespace {

constexpr std::int64_t kSlot = 900;
constexpr std::uint64_t kVersion = 2;
// Numbers of applications beyond this are not ours: read the rows instead.
constexpr std::int64_t kMaxNum = 1 << 24;
// Spans of recorded history longer than this (about 30 years) read the rows.
constexpr std::int64_t kMaxBuckets = 30 * 366 * 24;

std::atomic<bool> g_enabled{true};
// The hour buckets [first, end) that digests were built for on a read-only
// connection where no row of the bucket was stored, waiting for store_pending.
thread_local std::int64_t t_pending_first = 0, t_pending_end = 0;

// A bucket that upkeep is about to digest holds a placeholder: a text
// digest with this prefix and a token of its own. Every write to an event
// of the bucket deletes the row (the triggers), so a digest built from any
// snapshot that still shows the placeholder may replace it for as long as
// the same placeholder is stored: nothing the digest depends on changed in
// between. Readers take a placeholder for a missing digest.
constexpr std::string_view kPlaceholder = "pending:";

// The application numbers a digest was built with that were not stored yet.
using AddedNumbers = std::vector<std::pair<std::int64_t, std::string>>;

// A digest built on a read connection over a placeholder, to be stored.
struct Ready {
  std::int64_t hour = 0;
  std::string token;
  std::string blob;
  std::shared_ptr<const AddedNumbers> added;
};
thread_local std::vector<Ready> t_ready;
// The file the pending work of this thread belongs to: work left for another
// database is dropped rather than written to this one.
thread_local std::string t_pending_file;

struct Deferred {
  std::filesystem::path file;  // of the database the read was of
  std::function<Status(Conn&)> write;
};
thread_local std::vector<Deferred> t_deferred;

// Notes the file whose reads leave pending work, dropping what another left.
void pending_for(Conn& conn) {
  const char* name = sqlite3_db_filename(conn.raw(), "main");
  const std::string file = name ? name : "";
  if (file == t_pending_file) return;
  t_ready.clear();
  t_pending_first = t_pending_end = 0;
  t_pending_file = file;
}

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

void put(std::string& out, std::uint64_t v) {
  while (v >= 0x80) {
    out += static_cast<char>((v & 0x7f) | 0x80);
    v >>= 7;
  }
  out += static_cast<char>(v);
}

void put_signed(std::string& out, std::int64_t v) {
  put(out, (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63));
}

struct Reader {
  const unsigned char* p;
  const unsigned char* end;
  bool bad = false;

  std::uint64_t get() {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      if (p == end || shift > 63) {
        bad = true;
        return 0;
      }
      const unsigned char c = *p++;
      v |= static_cast<std::uint64_t>(c & 0x7f) << shift;
      if (!(c & 0x80)) return v;
    }
  }
  // A non-negative count or sum.
  std::int64_t amount() {
    std::uint64_t v = get();
    if (v > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      bad = true;
      return 0;
    }
    return static_cast<std::int64_t>(v);
  }
  std::int64_t get_signed() {
    const std::uint64_t v = get();
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
};

// The text bounds of hour bucket `hour` (days since the epoch times 24 plus the hour).
std::string bucket_lo(std::int64_t hour) {
  const auto day = static_cast<Day>(floor_div(hour, 24));
  const int h = static_cast<int>(hour - static_cast<std::int64_t>(day) * 24);
  std::string s = report_time::format_day(day);
  if (h > 0) {
    s += 'T';
    s += static_cast<char>('0' + h / 10);
    s += static_cast<char>('0' + h % 10);
  }
  return s;
}

std::string bucket_hi(std::int64_t hour) { return bucket_lo(hour + 1); }

// The bucket holding a text that starts with a date of four-digit year; none
// for any other text.
std::optional<std::int64_t> bucket_of(std::string_view text) {
  if (text.size() < 10) return std::nullopt;
  auto day = report_time::parse_day(text.substr(0, 10));
  if (!day.ok() || report_time::format_day(*day) != text.substr(0, 10)) return std::nullopt;
  const std::int64_t base = static_cast<std::int64_t>(*day) * 24;
  for (int h = 23; h > 0; --h)
    if (text >= bucket_lo(base + h)) return base + h;
  return base;
}

struct SlotAcc {
  std::int64_t slot = 0;
  std::int64_t rows = 0, active_rows = 0, idle = 0, clip_active = 0, clip_idle = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> apps;  // number, seconds
};

struct BucketAcc {
  std::vector<SlotAcc> slots;
  std::vector<Overrun> overruns;

  SlotAcc& slot(std::int64_t s) {
    for (auto it = slots.rbegin(); it != slots.rend(); ++it)
      if (it->slot == s) return *it;
    slots.push_back(SlotAcc{});
    slots.back().slot = s;
    return slots.back();
  }

  std::string encode(std::int64_t hour) {
    std::sort(slots.begin(), slots.end(), [](const SlotAcc& a, const SlotAcc& b) { return a.slot < b.slot; });
    std::string out;
    put(out, kVersion);
    put(out, slots.size());
    std::int64_t prev = hour * 4;
    for (auto& s : slots) {
      put_signed(out, s.slot - prev);
      prev = s.slot;
      put(out, static_cast<std::uint64_t>(s.rows));
      put(out, static_cast<std::uint64_t>(s.active_rows));
      put(out, static_cast<std::uint64_t>(s.idle));
      put(out, static_cast<std::uint64_t>(s.clip_active));
      put(out, static_cast<std::uint64_t>(s.clip_idle));
      std::sort(s.apps.begin(), s.apps.end());
      put(out, s.apps.size());
      for (const auto& [num, secs] : s.apps) {
        put(out, static_cast<std::uint64_t>(num));
        put(out, static_cast<std::uint64_t>(secs));
      }
    }
    put(out, overruns.size());
    for (const auto& o : overruns) {
      put_signed(out, o.start - hour * 3600);
      put(out, static_cast<std::uint64_t>(o.end - o.start));
      put(out, o.idle ? 1 : 0);
    }
    return out;
  }
};

// A stored digest read back into its parts; none when it is not one.
std::optional<BucketAcc> decode(std::string_view blob, std::int64_t hour) {
  Reader r{reinterpret_cast<const unsigned char*>(blob.data()),
           reinterpret_cast<const unsigned char*>(blob.data()) + blob.size()};
  if (r.get() != kVersion) return std::nullopt;
  const std::uint64_t n_slots = r.get();
  if (r.bad || n_slots > blob.size()) return std::nullopt;
  BucketAcc b;
  std::int64_t slot = hour * 4;
  for (std::uint64_t i = 0; i < n_slots; ++i) {
    SlotAcc s;
    slot += r.get_signed();
    s.slot = slot;
    s.rows = r.amount();
    s.active_rows = r.amount();
    s.idle = r.amount();
    s.clip_active = r.amount();
    s.clip_idle = r.amount();
    const std::uint64_t n_apps = r.get();
    if (r.bad || n_apps > blob.size()) return std::nullopt;
    for (std::uint64_t k = 0; k < n_apps; ++k) {
      const std::int64_t num = r.amount();
      const std::int64_t secs = r.amount();
      s.apps.emplace_back(num, secs);
    }
    b.slots.push_back(std::move(s));
  }
  const std::uint64_t n_over = r.get();
  if (r.bad || n_over > blob.size()) return std::nullopt;
  for (std::uint64_t i = 0; i < n_over; ++i) {
    Overrun o;
    o.start = hour * 3600 + r.get_signed();
    o.end = o.start + r.amount();
    o.idle = r.get() != 0;
    b.overruns.push_back(o);
  }
  if (r.bad || r.p != r.end) return std::nullopt;
  return b;
}

// Application numbers of the digests.
struct Numbers {
  TextMap<std::int64_t> by_id;
  std::vector<int> app_of;  // number -> catalogue index or -1
  std::vector<std::pair<std::int64_t, std::string>> added;
  std::int64_t next = 1;

  std::int64_t number(const report_scan::Catalog& cat, std::string_view app_id) {
    if (auto it = by_id.find(app_id); it != by_id.end()) return it->second;
    const std::int64_t n = next++;
    by_id.emplace(std::string(app_id), n);
    added.emplace_back(n, std::string(app_id));
    if (static_cast<std::size_t>(n) >= app_of.size()) app_of.resize(static_cast<std::size_t>(n) + 1, -1);
    const auto* a = cat.find(app_id);
    app_of[static_cast<std::size_t>(n)] = a ? a->index : -1;
    return n;
  }
};

bool load_numbers(Conn& conn, const report_scan::Catalog& cat, Numbers& nums) {
  auto stmt = conn.cached("SELECT num, app_id FROM report_apps");
  if (!stmt.ok()) return false;
  for (;;) {
    auto step = stmt->step();
    if (!step.ok()) return false;
    if (!*step) break;
    if (stmt->column_type(0) != SQLITE_INTEGER || stmt->column_type(1) != SQLITE_TEXT) return false;
    const std::int64_t n = stmt->col_int(0);
    if (n <= 0 || n >= kMaxNum) return false;
    std::string id = stmt->col_text(1);
    if (static_cast<std::size_t>(n) >= nums.app_of.size()) nums.app_of.resize(static_cast<std::size_t>(n) + 1, -1);
    const auto* a = cat.find(id);
    nums.app_of[static_cast<std::size_t>(n)] = a ? a->index : -1;
    nums.next = std::max(nums.next, n + 1);
    if (!nums.by_id.emplace(std::move(id), n).second) return false;
  }
  return nums.next < kMaxNum;
}

// Builds the digests of the consecutive buckets [first, first + count) from the rows.
bool build(Conn& conn, const report_scan::Catalog& cat, Numbers& nums, std::int64_t first, std::size_t count,
           std::vector<std::string>& out) {
  std::vector<std::string> los(count);
  for (std::size_t i = 0; i < count; ++i) los[i] = bucket_lo(first + static_cast<std::int64_t>(i));
  const std::string hi = bucket_hi(first + static_cast<std::int64_t>(count) - 1);
  auto stmt = conn.cached(
      "SELECT ts_start, ts_end, CASE WHEN typeof(idle) = 'integer' THEN idle ELSE -1 END, app_id FROM "
      "activity_events WHERE ts_start >= ?1 AND ts_start < ?2");
  if (!stmt.ok()) return false;
  stmt->bind_all(los[0], hi);
  sqlite3_stmt* raw = stmt->raw();
  std::vector<BucketAcc> acc(count);
  for (;;) {
    auto step = stmt->step();
    if (!step.ok()) return false;
    if (!*step) break;
    auto text = [&](int col) -> std::string_view {
      const unsigned char* p = sqlite3_column_text(raw, col);
      return p ? std::string_view(reinterpret_cast<const char*>(p)) : std::string_view();
    };
    // The same reading of a row as report_scan::scan.
    const std::string_view start_text = text(0);
    auto start = report_time::parse_stored_time(start_text);
    if (!start) continue;
    const auto end = report_time::parse_stored_time(text(1));
    const std::int64_t idle = sqlite3_column_int64(raw, 2);
    const std::string_view app_id = text(3);
    // SQLite compares texts bytewise, as string_view does.
    const std::string_view full(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                                static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
    auto it = std::upper_bound(los.begin(), los.end(), full,
                               [](std::string_view t, const std::string& lo) { return t < lo; });
    if (it == los.begin()) return false;
    BucketAcc& b = acc[static_cast<std::size_t>(it - los.begin() - 1)];
    const std::int64_t slot = floor_div(start->sec, kSlot);
    SlotAcc& s = b.slot(slot);
    ++s.rows;
    if (idle == 0) ++s.active_rows;
    if (end) {
      const std::int64_t secs = std::max<std::int64_t>(0, end->sec - start->sec);
      if (idle == 1) {
        s.idle += secs;
      } else if (idle == 0) {
        const std::int64_t n = nums.number(cat, app_id);
        auto a = std::find_if(s.apps.begin(), s.apps.end(), [&](const auto& p) { return p.first == n; });
        if (a == s.apps.end())
          s.apps.emplace_back(n, secs);
        else
          a->second += secs;
      }
      if (idle != -1 && end->sec > start->sec) {
        if (end->sec <= (slot + 1) * kSlot)
          (idle == 1 ? s.clip_idle : s.clip_active) += end->sec - start->sec;
        else
          b.overruns.push_back(Overrun{start->sec, end->sec, idle == 1});
      }
    }
  }
  out.resize(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = acc[i].encode(first + static_cast<std::int64_t>(i));
  return true;
}

enum class Walk { ok, malformed, zone_splits_slot };

// Walks one digest. `emit` false only checks it: its form, its application
// numbers and that the zone gives each slot one local date and hour.
Walk walk(std::string_view blob, std::int64_t hour, const Numbers& nums, report_time::LocalZone& zone, bool emit,
          std::vector<SlotApp>& apps, const std::function<void(const Slot&)>& on_slot,
          std::vector<Overrun>* overruns) {
  Reader r{reinterpret_cast<const unsigned char*>(blob.data()),
           reinterpret_cast<const unsigned char*>(blob.data()) + blob.size()};
  if (r.get() != kVersion) return Walk::malformed;
  const std::uint64_t n_slots = r.get();
  if (r.bad || n_slots > blob.size()) return Walk::malformed;
  std::int64_t slot = hour * 4;
  Slot s;
  for (std::uint64_t i = 0; i < n_slots; ++i) {
    const std::int64_t delta = r.get_signed();
    if (delta < -(std::int64_t{1} << 40) || delta > (std::int64_t{1} << 40)) return Walk::malformed;
    slot += delta;
    s.start = slot * kSlot;
    s.bucket = hour;
    s.rows = r.amount();
    s.active_rows = r.amount();
    s.idle_seconds = r.amount();
    s.clip_active = r.amount();
    s.clip_idle = r.amount();
    const std::uint64_t n_apps = r.get();
    if (r.bad || n_apps > blob.size()) return Walk::malformed;
    apps.clear();
    for (std::uint64_t k = 0; k < n_apps; ++k) {
      const std::uint64_t num = r.get();
      const std::int64_t secs = r.amount();
      if (r.bad || num == 0 || num >= nums.app_of.size()) return Walk::malformed;
      apps.push_back(SlotApp{nums.app_of[num], secs, static_cast<std::int64_t>(num)});
    }
    if (r.bad) return Walk::malformed;
    zone.day_hour_of(s.start, s.day, s.hour);
    if (!emit) {
      Day d;
      int h;
      zone.day_hour_of(s.start + kSlot - 1, d, h);
      if (d != s.day || h != s.hour) return Walk::zone_splits_slot;
      continue;
    }
    s.apps = apps;
    on_slot(s);
  }
  const std::uint64_t n_over = r.get();
  if (r.bad || n_over > blob.size()) return Walk::malformed;
  for (std::uint64_t i = 0; i < n_over; ++i) {
    Overrun o;
    o.start = hour * 3600 + r.get_signed();
    o.end = o.start + r.amount();
    o.idle = r.get() != 0;
    if (r.bad) return Walk::malformed;
    if (emit && overruns) overruns->push_back(o);
  }
  return !r.bad && r.p == r.end ? Walk::ok : Walk::malformed;
}

// Holds a savepoint, so that the digests built from the rows are stored in
// the transaction that read them, and no writer can slip in between.
class Savepoint {
 public:
  explicit Savepoint(Conn& conn)
      : conn_(conn), outer_(sqlite3_get_autocommit(conn.raw()) == 0), open_(conn.exec("SAVEPOINT report_digest").ok()) {}
  ~Savepoint() {
    if (!open_ || conn_.exec("RELEASE report_digest").ok()) return;
    // Never leave the connection inside a transaction of ours: the stored
    // digests are only a saving, so drop them rather than keep it open.
    roll_back();
    if (!conn_.exec("RELEASE report_digest").ok() && !outer_) (void)conn_.exec("ROLLBACK");
  }
  bool open() const { return open_; }
  void roll_back() { (void)conn_.exec("ROLLBACK TO report_digest"); }

 private:
  Conn& conn_;
  bool outer_;  // a transaction was open already
  bool open_;
};

bool store(Conn& conn, const Numbers& nums, std::int64_t first, const std::vector<std::string>& blobs,
           const std::vector<char>& built) {
  if (!nums.added.empty()) {
    auto ins = conn.prepare("INSERT INTO report_apps (num, app_id) VALUES (?1, ?2)");
    if (!ins.ok()) return false;
    for (const auto& [n, id] : nums.added) {
      if (!ins->bind_all(n, id).run().ok()) return false;
      (void)ins->reset();
    }
  }
  auto ins = conn.prepare("INSERT OR REPLACE INTO report_buckets (hour, lo, hi, digest) VALUES (?1, ?2, ?3, ?4)");
  if (!ins.ok()) return false;
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    if (!built[i]) continue;
    const std::int64_t hour = first + static_cast<std::int64_t>(i);
    ins->bind_all(hour, bucket_lo(hour), bucket_hi(hour));
    if (sqlite3_bind_blob64(ins->raw(), 4, blobs[i].data(), blobs[i].size(), SQLITE_STATIC) != SQLITE_OK) return false;
    if (!ins->run().ok()) return false;
    (void)ins->reset();
  }
  return true;
}

}  // namespace

std::optional<std::pair<std::int64_t, std::int64_t>> bucket_span(Conn& conn, std::int64_t from, std::int64_t to) {
  // The buckets of the dates of report_time::text_range, cut to those that
  // can hold rows: a range of decades costs no more than the years recorded.
  std::int64_t first = floor_div(from - 15 * 3600, 86400) * 24;
  std::int64_t end = (floor_div(to - 1 + 15 * 3600, 86400) + 1) * 24;
  {
    std::string ends[2];
    const char* sql[2] = {"SELECT MIN(ts_start) FROM activity_events", "SELECT MAX(ts_start) FROM activity_events"};
    for (int i = 0; i < 2; ++i) {
      auto stmt = conn.cached(sql[i]);
      if (!stmt.ok()) return std::nullopt;
      auto step = stmt->step();
      if (!step.ok() || !*step) return std::nullopt;
      if (stmt->column_type(0) == SQLITE_NULL) return std::pair<std::int64_t, std::int64_t>{0, 0};  // no events at all
      ends[i] = stmt->col_text(0);
    }
    if (auto b = bucket_of(ends[0])) first = std::max(first, *b);
    if (auto b = bucket_of(ends[1])) end = std::min(end, *b + 1);
  }
  if (end <= first) return std::pair<std::int64_t, std::int64_t>{0, 0};
  // Bucket texts sort like their dates only while years have four digits.
  for (std::int64_t hour : {first, end}) {
    int y;
    unsigned m, d;
    report_time::ymd_from_day(static_cast<Day>(floor_div(hour, 24)), y, m, d);
    if (y < 1000 || y > 9998) return std::nullopt;
  }
  if (end - first > kMaxBuckets) return std::nullopt;
  return std::pair{first, end};
}

std::optional<std::pair<std::int64_t, std::int64_t>> history_span(Conn& conn) {
  // Starts that name no year from 1000 to 9998 lie outside every bucket:
  // the digests answer only when none of them is readable.
  {
    auto stmt = conn.cached("SELECT ts_start FROM activity_events WHERE ts_start < '1000' OR ts_start >= '9999'");
    if (!stmt.ok()) return std::nullopt;
    for (;;) {
      auto step = stmt->step();
      if (!step.ok()) return std::nullopt;
      if (!*step) break;
      if (stmt->column_type(0) != SQLITE_TEXT || report_time::parse_stored_time(stmt->col_text(0))) return std::nullopt;
    }
  }
  std::optional<std::int64_t> ends[2];
  const char* sql[2] = {"SELECT MIN(ts_start) FROM activity_events WHERE ts_start >= '1000' AND ts_start < '9999'",
                        "SELECT MAX(ts_start) FROM activity_events WHERE ts_start >= '1000' AND ts_start < '9999'"};
  for (int i = 0; i < 2; ++i) {
    auto stmt = conn.cached(sql[i]);
    if (!stmt.ok()) return std::nullopt;
    auto step = stmt->step();
    if (!step.ok() || !*step) return std::nullopt;
    if (stmt->column_type(0) == SQLITE_NULL) return std::pair<std::int64_t, std::int64_t>{0, 0};
    ends[i] = bucket_of(stmt->col_text(0));
    if (!ends[i]) return std::nullopt;
  }
  const std::int64_t first = *ends[0], end = *ends[1] + 1;
  if (end - first > kMaxBuckets) return std::nullopt;
  return std::pair{first, end};
}

void set_enabled(bool on) { g_enabled.store(on); }
bool enabled() { return g_enabled.load(); }

namespace {

std::string new_token() {
  thread_local std::mt19937_64 rng{std::random_device{}() ^
                                   static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string t(kPlaceholder);
  for (int i = 0; i < 2; ++i) {
    std::uint64_t v = rng();
    for (int k = 0; k < 16; ++k, v >>= 4) t += kHex[v & 15];
  }
  return t;
}

// Stores digests built over placeholders, each only where its placeholder is
// still stored, in one transaction of the write connection. The numbers the
// builders gave to applications are kept where they are still free, and
// changed in the digest where another writer has used them meanwhile.
bool store_ready(Conn& conn, std::span<const Ready> list) {
  return with_transaction(conn, [&](Conn& c) -> Status {
    TextMap<std::int64_t> by_id;
    std::unordered_map<std::int64_t, std::string> by_num;
    std::int64_t next = 1;
    {
      auto stmt = c.prepare("SELECT num, app_id FROM report_apps");
      if (!stmt.ok()) return std::move(stmt).take_error();
      for (;;) {
        auto step = stmt->step();
        if (!step.ok()) return std::move(step).take_error();
        if (!*step) break;
        const std::int64_t n = stmt->col_int(0);
        std::string id = stmt->col_text(1);
        next = std::max(next, n + 1);
        by_num.emplace(n, id);
        by_id.emplace(std::move(id), n);
      }
    }
    if (next >= kMaxNum) return err("application numbers exhausted");
    auto add_number = c.prepare("INSERT INTO report_apps (num, app_id) VALUES (?1, ?2)");
    if (!add_number.ok()) return std::move(add_number).take_error();
    auto put_digest =
        c.prepare("UPDATE report_buckets SET digest = ?1 WHERE hour = ?2 AND typeof(digest) = 'text' AND digest = ?3");
    if (!put_digest.ok()) return std::move(put_digest).take_error();
    // The numbers of one builder map the same way for all its digests.
    std::map<const AddedNumbers*, std::unordered_map<std::int64_t, std::int64_t>> maps;
    for (const Ready& r : list) {
      auto [it, fresh] = maps.try_emplace(r.added.get());
      auto& map = it->second;
      if (fresh && r.added) {
        for (const auto& [n, id] : *r.added) {
          std::int64_t to = n;
          if (auto known = by_id.find(id); known != by_id.end()) {
            to = known->second;
          } else {
            if (by_num.count(n)) to = next++;
            if (to >= kMaxNum) return err("application numbers exhausted");
            DW_TRY(add_number->bind_all(to, id).run());
            DW_TRY(add_number->reset());
            by_num.emplace(to, id);
            by_id.emplace(id, to);
          }
          if (to != n) map.emplace(n, to);
        }
      }
      std::string blob = r.blob;
      if (!map.empty()) {
        auto parts = decode(blob, r.hour);
        if (!parts) continue;
        for (auto& slot : parts->slots)
          for (auto& [num, secs] : slot.apps)
            if (auto m = map.find(num); m != map.end()) num = m->second;
        blob = parts->encode(r.hour);
      }
      put_digest->bind(2, r.hour).bind(3, r.token);
      if (sqlite3_bind_blob64(put_digest->raw(), 1, blob.data(), blob.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        return err(c.last_error());
      DW_TRY(put_digest->run());
      DW_TRY(put_digest->reset());
    }
    return {};
  }).ok();
}

// Digests stored per hold of the write lock: a few milliseconds of writing.
constexpr std::size_t kStoreBatch = 256;

bool store_all_ready(Database& db, std::vector<Ready>& ready) {
  for (std::size_t i = 0; i < ready.size(); i += kStoreBatch) {
    auto g = db.lock();
    if (!store_ready(g.conn(), std::span<const Ready>(ready).subspan(i, std::min(kStoreBatch, ready.size() - i))))
      return false;
  }
  ready.clear();
  return true;
}

// Keeps the log of changed buckets within what readers that keep decoded
// digests look back on; one further back starts afresh. A few thousand rows
// per hold of the write lock.
void trim_change_log(Database& db) {
  for (int round = 0; round < 64; ++round) {
    auto g = db.lock();
    if (!g->exec("DELETE FROM report_bucket_changes WHERE seq IN (SELECT seq FROM report_bucket_changes WHERE seq < "
                 "(SELECT MAX(seq) FROM report_bucket_changes) - 50000 ORDER BY seq LIMIT 4000)")
             .ok() ||
        g->changes() < 4000)
      return;
  }
}

// One upkeep at a time per database: a second waits and then finds the work done.
struct UpkeepTurn {
  std::mutex mutex;
};

// Hours built per read: the read connection's snapshot, and the digests kept
// in memory until stored, stay small.
constexpr std::int64_t kBuildBatch = 1024;

// Digests every bucket of the hours `span(conn)` answers that has none
// stored: placeholders first (short write transactions), then the digests
// built on a read connection, then stored over their placeholders (short
// write transactions).
template <class Span>
void prepare_hours(Database& db, Span&& span) {
  auto turn = db.memo<UpkeepTurn>("report_digest.upkeep");
  std::lock_guard<std::mutex> hold(turn->mutex);
  // The hours without a stored digest, placeholders or none. Read on the
  // write connection: its cache holds the digests the reports read, where
  // a read connection starts afresh after every write of another.
  std::vector<std::int64_t> todo;
  std::vector<char> has_row;
  std::int64_t first = 0;
  {
    auto g = db.lock();
    const std::optional<std::pair<std::int64_t, std::int64_t>> hours = span(g.conn());
    if (!hours || hours->second <= hours->first || hours->second - hours->first > kMaxBuckets) return;
    first = hours->first;
    const std::int64_t end = hours->second;
    has_row.assign(static_cast<std::size_t>(end - first), 0);
    auto stmt = g->prepare("SELECT hour, typeof(digest) = 'blob' FROM report_buckets WHERE hour >= ?1 AND hour < ?2");
    if (!stmt.ok()) return;
    stmt->bind_all(first, end);
    std::vector<char> stored(has_row.size(), 0);
    for (;;) {
      auto step = stmt->step();
      if (!step.ok()) return;
      if (!*step) break;
      const auto i = static_cast<std::size_t>(stmt->col_int(0) - first);
      has_row[i] = 1;
      stored[i] = stmt->col_int(1) != 0;
    }
    for (std::size_t i = 0; i < stored.size(); ++i)
      if (!stored[i]) todo.push_back(first + static_cast<std::int64_t>(i));
  }
  if (todo.empty()) return;
  for (std::size_t i = 0; i < todo.size(); i += kStoreBatch) {
    auto g = db.lock();
    auto ok = with_transaction(g.conn(), [&](Conn& c) -> Status {
      auto ins = c.prepare("INSERT OR IGNORE INTO report_buckets (hour, lo, hi, digest) VALUES (?1, ?2, ?3, ?4)");
      if (!ins.ok()) return std::move(ins).take_error();
      for (std::size_t k = i; k < std::min(todo.size(), i + kStoreBatch); ++k) {
        if (has_row[static_cast<std::size_t>(todo[k] - first)]) continue;
        DW_TRY(ins->bind_all(todo[k], bucket_lo(todo[k]), bucket_hi(todo[k]), new_token()).run());
        DW_TRY(ins->reset());
      }
      return {};
    });
    if (!ok.ok()) return;
  }
  const report_scan::Catalog no_catalog;
  for (std::size_t i = 0; i < todo.size();) {
    // The hours of this read: consecutive runs within kBuildBatch hours.
    const std::int64_t lo = todo[i];
    std::size_t j = i;
    while (j < todo.size() && todo[j] < lo + kBuildBatch) ++j;
    const std::int64_t hi = todo[j - 1] + 1;
    std::vector<Ready> ready;
    {
      auto g = db.read();
      Conn& conn = g.conn();
      Savepoint sp(conn);
      if (!sp.open()) return;
      // The placeholders this snapshot shows; only their hours are built.
      std::map<std::int64_t, std::string> tokens;
      {
        auto stmt = conn.prepare(
            "SELECT hour, digest FROM report_buckets WHERE hour >= ?1 AND hour < ?2 AND typeof(digest) = 'text'");
        if (!stmt.ok()) return;
        stmt->bind_all(lo, hi);
        for (;;) {
          auto step = stmt->step();
          if (!step.ok()) return;
          if (!*step) break;
          std::string token = stmt->col_text(1);
          if (token.rfind(kPlaceholder, 0) == 0) tokens.emplace(stmt->col_int(0), std::move(token));
        }
      }
      Numbers nums;
      if (!load_numbers(conn, no_catalog, nums)) return;
      std::vector<std::pair<std::int64_t, std::int64_t>> runs;
      for (const auto& [hour, token] : tokens) {
        if (!runs.empty() && runs.back().second == hour)
          ++runs.back().second;
        else
          runs.emplace_back(hour, hour + 1);
      }
      std::vector<std::pair<std::int64_t, std::string>> built;
      for (const auto& [a, b] : runs) {
        std::vector<std::string> blobs;
        if (!build(conn, no_catalog, nums, a, static_cast<std::size_t>(b - a), blobs)) return;
        for (std::int64_t h = a; h < b; ++h) built.emplace_back(h, std::move(blobs[static_cast<std::size_t>(h - a)]));
      }
      auto added = std::make_shared<const AddedNumbers>(std::move(nums.added));
      for (auto& [hour, blob] : built) ready.push_back(Ready{hour, tokens[hour], std::move(blob), added});
    }
    if (!store_all_ready(db, ready)) return;
    i = j;
  }
  trim_change_log(db);
}

}  // namespace

void prepare(Database& db, std::int64_t from, std::int64_t to) {
  if (!g_enabled.load() || !db.has_read_pool() || to <= from) return;
  prepare_hours(db, [&](Conn& conn) { return bucket_span(conn, from, to); });
}

void prepare_history(Database& db) {
  if (!g_enabled.load() || !db.has_read_pool()) return;
  prepare_hours(db, [](Conn& conn) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
    auto span = history_span(conn);
    // As many rows as hours: nothing to do, or so little (rows outside the
    // history after its first hours were deleted) that the reader builds it.
    // Counted from the small index on the bucket texts, not the digests.
    auto rows = conn.cached("SELECT COUNT(*) FROM report_buckets");
    if (span && rows.ok()) {
      auto step = rows->step();
      if (step.ok() && *step && rows->col_int(0) >= span->second - span->first) return std::nullopt;
    }
    return span;
  });
}

bool many_missing(Conn& conn, std::int64_t from, std::int64_t to) {
  // A day of hours is built under the caller's lock in a few milliseconds.
  constexpr std::int64_t kFew = 24;
  if (!g_enabled.load() || to <= from) return false;
  auto span = bucket_span(conn, from, to);
  if (!span || span->second - span->first <= kFew) return false;
  auto stmt = conn.cached(
      "SELECT COUNT(*) FROM report_buckets WHERE hour >= ?1 AND hour < ?2 AND typeof(digest) = 'blob'");
  if (!stmt.ok()) return false;
  stmt->bind_all(span->first, span->second);
  auto step = stmt->step();
  return step.ok() && *step && span->second - span->first - stmt->col_int(0) > kFew;
}

void defer_write(const Database& db, std::function<Status(Conn&)> write) {
  t_deferred.push_back(Deferred{db.path(), std::move(write)});
}

void store_pending(Database& db) {
  std::vector<Ready> ready;
  ready.swap(t_ready);
  const std::int64_t first = t_pending_first, end = t_pending_end;
  t_pending_first = t_pending_end = 0;
  std::vector<Deferred> deferred;
  deferred.swap(t_deferred);
  // Work of another file (a read whose caller never stored) is dropped.
  std::error_code ec;
  const bool ours = !t_pending_file.empty() && std::filesystem::equivalent(t_pending_file, db.path(), ec);
  t_pending_file.clear();
  if (ours) {
    if (!ready.empty() && db.has_read_pool()) store_all_ready(db, ready);
    if (end > first)
      prepare_hours(db, [&](Conn&) { return std::optional(std::pair{first, end}); });
    else if (!ready.empty())
      trim_change_log(db);
  }
  for (auto& d : deferred) {
    if (!std::filesystem::equivalent(d.file, db.path(), ec)) continue;
    auto g = db.lock();
    (void)with_transaction(g.conn(), [&](Conn& c) { return d.write(c); });
  }
}

bool visit(Conn& conn, report_time::LocalZone& zone, const report_scan::Catalog& cat, std::int64_t from,
           std::int64_t to, const std::function<void(const Slot&)>& on_slot, std::vector<Overrun>* overruns,
           std::vector<std::pair<std::int64_t, bool>>* buckets) {
  if (!g_enabled.load() || to <= from) return false;
  Savepoint sp(conn);
  if (!sp.open()) return false;
  auto span = bucket_span(conn, from, to);
  if (!span) return false;
  const std::int64_t first = span->first, end = span->second;
  if (end <= first) return true;
  const std::size_t count = static_cast<std::size_t>(end - first);

  Numbers nums;
  if (!load_numbers(conn, cat, nums)) return false;
  std::vector<std::string> blobs(count);
  std::vector<char> have(count, 0);
  // The placeholder of each hour that shows one.
  std::vector<std::string> tokens(count);
  {
    auto stmt = conn.cached("SELECT hour, lo, digest FROM report_buckets WHERE hour >= ?1 AND hour < ?2");
    if (!stmt.ok()) return false;
    stmt->bind_all(first, first + static_cast<std::int64_t>(count));
    for (;;) {
      auto step = stmt->step();
      if (!step.ok()) return false;
      if (!*step) break;
      const std::int64_t hour = stmt->col_int(0);
      if (stmt->col_text(1) != bucket_lo(hour)) continue;
      const auto i = static_cast<std::size_t>(hour - first);
      if (stmt->column_type(2) == SQLITE_TEXT) {
        std::string text = stmt->col_text(2);
        if (text.rfind(kPlaceholder, 0) == 0) tokens[i] = std::move(text);
        continue;
      }
      if (stmt->column_type(2) != SQLITE_BLOB) continue;
      const void* p = sqlite3_column_blob(stmt->raw(), 2);
      blobs[i].assign(static_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(stmt->raw(), 2)));
      have[i] = 1;
    }
  }
  std::vector<SlotApp> apps;
  // Digests that fail their check are rebuilt like missing ones; a zone that
  // splits a slot is the zone's, so the rows must answer.
  for (std::size_t i = 0; i < count; ++i) {
    if (!have[i]) continue;
    const Walk w = walk(blobs[i], first + static_cast<std::int64_t>(i), nums, zone, false, apps, on_slot, nullptr);
    if (w == Walk::zone_splits_slot) return false;
    if (w == Walk::malformed) have[i] = 0;
  }
  std::vector<char> built(count, 0);
  bool any_built = false;
  for (std::size_t i = 0; i < count;) {
    if (have[i]) {
      ++i;
      continue;
    }
    std::size_t j = i;
    while (j < count && !have[j]) ++j;
    std::vector<std::string> run;
    if (!build(conn, cat, nums, first + static_cast<std::int64_t>(i), j - i, run)) return false;
    for (std::size_t k = i; k < j; ++k) {
      blobs[k] = std::move(run[k - i]);
      built[k] = 1;
      if (walk(blobs[k], first + static_cast<std::int64_t>(k), nums, zone, false, apps, on_slot, nullptr) != Walk::ok)
        return false;
    }
    any_built = true;
    i = j;
  }
  bool stored = true;
  if (any_built && sqlite3_db_readonly(conn.raw(), "main") == 1) {
    stored = false;
    pending_for(conn);
    // Over a placeholder the digest is kept for store_pending; elsewhere the
    // hour is noted for it to digest.
    auto added = std::make_shared<const AddedNumbers>(nums.added);
    for (std::size_t i = 0; i < count; ++i) {
      if (!built[i]) continue;
      const std::int64_t hour = first + static_cast<std::int64_t>(i);
      if (!tokens[i].empty()) {
        t_ready.push_back(Ready{hour, tokens[i], blobs[i], added});
        continue;
      }
      if (t_pending_end == t_pending_first) {
        t_pending_first = hour;
        t_pending_end = hour + 1;
      }
      t_pending_first = std::min(t_pending_first, hour);
      t_pending_end = std::max(t_pending_end, hour + 1);
    }
  } else if (any_built && !store(conn, nums, first, blobs, built)) {
    stored = false;
    sp.roll_back();
  }
  if (buckets)
    for (std::size_t i = 0; i < count; ++i)
      buckets->emplace_back(first + static_cast<std::int64_t>(i), stored || !built[i]);
  for (std::size_t i = 0; i < count; ++i)
    (void)walk(blobs[i], first + static_cast<std::int64_t>(i), nums, zone, true, apps, on_slot, overruns);
  return true;
}

}  // namespace dw::report_digest
