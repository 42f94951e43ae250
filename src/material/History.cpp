#include "History.h"

#include <bit>
#include <cstdint>
#include <deque>

#include "MaterialData.h"
#include "MaterialView.h"

namespace History {

namespace {

struct Step {
    std::string label;
    State state;
    bool withFile = false;
};

std::deque<Step> undoSteps;
std::deque<Step> redoSteps;

void Push(std::deque<Step>& steps, Step step) {
    steps.push_back(std::move(step));
    while (steps.size() > kMaxSteps)
        steps.pop_front();
}

// Puts a state back into the record (and the document's file into the title)
// and applies it, so the preview and the summary list follow.
void Restore(const State& state, bool withFile) {
    MaterialData::name = state.name;
    MaterialData::type = state.type;
    MaterialData::flags = state.flags;
    MaterialData::textureFiles = state.textureFiles;
    MaterialData::ambient = state.ambient;
    MaterialData::diffuse = state.diffuse;
    MaterialData::emissive = state.emissive;
    MaterialData::specular = state.specular;
    MaterialData::shininess = state.shininess;
    MaterialData::param = state.param;
    if (withFile)
        MaterialView::ShowFile(state.currentFile);
    MaterialData::Apply();
}

// Moves the newest step of from to the other list, with the present state in
// its place, and restores the step's state.
std::string Move(std::deque<Step>& from, std::deque<Step>& to) {
    if (from.empty())
        return {};
    Step step = std::move(from.back());
    from.pop_back();
    Push(to, Step{step.label, Take(), step.withFile});
    Restore(step.state, step.withFile);
    return step.label;
}

} // namespace

bool State::operator==(const State& other) const {
    // Numbers compare by their bits, so a value that is not a number still
    // equals itself.
    return name == other.name && type == other.type && flags == other.flags &&
           textureFiles == other.textureFiles && ambient == other.ambient &&
           diffuse == other.diffuse && emissive == other.emissive && specular == other.specular &&
           std::bit_cast<std::uint32_t>(shininess) ==
               std::bit_cast<std::uint32_t>(other.shininess) &&
           std::bit_cast<std::uint32_t>(param) == std::bit_cast<std::uint32_t>(other.param) &&
           currentFile == other.currentFile;
}

State Take() {
    State state;
    state.name = MaterialData::name;
    state.type = MaterialData::type;
    state.flags = MaterialData::flags;
    state.textureFiles = MaterialData::textureFiles;
    state.ambient = MaterialData::ambient;
    state.diffuse = MaterialData::diffuse;
    state.emissive = MaterialData::emissive;
    state.specular = MaterialData::specular;
    state.shininess = MaterialData::shininess;
    state.param = MaterialData::param;
    state.currentFile = MaterialView::currentFile;
    return state;
}

void Record(const State& before, const std::string& label, bool withFile) {
    State now = Take();
    // Only a change of document counts a change of file (a save is no change
    // to the material).
    if (!withFile)
        now.currentFile = before.currentFile;
    if (now == before)
        return;
    Push(undoSteps, Step{label, before, withFile});
    redoSteps.clear();
}

bool CanUndo() {
    return !undoSteps.empty();
}

bool CanRedo() {
    return !redoSteps.empty();
}

std::string Undo() {
    return Move(undoSteps, redoSteps);
}

std::string Redo() {
    return Move(redoSteps, undoSteps);
}

void Clear() {
    undoSteps.clear();
    redoSteps.clear();
}

} // namespace History
