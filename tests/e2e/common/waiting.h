#pragma once

#include "support/wait_until.h"

namespace lumivid::e2e {

using test::waitUntil;

// Sleeps until the host clock reads `hostTime`.
void sleepUntil(double hostTime);

}  // namespace lumivid::e2e
