/*
 * Checks an in-memory ELF64 little-endian shared object, renames its dynamic symbols in place and
 * rebuilds its SysV hash table. The constructor validates the header and section table and locates
 * .dynsym, .dynstr, .hash, .dynamic and the version sections. It records in refs_ every string
 * offset into .dynstr: symbol names, string-valued dynamic tags and version names. Rename checks
 * every edit against refs_ and against the resulting set of names before it writes any byte, then
 * overwrites the names and calls RebuildHash.
 */
#include "DynamicSymbols.h"

#include <elf.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>
#include <set>
#include <unordered_map>

// Structures are copied straight out of the bytes with memcpy, so the host's byte order must match
// the file's; the constructor separately rejects files that are not LSB.
static_assert(std::endian::native == std::endian::little,
              "the renamer reads little-endian ELF files with the host's byte order");

namespace elfrename {
namespace {

// Checks offset first so that total - offset cannot wrap, and never adds offset + size, which
// could overflow: offset 2^64-2, size 4, total 100 gives false.
bool Fits(std::uint64_t offset, std::uint64_t size, std::uint64_t total) {
    return offset <= total && size <= total - offset;
}

std::string Quoted(std::string_view s) {
    return "\"" + std::string(s) + "\"";
}

} // namespace

// Each byte shifts in 4 bits; a nonzero top nibble is folded into bits 4..7 and then cleared, so
// the result stays below 2^28.
std::uint32_t ElfHash(std::string_view name) {
    std::uint32_t h = 0;
    for (unsigned char c : name) {
        h = (h << 4) + c;
        std::uint32_t g = h & 0xf0000000u;
        if (g)
            h ^= g >> 24;
        h &= ~g;
    }
    return h;
}

// Copies with memcpy, so unaligned offsets inside the image are fine; any range past the end
// throws rather than reading out of bounds.
template <typename T> T DynamicSymbols::Read(std::uint64_t offset) const {
    if (!Fits(offset, sizeof(T), image_.size()))
        throw ElfError("truncated file");
    T value;
    std::memcpy(&value, image_.data() + offset, sizeof(T));
    return value;
}

template <typename T> void DynamicSymbols::Write(std::uint64_t offset, const T& value) {
    if (!Fits(offset, sizeof(T), image_.size()))
        throw ElfError("truncated file");
    std::memcpy(image_.data() + offset, &value, sizeof(T));
}

// Rereads the ELF header on each call; the constructor has already checked that indices below
// e_shnum lie inside the file. SHT_NOBITS sections occupy no file bytes, so their extent is not
// checked.
DynamicSymbols::Section DynamicSymbols::ReadSection(std::size_t index) const {
    auto header = Read<Elf64_Ehdr>(0);
    auto shdr = Read<Elf64_Shdr>(header.e_shoff + index * sizeof(Elf64_Shdr));
    Section s;
    s.offset = shdr.sh_offset;
    s.size = shdr.sh_size;
    s.addr = shdr.sh_addr;
    s.entsize = shdr.sh_entsize;
    s.type = shdr.sh_type;
    s.link = shdr.sh_link;
    s.info = shdr.sh_info;
    s.present = true;
    if (s.type != SHT_NOBITS && !Fits(s.offset, s.size, image_.size()))
        throw ElfError("section " + std::to_string(index) + " lies outside the file");
    return s;
}

DynamicSymbols::DynamicSymbols(std::vector<std::uint8_t>& image) : image_(image) {
    if (image_.size() < sizeof(Elf64_Ehdr))
        throw ElfError("too short for an ELF file");
    auto header = Read<Elf64_Ehdr>(0);
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        throw ElfError("not an ELF file");
    if (header.e_ident[EI_CLASS] != ELFCLASS64)
        throw ElfError("not a 64-bit ELF file");
    if (header.e_ident[EI_DATA] != ELFDATA2LSB)
        throw ElfError("not a little-endian ELF file");
    if (header.e_ident[EI_VERSION] != EV_CURRENT)
        throw ElfError("unknown ELF version");
    if (header.e_type != ET_DYN)
        throw ElfError("not a shared object");
    // Entries are indexed by sizeof(Elf64_Shdr), which is only valid when the file's entry size is
    // exactly that.
    if (header.e_shnum == 0 || header.e_shentsize != sizeof(Elf64_Shdr))
        throw ElfError("no usable section header table");
    // The multiplication is done in 64 bits, so the largest count, 65535, cannot overflow.
    if (!Fits(header.e_shoff, std::uint64_t(header.e_shnum) * sizeof(Elf64_Shdr), image_.size()))
        throw ElfError("section header table lies outside the file");

    std::size_t dynsymIndex = 0;
    Section dynamic;
    std::vector<Section> versions;
    for (std::size_t i = 0; i < header.e_shnum; ++i) {
        Section s = ReadSection(i);
        switch (s.type) {
        case SHT_DYNSYM:
            if (dynsym_.present)
                throw ElfError("more than one dynamic symbol table");
            dynsym_ = s;
            dynsymIndex = i;
            break;
        case SHT_HASH:
            if (hash_.present)
                throw ElfError("more than one .hash section");
            hash_ = s;
            break;
        // A renamed symbol would leave a GNU hash stale, and only .hash is rebuilt, so such files
        // are refused outright.
        case SHT_GNU_HASH:
            throw ElfError("has a .gnu.hash table, which this tool does not rebuild "
                           "(link with -Wl,--hash-style=sysv)");
        case SHT_DYNAMIC:
            dynamic = s;
            break;
        case SHT_GNU_verdef:
        case SHT_GNU_verneed:
            versions.push_back(s);
            break;
        default:
            break;
        }
    }
    if (!dynsym_.present)
        throw ElfError("no dynamic symbol table (.dynsym)");
    if (!hash_.present)
        throw ElfError("no SysV hash table (.hash)");
    if (!dynamic.present)
        throw ElfError("no .dynamic section");
    // Entry 0 is the null symbol, which every loop over symbols skips by starting at 1.
    if (dynsym_.entsize != sizeof(Elf64_Sym) || dynsym_.size % sizeof(Elf64_Sym) != 0 ||
        dynsym_.size == 0)
        throw ElfError("malformed .dynsym");
    count_ = dynsym_.size / sizeof(Elf64_Sym);
    if (dynsym_.link == 0 || dynsym_.link >= header.e_shnum)
        throw ElfError(".dynsym names no string table");
    dynstr_ = ReadSection(dynsym_.link);
    // The final byte must be zero so that String's strlen stops inside the section; the size check
    // comes first, so size - 1 cannot underflow.
    if (dynstr_.type != SHT_STRTAB || dynstr_.size == 0 ||
        image_[dynstr_.offset + dynstr_.size - 1] != 0)
        throw ElfError("malformed .dynstr");

    if (hash_.link != dynsymIndex)
        throw ElfError(".hash does not index .dynsym");
    if (hash_.entsize != 0 && hash_.entsize != 4)
        throw ElfError("unsupported .hash entry size");
    if (hash_.size < 8)
        throw ElfError("malformed .hash");
    buckets_ = Read<std::uint32_t>(hash_.offset);
    std::uint32_t chains = Read<std::uint32_t>(hash_.offset + 4);
    // The .hash layout is nbucket, nchain, the buckets, then the chains, all 4-byte words, and
    // nchain must equal the symbol count. For example, 3 buckets and 10 chains need (2+3+10)*4 =
    // 60 bytes. Using 2ull keeps the sum in 64 bits.
    if (buckets_ == 0 || chains != count_ || (2ull + buckets_ + chains) * 4 > hash_.size)
        throw ElfError("malformed .hash");

    // Every symbol's name is recorded, including entry 0, so that the overlap check in Rename also
    // protects names that are not edited.
    for (std::size_t i = 0; i < count_; ++i) {
        std::uint32_t name = NameOffset(i);
        if (name >= dynstr_.size)
            throw ElfError("symbol name outside .dynstr");
        refs_.push_back({name, i});
    }
    CheckDynamicTags(dynamic);
    for (const Section& s : versions)
        CollectVersionNames(s);
}

// Makes sure the loader's view through DT_HASH, DT_SYMTAB and DT_STRTAB addresses the same tables
// being edited. String-valued tags are added to refs_ without a symbol, so any edit that touches
// their bytes is refused.
void DynamicSymbols::CheckDynamicTags(const Section& dynamic) {
    if (dynamic.entsize != sizeof(Elf64_Dyn))
        throw ElfError("malformed .dynamic");
    bool hasHash = false, hasSymtab = false, hasStrtab = false;
    for (std::uint64_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.size; at += sizeof(Elf64_Dyn)) {
        auto dyn = Read<Elf64_Dyn>(dynamic.offset + at);
        std::uint64_t value = dyn.d_un.d_val;
        switch (dyn.d_tag) {
        case DT_NULL:
            // After the loop increment, at exceeds dynamic.size, so the loop stops at the first
            // DT_NULL.
            at = dynamic.size; // ends the table
            break;
        case DT_GNU_HASH:
            throw ElfError("has a .gnu.hash table, which this tool does not rebuild "
                           "(link with -Wl,--hash-style=sysv)");
        case DT_HASH:
            hasHash = true;
            if (value != hash_.addr)
                throw ElfError("DT_HASH does not point at .hash");
            break;
        case DT_SYMTAB:
            hasSymtab = true;
            if (value != dynsym_.addr)
                throw ElfError("DT_SYMTAB does not point at .dynsym");
            break;
        case DT_STRTAB:
            hasStrtab = true;
            if (value != dynstr_.addr)
                throw ElfError("DT_STRTAB does not point at .dynstr");
            break;
        case DT_STRSZ:
            if (value != dynstr_.size)
                throw ElfError("DT_STRSZ does not match .dynstr");
            break;
        case DT_NEEDED:
        case DT_SONAME:
        case DT_RPATH:
        case DT_RUNPATH:
        case DT_AUXILIARY:
        case DT_FILTER:
            if (value >= dynstr_.size)
                throw ElfError(".dynamic names a string outside .dynstr");
            refs_.push_back({value, kNoSymbol});
            break;
        default:
            break;
        }
    }
    if (!hasHash)
        throw ElfError("no SysV hash table (DT_HASH)");
    if (!hasSymtab || !hasStrtab)
        throw ElfError(".dynamic lacks DT_SYMTAB or DT_STRTAB");
}

// Version definitions and requirements name versions and libraries in .dynstr;
// those names must not change under a rename.
void DynamicSymbols::CollectVersionNames(const Section& s) {
    // Bounds-checks a range relative to the version section and turns it into a file offset for
    // Read.
    auto inside = [&](std::uint64_t at, std::uint64_t size) {
        if (!Fits(at, size, s.size))
            throw ElfError("malformed version section");
        return s.offset + at;
    };
    auto addName = [&](std::uint32_t name) {
        if (name >= dynstr_.size)
            throw ElfError("version name outside .dynstr");
        refs_.push_back({name, kNoSymbol});
    };
    // The recorded offsets are meaningful only in the string table that .dynsym uses.
    if (s.link != dynsym_.link)
        throw ElfError("version section does not use .dynstr");
    std::uint64_t at = 0;
    // sh_info holds the entry count. Entries and their aux records are linked by relative next
    // offsets, and a zero offset ends a chain early.
    for (std::uint32_t i = 0; i < s.info; ++i) {
        std::uint64_t aux = 0;
        std::uint32_t auxCount = 0, next = 0;
        // Verneed entries carry a library name (vn_file). Verdef names appear only in their
        // verdaux records.
        if (s.type == SHT_GNU_verneed) {
            auto vn = Read<Elf64_Verneed>(inside(at, sizeof(Elf64_Verneed)));
            addName(vn.vn_file);
            aux = at + vn.vn_aux;
            auxCount = vn.vn_cnt;
            next = vn.vn_next;
        } else {
            auto vd = Read<Elf64_Verdef>(inside(at, sizeof(Elf64_Verdef)));
            aux = at + vd.vd_aux;
            auxCount = vd.vd_cnt;
            next = vd.vd_next;
        }
        for (std::uint32_t j = 0; j < auxCount; ++j) {
            std::uint32_t auxNext = 0;
            if (s.type == SHT_GNU_verneed) {
                auto vna = Read<Elf64_Vernaux>(inside(aux, sizeof(Elf64_Vernaux)));
                addName(vna.vna_name);
                auxNext = vna.vna_next;
            } else {
                auto vda = Read<Elf64_Verdaux>(inside(aux, sizeof(Elf64_Verdaux)));
                addName(vda.vda_name);
                auxNext = vda.vda_next;
            }
            if (auxNext == 0)
                break;
            aux += auxNext;
        }
        if (next == 0)
            break;
        at += next;
    }
}

std::uint32_t DynamicSymbols::NameOffset(std::size_t symbol) const {
    return Read<Elf64_Sym>(dynsym_.offset + symbol * sizeof(Elf64_Sym)).st_name;
}

std::string_view DynamicSymbols::String(std::uint64_t offset) const {
    // .dynstr ends in a zero byte (checked), so strlen stays inside it.
    return reinterpret_cast<const char*>(image_.data() + dynstr_.offset + offset);
}

std::string_view DynamicSymbols::Name(std::size_t symbol) const {
    return String(NameOffset(symbol));
}

// SHN_UNDEF marks a symbol that this object imports rather than defines.
bool DynamicSymbols::IsDefined(std::size_t symbol) const {
    return Read<Elf64_Sym>(dynsym_.offset + symbol * sizeof(Elf64_Sym)).st_shndx != SHN_UNDEF;
}

void DynamicSymbols::Rename(const std::vector<NameEdit>& edits) {
    std::map<std::uint64_t, std::string> byOffset; // string offset -> new text
    std::set<std::size_t> edited;
    for (const NameEdit& e : edits) {
        // Index 0 is the null symbol and cannot be renamed.
        if (e.symbol == 0 || e.symbol >= count_)
            throw ElfError("no such symbol index");
        std::string_view old = Name(e.symbol);
        // Equal length keeps every .dynstr offset valid, and a zero byte would cut the name short
        // when it is read back.
        if (e.newName.size() != old.size() || e.newName.find('\0') != std::string::npos)
            throw ElfError("new name " + Quoted(e.newName) + " is not as long as " + Quoted(old));
        // Edits are keyed by string offset, so two symbols sharing one string may both be renamed,
        // but only to the same text.
        auto [it, added] = byOffset.emplace(NameOffset(e.symbol), e.newName);
        if (!added && it->second != e.newName)
            throw ElfError("two different new names for " + Quoted(old));
        edited.insert(e.symbol);
    }

    // A linker may store one name as the tail of another; editing the bytes of
    // one then changes the other too, which is allowed only when the other is
    // the same string being renamed on purpose.
    for (const StringRef& ref : refs_) {
        // The end is exclusive and excludes the terminating zero, which stays where it is.
        std::uint64_t refEnd = ref.offset + String(ref.offset).size();
        for (const auto& [offset, text] : byOffset) {
            // This is an overlap test on half-open ranges. Renaming "bar" at offset 13 while
            // "foobar" starts at offset 10 overlaps 10..16, so it throws.
            bool overlaps = ref.offset < offset + text.size() && offset < refEnd;
            if (!overlaps)
                continue;
            // Only an exact reference from a symbol that is itself being edited is allowed. A
            // dynamic tag, a version name or an unedited symbol at the same offset throws.
            if (ref.offset == offset && ref.symbol != kNoSymbol && edited.count(ref.symbol))
                continue;
            throw ElfError("the bytes of " + Quoted(String(offset)) + " are shared with " +
                           Quoted(String(ref.offset)) + ", which would change too");
        }
    }

    // No renamed symbol may take the name of another symbol.
    std::unordered_map<std::string, std::uint64_t> finalNames;
    for (std::size_t i = 1; i < count_; ++i) {
        std::uint64_t offset = NameOffset(i);
        auto it = byOffset.find(offset);
        std::string name = it != byOffset.end() ? it->second : std::string(String(offset));
        if (name.empty())
            continue;
        auto [other, added] = finalNames.emplace(name, offset);
        // Two symbols with one string offset are not a clash, and neither is a duplicate between
        // two names that are both left unrenamed. A clash is reported only when a renamed string
        // is involved.
        if (!added && other->second != offset &&
            (byOffset.count(offset) || byOffset.count(other->second)))
            throw ElfError("renaming would give two symbols the name " + Quoted(name));
    }

    // Bytes are written only after every check has passed, so a thrown ElfError leaves the image
    // unchanged.
    for (const auto& [offset, text] : byOffset)
        std::memcpy(image_.data() + dynstr_.offset + offset, text.data(), text.size());
    RebuildHash();
}

// The bucket and chain arrays keep their sizes and are overwritten in place from the renamed
// names.
void DynamicSymbols::RebuildHash() {
    const std::uint64_t bucketAt = hash_.offset + 8;
    const std::uint64_t chainAt = bucketAt + std::uint64_t(buckets_) * 4;
    // Zero means end of chain, which works because index 0 is the null symbol and is never
    // inserted.
    std::vector<std::uint32_t> bucket(buckets_, 0), chain(count_, 0);
    // Inserting from the last symbol down leaves each chain in ascending order.
    for (std::size_t i = count_; i-- > 1;) {
        // With 3 buckets, a name hashing to 7 lands in bucket 1 and is pushed onto the front of
        // that bucket's chain.
        std::uint32_t b = ElfHash(Name(i)) % buckets_;
        chain[i] = bucket[b];
        bucket[b] = static_cast<std::uint32_t>(i);
    }
    // The whole chain array is written, including chain[0], which stays 0.
    for (std::uint32_t b = 0; b < buckets_; ++b)
        Write(bucketAt + b * 4ull, bucket[b]);
    for (std::size_t i = 0; i < count_; ++i)
        Write(chainAt + i * 4ull, chain[i]);
}

} // namespace elfrename
