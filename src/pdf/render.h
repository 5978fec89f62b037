#pragma once
// Rendering a page of the open document to RGBA pixels, and the size rules behind it.

#include <cstdint>
#include <string>
#include <variant>

#include "pdf/document.h"
#include "pdf/messages.h"

namespace pagix::pdf {

inline constexpr uint32_t RENDER_WIDTH_MIN = 32;
inline constexpr uint32_t RENDER_WIDTH_MAX = 4096;
inline constexpr double PAGE_PIXEL_LIMIT = 16000000.0;
inline constexpr uint32_t THUMBNAIL_WIDTH_MAX = 256;

inline constexpr const char* MSG_PAGE_OUT_OF_RANGE = "페이지 번호가 범위를 벗어났습니다.";
inline constexpr const char* MSG_PAGE_UNREADABLE = "페이지를 읽을 수 없습니다.";
inline constexpr const char* MSG_BAD_SIZE_OR_ROTATION = "요청한 페이지 크기 또는 회전 값이 올바르지 않습니다.";
inline constexpr const char* MSG_MEMORY_LIMIT = "페이지 이미지가 메모리 제한을 초과합니다. 배율을 낮춰주세요.";
inline constexpr const char* MSG_RENDER_FAILED = "PDF 페이지 렌더링 실패: ";
inline constexpr const char* MSG_BAD_BUFFER = "PDF 이미지 버퍼 크기가 올바르지 않습니다.";

struct RenderSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The image size for a page of w x h points at target width W and rotation, or the
// failure message.
std::variant<RenderSize, std::string> compute_render_size(float page_width, float page_height, uint32_t width,
                                                          uint16_t rotation);

// The width a thumbnail request renders at.
uint32_t thumbnail_width(uint32_t requested);

std::variant<RenderedPage, std::string> render_page(OpenDocument& document, int32_t page, uint32_t width,
                                                    uint16_t rotation, bool with_text);

}  // namespace pagix::pdf
