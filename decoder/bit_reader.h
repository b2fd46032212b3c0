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

    // At least the next 57 bits, most significant first, without consuming them.
    uint64_t PeekWide() const {
        const size_t byte = pos_ >> 3;
        if (byte + 8 <= size_) {
            uint64_t v;
            std::memcpy(&v, data_ + byte, 8);
            return __builtin_bswap64(v) << (pos_ & 7);
        }
        return PeekWideSlow();
    }
    // The next 32 bits, most significant first, without consuming them.
    uint32_t Peek32() const { return static_cast<uint32_t>(PeekWide() >> 32); }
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
    uint64_t PeekWideSlow() const {
        uint64_t v = 0;
        const size_t byte = pos_ >> 3;
        for (size_t i = 0; i < 8; ++i) {
            v <<= 8;
            if (byte + i < size_) v |= data_[byte + i];
        }
        return v << (pos_ & 7);
    }

    const uint8_t* data_;
    size_t size_;
    size_t pos_;
};

// A window of at least 57 bits of a reader, most significant first, for
// decoding runs of short codes: bits are taken off the window by shifts, and
// the window is reloaded from the reader only when a request needs more than
// it still holds. The reader advances on reloads and on Finish().
class BitWindow {
public:
    explicit BitWindow(BitReader& reader) : reader_(reader), bits_(reader.PeekWide()) {}
    // Makes at least `count` (up to 57) bits available to bits().
    void Ensure(int count) {
        if (used_ + count > kHeld) {
            reader_.Skip(static_cast<unsigned>(used_));
            bits_ = reader_.PeekWide();
            used_ = 0;
        }
    }
    uint64_t bits() const { return bits_; }
    void Consume(int count) {
        bits_ <<= count;
        used_ += count;
    }
    size_t position() const { return reader_.position() + static_cast<size_t>(used_); }
    void Finish() {
        reader_.Skip(static_cast<unsigned>(used_));
        used_ = 0;
    }

private:
    static constexpr int kHeld = 57;
    BitReader& reader_;
    uint64_t bits_;
    int used_ = 0;
};

}  // namespace velmora::decoder
