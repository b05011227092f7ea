#pragma once
// Bullet's own world for the raycast-vehicle baselines: gravity, ten solver iterations and a
// static ground plane at y = 0. Each baseline adds its chassis and vehicles, and removes them
// before this goes.
#include <btBulletDynamicsCommon.h>

struct BulletPlaneWorld {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btStaticPlaneShape plane{btVector3(0, 1, 0), 0};
    btRigidBody ground{btRigidBody::btRigidBodyConstructionInfo(0, nullptr, &plane)};

    BulletPlaneWorld() {
        world.setGravity(btVector3(0, -9.81f, 0));
        world.getSolverInfo().m_numIterations = 10;
        world.addRigidBody(&ground);
    }
    ~BulletPlaneWorld() { world.removeRigidBody(&ground); }
    BulletPlaneWorld(const BulletPlaneWorld&) = delete;
    BulletPlaneWorld& operator=(const BulletPlaneWorld&) = delete;
};
