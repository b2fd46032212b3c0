// Big-endian bit reader over a bounded byte range. Reads past the end yield
// zero bits instead of touching memory outside the range.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace velmora::decoder {

class BitReader {
public:
    BitReader(const uint8_t* data, size_t size_bytes, size_t start_bit = 0)
        : data_(data), size_(size_bytes), pos_(start_bit) {}

    // The next 32 bits, most significant first, without consuming them.
    uint32_t Peek32() const {
        const size_t byte = pos_ >> 3;
        if (byte + 8 <= size_) {
            uint64_t v;
            std::memcpy(&v, data_ + byte, 8);
            v = __builtin_bswap64(v);
            return static_cast<uint32_t>((v << (pos_ & 7)) >> 32);
        }
        return PeekSlow();
    }
    void Skip(unsigned bits) { pos_ += bits; }
    uint32_t Read(unsigned bits) {  // bits 0..32
        if (bits == 0) return 0;
        const uint32_t v = Peek32() >> (32 - bits);
        pos_ += bits;
        return v;
    }
    uint32_t ReadBit() { return Read(1); }
    size_t position() const { return pos_; }
    void set_position(size_t bit) { pos_ = bit; }
    size_t size_bits() const { return size_ * 8; }

private:
    uint32_t PeekSlow() const {
        uint64_t v = 0;
        const size_t byte = pos_ >> 3;
        for (size_t i = 0; i < 8; ++i) {
            v <<= 8;
            if (byte + i < size_) v |= data_[byte + i];
        }
        return static_cast<uint32_t>((v << (pos_ & 7)) >> 32);
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_;
};

}  // namespace velmora::decoder
