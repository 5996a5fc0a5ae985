// Work that may take longer than its caller is willing to wait: a blocked WinINet call cannot be
// cut short (under Wine even closing its handle from another thread leaves it waiting for the
// peer), so the work runs on a thread of its own, which the caller may leave behind.
#pragma once

#include <functional>

// Runs `work` on a thread of its own and waits until it is done or `giveUp`, asked every 100 ms
// on the calling thread, answers true. True when the work is done; false when the caller gave
// up: the work then goes on alone and ends by itself (or with the process), so it must hold
// whatever it uses itself (through shared_ptr) and touch nothing of the caller's. False, without
// running it, when no thread can be started.
bool RunUnlessGivenUp(std::function<void()> work, const std::function<bool()>& giveUp);
