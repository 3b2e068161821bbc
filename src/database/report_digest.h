// Hourly digests of the recorded events, the fast path of the reports.
//
// An hour bucket is a range of start texts: for date D, bucket 0 runs from
// "D" up to "DT01", bucket h from "DThh" up to the next hour's text, bucket 23
// up to the next date. The buckets of consecutive dates tile the text line, so
// the buckets of the dates of a report's text range hold exactly the rows the
// report selects. A bucket's digest sums its events per 15-minute UTC slot of
// their start (rows, idle seconds, active seconds per application, and the
// seconds of events that end inside their slot by idle kind) and lists the
// events that run past their slot. Categories are applied when reading, so a
// rule or pin change needs no rebuild.
//
// Digests are exact by construction: triggers on `activity_events` drop the
// digest of every bucket a write touches (schema.cpp), whoever writes. A
// missing or unreadable digest is rebuilt from the rows and stored in the
// transaction that read them; upkeep off the write lock builds on a read
// connection over a placeholder row that any such write would have dropped,
// and stores only where that placeholder is still there. When the local zone does not move in whole
// 15-minute steps around the slots in question, or the digests cannot be read
// or built, `visit` answers false and the report reads the rows.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "database/database.h"
#include "database/report_scan.h"

namespace dw::report_digest {

using report_time::Day;

// Active seconds of one application in a slot; `app` is its catalogue index,
// -1 when the application has no row.
struct SlotApp {
  int app = -1;
  std::int64_t seconds = 0;
  std::int64_t num = 0;  // the application's number in report_apps
};

struct Slot {
  std::int64_t start = 0;  // first instant of the slot
  std::int64_t bucket = 0;  // the hour bucket whose digest holds it
  Day day = 0;             // local date and hour of every instant of the slot
  int hour = 0;
  std::int64_t rows = 0;          // events with a readable start
  std::int64_t active_rows = 0;   // of those, idle = 0 (any end)
  std::int64_t idle_seconds = 0;  // idle = 1, readable duration
  // Seconds of the events (integer idle) that end inside their start slot,
  // split into idle = 1 and any other integer.
  std::int64_t clip_active = 0, clip_idle = 0;
  std::span<const SlotApp> apps;  // idle = 0 with a readable duration
};

// An event with integer idle that runs past the end of its start slot.
struct Overrun {
  std::int64_t start = 0, end = 0;
  bool idle = false;
};

// Reads the slots of every event whose start text lies in the text range of
// the instants [from, to) (report_time::text_range); callers test the slot's
// date. Overruns of those events are appended to `overruns` when given.
// Answers false, having called nothing, when the digests cannot answer.
// `buckets`, when given, receives every bucket read, with whether its digest
// is stored (read from the table or stored now) rather than only built.
bool visit(Conn& conn, report_time::LocalZone& zone, const report_scan::Catalog& cat, std::int64_t from,
           std::int64_t to, const std::function<void(const Slot&)>& on_slot, std::vector<Overrun>* overruns,
           std::vector<std::pair<std::int64_t, bool>>* buckets = nullptr);

// The hour buckets [first, end) that can hold the events of the instants
// [from, to), cut to those of the recorded starts ({0, 0} without events);
// none when the digests cannot answer for them.
std::optional<std::pair<std::int64_t, std::int64_t>> bucket_span(Conn& conn, std::int64_t from, std::int64_t to);

// The hour buckets [first, end) of every recorded start ({0, 0} without
// events); none when a readable start lies outside every bucket (a year
// before 1000 or after 9998) or the span is beyond reason.
std::optional<std::pair<std::int64_t, std::int64_t>> history_span(Conn& conn);

// On a read-only connection the digests built from the rows are used but
// not stored; the thread notes them, and `store_pending` (called once the
// read connection is given back) stores them through the writer, with the
// writes left by `defer_write`.
void store_pending(Database& db);

// A short write that a read on a read connection of `db` leaves for the
// writer: store_pending runs it in a transaction of its own.
void defer_write(const Database& db, std::function<Status(Conn&)> write);

// Stores the digest of every hour bucket that can hold the events of the
// instants [from, to) (`prepare_history`: of every recorded start) and has
// none stored. The digests are built on a read connection and written in
// short transactions, so the writer is never held for long; called before
// a report takes the write lock, whose `visit` then finds them stored.
// Without read connections it does nothing: `visit` builds what it needs.
void prepare(Database& db, std::int64_t from, std::int64_t to);
void prepare_history(Database& db);
// Whether more digests of the instants [from, to) are missing than `visit`
// builds in a few milliseconds: reason to `prepare` them first.
bool many_missing(Conn& conn, std::int64_t from, std::int64_t to);

// Whether reports use the digests (on by default); tests compare both paths.
void set_enabled(bool on);
bool enabled();

}  // namespace dw::report_digest
