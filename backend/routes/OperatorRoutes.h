// OperatorRoutes: the operator's endpoints of the running server, answered only with the operator's
// bearer token (metricsTokenFile; the Router checks it), never on the game's paths. The server
// holds its SQLite file alone, so the command line (brightlake-server payouts ...) goes through
// these.
//   GET  /operator/payouts?state=pending      the payouts, newest first (state optional)
//   POST /operator/payouts/mark-paid?id=N     an operator paid it by hand
//   POST /operator/payouts/mark-failed?id=N   it will never be paid: what it took returns
#pragma once

#include <string>

#include "backend/http/Router.h"
#include "backend/rules/Clock.h"
#include "backend/store/Store.h"

namespace srv {

void AddOperatorRoutes(Router& router, Store& store, const Clock& clock);

}  // namespace srv
