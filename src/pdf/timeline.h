#pragma once
// A start-up and paging timeline for benchmarks: with PAGIX_TIMELINE set in the environment,
// every mark prints "pagix-timeline <monotonic seconds> <what>" to stderr. Unset, a mark is one
// test of a flag read once.

namespace pagix::timeline {

bool enabled();
void mark(const char* what);

}  // namespace pagix::timeline
