// Decoding one file with Irrlicht's image or mesh loaders into the payload of
// a loader reply. Used by the loader process; holds nothing between calls, so
// it can also be driven directly (for instance by a fuzzer).
#pragma once

#include <irrlicht.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "IrrRef.h"

namespace nq::loader {

class Beside;
class DescriptorFile;

// Memory for a whole answer of `bytes` bytes, asked for once its size is
// known; nullptr when there is none.
using AnswerRoom = std::function<char*(std::size_t bytes)>;

// Irrlicht's image loaders (those of its null video driver) and mesh loaders
// (those of a scene manager), made without a device: a device brings its
// window system along, and with it every driver and the X and GL libraries,
// which the loader process would load and set up at each start for nothing.
class Decoders {
  public:
    // nullptr when they cannot be made. With `checkBeside`, a second thread
    // is made: a text .x file's counts and braces are checked on it while
    // Irrlicht reads the file, instead of before, and a file that fails ends
    // the process with kFailedCheckExit (for the loader process, which the
    // engine replaces); the loader's own .x reader reads part of a file on it.
    // With `plainX`, .x files of the plain shape exporters write are read by
    // a reader of the loader's own (see TextX.h), others by Irrlicht's.
    static std::unique_ptr<Decoders> Create(bool checkBeside = false, bool plainX = true);
    ~Decoders();

    irr::video::IVideoDriver* Driver() const { return driver_.Get(); }
    irr::scene::ISceneManager* Scene() const { return scene_.Get(); }

    static constexpr int kFailedCheckExit = 6;

  private:
    friend bool DecodeMesh(const Decoders& decoders, DescriptorFile& file, const AnswerRoom& room,
                           std::size_t& bytes);

    Decoders() = default;

    std::unique_ptr<Beside> beside_; // the check beside, and a second reader

    bool plainX_ = true;

    // Dropped in the reverse order: the scene manager holds the driver and
    // the file system, the driver the file system.
    IrrRef<irr::io::IFileSystem> files_;
    IrrRef<irr::video::IVideoDriver> driver_;
    IrrRef<irr::scene::ISceneManager> scene_;
};

// An Irrlicht file over the first `size` bytes of an open descriptor, read
// with pread. It never seeks outside them, so a loader that asks for a
// position before the start or past the end is told no. `name` is what
// getFileName reports (its extension picks the loader). Takes no ownership
// of the descriptor. `progress`, when given, is told how far into the file
// the reads have come each time they reach further.
class DescriptorFile : public irr::io::IReadFile {
  public:
    using Progress = void (*)(long bytesRead);
    DescriptorFile(int fd, long size, const std::string& name, Progress progress = nullptr);

    irr::s32 read(void* buffer, irr::u32 sizeToRead) override;
    bool seek(long finalPos, bool relativeMovement = false) override;
    long getSize() const override { return size_; }
    long getPos() const override { return pos_; }
    const irr::io::path& getFileName() const override { return name_; }
    int Descriptor() const { return fd_; }

    // Whether the loader reading from the start (its last seek to 0) asked
    // for bytes past the end: the file was cut short.
    bool ReadPastEnd() const { return readPastEnd_; }

    // Reads are served from `whole`, the file's bytes read once before (all
    // of getSize()), which must outlive the reads.
    void ServeFrom(const char* whole) { whole_ = whole; }

  private:
    bool Fill(long at);
    void Reached(long end);

    int fd_;
    Progress progress_;
    long furthest_ = 0;
    irr::io::path name_;
    long size_;
    long pos_ = 0;
    bool readPastEnd_ = false;
    char window_[64 * 1024];
    long windowStart_ = 0;
    long windowSize_ = 0;
    const char* whole_ = nullptr;
};

// The image as width, height and A8R8G8B8 pixels (see LoaderProtocol.h),
// written straight into the room it asks for, of `bytes` bytes; false when
// no loader can read it, the loader that read it wanted more bytes than the
// file holds, it is larger than a reply may be, or no room is given.
bool DecodeImage(const Decoders& decoders, DescriptorFile& file, const AnswerRoom& room,
                 std::size_t& bytes);
// The same, into `payload`.
bool DecodeImage(const Decoders& decoders, DescriptorFile& file, std::string& payload);

// The first frame of the mesh as triangle lists, without materials, written
// straight into the room it asks for, of `bytes` bytes; false when no
// loader reads it, it is cut short, it holds no triangles, it is too large or
// no room is given.
bool DecodeMesh(const Decoders& decoders, DescriptorFile& file, const AnswerRoom& room,
                std::size_t& bytes);
// The same, into `payload`.
bool DecodeMesh(const Decoders& decoders, DescriptorFile& file, std::string& payload);

} // namespace nq::loader
