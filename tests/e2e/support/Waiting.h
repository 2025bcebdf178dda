#pragma once
// Conditions awaited with deadlines, never fixed sleeps: a slow or loaded machine only
// makes a test wait longer, not fail.
#include <chrono>
#include <functional>

namespace kvtest {

// How long a user-visible reaction may take: the given seconds, times KV_E2E_PATIENCE
// when set (sanitizer builds start programs more slowly).
std::chrono::milliseconds Patience(int seconds = 30);

// Polls condition until it holds (true) or the deadline passes (false).
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = Patience());

} // namespace kvtest
