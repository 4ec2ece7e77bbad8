// The break shot in two peer engines from Debian, Box2D 2.4.1 and Chipmunk 7, built for this benchmark only.
// Pockets are sensors that take a body away; friction is the per-step deceleration of BreakScene.h.
//
// Box2D is tuned for metre-sized bodies and limits travel to 2 units per step, so its scene is scaled by 1/100
// (a board unit is a centimetre); Chipmunk runs in board units.
//
// The cushions are thick (kWallThickness, inner faces at +-kCushion): neither engine sweeps its discs against
// statics every step, and a zero-thickness cushion lets fast coins through, leaving a peer's break to run on
// with coins already off the board. Each run counts the discs that ended outside the cushions all the same.
//
// Depends on BreakScene.h, box2d and chipmunk (each only when found at configure time).
#include <algorithm>
#include <cmath>

#include "bench/plugin/BreakScene.h"

#ifdef BENCH_HAVE_BOX2D
#include <box2d/box2d.h>
#endif
#ifdef BENCH_HAVE_CHIPMUNK
#include <chipmunk/chipmunk.h>
#endif

namespace breakbench {

#ifdef BENCH_HAVE_BOX2D
namespace {

constexpr float kScale = 0.01f;

class PocketListener : public b2ContactListener {
  public:
    std::vector<b2Body*> fallen;
    void BeginContact(b2Contact* contact) override {
        b2Fixture* a = contact->GetFixtureA();
        b2Fixture* b = contact->GetFixtureB();
        if (a->IsSensor() && !b->IsSensor()) fallen.push_back(b->GetBody());
        if (b->IsSensor() && !a->IsSensor()) fallen.push_back(a->GetBody());
    }
};

}  // namespace

PeerResult runBox2D(const std::vector<Disc>& discs, int64_t shot) {
    b2World world(b2Vec2(0.f, 0.f));
    PocketListener listener;
    world.SetContactListener(&listener);

    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);
    const float c = static_cast<float>(kCushion) * kScale;
    const float h = static_cast<float>(kWallThickness) * kScale / 2;  // half thickness
    const float len = c + 2 * h;                                        // half length, past the corners
    const b2Vec2 centres[4] = {{-c - h, 0.f}, {c + h, 0.f}, {0.f, -c - h}, {0.f, c + h}};
    for (int k = 0; k < 4; ++k) {
        b2PolygonShape wall;
        if (k < 2) {
            wall.SetAsBox(h, len, centres[k], 0.f);
        } else {
            wall.SetAsBox(len, h, centres[k], 0.f);
        }
        b2FixtureDef fd;
        fd.shape = &wall;
        fd.friction = 0.f;
        fd.restitution = 0.f;  // Box2D mixes restitution by the larger of the two: the disc's own bounce
        ground->CreateFixture(&fd);
    }
    for (int k = 0; k < 4; ++k) {
        b2CircleShape pocket;
        pocket.m_radius = static_cast<float>(kPocketCapture) * kScale;
        pocket.m_p.Set(((k & 1) ? 1.f : -1.f) * static_cast<float>(kPocketOffset) * kScale,
                       ((k & 2) ? 1.f : -1.f) * static_cast<float>(kPocketOffset) * kScale);
        b2FixtureDef fd;
        fd.shape = &pocket;
        fd.isSensor = true;
        ground->CreateFixture(&fd);
    }

    std::vector<std::pair<b2Body*, bool>> bodies;
    for (const Disc& d : discs) {
        b2BodyDef bd;
        bd.type = b2_dynamicBody;
        bd.position.Set(static_cast<float>(d.x) * kScale, static_cast<float>(d.y) * kScale);
        bd.bullet = d.striker;
        b2Body* body = world.CreateBody(&bd);
        b2CircleShape shape;
        shape.m_radius = static_cast<float>(d.r) * kScale;
        b2FixtureDef fd;
        fd.shape = &shape;
        fd.density = static_cast<float>(d.mass / (M_PI * d.r * d.r * kScale * kScale));
        fd.friction = 0.f;
        fd.restitution = static_cast<float>(d.bounce);
        fd.restitutionThreshold = static_cast<float>(kRestSpeed) * kScale;
        body->CreateFixture(&fd);
        if (d.striker) {
            double vx, vy;
            shotVelocity(shot, vx, vy);
            body->SetLinearVelocity(b2Vec2(static_cast<float>(vx) * kScale, static_cast<float>(vy) * kScale));
        }
        bodies.emplace_back(body, d.striker);
    }

    PeerResult result;
    const Clock::time_point t0 = Clock::now();
    for (int step = 0; step < kMaxSteps; ++step) {
        world.Step(static_cast<float>(kStep), 8, 3);
        ++result.steps;
        for (b2Body* f : listener.fallen) {
            auto it = std::find_if(bodies.begin(), bodies.end(), [&](const auto& p) { return p.first == f; });
            if (it == bodies.end()) continue;
            world.DestroyBody(f);
            bodies.erase(it);
            ++result.pocketed;
        }
        listener.fallen.clear();
        bool moving = false;
        for (auto& [body, striker] : bodies) {
            const b2Vec2 v = body->GetLinearVelocity();
            double vx = v.x / kScale, vy = v.y / kScale;
            moving |= applyFriction(vx, vy, striker);
            body->SetLinearVelocity(b2Vec2(static_cast<float>(vx) * kScale, static_cast<float>(vy) * kScale));
        }
        if (!moving) break;
    }
    result.micros = microsSince(t0);
    for (auto& [body, striker] : bodies) {
        const b2Vec2 p = body->GetPosition();
        if (std::abs(p.x / kScale) > kCushion || std::abs(p.y / kScale) > kCushion) ++result.escaped;
    }
    return result;
}
#else
PeerResult runBox2D(const std::vector<Disc>&, int64_t) { return {}; }
#endif

#ifdef BENCH_HAVE_CHIPMUNK
namespace {

enum : cpCollisionType { kDisc = 1, kPocket = 2 };

struct ChipmunkScene {
    std::vector<cpShape*> fallen;
};

cpBool pocketBegin(cpArbiter* arb, cpSpace*, cpDataPointer data) {
    CP_ARBITER_GET_SHAPES(arb, a, b);
    auto* scene = static_cast<ChipmunkScene*>(data);
    scene->fallen.push_back(cpShapeGetCollisionType(a) == kDisc ? a : b);
    return cpFalse;
}

}  // namespace

PeerResult runChipmunk(const std::vector<Disc>& discs, int64_t shot) {
    cpSpace* space = cpSpaceNew();
    cpSpaceSetIterations(space, 10);
    ChipmunkScene scene;
    cpCollisionHandler* handler = cpSpaceAddCollisionHandler(space, kDisc, kPocket);
    handler->beginFunc = pocketBegin;
    handler->userData = &scene;

    cpBody* ground = cpSpaceGetStaticBody(space);
    std::vector<cpShape*> statics;
    // Rounded segments of radius half the thickness, their inner faces on the cushion lines.
    const double h = kWallThickness / 2, c = kCushion + h, e = kCushion + kWallThickness;
    const cpVect ends[4][2] = {{cpv(-c, -e), cpv(-c, e)}, {cpv(c, -e), cpv(c, e)}, {cpv(-e, -c), cpv(e, -c)},
                               {cpv(-e, c), cpv(e, c)}};
    for (int k = 0; k < 4; ++k) {
        cpShape* wall = cpSegmentShapeNew(ground, ends[k][0], ends[k][1], h);
        cpShapeSetElasticity(wall, 1.0);  // Chipmunk multiplies elasticities: the disc's own bounce
        cpShapeSetFriction(wall, 0);
        statics.push_back(cpSpaceAddShape(space, wall));
    }
    for (int k = 0; k < 4; ++k) {
        cpShape* pocket = cpCircleShapeNew(ground, kPocketCapture,
                                           cpv(((k & 1) ? 1 : -1) * kPocketOffset, ((k & 2) ? 1 : -1) * kPocketOffset));
        cpShapeSetSensor(pocket, cpTrue);
        cpShapeSetCollisionType(pocket, kPocket);
        statics.push_back(cpSpaceAddShape(space, pocket));
    }

    struct Live {
        cpBody* body;
        cpShape* shape;
        bool striker;
    };
    std::vector<Live> bodies;
    for (const Disc& d : discs) {
        cpBody* body = cpSpaceAddBody(space, cpBodyNew(d.mass, cpMomentForCircle(d.mass, 0, d.r, cpvzero)));
        cpBodySetPosition(body, cpv(d.x, d.y));
        cpShape* shape = cpSpaceAddShape(space, cpCircleShapeNew(body, d.r, cpvzero));
        cpShapeSetElasticity(shape, d.bounce);
        cpShapeSetFriction(shape, 0);
        cpShapeSetCollisionType(shape, kDisc);
        if (d.striker) {
            double vx, vy;
            shotVelocity(shot, vx, vy);
            cpBodySetVelocity(body, cpv(vx, vy));
        }
        bodies.push_back({body, shape, d.striker});
    }

    PeerResult result;
    const Clock::time_point t0 = Clock::now();
    for (int step = 0; step < kMaxSteps; ++step) {
        cpSpaceStep(space, kStep);
        ++result.steps;
        for (cpShape* f : scene.fallen) {
            auto it = std::find_if(bodies.begin(), bodies.end(), [&](const Live& l) { return l.shape == f; });
            if (it == bodies.end()) continue;
            cpSpaceRemoveShape(space, it->shape);
            cpSpaceRemoveBody(space, it->body);
            cpShapeFree(it->shape);
            cpBodyFree(it->body);
            bodies.erase(it);
            ++result.pocketed;
        }
        scene.fallen.clear();
        bool moving = false;
        for (Live& l : bodies) {
            const cpVect v = cpBodyGetVelocity(l.body);
            double vx = v.x, vy = v.y;
            moving |= applyFriction(vx, vy, l.striker);
            cpBodySetVelocity(l.body, cpv(vx, vy));
        }
        if (!moving) break;
    }
    result.micros = microsSince(t0);
    for (Live& l : bodies) {
        const cpVect p = cpBodyGetPosition(l.body);
        if (std::abs(p.x) > kCushion || std::abs(p.y) > kCushion) ++result.escaped;
    }
    for (Live& l : bodies) {
        cpSpaceRemoveShape(space, l.shape);
        cpSpaceRemoveBody(space, l.body);
        cpShapeFree(l.shape);
        cpBodyFree(l.body);
    }
    for (cpShape* s : statics) {
        cpSpaceRemoveShape(space, s);
        cpShapeFree(s);
    }
    cpSpaceFree(space);
    return result;
}
#else
PeerResult runChipmunk(const std::vector<Disc>&, int64_t) { return {}; }
#endif

}  // namespace breakbench
