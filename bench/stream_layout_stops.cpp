// Crafted stream layouts stopped at every question of a later page's render. Not a test: run it by
// hand.
//
//   stream_layout_stops [--seed=S] [--layouts=N] [--families=F,F...] [--jobs=J] [--show=N]
//   stream_layout_stops --family=F --index=I [--seed=S] [--reads=K]
//   stream_layout_stops --contents=FILE [--reads=K]
//
// Lays each layout as the third page's content object of a damaged linearized 4-page copy whose
// first page's trailer leads to no main section: the engine finds that page only after it was
// granted the whole file, rebuilds the section from a scan (the parser's buffer 4,096 bytes) and
// parses the page (512 bytes), asking nothing more; so each read is where the gate stops it. For
// each layout: a render of that page unstopped gives the answer and the number of questions, then
// the render is stopped at each question in turn in forked processes (tests/support's
// stopped_work), each answering as unstopped or as stopped, and the same render after it as
// unstopped. Prints per family the layouts, stops, stops answered as stopped, answers that are
// neither, children ended by a signal (the engine ends the process when a stream's copy fails) and
// the first --show layouts that signalled; with --index, that one layout's bytes and every stop
// (--contents: the bytes of FILE laid as the object after its `obj` line, the same way), and with
// --reads, every read of the file that the render stopped at question K makes, as it comes (from
// the stop on there is none but what the gate lets through: stand-in bytes give each read).
// Families (N layouts each, seeded by S, the family and the layout's number, so that one layout
// is made again alone with --index):
//   line    the keyword's line: 0 to 80 KiB of blanks after `stream`, comments, the words
//           `endstream`, `endobj` and `stream` on it, LF, CR LF and lone CR mixes at its end;
//   length  /Length right, one over (its line end), short, long, zero, negative, huge, missing,
//           a name, or a reference to an object before or after the stream, in the same 4 KiB
//           of the rebuild's scan or in another, or to no object;
//   exact   data of 512 or 4,096 bytes (and one byte off), whose copy is a read of a refill's size,
//           half of them begun right where such a refill ends;
//   pair    another stream right before or after the page's, or two, of any length;
//   objstm  the page's stream right after an object stream that holds its length, or whose data
//           runs on through the page stream's header;
//   split   the parser's buffer made to end inside the keyword, around its line end, at the data's
//           start or inside `endstream` (blanks before the dictionary move the stream until an
//           unstopped render shows a refill of that size ending there);
//   highbyte the bytes 0x80 and 0xFF, which the engine's parser takes as white space, beside the
//           keyword: between `>>` and `stream`, or on its line before the line end, or both;
//           data of 512 or 4,096 bytes (and one byte off) or a drawing; in the page stream, or in
//           the header of an object stream before it that holds its length, padded to those sizes;
//   longline keyword lines of 64 KiB to 110 KB: blanks, now and then `endstream`/`endobj` words or
//           a comment on them, any line end; /Length right, missing, short or long;
//   many    33 to 80 streams, now and then up to 120: the page's content object an array of them
//           (listed last first, so that the page's parser reads each one afresh), or other
//           objects before the page stream; most keyword lines cross the end of the parser's first
//           buffer over their object, or end in a lone CR right before it, their data of a
//           refill's size or `% stream` lines;
//   junk    1 to 1,024 bytes before `%PDF` (random, binary, text or blanks), the page stream laid
//           as in `line`, `longline` or `exact`; the unstopped render tells whether the page was
//           found by the rebuild's scan after the grant of the whole file (`not scanned` when not);
//   chain   streams each beginning exactly where the one before it ends, as long as it: each but
//           the last ends its data with the next one's header and the next one's data begins with
//           `endstream` (after LF, CR LF, a lone CR or nothing), so that the page's parser, which
//           keeps its buffer across objects, copies one right where it copied the one before with
//           no read between when both lie in its 512 bytes; the page's contents an array of a
//           chain of 2 to 4 or of 2 to 200 such pairs, or form XObjects and images drawn in turn
//           (the page's own object defined again with them among its resources), or the page
//           stream after an object stream that holds its length; 7 to 500 bytes each, 60 to 200
//           in the pairs (too short to hold a header: back to back instead); the lengths by
//           reference (the rebuild's scan resolves none, so it ends each stream at the first
//           `endstream` of its data and finds the next header) but the last one's, direct or by
//           reference.
// The table also counts the stops whose work read bytes of the file after the stop arrived, and
// those bytes (stand-in bytes give every read after the stop, so they are 0 unless something reads
// the file anyway), and the layouts whose unstopped render copied a stream right where the read
// before it ended and as long, in no refill's size (`chained`; --index lists those copies).
// --jobs processes (the cores, unless told) take the layouts side by side. The gate under test is
// the one of the tree it is built in: for another tree (an earlier rule), copy this file and
// tests/support/stopped_work.* there, add this program's three lines of bench/CMakeLists.txt and
// pagix_stopped_work's two of tests/support/CMakeLists.txt, and build stream_layout_stops in that
// tree's build folder.
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/engine.h"
#include "stopped_work.h"
#include "test_documents.h"

namespace fs = std::filesystem;
using namespace pagix::pdf;
using namespace pagix::testwork;
namespace docs = pagix::testdocs;

// The reads are logged while a layout is placed, and printed as they come from this offset on
// (--reads; -1: not): this definition stands in for the C library's in this program only.
static off_t g_printed_from = -1;
extern "C" ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
  log_read(offset, count);
  if (g_printed_from >= 0) std::fprintf(stderr, " (%lld %zu)", static_cast<long long>(offset - g_printed_from), count);
  return ::syscall(SYS_pread64, fd, buffer, count, offset);
}

namespace {

// The engine's parser: its buffer while it parses a page, and while it rebuilds a cross-reference.
constexpr size_t kRefill = 512;
constexpr size_t kScanRefill = 4096;

const char* const kFamilies[] = {"line", "length", "exact", "pair", "objstm", "split", "highbyte", "longline", "many", "junk", "chain"};

struct Rng {
  std::mt19937_64 bits;
  uint64_t below(uint64_t n) { return n == 0 ? 0 : bits() % n; }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(bits) < p; }
  template <class T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }
  // A count up to `most`: as often small as large, and often at or next to a size the parser or
  // the gate turns on (the refills of 512 and 4,096 bytes; the 4 KiB a stopped scan reads on before
  // its next step is refused), at or past 16 KiB (which an earlier gate turned on; the layouts stay
  // as they were), or past 64 KiB.
  size_t count(size_t most) {
    if (most > 16384 && chance(0.25)) return std::min(most, size_t{16384} + below(2048));
    if (most > 65536 && chance(0.15)) return std::min(most, size_t{65536} + below(4096));
    if (chance(0.3)) {
      static const std::vector<size_t> sizes = {0, 1, 2, 6, 7, 8, 255, 256, 257, 510, 511, 512, 513, 514,
                                                4094, 4095, 4096, 4097, 16383, 16384, 16385, 65535, 65536};
      std::vector<size_t> fit;
      for (size_t s : sizes) {
        if (s <= most) fit.push_back(s);
      }
      const size_t s = pick(fit);
      const size_t near = s + below(5) - 2;
      return near <= most ? near : s;
    }
    return static_cast<size_t>(std::exp(std::uniform_real_distribution<double>(0, std::log(double(most) + 1))(bits))) - 1;
  }
};

// White space the engine skips on the keyword's line: spaces, now and then its other blanks.
std::string blanks(Rng& r, size_t n) {
  std::string out(n, ' ');
  if (n > 0 && r.chance(0.2)) {
    for (char& c : out) {
      if (r.chance(0.1)) c = "\t\f\0"[r.below(3)];
    }
  }
  return out;
}

// The page's drawing, which renders; its last line one that the keyword-line tests use, or one that
// holds a word the parser looks for.
std::string drawing(Rng& r) {
  static const std::vector<std::string> last_lines = {
      "", "% end\n", "% end\r\n", "% stream\r\n", "%" + std::string(300, 'c') + "\r\n", "% endstream\n", "\r"};
  return kPageText + r.pick(last_lines);
}

// A writer's keyword lines, after the keyword.
std::string writer_line(Rng& r) {
  static const std::vector<std::string> lines = {"\n", "\n", "\r\n", "\r\n", "\r", " \n", "  \r\n", " % note\n"};
  return r.pick(lines);
}

// What follows `stream` on its line, up to the line's end, and the line end (which may run on into
// more line ends that the data then begins with).
std::string crafted_line(Rng& r, size_t most_blanks) {
  std::string tail;
  // Blanks, a word the parser looks for, more blanks, a comment; each may be left out.
  if (r.chance(0.8)) {
    const size_t n = r.count(most_blanks);
    tail += blanks(r, n);
    most_blanks -= n;
  }
  if (r.chance(0.6)) {
    static const std::vector<std::string> words = {" endstream", " endobj", " stream", " endstream endobj", "endstream"};
    tail += r.pick(words);
  }
  if (r.chance(0.6)) tail += blanks(r, r.count(std::min<size_t>(most_blanks, 5000)));
  if (r.chance(0.25)) tail += " %" + std::string(r.count(600), r.chance(0.5) ? 'c' : ' ');
  static const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\r\r\n", "\n\r\n", "\r\n\r\n", "\r\r", "\n\n"};
  return tail + r.pick(ends);
}

enum class LengthKind {
  Right, OverByItsLineEnd, Short, Long, Zero, Negative, Huge, Missing, Name,
  ReferenceBeforeNear, ReferenceBeforeFar, ReferenceAfterNear, ReferenceAfterFar, ReferenceToNothing,
};
constexpr LengthKind kLengthKinds[] = {
    LengthKind::Right, LengthKind::OverByItsLineEnd, LengthKind::Short, LengthKind::Long, LengthKind::Zero,
    LengthKind::Negative, LengthKind::Huge, LengthKind::Missing, LengthKind::Name,
    LengthKind::ReferenceBeforeNear, LengthKind::ReferenceBeforeFar, LengthKind::ReferenceAfterNear,
    LengthKind::ReferenceAfterFar, LengthKind::ReferenceToNothing,
};

// Far: past another of the rebuild's buffers.
constexpr size_t kFar = kScanRefill + 104;

// The /Length entry for data of `size` bytes, and the objects it takes (before the stream's
// object, after it), with a short name.
struct Length {
  std::string entry;
  std::string before;
  std::string after;
  std::string name;
};
// A length's object is numbered 89, never 99: the damaged copy's page tree names 99 as its first kid,
// and the open would read such an object before the render that the layout is laid for.
Length length_of(LengthKind kind, size_t size, Rng& r) {
  const auto object = [](size_t value) { return "89 0 obj\n" + std::to_string(value) + "\nendobj\n"; };
  switch (kind) {
    case LengthKind::Right: return {"/Length " + std::to_string(size), "", "", "right"};
    case LengthKind::OverByItsLineEnd: return {"/Length " + std::to_string(size + 1), "", "", "right with the line end"};
    case LengthKind::Short: {
      const size_t less = 1 + r.below(std::min<size_t>(size, 600));
      return {"/Length " + std::to_string(size - less), "", "", std::to_string(less) + " short"};
    }
    case LengthKind::Long: {
      const size_t more = 2 + r.count(2000);
      return {"/Length " + std::to_string(size + more), "", "", std::to_string(more) + " long"};
    }
    case LengthKind::Zero: return {"/Length 0", "", "", "zero"};
    case LengthKind::Negative: {
      const std::string value = r.chance(0.5) ? "-1" : "-" + std::to_string(size);
      return {"/Length " + value, "", "", value};
    }
    case LengthKind::Huge: {
      static const std::vector<std::string> values = {"99999999", "2147483647", "2147483648", "4294967296", "99999999999999999999"};
      const std::string value = r.pick(values);
      return {"/Length " + value, "", "", value};
    }
    case LengthKind::Missing: return {"", "", "", "missing"};
    case LengthKind::Name: return {"/Length /Long", "", "", "a name"};
    case LengthKind::ReferenceBeforeNear: return {"/Length 89 0 R", object(size), "", "by reference, before, near"};
    case LengthKind::ReferenceBeforeFar:
      return {"/Length 89 0 R", object(size) + std::string(kFar, ' ') + "\n", "", "by reference, before, far"};
    case LengthKind::ReferenceAfterNear: return {"/Length 89 0 R", "", object(size), "by reference, after, near"};
    case LengthKind::ReferenceAfterFar:
      return {"/Length 89 0 R", "", std::string(kFar, ' ') + "\n" + object(size), "by reference, after, far"};
    case LengthKind::ReferenceToNothing: return {"/Length 98 0 R", "", "", "by reference to no object"};
  }
  return {};
}

// A stream object from its dictionary to its `endobj` line, and where its parts begin.
struct StreamObject {
  std::string bytes;
  size_t keyword = 0;
  size_t line_end = 0;  // the first byte after what follows the keyword on its line
  size_t data = 0;
  size_t data_end = 0;
};
StreamObject stream_object(const std::string& entries, const std::string& line, const std::string& data,
                           const std::string& end = "\nendstream\nendobj\n", const std::string& after_dictionary = "\n") {
  StreamObject s;
  s.bytes = "<< " + entries + (entries.empty() ? "" : " ") + ">>" + after_dictionary;
  s.keyword = s.bytes.size();
  s.bytes += "stream" + line;
  s.line_end = s.keyword + 6 + line.find_first_of("\r\n");
  s.data = s.bytes.size();
  s.bytes += data;
  s.data_end = s.bytes.size();
  s.bytes += end;
  return s;
}

// One layout of the content object: `before`, blanks (`pad` of them, which place it), then `after`.
// `before` holds other objects and the object's line of the page stream's own definition, which
// the rebuilt cross-reference keeps (the object is first defined as nothing); empty when the page
// stream comes first.
struct Layout {
  int family = 0;
  size_t index = 0;
  std::string what;
  std::string before;
  size_t pad = 0;
  std::string after;
  // When not 0: a refill of this size is to end where `after` holds the byte at `anchor` (placed by
  // the pad); `where` names the place.
  size_t refill = 0;
  size_t anchor = 0;
  std::string where;
  // Where the page stream's data begins in `after`: a read from there is its copy, not a refill.
  size_t data = 0;
  // Bytes before the copy's `%PDF`, which the engine counts its offsets from.
  std::string prefix;
  std::string contents() const { return before + std::string(pad, ' ') + after; }
};

const std::string kRedefined = "null\nendobj\n";

// Puts the page stream with `length`'s objects into `layout`, after `others` (objects before it).
void lay_stream(Layout& layout, const std::string& number, const StreamObject& stream, const Length& length,
                const std::string& others = "", const std::string& following = "") {
  const std::string prior = others + length.before;
  layout.before = prior.empty() ? "" : kRedefined + prior + number + " 0 obj\n";
  layout.after = stream.bytes + length.after + following;
  layout.data = stream.data;
}

// As shown(), with the bytes from 0x80 on as \xHH (a terminal takes them for broken text).
std::string seen(const std::string& bytes) {
  std::string out;
  for (const char c : shown(bytes)) {
    if (static_cast<unsigned char>(c) < 0x80) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

std::string family_what(const std::string& line, const std::string& data_name, const Length& length) {
  return "stream" + seen(line) + data_name + ", /Length " + length.name;
}

// The page's parser reads an object that it resolves from the object's start: its first buffer
// over it ends this far past that.
constexpr size_t kObjectBufferEnd = kRefill;

const std::string kByte80(1, '\x80');
const std::string kByteFF(1, '\xFF');

// Data of `size` bytes that draws nothing, its lines holding the word `stream`, each line ended.
std::string stream_comments(Rng& r, size_t size) {
  std::string data;
  while (data.size() < size) data += r.chance(0.6) ? "% stream\r\n" : r.chance(0.5) ? "% stream\r" : "q Q\n";
  data.resize(size);
  if (size > 0) data.back() = '\n';
  return data;
}

// A keyword line of 64 KiB to 110 KB: blanks, words the parser looks for or a comment on it now
// and then, any line end.
std::string long_line(Rng& r) {
  std::string tail = blanks(r, 65536 + r.below(110000 - 65536 + 1));
  if (r.chance(0.3)) {
    static const std::vector<std::string> words = {" endstream", " endobj", " endstream endobj", "endstream", " stream"};
    tail.insert(r.below(tail.size() + 1), r.pick(words));
  }
  if (r.chance(0.25)) tail += " %" + std::string(r.count(600), r.chance(0.5) ? 'c' : ' ');
  static const std::vector<std::string> ends = {"\n", "\r\n", "\r", "\r\r\n", "\n\r\n", "\r\n\r\n"};
  return tail + r.pick(ends);
}

// Bytes that come before a file's header: random, binary, text or blanks, without `%PDF`.
std::string junk(Rng& r, std::string& name) {
  const size_t size = r.chance(0.5) ? 1 + r.below(1024) : 1 + r.count(1023);
  std::string out(size, ' ');
  switch (r.below(4)) {
    case 0:
      name = "random";
      for (char& c : out) c = static_cast<char>(r.below(256));
      break;
    case 1:
      name = "binary";
      for (char& c : out) c = static_cast<char>(0x80 + r.below(128));
      break;
    case 2: {
      name = "text";
      static const std::vector<std::string> words = {"Received: ", "from ", "mail ", "PDF ", "%% ", "obj ", "stream ",
                                                     "<html> ", "\n", "\r\n", "trailer ", "1 0 R ", "x", "-- "};
      out.clear();
      while (out.size() < size) out += r.pick(words);
      out.resize(size);
      break;
    }
    default:
      name = "blanks";
      for (char& c : out) c = " \n\r\t\0"[r.below(5)];
  }
  for (size_t at; (at = out.find("%PDF")) != std::string::npos;) out[at] = '#';
  name = std::to_string(size) + " bytes of " + name;
  return out;
}

// The page stream after a keyword line of 64 KiB to 110 KB, whose refills a stop refuses once they
// pass 4 KiB. Half of them placed: a refill made to end at the data's start (or around the line's
// end), so that the data begins where a refill ended, as the copy does from where a refused refill
// left the parser; the length a refill's size, so that the copy is a read of that size, and the
// data begun with `endstream` (an operator the drawing skips), so that the copy follows.
void lay_long_line(Layout& layout, Rng& r, const std::string& number) {
  const std::string line = long_line(r);
  const bool placed = r.chance(0.5);
  const size_t refill = r.chance(0.7) ? kRefill : kScanRefill;
  const bool word_first = r.chance(placed ? 0.6 : 0.2);
  const bool exact = r.chance(0.2);
  const std::string data = (word_first ? std::string("endstream\n") : std::string()) +
                           (exact ? drawing_of(r.chance(0.5) ? kRefill : kScanRefill) : drawing(r));
  static const std::vector<LengthKind> kinds = {LengthKind::Right, LengthKind::Right, LengthKind::Missing,
                                                LengthKind::Missing, LengthKind::Short, LengthKind::Long};
  const Length length = placed && r.chance(0.6)
                            ? Length{"/Length " + std::to_string(refill), "", "", "a refill's size"}
                            : length_of(r.pick(kinds), data.size(), r);
  const StreamObject stream = stream_object(length.entry, line, data);
  lay_stream(layout, number, stream, length);
  layout.what = family_what(line, std::string(word_first ? "endstream\\n" : "") +
                                      (exact ? "{" + std::to_string(data.size()) + " bytes}" : "{drawing}"),
                            length);
  if (placed) {
    layout.refill = refill;
    layout.anchor = r.chance(0.7) ? stream.data : stream.line_end - 1 + r.below(stream.data - stream.line_end + 3);
    layout.where = std::to_string(int(layout.anchor) - int(stream.data)) + " from the data's start";
  }
}

// The page stream of a size from `sizes` (a refill's, or one byte off), whose copy is then a read
// of that size, with a length of `kinds` and an end of `ends` (the plain one when empty); half of
// them with a refill placed to end where the data begins.
void lay_exact(Layout& layout, Rng& r, const std::string& number, const std::vector<size_t>& sizes,
               const std::vector<LengthKind>& kinds, const std::vector<std::string>& ends) {
  const size_t size = r.pick(sizes);
  const std::string line = r.chance(0.7) ? writer_line(r) : crafted_line(r, 20000);
  const Length length = length_of(r.pick(kinds), size, r);
  const StreamObject stream = ends.empty() ? stream_object(length.entry, line, drawing_of(size))
                                           : stream_object(length.entry, line, drawing_of(size), r.pick(ends));
  lay_stream(layout, number, stream, length);
  layout.what = family_what(line, "{" + std::to_string(size) + " bytes}", length);
  if (r.chance(0.5)) {
    layout.refill = r.chance(0.5) ? kRefill : kScanRefill;
    layout.anchor = stream.data;
    layout.where = "the data's start";
  }
}

// The third page's own object as the copies write it, which a layout may define again after it
// with XObjects among its resources (the rebuilt cross-reference keeps the later definition);
// its number empty when the copies do not agree on it.
struct PageObject {
  std::string number;
  std::string dictionary;
};
PageObject g_page;

// The object whose dictionary names `contents` as its contents, from its `obj` line to its
// `endobj` line; nothing when it is not found whole.
std::optional<PageObject> page_object_of(const std::string& bytes, const std::string& contents) {
  const size_t named = bytes.find("/Contents " + contents + " 0 R");
  const size_t obj = named == std::string::npos ? named : bytes.rfind(" 0 obj\n", named);
  const size_t line = obj == std::string::npos ? obj : bytes.rfind('\n', obj);
  if (line == std::string::npos) return std::nullopt;
  const size_t end = bytes.find("\nendobj", obj);
  PageObject page{bytes.substr(line + 1, obj - line - 1), bytes.substr(obj + 7, end - obj - 7)};
  if (end == std::string::npos || page.dictionary.find("/Resources << ") == std::string::npos) return std::nullopt;
  return page;
}

// One stream of a chain: its object, what it is, and the object that holds its length (0: the
// length direct).
enum class ChainKind { Plain, Form, Image, ObjectStream };
struct ChainMember {
  int number = 0;
  ChainKind kind = ChainKind::Plain;
  int length_object = 0;
};

// A stream's header: its `obj` line, its dictionary (an object stream's holding one object, whose
// number is `held`) and its keyword line.
std::string chain_header(const ChainMember& m, size_t size, const std::string& keyword_end, int held = 0) {
  std::string entries;
  if (m.kind == ChainKind::Form) entries = "/Type /XObject /Subtype /Form /BBox [0 0 1 1] ";
  if (m.kind == ChainKind::Image) {
    entries = "/Type /XObject /Subtype /Image /Width " + std::to_string(size) +
              " /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 ";
  }
  if (m.kind == ChainKind::ObjectStream) entries = "/Type /ObjStm /N 1 /First " + std::to_string(std::to_string(held).size() + 3) + " ";
  const std::string length = m.length_object == 0 ? std::to_string(size) : std::to_string(m.length_object) + " 0 R";
  return std::to_string(m.number) + " 0 obj\n<< " + entries + "/Length " + length + " >>\nstream" + keyword_end;
}

// An object that is a number: a stream's length.
std::string number_object(int number, size_t value) {
  return std::to_string(number) + " 0 obj\n" + std::to_string(value) + "\nendobj\n";
}

// A chain of streams of `size` bytes of data each, every one after the first beginning exactly
// where the one before it ends, from the first one's `obj` line to the last one's `endobj` line.
// Each but the last ends its data with the next one's header (its `obj` line, dictionary and
// keyword line), and the next one's data begins with `end` (the line end after the data before,
// or nothing) and the word `endstream`, which ends the data before for the engine, which a drawing
// skips and an image takes as pixels. The rebuild's scan resolves no length by reference: it ends
// such a stream at the first `endstream` of its data, and then finds the next header only when
// the data holds that word before it. So each but the last takes its length by reference, and its
// data holds `endstream` and `endobj` before the next header, and the objects of the lengths
// there (the first one's too when `first_inside`; an object stream holds the next one's length
// itself): the page's parser resolves them in the buffer it holds, with no read of the file.
// Empty when `size` bytes cannot hold the next header.
std::string chain_bytes(const std::vector<ChainMember>& members, size_t size, const std::string& end,
                        const std::string& keyword_end, bool first_inside) {
  std::string out;
  for (size_t i = 0; i < members.size(); ++i) {
    const ChainMember& m = members[i];
    const bool holds = m.kind == ChainKind::ObjectStream && i + 1 < members.size();
    const int held = holds ? members[i + 1].length_object : 0;
    if (i == 0) out += chain_header(m, size, keyword_end, held);
    std::string body = i == 0 ? "" : end + "endstream";
    if (holds) {
      body += std::to_string(held) + " 0 " + std::to_string(size) + "\n";
    } else if (m.kind != ChainKind::Image) {
      body += i == 0 ? "0.25 g 0 0 1 1 re f\n" : "\n0.6 g 0 0 0.5 1 re f\n";
    }
    std::string tail;
    if (i + 1 < members.size()) {
      tail = "\nendstream\nendobj\n";
      if (i == 0 && first_inside) tail += number_object(m.length_object, size);
      const ChainMember& next = members[i + 1];
      if (next.length_object != 0 && !holds) tail += number_object(next.length_object, size);
      tail += chain_header(next, size, keyword_end);
    }
    if (body.size() + tail.size() > size) {
      // A drawing's operator is the first to go; the rest is what the chain is.
      body = i == 0 ? "" : end + "endstream";
      if (holds) body += std::to_string(held) + " 0 " + std::to_string(size) + "\n";
      if (body.size() + tail.size() > size) return {};
    }
    out += body + std::string(size - body.size() - tail.size(), ' ') + tail;
  }
  return out + end + "endstream\nendobj\n";
}

// The same streams back to back, each after the `endobj` line of the one before: for a size too
// short to hold a header. (The rebuild's scan then finds them all, whatever their lengths.)
std::string back_to_back_bytes(const std::vector<ChainMember>& members, size_t size, const std::string& end,
                               const std::string& keyword_end) {
  std::string out;
  for (size_t i = 0; i < members.size(); ++i) {
    const ChainMember& m = members[i];
    const bool holds = m.kind == ChainKind::ObjectStream && i + 1 < members.size();
    const int held = holds ? members[i + 1].length_object : 0;
    std::string data = holds ? std::to_string(held) + " 0 " + std::to_string(size) + "\n" : "";
    data.resize(std::max(data.size(), size), ' ');
    if (m.length_object != 0 && !(i > 0 && members[i - 1].kind == ChainKind::ObjectStream)) {
      out += number_object(m.length_object, data.size());
    }
    out += chain_header(m, data.size(), keyword_end, held) + data + end + "endstream\nendobj\n";
  }
  return out;
}

// The size of a chain's streams: mostly one whose chain fits in the page parser's buffer (two
// copies and a header within 512 bytes, up to about 250), now and then one too short to hold a
// header, or one too long for that buffer.
size_t chain_size(Rng& r) {
  const double kind = r.bits() % 100 / 100.0;
  if (kind < 0.15) return 7 + r.below(53);
  if (kind < 0.75) return 60 + r.below(191);
  return 251 + r.below(250);
}

const std::vector<std::string> kDataEnds = {"\n", "\r\n", "\r", ""};

// A chain's line ends: after the data, and after each `stream` keyword (a lone CR there never
// before a line feed, which would be taken as the keyword line's).
std::pair<std::string, std::string> chain_ends(Rng& r) {
  const std::string end = r.pick(kDataEnds);
  static const std::vector<std::string> keyword_ends = {"\n", "\n", "\r\n", "\r"};
  std::string keyword_end = r.pick(keyword_ends);
  if (keyword_end == "\r" && !end.empty() && end[0] == '\n') keyword_end = "\r\n";
  return {end, keyword_end};
}

std::string shown_end(const std::string& end) { return end.empty() ? "nothing" : seen(end); }

// The bytes of `members` as a chain, the first one's length object (when it has one) inside its
// data, right before it, or (when `far`) far after the chain; what they are in `what`.
std::string lay_members(Rng& r, const std::vector<ChainMember>& members, size_t size, std::string& what, bool far = true) {
  const auto [end, keyword_end] = chain_ends(r);
  const int place = static_cast<int>(r.below(far ? 3 : 2));  // 0: inside, 1: before, 2: after
  const int first_length = members.front().length_object;
  std::string bytes = chain_bytes(members, size, end, keyword_end, place == 0);
  const bool chained = !bytes.empty();
  if (!chained) bytes = back_to_back_bytes(members, size, end, keyword_end);
  if (chained && first_length != 0 && place == 1) bytes = number_object(first_length, size) + bytes;
  if (chained && first_length != 0 && place == 2) bytes += std::string(600 + r.below(600), ' ') + "\n" + number_object(first_length, size);
  const bool direct_last = members.back().length_object == 0;
  what = std::to_string(members.size()) + " streams of " + std::to_string(size) + " bytes " +
         (chained ? "each beginning where the one before ends" : "back to back (too short to hold a header)") +
         ", `stream`" + seen(keyword_end) + ", " + shown_end(end) + " after the data, the last length " +
         (direct_last ? "direct" : "by reference") +
         (chained && first_length != 0 ? std::string(", the first one's length ") +
                                             (place == 0 ? "in its data" : place == 1 ? "right before it" : "far after the chain")
                                       : std::string());
  return bytes;
}

// Blanks before a chain: past the parser's buffer over what comes before as often as not, so that
// the first stream is read from its own object's start.
std::string chain_gap(Rng& r) {
  return r.chance(0.5) ? std::string(kRefill + r.below(200), ' ') + "\n" : std::string(r.count(kRefill), ' ');
}

// A layout of the `chain` family. Its objects are numbered 40 to 73, 96 and 97, or from 100 on in
// the pairs; never 99, the page tree's first kid in the damaged copy, which the page's lookup
// reads before the page's parser comes to it (a stream numbered so is not copied again then).
void lay_chain(Layout& layout, Rng& r, const std::string& number) {
  const double kind = r.bits() % 100 / 100.0;
  const size_t links = 2 + (r.chance(0.5) ? 0 : r.below(3));
  if (kind < 0.2) {
    // The page stream's length in an object stream whose data ends where the page stream's data
    // begins: the page's parser copies the object stream to resolve it, then the page stream.
    const size_t size = chain_size(r);
    const std::vector<ChainMember> members = {{97, ChainKind::ObjectStream, 96}, {std::stoi(number), ChainKind::Plain, 41}};
    std::string what;
    const std::string bytes = lay_members(r, members, size, what);
    layout.before = kRedefined;
    layout.after = chain_gap(r) + bytes;
    layout.what = "the page stream after an object stream holding its length; " + what;
    return;
  }
  if (kind < 0.45 && !g_page.number.empty()) {
    // Form XObjects and images drawn by the page stream, one after the other, from the page's own
    // object defined again with them among its resources.
    std::vector<ChainMember> members;
    std::string names, draws, kinds;
    for (size_t i = 0; i < links; ++i) {
      const ChainKind k = r.chance(0.5) ? ChainKind::Form : ChainKind::Image;
      const bool last = i + 1 == links;
      members.push_back({70 + static_cast<int>(i), k, last && r.chance(0.5) ? 0 : 40 + static_cast<int>(i)});
      names += " /X" + std::to_string(i) + " " + std::to_string(70 + i) + " 0 R";
      draws += "q 60 0 0 60 " + std::to_string(20 + 65 * i) + " " + std::to_string(100 + 40 * i) + " cm /X" +
               std::to_string(i) + " Do Q\n";
      kinds += std::string(i == 0 ? "" : ", ") + (k == ChainKind::Form ? "form" : "image");
    }
    const size_t size = chain_size(r);
    std::string what;
    const std::string bytes = lay_members(r, members, size, what);
    std::string page = g_page.dictionary;
    page.insert(page.find("/Resources << ") + 14, "/XObject <<" + names + " >> ");
    layout.after = "<< /Length " + std::to_string(draws.size()) + " >>\nstream\n" + draws + "\nendstream\nendobj\n" +
                   g_page.number + " 0 obj\n" + page + "\nendobj\n" + chain_gap(r) + bytes;
    layout.what = "XObjects drawn in turn (" + kinds + "); " + what;
    return;
  }
  // The page's content object an array of the streams: of one chain, or of many pairs.
  const size_t pairs = kind < 0.8 ? 0 : r.chance(0.4) ? 150 + r.below(51) : 2 + r.count(198);
  std::string list = "[";
  std::string bytes;
  std::string what;
  if (pairs == 0) {
    std::vector<ChainMember> members;
    for (size_t i = 0; i < links; ++i) {
      const bool last = i + 1 == links;
      members.push_back({70 + static_cast<int>(i), ChainKind::Plain, last && r.chance(0.5) ? 0 : 40 + static_cast<int>(i)});
      list += " " + std::to_string(70 + i) + " 0 R";
    }
    bytes = chain_gap(r) + lay_members(r, members, chain_size(r), what);
  } else {
    size_t chained = 0;
    for (size_t i = 0; i < pairs; ++i) {
      const int first = 100 + 2 * static_cast<int>(i);
      const std::vector<ChainMember> members = {{first, ChainKind::Plain, first + 400},
                                                {first + 1, ChainKind::Plain, r.chance(0.5) ? 0 : first + 401}};
      list += " " + std::to_string(first) + " 0 R " + std::to_string(first + 1) + " 0 R";
      std::string one;
      bytes += std::string(r.count(kRefill + 100), ' ') + "\n" + lay_members(r, members, 60 + r.below(141), one, false);
      chained += one.find("back to back") == std::string::npos;
    }
    what = std::to_string(pairs) + " pairs of 60 to 200 bytes, " + std::to_string(chained) + " chained";
  }
  layout.after = list + " ]\nendobj\n" + bytes;
  layout.what = "the page's contents an array of " + what;
}

Layout make_layout(int family, size_t index, uint64_t seed, const std::string& number) {
  Rng r{std::mt19937_64(seed * 1000003u + uint64_t(family) * 7919u + index)};
  Layout layout;
  layout.family = family;
  layout.index = index;
  const std::string name = kFamilies[family];
  layout.pad = r.count(600);
  if (name == "line") {
    const std::string line = crafted_line(r, 80 << 10);
    const std::string data = drawing(r);
    static const std::vector<LengthKind> kinds = {
        LengthKind::Right,   LengthKind::Right, LengthKind::Right, LengthKind::Right, LengthKind::Missing,
        LengthKind::Missing, LengthKind::Short, LengthKind::Long,  LengthKind::ReferenceAfterNear,
        LengthKind::ReferenceBeforeFar};
    const Length length = length_of(r.pick(kinds), data.size(), r);
    lay_stream(layout, number, stream_object(length.entry, line, data), length);
    layout.what = family_what(line, "{drawing}", length);
  } else if (name == "length") {
    const std::string line = r.chance(0.8) ? writer_line(r) : crafted_line(r, 600);
    const std::string data = drawing(r);
    const Length length = length_of(kLengthKinds[r.below(std::size(kLengthKinds))], data.size(), r);
    lay_stream(layout, number, stream_object(length.entry, line, data), length);
    layout.what = family_what(line, "{drawing}", length);
  } else if (name == "exact") {
    static const std::vector<size_t> sizes = {512, 512, 512, 4096, 4096, 4096, 511, 513, 4095, 4097};
    static const std::vector<LengthKind> kinds = {LengthKind::Right, LengthKind::Right, LengthKind::Missing,
                                                  LengthKind::ReferenceBeforeNear, LengthKind::ReferenceAfterFar,
                                                  LengthKind::OverByItsLineEnd, LengthKind::Short};
    static const std::vector<std::string> ends = {"\nendstream\nendobj\n", "\r\nendstream\nendobj\n", "endstream\nendobj\n"};
    lay_exact(layout, r, number, sizes, kinds, ends);
  } else if (name == "pair") {
    // The other streams: any data, any length, right before or after the page's.
    const auto other = [&r](int object) {
      static const std::vector<size_t> sizes = {0, 1, 512, 4096, 511, 4097};
      const size_t size = r.chance(0.4) ? r.pick(sizes) : r.count(5000);
      std::string data;
      while (data.size() < size) data += r.chance(0.8) ? "0 0 m 1 1 l S\n" : "% stream\r\n";
      data.resize(size);
      static const std::vector<LengthKind> kinds = {LengthKind::Right, LengthKind::Right, LengthKind::Short,
                                                    LengthKind::Long, LengthKind::Missing, LengthKind::OverByItsLineEnd};
      Length length = length_of(r.pick(kinds), size, r);
      static const std::vector<std::string> ends = {"\nendstream\nendobj\n", "endstream\nendobj\n", "\r\nendstream endobj ",
                                                    "\nendstream\nendobj"};
      const std::string bytes =
          std::to_string(object) + " 0 obj\n" + stream_object(length.entry, writer_line(r), data, r.pick(ends)).bytes;
      return std::pair{bytes, std::to_string(size) + " bytes, /Length " + length.name};
    };
    const auto separation = [&r] {
      static const std::vector<std::string> seps = {"", "", "\n", "\r\n", " "};
      return r.chance(0.7) ? r.pick(seps) : std::string(r.count(4200), ' ') + "\n";
    };
    const std::string line = r.chance(0.6) ? writer_line(r) : crafted_line(r, 20000);
    const bool exact = r.chance(0.3);
    const std::string data = exact ? drawing_of(r.chance(0.5) ? kRefill : kScanRefill) : drawing(r);
    static const std::vector<LengthKind> kinds = {LengthKind::Right, LengthKind::Right, LengthKind::Missing,
                                                  LengthKind::Short, LengthKind::ReferenceAfterNear};
    const Length length = length_of(r.pick(kinds), data.size(), r);
    const StreamObject stream = stream_object(length.entry, line, data);
    const int others = r.chance(0.3) ? 2 : 1;
    const bool first = r.chance(0.5);  // the others come first
    std::string before_it, after_it, names;
    for (int i = 0; i < others; ++i) {
      const auto [bytes, what] = other(97 - i);
      names += (names.empty() ? "" : " and ") + what;
      if (first) {
        before_it += bytes + separation();
      } else {
        after_it += separation() + bytes;
      }
    }
    lay_stream(layout, number, stream, length, before_it, after_it);
    layout.what = std::string(first ? "after " : "before ") + names + "; " +
                  family_what(line, exact ? "{" + std::to_string(data.size()) + " bytes}" : "{drawing}", length);
    if (r.chance(0.4)) {
      layout.refill = r.chance(0.5) ? kRefill : kScanRefill;
      layout.anchor = r.chance(0.5) ? stream.data : stream.keyword + 1 + r.below(5);
      layout.where = layout.anchor == stream.data ? "the data's start" : "inside the keyword";
    }
  } else if (name == "objstm") {
    // The page stream's length in an object stream (object 97 holds object 89), which the
    // engine copies first. Its data may run on through the page stream's header up to where the
    // page stream's data begins, which then begins with `endstream` (it ends the object stream's
    // data for the engine, and the drawing skips it); its length may be an object defined twice,
    // short before it for the rebuild, which resolves no reference, long after. Either copy may be
    // of a refill's size.
    const bool through = r.chance(0.4);
    const size_t refill = r.chance(0.5) ? kRefill : kScanRefill;
    const bool exact = r.chance(0.3);
    const bool word_first = r.chance(through ? 0.7 : 0.2);
    const std::string data = (word_first ? std::string("endstream\n") : std::string()) +
                             (exact ? drawing_of(refill - (word_first ? 10 : 0)) : drawing(r));
    const bool length_inside = r.chance(0.8);
    std::string held = "89 0 " + std::to_string(data.size()) + "\n";
    const std::string line = r.chance(0.8) ? writer_line(r) : crafted_line(r, 2000);
    static const std::vector<std::string> seps = {"", "\n", " ", "\r\n"};
    const std::string sep = r.chance(0.8) ? r.pick(seps) : std::string(r.count(4200), ' ') + "\n";
    const Length length = length_inside ? Length{"/Length 89 0 R", "", "", "in the object stream"}
                                        : length_of(LengthKind::Right, data.size(), r);
    const StreamObject stream = stream_object(length.entry, line, data);
    const std::string own_end = "\nendstream\nendobj\n";
    const std::string header = sep + number + " 0 obj\n";
    // What runs on after the held object up to the page stream's data, when the data runs through.
    const size_t rest = through ? own_end.size() + header.size() + layout.pad + stream.data : 0;
    const bool exact_copy = r.chance(0.4);
    if (exact_copy && held.size() + rest < refill) held.append(refill - held.size() - rest, ' ');
    static const std::vector<std::string> plain = {"right", "short", "missing", "by reference"};
    static const std::vector<std::string> running = {"through the page stream's header",
                                                     "through it, by reference defined twice"};
    const std::string how = r.pick(through ? running : plain);
    std::string entry;
    std::string before_it;
    std::string after_all;
    const auto length_object = [](size_t value) { return "96 0 obj\n" + std::to_string(value) + "\nendobj\n"; };
    if (how == "right") {
      entry = " /Length " + std::to_string(held.size());
    } else if (how == "short") {
      entry = " /Length " + std::to_string(held.size() - 1 - r.below(3));
    } else if (how == "by reference") {
      entry = " /Length 96 0 R";
      before_it = length_object(held.size());
    } else if (how == "through the page stream's header") {
      entry = " /Length " + std::to_string(held.size() + rest);
    } else if (how == "through it, by reference defined twice") {
      entry = " /Length 96 0 R";
      before_it = length_object(held.size());
      after_all = length_object(held.size() + rest);
    }
    const std::string object_stream =
        before_it + "97 0 obj\n<< /Type /ObjStm /N 1 /First 5" + entry + " >>\nstream\n" + held + own_end;
    const bool after_it = through || r.chance(0.8);
    if (after_it) {
      layout.before = kRedefined + object_stream + header;
      layout.after = stream.bytes + after_all;
    } else {
      layout.after = stream.bytes + sep + object_stream;
    }
    layout.what = std::string(after_it ? "after" : "before") + " an object stream of " +
                  std::to_string(held.size() + rest) + " bytes, its length " + how +
                  (sep.size() > 8 ? ", " + std::to_string(sep.size()) + " bytes between" : "") +
                  "; " + family_what(line, exact ? "{" + std::to_string(data.size()) + " bytes}" : "{drawing}", length);
  } else if (name == "split") {
    const std::string line = r.chance(0.6) ? writer_line(r) : crafted_line(r, 5000);
    const bool exact = r.chance(0.3);
    const std::string data = exact ? drawing_of(r.chance(0.5) ? kRefill : kScanRefill) : drawing(r);
    static const std::vector<LengthKind> kinds = {LengthKind::Right, LengthKind::Right, LengthKind::Missing,
                                                  LengthKind::ReferenceAfterNear, LengthKind::Short,
                                                  LengthKind::OverByItsLineEnd};
    const Length length = length_of(r.pick(kinds), data.size(), r);
    const StreamObject stream = stream_object(length.entry, line, data);
    lay_stream(layout, number, stream, length);
    layout.refill = r.chance(0.5) ? kRefill : kScanRefill;
    // The place the buffer ends at: the first byte of the next refill.
    std::vector<std::pair<size_t, std::string>> places;
    for (size_t j = 1; j <= 6; ++j) places.push_back({stream.keyword + j, std::to_string(j) + " bytes into the keyword"});
    for (size_t at = stream.line_end > 0 ? stream.line_end - 1 : 0; at <= stream.data + 1; ++at) {
      places.push_back({at, std::to_string(int(at) - int(stream.data)) + " from the data's start"});
    }
    for (size_t j = 0; j <= 9; ++j) {
      places.push_back({stream.data_end + j, std::to_string(j) + " past the data's end"});
    }
    const auto& [anchor, where] = r.pick(places);
    layout.anchor = anchor;
    layout.where = where;
    layout.what = family_what(line, exact ? "{" + std::to_string(data.size()) + " bytes}" : "{drawing}", length);
  } else if (name == "highbyte") {
    // 0x80 and 0xFF are white space to the engine's parser, not to a reader of words.
    static const std::vector<std::string> befores = {
        kByte80, kByteFF, kByteFF + kByteFF, kByte80 + " ", " " + kByteFF, "\t" + kByte80, "\r\n" + kByte80,
        "\n" + kByteFF, kByte80 + kByteFF + kByte80, " " + kByte80 + " "};
    static const std::vector<std::string> afters = {
        kByte80 + "\n", kByteFF + "\n", kByteFF + kByteFF + "\r\n", " " + kByte80 + "\r\n", kByte80 + " \n",
        kByte80 + "\r", kByteFF + "\r\n", kByte80 + kByteFF + kByte80 + "\n", "\t" + kByteFF + "\n"};
    const int where = static_cast<int>(r.below(3));  // 0: before the keyword, 1: after it, 2: both
    const std::string before_keyword = where != 1 ? r.pick(befores) : "\n";
    const std::string line = where != 0 ? r.pick(afters) : writer_line(r);
    static const std::vector<size_t> sizes = {512, 512, 4096, 4096, 511, 513, 4095, 4097};
    const size_t size = r.pick(sizes);
    const bool plain = r.chance(0.2);
    const std::string header_shown = ">>" + seen(before_keyword) + "stream" + seen(line);
    if (r.chance(0.65)) {
      const std::string data = plain ? drawing(r) : drawing_of(size);
      static const std::vector<LengthKind> kinds = {LengthKind::Right, LengthKind::Right, LengthKind::Missing,
                                                    LengthKind::ReferenceBeforeNear, LengthKind::ReferenceAfterNear,
                                                    LengthKind::ReferenceAfterFar};
      const Length length = length_of(r.pick(kinds), data.size(), r);
      lay_stream(layout, number, stream_object(length.entry, line, data, "\nendstream\nendobj\n", before_keyword), length);
      layout.what = header_shown + (plain ? "{drawing}" : "{" + std::to_string(size) + " bytes}") + ", /Length " + length.name;
    } else {
      // In the header of the object stream that holds the page stream's length (object 97 holding
      // object 89), its data padded to the size; the page stream's own keyword now and then so too.
      const std::string data = drawing(r);
      std::string held = "89 0 " + std::to_string(data.size()) + "\n";
      if (!plain && held.size() < size) held.append(size - held.size(), ' ');
      const bool page_too = r.chance(0.3);
      const StreamObject stream = stream_object("/Length 89 0 R", page_too ? r.pick(afters) : writer_line(r), data,
                                                "\nendstream\nendobj\n", page_too ? r.pick(befores) : "\n");
      static const std::vector<std::string> hows = {"right", "right", "missing", "by reference"};
      const std::string how = r.pick(hows);
      std::string entry;
      std::string length_object;
      if (how == "right") {
        entry = " /Length " + std::to_string(held.size());
      } else if (how == "by reference") {
        entry = " /Length 96 0 R";
        length_object = "96 0 obj\n" + std::to_string(held.size()) + "\nendobj\n";
      }
      static const std::vector<std::string> seps = {"", "\n", " ", "\r\n"};
      const std::string object_stream = length_object + "97 0 obj\n<< /Type /ObjStm /N 1 /First 5" + entry + " >>" +
                                        before_keyword + "stream" + line + held + "\nendstream\nendobj\n" + r.pick(seps);
      layout.before = kRedefined + object_stream + number + " 0 obj\n";
      layout.after = stream.bytes;
      layout.data = stream.data;
      layout.what = "after an object stream " + header_shown + "{" + std::to_string(held.size()) + " bytes}, its length " +
                    how + "; its page stream " + (page_too ? "so too" : "plain");
    }
  } else if (name == "longline") {
    lay_long_line(layout, r, number);
  } else if (name == "many") {
    const size_t count = r.chance(0.15) ? 81 + r.below(40) : 33 + r.below(48);
    const bool array = r.chance(0.7);
    const bool last_first = r.chance(0.85);
    // Each other stream, as object `object`: after a line holding the word `stream` (which the
    // gate does not look at: it decides on the reads' places and sizes alone), its keyword line
    // crossing the end of the parser's first buffer over the object, or ending in a lone CR just
    // before it, or a writer's. Data of a refill's size makes the copy, from where a refused refill
    // left the parser, a read of that size; short data brings the next keyword line sooner.
    int crossing = 0, lone_cr = 0, plain = 0, of_refill = 0, after_word = 0;
    const auto other = [&](int object) {
      static const std::vector<std::string> word_lines = {"% stream\r\n", "% stream\n", "% stream\r", "%stream\n", ""};
      const std::string word_line = r.pick(word_lines);
      after_word += !word_line.empty();
      const std::string head = std::to_string(object) + " 0 obj\n";
      const double size_kind = r.bits() % 100 / 100.0;
      const size_t size = size_kind < 0.35 ? kRefill : size_kind < 0.4 ? kScanRefill : r.count(200);
      of_refill += size == kRefill || size == kScanRefill;
      const std::string data = stream_comments(r, size);
      const double length_kind = r.bits() % 100 / 100.0;
      const std::string entry = length_kind < 0.75 ? "/Length " + std::to_string(size)
                                : length_kind < 0.9 ? std::string()
                                                    : "/Length " + std::to_string(size - std::min<size_t>(size, 1 + r.below(20)));
      const std::string dictionary = "<< " + entry + (entry.empty() ? "" : " ") + ">>\n";
      const size_t buffer_end = kObjectBufferEnd;
      const double kind = r.bits() % 100 / 100.0;
      size_t keyword = 0;
      std::string line;
      if (kind < 0.6) {
        ++crossing;
        keyword = buffer_end - 6 - 1 - r.below(170);
        line = std::string(buffer_end - keyword - 6 + 1 + r.count(120), ' ') + (r.chance(0.5) ? "\r\n" : "\n");
      } else if (kind < 0.85) {
        ++lone_cr;
        static const std::vector<int> offs = {-1, 0, 0, 0, 1};
        keyword = buffer_end - 1 + r.pick(offs) - 6;
        line = "\r";
      } else {
        ++plain;
        keyword = head.size() + dictionary.size() + r.count(300);
        line = writer_line(r);
      }
      const std::string lead(keyword - head.size() - dictionary.size(), ' ');
      return word_line + head + stream_object(entry, line, data, "\nendstream\nendobj\n", "\n" + lead).bytes;
    };
    const std::string data = drawing(r);
    const std::string line = writer_line(r);
    const StreamObject page = stream_object("/Length " + std::to_string(data.size()), line, data);
    std::string others;
    if (array) {
      // Objects 100 on in the file, the page's drawing one of them; the array lists them.
      const size_t drawing_at = r.below(count + 1);
      std::vector<int> numbers;
      for (size_t i = 0; i <= count; ++i) {
        const int object = 100 + static_cast<int>(i);
        numbers.push_back(object);
        others += i == drawing_at ? std::to_string(object) + " 0 obj\n" + page.bytes : other(object);
      }
      if (last_first) std::reverse(numbers.begin(), numbers.end());
      std::string list = "[";
      for (int n : numbers) list += " " + std::to_string(n) + " 0 R";
      layout.after = list + " ]\nendobj\n" + others;
    } else {
      for (size_t i = 0; i < count; ++i) others += other(100 + static_cast<int>(i));
      lay_stream(layout, number, page, length_of(LengthKind::Right, data.size(), r), others);
    }
    layout.what = std::to_string(count) + " streams " +
                  (array ? std::string("of the page's contents, listed ") + (last_first ? "last first" : "in order")
                         : std::string("before the page stream")) +
                  ": " + std::to_string(crossing) + " keyword lines across the first buffer's end, " +
                  std::to_string(lone_cr) + " lone CRs at it, " + std::to_string(plain) + " plain; " +
                  std::to_string(after_word) + " after a line holding `stream`; " + std::to_string(of_refill) +
                  " of a refill's size";
  } else if (name == "junk") {
    std::string junk_name;
    layout.prefix = junk(r, junk_name);
    const int as = static_cast<int>(r.below(3));  // as in line, longline, exact
    if (as == 2) {
      static const std::vector<size_t> sizes = {512, 512, 4096, 4096, 511, 513, 4095, 4097};
      static const std::vector<LengthKind> kinds = {LengthKind::Right, LengthKind::Right, LengthKind::Missing,
                                                    LengthKind::ReferenceBeforeNear, LengthKind::OverByItsLineEnd};
      lay_exact(layout, r, number, sizes, kinds, {});
    } else if (as == 1) {
      lay_long_line(layout, r, number);
    } else {
      const std::string line = crafted_line(r, 80 << 10);
      const std::string data = drawing(r);
      static const std::vector<LengthKind> kinds = {LengthKind::Right, LengthKind::Right, LengthKind::Right,
                                                    LengthKind::Missing, LengthKind::Missing, LengthKind::Short,
                                                    LengthKind::Long, LengthKind::ReferenceAfterNear};
      const Length length = length_of(r.pick(kinds), data.size(), r);
      lay_stream(layout, number, stream_object(length.entry, line, data), length);
      layout.what = family_what(line, "{drawing}", length);
    }
    layout.what = junk_name + " before the header; " + layout.what;
  } else if (name == "chain") {
    lay_chain(layout, r, number);
  }
  // A layout to be placed begins unpadded; its pad then moves the page stream against the refills.
  if (layout.refill > 0) layout.pad = 0;
  return layout;
}

// The damaged copies that layouts are laid in, by the room their content object gives.
struct Base {
  int lines_per_page;
  docs::ContentObject object;
  size_t room;  // for what follows the object's line
};

// The copy of `base` with `layout` laid; empty when it does not fit or a write failed.
std::string lay(const std::string& dir, const std::string& name, const Base& base, const Layout& layout) {
  docs::FallbackDamage damage{.first_kid = true, .no_prev = true, .lines_per_page = base.lines_per_page};
  damage.third_page_contents = layout.contents();
  const std::string path = docs::write_linearized_fallback_copy(dir, name, false, damage);
  if (path.empty() || layout.prefix.empty()) return path;
  return docs::write_file(path, layout.prefix + docs::read_file(path)) ? path : std::string();
}

// What became of one layout.
struct Outcome {
  long asked = 0;
  int stops = 0;
  int stopped = 0;
  int wrong = 0;        // answered neither as unstopped nor as stopped
  int again_wrong = 0;  // the render after a stopped one answered otherwise than unstopped
  int signalled = 0;
  int other_ends = 0;  // children that ended otherwise (an exit, a stop unanswered)
  long first_signal_at = 0;
  int first_signal = 0;
  int drawn = 0;      // 1: the unstopped render drew the page
  int placed = 1;     // 0: no refill of the wanted size ended at the wanted place
  int lines_per_page = 0;
  long pad = 0;
  int laid = 1;       // 0: the layout could not be laid
  int scanned = 1;    // 0: the unstopped render did not scan the file from its header on
  int read_stops = 0;  // stops whose work read bytes after the stop arrived
  uint64_t read_bytes = 0;
  // Reads of the unstopped render that began where the read before them ended and were as long,
  // in no refill's size: copies of streams each beginning where the one before it ended.
  int chained = 0;
};

// The reads of `reads` that begin where the read before them ended and are as long, of neither of
// the parser's refill sizes.
std::vector<std::pair<off_t, size_t>> chained_copies(const ReadLog& reads) {
  std::vector<std::pair<off_t, size_t>> out;
  for (size_t i = 1; i < reads.size(); ++i) {
    const auto& [offset, count] = reads[i];
    const auto& [before, before_count] = reads[i - 1];
    if (count != kRefill && count != kScanRefill && count == before_count && offset == before + off_t(before_count)) {
      out.push_back(reads[i]);
    }
  }
  return out;
}

// Where the pad goes to make a refill of layout.refill bytes end right before the anchor, from the
// reads of an unstopped render: the first such refill that holds the anchor's byte.
std::optional<size_t> pad_for(const Layout& layout, const Base& base, const ReadLog& reads) {
  const uint64_t after =
      layout.prefix.size() + base.object.start + base.object.number.size() + 7 + layout.before.size() + layout.pad;
  const uint64_t at = after + layout.anchor;
  for (const auto& [offset, count] : reads) {
    if (count != layout.refill || uint64_t(offset) == after + layout.data) continue;
    if (uint64_t(offset) + count == at) return layout.pad;
    if (uint64_t(offset) < at && at < uint64_t(offset) + count) return layout.pad + (offset + count - at);
  }
  return std::nullopt;
}

Outcome run_layout(Layout layout, const std::vector<Base>& bases, const std::string& dir, const std::string& name,
                   bool verbose, long reads_at = 0) {
  Outcome out;
  const size_t margin = layout.refill + 16;
  const Base* base = nullptr;
  for (const Base& b : bases) {
    if (b.room >= layout.contents().size() + margin) {
      base = &b;
      break;
    }
  }
  if (base == nullptr) {
    out.laid = 0;
    return out;
  }
  out.lines_per_page = base->lines_per_page;
  std::string path = lay(dir, name, *base, layout);
  if (path.empty()) {
    out.laid = 0;
    return out;
  }
  Work render = every_question_render(path, "layout", 2);
  std::string reference;
  std::string again_reference;
  const auto unstopped = [&] {
    return reads_during([&] { reference = run_work(render, 0, &out.asked, &again_reference); });
  };
  ReadLog reads = unstopped();
  if (layout.refill > 0) {
    out.placed = 0;
    for (int attempt = 0; attempt <= 4; ++attempt) {
      const std::optional<size_t> pad = pad_for(layout, *base, reads);
      if (!pad) break;
      if (*pad == layout.pad) {
        out.placed = 1;
        break;
      }
      if (attempt == 4) break;
      // A whole refill further on is the same place against the refills that go on from each other.
      layout.pad = *pad % layout.refill;
      if (lay(dir, name, *base, layout).empty()) {
        out.laid = 0;
        return out;
      }
      reads = unstopped();
    }
  }
  out.pad = static_cast<long>(layout.pad);
  out.chained = static_cast<int>(chained_copies(reads).size());
  out.drawn = reference.rfind("image 300x400 ", 0) == 0;
  // The rebuild after the grant of the whole file scans it from the header on, a buffer at a time.
  const uint64_t header = layout.prefix.size();
  out.scanned = std::any_of(reads.begin(), reads.end(), [header](const auto& read) {
    return uint64_t(read.first) == header && read.second == kScanRefill;
  });
  const uint64_t object_start = header + base->object.start;
  if (verbose) {
    std::printf("laid in the copy of %d lines a page as object %s, pad %zu%s:\n%s\n", base->lines_per_page,
                base->object.number.c_str(), layout.pad,
                layout.refill == 0 ? "" : out.placed ? ", placed" : ", NOT placed", seen(layout.contents()).c_str());
    std::printf("unstopped: %ld questions, %s%s\n", out.asked, reference.substr(0, 60).c_str(),
                out.scanned ? "" : " (not scanned from the header)");
    // The reads over the object, from its `obj` line, as (offset size).
    std::string over;
    for (const auto& [offset, count] : reads) {
      if (uint64_t(offset) + count > object_start && uint64_t(offset) < header + base->object.end) {
        over += " (" + std::to_string(int64_t(offset) - int64_t(object_start)) + " " + std::to_string(count) + ")";
      }
    }
    std::printf("its reads over the object, from the object's start:%s\n", over.c_str());
    std::string chained;
    for (const auto& [offset, count] : chained_copies(reads)) {
      chained += " (" + std::to_string(int64_t(offset) - int64_t(object_start)) + " " + std::to_string(count) + ")";
    }
    std::printf("copies begun where the read before them ended, as long: %d%s\n", out.chained, chained.c_str());
    if (again_reference != reference) std::printf("again: %s\n", again_reference.substr(0, 60).c_str());
  }
  const std::string failed = take_stops(
      render, every(1, out.asked, 1),
      {[&](long k, const std::string& record) {
         ++out.stops;
         const Judged judged = judge_answer(render, record);
         const bool again_right = judged.again && *judged.again == again_reference;
         out.again_wrong += !again_right;
         const uint64_t read = judged.read_after_arrival.value_or(0);
         out.read_stops += read > 0;
         out.read_bytes += read;
         if (judged.stopped) {
           ++out.stopped;
         } else {
           out.wrong += judged.answer != reference;
         }
         if (verbose) {
           std::printf("  question %ld: %s%s%s\n", k,
                       judged.stopped ? "stopped" : judged.answer == reference ? "whole" : judged.answer.substr(0, 60).c_str(),
                       again_right ? "" : ", the render after it answered otherwise",
                       read == 0 ? "" : (", " + std::to_string(read) + " bytes read after the arrival").c_str());
         }
       },
       [&](long k, bool waited, int status) {
         if (k >= 0) ++out.stops;
         if (waited && WIFSIGNALED(status)) {
           ++out.signalled;
           if (out.first_signal_at == 0) {
             out.first_signal_at = k;
             out.first_signal = WTERMSIG(status);
           }
         } else {
           ++out.other_ends;
         }
         if (verbose) {
           std::printf("  question %ld: the process ended (%s %d)\n", k, waited && WIFSIGNALED(status) ? "signal" : "status",
                       waited && WIFSIGNALED(status) ? WTERMSIG(status) : status);
         }
       }});
  if (!failed.empty()) ++out.other_ends;
  if (reads_at > 0) {
    // The reads of the render stopped there, printed as they come (the process may end on one).
    std::fflush(nullptr);
    PreparedWork prepared = prepare_work(render);
    const pid_t child = ::fork();
    if (child == 0) {
      std::fprintf(stderr, "the reads of the render stopped at question %ld, from the object's start:", reads_at);
      g_printed_from = static_cast<off_t>(object_start);
      const std::string answer = run_prepared_work(render, prepared, reads_at);
      g_printed_from = -1;
      std::fprintf(stderr, "\nanswered: %s\n", answer.substr(0, 60).c_str());
      ::_exit(0);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) std::fprintf(stderr, "\nended by signal %d\n", WTERMSIG(status));
  }
  return out;
}

std::string record_of(size_t at, const Outcome& o) {
  std::ostringstream line;
  line << at << ' ' << o.asked << ' ' << o.stops << ' ' << o.stopped << ' ' << o.wrong << ' ' << o.again_wrong << ' '
       << o.signalled << ' ' << o.other_ends << ' ' << o.first_signal_at << ' ' << o.first_signal << ' ' << o.drawn
       << ' ' << o.placed << ' ' << o.lines_per_page << ' ' << o.pad << ' ' << o.laid << ' ' << o.scanned << ' '
       << o.read_stops << ' ' << o.read_bytes << ' ' << o.chained << '\n';
  return line.str();
}

std::pair<size_t, Outcome> outcome_of(const std::string& line) {
  std::istringstream in(line);
  size_t at = 0;
  Outcome o;
  in >> at >> o.asked >> o.stops >> o.stopped >> o.wrong >> o.again_wrong >> o.signalled >> o.other_ends >>
      o.first_signal_at >> o.first_signal >> o.drawn >> o.placed >> o.lines_per_page >> o.pad >> o.laid >> o.scanned >>
      o.read_stops >> o.read_bytes >> o.chained;
  return {at, o};
}

std::string option(int argc, char** argv, const std::string& name, const std::string& fallback) {
  const std::string prefix = "--" + name + "=";
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], prefix.c_str(), prefix.size()) == 0) return argv[i] + prefix.size();
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--", 2) != 0 || std::strchr(argv[i], '=') == nullptr) {
      std::fprintf(stderr,
                   "usage: %s [--seed=S] [--layouts=N] [--families=F,F...] [--jobs=J] [--show=N]\n"
                   "       %s --family=F --index=I [--seed=S] [--reads=K]\n"
                   "       %s --contents=FILE [--reads=K]\n",
                   argv[0], argv[0], argv[0]);
      return 2;
    }
  }
  const uint64_t seed = std::strtoull(option(argc, argv, "seed", "1").c_str(), nullptr, 10);
  const size_t per_family = std::strtoul(option(argc, argv, "layouts", "400").c_str(), nullptr, 10);
  const int jobs = std::max(1, std::atoi(option(argc, argv, "jobs", std::to_string(::sysconf(_SC_NPROCESSORS_ONLN))).c_str()));
  const size_t show = std::strtoul(option(argc, argv, "show", "5").c_str(), nullptr, 10);
  const std::string one_family = option(argc, argv, "family", "");
  const std::string index_text = option(argc, argv, "index", "");
  std::vector<int> families;
  {
    std::stringstream list(one_family.empty()
                               ? option(argc, argv, "families", "line,length,exact,pair,objstm,split,highbyte,longline,many,junk,chain")
                                              : one_family);
    for (std::string f; std::getline(list, f, ',');) {
      const auto known = std::find(std::begin(kFamilies), std::end(kFamilies), f);
      if (known == std::end(kFamilies)) {
        std::fprintf(stderr, "no family %s\n", f.c_str());
        return 2;
      }
      families.push_back(static_cast<int>(known - std::begin(kFamilies)));
    }
  }
  if (const auto error = bind_engine_library(PAGIX_SOURCE_ROOT "/vendor/pdfium/linux-x64/lib/libpdfium.so")) {
    std::fprintf(stderr, "cannot bind the engine: %s\n", error->c_str());
    return 1;
  }
  // A child that the engine ends writes no core file.
  const struct rlimit no_core {0, 0};
  ::setrlimit(RLIMIT_CORE, &no_core);
  char pattern[] = "/tmp/pagix-layouts-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const std::string dir = pattern;
  // The copies are made once for each room, smallest first.
  std::vector<Base> bases;
  for (int lines : {60, 160, 400, 2200, 2800, 4000, 5600}) {
    docs::FallbackDamage damage{.first_kid = true, .no_prev = true, .lines_per_page = lines};
    const std::string path = docs::write_linearized_fallback_copy(dir, "base-" + std::to_string(lines), false, damage);
    const std::optional<docs::ContentObject> object = path.empty() ? std::nullopt : docs::third_page_content_object(docs::read_file(path));
    if (!object) {
      std::fprintf(stderr, "no damaged copy of %d lines a page (is qpdf there?)\n", lines);
      return 1;
    }
    if (!bases.empty() && object->number != bases.front().object.number) {
      std::fprintf(stderr, "the third page's content object is numbered otherwise in the copy of %d lines\n", lines);
      return 1;
    }
    bases.push_back({lines, *object, object->end - object->start - object->number.size() - 7});
    const std::optional<PageObject> page = page_object_of(docs::read_file(path), object->number);
    if (bases.size() == 1 && page) g_page = *page;
    if (!page || page->number != g_page.number || page->dictionary != g_page.dictionary) g_page = {};
  }
  const std::string& number = bases.front().object.number;

  const std::string given = option(argc, argv, "contents", "");
  if (!index_text.empty() || !given.empty()) {
    if (given.empty() && families.size() != 1) {
      std::fprintf(stderr, "--index needs one --family\n");
      return 2;
    }
    Layout layout;
    if (given.empty()) {
      layout = make_layout(families[0], std::strtoul(index_text.c_str(), nullptr, 10), seed, number);
    } else {
      layout.after = docs::read_file(given);
      layout.what = "the bytes of " + given;
      layout.family = -1;
    }
    std::printf("%s #%zu: %s%s\n", layout.family < 0 ? "given" : kFamilies[layout.family], layout.index, layout.what.c_str(),
                layout.refill == 0 ? "" : (", a refill of " + std::to_string(layout.refill) + " ending " + layout.where).c_str());
    const Outcome o =
        run_layout(layout, bases, dir, "row", true, std::strtol(option(argc, argv, "reads", "0").c_str(), nullptr, 10));
    std::printf("%d stops, %d stopped, %d answered otherwise, %d signalled, %d read after the arrival (%llu bytes)\n",
                o.stops, o.stopped, o.wrong, o.signalled, o.read_stops, static_cast<unsigned long long>(o.read_bytes));
    fs::remove_all(dir);
    return 0;
  }

  std::vector<Layout> layouts;
  for (int family : families) {
    for (size_t i = 0; i < per_family; ++i) layouts.push_back(make_layout(family, i, seed, number));
  }
  std::printf("seed %llu, %zu layouts a family, %d processes at a time\n", static_cast<unsigned long long>(seed),
              per_family, jobs);
  std::fflush(stdout);
  const auto start = std::chrono::steady_clock::now();
  // Each process takes the next layout not yet taken.
  void* shared = ::mmap(nullptr, sizeof(std::atomic<size_t>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return 1;
  auto* next = new (shared) std::atomic<size_t>(0);
  std::vector<pollfd> pipes;
  std::vector<pid_t> workers;
  for (int w = 0; w < jobs; ++w) {
    int fds[2];
    if (::pipe(fds) != 0) return 1;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return 1;
    if (pid == 0) {
      ::close(fds[0]);
      for (size_t at; (at = next->fetch_add(1)) < layouts.size();) {
        const std::string line = record_of(at, run_layout(layouts[at], bases, dir, "row-" + std::to_string(w), false));
        if (::write(fds[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(3);
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    pipes.push_back({fds[0], POLLIN, 0});
    workers.push_back(pid);
  }
  std::vector<std::optional<Outcome>> outcomes(layouts.size());
  std::vector<std::string> partial(pipes.size());
  size_t done = 0;
  for (size_t open = pipes.size(); open > 0;) {
    if (::poll(pipes.data(), pipes.size(), -1) < 0) continue;
    for (size_t p = 0; p < pipes.size(); ++p) {
      if (pipes[p].fd < 0 || pipes[p].revents == 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(pipes[p].fd, buffer, sizeof buffer);
      if (got <= 0) {
        ::close(pipes[p].fd);
        pipes[p].fd = -1;
        --open;
        continue;
      }
      partial[p].append(buffer, got);
      for (size_t end; (end = partial[p].find('\n')) != std::string::npos;) {
        const auto [at, o] = outcome_of(partial[p].substr(0, end));
        partial[p].erase(0, end + 1);
        if (at < outcomes.size()) outcomes[at] = o;
        if (++done % 100 == 0) std::fprintf(stderr, "%zu of %zu layouts\n", done, layouts.size());
      }
    }
  }
  for (pid_t pid : workers) ::waitpid(pid, nullptr, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  struct Tally {
    int layouts = 0, not_run = 0, not_laid = 0, not_drawn = 0, unplaced = 0, targeted = 0, not_scanned = 0;
    long stops = 0, stopped = 0, wrong = 0, again_wrong = 0, signalled = 0, other_ends = 0, read_stops = 0;
    uint64_t read_bytes = 0;
    int layouts_signalled = 0;
    int chained = 0;
    std::vector<size_t> signalling;
  };
  std::map<int, Tally> tallies;
  Tally all;
  for (size_t at = 0; at < layouts.size(); ++at) {
    for (Tally* t : {&tallies[layouts[at].family], &all}) {
      ++t->layouts;
      if (!outcomes[at]) {
        ++t->not_run;
        continue;
      }
      const Outcome& o = *outcomes[at];
      t->not_laid += !o.laid;
      t->not_drawn += o.laid && !o.drawn;
      t->not_scanned += o.laid && !o.scanned;
      t->read_stops += o.read_stops;
      t->read_bytes += o.read_bytes;
      t->targeted += layouts[at].refill > 0;
      t->unplaced += layouts[at].refill > 0 && !o.placed;
      t->stops += o.stops;
      t->stopped += o.stopped;
      t->wrong += o.wrong;
      t->again_wrong += o.again_wrong;
      t->signalled += o.signalled;
      t->other_ends += o.other_ends;
      t->layouts_signalled += o.signalled > 0;
      t->chained += o.chained > 0;
      if (o.signalled > 0) t->signalling.push_back(at);
    }
  }
  std::printf("\n%-8s %7s %8s %8s %9s %8s %9s %8s %8s %11s %8s  %s\n", "family", "layouts", "stops", "stopped", "otherwise",
              "again", "signalled", "layouts", "read", "bytes", "chained", "(not drawn unstopped; refills not placed; not scanned)");
  const auto print_row = [](const char* name, const Tally& t) {
    std::printf("%-8s %7d %8ld %8ld %9ld %8ld %9ld %8d %8ld %11llu %8d  (%d; %d of %d; %d)%s\n", name, t.layouts, t.stops,
                t.stopped, t.wrong, t.again_wrong, t.signalled, t.layouts_signalled, t.read_stops,
                static_cast<unsigned long long>(t.read_bytes), t.chained, t.not_drawn, t.unplaced, t.targeted, t.not_scanned,
                t.not_run + t.not_laid > 0 ? (" " + std::to_string(t.not_run) + " not run, " + std::to_string(t.not_laid) + " not laid").c_str() : "");
  };
  for (const auto& [family, t] : tallies) print_row(kFamilies[family], t);
  print_row("all", all);
  std::printf("(stops: questions stopped at; otherwise: answered neither as unstopped nor as stopped; again: the render "
              "after a stopped one answered otherwise than unstopped; signalled: children ended by a signal, and the "
              "layouts where one did; read, bytes: stops whose work read bytes after the stop arrived, and those "
              "bytes; chained: layouts whose unstopped render copied a stream right where the read before ended, "
              "as long as it, in no refill's size; not scanned: the unstopped render did not scan the file from its "
              "header on)\n"
              "%.1f s, %.0f stops a second\n",
              seconds, all.stops / std::max(seconds, 1e-9));
  for (const auto& [family, t] : tallies) {
    for (size_t i = 0; i < std::min(show, t.signalling.size()); ++i) {
      const Layout& l = layouts[t.signalling[i]];
      const Outcome& o = *outcomes[t.signalling[i]];
      std::printf("%s #%zu: signal %d at question %ld of %ld (%d of %d stops); %d lines a page, pad %ld%s: %s\n",
                  kFamilies[family], l.index, o.first_signal, o.first_signal_at, o.asked, o.signalled, o.stops,
                  o.lines_per_page, o.pad,
                  l.refill == 0 ? "" : (", a refill of " + std::to_string(l.refill) + " ending " + l.where).c_str(),
                  l.what.c_str());
    }
  }
  fs::remove_all(dir);
  return 0;
}
