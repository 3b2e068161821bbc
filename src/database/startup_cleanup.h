// Start-up clean-up of what an earlier run left behind.
#pragma once

#include <cstdint>

#include "core/clock.h"
#include "core/result.h"
#include "database/database.h"

namespace dw {

// Cancels every focus session still marked 'active' whose planned end (start
// plus target) lies more than 30 minutes before `now`, writing `now` as its
// end in the stored RFC 3339 form. A more recent active session is left for
// the focus features to pick up. Returns the number of sessions cancelled.
Result<std::int64_t> cancel_stale_focus_sessions(Database& db, SysTime now);

// Earlier versions stored an application's names and paths as the bytes the
// desktop gave, which need not be UTF-8, and such a row could be read by no
// list or upload. Rewrites each such text with every ill-formed part as
// U+FFFD, as the tracker now stores it, a few hundred rows per transaction.
// Finding none takes no write lock. Returns the number of rows mended.
Result<std::int64_t> mend_app_texts(Database& db);

}  // namespace dw
