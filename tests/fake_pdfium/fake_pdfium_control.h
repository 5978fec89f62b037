#pragma once
// Control side of the fake engine library that the tests build (libfake_pdfium.so). It
// exports every engine function the binding needs, plus the fake_pdfium_* functions below.
//
// The binding loads the library with RTLD_LOCAL, so a test reaches these functions through
// FakePdfiumControl::open(path) with the very path the worker binds (a copy at another path
// is a separate library with its own state).
//
// Behaviour without scripting: FPDFAvail_GetDocument succeeds, 1 page of 612 x 792 points,
// no text, no search hits, no delay. Every engine call is appended to the call log as its
// export name, with the page index after a space for FPDF_LoadPage ("FPDF_LoadPage 3").

#include <dlfcn.h>

#include <stdexcept>
#include <string>
#include <type_traits>

extern "C" {
// Back to the unscripted behaviour; empties the call log and opens the gate.
void fake_pdfium_reset(void);
// Page count that FPDF_GetPageCount reports (may be negative).
void fake_pdfium_set_page_count(int count);
// Size of one page, or of every page when `page` is -1.
void fake_pdfium_set_page_size(int page, float width, float height);
// Non-zero: FPDFAvail_GetDocument fails and FPDF_GetLastError reports this code.
void fake_pdfium_set_load_error(unsigned long code);
// Non-null: loading needs this password, else it fails with FPDF_ERR_PASSWORD (4).
void fake_pdfium_set_password(const char* password);
// Non-zero: FPDF_LoadPage finds no page at all, as on a file that no longer holds what its
// cross-reference table says.
void fake_pdfium_set_pages_unreadable(int unreadable);
// Non-zero: FPDFBitmap_FillRect fills nothing and reports failure.
void fake_pdfium_set_fill_fails(int fails);
// Matches that FPDFText_FindNext reports on every page.
void fake_pdfium_set_search_hits(int hits_per_page);
// Every FPDFAvail_GetDocument call from now on first reads `blocks` blocks of `block_size`
// bytes through the file record, each a byte further on, pass after pass over the file
// (negative: until a block is refused, or 2^20 blocks at most), each logged as "FPDF_GetBlock"
// (a gate can stop it) and first asked of the availability record; a refused block ends the
// reading and the load goes on as scripted, as a repair pass would.
void fake_pdfium_set_load_reads(long blocks, unsigned long block_size);
// Time that FPDFText_FindStart spends on every page, in microseconds (a slow search step).
void fake_pdfium_set_search_delay_us(unsigned delay_us);
// The `nth` call (1-based) of export `name` stops inside the engine until the gate opens.
void fake_pdfium_gate_arm(const char* name, int nth);
// Waits until a call is stopped at the armed gate.
void fake_pdfium_gate_wait(void);
// Lets the stopped call (and later ones) through.
void fake_pdfium_gate_open(void);
// Calls of export `name` so far (FPDF_LoadPage counted whatever its page).
int fake_pdfium_calls(const char* name);
// Copies the call log, one entry a line, into `buffer` (NUL-terminated when it fits) and
// returns its full length.
unsigned long fake_pdfium_log(char* buffer, unsigned long capacity);
}

namespace fake_pdfium {

struct Control {
  decltype(&fake_pdfium_reset) reset = nullptr;
  decltype(&fake_pdfium_set_page_count) set_page_count = nullptr;
  decltype(&fake_pdfium_set_page_size) set_page_size = nullptr;
  decltype(&fake_pdfium_set_load_error) set_load_error = nullptr;
  decltype(&fake_pdfium_set_password) set_password = nullptr;
  decltype(&fake_pdfium_set_pages_unreadable) set_pages_unreadable = nullptr;
  decltype(&fake_pdfium_set_fill_fails) set_fill_fails = nullptr;
  decltype(&fake_pdfium_set_search_hits) set_search_hits = nullptr;
  decltype(&fake_pdfium_set_search_delay_us) set_search_delay_us = nullptr;
  decltype(&fake_pdfium_set_load_reads) set_load_reads = nullptr;
  decltype(&fake_pdfium_gate_arm) gate_arm = nullptr;
  decltype(&fake_pdfium_gate_wait) gate_wait = nullptr;
  decltype(&fake_pdfium_gate_open) gate_open = nullptr;
  decltype(&fake_pdfium_calls) calls = nullptr;
  decltype(&fake_pdfium_log) log_raw = nullptr;

  std::string log() const {
    std::string text(log_raw(nullptr, 0), '\0');
    log_raw(text.data(), text.size() + 1);
    return text;
  }

  // Loads (or finds) the fake library at `path`; throws when it is not the fake.
  static Control open(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) throw std::runtime_error(dlerror());
    Control c;
    auto get = [handle](auto& slot, const char* name) {
      void* symbol = dlsym(handle, name);
      if (symbol == nullptr) throw std::runtime_error(std::string("not the fake engine: ") + name);
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(symbol);
    };
    get(c.reset, "fake_pdfium_reset");
    get(c.set_page_count, "fake_pdfium_set_page_count");
    get(c.set_page_size, "fake_pdfium_set_page_size");
    get(c.set_load_error, "fake_pdfium_set_load_error");
    get(c.set_password, "fake_pdfium_set_password");
    get(c.set_pages_unreadable, "fake_pdfium_set_pages_unreadable");
    get(c.set_fill_fails, "fake_pdfium_set_fill_fails");
    get(c.set_search_hits, "fake_pdfium_set_search_hits");
    get(c.set_search_delay_us, "fake_pdfium_set_search_delay_us");
    get(c.set_load_reads, "fake_pdfium_set_load_reads");
    get(c.gate_arm, "fake_pdfium_gate_arm");
    get(c.gate_wait, "fake_pdfium_gate_wait");
    get(c.gate_open, "fake_pdfium_gate_open");
    get(c.calls, "fake_pdfium_calls");
    get(c.log_raw, "fake_pdfium_log");
    return c;
  }
};

}  // namespace fake_pdfium
