/*
 * An animator that recolours a mesh node's vertices every frame so the mesh glows towards the
 * active camera, and can give the colours back. On the first frame it sees a mesh, animateNode
 * stores that mesh's vertex colours with Keep. On each frame it then writes colour_, scaled by how
 * squarely each vertex faces the eye, additively over the background that NoteBackground last
 * stored in the engine. Restore copies the stored colours back and forgets them, and UseVertexGlow
 * adds the animator, recolours it, or restores and removes it.
 */
#include "VertexGlow.h"

#include <algorithm>
#include <vector>

#include <irrlicht.h>

#include "Animators.h"
#include "Context.h"

namespace nq {
namespace {

using irr::core::vector3df;

// What an additive drawing of the colour over the background gives, as
// OpenGL's additive type blends: the colour, plus the background where the
// colour leaves room.
irr::u32 Added(float colour, irr::u32 behind) {
    // Clamping keeps the result within 0 to 255, e.g. colour 0.5 over 100 gives 127.5 + 50 + 0.5,
    // which truncates to 178.
    const float c = std::clamp(colour, 0.0f, 1.0f);
    return static_cast<irr::u32>(255.0f * c + static_cast<float>(behind) * (1.0f - c) + 0.5f);
}

class VertexGlow : public irr::scene::ISceneNodeAnimator {
  public:
    explicit VertexGlow(const irr::video::SColorf& colour) : colour_(colour) {}

    void SetColour(const irr::video::SColorf& colour) { colour_ = colour; }

    void animateNode(irr::scene::ISceneNode* node, irr::u32) override {
        irr::scene::IMesh* mesh = MeshOf(node);
        irr::scene::ICameraSceneNode* camera = node->getSceneManager()->getActiveCamera();
        if (!mesh || !camera)
            return;
        // Stores colours only for a mesh not seen before, since on later frames the buffers
        // already hold glow colours that would be stored as the originals.
        if (mesh != mesh_)
            Keep(mesh);
        // Brings both transforms up to date for this frame, so the eye and the vertices are not a
        // frame behind a moved camera or node.
        camera->updateAbsolutePosition();
        node->updateAbsolutePosition();
        const vector3df eye = camera->getAbsolutePosition();
        const irr::core::matrix4& world = node->getAbsoluteTransformation();
        const irr::video::SColor background = Engine().glowBackground;
        for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            for (irr::u32 i = 0; i < buffer->getVertexCount(); ++i) {
                vector3df position = buffer->getPosition(i);
                world.transformVect(position);
                vector3df normal = buffer->getNormal(i);
                world.rotateVect(normal);
                normal.normalize();
                vector3df toEye = eye - position;
                toEye.normalize();
                // Facing is the cosine between the normal and the direction to the eye, zero for
                // vertices turned away; squaring makes it fall off faster, e.g. 0.5 becomes 0.25.
                const float facing = std::max(0.0f, normal.dotProduct(toEye));
                const float k = facing * facing;
                irr::video::SColor& c = ColourOf(buffer, i);
                c.set(c.getAlpha(), Added(colour_.r * k, background.getRed()),
                      Added(colour_.g * k, background.getGreen()),
                      Added(colour_.b * k, background.getBlue()));
            }
            // Marks the vertices changed so that the driver takes the new colours.
            buffer->setDirty(irr::scene::EBT_VERTEX);
        }
    }

    // Gives the mesh it glowed on its own colours back.
    void Restore(irr::scene::ISceneNode* node) {
        irr::scene::IMesh* mesh = MeshOf(node);
        // Only the mesh whose colours were stored gets them back; any other mesh would get colours
        // that were never its own.
        if (!mesh || mesh != mesh_)
            return;
        // Bounded by both counts, so a buffer that gained or lost vertices is never read or
        // written past the stored colours.
        for (irr::u32 b = 0; b < mesh->getMeshBufferCount() && b < kept_.size(); ++b) {
            irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            for (irr::u32 i = 0; i < buffer->getVertexCount() && i < kept_[b].size(); ++i)
                ColourOf(buffer, i) = kept_[b][i];
            buffer->setDirty(irr::scene::EBT_VERTEX);
        }
        mesh_ = nullptr;
        kept_.clear();
    }

    irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*,
                                                irr::scene::ISceneManager*) override {
        // The clone starts with no stored colours and stores them on its first frame.
        return new VertexGlow(colour_);
    }

  private:
    static irr::scene::IMesh* MeshOf(irr::scene::ISceneNode* node) {
        if (node->getType() != irr::scene::ESNT_MESH)
            return nullptr;
        return static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh();
    }

    // The colour of a vertex, whatever the buffer's vertex layout (each
    // layout starts with the plain vertex's fields).
    static irr::video::SColor& ColourOf(irr::scene::IMeshBuffer* buffer, irr::u32 i) {
        auto* bytes = static_cast<irr::u8*>(buffer->getVertices());
        const irr::u32 stride = irr::video::getVertexPitchFromType(buffer->getVertexType());
        return reinterpret_cast<irr::video::S3DVertex*>(bytes + i * stride)->Color;
    }

    void Keep(irr::scene::IMesh* mesh) {
        mesh_ = mesh;
        kept_.assign(mesh->getMeshBufferCount(), {});
        for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
            irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            for (irr::u32 i = 0; i < buffer->getVertexCount(); ++i)
                kept_[b].push_back(ColourOf(buffer, i));
        }
    }

    irr::video::SColorf colour_;
    // The mesh whose colours are kept, and its colours before the glow.
    irr::scene::IMesh* mesh_ = nullptr;
    std::vector<std::vector<irr::video::SColor>> kept_;
};

} // namespace

void NoteBackground(const irr::video::SColor& colour) {
    Engine().glowBackground = colour;
}

void UseVertexGlow(irr::scene::ISceneNode* node, const irr::video::SColorf* colour) {
    VertexGlow* glow = AnimatorOf<VertexGlow>(node);
    // A colour with an animator recolours it, a colour without one adds one, and nullptr restores
    // the colours and removes the animator.
    if (colour && glow) {
        glow->SetColour(*colour);
    } else if (colour) {
        AddAnimator<VertexGlow>(node, *colour);
    } else if (glow) {
        glow->Restore(node);
        // Restore runs first because removing the animator may destroy it.
        node->removeAnimator(glow);
    }
}

} // namespace nq
