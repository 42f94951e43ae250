// History: undo and redo of the changes made to the material. Each step keeps
// the whole record as it was before or after one change (and, for a change of
// document such as New or Open, the current file as well), so undoing or
// redoing a step restores that state and applies it like any other edit.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "nightquill.h"

namespace History {

// The material record's values, and the current file when the step is a
// change of document.
struct State {
    std::string name;
    int type = 0;
    int flags = 0;
    std::array<std::string, 2> textureFiles;
    nq_color ambient = 0;
    nq_color diffuse = 0;
    nq_color emissive = 0;
    nq_color specular = 0;
    float shininess = 0.0f;
    float param = 0.0f;
    std::string currentFile;

    bool operator==(const State& other) const;
};

// At most this many steps are kept each way; the oldest go first.
inline constexpr std::size_t kMaxSteps = 100;

// The material (and current file) now.
State Take();

// Records the change from before to the present state under a label ("Diffuse
// colour"), for Undo; redo steps are dropped. A change that left everything as
// it was records nothing. withFile marks a change of document: undoing and
// redoing it restores the current file and the window title too.
void Record(const State& before, const std::string& label, bool withFile = false);

bool CanUndo();
bool CanRedo();
// Restores the state before the last recorded change, applies it and returns
// the change's label; empty when there was nothing to undo.
std::string Undo();
// Restores the state the last undone change led to, applies it and returns
// the change's label; empty when there was nothing to redo.
std::string Redo();
// Forgets every step.
void Clear();

} // namespace History
