// An object the resting-pages test loads by itself, so that no other code
// touches its pages: read-only data it can see given back and read again.
#include <cstddef>

namespace {

constexpr std::size_t kTableSize = 64 * 1024;

struct Table {
    unsigned char bytes[kTableSize];
};

constexpr Table MakeTable() {
    Table table{};
    for (std::size_t i = 0; i < kTableSize; ++i) {
        table.bytes[i] = static_cast<unsigned char>(i * 7 + 1);
    }
    return table;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) extern const Table kRestingProbeTable;
const Table kRestingProbeTable = MakeTable();

// Reads every byte of the table.
__attribute__((visibility("default"))) unsigned RestingProbeSum() {
    unsigned sum = 0;
    for (const unsigned char byte : kRestingProbeTable.bytes) {
        sum = sum * 31 + byte;
    }
    return sum;
}
}
