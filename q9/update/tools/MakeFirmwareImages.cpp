// Writes the nine firmware images the program carries, named 1 to 9, into the
// folder given as the only argument.
//
// We carry no real firmware. Images 1 to 8 are the placeholder header alone.
// Image 9 is the header "REV 11.004.335" and 3480 Intel HEX records of type 00,
// 16 bytes each, at addresses 0000, 0010, ... with no end record. Its bytes
// follow a fixed pattern, so every build makes the same file:
//   - the row at address 0010 holds the version text "REV 11.004.335" and two
//     zero bytes, as firmware keeps its own version in its code;
//   - every other byte at address a is (a * 29 + (a >> 8) * 7 + 0x5A) mod 256.
// Lines end in CR LF.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int kRecords = 3480;
constexpr int kRowBytes = 16;
constexpr char kPlaceholder[] = "REV 11.000.000";
constexpr char kVersion[] = "REV 11.004.335";

unsigned PatternByte(unsigned address) {
    return (address * 29 + (address >> 8) * 7 + 0x5A) & 0xFF;
}

std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

bool Write(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    for (int n = 1; n <= 8; ++n)
        if (!Write(folder + std::to_string(n), std::string(kPlaceholder) + "\r\n"))
            return 1;

    std::string image = std::string(kVersion) + "\r\n";
    for (int row = 0; row < kRecords; ++row) {
        const unsigned address = static_cast<unsigned>(row * kRowBytes);
        unsigned char data[kRowBytes];
        for (int i = 0; i < kRowBytes; ++i)
            data[i] = static_cast<unsigned char>(PatternByte(address + static_cast<unsigned>(i)));
        if (address == 0x10) {
            std::memset(data, 0, sizeof data);
            std::memcpy(data, kVersion, std::strlen(kVersion));
        }
        unsigned sum = kRowBytes + (address >> 8) + (address & 0xFF);
        std::string line = ":" + Hex(kRowBytes, 2) + Hex(address, 4) + "00";
        for (unsigned char b : data) {
            line += Hex(b, 2);
            sum += b;
        }
        line += Hex((0x100 - (sum & 0xFF)) & 0xFF, 2);
        image += line + "\r\n";
    }
    return Write(folder + "9", image) ? 0 : 1;
}
