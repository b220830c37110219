/*
 * Moves encoded bytes from a writer's buffer to their target: buffer_ holds the file from offset
 * drained_ on, a file sink empties it to its descriptor, and writeAt patches bytes whether they
 * are still buffered or already written out.
 */
#include "imagefiles/ByteSink.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace vtl {

// Flushing after each append keeps a file sink's buffer near kFlushBytes; a memory sink's drain
// does nothing, so it keeps everything.
void ByteSink::append(ByteView data) {
    buffer_->insert(buffer_->end(), data.begin(), data.end());
    flush();
}

bool ByteSink::flushNoThrow() noexcept {
    try {
        flush();
        return true;
    } catch (const std::exception& e) {
        failure_ = e.what();
        return false;
    }
}

void ByteSink::writeAt(std::uint64_t offset, ByteView data) {
    if (offset < drained_) {
        // The part lying before drained_ is already in the file and goes through writeDrained; the
        // rest lands in the buffer, which grows with zeros when the write reaches past its end.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(data.size(), drained_ - offset));
        writeDrained(offset, data.first(n));
        data = data.subspan(n);
        offset += n;
    }
    if (data.empty()) return;
    const std::size_t at = static_cast<std::size_t>(offset - drained_);
    if (at + data.size() > buffer_->size()) buffer_->resize(at + data.size());
    std::memcpy(buffer_->data() + at, data.data(), data.size());
}

void ByteSink::writeDrained(std::uint64_t, ByteView) {
    // Only a sink that drains has bytes behind its buffer.
    throw SinkError("internal error: write before the start of the buffer");
}

void MemorySink::expect(std::uint64_t bytes) {
    if (bytes < buffer_->max_size() - buffer_->size()) buffer_->reserve(buffer_->size() + static_cast<std::size_t>(bytes));
}

bool writeFully(int fd, const std::uint8_t* data, std::size_t size, std::int64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        // A negative offset writes at the descriptor's current position; otherwise each retry
        // continues at offset plus the bytes already done.
        const ssize_t n = offset < 0 ? ::write(fd, data + done, size - done)
                                     : ::pwrite(fd, data + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void FileSink::drain() {
    if (pending_.empty()) return;
    if (!writeFully(fd_, pending_.data(), pending_.size())) throw SinkError(std::strerror(errno));
    drained_ += pending_.size();
    pending_.clear();
}

void FileSink::writeDrained(std::uint64_t offset, ByteView data) {
    if (!writeFully(fd_, data.data(), data.size(), static_cast<std::int64_t>(offset))) throw SinkError(std::strerror(errno));
}

}  // namespace vtl
