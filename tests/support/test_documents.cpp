/*
 * Writes the PDF documents the tests read. Some are drawn with Qt's QPdfWriter and QPainter in
 * points; others are put together as text from object lists with a cross-reference table built by
 * hand. The damaged linearized copies come from running qpdf on a generated document and then
 * patching its bytes. Each patch replaces a range with text of exactly the same length, padded
 * with blanks, so the offsets qpdf wrote stay right. Holes come from pwrite past the written end:
 * the skipped range is never written and reads back as zeros. write_heavy_page_copy builds on
 * write_linearized_fallback_copy and writes new objects into the hole that function leaves.
 */
#include "test_documents.h"

#include <fcntl.h>
#include <unistd.h>

#include <QByteArray>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace pagix::testdocs {
namespace {

constexpr const char* FONT_FAMILY = "WenQuanYi Micro Hei";

// ExactMatch keeps the size as given instead of letting Qt snap it to a nearby standard size.
QPageSize points(QSizeF size) { return QPageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch); }

void next_page(QPdfWriter& writer, QSizeF size) {
  // Size and margins are set before newPage so that the page it starts takes them; the margins are
  // zeroed again for every page.
  writer.setPageSize(points(size));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  writer.newPage();
}

// Starts drawing in points (72 dots per inch, no margins) on a first page of `first_page`
// size, in the test font.
bool begin_points(QPdfWriter& writer, QPainter& painter, QSizeF first_page, qreal font_size) {
  // At 72 dots per inch one painter unit is one point, so every coordinate drawn below is in
  // points.
  writer.setResolution(72);
  writer.setPageSize(points(first_page));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
  // When painting cannot begin, nothing is drawn and the writer produces no document worth
  // reading.
  if (!painter.begin(&writer)) return false;
  QFont font(FONT_FAMILY);
  font.setPointSizeF(font_size);
  painter.setFont(font);
  return true;
}

}  // namespace

// Four pages, sized by SAMPLE_PAGE_SIZES[0] to [3]: Latin and Korean text and a red rectangle on
// the first, one line on the second, nothing on the third, one line in SAMPLE_PAGE3_RECT on the
// fourth.
bool write_sample_pdf(const std::string& path) {
  QPdfWriter writer(QString::fromStdString(path));
  QPainter painter;
  if (!begin_points(writer, painter, SAMPLE_PAGE_SIZES[0], 24)) return false;
  painter.drawText(SAMPLE_LATIN_RECT, Qt::AlignLeft | Qt::AlignTop, "Hello Pagix");
  painter.drawText(SAMPLE_KOREAN_RECT, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8("안녕하세요 세계"));
  painter.fillRect(SAMPLE_RED_RECT, QColor(255, 0, 0));

  next_page(writer, SAMPLE_PAGE_SIZES[1]);
  painter.drawText(QRectF(72, 72, 400, 40), Qt::AlignLeft | Qt::AlignTop, "Plain second page");

  // The third page stays empty, because the next page is started right away.
  next_page(writer, SAMPLE_PAGE_SIZES[2]);

  next_page(writer, SAMPLE_PAGE_SIZES[3]);
  painter.drawText(SAMPLE_PAGE3_RECT, Qt::AlignLeft | Qt::AlignTop, QString::fromUtf8("SAY HELLO AGAIN 안녕"));
  // end() finishes the document, so its result is the function's success.
  return painter.end();
}

// Each page gets letters_per_page[p] copies of 'a' in lines of at most 60, starting 30 points down
// and 11 apart; for 130 letters the lines hold 60, 60 and 10 at y 30, 41 and 52, and for 0 letters
// the page stays blank.
bool write_letters_pdf(const std::string& path, const std::vector<int>& letters_per_page) {
  QPdfWriter writer(QString::fromStdString(path));
  const QSizeF a4(595, 842);
  QPainter painter;
  if (!begin_points(writer, painter, a4, 8)) return false;
  for (size_t p = 0; p < letters_per_page.size(); ++p) {
    // Page 0 is the one begin_points opened; only later pages need next_page.
    if (p > 0) next_page(writer, a4);
    int left = letters_per_page[p];
    for (int line = 0; left > 0; ++line) {
      const int n = std::min(left, 60);
      painter.drawText(QPointF(30, 30 + line * 11), QString(n, QChar('a')));
      left -= n;
    }
  }
  return painter.end();
}

// Each page has a blue band and 50 numbered lines, 14 points apart from y 130 to y 816 (130 + 49 ×
// 14); %1 is the page number and %2 the line number, both counted from 1.
bool write_text_pages_pdf(const std::string& path, int pages) {
  QPdfWriter writer(QString::fromStdString(path));
  const QSizeF a4(595, 842);
  QPainter painter;
  if (!begin_points(writer, painter, a4, 10)) return false;
  for (int p = 0; p < pages; ++p) {
    if (p > 0) next_page(writer, a4);
    painter.fillRect(QRectF(40, 40, 515, 60), QColor(30, 90, 200));
    for (int line = 0; line < 50; ++line) {
      painter.drawText(QPointF(40, 130 + line * 14),
                       QString::fromUtf8("%1쪽 %2줄: The quick brown fox jumps over the lazy dog. 다람쥐 헌 쳇바퀴에 타고파.")
                           .arg(p + 1)
                           .arg(line + 1));
    }
  }
  return painter.end();
}

namespace {

const std::string PDF_HEADER = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";

// The header, objects, cross-reference table and trailer, their offsets counted as if `gap`
// bytes lay after the first object; `split` is where that gap goes.
std::string pdf_text(const std::vector<std::string>& objects, uint64_t gap, size_t* split = nullptr) {
  std::string out = PDF_HEADER;
  std::vector<uint64_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is appended, so it points at its "N 0 obj" line; with
    // a gap of 100, an object written at byte 60 is listed at 160.
    offsets.push_back(out.size() + (i > 0 ? gap : 0));
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    // split is the end of the first object's "endobj" line, which is where write_pdf_after_gap
    // puts the gap.
    if (i == 0 && split != nullptr) *split = out.size();
  }
  // With no objects the gap is not counted: split is never set and nothing after the header moves.
  const uint64_t xref = out.size() + (objects.empty() ? 0 : gap);
  // Entry 0 is the free head of the list; /Size counts it, so it is one more than the number of
  // objects.
  out += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (uint64_t offset : offsets) {
    char line[32];
    // Each entry is 10 digits, a blank, 5 digits, a blank, 'n', a blank and a newline: 20 bytes,
    // whatever the offset.
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace

// With no gap, every offset in the table matches the returned text.
std::string build_pdf(const std::vector<std::string>& objects) { return pdf_text(objects, 0); }

bool write_pdf_after_gap(const std::string& path, const std::vector<std::string>& objects, uint64_t gap) {
  size_t split = 0;
  const std::string text = pdf_text(objects, gap, &split);
  // O_TRUNC drops any earlier bytes, so the gap is a hole of zeros rather than old content.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The first part goes at 0 and the rest at split + gap; with split 80 and gap 1000 the rest
  // starts at byte 1080, and bytes 80 to 1079 are never written.
  const bool ok = ::pwrite(fd, text.data(), split, 0) == static_cast<ssize_t>(split) &&
                  ::pwrite(fd, text.data() + split, text.size() - split, static_cast<off_t>(split + gap)) ==
                      static_cast<ssize_t>(text.size() - split);
  // close is called even when a write failed; the result is true only if both the writes and the
  // close succeeded.
  return ::close(fd) == 0 && ok;
}

// Two pages: the first draws object 8, a 1024-pixel-wide grey image of `rows` rows, over the whole
// page; the second shows a line of Helvetica text. Only the first min(rows, written_rows) rows are
// written, and the rest of the image data is a hole.
bool write_pdf_with_hole_image(const std::string& path, uint64_t rows, uint64_t written_rows) {
  // One byte per pixel (8 bits of DeviceGray), so each row is 1024 bytes.
  const uint64_t bytes = 1024 * rows;
  const std::string text = "BT /F1 24 Tf 72 700 Td (Second page) Tj ET";
  const std::string draw = "q 612 0 0 792 0 0 cm /Im Do Q";
  // Objects 1 to 7 come first; object 8, the image, after the table that points at it.
  std::string out = PDF_HEADER;
  std::vector<uint64_t> offsets;
  const std::string objects[] = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im 8 0 R >> >> "
      "/Contents 4 0 R >>",
      "<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "\nendstream",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 6 0 R >> >> "
      "/Contents 7 0 R >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
      "<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream",
  };
  for (size_t i = 0; i < std::size(objects); ++i) {
    offsets.push_back(out.size());
    out += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const uint64_t xref = out.size();
  const auto entry = [](uint64_t offset) {
    char line[32];
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    return std::string(line);
  };
  std::string table = "xref\n0 9\n0000000000 65535 f \n";
  for (uint64_t offset : offsets) table += entry(offset);
  const std::string trailer = "trailer\n<< /Size 9 /Root 1 0 R >>\n";
  // Every entry is 20 bytes, so object 8's entry length is known before its offset is: the image
  // lies right after the table, that one entry and the trailer.
  const uint64_t image_at = xref + table.size() + entry(0).size() + trailer.size();
  out += table + entry(image_at) + trailer;
  out += "8 0 obj\n<< /Type /XObject /Subtype /Image /Width 1024 /Height " + std::to_string(rows) +
         " /ColorSpace /DeviceGray /BitsPerComponent 8 /Length " + std::to_string(bytes) + " >>\nstream\n";
  // The tail starts with the newline before endstream and ends with a startxref that points at the
  // table written before the image.
  const std::string tail = "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  // The tail is placed at out.size() + bytes, leaving exactly the image data's range between the
  // two writes.
  bool ok = ::pwrite(fd, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size()) &&
                  ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(out.size() + bytes)) ==
                      static_cast<ssize_t>(tail.size());
  const std::string grey(1024 * 1024, '\x80');
  // Grey is written 1 MiB at a time; with rows 4096 and written_rows 1024 this is a single write
  // of 1 MiB, and the other 3 MiB stay zeros.
  for (uint64_t at = 0; ok && at < 1024 * std::min(rows, written_rows); at += grey.size()) {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(grey.size(), 1024 * std::min(rows, written_rows) - at));
    ok = ::pwrite(fd, grey.data(), size, static_cast<off_t>(out.size() + at)) == static_cast<ssize_t>(size);
  }
  return ::close(fd) == 0 && ok;
}

bool write_encrypted_copy(const std::string& source, const std::string& out, const std::string& password) {
  // qpdf encrypts with 256-bit keys, using `password` as the user password and the fixed owner
  // password given in the command.
  const std::string command =
      "qpdf --encrypt '" + password + "' owner-secret 256 -- '" + source + "' '" + out + "'";
  // Success is only a zero exit status from the shell running qpdf.
  return std::system(command.c_str()) == 0;
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // If the file cannot be opened, the write fails as well, so the stream's state covers both.
  return static_cast<bool>(out);
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A missing or unreadable file gives an empty string, because the iterators then meet at once.
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string zero_page_pdf() {
  // A catalog and an empty page tree with /Count 0, so the document has no pages.
  return build_pdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

std::string form_pdf() {
  // One 200 by 200 page with a single text field widget whose value is (x); /NeedAppearances asks
  // the reader to build its look, using Helvetica from the form's /DR as /Helv.
  return build_pdf({
      "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [4 0 R] /NeedAppearances true "
      "/DA (/Helv 12 Tf 0 g) /DR << /Font << /Helv 5 0 R >> >> >> >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Annots [4 0 R] >>",
      "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (x) /F 4 /P 3 0 R /Rect [50 50 150 100] "
      "/DA (/Helv 12 Tf 0 g) /MK << /BG [0 0 1] >> >>",
      "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
  });
}

namespace {

std::string stream_object(const std::string& data) {
  // /Length counts only the data; the newline before endstream is not part of it.
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// One page drawn by `content` with the standard Type 1 `fonts` as /F1, /F2, ...
std::string standard_font_page_pdf(QSizeF size, const std::string& content, const std::vector<std::string>& fonts) {
  std::string font_names;
  // Object 3, the page, is left empty until the font names are known; object 4 is the content, and
  // the fonts follow from object 5.
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                      "", stream_object(content)};
  for (const std::string& font : fonts) {
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /" + font + " /Encoding /WinAnsiEncoding >>");
    // After each push the font is object objects.size() and is named /F(size − 4), so the first
    // font becomes /F1 5 0 R and the second /F2 6 0 R.
    font_names += " /F" + std::to_string(objects.size() - 4) + " " + std::to_string(objects.size()) + " 0 R";
  }
  // std::to_string of the width and height gives six decimals, such as 200.000000, which PDF reads
  // as a number.
  objects[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(size.width()) + " " +
               std::to_string(size.height()) + "] /Contents 4 0 R /Resources << /Font <<" + font_names + " >> >> >>";
  return build_pdf(objects);
}

// A TJ array that sets the words of `line` `offset` thousandths of an em apart, with no
// space glyph between them.
std::string words_apart(const std::string& line, int offset) {
  std::string out = "[";
  std::size_t start = 0;
  // Words are split at single blanks; two blanks in a row give an empty "()" word, and a trailing
  // blank adds nothing.
  while (start < line.size()) {
    std::size_t end = line.find(' ', start);
    if (end == std::string::npos) end = line.size();
    // Once the first word is in, out is longer than "[", so every later word is preceded by the
    // number; TJ subtracts it, so −offset moves the next word right by offset thousandths of an
    // em, and "ab cd" with 600 becomes [(ab)-600(cd)]TJ.
    if (out.size() > 1) out += std::to_string(-offset);
    out += "(" + line.substr(start, end - start) + ")";
    start = end + 1;
  }
  return out + "]TJ";
}

// std::to_string on a double always writes six decimals, so 12.5 becomes 12.500000.
std::string pdf_number(double value) { return std::to_string(value); }

}  // namespace

std::string spaced_words_pdf() {
  // Each line starts its own text object in 12-point /F1 at x and at that line's baseline from
  // SPACED_WORDS_BASELINES.
  const auto at = [](double x, int line) {
    return "BT /F1 12 Tf " + pdf_number(x) + " " + pdf_number(SPACED_WORDS_BASELINES[line]) + " Td ";
  };
  // Three lines are laid out here. The first is split into words only by TJ offsets and ends in
  // "po-". The second is "sition" and "only." as two text objects at x 20 and 70, separated only
  // by their positions. The third holds a real space glyph.
  return standard_font_page_pdf(SPACED_WORDS_PAGE,
                                at(20, 0) + words_apart("Words set apart by po-", 600) + " ET\n" +  //
                                    at(20, 1) + "(sition) Tj ET " + at(70, 1) + "(only.) Tj ET\n" +  //
                                    at(20, 2) + "(a real space) Tj ET",
                                {"Helvetica"});
}

std::string two_column_paper_pdf() {
  // /F2 (Times-Bold) sets the 17-point title and the 11-point heading; /F1 (Times-Roman) sets the
  // body at 9 points.
  std::string content = "BT /F2 17 Tf 150 700 Td (Copying Text from Typeset Pages) Tj ET\n"
                        "BT /F2 11 Tf " + pdf_number(PAPER_LEFT_X) + " " + pdf_number(PAPER_HEADING_BASELINE) +
                        " Td (Abstract) Tj ET\n";
  // Justified lines stretch their word spaces by different amounts.
  const int offsets[] = {330, 275, 197, 233, 376, 250};
  const auto column = [&](double x, const auto& lines) {
    // Each column is one text object: an absolute Td to its first baseline, then for each later
    // line a relative Td down by PAPER_LINE_GAP.
    content += "BT /F1 9 Tf " + pdf_number(x) + " " + pdf_number(PAPER_FIRST_BASELINE) + " Td\n";
    int i = 0;
    for (const char* line : lines) {
      if (i > 0) content += "0 " + pdf_number(-PAPER_LINE_GAP) + " Td ";
      // The gaps between words cycle through offsets by line index, so the seventh line uses 330
      // again.
      content += words_apart(line, offsets[i % std::size(offsets)]) + "\n";
      ++i;
    }
    content += "ET\n";
  };
  column(PAPER_LEFT_X, PAPER_LEFT_LINES);
  column(PAPER_RIGHT_X, PAPER_RIGHT_LINES);
  return standard_font_page_pdf(PAPER_PAGE, content, {"Times-Roman", "Times-Bold"});
}

std::string supplementary_char_pdf() {
  const std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <00> <FF> endcodespacerange\n"
      "1 beginbfchar <41> <D83DDE00> endbfchar\n"
      "endcmap CMapName currentdict /CMap defineresource pop end end";
  return build_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R "
      "/Resources << /Font << /F1 5 0 R >> >> >>",
      stream_object("BT /F1 50 Tf 20 20 Td (A) Tj ET"),
      "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] "
      "/CharProcs << /g 6 0 R >> /Encoding << /Type /Encoding /Differences [65 /g] >> "
      "/FirstChar 65 /LastChar 65 /Widths [1000] /Resources << >> /ToUnicode 7 0 R >>",
      stream_object("1000 0 0 0 1000 1000 d1 0 0 1000 1000 re f"),
      stream_object(cmap),
  });
}


std::optional<ContentObject> third_page_content_object(const std::string& bytes) {
  // The third page is the one of 300 by 400 points.
  const size_t page = bytes.find("/MediaBox [ 0 0 300 400 ]");
  if (page == std::string::npos) return std::nullopt;
  // The search for /Contents starts at the nearest " obj" before the media box, which is the start
  // of the page's own dictionary.
  const size_t contents = bytes.find("/Contents ", bytes.rfind(" obj", page));
  if (contents == std::string::npos) return std::nullopt;
  ContentObject found;
  // The number is the text after the 10 bytes of "/Contents " up to the next blank.
  found.number = bytes.substr(contents + 10, bytes.find(' ', contents + 10) - contents - 10);
  // If the object's line is not found, npos + 1 wraps to 0 and the check below rejects it;
  // otherwise start is the first byte of "N 0 obj".
  found.start = bytes.find("\n" + found.number + " 0 obj\n") + 1;
  // end is just past "endobj\n"; if none is found, npos + 7 wraps to 6, which lies below any start
  // past the header.
  found.end = bytes.find("endobj\n", found.start) + 7;
  if (found.start == 0 || found.end < found.start) return std::nullopt;
  return found;
}

std::string write_linearized_fallback_copy(const std::string& dir, const std::string& name, bool encrypted,
                                           FallbackDamage damage) {
  // The base document is made once per lines_per_page in `dir` and reused whenever the file
  // already exists.
  const std::string base =
      dir + "/text-pages" + (damage.lines_per_page == 400 ? "" : "-" + std::to_string(damage.lines_per_page)) + ".pdf";
  if (!std::ifstream(base).good()) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [4 0 R 6 0 R 8 0 R 10 0 R] /Count 4 >>",
                                        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    // Page k becomes object 4 + 2k and its content 5 + 2k; the /Kids list above names 4, 6, 8 and
    // 10, the numbers this loop gives for four pages.
    for (int page = 0; page < SAMPLE_PAGE_COUNT; ++page) {
      std::string text = "BT /F1 18 Tf 72 720 Td (Page " + std::to_string(page + 1) + ") Tj ET\n";
      for (int line = 0; line < damage.lines_per_page; ++line) text += "BT /F1 6 Tf 20 " + std::to_string(700 - line) + " Td (.) Tj ET\n";
      const QSizeF size = SAMPLE_PAGE_SIZES[page];
      objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(int(size.width())) + " " +
                        std::to_string(int(size.height())) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents " +
                        std::to_string(objects.size() + 2) + " 0 R >>");
      objects.push_back("<< /Length " + std::to_string(text.size()) + " >>\nstream\n" + text + "\nendstream");
    }
    if (!write_file(base, build_pdf(objects))) return {};
  }
  // The linearized document without a password is the same for every copy: made once, kept
  // beside the document (a table of copies lays in one object each).
  const std::string linearized =
      encrypted ? dir + "/" + name + ".source.pdf" : base.substr(0, base.size() - 4) + "-linearized.pdf";
  if (encrypted || !std::ifstream(linearized).good()) {
    // Uncompressed stream data keeps the content streams as plain text, which the byte patches
    // below look for and replace.
    const std::string command = "qpdf --linearize --stream-data=uncompress " +
                                std::string(encrypted ? "--encrypt '' owner-secret 256 -- " : "") + "'" + base +
                                "' '" + linearized + "'";
    if (std::system(command.c_str()) != 0) return {};
  }
  std::string bytes = read_file(linearized);
  if (encrypted) ::unlink(linearized.c_str());
  // In a linearized file the first trailer's /Prev gives the offset of the main cross-reference
  // table; that offset is kept as digits for the root and xref-word damage.
  const size_t prev = bytes.find("/Prev ", bytes.find("trailer"));
  if (prev == std::string::npos) return {};
  const std::string main_xref = bytes.substr(prev + 6, bytes.find_first_not_of("0123456789", prev + 6) - prev - 6);
  if (damage.first_kid) {
    const size_t kid = bytes.find("/Kids [ ") + 8;
    const size_t width = bytes.find(' ', kid) - kid;
    if (width < 2) return {};  // a number of nines that may name an object
    // The first kid's number becomes nines of the same width, so "/Kids [ 12 0 R" becomes "/Kids [
    // 99 0 R" and no offset moves.
    bytes.replace(kid, width, std::string(width, '9'));
  }
  if (damage.root) {
    const size_t id = bytes.find("/ID", bytes.rfind("trailer"));
    const size_t end = bytes.find(">>", id);
    std::string root = "/Root 999 0 R";
    // The last trailer's /ID up to its ">>" is replaced by a /Root of 999 padded with blanks to
    // the same length, so the trailer loses its ID.
    if (id == std::string::npos || end == std::string::npos || root.size() > end - id) return {};
    root.resize(end - id, ' ');
    bytes.replace(id, end - id, root);
    // The last line end goes when the number needs its room.
    const size_t startxref = bytes.rfind("startxref");
    const std::string to_main = "startxref " + main_xref + "%%EOF";
    if (to_main.size() > bytes.size() - startxref) return {};
    // The rewrite keeps the tail's length: if the tail is 25 bytes and main_xref is "1234",
    // to_main has 19 bytes, and 9 + 7 blanks + 4 + 5 gives 25 again, now pointing at the main
    // table.
    bytes.replace(startxref, std::string::npos,
                  "startxref" + std::string(bytes.size() - startxref - to_main.size() + 1, ' ') + main_xref + "%%EOF");
  }
  if (damage.main_xref_word) {
    const size_t at = std::stoull(main_xref);
    // The patch is refused unless the main table's offset really holds "xref"; after it the
    // keyword no longer matches there.
    if (bytes.compare(at, 4, "xref") != 0) return {};
    bytes.replace(at, 4, "xjef");
  }
  if (damage.linearized_page_count > 0) {
    const size_t count = bytes.find("/N ") + 3;
    // The first "/N " is taken as the linearization dictionary's page count; it must be a single
    // digit, and npos + 3 wraps to 2, which the first test catches.
    if (count < 3 || damage.linearized_page_count > 9 || bytes.find_first_not_of("0123456789", count) != count + 1) return {};
    bytes[count] = static_cast<char>('0' + damage.linearized_page_count);
  }
  // "/Prav" has the same length as "/Prev", so the first trailer no longer links to the main table
  // and every offset stays.
  if (damage.no_prev) bytes.replace(prev, 5, "/Prav");
  std::string number;
  size_t start = 0;
  size_t end = 0;
  if (damage.length_in_object_stream || !damage.third_page_contents.empty()) {
    // These two kinds of damage work only on an unencrypted copy; an encrypted one returns empty.
    if (encrypted) return {};
    const std::optional<ContentObject> found = third_page_content_object(bytes);
    if (!found) return {};
    number = found->number;
    start = found->start;
    end = found->end;
  }
  if (!damage.third_page_contents.empty()) {
    // The whole object is replaced by its number line and the given text, padded with blanks to
    // the old length; any "endobj" has to come from the given text.
    std::string laid = number + " 0 obj\n" + damage.third_page_contents;
    if (laid.size() > end - start) return {};
    laid.append(end - start - laid.size(), ' ');
    bytes.replace(start, end - start, laid);
  }
  if (damage.length_in_object_stream) {
    const size_t size_at = bytes.find("/Size ");
    if (size_at == std::string::npos) return {};
    // The new objects take numbers from the first /Size on, since /Size is one more than the
    // highest number the table lists.
    const int next = std::stoi(bytes.substr(size_at + 6));
    const std::string stream = std::to_string(next), length = std::to_string(next + 1), stream_length = std::to_string(next + 2);
    const std::string content = "endstream\nBT /F1 18 Tf 72 720 Td (Page 3) Tj ET\n";
    const std::string short_data = length + " 0 " + std::to_string(content.size()) + "\n";
    const std::string through_header = "endstream\nendobj\n" + number + " 0 obj\n<< /Length " + length + " 0 R >>\nstream\n";
    // An object stream replaces the content object. It holds one object whose value is the byte
    // count of `content`, and its data carries the content object's header and `content` after
    // that. The stream's length object is written twice: before it with the header's size, and
    // after it with the size up to where `content` starts.
    std::string laid = stream_length + " 0 obj\n" + std::to_string(short_data.size()) + "\nendobj\n" + stream +
                       " 0 obj\n<< /Type /ObjStm /N 1 /First " + std::to_string(length.size() + 3) + " /Length " +
                       stream_length + " 0 R >>\nstream\n" + short_data + through_header + content +
                       "\nendstream\nendobj\n" + stream_length + " 0 obj\n" +
                       std::to_string(short_data.size() + through_header.size()) + "\nendobj\n";
    // As long as the stream it stands for, so that every offset after it stays.
    if (laid.size() > end - start) return {};
    laid.append(end - start - laid.size(), ' ');
    bytes.replace(start, end - start, laid);
  }
  const std::string path = dir + "/" + name + ".pdf";
  // Without a hole, the patched bytes are written as they are; an empty path means the write
  // failed.
  if (damage.hole == 0) return write_file(path, bytes) ? path : std::string();
  // The new length takes its extra digits from the blanks qpdf leaves after the dictionary.
  const size_t length = bytes.find("/L ") + 3;
  const size_t digits = bytes.find(' ', length) - length;
  // /L is the file length, so it grows by the hole; going from 99500 to 100500 adds a digit, and
  // one blank after the dictionary's "endobj" is removed so the total stays the same.
  const std::string new_length = std::to_string(bytes.size() + damage.hole);
  const size_t blanks = bytes.find("endobj", length) + 7;
  const size_t extra = new_length.size() - digits;
  // If qpdf left fewer blanks there than the new digits need, the copy is refused.
  if (bytes.compare(blanks, extra, std::string(extra, ' ')) != 0) return {};
  bytes.erase(blanks, extra);
  bytes.replace(length, digits, new_length);
  // Everything from the last startxref on is written after the hole, so the hole lies between the
  // last object and the tail.
  const size_t split = bytes.rfind("startxref");
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return {};
  bool ok = ::pwrite(fd, bytes.data(), split, 0) == static_cast<ssize_t>(split) &&
            ::pwrite(fd, bytes.data() + split, bytes.size() - split, static_cast<off_t>(split + damage.hole)) ==
                static_cast<ssize_t>(bytes.size() - split);
  if (damage.streams_of > 0) {
    // Each stream's header and end written, its data a hole of zeros; the rest of the hole, too
    // short for another stream, is white space to the rebuild.
    const std::string tail = "\nendstream\nendobj\n";
    uint64_t at = split;
    // Objects 1000, 1001 and so on each take head + streams_of + tail bytes; with streams_of 100
    // that is 36 + 100 + 18 = 154, until the next one would run past the hole's end.
    for (int object = 1000; ok; ++object) {
      const std::string head = std::to_string(object) + " 0 obj\n<< /Length " + std::to_string(damage.streams_of) + " >>\nstream\n";
      if (at + head.size() + damage.streams_of + tail.size() > split + damage.hole) break;
      ok = ::pwrite(fd, head.data(), head.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(head.size()) &&
           ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(at + head.size() + damage.streams_of)) ==
               static_cast<ssize_t>(tail.size());
      at += head.size() + damage.streams_of + tail.size();
    }
  }
  if (!damage.stream_of_lines.empty()) {
    const std::string head = "1000 0 obj\n<< /Length 10 >>\nstream\n";
    const std::string tail = "endstream\nendobj\n";
    const std::string& line = damage.stream_of_lines;
    // The lead is lines_lead bytes: a '%' and blanks ending in a newline, so 4 gives "%  \n" and 1
    // gives only "\n".
    std::string lead = damage.lines_lead > 0 ? "%" + std::string(damage.lines_lead - 1, ' ') : std::string();
    if (!lead.empty()) lead.back() = '\n';
    const uint64_t data_at = split + head.size();
    // data_end leaves room for the tail and one more line's size before the hole ends; those last
    // bytes stay zeros.
    const uint64_t data_end = split + damage.hole - tail.size() - line.size();
    ok = ok && data_at + lead.size() <= data_end &&
         ::pwrite(fd, head.data(), head.size(), static_cast<off_t>(split)) == static_cast<ssize_t>(head.size()) &&
         ::pwrite(fd, lead.data(), lead.size(), static_cast<off_t>(data_at)) == static_cast<ssize_t>(lead.size());
    // The lines a block at a time (some megabytes in all); every block begins where a line does.
    std::string block;
    while (block.size() < (size_t{1} << 20)) block += line;
    for (uint64_t at = data_at + lead.size(); ok && at < data_end; at += block.size()) {
      const size_t count = static_cast<size_t>(std::min<uint64_t>(block.size(), data_end - at));
      ok = ::pwrite(fd, block.data(), count, static_cast<off_t>(at)) == static_cast<ssize_t>(count);
    }
    ok = ok && ::pwrite(fd, tail.data(), tail.size(), static_cast<off_t>(data_end)) == static_cast<ssize_t>(tail.size());
  }
  return ::close(fd) == 0 && ok ? path : std::string();
}

std::optional<HeavyPageCopy> write_heavy_page_copy(const std::string& dir, const std::string& name,
                                                   const HeavyPage& page) {
  // Without compression, the stream's data is the page's contents as given.
  std::string data = page.contents;
  if (page.compressed) {
    // qCompress puts the length before the zlib stream that FlateDecode reads.
    const QByteArray packed = qCompress(QByteArray::fromStdString(page.contents), 9);
    data = packed.toStdString().substr(4);
  }
  // Its number comes first, once the copy without these objects tells which numbers are free.
  std::string contents_object = std::string(" 0 obj\n<< /Length ") + std::to_string(data.size()) +
                                (page.compressed ? " /Filter /FlateDecode" : "") + " >>\nstream\n" + data +
                                "\nendstream\nendobj\n";
  // Past any refill the check for `endstream` makes at the content stream's end, and past the
  // largest buffer of the parser.
  constexpr uint64_t kGap = 16 * 1024;
  // The last startxref, its offset and `%%EOF` follow the hole.
  constexpr uint64_t kTailMax = 40;
  // Room for the object number, which is not yet known and is put in front of the object once
  // /Size has been read.
  constexpr uint64_t kNumberMax = 16;
  // The hole holds the number, the content object, the gap and before_end bytes, so the resource
  // can end before_end bytes before the tail.
  const uint64_t hole = kNumberMax + contents_object.size() + kGap + page.before_end;
  const std::string path = write_linearized_fallback_copy(dir, name, false,
                                                          {.first_kid = true, .no_prev = true, .hole = hole});
  if (path.empty()) return std::nullopt;
  std::string bytes = read_file(path);
  const size_t tail = bytes.rfind("startxref");
  // The hole ends where the last startxref begins; a tail longer than kTailMax means the copy is
  // not shaped as expected.
  if (tail == std::string::npos || tail < hole || bytes.size() - tail > kTailMax) return std::nullopt;
  const uint64_t hole_at = tail - hole;
  const size_t size_at = bytes.find("/Size ");
  if (size_at == std::string::npos) return std::nullopt;
  const int next = std::stoi(bytes.substr(size_at + 6));
  const std::string contents_number = std::to_string(next), resource_number = std::to_string(next + 1);
  contents_object = contents_number + contents_object;
  const std::string resource_object = resource_number + " 0 obj\n" + page.object + "\nendobj\n";
  // The content object starts at the hole's start, and the resource object starts before_end bytes
  // before the file's end.
  HeavyPageCopy copy{path, hole_at, hole_at + contents_object.size(), bytes.size() - page.before_end};
  // The resource must end before the tail and lie at least kGap past the content object's end.
  if (copy.resource_at + resource_object.size() > tail || copy.resource_at < copy.contents_end + kGap) {
    return std::nullopt;
  }
  // The third page's dictionary, laid again in its place with the new resource and contents.
  const size_t media_box = bytes.find("/MediaBox [ 0 0 300 400 ]");
  if (media_box == std::string::npos) return std::nullopt;
  // The dictionary starts right after the " obj\n" before the media box; a failed rfind wraps npos
  // + 5 to 4, which the dict < 5 test rejects.
  const size_t dict = bytes.rfind(" obj\n", media_box) + 5;
  const size_t dict_end = bytes.find("\nendobj", media_box);
  const size_t parent = bytes.find("/Parent ", dict);
  if (dict < 5 || dict_end == std::string::npos || parent == std::string::npos || parent > dict_end) return std::nullopt;
  // The parent reference is copied as written, from "/Parent" through its " R".
  const std::string parent_ref = bytes.substr(parent, bytes.find(" R", parent) + 2 - parent);
  // Without blanks between the delimiters, to fit where qpdf wrote its own.
  std::string page_dict = "<</Type/Page" + parent_ref + "/MediaBox[0 0 300 400]/Resources<</" + page.category + "<</" +
                          page.resource + " " + resource_number + " 0 R>>>>/Contents " + contents_number + " 0 R>>";
  if (page_dict.size() > dict_end - dict) return std::nullopt;
  // Padding to qpdf's own length keeps "\nendobj" where it was, so no offset in the file moves.
  page_dict.resize(dict_end - dict, ' ');
  // Without O_TRUNC the three writes overwrite ranges of the existing file in place.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  const auto put = [fd](const std::string& text, uint64_t at) {
    return ::pwrite(fd, text.data(), text.size(), static_cast<off_t>(at)) == static_cast<ssize_t>(text.size());
  };
  const bool ok = put(page_dict, dict) && put(contents_object, copy.contents_at) && put(resource_object, copy.resource_at);
  if (::close(fd) != 0 || !ok) return std::nullopt;
  return copy;
}

}  // namespace pagix::testdocs
