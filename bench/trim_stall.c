// Preloaded into the viewer by bench/trim_stall.sh: times every malloc_trim the process makes and
// the longest that an allocation on the main (UI) thread waited while one ran, since a trim
// locks each arena, the UI thread's included, while it walks it. Prints one line per trim to
// stderr: "pagix-trim <monotonic s> trim <ms> ui-wait <ms>"; on other threads and outside
// trims it only passes the calls on. Not part of the program.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

extern void* __libc_malloc(size_t);
extern void* __libc_calloc(size_t, size_t);
extern void* __libc_realloc(void*, size_t);
extern void __libc_free(void*);

static atomic_int trims_running;
static _Atomic long long ui_wait_ns;  // longest wait on the UI thread during the running trim

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000ll + t.tv_nsec;
}

static int on_ui_thread(void) { return syscall(SYS_gettid) == getpid(); }

static void note(long long start) {
  const long long waited = now_ns() - start;
  long long seen = atomic_load(&ui_wait_ns);
  while (waited > seen && !atomic_compare_exchange_weak(&ui_wait_ns, &seen, waited)) {
  }
}

#define TIMED(call)                                                          \
  do {                                                                       \
    if (atomic_load_explicit(&trims_running, memory_order_relaxed) == 0 ||   \
        !on_ui_thread())                                                     \
      return call;                                                           \
    const long long start = now_ns();                                        \
    __typeof__(call) result = call;                                          \
    note(start);                                                             \
    return result;                                                           \
  } while (0)

void* malloc(size_t n) { TIMED(__libc_malloc(n)); }
void* calloc(size_t n, size_t m) { TIMED(__libc_calloc(n, m)); }
void* realloc(void* p, size_t n) { TIMED(__libc_realloc(p, n)); }
void free(void* p) {
  if (atomic_load_explicit(&trims_running, memory_order_relaxed) == 0 || !on_ui_thread()) {
    __libc_free(p);
    return;
  }
  const long long start = now_ns();
  __libc_free(p);
  note(start);
}

int malloc_trim(size_t pad) {
  static int (*real)(size_t);
  if (real == NULL) real = (int (*)(size_t))dlsym(RTLD_NEXT, "malloc_trim");
  atomic_store(&ui_wait_ns, 0);
  atomic_fetch_add(&trims_running, 1);
  const long long start = now_ns();
  const int result = real(pad);
  const long long end = now_ns();
  atomic_fetch_sub(&trims_running, 1);
  char line[128];
  const int length = snprintf(line, sizeof line, "pagix-trim %lld.%06lld trim %.2f ms ui-wait %.2f ms\n",
                              end / 1000000000ll, end % 1000000000ll / 1000, (end - start) / 1e6,
                              atomic_load(&ui_wait_ns) / 1e6);
  if (length > 0) (void)!write(2, line, (size_t)length);
  return result;
}
