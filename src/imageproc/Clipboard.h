#pragma once
#include <cstdint>
#include <optional>
#include <vector>

namespace vtl {

// The system clipboard as the edit commands use it: opened, emptied, given or
// asked for one device-independent bitmap block, closed. The GUI plugs in the
// Qt clipboard; tests and the command-line tool use TMemoryClipboard.
class TClipboard {
public:
    virtual ~TClipboard() = default;
    // False when the clipboard cannot be used now; the caller then skips it.
    virtual bool open() = 0;
    virtual void close() = 0;
    virtual void empty() = 0;
    virtual void setDib(const std::vector<std::uint8_t>& block) = 0;
    virtual bool hasDib() const = 0;
    // False when no bitmap can be obtained.
    virtual bool getDib(std::vector<std::uint8_t>& block) = 0;
};

// A clipboard held in memory.
class TMemoryClipboard : public TClipboard {
public:
    bool open() override {
        if (locked || opened_) return false;
        opened_ = true;
        return true;
    }
    void close() override { opened_ = false; }
    void empty() override { dib_.reset(); }
    void setDib(const std::vector<std::uint8_t>& block) override { dib_ = block; }
    bool hasDib() const override { return dib_.has_value(); }
    bool getDib(std::vector<std::uint8_t>& block) override {
        if (!dib_) return false;
        block = *dib_;
        return true;
    }
    bool isOpen() const { return opened_; }
    // Set to imitate a clipboard that another program holds open.
    bool locked = false;

private:
    bool opened_ = false;
    std::optional<std::vector<std::uint8_t>> dib_;
};

}  // namespace vtl
