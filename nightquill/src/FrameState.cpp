// The frame's picture as the values it is drawn from. Comparing them costs a
// walk over the few nodes of the scene; drawing costs a full render and a
// copy to the screen.
#include "FrameState.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "Context.h"
#include "Display.h"
#include "Engine.h"

namespace nq::frame {
namespace {

using irr::scene::ESCENE_NODE_TYPE;
using irr::scene::ISceneNode;

// Two pictures are equal only when both are valid and their words, numbers and first materialCount
// materials all agree. Material slots outlive Clear and are reused by the next Take, so entries
// past materialCount are stale.
struct Picture {
    std::vector<std::uint64_t> words; // identities, types, flags, colours
    std::vector<float> numbers;       // transforms, camera and light values
    std::vector<irr::video::SMaterial> materials;
    std::size_t materialCount = 0;
    bool valid = false;

    void Clear() {
        words.clear();
        numbers.clear();
        materialCount = 0;
        valid = false;
    }
    // An invalid picture equals nothing, not even itself, so a scene that Take could not fully
    // describe always draws.
    bool operator==(const Picture& other) const {
        if (!valid || !other.valid || words != other.words || numbers != other.numbers ||
            materialCount != other.materialCount)
            return false;
        for (std::size_t i = 0; i < materialCount; ++i)
            if (materials[i] != other.materials[i])
                return false;
        return true;
    }
};

void Word(Picture& p, std::uint64_t value) {
    p.words.push_back(value);
}

void Identity(Picture& p, const void* object) {
    Word(p, reinterpret_cast<std::uintptr_t>(object));
}

void Vector(Picture& p, const irr::core::vector3df& v) {
    p.numbers.insert(p.numbers.end(), {v.X, v.Y, v.Z});
}

void Colour(Picture& p, const irr::video::SColorf& c) {
    p.numbers.insert(p.numbers.end(), {c.r, c.g, c.b, c.a});
}

// Grows the vector only when every slot is in use; otherwise it overwrites an old slot.
void Material(Picture& p, const irr::video::SMaterial& m) {
    if (p.materials.size() <= p.materialCount)
        p.materials.resize(p.materialCount + 1);
    p.materials[p.materialCount++] = m;
}

// Node types whose picture is fully told by what Describe records.
bool StaysStill(ESCENE_NODE_TYPE type) {
    switch (type) {
    case irr::scene::ESNT_CAMERA:
    case irr::scene::ESNT_LIGHT:
    case irr::scene::ESNT_EMPTY:
    case irr::scene::ESNT_MESH:
        return true;
    default:
        return false;
    }
}

// Records the node and everything below it; false when any of it may change
// on its own.
bool Describe(Picture& p, ISceneNode* node) {
    const ESCENE_NODE_TYPE type = node->getType();
    // An animator or an unknown node type abandons the whole picture. Take then leaves it invalid.
    if (!StaysStill(type) || !node->getAnimators().empty())
        return false;
    Identity(p, node);
    Word(p, type);
    Word(p, node->isVisible() ? 1 : 0);
    Word(p, node->getAutomaticCulling());
    Word(p, node->isDebugDataVisible());
    Vector(p, node->getPosition());
    Vector(p, node->getRotation());
    Vector(p, node->getScale());
    if (type == irr::scene::ESNT_CAMERA) {
        auto* camera = static_cast<irr::scene::ICameraSceneNode*>(node);
        Vector(p, camera->getTarget());
        Vector(p, camera->getUpVector());
        const irr::core::matrix4& projection = camera->getProjectionMatrix();
        p.numbers.insert(p.numbers.end(), projection.pointer(), projection.pointer() + 16);
    } else if (type == irr::scene::ESNT_LIGHT) {
        auto* light = static_cast<irr::scene::ILightSceneNode*>(node);
        const irr::video::SLight& data = light->getLightData();
        Colour(p, data.AmbientColor);
        Colour(p, data.DiffuseColor);
        Colour(p, data.SpecularColor);
        Vector(p, data.Attenuation);
        p.numbers.insert(p.numbers.end(),
                         {data.OuterCone, data.InnerCone, data.Falloff, data.Radius});
        Word(p, data.Type);
        Word(p, light->isVisible());
    } else if (type == irr::scene::ESNT_MESH) {
        auto* meshNode = static_cast<irr::scene::IMeshSceneNode*>(node);
        Identity(p, meshNode->getMesh());
        Word(p, meshNode->isReadOnlyMaterials());
    }
    // The per-node count keeps boundaries apart: nodes with 2 and 1 materials give the same flat
    // list as nodes with 1 and 2, but different words.
    Word(p, node->getMaterialCount());
    for (irr::u32 i = 0; i < node->getMaterialCount(); ++i)
        Material(p, node->getMaterial(i));
    const auto& children = node->getChildren();
    // The child count likewise tells a node recorded as a child apart from the same node recorded
    // as a sibling.
    Word(p, children.size());
    for (ISceneNode* child : children)
        if (!Describe(p, child))
            return false;
    return true;
}

void Take(Picture& p, irr::scene::ICameraSceneNode* camera, int flags,
          irr::video::SColor background, unsigned long invalidations) {
    // Cleared first, so any early return leaves the picture invalid and the frame draws.
    p.Clear();
    auto* scene = Scene();
    auto* driver = Driver();
    if (!scene || !driver || !DisplayIsOpen())
        return;
    // The display's change count and the invalidation counter are written as words. A change to
    // either makes the next picture differ from the last one.
    Word(p, display::Changes());
    Word(p, invalidations);
    Identity(p, driver);
    const auto size = driver->getScreenSize();
    // Width goes in the high 32 bits and height in the low 32: 640 x 480 becomes (640 << 32) |
    // 480.
    Word(p, (std::uint64_t{size.Width} << 32) | size.Height);
    const auto viewport = driver->getViewPort();
    p.numbers.insert(p.numbers.end(), {static_cast<float>(viewport.UpperLeftCorner.X),
                                       static_cast<float>(viewport.UpperLeftCorner.Y),
                                       static_cast<float>(viewport.LowerRightCorner.X),
                                       static_cast<float>(viewport.LowerRightCorner.Y)});
    Word(p, static_cast<std::uint32_t>(flags));
    Word(p, background.color);
    Colour(p, scene->getAmbientLight());
    Identity(p, camera);
    // Only the root's children and their subtrees are described; the root node itself is not.
    const auto& nodes = scene->getRootSceneNode()->getChildren();
    Word(p, nodes.size());
    for (ISceneNode* node : nodes)
        if (!Describe(p, node))
            return;
    p.valid = true;
}

} // namespace

// The pictures of the current engine context.
struct Pictures {
    // Valid only after Presented has run with a describable frame.
    Picture last;  // the picture on the screen
    Picture asked; // the one SameAsLast was last asked about
    // Counts Invalidate calls; Take copies it into each picture.
    unsigned long invalidations = 0;
};

void Destroy(Pictures* pictures) {
    delete pictures;
}

Owned<Pictures> NewPictures() {
    return Owned<Pictures>(new Pictures());
}

// Rebuilds `asked` on every call. Engine().pictures must have been made with NewPictures.
bool SameAsLast(irr::scene::ICameraSceneNode* camera, int flags, irr::video::SColor background) {
    Pictures& p = *Engine().pictures;
    Take(p.asked, camera, flags, background, p.invalidations);
    return p.asked == p.last;
}

void Presented() {
    Pictures& p = *Engine().pictures;
    // The swap makes the asked picture the last one. Clearing the old one then keeps its buffers
    // for the next SameAsLast. Without a SameAsLast since the last Presented, `asked` is already
    // cleared, so `last` turns invalid.
    std::swap(p.last, p.asked);
    p.asked.Clear();
}

void Forget() {
    // An invalid last picture makes the next SameAsLast false.
    Engine().pictures->last.Clear();
}

void Invalidate() {
    ++Engine().pictures->invalidations;
}

} // namespace nq::frame
