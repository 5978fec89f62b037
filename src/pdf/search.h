#pragma once
// Text search, one page at a time.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "pdf/document.h"
#include "pdf/messages.h"

namespace pagix::pdf {

inline constexpr size_t SEARCH_QUERY_MAX_CHARS = 1024;
inline constexpr uint64_t SEARCH_HITS_MAX = 10000;
inline constexpr uint64_t SEARCH_PAGE_HITS_MAX = 1000;
inline constexpr int SEARCH_HIT_RECTS_MAX = 128;
inline constexpr double SEARCH_FRAME_SIDE = 8192.0;

inline constexpr const char* MSG_QUERY_TOO_LONG = "검색어는 1,024자 이내로 입력하세요.";
inline constexpr const char* MSG_SEARCH_PAGE_SIZE = "검색 페이지 크기를 읽을 수 없습니다.";

struct SearchState {
  std::u16string query;  // UTF-16, ended by a 0 unit, as the engine wants it
  uint64_t generation = 0;
  uint64_t search_id = 0;
  uint32_t next_page = 0;
  uint64_t hits_so_far = 0;
};

enum class QueryCheck { Blank, TooLong, Searchable };
QueryCheck check_query(const std::string& query);

// The pixel frame, unrotated, in which hit rectangles are mapped: 8192 on the longer side.
struct SearchFrame {
  uint32_t width = 0;
  uint32_t height = 0;
};
SearchFrame search_frame(float page_width, float page_height);

// The matches of one page, at most `budget`, or the failure message.
std::variant<std::vector<SearchHit>, std::string> search_page(OpenDocument& document, uint32_t page,
                                                              const std::u16string& query, uint64_t budget);

}  // namespace pagix::pdf
