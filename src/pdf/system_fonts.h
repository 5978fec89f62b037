#pragma once
// Fonts a document names but does not embed. The engine's own scan of the font folders maps
// a CJK charset to whichever installed font claims it, and on a typical desktop that is Droid
// Sans Fallback, which holds three Hangul syllables. The hook here asks fontconfig, as the
// rest of the desktop does, and takes only a font that really covers the script; everything
// else stays with the engine's own default record.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "pdf/pdfium_api.h"

using FcConfig = struct _FcConfig;

namespace pagix::pdf {

// What fontconfig is asked for a face of a CJK charset: the face itself first, then the
// generic family its style calls for, with the script's language.
struct FontQuery {
  std::string face;     // the document's name, without a ",Bold"-style suffix
  std::string generic;  // "serif" or "sans-serif"
  std::string lang;     // fontconfig language tag
  bool operator==(const FontQuery&) const = default;
};

// nullopt for the charsets the hook leaves to the engine (everything but Shift-JIS, Hangul,
// GB2312 and Big5). `pitch_family` decides the style only when the name does not.
std::optional<FontQuery> font_query(int charset, std::string_view face, int pitch_family);

// One face of an installed font file.
struct SystemFontFace {
  std::string path;
  int index = 0;       // face in a collection
  std::string family;  // fontconfig's first family name
  std::string style;
};

// fontconfig's configuration of the environment (FONTCONFIG_FILE included), loaded when
// first asked, kept for the finder's life.
class SystemFontFinder {
 public:
  SystemFontFinder() = default;
  ~SystemFontFinder();
  SystemFontFinder(const SystemFontFinder&) = delete;
  SystemFontFinder& operator=(const SystemFontFinder&) = delete;

  // The faces that cover the charset's script, best first for the query, weight (CSS scale,
  // 400 normal) and italic as fontconfig orders them; empty when no installed face does.
  // fontconfig lists files as its cache last saw them: the caller still checks each file.
  std::vector<SystemFontFace> find(int charset, const FontQuery& query, int weight, bool italic);

 private:
  FcConfig* config();
  FcConfig* config_ = nullptr;
  bool loaded_ = false;
};

// The hook installed on the bound engine for one worker's life. Installing and removing it
// take the engine lock; its callbacks run inside engine calls, on the worker thread.
class SystemFontHook {
 public:
  // Installs the hook; the engine's default record (when it has one) serves what the hook
  // leaves. Call before any document loads.
  static std::unique_ptr<SystemFontHook> install();
  // Removes the hook from the engine (unless a newer one has taken its place) and frees the
  // default record.
  ~SystemFontHook();
  SystemFontHook(const SystemFontHook&) = delete;
  SystemFontHook& operator=(const SystemFontHook&) = delete;

  // The record the engine was given: what the engine calls, to be called as it would.
  pdfium::FPDF_SYSFONTINFO* record() { return &record_.info; }

 private:
  struct Record {
    pdfium::FPDF_SYSFONTINFO info;  // first: the engine hands back a pointer to it
    SystemFontHook* owner;
  };
  struct Font;
  using Key = std::tuple<int, std::string, int, int, bool>;  // charset, face, pitch, weight, italic

  explicit SystemFontHook(pdfium::FPDF_SYSFONTINFO* fallback);
  static SystemFontHook& of(pdfium::FPDF_SYSFONTINFO* self);
  Font* own(void* font) const;

  static void enum_fonts(pdfium::FPDF_SYSFONTINFO* self, void* mapper);
  static void* map_font(pdfium::FPDF_SYSFONTINFO* self, int weight, pdfium::FPDF_BOOL italic, int charset,
                        int pitch_family, const char* face, pdfium::FPDF_BOOL* exact);
  static void* get_font(pdfium::FPDF_SYSFONTINFO* self, const char* face);
  static unsigned long get_font_data(pdfium::FPDF_SYSFONTINFO* self, void* font, unsigned int table,
                                     unsigned char* buffer, unsigned long size);
  static unsigned long get_face_name(pdfium::FPDF_SYSFONTINFO* self, void* font, char* buffer, unsigned long size);
  static int get_font_charset(pdfium::FPDF_SYSFONTINFO* self, void* font);
  static void delete_font(pdfium::FPDF_SYSFONTINFO* self, void* font);

  Record record_{};
  pdfium::FPDF_SYSFONTINFO* fallback_ = nullptr;
  SystemFontFinder finder_;
  // Answers are kept for the hook's life: the engine asks again for every document, and a
  // handle it was given stays valid whatever it deletes.
  std::map<Key, std::unique_ptr<Font>> answers_;
  std::set<const void*> handles_;
};

}  // namespace pagix::pdf
