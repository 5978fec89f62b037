#pragma once
// Our own declarations of the part of the PDFium C API that the worker uses. The engine
// is bound at run time; nothing here is linked.

#include <cstddef>
#include <cstdint>

namespace pagix::pdfium {

using FPDF_DOCUMENT = struct fpdf_document_t__*;
using FPDF_PAGE = struct fpdf_page_t__*;
using FPDF_BITMAP = struct fpdf_bitmap_t__*;
using FPDF_TEXTPAGE = struct fpdf_textpage_t__*;
using FPDF_SCHHANDLE = struct fpdf_schhandle_t__*;
using FPDF_FORMHANDLE = struct fpdf_form_handle_t__*;
using FPDF_AVAIL = struct fpdf_avail_t__*;
using FPDF_BOOL = int;
using FPDF_DWORD = unsigned long;
using FPDF_WIDESTRING = const unsigned short*;  // UTF-16LE, NUL-terminated
using FPDF_BYTESTRING = const char*;

struct FPDF_FILEACCESS {
  unsigned long m_FileLen;
  int (*m_GetBlock)(void* param, unsigned long position, unsigned char* buf, unsigned long size);
  void* m_Param;
};

// The data-availability record (version 1): the engine asks it before it reads a range, and
// takes "no" for a range that has not arrived yet.
//
// The engine's own callers take a document from this interface only for a linearized file, and
// only once FPDFAvail_IsDocAvail has said that all of it arrived. Every document is taken here
// without that check, and a refused range is how work is stopped: a stopped open of a file that
// is not linearized goes through a branch the engine marks as never reached (a debug-only
// assertion), and a stream whose copy is refused after its check ends the process. Whoever
// updates the engine runs the real-engine stop tests (tests/pdf_documents/
// read_gate_engine_test.cpp: work stopped at every question of each kind of work, a long
// repair stopped), which guard both.
struct FX_FILEAVAIL {
  int version;
  FPDF_BOOL (*IsDataAvail)(FX_FILEAVAIL* self, size_t offset, size_t size);
};

// Where the availability interface would ask a download to fetch (unused: every file here is
// local, and the gate answers for it).
struct FX_DOWNLOADHINTS {
  int version;
  void (*AddSegment)(FX_DOWNLOADHINTS* self, size_t offset, size_t size);
};
inline constexpr int PDF_LINEARIZED = 1;

// The form-fill information record. The worker fills in no callbacks; the engine reads
// only the fields its version knows, so a zeroed record larger than any version is safe.
struct FPDF_FORMFILLINFO {
  int version;
  void* callbacks[96];
};

// The system-font interface (version 1): how the engine finds a font that a document names
// but does not embed. `font` values are the implementer's own handles.
struct FPDF_SYSFONTINFO {
  int version;
  void (*Release)(FPDF_SYSFONTINFO* self);
  void (*EnumFonts)(FPDF_SYSFONTINFO* self, void* mapper);
  void* (*MapFont)(FPDF_SYSFONTINFO* self, int weight, FPDF_BOOL italic, int charset, int pitch_family,
                   const char* face, FPDF_BOOL* exact);
  void* (*GetFont)(FPDF_SYSFONTINFO* self, const char* face);
  // table 0: the whole font file; 'ttcf': the whole collection the face belongs to.
  unsigned long (*GetFontData)(FPDF_SYSFONTINFO* self, void* font, unsigned int table, unsigned char* buffer,
                               unsigned long size);
  // Returns the length with the terminating zero.
  unsigned long (*GetFaceName)(FPDF_SYSFONTINFO* self, void* font, char* buffer, unsigned long size);
  int (*GetFontCharset)(FPDF_SYSFONTINFO* self, void* font);
  void (*DeleteFont)(FPDF_SYSFONTINFO* self, void* font);
};

// Charsets and pitch-and-family bits of MapFont.
inline constexpr int FXFONT_ANSI_CHARSET = 0;
inline constexpr int FXFONT_SHIFTJIS_CHARSET = 128;
inline constexpr int FXFONT_HANGEUL_CHARSET = 129;
inline constexpr int FXFONT_GB2312_CHARSET = 134;
inline constexpr int FXFONT_CHINESEBIG5_CHARSET = 136;
inline constexpr int FXFONT_FF_FIXEDPITCH = 1 << 0;
inline constexpr int FXFONT_FF_ROMAN = 1 << 4;

struct FS_RECTF {
  float left;
  float top;
  float right;
  float bottom;
};

// Error codes of FPDF_GetLastError.
inline constexpr unsigned long FPDF_ERR_SUCCESS = 0;
inline constexpr unsigned long FPDF_ERR_UNKNOWN = 1;
inline constexpr unsigned long FPDF_ERR_FILE = 2;
inline constexpr unsigned long FPDF_ERR_FORMAT = 3;
inline constexpr unsigned long FPDF_ERR_PASSWORD = 4;
inline constexpr unsigned long FPDF_ERR_SECURITY = 5;
inline constexpr unsigned long FPDF_ERR_PAGE = 6;

// Render flags.
inline constexpr int FPDF_ANNOT = 0x01;
inline constexpr int FPDF_LCD_TEXT = 0x02;
inline constexpr int FPDF_REVERSE_BYTE_ORDER = 0x10;

// Bitmap formats.
inline constexpr int FPDFBitmap_Unknown = 0;
inline constexpr int FPDFBitmap_Gray = 1;
inline constexpr int FPDFBitmap_BGR = 2;
inline constexpr int FPDFBitmap_BGRx = 3;
inline constexpr int FPDFBitmap_BGRA = 4;

// Search flags.
inline constexpr unsigned long FPDF_MATCHCASE = 0x01;
inline constexpr unsigned long FPDF_MATCHWHOLEWORD = 0x02;

// Every export the binding resolves; a library lacking one of them is refused.
#define PAGIX_PDFIUM_EXPORTS(X)                                                                              \
  X(FPDF_InitLibrary, void, ())                                                                              \
  X(FPDF_SetSystemFontInfo, void, (FPDF_SYSFONTINFO * font_info))                                            \
  X(FPDF_GetDefaultSystemFontInfo, FPDF_SYSFONTINFO*, ())                                                    \
  X(FPDF_FreeDefaultSystemFontInfo, void, (FPDF_SYSFONTINFO * font_info))                                    \
  X(FPDFAvail_Create, FPDF_AVAIL, (FX_FILEAVAIL * file_avail, FPDF_FILEACCESS * file))                       \
  X(FPDFAvail_Destroy, void, (FPDF_AVAIL avail))                                                             \
  X(FPDFAvail_GetDocument, FPDF_DOCUMENT, (FPDF_AVAIL avail, FPDF_BYTESTRING password))                      \
  X(FPDFAvail_IsLinearized, int, (FPDF_AVAIL avail))                                                         \
  X(FPDFAvail_IsPageAvail, int, (FPDF_AVAIL avail, int page_index, FX_DOWNLOADHINTS * hints))                \
  X(FPDF_GetLastError, unsigned long, ())                                                                    \
  X(FPDF_GetPageCount, int, (FPDF_DOCUMENT doc))                                                             \
  X(FPDF_CloseDocument, void, (FPDF_DOCUMENT doc))                                                           \
  X(FPDF_GetFormType, int, (FPDF_DOCUMENT doc))                                                              \
  X(FPDFDOC_InitFormFillEnvironment, FPDF_FORMHANDLE, (FPDF_DOCUMENT doc, FPDF_FORMFILLINFO * info))         \
  X(FPDFDOC_ExitFormFillEnvironment, void, (FPDF_FORMHANDLE form))                                           \
  X(FPDF_LoadPage, FPDF_PAGE, (FPDF_DOCUMENT doc, int index))                                                \
  X(FPDF_ClosePage, void, (FPDF_PAGE page))                                                                  \
  X(FPDF_GetPageWidthF, float, (FPDF_PAGE page))                                                             \
  X(FPDF_GetPageHeightF, float, (FPDF_PAGE page))                                                            \
  X(FPDFBitmap_CreateEx, FPDF_BITMAP, (int width, int height, int format, void* first_scan, int stride))     \
  X(FPDFBitmap_FillRect, FPDF_BOOL,                                                                          \
    (FPDF_BITMAP bitmap, int left, int top, int width, int height, FPDF_DWORD color))                        \
  X(FPDF_RenderPageBitmap, void,                                                                             \
    (FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate,       \
     int flags))                                                                                             \
  X(FPDF_FFLDraw, void,                                                                                      \
    (FPDF_FORMHANDLE form, FPDF_BITMAP bitmap, FPDF_PAGE page, int start_x, int start_y, int size_x,         \
     int size_y, int rotate, int flags))                                                                     \
  X(FPDFBitmap_GetBuffer, void*, (FPDF_BITMAP bitmap))                                                       \
  X(FPDFBitmap_GetStride, int, (FPDF_BITMAP bitmap))                                                         \
  X(FPDFBitmap_GetWidth, int, (FPDF_BITMAP bitmap))                                                          \
  X(FPDFBitmap_GetHeight, int, (FPDF_BITMAP bitmap))                                                         \
  X(FPDFBitmap_GetFormat, int, (FPDF_BITMAP bitmap))                                                         \
  X(FPDFBitmap_Destroy, void, (FPDF_BITMAP bitmap))                                                          \
  X(FPDFText_LoadPage, FPDF_TEXTPAGE, (FPDF_PAGE page))                                                      \
  X(FPDFText_ClosePage, void, (FPDF_TEXTPAGE text))                                                          \
  X(FPDFText_CountChars, int, (FPDF_TEXTPAGE text))                                                          \
  X(FPDFText_GetUnicode, unsigned int, (FPDF_TEXTPAGE text, int index))                                      \
  X(FPDFText_GetLooseCharBox, FPDF_BOOL, (FPDF_TEXTPAGE text, int index, FS_RECTF * rect))                   \
  X(FPDFText_GetCharBox, FPDF_BOOL,                                                                          \
    (FPDF_TEXTPAGE text, int index, double* left, double* right, double* bottom, double* top))               \
  X(FPDF_PageToDevice, FPDF_BOOL,                                                                            \
    (FPDF_PAGE page, int start_x, int start_y, int size_x, int size_y, int rotate, double page_x,            \
     double page_y, int* device_x, int* device_y))                                                           \
  X(FPDFText_FindStart, FPDF_SCHHANDLE,                                                                      \
    (FPDF_TEXTPAGE text, FPDF_WIDESTRING find, unsigned long flags, int start_index))                        \
  X(FPDFText_FindNext, FPDF_BOOL, (FPDF_SCHHANDLE search))                                                   \
  X(FPDFText_GetSchResultIndex, int, (FPDF_SCHHANDLE search))                                                \
  X(FPDFText_GetSchCount, int, (FPDF_SCHHANDLE search))                                                      \
  X(FPDFText_FindClose, void, (FPDF_SCHHANDLE search))                                                       \
  X(FPDFText_CountRects, int, (FPDF_TEXTPAGE text, int start_index, int count))                              \
  X(FPDFText_GetRect, FPDF_BOOL,                                                                             \
    (FPDF_TEXTPAGE text, int rect_index, double* left, double* top, double* right, double* bottom))

struct Api {
#define PAGIX_PDFIUM_MEMBER(name, ret, params) ret(*name) params = nullptr;
  PAGIX_PDFIUM_EXPORTS(PAGIX_PDFIUM_MEMBER)
#undef PAGIX_PDFIUM_MEMBER
};

}  // namespace pagix::pdfium
