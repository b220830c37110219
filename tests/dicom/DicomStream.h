#pragma once
// Builds small DICOM byte streams element by element for the reader's tests.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct DicomStream {
    std::vector<std::uint8_t> b;

    DicomStream& raw(std::initializer_list<std::uint8_t> bytes) {
        b.insert(b.end(), bytes);
        return *this;
    }
    DicomStream& str(std::string_view s) {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    DicomStream& u16(std::uint16_t v) { return raw({std::uint8_t(v), std::uint8_t(v >> 8)}); }
    DicomStream& u32(std::uint32_t v) { return u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16)); }
    DicomStream& tag(std::uint16_t g, std::uint16_t e) { return u16(g).u16(e); }

    DicomStream& preamble() {
        b.insert(b.end(), 128, 0);
        return str("DICM");
    }
    // Group 0002 form: VR and a 16-bit length.
    DicomStream& meta(std::uint16_t e, std::string_view vr, std::string_view value) {
        tag(0x0002, e).str(vr).u16(std::uint16_t(value.size()));
        return str(value);
    }
    DicomStream& metaUL(std::uint16_t e, std::uint32_t v) { return tag(0x0002, e).str("UL").u16(4).u32(v); }
    // (0002,0001) as files carry it: OB, reserved, 32-bit length 2, version 00 01.
    DicomStream& metaVersion() { return tag(0x0002, 0x0001).str("OB").u16(0).u32(2).raw({0x00, 0x01}); }
    DicomStream& transferSyntax(std::string_view uid) {
        std::string v(uid);
        if (v.size() % 2) v += '\0';
        return meta(0x0010, "UI", v);
    }

    // Implicit VR: tag, 32-bit length, value.
    DicomStream& el(std::uint16_t g, std::uint16_t e, std::string_view value) {
        tag(g, e).u32(std::uint32_t(value.size()));
        return str(value);
    }
    DicomStream& elBytes(std::uint16_t g, std::uint16_t e, std::initializer_list<std::uint8_t> value) {
        tag(g, e).u32(std::uint32_t(value.size()));
        return raw(value);
    }
    DicomStream& el16(std::uint16_t g, std::uint16_t e, std::uint16_t v) { return tag(g, e).u32(2).u16(v); }
    DicomStream& header(std::uint16_t g, std::uint16_t e, std::uint32_t length) { return tag(g, e).u32(length); }

    // Explicit VR: the long form for OB, OW, SQ, UN, UT and the like.
    static bool longForm(std::string_view vr) {
        for (std::string_view v : {"OB", "OD", "OF", "OL", "OV", "OW", "SQ", "SV", "UC", "UN", "UR", "UT", "UV"})
            if (v == vr) return true;
        return false;
    }
    DicomStream& exHeader(std::uint16_t g, std::uint16_t e, std::string_view vr, std::uint32_t length) {
        tag(g, e).str(vr);
        return longForm(vr) ? u16(0).u32(length) : u16(std::uint16_t(length));
    }
    DicomStream& ex(std::uint16_t g, std::uint16_t e, std::string_view vr, std::string_view value) {
        exHeader(g, e, vr, std::uint32_t(value.size()));
        return str(value);
    }
    DicomStream& exUS(std::uint16_t g, std::uint16_t e, std::uint16_t v) { return exHeader(g, e, "US", 2).u16(v); }

    // Items and delimiters (no VR in either form).
    DicomStream& item(std::uint32_t length = 0xFFFFFFFF) { return tag(0xFFFE, 0xE000).u32(length); }
    DicomStream& itemEnd() { return tag(0xFFFE, 0xE00D).u32(0); }
    DicomStream& sequenceEnd() { return tag(0xFFFE, 0xE0DD).u32(0); }

    // An implicit-VR picture: rows, columns, bits allocated, then the pixel element.
    DicomStream& picture(std::uint16_t rows, std::uint16_t columns, std::uint16_t bits,
                         std::initializer_list<std::uint8_t> pixels) {
        el16(0x0028, 0x0010, rows).el16(0x0028, 0x0011, columns).el16(0x0028, 0x0100, bits);
        header(0x7FE0, 0x0010, std::uint32_t(pixels.size()));
        return raw(pixels);
    }
    // 16-bit samples, little-endian.
    DicomStream& samples16(std::initializer_list<std::uint16_t> s) {
        for (std::uint16_t v : s) u16(v);
        return *this;
    }
};
