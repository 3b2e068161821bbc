// The data export: active time per local date and application, as CSV or JSON text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "database/report_time.h"
#include "records/reports.h"

namespace dw {

class Database;

// Rows of local dates `first` to `last`, newest date first, then longest first.
Result<std::vector<ExportRow>> get_export_rows(Database& db, report_time::Day first, report_time::Day last);

// CSV: a UTF-8 byte-order mark, the Chinese header, one line per row; text
// fields quoted when they hold a comma, quote or line break, and an apostrophe
// before a text cell that a spreadsheet would read as a formula.
std::string export_csv(const std::vector<ExportRow>& rows);
// The rows as a pretty JSON array.
std::string export_json(const std::vector<ExportRow>& rows);

}  // namespace dw
