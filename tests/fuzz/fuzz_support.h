// What the fuzz targets share: a check that aborts, so that libFuzzer and the
// replay test both see a broken invariant as a crash, and a reader that
// takes the parts of an input one after another.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line, const std::string& detail)
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, what);
    if (!detail.empty())
        std::fprintf(stderr, "  %s\n", detail.c_str());
    std::abort();
}

// An input read from the front. Past its end every number is 0 and every
// text empty, so a short input is as good as any other.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }

    bool Empty() const { return pos_ >= size_; }
    std::size_t Left() const { return size_ - pos_; }

    std::uint8_t U8() { return Empty() ? 0 : data_[pos_++]; }
    std::uint16_t U16()
    {
        const std::uint16_t high = U8();
        return static_cast<std::uint16_t>(high << 8 | U8());
    }
    std::string Bytes(std::size_t count)
    {
        count = std::min(count, Left());
        std::string out(reinterpret_cast<const char*>(data_ + pos_), count);
        pos_ += count;
        return out;
    }
    // A text of up to `most` bytes, its length taken from the input first.
    std::string Text(std::size_t most) { return Bytes(U8() % (most + 1)); }
    std::string Rest() { return Bytes(Left()); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Shows a text's bytes, for the detail of a failure.
inline std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty())
            out += ' ';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

} // namespace fuzz

#define FUZZ_CHECK(condition) FUZZ_CHECK_DETAIL(condition, std::string())
#define FUZZ_CHECK_DETAIL(condition, detail)                                                                           \
    ((condition) ? void(0) : ::fuzz::Fail(#condition, __FILE__, __LINE__, (detail)))

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
