#pragma once
// Clang before 15 lacks the built-in that libstdc++'s std::source_location needs, so the header
// defines nothing there. The fuzzing build (clang 14 on Debian 12) gets this stand-in with the
// same members; no other build includes it.
#include <cstdint>
#include <source_location>

#if defined(__clang__) && __clang_major__ < 15 && !defined(__cpp_lib_source_location)
namespace std {
struct source_location {
    static constexpr source_location current(const char* file = __builtin_FILE(),
                                             const char* function = __builtin_FUNCTION(),
                                             uint_least32_t line = __builtin_LINE()) noexcept {
        source_location s;
        s.file_ = file;
        s.function_ = function;
        s.line_ = line;
        return s;
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr const char* function_name() const noexcept { return function_; }
    constexpr uint_least32_t line() const noexcept { return line_; }
    constexpr uint_least32_t column() const noexcept { return 0; }

private:
    const char* file_ = "";
    const char* function_ = "";
    uint_least32_t line_ = 0;
};
} // namespace std
#endif
