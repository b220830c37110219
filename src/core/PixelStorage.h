#pragma once
#include <cstddef>
#include <cstdint>

namespace vtl {

// Pixel memory of a picture: ordinary heap memory for small buffers, an
// unlinked temporary file mapping for large ones, so that a huge picture
// pages to disk instead of exhausting RAM.
class PixelStorage {
public:
    enum class Kind { None, Heap, Mapped };

    PixelStorage() = default;
    explicit PixelStorage(std::size_t bytes);  // zero-filled; throws ImageError / std::bad_alloc
    ~PixelStorage();
    PixelStorage(const PixelStorage&) = delete;
    PixelStorage& operator=(const PixelStorage&) = delete;
    PixelStorage(PixelStorage&& o) noexcept;
    PixelStorage& operator=(PixelStorage&& o) noexcept;

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    Kind kind() const { return kind_; }

    // A file-mapped buffer whatever its size (zero-filled).
    static PixelStorage mapped(std::size_t bytes);

    // Buffers at or above this many bytes are file-mapped. Half of the physical
    // memory available now, or 32 MiB when the system reports none; the
    // environment variable VTL_MAP_ABOVE_MIB sets it in MiB (a huge picture on
    // a machine with memory to spare then still stays out of RAM).
    static std::size_t threshold();
    // Tests and benchmarks may pin the threshold; 0 restores the system rule.
    static void setThresholdOverride(std::size_t bytes);

    // Pages of a file-mapped buffer between the offsets leave the process's
    // memory; their contents stay in the file and come back when touched.
    // Does nothing for heap memory, whose pages would be lost.
    void dropResident(std::size_t from, std::size_t to) noexcept;

private:
    void release() noexcept;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    Kind kind_ = Kind::None;
    bool anonymous_ = false;  // Heap memory mapped from the kernel, not from malloc
};

}  // namespace vtl
