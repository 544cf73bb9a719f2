#pragma once

#include <charconv>
#include <chrono>
#include <cstdlib>
#include <string_view>

namespace quillfen::bench {

// How long a benchmark of the cost at rest measures: QUILLFEN_BENCH_REST_SECONDS, 120 s unless set
// to a whole number of seconds.
inline std::chrono::seconds restWindow() {
    const char* set = std::getenv("QUILLFEN_BENCH_REST_SECONDS");
    const std::string_view text = set != nullptr ? set : "";
    int seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    return std::chrono::seconds(
        error == std::errc() && end == text.data() + text.size() && seconds > 0 ? seconds : 120);
}

}  // namespace quillfen::bench
