// The dynamic symbol table of an ELF64 little-endian shared object held in
// memory: reading the names, renaming symbols in place (same length, so
// .dynstr keeps its size) and rebuilding the SysV .hash table afterwards.
// Every offset and size read from the file is checked before it is used; a
// file that does not hold together raises ElfError and is left untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace elfrename {

struct ElfError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A new name for one dynamic symbol (by its index in .dynsym).
struct NameEdit {
    std::size_t symbol;
    std::string newName;
};

class DynamicSymbols {
  public:
    // Locates and checks .dynsym, .dynstr, .hash and .dynamic in the image.
    // The image must outlive this object. Throws ElfError.
    explicit DynamicSymbols(std::vector<std::uint8_t>& image);

    std::size_t Count() const { return count_; }
    std::string_view Name(std::size_t symbol) const;
    bool IsDefined(std::size_t symbol) const;

    // Renames the symbols and rebuilds the hash table. Every edit is checked
    // first (same length, no clash with another name, no string shared with a
    // name that is not being renamed the same way); on any fault nothing is
    // changed and ElfError is thrown.
    void Rename(const std::vector<NameEdit>& edits);

  private:
    struct Section {
        std::uint64_t offset = 0, size = 0, addr = 0, entsize = 0;
        std::uint32_t type = 0, link = 0, info = 0;
        bool present = false;
    };
    struct StringRef {
        std::uint64_t offset;
        std::size_t symbol; // kNoSymbol for a reference from elsewhere
    };
    static constexpr std::size_t kNoSymbol = static_cast<std::size_t>(-1);

    template <typename T> T Read(std::uint64_t offset) const;
    template <typename T> void Write(std::uint64_t offset, const T& value);
    Section ReadSection(std::size_t index) const;
    std::string_view String(std::uint64_t offset) const;
    std::uint32_t NameOffset(std::size_t symbol) const;
    void CheckDynamicTags(const Section& dynamic);
    void CollectVersionNames(const Section& section);
    void RebuildHash();

    std::vector<std::uint8_t>& image_;
    Section dynsym_, dynstr_, hash_;
    std::size_t count_ = 0;
    std::uint32_t buckets_ = 0;
    std::vector<StringRef> refs_; // every reference into .dynstr
};

// The SysV ELF hash of a symbol name.
std::uint32_t ElfHash(std::string_view name);

} // namespace elfrename
