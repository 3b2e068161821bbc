// The update host of the local service: the release published into the data
// folder's "releases" folder (scripts/release.sh --publish writes it there).
//   GET /latest.json          the manifest; 204 when no release is published
//   GET /releases/<file>      a file of the release (archive, signature)
#pragma once

#include "service.h"

namespace dws {

void install_release_routes(Service& service);

}  // namespace dws
