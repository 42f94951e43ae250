// A reader of its own for .x files (text or binary) of the shape exporters
// write for a still mesh: frames, meshes with normals, texture coordinates and materials.
// It gives what Irrlicht's .x reader followed by the mesh decoder gives (the
// same numbers, read with Irrlicht's own conversions; the same buffers, one
// a material; the same vertices in the same order) in a quarter of the time,
// and keeps indices whole where Irrlicht's buffers cut them to 16 bits.
// Anything else in a file (animation, skinning, vertex colours, declared
// data, material references, comments inside lists, counts that do not
// agree) makes it give the file back untouched, to Irrlicht's reader.
#pragma once

#include <cstddef>

#include "Decode.h"

namespace nq::loader {

class Beside;

enum class PlainX {
    Answered, // the answer is in the room, of `bytes` bytes
    NotPlain, // read it with Irrlicht's reader: nothing was asked of the room
    NoRoom,   // a plain file, but the room could not be had
};

// `text` is the whole file, `size` bytes, followed by a zero byte (so that no
// number read runs past its end): a text .x file, or one in the binary form
// (the same objects as tokens and lists of numbers). With `beside`, part of a
// text file is read on its thread.
PlainX DecodePlainX(const char* text, std::size_t size, const AnswerRoom& room, std::size_t& bytes,
                    Beside* beside = nullptr);

} // namespace nq::loader
