// A stand-in for the engine library: the same exports, with behaviour the tests script
// through the fake_pdfium_* functions (see fake_pdfium_control.h).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "fake_pdfium_control.h"
#include "pdf/pdfium_api.h"

using namespace pagix::pdfium;

// Each export gets C linkage and default visibility, so it is found under the engine's plain
// symbol name even when the build hides symbols by default.
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// All scripted behaviour, the call log and the gate live here, guarded by mutex; changed wakes the
// threads that wait on the gate.
struct State {
  std::mutex mutex;
  std::condition_variable changed;
  // One entry per call, either "name" or "name detail", in call order.
  std::vector<std::string> log;
  // Calls per function name since the last reset; the gate compares against these counts.
  std::map<std::string, int> counts;
  int page_count = 1;
  float default_width = 612;
  float default_height = 792;
  // Per-page sizes that override the defaults.
  std::map<int, std::pair<float, float>> sizes;
  // A non-zero value makes every document load fail with this code.
  unsigned long load_error = 0;
  bool needs_password = false;
  std::string password;
  // Error code of the latest load, read back by FPDF_GetLastError.
  unsigned long last_error = 0;
  int hits_per_page = 0;
  bool pages_unreadable = false;
  bool fill_fails = false;
  // Microseconds that each FPDFText_FindStart sleeps.
  unsigned delay_us = 0;
  // Number of blocks a load reads and the size of each; a negative count means reading without
  // end.
  long load_reads = 0;
  unsigned long read_block = 0;
  // The call numbered gate_nth of gate_name parks while gate_closed is true, and gate_held says
  // whether a call is parked right now.
  std::string gate_name;
  int gate_nth = 0;
  bool gate_held = false;
  bool gate_closed = false;
};

// Never destroyed: a detached worker may still be inside the fake when the process ends.
State& state() {
  // Created once on the first call, even when several threads make that first call at once, by the
  // C++ rules for local statics.
  static State* s = new State();
  return *s;
}

// The caller must hold the mutex. This restores the same values as State's initializers and leaves
// notifying waiters to the caller.
void reset_locked(State& s) {
  s.log.clear();
  s.counts.clear();
  s.page_count = 1;
  s.default_width = 612;
  s.default_height = 792;
  s.sizes.clear();
  s.load_error = 0;
  s.needs_password = false;
  s.password.clear();
  s.last_error = 0;
  s.hits_per_page = 0;
  s.pages_unreadable = false;
  s.fill_fails = false;
  s.delay_us = 0;
  s.load_reads = 0;
  s.read_block = 0;
  s.gate_name.clear();
  s.gate_nth = 0;
  s.gate_held = false;
  s.gate_closed = false;
}

// Logs one call and stops it at the gate when it is the armed one.
void enter(const char* name, const std::string& detail = {}) {
  // Every export calls this first, so a call parked here has done none of its own work yet.
  State& s = state();
  std::unique_lock<std::mutex> guard(s.mutex);
  // The detail, such as a page index, is appended after a space, e.g. "FPDF_LoadPage 3".
  s.log.push_back(detail.empty() ? std::string(name) : std::string(name) + " " + detail);
  // Counted by name alone, so the detail does not split the counts; counting starts at 1.
  const int count = ++s.counts[name];
  // Only the exact nth call is held; earlier and later calls of the same name pass through.
  if (s.gate_closed && s.gate_name == name && s.gate_nth == count) {
    s.gate_held = true;
    s.changed.notify_all();
    // The wait releases the mutex, so other calls and the control functions keep running while
    // this call is parked. It resumes only when gate_open or a reset clears gate_closed.
    s.changed.wait(guard, [&s] { return !s.gate_closed; });
    // Cleared so that a later gate_wait blocks again until another call parks.
    s.gate_held = false;
  }
}

struct FakeDocument {
  int marker = 0;
};
struct FakePage {
  // Index of the loaded page, used for size lookups and log details.
  int index = 0;
};
struct FakeBitmap {
  int width = 0;
  int height = 0;
  int format = FPDFBitmap_BGRA;
  int stride = 0;
  // Points either at the caller's buffer or at owned.data(), depending on how the bitmap was
  // created.
  unsigned char* pixels = nullptr;
  std::vector<unsigned char> owned;
};
struct FakeText {
  // Page index carried over for FindStart's log entry.
  int page = 0;
};
struct FakeSearch {
  // Hits left to report; index stays -1 until the first FindNext, so the first hit is 0.
  int remaining = 0;
  int index = -1;
};

// Gray is 1, BGR is 3, and every other format, unknown ones included, is 4.
int bytes_per_pixel(int format) {
  switch (format) {
    case FPDFBitmap_Gray:
      return 1;
    case FPDFBitmap_BGR:
      return 3;
    default:
      return 4;
  }
}

}  // namespace

// ---- control ----

FAKE_EXPORT void fake_pdfium_reset(void) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  // Clearing gate_closed and notifying releases any call still parked at the gate.
  reset_locked(s);
  s.changed.notify_all();
}

FAKE_EXPORT void fake_pdfium_set_page_count(int count) {
  std::lock_guard<std::mutex> guard(state().mutex);
  // FPDF_LoadPage rejects indices at or beyond this count.
  state().page_count = count;
}

FAKE_EXPORT void fake_pdfium_set_page_size(int page, float width, float height) {
  std::lock_guard<std::mutex> guard(state().mutex);
  // A negative page sets the default size and drops every per-page override.
  if (page < 0) {
    state().default_width = width;
    state().default_height = height;
    state().sizes.clear();
  } else {
    state().sizes[page] = {width, height};
  }
}

FAKE_EXPORT void fake_pdfium_set_load_error(unsigned long code) {
  std::lock_guard<std::mutex> guard(state().mutex);
  state().load_error = code;
}

FAKE_EXPORT void fake_pdfium_set_password(const char* password) {
  std::lock_guard<std::mutex> guard(state().mutex);
  // A null password means none is needed; otherwise a load must pass exactly this string.
  state().needs_password = password != nullptr;
  state().password = password != nullptr ? password : "";
}

FAKE_EXPORT void fake_pdfium_set_pages_unreadable(int unreadable) {
  std::lock_guard<std::mutex> guard(state().mutex);
  state().pages_unreadable = unreadable != 0;
}

FAKE_EXPORT void fake_pdfium_set_fill_fails(int fails) {
  std::lock_guard<std::mutex> guard(state().mutex);
  state().fill_fails = fails != 0;
}

FAKE_EXPORT void fake_pdfium_set_search_hits(int hits_per_page) {
  std::lock_guard<std::mutex> guard(state().mutex);
  state().hits_per_page = hits_per_page;
}

FAKE_EXPORT void fake_pdfium_set_search_delay_us(unsigned delay_us) {
  std::lock_guard<std::mutex> guard(state().mutex);
  state().delay_us = delay_us;
}

FAKE_EXPORT void fake_pdfium_set_load_reads(long blocks, unsigned long block_size) {
  std::lock_guard<std::mutex> guard(state().mutex);
  state().load_reads = blocks;
  state().read_block = block_size;
}

FAKE_EXPORT void fake_pdfium_gate_arm(const char* name, int nth) {
  std::lock_guard<std::mutex> guard(state().mutex);
  // counts is not cleared here, so nth counts from the last reset, not from arming. If one call
  // already happened, arming for the 2nd call catches the very next one.
  state().gate_name = name;
  state().gate_nth = nth;
  state().gate_closed = true;
  state().gate_held = false;
}

FAKE_EXPORT void fake_pdfium_gate_wait(void) {
  State& s = state();
  std::unique_lock<std::mutex> guard(s.mutex);
  // Returns once some call is parked at the gate.
  s.changed.wait(guard, [&s] { return s.gate_held; });
}

FAKE_EXPORT void fake_pdfium_gate_open(void) {
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  // Releases the parked call and disarms the gate, so later calls of that name pass.
  s.gate_closed = false;
  s.changed.notify_all();
}

FAKE_EXPORT int fake_pdfium_calls(const char* name) {
  std::lock_guard<std::mutex> guard(state().mutex);
  auto it = state().counts.find(name);
  // Gives 0 for a name that has not been called since the last reset.
  return it == state().counts.end() ? 0 : it->second;
}

FAKE_EXPORT unsigned long fake_pdfium_log(char* buffer, unsigned long capacity) {
  std::string text;
  {
    std::lock_guard<std::mutex> guard(state().mutex);
    for (const auto& line : state().log) text += line + "\n";
  }
  // Copies only when capacity leaves room for the terminating NUL; a 4-character log needs
  // capacity 5. The length without NUL is returned either way, so a call with a null buffer gives
  // the size to allocate.
  if (buffer != nullptr && capacity > text.size()) std::memcpy(buffer, text.c_str(), text.size() + 1);
  return text.size();
}

// ---- engine ----

FAKE_EXPORT void FPDF_InitLibrary() { enter("FPDF_InitLibrary"); }

// The system-font record: logged as "FPDF_SetSystemFontInfo hook" or "... null"; the default
// record only logs its release ("DefaultSystemFontInfo.Release").
FAKE_EXPORT void FPDF_SetSystemFontInfo(FPDF_SYSFONTINFO* info) {
  enter("FPDF_SetSystemFontInfo", info != nullptr ? "hook" : "null");
}

FAKE_EXPORT FPDF_SYSFONTINFO* FPDF_GetDefaultSystemFontInfo() {
  enter("FPDF_GetDefaultSystemFontInfo");
  // Each call makes a fresh record, which FPDF_FreeDefaultSystemFontInfo deletes.
  auto* info = new FPDF_SYSFONTINFO{};
  info->version = 1;
  info->Release = [](FPDF_SYSFONTINFO*) { enter("DefaultSystemFontInfo.Release"); };
  return info;
}

FAKE_EXPORT void FPDF_FreeDefaultSystemFontInfo(FPDF_SYSFONTINFO* info) {
  enter("FPDF_FreeDefaultSystemFontInfo");
  delete info;
}

struct FakeAvail {
  // The availability record and file reader passed to FPDFAvail_Create; the availability record
  // may be null.
  FX_FILEAVAIL* gate = nullptr;
  FPDF_FILEACCESS* file = nullptr;
};

// Reads as the load was told to, outside the state lock so that a gate can hold a read. Each
// block is first asked of the availability record, as the engine does; a refused one ends the
// reading gracefully, as a repair pass would. Each block starts a byte after the last one (pass
// after pass), so that no two blocks of a reading without end are the same range.
static void read_through(const FakeAvail& avail) {
  long blocks = 0;
  unsigned long block = 0;
  {
    std::lock_guard<std::mutex> guard(state().mutex);
    // Copied under the lock so that the reads below run without it.
    blocks = state().load_reads;
    block = state().read_block;
  }
  FPDF_FILEACCESS* access = avail.file;
  // Nothing is read when there is no reader, the file is empty, or the block size is zero.
  if (access == nullptr || access->m_FileLen == 0 || block == 0) return;
  // A block never exceeds the file.
  block = std::min(block, access->m_FileLen);
  // "Without end" still ends, far past any bound, so that a missing bound fails a test
  // instead of hanging it.
  constexpr long kWithoutEnd = 1L << 20;
  if (blocks < 0) blocks = kWithoutEnd;
  std::vector<unsigned char> buffer(block);
  // The number of distinct start offsets. A 10-byte file with 4-byte blocks has 7 (0 to 6), so the
  // eighth block starts at 0 again.
  const unsigned long starts = access->m_FileLen - block + 1;
  for (long i = 0; i < blocks; ++i) {
    // Each block is logged, so a gate can hold the nth read.
    enter("FPDF_GetBlock");
    const unsigned long position = static_cast<unsigned long>(i) % starts;
    if (avail.gate != nullptr && avail.gate->IsDataAvail(avail.gate, position, block) == 0) return;
    // A reader that returns 0 also ends the reading.
    if (access->m_GetBlock(access->m_Param, position, buffer.data(), block) == 0) return;
  }
}

FAKE_EXPORT FPDF_AVAIL FPDFAvail_Create(FX_FILEAVAIL* gate, FPDF_FILEACCESS* file) {
  enter("FPDFAvail_Create");
  // The handle owns only this wrapper; deleting it leaves both records with the caller.
  return reinterpret_cast<FPDF_AVAIL>(new FakeAvail{gate, file});
}

FAKE_EXPORT void FPDFAvail_Destroy(FPDF_AVAIL avail) {
  enter("FPDFAvail_Destroy");
  delete reinterpret_cast<FakeAvail*>(avail);
}

FAKE_EXPORT int FPDFAvail_IsLinearized(FPDF_AVAIL) {
  enter("FPDFAvail_IsLinearized");
  // Always reports a non-linearized file.
  return 0;
}

FAKE_EXPORT int FPDFAvail_IsPageAvail(FPDF_AVAIL, int, FX_DOWNLOADHINTS*) {
  enter("FPDFAvail_IsPageAvail");
  // Every page reports as available.
  return 1;
}

FAKE_EXPORT FPDF_DOCUMENT FPDFAvail_GetDocument(FPDF_AVAIL handle, FPDF_BYTESTRING password) {
  enter("FPDFAvail_GetDocument");
  const auto* avail = reinterpret_cast<const FakeAvail*>(handle);
  // Reads happen before any check, so even a load that fails uses up its scripted blocks.
  if (avail != nullptr) read_through(*avail);
  State& s = state();
  std::lock_guard<std::mutex> guard(s.mutex);
  // Checks run in order: no reader gives FPDF_ERR_FILE, then the scripted load error, then the
  // password. A scripted error wins over a wrong password.
  if (avail == nullptr || avail->file == nullptr) {
    s.last_error = FPDF_ERR_FILE;
    return nullptr;
  }
  if (s.load_error != 0) {
    s.last_error = s.load_error;
    return nullptr;
  }
  // A null password fails whenever one is required.
  if (s.needs_password && (password == nullptr || s.password != password)) {
    s.last_error = FPDF_ERR_PASSWORD;
    return nullptr;
  }
  s.last_error = FPDF_ERR_SUCCESS;
  return reinterpret_cast<FPDF_DOCUMENT>(new FakeDocument());
}

FAKE_EXPORT unsigned long FPDF_GetLastError() {
  enter("FPDF_GetLastError");
  std::lock_guard<std::mutex> guard(state().mutex);
  // One shared value, so this is the error of the most recent load on any thread.
  return state().last_error;
}

FAKE_EXPORT int FPDF_GetPageCount(FPDF_DOCUMENT) {
  enter("FPDF_GetPageCount");
  std::lock_guard<std::mutex> guard(state().mutex);
  // The same count for every document handle.
  return state().page_count;
}

FAKE_EXPORT void FPDF_CloseDocument(FPDF_DOCUMENT doc) {
  enter("FPDF_CloseDocument");
  delete reinterpret_cast<FakeDocument*>(doc);
}

FAKE_EXPORT int FPDF_GetFormType(FPDF_DOCUMENT) {
  enter("FPDF_GetFormType");
  // Reports no form.
  return 0;
}

FAKE_EXPORT FPDF_FORMHANDLE FPDFDOC_InitFormFillEnvironment(FPDF_DOCUMENT, FPDF_FORMFILLINFO*) {
  enter("FPDFDOC_InitFormFillEnvironment");
  // A heap int gives each call a distinct non-null handle for FPDFDOC_ExitFormFillEnvironment to
  // free.
  return reinterpret_cast<FPDF_FORMHANDLE>(new int(0));
}

FAKE_EXPORT void FPDFDOC_ExitFormFillEnvironment(FPDF_FORMHANDLE form) {
  enter("FPDFDOC_ExitFormFillEnvironment");
  delete reinterpret_cast<int*>(form);
}

FAKE_EXPORT FPDF_PAGE FPDF_LoadPage(FPDF_DOCUMENT doc, int index) {
  enter("FPDF_LoadPage", std::to_string(index));
  std::lock_guard<std::mutex> guard(state().mutex);
  // Null for a null document, an index outside 0 to page_count - 1, or pages scripted as
  // unreadable.
  if (doc == nullptr || index < 0 || index >= state().page_count || state().pages_unreadable) return nullptr;
  return reinterpret_cast<FPDF_PAGE>(new FakePage{index});
}

FAKE_EXPORT void FPDF_ClosePage(FPDF_PAGE page) {
  enter("FPDF_ClosePage");
  delete reinterpret_cast<FakePage*>(page);
}

// Expects a non-null page; its callers check for null first.
static std::pair<float, float> page_size(FPDF_PAGE page) {
  std::lock_guard<std::mutex> guard(state().mutex);
  const int index = reinterpret_cast<FakePage*>(page)->index;
  auto it = state().sizes.find(index);
  if (it != state().sizes.end()) return it->second;
  return {state().default_width, state().default_height};
}

FAKE_EXPORT float FPDF_GetPageWidthF(FPDF_PAGE page) {
  enter("FPDF_GetPageWidthF");
  return page == nullptr ? 0.0f : page_size(page).first;
}

FAKE_EXPORT float FPDF_GetPageHeightF(FPDF_PAGE page) {
  enter("FPDF_GetPageHeightF");
  return page == nullptr ? 0.0f : page_size(page).second;
}

FAKE_EXPORT FPDF_BITMAP FPDFBitmap_CreateEx(int width, int height, int format, void* first_scan, int stride) {
  enter("FPDFBitmap_CreateEx");
  // Non-positive sizes give no bitmap.
  if (width <= 0 || height <= 0) return nullptr;
  auto* bitmap = new FakeBitmap();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->format = format;
  // A non-positive stride is derived from the width: width 100 in BGR gives 300.
  bitmap->stride = stride > 0 ? stride : width * bytes_per_pixel(format);
  if (first_scan != nullptr) {
    // Writes land in the caller's buffer, which the bitmap neither owns nor frees.
    bitmap->pixels = static_cast<unsigned char*>(first_scan);
  } else {
    // Otherwise the bitmap gets a zeroed buffer of stride × height bytes, freed with the bitmap.
    bitmap->owned.assign(static_cast<size_t>(bitmap->stride) * static_cast<size_t>(height), 0);
    bitmap->pixels = bitmap->owned.data();
  }
  return reinterpret_cast<FPDF_BITMAP>(bitmap);
}

FAKE_EXPORT FPDF_BOOL FPDFBitmap_FillRect(FPDF_BITMAP handle, int left, int top, int width, int height,
                                          FPDF_DWORD color) {
  enter("FPDFBitmap_FillRect");
  auto* bitmap = reinterpret_cast<FakeBitmap*>(handle);
  if (bitmap == nullptr) return 0;
  {
    std::lock_guard<std::mutex> guard(state().mutex);
    // A scripted failure returns before any pixel changes.
    if (state().fill_fails) return 0;
  }
  const int bpp = bytes_per_pixel(bitmap->format);
  // The rectangle is clipped to the bitmap, so negative or overhanging edges write only inside it.
  for (int y = std::max(top, 0); y < std::min(top + height, bitmap->height); ++y) {
    for (int x = std::max(left, 0); x < std::min(left + width, bitmap->width); ++x) {
      unsigned char* p = bitmap->pixels + static_cast<size_t>(y) * bitmap->stride + static_cast<size_t>(x) * bpp;
      // Colour bytes go low byte first: 0xFF112233 into BGRA writes 33, 22, 11, FF, and a gray
      // bitmap takes only the low byte, 33.
      for (int b = 0; b < bpp; ++b) p[b] = static_cast<unsigned char>((color >> (8 * b)) & 0xff);
    }
  }
  return 1;
}

FAKE_EXPORT void FPDF_RenderPageBitmap(FPDF_BITMAP, FPDF_PAGE page, int, int, int, int, int, int) {
  // Draws nothing and only logs the page index, so the bitmap keeps whatever FillRect wrote.
  enter("FPDF_RenderPageBitmap", page != nullptr ? std::to_string(reinterpret_cast<FakePage*>(page)->index) : "-");
}

FAKE_EXPORT void FPDF_FFLDraw(FPDF_FORMHANDLE, FPDF_BITMAP, FPDF_PAGE, int, int, int, int, int, int) {
  enter("FPDF_FFLDraw");
}

FAKE_EXPORT void* FPDFBitmap_GetBuffer(FPDF_BITMAP bitmap) {
  enter("FPDFBitmap_GetBuffer");
  // These getters return null, 0 or FPDFBitmap_Unknown for a null bitmap.
  return bitmap == nullptr ? nullptr : reinterpret_cast<FakeBitmap*>(bitmap)->pixels;
}

FAKE_EXPORT int FPDFBitmap_GetStride(FPDF_BITMAP bitmap) {
  enter("FPDFBitmap_GetStride");
  return bitmap == nullptr ? 0 : reinterpret_cast<FakeBitmap*>(bitmap)->stride;
}

FAKE_EXPORT int FPDFBitmap_GetWidth(FPDF_BITMAP bitmap) {
  enter("FPDFBitmap_GetWidth");
  return bitmap == nullptr ? 0 : reinterpret_cast<FakeBitmap*>(bitmap)->width;
}

FAKE_EXPORT int FPDFBitmap_GetHeight(FPDF_BITMAP bitmap) {
  enter("FPDFBitmap_GetHeight");
  return bitmap == nullptr ? 0 : reinterpret_cast<FakeBitmap*>(bitmap)->height;
}

FAKE_EXPORT int FPDFBitmap_GetFormat(FPDF_BITMAP bitmap) {
  enter("FPDFBitmap_GetFormat");
  return bitmap == nullptr ? FPDFBitmap_Unknown : reinterpret_cast<FakeBitmap*>(bitmap)->format;
}

FAKE_EXPORT void FPDFBitmap_Destroy(FPDF_BITMAP bitmap) {
  enter("FPDFBitmap_Destroy");
  // Frees the owned buffer; a buffer supplied by the caller is left alone.
  delete reinterpret_cast<FakeBitmap*>(bitmap);
}

FAKE_EXPORT FPDF_TEXTPAGE FPDFText_LoadPage(FPDF_PAGE page) {
  enter("FPDFText_LoadPage");
  if (page == nullptr) return nullptr;
  // Carries the page index for FindStart's log entry.
  return reinterpret_cast<FPDF_TEXTPAGE>(new FakeText{reinterpret_cast<FakePage*>(page)->index});
}

FAKE_EXPORT void FPDFText_ClosePage(FPDF_TEXTPAGE text) {
  enter("FPDFText_ClosePage");
  delete reinterpret_cast<FakeText*>(text);
}

FAKE_EXPORT int FPDFText_CountChars(FPDF_TEXTPAGE) {
  enter("FPDFText_CountChars");
  // No characters, so per-character loops do not run; the functions below answer the same for any
  // index.
  return 0;
}

FAKE_EXPORT unsigned int FPDFText_GetUnicode(FPDF_TEXTPAGE, int) {
  enter("FPDFText_GetUnicode");
  return 'a';
}

// The same fixed 10-unit square for every character.
FAKE_EXPORT FPDF_BOOL FPDFText_GetLooseCharBox(FPDF_TEXTPAGE, int, FS_RECTF* rect) {
  enter("FPDFText_GetLooseCharBox");
  if (rect == nullptr) return 0;
  *rect = FS_RECTF{10, 20, 20, 10};
  return 1;
}

FAKE_EXPORT FPDF_BOOL FPDFText_GetCharBox(FPDF_TEXTPAGE, int, double* left, double* right, double* bottom,
                                          double* top) {
  enter("FPDFText_GetCharBox");
  if (left == nullptr || right == nullptr || bottom == nullptr || top == nullptr) return 0;
  *left = 10;
  *right = 20;
  *bottom = 10;
  *top = 20;
  return 1;
}

FAKE_EXPORT FPDF_BOOL FPDF_PageToDevice(FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int,
                                        double page_x, double page_y, int* device_x, int* device_y) {
  enter("FPDF_PageToDevice");
  if (page == nullptr || device_x == nullptr || device_y == nullptr) return 0;
  // Maps page points to device pixels and flips y: a 612 × 792 page drawn at 1224 × 1584 sends
  // (306, 396) to (612, 792). Fractions are truncated.
  const auto [width, height] = page_size(page);
  if (width <= 0 || height <= 0) return 0;
  // Unrotated mapping only: enough for tests that look at the worker, not at geometry.
  *device_x = start_x + static_cast<int>(page_x / width * size_x);
  *device_y = start_y + static_cast<int>((height - page_y) / height * size_y);
  return 1;
}

FAKE_EXPORT FPDF_SCHHANDLE FPDFText_FindStart(FPDF_TEXTPAGE text, FPDF_WIDESTRING, unsigned long, int) {
  enter("FPDFText_FindStart", text != nullptr ? std::to_string(reinterpret_cast<FakeText*>(text)->page) : "-");
  unsigned delay = 0;
  int hits = 0;
  {
    std::lock_guard<std::mutex> guard(state().mutex);
    delay = state().delay_us;
    hits = state().hits_per_page;
  }
  // The delay comes before the null check, so even a search on a null text page sleeps.
  if (delay > 0) std::this_thread::sleep_for(std::chrono::microseconds(delay));
  if (text == nullptr) return nullptr;
  // Each search starts with hits_per_page hits.
  return reinterpret_cast<FPDF_SCHHANDLE>(new FakeSearch{hits, -1});
}

FAKE_EXPORT FPDF_BOOL FPDFText_FindNext(FPDF_SCHHANDLE handle) {
  enter("FPDFText_FindNext");
  auto* search = reinterpret_cast<FakeSearch*>(handle);
  // With 3 hits this returns 1 three times, with indices 0, 1 and 2, then returns 0.
  if (search == nullptr || search->remaining <= 0) return 0;
  --search->remaining;
  ++search->index;
  return 1;
}

FAKE_EXPORT int FPDFText_GetSchResultIndex(FPDF_SCHHANDLE handle) {
  enter("FPDFText_GetSchResultIndex");
  auto* search = reinterpret_cast<FakeSearch*>(handle);
  // Returns -1 before the first successful FindNext.
  return search == nullptr ? 0 : search->index;
}

FAKE_EXPORT int FPDFText_GetSchCount(FPDF_SCHHANDLE) {
  enter("FPDFText_GetSchCount");
  // Every match is one character long.
  return 1;
}

FAKE_EXPORT void FPDFText_FindClose(FPDF_SCHHANDLE handle) {
  enter("FPDFText_FindClose");
  delete reinterpret_cast<FakeSearch*>(handle);
}

FAKE_EXPORT int FPDFText_CountRects(FPDF_TEXTPAGE, int, int) {
  enter("FPDFText_CountRects");
  // One rectangle per range.
  return 1;
}

// The build of the library with one export missing leaves this one out.
#ifndef FAKE_PDFIUM_OMIT_LAST_EXPORT
FAKE_EXPORT FPDF_BOOL FPDFText_GetRect(FPDF_TEXTPAGE, int rect_index, double* left, double* top, double* right,
                                       double* bottom) {
  enter("FPDFText_GetRect");
  // Only rectangle 0 exists, and it is the same 10-unit square as the character boxes.
  if (rect_index != 0 || left == nullptr || top == nullptr || right == nullptr || bottom == nullptr) return 0;
  *left = 10;
  *top = 20;
  *right = 20;
  *bottom = 10;
  return 1;
}
#endif
