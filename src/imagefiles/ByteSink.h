#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/ImageError.h"

namespace vtl {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

// The target of a sink could not take the bytes (a full disk, an I/O error).
// The text is the system's reason; whoever knows the file's name adds it.
class SinkError : public ImageError {
public:
    using ImageError::ImageError;
};

// Where a writer puts the file it encodes: in memory, or straight into the
// file being saved, so that a huge picture's file is never held in memory
// beside the picture. Writers append to bytes() and call flush() after each
// row or strip; a file sink then writes out what has gathered, a memory sink
// keeps everything.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;

    Bytes& bytes() { return *buffer_; }
    void append(ByteView data);
    // Offset in the file of the next byte appended.
    std::uint64_t position() const { return drained_ + buffer_->size(); }
    // Bytes already written out; bytes() holds the file from here on.
    std::uint64_t drained() const { return drained_; }
    // Writes out what has gathered once it is worth a system call. Throws SinkError.
    void flush() {
        if (buffer_->size() >= kFlushBytes) drain();
    }
    // For the C libraries' callbacks, which must not be unwound through: false
    // instead of a throw, with the reason kept in failure().
    bool flushNoThrow() noexcept;
    const std::string& failure() const { return failure_; }
    // Writes anywhere: over bytes already written (a size or an offset known
    // only at the end) or past the end (the gap reads as zeros).
    void writeAt(std::uint64_t offset, ByteView data);
    // How many more bytes the writer will append: a memory sink makes room
    // for them at once.
    virtual void expect(std::uint64_t bytes) { (void)bytes; }
    // Everything gathered goes out. Throws SinkError.
    void finish() { drain(); }

protected:
    explicit ByteSink(Bytes& buffer) : buffer_(&buffer) {}
    virtual void drain() {}
    virtual void writeDrained(std::uint64_t offset, ByteView data);

    static constexpr std::size_t kFlushBytes = 1u << 20;  // few system calls, little memory
    Bytes* buffer_;
    std::uint64_t drained_ = 0;
    std::string failure_;
};

// Collects the file in a byte vector (after what it already holds).
class MemorySink final : public ByteSink {
public:
    explicit MemorySink(Bytes& out) : ByteSink(out) {}
    void expect(std::uint64_t bytes) override;
};

// Writes the file to a descriptor open for writing at offset 0.
class FileSink final : public ByteSink {
public:
    explicit FileSink(int fd) : ByteSink(pending_), fd_(fd) {}

private:
    void drain() override;
    void writeDrained(std::uint64_t offset, ByteView data) override;
    Bytes pending_;
    int fd_;
};

// Writes all of `size` bytes to `fd` (at `offset` when it is not negative);
// false with errno set when the system refuses.
bool writeFully(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset = -1);

}  // namespace vtl
