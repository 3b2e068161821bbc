#include "database/report_digest.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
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
// connection, waiting for store_pending.
thread_local std::int64_t t_pending_first = 0, t_pending_end = 0;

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

void store_pending(Database& db) {
  if (t_pending_end == t_pending_first) return;
  const std::int64_t lo = t_pending_first * 3600, hi = t_pending_end * 3600;
  t_pending_first = t_pending_end = 0;
  // A week of buckets per hold of the write lock, newest first, so a history
  // built from cold never stops the tracker for long.
  constexpr std::int64_t kStep = 7 * 86400;
  const auto noop = [](const Slot&) {};
  for (std::int64_t to = hi; to > lo; to -= kStep) {
    auto g = db.lock();
    auto cat = report_scan::load_catalog(g.conn());
    if (!cat.ok()) return;
    report_time::LocalZone zone;
    if (!visit(g.conn(), zone, *cat, std::max(lo, to - kStep), to, noop, nullptr)) return;
  }
  // The log of changed buckets only needs to reach back as far as readers
  // that keep decoded digests look; one further back starts afresh.
  auto g = db.lock();
  (void)g->exec(
      "DELETE FROM report_bucket_changes WHERE seq < (SELECT MAX(seq) FROM report_bucket_changes) - 50000");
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
  {
    auto stmt = conn.cached("SELECT hour, lo, digest FROM report_buckets WHERE hour >= ?1 AND hour < ?2");
    if (!stmt.ok()) return false;
    stmt->bind_all(first, first + static_cast<std::int64_t>(count));
    for (;;) {
      auto step = stmt->step();
      if (!step.ok()) return false;
      if (!*step) break;
      const std::int64_t hour = stmt->col_int(0);
      if (stmt->column_type(2) != SQLITE_BLOB || stmt->col_text(1) != bucket_lo(hour)) continue;
      const auto i = static_cast<std::size_t>(hour - first);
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
    for (std::size_t i = 0; i < count; ++i) {
      if (!built[i]) continue;
      const std::int64_t hour = first + static_cast<std::int64_t>(i);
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
