#pragma once
// PDF documents written at test time: pages of chosen sizes with text at known places
// (QPdfWriter, so a QGuiApplication must exist), and small hand-written files.

#include <QRectF>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pagix::testdocs {

// The sample document: four pages, coordinates in points from the page's top-left corner.
inline const QSizeF SAMPLE_PAGE_SIZES[] = {{595, 842}, {612, 792}, {300, 400}, {420, 595}};
inline constexpr int SAMPLE_PAGE_COUNT = 4;
inline const QRectF SAMPLE_LATIN_RECT{72, 72, 400, 40};     // page 0: "Hello Pagix"
inline const QRectF SAMPLE_KOREAN_RECT{72, 200, 400, 40};   // page 0: "안녕하세요 세계"
inline const QRectF SAMPLE_RED_RECT{300, 500, 120, 90};     // page 0: filled pure red
inline const QRectF SAMPLE_PAGE3_RECT{40, 300, 360, 40};    // page 3: "SAY HELLO AGAIN 안녕"
// Page 1 holds "Plain second page", page 2 is blank.

bool write_sample_pdf(const std::string& path);

// One A4 page per entry, each holding that many letters "a".
bool write_letters_pdf(const std::string& path, const std::vector<int>& letters_per_page);

// `pages` A4 pages of running text, for the benchmark.
bool write_text_pages_pdf(const std::string& path, int pages);

// A PDF with objects 1..n (object 1 is the catalogue) and a correct cross-reference table.
std::string build_pdf(const std::vector<std::string>& objects);

// The same, but with a hole of `gap` bytes after the first object, so that the others lie that
// far into a sparse file.
bool write_pdf_after_gap(const std::string& path, const std::vector<std::string>& objects, uint64_t gap);

// Two US Letter pages: the first shows a grey image 1024 pixels wide and `rows` high, stored
// uncompressed in a sparse hole (so 1024 x `rows` bytes of zeros on no disk), the second a line
// of text. The image comes last in the file, after the cross-reference table. Its first
// `written_rows` rows are written out, mid grey, so that they take room on the disk.
bool write_pdf_with_hole_image(const std::string& path, uint64_t rows, uint64_t written_rows = 0);

// An AES-256 protected copy of `source` that opens with `password` (through qpdf).
bool write_encrypted_copy(const std::string& source, const std::string& out, const std::string& password);

bool write_file(const std::string& path, const std::string& bytes);
// The whole file, or an empty string when it cannot be read.
std::string read_file(const std::string& path);

// A document without pages, and one 200 x 200 page with a text field on a blue background
// (rectangle 50,50 to 150,100 in PDF points) and no appearance stream.
std::string zero_page_pdf();
std::string form_pdf();

// One 200 x 200 page with a single glyph, a filled square from (20, 20) to (70, 70) in PDF
// points, whose text is U+1F600 (written as a surrogate pair in the font's text map).
std::string supplementary_char_pdf();

// Pages set as typesetters set them: words apart by position only (a TJ array's offsets, or a
// text object of their own), so the engine makes up the spaces, and lines ending in a hyphen.
// Fonts are the engine's own standard Helvetica and Times; coordinates are PDF points (y up).
//
// One 300 x 140 page in Helvetica 12 with baselines 100, 80 and 60 from x = 20:
// "Words set apart by po-" (TJ offsets), "sition" and "only." (text objects of their own,
// "only." at x = 70), "a real space" (with space glyphs).
inline const QSizeF SPACED_WORDS_PAGE{300, 140};
inline constexpr double SPACED_WORDS_BASELINES[] = {100, 80, 60};
std::string spaced_words_pdf();

// A US Letter page of a two-column paper: a title, the heading "Abstract" (Times-Bold 11,
// baseline 600) and in Times-Roman 9, 10 points apart, PAPER_LEFT_LINES from x = 54 and
// baseline 586, and beside them PAPER_RIGHT_LINES from x = 318 on the same baselines.
inline const QSizeF PAPER_PAGE{612, 792};
inline constexpr double PAPER_HEADING_BASELINE = 600;
inline constexpr double PAPER_FIRST_BASELINE = 586;
inline constexpr double PAPER_LINE_GAP = 10;
inline constexpr double PAPER_LEFT_X = 54;
inline constexpr double PAPER_RIGHT_X = 318;
inline const char* const PAPER_LEFT_LINES[] = {
    "Readers copy words out of papers every day and expect the pas-",
    "ted text to read as the page does: words apart, lines joined",
    "where a hyphen broke them, no marks of the typesetter left be-",
    "hind. This note shows how a viewer builds such text from the",
    "characters the engine reports and where the gaps between se-",
    "lected characters come from.",
};
inline const char* const PAPER_RIGHT_LINES[] = {
    "It is meant for the reader who pastes a quotation into a letter,",
    "a search box or a note of their own.",
};
std::string two_column_paper_pdf();

// Four pages of text (the sample's page sizes), each with a long content stream of `lines_per_page`
// lines after its title (the engine's scan of a damaged copy then reads many blocks and copies
// streams between them), linearized by qpdf
// with its streams uncompressed, with no password or encrypted with an empty one; then damaged
// where the engine's two loads differ, every byte count kept so that the engine still takes the
// copy as linearized:
// - `first_kid`: the page tree's first entry names an object that does not exist; the plain load
//   finds no first page, the linearized load finds it through the linearization dictionary;
// - `root`: the main trailer names a catalog that does not exist and the file's last startxref
//   points at the main section; the plain load gives no document, the linearized load (from the
//   first page's trailer) gives it;
// - `no_prev`: the first page's trailer no longer leads to the main section, so the linearized load
//   finds pages past the first only by asking for the whole file and rebuilding the section;
// - `main_xref_word`: the main section's `xref` keyword spoilt, the first page's trailer still
//   leading there: the plain load rebuilds the cross-reference from the whole file and gives every
//   page but the first (with `first_kid`), the linearized load the first page alone;
// - `linearized_page_count` (when not 0): the page count the linearization dictionary tells (one
//   digit); with `first_kid` and a smaller count, the linearized load gives that many pages, the
//   plain load every page but the first;
// - `hole`: a sparse hole of that many bytes before the last startxref, the length in the
//   linearization dictionary made to match; the rebuild then scans it;
// - `streams_of`: the hole filled with streams of that many bytes back to back (their data left
//   sparse), which the rebuild copies one after the other;
// - `stream_of_lines`: the hole filled with one stream whose /Length falls short of its data, these
//   lines over and over up to the hole's end less a line, then `endstream`: a search for the
//   stream's end reads through all of it; `lines_lead` bytes of a comment line come first, which
//   place the lines against the parser's refills;
// - `length_in_object_stream` (no password only): the third page's content stream takes its
//   /Length from an object stream placed right before it, whose data runs on through that
//   stream's header, so that the page stream's data begins exactly where the object stream's data
//   ends (the page stream begins with the word `endstream`, which ends the object stream's data
//   for the engine and is an operator the page's drawing skips). The object stream's own /Length
//   is an object defined twice: the short definition before it, which the rebuild takes as it
//   meets the object stream (so that it goes on to find the page stream's header), the long one
//   after, which the rebuilt cross-reference keeps. The page is the short stream's text alone.
// - `third_page_contents` (no password only): the third page's content object laid in place, its
//   number and `obj` line then this text, blanks after it to the object's old length.
struct FallbackDamage {
  bool first_kid = false;
  bool root = false;
  bool no_prev = false;
  bool main_xref_word = false;
  int linearized_page_count = 0;
  uint64_t hole = 0;
  uint64_t streams_of = 0;
  std::string stream_of_lines = {};
  size_t lines_lead = 0;
  bool length_in_object_stream = false;
  std::string third_page_contents = {};
  int lines_per_page = 400;
};
// Writes `dir`/`name`.pdf (and the undamaged document once, as `dir`/text-pages.pdf, or with the
// number of lines in its name when it is not 400, and its linearized copy beside it, with
// "-linearized" added); returns its path, or an empty string when qpdf or a write failed.
std::string write_linearized_fallback_copy(const std::string& dir, const std::string& name, bool encrypted,
                                           FallbackDamage damage);

// Where the content object of such a copy's third page lies: its object number, and where it
// begins (its `obj` line) and ends (after `endobj` and its line end).
struct ContentObject {
  std::string number;
  size_t start = 0;
  size_t end = 0;
};
std::optional<ContentObject> third_page_content_object(const std::string& bytes);

// A copy as write_linearized_fallback_copy makes it with `first_kid` and `no_prev` (a later page is
// found only after the whole-file question and a scan of the file), whose third page draws
// `contents` with one resource, `resource` of `category` (say `ExtGState` and `G0`): an indirect
// object whose `obj` line lies `before_end` bytes before the file's end. Both objects lie in a
// hole before the last startxref, the content stream (FlateDecode when `compressed`) first and the
// resource some kilobytes of zeros after it, so that no refill over the content stream's end holds
// the resource: its first read is its own, after the page's content stream was read.
struct HeavyPage {
  std::string category = {};
  std::string resource = {};
  std::string object = {};  // what the resource's object holds, between its `obj` line and `endobj`
  uint64_t before_end = 0;
  std::string contents = {};
  bool compressed = true;
};
// Where such a copy lies, where its third page's content object begins and ends, and where its
// resource object begins.
struct HeavyPageCopy {
  std::string path;
  uint64_t contents_at = 0;
  uint64_t contents_end = 0;
  uint64_t resource_at = 0;
};
// Written as `dir`/`name`.pdf; nothing when qpdf or a write failed, or `before_end` is too short
// for the resource object and the file's last lines.
std::optional<HeavyPageCopy> write_heavy_page_copy(const std::string& dir, const std::string& name,
                                                   const HeavyPage& page);

}  // namespace pagix::testdocs
