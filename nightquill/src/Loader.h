// Reading image and mesh files through the engine's loader processes
// (nightquill-loader, beside the engine library). Irrlicht's decoders run
// there, confined, under memory and progress limits; the engine opens the
// file itself, hands a loader the open descriptor and checks every byte of
// the answer. Internal to the engine library; nothing here throws.
//
// Reads are asynchronous: Request starts one and returns at once, two
// loaders work at the same time, and Poll moves every read on without
// waiting. The answer is handed to the requester's PayloadUse when it has
// arrived whole, from within Poll or a Wait, on the engine's own thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "FileIdentity.h"
#include "LoaderProtocol.h"

namespace nq::loader {

// The identity of a regular file, without opening it; false for anything
// that is not a regular file (a FIFO or a device is never opened).
bool Identify(const std::string& path, FileIdentity& identity);

// A loader that reads nothing new of its file and sends nothing for this
// long is taken as stuck and replaced; larger files get more (see
// StallLimitMs), so that the work a decoder does after reading (a text mesh
// is read whole, then parsed) is not cut short.
constexpr int kStallBaseMs = 3000;
// A loader that has not taken a request this long after it was sent (it is
// stopped, or did not start) is replaced and the request sent again.
constexpr int kAcceptLimitMs = 2000;
// How long a load made while a window is served waits for the loader's
// answer before it returns without one: long enough for a small file (a mesh
// of a hundred thousand triangles comes in about 40 ms), short enough for the
// window to go on answering. An answer that comes later is taken at the
// host's next step, a tick of its loop later.
constexpr int kAnswerWaitMs = 45;
// Larger files are not read: no texture or mesh of a sane size comes near.
constexpr off_t kMaxFileSize = off_t(256) << 20;

// How long a loader may go without progress on a file of this size.
int StallLimitMs(std::uint64_t fileSize);

// Takes the payload of a loader's reply (see LoaderProtocol.h) for the file
// version `identity`: checks it and takes what it needs (the bytes are gone
// afterwards); false when the payload is not sound.
using PayloadUse = std::function<bool(std::string_view payload, const FileIdentity& identity)>;

// Starts reading the file, or leaves a read of the same version of it that
// is under way to go on (then `use` is not kept). False when it is refused at
// once: not a regular file of 1 byte to kMaxFileSize, it cannot be opened, or
// it failed before as it is now. A read of an older version of the file is
// dropped. Failures are remembered by path and identity, so asking again for
// a file that failed costs one stat until it changes on disk; a read that
// ran out of time is tried once more before it is remembered.
bool Request(wire::Kind kind, const std::string& path, PayloadUse use);

// Whether a read of this path is queued or under way.
bool Pending(wire::Kind kind, const std::string& path);

// Moves every read on without waiting: takes what the loaders sent, hands
// over finished answers, replaces stuck loaders and starts queued reads.
// While the host polls, what Poll and the waits of loads take is kept within
// its step (see NewStep), so that the host's loop goes on answering.
void Poll();

// Begins a step of a host that polls: until the next step, the loads and
// polls take at most kPollBudget bytes from the loaders, or one large answer
// (a picture or mesh of several MiB, which takes tens of milliseconds to
// make into a texture or mesh) and nothing else. A large answer that comes
// whole within a step is held for the next one.
void NewStep();
// Whether the host's current step has taken a large answer (a texture made or
// a mesh built of it, tens of milliseconds).
bool StepTookLarge();

// Waits until no read of the path is pending, at most until `ms`
// milliseconds after that read was requested (negative: until it is done,
// which the limits above bound).
void WaitFor(wire::Kind kind, const std::string& path, int ms);

// Waits until no read at all is pending, at most `ms` milliseconds (negative:
// until they are done); the number of reads still pending, or -1 when none is
// and no loader can be started (see LoaderMissing). While the host polls, a
// wait of 0 only looks: the reads move on at the host's steps.
int WaitAll(int ms);

// The path of the oldest read still pending; empty when none is. Valid
// until the next call.
const std::string& OldestPending();

// How many reads, since the engine started, have ended so that a load of the
// same file now gives something new: it was read, or it ran out of time for
// the first time (the next load tries again). Files that cannot be read do
// not count.
int ReadsArrived();

// Whether the host asks after pending reads at every step (it has called
// nqLoadPending): from then on a load waits for its answer at most
// kAnswerWaitMs, and a later load of the same file finds the answer. Until
// then loads wait for their answers. Set until the engine finishes.
void HostPolls();
// How long a load waits for its answer now: kAnswerWaitMs, or -1 (until it
// has come) while the host does not ask after pending reads.
int AnswerWaitMs();

// Whether no loader could be started for the last read that needed one (it
// is missing, or ends before it takes a request): no image or mesh can be
// read until one starts and takes a request.
bool LoaderMissing();

// Reads the file and waits for the answer: Request, then WaitFor without a
// limit. `identity` is that of the file the loader read. False when the
// request is refused, the loader cannot read the file, or `use` refuses the
// payload.
bool Load(wire::Kind kind, const std::string& path, const PayloadUse& use, FileIdentity& identity);

// Starts the first loader now, if it does not run, without waiting for it: it
// makes itself ready while the engine's host builds its window, so the first
// load does not wait for it. The second starts when two files are read at
// once: at start-up it would only take the processor from the host and the
// X server (the one load of a start is the preview's mesh). Called by
// nqLibInit.
void Warm();

// Ends the loader processes, drops every pending read and forgets the
// failures; the next load starts new loaders. Called by nqLibFinish.
void Stop();

} // namespace nq::loader
